#include "extractor/content_decode.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace pagesift::extractor {
namespace {

bool is_white(unsigned char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

bool is_delimiter(unsigned char c) {
  return c == '%' || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' || c == ']' ||
         c == '{' || c == '}';
}

bool is_regular(unsigned char c) { return !is_white(c) && !is_delimiter(c); }

bool is_keyword_byte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '"' || c == '\'' || c == '*';
}

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Position after an inline image's data: the first "EI" with white space on
// both sides, continuing at the white space after it; `p` is just after "BI".
std::size_t skip_inline_image(std::string_view b, std::size_t p) {
  while (p < b.size() && is_white(static_cast<unsigned char>(b[p]))) ++p;
  const std::size_t after_white = p;
  for (std::size_t i = p; i + 1 < b.size(); ++i) {
    if (b[i] != 'E' || b[i + 1] != 'I') continue;
    if (i == 0 || !is_white(static_cast<unsigned char>(b[i - 1]))) continue;
    if (i + 2 < b.size() && !is_white(static_cast<unsigned char>(b[i + 2]))) continue;
    return i + 2;
  }
  return after_white;
}

// Literal string at `p` (on the '('); returns the position after it.
std::size_t read_literal(std::string_view b, std::size_t p, std::string* out) {
  int depth = 1;
  ++p;
  while (p < b.size()) {
    const char c = b[p];
    if (c == '\\') {
      ++p;
      if (p >= b.size()) break;
      const char e = b[p];
      if (out == nullptr) {
        ++p;
        continue;
      }
      switch (e) {
        case 'n':
          out->push_back('\n');
          break;
        case 'r':
          out->push_back('\r');
          break;
        case 't':
          out->push_back('\t');
          break;
        case 'b':
          out->push_back('\b');
          break;
        case 'f':
          out->push_back('\f');
          break;
        case '\r':
          if (p + 1 < b.size() && b[p + 1] == '\n') ++p;
          break;
        case '\n':
          break;
        default:
          if (e >= '0' && e <= '7') {
            int v = 0;
            int n = 0;
            while (n < 3 && p < b.size() && b[p] >= '0' && b[p] <= '7') {
              v = v * 8 + (b[p] - '0');
              ++p;
              ++n;
            }
            out->push_back(static_cast<char>(v & 0xFF));
            continue;
          }
          out->push_back(e);
      }
      ++p;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return p + 1;
    if (out != nullptr) out->push_back(c);
    ++p;
  }
  return p;
}

}  // namespace

namespace {

// Strips into `out` when given; true when no string or hexadecimal run is
// open at the end.
bool strip_comments(std::string_view in, std::string* sink) {
  std::string scratch;
  std::string& out = sink != nullptr ? *sink : scratch;
  if (sink != nullptr) out.reserve(in.size());
  const auto put = [&](char c) {
    if (sink != nullptr) out.push_back(c);
  };
  long depth = 0;
  bool hex = false;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (depth != 0 || hex) {
      if (c == '(') {
        if (!hex) ++depth;
      } else if (c == ')') {
        if (depth > 0 && !hex) --depth;
      } else if (c == '>') {
        hex = false;
      } else if (c == '\\' && depth > 0) {
        put(c);
        if (i + 1 < in.size()) put(in[++i]);
        continue;
      }
      put(c);
      continue;
    }
    if (c == '%') {
      while (i + 1 < in.size() && in[i + 1] != '\n' && in[i + 1] != '\r') ++i;
      put(' ');
      continue;
    }
    if (c == '(') depth = 1;
    if (c == '<') hex = true;
    put(c);
  }
  return depth == 0 && !hex;
}

}  // namespace

std::string strip_content_comments(std::string_view in) {
  std::string out;
  strip_comments(in, &out);
  return out;
}

bool comments_close(std::string_view in) { return strip_comments(in, nullptr); }

std::size_t count_content_operations(std::string_view b, std::size_t stop_above) {
  std::size_t n = 0;
  std::size_t p = 0;
  while (p < b.size() && n <= stop_above) {
    const auto c = static_cast<unsigned char>(b[p]);
    if (is_white(c)) {
      ++p;
    } else if (c == '%') {
      while (p < b.size() && b[p] != '\n' && b[p] != '\r') ++p;
    } else if (c == '(') {
      p = read_literal(b, p, nullptr);
    } else if (c == '<') {
      if (p + 1 < b.size() && b[p + 1] == '<') {
        p += 2;
      } else {
        const auto close = b.find('>', p);
        p = close == std::string_view::npos ? b.size() : close + 1;
      }
    } else if (c == '>') {
      p += (p + 1 < b.size() && b[p + 1] == '>') ? 2 : 1;
    } else if (c == '[' || c == ']') {
      ++p;
    } else if (c == '/') {
      ++p;
      while (p < b.size() && is_regular(static_cast<unsigned char>(b[p]))) ++p;
    } else if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
      if (c == '+' || c == '-') ++p;
      while (p < b.size() && b[p] >= '0' && b[p] <= '9') ++p;
      if (p < b.size() && b[p] == '.') {
        ++p;
        while (p < b.size() && b[p] >= '0' && b[p] <= '9') ++p;
      }
    } else if (is_keyword_byte(c)) {
      const std::size_t start = p;
      while (p < b.size() && is_keyword_byte(static_cast<unsigned char>(b[p]))) ++p;
      const std::string_view word = b.substr(start, p - start);
      if (word == "true" || word == "false" || word == "null") continue;
      ++n;
      if (word == "BI" && p < b.size() && is_white(static_cast<unsigned char>(b[p]))) {
        const std::size_t q = skip_inline_image(b, p);
        // Continue at the white space after "EI" (or right after the skipped white space).
        p = q;
      }
    } else {
      ++p;
    }
  }
  return n;
}

namespace {

struct Frame {
  std::uint32_t index;  // container entry
};

class Parser {
 public:
  Parser(std::string_view b, ContentOps& out) : b_(b), out_(out) {}

  bool too_deep = false;
  bool closed = false;  // nothing left open at the end that more content would continue

  bool run(std::string& error) {
    std::vector<std::uint32_t> open;  // containers being filled
    std::uint32_t op_first = 0;
    std::size_t p = 0;
    while (p < b_.size()) {
      const auto c = static_cast<unsigned char>(b_[p]);
      if (is_white(c)) {
        ++p;
        continue;
      }
      if (c == '%') {
        while (p < b_.size() && b_[p] != '\n' && b_[p] != '\r') ++p;
        continue;
      }
      if (c == '[' || (c == '<' && p + 1 < b_.size() && b_[p + 1] == '<')) {
        if (open.size() >= kMaxOperandNesting) {
          too_deep = true;
          error = "content operands nested deeper than " + std::to_string(kMaxOperandNesting);
          return false;
        }
        Operand o;
        o.kind = c == '[' ? OperandKind::Array : OperandKind::Dictionary;
        open.push_back(static_cast<std::uint32_t>(out_.operands.size()));
        out_.operands.push_back(std::move(o));
        p += c == '[' ? 1 : 2;
        continue;
      }
      if (c == ']' || (c == '>' && p + 1 < b_.size() && b_[p + 1] == '>')) {
        const auto want = c == ']' ? OperandKind::Array : OperandKind::Dictionary;
        p += c == ']' ? 1 : 2;
        if (!open.empty() && out_.operands[open.back()].kind == want) close_container(open);
        continue;  // a stray closer is ignored
      }
      if (c == '(') {
        Operand o;
        o.kind = OperandKind::String;
        p = read_literal(b_, p, &o.text);
        ran_off = ran_off || p >= b_.size();
        out_.operands.push_back(std::move(o));
        continue;
      }
      if (c == '<') {
        Operand o;
        o.kind = OperandKind::String;
        ++p;
        int high = -1;
        while (p < b_.size() && b_[p] != '>') {
          const int v = hex_value(static_cast<unsigned char>(b_[p]));
          ++p;
          if (v < 0) continue;
          if (high < 0) {
            high = v;
          } else {
            o.text.push_back(static_cast<char>(high * 16 + v));
            high = -1;
          }
        }
        if (high >= 0) o.text.push_back(static_cast<char>(high * 16));
        if (p < b_.size()) {
          ++p;
        } else {
          ran_off = true;
        }
        out_.operands.push_back(std::move(o));
        continue;
      }
      if (c == '/') {
        Operand o;
        o.kind = OperandKind::Name;
        ++p;
        while (p < b_.size() && is_regular(static_cast<unsigned char>(b_[p]))) {
          const char ch = b_[p];
          if (ch == '#' && p + 2 < b_.size() && hex_value(static_cast<unsigned char>(b_[p + 1])) >= 0 &&
              hex_value(static_cast<unsigned char>(b_[p + 2])) >= 0) {
            o.text.push_back(static_cast<char>(hex_value(static_cast<unsigned char>(b_[p + 1])) * 16 +
                                               hex_value(static_cast<unsigned char>(b_[p + 2]))));
            p += 3;
            continue;
          }
          o.text.push_back(ch);
          ++p;
        }
        out_.operands.push_back(std::move(o));
        continue;
      }
      if (c == ')' || c == '>' || c == '{' || c == '}') {
        ++p;
        continue;
      }
      // A run of regular bytes: number, true/false/null, or an operator.
      const std::size_t start = p;
      while (p < b_.size() && is_regular(static_cast<unsigned char>(b_[p]))) ++p;
      const std::string_view word = b_.substr(start, p - start);
      if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
        out_.operands.push_back(number(word));
        continue;
      }
      if (word == "true" || word == "false") {
        Operand o;
        o.kind = OperandKind::Boolean;
        o.boolean = word == "true";
        out_.operands.push_back(std::move(o));
        continue;
      }
      if (word == "null") {
        out_.operands.push_back(Operand{});
        continue;
      }
      if (word == "R" && fold_reference(open.empty() ? op_first : open.back() + 1)) continue;
      if (!open.empty()) {
        // An operator inside an unclosed array or dictionary: the operands end here.
        while (!open.empty()) close_container(open);
      }
      Operation op;
      op.op = std::string(word);
      op.first = op_first;
      op.end = static_cast<std::uint32_t>(out_.operands.size());
      if (word == "BI") {
        // The image dictionary runs up to "ID"; its data up to "EI".
        const std::size_t id = find_image_data(p);
        p = id == std::string_view::npos ? b_.size() : skip_image_data(id);
        ran_off = ran_off || p >= b_.size();
        out_.operands.resize(op.first);
        op.end = op.first;
      }
      out_.operations.push_back(std::move(op));
      op_first = static_cast<std::uint32_t>(out_.operands.size());
    }
    closed = open.empty() && op_first == out_.operands.size() && !ran_off;
    while (!open.empty()) close_container(open);
    return true;
  }

 private:
  void close_container(std::vector<std::uint32_t>& open) {
    const std::uint32_t i = open.back();
    open.pop_back();
    out_.operands[i].span = static_cast<std::uint32_t>(out_.operands.size() - i - 1);
  }

  // "n g R" folds into one reference when the two operands before "R" are
  // non-negative integers of the same level.
  bool fold_reference(std::uint32_t level_first) {
    auto& v = out_.operands;
    if (v.size() < level_first + 2) return false;
    Operand& num = v[v.size() - 2];
    const Operand& gen = v[v.size() - 1];
    if (num.kind != OperandKind::Integer || gen.kind != OperandKind::Integer || num.integer < 0 ||
        gen.integer < 0 || gen.integer > 65535) {
      return false;
    }
    num.kind = OperandKind::Reference;
    num.real = static_cast<float>(gen.integer);
    v.pop_back();
    return true;
  }

  static Operand number(std::string_view w) {
    Operand o;
    const bool has_dot = w.find('.') != std::string_view::npos;
    std::string_view digits = w;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (!has_dot) {
      std::int64_t v = 0;
      const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
      if (r.ec == std::errc() && r.ptr == digits.data() + digits.size()) {
        o.kind = OperandKind::Integer;
        o.integer = v;
        o.real = static_cast<float>(v);
        return o;
      }
    }
    // Reals, integers too long for 64 bits; "-.5" and "5." are numbers too.
    double v = 0;
    std::string tmp(digits);
    if (tmp.size() > 1 && tmp[0] == '-' && tmp[1] == '.') tmp.insert(1, "0");
    if (!tmp.empty() && tmp[0] == '.') tmp.insert(0, "0");
    const auto r = std::from_chars(tmp.data(), tmp.data() + tmp.size(), v, std::chars_format::fixed);
    if (r.ptr == tmp.data() || r.ec != std::errc()) {
      // Two signs, several points: the leading number that parses.
      if (r.ptr == tmp.data()) return o;
    }
    const float f = static_cast<float>(v);
    if (!std::isfinite(f)) return o;  // not a number
    o.kind = OperandKind::Real;
    o.real = f;
    return o;
  }

  // Position of the byte after the "ID" keyword that follows `p`, or npos.
  std::size_t find_image_data(std::size_t p) const {
    while (p < b_.size()) {
      const auto c = static_cast<unsigned char>(b_[p]);
      if (c == '(') {
        p = read_literal(b_, p, nullptr);
        continue;
      }
      if (is_regular(c)) {
        const std::size_t s = p;
        while (p < b_.size() && is_regular(static_cast<unsigned char>(b_[p]))) ++p;
        if (b_.substr(s, p - s) == "ID") return p;
        continue;
      }
      ++p;
    }
    return std::string_view::npos;
  }

  std::size_t skip_image_data(std::size_t p) const {
    if (p < b_.size() && is_white(static_cast<unsigned char>(b_[p]))) ++p;
    for (std::size_t i = p; i + 1 < b_.size(); ++i) {
      if (b_[i] != 'E' || b_[i + 1] != 'I') continue;
      if (i > p && !is_white(static_cast<unsigned char>(b_[i - 1]))) continue;
      if (i + 2 < b_.size() && !is_white(static_cast<unsigned char>(b_[i + 2]))) continue;
      return i + 2;
    }
    return b_.size();
  }

  std::string_view b_;
  ContentOps& out_;
  bool ran_off = false;  // a string, run or image reached the end
};

}  // namespace

bool parse_content(std::string_view bytes, ContentOps& out, std::string& error) {
  Parser parser(bytes, out);
  return parser.run(error);
}

DecodedContent decode_content_streams(std::string_view bytes, std::size_t max_operations) {
  DecodedContent d;
  d.operations = count_content_operations(bytes, max_operations);
  if (d.operations > max_operations) {
    d.kind = DecodedKind::TooManyOperations;
    return d;
  }
  Parser parser(bytes, d.content);
  if (!parser.run(d.message)) {
    d.kind = parser.too_deep ? DecodedKind::TooDeep : DecodedKind::Failed;
    d.content = {};
  }
  d.closed = parser.closed;
  return d;
}

void ContentOps::top_level(const Operation& op, std::vector<std::uint32_t>& out) const {
  out.clear();
  for (std::uint32_t i = op.first; i < op.end; i += 1 + operands[i].span) out.push_back(i);
}

void ContentOps::elements(std::uint32_t container, std::vector<std::uint32_t>& out) const {
  out.clear();
  const std::uint32_t end = container + 1 + operands[container].span;
  for (std::uint32_t i = container + 1; i < end; i += 1 + operands[i].span) out.push_back(i);
}

const Operand* ContentOps::lookup(std::uint32_t dictionary, std::string_view key) const {
  if (operands[dictionary].kind != OperandKind::Dictionary) return nullptr;
  const std::uint32_t end = dictionary + 1 + operands[dictionary].span;
  std::uint32_t i = dictionary + 1;
  while (i < end) {
    const std::uint32_t value = i + 1 + operands[i].span;
    if (value >= end) break;
    if (operands[i].is_name() && operands[i].text == key) return &operands[value];
    i = value + 1 + operands[value].span;
  }
  return nullptr;
}

}  // namespace pagesift::extractor
