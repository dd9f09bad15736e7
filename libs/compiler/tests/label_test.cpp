// Label metrics: the monospace model, line breaks, markup, wrapping, fitting.
#include "text/label.h"

#include <gtest/gtest.h>

namespace orvane::text {
namespace {

// Writes a layout as one string for comparison: lines are parted by " | ", runs stand in brackets,
// and a style other than 0 follows a slash, with 1 for bold and 2 for italic. A line without runs
// leaves nothing, while a run with empty text shows as [].
std::string runs_of(const TextMetrics& m) {
  std::string s;
  for (std::size_t i = 0; i < m.lines.size(); ++i) {
    if (i) s += " | ";
    for (const auto& r : m.lines[i]) {
      s += "[";
      if (r.icon)
        s += "icon:" + *r.icon;
      else
        s += r.text;
      if (r.style) s += "/" + std::to_string(r.style);
      s += "]";
    }
  }
  return s;
}

TEST(LabelMetrics, WidthModelAndLineHeight) {
  struct Case {
    std::string_view text;
    double width;
  };
  // At size 10 a plain character is 0.6 x 10 = 6 wide. The Chinese character and the emoji take
  // two such widths; the combining mark, the joiner and the tab take none.
  const Case cases[] = {
      {"a", 6}, {"\xE4\xB8\x80", 12}, {"\xCC\x81", 0}, {"\xE2\x80\x8D", 0}, {"\xF0\x9F\x98\x80", 12},
      {"\t", 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(measure_text_width(c.text, 10).width, c.width) << c.text;
  // Marks past the 64th of a run are not drawn, so they measure nothing; a
  // letter starts a new run. (U+20DD measures as a character.)
  std::string circles;
  for (int i = 0; i < 100; ++i) circles += "\xE2\x83\x9D";
  // The two letters give 12 and the 64 counted marks behind each give 384, so the sum is 780 and
  // not 1212.
  EXPECT_DOUBLE_EQ(measure_text_width("a" + circles + "b" + circles, 10).width, 12 + 2 * 64 * 6);
  // One and a half times the font size, with halves rounded up: 13 gives 19.5 and so 20.
  EXPECT_EQ(line_height_for(16), 24);
  EXPECT_EQ(line_height_for(13), 20);
  EXPECT_EQ(line_height_for(15), 23);
  TextMetrics two = layout_label_lines("a\nb", false, 0, nullptr, 13, 4000);
  EXPECT_EQ(two.height, 40);
  // Empty text has no lines and no sizes, whereas text of blanks keeps one line with an empty run.
  TextMetrics empty = layout_label_lines("", false, 0, nullptr, 16, 4000);
  EXPECT_TRUE(empty.lines.empty());
  EXPECT_EQ(empty.line_height, 0);
  EXPECT_EQ(empty.font_size, 0);
  TextMetrics spaces = layout_label_lines("   ", false, 0, nullptr, 16, 4000);
  ASSERT_EQ(spaces.lines.size(), 1u);
  EXPECT_EQ(runs_of(spaces), "[]");
}

TEST(LabelLayout, BreaksMarkupAndIcons) {
  // Knows a single icon. In the cases without a lookup the reference is dropped from the text.
  const IconLookup known = [](std::string_view ref) -> std::optional<std::string> {
    if (ref == "fa:fa-user") return std::string("<path/>");
    return std::nullopt;
  };
  struct Case {
    std::string_view text;
    bool markdown;
    const IconLookup* icons;
    std::string_view expected;
  };
  // The limit of 4000 rules out wrapping, so the breaks seen come from the text itself. An
  // unfinished <br stays as text, an unknown tag such as </bro> vanishes, and a final <br> leaves
  // an empty line. HTML tags set styles even where markdown is off.
  const Case cases[] = {
      {"a\nb", false, nullptr, "[a] | [b]"},
      {"a<br/>b", false, nullptr, "[a] | [b]"},
      {"a<BR >b", false, nullptr, "[a] | [b]"},
      {"a\\nb", false, nullptr, "[a] | [b]"},
      {"a<br", false, nullptr, "[a<br]"},
      {"a<br>", false, nullptr, "[a] | "},
      {"Kickoff</br>Meeting", false, nullptr, "[Kickoff] | [Meeting]"},
      {"a</BR >b", false, nullptr, "[a] | [b]"},
      {"a</bro>b", false, nullptr, "[ab]"},
      {"**bold** rest", true, nullptr, "[bold/1][ rest]"},
      {"a * b*", true, nullptr, "[a * b*]"},
      {"snake_case_name", true, nullptr, "[snake_case_name]"},
      {"one *star", true, nullptr, "[one *star]"},
      {"_it_ x", true, nullptr, "[it/2][ x]"},
      {"**bold**", false, nullptr, "[**bold**]"},
      {"<b>w</b> x", false, nullptr, "[w/1][ x]"},
      {"<span>w</span>", false, nullptr, "[w]"},
      {"fa:fa-user name", false, nullptr, "[name]"},
      {"fa:fa-user name", false, &known, "[icon:fa:fa-user][ name]"},
      {"&lt;tag&gt; &amp;", false, nullptr, "[<tag> &]"},
      {"  x\n    y", true, nullptr, "[x] | [y]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(runs_of(layout_label_lines(c.text, c.markdown, 0, c.icons, 10, 4000)), c.expected) << c.text;
}

TEST(LabelLayout, GreedyWrapping) {
  // A single word is not broken: its 60 units run past the limit of 30.
  TextMetrics one = layout_label_lines("abcdefghij", false, 0, nullptr, 10, 30);
  EXPECT_EQ(runs_of(one), "[abcdefghij]");
  EXPECT_GT(one.width, 30);
  TextMetrics words = layout_label_lines("abcdef ghijkl mnopqr", false, 0, nullptr, 10, 30);
  EXPECT_EQ(runs_of(words), "[abcdef] | [ghijkl] | [mnopqr]");
  for (double w : words.line_widths) EXPECT_EQ(w, 36);
  // "aa bb" takes 30 units and " cc" would make it 48, past 40, so the line breaks there, where
  // the bold run ends.
  TextMetrics styled = layout_label_lines("<b>aa bb</b> cc dd", false, 0, nullptr, 10, 40);
  EXPECT_EQ(runs_of(styled), "[aa bb/1] | [cc dd]");
  // A tab is no place to break, even though the text is far wider than 10.
  TextMetrics tabs = layout_label_lines("aaaa\tbbbb", false, 0, nullptr, 10, 10);
  EXPECT_EQ(tabs.lines.size(), 1u);
}

TEST(LabelFit, ShrinksThenTruncates) {
  // Even at the smallest size, 8, seven letters need 7 x 4.8 = 33.6 units. Five letters and the
  // ellipsis need 28.8 and fit into 30.
  auto f = fit_value_label("abcdefg", 30, 12, 8);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->text, "abcde\xE2\x80\xA6");
  EXPECT_EQ(f->font_size, 8);
  EXPECT_DOUBLE_EQ(f->width, 28.8);
  auto fits = fit_value_label("ab", 100, 12, 8);
  EXPECT_EQ(fits->font_size, 12);
  // No label is returned when there is no room even for one character, nor for empty text.
  EXPECT_FALSE(fit_value_label("W", 1, 12, 8));
  EXPECT_FALSE(fit_value_label("", 100, 12, 8));
  // The blank after the a is dropped, so the ellipsis follows the letter directly.
  EXPECT_EQ(truncate_with_ellipsis("a b", {1, 2, 3}, 2), "a\xE2\x80\xA6");
}

}  // namespace
}  // namespace orvane::text
