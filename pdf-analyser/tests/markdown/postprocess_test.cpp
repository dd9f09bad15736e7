#include <gtest/gtest.h>

#include "markdown/internal.h"

namespace pagesift::markdown {
namespace {

MarkdownOptions with_leaders() {
  MarkdownOptions o;
  o.switches[0] = true;
  return o;
}

TEST(Postprocess, Rewrites) {
  const MarkdownOptions o = with_leaders();
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "\n"},
      {"Contents........12", "Contents ... 12\n"},
      {"three... dots", "three... dots\n"},
      {"Example - Basic, 1 - 2", "Example - Basic, 1 - 2\n"},
      {"a - b - c", "a - b - c\n"},
      {"An example here. exam- ple", "An example here. example\n"},
      {"self-contained and self- contained", "self-contained and self-contained\n"},
      {"North- West", "North-West\n"},
      // A lower-case rest joins, however short; a prefix before "and" stays.
      {"fol- low the improve- ments", "follow the improvements\n"},
      {"pre- and post-war, 1990- 2000", "pre- and post-war, 1990- 2000\n"},
      {"A bold example: **exam-** **ple**", "A bold example: **example**\n"},
      {"An example: **exam-** *ple*", "An example: **exam-** *ple*\n"},
      {"Text\n\n12\n", "Text\n"},
      {"Text\n12\nmore", "Text\n12\nmore\n"},
      // A number is a page number by its place: one between two paragraphs
      // is text; at the text's start or end it goes.
      {"Text\n\n42\n\nmore", "Text\n\n42\n\nmore\n"},
      {"7\n\nText", "Text\n"},
      {"Page 3 of 10\n\n---\nx", "---\nx\n"},
      {"Page 3, continued", "Page 3, continued\n"},
      {"Page 1 of a short letter begins here.", "Page 1 of a short letter begins here.\n"},
      {"Page 4 Annual Report", ""},
      {"See https://example.org/a.", "See [https://example.org/a](https://example.org/a).\n"},
      {"[x](https://example.org)", "[x](https://example.org)\n"},
      // A link cut where its line broke reads as one link again, an
      // address without the line's space; links apart stay apart.
      {"see [https://example.org/docs/mast](https://example.org/docs/master/a.md) "
       "[er/a.md](https://example.org/docs/master/a.md)",
       "see [https://example.org/docs/master/a.md](https://example.org/docs/master/a.md)\n"},
      {"[https://ex.org/a\\_b/](https://ex.org/a_b/c-d) [c-](https://ex.org/a_b/c-d) "
       "[d](https://ex.org/a_b/c-d)",
       "[https://ex.org/a\\_b/c-d](https://ex.org/a_b/c-d)\n"},
      {"[the docs](https://ex.org/d) [here](https://ex.org/d)", "[the docs here](https://ex.org/d)\n"},
      {"[an open-](https://ex.org/p) [domain bot](https://ex.org/p)",
       "[an open-domain bot](https://ex.org/p)\n"},
      {"[the docs](https://ex.org/d), [here](https://ex.org/d)",
       "[the docs](https://ex.org/d), [here](https://ex.org/d)\n"},
      {"[https://ex.org/a](https://ex.org/a) [b](https://ex.org/b)",
       "[https://ex.org/a](https://ex.org/a) [b](https://ex.org/b)\n"},
      {"[ text ]", "[ text]\n"},
      {"word , next 3 .5", "word, next 3 .5\n"},
      {"a\n\n\n\nb", "a\n\nb\n"},
      {"  indented  two  spaces", "indented two spaces\n"},
      {"x\n  keep  indent", "x\n  keep indent\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(postprocess_markdown(c.in, o), *c.out ? c.out : "\n") << c.in;
}

// Whether the typesetter broke words is read from the document: one break
// whose joined form it writes elsewhere, or whose halves it never writes as
// words, and lower-case rests join; without one, every break is after the
// author's hyphen and keeps it.
TEST(Postprocess, TheDocumentTellsWhoseHyphensItsBreaksAre) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"A dry run, running it. dry- running, well- known, and well known; pre- and post-war",
       "A dry run, running it. dry-running, well-known, and well known; pre- and post-war\n"},
      {"Run it consistently. We con- sistently fol- low it",
       "Run it consistently. We consistently follow it\n"},
      {"Based on De- bian, dry- running it", "Based on Debian, dryrunning it\n"},
      {"Self-contained, it is self- contained and con- sistent",
       "Self-contained, it is self-contained and consistent\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(postprocess_markdown(c.in, with_leaders()), c.out) << c.in;
}

TEST(Postprocess, CodeAndTablesKeepTheirText) {
  const std::string in = "```\na - b  exam- ple ....\n```\n| a - b | x.... |\n\nAn example.";
  const std::string out = postprocess_markdown(in, with_leaders());
  EXPECT_NE(out.find("a - b  exam- ple ....\n```"), std::string::npos) << out;
  EXPECT_NE(out.find("| a - b | x.... |"), std::string::npos) << out;
}

// Only a line of backticks closes a block: code that begins with backticks,
// or a longer fence's inner fence, stays code and keeps its text.
TEST(Postprocess, OnlyABareFenceClosesCode) {
  const std::string in = "````\n```\na - b\n```x c - d\n````\ne - f";
  const std::string out = postprocess_markdown(in, with_leaders());
  EXPECT_EQ(out, "````\n```\na - b\n```x c - d\n````\ne - f\n");
}

TEST(Escaping, DocumentTextStaysText) {
  EXPECT_EQ(escape_inline("<script> a*b_c [x] `y` \\ &amp"),
            "&lt;script> a\\*b\\_c \\[x\\] \\`y\\` \\\\ &amp;amp");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"# not a heading", "\\# not a heading"},
               {"> no quote", "\\> no quote"},
               {"+ x", "\\+ x"},
               {"- x", "\\- x"},
               {"---", "\\---"},
               {"1. x", "1\\. x"},
               {"2024 was", "2024 was"},
               {"1.5 kg", "1.5 kg"}};
  for (const auto& c : cases) EXPECT_EQ(escape_line_start(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace pagesift::markdown
