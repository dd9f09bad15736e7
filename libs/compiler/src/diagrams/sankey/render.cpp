/*
 * Turns a parsed flow model and its config section into an SVG drawing of node bars, curved bands
 * and labels. The settings are read first and handed to the layout, whose node and link lists the
 * renderer then walks by index beside the model's. Work runs in a fixed order, since each stage
 * feeds the next: bars with their usual label boxes, then bands routed round bars and boxes, then
 * labels moved off the bands, then the text. The bounding box grows along the way, so the size and
 * the final shift come last.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "diagrams/chart_text.h"
#include "diagrams/sankey/sankey.h"
#include "svg/document.h"
#include "svg/output.h"
#include "svg/style.h"
#include "text/entities.h"
#include "util/js_number.h"

namespace orvane::diagrams::sankey {
namespace {

using chart::round_half_up;
using svg::write_number;

// A null section gives null here, so the readers built on this need no check of their own and fall
// back to their defaults.
const util::ConfigValue* key(const util::ConfigValue* sec, std::string_view k) {
  return sec ? sec->find(k) : nullptr;
}

// The view points into the config value's own string, so it must not outlive the section.
std::optional<std::string_view> string_key(const util::ConfigValue* sec, std::string_view k) {
  const util::ConfigValue* v = key(sec, k);
  if (!v || !v->is_string()) return std::nullopt;
  return v->string;
}

// "prefix" and "suffix": a text, or a finite number as its text.
std::string affix(const util::ConfigValue* sec, std::string_view k) {
  const util::ConfigValue* v = key(sec, k);
  if (v && v->is_string()) return v->string;
  if (v && v->is_number() && std::isfinite(v->number)) return util::js_number_string(v->number);
  return {};
}

// Rounds to two decimals by way of hundredths: 2.346 becomes 234.6, then 235, then 2.35. From 1e15
// up, neighbouring doubles lie at least 0.125 apart, so two decimals mean nothing there and the
// value passes unrounded.
std::string shown_value(double v) {
  const double r = std::fabs(v) < 1e15 ? round_half_up(v * 100) / 100 : v;
  return util::js_number_string(r);
}

// Sends the colour through the shared style code as a fill declaration. The result is pasted
// straight into an element's tag, and callers take an empty one as no colour given.
std::string fill_style(std::string_view colour) {
  const std::string decl = "fill:" + std::string(colour);
  return svg::apply_style_declarations({decl}).shape_style;
}

void write_pair(std::string& out, double x, double y) {
  write_number(out, x);
  out += ',';
  write_number(out, y);
}

}  // namespace

SankeySettings read_sankey_settings(const util::ConfigValue* sec, const DiagramOptions& options) {
  SankeySettings s;
  // A missing value, or one below the lower bound, gives the default, while one above the cap is
  // cut to the cap. A height of 0 thus becomes 400, but 20000 becomes 10000. NaN fails the
  // comparison and gives the default too.
  auto number = [&](std::string_view k, double lo, double cap, double def) {
    auto v = chart::number_key(sec, k);
    return v && *v >= lo ? std::min(*v, cap) : def;
  };
  s.height = number("height", 1, 10000, 400);
  s.node_width = number("nodeWidth", 1, 200, 10);
  s.node_padding = number("nodePadding", 0, 200, 12);
  // Any other text, "justify" included, leaves the struct's default, which is justify.
  if (auto a = string_key(sec, "nodeAlignment")) {
    if (*a == "left") s.alignment = SankeyAlignment::left;
    if (*a == "right") s.alignment = SankeyAlignment::right;
    if (*a == "center") s.alignment = SankeyAlignment::center;
  }
  if (const util::ConfigValue* v = key(sec, "showValues"); v && v->is_bool()) s.show_values = v->boolean;
  // Labels are set at seven eighths of the diagram's font, in whole units: 16 gives 14.
  s.label_font = round_half_up(options.font_size.value_or(16) * 0.875);
  return s;
}

// Where a link that spans columns crosses one between its ends: the x
// range of the column's nodes, and the centre of the band there.
struct Pass {
  double x0, x1, y;
};

// The passes of a link through the columns between its ends, when the plain
// band would run through a node there: through the gap between the
// column's nodes and their labels nearest the straight way, or past the
// column's first or last; none when the band runs clear.
std::vector<Pass> passes_round_columns(const SankeyLayout& L,
                                       const std::vector<std::array<double, 4>>& label_boxes,
                                       const LayoutLink& k, double NW) {
  const LayoutNode& a = L.nodes[k.source];
  const LayoutNode& b = L.nodes[k.target];
  // Neighbouring columns have nothing between them to avoid. The same test drops a link whose
  // target is not to the right of its source.
  if (b.column <= a.column + 1) return {};
  // Half the drawn thickness. The floor of 1 must match the one the renderer uses for the band, or
  // the clearances tested here would not fit what is drawn.
  const double h = std::max(k.width, 1.0) / 2;
  const double x0 = a.x + NW, x1 = b.x, mx = (x0 + x1) / 2;
  if (!(x1 > x0)) return {};
  // The plain band: both edges share x(t), so each sample is a vertical run.
  auto band_at = [&](double t, double& x, double& y) {
    // This is the cubic curve the renderer writes for a plain band: both control points sit at the
    // middle x, one at the start height and one at the end height. At t = 0.5 it passes through
    // the midpoint of both ends.
    const double u = 1 - t;
    x = u * u * u * x0 + 3 * u * u * t * mx + 3 * u * t * t * mx + t * t * t * x1;
    y = u * u * u * k.y0 + 3 * u * u * t * k.y0 + 3 * u * t * t * k.y1 + t * t * t * k.y1;
  };
  std::vector<std::array<double, 4>> obstacles;
  for (std::size_t i = 0; i < L.nodes.size(); ++i) {
    const LayoutNode& n = L.nodes[i];
    // Only columns strictly between the ends count, so the link's own nodes can't block it.
    if (n.column <= a.column || n.column >= b.column) continue;
    obstacles.push_back({n.x, n.y, n.x + NW, n.y + std::max(n.height, 1.0)});
  }
  bool blocked = false;
  // Tests 65 points along the curve and stops at the first hit. The comparisons are strict, so a
  // band that just touches a bar is still clear. Labels play no part in this test, only in the
  // choice of a gap below.
  for (int j = 0; j <= 64 && !blocked; ++j) {
    double x, y;
    band_at(j / 64.0, x, y);
    for (const auto& o : obstacles)
      if (x > o[0] && x < o[2] && y + h > o[1] && y - h < o[3]) blocked = true;
  }
  if (!blocked) return {};
  std::vector<Pass> out;
  for (std::uint32_t c = a.column + 1; c < b.column; ++c) {
    double cx0 = std::numeric_limits<double>::infinity(), cx1 = -cx0;
    std::vector<std::pair<double, double>> taken;
    for (std::size_t i = 0; i < L.nodes.size(); ++i) {
      const LayoutNode& n = L.nodes[i];
      if (n.column != c) continue;
      cx0 = std::min(cx0, n.x);
      cx1 = std::max(cx1, n.x + NW);
      taken.push_back({n.y, n.y + std::max(n.height, 1.0)});
      // The label beside the node keeps the way clear of it too.
      if (i < label_boxes.size()) taken.push_back({label_boxes[i][1], label_boxes[i][3]});
    }
    if (taken.empty()) continue;
    // Keeps the band flat for 4 units beyond the bars on both sides, yet at least 1 unit inside
    // the link's ends, so that x keeps rising from the source to the first pass and from the last
    // pass to the target.
    cx0 = std::max(cx0 - 4, x0 + 1);
    cx1 = std::min(cx1 + 4, x1 - 1);
    // An empty list drops the passes already found as well, and the caller then draws the plain
    // band.
    if (!(cx1 > cx0)) return {};
    std::sort(taken.begin(), taken.end());
    // The free gaps of the column, and the one nearest the straight way.
    const double want = k.y0 + (k.y1 - k.y0) * (((cx0 + cx1) / 2 - x0) / (x1 - x0));
    // NaN marks that no gap has been found yet; it is tested once the column has been swept.
    double best = std::numeric_limits<double>::quiet_NaN(), best_d = std::numeric_limits<double>::infinity();
    // Above or below the whole column when no gap inside is wide enough.
    double from = -std::numeric_limits<double>::infinity();
    // Shrinks a free stretch to the heights the band's centre may take, leaving 3 units of air
    // beyond each edge. With h = 5, a stretch from 100 to 130 allows centres from 108 to 122, and
    // a wish of 90 is clamped to 108. The strict comparison lets the upper gap win a tie.
    auto gap = [&](double lo, double hi) {
      lo += h + 3;
      hi -= h + 3;
      if (lo > hi) return;
      const double y = std::clamp(want, lo, hi);
      if (std::fabs(y - want) < best_d) {
        best_d = std::fabs(y - want);
        best = y;
      }
    };
    // Needs the stretches sorted by their top. A bar and its label usually overlap, so the lower
    // end is kept as a running maximum; taking t1 alone would reopen space that a taller bar still
    // covers.
    for (const auto& [t0, t1] : taken) {
      gap(from, t0);
      from = std::max(from, t1);
    }
    // The stretch below the column has no lower limit, just as the first has no upper one, so a
    // pass may leave the chart's height. The renderer widens its bounds for that.
    gap(from, std::numeric_limits<double>::infinity());
    if (std::isnan(best)) return {};
    out.push_back({cx0, cx1, best});
  }
  return out;
}

// An error from the layout is returned as it is, before anything is drawn. After that, nodes,
// links, label boxes and spots are parallel lists, and an index means the same node or link in all
// of them.
CompileResult render_sankey(const SankeyModel& model, const util::ConfigValue* sec,
                            const DiagramOptions& options, double W) {
  const SankeySettings s = read_sankey_settings(sec, options);
  auto laid = layout_sankey(model, s, W);
  if (!laid) return std::unexpected(laid.error());
  const SankeyLayout& L = *laid;
  const double F = options.font_size.value_or(16), LF = s.label_font, P = options.padding.value_or(8);
  const double H = s.height, NW = L.node_width;
  const bool outlined = string_key(sec, "labelStyle") == "outlined";
  const std::string prefix = affix(sec, "prefix"), suffix = affix(sec, "suffix");

  std::vector<std::pair<std::string, std::string>> node_styles;
  if (const util::ConfigValue* nc = key(sec, "nodeColors"); nc && nc->is_object())
    for (const util::ConfigEntry& e : nc->object) {
      if (!e.value.is_string()) continue;
      std::string st = fill_style(e.value.string);
      if (!st.empty()) node_styles.emplace_back(e.key, std::move(st));
    }
  // Keys are compared with the name as written in the source, not with the decoded one that is
  // shown. The first matching entry wins.
  auto style_of = [&](std::string_view name) -> std::string_view {
    for (const auto& [n, st] : node_styles)
      if (n == name) return st;
    return {};
  };
  bool by_target = false;
  std::string custom;
  if (auto mode = string_key(sec, "linkColor")) {
    by_target = *mode == "target";
    // Any other text is tried as a colour for all links. If fill_style makes nothing of it, custom
    // stays empty and the links take the colour of their source node.
    if (*mode != "target" && *mode != "source" && *mode != "gradient") custom = fill_style(*mode);
  }

  // Finds the node with the largest value, the first one on a tie. When no value is above zero the
  // pivot column is 0, so outlined labels all start out on the right.
  std::size_t pivot = 0;
  double best = 0;
  for (std::size_t i = 0; i < L.nodes.size(); ++i)
    if (L.nodes[i].value > best) {
      best = L.nodes[i].value;
      pivot = i;
    }
  const std::uint32_t pivot_column = best > 0 ? L.nodes[pivot].column : 0;

  // The bounds start as the whole chart area and only grow, so a small drawing still keeps its
  // configured height and width.
  double min_x = 0, max_x = W, min_y = 0, max_y = H;
  std::string nodes, labels, links;
  std::vector<std::array<double, 4>> label_boxes;  // per node: left, top, right, bottom
  // The box of a node's label on the given side, centred at `cy`.
  auto label_box = [&](const LayoutNode& n, bool right, double width, double cy) -> std::array<double, 4> {
    // The text starts 6 units from the bar and runs away from it, so a box on the left ends at lx
    // instead of starting there. The drawing loop below repeats this offset and must agree with
    // it.
    const double lx = right ? n.x + NW + 6 : n.x - 6;
    return {right ? lx : lx - width, cy - 0.6 * LF, right ? lx + width : lx, cy + 0.6 * LF};
  };
  // Where a label stands now: its side, its measured width, its centre height and the value text.
  // The search below may change the side and the height.
  struct Spot {
    bool right;
    double width, cy;
    std::string value;
  };
  std::vector<Spot> spots;
  // Each band as its centre line, sampled, with its half thickness.
  std::vector<std::vector<std::array<double, 2>>> band_lines(L.links.size());
  // Names as shown: the character codes and references of the source decoded.
  std::vector<std::string> shown;
  shown.reserve(L.nodes.size());
  for (std::size_t i = 0; i < L.nodes.size(); ++i) shown.push_back(text::decoded(model.nodes[i].name));
  const std::string shown_prefix = text::decoded(prefix), shown_suffix = text::decoded(suffix);
  for (std::size_t i = 0; i < L.nodes.size(); ++i) {
    const LayoutNode& n = L.nodes[i];
    const std::string& name = model.nodes[i].name;
    const std::string data_id = svg::escape_xml_text(shown[i]);
    // A node of almost no height is still drawn 1 unit tall, and the tests for bands and labels
    // assume the same floor.
    const double dh = std::max(n.height, 1.0);
    nodes += "<rect class=\"orvane-sankey-node\" data-id=\"" + data_id + "\" x=\"";
    write_number(nodes, n.x);
    nodes += "\" y=\"";
    write_number(nodes, n.y);
    nodes += "\" width=\"";
    write_number(nodes, NW);
    nodes += "\" height=\"";
    write_number(nodes, dh);
    nodes += "\" rx=\"";
    // The corner radius is 2 at most and never more than half the height: a bar 3 units tall gets
    // 1.5.
    write_number(nodes, std::min(dh / 2, 2.0));
    nodes += "\" fill=\"" + svg::series_color(i) + "\"" + std::string(style_of(name)) + "/>";

    // Outlined labels stand to the right from the pivot column on and to the left before it.
    // Otherwise bars in the left half carry their label on the right and the others on the left,
    // so the text points inwards.
    const bool right = outlined ? n.column >= pivot_column : n.x < W / 2;
    const double cy = n.y + n.height / 2;
    std::string value = s.show_values ? shown_prefix + shown_value(n.value) + shown_suffix : std::string();
    // Measures exactly the text drawn later, with the space between name and value, since the
    // collision tests and the final bounds rest on this width.
    const double tw = text::measure_text_width(value.empty() ? shown[i] : shown[i] + " " + value, LF).width;
    label_boxes.push_back(label_box(n, right, tw, cy));
    spots.push_back({right, tw, cy, std::move(value)});
  }

  const std::string prefix_label = svg::escape_xml_text(shown_prefix),
                    suffix_label = svg::escape_xml_text(shown_suffix);
  for (std::size_t l = 0; l < L.links.size(); ++l) {
    const LayoutLink& k = L.links[l];
    const std::string src = svg::escape_xml_text(shown[k.source]);
    const std::string tgt = svg::escape_xml_text(shown[k.target]);
    const double x0 = L.nodes[k.source].x + NW, x1 = L.nodes[k.target].x;
    const std::string mx = svg::format_number((x0 + x1) / 2);
    const double h = std::max(k.width, 1.0) / 2;
    links += "<path class=\"orvane-sankey-link\" data-id=\"" + src + "-&gt;" + tgt + "\" d=\"M";
    // Routed against the labels' usual places, which must all be known by now. The labels are
    // moved later to suit the finished bands, and the bands are not routed again.
    const std::vector<Pass> passes = passes_round_columns(L, label_boxes, k, NW);
    for (const Pass& q : passes) {
      min_y = std::min(min_y, q.y - h);
      max_y = std::max(max_y, q.y + h);
    }
    std::vector<std::array<double, 2>>& line = band_lines[l];
    // Adds 24 steps of one curved piece to the centre line. A later piece skips its first point,
    // because the previous piece or the flat run has already stored it.
    auto sample = [&](double ax, double ay, double bx, double by) {
      const double m = (ax + bx) / 2;
      for (int j = line.empty() ? 0 : 1; j <= 24; ++j) {
        const double t = j / 24.0, u = 1 - t;
        line.push_back({u * u * u * ax + 3 * u * u * t * m + 3 * u * t * t * m + t * t * t * bx,
                        (u * u * u + 3 * u * u * t) * ay + (3 * u * t * t + t * t * t) * by});
      }
    };
    if (!passes.empty()) {
      double px = x0, py = k.y0;
      for (const Pass& q : passes) {
        sample(px, py, q.x0, q.y);
        line.push_back({q.x1, q.y});
        px = q.x1, py = q.y;
      }
      sample(px, py, x1, k.y1);
      // Through the gaps of the columns it spans: a band from pass to pass,
      // flat across each column, curved between them.
      auto edge = [&](double side, bool back) {
        std::vector<std::array<double, 2>> at{{x0, k.y0 + side}};
        for (const Pass& q : passes) {
          at.push_back({q.x0, q.y + side});
          at.push_back({q.x1, q.y + side});
        }
        at.push_back({x1, k.y1 + side});
        if (back) std::reverse(at.begin(), at.end());
        for (std::size_t j = 1; j < at.size(); ++j) {
          const auto& a = at[j - 1];
          const auto& b = at[j];
          // Both corners of a pass come from the same sum, so the exact comparison holds across a
          // column and gives a straight line there.
          if (a[1] == b[1]) {
            links += "L";
            write_pair(links, b[0], b[1]);
            continue;
          }
          const std::string m = svg::format_number((a[0] + b[0]) / 2);
          links += "C" + m + ",";
          write_number(links, a[1]);
          links += " " + m + ",";
          write_number(links, b[1]);
          links += ' ';
          write_pair(links, b[0], b[1]);
        }
      };
      // Runs clockwise: along the upper edge to the target, down its side, back along the lower
      // edge, and Z closes the source side. The plain band below takes the same route.
      write_pair(links, x0, k.y0 - h);
      edge(-h, false);
      links += "L";
      write_pair(links, x1, k.y1 + h);
      edge(h, true);
    } else {
      sample(x0, k.y0, x1, k.y1);
      write_pair(links, x0, k.y0 - h);
      links += "C" + mx + ",";
      write_number(links, k.y0 - h);
      links += " " + mx + ",";
      write_number(links, k.y1 - h);
      links += ' ';
      write_pair(links, x1, k.y1 - h);
      links += "L";
      write_pair(links, x1, k.y1 + h);
      links += "C" + mx + ",";
      write_number(links, k.y1 + h);
      links += " " + mx + ",";
      write_number(links, k.y0 + h);
      links += ' ';
      write_pair(links, x0, k.y0 + h);
    }
    const std::uint32_t colour_node = by_target ? k.target : k.source;
    links += "Z\" fill=\"" + svg::series_color(colour_node) + "\"";
    // A colour set for all links goes before the one configured for the node.
    links += custom.empty() ? std::string(style_of(model.nodes[colour_node].name)) : custom;
    // Takes the number from the model's link of the same index, which holds only while the layout
    // keeps the links in the model's order.
    links += "><title>" + src + " \xE2\x86\x92 " + tgt + ": " + prefix_label +
             shown_value(model.links[l].value) + suffix_label + "</title></path>";
  }

  // Labels: beside their node as usual, unless a flow that is not the
  // node's own runs there, or an earlier label, or another node: then the
  // node's other side, or a place above or below either side, whichever
  // first is free (else the least crowded).
  // Each band's extent, so a test skips the bands that are far away.
  std::vector<std::array<double, 4>> band_boxes;
  for (std::size_t j = 0; j < L.links.size(); ++j) {
    const double h = std::max(L.links[j].width, 1.0) / 2;
    // Starts inside out, so the first point replaces all four sides.
    std::array<double, 4> e{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
    for (const auto& p : band_lines[j])
      e = {std::min(e[0], p[0]), std::min(e[1], p[1] - h), std::max(e[2], p[0]), std::max(e[3], p[1] + h)};
    band_boxes.push_back(e);
  }
  // The search tests at most so many band pieces; labels after that keep
  // their usual place.
  constexpr std::size_t kLabelPieceBudget = 4'000'000;
  std::size_t pieces = 0;
  // Scores a box for node i, where 0 means free. A band of another node adds 1, however many of
  // its pieces touch the box. The node's own links are skipped, as they begin or end right beside
  // the label.
  auto crowding = [&](std::size_t i, const std::array<double, 4>& box) {
    const auto [l, t, r, b] = box;
    double hits = 0;
    for (std::size_t j = 0; j < L.links.size(); ++j) {
      const LayoutLink& k = L.links[j];
      if (k.source == i || k.target == i) continue;
      const auto& e = band_boxes[j];
      if (!(e[0] < r && e[2] > l && e[1] < b && e[3] > t)) continue;
      const double h = std::max(k.width, 1.0) / 2;
      const auto& line = band_lines[j];
      // Charges the whole line before it is walked, even if the walk stops early, so the budget
      // limits the work from above.
      pieces += line.size();
      for (std::size_t q = 0; q + 1 < line.size(); ++q) {
        const auto& a = line[q];
        const auto& c = line[q + 1];
        // Each piece is tested as a rectangle around its two ends, widened by the half thickness.
        // On a steep piece this can count a near miss as a hit.
        if (std::max(a[0], c[0]) <= l || std::min(a[0], c[0]) >= r) continue;
        if (std::min(a[1], c[1]) - h < b && std::max(a[1], c[1]) + h > t) {
          hits += 1;
          break;
        }
      }
    }
    // Text over text or over a node cannot be read, and a label level with
    // another node of its column reads as that node's: far worse than a
    // flow behind the label's outline.
    pieces += L.nodes.size();
    for (std::size_t j = 0; j < L.nodes.size(); ++j) {
      const LayoutNode& o = L.nodes[j];
      const double ob = o.y + std::max(o.height, 1.0);
      if (j != i && o.x < r && o.x + NW > l && o.y < b && ob > t) hits += 100;
      // This comes on top of the overlap above and ignores x, so a label lying on another bar of
      // its own column costs 200.
      if (j != i && o.column == L.nodes[i].column && o.y < b && ob > t) hits += 100;
      // Only earlier labels count: their places are final, while the later ones have yet to be
      // settled.
      if (j < i) {
        const auto& o2 = label_boxes[j];
        if (o2[0] < r && o2[2] > l && o2[1] < b && o2[3] > t) hits += 100;
      }
    }
    return hits;
  };
  for (std::size_t i = 0; i < L.nodes.size(); ++i) {
    const LayoutNode& n = L.nodes[i];
    Spot& sp = spots[i];
    double best_hits = std::numeric_limits<double>::infinity();
    bool best_right = sp.right;
    double best_cy = sp.cy;
    // Tries ten places, the usual side before the other at each height, and stops at the first
    // free one. The heights go 0, up 1, down 1, up 2, down 2, in steps of 1.25 label sizes: with a
    // 14 unit font the shifts are 0, -17.5, 17.5, -35 and 35.
    for (int c = 0; c < 10 && best_hits > 0 && pieces < kLabelPieceBudget; ++c) {
      const bool right = c % 2 == 0 ? sp.right : !sp.right;
      const int step = (c / 2 + 1) / 2;
      const double cy = sp.cy + (c / 2 % 2 == 1 ? -1 : 1) * step * 1.25 * LF;
      const double hits = crowding(i, label_box(n, right, sp.width, cy));
      // The strict comparison keeps the earlier place on a tie, so a label moves only if that
      // helps.
      if (hits < best_hits) best_hits = hits, best_right = right, best_cy = cy;
    }
    // Still infinite means the budget was spent before the first try, so the label and its stored
    // box stay as they were.
    if (!std::isfinite(best_hits)) continue;
    sp.right = best_right;
    sp.cy = best_cy;
    // Stores the settled box, because the labels after this one are tested against it.
    label_boxes[i] = label_box(n, sp.right, sp.width, sp.cy);
  }
  for (std::size_t i = 0; i < L.nodes.size(); ++i) {
    const LayoutNode& n = L.nodes[i];
    const Spot& sp = spots[i];
    const std::string& name = shown[i];
    const bool right = sp.right;
    const double lx = right ? n.x + NW + 6 : n.x - 6;
    const std::string_view anchor = right ? "start" : "end";
    const double cy = sp.cy, ly = cy + 0.35 * LF;
    const std::string& value = sp.value;
    auto text_open = [&](std::string_view extra) {
      labels += "<text x=\"";
      write_number(labels, lx);
      labels += "\" y=\"";
      write_number(labels, ly);
      labels += "\" text-anchor=\"" + std::string(anchor) + "\"" + std::string(extra) + ">";
    };
    labels += "<g class=\"orvane-label\" data-id=\"" + svg::escape_xml_text(name) + "\">";
    // The outlined style writes the text twice: a thick stroke in the background colour first,
    // then the text itself. SVG paints in document order, so the other way round the stroke would
    // cover the letters.
    if (outlined) {
      text_open(" fill=\"none\" stroke=\"var(--_bg)\" stroke-width=\"3\" stroke-linejoin=\"round\"");
      svg::append_escaped_xml(labels, name);
      if (!value.empty()) {
        labels += ' ';
        svg::append_escaped_xml(labels, value);
      }
      labels += "</text>";
    }
    text_open("");
    svg::append_escaped_xml(labels, name);
    if (!value.empty()) {
      labels += " <tspan class=\"orvane-sankey-value\">";
      svg::append_escaped_xml(labels, value);
      labels += "</tspan>";
    }
    labels += "</text></g>";
    const double tw = sp.width;
    min_x = std::min(min_x, right ? lx : lx - tw);
    max_x = std::max(max_x, right ? lx + tw : lx);
    // Allows a little more than the 0.6 used for the label boxes, so the drawing keeps some room
    // above and below its outermost text.
    min_y = std::min(min_y, cy - 0.75 * LF);
    max_y = std::max(max_y, cy + 0.75 * LF);
  }

  // The title wraps within the maximum width less the padding on both sides, but never below 80
  // units. Without a positive maximum the limit is 4000.
  const double title_max =
      options.max_width && *options.max_width > 0 ? std::max(*options.max_width - 2 * P, 80.0) : 4000.0;
  const text::TextMetrics title =
      model.title ? chart::layout(*model.title, F, title_max, true) : text::TextMetrics{};
  const double content_w = max_x - min_x;
  const double full_w = std::max(content_w, title.width);
  const double gap = title.height > 0 ? title.height + 12 : 0;
  const double svg_w = std::ceil(full_w + 2 * P);
  const double svg_h = std::ceil(max_y - min_y + gap + 2 * P);

  std::string body = svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"",
                                           nullptr, svg_w / 2, P + title.height / 2);
  body += "<g transform=\"translate(";
  // Moves the smallest x and y to the padding, below the title if there is one, and centres the
  // drawing under a wider title. With padding 8, min_x -20, content 600 wide and a title of 700,
  // the shift in x is 8 + 20 + 50 = 78.
  write_pair(body, P - min_x + (full_w - content_w) / 2, gap + P - min_y);
  // The group order is the paint order: bars cover the ends of the bands, and labels lie on top of
  // both.
  body += ")\"><g class=\"orvane-sankey-links\" fill-opacity=\"0.4\">" + links +
          "</g><g class=\"orvane-sankey-nodes\">" + nodes + "</g><g class=\"orvane-labels\"" +
          std::string(svg::kTextHalo) + std::string(svg::kStrongestTextFill) + " font-size=\"";
  util::js_number_to_string(body, LF);
  body += "\">" + labels + "</g></g>";
  DiagramOutput out;
  out.svg = svg::write_svg_document("sankey", options, std::nullopt, std::nullopt, body, svg_w, svg_h, F);
  out.width = svg_w;
  out.height = svg_h;
  return out;
}

}  // namespace orvane::diagrams::sankey
