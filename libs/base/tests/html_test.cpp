/*
 * Compares the output of append_html_escaped with exact bytes in Html, HtmlApostrophe and Xml
 * modes, covering entities, control characters and noncharacters.
 */
#include "base/html.h"

#include <gtest/gtest.h>

namespace ostrel::base {
namespace {

TEST(HtmlEscape, EachModeEscapesItsSet) {
  // Xml mode is expected to drop 0x01, 0x0B, 0x1F and 0x7F but keep tab, newline and carriage
  // return; the other two modes keep them all.
  const std::string_view input = "a&b<c>d\"e'f\tg\nh\ri\x01j\x0Bk\x1Fl\x7Fm\xC3\xA9";
  struct Case {
    EscapeMode mode;
    std::string_view expected;
  } cases[] = {
      {EscapeMode::Html, "a&amp;b&lt;c&gt;d&quot;e'f\tg\nh\ri\x01j\x0Bk\x1Fl\x7Fm\xC3\xA9"},
      {EscapeMode::HtmlApostrophe, "a&amp;b&lt;c&gt;d&quot;e&#39;f\tg\nh\ri\x01j\x0Bk\x1Fl\x7Fm\xC3\xA9"},
      {EscapeMode::Xml, "a&amp;b&lt;c&gt;d&quot;e'f\tg\nh\rijklm\xC3\xA9"},
  };
  for (const auto& c : cases) {
    // The existing text shows that the function appends and does not overwrite.
    std::string out = "kept:";
    append_html_escaped(out, input, c.mode);
    EXPECT_EQ(out, "kept:" + std::string(c.expected)) << static_cast<int>(c.mode);
  }
  std::string nul;
  // The explicit length is needed because a plain literal would end at the NUL.
  append_html_escaped(nul, std::string_view("\0x", 2), EscapeMode::Xml);
  EXPECT_EQ(nul, "x");
}

TEST(HtmlEscape, XmlShowsTheTwoNoncharactersItForbidsAsReplacementCharacters) {
  // Some literals are split before b, a hex digit that would otherwise be read into the escape.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a\xEF\xBF\xBE"
       "b\xEF\xBF\xBF",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
      // U+FFFD, U+FFFC and U+FDD0 are XML characters
      {"\xEF\xBF\xBD\xEF\xBF\xBC\xEF\xB7\x90", "\xEF\xBF\xBD\xEF\xBF\xBC\xEF\xB7\x90"},
      {"x\xEF\xBF", "x\xEF\xBF"},  // cut short: left as it is
      {"<\xEF\xBF\xBF>", "&lt;\xEF\xBF\xBD&gt;"},
  };
  for (const auto& [input, expected] : cases) {
    std::string out;
    append_html_escaped(out, input, EscapeMode::Xml);
    EXPECT_EQ(out, expected);
  }
  // HTML allows them in text: that mode leaves them.
  std::string html;
  append_html_escaped(html, "a\xEF\xBF\xBE", EscapeMode::Html);
  EXPECT_EQ(html, "a\xEF\xBF\xBE");
}

}  // namespace
}  // namespace ostrel::base
