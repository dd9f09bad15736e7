/*
 * Splits time values into calendar fields, rebuilds them, and moves them by units, to the start of
 * a unit or to an ISO week's Thursday. The setters read the fields, change one, get a day number
 * from make_day, add back the time within the day and pass the sum through time_clip. The start,
 * add and week functions build on those setters, so a result outside the clip range becomes NaN.
 * Fields hold months from 0 and days from 1. A NaN input stays NaN, except in set_full_year, which
 * then starts from time zero.
 */
#include "diagrams/gantt/dates/calendar.h"

#include <cmath>
#include <limits>

namespace orvane::diagrams::gantt {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// std::fmod keeps the sign of a, so a negative remainder is raised by b: -1 against 12 gives 11. b
// must be positive.
double fmod_pos(double a, double b) {
  const double r = std::fmod(a, b);
  return r < 0 ? r + b : r;
}

// MakeDay with month overflow rolling the year.
double make_day(double year, double month, double day) {
  if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(day)) return kNaN;
  const double y = std::trunc(year), m = std::trunc(month);
  if (std::fabs(m) > 10000000 || std::fabs(y) > 1000000) return kNaN;
  // Month 14 of 2023 becomes month 2 of 2024, and month -1 becomes month 11 of the year before.
  // The day is simply added, so day 0 is the last day of the previous month.
  return days_from_civil(y + std::floor(m / 12), fmod_pos(m, 12)) + std::trunc(day) - 1;
}

// Floor rather than truncation keeps the result from 0 to 86399999 before 1970 too: -1 gives
// 86399999.
double time_within_day(TimeValue t) { return t - std::floor(t / kMsPerDay) * kMsPerDay; }

}  // namespace

TimeValue time_clip(double x) {
  if (!std::isfinite(x) || std::fabs(x) > 8.64e15) return kNaN;
  const double r = std::trunc(x);
  // The test also holds for negative zero, for instance from -0.4, and returns plain zero for it.
  return r == 0 ? 0.0 : r;
}

double days_from_civil(double year, double month) {
  // Counting years from March puts the leap day last, so it needs no special case. January 1970
  // becomes month 10 of year 1969, and the final sum is 719468 - 719468 = 0.
  const double y = month < 2 ? year - 1 : year;
  const double era = std::floor(y / 400);
  const double yoe = y - era * 400;
  const double mp = month >= 2 ? month - 2 : month + 10;
  const double doy = std::floor((153 * mp + 2) / 5);
  const double doe = 365 * yoe + std::floor(yoe / 4) - std::floor(yoe / 100) + doy;
  return era * 146097 + doe - 719468;
}

CalendarFields calendar_fields(TimeValue t) {
  CalendarFields f{};
  const double d = std::floor(t / kMsPerDay);
  const double tt = t - d * kMsPerDay;
  f.day_number = d;
  f.hours = std::floor(tt / 3600000);
  f.minutes = fmod_pos(std::floor(tt / 60000), 60);
  f.seconds = fmod_pos(std::floor(tt / 1000), 60);
  f.milliseconds = fmod_pos(tt, 1000);
  // Day 0 was a Thursday, hence the 4; Sunday is 0.
  f.weekday = fmod_pos(d + 4, 7);
  const double z = d + 719468;
  const double era = std::floor(z / 146097);
  const double doe = z - era * 146097;
  // Leap days are taken out before dividing by 365. The last term matters for doe 146096 alone,
  // which would otherwise give year 400 instead of 399.
  const double yoe =
      std::floor((doe - std::floor(doe / 1460) + std::floor(doe / 36524) - std::floor(doe / 146096)) / 365);
  const double doy = doe - (365 * yoe + std::floor(yoe / 4) - std::floor(yoe / 100));
  const double mp = std::floor((5 * doy + 2) / 153);
  f.day = doy - std::floor((153 * mp + 2) / 5) + 1;
  // mp 0 to 9 are March to December; 10 and 11 are January and February, which belong to the next
  // civil year.
  f.month = doy < 306 ? mp + 2 : mp - 10;
  f.year = yoe + era * 400 + (f.month < 2 ? 1 : 0);
  return f;
}

TimeValue make_time_value(double year, double month, double day, double h, double min, double s, double ms) {
  if (!std::isfinite(month) || !std::isfinite(day) || !std::isfinite(year)) return kNaN;
  // Years 0 to 99 mean 1900 to 1999 here. set_full_year does not pass through this function and
  // takes them literally.
  if (std::trunc(year) >= 0 && std::trunc(year) < 100) year = 1900 + std::trunc(year);
  const double days = make_day(year, month, day);
  if (!std::isfinite(h) || !std::isfinite(min) || !std::isfinite(s) || !std::isfinite(ms)) return kNaN;
  const double time =
      std::trunc(h) * 3600000 + std::trunc(min) * 60000 + std::trunc(s) * 1000 + std::trunc(ms);
  return time_clip(days * kMsPerDay + time);
}

// The day is not clamped: 31 in April gives 1 May.
void set_day_of_month(TimeValue& t, double day) {
  if (std::isnan(t)) return;
  const CalendarFields f = calendar_fields(t);
  t = time_clip(make_day(f.year, f.month, day) * kMsPerDay + time_within_day(t));
}

// Keeping the day can overflow: 31 January 2023 moved to month 1 lands on 3 March.
void set_month(TimeValue& t, bool first_of_month, double month) {
  if (std::isnan(t)) return;
  const CalendarFields f = calendar_fields(t);
  t = time_clip(make_day(f.year, month, first_of_month ? 1 : f.day) * kMsPerDay + time_within_day(t));
}

void set_full_year(TimeValue& t, double year) {
  if (!std::isfinite(year) || std::fabs(std::trunc(year)) > 1000000) {
    t = kNaN;
    return;
  }
  const TimeValue base = std::isnan(t) ? 0.0 : t;
  const CalendarFields f = calendar_fields(base);
  t = time_clip(make_day(year, f.month, f.day) * kMsPerDay + time_within_day(base));
}

// Day counts from 0 here, unlike the day field. Units without a case give NaN.
double unit_field(TimeUnit unit, TimeValue t) {
  if (std::isnan(t)) return kNaN;
  const CalendarFields f = calendar_fields(t);
  switch (unit) {
    case TimeUnit::Day:
      return f.day - 1;
    case TimeUnit::Hour:
      return f.hours;
    case TimeUnit::Minute:
      return f.minutes;
    case TimeUnit::Month:
      return f.month;
    case TimeUnit::Second:
      return f.seconds;
    default:
      return kNaN;
  }
}

void start_of_unit(TimeUnit unit, TimeValue& t, double week_start) {
  if (std::isnan(t)) return;
  auto midnight = [&] {
    if (!std::isnan(t)) t = time_clip(std::floor(t / kMsPerDay) * kMsPerDay);
  };
  const CalendarFields f = calendar_fields(t);
  switch (unit) {
    case TimeUnit::Millisecond:
      break;
    case TimeUnit::Second:
      t = time_clip(t - f.milliseconds);
      break;
    case TimeUnit::Minute:
      t = time_clip(t - f.milliseconds - f.seconds * 1000);
      break;
    case TimeUnit::Hour:
      t = time_clip(t - f.milliseconds - f.seconds * 1000 - f.minutes * 60000);
      break;
    case TimeUnit::Day:
      midnight();
      break;
    case TimeUnit::Week:
      // Wednesday (3) with week start 4 goes back (3 + 7 - 4) mod 7 = 6 days. A day below 1 rolls
      // into the previous month.
      set_day_of_month(t, f.day - std::fmod(f.weekday + 7 - week_start, 7));
      midnight();
      break;
    case TimeUnit::Month:
      set_day_of_month(t, 1);
      midnight();
      break;
    case TimeUnit::Year:
      set_month(t, true, 0);
      midnight();
      break;
  }
}

// Month ends are not clamped, and make_day truncates fractions: the 5th plus 1.9 days is the 6th.
void add_calendar_units(TimeUnit unit, TimeValue& t, double amount) {
  if (std::isnan(t)) return;
  const CalendarFields f = calendar_fields(t);
  switch (unit) {
    case TimeUnit::Day:
      set_day_of_month(t, f.day + amount);
      break;
    case TimeUnit::Week:
      set_day_of_month(t, f.day + 7 * amount);
      break;
    case TimeUnit::Month:
      set_month(t, false, f.month + amount);
      break;
    case TimeUnit::Year:
      set_full_year(t, f.year + amount);
      break;
    case TimeUnit::Hour:
      t = time_clip(t + amount * 3600000);
      break;
    case TimeUnit::Minute:
      t = time_clip(t + amount * 60000);
      break;
    case TimeUnit::Second:
      t = time_clip(t + amount * 1000);
      break;
    case TimeUnit::Millisecond:
      t = time_clip(t + amount);
      break;
  }
}

TimeValue add_duration(TimeUnit unit, TimeValue t, double amount) {
  if (std::isnan(t)) return kNaN;
  // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2. Half a week is 3.5, so 4 days.
  auto half_up = [](double v) {
    const double fl = std::floor(v);
    return v - fl >= 0.5 ? fl + 1 : fl;
  };
  const CalendarFields f = calendar_fields(t);
  switch (unit) {
    case TimeUnit::Hour:
      return time_clip(t + amount * 3600000);
    case TimeUnit::Minute:
      return time_clip(t + amount * 60000);
    case TimeUnit::Second:
      return time_clip(t + amount * 1000);
    case TimeUnit::Millisecond:
      return time_clip(t + amount);
    case TimeUnit::Day:
      set_day_of_month(t, f.day + half_up(amount));
      return t;
    case TimeUnit::Week:
      set_day_of_month(t, f.day + half_up(amount * 7));
      return t;
    case TimeUnit::Month:
    case TimeUnit::Year: {
      // Moving to day 1 first stops a short target month from overflowing. The old day is then
      // capped, so 31 January 2023 plus one month is 28 February.
      set_day_of_month(t, 1);
      if (unit == TimeUnit::Month)
        set_month(t, false, f.month + amount);
      else
        set_full_year(t, f.year + amount);
      if (std::isnan(t)) return t;
      const double last = last_day_of_month(t);
      set_day_of_month(t, f.day < last ? f.day : last);
      return t;
    }
  }
  return kNaN;
}

double last_day_of_month(TimeValue t) {
  if (std::isnan(t)) return kNaN;
  const CalendarFields f = calendar_fields(t);
  // Day 0 of the next month is the last day of this one, also for December, where month 12 rolls
  // the year.
  const TimeValue end = time_clip(make_time_value(f.year, f.month + 1, 0, 0, 0, 0, 0) + 86399999);
  if (std::isnan(end)) return kNaN;
  return calendar_fields(end).day;
}

TimeValue iso_week_thursday(TimeValue t) {
  if (std::isnan(t)) return t;
  const CalendarFields f = calendar_fields(t);
  // Monday moves forward three days and Sunday back three, so weeks run Monday to Sunday. The time
  // of day is kept.
  set_day_of_month(t, f.weekday != 0 ? f.day + (4 - f.weekday) : f.day - 3);
  return t;
}

double iso_week_number(TimeValue t) {
  if (std::isnan(t)) return kNaN;
  const TimeValue u = iso_week_thursday(t);
  if (std::isnan(u)) return kNaN;
  double y = calendar_fields(u).year;
  if (y >= 0 && y < 100) y += 1900;
  TimeValue j = time_clip(days_from_civil(y, 0) * kMsPerDay);
  if (std::isnan(j)) return kNaN;
  double w = calendar_fields(j).weekday;
  if (w == 0) w = 7;
  // Days from 1 January to the first Thursday: a Friday start (5) gives 6, so 7 January. The
  // division below drops the time of day still held in u.
  const double r = w > 4 ? 7 + (4 - w) : 4 - w;
  set_day_of_month(j, 1 + r);
  return std::trunc((u - j) / kMsPerWeek) + 1;
}

}  // namespace orvane::diagrams::gantt
