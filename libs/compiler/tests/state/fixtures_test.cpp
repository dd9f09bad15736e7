// Real state diagrams under data/: each compiles to well-formed SVG that
// holds every state label, with no two state shapes overlapping.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../diagram_fixtures.h"
#include "compiler/compiler.h"
#include "diagrams/state/state.h"
#include "svg/output.h"

namespace orvane::diagrams::state {
namespace {

using testing::Box;

// Plain, titled, choice, fork and join shapes: the translate of the group
// and the first rect or polygon in it.
std::vector<Box> state_boxes(const std::string& svg) {
  // Groups 1 and 2 are the centre, 3 to 6 the rect, 7 the circle's radius and 8 the y of the
  // polygon's first point. An unmatched alternative leaves its groups empty, which the branches
  // below rely on. The pattern follows the writer's attribute order, so a change there must be
  // repeated here.
  static const std::regex re(
      "<g class=\"orvane-node orvane-state[^\"]*\" data-id=\"[^\"]*\" "
      "transform=\"translate\\(([-0-9.]+),([-0-9.]+)"
      "\\)\">(?:<a [^>]*>)?(?:<title>[^<]*</title>)?(?:<rect x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" "
      "width=\"([0-9.]+)\" "
      "height=\"([0-9.]+)\"|<circle r=\"([0-9.]+)\"|<polygon points=\"0,([-0-9.]+))");
  std::vector<Box> out;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    const double cx = std::stod(m[1]), cy = std::stod(m[2]);
    double hw, hh;
    if (m[3].matched) {
      // Only the size is used and the shape is taken as centred on the translate: 40 x 20 at
      // 100,50 gives 80,40 to 120,60.
      hw = std::stod(m[5]) / 2;
      hh = std::stod(m[6]) / 2;
    } else if (m[7].matched) {
      hw = hh = std::stod(m[7]);
    } else {
      // The first point is the top corner, with a negative y. Its distance serves as half the
      // width too.
      hw = hh = -std::stod(m[8]);
    }
    out.push_back({cx - hw, cy - hh, cx + hw, cy + hh});
  }
  return out;
}

TEST(StateFixtures, CompileToCompleteNonOverlappingSvg) {
  const std::vector<std::filesystem::path> files = testing::fixture_files("state");
  // Without a minimum, an empty directory would skip the loop and pass.
  ASSERT_GE(files.size(), 3u);
  for (const auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    const std::string src = testing::read_file(f.string());
    auto r = compile_diagram(src, "{}", 0);
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(r->kind, "state");
    testing::expect_well_formed_svg(r->svg);

    StateModel model;
    // Parses from the header on, leaving out any text in front of it, to learn which labels and
    // shapes the SVG must hold.
    ASSERT_TRUE(parse_state_source(src.substr(src.find("stateDiagram")), model).has_value());
    std::size_t shapes = 0;
    for (const StateNode& n : model.nodes) {
      const bool labelled = n.shape == "rect" || n.shape == "rectWithTitle" ||
                            n.shape == "roundedWithTitle" || n.shape == "note";
      if (labelled && n.label && !n.label->empty()) {
        // Multi-line labels are written one line per tspan.
        std::istringstream lines(*n.label);
        for (std::string line; std::getline(lines, line);) {
          const std::string t = line.substr(line.find_first_not_of(' '));
          // The surrounding brackets require the line to be the whole text of an element, not part
          // of a longer one. Labels are escaped first because the SVG holds them in that form.
          EXPECT_NE(r->svg.find(">" + svg::escape_xml_text(t) + "<"), std::string::npos) << t;
        }
      }
      for (const std::string& d : n.extra_descriptions)
        EXPECT_NE(r->svg.find(svg::escape_xml_text(d)), std::string::npos) << d;
      if (!n.is_group && n.shape != "note" && n.shape != "stateStart" && n.shape != "stateEnd") ++shapes;
    }
    const std::vector<Box> boxes = state_boxes(r->svg);
    // Guards the overlap check: if the pattern stopped matching, an empty list would pass. There
    // may be more boxes than counted shapes, as start and end circles are not counted.
    EXPECT_GE(boxes.size(), shapes);
    testing::expect_no_overlap(boxes, "shapes");
  }
}

// The SVG must be equal byte for byte, so the header may not leave any trace in the output.
TEST(StateFixtures, BothHeadersCompileTheSameBody) {
  const std::string body = "\n  [*] --> A\n  A --> B : go\n  B --> [*]\n";
  auto v1 = compile_diagram("stateDiagram" + body, "{}", 0);
  auto v2 = compile_diagram("stateDiagram-v2" + body, "{}", 0);
  ASSERT_TRUE(v1 && v2);
  EXPECT_EQ(v1->svg, v2->svg);
}

}  // namespace
}  // namespace orvane::diagrams::state
