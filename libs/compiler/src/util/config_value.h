#pragma once
// The configuration value tree: front matter, directives, options and
// metadata blocks all read into it. Objects keep ECMAScript property order.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvane::util {

struct ConfigEntry;

struct ConfigValue {
  enum class Tag : std::uint8_t { array = 0, boolean = 1, null = 2, number = 3, object = 4, string = 5 };

  Tag tag = Tag::null;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<ConfigValue> array;
  std::vector<ConfigEntry> object;

  // Special members are defined out of line: ConfigEntry is incomplete here.
  ConfigValue();
  ConfigValue(const ConfigValue& other);
  ConfigValue(ConfigValue&& other) noexcept;
  ConfigValue& operator=(const ConfigValue& other);
  ConfigValue& operator=(ConfigValue&& other) noexcept;
  // Iterative teardown: a deep tree must not recurse in its destructor.
  ~ConfigValue();

  static ConfigValue make_null();
  static ConfigValue make_bool(bool b);
  static ConfigValue make_number(double d);
  static ConfigValue make_string(std::string s);
  static ConfigValue make_array(std::vector<ConfigValue> items = {});
  static ConfigValue make_object();

  bool is_object() const { return tag == Tag::object; }
  bool is_array() const { return tag == Tag::array; }
  bool is_string() const { return tag == Tag::string; }
  bool is_number() const { return tag == Tag::number; }
  bool is_bool() const { return tag == Tag::boolean; }
  bool is_null() const { return tag == Tag::null; }

  // First member with this exact key, or null when absent or not an object.
  const ConfigValue* find(std::string_view key) const;
  ConfigValue* find(std::string_view key);
};

struct ConfigEntry {
  std::string key;
  ConfigValue value;
};

// A key of 1 to 10 digits without a leading zero (except "0"), at most
// 4294967294.
bool is_array_index_key(std::string_view key);
void object_set(ConfigValue& object, std::string key, ConfigValue value);

// Builds an object with the same result as a series of object_set calls,
// without the linear search per member (readers of large objects use it).
class ObjectBuilder {
 public:
  ObjectBuilder() = default;
  // Starts from an existing object's members (already in property order).
  explicit ObjectBuilder(std::vector<ConfigEntry> existing);
  void set(std::string key, ConfigValue value);
  // The member stored under key so far, or null.
  ConfigValue* find(const std::string& key);
  ConfigValue finish();

 private:
  std::vector<ConfigEntry> entries_;
  std::unordered_map<std::string, std::size_t> index_;
};
bool config_value_eq(const ConfigValue& a, const ConfigValue& b);
void value_to_js_string(std::string& out, const ConfigValue& v);
std::string value_js_string(const ConfigValue& v);

}  // namespace orvane::util
