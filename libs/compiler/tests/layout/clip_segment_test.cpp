// The part of a segment inside a box, against cases worked out by hand on
// the box from (0, 0) to (10, 10).
#include <gtest/gtest.h>

#include "layout/clearance.h"

namespace orvane::layout {
namespace {

TEST(ClipSegment, HandWorkedCases) {
  const ClearBox box{0, 0, 10, 10};
  struct Case {
    const char* what;
    double x0, y0, x1, y1;
    bool inside;
    double t0, t1;
  };
  const Case cases[] = {
      {"across the middle", -5, 5, 15, 5, true, 0.25, 0.75},
      {"across, drawn the other way", 15, 5, -5, 5, true, 0.25, 0.75},
      {"wholly inside", 2, 2, 8, 8, true, 0, 1},
      {"from inside out through the right side", 5, 5, 20, 5, true, 0, 1.0 / 3},
      {"corner to corner", -5, -5, 15, 15, true, 0.25, 0.75},
      {"down through top and bottom", 4, -10, 4, 30, true, 0.25, 0.5},
      // A side is not inside: running along one, touching a corner or
      // ending on a side meets no inside.
      {"along the top side", -5, 0, 15, 0, false, 0, 0},
      {"along the right side", 10, -5, 10, 15, false, 0, 0},
      {"above the box", -5, -1, 15, -1, false, 0, 0},
      {"through the top left corner only", -5, 5, 5, -5, false, 0, 0},
      {"ending on the left side", -5, 5, 0, 5, false, 0, 0},
      {"starting on the right side outwards", 10, 5, 20, 5, false, 0, 0},
      {"left of the box, going down", -3, -5, -3, 15, false, 0, 0},
  };
  for (const Case& c : cases) {
    double t0 = -1, t1 = -1;
    EXPECT_EQ(clip_segment(c.x0, c.y0, c.x1, c.y1, box, t0, t1), c.inside) << c.what;
    if (c.inside) {
      EXPECT_NEAR(t0, c.t0, 1e-12) << c.what;
      EXPECT_NEAR(t1, c.t1, 1e-12) << c.what;
    }
  }
}

}  // namespace
}  // namespace orvane::layout
