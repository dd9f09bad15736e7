/*
 * Covers the low-level pieces that build TeX text: a writer that tracks whether its text ends in a
 * control word, the helpers that append characters, groups and commands to it, the lookup tables
 * for symbols, accents and delimiters, and the reading of run properties. Tables of input and
 * expected output drive the writer tests, with a new writer for each row because text and flag
 * carry over between calls.
 */
#include <gtest/gtest.h>

#include "package/xml.h"
#include "tex/tex.h"

namespace folivex::tex {
namespace {

// Derives the flag from the text itself, so the two cannot disagree. The text has to be copied
// rather than moved, because the second initializer still reads it after the first.
TexFragment frag(std::string t) { return TexFragment{t, ends_with_control_word(t)}; }

TEST(TexWriter, SpacesOnlyBetweenControlWordAndLetter) {
  struct Case {
    const char* first;
    const char* then;
    const char* out;
  };
  // TeX reads letters after a backslash as one command name, so \alpha followed directly by x
  // would become \alphax. A digit, another backslash or an empty group ends the name without a
  // space.
  const Case cases[] = {
      {"\\alpha", "x", "\\alpha x"},          {"\\alpha", "2", "\\alpha2"},
      {"\\alpha", "\\beta", "\\alpha\\beta"}, {"a", "b", "ab"},
      {"\\alpha{}", "x", "\\alpha{}x"},
  };
  for (const Case& c : cases) {
    TexWriter w;
    append_tex(w, c.first);
    append_tex(w, c.then);
    EXPECT_EQ(w.text, c.out) << c.first << " + " << c.then;
  }
  TexWriter w;
  append_tex(w, "\\pi");
  // An empty append must not clear the pending control word, or the next letter would run into
  // \pi.
  append_tex(w, "");
  push_tex_char(w, 'r');
  EXPECT_EQ(w.text, "\\pi r");
  EXPECT_FALSE(w.ends_with_control_word);
}

TEST(TexWriter, ScriptArgumentsBracedWhenNeeded) {
  struct Case {
    const char* arg;
    const char* out;
  };
  // TeX takes a single token as an unbraced script, so 10 without braces would raise only the 1.
  // One character or one control word may stand bare; the Greek letter is two bytes but one
  // character.
  const Case cases[] = {{"2", "2"}, {"\\pi", "\\pi"},         {"10", "{10}"},      {"x+1", "{x+1}"},
                        {"", "{}"}, {"\xCE\xB1", "\xCE\xB1"}, {"\\pi2", "{\\pi2}"}};
  for (const Case& c : cases) {
    TexWriter w;
    write_script_arg(w, frag(c.arg));
    EXPECT_EQ(w.text, c.out) << c.arg;
  }
  TexWriter w;
  write_tex_command(w, "\\frac", frag("a"));
  write_tex_group(w, frag("b"));
  EXPECT_EQ(w.text, "\\frac{a}{b}");
}

TEST(TexWriter, MathCharactersAndFontRuns) {
  struct Case {
    const char* text;
    const char* out;
  };
  // Neighbours in the same font share one command, as with the double-struck R and N. The literal
  // with the no-break space is split because b is a hex digit and would otherwise be read as part
  // of the escape before it.
  const Case cases[] = {
      {"\xE2\x84\x9D\xE2\x84\x95x", "\\mathbb{RN}x"},                      // double-struck R, N
      {"\xF0\x9D\x90\x80\xF0\x9D\x91\xA8", "\\mathbf{A}\\boldsymbol{A}"},  // bold A, bold italic A
      {"\xF0\x9D\x90\xB4", "A"},                                           // italic A
      {"\xF0\x9D\x9B\x82", "\\mathbf{\\alpha}"},                           // bold alpha
      {"\xE2\x84\x9D\xE2\x84\x8E", "\\mathbb{R}h"},                        // letterlike R, Planck h
      {"\xF0\x9D\x9F\x8F", "\\mathbf{1}"},                                 // bold digit 1
      {"a#b_c", "a\\#b\\_c"},
      {"x\\y", "x\\backslash y"},
      {"~a", "\\sim a"},
      {"^", "\\char`^"},
      {"a\xC2\xA0"
       "b",
       "a\\ b"},
      {"a\tb\x01", "a b"},
      {"\xE2\x81\xA1", ""},  // function application vanishes
      {"\xCE\xB1x", "\\alpha x"},
      {"\xCE\x91", "A"},
  };
  for (const Case& c : cases) {
    TexWriter w;
    math_text_to_tex(w, c.text);
    EXPECT_EQ(w.text, c.out) << c.out;
  }
}

TEST(TexWriter, TextModeAndTidy) {
  TexWriter w;
  // The no-break space becomes a tilde, so a literal tilde needs its own command to stay distinct.
  write_text_command(w, "a\\b\xC2\xA0{c}^~\t#");
  EXPECT_EQ(w.text, "\\text{a\\textbackslash{}b~\\{c\\}\\textasciicircum{}\\textasciitilde{} \\#}");
  // Outer spaces go and inner runs of spaces shrink to one, but the two tabs stay.
  EXPECT_EQ(tidy_tex("  a   b\t\tc  "), "a b\t\tc");
  EXPECT_EQ(tidy_tex("a\\ "), "a\\ ");     // control space kept
  EXPECT_EQ(tidy_tex("a\\\\ "), "a\\\\");  // an escaped backslash needs none
  EXPECT_TRUE(is_zero_length(" 0 "));
  EXPECT_TRUE(is_zero_length("0px"));
  // The value is not read as a number: 0.0 is refused although it equals zero.
  EXPECT_FALSE(is_zero_length("0.0"));
  EXPECT_FALSE(is_zero_length("0em"));
  EXPECT_TRUE(is_top_value("top"));
  EXPECT_EQ(first_char("\xCE\xB1x"), U'\u03B1');
  EXPECT_FALSE(first_char("").has_value());
}

TEST(TexTables, LookupsAndControlWords) {
  EXPECT_FALSE(ends_with_control_word("\\mathrm{d}"));
  EXPECT_TRUE(ends_with_control_word("a\\sin"));
  EXPECT_FALSE(ends_with_control_word("sin"));
  EXPECT_FALSE(ends_with_control_word(""));
  // A backslash with a punctuation mark is complete after that one character, so no space is
  // needed before a letter.
  EXPECT_FALSE(ends_with_control_word("\\,"));
  EXPECT_EQ(function_name_tex(" sin "), "\\sin");
  EXPECT_EQ(function_name_tex("Sin"), "\\operatorname{Sin}");
  EXPECT_FALSE(function_name_tex("sin2").has_value());
  EXPECT_FALSE(function_name_tex("").has_value());
  EXPECT_EQ(delimiter_command(U'\u2329'), "\\langle");
  // A dot is TeX's null delimiter, which keeps \left and \right paired when there is no usable
  // character.
  EXPECT_EQ(delimiter_command(U'x'), ".");
  EXPECT_EQ(delimiter_command(U'|'), "|");
  EXPECT_EQ(delimiter_command(U'\u2016'), "\\Vert");
  EXPECT_EQ(delimiter_command(std::nullopt), ".");
  EXPECT_EQ(accent_command(U'\u2192'), "\\vec");
  EXPECT_FALSE(accent_command(U'\'').has_value());
  // An empty command means the character is known and writes nothing, while no value means it is
  // not in the table.
  EXPECT_EQ(symbol_command(U'\u2061'), "");
  EXPECT_FALSE(symbol_command(U'a').has_value());
  EXPECT_EQ(symbol_command(U'\u03B5'), "\\varepsilon");
  EXPECT_EQ(symbol_command(U'\u03F5'), "\\epsilon");
  EXPECT_EQ(symbol_command(U'\u225D'), "\\overset{\\mathrm{def}}{=}");
}

TEST(TexProperties, RunPropertyPrefersRunProperties) {
  const char* xml =
      "<m:r xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\">"
      "<m:sty m:val=\"b\"/><m:rPr><m:sty m:val=\"p\"/><m:nor/></m:rPr><m:scr> fraktur </m:scr></m:r>";
  auto tree = package::xml::parse_xml(xml);
  ASSERT_TRUE(tree);
  auto r = package::xml::find_descendant(tree->root(), kOfficeMathNs, "r");
  ASSERT_TRUE(r);
  EXPECT_EQ(math_run_property(*r, "sty"), "p");
  // A property without a value is present but empty, unlike the absent one checked last.
  EXPECT_EQ(math_run_property(*r, "nor"), "");
  EXPECT_EQ(math_run_property(*r, "scr"), "fraktur");
  EXPECT_FALSE(math_run_property(*r, "lit").has_value());
}

}  // namespace
}  // namespace folivex::tex
