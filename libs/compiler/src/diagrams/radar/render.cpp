/*
 * Draws a RadarChart as SVG and fits it to an optional maximum width. render_radar works in
 * coordinates centred on the chart, builds rings, axes, curves and legend as separate strings, and
 * widens one bounding box as labels and legend are placed. That box then gives the document size
 * and the translation that moves everything into view. render_radar_fitted calls it repeatedly,
 * first with the legend at the side, then with the legend below and smaller charts.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "diagrams/chart_text.h"
#include "diagrams/radar/radar.h"
#include "svg/document.h"
#include "svg/output.h"
#include "util/js_number.h"

namespace orvane::diagrams::radar {
namespace {

using svg::write_number;

struct Pt {
  double x, y;
};

void write_pt(std::string& out, Pt p) {
  write_number(out, p.x);
  out += ',';
  write_number(out, p.y);
}

std::string format_points(const std::vector<Pt>& pts) {
  std::string out;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (i) out += ' ';
    write_pt(out, pts[i]);
  }
  return out;
}

// A NaN extent from a label leaves the bound as it was, so one unmeasurable text does not spoil
// the whole box.
double grow_min(double a, double b) { return std::isnan(b) ? a : std::min(a, b); }
double grow_max(double a, double b) { return std::isnan(b) ? a : std::max(a, b); }

}  // namespace

DiagramOutput render_radar(double W, double H, const RadarChart& chart, const util::ConfigValue& config,
                           const DiagramOptions& options, bool compact) {
  const double F = options.font_size.value_or(16);
  const double pad = options.padding.value_or(8);
  const double Fl = chart::round_half_up(0.875 * F);
  const util::ConfigValue* sec = chart::section(config, "radar");
  // Reads a number from the radar section. Negative or absent values give the default and large
  // ones are capped: axisScaleFactor 50 becomes 10, and -1 becomes 1.
  auto key = [&](std::string_view k, double max, double def) {
    auto v = chart::number_key(sec, k);
    return v && *v >= 0 ? std::min(*v, max) : def;
  };
  const double scale_factor = key("axisScaleFactor", 10, 1);
  const double label_factor = key("axisLabelFactor", 10, 1.05);
  const double tension = key("curveTension", 1, 0.17);
  const double ml = key("marginLeft", 2000, 16), mr = key("marginRight", 2000, 16);
  const double mt = key("marginTop", 2000, 16), mb = key("marginBottom", 2000, 16);
  const double R = 0.5 * (std::isnan(H) ? W : std::min(W, H));
  const std::size_t n = chart.axes.size();
  std::vector<Pt> unit(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Starts at the top and, as y grows downward in SVG, runs clockwise: four axes point up,
    // right, down and left. Without axes the loop does not run, so n is never a zero divisor.
    const double th =
        static_cast<double>(i) * 2 * std::numbers::pi / static_cast<double>(n) - std::numbers::pi / 2;
    unit[i] = {std::cos(th), std::sin(th)};
  }
  double top = chart.max.value_or(-std::numeric_limits<double>::infinity());
  if (!chart.max)
    for (const RadarCurve& c : chart.curves)
      for (double v : c.values)
        if (!std::isnan(v)) top = std::max(top, v);
  const double bottom = chart.min;
  double minX = -0.5 * W - ml, maxX = 0.5 * W + mr, minY = -0.5 * H - mt, maxY = 0.5 * H + mb;

  std::string rings;
  if (chart.ticks > 0) {
    // Ring k has radius R * k / ticks, limited to R, so a fractional count still ends on the outer
    // edge. With R = 160, 5 ticks give 32, 64, 96, 128 and 160, and 2.5 ticks give 64, 128 and
    // 160.
    for (double k = 1;; k += 1) {
      double rk = std::min(R, R * k / chart.ticks);
      if (std::isnan(rk)) rk = R;
      if (chart.graticule == "circle") {
        rings += "<circle r=\"";
        write_number(rings, rk);
        rings += "\"/>";
      } else {
        std::vector<Pt> pts(n);
        for (std::size_t i = 0; i < n; ++i) pts[i] = {rk * unit[i].x, rk * unit[i].y};
        rings += "<polygon points=\"" + format_points(pts) + "\"/>";
      }
      if (!(chart.ticks > k)) break;
    }
  }

  std::string axis_path, axis_labels;
  const double L = scale_factor * R, D = label_factor * R + 6;
  for (std::size_t i = 0; i < n; ++i) {
    axis_path += "M0,0L";
    write_pt(axis_path, {L * unit[i].x, L * unit[i].y});
    const text::TextMetrics m = chart::layout(chart.axes[i].label, Fl, 4000);
    const double w = m.width, h = m.height;
    // Moves the label's centre outward by half its size, so its inner edge sits at distance D.
    // With R = 160 and the default factor D is 174, and a label 40 wide on the right is centred at
    // 194. The 0.01 band is needed because the cosine of a vertical axis is tiny rather than
    // exactly zero.
    const double dx = unit[i].x > 0.01 ? w / 2 : unit[i].x < -0.01 ? -w / 2 : 0;
    const double dy = unit[i].y > 0.01 ? h / 2 : unit[i].y < -0.01 ? -h / 2 : 0;
    const Pt c{D * unit[i].x + dx, D * unit[i].y + dy};
    axis_labels +=
        "<g class=\"orvane-axis-label\" data-id=\"" + svg::write_label_text(chart.axes[i].name) + "\">";
    axis_labels += svg::write_text_block(m, "", nullptr, c.x, c.y);
    axis_labels += "</g>";
    minX = grow_min(minX, c.x - w / 2);
    maxX = grow_max(maxX, c.x + w / 2);
    minY = grow_min(minY, c.y - h / 2);
    maxY = grow_max(maxY, c.y + h / 2);
  }

  std::string curves;
  for (std::size_t k = 0; k < chart.curves.size(); ++k) {
    const RadarCurve& c = chart.curves[k];
    // Skipped curves still use up their index, which keeps colours in step with the legend.
    if (c.values.size() != n) continue;
    const std::string colour = svg::series_color(k);
    std::vector<Pt> p(n);
    for (std::size_t i = 0; i < n; ++i) {
      double v = c.values[i];
      if (std::isnan(v)) v = bottom;
      // Clamps into the scale, then maps it to 0..R: with bottom 0, top 10 and R 160, a value of 5
      // lands at 80 and 12 lands at 160. NaN was replaced by bottom above, and when top equals
      // bottom the division gives NaN, which becomes the centre.
      v = std::max(bottom, std::min(v, top));
      double r = (v - bottom) * R / (top - bottom);
      if (!std::isfinite(r)) r = 0;
      p[i] = {r * unit[i].x, r * unit[i].y};
    }
    const std::string attrs = " class=\"orvane-curve\" data-id=\"" + svg::write_label_text(c.name) +
                              "\" fill=\"" + colour + "\" stroke=\"" + colour + "\"";
    if (chart.graticule == "circle") {
      curves += "<path" + attrs + " d=\"M";
      if (n > 0) {
        write_pt(curves, p[0]);
        for (std::size_t i = 0; i < n; ++i) {
          // Neighbours wrap around to close the curve. Adding n before subtracting 1 keeps the
          // unsigned index from underflowing at i = 0.
          const Pt prev = p[(i + n - 1) % n], cur = p[i], next = p[(i + 1) % n], next2 = p[(i + 2) % n];
          curves += " C";
          // Each control point follows the line between the neighbours on either side of its end
          // point, so segments join smoothly. A tension of 0 puts the control points on the ends
          // and gives straight edges.
          write_pt(curves, {cur.x + (next.x - prev.x) * tension, cur.y + (next.y - prev.y) * tension});
          curves += ' ';
          write_pt(curves, {next.x - (next2.x - cur.x) * tension, next.y - (next2.y - cur.y) * tension});
          curves += ' ';
          write_pt(curves, next);
        }
        curves += " Z";
      }
      curves += "\"/>";
    } else {
      curves += "<polygon" + attrs + " points=\"" + format_points(p) + "\"/>";
    }
  }

  std::string legend;
  if (chart.show_legend && !chart.curves.empty()) {
    const std::size_t m = chart.curves.size();
    std::vector<text::TextMetrics> labels(m);
    double widest = 0;
    for (std::size_t j = 0; j < m; ++j) {
      labels[j] = chart::layout(chart.curves[j].label, Fl, 4000);
      widest = grow_max(widest, labels[j].width);
    }
    const double md = static_cast<double>(m);
    double x0, y0;
    // Placed after the axis labels because it starts from the box they have widened. Rows are 26
    // high: beside the chart, three rows span -39 to 39 around the centre; below it, they start 12
    // under the box. The extra 20 holds the 12-wide swatch and a gap of 8.
    if (!compact) {
      x0 = maxX + 24;
      y0 = -13 * md;
      minY = grow_min(minY, y0);
      maxX = x0 + 20 + widest;
      maxY = grow_max(maxY, 13 * md);
    } else {
      const double lw = widest + 20;
      x0 = -lw / 2;
      y0 = maxY + 12;
      minX = grow_min(minX, x0);
      maxX = grow_max(maxX, lw / 2);
      maxY = y0 + 26 * md;
    }
    for (std::size_t j = 0; j < m; ++j) {
      const double yj = y0 + 26 * static_cast<double>(j) + 13;
      const std::string colour = svg::series_color(j);
      legend += "<g class=\"orvane-legend-item\" data-id=\"" + svg::write_label_text(chart.curves[j].name) +
                "\"><rect x=\"";
      write_number(legend, x0);
      legend += "\" y=\"";
      write_number(legend, yj - 6);
      legend += "\" width=\"12\" height=\"12\" rx=\"2\" fill=\"" + colour +
                "\" fill-opacity=\"0.4\" stroke=\"" + colour + "\"/>";
      legend += svg::write_text_block(labels[j], "", nullptr, x0 + 20 + labels[j].width / 2, yj);
      legend += "</g>";
    }
  }

  const double title_max = options.max_width && *options.max_width > 0
                               ? std::max(80.0, *options.max_width - 2 * options.padding.value_or(8))
                               : 4000.0;
  const text::TextMetrics title =
      chart.title ? chart::layout(*chart.title, F, title_max, true) : text::TextMetrics{};
  const double tw = title.width, th = title.height;
  const double content_w = maxX - minX;
  // A title wider than the chart widens the document, and the translation below centres the chart
  // under it: content 352 and title 400 shift the chart by 24.
  const double total_w = std::isnan(tw) ? content_w : std::max(content_w, tw);
  const double doc_w = std::ceil(2 * pad + total_w);
  const double title_off = th > 0 ? th + 8 : 0;
  const double doc_h = std::ceil(maxY - minY + title_off + 2 * pad);

  std::string body = svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"",
                                           nullptr, doc_w / 2, pad + th / 2);
  body += "<g transform=\"translate(";
  write_number(body, (total_w - content_w) / 2 + pad - minX);
  body += ',';
  write_number(body, pad + title_off - minY);
  body += ")\">";
  if (!rings.empty())
    body += "<g class=\"orvane-graticule\" fill=\"none\" stroke=\"var(--_a)\">" + rings + "</g>";
  if (n > 0)
    body += "<path class=\"orvane-axes\" d=\"" + axis_path + "\" fill=\"none\" stroke=\"var(--_b)\"/>";
  if (!curves.empty())
    body +=
        "<g class=\"orvane-curves\" fill-opacity=\"0.2\" stroke-width=\"1.5\" stroke-linejoin=\"round\">" +
        curves + "</g>";
  std::string fl;
  util::js_number_to_string(fl, Fl);
  if (n > 0) body += "<g class=\"orvane-axis-labels\" font-size=\"" + fl + "\">" + axis_labels + "</g>";
  if (!legend.empty()) body += "<g class=\"orvane-legend\" font-size=\"" + fl + "\">" + legend + "</g>";
  body += "</g>";
  DiagramOutput out;
  out.svg =
      svg::write_svg_document("radar", options, chart.acc_title, chart.acc_descr, body, doc_w, doc_h, F);
  out.width = doc_w;
  out.height = doc_h;
  return out;
}

// Text does not shrink with the chart, so removing the excess once may not be enough. The result
// can still be wider than max_width after the last pass.
DiagramOutput render_radar_fitted(double W, double H, const RadarChart& chart,
                                  const util::ConfigValue& config, const DiagramOptions& options) {
  DiagramOutput r = render_radar(W, H, chart, config, options, false);
  // Returns the side legend layout if there is no positive limit or it already fits.
  if (!options.max_width || !(*options.max_width > 0) || !(r.width > *options.max_width)) return r;
  const double mw = *options.max_width;
  r = render_radar(W, H, chart, config, options, true);
  const double floor_w = std::min(W, 160.0);
  double w = W;
  for (int k = 0; k < 3; ++k) {
    if (!(floor_w < w && r.width > mw)) break;
    // Takes the excess off the chart width, down to 160 or to W if that is smaller. With W = 320,
    // a result of 400 and a limit of 300, the next width is 220; the height is scaled by the same
    // ratio.
    w = std::max(floor_w, w - (r.width - mw));
    if (std::isnan(w)) w = floor_w;
    r = render_radar(w, H * w / W, chart, config, options, true);
  }
  return r;
}

}  // namespace orvane::diagrams::radar
