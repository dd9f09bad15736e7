/*
 * Parses one JSON value at a cursor into a ConfigValue without recursion: parse_json_value keeps
 * the open arrays and objects on its own stack and hands keys, strings and numbers to helpers.
 * They share the cursor and move pos past what they consume. The string and number readers leave
 * pos untouched on failure, while parse_json_value may leave it partway through the value. Text
 * behind the value is not looked at.
 */
#include "preprocess/json_reader.h"

#include <vector>

#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::preprocess {
namespace {

using util::ConfigValue;

void skip_ws(JsonCursor& c) {
  while (c.pos < c.text.size()) {
    const char ch = c.text[c.pos];
    if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r') break;
    ++c.pos;
  }
}

// Checks the JSON number grammar byte by byte before converting, so "+1", ".5" and "1." fail here
// whatever parse_js_number would accept.
std::optional<ConfigValue> parse_number(JsonCursor& c) {
  const std::size_t start = c.pos;
  const std::string_view t = c.text;
  auto digit = [&](std::size_t i) {
    return i < t.size() && util::is_ascii_digit(static_cast<unsigned char>(t[i]));
  };
  std::size_t i = c.pos;
  if (i < t.size() && t[i] == '-') ++i;
  if (!digit(i)) return std::nullopt;
  // A leading zero ends the integer part: "012" yields 0 with the cursor left on "12", which an
  // enclosing container rejects as neither a comma nor its closing bracket.
  if (t[i] == '0') {
    ++i;
  } else {
    while (digit(i)) ++i;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (!digit(i)) return std::nullopt;
    while (digit(i)) ++i;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digit(i)) return std::nullopt;
    while (digit(i)) ++i;
  }
  auto v = util::parse_js_number(t.substr(start, i - start));
  if (!v) return std::nullopt;
  c.pos = i;
  return ConfigValue::make_number(*v);
}

// A scalar or the opening of a container; containers are filled by the
// caller's explicit stack.
struct Frame {
  bool is_object;
  ConfigValue array;            // for arrays
  util::ObjectBuilder members;  // for objects
  // Read together with its colon before the value, so it waits here until that value is complete.
  std::string key;              // pending member key of an object
};

}  // namespace

std::optional<std::string> parse_json_string(JsonCursor& c) {
  const std::string_view t = c.text;
  if (c.pos >= t.size() || t[c.pos] != '"') return std::nullopt;
  std::size_t i = c.pos + 1;
  std::u16string units;
  bool plain = true;  // no escapes so far: copy bytes directly
  std::size_t plain_start = i;
  for (;;) {
    if (i >= t.size()) return std::nullopt;
    const auto ch = static_cast<unsigned char>(t[i]);
    // Raw control bytes fail, so a line feed or tab inside a string must be written as an escape.
    if (ch < 0x20) return std::nullopt;
    if (ch == '"') break;
    if (ch == '\\') {
      if (plain) {
        units = util::to_utf16(t.substr(plain_start, i - plain_start));
        plain = false;
      }
      if (i + 1 >= t.size()) return std::nullopt;
      const char e = t[i + 1];
      char16_t u;
      switch (e) {
        case '"':
          u = 0x22;
          break;
        case '/':
          u = 0x2F;
          break;
        case '\\':
          u = 0x5C;
          break;
        case 'b':
          u = 0x08;
          break;
        case 'f':
          u = 0x0C;
          break;
        case 'n':
          u = 0x0A;
          break;
        case 'r':
          u = 0x0D;
          break;
        case 't':
          u = 0x09;
          break;
        case 'u': {
          if (i + 6 > t.size()) return std::nullopt;
          unsigned v = 0;
          for (std::size_t k = i + 2; k < i + 6; ++k) {
            if (!util::is_hex_digit(static_cast<unsigned char>(t[k]))) return std::nullopt;
            v = v * 16 + static_cast<unsigned>(util::hex_value(static_cast<unsigned char>(t[k])));
          }
          units.push_back(static_cast<char16_t>(v));
          i += 6;
          continue;
        }
        default:
          return std::nullopt;
      }
      units.push_back(u);
      i += 2;
      continue;
    }
    // Stepping by bytes is enough while plain: UTF-8 continuation bytes are 0x80 or higher and
    // cannot look like a quote or a backslash.
    if (plain) {
      ++i;
      continue;
    }
    const util::Decoded d = util::decode_utf8(t, i);
    if (d.cp >= 0x10000) {
      // U+1F600 leaves 0xF600 after the subtraction: the top bits give 0xD83D, the low ten give
      // 0xDE00.
      units.push_back(static_cast<char16_t>(0xD800 + ((d.cp - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((d.cp - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(d.cp));
    }
    i += d.len;
  }
  c.pos = i + 1;
  if (plain) return std::string(t.substr(plain_start, i - plain_start));
  return util::from_utf16(units);
}

std::optional<ConfigValue> parse_json_value(JsonCursor& c, std::size_t base_depth) {
  std::vector<Frame> stack;
  const std::string_view t = c.text;
  for (;;) {
    // Read one value (scalar, or open a container).
    const std::size_t depth = base_depth + stack.size();
    // With base_depth 0, a value inside 1000 open containers is still read and one inside 1001
    // fails. An empty container is not pushed, so it adds no level.
    if (depth > kMaxJsonDepth) return std::nullopt;
    skip_ws(c);
    if (c.pos >= t.size()) return std::nullopt;
    std::optional<ConfigValue> value;
    const char ch = t[c.pos];
    if (ch == '"') {
      auto s = parse_json_string(c);
      if (!s) return std::nullopt;
      value = ConfigValue::make_string(std::move(*s));
    } else if (ch == '[' || ch == '{') {
      ++c.pos;
      skip_ws(c);
      const bool obj = ch == '{';
      if (c.pos < t.size() && t[c.pos] == (obj ? '}' : ']')) {
        ++c.pos;
        value = obj ? ConfigValue::make_object() : ConfigValue::make_array();
      } else {
        Frame f{obj, obj ? ConfigValue{} : ConfigValue::make_array(), {}, {}};
        if (obj) {
          auto key = parse_json_string(c);
          if (!key) return std::nullopt;
          skip_ws(c);
          if (c.pos >= t.size() || t[c.pos] != ':') return std::nullopt;
          ++c.pos;
          f.key = std::move(*key);
        }
        stack.push_back(std::move(f));
        continue;
      }
    } else if (ch == 't' || ch == 'f' || ch == 'n') {
      const std::string_view word = ch == 't' ? "true" : ch == 'f' ? "false" : "null";
      if (t.substr(c.pos, word.size()) != word) return std::nullopt;
      c.pos += word.size();
      value = ch == 'n' ? ConfigValue::make_null() : ConfigValue::make_bool(ch == 't');
    } else {
      value = parse_number(c);
      if (!value) return std::nullopt;
    }
    // Attach the value to open containers, closing those that end here.
    for (;;) {
      if (stack.empty()) return value;
      Frame& top = stack.back();
      if (top.is_object) {
        top.members.set(std::move(top.key), std::move(*value));
        top.key.clear();
      } else {
        top.array.array.push_back(std::move(*value));
      }
      skip_ws(c);
      if (c.pos >= t.size()) return std::nullopt;
      const char close = top.is_object ? '}' : ']';
      if (t[c.pos] == close) {
        ++c.pos;
        // Must be moved out before pop_back destroys the frame that top refers to. The closed
        // container becomes the value for the next pass, so "]}" closes two levels without
        // returning to the outer loop.
        value = top.is_object ? top.members.finish() : std::move(top.array);
        stack.pop_back();
        continue;
      }
      if (t[c.pos] != ',') return std::nullopt;
      ++c.pos;
      if (top.is_object) {
        skip_ws(c);
        auto key = parse_json_string(c);
        if (!key) return std::nullopt;
        skip_ws(c);
        if (c.pos >= t.size() || t[c.pos] != ':') return std::nullopt;
        ++c.pos;
        top.key = std::move(*key);
      }
      // The outer loop now needs a value, so "[1,]" fails there, just as {"a":1,} fails above for
      // want of a key.
      break;
    }
  }
}

}  // namespace orvane::preprocess
