// Links, images, references, footnote references and inline footnotes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "inlines_harness.h"
#include "strings/strings.h"

namespace {

using mdp::LinkKind;
using mdp::NodeId;
using mdp::NodeKind;
using mdp::ParserOptions;
using mdp::test::InlineHarness;

struct Case {
  std::string input;
  std::string expected;
};

// All cases share the caller's harness, so definitions made beforehand apply to each of them, and
// nodes of earlier cases stay in the arena without showing in the dump.
void expect_trees(InlineHarness& harness, const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(harness.parse(c.input), c.expected) << "input: " << c.input;
}

TEST(InlineLinks, DestinationsTitlesAndNesting) {
  InlineHarness harness;
  // Unescaped parentheses in a bare destination may nest 32 deep. With 33 there must be no link at
  // all, which the last check of this test covers.
  const std::string open32 = std::string(32, '(') + "x" + std::string(32, ')');
  const std::string open33 = std::string(33, '(') + "x" + std::string(33, ')');
  // A link cannot contain a link, so in "[a [b](u) c](v)" the inner one wins and the outer
  // brackets stay text, while an image inside a link is allowed. Brackets bind tighter than
  // emphasis: in "*[a*](u)" the "*" inside the link text cannot pair with the one outside.
  expect_trees(
      harness,
      {
          {"[a]( <b c> )", R"x(Link<b c>(Text "a"))x"},
          {"[a](<b>c)", R"x(Text "[" Text "a" Text "]" Text "(" HtmlInline "<b>" Text "c)")x"},
          {"[x]()", R"x(Link<>(Text "x"))x"},
          {"[a](/u \"t\")", R"x(Link</u|t>(Text "a"))x"},
          {"[a](/u 'it''s')", R"x(Text "[" Text "a" Text "]" Text "(/u 'it''s')")x"},
          {"[a](" + open32 + ")", "Link<" + open32 + ">(Text \"a\")"},
          {"[![img](u)](v)", R"x(Link<v>(Image<u>(Text "img")))x"},
          {"[a [b](u) c](v)", R"x(Text "[" Text "a " Link<u>(Text "b") Text " c" Text "]" Text "(v)")x"},
          // A link closed after an unmatched inner bracket still cannot hold a link.
          {"[a [b](u) [d] e](v)",
           R"x(Text "[" Text "a " Link<u>(Text "b") Text " " Text "[" Text "d" Text "]" Text " e" Text "]" Text "(v)")x"},
          {"*[a*](u)", R"x(Text "*" Link<u>(Text "a" Text "*"))x"},
          {"[*a](u)*", R"x(Link<u>(Text "*" Text "a") Text "*")x"},
      });
  EXPECT_EQ(harness.parse("[a](" + open33 + ")").find("Link"), std::string::npos);
}

TEST(InlineLinks, TitleOnTheNextLineEndsTheLinkAtItsDestination) {
  InlineHarness harness;
  // The title is still read, but the span stops at column 6, the "u" of the destination. On one
  // line it runs to the closing parenthesis at column 7.
  EXPECT_EQ(harness.parse("[a](/u\n\"t\")", true), R"x(Link</u|t>@1:1-1:6(Text "a"@1:2-1:2))x");
  EXPECT_EQ(harness.parse("[a](/u)", true), R"x(Link</u>@1:1-1:7(Text "a"@1:2-1:2))x");
}

// Looks only at direct children, so a link inside emphasis is not found. Null means none. The
// pointer refers into the arena, and callers use it before the next parse.
const mdp::LinkData* first_link(const mdp::NodeArena& arena, NodeId block) {
  for (NodeId c = arena[block].first_child; c != mdp::kNoNode; c = arena[c].next_sibling)
    if (arena[c].kind == NodeKind::Link || arena[c].kind == NodeKind::Image) return &arena[c].link();
  return nullptr;
}

TEST(InlineReferences, FormsLabelsAndKinds) {
  InlineHarness harness;
  harness.define("foo", "/f", "T");
  struct KindCase {
    std::string input;
    // An empty kind means the input must give no link.
    std::optional<LinkKind> kind;
  };
  const std::string label1000 = std::string(998, 'x') + "\\!";  // 1000 counted bytes
  // The map is filled directly here, so the key has to be normalised the way a lookup would do it.
  harness.define(mdp::detail::normalise_reference_label(label1000, true), "/long");
  // Matching ignores case and outer spaces, so " FOO " finds "foo". A blank second label counts as
  // collapsed and falls back to the first. In "[[foo]]" the inner pair is the reference and the
  // outer brackets stay text.
  const std::vector<KindCase> cases = {
      {"[foo]", LinkKind::Shortcut},
      {"[Foo][]", LinkKind::Collapsed},
      {"[foo][ ]", LinkKind::Collapsed},
      {"[x][ FOO ]", LinkKind::Full},
      {"[x](/i)", LinkKind::Inline},
      {"[x][" + label1000 + "]", LinkKind::Full},
      {"[x][" + label1000 + "y]", std::nullopt},
      {"[bar]", std::nullopt},
      {"[x][bar]", std::nullopt},
      {"[[foo]]", LinkKind::Shortcut},
  };
  for (const KindCase& c : cases) {
    const NodeId block = harness.parse_block(c.input);
    const mdp::LinkData* link = first_link(harness.arena(), block);
    if (!c.kind) {
      EXPECT_EQ(link, nullptr) << c.input;
      continue;
    }
    ASSERT_NE(link, nullptr) << c.input;
    EXPECT_EQ(link->reference_kind, *c.kind) << c.input;
  }
  const NodeId block = harness.parse_block("[foo]");
  EXPECT_EQ(first_link(harness.arena(), block)->url, "/f");
  EXPECT_EQ(first_link(harness.arena(), block)->title, "T");
}

TEST(InlineReferences, ExpansionBudgetMakesLaterUsesLiteral) {
  InlineHarness harness;
  // Each use costs the length of URL and title, 30 + 10 = 40 bytes. Twelve uses spend 480, and a
  // thirteenth would reach 520, over the limit of 500.
  harness.parser().references.expansion_budget = 500;
  harness.define("a", std::string(30, 'u'), std::string(10, 't'));
  std::string text;
  for (int i = 0; i < 13; ++i) text += "[a] ";
  const NodeId block = harness.parse_block(text);
  int links = 0;
  for (NodeId c = harness.arena()[block].first_child; c != mdp::kNoNode; c = harness.arena()[c].next_sibling)
    links += harness.arena()[c].kind == NodeKind::Link;
  EXPECT_EQ(links, 12);
  // The refused use is not charged, so the total stays at 12 * 40.
  EXPECT_EQ(harness.parser().references.expansion_spent, 480u);
}

TEST(InlineReferences, MissingLabelsGoToTheResolver) {
  ParserOptions options;
  // The resolver keeps a reference to this list, so it is declared before the harness and outlives
  // it.
  std::vector<std::string> asked;
  options.missing_reference_resolver = [&](std::string_view normalised, std::string_view written) {
    asked.push_back(std::string(normalised) + "|" + std::string(written));
    return std::optional<mdp::ReferenceTarget>(mdp::ReferenceTarget{"/r", "", std::nullopt});
  };
  InlineHarness harness(options);
  EXPECT_EQ(harness.parse("[Some  Label]"), R"x(Link</r>(Text "Some  Label"))x");
  // The resolver gets the label twice, lowercased with its inner spaces collapsed, and as written.
  // The single entry also shows that it was asked just once.
  EXPECT_EQ(asked, std::vector<std::string>{"some label|Some  Label"});
}

TEST(InlineLinks, BlankLinkTextStaysLiteralWithTheSwitch) {
  ParserOptions options;
  // Affects links only: an image with blank text is still built.
  options.literal_blank_links = true;
  InlineHarness harness(options);
  expect_trees(harness, {
                            {"[ ](u)", R"x(Text "[" Text " " Text "]" Text "(u)")x"},
                            {"[](u)", R"x(Text "[" Text "]" Text "(u)")x"},
                            {"![ ](u)", R"x(Image<u>(Text " "))x"},
                            {"[a](u)", R"x(Link<u>(Text "a"))x"},
                        });
}

TEST(InlineFootnotes, BracketedReferences) {
  ParserOptions options;
  options.footnotes = true;
  InlineHarness harness(options);
  // A name must be non-empty and stay on one line, and it is taken raw, so "*a*" gives no
  // emphasis. A following "[b]" is not read as a label of the footnote.
  expect_trees(harness, {
                            {"[^note]", R"x(FootnoteReference "note")x"},
                            {"[^]", R"x(Text "[" Text "^" Text "]")x"},
                            {"[^no\nte]", R"x(Text "[" Text "^no" SoftBreak Text "te" Text "]")x"},
                            {"[^a][b]", R"x(FootnoteReference "a" Text "[" Text "b" Text "]")x"},
                            {"![^a]", R"x(Text "!" FootnoteReference "a")x"},
                            {"[^*a*]", R"x(FootnoteReference "*a*")x"},
                        });
  const NodeId block = harness.parse_block("x [^ab]");
  const mdp::Node& ref = harness.arena()[harness.arena()[block].last_child];
  ASSERT_EQ(ref.kind, NodeKind::FootnoteReference);
  ASSERT_EQ(ref.footnote_reference().footnote_texts.size(), 1u);
  EXPECT_EQ(ref.footnote_reference().footnote_texts[0].text, "^ab");
  // The width covers "^ab" without the brackets, while the span from 3 to 7 includes them.
  EXPECT_EQ(ref.footnote_reference().footnote_texts[0].width, 3u);
  EXPECT_EQ(ref.span.start.column, 3u);
  EXPECT_EQ(ref.span.end.column, 7u);
}

TEST(InlineFootnotes, CaretFootnotesAreNumberedInCreationOrder) {
  ParserOptions options;
  options.footnotes = true;
  options.caret_footnotes = true;
  // The cases below share this harness on purpose and depend on their order, because the numbering
  // continues from one parse to the next.
  InlineHarness harness(options);
  EXPECT_EQ(harness.parse("a^[text *b*]"), R"x(Text "a" FootnoteReference "__inline_0")x");
  EXPECT_EQ(harness.parse("^[ ]"), R"x(Text "^" Text "[" Text " " Text "]")x");
  // The number is 2 although this is only the second footnote: the blank "^[ ]" before it used up
  // 1 without leaving a definition. The empty "^[]" after it uses none, so the next footnote gets
  // 3.
  EXPECT_EQ(harness.parse("^[x [y] z]"), R"x(FootnoteReference "__inline_2")x");
  EXPECT_EQ(harness.parse("^[]"), R"x(Text "^" Text "[" Text "]")x");
  // The escaped bracket does not close the note, so its text is "a]b" and the rest of the line
  // stays outside.
  EXPECT_EQ(harness.parse("^[a\\]b] c]"), R"x(FootnoteReference "__inline_3" Text " c" Text "]")x");
  // An unclosed "^[" leaves an open bracket, inside which "^" is plain text.
  EXPECT_EQ(harness.parse("^[a ^[b] c"),
            R"x(Text "^" Text "[" Text "a ^" Text "[" Text "b" Text "]" Text " c")x");

  // Indices follow creation and not the number in the name, so entry 1 is "__inline_2". This
  // reference and the arena's are dead after the reset below.
  const auto& definitions = harness.parser().inline_footnote_definitions;
  ASSERT_EQ(definitions.size(), 3u);
  const mdp::NodeArena& arena = harness.arena();
  EXPECT_EQ(arena[definitions[0]].footnote_definition().name, "__inline_0");
  EXPECT_EQ(mdp::test::dump_children(arena, definitions[0]),
            R"x(Paragraph(Text "text " Emphasis(Text "b")))x");
  EXPECT_EQ(mdp::test::dump_children(arena, definitions[1]),
            R"x(Paragraph(Text "x " Text "[" Text "y" Text "]" Text " z"))x");
  EXPECT_EQ(mdp::test::dump_children(arena, definitions[2]), R"x(Paragraph(Text "a" Text "]" Text "b"))x");

  // Nesting stops at the fifth level: there "^[" is plain text.
  harness.reset();
  // Nested notes are added to the same list as outer ones, so six openers leave five definitions.
  harness.parse("^[1 ^[2 ^[3 ^[4 ^[5 ^[6]]]]]]");
  EXPECT_EQ(harness.parser().inline_footnote_definitions.size(), 5u);
}

}  // namespace
