// Rules, stroked widths and rectangles of a page's paths, and paint colours.
#include <gtest/gtest.h>

#include "extractor/content_stream.h"
#include "extractor/text_paint.h"

namespace pagesift::extractor {
namespace {

// A failed interpretation is recorded without ending the test, and an empty PageRun comes back, so
// callers must check a count before they index into the result.
PageRun run(const std::string& content) {
  auto r = interpret_content(content, 1, {});
  EXPECT_TRUE(r.has_value());
  return r ? std::move(*r) : PageRun{};
}

// The line width is scaled by the matrix: 2 w under a doubling cm gives 4. A box closed by h and
// then stroked yields no segments, while s yields its four sides, and a line without a starting
// point yields none.
TEST(Paths, StrokedSegmentsAndTheirWidths) {
  const struct {
    const char* content;
    std::size_t segments;
    float width;  // of the first stroked segment
  } cases[] = {
      {"0 0 m 100 0 l S", 1, 1.0f},
      {"5 5 m 5 5 l S", 1, 1.0f},
      {"2 w 2 0 0 2 0 0 cm 0 0 m 10 0 l S", 1, 4.0f},
      {"0 0 m 0 10 l 10 10 l 10 0 l h S", 0, 0},
      {"0 0 m 0 10 l 10 10 l 10 0 l s", 4, 1.0f},
      {"0 0 m 1 2 3 4 5 6 c S", 0, 0},
      {"0 0 m 1 2 3 4 5 6 c 10 0 l S", 1, 1.0f},
      {"10 0 l S", 0, 0},
  };
  for (const auto& c : cases) {
    const PageRun r = run(c.content);
    EXPECT_EQ(r.segments.size(), c.segments) << c.content;
    // Both lists must be equally long; this stops the test before the first stroked width is read.
    // Rows with no segments leave their width of 0 unchecked.
    ASSERT_EQ(r.stroked.size(), r.segments.size()) << c.content;
    if (!r.stroked.empty()) {
      EXPECT_FLOAT_EQ(r.stroked[0].width, c.width) << c.content;
    }
  }
  const PageRun curve = run("0 0 m 1 2 3 4 5 6 c 10 0 l S");
  // The line after the curve is expected to start at x 0, where the subpath began, not at the
  // curve's end at x 5.
  EXPECT_FLOAT_EQ(curve.segments[0].x0, 0);
}

// Four corners count as a rectangle even when the path isn't closed, provided they lie on their
// bounding box and it is wider than 1.0.
TEST(Paths, RectangleSelection) {
  const struct {
    const char* content;
    std::size_t rects;
  } cases[] = {
      {"10 10 m 110 10 l 110 60 l 10 60 l 10 10 l f", 1},
      {"10 10 m 110 10 l 110 60 l 10 60 l f", 1},
      {"10 10 m 110 10 l 110 60 l 11 61 l f", 0},  // a corner off the box
      {"10 10 m 11 10 l 11 60 l 10 60 l f", 0},    // only 1.0 wide
      {"0 0 100 50 re f", 1},
      {"0 0 100 50 re W n", 1},
      {"0 0 m 100 0 l 100 50 l 0 50 l h W n 0 0 m 100 0 l 100 50 l 0 50 l h W n", 1},  // duplicate clips
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.content).rectangles.size(), c.rects) << c.content;

  const PageRun flipped = run("1 0 0 -1 0 792 cm 0 0 100 50 re f");
  ASSERT_EQ(flipped.rectangles.size(), 1u);
  // Rectangles keep their sign: the flip maps y 0 to 792 and the height 50 to -50, so this one
  // reaches down to 742.
  EXPECT_FLOAT_EQ(flipped.rectangles[0].y, 792);
  EXPECT_FLOAT_EQ(flipped.rectangles[0].height, -50);
}

std::string square(int x) {
  const std::string a = std::to_string(x);
  const std::string b = std::to_string(x + 10);
  return a + " 0 m " + b + " 0 l " + b + " 10 l " + a + " 10 l h ";
}

// Clips stand left of x 1000 and fills from there on, so position and count show which set was
// kept. Five clips win over 10 fills but give way to 20, and the sets are not mixed.
TEST(Paths, ClipRectanglesAgainstFilledPolygons) {
  const auto page = [](int clips, int fills) {
    std::string c;
    for (int i = 0; i < clips; ++i) c += square(i * 20) + "W n ";
    for (int i = 0; i < fills; ++i) c += square(1000 + i * 20) + "f ";
    return run(c).rectangles;
  };
  const auto five_ten = page(5, 10);
  ASSERT_EQ(five_ten.size(), 5u);
  EXPECT_LT(five_ten[0].x, 1000);
  EXPECT_EQ(page(5, 20).size(), 20u);
  EXPECT_EQ(page(2, 1).size(), 1u);
}

TEST(Paint, ColourOperatorsGiveRgb) {
  ContentOps ops;
  std::string error;
  ASSERT_TRUE(parse_content(
      "0.5 g 1 0 0 rg 0 0 0 1 k 0.5 0.2 0 0.6 k 1.5 0 0 rg /DeviceCMYK cs /P scn 0.1 0.2 0.3 sc", ops,
      error));
  PaintState s;
  PaintResources res;
  std::vector<std::uint32_t> args;
  // One entry per operator, in stream order, since the same state carries over from each to the
  // next.
  std::vector<std::optional<Rgb>> seen;
  std::vector<bool> valid;
  for (const auto& op : ops.operations) {
    ops.top_level(op, args);
    apply_paint_operator(s, op.op, ops, args, res);
    seen.push_back(s.fill_rgb);
    valid.push_back(s.fill.valid);
  }
  EXPECT_EQ(seen[0], (Rgb{128, 128, 128}));
  EXPECT_EQ(seen[1], (Rgb{255, 0, 0}));
  EXPECT_EQ(seen[2], (Rgb{0, 0, 0}));
  // Black is added to each ink before subtracting: 1 - (0.2 + 0.6) leaves 0.2, or 51, and 0.5 +
  // 0.6 is capped at full ink, giving 0.
  EXPECT_EQ(seen[3], (Rgb{0, 51, 102}));
  EXPECT_EQ(seen[4], (Rgb{255, 0, 0}));
  // The red of 1.5 is clamped to 255, yet the colour is still marked invalid.
  EXPECT_FALSE(valid[4]);
  EXPECT_EQ(seen[5], (Rgb{0, 0, 0}));
  EXPECT_FALSE(seen[6]);  // a pattern name
  EXPECT_FALSE(seen[7]);  // three numbers under a four-component space
}

// A negative index is held to entry 0, and 1.6 still gives entry 1, the last of the two.
TEST(Paint, IndexedPalettes) {
  ColourSpace indexed{SpaceKind::Indexed, 1,
                      std::make_shared<const std::vector<Rgb>>(std::vector<Rgb>{{255, 0, 0}, {0, 255, 0}})};
  const struct {
    float index;
    Rgb rgb;
  } cases[] = {{1, {0, 255, 0}}, {1.6f, {0, 255, 0}}, {-3, {255, 0, 0}}};
  for (const auto& c : cases) EXPECT_EQ(fill_colour_to_rgb(indexed, &c.index, 1), c.rgb) << c.index;
}

}  // namespace
}  // namespace pagesift::extractor
