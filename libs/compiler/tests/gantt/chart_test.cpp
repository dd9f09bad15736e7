// The gantt grammar, scheduler and renderer through the compile entry.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "../svg_geometry.h"
#include "compiler/compiler.h"
#include "diagrams/gantt/dates/format.h"
#include "diagrams/gantt/gantt.h"

namespace orvane::diagrams::gantt {
namespace {

// Drives gantt source text through parsing, scheduling and drawing. Grammar tests stop after
// parse_gantt and inspect the chart it fills; scheduler tests pass that chart on to render_gantt
// and read the start and end times left in its tasks; render tests go through compile_diagram and
// search the SVG it returns. parse_gantt has to come first, since render_gantt works on the chart
// it filled. The helper here records a failed parse as a test failure and still returns the chart,
// so the checks after it run as well.
GanttChart parsed(std::string_view text) {
  GanttChart chart;
  auto r = parse_gantt(text, chart);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
  return chart;
}

std::expected<GanttChart, CompileError> scheduled(std::string_view text, double now = 0) {
  GanttChart chart;
  if (auto r = parse_gantt(text, chart); !r) return std::unexpected(r.error());
  DiagramOptions options;
  options.now = now;
  // render_gantt also does the scheduling and writes the times into chart, so its own output is
  // dropped here and only an error is passed on. A fixed now keeps tasks without a start date
  // repeatable.
  if (auto r = render_gantt(chart, util::ConfigValue{}, options, text::UrlPolicy{}); !r)
    return std::unexpected(r.error());
  return chart;
}

std::string day(const GanttTask& t, bool end = false) {
  const auto& v = end ? t.end_time : t.start_time;
  return v ? format_iso_date(*v) : "none";
}

TEST(GanttGrammar, SettingsAndTasks) {
  const GanttChart c = parsed(
      "gantt\nDATEFORMAT  YYYY-MM-DD\nTitle A # title\ntodayMarker stroke:#333\nexcludes Weekends, Friday\n"
      "excludes weekends\nsection S1\nOne :a1, done, 3d\nTwo :done, crit, 2024-01-01, 2d\nThree :1d\n"
      "Mark :vert, 2024-01-02, 0d\nweekend friday\nweekday monday\n");
  // Keywords match in any case, and only one separating space is removed: the second one stays in
  // the format.
  EXPECT_EQ(c.date_format, " YYYY-MM-DD");
  EXPECT_EQ(c.title, "A # title");
  EXPECT_EQ(c.today_marker, "stroke:#333");
  EXPECT_EQ(c.excludes, (std::vector<std::string>{"weekends", "friday"}));
  ASSERT_EQ(c.tasks.size(), 4u);
  EXPECT_EQ(c.tasks[0].id, "a1");  // "done" after a non-tag is a field
  EXPECT_EQ(*c.tasks[0].start_spec, "done");
  // A task with its own id does not use up a generated number, so the second task is task1.
  EXPECT_EQ(c.tasks[1].id, "task1");
  EXPECT_TRUE(c.tasks[1].done && c.tasks[1].crit);
  EXPECT_EQ(c.tasks[2].id, "task2");
  // A vert task gets order -1 and does not advance the counter, which stands at 3 after four
  // tasks.
  EXPECT_EQ(c.tasks[3].order, -1);
  EXPECT_EQ(c.order_counter, 3u);
  EXPECT_EQ(c.tasks[2].prev_task_id, "task1");
  EXPECT_EQ(c.tasks[0].section, "S1");
  EXPECT_EQ(c.weekend, "friday");
  EXPECT_EQ(c.weekday, "monday");
}

TEST(GanttGrammar, Errors) {
  struct Case {
    const char* text;
    const char* message_start;
    int code;
  };
  // Code 2 marks text the grammar cannot read, with its line; code 1 marks a task whose fields do
  // not make up a task. In the first case both words are tags, leaving no field for the end; in
  // the second, four fields exceed the limit of id, start and end.
  const Case cases[] = {
      {"gantt\nT :done, crit\n", "Task \"T\" needs a duration or an end date.", 1},
      {"gantt\nT :a,b,c,d\n",
       "Task \"T\" has too many fields. A task takes an id, a start, and an end or duration.", 1},
      {"gantt\nNo colon here\n", "Parse error on line 2:", 2},
      {"gantt\n2024-01-01\n", "Parse error on line 2:", 2},
      {"gantt\n%%{init: {}}%%\n", "Parse error on line 2:", 2},
      {"gantt\nT :\n", "Parse error on line 2:", 2},
  };
  for (const Case& c : cases) {
    GanttChart chart;
    auto r = parse_gantt(c.text, chart);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_TRUE(r.error().message.starts_with(c.message_start)) << r.error().message;
    EXPECT_EQ(r.error().code, c.code);
  }
  GanttChart chart;
  auto r = parse_gantt("gantt\nNo colon\n", chart);
  // The error names the token found: a line without a colon runs into the line end, while a bare
  // colon is itself the unexpected token.
  EXPECT_TRUE(r.error().message.ends_with("Expecting 'taskData', got 'NL'")) << r.error().message;
  r = parse_gantt("gantt\nT :\n", chart);
  EXPECT_TRUE(r.error().message.ends_with("Expecting 'taskData', got ':'")) << r.error().message;
  r = parse_gantt("gantt\n%%{init: {}}%%\n", chart);
  EXPECT_TRUE(r.error().message.ends_with("got 'open_directive'")) << r.error().message;
}

TEST(GanttGrammar, ClicksAndPlaceholders) {
  const GanttChart c = parsed(
      "gantt\nA #35; :a, 2024-01-01, 1d\nB :b, after a, 1d\nclick a href \"https://x.test/&amp;y\"\n"
      "click b call cb(1)\nclick later href \"https://x.test\"\nLater :later, 1d\n");
  // Only the link to a is kept. The click on later comes before its task exists and is dropped, so
  // source order matters; the call on b makes the task clickable without adding a link.
  ASSERT_EQ(c.links.size(), 1u);
  EXPECT_EQ(c.links[0].task_id, "a");
  EXPECT_EQ(c.links[0].url, "https://x.test/&y");
  EXPECT_EQ(c.tasks[0].text, "A #35; ");
  EXPECT_EQ(c.tasks[0].classes, std::vector<std::string>{"clickable"});
  EXPECT_EQ(c.tasks[1].classes, std::vector<std::string>{"clickable"});
  EXPECT_TRUE(c.tasks[2].classes.empty());
  // Task data ends at "#": what follows is task text without data.
  GanttChart d;
  auto r = parse_gantt("gantt\nA :a, 2024-01-01, 2d#35;\n", d);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().message.ends_with("Expecting 'taskData', got 'NL'"));
}

TEST(GanttScheduler, StartsAndEnds) {
  auto c = scheduled(
      "gantt\ndateFormat YYYY-MM-DD\nFirst :3d\nSecond :b, 2024-01-10, 2d\nThird :c, after task1 b, 1d\n"
      "Fourth :d, after nobody, 1d\nFifth :e, 2024-01-01, until c\nSix :f, 2024-02-01, 1.5d\n"
      "Seven :g, 2024-02-01, 3q\nEight :h, after later, 1d\nLater :later, 2024-03-01, 1M\n",
      86400000 * 2.5);
  ASSERT_TRUE(c.has_value()) << c.error().message;
  const auto& t = c->tasks;
  EXPECT_EQ(day(t[0]), "1970-01-03");  // the reference day
  // With several ids, "after" picks the latest end: task1 (First) ends in January 1970, b on 12
  // January 2024. An unknown id, as in the next check, falls back to the reference day.
  EXPECT_EQ(day(t[2]), "2024-01-12");
  EXPECT_EQ(day(t[3]), "1970-01-03");
  EXPECT_EQ(day(t[4], true), "2024-01-12");
  EXPECT_EQ(day(t[5], true), "2024-02-03");
  EXPECT_EQ(day(t[6], true), "2024-02-01");  // not a duration: zero length
  EXPECT_EQ(day(t[7]), "2024-04-01");        // a forward reference resolved on a later pass
}

TEST(GanttScheduler, ExclusionsAndInclusiveEnds) {
  // 2024-01-05 is a Friday.
  auto c = scheduled(
      "gantt\ndateFormat YYYY-MM-DD\nexcludes weekends\nFri :a, 2024-01-05, 1d\nPlain :b, 2024-01-05, "
      "2024-01-08\n");
  ASSERT_TRUE(c.has_value());
  // Friday plus one day ends on Saturday the 6th; the excluded Saturday and Sunday push the end to
  // Monday the 8th. The drawn end stays at the 6th, so the bar does not cover the weekend.
  EXPECT_EQ(day(c->tasks[0], true), "2024-01-08");
  EXPECT_EQ(format_iso_date(*c->tasks[0].render_end_time), "2024-01-06");
  EXPECT_EQ(day(c->tasks[1], true), "2024-01-08");
  c = scheduled(
      "gantt\ndateFormat YYYY-MM-DD\ninclusiveEndDates\nA :a, 2024-01-05, 2024-01-06\nB :b, 2024-01-05, "
      "1d\n");
  // inclusiveEndDates adds a day to an end given as a date, 6 to 7 January; an end from a duration
  // is left alone.
  EXPECT_EQ(day(c->tasks[0], true), "2024-01-07");
  EXPECT_EQ(day(c->tasks[1], true), "2024-01-06");
  c = scheduled(
      "gantt\nexcludes monday tuesday wednesday thursday friday saturday sunday\nA :a, 2024-01-05, 1d\n");
  ASSERT_FALSE(c.has_value());
  // With all seven weekdays excluded no day can ever be accepted, so the search has to stop at a
  // fixed count.
  EXPECT_EQ(c.error().message,
            "Failed to find a valid date that was not excluded by `excludes` after 10,000 iterations.");
  // A trimmed format of plain tokens needs no lookup by date text.
  c = scheduled("gantt\ndateFormat  YYYY-MM-DD \nexcludes weekends\nA :a, 2024-01-05, 1d\n");
  ASSERT_TRUE(c.has_value());
  EXPECT_FALSE(c->date_lookup);
  c = scheduled("gantt\ndateFormat X\nA :a, 1704067200, 1d\n");
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(day(c->tasks[0]), "2024-01-01");  // seconds
  c = scheduled("gantt\ndateFormat x\nA :a, 1704153600000, 1d\n");
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(day(c->tasks[0]), "2024-01-02");  // milliseconds
}

TEST(GanttScheduler, InvalidDatesAndTheFallbackGrammar) {
  auto c = scheduled("gantt\ndateFormat YYYY-MM-DD\nA :a,   next tuesday , 1d\n");
  ASSERT_FALSE(c.has_value());
  EXPECT_EQ(c.error().message, "Invalid date:next tuesday");
  EXPECT_EQ(c.error().code, 1);
  // parse_fallback_date takes no format. A time zone shifts the result to UTC: 10:30 at +02:00 is
  // 08:30, and 10:00 EST, five hours behind, is 15:00. The slashed date, the time with no date and
  // 13:00 with pm are refused.
  const std::pair<const char*, const char*> cases[] = {
      {"2024-03-05T10:30", "2024-03-05T10:30:00+00:00"},
      {"2024-03-05T10:30+02:00", "2024-03-05T08:30:00+00:00"},
      {"March 5 2024", "2024-03-05T00:00:00+00:00"},
      {"5 Mar 2024 3:15 pm", "2024-03-05T15:15:00+00:00"},
      {"3/5/2024", "Invalid Date"},
      {"2024-03-05 10:00 EST", "2024-03-05T15:00:00+00:00"},
      {"Tue (comment) 5 March 24", "Invalid Date"},
      {"5 March 24", "2024-03-05T00:00:00+00:00"},
      {"12:00", "Invalid Date"},
      {"13:00 pm 2024-01-01", "Invalid Date"},
  };
  for (auto [in, want] : cases) EXPECT_EQ(*format_date(parse_fallback_date(in), ""), want) << in;
}

TEST(GanttScheduler, UnresolvableChainWithLongTasksEndsAtTheWorkLimit) {
  // A cycle that never resolves (all 11 passes run) plus long tasks whose
  // days are looked up by date text.
  std::string text = "gantt\ndateFormat YYYY-MM-DD\nexcludes 2030-01-01\n";
  for (int i = 0; i < 12; ++i)
    text += "T" + std::to_string(i) + " :t" + std::to_string(i) + ", after t" + std::to_string((i + 1) % 12) +
            ", 1d\n";
  for (int i = 0; i < 8; ++i) text += "Long :l" + std::to_string(i) + ", 2024-01-01, 9000d\n";
  auto c = scheduled(text);
  ASSERT_FALSE(c.has_value());
  EXPECT_EQ(c.error().message, "The gantt chart takes too much work to schedule.");
  EXPECT_EQ(c.error().code, 0);
}

TEST(GanttRender, ThroughTheCompileEntry) {
  auto r = compile_diagram("gantt\n", "", 0);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->width, 17);
  EXPECT_EQ(r->height, 17);
  r = compile_diagram(
      "---\ntitle: From front matter\n---\ngantt\ndateFormat YYYY-MM-DD\nA :a, 2024-01-01, 3d\n"
      "click a href \"https://example.com\"\n",
      R"({"now": 1704153600000})", 0);
  ASSERT_TRUE(r.has_value());
  EXPECT_NE(r->svg.find("From front matter"), std::string::npos);
  // now is 2 January 2024, inside the task's span of 1 to 4 January, so the marker is drawn.
  EXPECT_NE(r->svg.find("orvane-today"), std::string::npos);
  EXPECT_NE(r->svg.find("<a href=\"https://example.com/\""), std::string::npos);
  ASSERT_EQ(r->issues.size(), 1u);
  EXPECT_EQ(r->issues[0].first, "https://example.com/");
  r = compile_diagram("gantt\ntodayMarker off\ndateFormat YYYY-MM-DD\nA :a, 2024-01-01, 3d\n",
                      R"({"now": 1704153600000})", 0);
  EXPECT_EQ(r->svg.find("orvane-today"), std::string::npos);
  r = compile_diagram("gantt\ntodayMarker stroke:red\ndateFormat YYYY-MM-DD\nA :a, 2024-01-01, 3d\n",
                      R"({"now": 1704153600000})", 0);
  EXPECT_NE(r->svg.find("stroke:red"), std::string::npos);
  EXPECT_EQ(r->svg.find("Z\" fill=\"var(--_c)\""), std::string::npos);
  // A millisecond interval over twenty years is dropped before its range runs.
  r = compile_diagram("gantt\ntickInterval 1millisecond\ndateFormat YYYY-MM-DD\nA :a, 2000-01-01, 20y\n", "",
                      0);
  ASSERT_TRUE(r.has_value());
  // Twenty years hold about 631 billion milliseconds. With that interval dropped the axis still
  // has labels, here a date for the first day.
  EXPECT_NE(r->svg.find(">2000-01-01<"), std::string::npos);
}

TEST(GanttRender, SectionStylesAndCompactRows) {
  auto r = compile_diagram(
      "---\nconfig:\n  gantt:\n    numberSectionStyles: 3\n---\ngantt\ndateFormat YYYY-MM-DD\n"
      "section A\na :2024-01-01, 1d\nsection B\nb :1d\nsection C\nc :1d\nsection D\nd :1d\n",
      "", 0);
  ASSERT_TRUE(r.has_value());
  EXPECT_NE(r->svg.find("orvane-section orvane-section-2"), std::string::npos);
  // The style number is the section index modulo 3, so A to D get 0, 1, 2 and 0. The prefix is 30
  // characters long, and 31 takes in one digit.
  const auto last = r->svg.rfind("orvane-section orvane-section-");
  EXPECT_EQ(r->svg.substr(last, 31), "orvane-section orvane-section-0");
  // a covers 1 to 3 January, b 2 to 4 and c 3 to 5. b overlaps a and needs a second row, but c
  // starts as a ends and can share the first.
  r = compile_diagram(
      "---\ndisplayMode: compact\n---\ngantt\ndateFormat YYYY-MM-DD\nsection S\n"
      "a :2024-01-01, 2d\nb :2024-01-02, 2d\nc :2024-01-03, 2d\n",
      "", 0);
  ASSERT_TRUE(r.has_value());
  // Two rows of 30: the section band is 60 high.
  EXPECT_NE(r->svg.find("height=\"60\""), std::string::npos);
}

// In compact mode "One" ends the day "Three" starts, in one row: the two
// bars are drawn with a gap between them.
TEST(GanttRender, CompactBarsMeetingEndToEndStayApart) {
  std::ifstream in(OSTREL_TEST_MODULE_DIR "/tests/gantt/data/compact.txt", std::ios::binary);
  std::ostringstream source;
  source << in.rdbuf();
  auto r = compile_diagram(source.str(), "", 0);
  ASSERT_TRUE(r.has_value());
  std::map<std::string, testing::Box> bars;
  for (const char* id : {"t1", "t2", "t3"}) {
    const auto at = r->svg.find("data-id=\"" + std::string(id) + "\"");
    ASSERT_NE(at, std::string::npos) << id;
    // The SVG is cut at the task's data-id, so the first rect after that point is taken as the
    // task's bar.
    bars[id] = testing::rect_box(testing::tags(r->svg.substr(at), "rect").front());
  }
  EXPECT_NEAR(bars["t1"].top, bars["t3"].top, 0.01);  // one row
  EXPECT_GE(bars["t3"].left - bars["t1"].right, 3);
  // A bar that meets nothing keeps its full length: Two spans two days.
  EXPECT_NEAR(bars["t2"].right - bars["t2"].left, bars["t3"].right - bars["t1"].right - 2, 0.01);
}

// A chart timed in seconds since the epoch ("X"): starts, ends and `after`
// all on one scale, so bars stand where their numbers say.
TEST(GanttRender, EpochSecondsPlaceStartsAndEnds) {
  for (const char* format : {"X", "x"}) {
    // The same instants are written in seconds for X and in milliseconds for x, so 27 becomes 27
    // or 27000 and both charts must place their bars alike.
    const double unit = std::string_view(format) == "X" ? 1 : 1000;
    auto n = [&](int seconds) { return std::to_string(static_cast<long long>(seconds * unit)); };
    const std::string source = std::string("gantt\ndateFormat ") + format + "\naxisFormat %s\nsection CI\n" +
                               "a :t1, " + n(0) + ", " + n(27) + "\nb :t2, " + n(27) + ", " + n(29) +
                               "\nc :t3, " + n(56) + ", " + n(249) + "\nd :t4, after t2, 10s\n";
    auto r = compile_diagram(source, "", 0);
    ASSERT_TRUE(r.has_value()) << r.error().message;
    std::map<std::string, testing::Box> bars;
    for (const char* id : {"t1", "t2", "t3", "t4"}) {
      const auto at = r->svg.find("data-id=\"" + std::string(id) + "\"");
      ASSERT_NE(at, std::string::npos) << id;
      bars[id] = testing::rect_box(testing::tags(r->svg.substr(at), "rect").front());
    }
    // t1 runs from 0 to 27 seconds, so its left edge is the origin and its width over 27 is the
    // scale the other bars are measured by.
    const double origin = bars["t1"].left;
    const double per_second = (bars["t1"].right - origin) / 27;
    // A scale near zero would put the bars on top of each other and let the position checks pass
    // whatever the times were.
    ASSERT_GT(per_second, 0.5) << format;
    auto expect_bar = [&](const char* id, double start, double end) {
      EXPECT_NEAR(bars[id].left, origin + start * per_second, 0.05) << format << " " << id;
      EXPECT_NEAR(bars[id].right, origin + end * per_second, 0.05) << format << " " << id;
    };
    expect_bar("t2", 27, 29);
    expect_bar("t3", 56, 249);
    // t4 starts at the end of t2, 29, and its 10s is a duration in both formats, hence 39.
    expect_bar("t4", 29, 39);
  }
}

}  // namespace
}  // namespace orvane::diagrams::gantt
