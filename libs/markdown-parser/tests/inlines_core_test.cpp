// Inline parsing core: text runs, breaks, escapes, code spans, math,
// comments, entities and the delimiter extensions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "inlines_harness.h"

namespace {

using mdp::ParserOptions;
using mdp::test::InlineHarness;

// The expected string is in the notation of dump_node. A null configure leaves the default
// options, which is how the tests show a syntax with its switch off.
struct Case {
  std::string input;
  std::string expected;
  std::function<void(ParserOptions&)> configure = nullptr;
};

// A new harness for each case keeps options, reference definitions and parser state from leaking
// into the next one.
void run_cases(const std::vector<Case>& cases, bool positions = false) {
  for (const Case& c : cases) {
    ParserOptions options;
    if (c.configure) c.configure(options);
    InlineHarness harness(options);
    EXPECT_EQ(harness.parse(c.input, positions), c.expected) << "input: " << c.input;
  }
}

TEST(InlineText, RunsBreaksAndEscapes) {
  auto marked = [](ParserOptions& o) { o.mark_escaped_chars = true; };
  // Neighbouring Text nodes are expected as separate pieces, since an escape, an entity or an
  // unused delimiter cuts the run. "&copy" lacks its semicolon, so its "&" becomes a piece of its
  // own.
  run_cases({
      {"a  \nb", R"(Text "a" HardBreak Text "b")"},
      {"a \nb", R"(Text "a" SoftBreak Text "b")"},
      {"a\r\n   b", R"(Text "a" SoftBreak Text "b")"},
      {"a\\\nb", R"(Text "a" HardBreak Text "b")"},
      {"\\*", R"(EscapedChar(Text "*"))", marked},
      // Without the switch an escape is plain text.
      {"\\*", R"(Text "*")"},
      {"\\a", R"(Text "\" Text "a")"},
      {"a\\", R"(Text "a" Text "\")"},
      {"&amp; &copy &#x41;", R"(Text "&" Text " " Text "&" Text "copy " Text "A")"},
  });
}

TEST(InlineText, RunsStopAtAutolinkTriggersOnlyWhereTheyMatter) {
  auto autolink = [](ParserOptions& o) { o.autolink = true; };
  // A "w" or ":" that starts no link must not split the run, so "now is" and "a:b c" remain one
  // Text even with autolinks on.
  run_cases({
      {"now is", R"(Text "now is")", autolink},
      {"see www.x.org", R"(Text "see " Link<http://www.x.org>(Text "www.x.org"))", autolink},
      {"a:b c", R"(Text "a:b c")", autolink},
      {"go http://x.y", R"(Text "go " Link<http://x.y>(Text "http://x.y"))", autolink},
  });
}

TEST(InlinePositions, ColumnsFollowLinesAndBlockIndent) {
  // Columns start at 1 and both ends are inclusive. In "ab  \ncd" the hard break covers the two
  // spaces and the newline, 1:3 to 1:5, and the next line starts again at column 1.
  run_cases(
      {
          {"ab  \ncd", R"(Text "ab"@1:1-1:2 HardBreak@1:3-1:5 Text "cd"@2:1-2:2)"},
          {"a `x\ny` b", R"(Text "a "@1:1-1:2 CodeSpan "x y"@1:3-2:2 Text " b"@2:3-2:4)"},
          {"*a*", R"(Emphasis@1:1-1:3(Text "a"@1:2-1:2))"},
          {"<a\nb='c'> d", R"(HtmlInline "<a
b='c'>"@1:1-2:6 Text " d"@2:7-2:8)"},
      },
      true);

  // Columns of later lines count from the indent the block parser stripped.
  InlineHarness harness;
  const mdp::NodeId block =
      harness.arena().alloc(mdp::NodeKind::Paragraph, std::monostate{}, {{3, 4}, {3, 0}});
  mdp::NodeContent content{"a\nb", {3, 5}};
  mdp::detail::parse_block_inlines(harness.parser(), block, std::move(content));
  EXPECT_EQ(mdp::test::dump_children(harness.arena(), block, true),
            R"(Text "a"@3:4-3:4 SoftBreak@3:5-3:5 Text "b"@4:6-4:6)");
}

TEST(InlineCode, SpansAndBacktickMemo) {
  // One more than the longest run that may open a span.
  const std::string long_run(81, '`');
  // Only a run of the same length closes a span: in "`a``b" the double run does not match the
  // single one, so all of it stays text. Where a closer exists, shorter or longer runs inside are
  // content.
  run_cases({
      {"`a`", R"(CodeSpan "a")"},
      {"`` a`b ``", R"(CodeSpan "a`b")"},
      {"`a``b", R"(Text "`" Text "a" Text "``" Text "b")"},
      {"``a`b``c`", R"(CodeSpan "a`b" Text "c" Text "`")"},
      // Runs longer than 80 are always literal, even with an equal closer.
      {long_run + "a" + long_run, "Text \"" + long_run + "\" Text \"a\" Text \"" + long_run + "\""},
      // The memo must not hide a closer that lies beyond an earlier failed scan.
      {"```a ``b``", R"(Text "```" Text "a " CodeSpan "b")"},
      // A scan for "``" after the full scan passes a single backtick; the
      // later single-backtick span must still close.
      {"``` `` x ` y `` z ` w `", R"(Text "```" Text " " CodeSpan "x ` y" Text " z " CodeSpan "w")"},
  });
}

TEST(InlineMath, DollarBacktickAndBackslashForms) {
  auto dollars = [](ParserOptions& o) { o.dollar_math = true; };
  auto code_math = [](ParserOptions& o) { o.dollar_backtick_math = true; };
  auto backslash = [](ParserOptions& o) { o.backslash_math = true; };
  // A single "$" does not open before a space, and does not close before a digit, so "$a$1" stays
  // text. The "$$" form accepts inner spaces and single dollars. An escaped dollar does not close,
  // and its backslash stays in the literal.
  run_cases({
      {"$a$", R"(Math "a")", dollars},
      {"$a$1", R"(Text "$" Text "a" Text "$" Text "1")", dollars},
      {"$ a$", R"(Text "$" Text " a" Text "$")", dollars},
      {"$a\\$b$", R"(Math "a\$b")", dollars},
      {"$$ x $$", R"(Math display " x ")", dollars},
      {"$$$a$$$", R"(Text "$$$" Text "a" Text "$$$")", dollars},
      {"$$a$b$$", R"(Math display "a$b")", dollars},
      {"$`a+b`$", R"(Math "a+b")", code_math},
      // Without a closer the backtick still opens a code span.
      {"$`a`", R"(Text "$" CodeSpan "a")", code_math},
      {"$a$", R"(Text "$a$")"},
      {"\\(x\\) \\[y\\]", R"(Math "x" Text " " Math display "y")", backslash},
      {"\\(\\)", R"x(Text "(" Text ")")x", backslash},
  });
}

TEST(InlineComments, PercentPairsOnOneLine) {
  auto percent = [](ParserOptions& o) { o.percent_comments = true; };
  // Without a closing pair on the same line each "%" comes out as its own Text. With the switch
  // off "%" does not interrupt a run, hence the single Text in the last case.
  run_cases({
      {"a%%note%%b", R"(Text "a" Comment "note" Text "b")", percent},
      {"%%a\n%%", R"(Text "%" Text "%" Text "a" SoftBreak Text "%" Text "%")", percent},
      {"5% off", R"(Text "5" Text "%" Text " off")", percent},
      {"%%a%%", R"(Text "%%a%%")"},
  });
}

// The same input is run under different switches because the extensions share characters. "~a~" is
// a strikethrough when only that switch is on, but a subscript once both are. "~~a~~" with
// subscript alone matches as a pair without a meaning and becomes a LiteralDelimiter that keeps
// its marks.
TEST(InlineDelimiters, ExtensionsMatchByTheirOwnRules) {
  auto strike = [](ParserOptions& o) { o.strikethrough = true; };
  auto sub = [](ParserOptions& o) { o.subscript = true; };
  auto strike_sub = [](ParserOptions& o) { o.strikethrough = o.subscript = true; };
  auto highlight = [](ParserOptions& o) { o.highlight = true; };
  auto insert = [](ParserOptions& o) { o.insert = true; };
  auto spoiler = [](ParserOptions& o) { o.spoiler = true; };
  auto superscript = [](ParserOptions& o) { o.superscript = true; };
  auto underline = [](ParserOptions& o) { o.underline = true; };
  // Opener and closer must have equal length here, so "~~a~" stays text. Runs of three "~" or "+"
  // and a single "=" are no delimiters and stay within one Text.
  run_cases({
      {"~~a~", R"(Text "~~" Text "a" Text "~")", strike},
      {"~a~", R"(Strikethrough(Text "a"))", strike},
      {"~~a~~", R"(Strikethrough(Text "a"))", strike},
      {"~~~a~~~", R"(Text "~~~a~~~")", strike},
      {"~a~", R"(Subscript(Text "a"))", strike_sub},
      {"~~a~~", R"(Strikethrough(Text "a"))", strike_sub},
      {"~~a~~", R"(LiteralDelimiter "~~"(Text "a"))", sub},
      {"==a==", R"(Highlight(Text "a"))", highlight},
      {"=a=", R"(Text "=a=")", highlight},
      {"+++a+++", R"(Text "+++a+++")", insert},
      {"++a++", R"(Insert(Text "a"))", insert},
      {"|a|", R"(LiteralDelimiter "|"(Text "a"))", spoiler},
      {"||a||", R"(Spoiler(Text "a"))", spoiler},
      {"2^10^", R"(Text "2" Superscript(Text "10"))", superscript},
      {"__a__", R"(Underline(Text "a"))", underline},
      {"__a__", R"(Strong(Text "a"))"},
      {"***a***", R"(Emphasis(Strong(Text "a")))"},
      {"*a **b** c*", R"(Emphasis(Text "a " Strong(Text "b") Text " c"))"},
      {"**~~==a==~~**", R"(Strong(Strikethrough(Highlight(Text "a"))))",
       [](ParserOptions& o) { o.strikethrough = o.highlight = true; }},
  });
}

// The first "**" stands between a letter and an opening bracket, which is punctuation, so by the
// CommonMark flanking rules it cannot open. The second is the mirror image and cannot close. With
// the switch the wide neighbours count as boundaries and both work.
TEST(InlineDelimiters, WideCharactersCountAsBoundaries) {
  auto wide = [](ParserOptions& o) { o.wide_char_emphasis = true; };
  // "**" between a closing punctuation mark and a CJK character.
  const std::string input =
      "\xE6\x97\xA5**\xE3\x80\x8C"
      "a"
      "\xE3\x80\x8D**\xE6\x97\xA5";
  ParserOptions plain;
  InlineHarness without(plain);
  // Searching for the node name keeps the check independent of how the rest of the text is split.
  EXPECT_EQ(without.parse(input).find("Strong"), std::string::npos);
  ParserOptions with;
  wide(with);
  InlineHarness harness(with);
  EXPECT_NE(harness.parse(input).find("Strong"), std::string::npos);
}

// Without "|" the one part serves as both destination and text. With it, the switch decides which
// side is the destination. Escapes are resolved in the destination, giving "a*b", while the text
// keeps its three pieces. A leading "!" is absorbed and gives the same node kind.
TEST(InlineDoubleBrackets, LinkTextAndDestinationByTheSwitches) {
  auto normal = [](ParserOptions& o) { o.double_bracket_links = true; };
  auto reversed = [](ParserOptions& o) { o.double_bracket_links_reversed = true; };
  run_cases({
      {"[[Page]]", R"(DoubleBracketLink<Page>(Text "Page"))", normal},
      {"[[dest|shown]]", R"(DoubleBracketLink<dest>(Text "shown"))", normal},
      {"[[shown|dest]]", R"(DoubleBracketLink<dest>(Text "shown"))", reversed},
      {"![[pic.png]]", R"(DoubleBracketLink<pic.png>(Text "pic.png"))", normal},
      {"[[a\\*b]]", R"(DoubleBracketLink<a*b>(Text "a" Text "*" Text "b"))", normal},
      // Brackets with no "]" after them are one text.
      {"[[open", R"(Text "[[" Text "open")", normal},
  });
}

}  // namespace
