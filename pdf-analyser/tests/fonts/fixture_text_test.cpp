/*
 * Checks that known lines can be read back from PDF fixtures written by several producers. Each
 * case loads a file, joins the decoded strings of its pages through page_text, and looks for every
 * expected line in the result. Both sides go through comparable, so spacing and ligature
 * characters cannot cause a mismatch. A line only has to be present; its position and the text
 * around it are not checked.
 */
#include <gtest/gtest.h>

#include "fonts/font_support.h"

namespace pagesift::fonts {
namespace {

using testing::comparable;

TEST(FixtureText, EachProducersLinesDecode) {
  struct Case {
    const char* file;
    std::vector<std::string> lines;
  };
  // A hex escape takes in every hex digit that follows it, so literals are split where the next
  // character is one: "\xAC" "5" keeps the 5 out of the escape.
  const Case cases[] = {
      {"fonts/reportlab_helvetica.pdf",
       {"Plain Helvetica without widths",
        "Caf\xC3\xA9 cr\xC3\xA8me \xE2\x80\x93 \xE2\x80\x9cquoted\xE2\x80\x9d \xE2\x82\xAC"
        "5"}},
      {"fonts/reportlab_cjk.pdf",
       {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88"}},
      {"fonts/reportlab_truetype.pdf",
       {"Subset TrueType text",
        "\xC3\x9Cn\xC3\xAF"
        "c\xC3\xB6"
        "d\xC3\xA9 fa\xC3\xA7"
        "ade \xC5\x81\xC3\xB3"
        "d\xC5\xBA"}},
      // The subset program holds only a Macintosh cmap and no glyph names, so
      // without ToUnicode only the codes that reportlab keeps as ASCII read.
      {"fonts/reportlab_truetype_no_tounicode.pdf", {"Subset TrueType text"}},
      {"fonts/pdftex_cm.pdf", {"Computer Modern text.", "Efficient fluffy waffles \xE2\x80\x94 and more."}},
      {"fonts/pdftex_cm_tounicode.pdf",
       {"Computer Modern text.", "Efficient fluffy waffles \xE2\x80\x94 and more."}},
      {"fonts/pdftex_type3.pdf",
       {"Computer Modern text.", "Efficient fluffy waffles \xE2\x80\x94 and more."}},
      {"fonts/libreoffice_fonts.pdf",
       {"LibreOffice writes subset fonts.",
        "Gr\xC3\xBC\xC3\x9F"
        "e aus K\xC3\xB6ln \xE2\x80\x93 \xE2\x80\x9ctypographic\xE2\x80\x9d quotes."}},
  };
  for (const auto& c : cases) {
    const auto pdf = testing::load_fixture(c.file);
    // page_text dereferences the document, so a file that does not load must end the test here.
    ASSERT_TRUE(pdf.document) << c.file;
    const std::string text = comparable(testing::page_text(pdf, 0));
    for (const auto& line : c.lines) {
      EXPECT_NE(text.find(comparable(line)), std::string::npos)
          << c.file << "\n  want: " << line << "\n  got:  " << text;
    }
  }
}

}  // namespace
}  // namespace pagesift::fonts
