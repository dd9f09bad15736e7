// SVG writers: number format, escaping, text blocks, cluster titles, the
// document root and styles. Every document is checked with an XML parser.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <cmath>

#include "compiler/compiler.h"
#include "svg/document.h"
#include "svg/output.h"
#include "svg/style.h"

namespace orvane::svg {
namespace {

// Pins the exact text that the SVG writers produce, from single numbers up to the complete root
// element. Small inputs are built by hand, with run widths given instead of measured, so each
// expected coordinate can be worked out on paper. Where input could break the markup, the output
// also goes through libxml2 with network access off. The style tests cover both halves of the job:
// which declarations are accepted, and which attribute each one ends up in.
bool well_formed(const std::string& xml) {
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "x.svg", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return false;
  xmlFreeDoc(doc);
  return true;
}

TEST(SvgNumbers, CoordinateFormat) {
  struct Case {
    double x;
    std::string_view s;
  };
  // Values are rounded to hundredths, with halves going up: 0.125 is 12.5 hundredths and becomes
  // 13, while -0.125 is -12.5 and becomes -12. A negative value that rounds to zero loses its
  // sign. 1e300 is held at the largest unsigned 64-bit number of hundredths, and 1e307 overflows a
  // double when multiplied by 100, hence "Infinity".
  const Case cases[] = {{1, "1"},
                        {0.5, "0.5"},
                        {12.345, "12.35"},
                        {0.125, "0.13"},
                        {-0.125, "-0.12"},
                        {-0.004, "0"},
                        {-0.005, "0"},
                        {-0.006, "-0.01"},
                        {1e-9, "0"},
                        {1e300, "184467440737095516.15"},
                        {1e307, "Infinity"},
                        {3.14159, "3.14"},
                        {-2.5, "-2.5"},
                        {-0.0, "0"},
                        {NAN, "NaN"},
                        {-INFINITY, "-Infinity"}};
  for (const auto& c : cases) EXPECT_EQ(format_number(c.x), c.s) << c.x;
}

TEST(SvgText, EscapingAndFontAttributes) {
  EXPECT_EQ(escape_xml_text("<a & \"b\"> it's"), "&lt;a &amp; &quot;b&quot;&gt; it's");
  // XML 1.0 does not allow a form feed, so it is dropped; the DEL character goes too, while the
  // tab stays.
  EXPECT_EQ(escape_xml_text("a\fb\tc\x7F"), "ab\tc");
  // A reference already written is not escaped a second time, while a bare "&" is.
  EXPECT_EQ(write_label_text("&amp; &"), "&amp; &amp;");
  // Style 3 asks for both bold and italic. The weight already present is kept and not written
  // again, since XML forbids the same attribute twice.
  EXPECT_EQ(write_font_attributes(" font-weight=\"600\"", 3), " font-weight=\"600\" font-style=\"italic\"");
  EXPECT_EQ(write_font_attributes(" x=\"1\"", 0), " x=\"1\"");
}

// Builds the metrics without measuring any text: a line's width is the sum of the run widths the
// test passes in.
text::TextMetrics metrics(std::vector<std::vector<text::LabelRun>> lines, double fs = 16) {
  text::TextMetrics m;
  m.font_size = fs;
  m.line_height = text::line_height_for(fs);
  for (const auto& l : lines) {
    double w = 0;
    for (const auto& r : l) w += r.width;
    m.line_widths.push_back(w);
  }
  // Moved only after the loop has read the widths. The height then counts m.lines, because the
  // parameter has been emptied by the move.
  m.lines = std::move(lines);
  m.height = static_cast<double>(m.lines.size()) * m.line_height;
  return m;
}

TEST(SvgText, TextBlocks) {
  using text::LabelRun;
  // The baseline sits 0.35 of the font size below the centre: 20 + 0.35 * 16 = 25.6. A single
  // plain run needs no tspan.
  EXPECT_EQ(write_text_block(metrics({{LabelRun{"A<B", {}, 10, 0}}}), " class=\"l\"", nullptr, 50, 20),
            "<text class=\"l\" x=\"50\" y=\"25.6\" text-anchor=\"middle\">A&lt;B</text>");
  // Two lines of 24 are spread around the same centre, so the baselines are 25.6 - 12 = 13.6 and
  // 25.6 + 12 = 37.6. Only the second line is bold, so the weight goes on its tspan.
  EXPECT_EQ(
      write_text_block(metrics({{LabelRun{"a", {}, 6, 0}}, {LabelRun{"b", {}, 6, 1}}}), "", nullptr, 50, 20),
      "<text text-anchor=\"middle\" xml:space=\"preserve\"><tspan x=\"50\" y=\"13.6\">a</tspan><tspan "
      "x=\"50\" "
      "y=\"37.6\" font-weight=\"var(--_w)\">b</tspan></text>");
  // Here the only run with text is bold, so the weight moves up to the text element. The empty
  // line is written as a blank and keeps its place at 5.6 + 12 = 17.6.
  EXPECT_EQ(write_text_block(metrics({{LabelRun{"a", {}, 6, 1}}, {}}), "", nullptr, 0, 0),
            "<text font-weight=\"var(--_w)\" text-anchor=\"middle\" xml:space=\"preserve\"><tspan x=\"0\" "
            "y=\"-6.4\">a</tspan><tspan x=\"0\" y=\"17.6\"> </tspan></text>");
  // Answers every name with the same body, so the test does not depend on a real icon set.
  const text::IconLookup icons = [](std::string_view) -> std::optional<std::string> { return "<path/>"; };
  const std::string with_icon = write_text_block(
      metrics({{LabelRun{"", "fa:fa-\"x", 20, 0}, LabelRun{" t", {}, 12, 0}}}), "", &icons, 50, 20);
  // The line is 20 + 12 = 32 wide and centred on 50, so it starts at 34. The icon stands there,
  // and the text follows at 34 + 20 = 54, anchored at its start. The icon is 1.1 * 16 = 17.6 high,
  // which puts its top at 20 - 8.8 = 11.2.
  EXPECT_EQ(
      with_icon,
      "<text text-anchor=\"middle\" xml:space=\"preserve\"><tspan x=\"54\" y=\"25.6\" text-anchor=\"start\"> "
      "t</tspan></text><svg class=\"orvane-icon\" data-icon=\"fa:fa-&quot;x\" x=\"34\" y=\"11.2\" "
      "width=\"17.6\" height=\"17.6\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"currentColor\" "
      "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"><path/></svg>");
  // The output has two top-level elements, text and svg, so it needs a wrapper to parse as one
  // document.
  EXPECT_TRUE(well_formed("<g>" + with_icon + "</g>"));
}

TEST(SvgText, ClusterTitleHaloAndEscapedId) {
  using text::LabelRun;
  const auto m = metrics({{LabelRun{"T", {}, 6, 0}}});
  // Each entry names its parent by index and -1 marks the top, so this is a chain in which entry 8
  // lies inside eight others.
  const std::vector<ClusterRef> clusters{{-1}, {0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}};
  struct Case {
    std::size_t index;
    std::string_view mix;
  };
  // Each level halves what is left to 100%: 50%, then 75%. The halving stops after eight steps at
  // 1 - 1/256 = 99.61%, which is why the ninth cluster does not reach 99.80%. An index beyond the
  // list is treated as a top-level cluster.
  for (const Case& c : {Case{0, "50%"}, Case{1, "75%"}, Case{8, "99.61%"}, Case{99, "50%"}}) {
    const std::string s = write_cluster_title(m, "", "id", 0, 0, clusters, c.index);
    EXPECT_NE(s.find(std::string("var(--_a) ") + std::string(c.mix)), std::string::npos) << c.index << s;
  }
  // The quote in the id would close the attribute and let the tag through if it were not escaped.
  const std::string hostile = write_cluster_title(m, "", "a\"><script>x</script>", 0, 0, clusters, 0);
  EXPECT_EQ(hostile.find("<script>"), std::string::npos);
  EXPECT_TRUE(well_formed(hostile));
}

TEST(SvgText, DrawnMarkRunsKeepTheirFirstMarks) {
  // n counts marks, not bytes; each mark takes several bytes in UTF-8.
  const auto marks = [](int n, std::string_view mark = "\xCC\x81") {
    std::string s;
    for (int i = 0; i < n; ++i) s += mark;
    return s;
  };
  // The limit is 64 marks per run, whatever their kind: 30 + 30 leaves room for 4 of the last 30,
  // and 40 in one tspan leaves 24 for the next. A character reference such as "&amp;" ends the
  // run, so the count starts again after it. The ">" inside a quoted attribute must not be taken
  // for the end of the tag, and neither "textPath" nor an empty "<text/>" opens a text element.
  struct Case {
    std::string in, out;
  };
  // Marks of several kinds (Mn, Me, a Hebrew point) count in one run, which
  // goes on over inner tags and ends at a letter or the element's end.
  // Attributes, titles and text outside text elements keep every mark.
  const Case cases[] = {
      {"<text x=\"1\">a" + marks(100) + "</text>", "<text x=\"1\">a" + marks(64) + "</text>"},
      {"<text>a" + marks(30) + marks(30, "\xE2\x83\x9D") + marks(30, "\xD6\xB0") + "</text>",
       "<text>a" + marks(30) + marks(30, "\xE2\x83\x9D") + marks(4, "\xD6\xB0") + "</text>"},
      {"<text><tspan>a" + marks(40) + "</tspan><tspan font-style=\"italic\">" + marks(40) + "</tspan></text>",
       "<text><tspan>a" + marks(40) + "</tspan><tspan font-style=\"italic\">" + marks(24) +
           "</tspan></text>"},
      {"<text>a" + marks(70) + "&amp;" + marks(70) + "b" + marks(70) + "</text><text>" + marks(70) +
           "</text>",
       "<text>a" + marks(64) + "&amp;" + marks(64) + "b" + marks(64) + "</text><text>" + marks(64) +
           "</text>"},
      {"<g data-id=\"a" + marks(70) + "\"><title>a" + marks(70) + "</title><text data-x=\"a>" + marks(70) +
           "\">a" + marks(70) + "</text></g>",
       "<g data-id=\"a" + marks(70) + "\"><title>a" + marks(70) + "</title><text data-x=\"a>" + marks(70) +
           "\">a" + marks(64) + "</text></g>"},
      {"<textPath>a" + marks(70) + "</textPath><text/>a" + marks(70),
       "<textPath>a" + marks(70) + "</textPath><text/>a" + marks(70)},
  };
  for (const Case& c : cases) {
    std::string svg = "<svg>" + c.in + "</svg>";
    // Works in place, so the expected string is the whole document and also shows that nothing
    // around the runs changed.
    cap_drawn_mark_runs(svg);
    EXPECT_EQ(svg, "<svg>" + c.out + "</svg>");
  }
}

TEST(SvgDocument, RootElementByteForByte) {
  DiagramOptions o;
  // With no title and no description given, the root has neither the elements nor the aria
  // attributes that would point to them.
  const std::string doc = write_svg_document("pie", o, std::nullopt, std::nullopt, "<g/>", 200, 150, 16);
  // Compared as one string, so the order of the custom properties counts as well. The font stack
  // appears twice, once in --_fm and once in font-family, and both come from the same constant.
  const std::string expected =
      std::string(
          "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"orvane orvane-pie\" viewBox=\"0 0 200 150\" "
          "width=\"200\" height=\"150\" style=\"") +
      "--_bg:var(--orvane-bg,#fff);--_fg:var(--orvane-fg,#000);--_m:var(--orvane-muted,var(--_fg));--_l:var(-"
      "-orvane-"
      "line,var(--_fg));--_s:var(--orvane-surface,var(--_bg));--_a:var(--orvane-surface-alt,color-mix(in "
      "srgb,var(--_"
      "fg) "
      "20%,var(--_bg)));--_b:var(--orvane-border,var(--_fg));--_c:var(--orvane-accent,var(--_fg));--_sw:var(-"
      "-"
      "orvane-stroke,2px);stroke-width:var(--_sw);color:var(--_fg)"
      ";--_fm:var(--orvane-font," +
      std::string(kFontStack) +
      ");font:16px "
      "monospace;letter-spacing:normal;word-spacing:normal;text-transform:none;direction:ltr;font-family:"
      "var(--orvane-font," +
      std::string(kFontStack) +
      ");font-kerning:none;font-variant-ligatures:none;text-rendering:geometricPrecision\" "
      "fill=\"var(--_fg)\" "
      "role=\"graphics-document document\" aria-roledescription=\"pie\"><g/></svg>";
  EXPECT_EQ(doc, expected);
  EXPECT_TRUE(well_formed(doc));
}

TEST(SvgDocument, AccessibilityRadiusAndOnDemandProperties) {
  DiagramOptions o;
  o.id_prefix = "a&b";
  o.responsive = true;
  // The body holds near misses on purpose: "rectangle" begins like "rect", and "font-weight2"
  // begins like a real attribute.
  const std::string doc = write_svg_document("flowchart", o, "T &amp; &", "D<",
                                             "<rect x=\"1\" rx=\"var(--orvane-radius,0)\"/>"
                                             "<rect rx=\"var(--orvane-radius,0)\" style=\"fill:red\">x</rect>"
                                             "<rectangle rx=\"var(--orvane-radius,0)\"/>"
                                             "<text font-weight=\"var(--_w)\" font-weight2=\"var(--_tw)\"/>",
                                             12.5, 640.125, 14);
  // The document size keeps three decimals, while format_number would round 640.125 to two.
  EXPECT_NE(doc.find("viewBox=\"0 0 12.5 640.125\" width=\"12.5\" height=\"640.125\""), std::string::npos);
  // The responsive rules come before the theme properties in the same style attribute.
  EXPECT_NE(doc.find("style=\"max-width:100%;height:auto;--_bg:"), std::string::npos);
  EXPECT_NE(
      doc.find("aria-labelledby=\"a&amp;b-title\" aria-describedby=\"a&amp;b-desc\">"
               "<title id=\"a&amp;b-title\">T &amp; &amp;</title><desc id=\"a&amp;b-desc\">D&lt;</desc>"),
      std::string::npos);
  // The radius moves from the attribute into a style. An element that already has a style gets the
  // radius put in front of its own declarations, so there is still only one style attribute.
  EXPECT_NE(doc.find("<rect x=\"1\" style=\"rx:var(--_r)\"/>"), std::string::npos);
  EXPECT_NE(doc.find("<rect style=\"rx:var(--_r);fill:red\">"), std::string::npos);
  EXPECT_NE(doc.find("<rectangle rx=\"var(--orvane-radius,0)\"/>"), std::string::npos);
  // --_r, --_tw and --_w are declared only when the body uses them; the document in the test above
  // has none of the three.
  EXPECT_NE(
      doc.find("color:var(--_fg);--_r:var(--orvane-radius,0);--_tw:var(--orvane-title-weight,bold);--_w:var("
               "--orvane-bold-weight,bold);--_fm:"),
      std::string::npos);
  EXPECT_TRUE(well_formed(doc));
  // Empty strings for title and description count the same as none, and a circle's rx does not
  // bring in the radius property.
  const std::string plain =
      write_svg_document("x", DiagramOptions{}, "", "", "<circle rx=\"var(--orvane-radius,0)\"/>", 1, 1, 1);
  EXPECT_EQ(plain.find("--_r:"), std::string::npos);
  EXPECT_EQ(plain.find("<title"), std::string::npos);
  // The index counts from 0 and the property name from 1. There are eight series, so index 8
  // repeats index 0 and index 9 gives series 2.
  EXPECT_EQ(series_color(0), "var(--orvane-series-1,color-mix(in srgb,var(--_fg) 100%,var(--_bg)))");
  EXPECT_EQ(series_color(7), "var(--orvane-series-8,color-mix(in srgb,var(--_fg) 71%,var(--_bg)))");
  EXPECT_EQ(series_color(8), series_color(0));
  EXPECT_EQ(series_color(9), "var(--orvane-series-2,color-mix(in srgb,var(--_fg) 57%,var(--_bg)))");
}

TEST(SvgStyle, DeclarationsToAttributes) {
  ElementStyle a = apply_style_declarations({"fill:#f9f", "stroke:#333"});
  EXPECT_EQ(a.shape_style, " style=\"fill:#f9f;stroke:#333;\"");
  // The same declarations without the fill, for a shape that must not take the user's fill.
  EXPECT_EQ(a.fill_free_style, " style=\"stroke:#333;\"");
  // A fill without a text colour lets the renderer pick the theme colour
  // that stands out from it; a text colour of its own is kept.
  EXPECT_EQ(a.text_style, " style=\"fill:color-contrast(#f9f vs var(--_fg), var(--_bg));\"");
  // The text colour is written as fill, since that is what paints SVG text.
  EXPECT_EQ(apply_style_declarations({"fill:#f9f", "color:#123"}).text_style, " style=\"fill:#123;\"");
  // A translucent fill is first mixed with the background at its opacity, 0.25 giving 25%, so the
  // contrast is judged against the colour that is seen.
  EXPECT_EQ(
      apply_style_declarations({"fill:#f9f", "fill-opacity:0.25"}).text_style,
      " style=\"fill:color-contrast(color-mix(in srgb,#f9f 25%,var(--_bg)) vs var(--_fg), var(--_bg));\"");
  EXPECT_EQ(a.stroke, "#333");
  ElementStyle c = apply_style_declarations({"color:red"});
  EXPECT_EQ(c.text_style, " style=\"fill:red;\"");
  // With nothing to write the result is an empty string, not an empty style attribute.
  EXPECT_EQ(c.shape_style, "");
  // Names are lowercased, blanks around the parts are removed and "!important" is dropped in any
  // letter case.
  EXPECT_EQ(apply_style_declarations({"FILL : blue !IMPORTANT"}).shape_style, " style=\"fill:blue;\"");
  // A repeated property takes the last value but keeps its first place in the order.
  EXPECT_EQ(apply_style_declarations({"fill:red", "stroke:#000", "fill:blue"}).shape_style,
            " style=\"fill:blue;stroke:#000;\"");
  // A refused declaration must leave no trace in either string. "myurl(x)" shows that "url(" is
  // refused anywhere in a value, not just at its start. "display:none" is well formed, but the
  // property is not an accepted one.
  for (std::string_view bad :
       {"fill:url(#x)", "fill:URL (#x)", "fill:expression(1)", "fill:red;x", "fill:{", "fill:a/*b",
        "font-family:javascript:x", "fill:myurl(x)", "nocolon", ":red", "display:none"}) {
    ElementStyle s = apply_style_declarations({bad});
    EXPECT_EQ(s.shape_style + s.text_style, "") << bad;
  }
  // Opacity applies to the shape and its text alike, unlike fill or stroke.
  ElementStyle op = apply_style_declarations({"opacity:0.5"});
  EXPECT_EQ(op.shape_style, " style=\"opacity:0.5;\"");
  EXPECT_EQ(op.text_style, " style=\"opacity:0.5;\"");
  // Quotes in a value are escaped, otherwise they would end the style attribute early.
  EXPECT_EQ(apply_style_declarations({"stroke:\"a&b\""}).shape_style,
            " style=\"stroke:&quot;a&amp;b&quot;;\"");
  struct Size {
    std::string_view decl;
    std::optional<double> size;
  };
  // Only plain or px sizes count, and 0 and 250 fall outside the accepted range. Reading stops
  // where the number ends, so "12.5.3" gives 12.5 and "5." gives 5.
  for (const Size& s :
       {Size{"font-size:14px", 14}, Size{"font-size:0", std::nullopt}, Size{"font-size:250", std::nullopt},
        Size{"font-size:1.5em", std::nullopt}, Size{"font-size:px", std::nullopt},
        Size{"font-size:12.5.3", 12.5}, Size{"font-size:5.", 5}})
    EXPECT_EQ(apply_style_declarations({s.decl}).font_size, s.size) << s.decl;
  for (std::string_view b : {"font-weight:700", "font-weight:bolder"})
    EXPECT_TRUE(apply_style_declarations({b}).bold) << b;
  // Values are matched with their letter case, so "Bold" does not count, although property names
  // are accepted in any case.
  for (std::string_view b : {"font-weight:500", "font-weight:normal", "font-weight:Bold"})
    EXPECT_FALSE(apply_style_declarations({b}).bold) << b;
  EXPECT_TRUE(apply_style_declarations({"font-style:italic"}).italic);
  EXPECT_FALSE(apply_style_declarations({"font-style:oblique"}).italic);
}

TEST(SvgStyle, CharacterCodesInStatementsLeaveNoPlaceholders) {
  // "#name;" reaches style and class statements as the compile entry's
  // placeholder characters; attributes must carry none of them.
  for (const char* src : {
           "block-beta\n  a b\n  style a fill:#f9f,stroke:#quot;red#quot;\n  classDef hot "
           "fill:#quot;blue#quot;\n"
           "  class b hot\n",
           "treemap-beta\n\"Root\"\n  \"Leaf\": 10:::hot\nclassDef hot fill:#quot;red#quot;\n",
       }) {
    // Runs through the full compile entry because that is where "#name;" is turned into
    // placeholders; the style functions on their own would not show the problem.
    auto r = orvane::compile_diagram(src, "{}", 0);
    ASSERT_TRUE(r) << src;
    // These bytes begin the opening placeholder and those on the next line form the closing one,
    // both spelled out again further down.
    EXPECT_EQ(r->svg.find("\xEF\xAC\x82"), std::string::npos) << src;
    EXPECT_EQ(r->svg.find("\xC2\xB6\xC3\x9F"), std::string::npos) << src;
    // The decoded quote must still be there, so a statement that was simply thrown away would not
    // pass.
    EXPECT_NE(r->svg.find("&quot;"), std::string::npos) << src;
  }
  // Decoded before the safety check: a coded ";" is refused like a written one.
  const std::string open = "\xEF\xAC\x82\xC2\xB0", close = "\xC2\xB6\xC3\x9F";
  EXPECT_EQ(apply_style_declarations({"fill:" + open + "quot" + close + "x"}).shape_style,
            " style=\"fill:&quot;x;\"");
  // The literal is split before "59" because a hex escape takes in all hex digits that follow and
  // would swallow them.
  EXPECT_EQ(apply_style_declarations({"fill:red" + open +
                                      "\xC2\xB0"
                                      "59" +
                                      close + "x:y"})
                .shape_style,
            "");
}

TEST(SvgStyle, NumberConversionAndClassTokens) {
  // Blanks around the number are ignored and hex is accepted, but a prefix without digits or with
  // a sign after it is not a number.
  EXPECT_EQ(style_number(" 0x1F "), 31);
  EXPECT_TRUE(std::isnan(style_number("0x")));
  EXPECT_TRUE(std::isnan(style_number("0x-1")));
  EXPECT_EQ(style_number("1e3"), 1000);
  // An empty string gives 0, not NaN, so a caller cannot tell it from a written zero.
  EXPECT_EQ(style_number(""), 0);
  EXPECT_EQ(style_number("Infinity"), INFINITY);
  // The word is matched with its capital letter, and a unit after the digits makes the whole text
  // invalid instead of being cut off.
  EXPECT_TRUE(std::isnan(style_number("infinity")));
  EXPECT_TRUE(std::isnan(style_number("12px")));
  // Any character not allowed in a class name splits the text. Each token gets a blank in front,
  // so the result can be appended straight to an existing class list.
  EXPECT_EQ(class_tokens("a b!c"), " a b c");
  // A letter outside ASCII splits as well and is dropped, which leaves just "z" of the second
  // word.
  EXPECT_EQ(class_tokens("x.y \xC3\xA9z"), " x y z");
}

}  // namespace
}  // namespace orvane::svg
