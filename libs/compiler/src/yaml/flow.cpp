/*
 * Parses flow-style YAML, meaning quoted scalars, bracketed lists and braced maps, and gives plain
 * scalars their type. parse_flow_node works on one text by byte offset: it skips blanks and
 * comments, reads a node, calls itself for members and returns the value with the offset just past
 * it, where the caller continues. Its Terminators argument says which characters end a plain
 * scalar in that position. Quoted text is folded and unescaped into strings, while plain text is
 * folded and passed to resolve_plain_scalar, which the block reader uses as well.
 */
#include <cmath>
#include <limits>

#include "util/js_number.h"
#include "util/unicode.h"
#include "yaml/yaml.h"

namespace orvane::yaml {
namespace {

using util::ConfigValue;

constexpr const char* kEofFlow = "YAML: unexpected end of the stream within a flow collection";
constexpr const char* kEofDouble = "YAML: unexpected end of the stream within a double quoted scalar";
constexpr const char* kEofSingle = "YAML: unexpected end of the stream within a single quoted scalar";

// eof marks errors that more text could cure; the block reader's flow_value adds lines and parses
// again for these and gives up on the others.
std::unexpected<YamlError> fail(std::string msg, bool eof = false) {
  return std::unexpected(YamlError{std::move(msg), eof});
}

bool prev_is_js_whitespace(std::string_view t, std::size_t pos) {
  return pos > 0 && util::is_js_whitespace(util::decode_utf8_before(t, pos).cp);
}

std::size_t skip_space_and_comments(std::string_view t, std::size_t pos) {
  while (pos < t.size()) {
    const char c = t[pos];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      // A '#' right after other text, as in `a#b`, is no comment. The jump stops on the line feed,
      // which the next turn skips as a blank.
      ++pos;
    } else if (c == '#' && (pos == 0 || prev_is_js_whitespace(t, pos))) {
      const std::size_t nl = t.find('\n', pos);
      pos = nl == std::string_view::npos ? t.size() : nl;
    } else {
      break;
    }
  }
  return pos;
}

bool is_terminator(char c, Terminators term) {
  switch (term) {
    case Terminators::none:
      return false;
    case Terminators::key:
      return c == ':' || c == ',' || c == '}';
    case Terminators::value:
      return c == ',' || c == '}';
    case Terminators::item:
      return c == ',' || c == ']';
  }
  return false;
}

// Line breaks inside flow scalars: single breaks become blanks, runs of k
// breaks k - 1 line feeds.
std::string fold(std::string_view s) {
  if (s.find('\n') == std::string_view::npos) return std::string(s);
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = s.find('\n', start);
    lines.push_back(s.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  std::string joined;
  // Blanks around a break go, while those before the first line and after the last stay. "a \n\n
  // b" is joined as "a\n\nb", and its run of 2 breaks then becomes one line feed: "a\nb".
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view l = lines[i];
    if (i > 0)
      while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    if (i + 1 < lines.size())
      while (!l.empty() && (l.back() == ' ' || l.back() == '\t')) l.remove_suffix(1);
    if (i > 0) joined.push_back('\n');
    joined.append(l);
  }
  std::string out;
  out.reserve(joined.size());
  for (std::size_t i = 0; i < joined.size();) {
    if (joined[i] != '\n') {
      out.push_back(joined[i++]);
      continue;
    }
    std::size_t k = 0;
    while (i < joined.size() && joined[i] == '\n') ++k, ++i;
    if (k == 1)
      out.push_back(' ');
    else
      out.append(k - 1, '\n');
  }
  return out;
}

// The order of the passes matters. Escaped breaks go first, so that folding does not turn them
// into blanks; escapes are decoded after folding, so that a line feed written as `\n` is not
// folded away.
std::expected<std::string, YamlError> read_double_quoted(std::string_view content) {
  // (a) escaped line breaks
  std::string a;
  a.reserve(content.size());
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (content[i] == '\\' && i + 1 < content.size()) {
      if (content[i + 1] == '\n') {
        i += 2;
        while (i < content.size() && (content[i] == ' ' || content[i] == '\t')) ++i;
        // Makes up for the ++i of the loop, so the first character after the blanks is not lost.
        --i;
        continue;
      }
      // Copies the pair whole, so the second backslash of `\\` is not taken for the start of an
      // escaped line break.
      a.push_back(content[i]);
      a.push_back(content[i + 1]);
      ++i;
      continue;
    }
    a.push_back(content[i]);
  }
  // (b) folding, (c) escapes over UTF-16 units, (d) back to UTF-8
  const std::u16string u = util::to_utf16(fold(a));
  std::u16string out;
  out.reserve(u.size());
  for (std::size_t i = 0; i < u.size(); ++i) {
    if (u[i] != u'\\') {
      out.push_back(u[i]);
      continue;
    }
    if (i + 1 >= u.size()) return fail("YAML: unknown escape sequence");
    const char16_t e = u[++i];
    char16_t unit = 0;
    switch (e) {
      case u'0':
        unit = 0x0000;
        break;
      case u'a':
        unit = 0x0007;
        break;
      case u'b':
        unit = 0x0008;
        break;
      case u't':
        unit = 0x0009;
        break;
      case u'n':
        unit = 0x000A;
        break;
      case u'v':
        unit = 0x000B;
        break;
      case u'f':
        unit = 0x000C;
        break;
      case u'r':
        unit = 0x000D;
        break;
      case u'e':
        unit = 0x001B;
        break;
      case u' ':
        unit = 0x0020;
        break;
      case u'"':
        unit = 0x0022;
        break;
      case u'/':
        unit = 0x002F;
        break;
      case u'\\':
        unit = 0x005C;
        break;
      case u'N':
        unit = 0x0085;
        break;
      case u'_':
        unit = 0x00A0;
        break;
      case u'L':
        unit = 0x2028;
        break;
      case u'P':
        unit = 0x2029;
        break;
      case u'x':
      case u'u':
      case u'U': {
        // 2, 4 or 8 digits, cut to what is left of the text.
        const std::size_t want = e == u'x' ? 2 : e == u'u' ? 4 : 8;
        const std::size_t take = std::min(want, u.size() - (i + 1));
        const double v = util::parse_int_radix16(std::u16string_view(u).substr(i + 1, take));
        i += take;
        // Written as a negated range test so that NaN fails too, since comparisons with NaN are
        // false. The upper bound is 0x10FFFF, the last Unicode code point.
        if (!(v >= 0 && v <= 1114111 && v == std::floor(v))) {
          std::string m = "Invalid code point ";
          util::js_number_to_string(m, v);
          return fail(std::move(m));
        }
        const auto cp = static_cast<char32_t>(v);
        if (cp > 0xFFFF) {
          out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
          out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
          out.push_back(static_cast<char16_t>(cp));
        }
        // The units are already written; going on to the shared push_back would add a stray zero
        // unit.
        continue;
      }
      default:
        return fail("YAML: unknown escape sequence");
    }
    out.push_back(unit);
  }
  return util::from_utf16(out);
}

std::string read_single_quoted(std::string_view content) {
  const std::string folded = fold(content);
  std::string out;
  out.reserve(folded.size());
  for (std::size_t i = 0; i < folded.size(); ++i) {
    out.push_back(folded[i]);
    // Keeps the first quote of a doubled pair and skips the second: `it''s` becomes `it's`.
    if (folded[i] == '\'' && i + 1 < folded.size() && folded[i + 1] == '\'') ++i;
  }
  return out;
}

bool colon_ends_plain(std::string_view t, std::size_t pos) {
  if (pos + 1 >= t.size()) return true;
  const char n = t[pos + 1];
  if (n == ',' || n == '[' || n == ']' || n == '{' || n == '}') return true;
  return util::is_js_whitespace(util::decode_utf8(t, pos + 1).cp);
}

// Needs a digit before or after the point and at least one in an exponent, and must use up the
// whole text. `1.`, `.5` and `+1e3` pass; `.`, `1e` and `1.2.3` do not and can end up as strings.
bool is_decimal_syntax(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < s.size() && util::is_ascii_digit(static_cast<unsigned char>(s[i]))) ++i, ++int_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && util::is_ascii_digit(static_cast<unsigned char>(s[i]))) ++i, ++frac_digits;
  }
  if (int_digits == 0 && frac_digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t e = 0;
    while (i < s.size() && util::is_ascii_digit(static_cast<unsigned char>(s[i]))) ++i, ++e;
    if (e == 0) return false;
  }
  return i == s.size();
}

bool is_radix_digit(char c, int radix) {
  const auto u = static_cast<unsigned char>(c);
  if (radix == 16) return util::is_hex_digit(u);
  if (radix == 8) return c >= '0' && c <= '7';
  return c == '0' || c == '1';
}

}  // namespace

// Expects digits valid for the radix, as hex_value does not check them. The sum stays exact up to
// 128 bits and is rounded once at the end; past that it goes on in double.
double parse_radix_integer(std::string_view digits, int radix) {
  unsigned __int128 exact = 0;
  constexpr unsigned __int128 kMax = ~static_cast<unsigned __int128>(0);
  bool overflowed = false;
  double approx = 0;
  for (char c : digits) {
    const int d = util::hex_value(static_cast<unsigned char>(c));
    if (!overflowed) {
      // Tests before multiplying, because unsigned arithmetic would wrap silently. With hex 1 and
      // 32 zeros, exact is 2^124 before the last digit and the limit is 2^124 - 1, so the sum
      // moves to double; that digit is still applied below and gives 2^128.
      if (exact > (kMax - static_cast<unsigned>(d)) / static_cast<unsigned>(radix)) {
        overflowed = true;
        approx = static_cast<double>(exact);
      } else {
        exact = exact * static_cast<unsigned>(radix) + static_cast<unsigned>(d);
        continue;
      }
    }
    approx = approx * radix + d;
  }
  return overflowed ? approx : static_cast<double>(exact);
}

// Gives unquoted text its type by trying each form in turn, with a string as the last resort, so
// `yes` stays a string. Empty text is null, which is what an omitted value becomes. Quoted scalars
// do not come here, so a quoted "true" keeps its text.
ConfigValue resolve_plain_scalar(std::string_view raw) {
  const std::string_view t = util::js_trim(raw);
  if (t.empty() || t == "~" || t == "null" || t == "Null" || t == "NULL") return ConfigValue::make_null();
  if (t == "true" || t == "True" || t == "TRUE") return ConfigValue::make_bool(true);
  if (t == "false" || t == "False" || t == "FALSE") return ConfigValue::make_bool(false);
  if (is_decimal_syntax(t)) {
    auto v = util::parse_js_number(t);
    return ConfigValue::make_number(v ? *v : std::numeric_limits<double>::quiet_NaN());
  }
  {
    std::size_t i = 0;
    bool neg = false;
    if (t[0] == '+' || t[0] == '-') neg = t[i++] == '-';
    // The size test asks for at least one digit, so a bare `0x` stays a string. `-0x1F` has i = 1,
    // radix 16 and digits `1F`, giving 31 and then -31. A bad digit falls through to the later
    // forms.
    if (t.size() - i > 2 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'o' || t[i + 1] == 'b')) {
      const int radix = t[i + 1] == 'x' ? 16 : t[i + 1] == 'o' ? 8 : 2;
      const std::string_view digits = t.substr(i + 2);
      bool ok = true;
      for (char c : digits) ok = ok && is_radix_digit(c, radix);
      if (ok) {
        const double v = parse_radix_integer(digits, radix);
        return ConfigValue::make_number(neg ? -v : v);
      }
    }
  }
  {
    std::string_view s = t;
    bool neg = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
      neg = s[0] == '-';
      s.remove_prefix(1);
    }
    if (s == ".inf" || s == ".Inf" || s == ".INF") {
      const double inf = std::numeric_limits<double>::infinity();
      return ConfigValue::make_number(neg ? -inf : inf);
    }
  }
  // Compared with the sign still on, unlike infinity above, so `-.nan` is a string.
  if (t == ".nan" || t == ".NaN" || t == ".NAN")
    return ConfigValue::make_number(std::numeric_limits<double>::quiet_NaN());
  return ConfigValue::make_string(std::string(t));
}

std::expected<FlowResult, YamlError> parse_flow_node(std::string_view t, std::size_t pos, Terminators term,
                                                     int depth) {
  if (depth > kMaxDepth) return fail("YAML: nesting is too deep");
  pos = skip_space_and_comments(t, pos);
  // The end of the text is a null node here, not an error. Inside a collection the caller's loop
  // then meets the end and reports it, as for `{a:`.
  if (pos >= t.size()) return FlowResult{ConfigValue::make_null(), pos};
  const char c = t[pos];
  if (c == '"') {
    std::size_t i = pos + 1;
    while (i < t.size() && t[i] != '"') i += t[i] == '\\' ? 2 : 1;
    // An escape takes two bytes and can carry i past the end, so a text cut off after a backslash
    // also counts as unfinished.
    if (i >= t.size()) return fail(kEofDouble, true);
    auto s = read_double_quoted(t.substr(pos + 1, i - pos - 1));
    if (!s) return std::unexpected(s.error());
    return FlowResult{ConfigValue::make_string(std::move(*s)), i + 1};
  }
  if (c == '\'') {
    std::size_t i = pos + 1;
    for (;;) {
      if (i >= t.size()) return fail(kEofSingle, true);
      if (t[i] == '\'') {
        if (i + 1 < t.size() && t[i + 1] == '\'') {
          i += 2;
          continue;
        }
        break;
      }
      ++i;
    }
    return FlowResult{ConfigValue::make_string(read_single_quoted(t.substr(pos + 1, i - pos - 1))), i + 1};
  }
  if (c == '[' || c == '{') {
    const bool is_map = c == '{';
    const char close = is_map ? '}' : ']';
    ConfigValue result = ConfigValue::make_array();
    util::ObjectBuilder members;
    ++pos;
    bool expect_item = true;
    for (;;) {
      pos = skip_space_and_comments(t, pos);
      if (pos >= t.size()) return fail(kEofFlow, true);
      // Tested ahead of expect_item, so both an empty collection and a trailing comma are
      // accepted: `[1,]` has one item. A second comma, as in `[1,,2]`, is an error.
      if (t[pos] == close) {
        ++pos;
        break;
      }
      if (!expect_item) return fail("YAML: missed comma between flow collection entries");
      if (t[pos] == ',') return fail("YAML: expected the node content, but found ','");
      if (is_map) {
        auto key = parse_flow_node(t, pos, Terminators::key, depth + 1);
        if (!key) return std::unexpected(key.error());
        pos = skip_space_and_comments(t, key->end);
        ConfigValue value;
        // Any colon counts here, even with no blank after it, so `{"a":1}` works. In `{a:1}` the
        // plain key has already taken the colon and reads `a:1`, with no value after it.
        if (pos < t.size() && t[pos] == ':') {
          auto v = parse_flow_node(t, pos + 1, Terminators::value, depth + 1);
          if (!v) return std::unexpected(v.error());
          value = std::move(v->value);
          pos = v->end;
        }
        members.set(util::value_js_string(key->value), std::move(value));
      } else {
        auto item = parse_flow_node(t, pos, Terminators::item, depth + 1);
        if (!item) return std::unexpected(item.error());
        result.array.push_back(std::move(item->value));
        pos = item->end;
      }
      pos = skip_space_and_comments(t, pos);
      // Without a comma the next turn must find the closing bracket, or it fails with the missing
      // comma or the end of the text.
      expect_item = pos < t.size() && t[pos] == ',';
      if (expect_item) ++pos;
    }
    if (is_map) result = members.finish();
    return FlowResult{std::move(result), pos};
  }
  // Plain scalar.
  std::size_t i = pos;
  std::size_t end_pos = std::string_view::npos;
  for (; i < t.size(); ++i) {
    const char ch = t[i];
    // A colon ends a plain scalar only in a key; in values and items it is ordinary text, so
    // `[12:30]` holds one string.
    if (ch == ':' ? (term == Terminators::key && colon_ends_plain(t, i)) : is_terminator(ch, term)) break;
    // A '#' in first place was not skipped as a comment, for instance right after a comma, so it
    // is text. A later one after white space ends the scalar, and the returned offset then lies
    // past the comment, while the value stops before it.
    if (ch == '#' && i > pos && prev_is_js_whitespace(t, i)) {
      const std::size_t nl = t.find('\n', i);
      end_pos = nl == std::string_view::npos ? t.size() : nl;
      break;
    }
  }
  const std::string folded = fold(util::js_trim(t.substr(pos, i - pos)));
  return FlowResult{resolve_plain_scalar(folded), end_pos == std::string_view::npos ? i : end_pos};
}

}  // namespace orvane::yaml
