/*
 * Parses one JSON text into a tree of Value nodes, in a single forward pass by recursive descent.
 * Reader holds a view of the text and one position, which its methods move past whatever they
 * accept. A syntax error at any depth ends the parse with an empty result, never a partial tree.
 * Strings are decoded to UTF-8, while numbers are only checked for their form and their digits are
 * not kept.
 */
#include "result_json.h"

#include <charconv>

#include "base/json.h"
#include "base/utf8.h"

namespace ostrel::result_json {

// Searches from the back, so the last of several equal names wins: in {"a":1,"a":2} it finds the
// 2. The answer points into members and is good only while they are unchanged.
const Value* Value::find(std::string_view name) const {
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->first == name) return &it->second;
  }
  return nullptr;
}

namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<Value> document() {
    // These three bytes are the UTF-8 byte order mark, accepted only at the very start.
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    Value value;
    if (!read_value(value, 0)) return std::nullopt;
    skip_space();
    // Only white space may follow the value, so "{} x" is refused.
    if (pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }

  void skip_space() {
    while (!at_end()) {
      const char c = peek();
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      ++pos_;
    }
  }

  // Reads past `c` when it comes next.
  bool skip(char c) {
    if (at_end() || peek() != c) return false;
    ++pos_;
    return true;
  }

  bool literal(std::string_view word) {
    // Near the end substr() gives a shorter view, which cannot equal the word, so no separate
    // bounds check is needed.
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  bool digits() {
    const std::size_t start = pos_;
    while (!at_end() && is_digit(peek())) ++pos_;
    return pos_ > start;
  }

  bool number() {
    skip('-');
    // A leading zero ends the integer part: "0.5" passes, but "01" leaves the 1 unread and the
    // caller refuses it.
    if (!skip('0') && !digits()) return false;
    if (skip('.') && !digits()) return false;
    if (skip('e') || skip('E')) {
      if (!skip('+')) skip('-');
      if (!digits()) return false;
    }
    return true;
  }

  std::optional<unsigned> hex4() {
    if (text_.size() - pos_ < 4) return std::nullopt;
    const char* first = text_.data() + pos_;
    unsigned v = 0;
    const auto [end, error] = std::from_chars(first, first + 4, v, 16);
    // from_chars stops at the first character that is not a hex digit, as after "12" in "12G4", so
    // the end is checked as well as the error.
    if (error != std::errc() || end != first + 4) return std::nullopt;
    pos_ += 4;
    return v;
  }

  // A string never decodes longer than it is written: room for all of it up
  // to its closing quotation mark, so a page megabytes long is not regrown.
  void reserve_for_string(std::string& out) const {
    const char* const end = text_.data() + text_.size();
    for (const char* p = text_.data() + pos_; (p = base::json_plain_run_end(p, end)) < end;) {
      if (*p == '"') {
        out.reserve(out.size() + static_cast<std::size_t>(p - (text_.data() + pos_)));
        return;
      }
      // Steps over the character after a backslash, so an escaped quotation mark is not taken for
      // the closing one. If no closing mark turns up, nothing is reserved.
      p += (*p == '\\' && end - p > 1) ? 2 : 1;
    }
  }

  // After the opening quotation mark.
  bool string(std::string& out) {
    reserve_for_string(out);
    const char* const end = text_.data() + text_.size();
    for (;;) {
      // Each round appends a whole run of plain bytes at once, then deals with the byte that
      // stopped it.
      const std::size_t run = pos_;
      pos_ = static_cast<std::size_t>(base::json_plain_run_end(text_.data() + pos_, end) - text_.data());
      out.append(text_, run, pos_ - run);
      if (at_end()) return false;
      const auto c = static_cast<unsigned char>(peek());
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const std::size_t length = base::utf8_sequence_length(text_, pos_);
        if (length == 0) return false;
        out.append(text_, pos_, length);
        pos_ += length;
        continue;
      }
      ++pos_;  // the reverse solidus
      if (at_end()) return false;
      switch (text_[pos_++]) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          const auto unit = hex4();
          if (!unit) return false;
          char32_t code = *unit;
          // The low half of a surrogate pair is valid only after a high half, which the next
          // branch reads together with it.
          if (*unit >= 0xDC00 && *unit <= 0xDFFF) return false;
          if (*unit >= 0xD800 && *unit <= 0xDBFF) {
            if (!literal("\\u")) return false;
            const auto low = hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
            code = 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
          }
          base::append_utf8(out, code);
          break;
        }
        default:
          return false;
      }
    }
  }

  bool read_value(Value& value, int depth) {
    // The outermost value has depth 0 and each level of nesting adds one. The limit bounds the
    // recursion, so deeply nested input fails here and does not exhaust the stack.
    if (depth > kMaxDepth) return false;
    skip_space();
    if (at_end()) return false;
    switch (peek()) {
      case '{': {
        ++pos_;
        value.kind = Value::Kind::object;
        skip_space();
        if (skip('}')) return true;
        for (;;) {
          skip_space();
          // A closing brace is accepted only right after the opening one or after a value, so
          // {"a":1,} fails here.
          if (!skip('"')) return false;
          std::string name;
          if (!string(name)) return false;
          skip_space();
          if (!skip(':')) return false;
          value.members.emplace_back(std::move(name), Value{});
          // Fills the new element in place. The reference holds during the recursion, which adds
          // only to the child's own lists.
          if (!read_value(value.members.back().second, depth + 1)) return false;
          skip_space();
          if (at_end()) return false;
          const char c = text_[pos_++];
          if (c == '}') return true;
          if (c != ',') return false;
        }
      }
      case '[': {
        ++pos_;
        value.kind = Value::Kind::array;
        skip_space();
        if (skip(']')) return true;
        for (;;) {
          value.items.emplace_back();
          // In [1,] the bracket after the comma is read as a value, falls through to number() and
          // fails there.
          if (!read_value(value.items.back(), depth + 1)) return false;
          skip_space();
          if (at_end()) return false;
          const char c = text_[pos_++];
          if (c == ']') return true;
          if (c != ',') return false;
        }
      }
      case '"':
        ++pos_;
        value.kind = Value::Kind::string;
        return string(value.text);
      case 't':
        value.kind = Value::Kind::boolean;
        value.boolean = true;
        return literal("true");
      case 'f':
        value.kind = Value::Kind::boolean;
        return literal("false");
      case 'n':
        return literal("null");
      default:
        value.kind = Value::Kind::number;
        return number();
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<Value> parse(std::string_view text) { return Reader(text).document(); }

}  // namespace ostrel::result_json
