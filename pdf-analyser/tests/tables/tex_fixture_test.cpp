// The pdfTeX page with a ruled tabular and a booktabs table, converted end to end.
#include <gtest/gtest.h>

#include "pagesift/analyser.h"
#include "support/layout_items.h"
#include "support/pdf_builder.h"
#include "tables/pipe_table.h"

namespace pagesift::tables {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The pipe tables of a Markdown text, in order.
std::vector<Rows> pipe_tables(const std::string& md) {
  std::vector<Rows> out;
  std::size_t pos = 0;
  while (pos < md.size()) {
    const bool starts = md[pos] == '|' && (pos == 0 || md[pos - 1] == '\n');
    if (starts && (pos < 2 || md[pos - 2] == '\n')) {
      out.push_back(parse_pipe_table(md.substr(pos)));
      pos = md.find("\n\n", pos);
      if (pos == std::string::npos) break;
    }
    ++pos;
  }
  return out;
}

TEST(TexFixture, BothTablesKeepEveryHeaderCellAndTheSentencesStayPlain) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture("tables/tex_tabular.pdf")));
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->markdown);
  const std::string& md = *r->markdown;
  EXPECT_EQ(pipe_tables(md), (std::vector<Rows>{{{"Liquid", "Boiling point", "Density"},
                                                 {"Water", "100.0", "1.00"},
                                                 {"Ethanol", "78.4", "0.79"},
                                                 {"Acetone", "56.1", "0.78"}},
                                                {{"Plan", "Monthly", "Yearly"},
                                                 {"Basic", "5", "50"},
                                                 {"Standard", "10", "100"},
                                                 {"Premium", "20", "200"}}}))
      << md;
  // Each header text is written once, inside its table.
  EXPECT_EQ(md.find("Boiling point"), md.rfind("Boiling point")) << md;
  EXPECT_EQ(md.find("Monthly"), md.rfind("Monthly")) << md;
  // The booktabs top rule underlines nothing.
  const auto o = testing::outline(md);
  EXPECT_EQ(o.paragraphs, (std::vector<std::string>{"Measured boiling points of three liquids at sea level.",
                                                    "Prices of the three plans offered this year."}))
      << md;
  EXPECT_EQ(o.html_nodes, 0u) << md;
}

}  // namespace
}  // namespace pagesift::tables
