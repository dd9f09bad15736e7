// A page number over its page's foot (a note, an imprint, a repeated footer
// line) is still a page number; one with body text under it is the text's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layout/layout.h"
#include "pagesift/analyser.h"
#include "support/layout_items.h"
#include "support/pdf_builder.h"

namespace pagesift::layout {
namespace {

using testing::item;

bool number_kept(const std::vector<TextItem>& page) {
  const auto info = collect_page_layout_info(page, 1);
  return std::any_of(info.items.begin(), info.items.end(), [](const TextItem& it) { return it.text == "1"; });
}

// Body lines from `lowest_body` up to 800, the number at 50, and lines under it.
std::vector<TextItem> page(float lowest_body, const std::vector<float>& below) {
  std::vector<TextItem> items;
  for (float y = lowest_body; y <= 800; y += 14)
    items.push_back(item("The survey boat worked along the quay and noted the tide.", 72, y));
  items.push_back(item("1", 300, 50));
  for (const float y : below) items.push_back(item("Printed by the Quay Press.", 72, y, 1, 7));
  return items;
}

TEST(FolioOverFoot, LimitsOfTheFoot) {
  struct Case {
    const char* what;
    float lowest_body;
    std::vector<float> below;
    bool kept;
  };
  const Case cases[] = {
      {"a note under the number", 700, {36}, false},
      {"three foot lines", 700, {42, 34, 26}, false},
      {"four lines under it are body", 700, {42, 34, 26, 18}, true},
      {"the foot closer than the body above", 65, {36}, false},
      {"the line under it as far as the body above", 64, {36}, true},
      {"nothing under it", 700, {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(number_kept(page(c.lowest_body, c.below)), c.kept) << c.what;
}

std::string convert(const std::string& name) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture("layout/folios/" + name)));
  EXPECT_TRUE(r) << name;
  if (!r || !r->markdown) return {};
  return *r->markdown;
}

bool starts_with_number(const std::string& p) { return !p.empty() && p[0] >= '0' && p[0] <= '9'; }

TEST(FolioOverFoot, ProducersFolios) {
  // reportlab, LibreOffice and Chromium, each in two fonts: the numbers go,
  // the lines under them stay.
  const std::pair<const char*, const char*> foots[] = {
      {"note_helvetica.pdf", "Depths in metres below chart datum."},
      {"note_times.pdf", "Charted by the harbour office."},
      {"footer_helvetica.pdf", "Harbour Survey Office, Quay Road 4"},
      {"footer_times.pdf", "Harbour Survey Office, Quay Road 4"},
      {"imprint_helvetica.pdf", "Copyright 2024 Harbour Survey Office."},
      {"imprint_times.pdf", "Copyright 2024 Harbour Survey Office."},
      {"imprint_chromium_sans.pdf", "Printed by the Quay Press"},
      {"imprint_chromium_serif.pdf", "Printed by the Quay Press"},
      {"footer_lo_sans.pdf", "Paragraph 36 of"},
      {"footer_lo_serif.pdf", "Paragraph 36 of"},
  };
  for (const auto& [name, line] : foots) {
    const std::string md = convert(name);
    EXPECT_NE(md.find(line), std::string::npos) << name << "\n" << md;
    const auto o = testing::outline(md);
    EXPECT_TRUE(std::none_of(o.paragraphs.begin(), o.paragraphs.end(), starts_with_number)) << name << "\n"
                                                                                            << md;
  }
  // A figure alone on its line with body text under it stays.
  for (const char* name : {"over_body_helvetica.pdf", "over_body_times.pdf"}) {
    const auto o = testing::outline(convert(name));
    for (const char* figure : {"11", "12", "13", "14"})
      EXPECT_NE(std::find(o.paragraphs.begin(), o.paragraphs.end(), figure), o.paragraphs.end())
          << name << figure;
  }
}

}  // namespace
}  // namespace pagesift::layout
