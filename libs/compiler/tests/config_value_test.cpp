// Configuration values: property order, equality and String conversion.
#include "util/config_value.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane::util {
namespace {

ConfigValue num(double d) { return ConfigValue::make_number(d); }

// Each key is followed by a space, the last one too, so the expected strings end in a space and an
// empty key still shows as a lone space.
std::string keys(const ConfigValue& obj) {
  std::string s;
  for (const auto& e : obj.object) s += e.key + " ";
  return s;
}

TEST(ConfigValue, ObjectKeepsArrayIndexKeysFirst) {
  ConfigValue o = ConfigValue::make_object();
  // Keys that read as array indices come first in numeric order, so "10" follows "2"; the rest
  // keep insertion order, which puts "b" before "a".
  for (const char* k : {"b", "a", "2", "10", "1"}) object_set(o, k, num(1));
  EXPECT_EQ(keys(o), "1 2 10 b a ");
  // "01" has a leading zero and 4294967295 is one past the largest array index, 4294967294, so
  // both stay among the plain string keys.
  for (const char* k : {"01", "4294967295", "4294967294"}) object_set(o, k, num(2));
  EXPECT_EQ(keys(o), "1 2 10 4294967294 b a 01 4294967295 ");
  // Setting a key that exists replaces its value and leaves its position alone.
  object_set(o, "b", num(7));
  EXPECT_EQ(keys(o), "1 2 10 4294967294 b a 01 4294967295 ");
  EXPECT_EQ(o.find("b")->number, 7);
}

TEST(ConfigValue, StructuralEquality) {
  EXPECT_FALSE(config_value_eq(num(NAN), num(NAN)));
  EXPECT_TRUE(config_value_eq(num(0.0), num(-0.0)));
  ConfigValue ab = ConfigValue::make_object(), ba = ConfigValue::make_object();
  object_set(ab, "a", num(1));
  object_set(ab, "b", num(2));
  object_set(ba, "b", num(2));
  object_set(ba, "a", num(1));
  // Property order counts: the same pairs inserted the other way round are not equal.
  EXPECT_FALSE(config_value_eq(ab, ba));
  EXPECT_TRUE(config_value_eq(ab, ConfigValue(ab)));
  EXPECT_FALSE(config_value_eq(ConfigValue::make_string("false"), ConfigValue::make_bool(false)));
}

TEST(ConfigValue, StringConversion) {
  std::vector<ConfigValue> inner;
  inner.push_back(num(2));
  inner.push_back(num(3));
  std::vector<ConfigValue> items;
  items.push_back(num(1));
  items.push_back(ConfigValue::make_null());
  items.push_back(ConfigValue::make_array(std::move(inner)));
  items.push_back(ConfigValue::make_bool(true));
  // Null gives an empty piece and the inner array joins with the same comma, so its brackets leave
  // no trace.
  EXPECT_EQ(value_js_string(ConfigValue::make_array(std::move(items))), "1,,2,3,true");
  EXPECT_EQ(value_js_string(ConfigValue::make_array()), "");
  std::vector<ConfigValue> only;
  only.push_back(ConfigValue::make_array());
  EXPECT_EQ(value_js_string(ConfigValue::make_array(std::move(only))), "");
  EXPECT_EQ(value_js_string(ConfigValue::make_object()), "[object Object]");
  EXPECT_EQ(value_js_string(num(1.0)), "1");
}

TEST(ConfigValue, BuilderOrdersLikeRepeatedObjectSet) {
  // "b", "a" and "3" are repeated and n gives each insertion its own number, so the comparison
  // also proves that the last value wins: "b" must end as 5, "a" as 9 and "3" as 11.
  const char* inserted[] = {"b",          "7", "a", "01", "3", "b", "4294967294",
                            "4294967295", "0", "a", "12", "3", "",  "x"};
  ConfigValue by_set = ConfigValue::make_object();
  ObjectBuilder builder;
  double n = 0;
  for (const char* k : inserted) {
    object_set(by_set, k, num(n));
    builder.set(k, num(n));
    ++n;
  }
  const ConfigValue built = builder.finish();
  EXPECT_EQ(keys(built), keys(by_set));
  EXPECT_TRUE(config_value_eq(built, by_set));
}

TEST(ConfigValue, DeepTreesCopyAndTearDownWithoutRecursion) {
  ConfigValue root = ConfigValue::make_array();
  // The pointer into the vector stays valid because each array gets exactly one element and never
  // reallocates afterwards.
  ConfigValue* cur = &root;
  for (int i = 0; i < 200000; ++i) {
    cur->array.push_back(ConfigValue::make_array());
    cur = &cur->array.back();
  }
  // Copying, comparing, converting and, at the end of the scope, destroying both trees each meet
  // 200000 levels; one stack frame per level could exhaust the stack.
  ConfigValue copy = root;
  EXPECT_TRUE(config_value_eq(root, copy));
  EXPECT_EQ(value_js_string(copy), "");
}

}  // namespace
}  // namespace orvane::util
