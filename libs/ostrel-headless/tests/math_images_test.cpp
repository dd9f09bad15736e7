/*
 * Follows Markdown formulas through typesetting to PNG images and then into the page. Most checks
 * call math::render_math directly; two go through render_embedded_assets and render_preview_html,
 * so that diagrams, data URIs and metrics take part. The tests share one math cache that outlives
 * each of them, so a test that counts entries or compares images clears it before rendering. Each
 * test needs an installed math font for at least part of its checks and skips that part without
 * one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "fontsource/fontsource.h"
#include "headless_internal.h"
#include "math/math_images.h"
#include "platform_math/mathml_layout.h"
#include "platform_math/tex_to_mathml.h"
#include "test_fonts.h"

namespace ostrel::headless {
namespace {

// The lookup result is dereferenced unchecked, so the slug has to name a theme that find_theme
// knows.
theme::Palette palette_of(std::string_view slug) { return theme::derive_palette(*theme::find_theme(slug)); }

// The static runs the font search once per process. A failed search is remembered too, and every
// test sees the same face, which keeps cache keys comparable between them.
const std::optional<fonts::FontFace>& system_math_font() {
  static const std::optional<fonts::FontFace> font = fonts::find_math_font(math::is_math_font);
  return font;
}

// Passes the optional font on as it is. Without a math font the result is empty, so callers run
// REQUIRE_MATH_FONT first to tell a missing font from a failed render.
std::vector<math::MathImage> render(std::string_view markdown, std::string_view slug = "nord") {
  return math::render_math(markdown, palette_of(slug), {}, system_math_font(), 1.0f);
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper and the test would go on.
#define REQUIRE_MATH_FONT() \
  if (!system_math_font()) GTEST_SKIP() << "no math font installed"

TEST(MathImages, TheSystemMathFontIsThePreferredOneInstalled) {
  REQUIRE_MATH_FONT();
  std::optional<std::string> expected;
  // The preference list is ordered, so the first family with a match is the one find_math_font
  // should have picked.
  for (const char* family : platform::math::math_font_preference)
    if (platform::fonts::best_match(family)) {
      expected = family;
      break;
    }
  if (!expected) GTEST_SKIP() << "none of the preferred math fonts is installed";
  EXPECT_EQ(system_math_font()->family, expected);
  // A text font has no MATH table.
  if (!testing::have_fonts()) return;
  std::ifstream in(testing::kDejaVuMono, std::ios::binary);
  // istreambuf_iterator copies raw bytes. A formatted istream_iterator would skip bytes that look
  // like white space and corrupt the font data.
  auto bytes = std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                            std::istreambuf_iterator<char>());
  auto parsed = fonts::parse_font_file(bytes);
  ASSERT_TRUE(parsed);
  fonts::FontFace text_face;
  text_face.file = std::make_shared<const fonts::FontFileFaces>(std::move(*parsed));
  text_face.path = testing::kDejaVuMono;
  EXPECT_FALSE(math::is_math_font(text_face));
  // render_math checks the face it is given, so a text font yields an empty list even for a plain
  // letter.
  EXPECT_TRUE(math::render_math("$x$\n", palette_of("nord"), {}, text_face, 1.0f).empty());
}

TEST(MathImages, RepeatsShareOneImageAndTheDisplayFlagIsPartOfTheKey) {
  REQUIRE_MATH_FONT();
  math::math_cache().clear();
  // Four formulas give three images, in order of first appearance: the second inline x^2 folds
  // into the first, while the display x^2 has its own key.
  const auto images = render("$x^2$ and $x^2$ again\n\n$$x^2$$\n\n$$\\frac{a}{b}$$\n");
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[0].key, markdown::math_asset_key("x^2", false));
  EXPECT_EQ(images[1].key, markdown::math_asset_key("x^2", true));
  EXPECT_EQ(images[2].key, markdown::math_asset_key("\\frac{a}{b}", true));
  for (const auto& image : images) {
    ASSERT_TRUE(image.png);
    // A PNG file starts with one non-ASCII byte followed by the letters PNG, hence the range from
    // 1 to 4.
    EXPECT_EQ(std::string(image.png->begin() + 1, image.png->begin() + 4), "PNG");
    EXPECT_GT(image.pixels, 0u);
  }
  // A display fraction stands taller than an inline power.
  EXPECT_GT(images[2].height, images[0].height);

  // The second render comes from the cache: the very same PNG bytes.
  const auto again = render("$x^2$\n");
  ASSERT_EQ(again.size(), 1u);
  // Compares the shared pointers, not the contents, so an equal but newly encoded PNG would fail
  // here.
  EXPECT_EQ(again[0].png, images[0].png);
}

TEST(MathImages, MetricsPutTheBaselineOnTheTextBaseline) {
  REQUIRE_MATH_FONT();
  const char* tex = "x_i + \\frac{1}{2}";
  const auto images = render(std::string("$") + tex + "$\n");
  ASSERT_EQ(images.size(), 1u);
  // Lays out the same formula a second time, straight through the platform layer, to get the
  // numbers that the image metrics must agree with.
  auto font = platform::math::MathFont::load(system_math_font()->file->bytes, system_math_font()->index);
  ASSERT_TRUE(font);
  auto formula =
      platform::math::parse_mathml(*platform::math::tex_to_mathml(tex, platform::math::DisplayStyle::Inline));
  ASSERT_TRUE(formula);
  const auto layout = platform::math::layout_formula(*font, *formula, 16.0f);
  // The formula holds a subscript and a fraction so that something reaches below the baseline;
  // with no descent the baseline check would prove less.
  ASSERT_GT(layout.descent, 0.0f);
  const auto ink = platform::math::ink_overhang(*font, layout);
  EXPECT_FLOAT_EQ(images[0].width, layout.width + ink.left + ink.right);  // no side margin
  EXPECT_LT(images[0].width, layout.width + 1);
  // The 4 pixels are 2 above and 2 below. The baseline therefore lies at ascent + 2 from the top,
  // with descent + 2 left beneath it.
  EXPECT_FLOAT_EQ(images[0].height, layout.ascent + layout.descent + 4);
  EXPECT_FLOAT_EQ(images[0].baseline, layout.ascent + 2);
  // At scale 1.0 image pixels equal display pixels, so the count is the product of the two rounded
  // sides.
  EXPECT_EQ(images[0].pixels,
            static_cast<uint64_t>(std::lround(images[0].width)) * std::lround(images[0].height));

  // A descent of 3.5 sinks the image 5.5 pixels below the text baseline.
  const std::string md = "a $y$ b\n";
  const std::string key = markdown::math_asset_key("y", false);
  // The metrics are width 20, height 17.5 and baseline 12. What lies below the baseline is 17.5 -
  // 12 = 5.5, that is the descent of 3.5 plus the 2 pixel margin.
  const std::string html = markdown::render_body(md, {{key, "data:image/png;base64,AA=="}},
                                                 {{key, markdown::ImageMetrics{20.0f, 17.5f, 12.0f}}});
  EXPECT_NE(html.find("vertical-align:-5.5px;"), std::string::npos) << html;
}

TEST(MathImages, FormulasThatCannotBeTypesetCleanlyGetNoImage) {
  REQUIRE_MATH_FONT();
  math::math_cache().clear();
  // The letter plus kMaxTexBytes - 1 spaces makes exactly kMaxTexBytes. Padding with spaces keeps
  // the formula trivial, so only the length can decide between this case and the next.
  const std::string padded_ok = "x" + std::string(math::kMaxTexBytes - 1, ' ');
  const std::string padded_long = "x" + std::string(math::kMaxTexBytes, ' ');
  const struct {
    std::string tex;
    bool rendered;
  } cases[] = {
      {"a + b", true},
      {padded_ok, true},                                    // exactly at the source limit: tried
      {padded_long, false},                                 // one byte over
      {"\\nosuchcommand{x}", false},                        // the converter marks a parse error
      {"\\frac{a}{b} + \\frac{c", false},                   // partly readable
      {"\\text{\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85}", false},  // Arabic letters
      {"\\text{\xE6\xBC\xA2}", false},                      // a CJK ideograph the math font lacks
  };
  for (const auto& c : cases) {
    // The table holds bare TeX and the delimiters are added here, so they do not count towards the
    // length limit.
    const auto images = render("$$" + c.tex + "$$\n");
    // The message is cut to 40 bytes because the padded cases would otherwise flood the output.
    EXPECT_EQ(images.size(), c.rendered ? 1u : 0u) << c.tex.substr(0, 40);
  }
  // One bad formula drops only itself.
  EXPECT_EQ(render("$\\nosuchcommand$ and $y$\n").size(), 1u);
}

TEST(MathImages, AThemeChangeTypesetsAgainInTheNewColour) {
  REQUIRE_MATH_FONT();
  math::math_cache().clear();
  // Both renders use the same source and differ only in the theme. The asset key stays the same,
  // while the cache key also holds the text colour, so the second render cannot pick up the first
  // one's image.
  const auto light = render("$\\sqrt{2}$\n", "white");
  const auto dark = render("$\\sqrt{2}$\n", "tokyo-night");
  ASSERT_EQ(light.size(), 1u);
  ASSERT_EQ(dark.size(), 1u);
  EXPECT_EQ(light[0].key, dark[0].key);
  // Dereferences both sides to compare the PNG bytes; the pointers would differ even for identical
  // pictures.
  EXPECT_NE(*light[0].png, *dark[0].png);
  EXPECT_EQ(math::math_cache().size(), 2u);
}

TEST(MathImages, NoFontOrABadScaleRendersNothingAndAPoisonedCacheIsBypassed) {
  const std::string md = "$x$\n";
  // Stands before the font check so that the case without a font is also tested on machines that
  // have none.
  EXPECT_TRUE(math::render_math(md, palette_of("nord"), {}, std::nullopt, 1.0f).empty());
  REQUIRE_MATH_FONT();
  EXPECT_TRUE(math::render_math(md, palette_of("nord"), {}, system_math_font(), 0.0f).empty());
  EXPECT_TRUE(math::render_math(md, palette_of("nord"), {}, system_math_font(), NAN).empty());
  math::math_cache().clear();
  // The cache is emptied before it is poisoned, so the size of 0 below shows that the render
  // stored nothing, while the image itself is still produced.
  math::math_cache().poison();
  EXPECT_EQ(render(md).size(), 1u);
  EXPECT_EQ(math::math_cache().size(), 0u);
  math::math_cache().clear();
}

TEST(MathImages, ThePageShowsFormulasBesideDiagrams) {
  REQUIRE_MATH_FONT();
  const std::string md =
      "Inline $e^{i\\pi}$ text.\n\n$$\\sum_{i=1}^n i$$\n\n```mermaid\ngraph TD\n  A --> B\n```\n";
  const FontChoice fonts = choose_font_families(setup_fonts({}), std::nullopt, std::nullopt, std::nullopt);
  const RenderedAssets assets = render_embedded_assets(md, palette_of("nord"), fonts);
  // Two formulas plus one diagram. The diagram has text and needs the test fonts, so without them
  // only the formulas remain.
  ASSERT_EQ(assets.images.size(), testing::have_fonts() ? 3u : 2u);
  // The diagram comes last in the source, yet the last image is a formula: formulas are appended
  // after the diagrams.
  const auto& formula = assets.images.back();
  EXPECT_EQ(formula.key, markdown::math_asset_key("\\sum_{i=1}^n i", true));
  ASSERT_TRUE(formula.metrics.display_height && formula.metrics.baseline);
  const std::string html = markdown::render_preview_html(md, palette_of("nord"), build_data_uri_map(assets),
                                                         build_image_metrics_map(assets));
  EXPECT_EQ(html.find("$e^{i\\pi}$"), std::string::npos);
  EXPECT_NE(html.find("class=\"ov-math\""), std::string::npos);
}

// Display formulas as lecture notes write them, each drawn as an image and
// never left as source; text in a script the math font lacks takes a system
// face that has it.
TEST(MathImages, NotesFormulasAreDrawnAndTheirCjkTextTakesASystemFace) {
  REQUIRE_MATH_FONT();
  math::math_cache().clear();
  const FontChoice fonts = choose_font_families(setup_fonts({}), std::nullopt, std::nullopt, std::nullopt);
  // Renders a document with a single formula, so images[0] can only be that formula. An empty
  // result means that no image was made; the callers test for it.
  const auto draw = [&](const std::string& tex) {
    const std::string md = "Before.\n\n$$" + tex + "$$\n";
    const RenderedAssets assets = render_embedded_assets(md, palette_of("nord"), fonts);
    const std::string html = markdown::render_preview_html(md, palette_of("nord"), build_data_uri_map(assets),
                                                           build_image_metrics_map(assets));
    EXPECT_EQ(html.find("$$"), std::string::npos) << tex << ": left as source";
    EXPECT_NE(html.find("class=\"ov-math\""), std::string::npos) << tex;
    return assets.images.empty() ? std::optional<markdown::ImageMetrics>() : assets.images[0].metrics;
  };
  for (const char* tex : {
           "x = 1 \\tag{1}",
           "\\cancel{x} + \\bcancel{y} + \\xcancel{z}",
           "\\exist x \\in \\empty",
           "{\\rm A} {\\bf B} {\\it C} {\\cal D} {\\sf E} {\\tt F} G",
           "a \\over b",
           "a \\atop b",
           "n \\choose k",
           "\\begin{equation} E = mc^2 \\end{equation}",
           "\\begin{equation*} E = mc^2 \\end{equation*}",
           "\\begin{alignat}{2} a &= b & c &= d \\end{alignat}",
           "\\begin{multline} a + b \\\\ + c \\end{multline}",
           "{\\large x} {\\Large y} {\\small z}",
           "f(x) \\bigg\\rvert_{x=c} \\bigg( \\Big\\| \\big\\langle \\Bigg\\lfloor",
       })
    EXPECT_TRUE(draw(tex)) << tex;

  // Probes with one Han and one Hangul character. Loading fails if either is uncovered, so a
  // success means that both scripts can be drawn.
  const auto cjk = fonts::load_class_faces(fonts, fonts::FamilyClass::Serif, {0x65E0, 0xAC00});
  if (!cjk) GTEST_SKIP() << "no installed font draws CJK text (fonts-noto-cjk)";
  for (const char* tex : {
           "a \\overset{\xE6\x97\xA0\xE7\xBA\xA6\xE6\x9D\x9F}{=} b",  // 无约束
           "\\textbf{\xE5\xAF\xB9\xE4\xBB\xBB\xE6\x84\x8F} x",        // 对任意
           "\\text{\xEA\xB0\x80\xEC\xA0\x95}",                        // 가정
           "\\mathrm{\xEC\x98\xA4\xEB\xA5\x98}",                      // 오류
           "\\begin{aligned} f(x) &= (x-1)^2 \\\\ &\\ge 0 \\quad "
           "\\text{\xEF\xBC\x88\xE5\xB9\xB3\xE6\x96\xB9\xEF\xBC\x89}"
           " \\\\ &= g(x) \\end{aligned}",  // a remark in （平方）
       }) {
    const auto metrics = draw(tex);
    ASSERT_TRUE(metrics) << tex;
    // At 16 pixels per em two full-width characters take about 32 pixels; the factor 0.85 lowers
    // the bound to 27.2 to allow for narrower faces.
    EXPECT_GT(metrics->display_width, 2 * 16 * 0.85f) << tex;  // at least two full-width characters
  }
  // Other scripts the same way, where the machine has a face for them.
  for (const char* word :
       {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",                                             // Hebrew
        "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87",     // Devanagari
        "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5"}) {  // Thai
    // A missing face drops just this word, where a skip would end the test and lose the remaining
    // scripts.
    if (!fonts::load_class_faces(fonts, fonts::FamilyClass::Serif, fonts::distinct_code_points(word)))
      continue;
    EXPECT_TRUE(draw(std::string("x = \\text{") + word + "}")) << word;
  }
}

// Stand-in images in the cache fill the byte budget; the formula after the
// first that no longer fits is never typeset, so it never reaches the cache.
TEST(MathImages, TheFirstFormulaPastTheBudgetEndsTheTypesetting) {
  REQUIRE_MATH_FONT();
  const theme::Palette palette = palette_of("nord");
  const auto digest = fonts::font_setup_digest({*system_math_font()});
  const std::string fg = theme::format_css_colour(palette.text);
  // Must build the key exactly as render_math does, from asset key, font digest, text colour and
  // scale. If one part differed, the inserted entries would be missed and the small real images
  // would never fill the budget.
  const auto cache_key = [&](std::string_view tex) {
    return math::math_cache_key(markdown::math_asset_key(tex, false), digest, fg, 1.0f);
  };
  std::string doc;
  // All four entries share this one buffer, but the budget counts it per image: three make
  // 18,000,000 bytes, four would make 24,000,000, and 20 MiB is 20,971,520.
  const auto png = std::make_shared<const std::vector<uint8_t>>(6'000'000, uint8_t{1});
  for (int i = 0; i < 4; ++i) {
    const std::string tex = "a_" + std::to_string(i);
    doc += "$" + tex + "$ ";
    math::math_cache().insert(cache_key(tex),
                              math::MathImage{markdown::math_asset_key(tex, false), png, 100, 10, 8, 6});
  }
  doc += "$b$\n";
  const auto images = math::render_math(doc, palette, {}, system_math_font(), 1.0f);
  EXPECT_EQ(images.size(), 3u);  // 3 x 6,000,000 bytes; the fourth would pass 20 MiB
  EXPECT_FALSE(math::math_cache().lookup(cache_key("b")));

  // What the diagrams took counts first.
  const auto after_diagrams = math::render_math("$a_0$ $a_1$\n", palette, {}, system_math_font(), 1.0f,
                                                diagram::BudgetTotals{0, 10'000'000});
  // 10,000,000 bytes already spent plus 6,000,000 fits; a second formula would bring the total to
  // 22,000,000, past the limit.
  EXPECT_EQ(after_diagrams.size(), 1u);
  // Removes the inserted entries, which would otherwise be served to a later render of the same
  // formulas.
  math::math_cache().clear();
}

}  // namespace
}  // namespace ostrel::headless
