// Word bodies written by the test: headings, lists, quotes, code, runs,
// fields, links, notes and equations, checked on the Markdown they give.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../package/log_capture.h"
#include "../ooxml_fixture.h"

namespace folivex::testing {
namespace {

// Builds one w:p from ready-made markup. The w:pPr wrapper is written only when ppr has content,
// so p("", runs) gives a paragraph with no properties at all, and it comes before the runs, where
// WordprocessingML wants it. Both arguments go in verbatim, so they must be well-formed XML;
// results joined with + form a body of consecutive paragraphs.
std::string p(const std::string& ppr, const std::string& runs) {
  return "<w:p>" + (ppr.empty() ? std::string() : "<w:pPr>" + ppr + "</w:pPr>") + runs + "</w:p>";
}
// Builds one run holding a single w:t. The text is not escaped, so an ampersand or angle bracket
// has to be passed as an entity. Without xml:space set to preserve, the edge spaces in runs such
// as "see " or " plain" could be dropped, and cases that join runs would lose the gap between
// words.
std::string r(const std::string& text, const std::string& rpr = "") {
  return "<w:r>" + (rpr.empty() ? std::string() : "<w:rPr>" + rpr + "</w:rPr>") +
         "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}
// Builds one w:style. Other styles and paragraphs refer to the id, while the name carries the
// meaning: "Sub3" says nothing by itself, and only its name "heading 3" makes it a heading. The
// inner markup follows w:name unescaped and holds basedOn, pPr or rPr, in that order.
std::string style(const std::string& type, const std::string& id, const std::string& name,
                  const std::string& inner = "") {
  return "<w:style w:type=\"" + type + "\" w:styleId=\"" + id + "\"><w:name w:val=\"" + name + "\"/>" +
         inner + "</w:style>";
}

// Style sheet shared by the ConvertsParagraphKinds cases. Custom stands before Sub3, the style it
// is based on, so a basedOn link has to resolve whatever the order of definition. BoldAgain and
// NotBold both derive from BoldPara, one repeating bold and one switching it off. ListStyled names
// numbering instance 3 without a level, which is expected to mean the top level.
const std::string kStyles =
    style("paragraph", "Heading2", "heading 2") + style("paragraph", "Title", "Title") +
    style("paragraph", "Custom", "My Custom", "<w:basedOn w:val=\"Sub3\"/>") +
    style("paragraph", "Sub3", "heading 3") + style("paragraph", "Quote", "Quote") +
    style("paragraph", "Code", "Source Code") +
    style("paragraph", "BoldPara", "Bold Para", "<w:rPr><w:b/></w:rPr>") +
    style("paragraph", "BoldAgain", "Bold Again", "<w:basedOn w:val=\"BoldPara\"/><w:rPr><w:b/></w:rPr>") +
    style("paragraph", "NotBold", "Not Bold",
          "<w:basedOn w:val=\"BoldPara\"/><w:rPr><w:b w:val=\"0\"/></w:rPr>") +
    style("character", "Strong", "Strong", "<w:rPr><w:b/></w:rPr>") +
    style("paragraph", "ListStyled", "List Styled",
          "<w:pPr><w:numPr><w:numId w:val=\"3\"/></w:numPr></w:pPr>");

// Abstract list 0 is numbered, decimal and then letters; abstract list 1 is bulleted on both
// levels. Paragraphs refer to instances: 1 leads to the numbered list, 2 and 3 to the bulleted
// one, with 3 used by the ListStyled style. Instances 9 and 42 must stay undefined, because tests
// below use them as missing numbering.
const std::string kNumbering =
    "<w:abstractNum w:abstractNumId=\"0\">"
    "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText "
    "w:val=\"%1.\"/></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/><w:lvlText "
    "w:val=\"%2)\"/></w:lvl>"
    "</w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/>"
    "<w:lvlText w:val=\"o\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"bullet\"/></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
    "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
    "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"1\"/></w:num>";

// Direct numbering for a paragraph, to be passed inside ppr, after w:pStyle when there is one. The
// id is that of a w:num instance, not of an abstract list, and the level counts from zero: num(1,
// 1) is the second level of the numbered list.
std::string num(int id, int level) {
  return "<w:numPr><w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"" + std::to_string(id) +
         "\"/></w:numPr>";
}

// One conversion: the name is printed when the check fails, the body is the XML of the document's
// content, and the markdown is the entire expected output, final newline included.
struct Case {
  const char* name;
  std::string body;
  std::string markdown;
};

// List cases rest on counters kept per numbering instance. A quote between two items of instance 1
// ends the Markdown list, yet the next item is still 2, and a numbered heading takes the next
// number too. The lettered second level comes out as 1 and 2 in Markdown. Two bullet lists parted
// by an empty paragraph need the empty HTML comment between them, or Markdown would read them as
// one list. The huge w:ilvl is 2^64-1 and must land one level below its neighbour.
TEST(DocxBody, ConvertsParagraphKinds) {
  // Bold is a toggle between kinds of style: BoldPara with the character style Strong cancels to
  // plain, while BoldAgain, repeating bold along one basedOn chain, stays bold. A run's own w:b
  // overrides both. Outline levels count from zero, so 0 gives a first-level heading, and 9 means
  // body text even on a heading style. For inserted symbols, F062 in the Symbol font becomes a
  // Greek beta, codes without a mapping keep their private-use character, and the non-hexadecimal
  // "zz" gives nothing.
  const std::vector<Case> cases = {
      {"style named heading 2", p("<w:pStyle w:val=\"Heading2\"/>", r("Intro")), "## Intro\n"},
      {"title style", p("<w:pStyle w:val=\"Title\"/>", r("Doc")), "# Doc\n"},
      {"heading through basedOn", p("<w:pStyle w:val=\"Custom\"/>", r("Deep")), "### Deep\n"},
      {"outline level beats quote style", p("<w:pStyle w:val=\"Quote\"/><w:outlineLvl w:val=\"0\"/>", r("O")),
       "# O\n"},
      {"outline level 9 is no heading",
       p("<w:pStyle w:val=\"Heading2\"/><w:outlineLvl w:val=\"9\"/>", r("N")), "N\n"},
      {"quote run", p("<w:pStyle w:val=\"Quote\"/>", r("one")) + p("<w:pStyle w:val=\"Quote\"/>", r("two")),
       "> one\n>\n> two\n"},
      {"code run", p("<w:pStyle w:val=\"Code\"/>", r("int x;")) + p("<w:pStyle w:val=\"Code\"/>", r("x++;")),
       "```\nint x;\nx++;\n```\n"},
      {"numbered list with nesting",
       p(num(1, 0), r("one")) + p(num(1, 1), r("sub")) + p(num(1, 1), r("sub2")) + p(num(1, 0), r("two")),
       "1. one\n\n   1. sub\n   2. sub2\n\n2. two\n"},
      {"bullets", p(num(2, 0), r("a")) + p(num(2, 1), r("b")), "- a\n\n  - b\n"},
      {"a huge level is bounded before it shapes the list",
       p(num(2, 0), r("a")) +
           p("<w:numPr><w:ilvl w:val=\"18446744073709551615\"/><w:numId w:val=\"2\"/></w:numPr>", r("b")),
       "- a\n\n  - b\n"},
      {"numbering through the style", p("<w:pStyle w:val=\"ListStyled\"/>", r("styled item")),
       "- styled item\n"},
      {"numId 0 hides style numbering",
       p("<w:pStyle w:val=\"ListStyled\"/><w:numPr><w:numId w:val=\"0\"/></w:numPr>", r("plain")), "plain\n"},
      {"undefined instance", p(num(9, 0), r("plain")), "plain\n"},
      {"quote splits a list",
       p(num(1, 0), r("a")) + p("<w:pStyle w:val=\"Quote\"/>", r("q")) + p(num(1, 0), r("b")),
       "1. a\n\n> q\n\n2. b\n"},
      {"sdt keeps a list together",
       p(num(1, 0), r("a")) + "<w:sdt><w:sdtContent>" + p(num(1, 0), r("b")) + "</w:sdtContent></w:sdt>",
       "1. a\n2. b\n"},
      {"empty paragraph splits lists", p(num(2, 0), r("a")) + "<w:p/>" + p(num(2, 0), r("b")),
       "- a\n\n<!-- -->\n\n- b\n"},
      {"numbered heading gets its number",
       p(num(1, 0), r("first")) + p("<w:pStyle w:val=\"Heading2\"/>" + num(1, 0), r("Second")),
       "1. first\n\n## 2. Second\n"},
      {"bulleted heading has no prefix", p("<w:pStyle w:val=\"Heading2\"/>" + num(2, 0), r("H")), "## H\n"},
      {"bold style, run bold off", p("<w:pStyle w:val=\"BoldPara\"/>", r("x", "<w:b w:val=\"0\"/>")), "x\n"},
      {"bold style, character style flips",
       p("<w:pStyle w:val=\"BoldPara\"/>", r("x", "<w:rStyle w:val=\"Strong\"/>")), "x\n"},
      {"bold style, no rPr", p("<w:pStyle w:val=\"BoldPara\"/>", r("x")), "**x**\n"},
      {"bold repeated on a derived style stays bold", p("<w:pStyle w:val=\"BoldAgain\"/>", r("x")),
       "**x**\n"},
      {"bold off on a derived style", p("<w:pStyle w:val=\"NotBold\"/>", r("x")), "x\n"},
      {"strike off with dstrike on", p("", r("x", "<w:strike w:val=\"0\"/><w:dstrike/>")), "~~x~~\n"},
      {"italic", p("", r("it", "<w:i/>") + r(" plain")), "*it* plain\n"},
      {"inserted symbols",
       p("", r("one ") + "<w:r><w:sym w:font=\"Symbol\" w:char=\"F062\"/></w:r>" + r("G, 160") +
                 "<w:r><w:sym w:font=\"symbol\" w:char=\"b0\"/><w:sym w:font=\"Wingdings\" w:char=\"F04A\"/>"
                 "<w:sym w:font=\"Symbol\" w:char=\"F0FF\"/><w:sym w:font=\"Symbol\" w:char=\"zz\"/></w:r>"),
       "one \u03B2G, 160\u00B0\uF04A\uF0FF\n"},
      {"non-breaking hyphens kept, soft hyphens dropped",
       p("", r("555") +
                 "<w:r><w:noBreakHyphen/><w:t>1234 ci</w:t><w:softHyphen/><w:t>apr</w:t>"
                 "<w:noBreakHyphen/><w:t>\u00E8s</w:t></w:r>" +
                 "<w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t><w:noBreakHyphen/><w:t>b</w:t></w:r>"),
       "555-1234 ciapr-\u00E8s**a-b**\n"},
      {"tab in bold run is plain", p("", "<w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r>"),
       "**a b**\n"},
      {"hyperlink field",
       p("",
         "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> HYPERLINK "
         "\"https://example.com\" </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
             r("site") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"),
       "[site](https://example.com)\n"},
      {"script hyperlink field is its text",
       p("",
         "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> HYPERLINK "
         "\"javascript:alert(4)\" </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
             r("click") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"),
       "click\n"},
      {"pageref field shows its result",
       p("", r("see ") +
                 "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGEREF x"
                 "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
                 r("7") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"),
       "see 7\n"},
      {"unclosed separated field shows result",
       p("",
         "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>X</w:instrText></w:r>"
         "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
             r("res")),
       "res\n"},
      {"never separated field shows nothing",
       p("",
         r("a") + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>X</w:instrText></w:r>"),
       "a\n"},
      {"hyperlink by anchor",
       p("", "<w:bookmarkStart w:name=\"sec\"/>" + r("S")) +
           p("", "<w:hyperlink w:anchor=\"sec\">" + r("go") + "</w:hyperlink>"),
       "<a id=\"sec\"></a>S\n\n[go](#sec)\n"},
      {"hyperlink without target", p("", "<w:hyperlink r:id=\"missing\">" + r("text") + "</w:hyperlink>"),
       "text\n"},
      {"simple field hyperlink",
       p("", "<w:fldSimple w:instr=\"HYPERLINK &quot;http://a.example/&quot;\">" + r("a") + "</w:fldSimple>"),
       "[a](http://a.example/)\n"},
      {"deleted text absent, inserted present",
       p("", "<w:del><w:r><w:delText>gone</w:delText></w:r></w:del><w:ins>" + r("new") + "</w:ins>"),
       "new\n"},
      // A deleted paragraph mark runs the paragraph on into the next one,
      // which gives the kind; before a table, or at the end, it stays a paragraph.
      {"deleted paragraph mark joins the next paragraph",
       p("<w:rPr><w:del/></w:rPr>", r("one ")) + p("<w:outlineLvl w:val=\"0\"/>", r("two")), "# one two\n"},
      {"deleted paragraph mark before a table",
       p("<w:rPr><w:del/></w:rPr>", r("alone")) + "<w:tbl><w:tr><w:tc>" + p("", r("c")) +
           "</w:tc></w:tr></w:tbl>",
       "alone\n\n|  |\n| --- |\n| c |\n"},
      {"deleted paragraph mark at the end", p("", r("a")) + p("<w:rPr><w:del/></w:rPr>", r("b")), "a\n\nb\n"},
      {"display math", p("", "<m:oMathPara><m:oMath><m:r><m:t>x=1</m:t></m:r></m:oMath></m:oMathPara>"),
       "$$\nx=1\n$$\n"},
      {"inline math", p("", r("a ") + "<m:oMath><m:r><m:t>y</m:t></m:r></m:oMath>"), "a $y$\n"},
      {"bookmark anchor used by a link",
       p("", "<w:bookmarkStart w:id=\"0\" w:name=\"_GoBack\"/><w:bookmarkStart w:id=\"1\" w:name=\"here\"/>" +
                 r("Target")) +
           p("", "<w:hyperlink w:anchor=\"here\">" + r("back") + "</w:hyperlink>"),
       "<a id=\"here\"></a>Target\n\n[back](#here)\n"},
      {"heading after display math in its own paragraph",
       p("<w:pStyle w:val=\"Heading2\"/>",
         r("  ") + "<m:oMathPara><m:oMath><m:r><m:t>z</m:t></m:r></m:oMath></m:oMathPara>" + r("After")),
       "$$\nz\n$$\n\n## After\n"},
      {"empty list paragraph is still an item", p(num(1, 0), "") + p(num(1, 0), r("second")),
       "1. \n2. second\n"},
      {"nested field in a field result",
       p("",
         "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>HYPERLINK \"https://o.example\""
         "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
             r("see ") +
             "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
             "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
             r("3") +
             "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"),
       "[see 3](https://o.example)\n"},
      {"pipe in a table cell",
       "<w:tbl><w:tr><w:tc>" + p("", r("a|b")) + "</w:tc><w:tc>" + p("", r("c")) + "</w:tc></w:tr></w:tbl>",
       "|  |  |\n| --- | --- |\n| a\\|b | c |\n"},
  };
  // Each case is converted as a document of its own, so list counters and bookmarks never carry
  // over from one to the next and cases can be added or moved freely.
  for (const Case& c : cases) {
    // The whole output is compared, so blank lines and indentation count as much as the text. A
    // failed expectation does not end the loop, and the name tells which cases broke.
    EXPECT_EQ(docx_markdown(docx_parts(c.body, kStyles, kNumbering)), c.markdown) << c.name;
  }
}

// Complex-script bold and italic (w:bCs, w:iCs) style right-to-left
// letters; Latin text of the same run keeps its own emphasis.
TEST(DocxBody, ComplexScriptEmphasisStylesRightToLeftText) {
  // Only the complex-script properties are set, so emphasis may appear on the Hebrew and Arabic
  // letters alone. In the mixed run the markers close tightly around the Hebrew word, leaving the
  // spaces and the Latin words outside. An explicit w:val of 0 counts as off, not as the mere
  // presence of the element.
  const std::pair<std::string, std::string> cases[] = {
      {p("", r("\u05de\u05d5", "<w:bCs/>")), "**\u05de\u05d5**\n"},
      {p("", r("\u0645\u0627\u0626\u0644", "<w:iCs/>")), "*\u0645\u0627\u0626\u0644*\n"},
      {p("", r("plain latin", "<w:bCs/><w:iCs/>")), "plain latin\n"},
      {p("", r("see \u05de\u05d5 here", "<w:bCs/>")), "see **\u05de\u05d5** here\n"},
      {p("", r("\u05de\u05d5", "<w:bCs w:val=\"0\"/>")), "\u05de\u05d5\n"},
  };
  // These cases have no name, so the body XML itself identifies a failure.
  for (const auto& [body, want] : cases) EXPECT_EQ(docx_markdown(docx_parts(body)), want) << body;
}

// The same set through styles: a paragraph style (and what it is based on),
// a character style toggling it, a run's own setting over both; a heading's
// style gives its look alone.
TEST(DocxBody, ComplexScriptEmphasisThroughStyles) {
  // Bold is set by both a paragraph style and a character style, so that the two can meet on one
  // run; Derived sets nothing itself and can only inherit.
  const std::string styles = style("paragraph", "RtlBold", "Rtl Bold", "<w:rPr><w:bCs/></w:rPr>") +
                             style("paragraph", "Derived", "Derived", "<w:basedOn w:val=\"RtlBold\"/>") +
                             style("character", "RtlItalic", "Rtl Italic", "<w:rPr><w:iCs/></w:rPr>") +
                             style("character", "RtlBoldChar", "Rtl Bold Char", "<w:rPr><w:bCs/></w:rPr>") +
                             style("paragraph", "Heading1", "heading 1", "<w:rPr><w:bCs/></w:rPr>");
  const std::string he = "\u05de\u05d5";
  // With RtlBold and RtlBoldChar on the same run the two settings cancel and the text is plain.
  // The direct w:val of 0 gives plain text as well, but by overriding the style rather than
  // toggling it. The Heading1 row expects no bold markers inside the heading.
  const std::pair<std::string, std::string> cases[] = {
      {p("<w:pStyle w:val=\"RtlBold\"/>", r(he + " latin")), "**" + he + "** latin\n"},
      {p("<w:pStyle w:val=\"Derived\"/>", r(he)), "**" + he + "**\n"},
      {p("", r(he, "<w:rStyle w:val=\"RtlItalic\"/>")), "*" + he + "*\n"},
      {p("<w:pStyle w:val=\"RtlBold\"/>", r(he, "<w:rStyle w:val=\"RtlBoldChar\"/>")), he + "\n"},
      {p("<w:pStyle w:val=\"RtlBold\"/>", r(he, "<w:bCs w:val=\"0\"/>")), he + "\n"},
      {p("<w:pStyle w:val=\"Heading1\"/>", r(he)), "# " + he + "\n"},
  };
  for (const auto& [body, want] : cases) EXPECT_EQ(docx_markdown(docx_parts(body, styles)), want) << body;
}

// Ruby: the base text stays, followed by its reading in parentheses.
TEST(DocxBody, RubyKeepsBaseAndReading) {
  // Takes runs, not bare text, for both parts. In the markup the reading (w:rt) comes before the
  // base (w:rubyBase), whereas the expected text has the base first, so the converter cannot
  // simply emit the parts in document order.
  auto ruby = [](const std::string& base, const std::string& reading) {
    return "<w:r><w:ruby><w:rubyPr><w:hps w:val=\"12\"/></w:rubyPr><w:rt>" + reading + "</w:rt><w:rubyBase>" +
           base + "</w:rubyBase></w:ruby></w:r>";
  };
  // Hides the outer Case inside this test. The two bold base runs must merge into one emphasised
  // word before the reading follows, and the reading's two runs share one pair of parentheses. An
  // empty reading leaves no parentheses behind.
  struct Case {
    const char* name;
    std::string body;
    const char* markdown;
  } cases[] = {
      {"word between text", p("", r("Before ") + ruby(r("東京"), r("とうきょう")) + r(" after.")),
       "Before 東京 (とうきょう) after.\n"},
      {"base runs keep their emphasis",
       p("", ruby(r("漢", "<w:b/>") + r("字", "<w:b/>"), r("かん") + r("じ"))), "**漢字** (かんじ)\n"},
      {"no reading", p("", ruby(r("本"), "")), "本\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(docx_markdown(docx_parts(c.body)), c.markdown) << c.name;
  // As LibreOffice writes it.
  auto md = to_markdown(std::filesystem::path(OSTREL_IMPORTER_SOURCE_DIR) /
                        "tests/formats/docx/data/readings-libreoffice.docx");
  // Stops the test here on an error, since the next check dereferences the result.
  ASSERT_TRUE(md) << describe_error(md.error());
  EXPECT_EQ(
      *md,
      "# Readings\n\nBefore 東京 (とうきょう) after.\n\nA 漢字 (かんじ) and 日本 (にほん) in one line.\n");
}

// Checks two rules of the styles part: formatting that reaches a run from the document defaults
// alone, and which definition counts when an identifier is used twice.
TEST(DocxBody, DocumentDefaultsAndRepeatedStyles) {
  // The defaults switch bold off explicitly and turn italic and double strike on, so the result
  // must show exactly two of the three.
  const std::string defaults =
      "<w:docDefaults><w:rPrDefault><w:rPr><w:b w:val=\"0\"/><w:i/><w:dstrike/></w:rPr></w:rPrDefault>"
      "</w:docDefaults>";
  // Neither the paragraph nor the run has properties, so the emphasis can only come from the
  // defaults. Strikethrough is expected outside the italic markers.
  EXPECT_EQ(docx_markdown(docx_parts(p("", r("x")), defaults)), "~~*x*~~\n");
  // The later of two styles with one identifier is the one in the index.
  const std::string twice = style("paragraph", "S", "Quote") + style("paragraph", "S", "heading 4");
  // If the first definition won, the paragraph would be a quote; as a fourth-level heading it
  // shows that the second one is used.
  EXPECT_EQ(docx_markdown(docx_parts(p("<w:pStyle w:val=\"S\"/>", r("h")), twice)), "#### h\n");
}

// A style chain that loops is cut where it closes and the text kept: a style
// based on itself, and a ring of three styles.
TEST(DocxBody, StyleCyclesAreCut) {
  // Italic is a toggle property, so the style's own setting must count once even though its base
  // is itself.
  const std::string self =
      style("paragraph", "Normal", "Normal", "<w:basedOn w:val=\"Normal\"/><w:rPr><w:i/></w:rPr>");
  EXPECT_EQ(docx_markdown(docx_parts(p("<w:pStyle w:val=\"Normal\"/>", r("x")), self)), "*x*\n");
  // The run refers to a style of paragraph type through w:rStyle, and its italic is still
  // expected.
  EXPECT_EQ(docx_markdown(docx_parts(p("", r("x", "<w:rStyle w:val=\"Normal\"/>")), self)), "*x*\n");
  // The ring runs from A to B, from B to C and from C back to A. Only B has a heading name and
  // only C sets bold, which makes visible which links survive.
  const std::string ring = style("paragraph", "A", "A", "<w:basedOn w:val=\"B\"/>") +
                           style("paragraph", "B", "heading 2", "<w:basedOn w:val=\"C\"/>") +
                           style("paragraph", "C", "C", "<w:basedOn w:val=\"A\"/><w:rPr><w:b/></w:rPr>");
  // A still reaches B and becomes a second-level heading. C comes out as a bold paragraph, not a
  // heading, so its link back to A is the one cut; had it been followed, C would have reached B's
  // heading name through A.
  EXPECT_EQ(docx_markdown(docx_parts(p("<w:pStyle w:val=\"A\"/>", r("one")) +
                                         p("<w:pStyle w:val=\"C\"/>", r("two")) + p("", r("three")),
                                     ring)),
            "## one\n\n**two**\n\nthree\n");
}

// The capture has to exist before the conversion starts, or the message would be written before
// anything collects it.
TEST(DocxBody, UndefinedNumberingIsLoggedAtDebug) {
  package::testing::LogCapture logs;
  // The Markdown is dropped because only the log matters here. Real numbering is passed in, so
  // instance 42 is missing from an existing list of instances rather than from a document without
  // numbering.
  docx_markdown(docx_parts(p(num(42, 0), r("x")), "", kNumbering));
  EXPECT_TRUE(
      logs.has("folivex::formats::docx::content", "paragraph references undefined numbering instance 42"));
}

TEST(DocxBody, NotesAreConvertedWithoutSeparators) {
  // Of the four notes only the one with id 1 is ordinary. The two separators are Word's rules
  // between text and notes, and the last note has no id, so no reference can reach it.
  const std::string notes =
      "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
      "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p/></w:footnote>"
      "<w:footnote w:id=\"1\">" +
      p("", r("First note.")) +
      "</w:footnote>"
      "<w:footnote>" +
      p("", r("no id")) + "</w:footnote>";
  const std::string body = p("", r("Text") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>");
  // Notes are the fourth argument, after empty styles and numbering. The exact comparison also
  // proves that neither the separators nor the text "no id" reach the output.
  EXPECT_EQ(docx_markdown(docx_parts(body, "", "", notes)), "Text[^1]\n\n[^1]: First note.\n");
}

// Converts a document from the data directory. A failure comes back as text starting with "ERROR:
// " instead of ending the test, so callers can compare an expected error like any other output,
// and an unexpected one shows up in the failed comparison.
std::string word_file(const char* name) {
  auto md = to_markdown(std::filesystem::path(OSTREL_IMPORTER_SOURCE_DIR) / "tests/formats/docx/data" / name);
  return md ? *md : "ERROR: " + describe_error(md.error());
}

// Scatter, bubble and combo charts give their points as columns, in hand-made
// chart parts and as LibreOffice writes them again.
TEST(DocxBody, ScatterBubbleAndComboCharts) {
  // The two scatter series share one x column, and the bubble chart adds a size column. In the
  // combo chart the category series comes first, followed by the scatter series with its own x
  // values, row by row: Q1 has 3 units, then x 1 and target 3.5.
  const std::string want =
      "Scatter\n\n**Measurements**\n\n| x | Height | Weight |\n| --- | --- | --- |\n| 1 | 10 | 5 |\n| 2 | 12 "
      "| 6 "
      "|\n| 3 | 15 | 8 |\n| 4 | 11 | 7 |\n\nBubble\n\n| x | Sales | size |\n| --- | --- | --- |\n| 1 | 4 | "
      "10 |\n| 2 "
      "| 5 | 20 |\n| 3 | 6 | 30 |\n\nCombo\n\n**Units and targets**\n\n|  | Units | x | Target |\n| --- | "
      "--- | --- | "
      "--- |\n| Q1 | 3 | 1 | 3.5 |\n| Q2 | 4 | 2 | 4.5 |\n| Q3 | 5 | 3 | 5.5 |\n";
  // Both files are held to the same string, so a chart must read alike whichever program wrote its
  // parts.
  EXPECT_EQ(word_file("charts-handmade.docx"), want);
  EXPECT_EQ(word_file("charts-libreoffice.docx"), want);
}

// Numbers Word writes with leading zeros ("01.", and "001." through a custom
// format in a compatibility branch) stay numbered, zeros and all.
TEST(DocxBody, NumbersWithLeadingZeros) {
  // Markdown accepts leading zeros in an ordered list marker, so "01." still opens a list item.
  // The second list starts again at one after the paragraph between them.
  EXPECT_EQ(word_file("list-leading-zero-format.docx"),
            "01. zero-padded one\n02. zero-padded two\n\nbetween\n\n001. custom one\n002. custom two\n");
}

// Files Word wrote.
TEST(DocxBody, WordWrittenFiles) {
  // Standard encryption: the package is encrypted, its Word stream zero-filled.
  EXPECT_EQ(word_file("word2007-encrypted-standard.docx"), "ERROR: document is encrypted");
  // Only the opening words are checked; both hyphens inside the first word must survive as plain
  // hyphens.
  EXPECT_TRUE(word_file("word2013-non-breaking-hyphen.docx").starts_with("Vid--eo provides a powerful way"));
  // A list restarted by its first item's instance goes on 2, 3 with the
  // style's instance, in one list.
  const std::string lists = word_file("word2010-list-restart-override.docx");
  // Searching for the end of item 1 together with the start of item 2 proves that nothing stands
  // between them but a blank line, so the change of instance has not split the list. The whole
  // output is printed on failure.
  EXPECT_NE(lists.find("1. Die Dokumentation und Verfeinerung der ANWENDUNGS-Entwicklungsmethoden\n\n2. Die "
                       "Weiterentwicklung von Methoden"),
            std::string::npos)
      << lists;
  // A second item elsewhere in the document must also be numbered 2.
  EXPECT_NE(lists.find("\n\n2. Die Entwicklung und Kommunikation dieser ANWENDUNGS-Standards."),
            std::string::npos);
  // Guards against a count that runs on where the list should have restarted: the item expected as
  // number 2 above must not turn up as number 4.
  EXPECT_EQ(lists.find("4. Die Weiterentwicklung"), std::string::npos);
}

}  // namespace
}  // namespace folivex::testing
