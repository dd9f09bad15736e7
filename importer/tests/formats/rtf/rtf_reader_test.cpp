/*
 * Checks how RTF becomes Markdown, from single tokens up to whole files that other programs wrote.
 * The lexer and level-text tests call those helpers directly; most of the others pass a source
 * string through markdown(), which reads the RTF, renders the resulting document and hands back
 * either the Markdown or the error as text. Expected output is mostly compared whole, so blank
 * lines and the final line break count, while the larger fixture documents are only searched for
 * telling fragments. Most tests loop over a table of input and wanted output, so a new case is
 * usually one more row.
 */
#include <gtest/gtest.h>

#include "importer/importer.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/rtf/rtf_lexer.h"
#include "formats/rtf/rtf_reader.h"
#include "formats/rtf/rtf_tables.h"
#include "render/markdown/markdown.h"

namespace folivex::testing {
namespace {

using formats::rtf::read_rtf;

// The span only points into the caller's characters, so the string must outlive it. A temporary
// passed straight to markdown() is fine: it lives until the full expression ends, and by then the
// result is a string of its own.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Reading and rendering can each fail, and both failures come back as "ERROR: " and the message.
// That lets a refusal be compared like any other output, and a case that unexpectedly fails shows
// its reason in the mismatch.
std::string markdown(std::string_view rtf) {
  auto doc = read_rtf(bytes_of(rtf));
  if (!doc) return "ERROR: " + describe_error(doc.error());
  auto md = render::markdown::render_markdown(*doc);
  if (!md) return "ERROR: " + describe_error(md.error());
  return *md;
}

// Tokens are taken strictly in order and each next_token() call uses one up, so adding or dropping
// a check shifts all those after it.
TEST(RtfLexer, TokensFollowTheSyntax) {
  // The pieces in turn: "\b0" and a space that only ends the word, the text x, "\li" with a minus
  // that has no digit, a good hex byte, a bad one, three raw bytes, y, a backslash before a line
  // end, and a parameter too large for 32 bits.
  formats::rtf::RtfLexer lx("\\b0 x\\li-y\\'e9\\'g1\\bin3 {x}y\\\r\n\\fi-9999999999 ");
  auto t = lx.next_token();
  EXPECT_EQ(t.name, "b");
  // A written 0 is a value, not the lack of one: "\b0" ends bold where "\b" starts it, so the two
  // must stay distinct. "\li" below has no parameter at all.
  EXPECT_EQ(t.param, 0);
  EXPECT_EQ(lx.next_token().byte, 'x');
  t = lx.next_token();
  EXPECT_EQ(t.name, "li");
  EXPECT_FALSE(t.param);
  // A minus counts as a sign only before a digit. Here y follows it, so it is given back as text.
  EXPECT_EQ(lx.next_token().byte, '-');
  EXPECT_EQ(lx.next_token().byte, 'y');
  t = lx.next_token();
  EXPECT_EQ(t.kind, formats::rtf::TokenKind::HexByte);
  EXPECT_EQ(t.byte, 0xE9);
  // "g1" is no hex number, so the quote, the g and the 1 come out as three plain bytes and nothing
  // is lost.
  EXPECT_EQ(lx.next_token().byte, '\'');
  EXPECT_EQ(lx.next_token().byte, 'g');
  EXPECT_EQ(lx.next_token().byte, '1');
  t = lx.next_token();
  EXPECT_EQ(t.kind, formats::rtf::TokenKind::Binary);
  // The three bytes after the delimiting space are data whatever they are. Were these braces read
  // as syntax, the group depth would be wrong for the rest of the file.
  EXPECT_EQ(t.data, "{x}");
  EXPECT_EQ(lx.next_token().byte, 'y');
  // A backslash right before a line end means the same as "\par". CR and LF together make one
  // break, since the next token is already "\fi".
  EXPECT_EQ(lx.next_token().name, "par");
  t = lx.next_token();
  EXPECT_EQ(t.name, "fi");
  // -9999999999 does not fit, so it stops at the lowest 32-bit value instead of wrapping round to
  // an unrelated indent.
  EXPECT_EQ(t.param, -2147483648);
  EXPECT_EQ(lx.next_token().kind, formats::rtf::TokenKind::End);
}

TEST(RtfLexer, FindsDestinationGroupsWithAndWithoutStar) {
  // Each result is what stands inside the destination group, without its braces, its own control
  // word or the "\*" before it. Both groups are returned, in file order.
  auto groups =
      formats::rtf::find_destination_groups("{\\rtf1{\\fonttbl{\\f0 A;}}{\\*\\fonttbl{\\f1 B;}}}", "fonttbl");
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0], "{\\f0 A;}");
  EXPECT_EQ(groups[1], "{\\f1 B;}");
}

TEST(RtfLevelText, PlaceholdersComeFromTheNumberPositions) {
  // The length is given because the second byte is zero and would end a plain literal there. The
  // leading 4 counts the characters that follow, so the closing semicolon is not part of the text.
  const std::string text("\x04\x00.\x01.;", 6);
  // The positions 1 and 3 count from the character after the length byte. They pick out the bytes
  // 0 and 1, which are levels, while the periods at positions 2 and 4 stay text: four parts in
  // all.
  auto parts = formats::rtf::parse_level_text(text, std::string("\x01\x03", 2), 1252);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_TRUE(parts[0].placeholder);
  EXPECT_EQ(parts[0].level, 0);
  EXPECT_EQ(parts[1].text, ".");
  EXPECT_TRUE(parts[2].placeholder);
  EXPECT_EQ(parts[2].level, 1);
  EXPECT_EQ(parts[3].text, ".");
}

// The input is a plain C string, so it ends at its first zero byte; a case that needs one inside
// has to be built with an explicit length instead.
struct Case {
  const char* name;
  const char* rtf;
  const char* markdown;
};

TEST(RtfReader, ConvertsBodyConstructs) {
  const Case cases[] = {
      {"code page", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", "При\n"},
      {"default code page", "{\\rtf1\\ansi\\ansicpg1252 \\'cf\\'f0\\'e8}", "Ïðè\n"},
      {"font charset", "{\\rtf1{\\fonttbl{\\f1\\fcharset128 X;}}\\f1 \\'82\\'a0}", "\xE3\x81\x82\n"},
      {"mac japanese font", "{\\rtf1\\mac{\\fonttbl\\f0\\fnil\\fcharset78 Hira;}\\f0 \\'82\\'a8\\'93\\'c7}",
       "お読\n"},
      {"mac japanese code page", "{\\rtf1\\mac\\ansicpg10001 \\'82\\'dd\\'82\\'ad}", "みく\n"},
      {"mac cyrillic code page", "{\\rtf1\\mac\\ansicpg10007 \\'8f\\'f0\\'e8}", "При\n"},
      // An ANSI font follows a multi-byte code page, but a byte that is no
      // whole character of it is the font's own.
      {"lone lead byte under an ansi font",
       "{\\rtf1\\ansi\\ansicpg950{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 Copyright \\'a9 2004}",
       "Copyright © 2004\n"},
      {"big5 character under an ansi font",
       "{\\rtf1\\ansi\\ansicpg950{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 \\'a4\\'a4}", "中\n"},
      // Decided character by character: a stray byte beside whole
      // characters changes none of them.
      {"big5 text and a stray byte under an ansi font",
       "{\\rtf1\\ansi\\ansicpg950{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 A \\'a4\\'a4\\'a4\\'e5 \\'a9 B}",
       "A 中文 © B\n"},
      {"big5 pair with an ascii trail beside a stray byte",
       "{\\rtf1\\ansi\\ansicpg950{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 \\'a4@ \\'a9}", "\xE4\xB8\x80 ©\n"},
      {"gbk character under an ansi font",
       "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 \\'d6\\'d0}", "中\n"},
      {"lone lead byte without a font charset", "{\\rtf1\\ansi\\ansicpg950 \\'a9}", "\uFFFD\n"},
      {"uc1 skips one", "{\\rtf1 a\\uc1\\u8364?b}", "a€b\n"},
      {"uc0 skips none", "{\\rtf1 \\uc0\\u8364?}", "€?\n"},
      {"skip hex byte", "{\\rtf1 \\u8364\\'80}", "€\n"},
      {"surrogate pair", "{\\rtf1 \\u-10179?\\u-8704?}", "\xF0\x9F\x98\x80\n"},
      {"second u restarts skip", "{\\rtf1 \\u-10179\\u-8704??}", "\xF0\x9F\x98\x80?\n"},
      {"u in ignorable group", "{\\rtf1 {\\*\\foo \\u8364 x}y}", "y\n"},
      {"literals", "{\\rtf1 a\\tab b\\~c\\_d}", "a b c-d\n"},
      {"destinations skipped",
       "{\\rtf1{\\*\\generator X;}{\\info{\\title T}}{\\header H}{\\colortbl;\\red0;}body}", "body\n"},
      {"bold run", "{\\rtf1 \\b bold\\b0  plain}", "**bold** plain\n"},
      {"paragraphs", "{\\rtf1 one\\par two\\par}", "one\n\ntwo\n"},
      {"heading from style", "{\\rtf1{\\stylesheet{\\s3\\b\\outlinelevel1 Heading 2;}}{\\pard\\s3 x\\par}}",
       "## x\n"},
      {"heading from style name", "{\\rtf1{\\stylesheet{\\s1\\b heading 1;}}{\\pard\\s1 x\\par}}", "# x\n"},
      {"style outline level over name",
       "{\\rtf1{\\stylesheet{\\s1\\outlinelevel2 Heading 1;}}{\\pard\\s1 x\\par}}", "### x\n"},
      {"paragraph outline level over name",
       "{\\rtf1{\\stylesheet{\\s1 Heading 1;}}{\\pard\\s1\\outlinelevel1 x\\par}}", "## x\n"},
      {"name without level",
       "{\\rtf1{\\stylesheet{\\s1 Heading;}{\\s2 heading 10;}}\\pard\\s1 x\\par\\pard\\s2 y\\par}",
       "x\n\ny\n"},
      {"quote style", "{\\rtf1{\\stylesheet{\\s5 Quote;;}}\\pard\\s5 q\\par\\pard after\\par}",
       "> q\n\nafter\n"},
      {"unbalanced", "{\\rtf1 a}}b\\par", "ab\n"},
      {"hyperlink", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"https://x.org/\"}{\\fldrslt see}}\\par}",
       "[see](https://x.org/)\n"},
      {"script hyperlink is its text",
       "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"javascript:alert(4)\"}{\\fldrslt click}}\\par}", "click\n"},
      {"starred field result",
       "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"https://x.org/\"}{\\*\\fldrslt see}}\\par}",
       "[see](https://x.org/)\n"},
      {"starred result in a skipped group",
       "{\\rtf1 {\\header{\\field{\\*\\fldinst PAGE}{\\*\\fldrslt 1}}}x\\par}", "x\n"},
      {"star after white space opens its group", "{\\rtf1 { \\*\\foo skipped}kept\\par}", "kept\n"},
      {"star inside a group marks nothing", "{\\rtf1 {\\b\\*\\cs12 bold} text\\par}", "**bold** text\n"},
      {"footnote", "{\\rtf1 a{\\footnote b}c\\par}", "a[^1]c\n\n[^1]: b\n"},
      {"blank footnote", "{\\rtf1 a{\\footnote   }c\\par}", "ac\n"},
      {"bookmark", "{\\rtf1 {\\*\\bkmkstart intro}x{\\*\\bkmkend intro}\\par}", "x\n"},
      {"bullet list via pn", "{\\rtf1 \\pard\\pnlvlblt a\\par b\\par\\pard c\\par}", "- a\n- b\n\nc\n"},
      {"list text marker", "{\\rtf1 \\pard{\\listtext *}x\\par}", "- \\* x\n"},
      {"legacy decimal from list text", "{\\rtf1 \\pard\\pndec{\\listtext 7.\\tab}a\\par b\\par}",
       "7. a\n8. b\n"},
      // Numbered paragraphs without list tables: a letter that could be a
      // roman numeral goes on as its level does.
      {"letters go on past h", "{\\rtf1 {\\pard h.\\tab eight\\par}{\\pard i.\\tab nine\\par}}",
       "8. eight\n9. nine\n"},
      {"roman numerals from i",
       "{\\rtf1 {\\pard i)\\tab one\\par}{\\pard ii)\\tab two\\par}{\\pard\\li360 a)\\tab sub\\par}}",
       "1. one\n\n2. two\n\n   1. sub\n"},
      {"a number inside the text is no marker", "{\\rtf1 {\\pard Step 1.\\tab go\\par}}", "Step 1. go\n"},
      // A mark whose text a row end or a field took is no marker of what follows.
      {"mark taken by a row end", "{\\rtf 1.\\tab\\row\\page\xff", "|  |\n| --- |\n| 1. |\n\n\u00ff\n"},
      {"mark taken by a cell end", "{\\rtf1 \\intbl 1.\\tab\\cell\\row\\pard Next step\\par}",
       "|  |\n| --- |\n| 1. |\n\nNext step\n"},
      {"mark inside a link",
       "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"https://x.org/\"}{\\fldrslt 1.\\tab see}} more\\par}",
       "[1\\. see](https://x.org/) more\n"},
      {"table", "{\\rtf1 \\trowd\\cellx1000\\cellx2000\\intbl A\\cell B\\cell\\row\\pard after\\par}",
       "|  |  |\n| --- | --- |\n| A | B |\n\nafter\n"},
      {"unterminated last cell", "{\\rtf1 \\trowd\\cellx1000\\cellx2000\\intbl A\\cell B\\row}",
       "|  |  |\n| --- | --- |\n| A | B |\n"},
      {"cell in note ignored", "{\\rtf1 x{\\footnote y\\cell z}\\par}", "x[^1]\n\n[^1]: yz\n"},
      {"inline math", "{\\rtf1 {\\mmath{\\*\\moMath{\\mr x}}}\\par}", "$x$\n"},
      {"display math",
       "{\\rtf1 see{\\mmath{\\*\\moMathPara{\\*\\moMath{\\mr a}}{\\*\\moMath{\\mr b}}}}\\par}",
       "$$\na\n$$\n\n$$\nb\n$$\n"},
      {"png picture", "{\\rtf1 {\\pict\\pngblip 89504e47 0d0a}\\par}", "![](pict/0.png)\n"},
      {"nonshppict ignored", "{\\rtf1 {\\*\\nonshppict{\\pict\\pngblip 00}}x\\par}", "x\n"},
      {"binary count past the end skips its group", "{\\rtf1 a{\\*\\x \\bin4000000000 abc}b\\par}", "ab\n"},
      {"and only its group", "{\\rtf1 a{\\*\\x {q}\\bin999 {z}\\}y}b\\par}", "ab\n"},
      {"binary count past the end of an open group", "{\\rtf1 a\\par{\\bin99 b", "a\n"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the name tells
  // which row it was.
  for (const Case& c : cases) EXPECT_EQ(markdown(c.rtf), c.markdown) << c.name;
}

TEST(RtfReader, ListsFromTheOverrideTable) {
  // Two decimal levels: the first shows its own number, the second its parent's and its own, as in
  // "2.1.". Paragraphs name the override, "\ls1", and the override leads to the list with id 7.
  const std::string header =
      "{\\rtf1{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
      "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}{\\listlevel\\levelnfc0\\levelstartat1"
      "{\\leveltext\\'04\\'00.\\'01.;}{\\levelnumbers\\'01\\'03;}}\\listid7}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}";
  // "\pard" resets the paragraph and with it the list, so B is plain text.
  EXPECT_EQ(markdown(header + "\\pard\\ls1\\ilvl0 A\\par\\pard B\\par}"), "1. A\n\nB\n");
  // "\par" alone keeps the list, so b to d need only a level change. The item c is the first under
  // item 2 and is labelled "2.1."; Markdown has no such marker, so the label becomes text in a
  // bullet item. Back on the first level the count goes on with 3.
  EXPECT_EQ(markdown(header + "\\pard\\ls1 a\\par b\\par\\ilvl1 c\\par\\ilvl0 d\\par}"),
            "1. a\n\n2. b\n\n   - 2.1. c\n\n3. d\n");
  // "\ls5" is not in the override table. The paragraph still counts as a list item, with a bullet
  // because no number format is known.
  EXPECT_EQ(markdown(header + "\\pard\\ls5 a\\par}"), "- a\n");
}

// A paragraph of a list level whose bullet is blank, or of no list, right
// after an item and indented as far as its text is more of that item; code
// there stays code. Real bullets stay items; a blank-bulleted paragraph
// indented less than the item's text, or with no item before it, is a
// paragraph of its own.
TEST(RtfReader, UnmarkedParagraphsGoOnWithTheItemBefore) {
  // Three lists that differ only in their mark: "\ls1" draws a real bullet, "\ls2" a space, and
  // "\ls3" has an empty level text. Style 1 makes code and style 2 a quote. The outer group stays
  // open here; each use adds the closing brace.
  const std::string header =
      "{\\rtf1{\\stylesheet{\\s1 Source Code;}{\\s2 Quote;}}{\\*\\listtable"
      "{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 "
      "?;}{\\levelnumbers;}}\\listid1}"
      "{\\list\\listtemplateid2{\\listlevel\\levelnfc23{\\leveltext\\'01\\u32 ?;}{\\levelnumbers;}}\\listid2}"
      "{\\list\\listtemplateid3{\\listlevel\\levelnfc255{\\leveltext\\'00;}{\\levelnumbers;}}\\listid3}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
      "{\\listoverride\\listid2\\listoverridecount0\\ls2}{\\listoverride\\listid3\\listoverridecount0\\ls3}}";
  // The item's text starts at 720 and its first line hangs 360 to the left for the bullet. The
  // cases below are measured against the 720.
  const std::string item = "\\pard\\ls1\\li720\\fi-360 a\\par";
  // Neighbouring code paragraphs share one fence, with "\line" as a line break inside it. In the
  // "deep" case the last paragraph is indented 720, short of the nested item's 1440 but level with
  // the outer one's text, so it goes on with the outer item.
  const std::pair<const char*, const char*> cases[] = {
      {"\\pard\\ls2\\li720 more\\par\\pard\\ls1\\li720 b\\par", "- a\n\n  more\n\n- b\n"},
      {"\\pard\\s1\\ls2\\li720 x = 1\\line     y\\par\\pard\\s1\\ls2\\li720 z\\par",
       "- a\n\n  ```\n  x = 1\n      y\n  z\n  ```\n"},
      {"\\pard\\ls3\\li720 none\\par", "- a\n\n  none\n"},
      {"\\pard\\s2\\ls2\\li720 q1\\par\\pard\\s2\\li720 q2\\par", "- a\n\n  > q1\n  >\n  > q2\n"},
      {"\\pard\\li720 plain\\par\\pard\\li720\\s1 code\\par", "- a\n\n  plain\n\n  ```\n  code\n  ```\n"},
      {"\\pard\\ls1\\ilvl1\\li1440 deep\\par\\pard\\li720 outer\\par", "- a\n\n  - deep\n\n  outer\n"},
      // The negatives: indented less than the item's text, not indented, a real bullet.
      {"\\pard\\ls2\\li360 less\\par", "- a\n\nless\n"},
      {"\\pard after\\par", "- a\n\nafter\n"},
      {"\\pard\\ls1\\li720 b\\par", "- a\n- b\n"},
  };
  for (const auto& [rest, want] : cases) EXPECT_EQ(markdown(header + item + rest + "}"), want) << rest;
  EXPECT_EQ(markdown(header + "\\pard\\ls2\\li720 alone\\par}"), "alone\n");
}

// A list level's bullet written as a control word ("\bullet", "\endash")
// or a control symbol draws a mark as a byte or "\u" bullet does; only
// white space is blank.
TEST(RtfReader, BulletsWrittenAsControlWordsMarkItems) {
  // The level text announces one character and the given bullet supplies it. Two paragraphs are
  // used because the result then differs clearly: adjacent items when the mark counts, separate
  // paragraphs when it is blank.
  auto doc = [](const std::string& bullet) {
    return "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01" + bullet +
           ";}{\\levelnumbers;}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
           "\\pard\\ls1 a\\par\\pard\\ls1 b\\par}";
  };
  const std::pair<const char*, const char*> cases[] = {
      {"\\bullet ", "- a\n- b\n"}, {"\\endash ", "- a\n- b\n"}, {"\\_", "- a\n- b\n"},
      {"\\tab ", "a\n\nb\n"},      {"\\~", "a\n\nb\n"},
  };
  for (const auto& [bullet, want] : cases) EXPECT_EQ(markdown(doc(bullet)), want) << bullet;
}

// The older paragraph numbering: a "{\*\pn ...}" group numbers the paragraph
// it stands in, by its list text or else from its start, in its style.
TEST(RtfReader, OlderParagraphNumbering) {
  // In the first row the list text sets the start at 7, and the second group, having none, counts
  // on to 8. In the second row "\pnstart3" sets the start, b carries the numbering on after a
  // plain "\par", and the capital roman style is written with decimal numbers.
  const std::pair<const char*, const char*> cases[] = {
      {"{\\rtf1\\pard{\\pntext 7.\\tab}{\\*\\pn\\pnlvlbody\\pndec}a\\par{\\*\\pn\\pnlvlbody\\pndec}b\\par}",
       "7. a\n8. b\n"},
      {"{\\rtf1\\pard{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart3}a\\par b\\par}", "3. a\n4. b\n"},
      {"{\\rtf1\\pard{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}a\\par}", "- a\n"},
      // Paragraph properties: "pard" ends the numbering.
      {"{\\rtf1\\pard{\\*\\pn\\pnlvlbody\\pndec}a\\par\\pard b\\par}", "1. a\n\nb\n"},
      // Section numbering ("pnseclvl") numbers no paragraph.
      {"{\\rtf1{\\*\\pnseclvl1\\pnucrm\\pnstart1{\\pntxta .}}\\pard a\\par}", "a\n"},
  };
  for (const auto& [rtf, want] : cases) EXPECT_EQ(markdown(rtf), want) << rtf;
}

// The opening word must be complete and in lower case. A bare "{\rtf" does pass as RTF and is
// reported as a damaged file instead, as NoTextIsAnEmptyDocument expects.
TEST(RtfReader, RefusesWhatIsNotRtf) {
  EXPECT_EQ(markdown("{\\RTF1 x}"), "ERROR: malformed document: not an RTF file");
  EXPECT_EQ(markdown("{\\rt"), "ERROR: malformed document: not an RTF file");
}

// Complex-script bold and italic style right-to-left letters only; Latin
// text under them keeps its own.
TEST(RtfReader, ComplexScriptEmphasisStylesRightToLeftText) {
  const std::pair<const char*, const char*> cases[] = {
      {"{\\rtf1 {\\rtlch\\ab \\u1502?\\u1493? x}}", "**\u05de\u05d5** x\n"},
      {"{\\rtf1 {\\rtlch\\ai \\u1502?\\u1493?}}", "*\u05de\u05d5*\n"},
      {"{\\rtf1 {\\rtlch\\ab \\ltrch latin}}", "latin\n"},
      {"{\\rtf1 {\\ab\\plain \\u1502?}}", "\u05de\n"},
      {"{\\rtf1 {\\ab0 \\b \\u1502?}}", "**\u05de**\n"},
      // Through the style sheet, the style a paragraph's is based on too.
      {"{\\rtf1{\\stylesheet{\\s1\\ab RtlBold;}{\\s2\\sbasedon1 Derived;}}\\pard\\s2 \\u1502? x\\par}",
       "**\u05de** x\n"},
      {"{\\rtf1{\\stylesheet{\\s1\\ai RtlItalic;}}\\pard\\s1 {\\ai0 \\u1502?}\\u1493?\\par}",
       "\u05de*\u05d5*\n"},
      // Characters written one "\u" at a time: the stretch goes on over the
      // comma and space between its words.
      {"{\\rtf1 {\\rtlch\\ab \\u1502?\\u1548? \\u1493?} x}", "**\u05de\u060c \u05d5** x\n"},
      // The associated bold of double-byte text ("\dbch\ab") styles it; set
      // for right-to-left text, it does not.
      {"{\\rtf1 {\\rtlch\\ab \\ltrch\\dbch\\ab\\dbch \\u20013?\\u25991?} x}", "**\u4e2d\u6587** x\n"},
      {"{\\rtf1 {\\rtlch\\ab \\ltrch\\dbch \\u20013?}}", "\u4e2d\n"},
      {"{\\rtf1 {\\dbch\\ab \\loch latin}}", "latin\n"},
      {"{\\rtf1 {\\dbch\\ab\\plain \\u20013?}}", "\u4e2d\n"},
  };
  for (const auto& [rtf, want] : cases) EXPECT_EQ(markdown(rtf), want) << rtf;
}

// Nothing to show is said as an empty file says it; a file cut off before
// its text says so too. A file with text keeps it, closed or not.
TEST(RtfReader, NoTextIsAnEmptyDocument) {
  // What tells the two messages apart is the end of the input: with its groups closed a file
  // without text is merely empty, while one that stops inside a group counts as cut off.
  const std::string cut = "ERROR: document is empty: the file is damaged: it ends before its text";
  const std::pair<std::string, std::string> cases[] = {
      {"{\\rtf1 }", "ERROR: document is empty"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\par}", "ERROR: document is empty"},
      {"{\\rtf", cut},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 Ari", cut},
      {"{\\rtf1 text cut", "text cut\n"},
  };
  for (const auto& [rtf, want] : cases) {
    // This goes through the importer's entry point for bytes, with the format stated, rather than
    // through markdown(), so the messages compared are those a caller of the importer gets.
    auto md = to_markdown_bytes(bytes_of(rtf), static_cast<uint8_t>(InputFormat::Rtf));
    EXPECT_EQ(md ? *md : "ERROR: " + describe_error(md.error()), want) << rtf;
  }
}

// Groups nested this deep would exhaust the stack if each one cost a recursive call, so the depth
// of the input must not become the depth of the calls.
TEST(RtfReader, DeepNestingIsFlattened) {
  std::string rtf = "{\\rtf1 ";
  for (int i = 0; i < 200000; ++i) rtf += "{\\b ";
  rtf += "deep";
  for (int i = 0; i < 200000; ++i) rtf += "}";
  rtf += " after\\par}";
  // The repeated bold gives one pair of markers, and " after" is plain: closing the groups still
  // restores the state from before the first of them.
  EXPECT_EQ(markdown(rtf), "**deep** after\n");
  std::string math = "{\\rtf1 {\\mmath{\\*\\moMath";
  for (int i = 0; i < 50000; ++i) math += "{\\md ";
  math += "x";
  for (int i = 0; i < 50000; ++i) math += "}";
  math += "}}\\par}";
  // Searching backwards from position 0 can match only at the very start, so this asks just that
  // the result is no error. How the deeply nested formula is written is left open.
  EXPECT_EQ(markdown(math).rfind("ERROR", 0), std::string::npos);
}

// Binary mode keeps line ends and raw bytes as they are stored. A file that cannot be opened gives
// an empty string, not an error, which is why tests that search the output first assert that it is
// not empty.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(OSTREL_IMPORTER_SOURCE_DIR) + "/tests/formats/rtf/data/" + name,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(RtfReader, ReadsAnAbiWordDocument) {
  const std::string rtf = fixture("abiword.rtf");
  ASSERT_FALSE(rtf.empty());
  const std::string md = markdown(rtf);
  // Adds the whole Markdown to any failure below, since a missing fragment alone says little about
  // what came out.
  SCOPED_TRACE(md);
  for (const char* want : {"# Survey", "See the [survey page](https://example.org/survey).",
                           "Answers were **collected** in May."}) {
    EXPECT_NE(md.find(want), std::string::npos) << want;
  }
}

TEST(RtfReader, ReadsALibreOfficeDocument) {
  const std::string rtf = fixture("libreoffice.rtf");
  ASSERT_FALSE(rtf.empty());
  const std::string md = markdown(rtf);
  SCOPED_TRACE(md);
  // Each fragment is searched for from the start, so this proves presence but not order.
  for (const char* want : {"# Top heading", "## Second level", "### Third level", "**bold**", "*italic*",
                           "[link](https://example.com/page)", "Привет мир", "漢字のテキスト", "1. One",
                           "| **Name** | **Value** |", "| Merged |  |", "Merged"}) {
    EXPECT_NE(md.find(want), std::string::npos) << want;
  }
  // The font name belongs to the font table; finding it here would mean that a skipped destination
  // leaked into the text.
  EXPECT_EQ(md.find("Times New Roman"), std::string::npos);
}

// A list level whose bullet is the control word "\bullet"; and numbering
// by the older "pn" words, as a document library's test file has it.
TEST(RtfReader, ReadsBulletWordsAndOlderNumbering) {
  EXPECT_EQ(markdown(fixture("bullet-control-word.rtf")),
            "Before the list.\n\n- First item.\n- Second item.\n\nAfter.\n");
  EXPECT_EQ(markdown(fixture("pn-numbering.rtf")), "1. First item\n2. Second item\n");
}

TEST(RtfReader, ReadsAMacTextEditDocument) {
  // Mac OS Japanese (code page 10001, font character set 78) is Shift_JIS.
  EXPECT_EQ(markdown(fixture("textedit-mac-japanese.rtf")), "**お読みください**\n");
}

TEST(RtfReader, AnOverlongBinaryCountLosesOnlyItsGroup) {
  std::string rtf = fixture("libreoffice.rtf");
  // The group goes in directly before the heading's words. If the fixture ever lost them, the
  // assertion stops the test before insert() throws on an invalid position.
  const size_t at = rtf.find("Second level}");
  ASSERT_NE(at, std::string::npos);
  // The count runs far past the end of the file. Taken literally it would swallow everything after
  // it, so the reader has to fall back to the brace that closes this group.
  rtf.insert(at, "{\\*\\x \\bin4000000000 lost}");
  const std::string md = markdown(rtf);
  SCOPED_TRACE(md);
  // The heading stands right after the broken group and the other two come later in the document,
  // so together they show that reading went on normally.
  for (const char* want : {"## Second level", "### Third level", "| **Name** | **Value** |"})
    EXPECT_NE(md.find(want), std::string::npos) << want;
  EXPECT_EQ(md.find("lost"), std::string::npos);
}

}  // namespace
}  // namespace folivex::testing
