#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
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

// Every block's drawn box, by id: rectangles, circles, cylinders (their
// caps included) and block-arrow outlines.
std::map<std::string, Box> block_boxes(const std::string& svg) {
  std::map<std::string, Box> out;
  static const std::regex node(
      "data-id=\"([a-z_0-9]+)\" transform=\"translate\\(([-0-9.e]+),([-0-9.e]+)\\)\">(<[a-z]+ [^>]*>)");
  static const std::regex cyl("d=\"M(-?[0-9.]+),(-?[0-9.]+)A[0-9.]+,([0-9.]+)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), node); it != std::sregex_iterator(); ++it) {
    const std::string shape = (*it)[4];
    const double x = std::stod((*it)[2]), y = std::stod((*it)[3]);
    std::smatch m;
    if (shape.starts_with("<circle")) {
      const double r = attr_number(shape, "r");
      out[(*it)[1]] = {x - r, y - r, x + r, y + r};
    } else if (shape.starts_with("<rect")) {
      out[(*it)[1]] = rect_box(shape, x, y);
    } else if (shape.starts_with("<path") && std::regex_search(shape, m, cyl)) {
      const double hx = -std::stod(m[1]), hy = -std::stod(m[2]) + std::stod(m[3]);
      out[(*it)[1]] = {x - hx, y - hy, x + hx, y + hy};
    } else if (shape.starts_with("<polygon")) {
      const std::string pts = attr_text(shape, "points");
      Box b{1e9, 1e9, -1e9, -1e9};
      for (const auto& line : path_polylines("M" + pts))
        for (const Pt& q : line)
          b = {std::min(b.left, q.x + x), std::min(b.top, q.y + y), std::max(b.right, q.x + x),
               std::max(b.bottom, q.y + y)};
      out[(*it)[1]] = b;
    }
  }
  return out;
}

std::string read_fixture(const std::string& name) {
  std::ifstream in(OSTREL_TEST_MODULE_DIR "/tests/block/data/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::map<std::string, std::string> edge_paths(const std::string& svg) {
  std::map<std::string, std::string> out;
  static const std::regex edge(
      "<g class=\"orvane-edge\" data-id=\"1-([a-z_0-9]+-[a-z_0-9]+)\"><path d=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), edge); it != std::sregex_iterator(); ++it)
    out[(*it)[1]] = (*it)[2];
  return out;
}

// An architecture diagram of a real README's shape (services over their
// stores, a queue two columns away) and a row with a block between the
// ends of an edge: no edge shows a connection through a block it does not
// join.
TEST(BlockGeometry, EdgesGoRoundBlocksTheyDoNotJoin) {
  for (const char* name : {"architecture.txt", "row-between.txt"}) {
    const std::string source = read_fixture(name);
    auto out = compile_diagram(source, "{}", 0);
    ASSERT_TRUE(out.has_value()) << name;
    const auto boxes = block_boxes(out->svg);
    const auto paths = edge_paths(out->svg);
    ASSERT_GE(boxes.size(), 3u) << name;
    ASSERT_GE(paths.size(), 2u) << name;
    for (const auto& [id, path] : paths) {
      const std::string from = id.substr(0, id.find('-')), to = id.substr(id.find('-') + 1);
      for (const auto& [block, box] : boxes) {
        if (block == from || block == to) continue;
        EXPECT_FALSE(path_enters(path, box.shrunk(1))) << name << ": " << id << " runs through " << block;
      }
      // Every piece runs across or along the grid: a slanted detour reads
      // as a different connection.
      const auto lines = path_polylines(path);
      if (lines.empty()) continue;
      for (std::size_t k = 0; k + 1 < lines.front().size(); ++k) {
        const Pt p = lines.front()[k], q = lines.front()[k + 1];
        EXPECT_TRUE(std::fabs(p.x - q.x) < 0.01 || std::fabs(p.y - q.y) < 0.01) << name << ": " << id;
      }
    }
  }
}

// Each edge's arrow head's box, by edge id.
std::map<std::string, Box> head_boxes(const std::string& svg) {
  std::map<std::string, Box> out;
  static const std::regex head(
      "data-id=\"1-([a-z_0-9]+-[a-z_0-9]+)\"><path d=\"[^\"]*\"/><path class=\"orvane-marker\" "
      "d=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), head); it != std::sregex_iterator(); ++it) {
    Box b{1e9, 1e9, -1e9, -1e9};
    for (const auto& line : path_polylines((*it)[2].str()))
      for (const Pt& q : line)
        b = {std::min(b.left, q.x), std::min(b.top, q.y), std::max(b.right, q.x), std::max(b.bottom, q.y)};
    out[(*it)[1]] = b;
  }
  return out;
}

// Services diagonal to the queue and the store they feed: the routes run
// along the gaps between the blocks, each in a lane of its own, and off
// other edges' arrow heads wherever a free lane is left.
TEST(BlockGeometry, DiagonalEdgesTakeFreeLanes) {
  auto out = compile_diagram(read_fixture("architecture.txt"), "{}", 0);
  ASSERT_TRUE(out.has_value());
  const auto paths = edge_paths(out->svg);
  const auto heads = head_boxes(out->svg);
  ASSERT_TRUE(paths.count("notify_svc-mq") && paths.count("worker-s3") && paths.count("auth-cache"));
  ASSERT_GE(heads.size(), 10u);
  std::map<std::string, std::vector<Pt>> lines;
  for (const auto& [id, path] : paths) lines[id] = path_polylines(path).front();
  for (const char* id : {"notify_svc-mq", "worker-s3", "auth-cache"}) {
    EXPECT_GE(lines.at(id).size(), 3u) << id << " is drawn from corner to corner";
    for (const auto& [other, head] : heads)
      if (other != id) {
        EXPECT_FALSE(path_enters(paths.at(id), head)) << id << " runs under the head of " << other;
      }
  }
  // No two routes share a stretch of one lane.
  for (const auto& [id, a] : lines)
    for (const auto& [other, b] : lines) {
      if (id >= other) continue;
      for (std::size_t i = 0; i + 1 < a.size(); ++i)
        for (std::size_t j = 0; j + 1 < b.size(); ++j) {
          const Pt p = a[i], q = a[i + 1], r = b[j], t = b[j + 1];
          const bool same_row =
              std::fabs(p.y - q.y) < 0.01 && std::fabs(r.y - t.y) < 0.01 && std::fabs(p.y - r.y) < 1;
          const bool same_column =
              std::fabs(p.x - q.x) < 0.01 && std::fabs(r.x - t.x) < 0.01 && std::fabs(p.x - r.x) < 1;
          const double shared = same_row ? std::min(std::max(p.x, q.x), std::max(r.x, t.x)) -
                                               std::max(std::min(p.x, q.x), std::min(r.x, t.x))
                                : same_column ? std::min(std::max(p.y, q.y), std::max(r.y, t.y)) -
                                                    std::max(std::min(p.y, q.y), std::min(r.y, t.y))
                                              : 0;
          EXPECT_LE(shared, 2) << id << " and " << other << " share a lane";
        }
    }
}

// The tip of an arrow head (the path's end pushed on by the head's 7 units)
// touches the drawn outline of a block arrow or a circle, not the cell
// round it.
TEST(BlockGeometry, ArrowHeadsTouchTheDrawnOutline) {
  auto out = compile_diagram(kExample, "{}", 0);
  ASSERT_TRUE(out.has_value());
  const auto boxes = block_boxes(out->svg);
  const auto paths = edge_paths(out->svg);
  ASSERT_TRUE(boxes.count("next") && boxes.count("cache") && paths.count("api-next") &&
              paths.count("db-cache"));
  const Pt into_next = path_polylines(paths.at("api-next")).front().back();
  // The arrow's body lies 7 inside its cell at the top.
  const double body_top = boxes.at("next").top + 7;
  EXPECT_NEAR(into_next.y + 7, body_top, 0.5);
  const Pt into_cache = path_polylines(paths.at("db-cache")).front().back();
  EXPECT_NEAR(into_cache.x + 7, boxes.at("cache").left, 0.5);
}

// Two edges from one side of a block (the service to its store and to the
// queue; the queue entered from the service and from the worker) leave and
// enter it at points of their own instead of sharing one line.
TEST(BlockGeometry, EdgesOnOneSideHaveTheirOwnPorts) {
  auto out = compile_diagram(read_fixture("architecture.txt"), "{}", 0);
  ASSERT_TRUE(out.has_value());
  std::vector<std::pair<std::string, Pt>> ends;
  for (const auto& [id, path] : edge_paths(out->svg)) {
    const auto lines = path_polylines(path);
    ASSERT_FALSE(lines.empty());
    ends.push_back({id, lines.front().front()});
    ends.push_back({id, lines.front().back()});
  }
  for (std::size_t i = 0; i < ends.size(); ++i)
    for (std::size_t j = i + 1; j < ends.size(); ++j)
      if (ends[i].first != ends[j].first) {
        const double d = std::hypot(ends[i].second.x - ends[j].second.x, ends[i].second.y - ends[j].second.y);
        EXPECT_GT(d, 8) << ends[i].first << " and " << ends[j].first << " share an end";
      }
}

std::string compiled_svg(const char* source) {
  auto out = compile_diagram(source, "{}", 0);
  EXPECT_TRUE(out.has_value()) << source;
  return out ? out->svg : "<svg width=\"0\" height=\"0\">";
}

// Each edge label's background box, by edge id.
std::map<std::string, Box> label_boxes(const std::string& svg) {
  std::map<std::string, Box> out;
  static const std::regex label(
      "<g class=\"orvane-edge-label\" data-id=\"1-([a-z_0-9]+-[a-z_0-9]+)\">(<rect [^>]*>)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator(); ++it)
    out[(*it)[1]] = rect_box((*it)[2]);
  return out;
}

// How near the drawn path comes to the box (0 when it enters it).
double path_distance(const std::string& d, const Box& b) {
  double best = 1e9;
  for (const auto& line : path_polylines(d))
    for (std::size_t k = 0; k + 1 < line.size(); ++k)
      for (int i = 0; i <= 64; ++i) {
        const double t = i / 64.0;
        const Pt p{line[k].x + (line[k + 1].x - line[k].x) * t, line[k].y + (line[k + 1].y - line[k].y) * t};
        const double dx = std::max({b.left - p.x, 0.0, p.x - b.right});
        const double dy = std::max({b.top - p.y, 0.0, p.y - b.bottom});
        best = std::min(best, std::hypot(dx, dy));
      }
  return best;
}

// Four labelled edges into one block, from above, from the sides and from
// below: each label lies on its own edge, clear of every block (the target's
// own label among them) and of the other labels.
TEST(BlockGeometry, LabelsOfEdgesIntoOneBlockStandClear) {
  const char* sources[] = {
      "block-beta\n  columns 3\n  a[\"Backlog\"] b[\"Design\"] c[\"Review\"]\n  space s1[\"Sprint 1\"] "
      "space\n"
      "  d[\"Planning\"] space e[\"Retro\"]\n  a -- \"picks\" --> s1\n  b -- \"feeds\" --> s1\n"
      "  c -- \"checks\" --> s1\n  d -- \"plans\" --> s1\n",
      "block-beta\n  columns 3\n  a[\"Conduct Kickoff</br>Meeting\"] b[\"Create Product<br>Backlog\"] "
      "c[\"Setup team</br>workflow\"]\n  space:3\n  d[\"Review\"] s1[\"Sprint 1\"] e[\"Retro\"]\n"
      "  a -- \"kickoff\" --> s1\n  b -- \"backlog\" --> s1\n  c -- \"workflow\" --> s1\n  d -- \"review\" "
      "--> s1\n",
  };
  for (const char* source : sources) {
    const std::string svg = compiled_svg(source);
    const auto blocks = block_boxes(svg);
    const auto labels = label_boxes(svg);
    const auto paths = edge_paths(svg);
    ASSERT_EQ(labels.size(), 4u) << source;
    for (const auto& [id, box] : labels) {
      for (const auto& [block, b] : blocks) EXPECT_FALSE(box.meets(b)) << id << " covers " << block;
      for (const auto& [other, o] : labels)
        if (other != id) {
          EXPECT_FALSE(box.meets(o)) << id << " covers " << other;
        }
      const Pt centre{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
      EXPECT_LT(path_distance(paths.at(id), {centre.x, centre.y, centre.x, centre.y}), 0.5)
          << id << " is off its edge";
    }
  }
}

// The canvas in the drawing's own coordinates: a drawing that reaches past
// the top or left is moved in whole by a translate round it.
Box drawing_canvas(const std::string& svg) {
  double dx = 0, dy = 0;
  std::smatch shift;
  static const std::regex translate("<g transform=\"translate\\(([-0-9.]+),([-0-9.]+)\\)\">");
  if (std::regex_search(svg, shift, translate) &&
      shift.position(0) < static_cast<std::ptrdiff_t>(svg.find("orvane-edges"))) {
    dx = std::stod(shift[1]);
    dy = std::stod(shift[2]);
  }
  const std::string root = tags(svg, "svg").front();
  return {-dx, -dy, attr_number(root, "width") - dx, attr_number(root, "height") - dy};
}

// Routes round blocks in their way keep half the gap (6) from them, inside
// the canvas, and end with their heads on the block they enter, inside a
// group too.
TEST(BlockGeometry, RoutesKeepAGapFromBlocksTheyPass) {
  const char* sources[] = {
      "block-beta\n  columns 3\n  a b c\n  a --> c\n",
      "block-beta\n  columns 5\n  a space b space c\n  d e f g h\n  a --> c\n  d --> h\n  a --> h\n",
      "block-beta\n  columns 4\n  n1(\"two<br>lines\") space space space\n  n2(\"Node\") n3((\"Node\")) "
      "n4[\"Node\"] "
      "n5(\"two<br>lines\")\n  n6(\"Node\") n7[(\"Node\")] n8(\"two<br>lines\") n9((\"Node\"))\n  n1 --> n6\n"
      "  n8 --> n1\n  n4 --> n3\n",
      "block-beta\n  columns 2\n  n1[\"Node\"]\n  block:g01[\"Grp\"]\n    n2(\"two<br>lines\") "
      "n3(\"two<br>lines\")\n"
      "  end\n  n4[\"two<br>lines\"] space\n  n1 --> n2\n  n4 --> n2\n  n1 --> n3\n",
      // A circle alone in a wide group: edges from blocks off its middle end
      // on the circle, not on the empty cell under the group's frame.
      "block-beta\n  columns 3\n  a[\"Source\"] b[\"Other\"] c[\"Third\"]\n  block:grp:3\n    columns 1\n"
      "    x((\"Target\"))\n  end\n  a --> x\n  c --> x\n  b --> x\n",
  };
  for (const char* source : sources) {
    const std::string svg = compiled_svg(source);
    const auto blocks = block_boxes(svg);
    const auto heads = head_boxes(svg);
    const Box canvas = drawing_canvas(svg);
    for (const auto& [id, path] : edge_paths(svg)) {
      const std::string from = id.substr(0, id.find('-')), to = id.substr(id.find('-') + 1);
      for (const auto& [block, box] : blocks)
        if (block != from && block != to) {
          EXPECT_GE(path_distance(path, box), 5.5) << id << " runs along " << block << " in " << source;
        }
      for (const auto& line : path_polylines(path))
        for (const Pt& p : line) EXPECT_TRUE(canvas.contains(p)) << id << " leaves the canvas";
      ASSERT_TRUE(heads.count(id) && blocks.count(to)) << id;
      const Box& head = heads.at(id);
      const Box near = {blocks.at(to).left - 1, blocks.at(to).top - 1, blocks.at(to).right + 1,
                        blocks.at(to).bottom + 1};
      EXPECT_TRUE(near.meets(head)) << id << "'s head ends off " << to;
    }
  }
}

// Whether two drawn pieces run along one line, or side by side too close to
// be told apart (a few pixels), for more than a point.
bool share_segment(Pt p0, Pt p1, Pt q0, Pt q1) {
  constexpr double kApart = 8;
  auto overlap = [](double a0, double a1, double b0, double b1) {
    return std::min(std::max(a0, a1), std::max(b0, b1)) - std::max(std::min(a0, a1), std::min(b0, b1));
  };
  const bool flat = std::fabs(p0.y - p1.y) < 0.01 && std::fabs(q0.y - q1.y) < 0.01;
  const bool upright = std::fabs(p0.x - p1.x) < 0.01 && std::fabs(q0.x - q1.x) < 0.01;
  auto close = [](double apart, double common) {
    return (apart < 1 && common > 1) || (apart < kApart && common > 10);
  };
  if (flat) return close(std::fabs(p0.y - q0.y), overlap(p0.x, p1.x, q0.x, q1.x));
  if (upright) return close(std::fabs(p0.x - q0.x), overlap(p0.y, p1.y, q0.y, q1.y));
  return false;
}

// Edges there and back between two blocks with a third feeding one of them
// (an agent's loop), stacked and in a row, beside the page's example and the
// fixtures: no two edges run along one segment, so each can be followed from
// its start to its head, and every label stands clear of blocks and labels.
TEST(BlockGeometry, NoTwoEdgesShareASegment) {
  const std::string loop =
      "  llm -- \"calls\" --> tools\n  tools -- \"results\" --> llm\n  source -- \"feeds\" --> tools\n";
  const std::string sources[] = {
      "block-beta\n  columns 3\n  llm[\"LLM\"] source[\"SOURCE\"] tools[\"TOOLS\"]\n" + loop,
      "block-beta\n  columns 1\n  llm[\"LLM\"]\n  source[\"SOURCE\"]\n  tools[\"TOOLS\"]\n" + loop,
      "block-beta\n  columns 3\n  source[\"SOURCE\"] llm[\"LLM\"] tools[\"TOOLS\"]\n" + loop,
      "block-beta\n  columns 2\n  llm[\"LLM\"] space\n  source[\"SOURCE\"] tools[\"TOOLS\"]\n" + loop,
      // The agent's loop with a two-column LLM and a circle for the tools,
      // in five columns.
      "block-beta\n  columns 5\n  llm[\"LLM\"]:2 space space space\n  source[\"SOURCE\"] space "
      "tools((\"Tools\")) "
      "space space\n  llm --> tools\n  tools --> llm\n  source --> tools\n",
      "block-beta\n  columns 5\n  source[\"SOURCE\"] space llm[\"LLM\"]:2 space\n  space:5\n  space space "
      "tools((\"Tools\")) space space\n  llm --> tools\n  tools --> llm\n  source --> tools\n",
      "block-beta\n  columns 5\n  llm[\"LLM\"]:2 space source[\"SOURCE\"] space\n  space:3 "
      "tools((\"Tools\")) "
      "space\n  llm --> tools\n  tools --> llm\n  source --> tools\n",
      std::string(kExample),
      read_fixture("architecture.txt"),
      read_fixture("row-between.txt"),
  };
  for (const std::string& source : sources) {
    const std::string svg = compiled_svg(source.c_str());
    const auto paths = edge_paths(svg);
    ASSERT_GE(paths.size(), 2u) << source;
    std::map<std::string, std::vector<Pt>> lines;
    for (const auto& [id, d] : paths) lines[id] = path_polylines(d).front();
    for (auto i = lines.begin(); i != lines.end(); ++i)
      for (auto j = std::next(i); j != lines.end(); ++j)
        for (std::size_t k = 0; k + 1 < i->second.size(); ++k)
          for (std::size_t l = 0; l + 1 < j->second.size(); ++l)
            EXPECT_FALSE(share_segment(i->second[k], i->second[k + 1], j->second[l], j->second[l + 1]))
                << i->first << " piece " << k << " runs along " << j->first << " piece " << l << "\n"
                << paths.at(i->first) << "\n"
                << paths.at(j->first) << "\n"
                << source;
    const auto blocks = block_boxes(svg);
    const auto labels = label_boxes(svg);
    const Box canvas = drawing_canvas(svg);
    for (const auto& [id, box] : labels) {
      for (const auto& [block, b] : blocks) EXPECT_FALSE(box.meets(b)) << id << " covers " << block;
      for (const auto& [other, o] : labels)
        if (other != id) {
          EXPECT_FALSE(box.meets(o)) << id << " covers " << other;
        }
      EXPECT_TRUE(box.left >= canvas.left && box.top >= canvas.top && box.right <= canvas.right &&
                  box.bottom <= canvas.bottom)
          << id << " is cut off by the canvas\n"
          << source;
    }
  }
}

}  // namespace
}  // namespace orvane::diagrams::block
