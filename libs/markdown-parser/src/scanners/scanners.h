#pragma once
// Scanners for link parts and raw HTML. Each takes the bytes from a fixed
// start and answers the length matched, or nothing.
#include <cstddef>
#include <optional>
#include <string_view>

namespace mdp::detail {

struct LinkDestination {
  std::string_view destination;  // without angle brackets, not unescaped
  size_t consumed = 0;           // bytes consumed, brackets included
  bool angle = false;
};
std::optional<LinkDestination> scan_link_destination(std::string_view text);
// Length of a quoted or parenthesised title, delimiters included.
std::optional<size_t> scan_link_title(std::string_view text);

// Raw inline HTML; `text` starts right after "<!" (comment, declaration,
// CDATA) or "<?" (processing instruction). The length excludes "<!"/"<?".
std::optional<size_t> scan_html_comment(std::string_view text);
std::optional<size_t> scan_html_processing_instruction(std::string_view text);
std::optional<size_t> scan_html_declaration(std::string_view text);
std::optional<size_t> scan_html_cdata(std::string_view text);
// Open and closing tags; `text` starts at "<". Length includes "<" and ">".
std::optional<size_t> scan_open_tag(std::string_view text);
std::optional<size_t> scan_closing_tag(std::string_view text);
// Angle-bracket autolinks; `text` starts right after "<"; the length
// includes the closing ">".
std::optional<size_t> scan_autolink_uri(std::string_view text);
std::optional<size_t> scan_autolink_email(std::string_view text);

// HTML block starts: `line` starts at the first content byte; answers the
// block type 1 to 7 (type 7 only when `allow_type7`).
std::optional<int> scan_html_block_start(std::string_view line, bool allow_type7);
// Whether `line` holds the end condition of an HTML block of type 1 to 5.
bool scan_html_block_end(int block_type, std::string_view line);

}  // namespace mdp::detail
