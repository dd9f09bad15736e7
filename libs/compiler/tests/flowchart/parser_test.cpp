/*
 * Parses flowchart source into a model and checks the model field by field, without drawing
 * anything. Small helpers supply the trailing newline, unwrap the result and read out ids and
 * shapes, so most cases are one source string and a few comparisons. The tests go from the header
 * through edges, shapes, shape data, subgraphs and styling to the functions that edit a model
 * directly. The last ones hold the tables for link kinds and for error texts with their positions,
 * and the rewriting of closing braces.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagrams/flowchart/flowchart.h"

namespace orvane::diagrams::flowchart {
namespace {

// The added newline ends the last statement, so the cases can leave it out.
std::expected<FlowchartModel, CompileError> parse(std::string_view body, std::uint64_t max_edges = 5000,
                                                  const util::ConfigValue& config = {}) {
  return parse_flowchart(std::string(body) + "\n", config, std::nullopt, max_edges);
}

// A failed parse is reported along with its source and yields an empty model, so the calling test
// carries on.
FlowchartModel ok(std::string_view body) {
  auto m = parse(body);
  EXPECT_TRUE(m.has_value()) << body << ": " << (m ? "" : m.error().message);
  return m ? std::move(*m) : FlowchartModel{};
}

std::vector<std::string> edge_ids(const FlowchartModel& m) {
  std::vector<std::string> out;
  for (const auto& e : m.edges) out.push_back(e.id);
  return out;
}

// at() throws for an id the model does not hold, which fails the test; a node without a shape
// gives an empty string.
std::string shape_of(const FlowchartModel& m, const std::string& id) {
  return m.nodes.at(m.node_index.at(id)).shape.value_or("");
}

// TD is stored as TB, and the signs >, <, ^ and v stand for LR, RL, BT and TB. A header without a
// direction means TB, while BR is kept as written.
TEST(FlowParser, HeaderDirections) {
  EXPECT_EQ(ok("graph\nA-->B").direction, "TB");
  EXPECT_EQ(ok("graph LR;").direction, "LR");
  EXPECT_EQ(ok("flowchart RL  \nA").direction, "RL");
  EXPECT_EQ(ok("graph >\nA").direction, "LR");
  EXPECT_EQ(ok("graph <\nA").direction, "RL");
  EXPECT_EQ(ok("graph ^\nA").direction, "BT");
  EXPECT_EQ(ok("graph v\nA").direction, "TB");
  EXPECT_EQ(ok("graph TD\n").direction, "TB");
  EXPECT_EQ(ok("graph BR\n").direction, "BR");
  const FlowchartModel m = ok("graph TD\n");
  EXPECT_TRUE(m.nodes.empty() && m.edges.empty() && m.subgraphs.empty());
}

TEST(FlowParser, EdgesChainsAndIds) {
  FlowchartModel m = ok("graph TD\nA --> B\nA --> B\nA --> B");
  // The first edge between two nodes ends in 0 and the second in 2, so the number 1 is never used
  // here.
  EXPECT_EQ(edge_ids(m), (std::vector<std::string>{"L_A_B_0", "L_A_B_2", "L_A_B_3"}));
  m = ok("graph TD\nA & B --> C & D");
  ASSERT_EQ(m.edges.size(), 4u);
  // Lists on both sides of a link give every pairing, with the sources in the outer loop: A to C,
  // A to D, B to C, B to D.
  EXPECT_EQ(m.edges[0].start + m.edges[0].end + m.edges[1].start + m.edges[1].end + m.edges[2].start +
                m.edges[2].end + m.edges[3].start + m.edges[3].end,
            "ACADBCBD");
  m = ok("graph TD\nA & B e1@--> C & D\nX e1@--> Y");
  // An id written on a link between lists goes to one edge, from the last source to the first
  // target, here B to C. The other edges get generated ids. When e1 is used again it is already
  // taken, so the edge from X to Y falls back to L_X_Y_0.
  EXPECT_EQ(edge_ids(m), (std::vector<std::string>{"L_A_C_0", "L_A_D_0", "e1", "L_B_D_0", "L_X_Y_0"}));
  m = ok("graph TD\nA ----------------> B");
  // Length grows with the number of dashes but stops at 10.
  EXPECT_EQ(m.edges[0].length, 10);
  m = ok("graph TD\nA -- text --> B\nC -->|\"quoted\"| D\nE -->|\"`md`\"| F");
  // The way a label is written decides its type: bare text, a quoted string, or markdown when
  // backticks stand inside the quotes. Quotes and backticks are taken off.
  EXPECT_EQ(m.edges[0].text, "text");
  EXPECT_EQ(m.edges[0].label_type, kText);
  EXPECT_EQ(m.edges[1].text, "quoted");
  EXPECT_EQ(m.edges[1].label_type, kString);
  EXPECT_EQ(m.edges[2].text, "md");
  EXPECT_EQ(m.edges[2].label_type, kMarkdown);
}

TEST(FlowParser, EdgeLimit) {
  // The chain has three edges. The third one is refused, and the message counts the two already
  // stored.
  auto m = parse("graph TD\nA --> B --> C --> D", 2);
  ASSERT_FALSE(m.has_value());
  EXPECT_EQ(m.error().message, "Edge limit exceeded. 2 edges found, but the limit is 2.");
  EXPECT_EQ(m.error().code, kErrorRefused);
  // A refusal is not tied to a place in the source, so its line stays 0.
  EXPECT_EQ(m.error().line, 0u);
  m = parse("graph TD\nA --> B", 0);
  ASSERT_FALSE(m.has_value());
  EXPECT_EQ(m.error().message, "Edge limit exceeded. 0 edges found, but the limit is 0.");
}

TEST(FlowParser, BracketShapes) {
  const FlowchartModel m =
      ok("graph TD\nA[Box] --> B((Round)) --> C{Choice}\nD{{Hex}}\nE[/x\\]\nF[/x/]\nG[\\x\\]\nH[\\x/]\n"
         "I(r)\nJ([s])\nK[[u]]\nL[(c)]\nM(((d)))\nN>o]\nO(-e-)\nP[|key:val|t]");
  // For the slanted shapes both slashes count: [/x/] leans right and [\x\] leans left, while [/x\]
  // and [\x/] are the trapezoid and its inverse.
  const std::pair<std::string, std::string> want[] = {
      {"A", "square"},       {"B", "circle"},     {"C", "diamond"},    {"D", "hexagon"},
      {"E", "trapezoid"},    {"F", "lean_right"}, {"G", "lean_left"},  {"H", "inv_trapezoid"},
      {"I", "round"},        {"J", "stadium"},    {"K", "subroutine"}, {"L", "cylinder"},
      {"M", "doublecircle"}, {"N", "odd"},        {"O", "ellipse"},    {"P", "rect"}};
  for (const auto& [id, shape] : want) EXPECT_EQ(shape_of(m, id), shape) << id;
  const FlowNode& p = m.nodes.at(m.node_index.at("P"));
  // The part between the bars is a property and not label text. It also makes the shape "rect",
  // where plain brackets give "square".
  ASSERT_TRUE(p.properties && p.properties->size() == 1);
  EXPECT_EQ((*p.properties)[0], (std::pair<std::string, std::string>{"key", "val"}));
  EXPECT_EQ(m.nodes.at(m.node_index.at("A")).text, "Box");
}

TEST(FlowParser, NodeOrderAndLabels) {
  // Nodes keep the order of their first mention. B is created by the edge and gets its label
  // later, in place; A is never labelled and shows its id.
  const FlowchartModel m = ok("graph TD\nA-->B\nB[Label]\nC[\"quoted\"]");
  ASSERT_EQ(m.nodes.size(), 3u);
  EXPECT_EQ(m.nodes[0].id, "A");
  EXPECT_EQ(m.nodes[0].text, "A");
  EXPECT_EQ(m.nodes[1].text, "Label");
  EXPECT_EQ(m.nodes[2].text, "quoted");
  EXPECT_EQ(m.nodes[2].label_type, kString);
}

TEST(FlowParser, ShapeData) {
  FlowchartModel m = ok("graph TD\nA@{ shape: circle } & B");
  EXPECT_EQ(shape_of(m, "A"), "circle");
  // Blanks after the closing brace must not keep the newline from ending the statement.
  m = ok("graph TD\nA@{ shape: rect }   \nB");
  EXPECT_EQ(shape_of(m, "A"), "rect");
  m =
      ok("graph TD\nA@{ icon: 'fa:user' }\nB[Hi]\nB@{ icon: 'fa:x' }\nC@{ label: Hello }\nD@{ label: Hello, "
         "labelType: text }\nE@{ w: '40', h: 0 }");
  // An icon without a label empties the text instead of showing the id, but a label given earlier,
  // as on B, survives. A label from shape data is markdown unless labelType says otherwise. The
  // width is read from a quoted number, and a height of 0 is left unset.
  EXPECT_EQ(m.nodes[0].icon, "fa:user");
  EXPECT_EQ(m.nodes[0].text, "");
  EXPECT_EQ(m.nodes[1].text, "Hi");
  EXPECT_EQ(m.nodes[2].text, "Hello");
  EXPECT_EQ(m.nodes[2].label_type, kMarkdown);
  EXPECT_EQ(m.nodes[3].label_type, kText);
  EXPECT_EQ(m.nodes[4].w, 40);
  EXPECT_FALSE(m.nodes[4].h.has_value());
  m = ok("graph TD\nA e1@--> B\ne1@{ animate: true, curve: linear }");
  // The id belongs to an edge, so the data goes to that edge and no node called e1 appears.
  EXPECT_FALSE(m.node_index.contains("e1"));
  ASSERT_TRUE(m.edges[0].animate && m.edges[0].interpolate);
  EXPECT_EQ(m.edges[0].interpolate->string, "linear");
  m = ok("graph TD\nsubgraph S\nA\nend\nS@{ view: collapsed }");
  // In the same way, data for the id of a subgraph is stored on the subgraph.
  ASSERT_TRUE(m.subgraphs[0].metadata);
  EXPECT_EQ((*m.subgraphs[0].metadata)[0].key, "view");
}

TEST(FlowParser, Subgraphs) {
  FlowchartModel m = ok("graph TD\nsubgraph A\nend");
  EXPECT_EQ(m.subgraphs[0].id, "A");
  EXPECT_EQ(m.subgraphs[0].title, "A");
  m = ok("graph TD\nsubgraph A[Title]\nend");
  EXPECT_EQ(m.subgraphs[0].title, "Title");
  m = ok("graph TD\nsubgraph My Title\nend");
  // Several words without brackets are a title, not an id, so the id is generated.
  EXPECT_EQ(m.subgraphs[0].id, "subGraph0");
  EXPECT_EQ(m.subgraphs[0].title, "My Title");
  m = ok("graph TD\nsubgraph\nend");
  EXPECT_EQ(m.subgraphs[0].id, "subGraph0");
  EXPECT_EQ(m.subgraphs[0].title, "");
  m = ok("graph TD\nsubgraph\nend\nsubgraph named\nend\nsubgraph\nend");
  // The number counts the subgraphs before this one, named ones included: "named" uses up 1, so
  // the third is subGraph2.
  EXPECT_EQ(m.subgraphs[2].id, "subGraph2");

  m = ok("graph TD\nsubgraph outer\n  subgraph inner\n    a --> b\n  end\n  a --> c\nend");
  ASSERT_EQ(m.subgraphs.size(), 2u);
  // A subgraph is stored when its "end" is reached, so the inner one comes first.
  EXPECT_EQ(m.subgraphs[0].id, "inner");
  // A link statement lists its target before its source, hence b and then a.
  EXPECT_EQ(m.subgraphs[0].members, (std::vector<std::string>{"b", "a"}));
  // The node a already belongs to inner, so outer does not take it again.
  EXPECT_EQ(m.subgraphs[1].members, (std::vector<std::string>{"inner", "c"}));

  m = ok("graph TD\nsubgraph S\nA --> B & C --> D\nend");
  // Chains are listed from the last group back to the first, while the order inside a "&" group
  // stays: D, then B and C, then A.
  EXPECT_EQ(m.subgraphs[0].members, (std::vector<std::string>{"D", "B", "C", "A"}));

  m = ok("graph TD\nsubgraph A [First]\nx\nend\nsubgraph A [Second]\ny\nend");
  // A repeated id adds its members to the first subgraph, whose title stays.
  ASSERT_EQ(m.subgraphs.size(), 1u);
  EXPECT_EQ(m.subgraphs[0].title, "First");
  EXPECT_EQ(m.subgraphs[0].members, (std::vector<std::string>{"x", "y"}));

  m = ok("graph LR\nsubgraph A\ndirection TB\nx\nend\nsubgraph B\ny\nend\ndirection RL");
  EXPECT_EQ(m.subgraphs[0].dir, "TB");
  // Without inheritDir a subgraph that names no direction has none, and the "direction RL" at top
  // level does not change the LR of the header.
  EXPECT_FALSE(m.subgraphs[1].dir.has_value());
  EXPECT_EQ(m.direction, "LR");
  // With inheritDir set in the flowchart section of the config, the subgraph takes over the
  // direction of the header.
  util::ConfigValue cfg = util::ConfigValue::make_object();
  util::ConfigValue fc = util::ConfigValue::make_object();
  util::object_set(fc, "inheritDir", util::ConfigValue::make_bool(true));
  util::object_set(cfg, "flowchart", std::move(fc));
  auto inherited = parse("graph LR\nsubgraph B\ny\nend", 5000, cfg);
  ASSERT_TRUE(inherited.has_value());
  EXPECT_EQ(inherited->subgraphs[0].dir, "LR");

  m = ok("graph TD\nsubgraph S\naccTitle: Hello \nend");
  EXPECT_EQ(m.acc_title, "Hello");
  // The text of an accTitle inside a subgraph also becomes a member, trimmed in the same way as
  // the title.
  EXPECT_EQ(m.subgraphs[0].members, (std::vector<std::string>{"Hello"}));
}

TEST(FlowParser, ClassesStylesAndClicks) {
  FlowchartModel m = ok(
      "graph TD\nA:::important --> B\nstyle A fill:#f9f,stroke:#333\nclassDef c fill:red,color:white\n"
      "classDef d font-family:a\\,b\nclass B c\nclick A callback \"tip\"\nclick B \"https://x.org\" _blank\n"
      "click C href \"https://y.org\" \"tip C\" _self\nlinkStyle 0 interpolate basis stroke:red");
  const FlowNode& a = m.nodes[0];
  // A click statement adds the class "clickable" after the classes given in the source.
  EXPECT_EQ(a.classes, (std::vector<std::string>{"important", "clickable"}));
  EXPECT_EQ(a.styles, (std::vector<std::string>{"fill:#f9f", "stroke:#333"}));
  const FlowClassDef& c = m.class_defs[0];
  EXPECT_EQ(c.styles, (std::vector<std::string>{"fill:red", "color:white"}));
  // Styles that concern colour are copied to the text styles and also remain in the ordinary list.
  EXPECT_EQ(c.text_styles, (std::vector<std::string>{"color:white"}));
  // A comma escaped with a backslash is part of the value and does not start a new style.
  EXPECT_EQ(m.class_defs[1].styles, (std::vector<std::string>{"font-family:a,b"}));
  EXPECT_EQ(m.nodes[1].classes, (std::vector<std::string>{"c", "clickable"}));
  // The link is stored in normalized form: a bare host gains its final slash.
  EXPECT_EQ(m.nodes[1].link, "https://x.org/");
  EXPECT_EQ(m.nodes[1].link_target, "_blank");
  EXPECT_EQ(m.tooltips.at(m.tooltip_index.at("A")).text, "tip");
  // Tooltips are kept by id apart from the nodes; C is mentioned in its click line alone.
  EXPECT_EQ(m.tooltips.at(m.tooltip_index.at("C")).text, "tip C");
  EXPECT_EQ(m.edges[0].interpolate->string, "basis");
  // Styles on an edge get "fill:none" added when they do not set a fill themselves. In the next
  // case "fill:blue" therefore stands alone.
  EXPECT_EQ(*m.edges[0].styles, (std::vector<std::string>{"stroke:red", "fill:none"}));

  m = ok("graph TD\nA-->B\nlinkStyle default stroke:red\nlinkStyle 0 fill:blue");
  EXPECT_EQ(*m.default_link_style, (std::vector<std::string>{"stroke:red"}));
  EXPECT_EQ(*m.edges[0].styles, (std::vector<std::string>{"fill:blue"}));
  m = ok("graph TD\nA-->B\nlinkStyle default interpolate step");
  EXPECT_EQ(m.default_interpolate, "step");
}

TEST(FlowParser, ModelOperations) {
  // These calls work on an empty model without the parser, which brings out what each function
  // does by itself.
  FlowchartModel m;
  set_direction(m, " TD ");
  EXPECT_EQ(m.direction, "TB");
  // Blank lines and indentation after a line break are dropped from the description.
  set_acc_descr(m, "a\n\n   b");
  EXPECT_EQ(m.acc_descr, "a\nb");
  set_tooltip(m, "X", "one");
  set_tooltip(m, "X", "two");
  EXPECT_EQ(m.tooltips.size(), 1u);
  EXPECT_EQ(m.tooltips[0].text, "two");
  // A list of names defines each class separately, so the second call extends a and leaves b with
  // "fill:red".
  add_class_def(m, "a,b", {"fill:red"});
  add_class_def(m, "a", {"stroke:blue", "fill-color:x"});
  EXPECT_EQ(m.class_defs[0].styles, (std::vector<std::string>{"fill:red", "stroke:blue", "fill-color:x"}));
  // The copy for text has "fill" replaced by "bgFill"; the ordinary style list keeps the name as
  // given.
  EXPECT_EQ(m.class_defs[0].text_styles, (std::vector<std::string>{"bgFill-color:x"}));
  // Unknown classes are skipped and repeated ones are repeated in the result.
  EXPECT_EQ(collect_class_declarations(m, {"b", "missing", "b"}),
            (std::vector<std::string>{"fill:red", "fill:red"}));
  auto e = edge_at_position(m, "0");
  ASSERT_FALSE(e.has_value());
  // With no edges the upper bound is the count minus one, so the message reads -1.
  EXPECT_EQ(
      e.error().message,
      "The index 0 for linkStyle is out of bounds. Valid indices for linkStyle are between 0 and -1. (Help: "
      "Ensure that the index is within the range of existing edges.)");
  m = ok("graph TD\nA-->B\nA-->C");
  // A leading plus is accepted when digits follow it. The 9 stands for an error, so a failed
  // lookup cannot pass as 1.
  EXPECT_EQ(edge_at_position(m, "+1").value_or(9), 1u);
  EXPECT_FALSE(edge_at_position(m, "1x").has_value());
  EXPECT_FALSE(edge_at_position(m, "+").has_value());
  ASSERT_TRUE(set_link_styles(m, {"default", "0"}, {"stroke:red"}).has_value());
  // When "default" is listed together with an edge index, the default style gets "fill:none" as
  // well, unlike "linkStyle default" on its own.
  EXPECT_EQ(*m.default_link_style, (std::vector<std::string>{"stroke:red", "fill:none"}));
  NodeUpdate u;
  // The same key overwrites its value, and "__proto__" is ignored, which leaves one property with
  // the value 2.
  u.property = std::pair<std::string, std::string>{"k", "1"};
  ASSERT_TRUE(upsert_node(m, "P", u).has_value());
  u.property = std::pair<std::string, std::string>{"k", "2"};
  ASSERT_TRUE(upsert_node(m, "P", u).has_value());
  u.property = std::pair<std::string, std::string>{"__proto__", "x"};
  ASSERT_TRUE(upsert_node(m, "P", u).has_value());
  const auto& props = *m.nodes[m.node_index.at("P")].properties;
  ASSERT_EQ(props.size(), 1u);
  EXPECT_EQ(props[0].second, "2");
  NodeUpdate bad;
  // An open list is invalid YAML; the error has to name the node it belongs to.
  bad.shape_data = "a: [";
  auto r = upsert_node(m, "Q", bad);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().message.starts_with("Metadata of \"Q\" is not valid YAML. ")) << r.error().message;
}

TEST(FlowParser, LinkKinds) {
  // closing is the part of the link that carries its right end; start is set when a label splits
  // the link and holds the part before that label.
  struct Case {
    std::string_view closing;
    std::optional<std::string_view> start;
    std::string_view type, stroke;
    std::optional<std::int32_t> length;
  };
  // For solid links, take off the last sign, and the first one too when both ends match, then
  // count what is left minus one: "<-->" leaves "--" and gives 1, while "<--x" has unequal ends,
  // leaves "<--" and gives 2. Dotted links count their dots, so "-..->" gives 2. A start whose
  // head differs from the closing one is INVALID and has no length.
  const Case cases[] = {
      {"---", {}, "arrow_open", "normal", 1},
      {"----", {}, "arrow_open", "normal", 2},
      {"-->", {}, "arrow_point", "normal", 1},
      {"--->", {}, "arrow_point", "normal", 2},
      {"<-->", {}, "double_arrow_point", "normal", 1},
      {"o--o", {}, "double_arrow_circle", "normal", 1},
      {"x--x", {}, "double_arrow_cross", "normal", 1},
      {"--o", {}, "arrow_circle", "normal", 1},
      {"--x", {}, "arrow_cross", "normal", 1},
      {"===", {}, "arrow_open", "thick", 1},
      {"==>", {}, "arrow_point", "thick", 1},
      {"<==>", {}, "double_arrow_point", "thick", 1},
      {"-.-", {}, "arrow_open", "dotted", 1},
      {"-.->", {}, "arrow_point", "dotted", 1},
      {"-..->", {}, "arrow_point", "dotted", 2},
      {"<-.->", {}, "double_arrow_point", "dotted", 1},
      {"~~~", {}, "arrow_open", "invisible", 1},
      {"~~~~", {}, "arrow_open", "invisible", 2},
      {" --> ", {}, "arrow_point", "normal", 1},
      {"<--x", {}, "arrow_cross", "normal", 2},
      {"o-->", {}, "arrow_point", "normal", 2},
      {"<---", {}, "arrow_open", "normal", 2},
      {"-->", "--", "arrow_point", "normal", 1},
      {"-->", "<--", "double_arrow_point", "normal", 1},
      {"--x", "x--", "double_arrow_cross", "normal", 1},
      {"==>", "==", "arrow_point", "thick", 1},
      {".->", "-.", "arrow_point", "dotted", 1},
      {"--x", "<--", "INVALID", "INVALID", std::nullopt},
      {"-->", "o--", "INVALID", "INVALID", std::nullopt},
  };
  for (const auto& c : cases) {
    const LinkInfo l = link_kind(c.closing, c.start);
    EXPECT_EQ(l.type, c.type) << c.closing;
    EXPECT_EQ(l.stroke, c.stroke) << c.closing;
    EXPECT_EQ(l.length, c.length) << c.closing;
  }
}

TEST(FlowParser, ErrorMessages) {
  // The message is compared from its end, so the text in front of the expectation does not matter.
  // Lines and columns count from 1.
  struct Case {
    std::string_view src;
    std::string_view message_end;
    std::uint32_t line, column;
  };
  // In "graph TD ;" the semicolon is the tenth character, hence column 10. For input that ends too
  // early, such as "A[x", the column is one past the last character. The lexical error carries its
  // own excerpt, with two dashes placing the caret under column 3.
  const Case cases[] = {
      {"A-->B", "Expecting 'GRAPH', 'SPACE', 'NEWLINE', got 'NODE_STRING'", 1, 1},
      {"graph TD ;", "Expecting 'NEWLINE', 'SPACE', got 'SEMI'", 1, 10},
      {"graph TD\nsubgraph A\nB", "Expecting 'end', got '$end'", 3, 2},
      {"graph TD\nend", "got 'end'", 2, 1},
      {"graph TD\nstyle A\n", "Expecting 'SPACE', got 'NEWLINE'", 2, 8},
      {"graph TD\nlinkStyle default,0 stroke:red", "Expecting 'SPACE', got 'COMMA'", 2, 18},
      {"graph TD\nlinkStyle x stroke:red", "Expecting 'NUM', 'DEFAULT', got 'NODE_STRING'", 2, 11},
      {"graph TD\nA@{ shape: circle } B", "Expecting 'AMP', got 'NODE_STRING'", 2, 21},
      {"graph TD\nA &B", "Expecting 'SPACE', got 'NODE_STRING'", 2, 4},
      {"graph TD\nA e1@ B", "Expecting 'LINK', 'START_LINK', got 'SPACE'", 2, 6},
      {"graph TD\nA[x", "Expecting 'SQE', 'UNICODE_TEXT', 'TEXT', 'TAGSTART', got '$end'", 2, 4},
      {"graph TD\nA[]", "Expecting 'UNICODE_TEXT', 'TEXT', 'TAGSTART', 'TAGEND', 'MD_STR', 'STR', got 'SQE'",
       2, 3},
      {"graph TD\nA-->|x B", "Expecting 'PIPE', 'UNICODE_TEXT', 'TEXT', 'TAGSTART', got '$end'", 2, 9},
      {"graph TD\nA B", "Expecting 'SEMI', 'NEWLINE', 'EOF', got 'NODE_STRING'", 2, 3},
      {"graph TD\nsubgraph A[T] x\nend", "Expecting 'SEMI', 'NEWLINE', 'EOF', 'SQS', got 'SPACE'", 2, 14},
      {"graph TD\nclick A cb \"t\" x", "Expecting 'SEMI', 'NEWLINE', 'EOF', got 'SPACE'", 2, 15},
      {"graph TD\nA → B", "Lexical error on line 2. Unrecognized text.\nA → B\n--^", 2, 3},
  };
  for (const auto& c : cases) {
    auto m = parse(c.src);
    ASSERT_FALSE(m.has_value()) << c.src;
    const CompileError& e = m.error();
    EXPECT_TRUE(e.message.ends_with(c.message_end)) << c.src << "\n" << e.message;
    EXPECT_EQ(e.line, c.line) << c.src;
    EXPECT_EQ(e.column, c.column) << c.src;
    EXPECT_EQ(e.code, kErrorParse) << c.src;
    EXPECT_EQ(e.kind, "flowchart");
    EXPECT_FALSE(e.excerpt.empty()) << c.src;
  }
}

TEST(FlowParser, ClosingBraceRewrite) {
  // Blanks and blank lines after a brace shrink to a single newline, and the indentation of the
  // next text line stays. If other text follows on the same line, or no newline comes at all,
  // nothing changes.
  EXPECT_EQ(rewrite_closing_braces("}   \n"), "}\n");
  EXPECT_EQ(rewrite_closing_braces("} \n \n  A"), "}\n  A");
  EXPECT_EQ(rewrite_closing_braces("} x\n"), "} x\n");
  EXPECT_EQ(rewrite_closing_braces("}  "), "}  ");
}

}  // namespace
}  // namespace orvane::diagrams::flowchart
