#pragma once
// What content extraction hands to the rest of the analyser.
#include <cstdint>
#include <string>

namespace pagesift {

enum class ItemKind : std::uint8_t { Content, Image, FormField, Other };

// One positioned run of text on a page.
struct TextItem {
  std::string text;
  float x = 0;
  float y = 0;
  float width = 0;  // not above 0 when unknown
  float height = 0;
  float font_size = 0;
  float script_offset = 0;  // above 0 superscript, below 0 subscript
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  std::uint32_t page = 1;
  ItemKind kind = ItemKind::Content;
  std::string font;
};

// Rectangles and line segments of a page.
struct PageShape {
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;
  std::uint32_t page = 1;
};
using Rect = PageShape;
using LineSegment = PageShape;

}  // namespace pagesift
