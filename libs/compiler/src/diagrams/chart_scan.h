#pragma once
// The lexer state and the token cursor that the hand-written chart
// statement grammars (quadrant, XY chart) share.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/compiler.h"
#include "error/errors.h"
#include "util/unicode.h"

namespace orvane::diagrams::chart {

template <class K>
struct SpanToken {
  std::uint32_t start;
  std::uint32_t end;
  K kind;
};

// A lexer's mode stack and token list; `State::initial` is the first mode.
template <class State, class K>
class ScanState {
 protected:
  explicit ScanState(std::string_view s) : s_(s) {}

  void push(K k, std::size_t a, std::size_t b) {
    out_.push_back({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), k});
  }
  void begin(State s) {
    stack_.push_back(state_);
    state_ = s;
  }
  void pop() {
    if (stack_.empty()) return;
    state_ = stack_.back();
    stack_.pop_back();
  }
  unsigned char byte(std::size_t i) const { return i < s_.size() ? static_cast<unsigned char>(s_[i]) : 0; }
  bool word_at(std::size_t i, std::string_view w) const {
    return i + w.size() <= s_.size() && util::equals_ignore_ascii_case(s_.substr(i, w.size()), w);
  }

  std::string_view s_;
  std::size_t p_ = 0;
  State state_ = State::initial;
  std::vector<State> stack_;
  std::vector<SpanToken<K>> out_;
};

// A parser's walk over the token list. Errors name the diagram kind and
// print tokens by their grammar names.
template <class K, K kEndKind, K kInvalidKind>
class TokenCursor {
 protected:
  TokenCursor(std::string_view s, std::vector<SpanToken<K>> t, std::string_view kind,
              std::span<const std::string_view> names)
      : s_(s), t_(std::move(t)), kind_(kind), names_(names) {}

  K kind() const { return c_ < t_.size() ? t_[c_].kind : kEndKind; }
  bool is(K k) const { return kind() == k; }
  std::string_view text_of(std::size_t i) const { return s_.substr(t_[i].start, t_[i].end - t_[i].start); }

  CompileError error(std::string_view expected) const {
    const std::size_t pos = c_ < t_.size() ? t_[c_].start : s_.size();
    if (is(kInvalidKind)) return error::parse_error_at_line(kind_, s_, pos, "", true);
    const std::string m =
        "Expecting " + std::string(expected) + ", got '" + std::string(names_[kind()]) + "'";
    return error::parse_error_at_line(kind_, s_, pos, m, false);
  }

  std::expected<std::string_view, CompileError> expect(K k) {
    if (!is(k)) return std::unexpected(error("'" + std::string(names_[k]) + "'"));
    return text_of(c_++);
  }

  std::string_view s_;
  std::vector<SpanToken<K>> t_;
  std::size_t c_ = 0;

 private:
  std::string_view kind_;
  std::span<const std::string_view> names_;
};

}  // namespace orvane::diagrams::chart
