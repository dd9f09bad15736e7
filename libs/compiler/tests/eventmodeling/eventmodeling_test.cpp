/*
 * Tests event-modeling charts at three depths: the parsed model, the errors of a failed compile,
 * and the finished SVG. The model tests parse through one helper and then compare frames, lanes
 * and flows by index. The SVG tests search the markup with string counts and a regex, so they
 * depend on exact class names, attribute order and number formatting. One source, kOrderFlow,
 * feeds the lane, drawing and narrow layout tests, so an edit to it can shift the expected values
 * in all three.
 */
#include <gtest/gtest.h>

#include <regex>

#include "../chart_test_util.h"
#include "diagrams/eventmodeling/eventmodeling.h"

namespace orvane::diagrams::eventmodeling {
namespace {

using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

EventModel parse_ok(const std::string& src) {
  // The sources in these tests mostly stop without a line break, so one is added here to end the
  // last statement.
  auto m = parse_eventmodeling(src + "\n", std::nullopt);
  EXPECT_TRUE(m.has_value()) << (m ? "" : m.error().message);
  // A failed parse is reported above but still yields an empty model, because a function that
  // returns a value can't use ASSERT. Callers that index should check a size first.
  return m ? *m : EventModel{};
}

// Six frames in four lanes. Frame 02 names the data block "order", which stands further down, and
// frame 06 carries its value inline, so both ways of giving data are covered.
constexpr const char* kOrderFlow = R"(eventmodeling
title Order flow
tf 01 ui Shop.Cart
tf 02 cmd PlaceOrder [[order]]
tf 03 evt Orders.OrderPlaced
tf 04 rmo OrderList ->> 03
tf 05 pcr Fulfilment
// a comment line
rf 06 evt Orders.OrderShipped `json` { "id": 1 }
data order {
    {
      "item": "book"
    }
}
note 03 {
  Placed orders are final
}
gwt 03 given cmd PlaceOrder when evt OrderPlaced then rmo OrderList
)";

// Both events, Y and Z, are fed by the one command before them, so a flow does not simply join
// neighbouring frames. The read model's arrow to 05, a reset frame further down, adds no flow, and
// neither does the reset frame itself: five frames give two flows.
TEST(EventModelingModel, ImplicitAndExplicitFlows) {
  EventModel m =
      parse_ok("eventmodeling\ntf 01 cmd X\ntf 02 evt Y\ntf 03 evt Z\ntf 04 rmo R ->> 05\nrf 05 evt Reset");
  ASSERT_EQ(m.flows.size(), 2u);
  EXPECT_EQ(m.flows[0].source, 0u);
  EXPECT_EQ(m.flows[0].target, 1u);
  EXPECT_EQ(m.flows[1].source, 0u);
  EXPECT_EQ(m.flows[1].target, 2u);
}

TEST(EventModelingModel, LanesContextsAndData) {
  EventModel m = parse_ok(kOrderFlow);
  ASSERT_EQ(m.frames.size(), 6u);
  std::vector<std::string> lanes;
  for (const auto& l : m.lanes) lanes.push_back(l.label);
  // Lanes are not in order of first use: Shop.Cart opens the source, yet UI/Automation stands
  // before UI/A: Shop.
  EXPECT_EQ(lanes, (std::vector<std::string>{"UI/Automation", "UI/A: Shop", "Command/Read Model",
                                             "Stream: Orders"}));
  // The part before the dot picks the lane and only the rest becomes the label: Orders.OrderPlaced
  // is "OrderPlaced" in "Stream: Orders".
  EXPECT_EQ(m.frames[2].label, "OrderPlaced");
  EXPECT_EQ(m.lanes[m.frames[2].lane].label, "Stream: Orders");
  // The data block replaces the inline value and loses its common indent.
  EXPECT_EQ(m.frames[1].data, "{\n  \"item\": \"book\"\n}");
  // The braces and the blank after the opening one go, but the blank before the closing one stays.
  EXPECT_EQ(m.frames[5].data, "\"id\": 1 ");
  EXPECT_EQ(m.frames[5].data_type, "json");
  EXPECT_EQ(m.notes.at(0).text, "Placed orders are final");
  // A specification keeps the bare name, without the entity type "evt" written before it.
  EXPECT_EQ(m.specs.at(0).when, std::vector<std::string>{"OrderPlaced"});
  EXPECT_EQ(m.title, "Order flow");
  // With two dots the name is not split, and the whole of it is the label.
  EXPECT_EQ(parse_ok("eventmodeling\ntf 02 evt a.b.c").frames[0].label, "a.b.c");
}

TEST(EventModelingModel, DataText) {
  EXPECT_EQ(dedent_data_text("'x'"), "x");
  // The value runs to the last closing brace, not to the first one that would balance, so the
  // inner brace stays in the text.
  EXPECT_EQ(dedent_data_text("{ \"a\": 1 } trailing }"), "\"a\": 1 } trailing ");
  // The smallest indent, four, is taken off both lines, which leaves b two deeper than a.
  EXPECT_EQ(dedent_data_text("{\n    a\n      b\n}"), "a\n  b");
  EXPECT_EQ(dedent_data_text("{ no close"), "");
  const auto w = hard_wrap_lines(std::string(100, 'a'), 48);
  // 100 characters at 48 a line make 48, 48 and 4.
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[2].size(), 4u);
}

TEST(EventModelingErrors, Messages) {
  struct Case {
    const char* src;
    const char* message;
    int code;
  } cases[] = {
      {"eventmodeling\ntf 01 cmd A\nrf 01 evt B", "Duplicate event modeling frame ID \"01\" on line 3", 1},
      {"eventmodeling\ntf 1234 evt X", "Expecting an entity type but found `4`.", 2},
      {"eventmodeling\ntf 01 cmd A `yaml` {x}", "Expecting a data type but found `yaml`.", 2},
      {"eventmodeling\neventmodeling",
       "Expecting a frame, an entity, a data block, a note, or a specification but found `eventmodeling`.",
       2},
  };
  // In the second case 123 is taken as the frame ID, and the 4 left over stands where an entity
  // type is due. Code 1 marks the duplicate ID, found in text that reads well, and code 2 marks
  // text the grammar rejects. The message is searched for, not compared whole, so other text may
  // surround it.
  for (const Case& c : cases) {
    auto r = compile(c.src);
    ASSERT_FALSE(r.has_value()) << c.src;
    EXPECT_NE(r.error().message.find(c.message), std::string::npos) << r.error().message;
    EXPECT_EQ(r.error().code, c.code) << c.src;
    EXPECT_EQ(r.error().kind, "eventmodeling");
  }
}

TEST(EventModelingErrors, DuplicateLineCountsCommentLines) {
  // The kind sees the comment lines, so the line is that of the source.
  auto r = compile("eventmodeling\n%% note\ntf 01 cmd A\nrf 01 evt B");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "Duplicate event modeling frame ID \"01\" on line 4");
  // The same source without the comment line, so the reported line drops by one.
  auto r2 = compile("eventmodeling\ntf 01 cmd A\nrf 01 evt B");
  ASSERT_FALSE(r2.has_value());
  EXPECT_EQ(r2.error().message, "Duplicate event modeling frame ID \"01\" on line 3");
}

TEST(EventModelingSvg, OrderFlowDiagram) {
  auto r = compile(kOrderFlow);
  ASSERT_TRUE(r.has_value()) << r.error().message;
  std::string text;
  // The text collected here is searched for the labels below, which keeps markup and attribute
  // values out of the match.
  ASSERT_TRUE(well_formed(r->svg, &text));
  for (const char* label : {"Order flow", "Cart", "PlaceOrder", "OrderPlaced", "Stream: Orders",
                            "Given  PlaceOrder", "Note · 03 OrderPlaced"})
    EXPECT_NE(text.find(label), std::string::npos) << label;
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-em-node "), 6u);
  EXPECT_NE(r->svg.find("<g class=\"orvane-em-node orvane-em-event orvane-em-reset\" data-id=\"06\">"),
            std::string::npos);
  EXPECT_EQ(count_of(r->svg, "fill-opacity=\"0.22\""), 5u);  // all but the UI frame
  EXPECT_GT(count_of(r->svg, "class=\"orvane-edge\""), 0u);
  // The pair of counts fixes the form of the attribute: the lane class ends it four times but is
  // never its whole value.
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-em-lane\""), 0u);
  EXPECT_EQ(count_of(r->svg, "orvane-em-lane\""), 4u);
  // Frame boxes never overlap.
  struct Box {
    double x0, y0, x1, y1;
  };
  std::vector<Box> boxes;
  // The rectangle must follow the opening group tag directly, with x, y, width and height in this
  // order, or the frame is not read.
  const std::regex rect(
      R"re(<g class="orvane-em-node[^>]*><rect x="([-\d.]+)" y="([-\d.]+)" width="([-\d.]+)" height="([-\d.]+)")re");
  for (auto it = std::sregex_iterator(r->svg.begin(), r->svg.end(), rect); it != std::sregex_iterator();
       ++it) {
    const double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
    boxes.push_back({x, y, x + std::stod((*it)[3]), y + std::stod((*it)[4])});
  }
  // Without this count a regex that matched nothing would let the overlap loop pass with no pairs
  // to compare.
  ASSERT_EQ(boxes.size(), 6u);
  // Two boxes are apart if one ends before the other begins on either axis. Shared borders are
  // allowed, since the comparison is "less or equal".
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j)
      EXPECT_TRUE(boxes[i].x1 <= boxes[j].x0 || boxes[j].x1 <= boxes[i].x0 || boxes[i].y1 <= boxes[j].y0 ||
                  boxes[j].y1 <= boxes[i].y0)
          << i << " overlaps " << j;
}

TEST(EventModelingSvg, FramesInOneLaneDoNotOverlap) {
  EventModel m = parse_ok("eventmodeling\ntf 01 cmd A\ntf 02 cmd B\ntf 03 evt C");
  auto r = render_eventmodeling(m, DiagramOptions{});
  // The lane header is 24 + 18 characters at 13 px; two frames of width 96
  // in one lane are 16 apart.
  EXPECT_NE(r.svg.find("x=\"172.4\" y="), std::string::npos);
  // 172.4 + 96 + 16 = 284.4: the first frame's left side, its width and the gap.
  EXPECT_NE(r.svg.find("x=\"284.4\" y="), std::string::npos);
}

}  // namespace
}  // namespace orvane::diagrams::eventmodeling

namespace orvane::diagrams::eventmodeling {
namespace {

// A maxWidth of 300 alone is enough to switch to the single column, where each frame is drawn as a
// card with a class of its own.
TEST(EventModelingNarrow, NarrowFrameGivesOneColumn) {
  auto wide = orvane::testing::compile(kOrderFlow);
  auto narrow = orvane::testing::compile(kOrderFlow, R"({"maxWidth":300})");
  ASSERT_TRUE(wide && narrow);
  EXPECT_LT(narrow->width, wide->width);
  EXPECT_TRUE(orvane::testing::well_formed(narrow->svg));
  EXPECT_EQ(orvane::testing::count_of(narrow->svg, "class=\"orvane-em-frame\""), 6u);
  // Cards are C = 300 - 16 - 24 wide.
  EXPECT_NE(narrow->svg.find("width=\"260\""), std::string::npos);
  // Off without autoDirection, or above the breakpoint.
  auto off = orvane::testing::compile(kOrderFlow, R"({"maxWidth":300,"autoDirection":false})");
  // 300 is over the breakpoint of 200, so the wide layout stays, at the same width as with no
  // maxWidth at all.
  auto above = orvane::testing::compile(kOrderFlow, R"({"maxWidth":300,"directionBreakpoint":200})");
  ASSERT_TRUE(off && above);
  EXPECT_EQ(off->width, wide->width);
  EXPECT_EQ(above->width, wide->width);
}

}  // namespace
}  // namespace orvane::diagrams::eventmodeling
