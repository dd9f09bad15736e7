// Tables whose description rows run across every column under a row of
// fields, from several producers: each description is one cell of its own
// row, its lines in reading order. And ruled tables under headings: a
// header over a blank row is a table, and a heading between two grids of
// the same columns is no cell of either.
#include <gtest/gtest.h>

#include "pagesift/analyser.h"
#include "support/layout_items.h"
#include "support/pdf_builder.h"

namespace pagesift::markdown {
namespace {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

std::string convert(const std::string& name) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture("tables/producers/" + name)));
  if (!r || !r->markdown) return {};
  return *r->markdown;
}

TEST(SpanningRows, DescriptionUnderItsFieldsIsOneCellInOrder) {
  const Rows want{
      {"Date", "Station", "Vessel", "Damage", "Crew"},
      {"3 May 2019", "Bergen harbour", "Nordlys", "minor", "12 safe"},
      {"The ferry touched the northern quay in a strong westerly wind while the pilot was turning the vessel "
       "towards the inner basin. The hull plating above the waterline was dented over two metres and "
       "repaired "
       "in the dry dock within a week.",
       "", "", "", ""},
      {"9 June 2020", "Oslo fjord", "Skarv", "none", "4 safe"},
      {"A lifeboat drill was cut short when the davit brake slipped on the forward station of the port side.",
       "", "", "", ""},
      {"21 Aug 2021", "Tromso sound", "Polarlys", "severe", "30 safe"},
      {"Fire broke out in the galley during the evening meal and the crew closed the fire doors before it "
       "reached the stairs. The passengers were gathered on the open deck and brought ashore by two rescue "
       "boats from the station before midnight.",
       "", "", "", ""}};
  for (const char* name : {"rl_spanning_rows_grid.pdf", "lo_spanning_rows.pdf"}) {
    const std::string md = convert(name);
    const auto o = testing::outline(md);
    ASSERT_EQ(o.tables.size(), 1u) << name << "\n" << md;
    EXPECT_EQ(o.tables[0], want) << name << "\n" << md;
  }
  // Set with rules above the fields only: the same reading, the word that
  // Chromium's glyph placement draws in two pieces ("por", "t") whole.
  const std::string md = convert("chromium_spanning_rows.pdf");
  const auto o = testing::outline(md);
  ASSERT_EQ(o.tables.size(), 1u) << md;
  EXPECT_EQ(o.tables[0], want) << md;
}

TEST(SpanningRows, InDesignDescriptionsKeepTheirLineOrder) {
  const std::string md = convert("indesign_spanning_rows.pdf");
  const auto o = testing::outline(md);
  ASSERT_EQ(o.tables.size(), 1u) << md;
  const auto& t = o.tables[0];
  ASSERT_GE(t.size(), 5u) << md;
  EXPECT_EQ(t[1], (Row{"Date", "Location", "Aircraft Type", "Aircraft Damage", "Injuries"}));
  EXPECT_EQ(t[2], (Row{"Oct. 25, 1999", "Aberdeen, South Dakota, U.S.", "Gates Learjet 35", "destroyed",
                       "6 fatal"}));
  EXPECT_EQ(t[3],
            (Row{"The aircraft was on a charter flight from Orlando, Florida, to Dallas. Radio "
                 "communication was lost soon after the flight crew reported climbing through FL 230 and "
                 "was cleared to FL 390. The aircraft continued flying on a northwesterly heading for 3.7 "
                 "hours and reached an altitude of 40,600 ft. The aircraft began descending after the left "
                 "engine flamed out.",
                 "", "", "", ""}));
  // Every description row starts with its first line, in the first cell.
  std::size_t descriptions = 0;
  for (std::size_t r = 3; r < t.size(); r += 2) {
    ASSERT_EQ(t[r].size(), 5u);
    EXPECT_TRUE(t[r][1].empty() && t[r][2].empty()) << r << ": " << t[r][0];
    descriptions += t[r][0].starts_with("The ") || t[r][0].starts_with("A ") ||
                    t[r][0].starts_with("After ") || t[r][0].starts_with("About ");
  }
  EXPECT_EQ(descriptions, 11u) << md;
}

TEST(SpanningRows, HeadingsBetweenGridsAndAHeaderOverABlankRow) {
  const Rows decisions{{"Topic", "Owner", "Outcome"},
                       {"Budget", "Anna", "Approved for the spring"},
                       {"Hiring", "Paul", "Two posts this year"}};
  const Rows questions{{"Topic", "Owner", "Outcome"}, {"Office move", "Lena", "Waiting for the lease"}};
  const Rows steps{{"Task", "Deadline"}, {"", ""}};
  for (const char* name : {"rl_minutes.pdf", "lo_minutes.pdf", "chromium_minutes.pdf"}) {
    const std::string md = convert(name);
    const auto o = testing::outline(md);
    ASSERT_EQ(o.headings.size(), 3u) << name << "\n" << md;
    EXPECT_EQ(o.headings[0].second, "DECISIONS") << name;
    EXPECT_EQ(o.headings[1].second, "OPEN QUESTIONS") << name;
    EXPECT_EQ(o.headings[2].second, "NEXT STEPS") << name;
    ASSERT_EQ(o.tables.size(), 3u) << name << "\n" << md;
    EXPECT_EQ(o.tables[0], decisions) << name;
    EXPECT_EQ(o.tables[1], questions) << name;
    EXPECT_EQ(o.tables[2], steps) << name;
    EXPECT_EQ(o.paragraphs.back(), "End of the minutes.") << name;
  }
}

}  // namespace
}  // namespace pagesift::markdown
