// Which pages carry tables and which are laid out in several regions.
#include <gtest/gtest.h>

#include "support/fake_services.h"

namespace pagesift {
namespace {

using testing::FakeServices;
using testing::text_item;
using Pages = std::vector<std::uint32_t>;

TEST(LayoutComplexityDriver, TablesRejectedByTheirCellsDoNotCount) {
  FakeServices s;
  // Reports a 3 by 3 table on each call; the true in the fourth field marks it rejected, which has
  // to keep page 1 out of table_pages.
  s.tables = [](int, const std::vector<TextItem>&, std::uint32_t page) {
    return std::vector<Table>{Table{page, 3, 3, true}};
  };
  const std::vector<TextItem> items = {text_item(1, "a")};
  const auto r = detect_layout_complexity(s, items, items, {}, {}, {});
  EXPECT_TRUE(r.table_pages.empty());
  EXPECT_FALSE(r.is_complex);
}

TEST(LayoutComplexityDriver, SpansAreTriedInOrderAndAPageCountsOnce) {
  FakeServices s;
  s.bands = [](const std::vector<TextItem>&) {
    return std::vector<std::pair<float, float>>{{0, 100}, {200, 400}};
  };
  int calls = 0;
  s.tables = [&](int detector, const std::vector<TextItem>& items, std::uint32_t page) {
    ++calls;
    // Only detector 1 finds a table, and only when the first item stands at x 200 or more. The
    // prose at 10 therefore goes through the detectors without a hit, while the cells at 250 and
    // 300 stop at the second; a sixth call would mean the search went on after a find.
    const bool right = !items.empty() && items.front().x >= 200;
    return detector == 1 && right ? std::vector<Table>{Table{page, 2, 2, false}} : std::vector<Table>{};
  };
  const std::vector<TextItem> items = {text_item(1, "prose", 10), text_item(1, "cell", 250),
                                       text_item(1, "cell", 300)};
  const auto r = detect_layout_complexity(s, items, items, {}, {}, {});
  EXPECT_EQ(r.table_pages, (Pages{1}));
  EXPECT_EQ(calls, 5);  // three detectors on the left span, two on the right
}

TEST(LayoutComplexityDriver, LineTableRegionsKeepTheirItemsAway) {
  FakeServices s;
  PageLineTables regions;
  // Spans x 100 to 200 on page 1, so the item at 150 lies inside and the one at 10 outside. Both
  // the table detectors and the column pass must see only the latter.
  regions[1] = {Region{100, 0, 200, 800}};
  const std::vector<TextItem> items = {text_item(1, "in", 150), text_item(1, "out", 10)};
  detect_layout_complexity(s, items, items, {}, {}, regions);
  // Asserted, not expected, because the checks below index element 0 and must not run on an empty
  // list.
  ASSERT_EQ(s.detector_inputs.size(), 1u);
  ASSERT_EQ(s.detector_inputs[0].size(), 1u);
  EXPECT_EQ(s.detector_inputs[0][0].text, "out");
  ASSERT_EQ(s.column_inputs.size(), 1u);
  EXPECT_EQ(s.column_inputs[0].size(), 1u);
}

TEST(LayoutComplexityDriver, ColumnPassCoversOnlyTablePagesItems) {
  FakeServices s;
  // Two regions make page 2 multi-column; the single region on page 1 does not.
  s.regions = [](const std::vector<TextItem>&, std::uint32_t page) { return page == 2 ? 2u : 1u; };
  const std::vector<TextItem> table_items = {text_item(1, "a"), text_item(2, "b")};
  const std::vector<TextItem> column_items = {text_item(1, "a"), text_item(2, "b"), text_item(3, "c")};
  const auto r = detect_layout_complexity(s, table_items, column_items, {}, {}, {});
  EXPECT_EQ(r.multi_column_pages, (Pages{2}));
  EXPECT_EQ(s.column_inputs.size(), 2u);  // page 3 has no table items
  EXPECT_TRUE(r.is_complex);
  // With no items there is no page to visit, so both lists stay empty and nothing counts as
  // complex.
  const auto empty = detect_layout_complexity(s, {}, {}, {}, {}, {});
  EXPECT_TRUE(empty.table_pages.empty());
  EXPECT_TRUE(empty.multi_column_pages.empty());
  EXPECT_FALSE(empty.is_complex);
}

}  // namespace
}  // namespace pagesift
