// List items of real prints: the item's first paragraph is one Markdown
// item, and what follows the list stays out of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"

namespace pagesift::markdown {
namespace {

std::string convert(const std::string& name) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture(name)));
  EXPECT_TRUE(r) << name;
  return r && r->markdown ? *r->markdown : std::string{};
}

bool has_line(const std::string& md, const std::string& line) {
  return md.starts_with(line + "\n") || md.find("\n" + line + "\n") != std::string::npos;
}

TEST(ListPrints, ItemsReadAsOneMarkdownItemEach) {
  const struct {
    const char* file;
    std::vector<std::string> lines;   // whole lines of the Markdown
    std::vector<std::string> absent;  // nowhere in it
  } cases[] = {
      // Writer's report sets heading numbers and bullets in a margin of
      // their own left of the text: it is no column.
      {"samples/changelog_report_libreoffice_p1.pdf",
       {"- \\[types\\] use shared config [027032f](https://github.com/ljharb/set-function-length/commit/"
        "027032fe9cc439644a07248ea6a8d813fcc767cb)"},
       {"\u2022 \u2022"}},
      // WeasyPrint's link area of an item opening with a link takes in the
      // bullet.
      {"samples/linked_items_weasyprint_p1.pdf",
       {"- [wildcard:](http://dev.w3.org/csswg/selectors4/#universal-selector) \\*",
        "- [attribute existence:](http://dev.w3.org/csswg/selectors4/#attribute-selectors) \\[attr\\]"},
       {"[\u2022 "}},
      // Right-to-left items wrap under their text, left of the marker.
      {"samples/rtl_items_libreoffice_p1.pdf",
       {"- الأشخاص الذين ينطبق عليهم السلوك ) أعضاء المجتمع والمشرفون ، وماذا عن الرعاة ؟(",
        "- ويُطمئن الجميع بأن عملية المراجعة تتم بشفافية وعدالة، في حال تم التحقيق مع أحدهم بسبب مخالفة "
        "محتملة."},
       {}},
      // The negatives: a paragraph after the list ends where the items do
      // (Writer), or where their text does with the bullets set outside it
      // (WeasyPrint).
      // A short item ends its line: the line under it is none of its own.
      {"samples/rtl_see_also_chromium_p2.pdf",
       {"- همهٔ ویژگی‌های سراسری"},
       {"سراسری <u>"}},
      {"samples/rtl_list_paragraph_libreoffice.pdf",
       {"- کار با فایل‌های بزرگ‌تر از 100 MB"},
       {}},
      {"samples/rtl_items_weasyprint.pdf",
       {"- التركيز على ما هو أفضل ليس فقط بالنسبة لنا كأفراد بل للمجتمع ككل",
        "أمثلة على سلوكيات غير مقبولة:"},
       {}},
  };
  for (const auto& c : cases) {
    const std::string md = convert(c.file);
    for (const auto& l : c.lines) EXPECT_TRUE(has_line(md, l)) << c.file << ": " << l << "\n" << md;
    for (const auto& a : c.absent)
      EXPECT_EQ(md.find(a), std::string::npos) << c.file << ": " << a << "\n" << md;
  }
}

}  // namespace
}  // namespace pagesift::markdown
