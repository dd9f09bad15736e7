// The strict JSON reader of directive arguments.
#include "preprocess/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane::preprocess {
namespace {

// Reads one value from the start of the text at depth 0. Text behind the value is no error; pos,
// if given, receives the place where reading stopped, also after a failure.
std::optional<util::ConfigValue> read(std::string_view text, std::size_t* pos = nullptr) {
  JsonCursor c{text, 0};
  auto v = parse_json_value(c, 0);
  if (pos) *pos = c.pos;
  return v;
}

TEST(JsonReader, ValuesAndOrder) {
  auto dup = read("{\"a\":1,\"a\":2}");
  ASSERT_TRUE(dup);
  ASSERT_EQ(dup->object.size(), 1u);
  // A repeated key keeps one entry, with the last value.
  EXPECT_EQ(dup->object[0].value.number, 2);
  auto order = read(" { \"b\" : 1 ,\n\t\"2\":2, \"1\":3 } ");
  ASSERT_TRUE(order);
  EXPECT_EQ(order->object[0].key, "1");
  EXPECT_EQ(order->object[1].key, "2");
  EXPECT_EQ(order->object[2].key, "b");
  EXPECT_TRUE(read("[]")->is_array());
  EXPECT_TRUE(read("{}")->is_object());
  std::size_t pos;
  // A leading zero is a whole number, so the 1 stays unread.
  EXPECT_EQ(read("01", &pos)->number, 0);
  EXPECT_EQ(pos, 1u);
  // -0 equals 0 in a comparison, so the sign bit is tested.
  EXPECT_TRUE(std::signbit(read("-0")->number));
  EXPECT_EQ(read("1E+2")->number, 100);
  EXPECT_TRUE(read("truex", &pos)->boolean);
  EXPECT_EQ(pos, 4u);
  // The surrogate pair becomes one character, and the lone surrogate becomes U+FFFD.
  EXPECT_EQ(read("\"\\t\\u00e9\\ud83d\\ude00\\ud800\"")->string, "\t\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

TEST(JsonReader, RefusesWhatStrictJsonRefuses) {
  for (std::string_view bad : {"[1,]", "1.e5", "+1", ".5", "Infinity", "NaN", "\"a\tb\"", "\"\\x\"",
                               "\"\\u12\"", "[1 2]", "{\"a\" 1}", "{a:1}", "tru", "\"abc", "", "-"}) {
    EXPECT_FALSE(read(bad).has_value()) << bad;
  }
}

TEST(JsonReader, DepthLimit) {
  // 1001 nested arrays are accepted and one more is refused.
  const std::string ok = std::string(1001, '[') + std::string(1001, ']');
  EXPECT_TRUE(read(ok).has_value());
  const std::string deep = std::string(1002, '[') + std::string(1002, ']');
  EXPECT_FALSE(read(deep).has_value());
}

}  // namespace
}  // namespace orvane::preprocess
