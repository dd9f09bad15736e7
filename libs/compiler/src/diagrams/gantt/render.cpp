// The gantt renderer: settings, scheduling, rows, geometry, then the
// sections, tasks, time axis, grid and markers.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "diagrams/gantt/dates/format.h"
#include "diagrams/gantt/dates/intervals.h"
#include "diagrams/gantt/gantt.h"
#include "svg/document.h"
#include "svg/output.h"
#include "svg/style.h"
#include "text/label.h"
#include "text/url_policy.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::diagrams::gantt {
namespace {

using util::ConfigValue;
// NaN marks a task without a position: TaskLayout::x0 keeps it until the layout step sets one, and
// the drawing step tests it with isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Infinity serves as "no cap" in the tick unit table and as the start value of running minimums
// and maximums.
constexpr double kInf = std::numeric_limits<double>::infinity();

double round_half_up(double v) {
  const double f = std::floor(v);
  return v - f >= 0.5 ? f + 1 : f;
}

void num(std::string& out, double x) { svg::write_number(out, x); }

// Returns a pointer into config, so it is valid only while config lives. Null covers a config that
// is not an object as well as a "gantt" entry that is absent or not an object; the readers below
// treat all of these as "not set".
const ConfigValue* section_of(const ConfigValue& config) {
  if (!config.is_object()) return nullptr;
  const ConfigValue* s = config.find("gantt");
  return s && s->is_object() ? s : nullptr;
}

// Missing, non-numeric and non-finite values give nullopt, so the caller's value_or supplies the
// default. A number out of range is clamped, not refused: fontSize 100 with limits 4 and 72 yields
// 72. Defaults given through value_or do not pass through this clamp.
std::optional<double> gantt_config_number(const ConfigValue& config, std::string_view key, double lo,
                                          double hi) {
  const ConfigValue* s = section_of(config);
  if (!s) return std::nullopt;
  const ConfigValue* v = s->find(key);
  if (!v || !v->is_number() || !std::isfinite(v->number)) return std::nullopt;
  return std::min(std::max(lo, v->number), hi);
}

// An empty string counts as set and is returned as such; a caller that wants empty to mean unset,
// as explicit_ticks does, must test for it.
std::optional<std::string> config_string(const ConfigValue& config, std::string_view key) {
  const ConfigValue* s = section_of(config);
  if (!s) return std::nullopt;
  const ConfigValue* v = s->find(key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->string;
}

// Turns each <br>, <br/> or <BR /> into one space so that a bar or marker label stays on one line,
// then measures the result. The scan copies byte by byte, which keeps UTF-8 intact because '<'
// never occurs inside a multi-byte sequence.
text::TextMetrics single_line_label(std::string_view text, double font_size) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<' && i + 2 < text.size() && util::ascii_lower(text[i + 1]) == 'b' &&
        util::ascii_lower(text[i + 2]) == 'r') {
      // j looks ahead past whitespace and an optional slash. If no '>' follows, as in "<brown",
      // nothing has been consumed, and the '<' is copied below as ordinary text.
      std::size_t j = i + 3;
      while (j < text.size()) {
        const auto d = util::decode_utf8(text, j);
        if (!util::is_js_whitespace(d.cp)) break;
        j += d.len;
      }
      if (j < text.size() && text[j] == '/') ++j;
      if (j < text.size() && text[j] == '>') {
        out += ' ';
        i = j + 1;
        continue;
      }
    }
    out += text[i++];
  }
  text::TextMetrics m = text::layout_label_lines(out, false, 0, nullptr, font_size, 4000);
  // The layout can still return several lines, so only the first is kept. Height and width must be
  // reset with it, since callers place the label by these totals.
  if (m.lines.size() >= 2) {
    m.lines.resize(1);
    m.line_widths.resize(1);
    m.height = m.line_height;
    m.width = m.line_widths[0];
  }
  return m;
}

// Rounds a step to 1, 2, 5 or 10 times a power of ten. The limits are the square roots of 2, 10
// and 50, the geometric midpoints between neighbours: 300 has p = 100 and e = 3, giving 200, while
// 400 has e = 4 and gives 500. An input of 0 returns 0, so callers raise the result to at least 1.
double nice(double s) {
  const double p = std::pow(10, std::floor(std::log10(s)));
  const double e = s / p;
  if (e >= 7.0710678118654755) return 10 * p;
  if (e >= 3.1622776601683795) return 5 * p;
  if (e >= 1.4142135623730951) return 2 * p;
  return p;
}

// The measurements shared by every drawing step, in SVG units except for start and end, which are
// times in milliseconds. render_gantt fills it from top to bottom; x() is meaningful only once
// start, left, plot and scale are set.
struct Frame {
  double font = 13, section_font = 13, axis_font = 12, bar_height = 24, row_height = 30, padding = 8;
  double start = 0, end = 0, left = 0, plot = 0, right = 0, right_pad = 0, scale = 0;
  double rows_top = 0, grid_ext = 0, rows_height = 0, grid_top = 0, grid_bottom = 0, axis_band = 21,
         label_row = 20, max_right = 0;
  // A scale of 0 means that the whole chart is one instant, and every time then lands in the
  // middle of the plot.
  double x(double t) const { return scale != 0 ? left + scale * (t - start) : left + plot / 2; }
};

// One entry per non-marker task, in source order. index points into chart.tasks, row is the
// absolute row, and cx is the centre of the label rather than of the bar. inside is set only for
// ordinary bars wide enough to hold their label.
struct TaskLayout {
  text::TextMetrics label;
  double cx = 0;
  std::size_t row = 0, index = 0;
  double x0 = kNaN, x1 = kNaN;
  bool inside = false;
};

std::string text_block(const text::TextMetrics& m, std::string_view attrs, double x, double y) {
  return svg::write_text_block(m, attrs, nullptr, x, y);
}

// Reads a tick setting such as "2week" as a count followed directly by a unit. Any nullopt,
// whether the text is missing, malformed or too fine for the plot, makes the caller fall back to
// automatic_ticks.
std::optional<std::vector<TimeValue>> explicit_ticks(const GanttChart& chart, const ConfigValue& config,
                                                     const Frame& f) {
  std::optional<std::string> text;
  if (chart.tick_interval && !chart.tick_interval->empty())
    text = chart.tick_interval;
  else if (auto s = config_string(config, "tickInterval"); s && !s->empty())
    text = s;
  if (!text) return std::nullopt;
  static constexpr std::array<std::string_view, 7> kStarts = {"sunday",   "monday", "tuesday", "wednesday",
                                                              "thursday", "friday", "saturday"};
  // The chart's own weekday wins over the config. A name that matches none of the seven leaves ws
  // at 0, which is Sunday.
  std::string ws_name = chart.weekday ? *chart.weekday : config_string(config, "weekday").value_or("sunday");
  double ws = 0;
  for (std::size_t k = 0; k < 7; ++k)
    if (kStarts[k] == ws_name) ws = static_cast<double>(k);
  std::size_t i = 0;
  while (i < text->size() && util::is_ascii_digit(static_cast<unsigned char>((*text)[i]))) ++i;
  // Requires at least one digit and no leading zero, so "day", "0day" and "05minute" are all
  // refused.
  if (i == 0 || (*text)[0] == '0') return std::nullopt;
  const double k = std::strtod(text->substr(0, i).c_str(), nullptr);
  // A very long run of digits can overflow strtod to infinity, which is caught here.
  if (!std::isfinite(k) || k < 1) return std::nullopt;
  // The rest must equal a unit word exactly: "2 day" and "2days" find no match in the table.
  const std::string unit = text->substr(i);
  struct U {
    std::string_view word;
    TimeUnit unit;
    double length, largest;
  };
  // length is the nominal size in milliseconds, with a month taken as 30 days. largest caps the
  // count used in the density check further down; it does not alter the step itself.
  static constexpr std::array<U, 7> kUnits = {{{"millisecond", TimeUnit::Millisecond, 1, kInf},
                                               {"second", TimeUnit::Second, 1000, 60},
                                               {"minute", TimeUnit::Minute, 60000, 60},
                                               {"hour", TimeUnit::Hour, 3600000, 24},
                                               {"day", TimeUnit::Day, 86400000, 31},
                                               {"week", TimeUnit::Week, 604800000, kInf},
                                               {"month", TimeUnit::Month, 2592000000, 12}}};
  const U* u = nullptr;
  for (const U& row : kUnits)
    if (row.word == unit) u = &row;
  if (!u) return std::nullopt;
  TickInterval iv;
  // A count of 1 uses plain unit starts. Larger counts need a rule for where counting begins,
  // hence the separate kinds for weeks, milliseconds and the other units.
  if (k == 1) {
    iv.kind = TickInterval::Kind::UnitStart;
    iv.unit = u->unit;
    iv.week_start = u->unit == TimeUnit::Week ? ws : 0;
  } else if (u->unit == TimeUnit::Week) {
    iv.kind = TickInterval::Kind::WeekEvery;
    iv.unit = TimeUnit::Week;
    iv.week_start = ws;
    iv.step = k;
    // The anchor is derived from time 0 and the chosen weekday, not from the chart's start, so
    // which weeks get a tick does not shift when the first task moves.
    TimeValue anchor = 0;
    start_of_unit(TimeUnit::Week, anchor, ws);
    iv.anchor = anchor;
  } else if (u->unit == TimeUnit::Millisecond) {
    iv.kind = TickInterval::Kind::MillisEvery;
    iv.step = k;
  } else {
    iv.kind = TickInterval::Kind::FieldEvery;
    iv.unit = u->unit;
    iv.step = k;
  }
  // Allows about one tick per three units of width. On a plot 600 wide the limit is 200, so
  // "1minute" across one day needs 86400000 / 60000 = 1440 ticks and is refused, while "1hour"
  // needs 24 and passes.
  const double limit = std::ceil(f.plot / 3);
  const double span = f.end - f.start;
  // Checked before the range runs, so a too-fine interval costs nothing.
  if (span / (std::min(k, u->largest) * u->length) > limit) return std::nullopt;
  return interval_range(iv, f.start, f.end, limit);
}

// Picks a spacing by aiming for a number of labels that fit, then taking a natural interval near
// that step. aw is the expected label width.
std::vector<TimeValue> automatic_ticks(const Frame& f, double aw) {
  static constexpr std::array<std::pair<TimeUnit, double>, 18> kRows = {{{TimeUnit::Second, 1},
                                                                         {TimeUnit::Second, 5},
                                                                         {TimeUnit::Second, 15},
                                                                         {TimeUnit::Second, 30},
                                                                         {TimeUnit::Minute, 1},
                                                                         {TimeUnit::Minute, 5},
                                                                         {TimeUnit::Minute, 15},
                                                                         {TimeUnit::Minute, 30},
                                                                         {TimeUnit::Hour, 1},
                                                                         {TimeUnit::Hour, 3},
                                                                         {TimeUnit::Hour, 6},
                                                                         {TimeUnit::Hour, 12},
                                                                         {TimeUnit::Day, 1},
                                                                         {TimeUnit::Day, 2},
                                                                         {TimeUnit::Week, 1},
                                                                         {TimeUnit::Month, 1},
                                                                         {TimeUnit::Month, 3},
                                                                         {TimeUnit::Year, 1}}};
  // Nominal milliseconds for the entries of kRows. The two tables are read with the same index, so
  // they must keep the same order and length, and the lengths must ascend for the search below.
  static constexpr std::array<double, 18> kLengths = {
      1000,     5000,     15000,    30000,    60000,     300000,    900000,     1800000,    3600000,
      10800000, 21600000, 43200000, 86400000, 172800000, 604800000, 2592000000, 7776000000, 31536000000};
  // Each label gets 24 units of room beside its width: a plot of 600 with labels 60 wide gives
  // floor(600 / 84) = 7. The clamp keeps the aim between 2 and 10.
  const double target = std::clamp(std::floor(f.plot / (aw + 24)), 2.0, 10.0);
  const double span = f.end - f.start;
  const double step = span / target;
  TickInterval iv;
  // Steps under a second use rounded milliseconds. A chart of zero span also comes here: step is
  // 0, nice returns 0, and the floor of 1 selects the plain millisecond unit.
  if (!(step >= 1000)) {
    const double m = std::max(nice(step), 1.0);
    if (m > 1) {
      iv.kind = TickInterval::Kind::MillisEvery;
      iv.step = m;
    } else {
      iv.unit = TimeUnit::Millisecond;
    }
  } else if (step >= 31536000000) {
    // Works in years from here on, so nice rounds to 1, 2, 5 or 10 years and their multiples
    // instead of to a round number of milliseconds.
    const double s = (f.end / 31536000000 - f.start / 31536000000) / target;
    const double y = std::max(nice(s), 1.0);
    if (y > 1) {
      iv.kind = TickInterval::Kind::YearEvery;
      iv.step = y;
    } else {
      iv.unit = TimeUnit::Year;
    }
  } else {
    // Finds the first length above step, then steps back if the one before is nearer by ratio. A
    // 30-day span with target 7 has a step of about 4.3 days: one week is 1.63 times that, and the
    // step is 2.14 times two days, so one week is kept. Since i starts at 1 and stops at 17, both
    // lookups stay in range.
    std::size_t i = 1;
    while (i < 17 && !(kLengths[i] > step)) ++i;
    if (!(kLengths[i] / step <= step / kLengths[i - 1])) --i;
    iv.unit = kRows[i].first;
    if (kRows[i].second != 1) {
      iv.kind = TickInterval::Kind::FieldEvery;
      iv.step = kRows[i].second;
    }
  }
  // The cap leaves slack over the target, for example 7 * 4 + 8 = 36 ticks. If no range comes
  // back, the chart is drawn without ticks.
  return interval_range(iv, f.start, f.end, target * 4 + 8).value_or(std::vector<TimeValue>{});
}

}  // namespace

// Changes the chart as it works: the exclusion state and the computed task times are overwritten.
// Scheduling errors are returned as they are; a chart with no usable time range is not an error
// and yields a document with just the title.
CompileResult render_gantt(GanttChart& chart, const ConfigValue& config, const DiagramOptions& options,
                           const text::UrlPolicy& policy) {
  Frame f;
  const double F = options.font_size.value_or(16);
  // Later defaults build on earlier ones, so the order matters. With a font size of 16 the task
  // font is 13, the bar height 13 * 1.85 rounded to 24, the gap 6 and the row height 30. Setting
  // barHeight alone therefore also changes the default gap.
  f.font = gantt_config_number(config, "fontSize", 4, 72).value_or(round_half_up(F * 0.8125));
  f.section_font = gantt_config_number(config, "sectionFontSize", 4, 72).value_or(f.font);
  f.bar_height = gantt_config_number(config, "barHeight", 4, 400).value_or(round_half_up(f.font * 1.85));
  const double bar_gap =
      gantt_config_number(config, "barGap", 0, 400).value_or(round_half_up(f.bar_height * 0.25));
  // Rounded because it serves as the divisor when section styles are cycled; the lower limit of 1
  // keeps that divisor from being zero.
  const double styles =
      round_half_up(gantt_config_number(config, "numberSectionStyles", 1, 1000).value_or(4));
  const auto left_padding = gantt_config_number(config, "leftPadding", 0, 2000);
  const auto right_padding = gantt_config_number(config, "rightPadding", 0, 2000);
  const double use_width = gantt_config_number(config, "useWidth", 100, 20000).value_or(800);
  const auto top_padding = gantt_config_number(config, "topPadding", 0, 2000);
  const auto grid_start = gantt_config_number(config, "gridLineStartPadding", 0, 2000);
  const ConfigValue* sec = section_of(config);
  const ConfigValue* ta = sec ? sec->find("topAxis") : nullptr;
  const bool top_axis = chart.top_axis || (ta && ta->is_bool() && ta->boolean);
  const bool compact = chart.display_mode == "compact";
  f.axis_font = round_half_up(F * 0.75);
  f.padding = options.padding.value_or(8);
  f.row_height = f.bar_height + bar_gap;
  f.axis_band = round_half_up(f.axis_font * 1.75);
  f.label_row = round_half_up(f.font * 1.5);
  // A missing or non-finite current time becomes 0, so rendering never reads a clock and the same
  // input gives the same output.
  const double now = options.now && std::isfinite(*options.now) ? *options.now : 0;

  // Exclusion state.
  chart.reference_time = now;
  chart.work_counter = 0;
  chart.included_names = {chart.includes.begin(), chart.includes.end()};
  chart.excluded_names = {chart.excludes.begin(), chart.excludes.end()};
  static constexpr std::array<std::string_view, 7> kDayNames = {"sunday",   "monday", "tuesday", "wednesday",
                                                                "thursday", "friday", "saturday"};
  // w is the first weekend day in numbering where Monday is 1 and Sunday 7. The array itself is
  // indexed with Sunday as 0, so index 0 is mapped to 7: a weekend starting on day 6 then covers 6
  // and 7, and one starting on Friday covers 5 and 6.
  const int w = chart.weekend == "friday" ? 5 : 6;
  for (int i = 0; i < 7; ++i) {
    const int d = i == 0 ? 7 : i;
    chart.excluded_weekdays[static_cast<std::size_t>(i)] =
        chart.excluded_names.contains("weekends")
            ? (d == w || d == w + 1)
            : chart.excluded_names.contains(std::string(kDayNames[static_cast<std::size_t>(i)]));
  }
  {
    // Decides date_lookup. It becomes true when there are includes, when the trimmed date format
    // holds a character outside the listed set, or when an exclude is neither "weekends" nor a
    // lower-case day name.
    bool lookup = !chart.includes.empty();
    std::string_view fmt = chart.date_format;
    auto ws_at = [&](std::size_t pos) {
      const auto d = util::decode_utf8(fmt, pos);
      return util::is_js_whitespace(d.cp) ? d.len : std::size_t{0};
    };
    while (!fmt.empty() && ws_at(0)) fmt.remove_prefix(ws_at(0));
    while (!fmt.empty()) {
      // Steps back over continuation bytes to the start of the last code point, so that whitespace
      // of more than one byte is recognised and removed whole.
      std::size_t k = fmt.size() - 1;
      while (k > 0 && util::is_continuation(static_cast<unsigned char>(fmt[k]))) --k;
      if (!ws_at(k)) break;
      fmt = fmt.substr(0, k);
    }
    for (char c : fmt)
      if (std::string_view("YMDHhmsSZXx-/.:, T").find(c) == std::string_view::npos) lookup = true;
    for (const auto& e : chart.excludes) {
      bool day = e == "weekends";
      for (auto n : kDayNames) day = day || e == n;
      lookup = lookup || !day;
    }
    chart.date_lookup = lookup;
  }
  // Clears results left by an earlier run, so scheduling starts from the parsed data alone.
  for (auto& t : chart.tasks) {
    t.start_time.reset();
    t.end_time.reset();
    t.render_end_time.reset();
    t.processed = t.manual_end = false;
  }
  // Scheduling is repeated because one pass may not settle every task; a true result ends the loop
  // early. Running out of passes is not an error: tasks still without times are carried on and
  // drawn as unscheduled.
  for (int pass = 0; pass < 11; ++pass) {
    auto r = schedule_gantt_tasks(chart);
    if (!r) return std::unexpected(r.error());
    if (*r) break;
  }

  const std::vector<GanttTask>& tasks = chart.tasks;
  std::vector<std::size_t> regular, markers;
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    // A marker without finite times is left out altogether, whereas a regular task without them is
    // kept and still gets a row.
    if (!tasks[i].vert)
      regular.push_back(i);
    else if (tasks[i].start_time && tasks[i].end_time && std::isfinite(*tasks[i].start_time) &&
             std::isfinite(*tasks[i].end_time))
      markers.push_back(i);
  }
  // Must hold before start_time or end_time is dereferenced; the code below relies on this test.
  auto timed = [&](std::size_t i) {
    return tasks[i].start_time && tasks[i].end_time && std::isfinite(*tasks[i].start_time) &&
           std::isfinite(*tasks[i].end_time);
  };
  // Rows.
  std::vector<std::string> section_order, row_sections;
  // Indexed by task, not by position in regular. Entries for markers stay 0 and are not used.
  std::vector<std::size_t> row_of(tasks.size(), 0);
  for (std::size_t i : regular)
    if (std::find(section_order.begin(), section_order.end(), tasks[i].section) == section_order.end())
      section_order.push_back(tasks[i].section);
  // Outside compact mode each task has its own row in source order. A section that resumes after
  // another one then forms two separate runs of rows, and the band loop draws each run on its own.
  if (!compact) {
    for (std::size_t i : regular) {
      row_of[i] = row_sections.size();
      row_sections.push_back(tasks[i].section);
    }
  } else {
    // Compact mode gathers all tasks of a section, even if they are scattered in the source, and
    // packs them into as few rows as first-fit placement gives. Row numbers restart per section,
    // so base turns them into absolute rows.
    for (const auto& s : section_order) {
      const std::size_t base = row_sections.size();
      std::vector<std::size_t> group, with_times;
      for (std::size_t i : regular)
        if (tasks[i].section == s) group.push_back(i);
      for (std::size_t i : group)
        if (timed(i)) with_times.push_back(i);
      // Placement needs ascending start times, because only the last end of each row is
      // remembered. Equal starts fall back to task order, which keeps the result stable.
      std::stable_sort(with_times.begin(), with_times.end(), [&](std::size_t a, std::size_t b) {
        if (*tasks[a].start_time != *tasks[b].start_time) return *tasks[a].start_time < *tasks[b].start_time;
        return tasks[a].order < tasks[b].order;
      });
      // ends[r] is the end of the latest bar in row r. With bars 0-10, 5-15 and 10-20, the second
      // opens row 1 as 10 is after 5, and the third returns to row 0 because an end equal to the
      // start counts as free.
      std::vector<double> ends;
      for (std::size_t i : with_times) {
        std::size_t r = 0;
        while (r < ends.size() && !(ends[r] <= *tasks[i].start_time)) ++r;
        if (r == ends.size())
          ends.push_back(*tasks[i].end_time);
        else
          ends[r] = *tasks[i].end_time;
        row_of[i] = base + r;
      }
      // Untimed tasks get one row each after the packed ones, since they have no extent to
      // compare.
      std::size_t rows = ends.size();
      for (std::size_t i : group)
        if (!timed(i)) row_of[i] = base + rows++;
      rows = std::max<std::size_t>(rows, 1);
      for (std::size_t r = 0; r < rows; ++r) row_sections.push_back(s);
    }
  }
  // Time span.
  f.start = kInf;
  // Starts inverted, so a chart without any timed task still has end below start, which is tested
  // further down. Markers take part too, so a marker outside the bars widens the axis.
  f.end = -kInf;
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    if (!timed(i)) continue;
    f.start = std::min(f.start, *tasks[i].start_time);
    f.end = std::max(f.end, *tasks[i].end_time);
  }
  const std::string title = chart.title.value_or("");
  const text::TextMetrics title_m = text::layout_label_lines(title, false, text::kBold, nullptr, F, 4000);
  const double tw = title_m.width, th = title_m.height;
  auto acc_title = chart.acc_title ? std::optional<std::string_view>(*chart.acc_title) : std::nullopt;
  auto acc_descr =
      chart.acc_description ? std::optional<std::string_view>(*chart.acc_description) : std::nullopt;
  // A function of the width because the title is centred on the final width, which is known only
  // after labels and markers have been placed.
  auto title_block = [&](double W) {
    return text_block(title_m, " class=\"orvane-title\" font-weight=\"var(--_tw)\"", W / 2,
                      th / 2 + f.padding);
  };
  // With no time range there is nothing to place on an axis, so the output holds the title alone.
  // The minimum of 1 for each size keeps the document from collapsing when the title is empty.
  if (f.end < f.start) {
    const double W = std::ceil(std::max(tw, 1.0) + 2 * f.padding);
    const double H = std::ceil(2 * f.padding + std::max(th, 1.0));
    DiagramOutput out;
    out.svg = svg::write_svg_document("gantt", options, acc_title, acc_descr, title_block(W), W, H, F);
    out.kind = "gantt";
    out.width = W;
    out.height = H;
    return out;
  }
  // Labels.
  std::vector<text::TextMetrics> section_labels;
  double sw = 0;
  for (const auto& s : section_order) {
    // Kept parallel to section_order, so a section's position there also finds its label. Names
    // are laid out with a limit of 180, which bounds the left column.
    section_labels.push_back(text::layout_label_lines(s, false, 0, nullptr, f.section_font, 180));
    sw = std::max(sw, section_labels.back().width);
  }
  // The chart's own format comes first, then "%d" if the date format is exactly "D", then the
  // config, then year-month-day.
  std::string axis_format = chart.axis_format;
  if (axis_format.empty()) {
    if (chart.date_format == "D")
      axis_format = "%d";
    else
      axis_format = config_string(config, "axisFormat").value_or("%Y-%m-%d");
  }
  // Only the two ends of the range are measured. Their larger width stands in for all tick labels
  // when margins and tick density are chosen.
  const double aw =
      std::max(text::measure_text_width(format_axis_date(f.start, axis_format), f.axis_font).width,
               text::measure_text_width(format_axis_date(f.end, axis_format), f.axis_font).width);
  // Horizontal geometry.
  const double lp = left_padding.value_or(std::max(sw > 0 ? sw + 24 : 0, aw / 2));
  // Without a setting the left margin holds either the section labels plus 24 or half an axis
  // label, whichever is wider, so a tick label centred on the plot's left edge has room.
  f.left = lp + f.padding;
  f.right_pad = right_padding.value_or(std::max(aw / 2, 16.0));
  double w0 = use_width;
  // The available width shrinks the chart, but not below 280 unless useWidth is itself smaller.
  // With useWidth 800, a limit of 500 gives 500 and a limit of 200 gives 280.
  if (options.max_width && *options.max_width > 0)
    w0 = std::max(std::min(use_width, 280.0), std::min(use_width, *options.max_width));
  f.plot = w0 - f.left - f.right_pad - f.padding;
  // The plot keeps a minimum of 240 even if the total then exceeds the requested width.
  if (!(f.plot > 240)) f.plot = 240;
  f.right = f.left + f.plot;
  f.scale = f.start < f.end ? f.plot / (f.end - f.start) : 0;
  // Starts at the normal right edge and is pushed outwards by task and marker labels; the final
  // width is taken from it, so it must not be read before both steps are done.
  f.max_right = f.right + f.right_pad;
  // Vertical geometry.
  double top = f.padding + (th > 0 ? th + 16 : 0) + (top_axis ? f.axis_band : 0);
  if (top_padding) {
    f.rows_top = std::max(top, *top_padding);
    // Lets grid lines begin above the first row, within the free space topPadding opened. With top
    // 40, topPadding 100 and a grid start of 70, rows begin at 100 and the extension is min(30,
    // 60) = 30. If topPadding is below top, the extension is 0 and the lines stay clear of the
    // title.
    f.grid_ext = grid_start ? std::max(0.0, std::min(*top_padding - *grid_start, f.rows_top - top)) : 0;
  } else {
    f.rows_top = std::max(top, 0.0);
  }
  // Counts at least one row, so a chart that holds just markers still has a plot area for their
  // lines.
  f.rows_height = static_cast<double>(std::max<std::size_t>(row_sections.size(), 1)) * f.row_height;
  f.grid_top = f.rows_top - f.grid_ext;
  f.grid_bottom = f.rows_top + f.rows_height;
  // Task layout.
  std::vector<TaskLayout> layouts;
  for (std::size_t i : regular) {
    const GanttTask& t = tasks[i];
    TaskLayout L;
    L.index = i;
    L.row = row_of[i];
    L.label = single_line_label(t.text, f.font);
    const double lw = L.label.width;
    if (timed(i)) {
      const double xs = f.x(*t.start_time);
      if (t.milestone) {
        const double xe = f.x(*t.end_time);
        // A milestone sits midway between its start and end and is as wide as a bar is high,
        // whatever its duration. Its label therefore always goes beside it.
        const double c = xs + (xe - xs) / 2;
        L.x0 = c - f.bar_height / 2;
        L.x1 = c + f.bar_height / 2;
      } else {
        // render_end_time affects the drawn bar only; the time span and row packing use end_time.
        const double xe = f.x(t.render_end_time ? *t.render_end_time : *t.end_time);
        L.x0 = xs;
        // Keeps very short or zero-length tasks visible with a width of at least 2.
        L.x1 = std::max(xe, xs + 2);
        // The label goes inside when it fits with 8 to spare on each side: a label 60 wide needs a
        // bar of 76.
        if (L.x1 - L.x0 >= lw + 16) {
          L.inside = true;
          L.cx = (L.x0 + L.x1) / 2;
        }
      }
      if (!L.inside) {
        // Right of the bar is preferred, and left is used only if the right side is full and the
        // left has room. When neither side fits, the label goes right and max_right grows, because
        // the image can be widened on that side but not on the left.
        if (L.x1 + 8 + lw <= f.right + f.right_pad || L.x0 - 8 - lw < f.left) {
          L.cx = L.x1 + 8 + lw / 2;
          f.max_right = std::max(f.max_right, L.x1 + 8 + lw);
        } else {
          L.cx = L.x0 - 8 - lw / 2;
          f.max_right = std::max(f.max_right, L.x0 - 8);
        }
      }
    } else {
      // An unscheduled task shows just its label at the left of the plot; x0 and x1 stay NaN.
      L.cx = f.left + 8 + lw / 2;
      f.max_right = std::max(f.max_right, f.left + 8 + lw);
    }
    layouts.push_back(std::move(L));
  }
  // Ticks.
  std::vector<TimeValue> ticks;
  if (auto ex = explicit_ticks(chart, config, f))
    ticks = std::move(*ex);
  else
    ticks = automatic_ticks(f, aw);
  std::string tick_path, bottom_labels, top_labels;
  {
    // Text is placed by its baseline, so 0.35 of the font size is added to bring the glyphs
    // roughly to the middle of the band.
    const double yb = f.grid_bottom + f.axis_band / 2 + 2 + 0.35 * f.axis_font;
    const double yt = f.grid_top - f.axis_band / 2 - 2 + 0.35 * f.axis_font;
    double last_right = -kInf;
    std::string previous;
    for (TimeValue t : ticks) {
      const double x = f.x(t);
      tick_path += 'M';
      num(tick_path, x);
      tick_path += ',';
      num(tick_path, f.grid_top);
      tick_path += 'V';
      num(tick_path, f.grid_bottom);
      const std::string label = format_axis_date(t, axis_format);
      const double lw = text::measure_text_width(label, f.axis_font).width;
      // The grid line is already drawn at this point; only the label is dropped. It is skipped if
      // it would come within 8 units of the last one written or repeats its text, as hourly ticks
      // do under a day-only format. As previous starts empty, an empty label is skipped too.
      if (x - lw / 2 < last_right || label == previous) continue;
      auto add = [&](std::string& out, double y) {
        out += "<text x=\"";
        num(out, x);
        out += "\" y=\"";
        num(out, y);
        out += "\" text-anchor=\"middle\">";
        out += svg::escape_xml_text(label);
        out += "</text>";
      };
      add(bottom_labels, yb);
      if (top_axis) add(top_labels, yt);
      last_right = x + lw / 2 + 8;
      previous = label;
    }
  }
  // Vertical markers.
  std::string vert_paths, vert_labels;
  double marker_band = 0;
  {
    // Ordered by start so that label rows fill from left to right, with source order kept for
    // equal times.
    std::stable_sort(markers.begin(), markers.end(), [&](std::size_t a, std::size_t b) {
      return *tasks[a].start_time < *tasks[b].start_time;
    });
    std::vector<double> ends;
    for (std::size_t i : markers) {
      const double x = f.x(*tasks[i].start_time);
      const text::TextMetrics label = single_line_label(tasks[i].text, f.font);
      const double lw = label.width;
      // Near the left edge the label moves right to stay within the padding, while its line
      // remains at x.
      const double cx = std::max(x, f.padding + lw / 2);
      std::size_t r = 0;
      while (r < ends.size() && !(ends[r] + 8 <= cx - lw / 2)) ++r;
      // Adds a row; the placeholder 0 is overwritten by the next statement.
      if (r == ends.size()) ends.push_back(0);
      ends[r] = cx + lw / 2;
      f.max_right = std::max(f.max_right, cx + lw / 2);
      const std::string id = svg::write_label_text(tasks[i].id);
      vert_paths += "<path class=\"orvane-vert\" data-id=\"" + id + "\" d=\"M";
      num(vert_paths, x);
      vert_paths += ',';
      num(vert_paths, f.grid_top);
      vert_paths += 'V';
      num(vert_paths, f.grid_bottom);
      vert_paths += "\"/>";
      vert_labels += text_block(
          label, " class=\"orvane-vert-label\" data-id=\"" + id + "\"", cx,
          f.grid_bottom + f.axis_band + 4 + static_cast<double>(r) * f.label_row + f.label_row / 2);
    }
    // Extra height for the label rows below the axis; it stays 0 without markers.
    if (!ends.empty()) marker_band = static_cast<double>(ends.size()) * f.label_row + 4;
  }
  // max_right is already measured from the image's left edge, so just the right padding is added.
  // The title needs padding on both sides and can be what sets the width.
  const double W = std::ceil(f.padding + std::max(f.max_right, tw + f.padding));
  // Excluded-day shading.
  std::string excluded;
  // The walk below goes day by day, so shading is dropped once the range reaches six years, which
  // bounds it to roughly 2200 steps.
  if ((!chart.excludes.empty() || !chart.includes.empty()) &&
      add_duration(TimeUnit::Year, f.start, 6) > f.end) {
    // The first and last day of the current stretch of excluded days, so that neighbouring days
    // become one rectangle without seams.
    std::optional<std::pair<TimeValue, TimeValue>> run;
    auto close = [&] {
      if (!run) return;
      const double a = time_clip(std::floor(run->first / kMsPerDay) * kMsPerDay);
      // Extends to the last millisecond of the final day. A stretch of Saturday and Sunday covers
      // Saturday 00:00 to Sunday 23:59:59.999, then is cut to the plot.
      const double b = time_clip(std::floor(run->second / kMsPerDay) * kMsPerDay + 86399999);
      const double x0 = std::max(f.left, f.x(a)), x1 = std::min(f.right, f.x(b));
      if (x1 > x0) {
        excluded += "<rect x=\"";
        num(excluded, x0);
        excluded += "\" y=\"";
        num(excluded, f.rows_top);
        excluded += "\" width=\"";
        num(excluded, x1 - x0);
        excluded += "\" height=\"";
        num(excluded, f.rows_height);
        excluded += "\"/>";
      }
      run.reset();
    };
    TimeValue d = f.start;
    while (!std::isnan(d) && d <= f.end) {
      auto ex = is_excluded_date(chart, d);
      if (!ex) return std::unexpected(ex.error());
      if (*ex) {
        if (run)
          run->second = d;
        else
          run = std::pair{d, d};
      } else {
        close();
      }
      // On the last day of a month this passes one day too many, such as 31 for April, so the loop
      // depends on the call carrying over into the next month.
      set_day_of_month(d, calendar_fields(d).day + 1);
    }
    // Draws a stretch that reaches the end of the range, since no later working day closes it.
    close();
  }
  // Today marker.
  std::string today;
  // Drawn only if the current time lies within the range, ends included, and the range has a
  // length; otherwise x would not stand for a real position.
  if (chart.today_marker != "off" && f.start <= now && now <= f.end && f.start < f.end) {
    const double x = f.x(now);
    std::string style;
    if (!chart.today_marker.empty()) {
      std::vector<std::string_view> parts;
      std::string_view rest = chart.today_marker;
      while (true) {
        const std::size_t c = rest.find(',');
        // When no comma is left, c is npos and substr takes the whole remainder, so the last part
        // is included before the loop ends.
        parts.push_back(rest.substr(0, c));
        if (c == std::string_view::npos) break;
        rest = rest.substr(c + 1);
      }
      style = svg::apply_style_declarations(parts).fill_free_style;
    }
    today += "<g class=\"orvane-today\"><path d=\"M";
    num(today, x);
    today += ',';
    num(today, f.grid_top);
    today += 'V';
    num(today, f.grid_bottom);
    today += "\" fill=\"none\" stroke=\"var(--_c)\" stroke-width=\"2\"" + style + "/>";
    // The small triangle that points down at the line belongs to the default look, so it is left
    // out once a custom style has taken effect.
    if (style.empty()) {
      today += "<path d=\"M";
      num(today, x - 4);
      today += ',';
      num(today, f.grid_top - 5);
      today += 'H';
      num(today, x + 4);
      today += 'L';
      num(today, x);
      today += ',';
      num(today, f.grid_top + 1);
      today += "Z\" fill=\"var(--_c)\"/>";
    }
    today += "</g>";
  }
  // Section bands.
  std::string rects, labels;
  // What each row's band lays under the bars.
  std::vector<std::string> row_fill(row_sections.size(), "var(--_bg)");
  // Visits runs of neighbouring rows with the same section. e is at least r + 1, so the loop
  // advances every time.
  for (std::size_t r = 0; r < row_sections.size();) {
    std::size_t e = r;
    while (e < row_sections.size() && row_sections[e] == row_sections[r]) ++e;
    const std::string& s = row_sections[r];
    // Always found, because row_sections is filled from the same tasks as section_order; this is
    // what makes the section_labels lookup below valid.
    const std::size_t pos = static_cast<std::size_t>(
        std::find(section_order.begin(), section_order.end(), s) - section_order.begin());
    // Cycles the style number: with 4 styles, the sixth section has pos 5 and gets style 1. Even
    // numbers are tinted and odd ones left unfilled.
    const double k = std::fmod(static_cast<double>(pos), styles);
    const double y = f.rows_top + static_cast<double>(r) * f.row_height;
    const double h = static_cast<double>(e - r) * f.row_height;
    // A chart whose only section has no name gets no band.
    if (!(section_order.size() < 2 && s.empty())) {
      rects += "<rect class=\"orvane-section orvane-section-" + util::js_number_string(k) + "\" x=\"0\" y=\"";
      num(rects, y);
      rects += "\" width=\"" + util::js_number_string(W) + "\" height=\"";
      num(rects, h);
      rects += std::string("\" fill=\"") + (std::fmod(k, 2) == 0 ? "var(--_s)" : "none") + "\"/>";
      // Records the tint for these rows, because the label colour of an active bar is worked out
      // against it later.
      if (std::fmod(k, 2) == 0) std::fill(row_fill.begin() + r, row_fill.begin() + e, "var(--_s)");
    }
    const text::TextMetrics& m = section_labels[pos];
    labels += text_block(m, " class=\"orvane-section-label\" data-id=\"" + svg::write_label_text(s) + "\"",
                         f.padding + 8 + m.width / 2, y + h / 2);
    r = e;
  }
  // Bars that meet end to end in one row (compact mode) are drawn apart
  // by a small gap, so they do not read as one bar.
  constexpr double kMeetGap = 2;
  // Insets change the drawn rectangle only; x0 and x1 stay exact, so label positions are
  // unaffected.
  std::vector<double> inset_start(layouts.size(), 0), inset_end(layouts.size(), 0);
  for (std::size_t i = 0; i < layouts.size(); ++i)
    for (std::size_t j = 0; j < layouts.size(); ++j) {
      // Each ordered pair is checked, with A as the bar that ends and B as the one that starts.
      // Unscheduled tasks drop out because comparisons with NaN are false.
      const TaskLayout &A = layouts[i], &B = layouts[j];
      if (i == j || A.row != B.row || tasks[A.index].milestone || tasks[B.index].milestone) continue;
      // Bars of 8 or less are left alone so that the insets cannot use them up. A bar 100-200
      // followed by one 200-260 is drawn as 100-198 and 202-260, a gap of 4 in total.
      if (std::fabs(A.x1 - B.x0) < 0.5 && A.x1 - A.x0 > 4 * kMeetGap && B.x1 - B.x0 > 4 * kMeetGap) {
        inset_end[i] = kMeetGap;
        inset_start[j] = kMeetGap;
      }
    }
  // Tasks.
  std::vector<text::LinkRecord> links;
  std::string task_groups;
  for (const TaskLayout& L : layouts) {
    const GanttTask& t = tasks[L.index];
    const bool unscheduled = std::isnan(L.x0);
    const std::string c = t.crit ? "var(--orvane-critical,var(--_fg))" : "var(--_c)";
    // Active wins over done here and in the class list below, so a task marked as both is drawn as
    // active.
    std::string fill = t.done && !t.active ? "fill=\"var(--_a)\""
                       : t.active          ? "fill=\"" + c + "\" fill-opacity=\"0.25\""
                                           : "fill=\"" + c + "\"";
    // A done bar is grey like its band: its outline takes the muted text
    // colour, which stands out from every band.
    std::string stroke = t.done && !t.active && !t.crit ? "stroke=\"var(--_m)\"" : "stroke=\"" + c + "\"";
    std::string classes = "orvane-task";
    if (t.active)
      classes += " orvane-active";
    else if (t.done)
      classes += " orvane-done";
    if (t.crit) classes += " orvane-crit";
    if (t.milestone) classes += " orvane-milestone";
    if (std::find(t.classes.begin(), t.classes.end(), "clickable") != t.classes.end())
      classes += " orvane-clickable";
    if (unscheduled) classes += " orvane-unscheduled";
    const double y = f.rows_top + static_cast<double>(L.row) * f.row_height + f.row_height / 2;
    std::string content;
    if (!unscheduled) {
      const double h = f.bar_height / 2;
      if (t.milestone) {
        const double cx = (L.x0 + L.x1) / 2;
        content += "<path d=\"M";
        num(content, cx);
        content += ',';
        num(content, y - h);
        content += 'L';
        num(content, cx + h);
        content += ',';
        num(content, y);
        content += 'L';
        num(content, cx);
        content += ',';
        num(content, y + h);
        content += 'L';
        num(content, cx - h);
        content += ',';
        num(content, y);
        content += "Z\" " + fill + " " + stroke + " stroke-linejoin=\"round\"/>";
      } else {
        // The index comes from the element's address, so L must remain a reference into layouts;
        // with a copy the subtraction would be meaningless.
        const std::size_t li = static_cast<std::size_t>(&L - layouts.data());
        content += "<rect x=\"";
        num(content, L.x0 + inset_start[li]);
        content += "\" y=\"";
        num(content, y - h);
        content += "\" width=\"";
        num(content, L.x1 - L.x0 - inset_start[li] - inset_end[li]);
        content += "\" height=\"";
        num(content, f.bar_height);
        content += "\" rx=\"var(--orvane-radius,0)\" " + fill + " " + stroke + "/>";
      }
    }
    // Colour depends on what lies behind the label. Inside a solid bar it is picked by contrast
    // with the bar, beside a done bar or for an unscheduled task it is muted, and in the remaining
    // cases it gets no colour of its own.
    std::string label_attrs = " class=\"orvane-label\"";
    // An active bar is a tint over its row: the label is chosen against
    // that blend.
    if (L.inside && t.active && !unscheduled && !t.milestone)
      label_attrs += " style=\"fill:color-contrast(color-mix(in srgb," + c + " 25%," +
                     (L.row < row_fill.size() ? row_fill[L.row] : std::string("var(--_bg)")) +
                     ") vs var(--_fg), var(--_bg))\"";
    else if (L.inside && !t.active && !t.done)
      label_attrs += " style=\"fill:color-contrast(" + c + " vs var(--_bg), var(--_fg))\"";
    else if ((!L.inside && t.done && !t.active) || unscheduled)
      label_attrs += " fill=\"var(--_m)\"";
    content += text_block(L.label, label_attrs, L.cx, y);
    // The first link with this task's id wins. It wraps the shape and the label together, so both
    // respond to a click, and adds to links what is reported at the end.
    for (const GanttLink& link : chart.links) {
      if (link.task_id == t.id) {
        content = text::write_link_attributes(content, link.url, t.id, links, policy, "");
        break;
      }
    }
    task_groups +=
        "<g class=\"" + classes + "\" data-id=\"" + svg::write_label_text(t.id) + "\">" + content + "</g>";
  }
  // Body.
  std::string body = title.empty() ? std::string() : title_block(W);
  // SVG paints in document order, so the order of these appends is the stacking: bands at the
  // back, then shading, grid, markers and the today line, with bars above them and text groups
  // last.
  if (!rects.empty()) body += "<g class=\"orvane-sections\">" + rects + "</g>";
  if (!excluded.empty()) body += "<g class=\"orvane-excluded\" fill=\"var(--_a)\">" + excluded + "</g>";
  body += "<g class=\"orvane-grid\" fill=\"none\"><path d=\"" + tick_path +
          "\" stroke=\"var(--_b)\" stroke-dasharray=\"1 3\"/><path d=\"M";
  num(body, f.left);
  body += ',';
  num(body, f.grid_bottom);
  body += 'H';
  num(body, f.right);
  // Continues the path begun above, so the top axis line shares the solid stroke of the bottom one
  // rather than the dashes of the tick lines.
  if (top_axis) {
    body += 'M';
    num(body, f.left);
    body += ',';
    num(body, f.grid_top);
    body += 'H';
    num(body, f.right);
  }
  body += "\" stroke=\"var(--_b)\"/></g>";
  if (!vert_paths.empty())
    body +=
        "<g class=\"orvane-verts\" fill=\"none\" stroke=\"var(--_l)\" stroke-width=\"1.5\" "
        "stroke-dasharray=\"4 3\">" +
        vert_paths + "</g>";
  body += today;
  body += "<g class=\"orvane-tasks\" font-size=\"";
  num(body, f.font);
  body += "\">" + task_groups + "</g><g class=\"orvane-section-labels\" font-size=\"";
  num(body, f.section_font);
  body += "\">" + labels + "</g><g class=\"orvane-axis\" font-size=\"" + util::js_number_string(f.axis_font) +
          "\" fill=\"var(--_m)\">" + bottom_labels + top_labels + "</g>";
  if (!vert_labels.empty()) {
    body += "<g class=\"orvane-vert-labels\" font-size=\"";
    num(body, f.font);
    body += "\">" + vert_labels + "</g>";
  }
  // The marker rows lie below the axis band, so their height is added after it.
  const double H = std::ceil(f.grid_bottom + f.axis_band + marker_band + f.padding);
  DiagramOutput out;
  out.svg = svg::write_svg_document("gantt", options, acc_title, acc_descr, body, W, H, F);
  out.kind = "gantt";
  out.width = W;
  out.height = H;
  // Moves the strings out of links, which is not read again after this loop.
  for (auto& l : links)
    out.issues.push_back(
        {std::move(l.url), std::move(l.companion), l.flag ? std::uint8_t{1} : std::uint8_t{0}});
  return out;
}

CompileResult compile_gantt(const CompileContext& ctx, const DiagramOptions& options,
                            const text::UrlPolicy& policy) {
  GanttChart chart;
  // The title and display mode are set before parsing, so they act as defaults that the source is
  // parsed on top of. An empty front matter title is ignored.
  if (ctx.front_matter_title && !ctx.front_matter_title->empty()) chart.title = *ctx.front_matter_title;
  if (auto mode = config_string(ctx.config, "displayMode")) chart.display_mode = *mode;
  if (auto r = parse_gantt(ctx.source, chart); !r) return std::unexpected(std::move(r.error()));
  return render_gantt(chart, ctx.config, options, policy);
}

}  // namespace orvane::diagrams::gantt
