#pragma once

// Passes of the line-to-Markdown writer that decide on their own inputs.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "markdown/internal.h"

namespace pagesift::markdown {

// What a line's lead size alone says about it being a heading: `decided`
// where the size is clearly above the body's (its level, if any, in
// `level`); otherwise the body-size tests decide.
struct SizeDecision {
  bool decided = false;
  std::optional<unsigned> level;
};
SizeDecision heading_by_size(float size, float body, const std::vector<float>& heading_sizes,
                             bool mostly_bold);

// Section numbers of headings in the body's size and the levels they give.
struct SectionDepths {
  std::size_t min_body_depth = 6;    // shallowest number among the bold body-size lines
  std::optional<long> depth_offset;  // level minus depth of the larger numbered headings
};
SectionDepths section_depths(const std::vector<TextLine>& lines, const std::vector<std::string>& plains,
                             const std::vector<float>& heading_sizes, float body);

}  // namespace pagesift::markdown
