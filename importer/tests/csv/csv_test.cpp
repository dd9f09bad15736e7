#include <gtest/gtest.h>

#include "../support/model_builders.h"
#include "formats/csv/csv_reader.h"
#include "importer/importer.h"

namespace folivex::testing {
namespace {

std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string convert(std::string_view csv) {
  auto r = to_markdown_bytes(as_bytes(csv), static_cast<uint8_t>(InputFormat::Csv));
  EXPECT_TRUE(r.has_value()) << (r ? "" : describe_error(r.error()));
  return r.value_or("<error>");
}

TEST(CsvDelimiter, ScoresRecordsOfTheSample) {
  struct Case {
    const char* text;
    char delimiter;
  };
  std::string fifteen_three;
  for (int i = 0; i < 15; ++i) fifteen_three += "a,b,c\n";
  for (int i = 0; i < 5; ++i) fifteen_three += "a,b,c,d\n";
  for (int i = 0; i < 30; ++i) fifteen_three += "a;b;c;d;e\n";  // beyond the sample
  const Case cases[] = {
      {"a;b\n1;2\n", ';'},
      {"a,b;c\n", ','},  // both score 1002: the earlier candidate stays
      {"one\ntwo\n", ','},
      {"a\tb\tc\n1\t2\t3\n", '\t'},
      {"a|b\n", '|'},
      {fifteen_three.c_str(), ','},
  };
  for (const Case& c : cases) EXPECT_EQ(formats::csv::choose_delimiter(c.text), c.delimiter) << c.text;
}

TEST(CsvRecords, QuotingAndLineBreaks) {
  using Rows = std::vector<std::vector<std::string>>;
  struct Case {
    const char* text;
    Rows rows;
  };
  const std::vector<Case> cases = {
      {"a,\"b,c\"\r\n\"x \"\"q\"\" y\",z", {{"a", "b,c"}, {"x \"q\" y", "z"}}},
      {"\"line\nbreak\",2\n", {{"line\nbreak", "2"}}},
      {"a,b\n\n\r\n\nc\n", {{"a", "b"}, {"c"}}},
      {"a,\n,\n", {{"a", ""}, {"", ""}}},
      {"\"ab\"cd,e", {{"abcd", "e"}}},
      {"x\"y,z", {{"x\"y", "z"}}},
      {"\"open", {{"open"}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(formats::csv::parse_records(c.text, ','), c.rows) << c.text;
}

TEST(CsvDecoding, EncodingsGiveTheSameText) {
  const std::string utf16le("\xFF\xFE" "a\0,\0\xE9\0\n\0", 10);
  const std::string utf16be("\xFE\xFF" "\0a\0,\0\xE9\0\n", 10);
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"utf-16le", utf16le, "a,\xC3\xA9\n"},
      {"utf-16be", utf16be, "a,\xC3\xA9\n"},
      {"utf-8 bom", "\xEF\xBB\xBF" "a,\xC3\xA9\n", "a,\xC3\xA9\n"},
      {"windows-1252", "a,\xE9\x80\n", "a,\xC3\xA9\xE2\x82\xAC\n"},
      {"double bom, invalid utf-8", "\xEF\xBB\xBF\xEF\xBB\xBF" "a\xFF", "a\xEF\xBF\xBD"},
      {"lone surrogate", std::string("\xFF\xFE\x00\xD8", 4), "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formats::csv::decode_csv_bytes(as_bytes(c.bytes)), c.text) << c.name;
  }
}

TEST(CsvConversion, TablesAsMarkdown) {
  struct Case {
    const char* name;
    const char* csv;
    const char* md;
  };
  const Case cases[] = {
      {"header inferred", "Name,Price\nApple,1.20\nPear,0.95\n",
       "| Name | Price |\n| --- | --- |\n| Apple | 1.20 |\n| Pear | 0.95 |\n"},
      {"numbers only: no header", "1,2\n3,4\n",
       "|  |  |\n| --- | --- |\n| 1 | 2 |\n| 3 | 4 |\n"},
      {"ragged rows are padded", "a;b;c\n1\n2;3\n",
       "|  |  |  |\n| --- | --- | --- |\n| a | b | c |\n| 1 |  |  |\n| 2 | 3 |  |\n"},
      {"line break in a quoted field becomes a space", "k,v\n\"x\ny\",\"say \"\"hi\"\"\"\n",
       "| k | v |\n| --- | --- |\n| x y | say \"hi\" |\n"},
      {"pipes and backslashes escaped", "p,q\na|b,c\\d\n",
       "| p | q |\n| --- | --- |\n| a\\|b | c\\\\d |\n"},
      {"markdown punctuation in cells", "h,i\n# x,*y*\n",
       "| h | i |\n| --- | --- |\n| # x | \\*y* |\n"},
      {"trailing blank records trimmed", "a,b\nc,d\n , \n,\n",
       "| a | b |\n| --- | --- |\n| c | d |\n"},
      {"only line breaks", "\n\r\n\n", ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(convert(c.csv), c.md) << c.name;
}

TEST(CsvConversion, OutputBombEndsWithResourceLimit) {
  // One 100,000-field record and 100,000 one-field records: about 400 KB
  // that would pad to 10^10 cells.
  std::string csv;
  for (int i = 0; i < 100000; ++i) csv += i ? ",x" : "x";
  csv += '\n';
  for (int i = 0; i < 100000; ++i) csv += "y\n";
  auto r = to_markdown_bytes(as_bytes(csv), static_cast<uint8_t>(InputFormat::Csv));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind(), ImportErrorKind::ResourceLimit);
  ASSERT_NE(r.error().get_if<import_error::ResourceLimit>(), nullptr);
  EXPECT_EQ(r.error().get_if<import_error::ResourceLimit>()->limit, "max_grid_slots");
}

}  // namespace
}  // namespace folivex::testing
