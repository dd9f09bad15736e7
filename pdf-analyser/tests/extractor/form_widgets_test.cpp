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
  // Each value reads after its label and before the next one, on the
  // label's line, once, and never as a heading; a tick drawn as a path
  // stands as its value "Yes" beside its label.
  const std::vector<std::pair<std::string, std::string>> service = {
      {"Customer name", "Port Authority of Leith"},
      {"Site address", "Albert Dock Road, Edinburgh"},
      {"Serial number", "SN-4471-0932"},
      {"Fault code", "E217 overheating"},
      {"Visit date", "14 March 2026"},
      {"Warranty repair", "Yes"}};
  const std::vector<std::pair<std::string, std::string>> order = {{"Ordered by", "Harbour Pilots Guild"},
                                                                  {"Item", "Tide gauge model 7"},
                                                                  {"Quantity", "5 units"},
                                                                  {"Delivery", "Pier 4, North Quay"},
                                                                  {"Express delivery", "Yes"}};
  auto order_3 = order;
  order_3[2].second = "3 units";
  const struct {
    const char* fixture;
    std::vector<std::pair<std::string, std::string>> rows;  // label, value
  } cases[] = {
      {"service_pdflib.pdf", service},
      // Values at pdf-lib's automatic size, larger than their labels.
      {"service_pdflib_auto.pdf", service},
      {"order_reportlab.pdf", order_3},
      {"order_pdftk.pdf", order},
      {"order_pdftk_need.pdf", order},
      // Empty appearances: the values come from the fields alone.
      {"visit_libreoffice.pdf",
       {{"Inspector", "Morag Lindsay"}, {"Vessel", "MV Skerry Light"}, {"Berth ", "Berth 12 West"}}},
  };
  for (const auto& c : cases) {
    const auto r = process_pdf(testing::as_bytes(testing::fixture(std::string("forms/") + c.fixture)));
    ASSERT_TRUE(r && r->markdown) << c.fixture;
    const std::string& md = *r->markdown;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const auto& [label, value] = c.rows[i];
      const std::string line = line_with(md, label);
      EXPECT_NE(line.find(value), std::string::npos) << c.fixture << ": " << label << "\n" << md;
      EXPECT_NE(line.rfind('#', 0), 0u) << c.fixture << ": " << label << "\n" << md;
      if (i + 1 < c.rows.size()) {
        EXPECT_LT(md.find(value, md.find(label)), md.find(c.rows[i + 1].first)) << c.fixture << ": " << value;
      }
      if (value != "Yes") {
        EXPECT_EQ(count(md, value), 1u) << c.fixture << ": " << value << "\n" << md;
      }
    }
  }
}

}  // namespace
}  // namespace pagesift
