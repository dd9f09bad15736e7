// DrawingML level styles: bullet kinds, number schemes, start values, run
// flags, placeholder matching and the inheritance order.
#include <gtest/gtest.h>

#include "formats/drawingml/text.h"
#include "package/xml.h"

namespace folivex::formats::drawingml {
namespace {

const std::string kA = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";

LevelStyle style_of(const std::string& children) {
  auto t = package::xml::parse_xml("<a:pPr " + kA + ">" + children + "</a:pPr>");
  return read_level_style(package::xml::element_children(t->root().children()).front().children());
}

TEST(LevelStyles, BulletsAndNumbers) {
  struct Case {
    std::string xml;
    std::uint8_t bullet, number_style, punctuation;
    std::uint64_t start;
  };
  const std::vector<Case> cases = {
      {"<a:buChar char=\"x\"/><a:buNone/>", kBulletNone, 0, 0, 0},
      {"<a:buChar char=\"x\"/><a:buAutoNum type=\"arabicPeriod\"/>", kBulletAuto, model::kDecimal, kPeriod,
       1},
      {"<a:buAutoNum type=\"arabicParenBoth\"/>", kBulletAuto, model::kDecimal, kParenBoth, 1},
      {"<a:buAutoNum type=\"alphaUcPeriod\" startAt=\"+7\"/>", kBulletAuto, model::kUpperLetter, kPeriod, 7},
      {"<a:buAutoNum type=\"romanLcParenR\" startAt=\"40000\"/>", kBulletAuto, model::kLowerRoman,
       kParenRight, 32767},
      {"<a:buAutoNum type=\"alphaLc\" startAt=\"0\"/>", kBulletAuto, model::kLowerLetter, kPeriod, 1},
      {"<a:buAutoNum type=\"alphaU\"/>", kBulletAuto, model::kDecimal, kPeriod, 1},
      {"<a:buAutoNum type=\"hebrew2Minus\" startAt=\"-3\"/>", kBulletAuto, model::kDecimal, kPeriod, 1},
      {"<a:buAutoNum type=\"arabicPlain\" startAt=\"12a\"/>", kBulletAuto, model::kDecimal, kPlain, 1},
      {"<a:buFont typeface=\"x\"/>", kBulletUnspecified, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const LevelStyle s = style_of(c.xml);
    EXPECT_EQ(s.bullet, c.bullet) << c.xml;
    EXPECT_EQ(s.number_style, c.number_style) << c.xml;
    EXPECT_EQ(s.punctuation, c.punctuation) << c.xml;
    EXPECT_EQ(s.start, c.start) << c.xml;
  }
}

TEST(LevelStyles, RunFlags) {
  const std::pair<const char*, model::TriState> cases[] = {
      {"b=\"true\"", model::kOn}, {"b=\"on\"", model::kOn},     {"b=\"1\"", model::kOn},
      {"b=\"yes\"", model::kOff}, {"b=\"false\"", model::kOff}, {"", model::kUnset}};
  for (const auto& [attr, want] : cases) {
    EXPECT_EQ(style_of(std::string("<a:defRPr ") + attr + "/>").bold, want) << attr;
  }
  EXPECT_EQ(style_of("<a:defRPr strike=\"noStrike\"/>").strike, model::kOff);
  EXPECT_EQ(style_of("<a:defRPr strike=\"dblStrike\"/>").strike, model::kOn);
}

TEST(LevelStyles, PlaceholderMatching) {
  std::vector<PlaceholderStyle> layout = {{"title", std::nullopt, {}}, {"body", std::string("1"), {}}};
  EXPECT_EQ(find_placeholder(layout, "obj", std::nullopt), &layout[1]);
  EXPECT_EQ(find_placeholder(layout, "ctrTitle", std::nullopt), &layout[0]);
  EXPECT_EQ(find_placeholder(layout, "body", std::string("9")), &layout[1]);
  std::vector<PlaceholderStyle> bodies_only = {{"body", std::nullopt, {}}};
  EXPECT_EQ(find_placeholder(bodies_only, "title", std::nullopt), nullptr);
}

TEST(LevelStyles, InheritanceOrder) {
  LevelStyles defaults{};
  defaults[8].bold = model::kOn;
  MasterStyles master;
  master.body_style[0].bullet = kBulletChar;
  master.other_style[0].italic = model::kOn;
  LayoutStyles layout;
  PlaceholderStyle body{"body", std::nullopt, {}};
  body.levels[0].bullet = kBulletAuto;
  body.levels[0].number_style = model::kDecimal;
  body.levels[0].start = 3;
  layout.placeholders.push_back(body);
  SlideContext ctx;
  ctx.default_styles = &defaults;
  ctx.master = &master;
  ctx.layout = &layout;
  const LevelStyles none{};
  PlaceholderRef ph;
  // The layout's placeholder replaces the master's bullet part.
  EXPECT_EQ(resolve_level_style(ctx, &ph, none, 0).bullet, kBulletAuto);
  EXPECT_EQ(resolve_level_style(ctx, &ph, none, 0).start, 3u);
  // No placeholder: the master's other style; levels above 8 use level 8.
  EXPECT_EQ(resolve_level_style(ctx, nullptr, none, 0).italic, model::kOn);
  EXPECT_EQ(resolve_level_style(ctx, nullptr, none, 12).bold, model::kOn);
  // Flags alone leave the bullet part as it was.
  LevelStyle flags_only;
  flags_only.bold = model::kOff;
  const LevelStyle merged = merge_level_style(resolve_level_style(ctx, &ph, none, 0), flags_only);
  EXPECT_EQ(merged.bullet, kBulletAuto);
  EXPECT_EQ(merged.bold, model::kOff);
}

}  // namespace
}  // namespace folivex::formats::drawingml
