// Word property readers and the style chain: toggles, counts, inherited
// run flags and basedOn cycles cut where they close.
#include <gtest/gtest.h>

#include "../ooxml_fixture.h"
#include "formats/docx/styles.h"
#include "package/xml.h"

namespace folivex::formats::docx {
namespace {

package::xml::XmlTree parse(const std::string& inner) {
  return std::move(
      *package::xml::parse_xml("<w:x " + std::string(testing::kWordNsDecl) + ">" + inner + "</w:x>"));
}
package::xml::XmlNode top(const package::xml::XmlTree& t) {
  return package::xml::element_children(t.root().children()).front();
}

TEST(DocxStyles, TogglesAndCounts) {
  const std::pair<const char*, model::TriState> toggles[] = {{"<w:b/>", model::kOn},
                                                             {"<w:b w:val=\"0\"/>", model::kOff},
                                                             {"<w:b w:val=\"on\"/>", model::kOn},
                                                             {"<w:b w:val=\"none\"/>", model::kOff},
                                                             {"<w:i/>", model::kUnset}};
  for (const auto& [xml, want] : toggles) {
    const auto t = parse(xml);
    EXPECT_EQ(read_toggle(top(t).children(), "b"), want) << xml;
  }
  const std::pair<const char*, std::uint64_t> counts[] = {
      {"<w:gridBefore w:val=\"5000\"/>", 1000}, {"<w:gridBefore w:val=\"-1\"/>", 0},
      {"<w:gridBefore w:val=\"+3\"/>", 3},      {"<w:gridBefore/>", 0},
      {"<w:gridAfter w:val=\"2\"/>", 0},        {"<w:gridBefore w:val=\"99999999999999999999\"/>", 0}};
  for (const auto& [xml, want] : counts) {
    const auto t = parse(xml);
    EXPECT_EQ(read_count_value(top(t), "gridBefore"), want) << xml;
  }
}

TEST(DocxStyles, ChainFlagsAndCycles) {
  const auto t = parse(
      "<w:styles>"
      "<w:style w:styleId=\"Base\"><w:rPr><w:b/><w:strike w:val=\"0\"/><w:dstrike/></w:rPr></w:style>"
      "<w:style w:styleId=\"Again\"><w:basedOn w:val=\"Base\"/><w:rPr><w:b/><w:i/></w:rPr></w:style>"
      "<w:style w:styleId=\"Off\"><w:basedOn w:val=\"Base\"/><w:rPr><w:b w:val=\"0\"/></w:rPr></w:style>"
      "<w:style w:styleId=\"Self\"><w:basedOn w:val=\"Self\"/><w:rPr><w:i/></w:rPr></w:style>"
      "<w:style w:styleId=\"R1\"><w:basedOn w:val=\"R2\"/></w:style>"
      "<w:style w:styleId=\"R2\"><w:basedOn w:val=\"R3\"/><w:rPr><w:b/></w:rPr></w:style>"
      "<w:style w:styleId=\"R3\"><w:basedOn w:val=\"R1\"/><w:rPr><w:b w:val=\"0\"/><w:i/></w:rPr></w:style>"
      "<w:style w:styleId=\"Dangling\"><w:basedOn w:val=\"Nowhere\"/><w:rPr><w:i/></w:rPr></w:style>"
      "</w:styles>");
  const StyleMap map = build_style_map(top(t));
  EXPECT_EQ(resolve_style_flags(map, "Base").value(), (StyleFlags{true, false, true}));
  EXPECT_EQ(resolve_style_flags(map, "Again").value(), (StyleFlags{true, true, true}));
  EXPECT_EQ(resolve_style_flags(map, "Off").value(), (StyleFlags{false, false, true}));
  EXPECT_EQ(resolve_style_flags(map, "Dangling").value(), (StyleFlags{false, true, false}));
  EXPECT_EQ(resolve_style_flags(map, "Missing").value(), StyleFlags{});
  // A cycle is cut where it closes: a style based on itself has no base, a
  // ring of three is read from the style asked for round to the one before it.
  EXPECT_EQ(resolve_style_flags(map, "Self").value(), (StyleFlags{false, true, false}));
  EXPECT_EQ(resolve_style_flags(map, "R1").value(), (StyleFlags{true, true, false}));
  EXPECT_EQ(resolve_style_flags(map, "R3").value(), (StyleFlags{false, true, false}));
}

TEST(DocxStyles, RelatedPartsFallBackNextToTheMainPart) {
  package::relationships::RelationshipMap rels;
  EXPECT_EQ(load_docx_related_parts(rels, "word/document.xml", kStylesRel, "styles.xml"), "word/styles.xml");
  rels["rId9"] = {"../custom/st.xml", std::string(kStylesRel), false};
  EXPECT_EQ(load_docx_related_parts(rels, "word/document.xml", kStylesRel, "styles.xml"), "custom/st.xml");
  rels["rId9"] = {"%2e%2e/x.xml", std::string(kStylesRel), false};
  EXPECT_EQ(load_docx_related_parts(rels, "word/document.xml", kStylesRel, "styles.xml"), "word/styles.xml");
}

}  // namespace
}  // namespace folivex::formats::docx
