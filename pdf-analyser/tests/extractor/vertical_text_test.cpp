// Japanese set in vertical columns (tests/data/extractor/make_fixtures.sh):
// each column reads top to bottom, the columns right to left, and a
// paragraph's columns read as one paragraph, with no space where the
// columns meet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"

namespace pagesift {
namespace {

struct VerticalCase {
  const char* fixture;
  std::vector<std::string> in_order;  // each whole, one after the other
};

TEST(VerticalText, ColumnsReadDownAndFromTheRight) {
  const VerticalCase cases[] = {
      {"extractor/vertical_libreoffice.pdf",
       {"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。",
        "しかもあとで聞くとそれは書生という人間中で一番獰悪な種族であったそうだ。",
        "この書生というのは時々我々を捕えて煮て食うという話である。"}},
      {"extractor/gazette_vertical_distiller5.pdf",
       {"道路交通法施行令の一部を改正する政令",
        "内閣は、道路交通法の一部を改正する法律（平成十九年法律第九十号）の一部の施行に伴い、",
        "この政令を制定する。", "歩行者は、道路の横断を始めてはならず、"}},
  };
  for (const VerticalCase& c : cases) {
    const auto r = process_pdf(testing::as_bytes(testing::fixture(c.fixture)));
    ASSERT_TRUE(r && r->markdown) << c.fixture;
    const std::string& md = *r->markdown;
    std::size_t at = 0;
    for (const std::string& words : c.in_order) {
      const std::size_t found = md.find(words, at);
      ASSERT_NE(found, std::string::npos) << c.fixture << ": " << words << "\n" << md;
      at = found + words.size();
    }
  }
}

TEST(VerticalText, ParagraphsOfColumnsStayApart) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture("extractor/vertical_libreoffice.pdf")));
  ASSERT_TRUE(r && r->markdown);
  const std::string& md = *r->markdown;
  const std::size_t second = md.find("この書生というのは");
  ASSERT_NE(second, std::string::npos) << md;
  EXPECT_EQ(md.rfind("\n\n", second), second - 2) << md;
  EXPECT_EQ(md.find("\n\n"), md.find("そうだ。") + std::string("そうだ。").size()) << md;
  // No table of single glyphs.
  EXPECT_EQ(md.find('|'), std::string::npos) << md;
}

// Rows set glyph by glyph in a horizontal font and, between its glyphs, lone
// glyphs of a vertical one whose positions stand on the row's baseline: the
// vertical glyphs belong to the row, which reads in order, never as columns
// of the vertical font beside runs of the horizontal one. Columns of
// vertical writing (the cases above) stay columns.
TEST(VerticalText, LoneVerticalGlyphsOnARowsBaselineReadInTheRow) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture("fonts/vertical/rows_of_two_fonts.pdf")));
  ASSERT_TRUE(r && r->markdown);
  const std::string& md = *r->markdown;
  std::size_t at = 0;
  // Codes 1 to 20, 21 to 34 (the rows of page 1), then page 2's 1 to 30.
  for (const char* row : {"あぃいぅうぇえぉおかがきぎくぐけげこご", "さざしじすずせぜそぞただちぢ",
                          "あぃいぅうぇえぉおかがきぎくぐけげこごさざしじすずせぜそぞた"}) {
    const std::size_t found = md.find(row, at);
    ASSERT_NE(found, std::string::npos) << row << "\n" << md;
    at = found + std::string(row).size();
  }
  EXPECT_EQ(md.find('|'), std::string::npos) << md;
}

}  // namespace
}  // namespace pagesift
