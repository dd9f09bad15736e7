/*
 * Checks the text helpers of the parser byte for byte: character classes, trimming, unescaping,
 * normalisation of code text and labels, UTF-8 coding and Unicode classes. The tests share no
 * state and can run in any order. Several of them loop over rows of input and expected output and
 * stream the input into the failure message, so that a failing row can be told from its
 * neighbours. Some helpers edit a string in place and others return a new one, which is why some
 * inputs are first copied into a local variable.
 */
#include "strings/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mdp::detail {
namespace {

TEST(TextUtilities, CharacterClassesFollowAsciiGroups) {
  EXPECT_EQ(char_class('\t'), CharClass::Space);
  EXPECT_EQ(char_class('\r'), CharClass::Space);
  // Vertical tab and form feed are not Space at byte level, although is_unicode_whitespace accepts
  // form feed, so the two tests for space are not interchangeable.
  EXPECT_EQ(char_class('\v'), CharClass::Other);
  EXPECT_EQ(char_class('\f'), CharClass::Other);
  EXPECT_EQ(char_class('7'), CharClass::Digit);
  EXPECT_EQ(char_class('q'), CharClass::Letter);
  // 0xC3 is a UTF-8 lead byte; classification looks at single bytes, so an accented letter does
  // not count as a Letter.
  EXPECT_EQ(char_class(0xC3), CharClass::Other);
  // Counting over all 256 byte values also catches a byte from 0x80 up that is wrongly accepted.
  // ASCII has 15 + 7 + 6 + 4 = 32 punctuation characters in its four ranges.
  int punctuation = 0;
  for (int c = 0; c < 256; ++c) punctuation += is_ascii_punctuation(static_cast<uint8_t>(c)) ? 1 : 0;
  EXPECT_EQ(punctuation, 32);
}

TEST(TextUtilities, TrimmingAndCutting) {
  EXPECT_EQ(trim_spaces(" \t a b \r\n"), "a b");
  // Trimming stops at the vertical tab, so the space behind it stays too.
  EXPECT_EQ(trim_spaces("\v a"), "\v a");
  std::string all_space = " \t\n ";
  trim_in_place(all_space);
  EXPECT_EQ(all_space, "");
  std::string padded = "  x y ";
  trim_in_place(padded);
  EXPECT_EQ(padded, "x y");

  // The line end of the last line with content goes together with the blank lines after it.
  std::string blank_tail = "code\n  \n\t\n";
  cut_trailing_blank_lines(blank_tail);
  EXPECT_EQ(blank_tail, "code");
  // Spaces at the end of a line with content are kept; only the CRLF pairs are cut.
  std::string crlf_tail = "a  \r\n\r\n";
  cut_trailing_blank_lines(crlf_tail);
  EXPECT_EQ(crlf_tail, "a  ");
  std::string only_blank = " \n\t";
  cut_trailing_blank_lines(only_blank);
  EXPECT_EQ(only_blank, "");

  // The count is in bytes: 2 removes the whole two-byte first character.
  std::string text = "\xC3\xA9t\xC3\xA9";
  remove_from_start(text, 2);
  EXPECT_EQ(text, "t\xC3\xA9");
}

// Removing one byte would leave a stray continuation byte at the front, so the call must end the
// process with this message. GoogleTest runs suites whose names end in DeathTest before the
// others.
TEST(TextUtilitiesDeathTest, CuttingInsideACharacterIsAnInternalFault) {
  std::string text = "\xC3\xA9t";
  EXPECT_DEATH(remove_from_start(text, 1), "remove_from_start results in non UTF-8 string");
}

TEST(TextUtilities, BackslashEscapes) {
  struct Case {
    std::string in, out;
  };
  // The C++ literals double each backslash. A backslash goes only before ASCII punctuation, so one
  // before a letter or at the end stays. Pairs are consumed from the left: four backslashes give
  // two, and a backslash that was produced does not escape the next one.
  for (const Case& c : std::vector<Case>{{"\\*a\\*", "*a*"},
                                         {"\\\\*", "\\*"},
                                         {"\\a\\", "\\a\\"},
                                         {"\\\\\\\\", "\\\\"},
                                         {"plain", "plain"}}) {
    std::string text = c.in;
    unescape_backslashes(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST(TextUtilities, CodeTextNormalisation) {
  struct Case {
    std::string in, out;
  };
  // Line ends turn into spaces, CRLF into a single one, and then one space is taken from each side
  // if both sides have one and the text is not all spaces. So "\na\n" becomes " a " and then "a",
  // while " \r\n " stays as three spaces.
  for (const Case& c : std::vector<Case>{{" a ", "a"},
                                         {"  ", "  "},
                                         {"a\r\nb", "a b"},
                                         {"a\rb\nc", "a b c"},
                                         {"\na\n", "a"},
                                         {"  a  ", " a "},
                                         {" a", " a"},
                                         {" \r\n ", "   "}}) {
    EXPECT_EQ(normalise_code_text(c.in), c.out) << c.in;
  }
}

TEST(TextUtilities, LineEndsAndLineStarts) {
  // The pair holds the number of line ends and the number of bytes after the last one. CRLF counts
  // once, a lone CR counts by itself.
  EXPECT_EQ(count_line_ends("abc"), (std::pair<size_t, size_t>{0, 3}));
  EXPECT_EQ(count_line_ends("a\r\nbc"), (std::pair<size_t, size_t>{1, 2}));
  EXPECT_EQ(count_line_ends("a\r\rb\n"), (std::pair<size_t, size_t>{3, 0}));
  // A line end at the very end opens one more, empty line, here at offset 7, which equals the text
  // size. Empty text still has one line.
  EXPECT_EQ(line_start_offsets("a\r\nb\nc\r"), (std::vector<uint32_t>{0, 3, 5, 7}));
  EXPECT_EQ(line_start_offsets(""), (std::vector<uint32_t>{0}));
}

TEST(TextUtilities, LinkPartsAreUnescaped) {
  EXPECT_EQ(unescape_link_destination("  /a\\*b&amp;c  "), "/a*b&c");
  EXPECT_EQ(unescape_link_destination(" \t "), "");
  EXPECT_EQ(unescape_link_title("\"t \\\"q\\\" &quot;\""), "t \"q\" \"");
  EXPECT_EQ(unescape_link_title("'single'"), "single");
  EXPECT_EQ(unescape_link_title("(paren)"), "paren");
  // The outer characters are removed only as a matching pair. A lone quote is both first and last
  // character, so it must not be taken for a pair.
  EXPECT_EQ(unescape_link_title("\"mismatch'"), "\"mismatch'");
  EXPECT_EQ(unescape_link_title("\""), "\"");
}

TEST(TextUtilities, ReferenceLabelNormalisation) {
  struct Case {
    std::string in;
    bool fold;
    std::string out;
  };
  // Each run of whitespace, Unicode spaces included, shrinks to one ASCII space; case folding
  // happens only when asked for.
  for (const Case& c : std::vector<Case>{
           {"  Foo\t\nBAR ", true, "foo bar"},
           {"  Foo\t\nBAR ", false, "Foo BAR"},
           {"a\xC2\xA0\xE3\x80\x80 b", false, "a b"},  // no-break and ideographic spaces
           {"a\xC2\xA0", false, "a "},                 // only ASCII spaces are trimmed
           {"\xE1\xBA\x9E", true, "ss"},               // capital sharp s folds in full
           {"\xC3\x84pfel", true, "\xC3\xA4pfel"},
           {"\xD0\x90\xD0\x91", true, "\xD0\xB0\xD0\xB1"},
           {"\xF0\x90\x90\x80", true, "\xF0\x90\x90\xA8"},  // Deseret, outside the BMP
       }) {
    EXPECT_EQ(normalise_reference_label(c.in, c.fold), c.out) << c.in;
  }
}

TEST(TextUtilities, Utf8DecodingAndEncoding) {
  struct Case {
    std::string bytes;
    char32_t c;
    size_t length;
  };
  // Malformed input gives U+FFFD with length 1, so a reader moves on by one byte and can pick up
  // again at the next valid character. In the row with 0x28, that byte is a plain "(" and must not
  // be swallowed.
  for (const Case& c : std::vector<Case>{{"a", U'a', 1},
                                         {"\xC3\xA9", U'\u00E9', 2},
                                         {"\xE2\x82\xAC", U'\u20AC', 3},
                                         {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
                                         {"\xC3", 0xFFFD, 1},
                                         {"\xC0\x80", 0xFFFD, 1},      // overlong
                                         {"\xED\xA0\x80", 0xFFFD, 1},  // surrogate
                                         {"\xE2\x28\xA1", 0xFFFD, 1},
                                         {"\x80", 0xFFFD, 1}}) {
    size_t length = 0;
    EXPECT_EQ(decode_utf8(c.bytes, 0, &length), c.c) << c.bytes;
    EXPECT_EQ(length, c.length) << c.bytes;
    // Malformed rows are left out of the round trip, since encoding U+FFFD gives its own three
    // bytes and not the input.
    if (c.c != 0xFFFD) {
      std::string encoded;
      append_utf8(encoded, c.c);
      EXPECT_EQ(encoded, c.bytes);
      // 99 is a value that the call has to overwrite; the character begins at 1, behind the "x".
      size_t start = 99;
      std::string text = "x" + c.bytes;
      EXPECT_EQ(decode_utf8_before(text, text.size(), &start), c.c);
      EXPECT_EQ(start, 1u);
    }
  }
  size_t start = 0;
  // Reading backwards, a stray continuation byte is an error of its own and does not take the "a"
  // with it.
  EXPECT_EQ(decode_utf8_before("a\x80", 2, &start), 0xFFFDu);
  EXPECT_EQ(start, 1u);
}

TEST(TextUtilities, UnicodeClasses) {
  EXPECT_TRUE(is_unicode_whitespace(U'\u00A0'));
  EXPECT_TRUE(is_unicode_whitespace(U'\u3000'));
  EXPECT_TRUE(is_unicode_whitespace(U'\f'));
  EXPECT_FALSE(is_unicode_whitespace(U'\u200B'));
  EXPECT_TRUE(is_punctuation_or_symbol(U'!'));
  EXPECT_TRUE(is_punctuation_or_symbol(U'\u00A3'));  // currency symbol
  EXPECT_TRUE(is_punctuation_or_symbol(U'\u3001'));
  EXPECT_FALSE(is_punctuation_or_symbol(U'a'));
  EXPECT_FALSE(is_punctuation_or_symbol(U'\u00E9'));
  EXPECT_TRUE(is_wide_char(U'\u4E2D'));
  EXPECT_TRUE(is_wide_char(U'\uFF21'));
  EXPECT_FALSE(is_wide_char(U'a'));
  EXPECT_FALSE(is_wide_char(U'\uFF61'));  // halfwidth
  // The capital sigma ends a word, yet the plain small sigma is expected and not the final form:
  // the mapping works per character, without context.
  EXPECT_EQ(to_lower_unicode("ABC \xC3\x89\xCE\xA3"), "abc \xC3\xA9\xCF\x83");
}

}  // namespace
}  // namespace mdp::detail
