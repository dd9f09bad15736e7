// The table phase's debug records name each rejected candidate, its detector and the reason, and the
// retry over a split page; the column-table pass runs only on bare bands.
#include <gtest/gtest.h>

#include "markdown/table_phase.h"
#include "support/layout_items.h"
#include "support/log_records.h"

namespace pagesift::markdown {
namespace {

using testing::item;

using testing::Records;

// An invoice of five rows and three columns.
std::vector<TextItem> invoice() {
  const char* rows[5][3] = {{"Item", "Quantity", "Price"},
                            {"Paper", "2", "4.50"},
                            {"Ink", "1", "22.00"},
                            {"Stapler", "1", "9.90"},
                            {"Folders", "10", "0.80"}};
  std::vector<TextItem> items;
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 3; ++c)
      items.push_back(item(rows[r][c], 72.0f + 160.0f * c, 700.0f - 18.0f * r, 1, 11));
  }
  return items;
}

PageTableInput page_of(const std::vector<TextItem>& items, std::size_t bands) {
  PageTableInput in;
  in.page = 1;
  in.texts = &items;
  in.body_size = 11;
  in.content_width = 400;
  for (std::size_t i = 0; i < items.size(); ++i) in.group.push_back(i);
  const std::size_t per = (items.size() + bands - 1) / bands;
  for (std::size_t b = 0; b < bands; ++b) {
    TableBand band;
    for (std::size_t i = per * b; i < std::min(items.size(), per * b + per); ++i) band.positions.push_back(i);
    in.bands.push_back(band);
  }
  return in;
}

TEST(TablePhaseRecords, RejectionsAndTheMergedRetryAreRecorded) {
  const auto items = invoice();
  RunningTextKeys keys;
  for (const auto& it : items) keys.insert(running_text_key(it));
  struct Case {
    std::size_t bands;
    std::string record;
  };
  const Case cases[] = {
      {1, "page 1: text-aligned candidate 5x3 rejected: a running head or foot"},
      {3, "page 1: merged-band retry (15 items, was_split=true)"},
      {3, "page 1: text-aligned candidate 5x3 rejected: a running head or foot (split page read whole)"},
  };
  for (const auto& c : cases) {
    auto in = page_of(items, c.bands);
    in.running_keys = &keys;
    Records records("pagesift::markdown");
    TableCollection out;
    detect_page_tables(in, out);
    EXPECT_TRUE(out.tables.empty());
    EXPECT_NE(std::find(records.lines.begin(), records.lines.end(), c.record), records.lines.end())
        << c.record;
  }
  // Without the keys the same invoice is a table.
  auto in = page_of(items, 1);
  TableCollection out;
  detect_page_tables(in, out);
  EXPECT_EQ(out.tables.size(), 1u);
}

// Short cells in four separate columns, set larger than the body text so
// that only the column pass reads them as a table.
std::vector<TextItem> column_grid() {
  const char* words[] = {"Oslo", "North", "12",     "7.5", "Bergen", "West",
                         "9",    "3.1",   "Tromso", "Far", "4",      "0.2"};
  std::vector<TextItem> items;
  for (std::size_t r = 0; r < 6; ++r) {
    for (std::size_t c = 0; c < 4; ++c) {
      auto it = item(words[(r * 4 + c) % 12], 72.f + 130.f * static_cast<float>(c),
                     700.f - 14.f * static_cast<float>(r), 1, 14);
      it.width = 30;
      items.push_back(it);
    }
  }
  return items;
}

TEST(TablePhaseColumnPass, RunsOnlyOnBandsWithoutShapesOrTakenItems) {
  const auto items = column_grid();
  struct Case {
    std::size_t rects, lines;
    bool taken;
    bool table;
  };
  const Case cases[] = {
      {0, 0, false, true},  {5, 3, false, true}, {6, 0, false, false},
      {0, 4, false, false}, {0, 0, true, false},
  };
  for (const auto& c : cases) {
    auto in = page_of(items, 1);
    in.body_size = 10;
    // Degenerate shapes: they count against the gate but draw no table.
    in.bands[0].rects.assign(c.rects, PageShape{});
    in.bands[0].lines.assign(c.lines, PageShape{});
    TableCollection out;
    // An item an earlier page or pass already took.
    if (c.taken) out.consumed.insert(items.size() - 1);
    detect_page_tables(in, out);
    EXPECT_EQ(out.tables.size(), c.table ? 1u : 0u) << c.rects << " rects, " << c.lines << " lines";
    if (c.table) {
      EXPECT_EQ(out.consumed.size(), items.size());
    }
  }
}

}  // namespace
}  // namespace pagesift::markdown
