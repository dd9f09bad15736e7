// Layout checked on measured geometry (glyph and rule positions against the
// font's own extents and MATH constants), not on pixels.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <hb-ot.h>
#include <hb.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform_math/mathml_layout.h"
#include "platform_math/tex_to_mathml.h"

namespace ostrel::platform::math {
namespace {

constexpr bool B = true;
constexpr bool I = false;
struct Case {
  bool block;
  const char* tex;
  const char* mathml;
};
const Case golden[] = {
#include "golden_formulas.inc"
};

std::shared_ptr<std::vector<uint8_t>> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  return std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                std::istreambuf_iterator<char>());
}

// The file and face index of an installed family, through a fontconfig
// configuration of the test's own (released again, so nothing leaks).
std::optional<std::pair<std::string, int>> installed_family(const char* family) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, nullptr);
  FcFontSet* set = FcFontList(config, p, os);
  std::optional<std::pair<std::string, int>> found;
  for (int i = 0; set && i < set->nfont && !found; ++i) {
    FcChar8 *name = nullptr, *file = nullptr;
    int index = 0;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch &&
        FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
        std::string(reinterpret_cast<char*>(name)) == family) {
      FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
      found = std::pair(std::string(reinterpret_cast<char*>(file)), index);
    }
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcPatternDestroy(p);
  FcConfigDestroy(config);
  return found;
}

// Sanitizers make frames several times larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t small_stack = 8 * 512 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr size_t small_stack = 8 * 512 * 1024;
#else
constexpr size_t small_stack = 512 * 1024;
#endif
#else
constexpr size_t small_stack = 512 * 1024;
#endif

// The system's math font, shared by the tests; they skip without one.
struct Font {
  MathFont font;
  std::shared_ptr<std::vector<uint8_t>> bytes;
  hb_font_t* hb = nullptr;
  MathFontFile file;
};
const Font* system_font() {
  static const Font* font = []() -> const Font* {
    auto file = find_math_font();
    if (!file) return nullptr;
    auto bytes = read_file(file->path);
    auto loaded = MathFont::load(bytes, file->face_index);
    if (!loaded) return nullptr;
    auto* f = new Font{*loaded, bytes, nullptr, *file};
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes->data()), unsigned(bytes->size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, file->face_index);
    f->hb = hb_font_create(face);
    return f;
  }();
  return font;
}

#define REQUIRE_FONT()           \
  const Font* F = system_font(); \
  if (!F) GTEST_SKIP() << "no math font installed (scripts/bootstrap)"

MathLayout lay(const Font* f, const std::string& tex, bool block) {
  auto mathml = tex_to_mathml(tex, block ? DisplayStyle::Block : DisplayStyle::Inline);
  EXPECT_TRUE(mathml) << tex;
  auto formula = parse_mathml(*mathml);
  EXPECT_TRUE(formula) << *mathml;
  EXPECT_TRUE(formula->warnings.empty()) << *mathml;
  return layout_formula(f->font, *formula, 16);
}

// Ink box of a placed glyph, y downwards.
struct Ink {
  float left, right, top, bottom;
};
Ink ink(const Font* f, const PlacedGlyph& g) {
  hb_glyph_extents_t e{};
  hb_font_get_glyph_extents(f->hb, g.glyph, &e);
  return {g.x + float(e.x_bearing) * g.scale, g.x + float(e.x_bearing + e.width) * g.scale,
          g.y - float(e.y_bearing) * g.scale, g.y - float(e.y_bearing + e.height) * g.scale};
}
float constant(const Font* f, hb_ot_math_constant_t c) {
  return float(hb_ot_math_get_constant(f->hb, c)) * 16.f / float(f->font.units_per_em());
}
const PlacedGlyph* find(const Font* f, const MathLayout& l, char32_t c) {
  uint32_t g = f->font.glyph_for(c);
  for (auto& p : l.glyphs)
    if (p.glyph == g) return &p;
  return nullptr;
}

TEST(MathmlLayout, FractionStacksAroundTheRuleWithTheFontsGaps) {
  REQUIRE_FONT();
  for (bool block : {true, false}) {
    MathLayout l = lay(F, "\\frac{x}{y}", block);
    ASSERT_EQ(l.rules.size(), 1u);
    const PlacedRule& rule = l.rules[0];
    auto* num = find(F, l, 0x1D465);  // italic x
    auto* den = find(F, l, 0x1D466);  // italic y
    ASSERT_TRUE(num && den);
    float gap_num = constant(F, block ? HB_OT_MATH_CONSTANT_FRACTION_NUM_DISPLAY_STYLE_GAP_MIN
                                      : HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_GAP_MIN);
    float gap_den = constant(F, block ? HB_OT_MATH_CONSTANT_FRACTION_DENOM_DISPLAY_STYLE_GAP_MIN
                                      : HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_GAP_MIN);
    EXPECT_LE(ink(F, *num).bottom, rule.y - gap_num + 0.01f);
    EXPECT_GE(ink(F, *den).top, rule.y + rule.height + gap_den - 0.01f);
    EXPECT_NEAR(rule.height, constant(F, HB_OT_MATH_CONSTANT_FRACTION_RULE_THICKNESS), 0.01f);
    // The rule's middle is on the math axis.
    EXPECT_NEAR(-(rule.y + rule.height / 2), constant(F, HB_OT_MATH_CONSTANT_AXIS_HEIGHT), 0.01f);
  }
  // A binomial has no rule.
  EXPECT_TRUE(lay(F, "\\binom{n}{k}", false).rules.empty());
}

TEST(MathmlLayout, RadicalGrowsWithItsContent) {
  REQUIRE_FONT();
  MathLayout small = lay(F, "\\sqrt{x}", false);
  MathLayout tall = lay(F, "\\sqrt{\\frac{a}{b}}", false);
  auto radical_height = [&](const MathLayout& l) {
    // The radical is the first glyph placed (before the body).
    float top = 1e9f, bottom = -1e9f;
    for (auto& g : l.glyphs) {
      if (g.x > 0.5f) continue;
      Ink i = ink(F, g);
      top = std::min(top, i.top);
      bottom = std::max(bottom, i.bottom);
    }
    return bottom - top;
  };
  EXPECT_NE(small.glyphs[0].glyph, tall.glyphs[0].glyph);
  EXPECT_GT(radical_height(tall), radical_height(small) * 1.3f);
  // The overbar sits on top of the radical sign.
  ASSERT_EQ(small.rules.size(), 1u);
  EXPECT_NEAR(small.rules[0].height, constant(F, HB_OT_MATH_CONSTANT_RADICAL_RULE_THICKNESS), 0.01f);
}

TEST(MathmlLayout, StretchyDelimitersCoverTheFraction) {
  REQUIRE_FONT();
  MathLayout l = lay(F, "\\left( \\frac{a}{b} \\right)", true);
  auto* a = find(F, l, 0x1D44E);
  auto* b = find(F, l, 0x1D44F);
  ASSERT_TRUE(a && b);
  float top = ink(F, *a).top, bottom = ink(F, *b).bottom;
  // The leftmost and rightmost glyphs are the parentheses (variants or assemblies).
  float left_top = 1e9f, left_bottom = -1e9f, right_top = 1e9f, right_bottom = -1e9f;
  float min_x = 1e9f, max_x = -1e9f;
  for (auto& g : l.glyphs) {
    min_x = std::min(min_x, g.x);
    max_x = std::max(max_x, g.x);
  }
  for (auto& g : l.glyphs) {
    Ink i = ink(F, g);
    if (g.x == min_x) left_top = std::min(left_top, i.top), left_bottom = std::max(left_bottom, i.bottom);
    if (g.x == max_x) right_top = std::min(right_top, i.top), right_bottom = std::max(right_bottom, i.bottom);
  }
  // TeX's rule: the delimiters reach 901/1000 of the formula's extent about
  // the axis, and at most half an em (5pt at 10pt) less than all of it.
  MathLayout fraction = lay(F, "\\frac{a}{b}", true);
  const float axis = constant(F, HB_OT_MATH_CONSTANT_AXIS_HEIGHT);
  const float y = 2 * std::max(fraction.ascent - axis, fraction.descent + axis);
  const float needed = std::max(0.901f * y, y - 8.f);
  EXPECT_GE(left_bottom - left_top, needed - 0.5f);
  EXPECT_GE(right_bottom - right_top, needed - 0.5f);
  // So each end of the content stands out by at most a quarter em.
  EXPECT_LE(left_top, top + 4.f);
  EXPECT_GE(left_bottom, bottom - 4.f);
  EXPECT_LE(right_top, top + 4.f);
  EXPECT_GE(right_bottom, bottom - 4.f);
  // Without \left and \right the parentheses keep their size.
  MathLayout plain = lay(F, "(\\frac{a}{b})", true);
  EXPECT_EQ(plain.glyphs.front().glyph, F->font.glyph_for('('));
}

TEST(MathmlLayout, LimitsAboveAndBelowInDisplayBesideInline) {
  REQUIRE_FONT();
  for (bool block : {true, false}) {
    MathLayout l = lay(F, "\\sum_{i=1}^n", block);
    // The summation sign is the tallest glyph.
    const PlacedGlyph* sum = nullptr;
    for (auto& g : l.glyphs)
      if (!sum || ink(F, g).bottom - ink(F, g).top > ink(F, *sum).bottom - ink(F, *sum).top) sum = &g;
    ASSERT_TRUE(sum);
    Ink s = ink(F, *sum);
    auto* n = find(F, l, 0x1D45B);  // italic n
    auto* i = find(F, l, 0x1D456);  // italic i
    ASSERT_TRUE(n && i);
    if (block) {
      EXPECT_LE(ink(F, *n).bottom, s.top);
      EXPECT_GE(ink(F, *i).top, s.bottom);
      EXPECT_LT(ink(F, *n).left, s.right);
      EXPECT_GT(ink(F, *n).right, s.left);
      // The display variant is taller than the text-size sign.
      EXPECT_NE(sum->glyph, F->font.glyph_for(0x2211));
    } else {
      EXPECT_GE(ink(F, *n).left, s.right - 0.5f);
      EXPECT_GE(ink(F, *i).left, s.right - 0.5f);
      EXPECT_EQ(sum->glyph, F->font.glyph_for(0x2211));
    }
  }
}

TEST(MathmlLayout, ScriptsAreSmallerAndShifted) {
  REQUIRE_FONT();
  MathLayout l = lay(F, "x_i^2", false);
  auto* x = find(F, l, 0x1D465);
  auto* two = find(F, l, '2');
  auto* i = find(F, l, 0x1D456);
  ASSERT_TRUE(x && two && i);
  EXPECT_LT(two->scale, x->scale);
  EXPECT_LT(two->y, 0);  // raised
  EXPECT_GT(i->y, 0);    // lowered
  EXPECT_GE(two->x, ink(F, *x).left);
  EXPECT_GE(ink(F, *i).top - ink(F, *two).bottom,
            constant(F, HB_OT_MATH_CONSTANT_SUB_SUPERSCRIPT_GAP_MIN) - 0.01f);
  // A prime keeps its size and baseline: its glyph is drawn raised.
  MathLayout prime = lay(F, "f'", false);
  ASSERT_EQ(prime.glyphs.size(), 2u);
  EXPECT_EQ(prime.glyphs[1].scale, prime.glyphs[0].scale);
  EXPECT_EQ(prime.glyphs[1].y, 0);
  // So does one with a subscript under it, written either way.
  for (const char* tex : {"C'_0", "C^\\prime_0"}) {
    MathLayout sub = lay(F, tex, false);
    auto* mark = find(F, sub, 0x2032);
    auto* zero = find(F, sub, '0');
    ASSERT_TRUE(mark && zero) << tex;
    EXPECT_EQ(mark->scale, sub.glyphs[0].scale) << tex;
    EXPECT_EQ(mark->y, 0) << tex;
    EXPECT_LT(zero->scale, mark->scale) << tex;
    EXPECT_GT(zero->y, 0) << tex;
  }
}

TEST(MathmlLayout, RelationsGetThickSpacesAndTablesAlignColumns) {
  REQUIRE_FONT();
  MathLayout tight = lay(F, "ab", false);
  MathLayout spaced = lay(F, "a=b", false);
  float eq = F->font.glyph_for('=');
  (void)eq;
  EXPECT_GT(spaced.width, tight.width + 2 * 16.f * 5 / 18 - 0.01f);
  MathLayout m = lay(F, "\\begin{array}{lr} x & 1 \\\\ xxx & 111 \\end{array}", true);
  float left_min = 1e9f, left_max = -1e9f;
  for (auto& g : m.glyphs)
    if (g.glyph == F->font.glyph_for(0x1D465)) {
      left_min = std::min(left_min, g.x);
      left_max = std::max(left_max, g.x);
    }
  EXPECT_FLOAT_EQ(left_min, 0);  // both rows start the left column at 0
}

float advance(const Font* f, const PlacedGlyph& g) {
  return float(hb_font_get_glyph_h_advance(f->hb, g.glyph)) * g.scale;
}

// The white space, in em at size 16, between the first neighbours (in x
// order) that are the glyphs of `left` and `right`.
std::optional<float> gap_em(const Font* f, const MathLayout& l, char32_t left, char32_t right) {
  std::vector<PlacedGlyph> glyphs = l.glyphs;
  std::sort(glyphs.begin(), glyphs.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
  for (size_t i = 0; i + 1 < glyphs.size(); ++i)
    if (glyphs[i].glyph == f->font.glyph_for(left) && glyphs[i + 1].glyph == f->font.glyph_for(right))
      return (glyphs[i + 1].x - glyphs[i].x - advance(f, glyphs[i])) / 16.f;
  return std::nullopt;
}

// Gaps from TeX's table of spaces between atoms, in mu (18 to the em):
// thin 3, medium 4, thick 5; scripts keep only the thin spaces next to
// operators.
TEST(MathmlLayout, AtomsAreSpacedAsTeXSpacesThem) {
  REQUIRE_FONT();
  const char32_t n = 0x1D45B, x = 0x1D465, a = 0x1D44E, b = 0x1D44F, c = 0x1D450, minus = 0x2212;
  struct Gap {
    const char* tex;
    char32_t left, right;
    int mu;
  } gaps[] = {
      {"n\\log n", n, 'l', 3},                                // Ord Op
      {"n\\log n", 'g', n, 3},                                // Op Ord
      {"\\sin x", 'n', x, 3},                                 //
      {"\\sin(x)", 'n', '(', 0},                              // Op Open
      {"a-b", a, minus, 4},                                   // Ord Bin
      {"a-b", minus, b, 4},                                   // Bin Ord
      {"f(-x)", '(', minus, 0},                               // a sign after an opening is ordinary
      {"f(-x)", minus, x, 0},                                 //
      {"x=-1", '=', minus, 5},                                // Rel Ord: the sign after a relation
      {"x=-1", minus, '1', 0},                                //
      {"a,b", ',', b, 3},                                     // Punct Ord
      {"a,b", a, ',', 0},                                     // Ord Punct
      {"y_{i,c}", ',', c, 0},                                 // no thin space after punctuation in scripts
      {"x^{a+b}", a, '+', 0},                                 // nor medium spaces
      {"a \\bmod b", a, 'm', 4},                              // \bmod is binary
      {"\\begin{aligned} a &= b \\end{aligned}", a, '=', 5},  // "&=" keeps both thick spaces
  };
  for (const Gap& g : gaps) {
    MathLayout l = lay(F, g.tex, false);
    auto got = gap_em(F, l, g.left, g.right);
    ASSERT_TRUE(got) << g.tex;
    EXPECT_NEAR(*got, float(g.mu) / 18.f, 0.002f) << g.tex;
  }
  // The closing bar is ordinary: nothing between it and the a, a thick
  // space between it and the relation.
  MathLayout l = lay(F, "|x-a|<\\delta", false);
  const float bar = lay(F, "|", false).width;
  const PlacedGlyph *pa = find(F, l, a), *lt = find(F, l, '<');
  ASSERT_TRUE(pa && lt);
  EXPECT_NEAR((lt->x - pa->x - advance(F, *pa) - bar) / 16.f, 5.f / 18.f, 0.002f);
}

// Every row of an alignment puts its alignment point at one x, whatever the
// widths and fractions on either side (Maxwell's equations from a real
// guide among them).
TEST(MathmlLayout, AlignedRowsLineUpAtTheirAlignmentPoint) {
  REQUIRE_FONT();
  const char* const cases[] = {
      "\\begin{aligned} a+b+c+d &= 1 \\\\ x &= 2 \\end{aligned}",
      "\n\\begin{aligned}\na+b+c+d &= 1 \\\\\nx &= 2\n\\end{aligned}\n",
      "\\begin{aligned} \\nabla \\cdot \\mathbf{E} &= \\frac{\\rho}{\\varepsilon_0} \\\\ \\nabla \\cdot "
      "\\mathbf{B} &= 0 \\\\ \\nabla \\times \\mathbf{E} &= -\\frac{\\partial \\mathbf{B}}{\\partial t} \\\\ "
      "\\nabla \\times \\mathbf{B} &= \\mu_0 \\mathbf{J} + \\mu_0 \\varepsilon_0 \\frac{\\partial "
      "\\mathbf{E}}{\\partial t} \\end{aligned}",
      "\\begin{aligned} \\frac{a}{b} &= c & d &= \\frac{1}{2} \\\\ x &= yy & eee &= f \\end{aligned}",
  };
  for (const char* tex : cases) {
    MathLayout m = lay(F, tex, true);
    std::vector<float> xs;
    for (auto& g : m.glyphs)
      if (g.glyph == F->font.glyph_for('=')) xs.push_back(g.x);
    ASSERT_GE(xs.size(), 2u) << tex;
    std::sort(xs.begin(), xs.end());
    // One alignment column, or two: the points of each column agree.
    std::vector<float> columns{xs[0]};
    for (float x : xs)
      if (x - columns.back() > 2) columns.push_back(x);
    for (float x : xs) {
      float nearest = 1e9f;
      for (float c : columns) nearest = std::min(nearest, std::abs(x - c));
      EXPECT_LT(nearest, 0.01f) << tex;
    }
  }
}

// A fraction in a matrix or array keeps clear of the row below (a Jacobian
// and a cross product from real documents).
TEST(MathmlLayout, MatrixRowsOfFractionsDoNotTouch) {
  REQUIRE_FONT();
  const std::string jacobian =
      "\\frac{\\partial f_1}{\\partial x_1} & \\frac{\\partial f_1}{\\partial x_2} \\\\ "
      "\\frac{\\partial f_2}{\\partial x_1} & \\frac{\\partial f_2}{\\partial x_2}";
  for (const char* env : {"pmatrix", "vmatrix", "bmatrix", "matrix", "array}{cc"}) {
    const std::string name = std::string(env).substr(0, std::string(env).find('}'));
    const std::string tex = std::string("\\begin{") + env + "} " + jacobian + " \\end{" + name + "}";
    MathLayout m = lay(F, tex, true);
    // Fences stand outside the fraction bars; only the cells' ink counts.
    std::vector<std::pair<float, float>> bands;
    float left = 1e9f, right = -1e9f;
    for (const PlacedRule& r : m.rules)
      if (r.width > r.height * 4) {
        bands.push_back({r.y, r.y + r.height});
        left = std::min(left, r.x);
        right = std::max(right, r.x + r.width);
      }
    for (const PlacedGlyph& g : m.glyphs) {
      const Ink i = ink(F, g);
      if ((i.left + i.right) / 2 > left && (i.left + i.right) / 2 < right) bands.push_back({i.top, i.bottom});
    }
    std::sort(bands.begin(), bands.end());
    std::vector<std::pair<float, float>> merged;
    for (auto b : bands)
      if (!merged.empty() && b.first <= merged.back().second)
        merged.back().second = std::max(merged.back().second, b.second);
      else
        merged.push_back(b);
    // Numerator, bar and denominator of each row; the first row's
    // denominator stands clear of the second row's numerator.
    ASSERT_EQ(merged.size(), 6u) << tex;
    EXPECT_GE(merged[3].first - merged[2].second, 0.1f * 16) << tex;
  }
  // Rows of plain letters keep their strut's spacing.
  MathLayout plain = lay(F, "\\begin{pmatrix} a \\\\ b \\end{pmatrix}", true);
  EXPECT_NEAR(find(F, plain, 0x1D44F)->y - find(F, plain, 0x1D44E)->y, 1.2f * 16, 0.01f);
}

TEST(MathmlLayout, BarsAreAsTallAsParentheses) {
  REQUIRE_FONT();
  MathLayout paren = lay(F, "(", false);
  MathLayout bar = lay(F, "|x|", false);
  Ink p = ink(F, paren.glyphs[0]);
  float top = 1e9f, bottom = -1e9f;
  for (auto& g : bar.glyphs) {
    if (g.glyph == F->font.glyph_for(0x1D465)) continue;
    top = std::min(top, ink(F, g).top);
    bottom = std::max(bottom, ink(F, g).bottom);
  }
  EXPECT_LE(top, p.top + 0.5f);
  EXPECT_GE(bottom, p.bottom - 0.5f);
}

// Array rows hold a strut of 0.7 and 0.3 of the 1.2em baseline distance
// times \arraystretch (1.2 in cases); alignments add \jot (0.3em). Matrix
// columns are 2\arraycolsep (1em) apart.
TEST(MathmlLayout, ArrayRowsAndColumnsAreSpacedAsInTeX) {
  REQUIRE_FONT();
  const char32_t a = 0x1D44E, b = 0x1D44F;
  struct Rows {
    const char* tex;
    float baselines_em;
  } rows[] = {
      {"\\begin{matrix} a \\\\ b \\end{matrix}", 1.2f},   {"\\begin{pmatrix} a \\\\ b \\end{pmatrix}", 1.2f},
      {"\\begin{bmatrix} a \\\\ b \\end{bmatrix}", 1.2f}, {"\\begin{vmatrix} a \\\\ b \\end{vmatrix}", 1.2f},
      {"\\begin{array}{c} a \\\\ b \\end{array}", 1.2f},  {"\\begin{cases} a \\\\ b \\end{cases}", 1.44f},
      {"\\begin{aligned} a \\\\ b \\end{aligned}", 1.5f},
  };
  for (const Rows& r : rows) {
    MathLayout l = lay(F, r.tex, true);
    const PlacedGlyph *pa = find(F, l, a), *pb = find(F, l, b);
    ASSERT_TRUE(pa && pb) << r.tex;
    EXPECT_NEAR((pb->y - pa->y) / 16.f, r.baselines_em, 0.002f) << r.tex;
  }
  MathLayout cols = lay(F, "\\begin{matrix} a & b \\end{matrix}", true);
  const PlacedGlyph *pa = find(F, cols, a), *pb = find(F, cols, b);
  ASSERT_TRUE(pa && pb);
  EXPECT_NEAR((pb->x - pa->x - advance(F, *pa)) / 16.f, 1.f, 0.002f);

  // The parentheses of a two-row matrix (2.4em about the axis) reach at
  // least max(0.901 × 2.4em, 2.4em − 0.5em) and are centred on the axis.
  MathLayout m = lay(F, "\\begin{pmatrix} a \\\\ b \\end{pmatrix}", true);
  float min_x = 1e9f;
  for (auto& g : m.glyphs) min_x = std::min(min_x, g.x);
  float top = 1e9f, bottom = -1e9f;
  for (auto& g : m.glyphs)
    if (g.x == min_x) top = std::min(top, ink(F, g).top), bottom = std::max(bottom, ink(F, g).bottom);
  EXPECT_GE((bottom - top) / 16.f, 0.901f * 2.4f - 0.03f);
  EXPECT_NEAR((top + bottom) / 2, -constant(F, HB_OT_MATH_CONSTANT_AXIS_HEIGHT), 1.f);
}

TEST(MathmlLayout, HlineRulesSpanTheArrayAboveBetweenAndBelowItsRows) {
  REQUIRE_FONT();
  const char32_t a = 0x1D44E, c = 0x1D450;
  MathLayout l =
      lay(F, "\\begin{array}{cc} \\hline a & b \\\\ \\hline c & d \\\\ \\hline \\end{array}", true);
  const PlacedGlyph *pa = find(F, l, a), *pc = find(F, l, c);
  ASSERT_TRUE(pa && pc);
  ASSERT_EQ(l.rules.size(), 3u);
  std::vector<float> ys;
  for (const PlacedRule& r : l.rules) {
    EXPECT_NEAR(r.width, l.rules[0].width, 0.01f);  // every rule as wide as the array
    EXPECT_GT(r.width, ink(F, *pa).right - ink(F, *pa).left);
    ys.push_back(r.y);
  }
  std::sort(ys.begin(), ys.end());
  // Above the first row, between the rows, below the last: each clear of ink.
  EXPECT_LT(ys[0], ink(F, *pa).top);
  EXPECT_GT(ys[1], ink(F, *pa).bottom);
  EXPECT_LT(ys[1], ink(F, *pc).top);
  EXPECT_GT(ys[2], ink(F, *pc).bottom);
  // The rows keep their 1.2em baseline distance.
  EXPECT_NEAR((pc->y - pa->y) / 16.f, 1.2f, 0.002f);
}

TEST(MathmlLayout, MatrixFencesStandClearAndInlineBinomialsKeepTextSize) {
  REQUIRE_FONT();
  // TeX leaves 2 to 3 px between a matrix's fence and its entries at 16 px.
  for (const char* tex : {"\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}",
                          "\\begin{bmatrix} a & b \\\\ c & d \\end{bmatrix}",
                          "\\begin{vmatrix} a & b \\\\ c & d \\end{vmatrix}"}) {
    MathLayout m = lay(F, tex, true);
    float min_x = 1e9f, max_x = -1e9f;
    for (auto& g : m.glyphs) min_x = std::min(min_x, g.x), max_x = std::max(max_x, g.x);
    float open_right = -1e9f, close_left = 1e9f, entries_left = 1e9f, entries_right = -1e9f;
    for (auto& g : m.glyphs) {
      const Ink i = ink(F, g);
      if (g.x == min_x) {
        open_right = std::max(open_right, i.right);
      } else if (g.x == max_x) {
        close_left = std::min(close_left, i.left);
      } else {
        entries_left = std::min(entries_left, i.left);
        entries_right = std::max(entries_right, i.right);
      }
    }
    EXPECT_GE(entries_left - open_right, 2.f) << tex;
    EXPECT_GE(close_left - entries_right, 2.f) << tex;
    EXPECT_LE(entries_left - open_right, 4.f) << tex;
  }
  // A binomial in a line of text takes text-style parentheses (about 1.2 em
  // in all), not the display size it keeps in a display.
  MathLayout inline_binom = lay(F, "\\binom{n}{k}", false);
  EXPECT_LE((inline_binom.ascent + inline_binom.descent) / 16.f, 1.45f);
  MathLayout display_binom = lay(F, "\\binom{n}{k}", true);
  EXPECT_GE((display_binom.ascent + display_binom.descent) / 16.f, 2.2f);
}

TEST(MathmlLayout, AccentsSitOverTheirBaseAndBarsAreRules) {
  REQUIRE_FONT();
  for (const char* tex : {"\\hat{x}", "\\dot{x}", "\\vec{x}", "\\tilde{x}", "\\bar{x}"}) {
    MathLayout l = lay(F, tex, false);
    ASSERT_EQ(l.glyphs.size(), 2u) << tex;
    Ink base = ink(F, l.glyphs[0]), mark = ink(F, l.glyphs[1]);
    EXPECT_LE(mark.bottom, base.top + 0.5f) << tex;
    // Over the letter, not beside it.
    float middle = (mark.left + mark.right) / 2;
    EXPECT_GT(middle, base.left) << tex;
    EXPECT_LT(middle, base.right) << tex;
  }
  MathLayout under = lay(F, "\\underline{x}", false);
  ASSERT_EQ(under.rules.size(), 1u);
  EXPECT_GE(under.rules[0].y, ink(F, under.glyphs[0]).bottom);
  MathLayout over = lay(F, "\\overline{xy}", false);
  ASSERT_EQ(over.rules.size(), 1u);
  EXPECT_LE(over.rules[0].y + over.rules[0].height, ink(F, over.glyphs[0]).top);
  EXPECT_GE(over.rules[0].width, over.width - 0.01f);
}

TEST(MathmlLayout, EveryGoldenFormulaLaysOutCleanly) {
  REQUIRE_FONT();
  int laid_out = 0;
  for (const Case& c : golden) {
    auto mathml = tex_to_mathml(c.tex, c.block ? DisplayStyle::Block : DisplayStyle::Inline);
    ASSERT_TRUE(mathml);
    if (mathml->find("[PARSE ERROR:") != std::string::npos) continue;
    auto formula = parse_mathml(*mathml);
    ASSERT_TRUE(formula) << *mathml;
    EXPECT_TRUE(formula->warnings.empty()) << c.tex << ": " << formula->warnings[0].message;
    // The renderer drops formulas whose text the font cannot draw.
    const char* tex = c.tex;
    for (auto& n : formula->nodes)
      for (size_t p = 0; p < n.text.size();) {
        unsigned char b = static_cast<unsigned char>(n.text[p]);
        size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? b : b & (0xFF >> (len + 1));
        for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (n.text[p + k] & 0x3F);
        p += len;
        if (cp != ' ' && cp != 0xA0) {
          EXPECT_NE(F->font.glyph_for(cp), 0u) << tex << " U+" << std::hex << uint32_t(cp);
        }
      }
    MathLayout l = layout_formula(F->font, *formula, 16);
    EXPECT_TRUE(std::isfinite(l.width) && std::isfinite(l.ascent) && std::isfinite(l.descent));
    EXPECT_GE(l.ascent, 0);
    EXPECT_GE(l.descent, 0);
    for (auto& g : l.glyphs) EXPECT_NE(g.glyph, 0u) << c.tex;
    std::string svg = write_svg(F->font, l);
    EXPECT_EQ(svg.find("<text"), std::string::npos);
    if (*c.tex) {
      EXPECT_NE(svg.find("<path"), std::string::npos) << c.tex;
    }
    ++laid_out;
  }
  EXPECT_GT(laid_out, 150);
}

TEST(MathmlLayout, EveryPreferredFontLaysOutTheGoldenFormulas) {
  int fonts = 0;
  for (const char* family : math_font_preference) {
    auto installed = installed_family(family);
    if (!installed) continue;
    auto [path, index] = *installed;
    auto font = MathFont::load(read_file(path), uint32_t(index));
    ASSERT_TRUE(font) << path;
    ++fonts;
    for (const Case& c : golden) {
      auto mathml = tex_to_mathml(c.tex, c.block ? DisplayStyle::Block : DisplayStyle::Inline);
      auto formula = parse_mathml(*mathml);
      MathLayout l = layout_formula(*font, *formula, 16);
      EXPECT_TRUE(std::isfinite(l.width) && l.width >= 0) << family << ": " << c.tex;
      EXPECT_TRUE(std::isfinite(l.ascent + l.descent)) << family << ": " << c.tex;
      for (auto& g : l.glyphs) EXPECT_NE(g.glyph, 0u) << family << ": " << c.tex;
    }
  }
  if (fonts == 0) GTEST_SKIP() << "no preferred math font installed";
}

TEST(MathmlLayout, SvgHasTheMarginAndTheBlackGroup) {
  REQUIRE_FONT();
  MathLayout l = lay(F, "\\frac{1}{2}", false);
  std::string svg = write_svg(F->font, l);
  const InkOverhang ink = ink_overhang(F->font, l);
  auto fmt = [](float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", double(v));
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
  };
  // A margin of 2 above and below; at the sides only the ink's overhang.
  std::string view =
      "viewBox=\"0 0 " + fmt(l.width + ink.left + ink.right) + " " + fmt(l.ascent + l.descent + 4) + "\"";
  EXPECT_NE(svg.find(view), std::string::npos) << svg.substr(0, 200);
  EXPECT_NE(svg.find("<g fill=\"black\"><path d=\"M"), std::string::npos);
  EXPECT_NE(svg.find("<rect x=\""), std::string::npos);
  EXPECT_TRUE(svg.ends_with("</g></svg>"));
}

TEST(MathmlLayout, InlineFormulaCarriesNoSideMarginBeyondItsInk) {
  REQUIRE_FONT();
  // "$\cos 2x$," must not leave a gap before the comma: the first and last
  // ink lie within a pixel of the image's sides.
  for (const char* tex : {"\\cos 2x", "f", "x^2", "a+b"}) {
    MathLayout l = lay(F, tex, false);
    const InkOverhang ink = ink_overhang(F->font, l);
    EXPECT_GE(ink.left, 0.f) << tex;
    EXPECT_LT(ink.left + ink.right, 2.f) << tex;
    const std::string svg = write_svg(F->font, l);
    float lo = 1e9f, hi = -1e9f;
    for (size_t at = svg.find("d=\""); at != std::string::npos; at = svg.find("d=\"", at + 1)) {
      // Glyph paths hold only M, L, Q, C and Z: their numbers are x y pairs.
      const size_t end = svg.find('"', at + 3);
      std::string numbers = svg.substr(at + 3, end - at - 3);
      for (char& c : numbers)
        if (std::isalpha(static_cast<unsigned char>(c))) c = ' ';
      std::istringstream in(numbers);
      float x = 0, y = 0;
      while (in >> x >> y) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    }
    const float width = l.width + ink.left + ink.right;
    EXPECT_LT(lo, 1.5f) << tex;
    EXPECT_GT(hi, width - 1.5f) << tex;
  }
}

MathLayout lay_mathml(const Font* f, const std::string& mathml) {
  auto formula = parse_mathml(mathml);
  EXPECT_TRUE(formula) << mathml;
  EXPECT_TRUE(formula->warnings.empty()) << mathml << ": " << formula->warnings[0].message;
  return layout_formula(f->font, *formula, 16);
}

TEST(MathmlLayout, EnclosuresFrameStrikeAndRingTheirContent) {
  REQUIRE_FONT();
  // \boxed is a box: four rules around the body with room between.
  MathLayout boxed = lay(F, "\\boxed{x}", true);
  ASSERT_EQ(boxed.rules.size(), 4u);
  const Ink x = ink(F, *find(F, boxed, 0x1D465));
  float left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
  for (const PlacedRule& r : boxed.rules) {
    left = std::min(left, r.x);
    right = std::max(right, r.x + r.width);
    top = std::min(top, r.y);
    bottom = std::max(bottom, r.y + r.height);
  }
  EXPECT_LT(left, x.left);
  EXPECT_GT(right, x.right);
  EXPECT_LT(top, x.top);
  EXPECT_GT(bottom, x.bottom);
  EXPECT_FLOAT_EQ(left, 0);
  EXPECT_FLOAT_EQ(right, boxed.width);
  EXPECT_FLOAT_EQ(-top, boxed.ascent);
  EXPECT_FLOAT_EQ(bottom, boxed.descent);

  // Strikes cross the body without making room; a circle rings it.
  MathLayout plain = lay_mathml(F, "<math><mi>x</mi></math>");
  MathLayout struck = lay_mathml(
      F, "<math><menclose notation='updiagonalstrike horizontalstrike'><mi>x</mi></menclose></math>");
  EXPECT_FLOAT_EQ(struck.width, plain.width);
  ASSERT_EQ(struck.strokes.size(), 1u);
  EXPECT_EQ(struck.strokes[0].kind, PlacedStroke::Line);
  EXPECT_LT(struck.strokes[0].x0, struck.strokes[0].x1);
  EXPECT_GT(struck.strokes[0].y0, struck.strokes[0].y1);  // from bottom left up to top right
  EXPECT_EQ(struck.rules.size(), 1u);
  MathLayout ring = lay_mathml(F, "<math><menclose notation='circle'><mi>x</mi><mi>y</mi></menclose></math>");
  ASSERT_EQ(ring.strokes.size(), 1u);
  EXPECT_EQ(ring.strokes[0].kind, PlacedStroke::Ellipse);
  for (const PlacedGlyph& g : ring.glyphs) {
    const Ink i = ink(F, g);
    EXPECT_GT(i.left, ring.strokes[0].x0);
    EXPECT_LT(i.right, ring.strokes[0].x1);
  }
  const std::string svg = write_svg(F->font, ring);
  EXPECT_NE(svg.find(" 0 0 1 "), std::string::npos);  // the outer ellipse's arcs
  EXPECT_NE(svg.find(" 0 0 0 "), std::string::npos);  // the inner one, the other way round
}

TEST(MathmlLayout, MultiscriptsPlacePreScriptsBeforeAndPostScriptsAfterTheBase) {
  REQUIRE_FONT();
  MathLayout l = lay_mathml(F,
                            "<math><mmultiscripts><mi>X</mi><mi>a</mi><mi>b</mi><none/><mi>c</mi>"
                            "<mprescripts/><mi>d</mi><mi>e</mi></mmultiscripts></math>");
  ASSERT_EQ(l.glyphs.size(), 6u);
  auto* base = find(F, l, 0x1D44B);  // italic X
  auto* a = find(F, l, 0x1D44E);
  auto* b = find(F, l, 0x1D44F);
  auto* c = find(F, l, 0x1D450);
  auto* d = find(F, l, 0x1D451);
  auto* e = find(F, l, 0x1D452);
  ASSERT_TRUE(base && a && b && c && d && e);
  EXPECT_LT(d->x, base->x);
  EXPECT_LT(e->x, base->x);
  EXPECT_GT(a->x, base->x);
  EXPECT_GT(c->x, b->x);  // the second pair follows the first
  EXPECT_GT(a->y, 0);     // subscripts below the baseline
  EXPECT_GT(d->y, 0);
  EXPECT_LT(b->y, 0);           // superscripts above
  EXPECT_FLOAT_EQ(b->y, c->y);  // one shift serves every pair
  EXPECT_FLOAT_EQ(a->y, d->y);
  EXPECT_LT(a->scale, base->scale);
  // Without scripts it is just the base.
  MathLayout bare = lay_mathml(F, "<math><mmultiscripts><mi>X</mi></mmultiscripts></math>");
  EXPECT_EQ(bare.glyphs.size(), 1u);
}

TEST(MathmlLayout, MissingGlyphsShowAsGlyphZero) {
  REQUIRE_FONT();
  // A CJK ideograph the math font lacks: the renderer drops such formulas.
  ASSERT_EQ(F->font.glyph_for(0x4E2D), 0u);
  MathLayout l = lay(F, "\\text{中}", false);
  ASSERT_FALSE(l.glyphs.empty());
  EXPECT_EQ(l.glyphs[0].glyph, 0u);
}

// The ink's height of a layout's glyphs.
float ink_height(const Font* f, const MathLayout& l) {
  float top = 1e9f, bottom = -1e9f;
  for (const PlacedGlyph& g : l.glyphs) {
    top = std::min(top, ink(f, g).top);
    bottom = std::max(bottom, ink(f, g).bottom);
  }
  return l.glyphs.empty() ? 0.f : bottom - top;
}

TEST(MathmlLayout, TagLabelsStandRightOfTheirFormula) {
  REQUIRE_FONT();
  const float bare = lay(F, "x = 1", true).width;
  MathLayout tagged = lay(F, "x = 1 \\tag{1}", true);
  const PlacedGlyph* open = find(F, tagged, '(');
  ASSERT_TRUE(open);
  EXPECT_GT(ink(F, *open).left, bare + 16);  // more than a quad clear of the formula
  EXPECT_NEAR(tagged.ascent, lay(F, "x = 1", true).ascent, 0.01f);

  // A row's label in an alignment stands right of every column.
  MathLayout rows = lay(F, "\\begin{aligned} a &= b \\tag{2} \\\\ c &= d + e \\end{aligned}", true);
  const PlacedGlyph* two = find(F, rows, '2');
  ASSERT_TRUE(two);
  for (const PlacedGlyph& g : rows.glyphs) {
    const bool label = g.glyph == F->font.glyph_for('(') || g.glyph == F->font.glyph_for('2') ||
                       g.glyph == F->font.glyph_for(')');
    if (!label) {
      EXPECT_LT(ink(F, g).right + 16, ink(F, *two).left);
    }
  }
  EXPECT_NEAR(two->y, find(F, rows, 0x1D44F)->y, 0.01f);  // on the row of b
}

TEST(MathmlLayout, EveryDelimiterGrowsWithTheSizeCommands) {
  REQUIRE_FONT();
  const char* delimiters[] = {"(",        ")",        "[",        "]",        "\\lbrack",  "\\rbrack",
                              "\\{",      "\\}",      "\\lbrace", "\\rbrace", "|",         "\\|",
                              "\\vert",   "\\lvert",  "\\rvert",  "\\Vert",   "\\lVert",   "\\rVert",
                              "\\langle", "\\rangle", "<",        ">",        "/",         "\\backslash",
                              "\\lfloor", "\\rfloor", "\\lceil",  "\\rceil",  "\\uparrow", "\\Downarrow"};
  for (const char* d : delimiters)
    for (const char* form : {"", "l", "r", "m"}) {
      float last = ink_height(F, lay(F, d, false));
      for (const char* size : {"big", "Big", "bigg", "Bigg"}) {
        const std::string tex = std::string("\\") + size + form + d;
        const float h = ink_height(F, lay(F, tex, false));
        EXPECT_GT(h, last + 1) << tex;
        last = h;
      }
    }
  // The sizes hold where the delimiter carries scripts, and the empty one
  // draws nothing.
  EXPECT_NEAR(lay(F, "\\bigg\\rvert_{x=c}", false).ascent, lay(F, "\\bigg|", false).ascent, 0.01f);
  EXPECT_NEAR(lay(F, "\\Big(^2", false).descent, lay(F, "\\Big(", false).descent, 0.01f);
  EXPECT_TRUE(lay(F, "\\big.", false).glyphs.empty());
}

TEST(MathmlLayout, SizeSwitchesAndMultlineRows) {
  REQUIRE_FONT();
  const float x = lay(F, "x", false).width;
  EXPECT_NEAR(lay(F, "{\\large x}", false).width, 1.2f * x, 0.01f);
  EXPECT_NEAR(lay(F, "{\\small x}", false).width, 0.9f * x, 0.01f);
  EXPECT_NEAR(lay(F, "{\\Large x} x", false).width, 2.44f * x, 0.01f);  // the group ends the switch

  // A multline's first line flush left, its last flush right, the others centred.
  MathLayout l = lay(F, "\\begin{multline} a + b + c + d \\\\ e \\\\ = f \\end{multline}", true);
  const PlacedGlyph *a = find(F, l, 0x1D44E), *e = find(F, l, 0x1D452), *f = find(F, l, 0x1D453);
  ASSERT_TRUE(a && e && f);
  EXPECT_NEAR(a->x, 0, 0.01f);
  EXPECT_NEAR((ink(F, *e).left + ink(F, *e).right) / 2, l.width / 2, 2.0f);
  EXPECT_NEAR(ink(F, *f).right, l.width, 2.0f);
}

TEST(MathmlLayout, TextTheMathFontLacksTakesATextFont) {
  REQUIRE_FONT();
  const auto cjk = installed_family("Noto Sans CJK SC");
  if (!cjk) GTEST_SKIP() << "no CJK font installed (fonts-noto-cjk)";
  auto text_font = MathFont::load_text_font(read_file(cjk->first), uint32_t(cjk->second));
  ASSERT_TRUE(text_font);
  ASSERT_EQ(F->font.glyph_for(0x65E0), 0u);
  const MathFont text_fonts[] = {*text_font};
  for (const char* tex : {"\\text{가정}", "a \\overset{无约束}{=} b", "\\textbf{对任意} x", "\\mathrm{오류}",
                          "\\begin{aligned} f(x) &= x^2 \\text{（由定义）} \\\\ &\\ge 0 \\end{aligned}"}) {
    auto formula = parse_mathml(*tex_to_mathml(tex, DisplayStyle::Block));
    ASSERT_TRUE(formula) << tex;
    const MathLayout l = layout_formula(F->font, *formula, 16, text_fonts);
    size_t from_text_font = 0;
    for (const PlacedGlyph& g : l.glyphs) {
      EXPECT_NE(g.glyph, 0u) << tex;
      from_text_font += g.font == 1;
    }
    EXPECT_GT(from_text_font, 0u) << tex;
    ASSERT_EQ(l.text_fonts.size(), 1u);
    EXPECT_GT(l.ascent, 8.f) << tex;  // the ideographs' own height, not the missing glyph's
    const std::string svg = write_svg(F->font, l);
    size_t paths = 0;
    for (size_t at = svg.find("<path"); at != std::string::npos; at = svg.find("<path", at + 1)) ++paths;
    EXPECT_GE(paths, l.glyphs.size()) << tex;
  }
  // What the math font has stays with it.
  auto mixed = parse_mathml(*tex_to_mathml("\\text{x 가}", DisplayStyle::Inline));
  const MathLayout l = layout_formula(F->font, *mixed, 16, text_fonts);
  ASSERT_EQ(l.glyphs.size(), 3u);  // x, the space, the syllable
  EXPECT_EQ(l.glyphs[0].font, 0u);
  EXPECT_EQ(l.glyphs[1].font, 0u);
  EXPECT_EQ(l.glyphs[2].font, 1u);
  EXPECT_GT(l.glyphs[2].x, l.glyphs[1].x);
  // A text font's run goes on through the characters beyond ASCII that it
  // has, though the math font has them too (a middle dot between ideographs).
  ASSERT_NE(F->font.glyph_for(0xB7), 0u);
  auto dotted =
      parse_mathml(*tex_to_mathml("\\text{\xE4\xB8\xAD\xC2\xB7\xE6\x96\x87}", DisplayStyle::Inline));
  for (const PlacedGlyph& g : layout_formula(F->font, *dotted, 16, text_fonts).glyphs) EXPECT_EQ(g.font, 1u);
}

TEST(MathmlParse, WarningsNameMisplacedElements) {
  struct W {
    const char* mathml;
    const char* element;
    const char* message;
  } cases[] = {
      {"<math><mtd><mi>x</mi></mtd></math>", "mtd", "mtd is only valid inside mtr"},
      {"<math><mtr/></math>", "mtr", "mtr is only valid inside mtable"},
      {"<math><mtable><mtd/></mtable></math>", "mtd", "only mtr is valid inside mtable"},
      {"<math><mfrac><mi>a</mi></mfrac></math>", "mfrac", "mfrac needs exactly 2 children"},
      {"<math><msubsup><mi>a</mi><mi>b</mi></msubsup></math>", "msubsup", "msubsup needs exactly 3 children"},
      {"<math><mblink/></math>", "mblink", "unknown element"},
      {"<math><mi><mn>1</mn></mi></math>", "mi", "a token element holds only text"},
      {"<math><mrow>x</mrow></math>", "mrow", "text is only valid inside token elements"},
      {"<math><mrow><none/></mrow></math>", "none", "none is only valid inside mmultiscripts"},
      {"<math><mprescripts/></math>", "mprescripts", "mprescripts is only valid inside mmultiscripts"},
      {"<math><mmultiscripts><mi>x</mi><mi>a</mi></mmultiscripts></math>", "mmultiscripts",
       "mmultiscripts needs its scripts in pairs"},
      {"<math><mmultiscripts><mi>x</mi><mprescripts/><mi>a</mi><none/><mprescripts/></mmultiscripts></math>",
       "mmultiscripts", "mmultiscripts holds at most one mprescripts"},
  };
  for (auto& c : cases) {
    auto f = parse_mathml(c.mathml);
    ASSERT_TRUE(f) << c.mathml;
    bool found = false;
    for (auto& w : f->warnings) found |= w.element == c.element && w.message == c.message;
    EXPECT_TRUE(found) << c.mathml;
  }
  auto ok = parse_mathml(
      "<?xml version=\"1.0\"?><!-- c --><math display='block'><semantics><mi>x</mi>"
      "<annotation encoding=\"TeX\">x</annotation></semantics></math>");
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok->warnings.empty());
}

TEST(MathmlParse, MalformedInputIsAnError) {
  struct E {
    const char* mathml;
    MathError error;
  } cases[] = {
      {"", MathError::MalformedXml},
      {"<math>", MathError::MalformedXml},
      {"<math></mrow>", MathError::MalformedXml},
      {"<math><mi>&bogus;</mi></math>", MathError::MalformedXml},
      {"<math><mi>&#xD800;</mi></math>", MathError::MalformedXml},
      {"<math a=b></math>", MathError::MalformedXml},
      {"<math></math><math></math>", MathError::MalformedXml},
      {"<math>\xff</math>", MathError::MalformedXml},
      {"<mrow></mrow>", MathError::NotMath},
  };
  for (auto& c : cases) {
    auto f = parse_mathml(c.mathml);
    ASSERT_FALSE(f) << c.mathml;
    EXPECT_EQ(f.error(), c.error) << c.mathml;
  }
  std::string deep = "<math>";
  for (int i = 0; i < 5000; ++i) deep += "<mrow>";
  auto f = parse_mathml(deep);
  ASSERT_FALSE(f);
  EXPECT_EQ(f.error(), MathError::TooDeep);
  EXPECT_EQ(math_error_message(MathError::TooDeep), "MathML nesting exceeds max_depth");
}

TEST(MathmlParse, ConverterOutputIsAlwaysWellFormed) {
  // Controls and broken UTF-8 inside raw groups (colours, names, text).
  for (std::string tex :
       {std::string("\\textcolor{\0{x}{y}", 15), std::string("\\color{\x01\xff} x"),
        std::string("\\begin{\x02}"), std::string("\\begin{array}{\x03\xc3} a \\end{array}"),
        std::string("\\text{\x7f\xe2\x82}"), std::string("\\hspace{\x04}")}) {
    auto mathml = tex_to_mathml(tex, DisplayStyle::Inline);
    ASSERT_TRUE(mathml);
    EXPECT_TRUE(parse_mathml(*mathml)) << *mathml;
  }
}

TEST(MathmlParse, ArabicTextIsReported) {
  auto arabic = parse_mathml("<math><mtext>\xd8\xa8</mtext></math>");  // U+0628
  ASSERT_TRUE(arabic);
  EXPECT_TRUE(arabic->has_arabic);
  auto from_tex = tex_to_mathml("x + \\text{\xd8\xa8}", DisplayStyle::Inline);
  ASSERT_TRUE(from_tex);
  EXPECT_TRUE(parse_mathml(*from_tex)->has_arabic);
  EXPECT_FALSE(parse_mathml("<math><mi>x</mi></math>")->has_arabic);
}

TEST(MathmlLayout, DeepestFormulaLaysOutOnASmallStack) {
  REQUIRE_FONT();
  std::string mathml = "<math>";
  size_t levels = mathml_limits.max_depth - 2;
  // The element with the most boxes per level, alternating with radicals.
  for (size_t i = 0; i < levels; ++i) mathml += i % 2 ? "<msqrt>" : "<munderover>";
  mathml += "<mi>x</mi>";
  for (size_t i = levels; i-- > 0;) mathml += i % 2 ? "</msqrt>" : "<mi>a</mi><mi>b</mi></munderover>";
  mathml += "</math>";
  auto formula = parse_mathml(mathml);
  ASSERT_TRUE(formula);
  struct Job {
    const Font* f;
    const MathFormula* formula;
    MathLayout out;
  } job{F, &*formula, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, small_stack);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* p) -> void* {
                  auto* j = static_cast<Job*>(p);
                  j->out = layout_formula(j->f->font, *j->formula, 16);
                  return nullptr;
                },
                &job),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_GT(job.out.width, 0);
}

TEST(MathFont, RejectsFontsWithoutMathTables) {
  auto garbage = std::make_shared<std::vector<uint8_t>>(100, 7);
  auto g = MathFont::load(garbage, 0);
  ASSERT_FALSE(g);
  EXPECT_EQ(g.error(), MathError::FontUnreadable);
  auto dejavu = read_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
  if (!dejavu) GTEST_SKIP() << "DejaVu Sans Mono not installed";
  auto d = MathFont::load(dejavu, 0);
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error(), MathError::NoMathTable);
  EXPECT_FALSE(MathFont::load(dejavu, 3));
}

TEST(MathFont, SearchFollowsThePreferenceList) {
  REQUIRE_FONT();
  // The first preferred family that fontconfig knows is the one chosen.
  std::string expected;
  for (const char* family : math_font_preference) {
    if (installed_family(family)) {
      expected = family;
      break;
    }
  }
  if (expected.empty()) GTEST_SKIP() << "no preferred math family installed";
  EXPECT_EQ(F->file.family, expected);
}

}  // namespace
}  // namespace ostrel::platform::math
