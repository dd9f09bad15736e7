#include <gtest/gtest.h>

#include "extractor/text_utils.h"

namespace pagesift::extractor {
namespace {

// A ToUnicode map may give any value; noncharacters are no text.
TEST(ShownText, NoncharactersAreDropped) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"a\xEF\xBF\xBF"
       "b",
       "ab"},                                                    // U+FFFF
      {"\xEF\xBF\xBEx", "x"},                                    // U+FFFE
      {"x\xEF\xB7\x90y\xEF\xB7\xAF", "xy"},                      // U+FDD0, U+FDEF
      {"\xF0\x9F\xBF\xBF\xF4\x8F\xBF\xBEz", "z"},                // U+1FFFF, U+10FFFE
      {"\xEF\xBF\xBC\xEF\xBF\xBD", "\xEF\xBF\xBC\xEF\xBF\xBD"},  // U+FFFC, U+FFFD stay
  };
  for (const auto& c : cases) EXPECT_EQ(push_without_controls(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace pagesift::extractor
