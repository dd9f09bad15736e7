#pragma once
// Layout of the extracted text: printed page numbers, columns, text lines
// and the reading order of every page.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "lib/services.h"
#include "lib/shared_markdown.h"
#include "lib/shared_text.h"
#include "lib/text_line.h"

namespace pagesift::layout {

// Type this much larger than the page's body is a heading's.
inline constexpr float kHeadingSizeRatio = 1.2f;

// Page numbers.
struct PageNumberMasks {
  std::vector<bool> rejected;   // a candidate standing in running text
  std::vector<bool> furniture;  // part of a page-number label, to be dropped
};
std::optional<std::uint32_t> page_number_candidate(const TextItem& item);
PageNumberMasks detect_page_numbers(const std::vector<TextItem>& items,
                                    const std::vector<std::optional<std::uint32_t>>& candidates,
                                    std::size_t page_count);
// Page numbers found by their place at a page's head or foot and a value
// that goes on with the page, with the running head on their line.
std::vector<bool> band_page_numbers(const std::vector<TextItem>& items);
std::vector<bool> page_number_mask(const std::vector<TextItem>& items, std::size_t page_count);
struct StrippedItems {
  std::vector<TextItem> kept;
  std::set<std::uint32_t> pages;  // pages that lost an item
  std::vector<bool> flags;        // by input position
};
StrippedItems strip_page_numbers(std::vector<TextItem> items, std::size_t page_count);
bool is_page_number_token(std::string_view text);
// Extraction with one repeat: with a page selection, a margin number that
// stands in running text without being confirmed as a page number asks for
// the pages to be extracted again (the selection as the second page set).
std::expected<Extraction, PdfError> extract_items_with_retry(
    Services& services, const object::Document& document, const FontTable& fonts,
    const std::optional<std::set<std::uint32_t>>& selection, bool layout, std::size_t page_count);

// Columns.
using ColumnBounds = std::vector<std::pair<float, float>>;
ColumnBounds detect_columns(const std::vector<TextItem>& items, std::uint32_t page, bool no_xy_cut);
bool columns_have_prose(const ColumnBounds& columns, const std::vector<const TextItem*>& items);
bool items_read_as_prose(const std::vector<const TextItem*>& items);
// The page's columns (`cols`, as `detect_columns` found them) when there are
// three or more and each holds running prose (full lines, sentences), so
// that a table never spans them; empty otherwise, and empty where `rules`
// (the page's lines and rectangles) or the rows' baselines show a table.
ColumnBounds prose_column_bounds(const ColumnBounds& cols, const std::vector<TextItem>& items,
                                 std::uint32_t page, const std::vector<PageShape>& rules = {});
// Rows of a table across the columns: rules crossing every gutter between
// rows, or white bands across every column with the cells beside them on
// one baseline.
bool columns_are_table_rows(const ColumnBounds& cols, const std::vector<const TextItem*>& items,
                            const std::vector<PageShape>& rules);
// The columns are alike: widths near one another, and most lines of each
// opening flush at one x.
bool columns_alike(const ColumnBounds& cols, const std::vector<const TextItem*>& items);
// Every column holds wrapped sentences: at least `min_lines` of its lines
// open in lower case, a sentence running on onto them. A table's label or
// code column never does.
bool columns_run_on(const ColumnBounds& cols, const std::vector<const TextItem*>& items,
                    std::size_t min_lines);

// Lines.
// `stacks`: a whole page, whose side-by-side stacks of lines on baselines of
// their own (a header's title, label/value and address blocks) read one
// stack after the other.
std::vector<TextLine> group_single_column(std::vector<TextItem> items, bool rtl, float line_value,
                                          bool stacks = false);
std::vector<TextLine> group_multi_column(std::vector<TextItem> items, const ColumnBounds& columns,
                                         std::uint32_t page, bool own_columns, float line_value, bool rtl);
bool row_spacing_stats(const std::vector<std::vector<TextLine>>& column_lines, const ColumnBounds& columns);
float mean_line_pitch(const std::vector<TextLine>& lines);
void apply_rtl_reading_order(std::vector<TextItem>& items, bool rtl);

// Reading order.
struct PageBox {
  float left = 0, bottom = 0, right = 0, top = 0;
};
using PageBoxes = std::map<std::uint32_t, std::vector<PageBox>>;
// The stretch [lower, upper] of a page beside which its two columns, split
// at `split`, are read apart because images interrupt them.
struct ImageStretch {
  float split = 0, lower = 0, upper = 0;
};
std::optional<ImageStretch> image_anchored_stretch(const std::vector<TextItem>& page_items,
                                                   const std::vector<PageBox>& images,
                                                   const ColumnBounds& cols);
// Text set sideways (a quarter turn either way) in the margin beside the
// page's upright text, wholly left or right of all of it (a download stamp
// up the page's edge), taken out of one page's `items`; none on a page with
// little upright text.
std::vector<TextItem> turned_in_margin(std::vector<TextItem>& items);
// Such text of one page as lines, read as a block of its own.
std::vector<TextLine> turned_margin_lines(std::vector<TextItem> turned,
                                          const std::map<std::uint32_t, float>& line_values);
std::vector<TextLine> reading_order(std::vector<TextItem> items,
                                    const std::map<std::uint32_t, float>& line_values,
                                    const std::set<std::uint32_t>& xy_cut_free, const PageBoxes& charts,
                                    const PageBoxes& images, bool drop_page_numbers);
std::vector<TextLine> order_region_items(std::vector<TextItem> items,
                                         const std::map<std::uint32_t, float>& line_values,
                                         const std::set<std::uint32_t>& xy_cut_free);

// The services the front end calls: page numbers stripped (marks aligned to
// the kept list), and the column regions of a page.
LayoutInfo collect_page_layout_info(std::vector<TextItem> items, std::uint32_t page_count);

// Whether a lone number on baseline `y` has text of its page's body both
// above and below it (not only the page's foot: a note, an imprint, a
// footer line), given the page's text baselines in ascending order. Such a
// number is the text's, never a printed page number.
bool number_over_body(const std::vector<float>& baselines, float y);

// The candidates that end their line at one place on three pages or more,
// their values going on with the pages, with the running head each ends
// (a short text on the page's first or last line); a number ending other
// text is not marked, nor its text.
// A note's number (`notes`) is no folio.
std::vector<bool> sequence_folios(const std::vector<TextItem>& items,
                                  const std::vector<std::optional<std::uint32_t>>& cands,
                                  const std::vector<bool>& notes = {});

// The candidates that are notes' numbers: set just before a note's text (on
// its baseline or raised a little over it) on a page whose text refers to
// the note by a raised mark above it.
std::vector<bool> note_marks(const std::vector<TextItem>& items,
                             const std::vector<std::optional<std::uint32_t>>& cands);
std::vector<LayoutRegion> analyze_layout(const std::vector<TextItem>& items, std::uint32_t page,
                                         bool has_table);

}  // namespace pagesift::layout
