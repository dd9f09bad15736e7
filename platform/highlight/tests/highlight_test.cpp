/*
 * Builds highlighting configurations from tree-sitter queries, runs short sources through them and
 * compares the flattened event stream with an expected string. make compiles the queries for one
 * grammar and binds their captures to kNames; render then collects the events, checks their
 * structure and writes them out as bracketed text. The numbers carried by highlight events are
 * positions in kNames, which ties the name table, the configuration and the rendered output
 * together. Two tests skip rendering: one reads the resolved capture numbers directly, the other
 * checks the kind of error a bad query gives.
 */
#include "platform_highlight/highlight.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

extern "C" const TSLanguage* tree_sitter_json(void);
extern "C" const TSLanguage* tree_sitter_javascript(void);
extern "C" const TSLanguage* tree_sitter_rust(void);

namespace ostrel::platform::highlight {
namespace {

// Order matters: a highlight number is a position here, and
// CaptureNamesResolveToTheLongestRecognisedName hard-codes 3 (keyword), 5 (string) and 7
// (variable.parameter). Inserting or reordering names shifts those numbers.
constexpr std::array<std::string_view, 8> kNames = {"comment",  "constant", "function", "keyword",
                                                    "property", "string",   "variable", "variable.parameter"};

HighlightConfiguration make(const TSLanguage* language, std::string_view highlights,
                            std::string_view locals = {}) {
  auto config = HighlightConfiguration::create(language, "test", highlights, locals);
  EXPECT_TRUE(config.has_value()) << (config ? "" : config.error().message);
  config->configure(kNames);
  return std::move(*config);
}

// Writes the events as "[name text]" around highlighted text, checking that
// the events nest and cover the source exactly once, in order.
std::string render(const HighlightConfiguration& config, std::string_view source) {
  auto events = collect_events(config, source);
  EXPECT_TRUE(events.has_value());
  std::string out;
  // depth counts highlights that are open but not yet closed; offset is where the last piece of
  // source text ended.
  std::size_t depth = 0;
  std::size_t offset = 0;
  for (const auto& event : *events) {
    if (const auto* start = std::get_if<HighlightStart>(&event)) {
      // at() throws on a number outside kNames, so a bad highlight cannot be rendered as some
      // other name.
      out += "[" + std::string(kNames.at(start->highlight)) + " ";
      ++depth;
    } else if (const auto* text = std::get_if<Source>(&event)) {
      // A piece has to begin exactly where the previous one stopped, so a gap, an overlap or text
      // out of order fails here, and an empty piece fails on the next check.
      EXPECT_EQ(text->start, offset);
      EXPECT_LT(text->start, text->end);
      out += source.substr(text->start, text->end - text->start);
      offset = text->end;
    } else {
      // Whatever is neither a start nor text counts as a close, which needs an open highlight to
      // match.
      EXPECT_GT(depth, 0u);
      --depth;
      out += "]";
    }
  }
  // Both totals are needed: a highlight left open or a dropped tail would otherwise pass
  // unnoticed. An empty source passes with no events at all, since both counters stay 0.
  EXPECT_EQ(depth, 0u);
  EXPECT_EQ(offset, source.size());
  return out;
}

// A name matches by its leading dotted parts. "variable.parameter.builtin" fits both "variable"
// (6) and "variable.parameter" (7), and the longer one wins. "parameter" gets nothing although it
// is the last part of a known name.
TEST(HighlightEngine, CaptureNamesResolveToTheLongestRecognisedName) {
  auto config = make(tree_sitter_json(),
                     "(string) @string.special.key\n(number) @keyword.operator\n(null) @boolean\n"
                     "(true) @variable.parameter.builtin\n(false) @parameter\n");
  const std::vector<std::pair<std::string, std::optional<std::size_t>>> cases = {
      {"string.special.key", 5},
      {"keyword.operator", 3},
      {"boolean", std::nullopt},
      {"variable.parameter.builtin", 7},
      {"parameter", std::nullopt}};
  for (const auto& [name, expected] : cases) {
    const auto names = config.capture_names();
    // A capture's id is its position in capture_names, so the distance from begin() is what
    // highlight_for_capture expects.
    const auto it = std::find(names.begin(), names.end(), name);
    ASSERT_NE(it, names.end()) << name;
    EXPECT_EQ(config.highlight_for_capture(static_cast<std::uint32_t>(it - names.begin())), expected) << name;
  }
}

// The key "a" is matched by both the string and the property pattern and comes out as property
// because that pattern is later. The value "b" is matched by the string pattern alone.
TEST(HighlightEngine, LastPatternCapturingANodeDecides) {
  auto config =
      make(tree_sitter_json(), "(string) @string\n(pair key: (string) @property)\n(number) @constant\n");
  EXPECT_EQ(render(config, R"({"a": "b", "n": 1})"),
            R"({[property "a"]: [string "b"], [property "n"]: [constant 1]})");
}

// "embedded" has no counterpart in kNames, so the string "a" stays plain text inside the
// highlighted pair instead of opening a nameless highlight.
TEST(HighlightEngine, UnrecognisedCapturesProduceNoEvents) {
  auto config = make(tree_sitter_json(), "(pair) @keyword\n(string) @embedded\n");
  EXPECT_EQ(render(config, R"({"a": 1})"), R"({[keyword "a": 1]})");
}

// Each row runs one predicate over the identifiers of a small call. "^[A-Z]" keeps Foo and drops
// bar, and the negated form does the reverse. The last row compares two captures with each other:
// f(f) has equal texts and keeps both highlights, while f(g) loses both because the predicate
// rejects the whole match.
TEST(HighlightEngine, TextPredicatesFilterMatches) {
  struct Case {
    const char* query;
    const char* source;
    const char* expected;
  };
  const Case cases[] = {
      {R"(((identifier) @constant (#match? @constant "^[A-Z]")))", "Foo(bar)", "[constant Foo](bar)"},
      {R"(((identifier) @constant (#not-match? @constant "^[A-Z]")))", "Foo(bar)", "Foo([constant bar])"},
      {R"(((identifier) @keyword (#eq? @keyword "bar")))", "Foo(bar)", "Foo([keyword bar])"},
      {R"(((identifier) @keyword (#not-eq? @keyword "bar")))", "Foo(bar)", "[keyword Foo](bar)"},
      {R"(((identifier) @keyword (#any-of? @keyword "x" "bar" "y")))", "Foo(bar)", "Foo([keyword bar])"},
      {R"((call_expression function: (identifier) @function arguments: (arguments (identifier) @string)
           (#eq? @function @string)))",
       "f(f); f(g)", "[function f]([string f]); f(g)"},
  };
  for (const auto& c : cases) {
    auto config = make(tree_sitter_javascript(), c.query);
    EXPECT_EQ(render(config, c.source), c.expected) << c.query;
  }
}

// The rows fail at different stages: an unclosed pattern, a node type the JSON grammar lacks, a
// regex with an unclosed group, and an #eq? with one argument where two are needed.
TEST(HighlightEngine, MalformedQueriesFailToBuild) {
  const std::pair<const char*, ConfigurationErrorKind> cases[] = {
      {"(string @x", ConfigurationErrorKind::query_syntax},
      {"(no_such_node) @x", ConfigurationErrorKind::query_node_type},
      {R"(((string) @x (#match? @x "(")))", ConfigurationErrorKind::regex},
      {R"(((string) @x (#eq? @x)))", ConfigurationErrorKind::predicate},
  };
  for (const auto& [query, kind] : cases) {
    auto config = HighlightConfiguration::create(tree_sitter_json(), "json", query);
    // This has to be an ASSERT, because reading error() from a configuration that did build is
    // undefined.
    ASSERT_FALSE(config.has_value()) << query;
    EXPECT_EQ(config.error().kind, kind) << query;
  }
}

TEST(HighlightEngine, ReferencesToLocalsTakeTheDefinitionsHighlight) {
  // Functions, blocks and class bodies open scopes, and parameters define names in them. Only the
  // class body sets local.scope-inherits to false, which stops a lookup from going on to the
  // scopes around it.
  const char* locals = R"(
    (function_declaration) @local.scope
    (statement_block) @local.scope
    ((class_body) @local.scope (#set! local.scope-inherits false))
    (formal_parameters (identifier) @local.definition)
    (identifier) @local.reference
  )";
  // The third pattern applies only to an x that resolves to no local definition. An x that does
  // resolve takes the highlight of its definition, variable.parameter, rather than the plain
  // variable of the first pattern.
  const char* highlights = R"(
    (identifier) @variable
    (formal_parameters (identifier) @variable.parameter)
    ((identifier) @constant (#eq? @constant "x") (#is-not? local))
  )";
  auto config = make(tree_sitter_javascript(), highlights, locals);
  const std::pair<const char*, const char*> cases[] = {
      // Inside the function x is the parameter; after it, a global.
      {"function f(x) { x; }\nx;",
       "function [variable f]([variable.parameter x]) { [variable.parameter x]; }\n[constant x];"},
      // Nested scopes see outer definitions.
      {"function f(x) { function g() { x; } }",
       "function [variable f]([variable.parameter x]) { function [variable g]() { [variable.parameter x]; } "
       "}"},
      // A scope that does not inherit hides the outer definition.
      {"function f(x) { class C { m() { x; } } }",
       "function [variable f]([variable.parameter x]) { class [variable C] { m() { [constant x]; } } }"},
  };
  for (const auto& [source, expected] : cases) {
    EXPECT_EQ(render(config, source), expected) << source;
  }
}

TEST(HighlightEngine, NestedCapturesOpenOuterFirstAndCloseInOrder) {
  // The inner pattern comes first in the query, the outer node still opens first.
  auto config = make(tree_sitter_rust(),
                     "(identifier) @variable\n(line_comment) @comment\n(call_expression) @function\n");
  // The call node spans "f(a)", so function opens before the variable f that starts at the same
  // offset, and closes after the parenthesis. The newline belongs to no capture and stays outside
  // the comment's brackets.
  EXPECT_EQ(render(config, "f(a) // c\nb"),
            "[function [variable f]([variable a])] [comment // c]\n[variable b]");
}

// The second source leaves its array and object unclosed. Both strings still get their highlights,
// and the rest is copied through unchanged.
TEST(HighlightEngine, EmptyAndErroneousSourcesStillCoverTheText) {
  auto config = make(tree_sitter_json(), "(string) @string\n");
  EXPECT_EQ(render(config, ""), "");
  EXPECT_EQ(render(config, R"({"a": [1, "b")"), R"({[string "a"]: [1, [string "b"])");
}

// The source is 100003 characters long and its arrays nest 50000 deep, so code that recursed once
// per level could exhaust the stack. render still checks full coverage; searching for the one
// string is enough for the content.
TEST(HighlightEngine, DeeplyNestedSourceNeedsNoDeepStack) {
  auto config = make(tree_sitter_json(), "(string) @string\n");
  std::string source(50000, '[');
  source += "\"x\"";
  source.append(50000, ']');
  const std::string out = render(config, source);
  EXPECT_NE(out.find("[string \"x\"]"), std::string::npos);
}

}  // namespace
}  // namespace ostrel::platform::highlight
