// Shared reader operations on the model: list numbering and assembly,
// styled paragraph runs, link targets and text clean-up.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/model.h"

namespace folivex::model {

// ------------------------------------------------------------ list numbers

std::string format_list_number(ListNumberStyle style, std::uint64_t n);

// Word's numbering-format codes, as the binary and RTF readers find them,
// to list number styles; code 255 is a level without a number.
inline constexpr std::uint8_t kNoListNumber = 0xFF;
std::uint8_t word_number_style(std::int64_t nfc);
std::string list_marker(ListNumberStyle style, std::uint64_t n);
// Whether a label shows no more than the list's own marker: "a." or "a)" of
// a letter or roman level ("1)" is kept, being an ordered marker of its own).
bool is_plain_list_label(ListNumberStyle style, std::uint64_t n, std::string_view label);

// ------------------------------------------------------------ list assembly

struct PendingListItem {
  Blocks blocks;
  std::optional<std::string> label;
  std::uint64_t list_id = 0;
  ListNumberStyle style = kBullet;
  std::uint64_t level = 0;
  std::uint64_t number = 0;
  // A paragraph of the list that shows no marker (its level's bullet is
  // blank): more blocks of the item before it at its level, not an item.
  bool continuation = false;
};

// Levels deeper than this are read as this level: real documents nest a
// handful of levels, and a level read from a file must not decide how deep
// the model (and the indentation of the output) gets.
inline constexpr std::uint64_t kMaxListLevel = 15;

// Flat list paragraphs in document order to nested list blocks.
Blocks build_lists(std::vector<PendingListItem> items);
inline Blocks build_list_blocks(std::vector<PendingListItem> items) { return build_lists(std::move(items)); }

// Appends a block to an item's blocks; code lines given one paragraph each
// join the code block before them, quoted paragraphs the quote before them.
void append_item_block(Blocks& dst, Block b);

// Closes a pending list: appended when it has items, discarded otherwise.
void flush_pending_list(std::optional<List>& pending, Blocks& out);

// ------------------------------------------------------------ styled runs

using ParagraphStyleKind = std::uint8_t;  // 0 quote, 1 code, 2 neither
inline constexpr ParagraphStyleKind kQuoteStyle = 0;
inline constexpr ParagraphStyleKind kCodeStyle = 1;
inline constexpr ParagraphStyleKind kNoStyle = 2;

struct QuoteRun {
  Blocks blocks;
};
struct CodeRun {
  std::vector<std::string> lines;
};
using StyleRunAccumulator = std::variant<std::monostate, QuoteRun, CodeRun>;

void push_styled_paragraph(StyleRunAccumulator& acc, ParagraphStyleKind kind, Inlines inlines, Blocks& out);
void flush_styled_run(StyleRunAccumulator& acc, Blocks& out);
ParagraphStyleKind classify_style_name(std::string_view name);
// N for a style named "heading N" in any case (an optional "+", digits up to
// 255); none for other names.
std::optional<std::uint8_t> heading_style_level(std::string_view name);

using StyleFlags = std::array<TriState, 4>;
StyleFlags merge_style_flags(const StyleFlags& direct, const StyleFlags& inherited);

// ------------------------------------------------------------ links and text

bool has_uri_scheme(std::string_view text);
// A target that runs script or opens a document of its own when followed:
// javascript:, vbscript:, and data: other than an image. The scheme is read
// as a browser reads it after a Markdown reader has decoded the destination
// (leading blanks, tabs and line breaks dropped, escapes and character
// references undone).
bool is_script_link(std::string_view target);
LinkTarget classify_link_target(std::string_view text);
LinkTarget link_target_for(bool external, std::string_view text);
Inlines parse_field_instruction(std::string_view instruction, Inlines result);

// Appends text whose right-to-left stretches also take the complex-script
// bold and italic of their run (Word and RTF style such text by those
// alone): a stretch runs from its first right-to-left letter to the next
// letter or digit of another script. `cs` is (bold, italic). A reader that
// hands over one run in several pieces passes what the last piece returned
// as `in_stretch`: whether it ended inside such a stretch.
bool push_text_with_complex_script(Inlines& out, std::string text, const Text& style, std::array<bool, 2> cs,
                                   bool in_stretch = false);

// Tab kept; LF, CR, CR LF and no-break space become one space; soft hyphen,
// zero-width space, BOM and other controls dropped.
std::string sanitize_text(std::string_view text);
// Same, in place; the common clean text costs one scan.
void sanitize_text_in_place(std::string& text);
std::string collapse_whitespace(std::string_view text);
// Mask order: bold, italic, strike.
void clear_inline_styles(Inlines& run, std::array<bool, 3> mask);
// Clears bold and italic where every text of the run that is not blank has them.
void clear_covering_emphasis(Inlines& run);
// TeX of a paragraph that holds only formulas, or none.
std::optional<std::vector<std::string>> display_math_only(const Inlines& run);
std::vector<std::string> collect_inline_math_tex(const Inlines& run);

}  // namespace folivex::model
