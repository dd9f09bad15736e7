/*
 * Checks how the text after a sequence diagram's box keyword splits into a colour, an optional
 * title and a wrap setting, and how single arguments of CSS colour functions are classified. Both
 * tests are tables run directly against the functions, without compiling a diagram.
 */
#include <gtest/gtest.h>

#include "diagrams/sequence/sequence.h"

namespace orvane::diagrams::sequence {
namespace {

TEST(SequenceBoxColour, ColourAndTitle) {
  struct Case {
    std::string_view text, color;
    std::optional<std::string_view> title;
    std::uint8_t wrap;
  };
  // Text that is not accepted as a colour stays whole in the title and the colour falls back to
  // transparent, as with rgb(10%, 20, 30), which mixes units in the comma form. Wrap is 1 after a
  // "wrap:" prefix, which is removed from the title, and 2 with no prefix. A carriage return
  // leaves no title at all.
  const Case cases[] = {
      {"Aqua Team A", "Aqua", "Team A", 2},
      {"Team A", "transparent", "Team A", 2},
      {"rgb(33, 66, 99) Team A", "rgb(33, 66, 99)", "Team A", 2},
      {"rgb(33 66 99 / 50%) T", "rgb(33 66 99 / 50%)", "T", 2},
      {"hsl(120deg 50% 50%) T", "hsl(120deg 50% 50%)", "T", 2},
      {"hsla(120, 50%, 50%, 0.3) T", "hsla(120, 50%, 50%, 0.3)", "T", 2},
      {"rgba(1,2,3,4)", "rgba(1,2,3,4)", std::nullopt, 2},
      {"rgb(10%, 20, 30) T", "transparent", "rgb(10%, 20, 30) T", 2},
      {"hsl(120, 50, 50%) T", "transparent", "hsl(120, 50, 50%) T", 2},
      {"rgb (1,2,3) T", "transparent", "rgb (1,2,3) T", 2},
      {"rgb(1,2,3) x (y)", "transparent", "rgb(1,2,3) x (y)", 2},
      {"rgb(1, 2, 3,)", "transparent", "rgb(1, 2, 3,)", 2},
      {"rgb(1 2 3 / 4 / 5)", "transparent", "rgb(1 2 3 / 4 / 5)", 2},
      {"", "transparent", std::nullopt, 2},
      {"red   ", "red", std::nullopt, 2},
      {"transparent Group", "transparent", "Group", 2},
      {"CurrentColor Group", "CurrentColor", "Group", 2},
      {"blue wrap: Long title", "blue", "Long title", 1},
      {"Team\rB", "transparent", std::nullopt, 2},
      {"rgb(1,2,3)\r", "transparent", std::nullopt, 2},
  };
  for (const Case& c : cases) {
    const BoxStart b = box_colour_and_title(c.text);
    EXPECT_EQ(b.color, c.color) << c.text;
    EXPECT_EQ(b.title, c.title ? std::optional<std::string>(std::string(*c.title)) : std::nullopt) << c.text;
    EXPECT_EQ(b.wrap, c.wrap) << c.text;
  }
}

TEST(SequenceBoxColour, ArgumentClasses) {
  struct Case {
    std::string_view text;
    std::uint8_t cls;
  };
  // Class 1 is a number, 2 a percentage, 3 an angle, 4 the word none and 0 anything else. Letter
  // case is ignored. A dot or an exponent needs digits after it, so "1." and "1e" are 0.
  const Case cases[] = {
      {"none", 4}, {"NONE", 4}, {"12", 1},     {"-1.5e3", 1},  {"+.5", 1},  {"50%", 2},
      {"1.", 0},   {"1e", 0},   {"120deg", 3}, {"0.5TURN", 3}, {"2rad", 3}, {"10grad", 3},
      {"", 0},     {"px", 0},   {"10px", 0},   {"1e+2%", 2},   {".", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_css_argument(c.text), c.cls) << c.text;
}

}  // namespace
}  // namespace orvane::diagrams::sequence
