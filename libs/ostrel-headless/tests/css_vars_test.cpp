/*
 * Checks the step that replaces CSS variables and colour functions with plain values before a
 * diagram is drawn. Most tests build a property table from a palette, resolve a string against it
 * and compare the exact output; one measures the contrast of the chosen text colour instead. The
 * same table serves whole SVG documents, where just some places are resolved.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "diagram/diagram_images.h"

namespace ostrel::headless::diagram {
namespace {

// Pads to six digits, so 0x008000 becomes 008000 and stays a valid hex colour once a # is put
// before it.
std::string fmt_hex(unsigned v) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%06X", v);
  return hex;
}

// Each colour set here is distinct, so an expected value shows which field it came from. Series
// variables count from 1 and the array from 0: series[1] answers to --orvane-series-2 and
// series[7] to --orvane-series-8.
PropertyTable table() {
  theme::Palette p{};
  p.image_background = 0x112233;
  p.text = 0xAABBCC;
  p.image_muted = 0x445566;
  p.image_accent = 0x0A0B0C;
  p.series[1] = 0x123456;
  p.series[7] = 0xFEDCBA;
  return build_property_table(p, "'DejaVu Sans Mono'");
}

TEST(CssVariables, ReferencesResolveWithFallbacksAndNesting) {
  // The mixes are worked out per channel and rounded. For 20% of #AABBCC with #112233, red is 0.2
  // * 170 + 0.8 * 17 = 47.6, so 48 or 0x30. A percentage on the second colour leaves the rest to
  // the first: 75% there gives red 0.25 * 170 + 0.75 * 17 = 55.25, so 0x37. Input that is not
  // closed or not understood comes back as it was.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"stroke:var(--_l,#333);fill:var(--nope,var(--_bg))", "stroke:#AABBCC;fill:#112233"},
      {"var(--_c)", "#0A0B0C"},
      {"a var(--unknown) b", "a  b"},
      {"var(--x, var(--y, var(--_c)))", "#0A0B0C"},
      {"font-family:var(--orvane-font,monospace)", "font-family:'DejaVu Sans Mono'"},
      {"var(--_fg", "var(--_fg"},
      {"x var(--_sw) var(--_r) var( --_w )", "x 2px 0 bold"},
      // The rasteriser has no color-mix(): the mix is computed.
      {"color-mix(in srgb,var(--_fg) 20%,var(--_bg))", "#304152"},
      {"fill:var(--orvane-series-9,color-mix(in srgb,var(--_fg) 57%,var(--_bg)))", "fill:#68798A"},
      // Chart series take the palette's series colours, not the fallback blend.
      {"fill:var(--orvane-series-2,color-mix(in srgb,var(--_fg) 57%,var(--_bg)))", "fill:#123456"},
      {"var(--orvane-series-8,#000)", "#FEDCBA"},
      {"color-mix(in srgb,var(--_fg),var(--_bg) 75%)", "#374859"},
      {"color-mix(in oklab,#000000 50%,#FFFFFF)", "color-mix(in oklab,#000000 50%,#FFFFFF)"},
      // Text on a user's fill: the theme colour that stands out more from it.
      {"fill:color-contrast(#fde2e2 vs var(--_fg), var(--_bg));", "fill:#112233;"},
      {"fill:color-contrast(#000 vs var(--_fg), var(--_bg))", "fill:#AABBCC"},
      {"fill:color-contrast(rgb(250, 250, 240) vs var(--_fg), var(--_bg))", "fill:#112233"},
      {"fill:color-contrast(rgb(250 vs var(--_fg), var(--_bg))", "fill:#AABBCC"},  // unreadable: text colour
      {"color-mix(in srgb,red 50%,#FFFFFF)", "#FF8080"},  // a user's colour name mixes too
      {"color-mix(in srgb,#eef 20%,#000000)", "#303033"},
      {"color-mix(in srgb,bogus 50%,#FFFFFF)", "color-mix(in srgb,bogus 50%,#FFFFFF)"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_css_vars(c.in, table()), c.out) << c.in;
}

TEST(CssVariables, TextOnAnyCssColourReadsInLightAndDarkThemes) {
  // Fills written as names (any case), rgb() and hsl() count as the colour
  // the label stands on, the same as their hex form.
  const struct {
    const char* fill;
    // The same colour as `fill`, used both to measure contrast and to build the hex form.
    unsigned value;
  } fills[] = {
      {"PowderBlue", 0xB0E0E6},
      {"PaleGreen", 0x98FB98},
      {"SeaShell", 0xFFF5EE},
      {"crimson", 0xDC143C},
      {"yellow", 0xFFFF00},
      {"rebeccapurple", 0x663399},
      {"DARKSLATEGRAY", 0x2F4F4F},
      {"rgb(176, 224, 230)", 0xB0E0E6},
      {"rgb(100% 50% 0%)", 0xFF8000},
      {"rgba(220,20,60,1)", 0xDC143C},
      {"hsl(120, 100%, 25%)", 0x008000},
      {"hsl(0.5turn 100% 90%)", 0xCCFFFF},
      {"hsla(60deg 100% 50% / 100%)", 0xFFFF00},
  };
  // Background first, then text: one dark theme and one light.
  const std::pair<unsigned, unsigned> themes[] = {{0x0D1117, 0xE6EDF3}, {0xFFFFFF, 0x1F2328}};
  for (const auto& [bg, fg] : themes) {
    theme::Palette p{};
    p.image_background = bg;
    p.text = fg;
    const PropertyTable t = build_property_table(p, "");
    for (const auto& f : fills) {
      const std::string out =
          resolve_css_vars("color-contrast(" + std::string(f.fill) + " vs var(--_fg), var(--_bg))", t);
      // Stops here unless the result has the length of #RRGGBB, since the next line parses what
      // follows the #.
      ASSERT_EQ(out.size(), 7u) << f.fill;
      const unsigned chosen = static_cast<unsigned>(std::stoul(out.substr(1), nullptr, 16));
      // 4.5 : 1 is the WCAG minimum for normal-sized text.
      EXPECT_GE(theme::contrast_ratio(chosen, f.value), 4.5) << f.fill << " on " << bg;
      // The notation of a fill must not change which theme colour is picked.
      const std::string hex =
          resolve_css_vars("color-contrast(#" + fmt_hex(f.value) + " vs var(--_fg), var(--_bg))", t);
      EXPECT_EQ(out, hex) << f.fill;
    }
  }
  // A translucent fill, as a name or rgb(), mixes with the background first.
  EXPECT_EQ(resolve_css_vars("color-mix(in srgb,rgb(255, 0, 0) 50%,#FFFFFF)", table()), "#FF8080");
  // Pure red mixed half with white keeps red at 255 and brings the other channels to 127.5,
  // rounded to 128 or 0x80.
  EXPECT_EQ(resolve_css_vars("color-mix(in srgb,hsl(0 100% 50%) 50%,#FFFFFF)", table()), "#FF8080");
  // Half of B0, E0 and E6 against black is 58, 70 and 73.
  EXPECT_EQ(resolve_css_vars("color-mix(in srgb,PowderBlue 50%,#000000)", table()), "#587073");
  // Not opaque, or not a colour: the theme's text colour, as before.
  for (const char* fill :
       {"rgba(0,0,0,0.5)", "hsl(0 0% 0% / 0.2)", "notacolour", "rgb(1,2)", "hsl(1x,2%,3%)"})
    EXPECT_EQ(
        resolve_css_vars("color-contrast(" + std::string(fill) + " vs var(--_fg), var(--_bg))", table()),
        "#AABBCC")
        << fill;
}

TEST(CssVariables, DeeplyNestedFallbacksDoNotRecurse) {
  std::string css;
  // The variable --n is not in the table, so each of the 200,000 levels falls through to its
  // fallback until --_c gives a value. A resolver that called itself for each level would risk
  // running out of stack.
  for (int i = 0; i < 200000; ++i) css += "var(--n,";
  css += "var(--_c)";
  css += std::string(200000, ')');
  EXPECT_EQ(resolve_css_vars(css, table()), "#0A0B0C");
}

TEST(CssVariables, OnlyListedAttributesAndStyleTextAreResolved) {
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg'><style>.a{fill:var(--_fg)}</style>"
      "<g transform=\"var(--_fg)\" fill=\"var(--_bg)\" style=\"font-family:var(--orvane-font,monospace)\">"
      "<text>var(--_fg)</text></g><!-- fill var(a) --></svg>";
  // The fill, the style attribute and the style element's text change; the transform, the text
  // content and the comment keep their var(). The rest of the markup must match exactly, down to
  // the kind of quotes.
  EXPECT_EQ(resolve_svg_vars(svg, table()),
            "<svg xmlns='http://www.w3.org/2000/svg'><style>.a{fill:#AABBCC}</style>"
            "<g transform=\"var(--_fg)\" fill=\"#112233\" style=\"font-family:'DejaVu Sans Mono'\">"
            "<text>var(--_fg)</text></g><!-- fill var(a) --></svg>");
  // Not XML: unchanged.
  EXPECT_EQ(resolve_svg_vars("<svg fill='var(--_bg)'>", table()), "<svg fill='var(--_bg)'>");
}

TEST(CssVariables, WithoutFacesTheFontListIsEmpty) {
  EXPECT_EQ(css_font_list({}), "");
  fonts::FontFace a, b, c;
  a.family = "A<b>\"c&d'e";
  c.family = "Z";
  // The face without a family is left out, and quotes, angle brackets and the ampersand are
  // dropped from names because the list ends up inside a quoted attribute.
  EXPECT_EQ(css_font_list({a, b, c}), "'Abcde','Z'");
  // An empty list is still a value: the monospace fallback is not taken, unlike for an unknown
  // variable.
  EXPECT_EQ(resolve_css_vars("font-family:var(--orvane-font,monospace)", build_property_table({}, "")),
            "font-family:");
}

// Compares the length alone, so text added to or cut from the options shows up here.
TEST(CssVariables, CompileOptionsAreTheFixedText) { EXPECT_EQ(kCompileOptions.size(), 135u); }

}  // namespace
}  // namespace ostrel::headless::diagram
