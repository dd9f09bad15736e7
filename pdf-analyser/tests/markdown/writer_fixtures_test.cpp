// Page furniture, table cells, drop caps and form marks as real producers
// draw them: the Markdown is read as a user would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"
#include "tables/pipe_table.h"

namespace pagesift::markdown {
namespace {

std::string convert(const std::string& name) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture(name)));
  EXPECT_TRUE(r && r->markdown) << name;
  return r && r->markdown ? *r->markdown : std::string{};
}

std::size_t count(const std::string& md, const std::string& what) {
  std::size_t n = 0;
  for (auto at = md.find(what); at != std::string::npos; at = md.find(what, at + what.size())) ++n;
  return n;
}

// Placeholders in angle brackets are escaped in a table's cells as in a
// paragraph, so no renderer takes them for tags; the cells read back whole.
TEST(WriterFixtures, AngleBracketCellsAreEscapedAsParagraphText) {
  const std::string md = convert("writer/angle_table_fpdf.pdf");
  EXPECT_EQ(md.find("<Drawn By>"), std::string::npos) << md;
  EXPECT_EQ(count(md, "Fill in &lt;Drawn By> and &lt;Scale> before the sheet is issued."), 1u) << md;
  const auto at = md.find("|Field|");
  ASSERT_NE(at, std::string::npos) << md;
  const auto rows = tables::parse_pipe_table(md.substr(at));
  const std::vector<std::vector<std::string>> want = {{"Field", "Value", "Note"},
                                                      {"Author", "<Drawn By>", "initials"},
                                                      {"Scale", "<Scale>", "1:50 or 1:100"},
                                                      {"Review", "<Checked By>", "second reader"}};
  EXPECT_EQ(rows, want) << md;
  for (const char* cell : {"<Project>", "<Drawing No>", "<Revision>", "<Date>", "<Checked By>", "<Sheet>"}) {
    const std::string escaped = "&lt;" + std::string(cell + 1);
    EXPECT_GE(count(md, escaped), 1u) << cell << "\n" << md;
  }
}

}  // namespace
}  // namespace pagesift::markdown
