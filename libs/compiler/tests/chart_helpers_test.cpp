// The shared helpers of the chart kinds: ECMAScript number reading, the
// character reader, the font-size attribute and the ellipsis cut.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "svg/attributes.h"
#include "text/event_label.h"
#include "text/label.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane {
namespace {

TEST(JsNumber, StringToNumber) {
  const double inf = std::numeric_limits<double>::infinity();
  // The last two rows check rounding of long hex input. The first is 2^57 - 15, where doubles lie
  // 16 apart, so it goes to 2^57 - 16. The second is 2^89 + 2^36 + 1: 2^36 is exactly half a step,
  // and the final 1 tips it upward, so low digits may not be dropped.
  const std::pair<const char*, double> cases[] = {
      {"", 0},
      {"  \t\n", 0},
      {" 12 ", 12},
      {"1e3", 1000},
      {".5", 0.5},
      {"5.", 5},
      {"-2.5e-1", -0.25},
      {"+7", 7},
      {"0x1F", 31},
      {"0o17", 15},
      {"0b101", 5},
      {"Infinity", inf},
      {"-Infinity", -inf},
      {"\xC2\xA0"
       "3",
       3},
      {"0x1fffffffffffff1", 144115188075855856.0},
      {"0x20000000000001000000001", 0x1.0000000000001p89},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(util::js_string_to_number(text), want) << text;
  // The whole string must be a number, so trailing text fails here although js_parse_float accepts
  // it.
  for (const char* bad : {"1x", "0x", "-0x10", "infinity", "1e", "..5", "1 2", "0b2", "abc"})
    EXPECT_TRUE(std::isnan(util::js_string_to_number(bad))) << bad;
  // -0 and 0 compare equal, so only the sign bit can tell them apart.
  EXPECT_TRUE(std::signbit(util::js_string_to_number("-0")));
}

TEST(JsNumber, ParseFloat) {
  const std::pair<const char*, double> cases[] = {
      {"  3.5px", 3.5},
      {"1e3x", 1000},
      {"1e", 1},
      {"-.5.5", -0.5},
      {"+Infinityx", std::numeric_limits<double>::infinity()},
      {"12abc", 12},
      {"0x10", 0},
  };
  // The longest numeric prefix counts: "1e" gives 1 because its exponent has no digits, and "0x10"
  // stops at the x and gives 0.
  for (const auto& [text, want] : cases) EXPECT_EQ(util::js_parse_float(text), want) << text;
  for (const char* bad : {"", "px", ".", "-", "e5"})
    EXPECT_TRUE(std::isnan(util::js_parse_float(bad))) << bad;
}

TEST(CharAtByte, ReadsCharactersAndRawBytes) {
  // The characters take 1, 2, 3 and 4 bytes, so they start at offsets 0, 1, 3 and 6.
  const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  EXPECT_EQ(util::char_at_byte(s, 0), U'a');
  EXPECT_EQ(util::char_at_byte(s, 1), U'\u00E9');
  EXPECT_EQ(util::char_at_byte(s, 3), U'\u20AC');
  EXPECT_EQ(util::char_at_byte(s, 6), U'\U0001F600');
  EXPECT_EQ(util::char_at_byte(s, 2), 0xA9u);  // a continuation byte as itself
  EXPECT_EQ(util::char_at_byte(s, s.size()), util::kNoChar);
  EXPECT_EQ(util::char_at_byte("\xE2\x82", 0), (0x2u << 6) | 0x02u);  // cut short, no read past the end
  EXPECT_FALSE(util::is_js_whitespace(util::kNoChar));
}

TEST(SharedWriters, FontSizeEllipsisAndHeading) {
  EXPECT_EQ(svg::font_size_attr(14), " font-size=\"14\"");
  EXPECT_EQ(svg::font_size_attr(12.5), " font-size=\"12.5\"");
  // The space before the cut is dropped too, so the ellipsis follows "ab" directly.
  EXPECT_EQ(text::truncate_with_ellipsis("ab cd", {1, 2, 3, 4, 5}, 3), "ab\xE2\x80\xA6");
  struct Frame {
    std::string name, text;
  };
  EXPECT_EQ(text::join_event_label("Note", "f1", std::vector<Frame>{{"f1", "Pay"}}), "Note \xC2\xB7 f1 Pay");
}

}  // namespace
}  // namespace orvane
