#include "extractor/content_stream.h"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>

#include "base/log.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "bidi/bidi.h"
#include "extractor/content_decode.h"
#include "extractor/merge.h"
#include "extractor/paths.h"
#include "extractor/scripts.h"
#include "extractor/shape_bullets.h"
#include "extractor/text_paint.h"
#include "extractor/text_string.h"
#include "extractor/text_utils.h"
#include "extractor/underline.h"
#include "extractor/vertical_text.h"
#include "extractor/widgets.h"
#include "extractor/word_gaps.h"
#include "extractor/xobjects.h"
#include "lib/next_char.h"
#include "lib/script_ranges.h"

namespace pagesift::extractor {

// Resources of the page or of one form, built once per page, or once for
// the pages that share one resource dictionary.
struct Resources {
  FontSet fonts;
  PaintResources paint;
  XObjectMap xobjects;
};

namespace {

// An operator's name, compared with the literal names below without a call:
// each operation is compared with dozens of them.
class OpName {
 public:
  explicit OpName(std::string_view name) : name_(name) {}
  // Passed on as the name it stands for.
  operator std::string_view() const { return name_; }
  bool empty() const { return name_.empty(); }
  std::size_t size() const { return name_.size(); }
  char back() const { return name_.back(); }
  char operator[](std::size_t i) const { return name_[i]; }
  template <std::size_t N>
  [[gnu::always_inline]] bool operator==(const char (&literal)[N]) const {
    if (name_.size() != N - 1) return false;
    for (std::size_t i = 0; i + 1 < N; ++i) {
      if (name_[i] != literal[i]) return false;
    }
    return true;
  }

 private:
  std::string_view name_;
};

constexpr std::string_view kTarget = "pagesift::extractor::content_stream";
// The narrowest word gap of tightly justified text, in thousandths of an em.
constexpr float kTightWordGap = 150.0f;
// A space of a `TJ` string that word spacing shrinks below this share of its
// width is closed up (a word set in pieces); justification leaves more.
constexpr float kClosedSpaceShare = 0.15f;
// A space drawn this far back into a run's last glyph, and landing this
// near its end (font sizes), sits over a ligature: no word gap.
constexpr float kLigatureBack = 0.1f;
constexpr float kLigatureLanding = 0.1f;

void warn(const std::string& message) {
  if (ostrel::base::log_enabled()) ostrel::base::log(ostrel::base::LogLevel::Warn, kTarget, message);
}

struct GState {
  Matrix ctm;
  float line_width = 1.0f;
  PaintState paint;
  bool fill_white = false;
  std::string font_key;
  float font_size = 12.0f;
  float tc = 0, tw = 0, th = 1.0f, ts = 0, tl = 0;
  std::int32_t tr = 0;
};

struct FormData {
  std::shared_ptr<const ContentOps> ops;
  std::shared_ptr<const Resources> resources;  // none: the caller's
  Matrix matrix;
  std::optional<std::array<float, 4>> bbox;
};

// A word gap of an open run between two digits: where in its text it put
// its space, and where it runs from and to along the run.
struct RunGap {
  std::size_t offset;
  float from, to;
};

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

struct PendingWhitespace {
  bool present = false;
  std::size_t index = 0;
  float end_x = 0, y = 0, size = 0;
};

// A short run whose character spacing may stand for word gaps, waiting for
// the next shown string to confirm it.
struct WordGapCandidate {
  bool present = false;
  std::string text;
  std::size_t index = 0;
  float sx = 0, sy = 0, dx = 0, dy = 0, g = 0, size = 0;
  std::string font_key;
  float space = 0;          // width of a word space, text space units
  bool after_stop = false;  // the run's first gap follows a full stop or other stop
};

struct Frame {
  std::shared_ptr<const ContentOps> ops;
  std::shared_ptr<const Resources> resources;
  std::size_t next = 0;
  GState g;
  std::vector<GState> q;
  std::size_t q_overflow = 0;  // pushes beyond the cap, matched by pops
  Matrix tm, tlm;
  bool in_text = false;
  bool form = false;
  object::ObjectId form_id{};
  std::uint32_t depth = 0;  // 0 for the page's own forms
  // Under `clip_forms`: the form's box on the page and its first item.
  std::optional<std::array<float, 4>> box;
  std::size_t first_item = 0;
  PendingWhitespace whitespace;
  WordGapCandidate candidate;
};

struct MarkedEntry {
  std::optional<std::int64_t> mcid;
  std::optional<std::string> actual_text;
};

struct ActualSpan {
  bool active = false;
  bool first_seen = false;
  Matrix tm;
  float ts = 0, th = 1, size = 12;
  PaintState paint;
  std::string font_key;
  // Along the baseline from the first string: the least start and the
  // greatest end of the strings shown inside the span.
  float lo = 0, hi = 0;
};

// The clip in force as a box in device space, read by text and by paints.
// Text is removed only under a rectangular clip; complex clips never remove
// it. A clip that shows nothing (clips that do not meet, a path with no
// area) keeps the last box for text, which takes it as unknown, while paints
// in it cover nothing.
struct ClipState {
  enum Kind : std::uint8_t { None, Rectangle, Complex } kind = None;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty = false;
};

struct Geometry {
  float x = 0, y = 0, width = 0, height = 0, angle = 0;
};

// Painted spaces kept per page: one per line of a long listing is plenty.
constexpr std::size_t kMaxPaintedSpaces = 20000;

float number_or(const Operand& o, float fallback) { return o.is_number() ? o.real : fallback; }

bool upright(float angle) {
  const float a = reduced_angle(angle);
  return a <= 45 || a >= 315;
}

bool ends_with_white(const std::string& s) {
  const char32_t c = last_char(s);
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0 ||
         (c > 0x7F && u_isUWhiteSpace(static_cast<UChar32>(c)));
}

bool ends_in_letter(const std::string& s) {
  return !s.empty() && u_hasBinaryProperty(static_cast<UChar32>(last_char(s)), UCHAR_ALPHABETIC);
}

// Marks the runs that repeat an earlier run's text at (nearly) its place: a
// halo, an outline or a shadow drawn under the text, or a map legend drawn
// three times. The reader sees one; the first is kept.
std::vector<bool> repeated_runs(const std::vector<TextItem>& items, std::size_t& removed) {
  std::unordered_map<std::string_view, std::vector<std::size_t>> earlier;
  std::vector<bool> out(items.size(), false);
  removed = 0;
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TextItem& it = items[i];
    if (it.kind != ItemKind::Text || !(it.font_size > 0) || !std::isfinite(it.x) || !std::isfinite(it.y))
      continue;
    std::string_view text = it.text;
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    if (text.empty()) continue;
    std::vector<std::size_t>& same = earlier[text];
    // A few of the latest are enough: copies are drawn close together.
    const std::size_t from = same.size() > 8 ? same.size() - 8 : 0;
    const bool repeat =
        std::any_of(same.begin() + static_cast<std::ptrdiff_t>(from), same.end(), [&](std::size_t j) {
          const TextItem& e = items[j];
          const float size = e.font_size;
          return e.page == it.page && e.rotation == it.rotation &&
                 std::fabs(it.font_size - size) <= 0.1f * size && std::fabs(it.x - e.x) <= 0.2f * size &&
                 std::fabs(it.y - e.y) <= 0.1f * size && std::fabs(it.width - e.width) <= 0.2f * size;
        });
    if (repeat) {
      out[i] = true;
      ++removed;
    } else {
      same.push_back(i);
    }
  }
  return out;
}

// What showing a text array carries from string to string: the limits its
// numbers are measured against, and the run of strings that becomes one item.
struct ArrayRun {
  const ExtractFont* font = nullptr;
  bool skip = false;
  // A move wider than seg_limit ends the run, one wider than space_limit
  // puts a word space in it.
  float seg_limit = 0, space_limit = 0;
  LetterSpacing spacing;
  std::size_t first_item = 0;
  // The strings with their marks drawn ahead moved onto their letters.
  std::vector<std::string> moved;
  // Strings between wide adjustments form one run each.
  std::string text;
  Matrix start;
  float length = 0;
  bool known = false;
  bool open = false;
  bool want_space = false;
  // The last glyph of the open run, found when the run is emitted: the
  // string that ends it, its advance and where it was shown.
  struct SegmentGlyph {
    std::string_view bytes;
    float advance = 0;
    Matrix tm;
  } segment_glyph;
  // The last string's respacing when no number after it confirmed it: the
  // text after the array may still confirm it (as for a shown string).
  struct Tail {
    bool present = false;
    std::string respaced;
    std::size_t offset = 0, length = 0;
    float g = 0;
    bool after_stop = false;
    bool flushed = false;
    std::size_t item = 0;
    std::string item_text;
  } tail;
  // The spacing after the last glyph of a run, when no number took it back.
  float trailing = 0;
  // The open run's extent along the baseline from its start, where its
  // last string ends, and whether it was drawn leftwards in logical order.
  float run_left = 0, run_right = 0, last_end = 0;
  bool leftward = false;
  std::vector<RunGap> run_gaps;
  // A right-to-left mark drawn ahead over the glyph after it (a move
  // right, the mark, the same move back: LibreOffice's Hebrew points and
  // Arabic vowels): where it stands in the text, and its element.
  struct MarkAhead {
    bool held = false;
    std::size_t element = 0, at = 0, length = 0;
  } mark_ahead;
  // A string of right-to-left marks only, and the move made before it.
  struct MarkMove {
    bool present = false;
    std::size_t element = 0;
    float move = 0;
  } mark_move;
  // How far the adjustments since the last string moved back, to put the
  // next letter under a spacing accent (TeX's \'e: "´", back, "e").
  float back = 0;
  // A gap before an accent, or after an accent set over the letter before
  // it, is no word gap when a back-move takes it back. Kept: where the last
  // string ended, the space put before it and where its gap began, and the
  // end of the letter under an accent that ended the last string.
  float string_end = 0;
  std::size_t gap_space = std::string::npos;
  float gap_from = 0;
  bool covered = false;
  float covered_end = 0;
  std::size_t code_length = 1;
  std::string last_code;  // the last code shown
  // Wide character spacing that the numbers take back after each glyph
  // (Distiller sets TeX's words so; PScript5 draws Arabic with a negative
  // spacing that the numbers give back): the gap a number leaves is what
  // remains of that spacing.
  float spacing_left = 0;

  bool cancelled(const Frame& f, float from) const {
    return (length - from) / std::fabs(f.g.font_size) * 1000 <= space_limit;
  }
};

class Interpreter {
 public:
  Interpreter(const object::Document* doc, std::uint32_t page, InterpretOptions options, FontCache& fonts,
              ExpansionBudget& budget, const fonts::DocumentFonts* document_fonts)
      : doc_(doc),
        page_(page),
        options_(options),
        font_cache_(fonts),
        document_fonts_(document_fonts),
        budget_(budget),
        paths_(page) {}

  // `visible`: the page box, the clip every page starts from.
  PageRun run(std::shared_ptr<const ContentOps> ops, std::shared_ptr<const Resources> resources,
              const PageBox& visible) {
    if (visible) clip_ = ClipState{ClipState::Rectangle, visible->x0, visible->y0, visible->x1, visible->y1};
    Frame page;
    page.ops = std::move(ops);
    page.resources = std::move(resources);
    frames_.push_back(std::move(page));
    loop();
    finish();
    return std::move(result_);
  }

 private:
  struct UsageDelta {
    bool present = false;
    std::string font;
    std::array<std::uint32_t, 3> counters{};
  };
  // A shown string's decoding, kept per font of the page.
  struct MemoEntry {
    std::optional<std::string> text;
    bool decoded = false;  // `text` holds the decoding
    bool counted = false;  // and `delta` what it counted
    UsageDelta delta;
  };
  enum class PathKind : std::uint8_t { None, Rect, Other };
  struct ClipSave {
    ClipState clip;
    std::size_t depth = 0, overflow = 0;
    bool pending = false, text_clip = false;
    PathKind path_kind = PathKind::None;
    ClipState path;
  };

  void loop() {
    std::vector<std::uint32_t> args;
    while (!frames_.empty()) {
      Frame& f = frames_.back();
      if (f.next >= f.ops->operations.size()) {
        leave_frame();
        continue;
      }
      if (f.form) {
        if (budget_.operations >= budget_.max_operations) {
          budget_.exhausted = true;
          while (frames_.size() > 1) leave_frame();
          continue;
        }
        ++budget_.operations;
      }
      const Operation& op = f.ops->operations[f.next++];
      f.ops->top_level(op, args);
      const OpName name(op.op);
      track_fill(f, *f.ops, name, args);
      record_item_clips();
      track_clip(f, *f.ops, name, args);
      step(f, *f.ops, name, args);
    }
  }

  void leave_frame() {
    if (const Frame& f = frames_.back(); f.box) {
      // Text whose middle stands outside the box is clipped away: emptied
      // now, as later passes still count on the items' places, and left
      // out with the runs outside their clips.
      const auto& b = *f.box;
      for (std::size_t i = f.first_item; i < result_.items.size(); ++i) {
        TextItem& it = result_.items[i];
        if (it.kind != ItemKind::Text || !upright(it.rotation)) continue;
        const float cx = it.x + it.width / 2, cy = it.y + it.height / 2;
        if (cx < b[0] || cx > b[2] || cy < b[1] || cy > b[3]) it.text.clear();
      }
    }
    if (frames_.back().form && !clip_saves_.empty()) {
      restore_clip(clip_saves_.back());
      clip_saves_.pop_back();
    }
    frames_.pop_back();
  }

  void step(Frame& f, const ContentOps& ops, OpName op, const std::vector<std::uint32_t>& args) {
    const auto arg = [&](std::size_t i) -> const Operand& { return ops.operands[args[i]]; };
    apply_paint_operator(f.g.paint, op, ops, args, f.resources->paint);
    if (op.empty()) return;
    switch (op[0]) {
      case 'q':
        if (op == "q") {
          if (f.q.size() >= kMaxStateDepth) {
            ++f.q_overflow;
          } else {
            f.q.push_back(f.g);
          }
        }
        return;
      case 'Q':
        if (op == "Q") {
          if (f.q_overflow > 0) {
            --f.q_overflow;
          } else if (!f.q.empty()) {
            f.g = std::move(f.q.back());
            f.q.pop_back();
          }
        }
        return;
      default:
        break;
    }
    if (op == "cm") {
      if (args.size() < 6) return;
      const Matrix m{number_or(arg(0), 1), number_or(arg(1), 0), number_or(arg(2), 0),
                     number_or(arg(3), 1), number_or(arg(4), 0), number_or(arg(5), 0)};
      f.g.ctm = m.then(f.g.ctm);
    } else if (op == "w") {
      if (!f.form && !args.empty() && arg(0).is_number()) f.g.line_width = arg(0).real;
    } else if (op == "BT") {
      f.tm = f.tlm = Matrix{};
      f.in_text = true;
      if (!f.form) f.g.tr = 0;
    } else if (op == "ET") {
      f.in_text = false;
      f.candidate.present = false;
    } else if (op == "Tf") {
      if (args.size() < 2) return;
      if (arg(0).is_name()) f.g.font_key = lossy_utf8(arg(0).text);
      if (arg(1).is_number()) {
        f.g.font_size = arg(1).real;
      } else if (f.form) {
        f.g.font_size = 12.0f;
      }
    } else if (op == "TL" || op == "Tc" || op == "Tw" || op == "Ts") {
      if (args.empty() || !arg(0).is_number()) return;
      const float v = arg(0).real;
      (op == "TL" ? f.g.tl : op == "Tc" ? f.g.tc : op == "Tw" ? f.g.tw : f.g.ts) = v;
    } else if (op == "Tz") {
      if (!args.empty() && arg(0).is_number() && std::isfinite(arg(0).real)) f.g.th = arg(0).real / 100.0f;
    } else if (op == "Tr") {
      if (!args.empty() && arg(0).is_number()) {
        f.g.tr = ostrel::base::saturating_cast<std::int32_t>(std::trunc(arg(0).real));
      }
    } else if (op == "Td" || op == "TD") {
      if (args.size() < 2) return;
      const float tx = number_or(arg(0), 0);
      const float ty = number_or(arg(1), 0);
      f.tlm.e += f.tlm.a * tx + f.tlm.c * ty;
      f.tlm.f += f.tlm.b * tx + f.tlm.d * ty;
      f.tm = f.tlm;
      if (op == "TD") f.g.tl = -ty;
    } else if (op == "Tm") {
      if (args.size() < 6) return;
      f.tm = f.tlm = Matrix{number_or(arg(0), 1), number_or(arg(1), 0), number_or(arg(2), 0),
                            number_or(arg(3), 1), number_or(arg(4), 0), number_or(arg(5), 0)};
    } else if (op == "T*") {
      next_line(f);
    } else if (op == "Tj") {
      if (!args.empty()) show_string(f, arg(0));
    } else if (op == "'") {
      next_line(f);
      if (!args.empty()) show_string(f, arg(args.size() - 1));
    } else if (op == "\"") {
      if (args.size() < 3) return;
      if (arg(0).is_number()) f.g.tw = arg(0).real;
      if (arg(1).is_number()) f.g.tc = arg(1).real;
      next_line(f);
      show_string(f, arg(args.size() - 1));
    } else if (op == "TJ") {
      if (!args.empty()) show_array(f, ops, args[0]);
    } else if (op == "g" || op == "rg" || op == "k" || op == "sc" || op == "scn") {
      update_fill_is_white(f.g.fill_white, op, ops, args);
    } else if (op == "Do") {
      f.candidate.present = false;
      if (!args.empty() && arg(0).is_name()) paint_xobject(f, lossy_utf8(arg(0).text));
    } else if (f.form) {
      return;  // forms record no paths, clips or marked content
    } else if (op == "BMC") {
      push_marked(MarkedEntry{});
    } else if (op == "BDC") {
      begin_marked(f, ops, args);
    } else if (op == "EMC") {
      end_marked(f);
    } else {
      path_operator(f, op, ops, args);
    }
  }

  void record_item_clips() {
    while (item_clips_.size() < result_.items.size()) {
      item_clips_.push_back(
          ItemClip{last_has_clip_, last_clip_.x0, last_clip_.y0, last_clip_.x1, last_clip_.y1});
    }
  }

  // The clip is followed as a box that holds it: exact for rectangles along
  // the axes, the bounds of the path for any other shape (a superset, so
  // text outside it is outside the clip too). Doubtful cases lose the box.
  void track_clip(const Frame& f, const ContentOps& ops, OpName op, const std::vector<std::uint32_t>& args) {
    const auto points = [&](std::size_t n) {
      if (args.size() < 2 * n) {
        path_kind_ = PathKind::Other;
        return;
      }
      const Matrix& m = f.g.ctm;
      for (std::size_t i = 0; i < n; ++i) {
        const Operand& ox = ops.operands[args[2 * i]];
        const Operand& oy = ops.operands[args[2 * i + 1]];
        const float px = m.x(ox.real, oy.real), py = m.y(ox.real, oy.real);
        if (!ox.is_number() || !oy.is_number() || !std::isfinite(px) || !std::isfinite(py)) {
          path_kind_ = PathKind::Other;
          return;
        }
        add_path_point(px, py);
      }
    };
    bool text_op = false;
    if (op == "q") {
      if (clip_stack_.size() >= kMaxStateDepth) {
        ++clip_overflow_;
      } else {
        clip_stack_.push_back(clip_);
      }
    } else if (op == "Q") {
      if (clip_overflow_ > (clip_saves_.empty() ? 0 : clip_saves_.back().overflow)) {
        --clip_overflow_;
      } else if (clip_stack_.size() <= (clip_saves_.empty() ? 0 : clip_saves_.back().depth)) {
        clip_.kind = ClipState::Complex;
      } else {
        clip_ = clip_stack_.back();
        clip_stack_.pop_back();
      }
    } else if (op == "W" || op == "W*") {
      clip_pending_ = true;
    } else if (op == "m" || op == "l") {
      points(1);
    } else if (op == "c") {
      points(3);
    } else if (op == "v" || op == "y") {
      points(2);
    } else if (op == "h") {
    } else if (op == "re") {
      const Matrix& m = f.g.ctm;
      bool ok = args.size() == 4;
      for (std::size_t i = 0; ok && i < 4; ++i) ok = ops.operands[args[i]].is_number();
      if (ok) {
        const float x = ops.operands[args[0]].real, y = ops.operands[args[1]].real;
        const float w = ops.operands[args[2]].real, h = ops.operands[args[3]].real;
        const float xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
        for (int k = 0; ok && k < 4; ++k) {
          const float px = m.x(xs[k], ys[k]), py = m.y(xs[k], ys[k]);
          ok = std::isfinite(px) && std::isfinite(py);
          if (ok) add_path_point(px, py);
        }
      }
      if (!ok) path_kind_ = PathKind::Other;
    } else if (op == "S" || op == "s" || op == "f" || op == "F" || op == "f*" || op == "B" || op == "B*" ||
               op == "b" || op == "b*" || op == "n") {
      // A path with no area clips everything away; it is taken as unknown
      // rather than as an empty visible area.
      if (clip_pending_ && path_kind_ == PathKind::Rect && path_rect_.x0 < path_rect_.x1 &&
          path_rect_.y0 < path_rect_.y1) {
        if (clip_.kind != ClipState::Rectangle) {
          const bool empty = clip_.empty;
          clip_ = path_rect_;
          clip_.empty = empty;
        } else {
          const ClipState c{ClipState::Rectangle,
                            std::max(clip_.x0, path_rect_.x0),
                            std::max(clip_.y0, path_rect_.y0),
                            std::min(clip_.x1, path_rect_.x1),
                            std::min(clip_.y1, path_rect_.y1),
                            clip_.empty};
          if (c.x0 < c.x1 && c.y0 < c.y1) {
            clip_ = c;
          } else {
            clip_.empty = true;
          }
        }
      } else if (clip_pending_ && path_kind_ == PathKind::Rect) {
        clip_.empty = true;
      }
      path_kind_ = PathKind::None;
      clip_pending_ = false;
    } else if (op == "cm") {
      bool ok = args.size() == 6;
      for (std::size_t i = 0; ok && i < 6; ++i) {
        const Operand& o = ops.operands[args[i]];
        ok = o.is_number() && std::isfinite(o.real);
      }
      if (!ok) clip_.kind = ClipState::Complex;
    } else if (op == "Tr") {
      if (!args.empty() && ops.operands[args[0]].is_number() && ops.operands[args[0]].real >= 4) {
        clip_.kind = ClipState::Complex;
        text_clip_ = true;
      }
    } else if (op == "ET") {
      if (text_clip_) {
        clip_.kind = ClipState::Complex;
        text_clip_ = false;
      }
    } else if (op == "Tj" || op == "TJ" || op == "'" || op == "\"") {
      text_op = true;
    }
    last_has_clip_ = text_op && clip_.kind == ClipState::Rectangle && !text_clip_;
    if (last_has_clip_) last_clip_ = clip_;
  }

  // The bounds of the path under construction, in page space.
  void add_path_point(float x, float y) {
    if (path_kind_ == PathKind::Other) return;
    if (path_kind_ == PathKind::None) {
      path_rect_ = ClipState{ClipState::Rectangle, x, y, x, y};
      path_kind_ = PathKind::Rect;
      return;
    }
    path_rect_.x0 = std::min(path_rect_.x0, x);
    path_rect_.y0 = std::min(path_rect_.y0, y);
    path_rect_.x1 = std::max(path_rect_.x1, x);
    path_rect_.y1 = std::max(path_rect_.y1, y);
  }

  // A form draws inside the clip of the `Do` that paints it and leaves it
  // as it was; its unbalanced `Q`s do not reach the caller's states.
  ClipSave save_clip() const {
    return ClipSave{clip_,      clip_stack_.size(), clip_overflow_, clip_pending_,
                    text_clip_, path_kind_,         path_rect_};
  }
  void restore_clip(const ClipSave& s) {
    clip_ = s.clip;
    if (clip_stack_.size() > s.depth) clip_stack_.resize(s.depth);
    clip_overflow_ = s.overflow;
    clip_pending_ = s.pending;
    text_clip_ = s.text_clip;
    path_kind_ = s.path_kind;
    path_rect_ = s.path;
  }

  // Wholly outside the clip, after growing the run by a quarter of its height.
  static bool outside(const ItemClip& c, float x, float y, float w, float h) {
    const float m = 0.25f * h;
    return c.x0 >= x + w + m || x - m >= c.x1 || c.y0 >= y + h + m || y - m >= c.y1;
  }

  // Runs painted wholly outside their rectangular clip are left out.
  void clip_pass() {
    record_item_clips();
    std::vector<bool> out(result_.items.size(), false);
    std::size_t removed = 0;
    for (std::size_t i = 0; i < out.size() && options_.clip_forms(); ++i) {
      const TextItem& it = result_.items[i];
      if (it.kind == ItemKind::Text && it.text.empty()) out[i] = true, ++removed;
    }
    for (std::size_t i = 0; i < std::min(result_.items.size(), item_clips_.size()); ++i) {
      if (out[i]) continue;
      const TextItem& it = result_.items[i];
      const ItemClip& c = item_clips_[i];
      if (!c.has_clip || it.kind != ItemKind::Text || !it.advance_known || !upright(it.rotation)) continue;
      if (!(it.width > 0 && it.height > 0 && std::isfinite(it.x) && std::isfinite(it.y) &&
            std::isfinite(it.width) && std::isfinite(it.height))) {
        continue;
      }
      if (outside(c, it.x, it.y, it.width, it.height)) {
        out[i] = true;
        ++removed;
      }
    }
    // The decoding counts of the runs left out go with them.
    std::vector<bool> usage_out(result_.font_usage.size(), false);
    bool usage_removed = false;
    for (const auto& [index, box] : usage_clips_) {
      const float w = box.x1 - box.x0, h = box.y1 - box.y0;
      if (index < usage_out.size() && outside(box.clip, box.x0, box.y0, w, h)) {
        usage_out[index] = true;
        usage_removed = true;
      }
    }
    if (usage_removed) {
      std::size_t kept = 0;
      for (std::size_t k = 0; k < usage_out.size(); ++k) {
        if (!usage_out[k]) result_.font_usage[kept++] = result_.font_usage[k];
      }
      result_.font_usage.resize(kept);
    }
    if (removed == 0) return;
    erase_items(out, removed);
    if (ostrel::base::log_enabled()) {
      ostrel::base::log(
          ostrel::base::LogLevel::Debug, "pagesift::extractor::clip_boundaries",
          fmt::format("page {}: {} text run(s) painted outside their clip left out", page_, removed));
    }
  }

  // Removes the marked items with their clip and protection entries.
  void erase_items(const std::vector<bool>& out, std::size_t removed) {
    std::vector<TextItem> kept;
    std::vector<ItemClip> kept_clips;
    std::vector<bool> kept_protected;
    kept.reserve(result_.items.size() - removed);
    for (std::size_t i = 0; i < result_.items.size(); ++i) {
      if (out[i]) continue;
      kept.push_back(std::move(result_.items[i]));
      if (i < item_clips_.size()) kept_clips.push_back(item_clips_[i]);
      if (i < protected_.size()) kept_protected.push_back(protected_[i]);
    }
    result_.items = std::move(kept);
    item_clips_ = std::move(kept_clips);
    protected_ = std::move(kept_protected);
  }

  // Runs that repeat an earlier run's text at (nearly) its place, before
  // the page's runs are joined and again after (a copy drawn glyph by glyph
  // only matches once joined).
  void drop_repeated_runs() {
    record_item_clips();
    std::size_t removed = 0;
    const std::vector<bool> out = repeated_runs(result_.items, removed);
    if (removed > 0) erase_items(out, removed);
  }

  void path_operator(Frame& f, OpName op, const ContentOps& ops, const std::vector<std::uint32_t>& args) {
    const auto num = [&](std::size_t i) { return number_or(ops.operands[args[i]], 0.0f); };
    if (op == "m") {
      if (args.size() >= 2) paths_.move_to(num(0), num(1));
    } else if (op == "l") {
      if (args.size() >= 2) paths_.line_to(num(0), num(1));
    } else if (op == "c" || op == "v" || op == "y") {
      float xy[6];
      const std::size_t n = std::min<std::size_t>(args.size(), 6);
      for (std::size_t i = 0; i < n; ++i) xy[i] = num(i);
      paths_.curve_points(xy, n);
    } else if (op == "h") {
      paths_.close();
    } else if (op == "re") {
      if (args.size() >= 4) paths_.rect(num(0), num(1), num(2), num(3), f.g.ctm);
    } else if (op == "S" || op == "B" || op == "B*") {
      note_shape(f, op != "S", false);
      paths_.stroke(false, f.g.line_width, f.g.ctm);
    } else if (op == "s" || op == "b" || op == "b*") {
      note_shape(f, op != "s", true);
      paths_.stroke(true, f.g.line_width, f.g.ctm);
    } else if (op == "f" || op == "F" || op == "f*") {
      note_shape(f, true, true);
      paths_.fill(f.g.ctm);
    } else if (op == "W" || op == "W*") {
      paths_.clip(f.g.ctm);
    } else if (op == "n") {
      paths_.end_path();
    }
  }

  // Small painted shapes, kept as possible list markers: filled ones, and
  // stroked closed curves (rings); a stroked closed box may be an empty
  // check box.
  void note_shape(const Frame& f, bool filled, bool closing) {
    const auto o = paths_.outline(f.g.ctm);
    if (!o || shapes_.size() > kMaxShapes) return;
    const float w = o->x1 - o->x0, h = o->y1 - o->y0;
    if (!(w > 0.5f && h > 0.5f && w <= 24 && h <= 24)) return;
    const bool box = !filled && !o->curved && (o->closed || closing);
    if (!filled && !box && !(o->curved && (o->closed || closing))) return;
    shapes_.push_back(ShapeMark{o->x0, o->y0, o->x1, o->y1,
                                filled ? f.g.paint.fill_rgb : f.g.paint.stroke_rgb, current_mcid(f), box,
                                o->sided && (o->closed || closing), filled});
  }

  void next_line(Frame& f) {
    const float lead = f.g.tl;
    f.tlm.e -= lead * f.tlm.c;
    f.tlm.f -= lead * f.tlm.d;
    f.tm = f.tlm;
  }

  // Asked for several times per glyph: the last answer is kept until the
  // font or the resource dictionary changes.
  const ExtractFont* font_of(const Frame& f) const {
    if (font_resources_ != f.resources || font_key_ != f.g.font_key) {
      const auto it = f.resources->fonts.fonts.find(f.g.font_key);
      font_ = it == f.resources->fonts.fonts.end() ? nullptr : it->second.get();
      font_resources_ = f.resources;
      font_key_ = f.g.font_key;
    }
    return font_;
  }

  // The font stage's tables of the current font, looked up again only when
  // the font or the resource dictionary changes.
  const fonts::FontDecoder* decoder_of(const Frame& f) {
    const auto& tables = f.resources->fonts.tables;
    if (!tables) return nullptr;
    if (decoder_resources_ != f.resources || !decoder_ || decoder_->font_key != f.g.font_key) {
      decoder_resources_ = f.resources;
      decoder_ = fonts::font_decoder(f.g.font_key, *tables);
    }
    return &*decoder_;
  }

  bool invisible(const Frame& f) const { return f.g.tr == 3 && !options_.keep_invisible_text(); }
  bool hidden(const Frame& f) {
    return invisible(f) ||
           (f.g.fill_white && (f.g.tr == 0 || f.g.tr == 4 || f.g.tr == 7) && !on_coloured_fill(f));
  }

  // What the text stands on: white text on a fill painted in a colour (a
  // slide's title bar, a table's header cells) is seen. The origin and a
  // point inside the first glyph are tried.
  // When the record of paints is incomplete, what lies under the text is
  // unknown: the text is kept, never hidden on a guess, and the page says so.
  bool on_coloured_fill(const Frame& f) {
    const Matrix m = f.tm.then(f.g.ctm);
    const float ux = 0.25f * f.g.font_size * f.g.th, uy = 0.3f * f.g.font_size + f.g.ts;
    if (fills_.coloured_at(m.e, m.f).value_or(false) ||
        fills_.coloured_at(m.x(ux, uy), m.y(ux, uy)).value_or(false))
      return true;
    if (fills_.complete()) return false;
    result_.light_text_on_unknown_paint = true;
    return true;
  }

  // Every paint (filled paths, images, shadings) in device space, for what
  // later text stands on.
  void track_fill(const Frame& f, const ContentOps& ops, OpName op, const std::vector<std::uint32_t>& args) {
    if (op.empty() || op.size() > 2) return;
    const Matrix& m = f.g.ctm;
    const auto unit_square = [&] {
      fills_.rect(m.e, m.f, m.a + m.e, m.b + m.f, m.a + m.c + m.e, m.b + m.d + m.f, m.c + m.e, m.d + m.f);
      fills_.fill(false, true, paint_clip());
    };
    float v[6];
    const auto numbers = [&](std::size_t n) {
      if (args.size() < n) return false;
      for (std::size_t i = 0; i < n; ++i) {
        const Operand& o = ops.operands[args[i]];
        if (!o.is_number()) return false;
        v[i] = o.real;
      }
      return true;
    };
    if (op == "m" || op == "l") {
      if (!numbers(2)) return;
      const float x = m.x(v[0], v[1]), y = m.y(v[0], v[1]);
      if (op == "m") {
        fills_.move_to(x, y);
      } else {
        fills_.line_to(x, y);
      }
    } else if (op == "c") {
      if (!numbers(6)) return;
      fills_.curve_to(m.x(v[0], v[1]), m.y(v[0], v[1]), m.x(v[2], v[3]), m.y(v[2], v[3]), m.x(v[4], v[5]),
                      m.y(v[4], v[5]));
    } else if (op == "v" || op == "y") {
      if (!numbers(4)) return;
      const auto [cx, cy] = fills_.current();
      const float x2 = m.x(v[0], v[1]), y2 = m.y(v[0], v[1]), x3 = m.x(v[2], v[3]), y3 = m.y(v[2], v[3]);
      if (op == "v") {
        fills_.curve_to(cx, cy, x2, y2, x3, y3);
      } else {
        fills_.curve_to(x2, y2, x3, y3, x3, y3);
      }
    } else if (op == "h") {
      fills_.close();
    } else if (op == "re") {
      if (!numbers(4)) return;
      const float x = v[0], y = v[1], w = v[2], h = v[3];
      fills_.rect(m.x(x, y), m.y(x, y), m.x(x + w, y), m.y(x + w, y), m.x(x + w, y + h), m.y(x + w, y + h),
                  m.x(x, y + h), m.y(x, y + h));
    } else if (op == "f" || op == "F" || op == "f*" || op == "B" || op == "B*" || op == "b" || op == "b*") {
      fills_.fill(op.back() == '*', !f.g.fill_white, paint_clip());
    } else if (op == "S" || op == "s" || op == "n") {
      fills_.discard();
    } else if (op == "sh") {
      // A shading fills the clip in force (the whole page without one).
      constexpr float kFar = 1e7f;
      fills_.rect(-kFar, -kFar, kFar, -kFar, kFar, kFar, -kFar, kFar);
      fills_.fill(false, true, paint_clip());
    } else if (op == "BI") {
      unit_square();
    } else if (op == "Do") {
      if (args.empty() || !ops.operands[args[0]].is_name()) return;
      const auto it = f.resources->xobjects.find(lossy_utf8(ops.operands[args[0]].text));
      if (it != f.resources->xobjects.end() && !it->second.form) unit_square();
    }
  }

  // The box a paint is cut to: the clip's, nothing where it shows nothing,
  // none where no box is known; a complex clip cuts to the box it had.
  std::optional<FillRegions::Box> paint_clip() const {
    if (clip_.empty) return FillRegions::Box{0, 0, 0, 0};
    if (clip_.kind == ClipState::None || !(clip_.x0 < clip_.x1 && clip_.y0 < clip_.y1)) return std::nullopt;
    return FillRegions::Box{clip_.x0, clip_.y0, clip_.x1, clip_.y1};
  }

  float advance_of(const Frame& f, std::string_view bytes) const {
    const ExtractFont* font = font_of(f);
    if (font != nullptr && font->has_widths)
      return string_advance(bytes, *font, f.g.font_size, f.g.tc, f.g.tw);
    float size = f.g.font_size;
    if (font != nullptr && font->size_factor) size *= *font->size_factor;
    return estimate_string_advance(bytes, font != nullptr && font->two_byte, size, f.g.tc, f.g.tw);
  }

  // A string whose negative character spacing draws each glyph a second
  // time over itself (Ghostscript's fake bold): the codes that land within
  // 0.1 em of the same code before them are dropped. Gives the kept codes
  // and the width they cover, or nothing when no code is drawn twice.
  struct Overprint {
    std::string bytes;
    float extent = 0;
  };
  std::optional<Overprint> drop_overprinted_codes(const Frame& f, std::string_view bytes) const {
    const ExtractFont* font = font_of(f);
    const float size = std::fabs(f.g.font_size);
    if (font == nullptr || !font->has_widths || !(size > 0) || !(f.g.tc <= -0.1f * size)) return std::nullopt;
    const std::size_t step = font->two_byte ? 2 : 1;
    if (bytes.size() < 2 * step || bytes.size() % step != 0) return std::nullopt;
    Overprint out;
    bool dropped = false;
    float pos = 0;
    float kept_at = 0;
    std::string_view kept;
    for (std::size_t i = 0; i < bytes.size(); i += step) {
      const std::string_view code = bytes.substr(i, step);
      const float w = string_advance(code, *font, f.g.font_size, 0, 0);
      if (!kept.empty() && code == kept && std::fabs(pos - kept_at) <= 0.1f * size) {
        dropped = true;
      } else {
        out.bytes.append(code);
        kept = code;
        kept_at = pos;
      }
      out.extent = std::max(out.extent, pos + w);
      pos += w + f.g.tc + (step == 1 && code[0] == ' ' ? f.g.tw : 0);
    }
    if (!dropped) return std::nullopt;
    return out;
  }

  // The last glyph of the last item, kept to find it drawn a second time
  // over itself by the next run (fake bold split across operators).
  struct LastGlyph {
    std::size_t item = static_cast<std::size_t>(-1);
    std::string code;
    std::string font_key;
    float x = 0, y = 0;
  };

  // Where the glyph after `advance` text space units starts, in device space.
  std::pair<float, float> text_point(const Frame& f, float advance) const {
    Matrix m = f.tm;
    const float t = advance * f.g.th;
    m.e += t * m.a;
    m.f += t * m.b;
    const Matrix d = m.then(f.g.ctm);
    return {d.e, d.f};
  }

  // The last glyph of `bytes`, shown from the text position with `advance`.
  LastGlyph glyph_at_end(const Frame& f, std::string_view bytes, float advance) const {
    const ExtractFont* font = font_of(f);
    const std::size_t step = font != nullptr && font->two_byte ? 2 : 1;
    LastGlyph g;
    if (bytes.size() < step) return g;
    g.code = std::string(bytes.substr(bytes.size() - step));
    g.font_key = f.g.font_key;
    std::tie(g.x, g.y) = text_point(f, advance - advance_of(f, g.code));
    return g;
  }

  bool redraws_last_glyph(const Frame& f, std::string_view bytes) const {
    const LastGlyph& g = last_glyph_;
    if (result_.items.empty() || g.item + 1 != result_.items.size() || g.code.empty() ||
        g.font_key != f.g.font_key || bytes.size() < g.code.size() ||
        bytes.substr(0, g.code.size()) != g.code) {
      return false;
    }
    const float tolerance = 0.1f * std::fabs(result_.items.back().font_size);
    const auto [x, y] = text_point(f, 0);
    return std::fabs(x - g.x) <= tolerance && std::fabs(y - g.y) <= tolerance;
  }

  // Steps over the first glyph of a run that redraws the last item's last
  // glyph; a word gap carried by that glyph's spacing goes to the last item.
  // Gives the text space the glyph took.
  float skip_redrawn_glyph(Frame& f) {
    const std::string& code = last_glyph_.code;
    const float size = std::fabs(f.g.font_size);
    const float extra = f.g.tc + (code.size() == 1 && code[0] == ' ' ? f.g.tw : 0);
    if (size > 0 && extra / size * 1000 > gap_threshold(f, font_of(f))) {
      std::string& last = result_.items.back().text;
      if (!ends_with_white(last)) last.push_back(' ');
    }
    const float dropped = advance_of(f, code);
    move_text(f, dropped);
    return dropped;
  }

  static void move_text(Frame& f, float advance) {
    const float t = advance * f.g.th;
    f.tm.e += t * f.tm.a;
    f.tm.f += t * f.tm.b;
  }

  Matrix rendering_matrix(const Frame& f, const Matrix& tm, float ts) const {
    Matrix m = tm;
    if (ts != 0) {
      m.e += ts * m.c;
      m.f += ts * m.d;
    }
    return m.then(f.g.ctm);
  }

  static float effective_size(const Matrix& trm, float font_size, const ExtractFont* font) {
    const float r1 = std::hypot(trm.a, trm.b);
    const float r2 = std::hypot(trm.c, trm.d);
    float scale = std::isnan(r1) ? r2 : std::isnan(r2) ? r1 : std::max(r1, r2);
    float size = std::fabs(font_size) * scale;
    if (font != nullptr && font->size_factor) size *= *font->size_factor;
    return size;
  }

  static Geometry geometry(const Matrix& trm, float advance, float th, float font_size, float height,
                           bool glyphs_flipped = false) {
    float dx = trm.a;
    float dy = trm.b;
    if (th * font_size < 0) {
      dx = -dx;
      dy = -dy;
    }
    const float len = std::hypot(dx, dy);
    // The advance carries the font size's sign, and so does the direction:
    // a negative size under a negative scaling (a form drawn upside down
    // and mirrored back) runs forwards, with its glyphs standing upright.
    const float sign = font_size < 0 ? -1.0f : 1.0f;
    const float along = advance * std::fabs(th) * sign;
    const float ux = dx * along;
    const float uy = dy * along;
    float nx = 0;
    float ny = 1;
    if (len > 0 && std::isfinite(len)) {
      nx = -dy / len;
      ny = dx / len;
    }
    // The side of the baseline the glyphs stand on follows the second row,
    // turned over once more by a font matrix that draws its glyphs upside
    // down (the Type 3 bitmap fonts of dvips pair it with a flipped Tm).
    if ((sign * (nx * trm.c + ny * trm.d) < 0) != glyphs_flipped) {
      nx = -nx;
      ny = -ny;
    }
    const float vx = nx * height;
    const float vy = ny * height;
    const float ox = trm.e;
    const float oy = trm.f;
    const float xs[4] = {ox, ox + ux, ox + vx, ox + ux + vx};
    const float ys[4] = {oy, oy + uy, oy + vy, oy + uy + vy};
    Geometry g;
    g.x = *std::min_element(xs, xs + 4);
    g.y = *std::min_element(ys, ys + 4);
    g.width = *std::max_element(xs, xs + 4) - g.x;
    g.height = *std::max_element(ys, ys + 4) - g.y;
    g.angle = glyph_run_angle(dx, dy);
    return g;
  }

  void count_orientation(const Matrix& trm, float th, float font_size) {
    const float sigma = th * font_size < 0 ? -1.0f : 1.0f;
    const float dx = trm.a;
    const float dy = trm.b;
    if (std::fabs(dy) <= 0.364f * std::fabs(dx)) {
      ++horizontal_;
    } else if (std::fabs(dx) <= 0.364f * std::fabs(dy)) {
      (sigma * dy > 0 ? ccw_ : cw_)++;
    }
  }

  std::optional<std::int64_t> current_mcid(const Frame& f) const {
    if (f.form) return std::nullopt;
    for (auto it = marked_.rbegin(); it != marked_.rend(); ++it) {
      if (it->mcid) return it->mcid;
    }
    return std::nullopt;
  }

  bool stroke_bold(const Frame& f, const ExtractFont* font, const std::string& text, float size) const {
    if (font == nullptr || !font->outline) return false;
    const PaintState& p = f.g.paint;
    if (p.render_mode != 2 && p.render_mode != 6) return false;
    std::string lower = font->display_name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (const char* dingbats : {"wingdings", "webdings", "zapfdingbats"}) {
      if (lower.find(dingbats) != std::string::npos) return false;
    }
    if (!p.fill.valid || !p.stroke.valid || !(p.fill == p.stroke) || p.fill_rgb != p.stroke_rgb ||
        !p.fill_rgb) {
      return false;
    }
    bool letters = false;
    std::size_t pos = 0;
    while (pos < text.size() && !letters) {
      std::size_t len = 0;
      const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
      if (len == 0) break;
      pos += len;
      if (c < 0x80) {
        letters = std::isalnum(static_cast<unsigned char>(c)) != 0;
      } else if (c > 0xA9) {
        letters = u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) ||
                  u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
      }
    }
    if (!letters) return false;
    const Matrix& m = f.g.ctm;
    const float det = m.a * m.d - m.b * m.c;
    if (!std::isfinite(p.line_width) || p.line_width == 0 || !std::isfinite(size) || size == 0 ||
        !m.finite() || det == 0) {
      return false;
    }
    const float scale = std::min(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
    return p.line_width * scale >= 0.01f * size;
  }

  // A whitespace-only run that ends the text run before it on its baseline.
  void note_painted_space(const Geometry& g, float size) {
    if (result_.items.empty() || result_.painted_spaces.size() >= kMaxPaintedSpaces) return;
    const TextItem& last = result_.items.back();
    const float s = std::fabs(size);
    if (last.page != page_ || last.kind != ItemKind::Text || !upright(last.rotation) || !upright(g.angle) ||
        !(s > 0) || !(g.width > 0) || !std::isfinite(g.x) || !std::isfinite(g.y))
      return;
    const float d = g.x - (last.x + last.width);
    if (std::fabs(g.y - last.y) > 0.2f * s || d < -0.1f * s || d > 0.3f * s) return;
    result_.painted_spaces.push_back(PageRect{g.x, g.y, g.width, s, page_});
  }

  // A whitespace-only run: it may carry a space to the next run.
  void pending_whitespace(Frame& f, const Geometry& g) {
    if (result_.items.empty()) return;
    PendingWhitespace& pw = f.whitespace;
    const TextItem& last = result_.items.back();
    if (pw.present && pw.index == result_.items.size() - 1 && upright(g.angle) &&
        std::fabs(g.y - pw.y) <= 0.2f * pw.size && std::fabs(g.x - pw.end_x) <= 0.1f * pw.size) {
      pw.end_x = std::max(pw.end_x, g.x + g.width);
      return;
    }
    pw.present = false;
    if (last.page != page_ || last.kind != ItemKind::Text || !upright(last.rotation) || last.text.empty())
      return;
    const char32_t c = last_char(last.text);
    static constexpr std::u32string_view kEnders = U"!\"%),.:;?]}\u201D\u2019";
    if (!is_ltr_word_char(c) && kEnders.find(c) == std::u32string_view::npos) return;
    const float s = std::fabs(last.font_size);
    if (s == 0 || !upright(g.angle) || !(g.width > 0) || std::fabs(g.y - last.y) > 0.2f * s) return;
    const float d = g.x - (last.x + last.width);
    if (d < -0.1f * s || d > 0.5f * s) return;
    pw = PendingWhitespace{true, result_.items.size() - 1, g.x + g.width, g.y, s};
  }

  void resolve_whitespace(Frame& f, const std::string& text, const Geometry& g, float size) {
    PendingWhitespace pw = f.whitespace;
    f.whitespace.present = false;
    if (!pw.present || pw.index + 1 != result_.items.size()) return;
    TextItem& last = result_.items.back();
    if (!upright(g.angle) || text.empty() || !is_ltr_word_char(first_char(text))) return;
    const float ratio = std::fabs(size) / pw.size;
    if (ratio < 0.85f || ratio > 1.1764705f) return;
    if (std::fabs(g.y - pw.y) > 0.2f * pw.size) return;
    const float d = g.x - pw.end_x;
    if (d < -0.1f * pw.size || d > 0.3f * pw.size) return;
    // A wider gap is a word gap that merging sees anyway; between Chinese
    // or Japanese characters it sees none, so the space drawn there stays.
    if (!(g.x - (last.x + last.width) < 0.2f * pw.size) && !is_east_asian(last_char(last.text)) &&
        !is_east_asian(first_char(text)))
      return;
    if (!ends_with_white(last.text)) last.text.push_back(' ');
  }

  // One glyph run from a rendering matrix onwards: geometry, counters,
  // whitespace handling, style and the item.
  void emit(Frame& f, const std::string& decoded, const Matrix& trm, bool known, float advance) {
    const ExtractFont* font = font_of(f);
    const float size = effective_size(trm, f.g.font_size, font);
    const Geometry g =
        geometry(trm, advance, f.g.th, f.g.font_size, size, font != nullptr && font->glyphs_flipped);
    count_orientation(trm, f.g.th, f.g.font_size);
    std::string text = push_without_controls(decoded);
    // The glue between the letters of one glyph (a lam-alef) holds them
    // together through the reversal of a run in visual order; item merging
    // takes it out.
    static constexpr std::string_view kGlue = "\xEF\xBF\xBE";
    if (decoded.find(kGlue) != std::string::npos && has_rtl_letter(decoded)) {
      text.clear();
      for (std::size_t from = 0; from <= decoded.size();) {
        const std::size_t at = std::min(decoded.find(kGlue, from), decoded.size());
        if (from > 0) text += kGlue;
        text += push_without_controls(decoded.substr(from, at - from));
        from = at + kGlue.size();
      }
    }
    const bool blank = std::all_of(text.begin(), text.end(),
                                   [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }) ||
                       text.find_first_not_of(" \t\r\n") == std::string::npos;
    if (blank) {
      note_painted_space(g, size);
      pending_whitespace(f, g);
      return;
    }
    // The same text drawn again a fraction of a point beside itself is the
    // producer's fake bold: it is read once.
    if (!result_.items.empty()) {
      const TextItem& last = result_.items.back();
      const float s = std::fabs(size);
      if (last.page == page_ && last.kind == ItemKind::Text && last.text == text &&
          std::fabs(std::fabs(last.font_size) - s) <= 0.01f * s && std::fabs(last.y - g.y) <= 0.1f * s &&
          std::fabs(last.x - g.x) <= 0.1f * s && std::fabs(last.width - g.width) <= 0.1f * s &&
          last.font_key == f.g.font_key) {
        return;
      }
    }
    resolve_whitespace(f, text, g, size);
    const float dx = trm.a;
    const float dy = trm.b;
    if (emitting_logical_) {
      drawn_logical_ = true;
    } else if (std::fabs(dx) > std::fabs(dy) && has_rtl_letter(text)) {
      if (dx * f.g.th > 0) {
        rtl_items_.push_back(result_.items.size());
      } else {
        mirrored_rtl_items_.push_back(result_.items.size());
      }
    } else if (std::fabs(dy) > std::fabs(dx) && has_rtl_letter(text)) {
      // A run up or down the page is forward once a turned page is set
      // upright (Word through PScript5 prints a landscape page so).
      (dy * f.g.th > 0 ? rtl_up_items_ : rtl_down_items_).push_back(result_.items.size());
    }
    TextItem item;
    item.mcid = current_mcid(f);
    item.text = std::move(text);
    item.font = prefer_c_prefixed_name(f.g.font_key, font != nullptr ? font->display_name : std::string());
    item.font_key = f.g.font_key;
    item.kind = ItemKind::Text;
    const FontStyle style = font != nullptr ? font->style : FontStyle{};
    const bool emulated = stroke_bold(f, font, item.text, size);
    item.font_weight = style.weight;
    item.italic = style.italic;
    item.monospace = style.monospace;
    item.bold = style.bold || emulated;
    item.bold_source = style.bold_source ? style.bold_source
                       : emulated        ? std::optional<std::uint8_t>(3)
                                         : std::nullopt;
    item.fill_colour = f.g.paint.fill_rgb;
    item.stroke_colour = f.g.paint.stroke_rgb;
    item.render_mode = f.g.paint.render_mode_byte;
    item.x = g.x;
    item.y = g.y;
    item.width = g.width;
    item.height = g.height;
    item.rotation = g.angle;
    item.font_size = size;
    item.page = page_;
    item.advance_known = known;
    result_.items.push_back(std::move(item));
  }

  bool actual_text_active(const Frame& f) const { return !f.form && span_.active; }

  void span_string(Frame& f, float advance = 0) {
    if (!span_.first_seen) {
      span_.first_seen = true;
      span_.tm = f.tm;
      span_.ts = f.g.ts;
      span_.th = f.g.th;
      span_.size = f.g.font_size;
      span_.paint = f.g.paint;
      span_.font_key = f.g.font_key;
      span_.lo = 0;
      span_.hi = advance;
      return;
    }
    const float at = span_offset(f.tm);
    if (!std::isfinite(at) || !std::isfinite(advance)) return;
    span_.lo = std::min(span_.lo, std::min(at, at + advance));
    span_.hi = std::max(span_.hi, std::max(at, at + advance));
  }

  // How far along the span's baseline a text matrix stands from its first
  // string, in unscaled text space.
  float span_offset(const Matrix& now) const {
    const Matrix& tm = span_.tm;
    const float l2 = tm.a * tm.a + tm.b * tm.b;
    if (!(l2 > 0)) return 0;
    return ((now.e - tm.e) * tm.a + (now.f - tm.f) * tm.b) / l2 / (span_.th != 0 ? span_.th : 1);
  }

  // The decoding of a shown string, with what it added to the font stage's
  // counters kept for the page's font usage records.
  std::optional<std::string> decode_counted(const Frame& f, const ExtractFont* font, std::string_view bytes) {
    usage_delta_.present = false;
    const auto& tables = f.resources->fonts.tables;
    fonts::DecodeStats* stats = options_.font_usage() && tables ? tables->decode_stats : nullptr;
    if (stats == nullptr) return decode_memo(f, font, bytes);
    MemoEntry* memo = memo_of(f, bytes);
    if (memo != nullptr && memo->counted) {
      usage_delta_ = memo->delta;
      return memo->text;
    }
    const std::size_t size = stats->entries.size();
    std::array<std::uint32_t, 3> last{};
    if (size > 0) {
      const fonts::FontDecodeStat& e = stats->entries.back();
      last = {e.codes, e.undecoded, e.replacements};
    }
    auto decoded = decode_in_set(decoder_of(f), font, bytes);
    if (stats->entries.empty()) {
      if (memo != nullptr) *memo = MemoEntry{decoded, true, true, usage_delta_};
      return decoded;
    }
    const fonts::FontDecodeStat& now = stats->entries.back();
    const bool same = stats->entries.size() == size;
    usage_delta_.counters = {now.codes - (same ? last[0] : 0), now.undecoded - (same ? last[1] : 0),
                             now.replacements - (same ? last[2] : 0)};
    usage_delta_.font = now.font;
    usage_delta_.present = usage_delta_.counters[0] != 0;
    if (memo != nullptr) *memo = MemoEntry{decoded, true, true, usage_delta_};
    return decoded;
  }

  // The glyphs of a font are decoded once per page: kerned text shows most
  // of them a glyph a string, and each string is read several times.
  static constexpr std::size_t kMemoBytes = 4, kMemoEntries = 4096;

  MemoEntry* memo_of(const Frame& f, std::string_view bytes) {
    if (bytes.size() > kMemoBytes) return nullptr;
    if (memo_resources_ != f.resources.get() || memo_key_ != f.g.font_key || memo_ == nullptr) {
      memo_resources_ = f.resources.get();
      memo_key_ = f.g.font_key;
      memo_ = &memos_[{memo_resources_, memo_key_}];
    }
    std::uint64_t key = std::uint64_t{bytes.size()} << 32;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      key |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    const auto it = memo_->find(key);
    if (it != memo_->end()) return &it->second;
    if (memo_->size() >= kMemoEntries) return nullptr;
    return &memo_->emplace(key, MemoEntry{}).first->second;
  }

  std::optional<std::string> decode_memo(const Frame& f, const ExtractFont* font, std::string_view bytes) {
    MemoEntry* memo = memo_of(f, bytes);
    if (memo == nullptr) return decode_in_set(decoder_of(f), font, bytes);
    if (!memo->counted && !memo->decoded) {
      memo->text = decode_in_set(decoder_of(f), font, bytes);
      memo->decoded = true;
    }
    return memo->text;
  }

  // One font usage record for the string just decoded: positioned at its
  // run when it made visible text, else merged into the font's last record.
  void note_usage(const Frame& f, const Matrix& trm, float advance, bool positioned) {
    if (!usage_delta_.present) return;
    usage_delta_.present = false;
    auto [it, added] =
        usage_index_.try_emplace(usage_delta_.font, static_cast<std::uint32_t>(result_.usage_fonts.size()));
    if (added) result_.usage_fonts.push_back(usage_delta_.font);
    const auto sat = [](std::uint32_t a, std::uint32_t b) {
      return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{a} + b, 0xFFFFFFFFu));
    };
    auto& records = result_.font_usage;
    if (!positioned && !records.empty() && !records.back().positioned && records.back().font == it->second) {
      for (std::size_t k = 0; k < 3; ++k)
        records.back().counters[k] = sat(records.back().counters[k], usage_delta_.counters[k]);
      return;
    }
    FontUsage u;
    u.font = it->second;
    u.counters = usage_delta_.counters;
    if (positioned) {
      const Geometry g = geometry(trm, advance, f.g.th, f.g.font_size, 0);
      u.positioned = true;
      u.x = g.x;
      u.y = g.y;
      u.width = g.width;
      // Kept with the clip in force, to leave out with a run painted outside it.
      const ExtractFont* font = font_of(f);
      const Geometry box =
          geometry(trm, advance, f.g.th, f.g.font_size, effective_size(trm, f.g.font_size, font),
                   font != nullptr && font->glyphs_flipped);
      if (last_has_clip_ && font != nullptr && font->has_widths && upright(box.angle) && box.width > 0 &&
          box.height > 0 && std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) &&
          std::isfinite(box.height)) {
        usage_clips_.emplace_back(
            records.size(),
            UsageClip{ItemClip{true, last_clip_.x0, last_clip_.y0, last_clip_.x1, last_clip_.y1}, box.x,
                      box.y, box.x + box.width, box.y + box.height});
      }
    }
    records.push_back(u);
  }

  void show_uniform_string(Frame& f, const Operand& s) {
    if (!f.in_text) return;
    if (!s.is_string()) return;
    if (string_holds_stream_syntax(s.text)) {
      result_.damaged_text = true;
      return;
    }
    if (invisible(f) && !s.text.empty()) result_.invisible_text_seen = true;
    if (const ExtractFont* font = font_of(f); font != nullptr && font->vertical) {
      show_vertical(f, s.text);
      return;
    }
    if (hidden(f)) {
      move_text(f, advance_of(f, s.text));
      return;
    }
    if (actual_text_active(f)) {
      const float advance = advance_of(f, s.text);
      if (!s.text.empty()) span_string(f, advance);
      move_text(f, advance);
      return;
    }
    if (split_at_wide_spaces(f, s.text)) return;
    show_run(f, s);
  }

  void show_string(Frame& f, const Operand& s) {
    if (const ExtractFont* font = font_of(f); font != nullptr && s.is_string()) {
      if (auto wide = widen_one_byte_codes(*font, s.text)) {
        Operand copy = s;
        copy.text = std::move(*wide);
        show_uniform_string(f, copy);
        return;
      }
    }
    show_uniform_string(f, s);
  }

  // Vertical writing: each glyph is shown on its own, hanging from the
  // text position, which then moves down the page.
  void show_vertical(Frame& f, const std::string& bytes) {
    const ExtractFont* font = font_of(f);
    const std::size_t step = font->two_byte ? 2 : 1;
    const float size = f.g.font_size;
    for (std::size_t i = 0; i + step <= bytes.size(); i += step) {
      const std::string code = bytes.substr(i, step);
      std::uint16_t width = font->default_width;
      const std::uint16_t cid = step == 2
                                    ? static_cast<std::uint16_t>((static_cast<unsigned char>(code[0]) << 8) |
                                                                 static_cast<unsigned char>(code[1]))
                                    : static_cast<unsigned char>(code[0]);
      if (const auto w = font->widths.find(cid); w != font->widths.end()) width = w->second;
      if (!hidden(f)) {
        if (actual_text_active(f)) {
          span_string(f);
        } else {
          const Matrix saved = f.tm;
          const bool upright = glyph_of_the_row(f, bytes.size() / step);
          move_by(f, -0.5f * static_cast<float>(width) * font->width_scale * size,
                  upright ? 0.0f : -font->vertical_origin * font->width_scale * size);
          Operand piece;
          piece.kind = OperandKind::String;
          piece.text = code;
          show_run(f, piece);
          f.tm = saved;
        }
      }
      float down = font->vertical_advance * font->width_scale * size + f.g.tc;
      if (step == 1 && code[0] == ' ') down += f.g.tw;
      move_by(f, 0, down);
    }
  }

  // The text position moved by (dx, dy) in text space.
  static void move_by(Frame& f, float dx, float dy) {
    f.tm.e += dx * f.tm.a + dy * f.tm.c;
    f.tm.f += dx * f.tm.b + dy * f.tm.d;
  }

  // A string whose word spacing widens each space by one to eight ems (a
  // PostScript table row set with widthshow, each cell gap one widened
  // space) holds cells, not words: each piece between its spaces is shown
  // as a run of its own, so the cells keep their own places. A wider space
  // stands between the parts of a running head, which stay one line.
  bool split_at_wide_spaces(Frame& f, const std::string& bytes) {
    const ExtractFont* font = font_of(f);
    const float size = std::fabs(f.g.font_size);
    // The widening as drawn, and by word spacing: character spacing alone
    // spaces out every glyph, and cancels word spacing in a fake bold.
    const float extra = f.g.tc + f.g.tw;
    if (font == nullptr || !font->has_widths || font->two_byte || !(size > 0) || !(extra >= size) ||
        !(f.g.tw >= size) || !(extra <= 8 * size) || bytes.find(' ') == std::string::npos ||
        bytes.find_first_not_of(' ') == std::string::npos) {
      return false;
    }
    const auto space_text = decode_in_set(decoder_of(f), font, " ");
    if (!space_text || *space_text != " ") return false;
    const float space = advance_of(f, " ");
    std::size_t k = 0;
    while (k < bytes.size()) {
      if (bytes[k] == ' ') {
        move_text(f, space);
        ++k;
        continue;
      }
      const std::size_t end = std::min(bytes.find(' ', k), bytes.size());
      Operand piece;
      piece.kind = OperandKind::String;
      piece.text = bytes.substr(k, end - k);
      show_run(f, piece);
      k = end;
    }
    return true;
  }

  // The codes of a shown string with every mark drawn ahead moved after the
  // letter its ink falls on, so that the text holds each mark after its
  // letter as combining marks are written; empty when no mark moves. The
  // letter is the next code that advances, and the middle of the mark's ink
  // must lie inside its box.
  static std::string marks_onto_their_letters(const ExtractFont& font, std::string_view bytes) {
    const std::size_t step = font.two_byte ? 2 : 1;
    const std::size_t n = bytes.size() - bytes.size() % step;
    const auto code_at = [&](std::size_t i) {
      std::uint32_t v = static_cast<unsigned char>(bytes[i]);
      if (step == 2) v = (v << 8) | static_cast<unsigned char>(bytes[i + 1]);
      return v;
    };
    std::string out;
    bool moved = false;
    std::size_t held = 0, held_from = 0;  // marks drawn ahead awaiting their letter
    float reach_lo = 0, reach_hi = 0;     // the middles of their ink from the pen
    for (std::size_t i = 0; i < n; i += step) {
      const std::uint32_t code = code_at(i);
      const float w = mark_width(font, code);
      const auto m = font.mark_ink.find(code);
      if (m != font.mark_ink.end() && w == 0 && m->second.left >= 0) {
        const float middle = 0.5f * (m->second.left + m->second.right);
        reach_lo = held == 0 ? middle : std::min(reach_lo, middle);
        reach_hi = held == 0 ? middle : std::max(reach_hi, middle);
        if (held == 0) held_from = i;
        held += step;
        continue;
      }
      const bool on = held > 0 && w > 0 && reach_lo >= 0 && reach_hi <= w;
      if (held > 0 && !on) out.append(bytes.substr(held_from, held));
      out.append(bytes.substr(i, step));
      if (on) {
        // Reversed with the string, several marks of a letter stand last
        // first too.
        for (std::size_t k = held; k >= step; k -= step) out.append(bytes.substr(held_from + k - step, step));
        moved = true;
      }
      held = 0;
    }
    if (held > 0) out.append(bytes.substr(held_from, held));
    if (!moved) return {};
    out.append(bytes.substr(n));
    return out;
  }

  static float mark_width(const ExtractFont& font, std::uint32_t code) {
    const auto w = font.widths.find(static_cast<std::uint16_t>(code));
    return static_cast<float>(w != font.widths.end() ? w->second : (font.two_byte ? font.default_width : 0));
  }

  // A right-to-left mark drawn by itself with no advance stands where its
  // ink is, not at its pen: a program may draw it right of the pen, over
  // the letter whose origin lies beyond it (LibreOffice places Arabic
  // vowels so).
  void place_lone_mark(const Frame& f, const ExtractFont& font, std::string_view shown, const Matrix& trm,
                       float advance) {
    const std::size_t step = font.two_byte ? 2 : 1;
    if (shown.size() != step || advance != 0 || result_.items.empty()) return;
    std::uint32_t code = static_cast<unsigned char>(shown[0]);
    if (step == 2) code = (code << 8) | static_cast<unsigned char>(shown[1]);
    const auto m = font.mark_ink.find(code);
    if (m == font.mark_ink.end() || !(m->second.right > m->second.left) ||
        !(std::fabs(trm.b) <= 0.01f * std::fabs(trm.a)))
      return;
    TextItem& item = result_.items.back();
    if (item.kind != ItemKind::Text || item.width != 0) return;
    const float centre = 0.5f * (m->second.left + m->second.right) * font.width_scale;
    const float shift = centre * f.g.font_size * f.g.th * trm.a;
    if (!std::isfinite(shift)) return;
    item.x += shift;
    item.mark_at_ink = true;
  }

  void show_run(Frame& f, const Operand& s) {
    const ExtractFont* font = font_of(f);
    if (!s.text.empty()) apply_candidate(f);
    float advance = advance_of(f, s.text);
    std::string_view shown = s.text;
    if (redraws_last_glyph(f, shown)) {
      const std::size_t n = last_glyph_.code.size();
      advance -= skip_redrawn_glyph(f);
      shown.remove_prefix(n);
    }
    if (shown.empty()) {
      move_text(f, advance);
      return;
    }
    std::string marks_after;
    if (font != nullptr && !font->mark_ink.empty()) {
      marks_after = marks_onto_their_letters(*font, shown);
      if (!marks_after.empty()) shown = marks_after;
    }
    const auto overprint = drop_overprinted_codes(f, shown);
    auto decoded = decode_counted(f, font, overprint ? std::string_view(overprint->bytes) : shown);
    count_readable(font, shown, decoded);
    if (!decoded) {
      move_text(f, advance);
      return;
    }
    if (!overprint) {
      if (auto closed = drop_collapsed_spaces(f, font, shown, *decoded)) decoded = std::move(closed);
    }
    const Matrix trm = rendering_matrix(f, f.tm, f.g.ts);
    const bool known = font != nullptr && font->has_widths;
    const std::size_t before = result_.items.size();
    emit(f, *decoded, trm, known, overprint ? overprint->extent : advance);
    if (font != nullptr && !font->mark_ink.empty() && result_.items.size() > before)
      place_lone_mark(f, *font, shown, trm, advance);
    note_usage(f, trm, advance, result_.items.size() > before);
    if (result_.items.size() > before) {
      last_glyph_ = glyph_at_end(f, shown, advance);
      last_glyph_.item = result_.items.size() - 1;
    }
    move_text(f, advance);
    if (result_.items.size() > before && !overprint && shown.size() == s.text.size())
      respace_short_run(f, s.text, *decoded);
    if (font == nullptr || !font->vertical) row_items_ = result_.items.size();
  }

  // A vertical font's lone glyph whose position stands on the baseline of
  // the upright run shown just before it, at or just past that run's end,
  // is a glyph of that row (a line set glyph by glyph in two fonts), not a
  // column's: it is shown upright there, centred on its position as a
  // vertical glyph is.
  bool glyph_of_the_row(const Frame& f, std::size_t codes) const {
    if (codes != 1 || row_items_ == 0 || row_items_ != result_.items.size()) return false;
    const TextItem& row = result_.items.back();
    const Matrix o = rendering_matrix(f, f.tm, f.g.ts);
    const float size = std::fabs(row.font_size);
    return row.rotation == 0 && o.b == 0 && o.c == 0 && o.a > 0 && o.d > 0 && size > 0 &&
           std::fabs(o.f - row.y) <= 0.05f * size && o.e >= row.x && o.e <= row.x + row.width + size;
  }

  // Glyphs of fonts without a text mapping, and codes their map leaves out
  // (decoded as U+FFFD), are lost, not written; they count against the
  // characters that did decode, and the page needs OCR only when too little
  // of it reads.
  void count_readable(const ExtractFont* font, std::string_view shown, std::optional<std::string>& text) {
    std::uint64_t visible = 0, lost = 0;
    if (text && text->find("\xEF\xBF\xBD") != std::string::npos) {
      std::string kept;
      for (std::size_t i = 0; i < text->size();) {
        std::size_t len = 0;
        const char32_t c = ostrel::base::decode_utf8(*text, i, &len);
        len = std::max<std::size_t>(len, 1);
        if (c == 0xFFFD) {
          ++lost;
        } else {
          kept.append(*text, i, len);
        }
        i += len;
      }
      *text = std::move(kept);
    }
    if (text) {
      for (std::size_t i = 0; i < text->size();) {
        std::size_t len = 0;
        const char32_t c = ostrel::base::decode_utf8(*text, i, &len);
        i += std::max<std::size_t>(len, 1);
        if (!u_isUWhiteSpace(static_cast<UChar32>(c))) ++visible;
      }
    }
    if (visible == 0 && lost == 0 && font != nullptr && font->gid_encoded) lost = shown.size() / 2;
    result_.unreadable_glyphs += lost;
    if (font != nullptr && font->gid_encoded) result_.unmapped_font_glyphs += lost;
    result_.readable_chars += visible;
  }

  static bool gap_needs_space(char32_t prev, char32_t next) {
    const auto white = [](char32_t c) { return c == 0 || u_isUWhiteSpace(static_cast<UChar32>(c)); };
    if (prev == 0 || next == 0 || white(prev) || white(next) || is_unspaced_east_asian(prev) ||
        is_unspaced_east_asian(next)) {
      return false;
    }
    if (is_rtl_char(prev) || is_rtl_char(next)) return false;
    static constexpr std::u32string_view kClosers = U"!%),.:;?]}\u00BB\u2019\u201D";
    return kClosers.find(next) == std::u32string_view::npos;
  }

  // Two or three codes with wide character spacing between them: the text
  // rebuilt with a space at each wide gap, used when the next string starts
  // where this run ends less its trailing spacing.
  struct Respaced {
    std::string text;
    float g = 0;  // spacing after the last code, text space units
    bool after_stop = false;
  };

  // Two or three codes with wide character spacing between them, rebuilt
  // with a space at each wide gap. Nothing when the run is left alone.
  std::optional<Respaced> respace_codes(Frame& f, std::string_view bytes, const std::string& decoded) {
    const ExtractFont* font = font_of(f);
    const float size = f.g.font_size;
    const std::size_t len = font != nullptr && font->two_byte ? 2 : 1;
    if (!(size > 0) || bytes.size() % len != 0) return std::nullopt;
    const std::size_t n = bytes.size() / len;
    if (n != 2 && n != 3) return std::nullopt;
    const float thr = gap_threshold(f, font);
    const auto space_code = [&](std::size_t i) {
      return len == 1 ? bytes[i] == ' ' : (bytes[2 * i] == 0 && bytes[2 * i + 1] == ' ');
    };
    bool wide = false;
    for (std::size_t i = 0; i + 1 < n; ++i) {
      wide = wide || (f.g.tc + (space_code(i) ? f.g.tw : 0)) / size * 1000 > thr;
    }
    if (!wide) return std::nullopt;
    std::vector<std::string> parts;
    std::string joined;
    for (std::size_t i = 0; i < n; ++i) {
      auto t = decode_memo(f, font, bytes.substr(i * len, len));
      if (!t) return std::nullopt;
      joined += *t;
      parts.push_back(std::move(*t));
    }
    if (joined != decoded) return std::nullopt;
    std::string rebuilt;
    bool inserted = false;
    for (std::size_t i = 0; i < n; ++i) {
      rebuilt += parts[i];
      if (i + 1 == n) break;
      const bool visible = parts[i].find_first_not_of(" \t\r\n") != std::string::npos;
      const float w = space_code(i) && visible ? f.g.tw : 0;
      if ((f.g.tc + w) / size * 1000 > thr &&
          gap_needs_space(last_char(parts[i]), first_char(parts[i + 1]))) {
        rebuilt.push_back(' ');
        inserted = true;
      }
    }
    if (!inserted) return std::nullopt;
    const char32_t stop = last_char(parts[0]);
    const bool after_stop =
        stop == '.' || stop == ',' || stop == ';' || stop == ':' || stop == '!' || stop == '?';
    return Respaced{std::move(rebuilt), f.g.tc + (space_code(n - 1) ? f.g.tw : 0), after_stop};
  }

  // Negative word spacing that shrinks a space code to a kerning-sized move
  // (a tenth of the font size at most: Ghostscript closes up a word it
  // placed glyph by glyph this way, as in "iv e" for "ive") leaves no word
  // gap: the text without those spaces. A fixed-pitch glyph sits inside
  // its cell, so a shrunk space there still shows.
  // `share`: in an array, where spaces that justification tightens stand
  // beside the numbers, a space counts as closed only when less than this
  // share of its own width is left.
  std::optional<std::string> drop_collapsed_spaces(Frame& f, const ExtractFont* font, std::string_view bytes,
                                                   const std::string& decoded, float share = 1.0f) {
    const float size = f.g.font_size;
    if (font == nullptr || !font->has_widths || font->two_byte || font->style.monospace == 1 || !(size > 0) ||
        f.g.tc + f.g.tw >= 0 || bytes.find(' ') == std::string_view::npos) {
      return std::nullopt;
    }
    const auto it = font->widths.find(32);
    if (it == font->widths.end()) return std::nullopt;
    const float width = it->second * font->width_scale * size;
    const float advance = width + f.g.tc + f.g.tw;
    if (advance >= std::min(gap_threshold(f, font) / 1000, 0.1f) * size || advance >= share * width)
      return std::nullopt;
    std::string rebuilt;
    std::string joined;
    bool dropped = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      auto t = decode_memo(f, font, bytes.substr(i, 1));
      if (!t) return std::nullopt;
      joined += *t;
      if (bytes[i] == ' ' && *t == " ") {
        dropped = true;
      } else {
        rebuilt += *t;
      }
    }
    if (!dropped || joined != decoded) return std::nullopt;
    return rebuilt;
  }

  // The rebuilt run is used when the next string starts where this run ends
  // less its trailing spacing.
  void respace_short_run(Frame& f, std::string_view bytes, const std::string& decoded) {
    auto r = respace_codes(f, bytes, decoded);
    if (!r) return;
    const float size = f.g.font_size;
    const Matrix& m = f.g.ctm;
    WordGapCandidate c;
    c.present = true;
    c.text = push_without_controls(r->text);
    c.index = result_.items.size() - 1;
    c.sx = m.x(f.tm.e, f.tm.f);
    c.sy = m.y(f.tm.e, f.tm.f);
    c.dx = (f.tm.a * m.a + f.tm.b * m.c) * f.g.th;
    c.dy = (f.tm.a * m.b + f.tm.b * m.d) * f.g.th;
    c.g = r->g;
    c.size = size;
    c.font_key = f.g.font_key;
    c.space = gap_threshold(f, font_of(f)) / 0.4f / 1000 * size;
    c.after_stop = r->after_stop;
    f.candidate = std::move(c);
  }

  void apply_candidate(Frame& f) {
    if (!f.candidate.present) return;
    WordGapCandidate c = std::move(f.candidate);
    f.candidate.present = false;
    if (result_.items.size() != c.index + 1) return;
    const float l2 = c.dx * c.dx + c.dy * c.dy;
    if (!(l2 > 0)) return;
    const Matrix& m = f.g.ctm;
    const float px = m.x(f.tm.e, f.tm.f) - c.sx;
    const float py = m.y(f.tm.e, f.tm.f) - c.sy;
    if (std::fabs(c.dy * px - c.dx * py) / l2 > 0.2f * std::fabs(c.size)) return;
    if (!(c.g > 0)) return;
    const float back = -(c.dx * px + c.dy * py) / l2;
    const float fs = std::fabs(c.size);
    const bool undone = back >= 0.7f * c.g && back <= c.g + 0.12f * fs;
    // Ghostscript keeps a word gap after the run when the run's gaps follow
    // a full stop or the next run is in another font: the gap left after the
    // last glyph is then about one space wide, and the run's own wide gaps
    // are word gaps too ("e a" before a bold "?", ". A" before a word).
    const float left = c.g - back;
    const bool kept = (c.after_stop || c.font_key != f.g.font_key) && back >= -0.12f * fs &&
                      left >= 0.8f * c.space && left <= c.g + 0.12f * fs;
    if (!undone && !kept) return;
    TextItem& item = result_.items[c.index];
    item.text = std::move(c.text);
    // The run ends at its last glyph, not after its trailing spacing.
    if (!undone && item.advance_known) item.width = std::max(0.0f, item.width - c.g * std::sqrt(l2));
  }

  // A spacing accent that ends `text`, with the first letter of `next`
  // moved back under it, or a letter that ends `text` with a spacing accent
  // starting `next` moved back over it (TeX's \ooalign, as for \c{C}): the
  // precomposed letter in place of both. Returns where in `text` it went.
  enum class Composed { None, AccentFirst, LetterFirst };
  static Composed compose_over_accent(std::string& text, std::string& next, std::size_t* at) {
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t len = 0;
    const char32_t last = ostrel::base::decode_utf8(text, start, &len);
    std::size_t next_len = 0;
    const char32_t first = ostrel::base::decode_utf8(next, 0, &next_len);
    if (len == 0 || next_len == 0) return Composed::None;
    Composed order = Composed::None;
    char32_t composite = 0;
    if (u_isalpha(static_cast<UChar32>(first)) && (composite = compose_spacing_accent(last, first)) != 0) {
      order = Composed::AccentFirst;
    } else if (u_isalpha(static_cast<UChar32>(last)) &&
               (composite = compose_spacing_accent(first, last)) != 0) {
      order = Composed::LetterFirst;
    } else {
      return Composed::None;
    }
    text.resize(start);
    ostrel::base::append_utf8(text, composite);
    next.erase(0, next_len);
    *at = start;
    return order;
  }

  // The space code's width sets the threshold only when that code shows a
  // space: TeX's T1 fonts put a visible space there, and a CID font's code 3
  // may be any glyph, both far wider than the font's word gaps.
  float gap_threshold(const Frame& f, const ExtractFont* font) {
    if (font == nullptr || !font->has_widths) return 120.0f;
    const auto known = gap_thresholds_.find(font);
    if (known != gap_thresholds_.end()) return known->second;
    float space = 250;
    const std::uint16_t code = font->two_byte ? 3 : 32;
    const auto it = font->widths.find(code);
    if (it != font->widths.end() && it->second != 0) {
      const std::string bytes = font->two_byte ? std::string{'\0', static_cast<char>(code)}
                                               : std::string(1, static_cast<char>(code));
      const auto text = decode_in_set(decoder_of(f), font, bytes);
      if (text && !text->empty() && text->find_first_not_of(" \t\r\n\xC2\xA0") == std::string::npos) {
        space = it->second;
      }
    }
    const float thr = std::max(space * font->width_scale * 1000.0f * 0.4f, 80.0f);
    gap_thresholds_.emplace(font, thr);
    return thr;
  }

  // A space that starts a run drawn back over the glyph the last item ends
  // with, the run's text going on where that glyph ends (Distiller after an
  // fi or fl ligature): it only moves the pen, by `shift`; it is no word gap.
  // An accent set over the letter to come (a formula's caron before its
  // letter, combining or spacing) is no ligature: the space after it stays.
  bool space_over_last_glyph(const Frame& f, float shift) const {
    // The run is level (its slope against its advance), on the last item's
    // baseline (font sizes), starts back inside that item's last glyph and
    // lands on its end (font sizes).
    constexpr float kLevelSlope = 0.01f;
    constexpr float kSameBaseline = 0.2f;
    constexpr float kDrawnBack = 0.1f;
    constexpr float kLandsOnEnd = 0.1f;
    if (result_.items.empty() || !(f.g.th > 0) || !(f.g.font_size > 0)) return false;
    const TextItem& last = result_.items.back();
    const float size = std::fabs(last.font_size);
    if (last.page != page_ || last.kind != ItemKind::Text || !last.advance_known || !(size > 0) ||
        last.rotation != 0)
      return false;
    const auto glyph = static_cast<UChar32>(last_char(last.text));
    if (!u_hasBinaryProperty(glyph, UCHAR_ALPHABETIC) ||
        (U_GET_GC_MASK(glyph) & (U_GC_M_MASK | U_GC_LM_MASK)) != 0)
      return false;
    const Matrix trm = rendering_matrix(f, f.tm, f.g.ts);
    if (!(trm.a > 0) || std::fabs(trm.b) > kLevelSlope * trm.a) return false;
    const float end = last.x + last.width;
    const float to = trm.e + shift * f.g.th * trm.a;
    return std::fabs(trm.f - last.y) <= kSameBaseline * size && trm.e < end - kDrawnBack * size &&
           std::fabs(to - end) <= kLandsOnEnd * size;
  }

  // What the spaces that start a string of a `TJ` array become when no run
  // is open: a string of spaces alone that the pen carries, with the numbers
  // after it, onto the end of the last glyph shows nothing (true: pass over
  // it); leading spaces of a one-byte string drawn back over that glyph
  // only move the pen, and are taken off the string.
  bool skip_ligature_space(Frame& f, const ContentOps& ops, const std::vector<std::uint32_t>& elems,
                           std::size_t ei, std::string& decoded, std::string_view& shown, float& advance,
                           std::size_t string_size) {
    const std::size_t lead = decoded.find_first_not_of(' ');
    if (lead == std::string::npos) {
      // The pen goes on over the numbers after it to the next string.
      float shift = advance;
      std::size_t k = ei + 1;
      for (; k < elems.size() && ops.operands[elems[k]].is_number(); ++k)
        shift -= ops.operands[elems[k]].real / 1000.0f * f.g.font_size;
      return k < elems.size() && ops.operands[elems[k]].is_string() && space_over_last_glyph(f, shift);
    }
    const ExtractFont* font = font_of(f);
    if ((font != nullptr && font->two_byte) || shown.size() != string_size ||
        shown.substr(0, lead) != std::string(lead, ' '))
      return false;
    const float lead_advance = advance_of(f, shown.substr(0, lead));
    if (!space_over_last_glyph(f, lead_advance)) return false;
    move_text(f, lead_advance);
    advance -= lead_advance;
    decoded.erase(0, lead);
    shown.remove_prefix(lead);
    return false;
  }

  void show_array(Frame& f, const ContentOps& ops, std::uint32_t array) {
    if (!f.in_text || ops.operands[array].kind != OperandKind::Array) return;
    std::vector<std::uint32_t>& elems = tj_elems_;
    ops.elements(array, elems);
    drop_lost_array_strings(ops, elems);
    ArrayRun r;
    r.skip = hidden(f);
    if (invisible(f)) {
      for (std::uint32_t e : elems) {
        if (ops.operands[e].is_string() && !ops.operands[e].text.empty()) result_.invisible_text_seen = true;
      }
    }
    r.font = font_of(f);
    if (r.font != nullptr && r.font->vertical) {
      show_vertical_array(f, ops, elems);
      return;
    }
    const float thr = gap_threshold(f, r.font);
    r.seg_limit = 4 * thr;
    r.space_limit = thr;
    r.first_item = result_.items.size();
    if (!r.skip && !actual_text_active(f)) measure_array_gaps(f, ops, elems, thr, r);
    r.known = r.font != nullptr && r.font->has_widths;
    r.code_length = r.font != nullptr && r.font->two_byte ? 2 : 1;
    r.spacing_left = spacing_taken_back(f, ops, elems, r.space_limit);
    Operand moved_string;
    for (std::size_t ei = 0; ei < elems.size(); ++ei) {
      const Operand* op = &ops.operands[elems[ei]];
      if (ei < r.moved.size() && op->is_string() && !r.moved[ei].empty()) {
        moved_string = *op;
        moved_string.text = r.moved[ei];
        op = &moved_string;
      }
      const Operand& o = *op;
      if (o.is_number()) {
        show_array_number(f, o, ei, r);
      } else if (o.is_string()) {
        show_array_string(f, ops, elems, ei, o, r);
      }
    }
    // A word gap after the last string (groff ends an array with the space
    // before a font change) belongs to this run, whatever font follows.
    if (r.open && r.want_space && !r.text.empty() && !ends_with_white(r.text)) r.text.push_back(' ');
    flush_array_run(f, r);
    if (r.spacing.visible) {
      for (std::size_t i = r.first_item; i < result_.items.size(); ++i) {
        auto& m = result_.items[i].monospace;
        if (m != 1) m = r.spacing.fixed_pitch ? kSpacedToPitch : kLetterSpaced;
      }
    }
    offer_array_tail(f, r.tail);
  }

  // The parse lost its way inside the array: the strings from the one that
  // swallowed stream syntax on are no text.
  void drop_lost_array_strings(const ContentOps& ops, std::vector<std::uint32_t>& elems) {
    for (std::size_t k = 0; k < elems.size(); ++k) {
      const Operand& o = ops.operands[elems[k]];
      if (o.is_string() && string_holds_stream_syntax(o.text)) {
        result_.damaged_text = true;
        elems.resize(k);
        break;
      }
    }
  }

  // Adjustments move down the page as the glyphs do.
  void show_vertical_array(Frame& f, const ContentOps& ops, const std::vector<std::uint32_t>& elems) {
    for (std::uint32_t e : elems) {
      const Operand& o = ops.operands[e];
      if (o.is_string()) {
        show_vertical(f, o.text);
      } else if (o.is_number() && std::isfinite(o.real)) {
        move_by(f, 0, -o.real / 1000.0f * f.g.font_size);
      }
    }
  }

  // The limits of a run and of a word gap from the array's own numbers:
  // glyph positioning, letter spacing and justified word gaps.
  void measure_array_gaps(Frame& f, const ContentOps& ops, const std::vector<std::uint32_t>& elems, float thr,
                          ArrayRun& r) {
    const ExtractFont* font = r.font;
    // Kept from array to array, so that its strings keep their room.
    std::vector<TjElement>& tj = tj_;
    tj.resize(elems.size());
    for (std::size_t k = 0; k < elems.size(); ++k) {
      const Operand& o = ops.operands[elems[k]];
      TjElement& t = tj[k];
      t.number = 0;
      t.bytes.clear();
      if (o.is_number()) {
        t.kind = TjElement::Kind::Number;
        t.number = o.real;
      } else if (o.is_string()) {
        t.kind = TjElement::Kind::String;
        t.bytes.assign(o.text);
      } else {
        t.kind = TjElement::Kind::Other;
      }
    }
    if (font != nullptr && !font->mark_ink.empty()) {
      r.moved.resize(tj.size());
      for (std::size_t k = 0; k < tj.size(); ++k) {
        if (tj[k].kind != TjElement::Kind::String) continue;
        r.moved[k] = marks_onto_their_letters(*font, tj[k].bytes);
        if (!r.moved[k].empty()) tj[k].bytes = r.moved[k];
      }
    }
    if (font != nullptr && !font->one_byte_codes.empty()) {
      r.moved.resize(tj.size());
      for (std::size_t k = 0; k < tj.size(); ++k) {
        if (tj[k].kind != TjElement::Kind::String) continue;
        if (auto wide = widen_one_byte_codes(*font, tj[k].bytes)) {
          r.moved[k] = std::move(*wide);
          tj[k].bytes = r.moved[k];
        }
      }
    }
    const GlyphDecoder decoder = [this, &f, font](std::string_view b) { return decode_memo(f, font, b); };
    const WordGapVerdict v = word_gap_split(tj, nullptr, decoder, thr);
    r.spacing = find_letter_spacing(tj, font != nullptr && font->two_byte ? 2 : 1, decoder);
    if (v.glyph_positioned) {
      const Matrix m = f.tm.then(f.g.ctm);
      const float w = v.in_word_gap;
      // At a fixed pitch every glyph keeps its cell and a word gap is one
      // more cell: a gap short of half a cell is the pitch's own unevenness
      // (listings sets "argc," so), not a word gap.
      float word = thr;
      if (font != nullptr && font->has_widths && font->style.monospace == 1) {
        for (const auto& [code, width] : font->widths) {
          if (width == 0) continue;
          word = std::max(word, 0.5f * width * font->width_scale * 1000.0f);
          break;
        }
      }
      r.seg_limit = std::fabs(m.a) >= std::fabs(m.b) ? w + word : w + 4 * word;
      r.space_limit = w + word;
    } else if (thr > kTightWordGap) {
      // Justification shrinks word gaps far below a wide space glyph:
      // a gap of 0.15 em well above the line's own kerns is a word gap.
      float kern = 0;
      for (const auto& e : tj) {
        if (e.kind == TjElement::Kind::Number && -e.number > 0 && -e.number < kTightWordGap)
          kern = std::max(kern, -e.number);
      }
      r.space_limit = std::min(thr, std::max(kTightWordGap, 2 * kern));
    }
  }

  // The character spacing the array's numbers take back after each glyph,
  // or 0 where they do not.
  static float spacing_taken_back(const Frame& f, const ContentOps& ops,
                                  const std::vector<std::uint32_t>& elems, float space_limit) {
    float spacing_left = 0;
    if (f.g.tc != 0 && f.g.font_size != 0) {
      const float tc = f.g.tc / std::fabs(f.g.font_size) * 1000;
      for (std::uint32_t e : elems) {
        if (std::fabs(tc) > space_limit && ops.operands[e].is_number() &&
            (tc > 0 ? ops.operands[e].real >= 0.7f * tc : ops.operands[e].real <= 0.7f * tc)) {
          spacing_left = tc;
          break;
        }
      }
    }
    return spacing_left;
  }

  // Emits the open run as one item.
  void flush_array_run(Frame& f, ArrayRun& r) {
    if (r.open) {
      const std::size_t before = result_.items.size();
      if (r.leftward) {
        Matrix from = r.start;
        from.e += r.run_left * f.g.th * from.a;
        from.f += r.run_left * f.g.th * from.b;
        emitting_logical_ = true;
        emit(f, r.text, rendering_matrix(f, from, f.g.ts), r.known, r.run_right - r.run_left);
        emitting_logical_ = false;
      } else {
        emit(f, r.text, rendering_matrix(f, r.start, f.g.ts), r.known, r.length - r.trailing);
      }
      if (result_.items.size() > before) {
        const Matrix now = f.tm;
        f.tm = r.segment_glyph.tm;
        last_glyph_ = glyph_at_end(f, r.segment_glyph.bytes, r.segment_glyph.advance);
        f.tm = now;
        last_glyph_.item = result_.items.size() - 1;
        if (!r.leftward && !r.run_gaps.empty()) note_run_gaps(f, r.start, r.text, r.run_gaps);
      }
      r.run_gaps.clear();
      if (r.tail.present && !r.tail.flushed && result_.items.size() > before) {
        r.tail.flushed = true;
        r.tail.item = result_.items.size() - 1;
        r.tail.item_text = push_without_controls(r.text.substr(0, r.tail.offset) + r.tail.respaced +
                                                 r.text.substr(r.tail.offset + r.tail.length));
      }
    }
    r.open = false;
    r.leftward = false;
    r.text.clear();
    r.length = 0;
    r.trailing = 0;
    r.want_space = false;
  }

  // A number of the array moves the pen; a wide one ends the run, a
  // narrower one may still be a word gap.
  void show_array_number(Frame& f, const Operand& o, std::size_t ei, ArrayRun& r) {
    const float shift = -o.real / 1000.0f * f.g.font_size;
    const float gap = r.spacing_left - o.real;
    r.trailing = 0;
    if (shift < 0) r.back -= shift;
    move_text(f, shift);
    if (r.open) {
      if (!r.skip && gap > r.seg_limit) {
        flush_array_run(f, r);
      } else {
        r.length += shift;
        // The move that takes back the one made for a mark drawn by
        // itself is no word gap either.
        const bool mark_return = r.mark_move.present && r.mark_move.element + 1 == ei &&
                                 r.mark_move.move * o.real < 0 &&
                                 std::fabs(r.mark_move.move + o.real) <= 0.2f * std::fabs(o.real) + 10;
        if (!r.skip && gap > r.space_limit && !(ei < r.spacing.in_word.size() && r.spacing.in_word[ei]) &&
            !mark_return)
          r.want_space = true;
      }
    }
  }

  // A string that shows nothing, or that no map reads, still moves the pen.
  void pass_over_string(Frame& f, float advance, ArrayRun& r) {
    r.back = 0;
    if (r.open) {
      r.length += advance;
      if (!r.covered) r.string_end = r.length;
    }
    move_text(f, advance);
  }

  // A string of the array: read and added to the open run, or passed over.
  void show_array_string(Frame& f, const ContentOps& ops, const std::vector<std::uint32_t>& elems,
                         std::size_t ei, const Operand& o, ArrayRun& r) {
    const ExtractFont* font = r.font;
    float advance = advance_of(f, o.text);
    if (r.skip) {
      move_text(f, advance);
      return;
    }
    if (actual_text_active(f)) {
      if (!o.text.empty()) span_string(f, advance);
      move_text(f, advance);
      return;
    }
    // An empty string shows nothing: a word gap before it still stands.
    if (o.text.empty()) return;
    apply_candidate(f);
    // The glyph just shown drawn again over itself after a back move
    // (groff's and enscript's fake bold) is shown once.
    std::string_view shown = o.text;
    std::string_view drawn = o.text;  // the codes from the text position on
    if (r.open && r.back > 0 && !r.last_code.empty() && shown.size() >= r.last_code.size() &&
        shown.substr(0, r.last_code.size()) == r.last_code &&
        std::fabs(r.back - advance_of(f, r.last_code)) <= 0.1f * std::fabs(f.g.font_size)) {
      shown.remove_prefix(r.last_code.size());
    } else if (!r.open && redraws_last_glyph(f, shown)) {
      const std::size_t n = last_glyph_.code.size();
      advance -= skip_redrawn_glyph(f);
      shown.remove_prefix(n);
      drawn = shown;
    }
    r.last_code = o.text.substr(o.text.size() - std::min(o.text.size(), r.code_length));
    if (shown.empty()) {
      pass_over_string(f, advance, r);
      return;
    }
    const bool leftward_gap = turn_run_leftward(f, shown, r);
    r.segment_glyph = ArrayRun::SegmentGlyph{drawn, advance, f.tm};
    auto decoded = decode_counted(f, font, shown);
    count_readable(font, shown, decoded);
    if (!decoded) {
      pass_over_string(f, advance, r);
      return;
    }
    // As for a shown string: a space that word spacing closes up is none.
    if (auto closed = drop_collapsed_spaces(f, font, shown, *decoded, kClosedSpaceShare))
      decoded = std::move(closed);
    if (spaces_back_over_ligature(f, ops, elems, ei, *decoded, advance, r)) {
      r.want_space = false;
      pass_over_string(f, advance, r);
      return;
    }
    if (!r.open && !decoded->empty() && decoded->front() == ' ') {
      const std::size_t shown_size = shown.size();
      if (skip_ligature_space(f, ops, elems, ei, *decoded, shown, advance, o.text.size())) {
        pass_over_string(f, advance, r);
        return;
      }
      if (shown.size() != shown_size) {
        const std::size_t lead = shown_size - shown.size();
        r.segment_glyph = ArrayRun::SegmentGlyph{drawn.substr(std::min(lead, drawn.size())), advance, f.tm};
      }
    }
    note_usage(f, rendering_matrix(f, f.tm, f.g.ts), advance,
               decoded->find_first_not_of(" \t\r\n") != std::string::npos);
    add_to_array_run(f, ops, elems, ei, o, shown, advance, *decoded, leftward_gap, r);
  }

  // A glyph set wholly left of all the run has shown is drawn leftwards:
  // right-to-left text shown in logical order, each glyph moved back
  // past the last, stays one run in the order shown, a gap before the
  // glyph's right end its word gap (true). Other text starts a run of its
  // own there, so that the row's order comes from positions. A back move
  // onto the run (an accent, a superscript over a subscript) stays in it.
  bool turn_run_leftward(Frame& f, std::string_view shown, ArrayRun& r) {
    bool leftward_gap = false;
    if (r.open && f.g.font_size > 0 && f.g.th > 0) {
      const float end = r.length + advance_of(f, shown.substr(0, std::min(shown.size(), r.code_length)));
      if (end <= r.run_left + 0.05f * f.g.font_size) {
        if (r.leftward || has_rtl_letter(r.text)) {
          r.leftward = true;
          leftward_gap = (r.run_left - end) / f.g.font_size * 1000 > r.space_limit;
        } else {
          r.length = r.last_end;  // the back move is no part of the run
          r.trailing = 0;
          flush_array_run(f, r);
        }
      }
    }
    return leftward_gap;
  }

  // Inside a run: a string of spaces drawn back over the glyph the run
  // ends with that, with the numbers after it, lands on that glyph's
  // end (InDesign after an fi ligature: "défi nir") only moves the pen.
  bool spaces_back_over_ligature(const Frame& f, const ContentOps& ops,
                                 const std::vector<std::uint32_t>& elems, std::size_t ei,
                                 const std::string& decoded, float advance, const ArrayRun& r) const {
    if (r.open && r.back > 0 && !decoded.empty() && decoded.find_first_not_of(' ') == std::string::npos &&
        f.g.font_size > 0) {
      float to = r.length + advance;
      std::size_t k = ei + 1;
      for (; k < elems.size() && ops.operands[elems[k]].is_number(); ++k)
        to -= ops.operands[elems[k]].real / 1000.0f * f.g.font_size;
      const float size = std::fabs(f.g.font_size);
      if (k < elems.size() && ops.operands[elems[k]].is_string() && r.back >= kLigatureBack * size &&
          std::fabs(to - r.last_end) <= kLigatureLanding * size && ends_in_letter(r.text))
        return true;
    }
    return false;
  }

  // The string's text joins the open run (or opens one), after the word
  // space a gap before it made, over the accent before it, and before the
  // mark drawn ahead over it.
  void add_to_array_run(Frame& f, const ContentOps& ops, const std::vector<std::uint32_t>& elems,
                        std::size_t ei, const Operand& o, std::string_view shown, float advance,
                        std::string& decoded, bool leftward_gap, ArrayRun& r) {
    r.tail = ArrayRun::Tail{};
    std::optional<Respaced> respaced = respace_array_string(f, ops, elems, ei, o, shown, decoded);
    const std::size_t last_space = r.gap_space;
    r.gap_space = std::string::npos;
    // The move right before a mark drawn ahead is no word gap.
    const bool ahead = rtl_mark_drawn_ahead(ops, elems, ei, decoded, r.font, o.text);
    if (ahead) r.want_space = false;
    if (ei > 0 && ops.operands[elems[ei - 1]].is_number() && rtl_marks_only(decoded)) {
      r.mark_move = ArrayRun::MarkMove{true, ei, ops.operands[elems[ei - 1]].real};
    }
    if (!r.open) {
      r.open = true;
      r.start = f.tm;
      r.run_left = 0;
      r.run_right = 0;
    } else if (leftward_gap) {
      if (!ends_with_white(r.text)) r.text.push_back(' ');
    } else if (r.want_space && !ends_with_white(r.text) && !decoded.empty() &&
               !(r.covered && r.cancelled(f, r.covered_end))) {
      r.gap_space = r.text.size();
      r.gap_from = r.string_end;
      // Only a gap between digits can hold a figure's mark drawn apart.
      if (r.run_gaps.size() < kMaxRunGaps && !r.text.empty() && is_ascii_digit(r.text.back()) &&
          is_ascii_digit(decoded.front()))
        r.run_gaps.push_back({r.text.size(), r.string_end, r.length});
      r.text.push_back(' ');
    }
    r.want_space = false;
    r.covered = false;
    if (r.open && r.back >= 0.2f * std::fabs(f.g.font_size) && !decoded.empty() && !r.text.empty()) {
      std::size_t at = 0;
      const Composed c = compose_over_accent(r.text, decoded, &at);
      if (c == Composed::AccentFirst && last_space != std::string::npos && last_space + 1 == at &&
          r.cancelled(f, r.gap_from)) {
        r.text.erase(last_space, 1);
      } else if (c == Composed::LetterFirst && decoded.empty()) {
        r.covered = true;
        r.covered_end = std::max(r.string_end, r.length + advance);
      }
    }
    r.back = 0;
    if (respaced) {
      r.tail.present = true;
      r.tail.respaced = std::move(respaced->text);
      r.tail.offset = r.text.size();
      r.tail.length = decoded.size();
      r.tail.g = respaced->g;
      r.tail.after_stop = respaced->after_stop;
    }
    r.run_left = std::min(r.run_left, r.length);
    const bool placed = !respaced && place_before_mark_ahead(ei, decoded, r);
    r.mark_ahead = ArrayRun::MarkAhead{ahead, ei, r.text.size(), decoded.size()};
    if (!placed) r.text += decoded;
    r.length += advance;
    r.last_end = r.length;
    r.run_right = std::max(r.run_right, r.length);
    r.trailing = r.spacing_left > 0 ? f.g.tc : 0;
    if (!r.covered) r.string_end = r.length;
    move_text(f, advance);
  }

  // Wide character spacing inside a short element is a word gap when the
  // number after it takes that spacing back: then the string's text is the
  // respaced one, else the respacing waits for the text after the array.
  std::optional<Respaced> respace_array_string(Frame& f, const ContentOps& ops,
                                               const std::vector<std::uint32_t>& elems, std::size_t ei,
                                               const Operand& o, std::string_view shown,
                                               std::string& decoded) {
    std::optional<Respaced> respaced;
    if (!decoded.empty() && shown.size() == o.text.size()) respaced = respace_codes(f, o.text, decoded);
    if (respaced && ei + 1 < elems.size() && ops.operands[elems[ei + 1]].is_number()) {
      const float n = ops.operands[elems[ei + 1]].real;
      const float size = f.g.font_size;
      if (n > 0 && respaced->g > 0 && n / 1000 * size >= 0.7f * respaced->g &&
          n / 1000 * size <= respaced->g + 0.12f * std::fabs(size)) {
        decoded = std::move(respaced->text);
        respaced.reset();
      }
    }
    return respaced;
  }

  // The glyph after a mark drawn ahead over it goes before the mark,
  // as a letter's marks follow it.
  static bool place_before_mark_ahead(std::size_t ei, const std::string& decoded, ArrayRun& r) {
    if (r.mark_ahead.held && r.mark_ahead.element + 2 == ei && !decoded.empty() &&
        r.text.size() == r.mark_ahead.at + r.mark_ahead.length) {
      const std::string mark = r.text.substr(r.mark_ahead.at);
      std::size_t first = 0;
      ostrel::base::decode_utf8(decoded, 0, &first);
      if (first > 0) {
        r.text.resize(r.mark_ahead.at);
        r.text += decoded.substr(0, first);
        r.text += mark;
        r.text += decoded.substr(first);
        return true;
      }
    }
    return false;
  }

  // The last string's respacing, when its run is the last item: the text
  // shown after the array may still confirm it.
  void offer_array_tail(Frame& f, ArrayRun::Tail& tail) {
    if (tail.present && tail.flushed && tail.item + 1 == result_.items.size()) {
      const Matrix& m = f.g.ctm;
      WordGapCandidate c;
      c.present = true;
      c.text = std::move(tail.item_text);
      c.index = tail.item;
      c.sx = m.x(f.tm.e, f.tm.f);
      c.sy = m.y(f.tm.e, f.tm.f);
      c.dx = (f.tm.a * m.a + f.tm.b * m.c) * f.g.th;
      c.dy = (f.tm.a * m.b + f.tm.b * m.d) * f.g.th;
      c.g = tail.g;
      c.size = f.g.font_size;
      c.font_key = f.g.font_key;
      c.space = gap_threshold(f, font_of(f)) / 0.4f / 1000 * c.size;
      c.after_stop = tail.after_stop;
      f.candidate = std::move(c);
    }
  }

  static bool rtl_marks_only(std::string_view decoded) {
    std::size_t pos = 0;
    while (pos < decoded.size()) {
      std::size_t len = 0;
      const char32_t c = ostrel::base::decode_utf8(decoded, pos, &len);
      if (len == 0) return false;
      pos += len;
      const bool mark = (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
      if (!mark || !is_rtl_char(c)) return false;
    }
    return !decoded.empty();
  }

  // Whether the string at `ei` of an array is a right-to-left combining mark
  // drawn ahead of the string after it: a move right before it and the
  // same move back after it; or a move back before it and the same move
  // forward after it where the program draws the mark's ink right of its
  // pen, onto the next string's first glyph.
  static bool rtl_mark_drawn_ahead(const ContentOps& ops, const std::vector<std::uint32_t>& elems,
                                   std::size_t ei, std::string_view decoded, const ExtractFont* font,
                                   std::string_view bytes) {
    if (ei == 0 || ei + 2 >= elems.size() || decoded.empty()) return false;
    const Operand& before = ops.operands[elems[ei - 1]];
    const Operand& after = ops.operands[elems[ei + 1]];
    const Operand& next = ops.operands[elems[ei + 2]];
    if (!before.is_number() || !after.is_number() || !next.is_string() || !rtl_marks_only(decoded))
      return false;
    const float right = before.real, back = after.real;
    if (right < 0 && back > 0 && std::fabs(right + back) <= 0.2f * back + 10) return true;
    if (!(right > 0 && back < 0) || !(std::fabs(right + back) <= 0.2f * -back + 10) || font == nullptr ||
        font->mark_ink.empty())
      return false;
    const std::size_t step = font->two_byte ? 2 : 1;
    if (bytes.empty() || bytes.size() % step != 0 || next.text.size() < step) return false;
    const auto code_at = [&](std::string_view b, std::size_t i) {
      std::uint32_t v = static_cast<unsigned char>(b[i]);
      if (step == 2) v = (v << 8) | static_cast<unsigned char>(b[i + 1]);
      return v;
    };
    // The next glyph starts -back from the marks' pen.
    const float w = mark_width(*font, code_at(next.text, 0));
    for (std::size_t i = 0; i < bytes.size(); i += step) {
      const auto m = font->mark_ink.find(code_at(bytes, i));
      if (m == font->mark_ink.end() || mark_width(*font, m->first) != 0) return false;
      const float middle = 0.5f * (m->second.left + m->second.right);
      if (!(middle >= -back && middle <= -back + w)) return false;
    }
    return w > 0;
  }

  void push_marked(MarkedEntry e) {
    if (marked_.size() >= kMaxStateDepth) {
      ++marked_overflow_;
      return;
    }
    marked_.push_back(std::move(e));
  }

  void begin_marked(Frame& f, const ContentOps& ops, const std::vector<std::uint32_t>& args) {
    MarkedEntry e;
    if (args.size() >= 2) {
      const std::uint32_t props = args[1];
      const Operand& p = ops.operands[props];
      if (p.kind == OperandKind::Dictionary) {
        if (const Operand* at = ops.lookup(props, "ActualText"); at && at->is_string()) {
          std::string text = decode_text_string(at->text);
          if (text.find("\xEF\xBF\xBD") == std::string::npos) e.actual_text = std::move(text);
        }
        if (const Operand* id = ops.lookup(props, "MCID"); id && id->kind == OperandKind::Integer) {
          e.mcid = id->integer;
        }
      } else if (p.kind == OperandKind::Reference && doc_ != nullptr) {
        const object::Object d = doc_->object(
            object::ObjectId{static_cast<std::uint32_t>(p.integer), static_cast<std::uint16_t>(p.real)});
        if (d.is_dictionary()) {
          const object::Object at = d.get("/ActualText");
          if (at.is_string()) {
            std::string text = decode_text_string(at.string_bytes());
            if (text.find("\xEF\xBF\xBD") == std::string::npos) e.actual_text = std::move(text);
          }
          const object::Object id = d.get("/MCID");
          if (id.is_integer()) e.mcid = id.integer_value();
        }
      }
    }
    if (e.actual_text && marked_.size() < kMaxStateDepth) {
      span_ = ActualSpan{true, false, f.tm, f.g.ts, f.g.th, f.g.font_size, f.g.paint, f.g.font_key};
      span_start_ = f.tm;
    }
    push_marked(std::move(e));
  }

  void end_marked(Frame& f) {
    if (marked_overflow_ > 0) {
      --marked_overflow_;
      return;
    }
    if (marked_.empty()) return;
    MarkedEntry e = std::move(marked_.back());
    marked_.pop_back();
    if (!e.actual_text || !span_.active) return;
    span_.active = false;
    // The item runs from the span's first string to where the text now stands.
    Matrix tm = span_.tm;
    float advance = span_offset(f.tm);
    // A glyph drawn back before the first one (a mark shown before the
    // letter it stands on) widens the item to cover it: the letters beside
    // it stay word-close.
    if (span_.lo < 0 && span_.hi > span_.lo) {
      const float t = span_.lo * span_.th;
      tm.e += t * tm.a;
      tm.f += t * tm.b;
      advance = std::max(advance, span_.hi) - span_.lo;
    }
    GState saved = f.g;
    f.g.paint = span_.paint;
    f.g.ts = span_.ts;
    f.g.th = span_.th;
    f.g.font_size = span_.size;
    f.g.font_key = span_.font_key;
    const Matrix trm = rendering_matrix(f, tm, span_.ts);
    if (advance <= 0) advance = estimate_string_advance(*e.actual_text, false, span_.size, 0, 0);
    const std::size_t before = result_.items.size();
    // The replacement text is the text in reading order: it is never
    // reversed as glyphs drawn in visual order are.
    emitting_logical_ = true;
    emit(f, *e.actual_text, trm, true, advance);
    emitting_logical_ = false;
    if (result_.items.size() > before) {
      protected_.resize(result_.items.size(), false);
      protected_[before] = true;
    }
    f.g = std::move(saved);
  }

  void paint_xobject(Frame& f, const std::string& name) {
    const auto it = f.resources->xobjects.find(name);
    if (it == f.resources->xobjects.end()) return;
    if (!it->second.form) {
      const Matrix& m = f.g.ctm;
      const float xs[4] = {m.e, m.a + m.e, m.c + m.e, m.a + m.c + m.e};
      const float ys[4] = {m.f, m.b + m.f, m.d + m.f, m.b + m.d + m.f};
      TextItem item;
      item.kind = ItemKind::Image;
      item.text = "[Image: " + name + "]";
      item.x = *std::min_element(xs, xs + 4);
      item.y = *std::min_element(ys, ys + 4);
      item.width = *std::max_element(xs, xs + 4) - item.x;
      item.height = *std::max_element(ys, ys + 4) - item.y;
      item.page = page_;
      item.mcid = current_mcid(f);
      item.render_mode.reset();
      result_.items.push_back(std::move(item));
      return;
    }
    // A form that draws itself, at once or through others, is drawn once.
    const object::ObjectId id = it->second.id;
    if (std::any_of(frames_.begin(), frames_.end(),
                    [&](const Frame& o) { return o.form && o.form_id == id; }))
      return;
    const std::uint32_t depth = f.form ? f.depth + 1 : 0;
    if (depth >= budget_.max_form_depth) {
      warn(fmt::format("page {}: form xobject {} left out — nested deeper than {} forms", page_, id.number,
                       budget_.max_form_depth));
      note_form_limit(kFormDepthLimit, fmt::format("form xobject {} is nested deeper than {} forms",
                                                   id.number, budget_.max_form_depth));
      return;
    }
    if (budget_.forms_entered >= budget_.max_forms || budget_.operations >= budget_.max_operations) {
      budget_.exhausted = true;
      return;
    }
    ++budget_.forms_entered;
    const std::shared_ptr<const FormData> data = form_data(it->second.id);
    if (!data) return;
    Frame child;
    child.ops = data->ops;
    // A form without resources of its own draws with those of its caller.
    child.resources = data->resources ? data->resources : f.resources;
    child.form = true;
    child.form_id = id;
    child.depth = depth;
    child.g.ctm = data->matrix.then(f.g.ctm);
    child.g.th = f.g.th;
    child.g.ts = f.g.ts;
    child.g.tr = f.g.tr;
    child.g.paint = f.g.paint;
    child.g.fill_white = f.g.fill_white;
    child.g.line_width = f.g.line_width;
    if (options_.clip_forms() && !f.form && data->bbox) {
      const auto& b = *data->bbox;
      const Matrix& m = child.g.ctm;
      const float xs[4] = {m.x(b[0], b[1]), m.x(b[2], b[1]), m.x(b[0], b[3]), m.x(b[2], b[3])};
      const float ys[4] = {m.y(b[0], b[1]), m.y(b[2], b[1]), m.y(b[0], b[3]), m.y(b[2], b[3])};
      const std::array<float, 4> box{*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
                                     *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4)};
      if (std::all_of(box.begin(), box.end(), [](float v) { return std::isfinite(v); })) child.box = box;
      child.first_item = result_.items.size();
    }
    clip_saves_.push_back(save_clip());
    frames_.push_back(std::move(child));  // `f` is not used after this
  }

  std::shared_ptr<const FormData> form_data(object::ObjectId id) {
    const auto cached = forms_.find(id);
    if (cached != forms_.end()) return cached->second;
    std::shared_ptr<const FormData> data;
    forms_.emplace(id, nullptr);  // a failing form stays failed for the page
    if (doc_ == nullptr) return nullptr;
    const object::Object stream = doc_->object(id);
    if (!stream.is_stream()) return nullptr;
    ContentBudget& content = budget_.content_budget();
    const std::uint64_t left = content.allowance(id, kMaxContentBytes);
    FormParses* parses = budget_.form_parses;
    std::shared_ptr<const ContentOps> ops;
    if (const auto kept = parses != nullptr ? parses->kept.find(id) : decltype(parses->kept)::iterator{};
        parses != nullptr && kept != parses->kept.end() && kept->second.first <= left)
      ops = kept->second.second;
    const auto decoded = ops ? object::Decoded{} : stream.decode(static_cast<std::size_t>(left));
    if (!ops && !decoded.data) {
      if (decoded.failure == object::DecodeFailure::LimitExceeded) {
        if (left < kMaxContentBytes) budget_.exhausted = true;
        warn(fmt::format("form xobject {}: skipping — content stream exceeds {} decompressed bytes",
                         id.number, kMaxContentBytes));
        note_form_limit(
            kContentBytesLimit,
            left < kMaxContentBytes
                ? fmt::format("form xobject {}: the document's content streams exceed {} "
                              "decompressed bytes",
                              id.number, kDocumentContentBytes)
                : fmt::format("form xobject {} exceeds {} decompressed bytes", id.number, kMaxContentBytes));
      }
      return nullptr;
    }
    if (!ops) {
      content.charge(id, decoded.data->size());
      auto parsed = decode_content_streams(*decoded.data, kMaxOperations);
      if (parsed.kind == DecodedKind::TooManyOperations) {
        note_form_limit(kOperationsLimit,
                        fmt::format("form xobject {} exceeds {} operations", id.number, kMaxOperations));
      } else if (parsed.kind == DecodedKind::TooDeep) {
        note_form_limit(kOperandNestingLimit, fmt::format("form xobject {}: {}", id.number, parsed.message));
      }
      if (parsed.kind != DecodedKind::Operations) return nullptr;
      ops = std::make_shared<const ContentOps>(std::move(parsed.content));
      if (parses != nullptr && !parses->drawn.insert(id).second)
        parses->kept.emplace(id, std::pair{std::uint64_t{decoded.data->size()}, ops});
    }
    auto form = std::make_shared<FormData>();
    form->ops = ops;
    const object::Object resources = stream.get("/Resources");
    if (resources.is_dictionary()) {
      auto res = std::make_shared<Resources>();
      res->fonts = load_font_set(doc_, resources.get("/Font"), font_cache_, document_fonts_);
      collect_paint_resources(resources, res->paint);
      collect_xobjects(resources, res->xobjects);
      form->resources = std::move(res);
    }
    const object::Object matrix = stream.get("/Matrix");
    if (matrix.is_array() && matrix.array_size() >= 6) {
      float v[6];
      for (std::size_t i = 0; i < 6; ++i) {
        const auto n = matrix.array_item(i).number_value();
        v[i] = n ? static_cast<float>(*n) : (i == 0 || i == 3 ? 1.0f : 0.0f);
      }
      form->matrix = Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
    }
    if (const object::Object bbox = stream.get("/BBox"); bbox.is_array() && bbox.array_size() >= 4) {
      std::array<float, 4> b{};
      bool ok = true;
      for (std::size_t i = 0; i < 4 && ok; ++i) {
        const auto n = bbox.array_item(i).number_value();
        ok = n.has_value();
        if (ok) b[i] = static_cast<float>(*n);
      }
      if (ok)
        form->bbox = std::array<float, 4>{std::min(b[0], b[2]), std::min(b[1], b[3]), std::max(b[0], b[2]),
                                          std::max(b[1], b[3])};
    }
    data = form;
    forms_[id] = data;
    return data;
  }

  // A form left out by a limit: the page keeps the rest, and says so.
  void note_form_limit(std::string_view limit, std::string detail) {
    if (result_.form_limit) return;
    result_.form_limit = LimitHit{page_, limit, fmt::format("page {}: {}", page_, detail), true};
  }

  void finish() {
    if (budget_.exhausted) {
      warn(
          fmt::format("page {}: Form XObject expansion truncated (invocation or operation budget reached); "
                      "nested form text may be incomplete",
                      page_));
      note_form_limit(budget_.forms_entered >= budget_.max_forms ? kFormsLimit : kOperationsLimit,
                      "form expansion over its budget");
    }
    // Codes a font's map leaves out cost only those glyphs: the page keeps
    // what its maps read, and goes to OCR as a whole only when its text
    // comes from fonts without any map, or when nothing of it reads.
    result_.gid_encoded = result_.unmapped_font_glyphs > result_.readable_chars ||
                          (result_.readable_chars == 0 && result_.unreadable_glyphs > 0);
    reorder_rtl_texts();
    fill_run_gaps();
    clip_pass();
    drop_repeated_runs();
    result_.rectangles = paths_.rectangles();
    result_.segments = paths_.segments();
    result_.stroked = paths_.stroked();
    filled_ = paths_.filled_rectangles();
    turn_page();
    mark_decorations(result_.items, page_, result_.stroked, filled_);
    if (options_.weight_rule()) {
      for (TextItem& item : result_.items) {
        if (item.font_weight && *item.font_weight >= options_.weight_threshold()) {
          item.bold = true;
          item.bold_source = std::min<std::uint8_t>(item.bold_source.value_or(255), 2);
        }
      }
    }
    if (!options_.font_usage()) {
      result_.font_usage.clear();
      result_.usage_fonts.clear();
    }
    record_item_clips();
    drop_vertical_rules(read_vertical_text(result_.items, item_clips_, protected_));
    // Cell borders, on pages read as drawn (a turned page's shapes stay put).
    std::vector<VerticalRule> rules;
    for (const StrokedSegment& s : result_.rotation == 0 ? result_.stroked : std::vector<StrokedSegment>{}) {
      if (std::fabs(s.x1 - s.x0) <= 0.5f && std::fabs(s.y1 - s.y0) > 1.0f)
        rules.push_back({0.5f * (s.x0 + s.x1), std::min(s.y0, s.y1), std::max(s.y0, s.y1)});
    }
    for (const PageRect& r : result_.rotation == 0 ? paths_.stroked_rectangles() : std::vector<PageRect>{}) {
      const float y0 = std::min(r.y, r.y + r.height), y1 = std::max(r.y, r.y + r.height);
      if (!(y1 - y0 > 1.0f) || in_vertical_region(r.x, y0, r.x + r.width, y1)) continue;
      rules.push_back({r.x, y0, y1});
      rules.push_back({r.x + r.width, y0, y1});
    }
    result_.items = mark_scripts(
        merge_page_items(std::move(result_.items), std::move(item_clips_), protected_, std::move(rules)));
    std::size_t repeated = 0;
    const std::vector<bool> again = repeated_runs(result_.items, repeated);
    if (repeated > 0) {
      std::size_t i = 0;
      std::erase_if(result_.items, [&](const TextItem&) { return again[i++]; });
    }
    // A page full of small shapes is a drawing, not a list.
    if (result_.rotation == 0 && shapes_.size() <= kMaxShapes) add_shape_bullets(result_.items, shapes_);
  }

  // The rules between columns of vertical writing part no cells: the
  // columns are laid out across now.
  void drop_vertical_rules(std::vector<VerticalRegion> regions) {
    vertical_regions_ = std::move(regions);
    if (vertical_regions_.empty()) return;
    const auto within = [&](float x0, float y0, float x1, float y1) {
      return in_vertical_region(x0, y0, x1, y1);
    };
    std::erase_if(result_.segments, [&](const Segment& s) { return within(s.x0, s.y0, s.x1, s.y1); });
    std::erase_if(result_.stroked, [&](const StrokedSegment& s) { return within(s.x0, s.y0, s.x1, s.y1); });
    std::erase_if(result_.rectangles,
                  [&](const PageRect& r) { return within(r.x, r.y, r.x + r.width, r.y + r.height); });
  }

  // The word gaps between digits of the run just emitted, in page space,
  // for runs on an upright forward baseline without right-to-left letters.
  // A gap is kept as the ordinal of its space among the text's spaces, so
  // the item's own cleaning of the text (ligatures spelled out) keeps it.
  void note_run_gaps(const Frame& f, const Matrix& start, const std::string& raw,
                     const std::vector<RunGap>& gaps) {
    const TextItem& item = result_.items.back();
    const Matrix t = start.then(f.g.ctm);
    if (!(t.a > 0) || std::fabs(t.b) > 0.01f * t.a || std::fabs(t.c) > 0.01f * std::fabs(t.d) ||
        has_rtl_letter(item.text) || page_gaps_.size() + gaps.size() > kMaxPageGaps ||
        std::count(raw.begin(), raw.end(), ' ') != std::count(item.text.begin(), item.text.end(), ' '))
      return;
    std::size_t spaces = 0, at = 0;
    for (const auto& g : gaps) {
      // The text may have changed round the gap since (an accent composed).
      if (g.offset < at || g.offset == 0 || g.offset + 1 >= raw.size() || raw[g.offset] != ' ' ||
          !is_ascii_digit(raw[g.offset - 1]) || !is_ascii_digit(raw[g.offset + 1]))
        continue;
      spaces +=
          static_cast<std::size_t>(std::count(raw.begin() + static_cast<std::ptrdiff_t>(at),
                                              raw.begin() + static_cast<std::ptrdiff_t>(g.offset), ' '));
      at = g.offset;
      page_gaps_.push_back({result_.items.size() - 1, spaces, t.x(g.from * f.g.th, 0), t.x(g.to * f.g.th, 0),
                            item.y, std::fabs(item.font_size), item.x});
    }
  }

  // A mark drawn on its own into the gap a run left for it between two
  // digits (a date's dash or a time's colon that a producer takes from
  // another font than the digits) takes that gap's place in the run's text.
  void fill_run_gaps() {
    if (page_gaps_.empty()) return;
    const auto key = [](float y) { return ostrel::base::saturating_cast<std::int32_t>(std::round(y)); };
    std::map<std::int32_t, std::vector<std::size_t>> rows;
    for (std::size_t g = 0; g < page_gaps_.size(); ++g) rows[key(page_gaps_[g].y)].push_back(g);
    std::vector<bool> used(page_gaps_.size(), false), out(result_.items.size(), false);
    std::map<std::size_t, std::vector<std::pair<std::size_t, std::string>>> fills;
    std::size_t removed = 0;
    for (std::size_t a = 0; a < result_.items.size(); ++a) {
      const TextItem& it = result_.items[a];
      const std::size_t lead = it.text.find_first_not_of(' ');
      if (lead == std::string::npos || it.kind != ItemKind::Text || it.rotation != 0) continue;
      const std::string mark = it.text.substr(lead, it.text.find_last_not_of(' ') + 1 - lead);
      std::size_t chars = 0;
      bool plain_mark = mark.size() <= 8;
      for (std::size_t k = 0; plain_mark && k < mark.size();) {
        std::size_t len = 0;
        const char32_t c = ostrel::base::decode_utf8(mark, k, &len);
        plain_mark = ++chars <= 2 && !u_isalnum(static_cast<UChar32>(c)) && c != ' ';
        k += std::max<std::size_t>(len, 1);
      }
      if (!plain_mark) continue;
      for (int dy = -1; dy <= 1 && !out[a]; ++dy) {
        const auto row = rows.find(key(it.y) + dy);
        if (row == rows.end()) continue;
        for (std::size_t g : row->second) {
          const PageGap& gap = page_gaps_[g];
          const float size = gap.size;
          if (used[g] || gap.item == a || gap.item >= result_.items.size() || !(size > 0)) continue;
          const TextItem& run = result_.items[gap.item];
          if (run.x != gap.item_x || std::fabs(it.y - gap.y) > 0.15f * size) continue;
          const float ratio = std::fabs(it.font_size) / size;
          if (ratio < 0.7f || ratio > 1.4f) continue;
          const float tol = 0.15f * size;
          if (it.x < gap.x0 - tol || it.x + it.width > gap.x1 + tol || it.width < 0.5f * (gap.x1 - gap.x0))
            continue;
          used[g] = true;
          out[a] = true;
          ++removed;
          fills[gap.item].emplace_back(gap.space, mark);
          break;
        }
      }
    }
    for (auto& [i, list] : fills) {
      std::string& t = result_.items[i].text;
      std::sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
      for (const auto& [space, mark] : list) {
        std::size_t seen = 0, at = std::string::npos;
        for (std::size_t k = 0; k < t.size(); ++k) {
          if (t[k] != ' ') continue;
          if (seen++ == space) {
            at = k;
            break;
          }
        }
        if (at != std::string::npos) t.replace(at, 1, mark);
      }
    }
    page_gaps_.clear();
    if (removed > 0) erase_items(out, removed);
  }

  // Right-to-left runs drawn on a forward baseline hold their glyphs in
  // visual order: their texts are put into reading order once here, so that
  // later steps must not reverse them again.
  void reorder_rtl_texts() {
    const std::uint8_t turn = page_turn();
    if (turn != 0) {
      const auto& forward = turn == 1 ? rtl_up_items_ : rtl_down_items_;
      rtl_items_.insert(rtl_items_.end(), forward.begin(), forward.end());
    }
    const std::vector<bool> rtl_lines = rtl_lines_of_mixed_runs();
    const std::vector<std::vector<bool>> kept = brackets_turned_across_runs();
    for (std::size_t k = 0; k < rtl_items_.size(); ++k) {
      const std::size_t i = rtl_items_[k];
      if (i >= result_.items.size()) continue;
      TextItem& item = result_.items[i];
      item.text = bidi::reorder_rtl_string(item.text, bidi::mostly_rtl(item.text) || rtl_lines[k], kept[k]);
    }
    result_.logical_order = !rtl_items_.empty() || drawn_logical_;
  }

  // Brackets turned as a reader sees them (see bidi::turned_brackets) whose
  // partner stands in another run of the line: LibreOffice draws "[المصدر:"
  // and "]" as two runs round the Latin "BBC News". Per entry of
  // `rtl_items_`, a flag per code point of its text (empty for none).
  std::vector<std::vector<bool>> brackets_turned_across_runs() const {
    std::vector<std::vector<bool>> out(rtl_items_.size());
    std::vector<std::size_t> runs;  // entries of `rtl_items_`, upright, by baseline then x
    for (std::size_t k = 0; k < rtl_items_.size(); ++k) {
      const std::size_t i = rtl_items_[k];
      if (i < result_.items.size() && upright(result_.items[i].rotation) && result_.items[i].font_size > 0)
        runs.push_back(k);
    }
    const auto item = [&](std::size_t k) -> const TextItem& { return result_.items[rtl_items_[k]]; };
    std::stable_sort(runs.begin(), runs.end(), [&](std::size_t a, std::size_t b) {
      return ostrel::base::total_less(item(a).y, item(b).y);
    });
    std::size_t from = 0;
    while (from < runs.size()) {
      const TextItem& first = item(runs[from]);
      std::size_t to = from + 1;
      while (to < runs.size() && std::fabs(item(runs[to]).y - first.y) <= 0.2f * first.font_size) ++to;
      if (to - from >= 2) {
        std::vector<std::size_t> line(runs.begin() + static_cast<std::ptrdiff_t>(from),
                                      runs.begin() + static_cast<std::ptrdiff_t>(to));
        std::stable_sort(line.begin(), line.end(), [&](std::size_t a, std::size_t b) {
          return ostrel::base::total_less(item(a).x, item(b).x);
        });
        std::u32string chars;
        std::vector<std::size_t> starts;
        for (std::size_t k : line) {
          starts.push_back(chars.size());
          chars += code_points(item(k).text);
          chars.push_back(U' ');
        }
        const std::vector<bool> turned = bidi::turned_brackets(chars);
        for (std::size_t n = 0; n < line.size(); ++n) {
          const std::size_t end = n + 1 < line.size() ? starts[n + 1] - 1 : chars.size() - 1;
          if (std::none_of(turned.begin() + static_cast<std::ptrdiff_t>(starts[n]),
                           turned.begin() + static_cast<std::ptrdiff_t>(end), [](bool t) { return t; }))
            continue;
          out[line[n]].assign(turned.begin() + static_cast<std::ptrdiff_t>(starts[n]),
                              turned.begin() + static_cast<std::ptrdiff_t>(end));
        }
      }
      from = to;
    }
    return out;
  }

  // A run in visual order holding more Latin letters than right-to-left
  // ones reads either way round: "Github -ב שפח" is "חפש ב- Github" in a
  // right-to-left line and "Github -חפש ב" in a left-to-right one. It is a
  // right-to-left line when its right end is a right-to-left letter and its
  // left end a Latin one, the page's letters are mostly right-to-left, and it
  // is set flush right with a right-to-left run of its size that starts
  // elsewhere (a column of right-to-left lines). Per entry of `rtl_items_`.
  std::vector<bool> rtl_lines_of_mixed_runs() const {
    std::vector<bool> out(rtl_items_.size(), false);
    const auto strong = [](std::string_view text, bool last) {
      const std::u32string chars = code_points(text);
      for (std::size_t k = 0; k < chars.size(); ++k) {
        const char32_t c = chars[last ? chars.size() - 1 - k : k];
        const auto d = u_charDirection(static_cast<UChar32>(c));
        if (d == U_LEFT_TO_RIGHT) return 1;
        if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return 2;
      }
      return 0;
    };
    std::vector<std::size_t> mixed;
    for (std::size_t k = 0; k < rtl_items_.size(); ++k) {
      const std::size_t i = rtl_items_[k];
      if (i >= result_.items.size()) continue;
      const TextItem& it = result_.items[i];
      if (!bidi::mostly_rtl(it.text) && strong(it.text, false) == 1 && strong(it.text, true) == 2)
        mixed.push_back(k);
    }
    // A few such runs a page: a page of thousands is no column of lines.
    if (mixed.empty() || mixed.size() > 64) return out;
    std::size_t rtl = 0, ltr = 0;
    for (const TextItem& it : result_.items) {
      if (it.page != page_ || it.kind != ItemKind::Text) continue;
      std::size_t pos = 0;
      while (pos < it.text.size()) {
        std::size_t len = 0;
        const char32_t c = ostrel::base::decode_utf8(it.text, pos, &len);
        if (len == 0) break;
        pos += len;
        const auto d = u_charDirection(static_cast<UChar32>(c));
        rtl += d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
        ltr += d == U_LEFT_TO_RIGHT;
      }
    }
    if (!(rtl > ltr)) return out;
    for (std::size_t k : mixed) {
      const TextItem& it = result_.items[rtl_items_[k]];
      const float size = std::fabs(it.font_size);
      if (!(size > 0) || !(it.width > 0)) continue;
      for (std::size_t j : rtl_items_) {
        if (j >= result_.items.size()) continue;
        const TextItem& o = result_.items[j];
        if (&o == &it || !bidi::mostly_rtl(o.text) || !(o.width > 0) ||
            !(std::fabs(std::fabs(o.font_size) - size) <= 0.1f * size))
          continue;
        if (std::fabs((o.x + o.width) - (it.x + it.width)) <= 0.2f * size &&
            std::fabs(o.x - it.x) >= 0.5f * size) {
          out[k] = true;
          break;
        }
      }
    }
    return out;
  }

  // 0 when the page stays as drawn; 1 when its text runs up the page, 2
  // when it runs down.
  std::uint8_t page_turn() const {
    const std::uint64_t v = ccw_ + cw_;
    const std::uint64_t t = v + horizontal_;
    if (!(t >= 2 && 3 * v >= 2 * t && ccw_ != cw_)) return 0;
    return ccw_ > cw_ ? 1 : 2;
  }

  void turn_page() {
    const std::uint8_t code = page_turn();
    if (code == 0) return;
    result_.rotation = code;
    const auto turn = [code](float x0, float y0, float x1, float y1, float& x, float& y) {
      if (code == 1) {
        x = y0;
        y = -x1;
      } else {
        x = -y1;
        y = x0;
      }
    };
    for (TextItem& item : result_.items) {
      const float x0 = std::min(item.x, item.x + item.width);
      const float x1 = std::max(item.x, item.x + item.width);
      const float y0 = std::min(item.y, item.y + item.height);
      const float y1 = std::max(item.y, item.y + item.height);
      turn(x0, y0, x1, y1, item.x, item.y);
      item.width = y1 - y0;
      item.height = x1 - x0;
      if (item.kind == ItemKind::Text) {
        float r = std::fmod(item.rotation + (code == 1 ? -90.0f : 90.0f), 360.0f);
        if (r < 0) r += 360.0f;
        if (r >= 360.0f) r = 0;
        item.rotation = r;
      }
    }
    const auto point = [code](float& x, float& y) {
      const float ox = x;
      if (code == 1) {
        x = y;
        y = -ox;
      } else {
        x = -y;
        y = ox;
      }
    };
    for (PageRect& r : filled_) {
      const float x0 = std::min(r.x, r.x + r.width);
      const float x1 = std::max(r.x, r.x + r.width);
      const float y0 = std::min(r.y, r.y + r.height);
      const float y1 = std::max(r.y, r.y + r.height);
      turn(x0, y0, x1, y1, r.x, r.y);
      r.width = y1 - y0;
      r.height = x1 - x0;
    }
    for (PageRect& r : result_.rectangles) {
      const float x0 = std::min(r.x, r.x + r.width);
      const float x1 = std::max(r.x, r.x + r.width);
      const float y0 = std::min(r.y, r.y + r.height);
      const float y1 = std::max(r.y, r.y + r.height);
      turn(x0, y0, x1, y1, r.x, r.y);
      r.width = y1 - y0;
      r.height = x1 - x0;
    }
    for (Segment& s : result_.segments) {
      point(s.x0, s.y0);
      point(s.x1, s.y1);
    }
    for (FontUsage& u : result_.font_usage) {
      if (!u.positioned) continue;
      float x = u.x + u.width / 2;
      point(x, u.y);
      u.x = x;
      u.width = 0;
    }
    for (StrokedSegment& s : result_.stroked) {
      point(s.x0, s.y0);
      point(s.x1, s.y1);
    }
  }

  const object::Document* doc_;
  std::uint32_t page_;
  InterpretOptions options_;
  FontCache& font_cache_;
  const fonts::DocumentFonts* document_fonts_;
  ExpansionBudget& budget_;
  PathState paths_;
  static constexpr std::size_t kMaxShapes = 2000;
  std::vector<ShapeMark> shapes_;
  std::vector<PageRect> filled_;
  PageRun result_;
  ClipState clip_;
  std::vector<ClipState> clip_stack_;
  std::size_t clip_overflow_ = 0;
  PathKind path_kind_ = PathKind::None;
  ClipState path_rect_;
  FillRegions fills_;
  bool clip_pending_ = false;
  bool text_clip_ = false;
  bool last_has_clip_ = false;
  ClipState last_clip_;
  std::vector<ClipSave> clip_saves_;     // one per form being drawn
  std::vector<std::uint32_t> tj_elems_;  // the elements of the array being shown
  std::vector<TjElement> tj_;
  struct UsageClip {
    ItemClip clip;
    float x0, y0, x1, y1;
  };
  std::vector<std::pair<std::size_t, UsageClip>> usage_clips_;  // font usage records under a clip
  std::vector<ItemClip> item_clips_;
  std::vector<bool> protected_;  // items made from replacement text
  std::vector<VerticalRegion> vertical_regions_;
  // The page's item count right after its last upright run was shown.
  std::size_t row_items_ = 0;

  bool in_vertical_region(float x0, float y0, float x1, float y1) const {
    return std::any_of(vertical_regions_.begin(), vertical_regions_.end(), [&](const VerticalRegion& r) {
      return std::min(x0, x1) >= r.x0 && std::max(x0, x1) <= r.x1 && std::min(y0, y1) >= r.y0 &&
             std::max(y0, y1) <= r.y1;
    });
  }
  std::unordered_map<std::string, std::uint32_t> usage_index_;
  std::unordered_map<const ExtractFont*, float> gap_thresholds_;
  mutable std::shared_ptr<const Resources> font_resources_;
  mutable std::string font_key_;
  mutable const ExtractFont* font_ = nullptr;
  std::shared_ptr<const Resources> decoder_resources_;
  std::optional<fonts::FontDecoder> decoder_;
  LastGlyph last_glyph_;
  UsageDelta usage_delta_;
  // Keyed by the string's bytes and length packed into one number.
  using DecodeMemo = std::unordered_map<std::uint64_t, MemoEntry>;
  std::map<std::pair<const Resources*, std::string>, DecodeMemo> memos_;
  const Resources* memo_resources_ = nullptr;
  std::string memo_key_;
  DecodeMemo* memo_ = nullptr;
  std::vector<Frame> frames_;
  std::vector<MarkedEntry> marked_;
  std::size_t marked_overflow_ = 0;
  ActualSpan span_;
  Matrix span_start_;
  std::map<object::ObjectId, std::shared_ptr<const FormData>> forms_;
  std::vector<std::size_t> rtl_items_, mirrored_rtl_items_, rtl_up_items_, rtl_down_items_;
  // Runs drawn leftwards in logical order need no reordering.
  bool emitting_logical_ = false, drawn_logical_ = false;
  // Word gaps left inside runs: the run, which space of its text, the gap's
  // extent and baseline in page space, the run's size and where it starts.
  struct PageGap {
    std::size_t item, space;
    float x0, x1, y, size, item_x;
  };
  static constexpr std::size_t kMaxRunGaps = 4096, kMaxPageGaps = 200000;
  std::vector<PageGap> page_gaps_;
  std::uint64_t horizontal_ = 0, ccw_ = 0, cw_ = 0;
};

object::Object page_resources(const object::Object& page) {
  object::Object node = page;
  for (int i = 0; i < 32 && node.is_dictionary(); ++i) {
    const object::Object r = node.get("/Resources");
    if (r.is_dictionary()) return r;
    node = node.get("/Parent");
  }
  return {};
}

std::vector<object::Object> content_streams(const object::Object& page) {
  const object::Object contents = page.get("/Contents");
  std::vector<object::Object> streams;
  if (contents.is_stream()) {
    streams.push_back(contents);
  } else if (contents.is_array()) {
    const std::size_t n = std::min<std::size_t>(contents.array_size(), 100'000);
    for (std::size_t i = 0; i < n; ++i) streams.push_back(contents.array_item(i));
  }
  return streams;
}

// The page's content streams, each followed by a line feed. Fails when the
// content passes the page's limit (false) or what the document has left (true).
// With `again`, a stream counted before this page and read whole once more
// is counted again, unless listed in `fresh`.
std::expected<std::string, bool> fetch_content(const object::Object& page, ContentBudget& budget,
                                               bool again = false,
                                               const std::set<object::ObjectId>* fresh = nullptr) {
  std::string out;
  const std::vector<object::Object> streams = content_streams(page);
  std::size_t skipped = 0;  // white space left out, still counted against the page's limit
  for (std::size_t k = 0; k < streams.size(); ++k) {
    const object::Object& s = streams[k];
    if (!s.is_stream()) continue;
    const std::size_t left = kMaxContentBytes - out.size() - skipped;
    const auto id = s.reference();
    const std::uint64_t allowance = budget.allowance(id, left);
    if (const ContentBudget::Blanks* b = budget.blanks(id)) {
      if (const auto head = ContentBudget::to_read(*b, out, k + 1 == streams.size())) {
        if (b->size > allowance) return std::unexpected(allowance < left);
        if (b->size + 1 > left) return std::unexpected(false);
        budget.charge(id, b->size);
        if (head->empty()) {
          skipped += static_cast<std::size_t>(b->size) + 1;
        } else {
          out += *head;
          out.push_back('\n');
          skipped += static_cast<std::size_t>(b->size) - head->size();
        }
        continue;
      }
    }
    const bool reread = again && budget.counted(id) && (fresh == nullptr || !fresh->contains(*id));
    const std::uint64_t cap = reread ? budget.allowance_again(left) : allowance;
    auto d = s.decode(static_cast<std::size_t>(cap));
    if (d.failure == object::DecodeFailure::LimitExceeded) return std::unexpected(cap < left);
    if (!d.data) continue;
    if (d.data->size() + 1 > left) return std::unexpected(false);
    if (reread) budget.charge_again(d.data->size());
    budget.charge(id, d.data->size());
    budget.note_decoded(id, *d.data);
    if (out.empty()) {
      out = std::move(*d.data);
    } else {
      out += *d.data;
    }
    out.push_back('\n');
  }
  return out;
}

}  // namespace

struct ParsedContent {
  DecodedKind kind = DecodedKind::Operations;
  std::shared_ptr<const ContentOps> content;
  std::string message;
  std::size_t operations = 0;
};

namespace {

std::shared_ptr<const ParsedContent> parse_content(std::string_view bytes) {
  std::string stripped;
  if (bytes.find('%') != std::string_view::npos) {
    stripped = strip_content_comments(bytes);
    bytes = stripped;
  }
  auto decoded = decode_content_streams(bytes, kMaxOperations);
  auto out = std::make_shared<ParsedContent>();
  out->kind = decoded.kind;
  out->message = std::move(decoded.message);
  out->operations = decoded.operations;
  if (decoded.kind == DecodedKind::Operations)
    out->content = std::make_shared<const ContentOps>(std::move(decoded.content));
  return out;
}

}  // namespace

// A stream parsed on its own, for the pages that draw it among others.
struct StreamPiece {
  std::uint64_t size = 0;  // decoded
  std::shared_ptr<const ContentOps> ops;
  std::size_t operations = 0;
  bool closed = false;  // the content after it reads as it would alone
};

namespace {

// `bytes` ends in the line feed that follows a stream within a page.
std::shared_ptr<StreamPiece> parse_piece(std::string_view bytes, std::uint64_t size) {
  const bool comments_closed = comments_close(bytes);
  std::string stripped;
  if (bytes.find('%') != std::string_view::npos) {
    stripped = strip_content_comments(bytes);
    bytes = stripped;
  }
  auto decoded = decode_content_streams(bytes, kMaxOperations);
  if (decoded.kind != DecodedKind::Operations) return nullptr;
  auto piece = std::make_shared<StreamPiece>();
  piece->size = size;
  piece->operations = decoded.operations;
  piece->closed = comments_closed && decoded.closed;
  piece->ops = std::make_shared<const ContentOps>(std::move(decoded.content));
  return piece;
}

// One page's operations from its streams' own, as parsing them joined reads.
std::shared_ptr<const ParsedContent> join_pieces(
    const std::vector<std::shared_ptr<const StreamPiece>>& pieces) {
  auto out = std::make_shared<ParsedContent>();
  std::size_t operations = 0;
  for (const auto& p : pieces) operations += p->operations;
  if (operations > kMaxOperations) {
    out->kind = DecodedKind::TooManyOperations;
    out->operations = kMaxOperations + 1;  // where counting the joined content stops
    return out;
  }
  out->operations = operations;
  if (pieces.size() == 1) {
    out->content = pieces.front()->ops;
    return out;
  }
  auto joined = std::make_shared<ContentOps>();
  std::size_t operands = 0;
  for (const auto& p : pieces) operands += p->ops->operands.size();
  joined->operands.reserve(operands);
  joined->operations.reserve(operations);
  for (const auto& p : pieces) {
    const auto base = static_cast<std::uint32_t>(joined->operands.size());
    joined->operands.insert(joined->operands.end(), p->ops->operands.begin(), p->ops->operands.end());
    for (const Operation& op : p->ops->operations) {
      Operation o = op;
      o.first += base;
      o.end += base;
      joined->operations.push_back(std::move(o));
    }
  }
  out->content = std::move(joined);
  return out;
}

// The page's operations made of its streams parsed alone, those that other
// pages draw too parsed once; none when a stream before the last leaves
// something open (its parsing then depends on the page).
std::optional<std::expected<std::shared_ptr<const ParsedContent>, bool>> read_pieces(
    const object::Object& page, ContentBudget& budget, ContentCache& cache,
    std::set<object::ObjectId>& fresh) {
  const std::vector<object::Object> streams = content_streams(page);
  bool any = false;
  for (const object::Object& s : streams) {
    const auto id = s.reference();
    if (!id || !cache.stream_uses.contains(*id)) continue;
    any = true;
    if (const auto it = cache.pieces.find(*id); it != cache.pieces.end() && !it->second->closed)
      return std::nullopt;
  }
  if (!any) return std::nullopt;
  std::vector<std::shared_ptr<const StreamPiece>> pieces;
  std::vector<object::ObjectId> drawn;
  std::size_t used = 0;
  for (const object::Object& s : streams) {
    if (!s.is_stream()) continue;
    const std::size_t left = kMaxContentBytes - used;
    const auto id = s.reference();
    const std::uint64_t allowance = budget.allowance(id, left);
    const bool shared = id && cache.stream_uses.contains(*id);
    std::shared_ptr<const StreamPiece> piece;
    if (shared) {
      drawn.push_back(*id);
      if (const auto it = cache.pieces.find(*id); it != cache.pieces.end()) piece = it->second;
    }
    if (piece) {
      // Parsed once, but drawn again: counted as if this page had a copy
      // of its own, so that its items stay within the document's budget.
      const std::uint64_t cap = budget.allowance_again(left);
      if (piece->size > cap) return std::unexpected(cap < left);
      if (piece->size + 1 > left) return std::unexpected(false);
      budget.charge_again(piece->size);
    } else {
      auto d = s.decode(static_cast<std::size_t>(allowance));
      if (d.failure == object::DecodeFailure::LimitExceeded) return std::unexpected(allowance < left);
      if (!d.data) continue;
      const std::uint64_t size = d.data->size();
      if (size + 1 > left) return std::unexpected(false);
      if (id && !budget.counted(id)) fresh.insert(*id);
      budget.charge(id, size);
      budget.note_decoded(id, *d.data);
      d.data->push_back('\n');
      auto parsed = parse_piece(*d.data, size);
      if (!parsed) return std::nullopt;
      if (shared) {
        // Whether it closes is all a later page needs of one that does not.
        if (!parsed->closed) {
          auto verdict = std::make_shared<StreamPiece>(*parsed);
          verdict->ops = std::make_shared<const ContentOps>();
          cache.pieces.emplace(*id, std::move(verdict));
        } else {
          cache.pieces.emplace(*id, parsed);
        }
      }
      piece = std::move(parsed);
    }
    used += static_cast<std::size_t>(piece->size) + 1;
    pieces.push_back(std::move(piece));
  }
  for (std::size_t k = 0; k + 1 < pieces.size(); ++k)
    if (!pieces[k]->closed) return std::nullopt;
  std::sort(drawn.begin(), drawn.end());
  drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
  for (const object::ObjectId id : drawn) {
    const auto it = cache.stream_uses.find(id);
    if (--it->second > 0) continue;
    cache.stream_uses.erase(it);
    cache.pieces.erase(id);
  }
  if (pieces.empty()) return parse_content(std::string_view{});
  return join_pieces(pieces);
}

// The page's operations; pages drawing a stream among others share its
// parsing, or count each further reading of it.
std::expected<std::shared_ptr<const ParsedContent>, bool> read_page_content(const object::Object& page,
                                                                            ContentBudget& budget,
                                                                            ContentCache* cache) {
  std::set<object::ObjectId> fresh;
  if (cache != nullptr && !cache->stream_uses.empty()) {
    if (auto pieced = read_pieces(page, budget, *cache, fresh)) return std::move(*pieced);
  }
  const bool again = cache != nullptr && !cache->stream_uses.empty();
  auto content = fetch_content(page, budget, again, &fresh);
  if (!content) return std::unexpected(content.error());
  return parse_content(*content);
}

}  // namespace

namespace {

std::expected<PageRun, PdfError> run_parsed(const object::Document* doc, const ParsedContent& decoded,
                                            std::shared_ptr<const Resources> resources,
                                            std::uint32_t page_number, InterpretOptions options,
                                            FontCache& fonts, ExpansionBudget& budget,
                                            const fonts::DocumentFonts* document_fonts,
                                            const PageBox& visible) {
  if (decoded.kind == DecodedKind::TooManyOperations) {
    warn(fmt::format("page {}: skipping extraction — content stream exceeds {} operations", page_number,
                     kMaxOperations));
    PageRun empty;
    empty.limit =
        LimitHit{page_number, kOperationsLimit,
                 fmt::format("page {}: content stream exceeds {} operations", page_number, kMaxOperations)};
    empty.operations = decoded.operations;
    return empty;
  }
  if (decoded.kind == DecodedKind::TooDeep) {
    warn(fmt::format("page {}: skipping extraction — {}", page_number, decoded.message));
    PageRun empty;
    empty.limit =
        LimitHit{page_number, kOperandNestingLimit, fmt::format("page {}: {}", page_number, decoded.message)};
    empty.operations = decoded.operations;
    return empty;
  }
  if (decoded.kind == DecodedKind::Failed) return std::unexpected(PdfError::parse(decoded.message));
  const std::uint64_t before = budget.operations;
  Interpreter interpreter(doc, page_number, options, fonts, budget, document_fonts);
  PageRun run = interpreter.run(decoded.content, std::move(resources), visible);
  run.operations = decoded.operations + (budget.operations - before);
  return run;
}

std::expected<PageRun, PdfError> run_bytes(const object::Document* doc, std::string_view bytes,
                                           std::shared_ptr<const Resources> resources,
                                           std::uint32_t page_number, InterpretOptions options,
                                           FontCache& fonts, ExpansionBudget& budget,
                                           const fonts::DocumentFonts* document_fonts,
                                           const PageBox& visible) {
  return run_parsed(doc, *parse_content(bytes), std::move(resources), page_number, options, fonts, budget,
                    document_fonts, visible);
}

// The size that most of the page's characters are set in.
float commonest_size(const std::vector<TextItem>& items) {
  std::map<std::int32_t, std::size_t> chars;
  for (const TextItem& it : items) {
    if (it.kind == ItemKind::Text && !it.field_content && it.font_size > 0)
      chars[static_cast<std::int32_t>(std::lround(it.font_size * 10))] += it.text.size();
  }
  std::int32_t best = 0;
  std::size_t most = 0;
  for (const auto& [size, n] : chars) {
    if (n > most) best = size, most = n;
  }
  return static_cast<float>(best) / 10;
}

// Adds a second run of the same page; its fonts are renumbered into the first's.
void append_run(PageRun& into, PageRun&& more) {
  std::vector<TextItem> fields, plain;
  for (TextItem& item : more.items) (item.field_content ? fields : plain).push_back(std::move(item));
  order_as_read(fields);
  place_fields(into.items, 0, into.items.size(), std::move(fields));
  for (TextItem& item : plain) into.items.push_back(std::move(item));
  into.rectangles.insert(into.rectangles.end(), more.rectangles.begin(), more.rectangles.end());
  into.segments.insert(into.segments.end(), more.segments.begin(), more.segments.end());
  into.stroked.insert(into.stroked.end(), more.stroked.begin(), more.stroked.end());
  // The page's verdict is on its text as a whole: a run that reads nothing
  // (a field's appearance in glyphs its map leaves out) does not send the
  // text the page's own content reads to OCR.
  into.unreadable_glyphs += more.unreadable_glyphs;
  into.unmapped_font_glyphs += more.unmapped_font_glyphs;
  into.readable_chars += more.readable_chars;
  into.gid_encoded = into.unmapped_font_glyphs > into.readable_chars ||
                     (into.readable_chars == 0 && into.unreadable_glyphs > 0);
  into.invisible_text_seen = into.invisible_text_seen || more.invisible_text_seen;
  into.light_text_on_unknown_paint = into.light_text_on_unknown_paint || more.light_text_on_unknown_paint;
  into.damaged_text = into.damaged_text || more.damaged_text;
  for (FontUsage& u : more.font_usage) {
    if (u.font >= more.usage_fonts.size()) continue;
    const std::string& name = more.usage_fonts[u.font];
    const auto it = std::find(into.usage_fonts.begin(), into.usage_fonts.end(), name);
    u.font = static_cast<std::uint32_t>(it - into.usage_fonts.begin());
    if (it == into.usage_fonts.end()) into.usage_fonts.push_back(name);
    into.font_usage.push_back(u);
  }
}

}  // namespace

std::vector<object::ObjectId> content_key(const object::Object& page) {
  std::vector<object::ObjectId> key;
  const object::Object contents = page.get("/Contents");
  if (const auto id = contents.reference(); id && contents.is_stream()) {
    key.push_back(*id);
  } else if (contents.is_array()) {
    const std::size_t n = std::min<std::size_t>(contents.array_size(), 100'000);
    for (std::size_t i = 0; i < n; ++i) {
      const auto id = contents.array_item(i).reference();
      if (!id) return {};
      key.push_back(*id);
    }
  }
  return key;
}

std::expected<PageRun, PdfError> interpret_page(const object::Document& document, const object::Object& page,
                                                std::uint32_t page_number, InterpretOptions options,
                                                FontCache& fonts, ExpansionBudget& budget,
                                                const fonts::DocumentFonts* document_fonts,
                                                ResourceCache* shared, ContentCache* parsed) {
  if (!page.is_dictionary()) return std::unexpected(PdfError::parse("page object is not a dictionary"));
  const object::Object res = page_resources(page);
  std::shared_ptr<const Resources> resources;
  const auto shared_id = res.reference();
  if (shared != nullptr && shared_id) {
    if (const auto it = shared->find(*shared_id); it != shared->end()) resources = it->second;
  }
  if (!resources) {
    auto built = std::make_shared<Resources>();
    built->fonts = load_font_set(&document, res.get("/Font"), fonts, document_fonts);
    collect_paint_resources(res, built->paint);
    collect_xobjects(res, built->xobjects);
    resources = built;
    if (shared != nullptr && shared_id) shared->emplace(*shared_id, resources);
  }
  // A page drawn from the same streams as an earlier one takes its parsing.
  std::shared_ptr<const ParsedContent> ops;
  auto* entry = static_cast<std::pair<std::size_t, std::shared_ptr<const ParsedContent>>*>(nullptr);
  std::vector<object::ObjectId> key;
  if (parsed != nullptr && !parsed->entries.empty()) {
    key = content_key(page);
    if (const auto it = parsed->entries.find(key); it != parsed->entries.end()) {
      entry = &it->second;
      ops = entry->second;
    }
  }
  // What is left of the entry once this page has taken or made the parsing.
  const auto used = [&] {
    if (entry == nullptr) return;
    if (--entry->first == 0) {
      parsed->entries.erase(key);
      parsed->entry_bytes.erase(key);
    } else {
      entry->second = ops;
    }
  };
  // Content taken from an earlier page is counted again, as its own.
  ContentBudget& counted = budget.content_budget();
  const std::uint64_t spent = counted.spent();
  auto content = std::expected<std::shared_ptr<const ParsedContent>, bool>{ops};
  if (ops) {
    const std::uint64_t bytes = parsed->entry_bytes[key];
    if (bytes > counted.allowance_again(kMaxContentBytes))
      content = std::unexpected(true);
    else
      counted.charge_again(bytes);
  } else {
    content = read_page_content(page, counted, parsed);
    if (content && entry != nullptr) parsed->entry_bytes[key] = counted.spent() - spent;
  }
  if (!content) {
    const bool document = content.error();
    warn(fmt::format("page {}: skipping extraction — content stream exceeds {} decompressed bytes: {}",
                     page_number, kMaxContentBytes,
                     document ? "the document's content passes its budget" : "decoded content too large"));
    PageRun empty;
    empty.limit = LimitHit{
        page_number, kContentBytesLimit,
        document ? fmt::format("page {}: the document's content streams exceed {} decompressed bytes",
                               page_number, kDocumentContentBytes)
                 : fmt::format("page {}: content stream exceeds {} decompressed bytes", page_number,
                               kMaxContentBytes)};
    empty.limit->document_wide = document;
    return empty;
  }
  WidgetAppearances widgets = widget_appearances(page, resources->xobjects);
  ops = *content;
  used();
  auto run = run_parsed(&document, *ops, resources, page_number, options, fonts, budget, document_fonts,
                        page_box(page));
  if (!run || run->limit) return run;
  run->text_size = commonest_size(run->items);
  // A box or radio before its label shows its state as a mark; its own
  // drawing and its value would only repeat it.
  const auto led = lead_button_marks(run->items, widgets.buttons);
  for (auto k = led.rbegin(); k != led.rend(); ++k) {
    const ButtonWidget& b = widgets.buttons[*k];
    widgets.content.erase(b.begin, b.end - b.begin);
    run->widget_rects.push_back(b.rect);
  }
  if (widgets.content.empty() && widgets.typed.empty()) return run;
  // Annotations are drawn in the page's default space, after its content
  // and whatever state that leaves, against the page's budget.
  auto forms = std::make_shared<Resources>(*resources);
  forms->xobjects.merge(widgets.xobjects);
  const auto draw = [&](const std::string& content, InterpretOptions how) -> std::optional<PageRun> {
    if (content.empty()) return std::nullopt;
    auto drawn =
        run_bytes(&document, content, forms, page_number, how, fonts, budget, document_fonts, std::nullopt);
    if (!drawn) return std::nullopt;
    run->operations += drawn->operations;
    if (drawn->limit) {
      if (!run->form_limit) {
        run->form_limit = std::move(drawn->limit);
        run->form_limit->part_only = true;
      }
      return std::nullopt;
    }
    if (drawn->form_limit && !run->form_limit) run->form_limit = std::move(drawn->form_limit);
    return std::move(*drawn);
  };
  // Typed-on text is the page's own.
  if (auto typed = draw(widgets.typed, options)) append_run(*run, std::move(*typed));
  // A widget's appearance shows only what stands within its rectangle.
  auto drawn = draw(widgets.content, options.with_clipped_forms());
  if (!drawn) return run;
  for (TextItem& it : drawn->items) {
    set_as_field(it, run->text_size);
    // A value written as a UTF-16 text string into a one-byte font shows
    // its byte-order mark as "þÿ" (and each high byte as nothing).
    if (it.text.starts_with("\u00FE\u00FF") && it.text.size() > 4) it.text.erase(0, 4);
  }
  show_list_choices(drawn->items, widgets.lists);
  restore_field_values(drawn->items, widgets.texts);
  // A field's value is read from the field; glyphs of its appearance that
  // no map reads are no text of the page left out. Where no field holds a
  // value, the appearance is all there is, and its losses still count.
  if (std::any_of(widgets.texts.begin(), widgets.texts.end(), [](const TextWidget& w) {
        return w.value.find_first_not_of(" \t\r\n") != std::string::npos;
      })) {
    drawn->unreadable_glyphs = 0;
    drawn->unmapped_font_glyphs = 0;
  }
  // A widget that showed no text (a tick drawn as a path) keeps its value.
  std::vector<std::pair<float, float>> centres;
  centres.reserve(drawn->items.size());
  for (const TextItem& it : drawn->items) centres.emplace_back(it.x + it.width / 2, it.y + it.height / 2);
  std::erase_if(centres, [](const auto& c) { return std::isnan(c.first) || std::isnan(c.second); });
  std::sort(centres.begin(), centres.end());
  const auto shown = [&](const Box& b) {
    for (auto c = std::lower_bound(centres.begin(), centres.end(), std::pair{b.x0 - 1, -INFINITY});
         c != centres.end() && c->first <= b.x1 + 1; ++c) {
      if (c->second >= b.y0 - 1 && c->second <= b.y1 + 1) return true;
    }
    return false;
  };
  for (const Box& b : widgets.rectangles) {
    if (shown(b)) run->widget_rects.push_back(b);
  }
  // A tick set in a font the widget does not name reads as its code
  // ("4" of a dingbat font), and a dingbat ("■", "✔") is only the style the
  // form chose: the checked mark stands for either.
  const auto one_symbol = [](std::string_view t) {
    const auto a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
    if (a == std::string_view::npos) return false;
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(t, a, &len);
    return a + std::max<std::size_t>(len, 1) == b + 1 && c >= 0x2000 && !u_isalnum(static_cast<UChar32>(c));
  };
  std::vector<std::pair<float, std::size_t>> unnamed;  // such glyphs by their centre's x
  for (std::size_t i = 0; i < drawn->items.size(); ++i) {
    const TextItem& it = drawn->items[i];
    if (((it.font.empty() && it.font_key.empty()) || one_symbol(it.text)) &&
        std::isfinite(it.x + it.width / 2))
      unnamed.emplace_back(it.x + it.width / 2, i);
  }
  std::sort(unnamed.begin(), unnamed.end());
  for (std::size_t k = 0; k < widgets.buttons.size() && !unnamed.empty(); ++k) {
    const ButtonWidget& b = widgets.buttons[k];
    if (!b.on || std::binary_search(led.begin(), led.end(), k)) continue;
    for (auto u = std::lower_bound(unnamed.begin(), unnamed.end(), std::pair{b.rect.x0 - 1, std::size_t{0}});
         u != unnamed.end() && u->first <= b.rect.x1 + 1; ++u) {
      TextItem& it = drawn->items[u->second];
      const float cy = it.y + it.height / 2;
      if (cy >= b.rect.y0 - 1 && cy <= b.rect.y1 + 1) it.text = b.radio ? "\u25C9" : "\u2612";
    }
  }
  // An empty box or radio after its label on the label's line (a form's
  // row, a table's cell) that draws only its frame has no value either: its
  // mark stands for it, after the label.
  std::vector<std::pair<float, std::size_t>> own;  // the page's text by its x-height middle
  for (std::size_t i = 0; i < run->items.size(); ++i) {
    const TextItem& it = run->items[i];
    if (it.kind == ItemKind::Text && !it.field_content && std::isfinite(it.y) && std::isfinite(it.x) &&
        it.font_size > 0 && it.width > 0)
      own.emplace_back(it.y + 0.3f * it.font_size, i);
  }
  std::sort(own.begin(), own.end());
  std::vector<std::pair<std::size_t, TextItem>> after;  // label index, mark
  for (std::size_t k = 0; k < widgets.buttons.size(); ++k) {
    const ButtonWidget& b = widgets.buttons[k];
    if (b.on || std::binary_search(led.begin(), led.end(), k) || shown(b.rect)) continue;
    const float cy = (b.rect.y0 + b.rect.y1) / 2, reach = std::max(1.0f, 0.75f * (b.rect.y1 - b.rect.y0));
    std::optional<std::size_t> label;
    for (auto it = std::lower_bound(own.begin(), own.end(), std::pair{cy - reach, std::size_t{0}});
         it != own.end() && it->first <= cy + reach; ++it) {
      const TextItem& t = run->items[it->second];
      const float end = t.x + t.width;
      if (end > b.rect.x0 + 0.1f * t.font_size || end < b.rect.x0 - 8 * t.font_size) continue;
      if (!label || end > run->items[*label].x + run->items[*label].width) label = it->second;
    }
    if (!label) continue;
    const TextItem& t = run->items[*label];
    TextItem mark;
    mark.text = b.radio ? "\u25CB" : "\u2610";
    mark.x = b.rect.x0;
    mark.y = t.y;
    mark.width = b.rect.x1 - b.rect.x0;
    mark.height = t.height;
    mark.font_size = t.font_size;
    mark.page = t.page;
    mark.field_content = true;
    after.emplace_back(*label, std::move(mark));
  }
  if (!after.empty()) {
    std::stable_sort(after.begin(), after.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<TextItem> items;
    items.reserve(run->items.size() + after.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < run->items.size(); ++i) {
      items.push_back(std::move(run->items[i]));
      for (; next < after.size() && after[next].first == i; ++next)
        items.push_back(std::move(after[next].second));
    }
    run->items = std::move(items);
  }
  append_run(*run, std::move(*drawn));
  return run;
}

std::expected<PageRun, PdfError> interpret_content(std::string_view content, std::uint32_t page_number,
                                                   InterpretOptions options) {
  FontCache fonts;
  ExpansionBudget budget;
  return run_bytes(nullptr, content, std::make_shared<const Resources>(), page_number, options, fonts, budget,
                   nullptr, std::nullopt);
}

bool string_holds_stream_syntax(std::string_view b) {
  if (b.find_first_of("\r\n") == std::string_view::npos) return false;
  const auto delimiter = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0' || c == '(' ||
           c == ')' || c == '[' || c == ']' || c == '<' || c == '>' || c == '/' || c == '%';
  };
  // A whole token: delimited on both sides (an operator may follow a ')' or
  // run into the next operator's operands, as a damaged stream has it).
  const auto token = [&](std::string_view word, bool after_close) {
    for (std::size_t at = b.find(word); at != std::string_view::npos; at = b.find(word, at + 1)) {
      const std::size_t end = at + word.size();
      const bool right = end == b.size() || delimiter(b[end]) || (b[end] >= '0' && b[end] <= '9');
      if (!right) continue;
      std::size_t k = at;
      while (k > 0 && (b[k - 1] == ' ' || b[k - 1] == '\t')) --k;
      if (after_close ? (k > 0 && (b[k - 1] == ')' || b[k - 1] == ']')) : (at == 0 || delimiter(b[at - 1])))
        return true;
    }
    return false;
  };
  // A text-state or path operator after its numeric operand ("-1.18 TD",
  // "0 Tw", "/F2 1 Tf"): what the lines of a text object hold.
  const auto operand_then = [&](std::string_view word) {
    for (std::size_t at = b.find(word); at != std::string_view::npos; at = b.find(word, at + 1)) {
      const std::size_t end = at + word.size();
      if (end < b.size() && !delimiter(b[end]) && !(b[end] >= '0' && b[end] <= '9')) continue;
      std::size_t k = at;
      if (k == 0 || (b[k - 1] != ' ' && b[k - 1] != '\t')) continue;
      while (k > 0 && (b[k - 1] == ' ' || b[k - 1] == '\t')) --k;
      std::size_t digits = 0;
      while (k > 0 && ((b[k - 1] >= '0' && b[k - 1] <= '9') || b[k - 1] == '.')) {
        digits += b[k - 1] != '.';
        --k;
      }
      if (k > 0 && (b[k - 1] == '-' || b[k - 1] == '+')) --k;
      if (digits > 0 && (k == 0 || delimiter(b[k - 1]))) return true;
    }
    return false;
  };
  static constexpr std::string_view kOperators[] = {"Tc", "Tw", "Tz", "TL", "Tf", "Tr", "Ts",
                                                    "Td", "TD", "Tm", "re", "rg", "RG", "cm"};
  if (!(token("Tj", true) || token("TJ", true))) return false;
  if (token("ET", false) || token("BT", false)) return true;
  return std::any_of(std::begin(kOperators), std::end(kOperators), operand_then);
}

}  // namespace pagesift::extractor
