#pragma once
// The Markdown writer's stages, shared by its sources and its tests.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "layout/layout.h"
#include "lib/services.h"
#include "lib/shared_markdown.h"
#include "lib/shared_tables.h"
#include "lib/text_line.h"
#include "markdown/page_bands.h"
#include "structure_tree/tree.h"

namespace pagesift::markdown {

// Named switches of `MarkdownOptions`.
struct Switches {
  bool collapse_leaders, detect_headings, detect_lists, detect_code, strip_page_number_lines, link_urls,
      fix_hyphenation, bold_markup, italic_markup, decoration_markup, include_images, page_markers,
      remove_furniture;
};
Switches switches_of(const MarkdownOptions& options);

// Whether `text` holds only pictographs (emoji, with their modifiers and
// joiners), which a print draws from a fallback face whatever the line's.
bool is_pictographs(std::string_view text);

// Line tests.
bool is_list_item(std::string_view text);
bool starts_with_bullet(std::string_view text);
// The bullet glyph that opens `text` (before a space or alone), or "".
std::string_view leading_bullet_glyph(std::string_view text);
std::string format_list_item(std::string_view text);
void mark_glyph_bullets(std::vector<TextLine>& lines);
bool is_caption(std::string_view text);
// spread_font: the font of the open code block's letters spread to a pitch.
bool is_code_line(const std::vector<TextItem>& items, bool in_code_run = false,
                  std::string_view spread_font = {});
// The size most of the text on lines with no code face is set at, or 0.
float prose_face_size(const std::vector<TextLine>& lines);
// A code line whose CJK text stands in a fallback face at its code's size,
// below the prose's.
bool is_code_line_with_cjk(const std::vector<TextItem>& items, float prose_size, bool in_code_run = false,
                           std::string_view spread_font = {});
// The font of the first item whose letters are spread to a pitch, or "".
std::string_view spread_font(const std::vector<TextItem>& items);
// Some item of the line is set in a monospace font.
bool monospace_line(const TextLine& line);
bool is_monospace_font(std::string_view name);
// A font's family: its name without a subset tag and without a style after
// a hyphen or comma (a highlighted keyword, a heading's bold, is the face's).
std::string_view font_family(std::string_view name);
bool has_dot_leaders(std::string_view text);
bool ends_with_leader_page_number(std::string_view text);
bool looks_like_formula_text(std::string_view text);
// A word of three letters or more, no formula's symbols, link or closing
// stop: a name a heading may be.
bool heading_name(std::string_view text);
bool is_contents_heading(std::string_view text);
std::optional<std::uint32_t> roman_numeral_value(std::string_view text);

// Document measures.
struct BodySizeStats {
  std::map<std::int32_t, std::uint64_t> histogram;
  std::uint64_t counted = 0;
  float body_size = 12.0f;
};
std::optional<float> weighted_size_mode(const std::vector<TextItem>& items);
BodySizeStats body_size_stats(const std::vector<TextLine>& lines);
float correct_base_size(const std::vector<TextLine>& lines, float base);
std::vector<float> heading_font_sizes(const std::vector<TextLine>& lines, float base);
// The size a line's words are set in: that of its first item holding a
// letter or digit when a larger leading mark (a math brace) stands before.
float lead_size(const TextLine& line);
float paragraph_threshold(const std::vector<TextLine>& lines, float base);
// The gap over which lines stand apart (`threshold`), and the one over which
// a paragraph breaks: lower in a document whose median step opens a
// paragraph (one-line paragraphs), where bold runs and lone lines are
// still told by the first.
struct ParagraphGaps {
  float threshold = 0;
  float breaks = 0;
};
ParagraphGaps paragraph_gaps(const std::vector<TextLine>& lines, float base);

// Plain text of a line, trimmed.
std::string plain_text(const TextLine& line);
// The text as printed: a link's target, which `plain_text` writes, is not.
// Whether any run of the line carries a link, whole or in pieces.
bool has_links(const TextLine& line);
std::string shown_text(const TextLine& line);
// "10.3.0", "v2.1.0-rc.1", "[4.0.3] - 2025-04-14": a release's number of three parts opens the text.
bool opens_with_release_number(std::string_view text);

// Furniture.
std::string furniture_key(std::string_view text);
bool is_structural_line(std::string_view text);
bool starts_with_paren_marker(std::string_view text);
std::optional<std::uint32_t> is_roman_numeral(std::string_view word);
std::vector<TextLine> remove_page_furniture(std::vector<TextLine> lines, std::uint32_t page_count);
// A line that reads as a printed page number ("12", "- 3 -", "Page 4 of 9").
bool is_page_number_line(std::string_view text);

// Preprocessing and grouping.
using McidRoles = structure_tree::McidRoleMap;
// Where a drop cap went: the page, baseline and indent of its line, which
// begins a paragraph.
struct CapLine {
  std::uint32_t page = 0;
  float y = 0, x = 0;
};
std::vector<TextLine> merge_drop_caps(std::vector<TextLine> lines, float body,
                                      std::vector<CapLine>* cap_lines = nullptr);
std::vector<TextLine> join_continuation_lines(std::vector<TextLine> lines,
                                              const std::vector<float>& heading_sizes, const McidRoles* roles,
                                              float body);
bool is_numbered_subheading(std::string_view text);
std::string spaced_section_number(std::string text, std::string_view previous = {});
bool continues_section_number(std::string_view previous, std::string_view next);
std::optional<unsigned> heading_level_for_line(const TextLine& line, const std::vector<float>& heading_sizes,
                                               const McidRoles* roles, float body);
std::vector<TextLine> merge_bold_runs(std::vector<TextLine> lines, float body, float threshold);
bool merge_step_disabled();  // PAGESIFT_NO_MERGE, read once per document by the caller
std::map<std::size_t, unsigned> assign_headings(const std::vector<TextLine>& lines,
                                                const std::vector<float>& heading_sizes, float base,
                                                const std::set<std::size_t>& excluded);

// Passes the line converter reads.
float right_edge(const TextLine& line);  // of its last item
// Lines that open a paragraph by their first-line indent alone; `tagged`
// marks the tags of tagged paragraphs, `paragraph_gap` the baseline step
// that ends a paragraph.
std::vector<bool> first_line_indent_starts(const std::vector<TextLine>& lines,
                                           const std::vector<std::string>& plains,
                                           const std::vector<bool>& tagged, float body, float paragraph_gap);
// Whether a paragraph marked by first-line indents goes on across the
// break between a page's or column's `last` line and the `first` line of
// the next: `last` is a full line and `first` starts at the text's edge.
bool runs_on_unindented(const std::vector<TextLine>& lines, std::size_t last, std::size_t first, float body,
                        float paragraph_gap);
// Whether most lines of running text end where another line of their page
// ends: the text is set justified.
bool justified_text(const std::vector<TextLine>& lines, const std::vector<std::string>& plains);
// A line set wholly in bold in about the body's size `b`.
bool bold_body_size_line(const TextLine& l, float b);
// The label lines of stacked label/value pairs: a short bold line over its
// value at one edge, two pairs or more under each other on a page.
std::set<std::size_t> stacked_label_lines(const std::vector<TextLine>& lines,
                                          const std::vector<std::string>& texts, float body,
                                          float paragraph_gap);
// The end of the first page's title block: its first line of running text.
std::size_t title_block_end(const std::vector<TextLine>& lines, const std::vector<std::string>& plains,
                            float body);

// The line converter and the final rewrites.
// A table or image placeholder to place between a page's lines. On a page
// read as two halves beside a line-table region it carries that page's
// record, and is placed by its half and its height against the region.
// The record stands last so that older brace initialisations of the first
// three fields keep their meaning.
struct PageBlock {
  std::string markdown;
  float y = 0;
  float x = 0;
  std::optional<SideBySide> side_by_side = std::nullopt;
  std::optional<float> bottom = std::nullopt;  // a table's lowest row
  std::vector<float> columns = {};             // a table's column starts
  std::optional<float> right = std::nullopt;   // a table's right edge
};
using PageBlocks = std::map<std::uint32_t, std::vector<PageBlock>>;
// Drops the page-number lines that stand at the head or the foot of their
// page, set apart from its other lines and from its tables' rows.
std::vector<TextLine> drop_edge_page_numbers(std::vector<TextLine> lines, const PageBlocks& tables);
struct ConvertInput {
  const MarkdownOptions* options = nullptr;
  const PageBlocks* tables = nullptr;
  const PageBlocks* images = nullptr;
  const PageLineTables* regions = nullptr;
  const McidRoles* roles = nullptr;
  const structure_tree::PageOutline* outline = nullptr;
  // Drawn boxes that hold no text or image: the answer boxes of a form.
  const layout::PageBoxes* empty_boxes = nullptr;
  // Drawn horizontal rules, each a box of no height.
  const layout::PageBoxes* rules = nullptr;
  std::set<std::uint32_t> layout_pages;
  bool no_merge = false;
  // Left and right edge of each page's box.
  const std::map<std::uint32_t, std::pair<float, float>>* page_spans = nullptr;
  // Spaces painted at the end of text runs.
  const std::vector<Rect>* painted_spaces = nullptr;
};
std::string convert_lines_to_markdown(std::vector<TextLine> lines, const ConvertInput& input);
// `justified`: the document's running text is set justified.
std::string postprocess_markdown(std::string text, const MarkdownOptions& options, bool justified = true);
// Removes U+FDD0..U+FDEF, U+FFFE and U+FFFF.
void drop_noncharacters(std::string& text);
void collapse_inner_spaces(std::string& text);
// Hyphens at line breaks: joined where the typesetter added them, kept where
// they are the author's.
std::string repair_hyphenation(const std::string& text, bool justified = true);
// Document text escaped where Markdown would read it as markup.
std::string escape_inline(std::string_view text);
std::string escape_line_start(std::string text);

}  // namespace pagesift::markdown
