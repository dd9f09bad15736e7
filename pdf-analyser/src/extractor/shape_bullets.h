#pragma once
// List markers drawn as shapes: browsers paint the bullets of a list as
// small discs, rings or squares, not as text, so the items would run into
// one paragraph. A shape that stands where a bullet stands becomes a "•"
// item of its line.
#include <cstdint>
#include <optional>
#include <vector>

#include "extractor/text_item.h"

namespace pagesift::extractor {

// A small painted shape in page space, with its paint colour and the marked
// content it was painted in.
struct ShapeMark {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::optional<Rgb> colour;
  std::optional<std::int64_t> mcid;
  bool empty_box = false;  // a stroked square, not filled: a check box
  // A browser's check box: a square with rounded corners, painted as a
  // stack of fills and strokes whose last fill shows whether it is checked.
  bool rounded_box = false;
  bool filled = false;
};

// Inserts a "•" item before the first item of each line that such a shape
// marks: a roughly square shape no larger than a lower-case letter, in the
// text's colour, on the line's x-height band, a gap left of the line's first
// item, with nothing of the line further left. An empty stroked square about
// as tall as the text's capitals, so placed, is an empty check box: "☐";
// a rounded one is "☐", or "☒" when its last fill is dark.
void add_shape_bullets(std::vector<TextItem>& items, const std::vector<ShapeMark>& shapes);

}  // namespace pagesift::extractor
