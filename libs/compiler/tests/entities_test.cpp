// Character references and the compile entry's placeholders.
#include "text/entities.h"

#include <gtest/gtest.h>

namespace orvane::text {
namespace {

TEST(Entities, DecodesReferencesAndPlaceholders) {
  // The opening mark is U+FB02 U+00B0 and the closing one U+00B6 U+00DF. A further U+00B0 after
  // the opening mark makes the reference numeric.
  const std::string open = "\xEF\xAC\x82\xC2\xB0", close = "\xC2\xB6\xC3\x9F";
  struct Case {
    std::string in, out;
  };
  // Decoding happens once, so "&amp;lt;" stops at "&lt;". Surrogates and 1114112, one past the
  // last code point 0x10FFFF, stay as written. An unknown name in a placeholder returns as
  // "&foo;", but a malformed number keeps its marks. The literals are split before digits because
  // a hex escape would swallow them.
  const Case cases[] = {
      {"&lt;b&gt;", "<b>"},
      {"&amp;lt;", "&lt;"},
      {"&#65;&#x41;&#X41;", "AAA"},
      {"&#65", "&#65"},
      {"&#;", "&#;"},
      {"&#x;", "&#x;"},
      {"&#xD800;", "&#xD800;"},
      {"&#1114112;", "&#1114112;"},
      {"&#99999999999999999999999;", "&#99999999999999999999999;"},
      {std::string("&#0;"), std::string(1, '\0')},
      {"&Amp;", "&Amp;"},
      {"&tilde;&hat;&hellip;", "~^\xE2\x80\xA6"},
      {open + "amp" + close, "&"},
      {open +
           "\xC2\xB0"
           "9829" +
           close,
       "\xE2\x99\xA5"},
      {open + "foo" + close, "&foo;"},
      {open +
           "\xC2\xB0"
           "12a" +
           close,
       open +
           "\xC2\xB0"
           "12a" +
           close},
      {open + "\xC2\xB0" + close, open + "\xC2\xB0" + close},
      {open + "x\xC2\xB6y " + open + "lt" + close, open + "x\xC2\xB6y <"},
      {"a" + close, "a" + close},
  };
  for (const auto& c : cases) EXPECT_EQ(decoded(c.in), c.out) << c.in;
  // Text without any reference yields no value at all rather than a copy.
  EXPECT_FALSE(decode_html_entities("plain text").has_value());
  EXPECT_EQ(lookup_entity_name("zeta"), U'\u03B6');
  EXPECT_FALSE(lookup_entity_name("Zeta2"));
}

}  // namespace
}  // namespace orvane::text
