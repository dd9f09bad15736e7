#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "fonts/program_maps.h"
#include "support/pdf_builder.h"

namespace pagesift::fonts {
namespace {

std::string read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ProgramMaps, TrueTypeCmapGivesCodeAndGlyphTexts) {
  const std::string font = read("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  if (font.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const auto simple = simple_font_program_map(font);
  ASSERT_TRUE(simple);
  EXPECT_EQ(simple->code_byte_length, 1);
  EXPECT_EQ(simple->lookup('A'), "A");
  EXPECT_EQ(simple->lookup(0x1F), std::nullopt);  // control codes are never filled
  const auto by_glyph = map_from_truetype_program(font);
  ASSERT_TRUE(by_glyph);
  EXPECT_EQ(by_glyph->code_byte_length, 2);
  EXPECT_GT(by_glyph->char_map.size(), 3000U);
  EXPECT_FALSE(map_from_mac_glyph_order(font));  // it has a cmap: the glyph order is not guessed
}

// Symbolic fonts without glyph names whose Macintosh table sends Mac Roman
// codes to the Macintosh glyph order read by Mac Roman; the same tables of a
// rewritten subset, whose glyphs keep no such order, keep the codes' Latin-1.
TEST(ProgramMaps, MacintoshTableReadsByMacRomanWhereItsGlyphOrderSaysSo) {
  const struct {
    const char* file;
    const char* quote;  // what code 0xD5 reads as
    const char* dash;   // and code 0xD1
  } cases[] = {
      {"fonts/mac_cmap.ttf", "\u2019", "\u2014"},
      {"fonts/mac_cmap_rewritten.ttf", "\u00D5", "\u00D1"},
  };
  for (const auto& c : cases) {
    const auto map = simple_font_program_map(testing::fixture(c.file));
    ASSERT_TRUE(map) << c.file;
    EXPECT_EQ(map->lookup('A'), "A") << c.file;
    EXPECT_EQ(map->lookup(0xD5), c.quote) << c.file;
    EXPECT_EQ(map->lookup(0xD1), c.dash) << c.file;
  }
}

TEST(ProgramMaps, NonSfntProgramsAreNotRead) {
  EXPECT_FALSE(simple_font_program_map("%!PS-AdobeFont-1.0: CMR10"));
  EXPECT_FALSE(map_from_truetype_program(std::string("\x01\x00\x04\x02", 4)));  // a bare CFF header
  EXPECT_FALSE(simple_font_program_map(std::string("\0\1\0\0\0\0\0\0\0\0\0\0", 12)));
}

}  // namespace
}  // namespace pagesift::fonts

#include "support/pdf_builder.h"

namespace pagesift::fonts {
namespace {

TEST(ProgramMaps, GlyphIndexNamesReadThroughTheEmbeddedProgram) {
  const std::string program = read("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  if (program.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
      "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FontDescriptor 5 0 R "
      "/Encoding << /Differences [65 /g36 /index99999] >> >>",
      "<< /Type /FontDescriptor /Flags 32 /FontFile2 6 0 R >>",
      pagesift::testing::stream_body("", program),
      "<< /Type /Font /Subtype /TrueType /BaseFont /Bare /Encoding << /Differences [65 /g36] >> >>",
  };
  auto loaded = object::Document::load(
      std::make_shared<const std::string>(pagesift::testing::build_pdf(bodies)), std::nullopt, false);
  ASSERT_TRUE(loaded.document);
  const auto& doc = *loaded.document;
  FontProgramCaches caches;
  const auto embedded = build_simple_font_map(doc, {{"F", doc.object({4, 0})}}, {}, caches);
  ASSERT_TRUE(embedded.maps.contains("F"));
  EXPECT_EQ(embedded.maps.at("F").chars.at(65), U'A');
  EXPECT_FALSE(embedded.undecodable_glyph_codes);
  EXPECT_EQ(caches.program_glyph_names.size(), 1U);
  const auto bare = build_simple_font_map(doc, {{"B", doc.object({7, 0})}}, {}, caches);
  EXPECT_TRUE(bare.undecodable_glyph_codes);  // nothing reads g36 without a program or ToUnicode
}

}  // namespace
}  // namespace pagesift::fonts
