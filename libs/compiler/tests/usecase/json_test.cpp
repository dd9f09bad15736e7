// The strict JSON reader: node order, repeated keys, and its messages.
#include <gtest/gtest.h>

#include "diagrams/usecase/usecase.h"

namespace orvane::diagrams::usecase {
namespace {

using Tag = JsonNode::Tag;

TEST(UseCaseJson, NodesInOpeningOrder) {
  auto empty = parse_strict_json("{}");
  ASSERT_TRUE(empty.has_value());
  ASSERT_EQ(empty->size(), 1u);
  EXPECT_EQ((*empty)[0].tag, Tag::Object);
  // A node gets its index when it opens, before its contents are read: outer object 0, array 1,
  // number 2, inner object 3, null 4, string 5.
  auto nested = parse_strict_json("{\"a\": [1, {\"b\": null}], \"s\": \"x\\u00e9\\ud800\"}");
  ASSERT_TRUE(nested.has_value()) << nested.error().message;
  std::vector<Tag> tags;
  for (const auto& n : *nested) tags.push_back(n.tag);
  EXPECT_EQ(tags,
            (std::vector<Tag>{Tag::Object, Tag::Array, Tag::Number, Tag::Object, Tag::Null, Tag::String}));
  EXPECT_EQ((*nested)[5].string, "x\xC3\xA9\xEF\xBF\xBD");  // the lone surrogate becomes U+FFFD
  auto twice = parse_strict_json("{\"a\": 1, \"b\": 0, \"a\": 2}");
  ASSERT_TRUE(twice.has_value());
  const auto& members = (*twice)[0].members;
  // A repeated key keeps its first place but takes the last value. Here "a" stays ahead of "b" and
  // its index leads to the number 2; members store node indices, not values.
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].first, "a");
  EXPECT_EQ((*twice)[members[0].second].number, 2);
  // Deep nesting costs no stack.
  const std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_TRUE(parse_strict_json(deep).has_value());
}

TEST(UseCaseJson, Messages) {
  struct Case {
    std::string text, message;
  };
  // Positions count from 0 and columns from 1. In {"a": 01} the 0 is at position 6 and the
  // offending 1 at position 7, hence column 8. The unexpected-token message quotes the text and
  // the end-of-input message stands alone; neither contains a position.
  const Case cases[] = {
      {"{\"a\": 1,}", "Expected double-quoted property name in JSON at position 8 (line 1 column 9)"},
      {"{'a': 1}", "Expected property name or '}' in JSON at position 1 (line 1 column 2)"},
      {"{\"a\": 01}", "Unexpected number in JSON at position 7 (line 1 column 8)"},
      {"{\"a\": tru}", "Unexpected token '}', \"{\"a\": tru}\" is not valid JSON"},
      {"{\"a\": \"\\x\"}", "Bad escaped character in JSON at position 8 (line 1 column 9)"},
      {"{\"a\": -}", "No number after minus sign in JSON at position 7 (line 1 column 8)"},
      {"{\"a\": 1.}", "Unterminated fractional number in JSON at position 8 (line 1 column 9)"},
      {"{\"a\": 1e}", "Exponent part is missing a number in JSON at position 8 (line 1 column 9)"},
      {"{\"a\" 1}", "Expected ':' after property name in JSON at position 5 (line 1 column 6)"},
      {"{\"a\": 1 2}", "Expected ',' or '}' after property value in JSON at position 8 (line 1 column 9)"},
      {"{\"a\": [1 2]}", "Expected ',' or ']' after array element in JSON at position 9 (line 1 column 10)"},
      {"{} x", "Unexpected non-whitespace character after JSON in JSON at position 3 (line 1 column 4)"},
      {"{\"a\": \"x", "Unterminated string in JSON at position 8 (line 1 column 9)"},
      {"{\"a\": [", "Unexpected end of JSON input"},
  };
  for (const auto& c : cases) {
    auto r = parse_strict_json(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().message, c.message) << c.text;
  }
}

}  // namespace
}  // namespace orvane::diagrams::usecase

namespace orvane::diagrams::usecase {
namespace {

TEST(UseCaseJson, ErrorsArePlacedInTheDiagram) {
  auto ok = parse_usecase_source("usecase-beta\njson cfg @ {\"a\": [1, 2]}\n");
  ASSERT_TRUE(ok.has_value()) << ok.error().message;
  // The four entries are the object, the array and its two numbers.
  EXPECT_EQ(ok->json_statements[0].entries.size(), 4u);
  // An error on the literal's third line is reported on the diagram's.
  auto bad = parse_usecase_source("usecase-beta\njson cfg @ {\n  \"a\": 1,\n  \"b\": 01\n}\n");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message,
            "Invalid JSON: Unexpected number in JSON at position 20 (line 3 column 9) (line 4, column 9)");
  EXPECT_EQ(bad.error().code, 2);
  // The error is on the literal's first line, so its start counts: the brace opens at column 12
  // and the bad character is 9 further on, at column 21. The place is appended even though this
  // JSON message has no position of its own.
  auto token = parse_usecase_source("usecase-beta\njson cfg @ {\"a\": tru}\n");
  ASSERT_FALSE(token.has_value());
  EXPECT_TRUE(token.error().message.ends_with("is not valid JSON (line 2, column 21)"))
      << token.error().message;
}

}  // namespace
}  // namespace orvane::diagrams::usecase
