// Autolinks (angle-bracket and extended), raw inline HTML and its
// exhaustion rules.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "inlines_harness.h"
#include "parser/autolink/autolink.h"

namespace {

using mdp::ParserOptions;
using mdp::test::InlineHarness;

// Checks inline parsing of links and raw HTML by comparing a compact text dump of the parsed tree
// with an expected string. Most tests set ParserOptions, build a harness from them and pass input
// and dump pairs to a shared loop. The e-mail test instead calls the matcher directly and checks
// byte offsets, and one assertion reads a node's payload from the harness arena. Adjacent Text
// nodes stay separate in the dumps, so the strings also pin where the scanner stopped.
struct Case {
  std::string input;
  std::string expected;
};

// One harness serves the whole list, so a later case also fails if state leaks from an earlier
// parse. EXPECT_EQ lets the remaining cases run after a mismatch, and the input is printed because
// the table rows have no names.
void expect_trees(InlineHarness& harness, const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(harness.parse(c.input), c.expected) << "input: " << c.input;
}

TEST(ExtendedAutolinks, WwwAndSchemeUrls) {
  ParserOptions options;
  options.autolink = true;
  InlineHarness harness(options);
  expect_trees(harness,
               {
                   {"Visit www.example.com.",
                    R"x(Text "Visit " Link<http://www.example.com>(Text "www.example.com") Text ".")x"},
                   {"(www.a.org/x)", R"x(Text "(" Link<http://www.a.org/x>(Text "www.a.org/x") Text ")")x"},
                   {"www.a.org/p(q)", R"x(Link<http://www.a.org/p(q)>(Text "www.a.org/p(q)"))x"},
                   {"www.a_b.c_d.org", R"x(Text "w" Text "w" Text "w" Text ".a_b.c_d.org")x"},
                   {"awww.a.org", R"x(Text "a" Text "w" Text "w" Text "w" Text ".a.org")x"},
                   {"www.a.org&amp;", R"x(Link<http://www.a.org>(Text "www.a.org") Text "&")x"},
                   {"www.a.org&hl;", R"x(Link<http://www.a.org>(Text "www.a.org") Text "&" Text "hl;")x"},
                   {"see HTTPS://A.b/c", R"x(Text "see " Link<HTTPS://A.b/c>(Text "HTTPS://A.b/c"))x"},
                   {"gopher://a.b", R"x(Text "gopher" Text ":" Text "//a.b")x"},
                   {"x http://a.b<c", R"x(Text "x " Link<http://a.b>(Text "http://a.b") Text "<" Text "c")x"},
                   // Inside the text of a possible link the addresses stay text.
                   {"[see http://a.b](u)", R"x(Link<u>(Text "see http" Text ":" Text "//a.b"))x"},
               });

  ParserOptions lenient = options;
  lenient.lenient_autolinks = true;
  InlineHarness relaxed(lenient);
  // The space and "x" after the address in the second row matter: they keep it from touching "](",
  // so a link nested in the Markdown link is expected.
  expect_trees(relaxed, {
                            {"gopher://a.b", R"x(Link<gopher://a.b>(Text "gopher://a.b"))x"},
                            {"[see http://a.b x](u)",
                             R"x(Link<u>(Text "see " Link<http://a.b>(Text "http://a.b") Text " x"))x"},
                            // An address that runs into "](" is the text of a Markdown link.
                            {"[http://a.b](u)", R"x(Link<u>(Text "http" Text ":" Text "//a.b"))x"},
                        });
}

// A final "." is left out of the match, but a final "_" or "-" rejects the address altogether, as
// does a domain without a dot. With two "@" signs the match starts after the first one.
TEST(ExtendedAutolinks, EmailAddressesInText) {
  struct EmailCase {
    std::string text;
    std::optional<std::string> link;  // the matched text
    // Gains "mailto:" only when the text has no scheme of its own. Rows without a link leave it
    // empty, and it is not compared for them.
    std::string url;
  };
  const std::vector<EmailCase> cases = {
      {"write to a.b-c_d+e@example.com now", "a.b-c_d+e@example.com", "mailto:a.b-c_d+e@example.com"},
      {"x@example.com.", "x@example.com", "mailto:x@example.com"},
      {"mailto:x@example.com", "mailto:x@example.com", "mailto:x@example.com"},
      {"xmpp:x@example.com/res", "xmpp:x@example.com/res", "xmpp:x@example.com/res"},
      {"x@localhost", std::nullopt, ""},
      {"x@example.com_", std::nullopt, ""},
      {"x@example.com-", std::nullopt, ""},
      {"@example.com", std::nullopt, ""},
      {"a@b@example.com", "b@example.com", "mailto:b@example.com"},
  };
  for (const EmailCase& c : cases) {
    auto match = mdp::detail::find_email_autolink(c.text, 0, false);
    if (!c.link) {
      EXPECT_FALSE(match) << c.text;
      // Skips the checks below, which read through the match and need one to exist.
      continue;
    }
    // Fatal on purpose, since the next lines dereference the match.
    ASSERT_TRUE(match) << c.text;
    EXPECT_EQ(c.text.substr(match->start, match->end - match->start), *c.link) << c.text;
    EXPECT_EQ(match->url, c.url) << c.text;
  }
}

// The scan stops at ":", when "http" has already been read as plain text. Those four letters must
// move into the link, and the preceding Text node must shrink in both content and span.
TEST(ExtendedAutolinks, SchemeLettersAreTakenBackFromTheTextBefore) {
  ParserOptions options;
  options.autolink = true;
  InlineHarness harness(options);
  // The second argument adds positions with inclusive columns: "go to " takes 1 to 6, the ten-byte
  // address 7 to 16 and " now" 17 to 20.
  EXPECT_EQ(
      harness.parse("go to http://a.b now", true),
      R"x(Text "go to "@1:1-1:6 Link<http://a.b>@1:7-1:16(Text "http://a.b"@1:7-1:16) Text " now"@1:17-1:20)x");
}

// A scheme needs at least two characters, so "<a1:x>" is a link and "<a:x>" is text. A failed "<"
// becomes a Text node of its own and scanning resumes right after it.
TEST(AngleBrackets, AutolinksRawHtmlAndGuillemets) {
  InlineHarness harness;
  expect_trees(harness, {
                            {"<https://a.b/c?d>", R"x(Link<https://a.b/c?d>(Text "https://a.b/c?d"))x"},
                            {"<a1:x>", R"x(Link<a1:x>(Text "a1:x"))x"},
                            {"<a:x>", R"x(Text "<" Text "a:x>")x"},
                            {"<me@example.com>", R"x(Link<mailto:me@example.com>(Text "me@example.com"))x"},
                            {"a <b class=\"c\"> d", R"x(Text "a " HtmlInline "<b class="c">" Text " d")x"},
                            {"</b>", R"x(HtmlInline "</b>")x"},
                            {"<!-->", R"x(HtmlInline "<!-->")x"},
                            {"<!--->", R"x(HtmlInline "<!--->")x"},
                            {"<!-- a -- b -->", R"x(HtmlInline "<!-- a -- b -->")x"},
                            {"<?php x ?>", R"x(HtmlInline "<?php x ?>")x"},
                            {"<![CDATA[x]]>", R"x(HtmlInline "<![CDATA[x]]>")x"},
                            {"<!DOCTYPE html>", R"x(HtmlInline "<!DOCTYPE html>")x"},
                            {"<!DOCTYPE>", R"x(Text "<" Text "!" Text "DOCTYPE>")x"},
                            {"a << b >> c", R"x(Text "a " Text "<" Text "<" Text " b >> c")x"},
                        });
  // The dump shows a link's URL but not its kind, so the node is read from the arena. The block is
  // the parent, and the link is its first child.
  const mdp::NodeId block = harness.parse_block("<https://a.b>");
  EXPECT_EQ(harness.arena()[harness.arena()[block].first_child].link().reference_kind,
            mdp::LinkKind::Autolink);

  // Without this switch each "<" is a separate node and ">>" stays within ordinary text, as in the
  // last row above. With it, each pair becomes a single guillemet node.
  ParserOptions smart;
  smart.smart = true;
  InlineHarness typographic(smart);
  EXPECT_EQ(typographic.parse("a << b >> c"), R"x(Text "a " Text "«" Text " b " Text "»" Text " c")x");
}

TEST(AngleBrackets, UnclosedConstructsAreNotRescanned) {
  InlineHarness harness;
  // After an unclosed comment no "<!" form is raw HTML in this text, but a
  // processing instruction still is.
  EXPECT_EQ(
      harness.parse("<!--x <!DOCTYPE html> <?php ?>"),
      R"x(Text "<" Text "!" Text "--x " Text "<" Text "!" Text "DOCTYPE html> " HtmlInline "<?php ?>")x");
  // The first "?>" closes the first opener, so the second "<?" is merely content of the same
  // HtmlInline.
  EXPECT_EQ(harness.parse("<?a <?b ?>"), R"x(HtmlInline "<?a <?b ?>")x");
  // With no "?>" anywhere, both openers fall back to text.
  EXPECT_EQ(harness.parse("<? <?"), R"x(Text "<" Text "? " Text "<" Text "?")x");
}

}  // namespace
