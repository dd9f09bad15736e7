// The calendar engine against hand-checked dates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "diagrams/gantt/dates/calendar.h"
#include "diagrams/gantt/dates/format.h"
#include "diagrams/gantt/dates/intervals.h"

namespace orvane::diagrams::gantt {
namespace {

// Checks calendar arithmetic, date parsing, date and axis formatting, and tick ranges against
// dates worked out by hand. Times count milliseconds from 1970-01-01, and many results are turned
// back into text so that a failure shows a date. The builder here takes a month counted from one
// and subtracts one, while make_time_value counts months from zero: utc(2024, 1, 31) is 31
// January, but month 1 passed straight to make_time_value is February.
TimeValue utc(double y, double m, double d, double h = 0, double mi = 0) {
  return make_time_value(y, m - 1, d, h, mi, 0, 0);
}
std::string iso(TimeValue t) { return *format_date(t, "YYYY-MM-DDTHH:mm:ss.SSS"); }

TEST(GanttCalendar, MakeTimeValue) {
  EXPECT_EQ(iso(make_time_value(99, 0, 1, 0, 0, 0, 0)), "1999-01-01T00:00:00.000");
  EXPECT_EQ(format_iso_date(make_time_value(100, 0, 1, 0, 0, 0, 0)), "0100-01-01");
  EXPECT_EQ(format_iso_date(make_time_value(2024, 12, 1, 0, 0, 0, 0)), "2025-01-01");
  // Fields out of range carry over: February 2024 has 29 days, so day 30 is 1 March, just as month
  // 12 above is January 2025.
  EXPECT_EQ(format_iso_date(make_time_value(2024, 1, 30, 0, 0, 0, 0)), "2024-03-01");
  EXPECT_EQ(iso(make_time_value(2024, 0, 1, 24, 0, 0, 0)), "2024-01-02T00:00:00.000");
  EXPECT_TRUE(std::isnan(make_time_value(2024, NAN, 1, 0, 0, 0, 0)));
}

TEST(GanttCalendar, FloorDivisionBeforeTheEpoch) {
  // One millisecond before the epoch must floor to day -1 at 23:59:59.999; truncating division
  // would give day 0 with a negative remainder.
  EXPECT_EQ(iso(-1), "1969-12-31T23:59:59.999");
  EXPECT_EQ(calendar_fields(-1).weekday, 3);
  // Year -5: 0x-5 padded, and the era split of negative years.
  const TimeValue t = make_time_value(-5, 2, 1, 0, 0, 0, 0);
  EXPECT_EQ(calendar_fields(t).year, -5);
  EXPECT_EQ(calendar_fields(t).month, 2);
  EXPECT_EQ(calendar_fields(t).day, 1);
  EXPECT_EQ(format_iso_date(t), "00-5-03-01");
}

TEST(GanttCalendar, TimeClip) {
  EXPECT_EQ(time_clip(8.64e15), 8.64e15);
  EXPECT_TRUE(std::isnan(time_clip(8.64e15 + 1)));
  // Dropping the fraction of -0.5 yields negative zero, whose sign must be cleared.
  EXPECT_FALSE(std::signbit(time_clip(-0.5)));
  EXPECT_TRUE(std::isnan(time_clip(INFINITY)));
}

TEST(GanttCalendar, UnitsAndMonthEnds) {
  TimeValue t = utc(2024, 1, 3, 15);
  // 3 January 2024 is a Wednesday: a week starting on Monday goes back two days, one starting on
  // Sunday (0) goes back three. start_of_unit changes its argument, so t is rebuilt in between.
  start_of_unit(TimeUnit::Week, t, 1);
  EXPECT_EQ(iso(t), "2024-01-01T00:00:00.000");
  t = utc(2024, 1, 3, 15);
  start_of_unit(TimeUnit::Week, t, 0);
  EXPECT_EQ(iso(t), "2023-12-31T00:00:00.000");
  // add_duration clamps to the last day of the target month, whereas add_calendar_units lets the
  // day spill over: 31 January plus a month is 31 February, which is 2 March in 2024 (31 - 29) and
  // 3 March in 2023 (31 - 28).
  EXPECT_EQ(format_iso_date(add_duration(TimeUnit::Month, utc(2024, 1, 31), 1)), "2024-02-29");
  EXPECT_EQ(format_iso_date(add_duration(TimeUnit::Month, utc(2023, 1, 31), 1)), "2023-02-28");
  t = utc(2024, 1, 31);
  add_calendar_units(TimeUnit::Month, t, 1);
  EXPECT_EQ(format_iso_date(t), "2024-03-02");
  t = utc(2023, 1, 31);
  add_calendar_units(TimeUnit::Month, t, 1);
  EXPECT_EQ(format_iso_date(t), "2023-03-03");
  EXPECT_EQ(format_iso_date(add_duration(TimeUnit::Year, utc(2024, 2, 29), 1)), "2025-02-28");
  t = utc(2024, 2, 29);
  add_calendar_units(TimeUnit::Year, t, 1);
  EXPECT_EQ(format_iso_date(t), "2025-03-01");
  const TimeValue d = utc(2024, 5, 10);
  // Day counts are rounded with halves going up, so 1.5 gives 2 and -1.5 gives -1; hours keep
  // their fraction.
  EXPECT_EQ(add_duration(TimeUnit::Day, d, 1.5) - d, 2 * kMsPerDay);
  EXPECT_EQ(add_duration(TimeUnit::Day, d, -1.5) - d, -kMsPerDay);
  EXPECT_EQ(add_duration(TimeUnit::Hour, d, 1.5) - d, 5400000);
  TimeValue n = std::numeric_limits<double>::quiet_NaN();
  set_full_year(n, 2020);
  EXPECT_EQ(iso(n), "2020-01-01T00:00:00.000");
  t = d;
  set_full_year(t, NAN);
  EXPECT_TRUE(std::isnan(t));
  EXPECT_EQ(iso_week_number(utc(2021, 1, 3)), 53);
  EXPECT_EQ(iso_week_number(utc(2021, 1, 4)), 1);
  EXPECT_EQ(unit_field(TimeUnit::Day, utc(2024, 3, 1)), 0);
  EXPECT_TRUE(std::isnan(unit_field(TimeUnit::Year, d)));
}

TEST(GanttDateFormat, ParseTable) {
  struct Case {
    const char* input;
    const char* format;
    const char* want;  // nullptr: not accepted
  };
  // Matching is strict: MM refuses a single digit while D takes it, and an ordinal suffix must fit
  // its number. Two-digit years split so that 24 is 2024 and 69 is 1969.
  const Case cases[] = {
      {"2024-01-05", "YYYY-MM-DD", "2024-01-05T00:00:00.000"},
      {"2024-1-05", "YYYY-MM-DD", nullptr},
      {"2024-01-5", "YYYY-MM-D", "2024-01-05T00:00:00.000"},
      {"24-01-05", "YY-MM-DD", "2024-01-05T00:00:00.000"},
      {"69-01-05", "YY-MM-DD", "1969-01-05T00:00:00.000"},
      {"10:30", "HH:mm", "1970-01-01T10:30:00.000"},
      {"2024", "YYYY", "2024-01-01T00:00:00.000"},
      {"5th March 2024", "Do MMMM YYYY", "2024-03-05T00:00:00.000"},
      {"5st March 2024", "Do MMMM YYYY", nullptr},
      {"2024-01-05T10:00+02:00", "YYYY-MM-DDTHH:mmZ", nullptr},
      {"2024-01-05T10:00+00:00", "YYYY-MM-DDTHH:mmZ", "2024-01-05T10:00:00.000"},
      {"1704067200000", "x", "2024-01-01T00:00:00.000"},
      {"1704067200", "X", "2024-01-01T00:00:00.000"},
      {"+1", "x", nullptr},
      {"2024-01-05 10", "YYYY-MM-DD LT", nullptr},
      {"2024", "Y", nullptr},
  };
  for (const Case& c : cases) {
    double work = 0;
    auto r = parse_date_with_format(work, 0, c.input, c.format);
    // The outer result fails on an error such as the work limit; an empty inner value means the
    // text does not match the format.
    ASSERT_TRUE(r.has_value());
    if (!c.want) {
      EXPECT_FALSE(r->has_value()) << c.input << " / " << c.format;
      continue;
    }
    ASSERT_TRUE(r->has_value()) << c.input;
    EXPECT_EQ(iso(**r), c.want) << c.input;
  }
}

TEST(GanttDateFormat, FormatTable) {
  const TimeValue t = make_time_value(2024, 0, 5, 10, 3, 9, 0);
  EXPECT_EQ(*format_date(t, ""), "2024-01-05T10:03:09+00:00");
  EXPECT_EQ(*format_date(t, "[Week] W"), "Week 1");
  EXPECT_FALSE(format_date(t, "ww").has_value());
  EXPECT_EQ(*format_date(NAN, "YYYY"), "Invalid Date");
  EXPECT_EQ(*format_date(make_time_value(10000, 0, 1, 0, 0, 0, 0), "YYYY"), "10000");
  EXPECT_EQ(*format_date(t, "dddd hh:mm A"), "Friday 10:03 AM");
  // 12 and 111 take "th" because last two digits from 11 to 13 override the rule for the final
  // digit.
  EXPECT_EQ(format_ordinal(1) + format_ordinal(12) + format_ordinal(22) + format_ordinal(111),
            "1st12th22nd111th");
}

TEST(GanttDateFormat, WorkLimit) {
  double work = 0;
  const std::string format(2000, 'Y'), input(200000, '1');
  auto r = parse_date_with_format(work, 0, input, format);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "The gantt chart takes too much work to schedule.");
  EXPECT_EQ(r.error().code, 0);
}

TEST(GanttAxisFormat, Table) {
  const TimeValue t = make_time_value(2024, 2, 5, 7, 8, 9, 12);
  // The modifiers -, _ and 0 choose no padding, spaces or zeros; %e pads with a space by default.
  // An unknown directive leaves its letter, and a % with nothing to complete it vanishes. 12 ms is
  // 12000 microseconds, hence 012000 for %f.
  const std::pair<const char*, const char*> cases[] = {
      {"%Y-%m-%d", "2024-03-05"},
      {"%-m/%-d", "3/5"},
      {"%e", " 5"},
      {"%_d", " 5"},
      {"%0e", "05"},
      {"%c", "3/5/2024, 7:08:09 AM"},
      {"%I %p", "07 AM"},
      {"%f", "012000"},
      {"%L", "012"},
      {"%k", "k"},
      {"100%%", "100%"},
      {"%b %B %a %A", "Mar March Tue Tuesday"},
      {"x%", "x"},
      {"%-", ""},
  };
  for (auto [spec, want] : cases) EXPECT_EQ(format_axis_date(t, spec), want) << spec;
  EXPECT_EQ(format_axis_date(make_time_value(2024, 11, 31, 0, 0, 0, 0), "%j"), "366");
  EXPECT_EQ(format_axis_date(make_time_value(2023, 0, 1, 0, 0, 0, 0), "%j"), "001");
  EXPECT_EQ(format_axis_date(make_time_value(2021, 0, 3, 0, 0, 0, 0), "%V %G"), "53 2020");
  EXPECT_EQ(format_axis_date(make_time_value(2021, 0, 4, 0, 0, 0, 0), "%V %G"), "01 2021");
  EXPECT_EQ(format_axis_date(make_time_value(2026, 0, 1, 0, 0, 0, 0), "%V"), "01");
  // %U counts weeks from the first Sunday, which is 7 January in 2024; the days before it are week
  // 00.
  EXPECT_EQ(format_axis_date(make_time_value(2024, 0, 6, 0, 0, 0, 0), "%U"), "00");
  EXPECT_EQ(format_axis_date(make_time_value(2024, 0, 7, 0, 0, 0, 0), "%U"), "01");
  EXPECT_EQ(format_axis_date(make_time_value(2024, 0, 1, 0, 0, 0, 0), "%W"), "01");
  EXPECT_EQ(format_axis_date(-1, "%s"), "-1");
  EXPECT_EQ(format_axis_date(make_time_value(12345, 0, 1, 0, 0, 0, 0), "%Y"), "2345");
  // 2000 * 365.2425 is 730485 whole days, five full Gregorian cycles of 400 years, so 2005 becomes
  // year 5 on the same date.
  EXPECT_EQ(format_axis_date(make_time_value(2005, 0, 1, 0, 0, 0, 0) - 2000 * 365.2425 * kMsPerDay, "%Y %y"),
            "0005 05");
  EXPECT_EQ(format_axis_date(NAN, "%Y %d"), "0NaN NaN");
}

TEST(GanttIntervals, Ranges) {
  auto range = [](const TickInterval& iv, TimeValue a, TimeValue b, double max) {
    std::vector<std::string> out;
    auto r = interval_range(iv, a, b, max);
    if (!r) return std::vector<std::string>{"none"};
    for (TimeValue t : *r) out.push_back(format_iso_date(t));
    return out;
  };
  // The step tests the zero-based day number and restarts with the month: 31 January (30) and 1
  // February (0) both qualify, though they are only a day apart.
  TickInterval days{TickInterval::Kind::FieldEvery, TimeUnit::Day, 0, 2, 0};
  EXPECT_EQ(range(days, utc(2024, 1, 30, 12), utc(2024, 2, 4), 100),
            (std::vector<std::string>{"2024-01-31", "2024-02-01", "2024-02-03"}));
  TickInterval mondays{TickInterval::Kind::UnitStart, TimeUnit::Week, 1, 1, 0};
  EXPECT_EQ(range(mondays, utc(2024, 1, 1), utc(2024, 1, 15), 100),
            (std::vector<std::string>{"2024-01-01", "2024-01-08", "2024-01-15"}));
  // Three Mondays fit a maximum of three; a fourth makes the whole range fail instead of being cut
  // short.
  EXPECT_EQ(range(mondays, utc(2024, 1, 1), utc(2024, 1, 15), 3).size(), 3u);
  EXPECT_EQ(range(mondays, utc(2024, 1, 1), utc(2024, 1, 22), 3), std::vector<std::string>{"none"});
  TickInterval years{TickInterval::Kind::YearEvery, TimeUnit::Year, 0, 5, 0};
  EXPECT_EQ(range(years, utc(2021, 6, 1), utc(2031, 1, 1), 100),
            (std::vector<std::string>{"2025-01-01", "2030-01-01"}));
  TickInterval ms{TickInterval::Kind::MillisEvery, TimeUnit::Millisecond, 0, 250, 0};
  auto r = interval_range(ms, 1000, 2000, 100);
  EXPECT_EQ(*r, (std::vector<TimeValue>{1000, 1250, 1500, 1750, 2000}));
}

}  // namespace
}  // namespace orvane::diagrams::gantt
