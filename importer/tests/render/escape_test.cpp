/*
 * Checks the low-level writers that keep document text from being read as Markdown: plain text,
 * code spans, inline math, link destinations and fences. Each case pairs an input, an inline mode
 * and, for plain text, a context with the exact output. The mode says where the text goes, since a
 * pipe matters only in a table cell and a hash does not at the start of heading content. The
 * context says what surrounds the text, which the text alone cannot tell.
 */
#include <gtest/gtest.h>

#include "render/markdown/escape.h"

namespace folivex::render::markdown {
namespace {

EscapeContext line_start() {
  EscapeContext c;
  c.at_line_start = true;
  return c;
}

// Half of the cases guard against escaping too much. Of a pair such as "*b*" only the opener is
// escaped, as the closer has no effect without it, and "5 * 3" needs nothing because the star
// stands between spaces.
TEST(MarkdownEscaping, EscapesOnlyWhatWouldAct) {
  struct Case {
    const char* in;
    InlineMode mode;
    EscapeContext ctx;
    const char* out;
  };
  // Markup written right after the text can give its last character a meaning: "wow!" before a
  // link would become an image.
  EscapeContext markup;
  markup.markup_follows = true;
  // Inside emphasis even a lone delimiter between spaces is escaped, unlike the same text outside.
  EscapeContext emph;
  emph.in_emphasis = true;
  // A mark is tested with what follows it: "1. First" would start a list, "2024.05" and "1)x"
  // would not. Line starts after a newline inside the text count too, as in "a\n> q". An ampersand
  // is rewritten only where it would begin a character reference, so "AT&T" stays.
  const std::vector<Case> cases = {
      {"a * b", kBlockMode, line_start(), "a * b"},
      {"a *b* c", kBlockMode, line_start(), "a \\*b* c"},
      {"snake_case_name", kBlockMode, line_start(), "snake_case_name"},
      {"_init_", kBlockMode, line_start(), "\\_init_"},
      {"# heading", kBlockMode, line_start(), "\\# heading"},
      {"#hashtag", kBlockMode, line_start(), "#hashtag"},
      {"a # b", kBlockMode, line_start(), "a # b"},
      {"## x", kHeadingMode, line_start(), "## x"},
      {"1. First", kBlockMode, line_start(), "1\\. First"},
      {"12) x", kBlockMode, line_start(), "12\\) x"},
      {"2024.05", kBlockMode, line_start(), "2024.05"},
      {"1)x", kBlockMode, line_start(), "1)x"},
      {"- item", kBlockMode, line_start(), "\\- item"},
      {"---", kBlockMode, line_start(), "\\---"},
      {"-5 degrees", kBlockMode, line_start(), "-5 degrees"},
      {"+ x", kBlockMode, line_start(), "\\+ x"},
      {"+5", kBlockMode, line_start(), "+5"},
      {"==", kBlockMode, line_start(), "\\=="},
      {"> q", kBlockMode, line_start(), "\\> q"},
      {"a\n> q", kBlockMode, line_start(), "a\n\\> q"},
      {"a > q", kBlockMode, line_start(), "a > q"},
      {"AT&T", kBlockMode, {}, "AT&T"},
      {"&copy;", kBlockMode, {}, "&amp;copy;"},
      {"&#169;", kBlockMode, {}, "&amp;#169;"},
      {"a<b", kBlockMode, {}, "a\\<b"},
      {"a < b", kBlockMode, {}, "a < b"},
      {"x <= y", kBlockMode, {}, "x <= y"},
      {"a|b", kBlockMode, {}, "a|b"},
      {"a|b", kCellMode, {}, "a\\|b"},
      {"\\", kBlockMode, {}, "\\\\"},
      {"[a](b)", kBlockMode, {}, "\\[a](b)"},
      {"a]", kBlockMode, {}, "a]"},
      {"wow!", kBlockMode, markup, "wow\\!"},
      {"a*", kBlockMode, markup, "a\\*"},
      {"5 * 3", kBlockMode, markup, "5 * 3"},
      {"a $5 and $x$", kBlockMode, {}, "a \\$5 and \\$x$"},
      {"x * y _ z ~", kBlockMode, emph, "x \\* y \\_ z \\~"},
      {"`a` b", kBlockMode, {}, "\\`a` b"},
      {"caf\xC3\xA9 ok", kBlockMode, line_start(), "caf\xC3\xA9 ok"},
      // The preview's highlight, display math and tables.
      {"==x==", kCellMode, {}, "\\==x=="},
      {"a==b==c", kBlockMode, {}, "a\\==b==c"},
      {"a == b == c", kBlockMode, {}, "a == b == c"},
      {"x==y", kBlockMode, {}, "x==y"},
      {"==x===", kBlockMode, {}, "\\==x==="},
      {"===x===", kBlockMode, {}, "===x==="},
      {"==", kBlockMode, markup, "\\=="},
      {"a =", kBlockMode, emph, "a \\="},
      {"= a", kBlockMode, emph, "\\= a"},
      {"$$ x $$", kBlockMode, {}, "\\$$ x $$"},
      {"$$a $$5", kBlockMode, {}, "\\$$a $$5"},
      {"$5 and $$", kBlockMode, {}, "$5 and $$"},
      {"|--|", kBlockMode, line_start(), "\\|--|"},
      {":-:", kBlockMode, line_start(), "\\:-:"},
      {"-|-", kBlockMode, line_start(), "\\-|-"},
      {"a\n|-", kBlockMode, line_start(), "a\n\\|-"},
      {"a |-", kBlockMode, line_start(), "a |-"},
      {"_ __", kBlockMode, line_start(), "\\_ __"},
      {"_ _", kBlockMode, line_start(), "_ _"},
  };
  for (const Case& c : cases) EXPECT_EQ(escape_markdown_text(c.in, c.mode, c.ctx), c.out) << c.in;
}

TEST(MarkdownEscaping, InLinkTextClosingBracket) {
  EscapeContext c;
  // Here the bracket would end the link text early; in other text a closing bracket is left as it
  // is.
  c.in_link_text = true;
  EXPECT_EQ(escape_markdown_text("a]b", kBlockMode, c), "a\\]b");
}

TEST(MarkdownEscaping, CodeSpansMathAndDestinations) {
  struct Case {
    const char* in;
    InlineMode mode;
    const char* out;
  };
  // Backslashes do not escape inside a code span, so the delimiter grows instead, with a space
  // added when the content begins with a backtick. In a cell a pipe still needs a backslash, and
  // one already before it is doubled, so a single backslash and pipe come out as three backslashes
  // and a pipe.
  const Case spans[] = {
      {"a`b", kBlockMode, "``a`b``"}, {"`x", kBlockMode, "`` `x ``"},      {"a\nb", kBlockMode, "`a b`"},
      {"a|b", kCellMode, "`a\\|b`"},  {"a\\|b", kCellMode, "`a\\\\\\|b`"}, {"a|b", kBlockMode, "`a|b`"},
  };
  for (const Case& c : spans) {
    std::string out;
    write_code_span(c.in, c.mode, out);
    EXPECT_EQ(out, c.out) << c.in;
  }
  // Once trimmed, a lone backslash at the end would escape the closing dollar and is dropped,
  // while a pair of them is complete and stays.
  const Case maths[] = {
      {"a $5", kBlockMode, "$a \\$5$"}, {" \\$ ", kBlockMode, "$\\$$"}, {"a|b", kCellMode, "$a\\|b$"},
      {"x\ny", kBlockMode, "$x y$"},    {"a\\ ", kBlockMode, "$a$"},    {"a\\\\", kBlockMode, "$a\\\\$"},
  };
  for (const Case& c : maths) {
    std::string out;
    write_inline_math(c.in, c.mode, out);
    EXPECT_EQ(out, c.out) << c.in;
  }
  // A space or parenthesis puts the destination in angle brackets, whereas a tab, a pipe and angle
  // brackets themselves are percent-encoded.
  EXPECT_EQ(encode_link_destination("a b.pdf"), "<a b.pdf>");
  EXPECT_EQ(encode_link_destination("x(1)"), "<x(1)>");
  EXPECT_EQ(encode_link_destination("a\tb"), "a%09b");
  EXPECT_EQ(encode_link_destination("<a|b>"), "%3Ca%7Cb%3E");
  EXPECT_EQ(backtick_fence("a````b", 3), "`````");
  // The second argument is the least length, used when the text has no longer run.
  EXPECT_EQ(backtick_fence("ab", 3), "```");
}

}  // namespace
}  // namespace folivex::render::markdown
