/*
 * Covers the choice of font families by name and the loading of faces that cover a set of
 * characters. The name tests use fixed lists and do not depend on the machine. The loading tests
 * start from the generic preview choice, so their faces come from the installed fonts, and they
 * skip when the test fonts are missing. In between stands the ordered list of CJK candidates, from
 * which loading takes its fallback.
 */
#include <gtest/gtest.h>

#include "fonts/system_fonts.h"
#include "fontsource/fontsource.h"
#include "test_fonts.h"

namespace ostrel::headless::fonts {
namespace {

TEST(SystemFonts, FamilyLookupFoldsAsciiCaseAndRefusesHiddenNames) {
  const std::vector<std::string> families = {"Arial", "Zed Plex Mono", ".Hidden", "DejaVu Sans Mono"};
  // The result has the spelling of the installed list, not of the request.
  EXPECT_EQ(find_system_family("arial", families), "Arial");
  EXPECT_EQ(find_system_family("DEJAVU SANS MONO", families), "DejaVu Sans Mono");
  EXPECT_FALSE(find_system_family("", families));
  EXPECT_FALSE(find_system_family(".Hidden", families));
  // This family is in the list and would match once case is folded, so the refusal is by name,
  // just as for the one with a leading dot.
  EXPECT_FALSE(find_system_family("zed plex MONO", families));
  // Only whole names match; sharing the prefix Arial is not enough.
  EXPECT_FALSE(find_system_family("Arial Black", families));
  // Order and spelling come from the first list, and the second only decides what stays, so Bravo
  // is dropped.
  EXPECT_EQ(filter_known_families({"Bravo", "Arial", "Charlie"}, {"charlie", "arial"}),
            (std::vector<std::string>{"Arial", "Charlie"}));
}

TEST(SystemFonts, PreviewChoiceIsTheGenericNames) {
  const FontSetup setup = setup_fonts({});
  EXPECT_TRUE(setup.families.empty());
  EXPECT_EQ(setup.sans, "sans-serif");
  EXPECT_EQ(setup.serif, "serif");
  EXPECT_EQ(setup.mono, "monospace");
  // The requested names have no effect here: the setup lists no families to find them in, so the
  // generic names remain.
  const FontChoice choice = choose_font_families(setup, "Arial", std::nullopt, "JetBrains Mono");
  EXPECT_EQ(choice.sans, "sans-serif");
  EXPECT_EQ(choice.mono, "monospace");
  EXPECT_EQ(choice.mono_fallback, "monospace");
  EXPECT_EQ(choice.cjk_preference, 0);
}

TEST(SystemFonts, RequestedMonospaceMissingFallsToTheJetBrainsChain) {
  // The fields are the known families, then the sans, serif and mono defaults. Fira Code is not
  // among the families, and the JetBrains name is preferred over the plain monospace default.
  const FontSetup setup{{"JetBrainsMono Nerd Font", "Arial"}, "Arial", "serif", "monospace"};
  EXPECT_EQ(choose_font_families(setup, std::nullopt, std::nullopt, "Fira Code").mono,
            "JetBrainsMono Nerd Font");
  // A requested family that exists is taken for mono even if it is proportional.
  EXPECT_EQ(choose_font_families(setup, "arial", std::nullopt, "arial").mono, "Arial");
}

TEST(SystemFonts, CjkCandidatesInterleaveTheVariants) {
  // The order takes one family per variant in turn: simplified, traditional, Japanese, Korean,
  // then round again. The traditional and Korean lists run out after three, so the last round has
  // just two names.
  const std::vector<std::string_view> expected = {"PingFang SC",
                                                  "PingFang TC",
                                                  "Hiragino Sans",
                                                  "Apple SD Gothic Neo",
                                                  "Hiragino Sans GB",
                                                  "Noto Sans CJK TC",
                                                  "Hiragino Kaku Gothic ProN",
                                                  "Noto Sans CJK KR",
                                                  "Noto Sans CJK SC",
                                                  "Source Han Sans TC",
                                                  "Noto Sans CJK JP",
                                                  "Source Han Sans KR",
                                                  "Source Han Sans SC",
                                                  "Source Han Sans JP"};
  EXPECT_EQ(cjk_candidates(0), expected);
  EXPECT_EQ(cjk_candidates(3).front(), "Hiragino Sans");
}

// Holds generic names only; the real family is settled by the system when a face is loaded.
FontChoice preview_choice() {
  return choose_font_families(setup_fonts({}), std::nullopt, std::nullopt, std::nullopt);
}

TEST(SystemFonts, MonospaceClassStopsOnceEverythingIsCovered) {
  if (!testing::have_fonts()) GTEST_SKIP() << "fonts missing";
  auto latin = load_class_faces(preview_choice(), FamilyClass::Mono, {U'A', U'-', U'>'});
  ASSERT_TRUE(latin);
  ASSERT_EQ(latin->size(), 1u);
  // Whichever face fontconfig gives "monospace" (it depends on what is installed).
  EXPECT_EQ(latin->front().family, ostrel::platform::fonts::best_match("monospace")->family);

  // The monospace face stays first and the CJK face is added behind it, only because U+6F22 was
  // still uncovered.
  auto cjk = load_class_faces(preview_choice(), FamilyClass::Mono, {U'A', 0x6F22});
  ASSERT_TRUE(cjk);
  ASSERT_EQ(cjk->size(), 2u);
  EXPECT_EQ((*cjk)[1].family, "Noto Sans CJK TC");  // the first CJK candidate installed
  // A character counts as covered if any face in the list has it, so just the private-use code
  // point is left.
  EXPECT_EQ(uncovered_code_points(*cjk, {U'A', 0x6F22, 0x10FFFD}), (std::vector<char32_t>{0x10FFFD}));
}

TEST(SystemFonts, CharacterNoFontDrawsFailsTheClass) {
  if (!testing::have_fonts()) GTEST_SKIP() << "fonts missing";
  // One character without a face fails the whole class although A is covered, and the error names
  // only the missing one.
  auto result = load_class_faces(preview_choice(), FamilyClass::Mono, {U'A', 0x10FFFD});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, FontLoadErrorKind::Uncovered);
  EXPECT_EQ(result.error().uncovered, (std::vector<char32_t>{0x10FFFD}));
  // With nothing to cover, the class still gets its first face, so a caller never receives an
  // empty list on success.
  auto empty = load_class_faces(preview_choice(), FamilyClass::Sans, {});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 1u);
}

TEST(SystemFonts, SameFileOrFamilyIsAddedOnce) {
  auto bytes = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3});
  auto file = std::make_shared<const FontFileFaces>(FontFileFaces{bytes, {}});
  std::vector<FontFace> list;
  // Of the four faces offered, three share one file and two share the family X. The path differs
  // between some of them, yet only two entries stay.
  push_unique_face(list, FontFace{file, "a", 0, std::nullopt, {}});
  push_unique_face(list, FontFace{file, "b", 0, std::nullopt, {}});
  push_unique_face(list, FontFace{file, "a", 1, "X", {}});
  push_unique_face(list, FontFace{nullptr, "c", 0, "X", {}});
  EXPECT_EQ(list.size(), 2u);
}

}  // namespace
}  // namespace ostrel::headless::fonts
