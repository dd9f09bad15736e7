// Paragraphs across page and column breaks, in documents of real producers
// (tests/data/paragraphs/make_fixtures.sh): a paragraph that opens on the
// last line of a page or column is a paragraph of its own, and a sentence
// cut by the break goes on in the same paragraph, past footnotes, running
// heads and page numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"

namespace pagesift::markdown {
namespace {

std::vector<std::string> paragraphs_of(const std::string& md) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < md.size()) {
    std::size_t end = md.find("\n\n", at);
    if (end == std::string::npos) end = md.size();
    if (end > at) out.push_back(md.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

TEST(PageBreakParagraphs, OpenAtTheFootAndGoOnAfterTheBreak) {
  struct Paragraph {
    const char* opens;  // its first words
    const char* holds;  // text from the next page or column
  };
  const struct {
    const char* file;
    std::vector<Paragraph> paragraphs;
  } cases[] = {
      // Paragraph Two's indented first line ends page 1, under a footnote
      // and a running head; Three is cut inside a hyphenated word.
      {"paragraphs/indent_pdftex.pdf",
       {{"Paragraph One starts here.", "Some more words."},
        {"Paragraph Two starts at the foot", "of the first page and goes on at the top of the next one."},
        {"Paragraph Three.", "and incomprehensibility across lines. Each line of this text"},
        {"Paragraph Four.", "reader sees"}}},
      // Three's last full line on page 2 ends a sentence; the paragraph
      // goes on unindented on page 3.
      {"paragraphs/sentence_end_pdftex.pdf",
       {{"Paragraph One starts here.", "Some more words."},
        {"Paragraph Two starts at the foot", "of the first page and goes on at the top of the next one."},
        {"Paragraph Three.", "incomprehensibility across lines. Each line of this text"},
        {"Paragraph Four.", "reader sees"}}},
      // Two opens on the left column's last line, Four on the page's.
      {"paragraphs/two_columns_pdftex.pdf",
       {{"Paragraph One starts here.", "the paragraphs grow long."},
        {"Paragraph Two starts at the foot",
         "of the left column and goes on at the top of the right column."},
        {"Paragraph Three.", "It ends with this sentence."},
        {"Paragraph Four.", "A reader follows each column from the top of the page to its foot"}}},
      {"paragraphs/indent_libreoffice.pdf",
       {{"Paragraph One starts here.", "More words."},
        {"Paragraph Two starts at the foot", "of the first page and goes on at the top of the next one."},
        {"Paragraph Three.", "is cut by the end of the page and goes on at the top of the next one."},
        {"Paragraph Four.", "plain running text"}}},
      // Block style: no indent, space between paragraphs.
      {"paragraphs/block_libreoffice.pdf",
       {{"Paragraph One starts here.", "a line longer than it was."},
        {"Paragraph Two starts at the foot", "of the first page and goes on at the top of the next one."},
        {"Paragraph Three.", "running text is set. The last sentence of this paragraph"},
        {"Paragraph Four.", "plain running text"}}},
  };
  for (const auto& c : cases) {
    const auto r = process_pdf(testing::as_bytes(testing::fixture(c.file)));
    ASSERT_TRUE(r && r->markdown) << c.file;
    const std::string& md = *r->markdown;
    std::vector<std::string> found;
    for (const auto& p : paragraphs_of(md)) {
      if (p.find("Paragraph ") == std::string::npos) continue;
      EXPECT_EQ(count(p, "Paragraph "), 1u) << c.file << ": two paragraphs in one\n" << p;
      found.push_back(p);
    }
    ASSERT_EQ(found.size(), c.paragraphs.size()) << c.file << "\n" << md;
    for (std::size_t k = 0; k < found.size(); ++k) {
      EXPECT_TRUE(found[k].starts_with(c.paragraphs[k].opens)) << c.file << "\n" << found[k];
      EXPECT_NE(found[k].find(c.paragraphs[k].holds), std::string::npos) << c.file << "\n" << found[k];
    }
    // Running heads and page numbers stay out of the text; the note is kept.
    EXPECT_EQ(count(md, "A note at the foot of the page."),
              c.file == std::string("paragraphs/two_columns_pdftex.pdf") ? 0u : 1u)
        << c.file << "\n"
        << md;
    EXPECT_LE(count(md, "Notes on page breaks"), 1u) << c.file << "\n" << md;
    EXPECT_EQ(count(md, "PAGE BREAKS"), 0u) << c.file << "\n" << md;
  }
}

// Writer's rule under a paragraph (a one-cell table's border) ends it: the
// lines under the rule are no wrap of it. Underlined and struck words over a
// paragraph's wraps draw strokes too, set too close to their own lines to
// part it (tests/data/paragraphs/make_lo_rule_under_paragraph.sh).
TEST(PageBreakParagraphs, RuleUnderAParagraphEndsIt) {
  for (const char* file :
       {"paragraphs/lo_rule_under_paragraph.pdf", "paragraphs/lo_rule_under_paragraph_dejavu_serif.pdf",
        "paragraphs/lo_rule_under_paragraph_noto_sans.pdf"}) {
    const auto r = process_pdf(testing::as_bytes(testing::fixture(file)));
    ASSERT_TRUE(r && r->markdown) << file;
    const auto paragraphs = paragraphs_of(*r->markdown);
    ASSERT_FALSE(paragraphs.empty()) << file;
    EXPECT_TRUE(paragraphs.front().ends_with("Thank you and have fun!")) << file << "\n" << *r->markdown;
    std::size_t whole = 0;
    for (const auto& p : paragraphs)
      whole += p.starts_with(
                   "Every line of this paragraph carries [a link set over the end of one line and the "
                   "start of the next](https://example.org/a/long/address) and") &&
               p.find("one paragraph to the end.") != std::string::npos;
    EXPECT_EQ(whole, 1u) << file << "\n" << *r->markdown;
  }
}

}  // namespace
}  // namespace pagesift::markdown
