// Class diagram source to tokens and model: the lexer's modes, the parser's
// statements and exact error texts, the model operations and members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagrams/class/class.h"

namespace orvane::diagrams::classes {
namespace {

// Writes a token stream as one line of kind names for the table below. Only ALPHA, LABEL and STR
// show their text; the other kinds are compared by name alone.
std::string kinds_of(std::string_view src) {
  std::string out;
  for (const ClassToken& t : lex_class(src)) {
    if (!out.empty()) out += ' ';
    out += class_token_name(t.kind);
    if (t.kind == kAlpha || t.kind == kLabel || t.kind == kStr) out += "(" + std::string(t.text) + ")";
  }
  return out;
}

// A complete source ends in EOF followed by $end. An unclosed string or class body reaches $end
// without EOF, and unrecognized text ends the stream at INVALID with neither. Several rows guard
// against reading too much into a prefix: "note foreign" is not a note for something, and "oo" is
// a name although the o in "o--" is an AGGREGATION.
TEST(ClassLexer, TokenSequences) {
  struct Case {
    const char* src;
    const char* tokens;
  } cases[] = {
      {"class A\n", "CLASS ALPHA(A) NEWLINE EOF $end"},
      {"A --> B : direction TB\n", "direction_tb NEWLINE EOF $end"},
      {"note foreign\n", "NOTE ALPHA(foreign) NEWLINE EOF $end"},
      {"A ::: b\n", "ALPHA(A) STYLE_SEPARATOR ALPHA(b) NEWLINE EOF $end"},
      {"A : b\n", "ALPHA(A) LABEL(: b) NEWLINE EOF $end"},
      {"%% comment\nclass A\n", "CLASS ALPHA(A) NEWLINE EOF $end"},
      {")\n", "INVALID"},
      {"A \"open\n", "ALPHA(A) STR(open\n) STR() $end"},
      {"A <|-- B\n", "ALPHA(A) EXTENSION LINE ALPHA(B) NEWLINE EOF $end"},
      {"A o--* B\n", "ALPHA(A) AGGREGATION LINE COMPOSITION ALPHA(B) NEWLINE EOF $end"},
      {"A ..|> B\n", "ALPHA(A) DOTTED_LINE EXTENSION ALPHA(B) NEWLINE EOF $end"},
      {"A ()-- B\n", "ALPHA(A) LOLLIPOP LINE ALPHA(B) NEWLINE EOF $end"},
      {"class A {\n+x\n}\n", "CLASS ALPHA(A) STRUCT_START MEMBER STRUCT_STOP NEWLINE EOF $end"},
      {"class A {\n", "CLASS ALPHA(A) STRUCT_START EOF_IN_STRUCT $end"},
      {"accTitle: Hi there\n", "acc_title acc_title_value NEWLINE EOF $end"},
      {"click A call go(1)\n", "CLICK ALPHA(A) CALLBACK_NAME CALLBACK_ARGS NEWLINE EOF $end"},
      {"oo\n", "ALPHA(oo) NEWLINE EOF $end"},
  };
  for (const Case& c : cases) EXPECT_EQ(kinds_of(c.src), c.tokens) << c.src;
}

TEST(ClassLexer, TokensKeepTheirSourcePositions) {
  const std::string src = "classDiagram\n  A --> B\n";
  const auto tokens = lex_class(src);
  // Tokens 0 and 1 are the header and its line feed, and the indent yields no token, so A is token
  // 2. Its position is 13 + 2 = 15, a byte offset into the whole source.
  ASSERT_GE(tokens.size(), 4u);
  EXPECT_EQ(tokens[2].text, "A");
  EXPECT_EQ(tokens[2].position, src.find('A'));
  // The closing $end token sits one past the last character.
  EXPECT_EQ(tokens.back().position, src.size());
}

// Adds the header line and the final line feed, so callers pass statements only. A parse failure
// is reported with the body but does not stop the test; the caller then gets an empty model.
ClassModel parse_ok(const std::string& body) {
  auto m = parse_class_source("classDiagram\n" + body + "\n", std::nullopt);
  EXPECT_TRUE(m.has_value()) << body << ": " << (m ? "" : m.error().message);
  return m ? std::move(*m) : ClassModel{};
}

// A source that parses unexpectedly yields "(ok)", which matches none of the expected messages, so
// the table reports it as an ordinary mismatch.
std::string error_of(const std::string& src) {
  auto m = parse_class_source(src, std::nullopt);
  return m ? std::string("(ok)") : m.error().message;
}

// Without a line feed rfind gives npos, and npos + 1 wraps to 0, so the whole string is returned.
std::string last_line(const std::string& s) { return s.substr(s.rfind('\n') + 1); }

// Pins the order of the expected tokens as well as their names. In "A : foo(): int" the first
// label ends before the second colon, which starts another LABEL where the statement should be
// over. Both empty namespace rows fail at the closing brace, because a namespace body needs at
// least one statement.
TEST(ClassParser, ErrorMessages) {
  struct Case {
    const char* src;
    const char* message;
  } cases[] = {
      {"classDiagram\nclass A {\n", "Expecting 'STRUCT_STOP', 'MEMBER', got 'EOF_IN_STRUCT'"},
      {"classDiagram\nA --\n",
       "Expecting 'UNICODE_TEXT', 'NUM', 'ALPHA', 'MINUS', 'BQUOTE_STR', got 'NEWLINE'"},
      {"classDiagram\nstyle A stroke-width:2px\n", "Expecting 'EOF', got 'MINUS'"},
      {"classDiagram\nA : foo(): int\n", "Expecting 'EOF', got 'LABEL'"},
      {"classDiagram\nnamespace A {}\n",
       "Expecting 'NAMESPACE', 'CLASS', 'NOTE_FOR', 'NOTE', got 'STRUCT_STOP'"},
      {"classDiagram\nnamespace A {\n\n}\n",
       "Expecting 'NAMESPACE', 'CLASS', 'NOTE_FOR', 'NOTE', got 'STRUCT_STOP'"},
      {"classDiagram\nA \"1\" B\n",
       "Expecting 'AGGREGATION', 'EXTENSION', 'COMPOSITION', 'DEPENDENCY', 'LOLLIPOP', 'LINE', "
       "'DOTTED_LINE', got "
       "'ALPHA'"},
      {"classDiagram\nclassDef x\n",
       "Expecting 'ALPHA', 'NUM', 'COLON', 'UNIT', 'SPACE', 'BRKT', 'STYLE', 'PCT', 'LABEL', got 'NEWLINE'"},
      {"classDiagram\n<<x y>> A\n", "Expecting 'ANNOTATION_END', got 'ALPHA'"},
      {"classDiagram\n>>\n",
       "Expecting 'acc_title', 'acc_descr', 'acc_descr_multiline_value', 'NAMESPACE', 'ANNOTATION_START', "
       "'CLASS', 'MEMBER', 'NOTE_FOR', 'NOTE', 'CLASSDEF', 'direction_tb', 'CALLBACK', 'LINK', 'CLICK', "
       "'STYLE', "
       "'CSSCLASS', 'ALPHA', 'MINUS', 'BQUOTE_STR', got 'ANNOTATION_END'"},
      {"classDiagram\nclass A:::\n", "Expecting 'UNICODE_TEXT', 'NUM', 'ALPHA', 'MINUS', got 'NEWLINE'"},
      {"classDiagram direction TB\n", "Expecting '$end', got 'EOF'"},
  };
  // Only the last line is compared, since the error's position and source excerpt come before it.
  for (const Case& c : cases) EXPECT_EQ(last_line(error_of(c.src)), c.message) << c.src;
}

TEST(ClassParser, ErrorsCarryLineExcerptAndKind) {
  auto m = parse_class_source("classDiagram\nclass A\n)\n", std::nullopt);
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().message, "Lexical error on line 3. Unrecognized text.\n)\n^");
  EXPECT_EQ(m.error().line, 3u);
  EXPECT_EQ(m.error().code, 2);
  EXPECT_EQ(m.error().kind, "class");

  // Past the last token the error names $end at the source's end, on the
  // source's last line (not on the one its final line feed would begin).
  std::vector<ClassToken> tokens = {{"A", 0, kAlpha}};
  // The token list holds just A and the parser stands at index 1, so there is no token left to
  // name or to take a position from.
  ClassParser p{"A\n", &tokens, 1};
  const CompileError e = class_parse_error(p, "'LINE'");
  EXPECT_EQ(last_line(e.message), "Expecting 'LINE', got '$end'");
  EXPECT_EQ(e.line, 1u);
  // Columns count from 1, so 2 is the place right after the single letter.
  EXPECT_EQ(e.column, 2u);
}

TEST(ClassParser, StatementsBuildTheModel) {
  ClassModel m = parse_ok(
      "class Foo Bar\n"
      "A B\n"
      "class E {}\n"
      "A -- C\n"
      "A .. D\n"
      "A : foo() int\n"
      "class L[\"Long label\"]\n"
      "cssClass \"A,C\" hot\n"
      "<<service>> A\n"
      "accTitle: The title \n"
      "accDescr {\n a\n   b\n\n  c\n}\n"
      "direction RL");
  ASSERT_TRUE(m.class_index.count("FooBar"));
  // A line of names declares one class of them joined, as "class" does.
  EXPECT_FALSE(m.class_index.count("B"));
  EXPECT_TRUE(m.class_index.count("AB"));
  EXPECT_TRUE(m.classes[m.class_index["E"]].attributes.empty());
  ASSERT_EQ(m.relations.size(), 2u);
  // A plain "--" sets neither end and is not dotted; ".." differs from it in the dotted flag
  // alone.
  EXPECT_FALSE(m.relations[0].end1 || m.relations[0].end2 || m.relations[0].dotted);
  EXPECT_TRUE(m.relations[1].dotted);
  // The parentheses make "foo() int" a method; the colon form files members just as a class body
  // does.
  EXPECT_EQ(m.classes[m.class_index["A"]].methods.size(), 1u);
  EXPECT_EQ(m.classes[m.class_index["L"]].label, "Long label");
  // The names are kept in one string separated by spaces, with "default" first. The comma list in
  // cssClass reaches A and C alike.
  EXPECT_EQ(m.classes[m.class_index["A"]].css_classes, "default hot");
  EXPECT_EQ(m.classes[m.class_index["C"]].css_classes, "default hot");
  EXPECT_EQ(m.classes[m.class_index["A"]].annotations, std::vector<std::string>{"service"});
  EXPECT_EQ(m.acc_title, "The title");
  // The block form loses its indents and its blank line, but keeps the remaining line breaks.
  EXPECT_EQ(m.acc_descr, "a\nb\nc");
  EXPECT_EQ(m.direction, "RL");
}

TEST(ClassParser, ALabelSpellingADirectionSetsTheDirection) {
  // The whole line becomes one direction token: no relation is recorded.
  ClassModel m = parse_ok("A --> B : direction LR");
  EXPECT_EQ(m.direction, "LR");
  EXPECT_TRUE(m.relations.empty());
}

TEST(ClassParser, RelationsWithCardinalitiesLabelsAndEnds) {
  ClassModel m = parse_ok("A \"1\" *-- \"many\" B~T~ : holds\nC <|.. D\nE --> F");
  ASSERT_EQ(m.relations.size(), 3u);
  const ClassRelation& r = m.relations[0];
  EXPECT_EQ(r.title1, "1");
  EXPECT_EQ(r.title2, "many");
  // The type parameter is split off the name: the relation refers to plain B, and T is stored on
  // the class.
  EXPECT_EQ(r.id2, "B");
  EXPECT_EQ(r.label, "holds");
  EXPECT_EQ(r.end1, RelationEnd::Composition);
  EXPECT_FALSE(r.end2);
  EXPECT_EQ(m.classes[m.class_index["B"]].generic, "T");
  // The arrowhead's side in the source decides the field: "<|.." marks the first end, while "-->"
  // marks the second.
  EXPECT_EQ(m.relations[1].end1, RelationEnd::Extension);
  EXPECT_TRUE(m.relations[1].dotted);
  // A missing cardinality is the word "none", not an empty string.
  EXPECT_EQ(m.relations[2].title1, "none");
  EXPECT_EQ(m.relations[2].end2, RelationEnd::Dependency);
}

// The name on the circle's side becomes an interface attached to the class at the other end, and
// is not declared as a class. With circles at both ends there is no class to attach to, so E and F
// become ordinary classes and no interface is added.
TEST(ClassModelOps, LollipopsCreateInterfacesOnlyAtOneEnd) {
  ClassModel m = parse_ok("A ()-- B\nC --() D\nE ()--() F");
  ASSERT_EQ(m.interfaces.size(), 2u);
  EXPECT_EQ(m.interfaces[0].id, "interface0");
  EXPECT_EQ(m.interfaces[0].label, "A");
  EXPECT_EQ(m.interfaces[0].class_id, "B");
  // The relation is rewritten to the generated id, so the name A survives only as the interface's
  // label. The numbers run on across statements, which makes the second one interface1.
  EXPECT_EQ(m.relations[0].id1, "interface0");
  EXPECT_EQ(m.relations[1].id2, "interface1");
  EXPECT_FALSE(m.class_index.count("A"));
  EXPECT_TRUE(m.class_index.count("E") && m.class_index.count("F"));
}

// A dotted name creates its missing ancestors, but only a namespace that a statement names itself
// counts as declared. Here A.B.C brings in A and A.B; A becomes declared by the second statement,
// while A.B stays a mere ancestor. Nested blocks build the same dotted names, so Y inside X is
// stored as X.Y.
TEST(ClassModelOps, NamespacesNestAndRecordAncestors) {
  ClassModel m = parse_ok(
      "namespace A.B.C {\n class K\n}\n"
      "namespace A {\n class L\n}\n"
      "namespace X {\n namespace Y {\n  class M\n  note \"n\"\n }\n class N\n}");
  const ClassNamespace& a = m.namespaces[m.namespace_index["A"]];
  const ClassNamespace& ab = m.namespaces[m.namespace_index["A.B"]];
  const ClassNamespace& abc = m.namespaces[m.namespace_index["A.B.C"]];
  EXPECT_TRUE(a.declared);  // the later statement declares it
  EXPECT_FALSE(ab.declared);
  EXPECT_EQ(ab.label, "B");
  EXPECT_EQ(ab.parent, "A");
  EXPECT_EQ(abc.label, "C");
  EXPECT_EQ(abc.parent, "A.B");
  EXPECT_TRUE(abc.declared);
  // Only direct children are listed; A.B.C belongs to A.B.
  EXPECT_EQ(a.children, std::vector<std::string>{"A.B"});
  EXPECT_EQ(m.classes[m.class_index["K"]].namespace_name, "A.B.C");
  const ClassNamespace& xy = m.namespaces[m.namespace_index["X.Y"]];
  EXPECT_EQ(xy.parent, "X");
  EXPECT_EQ(xy.classes, std::vector<std::string>{"M"});
  EXPECT_EQ(xy.notes, std::vector<std::string>{"note0"});
  // N follows Y's closing brace, so it must land in X again and not in X.Y.
  EXPECT_EQ(m.classes[m.class_index["N"]].namespace_name, "X");
  // Closing braces must pop what was opened, or later classes would fall into a namespace that has
  // ended.
  EXPECT_TRUE(m.namespace_stack.empty());
}

TEST(ClassModelOps, StylesClassesAndLinks) {
  // A takes the class "hot" before classDef defines it, so a definition must also reach classes
  // that already carry its name.
  ClassModel m = parse_ok(
      "class A:::hot\n"
      "classDef hot fill:red,color:blue\n"
      "class B~T~\nclass B~U~\n"
      "class 1A\n"
      "cssClass \"1A\" cold\n"
      "style A stroke:#333\n"
      "link A \"https://example.com/a\" \"tip\"\n"
      "click B href \"javascript:alert(1)\" _top\n"
      "callback 1A \"fn\" \"called\"");
  const StyleClassDef& hot = m.style_defs[m.style_def_index["hot"]];
  // The definition keeps its text as one string, while the class below receives it split at the
  // commas.
  EXPECT_EQ(hot.styles, std::vector<std::string>{"fill:red,color:blue"});
  // The text variant is the same string with fill renamed to bgFill.
  EXPECT_EQ(hot.text_styles, std::vector<std::string>{"bgFill:red,color:blue"});
  const ClassNode& a = m.classes[m.class_index["A"]];
  // Styles from the definition come first and those of the style statement after them, in source
  // order.
  EXPECT_EQ(a.styles, (std::vector<std::string>{"fill:red", "color:blue", "stroke:#333"}));
  EXPECT_EQ(a.link, "https://example.com/a");
  // The link statement names no target, so "_blank" is filled in, whereas the click on B keeps its
  // own "_top".
  EXPECT_EQ(a.link_target, "_blank");
  EXPECT_EQ(a.tooltip, "tip");
  // The first type parameter stays; declaring B~U~ later does not replace T.
  EXPECT_EQ(m.classes[m.class_index["B"]].generic, "T");
  // The javascript: address is replaced by about:blank, but the link itself and its target remain.
  EXPECT_EQ(m.classes[m.class_index["B"]].link, "about:blank");
  EXPECT_EQ(m.classes[m.class_index["B"]].link_target, "_top");
  const ClassNode& one = m.classes[m.class_index["1A"]];
  EXPECT_EQ(one.css_classes, "default");  // looked up as classId-1A
  EXPECT_TRUE(one.has_click);
  EXPECT_EQ(one.tooltip, "called");
}

// Whatever follows the closing parenthesis is the return type, colon included. Since the display
// adds its own " : ", "foo() : int" shows as "foo() : : int". A $ or * may stand right after the
// parentheses or at the very end, and the display leaves it out. "()" has no name before the
// parentheses and so counts as an attribute.
TEST(ClassMembers, ParseAndDisplay) {
  struct Case {
    const char* text;
    bool method;
    const char* visibility;
    const char* name;
    const char* classifier;
    const char* return_type;
    const char* display;
  } cases[] = {
      {"+getName() String", true, "+", "getName", "", "String", "+getName() : String"},
      {"someMethod()$", true, "", "someMethod", "$", "", "someMethod()"},
      {"someMethod() int$", true, "", "someMethod", "$", "int", "someMethod() : int"},
      {"int count$", false, "", "int count", "$", "", "int count"},
      {"-List~int~ items", false, "-", "List~int~ items", "", "", "-List<int> items"},
      {"()", false, "", "()", "", "", "()"},
      {"foo() : int", true, "", "foo", "", ": int", "foo() : : int"},
      {"foo(): int", true, "", "foo", "", ": int", "foo() : : int"},
      {"+ int x", false, "+", " int x", "", "", "+ int x"},
      {"#run(a, b)* void", true, "#", "run", "*", "void", "#run(a, b) : void"},
  };
  for (const Case& c : cases) {
    // A fresh model for each row: add_member creates class K itself, so K is always classes[0].
    ClassModel m;
    add_member(m, "K", c.text);
    const ClassNode& k = m.classes[0];
    // The sum catches a member that was stored twice or lost; the at(0) below then throws if it
    // went into the wrong list.
    ASSERT_EQ(k.methods.size() + k.attributes.size(), 1u) << c.text;
    const ClassMember& mem = c.method ? k.methods.at(0) : k.attributes.at(0);
    EXPECT_EQ(mem.visibility, c.visibility) << c.text;
    EXPECT_EQ(mem.text, c.name) << c.text;
    EXPECT_EQ(mem.classifier, c.classifier) << c.text;
    EXPECT_EQ(mem.return_type, c.return_type) << c.text;
    EXPECT_EQ(member_display(mem, 14).text, c.display) << c.text;
  }
  ClassModel m;
  // Text in double angle brackets becomes an annotation without its brackets, and a blank member
  // adds nothing.
  add_member(m, "K", "<<interface>>");
  add_member(m, "K", "   ");
  EXPECT_EQ(m.classes[0].annotations, std::vector<std::string>{"interface"});
  EXPECT_TRUE(m.classes[0].attributes.empty());
}

// The same model is built into a graph twice. With false, namespaces stand side by side under
// their full names; with true, they nest and show only the last part of the name.
TEST(ClassGraph, NodesEdgesAndNamespaceResolution) {
  ClassModel m = parse_ok(
      "namespace A {\n class X\n}\n"
      "namespace A.B {\n class Y\n}\n"
      "namespace P.Q {\n class Z\n}\n"
      "X --> Y\nX --> Y\n"
      "note for W~T~ \"n\"\nclass W\n"
      "R ()-- Y");
  const ClassGraph flat = build_class_graph(m, false);
  // Returns a pointer into the graph's own node list, or null when the id is absent, so the graph
  // must outlive the result.
  auto find = [](const ClassGraph& g, std::string_view id) -> const ClassGraphNode* {
    for (const auto& n : g.nodes)
      if (n.id == id) return &n;
    return nullptr;
  };
  EXPECT_EQ(find(flat, "P"), nullptr);  // only an ancestor
  ASSERT_NE(find(flat, "A.B"), nullptr);
  EXPECT_EQ(find(flat, "A.B")->label, "A.B");
  // A parent of -1 means top level.
  EXPECT_EQ(find(flat, "A.B")->parent, -1);
  EXPECT_EQ(find(flat, "Z")->namespace_name, "P.Q");
  const ClassGraph tree = build_class_graph(m, true);
  EXPECT_EQ(find(tree, "A.B")->label, "B");
  EXPECT_NE(find(tree, "A.B")->parent, -1);
  // The number at the end of an id counts over the whole graph, not per pair. The two X to Y
  // relations get 1 and 2, and the interface's relation gets 3.
  std::vector<std::string> ids;
  for (const auto& e : tree.edges) ids.push_back(e.id);
  // The note names W~T~, which no class node has as its id.
  EXPECT_EQ(ids, (std::vector<std::string>{"id_X_Y_1", "id_X_Y_2", "id_interface0_Y_3"}));
  EXPECT_EQ(find(tree, "interface0")->kind, GraphKind::Interface);
  // An interface is placed in the namespace of the class it belongs to, here A.B through Y.
  EXPECT_EQ(find(tree, "interface0")->parent, find(tree, "Y")->parent);

  // Built by direct calls, since the flags are to be set by hand. Opening B while A is still open
  // gives A.B.
  ClassModel u;
  open_namespace(u, "A", std::nullopt);
  open_namespace(u, "B", std::nullopt);
  u.namespaces[u.namespace_index["A.B"]].declared = false;
  u.namespaces[u.namespace_index["A"]].declared = false;
  NamespaceResolver r{false, {}, &u};
  // Neither A.B nor its ancestor A is declared, so the walk upward finds no cluster. An unknown
  // name gives the same empty result.
  EXPECT_EQ(resolve_namespace_cluster(r, std::string("A.B")), std::nullopt);
  EXPECT_EQ(resolve_namespace_cluster(r, std::string("missing")), std::nullopt);
  u.namespaces[u.namespace_index["A"]].declared = true;
  // A new resolver is needed after the flag changes, because the first one's memo may still hold
  // the earlier answer.
  NamespaceResolver r2{false, {}, &u};
  // A.B is still undeclared, so its nearest declared ancestor A stands in for it, and the memo
  // records that under A.B.
  EXPECT_EQ(resolve_namespace_cluster(r2, std::string("A.B")), "A");
  EXPECT_EQ(r2.memo.at("A.B"), "A");
}

// Properties are matched without regard to case. FILL:blue replaces fill:red in the same place and
// keeps its own spelling as the value, while the key stays in lower case. Text without a colon is
// ignored, which leaves two entries.
TEST(ClassStyle, CollectorKeepsTheLatestPerProperty) {
  StyleCollector c;
  collect_class_style(c, "fill:red");
  collect_class_style(c, "stroke:blue");
  collect_class_style(c, "FILL:blue");
  collect_class_style(c, "nonsense");
  ASSERT_EQ(c.entries.size(), 2u);
  EXPECT_EQ(c.entries[0].first, "fill");
  EXPECT_EQ(c.entries[0].second, "FILL:blue");
}

}  // namespace
}  // namespace orvane::diagrams::classes
