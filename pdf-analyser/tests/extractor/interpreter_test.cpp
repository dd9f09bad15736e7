// The page interpreter on content without resources: text state, visibility,
// geometry, whitespace runs, TJ spacing, marked content and page turning.
#include <gtest/gtest.h>

#include "extractor/content_stream.h"

namespace pagesift::extractor {
namespace {

PageRun run(const std::string& content, InterpretOptions options = {}) {
  auto r = interpret_content(content, 1, options);
  EXPECT_TRUE(r.has_value());
  return r ? std::move(*r) : PageRun{};
}

std::vector<std::string> texts(const PageRun& r) {
  std::vector<std::string> out;
  for (const auto& i : r.items) out.push_back(i.text);
  return out;
}

using Texts = std::vector<std::string>;

TEST(Interpreter, TextStateAndVisibility) {
  const struct {
    const char* content;
    Texts expected;
    bool invisible_seen;
  } cases[] = {
      {"(x) Tj BT ET", {}, false},
      {"3 Tr BT (x) Tj ET", {"x"}, false},
      {"BT 3 Tr (x) Tj ET", {}, true},
      {"BT 2 Tr (x) Tj ET", {"x"}, false},
      {"1 g BT (x) Tj ET", {}, false},
      {"1 g BT 2 Tr (x) Tj ET", {"x"}, false},
      {"0.96 0.97 1 rg BT (x) Tj ET 0 g BT (y) Tj ET", {"y"}, false},
      {"q 1 g Q BT (x) Tj ET", {"x"}, false},
  };
  for (const auto& c : cases) {
    const PageRun r = run(c.content);
    EXPECT_EQ(texts(r), c.expected) << c.content;
    EXPECT_EQ(r.invisible_text_seen, c.invisible_seen) << c.content;
  }
  EXPECT_EQ(texts(run("BT 3 Tr (x) Tj ET", InterpretOptions::make(600, true, false))), Texts{"x"});
}

TEST(Interpreter, LightTextIsSeenWhereItStandsOnAColouredFill) {
  // White text at (100, 100), after a fill drawn in each way a producer
  // paints a box: it reads only where the last fill under it is coloured.
  const std::string text = " 1 g BT /F1 10 Tf 100 100 Td (seen) Tj ET";
  const struct {
    const char* fill;
    bool seen;
  } cases[] = {
      {"0 g 90 90 100 30 re f", true},
      {"0 g 90 90 100 30 re F", true},
      {"0 g 90 90 100 30 re f*", true},
      {"0 g 90 90 100 30 re B", true},  // fill and stroke
      {"0 g 90 90 100 30 re B*", true},
      {"0 g 90 90 m 190 90 l 190 120 l 90 120 l b", true},
      {"0 g 90 90 m 190 90 l 90 140 l b*", true},                           // a triangle over the text
      {"0 g 10 10 50 50 re 90 90 100 30 re 300 10 50 50 re f", true},       // cells painted at once
      {"0 g 90 90 100 30 re 20 20 m f*", true},                             // a stray point after the box
      {"0 0 0 1 k 90 90 100 30 re f", true},                                // CMYK black
      {"0 0 0 rg 90 90 100 30 re f", true},                                 // RGB black
      {"0 g 90 90 m 190 90 l 190 120 190 120 140 150 c 90 120 l f", true},  // a curved top
      {"0 g 90 90 100 30 re S", false},                                     // only stroked
      {"0 g 90 90 100 30 re W n", false},                                   // only a clip
      {"0 g 300 300 100 30 re f", false},                                   // elsewhere on the page
      {"0 g 90 90 100 30 re f 1 g 95 95 50 20 re f", false},                // a white box over the dark one
      {"0 g 80 80 120 50 re 90 90 100 30 re f*", false},                    // the hole of a frame
      {"0 g 80 80 120 50 re 90 90 100 30 re f", true},                      // no hole by nonzero winding
      {"0 g 80 80 m 200 80 l 200 130 l 80 130 l h 90 90 m 90 120 l 190 120 l 190 90 l h f", false},
      {"q 2 0 0 2 0 0 cm 0 g 45 45 50 15 re f Q", true},  // under a scaled space
      // Images, shadings and clips: what was painted last under the text counts.
      {"q 100 0 0 30 90 90 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x20 EI Q", true},  // an inline image
      {"q 100 0 0 30 300 300 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x20 EI Q", false},
      {"q 90 90 100 30 re W n /Sh0 sh Q", true},  // a shading in a clip
      {"/Sh0 sh", true},                          // a shading over the whole page
      {"q 300 300 100 30 re W n /Sh0 sh Q", false},
      {"q 90 90 100 30 re W n /Sh0 sh Q 1 g 95 95 50 20 re f", false},  // white over the shading
      {"q 300 300 100 30 re W n /Sh0 sh Q q 1 0 0 1 0 0 cm /Sh0 sh Q", true},
      {"q 90 90 100 30 re W n 0 g 0 0 612 792 re f Q", true},
      {"q 300 300 100 30 re W n 0 g 0 0 612 792 re f Q", false},         // a dark fill clipped elsewhere
      {"q 0 0 200 200 re W n 300 300 100 100 re W n /Sh0 sh Q", false},  // clips that do not meet
      {"q 0 0 200 200 re W n 300 300 100 100 re W n 0 0 612 792 re W n /Sh0 sh Q", false},  // still nothing
      {"q 90 90 100 0 re W n /Sh0 sh Q", false},                        // a clip with no area
      {"q 0 0 200 200 re W n 300 300 100 100 re W n Q /Sh0 sh", true},  // Q ends it
  };
  for (const auto& c : cases) {
    const PageRun r = run(std::string(c.fill) + text);
    EXPECT_EQ(texts(r), c.seen ? Texts{"seen"} : Texts{}) << c.fill;
  }
}

TEST(Interpreter, InvisibleTextStillMovesThePosition) {
  const PageRun r = run("BT /F1 10 Tf 3 Tr (abcd) Tj 0 Tr (e) Tj ET");
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_FLOAT_EQ(r.items[0].x, 20);  // four codes estimated at half the size each
}

TEST(Interpreter, PositionsAndSizes) {
  const PageRun r =
      run("BT /F1 12 Tf 100 700 Td (a) Tj ET "
          "BT /F1 /X Tf 0 -14 TD T* (b) Tj ET "
          "2 0 0 2 10 10 cm BT /F1 5 Tf (c) Tj ET "
          "1 0 0 1 /n 5 cm BT (d) Tj ET");
  ASSERT_EQ(r.items.size(), 4u);
  EXPECT_FLOAT_EQ(r.items[0].x, 100);
  EXPECT_FLOAT_EQ(r.items[0].y, 700);
  EXPECT_FLOAT_EQ(r.items[0].font_size, 12);
  EXPECT_FALSE(r.items[0].advance_known);
  // The size stays 12, TD sets the leading to 14: the line after is 28 down.
  EXPECT_FLOAT_EQ(r.items[1].font_size, 12);
  EXPECT_FLOAT_EQ(r.items[1].y, -28);
  EXPECT_FLOAT_EQ(r.items[2].x, 10);
  EXPECT_FLOAT_EQ(r.items[2].font_size, 10);
  // cm with a name for e uses 0: [1 0 0 1 0 5] after the earlier [2 0 0 2 10 10].
  EXPECT_FLOAT_EQ(r.items[3].x, 10);
  EXPECT_FLOAT_EQ(r.items[3].y, 20);
}

// The leading starts at 0: a line break without one stays on the line, as
// PDFium writes its lines (a Td to each, then ').
TEST(Interpreter, NextLineMovesByTheLeadingOnly) {
  const PageRun r =
      run("BT /F1 9 Tf 300 100 Td T* (c) Tj ET "
          "BT 10 100 Td (a)' 0 -10 Td (b)' 12 TL T* (d) Tj ET BT 10 50 Td 0 -8 TD (e)' ET");
  ASSERT_EQ(r.items.size(), 5u);
  EXPECT_EQ(r.items[0].text, "a");
  EXPECT_FLOAT_EQ(r.items[0].y, 100);
  EXPECT_FLOAT_EQ(r.items[1].y, 100);  // c
  EXPECT_FLOAT_EQ(r.items[2].y, 90);
  EXPECT_FLOAT_EQ(r.items[3].y, 78);
  EXPECT_FLOAT_EQ(r.items[4].y, 34);  // TD sets the leading to 8
}

// The run's box lies where the page draws its glyphs: a negative size or a
// negative horizontal scaling turns the run round, both together under a
// flipped matrix leave it upright and running rightwards (as a tax form's
// software sets its labels), and the next run follows on.
TEST(Interpreter, NegativeSizeAndScalingPlaceTheRunWhereItIsDrawn) {
  const struct {
    const char* content;
    float x0, x1, y0, y1, rotation;
  } cases[] = {
      {"BT /F1 10 Tf 100 700 Td (abcd) Tj ET", 100, 120, 700, 710, 0},
      {"1 0 0 -1 0 800 cm BT -100 Tz /F1 -10 Tf 100 100 Td (abcd) Tj ET", 100, 120, 700, 710, 0},
      {"BT -100 Tz /F1 10 Tf 100 700 Td (abcd) Tj ET", 80, 100, 700, 710, 180},
      {"BT /F1 -10 Tf 100 700 Td (abcd) Tj ET", 80, 100, 690, 700, 180},
  };
  for (const auto& c : cases) {
    const PageRun r = run(c.content);
    ASSERT_EQ(r.items.size(), 1u) << c.content;
    const TextItem& it = r.items[0];
    EXPECT_NEAR(it.x, c.x0, 0.01) << c.content;
    EXPECT_NEAR(it.x + it.width, c.x1, 0.01) << c.content;
    EXPECT_NEAR(it.y, c.y0, 0.01) << c.content;
    EXPECT_NEAR(it.y + it.height, c.y1, 0.01) << c.content;
    EXPECT_NEAR(it.rotation, c.rotation, 0.01) << c.content;
  }
  const PageRun next = run("1 0 0 -1 0 800 cm BT -100 Tz /F1 -10 Tf 100 100 Td (ab) Tj (cd) Tj ET");
  ASSERT_EQ(next.items.size(), 1u);
  EXPECT_EQ(next.items[0].text, "abcd");
  EXPECT_NEAR(next.items[0].x, 100, 0.01);
}

TEST(Interpreter, RotatedRunsAndPageTurning) {
  PageRun r = run("BT 0 1 -1 0 100 100 Tm (x) Tj 1 0 0 1 100 300 Tm (y) Tj ET");
  ASSERT_EQ(r.items.size(), 2u);
  EXPECT_EQ(r.rotation, 0);  // one of two runs is vertical
  EXPECT_FLOAT_EQ(r.items[0].rotation, 90);
  EXPECT_EQ(text_rotation(r.items[0].rotation), TextRotation::Ccw);

  std::string ccw = "BT ";
  for (int i = 0; i < 10; ++i) ccw += "0 1 -1 0 " + std::to_string(100 + 20 * i) + " 100 Tm (word) Tj ";
  r = run(ccw + "ET");
  EXPECT_EQ(r.rotation, 1);
  ASSERT_EQ(r.items.size(), 10u);
  EXPECT_FLOAT_EQ(r.items[0].rotation, 0);
  // Upright after turning: the run reads along x from the old y.
  EXPECT_FLOAT_EQ(r.items[0].x, 100);
  EXPECT_GT(r.items[0].width, r.items[0].height);

  std::string mixed = "BT ";
  for (int i = 0; i < 5; ++i) mixed += "0 1 -1 0 100 100 Tm (a) Tj 0 -1 1 0 100 100 Tm (b) Tj ";
  EXPECT_EQ(run(mixed + "ET").rotation, 0);
}

TEST(Interpreter, TextRotationClasses) {
  const struct {
    float rotation;
    TextRotation cls;
  } cases[] = {{90, TextRotation::Ccw},      {270, TextRotation::Cw},      {45, TextRotation::Upright},
               {135, TextRotation::Upright}, {180, TextRotation::Upright}, {-90, TextRotation::Cw}};
  for (const auto& c : cases) EXPECT_EQ(text_rotation(c.rotation), c.cls) << c.rotation;
}

TEST(Interpreter, ASeparateSpaceRunJoinsTheWordsAroundIt) {
  const PageRun r = run("BT /F1 10 Tf 100 700 Td (Hello) Tj -3.5 Tc ( ) Tj 0 Tc (world) Tj ET");
  EXPECT_EQ(texts(r), (Texts{"Hello world"}));
}

TEST(Interpreter, ArrayAdjustmentsGiveSpacesAndNewRuns) {
  // No font: the threshold is 120; a new run starts above 480.
  const PageRun r = run("BT /F1 10 Tf [(Hel) -20 (lo) -200 (big) -900 (gap)] TJ ET");
  EXPECT_EQ(texts(r), (Texts{"Hello big", "gap"}));
  EXPECT_LT(r.items[0].x + r.items[0].width, r.items[1].x);
}

TEST(Interpreter, AStringMovedBackWhollyLeftOfItsRunStartsARunOfItsOwn) {
  // No font: each code is estimated half an em wide. Moved back onto the
  // run, the string stays in it; moved back past all of it, it stands where
  // it is drawn and the line reads from its left.
  EXPECT_EQ(texts(run("BT /F1 10 Tf 100 700 Td [(abcd) 1000 (ef)] TJ ET")), (Texts{"abcdef"}));
  EXPECT_EQ(texts(run("BT /F1 10 Tf 100 700 Td [(World) 5500 (Hello)] TJ ET")), (Texts{"Hello World"}));
}

TEST(Interpreter, WideCharacterSpacingInsideShortElements) {
  // Tc 2 at size 10 is 200 thousandths, above the threshold of 120: the two
  // codes of (ab) stand a word apart when the number after them takes the
  // trailing spacing back; otherwise the element keeps its text.
  EXPECT_EQ(texts(run("BT /F1 10 Tf 2 Tc [(ab) 200 (cd)] TJ ET")), (Texts{"a bcd"}));
  EXPECT_EQ(texts(run("BT /F1 10 Tf 2 Tc [(ab) 500 (cd)] TJ ET")), (Texts{"abcd"}));
  EXPECT_EQ(texts(run("BT /F1 10 Tf 2 Tc [(abc) (d)] TJ ET")), (Texts{"abcd"}));
  EXPECT_EQ(texts(run("BT /F1 10 Tf 2 Tc [(abcd) 200 (e)] TJ ET")), (Texts{"abcde"}));
  EXPECT_EQ(texts(run("BT /F1 10 Tf 2 Tc [(a,) 200 (b)] TJ ET")), (Texts{"a,b"}));
}

TEST(Interpreter, MarkedContentIdentifiersAndActualText) {
  PageRun r =
      run("/P <</MCID 3>> BDC BT (a) Tj ET EMC BT (b) Tj ET "
          "/P <</MCID 4>> BDC /Span <<>> BDC BT (c) Tj ET EMC EMC "
          "/X /Props BDC BT (d) Tj ET EMC");
  ASSERT_EQ(r.items.size(), 4u);
  EXPECT_EQ(r.items[0].mcid, 3);
  EXPECT_FALSE(r.items[1].mcid);
  EXPECT_EQ(r.items[2].mcid, 4);
  EXPECT_FALSE(r.items[3].mcid);

  r = run("/Span <</ActualText (fi)>> BDC BT 50 60 Td (\x01) Tj ET EMC");
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].text, "fi");
  EXPECT_FLOAT_EQ(r.items[0].x, 50);

  // An unpaired surrogate makes the ActualText unusable: the glyphs count.
  r = run("/Span <</ActualText <FEFFD800>>> BDC BT (g) Tj ET EMC");
  EXPECT_EQ(texts(r), Texts{"g"});
}

TEST(Interpreter, StateStacksHaveACap) {
  std::string deep;
  for (std::size_t i = 0; i < kMaxStateDepth + 10; ++i) deep += "q /P <</MCID 1>> BDC ";
  deep += "BT (x) Tj ET";
  for (std::size_t i = 0; i < kMaxStateDepth + 20; ++i) deep += " EMC Q";
  const PageRun r = run(deep + " BT 0 100 Td (y) Tj ET");
  ASSERT_EQ(r.items.size(), 2u);
  EXPECT_EQ(r.items[0].mcid, 1);
  EXPECT_FALSE(r.items[1].mcid);
}

TEST(Interpreter, OperandsNestedTooDeepLeaveThePageEmpty) {
  const auto r = interpret_content("BT (x) Tj ET " + std::string(1000, '[') + " TJ", 1, {});
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->items.empty());
  ASSERT_TRUE(r->limit);
  EXPECT_EQ(r->limit->limit, kOperandNestingLimit);
}

// A wide gap before a string when the run's text so far decoded to nothing
// (found by fuzzing: the gap test looked at the last character of no text).
TEST(Interpreter, GapAfterAnEmptyRunStart) {
  const auto r = interpret_content("BT[<e63693ad33e196D>-3343<0>-333(w)TJ", 1, {});
  ASSERT_TRUE(r);
}

TEST(Interpreter, FillColourReachesTheItems) {
  const PageRun r = run("1 0 0 rg BT (r) Tj ET 0.5 g BT 0 100 Td (g) Tj ET 0 0 0 1 k BT 0 200 Td (k) Tj ET");
  ASSERT_EQ(r.items.size(), 3u);
  EXPECT_EQ(r.items[0].fill_colour, (Rgb{255, 0, 0}));
  EXPECT_EQ(r.items[1].fill_colour, (Rgb{128, 128, 128}));
  EXPECT_EQ(r.items[2].fill_colour, (Rgb{0, 0, 0}));
  EXPECT_EQ(r.items[0].render_mode, 0);
}

// Browsers draw list bullets as small shapes; one that stands where a
// bullet stands becomes a bullet item of its line, other shapes do not.
TEST(Interpreter, SmallShapesLeftOfALineAreItsBullet) {
  const std::string text = " BT /F1 12 Tf 100 700 Td (Kitchen things) Tj ET";
  const std::string disc = "90 702 m 92 702 92 706 90 706 c 88 706 88 702 90 702 c h ";
  const struct {
    std::string content;
    Texts expected;
  } cases[] = {
      {disc + "f" + text, {"\u2022", "Kitchen things"}},
      {disc + "S" + text, {"\u2022", "Kitchen things"}},         // a ring
      {"88 702 4 4 re f" + text, {"\u2022", "Kitchen things"}},  // a square
      {text + " /P <</MCID 4>> BDC " + disc + "f EMC", {"\u2022", "Kitchen things"}},
      {"88 702 4 4 re S" + text, {"Kitchen things"}},               // a checkbox
      {"84 698 12 12 re f" + text, {"Kitchen things"}},             // larger than a letter
      {"1 0 0 rg 88 702 4 4 re f 0 g" + text, {"Kitchen things"}},  // a swatch in its own colour
      {"88 703 8 1 re f" + text, {"Kitchen things"}},               // a dash-like rule
      {"88 695 4 4 re f" + text, {"Kitchen things"}},               // under the baseline
      {"40 702 4 4 re f" + text, {"Kitchen things"}},               // far from the text
      {"88 702 4 4 re f BT /F1 12 Tf 50 700 Td (Ticked) Tj ET" + text, {"Ticked", "Kitchen things"}},
      {"88 702 4 4 re f BT /F1 12 Tf 100 700 Td (- Kitchen) Tj ET", {"- Kitchen"}},
  };
  for (const auto& c : cases) {
    const PageRun r = run(c.content);
    EXPECT_EQ(texts(r), c.expected) << c.content;
  }
  const PageRun r = run(text + " /P <</MCID 4>> BDC " + disc + "f EMC");
  ASSERT_EQ(r.items.size(), 2u);
  EXPECT_EQ(r.items[0].mcid, 4);
  EXPECT_FLOAT_EQ(r.items[0].x, 88);
  EXPECT_FLOAT_EQ(r.items[0].y, 700);
  EXPECT_EQ(r.items[1].mcid, std::nullopt);
}

// Empty check boxes drawn as stroked squares in a column, each before its
// label, are empty boxes; a lone square beside a word, or one holding a
// check mark, is not.
TEST(Interpreter, StrokedSquaresInAColumnAreEmptyCheckBoxes) {
  const std::string labels =
      " BT /F1 12 Tf 100 700 Td (Yes please) Tj ET BT /F1 12 Tf 100 680 Td (No thanks) Tj ET";
  const struct {
    std::string content;
    Texts expected;
  } cases[] = {
      {"86 699 9 9 re S 86 679 9 9 re S" + labels, {"\u2610", "Yes please", "\u2610", "No thanks"}},
      {"86 699 9 9 re S" + labels, {"Yes please", "No thanks"}},
      {"86 699 9 9 re S 86 679 9 9 re S BT /F1 12 Tf 87 700 Td (x) Tj ET" + labels,
       {"x", "Yes please", "\u2610", "No thanks"}},
  };
  for (const auto& c : cases) EXPECT_EQ(texts(run(c.content)), c.expected) << c.content;
}

}  // namespace
}  // namespace pagesift::extractor
