/*
 * Draws a timeline model as an SVG document, with periods either in a row above a horizontal axis
 * or stacked to the left of a vertical one. Text is measured first, and again with wider boxes or
 * forced breaks if it does not fit, because the later positions derive from those sizes. Periods
 * are then grouped by section, and each group is written with its boxes, connectors, dots and
 * events. The axis goes into its own string, placed before the groups so that the dots paint over
 * it.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "diagrams/chart_text.h"
#include "diagrams/timeline/timeline.h"
#include "svg/document.h"
#include "svg/edges.h"
#include "svg/output.h"
#include "svg/text_lines.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::diagrams::timeline {
namespace {

using chart::round_half_up;
using svg::write_number;
using text::TextMetrics;

constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// Values in attrs are appended as they are, so the text must start with a space.
void write_rounded_rect(std::string& out, double x, double y, double w, double h, std::string_view attrs) {
  out += "<rect x=\"";
  write_number(out, x);
  out += "\" y=\"";
  write_number(out, y);
  out += "\" width=\"";
  write_number(out, w);
  out += "\" height=\"";
  write_number(out, h);
  out += "\" rx=\"var(--orvane-radius,0)\"";
  out += attrs;
  out += "/>";
}

void timeline_header_text(std::string& out, const TextMetrics& layout, std::size_t section, double x,
                          double y, double w, double h) {
  write_rounded_rect(out, x, y, w, h, " fill=\"" + svg::series_color(section) + "\"");
  out += svg::write_text_block(layout, " font-weight=\"var(--_hw)\" fill=\"var(--_bg)\"", nullptr, x + w / 2,
                               y + h / 2);
}

// Holds positions in the model's period list, not copies; the same positions index the measured
// texts.
struct Group {
  std::size_t section = kNoSection;
  std::vector<std::size_t> periods;
};

// Loose periods come first, which keeps source order, since the parser leaves only those before
// the first section without one. A section with no periods still gets a group, so its header is
// drawn.
std::vector<Group> build_groups(const TimelineModel& m) {
  std::vector<Group> groups;
  Group loose;
  std::vector<Group> by_section(m.sections.size());
  for (std::size_t s = 0; s < m.sections.size(); ++s) by_section[s].section = s;
  for (std::size_t i = 0; i < m.periods.size(); ++i) {
    const std::size_t s = m.periods[i].section_index;
    if (s < by_section.size())
      by_section[s].periods.push_back(i);
    else
      loose.periods.push_back(i);
  }
  if (!loose.periods.empty()) groups.push_back(std::move(loose));
  for (Group& g : by_section) groups.push_back(std::move(g));
  return groups;
}

void path_move(std::string& d, double x, double y) {
  d += 'M';
  write_number(d, x);
  d += ',';
  write_number(d, y);
}

// Suits only the path commands that take one coordinate, H and V.
void path_line(std::string& d, char op, double v) {
  d += op;
  write_number(d, v);
}

}  // namespace

RenderedTimeline render_timeline(const TimelineModel& m, const util::ConfigValue& config,
                                 const DiagramOptions& options, bool vertical) {
  const double fs = options.font_size.value_or(16);
  const double fs_small = round_half_up(0.875 * fs);
  const double pad = options.padding.value_or(8);
  bool multicolour = true;
  if (const util::ConfigValue* sec = chart::section(config, "timeline")) {
    const util::ConfigValue* v = sec->find("disableMulticolor");
    // Only a boolean true switches the colours off; another type is ignored. The flag matters only
    // when the model has no sections.
    if (v && v->is_bool() && v->boolean) multicolour = false;
  }
  // A width limit counts only in the vertical layout; the horizontal one grows with its columns.
  const bool bounded = vertical && options.max_width && *options.max_width > 0;
  const double available = bounded ? *options.max_width - 2 * pad : kUnbounded;

  // The 96 is what surrounds the two texts: 24 of padding in each box and 48 between the boxes.
  // With max_width 400 and padding 8, available is 384, pw is 109 and ew is 179, which add up to
  // 384 again with the 96. The lower bounds win on narrow limits, so the drawing is never planned
  // below 80 + 110 + 96 = 286 and can exceed a smaller limit.
  double pw = bounded ? std::clamp(round_half_up(0.38 * (available - 96)), 80.0, 152.0) : 152;
  const double ew = bounded ? std::clamp(available - 96 - pw, 110.0, 264.0) : 264;

  const std::size_t n = m.periods.size();
  std::vector<TextMetrics> period_text(n);
  std::vector<std::vector<TextMetrics>> event_text(n);
  // Runs once or twice, so the event list is cleared before it is refilled. In the horizontal
  // layout events share the period width, as they sit in the same column.
  auto lay_out = [&](bool breaking) {
    const double event_width = vertical ? ew : pw;
    for (std::size_t i = 0; i < n; ++i) {
      const TimelinePeriod& p = m.periods[i];
      period_text[i] =
          breaking ? svg::period_text_lines(p.text, 0, fs, pw) : svg::layout_plain_label(p.text, 0, fs, pw);
      event_text[i].clear();
      for (const std::string& e : p.events)
        event_text[i].push_back(breaking ? svg::period_text_lines(e, 0, fs_small, event_width)
                                         : svg::layout_plain_label(e, 0, fs_small, event_width));
    }
  };
  lay_out(false);
  double widest_period = 0, widest_event = 0;
  for (std::size_t i = 0; i < n; ++i) {
    widest_period = std::max(widest_period, period_text[i].width);
    for (const TextMetrics& e : event_text[i]) widest_event = std::max(widest_event, e.width);
  }
  // True when some line is still wider than its box after plain wrapping, as with a long unbroken
  // word.
  const bool again =
      vertical ? (widest_period > pw || widest_event > ew) : std::max(widest_period, widest_event) > pw;
  if (again) {
    // In the vertical layout only period text can widen pw, because ew stays fixed. An unbounded
    // width grows up to 216: a widest line of 180.3 gives 181, one of 300 gives 216. A bounded
    // width keeps its value, so the second pass only changes how the text is broken.
    const double widest = vertical ? widest_period : std::max(widest_period, widest_event);
    const double cap = bounded ? pw : 216;
    pw = std::min(std::max(std::ceil(widest), pw), cap);
    lay_out(true);
  }
  // These sizes must be taken after the second pass, which may have changed pw. An unchanged 152
  // gives a box of 176 and a pitch of 196.
  const double cw = pw + 24;
  const double ecw = vertical ? ew + 24 : cw;
  const double pitch = cw + 20;

  const double period_min = round_half_up(1.5 * fs);
  const double event_min = round_half_up(1.5 * fs_small);
  // The minimum keeps short or empty texts at an even height. At font size 16 a one-line period
  // box is at least 24 + 16 = 40 high and an event box 21 + 16 = 37.
  auto box_height = [](const TextMetrics& t, double min) { return std::max(t.height, min) + 16; };

  const std::vector<Group> groups = build_groups(m);
  bool any_event = false;
  for (const TimelinePeriod& p : m.periods) any_event = any_event || !p.events.empty();

  double content_width = 0;
  if (vertical) {
    // The 48 is the 20 from box to axis plus the 28 from axis to events, as used in the vertical
    // branch below. Without events 32 leaves 12 beyond the axis.
    content_width = cw + (any_event ? ecw + 48 : (n > 0 ? 32 : 0));
  } else if (!groups.empty()) {
    double columns = 0;
    // An empty section takes up one column, so its header has room. The same rule is repeated
    // wherever columns are counted below, and the counts must agree.
    for (const Group& g : groups) columns += static_cast<double>(std::max<std::size_t>(1, g.periods.size()));
    // The last column has no gap after it, hence the minus 20; the 20 added back gives the axis
    // arrow room to run past it. Three columns of pitch 196 give 588 with periods.
    content_width = columns * pitch - 20 + (n > 0 ? 20 : 0);
  }

  const TextMetrics title = svg::period_text_lines(m.title.value_or(std::string()), text::kBold, fs,
                                                   std::max(content_width, 320.0));
  const double inner_width = std::max(content_width, title.width);
  // A title wider than the content widens the drawing, and the content is then centred beneath it.
  // The gap of 16 is added only when there is a title.
  const double x0 = (inner_width - content_width) / 2 + pad;
  const double y0 = pad + (title.height > 0 ? title.height + 16 : 0);

  // Sections colour their periods alike. Without sections the colour follows the period's
  // position, or stays at the first one. A loose period beside real sections gets a neutral fill.
  auto colour = [&](const Group& g, std::size_t period) -> std::string {
    if (g.section != kNoSection) return svg::series_color(g.section);
    if (m.sections.empty()) return svg::series_color(multicolour ? period : 0);
    return "var(--_m)";
  };
  auto event_node = [&](std::string& out, const TextMetrics& t, std::string_view c, double x, double y,
                        double w, double h) {
    out += "<g class=\"orvane-node orvane-event\">";
    write_rounded_rect(out, x, y, w, h, " fill=\"" + std::string(c) + "\" fill-opacity=\"0.16\"");
    out += svg::write_text_block(t, " font-size=\"" + util::js_number_string(fs_small) + "\"", nullptr,
                                 x + w / 2, y + h / 2);
    out += "</g>";
  };
  // Leaves its group element open so that the connectors and events nest inside it; the caller
  // must append the closing tag.
  auto open_period = [&](std::string& out, std::size_t i, std::string_view c, double x, double y, double h) {
    out += "<g class=\"orvane-node orvane-period\" data-id=\"";
    out += svg::write_label_text(util::js_trim(m.periods[i].text));
    out += "\">";
    write_rounded_rect(out, x, y, cw, h, " fill=\"" + std::string(c) + "\"");
    out += svg::write_text_block(period_text[i], " fill=\"var(--_bg)\"", nullptr, x + cw / 2, y + h / 2);
  };
  // Also leaves its element open, and indexes the section list, so it must not be called for the
  // loose group.
  auto open_section = [&](std::string& out, const Group& g) {
    out += "<g class=\"orvane-cluster orvane-section\" data-id=\"";
    out += svg::write_label_text(util::js_trim(m.sections[g.section]));
    out += "\">";
  };
  auto edge = [](std::string& out, const std::string& d) {
    out += "<path class=\"orvane-edge\" d=\"" + d + "\" fill=\"none\" stroke=\"var(--_b)\"/>";
  };
  auto dot = [](std::string& out, double x, double y, std::string_view c) {
    out += "<circle class=\"orvane-dot\" cx=\"";
    write_number(out, x);
    out += "\" cy=\"";
    write_number(out, y);
    out += "\" r=\"4\" fill=\"";
    out += c;
    out += "\" stroke=\"var(--_bg)\" stroke-width=\"2\"/>";
  };

  std::string axis, body;
  double content_bottom = 0;
  if (!vertical) {
    bool any_section = false;
    for (const Group& g : groups) any_section = any_section || g.section != kNoSection;
    std::vector<TextMetrics> headers(groups.size());
    double sh = 0;
    for (std::size_t k = 0; k < groups.size(); ++k) {
      if (groups[k].section == kNoSection) continue;
      const double cols = static_cast<double>(std::max<std::size_t>(1, groups[k].periods.size()));
      // The wrap width is the header box, its columns less the final gap, minus 24 of padding.
      // Headers share the tallest height, so the period row starts at one level.
      headers[k] =
          svg::period_text_lines(m.sections[groups[k].section], text::kBold, fs, cols * pitch - 20 - 24);
      if (any_section) sh = std::max(sh, box_height(headers[k], period_min));
    }
    const double row_top = y0 + (m.sections.empty() ? 0 : sh + 8);
    double ph = 0;
    for (const TextMetrics& t : period_text) ph = std::max(ph, box_height(t, period_min));
    const double period_bottom = row_top + ph;
    // With y0 at 8, no sections and boxes 40 high, the periods end at 48, the axis is at 68 and
    // the events start at 88.
    const double axis_y = ph > 0 ? period_bottom + 20 : period_bottom;
    const double first_event_top = axis_y + 20;
    // The starting value covers periods without events; the loop below raises it to the lowest
    // event.
    content_bottom = n > 0 ? axis_y + 12 : y0 + sh;
    double columns_before = 0;
    for (std::size_t k = 0; k < groups.size(); ++k) {
      const Group& g = groups[k];
      const double gx = x0 + columns_before * pitch;
      const double cols = static_cast<double>(std::max<std::size_t>(1, g.periods.size()));
      columns_before += cols;
      if (g.section != kNoSection) {
        open_section(body, g);
        timeline_header_text(body, headers[k], g.section, gx, y0, cols * pitch - 20, sh);
      }
      for (std::size_t j = 0; j < g.periods.size(); ++j) {
        const std::size_t i = g.periods[j];
        const double px = gx + static_cast<double>(j) * pitch;
        const double cx = px + cw / 2;
        const std::string c = colour(g, i);
        // Events are collected apart from the body because the connector path is complete only
        // after the loop, yet has to be written before them.
        std::string d, events;
        path_move(d, cx, period_bottom);
        path_line(d, 'V', event_text[i].empty() ? axis_y : first_event_top);
        double top = first_event_top;
        for (std::size_t e = 0; e < event_text[i].size(); ++e) {
          // Bridges the gap of 8 between stacked events, so the stem looks continuous. An event
          // from 88 to 125 is followed by a piece from 125 to 133.
          if (e > 0) {
            path_move(d, cx, top - 8);
            path_line(d, 'V', top);
          }
          const double h = box_height(event_text[i][e], event_min);
          event_node(events, event_text[i][e], c, px, top, cw, h);
          content_bottom = std::max(content_bottom, top + h);
          top += h + 8;
        }
        open_period(body, i, c, px, row_top, ph);
        edge(body, d);
        dot(body, cx, axis_y, c);
        body += events;
        body += "</g>";
      }
      if (g.section != kNoSection) body += "</g>";
    }
    if (n > 0) {
      std::string d;
      path_move(d, x0, axis_y);
      // The line stops 7 short of the end point, where the arrow marker is placed.
      path_line(d, 'H', x0 + content_width - 7);
      axis = "<path class=\"orvane-axis\" d=\"" + d + "\" fill=\"none\" stroke=\"var(--_l)\"/>";
      axis += svg::write_marker("arrow_point", "var(--_l)", x0 + content_width, axis_y, 1, 0);
    }
  } else {
    const double axis_x = x0 + cw + 20;
    const double branch_x = axis_x + 14;
    const double event_left = axis_x + 28;
    double y = y0;
    for (const Group& g : groups) {
      if (g.section != kNoSection) {
        open_section(body, g);
        const TextMetrics header =
            svg::period_text_lines(m.sections[g.section], text::kBold, fs, content_width - 24);
        const double hh = box_height(header, period_min);
        timeline_header_text(body, header, g.section, x0, y, content_width, hh);
        y += hh + 12;
      }
      // Together with the 12 after the header this makes 20, the gap that a period leaves behind
      // it. The subtraction after the loop relies on every group ending with that gap.
      if (g.periods.empty()) y += 8;
      for (const std::size_t i : g.periods) {
        const double ph = box_height(period_text[i], period_min);
        const double cy = y + ph / 2;
        const std::string c = colour(g, i);
        std::string d, events;
        path_move(d, x0 + cw, cy);
        path_line(d, 'H', axis_x);
        double top = y, last_cy = cy, bottom = y;
        for (const TextMetrics& t : event_text[i]) {
          const double h = box_height(t, event_min);
          // After the loop this holds the middle of the last event, which is how far down the
          // branch line has to run.
          last_cy = top + h / 2;
          path_move(d, branch_x, last_cy);
          path_line(d, 'H', event_left);
          event_node(events, t, c, event_left, top, ecw, h);
          bottom = top + h;
          top += h + 8;
        }
        // Joins the axis to the event stubs: across at the period's middle, then along to the last
        // event. Without events the connector ends at the axis.
        if (!event_text[i].empty()) {
          path_move(d, axis_x, cy);
          path_line(d, 'H', branch_x);
          path_line(d, 'V', last_cy);
        }
        open_period(body, i, c, x0, y, ph);
        edge(body, d);
        dot(body, axis_x, cy, c);
        body += events;
        body += "</g>";
        // The next period starts below the taller side. A period box 40 high beside two events of
        // 37 takes 37 + 8 + 37 = 82, so y moves on by 102.
        y = std::max(y + ph, bottom) + 20;
      }
      if (g.section != kNoSection) body += "</g>";
    }
    // Removes the gap after the last group; with no groups none was added.
    if (!groups.empty()) y -= 20;
    if (n > 0) {
      // Lets the axis run 20 past the last box, to make room for its arrow.
      content_bottom = y + 20;
      std::string d;
      path_move(d, axis_x, y0);
      path_line(d, 'V', content_bottom - 7);
      axis = "<path class=\"orvane-axis\" d=\"" + d + "\" fill=\"none\" stroke=\"var(--_l)\"/>";
      axis += svg::write_marker("arrow_point", "var(--_l)", axis_x, content_bottom, 0, 1);
    } else {
      content_bottom = y;
    }
  }

  const double width = std::ceil(inner_width + 2 * pad);
  // The top padding is already part of content_bottom through y0, so only the bottom padding is
  // added. A timeline with no title, sections or periods comes out at twice the padding.
  const double height = std::ceil(std::max(content_bottom + pad, 2 * pad));
  std::string inner = svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"",
                                            nullptr, width / 2, title.height / 2 + pad);
  inner += axis;
  inner += body;
  RenderedTimeline r;
  r.svg = svg::write_svg_document("timeline", options, m.acc_title, m.acc_descr, inner, width, height, fs);
  r.width = width;
  r.height = height;
  return r;
}

}  // namespace orvane::diagrams::timeline
