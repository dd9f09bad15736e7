/*
 * Tests the entity-relationship diagram in the order a source passes through it: the lexer's token
 * kinds, the model built by the parser, the error messages, the markers at the line ends and the
 * finished SVG. A last test covers the port spreading helper on hand-made nodes and edges. The
 * render tests recover entity boxes and line points from the SVG text with regular expressions, so
 * they depend on the order in which attributes are written. Several cases use very long, deeply
 * nested or cyclic input to hold the work done per line, level and style declaration within
 * bounds.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "../chart_test_util.h"
#include "diagrams/er/er.h"
#include "util/port_spread.h"

namespace orvane::diagrams::er {
namespace {

using orvane::testing::chart_data_file;
using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

// Turns the source into the names of its tokens, separated by single spaces. The two end tokens
// are dropped so that the expected lists hold only what the text itself produced.
std::string kinds_of(std::string_view src) {
  std::string out;
  for (const ErToken& t : lex_er_diagram(src)) {
    if (t.kind == kEof || t.kind == kEnd) continue;
    if (!out.empty()) out += ' ';
    out += er_token_name(t.kind);
  }
  return out;
}

TEST(ErLexer, TokenKinds) {
  // Many pairs show how context decides. "1" is a cardinality before "to" or "--" but an entity
  // name before "||", and "12" is a number. "one" counts only as part of a whole phrase, so
  // "oneTwo" is plain text. Hyphens inside "A--B" belong to the word. Quoted text is an entity
  // name, except when it is empty or holds a percent sign, which makes it a WORD; an unclosed
  // quote is a single CHAR.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"|o--o{", "ZERO_OR_ONE IDENTIFYING ZERO_OR_MORE"},
      {"}|..|{", "ONE_OR_MORE NON_IDENTIFYING ONE_OR_MORE"},
      {"u--", "MD_PARENT IDENTIFYING"},
      {"1 to many", "ONLY_ONE IDENTIFYING ZERO_OR_MORE"},
      {"1--", "ONLY_ONE IDENTIFYING"},
      {"1 ||", "ENTITY_ONE ONLY_ONE"},
      {"12", "NUM"},
      {"1.5", "DECIMAL_NUM"},
      {"1x", "NUM UNICODE_TEXT"},
      {"one or many", "ONE_OR_MORE"},
      {"One Or Many", "ONE_OR_MORE"},
      {"oneTwo", "UNICODE_TEXT"},
      {"A--B", "UNICODE_TEXT"},
      {"\"a b\"", "ENTITY_NAME"},
      {"\"\" \"a%b\"", "WORD WORD"},
      {"\"x", "CHAR UNICODE_TEXT"},
      {"direction LR", "direction_lr"},
      {"A ||--o{ B : direction TB", "direction_tb"},
      {"E{string name PK, FK \"c\"}",
       "UNICODE_TEXT BLOCK_START ATTRIBUTE_WORD ATTRIBUTE_WORD ATTRIBUTE_KEY CHAR "
       "ATTRIBUTE_KEY COMMENT BLOCK_STOP"},
      {"E{int? age}", "UNICODE_TEXT BLOCK_START ATTRIBUTE_WORD CHAR ATTRIBUTE_WORD BLOCK_STOP"},
      {"E{List~int~ xs}", "UNICODE_TEXT BLOCK_START ATTRIBUTE_WORD ATTRIBUTE_WORD BLOCK_STOP"},
      {"classDef c fill:#f9f", "CLASSDEF STYLE_TEXT STYLE_TEXT COLON BRKT STYLE_TEXT"},
      // The pinned quirk: a point is no style character.
      {"style a stroke-width:1.5px", "STYLE STYLE_TEXT STYLE_TEXT COLON STYLE_TEXT INVALID"},
  };
  for (const auto& [src, want] : cases) EXPECT_EQ(kinds_of(src), want) << src;
}

TEST(ErLexer, AccessibilityAndCarriageReturns) {
  const std::string src = "accTitle : Orders";
  auto t = lex_er_diagram(src);
  ASSERT_GE(t.size(), 2u);
  // The keyword token takes in the colon and the spaces around it, so the value token starts right
  // at "Orders". Offsets count bytes of the source.
  EXPECT_EQ(src.substr(t[0].start, t[0].end - t[0].start), "accTitle : ");
  EXPECT_EQ(src.substr(t[1].start, t[1].end - t[1].start), "Orders");
  // An empty value at the very end still yields its token, then $end.
  EXPECT_EQ(kinds_of("accDescr:"), "acc_descr acc_descr_value");
  // CR is skipped like a space; a direction line ends at CR.
  EXPECT_EQ(kinds_of("A\r\nB"), "UNICODE_TEXT NEWLINE UNICODE_TEXT");
  EXPECT_EQ(kinds_of("A\rdirection LR"), "UNICODE_TEXT direction_lr");
}

TEST(ErLexer, LongLinesStayLinear) {
  // Look-ahead caches: a long line without "direction" or "~" is scanned once.
  std::string src = "erDiagram\nE {\n";
  for (int i = 0; i < 200000; ++i) src += "\"";
  src += "\n}\n";
  // No time is measured here. A scan that restarted at every character of this line would need on
  // the order of 400000 squared, or 160 billion, steps and show itself by hardly ending.
  std::string line(400000, 'x');
  EXPECT_FALSE(lex_er_diagram(src).empty());
  EXPECT_EQ(lex_er_diagram(line + " - ").size(), 4u);
}

TEST(ErModel, OperationsAndParse) {
  ErDiagram d;
  ASSERT_TRUE(
      parse_er_diagram("erDiagram\nA ||--o{ B : has\nOrder[Uno]\nOrder[Dos]\n"
                       "classDef c color:red, fill:blue, color:fill\n"
                       "class A c\nclass A c\n",
                       d));
  ASSERT_EQ(d.entities.size(), 3u);
  // Ids are built from the name and the position in order of first mention: A is 0, B is 1, Order
  // is 2.
  EXPECT_EQ(d.entities[2].id, "entity-Order-2");
  // The first alias stays; the second declaration of Order neither adds an entity nor renames it.
  EXPECT_EQ(d.entities[2].alias, "Uno");
  EXPECT_EQ(d.relationships[0].entity_a, "entity-A-0");
  EXPECT_EQ(d.relationships[0].entity_b, "entity-B-1");
  EXPECT_EQ(d.relationships[0].rel_spec.card_a, Cardinality::ONLY_ONE);
  EXPECT_EQ(d.relationships[0].rel_spec.card_b, Cardinality::ZERO_OR_MORE);
  // Applying a class twice lists it twice, after the "default" each entity starts with.
  EXPECT_EQ(d.entities[0].css_classes, "default c c");
  const ErClassDef& c = d.class_defs[0];
  EXPECT_EQ(c.styles, (std::vector<std::string>{"color:red", "fill:blue", "color:fill"}));
  // Only the declarations that concern color are copied to the text styles, and "fill" in them
  // becomes "bgFill", so color:fill turns into color:bgFill. The styles above keep all three
  // declarations unchanged.
  EXPECT_EQ(c.text_styles, (std::vector<std::string>{"color:red", "color:bgFill"}));
}

TEST(ErModel, SubgraphMembersAndRedirection) {
  ErDiagram d;
  ASSERT_TRUE(
      parse_er_diagram("erDiagram\nsubgraph outer\n X ||--|| Y : r\n subgraph inner\n  Y\n  Z\n "
                       "direction LR\n  classDef q fill:red\n end\n W\nend\nP ||--|| inner : links\n",
                       d));
  ASSERT_EQ(d.subgraphs.size(), 2u);
  // Subgraphs are stored when they close, so the inner one comes before the outer one that
  // contains it.
  EXPECT_EQ(d.subgraphs[0].id, "inner");
  EXPECT_EQ(d.subgraphs[0].members, (std::vector<std::string>{"Y", "Z"}));
  EXPECT_EQ(d.subgraphs[0].direction, "LR");
  // Y is first mentioned in outer but claimed by inner, which closes earlier; outer keeps X, the
  // inner subgraph itself and W.
  EXPECT_EQ(d.subgraphs[1].members, (std::vector<std::string>{"X", "inner", "W"}));
  // The direction statement inside inner applies to that subgraph alone and leaves the diagram at
  // TB.
  EXPECT_EQ(d.direction, "TB");
  // A relationship that names a subgraph refers to it by its plain id, not by an id of the
  // entity-name-number form.
  EXPECT_EQ(d.relationships[1].entity_b, "inner");
  // The declaration's words are joined without their spaces.
  ErDiagram s;
  ASSERT_TRUE(parse_er_diagram("erDiagram\nA\nstyle A stroke-dasharray: 5 5\n", s));
  EXPECT_EQ(s.entities[0].css_styles, (std::vector<std::string>{"stroke-dasharray:55"}));
}

TEST(ErParser, Errors) {
  // These tokens can begin a statement. Inside an open subgraph the same list appears with 'END'
  // in front of it, which is why it is shared between the first two cases.
  const std::string list =
      "'EOF', 'NEWLINE', 'title', 'acc_title', 'acc_descr', 'acc_descr_multiline_value', 'SUBGRAPH', "
      "'direction_tb', 'direction_bt', 'direction_rl', 'direction_lr', 'CLASSDEF', 'CLASS', 'STYLE', "
      "'UNICODE_TEXT', 'NUM', 'ENTITY_NAME', 'DECIMAL_NUM', 'ENTITY_ONE'";
  // The attribute cases show the parser's position: after a type either a name or a question mark
  // may follow, after the question mark only a name, and after a comma another key is required.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"erDiagram\nend\n", "Expecting " + list + ", got 'END'"},
      {"erDiagram\nsubgraph s\nA\n", "Expecting 'END', " + list + ", got '$end'"},
      {"erDiagram\nE { string }\n", "Expecting 'ATTRIBUTE_WORD', '?', got 'BLOCK_STOP'"},
      {"erDiagram\nE { int? }\n", "Expecting 'ATTRIBUTE_WORD', got 'BLOCK_STOP'"},
      {"erDiagram\nE { int a\n", "Expecting 'ATTRIBUTE_WORD', got '$end'"},
      {"erDiagram\nA ||--o{ B\n", "Expecting 'COLON', got 'NEWLINE'"},
      {"erDiagram\nA || B : x\n", "Expecting 'NON_IDENTIFYING', 'IDENTIFYING', got 'UNICODE_TEXT'"},
      {"erDiagram\nA ||--o{ B : ;\n", "Expecting 'UNICODE_TEXT', 'ENTITY_NAME', 'WORD', got ';'"},
      {"erDiagram\nA ||-- B : x\n",
       "Expecting 'ZERO_OR_ONE', 'ZERO_OR_MORE', 'ONE_OR_MORE', 'ONLY_ONE', 'MD_PARENT', got 'UNICODE_TEXT'"},
      {"erDiagram\nclass\n", "Expecting 'UNICODE_TEXT', 'STYLE_TEXT', got 'NEWLINE'"},
      {"erDiagram\nE { int a PK, }\n", "Expecting 'ATTRIBUTE_KEY', got 'BLOCK_STOP'"},
  };
  // These go through the whole compile step, so the code and the kind attached to the error are
  // checked along with the end of its message.
  for (const auto& [src, want] : cases) {
    auto r = compile(src);
    ASSERT_FALSE(r) << src;
    EXPECT_EQ(r.error().code, 2);
    EXPECT_EQ(r.error().kind, std::optional<std::string_view>("er"));
    EXPECT_TRUE(r.error().message.ends_with(want)) << src << "\n" << r.error().message;
  }
  // The percent sign has no token in a style, and the error points at the third line, where the
  // class definition stands.
  auto lex = compile("erDiagram\nA\nclassDef c fill:50%\n");
  ASSERT_FALSE(lex);
  EXPECT_TRUE(lex.error().message.starts_with("Lexical error on line 3. Unrecognized text."))
      << lex.error().message;
  // Direction inside a block is a quirk kept: the whole line is one token.
  EXPECT_TRUE(compile("erDiagram\nA ||--o{ B : direction TB\n"));
}

TEST(ErMarkers, Shapes) {
  // The last two arguments are a direction and the marker is drawn backwards from the given point.
  // Pointing along +x from the origin, the two bars stand at x = -6 and x = -10, each reaching 5
  // to both sides.
  EXPECT_EQ(write_er_marker("only_one", 0, 0, 1, 0),
            "<path class=\"orvane-marker\" d=\"M-6,-5L-6,5M-10,-5L-10,5\"/>");
  // Pointing down from (100, 50), the foot spreads 6 to each side at y = 50 and meets at y = 40.
  // The circle's centre is 14 behind the point, at y = 36, and its background fill hides the line
  // beneath.
  EXPECT_EQ(
      write_er_marker("zero_or_more", 100, 50, 0, 1),
      "<path class=\"orvane-marker\" d=\"M106,50L100,40L94,50\"/><circle class=\"orvane-marker\" cx=\"100\" "
      "cy=\"36\" r=\"3.5\" fill=\"var(--_bg)\"/>");
  // Marker names are case-sensitive; one that is not known gives an empty string.
  EXPECT_EQ(write_er_marker("Only_One", 0, 0, 1, 0), "");
  EXPECT_EQ(er_type_text("string"), "string");
}

// Corners in absolute SVG coordinates, with y growing downwards.
struct Box {
  double x0, y0, x1, y1;
};

// Each entity group is moved to its centre and the rect is placed relative to that, so the two are
// added. A group at (56, 32) with a rect at (-48, -24), 96 by 48, gives the box from (8, 8) to
// (104, 56). Entities whose markup does not fit the pattern are skipped silently, hence the checks
// on the number of boxes in the callers.
std::vector<Box> entity_boxes(const std::string& svg) {
  std::vector<Box> out;
  static const std::regex re(
      "orvane-entity[^\"]*\" data-id=\"[^\"]*\" transform=\"translate\\(([-0-9.]+),([-0-9.]+)\\)\"><rect "
      "x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" width=\"([0-9.]+)\" height=\"([0-9.]+)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator(); ++it) {
    const double cx = std::stod((*it)[1]), cy = std::stod((*it)[2]);
    const double x = cx + std::stod((*it)[3]), y = cy + std::stod((*it)[4]);
    out.push_back({x, y, x + std::stod((*it)[5]), y + std::stod((*it)[6])});
  }
  return out;
}

// Two boxes fail only if they overlap by more than half a pixel on both axes. Spans of 0 to 100
// and 99.6 to 200 still pass, since 99.6 is not below 99.5.
void expect_no_overlap(const std::vector<Box>& boxes) {
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const Box &a = boxes[i], &b = boxes[j];
      EXPECT_FALSE(a.x0 < b.x1 - 0.5 && b.x0 < a.x1 - 0.5 && a.y0 < b.y1 - 0.5 && b.y0 < a.y1 - 0.5)
          << i << " and " << j;
    }
}

TEST(ErRender, ECommerceModel) {
  const std::string src = chart_data_file("er", "ecommerce.txt");
  // The same expectations hold for the default layout and for one limited to 500 in width, because
  // a changed arrangement must not lose labels, edges or entities.
  for (const std::string options : {"{}", "{\"maxWidth\":500}"}) {
    auto r = compile(src, options);
    ASSERT_TRUE(r) << r.error().message;
    std::string text;
    ASSERT_TRUE(well_formed(r->svg, &text));
    for (const char* label :
         {"Shop data model", "CUSTOMER", "Customer Order", "LINE_ITEM", "Gift Card", "places", "ships to",
          "is listed in", "reports to", "login name", "int?", "List<string>", "a<b", "PK, FK", "Catalogue"})
      EXPECT_NE(text.find(label), std::string::npos) << label;
    // Escaped exactly once.
    EXPECT_NE(r->svg.find("List&lt;string&gt;"), std::string::npos);
    // A doubly escaped type would contain &amp;lt; and show its markup to the reader.
    EXPECT_EQ(r->svg.find("&amp;lt;"), std::string::npos);
    EXPECT_EQ(count_of(r->svg, "class=\"orvane-edge orvane-er-edge\""), 8u);
    EXPECT_EQ(count_of(r->svg, "stroke-dasharray=\"4 3\""), 1u);
    EXPECT_NE(r->svg.find("data-id=\"id_entity-EMPLOYEE-"), std::string::npos);
    const auto boxes = entity_boxes(r->svg);
    // Nine boxes must be found before the overlap check means anything.
    EXPECT_EQ(boxes.size(), 9u);
    expect_no_overlap(boxes);
  }
  // Left to right is wider than 500: the top-to-bottom drawing is kept.
  auto wide = compile(src), narrow = compile(src, "{\"maxWidth\":500}");
  ASSERT_TRUE(wide && narrow);
  EXPECT_LT(narrow->width, wide->width);
}

TEST(ErRender, SizesAndSelfLoop) {
  auto one = compile("erDiagram\nA\n");
  ASSERT_TRUE(one);
  auto boxes = entity_boxes(one->svg);
  ASSERT_EQ(boxes.size(), 1u);
  // An entity with a short name and no attributes is drawn 96 wide and 48 high.
  EXPECT_EQ(boxes[0].x1 - boxes[0].x0, 96);
  EXPECT_EQ(boxes[0].y1 - boxes[0].y0, 48);
  auto empty = compile("erDiagram\n");
  ASSERT_TRUE(empty);
  // A diagram without entities still has a size of 16 by 16 rather than zero.
  EXPECT_EQ(empty->width, 16);
  EXPECT_EQ(empty->height, 16);
  // A loop on the right side, its label beside it.
  auto loop = compile("erDiagram\nA ||--o{ A : self\n");
  ASSERT_TRUE(loop);
  EXPECT_NE(loop->svg.find("C"), std::string::npos);
  EXPECT_EQ(count_of(loop->svg, "class=\"orvane-edge-label\""), 1u);
  EXPECT_NE(loop->svg.find(">self<"), std::string::npos);
}

TEST(ErRender, SubgraphCyclesEnd) {
  // A subgraph holding an entity named like itself, and repeated ids.
  for (const char* src : {"erDiagram\nsubgraph A\n A ||--o{ B : r\nend\n",
                          "erDiagram\nsubgraph s\n subgraph s\n  X\n end\nend\nsubgraph s\n Y\nend\n",
                          "erDiagram\nsubgraph a\n subgraph b\n  a\n end\nend\nsubgraph b\n b\nend\n"}) {
    auto r = compile(src);
    ASSERT_TRUE(r) << src;
    EXPECT_TRUE(well_formed(r->svg)) << src;
  }
  // Deep nesting: no walk recurses or repeats per level.
  std::string deep = "erDiagram\n";
  // All 2000 subgraphs are opened before the first is closed, and the only relationship, a loop
  // from A to itself, sits in the innermost one.
  for (int i = 0; i < 2000; ++i) deep += "subgraph s" + std::to_string(i) + "\n";
  deep += "A ||--o{ A : self\n";
  for (int i = 0; i < 2000; ++i) deep += "end\n";
  auto nested = compile(deep, "{\"limit\":1000000}");
  ASSERT_TRUE(nested) << nested.error().message;
  EXPECT_TRUE(well_formed(nested->svg));
  auto r = compile("erDiagram\nsubgraph A\n A ||--o{ B : r\nend\n");
  // The subgraph must still be drawn as a cluster and B still appear, so the cycle is not resolved
  // by dropping its content.
  EXPECT_NE(r->svg.find("orvane-cluster"), std::string::npos);
  EXPECT_NE(r->svg.find(">B<"), std::string::npos);
}

TEST(ErRender, StyleBudget) {
  // Writes one class with `decls` declarations, a0:1, a1:1 and so on, and applies it to E
  // `classes` times. The callers cut off the first 10 characters, the header line, because they
  // put their own header and the entity E in front.
  auto many = [](int classes, int decls) {
    std::string src = "erDiagram\nclassDef c ";
    for (int i = 0; i < decls; ++i) src += (i ? ",a" : "a") + std::to_string(i) + ":1";
    src += "\n";
    for (int i = 0; i < classes; ++i) src += "class E c\n";
    return src;
  };
  // 1000 applications x 1000 declarations = exactly the budget.
  auto at = compile("erDiagram\nE\n" + many(1000, 1000).substr(10));
  ASSERT_TRUE(at) << at.error().message;
  // One more application makes 1001 x 1000 = 1001000 declarations, just over the budget of
  // 1000000. Repeated use of the same class on the same entity counts each time.
  auto over = compile("erDiagram\nE\n" + many(1001, 1000).substr(10));
  ASSERT_FALSE(over);
  // The budget error has code 0, unlike the 2 of the parse errors above.
  EXPECT_EQ(over.error().code, 0);
  EXPECT_EQ(over.error().message, "ER diagram applies too many style declarations.");
}

TEST(ErRender, InternalLinksAndSpacing) {
  // The class name alone turns the entity into a link, and the links option set to false must
  // suppress the anchor.
  auto on = compile("erDiagram\nA:::internal-link\n");
  ASSERT_TRUE(on);
  EXPECT_NE(on->svg.find("<a class=\"internal-link\""), std::string::npos);
  auto off = compile("erDiagram\nA:::internal-link\n", "{\"links\":false}");
  ASSERT_TRUE(off);
  EXPECT_EQ(off->svg.find("<a class="), std::string::npos);
}

TEST(ErRender, CrossedSubgraphTitlesStandOverTheLines) {
  auto r = compile(
      "erDiagram\n  CUSTOMER ||--o{ ORDER : places\n  ACCOUNT ||--o{ ORDER : pays\n"
      "  subgraph Sales[\"Sales records and orders\"]\n    ORDER ||--|{ LINE : contains\n  end\n");
  ASSERT_TRUE(r) << r.error().message;
  std::smatch band;
  // The captures are x, y, width and height of the background rect. The pattern also demands the
  // order inside the group: an opaque rect, a half-transparent one over it, then the text.
  ASSERT_TRUE(std::regex_search(
      r->svg, band,
      std::regex(
          R"re(<g class="orvane-cluster-titles"><g class="orvane-cluster-title"><rect x="([-0-9.]+)" y="([-0-9.]+)" width="([-0-9.]+)" height="([-0-9.]+)" fill="var\(--_bg\)"/><rect [^>]*fill-opacity="0.5"/><text[^>]*>Sales records and orders<)re")));
  // SVG paints in document order, so the titles have to come after the edges to cover them.
  EXPECT_GT(r->svg.find("orvane-cluster-titles"), r->svg.find("orvane-edges"));
  // A single match shows that the title was moved to the upper group and not drawn a second time
  // below the lines.
  EXPECT_EQ(count_of(r->svg, ">Sales records and orders<"), 1u);
  // Every line that passes the band's middle does so under the band.
  const double x0 = std::stod(band[1]), x1 = x0 + std::stod(band[3]);
  const double ym = std::stod(band[2]) + std::stod(band[4]) / 2;
  int crossing = 0;
  // Paths that begin with a class attribute, as the markers do, do not match, since d has to be
  // the first attribute here.
  const std::regex path(R"re(<path d="([^"]*)")re"), num(R"(-?[0-9.]+)");
  for (auto it = std::sregex_iterator(r->svg.begin(), r->svg.end(), path); it != std::sregex_iterator();
       ++it) {
    const std::string d = (*it)[1];
    // The numbers of a path are read as a flat list of x and y pairs and neighbouring pairs are
    // joined by straight segments. Control points of curves are treated like any other point.
    std::vector<double> v;
    for (auto n = std::sregex_iterator(d.begin(), d.end(), num); n != std::sregex_iterator(); ++n)
      v.push_back(std::stod((*n)[0]));
    // Writing k + 3 on the left keeps the unsigned comparison right for paths with fewer than four
    // numbers.
    for (std::size_t k = 0; k + 3 < v.size(); k += 2)
      if ((v[k + 1] - ym) * (v[k + 3] - ym) < 0) {
        // Finds by interpolation where the segment meets the middle of the band. From (100, 40) to
        // (120, 60) with ym = 50 this is 100 + 20 x 10 / 20 = 110. The product above is negative
        // only if the ends lie on opposite sides, so the divisor cannot be zero.
        const double x = v[k] + (v[k + 2] - v[k]) * (ym - v[k + 1]) / (v[k + 3] - v[k + 1]);
        EXPECT_TRUE(x > x0 && x < x1) << d;
        ++crossing;
      }
  }
  // Without a crossing line the loop would have proved nothing about the band.
  EXPECT_GT(crossing, 0);
}

TEST(PortSpread, GapsOnOneSide) {
  // Three edges leave the bottom of a box centred at (50, 20), 40 high.
  for (const auto& [span, cap, gap] : std::vector<std::tuple<double, double, double>>{
           {100, 18, 18}, {40, 18, 6}, {200, 28, 28}, {20, 18, 0}}) {
    // Node 0 is the shared source and nodes 1 to 3 are the targets. Its centre y of 20 and height
    // of 40 put the bottom side at 20 + 20 = 40, where the edges start.
    std::vector<layout::GraphNode> nodes(4);
    nodes[0].x = 50;
    nodes[0].y = 20;
    nodes[0].width = span;
    nodes[0].height = 40;
    std::vector<layout::GraphEdge> edges(3);
    // Read by x, the targets give the order edge 1 (10), edge 2 (50), edge 0 (90), deliberately
    // unlike the index order.
    const double targets[3] = {90, 10, 50};  // sorted by the neighbouring x
    for (std::size_t i = 0; i < 3; ++i) {
      edges[i].source = 0;
      edges[i].target = i + 1;
      // Points are stored as flat triples, so points[0] is the x of the port and points[3] the x
      // of the next point.
      edges[i].points = {50, 40, 0, targets[i], 100, 0};
    }
    // The callback gives the room on a side and the cap limits the gap. Spans of 100 and 200 reach
    // their caps of 18 and 28, a span of 40 leaves a gap of 6, and a span of 20 leaves none, so
    // all three ports stay at 50.
    util::spread_ports(
        nodes, edges, [&](std::size_t, bool) { return span; }, cap);
    // The port order follows the targets from left to right, which keeps the lines from crossing
    // at the box: with a gap of 18, edge 1 starts at 32, edge 2 at 50 and edge 0 at 68.
    EXPECT_DOUBLE_EQ(edges[1].points[0], 50 - gap) << span;
    EXPECT_DOUBLE_EQ(edges[2].points[0], 50) << span;
    EXPECT_DOUBLE_EQ(edges[0].points[0], 50 + gap) << span;
    EXPECT_DOUBLE_EQ(edges[0].points[3], 90);  // neighbours stay
  }
}

}  // namespace
}  // namespace orvane::diagrams::er
