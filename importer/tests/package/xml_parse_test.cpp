/*
 * Feeds small documents to the strict and lenient XML readers and compares the trees, log records
 * and errors that come back. Most tests flatten a tree into one line of text, so that a case is an
 * input beside its expected string. The strict reader goes through parse_dump, which turns a
 * failure into text too, while tests that need the error kind, cut marks or node counts hold the
 * tree itself. Captured log records tell a repaired document from one that was well-formed. The
 * last tests pin the depth and node limits just at and just past their bounds.
 */
#include <gtest/gtest.h>

#include <string>

#include "log_capture.h"
#include "package/xml.h"

namespace folivex::package::xml {
namespace {

using testing::LogCapture;

// Compact form of a tree: name{ns}[attrs](children), texts in quotes.
void dump_node(XmlNode n, std::string& out) {
  if (n.is_text()) {
    out += '\'';
    out += n.text();
    out += '\'';
    return;
  }
  out += n.name();
  if (auto ns = n.namespace_uri()) out += "{" + std::string(*ns) + "}";
  for (const XmlAttribute a : n.attributes()) {
    out += '[';
    if (a.namespace_uri) out += "{" + std::string(*a.namespace_uri) + "}";
    out += a.name;
    out += '=';
    out += a.value;
    out += ']';
  }
  // An element without children gets no parentheses, so "a" and "a('')" stay distinct: the second
  // has an empty text node, as an empty CDATA section leaves behind.
  if (!n.children().empty()) {
    out += '(';
    bool first = true;
    for (XmlNode c : n.children()) {
      if (!first) out += ',';
      first = false;
      dump_node(c, out);
    }
    out += ')';
  }
}

// Starts from the children of the synthetic root, not the root itself, so text or further elements
// at top level show up, as in "'top',a".
std::string dump(const XmlTree& tree) {
  std::string out;
  bool first = true;
  for (XmlNode c : tree.root().children()) {
    if (!first) out += ',';
    first = false;
    dump_node(c, out);
  }
  return out;
}

// A failed parse becomes an "error: ..." string instead of a dereference of a missing tree, so a
// broken case shows its reason in the comparison.
std::string parse_dump(std::string_view bytes) {
  auto tree = parse_xml(bytes);
  if (!tree) return "error: " + describe_error(tree.error());
  return dump(*tree);
}

// Has to equal the logged message exactly, since the tests look a record up by this text.
constexpr std::string_view kRecovered = "recovered malformed xml (unclosed or mismatched elements)";

TEST(XmlParse, BuildsTreesWithMergedTextAndResolvedNames) {
  struct Case {
    std::string_view input;
    std::string_view tree;
    bool repaired;
  };
  // End tags are matched by local name alone: "</s:a>" closes "r:a" without a repair, but "</r:b>"
  // counts as one. An unknown entity such as "&foo;" stays as written, as do references outside
  // the Unicode scalar values, and each broken UTF-8 sequence becomes one U+FFFD. Purl.oclc.org
  // namespaces come out in their schemas.openxmlformats.org form, so callers compare against one
  // spelling.
  const Case cases[] = {
      {"<a>x &amp; y &hellip; &foo; &#x41;&#65;</a>", "a('x & y \u2026 &foo; AA')", false},
      {"<a>a<![CDATA[b]]>c</a>", "a('abc')", false},
      {"<a><![CDATA[]]></a>", "a('')", false},
      {"<a></a>", "a", false},
      {"<r> <a/>\n<b/> </r>", "r(' ',a,'\n',b,' ')", false},
      {"<a>x<!-- c -->y<?pi z?>z</a>", "a('xyz')", false},
      {"<a><b></a></b>", "a(b)", true},
      {"<a><b>", "a(b)", true},
      {"<a>t</a >", "a('t')", false},
      {"<r:a xmlns:r='urn:r'>x</r:b>", "a{urn:r}('x')", true},
      {"<r:a xmlns:r='urn:r'>x</s:a>", "a{urn:r}('x')", false},
      {"<?xml version='1.0'?><!DOCTYPE r [<!ENTITY e 'x>'>]><r>t</r>", "r('t')", false},
      {"<a xmlns='urn:d'><b xmlns=''/><p:c xmlns:p='urn:p' p:x='1' y='2'/><q:d/></a>",
       "a{urn:d}(b,c{urn:p}[{urn:p}x=1][y=2],d)", false},
      {"<a xml:lang='en'/>", "a[{http://www.w3.org/XML/1998/namespace}lang=en]", false},
      {"<w:p xmlns:w='http://purl.oclc.org/ooxml/drawingml/main'/>",
       "p{http://schemas.openxmlformats.org/drawingml/2006/main}", false},
      {"<a v='x &amp; &#x41; &lt;' w='&nbsp;' z='a&b' q=\"x>y\"/>", "a[v=x & A <][w=&nbsp;][z=a&b][q=x>y]",
       false},
      {"<a>&#xD800;&#x110000;&#+65;&#x+41;&#99999999999;&;</a>", "a('&#xD800;&#x110000;AA&#99999999999;&;')",
       false},
      {"<a b='\xff'>\xff\xe2\x82</a>", "a[b=\xEF\xBF\xBD](\'\xEF\xBF\xBD\xEF\xBF\xBD\')", false},
      {"top<a/>", "'top',a", false},
  };
  for (const auto& c : cases) {
    // A fresh capture for each case keeps a repair record of an earlier input from satisfying a
    // later one.
    LogCapture log;
    EXPECT_EQ(parse_dump(c.input), c.tree) << c.input;
    // Compares both ways: a repair has to be logged, and a well-formed input must not log one.
    EXPECT_EQ(log.has("folivex::package::xml", kRecovered), c.repaired) << c.input;
  }
}

// Chapters of books are read the way an HTML reader reads markup that is
// not well-formed; well-formed parts give the same tree as parse_xml.
TEST(XmlParse, HtmlRecoveryClosesByNameAndKeepsWhatFollows) {
  struct Case {
    std::string_view input;
    std::string_view tree;
    bool repaired;
  };
  // Void elements such as br and img take no children and need no end tag, so the "b" after an img
  // stays a sibling. A written "</br>" is then a stray end tag, dropped and logged. Void names
  // count only without a namespace or in the XHTML one: "link" inside an SVG namespace keeps its
  // text. An end tag that matches an outer element closes what is open within it, so "</div>" ends
  // b, p and div, while one that matches nothing open is ignored.
  const Case cases[] = {
      {"<body><ul><li>a</li></li></ul></ul><p>b</p></body>", "body(ul(li('a')),p('b'))", true},
      {"</p><body>x</body></html>", "body('x')", true},
      {"<p>a<img src='i.png'>b<br>c</p><h2>d</h2>", "p('a',img[src=i.png],'b',br,'c'),h2('d')", false},
      {"<p>a<br></br>b<img/>c</p>", "p('a',br,'b',img,'c')", true},
      {"<div><p>a<b>b</div><p>c</p>", "div(p('a',b('b'))),p('c')", true},
      {"<p>fish & chips &amp; &copy2 &x;</p>", "p('fish & chips & &copy2 &x;')", false},
      {"<h xmlns='http://www.w3.org/1999/xhtml'><br>x</h>",
       "h{http://www.w3.org/1999/xhtml}(br{http://www.w3.org/1999/xhtml},'x')", false},
      {"<svg xmlns='urn:svg'><link>x</link></svg>", "svg{urn:svg}(link{urn:svg}('x'))", false},
      {"<a><b>", "a(b)", true},
  };
  for (const auto& c : cases) {
    LogCapture log;
    auto tree = parse_html_xml(c.input);
    // Has to be fatal, as the tree is dereferenced right after.
    ASSERT_TRUE(tree) << c.input << ": " << describe_error(tree.error());
    EXPECT_EQ(dump(*tree), c.tree) << c.input;
    EXPECT_EQ(log.has("folivex::package::xml", kRecovered), c.repaired) << c.input;
  }
  const std::string_view well_formed = "<html xmlns='urn:h'><body><p id='a'>x<br/>y</p><hr/></body></html>";
  EXPECT_EQ(dump(*parse_html_xml(well_formed)), parse_dump(well_formed));
  // Leniency covers element structure, not a tag that the input ends in the middle of.
  EXPECT_FALSE(parse_html_xml("<p a='1"));
}

TEST(XmlParse, ScopesHoldWithManyDeclarations) {
  std::string decls;
  // Forty prefixes on one element, p0 to p39, each bound to "urn:" plus its number, so a lookup
  // that finds the wrong declaration yields a visibly wrong name.
  for (int i = 0; i < 40; ++i) decls += " xmlns:p" + std::to_string(i) + "='urn:" + std::to_string(i) + "'";
  const std::string input = "<r xmlns='urn:d'" + decls +
                            "><c xmlns:p3='urn:x' xmlns=''><p3:g/><d/></c><p3:h/><e/><p39:f/><q:u/></r>";
  // Inside c, p3 means "urn:x" and the empty xmlns takes the default away, so d has no namespace.
  // After c ends, both outer bindings are back: h gets "urn:3" and e gets "urn:d". The prefix q is
  // never declared, so u keeps its local name only.
  EXPECT_EQ(parse_dump(input), "r{urn:d}(c(g{urn:x},d),h{urn:3},e{urn:d},f{urn:39},u)");
}

TEST(XmlParse, UnreadableXmlIsMalformed) {
  // The strict reader refuses an end tag with nothing to close and a bare ampersand, both of which
  // the HTML reader accepts. The last four inputs are well-formed as markup but break the
  // namespace rules: a prefix cannot be bound to an empty name, and xml and xmlns are reserved.
  const std::string_view inputs[] = {
      "</a>",
      "<a></a></a>",
      "<a>x & y</a>",
      "<a>&amp</a>",
      "<a",
      "<a b='1",
      "<a><!-- x",
      "<a><![CDATA[x",
      "<a><?pi",
      "<a><!x></a>",
      "<",
      "<a xmlns:p=''/>",
      "<a xmlns:xml='urn:x'/>",
      "<a xmlns:xmlns='urn:x'/>",
      "<a xmlns:p='http://www.w3.org/2000/xmlns/'/>",
  };
  for (auto input : inputs) {
    auto tree = parse_xml(input);
    ASSERT_FALSE(tree) << input;
    EXPECT_EQ(tree.error().kind(), ImportErrorKind::Malformed) << input;
    EXPECT_TRUE(describe_error(tree.error()).starts_with("malformed document: unparseable xml: "))
        << describe_error(tree.error());
  }
}

TEST(XmlParse, DuplicateAndBrokenAttributesAreDroppedWithDebugRecord) {
  LogCapture log;
  // The first b wins. The second b, the valueless c and the unquoted d=e are each dropped, which
  // makes the three records counted below, and reading goes on to f.
  EXPECT_EQ(parse_dump("<a b='1' b='2' c d=e f='3'/>"), "a[b=1][f=3]");
  int dropped = 0;
  for (const auto& r : log.records) {
    if (r.target == "folivex::package::xml" && r.level == ostrel::base::LogLevel::Debug &&
        r.message.starts_with("dropping undecodable attribute: ")) {
      ++dropped;
    }
  }
  EXPECT_EQ(dropped, 3);
}

// Encodes UTF-8 text as UTF-16 with a byte order mark in the byte order asked for. The input must
// be valid UTF-8, because continuation bytes are read without a check of the length.
std::string utf16(std::string_view ascii_and_bmp_utf8, bool big_endian) {
  // Test inputs are small: decode UTF-8 by hand, BMP and one astral char.
  std::u32string cps;
  for (std::size_t i = 0; i < ascii_and_bmp_utf8.size();) {
    const auto c = static_cast<unsigned char>(ascii_and_bmp_utf8[i]);
    int len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four. For 0xC3 0xA9 that gives 3, and the loop below makes it (3 << 6) | 0x29 =
    // 0xE9.
    char32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (ascii_and_bmp_utf8[i + k] & 0x3F);
    cps += cp;
    i += len;
  }
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  auto put = [&](char16_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  };
  for (char32_t cp : cps) {
    // Code points past the BMP take a surrogate pair. U+1D11E less 0x10000 is 0xD11E, whose upper
    // ten bits are 0x34 and lower ten 0x11E, giving D834 DD1E.
    if (cp >= 0x10000) {
      put(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      put(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      put(static_cast<char16_t>(cp));
    }
  }
  return out;
}

TEST(XmlParse, ByteEncodingFollowsMarkOrDeclaration) {
  const std::string utf8 = "<?xml version='1.0' encoding='UTF-16'?><a b='\u00e9'>\u20ac \U0001D11E</a>";
  const std::string expected = "a[b=\u00e9]('\u20ac \U0001D11E')";
  // The declaration claims UTF-16 although the bytes are UTF-8. Since it could be read as single
  // bytes at all, the claim is ignored, and the same text gives one tree with or without a mark.
  EXPECT_EQ(parse_dump(utf8), expected);
  EXPECT_EQ(parse_dump("\xEF\xBB\xBF" + utf8), expected);
  EXPECT_EQ(parse_dump(utf16(utf8, false)), expected);
  EXPECT_EQ(parse_dump(utf16(utf8, true)), expected);

  struct Case {
    std::string_view input;
    std::string_view tree;
  };
  // ISO-8859-1 is decoded as windows-1252, hence 0x80 gives the euro sign. An unknown label and a
  // declaration whose quote never closes both fall back to UTF-8, where a lone 0xE9 turns into
  // U+FFFD.
  const Case cases[] = {
      {"<?xml version='1.0' encoding='windows-1252'?><a>\x80\xe9</a>", "a('\u20ac\u00e9')"},
      {"<?xml version=\"1.0\" encoding = \"ISO-8859-1\"?><a>\x80</a>", "a('\u20ac')"},
      {"<?xml version='1.0' encoding='koi8-r'?><a>\xc1</a>", "a('\u0430')"},
      {"<?xml version='1.0' encoding='Shift_JIS'?><a>\x82\xa0</a>", "a('\u3042')"},
      {"<?xml version='1.0' encoding='UTF-8'?><a>\xe9</a>", "a('\xEF\xBF\xBD')"},
      {"<?xml version='1.0' encoding='no-such-label'?><a>\xe9</a>", "a('\xEF\xBF\xBD')"},
      {"<?xml version='1.0' encoding='iso-2022-kr'?><a>x</a>", "a('x')"},
      {"<?xml version='1.0' encoding='windows-1252?><a>\xe9</a>", "a('\xEF\xBF\xBD')"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_dump(c.input), c.tree) << c.input;

  // Long legacy text: supplementary characters across conversion chunks.
  std::string gb = "<?xml version='1.0' encoding='gb18030'?><a>", want = "a('";
  // Each round adds the four-byte GB18030 form of U+10000, 80004 bytes in all, so a converter
  // working in pieces has to carry split characters over without loss.
  for (int i = 0; i < 20001; ++i) {
    gb += "\x90\x30\x81\x30";
    want += "\U00010000";
  }
  EXPECT_EQ(parse_dump(gb + "</a>"), want + "')");
}

TEST(XmlParse, ChoiceRequiresPrefixesBecomeNamespaces) {
  const std::string input =
      "<mc:AlternateContent xmlns:mc='http://schemas.openxmlformats.org/markup-compatibility/2006' "
      "xmlns:wps='urn:wps' xmlns:a14='http://purl.oclc.org/ooxml/drawingml/a14'>"
      "<mc:Choice Requires=' wps\ta14  zz '/><mc:Fallback Requires='wps'/></mc:AlternateContent>";
  auto tree = parse_xml(input);
  ASSERT_TRUE(tree);
  const XmlNode alt = *tree->root().children().begin();
  auto children = element_children(alt.children());
  ASSERT_EQ(children.size(), 2u);
  // Prefixes are resolved where they are in scope, so later readers need no declarations. Runs of
  // blanks shrink to one space, a14 comes out in its normalised namespace, and the undeclared zz
  // stays as it is.
  EXPECT_EQ(attribute_any_namespace(children[0], "Requires"),
            "urn:wps http://schemas.openxmlformats.org/drawingml/2006/a14 zz");
  // Only Choice is rewritten; the same attribute on Fallback keeps its prefix.
  EXPECT_EQ(attribute_any_namespace(children[1], "Requires"), "wps");
}

std::string nested(int depth, std::string_view inner = "") {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<e>";
  s += inner;
  for (int i = 0; i < depth; ++i) s += "</e>";
  return s;
}

TEST(XmlParse, DepthBoundCountsOpenElementsOnly) {
  EXPECT_TRUE(parse_xml(nested(256)));
  // The leaf sits at level 257 but is empty and never stays open, so it does not count towards the
  // bound.
  EXPECT_TRUE(parse_xml(nested(256, "<leaf/>")));
  auto deep = parse_xml(nested(257));
  ASSERT_FALSE(deep);
  EXPECT_EQ(describe_error(deep.error()),
            "resource limit exceeded (max_xml_depth): element nesting exceeds 256");
  // Unclosed start tags count too.
  EXPECT_FALSE(parse_xml(nested(257).substr(0, 257 * 3)));
}

// Cutting leaves out what nests too deep, marks the parent and reads on
// after the left-out element's end.
TEST(XmlParse, CuttingDeepLeavesOutTheDeepElement) {
  // With r and 255 e elements open, x would be the 257th. Its attribute holds a ">" and its CDATA
  // section a "</x>", so skipping it has to follow the markup instead of searching for the next
  // matching text.
  const std::string deep = nested(255, "<x a=\"1>\"><y>t<![CDATA[</x>]]></y><z/></x><kept/>tail");
  auto tree = parse_xml_cutting_deep("<r>" + deep + "</r><after/>");
  ASSERT_TRUE(tree) << describe_error(tree.error());
  // One cut for x as a whole; y and z within it add nothing.
  EXPECT_EQ(tree->cut_count(), 1u);
  XmlNode n = tree->root();
  // Steps from the synthetic root to r and then through the 255 e elements, ending at the
  // innermost, the parent of the element left out.
  for (int i = 0; i < 256; ++i) n = element_children(n.children()).front();
  EXPECT_TRUE(n.cut());
  const std::vector<XmlNode> kids = element_children(n.children());
  ASSERT_EQ(kids.size(), 1u);
  EXPECT_EQ(kids[0].name(), "kept");
  EXPECT_EQ(descendant_text(n), "tail");
  EXPECT_EQ(element_children(tree->root().children()).size(), 2u);
  EXPECT_EQ(parse_xml_cutting_deep(nested(256))->cut_count(), 0u);
}

TEST(XmlParse, NodeBoundCountsEveryEvent) {
  std::string exact = "<r>";
  for (int i = 0; i < 1999998; ++i) exact += "<a/>";
  exact += "x</r>";  // r, 1999998 empty elements, one text: 2000000 nodes
  auto ok = parse_xml(exact);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->node_count(), 2000001u);  // with the synthetic root

  // Merged texts still count: "x&amp;" is two nodes but one text node.
  std::string over = exact;
  // The last four characters are "</r>", so the reference lands right behind the "x".
  over.insert(over.size() - 4, "&amp;");
  auto too_many = parse_xml(over);
  ASSERT_FALSE(too_many);
  EXPECT_EQ(describe_error(too_many.error()),
            "resource limit exceeded (max_xml_nodes): part exceeds 2000000 xml nodes");
}

}  // namespace
}  // namespace folivex::package::xml
