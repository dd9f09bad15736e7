// A hyphen before a space is a line-end break only where the line ends
// there: one inside a line is the author's ("huur- of lease", "них-
// помазанник") and stays, in every kind of block the writer joins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown/internal.h"
#include "markdown/line_text.h"
#include "markdown/writer.h"
#include "pagesift/analyser.h"
#include "support/layout_items.h"
#include "support/pdf_builder.h"

namespace pagesift::markdown {
namespace {

using testing::item;

std::string convert(const std::vector<TextItem>& items) {
  MarkdownContext context;
  context.page_count = 1;
  return convert_to_markdown(items, MarkdownOptions{}, {}, {}, context);
}

TextItem bold(std::string text, float x, float y) {
  TextItem it = item(std::move(text), x, y);
  it.bold = true;
  return it;
}

// Each block holds a mid-line "word- word" and a word broken at its line's
// end; the first stays as written, the second is joined.
TEST(LineBreakHyphens, OnlyTheBreakAtALineEndIsRepaired) {
  const std::vector<TextItem> page = {
      item("Huur- of leaseovereenkomsten", 72, 740, 1, 20),
      item("A paragraph that names a huur- of lease contract, its mainte-", 72, 700),
      item("nance and the ost- und westeuropa trade that goes on.", 72, 686),
      item("\u2022 An item on huur- of lease cars and their mainte-", 72, 640),
      item("nance work done each year.", 82, 626),
      bold("A bold note on huur- of lease cars that runs on to a second line and the mainte-", 72, 580),
      bold("nance of the cars that wraps onto a third line of the same bold note as well, and", 72, 566),
      bold("that closes here with huur- of lease terms and more words for the bold note's end.", 72, 552),
      item("Figure 1. A huur- of lease car.", 72, 510),
      item("Closing text on the maintenance of leased cars.", 72, 470),
  };
  const std::string md = convert(page);
  for (const char* want : {
           "# Huur- of leaseovereenkomsten",
           "A paragraph that names a huur- of lease contract, its maintenance and the ost- und westeuropa",
           "- An item on huur- of lease cars and their maintenance work done each year.",
           "A bold note on huur- of lease cars that runs on to a second line and the maintenance of the cars",
           "that closes here with huur- of lease terms",
           "Figure 1. A huur- of lease car.",
       })
    EXPECT_NE(md.find(want), std::string::npos) << want << "\n" << md;
  EXPECT_EQ(md.find("huurof"), std::string::npos) << md;
  EXPECT_EQ(md.find("mainte-"), std::string::npos) << md;
  EXPECT_EQ(md.find("\xEF\xB7\x91"), std::string::npos) << md;
}

// A break drawn with U+2010 or a soft hyphen is judged as one with "-": a
// word broken at its line's end is joined, a known compound keeps the
// hyphen as drawn, and one inside a line stays.
TEST(LineBreakHyphens, OtherHyphenCharactersBreakLikeTheAsciiOne) {
  const struct {
    const char* first;
    const char* second;
    const char* written;
  } cases[] = {
      {"Cars need their mainte\u2010", "nance done each year.",
       "Cars need their maintenance done each year."},
      {"Cars need their mainte\u00AD", "nance done each year.",
       "Cars need their maintenance done each year."},
      {"A well\u2010known car and a well\u2010", "known road.",
       "A well\u2010known car and a well\u2010known road."},
      {"A huur\u2010 of lease car with its mainte\u2010", "nance.",
       "A huur\u2010 of lease car with its maintenance."},
      {"Pre\u2010 and post-war cars and pre\u2010", "and post-war roads.",
       "Pre\u2010 and post-war cars and pre\u2010 and"},
  };
  for (const auto& c : cases) {
    const std::string md = convert({item(c.first, 72, 700), item(c.second, 72, 686),
                                    item("Closing text on the maintenance of leased cars.", 72, 650)});
    EXPECT_NE(md.find(c.written), std::string::npos) << c.first << "\n" << md;
    EXPECT_EQ(md.find("\xEF\xB7\x91"), std::string::npos) << md;
  }
}

// Tagged blocks write their lines through the same line text: a quote's and
// a tagged list item's mid-line hyphens stay too.
TEST(LineBreakHyphens, TaggedQuotesAndItemsKeepThem) {
  std::vector<TextItem> items = {item("Definities", 72, 740, 1, 16),
                                 item("Een huur- of leasecontract geldt als bewijs.", 72, 700),
                                 item("Een in- of uitstapplaats voor personen", 72, 660),
                                 item("Betaald- en vergunningparkeren", 72, 620)};
  structure_tree::McidRoleMap roles;
  const char* kinds[] = {"H1", "BlockQuote", "LI", "LI"};
  for (std::size_t k = 0; k < items.size(); ++k) {
    items[k].mcid = static_cast<int>(k);
    roles[1][static_cast<int>(k)] = {kinds[k], false};
  }
  MarkdownContext context;
  context.page_count = 1;
  context.mcid_roles = &roles;
  const std::string md = convert_to_markdown(items, MarkdownOptions{}, {}, {}, context);
  for (const char* want : {"> Een huur- of leasecontract geldt als bewijs.",
                           "- Een in- of uitstapplaats voor personen", "Betaald- en vergunningparkeren"})
    EXPECT_NE(md.find(want), std::string::npos) << want << "\n" << md;
}

// Emphasis closed after the hyphen inside a line does not make a break of
// it; the same break at a line end still joins the bold word.
TEST(LineBreakHyphens, MarkedHyphensInsideALineStay) {
  struct Case {
    const char* line;
    const char* written;
  } cases[] = {
      {"Een **huur-** **of** lease", "Een **huur-** **of** lease"},
      {"them- selves and <s>them-</s> <s>selves</s>", "them- selves and <s>them-</s> <s>selves</s>"},
      {"exam- ple at the end: exam-", "exam- ple at the end: exam-"},
      {"1990- 2000 and A- B", "1990- 2000 and A- B"},
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    keep_inline_hyphens(line);
    EXPECT_EQ(postprocess_markdown(line, MarkdownOptions{}), std::string(c.written) + "\n") << c.line;
  }
  // Unmarked, as the writer leaves a join of two lines, the break is mended.
  EXPECT_EQ(postprocess_markdown("A bold **exam-** **ple** of an example", MarkdownOptions{}),
            "A bold **example** of an example\n");
}

// A browser wraps a code span after a hyphen of its own: the hyphen stays
// and the wrap's space goes. Breaks outside a span, or after a lone
// backtick that opens none, are judged as before.
TEST(LineBreakHyphens, CodeSpansKeepTheHyphenTheyWrapAt) {
  struct Case {
    const char* line;
    const char* written;
  } cases[] = {
      {"Send `<32-byte-hex-public- key>` to it", "Send `<32-byte-hex-public-key>` to it"},
      {"the mainte- nance of ``a`bc- de`` here", "the maintenance of ``a`bc-de`` here"},
      {"`a` and the mainte- nance", "`a` and the maintenance"},
      {"a lone ` and the mainte- nance", "a lone ` and the maintenance"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(postprocess_markdown(c.line, MarkdownOptions{}), std::string(c.written) + "\n") << c.line;
}

std::string convert_file(const std::string& name) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture(name)));
  EXPECT_TRUE(r && r->markdown) << name;
  return r && r->markdown ? *r->markdown : std::string{};
}

// Real pages: a bylaw's definition whose "huur- of lease" stands inside a
// line (Aspose.Words), and a heading, paragraphs and list items with such
// hyphens in their first lines, printed by Chromium in two faces and by
// LibreOffice.
TEST(LineBreakHyphens, RealPagesKeepTheirMidLineHyphens) {
  const std::vector<std::string> prints = {"Een huur- of lease contract", "De huur- of leaseovereenkomst",
                                           "Для них- помазанник божий", "Pre- and post-war",
                                           "Both North- and South-facing"};
  const struct {
    const char* file;
    std::vector<std::string> present;
  } cases[] = {
      {"samples/bylaw_aspose_word_p2.pdf", {"een huur- of leaseovereenkomst met een rechtspersoon"}},
      {"words/line_hyphens_dejavu_chromium.pdf", prints},
      {"words/line_hyphens_liberation_chromium.pdf", prints},
      {"words/line_hyphens_libreoffice.pdf", prints},
  };
  for (const auto& c : cases) {
    std::string md = convert_file(c.file);
    // Emphasis aside: the print sets "huur-" in italic inside a bold run.
    for (const char* mark : {"**", "*"})
      for (std::size_t at; (at = md.find(mark)) != std::string::npos;) md.erase(at, std::string(mark).size());
    for (const auto& want : c.present)
      EXPECT_NE(md.find(want), std::string::npos) << c.file << ": " << want << "\n" << md;
    for (const char* glued : {"huurof", "huur-of", "нихпомазанник", "них-помазанник", "Ostund", "Ost-und"})
      EXPECT_EQ(md.find(glued), std::string::npos) << c.file << ": " << glued << "\n" << md;
  }
  EXPECT_NE(convert_file("words/line_hyphens_dejavu_chromium.pdf").find("# Ost- und Westeuropa im Vergleich"),
            std::string::npos);
}

// Chromium draws the hyphen of a soft-hyphen break as U+2010: where the
// page's breaks show the typesetter's hand, the words are joined as at "-".
TEST(LineBreakHyphens, BreaksDrawnWithU2010AreMended) {
  const std::string md = convert_file("words/line_hyphens_liberation_chromium.pdf");
  for (const char* want :
       {"in de gemeente geparkeerd staat", "onderhoudswerkzaamheden aan de parkeerautomaten",
        "все общественники", "is geregistreerd bij", "gemeentelijke administratie"})
    EXPECT_NE(md.find(want), std::string::npos) << want << "\n" << md;
  EXPECT_EQ(md.find("\u2010 "), std::string::npos) << md;
}

}  // namespace
}  // namespace pagesift::markdown
