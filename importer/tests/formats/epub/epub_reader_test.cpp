// EPUB packages and XHTML chapters convert as the reader promises: package
// errors, spine order, links and anchors, the CSS subset and white space.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../package/log_capture.h"
#include "../../support/small_stack.h"
#include "../../support/zip_builder.h"
#include "formats/epub/css.h"
#include "formats/epub/epub_reader.h"
#include "formats/epub/html.h"
#include "render/markdown/markdown.h"

namespace folivex::testing {
namespace {

// Sanitizers multiply frame sizes; the 512 KiB bound is for real builds.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kPreviewStack = 8 * 1024 * 1024;
#else
constexpr std::size_t kPreviewStack = 512 * 1024;
#endif

using formats::epub::CssRule;
using formats::epub::CssRuleSet;

constexpr const char* kContainer =
    R"(<?xml version="1.0"?><container xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles>)"
    R"(<rootfile full-path="OEBPS/content.opf"/></rootfiles></container>)";

std::string opf(const std::vector<std::string>& chapters, const std::string& title = "Book") {
  std::string m, s;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    m += "<item id=\"c" + std::to_string(i) + "\" href=\"" + chapters[i] + "\"/>";
    s += "<itemref idref=\"c" + std::to_string(i) + "\"/>";
  }
  return "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\"><metadata><dc:title "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
         title + "</dc:title></metadata><manifest>" + m + "</manifest><spine>" + s + "</spine></package>";
}

std::string xhtml(const std::string& body, const std::string& head = "") {
  return "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>" + head +
         "</head><body>" + body + "</body></html>";
}

std::string convert_zip(const std::string& zip) {
  auto doc = formats::epub::read_epub(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()));
  if (!doc) return "error: " + describe_error(doc.error());
  auto md = render::markdown::render_markdown(*doc);
  return md ? *md : "render error";
}

// One chapter "OEBPS/ch.xhtml" with that body, converted.
std::string chapter(const std::string& body, const std::string& head = "") {
  const std::string o = opf({"ch.xhtml"}, "");
  const std::string c = xhtml(body, head);
  return convert_zip(
      make_zip({{"META-INF/container.xml", kContainer}, {"OEBPS/content.opf", o}, {"OEBPS/ch.xhtml", c}}));
}

TEST(EpubPackage, ContainerAndSpineFailures) {
  const std::string no_full_path =
      R"(<container><rootfiles><rootfile/><rootfile full-path="OEBPS/content.opf"/></rootfiles></container>)";
  EXPECT_EQ(convert_zip(make_zip({{"META-INF/container.xml", no_full_path}})),
            "error: malformed document (META-INF/container.xml): no rootfile entry");
  EXPECT_EQ(convert_zip(make_zip({{"mimetype", "application/epub+zip"}})),
            "error: missing required part: META-INF/container.xml");
  const std::string o = opf({"missing.xhtml", "gone.xhtml"});
  EXPECT_EQ(convert_zip(make_zip({{"META-INF/container.xml", kContainer}, {"OEBPS/content.opf", o}})),
            "error: malformed document: no chapter in the book could be read");
}

TEST(EpubPackage, BrokenPackagesNameWhatIsMissing) {
  auto rooted_at = [](const std::string& path) {
    return R"(<container><rootfiles><rootfile full-path=")" + path + R"("/></rootfiles></container>)";
  };
  const std::string ch = xhtml("<p>text</p>");
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> parts;
    const char* result;
  };
  const std::vector<Case> cases = {
      {"rootfile names the container",
       {{"META-INF/container.xml", rooted_at("META-INF/container.xml")}},
       "error: malformed document (META-INF/container.xml): not a package document (its root element is "
       "<container>)"},
      {"rootfile names a chapter",
       {{"META-INF/container.xml", rooted_at("OEBPS/ch.xhtml")}, {"OEBPS/ch.xhtml", ch}},
       "error: malformed document (OEBPS/ch.xhtml): not a package document (its root element is <html>)"},
      {"package document that is no package",
       {{"META-INF/container.xml", kContainer}, {"OEBPS/content.opf", "<notapackage/>"}},
       "error: malformed document (OEBPS/content.opf): not a package document (its root element is "
       "<notapackage>)"},
      {"empty spine",
       {{"META-INF/container.xml", kContainer}, {"OEBPS/content.opf", opf({}, "Only Title")}},
       "error: malformed document (OEBPS/content.opf): the spine lists no chapters"},
      {"spine entries not in the manifest",
       {{"META-INF/container.xml", kContainer},
        {"OEBPS/content.opf",
         R"(<package><manifest/><spine><itemref idref="a"/><itemref idref="b"/></spine></package>)"}},
       "error: malformed document (OEBPS/content.opf): no spine entry names an item of the manifest"},
  };
  for (const Case& c : cases) {
    std::vector<ZipEntry> entries;
    for (const auto& [name, data] : c.parts) entries.push_back({name, data});
    EXPECT_EQ(convert_zip(make_zip(entries)), c.result) << c.name;
  }

  // Where the rest of the book converts, a lost chapter is a warning.
  package::testing::LogCapture logs;
  const std::string o = R"(<package><manifest><item id="c" href="ch.xhtml"/></manifest>)"
                        R"(<spine><itemref idref="c"/><itemref idref="lost"/></spine></package>)";
  EXPECT_EQ(convert_zip(make_zip(
                {{"META-INF/container.xml", kContainer}, {"OEBPS/content.opf", o}, {"OEBPS/ch.xhtml", ch}})),
            "text\n");
  EXPECT_TRUE(logs.has("folivex::formats::epub", "skipping spine entry lost: not in the manifest"));
  const std::string zip =
      make_zip({{"META-INF/container.xml", kContainer}, {"OEBPS/content.opf", o}, {"OEBPS/ch.xhtml", ch}});
  const auto doc = formats::epub::read_epub(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->warnings,
            std::vector<std::string>{"chapter lost was left out: the spine names it, the manifest does not"});
}

// Chapters META-INF/encryption.xml lists (publishers' DRM) are left out as
// encrypted; a book with nothing else to read, or only a cover, is
// encrypted. Obfuscated fonts hide no text.
TEST(EpubPackage, EncryptedChaptersAreLeftOutAsEncrypted) {
  const auto entry = [](const std::string& algorithm, const std::string& uri) {
    return "<EncryptedData xmlns=\"http://www.w3.org/2001/04/xmlenc#\"><EncryptionMethod Algorithm=\"" +
           algorithm + "\"/><CipherData><CipherReference URI=\"" + uri + "\"/></CipherData></EncryptedData>";
  };
  const auto encryption = [](const std::string& entries) {
    return "<?xml version=\"1.0\"?><encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">" +
           entries + "</encryption>";
  };
  const std::string aes = "http://www.w3.org/2001/04/xmlenc#aes128-cbc";
  const std::string cipher("\x8f\x03\xa1\x00\x17<\xfe", 7);
  struct Case {
    const char* what;
    std::string entries;
    std::string markdown;  // or the error
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"one of two",
       entry(aes, "OEBPS/b.xhtml"),
       "# Book\n\nFirst chapter.\n",
       {"chapter OEBPS/b.xhtml was left out: it is encrypted"}},
      {"every chapter",
       entry(aes, "OEBPS/a.xhtml") + entry(aes, "OEBPS/b.xhtml"),
       "error: document is encrypted",
       {}},
      {"every text chapter, the cover left", entry(aes, "OEBPS/b.xhtml"), "error: document is encrypted", {}},
      {"obfuscated fonts",
       entry("http://www.idpf.org/2008/embedding", "OEBPS/f.otf") +
           entry("http://ns.adobe.com/pdf/enc#RC", "OEBPS/g.otf"),
       "# Book\n\nFirst chapter.\n\nSecond chapter.\n",
       {}},
  };
  for (const Case& c : cases) {
    const bool b_encrypted = c.entries.find("b.xhtml") != std::string::npos;
    const bool a_encrypted = c.entries.find("a.xhtml") != std::string::npos;
    const bool cover = std::string_view(c.what).find("cover") != std::string_view::npos;
    const std::string zip =
        make_zip({{"META-INF/container.xml", kContainer},
                  {"META-INF/encryption.xml", encryption(c.entries)},
                  {"OEBPS/content.opf", opf({"a.xhtml", "b.xhtml"})},
                  {"OEBPS/a.xhtml", a_encrypted ? cipher
                                    : cover     ? xhtml("<p><img src=\"cover.png\" alt=\"\"/></p>")
                                                : xhtml("<p>First chapter.</p>")},
                  {"OEBPS/b.xhtml", b_encrypted ? cipher : xhtml("<p>Second chapter.</p>")},
                  {"OEBPS/f.otf", cipher}});
    auto doc = formats::epub::read_epub(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()));
    if (!doc) {
      EXPECT_EQ("error: " + describe_error(doc.error()), c.markdown) << c.what;
      continue;
    }
    auto md = render::markdown::render_markdown(*doc);
    ASSERT_TRUE(md) << c.what;
    EXPECT_EQ(*md, c.markdown) << c.what;
    EXPECT_EQ(doc->warnings, c.warnings) << c.what;
  }

  // A list that cannot be read is said to be unread; the chapters convert.
  const struct {
    const char* what;
    std::string list;
    std::string why;
  } unread[] = {
      {"malformed", "<encryption><EncryptedData", "malformed document"},
      {"an entity bomb",
       "<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
       "<encryption>&b;</encryption>",
       "it declares entities"},
      {"nested too deep",
       [] {
         std::string t;
         for (int i = 0; i < 300; ++i) t += "<e>";
         return t;
       }(),
       "resource limit"},
  };
  for (const auto& c : unread) {
    const std::string zip = make_zip({{"META-INF/container.xml", kContainer},
                                      {"META-INF/encryption.xml", c.list},
                                      {"OEBPS/content.opf", opf({"a.xhtml", "b.xhtml"})},
                                      {"OEBPS/a.xhtml", xhtml("<p>First chapter.</p>")},
                                      {"OEBPS/b.xhtml", xhtml("<p>Second chapter.</p>")}});
    auto doc = formats::epub::read_epub(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()));
    ASSERT_TRUE(doc) << c.what;
    EXPECT_EQ(*render::markdown::render_markdown(*doc), "# Book\n\nFirst chapter.\n\nSecond chapter.\n")
        << c.what;
    ASSERT_EQ(doc->warnings.size(), 1u) << c.what;
    const std::string& w = doc->warnings[0];
    EXPECT_TRUE(w.starts_with("the encryption list META-INF/encryption.xml was not read (" + c.why)) << w;
    EXPECT_TRUE(w.ends_with("): chapters it lists as encrypted are converted as they are")) << w;
  }
}

TEST(EpubPackage, ScriptLinksAreTheirText) {
  EXPECT_EQ(chapter(R"x(<p><a href="javascript:alert(4)">click</a> <a href=" JavaScript:x">two</a> )x"
                    R"x(<a href="data:text/html,x">three</a> <a href="https://x.org/">four</a></p>)x"),
            "click two three [four](https://x.org/)\n");
}

TEST(EpubPackage, LinksBetweenChaptersAndAnchors) {
  const std::string o = opf({"ch1.xhtml", "ch2.xhtml"});
  const std::string c1 = xhtml(
      R"(<p><a href="ch2.xhtml#note1">n</a> <a href="style.css">css</a> <a href="ch2.xhtml">c</a></p>)");
  const std::string c2 = xhtml(
      R"(<p id="note1">Note <a href="#note1">self</a> <a href="#">top</a> <a href="mailto:a@b.c">m</a></p>)");
  auto zip = make_zip({{"META-INF/container.xml", kContainer},
                       {"OEBPS/content.opf", o},
                       {"OEBPS/ch1.xhtml", c1},
                       {"OEBPS/ch2.xhtml", c2},
                       {"OEBPS/style.css", "p{}"}});
  auto doc = formats::epub::read_epub(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()));
  ASSERT_TRUE(doc);
  std::vector<std::string> targets, anchors;
  for (const model::Block& b : doc->blocks) {
    if (auto* p = b.get_if<model::Paragraph>()) {
      for (const model::Inline& i : p->inlines) {
        if (auto* l = i.get_if<model::Link>()) targets.push_back(l->target.text);
        if (auto* a = i.get_if<model::Bookmark>()) anchors.push_back(a->name);
      }
    }
  }
  EXPECT_EQ(targets, (std::vector<std::string>{"OEBPS/ch2.xhtml#note1", "style.css", "OEBPS/ch2.xhtml",
                                               "OEBPS/ch2.xhtml#note1", "OEBPS/ch2.xhtml", "mailto:a@b.c"}));
  EXPECT_EQ(anchors,
            (std::vector<std::string>{"OEBPS/ch1.xhtml", "OEBPS/ch2.xhtml", "OEBPS/ch2.xhtml#note1"}));
}

TEST(EpubPackage, DeepChapterIsSkippedNotFatal) {
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<div>";
  deep += "x";
  for (int i = 0; i < 300; ++i) deep += "</div>";
  const std::string o = opf({"deep.xhtml", "ok.xhtml"}, "");
  const std::string d = xhtml(deep), ok = xhtml("<p>fine</p>");
  EXPECT_EQ(convert_zip(make_zip({{"META-INF/container.xml", kContainer},
                                  {"OEBPS/content.opf", o},
                                  {"OEBPS/deep.xhtml", d},
                                  {"OEBPS/ok.xhtml", ok}})),
            "fine\n");
  // A book lost only to a limit fails with that limit.
  const std::string alone = make_zip({{"META-INF/container.xml", kContainer},
                                      {"OEBPS/content.opf", opf({"deep.xhtml"}, "")},
                                      {"OEBPS/deep.xhtml", d}});
  EXPECT_EQ(convert_zip(alone),
            "error: resource limit exceeded (max_xml_depth): element nesting exceeds 256");
}

// Elements whose end tag HTML lets a writer leave out end where the next
// one starts: 300 unclosed paragraphs, items or cells are siblings, not 300
// levels of nesting.
TEST(EpubXhtml, OptionalEndTagsEndTheirElements) {
  std::string paragraphs, paragraphs_md, items, items_md, rows, rows_md = "| n | square |\n| --- | --- |\n";
  for (int i = 1; i <= 300; ++i) {
    const std::string n = std::to_string(i);
    paragraphs += "<p>Paragraph " + n + "\n";
    paragraphs_md += (i > 1 ? "\n" : "") + std::string("Paragraph ") + n + "\n";
    items += "<li>Item " + n + "\n";
    items_md += "- Item " + n + "\n";
    rows += "<tr><td>" + n + "<td>" + std::to_string(i * i) + "\n";
    rows_md += "| " + n + " | " + std::to_string(i * i) + " |\n";
  }
  struct Case {
    std::string body;
    std::string expected;
  } cases[] = {
      {paragraphs, paragraphs_md},
      {"<ul>" + items + "</ul>", items_md},
      {"<table><thead><tr><th>n<th>square<tbody>" + rows + "</table>", rows_md},
      // A block closes the paragraph; a nested list keeps its own items.
      {"<p>Intro<ul><li>a<ul><li>b<li>c</ul><li>d</ul><p>After<div>Block</div>",
       "Intro\n\n- a\n\n  - b\n  - c\n\n- d\n\nAfter\n\nBlock\n"},
      {"<h1>Title<h2>Part</h2><p>one<blockquote>quoted</blockquote>",
       "# Title\n\n## Part\n\none\n\n> quoted\n"},
      // A paragraph in a cell ends with the cell; a table in a paragraph's
      // place closes it.
      {"<table><tr><td><p>x<td>y<tr><td>z<td>w</table>", "| x | y |\n| --- | --- |\n| z | w |\n"},
      {"<p>before<table><tr><td>in</table>after", "before\n\n|  |\n| --- |\n| in |\n\nafter\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(chapter(c.body), c.expected) << c.body.substr(0, 80);
}

// The spine may list images (fixed-layout books, comics), and items of other
// types with a fallback chain to a page or an image.
TEST(EpubPackage, ImagePagesAndFallbacks) {
  const std::string png = "\x89PNG\r\n\x1a\nfake";
  auto book = [&](const std::string& manifest, const std::string& spine) {
    const std::string o =
        "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\"><manifest>" + manifest +
        "</manifest><spine>" + spine + "</spine></package>";
    return make_zip({{"META-INF/container.xml", kContainer},
                     {"OEBPS/content.opf", o},
                     {"OEBPS/p1.png", png},
                     {"OEBPS/p2.jpg", png},
                     {"OEBPS/page.dtb", "<dtbook/>"},
                     {"OEBPS/text.xhtml", xhtml("<p>Fallback text</p>")}});
  };
  const std::string images =
      "<item id=\"i1\" href=\"p1.png\" media-type=\"image/png\"/>"
      "<item id=\"i2\" href=\"p2.jpg\" media-type=\"image/jpeg\"/>";
  const std::string fallback =
      "<item id=\"d\" href=\"page.dtb\" media-type=\"application/x-dtbook+xml\" "
      "fallback=\"t\"/><item id=\"t\" href=\"text.xhtml\" "
      "media-type=\"application/xhtml+xml\"/>";
  // Two items whose fallbacks name each other, and nothing else to read.
  const std::string cycle =
      "<item id=\"a\" href=\"page.dtb\" media-type=\"application/x-dtbook+xml\" "
      "fallback=\"b\"/><item id=\"b\" href=\"page.dtb\" media-type=\"application/x-other\" "
      "fallback=\"a\"/>";
  struct Case {
    const char* name;
    std::string zip;
    std::string expected;
  } cases[] = {
      {"image pages", book(images, "<itemref idref=\"i1\"/><itemref idref=\"i2\"/>"),
       "![](OEBPS/p1.png)\n\n![](OEBPS/p2.jpg)\n"},
      {"fallback to a page", book(images + fallback, "<itemref idref=\"i1\"/><itemref idref=\"d\"/>"),
       "![](OEBPS/p1.png)\n\nFallback text\n"},
      {"fallback cycle", book(cycle, "<itemref idref=\"a\"/>"),
       "error: malformed document: no chapter in the book could be read"},
  };
  for (const Case& c : cases) EXPECT_EQ(convert_zip(c.zip), c.expected) << c.name;
  // Both images are stored, each once.
  const std::string zip =
      book(images, "<itemref idref=\"i1\"/><itemref idref=\"i2\"/><itemref idref=\"i1\"/>");
  auto doc = formats::epub::read_epub(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()));
  ASSERT_TRUE(doc) << describe_error(doc.error());
  EXPECT_EQ(doc->assets.size(), 2u);
  EXPECT_EQ(doc->warnings,
            std::vector<std::string>{"spine item 3 was left out: it names the part OEBPS/p1.png "
                                     "again, which spine item 1 already shows"});
}

// A style sheet over a limit is left out; the chapters that link it convert.
TEST(EpubPackage, StyleSheetOverALimitIsLeftOut) {
  const std::string c = xhtml("<p class=\"x\">kept</p>", "<link rel=\"stylesheet\" href=\"s.css\"/>");
  std::string zip = make_zip({{"META-INF/container.xml", kContainer},
                              {"OEBPS/content.opf", opf({"ch.xhtml"}, "")},
                              {"OEBPS/ch.xhtml", c},
                              {"OEBPS/s.css", ".x { font-weight: bold }"}});
  patch_declared_size(zip, 3, 134217729);
  auto doc = formats::epub::read_epub(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()));
  ASSERT_TRUE(doc) << describe_error(doc.error());
  auto md = render::markdown::render_markdown(*doc);
  ASSERT_TRUE(md);
  EXPECT_EQ(*md, "kept\n");
  EXPECT_EQ(doc->warnings,
            std::vector<std::string>{"the style sheet OEBPS/s.css was left out: resource limit "
                                     "exceeded (max_entry_bytes): OEBPS/s.css declares 134217729 "
                                     "decompressed bytes"});
}

TEST(EpubXhtml, BlocksListsAndWhitespace) {
  struct Case {
    const char* body;
    const char* expected;
  } cases[] = {
      {"<div>One</div><div>Two</div>", "OneTwo\n"},
      {"<div>One</div>\n<div>Two</div>", "One Two\n"},
      {"<p>  Hello <b> world</b></p>", "Hello **world**\n"},
      {"<p></p><h2>  </h2>", ""},
      {R"(<b><h1>Bold heading</h1></b><h1><b>kept</b></h1>)", "# Bold heading\n\n# **kept**\n"},
      {R"(<p style="font-weight: 700">heavy</p><p style="font-weight: 500">light</p>)",
       "**heavy**\n\nlight\n"},
      {R"(<ol start="3"><li>a</li><li value="7">b</li><li>c</li></ol>)", "3. a\n\n<!-- -->\n\n7. b\n8. c\n"},
      {R"(<ol start="0"><li>a</li><li>b</li></ol>)", "- 0\\. a\n- 1\\. b\n"},
      {R"(<ol type="I"><li>a</li></ol><ul>loose<li>b</li></ul>)", "1. a\n\n<!-- -->\n\n- b\n"},
      {"<pre>\n  code\n</pre><pre>   </pre>", "```\n\n  code\n```\n"},
      {R"(<table><caption>Cap</caption><tr><th>h</th></tr><tr><td colspan="0">a</td></tr></table>)",
       "Cap\n\n| h |\n| --- |\n| a |\n"},
      {R"(<p><img src="none.png"/><img src="none.png" alt="Alt"/><img src="data:image/png;base64,AA" alt="d"/></p>)",
       "Alt![d](data:image/png;base64,AA)\n"},
      {R"(<p>x <math><mi>y</mi></math></p><math display="block"><mi>z</mi></math>)", "x $y$\n\n$$\nz\n$$\n"},
      // Ruby: the base, whatever it holds, then the reading in parentheses.
      {R"(<p><ruby>base<rp>(</rp><rt>r</rt><rp>)</rp></ruby> and <ruby>漢<rt>かん</rt>字<rt>じ</rt></ruby></p>)",
       "base (r) and 漢字 (かんじ)\n"},
      {R"(<p><ruby><a href="https://x.org/">base</a><rp>(</rp><rt>r</rt><rp>)</rp></ruby></p>)",
       "[base](https://x.org/) (r)\n"},
      {R"(<p><ruby><b>base</b><rt> </rt></ruby></p>)", "**base**\n"},
      // Task lists keep their boxes; other form fields show nothing.
      {"<ul class=\"task-list\"><li><input type=\"checkbox\" disabled=\"\" />\nopen task</li>"
       "<li><input type=\"CheckBox\" checked=\"\"/>done task</li></ul>",
       "- [ ] open task\n- [x] done task\n"},
      {R"(<p>Name <input type="text" value="Ann"/> and <input type="radio" checked=""/>.</p>)",
       "Name and .\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(chapter(c.body), c.expected) << c.body;
}

TEST(EpubXhtml, HardBreaksAtTheEndOfABlockOrLink) {
  struct Case {
    const char* body;
    const char* expected;
  } cases[] = {
      {"<p>line<br/></p><div>block<br/> <br/></div>", "line\n\nblock\n"},
      {R"(<p>a <a href="https://x.org/page">link<br/></a></p>)", "a [link](https://x.org/page)\n"},
      {R"(<p><a href="https://x.org/">https://x.org/<br/> </a></p>)", "[https://x.org/](https://x.org/)\n"},
      {R"(<p>see <a href="https://x.org/">x<br/></a>next</p>)", "see [x](https://x.org/)\\\nnext\n"},
      {"<ul><li>item<br/></li></ul><h2>Head<br/></h2>", "- item\n\n## Head\n"},
      {"<p>one<br/>two</p>", "one\\\ntwo\n"},
      // Breaks in a row end the paragraph there, without a backslash.
      {"<p>one<br/> <br/> two<br/><br/><br/>three</p>", "one\n\ntwo\n\nthree\n"},
      // A bare address before a break: a backslash there would join the
      // address, closing parenthesis and all.
      {"<p>visit https://x.org/a<br/>then www.x.org<br/>and (see https://x.org)<br/>end</p>",
       "visit https://x.org/a \\\nthen www.x.org \\\nand (see https://x.org) \\\nend\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(chapter(c.body), c.expected) << c.body;
}

// EPUB 3 notes are the document's notes, in the shapes books carry them:
// a section of endnotes with a list, an aside in a list item, a bare aside.
TEST(EpubXhtml, MarkedNotesBecomeFootnotes) {
  constexpr const char* kRef = R"(<p>Fit<a href="#n1" epub:type="noteref"><sup>1</sup></a> out.</p>)";
  struct Case {
    const char* name;
    std::string notes;
  } cases[] = {
      {"endnote list",
       R"(<section epub:type="footnotes" role="doc-endnotes"><hr/><ol><li id="n1" )"
       R"(role="doc-endnote"><p>The note.<a href="#r1" role="doc-backlink">↩︎</a></p></li></ol>)"
       "</section>"},
      {"aside in item", R"(<section class="footnotes" epub:type="footnotes"><hr /><ol><li><aside id="n1" )"
                        R"(epub:type="footnote"><p>The note.<a href="#r1" class="footnote-back">↩</a></p>)"
                        "</aside></li></ol></section>"},
      {"bare aside", R"(<aside epub:type="footnote" id="n1"><p>The note.</p></aside>)"},
      {"paragraph", R"(<p epub:type="rearnote" id="n1">The note.</p>)"},
  };
  for (const Case& c : cases) {
    const std::string body =
        R"(<div xmlns:epub="http://www.idpf.org/2007/ops">)" + std::string(kRef) + c.notes + "</div>";
    EXPECT_EQ(chapter(body), "Fit[^1] out.\n\n[^1]: The note.\n") << c.name;
  }
  // A reference whose note is nowhere keeps its number.
  EXPECT_EQ(chapter(R"(<div xmlns:epub="http://www.idpf.org/2007/ops">)" + std::string(kRef) + "</div>"),
            "Fit1 out.\n");
  // Without the marks a numbered list stays a list.
  EXPECT_EQ(chapter(R"(<p>Fit<a href="#n1">1</a>.</p><ol><li id="n1">The note.</li></ol>)"),
            "Fit1.\n\n1. The note.\n");
}

TEST(EpubCss, CascadeOrderAndSubset) {
  std::vector<CssRule> rules;
  formats::epub::parse_css_stylesheet(
      rules,
      "P { font-weight: bold } .Note { font-style: italic } p.note, .warn { text-decoration: underline "
      "line-through }"
      "div p, a:hover, input[type] { font-weight: bold } b { font-weight: normal } i { color: red }"
      "/* { } */ .x { font-weight: normal !important } @media print { .m { font-weight: bold } } .m2 { "
      "display: none !IMPORTANT }"
      ".tail { font-style: oblique");
  CssRuleSet set;
  set.add(rules);
  auto bold = [&](std::string_view el, std::optional<std::string_view> cls,
                  std::optional<std::string_view> style) { return set.cascade(el, cls, style).values[0]; };
  EXPECT_EQ(bold("p", std::nullopt, std::nullopt), model::kOn);
  EXPECT_EQ(bold("b", std::nullopt, std::nullopt), model::kOff);
  EXPECT_EQ(bold("div", std::nullopt, std::nullopt), model::kUnset);
  EXPECT_EQ(set.cascade("span", "Note", std::nullopt).values[1], model::kOn);
  EXPECT_EQ(set.cascade("span", "note", std::nullopt).values[1], model::kUnset);
  EXPECT_EQ(set.cascade("p", "note", std::nullopt).values[2], model::kOn);
  EXPECT_EQ(set.cascade("span", "warn", std::nullopt).values[2], model::kOn);
  EXPECT_EQ(bold("p", std::nullopt, "font-weight: normal"), model::kOff);
  EXPECT_EQ(bold("p", "x", "font-weight: bold"), model::kOff);
  EXPECT_EQ(bold("p", "x", "font-weight: bold !important"), model::kOn);
  EXPECT_EQ(bold("span", "m", std::nullopt), model::kUnset);
  EXPECT_TRUE(set.cascade("span", "m2", std::nullopt).hidden());
  EXPECT_EQ(set.cascade("span", "tail", std::nullopt).values[1], model::kOn);
  for (const char* w : {"600", "+900"})
    EXPECT_EQ(formats::epub::parse_css_declarations(std::string("font-weight:") + w).normal.values[0],
              model::kOn)
        << w;
  for (const char* w : {"599", "600.0", "-700", "+"})
    EXPECT_EQ(formats::epub::parse_css_declarations(std::string("font-weight:") + w).normal.values[0],
              model::kOff)
        << w;
}

TEST(EpubXhtml, HiddenContentAndStyleSheets) {
  EXPECT_EQ(chapter(R"(<p>a<span class="h" id="x">gone</span>b <span class="s">c</span></p>)",
                    "<style>.h { display: none } .s { font-style: italic }</style>"),
            "ab *c*\n");
}

// Many anchors in a row must not make the white-space scan quadratic, and
// deep nesting converts on a small stack.
TEST(EpubXhtml, LongAnchorRunsAndDeepNesting) {
  std::string body = "<p>";
  for (int i = 0; i < 20000; ++i) body += "<a id=\"a" + std::to_string(i) + "\"/> w";
  body += "</p>";
  std::string md = chapter(body);
  EXPECT_EQ(md.substr(0, 3), "w w");
  std::string deep;
  for (int i = 0; i < 84; ++i) deep += "<blockquote><div><span>";
  deep += "x";
  for (int i = 0; i < 84; ++i) deep += "</span></div></blockquote>";
  std::string out;
  run_on_small_stack([&] { out = chapter(deep); }, kPreviewStack);
  EXPECT_NE(out.find('x'), std::string::npos);
}

}  // namespace
}  // namespace folivex::testing
