/*
 * Runs C4 source text through parse_c4_diagram and compares the filled model, or the error, with
 * what the statements should leave behind. The tests share no state, because the parse helper
 * starts from a new model on every call. Shapes, boundaries and relations are looked up by index
 * in order of first appearance. Boundary 0 is a root that exists without any statement, so the
 * first boundary written in a source is number 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "diagrams/c4/parser/c4.h"

namespace orvane::diagrams::c4 {
namespace {

// The added newline ends the last statement, which is why several cases in the Errors test report
// 'NEWLINE' and not 'EOF' at the end of their source.
std::expected<C4Diagram, CompileError> parse(const std::string& body) {
  C4Diagram d = new_c4_model();
  auto r = parse_c4_diagram(body + "\n", d);
  if (!r) return std::unexpected(r.error());
  return d;
}

TEST(C4Parser, ContextDiagram) {
  auto d = parse(
      "C4Context\ntitle System Context\naccTitle: Overview\naccDescr {\n  line one\n  line two\n}\n"
      "Enterprise_Boundary(b0, \"Bank\") {\n"
      "  Person(customer, \"Customer\", \"A customer\")\n"
      "  System(banking, \"Internet Banking\", $descr=\"Lets customers view accounts\")\n"
      "}\n"
      "System_Ext(mail, \"Mail\")\nSystemDb_Ext(mainframe, \"Mainframe\")\n"
      "Rel(customer, banking, \"Uses\")\nBiRel(banking, mail, \"Sends\")\nRel_Back(mainframe, banking, "
      "\"Feeds\")\n"
      "Rel(customer, banking, \"Uses daily\", \"HTTPS\")\n"
      "UpdateElementStyle(customer, $fontColor=\"red\", $bgColor=\"grey\")\n"
      "UpdateRelStyle(customer, banking, $textColor=\"blue\", $offsetY=\"-40\")\n"
      "UpdateLayoutConfig($c4ShapeInRow=\"3\", $c4BoundaryInRow=\"1\")");
  ASSERT_TRUE(d) << d.error().message;
  EXPECT_EQ(d->title, "System Context");
  EXPECT_EQ(d->acc_title, "Overview");
  // The lines of the braced description lose their indent and are joined by a newline, with none
  // at the end.
  EXPECT_EQ(d->acc_descr, "line one\nline two");
  EXPECT_EQ(d->diagram_type, "C4Context");
  ASSERT_EQ(d->shapes.size(), 4u);
  EXPECT_EQ(d->shapes[0].shape_kind, "person");
  EXPECT_EQ(d->shapes[0].descr, "A customer");
  EXPECT_EQ(d->shapes[0].font_color, "red");
  // The index points into boundaries: 1 is "Bank", while the mainframe, written after the closing
  // brace, is back at the root, 0.
  EXPECT_EQ(d->shapes[0].parent_boundary, 1u);
  EXPECT_EQ(d->shapes[1].descr, "Lets customers view accounts");
  EXPECT_EQ(d->shapes[3].shape_kind, "external_system_db");
  EXPECT_EQ(d->shapes[3].parent_boundary, 0u);
  ASSERT_EQ(d->boundaries.size(), 2u);
  EXPECT_EQ(d->boundaries[1].type, "ENTERPRISE");
  // A repeated pair updates the first relation.
  ASSERT_EQ(d->relations.size(), 3u);
  EXPECT_EQ(d->relations[0].label, "Uses daily");
  EXPECT_EQ(d->relations[0].techn, "HTTPS");
  EXPECT_EQ(d->relations[0].text_color, "blue");
  // The quoted "-40" is stored as a number.
  EXPECT_EQ(d->relations[0].offset_y, -40);
  EXPECT_EQ(d->relations[1].type, "birel");
  EXPECT_EQ(d->relations[2].type, "rel_b");
  EXPECT_EQ(d->shapes_per_row, 3);
  EXPECT_EQ(d->boundaries_per_row, 1);
}

TEST(C4Parser, DeploymentAndDynamic) {
  auto d = parse(
      "C4Deployment\nDeployment_Node(dc, \"Data centre\", \"Ubuntu\") {\n"
      "  Node_L(web, \"Web\") {\n    Container(api, \"API\", \"Go\")\n  }\n"
      "  Node_R(db, \"DB host\") {\n    ContainerDb(store, \"Store\", \"Postgres\")\n  }\n}\n"
      "Rel(api, store, \"Reads\")");
  ASSERT_TRUE(d) << d.error().message;
  // The root plus dc, web and db. The closing brace of web returns to dc, so db is a sibling of
  // web and takes store as its child.
  ASSERT_EQ(d->boundaries.size(), 4u);
  EXPECT_EQ(d->boundaries[1].node_type, "node");
  EXPECT_EQ(d->boundaries[2].node_type, "nodeL");
  EXPECT_EQ(d->boundaries[2].parent_boundary, 1u);
  EXPECT_EQ(d->boundaries[3].node_type, "nodeR");
  EXPECT_EQ(d->shapes[1].parent_boundary, 3u);
  EXPECT_EQ(d->shapes[1].techn, "Postgres");
  auto dyn = parse("C4Dynamic\nContainer(a, \"A\")\nContainer(b, \"B\")\nRelIndex(1, a, b, \"calls\")");
  ASSERT_TRUE(dyn) << dyn.error().message;
  ASSERT_EQ(dyn->relations.size(), 1u);
  // The leading index of RelIndex is not taken for an end: from is a, not 1.
  EXPECT_EQ(dyn->relations[0].from, "a");
  EXPECT_EQ(dyn->relations[0].label, "calls");
}

TEST(C4Parser, ModelRules) {
  // A bare last argument runs to the next comma or the end of the text.
  auto d = parse(
      "C4Context\nPerson(a, \"A\")\nPerson(\"a\")\nPerson($alias=\"x\", \"L\")\nPerson(c, $label=\"Hi\")\n"
      "System_Boundary(\"b\") {\nPerson(q,,\"desc\")\n}\nRel(a, \"c\")");
  ASSERT_TRUE(d) << d.error().message;
  // Five Person statements leave four shapes, because the second one names a again and updates
  // shape 0. Its missing label then replaces the "A" set before.
  ASSERT_EQ(d->shapes.size(), 4u);
  EXPECT_EQ(d->shapes[0].label, "");
  EXPECT_EQ(d->shapes[0].descr, "");
  // A named $alias does not set the alias; it is kept as an extra attribute instead. $label, by
  // contrast, does set the label of the next shape.
  EXPECT_EQ(d->shapes[1].alias, "");
  EXPECT_EQ(d->shapes[1].extra_attributes, (std::vector<C4Attribute>{{"alias", "x"}}));
  EXPECT_EQ(d->shapes[2].label, "Hi");
  // The empty argument between the two commas keeps its place, so "desc" still lands in the
  // description.
  EXPECT_EQ(d->shapes[3].label, "");
  EXPECT_EQ(d->shapes[3].descr, "desc");
  // With an alias alone, the upper-case keyword becomes the label and the type is the lower-case
  // "system".
  EXPECT_EQ(d->boundaries[1].label, "SYSTEM");
  EXPECT_EQ(d->boundaries[1].type, "system");
  // Rel(a, "c") has two ends but no label: it adds no relation and raises no error.
  EXPECT_TRUE(d->relations.empty());
  // A boundary reopened inside itself keeps its parent: no cycle.
  auto self = parse("C4Context\nBoundary(b, \"B\") {\nBoundary(b, \"B\") {\nPerson(p, \"P\")\n}\n}");
  ASSERT_TRUE(self) << self.error().message;
  EXPECT_EQ(self->boundaries[1].parent_boundary, 0u);
  EXPECT_EQ(self->shapes[0].parent_boundary, 1u);
}

// Follows JavaScript's parseInt: leading space, a sign and a 0x prefix are accepted, reading stops
// at the first character that does not fit, and text without a digit gives NaN. So " 12px" is 12,
// and "0x" is NaN.
TEST(C4Parser, Numbers) {
  EXPECT_EQ(parse_js_int("0x1F"), 31);
  EXPECT_EQ(parse_js_int("-7abc"), -7);
  EXPECT_EQ(parse_js_int(" 12px"), 12);
  EXPECT_EQ(parse_js_int("4.5"), 4);
  for (const char* nan : {"+", "0x", "abc", ""}) EXPECT_TRUE(std::isnan(parse_js_int(nan))) << nan;
}

TEST(C4Parser, Errors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C4Context",
       "Expecting 'title', 'accDescription', 'acc_title', 'acc_descr', 'acc_descr_multiline_value', "
       "'PERSON', "
       "'REL', got 'EOF'"},
      {"C4Context\nPerson()", "Expecting 'STR', 'STR_KEY', 'ATTRIBUTE', 'ATTRIBUTE_EMPTY', got 'NEWLINE'"},
      {"C4Context\nPerson(a, $label=\"\")", "Expecting 'STR_VALUE', got 'NEWLINE'"},
      {"C4Context\nPerson(a, \"A\") %% note\nPerson(b, \"B\")", "Expecting 'NEWLINE', 'EOF', got 'PERSON'"},
      {"C4Context\nBoundary(b, \"B\") {}", "Expecting 'NEWLINE', got 'RBRACE'"},
      {"C4Context\nPerson(a, \"A\")\ndirection LR", "Expecting 'NEWLINE', 'EOF', got 'direction_lr'"},
      {"flowchart",
       "Expecting 'direction_tb', 'direction_bt', 'direction_rl', 'direction_lr', 'C4_CONTEXT', "
       "'C4_CONTAINER', 'C4_COMPONENT', 'C4_DYNAMIC', 'C4_DEPLOYMENT', got 'INVALID'"},
  };
  for (const auto& [src, want] : cases) {
    auto r = parse(src);
    ASSERT_FALSE(r) << src;
    EXPECT_EQ(r.error().code, 2);
    // This source already fails in the lexer, so its message is matched by its opening, and the
    // loop moves on before the comparison of endings.
    if (src == "flowchart") {
      EXPECT_TRUE(r.error().message.starts_with("Lexical error on line 1.")) << r.error().message;
      continue;
    }
    EXPECT_TRUE(r.error().message.ends_with(want)) << src << "\n" << r.error().message;
  }
  // The space before the parenthesis is enough to make this a lexical error.
  auto lex = parse("C4Context\nPerson (a)");
  ASSERT_FALSE(lex);
  EXPECT_TRUE(lex.error().message.starts_with("Lexical error on line 2. Unrecognized text."));
  // The pinned quirk: the text after a closing quote runs to the next comma.
  auto quirk = parse("C4Context\nPerson(a, \"b\" ), \"c\")");
  ASSERT_TRUE(quirk) << quirk.error().message;
  // The ) before the comma does not end the statement. It becomes the third argument, after a and
  // "b", and so the description.
  EXPECT_EQ(quirk->shapes[0].descr, ")");
}

}  // namespace
}  // namespace orvane::diagrams::c4
