#pragma once
// Front matter as a two-column table: one row per top-level key (YAML) or per
// key of the top level and of every section (TOML), each value shown as the
// text that stands in the source. Works on the body between the fence lines,
// so it needs nothing of the render tree; the caller turns the table into its
// own nodes (two columns, both without alignment; the first row is the head).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::markdown {

enum class FrontMatterFence : std::uint8_t { Yaml, Toml };

// What a front matter may cost before it is shown as code instead, without
// a parse. The parse keeps some hundreds of bytes for every node of the body,
// and nearly every node starts at a line break or a punctuation mark (an
// indicator, a bracket, a quote, an escape), so the marks are counted: a long
// value costs little, a flood of "#" lines or "1," items is refused. Within
// the budget a parse takes at most some tens of megabytes; it also stops at
// the first syntax error, which would give no table anyway.
struct FrontMatterLimits {
  std::size_t max_body_bytes = std::size_t{1} << 20;
  std::size_t max_marks = std::size_t{1} << 15;
};
inline constexpr FrontMatterLimits kFrontMatterLimits{};

// Whether a body stays within kFrontMatterLimits.
bool front_matter_within_limits(std::string_view body);

// Byte offsets in the document, end exclusive.
struct SourceRange {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const SourceRange&, const SourceRange&) = default;
};

struct FrontMatterText {
  std::string text;
  std::optional<SourceRange> range;
};

struct FrontMatterCell {
  std::vector<FrontMatterText> texts;
  std::optional<SourceRange> range;
};

// Rows carry no position of their own.
struct FrontMatterTableRow {
  FrontMatterCell field;
  FrontMatterCell value;
};

struct FrontMatterTable {
  SourceRange range;                      // the front matter's own range
  std::vector<FrontMatterTableRow> rows;  // rows[0] is the head: "Field", "Value"
};

// Where the body starts in the document: after the first line of the front
// matter's range and its line break. None when the range does not lie in the
// document on character boundaries or holds no line break.
std::optional<std::size_t> front_matter_body_offset(std::string_view document, SourceRange front_matter);

// Reads the body (the text between the fence lines, starting at body_offset in
// the document). None when it is not a clean mapping with at least one key.
std::optional<FrontMatterTable> read_front_matter(FrontMatterFence fence, std::string_view body,
                                                  std::size_t body_offset, SourceRange front_matter);

// Both steps, for a front matter whose range and body are known.
std::optional<FrontMatterTable> read_front_matter(FrontMatterFence fence, std::string_view body,
                                                  SourceRange front_matter, std::string_view document);

// The body of a front-matter block: when `text` still starts with its fence
// line, the lines between that fence and the next line that is exactly the
// fence; otherwise `text` itself, taken to be the body already. (A body never
// holds a line that is exactly its fence: the first such line closes it.)
std::string_view strip_front_matter_fences(FrontMatterFence fence, std::string_view text);

FrontMatterCell front_matter_cell(std::string text, std::optional<SourceRange> range);

}  // namespace ostrel::markdown
