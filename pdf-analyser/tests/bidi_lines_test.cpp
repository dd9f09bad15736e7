// A line of code laid out in a right-to-left paragraph, from what the page
// shows back to what was written.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bidi/bidi.h"

namespace pagesift::bidi {
namespace {

TEST(LtrLineOfRtlParagraph, MovesTheEndsBackAndChecksTheLayout) {
  const struct {
    std::u32string shown;
    bool mirrored;  // brackets drawn as a reader sees them
    std::optional<std::u32string> written;
  } cases[] = {
      {U";let d", true, U"let d;"},
      {U";let c = { greeting: \"Hey!\" }", true, U"let c = { greeting: \"Hey!\" };"},
      // The closing brace drawn turned, or as the character it stands for.
      {U"} for (i = 0; i < 3; i++)", true, U"for (i = 0; i < 3; i++) {"},
      {U"{ for (i = 0; i < 3; i++)", false, U"for (i = 0; i < 3; i++) {"},
      {U";()shape.diameter", true, U"shape.diameter();"},
      {U":class WTF", false, U"class WTF:"},
      // Nothing at the ends to move.
      {U"console.log(a == b)", true, U"console.log(a == b)"},
      // Figures before the first letter keep their own order.
      {U";x = 0.5 + y", true, U"x = 0.5 + y;"},
      // Right-to-left letters: no such line.
      {U"x = 1 # \u0646\u0633\u062e\u0629", true, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = ltr_line_of_rtl_paragraph(c.shown, c.mirrored);
    EXPECT_EQ(got.has_value(), c.written.has_value());
    if (got && c.written) {
      EXPECT_TRUE(*got == *c.written);
    }
  }
}

}  // namespace
}  // namespace pagesift::bidi
