// Writer's tables of one column (a header over a rule and its rows, or an
// empty header row and a second column filled in one row), printed from
// pandoc's DOCX in three faces, and text under short or full rules that is
// no table, read back with our own Markdown parser.
#include <gtest/gtest.h>

#include <markdown_parser/markdown_parser.h>

#include "pagesift/analyser.h"
#include "support/layout_items.h"
#include "support/pdf_builder.h"

namespace pagesift::tables {
namespace {

using Rows = std::vector<std::vector<std::string>>;

struct ReadBack {
  std::vector<Rows> tables;
  std::string markdown;
};

ReadBack read_back(const std::string& name) {
  ReadBack out;
  const auto r = process_pdf(testing::as_bytes(testing::fixture("tables/" + name)));
  if (!r || !r->markdown) return out;
  out.markdown = *r->markdown;
  mdp::NodeArena arena;
  mdp::ParserOptions options;
  options.table = true;
  const mdp::NodeId doc = mdp::parse_markdown_document(arena, out.markdown, options);
  for (mdp::NodeId n = arena[doc].first_child; n != mdp::kNoNode; n = arena[n].next_sibling) {
    if (arena[n].kind != mdp::NodeKind::Table) continue;
    auto& t = out.tables.emplace_back();
    for (mdp::NodeId r = arena[n].first_child; r != mdp::kNoNode; r = arena[r].next_sibling) {
      auto& row = t.emplace_back();
      for (mdp::NodeId c = arena[r].first_child; c != mdp::kNoNode; c = arena[c].next_sibling)
        row.push_back(testing::inline_text(arena, c));
    }
  }
  return out;
}

// The rule runs from the table's edge, left of the cells' text by their
// padding, to its right edge short of the page's text; a cell's wrapped
// lines stand closer than the rows. The third table runs
// over two page breaks; Writer repeats its header at each page's top, and
// the pages that hold only the table are measured by the document's text.
TEST(OneColumnTables, RuleAsWideAsTheTableMakesOne) {
  const Rows events = {{"Event Name"},
                       {"Harbour\\Events\\BerthLet"},
                       {"Harbour\\Events\\BerthReleased"},
                       {"Harbour\\Events\\TideBoardUpdated"},
                       {"Raised once the morning soundings have been taken, checked by the pilot on duty and "
                        "written up on the tide board by the gate"}};
  const Rows fields = {
      {"berth", ""},
      {"boat", ""},
      {"arrivalDateTime", "NOTE arrivalTime may be used where the time is only planned and not yet logged"},
      {"departureDateTime", ""},
      {"draught", ""},
      {"owner", ""}};
  const std::vector<std::string> names = {"postalCode",
                                          "photo",
                                          "preferredLanguage",
                                          "properties",
                                          "signInName",
                                          "surname",
                                          "tags",
                                          "userPrincipalName",
                                          "webUrl",
                                          "attendees",
                                          "body",
                                          "createdDateTime",
                                          "childCount",
                                          "children",
                                          "contentUrl",
                                          "country",
                                          "createdBy",
                                          "displayName",
                                          "errorUrl",
                                          "eTag",
                                          "event",
                                          "expirationDateTime",
                                          "givenName",
                                          "jobTitle",
                                          "kind",
                                          "lastModifiedDateTime",
                                          "location",
                                          "memberOf",
                                          "message",
                                          "owner",
                                          "people",
                                          "person"};
  Rows register_rows = {{"Field"}};
  for (int i = 0; i < 2; ++i) {
    for (const auto& n : names) register_rows.push_back({n + std::to_string(i)});
  }
  for (const char* file :
       {"lo_one_column.pdf", "lo_one_column_dejavu_serif.pdf", "lo_one_column_noto_sans.pdf"}) {
    const auto got = read_back(file);
    ASSERT_EQ(got.tables.size(), 3u) << file << "\n" << got.markdown;
    EXPECT_EQ(got.tables[0], events) << file << "\n" << got.markdown;
    EXPECT_EQ(got.tables[1], fields) << file << "\n" << got.markdown;
    EXPECT_EQ(got.tables[2], register_rows) << file << "\n" << got.markdown;
  }
}

// Rules a reader takes for no table: horizontal rules across the text
// between a heading, a paragraph, a bold line, short lines and a caption; a
// one-cell header holding a paragraph over a list; paragraph borders short
// of the text and set in by their padding (a running head, a bold lead over
// short lines, a caption, a boxed paragraph over short lines).
TEST(OneColumnTables, TextUnderARuleMakesNoTable) {
  struct Negative {
    const char* file;
    const char* text;  // a run that stays whole
  };
  const Negative cases[] = {
      {"lo_one_column_negatives.pdf", "Table 3: soundings at the inner basin"},
      {"lo_one_column_negatives_dejavu_serif.pdf", "Table 3: soundings at the inner basin"},
      {"lo_one_column_negatives_noto_sans.pdf", "Table 3: soundings at the inner basin"},
      {"lo_one_column_negatives.pdf", "Feel free to use the tide notes in a project of your own!"},
      {"lo_one_column_negatives_dejavu_serif.pdf",
       "Feel free to use the tide notes in a project of your own!"},
      {"lo_one_column_negatives_noto_sans.pdf", "Feel free to use the tide notes in a project of your own!"},
      {"lo_short_rule_negatives.pdf", "Check the tide board"},
      {"lo_short_rule_negatives_noto_serif.pdf", "Check the tide board"},
      {"lo_short_rule_negatives_noto_sans.pdf", "Check the tide board"},
      {"lo_short_rule_negatives.pdf", "Winter rates apply from November"},
      {"lo_short_rule_negatives_noto_serif.pdf", "Winter rates apply from November"},
      {"lo_short_rule_negatives_noto_sans.pdf", "Winter rates apply from November"},
  };
  for (const auto& c : cases) {
    const auto got = read_back(c.file);
    EXPECT_TRUE(got.tables.empty()) << c.file << "\n" << got.markdown;
    EXPECT_NE(got.markdown.find(c.text), std::string::npos) << c.file << "\n" << got.markdown;
  }
}

}  // namespace
}  // namespace pagesift::tables
