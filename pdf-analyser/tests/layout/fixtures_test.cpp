// Real PDFs made by LibreOffice, reportlab, pdfTeX, Chromium and Ghostscript
// (tests/data/layout, remade by make_fixtures.sh and make_columns.sh; the
// copied ones are listed in ORIGIN.md), converted end to end and read back
// with our own Markdown parser.
#include <gtest/gtest.h>

#include <algorithm>

#include "pagesift/analyser.h"
#include "support/layout_items.h"
#include "support/pdf_builder.h"

namespace pagesift {
namespace {

std::string convert(const char* name) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture(std::string("layout/") + name)));
  EXPECT_TRUE(r) << name;
  if (!r || !r->markdown) return {};
  return *r->markdown;
}

std::vector<std::string> heading_texts(const testing::Outline& o) {
  std::vector<std::string> out;
  for (const auto& [level, text] : o.headings) out.push_back(std::to_string(level) + " " + text);
  return out;
}

bool has_paragraph(const testing::Outline& o, std::string_view prefix) {
  return std::any_of(o.paragraphs.begin(), o.paragraphs.end(),
                     [&](const std::string& p) { return p.starts_with(prefix); });
}

bool bare_number(const std::string& p) {
  return !p.empty() && std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TEST(PdfFixtures, LibreOfficeReport) {
  const std::string md = convert("report.pdf");
  const auto o = testing::outline(md);
  EXPECT_EQ(heading_texts(o),
            (std::vector<std::string>{"1 Quarterly Report", "2 Background and Aims", "3 Steps in Order",
                                      "2 Two Column Notes", "2 Closing Remarks"}))
      << md;
  EXPECT_EQ(o.list_items,
            (std::vector<std::string>{"Collect the documents of every team", "Convert them to plain text",
                                      "Check the results by hand", "First step of the plan",
                                      "Second step of the plan", "Third step of the plan"}));
  ASSERT_EQ(o.code_blocks.size(), 1u);
  EXPECT_NE(o.code_blocks[0].find("convert(\"report.pdf\");"), std::string::npos);
  EXPECT_TRUE(has_paragraph(o, "Good tools make the work lighter"));
  // Paragraphs in reading order, across pages and through the two-column section.
  std::size_t last = 0;
  for (const char* p : {"Paragraph 1 of", "Paragraph 8 of", "Column note 1 ", "Column note 4 ",
                        "Column note 5 ", "Column note 8 ", "Closing paragraph 1.", "Closing paragraph 8."}) {
    const std::size_t at = md.find(p);
    ASSERT_NE(at, std::string::npos) << p;
    EXPECT_GT(at, last) << p;
    last = at;
  }
  // The running head stays once at most; page numbers are gone.
  const std::string head = "Ostrel Quarterly Report, Third Quarter";
  EXPECT_EQ(md.find(head), md.rfind(head));
  for (const auto& p : o.paragraphs) EXPECT_FALSE(bare_number(p)) << p;
  EXPECT_NE(md.find("The teams are listed in the appendix."), std::string::npos);
  // The footnote at the foot of page 1 does not cut the sentence that runs on to page 2.
  const auto sixth = std::find_if(o.paragraphs.begin(), o.paragraphs.end(),
                                  [](const std::string& p) { return p.starts_with("Paragraph 6 of"); });
  ASSERT_NE(sixth, o.paragraphs.end());
  EXPECT_TRUE(sixth->ends_with("from the first line of a column to its last line.")) << *sixth;
}

TEST(PdfFixtures, PagesOneByOneKeepTheirLastWords) {
  const auto r = process_pdf_pages(testing::as_bytes(testing::fixture("layout/report.pdf")), std::nullopt);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->pages.size(), 3u);
  EXPECT_NE(r->pages[2].markdown.find("Closing paragraph 8."), std::string::npos) << r->pages[2].markdown;
  for (const auto& page : r->pages) EXPECT_FALSE(testing::outline(page.markdown).paragraphs.empty());
}

TEST(PdfFixtures, ReportlabInvoice) {
  const std::string md = convert("invoice.pdf");
  const auto o = testing::outline(md);
  EXPECT_EQ(heading_texts(o), (std::vector<std::string>{"1 Invoice 2026-0042", "2 Billed To",
                                                        "2 Services Provided", "2 Payment Terms"}))
      << md;
  EXPECT_EQ(o.list_items,
            (std::vector<std::string>{"Document conversion for the archive project",
                                      "Layout review of the converted pages", "Support during the quarter"}));
  EXPECT_TRUE(has_paragraph(o,
                            "Payment is due within thirty days of the invoice date. Please quote the invoice "
                            "number with your payment"));
  EXPECT_LT(md.find("Ostrel Software Ltd"), md.find("Northwind Traders"));
  for (const auto& p : o.paragraphs) EXPECT_FALSE(bare_number(p)) << p;
}

TEST(PdfFixtures, ReportlabChartPanelsReadHalfByHalf) {
  // Six bar charts in three rows of two split the page into two halves; each
  // note under a chart stays one paragraph, row by row.
  const std::string md = convert("panels.pdf");
  const auto o = testing::outline(md);
  std::vector<std::string> want;
  for (int n = 1; n <= 6; ++n) {
    want.push_back("Sales in region " + std::to_string(n) + " rose in spring and fell again in summer " +
                   std::to_string(n) + ".");
  }
  EXPECT_EQ(o.paragraphs, want) << md;
}

TEST(PdfFixtures, PdfTexTwoColumnArticle) {
  const std::string md = convert("article.pdf");
  const auto o = testing::outline(md);
  std::vector<std::string> sections;
  for (const auto& [level, text] : o.headings) {
    if (text.size() > 2 && text[0] >= '1' && text[0] <= '9') sections.push_back(text);
  }
  EXPECT_EQ(sections, (std::vector<std::string>{"1 Introduction", "2 Method", "2.1 Columns", "2.2 Lines",
                                                "3 Results", "4 Conclusion"}))
      << md;
  EXPECT_EQ(o.headings.front().second, "Reading Order in Printed Papers");
  EXPECT_NE(md.find("Footnotes sit at the foot of the column."), std::string::npos);
  for (const auto& p : o.paragraphs) EXPECT_FALSE(bare_number(p)) << p;
  EXPECT_EQ(o.html_nodes, 0u);
  // The last section's right column, shorter than its left, comes after it:
  // all twelve sentences follow the heading, and the text ends the document.
  const std::size_t last = md.find("4 Conclusion");
  ASSERT_NE(last, std::string::npos);
  std::size_t sentences = 0;
  for (std::size_t at = md.find("A reader follows", last); at != std::string::npos;
       at = md.find("A reader follows", at + 1))
    ++sentences;
  EXPECT_EQ(sentences, 12u);
  EXPECT_TRUE(md.ends_with("make sense of the text.\n")) << md;
}

// An index page of two columns whose entries break with a hyphen and run
// on indented, leaders and page numbers set right (pdfTeX, l3doc): the
// indents and leaders leave more gaps than one gutter, crossed by only a
// part of a column's items. The page keeps reading entry by entry, each
// start before its continuation, leaders kept, and no cell-aligned rows.
TEST(PdfFixtures, IndexColumnsKeepEntriesWhole) {
  const std::string md = convert("index_two_columns.pdf");
  EXPECT_EQ(md.find('\t'), std::string::npos) << md;
  for (const char* entry : {"\\\\\\_\\_color\\_model\\_devicen\\_convert\\_-\ncmyk:n....",
                            "\\\\\\_\\_color\\_model\\_devicen\\_convert\\_-\nrgb:nnn....",
                            "\\\\\\_\\_color\\_model\\_devicen\\_init:nnn.\n....."}) {
    EXPECT_NE(md.find(entry), std::string::npos) << entry << "\n" << md;
  }
}

// A TeX paper printed through Quartz, which draws a loose justified line
// in pieces at its wide word gaps: the starts of those pieces inside a
// column are no gutter. The two columns are prose, read one after the
// other, each paragraph once and in order, with no table. The authors'
// address line, a math brace in larger type at its start, is no heading.
TEST(PdfFixtures, QuartzTwoColumnPaperIsProseInColumns) {
  const std::string md = convert("quartz_two_columns.pdf");
  const auto o = testing::outline(md);
  EXPECT_TRUE(o.tables.empty()) << md;
  for (const auto& [level, text] : o.headings) EXPECT_EQ(text.find("facebook.com"), std::string::npos) << md;
  EXPECT_NE(md.find("pv*}*@facebook.com"), std::string::npos) << md;
  const char* order[] = {
      "Sharing photos is one of Facebook’s most popular features.",
      "poses a significant challenge for Facebook’s infrastructure.",
      "find the file itself. While insignificant on a small scale",
      "Given the disadvantages of a traditional approach",
      "Haystack achieves high throughput and low latency by requiring at most one disk operation "
      "per read.",
      "It may happen that an entire datacenter loses power"};
  std::size_t at = 0;
  for (const char* text : order) {
    const auto found = md.find(text);
    EXPECT_NE(found, std::string::npos) << text << "\n" << md;
    if (found == std::string::npos) continue;
    EXPECT_EQ(md.find(text, found + 1), std::string::npos) << text << " twice\n" << md;
    EXPECT_GE(found, at) << text << " out of order\n" << md;
    at = found;
  }
}

// Pages of running prose in columns, whose paragraphs carry the markers
// Marker01, Marker02, ... in reading order: every column is read whole, one
// after the other, each paragraph once and in order, and none becomes a
// table. A three-column newsletter (LibreOffice), two-column papers printed
// through Chromium and through Ghostscript, an IEEEtran page whose table
// float interrupts the left column, and a 2-up sheet of two small pages in
// two narrow columns each.
TEST(PdfFixtures, ColumnsOfProseReadWholeInOrder) {
  struct Case {
    const char* file;
    int first, last;
    int tables;
  } cases[] = {{"newsletter.pdf", 1, 15, 0},
               {"chromium_columns.pdf", 1, 14, 0},
               {"gs_columns.pdf", 1, 9, 0},
               {"ieee_float_order.pdf", 15, 21, 1},
               {"paper_2up.pdf", 1, 11, 0}};
  for (const auto& c : cases) {
    const std::string md = convert(c.file);
    const auto o = testing::outline(md);
    std::vector<int> got, want;
    for (const auto& p : o.paragraphs) {
      for (std::size_t at = p.find("Marker"); at != std::string::npos; at = p.find("Marker", at + 1)) {
        got.push_back(std::stoi(p.substr(at + 6, 2)));
        // A marker opens its paragraph: no other column's line runs into it.
        EXPECT_EQ(at, 0u) << c.file << ": " << p;
      }
    }
    for (int k = c.first; k <= c.last; ++k) want.push_back(k);
    EXPECT_EQ(got, want) << c.file << "\n" << md;
    EXPECT_EQ(o.tables.size(), static_cast<std::size_t>(c.tables)) << c.file << "\n" << md;
  }
}

}  // namespace
}  // namespace pagesift
