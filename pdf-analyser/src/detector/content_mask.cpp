/*
 * Finds where the raw bytes of an inline image stop, so that a content scanner does not read pixel
 * data as operators. inline_image_end drives the work: it has the dictionary split into tokens,
 * takes the stated length or computes one from width, height, components and bits, and then looks
 * for EI at that place. When the length is unknown or no EI stands there, it searches for a
 * plausible EI instead. The colour-space functions turn names and objects into component counts,
 * and the caller's resolver supplies names that the built-in table lacks. Nothing is kept between
 * calls.
 */
#include "detector/content_mask.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace pagesift::detector {
namespace {

// Bytes stepped over at most when there is neither a length nor an EI, so that scanning resumes
// further on instead of dropping the rest of the content.
constexpr std::size_t kUnknownDataWindow = 4096;
constexpr int kColourSpaceDepth = 5;

bool is_space(unsigned char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
bool is_delimiter(unsigned char c) {
  return is_space(c) || c == '%' || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' ||
         c == ']' || c == '{' || c == '}';
}
// What may follow EI for it to end the data.
bool ends_keyword(std::string_view s, std::size_t at) {
  // An EI that is the very last thing in the content is accepted.
  if (at >= s.size()) return true;
  const auto c = static_cast<unsigned char>(s[at]);
  // Narrower than is_delimiter: closing brackets and braces do not pass, so "EI)" inside pixel
  // data is not taken for the end.
  return is_space(c) || c == '%' || c == '(' || c == '/' || c == '<' || c == '[';
}
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One dictionary token. Names (decoded, without slash) and keywords fill text, numbers fill
// number; strings and stray delimiters are Other and carry nothing.
struct Token {
  enum Kind : std::uint8_t { Number, Keyword, Name, ArrayStart, ArrayEnd, DictStart, DictEnd, Other };
  Kind kind = Other;
  double number = 0;
  std::string text;
  Token(Kind k, double n = 0, std::string t = {}) : kind(k), number(n), text(std::move(t)) {}
};

// Undoes #xx escapes: "A#42C" gives "ABC", as 4 * 16 + 2 is 66. A # without two hex digits after
// it is copied unchanged.
std::string decode_name(std::string_view n) {
  std::string out;
  for (std::size_t i = 0; i < n.size(); ++i) {
    if (n[i] == '#' && i + 2 < n.size() && hex_value(n[i + 1]) >= 0 && hex_value(n[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(n[i + 1]) * 16 + hex_value(n[i + 2])));
      i += 2;
    } else {
      out.push_back(n[i]);
    }
  }
  return out;
}

// Gives a flat list in which nesting shows only through the start and end tokens. Each branch must
// move i forward, or the loop would not end.
std::vector<Token> tokenize(std::string_view d) {
  std::vector<Token> out;
  std::size_t i = 0;
  const auto run_end = [&](std::size_t from) {
    while (from < d.size() && !is_delimiter(static_cast<unsigned char>(d[from]))) ++from;
    return from;
  };
  while (i < d.size()) {
    const char c = d[i];
    if (is_space(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '%') {
      while (i < d.size() && d[i] != '\n' && d[i] != '\r') ++i;
    } else if (c == '(') {
      // Starts at 0 because the loop reads the opening parenthesis itself; "(a(b)c)" goes 1, 2, 1,
      // 0 and ends at the last one.
      int depth = 0;
      while (i < d.size()) {
        if (d[i] == '\\') {
          // The escaped byte is skipped too, so \) does not close the string. This can leave i one
          // past the end, which is why later tests use i < d.size().
          i += 2;
          continue;
        }
        if (d[i] == '(') ++depth;
        if (d[i] == ')' && --depth == 0) {
          ++i;
          break;
        }
        ++i;
      }
      out.emplace_back(Token::Other);
    } else if (c == '<' && i + 1 < d.size() && d[i + 1] == '<') {
      // Tested before the single < below, which would swallow a nested dictionary as a hex string.
      out.emplace_back(Token::DictStart);
      i += 2;
    } else if (c == '>' && i + 1 < d.size() && d[i + 1] == '>') {
      out.emplace_back(Token::DictEnd);
      i += 2;
    } else if (c == '<') {
      while (i < d.size() && d[i] != '>') ++i;
      if (i < d.size()) ++i;
      out.emplace_back(Token::Other);
    } else if (c == ')' || c == '{' || c == '}' || c == '>') {
      out.emplace_back(Token::Other);
      ++i;
    } else if (c == '[' || c == ']') {
      out.emplace_back(c == '[' ? Token::ArrayStart : Token::ArrayEnd);
      ++i;
    } else if (c == '/') {
      const std::size_t e = run_end(i + 1);
      out.emplace_back(Token::Name, 0, decode_name(d.substr(i + 1, e - i - 1)));
      i = e;
    } else {
      const std::size_t e = run_end(i);
      std::string_view t = d.substr(i, e - i);
      i = e;
      std::string_view num = t;
      // from_chars does not accept a leading plus sign.
      if (!num.empty() && num[0] == '+') num.remove_prefix(1);
      double v = 0;
      const auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), v);
      // The whole run must be a number, so "12abc" becomes a keyword; isfinite turns away "inf"
      // and "nan", which from_chars would accept.
      if (!num.empty() && ec == std::errc{} && p == num.data() + num.size() && std::isfinite(v)) {
        out.emplace_back(Token::Number, v);
      } else {
        out.emplace_back(Token::Keyword, 0, std::string(t));
      }
    }
  }
  return out;
}

// The token after the first depth-0 name that is `short_name` or `full_name`.
const Token* value_of(const std::vector<Token>& tokens, std::string_view short_name,
                      std::string_view full_name) {
  int depth = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == Token::ArrayStart || t.kind == Token::DictStart) {
      ++depth;
    } else if (t.kind == Token::ArrayEnd || t.kind == Token::DictEnd) {
      // Held at 0 so that an unmatched closer does not hide the keys after it.
      depth = std::max(0, depth - 1);
    } else if (depth == 0 && t.kind == Token::Name && (t.text == short_name || t.text == full_name)) {
      // The pointer leads into the caller's vector and is good only while that vector is
      // unchanged. A key at the very end has no value.
      return i + 1 < tokens.size() ? &tokens[i + 1] : nullptr;
    }
  }
  return nullptr;
}

// Where in `tokens` the value of a depth-0 key starts (index), when present.
std::optional<std::size_t> value_index(const std::vector<Token>& tokens, std::string_view a,
                                       std::string_view b) {
  const Token* v = value_of(tokens, a, b);
  if (v == nullptr) return std::nullopt;
  // An index lets the caller look at the tokens after the value, such as the first item of an
  // array.
  return static_cast<std::size_t>(v - tokens.data());
}

// A non-negative whole number under either key: 8 and 8.0 give 8, while 8.5, -1 or a name give
// none.
std::optional<std::uint64_t> dict_integer(const std::vector<Token>& tokens, std::string_view a,
                                          std::string_view b) {
  // Only the first matching key decides.
  const Token* t = value_of(tokens, a, b);
  if (t == nullptr || t->kind != Token::Number) return std::nullopt;
  const double v = t->number;
  if (v < 0 || v != std::floor(v)) return std::nullopt;
  // The literal rounds to 2 to the power 64 as a double, so what passes this test fits the cast
  // below.
  if (v >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

// Overflow gives the largest value instead of wrapping round to a small length that would end the
// data too early.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r = 0;
  return __builtin_mul_overflow(a, b, &r) ? std::numeric_limits<std::uint64_t>::max() : r;
}

}  // namespace

// Knows both the short inline names and the full ones. Indexed counts 1 because a pixel holds one
// table index, whatever the base space has.
std::optional<std::uint32_t> colour_space_name_components(std::string_view n) {
  if (n == "G" || n == "I" || n == "CalGray" || n == "DeviceGray" || n == "Indexed") return 1;
  if (n == "RGB" || n == "Lab" || n == "CalRGB" || n == "DeviceRGB") return 3;
  if (n == "CMYK" || n == "DeviceCMYK") return 4;
  return std::nullopt;
}

std::optional<object::Object> resolve_colour_space(const object::Object& resources, std::string_view name) {
  const object::Object spaces = resources.get("/ColorSpace");
  const std::string key = "/" + std::string(name);
  // None means that the name is not defined here, so a caller can go on to its next dictionary; an
  // unusable definition is still returned.
  if (!spaces.is_dictionary() || !spaces.has(key)) return std::nullopt;
  return spaces.get(key);
}

std::optional<std::uint32_t> colour_space_components(const object::Object& space, int depth) {
  if (depth >= kColourSpaceDepth) return std::nullopt;
  // Object names carry their slash, the table's names do not.
  if (space.is_name()) return colour_space_name_components(std::string_view(space.name()).substr(1));
  if (!space.is_array() || space.array_size() == 0) return std::nullopt;
  const object::Object first = space.array_item(0);
  if (!first.is_name()) return std::nullopt;
  const std::string family = first.name().substr(1);
  if (family == "I" || family == "Indexed" || family == "Separation") return 1;
  if (family == "DeviceN") {
    if (space.array_size() < 2) return std::nullopt;
    const object::Object names = space.array_item(1);
    if (!names.is_array() || names.array_size() > 0xFFFFFFFFU) return std::nullopt;
    // One component per colorant name: an array of two names gives 2.
    return static_cast<std::uint32_t>(names.array_size());
  }
  if (family == "ICCBased") {
    if (space.array_size() < 2) return std::nullopt;
    const object::Object profile = space.array_item(1);
    if (!profile.is_stream()) return std::nullopt;
    // The count stands in the profile stream itself; values other than 1, 3 and 4 are refused.
    const object::Object n = profile.get("/N");
    if (!n.is_integer()) return std::nullopt;
    const std::int64_t v = n.integer_value();
    if (v == 1 || v == 3 || v == 4) return static_cast<std::uint32_t>(v);
    return std::nullopt;
  }
  if (family == "Pattern") return std::nullopt;
  // Families written as arrays with parameters, such as CalRGB or Lab, have the same count as
  // their bare names.
  return colour_space_name_components(family);
}

std::optional<std::uint64_t> inline_image_data_length(std::string_view dictionary,
                                                      const ColourSpaceResolver& resolver) {
  const auto tokens = tokenize(dictionary);
  // A stated length wins over everything else, compressed data included.
  if (const auto l = dict_integer(tokens, "L", "Length")) return l;
  if (const Token* f = value_of(tokens, "F", "Filter")) {
    if (f->kind == Token::Name) return std::nullopt;  // compressed: the length is unknown
    if (f->kind == Token::ArrayStart) {
      const std::size_t at = static_cast<std::size_t>(f - tokens.data());
      // An empty filter array means uncompressed data, so the size can still be computed.
      if (at + 1 < tokens.size() && tokens[at + 1].kind != Token::ArrayEnd) return std::nullopt;
    }
  }
  const auto w = dict_integer(tokens, "W", "Width");
  const auto h = dict_integer(tokens, "H", "Height");
  if (!w || !h) return std::nullopt;
  std::uint64_t components = 0, bits = 0;
  const Token* mask = value_of(tokens, "IM", "ImageMask");
  if (mask != nullptr && mask->kind == Token::Keyword && mask->text == "true") {
    // A mask has one bit per pixel; bit depth and colour space are not consulted.
    components = 1;
    bits = 1;
  } else {
    const auto bpc = dict_integer(tokens, "BPC", "BitsPerComponent");
    if (!bpc) return std::nullopt;
    bits = *bpc;
    const auto cs = value_index(tokens, "CS", "ColorSpace");
    if (!cs) return std::nullopt;
    const Token& v = tokens[*cs];
    std::optional<std::uint32_t> n;
    if (v.kind == Token::Name) {
      n = colour_space_name_components(v.text);
      // The resolver comes second, so resources cannot redefine a built-in name. It may be an
      // empty function, hence the test.
      if (!n && resolver) n = resolver(v.text);
    } else if (v.kind == Token::ArrayStart && *cs + 1 < tokens.size() &&
               tokens[*cs + 1].kind == Token::Name &&
               (tokens[*cs + 1].text == "I" || tokens[*cs + 1].text == "Indexed")) {
      // An array such as [/I /RGB 255 ...] still stores one index per pixel; other arrays leave
      // the length unknown.
      n = 1;
    }
    if (!n) return std::nullopt;
    components = *n;
  }
  const std::uint64_t row_bits = saturating_mul(saturating_mul(*w, components), bits);
  // Rows are padded to whole bytes: 10 RGB pixels at 8 bits make 240 bits or 30 bytes, a 10-pixel
  // mask row takes 2 bytes.
  const std::uint64_t row = row_bits / 8 + (row_bits % 8 != 0 ? 1 : 0);
  return saturating_mul(*h, row);
}

std::optional<std::size_t> find_inline_image_end(std::string_view s, std::size_t start) {
  std::optional<std::size_t> first;
  for (std::size_t i = start; i + 1 < s.size(); ++i) {
    if (s[i] != 'E' || s[i + 1] != 'I' || !ends_keyword(s, i + 2)) continue;
    // An EI after white space wins at once; one glued to other bytes may be pixel data and is kept
    // only as a fallback.
    if (i > 0 && is_space(static_cast<unsigned char>(s[i - 1]))) return i + 2;
    if (!first) first = i + 2;
  }
  return first;
}

std::size_t inline_image_end(std::string_view s, std::size_t id_at, std::string_view dictionary,
                             const ColourSpaceResolver& resolver) {
  // Steps over "ID" and the single white-space byte after it.
  const std::size_t start = std::min(s.size(), id_at + 3);
  if (const auto length = inline_image_data_length(dictionary, resolver)) {
    // The length is compared with what remains before anything is added, so a saturated length
    // cannot overflow the sum.
    const std::size_t end =
        *length >= s.size() - start ? s.size() : start + static_cast<std::size_t>(*length);
    // White space may stand between the data and EI.
    std::size_t at = end;
    while (at < s.size() && is_space(static_cast<unsigned char>(s[at]))) ++at;
    if (at + 1 < s.size() && s[at] == 'E' && s[at + 1] == 'I' && ends_keyword(s, at + 2)) return at + 2;
    // No EI where the length says: the search goes on from there, not from the start, and without
    // a match the computed end stands.
    return find_inline_image_end(s, end).value_or(end);
  }
  if (const auto e = find_inline_image_end(s, start)) return *e;
  return std::min(s.size(), start + kUnknownDataWindow);
}

}  // namespace pagesift::detector
