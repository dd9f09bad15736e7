// Text on painted fills in documents of real producers: light text on a dark
// fill reads, once and in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"

namespace pagesift {
namespace {

std::size_t count(const std::string& md, const std::string& text) {
  std::size_t n = 0;
  for (auto at = md.find(text); at != std::string::npos; at = md.find(text, at + 1)) ++n;
  return n;
}

TEST(Paint, LightTextOnDarkFillsOfRealProducersReads) {
  const struct {
    const char* fixture;
    std::vector<std::string> in_order;  // each found once, after the one before
  } cases[] = {
      // The header row, white on red cells painted with `re B`.
      {"tcpdf_coloured_table.pdf", {"Country", "Capital", "Area (sq km)", "Pop. (thousands)", "Austria"}},
      // The article after its stand-first, white on black.
      {"quark-newsletter-p8.pdf",
       {"down the neck and a distinct impression", "Thousands of people every year claim to",
        "Abbas Hall near Sudbury", "five miles from Wisbech", "downstairs to hear their stories"}},
  };
  for (const auto& c : cases) {
    const auto r = process_pdf(testing::as_bytes(testing::fixture(std::string("paint/") + c.fixture)));
    ASSERT_TRUE(r && r->markdown) << c.fixture;
    const std::string& md = *r->markdown;
    std::size_t at = 0;
    for (const std::string& text : c.in_order) {
      EXPECT_EQ(count(md, text), 1u) << c.fixture << ": " << text << "\n" << md;
      const auto found = md.find(text, at);
      EXPECT_NE(found, std::string::npos) << c.fixture << ": " << text << " out of order\n" << md;
      if (found != std::string::npos) at = found;
    }
  }
}

TEST(Paint, TextDrawnThreeTimesAtOnePlaceReadsOnce) {
  // A map legend of right-aligned lines drawn three times, as a whole string
  // each, glyph by glyph a little aside, and kerned a little to the other
  // side; then a line of body text.
  const std::vector<std::pair<std::string, int>> lines = {{"Zone de protection", 310},
                                                          {"arr\352t\351 pr\351fectoral", 324},
                                                          {"06/DAIDD/ENV", 331},
                                                          {"du 12 mars 2004", 326}};
  std::string content;
  for (int copy = 0; copy < 3; ++copy) {
    const float dx = copy == 1 ? 0.3f : copy == 2 ? -0.3f : 0, dy = copy == 1 ? 0.3f : copy == 2 ? -0.2f : 0;
    int y = 700;
    for (const auto& [text, x] : lines) {
      content += "BT /F1 10 Tf " + std::to_string(x + dx) + " " + std::to_string(y + dy) + " Td ";
      if (copy == 1) {
        for (char c : text) content += "(" + std::string(1, c) + ") Tj ";
      } else if (copy == 2) {
        content += "[(" + text.substr(0, 3) + ") 0 (" + text.substr(3) + ")] TJ ";
      } else {
        content += "(" + text + ") Tj ";
      }
      content += "ET\n";
      y -= 12;
    }
  }
  content += "BT /F1 10 Tf 72 500 Td (The protected zone covers the whole valley floor.) Tj ET\n";
  const std::string pdf = testing::build_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 "
       "R "
       ">> >> >>",
       testing::stream_body("", content),
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
  const auto r = process_pdf(testing::as_bytes(pdf));
  ASSERT_TRUE(r && r->markdown);
  const std::string& md = *r->markdown;
  std::size_t at = 0;
  for (const char* text : {"Zone de protection", "arr\u00eat\u00e9 pr\u00e9fectoral", "06/DAIDD/ENV",
                           "du 12 mars 2004", "The protected zone"}) {
    EXPECT_EQ(count(md, text), 1u) << text << "\n" << md;
    const auto found = md.find(text, at);
    EXPECT_NE(found, std::string::npos) << text << " out of order\n" << md;
    if (found != std::string::npos) at = found;
  }
}

}  // namespace
}  // namespace pagesift
