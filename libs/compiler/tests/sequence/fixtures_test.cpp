// Real diagrams under data/: each compiles to well-formed SVG that holds
// every label of its source, with no two participant heads overlapping.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "text/label.h"

namespace orvane::diagrams::sequence {
namespace {

// The macro has to expand to a string literal, since it is joined to the path at compile time.
std::string data_dir() { return OSTREL_TEST_MODULE_DIR "/tests/sequence/data"; }

// A file that cannot be opened gives an empty string, which the test below reports by file name.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The early return covers text of blanks only, where substr would throw on npos.
std::string trim(std::string s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Turns each run of blanks, tabs and newlines into one blank and drops those at the ends, so "a \n
// b" becomes "a b". Labels and drawn text both pass through it, which makes a wrapped label
// comparable with its source line.
std::string squeeze(const std::string& s) {
  std::string out;
  for (char c : s) {
    const bool space = c == ' ' || c == '\n' || c == '\t';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out.push_back(space ? ' ' : c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Labels a reader expects to see: message and note texts, frame labels,
// aliases and the title.
std::vector<std::string> labels_of(const std::string& src) {
  std::vector<std::string> out;
  std::istringstream in(src);
  std::string line;
  bool front_matter = false;
  // Frame lines are tested before the search for a colon, so a frame label that contains one is
  // not mistaken for a message.
  static const std::regex frame("^(loop|alt|else|opt|par|and|critical|option|break) (.+)$");
  static const std::regex alias("^(?:create )?(?:participant|actor) \\S+ as (.+)$");
  while (std::getline(in, line)) {
    line = trim(line);
    // Each --- line flips the state, so everything between a pair is skipped, including a title
    // set there.
    if (line == "---") {
      front_matter = !front_matter;
      continue;
    }
    if (front_matter || line.empty()) continue;
    std::smatch m;
    if (std::regex_match(line, m, frame)) {
      // The drawing shows frame labels in square brackets, so the expected text gets them too.
      out.push_back("[" + trim(m[2]) + "]");
    } else if (std::regex_match(line, m, alias)) {
      out.push_back(trim(m[1]));
    } else if (line.starts_with("title ")) {
      out.push_back(trim(line.substr(6)));
    } else if (!line.starts_with("participant") && !line.starts_with("actor") &&
               line.find(':') != std::string::npos) {
      // Message and note text starts after the first colon; later colons belong to the text. A
      // wrap or nowrap prefix is an instruction and is not drawn, so it is removed next.
      std::string text = trim(line.substr(line.find(':') + 1));
      for (std::string_view p : {"wrap:", "nowrap:"})
        if (text.starts_with(p)) text = trim(text.substr(p.size()));
      out.push_back(text);
    }
  }
  return out;
}

// Each entry in heads is the left and right edge of one participant head. If ok is false, the
// other fields are empty.
struct Parsed {
  bool ok = false;
  std::string texts;  // every text element, lines joined by blanks, one per line
  std::vector<std::pair<double, double>> heads;
};

// A missing attribute reads as 0. libxml2 returns an allocated copy of the value, which has to be
// released with xmlFree after the conversion.
double attr(xmlNodePtr n, const char* name) {
  xmlChar* v = xmlGetProp(n, BAD_CAST name);
  const double d = v ? std::atof(reinterpret_cast<const char*>(v)) : 0;
  xmlFree(v);
  return d;
}
std::string sattr(xmlNodePtr n, const char* name) {
  xmlChar* v = xmlGetProp(n, BAD_CAST name);
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}
// Gathers the text of all descendants, so tspans run together with nothing between them.
std::string content(xmlNodePtr n) {
  xmlChar* v = xmlNodeGetContent(n);
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

// Horizontal extent of one participant head from its drawn parts.
std::pair<double, double> head_extent(xmlNodePtr g) {
  // The bounds start inverted so that the first part taken sets both of them.
  double lo = 1e300, hi = -1e300;
  auto take = [&](double a, double b) {
    lo = std::min(lo, a);
    hi = std::max(hi, b);
  };
  const bool queue = sattr(g, "class").find("orvane-actor-queue") != std::string::npos;
  for (xmlNodePtr c = g->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    const std::string name = reinterpret_cast<const char*>(c->name);
    if (name == "rect") {
      take(attr(c, "x"), attr(c, "x") + attr(c, "width"));
    } else if (name == "circle") {
      take(attr(c, "cx") - attr(c, "r"), attr(c, "cx") + attr(c, "r"));
    } else if (name == "path" && queue) {
      std::smatch m;
      const std::string d = sattr(c, "d");
      // Reads the straight top edge of the queue shape, from the M point to the H end, and adds 6
      // on each side for the rounded ends. A path starting "M16,0H94" covers 10 to 100.
      if (std::regex_search(d, m, std::regex("^M([-0-9.]+),[-0-9.]+H([-0-9.]+)")))
        take(std::stod(m[1]) - 6, std::stod(m[2]) + 6);
    } else if (name == "text") {
      for (xmlNodePtr t = c->children; t; t = t->next) {
        if (t->type != XML_ELEMENT_NODE) continue;
        // Labels are centred on x, so half of the measured width lies on each side. A long label
        // can thus reach beyond its shape and widen the head.
        const double w = text::measure_text_width(content(t), 16).width;
        take(attr(t, "x") - w / 2, attr(t, "x") + w / 2);
      }
      // Covers text that carries its own x instead of leaving the position to tspans.
      if (xmlHasProp(c, BAD_CAST "x")) {
        const double w = text::measure_text_width(content(c), 16).width;
        take(attr(c, "x") - w / 2, attr(c, "x") + w / 2);
      }
    }
  }
  return {lo, hi};
}

Parsed parse_svg(const std::string& svg) {
  Parsed p;
  xmlDocPtr doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "x.svg", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return p;
  p.ok = true;
  // Walks the tree with an explicit stack. Siblings come off it last first, so the collected texts
  // are not in document order and can only be searched, not compared as a sequence.
  std::vector<xmlNodePtr> stack{xmlDocGetRootElement(doc)};
  while (!stack.empty()) {
    xmlNodePtr n = stack.back();
    stack.pop_back();
    for (xmlNodePtr c = n->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) stack.push_back(c);
    const std::string name = reinterpret_cast<const char*>(n->name);
    if (name == "text") {
      std::string joined;
      bool spans = false;
      for (xmlNodePtr t = n->children; t; t = t->next)
        if (t->type == XML_ELEMENT_NODE) {
          // The blank keeps the last word of one line apart from the first word of the next.
          joined += content(t) + " ";
          spans = true;
        }
      p.texts += squeeze(spans ? joined : content(n)) + "\n";
    } else if (name == "g") {
      const std::string cls = sattr(n, "class");
      // The blank after the class name excludes longer names that merely begin with it. Footers
      // are left out because they repeat the heads at the bottom and would double the count.
      if (cls.find("orvane-actor ") != std::string::npos &&
          cls.find("orvane-actor-footer") == std::string::npos)
        p.heads.push_back(head_extent(n));
    }
  }
  xmlFreeDoc(doc);
  return p;
}

void expect_no_overlap(std::vector<std::pair<double, double>> heads, const std::string& what) {
  // Once sorted by left edge, it is enough to compare neighbours. The vector is a copy, so the
  // caller's order stays as it was, and the tolerance lets heads touch despite rounding.
  std::sort(heads.begin(), heads.end());
  for (std::size_t i = 1; i < heads.size(); ++i)
    EXPECT_LE(heads[i - 1].second, heads[i].first + 1e-9) << what << ": heads " << i - 1 << " and " << i;
}

TEST(SequenceFixtures, CompileToCompleteDrawings) {
  struct Fixture {
    const char* file;
    std::vector<std::string> extra;  // labels the source lines do not show plainly
    std::size_t participants;
  };
  const std::vector<Fixture> fixtures = {
      {"oauth-login.txt", {}, 4},
      {"retry-loop.txt", {"Client", "Gateway", "Worker"}, 3},
      {"par-branches.txt", {"Stock", "Billing", "Mail"}, 4},
      {"activations.txt", {"Browser", "Server", "Cache"}, 3},
      {"notes.txt", {"Alice", "Bob", "Carol"}, 3},
      {"autonumber.txt", {"Shop", "Bank", "10", "15", "20"}, 2},
      {"participant-kinds.txt", {"Customer", "DB", "Order queue", "Ctl", "Ent", "Bnd", "Col"}, 8},
      {"boxes.txt", {"Frontend team", "Platform", "Storage", "UI", "Auth", "Users", "DB"}, 5},
      {"create-destroy.txt", {"Main", "Pool"}, 4},
      {"long-messages.txt", {"Store"}, 2},
  };
  for (const Fixture& f : fixtures) {
    const std::string src = read_file(data_dir() + "/" + f.file);
    ASSERT_FALSE(src.empty()) << f.file;
    auto r = compile_diagram(src, "", 0);
    ASSERT_TRUE(r) << f.file << ": " << r.error().message;
    const Parsed p = parse_svg(r->svg);
    ASSERT_TRUE(p.ok) << f.file;
    std::vector<std::string> labels = labels_of(src);
    labels.insert(labels.end(), f.extra.begin(), f.extra.end());
    // Guards against a source from which hardly any labels were read, as the loop below would then
    // pass with little checked.
    EXPECT_GE(labels.size(), 5u) << f.file;
    for (const std::string& l : labels)
      EXPECT_NE(p.texts.find(squeeze(l)), std::string::npos) << f.file << ": label \"" << l << "\"";
    EXPECT_EQ(p.heads.size(), f.participants) << f.file;
    expect_no_overlap(p.heads, f.file);

    // The compact drawing of a narrow preview stays complete too.
    auto compact = compile_diagram(src, "{\"maxWidth\": 320}", 0);
    ASSERT_TRUE(compact) << f.file;
    const Parsed pc = parse_svg(compact->svg);
    ASSERT_TRUE(pc.ok) << f.file;
    // Only checks that the drawing does not grow: some diagrams may need more than 320 to keep
    // their heads apart.
    EXPECT_LE(compact->width, r->width) << f.file;
    EXPECT_EQ(pc.heads.size(), f.participants) << f.file;
    expect_no_overlap(pc.heads, std::string(f.file) + " (compact)");
  }
}

}  // namespace
}  // namespace orvane::diagrams::sequence
