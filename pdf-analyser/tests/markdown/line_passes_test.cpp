#include <gtest/gtest.h>

#include "markdown/internal.h"
#include "support/layout_items.h"

namespace pagesift::markdown {
namespace {

TextLine text_line(const std::string& text, float x, float y, float right, float size = 10.0f,
                   std::uint32_t page = 1) {
  TextLine l;
  l.items.push_back(testing::item(text, x, y, page, size, right - x));
  l.y = y;
  l.page = page;
  return l;
}

std::vector<std::string> plains_of(const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(plain_text(l));
  return out;
}

// Body 10 pt on a 12 pt leading, the text from x 72 to 500: a paragraph's
// last line, then the line under test, then a line back at the edge.
TEST(FirstLineIndent, OpensAParagraphOnlyWhereTheIndentIsTheDocumentsOwn) {
  struct Case {
    const char* name;
    std::string before;
    float before_right;
    std::string line;
    float x, right;
    bool opens;
  };
  const Case cases[] = {
      {"indent after a short sentence end", "the end of it.", 300, "A new paragraph", 84, 500, true},
      {"indent after a full line ending a sentence", "all the way to the margin.", 500, "Then more", 84, 500,
       true},
      {"lower case goes on with the sentence", "the end of it.", 300, "and so on", 84, 500, false},
      {"too deep for a first-line indent", "the end of it.", 300, "Quoted text", 112, 500, false},
      {"too shallow", "the end of it.", 300, "Almost flush", 76, 500, false},
      {"centred, not indented", "the end of it.", 300, "A Centred Title", 150, 422, false},
      {"the line before runs on", "a sentence that goes", 500, "Still the same", 84, 500, false},
      {"a list item", "the end of it.", 300, "1. First step", 84, 500, false},
  };
  for (const auto& c : cases) {
    const std::vector<TextLine> lines = {
        text_line("Some running text of the paragraph above", 72, 712, 500),
        text_line(c.before, 72, 700, c.before_right),
        text_line(c.line, c.x, 688, c.right),
        text_line("Text back at the edge of the column", 72, 676, 500),
    };
    const auto starts =
        first_line_indent_starts(lines, plains_of(lines), std::vector<bool>(lines.size(), false), 10, 14);
    EXPECT_EQ(starts[2], c.opens) << c.name;
    EXPECT_FALSE(starts[0] || starts[1] || starts[3]) << c.name;
  }
}

TEST(FirstLineIndent, AnotherIndentThanTheUsualIsSomethingElse) {
  std::vector<TextLine> lines;
  float y = 700;
  const auto paragraph = [&](float indent) {
    lines.push_back(text_line("Body text that fills the line", 72, y, 500));
    lines.push_back(text_line("ends here.", 72, y - 12, 250));
    lines.push_back(text_line("New paragraph", 72 + indent, y - 24, 500));
    lines.push_back(text_line("Body text that fills the line", 72, y - 36, 500));
    y -= 48;
  };
  paragraph(12);
  paragraph(12);
  paragraph(25);  // a hanging or quoted block, not the document's indent
  const std::vector<bool> tagged(lines.size(), false);
  const auto starts = first_line_indent_starts(lines, plains_of(lines), tagged, 10, 14);
  EXPECT_TRUE(starts[2]);
  EXPECT_TRUE(starts[6]);
  EXPECT_FALSE(starts[10]);
  // A tag line is never a first line.
  std::vector<bool> tags = tagged;
  tags[2] = true;
  EXPECT_FALSE(first_line_indent_starts(lines, plains_of(lines), tags, 10, 14)[2]);
}

// A first line at the foot of a page or column has no line under it to
// show the text's edge: the two above must, and its indent must be the
// one the document's other first lines share.
TEST(FirstLineIndent, OpensAParagraphAtTheFootOfAPageOrColumn) {
  struct Case {
    const char* name;
    float x;
    std::string line;
    float above_x;   // where the line two above starts
    bool next_page;  // else the text goes on at the top of the next column
    bool opens;
  };
  const Case cases[] = {
      {"the usual indent at a page's foot", 84, "A new paragraph", 72, true, true},
      {"the usual indent at a column's foot", 84, "A new paragraph", 72, false, true},
      {"another indent than the usual", 97, "A new paragraph", 72, true, false},
      {"lower case goes on with the sentence", 84, "and so on", 72, true, false},
      {"the text above is set in too", 84, "A new paragraph", 84, true, false},
  };
  for (const auto& c : cases) {
    const std::vector<TextLine> lines = {
        text_line("Body text that fills the line", 72, 712, 500),
        text_line("ends here.", 72, 700, 250),
        text_line("New paragraph", 84, 688, 500),
        text_line("Body text that fills the line", c.above_x, 676, 500),
        text_line("the end of it.", 72, 664, 300),
        text_line(c.line, c.x, 652, 500),
        c.next_page ? text_line("goes on here at the top", 72, 712, 500, 10, 2)
                    : text_line("goes on here at the top", 530, 712, 958),
        c.next_page ? text_line("Body text that fills the line", 72, 700, 500, 10, 2)
                    : text_line("Body text that fills the line", 530, 700, 958),
    };
    const auto starts =
        first_line_indent_starts(lines, plains_of(lines), std::vector<bool>(lines.size(), false), 10, 14);
    EXPECT_EQ(starts[2], c.above_x == 72) << c.name;
    EXPECT_EQ(starts[5], c.opens) << c.name;
    EXPECT_FALSE(starts[6] || starts[7]) << c.name;
  }
}

TEST(TitleBlock, EndsAtTheFirstPagesFirstLineOfRunningText) {
  const std::vector<TextLine> paper = {
      text_line("A Study of Line Breaking", 150, 700, 450, 20),
      text_line("Ada Lovelace and Alan Turing", 180, 670, 420, 12),
      text_line("Abstract", 72, 640, 120, 10),
      text_line("We study how lines break in a paragraph of text.", 72, 620, 500, 10),
      text_line("More text of the abstract.", 72, 608, 300, 10),
  };
  EXPECT_EQ(title_block_end(paper, plains_of(paper), 10), 3u);
  // Long lines in large type are still the title; a page without running
  // text is all title block, and the block never reaches the next page.
  const std::vector<TextLine> cover = {
      text_line("A Very Long Title That Runs On For Many Words Indeed", 72, 700, 500, 20),
      text_line("Release 1.0", 72, 660, 200, 12),
      text_line("Running text of the second page set in body size.", 72, 700, 500, 10, 2),
  };
  EXPECT_EQ(title_block_end(cover, plains_of(cover), 10), 2u);
  EXPECT_EQ(title_block_end({}, {}, 10), 0u);
}

// Stacked labels: each short bold line over its value at one edge, two
// pairs or more; not a lone pair, not a value in bold, not pairs far apart.
TEST(StackedLabels, FindsEachLabelOverItsValue) {
  const auto bold = [](TextLine l) {
    for (auto& it : l.items) it.bold = true;
    return l;
  };
  const auto labels = [&](const std::vector<TextLine>& lines) {
    return stacked_label_lines(lines, plains_of(lines), 10.0f, 15.0f);
  };
  const std::vector<TextLine> cv{
      bold(text_line("Experience", 72, 700, 125)), text_line("Harbour Works Ltd, 2019 to 2024", 72, 687, 220),
      bold(text_line("Education", 72, 670, 120)), text_line("University of Leeds, 2015", 72, 657, 185)};
  EXPECT_EQ(labels(cv), (std::set<std::size_t>{0, 2}));
  EXPECT_TRUE(labels({cv[0], cv[1]}).empty());
  auto bold_value = cv;
  bold_value[3] = bold(bold_value[3]);
  EXPECT_TRUE(labels(bold_value).empty());
  auto far = cv;
  far[2].y = far[2].items[0].y = 600;
  far[3].y = far[3].items[0].y = 587;
  EXPECT_TRUE(labels(far).empty());
  auto sentence = cv;
  sentence[1].items[0].text = "Harbour Works Ltd, where I ran the pumps for five years and more.";
  EXPECT_TRUE(labels(sentence).empty());
}

}  // namespace
}  // namespace pagesift::markdown
