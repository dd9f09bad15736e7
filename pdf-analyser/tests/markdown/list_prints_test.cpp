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
       {"- [wildcard](http://dev.w3.org/csswg/selectors4/#universal-selector): \\*",
        "- [attribute existence](http://dev.w3.org/csswg/selectors4/#attribute-selectors): \\[attr\\]"},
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
      // A listing one line's pitch under an item that ran on to the measure
      // is no wrapped item text: more code lines follow it.
      {"samples/go_slides_code_under_item_p44.pdf", {"type T struct {", "p := &t.buf"}, {"layout type T"}},
  };
  for (const auto& c : cases) {
    const std::string md = convert(c.file);
    for (const auto& l : c.lines) EXPECT_TRUE(has_line(md, l)) << c.file << ": " << l << "\n" << md;
    for (const auto& a : c.absent)
      EXPECT_EQ(md.find(a), std::string::npos) << c.file << ": " << a << "\n" << md;
  }
}

// Task lists printed by Chromium in one and two columns and by Writer: each
// box is an item's marker that keeps its state, an item whose text is code
// stays an item, and a line that wraps under the box goes on in the item.
// Numbered headings, a paragraph opening with a figure, a bullet glyph in
// prose, a listing whose lines open with "- " and a listing under an item
// stay what they are.
TEST(ListPrints, TaskListsPrintedByABrowser) {
  const std::vector<std::string> lines = {
      "- \u2612 Update the changelog with every change merged since the last release, and thank the people "
      "who sent them",
      "- \u2610 Run the whole test suite on every supported platform before tagging anything",
      "- \u2610 npm run build",
      "- \u2612 git tag -s v2.4.0",
      "- \u2610 Bump the version in package.json",
      "- npm publish --access public",
      "- Archive the build logs of the release",
      "## 1. Before the release",
      "## 3. After the release",
      "2 reviewers sign the release notes before they go out; the bullet \u2022 in this sentence is a word "
      "of "
      "the text, not a list marker.",
      "npm publish --tag next"};
  // The items whose text is an import line (the print may close up a gap
  // before a quote).
  const std::vector<std::string> starts = {"- \u2610 import React.Component from",
                                           "- \u2610 import \\[ Component", "- \u2612 import { Component"};
  for (const char* print : {"chromium-2col-serif", "chromium-2col-sans", "chromium-2col-dejavu",
                            "chromium-serif", "chromium-sans", "libreoffice", "libreoffice-serif"}) {
    const std::string name = std::string("prints/tasks.") + print + ".pdf";
    const std::string md = convert(name);
    for (const auto& l : lines) EXPECT_TRUE(has_line(md, l)) << name << ": " << l << "\n" << md;
    for (const auto& l : starts)
      EXPECT_NE(md.find("\n" + l), std::string::npos) << name << ": " << l << "\n" << md;
    // The listing whose first lines open with "- " stays whole.
    EXPECT_NE(md.find("```\n- this line of the listing reads like an item\n- and so does this one, yet both "
                      "are code\nnpm publish --tag next\n```"),
              std::string::npos)
        << name << "\n"
        << md;
    for (const char* a : {"- 2 reviewers", "release tar czf", "```\nimport", "- npm publish --tag next"})
      EXPECT_EQ(md.find(a), std::string::npos) << name << ": " << a << "\n" << md;
  }
}

// Items whose text is code are spaced as a listing's lines: on a page of
// one-line paragraphs between such items they do not set the text's pitch,
// so each "Type:" line stays a paragraph of its own (Writer's and
// Chromium's prints, two faces each).
TEST(ListPrints, ItemsOfCodeLeaveTheParagraphsApart) {
  for (const char* print : {"libreoffice", "libreoffice-serif", "chromium-serif", "chromium-sans"}) {
    const std::string name = std::string("prints/emitter.") + print + ".pdf";
    const std::string md = convert(name);
    std::size_t types = 0;
    for (std::size_t at = md.find("\n**Type:**"); at != std::string::npos;
         at = md.find("\n**Type:**", at + 1))
      ++types;
    EXPECT_EQ(types, 9u) << name << "\n" << md;
    for (const char* l : {"**Type:** string",
                          "Deprecated DO NOT USE. Use built-in emitter-output-dir instead", "- openapi.yaml"})
      EXPECT_TRUE(has_line(md, l)) << name << ": " << l << "\n" << md;
  }
}

// An item's code wrapped after a hyphen of its own rejoins with the hyphen
// and no space: code is never hyphenated (two-column prints, three faces).
TEST(ListPrints, CodeWrappedAtItsHyphenKeepsIt) {
  for (const char* face : {"serif", "sans", "dejavu"}) {
    const std::string name = std::string("prints/methods.chromium-2col-") + face + ".pdf";
    const std::string md = convert(name);
    std::size_t kept = 0;
    const std::string line = "  - params: \\[\"&lt;32-byte-hex-public-key>\", \"&lt;optional-reason>\"\\]";
    for (std::size_t at = md.find(line); at != std::string::npos; at = md.find(line, at + 1)) ++kept;
    EXPECT_EQ(kept, 4u) << name << "\n" << md;
    EXPECT_EQ(md.find("publickey"), std::string::npos) << name << "\n" << md;
  }
}

}  // namespace
}  // namespace pagesift::markdown
