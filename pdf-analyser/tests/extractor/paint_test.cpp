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

}  // namespace
}  // namespace pagesift
