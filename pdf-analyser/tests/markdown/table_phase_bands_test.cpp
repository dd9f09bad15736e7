// The table phase over the band phase's output: split pages searched half by
// half, structure-tree tables, and the rectangle hints.
#include <gtest/gtest.h>

#include "markdown/table_phase.h"
#include "markdown/writer.h"
#include "support/layout_items.h"
#include "tables/pipe_table.h"

namespace pagesift::markdown {
namespace {

using testing::item;

std::vector<std::vector<std::vector<std::string>>> page_tables(const TableCollection& found,
                                                               std::uint32_t page) {
  std::vector<std::vector<std::vector<std::string>>> out;
  if (const auto p = found.tables.find(page); p != found.tables.end()) {
    for (const auto& e : p->second) out.push_back(tables::parse_pipe_table(e.markdown));
  }
  return out;
}

TEST(TablePhaseBands, HalvesOfASplitPageAreSearchedApart) {
  // Two word tables side by side with a wide gutter: the band phase cuts the
  // page in two, so each half is its own three-column table.
  const char* left[3] = {"Ash", "Elm", "Oak"};
  const char* right[3] = {"Cod", "Eel", "Ray"};
  std::vector<TextItem> items;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 3; ++c)
      items.push_back(item(std::string(left[c]) + std::to_string(r), 40.0f + 70.0f * c, 700.0f - 16.0f * r));
    for (int c = 0; c < 3; ++c)
      items.push_back(
          item(std::string(right[c]) + std::to_string(r), 330.0f + 70.0f * c, 700.0f - 16.0f * r));
  }
  DocumentTableBands bands;
  split_pages(items, {}, {}, {},
              [&](std::uint32_t page, const std::vector<TextItem>&, const PageBandResult& r) {
                bands[page] = table_bands_of(r);
              });
  ASSERT_EQ(bands.at(1).bands.size(), 2u);
  const auto found = detect_document_tables(items, {}, {}, nullptr, 10.0f, &bands);
  const auto got = page_tables(found, 1);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].front(), (std::vector<std::string>{"Ash0", "Elm0", "Oak0"}));
  EXPECT_EQ(got[1].front(), (std::vector<std::string>{"Cod0", "Eel0", "Ray0"}));
  EXPECT_EQ(found.consumed.size(), items.size());

  // The writer hands the bands over the same way.
  const std::string md = convert_to_markdown(items, MarkdownOptions{}, {}, {}, MarkdownContext{});
  EXPECT_NE(md.find("|Ash0|Elm0|Oak0|"), std::string::npos) << md;
  EXPECT_NE(md.find("|Cod0|Eel0|Ray0|"), std::string::npos) << md;
}

// A tagged two-by-two table of four items (too few for text-aligned
// detection) above `extra` lines of untagged prose.
struct Tagged {
  std::vector<TextItem> items;
  std::vector<structure_tree::StructTable> tables;
};
Tagged tagged_page(std::size_t extra) {
  Tagged t;
  structure_tree::StructTable table;
  for (int r = 0; r < 2; ++r) {
    structure_tree::StructRow row;
    for (int c = 0; c < 2; ++c) {
      const std::int64_t mcid = 10 * r + c;
      auto it =
          item("r" + std::to_string(r) + "c" + std::to_string(c), 100.0f + 100.0f * c, 700.0f - 20.0f * r);
      it.mcid = mcid;
      t.items.push_back(it);
      row.push_back({{{mcid, 1}}, r == 0});
    }
    table.rows.push_back(row);
  }
  t.tables.push_back(table);
  for (std::size_t i = 0; i < extra; ++i)
    t.items.push_back(item("A plain sentence of running prose, number " + std::to_string(i) + ".", 72.0f,
                           600.0f - 14.0f * static_cast<float>(i)));
  return t;
}

// A table the tree declares and the detector matches is taken however much
// prose shares its band.
TEST(TablePhaseBands, StructureTablesAreTakenWhateverTheirShareOfTheBand) {
  for (std::size_t extra : {0, 4, 5, 40}) {
    const auto t = tagged_page(extra);
    const auto found = detect_document_tables(t.items, {}, {}, nullptr, 10.0f, nullptr, &t.tables);
    const auto got = page_tables(found, 1);
    ASSERT_EQ(got.size(), 1u) << extra;
    EXPECT_EQ(got[0], (std::vector<std::vector<std::string>>{{"r0c0", "r0c1"}, {"r1c0", "r1c1"}}));
    EXPECT_EQ(found.consumed, (std::unordered_set<std::size_t>{0, 1, 2, 3}));
  }
  // Without the tree's tables the four cells stay text.
  const auto t = tagged_page(0);
  EXPECT_TRUE(detect_document_tables(t.items, {}, {}, nullptr, 10.0f).tables.empty());
}

TEST(TablePhaseBands, HintRegionsKeepTheirBoundsAndLeftEdges) {
  tables::HintRegion region;
  region.rects = {{100, 600, 50, 20, 1}, {250, 620, -50, -20, 1}};
  region.max_y = 620;
  region.min_y = 600;
  region.min_x = 100;
  region.max_x = 250;
  const auto h = table_hint_of(region);
  ASSERT_EQ(h.rects.size(), 2u);
  EXPECT_FLOAT_EQ(h.rects[0][0], 100);
  EXPECT_FLOAT_EQ(h.rects[1][0], 200);  // drawn right to left
  EXPECT_FLOAT_EQ(h.top, 620);
  EXPECT_FLOAT_EQ(h.bottom, 600);
  EXPECT_FLOAT_EQ(h.left, 100);
  EXPECT_FLOAT_EQ(h.right, 250);
}

}  // namespace
}  // namespace pagesift::markdown
