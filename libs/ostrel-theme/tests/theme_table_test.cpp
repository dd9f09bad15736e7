/*
 * Checks the theme table and its helpers against known values: order and size, lookup by slug, the
 * fallback for each mode, the light flag and CSS colour text. The lookup tests compare addresses,
 * so find_theme must return a pointer into the same rows that all_themes exposes, not a copy.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ostrel_theme/theme.h"

namespace ostrel::theme {
namespace {

TEST(ThemeTable, HoldsTwentyTwoThemesSortedBySlug) {
  const auto themes = all_themes();
  ASSERT_EQ(themes.size(), 22U);
  EXPECT_EQ(themes.front().slug, "catppuccin");
  EXPECT_EQ(themes.back().slug, "white");
  for (std::size_t i = 1; i < themes.size(); ++i) {
    // Strict less-than also rejects duplicate slugs.
    EXPECT_LT(themes[i - 1].slug, themes[i].slug);
  }
}

TEST(ThemeTable, FindsEverySlugExactlyAndNothingElse) {
  for (const Theme& row : all_themes()) {
    const Theme* found = find_theme(row.slug);
    ASSERT_NE(found, nullptr) << row.slug;
    EXPECT_EQ(found, &row);
  }
  struct Case {
    std::string_view slug;
    bool found;
  };
  // Lookup is case-sensitive and trims nothing; "tokyo" is a mere prefix and "tokyo-nights"
  // overshoots, while "a" and "zzz" sort before the first and after the last slug.
  const Case cases[] = {
      {"tokyo-night", true}, {"Tokyo-Night", false}, {"tokyo", false},     {"tokyo-nights", false},
      {"", false},           {" nord", false},       {"nord ", false},     {"zzz", false},
      {"a", false},          {"white", true},        {"catppuccin", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_theme(c.slug) != nullptr, c.found) << '"' << c.slug << '"';
  }
  EXPECT_EQ(find_theme("tokyo-night"), &all_themes()[19]);
  // A slug with an embedded NUL is not the shorter slug.
  EXPECT_EQ(find_theme(std::string_view("nord\0", 5)), nullptr);
}

TEST(ThemeTable, FallbackIsTokyoNightForDarkAndFlexokiLightForLight) {
  EXPECT_EQ(fallback_theme(false).slug, "tokyo-night");
  EXPECT_EQ(fallback_theme(true).slug, "flexoki-light");
  EXPECT_FALSE(fallback_theme(false).is_light);
  EXPECT_TRUE(fallback_theme(true).is_light);
}

TEST(ThemeTable, LightFlagMarksTheFiveLightThemes) {
  std::string light;
  for (const Theme& row : all_themes()) {
    if (row.is_light) light += std::string(row.slug) + " ";
  }
  // Slugs appear in table order and each adds a space, hence the trailing one.
  EXPECT_EQ(light, "catppuccin-latte flexoki-light lupine rose-pine white ");
}

TEST(CssColour, WritesHashAndSixUpperCaseDigits) {
  struct Case {
    Colour colour;
    std::string_view text;
  };
  // 0x00000F proves that leading zeros are padded to six digits.
  const Case cases[] = {
      {0x000000, "#000000"}, {0xFFFCF0, "#FFFCF0"}, {0x1A1B26, "#1A1B26"},
      {0x00000F, "#00000F"}, {0xABCDEF, "#ABCDEF"}, {0xFFFFFF, "#FFFFFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_css_colour(c.colour), c.text);
}

}  // namespace
}  // namespace ostrel::theme
