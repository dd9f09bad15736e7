/*
 * Feeds small MathML fragments through the XML parser and the converter and compares the resulting
 * TeX with literal strings. Both tests go through one helper that turns a fragment into a string,
 * so a parse failure and a wrong conversion both surface as an unequal string. The first test
 * walks a table of markup and expected TeX; the second nests rows deeply and converts them on a
 * small stack.
 */
#include <gtest/gtest.h>

#include "../support/small_stack.h"
#include "package/xml.h"
#include "tex/mathml.h"

namespace folivex::tex {
namespace {

// The fragment gets a math element around it because a document needs a single root while some
// rows below hold several siblings. Only the children of that element are converted, not the
// element itself.
std::string convert(const std::string& body) {
  auto tree =
      package::xml::parse_xml("<math xmlns=\"http://www.w3.org/1998/Math/MathML\">" + body + "</math>");
  EXPECT_TRUE(tree.has_value());
  // EXPECT_TRUE records a failure but carries on, and the ASSERT form cannot be used in a function
  // that returns a value. This return therefore keeps the empty result from being dereferenced;
  // its text matches no expected TeX.
  if (!tree) return "<parse error>";
  for (package::xml::XmlNode c : tree->root().children()) {
    if (c.is_element()) return mathml_children_to_tex(c.children());
  }
  return "<no math>";
}

TEST(MathML, Forms) {
  struct Case {
    const char* name;
    std::string body;
    const char* tex;
  };
  // Several rows pin down a choice rather than a plain mapping. With the separators ";," and four
  // children, the first gap takes the semicolon and the last separator repeats, giving a;b,c,d. In
  // the roots row, a missing index gives a plain square root and a missing base gives the bare
  // command.
  const std::vector<Case> cases = {
      {"tex annotation",
       "<semantics><mi>x</mi><annotation encoding=\" Application/X-TeX "
       "\">\\frac{1}{2}</annotation></semantics>",
       "\\frac{1}{2}"},
      {"empty annotation", "<semantics><mi>x</mi><annotation encoding=\"tex\"> </annotation></semantics>",
       "x"},
      {"function identifier", "<mi>sin</mi>", "\\sin"},
      {"bold identifier", "<mi mathvariant=\"bold\">x</mi><mi mathvariant=\"bold\">ab</mi>",
       "\\mathbf{x}\\mathbf{ab}"},
      {"normal identifiers", "<mi mathvariant=\"normal\">x</mi><mi mathvariant=\"normal\">ab</mi>",
       "\\mathrm{x}\\operatorname{ab}"},
      {"non-ascii word", "<mi>\xCE\xB1\xCE\xB2</mi>", "\\mathrm{\\alpha\\beta}"},
      {"integral scripts", "<msubsup><mo>\xE2\x88\xAB</mo><mn>0</mn><mn>1</mn></msubsup>", "\\int_{0}^{1}"},
      {"braced base", "<msubsup><mi>ab</mi><mn>0</mn><mn>1</mn></msubsup>", "{\\operatorname{ab}}_{0}^{1}"},
      {"sum limits", "<munderover><mo>\xE2\x88\x91</mo><mi>i</mi><mi>n</mi></munderover>", "\\sum_{i}^{n}"},
      {"lim", "<munder><mi>lim</mi><mi>x</mi></munder>", "\\lim_{x}"},
      {"overline accent", "<mover><mi>x</mi><mo>\xE2\x80\xBE</mo></mover>", "\\overline{x}"},
      {"underline fix-up", "<munder><mi>x</mi><mo>\xE2\x80\xBE</mo></munder>", "\\underline{x}"},
      {"accent disabled", "<munder accentunder=\"false\"><mi>x</mi><mo>_</mo></munder>",
       "\\underset{\\_}{x}"},
      {"nested under over", "<munderover><mi>x</mi><mi>u</mi><mi>o</mi></munderover>",
       "\\underset{u}{\\overset{o}{x}}"},
      {"fractions",
       "<mfrac linethickness=\"0px\"><mi>a</mi><mi>b</mi></mfrac><mfrac "
       "bevelled=\"true\"><mi>a</mi><mi>b</mi></mfrac><mfrac><mi>a</mi><mi>b</mi></mfrac>",
       "{a\\atop b}{a}/{b}\\frac{a}{b}"},
      {"fence separators", "<mfenced separators=\";,\"><mi>a</mi><mi>b</mi><mi>c</mi><mi>d</mi></mfenced>",
       "\\left(a;b,c,d\\right)"},
      {"fence brackets", "<mfenced open=\"[\" close=\")\"><mi>a</mi><mi>b</mi></mfenced>",
       "\\left[a,b\\right)"},
      {"spaces",
       "<mi>a</mi><mspace width=\"0.2em\"/><mi>b</mi><mspace width=\"-0.1667em\"/><mi>c</mi><mspace "
       "width=\"0em\"/><mi>d</mi>",
       "a\\ b\\!cd"},
      {"unreadable width keeps its control space", "<mi>a</mi><mspace width=\"thinmathspace\"/>", "a\\ "},
      {"enclosures",
       "<menclose notation=\"circle box\"><mi>a</mi></menclose><menclose notation=\"box "
       "circle\"><mi>b</mi></menclose>",
       "{a}\\boxed{b}"},
      {"roots", "<mroot><mi>x</mi></mroot><mroot><mi>y</mi><mn>3</mn></mroot><mroot/>",
       "\\sqrt{x}\\sqrt[3]{y}\\sqrt"},
      {"multiscripts",
       "<mmultiscripts><mi>T</mi><none/><mi>b</mi><mprescripts/><mi>a</mi><none/></mmultiscripts>",
       "{}_{a}{T}^{b}"},
      {"table",
       "<mtable><mtr><mtd><mi>a</mi></mtd><mtd><mi>b</mi></mtd></mtr><mtr><mtd><mi>c</mi></mtd><mtd><mi>d</"
       "mi></mtd></mtr></mtable>",
       "\\begin{matrix} a & b \\\\ c & d \\end{matrix}"},
      {"text and strings", "<mtext>if x</mtext><ms>s</ms><mtext> </mtext>", "\\text{if x}\\text{\"s\"}"},
      {"operators", "<mo>max</mo><mo>\xE2\x89\xA4</mo><mo>+=</mo>", "\\max\\le+="},
      {"transparent rows", "<mrow><mstyle><mi>x</mi><mo>+</mo><mn>1</mn></mstyle></mrow>", "x+1"},
      {"phantom", "<mphantom><mi>x</mi></mphantom>", "\\phantom{x}"},
  };
  // The row name is printed on a mismatch, and EXPECT_EQ lets the remaining rows run.
  for (const Case& c : cases) EXPECT_EQ(convert(c.body), c.tex) << c.name;
}

TEST(MathML, DeepNestingStaysShallow) {
  std::string body;
  for (int i = 0; i < 240; ++i) body += "<mrow>";
  body += "<mi>z</mi>";
  for (int i = 0; i < 240; ++i) body += "</mrow>";
  // Parsing happens inside the callback too, so both the parser and the converter must cope with
  // the 240 levels on the small stack.
  folivex::testing::run_on_small_stack([&] { EXPECT_EQ(convert(body), "z"); });
}

}  // namespace
}  // namespace folivex::tex
