#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "fonts/program_maps.h"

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
}

TEST(ProgramMaps, NonSfntProgramsAreNotRead) {
  EXPECT_FALSE(simple_font_program_map("%!PS-AdobeFont-1.0: CMR10"));
  EXPECT_FALSE(map_from_truetype_program(std::string("\x01\x00\x04\x02", 4)));  // a bare CFF header
  EXPECT_FALSE(simple_font_program_map(std::string("\0\1\0\0\0\0\0\0\0\0\0\0", 12)));
}

}  // namespace
}  // namespace pagesift::fonts
