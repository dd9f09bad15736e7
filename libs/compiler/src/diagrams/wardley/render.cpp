/*
 * Draws a Wardley map as an SVG document. compile_wardley parses the source, picks the plot width,
 * renders once, and renders again with wrapped labels and smaller widths when the result exceeds
 * the allowed width. render_wardley works in plot coordinates, writes each layer into its own
 * string and grows one bounding box, from which the title offset, translation and picture size are
 * worked out last. The order of its steps matters: pipelines move their parents before links read
 * positions, annotation marker squares are known before labels are placed, and links record the
 * sides, lines and label boxes that component labels and notes then consult.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "diagrams/chart_text.h"
#include "diagrams/wardley/wardley.h"
#include "layout/clearance.h"
#include "svg/document.h"
#include "svg/edges.h"
#include "svg/output.h"
#include "util/js_number.h"

namespace orvane::diagrams::wardley {
namespace {

using text::TextMetrics;

// Positions are relative to the top left corner of the plot with y growing downward; the
// translation written at the end of render_wardley shifts them into the picture.
struct Point {
  double x = 0;
  double y = 0;
};

// Running extent of what has been drawn. It starts as the plot rectangle and only grows, so the
// plot itself is always inside the picture.
struct Bounds {
  double min_x, min_y, max_x, max_y;
  void add(double x0, double y0, double x1, double y1) {
    // A rectangle with any NaN coordinate is dropped whole, so it can't stretch the box on just
    // some of its sides.
    if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1)) return;
    min_x = std::min(min_x, x0);
    min_y = std::min(min_y, y0);
    max_x = std::max(max_x, x1);
    max_y = std::max(max_y, y1);
  }
  void add_centred(double cx, double cy, const TextMetrics& m) {
    add(cx - m.width / 2, cy - m.height / 2, cx + m.width / 2, cy + m.height / 2);
  }
};

void num(std::string& out, double v) { svg::write_number(out, v); }
void pt(std::string& out, double x, double y) {
  num(out, x);
  out += ',';
  num(out, y);
}
void attr(std::string& out, std::string_view name, double v) {
  out += ' ';
  out += name;
  out += "=\"";
  num(out, v);
  out += '"';
}

TextMetrics lay(std::string_view t, double fs, double width, bool bold = false) {
  return chart::layout(t, fs, width, bold);
}

// The result starts with a space so it can follow a tag name directly, and extra must bring its
// own leading space for the same reason. An empty class name leaves the class attribute out.
std::string text_attributes(std::string_view class_name, std::string_view extra, double font_size) {
  std::string a;
  if (!class_name.empty()) {
    a += " class=\"";
    a += class_name;
    a += '"';
  }
  a += " font-size=\"";
  util::js_number_to_string(a, font_size);
  a += '"';
  a += extra;
  return a;
}

// Writes text that starts at x with its first baseline at y, unlike the centred blocks used
// elsewhere here. Style bits shared by all non-empty text runs are found first and go on the text
// element; a run then carries its own weight or style only when the others don't share it. Icon
// runs are left out.
std::string write_text_runs(const TextMetrics& m, std::string_view attrs, double x, double y) {
  text::LabelStyle shared = 3;
  for (const auto& line : m.lines)
    for (const auto& run : line)
      if (!run.icon && !run.text.empty()) shared &= run.style;
  std::string spans;
  for (std::size_t k = 0; k < m.lines.size(); ++k) {
    bool first = true;
    for (const auto& run : m.lines[k]) {
      if (run.icon) continue;
      spans += "<tspan";
      if (first) {
        // Only the first run of a line gets a position, so the runs after it continue where the
        // previous one ended. Line k sits k line heights below the first baseline.
        attr(spans, "x", x);
        attr(spans, "y", y + static_cast<double>(k) * m.line_height);
        first = false;
      }
      if ((run.style & text::kBold) && !(shared & text::kBold)) spans += " font-weight=\"var(--_w)\"";
      if ((run.style & text::kItalic) && !(shared & text::kItalic)) spans += " font-style=\"italic\"";
      spans += '>';
      svg::append_escaped_xml(spans, run.text);
      spans += "</tspan>";
    }
  }
  // With no text runs the result is empty, so callers can append it without leaving an empty text
  // element behind.
  if (spans.empty()) return "";
  std::string out = "<text";
  out += svg::write_font_attributes(attrs, shared);
  out += " xml:space=\"preserve\">";
  out += spans;
  out += "</text>";
  return out;
}

std::string data_id(std::string_view id) {
  std::string s = " data-id=\"";
  s += svg::write_label_text(id);
  s += '"';
  return s;
}

}  // namespace

// Picks a plot side in order of preference: the map's own size if given and finite, then a number
// from 1 to 1000000 in the wardley-beta config section, then the fallback.
double wardley_dimension(const util::ConfigValue& config, bool given, std::string_view key, double value,
                         double fallback) {
  double v = fallback;
  if (given && std::isfinite(value)) {
    v = value;
  } else if (const util::ConfigValue* sec =
                 config.is_object() ? chart::section(config, "wardley-beta") : nullptr) {
    if (const util::ConfigValue* k = sec->find(key);
        k && k->is_number() && k->number >= 1 && k->number <= 1000000)
      v = k->number;
  }
  // Clamping comes before the margin is taken off, so the result lies between 104 and 9904. A
  // value of 900 gives 804, and 50 is raised to 200 and gives 104. The plot side is therefore
  // never zero, which the division by W0 in render_wardley depends on.
  return std::clamp(v, 200.0, 10000.0) - 96;
}

// W is the plot width to draw at and W0 the width before any narrowing. The height follows their
// ratio but keeps at least three quarters: with a full plot of 804 by 504, drawing at W = 402
// gives a height of 378, not 252. The narrow flag makes axis, component, anchor and title text
// wrap to widths derived from W.
WardleyRender render_wardley(const WardleyMap& map, const util::ConfigValue& config,
                             const DiagramOptions& options, bool narrow, double W, double W0) {
  const double base_fs = options.font_size.value_or(16);
  // Label sizes follow the base font and are rounded: 16 gives 13 for labels, 11 for annotation
  // numbers and 12 for link text.
  const double label_fs = chart::round_half_up(0.8125 * base_fs);
  const double small_fs = chart::round_half_up(0.6875 * base_fs);
  const double link_fs = small_fs + 1;
  const double padding = options.padding.value_or(8);
  const double H =
      wardley_dimension(config, map.size.has_value(), "height", map.size ? map.size->second : 0, 600) *
      std::max(W / W0, 0.75);
  // Without narrowing, 4000 is wide enough to keep ordinary labels on one line. When narrow, this
  // is half the plot held between 64 and 120, so W = 402 gives 120.
  const double axis_label_width = narrow ? std::max(std::min(0.5 * W, 120.0), 64.0) : 4000;
  const double anchor_label_width = narrow ? std::max(0.5 * W, 64.0) : 4000;
  const double title_width = narrow ? std::max(W, 80.0) : 4000;
  // The grid is off unless the config holds a real boolean; a value of another type is ignored.
  bool show_grid = false;
  if (const util::ConfigValue* sec = config.is_object() ? chart::section(config, "wardley-beta") : nullptr)
    if (const util::ConfigValue* g = sec->find("showGrid"); g && g->is_bool()) show_grid = g->boolean;

  Bounds box{0, 0, W, H};
  // Evolution and visibility are percentages of the plot, and visibility is flipped because y
  // grows downward. On an 804 by 504 plot, evolution 50 and visibility 75 become x = 402, y = 126.
  auto at = [&](double e, double v) { return Point{W * e / 100, H - H * v / 100}; };

  // Stages.
  std::string frame, stage_labels, axis_labels;
  // A missing or empty list of stage names falls back to the four standard stages, so n is at
  // least 1 and the even split below never divides by zero.
  std::vector<std::string> names;
  if (map.stage_names && !map.stage_names->empty())
    names = *map.stage_names;
  else
    names = {"Genesis", "Custom Built", "Product", "Commodity"};
  const std::size_t n = names.size();
  // Each entry is the right edge of a stage as a fraction of the plot width. Boundaries from the
  // map count only when there is exactly one per stage; otherwise the stages are equal, four of
  // them ending at 0.25, 0.5, 0.75 and 1.
  std::vector<double> ends(n);
  const bool bounded = map.stage_boundaries && map.stage_boundaries->size() == n;
  for (std::size_t i = 0; i < n; ++i)
    ends[i] = bounded ? std::clamp((*map.stage_boundaries)[i], 0.0, 1.0) : static_cast<double>(i + 1) / n;
  // Lower edge of the tallest stage label. The evolution label, the default annotation list
  // position and the lowest place a note may move to are all measured from it, so it has to be
  // final before they are placed.
  double bottom = H;
  const std::string stage_attrs =
      text_attributes("orvane-wardley-stage-label", " fill=\"var(--_m)\"", label_fs);
  for (std::size_t i = 0; i < n; ++i) {
    const double start = i == 0 ? 0 : ends[i - 1], end = ends[i];
    // A divider stands at the start of each stage but the first, whose left edge is already the
    // axis line.
    if (i > 0) {
      frame += "<path class=\"orvane-wardley-stage\" d=\"M";
      num(frame, W * start);
      frame += ",0V";
      num(frame, H);
      frame += "\" stroke=\"var(--_b)\" stroke-dasharray=\"4 4\"/>";
    }
    // The label wraps 12 units inside its stage but never below 48. Taking the absolute difference
    // keeps the width positive even when the boundaries are not in ascending order.
    const TextMetrics l = lay(names[i], label_fs, std::max(std::abs(end - start) * W - 12, 48.0));
    const double cx = W * (start + end) / 2, cy = H + 8 + l.height / 2;
    stage_labels += svg::write_text_block(l, stage_attrs, nullptr, cx, cy);
    box.add_centred(cx, cy, l);
    bottom = std::max(bottom, H + 8 + l.height);
  }
  // The grid always cuts the plot into quarters both ways, whatever the stage boundaries are.
  if (show_grid) {
    for (int i = 1; i <= 3; ++i) {
      frame += "<path class=\"orvane-wardley-grid\" d=\"M";
      num(frame, W * i * 0.25);
      frame += ",0V";
      num(frame, H);
      frame += "M0,";
      num(frame, i * H * 0.25);
      frame += 'H';
      num(frame, W);
      frame += "\" stroke=\"var(--_b)\" stroke-dasharray=\"2 6\"/>";
    }
  }
  frame += "<path class=\"orvane-wardley-axis\" d=\"M0,0V";
  num(frame, H);
  frame += 'H';
  num(frame, W);
  frame += "\" stroke=\"var(--_l)\"/>";
  const std::string axis_attrs =
      text_attributes("orvane-wardley-axis-label", " font-weight=\"var(--_hw)\"", label_fs);
  const TextMetrics evolution = lay("Evolution", label_fs, axis_label_width);
  axis_labels +=
      svg::write_text_block(evolution, axis_attrs, nullptr, W / 2, bottom + 6 + evolution.height / 2);
  box.add_centred(W / 2, bottom + 6 + evolution.height / 2, evolution);
  const TextMetrics visibility = lay("Visibility", label_fs, axis_label_width);
  {
    // The label is turned a quarter to the left around its own centre at x = -16, halfway down the
    // plot.
    std::string a = axis_attrs + " transform=\"rotate(-90 -16 ";
    num(a, H / 2);
    a += ")\"";
    axis_labels += svg::write_text_block(visibility, a, nullptr, -16, H / 2);
    // After the turn the text height runs sideways, so half the height, not half the width, is
    // what reaches left of x = -16.
    box.min_x = std::min(box.min_x, -16 - visibility.height / 2);
  }
  box.max_x = std::max(box.max_x, 0.0);
  box.max_y = std::max(box.max_y, 0.0);
  const double annotations_top = bottom + 6 + evolution.height + 10;

  // Component positions.
  const auto& comps = map.components;
  // Holds the centre of each component, by index into comps. The pipeline step below overwrites
  // the entries of pipeline parents, so nothing that needs final positions may read this earlier.
  std::vector<Point> pos(comps.size());
  std::map<std::string_view, std::size_t> id_map;
  for (std::size_t i = 0; i < comps.size(); ++i) {
    pos[i] = at(comps[i].evolution, comps[i].visibility);
    // When an id occurs twice, emplace keeps the first component, and links, trends and pipelines
    // refer to that one. The keys are views into the map's components, which outlive this table.
    id_map.emplace(comps[i].id, i);
  }
  auto find = [&](std::string_view id) -> std::optional<std::size_t> {
    auto it = id_map.find(id);
    if (it == id_map.end()) return std::nullopt;
    return it->second;
  };

  // Pipelines.
  std::string pipelines;
  // Members by parent id, used later to leave out links from a member to its own parent. When two
  // pipelines name the same parent, the clear makes the later one replace the earlier set.
  std::map<std::string_view, std::set<std::string_view>> member_sets;
  for (const Pipeline& p : map.pipelines) {
    auto& set = member_sets[p.parent];
    set.clear();
    for (const auto& m : p.members) set.insert(m);
    std::vector<Point> pts;
    for (const auto& m : p.members)
      if (auto i = find(m)) pts.push_back(pos[*i]);
    // Members without a matching component were skipped above. If none is left there is nothing to
    // draw, and the parent keeps its own position.
    if (pts.empty()) continue;
    // After sorting, the outermost members give the width of the box, while its height position
    // comes from the leftmost member alone. The stable sort makes the first listed member decide
    // that when several share the same x.
    std::stable_sort(pts.begin(), pts.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
    const double x0 = pts.front().x, y0 = pts.front().y, x1 = pts.back().x;
    // The parent is moved to the middle of the box's top edge. Its square is 10 units high, so its
    // lower edge lands 10/3 below that edge and a third of it overlaps the box.
    if (auto parent = find(p.parent)) pos[*parent] = Point{(x0 + x1) / 2, y0 - 12 - 5.0 / 3};
    pipelines += "<g class=\"orvane-wardley-pipeline\"";
    pipelines += data_id(p.parent);
    pipelines += "><rect";
    attr(pipelines, "x", x0 - 15);
    attr(pipelines, "y", y0 - 12);
    attr(pipelines, "width", x1 - x0 + 30);
    pipelines += " height=\"24\" rx=\"var(--orvane-radius,0)\" fill=\"var(--_s)\" stroke=\"var(--_b)\"/>";
    if (pts.size() >= 2) {
      pipelines += "<path d=\"M";
      pt(pipelines, x0, y0);
      pipelines += 'H';
      num(pipelines, x1);
      pipelines += "\" stroke=\"var(--_l)\" stroke-dasharray=\"4 4\"/>";
    }
    pipelines += "</g>";
    box.add(x0 - 15, y0 - 12, x1 + 15, y0 + 12);
  }

  // Anchor labels are measured once and drawn with the same layout.
  std::vector<std::optional<TextMetrics>> anchor_memo(comps.size());
  // Both the link step and the component step need this layout. The memo has its full size from
  // the start and is never resized, so the returned reference stays valid between calls.
  auto anchor_label = [&](std::size_t i) -> const TextMetrics& {
    if (!anchor_memo[i]) anchor_memo[i] = lay(comps[i].label, label_fs, anchor_label_width, true);
    return *anchor_memo[i];
  };
  // Distance from a component's centre to its outline along the unit vector (ux, uy), used to stop
  // links and trends at the edge of the mark. The vector must not be zero, as the anchor case
  // would divide by zero; callers check the length first.
  auto node_boundary_distance = [&](std::size_t i, double ux, double uy) -> double {
    if (i >= comps.size()) return 6;
    const WardleyComponent& c = comps[i];
    if (c.kind == "anchor") {
      const TextMetrics& l = anchor_label(i);
      // An anchor is treated as an ellipse around its text. With a label 40 wide at font size 13
      // the radii are 25 and 10.4, so a horizontal link stops 25 from the centre and a vertical
      // one 10.4.
      const double rx = l.lines.empty() ? 5 : l.width / 2 + 5, ry = 0.8 * label_fs;
      return 1 / std::hypot(ux / rx, uy / ry);
    }
    // Half the diagonal of the 10 unit square, about 7.07, is used for every direction, so a link
    // clears the corners and stops slightly short of the flat sides.
    if (c.pipeline_parent) return 5 * std::sqrt(2.0);
    if (c.decorator && !c.decorator->empty()) return 12;
    return 6;
  };

  // The squares the annotation markers will cover, for the labels to avoid.
  std::vector<std::array<double, 4>> marker_boxes;
  for (const Annotation& a : map.annotations) {
    // Half the number's width plus 4, but at least 10: a number 18 wide gives 13. The marker
    // drawing further down computes the same radius, and the two must stay equal or labels would
    // avoid the wrong squares.
    const double R =
        std::max(lay(util::js_number_string(a.number), small_fs, 4000, true).width / 2 + 4, 10.0);
    for (const auto& [e, v] : a.points) {
      const Point p = at(e, v);
      marker_boxes.push_back({p.x - R, p.y - R, p.x + R, p.y + R});
    }
  }

  // Tells whether a rectangle overlaps a marker square. Edges that merely touch don't count.
  auto under_marker = [&](double l, double t, double r, double b) {
    for (const auto& m : marker_boxes)
      if (l < m[2] && m[0] < r && t < m[3] && m[1] < b) return true;
    return false;
  };

  std::vector<std::array<double, 4>> link_label_boxes;
  // Component marks and labels, which a note does not cover either.
  std::vector<std::array<double, 4>> taken;

  // Links, marking the sides they leave from.
  enum Side { kUpRight = 0, kDownRight, kUpLeft, kDownLeft };
  // One flag per corner direction for each component, set when a link leaves that way. The Side
  // order is also the order of the label choices in the component step, so the two must be changed
  // together.
  std::vector<std::array<bool, 4>> sides(comps.size(), {false, false, false, false});
  // Up means a negative uy, because y grows downward.
  auto side_of = [](double ux, double uy) {
    const bool right = ux > 0, up = uy < 0;
    return right ? (up ? kUpRight : kDownRight) : (up ? kUpLeft : kDownLeft);
  };
  std::string links;
  std::vector<std::pair<Point, Point>> link_lines;
  for (const WardleyLink& l : map.links) {
    auto a = find(l.from), b = find(l.to);
    // A link is dropped when an end is unknown or both ends are the same component.
    if (!a || !b || *a == *b) continue;
    // A link from a pipeline member to that pipeline's parent is not drawn. The opposite direction
    // is.
    if (auto ms = member_sets.find(l.to); ms != member_sets.end() && ms->second.contains(l.from)) continue;
    const Point p1 = pos[*a], p2 = pos[*b];
    const double dx = p2.x - p1.x, dy = p2.y - p1.y, len = std::hypot(dx, dy);
    if (len < 0.01) continue;
    const double ux = dx / len, uy = dy / len;
    const double r1 = node_boundary_distance(*a, ux, uy), r2 = node_boundary_distance(*b, ux, uy);
    // The two outlines touch or overlap along this line, so no visible stretch of link would be
    // left between them.
    if (r1 + r2 >= len) continue;
    // Only a clearly slanted link blocks a corner for labels. When either part of the unit vector
    // is under 0.25, roughly 14 degrees from an axis, the link runs between the corners and marks
    // none. The far end sees the link in the reverse direction, hence the negated vector.
    if (std::abs(ux) >= 0.25 && std::abs(uy) >= 0.25) {
      sides[*a][side_of(ux, uy)] = true;
      sides[*b][side_of(-ux, -uy)] = true;
    }
    Point e{p2.x - r2 * ux, p2.y - r2 * uy}, s{p1.x + r1 * ux, p1.y + r1 * uy};
    // Stored before the arrowheads shorten the stroke, so the check for labels crossed by a link
    // covers the heads too.
    link_lines.push_back({s, e});
    std::string markers;
    if (l.arrow == ArrowEnds::Both || l.arrow == ArrowEnds::Target) {
      markers += svg::write_marker("arrow_point", "var(--_l)", e.x, e.y, ux, uy);
      // The marker keeps the point on the outline while the stroke stops 7 units earlier, leaving
      // the head its room.
      e = Point{e.x - 7 * ux, e.y - 7 * uy};
    }
    if (l.arrow == ArrowEnds::Both || l.arrow == ArrowEnds::Source) {
      markers += svg::write_marker("arrow_point", "var(--_l)", s.x, s.y, -ux, -uy);
      s = Point{s.x + 7 * ux, s.y + 7 * uy};
    }
    std::string label;
    if (l.label && !l.label->empty()) {
      const TextMetrics m = lay(*l.label, link_fs, 200);
      // The normal (nx, ny) points upward whichever way the link was written, since ny equals
      // -|ux|. A vertical link is the exception: downward it gives the right side, upward the
      // left.
      const double sign = ux < 0 ? -1 : 1, nx = uy * sign, ny = -ux * sign;
      // Half the label's extent along the normal plus 5, so the label box clears the line at any
      // slope. A label 40 by 14 sits 12 from a horizontal link and 25 from a vertical one.
      const double dist = std::abs(uy) * m.width / 2 + std::abs(ux) * m.height / 2 + 5;
      // The midpoint on the preferred side is the first place tried, and also what remains if
      // markers cover all ten.
      double cx = (p1.x + p2.x) / 2 + dist * nx, cy = (p1.y + p2.y) / 2 + dist * ny;
      // A label that an annotation marker would cover takes the other side
      // of its link, or a place further along it.
      const std::pair<double, double> places[] = {{0.5, 1},   {0.5, -1}, {0.35, 1}, {0.35, -1}, {0.65, 1},
                                                  {0.65, -1}, {0.2, 1},  {0.2, -1}, {0.8, 1},   {0.8, -1}};
      for (const auto& [along, side] : places) {
        const double qx = p1.x + (p2.x - p1.x) * along + side * dist * nx,
                     qy = p1.y + (p2.y - p1.y) * along + side * dist * ny;
        if (!under_marker(qx - m.width / 2, qy - m.height / 2, qx + m.width / 2, qy + m.height / 2)) {
          cx = qx;
          cy = qy;
          break;
        }
      }
      label = svg::write_text_block(m, text_attributes("orvane-edge-label", " fill=\"var(--_m)\"", link_fs),
                                    nullptr, cx, cy);
      // Kept so that a note being moved can avoid link labels.
      link_label_boxes.push_back({cx - m.width / 2, cy - m.height / 2, cx + m.width / 2, cy + m.height / 2});
      box.add_centred(cx, cy, m);
    }
    links += "<g class=\"orvane-edge";
    if (l.dashed) links += " orvane-wardley-dashed";
    links += "\" data-id=\"";
    links += svg::write_label_text(l.from);
    links += '-';
    links += svg::write_label_text(l.to);
    links += "\"><path d=\"M";
    pt(links, s.x, s.y);
    links += 'L';
    pt(links, e.x, e.y);
    links += "\" stroke=\"var(--_l)\"";
    if (l.dashed) links += " stroke-dasharray=\"6 6\"";
    links += "/>";
    links += markers;
    links += label;
    links += "</g>";
  }

  // Trends.
  std::string trends;
  for (const Trend& t : map.trends) {
    auto i = find(t.component);
    if (!i) continue;
    const Point target = at(t.evolution, t.visibility), p = pos[*i];
    const double dx = target.x - p.x, dy = target.y - p.y, len = std::hypot(dx, dy);
    // A trend whose target equals the component's position has no direction; the zero vector
    // avoids a division by zero, and only the target circle is drawn.
    const double ux = len > 0 ? dx / len : 0, uy = len > 0 ? dy / len : 0;
    const double r = len > 0 ? node_boundary_distance(*i, ux, uy) : 0;
    trends += "<g class=\"orvane-wardley-trend\"";
    trends += data_id(t.component);
    trends += '>';
    // The arrow appears only when there is room for it, which for a plain circle of radius 6 means
    // a distance over 16. Its head is placed 8 short of the target's centre, just outside the
    // target circle of radius 6.
    if (len > r + 10) {
      trends += "<path d=\"M";
      pt(trends, p.x + r * ux, p.y + r * uy);
      trends += 'L';
      pt(trends, target.x - 15 * ux, target.y - 15 * uy);
      trends += "\" stroke=\"var(--_c)\" stroke-dasharray=\"4 4\"/>";
      trends += svg::write_marker("arrow_point", "var(--_c)", target.x - 8 * ux, target.y - 8 * uy, ux, uy);
    }
    trends += "<circle";
    attr(trends, "cx", target.x);
    attr(trends, "cy", target.y);
    trends += " r=\"6\" fill=\"var(--_bg)\" stroke=\"var(--_c)\"/></g>";
    box.add(target.x - 6, target.y - 6, target.x + 6, target.y + 6);
  }

  // Components.
  std::string nodes;
  // Label offsets come from the map, and limiting them to 5000 either way keeps one extreme value
  // from inflating the bounding box and so the whole picture.
  auto offset = [](double v) { return std::clamp(v, -5000.0, 5000.0); };
  for (std::size_t i = 0; i < comps.size(); ++i) {
    const WardleyComponent& c = comps[i];
    const double x = pos[i].x, y = pos[i].y;
    const bool anchor = c.kind == "anchor";
    const bool decorated = c.decorator && !c.decorator->empty();
    std::string g;
    // The decorator disc goes in first so that the component's own mark is painted on top of it.
    if (decorated) {
      const std::string& w = *c.decorator;
      g += "<circle class=\"orvane-wardley-" + w + "\"";
      attr(g, "cx", x);
      attr(g, "cy", y);
      g += " r=\"12\" fill=\"";
      g += w == "build"       ? "var(--_s)"
           : w == "buy"       ? "var(--_a)"
           : w == "outsource" ? "var(--_m)"
                              : "var(--_bg)";
      g += "\" stroke=\"var(--_l)\"/>";
    }
    if (decorated && *c.decorator == "market") {
      // The market mark replaces the usual circle with an equilateral triangle around the centre.
      // With r = 7.2 the lower corners lie about 6.24 to each side and 3.6 down. The corner
      // circles of radius 4.2 reach 11.4 from the centre, inside the decorator disc of 12, and are
      // drawn after the triangle so that they cover its corners.
      const double r = 0.6 * 12, cx30 = r * std::cos(M_PI / 6), sy30 = r * std::sin(M_PI / 6);
      const Point corners[3] = {{x, y - r}, {x - cx30, y + sy30}, {x + cx30, y + sy30}};
      g += "<path d=\"M";
      pt(g, corners[0].x, corners[0].y);
      g += 'L';
      pt(g, corners[1].x, corners[1].y);
      g += 'H';
      num(g, corners[2].x);
      g += "Z\" fill=\"none\" stroke=\"var(--_l)\"/>";
      for (const Point& k : corners) {
        g += "<circle";
        attr(g, "cx", k.x);
        attr(g, "cy", k.y);
        attr(g, "r", 0.35 * 12);
        g += " fill=\"var(--_bg)\" stroke=\"var(--_l)\"/>";
      }
    } else if (c.pipeline_parent) {
      g += "<rect";
      attr(g, "x", x - 5);
      attr(g, "y", y - 5);
      g += " width=\"10\" height=\"10\" fill=\"var(--_bg)\" stroke=\"var(--_l)\"/>";
    } else if (!anchor) {
      g += "<circle";
      attr(g, "cx", x);
      attr(g, "cy", y);
      g += " r=\"6\" fill=\"var(--_bg)\" stroke=\"var(--_l)\"/>";
    }
    if (c.inertia == 1) {
      // The inertia bar starts 16 right of the centre, or 15 beside a pipeline parent's square,
      // and 10 further out when a decorator disc is in the way.
      const double k = (c.pipeline_parent ? 15 : 16) + (decorated ? 10 : 0);
      g += "<rect class=\"orvane-wardley-inertia\"";
      attr(g, "x", x + k);
      attr(g, "y", y - 6);
      g += " width=\"4\" height=\"12\" fill=\"var(--_l)\"/>";
    }
    if (anchor) {
      // The anchor's text is centred on its position, raised by 3 unless the map gives a vertical
      // offset. It reuses the layout from which the link ends were computed.
      const TextMetrics& l = anchor_label(i);
      const double lx = x + (c.label_dx ? offset(*c.label_dx) : 0);
      const double ly = y + (c.label_dy ? offset(*c.label_dy) : -3);
      g += svg::write_text_block(l, text_attributes("orvane-label", " font-weight=\"var(--_hw)\"", label_fs),
                                 nullptr, lx, ly);
      box.add_centred(lx, ly, l);
      taken.push_back({lx - l.width / 2, ly - l.height / 2, lx + l.width / 2, ly + l.height / 2});
    } else {
      const TextMetrics l = lay(c.label, label_fs, axis_label_width);
      // A label that a link runs across (one placed by the map's own
      // offset, or with no free side) is outlined with the background, so
      // the line does not cut through its letters.
      auto crossed = [&](double l0, double t0, double r0, double b0) {
        const layout::ClearBox lb{l0, t0, r0, b0};
        for (const auto& [from, to] : link_lines) {
          const double pa[3] = {from.x, from.y, 0}, pb[3] = {to.x, to.y, 0};
          if (layout::piece_enters(pa, pb, lb, layout::PieceShape::Straight)) return true;
        }
        return false;
      };
      std::string a = text_attributes("orvane-label", "", label_fs);
      // The paint order puts the outline beneath the fill, so the letters keep their full weight.
      const std::string haloed = text_attributes(
          "orvane-label",
          " stroke=\"var(--_bg)\" stroke-width=\"3\" stroke-linejoin=\"round\" paint-order=\"stroke\"",
          label_fs);
      // The disc has radius 12 and the plain circle 6, so the label starts a little outside either
      // one.
      const double gap = decorated ? 18 : 8;
      std::optional<Point> corner;
      // Offsets from the map win over automatic placement, for pipeline members too. If only one
      // is given, the other takes the default gap: a dx of 20 alone on a plain component puts the
      // text at x + 20, y - 8.
      if (c.label_dx || c.label_dy) {
        corner = Point{x + (c.label_dx ? offset(*c.label_dx) : gap),
                       y + (c.label_dy ? offset(*c.label_dy) : -gap)};
      } else if (c.in_pipeline) {
        // A pipeline member's label is centred below it, starting 16 down and thus 4 below the
        // pipeline box when the member is level with that box. Since corner stays empty, the
        // drawing step further down is skipped.
        if (crossed(x - l.width / 2, y + 16, x + l.width / 2, y + 16 + l.height)) a = haloed;
        g += svg::write_text_block(l, a, nullptr, x, y + 16 + l.height / 2);
        box.add_centred(x, y + 16 + l.height / 2, l);
        taken.push_back({x - l.width / 2, y + 16, x + l.width / 2, y + 16 + l.height});
      } else {
        // These points are baselines, so a label below the mark is lowered by three quarters of
        // the font size to bring its letter tops, not its baseline, near the gap. At font size 13
        // and gap 8 that is 17.75.
        const double below = y + gap + 0.75 * label_fs;
        // Text runs rightward from its point, so the two left choices are moved back by the
        // label's full width.
        const Point choices[4] = {
            {x + gap, y - gap}, {x + gap, below}, {x - gap - l.width, y - gap}, {x - gap - l.width, below}};
        // A side is free when no link marks it and no annotation marker
        // would cover the label there; without such a side, links decide.
        auto covered = [&](const Point& p) {
          // Turns a baseline point into the label's rectangle: one font size up, then the text
          // height plus 4. At font size 13, height 16 and baseline 100 it spans 87 to 107. The
          // crossing check, the bounding box, the taken list and the notes use the same formula
          // and have to agree with it.
          const double l0 = p.x, t0 = p.y - label_fs, r0 = p.x + l.width, b0 = t0 + l.height + 4;
          for (const auto& [mx0, my0, mx1, my1] : marker_boxes)
            if (l0 < mx1 && mx0 < r0 && t0 < my1 && my0 < b0) return true;
          return false;
        };
        // The upper right corner stands when links leave by all four sides.
        corner = choices[0];
        bool found = false;
        for (int k = 0; k < 4 && !found; ++k)
          if (!sides[i][k] && !covered(choices[k])) {
            corner = choices[k];
            found = true;
          }
        for (int k = 0; k < 4 && !found; ++k)
          if (!sides[i][k]) {
            corner = choices[k];
            found = true;
          }
      }
      if (corner) {
        if (crossed(corner->x, corner->y - label_fs, corner->x + l.width,
                    corner->y - label_fs + l.height + 4))
          a = haloed;
        g += write_text_runs(l, a, corner->x, corner->y);
        box.add(corner->x, corner->y - label_fs, corner->x + l.width, corner->y - label_fs + l.height + 4);
        taken.push_back(
            {corner->x, corner->y - label_fs, corner->x + l.width, corner->y - label_fs + l.height + 4});
      }
    }
    // The box reserves 32 units to the right, enough for an inertia bar beside a decorated
    // component, which ends at 30. This room is kept even without a bar, while the taken rectangle
    // covers just the mark.
    box.add(x - 12, y - 12, x + 32, y + 12);
    taken.push_back({x - 12, y - 12, x + 12, y + 12});
    const std::string_view kind = anchor              ? "anchor"
                                  : c.pipeline_parent ? "pipeline-parent"
                                  : c.in_pipeline     ? "pipeline-component"
                                                      : "component";
    nodes += "<g class=\"orvane-wardley-node orvane-wardley-";
    nodes += kind;
    nodes += '"';
    nodes += data_id(c.id);
    nodes += '>';
    nodes += g;
    nodes += "</g>";
  }

  // Annotations and their box.
  std::string annotations;
  for (const Annotation& a : map.annotations) {
    const std::string number = util::js_number_string(a.number);
    const TextMetrics m = lay(number, small_fs, 4000, true);
    const double R = std::max(m.width / 2 + 4, 10.0);
    annotations += "<g class=\"orvane-wardley-annotation\"";
    annotations += data_id(number);
    annotations += '>';
    for (const auto& [e, v] : a.points) {
      const Point p = at(e, v);
      annotations += "<circle";
      attr(annotations, "cx", p.x);
      attr(annotations, "cy", p.y);
      attr(annotations, "r", R);
      annotations += " fill=\"var(--_bg)\" stroke=\"var(--_l)\"/>";
      std::string at_attrs = " font-size=\"";
      util::js_number_to_string(at_attrs, small_fs);
      at_attrs += "\" font-weight=\"var(--_hw)\"";
      annotations += svg::write_text_block(m, at_attrs, nullptr, p.x, p.y);
      box.add(p.x - R, p.y - R, p.x + R, p.y + R);
    }
    annotations += "</g>";
  }
  {
    std::vector<const Annotation*> entries;
    for (const Annotation& a : map.annotations)
      if (!a.text.empty()) entries.push_back(&a);
    // The list reads in number order, and annotations with equal numbers keep the order of the
    // map. The entries point into map.annotations, which is not changed here.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Annotation* a, const Annotation* b) { return a->number < b->number; });
    if (!entries.empty()) {
      // The box adds 10 units on either side of the text, so when narrow the text wraps at 20 less
      // than the plot width, though not below 80.
      const double text_w = narrow ? std::max(W - 20, 80.0) : 320;
      std::vector<TextMetrics> lines;
      double widest = 0, total = 0;
      for (const Annotation* a : entries) {
        lines.push_back(lay(util::js_number_string(a->number) + ". " + a->text, label_fs, text_w));
        widest = std::max(widest, lines.back().width);
        total += lines.back().height;
      }
      const double bw = widest + 20, bh = total + 14;
      // Without a position from the map, the list goes below the evolution label at the left edge
      // of the plot.
      double left = 0, top = annotations_top;
      if (map.annotations_box) {
        const Point p = at(map.annotations_box->first, map.annotations_box->second);
        // Keeps the whole box inside the plot: with W = 804 and a box 300 wide, left is at most
        // 504. A box wider than the plot starts at 0 and sticks out to the right.
        left = p.x < 0 ? 0 : std::min(std::max(W - bw, 0.0), p.x);
        top = p.y < 0 ? 0 : std::min(std::max(H - bh, 0.0), p.y);
      }
      annotations += "<g class=\"orvane-wardley-annotations\"><rect";
      attr(annotations, "x", left);
      attr(annotations, "y", top);
      attr(annotations, "width", bw);
      attr(annotations, "height", bh);
      annotations += " rx=\"var(--orvane-radius,0)\" fill=\"var(--_bg)\" stroke=\"var(--_b)\"/>";
      double before = 0;
      const std::string a = text_attributes("", "", label_fs);
      for (const TextMetrics& l : lines) {
        // The baseline is the middle of the entry's first line plus 0.35 of the font size. With a
        // line height of 16 and font size 13, the first one lies 19.55 below the top of the box.
        annotations +=
            write_text_runs(l, a, left + 10, top + 7 + before + l.line_height / 2 + 0.35 * label_fs);
        before += l.height;
      }
      annotations += "</g>";
      box.add(left, top, left + bw, top + bh);
    }
  }

  // Notes.
  std::string notes;
  for (const Note& note : map.notes) {
    Point p = at(note.evolution, note.visibility);
    const TextMetrics m = lay(note.text, label_fs, std::min(0.6 * W, 360.0), true);
    // A note does not cover an annotation marker: it moves down or up, by
    // the least found and within the map, to a place that covers no marker
    // and, where one is near, no component or label either.
    auto clear = [&](double y, bool all) {
      const double l = p.x, t = y - label_fs, r = p.x + m.width, b = y - label_fs + m.height + 4;
      if (t < 0 || b > bottom) return false;
      if (all)
        for (const auto* list : {&link_label_boxes, &taken})
          for (const auto& o : *list)
            if (l < o[2] && o[0] < r && t < o[3] && o[1] < b) return false;
      return !under_marker(l, t, r, b);
    };
    // Only a note that overlaps a marker is moved. Any other stays where the map puts it, even on
    // top of a label.
    if (under_marker(p.x, p.y - label_fs, p.x + m.width, p.y - label_fs + m.height + 4)) {
      bool moved = false;
      // The first round looks for a place clear of everything, and the second settles for one
      // clear of markers. Each tries steps of 4 up to 160 units, down before up at the same
      // distance; if both fail, the note keeps its place.
      for (const bool all : {true, false})
        for (int k = 1; k <= 40 && !moved; ++k)
          for (const double y : {p.y + 4 * k, p.y - 4 * k})
            if (!moved && clear(y, all)) {
              p.y = y;
              moved = true;
            }
    }
    notes += write_text_runs(
        m, text_attributes("orvane-wardley-note", " font-weight=\"var(--_hw)\"", label_fs), p.x, p.y);
    box.add(p.x, p.y - label_fs, p.x + m.width, p.y - label_fs + m.height + 4);
  }

  // Accelerators, then deaccelerators.
  std::string accelerators;
  for (int k = 0; k < 2; ++k) {
    for (const Accelerator& a : k == 0 ? map.accelerators : map.deaccelerators) {
      const Point p = at(a.evolution, a.visibility);
      // A is the tail, B the shoulder and C the tip of the arrow. For p.x = 100 an accelerator has
      // 100, 140 and 160, while a deaccelerator is its mirror image with 160, 120 and 100. Both
      // span p.x to p.x + 60, so the box and the label position below serve either one.
      const double A = k == 0 ? p.x : p.x + 60, B = k == 0 ? p.x + 40 : p.x + 20, C = k == 0 ? p.x + 60 : p.x;
      const double y = p.y;
      accelerators +=
          k == 0 ? "<g class=\"orvane-wardley-accelerator\"" : "<g class=\"orvane-wardley-deaccelerator\"";
      accelerators += data_id(a.name);
      accelerators += "><path d=\"M";
      pt(accelerators, A, y - 15);
      accelerators += 'H';
      num(accelerators, B);
      accelerators += 'V';
      num(accelerators, y - 23);
      accelerators += 'L';
      pt(accelerators, C, y);
      accelerators += 'L';
      pt(accelerators, B, y + 23);
      accelerators += 'V';
      num(accelerators, y + 15);
      accelerators += 'H';
      num(accelerators, A);
      accelerators += "Z\" fill=\"var(--_s)\" stroke=\"var(--_l)\"/>";
      const TextMetrics m = lay(a.name, link_fs, 160, true);
      accelerators += svg::write_text_block(m, text_attributes("", " font-weight=\"var(--_hw)\"", link_fs),
                                            nullptr, p.x + 30, y + 35);
      accelerators += "</g>";
      box.add(p.x, y - 23, p.x + 60, y + 23);
      box.add_centred(p.x + 30, y + 35, m);
    }
  }

  // Title, translation and size.
  const TextMetrics title = lay(map.title.value_or(""), base_fs, title_width, true);
  // The title is centred over the plot and can be wider than everything else, so it widens the box
  // sideways. Its height is kept apart as a band above the box, which is zero for an empty title.
  box.min_x = std::min(box.min_x, W / 2 - title.width / 2);
  box.max_x = std::max(box.max_x, W / 2 + title.width / 2);
  const double band = title.height > 0 ? title.height + 12 : 0;
  // Moves the box's top left corner to the padding, below the title band. With padding 8, min_x =
  // -24, min_y = -10 and a title 20 high, the shift is 32 across and 50 down.
  const double dx = padding - box.min_x, dy = padding + band - box.min_y;
  WardleyRender out;
  out.width = std::ceil(box.max_x - box.min_x + 2 * padding);
  out.height = std::ceil(box.max_y - box.min_y + band + 2 * padding);

  // The title stays outside the translated group, so dx is added to its x by hand and its y is
  // measured straight from the top padding.
  std::string body = svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"",
                                           nullptr, W / 2 + dx, padding + title.height / 2);
  body += "<g transform=\"translate(";
  pt(body, dx, dy);
  body += ")\"><g class=\"orvane-wardley-frame\" fill=\"none\">";
  // The order of appending is the painting order: links and trends go beneath the component marks,
  // and annotations, notes and accelerators on top of them.
  body += frame;
  body += "</g>";
  body += stage_labels;
  body += axis_labels;
  body += pipelines;
  if (!links.empty()) body += "<g class=\"orvane-edges\" fill=\"none\">" + links + "</g>";
  if (!trends.empty()) body += "<g class=\"orvane-wardley-trends\" fill=\"none\">" + trends + "</g>";
  body += nodes;
  body += annotations;
  body += notes;
  body += accelerators;
  body += "</g>";
  out.svg = svg::write_svg_document("wardley", options, map.acc_title, map.acc_descr, body, out.width,
                                    out.height, base_fs);
  return out;
}

// Parse errors are passed on as they are. A maximum width takes effect only when it is positive
// and the first render exceeds it.
CompileResult compile_wardley(const CompileContext& ctx, const DiagramOptions& options,
                              const text::UrlPolicy&) {
  auto map = parse_wardley(ctx.source, ctx.front_matter_title);
  if (!map) return std::unexpected(std::move(map.error()));
  const double W =
      wardley_dimension(ctx.config, map->size.has_value(), "width", map->size ? map->size->first : 0, 900);
  WardleyRender d = render_wardley(*map, ctx.config, options, false, W, W);
  if (options.max_width && *options.max_width > 0 && d.width > *options.max_width) {
    const double M = *options.max_width;
    // Wrapping the labels at the full plot width is tried first, since that alone may be enough.
    d = render_wardley(*map, ctx.config, options, true, W, W);
    // The plot isn't narrowed below 160, or below its own width if it started smaller.
    const double floor = std::min(W, 160.0);
    double w = W;
    // Each pass takes the excess off the plot width: a picture 900 wide with a limit of 600 turns
    // w = 804 into 504. Labels don't shrink in step with the plot, so one pass may fall short.
    // After three passes, or at the floor, the last result is used even if it is still too wide.
    for (int pass = 0; pass < 3 && w > floor && d.width > M; ++pass) {
      const double excess = d.width - M;
      w = std::isnan(excess) ? floor : std::max(floor, w - excess);
      // W is passed as W0 in every pass, so the height is scaled from the full width rather than
      // from the previous pass.
      d = render_wardley(*map, ctx.config, options, true, w, W);
    }
  }
  DiagramOutput out;
  out.svg = std::move(d.svg);
  out.kind = "wardley";
  out.width = d.width;
  out.height = d.height;
  return out;
}

}  // namespace orvane::diagrams::wardley
