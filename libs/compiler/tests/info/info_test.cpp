/*
 * Compiles info diagrams and reads back the text of the SVG, its size and its errors. Text nodes
 * are joined without a separator, so a title runs straight into the version line.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../chart_test_util.h"
#include "diagrams/info/info.h"
#include "text/label.h"

namespace orvane::diagrams::info {
namespace {

using orvane::testing::compile;
using orvane::testing::well_formed;

TEST(Info, DrawsTheVersion) {
  auto r = compile("info\n");
  ASSERT_TRUE(r) << r.error().message;
  std::string text;
  ASSERT_TRUE(well_formed(r->svg, &text));
  EXPECT_EQ(text, "Orvane v0.0.0");
  // The size is the measured text plus 16 in each direction, rounded up to whole units.
  EXPECT_EQ(r->width, std::ceil(text::measure_text_width("Orvane v0.0.0", 16).width + 16));
  EXPECT_EQ(r->height, std::ceil(16 + text::line_height_for(16)));
  auto same = compile("info\nshowInfo\n");
  ASSERT_TRUE(same);
  // `showInfo` is accepted but changes nothing in the drawing.
  EXPECT_EQ(same->svg, r->svg);
}

TEST(Info, TitlesAndMessages) {
  auto two = compile("info title First\ntitle Second accTitle: x\n");
  ASSERT_TRUE(two) << two.error().message;
  std::string text;
  ASSERT_TRUE(well_formed(two->svg, &text));
  // The later title replaces the earlier one, and `accTitle:` on the same line is plain title
  // text.
  EXPECT_EQ(text, "Second accTitle: xOrvane v0.0.0");
  EXPECT_EQ(two->svg.find("First"), std::string::npos);
  auto front = compile("---\ntitle: Front\n---\ninfo\ntitle\n");
  ASSERT_TRUE(front);
  ASSERT_TRUE(well_formed(front->svg, &text));
  // An empty `title` leaves the front matter title in place.
  EXPECT_EQ(text, "FrontOrvane v0.0.0");
  const std::pair<const char*, const char*> cases[] = {
      {"info\nshowInfo\nshowInfo\n", "Expecting a title or the end of input but found `showInfo`."},
      {"info\naccDescr { a } title x\n", "Expecting a line break or the end of input but found ` title x`."},
  };
  for (const auto& [src, message] : cases) {
    auto e = compile(src);
    ASSERT_FALSE(e) << src;
    EXPECT_NE(e.error().message.find(message), std::string::npos) << e.error().message;
    EXPECT_EQ(e.error().code, 2);
  }
}

}  // namespace
}  // namespace orvane::diagrams::info
