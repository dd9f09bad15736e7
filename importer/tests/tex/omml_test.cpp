/*
 * Checks the conversion of Office Math markup to TeX, with small string builders that assemble the
 * XML for each case. Builders for runs and arguments nest inside each other, a wrapper adds the
 * paragraph element and its namespaces, and the parsed paragraph yields one string per equation.
 * The table test reduces that list to a single string; other tests look at the list itself, at
 * deep nesting on a small stack, and at converting the rows of an equation array one call at a
 * time through a shared cursor.
 */
#include <gtest/gtest.h>

#include "../support/small_stack.h"
#include "package/xml.h"
#include "tex/omml.h"

namespace folivex::tex {
namespace {

// Only the opening tag: whoever uses it must append the matching closing tag. It binds both
// prefixes used by the bodies, m for the math elements and w for the insertions and deletions of
// the revisions row.
constexpr const char* kOpen =
    "<m:oMathPara xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\" "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";

// Returns the equations in document order, or an empty list when the XML does not parse, after
// recording the failure.
std::vector<std::string> convert(const std::string& body) {
  auto tree = package::xml::parse_xml(std::string(kOpen) + body + "</m:oMathPara>");
  EXPECT_TRUE(tree.has_value());
  if (!tree) return {};
  // The wrapper puts this element into each tree, so the lookup has something to find and the
  // result is dereferenced directly. The search goes by namespace and local name, not by the
  // prefix m.
  auto para = package::xml::find_descendant(tree->root(), kOfficeMathNs, "oMathPara");
  return convert_omml(*para);
}

// For bodies that should give exactly one equation. Any other count becomes a text such as "<0
// results>", so a wrong count shows up in the failed comparison instead of indexing an empty list.
std::string one(const std::string& math_body) {
  auto r = convert("<m:oMath>" + math_body + "</m:oMath>");
  return r.size() == 1 ? r[0] : "<" + std::to_string(r.size()) + " results>";
}

// Builds a math run, with the property element placed before the text and left out when there are
// no properties. Both arguments go in as raw markup, so an ampersand in the text has to be written
// as an entity, as the equation array rows do.
std::string run(const std::string& t, const std::string& props = "") {
  return "<m:r>" + (props.empty() ? "" : "<m:rPr>" + props + "</m:rPr>") + "<m:t>" + t + "</m:t></m:r>";
}
// Wraps markup in the argument element. The content is not escaped, which lets a whole structure
// be nested, as the sum row does with a subscript.
std::string e(const std::string& inner) { return "<m:e>" + inner + "</m:e>"; }

TEST(OfficeMath, Forms) {
  struct Case {
    const char* name;
    std::string body;
    const char* tex;
  };
  // An absent property and an empty one are separate cases here. Without delimiter properties the
  // row expects parentheses and a middle bar, an empty begin character gives the null delimiter
  // "\left.", and an empty separator gives commas. Hidden parts vanish even when they have
  // content: supHide drops the upper limit 1 of the integral, and degHide the degree 3 of the
  // second radical. An unknown element passes its content through, but one whose name ends in Pr
  // is dropped whole.
  const std::vector<Case> cases = {
      {"superscript", "<m:sSup>" + e(run("x")) + "<m:sup>" + run("2") + "</m:sup></m:sSup>", "x^{2}"},
      {"control-word base", "<m:sSup>" + e(run("\xCE\xB1")) + "<m:sup>" + run("2") + "</m:sup></m:sSup>",
       "\\alpha^{2}"},
      {"long base", "<m:sSup>" + e(run("ab")) + "<m:sup>" + run("2") + "</m:sup></m:sSup>", "{ab}^{2}"},
      {"missing base", "<m:sSup><m:sup>" + run("2") + "</m:sup></m:sSup>", "{}^{2}"},
      {"sub-sup and pre",
       "<m:sSubSup>" + e(run("x")) + "<m:sub>" + run("i") + "</m:sub><m:sup>" + run("2") +
           "</m:sup></m:sSubSup><m:sPre><m:sub>" + run("a") + "</m:sub><m:sup>" + run("b") + "</m:sup>" +
           e(run("X")) + "</m:sPre>",
       "x_{i}^{2}{}_{a}^{b}{X}"},
      {"fraction", "<m:f><m:num>" + run("a") + "</m:num><m:den>" + run("b") + "</m:den></m:f>",
       "\\frac{a}{b}"},
      {"linear fraction",
       "<m:f><m:fPr><m:type m:val=\"lin\"/></m:fPr><m:num>" + run("a") + "</m:num><m:den>" + run("b") +
           "</m:den></m:f>",
       "{a}/{b}"},
      {"no-bar fraction",
       "<m:f><m:fPr><m:type m:val=\"noBar\"/></m:fPr><m:num>" + run("a") + "</m:num><m:den>" + run("b") +
           "</m:den></m:f>",
       "{a\\atop b}"},
      {"default delimiters", "<m:d>" + e(run("a")) + e(run("b")) + "</m:d>", "\\left(a\\middle|b\\right)"},
      {"empty begin, bar end",
       "<m:d><m:dPr><m:begChr m:val=\"\"/><m:endChr m:val=\"|\"/></m:dPr>" + e(run("x")) + "</m:d>",
       "\\left.x\\right|"},
      // Word writes the angle brackets as U+3008/U+3009; the other two pairs are their twins.
      {"angle brackets",
       "<m:d><m:dPr><m:begChr m:val=\"\xE3\x80\x88\"/><m:endChr m:val=\"\xE3\x80\x89\"/></m:dPr>" +
           e(run("a")) +
           "</m:d><m:d><m:dPr><m:begChr m:val=\"\xE2\x9F\xA8\"/><m:endChr m:val=\"\xE2\x9F\xA9\"/></m:dPr>" +
           e(run("b")) +
           "</m:d><m:d><m:dPr><m:begChr m:val=\"\xE2\x8C\xA9\"/><m:endChr m:val=\"\xE2\x8C\xAA\"/></m:dPr>" +
           e(run("c")) + "</m:d>",
       "\\left\\langle a\\right\\rangle\\left\\langle b\\right\\rangle\\left\\langle c\\right\\rangle"},
      {"empty separator",
       "<m:d><m:dPr><m:sepChr m:val=\"\"/></m:dPr>" + e(run("a")) + e(run("b")) + e(run("c")) + "</m:d>",
       "\\left(a,b,c\\right)"},
      {"sum",
       "<m:nary><m:naryPr><m:chr m:val=\"\xE2\x88\x91\"/><m:limLoc m:val=\"subSup\"/></m:naryPr><m:sub>" +
           run("i=1") + "</m:sub><m:sup>" + run("n") + "</m:sup>" +
           e("<m:sSub>" + e(run("x")) + "<m:sub>" + run("i") + "</m:sub></m:sSub>") + "</m:nary>",
       "\\sum\\nolimits_{i=1}^{n}{x_{i}}"},
      {"integral with limits",
       "<m:nary><m:naryPr><m:limLoc m:val=\"undOvr\"/><m:supHide m:val=\"1\"/></m:naryPr><m:sub>" + run("0") +
           "</m:sub><m:sup>" + run("1") + "</m:sup>" + e(run("f")) + "</m:nary>",
       "\\int\\limits_{0}{f}"},
      {"unknown operator", "<m:nary><m:naryPr><m:chr m:val=\"Q\"/></m:naryPr>" + e("") + "</m:nary>",
       "\\operatorname*{Q}{}"},
      {"function names",
       "<m:func><m:fName>" + run("sin") + "</m:fName>" + e(run("x")) + "</m:func><m:func><m:fName>" +
           run("foo") + "</m:fName>" + e(run("y")) + "</m:func>",
       "\\sin{x}\\operatorname{foo}{y}"},
      {"not a function name", "<m:func><m:fName>" + run("sin2") + "</m:fName>" + e(run("x")) + "</m:func>",
       "sin2{x}"},
      {"limit in function name",
       "<m:func><m:fName><m:limLow>" + e(run("lim")) + "<m:lim>" + run("n\xE2\x86\x92\xE2\x88\x9E") +
           "</m:lim></m:limLow></m:fName>" + e(run("a")) + "</m:func>",
       "\\lim_{n\\to\\infty}{a}"},
      {"limit outside function", "<m:limUpp>" + e(run("x")) + "<m:lim>" + run("y") + "</m:lim></m:limUpp>",
       "\\overset{y}{x}"},
      {"radical",
       "<m:rad><m:deg>" + run("3") + "</m:deg>" + e(run("x")) +
           "</m:rad><m:rad><m:radPr><m:degHide m:val=\"1\"/></m:radPr><m:deg>" + run("3") + "</m:deg>" +
           e(run("y")) + "</m:rad>",
       "\\sqrt[3]{x}\\sqrt{y}"},
      {"accent and bar",
       "<m:acc><m:accPr><m:chr m:val=\"\xE2\x83\x97\"/></m:accPr>" + e(run("v")) + "</m:acc><m:acc>" +
           e(run("a")) + "</m:acc><m:bar><m:barPr><m:pos m:val=\"top\"/></m:barPr>" + e(run("b")) +
           "</m:bar><m:bar>" + e(run("c")) + "</m:bar>",
       "\\vec{v}\\hat{a}\\overline{b}\\underline{c}"},
      {"phantoms",
       "<m:phant><m:phantPr><m:show m:val=\"0\"/></m:phantPr>" + e(run("x")) +
           "</m:phant><m:phant><m:phantPr><m:show m:val=\"yes\"/></m:phantPr>" + e(run("y")) + "</m:phant>",
       "\\phantom{x}{y}"},
      {"group characters",
       "<m:groupChr>" + e(run("a")) +
           "</m:groupChr><m:groupChr><m:groupChrPr><m:chr m:val=\"=\"/><m:pos "
           "m:val=\"top\"/></m:groupChrPr>" +
           e(run("b")) + "</m:groupChr>",
       "\\underbrace{a}\\overset{=}{b}"},
      {"equation array", "<m:eqArr>" + e(run("x&amp;=1")) + e(run("y&amp;=2")) + "</m:eqArr>",
       "\\begin{aligned} x & =1 \\\\ y & =2 \\end{aligned}"},
      {"gathered", "<m:eqArr>" + e(run("x")) + "</m:eqArr>", "\\begin{gathered} x \\end{gathered}"},
      {"matrix",
       "<m:m><m:mPr/><m:mr>" + e(run("a")) + e(run("b")) + "</m:mr><m:mr>" + e(run("c")) + e(run("d")) +
           "</m:mr></m:m>",
       "\\begin{matrix} a & b \\\\ c & d \\end{matrix}"},
      {"styles",
       run("d", "<m:sty m:val=\"p\"/>") + run("R", "<m:scr m:val=\"double-struck\"/><m:sty m:val=\"b\"/>") +
           run("x y", "<m:nor/>"),
       "\\mathrm{d}\\mathbb{R}\\text{x y}"},
      {"revisions", "<w:del>" + run("gone") + "</w:del><w:ins>" + run("kept") + "</w:ins>", "kept"},
      {"unknown elements", "<m:foo>" + run("a") + "</m:foo><m:fooPr>" + run("b") + "</m:fooPr>", "a"},
      {"box and border", "<m:box>" + e(run("a")) + "</m:box><m:borderBox>" + e(run("b")) + "</m:borderBox>",
       "{a}\\boxed{b}"},
      {"spacing after control word", run("\xCE\xB1x"), "\\alpha x"},
  };
  // Going through one() means each row also checks that its body gives a single equation.
  for (const Case& c : cases) EXPECT_EQ(one(c.body), c.tex) << c.name;
}

TEST(OfficeMath, EquationsOfAParagraph) {
  EXPECT_EQ(convert("<m:oMath>" + run("a") + "</m:oMath><m:oMath>" + run("b") + "</m:oMath>"),
            (std::vector<std::string>{"a", "b"}));
  // An equation that holds nothing but control properties leaves no entry at all, rather than an
  // empty string.
  EXPECT_TRUE(convert("<m:oMath><m:ctrlPr/></m:oMath>").empty());
}

TEST(OfficeMath, DeepNestingStaysShallow) {
  std::string body;
  // Each step opens two elements, so 120 steps put the run 240 elements deep inside the equation.
  for (int i = 0; i < 120; ++i) body += "<m:box><m:e>";
  body += run("z");
  for (int i = 0; i < 120; ++i) body += "</m:e></m:box>";
  folivex::testing::run_on_small_stack([&] {
    const std::string tex = one(body);
    // Each box adds its own braces, as the box row of the table shows, so the full text would be
    // long. The check is only that the innermost letter survives.
    EXPECT_NE(tex.find('z'), std::string::npos);
  });
}

}  // namespace
}  // namespace folivex::tex

namespace folivex::tex {
namespace {

TEST(OfficeMath, ChildRowsOneAtATime) {
  // An empty run sits between the two rows, so the second call has to pass over a sibling with
  // another name to reach the row holding y.
  auto tree = package::xml::parse_xml(std::string(kOpen) + "<m:eqArr><m:e>" + run("x&amp;=1") +
                                      "</m:e><m:r/><m:e>" + run("y") + "</m:e></m:eqArr></m:oMathPara>");
  // The ASSERT forms work here because a test body returns nothing. They end the test before an
  // empty result is dereferenced.
  ASSERT_TRUE(tree);
  auto arr = package::xml::find_descendant(tree->root(), kOfficeMathNs, "eqArr");
  ASSERT_TRUE(arr);
  // The calls below share this cursor, and each one continues where the previous one stopped. A
  // new cursor for each call would return the first row again.
  OmmlChildCursor cursor(arr->children());
  auto first = omml_children_to_tex(cursor, kOfficeMathNs, "e");
  auto second = omml_children_to_tex(cursor, kOfficeMathNs, "e");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->text, "x & =1");
  EXPECT_EQ(second->text, "y");
  // With both rows used up the result is empty, which is how a caller can tell that no row is
  // left.
  EXPECT_FALSE(omml_children_to_tex(cursor, kOfficeMathNs, "e"));
}

}  // namespace
}  // namespace folivex::tex
