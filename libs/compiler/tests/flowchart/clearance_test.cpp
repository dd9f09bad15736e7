/*
 * Checks flowchart routing on the finished SVG: no edge may run through a node other than its two
 * ends, and a label must stay near its own edge. The tests compile a chart, read node boxes and
 * edge paths back out of the markup with regexes, and test them against each other as plain
 * geometry. One chart is written by hand, and 300 more are generated from seeds. Because a regex
 * that no longer matches would find no faults, both tests also check how much was read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "../svg_geometry.h"
#include "compiler/compiler.h"

namespace orvane::diagrams::flowchart {
namespace {

using orvane::testing::Box;

// Boxes are kept by node id, and an edge names its ends by the same ids, so the two can be
// matched. The path data stays as text until it is tested.
struct Drawn {
  std::map<std::string, Box> nodes;
  struct Edge {
    std::string from, to, d;
  };
  std::vector<Edge> edges;
};

// Reads only rectangular nodes, and only edges whose ends are named "n" and a number, since both
// ends are taken out of the edge's id. Test charts must keep to that shape and naming.
Drawn read_drawing(const std::string& svg) {
  Drawn out;
  static const std::regex node(
      "<g class=\"orvane-node orvane-shape-rect\" data-id=\"([^\"]+)\" "
      "transform=\"translate\\(([-0-9.e]+),([-0-9.e]+)\\)\">(<rect [^>]*>)");
  // The rectangle is drawn relative to its group, so the group's translation is passed along to
  // get its place in the chart.
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), node); it != std::sregex_iterator(); ++it)
    out.nodes[(*it)[1]] = orvane::testing::rect_box((*it)[4], std::stod((*it)[2]), std::stod((*it)[3]));
  static const std::regex edge(
      "<g class=\"orvane-edge\" data-id=\"L_(n[0-9]+)_(n[0-9]+)_[0-9]+\"[^>]*><path d=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), edge); it != std::sregex_iterator(); ++it)
    out.edges.push_back({(*it)[1], (*it)[2], (*it)[3]});
  return out;
}

// Edges whose drawn line runs through a node that is not one of their ends.
std::vector<std::string> edges_through_nodes(const std::string& svg) {
  const Drawn d = read_drawing(svg);
  std::vector<std::string> faults;
  // The edge's own ends are left out, since its line has to reach them. The box is shrunk first,
  // so a line that merely touches a border is no fault.
  for (const auto& e : d.edges)
    for (const auto& [id, box] : d.nodes)
      if (id != e.from && id != e.to && orvane::testing::path_enters(e.d, box.shrunk(1)))
        faults.push_back(e.from + "->" + e.to + " through " + id);
  return faults;
}

// Labels left away from their edge's drawn line, as a detour can leave them.
std::vector<std::string> labels_off_their_edges(const std::string& svg) {
  std::map<std::string, std::string> paths;
  static const std::regex edge("<g class=\"orvane-edge\" data-id=\"([^\"]+)\"[^>]*><path d=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), edge); it != std::sregex_iterator(); ++it)
    paths[(*it)[1]] = (*it)[2];
  std::vector<std::string> faults;
  static const std::regex label("<g class=\"orvane-edge-label\" data-id=\"([^\"]+)\">(<rect [^>]*>)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator(); ++it) {
    const auto path = paths.find((*it)[1]);
    // A label whose edge was not read has nothing to be measured against and is passed over.
    if (path == paths.end()) continue;
    const Box b = orvane::testing::rect_box((*it)[2]);
    const orvane::testing::Pt c{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    // Larger than any distance in a drawing. It stays if the path yields no segment, and the label
    // is then reported.
    double nearest = 1e18;
    for (const auto& line : orvane::testing::path_polylines(path->second))
      for (std::size_t k = 0; k + 1 < line.size(); ++k) {
        const double dx = line[k + 1].x - line[k].x, dy = line[k + 1].y - line[k].y, len = dx * dx + dy * dy;
        // The nearest point of the segment is found by projection, with t held to 0..1 so that it
        // can't lie beyond an end. From (0,0) to (10,0) a centre at (4,3) gives t = 0.4 and
        // distance 3, while one at (14,3) is held at t = 1 and gives 5. A segment of no length
        // uses its start, which avoids a division by zero.
        const double t =
            len > 0 ? std::clamp(((c.x - line[k].x) * dx + (c.y - line[k].y) * dy) / len, 0.0, 1.0) : 0.0;
        nearest = std::min(nearest, std::hypot(line[k].x + t * dx - c.x, line[k].y + t * dy - c.y));
      }
    // The limit grows with the label: one of 60 by 20 may have its centre up to 60 / 2 + 12 = 42
    // from the line.
    if (nearest > std::max(b.right - b.left, b.bottom - b.top) / 2 + 12) faults.push_back((*it)[1]);
  }
  return faults;
}

std::string svg_of(const std::string& src) {
  auto out = compile_diagram(src, "{}", 0);
  EXPECT_TRUE(out.has_value()) << src;
  // A failed compile gives an empty string, in which no nodes or edges are found, so the failure
  // shows through the check above and not through the fault lists.
  return out ? out->svg : std::string();
}

// A chart of rectangles in nested subgraphs, each subgraph with a flow of
// its own or none, and edges between any two nodes, some labelled.
std::string generated_chart(std::uint32_t seed) {
  std::mt19937 rng(seed);
  // The raw generator output is fixed by the C++ standard, while that of the library distributions
  // is not, so a seed names the same chart everywhere. The order of the pick calls matters too:
  // one added or moved changes the charts that follow from each seed.
  auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
  static const char* const dirs[] = {"TB", "LR", "BT", "RL"};
  // 6 to 30 nodes and 1 to 5 subgraphs.
  const std::uint32_t nodes = 6 + pick(25), clusters = 1 + pick(5);
  std::vector<std::int32_t> cluster_parent(clusters);
  std::vector<std::int32_t> cluster_dir(clusters);
  for (std::uint32_t c = 0; c < clusters; ++c) {
    // A parent is -1, the top level, or a lower-numbered subgraph: for c = 2 the choices are -1, 0
    // and 1. The nesting therefore can't form a cycle.
    cluster_parent[c] = c == 0 ? -1 : static_cast<std::int32_t>(pick(c + 1)) - 1;
    cluster_dir[c] = static_cast<std::int32_t>(pick(6)) - 2;  // below 0: inherit
  }
  std::vector<std::int32_t> home(nodes);
  // Both -2 and -1 mean the top level, so that outcome is twice as likely as any one subgraph.
  for (auto& h : home) h = static_cast<std::int32_t>(pick(clusters + 2)) - 2;
  std::string src = std::string("flowchart ") + dirs[pick(4)] + "\n";
  // Subgraphs are written depth first, each with its nodes.
  std::vector<std::int32_t> stack{-1};
  std::vector<std::uint8_t> done(clusters, 0);
  auto write_nodes = [&](std::int32_t c) {
    // One node in three gets a longer label, so that box widths differ within a chart.
    for (std::uint32_t v = 0; v < nodes; ++v)
      if (home[v] == c || (c == -1 && home[v] < -1))
        src += "  n" + std::to_string(v) + "[Node " + std::to_string(v) + (v % 3 == 0 ? " wide text" : "") +
               "]\n";
  };
  write_nodes(-1);
  // An explicit stack in place of recursion. The flag tells an entry that opens a subgraph from
  // one that closes it.
  std::vector<std::pair<std::int32_t, bool>> walk;
  for (std::int32_t c = static_cast<std::int32_t>(clusters) - 1; c >= 0; --c)
    if (cluster_parent[c] == -1) walk.push_back({c, false});
  while (!walk.empty()) {
    auto [c, closing] = walk.back();
    walk.pop_back();
    if (closing) {
      src += "  end\n";
      continue;
    }
    src += "  subgraph s" + std::to_string(c) + " [Group " + std::to_string(c) + "]\n";
    if (cluster_dir[c] >= 0) src += std::string("  direction ") + dirs[cluster_dir[c]] + "\n";
    write_nodes(c);
    // Pushed before the children and so popped after them, which puts "end" behind all nested
    // subgraphs.
    walk.push_back({c, true});
    for (std::int32_t k = static_cast<std::int32_t>(clusters) - 1; k >= 0; --k)
      if (cluster_parent[k] == c) walk.push_back({k, false});
  }
  // Between nodes and 2 * nodes - 1 attempts. Those that pick the same node twice are dropped
  // below, so fewer edges may be drawn.
  const std::uint32_t edges = nodes + pick(nodes);
  for (std::uint32_t k = 0; k < edges; ++k) {
    const std::uint32_t a = pick(nodes), b = pick(nodes);
    if (a == b) continue;
    src += "  n" + std::to_string(a) + (pick(4) == 0 ? " -->|go " + std::to_string(k) + "| " : " --> ") +
           "n" + std::to_string(b) + "\n";
  }
  return src;
}

TEST(FlowClearance, NestedOtherFlowDoesNotRunThroughASibling) {
  // Capture's edge down to the database must not pass through Release,
  // stacked under it by the left-to-right subgraph.
  const std::string svg = svg_of(
      "flowchart TB\n  subgraph s [Pay]\n    direction LR\n    n0[Check] -->|yes| n1[Capture]\n"
      "    n0 -->|no| n2[Release]\n  end\n  n1 --> n3[Orders DB]\n  n2 --> n4[Notify]\n");
  // Five nodes and four edges show that the whole chart was read, labelled edges included.
  EXPECT_EQ(read_drawing(svg).nodes.size(), 5u);
  EXPECT_EQ(read_drawing(svg).edges.size(), 4u);
  const auto faults = edges_through_nodes(svg);
  EXPECT_TRUE(faults.empty()) << faults.front();
}

TEST(FlowClearance, GeneratedChartsRouteRoundEveryOtherNode) {
  std::size_t faulty_charts = 0, edges_seen = 0;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    const std::string src = generated_chart(seed);
    const std::string svg = svg_of(src);
    edges_seen += read_drawing(svg).edges.size();
    const auto faults = edges_through_nodes(svg);
    if (!faults.empty()) {
      ++faulty_charts;
      ADD_FAILURE() << "seed " << seed << ": " << faults.front() << "\n" << src;
    }
    const auto strays = labels_off_their_edges(svg);
    if (!strays.empty()) {
      ++faulty_charts;
      ADD_FAILURE() << "seed " << seed << ": the label of " << strays.front() << " is off its edge\n" << src;
    }
    // Stops after the fourth fault, to keep the output short. A chart with both kinds of fault
    // counts twice.
    if (faulty_charts > 3) break;
  }
  // Asks for more than ten edges a chart on average over the 300.
  EXPECT_GT(edges_seen, 3000u);
}

}  // namespace
}  // namespace orvane::diagrams::flowchart
