#include "diagrams/shared/node_metadata.h"

#include <limits>

#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::diagrams::shared {

using util::ConfigValue;

const ConfigValue* find_metadata_entry(std::span<const util::ConfigEntry> metadata, std::string_view key) {
  for (const auto& e : metadata)
    if (e.key == key) return &e.value;
  return nullptr;
}

std::string node_metadata_value_text(const ConfigValue& value) { return util::value_js_string(value); }

double js_string_to_number(std::string_view text) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string_view t = util::js_trim(text);
  if (t.empty()) return 0;
  if (t.size() >= 2 && t[0] == '0') {
    const char r = util::ascii_lower(t[1]);
    if (r == 'b' || r == 'o' || r == 'x') {
      const int base = r == 'b' ? 2 : r == 'o' ? 8 : 16;
      const std::string_view digits = t.substr(2);
      if (digits.empty()) return nan;
      double v = 0;
      for (char c : digits) {
        const auto u = static_cast<unsigned char>(c);
        if (!util::is_hex_digit(u)) return nan;
        const int d = util::hex_value(u);
        if (d >= base) return nan;
        v = v * base + d;
      }
      return v;
    }
  }
  std::string_view rest = t;
  bool negative = false;
  if (rest[0] == '+' || rest[0] == '-') {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  if (rest == "Infinity")
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  std::size_t i = 0, digits = 0;
  while (i < rest.size() && util::is_ascii_digit(static_cast<unsigned char>(rest[i]))) ++i, ++digits;
  if (i < rest.size() && rest[i] == '.') {
    ++i;
    while (i < rest.size() && util::is_ascii_digit(static_cast<unsigned char>(rest[i]))) ++i, ++digits;
  }
  if (digits == 0) return nan;
  if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
    ++i;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < rest.size() && util::is_ascii_digit(static_cast<unsigned char>(rest[i]))) ++i, ++exp;
    if (exp == 0) return nan;
  }
  if (i != rest.size()) return nan;
  const auto v = util::parse_js_number(t);
  return v ? *v : nan;
}

double metadata_value_number(const ConfigValue& value) {
  switch (value.tag) {
    case ConfigValue::Tag::boolean:
      return value.boolean ? 1 : 0;
    case ConfigValue::Tag::null:
      return 0;
    case ConfigValue::Tag::number:
      return value.number;
    case ConfigValue::Tag::object:
      return std::numeric_limits<double>::quiet_NaN();
    case ConfigValue::Tag::string:
      return js_string_to_number(value.string);
    case ConfigValue::Tag::array:
      return js_string_to_number(util::value_js_string(value));
  }
  return std::numeric_limits<double>::quiet_NaN();
}

std::uint8_t label_type_from_name(std::optional<std::string_view> name) {
  if (!name) return 0;
  if (*name == "text") return 2;
  if (*name == "string") return 1;
  return 0;
}

std::uint8_t label_type_from_value(const ConfigValue* value) {
  if (!value || !value->is_string()) return 0;
  return label_type_from_name(value->string);
}

bool is_view_collapsed(std::span<const util::ConfigEntry> metadata) {
  const ConfigValue collapsed = ConfigValue::make_string("collapsed");
  for (const auto& e : metadata)
    if (e.key == "view" && util::config_value_eq(e.value, collapsed)) return true;
  return false;
}

bool is_view_collapsed(const ConfigValue* metadata) {
  if (!metadata || !metadata->is_object()) return false;
  return is_view_collapsed(metadata->object);
}

}  // namespace orvane::diagrams::shared
