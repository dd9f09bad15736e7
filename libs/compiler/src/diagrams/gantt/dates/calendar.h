#pragma once
// Date arithmetic with ECMAScript Date semantics on one UTC time line: no
// time zone, no daylight saving, proleptic Gregorian, floor division.
#include <cstdint>

namespace orvane::diagrams::gantt {

using TimeValue = double;  // ms since 1970-01-01T00:00Z; NaN is invalid

enum class TimeUnit : std::uint8_t {
  Day = 0,
  Hour = 1,
  Millisecond = 2,
  Minute = 3,
  Month = 4,
  Second = 5,
  Week = 6,
  Year = 7
};

inline constexpr double kMsPerDay = 86400000.0;
inline constexpr double kMsPerWeek = 604800000.0;

struct CalendarFields {
  double day_number, year, month, day, hours, minutes, seconds, milliseconds, weekday;
};

TimeValue time_clip(double x);
double days_from_civil(double year, double month);  // month in 0 … 11
CalendarFields calendar_fields(TimeValue t);        // t must be valid
TimeValue make_time_value(double year, double month, double day, double h, double min, double s, double ms);
double unit_field(TimeUnit unit, TimeValue t);
void start_of_unit(TimeUnit unit, TimeValue& t, double week_start);
void add_calendar_units(TimeUnit unit, TimeValue& t, double amount);
TimeValue add_duration(TimeUnit unit, TimeValue t, double amount);
void set_full_year(TimeValue& t, double year);
void set_month(TimeValue& t, bool first_of_month, double month);
void set_day_of_month(TimeValue& t, double day);
double last_day_of_month(TimeValue t);
TimeValue iso_week_thursday(TimeValue t);
double iso_week_number(TimeValue t);

}  // namespace orvane::diagrams::gantt
