// The shared node-metadata readers: the two readings of a collapsed view,
// Object.assign merging, prototype keys and the compact JSON of messages.
#include <gtest/gtest.h>

#include "diagrams/shared/node_metadata.h"
#include "util/config_value.h"

namespace orvane::diagrams::shared {
namespace {

using util::ConfigValue;

// Pushes the entries straight into the vector, in the given order and without looking for
// duplicates. The collapsed-view test needs this, as it builds an object with two "view" keys.
ConfigValue object(std::vector<std::pair<std::string, ConfigValue>> entries) {
  ConfigValue v = ConfigValue::make_object();
  for (auto& [k, x] : entries) v.object.push_back({k, std::move(x)});
  return v;
}

TEST(NodeMetadata, CollapsedViewReadings) {
  // A second "view" entry: any-entry reading collapses, the key reading does not.
  const ConfigValue twice = object(
      {{"view", ConfigValue::make_string("expanded")}, {"view", ConfigValue::make_string("collapsed")}});
  EXPECT_TRUE(is_view_collapsed(&twice));
  EXPECT_FALSE(is_view_key_collapsed(&twice));
  // The value must be exactly the lowercase string: neither other capitals nor a true boolean
  // collapses the view.
  const ConfigValue wrong_case = object({{"view", ConfigValue::make_string("Collapsed")}});
  const ConfigValue boolean = object({{"view", ConfigValue::make_bool(true)}});
  EXPECT_FALSE(is_view_collapsed(&wrong_case));
  EXPECT_FALSE(is_view_collapsed(&boolean));
  // A null pointer stands for no metadata and reads as not collapsed.
  EXPECT_FALSE(is_view_key_collapsed(nullptr));
}

TEST(NodeMetadata, MergeFollowsObjectAssign) {
  ConfigValue target = ConfigValue::make_null();
  // A string merges as one entry per character, keyed by its UTF-16 position. The four bytes are a
  // single character that takes positions 0 and 1, so x gets key "2". The null target turns into
  // an object on the way.
  merge_metadata(target, ConfigValue::make_string("\xF0\x9F\x98\x80x"));  // one astral character, then x
  ASSERT_EQ(target.object.size(), 2u);
  EXPECT_EQ(target.object[0].key, "0");
  EXPECT_EQ(target.object[1].key, "2");
  ConfigValue ordered = object({{"b", ConfigValue::make_number(1)}, {"a", ConfigValue::make_number(2)}});
  // Overwriting a key keeps its place: a stays behind b and only its value changes.
  merge_metadata(ordered, object({{"a", ConfigValue::make_number(3)}}));
  EXPECT_EQ(ordered.object[1].key, "a");
  EXPECT_EQ(ordered.object[1].value.number, 3);
  ConfigValue from_number = ConfigValue::make_null();
  // A number has no entries to copy, yet the null target still becomes an object, an empty one.
  merge_metadata(from_number, ConfigValue::make_number(5));
  EXPECT_TRUE(from_number.is_object());
  EXPECT_TRUE(from_number.object.empty());
}

TEST(NodeMetadata, PrototypeKeysAndJson) {
  ConfigValue v = object(
      {{"__proto__", ConfigValue::make_object()},
       {"x", object({{"constructor", ConfigValue::make_number(1)}, {"y", ConfigValue::make_number(2)}})}});
  // The stripping goes down into nested objects: __proto__ goes at the top and constructor inside
  // x, so only y is left.
  v = strip_prototype_keys(std::move(v));
  std::string json;
  write_json_value(json, v);
  EXPECT_EQ(json, "{\"x\":{\"y\":2}}");
  std::vector<ConfigValue> items;
  items.push_back(ConfigValue::make_number(1));
  items.push_back(ConfigValue::make_string("x\n\"\x01"));
  ConfigValue arr =
      object({{"a", ConfigValue::make_array(std::move(items))}, {"b", ConfigValue::make_null()}});
  // json still holds the first result, and the comparison below is with the whole string.
  json.clear();
  write_json_value(json, arr);
  EXPECT_EQ(json, "{\"a\":[1,\"x\\n\\\"\\u0001\"],\"b\":null}");
}

TEST(NodeMetadata, KindsAndShapes) {
  EXPECT_EQ(shape_for_node_kind("task"), "roundedRect");
  EXPECT_EQ(shape_for_node_kind("refdoc"), "lin-doc");
  // An unknown kind comes back unchanged, and the lookup is case-sensitive.
  EXPECT_EQ(shape_for_node_kind("Task"), "Task");
  // "constructor" counts as known, as it would when looked up in a JavaScript object, where
  // inherited names are found too.
  EXPECT_TRUE(is_known_shape("constructor"));
  EXPECT_TRUE(is_known_shape("diamond"));
  EXPECT_FALSE(is_known_shape("blob"));
  EXPECT_TRUE(has_uppercase("roundedRect"));
  EXPECT_FALSE(has_uppercase("lin-doc"));
  // Blanks around the number are ignored and the 0x prefix is read as hexadecimal: 1F is 16 + 15 =
  // 31.
  EXPECT_EQ(js_string_to_number("  0x1F "), 31);
}

}  // namespace
}  // namespace orvane::diagrams::shared
