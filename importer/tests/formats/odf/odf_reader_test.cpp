// OpenDocument content converts with the numbering, notes, tables and
// budgets that the reader promises.
#include <gtest/gtest.h>

#include <string>

#include "../../support/small_stack.h"
#include "../../support/zip_builder.h"
#include "formats/odf/odf_opener.h"
#include "formats/odf/text.h"
#include "render/markdown/markdown.h"

namespace folivex::testing {
namespace {

// Sanitizers multiply frame sizes; the 512 KiB bound is for real builds.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kPreviewStack = 8 * 1024 * 1024;
#else
// Reaches run_on_small_stack from DeepNestingConvertsOnASmallStack alone; the other tests run on
// the normal stack.
constexpr std::size_t kPreviewStack = 512 * 1024;
#endif

// Each literal begins with a space, so the joined string can follow an element name directly, as
// in package and in the parts that UnitOverALimitIsLeftOut builds. The form and chart prefixes are
// not declared here: a test that uses them must declare them itself, as the checkbox and chart
// tests do.
constexpr const char* kNs = R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
                            R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
                            R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
                            R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
                            R"( xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0")"
                            R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
                            R"( xmlns:xlink="http://www.w3.org/1999/xlink")"
                            R"( xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0")"
                            R"( xmlns:math="http://www.w3.org/1998/Math/MathML")"
                            R"( xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0")";

// A package whose content.xml holds `styles` as automatic styles and `body`
// inside office:body; extra entries are added as given.
std::string package(const std::string& styles, const std::string& body, std::vector<ZipEntry> extra = {}) {
  // One string serves all calls and is overwritten by each. The zip is built before the function
  // returns, so a caller's package does not change when the next one is made.
  static std::string content;
  content = std::string("<?xml version=\"1.0\"?><office:document-content") + kNs +
            "><office:automatic-styles>" + styles + "</office:automatic-styles><office:body>" + body +
            "</office:body></office:document-content>";
  // Puts content.xml first in the archive, with the extra entries after it in the order given. The
  // list is taken by value, so the insertion leaves the caller's own list alone.
  extra.insert(extra.begin(), ZipEntry{"content.xml", content});
  return make_zip(extra);
}

// Passes a view of the string's bytes without copying them, so the zip must live until open_odf
// returns. Tests such as NotesWithoutIdAreNumberedFromOdt0 go on using the document after the
// temporary package is gone, and so count on a document that does not point into those bytes.
ImportResult<model::Document> read(const std::string& zip) {
  return formats::odf::open_odf(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()));
}

// Failures come back as text too, so one string comparison covers both outcomes and a test that
// expects Markdown shows the reader's error in its failure message. The document's warnings are
// lost here; tests that check them have a convert lambda of their own.
std::string markdown(const std::string& zip) {
  auto doc = read(zip);
  if (!doc) return "error: " + describe_error(doc.error());
  auto md = render::markdown::render_markdown(*doc);
  return md ? *md : "render error";
}

// Both strings go into the XML as they stand, so they must be well formed and already escaped, and
// may use just the prefixes that kNs declares or that they declare themselves.
std::string text_doc(const std::string& styles, const std::string& text) {
  return markdown(package(styles, "<office:text>" + text + "</office:text>"));
}

// Heading labels come from counters kept per outline level: a heading raises its own level's
// counter, and a higher heading makes the levels below it start again.
TEST(OdfText, OutlineNumberingLabelsHeadings) {
  // With display-levels 2, a level 2 label also shows the level 1 number before its own, which is
  // how B becomes 1.1. and not just 1.
  const std::string outline =
      R"(<text:outline-style style:name="Outline">)"
      R"(<text:outline-level-style text:level="1" style:num-format="1" style:num-suffix="."/>)"
      R"(<text:outline-level-style text:level="2" style:num-format="1" style:num-suffix="." text:display-levels="2"/>)"
      R"(</text:outline-style>)";
  // D raises level 1 to 2 and restarts level 2. E is a list header, so it gets no label and uses
  // up no number: F is therefore 2.1. and not 2.2.
  const std::string md = text_doc(
      outline, R"(<text:h text:outline-level="1">A</text:h><text:h text:outline-level="2">B</text:h>)"
               R"(<text:h text:outline-level="2">C</text:h><text:h text:outline-level="1">D</text:h>)"
               R"(<text:h text:outline-level="2" text:is-list-header="true">E</text:h>)"
               R"(<text:h text:outline-level="2">F</text:h>)");
  EXPECT_EQ(md, "# 1. A\n\n## 1.1. B\n\n## 1.2. C\n\n# 2. D\n\n## E\n\n## 2.1. F\n");
}

// Covers how item numbers carry on or restart, and which labels can be written as Markdown list
// markers and which have to become text.
TEST(OdfText, ListLabelsStartsHeadersAndContinuation) {
  // The first literal uses the delimiter x because its suffix attribute holds a closing
  // parenthesis followed by a quote, which would end a plain raw string too early.
  const std::string styles =
      R"x(<text:list-style style:name="L"><text:list-level-style-number text:level="1" style:num-format="1" style:num-suffix=")"/>)x"
      R"(<text:list-level-style-number text:level="2" style:num-format="1" style:num-suffix="." text:display-levels="2"/>)"
      R"(</text:list-style>)";
  // In order: plain counting; a start value of 10, where an HTML comment splits the output in two,
  // since Markdown numbers a list from its first item and would show the 10 as 2; a list header,
  // which prints without a marker and leaves the next item at 2; a nested list whose labels 1.1.
  // and 1.2. are no valid Markdown markers, so they follow a dash as text; and a second list that
  // continues at 2 across a paragraph.
  struct Case {
    const char* body;
    const char* expected;
  } cases[] = {
      {R"(<text:list text:style-name="L"><text:list-item><text:p>a</text:p></text:list-item>)"
       R"(<text:list-item><text:p>b</text:p></text:list-item><text:list-item><text:p>c</text:p></text:list-item></text:list>)",
       "1) a\n2) b\n3) c\n"},
      {R"(<text:list text:style-name="L"><text:list-item><text:p>a</text:p></text:list-item>)"
       R"(<text:list-item text:start-value="10"><text:p>b</text:p></text:list-item></text:list>)",
       "1) a\n\n<!-- -->\n\n10) b\n"},
      {R"(<text:list text:style-name="L"><text:list-item><text:p>a</text:p></text:list-item>)"
       R"(<text:list-header><text:p>head</text:p></text:list-header><text:list-item><text:p>b</text:p></text:list-item></text:list>)",
       "1) a\n\nhead\n\n2) b\n"},
      {R"(<text:list text:style-name="L"><text:list-item><text:p>a</text:p><text:list><text:list-item><text:p>x</text:p></text:list-item>)"
       R"(<text:list-item><text:p>y</text:p></text:list-item></text:list></text:list-item></text:list>)",
       "1) a\n\n   - 1.1. x\n   - 1.2. y\n"},
      {R"(<text:list text:style-name="L"><text:list-item><text:p>a</text:p></text:list-item></text:list><text:p>gap</text:p>)"
       R"(<text:list text:style-name="L" text:continue-numbering="true"><text:list-item><text:p>b</text:p></text:list-item></text:list>)",
       "1) a\n\ngap\n\n2) b\n"},
  };
  // The body is printed on failure, as it is what tells the cases apart.
  for (const Case& c : cases) EXPECT_EQ(text_doc(styles, c.body), c.expected) << c.body;
}

// A list whose bullet is blank, right after a list and indented as far as
// its text, holds more of that list's last item; a list of the first one's
// style after it goes on with it. A blank one with no item to go on with
// (indented less, or after a paragraph) holds plain paragraphs; a real
// bullet list stays a list of its own.
TEST(OdfText, BlankBulletListsGoOnWithTheItemBefore) {
  // Builds a list style that defines level 1 alone, with the given bullet character and left
  // margin. In label-alignment mode that margin is where the item's text is indented to, which is
  // the distance these cases compare.
  auto bullet = [](const char* name, const char* ch, const char* margin) {
    return std::string(R"(<text:list-style style:name=")") + name +
           R"("><text:list-level-style-bullet text:level="1" text:bullet-char=")" + ch +
           R"("><style:list-level-properties text:list-level-position-and-space-mode="label-alignment">)"
           R"(<style:list-level-label-alignment fo:margin-left=")" +
           margin + R"("/></style:list-level-properties></text:list-level-style-bullet></text:list-style>)";
  };
  // B and Other have visible bullets and E a blank one, all at 0.5in, while Less is blank at
  // 0.25in and so falls short of B's text. The code style carries no properties, so its name is
  // all that can turn its paragraphs into a code block; _20_ is how OpenDocument writes a space in
  // a style name.
  const std::string styles = bullet("B", "\u2022", "0.5in") + bullet("E", " ", "0.5in") +
                             bullet("Less", " ", "0.25in") + bullet("Other", "\u2013", "0.5in") +
                             R"(<style:style style:name="Source_20_Code" style:family="paragraph"/>)";
  auto list = [](const char* style, const std::string& items) {
    return std::string(R"(<text:list text:style-name=")") + style + R"(">)" + items + "</text:list>";
  };
  // Without a paragraph style the item holds a plain, unstyled paragraph.
  auto item = [](const char* text, const char* para_style = nullptr) {
    std::string p =
        para_style ? std::string(R"(<text:p text:style-name=")") + para_style + R"(">)" : "<text:p>";
    return "<text:list-item>" + p + text + "</text:p></text:list-item>";
  };
  // In the first case the three blank items join item a: the two code paragraphs share one fence,
  // the plain one follows it, and b carries on the same list. In the second, both lists would
  // print a dash and run together in Markdown, so a comment keeps them apart. The styles define no
  // level below the first, and the nested x and y come out numbered 1.
  const std::pair<std::string, const char*> cases[] = {
      {list("B", item("a")) +
           list("E", item("x = 1", "Source_20_Code") + item("y", "Source_20_Code") + item("more")) +
           list("B", item("b")),
       "- a\n\n  ```\n  x = 1\n  y\n  ```\n\n  more\n\n- b\n"},
      {list("B", item("a")) + list("Other", item("b")), "- a\n\n<!-- -->\n\n- b\n"},
      // An item holding only a deeper list shows no marker: the list goes on under the item before.
      {list("B", item("a")) + list("E", item("more")) +
           list("Other", "<text:list-item>" + list("B", item("x")) + "</text:list-item>") +
           list("B", item("b")),
       "- a\n\n  more\n\n  1. x\n\n- b\n"},
      // Two levels of such items go on under the last item of each level.
      {list("B", item("a")) + list("B", "<text:list-item>" + list("B", item("x")) + "</text:list-item>") +
           list("B", "<text:list-item>" +
                         list("B", "<text:list-item>" + list("B", item("y")) + "</text:list-item>") +
                         "</text:list-item>"),
       "- a\n\n  1. x\n\n     1. y\n"},
      {list("B", item("a")) + list("Less", item("less")), "- a\n\nless\n"},
      {list("B", item("a")) + "<text:p>gap</text:p>" + list("E", item("e")), "- a\n\ngap\n\ne\n"},
  };
  for (const auto& [body, want] : cases) EXPECT_EQ(text_doc(styles, body), want) << body;
}

// Footnotes and endnotes draw generated ids from one counter in document order, so the endnote
// gets odt1 and not a second odt0. A note without a class counts as a footnote.
TEST(OdfText, NotesWithoutIdAreNumberedFromOdt0) {
  auto doc = read(package(
      "",
      R"(<office:text><text:p>x<text:note><text:note-body><text:p>first</text:p></text:note-body></text:note>)"
      R"(<text:note text:note-class="endnote"><text:note-body><text:p>second</text:p></text:note-body></text:note></text:p></office:text>)"));
  // These two checks stop the test when they fail, because the lines below read through the
  // document and index into its notes.
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->notes.size(), 2u);
  EXPECT_EQ(doc->notes[0].id, "odt0");
  EXPECT_FALSE(doc->notes[0].endnote);
  EXPECT_EQ(doc->notes[1].id, "odt1");
  EXPECT_TRUE(doc->notes[1].endnote);
}

TEST(OdfText, StylesLinksSpacesAndBookmarks) {
  // A weight may carry a plus sign, and 700 is bold while 599 is not. N inherits bold from B but
  // sets its own weight, so its text must come out plain: the child's value wins over the
  // parent's.
  const std::string styles =
      R"(<style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="+700"/></style:style>)"
      R"(<style:style style:name="N" style:family="text" style:parent-style-name="B"><style:text-properties fo:font-weight="599"/></style:style>)";
  // A count of 3 gives three spaces, but a count of 50 gives 20: the reader caps the run, so a
  // large count in a small file cannot swell the output.
  EXPECT_EQ(
      text_doc(
          styles,
          R"(<text:p><text:span text:style-name="B">bold</text:span> <text:span text:style-name="N">plain</text:span>)"
          R"(a<text:s text:c="3"/>b<text:s text:c="50"/>c</text:p>)"),
      "**bold** plaina   b" + std::string(20, ' ') + "c\n");
  // A heading without an outline level becomes level 1. The link to the bookmark loses its
  // |outline ending and comes out as #intro, and the relative link is kept as written. A link
  // around nothing but blanks leaves no brackets, and one with a vbscript target keeps its text
  // but loses the target.
  EXPECT_EQ(
      text_doc(
          "",
          R"(<text:h><text:bookmark text:name="Intro"/>Intro</text:h><text:p><text:a xlink:href="#Intro|outline">go</text:a> )"
          R"(<text:a xlink:href="other.odt">rel</text:a> <text:a xlink:href="x">  </text:a>)"
          R"(<text:a xlink:href="vbscript:msgbox">click</text:a></text:p>)"),
      "# Intro\n\n[go](#intro) [rel](other.odt)  click\n");
}

// A's parent is B and B's parent is A, so following the parents never reaches a root. That fails
// the whole conversion, rather than dropping the style and going on. Names are unique just within
// a family, hence the family in the message.
TEST(OdfText, StyleCycleFailsNamingTheStyleAndItsFamily) {
  const std::string styles =
      R"(<style:style style:name="A" style:family="paragraph" style:parent-style-name="B"/>)"
      R"(<style:style style:name="B" style:family="paragraph" style:parent-style-name="A"/>)";
  EXPECT_EQ(text_doc(styles, R"(<text:p text:style-name="A">x</text:p>)"),
            "error: malformed document: style inheritance cycle at paragraph style \"A\"");
}

// A style that is its own parent is the one loop that is accepted: the parent is ignored, no cycle
// is reported, and the style's own bold still applies.
TEST(OdfText, StyleNamingItselfAsParentHasNoParent) {
  const std::string styles =
      R"(<style:style style:name="Normal" style:family="paragraph" style:parent-style-name="Normal">)"
      R"(<style:text-properties fo:font-weight="bold"/></style:style>)";
  EXPECT_EQ(text_doc(styles, R"(<text:p text:style-name="Normal">x</text:p>)"), "**x**\n");
}

TEST(OdfFrames, FormulaImageAndTextBox) {
  // This formula sits inside content.xml and can use the math prefix declared there; the one below
  // is a part of its own and has to declare the prefix itself.
  const std::string math =
      R"(<math:math><math:mfrac><math:mi>a</math:mi><math:mi>b</math:mi></math:mfrac></math:math>)";
  const std::string sub =
      std::string("<?xml version=\"1.0\"?><math:math xmlns:math=\"http://www.w3.org/1998/Math/MathML\">") +
      "<math:msup><math:mi>x</math:mi><math:mn>2</math:mn></math:msup></math:math>";
  // Just the eight bytes that begin a PNG file, which is enough here because the output links to
  // the picture and shows none of its pixels. The P ends the hex escape, as it is not a hex digit.
  const std::string png = "\x89PNG\r\n\x1a\n";
  // The link ./Object 1 leads to the entry Object 1/content.xml. The picture that exists takes its
  // title as alternative text; the one with no entry in the package leaves its description as
  // plain text. The text box sits inside a paragraph but comes out as a paragraph after it, since
  // Markdown cannot nest one in the other.
  const std::string md = markdown(package(
      "",
      "<office:text><text:p>f <draw:frame><draw:object>" + math + "</draw:object></draw:frame> g " +
          R"(<draw:frame><draw:object xlink:href="./Object 1"/></draw:frame></text:p>)"
          R"(<text:p><draw:frame><draw:image xlink:href="Pictures/p.png"/><svg:title>Pic</svg:title></draw:frame>)"
          R"(<draw:frame><draw:image xlink:href="Pictures/none.png"/><svg:desc>Gone</svg:desc></draw:frame></text:p>)"
          R"(<text:p>before<draw:frame><draw:text-box><text:p>boxed</text:p></draw:text-box></draw:frame></text:p></office:text>)",
      {{"Object 1/content.xml", sub}, {"Pictures/p.png", png}}));
  EXPECT_EQ(md, "f $\\frac{a}{b}$ g $x^{2}$\n\n![Pic](Pictures/p.png)Gone\n\nbefore\n\nboxed\n");
}

// An object that gives nothing to read (an empty text document, a chart
// without its table) shows its replacement picture.
TEST(OdfFrames, ObjectWithNothingToReadShowsItsPicture) {
  // Each object is an XML part of its own, so it needs its own namespace declaration; the ones in
  // content.xml do not reach it.
  const std::string office = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"";
  const std::string empty_text = "<office:document-content " + office +
                                 "><office:body><office:text/></office:body></office:document-content>";
  const std::string bare_chart = "<office:document-content " + office +
                                 "><office:body><office:chart/></office:body></office:document-content>";
  // Each frame offers an object and then a picture, and the picture is used because the object
  // yields nothing. The frames have no title or description, so the alternative text is empty. The
  // extra byte in b.png makes the two pictures differ in content.
  const std::string md = markdown(package(
      "",
      R"(<office:text><text:p><draw:frame><draw:object xlink:href="./Object 1"/><draw:image xlink:href="Pictures/a.png"/></draw:frame>)"
      R"(<draw:frame><draw:object xlink:href="./Object 2"/><draw:image xlink:href="Pictures/b.png"/></draw:frame></text:p></office:text>)",
      {{"Object 1/content.xml", empty_text},
       {"Object 2/content.xml", bare_chart},
       {"Pictures/a.png", "\x89PNG\r\n\x1a\n"},
       {"Pictures/b.png", "\x89PNG\r\n\x1a\nb"}}));
  EXPECT_EQ(md, "![](Pictures/a.png)![](Pictures/b.png)\n");
}

// A chart object gives its title in bold above its data table; its axis
// titles and subtitle are not the chart's title.
TEST(OdfFrames, ChartObjectGivesItsTitle) {
  // The axis title uses the same element name as the chart's own title, so the name alone does not
  // tell them apart: what counts is that the chart's title sits directly under chart:chart.
  const std::string chart =
      "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:chart=\"urn:oasis:names:tc:opendocument:xmlns:chart:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"><office:body><office:chart>"
      "<chart:chart chart:class=\"chart:bar\"><chart:title><text:p>Sales by quarter</text:p></chart:title>"
      "<chart:subtitle><text:p>Preliminary</text:p></chart:subtitle><chart:plot-area><chart:axis "
      "chart:dimension=\"x\"><chart:title><text:p>Quarter</text:p></chart:title></chart:axis></"
      "chart:plot-area>"
      "<table:table table:name=\"local-table\"><table:table-header-rows><table:table-row><table:table-cell/>"
      "<table:table-cell><text:p>Sales</text:p></table:table-cell></table:table-row></"
      "table:table-header-rows>"
      "<table:table-rows><table:table-row><table:table-cell><text:p>Q1</text:p></table:table-cell>"
      "<table:table-cell><text:p>10</text:p></table:table-cell></table:table-row></table:table-rows>"
      "</table:table></chart:chart></office:chart></office:body></office:document-content>";
  const std::string md =
      markdown(package("",
                       R"(<office:text><text:p><draw:frame><draw:object xlink:href="./Object 1"/>)"
                       R"(</draw:frame></text:p></office:text>)",
                       {{"Object 1/content.xml", chart}}));
  // The declared header row becomes the Markdown header, and its blank first cell stays, so that
  // Sales remains above the value column. The table's own name is not printed.
  EXPECT_EQ(md, "**Sales by quarter**\n\n|  | Sales |\n| --- | --- |\n| Q1 | 10 |\n");
}

// ------------------------------------------------------------------ tables

std::string table_doc(const std::string& rows) {
  // Makes a single unnamed table in a text document. The string may hold whatever a table can
  // contain, not just rows: the callers also pass column definitions and form controls.
  return text_doc("", "<table:table>" + rows + "</table:table>");
}

// Repeats are written out as real rows and cells, while blank rows and columns past the last
// content are dropped before they are, so a sheet padded to its full size stays small.
TEST(OdfTables, RepeatsSpansAndTrailingBlanks) {
  // Without declared header rows the first line is an empty header, since a Markdown table must
  // have one. Of two declared header rows just the first can take that place, and h2 moves into
  // the body. A merged cell prints its text once and leaves the covered places blank, which keeps
  // r and s in the third column. A table with no content at all gives no output, not even an empty
  // grid.
  struct Case {
    const char* rows;
    const char* expected;
  } cases[] = {
      // Row repeated twice, cell repeated three times: six cells.
      {R"(<table:table-row table:number-rows-repeated="2"><table:table-cell table:number-columns-repeated="3"><text:p>a</text:p></table:table-cell></table:table-row>)",
       "|  |  |  |\n| --- | --- | --- |\n| a | a | a |\n| a | a | a |\n"},
      // Empty rows between content rows stay; trailing ones and huge repeats vanish.
      {R"(<table:table-row><table:table-cell><text:p>1</text:p></table:table-cell></table:table-row>)"
       R"(<table:table-row table:number-rows-repeated="2"><table:table-cell/></table:table-row>)"
       R"(<table:table-row><table:table-cell><text:p>2</text:p></table:table-cell><table:table-cell table:number-columns-repeated="1024"/></table:table-row>)"
       R"(<table:table-row table:number-rows-repeated="1000000"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>)",
       "|  |\n| --- |\n| 1 |\n|  |\n|  |\n| 2 |\n"},
      {R"(<table:table-row><table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="2"><text:p>m</text:p></table:table-cell><table:covered-table-cell/><table:table-cell><text:p>r</text:p></table:table-cell></table:table-row>)"
       R"(<table:table-row><table:covered-table-cell table:number-columns-repeated="2"/><table:table-cell><text:p>s</text:p></table:table-cell></table:table-row>)",
       "|  |  |  |\n| --- | --- | --- |\n| m |  | r |\n|  |  | s |\n"},
      {R"(<table:table-header-rows><table:table-row><table:table-cell><text:p>h</text:p></table:table-cell></table:table-row>)"
       R"(<table:table-row><table:table-cell><text:p>h2</text:p></table:table-cell></table:table-row></table:table-header-rows>)"
       R"(<table:table-row><table:table-cell><text:p>b</text:p></table:table-cell></table:table-row>)",
       "| h |\n| --- |\n| h2 |\n| b |\n"},
      {R"(<table:table-row table:number-rows-repeated="5"><table:table-cell/></table:table-row>)", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(table_doc(c.rows), c.expected) << c.rows;
}

// Filtered rows count as hidden like collapsed ones, column definitions are
// counted through their groups and repeats, and a declared header row that
// is hidden no longer counts.
TEST(OdfTables, HiddenRowsAndColumnsAreLeftOut) {
  // The definitions count out as columns 1 and 2 visible, 3 filtered and 4 visible, so the third
  // cell of each row goes.
  const std::string cell = "<table:table-cell><text:p>";
  const std::string end = "</text:p></table:table-cell>";
  // Were the group or its repeat of 2 left out of the count, the filter would land on another
  // column. The last row keeps a blank third cell because d still makes that column real, and with
  // the header row hidden the table falls back to an empty header.
  EXPECT_EQ(table_doc(R"(<table:table-column-group><table:table-column table:number-columns-repeated="2"/>)"
                      R"(<table:table-column table:visibility="filter"/></table:table-column-group>)"
                      R"(<table:table-column table:visibility="visible"/>)"
                      R"(<table:table-header-rows><table:table-row table:visibility="collapse">)" +
                      cell + "h" + end + R"(</table:table-row></table:table-header-rows><table:table-row>)" +
                      cell + "a" + end + cell + "b" + end + cell + "secret" + end + cell + "d" + end +
                      R"(</table:table-row><table:table-row table:visibility="filter">)" + cell + "gone" +
                      end + "</table:table-row><table:table-row>" + cell + "e" + end + cell + "f" + end +
                      cell + "only hidden" + end + "</table:table-row>"),
            "|  |  |  |\n| --- | --- | --- |\n| a | b | d |\n| e | f |  |\n");
}

// A cell whose text is blank shows its typed value instead. The boolean has to match true exactly,
// so True reads as FALSE; a percentage is multiplied by 100, so 0.125 gives 12.5%; a currency adds
// its code after the number.
TEST(OdfTables, ValueTextsOfBlankCells) {
  struct Case {
    const char* attrs;
    const char* expected;
  } cases[] = {
      {R"(office:value-type="float" office:value="3")", "3"},
      {R"(office:value-type="float" office:value="0.25")", "0.25"},
      {R"(office:value-type="percentage" office:value="0.125")", "12.5%"},
      {R"(office:value-type="currency" office:value="1234.5" office:currency="EUR")", "1234.5 EUR"},
      {R"(office:value-type="boolean" office:boolean-value="True")", "FALSE"},
      {R"(office:value-type="boolean" office:boolean-value="true")", "TRUE"},
      {R"(office:value-type="date" office:date-value="2024-05-01")", "2024-05-01"},
      {R"(office:value-type="time" office:time-value="PT1H30M15.5S")", "1:30:15.500"},
      {R"(office:value-type="string" office:string-value="s")", "s"},
  };
  // The space in the first cell's paragraph is what makes its text blank and not missing, and the
  // second cell holds ordinary text beside it.
  for (const Case& c : cases) {
    EXPECT_EQ(table_doc(std::string("<table:table-row><table:table-cell ") + c.attrs +
                        "><text:p> </text:p></table:table-cell>" +
                        "<table:table-cell><text:p>x</text:p></table:table-cell></table:table-row>"),
              std::string("|  |  |\n| --- | --- |\n| ") + c.expected + " | x |\n")
        << c.attrs;
  }
}

// Days turn into hours, so P1DT2H is 24 + 2 = 26 hours. Months and years have no fixed length, so
// a duration that has them is returned as written, unless they are zero, as in P0YT1H. Hours are
// not padded, a fraction of a second shows as three digits, and an empty string counts as zero.
TEST(OdfTables, DurationTexts) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"PT12H30M", "12:30:00"}, {"PT1H30M15.5S", "1:30:15.500"},
               {"P1DT2H", "26:00:00"},   {"-PT5M", "-0:05:00"},
               {"P1M", "P1M"},           {"P1Y", "P1Y"},
               {"", "0:00:00"},          {"PT5.25S", "0:00:05.250"},
               {"P0YT1H", "1:00:00"}};
  for (const Case& c : cases) EXPECT_EQ(formats::odf::format_odf_duration(c.in), c.out) << c.in;
}

// A control in a cell refers to a form entry by id, and one entry may be shown in several cells.
// c1 prints its mark and label, after a space if the cell has text; c2, with a state of maybe and
// no label, adds nothing.
TEST(OdfTables, CheckboxControlsJoinTheirCells) {
  const std::string md = table_doc(
      R"(<office:forms><form:form xmlns:form="urn:oasis:names:tc:opendocument:xmlns:form:1.0">)"
      R"(<form:checkbox form:id="c1" form:current-state="checked" form:label="Done"/>)"
      R"(<form:checkbox form:id="c2" form:current-state="maybe"/></form:form></office:forms>)"
      R"(<table:table-row><table:table-cell><draw:control draw:control="c1"/></table:table-cell>)"
      R"(<table:table-cell><text:p>Task</text:p><draw:control draw:control="c1"/><draw:control draw:control="c2"/></table:table-cell></table:table-row>)");
  EXPECT_EQ(md, "|  |  |\n| --- | --- |\n| [x] Done | Task [x] Done |\n");
}

// A table has two separate limits: one on how many cells its repeats produce, and one on how much
// text they copy.
TEST(OdfTables, RepeatBudgetsEndWithResourceLimits) {
  EXPECT_EQ(
      table_doc(
          R"(<table:table-row table:number-rows-repeated="4000001"><table:table-cell><text:p>a</text:p></table:table-cell></table:table-row>)"),
      "error: resource limit exceeded (max_expansion): table repeat expansion exceeds the content budget");
  // A hundred copies are few as cells but come to 100 MiB of text (1048576 bytes x 100), so the
  // text limit has to stop this table where the cell count would not.
  const std::string big(1 << 20, 'x');
  EXPECT_EQ(table_doc("<table:table-row><table:table-cell table:number-columns-repeated=\"100\"><text:p>" +
                      big + "</text:p></table:table-cell></table:table-row>"),
            "error: resource limit exceeded (max_expansion_text_bytes): table repeat expansion duplicates "
            "more text "
            "than the budget");
}

// Each table stays under its own budgets, but together the copies would be
// far more than any document holds: many tables of repeated blank-but-real
// cells, rows of empty typed cells, and a table nested in a cell repeated
// a thousand times.
TEST(OdfTables, ConversionWideRepeatBudgetStopsBombs) {
  const std::string error =
      "error: resource limit exceeded (max_repeat_weight): table repetition copies more content than the "
      "conversion budget";
  std::string tables;
  // Each table expands to 1000 rows of 1001 cells, about a million, and 200 tables to about 200
  // million. The x in the last column keeps the empty cells before it from being dropped as
  // trailing blanks.
  const std::string one =
      R"(<table:table><table:table-row table:number-rows-repeated="1000"><table:table-cell table:number-columns-repeated="1000"><text:p/></table:table-cell>)"
      R"(<table:table-cell><text:p>x</text:p></table:table-cell></table:table-row></table:table>)";
  for (int i = 0; i < 200; ++i) tables += one;
  EXPECT_EQ(text_doc("", tables), error);
  // Rows that hold only a valueless typed cell are real rows, if empty ones.
  std::string rows;
  // Three million rows per table, 300 million in all, from a few hundred bytes of XML each. The
  // rows show no text, so a budget that counted text alone would miss them.
  const std::string rows_one =
      R"(<table:table><table:table-row><table:table-cell><text:p>x</text:p></table:table-cell></table:table-row>)"
      R"(<table:table-row table:number-rows-repeated="3000000"><table:table-cell office:value-type="float"/></table:table-row></table:table>)";
  for (int i = 0; i < 100; ++i) rows += rows_one;
  EXPECT_EQ(text_doc("", rows), error);
  // The inner table has 100 x 100 = 10000 cells, and copying its cell 1000 times makes 10 million.
  // Counted as a row of 1000 cells the outer table would look small, so the weight of a repeated
  // cell must include what is nested in it.
  const std::string inner =
      R"(<table:table><table:table-row table:number-rows-repeated="100"><table:table-cell table:number-columns-repeated="100"><text:p>y</text:p></table:table-cell></table:table-row></table:table>)";
  EXPECT_EQ(
      text_doc("",
               R"(<table:table><table:table-row><table:table-cell table:number-columns-repeated="1000">)" +
                   inner + "</table:table-cell></table:table-row></table:table>"),
      error);
}

TEST(OdfText, DeepNestingConvertsOnASmallStack) {
  // Three outer elements, 120 sections, one paragraph and 120 spans make 244 levels, just under
  // the limit of 256 that the depth error in UnitOverALimitIsLeftOut names. More levels here would
  // test that error and not the stack.
  std::string body = "<office:text>";
  // Spans and sections nest up to the XML reader's depth limit.
  for (int i = 0; i < 120; ++i) body += "<text:section>";
  body += "<text:p>";
  for (int i = 0; i < 120; ++i) body += "<text:span>";
  body += "deep";
  for (int i = 0; i < 120; ++i) body += "</text:span>";
  body += "</text:p>";
  for (int i = 0; i < 120; ++i) body += "</text:section>";
  body += "</office:text>";
  const std::string zip = package("", body);
  std::string md;
  // The package is built beforehand, so just reading and rendering run on the small stack. A
  // converter that recursed with large frames would overflow it and crash the test rather than
  // fail the comparison.
  run_on_small_stack([&] { md = markdown(zip); }, kPreviewStack);
  EXPECT_EQ(md, "deep\n");
}

// ------------------------------------------------------------ sheets and pages

TEST(OdfSheets, SheetHeadingsOnlyWithSeveralSheets) {
  // A sheet's name is printed as a heading when it is needed to tell sheets apart.
  const std::string row =
      R"(<table:table-row><table:table-cell><text:p>v</text:p></table:table-cell></table:table-row>)";
  EXPECT_EQ(markdown(package("", "<office:spreadsheet><table:table table:name=\"One\">" + row +
                                     "</table:table></office:spreadsheet>")),
            "|  |\n| --- |\n| v |\n");
  // The empty sheet between the two gives neither a heading nor a table.
  EXPECT_EQ(markdown(package(
                "", "<office:spreadsheet><table:table table:name=\"One\">" + row +
                        "</table:table><table:table table:name=\"Empty\"/><table:table table:name=\"Two\">" +
                        row + "</table:table></office:spreadsheet>")),
            "## One\n\n|  |\n| --- |\n| v |\n\n## Two\n\n|  |\n| --- |\n| v |\n");
}

// A sheet's table starts at its first data and closes up long runs of empty
// rows and columns between its data, as the workbook readers do; short runs
// stay, and a text document's table keeps every row.
TEST(OdfSheets, FarEmptyRowsAndColumnsAreClosedUp) {
  // Returns the Markdown together with the warnings, which markdown would lose. The warnings are
  // copied into the pair, as the document ends with the lambda. The empty vector on the error path
  // is spelled out because both returns must have the same type.
  auto convert = [](const std::string& zip) {
    auto doc = read(zip);
    if (!doc) return std::make_pair("error: " + describe_error(doc.error()), std::vector<std::string>{});
    auto md = render::markdown::render_markdown(*doc);
    return std::make_pair(md ? *md : "render error", doc->warnings);
  };
  auto empty_rows = [](std::uint64_t n, bool hidden = false) {
    return "<table:table-row" + std::string(hidden ? " table:visibility=\"collapse\"" : "") +
           " table:number-rows-repeated=\"" + std::to_string(n) + "\"><table:table-cell/></table:table-row>";
  };
  // Puts the text after the given number of blank cells, so with 200 blanks it stands in column
  // 201. With none, no filler cell is written.
  auto cells = [](std::uint64_t blanks, const char* text) {
    std::string row = "<table:table-row>";
    if (blanks) row += "<table:table-cell table:number-columns-repeated=\"" + std::to_string(blanks) + "\"/>";
    return row + "<table:table-cell><text:p>" + text + "</text:p></table:table-cell></table:table-row>";
  };
  // Column definitions go before the rows, as in a real table, and the name S is the one that the
  // warnings quote.
  auto sheet = [](const std::string& rows, const std::string& columns = "") {
    return package("", "<office:spreadsheet><table:table table:name=\"S\">" + columns + rows +
                           "</table:table></office:spreadsheet>");
  };
  // 1048575 empty rows and 16383 blank cells put the text in row 1048576, column 16384. Empty
  // space before the first data goes without a warning, but a gap between data is reported: with a
  // in column 1 and b in column 3001, columns 2 to 3000 make 2999. In the last case b is in column
  // 201 and c in the hidden column 202; hidden columns must be matched by their place before the
  // 199 empty ones close up, or b would vanish and c would show.
  const struct {
    std::string zip;
    const char* markdown;
    std::vector<std::string> warnings;
  } cases[] = {
      // One cell after the last row or in the far corner of the sheet.
      {sheet(empty_rows(1048575) + cells(0, "edge")), "|  |\n| --- |\n| edge |\n", {}},
      {sheet(empty_rows(1048575) + cells(16383, "edge")), "|  |\n| --- |\n| edge |\n", {}},
      {sheet(empty_rows(2000) + cells(3000, "edge")), "|  |\n| --- |\n| edge |\n", {}},
      {sheet(cells(0, "a") + empty_rows(2000) + cells(3000, "b")),
       "|  |  |\n| --- | --- |\n| a |  |\n|  | b |\n",
       {"sheet S: 2000 empty rows and 2999 empty columns between its data were closed up"}},
      // Runs the workbook readers keep stay, hidden rows among them too.
      {sheet(cells(0, "a") + empty_rows(1) + empty_rows(1, true) + cells(1, "b")),
       "|  |  |\n| --- | --- |\n| a |  |\n|  |  |\n|  | b |\n",
       {}},
      // A hidden column past a closed-up run is still the one hidden (c's).
      {sheet(cells(0, "a") + cells(200, "b") + cells(201, "c"),
             "<table:table-column table:number-columns-repeated=\"201\"/>"
             "<table:table-column table:visibility=\"collapse\"/><table:table-column/>"),
       "|  |  |\n| --- | --- |\n| a |  |\n|  | b |\n",
       {"sheet S: 199 empty columns between its data were closed up"}},
  };
  for (const auto& c : cases) {
    const auto [md, warnings] = convert(c.zip);
    EXPECT_EQ(md, c.markdown) << c.markdown;
    EXPECT_EQ(warnings, c.warnings) << c.markdown;
  }
  // A text document's table is the document's layout: its empty rows stay.
  const auto [text, text_warnings] =
      convert(package("", "<office:text><table:table>" + cells(0, "a") + empty_rows(150) + cells(0, "b") +
                              "</table:table></office:text>"));
  // One line for the empty header, one for the separator, a, the 150 empty rows and b: 1 + 1 + 1 +
  // 150 + 1 = 154.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 154) << text.substr(0, 80);
}

// The title leads the slide wherever it stands in the page, the body keeps its document order, and
// the speaker notes come last as a quote.
TEST(OdfPages, TitlesBodyAndNotesInOrder) {
  // The title comes second and inside a group, so it has to be searched for; its two paragraphs
  // join into one heading line. The footer is left out, the rectangle without text and the page
  // thumbnail give nothing, and text inside a drawn shape counts as body.
  const std::string page =
      R"(<draw:page><draw:frame presentation:class="subtitle"><draw:text-box><text:p>Sub</text:p></draw:text-box></draw:frame>)"
      R"(<draw:g><draw:frame presentation:class="title"><draw:text-box><text:p>Title</text:p><text:p>Two</text:p></draw:text-box></draw:frame></draw:g>)"
      R"(<draw:frame presentation:class="footer"><draw:text-box><text:p>foot</text:p></draw:text-box></draw:frame>)"
      R"(<draw:rect/><draw:ellipse><text:p>shape</text:p></draw:ellipse>)"
      R"(<presentation:notes><draw:page-thumbnail/><draw:frame><draw:text-box><text:p>note</text:p></draw:text-box></draw:frame></presentation:notes></draw:page>)";
  // The second page is empty but still gets a heading, made from its position, as it has no title.
  EXPECT_EQ(markdown(package("", "<office:presentation>" + page + "<draw:page/></office:presentation>")),
            "## Title Two\n\nSub\n\nshape\n\n> note\n\n## Slide 2\n");
}

// A sheet, a page, the styles part or an embedded object over a limit is
// left out by name with the limit; the rest converts, and what the lost
// sheet used of the conversion's repetition budget is given back.
TEST(OdfOpener, UnitOverALimitIsLeftOut) {
  // On failure the list of warnings is empty and the error is in the text, so a test can tell a
  // document that lost a part from one that was refused.
  auto convert = [](const std::string& zip) {
    auto doc = read(zip);
    if (!doc) return std::make_pair("error: " + describe_error(doc.error()), std::vector<std::string>{});
    auto md = render::markdown::render_markdown(*doc);
    return std::make_pair(md ? *md : "render error", doc->warnings);
  };
  const std::string row =
      R"(<table:table-row><table:table-cell><text:p>v</text:p></table:table-cell></table:table-row>)";
  // Copies of this row weigh past the conversion's repetition budget.
  const std::string heavy =
      R"(<table:table-row table:number-rows-repeated="3000000"><table:table-cell><text:p>x</text:p></table:table-cell></table:table-row>)";
  // The repeat is what matters: a sheet that repeats nothing would convert even with the budget
  // used up, so just this one shows whether the budget was given back.
  const std::string twice =
      R"(<table:table-row table:number-rows-repeated="2"><table:table-cell><text:p>y</text:p></table:table-cell></table:table-row>)";
  const std::string weight_error =
      "resource limit exceeded (max_repeat_weight): table repetition copies more content than the conversion "
      "budget";
  auto [sheets, sheet_warnings] =
      convert(package("", "<office:spreadsheet><table:table table:name=\"Heavy\">" + heavy +
                              "</table:table><table:table table:name=\"Small\">" + row +
                              "</table:table><table:table table:name=\"After\">" + twice +
                              "</table:table></office:spreadsheet>"));
  // Small and After still get headings, because two sheets remain. Both rows of y prove that what
  // Heavy had used was returned.
  EXPECT_EQ(sheets, "## Small\n\n|  |\n| --- |\n| v |\n\n## After\n\n|  |\n| --- |\n| y |\n| y |\n");
  EXPECT_EQ(sheet_warnings, std::vector<std::string>{"sheet Heavy was left out: " + weight_error});
  // Only once: a second heavy sheet keeps what it used, so hostile sheets
  // cost at most about twice the budget, and the sheets after them go too.
  auto [hostile, hostile_warnings] =
      convert(package("", "<office:spreadsheet><table:table table:name=\"H1\">" + heavy +
                              "</table:table><table:table table:name=\"H2\">" + heavy +
                              "</table:table><table:table table:name=\"After\">" + twice +
                              "</table:table></office:spreadsheet>"));
  // H1 gets its share back but H2 does not, so even the two copies in After go over the limit.
  // With no sheet left, the result is the error itself and not an empty document with warnings.
  EXPECT_EQ(hostile, "error: " + weight_error);
  EXPECT_EQ(hostile_warnings.size(), 0u);
  // Nothing else in the document: the limit is the answer.
  EXPECT_EQ(convert(package("", "<office:spreadsheet><table:table table:name=\"Heavy\">" + heavy +
                                    "</table:table></office:spreadsheet>"))
                .first,
            "error: " + weight_error);

  // The limit is hit inside a table on the first slide, and the whole slide goes, not just the
  // table. Having no title, it is named by its position.
  auto [pages, page_warnings] = convert(package(
      "", "<office:presentation><draw:page><draw:frame><table:table>" + heavy +
              "</table:table></draw:frame></draw:page><draw:page><draw:frame presentation:class=\"title\">"
              "<draw:text-box><text:p>Kept</text:p></draw:text-box></draw:frame></draw:page></"
              "office:presentation>"));
  EXPECT_EQ(pages, "## Kept\n");
  EXPECT_EQ(page_warnings, std::vector<std::string>{"slide 1 was left out: " + weight_error});

  // The spans are never closed. The reader gives up once the nesting passes 256, before it could
  // get to the missing end tags, so the error is about depth and not about malformed XML.
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<text:span>";
  const std::string depth_error = "resource limit exceeded (max_xml_depth): element nesting exceeds 256";
  const std::string formula =
      std::string("<?xml version=\"1.0\"?><math:math") + kNs + "><math:mi>x</math:mi></math:math>";
  // Object 1 is too deep, and the two spaces around its frame remain, hence the double space after
  // a. The formula in Object 2 shows the first time; its second use is left out even though the
  // part itself is sound. Losing styles.xml does not stop the text from converting.
  auto [text, text_warnings] = convert(
      package("",
              "<office:text><text:p>a <draw:frame><draw:object xlink:href=\"./Object 1\"/></draw:frame> b "
              "<draw:frame><draw:object xlink:href=\"./Object 2\"/></draw:frame> c "
              "<draw:frame><draw:object xlink:href=\"./Object 2\"/></draw:frame></text:p></office:text>",
              {{"styles.xml",
                std::string("<office:document-styles") + kNs + ">" + deep + "</office:document-styles>"},
               {"Object 1/content.xml", std::string("<math:math") + kNs + ">" + deep + "</math:math>"},
               {"Object 2/content.xml", formula}}));
  EXPECT_EQ(text, "a  b $x$ c\n");
  // The whole list is compared, so the order counts: the styles part comes first, then the objects
  // as they appear. Objects are numbered by their place in the text and not by part name, so the
  // third frame is object 3 although it names Object 2.
  const std::vector<std::string> expected = {
      "the styles part styles.xml was left out: " + depth_error,
      "embedded object 1 (Object 1/content.xml) was left out: " + depth_error,
      "embedded object 3 was left out: it names the part Object 2/content.xml again, which embedded object 2 "
      "already shows",
  };
  EXPECT_EQ(text_warnings, expected);
}

// A package must have a body, and one of a kind that the reader can open as a document.
TEST(OdfOpener, BodyErrors) {
  // Built with make_zip directly, because package writes an office:body around whatever it is
  // given.
  EXPECT_EQ(markdown(make_zip({{"content.xml",
                                "<office:document-content "
                                "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>"}})),
            "error: malformed document (content.xml): no office:body");
  // A chart body is read when it belongs to an embedded object, as in ChartObjectGivesItsTitle,
  // but it is not accepted as the main document.
  EXPECT_EQ(markdown(package("", "<office:chart/>")),
            "error: malformed document (content.xml): no recognized office body (text, spreadsheet, or "
            "presentation)");
}

}  // namespace
}  // namespace folivex::testing
