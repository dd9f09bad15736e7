// Context-sensitive escaping of document text for Markdown output, and the
// writers of code spans, inline math and link destinations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folivex::render::markdown {

// Where inline Markdown stands: 0 block text, 1 heading, 2 table cell.
using InlineMode = std::uint8_t;
inline constexpr InlineMode kBlockMode = 0;
inline constexpr InlineMode kHeadingMode = 1;
inline constexpr InlineMode kCellMode = 2;

// Equals is the preview's highlight ("=="); DisplayDollar a run of two or
// more "$", which closes display math whatever surrounds it.
enum class DelimiterClass : std::uint8_t {
  Star,
  Underscore,
  Tilde,
  Backtick,
  Bracket,
  Dollar,
  Equals,
  DisplayDollar
};
inline constexpr std::size_t kDelimiterClasses = 8;

// One flag per delimiter class: some later inline can close that construct.
using CloserFlags = std::array<bool, kDelimiterClasses>;

struct EscapeContext {
  bool at_line_start = false;
  bool in_emphasis = false;
  bool markup_follows = false;
  bool nonspace_follows = false;
  CloserFlags later{};  // indexed by DelimiterClass
  bool in_link_text = false;
};

struct RunClass {
  bool can_close = false;
  bool is_delimiter = false;
  DelimiterClass cls = DelimiterClass::Star;
};

// The run [start, end) of one repeated character.
RunClass classify_delimiter_run(const std::vector<char32_t>& chars, std::size_t start, std::size_t end);
// Sets the flag of every class that some run of the characters can close.
void mark_closing_runs(const std::vector<char32_t>& chars, CloserFlags& flags);
void mark_closing_runs(std::string_view text, CloserFlags& flags);

// The bytes that escaping may change in heading or cell text; text without
// them is copied unchanged there.
constexpr std::array<bool, 256> make_inline_markup_bytes() {
  std::array<bool, 256> t{};
  for (unsigned char c : std::string_view("\\!$*<=[]_`|~&\n")) t[c] = true;
  return t;
}
inline constexpr std::array<bool, 256> kInlineMarkupBytes = make_inline_markup_bytes();
inline bool cell_markup_byte(unsigned char b) { return kInlineMarkupBytes[b]; }

std::string escape_markdown_text(std::string_view text, InlineMode mode, const EscapeContext& ctx);
void escape_markdown_text_into(std::string& out, std::string_view text, InlineMode mode,
                               const EscapeContext& ctx);

std::string backtick_fence(std::string_view text, std::size_t minimum);
inline std::string code_fence(std::string_view text, std::size_t minimum) {
  return backtick_fence(text, minimum);
}
void write_code_span(std::string_view text, InlineMode mode, std::string& out);
void write_inline_math(std::string_view tex, InlineMode mode, std::string& out);
std::string_view drop_dangling_backslash(std::string_view tex);
std::string encode_link_destination(std::string_view target);

// List labels: controls become spaces, then escaped as the start of a line
// (block mode) with markup following.
std::string escape_label_text(std::string_view text, InlineMode mode);

}  // namespace folivex::render::markdown
