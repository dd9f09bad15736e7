// Converting a 100-page text document and a 300-page book, end to end
// (package, XML, conversion, Markdown).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "../tests/support/zip_builder.h"
#include "importer/importer.h"

namespace {

// About one page: a heading every few pages, styled paragraphs with notes
// and links, a list and a small table.
const char* kSentence =
    "The quick brown fox jumps over the lazy dog while the committee reviews the quarterly figures. ";

// Returns a fragment that relies on the namespace prefixes and on the styles P1, B and L that
// make_odt declares. Chapter headings fall on pages 0, 3, 6 and so on, which makes 34 of them in
// 100 pages.
std::string odt_page(int page) {
  std::string p;
  if (page % 3 == 0)
    p += "<text:h text:style-name=\"H1\" text:outline-level=\"1\">Chapter " + std::to_string(page) +
         "</text:h>";
  p += "<text:h text:outline-level=\"2\">Section " + std::to_string(page) + "</text:h>";
  for (int i = 0; i < 5; ++i) {
    p += "<text:p text:style-name=\"P1\">";
    for (int s = 0; s < 5; ++s) p += kSentence;
    p += "<text:span text:style-name=\"B\">bold words</text:span> and <text:a "
         "xlink:href=\"https://example.org/" +
         std::to_string(i) + "\">a link</text:a>.";
    // Only the third paragraph has a note, one per page. It is nested inside the still open
    // paragraph, so the reader meets a paragraph within a paragraph.
    if (i == 2)
      p += "<text:note><text:note-body><text:p>A note on page " + std::to_string(page) +
           ".</text:p></text:note-body></text:note>";
    p += "</text:p>";
  }
  p += "<text:list text:style-name=\"L\">";
  for (int i = 0; i < 4; ++i)
    p += "<text:list-item><text:p>Item with some text " + std::to_string(i) + "</text:p></text:list-item>";
  p += "</text:list><table:table>";
  // Four rows of three numeric cells, whose typed value and visible text are the same product: row
  // 3, column 2 holds 6 in both.
  for (int r = 0; r < 4; ++r) {
    p += "<table:table-row>";
    for (int c = 0; c < 3; ++c)
      p += "<table:table-cell office:value-type=\"float\" office:value=\"" + std::to_string(r * c) +
           "\"><text:p>" + std::to_string(r * c) + "</text:p></table:table-cell>";
    p += "</table:table-row>";
  }
  p += "</table:table>";
  return p;
}

std::string make_odt(int pages) {
  // Level 2 headings display two levels, so their number includes the chapter's. The list style's
  // line uses the delimiter R"x( because its suffix attribute contains a closing parenthesis
  // followed by a quote, which would end a plain R"( literal early.
  std::string content =
      R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
      R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
      R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
      R"( xmlns:xlink="http://www.w3.org/1999/xlink"><office:automatic-styles>)"
      R"(<style:style style:name="P1" style:family="paragraph" style:parent-style-name="Standard"/>)"
      R"(<style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>)"
      R"(<text:outline-style><text:outline-level-style text:level="1" style:num-format="1" style:num-suffix="."/>)"
      R"(<text:outline-level-style text:level="2" style:num-format="1" style:num-suffix="." text:display-levels="2"/></text:outline-style>)"
      R"x(<text:list-style style:name="L"><text:list-level-style-number text:level="1" style:num-format="1" style:num-suffix=")"/></text:list-style>)x"
      R"(</office:automatic-styles><office:body><office:text>)";
  for (int i = 0; i < pages; ++i) content += odt_page(i);
  content += "</office:text></office:body></office:document-content>";
  // The ODF package format wants the mimetype entry first in the archive, so keep it ahead of
  // content.xml.
  return folivex::testing::make_zip(
      {{"mimetype", "application/vnd.oasis.opendocument.text", false}, {"content.xml", content}});
}

// The heading's id is built from the page number, so it is unique across the book and not just
// within a chapter.
std::string xhtml_page(int page) {
  std::string p = "<h2 id=\"s" + std::to_string(page) + "\">Part " + std::to_string(page) + "</h2>";
  for (int i = 0; i < 5; ++i) {
    p += "<p class=\"body\">";
    for (int s = 0; s < 5; ++s) p += kSentence;
    // The 30 has to match `chapters` in make_epub, or links would name files that are not in the
    // book. The remainder wraps the end around: page 29 links to ch0.xhtml.
    p += "<em>emphasis</em>, <span class=\"loud\">loud</span> and <a href=\"ch" +
         std::to_string((page + 1) % 30) + ".xhtml#s" + std::to_string(page) +
         "\">a cross reference</a>.</p>";
  }
  p += "<ul><li>one</li><li>two</li><li>three</li></ul>";
  p += "<table><tr><th>a</th><th>b</th></tr><tr><td>1</td><td>2</td></tr></table>";
  return p;
}

std::string make_epub(int pages) {
  const int chapters = 30;
  // Sized once, so the strings stay where they are while the entries below are made from them, and
  // they live until make_zip has returned.
  std::vector<std::string> bodies(chapters);
  std::string manifest, spine;
  for (int c = 0; c < chapters; ++c) {
    std::string body;
    // Pages are dealt out in turn rather than in blocks: with 300 pages, chapter 0 gets pages 0,
    // 30, 60 up to 270, ten in all. If `pages` is below 30, the later chapters keep only their
    // heading.
    for (int p = c; p < pages; p += chapters) body += xhtml_page(p);
    bodies[c] =
        "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><link rel=\"stylesheet\" "
        "href=\"style.css\"/></head><body><section><h1>Chapter " +
        std::to_string(c) + "</h1>" + body + "</section></body></html>";
    // The manifest id and the spine reference must be the same string, since the spine finds a
    // chapter's file only through the manifest. The spine order is the reading order.
    manifest += "<item id=\"c" + std::to_string(c) + "\" href=\"ch" + std::to_string(c) + ".xhtml\"/>";
    spine += "<itemref idref=\"c" + std::to_string(c) + "\"/>";
  }
  static std::string opf;
  // Assigned on each call instead of being initialised with the static, so that a second call with
  // another page count does not reuse the first call's text.
  opf = "<package><metadata><title>Bench</title></metadata><manifest>" + manifest + "</manifest><spine>" +
        spine + "</spine></package>";
  std::vector<folivex::testing::ZipEntry> entries{
      {"META-INF/container.xml",
       R"(<container><rootfiles><rootfile full-path="OEBPS/content.opf"/></rootfiles></container>)"},
      {"OEBPS/content.opf", opf},
      {"OEBPS/style.css",
       ".loud { font-weight: bold } p.body { font-style: normal } h2 { font-weight: bold }"}};
  static std::vector<std::string> names;
  // The vector outlives the call, so without clearing it each further call would add another 30
  // names.
  names.clear();
  // All names are in place before the first entry is made from them, because growing the vector
  // can move its strings.
  for (int c = 0; c < chapters; ++c) names.push_back("OEBPS/ch" + std::to_string(c) + ".xhtml");
  for (int c = 0; c < chapters; ++c) entries.push_back({names[c], bodies[c]});
  return folivex::testing::make_zip(entries);
}

// The input is viewed, not copied, so `bytes` must outlive the loop. The view and the file are
// prepared by the caller, which keeps generation out of the measured time.
void run(benchmark::State& state, const std::string& bytes, folivex::InputFormat f) {
  const std::span<const std::uint8_t> in(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  for (auto _ : state) {
    auto md = folivex::to_markdown_bytes(in, static_cast<std::uint8_t>(f));
    // After SkipWithError the current pass still finishes and then the loop ends, so a failed
    // conversion shows up as an error and not as a very fast result.
    if (!md) state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(md);
  }
  // Throughput is counted in bytes of the zipped file, not of the XML inside it, so it is not
  // comparable with figures for unpacked text.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Odt100Pages(benchmark::State& state) {
  // The library may call this function several times while it settles on an iteration count; the
  // static makes the package once for all of them.
  static const std::string odt = make_odt(100);
  run(state, odt, folivex::InputFormat::Odt);
}
BENCHMARK(BM_Odt100Pages)->Unit(benchmark::kMillisecond);

void BM_Epub300Pages(benchmark::State& state) {
  // Built once for the same reason. Three hundred pages over 30 chapters give ten pages to each.
  static const std::string epub = make_epub(300);
  run(state, epub, folivex::InputFormat::Epub);
}
BENCHMARK(BM_Epub300Pages)->Unit(benchmark::kMillisecond);

}  // namespace
