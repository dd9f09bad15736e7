// State diagram source to tokens, statements and the built model: lexer
// corners, exact parse errors, pseudo states, regions, the registry, nodes
// and edges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagrams/state/state.h"

namespace orvane::diagrams::state {
namespace {

// Follows state diagram source through three stages: the lexer's tokens, the parser's errors and
// the finished model. Tokens are flattened into one string so that a whole sequence compares in a
// single check, and errors are reduced to their last line. The model tests go through a helper
// that adds the diagram header, then look nodes up by id. Helpers and tests make their own result
// or model, so no state passes between tests.
std::string tokens_of(std::string_view src) {
  std::string out;
  for (const StateToken& t : lex_state_source(src).tokens) {
    if (!out.empty()) out += ' ';
    out += state_token_name(t.kind);
    // Text is printed just for the kinds where it matters to the tables below; other tokens appear
    // by name alone. Blanks inside the brackets are part of the token's text.
    if (t.kind == kId || t.kind == kNoteText || t.kind == kFork || t.kind == kDescr ||
        t.kind == kDirectionTb || t.kind == kDirectionLr)
      out += "(" + std::string(t.text) + ")";
  }
  return out;
}

// The end of the source in the document mode adds one empty NL.
TEST(StateLexer, TokenSequences) {
  // Rows worth knowing: in "A:text" the colon and the character after it are both gone, leaving
  // "ext". Blanks before a line end take the newline with them, so "A --> B  " is followed
  // directly by ID(C) with no NL. "--" is CONCURRENT inside braces but two INVALID tokens at the
  // top level.
  struct Case {
    const char* src;
    const char* tokens;
  } cases[] = {
      {"   direction LR\n", "direction_lr(   direction LR) NL NL $end"},
      {"direction LR direction TB\n", "direction_tb(direction LR direction TB) NL NL $end"},
      {"note left of A:text\n", "note left_of ID( A) NOTE_TEXT(ext) NL NL $end"},
      {"note left of A : text\n", "note left_of ID( A) NOTE_TEXT(text) NL NL $end"},
      {"state Foo <<fork>> bar <<fork>>\n", "FORK(Foo <<fork>> bar) NL NL $end"},
      {"a%%b\n", "ID(a) NL NL $end"},
      {"--\n", "INVALID INVALID NL NL $end"},
      {"{\n--\n}\n", "STRUCT_START CONCURRENT STRUCT_STOP NL NL $end"},
      {"}\n", "ID(}) NL NL $end"},
      {"A --> B  \nC --> D\n", "ID(A) --> ID(B) ID(C) --> ID(D) NL NL $end"},
      {"A --> B\nC\n", "ID(A) --> ID(B) NL ID(C) NL NL $end"},
      {"A", "ID(A) NL $end"},
      {"A --> B : go on\n", "ID(A) --> ID(B) DESCR(: go on) NL NL $end"},
      {"{\n   direction LR\n}\n", "STRUCT_START direction_lr(direction LR) STRUCT_STOP NL NL $end"},
      {"note right of A\n  two\n  lines\nend note\n",
       "note right_of ID( A) NOTE_TEXT(two\n  lines) NL NL $end"},
  };
  for (const Case& c : cases) EXPECT_EQ(tokens_of(c.src), c.tokens) << c.src;
}

TEST(StateLexer, SingleWordRuleStoresItsMessage) {
  const StateLexResult r = lex_state_source("state foo bar {\n");
  // ASSERT rather than EXPECT, because the next line reads through the optional.
  ASSERT_TRUE(r.error);
  EXPECT_EQ(*r.error, "Error: State name must be a single word. Found: \"foo bar {\"");
  // A lexer error ends the list with a failure token in the place where "$end" would stand.
  EXPECT_EQ(r.tokens.back().kind, kLexFailure);
}

TEST(StateTextRoutines, Helpers) {
  // One colon goes, with the blanks before it; a second colon belongs to the text.
  EXPECT_EQ(strip_description_colon("::a"), ":a");
  EXPECT_EQ(strip_description_colon("  :a"), ":a");
  // Blank lines vanish along with the indents.
  EXPECT_EQ(collapse_line_indents("a\n   b\n\n  c"), "a\nb\nc");
  EXPECT_EQ(replace_first("fill:x;fill:y", "fill", "bgFill"), "bgFill:x;fill:y");
  EXPECT_EQ(trim_double_quotes("\"x\""), "x");
  // A lone quote serves as opening and closing quote at once, so nothing is left.
  EXPECT_EQ(trim_double_quotes("\""), "");
  // The result tells which marker was found, not where: both this one and the next stand at
  // position 0, yet give 0 and 5. Letter case is ignored, but the brackets must be doubled and of
  // the same kind on both sides.
  EXPECT_EQ(find_state_marker("<<FORK>>", 0), 0);
  EXPECT_EQ(find_state_marker("[[ChOiCe]]", 0), 5);
  EXPECT_EQ(find_state_marker("<<fork]]", 0), std::nullopt);
  EXPECT_EQ(find_state_marker("<fork>", 0), std::nullopt);
  EXPECT_EQ(find_state_marker("<<fork>", 0), std::nullopt);
  ParsedState s;
  s.id = " [*]";
  translate_state_id(s, "root", true);
  // With a blank before it, "[*]" is trimmed but does not count as a start state, so it keeps this
  // id instead of becoming "root_start".
  EXPECT_EQ(s.id, "[*]");
  EXPECT_EQ(s.start, kStartNeither);
}

// Success is reported as "(ok)", so one table can hold accepted and refused sources.
std::string error_of(const std::string& src) {
  StateModel m;
  auto r = parse_state_source(src, m);
  return r ? std::string("(ok)") : r.error().message;
}
// Without a newline, rfind gives npos, and npos + 1 wraps to 0, so the whole string comes back.
std::string last_line(const std::string& s) { return s.substr(s.rfind('\n') + 1); }

TEST(StateParser, ErrorMessages) {
  // The long token lists come from the library's own function. The table thus pins what differs:
  // the file's top level may end with "$end", a composite's body with 'STRUCT_STOP'.
  const std::string top = state_expected_tokens_error("'$end'");
  const std::string inner = state_expected_tokens_error("'STRUCT_STOP'");
  struct Case {
    std::string src;
    std::string message;
  } cases[] = {
      {"A --> B\n", "Expecting 'NL', 'SD', got 'ID'"},
      {"stateDiagram\n}\n", "(ok)"},  // a top-level "}" is an ID
      {"stateDiagram\nstate A {\nB\n", "Expecting " + inner + ", got '$end'"},
      {"stateDiagram\nclick A \"u\"\n", "Expecting 'STRING', got 'NL'"},
      {"stateDiagram\nclick A href \"u\" B\n", "Expecting 'NL', got 'ID'"},
      {"stateDiagram\nclick A B\n", "Expecting 'STRING', 'HREF', got 'ID'"},
      {"stateDiagram\n--> A\n", "Expecting " + top + ", got '-->'"},
      {"stateDiagram\nA --> \n", "Expecting 'ID', 'EDGE_STATE', got 'NL'"},
      {"stateDiagram\nstate \"x\" B\n", "Expecting 'AS', got 'COMPOSIT_STATE'"},
      {"stateDiagram\nstate A {\n:x\n}\n", "Expecting " + inner + ", got 'DESCR'"},
  };
  // Whatever the message prints above its last line is left out of the comparison.
  for (const Case& c : cases) EXPECT_EQ(last_line(error_of(c.src)), c.message) << c.src;
  // A lexer message is reported whole, with its position.
  StateModel m;
  auto r = parse_state_source("stateDiagram\nstate foo bar {\n", m);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Error: State name must be a single word. Found: \"foo bar {\"");
  EXPECT_EQ(r.error().line, 2u);
  EXPECT_EQ(r.error().kind, "state");
  EXPECT_EQ(r.error().code, 2);
}

// Uses EXPECT because ASSERT needs a function returning void. After a failed parse the model is
// still returned, so a test may go on with missing nodes.
StateModel built(const std::string& body) {
  StateModel m;
  auto r = parse_state_source("stateDiagram-v2\n" + body + "\n", m);
  EXPECT_TRUE(r.has_value()) << body << ": " << (r ? "" : r.error().message);
  return m;
}

// The pointer leads into m.nodes and is good only while the model lives unchanged. An unknown id
// gives null, so tests check for null first where a missing node is a likely failure.
const StateNode* node(const StateModel& m, std::string_view id) {
  for (const StateNode& n : m.nodes)
    if (n.id == id) return &n;
  return nullptr;
}

TEST(StateBuilder, PseudoStatesRelationsAndShapes) {
  const StateModel m = built("[*] --> A\nA --> B : go\nB --> [*]\nstate C {\n[*] --> D\n}");
  // Four arrows are written, but the one inside C is not among these three. The size is asserted
  // because the indexes below depend on it.
  ASSERT_EQ(m.relations.size(), 3u);
  EXPECT_EQ(m.relations[0].from, "root_start");
  EXPECT_EQ(m.relations[2].to, "root_end");
  EXPECT_EQ(node(m, "root_start")->shape, "stateStart");
  EXPECT_EQ(node(m, "root_end")->shape, "stateEnd");
  EXPECT_EQ(node(m, "A")->shape, "rect");
  EXPECT_EQ(node(m, "A")->label, "A");
  // "[*]" is named after the state that encloses it: "C_start" here, "root_start" at the top
  // level, so starts in different scopes do not collide.
  ASSERT_NE(node(m, "C_start"), nullptr);
  EXPECT_EQ(node(m, "C_start")->parent_id, "C");
  // Edge ids count from 0, so the second arrow is "edge1".
  EXPECT_EQ(m.edges[1].id, "edge1");
  EXPECT_EQ(m.edges[1].label, "go");
  EXPECT_EQ(m.edges[1].classes, "transition");
}

TEST(StateBuilder, DescriptionsTitlesAndGroups) {
  const StateModel m = built("A : first\nA : second\nB : only\nstate \"Long name\" as L\nstate K:::hot");
  // Two descriptions switch the shape: the first becomes the label and the rest go to
  // extra_descriptions. A single one, as on B, replaces the label and keeps the plain rectangle.
  EXPECT_EQ(node(m, "A")->shape, "rectWithTitle");
  EXPECT_EQ(node(m, "A")->label, "first");
  EXPECT_EQ(node(m, "A")->extra_descriptions, std::vector<std::string>{"second"});
  EXPECT_EQ(node(m, "B")->shape, "rect");
  EXPECT_EQ(node(m, "B")->label, "only");
  EXPECT_EQ(node(m, "L")->label, "Long name");
  // A composite has room for one label, so "S : a" is accepted and "S : b" raises the error.
  EXPECT_EQ(error_of("stateDiagram\nstate S {\nX\n}\nS : a\nS : b\n"),
            "Group nodes can only have label. Remove the additional description for node [S]");
}

TEST(StateBuilder, RegionsNotesAndClusters) {
  const StateModel m = built(
      "state Outer {\n  state Inner {\n    a --> b\n    --\n    c --> d\n  }\n}\n"
      "state R {\n x --> y\n --\n}\n"
      "note left of a : hi\n"
      "state \"</choice>\" as Z");
  // How the ids come about: the "--" in Inner takes 1 and the "--" in R takes 2 during parsing.
  // The statements after Inner's last "--" are wrapped afterwards by the builder, which takes 3.
  const StateNode* d1 = node(m, "divider-id-1");
  const StateNode* d2 = node(m, "divider-id-3");  // the builder's region continues the count
  ASSERT_TRUE(d1 && d2);
  EXPECT_EQ(d1->shape, "divider");
  EXPECT_EQ(node(m, "a")->parent_id, "divider-id-1");
  EXPECT_EQ(node(m, "c")->parent_id, "divider-id-3");
  EXPECT_EQ(node(m, "x")->parent_id, "divider-id-2");
  // A region has no cluster index of its own; it shares that of the composite it divides.
  EXPECT_EQ(d1->cluster_index, node(m, "Inner")->cluster_index);
  EXPECT_EQ(node(m, "divider-id-4"), nullptr);  // a body ending in "--" adds no region
  // The comparison includes the leading blank. Of the two nested composites, only the outer one
  // carries the "-alt" class.
  EXPECT_EQ(node(m, "Outer")->css_classes,
            " statediagram-state statediagram-cluster statediagram-cluster-alt");
  EXPECT_EQ(node(m, "Inner")->css_classes, " statediagram-state statediagram-cluster");
  ASSERT_NE(node(m, "a----note-0"), nullptr);
  EXPECT_EQ(node(m, "a----note-0")->parent_id, "a----parent");
  EXPECT_EQ(node(m, "a----parent")->shape, "noteGroup");
  // Stays false if no edge has the expected id, so a missing edge fails the test as well as a
  // wrong one. For a note on the left the edge runs from the note to the state.
  bool note_edge = false;
  for (const StateEdge& e : m.edges)
    if (e.id == "a----note-0-a") note_edge = e.pattern == "dashed" && e.start == "a----note-0";
  EXPECT_TRUE(note_edge);
}

TEST(StateBuilder, ClassesStylesAndLinks) {
  const StateModel m = built(
      "A --> B\nclassDef hot fill:#ffcc00,color:blue;\nclass A,B,C hot\nstyle A stroke:red,stroke-width:2px\n"
      "click A \"https://example.com\" \"tip\"\nclick A href \"https://example.org\"");
  const StyleClass& hot = m.style_classes.at(m.style_class_index.at("hot"));
  // The ";" that ends the classDef adds no empty entry.
  EXPECT_EQ(hot.styles, (std::vector<std::string>{"fill:#ffcc00", "color:blue"}));
  // SVG paints text with fill, so "color:blue" is carried over as "fill:blue"; the shape's own
  // fill is not copied to the text.
  EXPECT_EQ(hot.text_styles, std::vector<std::string>{"fill:blue"});
  // No arrow mentions C; naming it in the class statement is enough to create it.
  ASSERT_TRUE(m.state_index.count("C"));
  // Declarations from classes and those from a style statement are kept in separate lists.
  EXPECT_EQ(node(m, "A")->css_compiled_styles, (std::vector<std::string>{"fill:#ffcc00", "color:blue"}));
  EXPECT_EQ(node(m, "A")->css_styles, (std::vector<std::string>{"stroke:red", "stroke-width:2px"}));
  // A second click statement for the same state replaces the first completely: the old tooltip
  // "tip" is gone as well.
  ASSERT_EQ(m.links.size(), 1u);
  // The model keeps the quotes written around the URL.
  EXPECT_EQ(m.links[0].url, "\"https://example.org\"");
  EXPECT_EQ(m.links[0].tooltip, "");
}

TEST(StateParser, AccessibilityDividersAndHeaderOnly) {
  StateModel m = built("accTitle: nl\naccTitle: Orders\naccDescr {\n a\n   b\n}\nstate D {\n--\n--\n--\n}");
  EXPECT_EQ(m.acc_title, "Orders");
  EXPECT_EQ(m.acc_descr, "a\nb");
  // Each "--" is counted, even when no statement stands between two of them.
  EXPECT_EQ(m.divider_count, 3u);
  // root_statements holds indexes into the arena, not the statements themselves.
  EXPECT_EQ(m.arena[m.root_statements[0]].first, "Orders");  // the "nl" title added no statement
  StateModel empty = built("");
  EXPECT_TRUE(empty.root_statements.empty());
  EXPECT_TRUE(empty.nodes.empty());
}

}  // namespace
}  // namespace orvane::diagrams::state
