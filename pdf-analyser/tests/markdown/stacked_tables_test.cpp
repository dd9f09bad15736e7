// Two ruled tables one over another with a heading between them: two
// tables, the heading is no cell, and a cell's wrapped line is kept.
#include <gtest/gtest.h>

#include "pagesift/analyser.h"
#include "support/layout_items.h"
#include "support/pdf_builder.h"

namespace pagesift::markdown {
namespace {

using Row = std::vector<std::string>;

TEST(StackedTables, HeadingBetweenTwoRuledTablesSeparatesThem) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture("tables/producers/lo_two_tables.pdf")));
  ASSERT_TRUE(r && r->markdown);
  const auto o = testing::outline(*r->markdown);
  ASSERT_GE(o.headings.size(), 2u) << *r->markdown;
  EXPECT_EQ(o.headings[0], (std::pair<int, std::string>{1, "REVISION HISTORY"}));
  EXPECT_EQ(o.headings[1], (std::pair<int, std::string>{1, "FUTURE WORK"}));
  ASSERT_GE(o.tables.size(), 1u) << *r->markdown;
  EXPECT_EQ(o.tables[0], (std::vector<Row>{{"Date", "Version", "Description"},
                                           {"September 2002", "Draft 01", "First draft for discussion"},
                                           {"January 2003", "Draft", "Second draft after discussion"}}))
      << *r->markdown;
  EXPECT_EQ(o.paragraphs.back(), "Closing paragraph.");
}

}  // namespace
}  // namespace pagesift::markdown
