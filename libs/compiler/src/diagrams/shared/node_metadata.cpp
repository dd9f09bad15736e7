/*
 * Looks up, merges, cleans, prints and converts parsed metadata values by the JavaScript rules for
 * object keys, strings and numbers. Lookups scan the entries in order and hand back pointers into
 * the caller's storage, so a result is good while those entries stay alive and unmoved. Number
 * conversion goes from metadata_value_number to js_string_to_number, which checks the grammar
 * itself before it lets the number parser run. The walks over whole value trees keep their own
 * stack instead of recursing. No state is kept between calls.
 */
#include "diagrams/shared/node_metadata.h"

#include <cmath>
#include <limits>
#include <vector>

#include "svg/shapes.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::diagrams::shared {

using util::ConfigValue;

const ConfigValue* find_metadata_entry(std::span<const util::ConfigEntry> metadata, std::string_view key) {
  for (const auto& e : metadata)
    if (e.key == key) return &e.value;
  return nullptr;
}

const util::ConfigEntry* find_metadata_record(std::span<const util::ConfigEntry> metadata,
                                              std::string_view key) {
  for (const auto& e : metadata)
    if (e.key == key) return &e;
  return nullptr;
}

void merge_metadata(ConfigValue& target, const ConfigValue& source) {
  // This runs before the source is examined, so a null, boolean or number source adds no entries
  // but still leaves the target an object.
  if (!target.is_object()) target = ConfigValue::make_object();
  switch (source.tag) {
    // Elements go in under their decimal index: ["a", "b"] sets "0" to "a" and "1" to "b".
    case ConfigValue::Tag::array:
      for (std::size_t i = 0; i < source.array.size(); ++i)
        util::object_set(target, std::to_string(std::min<std::size_t>(i, 4294967295u)), source.array[i]);
      break;
    case ConfigValue::Tag::object:
      for (const auto& e : source.object) util::object_set(target, e.key, e.value);
      break;
    case ConfigValue::Tag::string: {
      // Counts UTF-16 code units while i counts UTF-8 bytes, because JavaScript indexes strings by
      // unit. A character above U+FFFF takes two units but is stored whole under its first: "a😀b"
      // gives the keys "0", "1" and "3".
      std::uint64_t pos = 0;
      for (std::size_t i = 0; i < source.string.size();) {
        const auto d = util::decode_utf8(source.string, i);
        util::object_set(target, std::to_string(pos),
                         ConfigValue::make_string(source.string.substr(i, d.len)));
        pos += d.cp > 0xFFFF ? 2 : 1;
        i += d.len;
      }
      break;
    }
    default:
      break;
  }
}

ConfigValue strip_prototype_keys(ConfigValue value) {
  // Explicit stack: metadata can nest as deep as its text.
  std::vector<ConfigValue*> work{&value};
  while (!work.empty()) {
    ConfigValue* v = work.back();
    work.pop_back();
    if (v->is_object()) {
      // Erase before taking pointers to the children: erasing shifts the entries, so pointers
      // taken earlier would go stale. Later rounds change only the inside of a child, which leaves
      // its siblings where they are.
      std::erase_if(v->object, [](const util::ConfigEntry& e) {
        return e.key == "__proto__" || e.key == "prototype" || e.key == "constructor";
      });
      for (auto& e : v->object) work.push_back(&e.value);
    } else if (v->tag == ConfigValue::Tag::array) {
      for (auto& x : v->array) work.push_back(&x);
    }
  }
  return value;
}

void write_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (char ch : text) {
    // A plain char may be signed, and then bytes from 0x80 up would be negative and pass the test
    // for control characters. As unsigned they fall to the default case, so UTF-8 sequences are
    // copied unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

void write_json_value(std::string& out, const ConfigValue& root) {
  // Explicit stack of (value, next child) so deep values cannot exhaust it.
  struct Frame {
    const ConfigValue* v;
    std::size_t next;
  };
  std::vector<Frame> stack{{&root, 0}};
  // A container's frame comes back to the top once per child and once more to close. For [1,2] it
  // writes "[" at next 0, a comma at next 1 and "]" at next 2; an empty container opens and closes
  // in the same round.
  while (!stack.empty()) {
    Frame& f = stack.back();
    const ConfigValue& v = *f.v;
    if (v.tag == ConfigValue::Tag::array || v.is_object()) {
      const bool obj = v.is_object();
      const std::size_t n = obj ? v.object.size() : v.array.size();
      if (f.next == 0) out.push_back(obj ? '{' : '[');
      if (f.next == n) {
        out.push_back(obj ? '}' : ']');
        stack.pop_back();
        continue;
      }
      if (f.next) out.push_back(',');
      const ConfigValue* child;
      if (obj) {
        write_json_string(out, v.object[f.next].key);
        out.push_back(':');
        child = &v.object[f.next].value;
      } else {
        child = &v.array[f.next];
      }
      // Advance before the push, since push_back may move the frames and leave f dangling.
      ++f.next;
      stack.push_back({child, 0});
      continue;
    }
    switch (v.tag) {
      case ConfigValue::Tag::null:
        out += "null";
        break;
      case ConfigValue::Tag::boolean:
        out += v.boolean ? "true" : "false";
        break;
      case ConfigValue::Tag::number:
        // JSON has no NaN or infinity, so both print as null.
        if (std::isfinite(v.number))
          util::js_number_to_string(out, v.number);
        else
          out += "null";
        break;
      case ConfigValue::Tag::string:
        write_json_string(out, v.string);
        break;
      default:
        break;
    }
    stack.pop_back();
  }
}

bool has_uppercase(std::string_view text) { return util::unicode_lower(text) != text; }

bool is_known_shape(std::string_view name) {
  return name == "constructor" || svg::node_kind_for_shape(name).has_value();
}

// The result views either a string literal or the argument itself, so for an unmapped name it
// lives no longer than the caller's text. "task" gives "roundedRect".
std::string_view shape_for_node_kind(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kKinds[] = {
      {"task", "roundedRect"}, {"tool", "subroutine"}, {"input", "lean-right"}, {"decision", "diamond"},
      {"refdoc", "lin-doc"},   {"action", "hexagon"},  {"round", "rect"}};
  for (const auto& [kind, shape] : kKinds)
    if (name == kind) return shape;
  return name;
}

std::string node_metadata_value_text(const ConfigValue& value) { return util::value_js_string(value); }

double js_string_to_number(std::string_view text) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string_view t = util::js_trim(text);
  // Blank text is zero in JavaScript, not NaN.
  if (t.empty()) return 0;
  if (t.size() >= 2 && t[0] == '0') {
    const char r = util::ascii_lower(t[1]);
    // The prefix counts only at the very start, so "0x1F" is 1 * 16 + 15 = 31 while "-0x1F" goes
    // on to the decimal rules and fails at the "x".
    if (r == 'b' || r == 'o' || r == 'x') {
      const int base = r == 'b' ? 2 : r == 'o' ? 8 : 16;
      const std::string_view digits = t.substr(2);
      if (digits.empty()) return nan;
      // Summing in a double lets long digit strings lose precision instead of overflowing an
      // integer.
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
  // Counts the digits on both sides of the point together, so "5." and ".5" pass while "." and a
  // lone sign give NaN.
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
  // The whole text has to be used up: "12px" stops at 2 of 4 characters and is NaN.
  if (i != rest.size()) return nan;
  // Parses t and not rest, so the sign is still there for the parser.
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
    // Arrays convert through their text form, so one whose text is "7" gives 7.
    case ConfigValue::Tag::array:
      return js_string_to_number(util::value_js_string(value));
  }
  return std::numeric_limits<double>::quiet_NaN();
}

// The match is exact and case-sensitive: "Text" gives 0, the same as a missing name.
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

// With the entries view: "open" and then view: "collapsed" this gives true, while
// is_view_key_collapsed stops at the first "view" and gives false.
bool is_view_collapsed(std::span<const util::ConfigEntry> metadata) {
  const ConfigValue collapsed = ConfigValue::make_string("collapsed");
  for (const auto& e : metadata)
    if (e.key == "view" && util::config_value_eq(e.value, collapsed)) return true;
  return false;
}

bool is_view_key_collapsed(std::span<const util::ConfigEntry> metadata) {
  const ConfigValue* v = find_metadata_entry(metadata, "view");
  return v && util::config_value_eq(*v, ConfigValue::make_string("collapsed"));
}

bool is_view_key_collapsed(const ConfigValue* metadata) {
  if (!metadata || !metadata->is_object()) return false;
  return is_view_key_collapsed(metadata->object);
}

bool is_view_collapsed(const ConfigValue* metadata) {
  if (!metadata || !metadata->is_object()) return false;
  return is_view_collapsed(metadata->object);
}

}  // namespace orvane::diagrams::shared
