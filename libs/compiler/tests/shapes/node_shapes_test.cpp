// Node outlines for a 100 x 40 box, written out by hand from the templates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "svg/shapes.h"

namespace {

using namespace orvane::svg;

// The fill and stroke attributes start with a space because they are appended directly to the
// element. The literals and helpers below repeat the values a and b, so they must change together
// with these two.
const std::string F = " fill=\"a\"";
const std::string L = " stroke=\"b\"";
// The box is centred on the origin, so 100 x 40 spans -50 to 50 and -20 to 20. This is also the
// expected output for names that have no outline of their own.
const std::string kRect =
    "<rect x=\"-50\" y=\"-20\" width=\"100\" height=\"40\" rx=\"var(--orvane-radius,0)\" fill=\"a\"/>";
// An unpainted box of the full size, expected for plain text and underneath the strokes of the
// braces.
const std::string kHidden =
    "<rect x=\"-50\" y=\"-20\" width=\"100\" height=\"40\" fill=\"none\" stroke=\"none\"/>";
const std::string kCircle = "<circle r=\"50\" fill=\"a\"/>";
// The sides end at y 10, which is 10 above the bottom of the box. The t command mirrors the
// control point of the q before it, so one half of the lower edge bends up and the other down, and
// both return to y 10.
const std::string kDoc = "<path d=\"M-50,-20H50V10q-25,-12 -50,0t-50,0Z\" fill=\"a\"/>";
// Detail lines take the stroke and are never filled, while poly and path below carry only the fill
// attribute.
std::string line(const std::string& d) { return "<path d=\"" + d + "\" fill=\"none\" stroke=\"b\"/>"; }
std::string poly(const std::string& p) { return "<polygon points=\"" + p + "\" fill=\"a\"/>"; }
std::string path(const std::string& d) { return "<path d=\"" + d + "\" fill=\"a\"/>"; }
// One sheet of the stack, 8 smaller than the box both ways. Shifted by up to 4, the sheets
// together still fit the box: 46 + 4 = 50. The wave again starts 10 above the sheet's bottom, at
// 16 - 10 = 6.
std::string doc_at(const std::string& off) {
  return "<g transform=\"translate(" + off +
         ")\"><path d=\"M-46,-16H46V6q-23,-12 -46,0t-46,0Z\" fill=\"a\"/></g>";
}

struct Case {
  const char* name;
  std::string svg;
};

// Names are matched exactly: "Rect", the empty string and an unknown name all give the plain
// rectangle, which is drawn rather than reported as an error.
TEST(NodeShapes, EveryDrawableNameForOneBox) {
  // The rim's vertical radius is a fourteenth of the width, 100 / 14 = 7.14, so the straight sides
  // run between -12.86 and 12.86, and the arcs reach the box edges at -20 and 20.
  const std::string cyl_body = "M-50,-12.86A50,7.14 0 0 1 50,-12.86V12.86A50,7.14 0 0 1 -50,12.86Z";
  // Many details follow from the box. The slants of hex and the lean shapes are a quarter of the
  // height, 40 / 4 = 10. A stadium's radius is half the height, 20. The diagonals of cross-circ
  // end at 50 / sqrt(2) = 35.36. Others are fixed distances, such as the side line of lin-rect, 8
  // from the edge. SVG paints in document order, so in st-rect and docs the last sheet written
  // lies in front and the order of the parts is part of the expectation.
  const Case cases[] = {
      {"rect", kRect},
      {"Rect", kRect},
      {"", kRect},
      {"nonsense", kRect},
      {"rounded", "<rect x=\"-50\" y=\"-20\" width=\"100\" height=\"40\" rx=\"12\" fill=\"a\"/>"},
      {"stadium", "<rect x=\"-50\" y=\"-20\" width=\"100\" height=\"40\" rx=\"20\" fill=\"a\"/>"},
      {"text", kHidden},
      {"fork",
       "<rect x=\"-50\" y=\"-20\" width=\"100\" height=\"40\" rx=\"2\" fill=\"var(--_l)\" stroke=\"b\"/>"},
      {"fr-rect", kRect + line("M-42,-20V20M42,-20V20")},
      {"lin-rect", kRect + line("M-42,-20V20")},
      {"div-rect", kRect + line("M-50,-12H50")},
      {"win-pane", kRect + line("M-42,-20V20M-50,-12H50")},
      {"tag-rect", kRect + line("M38,20L50,8")},
      {"console", kRect + line("M-50,-8H50M-43,-16l3,2.5l-3,2.5M-37,-11h4")},
      {"browser", kRect + line("M-50,-8H50") +
                      "<circle cx=\"-42\" cy=\"-14\" r=\"1.5\" fill=\"none\" stroke=\"b\"/>" +
                      "<circle cx=\"-35\" cy=\"-14\" r=\"1.5\" fill=\"none\" stroke=\"b\"/>" +
                      "<circle cx=\"-28\" cy=\"-14\" r=\"1.5\" fill=\"none\" stroke=\"b\"/>"},
      {"person",
       "<rect x=\"-50\" y=\"6\" width=\"100\" height=\"14\" rx=\"12\" fill=\"a\"/><circle cy=\"-6\" r=\"13\" "
       "fill=\"a\"/>"},
      {"collapsedGroup",
       "<rect x=\"-44\" y=\"-12\" width=\"88\" height=\"32\" rx=\"var(--orvane-radius,0)\" fill=\"a\"/>"
       "<rect x=\"-50\" y=\"-20\" width=\"100\" height=\"36\" rx=\"var(--orvane-radius,0)\" fill=\"a\"/>"},
      {"st-rect",
       "<rect x=\"-42\" y=\"-20\" width=\"92\" height=\"32\" rx=\"var(--orvane-radius,0)\" fill=\"a\"/>"
       "<rect x=\"-46\" y=\"-16\" width=\"92\" height=\"32\" rx=\"var(--orvane-radius,0)\" fill=\"a\"/>"
       "<rect x=\"-50\" y=\"-12\" width=\"92\" height=\"32\" rx=\"var(--orvane-radius,0)\" fill=\"a\"/>"},
      {"datastore",
       "<rect x=\"-50\" y=\"-20\" width=\"100\" height=\"40\" fill=\"a\"/>" + line("M-50,-20H50M-50,20H50")},
      {"diam", poly("0,-20 50,0 0,20 -50,0")},
      {"hex", poly("-40,-20 40,-20 50,0 40,20 -40,20 -50,0")},
      {"lean-r", poly("-40,-20 50,-20 40,20 -50,20")},
      {"lean-l", poly("-50,-20 40,-20 50,20 -40,20")},
      {"trap-b", poly("-40,-20 40,-20 50,20 -50,20")},
      {"trap-t", poly("-50,-20 50,-20 40,20 -40,20")},
      {"tri", poly("0,-20 50,20 -50,20")},
      {"flip-tri", poly("-50,-20 50,-20 0,20")},
      {"odd", poly("-50,-20 50,-20 50,20 -50,20 -40,0")},
      {"sl-rect", poly("-50,-10 50,-20 50,20 -50,20")},
      {"notch-rect", poly("-40,-20 50,-20 50,20 -50,20 -50,-10")},
      {"notch-pent", poly("-40,-20 40,-20 50,-10 50,20 -50,20 -50,-10")},
      {"hourglass", poly("-50,-20 50,-20 -50,20 50,20")},
      {"bolt", poly("15,-20 -50,3.2 -5,3.2 -15,20 50,-3.2 5,-3.2")},
      {"delay", path("M-50,-20H30A20,20 0 0 1 30,20H-50Z")},
      {"curv-trap", path("M-38,-20H38A12,20 0 0 1 38,20H-38L-50,0Z")},
      {"bow-rect", path("M-42,-20H50A8,20 0 0 0 50,20H-42A8,20 0 0 1 -42,-20Z")},
      {"folder", path("M-50,-20H-10L-2,-12H50V20H-50Z")},
      {"flag", path("M-50,-12q25,-10 50,0t50,0V12q-25,10 -50,0t-50,0Z")},
      {"cloud", path("M-39,20A11,11 0 0 1 -43.4,-2A21,14 0 0 1 -5,-14.4A20,12.4 0 0 1 31,-8.4A11.55,11.55 0 "
                     "0 1 39,20Z")},
      {"cyl", path(cyl_body) + line("M-50,-12.86A50,7.14 0 0 0 50,-12.86")},
      {"lin-cyl",
       path(cyl_body) + line("M-50,-12.86A50,7.14 0 0 0 50,-12.86M-50,-4.86A50,7.14 0 0 0 50,-4.86")},
      {"h-cyl",
       path("M-40,-20H40A10,20 0 0 1 40,20H-40A10,20 0 0 1 -40,-20Z") + line("M40,-20A10,20 0 0 0 40,20")},
      {"bucket", path("M-50,-15A50,5 0 0 1 50,-15L43.33,15A43.33,5 0 0 1 -43.33,15Z") +
                     line("M-50,-15A50,5 0 0 0 50,-15")},
      {"doc", kDoc},
      {"lin-doc", kDoc + line("M-42,-20V14")},
      {"tag-doc", kDoc + line("M38,6L50,-6")},
      {"docs", doc_at("4,-4") + doc_at("0,0") + doc_at("-4,4")},
      {"circle", kCircle},
      {"sm-circ", kCircle},
      {"f-circ", "<circle r=\"50\" fill=\"var(--_l)\" stroke=\"b\"/>"},
      {"fr-circ", kCircle + "<circle r=\"46\" fill=\"var(--_l)\" stroke=\"b\"/>"},
      {"dbl-circ", kCircle + "<circle r=\"45\" fill=\"none\" stroke=\"b\"/>"},
      {"cross-circ", kCircle + line("M-35.36,-35.36L35.36,35.36M35.36,-35.36L-35.36,35.36")},
      {"ellipse", "<ellipse rx=\"50\" ry=\"20\" fill=\"a\"/>"},
      {"brace", kHidden + line("M-38,-20q-6,0 -6,6V-6q0,6 -6,6q6,0 6,6V14q0,6 6,6")},
      {"brace-r", kHidden + line("M38,-20q6,0 6,6V-6q0,6 6,6q-6,0 -6,6V14q0,6 -6,6")},
      {"braces", kHidden + line("M-38,-20q-6,0 -6,6V-6q0,6 -6,6q6,0 6,6V14q0,6 6,6") +
                     line("M38,-20q6,0 6,6V-6q0,6 6,6q-6,0 -6,6V14q0,6 -6,6")},
  };
  // The comparison covers the whole string, so attribute order and number formatting count too.
  // The name is printed on failure because all cases share this line.
  for (const auto& c : cases) EXPECT_EQ(write_node_shape(c.name, F, L, 100, 40), c.svg) << c.name;
}

// Points alternate between an outer and an inner radius, starting with an outer one at the top.
// Each step is 360 / 28 degrees, so k = 7 is a quarter turn and, being odd, falls on the inner
// radius: 41 instead of 50.
TEST(NodeShapes, BangIsA28PointStarFromTheTop) {
  const std::string s = write_node_shape("bang", F, L, 100, 40);
  EXPECT_EQ(s.rfind("<polygon points=\"0,-20 ", 0), 0u);
  EXPECT_NE(s.find(" 41,0 "), std::string::npos);  // k = 7: inner radius, right
  EXPECT_NE(s.find(" 0,20 "), std::string::npos);  // k = 14: bottom
  // Cuts out the text between the first pair of quotes, the points attribute. Points are separated
  // by single spaces, so their number is one more than the spaces.
  const std::size_t from = s.find('"') + 1;
  std::size_t points = 1;
  for (char c : s.substr(from, s.find('"', from) - from))
    if (c == ' ') ++points;
  EXPECT_EQ(points, 28u);
}

TEST(NodeShapes, SizeDependentDetails) {
  // The corner radius of 12 is limited to half the height, here 10 / 2 = 5, so the arcs of one
  // side cannot overlap.
  EXPECT_EQ(write_node_shape("rounded", F, L, 50, 10),
            "<rect x=\"-25\" y=\"-5\" width=\"50\" height=\"10\" rx=\"5\" fill=\"a\"/>");
  // The radius comes from the width, 40 / 2 = 20, even though the circle then reaches beyond a box
  // only 10 high.
  EXPECT_EQ(write_node_shape("circle", F, L, 40, 10), "<circle r=\"20\" fill=\"a\"/>");
  // Insets beyond the size are written as computed.
  EXPECT_NE(write_node_shape("st-rect", F, L, 6, 20).find("width=\"-2\""), std::string::npos);
  // Half of 6 less the 4 taken off each side gives -1, and the rectangle above gets 6 - 8 = -2 in
  // the same way.
  EXPECT_NE(write_node_shape("docs", F, L, 6, 20).find("H-1V"), std::string::npos);
  // Covers the limits of the rim radius: 56 / 14 = 4 is raised to 6, 140 / 14 = 10 is kept, and
  // 400 / 14 = 28.6 is cut to 12.
  for (auto [w, ry] : {std::pair{56.0, "6"}, {140.0, "10"}, {400.0, "12"}})
    EXPECT_NE(write_node_shape("cyl", F, L, w, 60).find(std::string(",") + ry + " 0 0 1"), std::string::npos)
        << w;
  // A stroke inside the fill attributes is replaced by none, since the rectangle would otherwise
  // also draw the left and right borders. Only the path that follows strokes the top and bottom.
  EXPECT_EQ(write_node_shape("datastore", " fill=\"var(--_s)\" stroke=\"var(--_b)\"", L, 100, 40)
                .rfind("<rect x=\"-50\" y=\"-20\" width=\"100\" height=\"40\" fill=\"var(--_s)\" "
                       "stroke=\"none\"/><path",
                       0),
            0u);
  // A last coordinate without a partner is dropped: the 5 does not appear.
  EXPECT_EQ(write_polygon({1, 2, 3, 4, 5}, ""), "<polygon points=\"1,2 3,4\"/>");
  EXPECT_EQ(write_polygon({}, ""), "<polygon points=\"\"/>");
}

// Two lookups with different fallbacks. node_kind_for_shape turns longer names into the short ones
// used for drawing, leaves short names as they are and returns nothing for a name it does not
// know.
TEST(NodeShapes, NameLookups) {
  const std::pair<const char*, const char*> kinds[] = {{"database", "cyl"},
                                                       {"cyl", "cyl"},
                                                       {"iconSquare", "iconSquare"},
                                                       {"subroutine", "fr-rect"},
                                                       {"doublecircle", "dbl-circ"},
                                                       {"lean_right", "lean-r"},
                                                       {"inv_trapezoid", "trap-t"},
                                                       {"odd", "odd"},
                                                       {"squareRect", "rect"},
                                                       {"stateEnd", "fr-circ"},
                                                       {"collapsedGroup", "collapsedGroup"},
                                                       {"lined-document", "lin-doc"}};
  for (auto [in, out] : kinds) EXPECT_EQ(node_kind_for_shape(in), std::optional<std::string_view>(out)) << in;
  // "ellipse" and "square" have no kind here, yet default_shape_name below does accept them. Case
  // matters as well.
  for (const char* in : {"ellipse", "square", "Rect", ""})
    EXPECT_FALSE(node_kind_for_shape(in).has_value()) << in;
  // This lookup always yields a drawable name, with rect for anything unknown, so callers need no
  // check for an empty result.
  const std::pair<const char*, const char*> defaults[] = {
      {"square", "rect"},   {"round", "rounded"}, {"ellipse", "ellipse"},
      {"hexagon", "hex"},   {"diamond", "diam"},  {"database", "cyl"},
      {"nonsense", "rect"}, {"cylinder", "cyl"},  {"subroutine", "fr-rect"}};
  for (auto [in, out] : defaults) EXPECT_EQ(default_shape_name(in), out) << in;
}

}  // namespace
