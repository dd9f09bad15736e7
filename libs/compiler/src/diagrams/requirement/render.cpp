// The requirement renderer: measured boxes, the compound layout, spread
// edge ends, relationship markers and the compile step.
#include <algorithm>
#include <cmath>

#include "diagrams/chart_text.h"
#include "diagrams/requirement/requirement.h"
#include "layout/compound.h"
#include "layout/direction_retry.h"
#include "svg/document.h"
#include "svg/edges.h"
#include "svg/output.h"
#include "svg/style.h"
#include "util/js_number.h"
#include "util/port_spread.h"
#include "util/unicode.h"

namespace orvane::diagrams::requirement {

namespace {

using layout::GraphEdge;
using layout::GraphNode;
std::string num(double v) { return svg::format_number(v); }

// One line of the field table, as tall as the higher of its two cells; the value may wrap over
// several lines.
struct FieldRow {
  text::TextMetrics key, value;
  double height = 0;
};

// A measured box, drawn around its own centre. Its index is shared by the layout nodes, the edge
// ends and the loop counters.
struct Box {
  bool element = false;
  std::string name;
  std::string classes;
  svg::ElementStyle style;
  text::TextMetrics stereotype, label;
  std::vector<FieldRow> rows;
  double height = 0, header = 0, key_width = 0, width = 0;
};

struct Edge {
  std::string id;
  bool contains = false;
  std::size_t source = 0, target = 0;
  text::TextMetrics label;
  std::size_t layout_edge = 0;
};

// Lays out the texts of one box and derives its size from them. The paddings added here are the
// offsets that draw_box uses, so the two must change together.
Box measure(bool element, const std::string& name, const std::vector<std::string>& classes,
            const std::vector<std::string>& css, std::string_view stereotype,
            const std::vector<std::pair<std::string_view, const std::string*>>& fields, double font,
            double small) {
  Box b;
  b.element = element;
  b.name = name;
  for (const auto& c : classes) b.classes += (b.classes.empty() ? "" : " ") + c;
  std::vector<std::string_view> decls(css.begin(), css.end());
  b.style = svg::apply_style_declarations(decls);
  // A font size among the box's style declarations replaces both defaults, so the name and the
  // small texts then have the same size.
  const double name_size = b.style.font_size ? *b.style.font_size : font;
  const double small_size = b.style.font_size ? *b.style.font_size : small;
  const text::LabelStyle flags =
      static_cast<text::LabelStyle>((b.style.bold ? 1 : 0) | (b.style.italic ? 2 : 0));
  b.stereotype = apply_run_style(
      text::layout_label_lines(util::wrap_in_guillemets(stereotype), false, 0, nullptr, small_size, 4000),
      flags);
  // The name is bold whatever the style says; only the italic bit is taken from flags.
  b.label = apply_run_style(text::layout_label_lines(name, true, 0, nullptr, name_size, 280),
                            static_cast<text::LabelStyle>(1 | (flags & 2)));
  double value_width = 0, rows_height = 0;
  for (const auto& [key, value] : fields) {
    // Fields without a value take no row, so a box with none at all has no divider either.
    if (value->empty()) continue;
    FieldRow r;
    r.key = apply_run_style(text::layout_label_lines(key, false, 0, nullptr, small_size, 4000), flags);
    r.value = apply_run_style(text::layout_label_lines(*value, true, 0, nullptr, small_size, 240), flags);
    r.height = std::max(r.key.height, r.value.height);
    b.key_width = std::max(b.key_width, r.key.width);
    value_width = std::max(value_width, r.value.width);
    rows_height += r.height + 2;
    b.rows.push_back(std::move(r));
  }
  // Two rows of height 20 add 44, and 18 makes 62. draw_box starts 10 below the divider and ends
  // the last row at 52, which leaves 10 beneath it.
  if (!b.rows.empty()) rows_height += 18;
  b.header = b.stereotype.height + 20 + b.label.height;
  const double header_w = std::max(120.0, std::max(b.stereotype.width, b.label.width) + 28);
  // The value column starts at the same place in all rows, so the widest key and the widest value
  // count even if they are in different rows. 12 is the gap between the columns, 28 the margin of
  // 14 on both sides.
  const double rows_w = b.rows.empty() ? 0 : b.key_width + value_width + 12 + 28;
  b.width = std::max(header_w, rows_w);
  b.height = b.header + rows_height;
  return b;
}

std::string js(double v) {
  std::string out;
  util::js_number_to_string(out, v);
  return out;
}

// The caller moves the group to the box's centre, so coordinates here run from -w/2 to w/2 and
// from -h/2 to h/2.
std::string draw_box(const Box& b) {
  const double w = b.width, h = b.height;
  std::string out = "<rect x=\"" + num(-w / 2) + "\" y=\"" + num(-h / 2) + "\" width=\"" + num(w) +
                    "\" height=\"" + num(h) +
                    "\" rx=\"var(--orvane-radius,0)\" fill=\"var(--_s)\" stroke=\"var(--_b)\"" +
                    b.style.shape_style + "/>";
  out += svg::write_text_block(b.stereotype,
                               " class=\"orvane-stereotype\" font-size=\"" + js(b.stereotype.font_size) +
                                   "\" fill=\"var(--_m)\"" + b.style.text_style,
                               nullptr, 0, -h / 2 + 10 + b.stereotype.height / 2);
  out += svg::write_text_block(b.label,
                               " class=\"orvane-label\" font-size=\"" + js(b.label.font_size) +
                                   "\" font-weight=\"var(--_hw)\"" + b.style.text_style,
                               nullptr, 0, -h / 2 + 10 + b.stereotype.height + b.label.height / 2);
  if (!b.rows.empty()) {
    const double y0 = -h / 2 + b.header;
    out += "<path class=\"orvane-divider\" d=\"M" + num(-w / 2) + "," + num(y0) + "H" + num(w / 2) +
           "\" stroke=\"var(--_b)\"" + b.style.fill_free_style + "/>";
    // All rows were laid out at one size, so the first row's size can stand on the group.
    out += "<g class=\"orvane-fields\" font-size=\"" + js(b.rows[0].key.font_size) + "\">";
    double y = y0 + 10;
    for (const FieldRow& r : b.rows) {
      out += write_start_text_block(-w / 2 + 14, y, r.key,
                                    " class=\"orvane-field\" fill=\"var(--_m)\"" + b.style.text_style);
      out += write_start_text_block(-w / 2 + 14 + b.key_width + 12, y, r.value,
                                    " class=\"orvane-value\"" + b.style.text_style);
      y += r.height + 2;
    }
    out += "</g>";
  }
  return out;
}

}  // namespace

// Adds the flags to each run and rebuilds the run, line and label widths. Icon runs keep their
// width. Zero flags or no lines return the label untouched.
text::TextMetrics apply_run_style(text::TextMetrics label, text::LabelStyle flags) {
  if (flags == 0 || label.lines.empty()) return label;
  label.width = 0;
  for (std::size_t i = 0; i < label.lines.size(); ++i) {
    double w = 0;
    for (text::LabelRun& r : label.lines[i]) {
      r.style = static_cast<text::LabelStyle>(r.style | flags);
      if (!r.icon) r.width = text::measure_text_width(r.text, label.font_size).width;
      w += r.width;
    }
    if (i < label.line_widths.size()) label.line_widths[i] = w;
    label.width = std::max(label.width, w);
  }
  return label;
}

std::string write_start_text_block(double x, double y, const text::TextMetrics& label,
                                   std::string_view attrs) {
  // Collects the flags that all visible runs share, which go on the text element; each tspan adds
  // only the rest. With one bold run (1) and one bold italic run (3), common is 1 and only the
  // second gets the italic attribute.
  text::LabelStyle common = 3;
  for (const auto& line : label.lines)
    for (const auto& r : line)
      if (!r.icon && !r.text.empty()) common &= r.style;
  std::string content;
  for (std::size_t i = 0; i < label.lines.size(); ++i) {
    // y is the top of the block, so the baseline lies half a line plus 0.35 of the font size below
    // it. With a line height of 20 and size 14 the first is at y + 14.9, the second at y + 34.9.
    const double base =
        y + label.line_height / 2 + 0.35 * label.font_size + static_cast<double>(i) * label.line_height;
    bool first = true;
    for (const auto& r : label.lines[i]) {
      if (r.icon || r.text.empty()) continue;
      content += "<tspan";
      // Only the first visible run of a line is placed; the following ones continue where it ends.
      if (first) content += " x=\"" + num(x) + "\" y=\"" + num(base) + "\"";
      first = false;
      const text::LabelStyle own = r.style & ~common;
      if (own & 1) content += " font-weight=\"var(--_w)\"";
      if (own & 2) content += " font-style=\"italic\"";
      content += ">" + svg::escape_xml_text(r.text) + "</tspan>";
    }
  }
  if (content.empty()) return "";
  return "<text" + svg::write_font_attributes(attrs, common) +
         " text-anchor=\"start\" xml:space=\"preserve\">" + content + "</text>";
}

RequirementDrawing render_requirement_svg(const RequirementDiagram& d, const DiagramOptions& options,
                                          bool force_vertical) {
  const double font = options.font_size ? *options.font_size : 16;
  const double small = chart::round_half_up(0.875 * font);
  const double pad = options.padding ? *options.padding : 8;
  std::vector<Box> boxes;
  boxes.reserve(d.requirements.size() + d.elements.size());
  for (const Requirement& r : d.requirements)
    boxes.push_back(
        measure(false, r.name, r.classes, r.css_styles, r.type_label,
                {{"ID", &r.id}, {"Text", &r.text}, {"Risk", &r.risk}, {"Verification", &r.verify_method}},
                font, small));
  for (const RequirementElement& e : d.elements)
    boxes.push_back(measure(true, e.name, e.classes, e.css_styles, "Element",
                            {{"Type", &e.element_type}, {"Doc Ref", &e.doc_ref}}, font, small));
  // The keys view the names inside boxes, so boxes must not change from here on. emplace keeps the
  // first entry, which gives a requirement precedence over an element of the same name, as in the
  // parser's resolve().
  std::map<std::string_view, std::size_t> names;
  for (std::size_t i = 0; i < boxes.size(); ++i) names.emplace(boxes[i].name, i);

  layout::LayoutDirection dir = layout::kTopToBottom;
  if (!force_vertical && d.direction.size() == 2) {
    if (d.direction == "BT") dir = layout::kBottomToTop;
    if (d.direction == "LR") dir = layout::kLeftToRight;
    if (d.direction == "RL") dir = layout::kRightToLeft;
  }
  const bool horizontal = layout::is_horizontal(dir);
  std::vector<GraphNode> nodes(boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    nodes[i].width = boxes[i].width;
    nodes[i].height = boxes[i].height;
    nodes[i].order_key = static_cast<double>(i);
  }
  std::vector<Edge> edges;
  std::vector<GraphEdge> gedges;
  for (std::size_t i = 0; i < d.relationships.size(); ++i) {
    const RequirementRelationship& r = d.relationships[i];
    auto s = names.find(r.source), t = names.find(r.target);
    // A relationship with an unknown end is not drawn. The id keeps the index in d.relationships,
    // so several between the same pair still get different ids.
    if (s == names.end() || t == names.end()) continue;
    Edge e;
    e.id = r.source + "-" + r.target + "-" + std::to_string(i);
    e.contains = r.kind == "contains";
    e.source = s->second;
    e.target = t->second;
    e.label = text::layout_label_lines(util::wrap_in_guillemets(r.kind), false, 0, nullptr, small, 4000);
    // Reserves room for a self loop by making the layout node larger than its box, on both sides
    // because the box stays centred. In a vertical layout the first loop's label text ends at 26 +
    // 4 + 6 plus its width from the box, within the 38 plus width reserved. Each further loop adds
    // its own share.
    if (e.source == e.target) {
      if (horizontal)
        nodes[e.source].height += 2 * (e.label.height + 34);
      else
        nodes[e.source].width += 2 * (e.label.width + 38);
    }
    GraphEdge g;
    g.source = e.source;
    g.target = e.target;
    g.label_height = e.label.height + 4;
    g.label_width = e.label.width + 12;
    // Taken before the push, so it is the index of the entry added next.
    e.layout_edge = gedges.size();
    gedges.push_back(std::move(g));
    edges.push_back(std::move(e));
  }
  layout::layered::LayeredOptions lo;
  lo.edge_separation = 16;
  lo.label_shift = 0;
  lo.node_separation = 40;
  lo.anchor_gap = 20;
  lo.layer_gap = 56;
  const auto size = layout::compound::compound_layout(nodes, gedges, dir, lo);
  // A size that is not finite counts as zero, which keeps NaN and infinity out of the document
  // size.
  const double gw = std::isfinite(size.width) ? size.width : 0,
               gh = std::isfinite(size.height) ? size.height : 0;

  // Ends meeting one side of a box are spread along it.
  util::spread_ports(
      nodes, gedges, [&](std::size_t i, bool across) { return across ? boxes[i].width : boxes[i].height; },
      28);

  text::TextMetrics title;
  if (d.title) title = text::layout_label_lines(*d.title, false, text::kBold, nullptr, font, 4000);
  const double band = title.height > 0 ? title.height + 12 : 0;
  const double content_w = std::max(gw, title.width);
  // A title wider than the graph centres the graph under it: graph 200, title 300 and padding 8
  // give ox = 58 and W = 316.
  const double ox = (content_w - gw) / 2 + pad, oy = pad + band;
  const double W = std::ceil(content_w + 2 * pad), H = std::ceil(gh + band + 2 * pad);

  std::string edges_out, labels_out;
  std::vector<int> loops(boxes.size(), 0);
  for (const Edge& e : edges) {
    // A contains edge begins 12 away from the box, the diameter of the circle that is drawn there.
    const double inset = e.contains ? 12 : 0;
    std::string path;
    svg::Vec2 sp, sd, ep, ed;
    double lx, ly;
    if (e.source == e.target) {
      const Box& b = boxes[e.source];
      // Numbers the loops of one box. Each further loop reaches 8 more outward and starts 6
      // further from the middle, so they nest.
      const int k = loops[e.source]++;
      const double cx = nodes[e.source].x + ox, cy = nodes[e.source].y + oy, w = b.width, h = b.height;
      const double L = horizontal ? w : h;
      // A cubic curve whose two control points lie dd outward peaks at 0.75 * dd, hence the
      // division: the first loop reaches 26 with its controls at about 34.67. The limit L / 2 - 4
      // keeps the ends off the corners.
      const double spread = std::min(6.0 * k + 12, L / 2 - 4), reach = 8.0 * k + 26, dd = reach / 0.75;
      if (horizontal) {
        const double yb = cy + h / 2;
        path = "M" + num(cx - spread) + "," + num(yb + inset) + "C" + num(cx - spread) + "," + num(yb + dd) +
               " " + num(cx + spread) + "," + num(yb + dd) + " " + num(cx + spread) + "," + num(yb);
        sp = {cx - spread, yb};
        ep = {cx + spread, yb};
        // Both directions point into the box, as the marker code below expects.
        sd = ed = {0, -1};
        lx = cx;
        ly = yb + reach + 4 + (e.label.height + 4) / 2;
      } else {
        const double xr = cx + w / 2;
        path = "M" + num(xr + inset) + "," + num(cy - spread) + "C" + num(xr + dd) + "," + num(cy - spread) +
               " " + num(xr + dd) + "," + num(cy + spread) + " " + num(xr) + "," + num(cy + spread);
        sp = {xr, cy - spread};
        ep = {xr, cy + spread};
        sd = ed = {-1, 0};
        lx = xr + reach + 4 + (e.label.width + 12) / 2;
        ly = cy;
      }
    } else {
      std::vector<double> pts = gedges[e.layout_edge].points;
      // The points lie flat in groups of three, of which only the first two are shifted into
      // document space.
      for (std::size_t p = 0; p + 2 < pts.size(); p += 3) {
        pts[p] += ox;
        pts[p + 1] += oy;
      }
      const svg::EdgePath r = svg::write_edge_path(pts, std::nullopt, inset, 0, std::nullopt, std::nullopt);
      path = r.d;
      sp = r.start_point;
      sd = r.start_direction;
      ep = r.end_point;
      ed = r.end_direction;
      lx = gedges[e.layout_edge].label_x + ox;
      ly = gedges[e.layout_edge].label_y + oy;
    }
    std::string marker;
    if (e.contains) {
      // Stepping 6 back from the box along the direction puts the circle, of radius 6, against its
      // side and fills the 12 left free by the inset. The cross is one stroke along the direction
      // and one at right angles.
      const double mx = sp.x - 6 * sd.x, my = sp.y - 6 * sd.y;
      marker = "<circle class=\"orvane-marker\" cx=\"" + num(mx) + "\" cy=\"" + num(my) +
               "\" r=\"6\"/><path class=\"orvane-marker\" d=\"M" + num(mx - 6 * sd.x) + "," +
               num(my - 6 * sd.y) + "L" + num(mx + 6 * sd.x) + "," + num(my + 6 * sd.y) + "M" +
               num(mx + 6 * sd.y) + "," + num(my - 6 * sd.x) + "L" + num(mx - 6 * sd.y) + "," +
               num(my + 6 * sd.x) + "\"/>";
    } else {
      marker = "<path class=\"orvane-marker\" d=\"M" + num(ep.x - 9 * ed.x - 4.5 * ed.y) + "," +
               num(ep.y - 9 * ed.y + 4.5 * ed.x) + "L" + num(ep.x) + "," + num(ep.y) + "L" +
               num(ep.x - 9 * ed.x + 4.5 * ed.y) + "," + num(ep.y - 9 * ed.y - 4.5 * ed.x) +
               "\" stroke-linejoin=\"round\"/>";
    }
    edges_out += "<g class=\"orvane-edge orvane-relationship-" +
                 std::string(e.contains ? "contains" : "arrow") + "\" data-id=\"" +
                 svg::write_label_text(e.id) + "\"><path d=\"" + path + "\"" +
                 (e.contains ? "" : " stroke-dasharray=\"5 4\"") + "/>" + marker + "</g>";
    labels_out += svg::write_edge_label(e.id, e.label, "", lx, ly);
  }
  std::string nodes_out;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const Box& b = boxes[i];
    std::string_view c = b.classes;
    // Drops a leading "default" and the blank after it, so "default big" leaves only "big" for the
    // group's class list.
    if (c.starts_with("default")) {
      c.remove_prefix(7);
      if (util::is_js_whitespace_at(c, 0)) c.remove_prefix(util::decode_utf8(c, 0).len);
    }
    nodes_out += "<g class=\"orvane-node " +
                 std::string(b.element ? "orvane-element" : "orvane-requirement") + svg::class_tokens(c) +
                 "\" data-id=\"" + svg::write_label_text(b.name) + "\" transform=\"translate(" +
                 num(nodes[i].x + ox) + "," + num(nodes[i].y + oy) + ")\">" + draw_box(b) + "</g>";
  }
  std::string body;
  if (title.height > 0)
    body += svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"", nullptr, W / 2,
                                  pad + title.height / 2);
  // Later groups paint over earlier ones, so the order is edges, their labels, then boxes. Without
  // edges both groups are left out.
  if (!edges.empty()) {
    body += "<g class=\"orvane-edges\" fill=\"none\" stroke=\"var(--_l)\" stroke-linecap=\"round\">" +
            edges_out + "</g>";
    body += "<g class=\"orvane-edge-labels\" font-size=\"" + js(small) + "\" fill=\"var(--_m)\">" +
            labels_out + "</g>";
  }
  body += "<g class=\"orvane-nodes\">" + nodes_out + "</g>";
  RequirementDrawing out;
  out.svg = svg::write_svg_document("requirement", options, d.acc_title, d.acc_descr, body, W, H, font);
  out.width = W;
  out.height = H;
  return out;
}

CompileResult compile_requirement(const CompileContext& ctx, const DiagramOptions& options,
                                  const text::UrlPolicy&) {
  RequirementDiagram d;
  // The parser does not set a title, so the front matter is the only source for it here. An empty
  // one counts as none and takes no space.
  if (ctx.front_matter_title && !ctx.front_matter_title->empty()) d.title = *ctx.front_matter_title;
  if (auto r = parse_requirement_diagram(ctx.source, d); !r) return std::unexpected(std::move(r.error()));
  // The renderer is passed as a callback because it may have to run again with another direction.
  // It only reads d, so a second run starts from the same diagram; vertical makes it ignore the
  // direction written in the source.
  const RequirementDrawing r = layout::render_with_direction_retry(
      std::optional<std::string_view>(d.direction), options,
      [&](bool vertical) { return render_requirement_svg(d, options, vertical); });
  DiagramOutput out;
  out.svg = r.svg;
  out.kind = "requirement";
  out.width = r.width;
  out.height = r.height;
  return out;
}

}  // namespace orvane::diagrams::requirement
