#pragma once
// Groups a page's rectangles into clusters of rectangles that touch or lie
// within 6 points of each other, with bounded work (spatial buckets, capped
// cluster size and pair tests).
#include <cstddef>
#include <vector>

#include "tables/detect_rects.h"

namespace pagesift::tables {

constexpr std::size_t kMaxClusterSize = 2000;
constexpr std::size_t kMaxPairTests = 16384;

// Clusters of at least `min_size` indices into `rects`, each ascending, in the
// order of their union-find roots.
std::vector<std::vector<std::size_t>> build_rect_grid(const std::vector<CellRect>& rects,
                                                      std::size_t min_size);

}  // namespace pagesift::tables
