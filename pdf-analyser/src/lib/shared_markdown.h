#pragma once
// Line and text tests of the layout and the Markdown writer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "extractor/text_item.h"
#include "lib/text_line.h"

namespace pagesift {

float min_y_clear_of_x(const std::vector<TextItem>& items, float limit, float x);

// Whether one of the listed lines has a largest size above 1.2 times `size`.
bool any_line_clearly_larger(const std::vector<std::size_t>& line_indices, const std::vector<TextLine>& lines,
                             float size);
// Whether one of the listed lines has a largest size of at least 0.98 times `size`.
bool any_line_nearly_as_large(const std::vector<std::size_t>& line_indices,
                              const std::vector<TextLine>& lines, float size);
std::string first_chars(std::string_view text, std::size_t n);
bool has_descent(const std::vector<std::uint32_t>& values);

}  // namespace pagesift
