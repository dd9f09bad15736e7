// Whole documents through the writer's table phase: each table comes out once,
// in place, with the prose around it left as text.
#include <gtest/gtest.h>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"
#include "tables/pipe_table.h"

namespace pagesift::markdown {
namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(TablePhaseFixtures, TablesComeOutOnceBetweenTheirProse) {
  struct Case {
    const char* name;
    Rows head;           // first rows of the table
    std::size_t rows;    // all rows, header included
    const char* before;  // prose above the table, or null
    const char* after;   // prose below the table, or null
  };
  const std::vector<Case> cases{
      // Cells declared in the structure tree.
      {"lo_tagged.pdf", {{"Day", "Opens", "Closes"}, {"Monday", "08:00", "17:00"}}, 3, nullptr, nullptr},
      {"rl_schedule.pdf",
       {{"Departure", "Harbour", "Arrival", "Days"}, {"07:15", "North pier", "07:55", "Mon-Fri"}},
       6,
       "The ferry keeps its summer timetable",
       "Tickets are sold on board"},
      {"rl_financial.pdf",
       {{"", "2024", "2023"}, {"Revenue", "12,400", "11,050"}, {"Cost of sales", "(7,150)", "(6,480)"}},
       8,
       "The group grew its revenue",
       "Figures in brackets are costs."},
  };
  for (const auto& c : cases) {
    const auto r = process_pdf(testing::as_bytes(testing::fixture(std::string("tables/") + c.name)));
    ASSERT_TRUE(r && r->markdown) << c.name;
    const std::string& md = *r->markdown;
    const auto line = md.starts_with('|') ? 0 : md.find("\n|");
    ASSERT_NE(line, std::string::npos) << c.name << "\n" << md;
    const auto table = line == 0 ? 0 : line + 1;
    const auto rows = tables::parse_pipe_table(md.substr(table));
    ASSERT_EQ(rows.size(), c.rows) << c.name << "\n" << md;
    for (std::size_t i = 0; i < c.head.size(); ++i) EXPECT_EQ(rows[i], c.head[i]) << c.name;
    // One table, and its cells not repeated as text.
    EXPECT_EQ(md.find("\n|---"), md.rfind("\n|---")) << c.name;
    EXPECT_EQ(md.find(c.head[1][0]), md.rfind(c.head[1][0])) << c.name;
    if (c.before) {
      EXPECT_LT(md.find(c.before), table) << c.name;
    }
    if (c.after) {
      ASSERT_NE(md.find(c.after), std::string::npos) << c.name;
      EXPECT_GT(md.find(c.after), table) << c.name;
    }
  }
}

}  // namespace
}  // namespace pagesift::markdown
