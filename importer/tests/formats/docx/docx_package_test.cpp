// Word packages: drawings (text boxes, charts, diagrams, embedded objects,
// pictures), and what the opener does with odd or broken packages.
#include <gtest/gtest.h>

#include <cstring>

#include "../../package/log_capture.h"
#include "../ooxml_fixture.h"

namespace folivex::testing {
namespace {

// The builders insert their arguments into the XML unescaped, so a caller must not pass a bare
// ampersand or angle bracket as text.
std::string para(const std::string& runs) { return "<w:p>" + runs + "</w:p>"; }
std::string text_run(const std::string& t) { return "<w:r><w:t>" + t + "</w:t></w:r>"; }
// descr becomes the drawing's description attribute, which the picture cases expect as alternative
// text. graphic is raw XML placed in a:graphicData, so the same wrapper serves charts, diagrams
// and pictures.
std::string inline_drawing(const std::string& descr, const std::string& graphic) {
  return "<w:r><w:drawing><wp:inline><wp:docPr id=\"1\" name=\"d\" descr=\"" + descr +
         "\"/><a:graphic><a:graphicData>" + graphic +
         "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

// Two series of unequal length. Only the first carries categories, Q1 and Q2, and they serve both
// series; the second has one value, so its cell in the Q2 row stays empty. The title of the
// category axis heads the first column.
const std::string kChart =
    "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart>"
    "<c:title><c:tx><c:rich><a:p><a:r><a:t>Sales</a:t></a:r></a:p></c:rich></c:tx></c:title><c:plotArea>"
    "<c:barChart>"
    "<c:ser><c:tx><c:strRef><c:strCache><c:pt idx=\"0\"><c:v>2023</c:v></c:pt></c:strCache></c:strRef></c:tx>"
    "<c:cat><c:strRef><c:strCache><c:pt idx=\"0\"><c:v>Q1</c:v></c:pt><c:pt idx=\"1\"><c:v>Q2</c:v></c:pt>"
    "</c:strCache></c:strRef></c:cat><c:val><c:numRef><c:numCache><c:pt idx=\"0\"><c:v>4.3</c:v></c:pt>"
    "<c:pt idx=\"1\"><c:v>1250</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>"
    "<c:ser><c:tx><c:strRef><c:strCache><c:pt idx=\"0\"><c:v>2024</c:v></c:pt></c:strCache></c:strRef></c:tx>"
    "<c:val><c:numRef><c:numCache><c:pt idx=\"0\"><c:v>5</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>"
    "</c:barChart><c:catAx><c:title><c:tx><c:rich><a:p><a:r><a:t>Quarter</a:t></a:r></a:p></c:rich></c:tx>"
    "</c:title></c:catAx></c:plotArea></c:chart></c:chartSpace>";

TEST(DocxDrawings, WhatEachDrawingGives) {
  // One document and the Markdown it must give. The rows of rels hold an id, a type and a target,
  // with a fourth field "external" for targets outside the package. Targets are relative to word/,
  // whereas the names in parts start at the package root: charts/chart1.xml is added as
  // word/charts/chart1.xml.
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::vector<std::string>> rels;
    std::map<std::string, std::string> parts;
    std::string markdown;
  };
  const std::string chart_ref =
      "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rIdC\"/>";
  // The same text stands in the choice and in the fallback, as two renderings of one box. Reading
  // both branches would give "boxed" twice.
  const std::string text_box =
      "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><wp:docPr id=\"1\" "
      "name=\"t\"/><a:graphic><a:graphicData><wps:wsp><wps:txbx><w:txbxContent>" +
      para(text_run("boxed")) +
      "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
      "<mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent>" +
      para(text_run("boxed")) +
      "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
  // The missing-part cases differ on purpose: a chart gives nothing even when it has a
  // description, while a picture falls back to its description and disappears only when that is
  // empty. In the diagram, the point holding just a space makes no bullet, and two runs in one
  // paragraph join without a space.
  const std::vector<Case> cases = {
      {"text box once, from the choice", para(text_box), {}, {}, "boxed\n"},
      {"chart as a table",
       para(inline_drawing("", chart_ref)),
       {{"rIdC", "chart", "charts/chart1.xml"}},
       {{"word/charts/chart1.xml", kChart}},
       "**Sales**\n\n| Quarter | 2023 | 2024 |\n| --- | --- | --- |\n| Q1 | 4.3 | 5 |\n| Q2 | 1250 |  |\n"},
      {"chart part missing gives nothing",
       para(text_run("a") + inline_drawing("alt", chart_ref)),
       {{"rIdC", "chart", "charts/none.xml"}},
       {},
       "a\n"},
      {"diagram points as bullets",
       para(inline_drawing("", "<dgm:relIds r:dm=\"rIdD\"/>")),
       {{"rIdD", "diagramData", "diagrams/data1.xml"}},
       {{"word/diagrams/data1.xml",
         "<dgm:dataModel xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><dgm:ptLst>"
         "<dgm:pt><dgm:t><a:p><a:r><a:t>Plan</a:t></a:r></a:p></dgm:t></dgm:pt>"
         "<dgm:pt><dgm:t><a:p><a:r><a:t> </a:t></a:r></a:p></dgm:t></dgm:pt>"
         "<dgm:pt><dgm:t><a:p><a:r><a:t>Step</a:t></a:r><a:r><a:t>One</a:t></a:r></a:p></dgm:t></dgm:pt>"
         "</dgm:ptLst></dgm:dataModel>"}},
       "- Plan\n- StepOne\n"},
      {"embedded object with ProgID",
       para("<w:r><w:object><o:OLEObject ProgID=\"Excel.Sheet.12\" r:id=\"rIdO\"/></w:object></w:r>"),
       {{"rIdO", "package", "embeddings/sheet.xlsx"}},
       {{"word/embeddings/sheet.xlsx", "xlsx-bytes"}},
       "![Embedded object: Excel.Sheet.12](word/embeddings/sheet.xlsx)\n"},
      {"embedded object without ProgID or part",
       para("<w:r><w:object><o:OLEObject/></w:object></w:r>"),
       {},
       {},
       "Embedded object: object\n"},
      {"picture with missing part keeps its description",
       para(inline_drawing("A cat", "<a:blip r:embed=\"rIdI\"/>")),
       {{"rIdI", "image", "media/none.png"}},
       {},
       "A cat\n"},
      {"picture with missing part and no description",
       para(text_run("x") + inline_drawing("", "<a:blip r:embed=\"rIdI\"/>")),
       {{"rIdI", "image", "media/none.png"}},
       {},
       "x\n"},
      {"linked picture",
       para(inline_drawing("Logo", "<a:blip r:link=\"rIdL\"/>")),
       {{"rIdL", "image", "https://example.com/logo.png", "external"}},
       {},
       "![Logo](https://example.com/logo.png)\n"},
      {"embedded picture",
       para(inline_drawing("Dot", "<a:blip r:embed=\"rIdI\"/>")),
       {{"rIdI", "image", "media/dot.png"}},
       {{"word/media/dot.png", "\x89PNG"}},
       "![Dot](word/media/dot.png)\n"},
  };
  for (const Case& c : cases) {
    Parts p = docx_parts(c.body, "", "", "", c.rels);
    // The parts are added after docx_parts has built the package, so a case can name a
    // relationship whose part is absent simply by leaving parts empty.
    for (const auto& [k, v] : c.parts) p.add(k, v);
    EXPECT_EQ(docx_markdown(p), c.markdown) << c.name;
  }
}

TEST(DocxDrawings, CorruptChartIsSkippedWithARecord) {
  package::testing::LogCapture logs;
  Parts p = docx_parts(
      para(
          text_run("kept") +
          inline_drawing(
              "",
              "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rIdC\"/>")),
      "", "", "", {{"rIdC", "chart", "charts/chart1.xml"}});
  // The part exists but can't be parsed, unlike the missing chart above, which is an ordinary case
  // and needs no record here.
  p.add("word/charts/chart1.xml", "<<not xml");
  EXPECT_EQ(docx_markdown(p), "kept\n");
  // Only the start of the message is compared, up to the part name and colon, so the test does not
  // depend on how the parse error is worded.
  bool found = false;
  for (const auto& r : logs.records)
    found |= r.message.starts_with("skipping corrupt chart part word/charts/chart1.xml: ");
  EXPECT_TRUE(found);
}

// A chart of a few kilobytes can name thousands of categories and series;
// the table they would span is charged before it is built.
TEST(DocxDrawings, ChartTablesAreCharged) {
  // The first series lists 2100 categories and the other 2099 are empty elements. The table would
  // need 2100 rows by 2100 series columns, about 4.4 million cells, from very little XML.
  std::string pts;
  for (int i = 0; i < 2100; ++i) pts += "<c:pt><c:v>c</c:v></c:pt>";
  std::string sers;
  for (int i = 0; i < 2100; ++i) {
    sers += i == 0 ? "<c:ser><c:cat><c:strCache>" + pts + "</c:strCache></c:cat></c:ser>" : "<c:ser/>";
  }
  Parts p = docx_parts(
      para(inline_drawing(
          "", "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rIdC\"/>")),
      "", "", "", {{"rIdC", "chart", "charts/chart1.xml"}});
  p.add("word/charts/chart1.xml",
        "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">" + sers +
            "</c:chartSpace>");
  const std::string why =
      "resource limit exceeded (max_expansion): table span expansion exceeds the content budget";
  // The chart is all the document has, so leaving it out would leave nothing, and the limit
  // becomes the result of the whole conversion.
  EXPECT_EQ(docx_markdown(p), "ERROR: " + why);
  // Beside other content the chart alone is left out, and a drawing that
  // names its part again is not read again.
  const std::string chart = inline_drawing(
      "", "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rIdC\"/>");
  // This takes the place of the body under the same part name, while the chart part and the
  // relationship rIdC from above stay in use.
  p.add("word/document.xml", std::string("<?xml version=\"1.0\"?><w:document ") + kWordNsDecl + "><w:body>" +
                                 para(chart) + para(text_run("kept")) + para(chart) +
                                 "</w:body></w:document>");
  // The call below gets only a pointer and a length, so the bytes need a named string that
  // outlives it.
  const std::string zip = p.zip();
  auto r = to_markdown_with_warnings({reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()}, 1);
  ASSERT_TRUE(r) << describe_error(r.error());
  EXPECT_EQ(r->markdown, "kept\n");
  // Each lost chart gets a warning of its own, numbered by its place in the document. The second
  // warning gives the repeated part name as its reason and not the limit, which shows that the
  // part was not charged again.
  EXPECT_EQ(r->warnings, (std::vector<std::string>{
                             "chart 1 (word/charts/chart1.xml) was left out: " + why,
                             "chart 2 was left out: it names the part word/charts/chart1.xml again, which "
                             "chart 1 already shows"}));
}

// A compound file holding the given streams (the layout the legacy and
// encrypted Office files share).
std::string compound_file(const std::vector<std::string>& names) {
  std::string f(512 * 3, '\0');
  const unsigned char sig[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(f.data(), sig, 8);
  // Both writers store the low byte first, whatever the byte order of the machine running the
  // test.
  auto put16 = [&f](std::size_t off, std::uint16_t v) {
    f[off] = char(v & 0xFF);
    f[off + 1] = char(v >> 8);
  };
  auto put32 = [&f](std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[off + i] = char((v >> (8 * i)) & 0xFF);
  };
  put16(0x1A, 3);
  put16(0x1C, 0xFFFE);
  // The sector size is given as a power of two: 2 to the 9th is 512. Sector numbers start after
  // the header, so sector 0 lies at 512 and sector 1, the directory named at 0x30, at 1024.
  put16(0x1E, 9);
  put32(0x2C, 1);
  put32(0x30, 1);
  put32(0x44, 0xFFFFFFFE);
  put32(0x4C, 0);
  // The table of 109 slots starts at 0x4C and ends exactly at byte 512. Slot 0 names sector 0 as
  // the allocation table, and the others are marked unused, because a zero left there would also
  // mean sector 0.
  for (int i = 1; i < 109; ++i) put32(0x4C + 4 * i, 0xFFFFFFFF);
  // The allocation table has one 4-byte entry per sector: sector 0 is the table itself, sector 1
  // is the directory and ends its chain at once, and the remaining 126 entries are free.
  put32(512, 0xFFFFFFFD);
  put32(516, 0xFFFFFFFE);
  for (std::size_t i = 2; i < 128; ++i) put32(512 + 4 * i, 0xFFFFFFFF);
  // Writes one directory entry. Names are stored as 16-bit units and must be at most 31
  // characters, or they would run into the length field at 0x40. That length is in bytes and
  // counts the terminator: "EncryptionInfo" has 14 characters and gives (14 + 1) * 2 = 30.
  auto entry = [&](std::size_t idx, const std::string& name, std::uint8_t type, std::uint32_t right,
                   std::uint32_t child) {
    const std::size_t off = 1024 + idx * 128;
    for (std::size_t i = 0; i < name.size(); ++i) put16(off + 2 * i, static_cast<unsigned char>(name[i]));
    put16(off + 0x40, static_cast<std::uint16_t>((name.size() + 1) * 2));
    f[off + 0x42] = static_cast<char>(type);
    put32(off + 0x44, 0xFFFFFFFF);
    put32(off + 0x48, right);
    put32(off + 0x4C, child);
  };
  entry(0, "Root Entry", 5, 0xFFFFFFFF, names.empty() ? 0xFFFFFFFF : 1);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The streams form a chain through their right links, with no left links: the root's child is
    // entry 1, entry 1 points to 2, and the last entry points to none.
    entry(i + 1, names[i], 2, i + 1 < names.size() ? static_cast<std::uint32_t>(i + 2) : 0xFFFFFFFF,
          0xFFFFFFFF);
  }
  return f;
}

// A footnotes part padded past the entry limit is left out by name; the
// body still converts.
TEST(DocxOpener, NotesOverTheirBudgetAreLeftOut) {
  // The footnotes argument stays empty and only the relationship is given, because convert_padded
  // writes the part itself.
  const Parts p = docx_parts(para(text_run("Body text") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>"), "",
                             "", "", {{"rIdF", "footnotes", "footnotes.xml"}});
  auto convert_padded = [&](std::uint64_t padding) {
    std::vector<RawZipEntry> entries;
    // The other parts are copied without padding, so the footnotes part alone can go over the
    // limit.
    for (const auto& [name, data] : p.parts) entries.push_back(padded_entry(name, data, ' ', 0, ""));
    // The padding goes between the last note and the closing tag, where white space changes
    // nothing, so the part stays well-formed at any size.
    entries.push_back(
        padded_entry("word/footnotes.xml",
                     std::string("<w:footnotes ") + kWordNsDecl +
                         "><w:footnote w:id=\"1\"><w:p><w:r><w:t>Note</w:t></w:r></w:p></w:footnote>",
                     ' ', padding, "</w:footnotes>"));
    const std::string zip = make_raw_zip(entries);
    // Repeated spaces compress well, so even 200 MiB of them must fit in an archive below 2 MiB.
    // The limit under test therefore concerns the unpacked size, not the size of the file. EXPECT
    // is used because ASSERT can't stand in a lambda that returns a value.
    EXPECT_LT(zip.size(), 2u << 20);
    return to_markdown_with_warnings({reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()}, 1);
  };
  // Within the limit the padding is only white space.
  auto small = convert_padded(std::uint64_t{3} << 20);
  ASSERT_TRUE(small) << describe_error(small.error());
  EXPECT_EQ(small->markdown, "Body text[^1]\n\n[^1]: Note\n");
  EXPECT_TRUE(small->warnings.empty());

  auto r = convert_padded(std::uint64_t{200} << 20);
  ASSERT_TRUE(r) << describe_error(r.error());
  // The reference goes together with its note, so the body is not left with a mark that leads
  // nowhere.
  EXPECT_EQ(r->markdown, "Body text\n");
  ASSERT_EQ(r->warnings.size(), 1u);
  // 200 MiB is 209715200 bytes and the notes' own XML adds a little, so only the leading digits
  // 2097 are compared.
  EXPECT_TRUE(
      r->warnings[0].starts_with("the footnotes part word/footnotes.xml was left out: resource limit "
                                 "exceeded (max_entry_bytes): word/footnotes.xml declares 2097"))
      << r->warnings[0];
}

// Styles or numbering over a limit cost their formatting: the text stays.
TEST(DocxOpener, FormattingPartsOverALimitAreLeftOut) {
  // 300 nested elements pass the depth limit of 256. They are never closed, but the limit is met
  // before the end of the text, so the warning speaks of depth and not of broken XML. The same
  // string serves for numbering, since only the nesting matters.
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<w:style>";
  const Parts p =
      docx_parts(para("<w:pPr><w:pStyle w:val=\"Heading1\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId "
                      "w:val=\"1\"/></w:numPr></w:pPr>" +
                      text_run("Still here")),
                 deep, deep, "", {{"rIdS", "styles", "styles.xml"}, {"rIdN", "numbering", "numbering.xml"}});
  const std::string zip = p.zip();
  auto r = to_markdown_with_warnings({reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()}, 1);
  ASSERT_TRUE(r) << describe_error(r.error());
  // The paragraph asks for a heading style and a list number; without the two parts it comes out
  // as plain text with neither mark.
  EXPECT_EQ(r->markdown, "Still here\n");
  const std::string why =
      " was left out: resource limit exceeded (max_xml_depth): element nesting exceeds 256";
  EXPECT_EQ(r->warnings, (std::vector<std::string>{"the styles part word/styles.xml" + why,
                                                   "the numbering part word/numbering.xml" + why}));
}

// A note that meets a limit while it converts is left out by name, and one
// nested past the depth bound loses its deepest table, named by its note;
// the body and the other notes convert, and what the lost note used of a
// shared budget is given back.
TEST(DocxOpener, NoteOverALimitIsLeftOutAlone) {
  // These two builders take the kind, "footnote" or "endnote", and must be used with matching
  // kinds and ids, as ref adds "Reference" to the same word to point at a note.
  auto note = [](const char* kind, const char* id, const std::string& content) {
    return std::string("<w:") + kind + " w:id=\"" + id + "\">" + content + "</w:" + kind + ">";
  };
  auto ref = [](const char* kind, const char* id) {
    return std::string("<w:r><w:") + kind + "Reference w:id=\"" + id + "\"/></w:r>";
  };
  std::string deep = para(text_run("deep"));
  // Sixty tables, one inside the other, go past the bound of 48 levels, and the only text sits in
  // the innermost one.
  for (int i = 0; i < 60; ++i) deep = "<w:tbl><w:tr><w:tc>" + deep + "</w:tc></w:tr></w:tbl>";
  // Every row claims 2000 empty grid positions: 2001 of them pass the
  // document's expansion budget, one does not.
  const std::string wide_row =
      "<w:tr><w:trPr><w:gridBefore w:val=\"1000\"/><w:gridAfter w:val=\"1000\"/></w:trPr><w:tc>" +
      para(text_run("x")) + "</w:tc></w:tr>";
  std::string wide;
  // 2001 rows of 2000 empty positions make 4,002,000, although the XML holds just one real cell
  // per row.
  for (int i = 0; i < 2001; ++i) wide += wide_row;

  const std::string footnotes = note("footnote", "1", para(text_run("Kept footnote"))) +
                                note("footnote", "2", deep) +
                                note("footnote", "3", para(text_run("Third footnote")));
  Parts p = docx_parts(para(text_run("Body") + ref("footnote", "1") + ref("footnote", "2") +
                            ref("footnote", "3") + ref("endnote", "1") + ref("endnote", "2")),
                       "", "", footnotes,
                       {{"rIdF", "footnotes", "footnotes.xml"}, {"rIdE", "endnotes", "endnotes.xml"}});
  // Endnote 2 comes after the one that breaks the budget and needs a share of the same budget, so
  // it can convert only if endnote 1's use was given back.
  p.add("word/endnotes.xml", std::string("<w:endnotes ") + kWordNsDecl + ">" +
                                 note("endnote", "1", "<w:tbl>" + wide + "</w:tbl>") +
                                 note("endnote", "2", "<w:tbl>" + wide_row + "</w:tbl>") + "</w:endnotes>");
  const std::string zip = p.zip();
  auto r = to_markdown_with_warnings({reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()}, 1);
  ASSERT_TRUE(r) << describe_error(r.error());
  // Five references shrink to three. Footnote 2 has no text left once its inner table is gone, and
  // endnote 1 is dropped, so the remaining notes are numbered without gaps.
  EXPECT_EQ(r->markdown.substr(0, r->markdown.find('\n')), "Body[^1][^2][^3]");
  // Footnote 3 becomes note 2 and endnote 2 becomes note 3. The comparison stops at the bar that
  // opens its table, because the row spans 2001 columns.
  EXPECT_NE(r->markdown.find("[^1]: Kept footnote\n\n[^2]: Third footnote\n\n[^3]: |"), std::string::npos)
      << r->markdown.substr(0, 300);
  EXPECT_EQ(r->markdown.find("deep"), std::string::npos);
  const std::vector<std::string> warnings = {
      "a table in footnote 2 in word/footnotes.xml was left out: resource limit exceeded (max_xml_depth): "
      "content nests deeper than 48 levels",
      "endnote 1 in word/endnotes.xml was left out: resource limit exceeded (max_expansion): table span "
      "expansion exceeds the content budget",
  };
  EXPECT_EQ(r->warnings, warnings);
}

TEST(DocxOpener, OddAndBrokenPackages) {
  // Without the package relationships the main part is still found, so this case must convert
  // normally.
  Parts no_rels = docx_parts("<w:p><w:r><w:t>hi</w:t></w:r></w:p>");
  no_rels.parts.erase("_rels/.rels");
  Parts no_body;
  no_body.add("word/document.xml", std::string("<w:document ") + kWordNsDecl + "/>");
  Parts no_main;
  // The relationship names word/main.xml, which is not in the package, and the error must name
  // that target rather than the usual document part.
  no_main.add("_rels/.rels", rels_xml({{"rId1", "officeDocument", "word/main.xml"}}));
  const std::string good = docx_parts("<w:p><w:r><w:t>hello world</w:t></w:r></w:p>").zip();
  // result is the expected Markdown or error text, where {} stands for the name of the requested
  // format. It stays empty for the truncated package, which is checked by its error kind alone.
  struct Case {
    const char* name;
    std::string bytes;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"no package relationships", no_rels.zip(), "hi\n"},
      {"no body", no_body.zip(), "ERROR: malformed document (word/document.xml): no document body"},
      {"missing main part", no_main.zip(), "ERROR: missing required part: word/main.xml"},
      {"encrypted package", compound_file({"EncryptionInfo", "EncryptedPackage"}),
       "ERROR: document is encrypted"},
      {"legacy workbook", compound_file({"Workbook"}),
       "ERROR: unsupported input: not {}: the file is an Excel workbook"},
      {"truncated package", good.substr(0, good.size() / 2), ""},
  };
  for (const Case& c : cases) {
    // Format 1 asks for a Word document and 5 for a PowerPoint presentation. The truncated package
    // and the two compound files are checked under both.
    for (std::uint8_t format : {std::uint8_t{1}, std::uint8_t{5}}) {
      auto r = convert(c.bytes, format);
      const std::string got = r ? *r : "ERROR: " + describe_error(r.error());
      if (std::string(c.name) == "truncated package") {
        // ASSERT is needed because the next line reads r.error(), which exists only when the
        // conversion failed.
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().kind(), ImportErrorKind::Malformed) << got;
      } else if (format == 1 || c.bytes[0] != 'P') {
        // Zip packages, whose first byte is P, are compared under format 1 only, as their expected
        // texts are those of a Word import. For the workbook under format 5 the message must read
        // "not a PowerPoint presentation (PPTX): the file is an Excel workbook".
        const std::string named = format == 1 ? "a Word document (DOCX)" : "a PowerPoint presentation (PPTX)";
        std::string expected = c.result;
        if (const auto at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, named);
        EXPECT_EQ(got, expected) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace folivex::testing
