#pragma once
// Page bands: each page is masked for line-drawn tables and, where it reads
// as two halves side by side, cut into column bands so that table detection
// never sees the two halves as one wide table. Page assembly then reads the
// split pages half by half.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "layout/layout.h"
#include "lib/services.h"
#include "lib/text_line.h"
#include "structure_tree/tree.h"

namespace pagesift::markdown {

// A line-table region with a gutter beside it: (region; split x).
struct SideBySide {
  float left = 0, bottom = 0, right = 0, top = 0;
  float split = 0;
};

struct PageBand {
  std::vector<TextItem> items;
  std::vector<std::size_t> indices;  // positions in the page items
  std::vector<Rect> rects;
  std::vector<LineSegment> lines;
};

using ColumnRange = std::pair<float, float>;

struct PageBandResult {
  std::size_t unmasked_columns = 0;
  std::optional<SideBySide> side_by_side;
  std::optional<std::array<ColumnRange, 2>> column_ranges;  // only for a rectangle-cluster split
  std::vector<PageBand> bands;
  bool was_split = false;
  std::optional<PageBand> merged;  // the whole page, only when split
};

// A row of a table the structure tree declares: the marked-content ids of
// its cells on one page, cell by cell, and the table it belongs to.
struct TaggedRow {
  std::size_t table = 0;
  std::vector<std::vector<std::int64_t>> cells;
};

// The band phase of one page. `rects` and `lines` are the page's own, in
// document order; `tagged_rows` the tagged tables' rows on the page.
PageBandResult page_bands(std::uint32_t page, const std::vector<TextItem>& items,
                          const std::vector<Region>& regions, const std::vector<Rect>& rects,
                          const std::vector<LineSegment>& lines,
                          const std::vector<TaggedRow>& tagged_rows = {});

// A rectangle as (left, bottom, width, height) with width and height >= 0.
struct NormRect {
  float left = 0, bottom = 0, width = 0, height = 0;
};
NormRect normalise(const Rect& r);
// Groups of touching or overlapping rectangles with at least `min_size`
// members, each a list of indices into `rects`, ascending.
std::vector<std::vector<std::size_t>> build_rect_grid(const std::vector<NormRect>& rects,
                                                      std::size_t min_size);
// The x between two side-by-side groups of items, or none.
std::optional<float> table_region_bounds(const std::vector<TextItem>& items);
std::vector<TextItem> split_items_by_regions(const std::vector<TextItem>& items,
                                             const std::vector<Region>& regions);

// What the band phase leaves for page assembly.
struct PageSplits {
  std::map<std::uint32_t, SideBySide> side_by_side;                   // and so the split positions
  std::map<std::uint32_t, std::array<ColumnRange, 2>> column_ranges;  // rectangle-cluster splits
  std::set<std::uint32_t> layout_pages() const;
};

// The band phase over the document's text items, page by page; the
// document's rectangles and lines are bucketed by page once.
// `on_page` sees each page's items (in text order) and bands, for table
// detection.
using PageBandsSink =
    std::function<void(std::uint32_t page, const std::vector<TextItem>& items, const PageBandResult& bands)>;
PageSplits split_pages(const std::vector<TextItem>& texts, const PageLineTables& regions,
                       const std::vector<Rect>& rects, const std::vector<LineSegment>& lines,
                       const PageBandsSink& on_page = {},
                       const std::vector<structure_tree::StructTable>* tagged_tables = nullptr);

// The lines of all pages in reading order, each split page read half by
// half (around its line-table regions) and each column page band by band.
std::vector<TextLine> order_assembled_pages(std::vector<TextItem> items, const PageSplits& splits,
                                            const std::map<std::uint32_t, float>& line_values,
                                            const std::set<std::uint32_t>& table_pages,
                                            const PageLineTables& regions, const layout::PageBoxes& charts,
                                            const layout::PageBoxes& images);

// Footnote lines at the foot of a column or page that stand inside a
// sentence going on in the next column or page move to just after the line
// that ends it, so the paragraph is not cut in two.
std::vector<TextLine> move_footnotes_out_of_sentences(std::vector<TextLine> lines, float body);

}  // namespace pagesift::markdown
