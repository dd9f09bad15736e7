// Tables ruled by horizontal rules alone, as reportlab draws them: the rules
// of a booktabs-style table, and two grids of broken segments on one page.
#include <gtest/gtest.h>

#include <cmath>

#include "support/fixture_extract.h"
#include "tables/detect_lines.h"
#include "tables/pipe_table.h"
#include "tables/rule_groups.h"
#include "tables/tables.h"

namespace pagesift::tables {
namespace {

Extraction extract(const std::string& name) { return testing::extract_fixture("tables/" + name); }

using Rows = std::vector<std::vector<std::string>>;

// Horizontal rules are filtered out by hand so that the text-anchor detector can be called on its
// own; the full detector must then reach the same table from the unfiltered lines.
TEST(RuledFixtures, BooktabsRulesAnchorTheColumnsOnTheHeader) {
  const auto e = extract("rl_booktabs.pdf");
  const auto lines = to_segment_lines(e.lines);
  std::vector<RuleSegment> h;
  for (const auto& l : lines) {
    // A line counts as a rule when its ends differ by less than 1 in y and it spans at least 20 in
    // x; a slight tilt is levelled to the mean y.
    if (std::fabs(l.y1 - l.y0) < 1 && std::fabs(l.x1 - l.x0) >= 20)
      h.push_back({(l.y0 + l.y1) / 2, l.x0, l.x1});
  }
  ASSERT_EQ(h.size(), 3u);
  const Rows want{{"Group", "Patients", "Mean age", "Outcome"}, {"Control", "42", "61.5", "Stable"},
                  {"Low dose", "40", "59.8", "Improved"},       {"High dose", "38", "62.1", "Improved"},
                  {"Placebo", "41", "60.4", "Stable"},          {"Withdrawn", "6", "58.0", "Unknown"}};
  const auto anchored = detect_text_anchor_rule_tables(e.items, h, {}, lines, 1);
  ASSERT_EQ(anchored.size(), 1u);
  // Cells are compared after a trip through markdown and back, so the check covers the formatter
  // and the parser as well as the detector.
  EXPECT_EQ(parse_pipe_table(format_table_markdown(anchored[0].table)), want);
  const auto found = detect_ruled_tables(e.items, lines, 1);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(parse_pipe_table(format_table_markdown(found[0])), want);
}

TEST(RuledFixtures, TwoSegmentGridsOnOnePageStaySeparate) {
  const auto e = extract("rl_stacked_grids.pdf");
  const auto found = detect_ruled_tables(e.items, to_segment_lines(e.lines), 1);
  // This has to be an assertion: found[1] is read below and would be out of range with a single
  // merged table.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(parse_pipe_table(format_table_markdown(found[0])),
            (Rows{{"Town", "Rain", "Sun"}, {"Bergen", "230", "1200"}, {"Oslo", "76", "1700"}}));
  EXPECT_EQ(parse_pipe_table(format_table_markdown(found[1])),
            (Rows{{"Port", "Ships", "Cargo"}, {"Rotterdam", "290", "440"}, {"Hamburg", "110", "120"}}));
}

}  // namespace
}  // namespace pagesift::tables
