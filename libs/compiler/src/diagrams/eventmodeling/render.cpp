/*
 * Draws an EventModel as SVG in one of two layouts and picks between them. The wide layout puts
 * frames left to right in horizontal swimlanes, while the narrow one stacks them as cards in a
 * single column with a gutter on the right for long flows. Both first measure text, then fix
 * positions, then write markup into separate strings that are joined in painting order. Notes and
 * specifications follow as boxes below the frames. compile_eventmodeling draws the wide form first
 * and tries the narrow one when the result does not fit the allowed width.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "diagrams/chart_text.h"
#include "diagrams/eventmodeling/eventmodeling.h"
#include "svg/attributes.h"
#include "svg/document.h"
#include "svg/edges.h"
#include "svg/output.h"
#include "svg/text_lines.h"
#include "text/entities.h"
#include "util/unicode.h"

namespace orvane::diagrams::eventmodeling {
namespace {

using chart::round_half_up;
using svg::format_number;

// Midpoint of two numbers. Values above kBig are halved before adding, because their sum could
// exceed the range of a double.
double mid(double a, double b) {
  constexpr double kBig = 8.988465674311579e307;
  if (std::fabs(a) > kBig || std::fabs(b) > kBig) return a / 2 + b / 2;
  return (a + b) / 2;
}

// The word becomes part of a CSS class name in the output, so changing one affects style sheets
// that select it.
std::string_view kind_word(EntityKind k) {
  switch (k) {
    case EntityKind::Command:
      return "command";
    case EntityKind::Event:
      return "event";
    case EntityKind::Processor:
      return "processor";
    case EntityKind::ReadModel:
      return "readmodel";
    case EntityKind::Ui:
      return "ui";
  }
  return "ui";
}

// Picks the palette entry for the tint of a frame. Ui falls into the default along with ReadModel,
// but neither renderer tints Ui frames.
int series_index(EntityKind k) {
  switch (k) {
    case EntityKind::Command:
      return 0;
    case EntityKind::Event:
      return 1;
    case EntityKind::Processor:
      return 6;
    default:
      return 2;
  }
}

// Kept as one string so that the background and the tint of a frame can share exactly the same
// geometry.
std::string rect_geometry_attrs(double x, double y, double w, double h) {
  return "x=\"" + format_number(x) + "\" y=\"" + format_number(y) + "\" width=\"" + format_number(w) +
         "\" height=\"" + format_number(h) + "\" rx=\"var(--orvane-radius,0)\"";
}

// A translucent tint with a solid outline. Callers paint an opaque rectangle of the same geometry
// first, otherwise lanes and flows would show through.
void eventmodeling_rect(std::string& out, const std::string& geometry, int k) {
  const std::string c = svg::series_color(static_cast<std::uint64_t>(k));
  out += "<rect " + geometry + " fill=\"" + c + "\" fill-opacity=\"0.22\" stroke=\"" + c + "\"/>";
}

// Writes one tspan per line, with y0 as the first baseline. attrs must bring its own leading
// space. Whitespace is preserved in the output, which keeps the relative indentation of data text.
void write_plain_text_lines(std::string& out, const std::vector<std::string>& lines, double x, double y0,
                            double step, std::string_view attrs) {
  bool any = false;
  for (const auto& l : lines) any = any || !l.empty();
  if (!any) return;
  out += "<text";
  out += attrs;
  out += " xml:space=\"preserve\">";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // An empty line writes nothing but still takes up its row, because y is computed from the
    // index and not from the number of lines written.
    if (lines[i].empty()) continue;
    out += "<tspan x=\"" + format_number(x) + "\" y=\"" + format_number(y0 + static_cast<double>(i) * step) +
           "\">";
    svg::append_escaped_xml(out, lines[i]);
    out += "</tspan>";
  }
  out += "</text>";
}

// Leaves the group open; the caller writes the closing tag after the frame's content.
void write_frame_group_open(std::string& out, const EmFrame& f) {
  out += "<g class=\"orvane-em-node orvane-em-";
  out += kind_word(f.kind);
  if (f.reset) out += " orvane-em-reset";
  out += "\" data-id=\"" + svg::write_label_text(f.frame_id) + "\">";
}

std::string join(const std::vector<std::string>& v) {
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + v[i];
  return s;
}

// Given and Then are always present, When just if it has entries, so a specification yields two or
// three lines before wrapping.
std::vector<std::string> spec_lines(const EmSpec& s) {
  std::vector<std::string> out{"Given  " + join(s.given)};
  if (!s.when.empty()) out.push_back("When  " + join(s.when));
  out.push_back("Then  " + join(s.then));
  return out;
}

// Builds headings such as "Note · 03 AddItem". When no frame has the ID, the heading ends after
// the ID, since notes and specifications are not checked against the frames during parsing.
std::string em_box_heading(std::string_view caption, const std::string& fid,
                           const std::vector<EmFrame>& frames) {
  std::string h = std::string(caption) + " \xC2\xB7 " + fid;
  for (std::size_t i = frames.size(); i-- > 0;)
    if (frames[i].frame_id == fid) {
      h += " " + frames[i].label;
      break;
    }
  return h;
}

// The path is expected to stop 7 units short of the tip, and the marker is placed at the tip
// itself, pointing along (dx, dy). This keeps the line from showing through the arrowhead's point.
void write_flow_edge(std::string& out, const EmFrame& s, const EmFrame& t, const std::string& path,
                     double tip_x, double tip_y, double dx, double dy) {
  out += "<g class=\"orvane-edge\" data-id=\"" + svg::write_label_text(s.frame_id) + "-" +
         svg::write_label_text(t.frame_id) + "\"><path d=\"" + path +
         "\" fill=\"none\" stroke=\"var(--_l)\"/>";
  out += svg::write_marker("arrow_point", "var(--_l)", tip_x, tip_y, dx, dy);
  out += "</g>";
}

// Shared measures: F is the base font size, A the size of frame labels, B of data text with line
// step S, L of lane labels and box text in the wide layout with line step T, and P the outer
// padding.
struct Sizes {
  double F, A, B, S, L, T, P;
};

// With the default size 16 this gives A 14, B 12, S 17, L 13 and T 20. S and T are derived from
// the already rounded B and L, so the order of the assignments matters.
Sizes sizes_of(const DiagramOptions& o) {
  Sizes z{};
  z.F = o.font_size.value_or(16);
  z.A = round_half_up(0.875 * z.F);
  z.B = round_half_up(0.75 * z.F);
  z.S = round_half_up(1.4 * z.B);
  z.L = round_half_up(0.8125 * z.F);
  z.T = round_half_up(1.5 * z.L);
  z.P = o.padding.value_or(8);
  return z;
}

// The view points into the given string, so the model has to outlive its use.
std::optional<std::string_view> opt_view(const std::optional<std::string>& s) {
  if (!s) return std::nullopt;
  return std::string_view(*s);
}

}  // namespace

// Cuts are made at multiples of n counted in UTF-16 units, but never inside a character. With n =
// 3, "abcdefg" becomes "abc", "def" and "g". Each line break starts a new count, and an empty line
// yields one empty piece.
std::vector<std::string> hard_wrap_lines(std::string_view text, std::size_t n) {
  const std::string d = text::decoded(text);
  std::vector<std::string> out;
  // A width of zero would divide by zero below and would keep next_cut from ever advancing.
  if (n == 0) n = 1;
  for (std::size_t p = 0;;) {
    const std::size_t nl = d.find('\n', p);
    const std::string_view line =
        std::string_view(d).substr(p, nl == std::string::npos ? std::string::npos : nl - p);
    std::size_t units = 0, start = 0, next_cut = n;
    const std::size_t first = out.size();
    for (std::size_t q = 0; q < line.size();) {
      const util::Decoded c = util::decode_utf8(line, q);
      // A character above U+FFFF counts as two units and may straddle a cut. The piece then runs
      // one unit over, and next_cut moves to the next multiple of n instead of n units past the
      // actual cut.
      if (units >= next_cut && q > start) {
        out.emplace_back(line.substr(start, q - start));
        start = q;
        while (next_cut <= units) next_cut += n;
      }
      units += c.cp > 0xFFFF ? 2 : 1;
      q += c.len;
    }
    out.emplace_back(line.substr(start));
    // The number of rows is the unit count divided by n, rounded up. With n = 2, "a" plus one
    // emoji is 3 units and stays in one piece, but 2 rows are due, so an empty one is added.
    const std::size_t want = units == 0 ? 1 : (units + n - 1) / n;
    while (out.size() - first < want) out.emplace_back();
    if (nl == std::string::npos) break;
    p = nl + 1;
  }
  return out;
}

RenderedEventModel render_eventmodeling(const EventModel& m, const DiagramOptions& options) {
  const Sizes z = sizes_of(options);
  const double P = z.P;
  struct FrameBox {
    text::TextMetrics label;
    std::vector<std::string> data;
    double w = 0, h = 0, x = 0, y = 0;
  };
  struct LaneBox {
    text::TextMetrics label;
    // Starting at minus infinity lets the first frame of a lane ignore the lane's right edge
    // without a special case.
    double height = 0, right = -std::numeric_limits<double>::infinity(), y = 0;
  };
  std::vector<LaneBox> lanes(m.lanes.size());
  // Width of the label column at the left: the widest lane label plus 24. Frame positions are
  // first computed relative to its right edge.
  double H = 24;
  for (std::size_t i = 0; i < lanes.size(); ++i) {
    lanes[i].label = chart::layout(m.lanes[i].label, z.L, 4000);
    H = std::max(H, 24 + lanes[i].label.width);
  }
  std::vector<FrameBox> fb(m.frames.size());
  double content_right = 0;
  for (std::size_t i = 0; i < fb.size(); ++i) {
    const EmFrame& f = m.frames[i];
    FrameBox& b = fb[i];
    b.label = chart::layout(f.label, z.A, 4000);
    if (f.data && !f.data->empty()) b.data = hard_wrap_lines(*f.data, 48);
    double dw = 0;
    for (const auto& l : b.data) dw = std::max(dw, text::measure_text_width(l, z.B).width);
    // 12 units of space on either side of the wider of label and data, and at least 96 in total.
    b.w = std::max(std::max(b.label.width, dw) + 24, 96.0);
    b.h = b.label.height + 20 + (b.data.empty() ? 0 : static_cast<double>(b.data.size()) * z.S + 6);
    LaneBox& lane = lanes[f.lane];
    // Frames advance to the right in time order. In the same lane as its predecessor a frame
    // starts 16 past the lane's right edge. In another lane it may overlap the predecessor
    // horizontally by half its width, but by at most 80: after a box at 0 of width 96 it starts at
    // 48, after one of width 200 at 120. It still stays clear of earlier frames in its own lane.
    if (i == 0) {
      b.x = 0;
    } else if (m.frames[i - 1].lane == f.lane) {
      b.x = lane.right + 16;
    } else {
      const FrameBox& p = fb[i - 1];
      b.x = std::max(lane.right + 16, p.x + std::max(p.w / 2, p.w - 80));
    }
    lane.right = b.x + b.w;
    lane.height = std::max(lane.height, b.h);
    content_right = std::max(content_right, b.x + b.w);
  }
  const double C = H + content_right;
  const text::TextMetrics title = m.title ? chart::layout(*m.title, z.F, 4000) : text::TextMetrics{};
  const double t = title.height;
  // The title takes up space just when it has height; 12 more units separate it from the first
  // lane.
  const double y0 = P + (t > 0 ? t + 12 : 0);
  double y = y0;
  for (LaneBox& l : lanes) {
    // The height so far is that of the tallest frame; 24 more leave 12 above and below it. Lanes
    // are 8 apart.
    l.height += 24;
    l.y = y;
    y += l.height + 8;
  }
  // Bottom edge of the drawing so far, without the gap after the last lane. The box lambda below
  // moves it down.
  double Y = lanes.empty() ? y0 : lanes.back().y + lanes.back().height;
  for (std::size_t i = 0; i < fb.size(); ++i) {
    FrameBox& b = fb[i];
    const LaneBox& l = lanes[m.frames[i].lane];
    // Turns the relative x into a page coordinate and centres the frame in its lane. This must run
    // once, after all lane heights are final and before any flow is drawn.
    b.x = P + H + b.x;
    b.y = l.y + (l.height - b.h) / 2;
  }

  std::string lanes_out, flows_out, frames_out, boxes_out;
  for (std::size_t i = 0; i < lanes.size(); ++i) {
    const LaneBox& l = lanes[i];
    lanes_out += "<g class=\"orvane-cluster orvane-em-lane\" data-id=\"" +
                 svg::write_label_text(m.lanes[i].label) + "\"><rect x=\"" + format_number(P) + "\" y=\"" +
                 format_number(l.y) + "\" width=\"" + format_number(C + 12) + "\" height=\"" +
                 format_number(l.height) + "\" rx=\"var(--orvane-radius,0)\" fill=\"var(--_s)\"/>";
    lanes_out += svg::write_text_block(l.label,
                                       " class=\"orvane-cluster-label\"" + svg::font_size_attr(z.L) +
                                           " font-weight=\"var(--_hw)\" fill=\"var(--_m)\"",
                                       nullptr, P + 12 + l.label.width / 2, l.y + l.height / 2);
    lanes_out += "</g>";
  }
  for (const EmFlow& fl : m.flows) {
    // Explicit flows may name the frame itself as source, and a model may be built without the
    // parser, so both cases are filtered here.
    if (fl.source == fl.target || fl.source >= fb.size() || fl.target >= fb.size()) continue;
    const FrameBox& s = fb[fl.source];
    const FrameBox& tb = fb[fl.target];
    const EmFrame& sf = m.frames[fl.source];
    const EmFrame& tf = m.frames[fl.target];
    std::string path;
    // Within a lane the line joins the facing sides of the two boxes. Both are centred in the
    // lane, so it runs level.
    if (sf.lane == tf.lane) {
      double x1, x2;
      if (tb.x >= s.x) {
        x1 = s.x + s.w;
        x2 = tb.x;
      } else {
        x1 = s.x;
        x2 = tb.x + tb.w;
      }
      const double dir = x2 >= x1 ? 1 : -1;
      const double y1 = s.y + s.h / 2, y2 = tb.y + tb.h / 2;
      path = "M" + format_number(x1) + "," + format_number(y1) + "L" + format_number(x2 - 7 * dir) + "," +
             format_number(y2);
      write_flow_edge(flows_out, sf, tf, path, x2, y2, dir, 0);
      continue;
    }
    // Between lanes the line is vertical if the boxes share at least 16 units of width: for 0 to
    // 96 and 48 to 144 it runs at x = 72. Otherwise it starts and ends near the corners that face
    // each other, a quarter of the box width in but at most 24.
    const double lo = std::max(s.x, tb.x), hi = std::min(s.x + s.w, tb.x + tb.w);
    double x1, x2;
    if (hi - lo >= 16) {
      x1 = x2 = mid(lo, hi);
    } else if (tb.x > s.x) {
      x1 = s.x + s.w - std::min(s.w / 4, 24.0);
      x2 = tb.x + std::min(tb.w / 4, 24.0);
    } else {
      x1 = s.x + std::min(s.w / 4, 24.0);
      x2 = tb.x + tb.w - std::min(tb.w / 4, 24.0);
    }
    const bool down = tb.y > s.y;
    const double dir = down ? 1 : -1;
    const double y1 = down ? s.y + s.h : s.y;
    const double y2 = down ? tb.y : tb.y + tb.h;
    const double y2s = y2 - 7 * dir;
    path = "M" + format_number(x1) + "," + format_number(y1);
    if (x1 == x2) {
      path += "V" + format_number(y2s);
    } else {
      // Both control points lie at half height, directly below or above the end points, so the
      // curve leaves and arrives vertically and the arrowhead fits it.
      const double mm = mid(y1, y2s);
      path += "C" + format_number(x1) + "," + format_number(mm) + " " + format_number(x2) + "," +
              format_number(mm) + " " + format_number(x2) + "," + format_number(y2s);
    }
    write_flow_edge(flows_out, sf, tf, path, x2, y2, 0, dir);
  }
  for (std::size_t i = 0; i < fb.size(); ++i) {
    const FrameBox& b = fb[i];
    const EmFrame& f = m.frames[i];
    write_frame_group_open(frames_out, f);
    const std::string geo = rect_geometry_attrs(b.x, b.y, b.w, b.h);
    if (f.kind == EntityKind::Ui) {
      frames_out += "<rect " + geo + " fill=\"var(--_bg)\" stroke=\"var(--_b)\"/>";
    } else {
      frames_out += "<rect " + geo + " fill=\"var(--_bg)\"/>";
      eventmodeling_rect(frames_out, geo, series_index(f.kind));
    }
    frames_out += svg::write_text_block(
        b.label, " class=\"orvane-label\"" + svg::font_size_attr(z.A) + " font-weight=\"var(--_hw)\"",
        nullptr, b.x + b.w / 2, b.y + 10 + b.label.height / 2);
    // Converts the centre of the first data row into a baseline by adding 0.35 of the font size.
    // The 6 matches the gap counted in the frame's height.
    write_plain_text_lines(frames_out, b.data, b.x + 12, b.y + 10 + b.label.height + 6 + z.S / 2 + 0.35 * z.B,
                           z.S,
                           " class=\"orvane-em-data\" font-family=\"var(--_fm)\"" + svg::font_size_attr(z.B));
    frames_out += "</g>";
  }
  double widest_box = 0;
  bool first_box = true;
  // Stacks one box below the current bottom edge Y and then moves Y to its own bottom, so the
  // order of the calls is the order on the page. The gap of 8 is dropped for the first box if
  // there are no lanes above it.
  auto box = [&](std::string_view word, std::string_view caption, const std::string& fid,
                 const std::vector<std::string>& lines) {
    const text::TextMetrics head = chart::layout(em_box_heading(caption, fid, m.frames), z.L, 4000);
    double cw = head.width;
    for (const auto& l : lines) cw = std::max(cw, text::measure_text_width(l, z.L).width);
    const double by = Y + ((first_box && lanes.empty()) ? 0 : 8);
    first_box = false;
    const double bw = cw + 24, bh = head.height + 20 + static_cast<double>(lines.size()) * z.T;
    boxes_out += "<g class=\"orvane-em-" + std::string(word) + "\" data-id=\"" + svg::write_label_text(fid) +
                 "\"><rect x=\"" + format_number(P) + "\" y=\"" + format_number(by) + "\" width=\"" +
                 format_number(bw) + "\" height=\"" + format_number(bh) +
                 "\" rx=\"var(--orvane-radius,0)\" fill=\"var(--_bg)\" stroke=\"var(--_b)\"/>";
    boxes_out += svg::write_text_block(head, svg::font_size_attr(z.L) + " font-weight=\"var(--_hw)\"",
                                       nullptr, P + 12 + head.width / 2, by + 10 + head.height / 2);
    write_plain_text_lines(boxes_out, lines, P + 12, by + 10 + head.height + z.T / 2 + 0.35 * z.L, z.T,
                           svg::font_size_attr(z.L));
    boxes_out += "</g>";
    Y = by + bh;
    widest_box = std::max(widest_box, bw);
  };
  for (const EmNote& n : m.notes) box("note", "Note", n.frame_id, hard_wrap_lines(n.text, 80));
  for (const EmSpec& s : m.specs) {
    std::vector<std::string> lines;
    for (const auto& l : spec_lines(s))
      for (auto& piece : hard_wrap_lines(l, 80)) lines.push_back(std::move(piece));
    box("specification", "Given / When / Then", s.frame_id, lines);
  }
  // The widest of lanes, boxes and title decides. The lanes count with the 12 units by which their
  // background extends past the last frame.
  const double width = std::ceil(2 * P + std::max({lanes.empty() ? 0.0 : C + 12, widest_box, title.width}));
  const double height = std::ceil(Y + P);
  std::string body;
  if (m.title)
    body += svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"", nullptr,
                                  width / 2, P + t / 2);
  // Later parts cover earlier ones in SVG: flows run over the lane backgrounds but pass behind the
  // frames.
  body += lanes_out + flows_out + frames_out + boxes_out;
  RenderedEventModel r;
  r.svg = svg::write_svg_document("eventmodeling", options, opt_view(m.acc_title), opt_view(m.acc_descr),
                                  body, width, height, z.F);
  r.width = width;
  r.height = height;
  return r;
}

RenderedEventModel render_eventmodeling_narrow(const EventModel& m, const DiagramOptions& options) {
  const Sizes z = sizes_of(options);
  const double F = z.F, A = z.A, B = z.B, P = z.P;
  const double W = options.max_width.value_or(0);
  const std::size_t n = m.frames.size();
  auto valid = [&](const EmFlow& f) { return f.source != f.target && f.source < n && f.target < n; };
  // Set for a card that has a straight connector arriving in the gap above it. Its lane label has
  // to leave room for that line.
  std::vector<bool> marked(n, false);
  struct Route {
    std::size_t target, lo, hi, track = 0;
  };
  std::vector<Route> routes;
  // Splits the flows in two. Neighbouring cards are joined by a straight line, while the rest go
  // through the gutter, where flows to the same target share one route spanning all their cards.
  for (const EmFlow& f : m.flows) {
    if (!valid(f)) continue;
    const std::size_t lo = std::min(f.source, f.target), hi = std::max(f.source, f.target);
    if (hi - lo == 1) {
      marked[hi] = true;
      continue;
    }
    auto it =
        std::find_if(routes.begin(), routes.end(), [&](const Route& r) { return r.target == f.target; });
    if (it == routes.end()) {
      routes.push_back({f.target, lo, hi});
    } else {
      it->lo = std::min(it->lo, lo);
      it->hi = std::max(it->hi, hi);
    }
  }
  // Gives each route the first track whose last route ended strictly before this one begins. Spans
  // 0 to 2, 1 to 4 and 3 to 5 get tracks 0, 1 and 0. The sort by start is needed for this, since a
  // single end per track is remembered.
  std::stable_sort(routes.begin(), routes.end(), [](const Route& a, const Route& b) { return a.lo < b.lo; });
  std::vector<std::size_t> track_end;
  for (Route& r : routes) {
    std::size_t k = 0;
    while (k < track_end.size() && !(track_end[k] < r.lo)) ++k;
    if (k == track_end.size()) track_end.push_back(0);
    track_end[k] = r.hi;
    r.track = k;
  }
  const double K = static_cast<double>(track_end.size());
  // The gutter has 12 units on either side of its tracks, which are 8 apart. It keeps its 24 units
  // even when there is no track.
  const double G = 24 + 8 * std::max(K - 1, 0.0);
  // From the allowed width come the usable width O, the card width C and the text width T. With a
  // limit of 400, padding 8 and one track these are 384, 360 and 336. The minimums keep cards
  // usable on very small limits, at the price of exceeding them.
  const double O = std::max(W - 2 * P, 160.0);
  const double C = std::max(O - G, 120.0);
  const double T = C - 24;
  const text::TextMetrics title = m.title ? chart::layout(*m.title, F, O) : text::TextMetrics{};
  const double t = title.height;
  double y = P + (t > 0 ? t + 12 : 0);
  double content = std::max(title.width, C + G);
  double bottom = y;
  struct Card {
    text::TextMetrics lane, label, data;
    double width = 0, height = 0, y = 0, lane_y = 0;
  };
  std::vector<Card> cards(n);
  for (std::size_t i = 0; i < n; ++i) {
    Card& c = cards[i];
    const EmFrame& f = m.frames[i];
    // The 20 units make room for the connector, which runs 16 to the right of the label. A label
    // of the full T - 20 puts the line at C - 16, still over the card.
    const double lane_max = marked[i] ? T - 20 : T;
    c.lane = svg::rewrap_text_metrics(chart::layout(m.lanes[f.lane].label, A, lane_max), lane_max);
    c.label = chart::layout(f.label, A, T - 36);
    const bool has_data = f.data && !f.data->empty();
    if (has_data) c.data = svg::layout_text_lines(text::decoded(*f.data), 0, B, T);
    // Cards are normally C wide but grow if a text could not be wrapped far enough. The 60 for the
    // label are 24 of padding plus the 36 reserved for the frame ID at the right.
    c.width = std::max({C, c.lane.width + 24, c.label.width + 60, has_data ? c.data.width + 24 : 24.0});
    c.lane_y = y;
    c.y = y + c.lane.height + 12;
    c.height = c.label.height + 20 + (has_data ? c.data.height + 6 : 0);
    content = std::max(content, G + c.width);
    // bottom leaves out the gap of 28 that y includes, so the last card does not add empty space
    // to the page height.
    bottom = c.y + c.height;
    y = bottom + 28;
  }
  std::string flows_out, cards_out, boxes_out;
  for (const EmFlow& f : m.flows) {
    if (!valid(f)) continue;
    const Card& s = cards[f.source];
    const Card& tc = cards[f.target];
    const EmFrame& sf = m.frames[f.source];
    const EmFrame& tf = m.frames[f.target];
    const std::size_t lo = std::min(f.source, f.target), hi = std::max(f.source, f.target);
    if (hi - lo == 1) {
      const bool down = tc.y > s.y;
      const Card& lower = down ? tc : s;
      // Uses the middle of the narrower card unless the lane label of the lower card reaches that
      // far; then the line moves to the right of the label.
      const double x = P + std::max(std::min(s.width, tc.width) / 2, lower.lane.width + 28);
      const double dir = down ? 1 : -1;
      const double y1 = down ? s.y + s.height : s.y;
      const double y2 = down ? tc.y : tc.y + tc.height;
      write_flow_edge(flows_out, sf, tf,
                      "M" + format_number(x) + "," + format_number(y1) + "V" + format_number(y2 - 7 * dir), x,
                      y2, 0, dir);
      continue;
    }
    double track = 0;
    for (const Route& r : routes)
      if (r.target == f.target) track = static_cast<double>(r.track);
    // content is at least G plus the widest card here, so the tracks lie to the right of every
    // card. The flows must be drawn before the boxes, which can widen content further.
    const double gx = P + content - G + 12 + 8 * track;
    // Outgoing lines leave 5 above the middle and incoming ones arrive 5 below it, so a card that
    // has both shows them apart.
    const double y1 = s.y + s.height / 2 - 5, y2 = tc.y + tc.height / 2 + 5;
    write_flow_edge(flows_out, sf, tf,
                    "M" + format_number(P + s.width) + "," + format_number(y1) + "H" + format_number(gx) +
                        "V" + format_number(y2) + "H" + format_number(P + tc.width + 7),
                    P + tc.width, y2, -1, 0);
  }
  // Joins the runs of each laid-out line into plain text; any styling of the runs is dropped.
  auto plain_lines = [](const text::TextMetrics& l) {
    std::vector<std::string> out;
    for (const auto& line : l.lines) {
      std::string s;
      for (const auto& run : line) s += run.text;
      out.push_back(std::move(s));
    }
    return out;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const Card& c = cards[i];
    const EmFrame& f = m.frames[i];
    // Here the lane group wraps a single card, so several groups can carry the same lane label.
    // The frame group is nested inside it, hence the two closing tags at the end.
    cards_out += "<g class=\"orvane-cluster orvane-em-lane\" data-id=\"" +
                 svg::write_label_text(m.lanes[f.lane].label) + "\">";
    cards_out += svg::write_styled_text(c.lane,
                                        " class=\"orvane-cluster-label\"" + svg::font_size_attr(A) +
                                            " font-weight=\"var(--_hw)\" fill=\"var(--_m)\"",
                                        P + 12, c.lane_y);
    write_frame_group_open(cards_out, f);
    const std::string geo = rect_geometry_attrs(P, c.y, c.width, c.height);
    cards_out += "<rect " + geo + " fill=\"var(--_bg)\" stroke=\"var(--_b)\"/>";
    if (f.kind != EntityKind::Ui) eventmodeling_rect(cards_out, geo, series_index(f.kind));
    cards_out += svg::write_text_block(
        c.label, " class=\"orvane-label\"" + svg::font_size_attr(A) + " font-weight=\"var(--_hw)\"", nullptr,
        P + 12 + c.label.width / 2, c.y + 10 + c.label.height / 2);
    cards_out += "<text class=\"orvane-em-frame\" x=\"" + format_number(P + c.width - 12) + "\" y=\"" +
                 format_number(c.y + 10 + A) + "\" text-anchor=\"end\"" + svg::font_size_attr(B) +
                 " fill=\"var(--_m)\">" + svg::escape_xml_text(f.frame_id) + "</text>";
    if (!c.data.lines.empty())
      write_plain_text_lines(cards_out, plain_lines(c.data), P + 12,
                             c.y + 10 + c.label.height + 6 + c.data.line_height / 2 + 0.35 * B,
                             c.data.line_height,
                             " class=\"orvane-em-data\" font-family=\"var(--_fm)\"" + svg::font_size_attr(B));
    cards_out += "</g></g>";
  }
  // Places a box at y and moves on by its height plus 8. Text is wrapped to the card width, not at
  // a fixed number of units, and a wider box widens the page without reserving the gutter.
  auto box = [&](std::string_view word, std::string_view caption, const std::string& fid,
                 const std::string& body) {
    const text::TextMetrics head = chart::layout(em_box_heading(caption, fid, m.frames), A, T);
    const text::TextMetrics txt = svg::layout_text_lines(text::decoded(body), 0, A, T);
    const double bw = std::max({C, head.width + 24, txt.width + 24});
    const double bh = head.height + 20 + txt.height;
    boxes_out += "<g class=\"orvane-em-" + std::string(word) + "\" data-id=\"" + svg::write_label_text(fid) +
                 "\"><rect x=\"" + format_number(P) + "\" y=\"" + format_number(y) + "\" width=\"" +
                 format_number(bw) + "\" height=\"" + format_number(bh) +
                 "\" rx=\"var(--orvane-radius,0)\" fill=\"var(--_bg)\" stroke=\"var(--_b)\"/>";
    boxes_out += svg::write_text_block(head, svg::font_size_attr(A) + " font-weight=\"var(--_hw)\"", nullptr,
                                       P + 12 + head.width / 2, y + 10 + head.height / 2);
    write_plain_text_lines(boxes_out, plain_lines(txt), P + 12,
                           y + 10 + head.height + txt.line_height / 2 + 0.35 * A, txt.line_height,
                           svg::font_size_attr(A));
    boxes_out += "</g>";
    bottom = y + bh;
    y = bottom + 8;
    content = std::max(content, bw);
  };
  for (const EmNote& note : m.notes) box("note", "Note", note.frame_id, note.text);
  for (const EmSpec& s : m.specs) {
    std::string joined;
    for (const auto& l : spec_lines(s)) joined += (joined.empty() ? "" : "\n") + l;
    box("specification", "Given / When / Then", s.frame_id, joined);
  }
  const double width = std::ceil(2 * P + content);
  const double height = std::ceil(bottom + P);
  std::string body;
  if (m.title)
    body += svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"", nullptr,
                                  width / 2, P + t / 2);
  body += flows_out + cards_out + boxes_out;
  RenderedEventModel r;
  r.svg = svg::write_svg_document("eventmodeling", options, opt_view(m.acc_title), opt_view(m.acc_descr),
                                  body, width, height, z.F);
  r.width = width;
  r.height = height;
  return r;
}

// Parse errors are passed on unchanged. Otherwise the wide drawing is made first, because its
// width decides whether the narrow one is needed.
CompileResult compile_eventmodeling(const CompileContext& ctx, const DiagramOptions& options,
                                    const text::UrlPolicy&) {
  auto model = parse_eventmodeling(ctx.source, ctx.front_matter_title);
  if (!model) return std::unexpected(model.error());
  RenderedEventModel r = render_eventmodeling(*model, options);
  // A breakpoint that is absent, zero or negative falls back to 640.
  const double breakpoint =
      options.direction_breakpoint && *options.direction_breakpoint > 0 ? *options.direction_breakpoint : 640;
  // The narrow layout needs a positive width limit below the breakpoint, a wide drawing that
  // exceeds the limit, and automatic direction not switched off. With a limit of 400 and a wide
  // drawing of 900 it is tried; with a limit of 700 and the default breakpoint it is not.
  if (options.max_width && *options.max_width > 0 && options.auto_direction.value_or(true) &&
      r.width > *options.max_width && *options.max_width < breakpoint) {
    RenderedEventModel narrow = render_eventmodeling_narrow(*model, options);
    // Minimum sizes and unwrappable text can make the narrow drawing as wide as the first one,
    // which is then kept.
    if (r.width > narrow.width) r = std::move(narrow);
  }
  DiagramOutput out;
  out.svg = std::move(r.svg);
  out.width = r.width;
  out.height = r.height;
  return out;
}

}  // namespace orvane::diagrams::eventmodeling
