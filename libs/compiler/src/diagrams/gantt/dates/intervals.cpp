/*
 * Rounds a time value down to a calendar boundary, steps it forward, and combines the two to list
 * the boundaries of a span. The first two change their argument in place. A step need not land on
 * a boundary, so the listing floors again after each one. NaN marks an invalid time and ends the
 * listing.
 */
#include "diagrams/gantt/dates/intervals.h"

#include <cmath>

namespace orvane::diagrams::gantt {

void interval_floor(const TickInterval& iv, TimeValue& t) {
  switch (iv.kind) {
    case TickInterval::Kind::UnitStart:
      start_of_unit(iv.unit, t, iv.week_start);
      break;
    case TickInterval::Kind::FieldEvery:
      // Steps stay within the field's range, so this walks back at most one
      // unit per repetition and a bounded number of times.
      for (int guard = 0; guard < 100000; ++guard) {
        start_of_unit(iv.unit, t, iv.week_start);
        if (std::isnan(t) || std::fmod(unit_field(iv.unit, t), iv.step) == 0) break;
        // One millisecond before the unit's start lies in the previous unit, which the next pass
        // floors to.
        t = time_clip(t - 1);
      }
      break;
    case TickInterval::Kind::MillisEvery:
      t = time_clip(std::floor(t / iv.step) * iv.step);
      break;
    case TickInterval::Kind::WeekEvery: {
      start_of_unit(iv.unit, t, iv.week_start);
      const double n = std::floor((t - iv.anchor) / kMsPerWeek);
      // The second fmod keeps the remainder non-negative before the anchor: n = -1 with step 2
      // gives 1, so t moves back one week.
      const double k = std::fmod(std::fmod(n, iv.step) + iv.step, iv.step);
      add_calendar_units(iv.unit, t, -k);
      break;
    }
    case TickInterval::Kind::YearEvery:
      if (std::isnan(t)) return;
      // With step 5, 2023 becomes 2020.
      set_full_year(t, std::floor(calendar_fields(t).year / iv.step) * iv.step);
      set_month(t, true, 0);
      if (!std::isnan(t)) t = time_clip(std::floor(t / kMsPerDay) * kMsPerDay);
      break;
  }
}

void interval_offset(const TickInterval& iv, TimeValue& t) {
  switch (iv.kind) {
    case TickInterval::Kind::UnitStart:
      add_calendar_units(iv.unit, t, 1);
      break;
    case TickInterval::Kind::FieldEvery:
      for (int guard = 0; guard < 100000 && !std::isnan(t); ++guard) {
        add_calendar_units(iv.unit, t, 1);
        if (std::isnan(t) || std::fmod(unit_field(iv.unit, t), iv.step) == 0) break;
      }
      break;
    case TickInterval::Kind::MillisEvery:
      t = time_clip(t + iv.step);
      break;
    case TickInterval::Kind::WeekEvery:
      add_calendar_units(iv.unit, t, iv.step);
      break;
    case TickInterval::Kind::YearEvery:
      if (!std::isnan(t)) set_full_year(t, calendar_fields(t).year + iv.step);
      break;
  }
}

std::optional<std::vector<TimeValue>> interval_range(const TickInterval& iv, TimeValue start, TimeValue stop,
                                                     double max_count) {
  // Starting one millisecond early keeps a start that is itself a boundary in the result.
  TimeValue t = time_clip(start - 1);
  interval_floor(iv, t);
  interval_offset(iv, t);
  interval_floor(iv, t);
  std::vector<TimeValue> out;
  if (std::isnan(t) || std::isnan(stop) || stop < t || t == -INFINITY) return out;
  while (true) {
    const TimeValue previous = t;
    if (static_cast<double>(out.size()) >= max_count) return std::nullopt;
    out.push_back(t);
    interval_offset(iv, t);
    interval_floor(iv, t);
    // A step that fails to advance, or that gives NaN, fails this test and ends the loop.
    if (!(t <= stop && t > previous)) return out;
  }
}

}  // namespace orvane::diagrams::gantt
