#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ostrel_theme/theme.h"

namespace ostrel::theme {
namespace {

const Theme& theme(std::string_view slug) {
  const Theme* found = find_theme(slug);
  EXPECT_NE(found, nullptr) << slug;
  return found != nullptr ? *found : all_themes().front();
}

TEST(Contrast, RatioRunsFromOneToTwentyOne) {
  EXPECT_DOUBLE_EQ(contrast_ratio(0x000000, 0xFFFFFF), 21.0);
  EXPECT_DOUBLE_EQ(contrast_ratio(0xFFFFFF, 0x000000), 21.0);
  for (Colour c : {0x000000U, 0x808080U, 0x1A1B26U, 0xFFFFFFU}) EXPECT_DOUBLE_EQ(contrast_ratio(c, c), 1.0);
  // The three steps around white's muted text on its code background.
  EXPECT_LT(contrast_ratio(0x808080, 0xFFFFFF), 4.5);
  EXPECT_NEAR(contrast_ratio(0x6A6A6A, 0xE9E9E9), 4.46, 0.005);
  EXPECT_NEAR(contrast_ratio(0x696969, 0xE9E9E9), 4.52, 0.005);
}

TEST(Contrast, EnsureKeepsReadableColoursAndBlendsTheRest) {
  struct Case {
    Colour colour, background_a, background_b, toward, expected;
  };
  const Case cases[] = {
      {0x2A2A2A, 0xFFFFFF, 0xE9E9E9, 0x000000, 0x2A2A2A},  // already readable
      {0x808080, 0xFFFFFF, 0xE9E9E9, 0x000000, 0x696969},  // least blend that passes
      {0x8D8D8D, 0x000000, 0x090909, 0xFFFFFF, 0x8D8D8D},
      {0x777777, 0x777777, 0x777777, 0x787878, 0x787878},  // unreachable: toward itself
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_css_colour(ensure_contrast(c.colour, c.background_a, c.background_b, c.toward)),
              format_css_colour(c.expected));
  }
}

TEST(Palette, KnownValuesOfWhiteVantablackAndTokyoNight) {
  const Palette white = derive_palette(theme("white"));
  EXPECT_EQ(white.code_background, 0xE9E9E9U);
  EXPECT_EQ(white.muted_text, 0x696969U);
  EXPECT_EQ(white.syntax_keyword, 0x2A2A2AU);
  EXPECT_EQ(white.syntax_string, 0x3A3A3AU);
  EXPECT_EQ(white.syntax_tag, 0x4A4A4AU);

  const Palette vanta = derive_palette(theme("vantablack"));
  EXPECT_EQ(vanta.code_background, 0x090909U);
  EXPECT_EQ(vanta.heading, 0x8D8D8DU);

  const Palette tokyo = derive_palette(theme("tokyo-night"));
  EXPECT_EQ(tokyo.code_background, 0x1F2230U);
  EXPECT_EQ(tokyo.surface, 0x252734U);
  EXPECT_EQ(tokyo.surface_alt, 0x2B2D3BU);
  EXPECT_EQ(tokyo.border, 0x313342U);
}

std::vector<std::string> palette_fields(const Palette& p) {
  const Colour fields[] = {
      p.heading,          p.emphasis,
      p.strong,           p.link,
      p.muted_text,       p.marker,
      p.quote_border,     p.inline_code,
      p.code_background,  p.page_background,
      p.surface,          p.surface_alt,
      p.image_background, p.text,
      p.image_muted,      p.border,
      p.image_accent,     p.selection,
      p.syntax_comment,   p.syntax_keyword,
      p.syntax_string,    p.syntax_tag,
      p.syntax_function,  p.syntax_constant,
      p.syntax_type,
  };
  std::vector<std::string> out;
  for (Colour c : fields) out.push_back(format_css_colour(c));
  return out;
}

// tests/data/palettes.txt comes from gen_palettes.py, an independent model of
// the single-precision blends; every theme must match it byte for byte.
TEST(Palette, EveryThemeMatchesTheReferenceModel) {
  std::ifstream in(OSTREL_TEST_MODULE_DIR "/tests/data/palettes.txt");
  ASSERT_TRUE(in) << "tests/data/palettes.txt not found";
  std::string line;
  std::size_t rows = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string slug;
    words >> slug;
    std::vector<std::string> expected;
    for (std::string w; words >> w;) expected.push_back(w);
    EXPECT_EQ(palette_fields(derive_palette(theme(slug))), expected) << slug;
    ++rows;
  }
  EXPECT_EQ(rows, all_themes().size());
}

TEST(Palette, ReadableFieldsReachTheMinimumContrastInEveryTheme) {
  for (const Theme& t : all_themes()) {
    const Palette p = derive_palette(t);
    const std::pair<Colour, Colour> readable[] = {
        {t.accent, p.heading},          {t.bright, p.strong},        {t.blue, p.link},
        {t.muted, p.muted_text},        {t.cyan, p.marker},          {t.muted, p.quote_border},
        {t.green, p.inline_code},       {t.muted, p.syntax_comment}, {t.red, p.syntax_keyword},
        {t.green, p.syntax_string},     {t.yellow, p.syntax_tag},    {t.blue, p.syntax_function},
        {t.magenta, p.syntax_constant}, {t.cyan, p.syntax_type},
    };
    for (const auto& [source, derived] : readable) {
      const double worst =
          std::min(contrast_ratio(source, t.background), contrast_ratio(source, p.code_background));
      if (worst >= 4.5) {
        EXPECT_EQ(derived, source) << t.slug;
      } else {
        EXPECT_GE(contrast_ratio(derived, t.background), 4.5) << t.slug;
        EXPECT_GE(contrast_ratio(derived, p.code_background), 4.5) << t.slug;
      }
    }
    EXPECT_EQ(p.text, t.foreground);
    EXPECT_EQ(p.emphasis, t.foreground);
    EXPECT_EQ(p.page_background, t.background);
    EXPECT_EQ(p.image_background, t.background);
    EXPECT_EQ(p.image_muted, t.muted);
    EXPECT_EQ(p.image_accent, t.accent);
    EXPECT_EQ(p.selection, t.selection);
  }
}

TEST(Palette, ColourDifferenceMatchesPublishedPairs) {
  // Pairs from the published CIEDE2000 test data, converted to sRGB bytes and
  // checked against an independent computation.
  EXPECT_DOUBLE_EQ(colour_difference(0x1A1B26, 0x1A1B26), 0.0);
  EXPECT_NEAR(colour_difference(0x000000, 0xFFFFFF), 100.0, 0.01);
  EXPECT_NEAR(colour_difference(0xFF0000, 0x00FF00), 86.61, 0.05);
  EXPECT_NEAR(colour_difference(0x0000FF, 0xFFFF00), 103.43, 0.05);
  // Greys differ only in lightness.
  EXPECT_NEAR(chromatic_difference(0x333333, 0xCCCCCC), 0.0, 1e-3);
  EXPECT_GT(colour_difference(0x333333, 0xCCCCCC), 50.0);
}

// Charts tell series apart by colour: on every theme each series colour is
// readable on the background (slice labels are drawn in it), any two series
// differ clearly, and neighbours (the last wrapping to the first, as in a
// pie) differ in hue, not only in lightness.
TEST(Palette, SeriesColoursStandApartInEveryTheme) {
  for (const Theme& t : all_themes()) {
    const Palette p = derive_palette(t);
    EXPECT_EQ(p.series[0], p.heading) << t.slug;
    for (std::size_t i = 0; i < p.series.size(); ++i) {
      const Colour c = p.series[i];
      EXPECT_GE(contrast_ratio(c, t.background), 4.5) << t.slug << " series " << i + 1;
      for (std::size_t j = i + 1; j < p.series.size(); ++j) {
        EXPECT_GE(colour_difference(c, p.series[j]), 15.0)
            << t.slug << " series " << i + 1 << " and " << j + 1 << ": " << format_css_colour(c) << " "
            << format_css_colour(p.series[j]);
      }
      const Colour next = p.series[(i + 1) % p.series.size()];
      EXPECT_GE(chromatic_difference(c, next), 12.0) << t.slug << " series " << i + 1;
    }
  }
}

TEST(Palette, SeriesTakeTheThemesOwnHuesWhenTheyAreDistinct) {
  // Tokyo Night's highlighting colours are far apart: all of them are used.
  const Palette tokyo = derive_palette(theme("tokyo-night"));
  for (Colour c : {tokyo.syntax_keyword, tokyo.syntax_string, tokyo.syntax_tag, tokyo.syntax_type}) {
    EXPECT_NE(std::find(tokyo.series.begin(), tokyo.series.end(), c), tokyo.series.end())
        << format_css_colour(c);
  }
  // White's are all greys: only its accent is grey, the rest are new hues.
  const Palette white = derive_palette(theme("white"));
  for (std::size_t i = 1; i < white.series.size(); ++i)
    EXPECT_GT(chromatic_difference(white.series[i], 0x808080), 10.0) << i;
}

}  // namespace
}  // namespace ostrel::theme
