/*
 * Checks architecture diagrams at two depths: parse_ok stops at the model, for statement order and
 * edge flags, while compile runs through to the SVG or to an error with its code. As compile
 * returns text, the layout tests read positions back out of the SVG with regular expressions and
 * so depend on the spelling and order of its attributes. They then compare relations, such as
 * right of, inside or not crossing, instead of fixed coordinates. The web service source serves
 * both a model test and a drawing test, so a change to it has to be followed in the counts of
 * both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>

#include "../chart_test_util.h"
#include "diagrams/architecture/architecture.h"

namespace orvane::diagrams::architecture {
namespace {

using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

// Four services, one junction, one group and four edges, two of them with an arrowhead. user is
// the only node outside the group, and hub is declared before it; the tests below rely on both.
constexpr const char* kWebService = R"(architecture-beta
title Web service
group cloud(cloud)[Web cloud]
service api(server)[API] in cloud
service db(database)[Database] in cloud
service disk1(disk)[Storage] in cloud
junction hub in cloud
service user(internet)[Users]
user:R --> L:api
api:R -[queries]- L:db
db:B -- T:hub
hub:B --> T:disk1
)";

// Returns the model, or records the message and returns an empty model so that the test can go on.
// Assert the number of nodes or edges before indexing where a failed parse is possible. The added
// newline ends the last statement.
ArchitectureModel parse_ok(const std::string& src) {
  auto m = parse_architecture(src + "\n", std::nullopt);
  EXPECT_TRUE(m.has_value()) << (m ? "" : m.error().message);
  return m ? *m : ArchitectureModel{};
}

TEST(ArchitectureModel, StatementsAndOrder) {
  ArchitectureModel m = parse_ok(kWebService);
  // Four services and the junction. In the source user comes after hub, so plain source order
  // would leave user at the back.
  ASSERT_EQ(m.nodes.size(), 5u);
  EXPECT_EQ(m.nodes.back().id, "hub");  // junctions after services
  EXPECT_FALSE(m.nodes.back().is_service);
  EXPECT_EQ(m.nodes[0].icon, "server");
  EXPECT_EQ(m.groups.at(0).title, "Web cloud");
  ASSERT_EQ(m.edges.size(), 4u);
  EXPECT_EQ(m.edges[1].label, "queries");
  // The plain "-->" sets the arrow at the target end only; the "<-[x]->" further down sets both
  // ends.
  EXPECT_TRUE(m.edges[0].target_arrow);
  EXPECT_FALSE(m.edges[0].source_arrow);
  EXPECT_EQ(m.title, "Web service");

  // A quoted text in place of the icon name in parentheses goes to icon_text. The edge combines a
  // group end, a label and two arrowheads in one statement.
  ArchitectureModel f = parse_ok("architecture-beta\nservice a 'DB'\nservice b\na{group}:R <-[x]-> L:b\n");
  EXPECT_EQ(f.nodes[0].icon_text, "DB");
  EXPECT_TRUE(f.edges[0].source_group && f.edges[0].source_arrow && f.edges[0].target_arrow);
  EXPECT_EQ(bracket_title_text("[ 'My group' ]"), "My group");
  // Brackets and quotes with nothing between them give an empty title.
  EXPECT_EQ(bracket_title_text("['']"), "");
  // Both ids begin with a keyword, "service" and "group". They must be read as whole ids, not as a
  // keyword with something after it.
  EXPECT_EQ(parse_ok("architecture-beta\nservice services\nservice group1").nodes.size(), 2u);
}

TEST(ArchitectureErrors, Messages) {
  // In these cases code 2 goes with text that can't be read and code 1 with statements that read
  // well but don't fit together, such as a duplicate id or a missing parent. In "service Router"
  // the R is taken as a token of its own, so the id is already missing at that letter. In "<>" the
  // first sign is accepted as an arrowhead, and the error names the second.
  struct Case {
    const char* src;
    const char* message;
    int code;
  } cases[] = {
      {"architecture\n", "Expecting token of type 'architecture-beta' but found `architecture`.", 2},
      {"architecture-beta\nservice Router", "Expecting token of type 'ID' but found `R`.", 2},
      {"architecture-beta\nservice a(disk)'DB'",
       "Expecting a line break or the end of input but found `'DB'`.", 2},
      {"architecture-beta\nalign diagonal a b", "Expecting 'row' or 'column' but found `diagonal`.", 2},
      {"architecture-beta\nservice a\nservice b\na:R <> L:b", "Expecting '--' or '-' but found `>`.", 2},
      {"architecture-beta\n: x",
       "Expecting a group, a service, a junction, an edge, an alignment, a title, or a "
       "line break but found `:`.",
       2},
      {"architecture-beta\nservice café", "Lexical error on line 2. Unrecognized text.", 2},
      {"architecture-beta\ngroup x\nservice x", "The service id [x] is already in use by another group", 1},
      {"architecture-beta\njunction j\njunction j", "The junction id [j] is already in use by another node",
       1},
      {"architecture-beta\ngroup g in g", "The group [g] cannot be placed within itself", 1},
      {"architecture-beta\ngroup a in b\ngroup b",
       "The group [a]'s parent does not exist. Please make sure the parent is created before this group", 1},
      {"architecture-beta\nservice s\nservice t in s", "The service [t]'s parent is not a group", 1},
      {"architecture-beta\nservice a\na:R -- L:zz",
       "The right-hand id [zz] does not yet exist. Please create the service/group before declaring an edge "
       "to it.",
       1},
      {"architecture-beta\ngroup g\nservice a\na:R -- L:g",
       "The right-hand id [g] is a group. Add {group} to a service inside it instead.", 1},
      {"architecture-beta\ngroup g\nservice a in g\nservice b in g\na{group}:R -- L:b",
       "The left-hand id [a] is modified to traverse the group boundary, but the edge does not pass through "
       "two "
       "groups.",
       1},
      {"architecture-beta\nservice a\nservice b\nalign row a a b", "align row lists [a] more than once", 1},
      {"architecture-beta\ngroup g\nservice a\nalign column a g",
       "align column references [g], which is not a service or junction", 1},
  };
  for (const Case& c : cases) {
    auto r = compile(c.src);
    ASSERT_FALSE(r.has_value()) << c.src;
    // The expected text may stand anywhere in the message, so a position or prefix around it is
    // not pinned. The source is printed as well because several cases differ only slightly.
    EXPECT_NE(r.error().message.find(c.message), std::string::npos) << c.src << "\n" << r.error().message;
    EXPECT_EQ(r.error().code, c.code) << c.src;
    EXPECT_EQ(r.error().kind, "architecture");
  }
  // A service may name a group declared after it; a {group} end outside any
  // group is no error.
  EXPECT_TRUE(
      compile("architecture-beta\nservice a in g\ngroup g\nservice b\nb{group}:R -- L:a").has_value());
}

// The offset a node is moved by in the SVG. For a service, x is the middle of its 48-wide icon and
// y is the top edge, not the centre.
struct Placed {
  double x, y;
};

// Maps the data-id of a node to its translate offset. The pattern needs class, data-id and
// transform side by side in this order; if the renderer changes that, the map comes back empty.
// Callers look ids up with [], which yields 0,0 for an id that was not found, so an unexpected 0
// in a failure may mean a missing node.
std::map<std::string, Placed> node_positions(const std::string& svg) {
  std::map<std::string, Placed> out;
  const std::regex g(
      R"re(class="orvane-node [^"]*" data-id="([^"]*)" transform="translate\(([-\d.]+),([-\d.]+)\)")re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), g); it != std::sregex_iterator(); ++it)
    out[(*it)[1]] = {std::stod((*it)[2]), std::stod((*it)[3])};
  return out;
}

TEST(ArchitectureLayout, SidesPlaceNeighbours) {
  // The first two sources place b by the sides the edge uses: right to left puts it beside a,
  // bottom to top puts it under a. The other two have no edges, so the align statement alone must
  // set the order.
  auto right = compile("architecture-beta\nservice a\nservice b\na:R -- L:b");
  auto below = compile("architecture-beta\nservice a\nservice b\na:B -- T:b");
  auto row = compile("architecture-beta\nservice a\nservice b\nservice c\nalign row a b c");
  auto column = compile("architecture-beta\nservice a\nservice b\nalign column a b");
  ASSERT_TRUE(right && below && row && column);
  auto r = node_positions(right->svg);
  EXPECT_GT(r["b"].x, r["a"].x);
  // Compared exactly, as neighbours in a row should share the same y and not just a similar one.
  EXPECT_EQ(r["b"].y, r["a"].y);
  auto b = node_positions(below->svg);
  EXPECT_EQ(b["b"].x, b["a"].x);
  EXPECT_GT(b["b"].y, b["a"].y);
  auto w = node_positions(row->svg);
  EXPECT_LT(w["a"].x, w["b"].x);
  EXPECT_LT(w["b"].x, w["c"].x);
  // Comparing the first with the last service shows that the row doesn't drift.
  EXPECT_EQ(w["a"].y, w["c"].y);
  auto c = node_positions(column->svg);
  EXPECT_GT(c["b"].y, c["a"].y);
}

TEST(ArchitectureSvg, WebServiceDiagram) {
  auto r = compile(kWebService);
  ASSERT_TRUE(r.has_value()) << r.error().message;
  std::string text;
  ASSERT_TRUE(well_formed(r->svg, &text));
  for (const char* label : {"Web service", "Web cloud", "API", "Database", "Storage", "Users", "queries"})
    EXPECT_NE(text.find(label), std::string::npos) << label;
  // The counts follow from the source: four services, one junction, four edges, and two markers
  // for the two edges written with "-->".
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-node orvane-service\""), 4u);
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-node orvane-junction\""), 1u);
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-edge\""), 4u);
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-marker\""), 2u);
  EXPECT_NE(r->svg.find("data-icon=\"cloud\""), std::string::npos);
  // Service boxes (icon size 48 wide, title below) never overlap.
  auto pos = node_positions(r->svg);
  std::vector<Placed> services;
  for (const char* id : {"api", "db", "disk1", "user"}) services.push_back(pos[id]);
  // Being apart on one axis is enough: services in the same column pass when they are 72 apart in
  // y, and services in the same row when they are 96 apart in x, which is two icon widths.
  for (std::size_t i = 0; i < services.size(); ++i)
    for (std::size_t j = i + 1; j < services.size(); ++j)
      EXPECT_TRUE(std::fabs(services[i].x - services[j].x) >= 96 ||
                  std::fabs(services[i].y - services[j].y) >= 72)
          << i << " " << j;
  // The grouped services stand inside the group's rectangle; the outside one does not.
  std::smatch g;
  // Reads the group's rectangle, which must follow directly after its data-id. It has to stop the
  // test when nothing matches, because the four captures are converted to numbers next.
  ASSERT_TRUE(std::regex_search(
      r->svg, g,
      std::regex(
          R"re(data-id="cloud"><rect x="([-\d.]+)" y="([-\d.]+)" width="([-\d.]+)" height="([-\d.]+)")re")));
  const double gx = std::stod(g[1]), gy = std::stod(g[2]), gw = std::stod(g[3]), gh = std::stod(g[4]);
  // Tests the icon square, not the title below it: 24 to either side of x and 48 down from y. A
  // service at x 100 and y 50 covers 76 to 124 across and 50 to 98 down.
  auto inside = [&](const Placed& p) {
    return p.x - 24 >= gx && p.x + 24 <= gx + gw && p.y >= gy && p.y + 48 <= gy + gh;
  };
  for (const char* id : {"api", "db", "disk1", "hub"}) EXPECT_TRUE(inside(pos[id])) << id;
  EXPECT_FALSE(inside(pos["user"]));
}

TEST(ArchitectureSvg, IconsAndEmptyDiagram) {
  auto r = compile(
      "architecture-beta\nservice s(Cloud)\nservice t(logos:aws)\nservice u\nservice v 'a very long icon "
      "text'");
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(well_formed(r->svg));
  // A 24-wide icon at x -12 and y 12 is centred in the 48 square, which runs from -24 to 24 and
  // from 0 to 48. The name is written out as given, although it doesn't match the built-in
  // lowercase one.
  EXPECT_NE(r->svg.find("data-icon=\"Cloud\" x=\"-12\" y=\"12\" width=\"24\" height=\"24\""),
            std::string::npos);
  EXPECT_EQ(count_of(r->svg, "<path d=\"M7 18"), 0u);         // names are exact
  // These bytes are the ellipsis in UTF-8, which ends a text that was shortened to fit.
  EXPECT_NE(r->svg.find("\xE2\x80\xA6"), std::string::npos);  // cut icon text
  // The layers are written only when they have content: there is no edge layer without edges, and
  // no node layer in the empty diagram below, which still compiles.
  EXPECT_EQ(r->svg.find("orvane-edges"), std::string::npos);
  auto empty = compile("architecture-beta\n");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->svg.find("orvane-nodes"), std::string::npos);
}

TEST(ArchitectureSvg, NarrowDrawing) {
  std::string src = "architecture-beta\n";
  for (int i = 0; i < 8; ++i)
    src += "service s" + std::to_string(i) + "[Service number " + std::to_string(i) + "]\n";
  // Seven edges join eight services into one long row, so the limit of 300 has to change the
  // layout. The test asks for a narrower drawing, not for one that meets the limit.
  for (int i = 0; i + 1 < 8; ++i) src += "s" + std::to_string(i) + ":R -- L:s" + std::to_string(i + 1) + "\n";
  auto wide = compile(src);
  auto narrow = compile(src, R"({"maxWidth":300})");
  ASSERT_TRUE(wide && narrow);
  EXPECT_LT(narrow->width, wide->width);
}

TEST(ArchitectureRender, CrossedGroupTitlesStandOverTheEdges) {
  // The line into "Photo store" runs down through the only place the wide
  // header could take.
  auto r = compile(
      "architecture-beta\n  service client(internet)[Client]\n  service cdn(internet)[CDN]\n"
      "  group core(server)[Core photo services]\n  service up(server)[Upload service] in core\n"
      "  service store(disk)[Photo store] in core\n  client:R --> L:cdn\n  up:R --> L:store\n"
      "  cdn:B --> T:store\n");
  ASSERT_TRUE(r);
  std::smatch band, line;
  // Captures x, y, width and height of the background rectangle, then requires the tinted
  // rectangle and the title behind it. The dot does not match a line break here, so the title must
  // stand on the same line of the SVG as its rectangles.
  ASSERT_TRUE(std::regex_search(
      r->svg, band,
      std::regex(
          R"re(<g class="orvane-cluster-titles"><g class="orvane-cluster-title"><rect x="([-0-9.]+)" y="([-0-9.]+)" width="([-0-9.]+)" height="([-0-9.]+)" fill="var\(--_bg\)"/><rect [^>]*fill-opacity="0.5"/>.*?Core photo services<)re")));
  // The path must begin with a move and a straight line: captures 1 and 2 are the start, 3 and 4
  // the end of that segment.
  ASSERT_TRUE(std::regex_search(
      r->svg, line,
      std::regex(R"re(data-id="cdn-store"><path d="M([-0-9.]+),([-0-9.]+)L([-0-9.]+),([-0-9.]+)")re")));
  // Over the edges, and across the vertical line into the store.
  EXPECT_GT(r->svg.find("orvane-cluster-titles"), r->svg.find("orvane-edges"));
  const double x0 = std::stod(band[1]), y0 = std::stod(band[2]);
  const double x = std::stod(line[1]);
  // Equal x at both ends means the line is vertical, so the single x can be compared with the
  // width of the band.
  EXPECT_DOUBLE_EQ(x, std::stod(line[3]));
  EXPECT_TRUE(x > x0 && x < x0 + std::stod(band[3]));
  // y grows downwards: the line starts above the band and ends below it, so it crosses the full
  // height of the title.
  EXPECT_LT(std::stod(line[2]), y0);
  EXPECT_GT(std::stod(line[4]), y0 + std::stod(band[4]));
  // A header that no line crosses stays in its group.
  auto clear = compile("architecture-beta\n  group core(server)[Core]\n  service a(server)[A] in core\n");
  ASSERT_TRUE(clear);
  EXPECT_EQ(clear->svg.find("orvane-cluster-titles"), std::string::npos);
}

TEST(ArchitectureRender, LinesGoRoundServicesBetweenTheirEnds) {
  // One row; the bottom-to-top lines must pass the services between their ends.
  auto r = compile(
      "architecture-beta\n  group photos(cloud)[Photo service]\n  service web(internet)[Web app] in photos\n"
      "  service up(server)[Upload service] in photos\n  service store(disk)[Photo store] in photos\n"
      "  service thumbs(server)[Thumbnailer] in photos\n  align row web up store thumbs\n"
      "  web:B --> T:store\n  up:B --> T:thumbs\n");
  ASSERT_TRUE(r);
  std::map<std::string, std::pair<double, double>> at;
  // Matches only elements with a transform right after the data-id. The group has a rectangle
  // there instead, so the four services are what remains, and the count below confirms it.
  const std::regex node(R"re(data-id="([a-z]+)" transform="translate\(([-0-9.]+),([-0-9.]+)\)")re");
  for (auto it = std::sregex_iterator(r->svg.begin(), r->svg.end(), node); it != std::sregex_iterator(); ++it)
    at[(*it)[1]] = {std::stod((*it)[2]), std::stod((*it)[3])};
  ASSERT_EQ(at.size(), 4u);
  // An edge's data-id is its two service ids joined by a hyphen, so the ids in this source must be
  // plain lowercase words without one. The number pattern ignores the path's command letters and
  // relies on the coordinates coming in x, y pairs.
  const std::regex edge(R"re(data-id="([a-z]+)-([a-z]+)"><path d="([^"]*)")re"), num(R"(-?[0-9.]+)");
  int edges = 0;
  for (auto it = std::sregex_iterator(r->svg.begin(), r->svg.end(), edge); it != std::sregex_iterator();
       ++it) {
    ++edges;
    const std::string from = (*it)[1], to = (*it)[2], d = (*it)[3];
    std::vector<double> v;
    for (auto n = std::sregex_iterator(d.begin(), d.end(), num); n != std::sregex_iterator(); ++n)
      v.push_back(std::stod((*n)[0]));
    // Rounded corners add control points on the same lines, so the
    // polyline through all numbers is the route.
    for (const auto& [id, p] : at) {
      // A line has to touch the services it joins, so only the others are obstacles.
      if (id == from || id == to) continue;
      const double x0 = p.first - 24, x1 = p.first + 24, y0 = p.second, y1 = p.second + 48;
      // v holds x and y in turn, so k moves by 2 and a segment needs four numbers. With six
      // numbers k is 0 and then 2, which gives two segments.
      for (std::size_t k = 0; k + 3 < v.size(); k += 2) {
        const double lx = std::min(v[k], v[k + 2]), hx = std::max(v[k], v[k + 2]);
        const double ly = std::min(v[k + 1], v[k + 3]), hy = std::max(v[k + 1], v[k + 3]);
        // The bounding range of the segment is compared with the icon square. The comparisons are
        // strict, so a line along the border doesn't count as running through. For a square from 0
        // to 48 in y, a level line at 60 passes, since 60 < 48 is false, while one at 30 fails if
        // it also spans the square in x.
        EXPECT_FALSE(lx < x1 && hx > x0 && ly < y1 && hy > y0) << from << "-" << to << " runs through " << id;
      }
    }
  }
  // Without this count the test would pass with nothing checked if the edge pattern stopped
  // matching.
  EXPECT_EQ(edges, 2);
}

}  // namespace
}  // namespace orvane::diagrams::architecture
