#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <set>

#include "diagrams/c4/c4.h"
#include "svg/document.h"
#include "svg/edges.h"
#include "svg/output.h"
#include "svg/shapes.h"
#include "svg/style.h"
#include "svg/text_lines.h"
#include "text/entities.h"
#include "util/js_number.h"

namespace orvane::diagrams::c4 {
namespace {

using text::TextMetrics;

struct PlacedBox {
  double height = 0, width = 0, x = 0, y = 0;
  std::uint8_t outline = 3;
};

struct ShapeLayout {
  TextMetrics blocks[4];
  std::size_t box = 0;
  std::size_t shape = 0;
  double text_height = 0;
};

struct BoundaryLayout {
  std::vector<std::size_t> children;
  TextMetrics header[3];
  std::vector<ShapeLayout> members;
  double header_height = 0, header_width = 0, shape_offset = 0;
  std::size_t box = 0;
  int depth = -1;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

bool equals_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

double rect_entry(double l, double t, double r, double b, double x0, double y0, double dx, double dy) {
  double enter = 0, exit = 1;
  auto axis = [&](double p, double d, double lo, double hi) {
    if (d == 0) return !(p < lo || p > hi);
    double a = (lo - p) / d, c = (hi - p) / d;
    if (a > c) std::swap(a, c);
    enter = std::max(enter, a);
    exit = std::min(exit, c);
    return true;
  };
  if (!axis(x0, dx, l, r) || !axis(y0, dy, t, b)) return kInf;
  return exit >= enter ? enter : kInf;
}

double ellipse_entry(double cx, double cy, double rx, double ry, double x0, double y0, double dx, double dy) {
  const double ux = (x0 - cx) / rx, uy = (y0 - cy) / ry, vx = dx / rx, vy = dy / ry;
  const double a = vx * vx + vy * vy, b = 2 * (ux * vx + uy * vy), c = ux * ux + uy * uy - 1;
  const double disc = b * b - 4 * a * c;
  if (a == 0 || disc < 0) return kInf;
  const double t = (-b - std::sqrt(disc)) / (2 * a);
  if (t >= 0 && t <= 1) return t;
  return c <= 0 ? 0 : kInf;
}

// The parameter where the segment first meets the box's drawn outline.
double segment_shape_entry(const PlacedBox& bx, double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0, x = bx.x, y = bx.y, w = bx.width, h = bx.height;
  double best = kInf;
  auto take = [&](double t) {
    if (!std::isnan(t)) best = std::min(best, t);
  };
  switch (bx.outline) {
    case 3:
      take(rect_entry(x, y, x + w, y + h, x0, y0, dx, dy));
      break;
    case 0: {
      const double e = std::clamp(w / 14, 6.0, 12.0);
      take(rect_entry(x, y + e, x + w, y + h - e, x0, y0, dx, dy));
      take(ellipse_entry(x + w / 2, y + e, w / 2, e, x0, y0, dx, dy));
      take(ellipse_entry(x + w / 2, y + h - e, w / 2, e, x0, y0, dx, dy));
      break;
    }
    case 1: {
      const double e = std::min(h / 4, 12.0);
      take(rect_entry(x + e, y, x + w - e, y + h, x0, y0, dx, dy));
      take(ellipse_entry(x + e, y + h / 2, e, h / 2, x0, y0, dx, dy));
      take(ellipse_entry(x + w - e, y + h / 2, e, h / 2, x0, y0, dx, dy));
      break;
    }
    case 2:
      take(rect_entry(x, y + 26, x + w, y + h, x0, y0, dx, dy));
      take(ellipse_entry(x + w / 2, y + 14, 13, 13, x0, y0, dx, dy));
      break;
    default:
      break;
  }
  return best;
}

double midpoint(double a, double b) {
  const double half = std::numeric_limits<double>::max() / 2;
  return (std::fabs(a) > half || std::fabs(b) > half) ? a / 2 + b / 2 : (a + b) / 2;
}

double rounded_half_up(double x) {
  const double f = std::floor(x);
  return x - f >= 0.5 ? f + 1 : f;
}

std::string num(double x) { return svg::format_number(x); }

std::string js_num(double x) {
  std::string s;
  util::js_number_to_string(s, x);
  return s;
}

svg::ElementStyle element_style(const std::optional<std::string>& bg,
                                const std::optional<std::string>& border,
                                const std::optional<std::string>& font) {
  std::vector<std::string> owned;
  if (bg && !bg->empty()) owned.push_back("fill:" + *bg);
  if (border && !border->empty()) owned.push_back("stroke:" + *border);
  if (font && !font->empty()) owned.push_back("color:" + *font);
  if (owned.empty()) return {};
  std::vector<std::string_view> decl(owned.begin(), owned.end());
  return svg::apply_style_declarations(decl);
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

std::string wrap_link(std::string content, const std::optional<std::string>& link, std::string_view title,
                      std::vector<text::LinkRecord>& links, const text::UrlPolicy& policy) {
  if (!link || link->empty()) return content;
  std::string url = *link;
  if (url.find("\xC2\xB6\xC3\x9F") != std::string::npos) {
    // Placeholders of character references: "ﬂ°" (with an optional second "°") and "¶ß".
    url = replace_all(url, "\xEF\xAC\x82\xC2\xB0\xC2\xB0", "#");
    url = replace_all(url, "\xEF\xAC\x82\xC2\xB0", "#");
    url = replace_all(url, "\xC2\xB6\xC3\x9F", ";");
  }
  return text::write_link_attributes(content, text::sanitize_url(url), title, links, policy, "");
}

struct Bounds {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  void add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
};

double overlap_area(const std::vector<std::array<double, 4>>& obstacles, double l, double t, double r,
                    double b) {
  double s = 0;
  for (const auto& o : obstacles) {
    const double w = std::min(r, o[2]) - std::max(l, o[0]);
    const double h = std::min(b, o[3]) - std::max(t, o[1]);
    if (w > 0 && h > 0) s += w * h;
  }
  return s;
}

struct Route {
  double x1, y1, x2, y2;
  double nx = 0, ny = 0;
};

}  // namespace

std::uint8_t shape_code_from_name(std::string_view t) {
  if (t.size() > 15) return 255;
  if (equals_ignore_case(t, "person")) return 2;
  if (equals_ignore_case(t, "box") || equals_ignore_case(t, "rounded") || equals_ignore_case(t, "component"))
    return 3;
  if (equals_ignore_case(t, "cylinder") || equals_ignore_case(t, "database") || equals_ignore_case(t, "db"))
    return 0;
  if (equals_ignore_case(t, "queue") || equals_ignore_case(t, "pipe")) return 1;
  return 255;
}

std::expected<C4RenderResult, CompileError> render_c4_diagram(const C4Diagram& d,
                                                              const DiagramOptions& options,
                                                              const text::UrlPolicy& policy, bool fit_width,
                                                              double shape_gap) {
  C4RenderResult result;
  const double F = options.font_size.value_or(16);
  const double S = rounded_half_up(0.8125 * F);
  const double P = options.padding.value_or(8);
  const double A = fit_width ? std::max(options.max_width.value_or(320) - 2 * P, 80.0) : 0;
  const double B = fit_width ? 12 : 28;
  const double G = fit_width ? shape_gap : 100;
  const double header_limit = fit_width ? std::max(A - 32 - 112, 80.0) : 4000;
  auto lay = [](std::string_view t, double size, double limit, text::LabelStyle flags) {
    return text::layout_label_lines(t, false, flags, nullptr, size, limit);
  };

  const std::size_t nb = d.boundaries.size();
  std::vector<PlacedBox> boxes;
  std::vector<BoundaryLayout> bl(nb);
  for (std::size_t i = 0; i < nb; ++i) {
    const C4Element& b = d.boundaries[i];
    bl[i].box = boxes.size();
    boxes.push_back({});
    if (!b.parent_boundary) continue;
    bl[i].header[0] = lay(b.label, F, header_limit, text::kBold);
    if (b.type && !b.type->empty()) bl[i].header[1] = lay("[" + *b.type + "]", S, header_limit, 0);
    if (b.descr) bl[i].header[2] = lay(*b.descr, S, header_limit, 0);
    double sum = 0;
    for (const auto& h : bl[i].header) {
      sum += h.height;
      bl[i].header_width = std::max(bl[i].header_width, h.width);
    }
    bl[i].header_height = sum > 0 ? sum + 36 : B;
  }
  for (std::size_t i = 1; i < nb; ++i)
    if (d.boundaries[i].parent_boundary && *d.boundaries[i].parent_boundary < nb &&
        *d.boundaries[i].parent_boundary != i)
      bl[*d.boundaries[i].parent_boundary].children.push_back(i);
  std::vector<std::size_t> order;
  if (nb > 0) {
    std::deque<std::size_t> queue{0};
    bl[0].depth = 0;
    while (!queue.empty()) {
      const std::size_t b = queue.front();
      queue.pop_front();
      order.push_back(b);
      for (std::size_t c : bl[b].children)
        if (bl[c].depth < 0) {
          bl[c].depth = bl[b].depth + 1;
          queue.push_back(c);
        }
    }
  }

  // Shapes: outline, text blocks and box size.
  constexpr double kExtraH[4] = {24, 0, 26, 0};
  constexpr double kExtraW[4] = {0, 36, 0, 0};
  std::vector<std::optional<std::size_t>> shape_box(d.shapes.size());
  for (std::size_t i = 0; i < d.shapes.size(); ++i) {
    const C4Element& s = d.shapes[i];
    if (!s.parent_boundary || *s.parent_boundary >= nb) continue;
    std::uint8_t outline = 255;
    if (s.shape) outline = shape_code_from_name(*s.shape);
    if (outline == 255 && s.sprite) outline = shape_code_from_name(*s.sprite);
    if (outline == 255 && s.tags) {
      std::string_view tags = *s.tags;
      while (outline == 255) {
        const std::size_t comma = tags.find(',');
        std::string_view entry = tags.substr(0, comma);
        while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) entry.remove_prefix(1);
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.remove_suffix(1);
        outline = shape_code_from_name(entry);
        if (comma == std::string_view::npos) break;
        tags.remove_prefix(comma + 1);
      }
    }
    if (outline == 255) {
      const std::string_view k = s.shape_kind;
      outline = k.ends_with("person") ? 2 : k.ends_with("_db") ? 0 : k.ends_with("_queue") ? 1 : 3;
    }
    BoundaryLayout& owner = bl[*s.parent_boundary];
    const double depth = owner.depth < 0 ? 0 : owner.depth;
    const double wt = fit_width ? std::max(std::min(A - 24 * depth - 32, 216.0), 100.0) : 216;
    const double limit = wt - 28 - kExtraW[outline];
    ShapeLayout sl;
    sl.shape = i;
    sl.blocks[0] = lay("\xC2\xAB" + replace_all(s.shape_kind, "_", " ") + "\xC2\xBB", S - 1, limit, 0);
    sl.blocks[1] = lay(s.label, F, limit, text::kBold);
    if (s.techn && !s.techn->empty()) sl.blocks[2] = lay("[" + *s.techn + "]", S, limit, 0);
    if (s.descr) sl.blocks[3] = lay(*s.descr, S, limit, 0);
    double widest = 0;
    for (const auto& b : sl.blocks) {
      sl.text_height += b.height;
      widest = std::max(widest, b.width);
    }
    if (sl.blocks[3].height > 0 || !sl.blocks[3].lines.empty()) sl.text_height += 4;
    PlacedBox box;
    box.outline = outline;
    box.height = std::max(64.0, sl.text_height + 24 + kExtraH[outline]);
    box.width = std::max(wt, widest + 28 + kExtraW[outline]);
    sl.box = boxes.size();
    shape_box[i] = boxes.size();
    boxes.push_back(box);
    owner.members.push_back(std::move(sl));
  }

  auto whole = [](double v) {
    if (!(v >= 1)) return 1.0;
    return std::floor(std::min(v, 1e9));
  };
  // Rows, deepest boundary first.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    BoundaryLayout& b = bl[*it];
    double w_max = 1;
    for (const auto& m : b.members) w_max = std::max(w_max, boxes[m.box].width);
    const double ns = fit_width ? whole(std::min(d.shapes_per_row, std::floor((A + G - 2 * B) / (w_max + G))))
                                : whole(d.shapes_per_row);
    double hs = 0, ws = 0, top = 0;
    for (std::size_t r = 0; r < b.members.size(); r += static_cast<std::size_t>(ns)) {
      const std::size_t end = std::min(b.members.size(), r + static_cast<std::size_t>(ns));
      double rh = 0, x = 0;
      for (std::size_t k = r; k < end; ++k) rh = std::max(rh, boxes[b.members[k].box].height);
      for (std::size_t k = r; k < end; ++k) {
        PlacedBox& bx = boxes[b.members[k].box];
        bx.height = rh;
        bx.x = x;
        bx.y = top;
        x += bx.width + G;
      }
      ws = std::max(ws, x - G);
      hs = top + rh;
      top += rh + 88;
    }
    double c_max = 1;
    for (std::size_t c : b.children) c_max = std::max(c_max, boxes[bl[c].box].width);
    const double nbr =
        fit_width ? whole(std::min(d.boundaries_per_row, std::floor((A + 48 - 2 * B) / (c_max + 48))))
                  : whole(d.boundaries_per_row);
    double hc = 0, wc = 0;
    top = 0;
    for (std::size_t r = 0; r < b.children.size(); r += static_cast<std::size_t>(nbr)) {
      const std::size_t end = std::min(b.children.size(), r + static_cast<std::size_t>(nbr));
      double rh = 0, x = 0;
      for (std::size_t k = r; k < end; ++k) {
        PlacedBox& bx = boxes[bl[b.children[k]].box];
        bx.x = x;
        bx.y = top;
        x += bx.width + 48;
        rh = std::max(rh, bx.height);
      }
      wc = std::max(wc, x - 48);
      hc = top + rh;
      top += rh + 48;
    }
    const double g = hs > 0 && hc > 0 ? 48 : 0;
    b.shape_offset = hs + g;
    PlacedBox& own = boxes[b.box];
    if (*it == 0) {
      own.width = std::max({b.header_width + 32, ws, wc});
      own.height = hs + g + hc;
    } else {
      own.width = 2 * B + std::max({b.header_width + 32 - 2 * B, ws, wc});
      own.height = B + b.header_height + hs + g + hc;
    }
  }
  // Placement, parents first: children were laid out relative to their parent.
  for (std::size_t i : order) {
    BoundaryLayout& b = bl[i];
    const PlacedBox own = boxes[b.box];
    const double ox = own.x + (i == 0 ? 0 : B), oy = own.y + (i == 0 ? 0 : b.header_height);
    for (const auto& m : b.members) {
      boxes[m.box].x += ox;
      boxes[m.box].y += oy;
    }
    for (std::size_t c : b.children) {
      boxes[bl[c].box].x += ox;
      boxes[bl[c].box].y += oy + b.shape_offset;
    }
  }
  Bounds bounds;
  if (nb > 0) bounds = {0, 0, boxes[bl[0].box].width, boxes[bl[0].box].height};

  const std::string s_txt = js_num(S), s1_txt = js_num(S - 1);
  std::string clusters, edges, nodes, edge_labels;
  std::vector<std::size_t> obstacle_shapes;
  for (std::size_t i : order) {
    const BoundaryLayout& b = bl[i];
    if (i != 0) {
      const C4Element& e = d.boundaries[i];
      const svg::ElementStyle st = element_style(e.bg_color, e.border_color, e.font_color);
      const PlacedBox& bx = boxes[b.box];
      double y = bx.y + 10;
      std::string header = svg::write_styled_text(
          b.header[0], " class=\"orvane-cluster-label\" font-weight=\"var(--_hw)\"" + st.text_style,
          bx.x + 16, y);
      y += b.header[0].height;
      header += svg::write_styled_text(
          b.header[1],
          " class=\"orvane-c4-type\" font-size=\"" + s_txt + "\" fill=\"var(--_m)\"" + st.text_style,
          bx.x + 16, y);
      y += b.header[1].height;
      header += svg::write_styled_text(
          b.header[2],
          " class=\"orvane-c4-descr\" font-size=\"" + s_txt + "\" fill=\"var(--_m)\"" + st.text_style,
          bx.x + 16, y);
      const bool node = e.node_type && !e.node_type->empty();
      clusters += "<g class=\"orvane-cluster orvane-c4-" + std::string(node ? "node" : "boundary") +
                  "\" data-id=\"" + svg::write_label_text(e.alias) + "\"><rect x=\"" + num(bx.x) + "\" y=\"" +
                  num(bx.y) + "\" width=\"" + num(bx.width) + "\" height=\"" + num(bx.height) +
                  "\" rx=\"var(--orvane-radius,0)\" fill=\"none\" stroke=\"var(--_b)\"" +
                  (node ? "" : " stroke-dasharray=\"6 4\"") + st.shape_style + "/>" +
                  wrap_link(header, e.link, e.alias, result.links, policy) + "</g>";
    }
    for (const auto& m : b.members) {
      obstacle_shapes.push_back(m.box);
      const C4Element& e = d.shapes[m.shape];
      const PlacedBox& bx = boxes[m.box];
      const bool external = e.shape_kind.starts_with("external");
      const svg::ElementStyle st = element_style(e.bg_color, e.border_color, e.font_color);
      const std::string stroke =
          std::string(" stroke=\"var(--_b)\"") + (external ? " stroke-dasharray=\"4 3\"" : "");
      static constexpr std::string_view kNames[4] = {"cyl", "h-cyl", "person", "rect"};
      const std::string_view name = kNames[bx.outline];
      double dx = 0, dy = 0;
      if (bx.outline == 0) dy = std::min(std::max(bx.width / 14, 6.0), 12.0) * 0.5;
      if (bx.outline == 1) dx = -0.5 * std::min(bx.height * 0.25, 12.0);
      if (bx.outline == 2) dy = 13;
      std::string content = svg::write_node_shape(
          name, std::string(" fill=\"var(") + (external ? "--_bg" : "--_s") + ")\"" + stroke + st.shape_style,
          stroke + st.fill_free_style, bx.width, bx.height);
      const std::string attrs[4] = {
          " class=\"orvane-c4-type\" font-size=\"" + s1_txt + "\" fill=\"var(--_m)\"" + st.text_style,
          " class=\"orvane-label\" font-weight=\"var(--_hw)\"" + st.text_style,
          " class=\"orvane-c4-techn\" font-size=\"" + s_txt + "\" fill=\"var(--_m)\"" + st.text_style,
          " class=\"orvane-c4-descr\" font-size=\"" + s_txt + "\" fill=\"var(--_m)\"" + st.text_style};
      double top = dy - m.text_height / 2;
      for (int k = 0; k < 4; ++k) {
        if (k == 3) top += 4;
        content += svg::write_text_block(m.blocks[k], attrs[k], nullptr, dx, top + m.blocks[k].height / 2);
        top += m.blocks[k].height;
      }
      const std::string alias = text::decode_html_entities(e.alias).value_or(e.alias);
      nodes += "<g class=\"orvane-node orvane-shape-" + std::string(name) + " orvane-c4-" + e.shape_kind +
               (external ? " orvane-c4-external" : "") + "\" data-id=\"" + svg::escape_xml_text(alias) +
               "\" transform=\"translate(" + num(bx.x + bx.width / 2) + "," + num(bx.y + bx.height / 2) +
               ")\">" + wrap_link(content, e.link, e.alias, result.links, policy) + "</g>";
    }
  }

  // Relation ends first: an unknown end fails the whole diagram.
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (const C4Relation& r : d.relations) {
    auto find = [&](const std::string& alias, bool attribute) -> std::optional<std::size_t> {
      if (attribute) return std::nullopt;
      if (auto it = d.shape_index.find(alias); it != d.shape_index.end())
        return it->second < shape_box.size() ? shape_box[it->second] : std::nullopt;
      if (auto it = d.boundary_index.find(alias); it != d.boundary_index.end() && it->second != 0 &&
                                                  it->second < nb && d.boundaries[it->second].parent_boundary)
        return bl[it->second].box;
      return std::nullopt;
    };
    const auto a = find(r.from, r.from_attribute.has_value());
    const auto b = find(r.to, r.to_attribute.has_value());
    if (!a || !b) {
      CompileError e = CompileError::make(kErrorContent, "C4 rel \"" + r.from + "\" -> \"" + r.to +
                                                             "\" references an unknown shape or boundary");
      e.kind = "c4";
      return std::unexpected(std::move(e));
    }
    pairs.emplace_back(*a, *b);
  }
  const double n = static_cast<double>(d.relations.size());
  const bool detailed =
      n * (static_cast<double>(obstacle_shapes.size()) + static_cast<double>(order.size()) + 3 * n) <=
      2'000'000;
  std::vector<std::array<double, 4>> label_obstacles;
  if (detailed)
    for (std::size_t i : obstacle_shapes) {
      const PlacedBox& bx = boxes[i];
      label_obstacles.push_back({bx.x + 8, bx.y + 8, bx.x + bx.width - 8, bx.y + bx.height - 8});
    }
  std::set<std::pair<std::size_t, std::size_t>> pair_set(pairs.begin(), pairs.end());
  std::vector<Route> routes;
  for (std::size_t k = 0; k < d.relations.size(); ++k) {
    const C4Relation& rel = d.relations[k];
    const PlacedBox& fa = boxes[pairs[k].first];
    const PlacedBox& ta = boxes[pairs[k].second];
    const double shift =
        pairs[k].first != pairs[k].second && pair_set.count({pairs[k].second, pairs[k].first}) ? 7 : 0;
    Route route{};
    auto contains = [](const PlacedBox& o, const PlacedBox& i) {
      return i.x >= o.x && i.y >= o.y && i.x + i.width <= o.x + o.width && i.y + i.height <= o.y + o.height;
    };
    const bool f_in_t = contains(ta, fa), t_in_f = contains(fa, ta);
    if (pairs[k].first != pairs[k].second && (f_in_t || t_in_f)) {
      const PlacedBox& inner = f_in_t ? fa : ta;
      const PlacedBox& outer = f_in_t ? ta : fa;
      const double cx = inner.x + inner.width / 2, cy = inner.y + inner.height / 2;
      const double dl = cx - outer.x, dr = outer.x + outer.width - cx, dt = cy - outer.y,
                   db = outer.y + outer.height - cy;
      double ex = cx, ey = cy;
      const double m = std::min({dl, dr, dt, db});
      if (m == dl)
        ex = outer.x;
      else if (m == dr)
        ex = outer.x + outer.width;
      else if (m == dt)
        ey = outer.y;
      else
        ey = outer.y + outer.height;
      const double t = std::min(1.0, std::max(0.0, 1 - segment_shape_entry(inner, ex, ey, cx, cy)));
      const double ix = cx + t * (ex - cx), iy = cy + t * (ey - cy);
      route = f_in_t ? Route{ix, iy, ex, ey} : Route{ex, ey, ix, iy};
    } else {
      const double fcx = fa.x + fa.width / 2, fcy = fa.y + fa.height / 2;
      const double tcx = ta.x + ta.width / 2, tcy = ta.y + ta.height / 2;
      double x0 = fcx, y0 = fcy, x1 = tcx, y1 = tcy;
      const double ol = std::max(fa.x, ta.x), orr = std::min(fa.x + fa.width, ta.x + ta.width);
      const double ot = std::max(fa.y, ta.y), ob = std::min(fa.y + fa.height, ta.y + ta.height);
      if (ol <= orr)
        x0 = x1 = midpoint(ol, orr);
      else if (ot <= ob)
        y0 = y1 = midpoint(ot, ob);
      const double len = std::hypot(x1 - x0, y1 - y0);
      if (len > 0 && shift != 0) {
        const double nx = -(y1 - y0) / len, ny = (x1 - x0) / len;
        x0 += nx * shift;
        x1 += nx * shift;
        y0 += ny * shift;
        y1 += ny * shift;
      }
      // The start cut looks from the far end back, so it finds where the segment leaves the start box.
      double ts = segment_shape_entry(fa, x1, y1, x0, y0), te = segment_shape_entry(ta, x0, y0, x1, y1);
      if (ts > 1 || te > 1) {
        x0 = fcx, y0 = fcy, x1 = tcx, y1 = tcy;
        ts = segment_shape_entry(fa, x1, y1, x0, y0);
        te = segment_shape_entry(ta, x0, y0, x1, y1);
        if (ts > 1) ts = 1;
        if (te > 1) te = 1;
      }
      route.x1 = x1 + ts * (x0 - x1);
      route.y1 = y1 + ts * (y0 - y1);
      route.x2 = x0 + te * (x1 - x0);
      route.y2 = y0 + te * (y1 - y0);
    }
    double len = std::hypot(route.x2 - route.x1, route.y2 - route.y1);
    const double ux = len > 0 ? (route.x2 - route.x1) / len : 0,
                 uy = len > 0 ? (route.y2 - route.y1) / len : 0;
    if (shift != 0) route.nx = -uy, route.ny = ux;
    const bool start_head = rel.type == "birel" || rel.type == "rel_b";
    const bool end_head = rel.type != "rel_b";
    const double si = start_head ? 7 : 0, ei = end_head ? 7 : 0;
    const svg::ElementStyle st = element_style(std::nullopt, rel.line_color, std::nullopt);
    const std::string color =
        st.stroke && !st.stroke->empty() ? svg::escape_xml_text(*st.stroke) : "var(--_l)";
    std::string g = "<g class=\"orvane-edge\" data-id=\"" + svg::write_label_text(rel.from + "-" + rel.to) +
                    "\"" + st.fill_free_style + "><path d=\"M" + num(route.x1 + si * ux) + "," +
                    num(route.y1 + si * uy) + "L" + num(route.x2 - ei * ux) + "," + num(route.y2 - ei * uy) +
                    "\"/>";
    if (start_head) g += svg::write_marker("arrow_point", color, route.x1, route.y1, -ux, -uy);
    if (end_head) g += svg::write_marker("arrow_point", color, route.x2, route.y2, ux, uy);
    g += "</g>";
    edges += g;
    if (detailed) {
      if (start_head) label_obstacles.push_back({route.x1 - 8, route.y1 - 8, route.x1 + 8, route.y1 + 8});
      if (end_head) label_obstacles.push_back({route.x2 - 8, route.y2 - 8, route.x2 + 8, route.y2 + 8});
    }
    bounds.add(route.x1, route.y1);
    bounds.add(route.x2, route.y2);
    routes.push_back(route);
  }

  for (std::size_t k = 0; k < d.relations.size(); ++k) {
    const C4Relation& rel = d.relations[k];
    const Route& route = routes[k];
    const double ux = route.x2 - route.x1, uy = route.y2 - route.y1;
    const double wl = std::fabs(ux) > std::fabs(uy) ? 88 : 160;
    const std::string label = d.diagram_type && *d.diagram_type == "C4Dynamic"
                                  ? js_num(static_cast<double>(k + 1)) + ": " + rel.label
                                  : rel.label;
    const svg::ElementStyle st = element_style(std::nullopt, std::nullopt, rel.text_color);
    const TextMetrics tb = lay(label, S, wl, 0);
    TextMetrics tech;
    if (rel.techn && !rel.techn->empty()) tech = lay("[" + *rel.techn + "]", S, wl, text::kItalic);
    if (!(tb.height > 0) && !(tech.height > 0)) continue;
    const double W = std::max(tb.width, tech.width) + 8, H = tb.height + tech.height, w2 = W / 2, h2 = H / 2;
    const double dist = std::fabs(route.nx) * w2 + std::fabs(route.ny) * h2 + 2;
    double ox = dist * route.nx, oy = dist * route.ny;
    const double bx = ox, by = oy;
    bool user = false;
    if (!fit_width) {
      if (rel.offset_x && *rel.offset_x != 0) ox += std::clamp(*rel.offset_x, -2000.0, 2000.0), user = true;
      if (rel.offset_y && *rel.offset_y != 0) oy += std::clamp(*rel.offset_y, -2000.0, 2000.0), user = true;
    }
    static constexpr double kTs[7] = {0.5, 0.4, 0.6, 0.3, 0.7, 0.2, 0.8};
    auto centre = [&](double t, double px, double py) {
      return std::pair{route.x1 + t * ux + px, route.y1 + t * uy + py};
    };
    auto [cx, cy] = centre(0.5, ox, oy);
    if (detailed) {
      double best = kInf;
      auto search = [&](double px, double py) {
        for (double t : kTs) {
          const auto [x, y] = centre(t, px, py);
          const double s = overlap_area(label_obstacles, x - w2, y - h2, x + w2, y + h2);
          if (s < best) best = s, cx = x, cy = y;
          if (s == 0) return;
        }
      };
      search(ox, oy);
      if (best > 0 && user) search(bx, by);
    }
    const double left = cx - w2, top = cy - h2;
    if (detailed) label_obstacles.push_back({left, top, left + W, top + H});
    bounds.add(left, top);
    bounds.add(left + W, top + H);
    const std::string id = svg::write_label_text(rel.from + "-" + rel.to);
    std::string content =
        svg::write_text_block(tb, st.text_style, nullptr, cx, top + tb.height / 2) +
        svg::write_text_block(tech, " class=\"orvane-c4-techn\" fill=\"var(--_m)\"" + st.text_style, nullptr,
                              cx, top + tb.height + tech.height / 2);
    edge_labels +=
        "<g class=\"orvane-edge-label\" data-id=\"" + id + "\">" +
        (rel.descr && !rel.descr->empty() ? "<title>" + svg::write_label_text(*rel.descr) + "</title>"
                                          : std::string()) +
        "<rect x=\"" + num(left) + "\" y=\"" + num(top) + "\" width=\"" + num(W) + "\" height=\"" + num(H) +
        "\" rx=\"3\" fill=\"var(--_bg)\"/>" +
        wrap_link(content, rel.link, rel.from + "-" + rel.to, result.links, policy) + "</g>";
  }

  // The document.
  const double title_limit = fit_width && options.max_width && *options.max_width > 0
                                 ? std::max(*options.max_width - 2 * P, 80.0)
                                 : 4000;
  const TextMetrics title = lay(d.title.value_or(""), F, title_limit, text::kBold);
  const double w0 = bounds.x1 - bounds.x0;
  const double wc = std::isnan(title.width) ? w0 : std::max(w0, title.width);
  const double W = std::ceil(2 * P + wc);
  std::string body;
  if (!d.title.value_or("").empty())
    body += svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"", nullptr, W / 2,
                                  P + title.height / 2);
  const double yt = title.height > 0 ? title.height + 12 : 0;
  body += "<g transform=\"translate(" + num(P - bounds.x0 + (wc - w0) / 2) + "," + num(P + yt - bounds.y0) +
          ")\">";
  if (!clusters.empty()) body += "<g class=\"orvane-clusters\">" + clusters + "</g>";
  if (!edges.empty())
    body += "<g class=\"orvane-edges\" fill=\"none\" stroke=\"var(--_l)\" stroke-linecap=\"round\">" + edges +
            "</g>";
  if (!nodes.empty()) body += "<g class=\"orvane-nodes\">" + nodes + "</g>";
  if (!edge_labels.empty())
    body += "<g class=\"orvane-edge-labels\" font-size=\"" + s_txt + "\">" + edge_labels + "</g>";
  body += "</g>";
  const double Hd = std::ceil((bounds.y1 - bounds.y0) + yt + 2 * P);
  result.svg = svg::write_svg_document("c4", options, d.acc_title, d.acc_descr, body, W, Hd, F);
  result.width = W;
  result.height = Hd;
  return result;
}

}  // namespace orvane::diagrams::c4
