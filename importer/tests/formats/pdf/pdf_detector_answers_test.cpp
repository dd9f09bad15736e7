// What the user is told about documents the type detector sends to OCR.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "formats/pdf/pdf.h"
#include "importer/importer.h"

namespace folivex::formats::pdf {
namespace {

std::vector<std::uint8_t> detector_fixture(const std::string& name) {
  std::ifstream in(std::string(OSTREL_IMPORTER_SOURCE_DIR) + "/../pdf-analyser/tests/data/detector/" + name,
                   std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PdfDetectorAnswers, ScansAndImageDocumentsNameTheirPages) {
  const std::pair<const char*, const char*> cases[] = {
      {"scanned.pdf", "all 3 pages need OCR"},
      {"ocr_layer.pdf", "all 2 pages need OCR"},
      {"vector_text.pdf", "page 1 of 1 needs OCR"},
  };
  for (const auto& [file, text] : cases) {
    SCOPED_TRACE(file);
    const auto bytes = detector_fixture(file);
    ASSERT_FALSE(bytes.empty());
    const auto r = convert_pdf(bytes);
    ASSERT_FALSE(r);
    EXPECT_EQ(describe_error(r.error()), text);
  }
}

}  // namespace
}  // namespace folivex::formats::pdf
