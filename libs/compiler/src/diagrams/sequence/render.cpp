// The sequence renderer: settings, numbering, measurement and horizontal
// placement, then one vertical walk that draws every element into layers.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "diagrams/sequence/draw.h"
#include "diagrams/sequence/sequence.h"
#include "svg/document.h"
#include "svg/output.h"
#include "svg/style.h"
#include "svg/text_lines.h"
#include "util/js_number.h"

namespace orvane::diagrams::sequence {
namespace {

using util::ConfigValue;
// Serves two purposes: as a wrap width it means "do not wrap", and as the start of a min/max range
// it means "nothing seen yet".
constexpr double kInf = std::numeric_limits<double>::infinity();

// Ties go towards positive infinity, unlike std::round, which sends them away from zero: 2.5 gives
// 3, but -2.5 gives -2, since floor is -3 and the remainder is exactly 0.5.
double round_half_up(double v) {
  const double f = std::floor(v);
  return v - f >= 0.5 ? f + 1 : f;
}

void num(std::string& out, double x) { svg::write_number(out, x); }

// Sizes in user units, filled once by read_settings() and then only read. The derived part depends
// on the participant count, the width limit and the compact flag, so it cannot be set from the
// config alone.
struct Settings {
  double font_size = 16, label_font = 14, number_font = 12, padding = 8;
  bool mirror_actors = true, right_angles = false;
  double actor_margin = 40, min_box_width = 64, box_height = 44, wrap_width = 160, message_gap = 14;
  double note_margin = 10, box_margin = 10;
  int message_align = 0;  // -1 left, 0 centre, 1 right
  bool show_numbers = false, hide_unused = false;
  // derived
  double fit_width = 0, label_max = 0, text_pad = 32, message_pad = 12, note_overhang = 16;
  // frame_margin is the space between a frame's side and the elements in it; frame_inset is the
  // smaller step by which an enclosing frame stands outside a nested one.
  double frame_margin = 20, frame_inset = 10;
  bool compact = false;
};

// Never fails: a missing value, one of the wrong type or a number out of range falls back to its
// default. The order counts, because the font size feeds the default box height and the compact
// caps must be applied before fit_width is worked out.
Settings read_settings(const SequenceModel& model, const ConfigValue& config, const DiagramOptions& options,
                       bool compact) {
  Settings s;
  s.compact = compact;
  s.font_size = options.font_size.value_or(16);
  // With the default size of 16 the labels get 14 and the numbers 12.
  s.label_font = round_half_up(s.font_size * 0.875);
  s.number_font = round_half_up(s.font_size * 0.75);
  s.padding = options.padding.value_or(8);
  const ConfigValue* section = config.is_object() ? config.find("sequence") : nullptr;
  // A "sequence" entry that is not an object counts as absent, so get() can call find() on it
  // without a further check.
  if (section && !section->is_object()) section = nullptr;
  auto get = [&](std::string_view key) -> const ConfigValue* {
    return section ? section->find(key) : nullptr;
  };
  // Accepts 0 to 2000 inclusive. NaN fails both comparisons and so gets the fallback too.
  auto number = [&](std::string_view key, double fallback) {
    const ConfigValue* v = get(key);
    if (v && v->is_number() && v->number >= 0 && v->number <= 2000) return v->number;
    return fallback;
  };
  const ConfigValue yes = ConfigValue::make_bool(true), no = ConfigValue::make_bool(false);
  // False when the key is missing. Mirrored heads are therefore on unless the config says false,
  // while the other switches are off unless it says true.
  auto equals = [&](std::string_view key, const ConfigValue& b) {
    const ConfigValue* v = get(key);
    return v && util::config_value_eq(*v, b);
  };
  s.mirror_actors = !equals("mirrorActors", no);
  s.right_angles = equals("rightAngles", yes);
  s.actor_margin = number("actorMargin", 40);
  s.min_box_width = number("width", 64);
  // The default grows with the text: at font size 16 it is 24 + 20 = 44.
  s.box_height = number("height", round_half_up(s.font_size * 1.5) + 20);
  // The key "width" is read twice with different fallbacks: as the smallest head width (64) and as
  // the wrap width for labels (160). Setting it changes both.
  s.wrap_width = number("width", 160);
  // The configured margin includes 21 units that are taken off here: 35 gives a gap of 14, the
  // default. The gap never drops below 4, so every setting under 25 gives 4.
  if (const ConfigValue* v = get("messageMargin"); v && v->is_number() && v->number >= 0 && v->number <= 2000)
    s.message_gap = std::max(v->number - 21, 4.0);
  s.note_margin = number("noteMargin", 10);
  s.box_margin = number("boxMargin", 10);
  if (const ConfigValue* v = get("messageAlign"); v && v->is_string())
    s.message_align = v->string == "left" ? -1 : v->string == "right" ? 1 : 0;
  s.show_numbers = equals("showSequenceNumbers", yes);
  s.hide_unused = equals("hideUnusedParticipants", yes);
  // The caps only lower a value, so a smaller one from the config stays. They must come before
  // fit_width, which subtracts actor_margin.
  if (compact) {
    s.actor_margin = std::min(s.actor_margin, 8.0);
    s.min_box_width = std::min(s.min_box_width, 48.0);
    s.note_margin = std::min(s.note_margin, 6.0);
    s.box_margin = std::min(s.box_margin, 6.0);
  }
  const double W = options.max_width.value_or(320);
  // At least 1, so a model without participants does not divide by zero below.
  const double P = std::max<double>(static_cast<double>(model.participants.size()), 1);
  // The share of the width limit left for one participant's text. With a limit of 400, 4
  // participants, padding 8 and a compact margin of 8: 384 / 4 = 96, less 8 and 24, gives 64. The
  // floor of 32 applies before the wrap width does, so a smaller wrap width still wins.
  s.fit_width = std::min(s.wrap_width, std::max((W - 2 * s.padding) / P - s.actor_margin - 24, 32.0));
  s.label_max = compact ? s.fit_width : s.wrap_width;
  s.text_pad = compact ? 16 : 32;
  s.message_pad = compact ? 6 : 12;
  s.note_overhang = compact ? 8 : 16;
  s.frame_margin = compact ? 12 : 20;
  s.frame_inset = compact ? 6 : 10;
  return s;
}

// Maps an unknown type to "participant". The result views a string literal, not the argument, so
// it stays valid after the argument is gone.
std::string_view canonical_kind(std::string_view t) {
  for (std::string_view k :
       {"actor", "queue", "entity", "control", "boundary", "database", "participant", "collections"})
    if (t == k) return k;
  return "participant";
}

// What an event needs to be drawn. from and to index parts_, not the model's participants; the two
// differ once unused participants are hidden. note_x is known only after the horizontal placement,
// and the label may be laid out again at that point.
struct EventLayout {
  TextMetrics label;
  std::size_t from = 0, to = 0;
  double note_width = 0, note_x = 0;
  std::uint8_t shape = 0;  // 0 message between two, 1 message to self, 2 note
  bool on_colour = false;  // inside a rect of the user's colour
};

// A run of neighbouring participants in the same box; first and last are inclusive indexes into
// parts_. One box yields several groups if its participants do not stand side by side. pad is the
// extra width on each side that a long title needs.
struct BoxGroup {
  TextMetrics label;
  std::size_t box = 0, first = 0, last = 0;
  double pad = 0;
};

// section_starts[0] is the opening event and the following entries are its dividers.
// section_labels runs parallel to it, while divider_y has no entry for the opening, so divider k
// belongs to label k + 1.
struct FrameLayout {
  std::vector<TextMetrics> section_labels;
  std::vector<double> divider_y;
  std::vector<std::size_t> section_starts;
  std::string color;
  std::string_view kind;
  bool on_colour = false;  // inside a rect of the user's colour
  // left starts above right, which close_frame() takes as "nothing inside". top is set only in the
  // vertical walk.
  double tab_width = 0, top = 0, left = kInf, right = -kInf;
};

// Keeps references to the model and the options, which must outlive it; the config is read only
// during construction. Meant for a single run(), because parts_, groups_ and frames_ are appended
// to and not cleared first.
class Renderer {
 public:
  Renderer(const SequenceModel& m, const ConfigValue& config, const DiagramOptions& options, bool compact)
      : m_(m), options_(options), s_(read_settings(m, config, options, compact)) {}

  // Each step uses results of the ones before. place_participants() needs next_message_,
  // measure_events() needs badge widths and head sizes, place_horizontally() turns the collected
  // distances into positions, and frames_and_extents() needs those positions for wrapping. draw()
  // then only has to move downwards.
  DiagramOutput run() {
    number_events();
    place_participants();
    measure_events();
    place_horizontally();
    frames_and_extents();
    return draw();
  }

 private:
  const SequenceModel& m_;
  const DiagramOptions& options_;
  Settings s_;

  std::vector<double> numbers_;
  std::vector<bool> shown_;
  std::vector<std::size_t> next_message_;  // events.size() for none
  std::vector<ParticipantLayout> parts_;
  // Participant name to position in parts_. Hidden participants have no entry, so events that name
  // them are skipped.
  std::unordered_map<std::string_view, std::size_t> index_;
  // Empty for an event without text, one with an undrawn end, or one that is neither a message nor
  // a note; later passes skip those.
  std::vector<std::optional<EventLayout>> layouts_;
  // Least distance between the centres of participants i and j, with i < j. Being ordered, it also
  // fixes the order in which place_horizontally() widens the gaps.
  std::map<std::pair<std::size_t, std::size_t>, double> required_;
  // gaps_[k] is the distance from the centre of participant k to that of k + 1, so there is one
  // entry fewer than participants.
  std::vector<double> gaps_;
  std::vector<BoxGroup> groups_;
  std::vector<FrameLayout> frames_;
  std::vector<std::int64_t> frame_start_of_;  // event -> frame it starts, or -1
  std::vector<std::int64_t> frame_end_of_;    // event -> frame it ends, or -1
  // Horizontal range of everything drawn, inverted until cover() is first called. The vertical
  // range is tracked separately in draw().
  Extent ext_{kInf, -kInf};
  std::vector<double> centres_;

  // Lays a label out; compact mode re-breaks it at max(rebreak, 120).
  TextMetrics label(std::string_view text, double font, double max_width, double rebreak) const {
    TextMetrics m = text::layout_label_lines(text, false, 0, nullptr, font, max_width);
    if (s_.compact) m = svg::rewrap_text_metrics(m, std::max(rebreak, 120.0));
    return m;
  }

  // Zero means no badge, which draw_message() tests for. Otherwise it is the text width plus 4 on
  // each side, at least 16, so a single digit still gets a full badge.
  double badge_width(std::size_t i) const {
    if (i >= shown_.size() || !shown_[i]) return 0;
    const std::string t = util::js_number_string(numbers_[i]);
    return std::max(text::measure_text_width(t, s_.number_font).width + 8, 16.0);
  }

  // Empty for a missing name, an unknown one and a hidden participant alike.
  std::optional<std::size_t> drawn(const std::optional<std::string>& name) const {
    if (!name) return std::nullopt;
    auto it = index_.find(*name);
    if (it == index_.end()) return std::nullopt;
    return it->second;
  }

  void cover(double a, double b) {
    ext_.min_x = std::min(ext_.min_x, a);
    ext_.max_x = std::max(ext_.max_x, b);
  }

  // True only for the one message at whose end the head of p first appears, not for later messages
  // to it.
  bool creates(std::size_t event, std::size_t p) const {
    return parts_[p].created && parts_[p].create_index == event;
  }

  // Numbers advance with every message even while they are hidden. If two messages precede an
  // autonumber event without a start, the next message shows 3, not 1.
  void number_events() {
    const auto& ev = m_.events;
    numbers_.assign(ev.size(), 0);
    shown_.assign(ev.size(), false);
    double current = 1, step = 1;
    bool visible = false;
    for (std::size_t i = 0; i < ev.size(); ++i) {
      if (ev[i].line_type == line::autonumber) {
        if (const auto* p = std::get_if<AutonumberParams>(&ev[i].content)) {
          // A start or step of zero counts as not given and keeps the running value.
          if (p->start && *p->start != 0) current = *p->start;
          if (p->step && *p->step != 0) step = *p->step;
          visible = p->visible;
        }
        continue;
      }
      if (!arrow_style(ev[i].line_type)) continue;
      numbers_[i] = current;
      shown_[i] = visible || s_.show_numbers;
      // Rounds to two decimals, so fractional steps do not pick up floating-point dust: 1.1 + 0.1
      // is stored as 1.2 and not as 1.2000000000000002.
      current = round_half_up((current + step) * 100) / 100;
    }
    // Filled backwards, so each entry is the event itself if it is a message, else the next one.
    // Message, note, message gives 0, 2, 2, 3. The extra last slot lets a lookup at events.size()
    // stay in bounds.
    next_message_.assign(ev.size() + 1, ev.size());
    for (std::size_t i = ev.size(); i-- > 0;)
      next_message_[i] = arrow_style(ev[i].line_type) ? i : next_message_[i + 1];
  }

  // Sizes the heads and ties creation and destruction to a message. Positions are left for
  // place_horizontally(), as they depend on the labels between the participants.
  void place_participants() {
    // Any event that names a participant counts as use, so a note or an activation alone keeps it
    // in the diagram.
    std::unordered_set<std::string_view> used;
    if (s_.hide_unused)
      for (const auto& e : m_.events) {
        if (e.from) used.insert(*e.from);
        if (e.to) used.insert(*e.to);
      }
    const std::size_t n_events = m_.events.size();
    for (const SequenceParticipant& sp : m_.participants) {
      if (s_.hide_unused && !used.count(sp.name)) continue;
      ParticipantLayout p;
      p.participant = &sp;
      p.name = sp.name;
      p.kind = canonical_kind(sp.type);
      // Outside compact mode only participants marked for wrapping wrap; compact mode wraps all of
      // them at fit_width.
      const double max_w = s_.compact ? s_.fit_width : sp.wrap ? s_.wrap_width : kInf;
      p.label = label(sp.description, s_.font_size, max_w, s_.fit_width);
      // The stored position is where the creation was declared; the message that performs it is
      // the next one from there. If that message goes to someone else, the participant is not
      // treated as created and its head stays in the top row.
      if (const std::size_t* at = m_.created.find(sp.name)) {
        const std::size_t k = next_message_[std::min(*at, n_events)];
        if (k < n_events && m_.events[k].to == sp.name) {
          p.created = true;
          p.create_index = k;
        }
      }
      // Works like creation, except that the message may also come from the participant, so it can
      // end itself.
      if (const std::size_t* at = m_.destroyed.find(sp.name)) {
        const std::size_t k = next_message_[std::min(*at, n_events)];
        if (k < n_events && (m_.events[k].to == sp.name || m_.events[k].from == sp.name)) {
          p.destroyed = true;
          p.destroy_index = k;
        }
      }
      const double w = p.label.width, h = p.label.height;
      if (is_figure_kind(p.kind)) {
        // A figure carries its name beneath it: a name 18 high gives 56, and an empty one leaves
        // the bare 34.
        p.box_height = h > 0 ? h + 38 : 34;
        p.box_width = std::max(w + 8, 40.0);
      } else {
        // Text 20 high needs 40 and so keeps the default 44; text 30 high gives 50. The additions
        // for queue and collections make room for the parts of their outline beyond the plain box.
        p.box_height = std::max(s_.box_height, h + 20) + (p.kind == "collections" ? 5 : 0);
        p.box_width = std::max(s_.min_box_width, w + s_.text_pad) + (p.kind == "queue"         ? 12
                                                                     : p.kind == "collections" ? 5
                                                                                               : 0);
      }
      parts_.push_back(std::move(p));
    }
    // Keys are views into the model, which outlives the renderer.
    for (std::size_t i = 0; i < parts_.size(); ++i) index_.emplace(parts_[i].participant->name, i);
  }

  // Keeps the largest demand per pair, and never less than zero. A demand to the right of the last
  // participant is dropped, because no gap exists there; the extents take in that space instead.
  // Callers must pass i < j.
  void require(std::size_t i, std::size_t j, double v) {
    if (j >= parts_.size()) return;
    double& r = required_[{i, j}];
    r = std::max(r, v);
  }

  // The event must have text, as the pointer is dereferenced unchecked; measure_events() tests
  // this first.
  TextMetrics event_label(const SequenceEvent& e) const {
    const double max_w = s_.compact ? s_.fit_width : e.wrap ? s_.wrap_width : kInf;
    return label(*e.text(), s_.label_font, max_w, s_.fit_width);
  }

  // Gives each drawable event a layout and records how far apart its lifelines must stand. Widths
  // taken here are a first estimate: wrapped labels are laid out again in frames_and_extents(),
  // when the real distances are known.
  void measure_events() {
    const auto& ev = m_.events;
    layouts_.assign(ev.size(), std::nullopt);
    for (std::size_t i = 0; i < ev.size(); ++i) {
      const SequenceEvent& e = ev[i];
      if (!e.text()) continue;
      const auto f = drawn(e.from), t = drawn(e.to);
      if (!f || !t) continue;
      if (e.line_type == line::note) {
        EventLayout l;
        l.label = event_label(e);
        l.from = *f;
        l.to = *t;
        l.shape = 2;
        l.note_width = l.label.width + 2 * s_.note_margin;
        const NotePlacement pl = e.placement.value_or(NotePlacement::over);
        if (pl == NotePlacement::right_of) {
          // The note starts 10 right of its lifeline, so 30 leaves 20 between its far side and the
          // next lifeline.
          require(*f, *f + 1, l.note_width + 30);
        } else if (pl == NotePlacement::left_of) {
          // Guards the index: without a left neighbour, *f - 1 would wrap round to a huge unsigned
          // value.
          if (*f > 0) require(*f - 1, *f, l.note_width + 30);
        } else if (*f == *t) {
          // The note is centred on the lifeline, so each neighbour has to clear half of it plus
          // 10.
          if (*f > 0) require(*f - 1, *f, l.note_width / 2 + 10);
          require(*f, *f + 1, l.note_width / 2 + 10);
        } else {
          // A note across several participants reaches past the outer lifelines by the overhang on
          // both sides, so they may stand closer than the note is wide: 200 with an overhang of 16
          // asks for 168.
          require(std::min(*f, *t), std::max(*f, *t), l.note_width - 2 * s_.note_overhang);
        }
        layouts_[i] = std::move(l);
        continue;
      }
      if (!arrow_style(e.line_type)) continue;
      EventLayout l;
      l.label = event_label(e);
      l.from = *f;
      l.to = *t;
      const double badge = badge_width(i);
      if (*f == *t) {
        l.shape = 1;
        // The loop and its label extend to the right only. The 62 is the 46 that
        // frames_and_extents() counts for the loop plus 16 of clearance before the next lifeline.
        require(*f, *f + 1, badge + l.label.width + 62);
      } else {
        l.shape = 0;
        double w = l.label.width;
        // In compact mode a long label does not get to push the columns apart; it is wrapped again
        // later to the distance that results.
        if (s_.compact) w = std::min(w, std::max(s_.fit_width - 16, 16.0));
        const double central_room = e.central && *e.central != 0 ? 16 : 0;
        // The arrow to a participant being created stops at the side of its head, so half the
        // head's width is lost to the label.
        const double create_room = creates(i, *t) ? parts_[*t].box_width / 2 : 0;
        // For example, a badge of 16 and a label of 100 with a pad of 12 ask for 16 + 100 + 24 +
        // 10 = 150.
        require(std::min(*f, *t), std::max(*f, *t),
                central_room + create_room + badge + w + 2 * s_.message_pad + 10);
      }
      layouts_[i] = std::move(l);
    }
  }

  // Puts the first participant at 0 and adds up the gaps from there. It has to run again after
  // every change to gaps_, or x and centres_ go stale.
  void recompute_centres() {
    centres_.assign(parts_.size(), 0);
    for (std::size_t k = 0; k < parts_.size(); ++k) {
      parts_[k].x = k == 0 ? 0 : parts_[k - 1].x + gaps_[k - 1];
      centres_[k] = parts_[k].x;
    }
  }

  double requirement(std::size_t i, std::size_t j) const {
    auto it = required_.find({i, j});
    return it == required_.end() ? 0 : it->second;
  }

  // Settles the gaps in three steps: neighbours first, then demands that span several gaps, then
  // room for box titles. Each step only widens, so what an earlier one satisfied stays satisfied.
  void place_horizontally() {
    const std::size_t n = parts_.size();
    gaps_.assign(n > 0 ? n - 1 : 0, 0);
    for (std::size_t i = 1; i < n; ++i) {
      const auto& a = parts_[i - 1].participant->box;
      const auto& b = parts_[i].participant->box;
      double room = 0;
      // Neighbours in the same box need no extra room. Otherwise each box edge between them adds
      // one margin: 10 if one side is boxed, 20 between two different boxes.
      if (!(a && b && *a == *b)) room = (a ? s_.box_margin : 0) + (b ? s_.box_margin : 0);
      // Two heads 64 wide with a margin of 40 stand 32 + 32 + 40 = 104 apart, or further if a
      // label between them asks for more.
      gaps_[i - 1] = std::max(parts_[i - 1].box_width / 2 + parts_[i].box_width / 2 + s_.actor_margin + room,
                              requirement(i - 1, i));
    }
    for (const auto& [key, req] : required_) {
      const auto [i, j] = key;
      // Demands between direct neighbours are already part of the gaps.
      if (j - i < 2) continue;
      double sum = 0;
      for (std::size_t k = i; k < j; ++k) sum += gaps_[k];
      if (sum < req) {
        // Spreads the shortfall evenly: 300 asked over two gaps of 104 lacks 92, so each grows by
        // 46 to 150.
        const double add = (req - sum) / static_cast<double>(j - i);
        for (std::size_t k = i; k < j; ++k) gaps_[k] += add;
      }
    }
    // The group widths below are taken from the positions, so the widened gaps must be applied
    // first.
    recompute_centres();
    for (std::size_t k = 0; k < n; ++k) {
      const auto& box = parts_[k].participant->box;
      if (!box) continue;
      // A group is extended only by the very next participant. One outside the box in between
      // closes it, and a later member of the same box opens a new group.
      if (!groups_.empty() && groups_.back().box == *box && groups_.back().last + 1 == k) {
        groups_.back().last = k;
        continue;
      }
      BoxGroup g;
      g.box = *box;
      g.first = g.last = k;
      groups_.push_back(std::move(g));
    }
    for (BoxGroup& g : groups_) {
      const SequenceBox& b = m_.boxes[g.box];
      const double max_w = b.wrap || s_.compact ? s_.label_max : kInf;
      g.label = label(b.title ? std::string_view(*b.title) : std::string_view(), s_.label_font, max_w,
                      s_.fit_width);
      const double left = parts_[g.first].x - parts_[g.first].box_width / 2;
      const double right = parts_[g.last].x + parts_[g.last].box_width / 2;
      // A title 200 wide over heads that span 150 needs 25 on each side.
      g.pad = std::max(0.0, (g.label.width - (right - left)) / 2);
      if (g.pad != 0) {
        // Only gaps outside the group grow. The spans inside this and the other groups do not
        // change, so positions read in this loop remain usable although the centres are not yet
        // updated. At the outer ends there is no gap, and cover() takes in the pad.
        if (g.first > 0) gaps_[g.first - 1] += g.pad;
        if (g.last + 1 < n) gaps_[g.last] += g.pad;
      }
    }
    recompute_centres();
    for (const auto& p : parts_) cover(p.x - p.box_width / 2, p.x + p.box_width / 2);
    for (const BoxGroup& g : groups_) {
      const auto [l, r] = group_edges(g);
      cover(l, r);
    }
  }

  // Used for the extents and again for drawing the box, so both agree on where its sides are.
  std::pair<double, double> group_edges(const BoxGroup& g) const {
    return {parts_[g.first].x - parts_[g.first].box_width / 2 - s_.box_margin - g.pad,
            parts_[g.last].x + parts_[g.last].box_width / 2 + s_.box_margin + g.pad};
  }

  static void widen(FrameLayout& f, double a, double b) {
    f.left = std::min(f.left, a);
    f.right = std::max(f.right, b);
  }

  // Replays the events with a stack of open frames to find how wide each frame must be, wraps
  // labels to their final width and pairs frame starts with ends. Its pushes and pops have to
  // match those in draw(), which keeps its own stack.
  void frames_and_extents() {
    const auto& ev = m_.events;
    frame_start_of_.assign(ev.size(), -1);
    frame_end_of_.assign(ev.size(), -1);
    // Holds indexes rather than pointers, because frames_ may move its elements when it grows.
    std::vector<std::size_t> stack;
    // Widens only the innermost open frame. Outer ones follow when that frame closes and passes
    // its sides on.
    auto widen_inner = [&](double a, double b) {
      if (!stack.empty()) widen(frames_[stack.back()], a - s_.frame_margin, b + s_.frame_margin);
    };
    for (std::size_t i = 0; i < ev.size(); ++i) {
      const SequenceEvent& e = ev[i];
      const std::uint8_t t = e.line_type;
      std::string_view start_kind;
      switch (t) {
        case line::loop_start:
          start_kind = "loop";
          break;
        case line::alt_start:
          start_kind = "alt";
          break;
        case line::opt_start:
          start_kind = "opt";
          break;
        case line::par_start:
        case line::par_over_start:
          start_kind = "par";
          break;
        case line::rect_start:
          start_kind = "rect";
          break;
        case line::critical_start:
          start_kind = "critical";
          break;
        case line::break_start:
          start_kind = "break";
          break;
        default:
          break;
      }
      if (!start_kind.empty()) {
        FrameLayout f;
        f.kind = start_kind;
        // The text of a rect is its fill colour, not a caption.
        if (start_kind == "rect" && e.text()) f.color = *e.text();
        // Runs before the new frame is pushed, so only enclosing rects count and not the frame's
        // own colour.
        for (std::size_t open : stack)
          if (frames_[open].kind == "rect" && !frames_[open].color.empty()) f.on_colour = true;
        f.section_starts.push_back(i);
        frame_start_of_[i] = static_cast<std::int64_t>(frames_.size());
        stack.push_back(frames_.size());
        frames_.push_back(std::move(f));
        continue;
      }
      if (t == line::alt_else || t == line::par_and || t == line::critical_option) {
        // A divider outside any frame has nothing to divide and is ignored.
        if (!stack.empty()) frames_[stack.back()].section_starts.push_back(i);
        continue;
      }
      // Any end closes the innermost open frame, whatever its kind.
      if (t == line::loop_end || t == line::alt_end || t == line::opt_end || t == line::par_end ||
          t == line::rect_end || t == line::critical_end || t == line::break_end) {
        // A surplus end leaves frame_end_of_ at -1, so draw() does not try to close a frame for
        // it.
        if (stack.empty()) continue;
        const std::size_t fi = stack.back();
        stack.pop_back();
        frame_end_of_[i] = static_cast<std::int64_t>(fi);
        // Must come before the sides are used: an empty frame still has infinite sides here, and a
        // long section label can push the right side out.
        close_frame(frames_[fi]);
        FrameLayout& f = frames_[fi];
        cover(f.left, f.right);
        // With an inset of 10, an inner frame from 0 to 200 makes its parent reach at least from
        // -10 to 210.
        if (!stack.empty()) widen(frames_[stack.back()], f.left - s_.frame_inset, f.right + s_.frame_inset);
        continue;
      }
      if (!layouts_[i]) continue;
      EventLayout& l = *layouts_[i];
      for (std::size_t open : stack)
        if (frames_[open].kind == "rect" && !frames_[open].color.empty()) l.on_colour = true;
      if (l.shape == 0) {
        double lo = std::min(parts_[l.from].x, parts_[l.to].x),
               hi = std::max(parts_[l.from].x, parts_[l.to].x);
        if (s_.compact || e.wrap) {
          // Uses the real distance once it is known: lifelines 300 apart with a pad of 12 leave
          // 266 for the text. It does not go below label_max.
          const double mw = std::max(hi - lo - 2 * s_.message_pad - 10, s_.label_max);
          l.label = label(*e.text(), s_.label_font, mw, mw);
        }
        // The new head is centred on its lifeline at the arrow's end, so its far half sticks out
        // and would otherwise cross the side of the frame.
        if (creates(i, l.to)) {
          if (parts_[l.to].x >= parts_[l.from].x)
            hi += parts_[l.to].box_width / 2;
          else
            lo -= parts_[l.to].box_width / 2;
        }
        cover(lo, hi);
        widen_inner(lo, hi);
      } else if (l.shape == 1) {
        const double lo = parts_[l.from].x;
        // Matches the loop as draw_message() places it: the turn lies 28 out, the label begins 8
        // further on, and the rest allows for a narrow activation.
        const double hi = lo + 46 + l.label.width + badge_width(i);
        cover(lo, hi);
        widen_inner(lo, hi);
      } else {
        const double x = parts_[l.from].x;
        const NotePlacement pl = e.placement.value_or(NotePlacement::over);
        if (pl == NotePlacement::right_of) {
          l.note_x = x + 10;
        } else if (pl == NotePlacement::left_of) {
          l.note_x = x - 10 - l.note_width;
        } else if (l.from == l.to) {
          l.note_x = x - l.note_width / 2;
        } else {
          // For lifelines at 0 and 200 with an overhang of 16, the note runs from -16 to 216 and
          // is 232 wide.
          const double lo = std::min(x, parts_[l.to].x) - s_.note_overhang;
          const double hi = std::max(x, parts_[l.to].x) + s_.note_overhang;
          if (s_.compact || e.wrap) {
            const double mw = std::max(hi - lo - 2 * s_.note_margin, s_.label_max);
            l.label = label(*e.text(), s_.label_font, mw, mw);
          }
          // The note fills the whole span and grows beyond it only if the text needs more; the
          // next line keeps it centred in either case.
          l.note_width = std::max(hi - lo, l.label.width + 2 * s_.note_margin);
          l.note_x = (lo + hi - l.note_width) / 2;
        }
        cover(l.note_x, l.note_x + l.note_width);
        widen_inner(l.note_x, l.note_x + l.note_width);
      }
    }
  }

  // Turns an unset range into real sides, then lays out the section labels and widens the frame
  // where one does not fit.
  void close_frame(FrameLayout& f) {
    // Nothing was placed inside: the frame spans all participants, or takes a fixed 120 if there
    // are none.
    if (f.left > f.right) {
      if (parts_.empty()) {
        f.left = 0;
        f.right = 120;
      } else {
        f.left = parts_.front().x - s_.frame_margin;
        f.right = parts_.back().x + s_.frame_margin;
      }
    }
    // Sized before the early return, so a rect has blank labels of zero height and divider lookups
    // in draw() find an entry.
    f.section_labels.assign(f.section_starts.size(), TextMetrics{});
    if (f.kind == "rect") return;
    f.tab_width = text::measure_text_width(f.kind, s_.number_font).width + 14;
    const double L = s_.compact ? std::min(s_.label_max, 240.0) : 240;
    for (std::size_t k = 0; k < f.section_starts.size(); ++k) {
      const std::string* t = m_.events[f.section_starts[k]].text();
      if (!t || t->empty()) continue;
      // The first label shares its row with the kind tab and loses that width plus 8; the 16 is a
      // margin of 8 on either side.
      const double available = f.right - f.left - 16 - (k == 0 ? f.tab_width + 8 : 0);
      const double mw = std::max(available, L);
      f.section_labels[k] = label("[" + *t + "]", s_.label_font, mw, mw);
      // Only the right side moves, since labels are placed from the left. A label of 180 with 150
      // available adds 30, and later sections are then measured against the wider frame.
      if (f.section_labels[k].width > available) f.right += f.section_labels[k].width - available;
    }
  }

  // ---- vertical pass ----
  struct Layers {
    // The walk meets elements in event order, but SVG paints later elements over earlier ones.
    // Each kind is therefore collected in its own buffer, and draw() joins the buffers in painting
    // order.
    std::string boxes;
    // A nested rect closes before its parent, so it is stored first. These are written out in
    // reverse, which puts the parent underneath; activations are handled the same way.
    std::vector<std::string> rects;
    std::string lifelines;
    std::vector<std::string> activations;
    std::string frames, edges, destroys, edge_labels, notes, nodes;
    bool coloured_backdrop = false;  // a box or rect of the user's colour lies under messages
  };

  // Counts the activations that open on the receiver directly after message i. They are not yet in
  // its activations when the arrow is drawn, but the arrow must already stop at their edge.
  std::size_t following_starts(std::size_t i, const std::string& receiver) const {
    std::size_t n = 0;
    for (std::size_t k = i + 1; k < m_.events.size(); ++k) {
      const SequenceEvent& e = m_.events[k];
      const std::uint8_t t = e.line_type;
      if (t != line::activate_start && t != line::activate_end && t != line::central_target &&
          t != line::central_source)
        break;
      if (t == line::activate_start && e.from && *e.from == receiver) ++n;
    }
    return n;
  }

  // Called at the closing event, when the bottom is known; top and divider_y were filled in
  // earlier in the same walk.
  void draw_frame(const FrameLayout& f, double bottom, Layers& L) {
    if (f.kind == "rect") {
      std::string r = "<rect class=\"orvane-rect\" x=\"";
      num(r, f.left);
      r += "\" y=\"";
      num(r, f.top);
      r += "\" width=\"";
      num(r, f.right - f.left);
      r += "\" height=\"";
      num(r, bottom - f.top);
      r += "\" rx=\"var(--orvane-radius,0)\"";
      std::string fill;
      if (!f.color.empty()) {
        const std::string decl = "fill:" + f.color;
        fill = svg::apply_style_declarations({decl}).shape_style;
      }
      L.coloured_backdrop = L.coloured_backdrop || !fill.empty();
      // Without a usable colour the rect inherits the fill of its layer at half strength.
      r += fill.empty() ? std::string(" fill-opacity=\"0.5\"") : fill;
      r += "/>";
      L.rects.push_back(std::move(r));
      return;
    }
    std::string& o = L.frames;
    // On a user's colour the muted label text may not read anywhere, not
    // only where a lifeline runs under it: it is backed all along.
    const bool backed = f.on_colour || coloured_boxes();
    constexpr std::string_view label_attrs =
        " class=\"orvane-frame-label\" fill=\"var(--_m)\" stroke=\"none\"";
    o += "<g class=\"orvane-frame orvane-frame-";
    o += f.kind;
    o += "\"><rect x=\"";
    num(o, f.left);
    o += "\" y=\"";
    num(o, f.top);
    o += "\" width=\"";
    num(o, f.right - f.left);
    o += "\" height=\"";
    num(o, bottom - f.top);
    o += "\" rx=\"var(--orvane-radius,0)\" fill=\"none\"/>";
    for (std::size_t k = 0; k < f.divider_y.size(); ++k) {
      const double dy = f.divider_y[k];
      o += "<path d=\"M";
      num(o, f.left);
      o += ',';
      num(o, dy);
      o += 'H';
      num(o, f.right);
      o += "\" stroke-dasharray=\"4 4\"/>";
      // The label at index 0 belongs to the header row and is drawn after the tab, so the dividers
      // start with the second one.
      if (k + 1 < f.section_labels.size()) {
        const TextMetrics& sl = f.section_labels[k + 1];
        o += write_label_backdrop(centres_, sl, label_attrs, f.left + 8 + sl.width / 2,
                                  dy + 2 + sl.height / 2, backed);
      }
    }
    o += "<rect x=\"";
    num(o, f.left);
    o += "\" y=\"";
    num(o, f.top);
    o += "\" width=\"";
    num(o, f.tab_width);
    o += "\" height=\"20\" rx=\"var(--orvane-radius,0)\" fill=\"var(--_s)\"/><text "
         "class=\"orvane-frame-kind\" x=\"";
    num(o, f.left + f.tab_width / 2);
    o += "\" y=\"";
    // Puts the baseline a little below the middle of the 20-high tab, which centres the text by
    // eye: 14.2 below the top at number size 12.
    num(o, f.top + 10 + 0.35 * s_.number_font);
    o += "\" text-anchor=\"middle\" font-size=\"";
    util::js_number_to_string(o, s_.number_font);
    o += "\" font-weight=\"var(--_hw)\" fill=\"var(--_m)\" stroke=\"none\">";
    o += f.kind;
    o += "</text>";
    if (!f.section_labels.empty()) {
      const TextMetrics& hl = f.section_labels[0];
      // A label lower than the tab is centred on the tab's height; a taller one starts level with
      // its top.
      o += write_label_backdrop(centres_, hl, label_attrs, f.left + f.tab_width + 8 + hl.width / 2,
                                f.top + std::max(hl.height, 20.0) / 2, backed);
    }
    o += "</g>";
  }

  // A message label over a box or rect of the user's colour stands on the
  // background: an outline alone leaves the theme's text on that colour
  // (3.5 : 1 on DarkGreen in a dark theme).
  bool on_user_colour(const EventLayout& l) const { return l.on_colour || coloured_boxes(); }

  // One coloured group is enough to back the labels of the whole diagram; where a given label lies
  // is not looked at.
  bool coloured_boxes() const {
    for (const BoxGroup& g : groups_)
      if (m_.boxes[g.box].color != "transparent") return true;
    return false;
  }

  // How far right of the lifeline arrows and notes start when n activations are open: 0, 5, 9, 13
  // and so on, because each nested one sits 4 further out. On the left the distance is a fixed 5.
  double open_offset(std::size_t n) const { return n > 0 ? 5 + 4 * static_cast<double>(n - 1) : 0; }

  // Draws one message and moves y to the lowest point it used. Handles layouts of shape 0 and 1
  // only; those exist just for events with an arrow style, which is why the optional below is
  // dereferenced unchecked.
  void draw_message(std::size_t i, const EventLayout& l, double& y, Layers& L) {
    const SequenceEvent& e = m_.events[i];
    const ArrowStyle st = *arrow_style(e.line_type);
    ParticipantLayout& src = parts_[l.from];
    ParticipantLayout& dst = parts_[l.to];
    const double badge = badge_width(i);
    const std::size_t following = e.to ? following_starts(i, *e.to) : 0;
    // The line stops this much short of the tip, so that its stroke does not run into the head.
    const double inset = st.head == HeadKind::filled ? 7 : st.head == HeadKind::cross ? 4 : 0;
    const double side = st.half_side == 0 ? -1 : 1;
    const std::uint8_t central = e.central.value_or(0);
    const bool source_circle = central == 60 || central == 61;
    const bool target_circle = central == 59 || central == 61;
    // The number belongs at the end without a head. If only the start has one, that is the
    // receiving end.
    const bool reverse_only = st.start_head && !st.end_head;
    const double lh = l.label.height, w = l.label.width;
    std::string markers, heads, path;
    double line_y;
    // Stays at minus infinity for a message between two participants, so it has no effect on the
    // maximum at the end.
    double label_bottom = -kInf;
    if (l.shape == 0) {
      const double xs = src.x, xt = dst.x;
      const double dir = xt > xs ? 1 : -1;
      const std::size_t open_s = src.activations.size();
      // To the right the arrow leaves from the outermost open activation, to the left from the
      // common left edge. With two open that is xs + 9 or xs - 5.
      double start = dir > 0 ? xs + open_offset(open_s) : (open_s > 0 ? xs - 5 : xs);
      const std::size_t n = following + dst.activations.size();
      double end = dir > 0 ? (n > 0 ? xt - 5 : xt) : (n > 0 ? xt + open_offset(n) : xt);
      const bool creating = creates(i, l.to);
      // Makes the new head clear what is above it. At height 44 and gap 14 this is 14, so the line
      // lies at y + 28 and the head's top at y + 6.
      const double c = creating ? dst.box_height / 2 - s_.message_gap + 6 : 0;
      // A label's lower edge is drawn 4 above the line, so the text starts at y + 12 with the
      // default gap of 14. Without a label 6 is enough.
      const double ly = y + s_.message_gap + std::max(lh > 0 ? lh + 2 : 6, c);
      if (creating) {
        // Replaces the top-row position that draw() gave every head. The head itself and its
        // lifeline are written after the walk and pick up these values.
        dst.box_top = ly - dst.box_height / 2;
        dst.head_bottom = dst.box_top + dst.box_height;
        end = xt - dir * (is_figure_kind(dst.kind) ? 18 : dst.box_width / 2 + 1);
      }
      if (source_circle) {
        write_central_dot(markers, xs, ly);
        start = xs + 4 * dir;
      }
      if (target_circle) {
        write_central_dot(markers, xt, ly);
        // Comes after the creation case and replaces its end point, as the line now has to stop at
        // the rim of the circle.
        end = xt - 4 * dir;
      }
      if (badge > 0) {
        if (!reverse_only) {
          // Without a circle the badge sits on the start point. With one it moves along by half
          // its width plus 2: a badge of 16 at start 104 is centred on 114 and begins at 106,
          // clear of the rim at 104.
          const double cx = start + (source_circle ? (badge / 2 + 2) * dir : 0);
          markers += write_number_badge(s_.number_font, numbers_, i, cx, ly, badge);
          start = cx + badge * dir / 2;
        } else {
          const double cx = end - (target_circle ? (badge / 2 + 2) * dir : 0);
          markers += write_number_badge(s_.number_font, numbers_, i, cx, ly, badge);
          end = cx - badge * dir / 2;
        }
      }
      if (st.start_head) write_arrowhead(heads, st.head, start, ly, -dir, side * dir);
      if (st.end_head) write_arrowhead(heads, st.head, end, ly, dir, side * dir);
      // Only the path is shortened. The heads were already written at the full start and end.
      const double s = st.start_head ? inset * dir : 0, ee = st.end_head ? inset * dir : 0;
      path = "M";
      num(path, start + s);
      path += ',';
      num(path, ly);
      path += 'H';
      num(path, end - ee);
      if (w > 0) {
        const double lo = std::min(start, end), hi = std::max(start, end);
        // Left and right refer to the picture and not to the direction of the arrow, because lo
        // and hi are sorted.
        const double cx = s_.message_align < 0   ? lo + s_.message_pad + w / 2
                          : s_.message_align > 0 ? hi - s_.message_pad - w / 2
                                                 : (lo + hi) / 2;
        cover(cx - w / 2, cx + w / 2);
        L.edge_labels += "<g class=\"orvane-edge-label\" data-id=\"i";
        L.edge_labels += svg::write_label_text(e.id);
        L.edge_labels += "\">";
        L.edge_labels += write_label_backdrop(centres_, l.label, "", cx, ly - 4 - lh / 2, on_user_colour(l));
        L.edge_labels += "</g>";
      }
      // Leaves the cursor 6 above the lower edge of the new head; the gap of the next message
      // carries on from there.
      if (creating) y = ly + dst.box_height / 2 - 6;
      line_y = ly;
    } else {
      const double x = src.x;
      // A label higher than the 22 of the loop is centred on it and pushes it down by half the
      // excess: 40 gives 9.
      const double top = y + s_.message_gap + std::max((lh - 22) / 2, 0.0);
      const double bottom = top + 22;
      double start, end;
      if (source_circle) {
        start = x + 4;
        write_central_dot(markers, x, top);
      } else {
        start = x + open_offset(src.activations.size());
      }
      if (target_circle) {
        end = x + 4;
        write_central_dot(markers, x, bottom);
      } else {
        // Both ends lie right of the lifeline. The returning end also allows for activations that
        // this message is about to open.
        end = x + open_offset(following + src.activations.size());
      }
      // Taken before the badge shifts an end, with half its width added, so the turn is at least
      // 28 beyond the badge as well.
      const double xr = std::max(start, end) + 28 + badge / 2;
      if (badge > 0) {
        if (!reverse_only) {
          markers += write_number_badge(s_.number_font, numbers_, i, start, top, badge);
          start += badge / 2;
        } else {
          markers += write_number_badge(s_.number_font, numbers_, i, end, bottom, badge);
          end += badge / 2;
        }
      }
      if (st.start_head) write_arrowhead(heads, st.head, start, top, -1, side);
      if (st.end_head) write_arrowhead(heads, st.head, end, bottom, -1, -side);
      const double s = st.start_head ? inset : 0, ee = st.end_head ? inset : 0;
      path = "M";
      num(path, start + s);
      path += ',';
      num(path, top);
      if (s_.right_angles) {
        path += 'H';
        num(path, xr);
        path += 'V';
        num(path, bottom);
      } else {
        path += 'H';
        // Stops 6 early on both legs so that quarter circles of radius 6 round the corners,
        // leaving 10 of the 22 as a straight side.
        num(path, xr - 6);
        path += "A6,6 0 0 1 ";
        num(path, xr);
        path += ',';
        num(path, top + 6);
        path += 'V';
        num(path, bottom - 6);
        path += "A6,6 0 0 1 ";
        num(path, xr - 6);
        path += ',';
        num(path, bottom);
      }
      path += 'H';
      // Added, not subtracted: the loop comes back from the right, so stopping short means a
      // larger x.
      num(path, end + ee);
      if (w > 0) {
        cover(x, xr + 8 + w);
        L.edge_labels += "<g class=\"orvane-edge-label\" data-id=\"i";
        L.edge_labels += svg::write_label_text(e.id);
        L.edge_labels += "\">";
        const double cx = xr + 8 + w / 2, cy = (top + bottom) / 2;
        L.edge_labels += on_user_colour(l) ? write_label_backdrop(centres_, l.label, "", cx, cy, true)
                                           : svg::write_text_block(l.label, "", nullptr, cx, cy);
        L.edge_labels += "</g>";
      }
      line_y = bottom;
      // A tall label is centred on the loop and reaches below it by as much
      // as the room made above it; keep what follows clear of it.
      label_bottom = bottom + std::max((lh - 22) / 2, 0.0);
    }
    L.edges += "<g class=\"orvane-edge orvane-message\" data-id=\"i";
    L.edges += svg::write_label_text(e.id);
    L.edges += "\"><path d=\"";
    L.edges += path;
    L.edges += '"';
    if (st.dotted) L.edges += " stroke-dasharray=\"4 4\"";
    L.edges += "/>";
    L.edges += heads;
    L.edges += markers;
    L.edges += "</g>";
    // The cursor only ever moves down. The cross below is placed at line_y, the height of the
    // arrow, and not at the cursor.
    y = std::max(y, std::max(line_y, label_bottom));
    if (src.destroyed && src.destroy_index == i)
      y = std::max(y, write_destroy_cross(src, L.destroys, line_y));
    // The first condition prevents a second cross when a participant ends itself with a message to
    // itself.
    if (l.to != l.from && dst.destroyed && dst.destroy_index == i)
      y = std::max(y, write_destroy_cross(dst, L.destroys, line_y));
  }

  // Walks the events from top to bottom with y as the cursor, closes what is still open, then
  // writes heads, lifelines, boxes and title, whose size is known only then. y = 0 is the top edge
  // of the boxes.
  DiagramOutput draw() {
    Layers L;
    double y0 = 0;
    if (!groups_.empty()) {
      double tallest = 0;
      for (const BoxGroup& g : groups_) tallest = std::max(tallest, g.label.height);
      // The tallest title sets the room for all groups, so every head in the top row stays on one
      // line.
      y0 = s_.box_margin + (tallest > 0 ? tallest + 4 : 0);
    }
    double H = 0;
    for (const auto& p : parts_)
      if (!p.created) H = std::max(H, p.box_height);
    for (auto& p : parts_) {
      // Heads are aligned at the bottom, so all lifelines start level: beside a head 58 high, one
      // of 44 starts 14 lower.
      p.head_bottom = y0 + H;
      p.box_top = p.head_bottom - p.box_height;
    }
    double y = y0 + H + 6;
    std::vector<std::size_t> stack;
    const auto& ev = m_.events;
    for (std::size_t i = 0; i < ev.size(); ++i) {
      const SequenceEvent& e = ev[i];
      if (frame_start_of_[i] >= 0) {
        const auto fi = static_cast<std::size_t>(frame_start_of_[i]);
        FrameLayout& f = frames_[fi];
        stack.push_back(fi);
        // A rect has no header row and needs only 8 above its content. The other kinds leave 12
        // above the frame and at least 20 for the tab.
        if (f.kind == "rect") {
          y += 8;
          f.top = y;
        } else {
          // Labels are filled when a frame closes, so a frame without an end has none.
          const double hh = f.section_labels.empty() ? 0 : f.section_labels[0].height;
          f.top = y + 12;
          y = f.top + std::max(hh + 2, 20.0);
        }
        continue;
      }
      if (frame_end_of_[i] >= 0) {
        // Leaves 12 between the last element and the lower side of the frame.
        y += 12;
        if (!stack.empty()) stack.pop_back();
        draw_frame(frames_[static_cast<std::size_t>(frame_end_of_[i])], y, L);
        continue;
      }
      const std::uint8_t t = e.line_type;
      if (t == line::alt_else || t == line::par_and || t == line::critical_option) {
        if (stack.empty()) continue;
        FrameLayout& f = frames_[stack.back()];
        f.divider_y.push_back(y + 12);
        // Read after the push, so the first divider gives 1, the index of its own label.
        const std::size_t k = f.divider_y.size();
        y = y + 12 + (k < f.section_labels.size() ? f.section_labels[k].height : 0);
        continue;
      }
      if (t == line::activate_start) {
        // Only the start height is stored; the bar is written when the activation ends.
        if (auto p = drawn(e.from)) parts_[*p].activations.push_back(y);
        continue;
      }
      if (t == line::activate_end) {
        // An end without an open activation is ignored.
        if (auto p = drawn(e.from); p && !parts_[*p].activations.empty())
          y = std::max(y, close_activation(parts_[*p], ext_, L.activations, y));
        continue;
      }
      if (!layouts_[i]) continue;
      const EventLayout& l = *layouts_[i];
      if (l.shape == 2) {
        y += 10;
        double x = l.note_x;
        const std::size_t open = parts_[l.from].activations.size();
        const NotePlacement pl = e.placement.value_or(NotePlacement::over);
        // note_x was worked out without activations. A note to the right moves past the open bars
        // and one to the left by 5, which is why the extents are updated again below.
        if (pl == NotePlacement::right_of && open > 0) x += open_offset(open);
        if (pl == NotePlacement::left_of && open > 0) x -= 5;
        cover(x, x + l.note_width);
        // With a margin of 10 there are 6 above and below, so text 18 high gives a note of 30. The
        // padding never falls under 4.
        const double height = l.label.height + 2 * std::max(s_.note_margin - 4, 4.0);
        L.notes += "<g class=\"orvane-note\" data-id=\"i";
        L.notes += svg::write_label_text(e.id);
        L.notes += "\"><rect x=\"";
        num(L.notes, x);
        L.notes += "\" y=\"";
        num(L.notes, y);
        L.notes += "\" width=\"";
        num(L.notes, l.note_width);
        L.notes += "\" height=\"";
        num(L.notes, height);
        L.notes += "\" rx=\"var(--orvane-radius,0)\"/>";
        L.notes +=
            svg::write_text_block(l.label, " class=\"orvane-label\" stroke=\"none\" fill=\"var(--_fg)\"",
                                  nullptr, x + l.note_width / 2, y + height / 2);
        L.notes += "</g>";
        y += height;
        continue;
      }
      draw_message(i, l, y, L);
    }
    y += 20;
    // Activations left open run to the end of the lifelines. The loop relies on close_activation()
    // taking one entry off per call.
    for (auto& p : parts_)
      while (!p.activations.empty()) close_activation(p, ext_, L.activations, y);
    // From here on y stays the end of the lifelines, while bottom grows with the mirrored heads
    // and the box margin.
    double bottom = y;
    // A figure's name in a box of the user's colour takes the theme colour
    // that stands out from that colour, as the box's title does.
    std::vector<std::string> on_box(parts_.size());
    for (const BoxGroup& g : groups_) {
      const std::string& colour = m_.boxes[g.box].color;
      if (colour == "transparent") continue;
      const std::string style = svg::apply_style_declarations({"fill:" + colour}).text_style;
      for (std::size_t k = g.first; k <= g.last && k < on_box.size(); ++k) on_box[k] = style;
    }
    if (s_.mirror_actors) {
      double tallest = 0;
      for (std::size_t k = 0; k < parts_.size(); ++k) {
        const auto& p = parts_[k];
        // A participant whose lifeline has already ended gets no second head at the bottom.
        if (p.lifeline_end) continue;
        L.nodes += write_participant_shape(p, true, y, on_box[k]);
        tallest = std::max(tallest, p.box_height);
      }
      bottom = y + tallest;
    }
    // Must follow the walk, as creating messages change box_top and head_bottom during it.
    for (std::size_t k = 0; k < parts_.size(); ++k) {
      const auto& p = parts_[k];
      L.nodes += write_participant_shape(p, false, p.box_top, on_box[k]);
      const double end = p.lifeline_end.value_or(y);
      if (end > p.head_bottom) {
        L.lifelines += "<path class=\"orvane-lifeline\" data-id=\"";
        L.lifelines += svg::write_label_text(p.name);
        L.lifelines += "\" d=\"M";
        num(L.lifelines, p.x);
        L.lifelines += ',';
        num(L.lifelines, p.head_bottom);
        L.lifelines += 'V';
        num(L.lifelines, end);
        L.lifelines += "\"/>";
      }
    }
    if (!groups_.empty()) {
      // Gives the boxes the same margin below the last row as at their sides.
      bottom += s_.box_margin;
      for (const BoxGroup& g : groups_) {
        const SequenceBox& b = m_.boxes[g.box];
        const auto [left, right] = group_edges(g);
        L.boxes += "<g class=\"orvane-cluster orvane-box\"";
        if (b.title && !b.title->empty()) {
          L.boxes += " data-id=\"";
          L.boxes += svg::write_label_text(*b.title);
          L.boxes += '"';
        }
        L.boxes += "><rect x=\"";
        num(L.boxes, left);
        L.boxes += "\" y=\"0\" width=\"";
        num(L.boxes, right - left);
        L.boxes += "\" height=\"";
        num(L.boxes, bottom);
        L.boxes += "\" rx=\"var(--orvane-radius,0)\" fill=\"var(--_a)\" stroke=\"var(--_b)\"";
        std::string fill, label_style;
        if (b.color != "transparent") {
          const std::string decl = "fill:" + b.color;
          const svg::ElementStyle style = svg::apply_style_declarations({decl});
          fill = style.shape_style;
          label_style = style.text_style;  // the theme colour that stands out from the fill
        }
        L.coloured_backdrop = L.coloured_backdrop || !fill.empty();
        L.boxes += fill.empty() ? std::string(" fill-opacity=\"0.5\"") : fill;
        L.boxes += "/>";
        // With a margin of 10 and a title 18 high the text runs from 7 to 25, while the heads
        // start at 32 or lower.
        L.boxes +=
            svg::write_text_block(g.label, " class=\"orvane-cluster-label\" fill=\"var(--_m)\"" + label_style,
                                  nullptr, (left + right) / 2, g.label.height / 2 + s_.box_margin / 2 + 2);
        L.boxes += "</g>";
      }
    }
    std::string title_text;
    // Goes negative when there is a title, which stands above the diagram.
    double min_y = 0;
    {
      TextMetrics tl;
      if (m_.title) {
        double mw = kInf;
        if (s_.compact) {
          const double M = options_.max_width && *options_.max_width > 0 ? *options_.max_width : 4000;
          mw = std::max(M - 2 * s_.padding, 80.0);
        }
        tl = text::layout_label_lines(*m_.title, false, text::kBold, nullptr, s_.font_size, mw);
        if (s_.compact) tl = svg::rewrap_text_metrics(tl, std::max(mw, 120.0));
      }
      // Nothing was drawn, so the range is still infinite and would give an infinite width. The
      // title, or at least 40, stands in for it.
      if (ext_.min_x > ext_.max_x) ext_ = {0, std::max(tl.width, 40.0)};
      if (tl.width > 0) {
        const double big = std::numeric_limits<double>::max() / 2;
        // Adding two very large extents could overflow to infinity, so they are halved before the
        // sum.
        const double cx = std::fabs(ext_.min_x) > big || std::fabs(ext_.max_x) > big
                              ? ext_.min_x / 2 + ext_.max_x / 2
                              : (ext_.min_x + ext_.max_x) / 2;
        // A title wider than the diagram widens the picture equally on both sides.
        cover(cx - tl.width / 2, cx + tl.width / 2);
        // A title 20 high gives -32, with its centre at -22 and a space of 12 above the diagram.
        min_y = -12 - tl.height;
        title_text = svg::write_text_block(tl, " class=\"orvane-title\" font-weight=\"var(--_tw)\"", nullptr,
                                           cx, -12 - tl.height / 2);
      }
    }
    // Must come after the last cover(). Two heads 64 wide at 0 and 104 span -32 to 136, so with
    // padding 8 the width is 184.
    const double width = std::ceil(ext_.max_x - ext_.min_x + 2 * s_.padding);
    const double height = std::ceil(bottom - min_y + 2 * s_.padding);

    std::string body = "<g transform=\"translate(";
    // The first participant stands at 0, so part of the picture has negative coordinates; this
    // shift moves the smallest ones to the padding.
    num(body, s_.padding - ext_.min_x);
    body += ',';
    num(body, s_.padding - min_y);
    body += ")\">";
    body += title_text;
    // Drops an empty layer altogether. The opening tag passed in has to be a g element, because
    // the closing tag is fixed.
    auto layer = [&](std::string_view open, const std::string& content) {
      if (content.empty()) return;
      body += open;
      body += content;
      body += "</g>";
    };
    auto font_layer = [&](std::string_view cls, std::string_view rest, const std::string& content) {
      if (content.empty()) return;
      body += "<g class=\"";
      body += cls;
      body += "\" font-size=\"";
      util::js_number_to_string(body, s_.label_font);
      body += '"';
      body += rest;
      body += '>';
      body += content;
      body += "</g>";
    };
    auto reversed = [](const std::vector<std::string>& list) {
      std::string out;
      for (auto it = list.rbegin(); it != list.rend(); ++it) out += *it;
      return out;
    };
    // This order decides what covers what: backgrounds first, then lifelines with the activations
    // on them, then frames and arrows, then text, and the heads last of all.
    font_layer("orvane-boxes", "", L.boxes);
    layer("<g class=\"orvane-rects\" fill=\"var(--_a)\">", reversed(L.rects));
    layer("<g class=\"orvane-lifelines\" fill=\"none\" stroke=\"var(--_b)\">", L.lifelines);
    layer("<g class=\"orvane-activations\" fill=\"var(--_s)\" stroke=\"var(--_b)\">",
          reversed(L.activations));
    font_layer("orvane-frames", " stroke=\"var(--_b)\"", L.frames);
    layer("<g class=\"orvane-edges\" fill=\"none\" stroke=\"var(--_l)\" stroke-linecap=\"round\">", L.edges);
    layer(
        "<g class=\"orvane-destroys\" fill=\"none\" stroke=\"var(--_l)\" stroke-width=\"1.5\" "
        "stroke-linecap=\"round\">",
        L.destroys);
    // Over a box or rect of the user's colour a message label is outlined
    // with the background, so it reads whatever that colour is.
    font_layer("orvane-edge-labels", L.coloured_backdrop ? svg::kTextHalo : std::string_view{},
               L.edge_labels);
    font_layer("orvane-notes", " fill=\"var(--_a)\" stroke=\"var(--_b)\"", L.notes);
    layer("<g class=\"orvane-nodes\">", L.nodes);
    body += "</g>";

    DiagramOutput out;
    // Views into the model's strings, used only for the call below.
    std::optional<std::string_view> acc_title, acc_descr;
    if (m_.acc_title) acc_title = *m_.acc_title;
    if (m_.acc_descr) acc_descr = *m_.acc_descr;
    out.svg = svg::write_svg_document("sequence", options_, acc_title, acc_descr, body, width, height,
                                      s_.font_size);
    out.width = width;
    out.height = height;
    return out;
  }
};

}  // namespace

// Renders once with the given density. The choice between normal and compact is left to the
// caller.
DiagramOutput render_sequence(const SequenceModel& model, const ConfigValue& config,
                              const DiagramOptions& options, bool compact) {
  return Renderer(model, config, options, compact).run();
}

// Leaves both settings untouched if their keys are missing. At the top level only a boolean
// counts; in the section any value counts, and everything but true means no wrapping.
void read_wrap_config(const ConfigValue& root, SequenceModel& model) {
  if (!root.is_object() || root.object.empty()) return;
  if (const ConfigValue* w = root.find("wrap"); w && w->is_bool()) model.global_wrap = w->boolean;
  if (const ConfigValue* sec = root.find("sequence"); sec && sec->is_object() && !sec->object.empty())
    if (const ConfigValue* w = sec->find("wrap"))
      model.section_wrap = util::config_value_eq(*w, ConfigValue::make_bool(true));
}

// Renders at normal density first and tries the compact form only if the result exceeds a positive
// width limit. A parse error is passed on and nothing is rendered. The wrap settings and the front
// matter title are in the model before parsing starts.
CompileResult compile_sequence(const CompileContext& ctx, const DiagramOptions& options,
                               const text::UrlPolicy&) {
  SequenceModel model;
  const ConfigValue& root = ctx.config;
  read_wrap_config(root, model);
  if (ctx.front_matter_title && !ctx.front_matter_title->empty()) model.title = *ctx.front_matter_title;
  if (auto r = parse_sequence(ctx.source, model); !r) return std::unexpected(std::move(r.error()));
  DiagramOutput first = render_sequence(model, root, options, false);
  if (options.max_width && *options.max_width > 0 && first.width > *options.max_width) {
    DiagramOutput compact = render_sequence(model, root, options, true);
    // The compact form must really be narrower, but it need not meet the limit: with a limit of
    // 400, a first width of 900 and a compact one of 520, the compact form is returned. If both
    // are equally wide, the normal one is kept.
    if (first.width > compact.width) return compact;
  }
  return first;
}

}  // namespace orvane::diagrams::sequence
