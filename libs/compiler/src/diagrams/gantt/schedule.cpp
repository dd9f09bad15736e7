// The task scheduler: starts, ends and exclusions of every task, metered
// by the chart's work counter.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "diagrams/gantt/dates/format.h"
#include "diagrams/gantt/gantt.h"
#include "util/unicode.h"

namespace orvane::diagrams::gantt {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Returns the byte length of the whitespace code point at pos. Zero covers both the end of the
// text and a non-space character, so callers can loop until they get 0 without a bounds check.
std::size_t ws_len(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return 0;
  const auto d = util::decode_utf8(s, pos);
  return util::is_js_whitespace(d.cp) ? d.len : 0;
}

std::string_view trim(std::string_view s) {
  while (!s.empty()) {
    const std::size_t n = ws_len(s, 0);
    if (!n) break;
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    // The last character may take several bytes, so k steps back over continuation bytes to its
    // lead byte before decoding. Testing the final byte alone would miss multi-byte spaces.
    std::size_t k = s.size() - 1;
    while (k > 0 && util::is_continuation(static_cast<unsigned char>(s[k]))) --k;
    if (!ws_len(s, k)) break;
    s = s.substr(0, k);
  }
  return s;
}

// The cost is added before the test, so the counter stays above the limit after a failure and
// later charges fail too. Reaching the limit exactly is still allowed.
std::expected<void, CompileError> charge(GanttChart& chart, double cost) {
  chart.work_counter += cost;
  if (chart.work_counter > kWorkLimit) return std::unexpected(work_limit_error());
  return {};
}

// The ids of an `after`/`until` list that name tasks; none when the text is
// not such a list.
std::optional<std::vector<std::size_t>> reference_list(const GanttChart& chart, std::string_view spec,
                                                       std::string_view word) {
  // Two results must stay distinct: nullopt sends the caller on to read the text as a date or
  // duration, while an empty list means the keyword form matched but no id is known, which callers
  // turn into the reference day.
  if (!spec.starts_with(word)) return std::nullopt;
  std::size_t i = word.size();
  const std::size_t w0 = i;
  while (std::size_t n = ws_len(spec, i)) i += n;
  if (i == w0) return std::nullopt;
  const std::size_t b = i;
  auto in_class = [](char c) {
    return util::is_word_byte(static_cast<unsigned char>(c)) || c == '-' || c == ' ';
  };
  while (i < spec.size() && in_class(spec[i])) ++i;
  if (i == b) return std::nullopt;
  std::vector<std::size_t> out;
  const std::string_view list = spec.substr(b, i - b);
  std::size_t p = 0;
  while (true) {
    const std::size_t sp = list.find(' ', p);
    const std::string piece(list.substr(p, sp == std::string_view::npos ? std::string_view::npos : sp - p));
    // Unknown ids are dropped silently, as are the empty pieces that doubled or trailing spaces
    // produce unless the index holds an empty id.
    if (auto it = chart.task_index.find(piece); it != chart.task_index.end()) out.push_back(it->second);
    if (sp == std::string_view::npos) break;
    p = sp + 1;
  }
  return out;
}

TimeValue reference_day(const GanttChart& chart) {
  if (std::isnan(chart.reference_time)) return kNaN;
  // Rounds down to UTC midnight. Using floor rather than truncation sends times before 1970 to the
  // start of their own day, not the next one.
  return time_clip(std::floor(chart.reference_time / kMsPerDay) * kMsPerDay);
}

// Reads digits, an optional fraction and a unit that must be the whole remainder: "1.5d" gives Day
// and 1.5, but "5", ".5d" and "5 d" are refused. Case matters, since "M" is months and "m"
// minutes.
std::optional<std::pair<TimeUnit, double>> read_duration(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && util::is_ascii_digit(static_cast<unsigned char>(s[i]))) ++i;
  if (i == 0) return std::nullopt;
  if (i < s.size() && s[i] == '.') {
    const std::size_t f = ++i;
    while (i < s.size() && util::is_ascii_digit(static_cast<unsigned char>(s[i]))) ++i;
    if (i == f) return std::nullopt;
  }
  const std::string_view unit = s.substr(i);
  TimeUnit u;
  if (unit == "ms")
    u = TimeUnit::Millisecond;
  else if (unit == "M")
    u = TimeUnit::Month;
  else if (unit == "d")
    u = TimeUnit::Day;
  else if (unit == "h")
    u = TimeUnit::Hour;
  else if (unit == "m")
    u = TimeUnit::Minute;
  else if (unit == "s")
    u = TimeUnit::Second;
  else if (unit == "w")
    u = TimeUnit::Week;
  else if (unit == "y")
    u = TimeUnit::Year;
  else
    return std::nullopt;
  return std::pair{u, std::strtod(std::string(s.substr(0, i)).c_str(), nullptr)};
}

}  // namespace

CompileError gantt_invalid_date_error(std::string_view text) {
  CompileError e = CompileError::make(kErrorContent, "Invalid date:" + std::string(text));
  e.kind = "gantt";
  return e;
}

// Decides whether one day is skipped. An included name beats both the weekday flags and the
// excluded names, and names match either the ISO form or the chart's own date format.
std::expected<bool, CompileError> is_excluded_date(GanttChart& chart, TimeValue d) {
  // Day 0 of the epoch was a Thursday, hence the +4 with Sunday as 0. The second fmod repairs
  // negative results: day -5 gives -1, then 6, a Saturday. NaN must be caught before the cast to
  // an index.
  const double wd = std::fmod(std::fmod(std::floor(d / kMsPerDay) + 4, 7) + 7, 7);
  const bool w = !std::isnan(wd) && chart.excluded_weekdays[static_cast<std::size_t>(wd)];
  if (!chart.date_lookup) return w;
  const std::string iso = format_iso_date(d);
  if (auto r = charge(chart, 200); !r) return std::unexpected(r.error());
  const std::string_view fmt = trim(chart.date_format);
  std::optional<std::string> formatted;
  if (fmt == "YYYY-MM-DD") {
    formatted = iso;
  } else {
    if (auto r = charge(chart, 400 + 8 * static_cast<double>(util::utf16_length(fmt))); !r)
      return std::unexpected(r.error());
    formatted = format_date(d, fmt);
  }
  auto holds = [&](const std::set<std::string>& set) {
    return set.contains(iso) || (formatted && set.contains(*formatted));
  };
  if (holds(chart.included_names)) return false;
  if (w) return true;
  return holds(chart.excluded_names);
}

// Makes one pass in task order, recomputing every task from its specs. A task whose start depends
// on an end not yet known is left unprocessed, and the result is false; calling again can place it
// using ends stored by the earlier pass.
std::expected<bool, CompileError> schedule_gantt_tasks(GanttChart& chart) {
  const std::string fmt(trim(chart.date_format));
  bool all = true;
  for (std::size_t k = 0; k < chart.tasks.size(); ++k) {
    // Start.
    std::optional<TimeValue> start;
    const GanttTask& cur = chart.tasks[k];
    if (cur.start_spec) {
      const std::string spec(trim(*cur.start_spec));
      bool digits = !spec.empty();
      for (char c : spec) digits = digits && util::is_ascii_digit(static_cast<unsigned char>(c));
      if ((fmt == "x" || fmt == "X") && digits) {
        // Seconds for "X", as the end is read.
        const double scale = fmt == "X" ? 1000 : 1;
        // With "X", "1700000000" becomes 1700000000000 ms.
        const TimeValue t = time_clip(std::strtod(spec.c_str(), nullptr) * scale);
        if (std::isnan(t)) return std::unexpected(gantt_invalid_date_error(spec));
        start = t;
      } else if (auto refs = reference_list(chart, spec, "after")) {
        if (refs->empty()) {
          start = reference_day(chart);
        } else {
          // Picks the latest end: ends of 10, 30 and 20 give 30. Comparisons with NaN are false,
          // so if the first listed task has no end it stays chosen, start remains empty and this
          // task waits.
          std::size_t best = (*refs)[0];
          for (std::size_t r : *refs) {
            const double cb = chart.tasks[best].end_time.value_or(kNaN);
            const double cr = chart.tasks[r].end_time.value_or(kNaN);
            if (cb < cr) best = r;
          }
          start = chart.tasks[best].end_time;
        }
      } else {
        auto parsed = parse_date_with_format(chart.work_counter, chart.reference_time, spec, fmt);
        if (!parsed) return std::unexpected(parsed.error());
        // The outer result carries a hard error, while an empty inner value only means the format
        // did not fit, so the looser fallback parser gets a try.
        if (*parsed) {
          start = **parsed;
        } else {
          const TimeValue t = parse_fallback_date(spec);
          const double y = std::isnan(t) ? kNaN : calendar_fields(t).year;
          if (std::isnan(t) || y < -10000 || y > 10000)
            return std::unexpected(gantt_invalid_date_error(spec));
          start = t;
        }
      }
    } else if (cur.prev_task_id) {
      if (auto it = chart.task_index.find(*cur.prev_task_id); it != chart.task_index.end())
        start = chart.tasks[it->second].end_time;
      else
        start = reference_day(chart);
    } else {
      start = reference_day(chart);
    }
    chart.tasks[k].start_time = start;
    if (!start) {
      all = all && chart.tasks[k].processed;
      continue;
    }
    // End.
    const std::string end_spec(trim(chart.tasks[k].end_spec));
    TimeValue end;
    if (auto refs = reference_list(chart, end_spec, "until")) {
      if (refs->empty()) {
        end = reference_day(chart);
      } else {
        // Mirror of the start rule: the earliest start among the listed tasks wins.
        std::size_t best = (*refs)[0];
        for (std::size_t r : *refs) {
          const double cb = chart.tasks[best].start_time.value_or(kNaN);
          const double cr = chart.tasks[r].start_time.value_or(kNaN);
          if (cr < cb) best = r;
        }
        end = chart.tasks[best].start_time.value_or(kNaN);
      }
    } else {
      auto parsed = parse_date_with_format(chart.work_counter, chart.reference_time, end_spec, fmt);
      if (!parsed) return std::unexpected(parsed.error());
      if (*parsed) {
        end = **parsed;
        // An inclusive end covers its whole day, so 10 January is stored as 11 January. Only
        // parsed dates are shifted, not durations or `until` ends.
        if (chart.inclusive_end_dates) set_day_of_month(end, calendar_fields(end).day + 1);
      } else if (auto dur = read_duration(end_spec)) {
        end = add_duration(dur->first, *start, dur->second);
        if (std::isnan(end)) end = *start;
      } else {
        // Unreadable end text gives a task of zero length rather than an error.
        end = *start;
      }
    }
    GanttTask& task = chart.tasks[k];
    task.end_time = end;
    task.processed = true;
    // An end that parses as YYYY-MM-DD, whatever the chart's format, counts as fixed and is not
    // stretched by exclusions.
    auto manual =
        parse_date_with_format(chart.work_counter, chart.reference_time, task.end_spec, "YYYY-MM-DD");
    if (!manual) return std::unexpected(manual.error());
    task.manual_end = manual->has_value();
    // Clears the value from an earlier pass, since the block below may not run this time.
    task.render_end_time.reset();
    if (!task.manual_end && !chart.excludes.empty() && !std::isnan(*start) && !std::isnan(end)) {
      TimeValue d = *start;
      set_day_of_month(d, calendar_fields(d).day + 1);
      // Caps the stretch at 10,000 days past the first end, so the walk stops even when every day
      // is excluded.
      TimeValue bound = end;
      set_day_of_month(bound, calendar_fields(bound).day + 10000);
      std::optional<TimeValue> render_end;
      bool previous_excluded = false;
      TimeValue moved = end;
      // Each excluded day pushes the end one day later, and the added days are tested too. With
      // weekends excluded, a two-day task from Thursday 4 January 2024 first ends on Saturday 6;
      // Saturday and Sunday move that to Monday 8, while render_end stays at Saturday 6 because it
      // is not updated right after an excluded day.
      while (!std::isnan(d) && d <= moved) {
        if (!previous_excluded) render_end = moved;
        if (auto r = charge(chart, 400); !r) return std::unexpected(r.error());
        auto ex = is_excluded_date(chart, d);
        if (!ex) return std::unexpected(ex.error());
        previous_excluded = *ex;
        if (*ex) {
          set_day_of_month(moved, calendar_fields(moved).day + 1);
          // Written as a negation so that a NaN end also stops here.
          if (!(moved <= bound)) {
            CompileError e = CompileError::make(
                kErrorContent,
                "Failed to find a valid date that was not excluded by `excludes` after 10,000 iterations.");
            e.kind = "gantt";
            return std::unexpected(e);
          }
        }
        set_day_of_month(d, calendar_fields(d).day + 1);
      }
      chart.tasks[k].end_time = moved;
      chart.tasks[k].render_end_time = render_end;
    }
    all = all && chart.tasks[k].processed;
  }
  return all;
}

}  // namespace orvane::diagrams::gantt
