// Tables ruled only under their header row, on synthetic pages: where such a
// table ends, and the shapes that are not one.
#include <gtest/gtest.h>

#include "heur_items.h"
#include "tables/header_rule_tables.h"

namespace pagesift::tables {
namespace {

using testing_heur::item;
using Rows = std::vector<std::vector<std::string>>;

struct Page {
  std::vector<TextItem> items;
  std::vector<SegmentLine> lines;
};

// A two-column table in 12 pt: header at 700, its rule at 695, rows 20 apart.
Page base_page() {
  Page p;
  for (auto [text, x, y] : {std::tuple{"Key", 72.0f, 700.0f},
                            {"Value", 200.0f, 700.0f},
                            {"alpha", 72.0f, 680.0f},
                            {"one", 200.0f, 680.0f},
                            {"beta", 72.0f, 660.0f},
                            {"two", 200.0f, 660.0f}})
    p.items.push_back(item(text, x, y, 0, 12));
  // The rule runs from 67 to 460, past the text on both sides, and lies 5 under the header.
  p.lines.push_back({67, 695, 460, 695, 1});
  return p;
}

struct Case {
  const char* name;
  // A plain function pointer: a lambda converts to it only if it captures nothing, so a case can
  // change nothing but the page it is given.
  void (*change)(Page&);
  Rows want;                  // empty: no table
  std::size_t cut_words = 0;  // words cut over two lines: two items, one word
};

// The untouched base table. A case that adds something and still wants this result says that the
// addition stays out.
const Rows kPlain = {{"Key", "Value"}, {"alpha", "one"}, {"beta", "two"}};

// Taking the array by reference keeps its length, so no case count has to be maintained by hand.
template <std::size_t N>
void expect_cases(const Case (&cases)[N]) {
  for (const auto& c : cases) {
    // Each case gets a fresh page, so edits do not add up from one to the next.
    Page p = base_page();
    c.change(p);
    const auto found = detect_header_rule_tables(p.items, p.lines, 1);
    if (c.want.empty()) {
      EXPECT_TRUE(found.tables.empty()) << c.name;
      continue;
    }
    // A failed assertion returns from this function, so the cases after it do not run. The
    // streamed name tells which one stopped it.
    ASSERT_EQ(found.tables.size(), 1u) << c.name;
    EXPECT_EQ(found.tables[0].cells, c.want) << c.name;
    // Only the header's own rule may be claimed, also in the cases that add further rules to the
    // page.
    EXPECT_EQ(found.used_lines, std::vector<std::size_t>{0}) << c.name;
    // Only the table's own items are claimed.
    std::size_t claimed = 0;
    // Each word stands for one item, counted as spaces plus one: "two more" is 2 and an empty cell
    // is 0, so the plain table gives 6.
    for (const auto& row : c.want)
      for (const auto& cell : row)
        claimed += cell.empty() ? 0 : std::count(cell.begin(), cell.end(), ' ') + 1;
    EXPECT_EQ(found.tables[0].item_indices.size(), claimed + c.cut_words) << c.name;
  }
}

TEST(HeaderRuleTables, WhereTheTableEnds) {
  const Case cases[] = {
      {"plain", [](Page&) {}, kPlain},
      {"a wrapped cell joins its row at the closer pitch",
       [](Page& p) { p.items.push_back(item("more", 200, 646, 0, 12)); },
       {{"Key", "Value"}, {"alpha", "one"}, {"beta", "two more"}}},
      {"one row wrapped over every line the page has left",
       [](Page& p) {
         // Drops the second row, so the lines at 680, 666 and 652 are all 14 apart and no wider
         // row pitch is left to compare them with.
         p.items.resize(4);
         p.items.push_back(item("more", 200, 666, 0, 12));
         p.items.push_back(item("lines", 200, 652, 0, 12));
       },
       {{"Key", "Value"}, {"alpha", "one more lines"}}},
      {"lines at one closer pitch, each filling the row, are rows",
       [](Page& p) {
         // The same 14 spacing as in the wrapped case above, but here each line has text in both
         // columns, which makes it a row.
         p.items[4].y = p.items[5].y = 666;
         p.items.push_back(item("gamma", 72, 652, 0, 12));
         p.items.push_back(item("three", 200, 652, 0, 12));
       },
       {{"Key", "Value"}, {"alpha", "one"}, {"beta", "two"}, {"gamma", "three"}}},
      {"prose under the table crosses the column gap",
       [](Page& p) {
         // It sits 20 under the last row, the table's own pitch, so distance does not keep it out.
         // Its width does: it runs from 72 to 452, over the gap before the column at 200.
         p.items.push_back(item("A sentence across the whole width of the table.", 72, 640, 380, 12));
       },
       kPlain},
      {"a short line set apart by a gap stays out",
       [](Page& p) { p.items.push_back(item("See below.", 72, 625, 0, 12)); }, kPlain},
      {"a line in the table's type but larger (a heading) stays out",
       [](Page& p) { p.items.push_back(item("Next", 72, 640, 0, 16)); }, kPlain},
      {"an indented list marker ends the table",
       [](Page& p) {
         // The marker at 84 and its text at 108 both lie between the column starts at 72 and 200,
         // one row pitch below the table.
         p.items.push_back(item("\u2022", 84, 640, 4, 12));
         p.items.push_back(item("item", 108, 640, 0, 12));
       },
       kPlain},
      {"an indented letter marker ends the table",
       [](Page& p) {
         // The starts are those of the bullet case, so this one turns on reading "b." as a marker.
         p.items.push_back(item("b.", 84, 640, 0, 12));
         p.items.push_back(item("item", 108, 640, 0, 12));
       },
       kPlain},
      {"an indented roman numeral marker ends the table",
       [](Page& p) {
         p.items.push_back(item("iv.", 84, 640, 0, 12));
         p.items.push_back(item("item", 108, 640, 0, 12));
       },
       kPlain},
      {"a cell's last word and its stop alone on the wrapped line stay in the row",
       [](Page& p) { p.items.push_back(item("now.", 200, 646, 0, 12)); },
       {{"Key", "Value"}, {"alpha", "one"}, {"beta", "two now."}}},
      {"the next table's header over its own rule ends it",
       [](Page& p) {
         // This header stands 5 above its own rule, just as 700 stands over 695. The second rule
         // must not appear among the used lines.
         p.items.push_back(item("Code", 72, 610, 0, 12));
         p.items.push_back(item("Text", 200, 610, 0, 12));
         p.lines.push_back({67, 605, 460, 605, 1});
       },
       kPlain},
      // A row left blank sets the rows under it a row further down.
      {"rows under a blank row stay in the table",
       [](Page& p) {
         // From 660 to 620 is 40, two pitches of 20, and the next row follows at the normal 20.
         p.items.push_back(item("gamma", 72, 620, 0, 12));
         p.items.push_back(item("three", 200, 620, 0, 12));
         p.items.push_back(item("delta", 72, 600, 0, 12));
         p.items.push_back(item("four", 200, 600, 0, 12));
       },
       {{"Key", "Value"}, {"alpha", "one"}, {"beta", "two"}, {"gamma", "three"}, {"delta", "four"}}},
      {"a paragraph a blank row's space under the table stays out",
       [](Page& p) {
         // The same heights as the rows under a blank row, but with text in the first column only.
         p.items.push_back(item("See the notes", 72, 620, 0, 12));
         p.items.push_back(item("below.", 72, 600, 0, 12));
       },
       kPlain},
      {"a row set apart but lined up with the columns is left to other readers",
       [](Page& p) {
         // A gap of 30 fits neither one pitch of 20 nor the 40 of a blank row. The whole table is
         // refused here, not cut off after the second row.
         p.items.push_back(item("gamma", 72, 630, 0, 12));
         p.items.push_back(item("three", 200, 630, 0, 12));
       },
       {}},
      {"a rule over the header too draws a grid",
       [](Page& p) {
         // Together with the rule at 695 this encloses the header at 700 from above and below.
         p.lines.push_back({67, 714, 460, 714, 1});
       },
       {}},
      // Writer draws a strike-through as a line across the words.
      {"a line through a struck cell's words rules off no row",
       [](Page& p) {
         // The line covers the word exactly, from 200 to 245, and runs 4 above its baseline. The
         // flag set on the item is what lets the detector ignore it.
         p.items[5] = item("two", 200, 660, 45, 12);
         p.items[5].strikethrough = true;
         p.lines.push_back({200, 664, 245, 664, 1});
       },
       kPlain},
      {"the same line through words not struck through rules off a row",
       [](Page& p) {
         // The same item and line as in the case above but without the flag, so the line counts as
         // a rule and the table is refused.
         p.items[5] = item("two", 200, 660, 45, 12);
         p.lines.push_back({200, 664, 245, 664, 1});
       },
       {}},
      {"a rule between rows under struck words still rules them off",
       [](Page& p) {
         p.items[5] = item("two", 200, 660, 45, 12);
         p.items[5].strikethrough = true;
         // This line spans the table from 67 to 460 between the rows at 680 and 660, so the
         // strike-through flag does not excuse it.
         p.lines.push_back({67, 671, 460, 671, 1});
       },
       {}},
      {"a vertical rule through the table draws a grid",
       [](Page& p) {
         // It stands at 190, between the two columns, and reaches from below the last row to above
         // the header.
         p.lines.push_back({190, 650, 190, 712, 1});
       },
       {}},
      {"a header of one piece (a heading over a rule) is no header",
       [](Page& p) {
         // Erasing "Value" moves every later item down one index. Item 0 is then the only piece
         // left over the rule.
         p.items.erase(p.items.begin() + 1);
         p.items[0].text = "Installation notes";
         p.items[0].width = 110;
       },
       {}},
      {"an empty corner cell makes a column of its own",
       [](Page& p) {
         // The header and its cells move right to 110, and new cells from 72 to 102 fill the space
         // under the empty corner. The rule starting at 67 covers that space too.
         p.items[0].text = "Name";
         p.items[0].x = 110;
         p.items[2].x = p.items[4].x = 110;
         p.items.push_back(item("first", 72, 680, 30, 12));
         p.items.push_back(item("second", 72, 660, 30, 12));
       },
       {{"", "Name", "Value"}, {"first", "alpha", "one"}, {"second", "beta", "two"}}},
      {"under an empty corner, pieces that cross the header's columns end the table",
       [](Page& p) {
         // "apart" runs from 118 to 158 and so crosses 150, where the "Key" column starts.
         p.items[0].x = 150;
         p.items[2].x = p.items[4].x = 150;
         p.items.push_back(item("Stacked", 72, 680, 40, 12));
         p.items.push_back(item("apart", 118, 680, 40, 12));
       },
       {}},
      {"a rule over the row above the header rules every row",
       [](Page& p) {
         // At 28 above the header this is twice as far up as the rule of the grid case, and it
         // still rules the table out.
         p.lines.push_back({67, 728, 460, 728, 1});
       },
       {}},
      {"a table far in from its rule's start, with nothing in the corner's column, is not read",
       [](Page& p) {
         // The first column now starts 73 right of the rule's start, and no item stands in the
         // space between, unlike in the empty corner case.
         for (std::size_t i : {0, 2, 4}) {
           p.items[i].x = 140;
           p.items[i].width = 20;
         }
       },
       {}},
      {"a first column set flush right far in from the rule's start is no empty corner",
       [](Page& p) {
         // The header spans 140 to 160 and its cells 130 to 160: the left edges differ, but the
         // shared right edge keeps them in one column.
         p.items[0].x = 140;
         p.items[0].width = 20;
         p.items[2].x = p.items[4].x = 130;
         p.items[2].width = p.items[4].width = 30;
       },
       kPlain},
      {"a flush-right first column shown by a later row than the first",
       [](Page& p) {
         // The first row has the header's own edges and shows nothing about alignment. Only the
         // second row, from 130 to 160, reveals that the column is flush right.
         p.items[0].x = p.items[2].x = 140;
         p.items[0].width = p.items[2].width = 20;
         p.items[4].x = 130;
         p.items[4].width = 30;
       },
       kPlain},
      {"a header cell over blank cells keeps its column",
       [](Page& p) { p.items.push_back(item("Notes", 330, 700, 0, 12)); },
       {{"Key", "Value", "Notes"}, {"alpha", "one", ""}, {"beta", "two", ""}}},
      {"one column lined up beside a header cell over nothing is no table",
       [](Page& p) {
         p.items[3].text = p.items[5].text = "";
         p.items.resize(6);
         // The higher index goes first, so that index 3 still names the first row's value. "Key",
         // "Value", "alpha" and "beta" remain.
         p.items.erase(p.items.begin() + 5);
         p.items.erase(p.items.begin() + 3);
       },
       {}},
      {"a header standing out past the rule is no header", [](Page& p) { p.lines[0].x1 = 215; }, {}},
      {"a figure under a figure starts a row, wrapped or not",
       [](Page& p) {
         p.items[3].text = "12";
         p.items[4].y = p.items[5].y = 646;
         p.items[5].text = "7";
         // "continued" has no figure beside it and joins "alpha". The "3" is just as close under
         // the "7", yet figure under figure opens a row with a blank key.
         p.items.push_back(item("continued", 72, 666, 0, 12));
         p.items.push_back(item("3", 200, 632, 0, 12));
       },
       {{"Key", "Value"}, {"alpha continued", "12"}, {"beta", "7"}, {"", "3"}}},
      // Writer breaks a figure too wide for its column inside its digits.
      {"a figure cut where its column ran out goes on in its row",
       [](Page& p) {
         // The pieces join without spaces: "71,1", "77,8" and "01" give 71,177,801, and "2,14",
         // "9,46" and "7" give 2,149,467. Each figure is one word from three items, so the two of
         // them add 4 to the expected item count.
         p.items[3].text = "71,1";
         p.items.push_back(item("77,8", 200, 666, 0, 12));
         p.items.push_back(item("01", 200, 652, 0, 12));
         for (std::size_t i : {4, 5}) p.items[i].y = 632;
         p.items[5].text = "2,14";
         p.items.push_back(item("9,46", 200, 618, 0, 12));
         p.items.push_back(item("7", 200, 604, 0, 12));
       },
       {{"Key", "Value"}, {"alpha", "71,177,801"}, {"beta", "2,149,467"}},
       4},
      {"decimal commas under each other are rows",
       [](Page& p) {
         // Spaced 14 apart like the pieces of a cut figure, but "3,5" and "2,7" are each complete,
         // so the second gets its own row with a blank key.
         p.items[3].text = "3,5";
         p.items.push_back(item("2,7", 200, 666, 0, 12));
         for (std::size_t i : {4, 5}) p.items[i].y = 646;
       },
       {{"Key", "Value"}, {"alpha", "3,5"}, {"", "2,7"}, {"beta", "two"}}},
      {"a word under a figure is its wrapped line",
       [](Page& p) {
         // The layout of the earlier figure case with "each" in place of "3": the word joins the
         // "7" above it.
         p.items[3].text = "12";
         p.items[4].y = p.items[5].y = 646;
         p.items[5].text = "7";
         p.items.push_back(item("continued", 72, 666, 0, 12));
         p.items.push_back(item("each", 200, 632, 0, 12));
       },
       {{"Key", "Value"}, {"alpha continued", "12"}, {"beta", "7 each"}}},
      // An emoji is drawn wider than the advance Writer centred it by.
      {"a mark a little off its header's centre is centred on it",
       [](Page& p) {
         // The mark's centre is 211.7 + 5 = 216.7, which is 1.7 off the header's 215 and still
         // counts as centred.
         p.items[1].width = 30;  // centre 215
         p.items[3] = item("\u2611", 211.7f, 680, 10, 12);
         p.items[5] = item("\u2611", 211.7f, 660, 10, 12);
       },
       {{"Key", "Value"}, {"alpha", "\u2611"}, {"beta", "\u2611"}}},
      {"a column a quarter em off its header's centre lines up with nothing",
       [](Page& p) {
         // The centre is now 218.5, so 3.5 off, more than the 3 that a quarter of 12 pt makes.
         p.items[1].width = 30;
         p.items[3] = item("\u2611", 213.5f, 680, 10, 12);
         p.items[5] = item("\u2611", 213.5f, 660, 10, 12);
       },
       {}},
      {"two hundred rules elsewhere on the page leave the table",
       [](Page& p) {
         // With the header's rule this makes exactly 200. They lie right of the table, from 500 to
         // 560, so only their number could matter.
         for (int k = 0; k < 199; ++k) p.lines.push_back({500, 100.0f + k, 560, 100.0f + k, 1});
       },
       kPlain},
      {"more rules than that draw a form or a drawing, for the other readers",
       [](Page& p) {
         // One more than in the case above, 201 in all, is enough to have the page refused.
         for (int k = 0; k < 200; ++k) p.lines.push_back({500, 100.0f + k, 560, 100.0f + k, 1});
       },
       {}},
  };
  expect_cases(cases);
}

// A header wrapped over lines set at the cells' own pitch, over rows that
// do not wrap, is one header row.
TEST(HeaderRuleTables, HeaderWrappedOverLines) {
  const Case cases[] = {
      {"the header's lines above it at a closer pitch than the rows",
       [](Page& p) {
         // The lines at 714 and 728 are 14 apart over rows 20 apart. They are added bottom line
         // first and right before left, so the cell order must come from the positions.
         p.items.push_back(item("Measured", 200, 714, 0, 12));
         p.items.push_back(item("Item", 72, 714, 0, 12));
         p.items.push_back(item("The", 72, 728, 0, 12));
       },
       {{"The Item Key", "Measured Value"}, {"alpha", "one"}, {"beta", "two"}}},
      {"a line above no closer than the rows are stays out",
       [](Page& p) {
         // The rows are now 18 apart and the added line is 17 above the header: one point closer
         // is not enough to make it part of the header.
         p.items[2].y = p.items[3].y = 682;
         p.items[4].y = p.items[5].y = 664;
         p.items.push_back(item("Measured", 200, 717, 0, 12));
       },
       kPlain},
      {"a line above farther than a line's spacing stays out",
       [](Page& p) {
         p.items[2].y = p.items[3].y = 674;
         p.items[4].y = p.items[5].y = 648;
         p.items.push_back(item("Measured", 200, 720, 0, 12));
       },
       kPlain},
      {"a line above across the columns' gap stays out",
       [](Page& p) { p.items.push_back(item("A sentence over the whole table.", 72, 714, 380, 12)); },
       kPlain},
  };
  expect_cases(cases);
}

}  // namespace
}  // namespace pagesift::tables
