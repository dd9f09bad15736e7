/*
 * Tests the UTF-8 functions first one by one on chosen byte strings, then against each other on
 * random ones. The tables centre on the edges of well-formedness: overlong forms, surrogates,
 * values past U+10FFFF and sequences cut short. The decoder and the lossy appender treat
 * ill-formed input differently, one byte against one maximal subpart at a time, so the tables
 * expect different counts for the same bytes.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <random>

namespace ostrel::base {
namespace {

TEST(Utf8, Encoding) {
  const std::pair<char32_t, std::string_view> cases[] = {
      {U'a', "a"},
      {0xE9, "\xC3\xA9"},
      {0x20AC, "\xE2\x82\xAC"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0xD800, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const auto& [c, utf8] : cases) {
    std::string out;
    append_utf8(out, c);
    EXPECT_EQ(out, utf8) << static_cast<uint32_t>(c);
  }
}

// The longer strings take the scan through its eight-byte ASCII step and then its byte-by-byte
// path, with the change falling at different offsets.
TEST(Utf8, Validation) {
  const std::pair<std::string_view, bool> cases[] = {
      {"", true},
      {"plain ascii text longer than eight bytes", true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"abcdefgh\xC3", false},      // cut short after an ASCII block
      {"\x80", false},
      {"abcdefghijklmno\xE2\x82\xAC", true},
  };
  for (const auto& [bytes, valid] : cases) EXPECT_EQ(is_valid_utf8(bytes), valid) << bytes;
}

}  // namespace
}  // namespace ostrel::base

namespace ostrel::base {
namespace {

TEST(Utf8, SequenceLengthAndMaximalSubpart) {
  struct Case {
    std::string_view bytes;
    size_t length, prefix;
  } cases[] = {
      {"a", 1, 1},        {"\xC3\xA9", 2, 2},     {"\xE2\x82\xAC", 3, 3}, {"\xF0\x9F\x98\x80", 4, 4},
      {"\xE2\x82", 0, 2},  // cut short: two bytes were a valid start
      {"\xE2(", 0, 1},    {"\xED\xA0\x80", 0, 1}, {"\x80", 0, 0},         {"\xC0\xAF", 0, 0},
  };
  for (const auto& c : cases) {
    // A starting value that no case expects shows that the function really wrote the prefix, even
    // when it is 0.
    size_t prefix = 99;
    EXPECT_EQ(utf8_sequence_length(c.bytes, 0, &prefix), c.length) << c.bytes;
    EXPECT_EQ(prefix, c.prefix) << c.bytes;
  }
}

}  // namespace
}  // namespace ostrel::base

namespace ostrel::base {
namespace {

// E2 82 yields U+FFFD with length 1 although both bytes form a valid start. Reading at the end of
// the input yields 0 with length 0.
TEST(Utf8, DecodingReplacesIllFormedSequencesOneByteAtATime) {
  struct Case {
    std::string_view bytes;
    size_t pos;
    char32_t c;
    size_t length;
  } cases[] = {
      {"a", 0, U'a', 1},
      {"\xC3\xA9", 0, 0xE9, 2},
      {"\xF0\x9F\x98\x80", 0, 0x1F600, 4},
      {"\xE2\x82", 0, 0xFFFD, 1},
      {"\xED\xA0\x80", 0, 0xFFFD, 1},
      {"\xC0\xAF", 0, 0xFFFD, 1},
      {"ab", 2, 0, 0},
  };
  for (const auto& c : cases) {
    size_t length = 99;
    EXPECT_EQ(decode_utf8(c.bytes, c.pos, &length), c.c) << c.bytes;
    EXPECT_EQ(length, c.length) << c.bytes;
  }
}

}  // namespace
}  // namespace ostrel::base

namespace ostrel::base {
namespace {

// In ED A0 80 the second byte is already out of range after ED, so the valid prefix is one byte.
// The two bytes left cannot start a sequence, which makes three replacements.
TEST(Utf8, LossyAppendReplacesEachMaximalSubpart) {
  struct Case {
    std::string_view bytes, text;
    size_t replaced;
  } cases[] = {
      {"plain ascii, longer than a block", "plain ascii, longer than a block", 0},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80", 0},
      {"a\xE2\x82z", "a\xEF\xBF\xBDz", 1},          // cut short: one replacement
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", 2},  // no valid start: one each
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 3},
      {"abcdefgh\xF0\x9F\x98", "abcdefgh\xEF\xBF\xBD", 1},
  };
  for (const auto& c : cases) {
    // The leading character checks that existing output is kept.
    std::string out = ">";
    EXPECT_EQ(append_utf8_lossy(out, c.bytes), c.replaced) << c.bytes;
    EXPECT_EQ(out, ">" + std::string(c.text)) << c.bytes;
  }
}

}  // namespace
}  // namespace ostrel::base

namespace ostrel::base {
namespace {

// The lossy appender and the one-character decoder agree on every
// well-formed character of random bytes; they differ only in how many
// U+FFFD an ill-formed run becomes.
TEST(Utf8, LossyAppendAgreesWithTheDecoderOnRandomBytes) {
  // A fixed seed gives the same inputs on every run, so a failure can be repeated.
  std::mt19937_64 rng(7);
  // Mostly values at the edges of the ranges that the decoder tests. EF, BF and BD are among them,
  // so a literal U+FFFD can turn up in the input too.
  const unsigned char interesting[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                       0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0xBD, 0xBF, 'a'};
  for (int n = 0; n < 100000; ++n) {
    // Lengths of 0 to 19 cover empty input and up to two ASCII blocks with a tail.
    std::string bytes(rng() % 20, '\0');
    for (char& c : bytes) {
      const auto r = rng();
      // The lowest bit chooses between the table and a plain random byte; the bits from 8 up pick
      // the value, so the two choices do not share bits.
      c = static_cast<char>(r % 2 ? interesting[(r >> 8) % sizeof interesting] : (r >> 8) & 0xFF);
    }
    std::string lossy;
    const size_t replaced = append_utf8_lossy(lossy, bytes);
    std::string kept;
    size_t literal = 0;
    for (size_t i = 0, len = 0; i < bytes.size(); i += len) {
      const char32_t c = decode_utf8(bytes, i, &len);
      // U+FFFD with length 3 was spelled out in the input, while length 1 marks an ill-formed
      // byte. Only the former is counted, because the appender copies it without counting it as
      // replaced.
      if (c != 0xFFFD)
        append_utf8(kept, c);
      else if (len == 3)
        ++literal;
    }
    std::string stripped;
    size_t marks = 0;
    for (size_t i = 0, len = 0; i < lossy.size(); i += len) {
      const char32_t c = decode_utf8(lossy, i, &len);
      if (c == 0xFFFD)
        ++marks;
      else
        append_utf8(stripped, c);
    }
    ASSERT_TRUE(is_valid_utf8(lossy)) << testing::PrintToString(bytes);
    // For E2 82 z the decoder reports two bad bytes and the appender writes one mark, yet both
    // sides keep just z.
    ASSERT_EQ(stripped, kept) << testing::PrintToString(bytes);
    ASSERT_EQ(marks, replaced + literal) << testing::PrintToString(bytes);
    ASSERT_EQ(is_valid_utf8(bytes), replaced == 0) << testing::PrintToString(bytes);
    if (replaced == 0) {
      ASSERT_EQ(lossy, bytes);
    }
  }
}

}  // namespace
}  // namespace ostrel::base
