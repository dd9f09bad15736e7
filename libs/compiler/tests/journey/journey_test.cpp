/*
 * Checks the journey chart in two stages: the grammar tests read the model that parse_journey
 * returns, while the render tests send source text through compile and search the SVG it gives
 * back. Positions and sizes are pulled out of the SVG by regular expressions, so those checks
 * depend on class names and on the order of attributes in the drawing. Tasks, scores and people
 * are tested first, then statements and parse errors, then the wide and the stacked layout.
 * Widths, counts and gaps are compared with numbers worked out from small sources.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "../chart_test_util.h"
#include "diagrams/journey/journey.h"

namespace orvane::diagrams::journey {
namespace {

using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

// Puts the line under a journey header and hands back its task. A parse failure is recorded
// without ending the test, and a default task is returned then, as it is when the task count is
// not one, so the caller's own comparisons still run.
JourneyTask only_task(const std::string& line) {
  auto m = parse_journey("journey\n" + line + "\n", std::nullopt);
  EXPECT_TRUE(m) << line << ": " << (m ? "" : m.error().message);
  if (!m || m->tasks.size() != 1) return {};
  return m->tasks[0];
}

TEST(JourneyGrammar, Tasks) {
  JourneyTask t = only_task("Make tea: 5: Me, Cat");
  EXPECT_EQ(t.name, "Make tea");
  EXPECT_EQ(t.score, 5);
  EXPECT_EQ(t.people, (std::vector<std::string>{"Me", "Cat"}));
  // Blanks before the first colon stay in the name. With no second colon the list of people is
  // empty, not a list with one empty name.
  t = only_task("Make tea : 5");
  EXPECT_EQ(t.name, "Make tea ");
  EXPECT_TRUE(t.people.empty());
  // A third colon ends the list of people, so C is dropped.
  EXPECT_EQ(only_task("Walk: 3: A, B: C").people, (std::vector<std::string>{"A", "B"}));
  // The comma opens another entry even with nothing behind it. The same holds for the second colon
  // in the next case, which gives one empty name.
  EXPECT_EQ(only_task("Wait: 4: Me,").people, (std::vector<std::string>{"Me", ""}));
  EXPECT_EQ(only_task("Wait: 4:").people, (std::vector<std::string>{""}));
  // In the middle of a task line %% is plain text.
  EXPECT_EQ(only_task("Tea %% note: 5").name, "Tea %% note");
  // A name may begin with the header keyword; just the whole word is refused, as the error cases
  // show.
  EXPECT_EQ(only_task("journeys: 2").name, "journeys");

  const double inf = std::numeric_limits<double>::infinity();
  struct Score {
    const char* text;
    double value;  // NaN: not a number
  };
  const Score scores[] = {
      {"", 0},       {"   ", 0},        {"0x1F", 31},        {"0b102", NAN}, {"1.e5", 100000}, {".5", 0.5},
      {"five", NAN}, {"infinity", NAN}, {"-Infinity", -inf}, {"+", NAN},     {" 4 ", 4}};
  for (const Score& s : scores) {
    const double v = only_task(std::string("T:") + s.text + ": A").score;
    // NaN is unequal to itself, so EXPECT_EQ could not confirm it.
    if (std::isnan(s.value))
      EXPECT_TRUE(std::isnan(v)) << s.text;
    else
      EXPECT_EQ(v, s.value) << s.text;
  }
}

TEST(JourneyGrammar, Statements) {
  // Keywords match in either case, so "Title page: 5" is a title and not a task with score 5. The
  // line "x%% note" gives neither a task nor an error.
  auto m = parse_journey(
      "journey\n  title My day # note\nTitle page: 5\n  accTitle: Trip \n  accDescr {\n  first\n  second\n}\n"
      "%% comment\n  x%% note\n  section Morning\n  Wake: 2: Me\n",
      std::string("front"));
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_EQ(m->title, "page: 5");  // the later title statement wins
  EXPECT_EQ(m->acc_title, "Trip");
  // The indentation of the lines in the block is removed, and the breaks next to the braces are
  // not part of the text.
  EXPECT_EQ(m->acc_descr, "first\nsecond");
  EXPECT_EQ(m->sections, (std::vector<std::string>{"Morning"}));
  ASSERT_EQ(m->tasks.size(), 1u);
  EXPECT_EQ(m->tasks[0].section, "Morning");

  // A title ends at #, and the blank before it is kept.
  EXPECT_EQ(parse_journey("journey\ntitle My day # note\n", std::nullopt)->title, "My day ");
  // One blank after the keyword is dropped: of three, two remain.
  EXPECT_EQ(parse_journey("journey\ntitle   x\n", std::nullopt)->title, "  x");
  // With nothing behind the keyword, the text of the next line becomes the title.
  EXPECT_EQ(parse_journey("journey\ntitle\nMorning\n", std::nullopt)->title, "Morning");
  // The second argument supplies the title when the source has no title statement.
  EXPECT_EQ(parse_journey("journey\n", std::string("T"))->title, "T");
}

TEST(JourneyGrammar, Errors) {
  struct Case {
    const char* src;
    const char* tail;
  };
  // A colon needs some text behind it to be task data, and a title followed by an empty line fails
  // too. "Section two: 3" reads as the section keyword, which leaves ": 3" as data without a task
  // name.
  const Case cases[] = {
      {"journey\nTask:\n", "Expecting 'taskData', got ':'"},
      {"journey\nTask\n", "Expecting 'taskData', got 'NEWLINE'"},
      {"journey\ntitle\n\nA: 1\n", "Expecting 'taskData', got 'NEWLINE'"},
      {"journey\nSection two: 3\n", "'section', 'taskName', got 'taskData'"},
      {"journey\njourney: 2\n", "got 'journey'"},
      {"journey\nPay; then leave: 2\n", "Expecting 'taskData', got 'INVALID'"},
      {"journey\naccDescr {\n open\n", "got '1'"},
  };
  // Just the two ends of the message are compared, since the middle varies with the line number
  // and the tokens expected.
  for (const Case& c : cases) {
    auto r = compile(c.src);
    // Ends the test here if the source compiled, because the next lines read the error.
    ASSERT_FALSE(r) << c.src;
    EXPECT_EQ(r.error().code, kErrorParse);
    EXPECT_TRUE(r.error().message.starts_with("Parse error on line ")) << r.error().message;
    EXPECT_TRUE(r.error().message.ends_with(c.tail)) << r.error().message;
  }
  auto header = parse_journey("title x\njourney\n", std::nullopt);
  ASSERT_FALSE(header);
  EXPECT_TRUE(header.error().message.ends_with("Expecting 'journey', got 'title'"));
  auto semi = compile("journey\nPay; then leave: 2\n");
  ASSERT_FALSE(semi);
  // Lines and columns count from 1: the semicolon follows the three letters of Pay, so it stands
  // in column 4.
  EXPECT_EQ(semi.error().line, 2u);
  EXPECT_EQ(semi.error().column, 4u);
}

// Returns the first capture group of each match as a number, in the order of the drawing. The
// pattern must capture text that std::stod can read, or it throws.
std::vector<double> attr_values(const std::string& svg, const std::string& pattern) {
  const std::regex re(pattern);
  std::vector<double> out;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back(std::stod((*it)[1]));
  return out;
}

// Wrapped labels lose the blank at each line break.
std::string squeezed(std::string s) {
  std::erase(s, ' ');
  return s;
}

// Three sections, seven tasks and five different people, the numbers counted in the drawings.
// #amp; and #9829; must come out as & and the heart.
constexpr const char* kCheckout =
    "journey\n"
    "  title Checkout #amp; delivery\n"
    "  section Browse\n"
    "    Search for a product: 4: Shopper\n"
    "    Compare reviews: 3: Shopper, Friend\n"
    "  section Buy\n"
    "    Fill in the address form: 2: Shopper\n"
    "    Pay by card: 1: Shopper, Bank\n"
    "    Get the confirmation #9829;: 5: Shopper, Shop\n"
    "  section Deliver\n"
    "    Track the parcel: 3: Shopper, Courier\n"
    "    Receive it: 5: Shopper, Courier\n";

TEST(JourneyRender, CheckoutWideAndStacked) {
  for (const char* opts : {"{}", R"({"maxWidth":360})"}) {
    auto r = compile(kCheckout, opts);
    ASSERT_TRUE(r) << r.error().message;
    std::string text;
    ASSERT_TRUE(well_formed(r->svg, &text)) << r->svg;
    for (const char* label : {"Checkout & delivery", "Search for a product", "Compare reviews", "Pay by card",
                              "Get the confirmation \u2665", "Track the parcel", "Receive it", "Browse",
                              "Buy", "Deliver", "Shopper", "Courier"})
      EXPECT_NE(squeezed(text).find(squeezed(label)), std::string::npos) << label << " " << opts;
  }
  auto wide = compile(kCheckout);
  // The closing quote in the pattern keeps out longer class names that begin the same way.
  EXPECT_EQ(count_of(wide->svg, "orvane-task\""), 7u);
  EXPECT_EQ(count_of(wide->svg, "orvane-section\""), 3u);
  EXPECT_EQ(count_of(wide->svg, "orvane-legend-item"), 5u);
  // Boxes of one row never overlap: each starts one step after the last.
  const auto xs = attr_values(wide->svg, R"re(orvane-task" data-id="[^"]*"><rect x="([0-9.]+)")re");
  ASSERT_EQ(xs.size(), 7u);
  // The narrowest task box in these tests is 144 wide, so a step of 156 leaves 12 beside such a
  // box.
  for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i] - xs[i - 1], 156);

  // A page of 360 units selects the stacked layout, where tasks are drawn as steps joined by
  // edges.
  auto narrow = compile(kCheckout, R"({"maxWidth":360})");
  EXPECT_LT(narrow->width, wide->width);
  EXPECT_EQ(count_of(narrow->svg, "orvane-journey-step"), 7u);
  EXPECT_EQ(count_of(narrow->svg, "orvane-edge"), 6u);  // none after the last step
  // Steps stack with 16 units between them.
  const auto ys = attr_values(narrow->svg,
                              R"re(orvane-journey-step" data-id="[0-9]+"><rect x="[0-9.]+" y="([0-9.]+)")re");
  // Heights come from the same rects in the same order, so hs[i] belongs to ys[i].
  const auto hs =
      attr_values(narrow->svg, R"re(orvane-journey-step" data-id="[0-9]+"><rect[^>]* height="([0-9.]+)")re");
  ASSERT_EQ(ys.size(), 7u);
  for (std::size_t i = 1; i < ys.size(); ++i) EXPECT_GE(ys[i], ys[i - 1] + hs[i - 1] + 16);
}

TEST(JourneyRender, FacesWidthsAndActors) {
  // Scores above 3 (7 and 3.5) give the two happy faces and -2 the sad one. The score that is not
  // a number and the 3 are neutral.
  auto r = compile("journey\nA: 7: X\nB: -2: X\nC: nope: X\nD: 3\nE: 3.5: X\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(count_of(r->svg, "orvane-face-happy"), 2u);
  EXPECT_EQ(count_of(r->svg, "orvane-face-sad"), 1u);
  EXPECT_EQ(count_of(r->svg, "orvane-face-neutral"), 2u);
  const auto fy = attr_values(r->svg, R"re(orvane-face-[a-z]+" transform="translate\([0-9.]+,([0-9.]+)\))re");
  ASSERT_EQ(fy.size(), 5u);
  // y grows downwards. The four points from 5 to 1 span 104 units, which is 26 a point, so half a
  // point is the 13 checked below.
  EXPECT_EQ(fy[1] - fy[0], 104);  // 7 on the line of 5, -2 on the line of 1
  EXPECT_EQ(fy[2], fy[3]);        // NaN drawn at 3
  EXPECT_EQ(fy[3] - fy[4], 13);   // 3.5 half-way to 4

  auto widths = [](const std::string& src) {
    auto c = compile(src);
    EXPECT_TRUE(c);
    return attr_values(c->svg,
                       R"re(orvane-task" data-id="[^"]*"><rect x="[0-9.]+" y="[0-9.]+" width="([0-9.]+)")re");
  };
  EXPECT_EQ(widths("journey\nShort: 3\n")[0], 144);
  // 14 characters at 0.6 x 14 = 117.6 fit; 16 (134.4) widen every box.
  EXPECT_EQ(widths("journey\nAbcdefghijklmnop: 3\nB: 1\n"), (std::vector<double>{155, 155}));
  // 52 characters at 8.4 would need 436.8 units, but a box stops growing at 220.
  EXPECT_EQ(widths("journey\nAbcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz: 3\n")[0], 220);

  // The blank name draws no actor. The repeated A is marked twice on the task but listed once in
  // the legend.
  auto one = compile("journey\nOnly: 3: A, , A\n");
  ASSERT_TRUE(one);
  EXPECT_EQ(count_of(one->svg, "orvane-edge"), 0u);
  EXPECT_EQ(count_of(one->svg, "orvane-stems"), 1u);
  EXPECT_EQ(count_of(one->svg, "class=\"orvane-actor\""), 2u);
  EXPECT_EQ(count_of(one->svg, "orvane-legend-item"), 1u);

  auto order = compile("journey\nT: 3: b, B, a\n");
  ASSERT_TRUE(order);
  const std::size_t B = order->svg.find("legend-item\" data-id=\"B\"");
  const std::size_t a = order->svg.find("legend-item\" data-id=\"a\"");
  const std::size_t b = order->svg.find("legend-item\" data-id=\"b\"");
  // The legend is sorted with capitals before small letters, not in the order of the source, and B
  // and b are different people.
  EXPECT_LT(B, a);
  EXPECT_LT(a, b);

  // A journey without tasks is a valid, empty drawing of 16 by 16 units.
  auto empty = compile("journey\n");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->width, 16);
  EXPECT_EQ(empty->height, 16);
}

TEST(JourneyRender, StackedChoice) {
  const std::string src = "journey\nA: 4.25: X\nB: 9\nC: x\n";
  auto wide = compile(src);
  ASSERT_TRUE(wide);
  // With autoDirection off, a narrow page keeps the wide layout. The width tells which layout was
  // chosen.
  EXPECT_EQ(compile(src, R"({"maxWidth":300,"autoDirection":false})")->width, wide->width);
  EXPECT_EQ(compile(src, R"({"maxWidth":700})")->width, wide->width);   // not below the breakpoint
  EXPECT_EQ(compile(src, R"({"maxWidth":1000})")->width, wide->width);  // already fits
  // With the breakpoint raised to 800, a page of 400 is below it and the steps stack.
  auto bp = compile(src, R"({"maxWidth":400,"directionBreakpoint":800})");
  EXPECT_LT(bp->width, wide->width);
  auto tiny = compile(src, R"({"maxWidth":100})");
  ASSERT_TRUE(tiny);
  // The 140 for the step plus the 16 that an empty drawing also has make 156.
  EXPECT_EQ(tiny->width, 156);  // 140 available at the least
  EXPECT_NE(tiny->svg.find(">4.25</text>"), std::string::npos);
  // The 9 of task B is shown as 5, the top of the scale, while 4.25 is printed unrounded.
  EXPECT_NE(tiny->svg.find(">5</text>"), std::string::npos);
  EXPECT_EQ(count_of(tiny->svg, "orvane-journey-score"), 2u);  // none for the NaN score
  // Steps are numbered from 0, so this is task C, which is drawn although its score is not a
  // number.
  EXPECT_NE(tiny->svg.find("data-id=\"2\""), std::string::npos);
  // A step without named people is name height + 16 high.
  EXPECT_NE(tiny->svg.find("width=\"140\" height=\"58\""), std::string::npos);
}

}  // namespace
}  // namespace orvane::diagrams::journey
