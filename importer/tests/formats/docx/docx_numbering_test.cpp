// Word numbering: level patterns, start values, restarts, overrides, style
// links and their cycles, checked on the numbers and labels paragraphs get.
#include <gtest/gtest.h>

#include "../../package/log_capture.h"
#include "../ooxml_fixture.h"
#include "formats/docx/numbering.h"
#include "package/xml.h"

namespace folivex::formats::docx {
namespace {

// A std::string rather than a plain literal, so that parse() can join it with + to the literals on
// both sides of it.
const std::string kDecl = folivex::testing::kWordNsDecl;

// Keeps both parsed trees alive for as long as a test works with them: read() takes the numbering
// elements out of tree, and styles is built from styles_tree.
struct Parsed {
  package::xml::XmlTree tree;
  package::xml::XmlTree styles_tree;
  StyleMap styles;
};

// Wraps the two fragments in their root elements with the namespace declaration. Both fragments
// must be well-formed XML, because the parse results are dereferenced directly. Leaving out styles
// gives an empty w:styles element, which is enough for tests without style links.
std::unique_ptr<Parsed> parse(const std::string& numbering, const std::string& styles = "") {
  auto t = package::xml::parse_xml("<w:numbering " + kDecl + ">" + numbering + "</w:numbering>");
  auto s = package::xml::parse_xml("<w:styles " + kDecl + ">" + styles + "</w:styles>");
  auto p = std::make_unique<Parsed>(Parsed{std::move(*t), std::move(*s), {}});
  // The map is built from the tree in its final place inside *p, because s has been moved from by
  // now.
  p->styles = build_style_map(p->styles_tree.root());
  return p;
}

ImportResult<NumberingDefinitions> read(const Parsed& p) {
  // The tree's root sits above the document element, so front() is the w:numbering element that
  // parse() wrote. What read_numbering gets are its children, the w:abstractNum and w:num
  // elements.
  return read_numbering(package::xml::element_children(p.tree.root().children()).front().children(),
                        p.styles);
}

// Builds one w:lvl element. An empty fmt or text leaves out the whole element, not just its value.
// The start argument is a complete element, so passing an empty string gives a level with no
// w:start at all. Whatever is in extra follows w:lvlText.
std::string lvl(int ilvl, const std::string& fmt, const std::string& text, const std::string& extra = "",
                const std::string& start = "<w:start w:val=\"1\"/>") {
  return "<w:lvl w:ilvl=\"" + std::to_string(ilvl) + "\">" + start +
         (fmt.empty() ? std::string() : "<w:numFmt w:val=\"" + fmt + "\"/>") +
         (text.empty() ? std::string() : "<w:lvlText w:val=\"" + text + "\"/>") + extra + "</w:lvl>";
}

// Numbers paragraphs at the given levels; "label|number" per paragraph.
std::vector<std::string> run_levels(const NumberingInstance& inst, std::vector<std::uint64_t> levels) {
  // The counters are new in each call, so every call numbers a document of its own and
  // expectations don't depend on earlier calls.
  NumberingCounters counters;
  std::vector<std::string> out;
  for (std::uint64_t l : levels) {
    // The instance id passed is 1 whichever instance inst is. That mixes nothing up, since one
    // call numbers with a single instance; tests that mix instances must call
    // next_paragraph_number with the real ids.
    const auto n = next_paragraph_number(counters, 1, inst, l);
    // A missing label prints as nothing before the bar, so "|3" is number 3 without a label, while
    // "none" is a paragraph that got no number.
    out.push_back(!n ? "none" : (n->label.value_or("") + "|" + std::to_string(n->number)));
  }
  return out;
}

TEST(DocxNumbering, LabelsAndCounters) {
  // Instances 1 and 3 share this definition, and instance 2 uses the other one. The w:lvlRestart
  // of 0 on level 2 keeps that level counting when a higher level moves on.
  auto p = parse("<w:abstractNum w:abstractNumId=\"0\">" + lvl(0, "decimal", "%1.") +
                 lvl(1, "decimal", "%1.%2.") + lvl(2, "decimal", "(%3)", "<w:lvlRestart w:val=\"0\"/>") +
                 "</w:abstractNum>"
                 "<w:abstractNum w:abstractNumId=\"1\">" +
                 lvl(0, "upperRoman", "%1.") + lvl(1, "decimal", "%1.%2", "<w:isLgl/>") +
                 "</w:abstractNum>"
                 "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
                 "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
                 "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"0\"/>"
                 "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"5\"/></w:lvlOverride></w:num>");
  auto defs = read(*p);
  ASSERT_TRUE(defs);
  // The second paragraph at level 0 sends level 1 back to its start, so 1.2. is followed by 2.1.
  // and not 2.3. Level 2 gives (1), then level 0 moves on to 3, and level 2 still continues with
  // (2) because of its w:lvlRestart.
  EXPECT_EQ(run_levels(defs->at(1), {0, 1, 1, 0, 1, 2, 0, 2}),
            (std::vector<std::string>{"|1", "1.1.|1", "1.2.|2", "|2", "2.1.|1", "(1)|1", "|3", "(2)|2"}));
  // Level 0 counts in upper Roman, but w:isLgl makes the level 1 label write every number in
  // decimal: 1.1, not I.1.
  EXPECT_EQ(run_levels(defs->at(2), {0, 1}), (std::vector<std::string>{"|1", "1.1|1"}));
  // The start override belongs to instance 3 alone: it begins at 5, while instance 1 on the same
  // definition begins at 1.
  EXPECT_EQ(run_levels(defs->at(3), {0, 0}), (std::vector<std::string>{"|5", "|6"}));
  // Level 12 is served by level 8, a default bullet level.
  EXPECT_EQ(run_levels(defs->at(1), {12}), (std::vector<std::string>{"|0"}));
}

// Level 0 has no w:start and so gives 0 and then 1. Level 1 starts at 11 to reach the ordinals 11,
// 12 and 13, which take "th" and not "st", "nd" or "rd"; after the next level 0 paragraph it goes
// back to 11, not to 1.
TEST(DocxNumbering, LevelWithoutStartCountsFromZeroAndOrdinals) {
  auto p = parse("<w:abstractNum w:abstractNumId=\"0\">" + lvl(0, "decimal", "%1.", "", "") +
                 lvl(1, "ordinal", "%2", "", "<w:start w:val=\"11\"/>") +
                 "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
  auto defs = read(*p);
  ASSERT_TRUE(defs);
  EXPECT_EQ(run_levels(defs->at(1), {0, 0, 1, 1, 1, 0, 1}),
            (std::vector<std::string>{"|0", "|1", "11th|11", "12th|12", "13th|13", "|2", "11th|11"}));
}

// Instances of one abstract definition share its counters; one with a start
// override restarts them at its first paragraph and begins a new list, which
// the other instances then continue. Another definition counts on its own.
TEST(DocxNumbering, InstancesShareTheirDefinitionsCounters) {
  auto p =
      parse("<w:abstractNum w:abstractNumId=\"0\">" + lvl(0, "decimal", "%1.") + lvl(1, "decimal", "%1.%2.") +
            "</w:abstractNum><w:abstractNum w:abstractNumId=\"1\">" + lvl(0, "decimal", "%1.") +
            "</w:abstractNum>"
            "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
            "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"0\"/>"
            "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"1\"/></w:lvlOverride>"
            "<w:lvlOverride w:ilvl=\"1\"><w:startOverride w:val=\"1\"/></w:lvlOverride></w:num>"
            "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"0\"/>"
            "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"1\"/></w:lvlOverride>"
            "<w:lvlOverride w:ilvl=\"1\"><w:startOverride w:val=\"1\"/></w:lvlOverride></w:num>"
            "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"1\"/></w:num>"
            "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"0\"/></w:num>");
  auto defs = read(*p);
  ASSERT_TRUE(defs);
  NumberingCounters counters;
  std::vector<std::string> numbers;
  std::vector<ListIdentity> lists;
  // Pairs of instance id and level. Instances 1, 2, 3 and 5 share definition 0, and instance 4 has
  // definition 1.
  const std::pair<std::uint64_t, std::uint64_t> paragraphs[] = {
      {1, 0}, {1, 0}, {4, 0}, {5, 0}, {2, 0}, {1, 0}, {2, 0}, {1, 1}, {3, 1}, {1, 1}, {1, 0}};
  for (const auto& [num, level] : paragraphs) {
    const auto n = next_paragraph_number(counters, num, defs->at(num), level);
    ASSERT_TRUE(n);
    // Level 0 yields no label here, so its plain number stands in; level 1 yields labels such as
    // "3.1.". That is why the expected list holds both forms.
    numbers.push_back(n->label.value_or(std::to_string(n->number)));
    lists.push_back(n->list);
  }
  // A restart inside a list (instance 3 at level 1) restarts that level only.
  EXPECT_EQ(numbers,
            (std::vector<std::string>{"1", "2", "1", "3", "1", "2", "3", "3.1.", "3.1.", "3.2.", "4"}));
  EXPECT_EQ(lists[0], lists[1]);
  EXPECT_EQ(lists[0], lists[3]);
  EXPECT_NE(lists[0], lists[2]);
  EXPECT_NE(lists[3], lists[4]);
  // The paragraphs from the sixth on stay in the list that instance 2 began, including the one
  // where instance 3 restarts level 1.
  for (std::size_t i = 5; i < lists.size(); ++i) EXPECT_EQ(lists[i], lists[4]) << i;
}

TEST(DocxNumbering, LevelReaders) {
  // A percent sign with no digit after it is plain text, and so is %0, because levels in a pattern
  // count from 1. The parsed index counts from 0, so %2 becomes 1.
  EXPECT_EQ(parse_level_text("100%"), (std::vector<LabelPiece>{{"100%", std::nullopt}}));
  EXPECT_EQ(parse_level_text("%0"), (std::vector<LabelPiece>{{"%0", std::nullopt}}));
  EXPECT_EQ(parse_level_text("(%2)"),
            (std::vector<LabelPiece>{{"(", std::nullopt}, {"", 1}, {")", std::nullopt}}));
  // Out-of-range values are clamped: -5 becomes 0 and 99999999999 becomes 2147483647, the largest
  // signed 32-bit number. Text that is not a number gives no value, which differs from a start of
  // 0.
  const std::pair<const char*, std::optional<std::int64_t>> starts[] = {
      {"-5", 0}, {"abc", std::nullopt}, {"99999999999", 2147483647}, {"+7", 7}, {"", std::nullopt}};
  for (const auto& [text, want] : starts) EXPECT_EQ(parse_start_value(text), want) << text;
  // The level has a text but no w:numFmt. It is read as a bullet, and the number pattern "%1." is
  // dropped with it.
  auto p = parse("<w:abstractNum w:abstractNumId=\"0\">" + lvl(0, "", "%1.") +
                 "</w:abstractNum>"
                 "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
  auto defs = read(*p);
  ASSERT_TRUE(defs);
  EXPECT_EQ(defs->at(1).levels[0].format, model::kBullet);
  EXPECT_TRUE(defs->at(1).levels[0].pattern.empty());
}

// A bullet that draws nothing marks no item: white space, or the space of
// a symbol font written as its private-use code U+F020. The same code in
// another font, and a symbol font's real bullet, still mark items.
TEST(DocxNumbering, BlankBulletsIncludeASymbolFontsSpace) {
  // An empty font leaves out w:rPr altogether, which tests a level that names no font apart from
  // one that names a font such as Arial.
  auto bullet = [](const std::string& text, const std::string& font) {
    return "<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"" + text + "\"/>" +
           (font.empty() ? std::string()
                         : "<w:rPr><w:rFonts w:ascii=\"" + font + "\" w:hAnsi=\"" + font + "\"/></w:rPr>");
  };
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"\uF020", "Symbol", true}, {"\uF020", "Wingdings", true}, {" ", "", true},
      {"\uF020", "Arial", false}, {"\uF020", "", false},         {"\uF0B7", "Symbol", false},
      {"\u2022", "", false},
  };
  for (const auto& [text, font, blank] : cases) {
    auto p = parse("<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\">" + bullet(text, font) +
                   "</w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>");
    auto defs = read(*p);
    ASSERT_TRUE(defs);
    EXPECT_EQ(defs->at(1).levels[0].blank_bullet, blank) << text << " in " << font;
  }
}

// Word's formats with leading zeros: decimalZero ("01."), and a custom
// format "001, 002, 003, ..." that Word writes in a compatibility branch
// with a decimal fallback. A custom format not understood takes the fallback.
TEST(DocxNumbering, NumbersWithLeadingZeros) {
  // The custom format sits in the choice and plain decimal in the fallback, so the resulting label
  // shows which of the two branches was used.
  auto custom = [](const std::string& format) {
    return "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
           "<mc:Choice Requires=\"w14\"><w:numFmt w:val=\"custom\" w:format=\"" +
           format +
           "\"/></mc:Choice><mc:Fallback><w:numFmt w:val=\"decimal\"/></mc:Fallback></mc:AlternateContent>";
  };
  auto p = parse(
      "<w:abstractNum w:abstractNumId=\"0\">" + lvl(0, "decimalZero", "%1.") + lvl(1, "decimal", "%1.%2.") +
      "</w:abstractNum><w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"9\"/>" +
      custom("001, 002, 003, ...") +
      "<w:lvlText w:val=\"%1)\"/></w:lvl></w:abstractNum>"
      "<w:abstractNum w:abstractNumId=\"2\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>" +
      custom("\u4E00, \u4E8C, \u4E09, ...") +
      "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
      "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
      "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"2\"/></w:num>");
  auto defs = read(*p);
  ASSERT_TRUE(defs);
  // Level 1 writes the level 0 number in level 0's own format, hence 01.1. and not 1.1.
  EXPECT_EQ(run_levels(defs->at(1), {0, 1, 0}), (std::vector<std::string>{"01.|1", "01.1.|1", "02.|2"}));
  // The width of three digits holds as the number grows: 9 gives 009 and 10 gives 010.
  EXPECT_EQ(run_levels(defs->at(2), {0, 0}), (std::vector<std::string>{"009)|9", "010)|10"}));
  // The format spelled in Chinese numerals is not understood, so the decimal fallback applies, and
  // "%1." in decimal at level 0 yields a number without a label.
  EXPECT_EQ(run_levels(defs->at(3), {0}), (std::vector<std::string>{"|1"}));
}

// Every instance resolves its chain of numbering-style links to the
// definition at its end, however long the chain and however many instances
// start on it.
TEST(DocxNumbering, LongStyleLinkChainsEndAtTheirLastDefinition) {
  constexpr int kLinks = 300;
  std::string numbering, styles;
  // Definition k links to style S(k+1), that style names instance k+2, and that instance uses
  // definition k+1. So definition 0 leads through S1 and instance 2 to definition 1, and so on up
  // to definition 300, the only one with a level of its own.
  for (int k = 0; k < kLinks; ++k) {
    numbering += "<w:abstractNum w:abstractNumId=\"" + std::to_string(k) + "\"><w:numStyleLink w:val=\"S" +
                 std::to_string(k + 1) + "\"/></w:abstractNum>";
  }
  numbering += "<w:abstractNum w:abstractNumId=\"" + std::to_string(kLinks) + "\">" +
               lvl(0, "upperRoman", "%1.") + "</w:abstractNum>";
  for (int k = 0; k <= kLinks; ++k) {
    numbering += "<w:num w:numId=\"" + std::to_string(k + 1) + "\"><w:abstractNumId w:val=\"" +
                 std::to_string(k) + "\"/></w:num>";
    // No definition links to S0, so the styles begin at S1.
    if (k > 0) {
      styles += "<w:style w:type=\"numbering\" w:styleId=\"S" + std::to_string(k) +
                "\"><w:pPr><w:numPr><w:numId w:val=\"" + std::to_string(k + 1) +
                "\"/></w:numPr></w:pPr></w:style>";
    }
  }
  auto p = parse(numbering, styles);
  auto defs = read(*p);
  ASSERT_TRUE(defs);
  ASSERT_EQ(defs->size(), static_cast<std::size_t>(kLinks + 1));
  for (const auto& [num_id, inst] : *defs) {
    EXPECT_EQ(inst.levels[0].format, model::kUpperRoman) << num_id;
    // An equal list_key shows that instances resolved to the same definition, not merely to ones
    // with the same format.
    EXPECT_EQ(inst.list_key, defs->at(1).list_key) << num_id;
  }
}

// Ids are compared as text, so "01" does not match "1" although the numbers are equal. The
// instance is dropped and logged, and reading the rest still succeeds.
TEST(DocxNumbering, AbstractIdsAreTextAndUnknownOnesAreDropped) {
  package::testing::LogCapture logs;
  auto p = parse("<w:abstractNum w:abstractNumId=\"1\">" + lvl(0, "decimal", "%1.") +
                 "</w:abstractNum>"
                 "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"01\"/></w:num>");
  auto defs = read(*p);
  ASSERT_TRUE(defs);
  EXPECT_TRUE(defs->empty());
  EXPECT_TRUE(
      logs.has("folivex::formats::docx::numbering", "numbering instance 4 references unknown abstract 01"));
}

// A numbering style link that leads back to a definition on the way is cut
// where it closes: the definition reached last numbers the instance.
TEST(DocxNumbering, StyleLinkLoopIsCutWhereItCloses) {
  package::testing::LogCapture logs;
  // Style L leads to instance 2 and so to definition 7; style M leads to instance 3 and so to
  // definition 9.
  const std::string styles =
      "<w:style w:type=\"numbering\" w:styleId=\"L\"><w:name w:val=\"L\"/><w:pPr><w:numPr><w:numId "
      "w:val=\"2\"/></w:numPr></w:pPr></w:style>"
      "<w:style w:type=\"numbering\" w:styleId=\"M\"><w:name w:val=\"M\"/><w:pPr><w:numPr><w:numId "
      "w:val=\"3\"/></w:numPr></w:pPr></w:style>";
  auto p = parse("<w:abstractNum w:abstractNumId=\"7\">" + lvl(0, "decimal", "%1.") +
                     "<w:numStyleLink w:val=\"L\"/></w:abstractNum>"
                     "<w:abstractNum w:abstractNumId=\"8\"><w:numStyleLink w:val=\"M\"/></w:abstractNum>"
                     "<w:abstractNum w:abstractNumId=\"9\">" +
                     lvl(0, "upperRoman", "%1.") +
                     "<w:numStyleLink w:val=\"L\"/></w:abstractNum>"
                     "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"7\"/></w:num>"
                     "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"9\"/></w:num>"
                     "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"8\"/></w:num>",
                 styles);
  auto defs = read(*p);
  ASSERT_TRUE(defs) << describe_error(defs.error());
  // 7 links to itself; 9 links to 7, which links back to 7; 8 goes 9, 7.
  EXPECT_EQ(defs->at(2).levels[0].format, model::kDecimal);
  // Definition 9 has an upper Roman level of its own, yet the result is decimal: a link is
  // followed even when the definition also holds levels.
  EXPECT_EQ(defs->at(3).levels[0].format, model::kDecimal);
  EXPECT_EQ(defs->at(4).levels[0].format, model::kDecimal);
  EXPECT_EQ(defs->at(2).list_key, defs->at(3).list_key);
  EXPECT_TRUE(logs.has("folivex::formats::docx::numbering", "numbering instance 2 links back to abstract 7"));
}

}  // namespace
}  // namespace folivex::formats::docx
