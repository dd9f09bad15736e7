// Workbooks written by openpyxl and LibreOffice (see tests/data/sheets),
// converted and read back cell by cell.
#include <gtest/gtest.h>

#include "../../support/cfb_writer.h"
#include "../../support/small_stack.h"
#include "../../support/zip_builder.h"
#include "../support/sheet_markdown.h"
#include "package/compound_file.h"

namespace folivex::testing {
namespace {

#ifdef OSTREL_HAVE_MARKDOWN_PARSER

using Row = std::vector<std::string>;

std::vector<ParsedSheet> convert_fixture(const std::string& name) {
  const auto bytes = read_fixture(name);
  EXPECT_FALSE(bytes.empty()) << name;
  auto r = to_markdown_bytes(bytes, kUnknownFormat);
  EXPECT_TRUE(r.has_value()) << name << ": " << (r ? "" : describe_error(r.error()));
  return parse_sheets(r.value_or(""));
}

TEST(WorkbookFixtures, ProducersAgreeCellByCell) {
  for (const char* name : {"lo-report.xlsx", "lo-report.xls", "openpyxl-report.xlsx"}) {
    SCOPED_TRACE(name);
    const bool cached = std::string(name).starts_with("lo-");  // openpyxl writes no formula results
    const auto sheets = convert_fixture(name);
    ASSERT_EQ(sheets.size(), 2u);  // the hidden third sheet is left out
    EXPECT_EQ(sheets[0].heading, "Sales");
    EXPECT_EQ(sheets[1].heading, "Notes");
    const auto& s = sheets[0].rows;
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(s[0], (Row{"Region", "Units", "Price", "Share", "Shipped", "Total"}));
    EXPECT_EQ(s[1],
              (Row{"North", "1,234,567", "$12.50", "12.50%", "2023-03-15", cached ? "15,432,087.50" : ""}));
    EXPECT_EQ(s[2], (Row{"South", "250", "$3.25", "50.00%", "2024-02-29", cached ? "812.50" : ""}));
    EXPECT_EQ(s[3], (Row{"East", "42", "$1,000.00", "3.33%", "1999-12-31", cached ? "42,000.00" : ""}));
    EXPECT_EQ(s[4], (Row{"", "", "", "", "", ""}));  // row 5 is empty, row 6 hidden
    EXPECT_EQ(s[5][0], "Merged note");
    EXPECT_EQ(s[6], (Row{"TRUE", "FALSE", cached ? "#DIV/0!" : "", "36:00:00", "18:00:00", "2.50E-05"}));
    EXPECT_EQ(s[7], (Row{"1 1/4", "1,000 \xE2\x82\xAC", "Bold text", "", "", ""}));
    EXPECT_EQ(sheets[1].rows, (std::vector<Row>{{"Topic", "Detail"},
                                                {"Pipes | and *stars*",
                                                 "Caf\xC3\xA9 \xC3\xBC"
                                                 "ber \xE4\xB8\xAD\xE6\x96\x87"},
                                                {"2023-03-15 18:00:00", ""}}));
  }
}

// One workbook saved by LibreOffice in both formats: the hidden column, the
// hidden rows and what only they hold are left out of both alike, and the
// merges keep their visible part.
TEST(WorkbookFixtures, HiddenRowsAndColumnsLeftOutAlike) {
  const auto ods = convert_fixture("lo-hidden.ods");
  const auto xlsx = convert_fixture("lo-hidden.xlsx");
  ASSERT_EQ(ods.size(), 1u);
  EXPECT_EQ(ods[0].rows, (std::vector<Row>{{"Name", "Team", "Hours"},
                                           {"Ada", "Core", "38"},
                                           {"Cy", "Core", "12"},
                                           {"Total across", "", "90"},
                                           {"Moved", "Core", "2"}}));
  ASSERT_EQ(xlsx.size(), 1u);
  EXPECT_EQ(xlsx[0].rows, ods[0].rows);
}

TEST(WorkbookFixtures, ConvertOnASmallStack) {
  for (const char* name : {"lo-report.xlsx", "lo-report.xls", "lo-rich.xls"}) {
    const auto bytes = read_fixture(name);
    bool ok = false;
    run_on_small_stack([&] { ok = to_markdown_bytes(bytes, kUnknownFormat).has_value(); }, 256 * 1024);
    EXPECT_TRUE(ok) << name;
  }
}

TEST(WorkbookFixtures, RichTextRunsJoin) {
  for (const char* name : {"lo-rich.xlsx", "lo-rich.xls"}) {
    SCOPED_TRACE(name);
    const auto sheets = convert_fixture(name);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].heading, "");
    EXPECT_EQ(sheets[0].rows,
              (std::vector<Row>{{"Plain bold and italic runs", "0.5"}, {"Two lines", "all bold"}}));
  }
}

// SheetJS writes every cell after the first of a row as a compact XLSB
// record; its XLSB files, with shared or inline strings, read as its XLSX.
TEST(WorkbookFixtures, SheetJsXlsbReadsAsItsXlsxTwin) {
  const auto xlsx = convert_fixture("sheetjs-fruit.xlsx");
  ASSERT_EQ(xlsx.size(), 2u);
  EXPECT_EQ(xlsx[0].heading, "Fruit");
  EXPECT_EQ(xlsx[0].rows, (std::vector<Row>{{"Name", "Qty", "Price", "Organic", "Note"},
                                            {"apple", "3", "1.25", "TRUE", "crisp"},
                                            {"pear", "12", "0.50", "FALSE", "ripe"},
                                            {"plum", "-5", "4.4", "TRUE", "#DIV/0!"},
                                            {"fig", "250000", "123456.789", "FALSE", "dried"},
                                            {"kiwi", "", "2.75", "", "late"}}));
  EXPECT_EQ(xlsx[1].rows, (std::vector<Row>{{"Shelf", "Count"}, {"top", "7"}, {"low", "0"}}));
  for (const char* name : {"sheetjs-fruit.xlsb", "sheetjs-fruit-inline.xlsb"}) {
    SCOPED_TRACE(name);
    const auto xlsb = convert_fixture(name);
    ASSERT_EQ(xlsb.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(xlsb[i].heading, xlsx[i].heading);
      EXPECT_EQ(xlsb[i].rows, xlsx[i].rows);
    }
  }
}

ImportResult<MarkdownConversion> convert_with_warnings(const std::string& name) {
  const auto bytes = read_fixture(name);
  EXPECT_FALSE(bytes.empty()) << name;
  return to_markdown_with_warnings(bytes, static_cast<std::uint8_t>(InputFormat::Spreadsheet));
}

// String cells whose shared string is gone: a warning naming the cells when
// the rest converts, else an error naming what is missing.
TEST(WorkbookFixtures, LostStringCellsAreNamed) {
  struct Case {
    const char* name;
    std::vector<Row> rows;  // when it converts
    std::string message;    // the warning, or the error
  };
  const Case cases[] = {
      {"damaged-sst-past-end.xlsx",
       {{"Fruit", "Price"}, {"apple", "1.5"}, {"", "2.25"}, {"", "0.75"}},
       "Prices: 2 text cells were left out (A3, A4): they name no entry of the 3 shared strings"},
      {"damaged-sst-indexes.xlsx",
       {{"Fruit", "Price"}, {"", "1.5"}, {"", "2.25"}, {"", "0.75"}},
       "Prices: 3 text cells were left out (A2, A3, A4): they name no entry of the 5 shared strings"},
      {"damaged-no-sst.xlsx",
       {{"1.5"}, {"2.25"}, {"0.75"}},  // under an empty header row
       "Prices: 5 text cells were left out (A1, B1, A2, A3, A4): the workbook has no shared strings part "
       "(xl/sharedStrings.xml)"},
      {"damaged-sst-unreadable.xlsx",
       {{"1.5"}, {"2.25"}, {"0.75"}},
       "Prices: 5 text cells were left out (A1, B1, A2, A3, A4): the shared strings part "
       "(xl/sharedStrings.xml) "
       "cannot be read"},
      {"damaged-no-sst-text-only.xlsx", {}, "missing required part: xl/sharedStrings.xml"},
      {"damaged-sst-empty-text-only.xlsx",
       {},
       "malformed document (xl/sharedStrings.xml): text cells Prices!A1, Prices!B1, Prices!A2, Prices!B2 "
       "name "
       "no entry of the 0 shared strings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = convert_with_warnings(c.name);
    if (c.rows.empty()) {
      ASSERT_FALSE(r);
      EXPECT_EQ(describe_error(r.error()), c.message);
      continue;
    }
    ASSERT_TRUE(r) << describe_error(r.error());
    EXPECT_EQ(r->warnings, std::vector<std::string>{c.message});
    const auto sheets = parse_sheets(r->markdown);
    ASSERT_EQ(sheets.size(), 1u) << r->markdown;
    EXPECT_EQ(sheets[0].rows, c.rows);
  }
  // Intact workbooks warn of nothing but the hidden sheets they leave out;
  // text cells with no value name no string and are empty.
  const std::pair<const char*, std::vector<std::string>> intact[] = {
      {"lo-report.xlsx", {"the hidden sheet was left out: Archive"}},
      {"lo-report.xls", {"the hidden sheet was left out: Archive"}},
      {"sheetjs-fruit.xlsb", {}},
      {"empty-string-cells.xlsx", {}},
  };
  for (const auto& [name, warnings] : intact) {
    auto r = convert_with_warnings(name);
    ASSERT_TRUE(r) << name;
    EXPECT_EQ(r->warnings, warnings) << name;
  }
}

// A worksheet part that is gone or broken: the other sheets convert and the
// user is told which sheet was lost; with every sheet gone it is an error.
TEST(WorkbookFixtures, LostSheetsAreNamed) {
  const auto bytes = read_fixture("sheetjs-fruit.xlsx");
  const std::string book(bytes.begin(), bytes.end());
  auto convert_zip = [](const std::string& zip) {
    return to_markdown_with_warnings({reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()},
                                     static_cast<std::uint8_t>(InputFormat::Spreadsheet));
  };
  const auto intact = convert_zip(book);
  ASSERT_TRUE(intact) << describe_error(intact.error());
  EXPECT_TRUE(intact->warnings.empty());
  const std::string fruit = intact->markdown.substr(0, intact->markdown.find("## Stock"));
  ASSERT_TRUE(fruit.starts_with("## Fruit\n\n| Name | Qty |")) << fruit;
  struct Case {
    const char* name;
    std::optional<std::string> sheet2;
    std::string warning;
  };
  const Case cases[] = {
      {"deleted", std::nullopt,
       "sheet Stock was left out: the workbook has no part xl/worksheets/sheet2.xml"},
      {"broken XML", "<worksheet><sheetData",
       "sheet Stock was left out: its part xl/worksheets/sheet2.xml is not well-formed XML ("},
      {"not a worksheet", "<sheetData/>",
       "sheet Stock was left out: its part xl/worksheets/sheet2.xml is not a worksheet"},
      {"chart sheet", "<chartsheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>",
       "sheet Stock was left out: it is a chart sheet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = convert_zip(zip_with(book, "xl/worksheets/sheet2.xml", c.sheet2));
    ASSERT_TRUE(r) << describe_error(r.error());
    EXPECT_EQ(r->markdown + "\n", fruit);
    ASSERT_EQ(r->warnings.size(), 1u);
    EXPECT_TRUE(r->warnings[0].starts_with(c.warning)) << r->warnings[0];
  }
  const std::string none = zip_with(zip_with(book, "xl/worksheets/sheet1.xml", std::nullopt),
                                    "xl/worksheets/sheet2.xml", std::nullopt);
  const auto r = convert_zip(none);
  ASSERT_FALSE(r);
  EXPECT_EQ(describe_error(r.error()), "malformed document: no sheet in the workbook could be read");
}

TEST(WorkbookFixtures, OnlyHiddenSheetsHoldDataSaysSo) {
  for (const char* name :
       {"sheetjs-hidden-only.xlsx", "sheetjs-hidden-only.xlsb", "sheetjs-hidden-only.xls"}) {
    SCOPED_TRACE(name);
    auto r = convert_with_warnings(name);
    ASSERT_TRUE(r) << describe_error(r.error());
    EXPECT_EQ(r->markdown, "");
    EXPECT_EQ(r->warnings,
              std::vector<std::string>{"the visible sheets are empty; the hidden sheet was left out: Data"});
  }
}

// Excel's default password opens without asking; so does the reader, for
// each scheme. Any other password stays a refusal.
TEST(WorkbookFixtures, DefaultPasswordOpens) {
  const std::pair<const char*, const char*> twins[] = {
      {"lo-default-password.xls", "lo-report.xls"},
      {"cryptoapi-default-password.xls", "lo-report.xls"},
      {"encrypted-agile-default-password.xlsx", "lo-report.xlsx"},
      {"encrypted-standard-default-password.xlsx", "lo-report.xlsx"},
  };
  for (const auto& [locked, open] : twins) {
    SCOPED_TRACE(locked);
    auto r = convert_with_warnings(locked);
    ASSERT_TRUE(r) << describe_error(r.error());
    const auto sheets = parse_sheets(r->markdown);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].rows, convert_fixture(open)[0].rows);
  }
  for (const char* name : {"lo-other-password.xls", "cryptoapi-other-password.xls",
                           "encrypted-agile-other-password.xlsx", "encrypted-standard-other-password.xlsx"}) {
    auto r = convert_with_warnings(name);
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error().kind(), ImportErrorKind::Encrypted) << name;
  }

  const auto sheets = convert_fixture("excel-default-password-xor.xls");
  std::vector<std::string> headings;
  for (const auto& s : sheets) headings.push_back(s.heading);
  EXPECT_EQ(headings, (std::vector<std::string>{"Pipad", "Tpad", "Standard Value Pipads",
                                                "Standard Value T Pads", "Notes"}));
  ASSERT_GE(sheets[0].rows.size(), 10u);
  EXPECT_EQ(sheets[0].rows[0][1], "PI PAD Attenuator (ver 3.2)");
  EXPECT_EQ(sheets[0].rows[6][0], "Attenuation(dB)");
  EXPECT_EQ(sheets[0].rows[6][1], "20.67");
}

// The agile fixture with its EncryptionInfo edited: sizes and counts out of
// range are malformed, found before anything of their size is made.
TEST(WorkbookFixtures, AgileParametersOutOfRange) {
  const auto bytes = read_fixture("encrypted-agile-default-password.xlsx");
  auto cf = package::cfb::CompoundFile::open(bytes);
  ASSERT_TRUE(cf) << cf.error();
  auto info = package::cfb::read_cfb_stream(*cf, "EncryptionInfo");
  auto package = package::cfb::read_cfb_stream(*cf, "EncryptedPackage");
  ASSERT_TRUE(info && package);
  const std::string info_text(info->begin(), info->end());
  const std::string package_text(package->begin(), package->end());
  auto edited = [&](const std::string& from, const std::string& to) {
    std::string x = info_text;
    for (std::size_t at = x.find(from); at != std::string::npos; at = x.find(from, at + to.size()))
      x.replace(at, from.size(), to);
    return build_cfb({{"EncryptionInfo", x}, {"EncryptedPackage", package_text}});
  };
  struct Case {
    std::string from, to, error;
  } cases[] = {
      {"keyBits=\"256\"", "keyBits=\"999999999\"",
       "malformed document (EncryptionInfo): 999999999 is not an AES key size in bits"},
      {"spinCount=\"100000\"", "spinCount=\"12345678901\"",
       "malformed document (EncryptionInfo): spin count 12345678901 exceeds 10000000"},
      {"spinCount=\"100000\"", "spinCount=\"10000001\"",
       "malformed document (EncryptionInfo): spin count 10000001 exceeds 10000000"},
      {"hashSize=\"64\"", "hashSize=\"999999999\"",
       "malformed document (EncryptionInfo): hash size 999999999 does not fit its algorithm"},
      {"saltSize=\"16\"", "saltSize=\"4294967296\"",
       "malformed document (EncryptionInfo): salt size 4294967296 is out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    const std::string file = edited(c.from, c.to);
    auto r = to_markdown_bytes({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()},
                               static_cast<std::uint8_t>(InputFormat::Spreadsheet));
    ASSERT_FALSE(r);
    EXPECT_EQ(describe_error(r.error()), c.error);
  }
  // The unedited streams in a compound file of this writer still open.
  const std::string same = edited("keyBits", "keyBits");
  EXPECT_TRUE(to_markdown_bytes({reinterpret_cast<const std::uint8_t*>(same.data()), same.size()},
                                static_cast<std::uint8_t>(InputFormat::Spreadsheet)));
}

// A chart sheet holding its data sheet's cells shows them as its table.
TEST(WorkbookFixtures, ChartDataSheetReads) {
  const auto sheets = convert_fixture("chart-data-sheet.xls");
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].rows, (std::vector<Row>{{"", "Dawn", "Daylight", "Dusk", "Dark"},
                                              {"Percent", "0.5", "80.5", "2.3", "16.4"}}));
}

TEST(WorkbookFixtures, OlderExcelStreamsAreRefusedByName) {
  const std::pair<const char*, const char*> cases[] = {
      {"sheetjs-biff2.xls", "unsupported input: Excel 2 workbooks are not supported"},
      {"sheetjs-biff3.xls", "unsupported input: Excel 3 and 4 workbooks are not supported"},
      {"sheetjs-biff4.xls", "unsupported input: Excel 3 and 4 workbooks are not supported"},
  };
  for (const auto& [name, message] : cases) {
    auto r = convert_with_warnings(name);
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(describe_error(r.error()), message) << name;
  }
}

// Excel wrote this compound file with its last sector cut short; the
// applications read the missing rest as zeros.
TEST(WorkbookFixtures, ShortLastSectorReads) {
  const auto sheets = convert_fixture("excel-short-last-sector.xls");
  ASSERT_EQ(sheets.size(), 4u);
  EXPECT_EQ(sheets[0].heading, "TS_All Prods");
  EXPECT_EQ(sheets[3].heading, "OCPO");
  ASSERT_GE(sheets[0].rows.size(), 4u);  // under an empty header row
  EXPECT_EQ(sheets[0].rows[0][1], "Bursa Malaysia Derivatives Trading Summary");
  EXPECT_EQ(sheets[0].rows[3], (Row{"01.KLCI FUTURES (FKLI)", "KLCI FUTURES (FKLI)", "6,359", "", "0",
                                    "25,866", "", "", "", "", "", "", "", "", "", ""}));
}

// A Ruby writer stores the workbook stream in a mini stream that ends 6 bytes
// into its last mini sector; it reads, as in LibreOffice (two of its three
// sheets are empty).
TEST(WorkbookFixtures, MiniStreamEndingInsideItsLastSectorReads) {
  const auto sheets = convert_fixture("ruby-spreadsheet-writer.xls");
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].heading, "Michael");
  EXPECT_EQ(sheets[0].rows, (std::vector<Row>{{"1", "2", "3", "4"}}));  // under an empty header row
}

#endif

}  // namespace
}  // namespace folivex::testing
