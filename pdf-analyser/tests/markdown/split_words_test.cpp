// Words that real producers draw in pieces read whole, and words they set
// apart stay apart: pieces of one word in marked content of their own, a
// word set in pieces whose spaces word spacing closes up, an exponent on a
// row of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"

namespace pagesift::markdown {
namespace {

std::size_t count(const std::string& md, const std::string& what) {
  std::size_t n = 0;
  for (auto at = md.find(what); at != std::string::npos; at = md.find(what, at + what.size())) ++n;
  return n;
}

TEST(SplitWords, PiecesOfOneWordReadWholeAndWordsStayApart) {
  const struct {
    const char* file;
    std::vector<std::pair<std::string, std::size_t>> kept;  // text, times
    std::vector<std::string> gone;
  } cases[] = {
      {"samples/table_header_word2016_p14.pdf",
       {{"|Descrição do Campo|", 1}, {"|Parâmetro|", 1}, {"Descrição da ocorrência", 1}},
       {"C ampo"}},
      {"samples/book_pieces_pdfcpu_p15.pdf",
       {{"the language itself, its tools and standard libraries", 1},
        {"a cultural agenda of radical simplicity", 1},
        {"The variablesize stacks", 1},
        {"a simpler type system than comparable typed languages", 1}},
       {"its elf", "librar ies", "var iable", "typ e", "radic al"}},
      {"samples/slide_exponent_pdfwriter_p5.pdf", {{"average 10<sup>-2</sup> beam loss", 1}}, {"beam<sup>"}},
  };
  for (const auto& c : cases) {
    const auto r = process_pdf(testing::as_bytes(testing::fixture(c.file)));
    ASSERT_TRUE(r && r->markdown) << c.file;
    const std::string& md = *r->markdown;
    for (const auto& [text, times] : c.kept)
      EXPECT_EQ(count(md, text), times) << c.file << ": " << text << "\n" << md;
    for (const auto& text : c.gone)
      EXPECT_EQ(md.find(text), std::string::npos) << c.file << ": " << text << "\n" << md;
  }
}

}  // namespace
}  // namespace pagesift::markdown
