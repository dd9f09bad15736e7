// Two-column course outlines (modules of a heading, a short paragraph and a
// list whose bullets are set in another font), from reportlab and Chromium:
// the left column whole, then the right, whether the modules side by side
// stand at the same heights or not; a timetable, a form and a table of
// codes and their descriptions beside them keep each pair together, and
// one text column beside its labels reads across.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagesift/analyser.h"
#include "support/layout_items.h"
#include "support/pdf_builder.h"

namespace pagesift::markdown {
namespace {

std::string convert_text(const std::string& file) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture("layout/outlines/" + file)));
  EXPECT_TRUE(r && r->markdown) << file;
  return r && r->markdown ? *r->markdown : std::string{};
}

TEST(OutlineColumns, ModulesReadColumnByColumn) {
  const std::vector<std::pair<int, std::string>> heads = {{1, "Course Outline"},
                                                          {2, "Module 1: Foundations"},
                                                          {2, "Module 2: Algorithms"},
                                                          {2, "Module 3: Graphs"},
                                                          {2, "Module 4: Assessment"}};
  const std::vector<std::string> items = {
      "Sets, relations and functions", "Proof by induction",  "Counting arguments",
      "Merge sort and quick sort",     "Binary search trees", "Hash tables and their collisions",
      "Breadth-first search",          "Shortest paths",      "Spanning trees",
      "Weekly problem sets",           "A group project",     "The final exam"};
  const std::vector<std::string> paragraphs = {
      "We begin with the ideas the rest of the course builds on, and we practise writing short proofs that a "
      "reader can follow.",
      "Sorting and searching are studied with their running costs, measured on inputs of growing size.",
      "Graphs model networks of roads, people and computers; we learn to search them and to find short "
      "routes.",
      "Marks come from weekly work and a final written exam, with a group project in the middle of the "
      "term."};
  // Spaced: white bands part the page into one module a column each;
  // tight: nothing parts it; staggered: the right column starts lower.
  for (const char* file :
       {"rl_outline_spaced_serif.pdf", "rl_outline_spaced_sans.pdf", "rl_outline_tight_serif.pdf",
        "rl_outline_tight_sans.pdf", "rl_outline_staggered_serif.pdf", "rl_outline_staggered_sans.pdf",
        "chromium_outline_spaced_serif.pdf", "chromium_outline_spaced_sans.pdf",
        "chromium_outline_tight_serif.pdf", "chromium_outline_tight_sans.pdf",
        "chromium_outline_staggered_serif.pdf", "chromium_outline_staggered_sans.pdf"}) {
    const auto md = convert_text(file);
    const auto o = testing::outline(md);
    EXPECT_TRUE(o.tables.empty()) << file;
    EXPECT_EQ(o.headings, heads) << file;
    EXPECT_EQ(o.list_items, items) << file;
    EXPECT_EQ(o.paragraphs, paragraphs) << file;
    EXPECT_EQ(md.find("\u25cf"), std::string::npos) << file;  // every bullet made a list item
  }
}

TEST(OutlineColumns, PairsOfATableOrFormStayTogether) {
  for (const char* face : {"serif", "sans"}) {
    const auto schedule = convert_text(std::string("rl_schedule_") + face + ".pdf");
    EXPECT_NE(schedule.find("09:00 Welcome and coffee 09:30 Opening talk 10:00 Campus tour"),
              std::string::npos)
        << schedule;
    EXPECT_NE(schedule.find("14:00 Closing remarks 14:30 Buses leave"), std::string::npos) << schedule;
    const auto form = convert_text(std::string("rl_form_") + face + ".pdf");
    for (const char* pair : {"**Name** Ada Lovelace", "**Student number** 20270143", "**Campus** North",
                             "**Contact** Mary Somerville", "**Signed** 3 September 2027"})
      EXPECT_NE(form.find(pair), std::string::npos) << pair << "\n" << form;
  }
  // A narrow column of constants beside wrapped descriptions (LibreOffice,
  // a rule under the header row only): a table, each constant in the row of
  // its own description.
  const auto flags = convert_text("lo_open_flags_table.pdf");
  for (const char* pair :
       {"|O\\_RDONLY|Flag indicating to open a file for read-only access.|",
        "|O\\_EXCL|Flag indicating that opening a file should fail if the O\\_CREAT flag is set and the file "
        "already exists.|",
        "|O\\_NOFOLLOW|Flag indicating that the open should fail if the path is a symbolic link.|"})
    EXPECT_NE(flags.find(pair), std::string::npos) << pair << "\n" << flags;
}

TEST(OutlineColumns, OneTextColumnBesideItsLabelsReadsAcross) {
  // A TeX description list: short bold labels at the margin, each on the
  // baseline of its description, in one text column whose lines a gutter
  // seems to part (far narrower on the right, its lines opening anywhere).
  const auto md = convert_text("tex_description_list_expl3.pdf");
  for (const char* run :
       {"This *scope* type appears as a code at the beginning of the name; the codes used are:",
        "**c** constants (global variables whose value should not be changed);",
        "**coffin** a \u201cbox with handles\u201d \u2014 a higher-level data type for carrying out box "
        "alignment "
        "operations;",
        "**str** TEX strings: a special case of tl in which all characters have category \u201cother\u201d"})
    EXPECT_NE(md.find(run), std::string::npos) << run << "\n" << md;
}

}  // namespace
}  // namespace pagesift::markdown
