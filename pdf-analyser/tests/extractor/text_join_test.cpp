// Joining the texts of neighbouring items, and what font names say about
// weight and style.
#include <gtest/gtest.h>

#include "extractor/text_join.h"
#include "extractor/text_utils.h"

namespace pagesift {
namespace {

TextItem item(const char* text, float x, float width, float font_size = 10, float script = 0, float y = 100) {
  TextItem t;
  t.text = text;
  t.x = x;
  t.width = width;
  t.height = font_size;
  t.y = y + script;
  t.font_size = font_size;
  t.script_offset = script;
  return t;
}

TEST(SpaceDecision, SeamCharactersAndGaps) {
  const struct {
    const char* prev;
    float prev_width;
    const char* next;
    float next_x;
    float ratio;
    bool joins;
  } cases[] = {
      {"word", 20, ",", 60, 0.1f, true},     // closing punctuation joins far away
      {"word", 20, ")", 60, 0.1f, true},     //
      {"word", 20, ":", 20.5f, 0.1f, true},  // no seam rule for a colon: the gap decides
      {"word", 20, ":", 25, 0.1f, false},    //
      {"to:", 20, "a", 20, 0.1f, false},     // after a colon a letter never joins
      {"to:", 20, "9", 20, 0.1f, false},     // nor a digit
      {"to:", 20, "(x", 20.5f, 0.1f, true},  // a bracket follows the normal rules
      {"1", 5, "2", 7.9f, 0, true},          // number seam: below 0.3 of the font size
      {"1", 5, "2", 8.1f, 0, false},         //
      {"%", 5, "5", 7.4f, 0, true},          // both single characters: 0.25 of the font size
      {"%", 5, "5", 7.6f, 0, false},         //
      {"a", 5, "b", 5, 0, false},            // two letters: threshold 0, only overlap joins
      {"a", 5, "b", 4.9f, 0, true},          //
      {"te", 10, "xt.", 11.7f, 0, true},     // lower-case seam: 0.18 of the font size
      {"te", 10, "Xt.", 11.7f, 0, false},    // otherwise 0.15
      {"the", 15, "text", 17, 0.3f, true},   // a ratio above 0.2 scales with the font size
      {"the", 15, "text", 18.5f, 0.3f, false},
      {"word", 20, "next", 51, 0.1f, false},  // more than three font sizes apart
      {"word", 20, "next", 9, 0.1f, false},   // overlapping by more than the font size
      {"word ", 20, "next", 20, 0.1f, false},
      {"word", 20, " next", 20, 0.1f, false},
      // Letters of a joining script touch inside a word: from 0.13 em apart
      // they are two words, a one-letter word too; Latin keeps its limits.
      {"کشته", 20, "و", 21.5f, 0, false},
      {"کشته", 20, "و", 21.1f, 0, true},
      {"the", 20, "a", 21.5f, 0, true},
  };
  for (const auto& c : cases) {
    const TextItem prev = item(c.prev, 0, c.prev_width);
    const TextItem next = item(c.next, c.next_x, 10);
    EXPECT_EQ(joins_without_space(prev, next, c.ratio), c.joins)
        << c.prev << "|" << c.next << " at " << c.next_x;
  }
}

TEST(SpaceDecision, EstimatedWidthWhenTheAdvanceIsUnknownOrTurned) {
  TextItem prev = item("ab", 0, 9);
  prev.advance_known = false;
  EXPECT_TRUE(joins_without_space(prev, item("cd", 9.5f, 9), 0.1f));   // gap 0.5 below 0.8 x 4.5
  EXPECT_FALSE(joins_without_space(prev, item("Cd", 9.5f, 9), 0.1f));  // lower then upper case
  EXPECT_FALSE(joins_without_space(prev, item("cd", 9 + 27.5f, 9), 0.1f));
  TextItem turned = item("ab", 0, 9);
  turned.rotation = 90;
  EXPECT_TRUE(joins_without_space(turned, item("cd", 9.5f, 9), 0.1f));
  // The measured path would need a gap below 0.18 x 10 = 1.8; the estimate allows 3.6.
  TextItem measured = item("ab", 0, 9);
  EXPECT_FALSE(joins_without_space(measured, item("cd", 11.5f, 9), 0.1f));
  turned.rotation = -270;  // the same as 90
  EXPECT_TRUE(joins_without_space(turned, item("cd", 11.5f, 9), 0.1f));
}

TEST(SpaceDecision, SubsetFontsWithTightLetters) {
  TextItem prev = item("one two three", 0, 60);
  prev.font = "C2_1";
  EXPECT_TRUE(joins_without_space(prev, item("four", 60.05f, 10), 0.1f));
  prev.text = "one two";
  EXPECT_FALSE(joins_without_space(prev, item("four", 60.05f, 10), 0.1f));
}

TEST(ScriptJoin, FootnoteMarksStacksAndPunctuation) {
  const TextItem word = item("word", 0, 20);
  EXPECT_EQ(script_join_decision(word, item("next", 21, 10), "word", "next").decision,
            JoinDecision::NotScript);
  const TextItem mark = item("1", 20.5f, 3, 7, 3);
  EXPECT_EQ(script_join_decision(word, mark, "word", "1").decision, JoinDecision::Join);
  const TextItem far_mark = item("1", 40, 3, 7, 3);
  const JoinResult far = script_join_decision(word, far_mark, "word", "1");
  EXPECT_EQ(far.decision, JoinDecision::Separate);
  EXPECT_FLOAT_EQ(far.value, 20);
  // A subscript followed by closing punctuation closes up whatever the gap.
  const TextItem sub = item("2", 0, 4, 7, -2);
  EXPECT_EQ(script_join_decision(sub, item(".", 30, 2), "H<sub>2</sub>", ".").decision, JoinDecision::Join);
  EXPECT_EQ(script_join_decision(sub, item(")", 30, 2), "H<sub>2</sub>", ")").decision, JoinDecision::Join);
  // Another line: baselines 15 apart at font size 10.
  EXPECT_EQ(script_join_decision(mark, item("x", 20, 5, 10, 0, 85), "1", "x").decision,
            JoinDecision::Separate);

  const TextItem mass = item("2", 10, 4, 7, 3);
  const TextItem number = item("8", 10, 4, 7, -3);
  const StackedDigits stacked = stacked_script_digits(mass, number);
  EXPECT_TRUE(stacked.stacked);
  EXPECT_FLOAT_EQ(stacked.right_edge, 14);
  EXPECT_EQ(script_join_decision(mass, number, "", "8").decision, JoinDecision::Join);
  EXPECT_FALSE(stacked_script_digits(item("a", 10, 4, 7, 3), number).stacked);
  EXPECT_FALSE(stacked_script_digits(mass, item("8", 20, 4, 7, -3)).stacked);
}

TEST(ScriptJoin, Markup) {
  std::string out;
  push_text_with_script_markup(out, "a", 0);
  push_text_with_script_markup(out, "2", -1);
  push_text_with_script_markup(out, "", 1);
  EXPECT_EQ(out, "a<sub>2</sub><sup></sup>");
}

TEST(FontNames, Weight) {
  const struct {
    const char* name;
    int weight;  // 0 for none
  } cases[] = {
      {"ABCDEF+Sans-BoldMT", 700},
      {"Sans", 0},
      {"Sans-Light", 300},
      {"Sans-SemiBold", 600},
      {"Sans Semi Bold", 600},
      {"Sans-ExtraLight", 200},
      {"Sans-XBlk", 900},
      {"Gothic-W6", 600},
      {"Sans-W0", 0},
      {"Sans-W10", 0},
      {"Bold", 0},
      {"BOLD", 0},
      {"bold", 0},
      {"SANSBOLD", 700},
      {"Sans-Regular", 400},
      {"Sans-UltraBold", 800},
      {"Sans-DemiBoldItalic", 600},
      {"sans-boldlight", 300},
      {"SansBlack", 900},
      {"SerifBoldOblique", 700},
      {"BoldFace", 0},
      {"LightHouse", 0},
      {"SerifRomanPS-BoldMT", 700},
      {"Sans-Bd", 700},
      {"Sans-BD", 0},
      {"TimesNewRomanPSMT", 400},
  };
  for (const auto& c : cases) {
    const auto w = font_weight_from_name(c.name);
    EXPECT_EQ(w.value_or(0), c.weight) << c.name;
  }
}

TEST(FontNames, BoldAndItalic) {
  EXPECT_TRUE(font_name_is_bold("Sans-BoldMT"));
  EXPECT_TRUE(font_name_is_bold("Sans-Medium"));
  EXPECT_FALSE(font_name_is_bold("Sans-MediumItalic"));
  EXPECT_TRUE(font_name_is_bold("Sans_Bd"));
  EXPECT_FALSE(font_name_is_bold("Sans-Book"));
  EXPECT_TRUE(font_name_is_bold("Gothic-W6"));
  // TeX's font names give the series after the family letters.
  for (const char* bold : {"JOWJWG+CMBX10", "CMB10", "cmssbx10", "SFBX1200", "CMMIB10", "cmbxti10"})
    EXPECT_TRUE(font_name_is_bold(bold)) << bold;
  for (const char* plain : {"CMR10", "CMBR10", "SFRM1000", "CMSS12", "CMSY7", "MSBM10", "CMB"})
    EXPECT_FALSE(font_name_is_bold(plain)) << plain;
  EXPECT_TRUE(font_name_is_italic("Serif-Italic"));
  EXPECT_FALSE(font_name_is_italic("Sans-Obl"));
  EXPECT_TRUE(font_name_is_italic("Sans_It"));
  EXPECT_TRUE(font_name_is_italic("Kursiv"));
  EXPECT_EQ(font_name_tokens("A+SemiBold_x-BOLD"),
            (std::vector<std::vector<std::string>>{{"A+Semi", "Bold"}, {"x"}, {"BOLD"}}));
}

}  // namespace
}  // namespace pagesift
