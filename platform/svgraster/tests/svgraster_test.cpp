/*
 * Exercises the SVG renderer from markup to PNG bytes: parse_svg gives a tree or nothing,
 * tree_size gives its dimensions, and render_png encodes it. Some tests look at the bytes or at
 * pixels decoded again through cairo. Others compare two whole images made by the render helper,
 * which tells that something was drawn differently but not what.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <cairo.h>

#include <cstring>

#include "svgraster/svgraster.h"

namespace ostrel::platform::svg {
namespace {

// The font test skips itself when either file is missing. The resource test also names kCjk in an
// @font-face rule, and runs whether or not that file exists.
const std::string kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const std::string kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// A 1x1 red PNG.
const std::string kRedPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";

// A failed parse and a failed encoding both come back as an empty vector. Callers must assert that
// the result is not empty before comparing, or two failures would pass as equal images.
std::vector<uint8_t> render(const std::string& svg, const std::vector<std::string>& fonts) {
  auto tree = parse_svg(svg, fonts, "DejaVu Sans Mono");
  if (!tree) return {};
  const Size size = tree_size(*tree);
  auto png = render_png(*tree, static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height), 1.0f);
  return png.value_or(std::vector<uint8_t>{});
}

TEST(SvgRaster, DrawsShapesAtTheDrawingsSize) {
  // The drawing has a viewBox but no width or height, so 30 by 20 can only come from the viewBox.
  auto tree = parse_svg(
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 30 20'><rect width='30' height='20' "
      "fill='red'/></svg>",
      {}, "monospace");
  ASSERT_TRUE(tree);
  EXPECT_DOUBLE_EQ(tree_size(*tree).width, 30);
  EXPECT_DOUBLE_EQ(tree_size(*tree).height, 20);
  auto png = render_png(*tree, 30, 20, 1.0f);
  ASSERT_TRUE(png);
  // Byte 0 of a PNG signature is not a letter, so the name is looked for in bytes 1 to 3.
  EXPECT_EQ(std::string(png->begin() + 1, png->begin() + 4), "PNG");
}

// Feeds a PNG held in memory to cairo's stream reader. It only points at the vector, which must
// outlive the decoding; `at` carries the position from one call to the next.
struct PngReader {
  const std::vector<uint8_t>* png;
  size_t at = 0;
  static cairo_status_t read(void* closure, unsigned char* data, unsigned int length) {
    auto* self = static_cast<PngReader*>(closure);
    // Cairo wants exactly `length` bytes or an error, so a short remainder is refused instead of
    // partly copied.
    if (self->at + length > self->png->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, self->png->data() + self->at, length);
    self->at += length;
    return CAIRO_STATUS_SUCCESS;
  }
};

TEST(SvgRaster, PngHoldsTheRenderedPixels) {
  auto tree = parse_svg(
      "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='3'><rect width='2' height='3' "
      "fill='#FF8000'/>"
      "<rect x='2' width='1' height='3' fill='#0000FF' fill-opacity='0.5'/></svg>",
      {}, "monospace");
  ASSERT_TRUE(tree);
  auto png = render_png(*tree, 4, 3, 1.0f);
  ASSERT_TRUE(png);
  PngReader reader{&*png};
  cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(PngReader::read, &reader);
  ASSERT_EQ(cairo_surface_status(decoded), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_image_surface_get_width(decoded), 4);
  ASSERT_EQ(cairo_image_surface_get_height(decoded), 3);
  const int stride = cairo_image_surface_get_stride(decoded);
  // The stride counts bytes and may include padding, so the row offset is added before the cast to
  // 32-bit pixels.
  const auto pixel = [&](int x, int y) {
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(decoded) + y * stride)[x];
  };
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(pixel(0, y), 0xFFFF8000u);
    EXPECT_EQ(pixel(1, y), 0xFFFF8000u);
    // Half of 255 is 127.5, so 127 and 128 are both right. Premultiplied full blue has the same
    // value as its alpha.
    EXPECT_NEAR(static_cast<int>(pixel(2, y) >> 24), 128, 1);  // half-transparent blue, premultiplied
    EXPECT_NEAR(static_cast<int>(pixel(2, y) & 0xFF), 128, 1);
    EXPECT_EQ(pixel(3, y), 0u);  // transparent background
  }
  cairo_surface_destroy(decoded);
}

TEST(SvgRaster, RefusesDocumentTypeDeclarationsAndBrokenXml) {
  EXPECT_FALSE(
      parse_svg("<!DOCTYPE svg [<!ENTITY e SYSTEM 'file:///etc/hostname'>]><svg "
                "xmlns='http://www.w3.org/2000/svg'>&e;</svg>",
                {}, "monospace"));
  EXPECT_FALSE(parse_svg("<svg", {}, "monospace"));
}

TEST(SvgRaster, LoadsNoImageStylesheetOrDocument) {
  // The process id keeps test runs at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("svgraster-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string red_file = (dir / "red.svg").string();
  // The targets really exist and are red: with missing files, a blank image would prove nothing.
  std::ofstream(red_file) << "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40'><rect id='r' "
                             "width='40' height='40' fill='red'/></svg>";
  std::ofstream((dir / "evil.css").string()) << "rect { fill: red; }";
  const std::string hostile =
      "<?xml-stylesheet href='file://" + (dir / "evil.css").string() +
      "' type='text/css'?>"
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
      "xmlns:xi='http://www.w3.org/2001/XInclude' width='40' height='40'>"
      "<style>@import url(file://" +
      (dir / "evil.css").string() +
      "); @import 'evil.css';"
      "@font-face { font-family: X; src: url(file://" +
      kCjk +
      "); }"
      ".f { fill: url(data:image/svg+xml;base64,AAAA#p); }</style>"
      "<image href='data:image/png;base64," +
      kRedPng +
      "' width='40' height='40' preserveAspectRatio='none'/>"
      "<image xlink:href='file://" +
      red_file +
      "' width='40' height='40'/>"
      "<image href='" +
      red_file +
      "' width='40' height='40'/>"
      "<use href='file://" +
      red_file + "#r'/><use xlink:href='" + red_file +
      "#r'/>"
      "<use href='data:image/svg+xml,%3Csvg xmlns=%22http://www.w3.org/2000/svg%22%3E%3Crect id=%22r%22 "
      "width=%2240%22 "
      "height=%2240%22 fill=%22red%22/%3E%3C/svg%3E#r'/>"
      "<filter id='i'><feImage href='data:image/png;base64," +
      kRedPng +
      "'/></filter>"
      "<rect width='40' height='40' fill='none' filter='url(#i)'/>"
      "<rect class='f' width='40' height='40' fill='none' style='fill:url(" +
      red_file +
      "#r)'/>"
      "<xi:include href='file://" +
      red_file + "' parse='xml'/></svg>";
  // Must run before the directory is removed, while the references can still be followed.
  const std::vector<uint8_t> drawn = render(hostile, {});
  const std::vector<uint8_t> blank =
      render("<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40'/>", {});
  std::filesystem::remove_all(dir);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn, blank);  // nothing was drawn: no resource was loaded
}

TEST(SvgRaster, TextUsesOnlyTheGivenFonts) {
  if (!std::filesystem::exists(kMono) || !std::filesystem::exists(kCjk)) GTEST_SKIP() << "fonts missing";
  // The family named is neither of the two fonts, so the CJK character can be drawn only by
  // falling back to a font in the list.
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='80' height='40'><text x='4' y='30' font-size='28' "
      "font-family='serif'>\xE6\xBC\xA2</text></svg>";
  const auto without = render(svg, {kMono});
  const auto with = render(svg, {kMono, kCjk});
  ASSERT_FALSE(without.empty());
  ASSERT_FALSE(with.empty());
  // The system has a CJK font; a render that may use only DejaVu Sans Mono
  // must not reach it.
  EXPECT_NE(without, with);
  EXPECT_EQ(face_family(kMono, 0), "DejaVu Sans Mono");
}

}  // namespace
}  // namespace ostrel::platform::svg
