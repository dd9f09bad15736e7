/*
 * Tests the swimlane diagram at two levels. Whole sources go through compile_diagram and the SVG
 * is searched for markup, while AfterResolve builds render nodes by hand and calls
 * assign_default_lane on them. svg_of serves the first kind and also parses its result as XML, so
 * a test built on it fails on malformed output even when its own searches pass.
 */
#include "diagrams/swimlane/swimlane.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <string>

#include "compiler/compiler.h"

namespace orvane::diagrams::swimlane {
namespace {

std::string svg_of(std::string_view src) {
  auto out = compile_diagram(src, "{}", 0);
  EXPECT_TRUE(out.has_value()) << (out ? "" : out.error().message);
  if (!out) return {};
  xmlDoc* doc =
      xmlReadMemory(out->svg.data(), static_cast<int>(out->svg.size()), "x.svg", nullptr, XML_PARSE_NONET);
  EXPECT_NE(doc, nullptr) << "not well-formed";
  if (doc) xmlFreeDoc(doc);
  return out->svg;
}

TEST(Swimlane, LanesFromTopLevelSubgraphs) {
  const std::string src =
      "swimlane-beta TB\nsubgraph sales [Sales]\n  order[Take order] --> check{In stock?}\nend\n"
      "subgraph ops [Warehouse]\n  direction LR\n  pick[Pick items] --> ship[Ship]\nend\ncheck -->|yes| "
      "pick\n";
  const std::string svg = svg_of(src);
  EXPECT_NE(svg.find("aria-roledescription=\"swimlane\""), std::string::npos);
  EXPECT_NE(svg.find("class=\"orvane-cluster orvane-lane\" data-id=\"sales\""), std::string::npos);
  EXPECT_NE(svg.find("class=\"orvane-cluster orvane-lane\" data-id=\"ops\""), std::string::npos);
  EXPECT_EQ(svg.find("__swimlane_default"), std::string::npos);
  // A TB source must give no rotated group, while the LR source of the next test must give one.
  EXPECT_EQ(svg.find("rotate(-90"), std::string::npos);
  for (const char* label : {"Take order", "In stock?", "Pick items", "Ship", "yes", "Sales", "Warehouse"})
    EXPECT_NE(svg.find(label), std::string::npos) << label;
}

TEST(Swimlane, DefaultLaneAndBands) {
  // y is first named inside a and stays there; loose is in no subgraph, so it needs the default
  // lane.
  const std::string svg = svg_of("swimlane-beta LR\nsubgraph a [Team A]\nx --> y\nend\ny --> loose\n");
  EXPECT_NE(svg.find("data-id=\"__swimlane_default\""), std::string::npos);
  EXPECT_NE(svg.find("<g transform=\"rotate(-90 "), std::string::npos);
}

TEST(Swimlane, LaneIdIsEscaped) {
  const std::string svg = svg_of("swimlane-beta TB\nsubgraph a\"b [T]\nx\nend\n");
  // A raw quote would end the attribute after a; the XML parse in svg_of would fail on it too.
  EXPECT_EQ(svg.find("data-id=\"a\"b\""), std::string::npos);
}

TEST(Swimlane, AfterResolve) {
  std::vector<flowchart::RenderNode> nodes(3);
  nodes[0].id = "lane";
  nodes[0].is_cluster = true;
  nodes[0].direction = "LR";
  nodes[1].id = "in";
  nodes[1].parent = "lane";
  nodes[2].id = "out";
  // Works on the vector in place: the lane appended at index 3 takes in the parentless "out", and
  // "lane" loses its own direction.
  assign_default_lane(nodes);
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_FALSE(nodes[0].direction.has_value());
  EXPECT_EQ(nodes[1].parent, "lane");
  EXPECT_EQ(nodes[2].parent, std::string(kDefaultLane));
  EXPECT_TRUE(nodes[3].is_cluster);
  EXPECT_EQ(nodes[3].id, kDefaultLane);
  // With only "lane" and its child, no node is left over, so nothing is appended.
  std::vector<flowchart::RenderNode> all_in(nodes.begin(), nodes.begin() + 2);
  assign_default_lane(all_in);
  EXPECT_EQ(all_in.size(), 2u);
}

TEST(Swimlane, ErrorsMatchTheFlowchart) {
  auto a = compile_diagram("swimlane-beta TB\nA -->\n", "{}", 0);
  auto b = compile_diagram("flowchart TB\nA -->\n", "{}", 0);
  ASSERT_FALSE(a.has_value());
  ASSERT_FALSE(b.has_value());
  EXPECT_EQ(a.error().message, b.error().message);
  EXPECT_EQ(a.error().kind, "flowchart");
}

}  // namespace
}  // namespace orvane::diagrams::swimlane
