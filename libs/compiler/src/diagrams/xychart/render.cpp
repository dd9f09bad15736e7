/*
 * Lays out an XyChart and writes it as one SVG string. render_xychart reads the settings, works
 * out stack sums and value domains, measures the texts, fixes the plot rectangle, then writes each
 * layer to its own string and joins them in paint order. Positions along both axes stay fractions
 * of the plot until they are drawn, which lets the same steps serve vertical and horizontal
 * charts. Height is settled before width, because the plot height decides the left ticks and their
 * widest label decides where the plot begins.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "diagrams/chart_text.h"
#include "diagrams/xychart/xychart.h"
#include "svg/document.h"
#include "svg/output.h"
#include "util/js_number.h"

namespace orvane::diagrams::xychart {
namespace {

using chart::round_half_up;
using svg::write_number;

// Keeps sums and differences of two values far below the overflow limit of a double: 1e300 minus
// -1e300 is still finite. NaN passes through, so callers test isfinite first.
double limit(double v) { return std::clamp(v, -1e300, 1e300); }
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Switches count as on unless set. tick_length is 0 for hidden ticks, so layout sums can add it
// without a test.
struct AxisSwitches {
  bool title = true, tick = true, label = true, line = true;
  double tick_length() const { return tick ? 4 : 0; }
};

// A missing or non-object setting gives the defaults, and a value that is not a real boolean is
// ignored, so the string "false" hides nothing.
AxisSwitches read_switches(const util::ConfigValue* obj) {
  AxisSwitches s;
  if (!obj || !obj->is_object()) return s;
  auto flag = [&](std::string_view k, bool& out) {
    const util::ConfigValue* v = obj->find(k);
    if (v && v->is_bool()) out = v->boolean;
  };
  flag("showTitle", s.title);
  flag("showTick", s.tick);
  flag("showLabel", s.label);
  flag("showAxisLine", s.line);
  return s;
}

std::string num(double v) { return svg::format_number(v); }
std::string js(double v) { return util::js_number_string(v); }

// Empty text gives metrics without lines, and the layout below relies on that to reserve no space
// for it.
text::TextMetrics plain(std::string_view t, double size, double max_width, bool bold = false) {
  if (t.empty()) return {};
  return text::layout_label_lines(t, false, bold ? text::kBold : 0, nullptr, size, max_width);
}

// Writes a label centred vertically on y. A single unstyled run without an icon becomes a plain
// text element, with the baseline lowered by 0.35 of the font size to centre it by eye.
void write_tick_label(std::string& out, const text::TextMetrics& label, std::string_view anchor, double x,
                      double y) {
  if (label.lines.size() == 1 && label.lines[0].size() == 1 && label.lines[0][0].style == 0 &&
      !label.lines[0][0].icon) {
    out += "<text x=\"" + num(x) + "\" y=\"" + num(y + 0.35 * label.font_size) + "\" text-anchor=\"" +
           std::string(anchor) + "\">";
    svg::append_escaped_xml(out, label.lines[0][0].text);
    out += "</text>";
    return;
  }
  // The text block is placed by its centre, so the anchor becomes a shift of half the width. With
  // anchor "end", x 50 and width 20 the centre is 40 and the label ends at 50.
  const double cx = anchor == "end" ? x - label.width / 2 : anchor == "start" ? x + label.width / 2 : x;
  out += svg::write_text_block(label, "", nullptr, cx, y);
}

void write_plain_text(std::string& out, std::string_view text, double x, double y, std::string_view anchor) {
  out += "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" text-anchor=\"" + std::string(anchor) + "\">";
  svg::append_escaped_xml(out, text);
  out += "</text>";
}

// Empty content writes nothing, so callers pass every layer without testing it.
void write_group(std::string& out, std::string_view cls, std::string_view extra, double font_size,
                 const std::string& content) {
  if (content.empty()) return;
  out += "<g class=\"" + std::string(cls) + "\" font-size=\"" + js(font_size) + "\"" + std::string(extra) +
         ">" + content + "</g>";
}

// Graded colours fade the foreground share from 100 percent for the first series to 35 for the
// last; three series get 100, 68 and 35. The mix is the fallback for when the page does not define
// the series variable.
std::string series_colour(std::size_t i, std::size_t n, bool graded) {
  if (!graded) return svg::series_color(i);
  // A single series would divide by n - 1 = 0, so it takes the full 100.
  const double p =
      n < 2 ? 100 : round_half_up(100 - 65 * static_cast<double>(i) / static_cast<double>(n - 1));
  return "var(--orvane-series-" + std::to_string(1 + i % 8) + ",color-mix(in srgb,var(--_fg) " + js(p) +
         "%,var(--_bg)))";
}

// A total rounded to 11 decimal places through its fixed-point text.
double round_total(double v) {
  // Hides binary noise in sums: 0.1 + 0.2 prints as 0.3. The bound of 1e21 keeps the fixed-point
  // text well within the buffer.
  if (!std::isfinite(v) || std::fabs(v) >= 1e21) return v;
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 11);
  return util::parse_js_number(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf))).value_or(v);
}

CompileError no_plot_error() {
  CompileError e =
      CompileError::make(kErrorContent, "No Plot to render, please provide a plot with some data");
  e.kind = "xychart";
  return e;
}

}  // namespace

CompileResult render_xychart(const XyChart& model, const util::ConfigValue& config,
                             const DiagramOptions& options) {
  // 1. Guard.
  if (model.plots.empty()) return std::unexpected(no_plot_error());

  // 2. Settings and sides.
  const util::ConfigValue* sec = chart::section(config, "xyChart");
  // The section can be null, and every lookup goes through this helper so that a missing section
  // reads like a missing key.
  auto key = [&](std::string_view k) -> const util::ConfigValue* { return sec ? sec->find(k) : nullptr; };
  auto flag = [&](std::string_view k, bool def) {
    const util::ConfigValue* v = key(k);
    return v && v->is_bool() ? v->boolean : def;
  };
  // Values that are not positive numbers fall back to the default; the rest are held between 100
  // and 4000, so 50 gives 100.
  auto size = [&](std::string_view k, double def) {
    const util::ConfigValue* v = key(k);
    if (!v || !v->is_number() || !(v->number > 0)) return def;
    return round_half_up(std::clamp(v->number, 100.0, 4000.0));
  };
  // F is the title size, FL serves axes and legend, and FD data and point labels. The default 16
  // gives 14 and 12.
  const double F = options.font_size.value_or(16);
  const double FL = round_half_up(F * 0.875), FD = round_half_up(F * 0.75);
  const double P = options.padding.value_or(8);
  const double W0 = size("width", 700), H0 = size("height", 500);
  double W = W0;
  // max_width can only shrink the chart, and not below 240 unless the configured width is smaller
  // still. From 700, a limit of 500 gives 500 and a limit of 100 gives 240.
  if (options.max_width && *options.max_width > 0)
    W = std::max(std::min(W0, *options.max_width), std::min(W0, 240.0));
  // Height follows width down to a factor of 0.6. With 700 by 500 as the base, a width of 500
  // gives 357, while 240 gives 300 rather than 171.
  const double H = round_half_up(H0 * std::max(W / W0, 0.6));
  bool horizontal = false;
  // An orientation in the source wins over the configured one.
  if (model.orientation) {
    horizontal = *model.orientation == XyOrientation::horizontal;
  } else if (const util::ConfigValue* o = key("chartOrientation"); o && o->is_string()) {
    horizontal = o->string == "horizontal";
  }
  const bool show_data = flag("showDataLabel", false), stacked = flag("stacked", false);
  const bool show_title = flag("showTitle", true), show_legend = flag("showLegend", true);
  const AxisSwitches x_sw = read_switches(key("xAxis")), y_sw = read_switches(key("yAxis"));
  const util::ConfigValue* right_cfg = key("rightAxis");
  // A rightAxis that is not an object is treated as absent, so no series can move to the right.
  if (right_cfg && !right_cfg->is_object()) right_cfg = nullptr;
  const AxisSwitches r_sw = read_switches(right_cfg);
  std::vector<std::string> right_series;
  std::optional<double> right_min, right_max;
  std::string right_title;
  if (right_cfg) {
    if (const util::ConfigValue* s = right_cfg->find("series")) {
      // Names are trimmed because the parser trims plot titles and the match below is exact.
      if (s->is_string()) right_series.emplace_back(util::js_trim(s->string));
      if (s->is_array())
        for (const util::ConfigValue& item : s->array)
          if (item.is_string()) right_series.emplace_back(util::js_trim(item.string));
    }
    if (const util::ConfigValue* v = right_cfg->find("min"); v && v->is_number()) right_min = v->number;
    if (const util::ConfigValue* v = right_cfg->find("max"); v && v->is_number()) right_max = v->number;
    if (const util::ConfigValue* v = right_cfg->find("title"); v && v->is_string())
      right_title = std::string(util::js_trim(v->string));
  }
  const std::size_t n = model.plots.size();
  // Side 0 is the left value axis and 1 the right; the same numbers index bars_on and doms.
  // Untitled plots stay on the left, since series are matched by title.
  std::vector<int> sides(n, 0);
  bool has_right = false;
  bool bars_on[2] = {false, false};
  std::size_t bar_series = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const XyPlot& p = model.plots[i];
    if (!p.title.empty() &&
        std::find(right_series.begin(), right_series.end(), p.title) != right_series.end())
      sides[i] = 1;
    has_right = has_right || sides[i] == 1;
    if (p.kind == XyPlotKind::bar) {
      bars_on[sides[i]] = true;
      ++bar_series;
    }
  }
  const bool graded = stacked || has_right;
  std::vector<std::string> colours(n);
  for (std::size_t i = 0; i < n; ++i) colours[i] = series_colour(i, n, graded);
  const XyXAxis& ax = model.x_axis;
  // On a linear axis bars stack by the text of their x value, not by index, because plots of
  // different lengths share positions at different indexes. On 1 to 3, x = 2 is index 1 of three
  // points but index 2 of five.
  auto stack_key = [&](int side, std::size_t index, const XyPoint& pt) {
    return ax.linear ? StackKey{side, 0, pt.x} : StackKey{side, index, std::string()};
  };

  // 3. Stack sums.
  StackSums sums;
  if (stacked)
    for (std::size_t i = 0; i < n; ++i) {
      const XyPlot& p = model.plots[i];
      if (p.kind != XyPlotKind::bar) continue;
      for (std::size_t k = 0; k < p.points.size(); ++k) {
        const XyPoint& pt = p.points[k];
        if (!pt.has_value || !std::isfinite(pt.value)) continue;
        const double v = limit(pt.value);
        // Negative and positive values add up apart, in first and second, so that they grow away
        // from zero in both directions. Values 3, -2 and 4 give -2 and 7.
        auto& s = sums[stack_key(sides[i], k, pt)];
        (v >= 0 ? s.second : s.first) = limit((v >= 0 ? s.second : s.first) + v);
      }
    }

  // 4. Value domains.
  const DomainInput din{model, sides, stacked, sums};
  // A range counts as explicit only when both ends are finite and differ, since fractions are
  // later found by dividing by the domain's width.
  std::optional<std::pair<double, double>> left_explicit, right_explicit;
  if (model.y_range_set && std::isfinite(model.y_min) && std::isfinite(model.y_max) &&
      model.y_min != model.y_max)
    left_explicit = std::pair{model.y_min, model.y_max};
  if (right_min && right_max && std::isfinite(*right_min) && std::isfinite(*right_max) &&
      *right_min != *right_max)
    right_explicit = std::pair{*right_min, *right_max};
  ValueDomain left_dom = value_domain(0, left_explicit, din);
  ValueDomain right_dom = value_domain(1, right_explicit, din);

  // 5. X geometry.
  std::size_t max_points = 0;
  for (const XyPlot& p : model.plots) max_points = std::max(max_points, p.points.size());
  // At least one band, so that the division below holds even without points or categories.
  const std::size_t bands = std::max<std::size_t>(ax.linear ? max_points : ax.categories.size(), 1);
  const double band = 1 / static_cast<double>(bands);
  // Bars are centred on their position, so a linear axis with bars keeps half a band free at both
  // ends. A chart of lines alone runs from edge to edge.
  const double pad = ax.linear && bar_series == 0 ? 0 : band * 0.5;
  std::optional<double> x_from, x_to;
  if (ax.linear && std::isfinite(ax.from)) x_from = limit(ax.from);
  if (ax.linear && std::isfinite(ax.to)) x_to = limit(ax.to);
  const bool numeric = x_from && x_to && *x_from != *x_to;
  // Maps point i of a plot with m points to its place along the x axis. With four points, bars and
  // a linear axis, pad is 0.125 and the places are 0.125, 0.375, 0.625 and 0.875.
  auto x_fraction = [&](std::size_t i, std::size_t m) {
    const double di = static_cast<double>(i);
    if (!ax.linear) return (di + 0.5) * band;
    // A single point sits at the start of a real range, matching the x value the parser gave it.
    // Without one, as with the default range 1 to 1, it goes to the middle.
    const double t = m > 1 ? di / static_cast<double>(m - 1) : numeric ? 0 : 0.5;
    return pad + (1 - 2 * pad) * t;
  };

  // 6. Text blocks.
  const text::TextMetrics title =
      show_title && model.title ? plain(*model.title, F, W - 2 * P, true) : text::TextMetrics{};
  const double title_space = title.lines.empty() ? 0 : title.height + 12;
  std::vector<text::TextMetrics> legend_items(n);
  double legend_width = 0;
  bool legend_any = false;
  if (show_legend)
    for (std::size_t i = 0; i < n; ++i) {
      if (model.plots[i].title.empty()) continue;
      legend_items[i] = plain(model.plots[i].title, FL, W * 0.3);
      // Adds the 12 wide colour mark and the 8 gap before the text, the same numbers the legend
      // step uses to draw.
      legend_width = std::max(legend_width, legend_items[i].width + 12 + 8);
      legend_any = true;
    }
  legend_width = legend_any ? legend_width + 24 : 0;
  // In a horizontal chart the x axis takes the left side and the left value axis the bottom, so
  // switches and titles swap together.
  const AxisSwitches& left_sw = horizontal ? x_sw : y_sw;
  const AxisSwitches& bottom_sw = horizontal ? y_sw : x_sw;
  const std::string& left_title_text = horizontal ? ax.title : model.y_title;
  const std::string& bottom_title_text = horizontal ? model.y_title : ax.title;
  const text::TextMetrics left_title =
      left_sw.title ? plain(left_title_text, FL, H * 0.8) : text::TextMetrics{};
  const text::TextMetrics bottom_title =
      bottom_sw.title ? plain(bottom_title_text, FL, W * 0.8) : text::TextMetrics{};
  const text::TextMetrics right_title_m =
      has_right && r_sw.title ? plain(right_title, FL, horizontal ? W * 0.8 : H * 0.8) : text::TextMetrics{};
  std::vector<text::TextMetrics> cat_labels;
  double cat_w = 0, cat_h = 0;
  if (!ax.linear && x_sw.label) {
    // The real plot width depends on text not yet measured, so vertical charts use an estimate.
    // With W 700, padding 8, no legend and five categories a label may be 116 wide; many
    // categories stop at the floor of 48.
    const double max_w = horizontal ? W * 0.3 : std::max(48.0, (W - 2 * P - 64 - legend_width) * band - 8);
    for (const std::string& c : ax.categories) {
      cat_labels.push_back(plain(c, FL, max_w));
      cat_w = std::max(cat_w, cat_labels.back().width);
      cat_h = std::max(cat_h, cat_labels.back().height);
    }
  }
  const double h_L = plain("0", FL, 4000).height, h_D = plain("0", FD, 4000).height;
  double point_label_w = 0, data_label_w = 0;
  bool point_labels_exist = false;
  for (const XyPlot& p : model.plots) {
    if (p.kind != XyPlotKind::line || !p.point_labels) continue;
    point_labels_exist = true;
    for (const std::string& l : *p.point_labels)
      point_label_w = std::max(point_label_w, plain(l, FD, 4000).width);
  }
  // Only horizontal charts need the label width, as their labels extend beyond the bar ends.
  // Vertical charts reserve height through top_extra instead.
  if (horizontal && show_data) {
    if (stacked) {
      for (const auto& [k, s] : sums)
        for (double t : {s.first, s.second})
          data_label_w = std::max(data_label_w, text::measure_text_width(js(round_total(t)), FD).width);
    } else {
      for (const XyPlot& p : model.plots)
        if (p.kind == XyPlotKind::bar)
          for (const XyPoint& pt : p.points)
            if (pt.has_value && std::isfinite(pt.value))
              data_label_w = std::max(data_label_w, text::measure_text_width(js(limit(pt.value)), FD).width);
    }
  }

  XTickContext xctx{ax, cat_labels, horizontal, cat_h, cat_w, band, FL, numeric, x_from, x_to, pad};

  // 7. Vertical layout.
  double bottom_label_h = 0;
  // Category labels can wrap in a vertical chart, so the tallest one counts. In the other cases
  // one line is enough.
  if (bottom_sw.label) bottom_label_h = !horizontal && !ax.linear ? cat_h : h_L;
  const double bottom_label_space = bottom_label_h > 0 ? bottom_label_h + 4 : 0;
  double top_extra = 0;
  // Room above the plot for a label over the highest point, or else for the upper half of the
  // topmost tick label.
  if (!horizontal) top_extra = point_labels_exist || show_data ? h_D + 4 : left_sw.label ? h_L * 0.5 : 0;
  double top_axis_space = 0;
  // In a horizontal chart the second value axis runs along the top edge, so its title, labels and
  // ticks are paid for in height.
  if (horizontal && has_right)
    top_axis_space = (right_title_m.height > 0 ? right_title_m.height + 4 : 0) + (r_sw.label ? h_L + 4 : 0) +
                     r_sw.tick_length();
  const double top = P + title_space + top_extra + top_axis_space;
  // Whatever the texts leave over is the plot height, with a minimum of 1 so that a crowded chart
  // cannot get a zero or negative plot.
  const double ph = std::max(1.0, (H - P) - (bottom_title.height > 0 ? bottom_title.height + 4 : 0) -
                                      bottom_label_space - bottom_sw.tick_length() - top);
  const double bottom = top + ph;
  std::vector<AxisTick> left_ticks = horizontal ? x_axis_ticks(ph, xctx) : linear_ticks(ph, 56, FL, left_dom);

  // 8. Horizontal layout.
  double widest_left = 0;
  // Ticks carry measured labels, so the left margin can only be fixed once the ticks for this
  // height exist.
  for (const AxisTick& t : left_ticks) widest_left = std::max(widest_left, t.label.width);
  const double left = P + (left_title.height > 0 ? left_title.height + 6 : 0) +
                      (left_sw.label && widest_left > 0 ? widest_left + 6 : 0) + left_sw.tick_length();
  // Space right of the plot for labels that start at a bar end or point, capped at a quarter of
  // the width so that long labels cannot squeeze out the plot.
  const double label_reserve = horizontal ? std::min(std::max(point_label_w > 0 ? point_label_w + 12 : 0,
                                                              data_label_w > 0 ? data_label_w + 8 : 0),
                                                     W * 0.25)
                                          : 0;
  std::vector<AxisTick> right_ticks;
  double right_axis_space = 0;
  // Vertical charts need these ticks now, because their widest label takes width from the plot.
  // Horizontal ones wait until pw is final.
  if (!horizontal && has_right) {
    right_ticks = linear_ticks(ph, 56, FL, right_dom);
    double widest = 0;
    for (const AxisTick& t : right_ticks) widest = std::max(widest, t.label.width);
    right_axis_space = (r_sw.label && widest > 0 ? widest + 6 : 0) + r_sw.tick_length() +
                       (right_title_m.height > 0 ? right_title_m.height + 6 : 0);
  }
  double pw = std::max(1.0, W - P - left - legend_width - label_reserve - right_axis_space);
  std::vector<AxisTick> bottom_ticks =
      horizontal ? linear_ticks(pw, 80, FL, left_dom) : x_axis_ticks(pw, xctx);
  // Bottom labels are centred on their ticks and can stick out on the right when nothing there has
  // reserved space. A label 40 wide at position 1 overhangs by 20, so the plot shrinks by 20.
  if (bottom_sw.label && legend_width == 0 && label_reserve == 0 && right_axis_space == 0) {
    double overflow = 0;
    for (const AxisTick& t : bottom_ticks)
      overflow = std::max(overflow, t.label.width * 0.5 + t.position * pw - pw);
    pw = std::max(1.0, pw - overflow);
  }
  const double right = left + pw;
  if (horizontal && has_right) right_ticks = linear_ticks(pw, 80, FL, right_dom);

  const ValueDomain* doms[2] = {&left_dom, &right_dom};
  // The result lies outside 0 to 1 for values beyond the domain. Bars clamp it, while the line
  // step needs the raw fraction to clip its segments.
  auto value_fraction = [&](double v, int side) {
    return (v - doms[side]->min) / (doms[side]->max - doms[side]->min);
  };
  // The place where unstacked bars begin. If the domain leaves out zero, as 10 to 20 does, it
  // clamps to the near edge and the bars start there.
  auto zero_fraction = [&](int side) { return clamp01(value_fraction(0, side)); };
  // Draws a line across the plot at value fraction t. SVG y grows downwards, so vertical charts
  // subtract from the bottom.
  auto grid_segment = [&](std::string& out, double t) {
    if (!horizontal)
      out += "M" + num(left) + "," + num(bottom - t * ph) + "H" + num(right);
    else
      out += "M" + num(left + t * pw) + "," + num(top) + "V" + num(bottom);
  };

  // 9. Grid and axis lines.
  std::string grid, axis_path;
  // Grid lines follow the left value axis only; right axis ticks get none, so two grids cannot
  // clash.
  for (const AxisTick& t : horizontal ? bottom_ticks : left_ticks) grid_segment(grid, t.position);
  if (left_sw.line) axis_path += "M" + num(left) + "," + num(top) + "V" + num(bottom);
  if (bottom_sw.line) axis_path += "M" + num(left) + "," + num(bottom) + "H" + num(right);
  if (has_right && r_sw.line) {
    if (!horizontal)
      axis_path += "M" + num(right) + "," + num(top) + "V" + num(bottom);
    else
      axis_path += "M" + num(left) + "," + num(top) + "H" + num(right);
  }
  const double z_left = zero_fraction(0), z_right = zero_fraction(1);
  // A zero line is drawn only inside the plot and only for a side with bars. The right one is left
  // out when it would fall on the left one.
  if (z_left > 0 && z_left < 1 && bars_on[0]) grid_segment(axis_path, z_left);
  if (z_right > 0 && z_right < 1 && bars_on[1] && std::fabs(z_right - z_left) > 1e-9)
    grid_segment(axis_path, z_right);

  // 10. Tick marks and labels.
  std::string axis_labels;
  for (const AxisTick& t : left_ticks) {
    // In a horizontal chart the first category is at the top, so positions count down from there.
    const double y = horizontal ? top + t.position * ph : bottom - t.position * ph;
    if (left_sw.tick_length() != 0)
      axis_path += "M" + num(left) + "," + num(y) + "h" + js(-left_sw.tick_length());
    if (left_sw.label) write_tick_label(axis_labels, t.label, "end", left - left_sw.tick_length() - 6, y);
  }
  for (const AxisTick& t : bottom_ticks) {
    const double x = left + t.position * pw;
    if (bottom_sw.tick_length() != 0)
      axis_path += "M" + num(x) + "," + num(bottom) + "v" + js(bottom_sw.tick_length());
    if (bottom_sw.label)
      write_tick_label(axis_labels, t.label, "middle", x,
                       bottom + bottom_sw.tick_length() + 4 + t.label.height * 0.5);
  }
  // right_ticks is empty without a series on the right, so no extra test is needed.
  for (const AxisTick& t : right_ticks) {
    const double len = r_sw.tick_length();
    if (!horizontal) {
      const double y = bottom - t.position * ph;
      if (len != 0) axis_path += "M" + num(right) + "," + num(y) + "h" + js(len);
      if (r_sw.label) write_tick_label(axis_labels, t.label, "start", right + len + 6, y);
    } else {
      const double x = left + t.position * pw;
      if (len != 0) axis_path += "M" + num(x) + "," + num(top) + "v" + js(-len);
      if (r_sw.label)
        write_tick_label(axis_labels, t.label, "middle", x, top - len - 4 - t.label.height * 0.5);
    }
  }

  // 11. Bars.
  const double band_px = band * (horizontal ? ph : pw);
  // Stacked bars need one slot per side that has bars, others one slot per bar series.
  const std::size_t slots = stacked ? (bars_on[0] ? 1 : 0) + (bars_on[1] ? 1 : 0) : bar_series;
  // Bars fill 70 percent of a band. Two series in a 100 pixel band get slots of 35, a gap of 2,
  // bars of 33 and offsets of -17.5 and 17.5.
  const double slot_w = band_px * 0.7 / static_cast<double>(std::max<std::size_t>(slots, 1));
  const double gap = slots > 1 ? std::min(slot_w * 0.2, 2.0) : 0;
  const double bar_w = slot_w - gap;
  const double centre = (static_cast<double>(slots) - 1) * 0.5;
  std::string bars, data_labels;
  // The line series as drawn, in pixels, with their point markers: a data
  // label that one would cross moves on past it.
  std::vector<std::vector<std::pair<double, double>>> line_runs;
  for (std::size_t i = 0; i < n && show_data; ++i) {
    const XyPlot& p = model.plots[i];
    if (p.kind != XyPlotKind::line) continue;
    line_runs.emplace_back();
    for (std::size_t k = 0; k < p.points.size(); ++k) {
      const XyPoint& pt = p.points[k];
      if (!pt.has_value || !std::isfinite(pt.value)) {
        // A missing value starts a new run, so that no segment is tested across the gap.
        if (!line_runs.back().empty()) line_runs.emplace_back();
        continue;
      }
      const double tx = x_fraction(k, p.points.size());
      const double tv = clamp01(value_fraction(limit(pt.value), sides[i]));
      line_runs.back().push_back(horizontal ? std::pair{left + tv * pw, top + tx * ph}
                                            : std::pair{left + tx * pw, bottom - tv * ph});
    }
  }
  // Tells whether a box touches a line: a point within 3 pixels of it, or a sample along a segment
  // within 1. Segment ends are covered by the point test, so sampling skips them.
  auto crossed = [&](double x0, double y0, double x1, double y1) {
    for (const auto& run : line_runs)
      for (std::size_t k = 0; k < run.size(); ++k) {
        const auto [ax, ay] = run[k];
        if (ax > x0 - 3 && ax < x1 + 3 && ay > y0 - 3 && ay < y1 + 3) return true;
        if (k + 1 == run.size()) continue;
        const auto [bx, by] = run[k + 1];
        // Samples along the segment, a pixel or two apart.
        const double len = std::max(std::fabs(bx - ax), std::fabs(by - ay));
        // The cap bounds the work for very long segments. A segment 100 pixels long gets 50 steps,
        // one every 2 pixels.
        const int steps = static_cast<int>(std::min(4000.0, std::ceil(len / 2)));
        for (int j = 1; j < steps; ++j) {
          const double u = static_cast<double>(j) / steps;
          const double x = ax + (bx - ax) * u, y = ay + (by - ay) * u;
          if (x > x0 - 1 && x < x1 + 1 && y > y0 - 1 && y < y1 + 1) return true;
        }
      }
    return false;
  };
  // A data label centred at (x, y), w by h, steps away from its bar along
  // (dx, dy) until no line crosses it, within `room` steps; else it stays.
  auto clear_of_lines = [&](double& x, double& y, double w, double h, double dx, double dy, int room) {
    if (line_runs.empty()) return;
    // Step 0 tests the label's own place first, so an uncrossed label does not move.
    for (int j = 0; j <= room; ++j) {
      const double cx = x + dx * j, cy = y + dy * j;
      if (!crossed(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2)) {
        x = cx;
        y = cy;
        return;
      }
    }
  };
  // Holds how far each stack has grown so far, negative part first as in sums. Series must be
  // drawn in order for each one to start where the last ended.
  std::map<StackKey, std::pair<double, double>> running;
  std::map<StackKey, double> stack_centres;
  std::size_t bar_k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const XyPlot& p = model.plots[i];
    if (p.kind != XyPlotKind::bar) continue;
    const int side = sides[i];
    // Right-hand stacks move to the second slot only if the left side has bars as well; otherwise
    // they take the single slot.
    const double slot = stacked ? (side == 1 && bars_on[0] ? 1 : 0) : static_cast<double>(bar_k);
    ++bar_k;
    const double offset = (slot - centre) * slot_w;
    const double z = zero_fraction(side);
    std::string rects;
    for (std::size_t k = 0; k < p.points.size(); ++k) {
      const XyPoint& pt = p.points[k];
      if (!pt.has_value || !std::isfinite(pt.value)) continue;
      const double v = limit(pt.value);
      const double tx = x_fraction(k, p.points.size());
      double f0, f1, b = 0;
      StackKey sk;
      if (stacked) {
        sk = stack_key(side, k, pt);
        auto& run = running[sk];
        double& r = v >= 0 ? run.second : run.first;
        // The base is the sum of earlier values with the same sign. After a 3, a 4 covers the
        // range from 3 to 7, and a -2 starts from zero on the other side.
        b = r;
        f0 = clamp01(value_fraction(b, side));
        f1 = clamp01(value_fraction(limit(b + v), side));
        r = b + v;
      } else {
        f0 = z;
        f1 = clamp01(value_fraction(v, side));
      }
      const double lo = std::min(f0, f1), hi = std::max(f0, f1);
      double X, Y, BW, BH;
      if (!horizontal) {
        X = left + tx * pw + offset - bar_w / 2;
        Y = bottom - hi * ph;
        BW = bar_w;
        BH = (hi - lo) * ph;
      } else {
        X = left + lo * pw;
        Y = top + tx * ph + offset - bar_w / 2;
        BW = (hi - lo) * pw;
        BH = bar_w;
      }
      // Leaves a one pixel gap between stacked pieces, cut from the end nearer the base so that
      // the outer end stays exact. The start coordinate moves where it marks the base end, and
      // moved is capped by the length so that a thin piece does not shift past its own end.
      if (stacked && b != 0) {
        double& len = horizontal ? BW : BH;
        double& start = horizontal ? X : Y;
        const double moved = std::min(len, 1.0);
        len = std::max(0.0, len - 1);
        if ((!horizontal && v < 0) || (horizontal && v >= 0)) start += moved;
      }
      rects += "<rect x=\"" + num(X) + "\" y=\"" + num(Y) + "\" width=\"" + num(BW) + "\" height=\"" +
               num(BH) + "\"/>";
      if (stacked) stack_centres[sk] = horizontal ? Y + BH / 2 : X + BW / 2;
      if (show_data && !stacked) {
        const std::string t = js(v);
        const double d = value_fraction(v, side) >= z ? 1 : -1;
        const double tw = text::measure_text_width(t, FD).width;
        if (!horizontal) {
          // A label wider than its bar's share of the band is left out rather than run into the
          // next one.
          if (tw + 2 <= band_px / static_cast<double>(slots)) {
            double lx = X + BW / 2, ly = (d == 1 ? Y : Y + BH) - d * (h_D * 0.5 + 2);
            // Limits how far the label may step: upwards into the space reserved above the plot,
            // downwards to the plot's bottom. A step is half a label height.
            const double reach = d == 1 ? ly - (top - top_extra) - h_D / 2 : bottom - ly - h_D / 2;
            clear_of_lines(lx, ly, tw, h_D, 0, -d * h_D / 2,
                           static_cast<int>(std::max(0.0, reach / (h_D / 2))));
            write_plain_text(data_labels, t, lx, ly + FD * 0.35, "middle");
          }
        } else if (FD <= bar_w) {
          double lx = (d == 1 ? X + BW : X) + d * (6 + tw / 2), ly = Y + BH / 2;
          clear_of_lines(lx, ly, tw, h_D, d * h_D / 2, 0, 12);
          // The search worked with the label's centre, so half the width is taken off again to get
          // the anchored edge.
          write_plain_text(data_labels, t, lx - d * tw / 2, ly + FD * 0.35, d == 1 ? "start" : "end");
        }
      }
    }
    bars += "<g class=\"orvane-series orvane-bars\"";
    if (!p.title.empty()) bars += " data-id=\"" + svg::write_label_text(p.title) + "\"";
    bars += " fill=\"" + colours[i] + "\">" + rects + "</g>";
  }
  // Stacks show totals instead of single values. Each key in sums also has a centre, because both
  // maps are filled from the same finite bar values.
  if (show_data && stacked) {
    for (const auto& [sk, s] : sums) {
      const int side = std::get<0>(sk);
      const double c = stack_centres[sk];
      auto total_label = [&](double total) {
        const double t = round_total(total);
        const std::string text = js(t);
        const double f = clamp01(value_fraction(t, side));
        const double d = t >= 0 ? 1 : -1;
        if (!horizontal) {
          if (text::measure_text_width(text, FD).width + 2 <= band_px / static_cast<double>(slots))
            write_plain_text(data_labels, text, c, bottom - f * ph - d * (h_D * 0.5 + 2) + FD * 0.35,
                             "middle");
        } else if (FD <= slot_w) {
          write_plain_text(data_labels, text, left + f * pw + d * 6, c + FD * 0.35, d == 1 ? "start" : "end");
        }
      };
      if (s.first < 0) total_label(s.first);
      // The positive total is also written when there is no negative one, so an all-zero stack
      // shows 0. Sums of -2 and 7 give two labels, -2 and 0 only the first.
      if (s.second > 0 || s.first == 0) total_label(s.second);
    }
  }

  // 12. Lines.
  std::string lines, point_labels;
  for (std::size_t i = 0; i < n; ++i) {
    const XyPlot& p = model.plots[i];
    if (p.kind != XyPlotKind::line) continue;
    const int side = sides[i];
    auto at = [&](double tx, double tv) {
      return horizontal ? std::pair{left + tv * pw, top + tx * ph}
                        : std::pair{left + tx * pw, bottom - tv * ph};
    };
    auto cmd = [&](std::string& out, char c, double tx, double tv) {
      const auto [x, y] = at(tx, tv);
      out += c;
      out += num(x) + "," + num(y);
    };
    std::string path, markers;
    // have_prev says the last point had a value; pen says the path already ends at that point, so
    // a segment can continue without a new move.
    bool have_prev = false, pen = false;
    double ptx = 0, ptv = 0;
    for (std::size_t k = 0; k < p.points.size(); ++k) {
      const XyPoint& pt = p.points[k];
      if (!pt.has_value || !std::isfinite(pt.value)) {
        have_prev = pen = false;
        continue;
      }
      const double tx = x_fraction(k, p.points.size());
      const double tv = value_fraction(limit(pt.value), side);
      const bool inside = tv >= 0 && tv <= 1;
      if (!have_prev) {
        if (inside) cmd(path, 'M', tx, tv);
        pen = inside;
      } else {
        // Clip the segment to the value range 0 to 1.
        double a = 0, b = 1;
        const double dv = tv - ptv;
        if (dv == 0) {
          // A flat segment outside the range gets a start of 2, beyond its end of 1, and is
          // skipped below. Handling it here also avoids dividing by zero.
          if (!(ptv >= 0 && ptv <= 1)) a = 2;
        } else {
          // Finds the share of the segment inside the range. From 0.5 to 1.5 the ends are -0.5 and
          // 0.5, so a stays 0, b becomes 0.5 and the line stops at the plot edge halfway along.
          const double t0 = (0 - ptv) / dv, t1 = (1 - ptv) / dv;
          a = std::max(a, std::min(t0, t1));
          b = std::min(b, std::max(t0, t1));
        }
        if (!(a <= b)) {
          pen = false;
        } else {
          if (!pen || a > 0) cmd(path, 'M', ptx + (tx - ptx) * a, ptv + dv * a);
          cmd(path, 'L', ptx + (tx - ptx) * b, ptv + dv * b);
          // A segment cut short leaves the path at the edge, so the next visible one must begin
          // with its own move.
          pen = b >= 1;
        }
      }
      have_prev = true;
      ptx = tx;
      ptv = tv;
      // Points outside the value range shape the line but get no marker or label.
      if (!inside) continue;
      const auto [x, y] = at(tx, tv);
      if (band_px >= 12) markers += "<circle cx=\"" + num(x) + "\" cy=\"" + num(y) + "\" r=\"3\"/>";
      // The label list follows the entries and can differ in length from the points on a category
      // axis, so the index is checked.
      if (p.point_labels && k < p.point_labels->size() && !(*p.point_labels)[k].empty()) {
        const text::TextMetrics m = plain((*p.point_labels)[k], FD, 4000);
        if (!horizontal) {
          // Keeps the label within the sides of the plot. If it is wider than the plot, the left
          // edge wins.
          const double lx = std::max(left + m.width / 2, std::min(x, right - m.width / 2));
          write_tick_label(point_labels, m, "middle", lx, y - 6 - m.height / 2);
        } else {
          write_tick_label(point_labels, m, "start", x + 10, y);
        }
      }
    }
    lines += "<g class=\"orvane-series orvane-line\"";
    if (!p.title.empty()) lines += " data-id=\"" + svg::write_label_text(p.title) + "\"";
    lines += " fill=\"" + colours[i] + "\">";
    if (!path.empty())
      lines += "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + colours[i] +
               "\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>";
    lines += markers + "</g>";
  }

  // 13. Axis titles.
  std::string axis_titles;
  // The block is drawn at the origin of a moved and turned group, so its height is what counts
  // across the margin.
  if (left_title.height > 0)
    axis_titles += "<g transform=\"translate(" + num(P + left_title.height / 2) + "," + num(top + ph / 2) +
                   ") rotate(-90)\">" + svg::write_text_block(left_title, "", nullptr, 0, 0) + "</g>";
  if (bottom_title.height > 0)
    axis_titles +=
        svg::write_text_block(bottom_title, "", nullptr, left + pw / 2, (H - P) - bottom_title.height / 2);
  if (right_title_m.height > 0) {
    if (!horizontal)
      axis_titles += "<g transform=\"translate(" + num(right + right_axis_space - right_title_m.height / 2) +
                     "," + num(top + ph / 2) + ") rotate(90)\">" +
                     svg::write_text_block(right_title_m, "", nullptr, 0, 0) + "</g>";
    else
      axis_titles += svg::write_text_block(right_title_m, "", nullptr, left + pw / 2,
                                           top - top_axis_space + right_title_m.height / 2);
  }

  // 14. Legend.
  std::string legend;
  if (legend_any) {
    // Repeats the widths taken off when pw was set, so the legend lands just past the right axis
    // and its labels.
    const double lx = right + label_reserve + right_axis_space + 24;
    double total = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (!legend_items[i].lines.empty()) total += std::max(legend_items[i].height + 6, 26.0);
    // Centres the rows on the plot; if they are taller than it, they start at its top.
    double y = top + std::max((ph - total) / 2, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      const text::TextMetrics& m = legend_items[i];
      if (m.lines.empty()) continue;
      const double ih = std::max(m.height + 6, 26.0);
      // Rows that would pass the bottom of the chart are dropped together with all that follow.
      if (y + ih > H) break;
      const double yc = y + ih / 2;
      legend +=
          "<g class=\"orvane-legend-item\" data-id=\"" + svg::write_label_text(model.plots[i].title) + "\">";
      if (model.plots[i].kind == XyPlotKind::bar)
        legend += "<rect x=\"" + num(lx) + "\" y=\"" + num(yc - 6) +
                  "\" width=\"12\" height=\"12\" rx=\"2\" fill=\"" + colours[i] + "\"/>";
      else
        legend += "<path d=\"M" + num(lx) + "," + num(yc) + "h12\" stroke=\"" + colours[i] +
                  "\" stroke-width=\"2\" stroke-linecap=\"round\"/>";
      legend += svg::write_text_block(m, "", nullptr, lx + 20 + m.width / 2, yc);
      legend += "</g>";
      y += ih;
    }
  }

  // 15. Assembly.
  std::string body;
  if (!title.lines.empty())
    body += svg::write_text_block(title, " class=\"orvane-title\" font-weight=\"var(--_tw)\"", nullptr, W / 2,
                                  P + title.height / 2);
  if (!grid.empty()) body += "<path class=\"orvane-grid\" d=\"" + grid + "\" stroke=\"var(--_a)\"/>";
  // Later elements paint over earlier ones: the grid lies beneath, lines cover bars, axis lines
  // cover both, and the labels come after them.
  body += "<g class=\"orvane-plot\">" + bars + lines + "</g>";
  if (!axis_path.empty())
    body += "<path class=\"orvane-axis\" d=\"" + axis_path + "\" fill=\"none\" stroke=\"var(--_b)\"/>";
  write_group(body, "orvane-axis-labels", " fill=\"var(--_m)\"", FL, axis_labels);
  write_group(body, "orvane-axis-titles", "", FL, axis_titles);
  write_group(body, "orvane-data-labels", "", FD, data_labels);
  write_group(body, "orvane-point-labels", "", FD, point_labels);
  write_group(body, "orvane-legend", "", FL, legend);
  DiagramOutput out;
  out.svg =
      svg::write_svg_document("xychart", options, model.acc_title, model.acc_description, body, W, H, F);
  out.width = W;
  out.height = H;
  return out;
}

}  // namespace orvane::diagrams::xychart
