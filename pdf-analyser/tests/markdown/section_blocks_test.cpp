// Short blocks the page sets apart read as blocks of their own: a CV's bold
// section labels with their lines, list items right after a paragraph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"

namespace pagesift::markdown {
namespace {

std::string convert(const std::string& name) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture("blocks/" + name)));
  EXPECT_TRUE(r) << name;
  if (!r || !r->markdown) return {};
  return *r->markdown;
}

// Each expected block is a paragraph (or list) of the Markdown, whole.
void expect_blocks(const std::string& md, const std::vector<std::string>& blocks) {
  const std::string padded = "\n" + md + "\n";
  for (const auto& b : blocks) EXPECT_NE(padded.find("\n" + b + "\n"), std::string::npos) << b << "\n" << md;
}

// Every section label starts its own block, with its one line after it.
TEST(SectionBlocks, BoldSectionLabelsEachStartABlock) {
  expect_blocks(convert("cv_bold_section_labels.pdf"),
                {"# Jane Roe", "\n**Experience** Harbour Works Ltd, 2019 to 2024\n",
                 "\n**Education** University of Leeds, 2015\n", "\n**Languages** English, French and Dutch\n",
                 "\n**Interests** Sailing, chess and choir singing"});
  expect_blocks(convert("cv_labels_reportlab.pdf"), {"\n**Work** Baltic Container Terminal, 2012 to 2026\n",
                                                     "\n**Training** Maritime School of Gdynia, 2010\n",
                                                     "\n**Licences** Gantry crane, forklift and first aid\n",
                                                     "\n**Hobbies** Rowing, gardening and old radios"});
}

// A bullet or a number set in under a paragraph that ends without a full
// stop starts a list: the paragraph ends above it.
TEST(SectionBlocks, ListItemsAfterAParagraphStartAList) {
  expect_blocks(convert("word365_lists.pdf"),
                {"\nLorem ipsum dolor\n\n- Liste\n- Liste 2\n- Liste 3\n",
                 "\nLorem ipsum dolor sit amet\n\n1. Liste numérotée\n2. Liste numérotée\n"});
  expect_blocks(convert("lists_after_paragraph_reportlab.pdf"),
                {"\nBring these items on board\n\n- Life jacket\n- Spare rope\n- Torch\n",
                 "\nThen check the engine in this order\n\n1. Open the fuel valve\n2. Prime the pump\n"});
}

// Each piece comes after the one before it in the Markdown.
void expect_in_order(const std::string& md, const std::vector<std::string>& pieces) {
  std::size_t at = 0;
  for (const auto& p : pieces) {
    const auto found = md.find(p, at);
    ASSERT_NE(found, std::string::npos) << p << "\n" << md;
    at = found + p.size();
  }
}

// Word paints the running head and foot first: the headings still stand
// above their tables, tagged or not, and the foot comes last.
TEST(SectionBlocks, HeadingsStandAboveTheirTablesWhenTheFootIsPaintedFirst) {
  for (const char* file : {"word2010_headings_tables_p3.pdf", "word2010_headings_tables_p3_untagged.pdf"}) {
    SCOPED_TRACE(file);
    expect_in_order(convert(file),
                    {"National Hydro Network", "\n## REVISION HISTORY\n", "\n|Date|Version|Description|\n",
                     "|August 2004|2004.1|", "\n## FUTURE WORK\n", "Key word", "GeoBase"});
  }
  expect_in_order(convert("headings_over_tables_reportlab.pdf"),
                  {"Harbour Survey", "# CHANGE LOG\n", "\n|Date|Version|Notes|\n", "OPEN QUESTIONS",
                   "Dredging depth", "Port Authority of Leith"});
}

}  // namespace
}  // namespace pagesift::markdown
