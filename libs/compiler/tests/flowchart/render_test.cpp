/*
 * Compiles flowcharts to SVG and searches the text for the elements, attributes and order that the
 * renderer must produce. Most tests go through the public compile call with options given as JSON.
 * Others parse a model and hand it to the resolve or render step directly, where the value in
 * question does not appear in the SVG or where a size has to be compared exactly. The last test
 * covers the readers for node metadata, which need no diagram.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>

#include "compiler/compiler.h"
#include "diagrams/flowchart/flowchart.h"
#include "diagrams/shared/node_metadata.h"

namespace orvane::diagrams::flowchart {
namespace {

// A failed compile gives an empty string. Searches that expect to find nothing would pass on that,
// so the check here is what reports the failure.
std::string svg_of(std::string_view src, std::string_view options = "{}") {
  auto out = compile_diagram(src, options, 0);
  EXPECT_TRUE(out.has_value()) << (out ? "" : out.error().message);
  return out ? out->svg : std::string();
}

// Moves on by one character after each hit, so overlapping hits count as well.
std::size_t count(const std::string& s, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t p = s.find(needle); p != std::string::npos; p = s.find(needle, p + 1)) ++n;
  return n;
}

// Stops after parsing, so a test can change the model or pass it to a later step itself.
FlowchartModel model_of(std::string_view body) {
  auto m = parse_flowchart(std::string(body) + "\n", util::ConfigValue{}, std::nullopt, 5000);
  EXPECT_TRUE(m.has_value());
  return m ? std::move(*m) : FlowchartModel{};
}

TEST(FlowRender, LayersAndElements) {
  // One link of each kind: the thick one must show the 2.5 stroke and the dotted one the dash
  // pattern. With no subgraph in the source, the cluster layers must be left out altogether.
  const std::string svg = svg_of("graph TD\nA[Start] -->|go| B\nB ==> C\nC -.-> D\nD ~~~|hidden| E");
  EXPECT_NE(svg.find("aria-roledescription=\"flowchart\""), std::string::npos);
  EXPECT_EQ(svg.find("orvane-clusters"), std::string::npos);
  EXPECT_EQ(svg.find("orvane-cluster-titles"), std::string::npos);
  EXPECT_NE(svg.find("<g class=\"orvane-nodes\">"), std::string::npos);
  EXPECT_NE(svg.find("<g class=\"orvane-edge-labels\" font-size=\"14\">"), std::string::npos);
  EXPECT_NE(svg.find("stroke-width=\"2.5\"/>"), std::string::npos);
  EXPECT_NE(svg.find("stroke-dasharray=\"3 4\"/>"), std::string::npos);
  // The invisible edge draws only its label.
  EXPECT_EQ(svg.find("class=\"orvane-edge\" data-id=\"L_D_E_0\""), std::string::npos);
  EXPECT_NE(svg.find("class=\"orvane-edge-label\" data-id=\"L_D_E_0\""), std::string::npos);
  EXPECT_EQ(count(svg, "class=\"orvane-node "), 5u);
}

TEST(FlowRender, SourceTextIsEscaped) {
  const std::string svg = svg_of(
      "graph TD\nA[\"<b>&amp;x\"] --> B\nsubgraph S [\"a<script>\"]\nB\nend\nclassDef c fill:red\nclass A c\n"
      "click B \"javascript:alert(1)\" \"<tip>\"");
  // The markup comes in through a node label, a subgraph title and a tooltip, and must not reach
  // the output as tags. The script link must vanish completely, not just be escaped.
  EXPECT_EQ(svg.find("<script>"), std::string::npos);
  EXPECT_EQ(svg.find("<tip>"), std::string::npos);
  EXPECT_EQ(svg.find("javascript:"), std::string::npos);
}

TEST(FlowRender, LongMarkRunsAreCutOnlyWhereDrawn) {
  // Repeats one combining mark, given as its two UTF-8 bytes, so that many marks pile up on the
  // letter before them.
  const auto marks = [](int n, std::string_view mark = "\xCC\x81") {
    std::string s;
    for (int i = 0; i < n; ++i) s += mark;
    return s;
  };
  // A letter with 64 marks is the longest run that gets drawn. Each label adds six more of a
  // different mark, so the two sources differ while both must be drawn as this same text, which is
  // why the count below is 2.
  const std::string drawn = "a" + marks(64);
  const std::string svg = svg_of("flowchart LR\n  A[\"" + drawn + marks(6, "\xCC\x80") + "\"] --> B[\"" +
                                 drawn + marks(6, "\xCC\x82") + "\"]\n  click A href \"https://example.org/" +
                                 marks(70) + "\" \"tip" + marks(70) + "\"\n");
  EXPECT_EQ(count(svg, "class=\"orvane-node "), 2u);
  EXPECT_EQ(count(svg, ">" + drawn + "</text>"), 2u);
  // The link and its tooltip are not drawn text: they keep every mark.
  EXPECT_EQ(count(svg, "%CC%81"), 70u);
  EXPECT_EQ(count(svg, "tip" + marks(70) + "<"), 1u);
}

TEST(FlowRender, LinksFollowThePolicy) {
  const std::string src = "graph TD\nA --> B\nclick A \"https://example.com/a\" _blank";
  auto on = compile_diagram(src, "{}", 0);
  ASSERT_TRUE(on.has_value());
  EXPECT_NE(on->svg.find("<a href=\"https://example.com/a\" target=\"_blank\""), std::string::npos);
  // Drawing a link also records an issue that names its node. With links switched off, both the
  // anchor and the issue are gone.
  ASSERT_EQ(on->issues.size(), 1u);
  EXPECT_EQ(on->issues[0].second, "A");
  auto off = compile_diagram(src, "{\"links\": false}", 0);
  ASSERT_TRUE(off.has_value());
  EXPECT_EQ(off->svg.find("<a "), std::string::npos);
  EXPECT_TRUE(off->issues.empty());
  // "constraint: on" asks for the image to keep its proportions, which shows as "meet" in the SVG.
  const std::string img = "graph TD\nA@{ img: 'https://example.com/i.png', constraint: on }";
  EXPECT_NE(svg_of(img).find("preserveAspectRatio=\"xMidYMid meet\""), std::string::npos);
  EXPECT_EQ(svg_of(img, "{\"images\": false}").find("<image"), std::string::npos);
}

TEST(FlowRender, ShapesIconsAndLoops) {
  std::string svg = svg_of("graph TD\nA@{ shape: fork, label: Hidden }\nB@{ icon: 'fa:user' }");
  // A fork is drawn without its label, even when the source gives one.
  EXPECT_EQ(svg.find("Hidden"), std::string::npos);
  EXPECT_NE(svg.find("data-icon=\"fa:user\""), std::string::npos);
  // Two loops on the same node are separate edges, and both must be drawn.
  svg = svg_of("graph TD\nA --> A\nA --> A");
  EXPECT_EQ(count(svg, "class=\"orvane-edge\""), 2u);
}

TEST(FlowRender, SelfLoopMakesRoom) {
  const FlowchartModel plain = model_of("graph LR\nA");
  const FlowchartModel loop = model_of("graph LR\nA --> A");
  const util::ConfigValue cfg;
  const DiagramOptions opt;
  const text::UrlPolicy pol;
  // Rendering the models directly gives sizes that can be compared to the unit: in a left-to-right
  // chart the loop adds exactly 52 to the height and nothing to the width.
  const auto a = render_flowchart({plain, cfg, opt, pol, nullptr}, false, false);
  const auto b = render_flowchart({loop, cfg, opt, pol, nullptr}, false, false);
  EXPECT_EQ(b.height - a.height, 52);
  EXPECT_EQ(b.width, a.width);
}

TEST(FlowRender, ClustersAndCollapse) {
  std::string svg = svg_of("graph TD\nsubgraph S [Group]\nA --> B\nend\nB --> C\nstyle S fill:#eee");
  EXPECT_NE(svg.find("class=\"orvane-cluster\" data-id=\"S\""), std::string::npos);
  EXPECT_EQ(count(svg, "class=\"orvane-node "), 3u);
  FlowchartModel m = model_of("graph TD\nsubgraph S\nA --> B\nend\nA --> C\nS@{ view: collapsed }");
  // Collapsing S hides A and B along with the edge between them. The edge from A to C now starts
  // at S but keeps the id made from its original ends.
  const ResolvedFlowchart r = resolve_flowchart(m, std::nullopt);
  ASSERT_EQ(r.edges.size(), 1u);
  EXPECT_EQ(r.edges[0].source, "S");
  EXPECT_EQ(r.edges[0].id, "L_A_C_0");
  bool collapsed = false;
  for (const auto& n : r.nodes) {
    EXPECT_NE(n.id, "A");
    collapsed = collapsed || (n.id == "S" && n.shape == "collapsedGroup");
  }
  EXPECT_TRUE(collapsed);
}

TEST(FlowRender, CrossedClusterTitlesStandOverTheEdges) {
  // Two edges enter the cluster right through its title.
  const std::string svg = svg_of(
      "flowchart TD\n  A[Client] --> D\n  C[Cache] --> D\n  subgraph S[Order services]\n"
      "    D[Orders] --> E[Billing]\n  end\n");
  std::smatch band;
  // Captures position and size of the opaque band behind the title. The pattern also fixes the
  // order: background, half-transparent tint, then the text.
  ASSERT_TRUE(std::regex_search(
      svg, band,
      std::regex(
          R"re(<g class="orvane-cluster-title"><rect x="([-0-9.]+)" y="([-0-9.]+)" width="([-0-9.]+)" height="([-0-9.]+)" fill="var\(--_bg\)"/><rect [^>]*fill="var\(--_a\)" fill-opacity="0.5"/><text[^>]*>Order services<)re")));
  const double x0 = std::stod(band[1]), y0 = std::stod(band[2]);
  const double x1 = x0 + std::stod(band[3]), y1 = y0 + std::stod(band[4]);
  // The band comes after every edge and covers where each edge meets it.
  EXPECT_GT(svg.find("orvane-cluster-title\""), svg.rfind("class=\"orvane-edge\""));
  int covered = 0;
  // Picks out the two edges that enter the cluster, from A and from C to D.
  const std::regex path(R"re(data-id="L_[AC]_D_0"><path d="([^"]*)")re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), path); it != std::sregex_iterator(); ++it) {
    const std::string d = (*it)[1];
    const std::regex num(R"(-?[0-9.]+)");
    std::vector<double> v;
    for (auto n = std::sregex_iterator(d.begin(), d.end(), num); n != std::sregex_iterator(); ++n)
      v.push_back(std::stod((*n)[0]));
    // Where the line between two path points passes the band's middle.
    const double ym = (y0 + y1) / 2;
    // Takes the path as x,y pairs and looks at neighbouring points. The product is negative when
    // they lie on opposite sides of the middle line, which also rules out level segments and so a
    // division by zero.
    for (std::size_t k = 0; k + 3 < v.size(); k += 2)
      if ((v[k + 1] - ym) * (v[k + 3] - ym) < 0) {
        // Linear interpolation: from (10,0) to (20,40) with the middle at 10 the crossing is at 10
        // + 10 * 10 / 40 = 12.5.
        const double x = v[k] + (v[k + 2] - v[k]) * (ym - v[k + 1]) / (v[k + 3] - v[k + 1]);
        EXPECT_TRUE(x > x0 && x < x1) << d;
        ++covered;
      }
  }
  // Without a crossing the loop would check nothing and pass.
  EXPECT_GT(covered, 0);
}

TEST(FlowRender, Resolution) {
  FlowchartModel m = model_of("graph TD\nA --> B\nA --o B\nA ~~~ B\nC[x]\nD(r)");
  // The copy is made after the id is cleared, so edge 3 has none either and must be given one.
  m.edges[0].id.clear();
  m.edges.push_back(m.edges[0]);
  const ResolvedFlowchart r = resolve_flowchart(m, "basis");
  // Generated from the two ends and the position in the list, here 3.
  EXPECT_EQ(r.edges[3].id, "L_A_B_3");
  EXPECT_EQ(r.edges[1].end_marker, "arrow_circle");
  EXPECT_EQ(r.edges[1].start_marker, "none");
  EXPECT_EQ(r.edges[2].end_marker, "none");
  // The curve passed to resolve_flowchart applies to an edge that sets none of its own.
  EXPECT_EQ(r.edges[0].curve, "basis");
  // A node without a shape and one in plain brackets both resolve to squareRect.
  EXPECT_EQ(r.nodes[0].shape, "squareRect");
  EXPECT_EQ(r.nodes[2].shape, "squareRect");
  EXPECT_EQ(r.nodes[3].shape, "roundedRect");
  // The blank at the end is part of the value, so the comparison needs it.
  EXPECT_EQ(r.nodes[0].classes, "default ");
}

TEST(FlowRender, MarkerInsetKeepsTheLargest) {
  std::map<std::uint64_t, double> insets;
  marker_inset(insets, 2, 1, "arrow_point");
  marker_inset(insets, 2, 1, "arrow_cross");
  // Neither "none" nor the call with -1 may add an entry, so the map ends with one: 2 and 1 lead
  // to key 9, and the larger of the two insets stays.
  marker_inset(insets, 2, 0, "none");
  marker_inset(insets, 2, -1, "arrow_circle");
  ASSERT_EQ(insets.size(), 1u);
  EXPECT_EQ(insets.at(9), 13);
}

TEST(FlowRender, DirectionRetryForNarrowPages) {
  std::string src = "graph LR\n";
  // Twelve links in a row make the left-to-right drawing wider than 800.
  for (int i = 0; i < 12; ++i) src += "N" + std::to_string(i) + " --> N" + std::to_string(i + 1) + "\n";
  auto wide = compile_diagram(src, "{}", 0);
  auto narrow = compile_diagram(src, "{\"maxWidth\": 400}", 0);
  auto off = compile_diagram(src, "{\"maxWidth\": 400, \"autoDirection\": false}", 0);
  auto high = compile_diagram(src, "{\"maxWidth\": 800}", 0);
  ASSERT_TRUE(wide && narrow && off && high);
  EXPECT_GT(wide->width, 800);
  // Too wide for 400, the chart is laid out again in another direction and turns out narrower and
  // taller. With autoDirection off it stays too wide. At 800 the result is wider than at 400, so
  // the size of the limit matters and not just its presence.
  EXPECT_LT(narrow->width, 400);
  EXPECT_GT(off->width, 400);
  EXPECT_GT(high->width, narrow->width);
  EXPECT_GT(narrow->height, wide->height);
}

TEST(FlowRender, WrappingWidthIsCapped) {
  std::string words;
  for (int i = 0; i < 120; ++i) words += "word ";
  // The value is pasted into the init directive as JSON text, so a caller can pass a number or,
  // with its own quotes, a string.
  auto width_with = [&](std::string_view value) {
    const std::string src = "%%{init: {\"flowchart\": {\"wrappingWidth\": " + std::string(value) +
                            "}}}%%\ngraph TD\nA[" + words + "]";
    auto out = compile_diagram(src, "{}", 0);
    EXPECT_TRUE(out.has_value());
    return out ? out->width : 0.0;
  };
  const double capped = width_with("5000"), fallback = width_with("0"), text = width_with("\"300\"");
  // 5000 does not take effect in full: the box stays between 1900 and 2200. Zero and the string
  // "300" are both refused and give the same default width, below 300.
  EXPECT_GT(capped, 1900);
  EXPECT_LT(capped, 2200);
  EXPECT_LT(fallback, 300);
  EXPECT_EQ(text, fallback);
}

TEST(FlowRender, TitleAndAccessibility) {
  const std::string svg =
      svg_of("---\ntitle: Ship & test\n---\ngraph TD\naccTitle: Steps\naccDescr: Two steps\nA --> B");
  // The title comes from the front matter, and its ampersand must be escaped in the SVG.
  EXPECT_NE(svg.find("Ship &amp; test"), std::string::npos);
  EXPECT_NE(svg.find("class=\"orvane-title\""), std::string::npos);
  EXPECT_NE(svg.find("Steps"), std::string::npos);
  EXPECT_NE(svg.find("Two steps"), std::string::npos);
}

TEST(FlowRender, ElkHeaderAndKindRows) {
  auto out = compile_diagram("flowchart-elk TD\nA --> B", "{}", 0);
  ASSERT_TRUE(out.has_value());
  // The elk header is reported under the same kind as a plain flowchart.
  EXPECT_EQ(out->kind, "flowchart");
  auto err = compile_diagram("flowchart TD\nA --> B --> C", "{\"maxEdges\": 1}", 0);
  ASSERT_FALSE(err.has_value());
  EXPECT_EQ(err.error().message, "Edge limit exceeded. 1 edges found, but the limit is 1.");
}

TEST(NodeMetadata, Readers) {
  using shared::js_string_to_number;
  // The rules are those of JavaScript's Number(): blanks around the value are ignored, an empty
  // string is 0, hex is allowed without a sign, and a leading zero does not mean octal. A bad
  // digit, as in "0b102", spoils the whole value.
  EXPECT_EQ(js_string_to_number("  42 "), 42);
  EXPECT_EQ(js_string_to_number(""), 0);
  EXPECT_EQ(js_string_to_number("0x1F"), 31);
  EXPECT_TRUE(std::isnan(js_string_to_number("0b102")));
  EXPECT_EQ(js_string_to_number("-Infinity"), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(js_string_to_number("1e")));
  EXPECT_TRUE(std::isnan(js_string_to_number("-0x10")));
  EXPECT_TRUE(std::isnan(js_string_to_number(".")));
  EXPECT_EQ(js_string_to_number("010"), 10);
  EXPECT_EQ(js_string_to_number(".5"), 0.5);
  util::ConfigValue arr = util::ConfigValue::make_array();
  // An array is converted through its joined text: empty gives 0, one "7" gives 7, and "7,2" is
  // not a number.
  EXPECT_EQ(shared::metadata_value_number(arr), 0);
  arr.array.push_back(util::ConfigValue::make_string("7"));
  EXPECT_EQ(shared::metadata_value_number(arr), 7);
  arr.array.push_back(util::ConfigValue::make_number(2));
  EXPECT_TRUE(std::isnan(shared::metadata_value_number(arr)));
  EXPECT_EQ(shared::metadata_value_number(util::ConfigValue::make_bool(true)), 1);
  EXPECT_EQ(shared::label_type_from_name("text"), 2);
  EXPECT_EQ(shared::label_type_from_name("string"), 1);
  EXPECT_EQ(shared::label_type_from_name("markdown"), 0);
  // With no name given, the type is the same as for markdown.
  EXPECT_EQ(shared::label_type_from_name(std::nullopt), 0);
  util::ConfigValue obj = util::ConfigValue::make_object();
  EXPECT_FALSE(shared::is_view_collapsed(&obj));
  util::object_set(obj, "view", util::ConfigValue::make_string("collapsed"));
  EXPECT_TRUE(shared::is_view_collapsed(&obj));
  EXPECT_EQ(shared::find_metadata_entry(obj.object, "view")->string, "collapsed");
  // A missing key gives a null pointer, so callers must check before they read the entry.
  EXPECT_EQ(shared::find_metadata_entry(obj.object, "x"), nullptr);
  EXPECT_EQ(shared::node_metadata_value_text(util::ConfigValue::make_number(1.5)), "1.5");
}

}  // namespace
}  // namespace orvane::diagrams::flowchart
