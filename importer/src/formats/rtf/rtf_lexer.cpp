/*
 * Cuts RTF bytes into tokens in one forward pass and, on top of that, collects the contents of
 * chosen groups. Each call to next_token consumes input from a shared position and returns one
 * token, with End once the input runs out. The group search drives its own lexer and uses the
 * position before and after a token to slice the input. Slices are views, so the input must
 * outlive them.
 */
#include "formats/rtf/rtf_lexer.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace folivex::formats::rtf {

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void RtfLexer::skip_to_group_end() {
  std::size_t depth = 0;
  while (pos_ < in_.size()) {
    const char c = in_[pos_];
    if (c == '\\') {
      // Steps over the escaped character too, so `\}` does not close the group; the minimum keeps
      // a trailing backslash from passing the end.
      pos_ = std::min(pos_ + 2, in_.size());
      continue;
    }
    if (c == '}') {
      // The brace stays unread, so the next token is its GroupEnd and callers' depth counts stay
      // balanced.
      if (depth == 0) return;
      --depth;
    } else if (c == '{') {
      ++depth;
    }
    ++pos_;
  }
}

RtfToken RtfLexer::next_token() {
  const std::size_t n = in_.size();
  while (pos_ < n && (in_[pos_] == '\0' || in_[pos_] == '\n' || in_[pos_] == '\r')) ++pos_;
  RtfToken t;
  if (pos_ >= n) return t;
  const char c = in_[pos_];
  if (c == '{' || c == '}') {
    ++pos_;
    t.kind = c == '{' ? TokenKind::GroupStart : TokenKind::GroupEnd;
    return t;
  }
  if (c != '\\') {
    ++pos_;
    t.kind = TokenKind::TextByte;
    t.byte = static_cast<std::uint8_t>(c);
    return t;
  }
  ++pos_;
  if (pos_ >= n) return t;
  const char d = in_[pos_];
  if (is_letter(d)) {
    const std::size_t start = pos_;
    while (pos_ < n && is_letter(in_[pos_])) ++pos_;
    t.kind = TokenKind::ControlWord;
    t.name = in_.substr(start, pos_ - start);
    bool minus = false;
    const std::size_t minus_at = pos_;
    if (pos_ < n && in_[pos_] == '-') {
      minus = true;
      ++pos_;
    }
    const std::size_t digits = pos_;
    bool overflow = false;
    std::int64_t value = 0;
    while (pos_ < n && is_digit(in_[pos_])) {
      const int dv = in_[pos_] - '0';
      // Tests before multiplying, as signed overflow is undefined. Once set, the flag lets the
      // remaining digits be consumed but leaves the parameter empty.
      if (value > (std::numeric_limits<std::int64_t>::max() - dv) / 10) overflow = true;
      if (!overflow) value = value * 10 + dv;
      ++pos_;
    }
    if (pos_ == digits) {
      // A minus without digits is no parameter: `\b-x` gives the word `b`, then `-` and `x` as
      // text.
      if (minus) pos_ = minus_at;
    } else if (!overflow) {
      if (minus) value = -value;
      // Clamps to 32 bits: `\li-4000000000` yields -2147483648.
      if (value < std::numeric_limits<std::int32_t>::min()) value = std::numeric_limits<std::int32_t>::min();
      if (value > std::numeric_limits<std::int32_t>::max()) value = std::numeric_limits<std::int32_t>::max();
      t.param = static_cast<std::int32_t>(value);
    }
    // One space ends the word and belongs to it; a second one is text.
    if (pos_ < n && in_[pos_] == ' ') ++pos_;
    if (t.name == "bin") {
      // A missing, zero or negative count gives an empty Binary token.
      std::size_t len = t.param && *t.param > 0 ? static_cast<std::size_t>(*t.param) : 0;
      t.kind = TokenKind::Binary;
      t.name = {};
      t.param.reset();
      if (len > n - pos_) {
        // A count past the end of the file cannot be right: drop the rest of
        // the group the word stands in, not the rest of the document.
        skip_to_group_end();
        return t;
      }
      t.data = in_.substr(pos_, len);
      pos_ += len;
    }
    return t;
  }
  if (d == '\n' || d == '\r') {
    ++pos_;
    t.kind = TokenKind::ControlWord;
    // A backslash before a line break acts as `\par`. This name points to a literal, not into the
    // input.
    t.name = "par";
    return t;
  }
  if (d == '\'') {
    // The quote and two digits need three bytes; a cut-off escape ends the input.
    if (n - pos_ < 3) {
      pos_ = n;
      return t;
    }
    const int hi = hex_value(in_[pos_ + 1]);
    const int lo = hex_value(in_[pos_ + 2]);
    if (hi >= 0 && lo >= 0) {
      pos_ += 3;
      t.kind = TokenKind::HexByte;
      // `\'e9` gives 14 * 16 + 9 = 233, still an undecoded byte.
      t.byte = static_cast<std::uint8_t>(hi * 16 + lo);
    } else {
      // Consumes just the quote, so the characters after it are read again as ordinary input.
      ++pos_;
      t.kind = TokenKind::TextByte;
      t.byte = '\'';
    }
    return t;
  }
  ++pos_;
  // Escaped braces come out here as symbols, not as group tokens, and so never change a depth.
  t.kind = TokenKind::ControlSymbol;
  t.byte = static_cast<std::uint8_t>(d);
  return t;
}

std::vector<std::vector<std::string_view>> find_destination_groups(std::string_view input,
                                                                   std::span<const std::string_view> words) {
  struct Capture {
    bool running = false;
    std::size_t depth = 0;
    std::size_t start = 0;
  };
  std::vector<std::vector<std::string_view>> out(words.size());
  std::vector<Capture> captures(words.size());
  RtfLexer lexer(input);
  std::size_t depth = 0;
  // True while only `\*` has followed the latest opening brace, so a word later in the group
  // cannot start a capture.
  bool opened = false;
  for (;;) {
    const std::size_t before = lexer.position();
    const RtfToken t = lexer.next_token();
    switch (t.kind) {
      case TokenKind::End:
        return out;
      case TokenKind::GroupStart:
        opened = true;
        ++depth;
        break;
      case TokenKind::GroupEnd:
        for (std::size_t w = 0; w < words.size(); ++w) {
          Capture& c = captures[w];
          if (c.running && depth == c.depth) {
            // Compared before the depth drops, as the capture stored the depth inside its group.
            // For `{\*\foo ab}` the start is 8 and the brace is at 10, giving "ab". A group still
            // open at the end of input is not reported.
            out[w].push_back(input.substr(c.start, before - c.start));
            c.running = false;
          }
        }
        if (depth > 0) --depth;
        opened = false;
        break;
      case TokenKind::ControlWord:
        if (opened) {
          for (std::size_t w = 0; w < words.size(); ++w) {
            Capture& c = captures[w];
            // A running capture is not restarted, so a nested group with the same word stays part
            // of the outer contents.
            if (!c.running && t.name == words[w]) c = Capture{true, depth, lexer.position()};
          }
        }
        opened = false;
        break;
      case TokenKind::ControlSymbol:
        opened = opened && t.byte == '*';
        break;
      default:
        opened = false;
        break;
    }
  }
}

std::vector<std::string_view> find_destination_groups(std::string_view input, std::string_view word) {
  return std::move(find_destination_groups(input, std::span<const std::string_view>(&word, 1))[0]);
}

std::optional<char32_t> character_word(std::string_view name) {
  static constexpr std::pair<std::string_view, char32_t> kWords[] = {
      {"emdash", U'\u2014'}, {"endash", U'\u2013'},    {"bullet", U'\u2022'},    {"lquote", U'\u2018'},
      {"rquote", U'\u2019'}, {"ldblquote", U'\u201C'}, {"rdblquote", U'\u201D'},
  };
  // Names match exactly, case included and without the backslash: "bullet" gives U+2022, "Bullet"
  // nothing.
  for (const auto& [word, c] : kWords) {
    if (name == word) return c;
  }
  return std::nullopt;
}

}  // namespace folivex::formats::rtf
