/*
 * Judges one block's measures in turn, edges, then sizes, then baselines against its neighbour,
 * and the first that fails settles the answer.
 */
#include "layout/stacks.h"

#include <algorithm>
#include <cmath>

namespace pagesift::layout {
namespace {

// Largest minus smallest; NaN when a value is NaN, so no test passes on it.
float spread(std::span<const float> v) {
  // Reads the first element, so callers must rule out an empty span first.
  float lo = v.front(), hi = v.front();
  for (float x : v) {
    if (std::isnan(x)) return x;
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  return hi - lo;
}

}  // namespace

bool stacked_block(const Stack& block, const Stack& beside, float shift) {
  const std::size_t lines = std::max({block.starts.size(), block.sizes.size(), block.baselines.size()});
  if (lines < 2) return false;
  // The negated test also rejects a NaN spread, which a plain "greater than" would let through.
  if (!block.starts.empty() && !(spread(block.starts) <= kStackEdge)) return false;
  if (!block.sizes.empty() && !(spread(block.sizes) < kStackSize)) return false;
  std::size_t shared = 0;
  for (float y : block.baselines) {
    shared += std::any_of(beside.baselines.begin(), beside.baselines.end(),
                          [&](float o) { return std::fabs(o + shift - y) <= kStackBaseline; });
  }
  // With three baselines, one shared passes (2 <= 3) and two fail (4 <= 3); with none given, 0 <=
  // 0 passes.
  return 2 * shared <= block.baselines.size();
}

}  // namespace pagesift::layout
