/*
 * Feeds small SVG documents to rasterize_svg and checks when it returns an image and with what
 * dimensions. The cases cover the pixel ceiling, scaling, the need for a font face, malformed or
 * overlong source, and image elements, which must leave no trace in the output. Two helpers build
 * the input: one wraps a body in an svg element, the other loads monospace faces for given
 * characters.
 */
#include <gtest/gtest.h>

#include "fonts/system_fonts.h"
#include "raster/rasterize.h"
#include "test_fonts.h"

namespace ostrel::headless::raster {
namespace {

// Sizes are strings so that fractions reach the parser exactly as written. The body is inserted
// unescaped and must already be valid markup.
std::string svg_of_size(const std::string& width, const std::string& height, const std::string& body = "") {
  return "<svg xmlns='http://www.w3.org/2000/svg' width='" + width + "' height='" + height + "'>" + body +
         "</svg>";
}

// Only the mono list is filled. If loading fails the lists stay empty, which rasterize_svg treats
// like having no faces at all.
fonts::FaceLists mono_faces(const std::vector<char32_t>& code_points) {
  const FontChoice choice = choose_font_families(setup_fonts({}), std::nullopt, std::nullopt, std::nullopt);
  fonts::FaceLists lists;
  if (auto mono = fonts::load_class_faces(choice, fonts::FamilyClass::Mono, code_points)) lists.mono = *mono;
  return lists;
}

TEST(Rasterize, SizeLimitsAndDisplayWidth) {
  // 4000 x 4000 is exactly the ceiling of 16,000,000 pixels and one more column is refused.
  // Fractions give whole pixels: 10.5 becomes 11, 7.5 becomes 8, and 0.2 becomes 1, not an empty
  // side.
  const struct {
    const char* width;
    const char* height;
    bool rendered;
    uint32_t display;
    uint32_t pixel_height;
  } cases[] = {
      {"4000", "4000", true, 4000, 4000},
      {"4001", "4000", false, 0, 0},
      {"10.5", "3", true, 11, 3},
      {"0.2", "7.5", true, 1, 8},
  };
  for (const auto& c : cases) {
    auto image = rasterize_svg(svg_of_size(c.width, c.height), {}, 1.0f);
    ASSERT_EQ(image.has_value(), c.rendered) << c.width;
    if (!image) continue;
    EXPECT_EQ(image->display_width, c.display) << c.width;
    EXPECT_EQ(image->pixel_width, c.display) << c.width;
    EXPECT_EQ(image->pixel_height, c.pixel_height) << c.width;
  }
}

TEST(Rasterize, ScaleEnlargesInQuarterStepsWithinThePixelCeiling) {
  // 2.1 falls to the quarter step 2.0, so 100 becomes 200 pixels while the display width keeps the
  // unscaled value.
  auto doubled = rasterize_svg(svg_of_size("100", "50"), {}, 2.1f);
  ASSERT_TRUE(doubled);
  EXPECT_EQ(doubled->pixel_width, 200u);
  EXPECT_EQ(doubled->display_width, 100u);
  // At 4.0 this would need 144,000,000 pixels. The scale is reduced to fit where an unscaled
  // oversize document is refused.
  auto capped = rasterize_svg(svg_of_size("3000", "3000"), {}, 4.0f);
  ASSERT_TRUE(capped);
  EXPECT_EQ(capped->pixel_width, 3750u);  // sqrt(16e6 / 9e6) = 1.33 -> 1.25
}

TEST(Rasterize, TextNeedsAMonospaceFaceButNotEveryCharacterDrawn) {
  if (!testing::have_fonts()) GTEST_SKIP() << "fonts missing";
  const std::string latin = svg_of_size("80", "20", "<text x='2' y='15'>Abc <tspan>d</tspan></text>");
  EXPECT_FALSE(rasterize_svg(latin, {}, 1.0f));  // no faces
  EXPECT_TRUE(rasterize_svg(latin, mono_faces({U'A', U'b', U'c', U'd'}), 1.0f));
  // The system has a CJK font, but the document loaded only DejaVu Sans Mono:
  // the character takes the missing glyph instead of costing the image.
  const std::string cjk = svg_of_size("80", "20", "<text x='2' y='15'>A\xE6\xBC\xA2</text>");
  EXPECT_TRUE(rasterize_svg(cjk, mono_faces({U'A'}), 1.0f));
  // Needs an installed face with U+6F22; otherwise mono_faces returns empty lists and the text is
  // refused.
  EXPECT_TRUE(rasterize_svg(cjk, mono_faces({U'A', 0x6F22}), 1.0f));
  // White space alone still needs a face; text outside `text` is not checked.
  EXPECT_FALSE(rasterize_svg(svg_of_size("10", "10", "<text> </text>"), {}, 1.0f));
  EXPECT_TRUE(rasterize_svg(svg_of_size("10", "10", "\xE6\xBC\xA2<g>\xE6\xBC\xA2</g>"), {}, 1.0f));
}

TEST(Rasterize, RefusesWhatIsNotXmlOrTooLong) {
  // The g element is never closed, so the document is not well-formed.
  EXPECT_FALSE(rasterize_svg("<svg><g></svg>", {}, 1.0f));
  EXPECT_FALSE(
      rasterize_svg(svg_of_size("10", "10", "<!--" + std::string(4'000'000, 'x') + "-->"), {}, 1.0f));
  // Nested tspan text is gathered in document order; the d after the closing tag lies outside the
  // text element.
  EXPECT_EQ(collect_svg_text(svg_of_size("1", "1", "<text>a<tspan>b<tspan>c</tspan></tspan></text>d")),
            "abc");
}

TEST(Rasterize, EmbeddedAndExternalImagesAreNotLoaded) {
  const std::string red =
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";
  // Either image would cover the whole 20 x 20 canvas, so drawing one would change the bytes
  // compared below. An image element must not make the render fail either.
  auto with = rasterize_svg(svg_of_size("20", "20",
                                        "<image href='data:image/png;base64," + red +
                                            "' width='20' height='20'/><image "
                                            "href='file:///usr/share/icons/hicolor/48x48/apps/chromium.png' "
                                            "width='20' height='20'/>"),
                            {}, 1.0f);
  auto without = rasterize_svg(svg_of_size("20", "20"), {}, 1.0f);
  ASSERT_TRUE(with);
  ASSERT_TRUE(without);
  EXPECT_EQ(*with->png, *without->png);
}

}  // namespace
}  // namespace ostrel::headless::raster
