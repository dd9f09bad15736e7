// Journey/timeline trivia and accessibility helpers, generic markers, and
// the shared text-line helpers.
#include <gtest/gtest.h>

#include "svg/text_lines.h"
#include "text/generic.h"
#include "util/journey_lexer.h"

namespace orvane {
namespace {

TEST(JourneyLexer, TriviaSkipping) {
  struct Case {
    std::string_view src;
    std::size_t pos, expected;
  };
  // The result is the offset where skipping stops. A comment ends before its line feed: in the
  // first case "%%" starts at 2 and the feed is at 6. A feed at the very start is not skipped by
  // itself ("\nx" gives 0), but one character right before "%%" is passed over with the comment,
  // as the "a" of the third case.
  const Case cases[] = {
      {"  %% c\nx", 0, 6},
      {"%{x", 0, 0},
      {"a%% c\nx", 0, 5},
      {" \n\nword", 0, 3},
      {"\nx", 0, 0},
      {"}x", 0, 0},
      {"# c\nx", 0, 3},
      {"% c", 0, 3},
      // A line feed right before "%%" is passed over with the comment (it
      // once stopped there and the caller looped forever).
      {"\n%% c\nx", 0, 5},
      {"\n%% c", 0, 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(util::skip_lexer_trivia(c.src, c.src.size(), c.pos), c.expected) << c.src;
}

TEST(JourneyLexer, AccessibilityStatements) {
  util::TokenList t;
  std::string_view src = "ACCTITLE: word\nrest";
  // The last argument is the kind of the first token, and the text gets the next one, 7. The
  // result 14 is 10 characters for the keyword, colon and blank plus 4 for "word", so the line
  // feed is left unread.
  EXPECT_EQ(util::lex_acc_statement(src, src.size(), 0, t, 6), 14u);
  ASSERT_EQ(t.kinds.size(), 2u);
  EXPECT_EQ(t.texts[0], "ACCTITLE: ");
  EXPECT_EQ(t.kinds[0], 6);
  EXPECT_EQ(t.texts[1], "word");
  EXPECT_EQ(t.kinds[1], 7);
  util::TokenList b;
  src = "accTitle {x}";
  // 0 means no match: accTitle is not accepted with braces, unlike accDescr.
  EXPECT_EQ(util::lex_acc_statement(src, src.size(), 0, b, 6), 0u);
  src = "accDescr {\nline one\nline two}";
  // A closed block gives a single token with the trimmed text, here of kind 12 for a base of 8.
  EXPECT_EQ(util::lex_acc_statement(src, src.size(), 0, b, 8), src.size());
  ASSERT_EQ(b.kinds.size(), 1u);
  EXPECT_EQ(b.texts[0], "line one\nline two");
  EXPECT_EQ(b.kinds[0], 12);
  util::TokenList open;
  src = "accDescr { abc";
  // Without a closing brace the rest of the source is consumed, and an empty second token follows
  // the text.
  EXPECT_EQ(util::lex_acc_statement(src, src.size(), 0, open, 8), src.size());
  ASSERT_EQ(open.kinds.size(), 2u);
  EXPECT_EQ(open.texts[0], "abc");
  EXPECT_EQ(open.texts[1], "");
}

TEST(GenericMarkers, TildesBecomeAngleBrackets) {
  struct Case {
    std::string_view in, out;
  };
  // Tildes pair up from the outside in: of the four in "List~List~int~~" the first goes with the
  // last. An odd one out stays as it is, so "~T~~" keeps its leading tilde and turns the other two
  // into "<>".
  const Case cases[] = {{"List~int~", "List<int>"},
                        {"Map~K,V~", "Map<K,V>"},
                        {"List~List~int~~", "List<List<int>>"},
                        {"a~b", "a~b"},
                        {"~T~~", "~T<>"},
                        {"A,B~C", "A,B~C"},
                        {"plain", "plain"},
                        {"f~a~, g~b~", "f<a>, g<b>"}};
  for (const auto& c : cases) EXPECT_EQ(text::expand_generic_markers(c.in), c.out) << c.in;
}

TEST(GenericMarkers, AccDescrToken) {
  // The calls share flag. The unclosed block sets it to 1, and the calls after that run with it
  // set, so their order matters.
  std::uint64_t flag = 0;
  EXPECT_EQ(text::match_acc_descr_token("accDescr: text %% note", 0, flag), 15u);
  EXPECT_EQ(text::match_acc_descr_token("accDescr {\n a\n b\n} x", 0, flag), 18u);
  EXPECT_FALSE(text::match_acc_descr_token("accDescr { open", 0, flag));
  EXPECT_EQ(flag, 1u);
  EXPECT_FALSE(text::match_acc_descr_token("accDescr {x}", 0, flag));
  EXPECT_FALSE(text::match_acc_descr_token("accdescr: x", 0, flag));
}

// Puts each line in brackets and adds "/style" to runs with a style other than 0: "[ab/1c]" is one
// line with "ab" in style 1 and "c" in style 0.
std::string lines_of(const text::TextMetrics& m) {
  std::string s;
  for (const auto& l : m.lines) {
    s += "[";
    for (const auto& r : l) s += r.text + (r.style ? "/" + std::to_string(r.style) : "");
    s += "]";
  }
  return s;
}

TEST(TextLines, PlainWrappedLines) {
  EXPECT_TRUE(svg::layout_text_lines("", 0, 10, 40).lines.empty());
  EXPECT_EQ(lines_of(svg::layout_text_lines("\n", 0, 10, 40)), "[][]");
  EXPECT_EQ(lines_of(svg::layout_text_lines("abcd efgh", 0, 10, 40)), "[abcd][efgh]");
  // At half the width a four-letter word no longer fits, so it is broken inside: "abcd" becomes
  // "abc" and "d".
  EXPECT_EQ(lines_of(svg::layout_text_lines("abcd efgh", 0, 10, 20)), "[abc][d][efg][h]");
  EXPECT_EQ(lines_of(svg::layout_text_lines("  ab", 0, 10, 400)), "[  ab]");
}

TEST(TextLines, RewrapKeepsRunsTogether) {
  text::TextMetrics m;
  m.font_size = 10;
  m.line_height = 15;
  // The run widths 12 and 6 add up to the line's 18. That fits into 100, but at 12 only the first
  // run does, and two lines of 15 make the height 30.
  m.lines = {{text::LabelRun{"ab", {}, 12, 1}, text::LabelRun{"c", {}, 6, 0}}};
  m.line_widths = {18};
  m.width = 18;
  m.height = 15;
  EXPECT_EQ(lines_of(svg::rewrap_text_metrics(m, 100)), "[ab/1c]");
  const text::TextMetrics r = svg::rewrap_text_metrics(m, 12);
  EXPECT_EQ(lines_of(r), "[ab/1][c]");
  EXPECT_EQ(r.height, 30);
}

TEST(TextLines, StyledTextAndPlainLabels) {
  text::TextMetrics bold = svg::layout_text_lines("ab", 1, 10, 100);
  EXPECT_EQ(svg::write_styled_text(bold, " class=\"t\"", 5, 10),
            "<text class=\"t\" font-weight=\"var(--_w)\" x=\"5\" y=\"21\" text-anchor=\"start\" "
            "xml:space=\"preserve\">ab</text>");
  // A plain label shows tags and icon names literally; only a br tag has an effect, as a line
  // break.
  EXPECT_EQ(lines_of(svg::layout_plain_label("<b>x</b> fa:fa-user", 0, 10, 400)), "[<b>x</b> fa:fa-user]");
  EXPECT_EQ(lines_of(svg::layout_plain_label("a<br/>b", 0, 10, 400)), "[a][b]");
  EXPECT_TRUE(svg::match_br_tag("<BR >", 0));
  EXPECT_TRUE(svg::match_br_tag("<br />", 0));
  EXPECT_TRUE(svg::match_br_tag("<br/>", 0));
  EXPECT_FALSE(svg::match_br_tag("<b>", 0));
  EXPECT_FALSE(svg::match_br_tag("<br", 0));
  EXPECT_EQ(lines_of(svg::period_text_lines("abcdefghij", 0, 10, 30)), "[abcde][fghij]");
  EXPECT_EQ(svg::period_text_lines("&amp;&amp;&amp;", 0, 10, 400).lines.size(), 1u);
  // An entity counts as one character, so the four split two and two with no break inside an
  // entity.
  EXPECT_EQ(lines_of(svg::period_text_lines("&lt;&lt;&lt;&lt;", 0, 10, 12)), "[<<][<<]");
}

}  // namespace
}  // namespace orvane
