// Class diagram drawing: boxes and compartments, member styles, links,
// escaping, groups, spacing, endpoint spreading and the redraw rules.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../svg_geometry.h"
#include "compiler/compiler.h"
#include "diagrams/class/class.h"

namespace orvane::diagrams::classes {
namespace {

// Runs the whole compile path, not a single render pass. A failed compile is recorded with a
// non-fatal EXPECT, because ASSERT cannot return from a function with a result, and gives an empty
// string. Checks that text is absent would pass on that empty string, so the recorded failure is
// what keeps the test honest.
std::string svg_of(const std::string& body, const std::string& options = "{}") {
  auto r = compile_diagram("classDiagram\n" + body + "\n", options, 0);
  EXPECT_TRUE(r.has_value()) << body << ": " << (r ? "" : r.error().message);
  return r ? r->svg : std::string();
}

// Counts substrings and steps one character past each match, so a name that is the start of a
// longer class name is counted there too. Callers add the closing quote where that matters.
std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// Parses without drawing and passes no title. On a parse failure the caller gets an empty model,
// and the EXPECT has already marked the test as failed.
ClassModel model_of(const std::string& body) {
  auto m = parse_class_source("classDiagram\n" + body + "\n", std::nullopt);
  EXPECT_TRUE(m.has_value());
  return m ? std::move(*m) : ClassModel{};
}

// Nests the key as {"class": {key: value}}, the shape in which the render functions receive their
// configuration here.
util::ConfigValue class_config(const std::string& key, util::ConfigValue value) {
  util::ConfigValue section = util::ConfigValue::make_object();
  section.object.push_back({key, std::move(value)});
  util::ConfigValue root = util::ConfigValue::make_object();
  root.object.push_back({"class", std::move(section)});
  return root;
}

TEST(ClassRender, CompartmentsHideOnlyWhenAskedAndEmpty) {
  const ClassModel m = model_of("class A\nclass B {\n +x\n}");
  const text::UrlPolicy policy;
  const std::string shown = class_render_pass(m, util::ConfigValue(), {}, policy, false, false).svg;
  // Each class that shows its compartments adds one match: A and B here, and B alone once the
  // empty box is hidden.
  EXPECT_EQ(count(shown, "orvane-divider"), 2u);
  // A: two empty compartments of 10 under a 40 high header.
  EXPECT_NE(shown.find("height=\"60\""), std::string::npos);
  const std::string hidden =
      class_render_pass(m, class_config("hideEmptyMembersBox", util::ConfigValue::make_bool(true)), {},
                        policy, false, false)
          .svg;
  EXPECT_EQ(count(hidden, "orvane-divider"), 1u);  // B keeps its compartments
  EXPECT_EQ(count(hidden, "orvane-members"), 1u);
}

// Bare names each draw a class box, never an empty image.
TEST(ClassRender, BareNamesDrawClasses) {
  for (const char* body : {"ClassName", "Animal\nDog\nCat", "Animal\nclass Dog\nCat\n"}) {
    const std::string svg = svg_of(body);
    const std::string s = body;
    // One name per line: "Animal\nDog\nCat" has 2 newlines and so 3 names. A trailing newline
    // starts no further name, so the third body gives 3 + 1 - 1 = 3.
    const std::size_t names =
        static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')) + 1 - (s.ends_with('\n') ? 1 : 0);
    EXPECT_EQ(count(svg, "class=\"orvane-node orvane-class\""), names) << body;
    // Compiled again because svg_of returns only the drawing, and the width is checked as well.
    auto r = compile_diagram("classDiagram\n" + s, "{}", 0);
    ASSERT_TRUE(r.has_value());
    EXPECT_GT(r->width, 40) << body;
  }
}

TEST(ClassRender, MemberRowsCarryClassifierAndTextStyles) {
  // "$" marks a static member and "*" an abstract one. The style statement's color becomes the
  // fill of the member text, and its font size is copied to the rows as written, even at 300px.
  const std::string svg = svg_of("class A {\n +int x$\n +run()*\n}\nstyle A color:#f00,font-size:300px");
  EXPECT_NE(svg.find("orvane-static\" style=\"fill:#f00;font-size:300px;text-decoration:underline\""),
            std::string::npos);
  EXPECT_NE(svg.find("orvane-abstract\" font-style=\"italic\" style=\"fill:#f00;font-size:300px;\""),
            std::string::npos);
  // 300 is beyond the font-size limit: the title keeps the diagram size.
  EXPECT_EQ(svg.find("font-size=\"300\""), std::string::npos);
  // With no style statement the underline is the whole style value, so nothing may be written
  // before it.
  const std::string plain = svg_of("class A {\n +int x$\n}");
  EXPECT_NE(plain.find("orvane-static\" style=\"text-decoration:underline\""), std::string::npos);
}

TEST(ClassRender, TitlesAndIdsAreEscapedOnce) {
  // Covers three places for special characters: a label, a generic parameter written with tildes,
  // and a backquoted namespace name that ends up inside an attribute, where the quote has to be
  // escaped too.
  const std::string svg = svg_of("class A[\"a<b\"]\nclass Box~T~\nnamespace `q<\"r` {\nclass X\n}");
  EXPECT_NE(svg.find(">a&lt;b<"), std::string::npos);
  EXPECT_NE(svg.find(">Box&lt;T&gt;<"), std::string::npos);
  // This sequence appears when text that is already escaped goes through escaping a second time.
  EXPECT_EQ(svg.find("&amp;lt;"), std::string::npos);
  EXPECT_NE(svg.find("data-id=\"q&lt;&quot;r\""), std::string::npos);
}

TEST(ClassRender, LinksTooltipsAndTargets) {
  const std::string svg = svg_of(
      "class A\nclass B\nclass C\n"
      "link A \"https://example.com/a\" \"Tip <1>\" _self\n"
      "link C \"javascript:alert(1)\"");
  EXPECT_NE(svg.find("<a href=\"https://example.com/a\" target=\"_self\""), std::string::npos);
  EXPECT_NE(svg.find("<title>Tip &lt;1&gt;</title>"), std::string::npos);
  // Searches for the bare word, so the refused address may not turn up anywhere in the output, be
  // it an href, a tooltip or other text.
  EXPECT_EQ(svg.find("javascript"), std::string::npos);
  EXPECT_NE(svg.find("orvane-class clickable"), std::string::npos);

  // A target the source cannot spell (only the four names lex as targets).
  ClassModel m = model_of("class B\nlink B \"https://example.com/b\"");
  m.classes[0].link_target = "_other";
  const text::UrlPolicy policy;
  const ClassRenderResult r = class_render_pass(m, util::ConfigValue(), {}, policy, false, false);
  const std::size_t b = r.svg.find("<a href=\"https://example.com/b\"");
  // Must be fatal: substr throws when its start position is npos.
  ASSERT_NE(b, std::string::npos);
  // Looks only from "<a" to the first ">", so a target on some other element could not affect the
  // result.
  EXPECT_EQ(r.svg.substr(b, r.svg.find('>', b) - b).find("target="), std::string::npos);
  // The pass also returns the links it drew, each tied to its class through companion.
  ASSERT_EQ(r.links.size(), 1u);
  EXPECT_EQ(r.links[0].companion, "B");
}

TEST(ClassRender, GroupsAppearOnlyWithContent) {
  const std::string lone = svg_of("class A");
  EXPECT_EQ(lone.find("orvane-edges"), std::string::npos);
  EXPECT_EQ(lone.find("orvane-edge-labels"), std::string::npos);
  EXPECT_EQ(lone.find("orvane-cardinalities"), std::string::npos);
  EXPECT_NE(lone.find("<g class=\"orvane-nodes\">"), std::string::npos);
  // One relation with a label and a cardinality at both ends, plus a note, fills all the groups
  // that the lone class leaves out.
  const std::string rel = svg_of("A \"1\" --> \"*\" B : uses\nnote for A \"n\"");
  EXPECT_NE(rel.find("orvane-edges"), std::string::npos);
  EXPECT_NE(rel.find("orvane-edge-labels"), std::string::npos);
  EXPECT_EQ(count(rel, "class=\"orvane-cardinality\""), 2u);
  // The note edge is dashed and has no markers; the dependency end uses the
  // shared arrow.
  EXPECT_NE(rel.find("orvane-note-edge\" data-id=\"edgeNote0\"><path d=\""), std::string::npos);
  // The pattern wants "/>" straight after the dash attribute, so a marker attribute written there
  // would break the match.
  EXPECT_TRUE(
      std::regex_search(rel, std::regex("edgeNote0\"><path d=\"[^\"]*\" stroke-dasharray=\"2 4\"/></g>")));
  EXPECT_EQ(svg_of("class A").find("header"), std::string::npos);
}

TEST(ClassRender, SpacingKeysAreClamped) {
  const ClassModel m = model_of("class A\nclass B");
  const text::UrlPolicy policy;
  // Measures one pass directly, so no redraw for a narrow page can change the width being
  // compared.
  auto width = [&](const util::ConfigValue& c) {
    return class_render_pass(m, c, {}, policy, false, false).width;
  };
  const double base = width(util::ConfigValue());
  // Equal widths for 5000 and 2000 show that the value is capped at 2000 or lower.
  EXPECT_EQ(width(class_config("nodeSpacing", util::ConfigValue::make_number(5000))),
            width(class_config("nodeSpacing", util::ConfigValue::make_number(2000))));
  // Zero, negative numbers and a number given as a string all fall back to the default spacing
  // instead of being clamped to a smallest value.
  for (const util::ConfigValue& v : {util::ConfigValue::make_number(0), util::ConfigValue::make_number(-3),
                                     util::ConfigValue::make_string("80")})
    EXPECT_EQ(width(class_config("nodeSpacing", v)), base);
  EXPECT_GT(width(class_config("nodeSpacing", util::ConfigValue::make_number(200))), base);
}

TEST(ClassRender, EndpointsOnOneSideAreSpreadAroundTheCentre) {
  // The long attribute widens P, and both relations leave from it.
  const std::string svg = svg_of("class P {\n +a_rather_long_attribute_name\n}\nP --> L\nP --> R");
  // Captures the point after "M", where each path starts. The ids end in a running number, so both
  // 1 and 2 are accepted.
  std::regex start("data-id=\"id_P_[LR]_[12]\"><path d=\"M([-0-9.]+),([-0-9.]+)");
  std::vector<double> xs;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), start); it != std::sregex_iterator(); ++it)
    xs.push_back(std::stod((*it)[1]));
  ASSERT_EQ(xs.size(), 2u);
  std::smatch c;
  ASSERT_TRUE(std::regex_search(svg, c, std::regex("data-id=\"P\" transform=\"translate\\(([-0-9.]+),")));
  const double cx = std::stod(c[1]);
  // Two checks pin both points: 24 apart and with a sum of twice the centre, they must lie at cx -
  // 12 and cx + 12. Their order does not matter.
  EXPECT_NEAR(std::fabs(xs[0] - xs[1]), 24, 0.01);
  EXPECT_NEAR(xs[0] + xs[1], 2 * cx, 0.01);
}

TEST(ClassRender, SelfLoopsStackOutwards) {
  const std::string svg = svg_of("class A {\n +a\n +b\n +c\n +d\n}\nA --> A\nA --> A\nA --> A");
  // Picks the third loop and captures the x of its start and of its first control point. The
  // difference is how far the loop reaches out from the box.
  std::regex loop("id_A_A_3\"><path d=\"M([-0-9.]+),[-0-9.]+C([-0-9.]+),");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, loop));
  // k counts from zero, so the first two loops reach 26 and 34, and the third 8 * 2 + 26 = 42.
  EXPECT_NEAR(std::stod(m[2]) - std::stod(m[1]), 42, 0.01);  // reach 8k + 26 with k = 2
}

TEST(ClassRender, EmptyTitleAndHeaderOnly) {
  // An empty title string is treated as no title, not kept as a title with no text.
  auto m = parse_class_source("classDiagram\n", std::string());
  ASSERT_TRUE(m.has_value());
  EXPECT_FALSE(m->title);
  EXPECT_TRUE(m->classes.empty());
  auto r = compile_diagram("classDiagram\n", "{}", 0);
  ASSERT_TRUE(r.has_value());
  // Unlike the edge groups, the node group is written even when it has nothing in it.
  EXPECT_NE(r->svg.find("<g class=\"orvane-nodes\"></g>"), std::string::npos);
}

// A left-to-right chain wide enough to exceed a narrow page.
const char* kWideChain =
    "direction LR\nclass Alpha\nclass Beta\nclass Gamma\nclass Delta\nclass Epsilon\n"
    "Alpha --> Beta\nBeta --> Gamma\nGamma --> Delta\nDelta --> Epsilon";

TEST(ClassRedraw, LeftToRightRedrawnTopToBottomOnNarrowPages) {
  const ClassModel m = model_of(kWideChain);
  const text::UrlPolicy policy;
  DiagramOptions narrow;
  narrow.max_width = 500;
  const double lr = render_class_diagram(m, util::ConfigValue(), narrow, policy, false).width;
  const double tb = render_class_diagram(m, util::ConfigValue(), narrow, policy, true).width;
  // The chain must be wider than the page, and narrower when drawn downwards, or the comparisons
  // below would prove nothing.
  ASSERT_GT(lr, 500);
  ASSERT_LT(tb, lr);
  auto compiled = [&](const std::string& opts) {
    auto r = compile_diagram(std::string("classDiagram\n") + kWideChain + "\n", opts, 0);
    EXPECT_TRUE(r.has_value());
    return r ? r->width : 0;
  };
  // Exact equality is intended: the default compile has to end in the same drawing as the direct
  // call that allows the turn.
  EXPECT_EQ(compiled("{\"maxWidth\":500}"), tb);
  EXPECT_EQ(compiled("{\"maxWidth\":500,\"autoDirection\":false}"), lr);
  EXPECT_EQ(compiled("{\"maxWidth\":500,\"directionBreakpoint\":400}"), lr);  // 500 is not below 400
  DiagramOptions wide;
  wide.max_width = 700;
  // The expected value comes from a call with the turn switched off, so at 700 the chain must stay
  // left to right.
  EXPECT_EQ(compiled("{\"maxWidth\":700}"),
            render_class_diagram(m, util::ConfigValue(), wide, policy, false).width);
}

TEST(ClassRedraw, CompactClustersKeptOnlyWhenNarrower) {
  // A long namespace title with an edge leaving it: the first pass widens
  // the cluster for its title, the compact pass does not.
  const ClassModel m = model_of("namespace AVeryLongNamespaceTitleForTheCluster {\n class A\n}\nA --> B");
  const text::UrlPolicy policy;
  const double full = class_render_pass(m, util::ConfigValue(), {}, policy, false, false).width;
  const double compact = class_render_pass(m, util::ConfigValue(), {}, policy, false, true).width;
  // Without this difference the check below could not tell which of the two passes was kept.
  ASSERT_LT(compact, full);
  DiagramOptions narrow;
  narrow.max_width = 300;
  EXPECT_EQ(render_class_diagram(m, util::ConfigValue(), narrow, policy, false).width, compact);
  // Zero and negative widths count as no limit, and 1e9 has room for the drawing, so the full pass
  // stays in all three cases.
  for (double mw : {0.0, -5.0, 1e9}) {
    DiagramOptions o;
    o.max_width = mw;
    EXPECT_EQ(render_class_diagram(m, util::ConfigValue(), o, policy, false).width, full);
  }
}

// No relation's label, a loop's included, lies across another relation
// (the engine's "restarts" loop had its label on the line to the starter).
TEST(ClassRender, EdgeLabelsLieOnNoOtherEdge) {
  for (const char* name : {"interfaces_notes.txt", "namespaces.txt", "shop_domain.txt"}) {
    SCOPED_TRACE(name);
    std::ifstream in(OSTREL_TEST_MODULE_DIR "/tests/class/data/" + std::string(name), std::ios::binary);
    std::ostringstream source;
    source << in.rdbuf();
    auto r = compile_diagram(source.str(), "{}", 0);
    ASSERT_TRUE(r.has_value()) << r.error().message;
    const std::string& svg = r->svg;
    std::vector<std::pair<std::string, std::string>> paths;
    // Label groups also start with "orvane-edge", but a rect follows their opening tag, so
    // requiring a path leaves them out.
    static const std::regex edge("<g class=\"orvane-edge[^\"]*\" data-id=\"([^\"]*)\"><path d=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), edge); it != std::sregex_iterator(); ++it)
      paths.push_back({(*it)[1], (*it)[2]});
    static const std::regex label(
        "<g class=\"orvane-edge-label\" data-id=\"([^\"]*)\"><rect x=\"([-0-9.]+)\" "
        "y=\"([-0-9.]+)\" width=\"([0-9.]+)\" height=\"([0-9.]+)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator(); ++it) {
      const double x = std::stod((*it)[2]), y = std::stod((*it)[3]);
      // The SVG gives a corner and a size, while Box is filled with two opposite corners.
      const orvane::testing::Box box{x, y, x + std::stod((*it)[4]), y + std::stod((*it)[5])};
      // A label and its relation share one data-id. That pair is skipped, since a label may lie on
      // its own line; each other path in the drawing is tested against the box.
      for (const auto& [id, d] : paths)
        if (id != (*it)[1]) {
          EXPECT_FALSE(orvane::testing::path_enters(d, box))
              << "the label of " << (*it)[1] << " lies on " << id;
        }
    }
  }
}

}  // namespace
}  // namespace orvane::diagrams::classes
