// Documents from real producers: what their pages extract to.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/fixture_extract.h"

namespace pagesift::extractor {
namespace {

Extraction extract_fixture(const std::string& name) { return testing::extract_fixture("extractor/" + name); }

const TextItem* find(const Extraction& e, std::string_view text) {
  for (const auto& it : e.items) {
    if (it.text == text) return &it;
  }
  return nullptr;
}

TEST(Fixtures, ReportlabFeatures) {
  const Extraction e = extract_fixture("features.pdf");
  EXPECT_TRUE(find(e, "Plain words on a line."));
  EXPECT_TRUE(find(e, "E = mc\u00B2"));  // the raised 2 folds into its base
  EXPECT_TRUE(find(e, "SPACED"));
  EXPECT_FALSE(find(e, "White words"));
  EXPECT_FALSE(find(e, "Invisible words"));
  const TextItem* bold = find(e, "Bold words");
  ASSERT_TRUE(bold);
  EXPECT_TRUE(bold->bold);
  const TextItem* turned = find(e, "Turned text");
  ASSERT_TRUE(turned);
  EXPECT_FLOAT_EQ(turned->rotation, 90);
  EXPECT_EQ(e.lines.size(), 1u);  // the underline drawn as a line
  EXPECT_EQ(e.rects.size(), 1u);  // the one drawn as a thin rectangle
  for (const char* text : {"Underlined by a line", "Underlined by a rectangle"}) {
    const TextItem* underlined = find(e, text);
    ASSERT_TRUE(underlined) << text;
    EXPECT_TRUE(underlined->underline) << text;
    EXPECT_TRUE(underlined->advance_known) << text;
  }
  EXPECT_FALSE(find(e, "Plain words on a line.")->underline);
}

TEST(Fixtures, LibreOfficeRightToLeftParagraphsReadInLogicalOrder) {
  const Extraction e = extract_fixture("rtl_libreoffice.pdf");
  EXPECT_TRUE(find(e, "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"));
  EXPECT_TRUE(find(e, "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"));
  EXPECT_TRUE(find(e, "Latin line"));
}

TEST(Fixtures, PdfTexWordGapsAndColumns) {
  const Extraction e = extract_fixture("two_columns_pdftex.pdf");
  const TextItem* left = find(e, "The first column holds these words about apples.");
  const TextItem* right = find(e, "The second column holds other words about pears.");
  ASSERT_TRUE(left);
  ASSERT_TRUE(right);
  EXPECT_LT(left->x + left->width, right->x);
  EXPECT_FLOAT_EQ(left->y, right->y);
}

}  // namespace
}  // namespace pagesift::extractor

namespace pagesift::extractor {
namespace {

TEST(Fixtures, LibreOfficeCodeKeepsItsIndentation) {
  const Extraction e = extract_fixture("code_libreoffice.pdf");
  const TextItem* top = find(e, "for x in items:");
  ASSERT_TRUE(top);
  // Spaces shown in the run stay at its start.
  const TextItem* inner = find(e, "    print(x)");
  ASSERT_TRUE(inner);
  EXPECT_FLOAT_EQ(inner->x, top->x);
  // A run of spaces alone makes no item; the text after it keeps its place.
  const TextItem* deeper = find(e, "deeper(x)");
  ASSERT_TRUE(deeper);
  const float space = top->width / 15;
  EXPECT_NEAR(deeper->x - top->x, 8 * space, 0.5f);
}

}  // namespace
}  // namespace pagesift::extractor
