// Readable pages that a garbled-text test once sent to OCR (see
// tests/data/ocr/not_garbled/make_fixtures.sh): they convert, with their words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"

namespace pagesift {
namespace {

TEST(ReadablePages, CodeAndIconsInProseAreNoGarbage) {
  const std::pair<const char*, std::vector<const char*>> cases[] = {
      // Camel-cased C in a proportional font on a fixed grid: letter-spaced
      // pieces and names such as "CrcByte" short of vowels.
      {"ocr/not_garbled/listing_camel_case.pdf", {"CrcByte", "pBuf", "TstBuf", "CrcErr = 1;"}},
      // Runs of private-use icons inside the lines of a page of prose.
      {"ocr/not_garbled/xelatex_inline_icons.pdf",
       {"The toolbar above the editor holds the buttons", "each one opens a dialogue that names its shortcut",
        "the menu keeps them"}},
  };
  for (const auto& [file, words] : cases) {
    SCOPED_TRACE(file);
    const std::string pdf = testing::fixture(file);
    ASSERT_FALSE(pdf.empty());
    const auto r = process_pdf(testing::as_bytes(pdf));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->pages_needing_ocr.empty());
    ASSERT_TRUE(r->markdown);
    for (const char* w : words)
      EXPECT_NE(r->markdown->find(w), std::string::npos) << w << "\n" << *r->markdown;
  }
}

}  // namespace
}  // namespace pagesift
