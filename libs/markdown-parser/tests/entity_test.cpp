/*
 * Checks character references at three levels: the lookup of a bare name, the decoding of one
 * reference from the text after its "&", and the replacement of references throughout a string.
 * Lookup takes the name without "&" or ";", while decoding requires the semicolon and reports how
 * much it used. Text that forms no reference is expected to stay as written.
 */
#include "entity/entity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strings/strings.h"

namespace mdp::detail {
namespace {

// Names are case-sensitive: "amp" and "AMP" are separate entries, and "Amp" is none.
TEST(CharacterReferences, TableLookup) {
  EXPECT_EQ(lookup_entity("amp"), "&");
  EXPECT_EQ(lookup_entity("nbsp"), "\xC2\xA0");
  EXPECT_EQ(lookup_entity("ThickSpace"), "\xE2\x81\x9F\xE2\x80\x8A");
  EXPECT_EQ(lookup_entity("CounterClockwiseContourIntegral"), "\xE2\x88\xB3");
  EXPECT_EQ(lookup_entity("AMP"), "&");
  EXPECT_FALSE(lookup_entity("Amp"));
  EXPECT_FALSE(lookup_entity("amp;"));
  EXPECT_FALSE(lookup_entity(""));
}

// The consumed count leaves out the "&" but includes the semicolon, so "#35;rest" uses 4 bytes.
TEST(CharacterReferences, Decoding) {
  struct Case {
    std::string after_amp;
    std::string text;  // empty: no reference
    size_t consumed;
  };
  // Seven decimal digits are still a reference, but 1234567 lies above 0x10FFFF (1114111) and
  // becomes U+FFFD. Eight digits are no reference at all.
  for (const Case& c : std::vector<Case>{
           {"amp;", "&", 4},
           {"amp", "", 0},
           {" amp;", "", 0},
           {"am p;", "", 0},
           {"#0;", "\xEF\xBF\xBD", 3},
           {"#xE000;", "\xEF\xBF\xBD", 7},
           {"#xDFFF;", "\xEF\xBF\xBD", 7},
           {"#xD7FF;", "\xED\x9F\xBF", 7},
           {"#12345678;", "", 0},
           {"#1234567;", "\xEF\xBF\xBD", 9},
           {"#x10FFFF;", "\xF4\x8F\xBF\xBF", 9},
           {"#x110000;", "\xEF\xBF\xBD", 9},
           {"#X22;", "\"", 5},
           {"#1234567x;", "", 0},
           {"#x;", "", 0},
           {"#;", "", 0},
           {"#35;rest", "#", 4},
           {"CounterClockwiseContourIntegral;", "\xE2\x88\xB3", 32},
           {"CounterClockwiseContourIntegralX;", "", 0},  // 32 letters: never tried
           {"copy;x;", "\xC2\xA9", 5},
           {"notaname;", "", 0},
           {"a;", "", 0},
       }) {
    auto decoded = decode_entity(c.after_amp);
    if (c.text.empty()) {
      EXPECT_FALSE(decoded) << c.after_amp;
    } else {
      ASSERT_TRUE(decoded) << c.after_amp;
      EXPECT_EQ(decoded->text, c.text) << c.after_amp;
      EXPECT_EQ(decoded->consumed, c.consumed) << c.after_amp;
    }
  }
}

// In "&&lt;" the first "&" stays literal and must not swallow the second, which starts a valid
// reference.
TEST(CharacterReferences, UnescapingText) {
  EXPECT_EQ(unescape_html("a &amp; b &amp c &#65;&#x42;&nope; &"), "a & b &amp c AB&nope; &");
  EXPECT_EQ(unescape_html("no references"), "no references");
  EXPECT_EQ(unescape_html("&&lt;"), "&<");
}

}  // namespace
}  // namespace mdp::detail
