// Real flowcharts under data/: each compiles to well-formed SVG that holds
// every node and edge label of its source, with no two node boxes
// overlapping.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/flowchart/flowchart.h"
#include "text/entities.h"

namespace orvane::diagrams::flowchart {
namespace {

std::string data_dir() { return OSTREL_TEST_MODULE_DIR "/tests/flowchart/data"; }

// A file that cannot be opened gives an empty string rather than an error; the fixture test turns
// that into a failure with its check that the source is not empty.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A label that the renderer wraps over several text elements comes back without the blanks of its
// source, so both sides are compared with spaces, tabs and newlines removed: "Order services"
// becomes "Orderservices" on either side.
std::string strip_space(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\n' && c != '\t') out.push_back(c);
  return out;
}

// Starts inside out, with the low corner above the high one, so the first point added sets both
// corners. Until then valid() is false, which is how a node group that drew no known shape shows
// up.
struct Box {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  void add(double x, double y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  bool valid() const { return x0 <= x1 && y0 <= y1; }
};

// xmlGetProp hands back an allocated copy that the caller must release with xmlFree. A missing
// attribute and an empty one both come back as an empty string.
std::string attr(xmlNode* n, const char* name) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  if (!v) return {};
  std::string s(reinterpret_cast<char*>(v));
  xmlFree(v);
  return s;
}

// A missing attribute counts as 0, which is also the SVG default for positions such as x and cx.
double num(xmlNode* n, const char* name) {
  const std::string s = attr(n, name);
  return s.empty() ? 0 : std::strtod(s.c_str(), nullptr);
}

// Pulls the numbers out of mixed text and treats everything else as a separator, so
// "translate(10,-5)" gives 10 and -5. A minus sign starts a new number, so "10-5" also gives two
// values.
std::vector<double> numbers(const std::string& s) {
  std::vector<double> out;
  const char* p = s.c_str();
  while (*p) {
    if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '-' || *p == '.') {
      char* end = nullptr;
      out.push_back(std::strtod(p, &end));
      // strtod reads nothing from a lone "-" or "."; it then leaves end at p, and without this
      // step the loop would never move on.
      if (end == p)
        ++p;
      else
        p = end;
    } else {
      ++p;
    }
  }
  return out;
}

// Absolute commands only, which is what the shape writers produce.
void add_path(Box& b, const std::string& d, double tx, double ty) {
  std::size_t i = 0;
  char cmd = 0;
  double cx = 0, cy = 0;
  // Each pass takes either one command letter or the run of numbers up to the next letter. The
  // letter stays in force for the whole run.
  while (i < d.size()) {
    if (std::isalpha(static_cast<unsigned char>(d[i]))) {
      cmd = d[i++];
      continue;
    }
    std::size_t j = i;
    while (j < d.size() && !std::isalpha(static_cast<unsigned char>(d[j]))) ++j;
    const auto v = numbers(d.substr(i, j - i));
    i = j;
    const bool rel = std::islower(static_cast<unsigned char>(cmd));
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd)));
    // How many numbers one use of the command takes. Letters not listed, such as M and L, take an
    // x,y pair.
    const std::size_t step = c == 'A'                 ? 7
                             : c == 'C'               ? 6
                             : (c == 'S' || c == 'Q') ? 4
                             : (c == 'H' || c == 'V') ? 1
                                                      : 2;
    // One letter may be followed by several groups: "L 1 2 3 4" adds two points. An incomplete
    // group at the end is dropped.
    for (std::size_t k = 0; k + step <= v.size(); k += step) {
      double x = cx, y = cy;
      if (c == 'H')
        x = rel ? cx + v[k] : v[k];
      else if (c == 'V')
        y = rel ? cy + v[k] : v[k];
      else {
        // The end point is the last pair of a group, so control points and arc radii stay out of
        // the box. For "A5 5 0 0 1 30 40" step is 7, and v[5] and v[6] give 30 and 40.
        x = v[k + step - 2] + (rel ? cx : 0);
        y = v[k + step - 1] + (rel ? cy : 0);
      }
      // The current point must be kept for H and V, which change one coordinate and take the other
      // from here, and for relative commands, which add to it.
      cx = x, cy = y;
      b.add(tx + x, ty + y);
    }
  }
}

// Adds the outline of one element and then of its child elements. The offset is passed down
// unchanged, so nested shapes are measured in the coordinates of the node group.
void add_shape(Box& b, xmlNode* n, double tx, double ty) {
  const std::string name = reinterpret_cast<const char*>(n->name);
  if (name == "rect") {
    const double x = num(n, "x"), y = num(n, "y");
    b.add(tx + x, ty + y);
    b.add(tx + x + num(n, "width"), ty + y + num(n, "height"));
  } else if (name == "circle" || name == "ellipse") {
    const double rx = name == "circle" ? num(n, "r") : num(n, "rx"),
                 ry = name == "circle" ? num(n, "r") : num(n, "ry");
    b.add(tx + num(n, "cx") - rx, ty + num(n, "cy") - ry);
    b.add(tx + num(n, "cx") + rx, ty + num(n, "cy") + ry);
  } else if (name == "polygon") {
    const auto v = numbers(attr(n, "points"));
    // Points come in x,y pairs; the k + 1 bound leaves out an unpaired last number.
    for (std::size_t k = 0; k + 1 < v.size(); k += 2) b.add(tx + v[k], ty + v[k + 1]);
  } else if (name == "path") {
    add_path(b, attr(n, "d"), tx, ty);
  }
  // Labels and tooltips do not count towards the size of a node.
  if (name == "text" || name == "title") return;
  for (xmlNode* c = n->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) add_shape(b, c, tx, ty);
}

// Goes along siblings in a loop and into children by recursion, so text gathers the character data
// in document order. Each node group adds one box even when it holds no shape, which keeps the
// number of boxes equal to the number of groups.
void collect(xmlNode* n, std::vector<Box>& boxes, std::string& text) {
  for (; n; n = n->next) {
    if (n->type == XML_TEXT_NODE) text += reinterpret_cast<const char*>(n->content);
    if (n->type != XML_ELEMENT_NODE) continue;
    const std::string cls = attr(n, "class");
    // The blank at the end of the prefix matters: without it the layer group "orvane-nodes" would
    // count as a node too.
    if (std::string(reinterpret_cast<const char*>(n->name)) == "g" && cls.starts_with("orvane-node ")) {
      const auto t = numbers(attr(n, "transform"));
      Box b;
      // at() throws when the transform holds fewer than two numbers, so a node group without a
      // usable position fails the test instead of reading past the vector.
      for (xmlNode* c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) add_shape(b, c, t.at(0), t.at(1));
      boxes.push_back(b);
    }
    collect(n->children, boxes, text);
  }
}

class FlowchartFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(FlowchartFixture, CompilesWithLabelsAndSeparateNodes) {
  const std::string src = read_file(data_dir() + "/" + GetParam());
  ASSERT_FALSE(src.empty());
  auto out = compile_diagram(src, "{}", 0);
  ASSERT_TRUE(out.has_value()) << out.error().message;

  // XML_PARSE_NONET keeps the parser from fetching anything over the network.
  xmlDoc* doc =
      xmlReadMemory(out->svg.data(), static_cast<int>(out->svg.size()), "x.svg", nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr) << "not well-formed";
  std::vector<Box> boxes;
  std::string text;
  collect(xmlDocGetRootElement(doc), boxes, text);
  // The tree can go at once, because boxes and text hold copies and no pointers into it.
  xmlFreeDoc(doc);
  const std::string flat = strip_space(text);

  // The model of the same source names the labels to look for.
  std::string body = src;
  // Cuts the front matter. The search starts at 3 to pass the opening fence, and the 4 covers the
  // closing fence and its newline: in "---\nt\n---\ngraph" the closing fence is at 6 and the body
  // starts at 10.
  if (body.starts_with("---")) body = body.substr(body.find("---", 3) + 4);
  // Comment lines are the front end's to drop.
  std::istringstream lines(body);
  std::string line, kept;
  // Indentation before "%%" is ignored. On a blank line the search finds nothing and falls back to
  // 0, so the line is kept.
  while (std::getline(lines, line))
    if (!line.substr(line.find_first_not_of(" \t") == std::string::npos ? 0 : line.find_first_not_of(" \t"))
             .starts_with("%%"))
      kept += line + "\n";
  auto model = parse_flowchart(kept, util::ConfigValue{}, std::nullopt, 5000);
  ASSERT_TRUE(model.has_value()) << model.error().message;
  std::size_t drawn = 0;
  for (const auto& n : model->nodes) {
    // An id that also names a subgraph has no node box of its own and must stay out of the count
    // compared with boxes.
    if (model->subgraph_index.contains(n.id)) continue;
    ++drawn;
    if (n.text && !n.text->empty()) {
      // The XML parser has already turned entities in the SVG into characters, so the model's text
      // is decoded before it is looked up.
      EXPECT_NE(flat.find(strip_space(text::decoded(*n.text))), std::string::npos) << "node " << n.id;
    }
  }
  for (const auto& e : model->edges)
    if (!e.text.empty()) {
      EXPECT_NE(flat.find(strip_space(e.text)), std::string::npos) << "edge " << e.id;
    }
  for (const auto& s : model->subgraphs)
    if (!s.title.empty()) {
      EXPECT_NE(flat.find(strip_space(s.title)), std::string::npos) << "subgraph " << s.id;
    }

  ASSERT_EQ(boxes.size(), drawn);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    ASSERT_TRUE(boxes[i].valid()) << i;
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const Box &a = boxes[i], &b = boxes[j];
      // Half a unit of slack lets boxes touch. With a ending at 10, a box starting at 9.6 passes
      // since 9.6 is not below 9.5, while one starting at 9.4 overlaps in x and fails if the y
      // ranges overlap as well.
      const bool overlap = a.x0 < b.x1 - 0.5 && b.x0 < a.x1 - 0.5 && a.y0 < b.y1 - 0.5 && b.y0 < a.y1 - 0.5;
      EXPECT_FALSE(overlap) << "nodes " << i << " and " << j;
    }
  }
}

// Directory order is unspecified, so sorting keeps the order of the test cases stable.
std::vector<std::string> fixture_names() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(data_dir()))
    if (e.path().extension() == ".txt") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Data, FlowchartFixture, ::testing::ValuesIn(fixture_names()), [](const auto& info) {
  // Drops ".txt" and replaces what gtest does not allow in a test name, so "a-b.txt" becomes
  // "a_b". Two fixtures must not end up with the same name, because gtest rejects duplicates.
  std::string n = info.param.substr(0, info.param.size() - 4);
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

// Guards against a wrong or empty data directory, which would otherwise leave the parameterized
// suite with nothing to run.
TEST(FlowchartFixtures, AtLeastTen) { EXPECT_GE(fixture_names().size(), 10u); }

}  // namespace
}  // namespace orvane::diagrams::flowchart
