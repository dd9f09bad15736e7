// One manual and one invoice as several producers write them, read back
// with our own Markdown parser and compared with the source: every heading,
// every table cell, and no table where the source has prose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "pagesift/analyser.h"
#include "support/layout_items.h"
#include "support/pdf_builder.h"

namespace pagesift::markdown {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// A fixture of this folder, or of another named with its folder ("layout/…").
std::string convert(const std::string& name) {
  const std::string path = name.find('/') == std::string::npos ? "tables/producers/" + name : name;
  const auto r = process_pdf(testing::as_bytes(testing::fixture(path)));
  if (!r || !r->markdown) return {};
  return *r->markdown;
}

bool mentions(const std::vector<std::string>& texts, std::string_view part) {
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// XeLaTeX in one run sets a long table's header at the widths of its first
// pass: a compact line centred over the columns, not over their starts. The
// table's rules (top, middle, bottom of each of the two tables) frame
// separate tables, not one grid.
TEST(ProducerTables, XelatexManualKeepsHeadingsAndCells) {
  const auto source = testing::outline(testing::fixture("tables/producers/manual.md"));
  ASSERT_EQ(source.headings.size(), 8u);
  ASSERT_EQ(source.tables.size(), 2u);
  for (const char* font : {"lm", "dejavu", "liberation", "cjk"}) {
    const std::string md = convert(std::string("xelatex_") + font + ".pdf");
    const auto o = testing::outline(md);
    EXPECT_EQ(o.headings, source.headings) << font << "\n" << md;
    EXPECT_EQ(o.tables, source.tables) << font << "\n" << md;
    // The justified paragraph with its stretched line stays prose.
    EXPECT_TRUE(mentions(o.paragraphs, "Change the default password on the first day")) << font;
  }
}

// A table continued on the next page under its repeated header is one table;
// the repeated header is neither a heading nor a row. Also where the first
// page holds only the header and one row, and the page's cell boxes frame
// text the table took (no empty box under the paragraph above).
TEST(ProducerTables, AsciidoctorTableContinuedOverAPage) {
  const auto source = testing::outline(testing::fixture("tables/producers/manual.md"));
  {
    const std::string md = convert("asciidoctor_manual.pdf");
    const auto o = testing::outline(md);
    ASSERT_EQ(o.tables.size(), 2u) << md;
    const auto& modes = o.tables[1];
    ASSERT_EQ(modes.size(), 1u + 6u + 28u) << md;
    EXPECT_EQ(modes.front(), (std::vector<std::string>{"Mode", "Trigger", "Who acts"}));
    EXPECT_EQ(modes.back(), (std::vector<std::string>{"Drill 28", "Quarterly exercise 28", "Shift leader"}));
    for (const auto& [level, text] : o.headings) EXPECT_EQ(text.find("Trigger"), std::string::npos) << text;
  }
  {
    const std::string md = convert("asciidoctor_page_foot.pdf");
    const auto o = testing::outline(md);
    EXPECT_EQ(o.tables, source.tables) << md;
    for (const auto& [level, text] : o.headings) EXPECT_EQ(text.find("Trigger"), std::string::npos) << text;
    EXPECT_TRUE(mentions(o.paragraphs, "when the station calls for help.")) << md;
    // The sentence cut by the first page's end goes on in its paragraph,
    // though a table waits further down the next page; the next paragraph
    // stands apart.
    EXPECT_TRUE(
        std::find(o.paragraphs.begin(), o.paragraphs.end(),
                  "Paragraph 11 of the safety notes keeps the operators aware of the risks near open water "
                  "and moving machinery.") != o.paragraphs.end())
        << md;
  }
}

// The totals under the item rows, aligned with the last two columns, are
// rows of their own: a figure does not wrap under another figure. A header
// and a total set bold a size up are rows of the table, not headings.
TEST(ProducerTables, InvoiceTotalsStayRowsOfTheirOwn) {
  const Rows expected = {
      {"Description", "Qty", "Unit price", "Amount"},
      {"Bearing grease, 5 kg", "2", "18.50", "37.00"},
      {"Filter cartridge F-40", "12", "9.80", "117.60"},
      {"Float switch FS-2", "3", "64.00", "192.00"},
      {"Pressure hose, 10 m", "4", "45.00", "180.00"},
      {"Service visit", "1", "380.00", "380.00"},
      {"", "", "Subtotal", "906.60"},
      {"", "", "VAT 20%", "80.00"},
      {"", "", "Total due (EUR)", "986.60"},
  };
  for (const char* producer :
       {"pdfmake", "pdfmake_shaded", "jspdf", "pdfkit", "pdfkit_left", "pdfkit_spaced", "pdfkit_bold_rows"}) {
    const std::string md = convert(std::string("invoice_") + producer + ".pdf");
    const auto o = testing::outline(md);
    ASSERT_EQ(o.tables.size(), 1u) << producer << "\n" << md;
    EXPECT_EQ(o.tables[0], expected) << producer << "\n" << md;
    EXPECT_TRUE(mentions(o.paragraphs, "Payment within 30 days")) << producer;
    // The seller's address beside the invoice number stays running text.
    EXPECT_TRUE(mentions(o.paragraphs, "12 Quay Street")) << producer;
  }
}

// A sheet whose rows are each one fill over several columns, the columns
// parted by thin ruled rectangles over the grid: a column a week, under the
// header of dates the fills leave bare. A rule down the page through the
// table parts no cells.
TEST(ProducerTables, ColumnRulesPartRowFills) {
  const struct {
    const char* file;
    std::size_t columns;
    std::vector<std::string> head;  // the header's first and last cells
    std::vector<std::string> row;   // the first row's first and last cells
  } cases[] = {
      {"excel2013_price_grid.pdf", 16, {"Fuel Type", "1/26/18"}, {"ULSK Kerosene - #1 Diesel*", "2.7723"}},
      {"ruled_fills.pdf", 8, {"Product", "5/6"}, {"Kerosene", "2.1000"}},
      {"ruled_fills_page_rule.pdf",
       2,
       {"Kerosene", "North Fuels 2.6000 2.9000 2.2000 2.5000 2.8000 2.1000"},
       {}},
  };
  for (const auto& c : cases) {
    const std::string md = convert(c.file);
    const auto o = testing::outline(md);
    ASSERT_FALSE(o.tables.empty()) << c.file << "\n" << md;
    const Rows& t = o.tables[0];
    ASSERT_GE(t.size(), 2u) << c.file << "\n" << md;
    ASSERT_EQ(t[0].size(), c.columns) << c.file << "\n" << md;
    EXPECT_EQ(t[0].front(), c.head[0]) << c.file << "\n" << md;
    EXPECT_EQ(t[0].back(), c.head[1]) << c.file << "\n" << md;
    if (!c.row.empty()) {
      EXPECT_EQ(t[1].front(), c.row[0]) << c.file << "\n" << md;
      EXPECT_EQ(t[1].back(), c.row[1]) << c.file << "\n" << md;
    }
  }
}

// Under one item row, each total ("Label:" and its amount, thousands set
// apart by a space) is a row of its own, the longest label too.
TEST(ProducerTables, TotalsUnderOneItemStayRows) {
  const std::string md = convert("invoice_totals_one_item.pdf");
  const auto o = testing::outline(md);
  ASSERT_FALSE(o.tables.empty()) << md;
  const Rows& t = o.tables[o.tables.size() > 2 ? 1 : 0];
  ASSERT_EQ(t.size(), 7u) << md;
  EXPECT_EQ(t[1], (std::vector<std::string>{"Ruumide rent brandiürituseks", "1", "kmpl", "2 390.90"})) << md;
  EXPECT_EQ(t[2], (std::vector<std::string>{"", "Vahesumma:", "", "2 390.90"})) << md;
  EXPECT_EQ(t[4], (std::vector<std::string>{"", "Summa käibemaksuta:", "", "2 151.81"})) << md;
  EXPECT_EQ(t[6], (std::vector<std::string>{"", "Kokku (EUR):", "", "2 668.24"})) << md;
  for (const auto& h : o.headings) EXPECT_EQ(h.second.find("Summa"), std::string::npos) << md;
}

// One invoice printed from HTML: the header row on its dark band, the
// item rows and the total rows are one table of four columns; where the
// printer sets the narrow columns a word space apart, the rows beside
// still show where each cell starts, and totals a size up whose caption
// straddles the Qty and Price columns keep their figure in the last one.
TEST(ProducerTables, HtmlInvoiceRowsKeepTheirColumns) {
  const Rows rows = {
      {"Item", "Qty", "Price", "Total"},    {"Widget A", "2", "18.50", "37.00"},
      {"Widget B", "12", "9.80", "117.60"}, {"Gear C", "3", "64.00", "192.00"},
      {"Hose D", "4", "45.00", "180.00"},   {"Visit", "1", "380.00", "380.00"},
      {"Subtotal", "", "", "906.60"},       {"VAT 20%", "", "", "80.00"},
      {"Total due", "", "", "986.60"},
  };
  for (const char* producer : {"dompdf", "htmldoc"}) {
    const std::string md = convert(std::string("invoice_") + producer + ".pdf");
    const auto o = testing::outline(md);
    ASSERT_EQ(o.tables.size(), 1u) << producer << "\n" << md;
    EXPECT_EQ(o.tables[0], rows) << producer << "\n" << md;
    for (const auto& [level, text] : o.headings) EXPECT_EQ(text, "INVOICE") << producer << "\n" << md;
  }
}

// Invoices whose stream paints the payment slip before the invoice above
// it read top down: title, item table, slip. The item table keeps its five
// columns where the total captions, flush with the tax column, reach into
// the unit price column; the header's three blocks, each on its own
// baselines, read block by block, each label before its value (the
// iTextSharp caption holds a no-break space).
TEST(ProducerTables, InvoiceReadTopDownWithItsTableWhole) {
  struct Case {
    const char* file;
    Rows items;
    const char* title;
    const char* slip;
  };
  const Case cases[] = {
      {"invoice_itextsharp.pdf",
       {{"Description", "Quantity", "Unit Price", "Tax", "Amount USD"},
        {"Project management & implementation - branding workshop with your team", "1.00", "250.00", "9.25%",
         "250.00"},
        {"", "", "", "Subtotal", "250.00"},
        {"", "", "", "TOTAL\u00a0SALES TAX 9.25%", "23.13"},
        {"", "", "", "TOTAL USD", "273.13"}},
       "# INVOICE",
       "PAYMENT ADVICE"},
      {"invoice_reportlab_header_blocks.pdf",
       {{"Description", "Quantity", "Unit Price", "Tax", "Amount GBP"},
        {"Site survey and cable routing plan", "2.00", "310.00", "20.00%", "620.00"},
        {"Patch panel fitting", "3.00", "109.63", "20.00%", "328.89"},
        {"", "", "", "Subtotal", "948.89"},
        {"", "", "", "TOTAL VAT 20.00%", "238.66"},
        {"", "", "", "TOTAL GBP", "1,187.55"}},
       "# INVOICE",
       "REMITTANCE SLIP"},
      {"invoice_fpdf_header_blocks.pdf",
       {{"Description", "Quantity", "Unit Price", "Tax", "Amount GBP"},
        {"Flyers, A5, 2,000", "1.00", "310.00", "20.00%", "310.00"},
        {"Menu cards, laminated", "40.00", "5.57", "20.00%", "222.80"},
        {"", "", "", "Subtotal", "532.80"},
        {"", "", "", "TOTAL VAT 20.00%", "109.60"},
        {"", "", "", "TOTAL GBP", "642.40"}},
       "# INVOICE",
       "PAYMENT ADVICE"},
  };
  for (const auto& c : cases) {
    const std::string md = convert(c.file);
    const auto o = testing::outline(md);
    ASSERT_FALSE(o.tables.empty()) << c.file << "\n" << md;
    EXPECT_TRUE(std::find(o.tables.begin(), o.tables.end(), c.items) != o.tables.end()) << c.file << "\n"
                                                                                        << md;
    const auto title = md.find(c.title), table = md.find("|Description|"), slip = md.find(c.slip);
    ASSERT_NE(title, std::string::npos) << c.file << "\n" << md;
    ASSERT_NE(slip, std::string::npos) << c.file << "\n" << md;
    EXPECT_LT(title, table) << c.file << "\n" << md;
    EXPECT_LT(table, slip) << c.file << "\n" << md;
  }
  // Each label, then its value, with no other block's text between, each
  // pair written the same way and no label a heading; the address a block
  // of its own.
  struct Header {
    const char* file;
    std::vector<std::pair<const char*, const char*>> pairs;
    const char* address;
  };
  const Header headers[] = {
      {"invoice_itextsharp.pdf",
       {{"Invoice Date", "Jun 3, 2013"}, {"Invoice Number", "INV-0046"}, {"e.g. State Tax ID", "123456789"}},
       "Orange Demo Inc. 23 Main Street Central City MARINEVILLE NY 12123 USA"},
      {"invoice_reportlab_header_blocks.pdf",
       {{"Invoice Date", "Feb 12, 2026"}, {"Invoice Number", "A-2291"}, {"Reference", "PO 7731"}},
       "Northfield Supplies 8 Quay Road Porthaven PH3 9QA United Kingdom"},
      {"invoice_fpdf_header_blocks.pdf",
       {{"Invoice Date", "Mar 31, 2026"}, {"Invoice Number", "WB-1040"}, {"Account", "C-0088"}},
       "Ashby Print Works Unit 4, Mill Lane Kettering NN16 8XY England"},
  };
  for (const auto& h : headers) {
    const std::string md = convert(h.file);
    const auto o = testing::outline(md);
    EXPECT_TRUE(mentions(o.paragraphs, h.address)) << h.file << "\n" << md;
    for (const auto& [label, value] : h.pairs) {
      const auto l = md.find(label);
      ASSERT_NE(l, std::string::npos) << h.file << " " << label << "\n" << md;
      const auto v = md.find(value, l);
      EXPECT_LT(v - l, std::string_view(label).size() + 12) << h.file << " " << label << "\n" << md;
      const std::string pair = std::string(label) + " " + value;
      EXPECT_TRUE(std::find(o.paragraphs.begin(), o.paragraphs.end(), pair) != o.paragraphs.end())
          << h.file << " " << label << "\n"
          << md;
      for (const auto& [level, text] : o.headings) EXPECT_NE(text, label) << h.file << "\n" << md;
    }
  }
  // Filled-in form values stand a constant step off their labels'
  // baselines (a checkbox's further): still rows of one table.
  for (const char* form : {"forms/order_pdftk.pdf", "forms/order_reportlab.pdf"}) {
    const auto o = testing::outline(convert(form));
    ASSERT_EQ(o.tables.size(), 1u) << form;
    EXPECT_EQ(o.tables[0].front(), (std::vector<std::string>{"Ordered by", "Harbour Pilots Guild"})) << form;
  }
  const std::string md = convert("invoice_itextsharp.pdf");
  EXPECT_LT(md.find("Registered Office"), std::string::npos);
  EXPECT_GT(md.find("Registered Office"), md.find("PAYMENT ADVICE")) << md;
}

// Justified lines of a narrow measure, drawn word by word with equal
// stretched gaps, are prose: their words do not line up from line to line.
TEST(ProducerTables, JustifiedParagraphsDrawnWordByWordStayProse) {
  for (const char* producer : {"pdfmake", "pdfkit"}) {
    const std::string md = convert(std::string("justified_") + producer + ".pdf");
    const auto o = testing::outline(md);
    EXPECT_TRUE(o.tables.empty()) << producer << "\n" << md;
    EXPECT_TRUE(mentions(o.paragraphs,
                         "Change the default password before the first storm season begins, "
                         "otherwise the pump controller accepts commands"))
        << producer << "\n"
        << md;
    EXPECT_TRUE(mentions(o.paragraphs, "Storm drains with a timer run the pumps at fixed intervals"))
        << producer;
  }
}

// A two-column paper page included at 0.9 by pdfpages, and set two-up at
// about 0.7 beside an empty half: the page is measured in its own scale, so
// the abstract, a little smaller than the body, is no small-type table, and
// the table's rows, closer than on the page itself, are no part of the
// paragraph around them.
TEST(ProducerTables, PageIncludedAtASmallerScaleKeepsItsProse) {
  const auto direct = testing::outline(convert("ieee_page_pdftex.pdf"));
  ASSERT_EQ(direct.tables.size(), 1u);
  // The figures stand in the table's last column as on the page itself.
  const auto last_column = [](const auto& table) {
    std::vector<std::string> out;
    for (const auto& row : table)
      if (!row.empty() && !row.back().empty()) out.push_back(row.back());
    return out;
  };
  for (const char* name : {"ieee_page_scaled.pdf", "ieee_pages_2up.pdf"}) {
    const std::string md = convert(name);
    const auto imposed = testing::outline(md);
    ASSERT_EQ(imposed.tables.size(), direct.tables.size()) << name << "\n" << md;
    for (const auto& row : imposed.tables[0]) EXPECT_FALSE(mentions(row, "schedules coastal")) << name;
    EXPECT_TRUE(mentions(imposed.paragraphs, "lowers the energy used at high water")) << name;
    EXPECT_FALSE(mentions(imposed.paragraphs, "North 120")) << name;
    EXPECT_EQ(last_column(imposed.tables[0]), last_column(direct.tables[0])) << name;
    // The figures right-aligned a word space from the names stay a column.
    const std::vector<std::string> north = {"North", "120", "310"};
    EXPECT_NE(std::find(imposed.tables[0].begin(), imposed.tables[0].end(), north), imposed.tables[0].end())
        << name << "\n"
        << md;
  }
}

// A Calc sheet's right-aligned counts end a word space before the names of
// the next column on every row: two columns, each header over its own.
TEST(ProducerTables, FigureColumnAWordSpaceFromTextColumnStaysApart) {
  const std::string md = convert("text/repeated_title_calc.pdf");
  const auto o = testing::outline(md);
  ASSERT_FALSE(o.tables.empty()) << md;
  const Rows& t = o.tables[0];
  ASSERT_GE(t.size(), 40u) << md;
  EXPECT_EQ(t[0], (std::vector<std::string>{"Item", "Shelf", "Count", "Checked by"})) << md;
  EXPECT_EQ(t[1], (std::vector<std::string>{"nuts lot 1", "S8", "40", "Ben"})) << md;
  EXPECT_EQ(t[3], (std::vector<std::string>{"screws lot 3", "S22", "114", "Dev"})) << md;
  for (const auto& table : o.tables) {
    for (const auto& row : table) EXPECT_EQ(row.size(), 4u) << md;
  }
}

// A sheet's dates set flush right, a word space before the notes beside
// them, under a header whose cells stand apart: two columns, not one line
// per row. A sheet of one column stays text.
TEST(ProducerTables, SnugSheetColumnsUnderTheirHeader) {
  const struct {
    const char* file;
    std::size_t rows;  // with the header; 0: no table
    std::vector<std::string> second;
  } cases[] = {
      {"calc_dates_notes.pdf", 15, {"01/17/24", "Added guidelines on returning string offsets & lengths"}},
      {"sheet_dates_dejavu_serif.pdf", 8, {"01/17/24", "Added the rule on retries of idempotent calls"}},
      {"sheet_dates_noto_sans.pdf", 8, {"01/17/24", "Added the rule on retries of idempotent calls"}},
      {"sheet_one_column_list.pdf", 0, {}},
  };
  for (const auto& c : cases) {
    const std::string md = convert(c.file);
    const auto o = testing::outline(md);
    if (c.rows == 0) {
      EXPECT_TRUE(o.tables.empty()) << c.file << "\n" << md;
      EXPECT_NE(md.find("Walking shoes that have been worn in"), std::string::npos) << md;
      continue;
    }
    ASSERT_EQ(o.tables.size(), 1u) << c.file << "\n" << md;
    ASSERT_EQ(o.tables[0].size(), c.rows) << c.file << "\n" << md;
    EXPECT_EQ(o.tables[0][1], c.second) << c.file << "\n" << md;
  }
}

// Bordered tables whose cells span rows: each drawn cell is one cell with its
// lines in order, in the row where it starts; the rows under it keep their
// own cells, and the tables stay in the order they stand on the page.
TEST(ProducerTables, CellsSpanningRowsStayWhole) {
  const std::string md = convert("tcpdf_rowspan.pdf");
  const auto o = testing::outline(md);
  ASSERT_EQ(o.tables.size(), 3u) << md;
  // The extra lines of the left, middle-span and right-middle cells.
  const std::size_t extra[3][3] = {{0, 4, 0}, {6, 4, 0}, {6, 4, 2}};
  const auto cell = [](const std::string& label, std::size_t lines) {
    std::string out = label;
    for (std::size_t i = 1; i <= lines; ++i) out += " " + label + " line " + std::to_string(i);
    return out;
  };
  for (std::size_t t = 0; t < 3; ++t) {
    const std::string n = "T" + std::to_string(t + 1);
    const Rows expected = {
        {cell(n + " left", extra[t][0]), n + " middle top", n + " right top"},
        {"", cell(n + " middle span", extra[t][1]), cell(n + " right mid", extra[t][2])},
        {"", "", n + " right low"},
    };
    EXPECT_EQ(o.tables[t], expected) << md;
  }
  for (const auto& p : o.paragraphs) EXPECT_FALSE(mentions({p}, " line ")) << p;
}

// A wide bordered table whose header cells span rows and columns: each
// drawn cell's text stays whole in its top-left grid cell, and a label that
// runs up to the next cell's border stays out of that cell.
TEST(ProducerTables, WideHeaderCellsSpanningRowsAndColumnsStayWhole) {
  const std::string md = convert("tcpdf_wide_header.pdf");
  const auto o = testing::outline(md);
  ASSERT_EQ(o.tables.size(), 1u) << md;
  const Rows& t = o.tables[0];
  ASSERT_EQ(t.size(), 6u) << md;
  const auto row = [](std::vector<std::string> head) {
    head.resize(15);
    return head;
  };
  EXPECT_EQ(t[0], row({"Station name", "Morning readings", "", "", "", "", "Evening readings"})) << md;
  EXPECT_EQ(t[1], row({"", "Notes on the gauges", "north", "", "south", "", "spare", "Hours"})) << md;
  // The hours stand in the top margin, a row of lone figures: no page numbers.
  EXPECT_EQ(t[2], (std::vector<std::string>{"", "", "1a", "2a", "1b", "2b", "", "1", "2", "3", "4", "5", "6",
                                            "7", "8"}))
      << md;
  EXPECT_EQ(t[3], (std::vector<std::string>{"Alder", "ok", "6", "8", "10", "12", "14", "16", "1", "3", "5",
                                            "7", "9", "11", "13"}))
      << md;
}

// A tagged table whose rows hold a few centred figures each, on a page
// taller than a letter page: the figures near the page's top are cells, not
// page numbers, and a row with only its label stays a row of its own.
TEST(ProducerTables, TaggedFigureTableKeepsEveryFigureInItsRow) {
  const std::string md = convert("word365_election_results_p4.pdf");
  const auto o = testing::outline(md);
  ASSERT_EQ(o.tables.size(), 1u) << md;
  const auto& t = o.tables[0];
  ASSERT_EQ(t.size(), 54u) << md;
  EXPECT_EQ(t[0], (std::vector<std::string>{"STATE", "KISHORE", "OLIVER", "PRESTON", "SKOUSEN", "SONSKI",
                                            "STEIN"}));
  const Rows rows = {
      {"AK", "", "3,040", "", "", "702", "2,342"},     {"AZ", "", "17,898", "", "53", "", "18,319"},
      {"DE", "", "2,038", "", "", "98", "914"},        {"DC", "", "", "", "", "", ""},
      {"FL", "", "31,972", "", "", "7,454", "43,155"},
  };
  for (const auto& row : rows) EXPECT_NE(std::find(t.begin(), t.end(), row), t.end()) << row[0] << "\n" << md;
  std::size_t figures = 0;
  for (const auto& row : t) {
    EXPECT_EQ(row[0].find(' '), std::string::npos) << row[0];  // one label a row
    for (std::size_t c = 1; c < row.size(); ++c) figures += row[c].empty() ? 0 : 1;
  }
  // Every figure the page prints under the header.
  EXPECT_EQ(figures, 147u) << md;
}

// Another page of the same file: columns with a figure or two, lone labels
// between rows of figures, every cell drawn on its own.
TEST(ProducerTables, SparseFigureColumnsKeepTheirFigures) {
  const std::string md = convert("word365_election_results_p2.pdf");
  const auto o = testing::outline(md);
  ASSERT_EQ(o.tables.size(), 1u) << md;
  const auto& t = o.tables[0];
  ASSERT_EQ(t.size(), 54u) << md;
  EXPECT_EQ(t[0], (std::vector<std::string>{"STATE", "AYYADURAI", "BOWMAN", "DE LA CRUZ", "DUNCAN", "EBKE"}));
  const Rows rows = {
      {"AZ", "77", "", "689", "", ""},    {"DE", "4", "", "87", "", ""},
      {"DC", "", "", "", "", ""},         {"GA", "37", "30", "", "", ""},
      {"IA", "424", "", "1,427", "", ""}, {"KS", "", "", "", "", ""},
      {"NH", "", "", "", "", ""},         {"OH", "74", "7", "1,794", "12,805", ""},
      {"PA", "", "", "", "", ""},
  };
  for (const auto& row : rows) EXPECT_NE(std::find(t.begin(), t.end(), row), t.end()) << row[0] << "\n" << md;
  std::size_t figures = 0;
  for (std::size_t r = 1; r + 2 < t.size(); ++r) {
    EXPECT_EQ(t[r][0].size(), 2u) << t[r][0];  // one state a row
    for (std::size_t c = 1; c < t[r].size(); ++c) figures += t[r][c].empty() ? 0 : 1;
  }
  EXPECT_EQ(figures, 65u) << md;
  EXPECT_EQ(t.back()[0], "Percentage:");
}

// A long results sheet through Calc, a small font on narrow rows, some
// cells empty: every figure in its state's row and column, one row a state.
TEST(ProducerTables, NarrowRowsKeepEveryFigureInItsRow) {
  const std::string md = convert("calc_election_figures.pdf");
  const auto o = testing::outline(md);
  ASSERT_EQ(o.tables.size(), 1u) << md;
  const auto& t = o.tables[0];
  const std::vector<std::string> states = {
      "AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "DC", "FL", "GA", "HI", "ID", "IL", "IN", "IA", "KS",
      "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ", "NM", "NY", "NC",
      "ND", "OH", "OK", "OR", "PA", "RI", "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY"};
  ASSERT_EQ(t.size(), 1 + states.size()) << md;
  // The figures as the script that made the sheet computes them.
  const long base[] = {702, 53, 98, 914, 1203, 47, 30512};
  for (std::size_t r = 0; r < states.size(); ++r) {
    std::vector<std::string> want = {states[r]};
    for (long c = 0; c < 7; ++c) {
      const long i = static_cast<long>(r);
      want.push_back((i * 5 + c * 3) % 13 == 0
                         ? ""
                         : std::to_string(base[c] + (i * 7919 + c * 104729) % 5000 * (c + 1)));
    }
    EXPECT_EQ(t[r + 1], want) << md;
  }
}

// Sheets laid out as desktop exporters draw them: cell borders as thin
// rectangles or short strokes, one per cell edge, over a print area three
// times as wide as the table; grid lines the whole width with the text
// drawn column by column. Either way the table has the twelve columns its text fills, each
// row whole, and a label over two rows stands in the first of them.
TEST(ProducerTables, DrawnSheetGridsGiveTheirRows) {
  for (const char* name : {"sheet_cell_edges.pdf", "sheet_cell_strokes.pdf", "sheet_column_text.pdf"}) {
    const std::string md = convert(name);
    const auto o = testing::outline(md);
    ASSERT_EQ(o.tables.size(), 1u) << name << "\n" << md;
    const auto& t = o.tables[0];
    ASSERT_EQ(t.size(), 13u) << name << "\n" << md;
    for (const auto& row : t) EXPECT_EQ(row.size(), 12u) << name << "\n" << md;
    EXPECT_EQ(t[0], (std::vector<std::string>{"Feature Name", "Character", "Width", "Height", "Depth", "Mass",
                                              "Cost", "Stock", "Orders", "Returns", "Rating", "Code"}))
        << name;
    EXPECT_EQ(t[1], (std::vector<std::string>{"Anchor", "Ax", "", "81", "152", "223", "294", "365", "436",
                                              "507", "578", "649"}))
        << name;
    EXPECT_EQ(t[5], (std::vector<std::string>{"Feature Name", "Ex", "534", "605", "676", "747", "818", "889",
                                              "960", "41", "", "183"}))
        << name;
    EXPECT_EQ(t[6][0], "") << name;
    EXPECT_EQ(t[6][1], "Fx") << name;
    EXPECT_TRUE(o.headings.empty()) << name << "\n" << md;
  }
}

// Spreadsheet exports under a print header, a bold title and the day the
// sheet was printed atop every page: the title stays once, and every row has
// the sheet's columns (a header's row fill behind two cells drawn over, the
// tags of a page printed alone that describe the whole sheet). Pages that
// repeat the sheet's header row under the print header are one table; pages
// that go on without it stay a table each.
TEST(ProducerTables, SheetPrintHeaderStaysOnceOverItsColumns) {
  const std::vector<std::string> head = {
      "County",         "Democratic Active",   "Republican Active",   "No Party Active",   "Other Active",
      "Total Active",   "Democratic Inactive", "Republican Inactive", "No Party Inactive", "Other Inactive",
      "Total Inactive", "Grand Total"};
  struct Case {
    const char* name;
    std::size_t tables, rows;  // rows under the headers, when counted
    const char* title;
  } cases[] = {
      {"excel365_voter_totals_3pages.pdf", 1, 100, "State of Iowa Voter Registration Totals"},
      {"excel365_voter_totals_p1.pdf", 1, 45, "State of Iowa Voter Registration Totals"},
      {"calc_print_header.pdf", 3, 0, "River Valley Water Totals"},
  };
  for (const auto& c : cases) {
    const std::string md = convert(c.name);
    const auto o = testing::outline(md);
    std::size_t titles = 0, dates = 0;
    for (std::size_t at = 0; (at = md.find(c.title, at)) != std::string::npos; ++at) ++titles;
    for (const char* date : {"7/5/2022", "3/14/2024"}) {
      for (std::size_t at = 0; (at = md.find(date, at)) != std::string::npos; ++at) ++dates;
    }
    EXPECT_EQ(titles, 1u) << c.name << "\n" << md;
    EXPECT_EQ(dates, 1u) << c.name << "\n" << md;
    ASSERT_EQ(o.tables.size(), c.tables) << c.name << "\n" << md;
    std::size_t rows = 0;
    for (const auto& t : o.tables) rows += t.size() - 1;
    if (c.rows == 0) continue;
    EXPECT_EQ(rows, c.rows) << c.name;
    for (const auto& t : o.tables) {
      EXPECT_EQ(t[0], head) << c.name;
      for (const auto& row : t) EXPECT_EQ(row.size(), 12u) << c.name << "\n" << md;
    }
    EXPECT_EQ(o.tables[0][1], (std::vector<std::string>{"Adair", "867", "2254", "1532", "20", "4673", "119",
                                                        "198", "436", "8", "761", "5434"}));
  }
}

// A statement whose later year is a shaded column drawn a rectangle a
// row, its labels and the earlier year's figures undrawn on the same
// baselines: one table, every figure by its label, no label a heading.
TEST(ProducerTables, StatementLabelsJoinTheirShadedYear) {
  const std::string md = convert("annual_report_statement_spread.pdf");
  const auto o = testing::outline(md);
  ASSERT_FALSE(o.tables.empty()) << md;
  const auto& t = o.tables[0];
  ASSERT_EQ(t.size(), 18u) << md;
  EXPECT_EQ(t[0], (std::vector<std::string>{"", "", "2020", "", "2021"}));
  const Rows rows = {
      {"Net profit", "¥", "233,512", "¥", "201,683"},
      {"Other comprehensive income (loss), net of tax", "", "", "", ""},
      {"Changes in fair value of financial assets measured at fair value through other comprehensive income",
       "", "(31,874)", "", "64,457"},
      {"Net changes in the fair value of cash flow hedges", "", "20", "", "92"},
      {"Share of other comprehensive income of investments accounted for using the equity method", "",
       "(2,434)", "", "1,182"},
      {"Comprehensive income attributable to:", "", "", "", ""},
      {"Non-controlling interests", "¥", "7,630", "¥", "14,395"},
  };
  for (const auto& row : rows) EXPECT_NE(std::find(t.begin(), t.end(), row), t.end()) << row[0] << "\n" << md;
  for (const auto& [level, text] : o.headings) {
    EXPECT_EQ(std::find_if(t.begin(), t.end(), [&](const auto& row) { return row[0] == text; }), t.end())
        << text;
  }
}

// A sheet over four pages under the line "Green file, Page n", its header
// row repeated on each, its last row a bold total: one table of the four
// pages' rows, and neither line is a heading.
TEST(ProducerTables, SheetPageLinesAndTotalsAreNoHeadings) {
  const std::string md = convert("sheet_page_lines.pdf");
  const auto o = testing::outline(md);
  EXPECT_TRUE(o.headings.empty()) << md;
  ASSERT_EQ(o.tables.size(), 1u) << md;
  ASSERT_EQ(o.tables[0].size(), 1u + 33u) << md;
  for (const auto& row : o.tables[0]) EXPECT_EQ(row.size(), 12u) << md;
  EXPECT_EQ(o.tables[0].back(), (std::vector<std::string>{"Grand Total", "", "5000", "5037", "5074", "5111",
                                                          "5148", "5185", "5222", "5259", "5296", "5333"}))
      << md;
}

// A sheet printed with its borders running on over empty columns, and the
// same sheet printed with grid lines only (no rule around the sheet, labels
// standing apart from the figures): one table of the sheet's own twelve
// columns, each row whole, the merged label in the first of its rows, and
// neither the total row nor the page lines as headings.
TEST(ProducerTables, SpreadsheetGridsGiveTheirRows) {
  for (const char* name : {"calc_wide_grid.pdf", "calc_plain_sheet.pdf"}) {
    const std::string md = convert(name);
    const auto o = testing::outline(md);
    ASSERT_EQ(o.tables.size(), 1u) << name << "\n" << md;
    const auto& t = o.tables[0];
    ASSERT_EQ(t.size(), 12u) << name << "\n" << md;
    for (const auto& row : t) EXPECT_EQ(row.size(), 12u) << name;
    EXPECT_EQ(t[0], (std::vector<std::string>{"Region", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
                                              "Aug", "Sep", "Oct", "Nov"}))
        << name;
    EXPECT_EQ(t[1], (std::vector<std::string>{"North", "", "153", "206", "259", "312", "365", "418", "471",
                                              "524", "577", "630"}))
        << name;
    EXPECT_EQ(t[9][0], "Reserve") << name;
    EXPECT_EQ(t[9][1], "433") << name;
    EXPECT_EQ(t[10][0], "") << name;
    EXPECT_EQ(t[10][1], "470") << name;
    EXPECT_EQ(t[11][0], "Grand Total") << name;
    EXPECT_TRUE(o.headings.empty()) << name << "\n" << md;
    EXPECT_TRUE(mentions(o.paragraphs, "Green file, Page 1")) << name;
  }
}

// A manual through a one-shot converter's LaTeX template: justified lines set
// word by word whose gaps line up are prose, a table run into by such lines
// keeps its rows, and the paragraph's last lines over the other table are
// no row of it; nor are the justified lines around a table that lines up
// only fairly with them. Through asciidoctor-pdf, a table's last row goes on to the
// next page under its header repeated: one table, no heading.
TEST(ProducerTables, PandocXelatexManualKeepsTablesWhole) {
  auto source = testing::outline(testing::fixture("tables/producers/pandoc_manual.md"));
  // The metadata block reads as a heading of its own; the template sets it as the title block.
  std::erase_if(source.headings, [](const auto& h) { return h.second.starts_with("title:"); });
  ASSERT_EQ(source.headings.size(), 8u);
  ASSERT_EQ(source.tables.size(), 2u);
  for (const char* font : {"xelatex_dejavu", "xelatex_liberation", "xelatex_notocjk", "manual_asciidoctor"}) {
    const std::string md = convert(std::string("pandoc_") + font + ".pdf");
    auto o = testing::outline(md);
    // The CJK font's hyphen glyph maps to the non-breaking hyphen.
    for (auto& table : o.tables)
      for (auto& row : table)
        for (auto& cell : row)
          for (std::size_t at; (at = cell.find("\u2011")) != std::string::npos;) cell.replace(at, 3, "-");
    EXPECT_EQ(o.tables, source.tables) << font << "\n" << md;
    // The title block adds headings of its own; the sections keep theirs in order.
    std::size_t at = 0;
    for (const auto& [level, text] : o.headings)
      at += at < source.headings.size() && text == source.headings[at].second;
    EXPECT_EQ(at, source.headings.size()) << font << "\n" << md;
    EXPECT_TRUE(
        mentions(o.paragraphs, "connecting the unit to any shared network. The password must contain"))
        << font << "\n"
        << md;
    EXPECT_TRUE(mentions(o.paragraphs, "the technician’s initials, and the running hours.")) << font << "\n"
                                                                                             << md;
  }
}

// A header row wrapped over up to four lines at the foot of its cells, over
// rows that do not wrap (pandoc's DOCX through Writer): one header row,
// every line in its own cell, no header word above the table. The word
// Writer cut at the narrow column's edge stays in its pieces: a full line
// of one word over a lower-case line is also how a column breaks between
// two words ("system" over "call").
TEST(ProducerTables, HeaderWrappedOverLinesIsOneRow) {
  const auto source = testing::outline(testing::fixture("tables/producers/pandoc_lo_stacked_header.md"));
  ASSERT_EQ(source.tables.size(), 1u);
  // The default face cuts "Heading" at the cell's edge; DejaVu Serif and
  // Noto Sans fit it whole.
  for (const auto& [name, cut] :
       std::vector<std::pair<const char*, bool>>{{"pandoc_lo_stacked_header.pdf", true},
                                                 {"pandoc_lo_stacked_header_dejavu_serif.pdf", false},
                                                 {"pandoc_lo_stacked_header_noto_sans.pdf", false}}) {
    auto tables = source.tables;
    if (cut) tables[0][0][4] = "Headin g (days after sowing)";
    const std::string md = convert(name);
    const auto o = testing::outline(md);
    EXPECT_EQ(o.tables, tables) << name << "\n" << md;
    EXPECT_EQ(o.paragraphs, source.paragraphs) << name << "\n" << md;
  }
}

// A table float set inside the left column of a two-column page: the
// column's text below the float goes on from its text above it, and the
// right column follows the whole left column.
TEST(ProducerTables, ColumnReadOnAcrossItsTableFloat) {
  const std::string md = convert("layout/ieee_float_order.pdf");
  std::vector<std::string> order;
  for (std::size_t at = md.find("Marker"); at != std::string::npos; at = md.find("Marker", at + 1))
    order.push_back(md.substr(at + 6, 2));
  EXPECT_EQ(order, (std::vector<std::string>{"15", "16", "17", "18", "19", "20", "21"})) << md;
  const auto o = testing::outline(md);
  ASSERT_EQ(o.tables.size(), 1u) << md;
  EXPECT_LT(md.find("|North|"), md.find("DISCUSSION")) << md;
  EXPECT_LT(md.find("DISCUSSION"), md.find("CONCLUSION")) << md;
}

// Columns of justified prose through a browser and through Ghostscript, in
// two and in three columns whose lines stand side by side: no table, each
// column read whole before the next, every paragraph whole and in order
// (the script makes paragraph n of 61 + (13 n mod 40) words).
TEST(ProducerTables, ProseColumnsAreReadWholeNotAsTables) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"chromium_two_columns.pdf", 12}, {"ps2pdf_two_columns.pdf", 8}, {"ps2pdf_three_columns.pdf", 9}};
  for (const auto& [name, count] : cases) {
    const std::string md = convert(name);
    const auto o = testing::outline(md);
    EXPECT_TRUE(o.tables.empty()) << name << "\n" << md;
    std::vector<std::string> marked;
    for (const auto& p : o.paragraphs)
      if (p.size() > 3 && p[0] == 'P' && std::isdigit(static_cast<unsigned char>(p[1]))) marked.push_back(p);
    ASSERT_EQ(marked.size(), count) << name << "\n" << md;
    for (std::size_t n = 1; n <= count; ++n) {
      const auto& p = marked[n - 1];
      EXPECT_TRUE(p.starts_with((n < 10 ? "P0" : "P") + std::to_string(n) + " ")) << name << ": " << p;
      const auto words = static_cast<std::size_t>(std::count(p.begin(), p.end(), ' ')) + 1;
      EXPECT_EQ(words, 61 + (13 * n) % 40) << name << ": " << p;
    }
  }
}

// Manual pages with no table: headings a size up join none over code and
// margin notes, a contents line keeps the leader dots after its title.
TEST(ProducerTables, ManualPagesMakeNoFalseCells) {
  const std::string code = convert("longtable_code_p13.pdf");
  EXPECT_TRUE(testing::outline(code).tables.empty()) << code;
  // The numbered listing line under the finished sentence is code of its own.
  EXPECT_NE(
      code.find(
          "Done this way to save using up a count register.\n\n```\n43 \\mathchardef\\LT@end@pen=30000\n```"),
      std::string::npos)
      << code;
  EXPECT_NE(code.find("9.5 The longtable environment"), std::string::npos) << code;
  const std::string contents = convert("fancyhdr_contents_p2.pdf");
  EXPECT_NE(contents.find("37 fancyheadings.sty."), std::string::npos) << contents;
}

// A Calc sheet's headers set flush left in their cells, its figures flush
// right: each header heads the figures below it, though it starts just past
// the figures of the column before, and every row keeps the six cells.
TEST(ProducerTables, SheetHeadersFlushLeftOverFiguresFlushRight) {
  const std::string md = convert("calc_print_header.pdf");
  const auto o = testing::outline(md);
  ASSERT_EQ(o.tables.size(), 3u) << md;
  EXPECT_EQ(o.tables[0][0], (std::vector<std::string>{"County", "North", "South", "East", "West", "Total"}))
      << md;
  std::size_t counties = 0;
  for (const auto& t : o.tables) {
    for (const auto& row : t) {
      EXPECT_EQ(row.size(), 6u) << md;
      counties += row[0].starts_with("County ");
    }
  }
  EXPECT_EQ(counties, 120u) << md;
  const std::vector<std::string> first = {"County 001", "47", "148", "249", "350", "794"};
  EXPECT_EQ(o.tables[0][1], first) << md;
}

// Covers listed one a line in a cell, each with its mark on its line in the
// next column: a mark does not wrap, so each cover is a row of its own.
TEST(ProducerTables, CoversWithMarksOnTheirLinesStayRows) {
  const std::string md = convert("clips/insurance-table.pdfium.pdf");
  const auto o = testing::outline(md);
  ASSERT_EQ(o.tables.size(), 1u) << md;
  std::size_t marked = 0;
  for (const auto& row : o.tables[0]) {
    ASSERT_EQ(row.size(), 4u) << md;
    EXPECT_EQ(row[3].find("® ®"), std::string::npos) << md;
    marked += row[3] == "®";
  }
  EXPECT_EQ(marked, 5u) << md;
  const std::vector<std::string> itt = {"", "", "Décès*, PTIA* et  ITT*", "®"};
  EXPECT_EQ(std::count(o.tables[0].begin(), o.tables[0].end(), itt), 2) << md;
}

// Section titles in italic a size up side by side atop the two columns of
// a newsletter's first page are headings, not a header row of the contents
// list below the first.
TEST(ProducerTables, ItalicTitlesAtopTwoColumnsStayHeadings) {
  const std::string md = convert("ltnews27_contents_p1.pdf");
  const auto o = testing::outline(md);
  EXPECT_TRUE(std::any_of(o.headings.begin(), o.headings.end(), [](const auto& h) {
    return h.second == "Contents";
  })) << md;
  for (const auto& table : o.tables) {
    for (const auto& row : table) EXPECT_FALSE(mentions(row, "Contents")) << md;
  }
}

// A description that opens with "default:" a word space before its value,
// row after row, is one cell: the value is no seventh column.
TEST(ProducerTables, ValueAfterARepeatedLabelStaysInItsCell) {
  const std::string md = convert("luatex_font_keys_p91.pdf");
  const auto o = testing::outline(md);
  ASSERT_FALSE(o.tables.empty()) << md;
  const Rows& t = o.tables.back();
  for (const auto& row : t) EXPECT_EQ(row.size(), 6u) << md;
  const std::vector<std::string> parameters = {"parameters", "no",   "yes",
                                               "yes",        "hash", "default: 7 parameters, all zero"};
  EXPECT_NE(std::find(t.begin(), t.end(), parameters), t.end()) << md;
  EXPECT_NE(std::find(t.begin(), t.end(),
                      std::vector<std::string>{"subfont", "no", "no", "yes", "number",
                                               "default: 0, index in (ttc) font with multiple fonts"}),
            t.end())
      << md;
}

}  // namespace
}  // namespace pagesift::markdown
