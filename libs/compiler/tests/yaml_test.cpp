// The YAML subset reader: block structure, flow nodes, scalars, messages.
#include "yaml/yaml.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane::yaml {
namespace {

using util::ConfigValue;

// A compact rendering of a value tree for expectations: strings quoted,
// objects {k:v,...}, arrays [a,b].
std::string show(const ConfigValue& v) {
  switch (v.tag) {
    case ConfigValue::Tag::array: {
      std::string s = "[";
      for (std::size_t i = 0; i < v.array.size(); ++i) s += (i ? "," : "") + show(v.array[i]);
      return s + "]";
    }
    case ConfigValue::Tag::object: {
      std::string s = "{";
      // Keys are printed without quotes, so {a:b:1} is the key a:b with the value 1, not a nested
      // object.
      for (std::size_t i = 0; i < v.object.size(); ++i)
        s += (i ? "," : "") + v.object[i].key + ":" + show(v.object[i].value);
      return s + "}";
    }
    case ConfigValue::Tag::string:
      return "'" + v.string + "'";
    default:
      // Null, booleans and numbers print as JavaScript would: 1.0 shows as 1. The quotes around
      // strings are therefore what tells '1e' or 'yes' from a resolved value.
      return util::value_js_string(v);
  }
}

// Folds success and failure into one string, so a table can list values and error messages side by
// side.
std::string read(std::string_view text) {
  auto r = parse_yaml_document(text);
  return r ? show(*r) : "ERR " + r.error();
}

TEST(YamlDocument, ReadsBlockAndFlowStructure) {
  struct Case {
    std::string_view text, expected;
  };
  // A repeated key takes the last value but keeps its first place, so a, b, a gives {a:3,b:2}. A
  // colon or dash needs a space after it to build structure: a:b and -x are strings. More deeply
  // indented lines continue a plain value, even if they look like an entry, as in 'x b: 2'. The
  // end marker "..." closes a sequence, but after a plain scalar it is read as more text, and
  // after a mapping it is an error.
  const Case cases[] = {
      {"", "null"},
      {"   ", "null"},
      {"# a\n# b\n", "null"},
      {"---", "null"},
      {R"({"images": false, "limit": 10, "s": "x", "l": ["a", 1]})",
       "{images:false,limit:10,s:'x',l:['a',1]}"},
      {"{\"a\": 1}\nb: 2", "ERR YAML: end of the stream or a document separator is expected"},
      {"a: 1\nb: 2\na: 3", "{a:3,b:2}"},
      {"a: [1]\n b: 2", "ERR YAML: bad indentation of a mapping entry"},
      {"a: x\n b: 2", "{a:'x b: 2'}"},
      {"a:\n  - 1\n  - 2", "{a:[1,2]}"},
      {"a:\n- 1\n- 2", "{a:[1,2]}"},
      {"- k: 1\n  j: 2\n- 3", "[{k:1,j:2},3]"},
      {"-x", "'-x'"},
      {"a:b", "'a:b'"},
      {"a: 1\nb:c", "ERR YAML: can not read a block mapping entry"},
      {"url: http://x.org/a", "{url:'http://x.org/a'}"},
      {"a: 1\n[a]: 1", "ERR YAML: can not read a block mapping entry"},
      {"a: 1\n&a: 1", "ERR YAML: can not read a block mapping entry"},
      {"1.0: a\n~: b", "{1:'a',null:'b'}"},
      {"'q''s': 1", "{q's:1}"},
      {"a: it's # not a comment", "{a:'it's # not a comment'}"},
      {"a: its # comment", "{a:'its'}"},
      {"a: one\n  two", "{a:'one two'}"},
      {"a: one\n\n  two", "{a:'one\ntwo'}"},
      {"a: |\n  x\n  y", "{a:'x\ny\n'}"},
      {"a: |-\n  x\n  y", "{a:'x\ny'}"},
      {"a: |+\n  x\n\n", "{a:'x\n\n\n'}"},
      {"a: >\n  x\n  y", "{a:'x y\n'}"},
      {"a: [1,\n  2]", "{a:[1,2]}"},
      {"a: [1,", "ERR YAML: unexpected end of the stream within a flow collection"},
      {"a: [1] b", "ERR YAML: unexpected content after a value"},
      {"- 1\n...\nnot read: [", "[1]"},
      {"x\n...", "'x ...'"},
      {"a: 1\n...", "ERR YAML: can not read a block mapping entry"},
      {"a:\n\tb: 2", "ERR YAML: tabs are not allowed for indentation"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.text), c.expected) << c.text;
}

TEST(YamlFlow, CollectionsAndMessages) {
  struct Case {
    std::string_view text, expected;
  };
  // One trailing comma is accepted, an empty entry is not. Inside brackets "c: d" stays a string
  // and does not become a one-pair object. A line break within a scalar folds to a space, and a
  // blank line to a line break.
  const Case cases[] = {
      {"[1,,2]", "ERR YAML: expected the node content, but found ','"},
      {"[,1]", "ERR YAML: expected the node content, but found ','"},
      {"[1,2,]", "[1,2]"},
      {"[1 2]", "['1 2']"},
      {"[\"a\" \"b\"]", "ERR YAML: missed comma between flow collection entries"},
      {"{a: b c: d, e: 1}", "{a:'b c: d',e:1}"},
      {"{a, b: 1}", "{a:null,b:1}"},
      {"{a:b: 1}", "{a:b:1}"},
      {"[a:b, c: d]", "['a:b','c: d']"},
      {"[a\n b]", "['a b']"},
      {"[a\n\n b]", "['a\nb']"},
      {"['it''s']", "['it's']"},
      {"['a\n  b']", "['a b']"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.text), c.expected) << c.text;
}

TEST(YamlFlow, NestingLimit) {
  // 65 open brackets are the deepest nesting that reads; the 66th fails.
  const std::string ok = std::string(65, '[') + std::string(65, ']');
  EXPECT_TRUE(parse_yaml_document(ok).has_value());
  const std::string deep = std::string(66, '[') + std::string(66, ']');
  EXPECT_EQ(read(deep), "ERR YAML: nesting is too deep");
  // Block levels 0 to 64 read; a node at level 65 fails.
  std::string block, too_deep;
  // Each key is indented by its own level, so 65 keys fill levels 0 to 64 and put v at level 65.
  for (int i = 0; i < 65; ++i) block += std::string(static_cast<std::size_t>(i), ' ') + "k:\n";
  block += std::string(65, ' ') + "v: 1\n";
  EXPECT_EQ(read(block), "ERR YAML: nesting is too deep");
  std::string fine;
  // One key fewer puts v at level 64, the last that is accepted.
  for (int i = 0; i < 64; ++i) fine += std::string(static_cast<std::size_t>(i), ' ') + "k:\n";
  fine += std::string(64, ' ') + "v: 1\n";
  EXPECT_TRUE(parse_yaml_document(fine).has_value()) << read(fine);
}

TEST(YamlScalars, PlainResolutionAndEscapes) {
  struct Case {
    std::string_view text, expected;
  };
  const Case cases[] = {
      {"0x1A", "26"},
      {"-0b101", "-5"},
      {"0o17", "15"},
      {".5", "0.5"},
      {"1.", "1"},
      {"+.inf", "Infinity"},
      {".NaN", "NaN"},
      {"-.nan", "'-.nan'"},
      {"1e", "'1e'"},
      {"TRUE", "true"},
      {"tRUE", "'tRUE'"},
      {"yes", "'yes'"},
      {"007", "7"},
      {"Infinity", "'Infinity'"},
      {"1_000", "'1_000'"},
      {"0x", "'0x'"},
      {"\"\\u00e9\"", "'\xC3\xA9'"},
      {"\"\\uD83D\\uDE00\"", "'\xF0\x9F\x98\x80'"},
      {"\"\\uD83D\"", "'\xEF\xBF\xBD'"},
      {"\"\\x4G\"", std::string_view("'\x04'", 3)},
      {"\"\\xZZ\"", "ERR Invalid code point NaN"},
      {"\"\\q\"", "ERR YAML: unknown escape sequence"},
      {"\"a\\\n   b\"", "'ab'"},
      {"\"a", "ERR YAML: unexpected end of the stream within a double quoted scalar"},
      {"'a", "ERR YAML: unexpected end of the stream within a single quoted scalar"},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.text), c.expected) << c.text;
  // 34 digits of 4 bits are 2^136 - 1, more than a double's 53 bits can hold, so the nearest value
  // is 2^136 itself. The digits must neither overflow an integer type nor lose the rounding.
  EXPECT_EQ(parse_radix_integer("ffffffffffffffffffffffffffffffffff", 16), std::ldexp(1.0, 136));
}

}  // namespace
}  // namespace orvane::yaml
