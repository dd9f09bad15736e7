#include <gtest/gtest.h>

#include <algorithm>

#include "layout/layout.h"
#include "layout/lines_support.h"
#include "support/layout_items.h"

namespace pagesift::layout {
namespace {

using lines_test::texts;
using testing::item;

TEST(GroupSingleColumn, SuperscriptAndProseSplits) {
  TextItem sup = item("2", 130, 506);
  sup.script_offset = 6;
  auto lines = group_single_column({item("E = mc", 72, 500, 1, 10, 50), sup}, false, 0.1f);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].y, 500);
  EXPECT_EQ(lines[0].join_reference, 0.1f);

  const auto left = item("The quick brown fox jumps", 72, 300, 1, 10, 120);
  lines = group_single_column({left, item("over the lazy dog again", 392, 300, 1, 10, 120)}, false, 0);
  EXPECT_EQ(lines.size(), 2u);  // a lower-case prose fragment far right is another line
  lines = group_single_column({left, item("Over the lazy dog again", 392, 300, 1, 10, 120)}, false, 0);
  EXPECT_EQ(lines.size(), 1u);
}

// Text turned a quarter round whose lower end meets a row is no part of
// it (a running head down the margin beside a plot's label); a turned
// badge no taller than the row's type stays in its row.
TEST(GroupSingleColumn, TurnedTextKeepsOutOfUprightRows) {
  const auto turned = [](std::string text, float x, float y, float length) {
    TextItem t = item(std::move(text), x, y, 1, 9.0f, 9.0f);
    t.rotation = 270;
    t.height = length;
    return t;
  };
  auto lines = group_single_column(
      {item("y", 435, -115.6f), turned("13 Quelques exemples", 803.5f, -115.3f, 93.9f)}, false, 0);
  EXPECT_EQ(texts(lines), (std::vector<std::string>{"y", "13 Quelques exemples"}));
  TextItem badge = turned("LIB", 477.3f, 612.6f, 9.8f);
  badge.rotation = 90;
  lines = group_single_column(
      {item("(", 471.3f, 614.1f, 1, 10.9f, 4.2f), badge, item("debug )", 489.3f, 614.1f, 1, 10.9f, 35.1f)},
      false, 0);
  EXPECT_EQ(texts(lines), (std::vector<std::string>{"(|LIB|debug )"}));
}

TEST(GroupSingleColumn, BottomToTopStreamIsResorted) {
  std::vector<TextItem> items;
  for (int i = 0; i < 6; ++i) items.push_back(item("line" + std::to_string(i), 72, 100.0f + 60.0f * i));
  const auto lines = group_single_column(items, false, 0);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines.front().items[0].text, "line5");
  // Top to bottom in stream order: a left item on the same baseline comes after.
  const auto kept = group_single_column({item("b", 200, 500), item("a", 72, 500)}, false, 0);
  EXPECT_EQ(texts(kept), (std::vector<std::string>{"b|a"}));
}

// Blocks of several lines painted out of their places read from the top
// down; blocks that share heights (columns), or a lone row apart (axis
// labels), keep the stream's order.
TEST(GroupSingleColumn, StackedBlocksPaintedOutOfPlaceReadTopDown) {
  struct Case {
    const char* name;
    std::vector<TextItem> items;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"slip painted first",
       {item("Slip", 72, 170), item("Footer", 72, 36), item("Title", 72, 650), item("Body", 72, 500),
        item("End", 72, 300)},
       {"Title", "Body", "End", "Slip", "Footer"}},
      {"columns side by side",
       {item("L1", 72, 650), item("L2", 72, 600), item("L3", 72, 550), item("R1", 300, 650),
        item("R2", 300, 600)},
       {"L1", "L2", "L3", "R1", "R2"}},
      {"axis row apart",
       {item("0", 72, 30), item("5", 100, 30), item("15", 40, 130), item("20", 40, 160),
        item("Title", 72, 190)},
       {"0|5", "15", "20", "Title"}},
  };
  for (const auto& c : cases) EXPECT_EQ(texts(group_single_column(c.items, false, 0)), c.lines) << c.name;
}

// A shaded listing a browser paints after the section below it reads where
// it stands; a block of prose painted so keeps the stream's order.
TEST(GroupSingleColumn, CodeBlockPaintedAfterItsSectionReadsInPlace) {
  const auto block = [](bool mono) {
    std::vector<TextItem> items = {item("Usage", 57, 622), item("API", 57, 476),
                                   item("Create a cache", 57, 445), item("Run the tests", 57, 361),
                                   item("lookup", 57, 326)};
    for (float y : {590.0f, 577.0f, 550.0f}) {
      TextItem code = item("const cache", 60, y);
      code.monospace = mono ? 1 : 0;
      items.push_back(code);
    }
    items.push_back(item("Looks the host up", 57, 297));
    return items;
  };
  EXPECT_EQ(texts(group_single_column(block(true), false, 0)),
            (std::vector<std::string>{"Usage", "const cache", "const cache", "const cache", "API",
                                      "Create a cache", "Run the tests", "lookup", "Looks the host up"}));
  EXPECT_EQ(texts(group_single_column(block(false), false, 0))[1], "API");
  // A listing going on from the page before and the next one, both painted
  // after the page's text.
  std::vector<TextItem> top = {item("How to use", 57, 700), item("Example", 57, 650),
                               item("Options", 57, 500), item("Key", 57, 480)};
  for (const auto& [text, y] :
       {std::pair{"to", 760.0f}, {"to", 748.0f}, {"await", 620.0f}, {"await", 608.0f}}) {
    TextItem code = item(text, 60, y);
    code.monospace = 1;
    top.push_back(code);
  }
  EXPECT_EQ(
      texts(group_single_column(top, false, 0)),
      (std::vector<std::string>{"to", "to", "How to use", "Example", "await", "await", "Options", "Key"}));
}

// Listings painted after the page's text, each parted from the next by a
// jump in the stream: a single line reads in its white too, with a line
// above it, or at the top with lines below; a listing under a list item's
// wrapped line (indented further) reads there; one that found no place
// (beside lines), or a running foot painted first, stands in no later
// listing's way; the last of a page's single rows (past a running head and
// foot), which the listing jumps up from, is no foot. A listing whose comments in Chinese come from a
// fallback face at the listing's size reads in its white too. A lone row over one row, a block whose
// neighbours start far left of it (another column's), East-Asian prose at the body's size around inline code,
// or East-Asian lines most of which hold no monospace run keep the stream's order.
TEST(GroupSingleColumn, LateListingsReadInTheirWhite) {
  struct Case {
    const char* name;
    std::vector<TextItem> text, late;
    std::vector<std::string> lines;  // "..." stands for the page's closing lines, where it has them
  };
  const auto mono = [](std::string text, float x, float y) {
    TextItem it = item(std::move(text), x, y);
    it.monospace = 1;
    return it;
  };
  // A run in a proportional face at the given size (a fallback face's).
  const auto sized = [](std::string text, float x, float y, float size, bool monospace) {
    TextItem it = item(std::move(text), x, y, 1, size);
    it.monospace = monospace ? 1 : 0;
    return it;
  };
  const std::vector<TextItem> prose = {item("Title", 57, 730), item("Setup", 57, 650),
                                       item("Start it", 57, 620), item("Then", 57, 540),
                                       item("End", 57, 520)};
  const Case cases[] = {
      {"install line under the title",
       {item("Title", 57, 730), item("Setup", 57, 650), item("Start it", 57, 620), item("Then", 57, 540),
        item("End", 57, 520)},
       {mono("$ npm i", 60, 700), mono("start()", 60, 590), mono("stop()", 60, 577)},
       {"Title", "$ npm i", "Setup", "Start it", "start()", "stop()", "Then", "End", "..."}},
      {"under a running foot painted first",
       {item("Page 1 of 1", 57, 40), item("Title", 57, 730), item("Setup", 57, 650),
        item("Start it", 57, 620)},
       {mono("$ npm i", 60, 700)},
       {"Page 1 of 1", "Title", "$ npm i", "Setup", "Start it", "..."}},
      {"after a page of single rows",
       {item("Install", 57, 625), item("Usage", 57, 546), item("Note: not for tags.", 57, 326)},
       {mono("npm i it", 60, 594), mono("import it", 60, 515), mono("it()", 60, 355)},
       {"Install", "npm i it", "Usage", "import it", "it()", "Note: not for tags."}},
      {"under a running head and foot painted first",
       {item("Head", 57, 800), item("Page 1 of 1", 57, 40)},
       {mono("run()", 60, 760), mono("stop()", 60, 747), mono("end()", 60, 60)},
       {"Head", "Page 1 of 1", "run()", "stop()", "end()"}},
      {"single line at the page's top",
       {item("Next", 57, 700), item("More", 57, 685), item("Last", 57, 670)},
       {mono("done()", 60, 760)},
       {"done()", "Next", "More", "Last", "..."}},
      {"single line over one row",
       {item("Count it", 57, 300), item("Check it", 57, 240)},
       {mono("count()", 60, 270)},
       {"Count it", "count()", "Check it", "..."}},
      {"under an item's wrapped line",
       {item("1. Make a folder", 64, 700), item("2. Write a file", 64, 685), item("that wraps", 75, 670),
        item("3. Start", 64, 600), item("End", 57, 585)},
       {mono("folder=/srv", 60, 640)},
       {"1. Make a folder", "2. Write a file", "that wraps", "folder=/srv", "3. Start", "End", "..."}},
      {"after one beside lines",
       {item("Head", 57, 730), item("Left", 57, 650), item("Left", 57, 630), item("Para", 57, 560),
        item("Last", 57, 480), item("End", 57, 460)},
       {mono("beside", 300, 640), mono("run()", 60, 520)},
       {"Head", "Left", "Left", "Para", "run()", "Last", "End", "...", "beside"}},
      {"comment in a fallback face",
       prose,
       {sized("## ", 60, 600, 8.5f, true), sized("\u6784\u5EFA", 78, 600, 8.5f, false),
        sized("run()", 60, 588, 8.5f, true)},
       {"Title", "Setup", "Start it", "## |\u6784\u5EFA", "run()", "Then", "End", "..."}},
      {"prose around inline code",
       prose,
       {sized("\u8FD0\u884C", 60, 600, 10, false), sized("run()", 82, 600, 8.5f, true),
        sized("\u518D\u8BD5", 60, 586, 10, false)},
       {"Title", "Setup", "Start it", "Then", "End", "...", "\u8FD0\u884C|run()", "\u518D\u8BD5"}},
      {"East-Asian lines without monospace runs",
       prose,
       {sized("\u6784\u5EFA", 60, 600, 8.5f, false), sized("run()", 60, 588, 8.5f, true),
        sized("\u518D\u8BD5", 60, 576, 8.5f, false)},
       {"Title", "Setup", "Start it", "Then", "End", "...", "\u6784\u5EFA", "run()", "\u518D\u8BD5"}},
      {"lone row over one row",
       {item("0", 72, 230), item("5", 100, 230), item("10", 128, 230)},
       {mono("15", 70, 330), mono("20", 90, 330)},
       {"0|5|10", "15|20"}},
      {"another column's",
       {item("Head", 57, 730), item("Para", 57, 650), item("More", 57, 560), item("End", 57, 540)},
       {mono("right()", 320, 610), mono("side()", 320, 597)},
       {"Head", "Para", "More", "End", "...", "right()", "side()"}},
      {"every line opening with four spaces",
       {item("Head", 57, 730), item("Para", 57, 650), item("More", 57, 560), item("End", 57, 540)},
       {mono("  run()", 84, 610), mono("  stop()", 84, 597)},
       {"Head", "Para", "  run()", "  stop()", "More", "End", "..."}},
      {"set in past four cells",
       {item("Head", 57, 730), item("Para", 57, 650), item("More", 57, 560), item("End", 57, 540)},
       {mono("inset()", 110, 610), mono("more()", 110, 597)},
       {"Head", "Para", "More", "End", "...", "inset()", "more()"}},
      {"under list items' markers",
       {item("Steps", 57, 730), item("\u2022", 63, 650), item("Add it:", 75, 650), item("\u2022", 63, 594),
        item("Import it:", 75, 594), item("\u2022", 63, 538), item("Run it:", 75, 538)},
       {sized("npm i it", 78, 622, 8.5f, true), sized("import it", 78, 566, 8.5f, true)},
       {"Steps", "\u2022|Add it:", "npm i it", "\u2022|Import it:", "import it", "\u2022|Run it:", "..."}},
      {"set right of the lines around it",
       prose,
       {mono("aside()", 110, 600), mono("more()", 110, 587)},
       {"Title", "Setup", "Start it", "Then", "End", "...", "aside()", "more()"}},
      {"one line less than a jump above the last row",
       {item("Title", 57, 730), item("Installation", 57, 650), item("Usage", 57, 570)},
       {mono("npm i it", 60, 614), mono("const a", 60, 540), mono("run(a)", 60, 527)},
       {"Title", "Installation", "npm i it", "Usage", "const a", "run(a)"}},
      {"a code cell beside a wrapped cell",
       {item("Title", 57, 730), item("Name", 57, 650), item("does a thing", 57, 638),
        item("over lines", 57, 626), mono("call()", 300, 650), item("Next", 57, 560)},
       {},
       {"Title", "Name", "does a thing", "over lines", "call()", "Next"}},
      {"a row under a listing going on from the page before",
       {sized("Reads on.", 57, 640, 11, false)},
       {sized("{", 60, 703, 8.5f, true), sized("a: 1", 60, 690, 8.5f, true),
        sized("b: 2", 60, 677, 8.5f, true), sized("}", 60, 664, 8.5f, true)},
       {"{", "a: 1", "b: 2", "}", "Reads on."}},
      {"a foot set smaller right under a listing",
       {sized("Page 2 of 3", 280, 40, 9, false)},
       {sized("run()", 60, 101, 9.5f, true), sized("wait()", 60, 88, 9.5f, true),
        sized("stop()", 60, 75, 9.5f, true), sized("end()", 60, 62, 9.5f, true)},
       {"Page 2 of 3", "run()", "wait()", "stop()", "end()"}},
      {"a foot set larger far under a listing",
       {sized("Printed in 2024", 57, 40, 11, false)},
       {sized("run()", 60, 300, 9.5f, true), sized("wait()", 60, 287, 9.5f, true),
        sized("stop()", 60, 274, 9.5f, true), sized("end()", 60, 261, 9.5f, true)},
       {"Printed in 2024", "run()", "wait()", "stop()", "end()"}},
  };
  const std::vector<std::string> closing = {"Close 0", "Close 1", "Close 2", "Close 3", "Close 4"};
  for (const auto& c : cases) {
    std::vector<TextItem> items = c.text;
    if (std::find(c.lines.begin(), c.lines.end(), "...") != c.lines.end()) {
      for (std::size_t k = 0; k < closing.size(); ++k)
        items.push_back(item(closing[k], 57, 160.0f - 15.0f * static_cast<float>(k)));
    }
    items.insert(items.end(), c.late.begin(), c.late.end());
    std::vector<std::string> want;
    for (const auto& l : c.lines) {
      if (l == "...") {
        want.insert(want.end(), closing.begin(), closing.end());
      } else {
        want.push_back(l);
      }
    }
    EXPECT_EQ(texts(group_single_column(items, false, 0)), want) << c.name;
  }
  // A right-to-left page's lines start at their right: a left edge further
  // out than a listing tells no list marker there.
  std::vector<TextItem> page = {item("\u05D0", 57, 730), item("\u05D1", 57, 650), item("\u05D2", 57, 594)};
  for (std::size_t k = 0; k < closing.size(); ++k)
    page.push_back(item("\u05D3", 57, 160.0f - 15.0f * static_cast<float>(k)));
  page.push_back(sized("npm i it", 78, 622, 8.5f, true));
  EXPECT_EQ(texts(group_single_column(page, true, 0)).back(), "npm i it");
}

// A page's header of side-by-side blocks, each on its own pitch, reads block
// by block; rows whose cells share their baselines are read across.
TEST(GroupSingleColumn, SideBySideStacksReadStackByStack) {
  // The iTextSharp invoice's header, in its stream's order.
  std::vector<TextItem> header = {
      item("INVOICE", 28.3f, 656.8f, 1, 24, 81),  item("Jun 3", 361.5f, 658.8f, 1, 9, 41),
      item("Street", 472.6f, 655.5f, 1, 9, 54),   item("Customer", 56.7f, 632.6f, 1, 9, 68),
      item("INV-46", 361.5f, 630.1f, 1, 9, 34),   item("Zip", 472.6f, 629.5f, 1, 9, 87),
      item("Date", 361.5f, 669.6f, 1, 9, 46),     item("Sender", 472.6f, 668.5f, 1, 9, 66),
      item("Number", 361.5f, 640.9f, 1, 9, 59),   item("City", 472.6f, 642.5f, 1, 9, 42),
      item("Tax ID", 361.5f, 612.2f, 1, 9, 59),   item("USA", 472.6f, 616.5f, 1, 9, 15),
      item("123456789", 361.5f, 601.4f, 1, 9, 41)};
  EXPECT_EQ(texts(group_single_column(header, false, 0, true)),
            (std::vector<std::string>{"INVOICE", "Customer", "Date", "Jun 3", "Number", "INV-46", "Tax ID",
                                      "123456789", "Sender", "Street", "City", "Zip", "USA"}));
  // Blocks within one column (no whole page) keep the stream's lines.
  EXPECT_EQ(texts(group_single_column(header, false, 0)).front(), "INVOICE|Jun 3|Street");
  std::vector<TextItem> rows;
  for (int r = 0; r < 4; ++r) {
    const float y = 600.0f - 12.0f * r;
    rows.push_back(item("label" + std::to_string(r), 72, y, 1, 9, 40));
    rows.push_back(item("value" + std::to_string(r), 300, y, 1, 9, 40));
  }
  EXPECT_EQ(texts(group_single_column(rows, false, 0, true)),
            (std::vector<std::string>{"label0|value0", "label1|value1", "label2|value2", "label3|value3"}));
}

std::vector<TextItem> two_columns(int rows, std::uint32_t page = 1) {
  std::vector<TextItem> items;
  for (int r = 0; r < rows; ++r) {
    const float y = 700.0f - 14.0f * r;
    items.push_back(item("left column text " + std::to_string(r), 72, y, page, 10, 200));
    items.push_back(item("right column text " + std::to_string(r), 320, y, page, 10, 200));
  }
  return items;
}

TEST(DetectColumns, GutterAndGuards) {
  EXPECT_EQ(detect_columns(two_columns(10), 1, false).size(), 2u);  // 20 items
  // 19 items: one column whatever the gaps.
  auto few = two_columns(10);
  few.pop_back();
  EXPECT_EQ(detect_columns(few, 1, true).size(), 1u);
  EXPECT_TRUE(detect_columns(two_columns(10), 2, false).empty());
  // Stacked blocks, one above the other, are one column.
  std::vector<TextItem> stacked;
  for (int r = 0; r < 12; ++r) stacked.push_back(item("upper block text", 72, 700.0f - 14 * r, 1, 10, 200));
  for (int r = 0; r < 12; ++r) stacked.push_back(item("lower block text", 320, 400.0f - 14 * r, 1, 10, 200));
  EXPECT_EQ(detect_columns(stacked, 1, true).size(), 1u);
  // A column of bullets beside the list text is no column.
  std::vector<TextItem> bullets;
  for (int r = 0; r < 12; ++r) {
    bullets.push_back(item("\u2022", 72, 700.0f - 14 * r, 1, 10, 5));
    bullets.push_back(item("list item text that runs long", 100, 700.0f - 14 * r, 1, 10, 250));
  }
  EXPECT_EQ(detect_columns(bullets, 1, true).size(), 1u);
  // Two bulleted lists side by side: the white between the right list's
  // bullets and its text is no gutter.
  std::vector<TextItem> lists;
  for (int r = 0; r < 8; ++r) {
    lists.push_back(item("\u2022", 62, 700.0f - 14 * r, 1, 10, 4));
    lists.push_back(item("left item text that runs long", 74, 700.0f - 14 * r, 1, 10, 200));
    lists.push_back(item("\u2022", 314, 700.0f - 14 * r, 1, 10, 4));
    lists.push_back(item("right item text", 326, 700.0f - 14 * r, 1, 10, 180));
  }
  EXPECT_EQ(detect_columns(lists, 1, true).size(), 2u);
  // Nor is a margin of section numbers and bullets (numbered headings with
  // their lists); a margin of figures or of bare numbers (a line count)
  // still is.
  for (const auto& [marks, columns] : std::vector<std::pair<std::vector<std::string>, std::size_t>>{
           {{"1.1.1", "\u2022", "\u2022", "1.2.1", "\u2022", "2.", "3)", "1.2.0.1"}, 1u},
           {{"1.1", "\u2022", "\u2022", "1.2", "1.3", "\u2022", "2.1", "2.2"}, 1u},
           {{"1.5", "7.5", "2.25", "0.5", "12.5", "3.5", "9.75", "\u2022"}, 2u},
           {{"5", "10", "15", "20", "25", "30", "35", "40"}, 2u}}) {
    std::vector<TextItem> margin;
    for (int r = 0; r < 12; ++r) {
      margin.push_back(item(marks[r % marks.size()], 72, 700.0f - 14 * r, 1, 10, 12));
      margin.push_back(item("heading or item text that runs long", 100, 700.0f - 14 * r, 1, 10, 250));
    }
    EXPECT_EQ(detect_columns(margin, 1, true).size(), columns) << marks.front();
  }
}

// Two columns of small type, as on a sheet holding two pages: the gutter and
// the text narrow with the type, a larger type the same width apart is one
// column.
TEST(DetectColumns, NarrowColumnsOfSmallType) {
  struct Case {
    float size, width, gutter;
    std::size_t columns;
  } cases[] = {{3.7f, 94, 4.5f, 2}, {5.0f, 90, 6.0f, 2}, {10.0f, 94, 4.5f, 1}, {3.7f, 94, 2.0f, 1}};
  for (const auto& c : cases) {
    std::vector<TextItem> items;
    for (int r = 0; r < 30; ++r) {
      const float y = 700.0f - 1.2f * c.size * static_cast<float>(r);
      items.push_back(item("left column words", 324, y, 1, c.size, c.width));
      items.push_back(item("right column words", 324 + c.width + c.gutter, y, 1, c.size, c.width));
    }
    EXPECT_EQ(detect_columns(items, 1, false).size(), c.columns) << c.size << " " << c.gutter;
  }
}

// Three columns of running prose are columns; the same grid of short labels
// and figures is a table, and two columns are left to the text gutter.
TEST(ProseColumnBounds, RunningTextNotCells) {
  auto grid = [](int cols, const std::string& (*text)(int)) {
    std::vector<TextItem> items;
    for (int c = 0; c < cols; ++c) {
      for (int r = 0; r < 20; ++r)
        items.push_back(item(text(r), 42.0f + 175.0f * static_cast<float>(c), 700.0f - 11.0f * r, 1, 9, 160));
    }
    return items;
  };
  static const std::string prose[] = {"the tide fills the basin. Then the",
                                      "narrow channel drains it, and the",
                                      "survey records each hour. The pump"};
  auto prose_line = [](int r) -> const std::string& { return prose[r % 3]; };
  static const std::string cells[] = {"Station North", "1,250.00", "Basin level"};
  auto cell_line = [](int r) -> const std::string& { return cells[r % 3]; };
  auto bounds = [](const std::vector<TextItem>& items) {
    return prose_column_bounds(detect_columns(items, 1, false), items, 1);
  };
  EXPECT_EQ(bounds(grid(3, prose_line)).size(), 3u);
  EXPECT_TRUE(bounds(grid(3, cell_line)).empty());
  EXPECT_TRUE(bounds(grid(2, prose_line)).empty());
}

// Rules across the gutters between rows, or white bands across every column
// with the rows' cells on shared baselines, are a table's: sentences in its
// cells do not make it prose. A rule down a gutter is a column rule.
TEST(ProseColumnBounds, RulesAndRowBandsOutvoteSentences) {
  static const std::string prose[] = {"the tide fills the basin. Then the",
                                      "narrow channel drains it, and the",
                                      "survey records each hour. The pump"};
  // Rows of two lines each; `band` points of white between rows.
  auto rows = [](float band) {
    std::vector<TextItem> items;
    for (int c = 0; c < 3; ++c) {
      float y = 700;
      for (int r = 0; r < 20; ++r) {
        items.push_back(item(prose[r % 3], 42.0f + 175.0f * static_cast<float>(c), y, 1, 9, 160));
        y -= r % 2 == 1 ? 11.0f + band : 11.0f;
      }
    }
    return items;
  };
  auto bounds = [](const std::vector<TextItem>& items, const std::vector<PageShape>& rules) {
    return prose_column_bounds(detect_columns(items, 1, false), items, 1, rules);
  };
  const auto plain = rows(0);
  EXPECT_EQ(bounds(plain, {}).size(), 3u);
  std::vector<PageShape> across, down;
  for (int r = 1; r < 10; ++r) across.push_back({40, 700 - 22.0f * r + 8, 560, 700 - 22.0f * r + 8, 1});
  down = {{210, 480, 210, 710, 1}, {385, 480, 385, 710, 1}};
  EXPECT_TRUE(bounds(plain, across).empty());
  EXPECT_EQ(bounds(plain, down).size(), 3u);
  EXPECT_TRUE(bounds(rows(6), {}).empty());
  // Rules of another page say nothing of this one.
  for (auto& r : across) r.page = 2;
  EXPECT_EQ(bounds(plain, across).size(), 3u);
}

// Each limit of the row signal, from both sides: two rules across make
// rows and one does not; three white bands of one height do and two do
// not; and a rule or band with running prose of four lines or more on both
// sides (lines that open in lower case) is an article's, not a row's.
TEST(ProseColumnBounds, RowSignalLimits) {
  static const std::string lower[] = {"the tide fills the basin. Then the",
                                      "narrow channel drains it, and the",
                                      "survey records each hour. The pump"};
  static const std::string upper[] = {"The tide fills the basin. Then the",
                                      "Narrow channel drains it, and the",
                                      "Survey records each hour. The pump"};
  // 20 lines a column at an 11-point pitch, `band` points of white after
  // each line listed in `after` (1-based).
  auto page = [](const std::string* text, std::vector<int> after, float band) {
    std::vector<TextItem> items;
    for (int c = 0; c < 3; ++c) {
      float y = 700;
      for (int r = 1; r <= 20; ++r) {
        items.push_back(item(text[r % 3], 42.0f + 175.0f * static_cast<float>(c), y, 1, 9, 160));
        y -= 11.0f + (std::find(after.begin(), after.end(), r) != after.end() ? band : 0.0f);
      }
    }
    return items;
  };
  // Rules across the page half way between the lines after `after`.
  auto rules = [](std::vector<int> after) {
    std::vector<PageShape> out;
    for (const int r : after) {
      const float y = 700 - 11.0f * static_cast<float>(r) + 5.5f;
      out.push_back({40, y, 560, y, 1});
    }
    return out;
  };
  auto is_prose = [](const std::vector<TextItem>& items, const std::vector<PageShape>& shapes) {
    return prose_column_bounds(detect_columns(items, 1, false), items, 1, shapes).size() == 3;
  };
  const auto plain = page(lower, {}, 0);
  EXPECT_TRUE(is_prose(plain, rules({2})));
  EXPECT_FALSE(is_prose(plain, rules({2, 4})));
  EXPECT_TRUE(is_prose(page(lower, {2, 4}, 6), {}));
  EXPECT_FALSE(is_prose(page(lower, {2, 4, 6}, 6), {}));
  // Stretches of four running lines on both sides: an article's breaks.
  EXPECT_TRUE(is_prose(plain, rules({4, 8})));
  EXPECT_FALSE(is_prose(plain, rules({3, 6})));
  EXPECT_TRUE(is_prose(page(lower, {4, 8, 12}, 6), {}));
  EXPECT_FALSE(is_prose(page(lower, {3, 6, 9}, 6), {}));
  // Lines that open in capitals are no sentence running on.
  EXPECT_FALSE(is_prose(page(upper, {}, 0), rules({4, 8})));
  // A stretch runs on where half its lines after the first open in lower
  // case, not where fewer do (lines 7 to 10 between the rules after 5 and 10).
  auto mixed = [&](bool half) {
    std::vector<TextItem> items;
    for (int c = 0; c < 3; ++c) {
      for (int r = 1; r <= 20; ++r) {
        const bool low = r % 2 == 0 && (half || r != 8);
        const std::string& t = (low ? lower : upper)[r % 3];
        items.push_back(item(t, 42.0f + 175.0f * static_cast<float>(c), 711.0f - 11.0f * r, 1, 9, 160));
      }
    }
    return items;
  };
  EXPECT_TRUE(is_prose(mixed(true), rules({5, 10})));
  EXPECT_FALSE(is_prose(mixed(false), rules({5, 10})));
  // The two edges of a frame across the columns, with no column line
  // between them, are one break.
  auto framed = rules({2});
  framed.push_back({40, framed.front().y0 - 3, 560, framed.front().y0 - 3, 1});
  EXPECT_TRUE(is_prose(plain, framed));
}

// Two columns are alike where the narrower is 0.6 of the wider at least and
// half of each column's lines at least open flush at one x (within 3 points).
TEST(ColumnsAlike, WidthAndFlushShares) {
  struct Case {
    const char* what;
    float right;                // of the second column, from x 300
    std::vector<float> starts;  // of the second column's lines
    bool alike;
  };
  const Case cases[] = {
      {"flush and as wide", 500, {300, 300, 300, 300}, true},
      {"half the lines flush", 500, {300, 302, 330, 360}, true},
      {"three lines of seven flush", 500, {300, 301, 302, 320, 340, 360, 380}, false},
      {"0.6 of the other's width", 421, {300, 300, 300, 300}, true},
      {"0.55 of the other's width", 410, {300, 300, 300, 300}, false},
  };
  for (const auto& c : cases) {
    std::vector<TextItem> items;
    for (std::size_t k = 0; k < c.starts.size(); ++k) {
      const float y = 700 - 12.0f * static_cast<float>(k);
      items.push_back(item("the survey records", 50, y, 1, 10, 150));
      items.push_back(item("the tide", c.starts[k], y, 1, 10, 40));
    }
    std::vector<const TextItem*> ptrs;
    for (const auto& it : items) ptrs.push_back(&it);
    const ColumnBounds cols = {{50, 250}, {300, c.right}};
    EXPECT_EQ(columns_alike(cols, ptrs), c.alike) << c.what;
  }
}

TEST(DetectColumns, AtMostFourColumnsAndTheRegionsOfAPage) {
  std::vector<TextItem> six;
  for (int c = 0; c < 6; ++c) {
    for (int r = 0; r < 5; ++r) six.push_back(item("cell text", 72.0f + 90 * c, 700.0f - 14 * r, 1, 10, 60));
  }
  const auto cols = detect_columns(six, 1, false);
  ASSERT_EQ(cols.size(), 4u);  // the three strongest of five gutters, left to right
  EXPECT_LT(cols[0].second, cols[1].second);
  EXPECT_FLOAT_EQ(cols[0].first, 72.0f);
  const auto regions = analyze_layout(two_columns(10), 1, true);
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[0].kind, 1);
  EXPECT_TRUE(analyze_layout({}, 1, false).empty());
}

TEST(GroupMultiColumn, TitleFirstFooterLast) {
  auto items = two_columns(20);
  items.insert(items.begin(), item("A title running across both columns of the page", 72, 740, 1, 10, 448));
  items.push_back(item("A footer running across both columns of the page", 72, 60, 1, 10, 448));
  const auto cols = detect_columns(items, 1, false);
  ASSERT_EQ(cols.size(), 2u);
  const auto lines = group_multi_column(items, cols, 1, false, 0, false);
  ASSERT_EQ(lines.size(), 42u);
  EXPECT_EQ(lines.front().items[0].text.substr(0, 7), "A title");
  EXPECT_EQ(lines[1].items[0].text, "left column text 0");
  EXPECT_EQ(lines[21].items[0].text, "right column text 0");
  EXPECT_EQ(lines.back().items[0].text.substr(0, 8), "A footer");
}

// A float that interrupts the left column: the column's text below it is
// read in the column, before the right column, with the float in place; a
// footnote in smaller type at the column's foot is still read after the
// columns.
TEST(GroupMultiColumn, ColumnGoesOnBelowAFloat) {
  std::vector<TextItem> items;
  for (int r = 0; r < 30; ++r) {
    const float y = 700.0f - 12.0f * static_cast<float>(r);
    items.push_back(item("right text " + std::to_string(r), 320, y, 1, 10, 200));
    if (r < 10) items.push_back(item("upper text " + std::to_string(r), 72, y, 1, 10, 200));
    if (r >= 16) items.push_back(item("lower text " + std::to_string(r), 72, y, 1, 10, 200));
  }
  items.push_back(item("Table 1 row", 72, 560, 1, 10, 150));
  items.push_back(item("Table 2 row", 72, 548, 1, 10, 150));
  items.push_back(item("A footnote in small type", 72, 300, 1, 7, 150));
  items.push_back(item("and its second line", 72, 291, 1, 7, 150));
  const ColumnBounds cols = {{72, 300}, {300, 520}};
  const auto got = texts(group_multi_column(items, cols, 1, false, 0, false));
  auto at = [&](const std::string& t) { return std::find(got.begin(), got.end(), t) - got.begin(); };
  EXPECT_LT(at("upper text 9"), at("Table 1 row"));
  EXPECT_LT(at("Table 2 row"), at("lower text 16"));
  EXPECT_LT(at("lower text 29"), at("right text 0"));
  EXPECT_GT(at("A footnote in small type"), at("right text 29"));
  EXPECT_EQ(got.size(), 30u + 10u + 14u + 4u);
}

TEST(GroupMultiColumn, ShortColumnsReadRowByRow) {
  const auto items = two_columns(3);
  const ColumnBounds cols = {{72, 300}, {300, 520}};
  auto lines = group_multi_column(items, cols, 1, false, 0, false);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(texts(lines)[0], "left column text 0|right column text 0");
  lines = group_multi_column(items, cols, 1, true, 0, false);
  EXPECT_EQ(lines.size(), 6u);
}

TEST(RowSpacingStats, LongBalancedColumns) {
  std::vector<TextLine> a(20), b(25);
  for (std::size_t i = 0; i < a.size(); ++i) a[i].y = 700.0f - 14 * i;
  for (std::size_t i = 0; i < b.size(); ++i) b[i].y = 701.0f - 12 * i;
  EXPECT_TRUE(row_spacing_stats({a, b}, {{0, 200}, {200, 400}}));
  EXPECT_FALSE(row_spacing_stats({a}, {{0, 200}}));
}

TEST(ReadingOrder, TwoColumnPageReadsColumnByColumnAndPagesInOrder) {
  auto items = two_columns(25, 2);
  auto first = two_columns(25, 1);
  items.insert(items.end(), first.begin(), first.end());
  const auto lines = reading_order(items, {}, {}, {}, {}, false);
  ASSERT_EQ(lines.size(), 100u);
  EXPECT_EQ(lines[0].page, 1u);
  EXPECT_EQ(lines[0].items[0].text, "left column text 0");
  EXPECT_EQ(lines[24].items[0].text, "left column text 24");
  EXPECT_EQ(lines[25].items[0].text, "right column text 0");
  EXPECT_EQ(lines[50].page, 2u);
  EXPECT_TRUE(reading_order({}, {}, {}, {}, {}, true).empty());
}

// A page in two columns whose left column holds listing lines too long to
// wrap, run on over the gutter under the right column's lines: read column
// by column, each such line (and the run set on right after it) in the
// left one. A proportional line across the gutter, more such lines than a
// quarter of the column's, or columns level with each other (a table's
// rows) keep the page from reading as two columns.
TEST(ReadingOrder, ListingLinesOverTheGutterStayInTheirColumn) {
  struct Case {
    const char* what;
    std::vector<int> over;  // left rows run on over the gutter
    bool listing;           // those rows are set in a monospace face
    float right_drop;       // the right column's baselines below the left's
    bool columns;
    bool words_after = false;  // the rows go on in words past the gutter: they could have broken
  };
  for (const Case& c : std::vector<Case>{{"one listing line", {8}, true, 7, true},
                                         {"two listing lines", {3, 12}, true, 7, true},
                                         {"a proportional line", {8}, false, 7, false},
                                         {"six of twenty", {1, 4, 7, 10, 13, 16}, true, 7, false},
                                         {"level rows", {8}, true, 0, false},
                                         {"a line with words after the edge", {8}, true, 7, false, true}}) {
    // A line runs on over the gutter where a word too long to break (a
    // URL) will not fit its column.
    const auto left_text = [&](int r, bool over) {
      if (!over) return "left " + std::to_string(r);
      return c.words_after ? "left " + std::to_string(r) + " = more + words + here"
                           : "https://cdn.example.net/npm/left-" + std::to_string(r) + "/dist/index.min.js";
    };
    std::vector<TextItem> items;
    for (int r = 0; r < 20; ++r) {
      const bool over = std::find(c.over.begin(), c.over.end(), r) != c.over.end();
      TextItem left = item(left_text(r, over), 72, 700.0f - 14.0f * r, 1, 10, over ? 300 : 200);
      if (over) left.monospace = c.listing ? 1 : 0;
      items.push_back(left);
      if (over && c.listing) {
        TextItem quote = item("';", 372, left.y, 1, 10, 12);
        quote.monospace = 1;
        items.push_back(quote);
      }
      items.push_back(item("right " + std::to_string(r), 320, 700.0f - c.right_drop - 14.0f * r, 1, 10, 200));
    }
    const auto t = texts(reading_order(items, {}, {}, {}, {}, false));
    std::vector<std::string> down;
    for (int r = 0; r < 20; ++r) {
      const bool over = std::find(c.over.begin(), c.over.end(), r) != c.over.end();
      down.push_back(left_text(r, over) + (over && c.listing ? "|';" : ""));
    }
    for (int r = 0; r < 20; ++r) down.push_back("right " + std::to_string(r));
    EXPECT_EQ(t == down, c.columns) << c.what << ": " << ::testing::PrintToString(t);
  }
}

// A left-to-right line whose right-to-left words stand as runs of their own
// (each word its own marked content) reads those runs from the right; one
// such word, or items out of place, stay as they are.
TEST(ReadingOrder, RightToLeftWordRunsOfALeftToRightLineReadFromTheRight) {
  const auto run = [](const char* text, float x, float width) {
    TextItem it;
    it.text = text;
    it.x = x;
    it.width = width;
    it.font_size = 15.8f;
    return it;
  };
  const auto order = [](const std::vector<TextItem>& items) {
    std::string t;
    for (const auto& it : items) t += (t.empty() ? "" : "|") + it.text;
    return t;
  };
  std::vector<TextItem> persian = {run("زخمی", 63, 36.4f), run("و", 102.4f, 9.4f), run("کشته", 114.8f, 36.4f),
                                   run("Ucrania", 315, 60)};
  apply_rtl_reading_order(persian, false);
  EXPECT_EQ(order(persian), "کشته|و|زخمی|Ucrania");
  std::vector<TextItem> english = {run("The", 0, 25), run("word", 30, 30), run("שלום", 65, 30),
                                   run("here", 100, 30)};
  apply_rtl_reading_order(english, false);
  EXPECT_EQ(order(english), "The|word|שלום|here");
  std::vector<TextItem> placed = {run("زخمی", 63, 36.4f), run("کشته", 114.8f, 36.4f), run("و", 102.4f, 9.4f)};
  apply_rtl_reading_order(placed, false);
  EXPECT_EQ(order(placed), "زخمی|کشته|و");
}

TEST(ReadingOrder, TitleBandAboveColumns) {
  auto items = two_columns(25);
  items.insert(items.begin(), item("Short title", 250, 760, 1, 18, 100));
  const auto lines = reading_order(items, {{1, 0.3f}}, {}, {}, {}, false);
  ASSERT_EQ(lines.size(), 51u);
  EXPECT_EQ(lines[0].items[0].text, "Short title");
  EXPECT_EQ(lines[0].join_reference, 0.3f);
  EXPECT_EQ(lines[1].items[0].text, "left column text 0");
}

// A short page set in two columns (too few lines for the column finder's
// prose test) reads down its left column, then its right one; a table's
// level rows and a page whose lines cross the middle keep their rows.
TEST(ReadingOrder, ShortPageInTwoColumnsReadsDownEachColumn) {
  struct Case {
    const char* name;
    std::vector<TextItem> items;
    std::vector<std::string> want;
  };
  // A README's only page as Chromium sets it in two balanced columns: the
  // title's two lines stand near the right column's code lines, and both
  // columns' second headings stand level.
  std::vector<TextItem> columns = {item("Gulp plugin for pug-", 57, 730, 1, 20, 204),
                                   item("lint", 57, 702, 1, 20, 36),
                                   item("gulp.task('default', function () {", 312, 760, 1, 8, 200),
                                   item("return gulp", 324, 746, 1, 8, 63),
                                   item(".src('views/*.jade')", 335, 733, 1, 8, 114),
                                   item(".pipe(puglint());", 335, 719, 1, 8, 97),
                                   item("});", 312, 706, 1, 8, 17),
                                   item("Usage", 57, 660, 1, 13, 44),
                                   item("Configuration", 309, 660, 1, 13, 105),
                                   item("var gulp = require('gulp'),", 60, 631, 1, 8, 154),
                                   item("puglint = require('gulp-pug-lint');", 71, 618, 1, 8, 201),
                                   item("Plugin will read .pug-lintrc file.", 309, 634, 1, 10, 149)};
  std::vector<TextItem> table;
  for (int r = 0; r < 6; ++r) {
    const float y = 760.0f - 16.0f * r;
    table.push_back(item("key " + std::to_string(r), 57, y, 1, 10, 60));
    table.push_back(item("value " + std::to_string(r), 310, y, 1, 10, 120));
  }
  std::vector<TextItem> crossing;
  crossing.push_back(item("Report", 57, 760, 1, 10, 60));
  crossing.push_back(item("2024-01-05", 480, 760, 1, 10, 60));
  for (int r = 0; r < 5; ++r)
    crossing.push_back(item("a full line " + std::to_string(r), 57, 740.0f - 14.0f * r, 1, 10, 480));
  const Case cases[] = {
      {"columns",
       columns,
       {"Gulp plugin for pug-", "lint", "Usage", "var gulp = require('gulp'),",
        "puglint = require('gulp-pug-lint');", "gulp.task('default', function () {", "return gulp",
        ".src('views/*.jade')", ".pipe(puglint());", "});", "Configuration",
        "Plugin will read .pug-lintrc file."}},
      {"level table rows",
       table,
       {"key 0|value 0", "key 1|value 1", "key 2|value 2", "key 3|value 3", "key 4|value 4",
        "key 5|value 5"}},
      {"lines across the middle",
       crossing,
       {"Report|2024-01-05", "a full line 0", "a full line 1", "a full line 2", "a full line 3",
        "a full line 4"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(texts(reading_order(c.items, {}, {}, {}, {}, false)), c.want) << c.name;
}

}  // namespace
}  // namespace pagesift::layout
