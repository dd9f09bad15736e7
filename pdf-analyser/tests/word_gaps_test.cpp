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
  std::vector<TjElement> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0) out.push_back(n(-gaps[i - 1]));
    out.push_back(s(std::string(1, text[i])));
  }
  return out;
}

const GlyphDecoder kIdentity = [](std::string_view b) { return std::optional<std::string>(std::string(b)); };

TEST(WordGapSplit, TypicalInWordGapFromTheLowerMedians) {
  const auto v = word_gap_split(spaced("wordsx", {100, 120, 110, 900, 120}), nullptr, kIdentity, 120);
  EXPECT_TRUE(v.glyph_positioned);
  EXPECT_FLOAT_EQ(v.in_word_gap, 110);
  EXPECT_FALSE(
      word_gap_split(spaced("wordsx", {10, 12, 11, 90, 12}), nullptr, kIdentity, 120).glyph_positioned);
}

TEST(WordGapSplit, ShapesThatAreNotGlyphPositioned) {
  auto two_numbers = spaced("abc", {100, 100});
  two_numbers.insert(two_numbers.begin() + 2, n(-5));
  EXPECT_FALSE(word_gap_split(two_numbers, nullptr, kIdentity, 120).glyph_positioned);
  EXPECT_FALSE(
      word_gap_split({s("a"), n(-100), s("bc"), n(-100), s("d")}, nullptr, kIdentity, 120).glyph_positioned);
  EXPECT_FALSE(word_gap_split(spaced("ab", {100}), nullptr, kIdentity, 120).glyph_positioned);
  EXPECT_FALSE(word_gap_split(spaced("abc", {100, -50}), nullptr, kIdentity, 120).glyph_positioned);
  const float huge = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(word_gap_split(spaced("abcd", {100, huge, 100}), nullptr, kIdentity, 120).glyph_positioned);
  const GlyphDecoder failing = [](std::string_view) { return std::optional<std::string>(); };
  EXPECT_FALSE(word_gap_split(spaced("abc", {100, 100}), nullptr, failing, 120).glyph_positioned);
}

TEST(WordGapSplit, WideGapsNeedSpacedCapitals) {
  EXPECT_TRUE(
      word_gap_split(spaced("TITLE", {200, 200, 200, 200}), nullptr, kIdentity, 120).glyph_positioned);
  EXPECT_FALSE(
      word_gap_split(spaced("TItLE", {200, 200, 200, 200}), nullptr, kIdentity, 120).glyph_positioned);
}

TEST(WordGapSplit, MarkedStringBetweenNumbersMergesItsGaps) {
  fonts::GlyphWidths font;
  font.widths = {{'a', 5}, {'b', 5}, {'c', 5}, {'d', 5}, {'z', 0}};
  // "z" is marked (value 0): it disappears and its two numbers form one gap.
  const std::vector<TjElement> array = {s("a"),  n(-50), s("z"),  n(-60), s("b"),
                                        n(-110), s("c"), n(-100), s("d")};
  const auto v = word_gap_split(array, &font, kIdentity, 120);
  EXPECT_TRUE(v.glyph_positioned);
  EXPECT_FLOAT_EQ(v.in_word_gap, 110);
}

}  // namespace
}  // namespace pagesift::extractor
