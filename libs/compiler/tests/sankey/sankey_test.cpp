/*
 * Runs sankey source through the layers of the chart type and checks each one: parsing into a
 * model, layout of nodes and links, and the finished SVG. Parser tests go through parsed(), layout
 * tests through laid(), which builds on parsed(), and the rest compile whole documents, with front
 * matter and options where needed. Helpers record a failure and hand back an empty object instead
 * of stopping the test. The expected coordinates rest on a default drawing 600 wide and 400 high
 * with nodes 10 wide.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../chart_test_util.h"
#include "diagrams/sankey/sankey.h"

namespace orvane::diagrams::sankey {
namespace {

using orvane::testing::chart_data_file;
using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

bool has(const std::string& s, const std::string& needle) { return s.find(needle) != std::string::npos; }

// Source text passes through prepare_sankey_text before the parser sees it. The streamed message
// is evaluated only when the check fails, so error() is not read from a successful result. Callers
// that index into the model need input that parses, since a failure yields a model with no nodes
// or links.
SankeyModel parsed(const std::string& src) {
  auto m = parse_sankey(prepare_sankey_text(src));
  EXPECT_TRUE(m) << src << ": " << m.error().message;
  return m ? *m : SankeyModel{};
}

// Keeps the order of the model's node list, which lets tests check numbering as well as spelling.
std::vector<std::string> names(const SankeyModel& m) {
  std::vector<std::string> out;
  for (const SankeyNode& n : m.nodes) out.push_back(n.name);
  return out;
}

TEST(Sankey, RowsAndFields) {
  // The header matches in any letter case, and even with U+212A, the Kelvin sign, in place of the
  // k. Its literal is split before "ey" because e is a hex digit and would otherwise be read as
  // part of the escape.
  for (const char* header : {"SANKEY-BETA", "Sankey", "sankey-beta",
                             "san\xE2\x84\xAA"
                             "ey"})
    EXPECT_EQ(parsed(std::string(header) + "\na,b,1").links.size(), 1u) << header;
  // One source covers CRLF, blank lines, blanks around fields, a comma inside quotes and doubled
  // quotes that stand for one. Names are case-sensitive: the last row adds "a" as a seventh node
  // and reuses "A" from the first row.
  SankeyModel m = parsed("  sankey\r\n\r\n A , B ,10\n\n\"a,b\",\"x \"\"y\"\"\",2\nb,c,1\na,A,1\n\n");
  EXPECT_EQ(names(m), (std::vector<std::string>{"A", "B", "a,b", "x \"y\"", "b", "c", "a"}));
  EXPECT_EQ(m.links[0].value, 10);
  // Nodes are numbered by first appearance, source before target within a row, so b and c come
  // before a.
  EXPECT_EQ(names(parsed("sankey\nb,c,1\na,b,1")), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(names(parsed("sankey\n\"line\nbreak\",b,1"))[0], "line\nbreak");

  // The longest numeric start of the field counts and the rest is dropped, so 12abc gives 12.
  // Quotes and surrounding blanks do not matter.
  const std::pair<const char*, double> values[] = {{"1e3", 1000}, {".5", 0.5}, {"5.", 5},   {"+2", 2},
                                                   {"12abc", 12}, {" 7 ", 7},  {"\"3\"", 3}};
  for (const auto& [text, want] : values)
    EXPECT_EQ(parsed(std::string("sankey\na,b,") + text).links[0].value, want) << text;
  EXPECT_EQ(parsed("sankey\na,b,Infinity").links[0].value, std::numeric_limits<double>::infinity());
  // A field with no number at its start still parses, with NaN as the value. NaN is unequal to
  // itself, so isnan has to do the check.
  for (const char* bad : {"abc", ".", "e5"})
    EXPECT_TRUE(std::isnan(parsed(std::string("sankey\na,b,") + bad).links[0].value));
}

TEST(Sankey, NamesInAnyScript) {
  // Chinese, accented Latin and Cyrillic, bare and quoted.
  const SankeyModel m = parsed(
      "sankey-beta\n首页,注册页,500\nCafé,\"Crème brûlée\",3\nМосква,\"Санкт-Петербург\",2\n"
      "注册页,Москва,1\n");
  EXPECT_EQ(names(m), (std::vector<std::string>{"首页", "注册页", "Café", "Crème brûlée", "Москва",
                                                "Санкт-Петербург"}));
  ASSERT_EQ(m.links.size(), 4u);
  EXPECT_EQ(m.links[0].value, 500);
  auto r = compile("sankey-beta\n首页,注册页,500\nCafé,Москва,3\n");
  ASSERT_TRUE(r) << r.error().message;
  // In the drawing a blank and then the value's tspan follow the name, hence the " <" that ends
  // each needle.
  for (const char* name : {">首页 <", ">注册页 <", ">Café <", ">Москва <"})
    EXPECT_NE(r->svg.find(name), std::string::npos) << name;
}

TEST(Sankey, CharacterCodesAndReferencesDecodedInEveryText) {
  // The prefix and the name both hold codes. Each is decoded once and then escaped again for XML:
  // #35; becomes a plain #, while #8594; and #x2192; both become the same arrow.
  auto r = compile(
      "---\nconfig:\n  sankey:\n    prefix: \"&lt;\"\n---\nsankey-beta\n"
      "\"Power stations, #quot;x#quot; #lt;b#gt; #35; &#8594; &#x2192;\",B,10\n");
  ASSERT_TRUE(r) << r.error().message;
  const std::string shown = "Power stations, &quot;x&quot; &lt;b&gt; # \xE2\x86\x92 \xE2\x86\x92";
  EXPECT_TRUE(has(r->svg, "text-anchor=\"start\">" + shown + " <tspan class=\"orvane-sankey-value\">&lt;10"));
  EXPECT_TRUE(has(r->svg, "<g class=\"orvane-label\" data-id=\"" + shown + "\">"));
  EXPECT_TRUE(has(r->svg, "<title>" + shown + " \xE2\x86\x92 B: &lt;10</title>"));
  EXPECT_FALSE(has(r->svg, "\xC2\xB6\xC3\x9F"));
  // The label's width is that of the text shown.
  auto plain = compile("sankey-beta\n\"Power stations, \"\"x\"\" <b> # \xE2\x86\x92 \xE2\x86\x92\",B,10\n");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->width, r->width);
}

TEST(Sankey, NamesApartOnlyPastTheDrawnMarksStayApart) {
  // Builds an a with 64 acute marks, then adds two grave or two circumflex marks. The two names
  // differ only from the 65th mark on.
  std::string drawn = "a";
  for (int i = 0; i < 64; ++i) drawn += "\xCC\x81";
  const std::string grave = drawn + "\xCC\x80\xCC\x80", circumflex = drawn + "\xCC\x82\xCC\x82";
  auto r = compile("sankey-beta\n" + grave + ",B,10\n" + circumflex + ",B,5\n");
  ASSERT_TRUE(r) << r.error().message;
  // Two nodes under their whole names; the labels draw the first 64 marks.
  EXPECT_TRUE(has(r->svg, "data-id=\"" + grave + "\" x=\"0\""));
  // Both nodes are sources, so both stand in the first column at x 0.
  EXPECT_TRUE(has(r->svg, "data-id=\"" + circumflex + "\" x=\"0\""));
  EXPECT_TRUE(has(r->svg, "<title>" + grave + " \xE2\x86\x92 B: 10</title>"));
  EXPECT_TRUE(has(r->svg, "<title>" + circumflex + " \xE2\x86\x92 B: 5</title>"));
  // Cut after 64 marks, the two labels read the same, so this text is found twice.
  EXPECT_EQ(count_of(r->svg, ">" + drawn + " <tspan class=\"orvane-sankey-value\">"), 2u);
}

TEST(Sankey, Messages) {
  // An empty line between rows is skipped, but one holding only blanks counts as an unfinished row
  // and fails. For a cycle the message names a node on the loop itself: with a to b, b to c and c
  // to b it is b, although a comes first.
  const std::pair<const char*, const char*> cases[] = {
      {"sankey", "Expecting 'NEWLINE', got 'EOF'"},
      {"sankey\n\n\n", "Expecting 'NEWLINE', got 'EOF'"},
      {"sankey-betax\na,b,1", "Expecting 'NEWLINE', got 'NON_ESCAPED_TEXT'"},
      {"sankey a,b,1", "Expecting 'NEWLINE', got 'NON_ESCAPED_TEXT'"},
      {"sankey\na", "Expecting 'COMMA', 'NEWLINE', 'EOF', got 'EOF'"},
      {"sankey\na\nb,c,1", "Expecting 'COMMA', 'NEWLINE', 'EOF', got 'NEWLINE'"},
      {"sankey\na,b,", "Expecting 'DQUOTE', 'NON_ESCAPED_TEXT', got 'EOF'"},
      {"sankey\na,,1", "Expecting 'DQUOTE', 'NON_ESCAPED_TEXT', got 'COMMA'"},
      {"sankey\n\"\",b,1", "Expecting 'ESCAPED_TEXT', got 'DQUOTE'"},
      {"sankey\n\"a\"x,b,1", "Expecting 'COMMA', 'NEWLINE', 'EOF', got 'NON_ESCAPED_TEXT'"},
      {"sankey\na,b,1,2", "Expecting 'NEWLINE', 'EOF', got 'COMMA'"},
      {"sankey\na\xFF,b,1", "Expecting 'COMMA', 'NEWLINE', 'EOF', got 'NON_ESCAPED_TEXT'"},  // not UTF-8
      {"sankey\n\"a\xC3\",b,1", "Expecting 'DQUOTE', got 'ESCAPED_TEXT'"},
      {"sankey\n\ta,b,1", "Expecting 'DQUOTE', 'NON_ESCAPED_TEXT', got 'NEWLINE'"},
      {"sankey\na,b,1\n   \nc,d,1", "Expecting 'COMMA', 'NEWLINE', 'EOF', got 'NEWLINE'"},
      {"sankey\na,a,1", "Sankey diagrams cannot have circular links, and \"a\" is part of one."},
      {"sankey\na,b,1\nb,a,1", "Sankey diagrams cannot have circular links, and \"a\" is part of one."},
      {"sankey\na,b,1\nb,c,1\nc,b,1",
       "Sankey diagrams cannot have circular links, and \"b\" is part of one."},
  };
  // Only a part of the message is compared, because syntax errors also carry the line number and
  // an excerpt. Syntax errors and cycles share the same kind.
  for (const auto& [src, msg] : cases) {
    auto r = compile(src);
    ASSERT_FALSE(r) << src;
    EXPECT_TRUE(has(r.error().message, msg)) << src << " -> " << r.error().message;
    EXPECT_EQ(r.error().kind, "sankey");
  }
  // The line is the one written, blank lines and all, and so is the excerpt;
  // a cycle carries no position.
  auto late = compile("sankey\n\n\na,b,1\r\n\r\n  c,d\n");
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().line, 6u);
  EXPECT_TRUE(has(late.error().message, "Parse error on line 6:\n  c,d\n")) << late.error().message;
  auto after_header = compile("sankey-beta\n\n首页 注册页,500\n");
  ASSERT_FALSE(after_header);
  EXPECT_EQ(after_header.error().line, 3u);
  auto cycle = compile("sankey\na,a,1");
  ASSERT_FALSE(cycle);
  EXPECT_EQ(cycle.error().code, 1);
  EXPECT_EQ(cycle.error().line, 0u);
}

// Takes rows without the header and lays them out directly, so no title, padding or refitting
// affects the coordinates.
SankeyLayout laid(const std::string& rows, SankeySettings s = {}, double width = 600) {
  auto l = layout_sankey(parsed("sankey\n" + rows), s, width);
  EXPECT_TRUE(l) << rows;
  return l ? *l : SankeyLayout{};
}

TEST(Sankey, Columns) {
  const SankeyLayout one = laid("a,b,5");
  // The last column's nodes end at the right edge: 600 less the node width of 10. With a single
  // link, both the node and the band take the full height of 400.
  EXPECT_EQ(one.nodes[1].x, 590);
  EXPECT_EQ(one.nodes[0].height, 400);
  EXPECT_EQ(one.links[0].width, 400);
  // Longest path decides the depth: a-b-c-d and a-d.
  EXPECT_EQ(laid("a,b,1\nb,c,1\nc,d,1\na,d,1").nodes[3].column, 3u);
  struct Case {
    SankeyAlignment align;
    std::vector<std::uint32_t> columns;  // nodes a, b, c, x, y
  };
  // Here x feeds only c, and y is fed only by a. Left counts steps from the sources, so y is in
  // column 1. Right counts steps back from the last column, which puts x in 1 and y in 2. Justify
  // is like left but moves the sink y to the last column. Center keeps y in 1 and moves the source
  // x next to its target.
  const Case cases[] = {
      {SankeyAlignment::justify, {0, 1, 2, 0, 2}},
      {SankeyAlignment::left, {0, 1, 2, 0, 1}},
      {SankeyAlignment::right, {0, 1, 2, 1, 2}},
      {SankeyAlignment::center, {0, 1, 2, 1, 1}},
  };
  for (const Case& c : cases) {
    SankeySettings s;
    s.alignment = c.align;
    const SankeyLayout l = laid("a,b,1\nb,c,1\nx,c,1\na,y,1", s);
    std::vector<std::uint32_t> got;
    for (const LayoutNode& n : l.nodes) got.push_back(n.column);
    EXPECT_EQ(got, c.columns) << static_cast<int>(c.align);
  }
  SankeySettings right;
  right.alignment = SankeyAlignment::right;
  // The longest way from x to the end is x, b, c, which is two steps, so right alignment leaves it
  // in column 0.
  EXPECT_EQ(laid("a,b,1\nb,c,1\nx,b,1", right).nodes[3].column, 0u);
}

TEST(Sankey, VerticalScale) {
  // Three nodes in the last column of heights 10, 20 and 30 (values 1, 2, 3 of 40 in 400).
  SankeySettings s;
  // Node 0 is a, and p, q, r and z follow as 1 to 4. The small nodes must keep their input order
  // from top to bottom.
  const SankeyLayout l = laid("a,p,1\na,q,2\na,r,3\na,z,34", s);
  std::vector<double> ys;
  for (std::uint32_t i : {1u, 2u, 3u}) ys.push_back(l.nodes[i].y);
  EXPECT_GT(l.nodes[4].height, 0);
  EXPECT_TRUE(std::is_sorted(ys.begin(), ys.end()));
  // With no padding from values and nodePadding 2 every node keeps 14.1 of room.
  s.show_values = false;
  s.node_padding = 2;
  std::string rows;
  // Twenty targets share a total of 119, so a value of 1 earns at most 400 / 119, about 3.4, of
  // height and depends on the minimum room.
  for (int i = 0; i < 20; ++i)
    rows += "a,n" + std::to_string(i) + "," + std::to_string(i == 0 ? 100 : 1) + "\n";
  const SankeyLayout dense = laid(rows, s);
  std::vector<std::pair<double, double>> column;  // top and bottom with the margins
  for (std::size_t i = 1; i < dense.nodes.size(); ++i) {
    const LayoutNode& n = dense.nodes[i];
    // Half of the missing room goes on each side. A node 3 high would get (14.1 - 3) / 2 = 5.55
    // above and below.
    const double e = std::max(0.0, 14.1 - n.height) / 2;
    column.emplace_back(n.y - e, n.y + n.height + e);
  }
  // Neighbours are compared by position, which need not follow the node numbers.
  std::sort(column.begin(), column.end());
  // Confirms that a small node really is below the minimum, so that the gap checks below cover the
  // added margins.
  EXPECT_LT(dense.nodes[2].height, 14.1);
  for (std::size_t i = 0; i + 1 < column.size(); ++i)
    EXPECT_GE(column[i + 1].first - column[i].second, 2 - 1e-6) << i;
  EXPECT_GE(column.front().first, -1e-6);
  EXPECT_LE(column.back().second, 400 + 1e-6);
  // Zero, negative and NaN values all lay out as bands of no width, without failing.
  const SankeyLayout zero = laid("a,b,0\nb,c,-1\nc,d,NaN");
  for (const LayoutLink& k : zero.links) EXPECT_EQ(k.width, 0);
}

TEST(Sankey, SvgOutput) {
  auto r = compile("sankey\na,b,5\n");
  ASSERT_TRUE(r);
  const std::string& s = r->svg;
  // The band runs from the source's right edge at 10 to the target's left edge at 590. Both curves
  // have their control points at the midpoint, 300.
  EXPECT_TRUE(has(s, "d=\"M10,0C300,0 300,0 590,0L590,400C300,400 300,400 10,400Z\""));
  EXPECT_TRUE(has(s, "data-id=\"a\" x=\"0\" y=\"0\" width=\"10\" height=\"400\" rx=\"2\""));
  // The label starts 6 past the node's edge at 10. Its baseline lies 4.9, or 0.35 of the font size
  // 14, below the node's centre at 200.
  EXPECT_TRUE(
      has(s, "<text x=\"16\" y=\"204.9\" text-anchor=\"start\">a <tspan class=\"orvane-sankey-value\""));
  // In the last column the label sits on the left of its node, 6 before 590, and ends there.
  EXPECT_TRUE(has(s, "<text x=\"584\" y=\"204.9\" text-anchor=\"end\">b <tspan"));
  EXPECT_TRUE(has(s,
                  "<g class=\"orvane-labels\" stroke=\"var(--_bg)\" stroke-width=\"3\" "
                  "stroke-linejoin=\"round\" paint-order=\"stroke\" "
                  "fill=\"color-contrast(var(--_bg) vs #FFFFFF, #000000)\" font-size=\"14\">"));
  EXPECT_TRUE(has(s, "<title>a \xE2\x86\x92 b: 5</title>"));

  auto flat = compile("---\nconfig:\n  sankey:\n    showValues: false\n---\nsankey\na,b,0\n");
  ASSERT_TRUE(flat);
  // A node without flow is still drawn 1 high, and its corner radius shrinks to half of that.
  // Centred in 400, its top is at 199.5, where the band starts too.
  EXPECT_TRUE(has(flat->svg, "height=\"1\" rx=\"0.5\""));
  EXPECT_TRUE(has(flat->svg, "text-anchor=\"start\">a</text>"));
  EXPECT_TRUE(has(flat->svg, "d=\"M10,199.5C"));
  EXPECT_TRUE(has(flat->svg, ": 0</title>"));

  auto money = compile(
      "---\nconfig:\n  sankey:\n    prefix: \"$\"\n    suffix: \" kg\"\n    linkColor: target\n    "
      "nodeColors:\n"
      "      b: red\n      a: 5\n---\nsankey\na,b,1.125\n\"&amp;x\",b,1\n");
  ASSERT_TRUE(money) << money.error().message;
  // Values are rounded to two decimals, so 1.125 shows as 1.13, in the label as well as in the
  // tooltip.
  EXPECT_TRUE(has(money->svg, ">$1.13 kg</tspan>"));
  EXPECT_TRUE(has(money->svg, ": $1.13 kg</title>"));
  // A configured node colour goes into the style, which overrides the fill attribute in CSS. The
  // series colour remains in the attribute, numbered 2 because b is the second node.
  EXPECT_TRUE(has(money->svg,
                  "fill=\"var(--orvane-series-2,color-mix(in srgb,var(--_fg) 57%,var(--_bg)))\" "
                  "style=\"fill:red;\"><title>"));
  EXPECT_TRUE(has(money->svg, "data-id=\"&amp;x\""));
  EXPECT_TRUE(has(money->svg, ">&amp;x <tspan"));
  auto number_suffix = compile("---\nconfig:\n  sankey:\n    suffix: 5\n---\nsankey\na,b,1\n");
  ASSERT_TRUE(number_suffix);
  // A number given as suffix is appended as text: value 1 and suffix 5 read 15.
  EXPECT_TRUE(has(number_suffix->svg, ">15</tspan>"));

  auto outlined = compile("---\nconfig:\n  sankey:\n    labelStyle: outlined\n---\nsankey\na,b,1\n");
  ASSERT_TRUE(outlined);
  // The stroked text holds name and value in one run, with no tspan around the value.
  EXPECT_TRUE(
      has(outlined->svg, "stroke=\"var(--_bg)\" stroke-width=\"3\" stroke-linejoin=\"round\">a 1</text>"));
}

TEST(Sankey, TitleAndWidthFit) {
  const std::string wide_title(80, 'T');
  auto titled = compile("---\ntitle: " + wide_title + "\n---\nsankey\na,b,1\n");
  ASSERT_TRUE(titled);
  // Title characters count 9.6 each and the padding is 8 per side, giving 768 + 16 = 784. The 600
  // wide chart is centred below, at 8 + 84 = 92.
  EXPECT_EQ(titled->width, std::ceil(80 * 9.6 + 16));  // the title widens the drawing
  EXPECT_TRUE(
      has(titled->svg, "<g transform=\"translate(" + std::to_string(8 + (768 - 600) / 2) + ",44)\">"));

  struct Case {
    const char* options;
    double title_wrap;
  };
  const std::string words =
      "word word word word word word word word word word word word word word word word word";
  // The wrap width is maxWidth less the padding on both sides: 500 - 16 and 500 - 40. For 90 that
  // would be 74, so the floor of 80 applies.
  for (const Case& c : {Case{"{\"maxWidth\": 500}", 484}, Case{"{\"maxWidth\": 500, \"padding\": 20}", 460},
                        Case{"{\"maxWidth\": 90}", 80}}) {
    auto r = compile("---\ntitle: " + words + "\n---\nsankey\na,b,1\n", c.options);
    ASSERT_TRUE(r);
    // Every title line fits the wrap width.
    for (std::size_t p = r->svg.find("<tspan"); p != std::string::npos; p = r->svg.find("<tspan", p + 1)) {
      const std::size_t a = r->svg.find('>', p) + 1;
      const std::string line = r->svg.substr(a, r->svg.find('<', a) - a);
      // The values in node labels are tspans too; only title lines start with "word".
      if (line.starts_with("word")) {
        EXPECT_LE(line.size() * 9.6, c.title_wrap) << c.options;
      }
    }
  }

  // Padding 50 makes the first drawing 700 wide: the second render is 200 wide and fits 300.
  auto second = compile("sankey\na,b,1\n", "{\"maxWidth\": 300, \"padding\": 50}");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->width, 300);
  // The chart itself is 200 wide here, which puts the last column at 200 - 10.
  EXPECT_TRUE(has(second->svg, "data-id=\"b\" x=\"190\""));
  auto floored = compile("sankey\na,b,1\n", "{\"maxWidth\": 100, \"padding\": 50}");
  ASSERT_TRUE(floored);
  // Nothing is left of 100 after padding, so the chart stops at its floor of 160, and 160 + 100
  // makes 260.
  EXPECT_EQ(floored->width, 260);
  EXPECT_TRUE(has(floored->svg, "data-id=\"b\" x=\"150\""));

  // Narrower renders until the drawing fits, at most four renders.
  auto fit = compile("sankey\na,b,1\nb,c,1\n", "{\"maxWidth\": 300}");
  ASSERT_TRUE(fit);
  EXPECT_LE(fit->width, 300);
  auto plain = compile("sankey\n\"a long source name\",\"a long target name\",1\n");
  auto squeezed = compile("sankey\n\"a long source name\",\"a long target name\",1\n", "{\"maxWidth\": 100}");
  ASSERT_TRUE(plain && squeezed);
  EXPECT_LT(squeezed->width, plain->width);
  EXPECT_GT(squeezed->width, 100);  // the 160 floor ends the search
}

TEST(Sankey, EnergyFlows) {
  auto r = compile(chart_data_file("sankey", "energy.txt"));
  ASSERT_TRUE(r) << r.error().message;
  std::string text;
  // The text collected here is searched below, as the labels are written with a plain quote and
  // ampersand that the SVG source has to escape.
  ASSERT_TRUE(well_formed(r->svg, &text));
  EXPECT_EQ(count_of(r->svg, "class=\"orvane-sankey-link\""), 63u);
  for (const char* label :
       {"Energy flows of a small country, 2024 (TWh)", "Power stations, coal", "Homes, heating",
        "Aviation \"jet\" fuel", "Road transport, petrol & diesel", "Useful services"})
    EXPECT_TRUE(has(text, label)) << label;
  auto narrow = compile(chart_data_file("sankey", "energy.txt"), "{\"maxWidth\": 500}");
  ASSERT_TRUE(narrow);
  EXPECT_LT(narrow->width, r->width);
}

}  // namespace
}  // namespace orvane::diagrams::sankey
