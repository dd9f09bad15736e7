// Operands read backwards from content operators, and the box series test.
#include <gtest/gtest.h>

#include "detector/operands.h"
#include "tables/box_series.h"

namespace pagesift {
namespace {

using detector::read_pair_back;
using detector::read_quad_back;

// Two helpers are checked here: the backward readers, which recover an operator's numeric operands
// by scanning from its offset towards a floor, and the test that recognises a row of chart-like
// bars. The readers take the text, the operator's offset and the lowest offset they may read. The
// series cases build their rectangles with bars and their labels with word, then vary one property
// at a time from an accepted row.
TEST(BackwardOperands, ReadNumbersBeforeTheOperator) {
  const std::string_view re = "0 0 612 792 re";
  EXPECT_EQ(read_quad_back(re, 12, 0), (std::array<double, 4>{0, 0, 612, 792}));
  // Offset 5 is the c, so an operand may touch the operator with no space between.
  EXPECT_EQ(read_pair_back("10 20cm", 5, 0), (std::array<double, 2>{10, 20}));
  EXPECT_FALSE(read_pair_back("10-20 m", 6, 0));
  EXPECT_FALSE(read_pair_back("[1 2] 3 d", 8, 0));
  EXPECT_EQ(detector::read_number_back("x -.5 w", 6, 0), -0.5);
  EXPECT_FALSE(detector::read_number_back("1.2.3 w", 6, 0));
  EXPECT_FALSE(detector::read_number_back("-- w", 3, 0));
  // At the floor an operand is read; across it, it is cut.
  EXPECT_EQ(read_pair_back("12 34 m", 6, 0), (std::array<double, 2>{12, 34}));
  // A floor of 1 hides the first digit, so 12 is read as 2.
  EXPECT_EQ(read_pair_back("12 34 m", 6, 1), (std::array<double, 2>{2, 34}));
  // From offset 3 only 34 is left, and one number is not a pair.
  EXPECT_FALSE(read_pair_back("12 34 m", 6, 3));
}

std::vector<tables::PageRect> bars(std::vector<float> xs, std::vector<float> heights) {
  std::vector<tables::PageRect> out;
  for (std::size_t i = 0; i < xs.size(); ++i) out.push_back({xs[i], 0, 10, heights[i]});
  return out;
}

TextItem word(float x, float y, std::string text) {
  TextItem t;
  t.x = x;
  t.y = y;
  t.width = 4;
  t.text = std::move(text);
  return t;
}

TEST(UniformBoxSeries, ApartBarsOfOneWidthAnswerTrue) {
  using tables::BoxOrientation;
  EXPECT_TRUE(
      tables::uniform_box_series_test(bars({0, 20, 40, 60}, {10, 30, 50, 70}), BoxOrientation::Widths, {}));
  // Starts 10 apart with width 10 leave no gap, so touching bars are refused.
  EXPECT_FALSE(
      tables::uniform_box_series_test(bars({0, 10, 20, 30}, {10, 30, 50, 70}), BoxOrientation::Widths, {}));
  EXPECT_FALSE(
      tables::uniform_box_series_test(bars({0, 20, 40, 60}, {30, 30, 30, 30}), BoxOrientation::Widths, {}));
  EXPECT_FALSE(tables::uniform_box_series_test(bars({0, 20, 40}, {10, 30, 50}), BoxOrientation::Widths, {}));
  // Words over three of the bars turn the answer to false; plain numbers at the same places do
  // not.
  const std::vector<TextItem> words = {word(2, 5, "alpha"), word(22, 5, "beta"), word(42, 5, "gamma")};
  EXPECT_FALSE(tables::uniform_box_series_test(bars({0, 20, 40, 60}, {10, 30, 50, 70}),
                                               BoxOrientation::Widths, words));
  const std::vector<TextItem> numbers = {word(2, 5, "12"), word(22, 5, "7.5"), word(42, 5, "30")};
  EXPECT_TRUE(tables::uniform_box_series_test(bars({0, 20, 40, 60}, {10, 30, 50, 70}), BoxOrientation::Widths,
                                              numbers));
}

}  // namespace
}  // namespace pagesift
