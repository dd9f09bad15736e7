// Blocks the page sets apart read as blocks of their own and in the page's
// order: a CV's bold section labels, list items right after a paragraph,
// headings over tables, and tagged cells in their places.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/log.h"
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

// Each piece comes after the one before it in the Markdown.
void expect_in_order(const std::string& md, const std::vector<std::string>& pieces) {
  std::size_t at = 0;
  for (const auto& p : pieces) {
    const auto found = md.find(p, at);
    ASSERT_NE(found, std::string::npos) << p << "\n" << md;
    at = found + p.size();
  }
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

// Two addresses side by side over an invoice's items stand apart from the
// item table: its bold header row and total line are its rows, no
// headings, and neither address is read across into the other.
TEST(SectionBlocks, InvoiceHeaderRowAndTotalStayInTheTable) {
  const std::string pdfkit = convert("invoice_pdfkit_two_addresses.pdf");
  expect_blocks(
      pdfkit,
      {"|Description|Qty|Unit price|Amount|\n|---|---|---|---|\n|Impeller seal HP-SEAL-22|4|38.50|154.00|",
       "|Travel allowance|1|80.00|80.00|\n||Total due (EUR)||986.60|",
       "|Kowalski Marine Services|Port Authority of Leith|\n|---|---|\n|14 Quay Street|Tower Place|\n"
       "|Gdynia 81-301|Edinburgh EH6 7DB|"});
  expect_in_order(pdfkit, {"# INVOICE", "Kowalski", "|Description|", "Payment within"});
  const std::string reportlab = convert("invoice_two_addresses_reportlab.pdf");
  expect_blocks(reportlab,
                {"|Item|Qty|Price|Total|", "|Call-out fee|1|95.00|95.00|\n||Total due (GBP)||240.00|",
                 "|Dock Pumps Ltd|Firth Ferries plc|\n|---|---|\n|9 Pier Road|Ocean Terminal|"});
  expect_in_order(reportlab, {"# INVOICE", "Dock Pumps", "|Item|", "Payment within"});
  for (const std::string* md : {&pdfkit, &reportlab}) {
    EXPECT_EQ(md->find("## "), std::string::npos) << *md;
    EXPECT_EQ(md->find("Services Port"), std::string::npos) << *md;
    EXPECT_EQ(md->find("Ltd Firth"), std::string::npos) << *md;
  }
}

// An invoice's recipient address set larger than the body is text, its
// item table's column heads are no headings; a heading in the address's
// size stays one.
TEST(SectionBlocks, AddressInALargerSizeIsText) {
  const std::string sap = convert("invoice_sap.pdf");
  for (const char* line : {"Supertape B.V.", "Postbus 14", "4870 AA ETTEN-LEUR"}) {
    EXPECT_NE(sap.find(line), std::string::npos) << line;
    EXPECT_EQ(sap.find(std::string("# ") + line), std::string::npos) << line << "\n" << sap;
  }
  // Read as one block, not line by line with the invoice's data beside it.
  expect_blocks(sap, {"Supertape B.V. Postbus 14 4870 AA ETTEN-LEUR"});
  EXPECT_EQ(sap.find("# Pos. Materiaal"), std::string::npos) << sap;
  EXPECT_EQ(sap.find("# Aantal"), std::string::npos) << sap;
  EXPECT_NE(sap.find("# Factuur\n"), std::string::npos) << sap;
  for (const char* name : {"address_block_helvetica.pdf", "address_block_times.pdf"}) {
    const std::string md = convert(name);
    expect_in_order(
        md, {"Supertape B.V. Postbus 14 4870 AA ETTEN-LEUR", "|Pos.|Material|", "## Terms of payment\n"});
    EXPECT_EQ(md.find("# Supertape"), std::string::npos) << md;
  }
}

// A numbered heading whose first line is justified in a narrow column (its
// words evenly but widely apart) is a heading still, not a row of cells.
TEST(SectionBlocks, JustifiedWrappedHeadingStaysAHeading) {
  for (const char* name : {"justified_heading_helvetica.pdf", "justified_heading_times.pdf"}) {
    const std::string md = convert(name);
    expect_in_order(md, {"set side by side.", "# 7.3 Supporting right-to-left languages\n",
                         "Some languages are written"});
  }
}

// The contents' title grouped on one line with the next column's first
// entry (its number and page set apart) stays the title's heading.
TEST(SectionBlocks, ContentsTitleBesideTheListIsAHeading) {
  const std::string md = convert("varioref_contents_p1.pdf");
  EXPECT_NE(md.find("\n## Contents"), std::string::npos) << md;
}

// A tree that lists a row's cells out of their places on the page: the
// places decide, every value under its header.
TEST(SectionBlocks, TaggedCellsOutOfTheirPlacesReadByPosition) {
  expect_blocks(convert("tagged_cells_out_of_order.pdf"),
                {"|Date|Vessel|Berth|Status|\n|---|---|---|---|\n|03/01/2026|Nordic Tern|4|Arrived|\n"
                 "|03/02/2026|Baltic Star|7|Departed|\n|03/04/2026|Marie Curie|2|Delayed|\n|03/05/2026|Saga "
                 "Wind|9|Arrived|"});
  const std::string md = convert("excel2013_tagged_report_p1.pdf");
  expect_blocks(
      md,
      {"|Notice Date|Effective|Received|Company|City|No. Of|Layoff/Closure|",
       "|06/22/2015|03/25/2016|07/01/2015|Maxim Integrated Product|San Jose|150|Closure Permanent|",
       "|06/30/2015|08/29/2015|07/01/2015|McGraw-Hill Education|Monterey|137|Layoff Unknown at this time|",
       "|07/01/2015|09/02/2015|07/01/2015|Leidos|El Segundo|72|Layoff Permanent|"});
  // No row holds a Layoff/Closure value anywhere but in its last cell.
  std::size_t rows = 0;
  for (std::size_t at = md.find("\n|0"); at != std::string::npos; at = md.find("\n|0", at + 1)) {
    const std::string row = md.substr(at + 1, md.find('\n', at + 1) - at - 1);
    const auto last = row.rfind('|', row.size() - 2);
    const std::string tail = row.substr(last);
    EXPECT_TRUE(tail.find("Layoff") != std::string::npos || tail.find("Closure") != std::string::npos) << row;
    ++rows;
  }
  EXPECT_GE(rows, 30u);
}

// A tagged table on a page whose rules read as a line table: the tree's
// rows are the table, none of them left as text.
TEST(SectionBlocks, TaggedTableOverRuledPageIsWritten) {
  const std::string md = convert("excel2013_tagged_report_p15.pdf");
  expect_in_order(
      md, {"|03/08/2016|11/11/2016|03/10/2016|Corning Incorporated|Union City||193|Closure Permanent||",
           "|Summary by Month|Notices|Employees Affected|", "|August 2015|69|5,890|28|2|7|31|0|1|"});
  EXPECT_EQ(md.find("Corning Incorporated Union City"), std::string::npos) << md;
}

// A heading in the body's size over label lines in the flow of the body
// ("Key figures" over "Offices 12", "Employees 4500") stays a heading: the
// lines are no address, for text stands over and under them (reportlab,
// Helvetica and Times). The debug log names why a line is no heading: the
// invoice's address lines are a postal address.
TEST(SectionBlocks, HeadingOverFiguresInTheBodyIsNoAddress) {
  for (const char* name : {"key_figures_helvetica.pdf", "key_figures_times.pdf"}) {
    const std::string md = convert(name);
    expect_blocks(md, {"## Key figures", "## Outlook"});
    expect_in_order(md, {"## Key figures", "Offices 12", "Employees 4500", "Countries 9", "## Outlook"});
  }
  std::vector<std::string> records;
  ostrel::base::set_log_sink([&](ostrel::base::LogLevel, std::string_view, std::string_view message) {
    if (message.find("no heading") != std::string_view::npos) records.emplace_back(message);
  });
  convert("invoice_sap.pdf");
  ostrel::base::set_log_sink({});
  EXPECT_NE(std::find(records.begin(), records.end(), "page 1: no heading (postal address): Supertape B.V."),
            records.end())
      << ::testing::PrintToString(records);
}

}  // namespace
}  // namespace pagesift::markdown
