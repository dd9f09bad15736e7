#pragma once
// SVG to pixels: librsvg over cairo. Text is laid out only with the font
// files given to parse_svg (a private fontconfig configuration behind a
// Pango font map used for that render alone); no file, network address or
// embedded image is ever loaded.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::platform::svg {

// The first family name that the font database reads from a face.
std::optional<std::string> face_family(const std::string& file, uint32_t index);

struct Tree;

struct TreeDeleter {
  void operator()(Tree* tree) const;
};
using TreePtr = std::unique_ptr<Tree, TreeDeleter>;

// Parses the SVG with a font database of exactly these files; the generic
// families (and text that names no family) use default_family. Nothing when
// the SVG does not parse or declares a document type.
TreePtr parse_svg(std::string_view svg, const std::vector<std::string>& font_files,
                  const std::string& default_family);

// The drawing's own size in CSS pixels (width and height, else the view box).
struct Size {
  double width = 0;
  double height = 0;
};
Size tree_size(const Tree& tree);

// Renders into a transparent width x height RGBA buffer, scaled by `scale`,
// and encodes it as PNG; nothing on failure.
std::optional<std::vector<uint8_t>> render_png(const Tree& tree, uint32_t width, uint32_t height,
                                               float scale);

}  // namespace ostrel::platform::svg
