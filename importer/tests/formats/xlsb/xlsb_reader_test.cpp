/*
 * Builds XLSB packages in memory, from single binary records up to the zip, and checks the
 * Markdown and the warnings the importer gives for them. Text and number helpers feed rec, which
 * frames each record; cells, row headers and sheet entries are made from that, and package adds
 * the root relationships and the workbook part to whatever parts a test supplies. Most tests go
 * through the importer's public entry points and read the result back with parse_sheets or compare
 * it as text. The last one calls the record and string readers directly, to pin down their errors.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "../../support/zip_builder.h"
#include "../support/sheet_markdown.h"
#include "formats/xlsb/xlsb_reader.h"
#include "importer/importer.h"

namespace folivex::testing {
namespace {

std::string le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(std::uint32_t v) {
  return le16(static_cast<std::uint16_t>(v)) + le16(static_cast<std::uint16_t>(v >> 16));
}
// Copies the host's byte order, so a little-endian machine is expected.
std::string f64(double d) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &d, 8);
  return s;
}
// A 32-bit count of characters, then two bytes for each. Adding a zero high byte is right for
// ASCII only.
std::string wide(const std::string& ascii) {
  std::string s = le32(static_cast<std::uint32_t>(ascii.size()));
  for (char c : ascii) s += std::string(1, c) + '\0';
  return s;
}
// Types below 128 take one byte. Larger ones take two, with the high bit of the first set: 156 is
// written as 9C 01.
std::string rec(std::uint16_t type, const std::string& payload) {
  std::string h;
  if (type < 128) {
    h += static_cast<char>(type);
  } else {
    h += static_cast<char>((type & 0x7F) | 0x80);
    h += static_cast<char>(type >> 7);
  }
  std::uint32_t n = static_cast<std::uint32_t>(payload.size());
  // The size goes out in groups of seven bits, lowest first, with the high bit set on each byte
  // but the last: 1023 becomes FF 07. The loop runs at least once, so an empty payload still gets
  // its size byte of 0.
  do {
    char b = static_cast<char>(n & 0x7F);
    n >>= 7;
    if (n) b = static_cast<char>(b | 0x80);
    h += b;
  } while (n);
  return h + payload;
}
// The hidden flag is bit 0x10 of the byte at offset 11, after the row index and seven bytes left
// at zero.
std::string row_hdr(std::uint32_t r, bool hidden = false) {
  return rec(0, le32(r) + std::string(7, '\0') + static_cast<char>(hidden ? 0x10 : 0));
}
// A full cell record: column, XF index, value. The row is not in it; it comes from the last row
// header before it.
std::string cell(std::uint16_t type, std::uint32_t col, std::uint32_t xf, const std::string& value) {
  return rec(type, le32(col) + le32(xf) + value);
}
// An empty `rid` is written as the length 0xFFFFFFFF, which marks a string that is absent, not one
// of length zero.
std::string sheet_entry(std::uint32_t state, const std::string& rid, const std::string& name) {
  return rec(156, le32(state) + le32(0) + (rid.empty() ? le32(0xFFFFFFFF) : wide(rid)) + wide(name));
}

// Targets are relative to the folder of the workbook part, so "worksheets/sheet1.bin" means
// xl/worksheets/sheet1.bin.
std::string rels(const std::vector<std::pair<std::string, std::string>>& targets) {
  std::string x = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& [id, target] : targets) {
    x += "<Relationship Id=\"" + id +
         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"" +
         target + "\"/>";
  }
  return x + "</Relationships>";
}

// The root relationships are entry 0 and the workbook entry 1, so the caller's parts start at
// entry 2. A test that alters an entry by number depends on this order.
std::string package(const std::string& workbook,
                    const std::vector<std::pair<std::string, std::string>>& parts) {
  std::vector<std::pair<std::string, std::string>> e = {
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
       "Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
       "Target=\"xl/workbook.bin\"/></Relationships>"},
      {"xl/workbook.bin", workbook}};
  for (const auto& p : parts) e.push_back(p);
  return build_zip(e);
}

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// No format is named, so the importer also has to recognise the package from its bytes.
ImportResult<std::string> convert(const std::string& zip) {
  return to_markdown_bytes({reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()}, kUnknownFormat);
}

TEST(XlsbReader, WorkbookEndToEnd) {
  // Only "Data" and "Second" can show: one of the others is hidden and one has no relationship id.
  const std::string wb = rec(153, le32(0)) + sheet_entry(0, "rId1", "Data") +
                         sheet_entry(1, "rId2", "Hidden") + sheet_entry(0, "rId3", "Second") +
                         sheet_entry(0, "", "NoRel");
  // Record 47 counts as a cell format only between 617 and 618. If the one before 617 were counted
  // too, XF 1 would be the plain format and 0.125 would not show as 12.50%.
  const std::string styles = rec(44, le16(164) + wide("0.00%")) + rec(47, le32(0)) + rec(617, "") +
                             rec(47, le16(0) + le16(0)) + rec(47, le16(0) + le16(164)) +
                             rec(47, le16(0) + le16(14)) + rec(618, "");
  // Two strings, so index 2 in the sheet below is one past the end and is expected to give an
  // empty cell.
  const std::string sst = rec(19, '\0' + wide("shared")) + rec(19, '\0' + wide("two"));
  // The first cell comes before any row header and is dropped. 0x4B3 is 1203: its two low bits
  // mean an integer and a division by 100, and 1203 >> 2 = 300 gives 3. A Boolean byte of 2 shows
  // nothing. In row 3 "second" replaces "first", but the empty string after it does not replace
  // "second". The last merge ends at column 16384, one past the sheet, and leaves the first row as
  // it was.
  std::string s1 =
      cell(2, 0, 0, le32(0x000004B3)) + row_hdr(0) + cell(7, 0, 0, le32(0)) + cell(6, 1, 0, wide("inline")) +
      cell(62, 2, 0, '\0' + wide("rich")) + cell(7, 3, 0, le32(2)) + row_hdr(1) +
      cell(2, 0, 0, le32(0x000004B3)) + cell(5, 1, 1, f64(0.125)) + cell(9, 2, 2, f64(45000)) +
      cell(3, 3, 0, "\x2B") + cell(4, 4, 0, "\x01") + cell(4, 5, 0, "\x02") + row_hdr(2, true) +
      cell(6, 0, 0, wide("hidden row")) + row_hdr(3) + cell(6, 0, 0, wide("first")) +
      cell(6, 0, 0, wide("second")) + cell(6, 0, 0, wide("")) + cell(6, 6, 0, wide("hidden col")) +
      rec(60, le32(6) + le32(20000) + std::string(8, '\0') + '\x01' + '\0') +
      rec(176, le32(4) + le32(4) + le32(0) + le32(1)) + row_hdr(4) + cell(6, 0, 0, wide("merged")) +
      rec(176, le32(1) + le32(1) + le32(1) + le32(1)) + rec(176, le32(0) + le32(0) + le32(0) + le32(16384));
  // Row indexes end at 1048575, so the first header is one too high and its cell is skipped; the
  // valid row after it still counts.
  const std::string s3 =
      row_hdr(1048576) + cell(6, 0, 0, wide("skipped")) + row_hdr(0) + cell(6, 0, 0, wide("x"));
  // The part of the hidden sheet2.bin is named by a relationship but not supplied, which must not
  // fail the workbook.
  const std::string zip =
      package(wb, {{"xl/_rels/workbook.bin.rels", rels({{"rId1", "worksheets/sheet1.bin"},
                                                        {"rId2", "worksheets/sheet2.bin"},
                                                        {"rId3", "worksheets/sheet3.bin"}})},
                   {"xl/styles.bin", styles},
                   {"xl/sharedStrings.bin", sst},
                   {"xl/worksheets/sheet1.bin", s1},
                   {"xl/worksheets/sheet3.bin", s3}});
  auto md = convert(zip);
  ASSERT_TRUE(md) << describe_error(md.error());
  const auto sheets = parse_sheets(*md);
  ASSERT_EQ(sheets.size(), 2u) << *md;
  EXPECT_EQ(sheets[0].heading, "Data");
  using Row = std::vector<std::string>;
  // Sheet rows 0, 1, 3 and 4; row 2 is hidden.
  ASSERT_EQ(sheets[0].rows.size(), 4u) << *md;
  EXPECT_EQ(sheets[0].rows[0], (Row{"shared", "inline", "rich", "", ""}));
  EXPECT_EQ(sheets[0].rows[1], (Row{"3", "12.50%", "2023-03-15", "#GETTING_DATA", "TRUE"}));
  EXPECT_EQ(sheets[0].rows[2][0], "second");
  EXPECT_EQ(sheets[0].rows[3][0], "merged");
  EXPECT_EQ(sheets[1].heading, "Second");
  EXPECT_EQ(sheets[1].rows, (std::vector<Row>{{"x"}}));
}

// The compact cell records carry no column: each stands in the column after
// the row's previous cell, whatever record that cell was.
TEST(XlsbReader, CompactCellRecordsFollowThePreviousCell) {
  // Like cell but without the column, which the reader has to work out.
  auto short_cell = [](std::uint16_t type, std::uint32_t xf, const std::string& value) {
    return rec(type, le32(xf) + value);
  };
  // XF 1 rounds to one decimal, so 4.26 in the first case shows as 4.3.
  const std::string styles = rec(44, le16(164) + wide("0.0")) + rec(617, "") + rec(47, le16(0) + le16(0)) +
                             rec(47, le16(0) + le16(164)) + rec(618, "");
  const std::string sst = rec(19, '\0' + wide("shared"));
  using Row = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string records;
    std::vector<Row> rows;
  };
  // In the second case the blank takes column 1, "c" column 2 and the full blank column 4. The
  // two-byte record is too short to name a column and moves nothing, so "f" stands in column 5. In
  // the last case 16383 is the last column, so "past" has no place and "last" alone remains,
  // without the empty columns before it.
  const Case cases[] = {
      {"every kind after a full record",
       row_hdr(0) + cell(6, 0, 0, wide("Name")) + short_cell(13, 0, le32(0x000004B3)) +
           short_cell(14, 0, "\x07") + short_cell(15, 0, "\x01") + short_cell(16, 1, f64(4.26)) +
           short_cell(17, 0, wide("inline")) + short_cell(18, 0, le32(0)),
       {{"Name", "3", "#DIV/0!", "TRUE", "4.3", "inline", "shared"}}},
      {"blanks take their column, full blanks too; a cut-off full blank is skipped",
       row_hdr(0) + cell(6, 0, 0, wide("a")) + short_cell(12, 0, "") + short_cell(17, 0, wide("c")) +
           cell(1, 4, 0, "") + rec(1, "\x01\x02") + short_cell(17, 0, wide("f")),
       {{"a", "", "c", "", "", "f"}}},
      {"a full record after a gap sets the column again",
       row_hdr(0) + cell(6, 0, 0, wide("a")) + cell(6, 3, 0, wide("d")) + short_cell(17, 0, wide("e")),
       {{"a", "", "", "d", "e"}}},
      {"a row header starts again at the first column",
       row_hdr(0) + cell(6, 1, 0, wide("b")) + short_cell(17, 0, wide("c")) + row_hdr(1) +
           short_cell(17, 0, wide("x")) + short_cell(17, 0, wide("y")),
       {{"", "b", "c"}, {"x", "y", ""}}},
      {"before any row header, and past the last column, nothing",
       short_cell(17, 0, wide("lost")) + row_hdr(0) + cell(6, 16383, 0, wide("last")) +
           short_cell(17, 0, wide("past")),
       {{"last"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto md = convert(package(sheet_entry(0, "rId1", "S"),
                              {{"xl/_rels/workbook.bin.rels", rels({{"rId1", "worksheets/s.bin"}})},
                               {"xl/styles.bin", styles},
                               {"xl/sharedStrings.bin", sst},
                               {"xl/worksheets/s.bin", c.records}}));
    ASSERT_TRUE(md) << describe_error(md.error());
    const auto sheets = parse_sheets(*md);
    ASSERT_EQ(sheets.size(), 1u) << *md;
    EXPECT_EQ(sheets[0].rows, c.rows) << *md;
  }
  // A compact record shorter than its value drops the sheet, as a full one does.
  for (const std::string& bad : {rec(16, le32(0) + "\x01"), rec(13, "\x00\x00"), rec(18, le32(0))}) {
    // The short record follows a good cell, and that cell goes as well: the whole sheet "Bad" is
    // dropped, while "Good" after it still converts.
    auto md = convert(package(
        sheet_entry(0, "rId1", "Bad") + sheet_entry(0, "rId2", "Good"),
        {{"xl/_rels/workbook.bin.rels", rels({{"rId1", "worksheets/a.bin"}, {"rId2", "worksheets/b.bin"}})},
         {"xl/worksheets/a.bin", row_hdr(0) + cell(6, 0, 0, wide("x")) + bad},
         {"xl/worksheets/b.bin", row_hdr(0) + cell(6, 0, 0, wide("ok"))}}));
    ASSERT_TRUE(md) << describe_error(md.error());
    const auto sheets = parse_sheets(*md);
    ASSERT_EQ(sheets.size(), 1u) << *md;
    EXPECT_EQ(sheets[0].heading, "Good");
  }
}

TEST(XlsbReader, MalformedSheetsAndParts) {
  const std::string wb = sheet_entry(0, "rId1", "Bad") + sheet_entry(0, "rId2", "Good");
  const std::string good = row_hdr(0) + cell(6, 0, 0, wide("ok"));
  const std::string bad = row_hdr(0) + rec(60, std::string(16, '\0'));  // BrtColInfo needs 18 bytes
  // The styles part is one byte, a record header cut in half. The sheet "Good" is expected to
  // convert all the same, so broken styles cost the formats and not the workbook.
  auto make = [&](const std::string& first) {
    return package(wb, {{"xl/_rels/workbook.bin.rels",
                         rels({{"rId1", "worksheets/a.bin"}, {"rId2", "worksheets/b.bin"}})},
                        {"xl/styles.bin", std::string("\x80", 1)},
                        {"xl/worksheets/a.bin", first},
                        {"xl/worksheets/b.bin", good}});
  };
  // A column record too short for its fields, a part with no bytes, and a record whose size
  // doesn't end within four bytes.
  for (const std::string& first : {bad, std::string(), row_hdr(0) + "\x06\xFF\xFF\xFF\xFF"}) {
    auto md = convert(make(first));
    ASSERT_TRUE(md) << describe_error(md.error());
    const auto sheets = parse_sheets(*md);
    ASSERT_EQ(sheets.size(), 1u) << *md;
    EXPECT_EQ(sheets[0].heading, "Good");
  }
  // The only sheet's part missing fails the workbook.
  auto lone = convert(package(sheet_entry(0, "rId1", "Gone"),
                              {{"xl/_rels/workbook.bin.rels", rels({{"rId1", "worksheets/none.bin"}})}}));
  ASSERT_FALSE(lone);
  // One dropped sheet is tolerated as long as another converts; with none left the workbook fails.
  EXPECT_EQ(describe_error(lone.error()), "malformed document: no sheet in the workbook could be read");
  // Sheets without a relationship id make an empty document.
  auto none = convert(package(sheet_entry(0, "", "A"), {}));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), ImportError::empty());
  // A truncated workbook part fails with the record-stream error.
  auto trunc = convert(package(sheet_entry(0, "rId1", "A").substr(0, 10), {}));
  // Ten bytes hold the record header of three and seven of the 26 payload bytes it announces.
  ASSERT_FALSE(trunc);
  EXPECT_EQ(describe_error(trunc.error()), "malformed document: record payload runs past the part");
}

// 2,000 sheets naming one part: the part is converted once. A sheet over a
// limit is left out with a warning and the sheets after it convert.
TEST(XlsbReader, RepeatedAndOverLimitSheetsAreLeftOutWithAWarning) {
  std::string wb;
  // The names differ but the relationship id is the same, so a sheet is told apart by its part and
  // not by its name.
  for (int i = 1; i <= 2000; ++i) wb += sheet_entry(0, "rId1", "S" + std::to_string(i));
  auto doc = to_markdown_with_warnings(
      bytes_of(package(wb, {{"xl/_rels/workbook.bin.rels", rels({{"rId1", "worksheets/one.bin"}})},
                            {"xl/worksheets/one.bin", row_hdr(0) + cell(6, 0, 0, wide("only once"))}})),
      kUnknownFormat);
  ASSERT_TRUE(doc) << describe_error(doc.error());
  // With the repeats gone a single sheet is left, written without a heading and under an empty
  // header row.
  EXPECT_EQ(doc->markdown, "|  |\n| --- |\n| only once |\n");
  // Ten names are listed and the rest counted, 10 + 1989 = 1999, which keeps the warning short
  // however many sheets repeat.
  EXPECT_EQ(doc->warnings,
            std::vector<std::string>{"1999 sheets were left out: each names the part of a sheet "
                                     "converted before: S2, S3, S4, S5, S6, S7, S8, S9, S10, S11 "
                                     "and 1989 more"});
  // 16,400 cells of one 4 KiB shared string pass the cell text budget.
  std::string big = row_hdr(0);
  // Each cell is a few bytes in the part but stands for 4,096 bytes of text. Together they come to
  // 67,174,400 bytes, though the string is stored once.
  for (std::uint32_t r = 0; r < 16400; ++r) big += row_hdr(r) + cell(7, 0, 0, le32(0));
  const std::string sst = rec(19, std::string(1, '\0') + wide(std::string(4096, 'x')));
  auto over = to_markdown_with_warnings(
      bytes_of(package(sheet_entry(0, "rId1", "Big") + sheet_entry(0, "rId2", "Small"),
                       {{"xl/_rels/workbook.bin.rels",
                         rels({{"rId1", "worksheets/big.bin"}, {"rId2", "worksheets/small.bin"}})},
                        {"xl/sharedStrings.bin", sst},
                        {"xl/worksheets/big.bin", big},
                        {"xl/worksheets/small.bin", row_hdr(0) + cell(6, 0, 0, wide("kept"))}})),
      kUnknownFormat);
  ASSERT_TRUE(over) << describe_error(over.error());
  // Nothing of "Big" is kept, not even the rows read before the limit, and "Small" still has its
  // heading.
  EXPECT_EQ(over->markdown, "## Small\n\n|  |\n| --- |\n| kept |\n");
  ASSERT_EQ(over->warnings.size(), 1u);
  EXPECT_TRUE(over->warnings[0].starts_with(
      "sheet Big was left out: resource limit exceeded (max_expansion_text_bytes)"))
      << over->warnings[0];
  // A shared strings part over its size limit is left out; the inline cell stays.
  std::string lying =
      package(sheet_entry(0, "rId1", "A"),
              {{"xl/_rels/workbook.bin.rels", rels({{"rId1", "worksheets/a.bin"}})},
               {"xl/sharedStrings.bin", sst},
               {"xl/worksheets/a.bin", row_hdr(0) + cell(6, 0, 0, wide("inline")) + cell(7, 1, 0, le32(0))}});
  // Entry 3 is the shared strings part, after the root relationships, the workbook and its
  // relationships. Only the declared size changes, to 128 MiB and one byte, so the limit has to
  // act on the claim and not on the real data.
  patch_declared_size(lying, 3, 134217729);
  auto strings = to_markdown_with_warnings(bytes_of(lying), kUnknownFormat);
  ASSERT_TRUE(strings) << describe_error(strings.error());
  // The cell in column 1 points into the part that was left out, so it is empty and its column is
  // not written.
  EXPECT_EQ(strings->markdown, "|  |\n| --- |\n| inline |\n");
  EXPECT_EQ(strings->warnings,
            std::vector<std::string>{
                "the part xl/sharedStrings.bin was left out: resource limit exceeded "
                "(max_entry_bytes): xl/sharedStrings.bin declares 134217729 decompressed bytes"});
}

TEST(XlsbRecords, HeadersAndWideStrings) {
  struct Case {
    std::string bytes;
    std::string error;  // empty: a record of `type` and `size`
    std::uint16_t type;
    std::size_t size;
  };
  // 80 01 is type 128, the smallest that takes two bytes. FF FF FF 7F is a complete size,
  // 268,435,455, so it fails on the missing payload; four bytes that all announce another fail on
  // the size itself. FF 07 is 127 + 7 * 128 = 1023.
  const Case cases[] = {
      {std::string("\x80\x01\x00", 3), "", 128, 0},
      {"\x9C", "truncated record header", 0, 0},
      {"\x01", "truncated record header", 0, 0},
      {"\x01\x85", "truncated record header", 0, 0},
      {"\x01\xFF\xFF\xFF\xFF", "record size runs past four bytes", 0, 0},
      {"\x01\x05"
       "abc",
       "record payload runs past the part", 0, 0},
      {"\x01\xFF\xFF\xFF\x7F" + std::string(1000, '\0'), "record payload runs past the part", 0, 0},
      {"\x01\xFF\x07" + std::string(1023, '\0'), "", 1, 1023},
  };
  for (const Case& c : cases) {
    formats::xlsb::RecordCursor cur{{reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()}};
    auto r = formats::xlsb::next_xlsb_record(cur);
    if (c.error.empty()) {
      ASSERT_TRUE(r && *r);
      EXPECT_EQ((*r)->type, c.type);
      EXPECT_EQ((*r)->payload.size(), c.size);
      // A second read at the exact end gives no record and no error, which shows that the first
      // one took all its bytes.
      auto end = formats::xlsb::next_xlsb_record(cur);
      ASSERT_TRUE(end);
      EXPECT_FALSE(*end);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(describe_error(r.error()), "malformed document: " + c.error);
    }
  }
  // The first unit, D83D, is half of a surrogate pair with an ordinary A behind it. It is expected
  // as U+FFFD, and the A must not be swallowed with it.
  const std::string surrogate = le32(2) + "\x3D\xD8" + std::string("A\0", 2);
  std::size_t pos = 0;
  auto s = formats::xlsb::read_xl_wide_string(
      {reinterpret_cast<const std::uint8_t*>(surrogate.data()), surrogate.size()}, pos);
  ASSERT_TRUE(s);
  EXPECT_EQ(*s,
            "\xEF\xBF\xBD"
            "A");
  // The position belongs to the buffer, so it goes back to 0 for the next one.
  pos = 0;
  // Claims three characters, six bytes, and holds one byte. The read has to fail and not return a
  // shorter string.
  const std::string short_str = le32(3) + "a";
  EXPECT_FALSE(formats::xlsb::read_xl_wide_string(
      {reinterpret_cast<const std::uint8_t*>(short_str.data()), short_str.size()}, pos));
}

}  // namespace
}  // namespace folivex::testing
