// Glyph-positioned text arrays and their in-word gap.
#include <gtest/gtest.h>

#include "extractor/word_gaps.h"
#include "fonts/fonts.h"

namespace pagesift::extractor {
namespace {

TjElement s(std::string bytes) { return {TjElement::Kind::String, 0, std::move(bytes)}; }
TjElement n(float v) { return {TjElement::Kind::Number, v, {}}; }

// Glyphs of `text` with the gaps between them (as negative positioning numbers).
std::vector<TjElement> spaced(const std::string& text, const std::vector<float>& gaps) {
  // There must be at least one gap fewer than there are bytes in the text, since gap i - 1 is read
  // without a check. Spaced "abc" with 100 and 120 gives a, -100, b, -120, c: a positive gap
  // becomes a negative number, which in a TJ array moves the next glyph further away.
  std::vector<TjElement> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0) out.push_back(n(-gaps[i - 1]));
    out.push_back(s(std::string(1, text[i])));
  }
  return out;
}

// Each byte stands for itself here. An empty optional is how a decoder reports that it cannot read
// a string.
const GlyphDecoder kIdentity = [](std::string_view b) { return std::optional<std::string>(std::string(b)); };

TEST(WordGapSplit, TypicalInWordGapFromTheLowerMedians) {
  // Sorted, the gaps are 100, 110, 120, 120, 900. The middle one is 120 and the expected answer
  // lies below it, so the word gap of 900 has no pull on the result; a plain mean would give 270.
  const auto v = word_gap_split(spaced("wordsx", {100, 120, 110, 900, 120}), nullptr, kIdentity, 120);
  EXPECT_TRUE(v.glyph_positioned);
  EXPECT_FLOAT_EQ(v.in_word_gap, 110);
  // The same proportions at a tenth of the size are refused, so the absolute width of the gaps
  // matters and not just how they compare with each other.
  EXPECT_FALSE(
      word_gap_split(spaced("wordsx", {10, 12, 11, 90, 12}), nullptr, kIdentity, 120).glyph_positioned);
}

TEST(WordGapSplit, ShapesThatAreNotGlyphPositioned) {
  auto two_numbers = spaced("abc", {100, 100});
  // The insertion gives a, -100, -5, b, -100, c. Two numbers stand side by side with no string
  // between them, which breaks the strict alternation of glyph and number.
  two_numbers.insert(two_numbers.begin() + 2, n(-5));
  EXPECT_FALSE(word_gap_split(two_numbers, nullptr, kIdentity, 120).glyph_positioned);
  EXPECT_FALSE(
      word_gap_split({s("a"), n(-100), s("bc"), n(-100), s("d")}, nullptr, kIdentity, 120).glyph_positioned);
  EXPECT_FALSE(word_gap_split(spaced("ab", {100}), nullptr, kIdentity, 120).glyph_positioned);
  // The gap of -50 becomes a positive number, which pulls the glyphs together.
  EXPECT_FALSE(word_gap_split(spaced("abc", {100, -50}), nullptr, kIdentity, 120).glyph_positioned);
  // An infinite gap has to be refused even among ordinary ones, or it could spoil the arithmetic
  // on the gaps.
  const float huge = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(word_gap_split(spaced("abcd", {100, huge, 100}), nullptr, kIdentity, 120).glyph_positioned);
  const GlyphDecoder failing = [](std::string_view) { return std::optional<std::string>(); };
  EXPECT_FALSE(word_gap_split(spaced("abc", {100, 100}), nullptr, failing, 120).glyph_positioned);
}

TEST(WordGapSplit, WideGapsNeedSpacedCapitals) {
  EXPECT_TRUE(
      word_gap_split(spaced("TITLE", {200, 200, 200, 200}), nullptr, kIdentity, 120).glyph_positioned);
  // One small letter among the capitals is enough to lose the exception for wide gaps.
  EXPECT_FALSE(
      word_gap_split(spaced("TItLE", {200, 200, 200, 200}), nullptr, kIdentity, 120).glyph_positioned);
}

TEST(WordGapSplit, MarkedStringBetweenNumbersMergesItsGaps) {
  fonts::GlyphWidths font;
  // Without the merge the array would show gaps of 50 and 60 around "z". Added up they make 110,
  // so the gaps to judge are 110, 110 and 100, and the typical one is 110.
  font.widths = {{'a', 5}, {'b', 5}, {'c', 5}, {'d', 5}, {'z', 0}};
  // "z" is marked (value 0): it disappears and its two numbers form one gap.
  const std::vector<TjElement> array = {s("a"),  n(-50), s("z"),  n(-60), s("b"),
                                        n(-110), s("c"), n(-100), s("d")};
  const auto v = word_gap_split(array, &font, kIdentity, 120);
  EXPECT_TRUE(v.glyph_positioned);
  EXPECT_FLOAT_EQ(v.in_word_gap, 110);
}

// Numbers of a TJ array that set letters apart, and whether the array's
// words are spread over cells of a pitch.
TEST(LetterSpacing, EqualGapsBetweenLettersJoinAWord) {
  struct Case {
    const char* what;
    std::vector<TjElement> array;
    // Positions count strings and numbers alike. In the first case "C" is element 2, so the number
    // after it is element 3.
    std::vector<std::size_t> in_word;  // positions of the numbers inside words
    bool fixed_pitch, visible;
  };
  // In the first case C-r-c is set with 64 and 65 and r-e-s-t with 174 and 175: gaps need to agree
  // only within a run, and differing runs mark a fixed pitch. Then a lone pair such as "d", "o"
  // joins through its single gap too. Without a pitch it does not: in the third case the 100
  // between "x" and "y" stays out, although it equals the gaps inside "cde".
  const std::vector<Case> cases = {
      {"a listing's line: runs spaced unlike each other",
       {s("2"), n(-2590), s("C"), n(-64), s("r"), n(-65), s("c"), n(-877), s("r"), n(-174), s("e"), n(-175),
        s("s"), n(-174), s("t"), n(-717), s("=")},
       {3, 5, 9, 11, 13},
       true,
       true},
      {"two letters between wider gaps, beside runs spread to a pitch",
       {s("d"),  n(-51), s("o"),  n(-878), s("i"),  n(-189), s("t"),  n(-360), s("."),  n(-900), s("l"),
        n(-183), s("e"), n(-183), s("t"),  n(-900), s("b"),  n(-103), s("y"),  n(-103), s("e")},
       {1, 5, 11, 13, 17, 19},
       true,
       true},
      {"two letters beside runs of one spacing stay apart",
       {s("x"), n(-100), s("y"), n(-250), s("c"), n(-100), s("d"), n(-100), s("e")},
       {5, 7},
       false,
       true},
      {"a spaced logo: one spacing", {s("A"), n(-67), s("M"), n(-68), s("S")}, {1, 3}, false, true},
      {"justified words of one glyph per string: the equal gaps are word gaps",
       {s("i"), n(-1), s("n"), n(-253), s("a"), n(-253), s("l"), n(2), s("i"), n(-1), s("s"), n(-2), s("t")},
       {},
       false,
       false},
      {"spaced dots are no word", {s("."), n(-166), s("."), n(-166), s(".")}, {}, false, false},
      {"gaps as wide as a shrunk word space", {s("2"), n(-250), s("a"), n(-250), s("b")}, {}, false, false},
      {"a run against a string with no gap",
       {s("ab"), s("c"), n(-100), s("d"), n(-100), s("e")},
       {},
       false,
       false},
  };
  for (const auto& c : cases) {
    const LetterSpacing got = find_letter_spacing(c.array, 1, kIdentity);
    std::vector<std::size_t> in_word;
    // The flags, one for each array element, are turned into a list of positions, so that a
    // failure prints the numbers concerned.
    for (std::size_t i = 0; i < got.in_word.size(); ++i)
      if (got.in_word[i]) in_word.push_back(i);
    EXPECT_EQ(in_word, c.in_word) << c.what;
    EXPECT_EQ(got.fixed_pitch, c.fixed_pitch) << c.what;
    EXPECT_EQ(got.visible, c.visible) << c.what;
  }
}

// A long array of equally spaced glyphs that are no letters is walked once.
TEST(LetterSpacing, LongRunsOfOtherGlyphsStayLinear) {
  std::vector<TjElement> array;
  for (int i = 0; i < 200000; ++i) {
    if (i > 0) array.push_back(n(-100));
    // A letter in each thousandth place cuts the dots into runs of 999, so the walk also has to
    // resume after a break without going back over earlier glyphs.
    array.push_back(s(i % 1000 == 999 ? "a" : "."));
  }
  std::size_t decoded = 0;
  const GlyphDecoder counting = [&](std::string_view b) {
    ++decoded;
    return std::optional<std::string>(std::string(b));
  };
  const LetterSpacing got = find_letter_spacing(array, 1, counting);
  EXPECT_FALSE(got.visible);
  // The array holds 200000 strings and 199999 numbers, so the limit of 399999 allows just under
  // two decodes for each string. Starting again at each dot of a run would go far beyond it.
  // Counting decodes keeps the test independent of the machine's speed.
  EXPECT_LE(decoded, array.size());
}

}  // namespace
}  // namespace pagesift::extractor
