// ECMAScript number reading and printing, checked against tables that
// Node.js generated (scripts/gen_golden.js).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "test_util.h"
#include "util/js_number.h"
#include "util/unicode.h"

namespace orvane::util {
namespace {

// Comparing bit patterns tells -0 from 0 and lets a NaN equal itself, neither of which == on
// doubles does.
std::uint64_t bits(double d) { return std::bit_cast<std::uint64_t>(d); }

TEST(JsNumber, PrintsLikeNumberToString) {
  const auto rows = testing::read_tsv("tests/data/js_number_to_string.tsv");
  // The row count guards against a missing or truncated table, with which the loop would pass
  // without checking anything.
  ASSERT_GT(rows.size(), 4000u);
  for (const auto& [hex, expected] : rows) {
    // The input column holds the double's bits in hexadecimal, so no decimal parser can blur the
    // value being printed.
    const double x = std::bit_cast<double>(static_cast<std::uint64_t>(std::stoull(hex, nullptr, 16)));
    EXPECT_EQ(js_number_string(x), expected) << hex;
  }
}

TEST(JsNumber, ReadsLikeNumberOfDecimalText) {
  const auto rows = testing::read_tsv("tests/data/parse_js_number.tsv");
  ASSERT_GT(rows.size(), 3000u);
  for (const auto& [text, hex] : rows) {
    auto v = parse_js_number(text);
    ASSERT_TRUE(v.has_value()) << text;
    EXPECT_EQ(bits(*v), std::stoull(hex, nullptr, 16)) << text;
  }
}

// The whole text must match: blanks at either end, a trailing unit, hexadecimal, digit separators
// and an exponent without digits are all refused.
TEST(JsNumber, GrammarAcceptsAndRefuses) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {{"5", true},      {"5.", true},       {".5", true},     {"0.50", true},
                        {"INF", true},    {"Infinity", true}, {"-inf", true},   {"NaN", true},
                        {".", false},     {"", false},        {"+", false},     {"1e", false},
                        {"1e+", false},   {"1px", false},     {"1.2.3", false}, {"0x10", false},
                        {"1_000", false}, {" 1", false},      {"1 ", false},    {"Inf1", false}};
  for (const auto& c : cases) EXPECT_EQ(parse_js_number(c.text).has_value(), c.ok) << c.text;
  EXPECT_TRUE(std::isinf(*parse_js_number("Infinity")));
  // -0 == 0 holds, so the sign bit has to be tested.
  EXPECT_TRUE(std::signbit(*parse_js_number("-0")));
  // The exponent itself is too large for a 64-bit integer; the result must still be infinity, not
  // a refusal or a wrapped exponent.
  EXPECT_EQ(*parse_js_number("1e99999999999999999999"), INFINITY);
  // More than 800 digits: the digits beyond count only as "something nonzero".
  std::string tie = "9007199254740993." + std::string(790, '0');
  EXPECT_EQ(*parse_js_number(tie), 9007199254740992.0);
  EXPECT_EQ(*parse_js_number(tie + "1"), 9007199254740994.0);
}

TEST(JsNumber, ParseIntRadix16MatchesNode) {
  for (const auto& [in, expected] : testing::read_tsv("tests/data/parse_int_16.tsv")) {
    // The input column is JSON-quoted, so it can hold tabs and line breaks. Results are compared
    // as printed text, under which NaN equals NaN.
    const std::string text = testing::json_unquote(in);
    EXPECT_EQ(js_number_string(parse_int_radix16(to_utf16(text))), expected) << in;
  }
}

TEST(CharacterClasses, WhitespaceAndLetters) {
  EXPECT_FALSE(is_js_whitespace(0x85));
  EXPECT_TRUE(is_js_whitespace(0xFEFF));
  EXPECT_FALSE(is_tab_or_space('\n'));
  EXPECT_TRUE(is_unicode_letter(0xE9));
  EXPECT_FALSE(is_unicode_letter(0xD7));
  // ASCII letters give false here, as do letters beyond 0xFFFF such as 0x10400, so a caller that
  // wants them has to test for them itself.
  EXPECT_FALSE(is_unicode_letter('a'));
  EXPECT_FALSE(is_unicode_letter(0x10400));
  EXPECT_FALSE(is_unicode_letter(0x08A1));  // letters only since later versions
  EXPECT_FALSE(is_unicode_letter(0x9FCD));
  EXPECT_FALSE(is_unicode_letter(0xA794));
  // Later Unicode versions class 0x1885 and 0x1886 as marks; here they must stay letters.
  EXPECT_TRUE(is_unicode_letter(0x1885));
  EXPECT_TRUE(is_unicode_letter(0x1886));
  EXPECT_TRUE(is_unicode_letter(0xFFDC));
}

}  // namespace
}  // namespace orvane::util
