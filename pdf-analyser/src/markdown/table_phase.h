#pragma once
// The writer's table phase: runs the table detectors page by page, decides
// which candidates become tables, records their Markdown and the items they
// took over, and joins a table that goes on over the following pages.
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "lib/services.h"
#include "markdown/internal.h"
#include "markdown/page_bands.h"
#include "structure_tree/tree.h"
#include "tables/detect_rects.h"
#include "tables/table.h"

namespace pagesift::markdown {

// A region where drawn rectangles suggest a table grid the rectangle
// detector did not build; only each rectangle's left edge is read.
struct TableHint {
  std::vector<std::array<float, 4>> rects;
  float top = 0, bottom = 0, left = 0, right = 0;
};

struct HintGrid {
  tables::Table table;              // item indices are positions in `region`
  std::vector<std::size_t> region;  // band position of each region item
};
// Grids wider than this are no tables; it bounds the filled-in column lines.
constexpr std::size_t kMaxHintColumns = 64;
std::optional<HintGrid> build_hint_grid_table(const std::vector<TextItem>& band_items, const TableHint& hint);
// The rectangle detector's hint region as the grid builder reads it.
TableHint table_hint_of(const tables::HintRegion& region);

// True when a text-aligned candidate is really prose set side by side.
bool is_parallel_prose_table(const tables::Table& table);
bool row_has_section_number(const std::vector<std::string>& row);
bool is_ordinal_marker(std::string_view text);

// Text recurring at one place near the top or bottom of three or more pages.
struct RunningTextKey {
  std::string text;
  std::int32_t x2 = 0, y2 = 0;
  bool operator==(const RunningTextKey&) const = default;
};
struct RunningTextKeyHash {
  std::size_t operator()(const RunningTextKey& k) const noexcept;
};
using RunningTextKeys = std::unordered_set<RunningTextKey, RunningTextKeyHash>;
RunningTextKey running_text_key(const TextItem& item);
RunningTextKeys running_text_keys(const std::vector<TextItem>& texts);
bool is_repeated_furniture_table(const std::vector<TextItem>& items, const std::vector<std::size_t>& indices,
                                 const RunningTextKeys& keys);

struct TableCollection {
  PageBlocks tables;                         // by page, in recording order
  std::unordered_set<std::size_t> consumed;  // text indices taken over by a table
  // Each page's highest table: its top row, column starts and first row's cells.
  struct TopTable {
    float y = 0;
    std::vector<float> columns;
    std::vector<std::string> first_row;
  };
  std::map<std::uint32_t, TopTable> top;
  // Each page's lowest table, with its lowest row's height as `y`.
  std::map<std::uint32_t, TopTable> bottom;
  // The lines of each page's text under its lowest table.
  std::map<std::uint32_t, std::size_t> lines_under_bottom;
};

// One band of a page: positions into the page's group, and its shapes.
struct TableBand {
  std::vector<std::size_t> positions;
  std::vector<Rect> rects;
  std::vector<LineSegment> lines;
};

struct PageTableInput {
  std::uint32_t page = 0;
  const std::vector<TextItem>* texts = nullptr;  // the document's text list
  std::vector<std::size_t> group;                // text indices of the page's items, in text order
  std::vector<TableBand> bands;                  // two or more when the page is split
  std::vector<Region> regions;                   // the page's line-table regions
  const std::vector<Rect>* rects = nullptr;      // the document's rectangles
  float body_size = 12.0f;
  float content_width = 1.0f;
  float text_right = NAN;  // where the document's lines of running text end, NaN when unknown
  const RunningTextKeys* running_keys = nullptr;
  std::size_t unmasked_columns = 1;  // columns among the items outside line-table regions
  // Tables the structure tree declares; null or empty when the document has none.
  const std::vector<structure_tree::StructTable>* struct_tables = nullptr;
  std::vector<Rect> links;  // the page's link areas
};
void detect_page_tables(const PageTableInput& in, TableCollection& out);

// A page's bands as the band phase cut them; positions are into the page's
// items in text order.
struct PageTableBands {
  std::vector<TableBand> bands;
  std::size_t unmasked_columns = 1;
};
using DocumentTableBands = std::map<std::uint32_t, PageTableBands>;
PageTableBands table_bands_of(const PageBandResult& result);

// Every page's tables over the document's text list. A page missing from
// `bands` (or all pages, when it is null) is one band.
TableCollection detect_document_tables(
    const std::vector<TextItem>& texts, const std::vector<Rect>& rects, const std::vector<LineSegment>& lines,
    const PageLineTables* regions, float body_size, const DocumentTableBands* bands = nullptr,
    const std::vector<structure_tree::StructTable>* struct_tables = nullptr,
    const std::vector<Rect>* links = nullptr);

// Leaves out the text items a table took over, with their drop flags.
void drop_consumed_items(std::vector<TextItem>& texts, std::vector<std::uint8_t>& flags,
                         const std::unordered_set<std::size_t>& consumed);

// Columns of a pipe table from its delimiter row, 0 when it has none.
std::size_t table_column_count(std::string_view markdown);
// Joins a table that goes on over the next pages into its first page's
// entry. `remaining` are the text items no table took over.
// Returns the positions in `remaining` of the text that repeats a joined
// table's header above its continuation; the caller drops it. `beside`
// gets the pages whose continuation came from the previous page's last
// column, text of other columns beside the pieces.
std::vector<std::size_t> merge_continued_tables(PageBlocks& tables, const std::vector<TextItem>& remaining,
                                                std::set<std::uint32_t>* beside = nullptr);
std::set<std::uint32_t> table_pages(const PageBlocks& tables);

}  // namespace pagesift::markdown
