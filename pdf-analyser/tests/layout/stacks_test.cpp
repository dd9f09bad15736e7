/*
 * Runs tables of block measurements through stacked_block, which decides from line starts, sizes
 * and baselines whether lines form a stack of their own or share rows with the block beside them.
 * An empty list leaves that measurement out of the decision. Several cases straddle a limit:
 * starts 2 apart pass, 3 apart fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "layout/stacks.h"

namespace pagesift::layout {
namespace {

TEST(StackedBlocks, AreShortLinesAtOneEdgeOnBaselinesOfTheirOwn) {
  struct Case {
    const char* name;
    std::vector<float> starts, sizes, baselines;
    std::vector<float> beside;  // the baselines of the block beside it
    // Offset between the two blocks' baselines: with 3, 697, 685 and 673 line up with 700, 688 and
    // 676, so the rows count as shared.
    float shift;
    bool stacked;
  };
  // NaN compares false with every number, so a plain "too far apart" check would let it through.
  const float nan = std::nanf("");
  const std::vector<Case> cases = {
      {"a label over its value", {300, 300}, {10, 10}, {}, {}, 0, true},
      {"label/value pairs at a ragged edge",
       {300, 301.5f, 300.5f, 302},
       {},
       {700, 688, 670, 658},
       {},
       0,
       true},
      {"a value set in by more than the edge", {300, 303}, {10, 10}, {}, {}, 0, false},
      {"a single label", {300}, {10}, {700}, {}, 0, false},
      {"a label over a value in another size", {300, 300}, {10, 9}, {}, {}, 0, false},
      {"sizes a fraction of a point apart", {300, 300}, {10, 10.4f}, {}, {}, 0, true},
      {"beside a block on its own pitch", {}, {}, {700, 688, 670, 658}, {705, 693, 681, 669}, 0, true},
      {"beside a column sharing its baselines",
       {},
       {},
       {700, 688, 676, 664},
       {700, 688.5f, 676, 650},
       0,
       false},
      {"half its lines shared", {}, {}, {700, 688, 676, 664}, {700, 688, 660, 640}, 0, true},
      {"a column a constant step off the other", {}, {}, {700, 688, 676}, {697, 685, 673}, 3, false},
      {"an unreadable edge", {300, nan}, {}, {}, {}, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stacked_block({.starts = c.starts, .sizes = c.sizes, .baselines = c.baselines},
                            {.baselines = c.beside}, c.shift),
              c.stacked)
        << c.name;
  }
}

}  // namespace
}  // namespace pagesift::layout
