/*
 * Tests the treemap from number formats through grammar and layout to the SVG. The format tests
 * parse a spec and apply it to a value. The grammar tests read a model whose nodes lie in one
 * vector and refer to their children by index, and the layout test passes such a model to
 * layout_treemap. The render tests compile whole sources, two of them from the budget data file,
 * and check strings, counts and text positions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../chart_test_util.h"
#include "../svg_geometry.h"
#include "compiler/compiler.h"
#include "diagrams/treemap/treemap.h"

namespace orvane::diagrams::treemap {
namespace {

using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

// Each spec must first parse, then format its value. Unknown or incomplete specs are refused as a
// whole: ".2fx" fails although it starts with a valid ".2f".
TEST(TreemapFormat, Table) {
  struct Case {
    const char* spec;
    double value;
    const char* want;
  };
  // Rounding looks at the exact double, with ties going away from zero. 0.125 is exact and becomes
  // 0.13, and -1234.5 becomes -1,235, but 1.005 is stored slightly below its decimal value and
  // gives 1.00; 9.995 gives 9.99 for the same reason. Precision stops at 20 places, so ".25f" and
  // ".123f" give the same text. Fill and width are accepted without padding: "12,345.7" has 8
  // characters despite a width of 10.
  const Case cases[] = {
      {",", 1234567.891, "1,234,567.891"},
      {",", 1000, "1,000"},
      {",", 0.1 + 0.2, "0.3"},
      {"", 1e21, "1e+21"},
      {"d", 2.5, "3"},
      {",d", 1234.4, "1,234"},
      {".2f", 1.005, "1.00"},
      {".2f", 0.125, "0.13"},
      {".0%", 0.125, "13%"},
      {".1%", 1, "100.0%"},
      {".3e", 1234.5, "1.235e+3"},
      {"e", 0, "0.000000e+0"},
      {"~f", 2.5, "2.5"},
      {",.3~f", 1000, "1,000"},
      {"+$,d", 1234, "+$1,234"},
      {".25f", 1, "1.00000000000000000000"},
      {".123f", 1, "1.00000000000000000000"},
      {"*>10,.1f", 12345.67, "12,345.7"},
      {"$,.0f", -1234.5, "-$1,235"},
      {".1f", 0.05, "0.1"},
      {".3f", 1e-7, "0.000"},
      {",.2f", 123456789.125, "123,456,789.13"},
      {".2e", 9.995, "9.99e+0"},
      {",", std::numeric_limits<double>::infinity(), "Infinity"},
  };
  for (const Case& c : cases) {
    auto f = parse_value_format(c.spec);
    ASSERT_TRUE(f) << c.spec;
    EXPECT_EQ(format_treemap_value(c.value, *f), c.want) << c.spec << " " << c.value;
  }
  for (const char* bad : {".2fx", ".f", "abc", "%%"}) EXPECT_FALSE(parse_value_format(bad)) << bad;
  // From 1e21 on the exponent form is used and the number of places is ignored.
  EXPECT_EQ(to_fixed_text(1e21, 2), "1e+21");
  EXPECT_EQ(to_fixed_text(0.5, 0), "1");
  EXPECT_EQ(to_fixed_text(0.49, 0), "0");
}

TEST(TreemapGrammar, TreeAndValues) {
  auto m = parse_treemap(
      "treemap \"a\"\n  \"s1\"\n      \"s2\"\n    \"leaf\": 1,000\n  \"x\": .5\n   \"y\" , 5.\n  \"z\": .\n",
      std::nullopt);
  ASSERT_TRUE(m) << m.error().message;
  ASSERT_EQ(m->roots.size(), 1u);
  const TreemapNode& a = m->nodes[m->roots[0]];
  ASSERT_TRUE(a.children);
  ASSERT_EQ(a.children->size(), 4u);  // s1, x, y, z
  const TreemapNode& s1 = m->nodes[(*a.children)[0]];
  // "leaf" is indented by 4, less than s2 with 6 but more than s1 with 2, so it closes s2 and
  // lands in s1.
  ASSERT_EQ(s1.children->size(), 2u);  // the empty s2, then the leaf
  EXPECT_EQ(m->nodes[(*s1.children)[1]].value, 1000);
  EXPECT_EQ(m->nodes[(*a.children)[1]].value, 0.5);
  EXPECT_EQ(m->nodes[(*a.children)[2]].value, 5);
  // A lone point is accepted as a number without digits: the value is present, but it is NaN.
  EXPECT_TRUE(std::isnan(*m->nodes[(*a.children)[3]].value));
  // A deeper node after a leaf is the leaf's sibling.
  auto sib = parse_treemap("treemap\n\"s\"\n  \"l\": 1\n    \"m\": 2\n", std::nullopt);
  EXPECT_EQ(sib->nodes[sib->roots[0]].children->size(), 2u);
}

TEST(TreemapGrammar, Classes) {
  auto m = parse_treemap(
      "treemap\n\"a\": 1:::hot\n\"b\":::cold\nclassDef hot fill:red,stroke:blue\\,green;\n"
      "classDef hot color:white\n",
      std::nullopt);
  ASSERT_TRUE(m) << m.error().message;
  ASSERT_EQ(m->classes.size(), 1u);
  // The second classDef of the same name adds to the first instead of replacing it. The escaped
  // comma stays inside its value and does not start a new declaration.
  EXPECT_EQ(m->classes[0].declarations,
            (std::vector<std::string>{"fill:red", "stroke:blue,green", "color:white"}));
  // The node gets all three declarations although both classDef lines come after it, so styles
  // can't be settled while the node is being read.
  EXPECT_EQ(m->nodes[0].styles->size(), 3u);
  EXPECT_EQ(m->nodes[1].class_name, "cold");
  // An undefined class keeps its name on the node but brings no styles.
  EXPECT_FALSE(m->nodes[1].styles);
}

TEST(TreemapGrammar, Messages) {
  // The second string may stand anywhere in the message. A classDef without styles is not taken as
  // a definition, so the keyword itself is reported. A minus sign fits no token, which makes a
  // negative value a lexical error.
  const std::pair<const char*, const char*> cases[] = {
      {"treemap\n\"a\" :::x\n", "Expecting token of type 'STRING2' but found `:::`."},
      {"treemap\nclassDef ab fill:red\nfoo\n",
       "Expecting a node, a class definition, or a title but found `foo`."},
      {"treemap\nclassDef x\n", "Expecting a node, a class definition, or a title but found `classDef`."},
      {"treemap\n\"a\":\n", "Expecting token of type 'NUMBER2' but found end of input."},
      {"treemap\n\"a\":::\n", "Expecting token of type 'ID2'"},
      {"treemap\n\"a\": -1\n", "Lexical error on line 2"},
      {"treemap\n\"a\n", "Lexical error"},
      {"treemap\n\"a\": 1 \ntitle T\n", "Expecting token of type 'STRING2' but found `title T`."},
  };
  for (const auto& [src, needle] : cases) {
    auto r = compile(src);
    ASSERT_FALSE(r) << src;
    EXPECT_NE(r.error().message.find(needle), std::string::npos) << src << " -> " << r.error().message;
    EXPECT_EQ(r.error().code, 2);
  }
}

TEST(TreemapLayout, SquarifiedRows) {
  auto m = parse_treemap("treemap\n\"a\": 1\n\"b\": 1\n\"c\": 2\n\"z\": 0\n", std::nullopt);
  ASSERT_TRUE(m);
  const TreemapLayout l = layout_treemap(*m, 640, 400, 4);
  // "z" has the value 0 and gets no place in the order.
  ASSERT_EQ(l.order.size(), 3u);
  EXPECT_EQ(l.order[0], 2u);  // the largest first, equal values in source order
  EXPECT_EQ(l.order[1], 0u);
  auto one = parse_treemap("treemap\n\"only\": 3\n", std::nullopt);
  const TreemapLayout lo = layout_treemap(*one, 640, 400, 4);
  EXPECT_EQ(lo.cells[0].width, 640);
  EXPECT_EQ(lo.cells[0].height, 400);
  // Each value is 1 followed by 308 zeros, which a double can still hold, but the sum of 2e308
  // overflows to infinity. The layout must then be empty.
  auto huge =
      parse_treemap("treemap\n\"a\": 1" + std::string(308, '0') + "\n\"b\": 1" + std::string(308, '0') + "\n",
                    std::nullopt);
  EXPECT_TRUE(layout_treemap(*huge, 640, 400, 4).order.empty());
}

TEST(Treemap, RendersAndDeepTreesStayIterative) {
  auto empty = compile("treemap\n");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->svg.find("orvane-sections"), std::string::npos);
  // Builds 3000 nested sections, each indented one blank more, with a leaf at the bottom; a
  // recursive walk would need a stack frame per level. The blanks alone come to about 4.5 million
  // characters, and the limit option is set far above that.
  std::string deep = "treemap\n";
  for (int i = 0; i < 3000; ++i) deep += std::string(static_cast<std::size_t>(i), ' ') + "\"s\"\n";
  deep += std::string(3000, ' ') + "\"leaf\": 1\n";
  auto r = compile(deep, "{\"limit\": 1000000000}");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(well_formed(r->svg));
  auto off = compile("---\nconfig:\n  treemap:\n    showValues: false\n---\ntreemap\n\"a\": 12\n");
  EXPECT_EQ(off->svg.find("orvane-value"), std::string::npos);
}

TEST(Treemap, BudgetFixture) {
  auto r = compile(orvane::testing::chart_data_file("treemap", "budget.txt"));
  ASSERT_TRUE(r) << r.error().message;
  std::string text;
  ASSERT_TRUE(well_formed(r->svg, &text));
  for (const char* label :
       {"Department budget 2027", "Engineering", "Platform", "Compute", "$420,000", "Marketing"})
    EXPECT_NE(text.find(label), std::string::npos) << label;
  EXPECT_NE(r->svg.find("orvane-leaf warn"), std::string::npos);
  EXPECT_NE(r->svg.find("fill:#f96;stroke:#333;stroke-width:2px"), std::string::npos);
  EXPECT_EQ(count_of(r->svg, "orvane-section\""), 4u);
}

}  // namespace
}  // namespace orvane::diagrams::treemap

namespace orvane::diagrams::treemap {
namespace {

TEST(Treemap, SectionHeadersAndLeafTexts) {
  auto r = compile("treemap\n\"Group\"\n  \"a\": 1500\n  \"b\": 500\n");
  ASSERT_TRUE(r) << r.error().message;
  // The section fills the area; its header holds the name and the value.
  // Its text is chosen against the section's tint over the background.
  EXPECT_NE(
      r->svg.find("<text x=\"16\" y=\"27.9\" font-weight=\"var(--_hw)\" fill=\"color-contrast(color-mix(in "
                  "srgb,var(--orvane-series-1,color-mix(in srgb,var(--_fg) 100%,var(--_bg))) 12%,var(--_bg)) "
                  "vs var(--_fg), var(--_bg))\">Group</text>"),
      std::string::npos);
  EXPECT_NE(
      r->svg.find("<text class=\"orvane-value\" x=\"640\" y=\"27.2\" font-size=\"12\" text-anchor=\"end\""),
      std::string::npos);
  // The section has no number in the source; 2,000 is the sum of its leaves, 1500 + 500.
  EXPECT_NE(r->svg.find(">2,000</text>"), std::string::npos);
  EXPECT_NE(r->svg.find("class=\"orvane-value\" x=\""), std::string::npos);
  // A leaf too low for the smallest font shows no text.
  auto flat = compile("---\nconfig:\n  treemap:\n    nodeHeight: 1\n---\ntreemap\n\"a\": 1\n");
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->svg.find("<text"), std::string::npos);
}

// The budget (the treemap of the page of every kind): the narrow, tall
// "Operations" section, whose name would be cut short beside its value,
// shows the whole name and the value on a second header line, above its
// children; a section with room keeps both on one line.
TEST(TreemapRender, NameCutShortBesideItsValueGetsASecondHeaderLine) {
  const auto out = compile_diagram(orvane::testing::chart_data_file("treemap", "budget.txt"), "{}", 0);
  ASSERT_TRUE(out.has_value());
  const std::string& svg = out->svg;
  // Returns everything from the section's group to the end of the document, not just the section,
  // so only the first tags found in it belong to the section. A name that is not there makes
  // substr throw.
  const auto section = [&](const std::string& name) {
    return svg.substr(svg.find("data-id=\"" + name + "\"><rect"));
  };
  // Inside orvane, testing means orvane::testing, not the namespace of GoogleTest. The first two
  // texts are the name and then the value.
  const std::vector<std::string> ops = testing::tags(section("Operations"), "text");
  ASSERT_GE(ops.size(), 2u);
  // The whole name has to come before the first closing group tag; a match further on would belong
  // to something else.
  EXPECT_EQ(section("Operations").find("Operations</text>") < section("Operations").find("</g>"), true)
      << "the name is cut short";
  const double name_y = testing::attr_number(ops[0], "y"), value_y = testing::attr_number(ops[1], "y");
  // y grows downwards, so a distance of 12 or more puts the value on a line below the name.
  EXPECT_GE(value_y - name_y, 12);
  const auto support = svg.find("data-id=\"Support\"><rect");
  ASSERT_NE(support, std::string::npos);
  // Support is a child of Operations, and its box must start below the value's baseline with some
  // room to spare.
  EXPECT_GT(testing::rect_box(testing::tags(svg.substr(support), "rect").front()).top, value_y + 2);
  const std::vector<std::string> eng = testing::tags(section("Engineering"), "text");
  ASSERT_GE(eng.size(), 2u);
  // On a shared line the baselines may still differ a little, as with 27.9 and 27.2 in the test
  // before, so a distance of up to 1 is allowed.
  EXPECT_NEAR(testing::attr_number(eng[0], "y"), testing::attr_number(eng[1], "y"), 1);
}

}  // namespace
}  // namespace orvane::diagrams::treemap
