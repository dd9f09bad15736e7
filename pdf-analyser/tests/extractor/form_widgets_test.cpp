// Filled forms of real producers (see tests/data/forms/make_fixtures.sh):
// the values, drawn by the widgets' appearances, stand beside their labels.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"

namespace pagesift {
namespace {

std::string line_with(const std::string& md, const std::string& text) {
  const auto at = md.find(text);
  if (at == std::string::npos) return {};
  const auto start = md.rfind('\n', at);
  const auto end = md.find('\n', at);
  return md.substr(start == std::string::npos ? 0 : start + 1,
                   end == std::string::npos ? end : end - start - 1);
}

std::size_t count(const std::string& md, const std::string& text) {
  std::size_t n = 0;
  for (auto at = md.find(text); at != std::string::npos; at = md.find(text, at + 1)) ++n;
  return n;
}

TEST(FormWidgets, ValuesStandBesideTheirLabels) {
  const struct {
    const char* fixture;
    std::vector<std::pair<std::string, std::string>> rows;  // label, value
  } cases[] = {
      {"service_pdflib.pdf",
       {{"Customer name", "Port Authority of Leith"},
        {"Site address", "Albert Dock Road, Edinburgh"},
        {"Serial number", "SN-4471-0932"},
        {"Fault code", "E217 overheating"},
        {"Visit date", "14 March 2026"}}},
      {"order_reportlab.pdf",
       {{"Ordered by", "Harbour Pilots Guild"}, {"Item", "Tide gauge model 7"}, {"Quantity", "3 units"}}},
      {"order_pdftk.pdf", {{"Quantity", "5 units"}, {"Delivery", "Pier 4, North Quay"}}},
  };
  for (const auto& c : cases) {
    const auto r = process_pdf(testing::as_bytes(testing::fixture(std::string("forms/") + c.fixture)));
    ASSERT_TRUE(r && r->markdown) << c.fixture;
    const std::string& md = *r->markdown;
    for (const auto& [label, value] : c.rows) {
      EXPECT_NE(line_with(md, label).find(value), std::string::npos) << c.fixture << ": " << label << "\n"
                                                                     << md;
      EXPECT_EQ(count(md, value), 1u) << c.fixture << ": " << value << "\n" << md;
    }
  }
}

}  // namespace
}  // namespace pagesift
