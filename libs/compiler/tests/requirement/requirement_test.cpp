/*
 * Tests requirement diagrams as tokens, as the parsed record, as error messages and as SVG. The
 * lexer and parser are called directly where their results can be compared piece by piece; errors
 * and drawings go through compile. Many cases turn on the lexer working differently inside style
 * and class lines than elsewhere, which decides the token names seen in the error texts. The
 * rendering tests also read box positions back out of the SVG to check the layout.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "../chart_test_util.h"
#include "diagrams/requirement/requirement.h"

namespace orvane::diagrams::requirement {
namespace {

using orvane::testing::chart_data_file;
using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

// Writes the token names in order with single spaces between them, so a whole token list can be
// compared as one string. The two end markers are left out, but line breaks and invalid tokens
// stay in. For example, a quoted name and an opening brace give qString STRUCT_START.
std::string kinds_of(std::string_view src) {
  std::string out;
  for (const RequirementToken& t : lex_requirement_diagram(src)) {
    if (t.kind == kEof || t.kind == kEnd) continue;
    if (!out.empty()) out += ' ';
    out += requirement_token_name(t.kind);
  }
  return out;
}

TEST(RequirementLexer, Tokens) {
  // Style and class lines are cut into small pieces such as ALPHA, COLON and MINUS, while other
  // lines yield whole strings. A character that fits nowhere becomes INVALID and ends the list,
  // which is why nothing follows the bracket in rgb(1). Keywords need care: requirements is
  // ordinary text because the word goes on, yet direction LR is recognised after text: and takes
  // the rest of that line with it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a - contains -> b", "unqString LINE CONTAINS END_ARROW_R unqString"},
      {"b <- copies - a", "unqString END_ARROW_L COPIES LINE unqString"},
      {"requirements test_1", "unqString"},
      {"Risk: HIGH", "RISK COLONSEP HIGH_RISK"},
      {"style r1 fill:#f9f,stroke-width:2px",
       "STYLE ALPHA ALPHA COLON BRKT ALPHA COMMA ALPHA MINUS ALPHA COLON ALPHA"},
      {"style r fill:rgb(1)", "STYLE ALPHA ALPHA COLON ALPHA INVALID"},
      {"\"quoted name\" {", "qString STRUCT_START"},
      {"x ; y", "unqString"},
      {"# note\nr", "NEWLINE unqString"},
      // CRLF: a line break token over both bytes; in a style line CR is invalid.
      {"a\r\nb", "unqString NEWLINE unqString"},
      {"class a b\r\n", "CLASS ALPHA ALPHA INVALID"},
      {"text: direction LR here\nx", "direction_lr NEWLINE unqString"},
  };
  for (const auto& [src, want] : cases) EXPECT_EQ(kinds_of(src), want) << src;
}

TEST(RequirementParser, RecordAndRules) {
  RequirementDiagram d;
  ASSERT_TRUE(
      parse_requirement_diagram("REQUIREMENTDIAGRAM\n"
                                "requirement r {\nrisk: low\nid: first\nid: second\n}\n"
                                "requirement r:::c {\nid: other\n}\n"
                                "element r {\ntype: sim\n}\n"
                                "classDef c fill:red, stroke:fill;color:red\n"
                                "style r,nobody,r color:blue\n"
                                "a - satisfies -> b\nb <- verifies - a\n",
                                d))
      << "parse";
  // Declaring r a second time adds no record. The values from the first declaration stay, so id
  // remains "first" rather than "second" or "other", but the class given the second time is still
  // added.
  ASSERT_EQ(d.requirements.size(), 1u);
  const Requirement& r = d.requirements[0];
  EXPECT_EQ(r.id, "first");
  EXPECT_EQ(r.risk, "Low");
  EXPECT_EQ(r.classes, (std::vector<std::string>{"default", "c"}));
  // classDef after the class: its declarations reach r; style stops at "nobody".
  EXPECT_EQ(r.css_styles, (std::vector<std::string>{"fill:red", "stroke:fill;color:red", "color:blue"}));
  // Only declarations that mention color are copied to the text styles, with fill inside them
  // turned into bgFill. That is why fill:red is absent here. The semicolon does not split a
  // declaration; the comma does.
  EXPECT_EQ(d.class_defs[0].text_styles, (std::vector<std::string>{"stroke:bgFill;color:red"}));
  // The element is also called r, but the style statement reaches the requirement of that name and
  // leaves the element alone.
  EXPECT_TRUE(d.elements[0].css_styles.empty());
  ASSERT_EQ(d.relationships.size(), 2u);
  // The arrow pointing left is stored the other way round, so both forms end up with a as source
  // and b as target.
  EXPECT_EQ(d.relationships[1].source, "a");
  EXPECT_EQ(d.relationships[1].target, "b");
}

TEST(RequirementParser, Errors) {
  // The expected lists follow the order in which the parser names its tokens, so they are compared
  // literally. A blank after the header keyword leaves no line break token for the parser. A word
  // such as high inside a text value is read as a risk level, and an empty quoted name yields no
  // string token, so the parser already sees the brace.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"requirementDiagram \nrequirement r {\n}\n", "Expecting 'NEWLINE', got 'REQUIREMENT'"},
      {"requirementDiagram\nrequirement r { id: 1 }\n", "Expecting 'NEWLINE', got 'ID'"},
      {"requirementDiagram\nrequirement r {\ntext: high priority\n}\n",
       "Expecting 'qString', 'unqString', got 'HIGH_RISK'"},
      {"requirementDiagram\nrequirement r {\ntext: a, b\n}\n", "Expecting 'NEWLINE', got 'COMMA'"},
      {"requirementDiagram\nrequirement \"\" {\n}\n", "Expecting 'qString', 'unqString', got 'STRUCT_START'"},
      {"requirementDiagram\nrequirement r {\nrisk: huge\n}\n",
       "Expecting 'LOW_RISK', 'MED_RISK', 'HIGH_RISK', got 'unqString'"},
      {"requirementDiagram\nelement e {\nid: 1\n}\n",
       "Expecting 'TYPE', 'DOCREF', 'NEWLINE', 'STRUCT_STOP', got 'ID'"},
      {"requirementDiagram\na - likes -> b\n",
       "Expecting 'CONTAINS', 'COPIES', 'DERIVES', 'SATISFIES', 'VERIFIES', 'REFINES', 'TRACES', got "
       "'unqString'"},
      {"requirementDiagram\na - traces - b\n", "Expecting 'END_ARROW_R', got 'LINE'"},
      {"requirementDiagram\na b\n", "Expecting 'STYLE_SEPARATOR', 'END_ARROW_L', 'LINE', got 'NEWLINE'"},
      {"requirementDiagram\nrequirement r {\ndirection LR\n}\n",
       "Expecting 'ID', 'TEXT', 'RISK', 'VERIFYMTHD', 'NEWLINE', 'STRUCT_STOP', got 'direction_lr'"},
      {"requirementDiagram\nstyle r1 width:50%\n",
       "Expecting 'NEWLINE', 'EOF', 'acc_title', 'acc_descr', 'acc_descr_multiline_value', 'direction_tb', "
       "'direction_bt', 'direction_rl', 'direction_lr', 'REQUIREMENT', 'FUNCTIONAL_REQUIREMENT', "
       "'INTERFACE_REQUIREMENT', 'PERFORMANCE_REQUIREMENT', 'PHYSICAL_REQUIREMENT', 'DESIGN_CONSTRAINT', "
       "'ELEMENT', "
       "'CLASSDEF', 'CLASS', 'STYLE', 'unqString', 'qString', got 'PERCENT'"},
      {"requirementDiagram\nstyle ,x\n", "Expecting 'qString', 'unqString', 'ALPHA', got 'COMMA'"},
  };
  for (const auto& [src, want] : cases) {
    auto r = compile(src);
    ASSERT_FALSE(r) << src;
    EXPECT_EQ(r.error().code, 2);
    // The message starts with the position and a piece of the source, so only its ending is
    // compared.
    EXPECT_TRUE(r.error().message.ends_with(want)) << src << "\n" << r.error().message;
  }
  // A dot in a style value is refused by the lexer, while the percent sign in the table above is a
  // known token that the grammar refuses. The two give different kinds of message.
  auto lex = compile("requirementDiagram\nstyle r stroke-width:1.5px\n");
  ASSERT_FALSE(lex);
  EXPECT_TRUE(lex.error().message.starts_with("Lexical error on line 2. Unrecognized text."));
}

TEST(RequirementParser, StyleBudget) {
  // 1000 boxes carry class c; classDef c with 1000 declarations copies
  // exactly 1,000,000.
  auto source = [](int decls) {
    std::string s = "requirementDiagram\n";
    for (int i = 0; i < 1000; ++i) s += "element e" + std::to_string(i) + ":::c {\n}\n";
    s += "classDef c ";
    // Declarations are named a0, a1 and so on and joined by commas, so each one counts separately.
    for (int i = 0; i < decls; ++i) s += (i ? ",a" : "a") + std::to_string(i);
    return s + "\n";
  };
  auto ok = compile(source(1000));
  ASSERT_TRUE(ok) << ok.error().message;
  // Giving e0 the class again copies its 1000 declarations once more, which brings the total to
  // 1,001,000. So the limit itself is allowed and the first step past it fails, with code 0
  // instead of the syntax code 2.
  auto over = compile(source(1000) + "class e0 c\n");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().code, 0);
  EXPECT_EQ(over.error().message, "Requirement diagram applies too many style declarations.");
}

TEST(RequirementRender, AllRelationships) {
  const std::string src = chart_data_file("requirement", "relationships.txt");
  // The same checks run with and without a width limit, so a layout made to fit must keep every
  // label and still keep its boxes apart.
  for (const std::string options : {"{}", "{\"maxWidth\":500}"}) {
    auto r = compile(src, options);
    ASSERT_TRUE(r) << r.error().message;
    std::string text;
    ASSERT_TRUE(well_formed(r->svg, &text));
    for (const char* label : {"Braking system",
                              "«Requirement»",
                              "«Functional Requirement»",
                              "«Interface Requirement»",
                              "«Performance Requirement»",
                              "«Physical Requirement»",
                              "«Design Constraint»",
                              "«Element»",
                              "stop_distance",
                              "wheels never lock",
                              "Verification",
                              "Doc Ref",
                              "hw/brake-ecu.pdf",
                              "«contains»",
                              "«copies»",
                              "«derives»",
                              "«satisfies»",
                              "«verifies»",
                              "«refines»",
                              "«traces»"})
      EXPECT_NE(text.find(label), std::string::npos) << label;
    EXPECT_EQ(count_of(r->svg, "orvane-relationship-contains"), 2u);
    EXPECT_EQ(count_of(r->svg, "stroke-dasharray=\"5 4\""), 6u);
    // The "<-" form points from brake_controller to weight.
    EXPECT_NE(r->svg.find("data-id=\"brake_controller-weight-7\""), std::string::npos);
    // No two boxes overlap.
    static const std::regex re(
        "orvane-(?:requirement|element)[^\"]*\" data-id=\"[^\"]*\" "
        "transform=\"translate\\(([-0-9.]+),([-0-9.]+)\\)\">"
        "<rect x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" width=\"([0-9.]+)\" height=\"([0-9.]+)\"");
    std::vector<std::array<double, 4>> boxes;
    // The rectangle is given relative to the group's translation, so both are added to get
    // positions on the page. A translation of 100 with a rectangle at -40 and a width of 80 covers
    // 60 to 140. Each entry holds left, top, right and bottom. The iterator refers to the SVG
    // string and the pattern, so both must outlive the loop.
    for (auto it = std::sregex_iterator(r->svg.begin(), r->svg.end(), re); it != std::sregex_iterator();
         ++it) {
      const double x = std::stod((*it)[1]) + std::stod((*it)[3]),
                   y = std::stod((*it)[2]) + std::stod((*it)[4]);
      boxes.push_back({x, y, x + std::stod((*it)[5]), y + std::stod((*it)[6])});
    }
    // Without this count the overlap check would pass on an empty list if the markup changed and
    // the pattern stopped matching.
    ASSERT_EQ(boxes.size(), 9u);
    // Each pair is compared once. Two boxes overlap when their ranges cross in both directions;
    // the comparisons are strict, so boxes that merely share an edge are accepted.
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j)
        EXPECT_FALSE(boxes[i][0] < boxes[j][2] && boxes[j][0] < boxes[i][2] && boxes[i][1] < boxes[j][3] &&
                     boxes[j][1] < boxes[i][3])
            << i << " " << j;
  }
}

TEST(RequirementRender, BoxesAndEmpty) {
  auto empty = compile("requirementDiagram\n");
  ASSERT_TRUE(empty);
  // The nodes group is written even when it is empty, and it is the last thing in the SVG.
  EXPECT_NE(empty->svg.find("<g class=\"orvane-nodes\"></g></svg>"), std::string::npos);
  auto plain = compile("requirementDiagram\nrequirement r {\n}\nclass r \"a-b\",\"x.y\"\n");
  ASSERT_TRUE(plain);
  // Quoted class names are accepted, and the dot in x.y becomes a space, so it ends up as two
  // classes.
  EXPECT_NE(plain->svg.find("class=\"orvane-node orvane-requirement a-b x y\""), std::string::npos);
  // A requirement with no fields has nothing below its heading, so no dividing line is drawn.
  EXPECT_EQ(plain->svg.find("orvane-divider"), std::string::npos);
  // The risk field is needed here because the font size is checked on the fields group. The px
  // unit is removed when the declaration turns into an attribute.
  auto styled = compile("requirementDiagram\nrequirement r {\nrisk: low\n}\nstyle r font-size:20px\n");
  ASSERT_TRUE(styled);
  EXPECT_NE(styled->svg.find("<g class=\"orvane-fields\" font-size=\"20\">"), std::string::npos);
}

}  // namespace
}  // namespace orvane::diagrams::requirement
