// Two-sided pdfTeX pages: the number stands alone in the outer corner of the
// head line, right on odd pages and left on even ones, with the running head
// across from it. Neither is text: the Markdown holds the source's paragraphs
// word for word, each sentence cut by a page break joined again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"

namespace pagesift::markdown {
namespace {

std::vector<std::string> blocks_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\n\n", at);
    if (end == std::string::npos) end = text.size();
    std::string b = text.substr(at, end - at);
    while (!b.empty() && (b.front() == '\n' || b.front() == ' ')) b.erase(0, 1);
    while (!b.empty() && (b.back() == '\n' || b.back() == ' ')) b.pop_back();
    if (!b.empty()) out.push_back(b);
    at = end + 2;
  }
  return out;
}

std::string words_of(const std::vector<std::string>& blocks) {
  std::string out;
  for (const auto& b : blocks) {
    std::size_t at = 0;
    while (at < b.size()) {
      const std::size_t start = b.find_first_not_of(" \n", at);
      if (start == std::string::npos) break;
      const std::size_t end = std::min(b.find_first_of(" \n", start), b.size());
      if (!out.empty()) out += ' ';
      out += b.substr(start, end - start);
      at = end;
    }
  }
  return out;
}

TEST(TwoSidedPages, PageNumbersAndHeadsLeaveTheParagraphsWhole) {
  for (const char* name : {"twoside_headings_pdftex", "twoside_myheadings_pdftex", "twoside_book_pdftex"}) {
    const std::string base = std::string("paragraphs/") + name;
    std::vector<std::string> source;
    for (auto& b : blocks_of(testing::fixture(base + ".tex")))
      if (b.starts_with("Paragraph ")) source.push_back(b.substr(0, b.find("\\end{document}")));
    ASSERT_GE(source.size(), 10u) << name;

    const auto r = process_pdf(testing::as_bytes(testing::fixture(base + ".pdf")));
    ASSERT_TRUE(r && r->markdown) << name;
    std::vector<std::string> text;
    for (auto& b : blocks_of(*r->markdown)) {
      if (b.starts_with("#")) continue;
      EXPECT_TRUE(b.starts_with("Paragraph "))
          << name << ": a block starts mid-sentence or is furniture: " << b;
      text.push_back(b);
    }
    EXPECT_EQ(text.size(), source.size()) << name << "\n" << *r->markdown;
    EXPECT_EQ(words_of(text), words_of(source)) << name << "\n" << *r->markdown;
  }
}

}  // namespace
}  // namespace pagesift::markdown
