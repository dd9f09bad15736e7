// The strict JSON reader of json statements: the messages a JavaScript
// engine gives, an explicit stack of open containers, a flat node list.
#include <algorithm>
#include <optional>
#include <string>
#include <tuple>

#include "diagrams/usecase/usecase.h"
#include "error/errors.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::diagrams::usecase {
namespace {

using Tag = JsonNode::Tag;
using Fail = std::unexpected<JsonError>;

// A cursor over borrowed text. p is a byte offset, and each reading method leaves it just past
// what it consumed. Containers refer to their children by index into nodes, and run() moves nodes
// out at the end, so a Reader serves for a single run.
struct Reader {
  std::string_view t;
  std::size_t p = 0;
  std::vector<JsonNode> nodes;

  // Keeps the byte offset beside the message so that the caller can still locate an error whose
  // text names no position.
  Fail syntax(std::string_view m, std::size_t at) const {
    return Fail({error::json_syntax_error(t, at, m), at});
  }
  Fail unexpected(std::size_t at) const { return Fail({error::json_unexpected_token_error(t, at), at}); }
  void ws() {
    while (p < t.size() && (t[p] == ' ' || t[p] == '\t' || t[p] == '\n' || t[p] == '\r')) ++p;
  }

  std::expected<std::string, JsonError> string() {
    ++p;  // the opening quote
    std::u16string units;
    while (true) {
      if (p >= t.size()) return syntax("Unterminated string", t.size());
      const auto c = static_cast<unsigned char>(t[p]);
      if (c == '"') {
        ++p;
        break;
      }
      // Covers raw tabs and line breaks too; inside a string they must be written as escapes.
      if (c < 0x20) return syntax("Bad control character in string literal", p);
      if (c == '\\') {
        if (p + 1 >= t.size()) return syntax("Bad escaped character", t.size());
        const char e = t[p + 1];
        static constexpr std::pair<char, char16_t> kEscapes[] = {{'"', u'"'},  {'/', u'/'},  {'\\', u'\\'},
                                                                 {'b', u'\b'}, {'f', u'\f'}, {'n', u'\n'},
                                                                 {'r', u'\r'}, {'t', u'\t'}};
        bool done = false;
        for (const auto& [k, v] : kEscapes)
          if (e == k) {
            units.push_back(v);
            p += 2;
            done = true;
            break;
          }
        if (done) continue;
        if (e == 'u') {
          char16_t unit = 0;
          for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t at = p + 2 + i;
            if (at >= t.size() || !util::is_hex_digit(static_cast<unsigned char>(t[at])))
              return syntax("Bad Unicode escape", std::min(at, t.size()));
            // Builds the unit one hex digit at a time: "0041" goes 0, 0, 4, 0x41.
            unit = static_cast<char16_t>(unit * 16 + util::hex_value(static_cast<unsigned char>(t[at])));
          }
          units.push_back(unit);
          p += 6;
          continue;
        }
        return syntax("Bad escaped character", p + 1);
      }
      const auto d = util::decode_utf8(t, p);
      if (d.cp > 0xFFFF) {
        // Splits a character into a surrogate pair. For U+1F600, v is 0xF600, its upper bits 0x3D
        // give 0xD83D and its lower ten bits 0x200 give 0xDE00.
        const char32_t v = d.cp - 0x10000;
        units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
        units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
      } else {
        units.push_back(static_cast<char16_t>(d.cp));
      }
      // Advances by at least one byte, so a decoded length of zero cannot stall the loop.
      p += std::max<std::size_t>(d.len, 1);
    }
    // Lone surrogates become U+FFFD.
    for (std::size_t i = 0; i < units.size(); ++i) {
      const char16_t c = units[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
          units[i + 1] <= 0xDFFF) {
        // Skips the low half of a valid pair, which would otherwise be taken for a lone surrogate
        // on the next turn.
        ++i;
        continue;
      }
      if (c >= 0xD800 && c <= 0xDFFF) units[i] = 0xFFFD;
    }
    return util::from_utf16(units);
  }

  // Walks the JSON number grammar first, so that each malformed form gets its own message and
  // position, and converts only the accepted slice.
  std::expected<double, JsonError> number() {
    const std::size_t start = p;
    auto digit = [&](std::size_t i) {
      return i < t.size() && util::is_ascii_digit(static_cast<unsigned char>(t[i]));
    };
    if (t[p] == '-') {
      ++p;
      if (!digit(p)) return syntax("No number after minus sign", p);
    }
    // A leading zero must stand alone: "0.5" goes on to the fraction, while "01" fails at the 1.
    if (t[p] == '0') {
      ++p;
      if (digit(p)) return syntax("Unexpected number", p);
    } else {
      while (digit(p)) ++p;
    }
    if (p < t.size() && t[p] == '.') {
      ++p;
      if (!digit(p)) return syntax("Unterminated fractional number", p);
      while (digit(p)) ++p;
    }
    if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
      ++p;
      if (p < t.size() && (t[p] == '+' || t[p] == '-')) ++p;
      if (!digit(p)) return syntax("Exponent part is missing a number", p);
      while (digit(p)) ++p;
    }
    const auto v = util::parse_js_number(t.substr(start, p - start));
    return v ? *v : 0.0;
  }

  // Reads a quoted name and its colon, leaving p where the value begins. The caller supplies the
  // message for a missing name because it differs after '{' and after ','; the latter case is what
  // rejects a trailing comma.
  std::expected<std::string, JsonError> key(std::string_view missing) {
    ws();
    if (p >= t.size() || t[p] != '"') return syntax(missing, std::min(p, t.size()));
    auto k = string();
    if (!k) return k;
    ws();
    if (p >= t.size() || t[p] != ':')
      return syntax("Expected ':' after property name", std::min(p, t.size()));
    ++p;
    return k;
  }

  // Refers to the container by index, since nodes may reallocate while its contents are read.
  struct Open {
    std::size_t node;
    std::string key;  // objects: the member being read
  };

  // The outer loop reads one value; the inner loop attaches it to the innermost open container.
  // There, break goes back for the next value, and continue treats a container that has just
  // closed as the finished value for its own parent. Nesting grows the stack vector and not the
  // call stack. "[1,[2]]" yields node 0 the outer array, 1 the number 1, 2 the inner array and 3
  // the number 2.
  std::expected<std::vector<JsonNode>, JsonError> run() {
    std::vector<Open> stack;
    for (;;) {
      // A value.
      ws();
      std::size_t value;
      if (p >= t.size()) return Fail({"Unexpected end of JSON input", t.size()});
      const char c = t[p];
      if (c == '"') {
        auto s = string();
        if (!s) return Fail(std::move(s.error()));
        value = nodes.size();
        nodes.push_back({Tag::String, {}, false, 0, {}, std::move(*s)});
      } else if (c == '-' || util::is_ascii_digit(static_cast<unsigned char>(c))) {
        auto n = number();
        if (!n) return Fail(std::move(n.error()));
        value = nodes.size();
        nodes.push_back({Tag::Number, {}, false, *n, {}, {}});
      } else if (c == '[' || c == '{') {
        ++p;
        ws();
        // The container is added before its contents, which puts the root at index 0;
        // parse_usecase_source relies on that.
        value = nodes.size();
        nodes.push_back({c == '[' ? Tag::Array : Tag::Object, {}, false, 0, {}, {}});
        // An empty container is already complete, so it is never pushed and goes straight to the
        // attaching loop.
        if (p < t.size() && t[p] == (c == '[' ? ']' : '}')) {
          ++p;
        } else if (c == '[') {
          stack.push_back({value, {}});
          continue;
        } else {
          auto k = key("Expected property name or '}'");
          if (!k) return Fail(std::move(k.error()));
          stack.push_back({value, std::move(*k)});
          continue;
        }
      } else if (c == 't' || c == 'f' || c == 'n') {
        const std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
        // Compares byte by byte to report the exact place of a mismatch: "trux" fails at the x,
        // while "tru" is an unexpected end.
        for (std::size_t i = 1; i < word.size(); ++i) {
          if (p + i >= t.size()) return Fail({"Unexpected end of JSON input", t.size()});
          if (t[p + i] != word[i]) return unexpected(p + i);
        }
        p += word.size();
        value = nodes.size();
        nodes.push_back({c == 'n' ? Tag::Null : Tag::Boolean, {}, c == 't', 0, {}, {}});
      } else {
        return unexpected(p);
      }
      // After a value: hand it to the open containers, closing them as
      // their closing brackets come.
      for (;;) {
        if (stack.empty()) {
          ws();
          if (p < t.size()) return syntax("Unexpected non-whitespace character after JSON", p);
          return std::move(nodes);
        }
        Open& top = stack.back();
        // This reference stays valid because nothing in the inner loop appends to nodes. After a
        // pop, both references are taken afresh on the next turn.
        JsonNode& container = nodes[top.node];
        if (container.tag == Tag::Array) {
          container.elements.push_back(value);
          ws();
          if (p < t.size() && t[p] == ',') {
            ++p;
            break;
          }
          if (p < t.size() && t[p] == ']') {
            ++p;
            value = top.node;
            stack.pop_back();
            continue;
          }
          return syntax("Expected ',' or ']' after array element", std::min(p, t.size()));
        }
        bool replaced = false;
        // A repeated key keeps its first place but takes the last value: {"a":1,"b":2,"a":3} lists
        // a then b, with a pointing to node 3. The replaced node remains in nodes, unreferenced.
        for (auto& m : container.members)
          if (m.first == top.key) {
            m.second = value;
            replaced = true;
            break;
          }
        // Moving the key out is fine because it is either overwritten by the next key or discarded
        // with the stack entry.
        if (!replaced) container.members.emplace_back(std::move(top.key), value);
        ws();
        if (p < t.size() && t[p] == ',') {
          ++p;
          auto k = key("Expected double-quoted property name");
          if (!k) return Fail(std::move(k.error()));
          stack.back().key = std::move(*k);
          break;
        }
        if (p < t.size() && t[p] == '}') {
          ++p;
          value = top.node;
          stack.pop_back();
          continue;
        }
        return syntax("Expected ',' or '}' after property value", std::min(p, t.size()));
      }
    }
  }
};

}  // namespace

// On success the result holds at least one node, the root, at index 0. Error offsets count bytes
// from the start of text.
std::expected<std::vector<JsonNode>, JsonError> parse_strict_json(std::string_view text) {
  Reader r{text, 0, {}};
  return r.run();
}

}  // namespace orvane::diagrams::usecase

namespace orvane::diagrams::usecase {
namespace {

// The error of a given line and column (the JSON phase's positions lie
// inside literals, not at a token).
CompileError usecase_error_at_position(std::string message, std::uint32_t line, std::uint32_t column) {
  CompileError e = CompileError::make(kErrorParse, std::move(message) + " (line " + std::to_string(line) +
                                                       ", column " + std::to_string(column) + ")");
  e.kind = "usecase";
  e.line = line;
  e.column = column;
  return e;
}

// Clamps instead of wrapping, so a huge position cannot turn into a small, plausible one.
std::uint32_t sat(std::uint64_t v) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 4294967295u));
}

// "word digits" at a word boundary, ending before a letter or "_"; the
// number saturates.
std::optional<std::uint64_t> number_after(std::string_view m, std::string_view word,
                                          std::size_t* after = nullptr) {
  // A rejected occurrence does not end the search; the next one is tried. "composition 3" does not
  // match "position " because a letter comes before it.
  for (std::size_t f = m.find(word); f != std::string_view::npos; f = m.find(word, f + 1)) {
    if (f > 0 && util::is_word_byte(static_cast<unsigned char>(m[f - 1]))) continue;
    std::size_t i = f + word.size();
    const std::size_t d = i;
    std::uint64_t n = 0;
    while (i < m.size() && util::is_ascii_digit(static_cast<unsigned char>(m[i]))) {
      // Clamping at each digit keeps the product far below the 64-bit limit, however long the
      // digit run is.
      n = std::min<std::uint64_t>(n * 10 + static_cast<std::uint64_t>(m[i] - '0'), 4294967295u);
      ++i;
    }
    if (i == d) continue;
    if (i < m.size() && (util::is_ascii_alpha(static_cast<unsigned char>(m[i])) || m[i] == '_')) continue;
    if (after) *after = i;
    return n;
  }
  return std::nullopt;
}

}  // namespace

// Walks forward from line and column until the given number of UTF-16 units has passed or the text
// ends. Columns count UTF-16 units as well, so a character above U+FFFF adds 2. "\r\n" is one line
// break: from 1:1, three units of "a\r\nb" lead to 2:1.
std::pair<std::uint32_t, std::uint32_t> advance_position(std::string_view text, std::uint64_t units,
                                                         std::uint32_t line, std::uint32_t column) {
  std::uint64_t l = line, c = column, seen = 0;
  char prev = 0;
  for (std::size_t i = 0; i < text.size() && seen < units;) {
    const auto d = util::decode_utf8(text, i);
    const char ch = text[i];
    if (ch == '\r' || (ch == '\n' && prev != '\r')) {
      ++l;
      c = 1;
    } else if (ch != '\n') {
      c += d.cp > 0xFFFF ? 2 : 1;
    }
    seen += d.cp > 0xFFFF ? 2 : 1;
    prev = ch;
    i += std::max<std::size_t>(d.len, 1);
  }
  return {sat(l), sat(c)};
}

// Works in two phases: the statements are parsed first, then each JSON literal they refer to is
// read and stored with its statement. The first bad literal ends the whole parse.
std::expected<UseCaseParseResult, CompileError> parse_usecase_source(std::string_view source) {
  auto r = parse_usecase_statements(source);
  if (!r) return r;
  // Token indexes in json_refs are looked up in this list, so it must come from the same source
  // text the statements were parsed from.
  auto toks = tokenize_usecase(source);  // the literal tokens of the statements
  if (!toks) return std::unexpected(std::move(toks.error()));
  for (const auto& [statement, token] : r->json_refs) {
    const auto& lit = (*toks)[token];
    // Token starts are byte offsets, while advance_position counts UTF-16 units, hence the
    // conversion.
    const auto [l0, c0] = advance_position(source, util::utf16_length(source.substr(0, lit.start)), 1, 1);
    const std::string_view text =
        util::is_char_boundary(source, lit.start) && util::is_char_boundary(source, lit.end)
            ? source.substr(lit.start, lit.end - lit.start)
            : std::string_view();
    auto nodes = parse_strict_json(text);
    if (!nodes) {
      const std::string& m = nodes.error().message;
      std::uint32_t line, column;
      std::size_t after = 0;
      // The position is taken from the message where possible: a unit count first, then a line and
      // column pair, then the end of input; the byte offset is the last resort. All of these are
      // relative to the literal, so each is shifted by l0 and c0.
      if (auto pos = number_after(m, "position ")) {
        std::tie(line, column) = advance_position(text, *pos, l0, c0);
      } else if (auto n = number_after(m, "line ", &after);
                 n && m.substr(after).starts_with(" column ") && number_after(m.substr(after), "column ")) {
        const std::uint64_t col = *number_after(m.substr(after), "column ");
        line = sat(l0 + (*n > 0 ? *n - 1 : 0));
        column = *n == 1 ? sat(c0 + (col > 0 ? col - 1 : 0)) : sat(col);
      } else {
        std::string lower;
        for (char ch : m) lower.push_back(util::ascii_lower(ch));
        if (lower.find("unexpected end") != std::string::npos ||
            lower.find("end of json input") != std::string::npos) {
          // The unreachable unit count makes the walk stop at the end of the literal.
          std::tie(line, column) = advance_position(text, UINT64_MAX, l0, c0);
        } else {
          // The reader stops where a validator would: at the offending byte.
          std::tie(line, column) =
              advance_position(text, util::utf16_length(text.substr(0, nodes.error().offset)), l0, c0);
        }
      }
      return std::unexpected(usecase_error_at_position("Invalid JSON: " + m, line, column));
    }
    // Checked after the syntax, so malformed JSON is reported as such first. The error points to
    // the start of the literal.
    if ((*nodes)[0].tag != JsonNode::Tag::Object) {
      return std::unexpected(usecase_error_at_position("JSON value must have an object root", l0, c0));
    }
    r->json_statements[statement].entries = std::move(*nodes);
  }
  return r;
}

}  // namespace orvane::diagrams::usecase
