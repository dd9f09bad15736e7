// Pages whose fonts read only in part: the glyphs that cannot be read are
// lost, the rest of the page is kept, and nothing the decoder invented
// (code-as-letter guesses, replacement characters, noncharacters) is written.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"

namespace pagesift {
namespace {

std::set<std::string> words_of(const std::string& text) {
  std::set<std::string> out;
  std::string word;
  for (const char ch : text + ' ') {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) != 0) {
      word.push_back(static_cast<char>(std::tolower(c)));
    } else if (!word.empty()) {
      out.insert(word);
      word.clear();
    }
  }
  return out;
}

bool has_noncharacter(const std::string& s) {
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    const auto a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]),
               c = static_cast<unsigned char>(s[i + 2]);
    if (a == 0xEF && b == 0xBF && (c == 0xBE || c == 0xBF)) return true;  // U+FFFE, U+FFFF
    if (a == 0xEF && b == 0xB7 && c >= 0x90 && c <= 0xAF) return true;    // U+FDD0..U+FDEF
    if (a == 0xED && b >= 0xA0) return true;                              // a surrogate
  }
  return false;
}

TEST(PartlyUnreadableFonts, PagesKeepTheirReadableText) {
  struct Case {
    const char* file;
    const char* source;  // text typeset with the readable fonts
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      // An icon font without ToUnicode beside mapped body fonts, on two of three pages.
      {"fonts/unreadable/xelatex_icons.pdf",
       "The package is distributed through the usual archive and needs no configuration before its "
       "first use. Older engines read the icons from a Type 1 font, newer ones from the OpenType file. "
       "Every command takes an optional argument that selects the style. The option fixed gives every "
       "icon the same width. Further reading lists the names of all icons together with their pictures. "
       "This page carries no icon at all",
       {"# Installing the package", "# Options", "Every command takes"},
       {"\xEF\xBF\xBD", "n Every", "t The option"}},
      // A code font with neither ToUnicode nor cmap on both pages: only its lines are lost.
      {"fonts/unreadable/pdfkit_code_no_tounicode.pdf",
       "Retrying a request safely. A client that retries a failed request must wait a little longer "
       "after each attempt, so that a busy server is not flooded. Keep the first delay short: most "
       "failures clear within a second. The second page explains why the delay grows",
       {"Keep the first delay short", "The second page explains"},
       {}},
      // The backslash of CMSY10 read through the program's built-in encoding.
      {"fonts/unreadable/beamer_backslash_no_tounicode.pdf",
       "Divide a long text with part, section and subsection. Each environment opens with begin and "
       "closes with end. Items are written with item",
       {"\\\\*part", "\\\\*section", "\\\\*begin{frame}", "\\\\*item"},
       {"npart", "nsection", "nbegin"}},
      // Superscript glyphs that the ToUnicode map leaves out.
      {"fonts/unreadable/realscripts_unmapped_glyphs.pdf",
       "Here is an example using the Skia font of Mac OS X. The original definitions are available in "
       "starred verions of the commands. Finally, the combined commands",
       {"abcdefghijklmnopqrstuvwxyz1234567890"},
       {"\xEF\xBF\xBD"}},
      // Prose and TeX macro code, every font mapped.
      {"fonts/unreadable/xetex_macros.pdf",
       "A package that must know whether it runs under XeTeX can test for a primitive that only this "
       "engine defines. When the test fails the package stops with an error message",
       {"\\expandafter\\ifx\\csname XeTeXrevision\\endcsname\\relax", "\\setkoreanfont[Mapping=tex-text]"},
       {}},
  };
  for (const auto& c : cases) {
    const std::string pdf = testing::fixture(c.file);
    ASSERT_FALSE(pdf.empty()) << c.file;
    const auto r = process_pdf(testing::as_bytes(pdf));
    ASSERT_TRUE(r) << c.file;
    EXPECT_TRUE(r->pages_needing_ocr.empty()) << c.file;
    ASSERT_TRUE(r->markdown) << c.file;
    const std::string& md = *r->markdown;
    const auto got = words_of(md);
    const auto want = words_of(c.source);
    std::size_t found = 0;
    std::string missing;
    for (const auto& w : want) {
      if (got.contains(w)) {
        ++found;
      } else {
        missing += " " + w;
      }
    }
    EXPECT_EQ(found, want.size()) << c.file << " misses:" << missing;
    for (const auto& s : c.present)
      EXPECT_NE(md.find(s), std::string::npos) << c.file << ": " << s << "\n" << md;
    for (const auto& s : c.absent)
      EXPECT_EQ(md.find(s), std::string::npos) << c.file << ": " << s << "\n" << md;
    EXPECT_FALSE(has_noncharacter(md)) << c.file;
  }
}

}  // namespace
}  // namespace pagesift
