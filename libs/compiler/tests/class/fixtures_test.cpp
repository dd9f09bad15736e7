// Real class diagrams under data/: each compiles to well-formed SVG that
// holds every class name and member, with no two class boxes overlapping.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../diagram_fixtures.h"
#include "compiler/compiler.h"
#include "diagrams/class/class.h"
#include "svg/output.h"

namespace orvane::diagrams::classes {
namespace {

using testing::Box;

std::vector<Box> class_boxes(const std::string& svg) {
  static const std::regex re(
      "<g class=\"orvane-node orvane-class[^\"]*\" data-id=\"[^\"]*\" "
      "transform=\"translate\\(([-0-9.]+),([-0-9.]+)\\)"
      "\">(?:<a [^>]*>)?(?:<title>[^<]*</title>)?<rect x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" width=\"([0-9.]+)\" "
      "height=\"([0-9.]+)\"");
  std::vector<Box> out;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator(); ++it) {
    const double cx = std::stod((*it)[1]), cy = std::stod((*it)[2]);
    const double x = cx + std::stod((*it)[3]), y = cy + std::stod((*it)[4]);
    out.push_back({x, y, x + std::stod((*it)[5]), y + std::stod((*it)[6])});
  }
  return out;
}

TEST(ClassFixtures, CompileToCompleteNonOverlappingSvg) {
  const std::vector<std::filesystem::path> files = testing::fixture_files("class");
  ASSERT_GE(files.size(), 3u);
  for (const auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    const std::string src = testing::read_file(f.string());
    auto r = compile_diagram(src, "{}", 0);
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(r->kind, "class");
    testing::expect_well_formed_svg(r->svg);

    // Names and member rows as the model reads them; the body starts after
    // the front matter, which the compile entry strips.
    const std::size_t start = src.find("classDiagram");
    auto model = parse_class_source(src.substr(start), std::nullopt);
    ASSERT_TRUE(model.has_value());
    ASSERT_FALSE(model->classes.empty());
    for (const ClassNode& c : model->classes) {
      EXPECT_NE(r->svg.find(svg::escape_xml_text(c.label)), std::string::npos) << c.label;
      for (const auto* rows : {&c.attributes, &c.methods})
        for (const ClassMember& m : *rows) {
          const std::string shown = svg::escape_xml_text(member_display(m, 14).text);
          EXPECT_NE(r->svg.find(">" + shown + "<"), std::string::npos) << shown;
        }
    }
    const std::vector<Box> boxes = class_boxes(r->svg);
    EXPECT_EQ(boxes.size(), model->classes.size());
    testing::expect_no_overlap(boxes, "boxes");
  }
}

}  // namespace
}  // namespace orvane::diagrams::classes
