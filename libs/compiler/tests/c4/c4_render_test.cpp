/*
 * Renders C4 source and reads the result back out of the SVG text with searches, counts and
 * regular expressions, next to the size and error returned with it. Tests enter either through the
 * shared compile helper, which takes options as JSON, or through the local render helper, which
 * calls the parser and the renderer directly and can set fitting, gap and maximum width. Since the
 * checks read markup, they also pin class names, attribute order and the way numbers are written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "../chart_test_util.h"
#include "diagrams/c4/c4.h"

namespace orvane::diagrams::c4 {
namespace {

using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

// The centre of a shape, taken from its translate. No size is kept, as the overlap check works
// with the least width and height.
struct Rect {
  double x, y;
};

// A parse error is passed on unchanged, so callers see one kind of failure for both stages. An
// empty max_width leaves the option at its default; other text must be a number, since std::stod
// throws if it can't convert it.
std::expected<C4RenderResult, CompileError> render(const std::string& body, bool fit = false, double gap = 36,
                                                   const std::string& max_width = "") {
  C4Diagram d = new_c4_model();
  auto r = parse_c4_diagram(body + "\n", d);
  if (!r) return std::unexpected(r.error());
  DiagramOptions o;
  if (!max_width.empty()) o.max_width = std::stod(max_width);
  return render_c4_diagram(d, o, text::UrlPolicy{}, fit, gap);
}

// One source with a boundary, plain and external shapes, all three arrow directions and style
// updates. The colours green and orange occur nowhere else in it, so finding them in the SVG shows
// that UpdateRelStyle took effect.
const char* kContext =
    "C4Context\ntitle System Context of the bank\n"
    "Enterprise_Boundary(b0, \"Bank\") {\n"
    "  Person(customer, \"Customer\", \"A customer of the bank\")\n"
    "  System(banking, \"Internet Banking\", \"Lets customers view accounts\")\n"
    "}\n"
    "System_Ext(mail, \"Mail system\", \"The e-mail system\")\n"
    "SystemDb_Ext(mainframe, \"Mainframe\", \"Stores accounts\")\n"
    "Rel(customer, banking, \"Uses\")\n"
    "BiRel(banking, mail, \"Sends\")\n"
    "Rel_Back(mainframe, banking, \"Feeds\", \"XML\")\n"
    "UpdateElementStyle(customer, $fontColor=\"red\", $bgColor=\"grey\", $borderColor=\"blue\")\n"
    "UpdateRelStyle(customer, banking, $textColor=\"green\", $lineColor=\"orange\", $offsetY=\"-40\")\n"
    "UpdateLayoutConfig($c4ShapeInRow=\"3\", $c4BoundaryInRow=\"1\")\n";

// Every pair of shape boxes apart.
void expect_no_overlap(const std::string& svg) {
  std::vector<Rect> boxes;
  // Groups 2 and 3 are the centre; the optional <a> allows for shapes wrapped in a link. The
  // pattern has to keep step with the markup the renderer writes, because a shape it does not
  // match is not compared.
  static const std::regex node(
      R"re(<g class="orvane-node orvane-shape-([a-z-]+)[^"]*" data-id="[^"]*" transform="translate\(([-0-9.]+),([-0-9.]+)\)">(?:<a [^>]*>)?<(?:rect|path|g)[^>]*?)re");
  // Shape outlines are centred on the translate point, and their box is never smaller than 64 high and
  // 216 wide without fitting; the centres must therefore be at least that far apart in one axis.
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), node); it != std::sregex_iterator(); ++it)
    boxes.push_back({std::stod((*it)[2]), std::stod((*it)[3])});
  // Being far enough apart on one axis is sufficient: two shapes in a row share their y and differ
  // in x, two in a column the other way round.
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j)
      EXPECT_TRUE(std::fabs(boxes[i].x - boxes[j].x) >= 216 || std::fabs(boxes[i].y - boxes[j].y) >= 64)
          << i << " and " << j;
}

TEST(C4Render, ContextDiagramWithEveryLabel) {
  auto r = compile(kContext);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->kind, "c4");
  std::string text;
  // well_formed also hands back the text content, so the labels below are looked for in what is
  // shown and not in attributes.
  ASSERT_TRUE(well_formed(r->svg, &text));
  // The escapes are the UTF-8 bytes of the guillemets « and ». The last literal is split because a
  // hex escape takes in every hex digit that follows, and the e of "external" is one; the p of
  // "person" is not.
  for (const char* s :
       {"System Context of the bank", "Bank", "Customer", "A customer of the bank", "Internet Banking",
        "Mail system", "Mainframe", "Uses", "Sends", "Feeds", "[XML]", "\xC2\xABperson\xC2\xBB",
        "\xC2\xAB"
        "external system db\xC2\xBB"})
    EXPECT_NE(text.find(s), std::string::npos) << s;
  EXPECT_NE(r->svg.find("orvane-node orvane-shape-cyl orvane-c4-external_system_db orvane-c4-external"),
            std::string::npos);
  EXPECT_NE(r->svg.find("orvane-c4-boundary"), std::string::npos);
  EXPECT_NE(r->svg.find("stroke-dasharray=\"6 4\""), std::string::npos);
  EXPECT_NE(r->svg.find("stroke-dasharray=\"4 3\""), std::string::npos);
  EXPECT_NE(r->svg.find("orvane-shape-person"), std::string::npos);
  // BiRel: two heads; Rel: one at the end; Rel_Back: one at the start.
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-edge\""), 3u);
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-edge-label\""), 3u);
  EXPECT_NE(r->svg.find("orange"), std::string::npos);
  EXPECT_NE(r->svg.find("green"), std::string::npos);
  expect_no_overlap(r->svg);
}

TEST(C4Render, OutlineNames) {
  // The whole name must match, whatever its case: "PIPE" is found, but a trailing space or a
  // doubled word is not. 255 is the code for a name that is not known.
  for (const auto& [name, code] : std::vector<std::pair<std::string, int>>{{"DataBase", 0},
                                                                           {"database ", 255},
                                                                           {"PIPE", 1},
                                                                           {"person", 2},
                                                                           {"Component", 3},
                                                                           {"", 255},
                                                                           {"cylindercylinder", 255}})
    EXPECT_EQ(shape_code_from_name(name), code) << name;
}

TEST(C4Render, ArrowheadsPerRelationKind) {
  for (const auto& [stmt, heads] : std::vector<std::pair<std::string, std::size_t>>{
           {"Rel(a, b, \"x\")", 1}, {"BiRel(a, b, \"x\")", 2}, {"Rel_Back(a, b, \"x\")", 1}}) {
    auto r = render("C4Context\nSystem(a, \"A\")\nSystem(b, \"B\")\n" + stmt);
    ASSERT_TRUE(r) << stmt;
    // Cuts out the one edge group, up to its first closing tag, so that paths belonging to shapes
    // are not counted.
    const std::size_t g = r->svg.find("<g class=\"orvane-edge\"");
    const std::string edge = r->svg.substr(g, r->svg.find("</g>", g) - g);
    // The line itself is a path too, so BiRel gives three: one line and two heads.
    EXPECT_EQ(count_of(edge, "<path"), 1 + heads) << stmt << edge;
  }
}

TEST(C4Render, ContainerDynamicAndDeployment) {
  // The last relation runs from a container to the boundary around it, which has to render like
  // any other.
  auto c = compile(
      "C4Container\nPerson(u, \"User\")\nContainer_Boundary(app, \"App\") {\n"
      "  Container(web, \"Web\", \"Java\", \"Serves pages\")\n  ContainerDb(db, \"Database\", \"SQL\")\n"
      "  ContainerQueue(q, \"Queue\")\n}\nRel(u, web, \"Uses\", \"HTTPS\")\nRel(web, db, \"Reads\")\n"
      "Rel(web, app, \"Inside\")\n");
  ASSERT_TRUE(c) << c.error().message;
  ASSERT_TRUE(well_formed(c->svg));
  // This outline comes from the ContainerQueue.
  EXPECT_NE(c->svg.find("orvane-shape-h-cyl"), std::string::npos);
  expect_no_overlap(c->svg);

  auto d = compile(
      "C4Dynamic\nContainer(a, \"A\")\nContainer(b, \"B\")\nContainer(c, \"C\")\n"
      "RelIndex(1, a, b, \"first\")\nRel(b, c, \"second\")\nRel(c, a, \"third\")\n");
  ASSERT_TRUE(d) << d.error().message;
  std::string text;
  ASSERT_TRUE(well_formed(d->svg, &text));
  // In a dynamic diagram the labels carry a number, even for a plain Rel without an index: this is
  // the third relation, so it gets 3.
  EXPECT_NE(text.find("3: third"), std::string::npos);
  EXPECT_NE(text.find("1: first"), std::string::npos);

  auto p = compile(
      "C4Deployment\nDeployment_Node(dc, \"Data centre\") {\n  Node_L(rack, \"Rack\") {\n"
      "    Node_R(vm, \"VM\") {\n      Container(api, \"API\")\n    }\n  }\n  Container(lb, "
      "\"Balancer\")\n}\n"
      "Rel(lb, api, \"Forwards\")\n");
  ASSERT_TRUE(p) << p.error().message;
  ASSERT_TRUE(well_formed(p->svg, &text));
  // Deployment_Node, Node_L and Node_R all get the same class, one each for dc, rack and vm.
  EXPECT_EQ(count_of(p->svg, "orvane-c4-node"), 3u);
  for (const char* s : {"Data centre", "Rack", "VM", "API", "Balancer", "Forwards"})
    EXPECT_NE(text.find(s), std::string::npos) << s;
  // Deployment nodes do not use the dash pattern that the context diagram is checked for.
  EXPECT_EQ(p->svg.find("stroke-dasharray=\"6 4\""), std::string::npos);
}

// The relation from a to itself comes first and is not the one reported; an end that names nothing
// fails the whole diagram and leaves no partial drawing.
TEST(C4Render, UnknownEndFailsTheDiagram) {
  auto r = compile("C4Context\nSystem(a, \"A\")\nRel(a, a, \"self\")\nRel(a, x, \"to nowhere\")\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, kErrorContent);
  EXPECT_EQ(r.error().message, "C4 rel \"a\" -> \"x\" references an unknown shape or boundary");
}

TEST(C4Render, LayoutRowsAndSizes) {
  // Empty diagram: root box 32 wide, nothing else.
  auto e = render("C4Context\naccTitle: empty");
  // The source needs at least one statement, since a bare C4Context is a syntax error; accTitle
  // adds nothing to the layout.
  ASSERT_TRUE(e);
  // The 32 of the root box plus 16 makes 48; the height is the 16 alone.
  EXPECT_EQ(e->width, 48);
  EXPECT_EQ(e->height, 16);
  // Rows of 66 high boxes 88 apart: 1 per row, 2.7 gives two, 4 puts all three in one row; 0 is ignored
  // and the default of 4 stays.
  for (const auto& [n, rows] :
       std::vector<std::pair<std::string, double>>{{"1", 3}, {"2.7", 2}, {"4", 1}, {"0", 1}}) {
    auto r = render("C4Context\nUpdateLayoutConfig($c4ShapeInRow=\"" + n +
                    "\")\nSystem(a, \"A\")\nSystem(b, \"B\")\nSystem(c, \"C\")\n");
    ASSERT_TRUE(r);
    // For "1" this is 3 * 66 + 2 * 88 + 16 = 390, for "2.7" it is 2 * 66 + 88 + 16 = 236, and for
    // a single row 82.
    EXPECT_EQ(r->height, std::ceil(rows * 66 + (rows - 1) * 88 + 16)) << n;
  }
  // A tall person and a short box in one row share the taller height.
  auto t = render("C4Context\nPerson(p, \"P\")\nSystem(s, \"S\")\n");
  ASSERT_TRUE(t);
  EXPECT_EQ(count_of(t->svg, "translate(108,"), 1u);
  // 108 is half the least width of 216, and 424 lies 316 further on, which leaves 100 between two
  // boxes of that width.
  const std::size_t a = t->svg.find("translate(108,"), b = t->svg.find("translate(424,");
  ASSERT_NE(b, std::string::npos);
  // "translate(108," is 14 characters long, so both substrings start at the y value. Equal text
  // there means the two centres are level.
  EXPECT_EQ(t->svg.substr(a + 14, 5), t->svg.substr(b + 14, 5));
  // A database shape attribute wins over the kind; a known tag after an unknown one counts.
  auto s =
      render("C4Context\nSystem(a, \"A\", $shape=\"DATABASE\")\nSystem(b, \"B\", $tags=\"odd, queue\")\n");
  ASSERT_TRUE(s);
  // The class still says system: the attribute changes the outline, not the kind. The upper-case
  // name also shows that case is ignored here.
  EXPECT_NE(s->svg.find("orvane-shape-cyl orvane-c4-system"), std::string::npos);
  EXPECT_NE(s->svg.find("orvane-shape-h-cyl orvane-c4-system"), std::string::npos);
}

TEST(C4Render, LabelsOffsetsAndFitting) {
  // Opposite relations: labels on opposite sides of their two shifted lines.
  auto o =
      render("C4Context\nSystem(a, \"A\")\nSystem(b, \"B\")\nRel(a, b, \"there\")\nRel(b, a, \"back\")\n");
  ASSERT_TRUE(o);
  static const std::regex label(
      R"re(orvane-edge-label" data-id="[^"]*"><rect x="[-0-9.]+" y="([-0-9.]+)")re");
  std::vector<double> ys;
  for (auto it = std::sregex_iterator(o->svg.begin(), o->svg.end(), label); it != std::sregex_iterator();
       ++it)
    ys.push_back(std::stod((*it)[1]));
  // Both relations must have a label before the two positions can be compared.
  ASSERT_EQ(ys.size(), 2u);
  EXPECT_GT(std::fabs(ys[0] - ys[1]), 14);
  // Offsets are clamped to 2000 and ignored when fitting.
  const std::string src =
      "C4Context\nSystem(a, \"A\")\nSystem(b, \"B\")\nRel(a, b, \"x\")\n"
      "UpdateRelStyle(a, b, $offsetX=\"5000\")\n";
  // The same source is rendered twice. The gap of 36 is the default, written out to reach the
  // parameter after it.
  auto far = render(src), fitted = render(src, true, 36, "300");
  ASSERT_TRUE(far && fitted);
  // The label is carried far to the right and the drawing grows to hold it. With fitting on, a
  // width below 600 shows that the offset was left out.
  EXPECT_GT(far->width, 2000);
  EXPECT_LT(fitted->width, 600);
  // An empty label writes no label group; a descr becomes an escaped title.
  auto n = render(
      "C4Context\nSystem(a, \"A\")\nSystem(b, \"B\")\nRel(a, b, \"\")\nRel(b, a, \"y\", $descr=\"<why>\")\n");
  ASSERT_TRUE(n);
  // Two relations but one label group, the one for "y".
  EXPECT_EQ(count_of(n->svg, "orvane-edge-label\""), 1u);
  EXPECT_NE(n->svg.find("<title>&lt;why&gt;</title>"), std::string::npos);
  // maxWidth fits a wide row into a narrower drawing.
  auto wide = compile("C4Context\nSystem(a, \"A\")\nSystem(b, \"B\")\nSystem(c, \"C\")\nSystem(d, \"D\")\n",
                      R"({"maxWidth": 400})");
  ASSERT_TRUE(wide);
  // Four shapes at the least width of 216 would need 864 in one row, so passing means the layout
  // has changed to fit. The check allows 20 above the requested 400.
  EXPECT_LE(wide->width, 420);
}

TEST(C4Render, LabelsKeepClearOfBoundaryTitles) {
  // The relation enters the boundary right beside its title: the label's
  // middle position would cover the name.
  auto r = render(
      "C4Context\nPerson(cust, \"Customer\", \"A bank customer\")\n"
      "Enterprise_Boundary(b0, \"Big Bank plc\") {\n"
      "  System(banking, \"Internet Banking\", \"Lets customers see their accounts\")\n"
      "  System_Ext(mail, \"Mail system\", \"Internal mail\")\n}\n"
      "Rel(cust, banking, \"Uses\")\nRel(banking, mail, \"Sends e-mail using\")\n");
  ASSERT_TRUE(r);
  // Match results hold iterators into the searched string, so r->svg must stay alive and unchanged
  // while b and l are read.
  std::smatch b, l;
  // Groups 1 and 2 are the corner of the boundary's rectangle. Group 3 is the y of the very
  // element that holds [ENTERPRISE], because [^>]* can't run past the end of a tag.
  ASSERT_TRUE(std::regex_search(
      r->svg, b,
      std::regex(
          R"re(data-id="b0"><rect x="([-0-9.]+)" y="([-0-9.]+)".*?y="([-0-9.]+)"[^>]*>\[ENTERPRISE\])re")));
  // Asking for a <rect right after the id selects the label's group, where the first element is
  // the background box.
  ASSERT_TRUE(std::regex_search(
      r->svg, l,
      std::regex(
          R"re(data-id="cust-banking"><rect x="([-0-9.]+)" y="([-0-9.]+)" width="([-0-9.]+)" height="([-0-9.]+)")re")));
  // The title block: from 10 below the boundary's top to the type line's
  // baseline, "Big Bank plc" wide at 16 px (0.6 em per character).
  const double hx0 = std::stod(b[1]) + 16, hy0 = std::stod(b[2]) + 10, hx1 = hx0 + 12 * 0.6 * 16,
               hy1 = std::stod(b[3]);
  const double lx0 = std::stod(l[1]), ly0 = std::stod(l[2]), lx1 = lx0 + std::stod(l[3]),
               ly1 = ly0 + std::stod(l[4]);
  // Boxes overlap only if they do so on both axes, and the strict comparisons let a label touch
  // the title. The name counts as 12 * 0.6 * 16 = 115.2 wide, so a label starting at hx0 + 115.2
  // passes at any height.
  EXPECT_FALSE(lx0 < hx1 && hx0 < lx1 && ly0 < hy1 && hy0 < ly1)
      << "label (" << lx0 << "," << ly0 << ")-(" << lx1 << "," << ly1 << ") covers the title";
}

}  // namespace
}  // namespace orvane::diagrams::c4
