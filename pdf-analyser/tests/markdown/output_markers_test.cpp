// The writer's internal markers never reach the Markdown: every PDF
// fixture of the repository is converted and its output searched for
// noncharacters, and for private-use characters its own text does not hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "base/utf8.h"
#include "pagesift/analyser.h"
#include "support/fixture_extract.h"
#include "support/pdf_builder.h"
#include "tables/format.h"
#include "tables/table.h"

namespace pagesift::markdown {
namespace {

bool is_noncharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }
bool is_private_use(char32_t c) {
  return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) || (c >= 0x100000 && c <= 0x10FFFD);
}

template <class Fn>
void each_char(std::string_view s, Fn fn) {
  for (std::size_t pos = 0; pos < s.size();) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(s, pos, &len);
    if (len == 0) break;
    fn(c);
    pos += len;
  }
}

TEST(OutputMarkers, NoFixtureOutputHoldsAMarkerItsDocumentLacks) {
  const char* root = std::getenv("OSTREL_SOURCE_DIR");
  const std::filesystem::path data =
      std::filesystem::path(root ? root : OSTREL_SOURCE_DIR_FALLBACK) / "pdf-analyser/tests/data";
  std::size_t converted = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".pdf") continue;
    const std::string name = std::filesystem::relative(entry.path(), data).string();
    const std::string bytes = testing::fixture(name);
    const auto r = process_pdf(testing::as_bytes(bytes));
    if (!r || !r->markdown) continue;
    ++converted;
    std::set<char32_t> marks, private_use;
    each_char(*r->markdown, [&](char32_t c) {
      if (is_noncharacter(c)) marks.insert(c);
      if (is_private_use(c)) private_use.insert(c);
    });
    EXPECT_TRUE(marks.empty()) << name << ": U+" << std::hex << static_cast<std::uint32_t>(*marks.begin());
    if (private_use.empty()) continue;
    // Private-use characters are the document's own when its text has them.
    std::set<char32_t> held;
    for (const auto& item : testing::extract_fixture(name).items) {
      each_char(item.text, [&](char32_t c) {
        if (is_private_use(c)) held.insert(c);
      });
    }
    for (char32_t c : private_use)
      EXPECT_TRUE(held.contains(c)) << name << ": U+" << std::hex << static_cast<std::uint32_t>(c);
  }
  EXPECT_GT(converted, 100u);
}

// A tagged table of contents whose titles carry bold words: the lines are
// written without pipes, and the emphasis as markup.
TEST(OutputMarkers, ContentsCellsWriteTheirEmphasisAsMarkup) {
  const std::string bold = std::string(tables::kCellEmphasisMark) + std::string(tables::kCellEmphasisMark);
  tables::Table t;
  t.is_toc = true;
  t.cells = {{bold + "Employer Responsibilities:" + bold + " new employees", "3"},
             {"Record names and numbers", "3"},
             {"Each payday", "20"}};
  const std::string md = tables::format_table_markdown(t);
  EXPECT_EQ(md.find(tables::kCellEmphasisMark), std::string::npos) << md;
  EXPECT_NE(md.find("**Employer Responsibilities:** new employees"), std::string::npos) << md;
}

// Three tagged tables of a form match its top rows: the rows are written
// once, and the rest of the form still reads.
TEST(OutputMarkers, RowsTwoTaggedTablesMatchAreWrittenOnce) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture("structure/forms/form_rows_pdfmaker.pdf")));
  ASSERT_TRUE(r && r->markdown);
  const std::string& md = *r->markdown;
  const auto count = [&](std::string_view what) {
    std::size_t n = 0;
    for (auto at = md.find(what); at != std::string::npos; at = md.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("1 Year 9 Months"), 1u) << md;
  EXPECT_EQ(count("150109-DSP-Milw-505"), 1u) << md;
  for (const char* kept :
       {"Bureau of Milwaukee Child Welfare", "Date of Incident:", "Placement with relatives"})
    EXPECT_EQ(count(kept), 1u) << kept << "\n" << md;
}

}  // namespace
}  // namespace pagesift::markdown
