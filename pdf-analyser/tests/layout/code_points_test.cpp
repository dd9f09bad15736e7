// Walking a text's characters in place reads them exactly as decoding it does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/text_util.h"

namespace pagesift::text {
namespace {

TEST(CodePoints, ReadTheSameCharactersAsADecodedCopy) {
  const std::string cases[] = {
      "",
      "a",
      "plain ASCII text",
      "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80",  // two-, three- and four-byte forms
      "\xFF\xFEmid \x80 stray",                     // bytes that begin no character
      "cut short \xE2\x80",                         // a sequence cut by the end
      "\xC3",
  };
  for (const std::string& c : cases) {
    std::vector<char32_t> walked;
    for (char32_t ch : code_points(c)) walked.push_back(ch);
    EXPECT_EQ(walked, chars_of(c)) << c;
  }
}

}  // namespace
}  // namespace pagesift::text
