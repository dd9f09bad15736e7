/*
 * Tests block diagrams at three levels: the parsed model, the error messages and the drawn SVG.
 * Model tests parse straight into a diagram and look blocks up by id, while error and most drawing
 * tests go through the whole compiler. Drawings are checked by counting markup and by rebuilding
 * node boxes from it.
 */
#include <gtest/gtest.h>

#include <regex>

#include "../chart_test_util.h"
#include "diagrams/block/block.h"

namespace orvane::diagrams::block {
namespace {

using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

// Appends a newline so that sources can be written without a final one. A parse error is recorded
// as a failure, yet the model is still returned and the calling test goes on.
BlockDiagram build(const std::string& src) {
  BlockDiagram m = new_block_diagram();
  auto r = parse_block(src + "\n", m);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
  return m;
}

// An unknown id gives a shared empty block, so a missing block shows up as failed field checks.
// For a known id the reference points into m, which must outlive it.
const Block& by_id(const BlockDiagram& m, std::string_view id) {
  static const Block none;
  auto i = block_index(m, id);
  return i ? m.blocks[*i] : none;
}

constexpr const char* kServices = R"(block-beta
columns 3
web["Web app"] api["API gateway"]:2
block:backend["Backend"]
  columns 2
  db[("Orders DB")] cache(("Cache"))
end
space
next<["Deploy"]>(right)
web --> api
api -- "routes" --> db
db -.-> cache
api ==> next
classDef hot fill:#f96,color:#000
class web hot
)";

TEST(BlockModel, StatementsAndIds) {
  BlockDiagram m = build(kServices);
  // Block 0 is the root: it holds the diagram's own column count and top-level children. The
  // "columns 2" inside backend goes to that composite instead.
  EXPECT_EQ(m.blocks[0].columns, 3);
  EXPECT_EQ(by_id(m, "api").width_in_columns, 2);
  EXPECT_EQ(by_id(m, "db").type, "cylinder");
  EXPECT_EQ(by_id(m, "cache").type, "circle");
  EXPECT_EQ(by_id(m, "backend").type, "composite");
  EXPECT_EQ(by_id(m, "backend").columns, 2);
  EXPECT_EQ(by_id(m, "next").type, "block_arrow");
  EXPECT_EQ(by_id(m, "web").classes, std::vector<std::string>{"hot"});
  ASSERT_EQ(m.edges.size(), 4u);
  // Edges are stored as blocks too, and m.edges holds their indexes into m.blocks.
  const Block& e0 = m.blocks[m.edges[0]];
  EXPECT_EQ(e0.id, "1-web-api");
  EXPECT_EQ(e0.arrow_type_start, "arrow_open");
  EXPECT_EQ(e0.arrow_type_end, "arrow_point");
  EXPECT_EQ(m.blocks[m.edges[1]].label, "routes");
  EXPECT_EQ(m.blocks[m.edges[2]].pattern, "dotted");
  EXPECT_EQ(m.blocks[m.edges[3]].thickness, "thick");
  ASSERT_EQ(m.class_defs.size(), 1u);
  // The definition's "color:#000" comes back as "fill:#000" among the text styles, because SVG
  // text is coloured by fill.
  EXPECT_EQ(m.class_defs[0].text_styles, std::vector<std::string>{"fill:#000"});
}

TEST(BlockModel, SpacesMentionsAndRepeatedEdges) {
  BlockDiagram m =
      build("block\na b\nspace:3\nspace:0\nb[\"B\"]\na --> b\na --> b\nclass x,y c1\nstyle p,q fill:red");
  const std::vector<std::size_t>& top = *m.blocks[0].children;
  std::vector<std::string> ids;
  // "space:3" adds three children and "space:0" none. The second mention of b changes its shape to
  // a square but adds no child, so five ids remain.
  for (std::size_t i : top) ids.push_back(*m.blocks[i].id);
  // The space ids come from the parser's counter; b is placed once.
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "id-1-0", "id-1-1", "id-1-2"}));
  EXPECT_EQ(by_id(m, "b").type, "square");
  // The leading number tells repeated edges apart: the first a to b is "1-a-b", the second
  // "2-a-b".
  EXPECT_EQ(m.blocks[m.edges[1]].id, "2-a-b");
  EXPECT_EQ(by_id(m, "x").classes, std::vector<std::string>{"c1"});
  EXPECT_EQ(by_id(m, "y").classes, std::vector<std::string>{"c1"});
  // A class statement splits its id list at the comma, but a style statement takes "p,q" as one
  // id.
  EXPECT_EQ(by_id(m, "p,q").styles, std::vector<std::string>{"fill:red"});
}

// The class statement names the block before it is placed. It must keep the class without taking a
// position, so the order is first, then late.
TEST(BlockModel, ClassBeforeDefinitionIsPlacedAtDefinition) {
  BlockDiagram m = build("block\nclass late c1\nfirst\nlate[\"L\"]");
  const std::vector<std::size_t>& top = *m.blocks[0].children;
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(m.blocks[top[1]].id, "late");
  EXPECT_EQ(m.blocks[top[1]].classes, std::vector<std::string>{"c1"});
}

TEST(BlockErrors, Messages) {
  const std::string generic =
      "'NODE_ID', 'COLUMNS', 'SPACE_BLOCK', 'BLOCK_DIAGRAM_KEY', 'id-block', 'classDef', 'class', 'style'";
  // The message only has to occur somewhere in the error's text, while the code must match
  // exactly. The expected-token lists depend on position: 'end' is offered only inside an open
  // block, and 'EOF' only once a statement has been read.
  struct Case {
    std::string src;
    std::string message;
    int code;
  } cases[] = {
      {"block\ncolumns 0\na", "Columns must be an integer !== 0.", 1},
      {"block\nspace:100000\nspace", "A block diagram can hold at most 100000 space blocks.", 0},
      {"block", "Expecting " + generic + ", got 'EOF'", 2},
      {"block\nblock\nend", "Expecting " + generic + ", got 'end'", 2},
      {"block\na\nend", "Expecting " + generic + ", got 'end'", 2},
      {"block\nblock\na", "Expecting " + generic + ", 'end', got 'EOF'", 2},
      {"block\na\nlinkStyle", "Expecting " + generic + ", 'EOF', got 'LINKSTYLE'", 2},
      {"block\na[label]", "Lexical error on line 2. Unrecognized text.", 2},
      {"block\na[\"`md`\"]", "Expecting 'STR', got 'MD_STR'", 2},
  };
  for (const Case& c : cases) {
    auto r = compile(c.src);
    ASSERT_FALSE(r.has_value()) << c.src;
    EXPECT_NE(r.error().message.find(c.message), std::string::npos) << c.src << "\n" << r.error().message;
    EXPECT_EQ(r.error().code, c.code) << c.src;
    EXPECT_EQ(r.error().kind, "block");
  }
  // The limit is inclusive: exactly 100000 spaces compile, and the one extra space in the table
  // above fails.
  EXPECT_TRUE(compile("block\nspace:100000").has_value());
  EXPECT_TRUE(compile("block-beta\ncolumns auto\na").has_value());
}

struct Box {
  double x0, y0, x1, y1;
};

// The node boxes of the drawing, from their translate and outline size.
std::vector<Box> node_boxes(const std::string& svg) {
  std::vector<Box> out;
  const std::regex g(
      R"re(class="orvane-node[^"]*" data-id="[^"]*" transform="translate\(([-\d.]+),([-\d.]+)\)"><(?:rect|polygon|path|circle|g)[^>]*?)re");
  const std::regex wh(R"re(width="([-\d.]+)" height="([-\d.]+)")re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), g); it != std::sregex_iterator(); ++it) {
    const double cx = std::stod((*it)[1]), cy = std::stod((*it)[2]);
    std::smatch s;
    // The size is looked for in the 400 characters from the node's start, and the first width and
    // height pair there is used. A node without one gets no box.
    const std::string tail = svg.substr(static_cast<std::size_t>(it->position()), 400);
    if (std::regex_search(tail, s, wh)) {
      const double w = std::stod(s[1]), h = std::stod(s[2]);
      // The translate is the node's centre, so half the size goes to each side: centre 100,50 with
      // size 40 by 20 gives 80,40 to 120,60.
      out.push_back({cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2});
    }
  }
  return out;
}

TEST(BlockSvg, ServicesDiagram) {
  auto r = compile(kServices);
  ASSERT_TRUE(r.has_value()) << r.error().message;
  std::string text;
  ASSERT_TRUE(well_formed(r->svg, &text));
  for (const char* label : {"Web app", "API gateway", "Backend", "Orders DB", "Cache", "Deploy", "routes"})
    EXPECT_NE(text.find(label), std::string::npos) << label;
  // The closing quote belongs to the pattern: it keeps the "orvane-clusters" and "orvane-edges"
  // wrapper groups out of these counts.
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-cluster\""), 1u);
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-edge\""), 4u);
  EXPECT_EQ(count_of(r->svg, "orvane-shape-block-arrow"), 1u);
  EXPECT_NE(r->svg.find("orvane-shape-rect hot"), std::string::npos);
  // The dash pattern comes from the dotted edge, and the 2.5 width below from the thick one.
  EXPECT_NE(r->svg.find("stroke-dasharray=\"3 4\""), std::string::npos);
  EXPECT_NE(r->svg.find("stroke-width=\"2.5\""), std::string::npos);
  const std::vector<Box> boxes = node_boxes(r->svg);
  ASSERT_GE(boxes.size(), 3u);
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      // Two boxes are apart if one ends before the other starts on either axis. Boxes that merely
      // touch pass.
      const bool apart = boxes[i].x1 <= boxes[j].x0 || boxes[j].x1 <= boxes[i].x0 ||
                         boxes[i].y1 <= boxes[j].y0 || boxes[j].y1 <= boxes[i].y0;
      EXPECT_TRUE(apart) << i << " overlaps " << j;
    }
}

TEST(BlockSvg, GroupsAndMarkers) {
  auto plain = compile("block\na b");
  ASSERT_TRUE(plain.has_value());
  // Without edges or composites their wrapper groups are left out altogether, not written empty.
  EXPECT_EQ(plain->svg.find("orvane-edges"), std::string::npos);
  EXPECT_EQ(plain->svg.find("orvane-clusters"), std::string::npos);
  EXPECT_NE(plain->svg.find("<g class=\"orvane-nodes\">"), std::string::npos);
  auto open = compile("block\na --- b");
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(open->svg.find("orvane-marker"), std::string::npos);
  // Three equal nodes in two columns: the third one is alone in row two.
  BlockDiagram m = build("block\ncolumns 2\na b c");
  // Renders the model directly, without the compiler. The exact count allows one translate per
  // node and no other in the drawing.
  auto r = render_block(m, util::ConfigValue{}, DiagramOptions{}, false);
  EXPECT_TRUE(well_formed(r.svg));
  EXPECT_EQ(count_of(r.svg, "translate("), 3u);
}

// "</br>", as an HTML parser reads it, breaks the line like "<br>" does, in
// a block and in a flowchart node.
TEST(BlockSvg, ClosingBrBreaksTheLine) {
  for (const char* src : {"block-beta\nA[\"Conduct Kickoff</br>Meeting\"]",
                          "flowchart TD\nA[\"Conduct Kickoff</br>Meeting\"]"}) {
    auto r = compile(src);
    ASSERT_TRUE(r.has_value()) << src;
    EXPECT_NE(r->svg.find("Kickoff</tspan><tspan"), std::string::npos) << src;
    EXPECT_NE(r->svg.find(">Meeting</tspan>"), std::string::npos) << src;
    // The two words must not be joined, which is what dropping the tag without a break would give.
    EXPECT_EQ(r->svg.find("KickoffMeeting"), std::string::npos) << src;
  }
}

TEST(BlockSvg, NarrowDrawingWhenTooWide) {
  std::string src = "block\n";
  for (int i = 0; i < 12; ++i) src += "n" + std::to_string(i) + "[\"a fairly long block label\"] ";
  auto wide = compile(src);
  auto narrow = compile(src, R"({"maxWidth":400})");
  ASSERT_TRUE(wide && narrow);
  // Only a narrower result is required, not one that fits within 400.
  EXPECT_LT(narrow->width, wide->width);
}

}  // namespace
}  // namespace orvane::diagrams::block
