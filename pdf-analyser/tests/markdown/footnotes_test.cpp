#include <gtest/gtest.h>

#include "markdown/page_bands.h"
#include "support/layout_items.h"

namespace pagesift::markdown {
namespace {

using testing::item;

TextLine line(std::string text, float y, std::uint32_t page, float size = 10) {
  TextLine l;
  l.items.push_back(item(std::move(text), 72, y, page, size));
  l.y = y;
  l.page = page;
  return l;
}

std::vector<std::string> texts(const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.items.front().text + "@" + std::to_string(l.page));
  return out;
}

TEST(Footnotes, MoveOutOfASentenceCutByThePageOrColumn) {
  // Page break: the footnote goes after the line that ends the sentence, on its page.
  std::vector<TextLine> lines{line("the sentence runs", 100, 1), line("1 A note.", 60, 1, 8),
                              line("on and ends here.", 700, 2), line("Next one.", 688, 2)};
  EXPECT_EQ(
      texts(move_footnotes_out_of_sentences(lines, 10)),
      (std::vector<std::string>{"the sentence runs@1", "on and ends here.@2", "1 A note.@2", "Next one.@2"}));

  // Column break on one page: the next column starts higher up.
  lines = {line("the sentence runs", 200, 1), line("2 A note.", 150, 1, 8), line("on over", 700, 1),
           line("two lines.", 688, 1)};
  EXPECT_EQ(texts(move_footnotes_out_of_sentences(lines, 10)),
            (std::vector<std::string>{"the sentence runs@1", "on over@1", "two lines.@1", "2 A note.@1"}));

  // Left in place: the sentence ended; the next line starts a new one; the
  // small line is not below the text; the sentence never ends.
  const std::vector<std::vector<TextLine>> kept{
      {line("the sentence ends.", 100, 1), line("1 A note.", 60, 1, 8), line("on the next page", 700, 2)},
      {line("the sentence runs", 100, 1), line("1 A note.", 60, 1, 8), line("New sentence.", 700, 2)},
      {line("the sentence runs", 100, 1), line("1 A note.", 120, 1, 8), line("on the next page", 700, 2)},
      {line("the sentence runs", 100, 1), line("1 A note.", 60, 1, 8), line("on and on", 700, 2)},
  };
  for (const auto& k : kept) EXPECT_EQ(texts(move_footnotes_out_of_sentences(k, 10)), texts(k));
}

}  // namespace
}  // namespace pagesift::markdown
