// Numbers in the top or bottom margin that are cells of a table row, not
// printed page numbers.
#include <gtest/gtest.h>

#include <algorithm>

#include "layout/layout.h"
#include "pagesift/analyser.h"
#include "support/layout_items.h"
#include "support/pdf_builder.h"

namespace pagesift::layout {
namespace {

using testing::item;

bool dropped(const std::vector<TextItem>& items, std::string_view text) {
  const auto kept = strip_page_numbers(items, 1).kept;
  return std::none_of(kept.begin(), kept.end(), [&](const TextItem& it) { return it.text == text; });
}

TEST(PageNumberTableCells, RowOfATableInTheMargin) {
  // A price list whose first rows stand above y = 720, cells at 100, 200, 400.
  auto table = [](float first_y, float step) {
    std::vector<TextItem> items{item("Code", 100, first_y), item("Part", 200, first_y),
                                item("Stock", 400, first_y)};
    const char* stock[] = {"13", "26", "41"};  // no even steps: no axis
    for (int r = 0; r < 3; ++r) {
      const float y = first_y - step * static_cast<float>(r + 1);
      items.push_back(item("Z0" + std::to_string(r + 1), 100, y));
      items.push_back(item("Gear " + std::to_string(r + 1), 200, y));
      items.push_back(item(stock[r], 400, y));
    }
    return items;
  };
  EXPECT_FALSE(dropped(table(750, 18), "13"));
  EXPECT_FALSE(dropped(table(790, 18), "26"));  // rows on both sides
  // Right-aligned cells count as aligned too.
  auto right_aligned = table(750, 18);
  right_aligned[5] = item("13", 395, 732, 1, 10, 10);
  right_aligned[2] = item("Stock", 380, 750, 1, 10, 25);
  EXPECT_FALSE(dropped(right_aligned, "13"));
  // Rows far apart are no table: the number stays a page number.
  EXPECT_TRUE(dropped(table(790, 40), "13"));
  // Weighed on the whole page, though, a number with text of its page above
  // and below it is no page number; one on the page's first line is.
  auto page = table(790, 40);
  page.push_back(item("7", 500, 800));
  const auto info = collect_page_layout_info(page, 1);
  EXPECT_EQ(info.items.size(), page.size() - 1);
  EXPECT_TRUE(
      std::any_of(info.items.begin(), info.items.end(), [](const TextItem& it) { return it.text == "13"; }));
  EXPECT_TRUE(
      std::none_of(info.items.begin(), info.items.end(), [](const TextItem& it) { return it.text == "7"; }));
  // A sparse table: the rows beside hold only their labels.
  const std::vector<TextItem> sparse{item("AK", 34, 868), item("AZ", 34, 854), item("77", 162, 854),
                                     item("689", 357, 854), item("AR", 34, 840)};
  EXPECT_FALSE(dropped(sparse, "77"));
  EXPECT_FALSE(dropped(sparse, "689"));
}

TEST(PageNumberTableCells, RunOfNumbersBesideListingLines) {
  // A diagram's two labels set close ("123 456") on a listing's line, lines
  // of the listing above and below starting where it does.
  const std::vector<TextItem> listing{item("\\qquad", 76, 101), item("\\schemestart A", 76, 92),
                                      item("123", 309, 92), item("456", 330, 92), item("\\qquad", 76, 82)};
  EXPECT_FALSE(dropped(listing, "123"));
  EXPECT_FALSE(dropped(listing, "456"));
  // A footer's number drawn digit by digit has no such lines about it.
  const std::vector<TextItem> footer{item("Body text of the page.", 72, 60), item("Annual report", 72, 40),
                                     item("1", 500, 40), item("2", 505, 40)};
  EXPECT_TRUE(dropped(footer, "1"));
  EXPECT_TRUE(dropped(footer, "2"));
}

TEST(PageNumberTableCells, RunningHeadsKeepTheirPageNumbers) {
  struct Case {
    const char* name;
    std::vector<TextItem> items;
  } cases[] = {
      {"head and number",
       {item("Annual Report", 72, 780), item("17", 500, 780), item("Body text line.", 72, 750)}},
      {"three-part head",
       {item("Chapter 3", 72, 780), item("Methods", 280, 780), item("17", 500, 780),
        item("Body text starts here and runs on.", 72, 750)}},
      // A three-part head over a two-column body aligned with the number: the
      // body row has only two runs.
      {"over two columns",
       {item("Chapter 3", 72, 780), item("Methods", 280, 780), item("17", 500, 780),
        item("Left column.", 72, 760), item("Right column.", 500, 760)}},
      {"footer", {item("Body line.", 72, 400), item("17", 300, 40)}},
  };
  for (const auto& c : cases) EXPECT_TRUE(dropped(c.items, "17")) << c.name;
}

TEST(PageNumberTableCells, ReportlabPriceListKeepsItsFirstRow) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture("tables/rl_zebra.pdf")));
  ASSERT_TRUE(r && r->markdown);
  EXPECT_NE(r->markdown->find("13"), std::string::npos) << *r->markdown;
  EXPECT_NE(r->markdown->find("Gear 11"), std::string::npos);
}

}  // namespace
}  // namespace pagesift::layout
