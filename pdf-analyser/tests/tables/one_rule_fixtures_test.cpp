// Word tables ruled only under their header, exported untagged by Writer,
// Calc and gnumeric prints, a slide's table and groff tbl tables, through the whole
// road and read back with our own Markdown parser: the cells of every
// table, and the headings and list items around them.
#include <gtest/gtest.h>

#include <algorithm>

#include <markdown_parser/markdown_parser.h>

#include "pagesift/analyser.h"
#include "support/layout_items.h"
#include "support/pdf_builder.h"

namespace pagesift::tables {
namespace {

using Rows = std::vector<std::vector<std::string>>;

struct ReadBack {
  std::vector<Rows> tables;
  testing::Outline outline;
  std::string markdown;
};

ReadBack read_back(const std::string& name) {
  ReadBack out;
  const auto r = process_pdf(testing::as_bytes(testing::fixture("tables/" + name)));
  if (!r || !r->markdown) return out;
  out.markdown = *r->markdown;
  out.outline = testing::outline(out.markdown);
  mdp::NodeArena arena;
  mdp::ParserOptions options;
  options.table = true;
  const mdp::NodeId doc = mdp::parse_markdown_document(arena, out.markdown, options);
  for (mdp::NodeId n = arena[doc].first_child; n != mdp::kNoNode; n = arena[n].next_sibling) {
    if (arena[n].kind != mdp::NodeKind::Table) continue;
    auto& t = out.tables.emplace_back();
    for (mdp::NodeId r = arena[n].first_child; r != mdp::kNoNode; r = arena[r].next_sibling) {
      auto& row = t.emplace_back();
      for (mdp::NodeId c = arena[r].first_child; c != mdp::kNoNode; c = arena[c].next_sibling)
        row.push_back(testing::inline_text(arena, c));
    }
  }
  return out;
}

struct Case {
  const char* file;
  std::vector<Rows> tables;
  std::size_t headings = 1;  // the title's
};

TEST(OneRuleTables, EveryShapeKeepsItsCells) {
  // One sheet, printed by Calc and by gnumeric.
  const Rows orders = {{"Order", "Customer", "Date", "Unit price", "Total"},
                       {"A-1001", "Harbour Books", "2026-03-02", "12.50", "250.00"},
                       {"A-1002", "Mill Lane Bakery", "2026-03-05", "4.75", "95.00"},
                       {"A-1003", "North Cycles", "2026-03-09", "120.00", "480.00"},
                       {"A-1004", "Quayside Cafe", "2026-03-12", "3.20", "64.00"},
                       {"A-1005", "Riverside Garage", "2026-03-15", "45.00", "900.00"}};
  const std::vector<Case> cases = {
      // Row labels wrapping onto two and three lines beside right-aligned figures.
      {"docx_wrapped_labels.pdf",
       {{{"Region", "2024", "2025", "Change"},
         {"Northern coastal districts and the islands", "1,204", "1,388", "15.3"},
         {"Central plain", "2,310", "2,295", "-0.6"},
         {"Mountain valleys of the south west including the border towns", "845", "910", "7.7"},
         {"Capital city", "5,120", "5,402", "5.5"},
         {"Eastern river delta and its market towns", "1,675", "1,702", "1.6"}}}},
      // Times beside events that wrap in the second column.
      {"docx_event_log.pdf",
       {{{"Time", "Event"},
         {"08:15", "The team met at the hangar and checked the weather."},
         {"09:40", "Fuelling began."},
         {"10:05", "A valve on the second stage showed a small leak, fixed within twenty minutes."},
         {"11:30", "Launch."},
         {"12:10", "First signals from the satellite reached the ground station."},
         {"13:00", "The press office issued its statement."}}}},
      // A right-aligned column of numbers and words just left of a left-aligned one.
      {"docx_right_aligned.pdf",
       {{{"Article", "On hand", "Unit", "Reorder"},
         {"Hinges", "1,250", "piece", "weekly"},
         {"Brackets", "none", "pair", "300"},
         {"Screws, wood", "18,400", "box", "5,000"},
         {"Wall plugs", "9", "bag", "monthly"},
         {"Washers", "740", "piece", "1,000"}}}},
      // Header cells set at the foot of their row, wrapping above it: two in
      // the first table, one in the second.
      {"docx_foot_headers.pdf",
       {{{"Course", "Length in days", "Places offered per session", "Price"},
         {"First aid", "2", "12", "180"},
         {"Fire safety", "1", "20", "95"},
         {"Forklift driving", "3", "6", "420"},
         {"Manual handling", "1", "15", "80"}},
        {{"Room", "Floor", "Seats available", "Rate"},
         {"Hall", "Ground", "40", "60"},
         {"Studio", "First", "12", "25"},
         {"Attic", "Second", "8", "15"}}}},
      // Rows of four-line cells, a denser two-column list further down the page.
      {"docx_tall_cells.pdf",
       {{{"Room", "Description", "Seats"},
         {"Garden room",
          "A bright room on the ground floor that opens onto the garden, with a large table, a projector, a "
          "whiteboard and a small kitchen in the corner for tea and coffee during long meetings.",
          "24"},
         {"Library",
          "A quiet room on the first floor lined with shelves of reference books, with four reading desks, "
          "two "
          "armchairs and a printer that members may use for a small fee per page.",
          "10"},
         {"Workshop",
          "A large room in the basement with benches, hand tools, a pillar drill and a dust extractor, "
          "booked "
          "by the hour by the woodworking group and by members who have passed the induction.",
          "16"}},
        {{"Monday", "Call the office"},
         {"Tuesday", "Write to the secretary"},
         {"Wednesday", "Ask at the desk"},
         {"Thursday", "Use the form on the board"},
         {"Friday", "Leave a note in the book"},
         {"Saturday", "Ask the caretaker"},
         {"Sunday", "Send a message"}}}},
      // A table with a bulleted list right under it.
      {"docx_table_and_list.pdf",
       {{{"Branch", "Opens", "Closes"},
         {"High Street", "08:00", "18:00"},
         {"Station", "07:00", "20:00"},
         {"Market Square", "09:00", "17:30"},
         {"Harbour", "10:00", "16:00"}}}},
      // A Calc print: prices right-aligned under left-aligned headers.
      {"calc_orders.pdf", {orders}, 0},
      // The same sheet printed by gnumeric, which clips each full cell's
      // text to its cell: a date less than a space after the name beside
      // it, a header word almost touching the next.
      {"gnumeric_orders.pdf", {orders}, 0},
      // A slide's table, its header row in white on a dark fill.
      {"impress_table.pdf",
       {{{"Quarter", "Visitors", "Sales", "Margin"},
         {"Q1", "1,200", "34,500", "12.5"},
         {"Q2", "1,450", "41,200", "13.1"},
         {"Q3", "1,380", "39,800", "12.9"},
         {"Q4", "1,710", "48,900", "14.2"}}}},
      // Words Writer breaks at the edge of a narrow column, without a hyphen.
      {"docx_broken_word.pdf",
       {{{"Module", "Area", "Credits"},
         {"Introduction", "Telecommunication", "20"},
         {"Networks", "Communication", "15"},
         {"Signals", "Instrumentation", "15"},
         {"Project", "Management", "10"}}}},
  };
  for (const auto& c : cases) {
    const auto got = read_back(c.file);
    EXPECT_EQ(got.tables, c.tables) << c.file << "\n" << got.markdown;
    // The title stays the one heading: no header line becomes a heading.
    EXPECT_EQ(got.outline.headings.size(), c.headings) << c.file << "\n" << got.markdown;
  }
}

TEST(OneRuleTables, ListUnderATableStaysAList) {
  const auto got = read_back("docx_table_and_list.pdf");
  const std::vector<std::string> items = {"Every branch is closed on public holidays.",
                                          "The Station branch also opens on Sunday mornings.",
                                          "Parking is free at the Harbour branch for one hour.",
                                          "The Market Square branch has step-free access."};
  EXPECT_EQ(got.outline.list_items, items) << got.markdown;
}

// Tables ruled by one line but without a header over it: an empty header
// row (the rule over the first row), an empty header cell over the last
// column, an empty corner over cells set centred. Printed in three faces.
TEST(OneRuleTables, EmptyHeaderCellsKeepTheirColumns) {
  const std::vector<Rows> tables = {
      {{"Opened", "4 March 2024"},
       {"Purpose", "Record the depth of the inner basin before the spring dredging season begins."},
       {"Surveyors", "Ines Marlow, Tomas Reyes"}},
      {{"Berth", "Depth", ""},
       {"NORTH_1", "7.2 m", "measured"},
       {"NORTH_2", "6.8 m", "measured"},
       {"SOUTH_1", "5.9 m", "estimated"},
       {"SOUTH_2", "6.1 m", "measured"},
       {"PIER_END", "8.4 m", "estimated"}},
      {{"", "Checked by"},
       {"Inner basin", "Ada Quist, Leo Brandt"},
       {"Outer mole and the fuel pier", "Mara Holm, Jon Vik, Eli Sand, Ruth Oakes, Piet Laan"}}};
  for (const char* file : {"lo_headless_tables.pdf", "lo_headless_tables_dejavu_serif.pdf",
                           "lo_headless_tables_noto_sans.pdf"}) {
    const auto got = read_back(file);
    EXPECT_EQ(got.tables, tables) << file << "\n" << got.markdown;
    EXPECT_EQ(got.outline.headings.size(), 1u) << file << "\n" << got.markdown;
  }
}

// Writer sets some rows lower than the table's pitch (under cells whose
// content was taken out); they stay rows of the table. The short lines under
// the second table, a paragraph's, are no row of it.
TEST(OneRuleTables, RowsSetLowerStayInTheirTable) {
  const std::vector<Rows> tables = {{{"", "Day kit", "Full kit"},
                                     {"Tide gauges", "2", "6"},
                                     {"Two spare sounding lines", "", ""},
                                     {"Weather logbooks", "", ""},
                                     {"Handheld radios & charging cradles", "1 radio", ""},
                                     {"Lead weights", "Light*", "Heavy"},
                                     {"Rain covers", "No", ""},
                                     {"Portable echo sounder unit", "1 basic sounder", "Full survey set"},
                                     {"Night lamps and flares", "No", ""},
                                     {"First aid case", "No", ""}},
                                    {{"Boat", "Crew", "Berth"},
                                     {"Tern", "3", "North"},
                                     {"Petrel", "2", "South"},
                                     {"Gannet", "4", "Pier end"}}};
  for (const char* file :
       {"lo_taller_rows.pdf", "lo_taller_rows_dejavu_serif.pdf", "lo_taller_rows_noto_sans.pdf"}) {
    const auto got = read_back(file);
    EXPECT_EQ(got.tables, tables) << file << "\n" << got.markdown;
    EXPECT_NE(got.markdown.find("Checked by Ada Quist Leo Brandt"), std::string::npos) << file << "\n"
                                                                                       << got.markdown;
  }
}

// A first column set flush right starts its header in from the rule: no
// empty corner cell, even under a header over a single row.
TEST(OneRuleTables, FirstColumnSetFlushRightIsNoEmptyCorner) {
  const std::vector<Rows> tables = {
      {{"argument", "description"}, {"stations", "Stations to give the range of the tide for."}},
      {{"Station", "Mean range", "Spring range"},
       {"Dover", "4.3 m", "5.9 m"},
       {"Portsmouth", "3.1 m", "4.1 m"},
       {"Leith", "3.6 m", "4.8 m"}}};
  for (const char* file : {"lo_right_first_column.pdf", "lo_right_first_column_dejavu_serif.pdf",
                           "lo_right_first_column_noto_sans.pdf"}) {
    const auto got = read_back(file);
    EXPECT_EQ(got.tables, tables) << file << "\n" << got.markdown;
    EXPECT_NE(got.markdown.find("Returns an array of ranges."), std::string::npos) << file << "\n"
                                                                                   << got.markdown;
  }
}

// A column left blank all the way down under its (wrapped) header cell
// keeps the table and its header whole, rows wrapped over lines.
TEST(OneRuleTables, BlankColumnKeepsItsTable) {
  const std::vector<Rows> tables = {
      {{"Proposal", "Author", "Champion", "Second stage reviewers", "Meeting notes"},
       {"Harbour dues for visiting yachts", "Ines Marlow", "Tomas Reyes", "", "heard in March, again in May"},
       {"Night pilotage", "Tomas Reyes", "Ada Quist", "", "heard in June"},
       {"A second fuel pier", "Ada Quist and Leo Brandt", "Leo Brandt", "",
        "heard in July and in the autumn"},
       {"Winter moorings", "Mara Holm", "Jon Vik", "", "not yet heard"}}};
  for (const char* file :
       {"lo_blank_column.pdf", "lo_blank_column_dejavu_serif.pdf", "lo_blank_column_noto_sans.pdf"}) {
    const auto got = read_back(file);
    EXPECT_EQ(got.tables, tables) << file << "\n" << got.markdown;
  }
}

// A cell whose last line holds only a number ("0.") goes on in its row: a
// list after a table opens with its item's text beside the number, and the
// numbered list right under the second table stays out of it.
TEST(OneRuleTables, NumberAloneOnACellsLastLineStaysInTheRow) {
  const std::vector<Rows> tables = {
      {{"Code", "Call", "Effect"},
       {"5000", "read", "Reads from the descriptor and returns 0."},
       {"5001", "write", "Writes the buffer out in full"},
       {"5023", "yield", "Hands the turn on and returns 1."},
       {"5038", "getpid", "Returns the process number"}},
      {{"Site", "Opens", "Closes"}, {"North yard", "7:00", "19:00"}, {"South yard", "6:30", "18:00"}}};
  for (const char* file :
       {"lo_number_alone.pdf", "lo_number_alone_dejavu_serif.pdf", "lo_number_alone_noto_sans.pdf"}) {
    const auto got = read_back(file);
    EXPECT_EQ(got.tables, tables) << file << "\n" << got.markdown;
    EXPECT_NE(got.markdown.find("\n1. Book a slot a day ahead.\n2. Bring the papers of the load."),
              std::string::npos)
        << file << "\n"
        << got.markdown;
  }
}

// A cell so long that whole pages hold nothing else under the header Writer
// repeats: those pages' lines go on in its row. After a page break, a table
// of other columns is another table, and a label over a list stays text.
TEST(OneRuleTables, CellFillingWholePagesStaysInItsRow) {
  const Rows berths = {{"Berth", "Length", "Depth"},
                       {"North", "120 m", "9 m"},
                       {"South", "90 m", "7 m"},
                       {"East", "60 m", "5 m"},
                       {"West", "45 m", "4 m"}};
  for (const char* file :
       {"lo_lone_column.pdf", "lo_lone_column_dejavu_serif.pdf", "lo_lone_column_noto_sans.pdf"}) {
    const auto got = read_back(file);
    ASSERT_EQ(got.tables.size(), 2u) << file << "\n" << got.markdown;
    EXPECT_EQ(got.tables[1], berths) << file;
    std::vector<std::string> nights;
    std::string log;
    for (const auto& row : got.tables[0]) {
      ASSERT_EQ(row.size(), 3u) << file;
      if (!row[0].empty()) nights.push_back(row[0]);
      if (row[0] == "Tuesday" || (row[0].empty() && nights.back() == "Tuesday"))
        log += (log.empty() ? "" : " ") + row[2];
    }
    EXPECT_EQ(nights, (std::vector<std::string>{"Night", "Monday", "Tuesday", "Wednesday", "Thursday"}))
        << file;
    // The long cell whole: 376 words, the last of them its end.
    EXPECT_TRUE(log.starts_with("the harbour log keeps every call")) << file;
    EXPECT_TRUE(log.ends_with("end of the log.")) << file << "\n" << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), ' '), 375) << file;
    EXPECT_NE(got.markdown.find("Notes for the pilots:\n\n- Call the tower first.\n- Keep the log."),
              std::string::npos)
        << file << "\n"
        << got.markdown;
  }
}

// pandoc's ODT through Writer draws no rules: its tables stand under bold
// header rows, code cells in a smaller face beside text, a cell wrapping.
TEST(OneRuleTables, BoldHeaderRowsWithoutRulesKeepTheirCells) {
  const std::vector<Rows> tables = {
      {{"Route", "Method", "Description"},
       {"/parcels", "GET", "List the parcels waiting at the depot"},
       {"/parcels", "POST", "Book a parcel in for collection by a courier later in the week"},
       {"/parcels/{id}", "GET", "Show one parcel"},
       {"/couriers", "GET", "List the couriers on duty"}},
      {{"Site", "Weekdays", "Saturday"},
       {"North yard", "7:00 to 19:00", "8:00 to 12:00"},
       {"South yard", "6:30 to 18:00", "closed"},
       {"Town office", "9:00 to 17:00", "9:00 to 13:00"}}};
  for (const char* file : {"odt_bold_header_tables.pdf", "odt_bold_header_tables_dejavu_serif.pdf",
                           "odt_bold_header_tables_noto_sans.pdf"}) {
    const auto got = read_back(file);
    EXPECT_EQ(got.tables, tables) << file << "\n" << got.markdown;
    EXPECT_EQ(got.outline.headings.size(), 1u) << file << "\n" << got.markdown;
  }
}

// A single rule or a bold line over text that is no table: prose set in
// two columns, a bullet list, numbered headings (Writer's paragraph rules),
// a form's label column beside its instructions, a page foot's links beside
// a notice.
TEST(OneRuleTables, TextUnderASingleRuleMakesNoTable) {
  struct Negative {
    const char* file;
    const char* text;  // a run that stays whole
  };
  const Negative cases[] = {
      {"lo_rule_negatives.pdf", "Turn left at the cairn and keep to the crest"},
      {"lo_rule_negatives_noto_serif.pdf", "Turn left at the cairn and keep to the crest"},
      {"lo_rule_negatives_noto_sans.pdf", "Turn left at the cairn and keep to the crest"},
      // Bold leads side by side over two columns of prose; bold numbered
      // headings in the body's size.
      {"lo_bold_line_negatives.pdf", "every find was logged with its place and depth"},
      {"lo_bold_line_negatives_noto_serif.pdf", "every find was logged with its place and depth"},
      {"lo_bold_line_negatives_noto_sans.pdf", "every find was logged with its place and depth"},
      {"form_label_column_p1.pdf", "Complete this step if you (1) hold more than one job at a time"},
      {"page_footer_links_p3.pdf", "Unless otherwise licensed, code in all technical manuals"},
  };
  for (const auto& c : cases) {
    const auto got = read_back(c.file);
    EXPECT_TRUE(got.tables.empty()) << c.file << "\n" << got.markdown;
    EXPECT_NE(got.markdown.find(c.text), std::string::npos) << c.file << "\n" << got.markdown;
  }
}

// The table's first page holds its header and one row; the next page
// repeats the header above the other fifteen.
TEST(OneRuleTables, TableContinuedUnderARepeatedHeaderIsOne) {
  const auto got = read_back("docx_repeated_header.pdf");
  ASSERT_EQ(got.tables.size(), 1u) << got.markdown;
  const auto& t = got.tables[0];
  ASSERT_EQ(t.size(), 17u) << got.markdown;
  EXPECT_EQ(t[0], (std::vector<std::string>{"Name", "Town", "Joined", "Seasons"}));
  EXPECT_EQ(t[1], (std::vector<std::string>{"Alice Brown", "Ashford", "2001", "1"}));
  EXPECT_EQ(t[2], (std::vector<std::string>{"Ben Carter", "Bexley", "2002", "4"}));
  EXPECT_EQ(t[16], (std::vector<std::string>{"Paul Quinn", "Hythe", "2016", "2"}));
  EXPECT_EQ(got.outline.headings.size(), 1u) << got.markdown;
}

// groff's PDF driver sets each table row as one run, its cells held apart
// by spaces; its PostScript driver through ps2pdf sets a row's cells as one
// string, each cell gap one space widened by word spacing. Either way the
// rows keep their cells, the header stays with its table, and a label with
// one figure beside it stays a row of its own.
TEST(OneRuleTables, GroffTblRowsSplitIntoTheirCells) {
  const std::vector<Rows> tables = {{{"Site", "Manager", "Pallets", "Shelves"},
                                     {"Northfield", "A. Brown", "1250", "340"},
                                     {"Riverside", "C. Davis", "980", "275"},
                                     {"Hilltop", "E. Fisher", "1410", "402"},
                                     {"Lakeside", "G. Hughes", "760", "198"}},
                                    {{"Scanner", "Added in", "Also used at"},
                                     {"Handheld", "2019", "Northfield"},
                                     {"Fixed gate", "2020", ""},
                                     {"Forklift", "2021", ""},
                                     {"Drone", "2023", "Hilltop"},
                                     {"Ceiling", "2024", ""}}};
  for (const char* file : {"groff_tbl.pdf", "groff_tbl_ps.pdf"}) {
    const auto got = read_back(file);
    EXPECT_EQ(got.tables, tables) << file << "\n" << got.markdown;
    EXPECT_EQ(got.outline.headings, (std::vector<std::pair<int, std::string>>{{1, "Storage Report"}}))
        << file;
  }
}

// A page holding only a table's rows, a wide gap before its last column
// that no line crosses, is not two columns of text: the rule under the
// header runs across the gap with cells on both sides lined up under it.
// Two columns of prose under a running head ruled across both stay columns.
TEST(OneRuleTables, RuleUnderAHeaderAcrossTheGapKeepsThePageWhole) {
  const std::vector<std::string> names = {
      "onCreated",     "onEdited",      "onDeleted",    "onMounted",    "onEditStart",
      "onEditStop",    "onDeleteStart", "onDeleteStop", "onDrawStart",  "onDrawStop",
      "onDrawVertex",  "onEditMove",    "onEditResize", "onEditVertex", "onLayerAdd",
      "onLayerRemove", "onZoomStart",   "onZoomEnd",    "onMoveStart",  "onMoveEnd",
      "onClick",       "onHover",       "onResize",     "onUnmount",    "onReady"};
  for (const char* file :
       {"lo_wide_gutter.pdf", "lo_wide_gutter_dejavu_serif.pdf", "lo_wide_gutter_noto_sans.pdf"}) {
    const auto got = read_back(file);
    ASSERT_EQ(got.tables.size(), 1u) << file << "\n" << got.markdown;
    std::vector<std::string> first;
    for (const auto& row : got.tables[0]) {
      ASSERT_EQ(row.size(), 3u) << file;
      if (!row[0].empty() && row[0] != "Name") first.push_back(row[0]);
    }
    EXPECT_EQ(got.tables[0].front(), (std::vector<std::string>{"Name", "Type", "Description"})) << file;
    EXPECT_EQ(first, names) << file;
  }
  const std::string left =
      "The river rose early this year and the lower meadows were under water by the second week of March. We "
      "moved the traps to the higher bank and counted the birds from the old bridge each morning before the "
      "mist lifted from the fields.";
  for (const char* file :
       {"ruled_head_columns.pdf", "ruled_head_columns_dejavu_sans.pdf", "ruled_head_columns_noto_sans.pdf"}) {
    const auto got = read_back(file);
    EXPECT_TRUE(got.tables.empty()) << file << "\n" << got.markdown;
    EXPECT_NE(got.markdown.find(left), std::string::npos) << file << "\n" << got.markdown;
    EXPECT_LT(got.markdown.find(left), got.markdown.find("Along the hedge")) << file;
  }
}

// A row broken over a page whose tail runs many lines down the last column
// alone: the first row filling both sides still lines up under the header,
// and the continuation keeps every column.
TEST(OneRuleTables, LongRowTailUnderTheHeaderKeepsThePageWhole) {
  const std::vector<std::string> calls = {"open",  "read", "write", "seek",  "close", "lock",  "unlock",
                                          "sleep", "wake", "stat",  "sync",  "flush", "spawn", "join",
                                          "send",  "poll", "bind",  "mount", "chmod", "rename"};
  for (const char* file :
       {"lo_row_tails.pdf", "lo_row_tails_dejavu_serif.pdf", "lo_row_tails_noto_sans.pdf"}) {
    const auto got = read_back(file);
    ASSERT_EQ(got.tables.size(), 1u) << file << "\n" << got.markdown;
    const auto& t = got.tables[0];
    EXPECT_EQ(t.front(),
              (std::vector<std::string>{"Code", "Call", "First", "Second", "Third", "Fourth", "Effect"}))
        << file;
    std::vector<std::string> seen;
    for (const auto& row : t) {
      ASSERT_EQ(row.size(), 7u) << file << "\n" << got.markdown;
      if (!row[1].empty() && row[1] != "Call") seen.push_back(row[1]);
      if (!row[1].empty()) {
        EXPECT_FALSE(row[6].empty()) << file << "\n" << got.markdown;
      }
    }
    // Writer breaks the longest call's name in its narrow cell.
    for (auto& name : seen) std::erase(name, ' ');
    EXPECT_EQ(seen, calls) << file << "\n" << got.markdown;
  }
}

// The same when the first row under the rule is a group's label, filling
// the first cell alone: the rows after it line up under the header. A label
// line alone atop the left of two columns of prose does not join them.
TEST(OneRuleTables, GroupLabelUnderTheHeaderKeepsThePageWhole) {
  const std::vector<std::string> labels = {"Position", "Camera", "Gestures", "Display", "Events"};
  for (const char* file :
       {"lo_group_rows.pdf", "lo_group_rows_dejavu_serif.pdf", "lo_group_rows_noto_sans.pdf"}) {
    const auto got = read_back(file);
    ASSERT_EQ(got.tables.size(), 1u) << file << "\n" << got.markdown;
    const auto& t = got.tables[0];
    EXPECT_EQ(t.front(), (std::vector<std::string>{"Prop", "Type", "Default", "Description"})) << file;
    std::vector<std::string> seen;
    for (const auto& row : t) {
      ASSERT_EQ(row.size(), 4u) << file;
      if (!row[0].empty() && row[1].empty()) seen.push_back(row[0]);
    }
    EXPECT_EQ(seen, labels) << file << "\n" << got.markdown;
    EXPECT_NE(std::find(t.begin(), t.end(),
                        std::vector<std::string>{"view.tilt", "Number", "0",
                                                 "Tilt of the camera in degrees (0-90)"}),
              t.end())
        << file << "\n"
        << got.markdown;
  }
  for (const char* file :
       {"ruled_head_label.pdf", "ruled_head_label_dejavu_sans.pdf", "ruled_head_label_noto_sans.pdf"}) {
    const auto got = read_back(file);
    EXPECT_TRUE(got.tables.empty()) << file << "\n" << got.markdown;
    const auto river =
        got.markdown.find("The river rose early this year and the lower meadows were under water");
    ASSERT_NE(river, std::string::npos) << file << "\n" << got.markdown;
    EXPECT_NE(got.markdown.find("mist lifted from the fields.", river), std::string::npos) << file;
    EXPECT_LT(got.markdown.find("mist lifted from the fields."), got.markdown.find("Along the hedge"))
        << file;
  }
}

// A table whose cells are all centred starts its first column in from the
// rule, like a header over an empty corner: its first cells, of other widths
// than the header's, centred under it, show there is none. Centred lines of
// verse under a ruled line of two pieces, and a signature under one of them,
// stay text.
TEST(OneRuleTables, CentredCellsUnderAHeaderRule) {
  const Rows want = {{"Way in", "Where to"},    {"Post", "Box 12"},
                     {"Telephone", "555 0100"}, {"Electronic mail", "desk@harbour.example"},
                     {"Fax", "555 0199"},       {"Visits by appointment", "Quay Street 4"}};
  for (const char* file : {"lo_centred_columns.pdf", "lo_centred_columns_dejavu_serif.pdf",
                           "lo_centred_columns_noto_sans.pdf"}) {
    const auto got = read_back(file);
    ASSERT_EQ(got.tables.size(), 1u) << file << "\n" << got.markdown;
    EXPECT_EQ(got.tables[0], want) << file << "\n" << got.markdown;
    EXPECT_NE(got.markdown.find("\nThe office is closed on public holidays."), std::string::npos) << file;
  }
  for (const char* file :
       {"centred_verses.pdf", "centred_verses_dejavu_sans.pdf", "centred_verses_noto_sans.pdf"}) {
    const auto got = read_back(file);
    EXPECT_TRUE(got.tables.empty()) << file << "\n" << got.markdown;
    const auto verse = got.markdown.find("The boats come in along the quay with lanterns lit");
    EXPECT_NE(verse, std::string::npos) << file << "\n" << got.markdown;
    EXPECT_LT(verse, got.markdown.find("Anna Berg")) << file;
  }
}

// Centred tables of a single row give no second first-column cell to show
// their first column is no empty corner: the row's pieces, one centred under
// each header cell, do, and its cells' wrapped lines stay in the row. A
// centred table that has an empty corner, its first label left blank, keeps
// its corner: the labelled rows below it have a piece more than the header.
TEST(OneRuleTables, CentredTablesOfOneRow) {
  const std::vector<Rows> want = {
      {{"North", "Quay", "Mill", "Fort", "Ness"},
       {"not served", "every second hour", "every second hour", "every second hour", "every second hour"}},
      {{"Mornings", "Evenings"}, {"Harbour office / Quay Street", "Lock keeper's house / Mill Lane"}},
      {{"", "Spring", "Autumn"},
       {"", "open", "open"},
       {"Harbour walk", "guided", "closed"},
       {"Lighthouse", "guided", "guided"}}};
  const std::vector<std::string> order = {"The ferry calls", "|North|",     "The winter timetable",
                                          "|Mornings|",      "Tickets are", "Groups book"};
  for (const char* file : {"lo_centred_one_row.pdf", "lo_centred_one_row_dejavu_serif.pdf",
                           "lo_centred_one_row_noto_sans.pdf"}) {
    const auto got = read_back(file);
    EXPECT_EQ(got.tables, want) << file << "\n" << got.markdown;
    for (std::size_t k = 1; k < order.size(); ++k) {
      const auto at = got.markdown.find(order[k]);
      ASSERT_NE(at, std::string::npos) << file << ": " << order[k] << "\n" << got.markdown;
      EXPECT_LT(got.markdown.find(order[k - 1]), at) << file << ": " << order[k] << "\n" << got.markdown;
    }
  }
}

// A table whose every cell is set flush right, as a right-to-left print
// sets it, starts its header's first cell in from the rule like a header
// over an empty corner: lines ending under the header's cells show there is
// none, even under the header repeated over a row's rest after a page
// break, which joins the row it goes on from. A flush-right paragraph under a ruled line, none of its lines
// ending under the first piece, stays text.
TEST(OneRuleTables, RightSetCellsUnderAHeaderRule) {
  const Rows want = {
      {"Element", "Description"},
      {"address", "Contact details for a person or for the people of a group"},
      {"article", "A piece of content that stands on its own and may be sent out or used again"},
      {"aside", "Content only loosely tied to the main text, shown as a side bar or a box"},
      {"footer", "The closing part of a section"},
      {"header", "The opening part of a page, often with its title"},
      {"main", "The main content of the body"}};
  for (const char* file :
       {"right_set_columns.pdf", "right_set_columns_dejavu_sans.pdf", "right_set_columns_noto_sans.pdf"}) {
    const auto got = read_back(file);
    ASSERT_EQ(got.tables.size(), 1u) << file << "\n" << got.markdown;
    EXPECT_EQ(got.tables[0], want) << file << "\n" << got.markdown;
    EXPECT_NE(got.markdown.find("\nNotes Remarks\n"), std::string::npos) << file << "\n" << got.markdown;
    EXPECT_NE(got.markdown.find("\nThis paragraph is set flush right under a ruled line whose two pieces"),
              std::string::npos)
        << file;
  }
}

// Two paragraphs side by side under a ruled line of three pieces, nothing
// under the first: their lines stand at one pitch, no rows apart from
// wrapped lines, so the empty first column makes no table of them.
TEST(OneRuleTables, SideParagraphsUnderARuleOfThreePieces) {
  for (const char* file :
       {"side_paragraphs.pdf", "side_paragraphs_dejavu_sans.pdf", "side_paragraphs_noto_sans.pdf"}) {
    const auto got = read_back(file);
    EXPECT_TRUE(got.tables.empty()) << file << "\n" << got.markdown;
    EXPECT_NE(got.markdown.find("The morning walk goes"), std::string::npos) << file << "\n" << got.markdown;
    EXPECT_NE(got.markdown.find("\nBoth walks start at the front door."), std::string::npos) << file;
  }
}

// Lines indented as a list item's text under a ruled line of two pieces,
// the rule drawn from the margin: prose running across the gap and short
// items in one piece's place stay text, as a table indented with its header
// must not be read from them.
TEST(OneRuleTables, IndentedLinesUnderARuleFromTheMargin) {
  for (const char* file :
       {"indented_rules.pdf", "indented_rules_dejavu_sans.pdf", "indented_rules_noto_sans.pdf"}) {
    const auto got = read_back(file);
    EXPECT_TRUE(got.tables.empty()) << file << "\n" << got.markdown;
    const auto prose =
        got.markdown.find("The reader keeps each note with the file it belongs to, and reads them");
    ASSERT_NE(prose, std::string::npos) << file << "\n" << got.markdown;
    EXPECT_LT(prose, got.markdown.find("read the file")) << file;
    EXPECT_LT(got.markdown.find("write the result"), got.markdown.find("Both parts are read again")) << file;
  }
}

}  // namespace
}  // namespace pagesift::tables
