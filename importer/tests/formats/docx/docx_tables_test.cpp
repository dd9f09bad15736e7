// Word tables: spans, vertical and horizontal merges, empty grid positions,
// header rows, rows in content controls and nesting, and the budget for cells without elements.
#include <gtest/gtest.h>

#include <filesystem>

#include "../ooxml_fixture.h"

namespace folivex::testing {
namespace {

std::string tc(const std::string& text, const std::string& tcpr = "") {
  return "<w:tc>" + (tcpr.empty() ? std::string() : "<w:tcPr>" + tcpr + "</w:tcPr>") + "<w:p><w:r><w:t>" +
         text + "</w:t></w:r></w:p></w:tc>";
}
std::string tr(const std::string& cells, const std::string& trpr = "") {
  return "<w:tr>" + (trpr.empty() ? std::string() : "<w:trPr>" + trpr + "</w:trPr>") + cells + "</w:tr>";
}
std::string tbl(const std::string& rows) { return "<w:tbl>" + rows + "</w:tbl>"; }
std::string sdt(const std::string& content) {
  return "<w:sdt><w:sdtPr><w:id w:val=\"1\"/></w:sdtPr><w:sdtContent>" + content + "</w:sdtContent></w:sdt>";
}

TEST(DocxTables, Layouts) {
  struct Case {
    const char* name;
    std::string body;
    std::string markdown;
  };
  const std::string header = "<w:tblHeader/>";
  const std::vector<Case> cases = {
      {"vertical merge over three rows",
       tbl(tr(tc("A", "<w:vMerge w:val=\"restart\"/>") + tc("b1"), header) +
           tr(tc("", "<w:vMerge/>") + tc("b2")) + tr(tc("", "<w:vMerge w:val=\"continue\"/>") + tc("b3"))),
       "| A | b1 |\n| --- | --- |\n|  | b2 |\n|  | b3 |\n"},
      {"continuation in the first row is a cell",
       tbl(tr(tc("x", "<w:vMerge/>") + tc("y"), header) + tr(tc("z") + tc("w"))),
       "| x | y |\n| --- | --- |\n| z | w |\n"},
      {"gridBefore makes empty cells",
       tbl(tr(tc("h1") + tc("h2") + tc("h3"), header) + tr(tc("only"), "<w:gridBefore w:val=\"2\"/>")),
       "| h1 | h2 | h3 |\n| --- | --- | --- |\n|  |  | only |\n"},
      {"gridSpan of letters is 1", tbl(tr(tc("a", "<w:gridSpan w:val=\"x\"/>") + tc("b"), header)),
       "| a | b |\n| --- | --- |\n"},
      {"hMerge folds the next cell in",
       tbl(tr(tc("one") + tc("two", "<w:hMerge/>"), header) + tr(tc("c") + tc("d"))),
       "| one<br>two |  |\n| --- | --- |\n| c | d |\n"},
      {"header rows stop at the first row without the flag",
       tbl(tr(tc("h1"), header) + tr(tc("h2"), header) + tr(tc("body")) + tr(tc("late"), header)),
       "| h1 |\n| --- |\n| h2 |\n| body |\n| late |\n"},
      {"no rows gives no table", tbl("<w:tblPr/>") + "<w:p><w:r><w:t>after</w:t></w:r></w:p>", "after\n"},
      {"nested table", tbl(tr("<w:tc>" + tbl(tr(tc("inner"))) + "</w:tc>" + tc("outer"), header)),
       "| inner | outer |\n| --- | --- |\n"},
      {"rows in content controls and custom XML",
       tbl(tr(tc("head"), header) + sdt(tr(tc("one")) + tr(tc("two"))) + "<w:customXml w:element=\"item\">" +
           sdt(tr(tc("three"))) + "</w:customXml>" + tr(tc("four"))),
       "| head |\n| --- |\n| one |\n| two |\n| three |\n| four |\n"},
      {"a header row in a content control", tbl(sdt(tr(tc("h"), header)) + tr(tc("b"))),
       "| h |\n| --- |\n| b |\n"},
      {"a content control without content holds no row", tbl("<w:sdt><w:sdtPr/></w:sdt>" + tr(tc("x"))),
       "|  |\n| --- |\n| x |\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(docx_markdown(docx_parts(c.body)), c.markdown) << c.name;
  // As Word writes a repeating section: its row is the table's first.
  auto md = to_markdown(std::filesystem::path(OSTREL_IMPORTER_SOURCE_DIR) /
                        "tests/formats/docx/data/word-content-control-rows.docx");
  ASSERT_TRUE(md) << describe_error(md.error());
  EXPECT_EQ(*md, "|  |\n| --- |\n| This is an sdtRow. |\n");
}

// A row element of a few dozen bytes can claim 2000 empty grid positions;
// repeated, a small file would create hundreds of millions of cells.
TEST(DocxTables, EmptyGridPositionsAreCharged) {
  std::string rows;
  const std::string row = tr(tc("x"), "<w:gridBefore w:val=\"1000\"/><w:gridAfter w:val=\"1000\"/>");
  for (int i = 0; i < 2100; ++i) rows += row;
  EXPECT_EQ(
      docx_markdown(docx_parts(tbl(rows))),
      "ERROR: resource limit exceeded (max_expansion): table span expansion exceeds the content budget");
}

// Each table's spans stay within the builder's bound; many such tables
// together are charged to the conversion.
TEST(DocxTables, SpansOfAllTablesAreCharged) {
  std::string row;
  for (int i = 0; i < 2100; ++i) row += tc("s", "<w:gridSpan w:val=\"1000\"/>");
  const std::string one = tbl(tr(row));
  EXPECT_FALSE(docx_markdown(docx_parts(one)).starts_with("ERROR"));
  EXPECT_EQ(
      docx_markdown(docx_parts(one + one)),
      "ERROR: resource limit exceeded (max_expansion): table span expansion exceeds the content budget");
}

}  // namespace
}  // namespace folivex::testing
