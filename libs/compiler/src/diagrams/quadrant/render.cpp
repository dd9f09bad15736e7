/*
 * Lays out a parsed quadrant chart and writes it as SVG. Space is handed out from the outside in:
 * title and x-axis labels are measured first, the height left over limits the turned y-axis
 * labels, and the rest becomes the quadrant area. Points and their labels are then placed in that
 * area, guided by an obstacle list that grows step by step. The SVG pieces are collected in
 * separate strings and joined last, so paint order does not depend on the order of computing.
 */
#include <algorithm>
#include <cmath>

#include "diagrams/chart_text.h"
#include "diagrams/quadrant/quadrant.h"
#include "svg/document.h"
#include "svg/output.h"
#include "svg/style.h"
#include "util/js_number.h"

namespace orvane::diagrams::quadrant {
namespace {

using chart::round_half_up;
using svg::write_number;

// Edges in drawing units; top is the smaller number because y grows downwards.
struct Box {
  double left, top, right, bottom;
};

// reach is the radius plus half the stroke, the distance from the centre that a label has to
// clear.
struct Drawn {
  text::TextMetrics label;
  double px, py, reach;
};

// A missing or empty text gives default metrics, and callers test height > 0 to see whether there
// is anything to draw.
text::TextMetrics layout_text(const std::optional<QuadrantText>& t, double size, double max_width,
                              bool bold = false) {
  if (!t || t->text.empty()) return {};
  return text::layout_label_lines(t->text, t->markdown, bold ? text::kBold : 0, nullptr, size, max_width);
}

// The block sits at the origin of a group that is moved and turned, so its width runs up the page
// and its height across.
std::string write_vertical_label(double x, double y, const text::TextMetrics& m) {
  if (!(m.height > 0)) return {};
  std::string out = "<g transform=\"translate(";
  write_number(out, x);
  out += ',';
  write_number(out, y);
  out += ") rotate(-90)\">";
  out += svg::write_text_block(m, "", nullptr, 0, 0);
  out += "</g>";
  return out;
}

bool present(const std::optional<QuadrantText>& t) { return t && !t->text.empty(); }

std::string with_hash(const std::string& colour) { return colour.starts_with('#') ? colour : "#" + colour; }

double leading_number(const std::string& text) {
  std::size_t d = 0;
  while (d < text.size() && util::is_ascii_digit(static_cast<unsigned char>(text[d]))) ++d;
  return util::js_string_to_number(std::string_view(text).substr(0, d));
}

}  // namespace

DiagramOutput render_quadrant(const QuadrantModel& model, const DiagramOptions& options,
                              const util::ConfigValue& config) {
  const util::ConfigValue* sec = chart::section(config, "quadrantChart");
  auto size_key = [&](std::string_view k, double def) {
    auto v = chart::number_key(sec, k);
    // The negated test sends NaN as well as negative numbers to the default. Other values are
    // clamped, 50 to 100 for example, but the default itself is not.
    if (!v || !(*v >= 0)) return def;
    return std::clamp(*v, 100.0, 4000.0);
  };
  auto pad_key = [&](std::string_view k, double def) {
    auto v = chart::number_key(sec, k);
    if (!v || !(*v >= 0)) return def;
    return std::min(*v, 200.0);
  };
  auto string_key = [&](std::string_view k) -> std::optional<std::string_view> {
    if (!sec) return std::nullopt;
    const util::ConfigValue* v = sec->find(k);
    if (!v || !v->is_string()) return std::nullopt;
    return v->string;
  };
  const double fs = options.font_size.value_or(16);
  const double p = pad_key("quadrantPadding", options.padding.value_or(8));
  const double x_pad = pad_key("xAxisLabelPadding", 5), y_pad = pad_key("yAxisLabelPadding", 5);
  const double title_pad = pad_key("titlePadding", 10), text_top = pad_key("quadrantTextTopPadding", 5);
  const double point_radius = pad_key("pointRadius", 5), point_text_pad = pad_key("pointTextPadding", 5);
  const bool has_points = !model.points.empty();
  // With points the x-axis labels go below the area whatever the config says.
  const bool x_bottom = has_points || string_key("xAxisPosition") == "bottom";
  const bool y_right = string_key("yAxisPosition") == "right";
  const double fa = round_half_up(fs * 0.875), fpt = round_half_up(fs * 0.75);

  // 1. Chart size.
  const double w0 = round_half_up(size_key("chartWidth", 500));
  double W = w0;
  // A maximum width shrinks the chart, but not below 280 or its own width if that is less: 500
  // with a maximum of 200 becomes 280. The height below is scaled by the same ratio.
  if (options.max_width && *options.max_width > 0)
    W = std::max(std::min(w0, *options.max_width), std::min(w0, 280.0));
  W = round_half_up(W);
  const double H = round_half_up(size_key("chartHeight", 500) * W / w0);

  // 2. Title.
  const text::TextMetrics title =
      model.title ? layout_text(QuadrantText{*model.title, false}, fs, std::max(W - 2 * p, 40.0), true)
                  : text::TextMetrics{};
  const double th = title.height;
  const double tb = th > 0 ? th + title_pad : 0;

  // 3. X-axis labels.
  const bool has_x = present(model.x_axis_left) || present(model.x_axis_right);
  // With width 500 and padding 8 this is 484 / 2 - 16 = 226. The floor of 40 keeps a usable wrap
  // width when padding eats up the chart.
  const double half_w = std::max((W - 2 * p) / 2 - 16, 40.0);
  const text::TextMetrics x_left =
      layout_text(model.x_axis_left, fa, model.x_axis_right ? half_w : std::max(W - 2 * p, 40.0));
  const text::TextMetrics x_right = layout_text(model.x_axis_right, fa, half_w);
  const double xh = std::max(x_left.height, x_right.height);
  const double xb = has_x ? x_pad + xh : 0;

  // 4, 5. Available height and the turned y-axis labels.
  const double avail = H - 2 * p - tb - xb;
  const bool has_y = present(model.y_axis_bottom) || present(model.y_axis_top);
  const double half_h = std::max(avail / 2 - 16, 40.0);
  const text::TextMetrics y_bottom =
      layout_text(model.y_axis_bottom, fa, model.y_axis_top ? half_h : std::max(avail, 40.0));
  const text::TextMetrics y_top = layout_text(model.y_axis_top, fa, half_h);
  const double yh = std::max(y_bottom.height, y_top.height);
  const double yb = has_y ? y_pad + yh : 0;

  // 6. Quadrant area.
  const double qx = p + (y_right ? 0 : yb);
  const double qy = tb + p + (x_bottom ? 0 : xb);
  const double qw = std::max(W - 2 * p - yb, 0.0), qh = std::max(avail, 0.0);
  // Leaves a gap of 4 between the halves: a qw of 484 gives hw = 240. The floors keep sizes from
  // going negative in a cramped chart.
  const double hw = std::max((qw - 4) / 2, 0.0), hh = std::max((qh - 4) / 2, 0.0);
  // The upright and the level gap must stay the first two entries, because the second label pass
  // starts at index 2 to ignore them.
  std::vector<Box> obstacles{{qx + hw, qy, qx + qw - hw, qy + qh}, {qx, qy + hh, qx + qw, qy + qh - hh}};

  // 7. Quadrant texts.
  const double corners[4][2] = {
      {qx + qw - hw, qy}, {qx, qy}, {qx, qy + qh - hh}, {qx + qw - hw, qy + qh - hh}};
  std::string quadrants;
  for (int n = 0; n < 4; ++n) {
    const double rx = corners[n][0], ry = corners[n][1];
    const text::TextMetrics m = layout_text(model.quadrant_texts[n], fs, std::max(hw - 16, 40.0));
    const double cx = rx + hw / 2;
    // With points the text moves to the top of its quadrant and leaves the middle free; otherwise
    // it is centred.
    const double cy = has_points ? ry + text_top + m.height / 2 : ry + hh / 2;
    obstacles.push_back({cx - m.width / 2, cy - m.height / 2, cx + m.width / 2, cy + m.height / 2});
    quadrants += "<g class=\"orvane-quadrant\" data-id=\"";
    quadrants += static_cast<char>('1' + n);
    quadrants += "\"><rect x=\"";
    write_number(quadrants, rx);
    quadrants += "\" y=\"";
    write_number(quadrants, ry);
    quadrants += "\" width=\"";
    write_number(quadrants, hw);
    quadrants += "\" height=\"";
    write_number(quadrants, hh);
    quadrants += "\" rx=\"var(--orvane-radius,0)\"/>";
    quadrants += svg::write_text_block(m, " class=\"orvane-label\" fill=\"var(--_fg)\" stroke=\"none\"",
                                       nullptr, cx, cy);
    quadrants += "</g>";
  }

  // 8. Axis labels.
  std::string axis;
  if (has_x) {
    const double y = x_bottom ? qy + qh + x_pad + xh / 2 : qy - x_pad - xh / 2;
    // Two labels are centred on their halves, while a lone left label starts at the left edge,
    // hence half its width.
    const double lx = x_right.height > 0 ? qx + qw / 4 : qx + x_left.width / 2;
    axis += svg::write_text_block(x_left, "", nullptr, lx, y);
    axis += svg::write_text_block(x_right, "", nullptr, qx + 3 * qw / 4, y);
  }
  if (has_y) {
    const double x = y_right ? qx + qw + y_pad + yh / 2 : qx - y_pad - yh / 2;
    // The same choice for the turned labels: a lone one ends at the lower edge, and its width
    // counts because it runs upwards.
    const double by = y_top.height > 0 ? qy + 3 * qh / 4 : qy + qh - y_bottom.width / 2;
    axis += write_vertical_label(x, by, y_bottom);
    axis += write_vertical_label(x, qy + qh / 4, y_top);
  }

  // 9. Points.
  const std::string s0 = svg::series_color(0);
  std::vector<Drawn> drawn;
  std::vector<std::string> circles;
  for (const QuadrantPoint& pt : model.points) {
    // NaN fails these comparisons too. A skipped point gets neither a circle nor a label.
    if (!(pt.x >= 0 && pt.x <= 1 && pt.y >= 0 && pt.y <= 1)) continue;
    const PointClass* cls = nullptr;
    for (const PointClass& c : model.classes)
      if (c.name == pt.class_name) {
        cls = &c;
        break;
      }
    // Falls back field by field, so a point can set its own radius and still take the colour of
    // its class.
    auto pick = [&](auto member) {
      auto v = pt.style.*member;
      if (!v && cls) v = cls->style.*member;
      return v;
    };
    const std::optional<double> radius = pick(&PointStyle::radius);
    const std::optional<std::string> colour = pick(&PointStyle::color);
    const std::optional<std::string> stroke_colour = pick(&PointStyle::stroke_color);
    const std::optional<std::string> stroke_width = pick(&PointStyle::stroke_width);
    const double r = std::min(radius.value_or(point_radius), 2000.0);
    std::vector<std::string> decls;
    if (colour && !colour->empty()) decls.push_back("fill:" + with_hash(*colour));
    const bool stroked = stroke_width && !stroke_width->empty();
    const bool stroke_coloured = stroke_colour && !stroke_colour->empty();
    // A stroke colour counts only together with a width. A width without a colour gets the series
    // colour further down.
    if (stroked) {
      if (stroke_coloured) decls.push_back("stroke:" + with_hash(*stroke_colour));
      decls.push_back("stroke-width:" + *stroke_width);
    }
    // A stroke straddles the circle's edge, so half lies outside: 10px adds 5 to the reach. The
    // cap limits this figure, not the declared width.
    const double half_stroke = stroke_width ? std::min(leading_number(*stroke_width), 400.0) / 2 : 0;
    // y is flipped: pt.y = 1 lands on qy, the top edge, and 0 on qy + qh.
    const double px = qx + pt.x * qw, py = qy + (1 - pt.y) * qh;
    std::string c = "<circle class=\"orvane-point" + svg::class_tokens(pt.class_name) + "\" data-id=\"" +
                    svg::write_label_text(pt.name.text) + "\" cx=\"";
    write_number(c, px);
    c += "\" cy=\"";
    write_number(c, py);
    c += "\" r=\"";
    write_number(c, r);
    c += '"';
    if (stroked && !stroke_coloured) c += " stroke=\"" + s0 + "\"";
    // The views point into decls, which must not change until they are applied.
    std::vector<std::string_view> views(decls.begin(), decls.end());
    if (!views.empty()) c += svg::apply_style_declarations(views).shape_style;
    c += "/>";
    circles.push_back(std::move(c));
    drawn.push_back({layout_text(pt.name, fpt, 200), px, py, r + half_stroke});
  }

  // 10. Point labels: the first free place of below, above, right, left.
  const bool placed = drawn.size() <= kPlacedLabelLimit;
  // All circles go in before the first label is placed, so a label also avoids points later in the
  // list.
  if (placed)
    for (const Drawn& d : drawn)
      obstacles.push_back({d.px - d.reach, d.py - d.reach, d.px + d.reach, d.py + d.reach});
  std::string labels;
  for (const Drawn& d : drawn) {
    const double w = d.label.width, h = d.label.height;
    const double lw = w / 2;
    const double lh = (h - d.label.line_height) / 2 + 0.6 * d.label.font_size;
    const double dist = d.reach + point_text_pad;
    struct Cand {
      double x, y;
    };
    Cand cands[4] = {{d.px, d.py + dist + lh},
                     {d.px, d.py - dist - lh},
                     {d.px + dist + lw, d.py},
                     {d.px - dist - lw, d.py}};
    // Slides the places below and above sideways into the area. A label wider than the area is
    // left alone, as the clamp would get a lower bound above its upper one.
    if (qw > w)
      for (int i = 0; i < 2; ++i) cands[i].x = std::clamp(cands[i].x, qx + lw, qx + qw - lw);
    auto inside = [&](const Cand& c) {
      return c.x - lw >= qx && c.x + lw <= qx + qw && c.y - lh >= qy && c.y + lh <= qy + qh;
    };
    auto overlaps = [&](const Cand& c, std::size_t from) {
      for (std::size_t i = from; i < obstacles.size(); ++i) {
        const Box& b = obstacles[i];
        // Strict comparisons let boxes touch, so even with zero padding a label does not collide
        // with its own circle.
        if (b.right > c.x - lw && c.y + lh > b.top && b.bottom > c.y - lh && c.x + lw > b.left) return true;
      }
      return false;
    };
    const Cand* chosen = nullptr;
    if (placed) {
      // The first pass avoids everything; the second lets a label cross the gaps between quadrants
      // but nothing else.
      for (std::size_t from : {std::size_t{0}, std::size_t{2}}) {
        for (const Cand& c : cands)
          if (!chosen && inside(c) && !overlaps(c, from)) chosen = &c;
        if (chosen) break;
      }
    }
    // Next comes any place inside the area, overlapping or not, and after that the unshifted spot
    // below the point.
    if (!chosen)
      for (const Cand& c : cands)
        if (!chosen && inside(c)) chosen = &c;
    const Cand fallback{d.px, d.py + dist + lh};
    const Cand at = chosen ? *chosen : fallback;
    // Later labels avoid this one, so earlier points have first choice.
    if (placed) obstacles.push_back({at.x - lw, at.y - lh, at.x + lw, at.y + lh});
    labels += svg::write_text_block(d.label, " class=\"orvane-label\"", nullptr, at.x, at.y);
  }

  // 11. Assembly.
  std::string body = svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"",
                                           nullptr, W / 2, title_pad / 2 + th / 2);
  body += "<g class=\"orvane-quadrants\" fill=\"var(--_s)\" stroke=\"var(--_b)\">" + quadrants + "</g>";
  if (!axis.empty()) {
    body += "<g class=\"orvane-axis-labels\" font-size=\"";
    util::js_number_to_string(body, fa);
    body += "\" fill=\"var(--_m)\">" + axis + "</g>";
  }
  if (!drawn.empty()) {
    body += "<g class=\"orvane-points\" fill=\"" + s0 + "\">";
    // SVG paints later elements on top, so going backwards leaves the first point uppermost.
    for (auto it = circles.rbegin(); it != circles.rend(); ++it) body += *it;
    body += "</g><g class=\"orvane-point-labels\" font-size=\"";
    util::js_number_to_string(body, fpt);
    body += "\">" + labels + "</g>";
  }
  DiagramOutput out;
  out.svg =
      svg::write_svg_document("quadrantChart", options, model.acc_title, model.acc_descr, body, W, H, fs);
  out.width = W;
  out.height = H;
  return out;
}

}  // namespace orvane::diagrams::quadrant
