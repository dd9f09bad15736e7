/*
 * Checks the choice of encoding for CSV bytes and the warnings that follow from it, in one table
 * of cases. Each input goes through transcode_csv, and the result is then handed to csv_warnings,
 * so text, label and replacement count are tested together.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel_import_folivex/encoding.h"

namespace ostrel::import_folivex::encoding {
namespace {

// The UTF-8 form of U+FFFD; as a separate string it also keeps a following letter out of the hex
// escape.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(CsvTranscoding, ByteOrderMarksThenUtf8ThenWindows1252) {
  struct Case {
    std::string name;
    std::string input;
    std::string text;
    std::vector<std::string> warnings;
  };
  const std::string utf16_label = "CSV was decoded as UTF-16 LE; verify non-ASCII content";
  // Inputs with NUL bytes carry their length, such as 9 for a mark, three units and a stray byte.
  // A mark alone still yields its label although the text is empty. EF BB is too short for a mark
  // and invalid as UTF-8, so it becomes two Windows-1252 characters.
  const Case cases[] = {
      {"plain utf-8", "a,b\n\xC3\xA9,1\n", "a,b\n\xC3\xA9,1\n", {}},
      {"utf-8 bom",
       "\xEF\xBB\xBF"
       "a,\xC3\xA9",
       "a,\xC3\xA9",
       {}},
      {"utf-8 bom with two bad bytes",
       "\xEF\xBB\xBF"
       "a\xFF,b\x80",
       "a" + kFffd + ",b" + kFffd,
       {"CSV decode produced 2 replacement characters (U+FFFD) in 5 characters; verify non-ASCII content"}},
      {"utf-16 le with a stray byte",
       std::string("\xFF\xFE"
                   "a\0,\0b\0"
                   "x",
                   9),
       "a,b" + kFffd,
       {utf16_label,
        "CSV decode produced 1 replacement characters (U+FFFD) in 4 characters; verify non-ASCII content"}},
      {"utf-16 be",
       std::string("\xFE\xFF\0a\0;\0b", 8),
       "a;b",
       {"CSV was decoded as UTF-16 BE; verify non-ASCII content"}},
      {"bom only", "\xFF\xFE", "", {utf16_label}},
      {"latin-1",
       "caf\xE9,1",
       "caf\xC3\xA9,1",
       {"CSV was decoded as Windows-1252; verify non-ASCII content"}},
      {"windows-1252 quotes",
       "\x93q\x94",
       "\xE2\x80\x9Cq\xE2\x80\x9D",
       {"CSV was decoded as Windows-1252; verify non-ASCII content"}},
      {"truncated utf-8 bom is not a bom",
       "\xEF\xBB",
       "\xC3\xAF\xC2\xBB",
       {"CSV was decoded as Windows-1252; verify non-ASCII content"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> input(c.input.begin(), c.input.end());
    const TranscodedCsv csv = transcode_csv(input);
    EXPECT_EQ(csv.text, c.text) << c.name;
    // Comparing whole vectors also fixes the order: the label warning comes before the replacement
    // count.
    EXPECT_EQ(csv_warnings(csv), c.warnings) << c.name;
  }
}

}  // namespace
}  // namespace ostrel::import_folivex::encoding
