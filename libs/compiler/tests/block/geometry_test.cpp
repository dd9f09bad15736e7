#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "../svg_geometry.h"
#include "compiler/compiler.h"

namespace orvane::diagrams::block {
namespace {

using namespace orvane::testing;

// The block example of the page of every kind.
constexpr std::string_view kExample =
    "block-beta\ncolumns 3\nweb[\"Web app\"] api[\"API gateway\"]:2\nblock:backend[\"Backend\"]\n  columns "
    "2\n"
    "  db[(\"Orders DB\")] cache((\"Cache\"))\nend\nspace\nnext<[\"Deploy\"]>(right)\nweb --> api\n"
    "api -- \"routes\" --> db\ndb -.-> cache\napi ==> next\n";

struct Drawing {
  std::map<std::string, Box> nodes;  // drawn outline's box
  std::map<std::string, std::string> paths;
  Box backend, backend_title, canvas;
};

Drawing draw() {
  auto out = compile_diagram(kExample, "{}", 0);
  EXPECT_TRUE(out.has_value());
  Drawing d;
  if (!out) return d;
  const std::string& svg = out->svg;
  d.canvas = {0, 0, attr_number(tags(svg, "svg").front(), "width"),
              attr_number(tags(svg, "svg").front(), "height")};
  static const std::regex node(
      "data-id=\"([a-z]+)\" transform=\"translate\\(([-0-9.e]+),([-0-9.e]+)\\)\">(<[a-z]+ [^>]*>)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), node); it != std::sregex_iterator(); ++it) {
    const std::string shape = (*it)[4];
    const double x = std::stod((*it)[2]), y = std::stod((*it)[3]);
    if (shape.starts_with("<circle")) {
      const double r = attr_number(shape, "r");
      d.nodes[(*it)[1]] = {x - r, y - r, x + r, y + r};
    } else if (shape.starts_with("<rect")) {
      d.nodes[(*it)[1]] = rect_box(shape, x, y);
    }
  }
  static const std::regex edge("<g class=\"orvane-edge\" data-id=\"1-([a-z]+-[a-z]+)\"><path d=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), edge); it != std::sregex_iterator(); ++it)
    d.paths[(*it)[1]] = (*it)[2];
  const auto at = svg.find("data-id=\"backend\"");
  d.backend = rect_box(tags(svg.substr(at), "rect").front());
  const std::string title = tags(svg.substr(at), "text").front();
  const double ty = attr_number(title, "y"), tx = attr_number(title, "x");
  // The text's y is its baseline.
  d.backend_title = {tx - 30, ty - 16, tx + 30, ty + 4};
  return d;
}

TEST(BlockGeometry, CircleStaysInsideItsGroupBelowTheTitle) {
  const Drawing d = draw();
  ASSERT_TRUE(d.nodes.count("cache"));
  const Box& c = d.nodes.at("cache");
  EXPECT_GE(c.left, d.backend.left);
  EXPECT_LE(c.right, d.backend.right);
  EXPECT_GE(c.top, d.backend.top);
  EXPECT_LE(c.bottom, d.backend.bottom);
  EXPECT_LE(c.bottom, d.canvas.bottom);
  EXPECT_FALSE(c.meets(d.backend_title)) << "the circle covers the group's title";
}

TEST(BlockGeometry, EdgesPassNoOtherBlockAndStartOnTheirSource) {
  const Drawing d = draw();
  ASSERT_EQ(d.paths.size(), 4u);
  ASSERT_TRUE(d.nodes.count("api"));
  // The gateway's edge to the database does not run under the cache.
  EXPECT_FALSE(path_enters(d.paths.at("api-db"), d.nodes.at("cache").shrunk(1)));
  EXPECT_FALSE(path_enters(d.paths.at("api-db"), d.nodes.at("web").shrunk(1)));
  EXPECT_FALSE(path_enters(d.paths.at("api-db"), d.backend_title));
  // No edge runs inside the block it starts from.
  for (const auto& [id, path] : d.paths) {
    const std::string from = id.substr(0, id.find('-'));
    if (d.nodes.count(from)) {
      EXPECT_FALSE(path_enters(path, d.nodes.at(from).shrunk(1))) << id;
    }
  }
}

}  // namespace
}  // namespace orvane::diagrams::block
