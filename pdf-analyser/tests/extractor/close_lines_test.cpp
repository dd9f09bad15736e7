// Two lines set closer than their size, each glyph placed on its own
// (tests/data/extractor/make_fixtures.sh): their glyphs are never sorted
// into one line of letters.
#include <gtest/gtest.h>

#include <string>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"

namespace pagesift {
namespace {

TEST(CloseLines, GlyphsOfStackedLinesKeepTheirWords) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture("extractor/close_lines_chromium.pdf")));
  ASSERT_TRUE(r && r->markdown);
  for (const char* words : {"Company: Rockets Unlimited", "Export Date: March 29, 2026",
                            "The export lists every item held in the north warehouse"})
    EXPECT_NE(r->markdown->find(words), std::string::npos) << words << "\n" << *r->markdown;
}

}  // namespace
}  // namespace pagesift
