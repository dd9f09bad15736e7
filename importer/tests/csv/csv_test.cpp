/*
 * Checks CSV import stage by stage and then as a whole. Delimiter choice, record splitting and
 * byte decoding are called directly on small inputs, so a failure points at one stage; whole
 * conversions then go through to_markdown_bytes with the format named as Csv and are compared byte
 * for byte. Larger inputs are built in loops to reach widths and cell counts where time or the
 * grid limit matters. One test runs the direct Markdown path beside the path through the document
 * model and holds them to the same output and the same errors.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "../support/model_builders.h"
#include "formats/csv/csv_reader.h"
#include "importer/importer.h"
#include "render/markdown/markdown.h"

namespace folivex::testing {
namespace {

// The span borrows the characters of s. A string built inside the call's argument lives until the
// end of that full expression, so the span must not be kept beyond it.
std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A failed import is reported here with its error text, and the marker string it returns lets the
// caller's own comparison run on and name the case.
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
  // The first 20 records split only at commas, 15 into three fields and 5 into four. The 30 that
  // follow split only at semicolons and would outnumber them if the whole text were counted, so a
  // comma result shows that the choice rests on the leading records.
  std::string fifteen_three;
  for (int i = 0; i < 15; ++i) fifteen_three += "a,b,c\n";
  for (int i = 0; i < 5; ++i) fifteen_three += "a,b,c,d\n";
  for (int i = 0; i < 30; ++i) fifteen_three += "a;b;c;d;e\n";  // beyond the sample
  const Case cases[] = {
      {"a;b\n1;2\n", ';'}, {"a,b;c\n", ','},  // both score 1002: the earlier candidate stays
      {"one\ntwo\n", ','}, {"a\tb\tc\n1\t2\t3\n", '\t'},
      {"a|b\n", '|'},      {fifteen_three.c_str(), ','},
  };
  for (const Case& c : cases) EXPECT_EQ(formats::csv::choose_delimiter(c.text), c.delimiter) << c.text;
}

TEST(CsvRecords, QuotingAndLineBreaks) {
  using Rows = std::vector<std::vector<std::string>>;
  struct Case {
    const char* text;
    Rows rows;
  };
  // The rules in the order of the cases: doubled quotes stand for one, quoted line breaks are
  // kept, blank lines give no record, and a delimiter at the end of a line gives a last empty
  // field. Text after a closing quote joins the field, a quote inside an unquoted field is
  // literal, and an unclosed quote runs to the end of the input.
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
  // The length is explicit because the text holds zero bytes: 2 for the mark and 4 units of 2
  // bytes make 10. The mark is a literal of its own, since a hex escape would otherwise take the
  // following letter a as another digit.
  const std::string utf16le(
      "\xFF\xFE"
      "a\0,\0\xE9\0\n\0",
      10);
  const std::string utf16be(
      "\xFE\xFF"
      "\0a\0,\0\xE9\0\n",
      10);
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // Without a mark, bytes that are not valid UTF-8 are read as Windows-1252, so E9 80 becomes an
  // accented e and a euro sign. After a UTF-8 mark the same kind of damage gives the replacement
  // character instead, as does half a surrogate pair in UTF-16.
  const std::vector<Case> cases = {
      {"utf-16le", utf16le, "a,\xC3\xA9\n"},
      {"utf-16be", utf16be, "a,\xC3\xA9\n"},
      {"utf-8 bom",
       "\xEF\xBB\xBF"
       "a,\xC3\xA9\n",
       "a,\xC3\xA9\n"},
      {"windows-1252", "a,\xE9\x80\n", "a,\xC3\xA9\xE2\x82\xAC\n"},
      {"double bom, invalid utf-8",
       "\xEF\xBB\xBF\xEF\xBB\xBF"
       "a\xFF",
       "a\xEF\xBF\xBD"},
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
  // Without an inferred header the table still opens with a row of empty cells, because a Markdown
  // table needs one. Escapes go only where markup would start: the hash stays bare, since no
  // heading begins inside a cell, and of a pair of stars only the first is escaped.
  const Case cases[] = {
      {"header inferred", "Name,Price\nApple,1.20\nPear,0.95\n",
       "| Name | Price |\n| --- | --- |\n| Apple | 1.20 |\n| Pear | 0.95 |\n"},
      {"numbers only: no header", "1,2\n3,4\n", "|  |  |\n| --- | --- |\n| 1 | 2 |\n| 3 | 4 |\n"},
      {"ragged rows are padded", "a;b;c\n1\n2;3\n",
       "|  |  |  |\n| --- | --- | --- |\n| a | b | c |\n| 1 |  |  |\n| 2 | 3 |  |\n"},
      {"line break in a quoted field becomes a space", "k,v\n\"x\ny\",\"say \"\"hi\"\"\"\n",
       "| k | v |\n| --- | --- |\n| x y | say \"hi\" |\n"},
      {"pipes and backslashes escaped", "p,q\na|b,c\\d\n", "| p | q |\n| --- | --- |\n| a\\|b | c\\\\d |\n"},
      {"markdown punctuation in cells", "h,i\n# x,*y*\n", "| h | i |\n| --- | --- |\n| # x | \\*y* |\n"},
      {"preview delimiters in cells", "h,i\n==x==,$$ y $$\n",
       "| h | i |\n| --- | --- |\n| \\==x== | \\$$ y $$ |\n"},
      {"trailing blank records trimmed", "a,b\nc,d\n , \n,\n", "| a | b |\n| --- | --- |\n| c | d |\n"},
      {"wider blank record trimmed before padding", "a,b\nc,d\n ,,,,\n",
       "| a | b |\n| --- | --- |\n| c | d |\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(convert(c.csv), c.md) << c.name;
  // A file with no record shows nothing: it is refused as empty.
  for (std::string_view nothing : {"\n\r\n\n", "", "\xEF\xBB\xBF\r\n"}) {
    auto r = to_markdown_bytes(as_bytes(nothing), static_cast<uint8_t>(InputFormat::Csv));
    // The streamed value is evaluated only when the assertion fails, which is when r holds a value
    // to read.
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error(), ImportError::empty());
  }
}

// The header decision compares every header cell with the others; a very
// wide file must still finish (it took minutes when that was quadratic) and
// decide as a narrow one does.
TEST(CsvConversion, WideHeaderIsDecidedInLinearTime) {
  constexpr std::size_t kColumns = 100000;
  for (const bool duplicate : {false, true}) {
    std::string csv;
    for (std::size_t c = 0; c < kColumns; ++c) {
      csv += c > 0 ? "," : "";
      // The last name differs from the first, col0, only in case. It still counts as a repeat and
      // costs the table its header.
      csv += duplicate && c + 1 == kColumns ? "Col0" : "col" + std::to_string(c);
    }
    csv += '\n';
    for (std::size_t c = 0; c < kColumns; ++c) csv += (c > 0 ? "," : "") + std::to_string(c);
    csv += '\n';
    const std::string md = convert(csv);
    const std::string first_line = md.substr(0, md.find('\n'));
    EXPECT_EQ(first_line.starts_with("| col0 | col1 |"), !duplicate) << first_line.substr(0, 40);
    // With a header the lines are header, rule and one data row, 3 in all. Without one, an empty
    // header and the rule stand above both records, which makes 4.
    EXPECT_EQ(std::count(md.begin(), md.end(), '\n'), duplicate ? 4 : 3);
  }
}

// The conversion renders cells as it reads them; it must give what rendering
// the reader's document gives.
TEST(CsvConversion, DirectRenderingMatchesTheDocument) {
  std::string long_table = "name,count,when,ok\n";
  for (int i = 0; i < 80; ++i) {
    long_table += "item " + std::to_string(i) + "," + std::to_string(i * 7) + ",2024-05-0" +
                  std::to_string(1 + i % 9) + "," + (i % 2 ? "yes" : "no") + "\n";
  }
  // The header's text comes back as the 56th data row, far below the top of the table.
  std::string repeated_header = "x,y\n";
  for (int i = 0; i < 60; ++i) repeated_header += i == 55 ? "x,y\n" : "p q,r\n";
  // 2 bytes of mark and 8 units of 2 bytes make 18. The literal is split before the digit 1, which
  // would otherwise be read as part of the octal escape before it.
  const std::string utf16le(
      "\xFF\xFE"
      "a\0;\0\xE9\0\n\0"
      "1\0;\0*\0\n\0",
      18);
  // Padded to the first record's width this is 2,001 rows of 3,000 cells, 6,003,000 positions, so
  // both paths have to fail and to fail with the same message.
  std::string wide_bomb;
  for (int i = 0; i < 3000; ++i) wide_bomb += i ? ",x" : "x";
  wide_bomb += '\n';
  for (int i = 0; i < 2000; ++i) wide_bomb += "y\n";
  const std::vector<std::string> inputs = {
      "",
      "\r\n\r\n",
      "a\n",
      "h1,h2\n1,2\n",
      long_table,
      repeated_header,
      "a,b\r\n\"x\r\ny\",\"q \"\"z\"\"\"\r\n",
      "k,v\n\xE3\x80\x80,\xC2\xA0\n\xE3\x80\x80 , \n",  // blank by Unicode white space
      "k,v\nx\x01y,\xC2\xADsoft\xE2\x80\x8B\n\tt\t,\x7F\n",
      "k,v\n - a,+ b\n# c,> d\n1. e,= f\n",
      "k,v\n*a*,_b_\n`c`,$d$\n[e],<f\n&amp;,\\g|h\n~~i~~,!j\n",
      "k,v,w\n,,\n x ,,\n,, \n",
      "a,b,\n1,2,\n",
      "\xEF\xBB\xBF"
      "a,b\n\xC3\xA9,\xF0\x9F\x98\x80\n",
      "a,\xE9\x80\n1,\x81\n",
      utf16le,
      wide_bomb,
  };
  for (const std::string& in : inputs) {
    auto direct = formats::csv::csv_to_markdown(as_bytes(in));
    auto doc = formats::csv::read_csv(as_bytes(in));
    // An error of the reader is passed on unchanged, so via_model holds the failure of whichever
    // step came first.
    auto via_model = doc ? render::markdown::render_markdown(*doc) : std::unexpected(doc.error());
    ASSERT_EQ(direct.has_value(), via_model.has_value()) << in;
    if (direct) {
      EXPECT_EQ(*direct, *via_model) << in;
    } else {
      EXPECT_EQ(describe_error(direct.error()), describe_error(via_model.error())) << in;
    }
  }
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

// One record wider than the grid fails as many records do (above), even
// when every field is blank and the trimmed table would be empty.
TEST(CsvConversion, OneRecordOverTheGridEndsWithResourceLimit) {
  const std::string blank(4'000'000, ',');  // 4,000,001 empty fields
  const auto r = to_markdown_bytes(as_bytes(blank), static_cast<uint8_t>(InputFormat::Csv));
  ASSERT_FALSE(r.has_value());
  // The message counts the fields as read. Had blank records been trimmed first, nothing would be
  // left to count and the error would be the one for an empty file.
  EXPECT_EQ(describe_error(r.error()),
            "resource limit exceeded (max_grid_slots): document tables cover 4000001 grid positions");
}

}  // namespace
}  // namespace folivex::testing
