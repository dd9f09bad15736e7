/*
 * Tests the timeline diagram from grammar to drawing. The grammar tests read the model returned by
 * parse_timeline, or compile broken sources and check the error. The render tests compile whole
 * sources, often with a maxWidth in the options, and check the size, class names and boxes of the
 * SVG. node_boxes takes the period and event rectangles out of the markup and overlapping compares
 * them in pairs, so both depend on how those rectangles are written.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "../chart_test_util.h"
#include "diagrams/timeline/timeline.h"

namespace orvane::diagrams::timeline {
namespace {

using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

TEST(TimelineGrammar, Statements) {
  // The second argument is a fallback title: the title statement wins over "front" here, while "T"
  // is used at the end of this test, where the source has no title.
  auto m = parse_timeline(
      "timeline\n  title Plans\n  2021 : Launch : Review\n  : 10:30 meeting\n  section: A\n  section\n  Q3 : "
      "x\n"
      "  accTitle Planning\n  accTitle: Acc  \n  accDescr {\n   a\n\n     b\n  }\n",
      std::string("front"));
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_EQ(m->title, "Plans");
  EXPECT_EQ(m->direction, "LR");
  ASSERT_EQ(m->periods.size(), 3u);
  EXPECT_EQ(m->periods[0].text, "2021 ");
  // A line that opens with a colon adds an event to the current period. The colon in "10:30" has
  // no blank after it and does not split the text. Blanks before a separating colon are kept, as
  // in "Launch ".
  EXPECT_EQ(m->periods[0].events, (std::vector<std::string>{"Launch ", "Review", "10:30 meeting"}));
  EXPECT_EQ(m->periods[0].section_index, kNoSection);
  // "section:" is a period; a bare "section" takes the next line, up to
  // the colon, as its name.
  EXPECT_EQ(m->periods[1].text, "section");
  EXPECT_EQ(m->periods[1].events, (std::vector<std::string>{"A", "x"}));  // a section holds no events
  ASSERT_EQ(m->sections, (std::vector<std::string>{"  Q3 "}));
  // Without its colon the keyword is no accessibility statement, so the line becomes a period; the
  // next source line, with the colon, sets acc_title.
  EXPECT_EQ(m->periods[2].text, "accTitle Planning");
  EXPECT_EQ(m->periods[2].section_index, 0u);
  EXPECT_EQ(m->periods[2].section, "  Q3 ");
  EXPECT_EQ(m->acc_title, "Acc");
  // The block loses its indentation and its blank line.
  EXPECT_EQ(m->acc_descr, "a\nb");

  EXPECT_EQ(parse_timeline("timeline LR\n", std::nullopt)->direction, "LR");
  EXPECT_EQ(parse_timeline("timeline td\n", std::nullopt)->direction, "TD");
  EXPECT_EQ(parse_timeline("timeline\n", std::string("T"))->title, "T");
}

TEST(TimelineGrammar, Errors) {
  // tail is only the end of the message; the start, which holds the line number, is checked by its
  // fixed prefix.
  struct Case {
    const char* src;
    const char* tail;
  };
  const Case cases[] = {
      {"timeline_lr\n", "Expecting 'timeline', 'timeline_lr', 'timeline_td', got 'period'"},
      {"timelines\n", "got 'period'"},
      {"timeline\n10:30 : Standup\n", "got 'INVALID'"},
      {"timeline\n2020\ntimeline\n", "'section', 'period', 'event', got 'timeline'"},
      {"timeline\naccDescr {\n open\n", "got '1'"},
  };
  for (const Case& c : cases) {
    auto r = compile(c.src);
    ASSERT_FALSE(r) << c.src;
    EXPECT_EQ(r.error().code, kErrorParse) << c.src;
    EXPECT_TRUE(r.error().message.starts_with("Parse error on line ")) << r.error().message;
    EXPECT_TRUE(r.error().message.ends_with(c.tail)) << r.error().message;
  }
  // An event with no period to join is reported as a content error, not a parse error, and its
  // message names no line.
  auto r = compile("timeline\n: lonely event\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "An event needs a time period before it.");
  EXPECT_EQ(r.error().code, kErrorContent);
  EXPECT_EQ(r.error().kind, "timeline");
}

struct Box {
  double x, y, w, h;
};

// The pattern needs the rect right after the node's opening tag, with x, y, width and height first
// and in this order. A node written otherwise is left out without an error, so callers should
// check the number of boxes or nodes as well.
std::vector<Box> node_boxes(const std::string& svg) {
  static const std::regex re(
      R"re(class="orvane-node orvane-(?:period|event)"[^>]*><rect x="([-0-9.]+)" y="([-0-9.]+)" width="([0-9.]+)" height="([0-9.]+)")re");
  std::vector<Box> out;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  return out;
}

// The comparisons are strict, so boxes that only touch do not count: one from 0 to 10 and one from
// 10 to 20 are apart.
bool overlapping(const std::vector<Box>& boxes) {
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const Box &a = boxes[i], &b = boxes[j];
      if (a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h) return true;
    }
  return false;
}

constexpr const char* kRelease =
    "timeline\n"
    "    title Release plan &amp; history\n"
    "    accDescr: Our releases\n"
    "    section 2024\n"
    "      Q1 : Beta opens : First 100 users\n"
    "      Q2 : Public launch\n"
    "    section 2025\n"
    "      Q1 : Mobile apps : Offline mode : Sync #9829;\n"
    "      Q3 : Enterprise plan with single sign-on and audit logs\n"
    "    section Later\n";

TEST(TimelineRender, ReleasePlanBothArrangements) {
  for (const char* opts : {"{}", R"({"maxWidth":400})"}) {
    for (const std::string head : {"timeline\n", "timeline TD\n"}) {
      // Cuts off the first 9 characters, "timeline" and its line feed, so that either header can
      // take their place.
      const std::string src = head + std::string(kRelease).substr(9);
      auto r = compile(src, opts);
      ASSERT_TRUE(r) << r.error().message;
      std::string text;
      ASSERT_TRUE(well_formed(r->svg, &text)) << r->svg;
      // The labels are searched in the text that well_formed hands back, not in the markup, so
      // "&amp;" is expected as "&" and "#9829;" as the heart U+2665.
      for (const char* label : {"Release plan & history", "Beta opens", "First 100 users", "Public launch",
                                "Mobile apps", "Offline mode", "Sync \u2665", "2024", "2025", "Later", "Q3"})
        EXPECT_NE(text.find(label), std::string::npos) << label << " in " << head << opts;
      // The long event may wrap, so a single word is searched instead of the whole text.
      EXPECT_NE(text.find("single"), std::string::npos);
      // The closing quote in the search text keeps longer class names from being counted. The
      // periods are Q1, Q2, Q1 and Q3, and their events add up as 2 + 1 + 3 + 1 = 7. "Later" has
      // no periods but still counts as a section.
      EXPECT_EQ(count_of(r->svg, "orvane-period\""), 4u);
      EXPECT_EQ(count_of(r->svg, "orvane-event\""), 7u);
      EXPECT_EQ(count_of(r->svg, "orvane-section\""), 3u);
      EXPECT_FALSE(overlapping(node_boxes(r->svg))) << r->svg;
      EXPECT_EQ(count_of(r->svg, "<desc"), 1u);
    }
  }
}

TEST(TimelineRender, Geometry) {
  // Nothing to draw: a 2 x padding square without an axis.
  auto empty = compile("timeline\n");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->width, 16);
  EXPECT_EQ(empty->height, 16);
  EXPECT_EQ(count_of(empty->svg, "orvane-axis"), 0u);

  // Vertical with maxWidth 400: period text width 109, so boxes 133 wide,
  // events 179 + 24.
  auto v = compile("timeline TD\n2020 : a\n", R"({"maxWidth":400})");
  ASSERT_TRUE(v);
  EXPECT_NE(v->svg.find("width=\"133\""), std::string::npos);
  EXPECT_NE(v->svg.find("width=\"203\""), std::string::npos);

  // A long word widens the columns up to 216 (boxes 240), then breaks.
  auto wide = compile("timeline\nSupercalifragilisticexpi\n");
  ASSERT_TRUE(wide);
  EXPECT_NE(wide->svg.find("width=\"240\""), std::string::npos);
  auto broken = compile("timeline\nSupercalifragilisticexpialidocious\n");
  ASSERT_TRUE(broken);
  EXPECT_NE(broken->svg.find("width=\"240\""), std::string::npos);
  EXPECT_GE(count_of(broken->svg, "<tspan"), 2u);

  // Every period box has the tallest one's height.
  auto tall = compile("timeline\nA\nA long period text that wraps onto several lines\n");
  ASSERT_TRUE(tall);
  const auto boxes = node_boxes(tall->svg);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].h, boxes[1].h);
  // Equal heights would also result if both texts took one line, so a minimum is checked too.
  EXPECT_GT(boxes[0].h, 40);
}

TEST(TimelineRender, Colours) {
  // Without sections the periods take series colours one by one, so the second has series 2 until
  // disableMulticolor turns that off.
  auto plain = compile("timeline\nA\nB\n");
  ASSERT_TRUE(plain);
  EXPECT_NE(plain->svg.find("orvane-series-2"), std::string::npos);
  auto mono = compile("---\nconfig:\n  timeline:\n    disableMulticolor: true\n---\ntimeline\nA\nB\n");
  ASSERT_TRUE(mono) << mono.error().message;
  EXPECT_EQ(mono->svg.find("orvane-series-2"), std::string::npos);
  // Periods before the first section are muted once sections exist; an
  // empty section still draws its header.
  auto mixed = compile("timeline\nA\nsection S\nsection T\nB\n");
  ASSERT_TRUE(mixed);
  EXPECT_NE(mixed->svg.find("fill=\"var(--_m)\""), std::string::npos);
  EXPECT_EQ(count_of(mixed->svg, "orvane-section\""), 2u);
}

TEST(TimelineRender, NarrowPagesGetTheVerticalArrangement) {
  const std::string src = "timeline\nA : a\nB : b\nC : c\nD : d\n";
  auto wide = compile(src);
  ASSERT_TRUE(wide);
  EXPECT_GT(wide->width, wide->height);
  // The source names no direction, so the change of arrangement comes from maxWidth alone.
  auto narrow = compile(src, R"({"maxWidth":500})");
  ASSERT_TRUE(narrow);
  EXPECT_EQ(wide->width, 800);
  EXPECT_EQ(narrow->width, 500);  // periods under each other, events beside them
  EXPECT_GT(narrow->height, wide->height);
  // With autoDirection off the wide arrangement stays, even though its 800 exceed the 500 asked
  // for.
  auto kept = compile(src, R"({"maxWidth":500,"autoDirection":false})");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->width, wide->width);
  auto above = compile(src, R"({"maxWidth":700})");  // not below the breakpoint
  ASSERT_TRUE(above);
  EXPECT_EQ(above->width, wide->width);
}

}  // namespace
}  // namespace orvane::diagrams::timeline
