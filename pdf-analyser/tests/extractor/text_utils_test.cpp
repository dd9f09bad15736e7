#include <gtest/gtest.h>

#include "extractor/text_string.h"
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

// A name shown to a reader (a radio button's export name): its escapes are
// bytes, read as UTF-8, else as PDFDocEncoding.
TEST(TextStrings, NamesReadWithTheirEscapesDecoded) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"/ikke-bin#c3#a6r", "ikke-binær"},
      {"/nie#20binarny", "nie binarny"},
      {"Yes", "Yes"},
      {"/caf#E9", "café"},  // not UTF-8: one PDFDocEncoding byte
      {"/100#25", "100%"},
      {"/a#2", "a#2"},  // a cut escape stays as written
      {"/a#zz", "a#zz"},
  };
  for (const auto& c : cases) EXPECT_EQ(pagesift::decode_name_text(c.name), c.text) << c.name;
}

}  // namespace
}  // namespace pagesift::extractor
