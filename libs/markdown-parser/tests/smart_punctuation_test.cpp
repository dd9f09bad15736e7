// Smart punctuation: quotes, dashes, ellipses and guillemets, on and off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown_parser/markdown_parser.h"
#include "support/html_renderer.h"

namespace {

// Parses and renders with the default options apart from `smart`, so differences between two calls
// on one text come from that switch.
std::string render(const std::string& text, bool smart) {
  mdp::ParserOptions options;
  options.smart = smart;
  mdp::NodeArena arena;
  const mdp::NodeId root = mdp::parse_markdown_document(arena, text, options);
  return mdp::test::render_commonmark_html(arena, root);
}

struct Case {
  std::string input;
  std::string smart;  // the paragraph's HTML text with `smart` on
};

TEST(SmartPunctuation, ReplacesQuotesDashesEllipsesAndGuillemets) {
  // A run of dashes is used up completely: 5 split into 3 + 2, 7 into 3 + 2 + 2, and 10 into five
  // pairs rather than a mix. Dots are taken in threes from the left and the rest stays, so five
  // give an ellipsis and two dots.
  const std::vector<Case> cases = {
      {"a--b", "a\u2013b"},
      {"a---b", "a\u2014b"},
      {"a----b", "a\u2013\u2013b"},
      {"a-----b", "a\u2014\u2013b"},
      {"a-------b", "a\u2014\u2013\u2013b"},
      {"a----------b", "a\u2013\u2013\u2013\u2013\u2013b"},
      {"a-b", "a-b"},
      {"....", "\u2026."},
      {".....", "\u2026.."},
      {"\"a\"", "\u201Ca\u201D"},
      {"'a'", "\u2018a\u2019"},
      {"don't", "don\u2019t"},
      {"(\"a\")", "(\u201Ca\u201D)"},
      {"\"a 'b' c\"", "\u201Ca \u2018b\u2019 c\u201D"},
      {"a << b >> c", "a \u00AB b \u00BB c"},
      {"*\"a\"*", "<em>\u201Ca\u201D</em>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render(c.input, true), "<p>" + c.smart + "</p>\n") << c.input;
    // With the switch off every input stays as written.
    std::string escaped;
    // The renderer escapes quotes and angle brackets, so the expected text must be escaped the
    // same way.
    mdp::test::append_escaped_html(escaped, c.input);
    // The row that starts with "*" is left out because emphasis is still parsed with the switch
    // off, so its output would not be the escaped input.
    if (c.input.front() != '*') {
      EXPECT_EQ(render(c.input, false), "<p>" + escaped + "</p>\n") << c.input;
    }
  }
}

}  // namespace
