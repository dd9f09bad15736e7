/*
 * Checks that a mindmap icon's name is XML-escaped in data-icon and that the one size argument, 3,
 * sets both width and height of the nested svg.
 */
#include <gtest/gtest.h>

#include "diagrams/mindmap/icon.h"

namespace orvane::diagrams::mindmap {
namespace {

TEST(MindmapIcon, NestedSvgWithEscapedName) {
  EXPECT_EQ(write_mindmap_icon("a&b", nullptr, 1, 2, 3),
            "<svg class=\"orvane-icon\" data-icon=\"a&amp;b\" x=\"1\" y=\"2\" width=\"3\" height=\"3\" "
            "viewBox=\"0 0 24 "
            "24\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\" stroke-linecap=\"round\" "
            "stroke-linejoin=\"round\"></svg>");
}

}  // namespace
}  // namespace orvane::diagrams::mindmap
