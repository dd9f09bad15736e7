/*
 * Tests fishbone diagrams from the indented outline to the drawing. The grammar tests call the
 * parser and follow child indexes through the flat node list, while the render tests compile and
 * count classes and path data in the SVG. The same chart is also compiled for a narrow page, where
 * an outline takes the place of the fishbone.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "../chart_test_util.h"
#include "diagrams/ishikawa/ishikawa.h"

namespace orvane::diagrams::ishikawa {
namespace {

using orvane::testing::chart_data_file;
using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

// Returns an empty model on failure, because ASSERT cannot be used in a function that returns a
// value. A caller that indexes the nodes has to check for that first.
IshikawaModel parsed(const std::string& src) {
  auto m = parse_ishikawa(src, std::nullopt);
  EXPECT_TRUE(m) << src << ": " << (m ? "" : m.error().message);
  return m ? *m : IshikawaModel{};
}

std::vector<std::string> texts(const IshikawaModel& m, const std::vector<std::size_t>& ids) {
  std::vector<std::string> out;
  for (std::size_t id : ids) out.push_back(m.nodes[id].text);
  return out;
}

TEST(IshikawaGrammar, Trees) {
  auto m = parsed(
      "ishikawa Effect\n    Cat A\n      cause 1\n  Cat B\nCat C\n\n  %% note\n      cause 2\n    Cat D\n");
  ASSERT_FALSE(m.nodes.empty());
  EXPECT_EQ(m.nodes[0].text, "Effect");
  // Base indent 4: indents 2 and 0 still count as categories.
  EXPECT_EQ(texts(m, m.nodes[0].children), (std::vector<std::string>{"Cat A", "Cat B", "Cat C", "Cat D"}));
  // Nodes are numbered in source order, with blank and comment lines left out: Effect 0, Cat A 1,
  // cause 1 2, Cat B 3, Cat C 4.
  EXPECT_EQ(texts(m, m.nodes[1].children), (std::vector<std::string>{"cause 1"}));
  EXPECT_EQ(texts(m, m.nodes[4].children), (std::vector<std::string>{"cause 2"}));

  EXPECT_EQ(parsed("ISHIKAWA\nE\n").nodes.size(), 1u);
  EXPECT_EQ(parsed("%% lead\n\nishikawa-beta\nE\n").nodes.size(), 1u);
  // Tabs count one each: a tab under four spaces is no deeper.
  auto tabs = parsed("ishikawa\nE\n    A\n\tB\n\t\t\t\t\tC\n");
  EXPECT_EQ(texts(tabs, tabs.nodes[0].children), (std::vector<std::string>{"A", "B"}));
  // Five tabs count as 5, deeper than the base indent of 4, so C becomes a child of B.
  EXPECT_EQ(texts(tabs, tabs.nodes[2].children), (std::vector<std::string>{"C"}));

  // Deep outlines keep every level without recursion.
  std::string deep = "ishikawa\nE\n";
  // Each line is one space deeper than the last, which gives a single chain of 3000 nodes under
  // the effect. The spaces alone come to about 4.5 million characters, hence the raised limit
  // below.
  for (int i = 0; i < 3000; ++i) deep += std::string(static_cast<std::size_t>(i + 1), ' ') + "n\n";
  auto d = parsed(deep);
  EXPECT_EQ(d.nodes.size(), 3001u);
  // The last node is at index 3000, so the one before it must have exactly one child.
  EXPECT_EQ(d.nodes[2999].children.size(), 1u);
  auto drawn = compile(deep, R"({"limit":10000000})");
  ASSERT_TRUE(drawn) << drawn.error().message;
  auto outline = compile(deep, R"({"limit":10000000,"maxWidth":300})");
  ASSERT_TRUE(outline);
}

TEST(IshikawaGrammar, Errors) {
  struct Case {
    const char* src;
    const char* tail;
  };
  const Case cases[] = {
      {"ishikawa", "Expecting 'SPACELINE', 'SPACELIST', 'TEXT', got 'EOF'"},
      {"ishikawa\n\nEffect\n", "Expecting 'SPACELINE', 'NL', 'EOF', got 'TEXT'"},
      {"ishikawa\nEffect\n  ishikawa\n", "Expecting 'SPACELINE', 'NL', 'EOF', 'TEXT', got 'ISHIKAWA'"},
      {"ishikawa\nEffect\nishikawa\n", "Expecting 'SPACELINE', 'SPACELIST', 'TEXT', got 'ISHIKAWA'"},
  };
  for (const Case& c : cases) {
    auto r = compile(c.src);
    ASSERT_FALSE(r) << c.src;
    EXPECT_EQ(r.error().code, kErrorParse);
    // The tail names the tokens allowed at that point, so the rows tell apart the parser states
    // after the header, after a blank line and after an indented line.
    EXPECT_TRUE(r.error().message.ends_with(c.tail)) << r.error().message;
  }
  auto first = parse_ishikawa("ishikawas\n", std::nullopt);
  ASSERT_FALSE(first);
  EXPECT_TRUE(first.error().message.ends_with("Expecting 'SPACELINE', 'ISHIKAWA', got 'TEXT'"));
  auto after_blank = parse_ishikawa("\n\nE\n", std::nullopt);
  ASSERT_FALSE(after_blank);
  EXPECT_TRUE(after_blank.error().message.ends_with("Expecting 'SPACELINE', 'NL', 'ISHIKAWA', got 'TEXT'"));
}

TEST(IshikawaRender, Fishbone) {
  auto r = compile(chart_data_file("ishikawa", "welding.txt"));
  ASSERT_TRUE(r) << r.error().message;
  std::string text;
  ASSERT_TRUE(well_formed(r->svg, &text));
  for (const char* t : {"Defective welds", "Machine", "Worn electrode tips", "Sensor not calibrated",
                        "Method", "Humidity", "Gauge out of date"})
    EXPECT_NE(text.find(t), std::string::npos) << t;
  // The closing quote is part of the search, so longer class names with the same beginning do not
  // count.
  EXPECT_EQ(count_of(r->svg, "orvane-ishikawa-category\""), 6u);
  // Causes deeper than two levels are muted.
  EXPECT_EQ(count_of(r->svg, "fill=\"var(--_m)\""), 2u);
  // The first two categories share the attachment point, one on each side.
  EXPECT_EQ(count_of(r->svg, "orvane-marker\" d=\"M-34,0"), 2u);

  auto codes = compile("ishikawa\nHeat #9829;\n  Cause #quot;A#quot;\n    Deep #amp; deeper\n");
  ASSERT_TRUE(codes);
  std::string coded;
  ASSERT_TRUE(well_formed(codes->svg, &coded));
  // Codes such as `#quot;` become characters in the text, and the SVG must still be well formed
  // with them in it.
  for (const char* t : {"Heat \u2665", "Cause \"A\"", "Deep & deeper"})
    EXPECT_NE(coded.find(t), std::string::npos) << t;

  auto alone = compile("ishikawa\nJust the effect\n");
  ASSERT_TRUE(alone);
  // With no categories the spine is a stub 27 long; the pair A and B below moves its tail from -34
  // to -62.
  EXPECT_NE(alone->svg.find("d=\"M-34,0H-7\""), std::string::npos);
  EXPECT_EQ(count_of(alone->svg, "orvane-ishikawa-category"), 0u);
  auto two = compile("ishikawa\nE\n  A\n  B\n");
  EXPECT_NE(two->svg.find("d=\"M-62,0H-7\""), std::string::npos);
  // A category without causes has a bone of r + 14 = 38: its label sits
  // below that end.
  EXPECT_NE(two->svg.find("L-53,38"), std::string::npos) << two->svg;
}

TEST(IshikawaRender, NarrowPagesGetTheOutline) {
  const std::string src = chart_data_file("ishikawa", "welding.txt");
  auto wide = compile(src);
  auto narrow = compile(src, R"({"maxWidth":300})");
  ASSERT_TRUE(wide && narrow);
  EXPECT_LT(narrow->width, wide->width);
  EXPECT_LE(narrow->width, 300);
  EXPECT_EQ(count_of(narrow->svg, "orvane-ishikawa-cause\""), 12u);
  // Each item has one edge to its parent: 6 categories and 12 causes make 18.
  EXPECT_EQ(count_of(narrow->svg, "<path class=\"orvane-edge\""), 18u);
  EXPECT_NE(narrow->svg.find("rx=\"12\""), std::string::npos);
  // With `autoDirection` off the fishbone stays, even though it is wider than the page.
  EXPECT_EQ(compile(src, R"({"maxWidth":300,"autoDirection":false})")->width, wide->width);
}

}  // namespace
}  // namespace orvane::diagrams::ishikawa
