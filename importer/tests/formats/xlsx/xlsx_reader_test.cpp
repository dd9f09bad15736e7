/*
 * Builds small XLSX packages in memory and checks the Markdown, the warnings, the log lines and
 * the errors that converting them gives. A Book holds XML fragments, build() wraps them into
 * package parts and zips them, convert() or convert_warned() runs the conversion, and sheets_of()
 * parses the Markdown back into rows for comparison. Tests that need a package build() cannot lay
 * out put their parts together by hand or edit a finished zip. Where log lines are checked, the
 * LogCapture has to exist before the conversion that writes them. The workbook tests are compiled
 * only with OSTREL_HAVE_MARKDOWN_PARSER, while the cell reference table at the end needs no
 * Markdown and stands outside that condition.
 */
#include <gtest/gtest.h>

#include "../../package/log_capture.h"
#include "../../support/cfb_writer.h"
#include "../../support/zip_builder.h"
#include "../support/sheet_markdown.h"
#include "formats/sheets/sheet_grid.h"
#include "formats/xlsx/xlsx_reader.h"

namespace folivex::testing {
namespace {

#ifdef OSTREL_HAVE_MARKDOWN_PARSER

using Row = std::vector<std::string>;
// strictify() below searches for the exact text of these two constants, so XML that it is to turn
// into the Strict form has to be written with them.
constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Takes {id, type, target} triples. The type is just the last path segment, such as "worksheet",
// and is appended to kRel. Values go into the attributes unescaped, so they must not hold quotes,
// ampersands or angle brackets.
std::string rels(const std::vector<std::tuple<std::string, std::string, std::string>>& list) {
  std::string x = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& [id, type, target] : list) {
    x += "<Relationship Id=\"" + id + "\" Type=\"" + std::string(kRel) + "/" + type + "\" Target=\"" +
         target + "\"/>";
  }
  return x + "</Relationships>";
}

// The variable parts of a test workbook. Fragments are pasted into the XML as they stand, so text
// in them must already be escaped, and an empty fragment leaves its wrapper element empty.
struct Book {
  // Whole elements, pasted ahead of <sheets>, for example a complete workbookPr element.
  std::string workbook_pr;
  std::vector<std::pair<std::string, std::string>> sheets;  // name, worksheet body (inside <worksheet>)
  std::string shared;                                       // <si> elements
  std::string styles;                                       // inside <styleSheet>
  // Full package paths with their content. They are appended after the standard parts, so a path
  // that build() already writes becomes a second entry of that name and does not replace the
  // first.
  std::vector<std::pair<std::string, std::string>> extra;   // more parts
};

// Turns a Book into zip bytes. Sheet i gets the number n = i + 1, which ties together its sheetId,
// its relationship id "r" + n and its part xl/worksheets/sheet<n>.xml, so the second sheet is r2
// in sheet2.xml.
std::string build(const Book& b) {
  std::string wb =
      std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel + "\">" + b.workbook_pr + "<sheets>";
  // The ids rS and rT cannot collide with the sheets' ids, which are "r" followed by a number.
  std::vector<std::tuple<std::string, std::string, std::string>> wrels = {
      {"rS", "sharedStrings", "sharedStrings.xml"}, {"rT", "styles", "styles.xml"}};
  std::vector<std::pair<std::string, std::string>> parts;
  for (std::size_t i = 0; i < b.sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    wb += "<sheet name=\"" + b.sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"r" + n + "\"/>";
    wrels.emplace_back("r" + n, "worksheet", "worksheets/sheet" + n + ".xml");
    parts.emplace_back("xl/worksheets/sheet" + n + ".xml", std::string("<worksheet xmlns=\"") + kMain +
                                                               "\">" + b.sheets[i].second + "</worksheet>");
  }
  wb += "</sheets></workbook>";
  parts.emplace_back("_rels/.rels", rels({{"r1", "officeDocument", "xl/workbook.xml"}}));
  parts.emplace_back("xl/workbook.xml", wb);
  parts.emplace_back("xl/_rels/workbook.xml.rels", rels(wrels));
  // Written even when the Book gives no strings or styles, because the relationships above name
  // both parts in every built workbook.
  parts.emplace_back("xl/sharedStrings.xml",
                     std::string("<sst xmlns=\"") + kMain + "\">" + b.shared + "</sst>");
  parts.emplace_back("xl/styles.xml",
                     std::string("<styleSheet xmlns=\"") + kMain + "\">" + b.styles + "</styleSheet>");
  for (const auto& e : b.extra) parts.push_back(e);
  return build_zip(parts);
}

// Passes kUnknownFormat, so the conversion is not told that the bytes are a spreadsheet.
ImportResult<std::string> convert(const Book& b) {
  const std::string zip = build(b);
  return to_markdown_bytes({reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()}, kUnknownFormat);
}

// A failed conversion is recorded here without stopping the test, and empty text is parsed in its
// place. Callers therefore assert the number of sheets before they index into the result.
std::vector<ParsedSheet> sheets_of(const Book& b) {
  auto md = convert(b);
  EXPECT_TRUE(md) << (md ? "" : describe_error(md.error()));
  return parse_sheets(md.value_or(""));
}

// Each odd cell value stands beside ordinary ones, so the expected rows show both what it becomes
// and that its neighbours keep their places.
TEST(XlsxReader, CellTypesReferencesAndStrings) {
  Book b;
  // The blanks around "true" are deliberate: the flag still has to count, which the date in B5
  // proves.
  b.workbook_pr = "<workbookPr date1904=\" true \"/>";
  // Index 1 is rich text: its runs "ri" and "ch" join to "rich", and the phonetic text "x" in rPh
  // is left out. Index 2 holds a line break.
  b.shared =
      "<si><t>plain</t></si><si><r><rPr/><t>ri</t></r><r><t>ch</t></r><rPh><t>x</t></rPh></si><si><t>a\nb</"
      "t></si>"
      "<si><t>three</t></si>";
  // A cell's s attribute is an index into cellXfs, not a format id: s=1 and s=3 both lead to the
  // custom format 0.0, s=2 to the built-in date format 14, and s=99 is past the end of the four
  // entries.
  b.styles =
      "<numFmts><numFmt numFmtId=\"164\" formatCode=\"0.0\"/></numFmts>"
      "<cellXfs><xf/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/></cellXfs>";
  b.sheets = {
      {"Only",
       "<sheetData>"
       "<row r=\"1\"><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"s\"><v> 3 </v></c>"
       "<c t=\"s\"><v>-1</v></c><c t=\"s\"><v>3.0</v></c></row>"
       "<row r=\"2\"><c t=\"b\"><v>true</v></c><c t=\"b\"><v>yes</v></c><c t=\"e\"><v>#N/A</v></c>"
       "<c t=\"d\" s=\"2\"><v>2024-03-01T00:00:00</v></c><c s=\"1\"><v>1e3</v></c><c><v>0x10</v></c></row>"
       "<row r=\"3\"><c r=\"B5\" s=\"2\"><v>1</v></c><c t=\"inlineStr\"><is><t>inline</t></is></c>"
       "<c r=\"$D$3\"><v>9</v></c><c t=\"str\"><f>A1</f><v>formula</v></c></row>"
       "<row r=\"4\"><c r=\"A4\" s=\"3\"><v>2</v></c><c r=\"B4\" s=\"99\"><v>2.5</v></c>"
       "<c r=\"C4\" t=\"s\"><v>2</v></c></row>"
       "</sheetData>"}};
  package::testing::LogCapture log;
  // The capture above must already be in place, as the messages checked at the end are written
  // during this conversion.
  const auto sheets = sheets_of(b);
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].heading, "");  // one sheet: no heading
  const auto& r = sheets[0].rows;
  ASSERT_EQ(r.size(), 5u);
  // Cells with no r attribute fill columns from A onwards. The index " 3 " is read despite its
  // blanks, while -1 and 3.0 are not valid indexes and leave their cells empty.
  EXPECT_EQ(r[0], (Row{"plain", "rich", "three", "", ""}));
  // "yes" is no boolean and gives an empty cell. The ISO date stays as written although its style
  // is a date format. The sixth cell, 0x10, does not parse, and since nothing else fills column F
  // the table stays five columns wide.
  EXPECT_EQ(r[1], (Row{"TRUE", "", "#N/A", "2024-03-01T00:00:00", "1000.0"}));
  // The cell marked B5 moves the column on, so the inline string after it lands in C, yet still in
  // row 3. The reference $D$3 does not parse: its 9 is dropped without using up a column, and the
  // formula result takes D3.
  EXPECT_EQ(r[2], (Row{"", "", "inline", "formula", ""}));
  // 2 with style 3 shows as 2.0, the out-of-range style 99 leaves 2.5 unformatted, and the line
  // break inside the shared string becomes a space.
  EXPECT_EQ(r[3], (Row{"2.0", "2.5", "a b", "", ""}));
  // No row element 5 exists; this row comes from the B5 reference alone. Serial 1 is 1904-01-02
  // because day 0 of the 1904 date system is 1904-01-01.
  EXPECT_EQ(r[4], (Row{"", "1904-01-02", "", "", ""}));
  EXPECT_TRUE(log.has("folivex::formats::sheet::xlsx", "shared string index -1 out of range"));
  EXPECT_TRUE(log.has("folivex::formats::sheet::xlsx", "unparseable numeric cell value 0x10"));
}

// A sheet over a limit is left out with a warning naming it and the limit,
// and a part that many sheets name converts once.
TEST(XlsxReader, OnePartOverALimitOrNamedManyTimes) {
  auto convert_zip = [](const std::string& zip) {
    return to_markdown_with_warnings({reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()},
                                     kUnknownFormat);
  };
  {
    // 524,288 inline-string cells are four XML nodes each.
    std::string big = "<sheetData>";
    // 512 rows of 1,024 cells with four nodes each make 2,097,152 nodes, just over the limit of
    // 2,000,000 that the warning names.
    for (int r = 1; r <= 512; ++r) {
      big += "<row r=\"" + std::to_string(r) + "\">";
      for (int c = 0; c < 1024; ++c) big += "<c t=\"inlineStr\"><is><t>x</t></is></c>";
      big += "</row>";
    }
    big += "</sheetData>";
    Book b;
    b.sheets = {{"Big", big},
                {"Small",
                 "<sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>one</t></is></c><c><v>2</v></c>"
                 "<c t=\"inlineStr\"><is><t>three</t></is></c></row></sheetData>"}};
    auto r = convert_zip(build(b));
    ASSERT_TRUE(r) << describe_error(r.error());
    const auto sheets = parse_sheets(r->markdown);
    ASSERT_EQ(sheets.size(), 1u) << r->markdown.substr(0, 200);
    // The heading remains although one table is left, because the workbook lists two sheets.
    EXPECT_EQ(sheets[0].heading, "Small");
    EXPECT_EQ(sheets[0].rows, (std::vector<Row>{{"one", "2", "three"}}));
    EXPECT_EQ(r->warnings, std::vector<std::string>{"sheet Big was left out: resource limit exceeded "
                                                    "(max_xml_nodes): part exceeds 2000000 xml nodes"});
  }
  {
    // Shared strings over the node limit: the numbers stay, the text cells
    // are named as lost.
    Book b;
    // Each entry is three nodes (si, t and its text), so 700,000 of them make 2,100,000.
    for (int i = 0; i < 700000; ++i) b.shared += "<si><t>s</t></si>";
    b.sheets = {{"Only", "<sheetData><row r=\"1\"><c t=\"s\"><v>0</v></c><c><v>7</v></c></row></sheetData>"}};
    auto r = convert_zip(build(b));
    ASSERT_TRUE(r) << describe_error(r.error());
    const auto sheets = parse_sheets(r->markdown);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].rows, (std::vector<Row>{{"7"}}));  // the empty column is closed up
    // Two warnings are due, in this order: one for the part that could not be loaded and one for
    // the cell that lost its text because of it.
    EXPECT_EQ(r->warnings, (std::vector<std::string>{
                               "the shared strings part xl/sharedStrings.xml was left out: resource limit "
                               "exceeded (max_xml_nodes): part exceeds 2000000 xml nodes",
                               "Only: 1 text cell was left out (A1): the shared strings part "
                               "(xl/sharedStrings.xml) cannot be read"}));
  }
  {
    // 2,000 sheets naming one part whose text, copied 2,000 times, would
    // cross the cell text budget.
    std::string wb = std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel + "\"><sheets>";
    // All the entries share r:id r1, so they lead to one part. At 40,000 characters a copy, 2,000
    // copies would come to 80,000,000.
    for (int i = 1; i <= 2000; ++i) {
      wb += "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i) + "\" r:id=\"r1\"/>";
    }
    wb += "</sheets></workbook>";
    const std::string zip =
        build_zip({{"_rels/.rels", rels({{"r1", "officeDocument", "xl/workbook.xml"}})},
                   {"xl/workbook.xml", wb},
                   {"xl/_rels/workbook.xml.rels", rels({{"r1", "worksheet", "worksheets/one.xml"}})},
                   {"xl/worksheets/one.xml", std::string("<worksheet xmlns=\"") + kMain +
                                                 "\"><sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>" +
                                                 std::string(40000, 'w') +
                                                 "</t></is></c></row></sheetData></worksheet>"}});
    auto r = convert_zip(zip);
    ASSERT_TRUE(r) << describe_error(r.error());
    const auto sheets = parse_sheets(r->markdown);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].heading, "S1");
    // Of the 1,999 sheets after S1, five are named and the other 1,994 are counted.
    EXPECT_EQ(r->warnings,
              std::vector<std::string>{"sheet S2, sheet S3, sheet S4, sheet S5, sheet S6 and 1994 "
                                       "more were left out: they name the part "
                                       "xl/worksheets/one.xml again, which sheet S1 already shows"});
  }
}

// Mixes valid hiding and merging with ranges and references that must be ignored, each placed so
// that applying it wrongly would change the expected table.
TEST(XlsxReader, HiddenSheetsRowsColumnsAndMerges) {
  Book b;
  b.sheets = {
      {"Visible",
       "<cols><col min=\"3\" max=\"3\" hidden=\"1\"/><col min=\"0\" max=\"9\" hidden=\"1\"/>"
       "<col min=\"5\" max=\"20000\" hidden=\"true\"/></cols>"
       "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c>"
       "<c r=\"C1\" t=\"inlineStr\"><is><t>hidden col</t></is></c><c r=\"D1\"><v>4</v></c>"
       "<c r=\"F1\"><v>6</v></c></row>"
       "<row r=\"2\" hidden=\"1\"><c r=\"A2\"><v>2</v></c></row>"
       "<row r=\"3\"><c r=\"A3\"><v>3</v></c></row>"
       "<row r=\"1048577\"><c><v>7</v></c></row><row><c><v>8</v></c></row></sheetData>"
       "<mergeCells><mergeCell ref=\"C3:A1\"/><mergeCell ref=\"A1\"/><mergeCell ref=\"A1:\"/></mergeCells>"}};
  // This first run supplies the Markdown for the failure message below. The log is captured during
  // the second run.
  auto md = convert(b);
  ASSERT_TRUE(md);
  package::testing::LogCapture log;
  const auto sheets = sheets_of(b);
  ASSERT_EQ(sheets.size(), 1u);
  // Columns A, B, D remain; rows 1, 3, 4 (row 4 from the row after the skipped one).
  EXPECT_EQ(sheets[0].rows, (std::vector<Row>{{"a", "", "4"}, {"", "", ""}, {"8", "", ""}})) << *md;
  EXPECT_TRUE(log.has("folivex::formats::sheet::xlsx", "skipping unparseable merge reference"));
}

// Puts its parts together by hand so that the namespaces and relationship types can be rewritten,
// and so that two sheets can name one part.
TEST(XlsxReader, StrictNamespacesReadAsTransitional) {
  Book b;
  b.sheets = {{"A", "<sheetData><row><c t=\"s\"><v>0</v></c><c s=\"1\"><v>0.5</v></c></row></sheetData>"},
              {"B", "<sheetData><row><c><v>2</v></c></row></sheetData>"}};
  b.shared = "<si><t>strict</t></si>";
  b.styles = "<cellXfs><xf/><xf numFmtId=\"10\"/></cellXfs>";
  // Every namespace and relationship type in its Strict form.
  std::vector<std::pair<std::string, std::string>> parts;
  const std::string main_strict = "http://purl.oclc.org/ooxml/spreadsheetml/main";
  const std::string rel_strict = "http://purl.oclc.org/ooxml/officeDocument/relationships";
  // Rewrites both namespaces wherever they occur, which covers relationship types too, since
  // rels() builds those from kRel. The package namespace that rels() puts on its root element
  // contains neither text and stays as it is.
  auto strictify = [&](std::string x) {
    for (auto [from, to] : {std::pair<std::string, std::string>{kMain, main_strict}, {kRel, rel_strict}}) {
      // The search resumes after the inserted text, so a replacement is not scanned again.
      for (std::size_t p = x.find(from); p != std::string::npos; p = x.find(from, p + to.size()))
        x.replace(p, from.size(), to);
    }
    return x;
  };
  std::string wb = strictify(
      std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel +
      "\"><sheets><sheet name=\"A\" r:id=\"r1\"/><sheet name=\"B\" r:id=\"r2\"/></sheets></workbook>");
  parts.emplace_back("_rels/.rels", strictify(rels({{"r1", "officeDocument", "xl/workbook.xml"}})));
  parts.emplace_back("xl/workbook.xml", wb);
  parts.emplace_back("xl/_rels/workbook.xml.rels",
                     strictify(rels({{"r1", "worksheet", "worksheets/a.xml"},
                                     {"r2", "worksheet", "worksheets/a.xml"},
                                     {"rS", "sharedStrings", "sharedStrings.xml"},
                                     {"rT", "styles", "styles.xml"}})));
  parts.emplace_back("xl/worksheets/a.xml", strictify(std::string("<worksheet xmlns=\"") + kMain + "\">" +
                                                      b.sheets[0].second + "</worksheet>"));
  parts.emplace_back("xl/sharedStrings.xml",
                     strictify(std::string("<sst xmlns=\"") + kMain + "\">" + b.shared + "</sst>"));
  parts.emplace_back("xl/styles.xml", strictify(std::string("<styleSheet xmlns=\"") + kMain + "\">" +
                                                b.styles + "</styleSheet>"));
  const std::string strict_zip = build_zip(parts);
  auto md = to_markdown_bytes({reinterpret_cast<const std::uint8_t*>(strict_zip.data()), strict_zip.size()},
                              kUnknownFormat);
  ASSERT_TRUE(md) << describe_error(md.error());
  const auto sheets = parse_sheets(*md);
  // Both sheets name the same part: it converts once, under the first name.
  ASSERT_EQ(sheets.size(), 1u) << *md;
  EXPECT_EQ(sheets[0].heading, "A");
  // Style 1 uses the built-in format 10, so 0.5 shown as 50.00% proves that the Strict styles part
  // was read, as "strict" does for the shared strings.
  EXPECT_EQ(sheets[0].rows, (std::vector<Row>{{"strict", "50.00%"}}));
}

TEST(XlsxReader, SheetListAndFailures) {
  Book b;
  b.sheets = {{"One", "<sheetData><row><c><v>1</v></c></row></sheetData>"}, {"Empty", ""}};
  auto two = sheets_of(b);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0].heading, "One");  // two listed sheets: headings, the empty one has no table
  // A chartsheet as the only sheet fails the workbook.
  Book c2;
  c2.sheets = {{"C", ""}};
  auto parts_zip = build(c2);
  // Replace the worksheet root by a chartsheet.
  auto pos = parts_zip.find("<worksheet");
  ASSERT_NE(pos, std::string::npos);
  // Ten bytes replace ten, so the sizes and offsets recorded in the zip still match.
  parts_zip.replace(pos, 10, "<chartshee");
  auto r = to_markdown_bytes({reinterpret_cast<const std::uint8_t*>(parts_zip.data()), parts_zip.size()},
                             kUnknownFormat);
  ASSERT_FALSE(r);
  EXPECT_EQ(describe_error(r.error()), "malformed document: no sheet in the workbook could be read");
  // A sheet whose relationship is gone is named as left out.
  Book lost;
  lost.sheets = {{"One", "<sheetData><row><c><v>1</v></c></row></sheetData>"}, {"Lost", ""}};
  const std::string lost_zip = build(lost);
  std::string wb;
  for (const auto& [name, data] : read_zip(lost_zip)) {
    if (name == "xl/workbook.xml") wb = data;
  }
  const auto id = wb.find("r:id=\"r2\"");
  ASSERT_NE(id, std::string::npos);
  // Points the second sheet at an id that the relationships do not list. Its part stays in the
  // package, so the broken link alone is what loses the sheet.
  wb.replace(id, 9, "r:id=\"rX\"");
  const std::string relinked = zip_with(lost_zip, "xl/workbook.xml", wb);
  const auto w = to_markdown_with_warnings(
      {reinterpret_cast<const std::uint8_t*>(relinked.data()), relinked.size()}, kUnknownFormat);
  ASSERT_TRUE(w) << describe_error(w.error());
  EXPECT_EQ(w->warnings,
            std::vector<std::string>{"sheet Lost was left out: the workbook names no part for it"});
}

// The first and third anchor numbers are the zero-based column and row, so 2 and 5 mean C6. Three
// numbers are enough to place a box; the anchor with two is skipped and logged.
TEST(XlsxReader, CheckboxesFromVmlDrawings) {
  const std::string vml =
      "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
      "<v:shape><v:textbox><div>Accept\n   the   terms</div></v:textbox><x:ClientData "
      "ObjectType=\"Checkbox\">"
      "<x:Anchor>2, 0, 5, 0, 3, 0, 6, 0</x:Anchor><x:Checked>1</x:Checked></x:ClientData></v:shape>"
      "<v:shape><x:ClientData ObjectType=\"Checkbox\"><x:Anchor>2,0,5</x:Anchor></x:ClientData></v:shape>"
      "<v:shape style=\"visibility: hidden\"><x:ClientData ObjectType=\"Checkbox\"><x:Anchor>0,0,0</x:Anchor>"
      "</x:ClientData></v:shape>"
      "<v:shape><x:ClientData "
      "ObjectType=\"Checkbox\"><x:Anchor>0,0,0</x:Anchor><x:Checked/></x:ClientData></v:shape>"
      "<v:shape><x:ClientData ObjectType=\"Note\"><x:Anchor>0,0,0</x:Anchor></x:ClientData></v:shape>"
      "<v:shape><x:ClientData ObjectType=\"Checkbox\"><x:Anchor>0,0</x:Anchor></x:ClientData></v:shape>"
      "</xml>";
  Book b;
  b.sheets = {
      {"S",
       "<sheetData><row r=\"6\"><c r=\"C6\" t=\"inlineStr\"><is><t>Done</t></is></c></row></sheetData>"}};
  // Both relationships lead to the same drawing, one by a relative and one by an absolute target.
  // The boxes must still appear once each.
  b.extra = {
      {"xl/worksheets/_rels/sheet1.xml.rels", rels({{"v1", "vmlDrawing", "../drawings/vmlDrawing1.vml"},
                                                    {"v2", "vmlDrawing", "/xl/drawings/vmlDrawing1.vml"}})},
      {"xl/drawings/vmlDrawing1.vml", vml}};
  package::testing::LogCapture log;
  const auto sheets = sheets_of(b);
  ASSERT_EQ(sheets.size(), 1u);
  ASSERT_EQ(sheets[0].rows.size(), 1u);
  // The cell's own text comes first, then its boxes in drawing order, with the line break and runs
  // of blanks in the label reduced to single spaces. The shapes anchored at 0,0,0 add no row or
  // column to the table.
  EXPECT_EQ(sheets[0].rows[0], (Row{"Done [x] Accept the terms [ ]"}));
  EXPECT_TRUE(log.has("folivex::formats::sheet::controls", "skipping a checkbox with no readable anchor"));
}

TEST(XlsxReader, CellTextBudget) {
  // A text format repeating a long string in every cell hits the text budget.
  Book b;
  // Each @ in the format stands for the whole cell text, so eight of them turn 32,768 characters
  // into 262,144 per cell. Over 600 cells that is 157,286,400, although the package stores the
  // string once.
  b.shared = "<si><t>" + std::string(32768, 'x') + "</t></si>";
  b.styles =
      "<numFmts><numFmt numFmtId=\"200\" formatCode=\"@@@@@@@@\"/></numFmts><cellXfs><xf/><xf "
      "numFmtId=\"200\"/></cellXfs>";
  std::string data = "<sheetData>";
  for (int r = 1; r <= 600; ++r) data += "<row><c s=\"1\" t=\"s\"><v>0</v></c></row>";
  b.sheets = {{"S", data + "</sheetData>"}};
  auto r = convert(b);
  ASSERT_FALSE(r);
  // Here the whole conversion fails with the limit. No other sheet is there to be kept.
  EXPECT_EQ(r.error().kind(), ImportErrorKind::ResourceLimit);
  EXPECT_EQ(r.error().get_if<import_error::ResourceLimit>()->limit, "max_expansion_text_bytes");
}

TEST(XlsxReader, WholeColumnMergeFitsTheGrid) {
  // A merge over a whole column is legitimate: a million rows within the grid limit.
  Book col;
  col.sheets = {{"S",
                 "<sheetData><row><c t=\"inlineStr\"><is><t>top</t></is></c></row></sheetData>"
                 "<mergeCells><mergeCell ref=\"A1:A1048576\"/></mergeCells>"}};
  auto md = convert(col);
  ASSERT_TRUE(md) << describe_error(md.error());
  // Compares just the start of the raw Markdown, where a blank header line and its rule come
  // before the row that holds the value.
  EXPECT_TRUE(md->starts_with("|  |\n| --- |\n| top |\n")) << md->substr(0, 40);
}

// The same path as convert(), but it keeps the warnings that come with the Markdown.
ImportResult<MarkdownConversion> convert_warned(const Book& b) {
  const std::string zip = build(b);
  return to_markdown_with_warnings({reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()},
                                   kUnknownFormat);
}

// Writes the reference out, so a cell can be put anywhere in the sheet. The text is pasted
// unescaped.
std::string inline_cell(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// What is written follows what is filled: far cells do not pad the table
// with the empty rows and columns between them, and say so.
TEST(XlsxReader, SparseSheetsAreClosedUp) {
  struct Case {
    const char* name;
    std::string data;
    std::vector<Row> rows;
    std::string warning;  // empty: none
  };
  // A filled block from A1 to E3. It makes the table five columns wide, so the far row has to be
  // padded to that width.
  std::string a1e3;
  for (int r = 1; r <= 3; ++r) {
    a1e3 += "<row r=\"" + std::to_string(r) + "\">";
    for (char c = 'A'; c <= 'E'; ++c) a1e3 += inline_cell(std::string(1, c) + std::to_string(r), "v");
    a1e3 += "</row>";
  }
  const Row five(5, "v");
  // The counts leave out the filled lines. For the corners, 1048576 - 2 = 1048574 rows and 16384 -
  // 2 = 16382 columns; for the far row, four rows are filled, leaving 1048572. The gap of three
  // rows in the last case is kept and brings no warning.
  const Case cases[] = {
      {"corners",
       "<row r=\"1\">" + inline_cell("A1", "top") + "</row><row r=\"1048576\">" +
           inline_cell("XFD1048576", "end") + "</row>",
       {{"top", ""}, {"", "end"}},
       "sheet S: 1048574 empty rows and 16382 empty columns between its data were closed up"},
      {"far row",
       a1e3 + "<row r=\"1048576\">" + inline_cell("A1048576", "last") + "</row>",
       {five, five, five, {"last", "", "", "", ""}},
       "sheet S: 1048572 empty rows between its data were closed up"},
      {"a short gap stays",
       "<row r=\"1\">" + inline_cell("A1", "a") + "</row><row r=\"5\">" + inline_cell("A5", "b") + "</row>",
       {{"a"}, {""}, {""}, {""}, {"b"}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Book b;
    b.sheets = {{"S", "<sheetData>" + c.data + "</sheetData>"},
                {"T", "<sheetData><row>" + inline_cell("A1", "t") + "</row></sheetData>"}};
    auto r = convert_warned(b);
    ASSERT_TRUE(r) << describe_error(r.error());
    const auto sheets = parse_sheets(r->markdown);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].rows, c.rows);
    EXPECT_EQ(sheets[1].rows, (std::vector<Row>{{"t"}}));
    EXPECT_EQ(r->warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector{c.warning});
  }
}

// A sheet over the grid limit is left out by name; the other sheets convert,
// and a workbook with nothing else fails with the limit named.
TEST(XlsxReader, SheetOverTheGridLimitIsLeftOut) {
  // 21 x 21 cells 100 rows and columns apart: gaps too short to close up,
  // 2001 x 2001 positions to write.
  std::string huge = "<sheetData>";
  // The steps 0, 100, ... 2000 give 21 values and an extent of 2,001, and 2,001 x 2,001 is the
  // 4,004,001 in the message.
  for (std::uint32_t r = 0; r <= 2000; r += 100) {
    huge += "<row r=\"" + std::to_string(r + 1) + "\">";
    for (std::uint32_t c = 0; c <= 2000; c += 100) {
      // cell_reference() takes zero-based numbers, whereas the row attribute above counts from 1.
      huge += "<c r=\"" + formats::sheets::cell_reference(r, c) + "\"><v>1</v></c>";
    }
    huge += "</row>";
  }
  huge += "</sheetData>";
  Book b;
  b.sheets = {{"Huge", huge},
              {"Small", "<sheetData><row>" + inline_cell("A1", "kept") + "</row></sheetData>"}};
  auto r = convert_warned(b);
  ASSERT_TRUE(r) << describe_error(r.error());
  const auto sheets = parse_sheets(r->markdown);
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].heading, "Small");
  EXPECT_EQ(r->warnings,
            std::vector<std::string>{
                "sheet Huge was left out: resource limit exceeded (max_grid_slots): workbook extent "
                "covers 4004001 grid positions"});

  // With Small gone, the same limit becomes the error of the whole conversion and is no longer a
  // warning that names the sheet.
  b.sheets.pop_back();
  auto alone = convert_warned(b);
  ASSERT_FALSE(alone);
  EXPECT_EQ(describe_error(alone.error()),
            "resource limit exceeded (max_grid_slots): workbook extent covers 4004001 grid positions");
}

// Hidden rows are no failure: the conversion succeeds with empty Markdown, and the warning is the
// one sign that the sheet held data.
TEST(XlsxReader, HiddenDataIsLeftOutWithAWarning) {
  Book b;
  b.sheets = {{"Outline", "<sheetData><row r=\"1\" hidden=\"1\">" + inline_cell("A1", "a") +
                              "</row><row r=\"2\" hidden=\"1\">" + inline_cell("A2", "b") +
                              "</row></sheetData>"}};
  auto r = convert_warned(b);
  ASSERT_TRUE(r) << describe_error(r.error());
  EXPECT_EQ(r->markdown, "");
  EXPECT_EQ(r->warnings, std::vector<std::string>{"all rows of sheet Outline are hidden"});
}

// Excel escapes characters as _xHHHH_; "_x005F_" escapes the underscore itself.
TEST(XlsxReader, EscapedCharactersAreDecoded) {
  Book b;
  // Decoding is a single pass: _x005F_ yields an underscore that does not join the following
  // x0041_ into a new escape. Hex digits may be lower case, but there must be four, so _x12_ stays
  // as it is.
  b.shared =
      "<si><t>abc_x000D_ def</t></si><si><t>_x005F_x0041_ and _x0041_ and _x00e9_</t></si>"
      "<si><r><t>_xD83D__xDE00_ _x12_ _xDE00_</t></r></si>";
  b.sheets = {{"S",
               "<sheetData><row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c t=\"s\"><v>2</v></c>"
               "<c t=\"inlineStr\"><is><t>in_x0020_line</t></is></c></row></sheetData>"}};
  const auto sheets = sheets_of(b);
  ASSERT_EQ(sheets.size(), 1u);
  ASSERT_EQ(sheets[0].rows.size(), 1u);
  // The decoded carriage return becomes a space, which with the blank after it makes two. The pair
  // D83D DE00 combines into one character, U+1F600, while the lone DE00 becomes U+FFFD. Inline
  // strings are decoded as well.
  EXPECT_EQ(sheets[0].rows[0], (Row{"abc  def", "_x0041_ and A and \xC3\xA9",
                                    "\xF0\x9F\x98\x80 _x12_ \xEF\xBF\xBD", "in line"}));
}

// Part names are case-insensitive: a relationship may name a part in
// another case than the archive stores it.
TEST(XlsxReader, PartNamesIgnoreCase) {
  for (const char* name : {"sheetjs-fruit.xlsx", "sheetjs-fruit.xlsb"}) {
    SCOPED_TRACE(name);
    const auto bytes = read_fixture(name);
    const auto want = to_markdown_bytes(bytes, kUnknownFormat);
    ASSERT_TRUE(want);
    std::vector<std::pair<std::string, std::string>> parts =
        read_zip(std::string(bytes.begin(), bytes.end()));
    // Guards against an empty test: if a fixture held neither part name, nothing would be renamed
    // and the comparison below would pass without testing anything.
    bool renamed = false;
    for (auto& [part, data] : parts) {
      for (const char* shared : {"xl/sharedStrings.xml", "xl/sharedStrings.bin"}) {
        if (part == shared) {
          // Changes the case of the stored name alone. The relationship still spells it the old
          // way, so finding the strings depends on a lookup that ignores case.
          part = std::string("xl/SharedStrings") + (part.ends_with(".bin") ? ".bin" : ".xml");
          renamed = true;
        }
      }
    }
    ASSERT_TRUE(renamed);
    const std::string zip = build_zip(parts);
    auto got =
        to_markdown_bytes({reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()}, kUnknownFormat);
    ASSERT_TRUE(got) << describe_error(got.error());
    EXPECT_EQ(*got, *want);
  }
}

// The streams hold filler, not real encryption data, yet the error must still be Encrypted and not
// a complaint about a damaged file. For the second input, the message has to say what the bytes
// are.
TEST(SpreadsheetOpener, EncryptedPackagesAndBadContainers) {
  const std::string enc =
      build_cfb({{"EncryptionInfo", std::string(200, 'e')}, {"EncryptedPackage", std::string(5000, 'p')}});
  auto r = to_markdown_bytes({reinterpret_cast<const std::uint8_t*>(enc.data()), enc.size()},
                             static_cast<uint8_t>(InputFormat::Spreadsheet));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), ImportErrorKind::Encrypted);
  const std::string notzip = "not a workbook at all";
  auto bad = to_markdown_bytes({reinterpret_cast<const std::uint8_t*>(notzip.data()), notzip.size()},
                               static_cast<uint8_t>(InputFormat::Spreadsheet));
  ASSERT_FALSE(bad);
  EXPECT_EQ(describe_error(bad.error()), "unsupported input: not an Excel workbook: the file is plain text");
}

#endif

// Results are {row, column}, both counted from 0. Letters work as base-26 digits starting at A =
// 1, so AA is 26 + 1 = 27, index 26, and XFD is 24 x 676 + 6 x 26 + 4 = 16384, index 16383. XFE1
// and A1048577 each lie one step past the sheet's edge, and the $ signs of absolute references are
// refused.
TEST(CellReferences, ParseTable) {
  using Ref = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  const std::pair<const char*, Ref> cases[] = {
      {"A1", Ref({0, 0})},    {"b5", Ref({4, 1})},
      {"AA10", Ref({9, 26})}, {"XFD1048576", Ref({1048575, 16383})},
      {"XFE1", std::nullopt}, {"A1048577", std::nullopt},
      {"$B$5", std::nullopt}, {"5B", std::nullopt},
      {"B", std::nullopt},    {"A1B2", std::nullopt},
      {"A0", std::nullopt},   {"", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(formats::xlsx::parse_cell_reference(text), want) << text;
}

}  // namespace
}  // namespace folivex::testing
