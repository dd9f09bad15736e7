// Two ruled tables one over another with a heading between them: two
// tables, the heading is no cell, a cell's wrapped line is kept, and the
// second table, a header over one empty row, is a table with its empty row.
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
  ASSERT_EQ(o.headings.size(), 2u) << *r->markdown;
  EXPECT_EQ(o.headings[0].second, "REVISION HISTORY");
  EXPECT_EQ(o.headings[1].second, "FUTURE WORK");
  EXPECT_EQ(o.headings[0].first, o.headings[1].first);
  ASSERT_EQ(o.tables.size(), 2u) << *r->markdown;
  EXPECT_EQ(o.tables[0], (std::vector<Row>{{"Date", "Version", "Description"},
                                           {"September 2002", "Draft 01", "First draft for discussion"},
                                           {"January 2003", "Draft", "Second draft after discussion"}}))
      << *r->markdown;
  EXPECT_EQ(o.tables[1], (std::vector<Row>{{"Key word", "Description"}, {"", ""}})) << *r->markdown;
  EXPECT_EQ(o.paragraphs.back(), "Closing paragraph.");
}

}  // namespace
}  // namespace pagesift::markdown
