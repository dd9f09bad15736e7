// Link annotations over table cells are links in the cells, as they are in
// paragraphs; a table without links is written as before.
#include <gtest/gtest.h>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"
#include "tables/format.h"

namespace pagesift::markdown {
namespace {

std::string convert(const std::string& path) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture(path)));
  if (!r || !r->markdown) return {};
  return *r->markdown;
}

TEST(CellLinks, RuledTableCellsCarryTheirLinks) {
  const std::string md = convert("tables/cell_links.pdf");
  for (const char* row : {
           "|[Alpha guide](https://example.org/alpha)|Water|12|",
           // Part of a cell.
           "|Beta guide|Soil and [rock](https://example.org/rock)|30|",
           // A pipe of the address would end the cell.
           "|[Gamma guide](https://example.org/search?q=a\\|b)|Air|8|",
           // One annotation over two cells: each cell links.
           "|[Delta guide](https://example.org/delta)|[Forests](https://example.org/delta)|21|",
           // The table beside it without links is plain.
           "|Office|Town|Staff|\n|---|---|---|\n|North|Bergen|14|\n|South|Rome|30|\n|East|Riga|7|",
       })
    EXPECT_NE(md.find(row), std::string::npos) << row << "\n" << md;
  EXPECT_NE(md.find("|Guide|Topic|Pages|"), std::string::npos) << md;
}

// A browser's print of a news page: its "Most read" stripe sets each
// headline over its section, the headline's line running across where the
// section's column would be. No table: each headline keeps its link and is
// followed by its section's.
TEST(CellLinks, NewsStripeKeepsHeadlineAndSectionLinks) {
  const std::string md = convert("samples/most_read_chromium_p10.pdf");
  EXPECT_EQ(md.find("|---|"), std::string::npos) << md;
  for (const char* run : {
           "[**Google to close Stadia service and refund "
           "gamers**](https://www.bbc.com/news/technology-63082320) "
           "[TECHNOLOGY](https://www.bbc.com/news/technology-63082320)",
           "[**First coins featuring King Charles are "
           "unveiled**](https://www.bbc.com/news/business-63073983)",
       })
    EXPECT_NE(md.find(run), std::string::npos) << run << "\n" << md;
}

TEST(CellLinks, EscapedCellTextWithLinkRuns) {
  using tables::LinkSpan;
  struct Case {
    std::string_view text;
    std::vector<LinkSpan> spans;
    std::string_view want;
  };
  const Case cases[] = {
      {"a_b [x]", {}, "a\\_b \\[x\\]"},
      // Markup characters of the link's text are escaped; its address is not.
      {"a_b c", {{0, 3, "https://e.org/a_b"}}, "[a\\_b](https://e.org/a_b) c"},
      // Words of one link with a space between are one link; two links stay two.
      {"one two three",
       {{0, 3, "https://e.org/1"}, {4, 7, "https://e.org/1"}, {8, 13, "https://e.org/3"}},
       "[one two](https://e.org/1) [three](https://e.org/3)"},
      {"x|y", {{0, 3, "https://e.org/?a|b"}}, "[x\\|y](https://e.org/?a\\|b)"},
  };
  for (const auto& c : cases) EXPECT_EQ(tables::escape_cell_text(c.text, c.spans), c.want) << c.text;
}

}  // namespace
}  // namespace pagesift::markdown
