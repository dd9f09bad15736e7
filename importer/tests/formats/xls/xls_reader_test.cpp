/*
 * Builds small workbook streams byte by byte, wraps them in a compound file and checks what the
 * XLS reader and the Markdown renderer make of them. The number helpers feed the record helpers,
 * workbook_stream joins the records into a stream, and convert takes that through reading and
 * rendering; parse_sheets then turns the Markdown back into cells to compare. Tests that look at
 * warnings call read_xls themselves, since convert hands back only the text or the error. Real
 * fixtures are taken apart again so that they can be cut or altered, and the last test drives the
 * record walker alone.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "../../support/cfb_writer.h"
#include "../support/sheet_markdown.h"
#include "formats/xls/biff.h"
#include "formats/xls/xls_reader.h"
#include "package/compound_file.h"
#include "render/markdown/markdown.h"

namespace folivex::testing {
namespace {

// The braces make a string of exactly two characters, low byte first, so zero bytes are kept:
// 0x0006 becomes 06 00.
std::string le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(std::uint32_t v) {
  return le16(static_cast<std::uint16_t>(v)) + le16(static_cast<std::uint16_t>(v >> 16));
}
// Copies the host's own byte order, so the tests expect a little-endian machine.
std::string f64(double d) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &d, 8);
  return s;
}
// Type, payload size, payload. The size field has 16 bits and nothing splits a longer payload, so
// a test that needs more text has to add Continue records (0x003C) itself.
std::string rec(std::uint16_t type, const std::string& payload) {
  return le16(type) + le16(static_cast<std::uint16_t>(payload.size())) + payload;
}
// XLUnicodeString, compressed.
std::string xlstr(const std::string& s) { return le16(static_cast<std::uint16_t>(s.size())) + '\0' + s; }
// The six bytes that open the cell records here: row, column and XF index, the first two counted
// from zero.
std::string cell(std::uint16_t row, std::uint16_t col, std::uint16_t xf) {
  return le16(row) + le16(col) + le16(xf);
}

// One sheet for workbook_stream. `hidden` is written as it is into the state byte of the sheet's
// BOUNDSHEET record, where 0 means visible.
struct SheetSpec {
  std::string name;
  std::string records;  // between the sheet's BOF and EOF
  std::uint8_t hidden = 0;
};

// A workbook stream: globals (with `globals` records after the BOF), then the sheets.
std::string workbook_stream(const std::string& globals, const std::vector<SheetSpec>& sheets,
                            std::uint16_t version = 0x0600) {
  // A BOF record of 20 bytes: four of header, then version, substream type (5 for the globals,
  // 0x10 for a worksheet) and twelve zeros.
  std::string g = rec(0x0809, le16(version) + le16(0x0005) + std::string(12, '\0')) + globals;
  std::vector<std::size_t> patch;
  for (const SheetSpec& s : sheets) {
    std::string payload = le32(0) + static_cast<char>(s.hidden) + '\0' + static_cast<char>(s.name.size());
    // From version 0x0600 on, a flags byte stands between the length and the characters of the
    // name; older versions have none.
    if (version == 0x0600) payload += '\0';
    payload += s.name;
    // Skips the record's four header bytes, so the entry marks the offset field at the start of
    // the payload. It is taken before the record is appended.
    patch.push_back(g.size() + 4);
    g += rec(0x0085, payload);
  }
  g += rec(0x000A, "");
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // A sheet's offset is known only once the globals and the sheets before it are in place, so
    // the zeros written above are filled in here. Four bytes replace four bytes, which keeps the
    // other marks valid.
    const std::uint32_t pos = static_cast<std::uint32_t>(g.size());
    const std::string p = le32(pos);
    g.replace(patch[i], 4, p);
    g += rec(0x0809, le16(version) + le16(0x0010) + std::string(12, '\0')) + sheets[i].records +
         rec(0x000A, "");
  }
  return g;
}

// A view without a copy: the string has to outlive every use of the span.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A reader error is passed on unchanged, so tests can compare its kind and text. `name` is the
// name of the stream in the compound file.
ImportResult<std::string> convert(const std::string& stream, const std::string& name = "Workbook") {
  const std::string file = build_cfb({{name, stream}});
  auto doc = formats::xls::read_xls(bytes_of(file));
  if (!doc) return std::unexpected(doc.error());
  return render::markdown::render_markdown(*doc);
}

TEST(XlsReader, CellsFormatsStringsAndSheets) {
  // XF 0 General, XF 1 custom 0.00%, XF 2 date (id 14).
  std::string globals = rec(0x041E, le16(164) + xlstr("0.00%")) + rec(0x00E0, le16(0) + le16(0)) +
                        rec(0x00E0, le16(0) + le16(164)) + rec(0x00E0, le16(0) + le16(14));
  // SST: "alpha", then "abcdefghij" split: 4 compressed chars, then 6 wide in a Continue.
  std::string sst = le32(3) + le32(3) + xlstr("alpha") + le16(10) + '\0' + "abcd";
  // A string that goes on in a Continue record starts there with a new flags byte. 1 means two
  // bytes per character, so the reader has to change width after "abcd".
  std::string cont = std::string(1, '\x01');
  for (char c : std::string("efghij")) cont += std::string(1, c) + '\0';
  // A rich string whose runs are cut off.
  std::string cont2 = le16(3) + '\x08' + le16(5) + "xyz" + "\x01\x02";
  globals += rec(0x00FC, sst) + rec(0x003C, cont) + rec(0x003C, cont2);

  // Index 9 lies past the three shared strings and is expected to give an empty cell. The RK value
  // 0x40E5F900 is the top half of the double 45000, which XF 2 shows as 2023-03-15; its two lowest
  // bits are flags and stay clear. The Boolean 2 reads as TRUE, and the error code 3 in column E
  // shows nothing, so the table ends at column D.
  std::string s1 = rec(0x00FD, cell(0, 0, 0) + le32(0)) + rec(0x00FD, cell(0, 1, 0) + le32(1)) +
                   rec(0x00FD, cell(0, 2, 0) + le32(2)) + rec(0x00FD, cell(0, 3, 0) + le32(9)) +
                   rec(0x0203, cell(1, 0, 1) + f64(0.125)) +
                   rec(0x027E, cell(1, 1, 2) + le32(0x40E5F900u & ~3u)) +
                   rec(0x0205, cell(1, 2, 0) + '\x02' + '\0') + rec(0x0205, cell(1, 3, 0) + '\x2A' + '\x01') +
                   rec(0x0205, cell(1, 4, 0) + '\x03' + '\x01');
  // Formula with a string result, then its String record.
  s1 += rec(0x0006, cell(2, 0, 0) + std::string("\0\0\0\0\0\0\xFF\xFF", 8) + std::string(6, '\0')) +
        rec(0x0207, xlstr("abc")) + rec(0x0207, xlstr("stray"));
  // Merge A4:B4 with text in A4; hidden row 6 (index 5); hidden column F.
  s1 += rec(0x0204, cell(3, 0, 0) + xlstr("merged")) +
        rec(0x00E5, le16(2) + le16(3) + le16(3) + le16(0) + le16(1) + le16(0) + le16(0) + le16(0) + le16(0));
  // The hidden flag is bit 0x20 of the byte at offset 12 of the ROW payload, after the row index
  // and ten bytes left at zero. The label then gives the hidden row some content that must not
  // show.
  s1 += rec(0x0208, le16(5) + std::string(10, '\0') + '\x20') + rec(0x0204, cell(5, 0, 0) + xlstr("hidden"));
  // First and last column are both 5, so just column F is hidden. Its text stands in row 1, which
  // is shown, so only the column flag can keep it out.
  s1 += rec(0x007D, le16(5) + le16(5) + std::string(4, '\0') + '\x01' + '\0') +
        rec(0x0204, cell(0, 5, 0) + xlstr("hid"));
  // MulRk from column 250 with 10 entries keeps columns 250..255.
  std::string mul = le16(7) + le16(250);
  // Bit 1 marks an integer held in the upper 30 bits: i = 3 gives 14, and 14 >> 2 is 3 again.
  for (int i = 0; i < 10; ++i) mul += le16(0) + le32((static_cast<std::uint32_t>(i) << 2) | 2);
  // The last column the record claims, 250 + 10 - 1 = 259. The entries 6 to 9 would fall past
  // column 255 and are dropped.
  mul += le16(259);
  // The label in row 6 becomes the first row of the table and the numbers of row 7 the second. The
  // empty rows and columns before them are not written.
  std::string s2 = rec(0x00BD, mul) + rec(0x0204, cell(6, 250, 0) + xlstr("head"));

  const std::string stream = workbook_stream(globals, {{"First", s1}, {"Secret", "", 1}, {"Second", s2}});
  auto md = convert(stream);
  ASSERT_TRUE(md) << describe_error(md.error());
  const auto sheets = parse_sheets(*md);
  // Three sheets go in and two come out: "Secret" has state 1 and is left out.
  ASSERT_EQ(sheets.size(), 2u) << *md;
  EXPECT_EQ(sheets[0].heading, "First");
  using Row = std::vector<std::string>;
  // Rows 1 to 4 of the sheet. Row 5 is empty and row 6 hidden, so nothing follows the merged row.
  ASSERT_EQ(sheets[0].rows.size(), 4u) << *md;
  EXPECT_EQ(sheets[0].rows[0], (Row{"alpha", "abcdefghij", "xyz", ""}));
  EXPECT_EQ(sheets[0].rows[1], (Row{"12.50%", "2023-03-15", "TRUE", "#N/A"}));
  EXPECT_EQ(sheets[0].rows[2], (Row{"abc", "", "", ""}));
  EXPECT_EQ(sheets[0].rows[3][0], "merged");
  EXPECT_EQ(sheets[1].heading, "Second");
  ASSERT_EQ(sheets[1].rows.size(), 2u);
  EXPECT_EQ(sheets[1].rows[1], (Row{"0", "1", "2", "3", "4", "5"})) << *md;
}

// A Boolean cell reads TRUE or FALSE; one whose value byte is an error code
// (Excel writes a chart sheet's cached #N/A cells so, the error flag clear)
// reads as that error, as the sheet it comes from shows it.
TEST(XlsReader, BooleanCellsHoldingErrorCodes) {
  // The length is given because the values hold zero bytes, at which a plain literal would end.
  // The pairs are value byte, then error flag: 2 is no error code and counts as TRUE, while 7 and
  // 0x2A are read as errors even with the flag clear.
  const std::pair<std::string, const char*> cases[] = {
      {std::string("\x00\x00", 2), "FALSE"},   {std::string("\x01\x00", 2), "TRUE"},
      {std::string("\x02\x00", 2), "TRUE"},    {std::string("\x2A\x00", 2), "#N/A"},
      {std::string("\x07\x00", 2), "#DIV/0!"}, {std::string("\x2A\x01", 2), "#N/A"},
  };
  for (const auto& [value, shown] : cases) {
    // The label "v" fills the first row, so the cell under test is found in rows[1].
    const std::string sheet = rec(0x0204, cell(0, 0, 0) + xlstr("v")) + rec(0x0205, cell(1, 0, 0) + value);
    auto md = convert(workbook_stream(rec(0x00E0, le16(0) + le16(0)), {{"S", sheet}}));
    ASSERT_TRUE(md) << describe_error(md.error());
    const auto sheets = parse_sheets(*md);
    ASSERT_EQ(sheets.size(), 1u) << *md;
    ASSERT_EQ(sheets[0].rows.size(), 2u) << *md;
    EXPECT_EQ(sheets[0].rows[1], std::vector<std::string>{shown}) << *md;
  }
}

TEST(XlsReader, ErrorsAndContainers) {
  const std::string ok_sheet = rec(0x0204, cell(0, 0, 0) + xlstr("x"));
  // FilePass fails even when sheets follow.
  auto enc = convert(workbook_stream(rec(0x002F, std::string(6, '\0')), {{"S", ok_sheet}}));
  // The sheet here would convert without the FilePass record, so the failure comes from that
  // record alone.
  ASSERT_FALSE(enc);
  EXPECT_EQ(enc.error().kind(), ImportErrorKind::Encrypted);
  // The stream name in capitals is found; a missing one is MissingPart.
  EXPECT_TRUE(convert(workbook_stream("", {{"S", ok_sheet}}), "WORKBOOK"));
  auto missing = convert(workbook_stream("", {{"S", ok_sheet}}), "Other");
  ASSERT_FALSE(missing);
  // The message names the part that was looked for, "Workbook", not the stream that was there.
  EXPECT_EQ(describe_error(missing.error()), "missing required part: Workbook");
  // A storage of that name is no stream.
  const std::string storage = build_cfb({{"Workbook", "", true}});
  auto no_stream = formats::xls::read_xls(bytes_of(storage));
  ASSERT_FALSE(no_stream);
  EXPECT_EQ(no_stream.error().kind(), ImportErrorKind::MissingPart);
  // Not a BOF, empty stream, not a compound file.
  auto nobof = convert(rec(0x000A, "") + std::string(4096, '\0'));
  ASSERT_FALSE(nobof);
  EXPECT_EQ(describe_error(nobof.error()),
            "malformed document: workbook stream does not start with a BOF record");
  const std::string junk(600, 'x');
  auto notcfb = formats::xls::read_xls(bytes_of(junk));
  ASSERT_FALSE(notcfb);
  // Only the start is compared; the detail after the colon belongs to the compound file code.
  EXPECT_TRUE(describe_error(notcfb.error()).starts_with("malformed document: not an OLE2 compound file: "));
  // A sheet whose BOF is not a worksheet fails, and alone fails the workbook.
  std::string chart = workbook_stream("", {{"Chart", ""}});
  // With no records of its own the sheet is a BOF of 20 bytes and an EOF of 4, the last 24 bytes
  // of the stream. Another 6 skip the record header and the version, which lands on the type,
  // changed from 0x10 to 0x20.
  chart[chart.size() - 24 + 6] = 0x20;  // substream type of the sheet BOF
  auto only_chart = convert(chart);
  ASSERT_FALSE(only_chart);
  EXPECT_EQ(describe_error(only_chart.error()), "malformed document: no sheet in the workbook could be read");
}

// Cuts one stream of 969 bytes at every seventh byte. Converting and failing are both accepted;
// what counts is that each call returns and that a cut is not reported as a resource limit.
TEST(XlsReader, TruncatedStreamsNeverCrash) {
  std::string sheet;
  for (int r = 0; r < 50; ++r) sheet += rec(0x0203, cell(static_cast<std::uint16_t>(r), 0, 0) + f64(r));
  const std::string full = workbook_stream(rec(0x00E0, le16(0) + le16(0)), {{"S", sheet}});
  for (std::size_t cut = 0; cut < full.size(); cut += 7) {
    // Fills the cut stream with zeros up to 4096 bytes: a cut at 700 is followed by 3396 of them.
    // The reader therefore meets a run of empty records of type 0 after the cut, not the end of
    // the stream.
    auto r = convert(full.substr(0, cut) + std::string(4096, '\0').substr(0, cut < 4096 ? 4096 - cut : 0));
    if (r) continue;
    EXPECT_NE(r.error().kind(), ImportErrorKind::ResourceLimit);
  }
}

// The workbook stream of a fixture of tests/data/sheets.
std::string workbook_of(const std::string& name) {
  // Each failure below, from a missing file to an unreadable stream, ends in an empty string, so
  // callers check the result before they index into it.
  const std::vector<std::uint8_t> file = read_fixture(name);
  auto cf = package::cfb::CompoundFile::open(file);
  if (!cf) return {};
  for (std::uint32_t i : cf->root_children()) {
    // Both names are accepted, as older workbooks call the stream "Book". Only children of the
    // root are looked at.
    if (cf->entries()[i].name != "Workbook" && cf->entries()[i].name != "Book") continue;
    auto stream = package::cfb::read_cfb_entry(*cf, i);
    if (stream) return std::string(stream->begin(), stream->end());
  }
  return {};
}

TEST(XlsReader, CutStreamsFailOrKeepWhatWasReadWithAWarning) {
  // Plain, RC4 CryptoAPI with the default password, and XOR obfuscated;
  // each with a hidden sheet or several sheets.
  for (const char* name : {"lo-report.xls", "cryptoapi-default-password.xls",
                           "excel-default-password-xor.xls", "excel-short-last-sector.xls"}) {
    const std::string stream = workbook_of(name);
    ASSERT_GT(stream.size(), 1000u) << name;
    // A point 300 bytes behind the BOF record: with a payload of 16 bytes that is 4 + 16 + 300 =
    // 320. One byte of the size field is enough as long as the BOF payload stays below 256 bytes.
    const std::size_t after_bof = 4 + static_cast<std::uint8_t>(stream[2]) + 300;
    for (std::size_t cut : {after_bof, stream.size() / 2}) {
      SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
      const std::string file = build_cfb({{"Workbook", stream.substr(0, cut)}});
      auto doc = formats::xls::read_xls(bytes_of(file));
      // A cut may fail the workbook or leave part of it. A failure must carry this one message,
      // and a success must have blocks and the warning, so that no loss passes in silence.
      if (!doc) {
        EXPECT_EQ(describe_error(doc.error()), "malformed document (Workbook): truncated workbook stream");
        continue;
      }
      EXPECT_FALSE(doc->blocks.empty());
      EXPECT_NE(std::find(doc->warnings.begin(), doc->warnings.end(),
                          "the workbook stream is truncated; the cells read before its end are kept"),
                doc->warnings.end());
    }
  }
  // A FilePass record that claims more bytes than the stream holds.
  std::string lying = workbook_of("cryptoapi-default-password.xls");
  std::size_t at = 0;
  // Steps from record to record by header and size until `at` stands on the FilePass record, type
  // 0x002F.
  while (at + 4 <= lying.size() && (static_cast<std::uint8_t>(lying[at]) | lying[at + 1] << 8) != 0x002F)
    at += 4 + (static_cast<std::uint8_t>(lying[at + 2]) | static_cast<std::uint8_t>(lying[at + 3]) << 8);
  // Stops the test if the walk ran off the end without finding the record; the next line writes
  // into the header at `at`.
  ASSERT_LT(at + 4, lying.size());
  // Sets the size field to 0xFFFF, so the record claims 65535 bytes.
  lying[at + 2] = lying[at + 3] = '\xFF';
  auto r = convert(lying);
  ASSERT_FALSE(r);
  EXPECT_EQ(describe_error(r.error()), "malformed document (Workbook): truncated workbook stream");
  // Cut inside its second sheet: the first sheet and the cells before the cut stay.
  const std::string two = workbook_stream(
      "", {{"A", rec(0x0204, cell(0, 0, 0) + xlstr("first"))},
           {"B", rec(0x0204, cell(0, 0, 0) + xlstr("second")) + rec(0x0204, cell(1, 0, 0) + xlstr("lost"))}});
  // The last eight bytes are the EOF record and the four characters of "lost", so that label keeps
  // its header but not its whole payload and is dropped. The file is a temporary that lives until
  // the end of this statement, long enough for the read.
  auto kept = formats::xls::read_xls(bytes_of(build_cfb({{"Workbook", two.substr(0, two.size() - 8)}})));
  ASSERT_TRUE(kept);
  auto kept_md = render::markdown::render_markdown(*kept);
  ASSERT_TRUE(kept_md);
  EXPECT_NE(kept_md->find("first"), std::string::npos) << *kept_md;
  EXPECT_NE(kept_md->find("second"), std::string::npos) << *kept_md;
  EXPECT_EQ(kept_md->find("lost"), std::string::npos) << *kept_md;
  EXPECT_EQ(kept->warnings, std::vector<std::string>{
                                "the workbook stream is truncated; the cells read before its end are kept"});
  // A whole stream keeps converting without the warning.
  auto whole = formats::xls::read_xls(bytes_of(build_cfb({{"Workbook", workbook_of("lo-report.xls")}})));
  ASSERT_TRUE(whole);
  // The whole list is compared: a hidden sheet gives its own warning, and no truncation warning
  // may join it.
  EXPECT_EQ(whole->warnings, std::vector<std::string>{"the hidden sheet was left out: Archive"});
}

TEST(XlsReader, OlderStringsUseTheCodePage) {
  // Version 0x0500 labels have a length and then single bytes, with no flags byte between. Without
  // a CODEPAGE record the byte E9 is expected as é, C3 A9 in UTF-8.
  const std::string label = rec(0x0204, cell(0, 0, 0) + le16(4) + "Caf\xE9");
  auto md = convert(workbook_stream("", {{"S", label}}, 0x0500));
  ASSERT_TRUE(md);
  EXPECT_EQ(parse_sheets(*md)[0].rows[0][0], "Caf\xC3\xA9");
  auto cyr = convert(workbook_stream(rec(0x0042, le16(1251)),
                                     {{"S", rec(0x0204, cell(0, 0, 0) + le16(1) + "\xC0")}}, 0x0500));
  // Code page 1251 turns the byte C0 into the Cyrillic А, U+0410, which is D0 90.
  ASSERT_TRUE(cyr);
  EXPECT_EQ(parse_sheets(*cyr)[0].rows[0][0], "\xD0\x90");
  auto other = convert(workbook_stream(rec(0x0042, le16(1200)),
                                       {{"S", rec(0x0204, cell(0, 0, 0) + le16(1) + "\xC0")}}, 0x0500));
  ASSERT_TRUE(other);
  // 1200 stands for UTF-16 and can't decode single bytes, so the text is read as if no code page
  // were given: C0 becomes À.
  EXPECT_EQ(parse_sheets(*other)[0].rows[0][0], "\xC3\x80");
}

// Without a CODEPAGE record the character set of a cell's font decides,
// else that of the workbook's fonts; a CODEPAGE record always wins.
TEST(XlsReader, FontCharsetGivesTheCodePageWithoutACodePageRecord) {
  // FONT: height, attributes, colour, weight, escapement, underline, family, charset, reserved, name.
  const auto font = [](std::uint8_t charset) {
    // The charset is the byte at offset 12, after eleven zeros and the family. The 5 before the
    // name is its length.
    return rec(0x0031, std::string(11, '\0') + '\x02' + static_cast<char>(charset) + '\0' + '\x05' + "Arial");
  };
  const auto xf = [](std::uint16_t font_index) {
    return rec(0x00E0, le16(font_index) + le16(0) + std::string(12, '\0'));
  };
  // Fonts 0-3 ANSI, Cyrillic and Greek, then index 5 (4 is never written) Cyrillic.
  const std::string fonts = font(0) + font(204) + font(161) + font(0) + font(204);
  // Font 5 is the fifth record written, since the number 4 is skipped. Used as a plain position it
  // would miss the end of the five fonts.
  const std::string xfs = xf(0) + xf(1) + xf(2) + xf(5);
  std::string cells;
  // The same byte in four columns, column x with XF x, so that only the font can make the results
  // differ: C4 is Ä in the ANSI set, Д in the Cyrillic and Δ in the Greek.
  for (std::uint16_t x = 0; x < 4; ++x) cells += rec(0x0204, cell(0, x, x) + le16(1) + "\xC4");
  struct Case {
    const char* what;
    std::string globals;
    std::vector<std::string> row;
  };
  // The second case has no XF records, so each cell falls back to the workbook's fonts: charset 1
  // names no code page and 204 decides. The last case has only ANSI fonts and ends at the default.
  const Case cases[] = {
      {"per cell font", fonts + xfs, {"\xC3\x84", "\xD0\x94", "\xCE\x94", "\xD0\x94"}},
      {"workbook fonts for an unknown XF",
       font(1) + font(204),
       {"\xD0\x94", "\xD0\x94", "\xD0\x94", "\xD0\x94"}},
      {"CODEPAGE first",
       rec(0x0042, le16(1252)) + fonts + xfs,
       {"\xC3\x84", "\xC3\x84", "\xC3\x84", "\xC3\x84"}},
      {"no national font", font(0) + xf(0), {"\xC3\x84", "\xC3\x84", "\xC3\x84", "\xC3\x84"}},
  };
  for (const Case& c : cases) {
    auto md = convert(workbook_stream(c.globals, {{"\xD1\xEF", cells}}, 0x0500));
    ASSERT_TRUE(md) << c.what;
    const auto sheets = parse_sheets(*md);
    ASSERT_EQ(sheets.size(), 1u) << c.what;
    EXPECT_EQ(sheets[0].rows[0], c.row) << c.what;
  }
}

// A BOUNDSHEET offset a few bytes off its substream: the sheet takes the
// nearest substream that no other sheet names.
TEST(XlsReader, SheetOffsetOffItsBofFindsTheSubstream) {
  const std::string first =
      rec(0x0204, cell(0, 0, 0) + xlstr("first")) + rec(0x0204, cell(1, 0, 0) + xlstr("more"));
  const std::string second = rec(0x0204, cell(0, 0, 0) + xlstr("second"));
  // 20 is the length of a BOF record, so the offset lands on the sheet's first label; -3 lands in
  // the EOF record of the globals and 9 inside the BOF itself.
  for (const std::int32_t shift : {20, -3, 9}) {
    std::string stream = workbook_stream("", {{"One", first}, {"Two", second}});
    // The first BOUNDSHEET record, plus four for its header, is the offset field of sheet "One".
    const std::size_t at = stream.find(std::string("\x85\x00", 2)) + 4;
    std::uint32_t pos = 0;
    std::memcpy(&pos, stream.data() + at, 4);
    // Added in 64 bits with a sign, so that -3 moves the offset back before it is narrowed again.
    stream.replace(at, 4, le32(static_cast<std::uint32_t>(static_cast<std::int64_t>(pos) + shift)));
    auto md = convert(stream);
    ASSERT_TRUE(md) << shift << ": " << describe_error(md.error());
    const auto sheets = parse_sheets(*md);
    ASSERT_EQ(sheets.size(), 2u) << shift << ": " << *md;
    EXPECT_EQ(sheets[0].heading, "One");
    EXPECT_EQ(sheets[0].rows[0][0], "first");
    // Sheet "Two" keeps its right offset, so its substream must not be given to "One".
    EXPECT_EQ(sheets[1].rows[0][0], "second");
  }
}

// Drawing records have a header of eight bytes with a 32-bit length, unlike the four bytes that
// rec writes.
std::string officeart(std::uint16_t ver_inst, std::uint16_t type, const std::string& data) {
  return le16(ver_inst) + le16(type) + le32(static_cast<std::uint32_t>(data.size())) + data;
}

// One checkbox as four workbook records in a fixed order: drawing, object, text object and a
// Continue with the label. The cell it belongs to comes from the anchor in the drawing, the state
// from the object.
std::string checkbox_records(std::uint16_t row, std::uint16_t col, std::uint16_t state, bool hidden,
                             const std::string& label) {
  std::string fopt = hidden ? le16(0x03BF) + le32((1u << 17) | 2u) : std::string();
  // Built from the inside out, since each header holds the size of what it encloses. The property
  // count stands above the low four bits: 0x0013 announces the one property of a hidden shape,
  // 0x0003 none.
  std::string shape = officeart(0x000F, 0xF004,
                                officeart(hidden ? 0x0013 : 0x0003, 0xF00B, fopt) +
                                    officeart(0, 0xF010, le16(0) + le16(col) + le16(0) + le16(row)));
  // Subrecords of type, size and data. The first has 18 bytes, two for 0x000B and sixteen zeros;
  // the second has the two bytes of the state; a pair of zeros ends the list.
  std::string obj = le16(0x0015) + le16(18) + le16(0x000B) + std::string(16, '\0') + le16(0x0012) + le16(2) +
                    le16(state) + le16(0) + le16(0);
  // This record holds only the label's length, at offset 10. The characters follow in the Continue
  // record after a flags byte, which is written for an empty label too.
  std::string txo =
      std::string(10, '\0') + le16(static_cast<std::uint16_t>(label.size())) + std::string(6, '\0');
  return rec(0x00EC, officeart(0x000F, 0xF002, shape)) + rec(0x005D, obj) + rec(0x01B6, txo) +
         rec(0x003C, std::string(1, '\0') + label);
}

TEST(XlsReader, DrawingCheckboxes) {
  std::string s = rec(0x0204, cell(3, 2, 0) + xlstr("Terms")) + checkbox_records(3, 2, 1, false, "Agree") +
                  checkbox_records(3, 2, 0, false, "") + checkbox_records(4, 2, 1, true, "Hidden") +
                  checkbox_records(5, 2, 2, false, "Mixed") + rec(0x0204, cell(6, 2, 0) + xlstr("end"));
  auto md = convert(workbook_stream("", {{"S", s}}));
  ASSERT_TRUE(md);
  const auto sheets = parse_sheets(*md);
  ASSERT_EQ(sheets.size(), 1u);
  ASSERT_GE(sheets[0].rows.size(), 1u);
  // Both boxes anchored at the cell join its own text in record order, checked as [x] and
  // unchecked as [ ]; an empty label adds nothing.
  EXPECT_EQ(sheets[0].rows[0][0], "Terms [x] Agree [ ]") << *md;
  // Sheet rows 3 to 6. Row 4 has only the hidden box but still takes its place between the others.
  EXPECT_EQ(sheets[0].rows.size(), 4u) << *md;
}

TEST(BiffWalker, RecordCapAndTruncatedTail) {
  std::string stream = rec(1, "ab") + rec(2, "");
  formats::xls::BiffWalker w{bytes_of(stream), 0, 0};
  EXPECT_TRUE(*formats::xls::next_biff_record(w));
  EXPECT_TRUE(*formats::xls::next_biff_record(w));
  EXPECT_FALSE(*formats::xls::next_biff_record(w));
  // Three bytes can't hold a record header of four; the walker is expected to take such a rest as
  // the end, not as an error.
  std::string tail = stream + "xyz";
  formats::xls::BiffWalker t{bytes_of(tail), stream.size(), 0};
  auto r = formats::xls::next_biff_record(t);
  ASSERT_TRUE(r);
  EXPECT_FALSE(*r);
  // Four zero bytes are a record of type 0 without payload, so this is 16,000,001 records in 64
  // MB, one more than the cap.
  std::string many(4 * 16000001, '\0');
  formats::xls::BiffWalker m{bytes_of(many), 0, 0};
  ImportResult<std::optional<formats::xls::BiffRecord>> last;
  // Ends on an error or at the end of the stream; the assertion after it tells the two apart.
  do {
    last = formats::xls::next_biff_record(m);
  } while (last && *last);
  ASSERT_FALSE(last);
  EXPECT_EQ(describe_error(last.error()),
            "resource limit exceeded (max_records): workbook stream exceeds 16000000 records");
}

}  // namespace
}  // namespace folivex::testing
