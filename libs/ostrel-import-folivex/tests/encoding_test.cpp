/*
 * Checks the strict UTF-8 validator and the three decoders against tables of raw bytes, with
 * results written as UTF-8. Each table row becomes a byte vector through bytes(), goes through the
 * function under test and is compared on text and, for the lossy decoders, on the number of
 * replacements. The Windows-1252 test has no table of its own: it takes ICU's converter as the
 * reference and compares code points, which to_u32 unpacks from the UTF-8 result.
 */
#include "ostrel_import_folivex/encoding.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::import_folivex::encoding {
namespace {

using namespace std::literals;

// The view's length sets the size, so zero bytes inside a literal survive only if the view was
// built with its length, as the sv suffix does.
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// U+FFFD in UTF-8, the text expected for each replacement counted.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf8, ValidityFollowsTheStrictDefinition) {
  struct Case {
    std::string_view input;
    bool valid;
  };
  // A literal is split where the letter a follows a hex escape, since a is itself a hex digit and
  // would be read as part of the escape.
  const Case cases[] = {
      {"", true},
      {"plain, ascii\n", true},
      {"\xC3\xA9t\xC3\xA9", true},
      {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xC0\x80", false},          // overlong NUL
      {"\xC1\xBF", false},          // overlong
      {"\xE0\x80\x80", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF0\x80\x80\x80", false},  // overlong
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\x80", false},       // lone continuation
      {"a\xE2\x82", false},  // truncated at the end
      {"\xE2\x82"
       "a",
       false},
      {"\xFF", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_utf8(bytes(c.input)), c.valid) << testing::PrintToString(std::string(c.input));
  }
}

TEST(Utf8, LossyDecodingReplacesEachMaximalIllFormedSubsequence) {
  struct Case {
    std::string_view input;
    std::string expected;
    std::size_t replacements;
  };
  // Expected text and count are separate columns, so a decoder that merges neighbouring
  // replacements fails on both.
  const Case cases[] = {
      {"", "", 0},
      {"a\xC3\xA9", "a\xC3\xA9", 0},
      // The standard example: F1 80 80 | E1 80 | C2 | 62 | 80 | 63 | 80 | BF | 64.
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + kFffd + kFffd + kFffd + "b" + kFffd + "c" + kFffd + kFffd + "d", 6},
      {"x\xE2\x82", "x" + kFffd, 1},               // incomplete at the very end
      {"\xED\xA0\x80", kFffd + kFffd + kFffd, 3},  // a surrogate has no subpart
      {"\xC0\xAF", kFffd + kFffd, 2},
      {"\xF0\x9F\x98"
       "a",
       kFffd + "a", 1},
  };
  for (const Case& c : cases) {
    const DecodedText out = decode_utf8_lossy(bytes(c.input));
    EXPECT_EQ(out.text, c.expected) << testing::PrintToString(std::string(c.input));
    EXPECT_EQ(out.replacements, c.replacements) << testing::PrintToString(std::string(c.input));
    // Whatever the input was, the decoder's output must pass the strict validator.
    EXPECT_TRUE(is_valid_utf8(bytes(out.text)));
  }
}

TEST(Utf16, DecodesPairsAndReplacesUnpairedSurrogatesAndOddBytes) {
  struct Case {
    std::string_view input;
    bool big_endian;
    std::string expected;
    std::size_t replacements;
  };
  // The sv suffix keeps the zero bytes, at which a plain literal's view would end. In the last row
  // the first D83D is replaced alone, and the second must still pair with DE00: 0x10000 + (0x3D <<
  // 10) + 0x200 = 0x1F600.
  const Case cases[] = {
      {""sv, false, "", 0},
      {"a\0,\0b\0"sv, false, "a,b", 0},
      {"\0a\0,\0b"sv, true, "a,b", 0},
      {"\xE9\x00"sv, false, "\xC3\xA9", 0},
      {"\x3D\xD8\x00\xDE"sv, false, "\xF0\x9F\x98\x80", 0},  // U+1F600
      {"\xD8\x3D\xDE\x00"sv, true, "\xF0\x9F\x98\x80", 0},
      {"\x3D\xD8"sv
       "a\0"sv,
       false, kFffd + "a", 1},            // high then not low
      {"\x00\xDE"sv, false, kFffd, 1},    // lone low
      {"\x3D\xD8"sv, false, kFffd, 1},    // high at the end
      {"a\0b"sv, false, "a" + kFffd, 1},  // final odd byte
      {"\x3D\xD8\x3D\xD8\x00\xDE"sv, false, kFffd + "\xF0\x9F\x98\x80", 1},
  };
  for (const Case& c : cases) {
    const DecodedText out = decode_utf16(bytes(c.input), c.big_endian);
    EXPECT_EQ(out.text, c.expected) << testing::PrintToString(std::string(c.input));
    EXPECT_EQ(out.replacements, c.replacements) << testing::PrintToString(std::string(c.input));
  }
}

// Expects well-formed UTF-8, as it checks neither lead bytes nor the length left.
std::u32string to_u32(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. E2 82 AC gives 2, then 0x82, then 0x20AC.
    char32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += cp;
    i += n;
  }
  return out;
}

// ICU's converter agrees with the browsers' table on every assigned byte;
// the five bytes it leaves unassigned must come out as C1 controls.
TEST(Windows1252, MatchesTheWebTableForEveryByte) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* icu = ucnv_open("windows-1252", &status);
  ASSERT_TRUE(U_SUCCESS(status));
  for (int b = 0; b < 256; ++b) {
    const std::vector<std::uint8_t> one{static_cast<std::uint8_t>(b)};
    const std::u32string decoded = to_u32(decode_windows_1252(one));
    ASSERT_EQ(decoded.size(), 1U) << b;
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
      EXPECT_EQ(decoded[0], static_cast<char32_t>(b)) << b;
      continue;
    }
    const char in = static_cast<char>(b);
    UChar out[4];
    // ICU calls do nothing when handed a failed status, so each conversion starts from a fresh
    // one.
    status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(icu, out, 4, &in, 1, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    // One UTF-16 unit per byte lets out[0] stand for the whole code point below.
    ASSERT_EQ(n, 1) << b;
    EXPECT_EQ(decoded[0], static_cast<char32_t>(out[0])) << b;
  }
  ucnv_close(icu);
  EXPECT_EQ(decode_windows_1252(bytes("\x80\xE9\xFF")), "\xE2\x82\xAC\xC3\xA9\xC3\xBF");
}

}  // namespace
}  // namespace ostrel::import_folivex::encoding
