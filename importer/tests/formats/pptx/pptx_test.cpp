// Presentations written by the test: slide order, titles, text bodies with
// bullets and automatic numbers, inheritance through layouts and masters,
// tables, pictures, notes and links between slides.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../../package/log_capture.h"
#include "../ooxml_fixture.h"

namespace folivex::testing {
namespace {

// Builds small presentation packages in memory, converts them, and compares the Markdown, warnings
// and error messages with expected text. The string helpers nest: ap makes a paragraph, sp puts
// paragraphs in a shape, slide_xml puts shapes in a slide, and Deck joins slides with one layout,
// one master and their relationships into zip bytes. Tests of warnings keep those bytes in a local
// and pass a view of them to to_markdown_with_warnings; the others use convert, often through
// Deck::markdown. Where the fixed structure of Deck does not fit, a test writes its parts by hand,
// and the last tests read stored decks. The prefixes bound here leave out c and dgm, so chart and
// diagram XML must declare its own.
constexpr const char* kNs =
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\" "
    "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";

// Wraps paragraphs in a text shape. An empty ph leaves nvPr empty, which makes a plain text box
// instead of a placeholder, so the shape has no placeholder to inherit from. Both arguments go
// into the XML as they are and must already be well-formed.
std::string sp(const std::string& ph, const std::string& body) {
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"/><p:cNvSpPr/><p:nvPr>" + ph +
         "</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/>" + body + "</p:txBody></p:sp>";
}
// Makes a paragraph with a single run. An empty rpr still writes run properties, with a language
// and nothing else, so that plain text carries an rPr element too. The text is not escaped: a
// caller that needs an ampersand or an angle bracket must pass the entity.
std::string ap(const std::string& ppr, const std::string& text, const std::string& rpr = "") {
  return "<a:p>" + ppr + "<a:r>" + (rpr.empty() ? "<a:rPr lang=\"en\"/>" : rpr) + "<a:t>" + text +
         "</a:t></a:r></a:p>";
}
std::string slide_xml(const std::string& shapes) {
  return std::string("<p:sld ") + kNs + "><p:cSld><p:spTree><p:nvGrpSpPr/><p:grpSpPr/>" + shapes +
         "</p:spTree></p:cSld></p:sld>";
}

// A presentation in parts. Slide i gets the part slide(i+1).xml, the relationship rId(i+1) and the
// id 256+i, so the first slide is slide1.xml, rId1 and 256. The slides share one layout, which
// points to one master.
struct Deck {
  std::vector<std::string> slides;                          // slide XML
  // The outer index is the slide, the next the relationship, and the innermost list holds its id,
  // type, target and, where wanted, a fourth value such as external. Targets are relative to
  // ppt/slides. The list may be shorter than slides; a slide past its end gets the layout
  // relationship alone.
  std::vector<std::vector<std::vector<std::string>>> rels;  // extra rels per slide
  // Keyed by the full path in the package, without a leading slash. A key equal to a path that
  // zip() generates itself supplies other content for that part, which the layout limit and
  // repeated part tests depend on.
  std::map<std::string, std::string> extra;                 // more parts
  // Goes inside txStyles of the master. Left empty, the master gives no bullets, so a body
  // paragraph shows just the markers it sets itself.
  std::string master_tx_styles;
  std::string layout_shapes;

  bool deflate = true;

  std::string zip() const {
    Parts p;
    p.add("_rels/.rels", rels_xml({{"rId1", "officeDocument", "ppt/presentation.xml"}}));
    std::string list;
    std::vector<std::vector<std::string>> prels;
    for (std::size_t i = 0; i < slides.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      // Slide ids start at 256, the smallest value the format allows for a slide in the list.
      list += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId" + n + "\"/>";
      prels.push_back({"rId" + n, "slide", "slides/slide" + n + ".xml"});
      p.add("ppt/slides/slide" + n + ".xml", slides[i]);
      // Copies the list instead of referring to it, because zip() is const and the layout
      // relationship is added to the copy.
      auto r = i < rels.size() ? rels[i] : std::vector<std::vector<std::string>>{};
      r.push_back({"rIdL", "slideLayout", "../slideLayouts/slideLayout1.xml"});
      p.add("ppt/slides/_rels/slide" + n + ".xml.rels", rels_xml(r));
    }
    p.add("ppt/presentation.xml",
          std::string("<p:presentation ") + kNs + "><p:sldIdLst>" + list + "</p:sldIdLst></p:presentation>");
    p.add("ppt/_rels/presentation.xml.rels", rels_xml(prels));
    p.add("ppt/slideLayouts/slideLayout1.xml", std::string("<p:sldLayout ") + kNs + "><p:cSld><p:spTree>" +
                                                   layout_shapes + "</p:spTree></p:cSld></p:sldLayout>");
    p.add("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
          rels_xml({{"rId1", "slideMaster", "../slideMasters/slideMaster1.xml"}}));
    p.add("ppt/slideMasters/slideMaster1.xml", std::string("<p:sldMaster ") + kNs +
                                                   "><p:cSld><p:spTree/></p:cSld><p:txStyles>" +
                                                   master_tx_styles + "</p:txStyles></p:sldMaster>");
    // Comes after the generated parts so that an entry for the same path is the later one.
    // PartsNamedManyTimesConvertOnce swaps in its own slide list this way.
    for (const auto& [k, v] : extra) p.add(k, v);
    return p.zip(deflate);
  }
  // Returns a failure as text that starts with ERROR, so a single string comparison covers both
  // outcomes and a mismatch prints the error description.
  std::string markdown() const {
    auto r = convert(zip(), 5);
    if (!r) return "ERROR: " + describe_error(r.error());
    return *r;
  }
};

const std::string kTitle = "<p:ph type=\"title\"/>";
const std::string kBody = "<p:ph type=\"body\" idx=\"1\"/>";
// Titles are bold by default and the first two body levels have bullets. The characters differ
// between the levels, yet both come out as a dash in the Markdown: the list marker does not repeat
// the character of the deck.
const std::string kBulletMaster =
    "<p:titleStyle><a:lvl1pPr><a:defRPr b=\"1\"/></a:lvl1pPr></p:titleStyle>"
    "<p:bodyStyle><a:lvl1pPr><a:buChar char=\"*\"/></a:lvl1pPr><a:lvl2pPr><a:buChar char=\"-\"/></a:lvl2pPr>"
    "</p:bodyStyle>";

TEST(Pptx, SlidesTitlesAndBodies) {
  struct Case {
    const char* name;
    std::vector<std::string> slides;
    std::string markdown;
  };
  auto autonum = [](const std::string& type, const std::string& extra = "") {
    return "<a:pPr" + extra + "><a:buAutoNum type=\"" + type + "\"/></a:pPr>";
  };
  // The cases share one master and layout, so what differs is the slide XML alone. A slide without
  // a title placeholder is expected under a heading made from its position, such as Slide 1.
  const std::vector<Case> cases = {
      {"title and inherited bullets",
       {slide_xml(sp(kTitle, ap("", "Agenda")) +
                  sp(kBody, ap("", "one") + ap("<a:pPr lvl=\"1\"/>", "sub") + ap("", "two")))},
       "## Agenda\n\n- one\n\n  - sub\n\n- two\n"},
      {"slides in list order",
       {slide_xml(sp(kTitle, ap("", "A"))), slide_xml(sp(kTitle, ap("", "B")))},
       "## A\n\n## B\n"},
      {"every slide is a section, its title first",
       {slide_xml(sp("", ap("", "first"))), slide_xml(sp("", ap("", "body")) + sp(kTitle, ap("", "Late")))},
       "## Slide 1\n\nfirst\n\n## Late\n\nbody\n"},
      {"two-paragraph title",
       {slide_xml(sp(kTitle, ap("", "Line one") + ap("", "Line two")))},
       "## Line one Line two\n"},
      {"bold run in bold title loses its mark",
       {slide_xml(sp(kTitle, ap("", "T", "<a:rPr b=\"1\"/>")))},
       "## T\n"},
      {"numbering continues after a plain paragraph",
       {slide_xml(sp("", ap(autonum("arabicParenR"), "a") + ap(autonum("arabicParenR"), "b") +
                             ap(autonum("arabicParenR"), "c") + ap("<a:pPr><a:buNone/></a:pPr>", "plain") +
                             ap(autonum("arabicParenR"), "d")))},
       "## Slide 1\n\n1) a\n2) b\n3) c\n\nplain\n\n4) d\n"},
      {"period numbers use the default marker",
       {slide_xml(sp("", ap(autonum("alphaLcPeriod"), "x") + ap(autonum("alphaLcPeriod"), "y")))},
       "## Slide 1\n\n1. x\n2. y\n"},
      {"buNone switches off an inherited bullet",
       {slide_xml(sp(kBody, ap("<a:pPr><a:buNone/></a:pPr>", "p")))},
       "## Slide 1\n\np\n"},
      {"date, footer and slide number placeholders are dropped",
       {slide_xml(sp("<p:ph type=\"dt\"/>", ap("", "2024")) + sp("<p:ph type=\"sldNum\"/>", ap("", "3")) +
                  sp("<p:ph type=\"hdr\"/>", ap("", "header")))},
       "## Slide 1\n\n- header\n"},
      {"table with spans and header",
       {slide_xml(
           "<p:graphicFrame><a:graphic><a:graphicData><a:tbl><a:tblPr firstRow=\"1\"/>"
           "<a:tr><a:tc gridSpan=\"2\"><a:txBody><a:p><a:r><a:t>wide</a:t></a:r></a:p></a:txBody></a:tc>"
           "<a:tc hMerge=\"1\"/></a:tr>"
           "<a:tr><a:tc><a:txBody><a:p><a:r><a:t>a|b</a:t></a:r></a:p></a:txBody></a:tc>"
           "<a:tc><a:txBody><a:p/></a:txBody></a:tc></a:tr>"
           "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>")},
       "## Slide 1\n\n| wide |  |\n| --- | --- |\n| a\\|b |  |\n"},
      {"alternate content takes the understood choice",
       {slide_xml("<mc:AlternateContent><mc:Choice Requires=\"a14\"><p:grpSp>" + sp("", ap("", "choice")) +
                  "</p:grpSp></mc:Choice><mc:Fallback>" + sp("", ap("", "fallback")) +
                  "</mc:Fallback></mc:AlternateContent>")},
       "## Slide 1\n\nchoice\n"},
      {"equation paragraph becomes display math",
       {slide_xml(sp("",
                     "<a:p><a14:m><m:oMathPara><m:oMath><m:r><m:t>x</m:t></m:r></m:oMath></m:oMathPara>"
                     "</a14:m></a:p>"))},
       "## Slide 1\n\n$$\nx\n$$\n"},
      {"picture without image keeps its description",
       {slide_xml("<p:pic><p:nvPicPr><p:cNvPr id=\"4\" name=\"p\" descr=\"A chart\"/></p:nvPicPr>"
                  "<p:blipFill><a:blip r:embed=\"rIdMissing\"/></p:blipFill></p:pic>")},
       "## Slide 1\n\nA chart\n"},
  };
  for (const Case& c : cases) {
    Deck d;
    d.slides = c.slides;
    d.master_tx_styles = kBulletMaster;
    // Empty title and body shapes in the layout give the slide placeholders a counterpart on the
    // way to the styles of the master.
    d.layout_shapes = sp(kTitle, "") + sp(kBody, "");
    EXPECT_EQ(d.markdown(), c.markdown) << c.name;
  }
}

TEST(Pptx, AutomaticNumbersAcrossLevels) {
  // Each paragraph carries its level in its text, so the expected Markdown shows which counter
  // gave which number.
  auto numbered = [](int level) {
    return ap("<a:pPr lvl=\"" + std::to_string(level) + "\"><a:buAutoNum type=\"arabicParenR\"/></a:pPr>",
              "l" + std::to_string(level));
  };
  Deck d;
  // The levels run 0, 1, 1, 0, 1. Level 0 counts 1 and 2 across the nested items, while level 1
  // counts 1 and 2 and starts again at 1 after the return to level 0. Nested items are indented by
  // three spaces, the width of the marker above them.
  d.slides = {slide_xml(sp("", numbered(0) + numbered(1) + numbered(1) + numbered(0) + numbered(1)))};
  EXPECT_EQ(d.markdown(), "## Slide 1\n\n1) l0\n\n   1) l1\n   2) l1\n\n2) l0\n\n   1) l1\n");
}

TEST(Pptx, RunLinksAndFlags) {
  Deck d;
  auto linked = [](const std::string& id, const std::string& text) {
    return "<a:r><a:rPr><a:hlinkClick r:id=\"" + id + "\"/></a:rPr><a:t>" + text + "</a:t></a:r>";
  };
  d.slides = {slide_xml(sp("", "<a:p>" + linked("rIdA", "a") + linked("rIdB", "b") + linked("rIdC", "c") +
                                   "<a:r><a:rPr strike=\"sngStrike\"/><a:t>s</a:t></a:r></a:p>"))};
  // Three kinds of target. The fragment #intro has no counterpart in the output, so its run stays
  // plain text. The notes relationship is not a hyperlink, and its target is written unresolved.
  // The external path is written as given.
  d.rels = {{{"rIdA", "hyperlink", "#intro", "external"},
             {"rIdB", "notesSlide", "../notesSlides/notesSlide1.xml"},
             {"rIdC", "hyperlink", "docs/readme.txt", "external"}}};
  EXPECT_EQ(d.markdown(), "## Slide 1\n\na[b](../notesSlides/notesSlide1.xml)[c](docs/readme.txt)~~s~~\n");
}

TEST(Pptx, NotesAndSlideLinks) {
  Deck d;
  d.master_tx_styles = kBulletMaster;
  d.slides = {
      slide_xml(sp("", "<a:p><a:r><a:rPr><a:hlinkClick r:id=\"rIdS\"/></a:rPr><a:t>next</a:t></a:r></a:p>")),
      slide_xml(sp(kTitle, ap("", "Second")))};
  // The link goes to a slide by its part, relative to ppt/slides, and the Markdown must turn that
  // into an anchor by slide number.
  d.rels = {{{"rIdS", "slide", "slide2.xml"}, {"rIdN", "notesSlide", "../notesSlides/notesSlide1.xml"}}};
  // Of the three placeholders just the body text may reach the quote; the slide image and the
  // slide number are dropped. The quote has no bullet although the master gives body text one.
  d.extra["ppt/notesSlides/notesSlide1.xml"] =
      std::string("<p:notes ") + kNs + "><p:cSld><p:spTree>" + sp("<p:ph type=\"sldImg\"/>", ap("", "img")) +
      sp("<p:ph type=\"body\" idx=\"1\"/>", ap("", "Say hello")) +
      sp("<p:ph type=\"sldNum\"/>", ap("", "1")) + "</p:spTree></p:cSld></p:notes>";
  // The anchor stands before the slide that is linked to, and slide 1, to which nothing links, has
  // none. The notes follow the content of their own slide.
  EXPECT_EQ(d.markdown(),
            "## Slide 1\n\n[next](#slide-2)\n\n> Say hello\n\n<a id=\"slide-2\"></a>\n\n## Second\n");
}

TEST(Pptx, GraphicFramesAndFilteredSlides) {
  Deck d;
  const std::string chart_frame =
      "<p:graphicFrame><a:graphic><a:graphicData><c:chart "
      "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rIdC\"/></a:graphicData>"
      "</a:graphic></p:graphicFrame>";
  // Two embedded objects. The first has a name with spaces around it, which are trimmed, and a
  // relationship. The second has no attributes at all and must still leave a line of text,
  // Embedded object: object.
  const std::string ole_frame =
      "<p:graphicFrame><a:graphic><a:graphicData><p:oleObj progId=\"Word.Document.12\" name=\"  Spec  \" "
      "r:id=\"rIdO\"/></a:graphicData></a:graphic></p:graphicFrame>"
      "<p:graphicFrame><a:graphic><a:graphicData><p:oleObj/></a:graphicData></a:graphic></p:graphicFrame>";
  const std::string diagram_frame =
      "<p:graphicFrame><a:graphic><a:graphicData><dgm:relIds "
      "xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" r:dm=\"rIdD\"/></a:graphicData>"
      "</a:graphic></p:graphicFrame>";
  d.slides = {slide_xml(chart_frame + ole_frame + diagram_frame)};
  d.rels = {{{"rIdC", "chart", "../charts/chart1.xml"},
             {"rIdO", "oleObject", "../embeddings/doc.bin"},
             {"rIdD", "diagramData", "../diagrams/data1.xml"},
             {"rIdN", "notesSlide", "../notesSlides/notesSlide1.xml"}}};
  // The single series has an x value and neither a name nor y values, so the columns get the plain
  // headings x and y and the y cell is empty.
  d.extra["ppt/charts/chart1.xml"] =
      "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart><c:plotArea>"
      "<c:scatterChart><c:ser><c:xVal><c:numCache><c:pt><c:v>1</c:v></c:pt></c:numCache></c:xVal></c:ser>"
      "</c:scatterChart></c:plotArea></c:chart></c:chartSpace>";
  d.extra["ppt/embeddings/doc.bin"] = "ole";
  d.extra["ppt/diagrams/data1.xml"] =
      "<dgm:dataModel xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><dgm:ptLst><dgm:pt><dgm:t><a:p><a:r>"
      "<a:t>Ship</a:t></a:r></a:p></dgm:t></dgm:pt></dgm:ptLst></dgm:dataModel>";
  d.extra["ppt/notesSlides/notesSlide1.xml"] = std::string("<p:notes ") + kNs + "><p:cSld><p:spTree>" +
                                               sp("<p:ph type=\"sldImg\"/>", ap("", "img")) +
                                               "</p:spTree></p:cSld></p:notes>";
  // A scatter chart without a title gives its points alone. The notes hold
  // only the slide image: no quote.
  EXPECT_EQ(d.markdown(),
            "## Slide 1\n\n| x | y |\n| --- | --- |\n| 1 |  |\n\n![Spec](ppt/embeddings/doc.bin)\n\nEmbedded "
            "object: object\n\n- Ship\n");

  // An sldId whose relationship is unknown is left out of the slide list.
  Parts p;
  p.add("_rels/.rels", rels_xml({{"rId1", "officeDocument", "ppt/presentation.xml"}}));
  p.add("ppt/presentation.xml",
        std::string("<p:presentation ") + kNs +
            "><p:sldIdLst><p:sldId id=\"1\" r:id=\"rIdGone\"/><p:sldId id=\"2\" r:id=\"rId2\"/>"
            "</p:sldIdLst></p:presentation>");
  p.add("ppt/_rels/presentation.xml.rels", rels_xml({{"rId2", "slide", "slides/b.xml"}}));
  p.add("ppt/slides/b.xml", slide_xml(sp("", ap("", "only"))));
  auto r = convert(p.zip(), 5);
  ASSERT_TRUE(r) << describe_error(r.error());
  // The unresolved entry takes no number: the second entry becomes Slide 1. The part is called
  // b.xml, so the number cannot come from its name either.
  EXPECT_EQ(*r, "## Slide 1\n\nonly\n");
}

TEST(Pptx, SpansOfAllTablesAreCharged) {
  // One cell over 2,100,000 columns fits the budget, two together do not. The test relies on the
  // limit lying from 2,100,000 up to, but not including, 4,200,000; another budget needs another
  // span.
  const std::string frame =
      "<p:graphicFrame><a:graphic><a:graphicData><a:tbl><a:tr><a:tc gridSpan=\"2100000\"><a:txBody><a:p><a:r>"
      "<a:t>w</a:t></a:r></a:p></a:txBody></a:tc></a:tr></a:tbl></a:graphicData></a:graphic></"
      "p:graphicFrame>";
  // The slide whose table crosses the budget is left out; the slides after
  // it still convert.
  Deck d;
  d.slides = {slide_xml(frame), slide_xml(frame), slide_xml(sp("", ap("", "after")))};
  // The view passed to the converter points into this string, so it must be a local that lives
  // through the call.
  const std::string zip = d.zip();
  auto r = to_markdown_with_warnings({reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()}, 5);
  ASSERT_TRUE(r) << describe_error(r.error());
  EXPECT_TRUE(r->markdown.starts_with("## Slide 1\n\n|  |")) << r->markdown.substr(0, 80);
  // Slide 2 holds the same table as slide 1, which converts. It fails because the spans are summed
  // over the document and not counted per slide. Slide 3 keeps its number although slide 2 is
  // gone.
  EXPECT_EQ(r->markdown.find("## Slide 2"), std::string::npos);
  EXPECT_TRUE(r->markdown.ends_with("## Slide 3\n\nafter\n"));
  EXPECT_EQ(r->warnings,
            std::vector<std::string>{"slide 2 was left out: resource limit exceeded (max_expansion): "
                                     "table span expansion exceeds the content budget"});
  // A lone slide over the budget is the document's error.
  Deck one;
  // Both tables are now in one slide, and with no other slide to fall back on the limit becomes
  // the error of the conversion.
  one.slides = {slide_xml(frame + frame)};
  EXPECT_EQ(
      one.markdown(),
      "ERROR: resource limit exceeded (max_expansion): table span expansion exceeds the content budget");
}

TEST(Pptx, FailuresHaveTheirMessages) {
  package::testing::LogCapture logs;
  Deck missing;
  missing.slides = {slide_xml("")};
  std::string zip = missing.zip();
  Parts no_slide;
  // The relationship resolves here, but the package has no part slides/slide1.xml. That differs
  // from the unresolved deck below, where the relationship itself is unknown and the message is
  // another.
  no_slide.add("_rels/.rels", rels_xml({{"rId1", "officeDocument", "ppt/presentation.xml"}}));
  no_slide.add("ppt/presentation.xml",
               std::string("<p:presentation ") + kNs +
                   "><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId1\"/></p:sldIdLst></p:presentation>");
  no_slide.add("ppt/_rels/presentation.xml.rels", rels_xml({{"rId1", "slide", "slides/slide1.xml"}}));
  auto r = convert(no_slide.zip(), 5);
  ASSERT_FALSE(r);
  EXPECT_EQ(describe_error(r.error()), "malformed document: no slide in the presentation could be read");
  EXPECT_TRUE(logs.has("folivex::formats::pptx", "skipping unusable slide ppt/slides/slide1.xml"));

  // PowerPoint writes a deck without slides with no slide list.
  Parts no_list;
  // No relationships part is written at all, yet the presentation is found. The result is an empty
  // document and not an error.
  no_list.add("ppt/presentation.xml", std::string("<p:presentation ") + kNs + "/>");
  r = convert(no_list.zip(), 5);
  ASSERT_TRUE(r) << describe_error(r.error());
  EXPECT_EQ(*r, "");
  EXPECT_TRUE(logs.has("folivex::formats::pptx", "the presentation has no slides"));

  // A slide list is present, but none of its entries resolves. This must fail, unlike the deck
  // with no list at all, since the entries show that slides were meant to be there.
  Parts unresolved;
  unresolved.add("ppt/presentation.xml",
                 std::string("<p:presentation ") + kNs +
                     "><p:sldIdLst><p:sldId id=\"256\" r:id=\"rIdGone\"/></p:sldIdLst></p:presentation>");
  r = convert(unresolved.zip(), 5);
  ASSERT_FALSE(r);
  EXPECT_EQ(describe_error(r.error()),
            "malformed document (ppt/presentation.xml): presentation has no slide list");
}

// A slide over a budget is left out by number; the deck converts without
// it, and a deck of nothing else fails with the limit.
TEST(Pptx, SlideOverABudgetIsLeftOut) {
  // The 300 nested elements exceed the limit of 256 without counting the elements of the slide
  // around them. They are closed properly, so depth is the one thing wrong with the XML.
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<x>";
  for (int i = 0; i < 300; ++i) deep += "</x>";
  Deck d;
  d.slides = {slide_xml(sp(kTitle, ap("", "Kept"))), slide_xml(deep)};
  const std::string zip = d.zip();
  auto r = to_markdown_with_warnings({reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()}, 5);
  ASSERT_TRUE(r) << describe_error(r.error());
  EXPECT_EQ(r->markdown, "## Kept\n");
  EXPECT_EQ(r->warnings, std::vector<std::string>{"slide 2 was left out: resource limit exceeded "
                                                  "(max_xml_depth): element nesting exceeds 256"});
  // With the good slide removed, the deep one becomes slide 1 and is alone in the deck, which
  // turns the warning into the error.
  d.slides.erase(d.slides.begin());
  EXPECT_EQ(d.markdown(), "ERROR: resource limit exceeded (max_xml_depth): element nesting exceeds 256");
}

// The Markdown budget is charged with what the slides write, escapes and
// separators included: the slide that would take the document past it is
// left out and named, a later slide that fits still joins. Each big slide
// holds 16 MiB of backslashes, which write twice as many bytes.
TEST(Pptx, SlideThatCrossesTheMarkdownBudgetIsLeftOut) {
  // Escaping doubles 16 MiB to 32 MiB per slide. Eight slides would write 256 MiB, or 268,435,456
  // bytes, exactly the limit; headings and separators push the eighth over it. Seven slides take
  // 224 MiB, which leaves room for the short last slide.
  const std::string backslashes(std::size_t{16} << 20, '\\');
  Deck d;
  // Stores the parts uncompressed. Deflate would shrink a run of one repeated character to a tiny
  // fraction of its size.
  d.deflate = false;
  for (int i = 0; i < 8; ++i) d.slides.push_back(slide_xml(sp("", ap("", backslashes))));
  d.slides.push_back(slide_xml(sp(kTitle, ap("", "Last")) + sp("", ap("", "tail"))));
  const std::string zip = d.zip();
  auto r = to_markdown_with_warnings({reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()}, 5);
  ASSERT_TRUE(r) << describe_error(r.error());
  EXPECT_EQ(r->warnings, std::vector<std::string>{"slide 8 was left out: resource limit exceeded "
                                                  "(max_markdown_bytes): the document's Markdown exceeds "
                                                  "268435456 bytes"});
  EXPECT_LE(r->markdown.size(), kImportLimits.max_markdown_bytes);
  // The message prints the first 40 bytes only, because the document is well over 200 MiB.
  EXPECT_TRUE(r->markdown.starts_with("## Slide 1\n\n\\\\\\")) << r->markdown.substr(0, 40);
  EXPECT_NE(r->markdown.find("## Slide 7\n"), std::string::npos);
  // The text of slide 7 is followed directly by the last slide, so nothing of slide 8 was written
  // before it was dropped.
  EXPECT_TRUE(r->markdown.ends_with("\\\\\n\n## Last\n\ntail\n"));
}

// A layout over a limit costs its slides the inherited styles, with one
// warning; a notes page whose relationships are over a limit is that notes
// page lost. The slides convert.
TEST(Pptx, LayoutOrNotesOverALimitIsLeftOut) {
  // The elements are never closed. The depth limit is reached before the input ends, so the
  // failure reported is the limit and not broken XML.
  std::string deep = "<Relationships>";
  for (int i = 0; i < 300; ++i) deep += "<x>";
  Deck d;
  d.slides = {slide_xml(sp(kTitle, ap("", "One"))), slide_xml(sp(kTitle, ap("", "Two")))};
  const std::vector<std::string> layout = {"rIdL", "slideLayout", "../slideLayouts/slideLayout1.xml"};
  d.rels = {{layout, {"rIdN", "notesSlide", "../notesSlides/notesSlide1.xml"}}, {layout}};
  d.extra["ppt/slideLayouts/slideLayout1.xml"] = deep;
  d.extra["ppt/notesSlides/notesSlide1.xml"] = std::string("<p:notes ") + kNs + "><p:cSld><p:spTree>" +
                                               sp("<p:ph type=\"body\" idx=\"1\"/>", ap("", "Lost note")) +
                                               "</p:spTree></p:cSld></p:notes>";
  // The notes page itself is sound and shallow; its relationships alone exceed the limit, and that
  // is enough to lose the note.
  d.extra["ppt/notesSlides/_rels/notesSlide1.xml.rels"] = deep;
  const std::string zip = d.zip();
  auto r = to_markdown_with_warnings({reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()}, 5);
  ASSERT_TRUE(r) << describe_error(r.error());
  // Both titles are still headings without the layout, because the slides name the title
  // placeholder themselves.
  EXPECT_EQ(r->markdown, "## One\n\n## Two\n");
  const std::string why =
      " was left out: resource limit exceeded (max_xml_depth): element nesting exceeds 256";
  // Two slides use the layout but it is reported once, by its part name, while the notes page is
  // reported by the number of its slide.
  EXPECT_EQ(r->warnings, (std::vector<std::string>{"the slide layout ppt/slideLayouts/slideLayout1.xml" + why,
                                                   "the notes page of slide 1" + why}));
}

// A slide part that the slide list names 2,000 times, and a notes part that
// two slides share, convert once each.
TEST(Pptx, PartsNamedManyTimesConvertOnce) {
  Deck d;
  const std::string notes = "../notesSlides/notesSlide1.xml";
  d.slides = {slide_xml(sp(kTitle, ap("", "Only"))), slide_xml(sp(kTitle, ap("", "Other")))};
  d.rels = {{{"rIdN", "notesSlide", notes}}, {{"rIdN", "notesSlide", notes}}};
  d.extra["ppt/notesSlides/notesSlide1.xml"] = std::string("<p:notes ") + kNs + "><p:cSld><p:spTree>" +
                                               sp("<p:ph type=\"body\" idx=\"1\"/>", ap("", "Shared note")) +
                                               "</p:spTree></p:cSld></p:notes>";
  std::string list;
  std::vector<std::vector<std::string>> rels;
  // Entries 1 to 2000 name slide1.xml and entry 2001 names slide2.xml. The relationship ids all
  // differ, so repeats can be told by the part alone.
  for (int i = 1; i <= 2001; ++i) {
    const std::string n = std::to_string(i);
    list += "<p:sldId id=\"" + std::to_string(255 + i) + "\" r:id=\"rId" + n + "\"/>";
    rels.push_back({"rId" + n, "slide", i == 2001 ? "slides/slide2.xml" : "slides/slide1.xml"});
  }
  d.extra["ppt/presentation.xml"] =
      std::string("<p:presentation ") + kNs + "><p:sldIdLst>" + list + "</p:sldIdLst></p:presentation>";
  d.extra["ppt/_rels/presentation.xml.rels"] = rels_xml(rels);
  const std::string zip = d.zip();
  auto r = to_markdown_with_warnings({reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()}, 5);
  ASSERT_TRUE(r) << describe_error(r.error());
  EXPECT_EQ(r->markdown, "## Only\n\n> Shared note\n\n## Other\n");
  // Of the 2,000 entries for the first part 1,999 are repeats: five are named and 1,994 are
  // counted. Numbers follow the position in the list, so the second part is slide 2001. Its own
  // content converts, but the note it shares is not written again.
  EXPECT_EQ(r->warnings, (std::vector<std::string>{
                             "slide 2, slide 3, slide 4, slide 5, slide 6 and 1994 more were left out: "
                             "they name the part ppt/slides/slide1.xml again, which slide 1 already shows",
                             "the notes page of slide 2001 was left out: it names the part "
                             "ppt/notesSlides/notesSlide1.xml again, which the notes page of slide 1 "
                             "already shows"}));
}

// Reads a stored deck as raw bytes; binary mode keeps line end translation from changing the zip.
// A file that cannot be opened gives an empty string and no error, so tests can assert that the
// result is not empty before they use it.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(OSTREL_IMPORTER_SOURCE_DIR) + "/tests/formats/pptx/data/" + name,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Pptx, DecksOfOtherProducers) {
  // LibreOffice: two slides without a title placeholder, then a titled one.
  auto r = convert(fixture("untitled.pptx"), 5);
  ASSERT_TRUE(r) << describe_error(r.error());
  EXPECT_EQ(*r,
            "## Slide 1\n\nOpening words without a title.\n\n## Slide 2\n\nA second untitled slide.\n\n"
            "## Closing\n\n- Thanks\n");
  // PowerPoint 2010 saves a deck without slides with no slide list.
  package::testing::LogCapture logs;
  const std::string empty = fixture("powerpoint-empty.pptx");
  ASSERT_FALSE(empty.empty());
  r = convert(empty, 5);
  ASSERT_TRUE(r) << describe_error(r.error());
  EXPECT_EQ(*r, "");
  EXPECT_TRUE(logs.has("folivex::formats::pptx", "the presentation has no slides"));
  // The conversion says so to the user.
  const auto w = to_markdown_with_warnings(
      {reinterpret_cast<const std::uint8_t*>(empty.data()), empty.size()}, kUnknownFormat);
  ASSERT_TRUE(w) << describe_error(w.error());
  EXPECT_EQ(w->markdown, "");
  EXPECT_EQ(w->warnings, std::vector<std::string>{"the presentation has no slides"});
  // PowerPoint's scatter charts: each series' points beside its own x values.
  r = convert(fixture("powerpoint-scatter.pptx"), 5);
  ASSERT_TRUE(r) << describe_error(r.error());
  // The two series have different x values, 5 and 12 against 5 and 10, so each needs an x column
  // of its own.
  EXPECT_NE(
      r->find("## Slide 1\n\n| x | Series1-X | x | Series2-X |\n| --- | --- | --- | --- |\n| 5 | 3 | 5 | "
              "12 |\n| 12 | 3 | 10 | 8 |\n"),
      std::string::npos);
  EXPECT_TRUE(r->ends_with("## Slide 4\n\n| x | Series1-X |\n| --- | --- |\n| 5 | 3 |\n| 8 | 5 |\n"));
  // pptxgenjs: scatter series sharing their x values, a bubble chart, and a
  // combo of bars and a line against the categories.
  r = convert(fixture("pptxgenjs-charts.pptx"), 5);
  ASSERT_TRUE(r) << describe_error(r.error());
  // Height and Weight have the same x values and share one x column, unlike the series of the
  // previous deck. The bubble chart adds a size column, and the combo puts bars and line in one
  // table whose category column has an empty heading.
  EXPECT_EQ(*r,
            "## Slide 1\n\nScatter\n\n**Measurements**\n\n| x | Height | Weight |\n| --- | --- | --- |\n| 1 "
            "| 10 | 5 "
            "|\n| 2 | 12 | 6 |\n| 3 | 15 | 8 |\n| 4 | 11 | 7 |\n\n## Slide 2\n\nBubble\n\n| x | Sales | size "
            "|\n| --- "
            "| --- | --- |\n| 1 | 4 | 10 |\n| 2 | 5 | 20 |\n| 3 | 6 | 30 |\n\n## Slide 3\n\nCombo\n\n|  | "
            "Units | Trend "
            "|\n| --- | --- | --- |\n| Q1 | 3 | 3.5 |\n| Q2 | 4 | 4.5 |\n| Q3 | 5 | 5.5 |\n");
}

// A slide part that is gone or broken: the other slides convert and the user
// is told which slide was lost; with every slide gone the deck is an error.
TEST(Pptx, LostSlidesAreNamed) {
  const std::string deck = fixture("untitled.pptx");
  ASSERT_FALSE(deck.empty());
  const std::string rest = "## Slide 1\n\nOpening words without a title.\n\n## Closing\n\n- Thanks\n";
  // An empty slide2 removes the part from the package; otherwise its text replaces the part. The
  // slide list still names the slide either way.
  struct Case {
    const char* name;
    std::optional<std::string> slide2;
    std::string warning;
  };
  const Case cases[] = {
      {"deleted", std::nullopt, "slide 2 was left out: the presentation has no part ppt/slides/slide2.xml"},
      {"broken XML", "<sld><cSld",
       "slide 2 was left out: its part ppt/slides/slide2.xml is not well-formed XML ("},
      {"no shape tree", "<sld/>", "slide 2 was left out: its part ppt/slides/slide2.xml has no shape tree"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string damaged = zip_with(deck, "ppt/slides/slide2.xml", c.slide2);
    const auto w = to_markdown_with_warnings(
        {reinterpret_cast<const std::uint8_t*>(damaged.data()), damaged.size()}, kUnknownFormat);
    ASSERT_TRUE(w) << describe_error(w.error());
    EXPECT_EQ(w->markdown, rest);
    // Must stop the test on a mismatch, because the next line reads the first element.
    ASSERT_EQ(w->warnings.size(), 1u);
    EXPECT_TRUE(w->warnings[0].starts_with(c.warning)) << w->warnings[0];
  }
  // Removes the three slide parts one after another, each from the result of the step before. The
  // slide list stays, so the failure is about unreadable slides and not a missing list.
  std::string none = deck;
  for (const char* s : {"ppt/slides/slide1.xml", "ppt/slides/slide2.xml", "ppt/slides/slide3.xml"})
    none = zip_with(none, s, std::nullopt);
  const auto r = convert(none, 5);
  ASSERT_FALSE(r);
  EXPECT_EQ(describe_error(r.error()), "malformed document: no slide in the presentation could be read");
}

}  // namespace
}  // namespace folivex::testing
