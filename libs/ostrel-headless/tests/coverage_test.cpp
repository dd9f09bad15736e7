/*
 * Checks how text is reduced to the code points that need a glyph, and how font files are parsed
 * and asked for those glyphs. The tests on real fonts are skipped when the fonts are not
 * installed; the others use short byte strings or the test data.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "fonts/coverage.h"
#include "test_fonts.h"

namespace ostrel::headless::fonts {
namespace {

// A file that cannot be opened gives an empty buffer, not an error.
Bytes read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                      std::istreambuf_iterator<char>());
}

TEST(GlyphCoverage, DistinctCodePointsKeepFirstAppearanceAndSkipInvisibles) {
  EXPECT_EQ(distinct_code_points("aAa b"), (std::vector<char32_t>{U'a', U'A', U'b'}));
  // After the ASCII blanks come U+00A0, U+200B and U+FEFF, in UTF-8.
  EXPECT_TRUE(distinct_code_points(" \t\n\r\xC2\xA0\xE2\x80\x8B\xEF\xBB\xBF").empty());
  EXPECT_EQ(distinct_code_points("\xE6\xBC\xA2x\xE6\xBC\xA2\xF0\x9F\x98\x80"),
            (std::vector<char32_t>{0x6F22, U'x', 0x1F600}));
}

TEST(GlyphCoverage, FacesNamesAndCoverageOfRealFonts) {
  if (!testing::have_fonts()) GTEST_SKIP() << "fonts missing";
  auto mono = parse_font_file(read(testing::kDejaVuMono));
  ASSERT_TRUE(mono);
  ASSERT_EQ(mono->faces.size(), 1u);
  EXPECT_EQ(mono->faces[0].family, "DejaVu Sans Mono");
  EXPECT_EQ(mono->faces[0].postscript_name, "DejaVuSansMono");
  // The request repeats U'b' and holds U+6F22, which this font lacks; the result has neither the
  // repeat nor the missing character.
  auto coverage = build_face_coverage(*mono, 0, {U'b', U'a', U'b', 0x6F22});
  ASSERT_TRUE(coverage);
  EXPECT_EQ(*coverage, (CoverageSet{U'a', U'b'}));
  EXPECT_TRUE(face_covers(*coverage, U'a'));
  EXPECT_FALSE(face_covers(*coverage, 0x6F22));
  // The file has one face, so index 5 must be told apart from a face that merely lacks the glyph.
  EXPECT_EQ(face_has_glyph(*mono, 5, U'a').kind, GlyphProbeKind::NoSuchFace);
  const GlyphProbe probe = face_has_glyph(*mono, 0, U'a');
  EXPECT_EQ(probe.kind, GlyphProbeKind::Parsed);
  EXPECT_TRUE(probe.has_glyph);

  auto cjk = parse_font_file(read(testing::kNotoCjk));
  ASSERT_TRUE(cjk);
  EXPECT_GT(cjk->faces.size(), 4u);
  EXPECT_TRUE(face_has_glyph(*cjk, 0, 0x6F22).has_glyph);
}

TEST(GlyphCoverage, CollectionWithADamagedFaceIsUnusable) {
  if (!testing::have_fonts()) GTEST_SKIP() << "fonts missing";
  // Works on a copy, since read returns const bytes. A collection's header takes 12 bytes before
  // its 4-byte offsets, so the second offset is at bytes 16 to 19.
  auto bytes = std::make_shared<std::vector<uint8_t>>(*read(testing::kNotoCjk));
  // The second face's offset now points past the end of the file.
  for (int i = 0; i < 4; ++i) (*bytes)[16 + i] = 0xFF;
  // One bad offset refuses the whole file, even though the first face is intact.
  EXPECT_FALSE(parse_font_file(bytes));
  EXPECT_FALSE(parse_font_file(
      std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{'t', 't', 'c', 'f'})));
  EXPECT_FALSE(parse_font_file(std::make_shared<const std::vector<uint8_t>>(16, uint8_t{7})));
}

TEST(GlyphCoverage, FontsTheSvgRendererCannotDrawWithAreUnparsable) {
  // FreeType opens this Type 1 font and maps U+2665 to its glyph; the SVG
  // renderer would draw a missing-glyph box in its place.
  const Bytes type1 = read(std::string(OSTREL_HEADLESS_TEST_DATA) + "/heart.pfa");
  // An unreadable file would be empty and would fail to parse for the wrong reason.
  ASSERT_GT(type1->size(), 1000u);
  EXPECT_FALSE(parse_font_file(type1));
  // Built by hand because parse_font_file refuses these bytes; this way the two functions below
  // are tested on their own refusal.
  const FontFileFaces faces{type1, {FaceEntry{0, "TestHeart", "Test Heart"}}};
  EXPECT_FALSE(build_face_coverage(faces, 0, {0x2665}));
  EXPECT_EQ(face_has_glyph(faces, 0, 0x2665).kind, GlyphProbeKind::Unparsable);
}

}  // namespace
}  // namespace ostrel::headless::fonts
