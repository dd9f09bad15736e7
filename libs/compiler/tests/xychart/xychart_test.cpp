/*
 * Checks the xychart diagram at three levels. Parser tests read the XyChart model that
 * parse_xychart fills, tests of ticks and value domains call the scale functions directly with
 * hand-built inputs, and the rest compile whole sources and search the resulting SVG text. Small
 * helpers turn points, tick labels and rect attributes into plain lists, so an expectation can
 * compare a whole series at once. Drawn coordinates are compared with a small tolerance, while
 * parsed values have to match exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../chart_test_util.h"
#include "diagrams/xychart/xychart.h"

namespace orvane::diagrams::xychart {
namespace {

using orvane::testing::chart_data_file;
using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

bool has(const std::string& s, const std::string& needle) { return s.find(needle) != std::string::npos; }

// Parses src with a closing line break added. A failed parse is reported with its message but does
// not stop the test, because ASSERT macros cannot be used in a function that returns a value; the
// caller then gets the model as far as it was filled.
XyChart parsed(const std::string& src) {
  XyChart m;
  auto r = parse_xychart(src + "\n", m);
  EXPECT_TRUE(r) << src << ": " << r.error().message;
  return m;
}

std::vector<std::string> xs(const XyPlot& p) {
  std::vector<std::string> out;
  for (const XyPoint& pt : p.points) out.push_back(pt.x);
  return out;
}

TEST(XyChart, HeaderAndTexts) {
  EXPECT_EQ(parsed("xychart horizontal").orientation, XyOrientation::horizontal);
  // Only the lower-case keyword turns the chart; this spelling gives a vertical chart and no
  // error.
  EXPECT_EQ(parsed("xychart HORIZONTAL").orientation, XyOrientation::vertical);
  EXPECT_EQ(parsed("xychart-beta vertical").orientation, XyOrientation::vertical);
  // With no keyword the orientation stays empty instead of defaulting to vertical, which lets the
  // configured chartOrientation apply later; ChartSize covers both sides of that.
  EXPECT_FALSE(parsed("xychart").orientation);
  // Unquoted words are joined without the space between them, so a title with spaces needs quotes.
  EXPECT_EQ(parsed("xychart\ntitle Sales Report").title, "SalesReport");
  EXPECT_EQ(parsed("xychart\ntitle \"Sales Report\"").title, "Sales Report");
  EXPECT_EQ(parsed("xychart\naccDescr { first line\n   second }").acc_description, "first line\nsecond");
}

TEST(XyChart, AxesAndPlots) {
  // The second x-axis statement carries only a title: it replaces "Months" but keeps the
  // categories. The y range runs downwards and is stored as written, not sorted.
  XyChart band = parsed("xychart\nx-axis \"Months\" [jan, feb]\nx-axis Quarter\ny-axis \"Revenue\" 10 --> 0");
  EXPECT_FALSE(band.x_axis.linear);
  EXPECT_EQ(band.x_axis.categories, (std::vector<std::string>{"jan", "feb"}));
  EXPECT_EQ(band.x_axis.title, "Quarter");
  EXPECT_EQ(band.y_title, "Revenue");
  EXPECT_EQ(band.y_min, 10);
  EXPECT_EQ(band.y_max, 0);

  // With no x-axis statement the first plot fixes a linear axis from 1 to its number of values,
  // here 1 to 3. Later plots spread their values evenly over that same range: two values land on 1
  // and 3.
  XyChart lin =
      parsed("xychart\nbar [5, 7, 9]\nline [1 \"a\", 2, 3 \"c\"]\nbar [1 \"a\", 2]\nline [1 \" \", 2]");
  EXPECT_TRUE(lin.x_axis.linear);
  EXPECT_EQ(xs(lin.plots[0]), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(xs(lin.plots[1]), (std::vector<std::string>{"1", "2", "3"}));
  // A value without a label gets an empty string, so labels stay aligned with the points.
  EXPECT_EQ(lin.plots[1].point_labels, (std::vector<std::string>{"a", "", "c"}));
  // Labels on bar values are dropped, and a line whose only label is blank counts as having none.
  EXPECT_FALSE(lin.plots[2].point_labels);
  EXPECT_FALSE(lin.plots[3].point_labels);
  EXPECT_EQ(xs(lin.plots[2]), (std::vector<std::string>{"1", "3"}));
  // Five values over 1 to 3 are (3 - 1) / 4 = 0.5 apart.
  XyChart five = parsed("xychart\nbar [5, 7, 9]\nline [1, 2, 3, 4, 5]");
  EXPECT_EQ(xs(five.plots[1]), (std::vector<std::string>{"1", "1.5", "2", "2.5", "3"}));

  // A plot always gets one point per category known when it is read: a missing third value becomes
  // a point without a value, and a surplus fourth value is dropped.
  XyChart cats = parsed("xychart\nx-axis [a, b, c]\nbar [1, 2]\nbar [1, 2, 3, 4]\nx-axis 2020 --> 2025");
  ASSERT_EQ(cats.plots[0].points.size(), 3u);
  EXPECT_FALSE(cats.plots[0].points[2].has_value);
  EXPECT_EQ(cats.plots[1].points.size(), 3u);
  EXPECT_EQ(cats.plots[1].points[0].x, "a");  // a later axis leaves the points
  EXPECT_TRUE(cats.x_axis.linear);
  EXPECT_EQ(cats.x_axis.from, 2020);

  // The written range holds although 80 lies outside it and another plot follows. The space before
  // %% matters: Messages has the same list without it, and that fails.
  XyChart range = parsed("xychart\nbar [80]\ny-axis 0 --> 50\nbar [1,2] %% note");
  EXPECT_TRUE(range.y_range_set);
  EXPECT_EQ(range.y_max, 50);
  EXPECT_EQ(range.plots.size(), 2u);
}

TEST(XyChart, Messages) {
  const std::pair<const char*, const char*> cases[] = {
      {"xychart\ntitle line chart", "Expecting 'STR', 'ALPHA', 'NUM', got 'LINE'"},
      {"xychart\ntitle Caf\xC3\xA9", "Lexical error on line 2. Unrecognized text."},
      {"xychart\ntitle \"\"", "Expecting 'STR', 'ALPHA', 'NUM', got 'NEWLINE'"},
      {"xychart\nx-axis", "Expecting 'NUMBER_WITH_DECIMAL', got 'NEWLINE'"},
      {"xychart\nx-axis []", "Expecting 'STR', 'ALPHA', 'NUM', got 'SQUARE_BRACES_END'"},
      {"xychart\ny-axis [a]", "Expecting 'NUMBER_WITH_DECIMAL', got 'SQUARE_BRACES_START'"},
      {"xychart\nbar []", "Expecting 'NUMBER_WITH_DECIMAL', got 'SQUARE_BRACES_END'"},
      {"xychart\nbar [1, 2", "Expecting 'SQUARE_BRACES_END', got 'NEWLINE'"},
      {"xychart\nbar [1,2]%% note", "Expecting 'SQUARE_BRACES_END'"},
      {"xychart\nx-axis 1 --> 5  \ntitle 2024", "Expecting 'STR', 'ALPHA', 'NUM', got 'NUMBER_WITH_DECIMAL'"},
      {"xychart\ntitle \"abc",
       "Expecting 'title', 'X_AXIS', 'Y_AXIS', 'LINE', 'BAR', 'acc_title', 'acc_descr', "
       "'acc_descr_multiline_value', got 'STR'"},
      {"xychart\nx-axis a", "No Plot to render, please provide a plot with some data"},
  };
  // Each message is matched as a substring, so a case may give just the part that matters, such as
  // the expected token without the one found.
  for (const auto& [src, msg] : cases) {
    auto r = compile(src);
    ASSERT_FALSE(r) << src;
    EXPECT_TRUE(has(r.error().message, msg)) << src << " -> " << r.error().message;
    EXPECT_EQ(r.error().kind, "xychart");
  }
  auto empty = compile("xychart\ntitle t\nx-axis [a]\n");
  ASSERT_FALSE(empty);
  // A chart without plots reports code 1, unlike the point limit below, which reports 0.
  EXPECT_EQ(empty.error().code, 1);
}

TEST(XyChart, PointBudget) {
  // Each plot copies the category list: 2000 categories times 600 plots passes the budget.
  std::string src = "xychart\nx-axis [";
  for (int i = 0; i < 2000; ++i) src += (i ? ",c" : "c") + std::to_string(i);
  src += "]\n";
  for (int i = 0; i < 600; ++i) src += "bar [1]\n";
  XyChart m;
  auto r = parse_xychart(src, m);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "The xychart has more data points than the limit of 1000000.");
  EXPECT_EQ(r.error().code, 0);
  // 1000000 / 2000 = 500 plots fit, so the limit has to act while plots are being added; a check
  // after parsing would leave all 600 in the model.
  EXPECT_LE(m.plots.size(), 500u);
}

TEST(XyChart, TickValuesAndPowers) {
  EXPECT_EQ(power_of_ten(-7), 1e-7);
  // Exponents far outside the range of double give infinity or 0, and NaN passes through.
  EXPECT_EQ(power_of_ten(401), std::numeric_limits<double>::infinity());
  EXPECT_EQ(power_of_ten(-401), 0);
  EXPECT_TRUE(std::isnan(power_of_ten(std::nan(""))));
  EXPECT_EQ(tick_values(0, 1e300, 1).size(), kMaxTicks);
  EXPECT_LE(tick_values(1e300, 1e300, 1e-300).size(), kMaxTicks);
  // Doubles near 1 are about 2e-16 apart, so adding a step of 1e-17 would never move the value on.
  // The list has to stay bounded even then.
  EXPECT_LE(tick_values(1, 1 + 1e-15, 1e-17).size(), kMaxTicks);
  EXPECT_EQ(tick_values(0, 1e300, -1e300).size(), kMaxTicks);
  EXPECT_TRUE(tick_values(std::nan(""), 1, 1).empty());
  // A negative step stands for its reciprocal: -20 means 1/20 = 0.05. The ticks are then 2/20,
  // 3/20 up to 8/20, and the exact comparison leaves no room for the error that repeated adding of
  // 0.05 would build up.
  EXPECT_EQ(tick_values(0.1, 0.4, -20), (std::vector<double>{0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4}));
}

// Reads the tick labels back as numbers. It takes the first run of the first line, so each label
// must have one, and std::stod throws if that text does not start with a number.
std::vector<double> tick_numbers(const std::vector<AxisTick>& ticks) {
  std::vector<double> out;
  for (const AxisTick& t : ticks) out.push_back(std::stod(t.label.lines[0][0].text));
  return out;
}

TEST(XyChart, ValueDomainsAndTicks) {
  struct Case {
    const char* src;
    double min, max;
  };
  // Bars pull 0 into the domain, lines fit their data. Equal values would leave a line without any
  // height, so 5 and 5 open to 2..8 and two zeros to 0..1. A written range is kept as it is, even
  // when it is reversed or the data exceeds it.
  const Case cases[] = {
      {"bar [3, 7, 12]", 0, 12},
      {"line [0.12, 0.37]", 0.1, 0.4},
      {"bar [5, 5]", 0, 5},
      {"line [5, 5]", 2, 8},
      {"line [0, 0]", 0, 1},
      {"y-axis 0 --> 100\nbar [150]", 0, 100},
      {"y-axis 10 --> 0\nline [1]", 10, 0},
  };
  for (const Case& c : cases) {
    XyChart m = parsed(std::string("xychart\n") + c.src);
    // One side per plot, all 0, the same side that value_domain is asked for, so every plot
    // counts.
    std::vector<int> sides(m.plots.size(), 0);
    StackSums sums;
    std::optional<std::pair<double, double>> ex;
    if (m.y_range_set) ex = std::pair{m.y_min, m.y_max};
    ValueDomain d = value_domain(0, ex, DomainInput{m, sides, false, sums});
    // Called for its effect on d: it widens a computed domain to round ends, such as 0.12..0.37 to
    // 0.1..0.4. The bounds below are those after this call.
    linear_ticks(300, 56, 14, d);
    EXPECT_DOUBLE_EQ(d.min, c.min) << c.src;
    EXPECT_DOUBLE_EQ(d.max, c.max) << c.src;
  }
  ValueDomain d{12, 0, false};
  auto ticks = linear_ticks(300, 56, 14, d);
  EXPECT_EQ(tick_numbers(ticks), (std::vector<double>{0, 2, 4, 6, 8, 10, 12}));
  // Positions are fractions of the axis length, not pixels: 2 on an axis from 0 to 12 lies at
  // 2/12.
  EXPECT_DOUBLE_EQ(ticks[1].position, 1.0 / 6);
  ValueDomain small{0.37, 0.12, false};
  auto fine = linear_ticks(300, 56, 14, small);
  // Widened to 0.1..0.4, in steps of 0.05, which makes seven ticks.
  ASSERT_EQ(fine.size(), 7u);
  EXPECT_EQ(fine[1].label.lines[0][0].text, "0.15");
  ValueDomain reversed{0, 10, true};
  auto rev = linear_ticks(300, 56, 14, reversed);
  EXPECT_EQ(rev.front().position, 1);

  XyXAxis cats;
  for (int i = 0; i < 12; ++i) cats.categories.push_back("c" + std::to_string(i));
  std::vector<text::TextMetrics> labels(12);
  XTickContext ctx{cats, labels, false, 21, 90, 1.0 / 12, 14, false, {}, {}, 0};
  std::vector<double> pos;
  // A category's tick sits in the middle of its band, at (i + 0.5) / 12, so this recovers the
  // index: 3.5 / 12 gives 3. Twelve labels do not fit here, and every third one is kept.
  for (const AxisTick& t : x_axis_ticks(600, ctx)) pos.push_back(std::round(t.position * 12 - 0.5));
  EXPECT_EQ(pos, (std::vector<double>{0, 3, 6, 9}));
  XyXAxis years{true, {}, "", 2020, 2025};
  XTickContext yc{years, {}, false, 0, 0, 1, 14, true, 2020, 2025, 0};
  EXPECT_EQ(tick_numbers(x_axis_ticks(400, yc)), (std::vector<double>{2020, 2021, 2022, 2023, 2024, 2025}));
  // From 1 to 1 the range has no width to divide by; the single tick goes to the middle.
  XyXAxis single{true, {}, "", 1, 1};
  XTickContext sc{single, {}, false, 0, 0, 1, 14, false, 1, 1, 0};
  auto one = x_axis_ticks(400, sc);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].position, 0.5);
}

TEST(XyChart, ChartSize) {
  struct Case {
    const char* cfg;
    const char* options;
    double w, h;
  };
  // A configured width is held within 100 to 4000. The maxWidth option then narrows the chart, but
  // not below 240: a limit of 100 still gives 240.
  const Case cases[] = {
      {"width: 50", "{}", 100, 500},
      {"width: 5000", "{}", 4000, 500},
      {"width: 700", "{\"maxWidth\": 300}", 300, 300},
      {"width: 700", "{\"maxWidth\": 100}", 240, 300},
  };
  for (const Case& c : cases) {
    auto r = compile(std::string("---\nconfig:\n  xyChart:\n    ") + c.cfg + "\n---\nxychart\nbar [1]\n",
                     c.options);
    ASSERT_TRUE(r) << c.cfg;
    EXPECT_EQ(r->width, c.w) << c.cfg;
    EXPECT_EQ(r->height, c.h) << c.cfg;
  }
  auto turned =
      compile("---\nconfig:\n  xyChart:\n    chartOrientation: horizontal\n---\nxychart\nbar [1, -2]\n");
  ASSERT_TRUE(turned);
  // Horizontal: the value grid runs vertically.
  EXPECT_TRUE(has(turned->svg, "class=\"orvane-grid\" d=\"M"));
  // H692 would be a grid line drawn across to the right edge of the plot.
  EXPECT_FALSE(has(turned->svg.substr(turned->svg.find("orvane-grid")), "H692"));
  // The keyword in the source wins over the configured orientation.
  auto kept =
      compile("---\nconfig:\n  xyChart:\n    chartOrientation: horizontal\n---\nxychart vertical\nbar [1]\n");
  ASSERT_TRUE(kept);
  EXPECT_TRUE(has(kept->svg, "H692"));
}

// Widths of the rects of a chart, in order.
std::vector<double> rect_field(const std::string& svg, const std::string& field) {
  std::vector<double> out;
  for (std::size_t p = svg.find("<rect x="); p != std::string::npos; p = svg.find("<rect x=", p + 1)) {
    // The leading space keeps "x" from matching the end of a longer attribute name. The 3 counts
    // that space, the equals sign and the quote, so f points at the first digit; std::stod stops
    // at the closing quote.
    const std::size_t f = svg.find(" " + field + "=\"", p) + field.size() + 3;
    out.push_back(std::stod(svg.substr(f)));
  }
  return out;
}

TEST(XyChart, BarsSlotsAndStacks) {
  auto three = compile("xychart\nx-axis [a]\nbar [1]\nbar [2]\nbar [3]\n");
  ASSERT_TRUE(three);
  // One band of 605 (692 - 87... the plot width) shared by three slots; bars 2 apart.
  const auto w = rect_field(three->svg, "width");
  const auto x = rect_field(three->svg, "x");
  ASSERT_EQ(w.size(), 3u);
  // Left edge of the second bar minus right edge of the first.
  EXPECT_NEAR(x[1] - x[0] - w[0], 2, 0.02);

  auto stacked = compile(
      "---\nconfig:\n  xyChart:\n    stacked: true\n    showDataLabel: true\n---\n"
      "xychart\nx-axis [a]\ny-axis 0 --> 10\nbar [5]\nbar [-3]\nbar [4]\n");
  ASSERT_TRUE(stacked) << stacked.error().message;
  const auto h = rect_field(stacked->svg, "height");
  const auto y = rect_field(stacked->svg, "y");
  ASSERT_EQ(h.size(), 3u);
  // The fixed domain 0..10 clips the negative bar to nothing; the third starts at 5, one pixel shorter.
  EXPECT_EQ(h[1], 0);
  // The third bar covers 5 to 9, four units against the first bar's five, less the one pixel that
  // separates them. The -3 takes nothing off this stack, since negative values pile up on their
  // own side of zero.
  EXPECT_NEAR(h[2], h[0] * 4 / 5 - 1, 0.02);
  // SVG y grows downwards, so y + h is the bottom of the third bar and y[0] the top of the first.
  EXPECT_NEAR(y[0] - (y[2] + h[2]), 1, 0.02);
  EXPECT_TRUE(has(stacked->svg, ">9</text>"));
  EXPECT_TRUE(has(stacked->svg, "color-mix(in srgb,var(--_fg) 35%"));

  auto both =
      compile("---\nconfig:\n  xyChart:\n    stacked: true\n---\nxychart\nx-axis [a]\nbar [5]\nbar [-3]\n");
  ASSERT_TRUE(both);
  const auto hb = rect_field(both->svg, "height");
  const auto yb = rect_field(both->svg, "y");
  EXPECT_NEAR(yb[0] + hb[0], yb[1], 0.02);  // 5 up and -3 down from the same base
}

TEST(XyChart, RightAxisLinesAndLegend) {
  auto r = compile(
      "---\nconfig:\n  xyChart:\n    rightAxis:\n      series: [\"Rate\"]\n      title: \"Rate %\"\n---\n"
      "xychart\nx-axis [a, b, c]\nbar \"Sales\" [10, 20, 30]\nline \"Rate\" [0.1, 0.5, 0.3]\n");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(has(r->svg, "rotate(90)"));
  // 0.5 is a value on Rate's own scale; on one shared with Sales, which reaches 30, the line would
  // lie almost flat.
  EXPECT_TRUE(has(r->svg, ">0.5</text>"));
  EXPECT_TRUE(has(r->svg, "var(--orvane-series-2,color-mix(in srgb,var(--_fg) 35%,var(--_bg)))"));
  EXPECT_EQ(count_of(r->svg, "orvane-legend-item"), 2u);

  std::string many = "xychart\nline [";
  for (int i = 0; i < 400; ++i) many += (i ? ", " : "") + std::to_string(i % 17);
  auto dense = compile(many + "]\n");
  ASSERT_TRUE(dense);
  // With 400 values the line is drawn without point markers.
  EXPECT_EQ(count_of(dense->svg, "<circle"), 0u);

  auto gaps = compile("xychart\nx-axis [a, b, c, d]\ny-axis 0 --> 10\nline [1, 20, 5]\n");
  ASSERT_TRUE(gaps);
  // Clipped at the top and resumed: two pieces, the line ends at its last value.
  const std::string d = gaps->svg.substr(gaps->svg.find("<path d=\"") + 9);
  EXPECT_EQ(count_of(d.substr(0, d.find('"')), "M"), 2u);
  // Only 1 and 5 get a marker: 20 lies above the axis, and category d has no value.
  EXPECT_EQ(count_of(gaps->svg, "<circle"), 2u);

  std::string legend = "---\nconfig:\n  xyChart:\n    height: 100\n---\nxychart\n";
  for (int i = 0; i < 10; ++i) legend += "bar \"s" + std::to_string(i) + "\" [1]\n";
  auto cut = compile(legend);
  ASSERT_TRUE(cut);
  // Ten entries do not fit a chart 100 high, so the legend is cut short but not dropped
  // altogether.
  EXPECT_LT(count_of(cut->svg, "orvane-legend-item"), 10u);
  EXPECT_GT(count_of(cut->svg, "orvane-legend-item"), 0u);

  auto bare = compile("---\nconfig:\n  xyChart:\n    showLegend: false\n---\nxychart\nbar [1]\n");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(has(bare->svg, "<g class=\"orvane-plot\">"));
}

TEST(XyChart, CharacterCodesInTexts) {
  auto r = compile("xychart\ntitle \"R #amp; D\"\nbar \"R #35; D\" [1]\n");
  ASSERT_TRUE(r) << r.error().message;
  // The code is decoded to a plain & first and escaped again for the SVG, so &amp; appears once
  // and not doubly escaped. Series names go through the same decoding before they become ids: #35;
  // is the character #.
  EXPECT_TRUE(has(r->svg, ">R &amp; D</tspan>"));
  EXPECT_TRUE(has(r->svg, "data-id=\"R # D\""));
}

TEST(XyChart, MonthlyRevenueCharts) {
  for (const char* file : {"revenue.txt", "revenue_horizontal.txt"}) {
    auto r = compile(chart_data_file("xychart", file));
    ASSERT_TRUE(r) << file << ": " << r.error().message;
    std::string text;
    // Besides checking the markup, this collects the text content, so the labels below are found
    // without regard to the tags around them.
    ASSERT_TRUE(well_formed(r->svg, &text)) << file;
    for (const char* label : {"Monthly revenue, 2025 (k\xE2\x82\xAC)", "Jan", "Dec",
                              "Revenue (k\xE2\x82\xAC)", "Target", "Month", "110", "55.2"})
      EXPECT_TRUE(has(text, label)) << file << ": " << label;
    EXPECT_EQ(count_of(r->svg, "<rect x="), 12u + 1u) << file;  // bars and the legend swatch
    EXPECT_TRUE(has(r->svg, "<desc")) << file;
  }
}

}  // namespace
}  // namespace orvane::diagrams::xychart
