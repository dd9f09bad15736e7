// Newsletter pages whose prose columns are crossed once (a framed notice, a
// boxed quote, the band or thin rule between stories set one under
// another), from reportlab, Chromium and LibreOffice: read column by
// column, never as a table's rows nor across.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "pagesift/analyser.h"
#include "support/layout_items.h"
#include "support/pdf_builder.h"

namespace pagesift::markdown {
namespace {

// The stories of make_newsletters.py.
const std::string kWorks =
    "The dredging of the inner basin began on Monday after two years of planning. "
    "The contractor expects to remove some forty thousand tonnes of silt before the winter storms arrive. "
    "Boats moored on the north quay will be moved to the outer harbour for the first month. "
    "The harbour master asks all owners to check their mooring lines before the move. "
    "A public meeting on the works will be held in the town hall next Thursday evening. "
    "Plans and drawings can be seen at the harbour office during opening hours.";
// Opens with a space because it is appended straight to kWorks: "opening hours." and "The old sea
// wall" then stand one space apart, as in a single paragraph. Tests that use kWorks alone expect
// the short story.
const std::string kWorksGoesOn =
    " The old sea wall will be repaired while the basin is empty, and the slipway will be widened. "
    "Fishing boats keep their berths on the east side, where the water stays deep enough at low tide. "
    "The council has set aside money for a new ladder at the end of every pontoon. "
    "Divers will check the lock gates in the second month, when the silt has been cleared from the sill. "
    "Anglers are asked to keep away from the dredger and to use the steps by the lifeboat station. "
    "The works should end in the autumn, if the weather is kind and the pumps do not fail. "
    "A second phase, which would deepen the channel to the outer harbour, is still being discussed. "
    "Letters about the works can be left at the harbour office or sent to the clerk of the council.";
const std::string kLifeboat =
    "The station's new lifeboat arrived on Saturday to a large crowd on the slipway. "
    "She is faster than the old boat and can work in heavier seas. "
    "The crew will train on her for six weeks before she goes on service. "
    "The old boat will be sold to a station abroad, where she will serve for many more years. "
    "The coxswain thanked the town for the money it raised over three summers of fairs. "
    "Visitors are welcome at the boathouse on Sunday afternoons while training lasts.";
const std::string kMarket =
    "The fish market reopened last week after the roof was mended. "
    "Traders say the new lighting makes the early morning sales much easier. "
    "The market opens at five each weekday and at six on Saturdays. "
    "Restaurants in the town have begun to buy more of their fish at the quay again. "
    "The council hopes the market will draw visitors back to the old harbour. "
    "A small cafe will open in the market hall in the spring.";
// Compared whole with a single output paragraph, so the notice has to come out unbroken, however
// many lines the page sets it on.
const std::string kNotice =
    "Notice: the north quay is closed to cars from the first of May until the works end.";
// The curly quotes count too: the match is exact, and straight ones in the output would fail it.
const std::string kQuote =
    "\u201cWe have waited twenty years for this,\u201d said the oldest skipper on the quay.";

// Reduces a print to the outline of its Markdown (headings, paragraphs, tables), so the tests
// compare structure and words rather than markup.
testing::Outline convert(const std::string& file) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture("layout/newsletters/" + file)));
  EXPECT_TRUE(r && r->markdown) << file;
  // EXPECT_TRUE does not leave the function, so the condition is tested again before the
  // dereference. A failed conversion gives an empty outline, which passes the check for no tables
  // but fails the one on headings.
  return r && r->markdown ? testing::outline(*r->markdown) : testing::Outline{};
}

// The page's running text in reading order, what crosses the columns left out.
std::string running_text(const testing::Outline& o, const std::string& across) {
  std::string out;
  for (const auto& p : o.paragraphs) {
    // Only a paragraph equal to the crossing text is dropped. A notice run together with a story's
    // words stays in, and the comparison with the expected text then fails.
    if (p == across) continue;
    // Paragraphs are joined by one space, so a story split where a column ends reads the same as
    // an unsplit one: "a b" and "c" give "a b c". A word cut in two would still show.
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

// The reportlab pages carry three stories, the Chromium and LibreOffice ones the long article
// alone, hence the two forms of expected text.
TEST(NewsletterColumns, CrossedOnceReadColumnByColumn) {
  const std::string article = kWorks + kWorksGoesOn;
  const struct {
    const char* file;
    std::string text, across;
  } cases[] = {
      {"rl_framed_notice_serif.pdf", article + " " + kLifeboat + " " + kMarket, kNotice},
      {"rl_framed_notice_sans.pdf", article + " " + kLifeboat + " " + kMarket, kNotice},
      {"rl_boxed_quote_serif.pdf", article + " " + kLifeboat + " " + kMarket, kQuote},
      {"rl_boxed_quote_sans.pdf", article + " " + kLifeboat + " " + kMarket, kQuote},
      {"chromium_framed_notice_serif.pdf", article, kNotice},
      {"chromium_framed_notice_sans.pdf", article, kNotice},
      {"chromium_boxed_quote_serif.pdf", article, kQuote},
      {"chromium_boxed_quote_sans.pdf", article, kQuote},
      {"lo_framed_notice_serif.pdf", article, kNotice},
      {"lo_framed_notice_sans.pdf", article, kNotice},
      {"lo_boxed_quote_serif.pdf", article, kQuote},
      {"lo_boxed_quote_sans.pdf", article, kQuote},
  };
  for (const auto& c : cases) {
    const auto o = convert(c.file);
    EXPECT_TRUE(o.tables.empty()) << c.file;
    // The whole list is compared, levels included, so a notice or quote taken for a heading fails
    // here.
    EXPECT_EQ(o.headings, (std::vector<std::pair<int, std::string>>{{1, "Harbour News"}})) << c.file;
    // Equality rather than a search: lines read across the gutter, lost words and repeated words
    // all show up as a difference.
    EXPECT_EQ(running_text(o, c.across), c.text) << c.file;
    // running_text drops every copy of the crossing text, so its presence is checked here: 0 means
    // it was lost or broken up, 2 that it was written twice.
    EXPECT_EQ(std::count(o.paragraphs.begin(), o.paragraphs.end(), c.across), 1) << c.file;
  }
}

TEST(NewsletterColumns, StoriesUnderOneAnotherAreNoTableRows) {
  // Listed in reading order, since the vectors are compared element by element: a story read out
  // of turn moves its heading.
  const std::vector<std::pair<int, std::string>> heads = {{1, "Harbour News"},
                                                          {2, "Harbour works begin"},
                                                          {2, "New lifeboat arrives"},
                                                          {2, "Fish market reopens"}};
  for (const char* file : {"rl_stories_serif.pdf", "rl_stories_sans.pdf", "rl_stories_ruled_serif.pdf",
                           "rl_stories_ruled_sans.pdf", "chromium_stories_serif.pdf",
                           "chromium_stories_ruled_serif.pdf", "lo_stories_serif.pdf", "lo_stories_sans.pdf",
                           "lo_stories_ruled_serif.pdf", "lo_stories_ruled_sans.pdf"}) {
    const auto o = convert(file);
    EXPECT_TRUE(o.tables.empty()) << file;
    EXPECT_EQ(o.headings, heads) << file;
    // Nothing crosses these columns, so no text is left out. The expected string holds no
    // headings: one written as a paragraph would break the match.
    EXPECT_EQ(running_text(o, {}), kWorks + " " + kLifeboat + " " + kMarket) << file;
  }
  // Wide headings in DejaVu Sans reach over the first gutter: no table
  // rows still.
  for (const char* file : {"chromium_stories_sans.pdf", "chromium_stories_ruled_sans.pdf"}) {
    // These two prints are held to tables and headings only; their running text is not compared.
    const auto o = convert(file);
    EXPECT_TRUE(o.tables.empty()) << file;
    EXPECT_EQ(o.headings, heads) << file;
  }
}

}  // namespace
}  // namespace pagesift::markdown
