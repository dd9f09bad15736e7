/*
 * Draws a pie or donut chart with its title, percentages and legend as SVG. render_pie first
 * measures the legend, title and percentage labels, because they decide the margins and the
 * document size, and only then writes the slices. Slices and their labels are computed around the
 * origin and moved into place by one shared translate, while the title and legend use document
 * coordinates. render_pie_fitted calls render_pie again with a compact layout and then smaller
 * radii until the result fits or the smallest size is reached.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "diagrams/chart_text.h"
#include "diagrams/pie/pie.h"
#include "svg/document.h"
#include "svg/output.h"
#include "util/js_number.h"

namespace orvane::diagrams::pie {
namespace {

using svg::write_number;

// Maxima that pass over a NaN operand.
double fmax_nan(double a, double b) {
  // Comparisons with NaN are false, so the result of std::max alone would depend on the argument
  // order. Two NaN operands still give NaN.
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}

// The angle runs clockwise from twelve o'clock and y grows downwards: angle 0 gives (0, -q) and a
// quarter turn gives (q, 0).
void write_point(std::string& out, double a, double q) {
  write_number(out, q * std::sin(a));
  out.push_back(',');
  write_number(out, -q * std::cos(a));
}

// Width and centre of an outside label already placed, kept for the overlap test against later
// ones.
struct Placed {
  double w, x, y;
};

}  // namespace

// For radius 120, a small arc and sweep on, this writes "A120,120 0 0 1 ". The trailing space
// separates the flags from the end point that the caller adds.
void write_arc_segment(std::string& path, double radius, bool large, bool sweep) {
  path += 'A';
  write_number(path, radius);
  path += ',';
  write_number(path, radius);
  path += large ? " 0 1 " : " 0 0 ";
  path += sweep ? "1 " : "0 ";
}

// Uses two half circles, from top to bottom and back, because SVG draws nothing for an arc whose
// start and end are the same point.
void write_circle_path(std::string& path, double radius, bool sweep) {
  path += "M0,";
  write_number(path, -radius);
  write_arc_segment(path, radius, true, sweep);
  path += "0,";
  write_number(path, radius);
  write_arc_segment(path, radius, true, sweep);
  path += "0,";
  write_number(path, -radius);
  path += 'Z';
}

DiagramOutput render_pie(double r, const PieChart& chart, const util::ConfigValue& config,
                         const DiagramOptions& options, bool compact) {
  const double F = options.font_size.value_or(16);
  const double pad = options.padding.value_or(8);
  const double Fl = chart::round_half_up(F * 0.875);
  const util::ConfigValue* sec = chart::section(config, "pie");
  double text_pos = 0.75;
  if (auto v = chart::number_key(sec, "textPosition"); v && *v >= 0 && *v <= 1) text_pos = *v;
  double inner = 0;
  // A hole outside the range above 0 up to 0.9 is ignored and the pie stays solid.
  if (auto v = chart::number_key(sec, "donutHole"); v && *v > 0 && *v <= 0.9) inner = r * *v;
  std::string legend_pos = "right";
  if (sec)
    if (const util::ConfigValue* v = sec->find("legendPosition"); v && !v->is_null())
      legend_pos = util::value_js_string(*v);
  // A legend beside the pie adds to the width, so the compact form puts it underneath.
  if (compact && (legend_pos == "left" || legend_pos == "right")) legend_pos = "bottom";

  const std::size_t n = chart.slices.size();
  std::vector<text::TextMetrics> legend(n);
  double widest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::string t = chart.slices[i].label;
    if (chart.show_data) {
      t += " [";
      util::js_number_to_string(t, chart.slices[i].value);
      t += ']';
    }
    legend[i] = chart::layout(t, Fl, 4000);
    widest = std::max(widest, legend[i].width);
  }
  // The 20 units hold the 12-unit colour box and the space between it and the text.
  const double Lw = n ? widest + 20 : 0;
  const double Lh = 26.0 * static_cast<double>(n);

  const double title_max =
      options.max_width && *options.max_width > 0 ? std::max(*options.max_width - 2 * pad, 80.0) : 4000.0;
  const text::TextMetrics title =
      chart.title ? chart::layout(*chart.title, F, title_max, true) : text::TextMetrics{};
  const double h = title.height, Tw = title.width;
  const double Th = h > 0 ? h + 16 : 0;

  double total = 0;
  for (const PieSlice& s : chart.slices) total += s.value;
  std::vector<double> frac(n, 0);
  std::vector<bool> drawn(n, false);
  std::vector<std::string> label_text(n);
  std::vector<bool> outside(n, false);
  bool any_outside = false;
  for (std::size_t i = 0; i < n; ++i) {
    frac[i] = total > 0 ? chart.slices[i].value / total : 0;
    // Slices under one percent get no wedge and no label but keep their legend row.
    drawn[i] = 100 * frac[i] >= 1;
    if (!drawn[i]) continue;
    util::js_number_to_string(label_text[i], chart::round_half_up(100 * frac[i]));
    label_text[i] += '%';
    // Compares the label plus 6 units with the chord across the wedge at the label's radius. For
    // 2% at radius 120 and position 0.75 the chord is about 11.3. From one half upwards the chord
    // shrinks again while the wedge keeps growing, so those slices are left out of the test.
    if (frac[i] < 0.5 && text::measure_text_width(label_text[i], Fl).width + 6 >
                             std::sin(std::numbers::pi * frac[i]) * 2 * r * text_pos) {
      outside[i] = true;
      any_outside = true;
    }
  }
  // One outside label is enough to reserve a ring of 28 units all round; for radius 120 the pie
  // area grows from 240 to 296.
  const double m = any_outside ? 28 : 0;
  const double P = 2 * (r + m);

  const double T = pad + Th;
  // The gaps of 32 and 20 towards the pie apply only when there is a legend.
  const double gw = Lw > 0 ? Lw + 32 : 0, gh = Lh > 0 ? Lh + 20 : 0;
  double W, H, cx, cy, lx, ly;
  if (legend_pos == "right" || legend_pos == "left") {
    // Pie and legend sit side by side, and the shorter of the two is centred on the height of the
    // taller.
    W = fmax_nan(P + gw, Tw);
    H = fmax_nan(P, Lh);
    cy = T + H / 2;
    ly = T + (H - Lh) / 2;
    if (legend_pos == "right") {
      cx = pad + P / 2;
      lx = cx + P / 2 + 32;
    } else {
      cx = pad + gw + P / 2;
      lx = pad;
    }
  } else if (legend_pos == "bottom" || legend_pos == "top") {
    // Pie and legend are stacked, so their heights add up and the widest part sets the width.
    W = fmax_nan(fmax_nan(P, Lw), Tw);
    H = P + gh;
    cx = pad + W / 2;
    lx = pad + (W - Lw) / 2;
    if (legend_pos == "bottom") {
      cy = T + P / 2;
      ly = T + P + 20;
    } else {
      cy = T + gh + P / 2;
      ly = T;
    }
  } else {
    W = fmax_nan(P, Tw);
    H = P;
    cx = pad + W / 2;
    cy = T + P / 2;
    if (legend_pos == "center") {
      // A centred legend lies over the middle of the pie and takes no room of its own.
      lx = cx - Lw / 2;
      ly = cy - Lh / 2;
    } else {
      lx = pad + (W - Lw) / 2;
      ly = T + P + 20;
    }
  }
  const double doc_w = std::ceil(W + 2 * pad);
  const double doc_h = std::ceil(Th + H + 2 * pad);

  std::string slices, inside_labels, outside_labels;
  std::vector<Placed> placed;
  double a0 = 0;
  bool any_drawn = false;
  // Half of the 28-unit ring, so outside labels are centred within it.
  const double R_out = r + 14;
  for (std::size_t i = 0; i < n; ++i) {
    // A skipped slice does not advance a0, so the drawn wedges stay next to each other and any
    // unclaimed angle is left after the last one.
    if (!drawn[i]) continue;
    any_drawn = true;
    const double a1 = a0 + 2 * (std::numbers::pi * frac[i]);
    const double s = a1 - a0;
    const bool large = s > std::numbers::pi;
    std::string d;
    // The limit is just under a full turn, to allow for rounding. An ordinary wedge would start
    // and end at the same point there, and its arc would vanish.
    if (s >= 6.283185306179586) {
      write_circle_path(d, r, true);
      // The hole runs the opposite way to the rim, so the two windings cancel under the default
      // fill rule and the centre stays empty.
      if (inner > 0) write_circle_path(d, inner, false);
    } else if (inner <= 0) {
      d += "M0,0L";
      write_point(d, a0, r);
      write_arc_segment(d, r, large, true);
      write_point(d, a1, r);
      d += 'Z';
    } else {
      // Follows the rim clockwise from a0 to a1, goes straight in to the inner radius and returns
      // anticlockwise, so the outline closes at a0.
      d += 'M';
      write_point(d, a0, r);
      write_arc_segment(d, r, large, true);
      write_point(d, a1, r);
      d += 'L';
      write_point(d, a1, inner);
      write_arc_segment(d, inner, large, false);
      write_point(d, a0, inner);
      d += 'Z';
    }
    slices += "<path class=\"orvane-slice\" data-id=\"";
    slices += svg::write_label_text(chart.slices[i].label);
    slices += "\" d=\"";
    slices += d;
    slices += "\" fill=\"";
    // Coloured by position in the chart, not among the drawn slices, so a wedge matches its legend
    // box even after skipped ones.
    slices += svg::series_color(i);
    slices += "\"/>";

    const double big = 8.988465674311579e307;
    // Middle angle of the wedge. Very large values are halved before adding so that the sum cannot
    // overflow.
    const double am = (std::fabs(a0) > big || std::fabs(a1) > big) ? a0 / 2 + a1 / 2 : (a0 + a1) / 2;
    if (!outside[i]) {
      inside_labels += "<text x=\"";
      write_number(inside_labels, std::sin(am) * r * text_pos);
      inside_labels += "\" y=\"";
      write_number(inside_labels, 0.35 * Fl - std::cos(am) * r * text_pos);
      inside_labels += "\">";
      inside_labels += label_text[i];
      inside_labels += "</text>";
    } else {
      const double w = text::measure_text_width(label_text[i], Fl).width;
      double b = am, x = 0, y = 0;
      // At most 360 steps around the rim, each against the labels placed so
      // far (at most 100 drawn slices).
      for (int tries = 0;; ++tries) {
        x = R_out * std::sin(b);
        y = -R_out * std::cos(b);
        // Gives up after 360 moves and accepts the current position, even if it still overlaps
        // another label.
        if (tries >= 360) break;
        bool hit = false;
        for (const Placed& p : placed)
          if (std::fabs(x - p.x) < (w + p.w) / 2 + 2 && std::fabs(y - p.y) < Fl + 2) {
            hit = true;
            break;
          }
        if (!hit) break;
        // Moves clockwise by 2 units along the label ring, whatever its radius.
        b += 2 / R_out;
      }
      placed.push_back({w, x, y});
      outside_labels += "<text x=\"";
      write_number(outside_labels, x);
      outside_labels += "\" y=\"";
      write_number(outside_labels, y + 0.35 * Fl);
      outside_labels += "\">";
      outside_labels += label_text[i];
      outside_labels += "</text>";
    }
    a0 = a1;
  }
  // With no slice of one percent or more, as when all values are zero or there are no slices, an
  // empty outline stands in for the pie.
  if (!any_drawn) {
    slices = "<circle class=\"orvane-slice\" r=\"";
    util::js_number_to_string(slices, r);
    slices += "\" fill=\"none\" stroke=\"var(--_b)\"/>";
  }

  std::string G = " transform=\"translate(";
  write_number(G, cx);
  G += ',';
  write_number(G, cy);
  G += ")\"";
  std::string fl_text;
  util::js_number_to_string(fl_text, Fl);

  // This and the following groups are written in paint order: labels come after the slices so that
  // they lie on top.
  std::string body = svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"",
                                           nullptr, doc_w / 2, pad + h / 2);
  body += "<g class=\"orvane-slices\"" + G +
          " stroke=\"var(--_bg)\" stroke-width=\"1\" stroke-linejoin=\"round\">";
  body += slices;
  body += "</g>";
  if (!inside_labels.empty())
    body += "<g class=\"orvane-slice-labels\"" + G + " font-size=\"" + fl_text +
            "\" text-anchor=\"middle\" fill=\"var(--_bg)\">" + inside_labels + "</g>";
  if (!outside_labels.empty())
    body += "<g class=\"orvane-slice-labels\"" + G + " font-size=\"" + fl_text +
            "\" text-anchor=\"middle\">" + outside_labels + "</g>";
  if (n > 0) {
    body += "<g class=\"orvane-legend\" font-size=\"" + fl_text + "\">";
    for (std::size_t i = 0; i < n; ++i) {
      // Vertical middle of the 26-unit row. The box of 12 is centred on it, and the text block is
      // placed by its own centre so that it begins at lx + 20.
      const double yc = ly + 26.0 * static_cast<double>(i) + 13;
      body += "<g class=\"orvane-legend-item\" data-id=\"";
      body += svg::write_label_text(chart.slices[i].label);
      body += "\"><rect x=\"";
      write_number(body, lx);
      body += "\" y=\"";
      write_number(body, yc - 6);
      body += "\" width=\"12\" height=\"12\" rx=\"2\" fill=\"";
      body += svg::series_color(i);
      body += "\"/>";
      body += svg::write_text_block(legend[i], "", nullptr, lx + 20 + legend[i].width / 2, yc);
      body += "</g>";
    }
    body += "</g>";
  }
  DiagramOutput out;
  out.svg = svg::write_svg_document("pie", options, chart.acc_title, chart.acc_descr, body, doc_w, doc_h, F);
  out.width = doc_w;
  out.height = doc_h;
  return out;
}

// Tries radius 120 normally, then compact, and returns the first that fits a positive maximum
// width. After that the diameter is cut by the excess: a compact width of 312 against a maximum of
// 250 gives 240 - 62 = 178, so radius 89.
DiagramOutput render_pie_fitted(const PieChart& chart, const util::ConfigValue& config,
                                const DiagramOptions& options) {
  DiagramOutput r1 = render_pie(120, chart, config, options, false);
  if (!options.max_width || !(*options.max_width > 0) || r1.width <= *options.max_width) return r1;
  const double mw = *options.max_width;
  DiagramOutput r2 = render_pie(120, chart, config, options, true);
  if (r2.width <= mw) return r2;
  double d = std::max(mw - r2.width + 240, 140.0);
  DiagramOutput r = render_pie(d / 2, chart, config, options, true);
  // Shrinking can push more labels outside and add the margin, so the width may fall by less than
  // the cut; two more corrections are allowed. The diameter stays at 140 or more, so the last
  // drawing may still be too wide.
  for (int k = 0; k < 2; ++k) {
    if (!(d > 140 && r.width > mw)) break;
    d = std::max(d + mw - r.width, 140.0);
    r = render_pie(d / 2, chart, config, options, true);
  }
  return r;
}

}  // namespace orvane::diagrams::pie
