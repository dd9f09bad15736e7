#pragma once
// Calendar boundaries for the ticks and grid lines of the time axis.
#include <optional>
#include <vector>

#include "diagrams/gantt/dates/calendar.h"

namespace orvane::diagrams::gantt {

struct TickInterval {
  enum class Kind : std::uint8_t { UnitStart, FieldEvery, MillisEvery, WeekEvery, YearEvery };
  Kind kind = Kind::UnitStart;
  TimeUnit unit = TimeUnit::Day;
  double week_start = 0;
  double step = 1;
  TimeValue anchor = 0;
};

void interval_floor(const TickInterval& iv, TimeValue& t);
void interval_offset(const TickInterval& iv, TimeValue& t);
// Boundaries in [start, stop]; none when more than max_count.
std::optional<std::vector<TimeValue>> interval_range(const TickInterval& iv, TimeValue start, TimeValue stop,
                                                     double max_count);

}  // namespace orvane::diagrams::gantt
