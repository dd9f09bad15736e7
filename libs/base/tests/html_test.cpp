#include "base/html.h"

#include <gtest/gtest.h>

namespace ostrel::base {
namespace {

TEST(HtmlEscape, EachModeEscapesItsSet) {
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
    std::string out = "kept:";
    append_html_escaped(out, input, c.mode);
    EXPECT_EQ(out, "kept:" + std::string(c.expected)) << static_cast<int>(c.mode);
  }
  std::string nul;
  append_html_escaped(nul, std::string_view("\0x", 2), EscapeMode::Xml);
  EXPECT_EQ(nul, "x");
}

}  // namespace
}  // namespace ostrel::base
