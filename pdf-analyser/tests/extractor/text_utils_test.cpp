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

// Right-to-left: every block of bidi class R or AL, and nothing else.
TEST(ShownText, RightToLeftScriptsByTheirBlocks) {
  for (char32_t c :
       {U'\u05D0', U'\u0627', U'\u0710', U'\u0780', U'\u07CA', U'\u0800', U'\u0840', U'\u0860', U'\u0870',
        U'\u08A0', U'\uFB1D', U'\uFB50', U'\uFDF2', U'\uFEFC', U'\U00010900', U'\U0001E900'})
    EXPECT_TRUE(is_rtl_char(c)) << std::hex << static_cast<unsigned>(c);
  for (char32_t c :
       {U'a', U'\u058F', U'\u0900', U'\uFB1C', U'\uFDD0', U'\uFE6F', U'\uFEFF', U'\U00011000', U'\U0001F000'})
    EXPECT_FALSE(is_rtl_char(c)) << std::hex << static_cast<unsigned>(c);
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
