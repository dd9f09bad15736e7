#include <gtest/gtest.h>

#include <algorithm>

#include "layout/layout.h"
#include "layout/lines_support.h"
#include "support/layout_items.h"

namespace pagesift::layout {
namespace {

using lines_test::texts;
using testing::item;

std::size_t index_of(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<std::size_t>(std::find(v.begin(), v.end(), s) - v.begin());
}

// Two columns (72-290, 320-540) with three wide images: two stacked on the
// left, one on the right; thirty rows under them on the left, ten on the
// right, and a line across both columns at the foot.
struct PairedPage {
  std::vector<TextItem> items;
  std::vector<PageBox> images{{80, 600, 280, 700}, {80, 480, 280, 580}, {330, 600, 530, 700}};
  ColumnBounds cols{{72, 290}, {320, 540}};
  PairedPage() {
    items.push_back(item("Title", 72, 760, 1, 10, 100));
    for (int i = 0; i < 30; ++i)
      items.push_back(item("left " + std::to_string(i), 72, 460.0f - 12.0f * i, 1, 10, 200));
    for (int i = 0; i < 10; ++i)
      items.push_back(item("right " + std::to_string(i), 330, 580.0f - 12.0f * i, 1, 10, 200));
    items.push_back(item("across the foot", 72, 90, 1, 10, 460));
  }
};

TEST(ImageStretch, PairedImagesSplitTheColumns) {
  PairedPage p;
  const auto s = image_anchored_stretch(p.items, p.images, p.cols);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->split, 290.0f);
  EXPECT_EQ(s->upper, 703.0f);  // highest image top + 3
  EXPECT_EQ(s->lower, 87.0f);   // lowest line across the split - 3

  // Only two qualifying images; three qualifying but two wide; all on one side.
  auto two = p.images;
  two.pop_back();
  EXPECT_FALSE(image_anchored_stretch(p.items, two, p.cols));
  auto narrow = p.images;
  narrow[2] = {330, 600, 430, 700};
  EXPECT_FALSE(image_anchored_stretch(p.items, narrow, p.cols));
  auto one_side = p.images;
  one_side[2] = {80, 360, 280, 460};
  EXPECT_FALSE(image_anchored_stretch(p.items, one_side, p.cols));
  // Without a line across the split there is no lower end.
  auto no_foot = p.items;
  no_foot.pop_back();
  EXPECT_FALSE(image_anchored_stretch(no_foot, p.images, p.cols));
}

TEST(ImageStretch, ReadingOrderAroundPairedImages) {
  PairedPage p;
  const PageBoxes images{{1, p.images}};
  const auto t = texts(reading_order(p.items, {}, {}, {}, images, false));
  ASSERT_EQ(t.size(), p.items.size());
  EXPECT_EQ(t.front(), "Title");
  EXPECT_LT(index_of(t, "left 29"), index_of(t, "right 0"));
  EXPECT_LT(index_of(t, "left 0"), index_of(t, "left 29"));
}

// One near-square image across the text width, with five rows of two prose
// halves 80 to 128 under it.
struct FullWidthPage {
  std::vector<TextItem> items;
  std::vector<PageBox> images{{72, 300, 540, 780}};
  FullWidthPage() {
    items.push_back(item("Caption line", 72, 260, 1, 10, 100));
    for (int i = 0; i < 5; ++i) {
      const float y = 220.0f - 12.0f * i;
      items.push_back(item("left prose words here " + std::to_string(i), 72, y, 1, 10, 200));
      items.push_back(item("right prose words here " + std::to_string(i), 320, y, 1, 10, 200));
    }
    items.push_back(item("Footer line", 72, 100, 1, 10, 100));
  }
};

TEST(ImageStretch, FullWidthImageWithTwoColumnsUnderIt) {
  FullWidthPage p;
  const auto s = image_anchored_stretch(p.items, p.images, {});
  ASSERT_TRUE(s);
  EXPECT_EQ(s->split, 296.0f);
  EXPECT_EQ(s->upper, 220.0f);
  EXPECT_EQ(s->lower, 169.0f);
  const auto t = texts(reading_order(p.items, {}, {}, {}, {{1, p.images}}, false));
  ASSERT_EQ(t.size(), 12u);
  EXPECT_EQ(t.front(), "Caption line");
  EXPECT_EQ(t[1], "left prose words here 0");
  EXPECT_EQ(t[5], "left prose words here 4");
  EXPECT_EQ(t[6], "right prose words here 0");
  EXPECT_EQ(t.back(), "Footer line");

  // Three rows are too few; a flat image is not the full-width kind.
  auto three = p.items;
  three.erase(three.begin() + 7, three.begin() + 11);
  EXPECT_FALSE(image_anchored_stretch(three, p.images, {}));
  EXPECT_FALSE(image_anchored_stretch(p.items, {{72, 600, 540, 780}}, {}));
}

TEST(YBands, ShortColumnDoesNotPullTheOtherColumnAhead) {
  // Left column: 20 lines, a heading after a gap, 20 more lines; the right
  // column ends after 10 lines, so the gap before the heading spans the page.
  auto prose = [](const char* tag, int i) {
    return std::string("words of running prose ") + tag + std::to_string(i);
  };
  std::vector<TextItem> items;
  for (int i = 0; i < 20; ++i) items.push_back(item(prose("a", i), 72, 700.0f - 12.0f * i, 1, 10, 200));
  for (int i = 0; i < 10; ++i) items.push_back(item(prose("r", i), 320, 700.0f - 12.0f * i, 1, 10, 200));
  items.push_back(item("Heading", 72, 440, 1, 12, 60));
  for (int i = 0; i < 20; ++i) items.push_back(item(prose("b", i), 72, 420.0f - 12.0f * i, 1, 10, 200));
  const auto t = texts(reading_order(items, {}, {}, {}, {}, false));
  ASSERT_EQ(t.size(), items.size());
  EXPECT_LT(index_of(t, prose("a", 19)), index_of(t, "Heading"));
  EXPECT_LT(index_of(t, "Heading"), index_of(t, prose("b", 0)));
  EXPECT_LT(index_of(t, prose("b", 19)), index_of(t, prose("r", 0)));
}

}  // namespace
}  // namespace pagesift::layout
