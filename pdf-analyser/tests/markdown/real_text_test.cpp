// Text of documents made by real producers (see the fixtures' scripts in
// tests/data/text): what the Markdown says, read as a user would.
#include <gtest/gtest.h>

#include <string>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"

namespace pagesift::markdown {
namespace {

std::string convert(const std::string& name) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture("text/" + name)));
  EXPECT_TRUE(r) << name;
  if (!r) return {};
  EXPECT_TRUE(r->pages_needing_ocr.empty()) << name;
  EXPECT_TRUE(r->markdown) << name;
  return r->markdown ? *r->markdown : std::string{};
}

// Contents with spaced leaders and Python in Courier, in the standard fonts.
TEST(RealText, StandardFontsNeedNoOcr) {
  const std::string md = convert("standard_fonts.pdf");
  EXPECT_NE(md.find("Installation and setup"), std::string::npos) << md;
  EXPECT_NE(md.find("(0.5,0.3,0.1)"), std::string::npos) << md;
}

// Identity-H codes without ToUnicode or font program: the font's Korea1
// character collection gives the text, so the page is not a scan.
TEST(RealText, CompositeFontDecodesThroughItsCollection) {
  const std::string md = convert("identity_korea.pdf");
  EXPECT_NE(md.find("Speaker: \u8D99\u73CD\u7165"), std::string::npos) << md;
}

// pdfTeX paints TeX's accents as glyphs of their own over the letter, and
// breaks words at line ends.
TEST(RealText, AccentsComposeAndBrokenWordsJoin) {
  const std::string md = convert("accents.pdf");
  for (const char* word : {"François", "Métro", "Gödel", "Čapek", "André", "café", "naïve", "rôle", "à la",
                           "menü", "consistently", "distinguishes", "conventions"})
    EXPECT_NE(md.find(word), std::string::npos) << word << "\n" << md;
  EXPECT_EQ(md.find("- "), std::string::npos) << md;
}

// Letters with an accent below or above, built by pdfTeX from the letter and
// a spacing accent in either order, with kerns and back-moves between them:
// each is one precomposed letter, and only the gaps that stay are spaces.
TEST(RealText, AccentsBuiltFromTwoGlyphsAreOneLetter) {
  const std::string md = convert("accent_fonts.pdf");
  const std::string words =
      "Zażółć gęślą jaźń; façade, Şişli, Ţară ţara; ĄĘ ÇŞ; café, naïve, île, à, ñ, å, ő, č, ğ, ā.";
  for (const char* font : {"Times: ", "Palatino: ", "Helvetica: "})
    EXPECT_NE(md.find(font + words), std::string::npos) << font << "\n" << md;
  EXPECT_NE(md.find("Computer Modern: façade, Şişli, ÇŞ; café, naïve, île, à, ñ, å, ő, č, ğ, ā."),
            std::string::npos)
      << md;
}

// The TeX and LaTeX logos' raised and lowered letters read as one word; the
// pieces of a tall parenthesis are Unicode's pieces, not private-use codes.
TEST(RealText, LogosJoinAndBracketPiecesAreUnicode) {
  const std::string md = convert("accents.pdf");
  EXPECT_NE(md.find("with TEX and LATEX is"), std::string::npos) << md;
  EXPECT_NE(md.find("\u239B"), std::string::npos) << md;    // ⎛
  EXPECT_NE(md.find("\u239D"), std::string::npos) << md;    // ⎝
  EXPECT_EQ(md.find("\xEF\xA3"), std::string::npos) << md;  // U+F8C0..U+F8FF
}

// A specimen sheet: rows of arrows and math symbols, Polish pangrams dense in
// diacritics and a table of hexadecimal character codes are all text.
TEST(RealText, SymbolsPangramsAndCodeTablesNeedNoOcr) {
  const std::string md = convert("symbols.pdf");
  for (const char* text :
       {"\u2194\u2194\u2194\u2194\u2194\u2194\u2194\u2194", "\u2200\u2203\u2200\u2203",
        "Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144.", "x4A J", "xC9 \u00C9"})
    EXPECT_NE(md.find(text), std::string::npos) << text << "\n" << md;
}

std::size_t count(const std::string& md, const std::string& what) {
  std::size_t n = 0;
  for (auto at = md.find(what); at != std::string::npos; at = md.find(what, at + 1)) ++n;
  return n;
}

// The instructions printed at the top of every page are body text; the
// short line in the margin above them is the running head.
TEST(RealText, RepeatedBodyTextStaysRunningHeadGoes) {
  const std::string md = convert("repeated_intro.pdf");
  EXPECT_EQ(count(md, "Read every question before you start."), 3U) << md;
  EXPECT_EQ(count(md, "Physics exam, spring term"), 1U) << md;
  EXPECT_EQ(count(md, "Question "), 3U) << md;
}

// A sheet's title printed in the header of every page of a Calc export,
// beside the sheet's name: the first copy is the document's title and stays,
// the repeats go.
TEST(RealText, TitleInEveryPageHeaderKeepsItsFirstCopy) {
  const std::string md = convert("repeated_title_calc.pdf");
  EXPECT_EQ(count(md, "Warehouse Stock Count"), 1U) << md;
  EXPECT_LT(md.find("Warehouse Stock Count"), md.find("nuts lot 1")) << md;
  for (const char* cell : {"|nuts lot 1|S8|", "|hinges lot 140|S15|"})
    EXPECT_EQ(count(md, cell), 1U) << cell << md;
}

// A running head that names the chapter changes from chapter to chapter and
// is still a running head on every page.
TEST(RealText, RunningHeadWithChapterTitlesGoes) {
  const std::string md = convert("chapter_heads.pdf");
  EXPECT_EQ(md.find("User Guide"), std::string::npos) << md;
  EXPECT_EQ(md.find("Chapter "), std::string::npos) << md;
  for (const char* line :
       {"Line 1 of page 1 explains", "Line 12 of page 4 explains", "Line 6 of page 9 explains"})
    EXPECT_NE(md.find(line), std::string::npos) << line << md;
}

// Beamer: titles in white on coloured bars are text, every frame title is a
// heading, and the navigation bar at the top of each slide is furniture.
TEST(RealText, SlideTitlesAreHeadingsNavigationGoes) {
  const std::string md = convert("slides.pdf");
  for (const char* title : {"# Sorting in Linear Time\n", "# Why sorting matters\n",
                            "# Comparison sorts are slow\n", "# Counting sort\n", "# Radix sort\n"})
    EXPECT_NE(md.find(title), std::string::npos) << title << md;
  EXPECT_EQ(md.find("Good News"), std::string::npos) << md;
  EXPECT_NE(md.find("Databases keep their indexes sorted."), std::string::npos) << md;
}

// A browser's print: link annotations over text are links, not underlines.
TEST(RealText, LinkedTextIsALink) {
  const std::string md = convert("links.pdf");
  EXPECT_NE(md.find("Read more on [the site](https://example.org/water) before"), std::string::npos) << md;
  EXPECT_NE(md.find("write to [the office](mailto:office@example.org)."), std::string::npos) << md;
  EXPECT_EQ(md.find("<u>"), std::string::npos) << md;
}

// The browser's <sub> and <sup>: five sixths of the size, joined to the base.
TEST(RealText, BrowserScriptsJoinTheirBase) {
  const std::string md = convert("links.pdf");
  for (const char* word : {"H₂O", "CO₂.", "mc²", "x²."})
    EXPECT_NE(md.find(word), std::string::npos) << word << md;
}

}  // namespace
}  // namespace pagesift::markdown
