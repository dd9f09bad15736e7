// Nested content converts on the small stacks that previews run on, up to
// the depth the readers follow; the element past it is left out with what it
// holds, and the rest of the document converts.
#include <gtest/gtest.h>

#include <functional>

#include "../../support/small_stack.h"
#include "../ooxml_fixture.h"

namespace folivex::testing {
namespace {

// The sanitizers' red zones make every frame several times larger; the
// bound that matters is the one of the plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kStack = 8 * 1024 * 1024;
#else
constexpr std::size_t kStack = 512 * 1024;
#endif

std::string repeat(const std::string& open, const std::string& inner, const std::string& close, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += open;
  s += inner;
  for (int i = 0; i < n; ++i) s += close;
  return s;
}

TEST(DocxNesting, DeepContainersOnASmallStack) {
  const std::string para = "<w:p><w:r><w:t>deep</w:t></w:r></w:p>";
  const std::vector<std::pair<const char*, std::string>> bodies = {
      {"nested tables", repeat("<w:tbl><w:tr><w:tc>", para, "</w:tc></w:tr></w:tbl>", 44)},
      {"nested content controls", repeat("<w:sdt><w:sdtContent>", para, "</w:sdtContent></w:sdt>", 44)},
      {"nested custom XML", repeat("<w:customXml>", para, "</w:customXml>", 44)},
      {"nested hyperlinks",
       "<w:p>" + repeat("<w:hyperlink w:anchor=\"a\">", "<w:r><w:t>deep</w:t></w:r>", "</w:hyperlink>", 42) +
           "</w:p>"},
      {"nested text boxes", repeat("<w:p><w:r><w:pict><v:shape><v:textbox><w:txbxContent>", para,
                                   "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>", 14)},
  };
  for (const auto& [name, body] : bodies) {
    std::string got;
    run_on_small_stack([&] { got = docx_markdown(docx_parts(body)); }, kStack);
    EXPECT_FALSE(got.starts_with("ERROR")) << name << ": " << got;
    EXPECT_NE(got.find("deep"), std::string::npos) << name << ": " << got.substr(0, 200);
  }
}

MarkdownConversion convert_on_small_stack(const std::string& body) {
  const std::string zip = docx_parts(body).zip();
  MarkdownConversion got;
  run_on_small_stack(
      [&] {
        auto r =
            to_markdown_with_warnings({reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()}, 1);
        got = r ? *r : MarkdownConversion{"ERROR: " + describe_error(r.error()), {}};
      },
      kStack);
  return got;
}

// On each side of the bound, for each kind of nesting: 45 levels convert
// whole; from 46 on, the element past the bound goes with a warning, and
// what is around it stays.
TEST(DocxNesting, PastTheBoundIsLeftOutAlone) {
  const std::string para = "<w:p><w:r><w:t>deep</w:t></w:r></w:p>";
  const std::string run = "<w:r><w:t>deep</w:t></w:r>";
  const std::string level = "<w:p><w:r><w:t>level</w:t></w:r></w:p>";
  const std::string why =
      " was left out: resource limit exceeded (max_xml_depth): content nests deeper than 48 levels";
  const auto in_paragraph = [](const std::string& inner) {
    return "<w:p><w:r><w:t>Said: </w:t></w:r>" + inner + "<w:r><w:t> end</w:t></w:r></w:p>";
  };
  struct Kind {
    const char* name;
    std::function<std::string(int)> body;
    const char* unit;  // the warning's
  };
  const Kind kinds[] = {
      {"nested tables",
       [&](int n) { return repeat("<w:tbl><w:tr><w:tc>" + level, para, "</w:tc></w:tr></w:tbl>", n); },
       "a table"},
      {"content controls around a paragraph",
       [&](int n) { return repeat("<w:sdt><w:sdtContent>", para, "</w:sdtContent></w:sdt>", n); },
       "content holding 1 paragraph"},
      {"custom XML around a paragraph",
       [&](int n) { return repeat("<w:customXml>", para, "</w:customXml>", n); },
       "content holding 1 paragraph"},
      {"nested hyperlinks",
       [&](int n) { return in_paragraph(repeat("<w:hyperlink w:anchor=\"a\">", run, "</w:hyperlink>", n)); },
       "part of a paragraph"},
      {"nested smart tags",
       [&](int n) { return in_paragraph(repeat("<w:smartTag w:element=\"x\">", run, "</w:smartTag>", n)); },
       "part of a paragraph"},
      {"content controls in a paragraph",
       [&](int n) {
         return in_paragraph(repeat("<w:sdt><w:sdtContent>", run, "</w:sdtContent></w:sdt>", n));
       },
       "part of a paragraph"},
  };
  const std::string before = "<w:p><w:r><w:t>Before.</w:t></w:r></w:p>";
  const std::string after = "<w:p><w:r><w:t>After.</w:t></w:r></w:p>";
  for (const Kind& k : kinds) {
    for (int n : {45, 46, 47, 84, 120}) {
      const MarkdownConversion got = convert_on_small_stack(before + k.body(n) + after);
      ASSERT_TRUE(got.markdown.starts_with("Before.\n\n")) << k.name << " " << n << ": " << got.markdown;
      EXPECT_TRUE(got.markdown.ends_with("After.\n")) << k.name << " " << n;
      if (n == 45) {
        EXPECT_NE(got.markdown.find("deep"), std::string::npos) << k.name << " " << n;
        EXPECT_TRUE(got.warnings.empty()) << k.name << " " << n << ": " << got.warnings.front();
        continue;
      }
      EXPECT_EQ(got.markdown.find("deep"), std::string::npos) << k.name << " " << n;
      EXPECT_EQ(got.warnings, std::vector<std::string>{k.unit + why}) << k.name << " " << n;
      if (std::string_view(k.unit) == "part of a paragraph") {
        EXPECT_NE(got.markdown.find("Said:  end"), std::string::npos) << k.name << " " << n;
      }
      if (std::string_view(k.unit) == "a table") {
        // The 45 tables around the one left out keep their text.
        std::size_t levels = 0;
        for (std::size_t at = 0; (at = got.markdown.find("level", at)) != std::string::npos; ++at) ++levels;
        EXPECT_EQ(levels, 45u) << k.name << " " << n;
      }
    }
  }
  // A document of nothing but what was left out is the limit.
  EXPECT_EQ(
      convert_on_small_stack(repeat("<w:sdt><w:sdtContent>", para, "</w:sdtContent></w:sdt>", 60)).markdown,
      "ERROR: resource limit exceeded (max_xml_depth): content nests deeper than 48 levels");
}

// One deep island in each of many paragraphs costs each its island, told
// once; the paragraphs stay.
TEST(DocxNesting, DeepIslandsInManyParagraphsAreToldOnce) {
  std::string smart_tags, unknown;
  for (int i = 0; i < 300; ++i) {
    const std::string text = "<w:r><w:t>Paragraph " + std::to_string(i) + ".</w:t></w:r>";
    smart_tags +=
        "<w:p>" + text + repeat("<w:smartTag>", "<w:r><w:t>x</w:t></w:r>", "</w:smartTag>", 60) + "</w:p>";
    unknown += "<w:p>" + text + repeat("<w:island>", "", "</w:island>", 300) + "</w:p>";
  }
  const struct {
    const std::string& body;
    const char* why;
  } cases[] = {
      {smart_tags, "content nests deeper than 48 levels"},
      {unknown, "element nesting exceeds 256"},
  };
  for (const auto& c : cases) {
    const MarkdownConversion got = convert_on_small_stack(c.body);
    EXPECT_TRUE(got.markdown.starts_with("Paragraph 0.\n\nParagraph 1.\n")) << got.markdown.substr(0, 100);
    EXPECT_NE(got.markdown.find("\n\nParagraph 299.\n"), std::string::npos);
    EXPECT_EQ(got.warnings,
              std::vector<std::string>{std::string("part of each of 300 paragraphs was left out: "
                                                   "resource limit exceeded (max_xml_depth): ") +
                                       c.why});
  }
}

// Rows wrapped in content controls nested past the parser's depth bound
// lose their table alone, with a warning.
TEST(DocxNesting, TableTooDeepForTheParserIsLeftOutAlone) {
  const std::string row = "<w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr>";
  const std::string before = "<w:p><w:r><w:t>Before.</w:t></w:r></w:p>";
  const std::string after = "<w:p><w:r><w:t>After.</w:t></w:r></w:p>";
  const auto table = [&](const std::string& rows) { return "<w:tbl>" + rows + "</w:tbl>"; };
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"content controls", repeat("<w:sdt><w:sdtContent>", row, "</w:sdtContent></w:sdt>", 150)},
      {"custom XML", repeat("<w:customXml w:element=\"x\">", row, "</w:customXml>", 300)},
      {"both",
       repeat("<w:sdt><w:sdtContent><w:customXml>", row, "</w:customXml></w:sdtContent></w:sdt>", 100)},
  };
  for (const auto& [name, rows] : cases) {
    const MarkdownConversion got = convert_on_small_stack(before + table(row) + table(rows) + after);
    EXPECT_EQ(got.markdown, "Before.\n\n|  |\n| --- |\n| cell |\n\nAfter.\n") << name;
    EXPECT_EQ(got.warnings,
              std::vector<std::string>{"a table was left out: resource limit exceeded (max_xml_depth): "
                                       "element nesting exceeds 256"})
        << name;
  }
  // A paragraph in content controls nested past the parser's bound goes
  // alone too, left out at the readers' bound before the parser's.
  const std::string deep_paragraph = repeat("<w:sdt><w:sdtContent>", before, "</w:sdtContent></w:sdt>", 150);
  const MarkdownConversion got = convert_on_small_stack(deep_paragraph + table(row));
  EXPECT_EQ(got.markdown, "|  |\n| --- |\n| cell |\n");
  EXPECT_EQ(got.warnings, std::vector<std::string>{"nested content was left out: resource limit exceeded "
                                                   "(max_xml_depth): content nests deeper than 48 levels"});
}

}  // namespace
}  // namespace folivex::testing
