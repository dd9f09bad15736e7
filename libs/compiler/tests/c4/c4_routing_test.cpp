#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "../chart_test_util.h"
#include "diagrams/c4/c4.h"
#include "diagrams/c4/render/routing.h"

namespace orvane::diagrams::c4 {
namespace {

using orvane::testing::well_formed;

TEST(C4RouteGeometry, MiddleLegPositions) {
  const std::vector<std::pair<std::pair<double, double>, std::vector<double>>> cases = {
      {{0, 100}, {50, 75, 25}},      // the wider steps leave [6, 94]
      {{0, 20}, {10}},               // the step is at least 7
      {{0, 27}, {13.5, 20.5, 6.5}},  // ... and then reaches both sides
      {{0, 10}, {}},                 // the middle is closer than 6 to both edges
  };
  for (const auto& [gap, want] : cases) {
    const auto got = port_candidates(gap.first, gap.second);
    ASSERT_EQ(got.size(), want.size()) << gap.first << ".." << gap.second;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_DOUBLE_EQ(got[i], want[i]);
  }
}

TEST(C4RouteGeometry, SegmentMeetsOutline) {
  const double inf = std::numeric_limits<double>::infinity();
  const PlacedBox box{80, 100, 0, 0, 3}, person{80, 100, 0, 0, 2}, db{80, 140, 0, 0, 0};
  struct Case {
    const char* what;
    PlacedBox b;
    double x0, y0, x1, y1, t;
  };
  const std::vector<Case> cases = {
      {"starts inside", box, 50, 40, 300, 40, 0},
      {"enters the left edge", box, -100, 40, 100, 40, 0.5},
      {"passes above", box, -100, -1, 200, -1, inf},
      {"touches the corner", box, -10, -10, 0, 0, 1},
      // At the head's height the head circle is met, not the box's left edge.
      {"person head", person, -50, 14, 150, 14, 87.0 / 200},
      {"person body", person, -50, 60, 150, 60, 0.25},
      // A cylinder's top is an ellipse: a vertical line at the middle meets it at its top.
      {"cylinder top", db, 70, -100, 70, 0, 1},
      {"cylinder corner is empty", db, -10, 1, 1, 1, inf},
  };
  for (const auto& c : cases) {
    const double t = segment_shape_entry(c.b, c.x0, c.y0, c.x1, c.y1);
    if (std::isinf(c.t))
      EXPECT_TRUE(std::isinf(t)) << c.what << " " << t;
    else
      EXPECT_NEAR(t, c.t, 1e-9) << c.what;
  }
}

TEST(C4RouteGeometry, CandidateRoutesRejectedOrRanked) {
  const std::vector<PlacedBox> boxes = {{40, 40, 0, 0, 3}, {40, 40, 200, 100, 3}, {40, 40, 80, 40, 3}};
  const std::vector<std::size_t> obstacles = {0, 1, 2};
  const double axis[2] = {1, 2};
  // A vertical leg beside a boundary edge at x = 100 over y 0..200.
  auto beside = [&](double x, const RouteLanes& lanes) {
    std::optional<BestRoute> best;
    return consider_route(best, {40, 10, x, 10, x, 120, 200, 120}, 0, axis, boxes, {}, lanes, 0, 1);
  };
  RouteLanes near;
  near.vertical_near = {100, 0, 200, 5};  // the trailing incomplete record is ignored
  EXPECT_TRUE(beside(103, near));
  EXPECT_TRUE(beside(97, near));
  EXPECT_FALSE(beside(102.9, near));
  RouteLanes taken;
  taken.vertical_routes = {100, 0, 200};
  EXPECT_TRUE(beside(106, taken));
  EXPECT_FALSE(beside(105.9, taken));
  taken.vertical_routes = {100, 120, 200};  // ranges that only touch pass
  EXPECT_TRUE(beside(101, taken));

  // A leg through the third box is rejected; the two end boxes are not obstacles.
  std::optional<BestRoute> best;
  EXPECT_FALSE(
      consider_route(best, {40, 10, 100, 10, 100, 120, 200, 120}, 0, axis, boxes, obstacles, {}, 0, 1));
  EXPECT_FALSE(best);
  EXPECT_TRUE(consider_route(best, {40, 10, 60, 10, 60, 120, 200, 120}, 7, axis, boxes, obstacles, {}, 0, 1));
  ASSERT_TRUE(best);
  EXPECT_EQ(best->cost, 20 + 110 + 140);
  EXPECT_EQ(best->orientation, 7);
  EXPECT_EQ(best->axis[1], 2);
  // Equal cost keeps the first; a crossing of an earlier route costs a million.
  EXPECT_FALSE(
      consider_route(best, {40, 30, 60, 30, 60, 140, 200, 140}, 1, axis, boxes, obstacles, {}, 0, 1));
  EXPECT_EQ(best->orientation, 7);
  RouteLanes crossing;
  crossing.horizontal_routes = {50, 0, 300};
  std::optional<BestRoute> fresh;
  EXPECT_TRUE(consider_route(fresh, {40, 10, 60, 10, 60, 120, 200, 120}, 0, axis, boxes, {}, crossing, 0, 1));
  EXPECT_EQ(fresh->cost, 1'000'000 + 270);
  EXPECT_TRUE(
      consider_route(fresh, {40, 10, 70, 10, 70, 20, 200, 20, 200, 100}, 0, axis, boxes, {}, crossing, 0, 1));
}

TEST(C4RouteGeometry, RoundedPathText) {
  auto r = route_path_data({0, 0, 0, 40, 100, 40}, 2, 6, {30, -1, 88});
  EXPECT_EQ(r.d, "M0,2V32Q0,40 8,40H94");
  EXPECT_EQ(r.start_dir_y, -1);
  EXPECT_EQ(r.end_dir_x, 1);
  EXPECT_EQ(r.end_x, 100);
  EXPECT_EQ(r.second_y, 40);
  EXPECT_EQ(r.third_x, 100);
  EXPECT_EQ(r.label_a, 30);
  EXPECT_EQ(r.label_b, -1);
  EXPECT_EQ(r.label_c, 88);
  auto two = route_path_data({10, 0, 10, 50}, 0, 4, {});
  EXPECT_EQ(two.d, "M10,0V46");
  EXPECT_TRUE(std::isnan(two.third_x));
  // Short legs round their corners by half their length.
  EXPECT_EQ(route_path_data({0, 0, 6, 0, 6, 100, 20, 100}, 0, 0, {}).d, "M0,0H3Q6,0 6,3V93Q6,100 13,100H20");
  // Fewer than two points give no path and no crash.
  EXPECT_TRUE(route_path_data({5, 5}, 0, 0, {}).d.empty());
}

// What the drawing shows of shapes and routes, read back from the SVG.
struct Box {
  double x0, y0, x1, y1;
};
struct Drawn {
  std::map<std::string, Box> shapes;
  std::map<std::string, std::vector<std::pair<double, double>>> routes;  // corner points of each path
};

Drawn read_drawing(const std::string& svg) {
  Drawn out;
  static const std::regex shape(
      R"re(data-id="([^"]*)" transform="translate\(([-0-9.]+),([-0-9.]+)\)">(?:<a [^>]*>)?<rect x="[-0-9.]+" y="[-0-9.]+" width="([0-9.]+)" height="([0-9.]+)")re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), shape); it != std::sregex_iterator(); ++it) {
    const double cx = std::stod((*it)[2]), cy = std::stod((*it)[3]), w = std::stod((*it)[4]),
                 h = std::stod((*it)[5]);
    out.shapes[(*it)[1]] = {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
  }
  static const std::regex edge(R"re(<g class="orvane-edge" data-id="([^"]*)"[^>]*><path d="([^"]*)")re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), edge); it != std::sregex_iterator(); ++it) {
    const std::string d = (*it)[2];
    std::vector<std::pair<double, double>> pts;
    static const std::regex cmd(R"re(([MLHVQ])([-0-9.]+)(?:,([-0-9.]+))?(?: ([-0-9.]+),([-0-9.]+))?)re");
    for (auto c = std::sregex_iterator(d.begin(), d.end(), cmd); c != std::sregex_iterator(); ++c) {
      const char k = (*c)[1].str()[0];
      const double a = std::stod((*c)[2]);
      if (k == 'H') {
        pts.emplace_back(a, pts.back().second);
      } else if (k == 'V') {
        pts.emplace_back(pts.back().first, a);
      } else {
        pts.emplace_back(a, std::stod((*c)[3]));  // a curve's corner stands for the curve
        if (k == 'Q') pts.emplace_back(std::stod((*c)[4]), std::stod((*c)[5]));
      }
    }
    out.routes[(*it)[1]] = std::move(pts);
  }
  return out;
}

bool segment_meets(const Box& b, std::pair<double, double> p, std::pair<double, double> q) {
  // Axis-parallel legs and straight lines alike: sample finely, boxes are large.
  for (int i = 0; i <= 200; ++i) {
    const double x = p.first + (q.first - p.first) * i / 200, y = p.second + (q.second - p.second) * i / 200;
    if (x > b.x0 + 0.5 && x < b.x1 - 0.5 && y > b.y0 + 0.5 && y < b.y1 - 0.5) return true;
  }
  return false;
}

// No leg of the route from `from` to `to` passes through another shape's box.
void expect_clear(const Drawn& d, const std::string& from, const std::string& to) {
  const auto& pts = d.routes.at(from + "-" + to);
  for (const auto& [name, box] : d.shapes) {
    if (name == from || name == to) continue;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
      EXPECT_FALSE(segment_meets(box, pts[i], pts[i + 1])) << from << "-" << to << " crosses " << name;
  }
}

std::size_t corners(const std::string& svg, const std::string& id) {
  const std::size_t g = svg.find("<g class=\"orvane-edge\" data-id=\"" + id + "\"");
  if (g == std::string::npos) return 99;
  const std::size_t p = svg.find("<path d=\"", g) + 9;
  const std::string d = svg.substr(p, svg.find('"', p) - p);
  return static_cast<std::size_t>(std::count(d.begin(), d.end(), 'Q'));
}

std::expected<C4RenderResult, CompileError> render(const std::string& body, bool fit = false,
                                                   double max_width = 0) {
  C4Diagram d = new_c4_model();
  if (auto r = parse_c4_diagram(body + "\n", d); !r) return std::unexpected(r.error());
  DiagramOptions o;
  if (max_width > 0) o.max_width = max_width;
  return render_c4_diagram(d, o, text::UrlPolicy{}, fit, 36);
}

const std::string kRow =
    "C4Context\nSystem(a, \"A\")\nSystem(b, \"B\")\nSystem(c, \"C\")\nSystem(d, \"D\")\n";
// A first row made tall by a long description, a second row below it.
const std::string kGrid =
    "C4Context\nUpdateLayoutConfig($c4ShapeInRow=\"3\")\nSystem(a, \"A\")\n"
    "System(b, \"B\", \"A long description that wraps over many lines so that the first row grows far taller "
    "than the second one, and then taller still\")\n"
    "System(c, \"C\")\nSystem(d, \"D\")\nSystem(e, \"E\")\nSystem(f, \"F\")\n";

TEST(C4Routing, RouteKindFollowsTheObstacles) {
  struct Case {
    std::string shapes, from, to, label;
    std::size_t corners;
  };
  const std::string column =
      "C4Context\nUpdateLayoutConfig($c4ShapeInRow=\"1\")\nSystem(a, \"A\")\nSystem(b, \"B\")\nSystem(c, "
      "\"C\")\n";
  const std::vector<Case> cases = {
      {kRow, "a", "b", "next", 0},       // neighbours: straight
      {kRow, "a", "c", "over", 2},       // b between: a lane above or below the row
      {kRow, "d", "a", "back", 2},       // b and c between, from the right
      {column, "a", "c", "down", 2},     // stacked: a lane beside the column
      {kGrid, "a", "f", "diagonal", 2},  // b on the diagonal: a Z route
      {kGrid, "a", "e", "clear", 0},     // a free diagonal stays straight
  };
  for (const auto& c : cases) {
    const std::string src = c.shapes + "Rel(" + c.from + ", " + c.to + ", \"" + c.label + "\")";
    auto r = render(src);
    ASSERT_TRUE(r) << src;
    std::string text;
    ASSERT_TRUE(well_formed(r->svg, &text)) << src;
    EXPECT_NE(text.find(c.label), std::string::npos) << src;
    EXPECT_EQ(r->failed_routes, 0u) << src;
    EXPECT_EQ(corners(r->svg, c.from + "-" + c.to), c.corners) << src;
    expect_clear(read_drawing(r->svg), c.from, c.to);
  }
}

TEST(C4Routing, ContainerDiagramKeepsEveryLabelAndRoutesClear) {
  const std::string src =
      "C4Container\ntitle Shop\nPerson(user, \"Customer\", \"Buys things\")\n"
      "System_Boundary(shop, \"Shop\") {\n"
      "  Container(web, \"Web app\", \"TypeScript\", \"Serves the pages\")\n"
      "  Container(api, \"API\", \"Go\", \"Business rules\")\n"
      "  ContainerDb(db, \"Orders\", \"PostgreSQL\", \"Orders and stock\")\n"
      "  ContainerQueue(events, \"Events\", \"Kafka\")\n"
      "  Container(worker, \"Worker\", \"Go\")\n  Container(admin, \"Admin\", \"Go\")\n}\n"
      "System_Ext(pay, \"Payments\", \"Card processing\")\n"
      "Rel(user, web, \"Browses\", \"HTTPS\")\nRel(web, api, \"Calls\", \"JSON\")\n"
      "Rel(api, db, \"Reads and writes\", \"SQL\")\nRel(api, events, \"Publishes\")\n"
      "Rel(worker, events, \"Consumes\")\nRel(worker, pay, \"Charges\", \"HTTPS\")\n"
      "Rel(user, pay, \"Pays\")\nBiRel(web, db, \"Caches\")\nRel(admin, web, \"Configures\")\n"
      "Rel_Back(api, admin, \"Reports\")";
  auto r = render(src);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->failed_routes, 0u);
  std::string text;
  ASSERT_TRUE(well_formed(r->svg, &text));
  for (const char* s : {"Shop", "Customer", "Web app", "[TypeScript]", "Orders", "Events", "Payments",
                        "Browses", "[HTTPS]", "Calls", "writes" /* wrapped */, "[SQL]", "Publishes",
                        "Consumes", "Charges", "Pays", "Caches", "Configures", "Reports"})
    EXPECT_NE(text.find(s), std::string::npos) << s;
  // Outlines drawn as rectangles are checked; cylinders and queues stand in their rows beside them.
  const Drawn d = read_drawing(r->svg);
  std::size_t orthogonal = 0;
  for (const auto& [id, pts] : d.routes) {
    const std::size_t dash = id.find('-');
    expect_clear(d, id.substr(0, dash), id.substr(dash + 1));
    if (pts.size() > 2) ++orthogonal;
  }
  EXPECT_EQ(d.routes.size(), 10u);
  EXPECT_GE(orthogonal, 3u);
}

TEST(C4Routing, LanePassesBeyondTheRow) {
  auto r = render(kRow + "Rel(a, c, \"over\")\nRel(c, a, \"under\")");
  ASSERT_TRUE(r);
  const Drawn d = read_drawing(r->svg);
  const Box a = d.shapes.at("a");
  // Opposite directions take opposite sides, each lane 20 beyond the row's edge.
  double above = 1e9, below = -1e9;
  for (const auto& p : d.routes.at("a-c")) above = std::min(above, p.second);
  for (const auto& p : d.routes.at("c-a")) below = std::max(below, p.second);
  EXPECT_LE(above, a.y0 - 20);
  EXPECT_GE(below, a.y1 + 20);
  expect_clear(d, "a", "c");
  expect_clear(d, "c", "a");
}

TEST(C4Routing, PortsOnOneSideStayApart) {
  // Three routes from a over the row: lanes alternate, and two of them share a's top.
  auto r = render(
      "C4Context\nUpdateLayoutConfig($c4ShapeInRow=\"6\")\nSystem(a, \"A\")\nSystem(b, \"B\")\nSystem(c, "
      "\"C\")\nSystem(d, \"D\")\nSystem(e, \"E\")\nSystem(f, \"F\")\n"
      "Rel(a, c, \"1\")\nRel(a, d, \"2\")\nRel(a, e, \"3\")\nRel(a, f, \"4\")");
  ASSERT_TRUE(r);
  const Drawn d = read_drawing(r->svg);
  std::map<double, std::vector<double>> by_side;  // start y -> start x
  for (const char* to : {"c", "d", "e", "f"}) {
    const auto& pts = d.routes.at(std::string("a-") + to);
    by_side[pts.front().second].push_back(pts.front().first);
    expect_clear(d, "a", to);
  }
  std::size_t shared = 0;
  for (auto& [y, xs] : by_side) {
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i] - xs[i - 1], 12) << "side at y " << y;
    shared = std::max(shared, xs.size());
  }
  EXPECT_GE(shared, 2u);
  // No two lanes run within 6 of each other over a common stretch.
  std::vector<std::array<double, 3>> lanes;
  for (const auto& [id, pts] : d.routes)
    if (pts.size() >= 4)
      lanes.push_back({pts[2].second, std::min(pts[2].first, pts[pts.size() - 3].first),
                       std::max(pts[2].first, pts[pts.size() - 3].first)});
  for (std::size_t i = 0; i < lanes.size(); ++i)
    for (std::size_t j = i + 1; j < lanes.size(); ++j)
      if (lanes[i][2] > lanes[j][1] && lanes[i][1] < lanes[j][2]) {
        EXPECT_GE(std::fabs(lanes[i][0] - lanes[j][0]), 6) << i << " " << j;
      }
}

TEST(C4Routing, ExhaustedLanesCountAsFailedButAreDrawn) {
  std::string src = "C4Context\nUpdateLayoutConfig($c4ShapeInRow=\"14\")\n";
  for (int i = 0; i < 14; ++i) src += "System(s" + std::to_string(i) + ", \"S\")\n";
  for (int i = 2; i < 14; ++i) src += "Rel(s0, s" + std::to_string(i) + ", \"r\")\n";
  auto r = render(src);
  ASSERT_TRUE(r);
  EXPECT_GT(r->failed_routes, 0u);
  EXPECT_EQ(orvane::testing::count_of(r->svg, "class=\"orvane-edge\""), 12u);
}

TEST(C4Routing, VeryManyRelationsAreDrawnStraight) {
  // 30 shapes in one row; 790 relations stay inside the routing budget, 820 do not.
  std::vector<std::pair<int, int>> pairs;
  for (int gap = 29; gap >= 1; --gap)
    for (int i = 0; i + gap < 30; ++i) {
      pairs.emplace_back(i, i + gap);
      pairs.emplace_back(i + gap, i);
    }
  for (const auto& [count, routed] : std::vector<std::pair<std::size_t, bool>>{{790, true}, {820, false}}) {
    std::string src = "C4Context\nUpdateLayoutConfig($c4ShapeInRow=\"30\")\n";
    for (int i = 0; i < 30; ++i) src += "System(s" + std::to_string(i) + ", \"S\")\n";
    for (std::size_t k = 0; k < count; ++k)
      src += "Rel(s" + std::to_string(pairs[k].first) + ", s" + std::to_string(pairs[k].second) + ", \"\")\n";
    auto r = render(src);
    ASSERT_TRUE(r);
    const std::size_t from = r->svg.find("orvane-edges"), to = r->svg.find("orvane-nodes");
    ASSERT_LT(from, to);
    EXPECT_EQ(r->svg.substr(from, to - from).find('Q') != std::string::npos, routed) << count;
    if (!routed) {
      EXPECT_EQ(r->failed_routes, 0u);
    }
  }
}

}  // namespace
}  // namespace orvane::diagrams::c4
