// The converter's output for formulas as people write them in READMEs, notes
// and papers, and for malformed input. Expected MathML is written out in full
// (without the `math` wrapper, which every case checks separately).
#include <gtest/gtest.h>

#include <pthread.h>
#include <string>

#include "platform_math/tex_to_mathml.h"

namespace ostrel::platform::math {
namespace {

// Sanitizers make frames several times larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t small_stack = 8 * 512 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature. The query has an #if of its own because a
// preprocessor without __has_feature could not parse the call, even behind defined().
constexpr size_t small_stack = 8 * 512 * 1024;
#else
constexpr size_t small_stack = 512 * 1024;
#endif
#else
constexpr size_t small_stack = 512 * 1024;
#endif

constexpr bool B = true;   // display (block) math
constexpr bool I = false;  // inline math

// Rows of the included table initialise this aggregate, so the order of the fields is part of the
// table's format.
struct Case {
  bool block;
  const char* tex;
  // Compared byte for byte with what body_of returns, so attribute order and spacing count.
  const char* mathml;
};

// The include is pasted inside the braces, and the array takes its length from the rows found
// there.
const Case cases[] = {
#include "golden_formulas.inc"
};

// Checks the wrapper and strips it. A wrong wrapper, including one with the other display value,
// comes back whole behind a "<bad wrapper>" prefix, so the caller's comparison fails and prints
// the full output.
std::string body_of(const std::string& mathml, bool block) {
  std::string head = std::string("<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"") +
                     (block ? "block" : "inline") + "\">";
  if (!mathml.starts_with(head) || !mathml.ends_with("</math>")) return "<bad wrapper>" + mathml;
  // 7 is the length of "</math>". The head ends in a quote and ">", which cannot overlap the
  // closing tag, so the subtraction cannot wrap; an empty formula body gives an empty string.
  return mathml.substr(head.size(), mathml.size() - head.size() - 7);
}

TEST(TexToMathml, GoldenFormulas) {
  for (const Case& c : cases) {
    auto out = tex_to_mathml(c.tex, c.block ? DisplayStyle::Block : DisplayStyle::Inline);
    // The dereference below needs a value, so a conversion that returns an error ends the whole
    // test here. A mere mismatch is recorded and the loop goes on to the next formula.
    ASSERT_TRUE(out) << c.tex;
    EXPECT_EQ(body_of(*out, c.block), c.mathml) << c.tex;
  }
}

// Malformed TeX still yields a value: the error is reported inside the markup. The TexError side
// of the result is what the length and nesting tests below expect.
TEST(TexToMathml, ErrorsCarryTheMarkerAndNeverEscapeTheMerror) {
  // The \text case is broken twice: its group is unclosed, and the bytes 0xFF and 0xFE never occur
  // in UTF-8.
  for (const char* tex : {"\\foo", "x^", "\\frac{", "}", "\\begin{pmatrix", "\\left(", "\\text{\xff\xfe",
                          "\\sqrt[", "\\operatorname{", "\\color{red"}) {
    auto out = tex_to_mathml(tex, DisplayStyle::Inline);
    ASSERT_TRUE(out) << tex;
    EXPECT_NE(out->find("<merror><mtext>[PARSE ERROR: "), std::string::npos) << tex;
  }
}

// "x^\prime" is how TeX spells "x'": the same mark, not a superscript of a
// small tick.
TEST(TexToMathml, PrimeScriptsAreThePrimeMark) {
  const std::pair<const char*, const char*> same[] = {{"f^\\prime(x)", "f'(x)"},
                                                      {"x^{\\prime\\prime}", "x''"},
                                                      {"C^\\prime_0", "C'_0"},
                                                      {"C_0^{ \\prime }", "C_0'"}};
  for (const auto& [written, short_form] : same) {
    // Both spellings go through the converter, so this holds them to the same output without
    // fixing what that output is.
    EXPECT_EQ(tex_to_mathml(written, DisplayStyle::Inline), tex_to_mathml(short_form, DisplayStyle::Inline))
        << written;
  }
  // Anything else in the group stays a superscript; a second superscript
  // after it is TeX's error.
  for (const char* tex : {"x^{\\prime 2}", "x^{2\\prime}"}) {
    const auto out = tex_to_mathml(tex, DisplayStyle::Inline);
    ASSERT_TRUE(out) << tex;
    EXPECT_EQ(out->find("<mo>\u2032</mo>"), std::string::npos) << tex << " " << *out;
  }
  // A prime already fills the superscript slot, so a following ^2 or ' is a second one.
  for (const char* tex : {"y^\\prime^2", "x^{\\prime}'"}) {
    const auto out = tex_to_mathml(tex, DisplayStyle::Inline);
    ASSERT_TRUE(out) << tex;
    EXPECT_NE(out->find("Double superscript"), std::string::npos) << tex << " " << *out;
  }
}

// Symbol commands from a real symbol table: each is its one character.
TEST(TexToMathml, StandardAndAmsSymbolsAreKnown) {
  // \lt and \gt are expected as entities because the raw characters would be read as markup.
  const std::pair<const char*, const char*> symbols[] = {{"\\varkappa", "ϰ"},
                                                         {"\\leadsto", "⇝"},
                                                         {"\\leftharpoondown", "↽"},
                                                         {"\\rightharpoondown", "⇁"},
                                                         {"\\Updownarrow", "⇕"},
                                                         {"\\lt", "&lt;"},
                                                         {"\\gt", "&gt;"},
                                                         {"\\leqq", "≦"},
                                                         {"\\geqq", "≧"},
                                                         {"\\blacksquare", "■"},
                                                         {"\\supsetneq", "⊋"},
                                                         {"\\nleq", "≰"},
                                                         {"\\mho", "℧"},
                                                         {"\\circledast", "⊛"},
                                                         {"\\lll", "⋘"},
                                                         {"\\twoheadrightarrow", "↠"},
                                                         {"\\boxplus", "⊞"},
                                                         {"\\ulcorner", "⌜"},
                                                         {"\\nmid", "∤"},
                                                         {"\\beth", "ℶ"}};
  for (const auto& [tex, text] : symbols) {
    // The operands give the symbol a left and a right neighbour, and the space after it keeps b
    // from being read as part of the command name.
    auto out = tex_to_mathml(std::string("a ") + tex + " b", DisplayStyle::Inline);
    ASSERT_TRUE(out) << tex;
    EXPECT_EQ(out->find("PARSE ERROR"), std::string::npos) << tex << ": " << *out;
    // Matching from ">" to "</" requires the symbol to be the element's entire text, whatever the
    // tag or its attributes.
    EXPECT_NE(out->find(std::string(">") + text + "</"), std::string::npos) << tex << ": " << *out;
  }
  // Relations and operators are spaced as such.
  EXPECT_NE(
      tex_to_mathml("a\\leqq b", DisplayStyle::Inline)->find("lspace=\"0.2778em\" rspace=\"0.2778em\">≦"),
      std::string::npos);
  // TeX's medium space of 4/18 em rounds to 0.2222; the thick space around the relation above is
  // 5/18 em, or 0.2778.
  EXPECT_NE(
      tex_to_mathml("a\\boxplus b", DisplayStyle::Inline)->find("lspace=\"0.2222em\" rspace=\"0.2222em\">⊞"),
      std::string::npos);
}

TEST(TexToMathml, ExtensibleArrowsCarryTheirLabels) {
  auto over = tex_to_mathml("A \\xrightarrow{f} B", DisplayStyle::Inline);
  ASSERT_TRUE(over);
  EXPECT_NE(
      over->find("<mover><mo stretchy=\"true\">→</mo><mrow><mspace width=\"0.3em\"></mspace><mi>f</mi>"),
      std::string::npos)
      << *over;
  // The bracketed argument goes below the arrow and the braced one above. The children of
  // munderover are base, under, over, so g has to come before f.
  auto both = tex_to_mathml("A \\xleftarrow[g]{f} B", DisplayStyle::Inline);
  ASSERT_TRUE(both);
  EXPECT_NE(both->find("<munderover><mo stretchy=\"true\">←</mo>"), std::string::npos) << *both;
  EXPECT_LT(both->find("<mi>g</mi>"), both->find("<mi>f</mi>")) << *both;
  auto open = tex_to_mathml("\\xrightarrow[g", DisplayStyle::Inline);
  ASSERT_TRUE(open);
  EXPECT_NE(open->find("PARSE ERROR"), std::string::npos);
}

TEST(TexToMathml, SourceLengthLimit) {
  // Each x is one byte, so this source is exactly at the limit, which is still accepted; one more
  // byte is refused.
  std::string at_limit(tex_limits.max_source_bytes, 'x');
  auto ok = tex_to_mathml(at_limit, DisplayStyle::Inline);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->find("PARSE ERROR"), std::string::npos);
  auto too_long = tex_to_mathml(at_limit + "x", DisplayStyle::Inline);
  // Unlike a parse error, an oversized source gives no markup at all, only the error code.
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(), TexError::SourceTooLong);
  EXPECT_EQ(tex_error_message(too_long.error()), "TeX source exceeds max_source_bytes");
}

TEST(TexToMathml, NestingIsBoundedEvenOnASmallStack) {
  // Run on a thread with a small stack, as previews may.
  std::string deep_braces(8000, '{');
  std::string deep_fracs;
  // 2000 openings of six bytes make 12,000 bytes, so max_source_bytes must leave room for the
  // depth limit to be what stops this input.
  for (int i = 0; i < 2000; ++i) deep_fracs += "\\frac{";
  // The counterpart to the two inputs above: 20 balanced levels must convert normally on the same
  // stack, so the depth limit cannot be lowered to below ordinary nesting.
  std::string nested_ok;
  for (int i = 0; i < 20; ++i) nested_ok += "\\sqrt{";
  nested_ok += "x" + std::string(20, '}');
  // A default-constructed expected holds an empty string, not an error, so the ASSERT_FALSE checks
  // below also fail if the thread never stored its results.
  std::expected<std::string, TexError> a, b, c;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, small_stack);
  // pthread_create passes a single void*, and only a lambda without captures converts to its
  // function pointer, so inputs and outputs travel as pointers to this frame's locals.
  struct Job {
    const std::string *x, *y, *z;
    std::expected<std::string, TexError>*a, *b, *c;
  } job{&deep_braces, &deep_fracs, &nested_ok, &a, &b, &c};
  pthread_t thread;
  // A failed create returns from the test here, before the join could use a thread id that was
  // never set.
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* p) -> void* {
                  auto* j = static_cast<Job*>(p);
                  *j->a = tex_to_mathml(*j->x, DisplayStyle::Block);
                  *j->b = tex_to_mathml(*j->y, DisplayStyle::Block);
                  *j->c = tex_to_mathml(*j->z, DisplayStyle::Block);
                  return nullptr;
                },
                &job),
            0);
  // The join must come before a, b and c are read: it makes the thread's writes visible and keeps
  // the locals alive until the thread is done with them.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(), TexError::TooDeep);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error(), TexError::TooDeep);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->find("PARSE ERROR"), std::string::npos);
}

TEST(TexToMathml, DisplayFlagChangesLimitsAndTheWrapper) {
  auto block = tex_to_mathml("\\sum_a^b", DisplayStyle::Block);
  auto inline_ = tex_to_mathml("\\sum_a^b", DisplayStyle::Inline);
  ASSERT_TRUE(block && inline_);
  // The pattern runs from the wrapper's attribute into the first child, so it checks both effects
  // of the flag at once: limits under and over the sum in block style, beside it inline.
  EXPECT_NE(block->find("display=\"block\"><munderover>"), std::string::npos);
  EXPECT_NE(inline_->find("display=\"inline\"><msubsup>"), std::string::npos);
  // Inside a fraction a display formula is in text style again.
  auto frac = tex_to_mathml("\\frac{\\sum_a^b}{2}", DisplayStyle::Block);
  ASSERT_TRUE(frac);
  EXPECT_NE(frac->find("<mfrac><msubsup>"), std::string::npos);
}

}  // namespace
}  // namespace ostrel::platform::math
