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

std::vector<std::string> lines_of(const std::string& md) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < md.size()) {
    const auto end = std::min(md.find('\n', at), md.size());
    out.push_back(md.substr(at, end - at));
    at = end + 1;
  }
  return out;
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

// A number is page furniture by its place only: the item numbers that head
// a book's pages (going on with the page) stay with their titles, a number
// between two paragraphs stays, and the page numbers at the foot go.
TEST(WriterFixtures, LoneNumbersAreFurnitureOnlyByTheirPlace) {
  const std::string md = convert("writer/lone_numbers_reportlab.pdf");
  for (const char* title :
       {"5 The Harbour at Dawn", "6 Nets on the Quay", "7 A Storm from the West", "8 The Lighthouse Keeper"})
    EXPECT_EQ(count(md, title), 1u) << title << "\n" << md;
  std::size_t numbers = 0;
  for (const auto& line : lines_of(md)) {
    if (line == "42") ++numbers;
    for (const char* page : {"1", "2", "3", "4"}) EXPECT_NE(line, page) << md;
  }
  EXPECT_EQ(numbers, 1u) << md;
  EXPECT_LT(md.find("as they passed.\n\n42\n\nThe storms came in"), md.size()) << md;
}

// A drop cap is the first letter of its paragraph's first line, though its
// baseline is that of the paragraph's second or third line: QuarkXPress
// through Distiller, and LibreOffice Writer.
TEST(WriterFixtures, DropCapsBeginTheirParagraphs) {
  const struct {
    const char* file;
    std::vector<const char*> openings;
    std::vector<const char*> glued;
  } cases[] = {
      {"paint/quark-newsletter-p8.pdf",
       {"Martin Reed, Professor Trevor Benson, Professor Peter Kendall and Dr Philip Sewell of the "
        "Department",
        "One in three people in the UK will have cancer at some time in their lives ... one in four will die",
        "The University of Aberdeen’s Department of Forestry is seeking volunteers to help",
        "It’s hard to describe, but if you’ve ever felt it, you will know exactly what I mean. A sharp "
        "intake"},
       {"Mand", "Olives", "Tvolunteers", "Imean", "\nartin", "\nne in", "\nhe University", "\nt’s hard"}},
      {"writer/drop_caps_libreoffice.pdf",
       {"Early on Monday the fishing fleet came home through a grey sea, and the harbour master counted",
        "Winter brings its own work to the quay: the cranes are painted, the mooring rings are tested",
        "Ships from the north call less often now, but the pilots still meet each one"},
       {"Ethe", "Wmooring", "Sbefore", "\narly", "\ninter"}},
      // Scribus: columns of paragraphs with no space between them; a cap
      // over two lines, and a "V" whose first line starts nearer to it.
      {"writer/drop_caps_scribus.pdf",
       {"the day.\n\nOur oldest member, who first rowed on this river",
        "a bell. Anyone who knows more about the bell is asked to write to the secretary.\n\nTickets for",
        "end of August.\n\nVolunteers are still wanted for the safety launches",
        "\n\nEvery spring the rowing club", "\n\nNets, lines and a great deal", "\n\nAutumn brings the long"},
       {"Ofirst", "Vwanted", "\nur oldest", " olunteers", "\nolunteers", "#"}},
      // LibreOffice in three columns: each cap begins its paragraph, which
      // the column's text above does not run into.
      {"writer/drop_caps_columns_libreoffice.pdf",
       {"the open water outside.\n\nVolunteers are wanted for the lifeboat",
        "Tuesday evening.\n\nOf the three old cranes on the quay",
        "the new year arrive.\n\nShips from the north call less often"},
       {"Volunteers\n", "Oof", "Vvolunteers", "\nolunteers", "\nf the three"}},
      // The same page printed in Noto Serif.
      {"writer/drop_caps_columns_noto.pdf",
       {"the open water outside.\n\nVolunteers are wanted for the lifeboat",
        "Tuesday evening.\n\nOf the three old cranes on the quay",
        "the new year arrive.\n\nShips from the north call less often"},
       {"Volunteers\n", "Oof", "Vvolunteers", "\nolunteers", "\nf the three", "|"}},
      // And in DejaVu Serif, whose lines beside the caps and spread words
      // stand apart as columns of a few cells between the text columns.
      {"writer/drop_caps_columns_dejavu.pdf",
       {"the open water outside.\n\nVolunteers are wanted for the lifeboat",
        "Tuesday evening.\n\nOf the three old cranes on the quay",
        "the new year arrive.\n\nShips from the north call less often"},
       {"Volunteers\n", "Oof", "Vvolunteers", "\nolunteers", "\nf the three", "|"}},
      // Chromium: floated first letters, each a line of its own between
      // the lines beside it.
      {"writer/drop_caps_chromium.pdf",
       {"Every spring the rowing club opens its boathouse", "\n\nOur oldest member, who first rowed",
        "\n\nNets, lines and a great deal", "\n\nVolunteers are still wanted",
        "\n\nAutumn brings the long-distance race"},
       {"Oits", "Nyear", "Vvisitors", "A utumn", "\nur oldest", "\nets,", "\nolunteers"}},
  };
  for (const auto& c : cases) {
    const std::string md = convert(c.file);
    for (const char* opening : c.openings)
      EXPECT_EQ(count(md, opening), 1u) << c.file << ": " << opening << "\n" << md;
    for (const char* glued : c.glued) EXPECT_EQ(md.find(glued), std::string::npos) << c.file << ": " << glued;
  }
  // The paragraphs that open with a cap are no headings.
  const std::string lo = convert("writer/drop_caps_libreoffice.pdf");
  EXPECT_EQ(count(lo, "#"), 1u) << lo;
}

// A LibreOffice section of three columns in a wide face (DejaVu Serif, three
// or four words a line) reads as paragraphs, not as a table of its lines.
TEST(WriterFixtures, ThreeColumnsInAWideFaceReadAsParagraphs) {
  const std::string md = convert("writer/three_columns_dejavu.pdf");
  EXPECT_EQ(md.find('|'), std::string::npos) << md;
  for (const char* sentence :
       {"Early on Monday the fishing fleet came home through a grey sea, and the harbour master counted",
        "Winter brings its own work to the quay: the cranes are painted",
        "Volunteers are wanted for the lifeboat's summer crew"})
    EXPECT_EQ(count(md, sentence), 1u) << sentence << "\n" << md;
}

// Text frames of ragged-right prose side by side (Scribus, no space between
// paragraphs, columns of equal length) read column after column, each
// column's paragraphs in their order, not as a table of their lines; a
// heading across the columns stands apart above them.
TEST(WriterFixtures, FramesOfProseSideBySideReadAsColumns) {
  const std::vector<const char*> openings = {"Every spring the rowing club opens its boathouse",
                                             "The committee thanks everyone who baked",
                                             "Our oldest member, who first rowed on this river",
                                             "Nets, lines and a great deal of patience",
                                             "Anyone who knows more about the bell",
                                             "Tickets for the winter dinner are on sale",
                                             "Autumn brings the long-distance race",
                                             "Volunteers are still wanted for the safety launches",
                                             "The boathouse is closed on the last weekend of the month."};
  const struct {
    const char* file;
    std::vector<const char*> column_starts;
    bool heading;
  } cases[] = {
      {"writer/columns3_scribus.pdf", {"Every spring", "Nets, lines", "Autumn brings"}, false},
      {"writer/columns2_scribus.pdf", {"Every spring", "Tickets for"}, false},
      {"writer/columns3_heading_scribus.pdf", {"Every spring", "Nets, lines", "Autumn brings"}, true},
  };
  for (const auto& c : cases) {
    const std::string md = convert(c.file);
    EXPECT_EQ(md.find('|'), std::string::npos) << c.file << "\n" << md;
    std::size_t last = 0;
    for (const char* o : openings) {
      const auto at = md.find(o);
      ASSERT_NE(at, std::string::npos) << c.file << ": " << o << "\n" << md;
      EXPECT_EQ(count(md, o), 1u) << c.file << ": " << o;
      EXPECT_GE(at, last) << c.file << ": " << o << "\n" << md;
      last = at;
    }
    for (const char* start : c.column_starts) {
      const auto at = md.find(start);
      EXPECT_TRUE(at == 0 || md.compare(at - 2, 2, "\n\n") == 0) << c.file << ": " << start << "\n" << md;
    }
    if (c.heading) {
      EXPECT_EQ(md.rfind("The Harbour Newsletter\n\nEvery spring", 0), 0u) << md;
    }
  }
}

// A form's check boxes and radio buttons show what they show, checked or
// not, whether set as ZapfDingbats or Unicode glyphs or drawn as empty
// squares; none is a bare list marker.
TEST(WriterFixtures, FormMarksKeepTheirState) {
  const struct {
    const char* file;
    std::vector<const char*> items;
  } cases[] = {
      {"writer/form_marks_reportlab.pdf",
       {"- \u2612 Newsletter: the monthly letter by post", "- \u2610 Offers: news of events and sales",
        "- \u2612 Reports: the annual report of the club", "- \u25C9 Email to the address above",
        "- \u25CB Letter to the postal address", "- \u25CB Telephone in the evening",
        "- \u2610 I have read the rules of the club", "- \u2610 I agree to the yearly fee"}},
      {"writer/form_marks_libreoffice.pdf",
       {"- \u2612 Monday: the morning market stall", "- \u2610 Wednesday: the afternoon reading group",
        "- \u2612 Saturday: the harbour clean-up", "- \u25CB From a friend or neighbour",
        "- \u25C9 From the parish newsletter", "- \u25CB From the town website"}},
      // Interactive fields that Scribus draws: an empty box shows only its
      // frame, a checked one a glyph of a font the widget does not name.
      {"writer/form_marks_scribus.pdf",
       {"- \u2612 Newsletter: the monthly letter by post", "- \u2610 Offers: news of regattas and sales",
        "- \u2612 Reports: the annual report of the club", "- \u2610 Minutes of the general meeting",
        "- \u25CB Email to the address above", "- \u25C9 Letter to the postal address",
        "- \u25CB Telephone in the evening", "- \u2610 I have read the rules of the club",
        "- \u2610 I agree to the yearly fee"}},
  };
  for (const auto& c : cases) {
    const std::string md = convert(c.file);
    for (const char* item : c.items) EXPECT_EQ(count(md, item), 1u) << c.file << ": " << item << "\n" << md;
    EXPECT_EQ(md.find("\u2022"), std::string::npos) << c.file << "\n" << md;
  }
  // The marks show the state; no value or glyph of the widgets repeats it.
  const std::string scribus = convert("writer/form_marks_scribus.pdf");
  for (const char* stray : {"Yes", "letter\n", " 4 ", "4\n"})
    EXPECT_EQ(scribus.find(stray), std::string::npos) << stray << "\n" << scribus;
  // Its text field's value, drawn as a UTF-16 string, reads without the
  // byte-order mark.
  EXPECT_EQ(count(scribus, "Full name: Ann Tamsin Rowe"), 1u) << scribus;
  // Boxes after their labels keep their state too, the empty ones drawn
  // only as frames.
  for (const char* row : {"Member last year: \u2610", "Own a boat: \u2612", "Junior rower: \u2610"})
    EXPECT_EQ(count(scribus, row), 1u) << row << "\n" << scribus;
  EXPECT_EQ(scribus.find("\u00FE\u00FF"), std::string::npos) << scribus;
  // A question set at the marks' indent after them is a paragraph of its
  // own, not the last label's continuation.
  EXPECT_EQ(count(convert("writer/form_marks_reportlab.pdf"), "\n\nHow should we contact you?\n\n"), 1u);
  EXPECT_EQ(count(convert("writer/form_marks_libreoffice.pdf"), "\n\nHow did you hear of us?\n\n"), 1u);
}

// A form's fields read as the form shows them: each value after its label,
// the radio buttons' and check box's states as marks (no list bullets), a
// list box by its chosen options, and no option that its widget draws
// outside its box (where a viewer clips it away).
TEST(WriterFixtures, FormFieldsReadAsShown) {
  const std::string md = convert("writer/form_choices.pdf");
  for (const char* shown : {"Gender: - Drink: \u25CB Water \u25C9 Beer \u25CB Wine Newsletter: \u2612",
                            "Colours: Green, Black", "Sizes: Large", "Date: 2027-01-02"})
    EXPECT_EQ(count(md, shown), 1u) << shown << "\n" << md;
  for (const char* clipped : {"Male", "Female", "Red", "Blue", "Purple", "Orange", "Small", "\u2022", "\n- "})
    EXPECT_EQ(md.find(clipped), std::string::npos) << clipped << "\n" << md;
}

// The authors' names and e-mail line under a paper's title, set larger
// than the text but not bold, are text; the bold section heads stay.
TEST(WriterFixtures, AuthorAddressLineIsNoHeading) {
  const std::string md = convert("writer/author_addresses_reportlab.pdf");
  for (const auto& line : lines_of(md)) {
    if (line.starts_with("#")) {
      EXPECT_EQ(line.find("example.org"), std::string::npos) << md;
    }
  }
  EXPECT_EQ(count(md, "{jroe, rmiles}@example.org"), 1u) << md;
  for (const char* heading : {"# Storing Photos at Scale\n", "## 1 Introduction\n", "## 2 Design\n"})
    EXPECT_EQ(count(md, heading), 1u) << heading << "\n" << md;
}

// A running head beside the page number in the text's type goes from
// pages whose code and plot labels are set smaller; the listing stays.
TEST(WriterFixtures, RunningHeadOverSmallTypeIsFurniture) {
  const std::string md = convert("writer/head_over_code_reportlab.pdf");
  for (const char* head : {"CHAPTER 4. THE REFERENCE", "4.3. THE ADDPLOT COMMAND"})
    EXPECT_EQ(md.find(head), std::string::npos) << head << "\n" << md;
  EXPECT_EQ(count(md, "\\addplot coordinates {(13,169) (14,39)}; 135"), 4u) << md;
  for (int page = 40; page <= 43; ++page)
    EXPECT_EQ(count(md, "The plot on page " + std::to_string(page) + " draws"), 1u) << md;
}

// A sheet's print footer, one string with the page and the page count,
// goes from every page as the running header does; the rows all stay.
TEST(WriterFixtures, SheetPrintFooterWithPageCountIsFurniture) {
  const std::string md = convert("writer/print_footer_calc.pdf");
  EXPECT_EQ(md.find("Prepared by Finance"), std::string::npos) << md;
  EXPECT_EQ(count(md, "Quarterly Ledger 2024"), 1u) << md;
  for (int i = 1; i <= 120; ++i) {
    const std::string entry = "|Entry " + std::to_string(i) + " for the quarterly ledger|";
    EXPECT_EQ(count(md, entry), 1u) << entry << "\n" << md;
  }
}

// A slide's items numbered in balls, the number light in small type on the
// ball, read as a numbered list, each item a line of its own.
TEST(WriterFixtures, BallNumbersNumberTheirItems) {
  const std::string md = convert("writer/ball_numbers_beamer.pdf");
  for (const char* item :
       {"\n1. **Introduction** The Model and the Problem", "\n2. **Bad News: Hardness Results**",
        "\n1. Partition the site set into overlapping contiguous blocks.\n",
        "\n2. Compute a perfect phylogeny for each block and combine them.\n",
        "\n3. Use dynamic programming for finding the partition.\n"})
    EXPECT_EQ(count(md, item), 1u) << item << "\n" << md;
  for (const char* glued : {"**1**", "1Partition", "**2**Compute"})
    EXPECT_EQ(md.find(glued), std::string::npos) << glued << "\n" << md;
}

// A plot at the very top of a page keeps its axes' numbers: the value
// axis's column and the time axis's row reach into the head margin, where
// a lone number is otherwise the page's. The pages' own numbers go.
TEST(WriterFixtures, AxisNumbersAtThePageTopStay) {
  const std::string md = convert("writer/plot_at_top_reportlab.pdf");
  for (const char* tick : {"\n0\n", "\n25\n", "\n50\n", "\n75\n", "\n100\n", "\n0 0.5 1.0 1.5 2.0\n"})
    EXPECT_EQ(count(md, tick), 1u) << tick << "\n" << md;
  for (const char* page : {"\n1\n", "\n2\n", "\n3\n"}) EXPECT_EQ(md.find(page), std::string::npos) << page;
  EXPECT_EQ(count(md, "Figure 2: Load over the first two seconds of run 2."), 1u) << md;
}

}  // namespace
}  // namespace pagesift::markdown
