/*
 * Compiles small architecture diagrams and checks the resulting SVG by its geometry, not by its
 * exact text. One helper reads service boxes and edge paths out of the markup with regular
 * expressions. The tests then measure those paths against boxes that they must not enter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../svg_geometry.h"
#include "compiler/compiler.h"

namespace orvane::diagrams::architecture {
namespace {

using namespace orvane::testing;

struct Drawing {
  std::map<std::string, Box> services;
  std::vector<std::pair<std::string, std::string>> edges;  // id, path data
  std::string svg;
};

Drawing draw(std::string_view src) {
  auto out = compile_diagram(src, "{}", 0);
  // EXPECT, not ASSERT: a fatal assertion can only be used in a function returning void. A failed
  // compile therefore yields an empty drawing.
  EXPECT_TRUE(out.has_value());
  Drawing d;
  if (!out) return d;
  d.svg = out->svg;
  static const std::regex service(
      "orvane-service\" data-id=\"([a-z]+)\" transform=\"translate\\(([-0-9.e]+),([-0-9.e]+)\\)\">(<rect "
      "[^>]*>)");
  for (auto it = std::sregex_iterator(d.svg.begin(), d.svg.end(), service); it != std::sregex_iterator();
       ++it)
    d.services[(*it)[1]] = rect_box((*it)[4], std::stod((*it)[2]), std::stod((*it)[3]));
  // Both ends must be plain lower-case words, so an id splits at its single hyphen: "c-e" gives c
  // and e.
  static const std::regex edge("class=\"orvane-edge\" data-id=\"([a-z]+-[a-z]+)\"><path d=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(d.svg.begin(), d.svg.end(), edge); it != std::sregex_iterator(); ++it)
    d.edges.push_back({(*it)[1], (*it)[2]});
  return d;
}

TEST(ArchitectureGeometry, LinesGoRoundTheServicesBetweenTheirEnds) {
  // Gamma's line down to E would run through F, in the row between them.
  const Drawing d = draw(
      "architecture-beta\nservice a(server)[Alpha]\nservice b(server)[Beta]\nservice c(server)[Gamma]\n"
      "service d(disk)[D]\nservice e(disk)[E]\nservice f(disk)[F]\na:R -- L:b\nb:R -- L:c\na:B -- T:d\n"
      "b:B -- T:f\nc:B -- T:e\nd:R -- L:e\na:T -- T:c\n");
  // Exact counts come first, since a regex that stopped matching would leave the loops below with
  // nothing to check.
  ASSERT_EQ(d.services.size(), 6u);
  ASSERT_EQ(d.edges.size(), 7u);
  for (const auto& [id, path] : d.edges)
    for (const auto& [name, box] : d.services)
      if (id.substr(0, id.find('-')) != name && id.substr(id.find('-') + 1) != name) {
        // The box is shrunk by 1 so that a path touching the outline does not count as entering.
        EXPECT_FALSE(path_enters(path, box.shrunk(1))) << id << " through " << name;
      }
}

TEST(ArchitectureGeometry, LoopsStayOutOfTheGroupTitle) {
  const Drawing d = draw(
      "architecture-beta\ngroup cloud(cloud)[Web cloud]\nservice a(server)[Alpha] in cloud\n"
      "service b(server)[Beta] in cloud\nservice c(server)[Gamma] in cloud\na:R -- L:b\nb:R -- L:c\n"
      "a:T -- T:c\na:B -- B:c\n");
  const std::string title = tags(d.svg, "text").at(0);
  ASSERT_NE(title.find("orvane-cluster-label"), std::string::npos);
  const double baseline = attr_number(title, "y");
  const Box group = rect_box(tags(d.svg, "rect").at(0));
  // The band of the header: from the group's top to just below the title.
  const Box band{group.left, group.top, group.right, baseline + 6};
  // Only level pieces longer than 1 are tested, so an upright line may still cross the band.
  for (const auto& [id, path] : d.edges)
    for (const auto& line : path_polylines(path))
      for (std::size_t k = 0; k + 1 < line.size(); ++k)
        if (std::fabs(line[k].y - line[k + 1].y) < 0.01 && std::fabs(line[k].x - line[k + 1].x) > 1) {
          EXPECT_FALSE(segment_enters(line[k], line[k + 1], band)) << id << " runs along the title";
        }
}

}  // namespace
}  // namespace orvane::diagrams::architecture
