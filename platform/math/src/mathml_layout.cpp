// MathML layout after the rules of MathML Core, with the font's MATH
// constants, glyph variants and assemblies. Coordinates: x to the right, y
// downwards from the baseline. Recursion follows element nesting, which
// parse_mathml bounds by max_depth.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "base/utf8.h"
#include "math_font_impl.h"

namespace ostrel::platform::math {
namespace {

// ---- Operator dictionary (spacing in 18ths of an em) ----

enum Form { Prefix, Infix, Postfix };
// Each flag is its own bit, so dictionary entries combine them with | and mo() can set or clear
// one from an attribute without touching the others.
enum OpFlags : unsigned {
  Stretchy = 1,
  Symmetric = 2,
  LargeOp = 4,
  MovableLimits = 8,
  Accent = 16,
};
// Spacing here is in 18ths of an em, as in the dictionary; mo() turns it into pixels. With a 36 px
// em, an lspace of 5 becomes 5 * 36 / 18 = 10 px.
struct OpEntry {
  int lspace, rspace;
  unsigned flags;
};

// Form is part of the key because one character can space differently by position: "−" has 4 on
// both sides as Infix and 0 as Prefix, so a sign sits against its number while a subtraction gets
// room.
struct DictKey {
  std::string text;
  Form form;
  bool operator==(const DictKey&) const = default;
};
struct DictHash {
  // Multiplying by 3 before adding the form (0, 1 or 2) gives the three forms of one text
  // different hash values.
  size_t operator()(const DictKey& k) const { return std::hash<std::string>()(k.text) * 3 + size_t(k.form); }
};

// The table is built by the lambda on the first call and shared by later calls. It is never
// changed afterwards, so references into it stay valid for the life of the process.
const std::unordered_map<DictKey, OpEntry, DictHash>& dictionary() {
  static const std::unordered_map<DictKey, OpEntry, DictHash> table = [] {
    std::unordered_map<DictKey, OpEntry, DictHash> t;
    auto add = [&](std::initializer_list<const char*> texts, Form form, int l, int r, unsigned flags) {
      // Assignment through operator[] means that a second entry for the same text and form would
      // replace the earlier one, so the order of the add calls matters once a pair is repeated.
      for (const char* s : texts) t[{s, form}] = {l, r, flags};
    };
    // Fences stretch vertically and symmetrically about the axis.
    for (Form form : {Prefix, Postfix})
      add({"(", ")", "[", "]", "{", "}", "|", "‖", "⟨", "⟩", "⌊", "⌋", "⌈", "⌉", "∣"}, form, 0, 0,
          Stretchy | Symmetric);
    // Bars also get an infix entry, with relation spacing, for a bar in the middle of a row; the
    // prefix and postfix entries above keep a bar at either end tight against its content.
    add({"|", "‖", "∣"}, Infix, 5, 5, Stretchy | Symmetric);
    add({"/", "∖"}, Infix, 4, 4, Stretchy);
    add({"=", "<", ">", "≤", "≥", "≠", "≈", "≡", "∼", "≃", "≅", "∝", "⊂", "⊃", "⊆", "⊇", "⊊", "∈",
         "∉", "∋", "⊥", "∥", "≪", "≫", "≺", "≻", "⪯", "⪰", "⊨", "⊢", "⊣", "≍", "≐", "⩽", "⩾", "≲",
         "≳", "≔", "≜", "≮", "≯", "≰", "≱", "≁", "⊄", "⊅", "⊈", "⊉", "≢", ":", "∴", "∵"},
        Infix, 5, 5, 0);
    add({"→", "←", "↔", "⇒", "⇐", "⇔", "⟹", "⟸", "⟺", "↦", "⟼", "⟶", "⟵", "⟷", "↪", "↩", "⇀", "↼", "⇌"},
        Infix, 5, 5, Stretchy);
    add({"↑", "↓", "↕", "⇑", "⇓", "↗", "↘", "↖", "↙"}, Infix, 5, 5, Stretchy);
    add({"+", "−", "±", "∓", "×", "÷", "⋅", "∗", "⋆", "∘", "∙", "⊕", "⊖", "⊗",  "⊙",
         "⊘", "∪", "∩", "∧", "∨", "⊔", "⊓", "⊎", "≀", "⨿", "†", "‡", "⋄", "mod"},
        Infix, 4, 4, 0);
    // These prefix entries take effect when row() finds the operator first among several children.
    // The same "+" or "−" further inside a row gets the infix entry above, with 4/18 em on both
    // sides.
    add({"+", "−", "±", "∓", "¬", "∀", "∃", "∄", "∂", "∇"}, Prefix, 0, 0, 0);
    add({",", ";"}, Infix, 0, 3, 0);
    add({"…", "⋯", "⋮", "⋱", ".", "?", "\u2061", "\u2062", "\u2063", "#", "$", "%", "&", "_"}, Infix, 0, 0,
        0);
    add({"!", "′", "″", "‴", "⁗", "%"}, Postfix, 0, 0, 0);
    // Big operators have only a prefix entry, yet one in the middle of a row is still found,
    // because lookup_op falls back to the other forms.
    add({"∑", "∏", "∐", "⋃", "⋂", "⨁", "⨂", "⨀", "⋁", "⋀", "⨄", "⨆"}, Prefix, 1, 2,
        LargeOp | MovableLimits | Symmetric);
    add({"∫", "∬", "∭", "∮"}, Prefix, 0, 1, LargeOp | Symmetric);
    add({"^", "˜", "~", "˙", "¨", "´", "`", "ˇ", "˘", "˚", "¯"}, Postfix, 0, 0, Accent);
    add({"‾", "_", "⏞", "⏟", "⎴", "⎵", "⏜", "⏝"}, Postfix, 0, 0, Accent | Stretchy);
    return t;
  }();
  return table;
}

// The requested form is tried first, then Infix, Postfix and Prefix in that order; trying the
// requested form twice does no harm. "(" asked for as Infix has no such entry and ends at its
// Postfix one. Text in no entry gets 5/18 em on both sides and no flags, with *found set to false,
// so found must point to a real bool.
OpEntry lookup_op(const std::string& text, Form form, bool* found) {
  auto& d = dictionary();
  for (Form f : {form, Infix, Postfix, Prefix}) {
    auto it = d.find({text, f});
    if (it != d.end()) {
      *found = true;
      return it->second;
    }
  }
  *found = false;
  return {5, 5, 0};
}

// Decides the direction in which a stretchy operator grows. The arrow block counts as horizontal
// except for the vertical and diagonal arrows excluded here, so "→" can widen under a label while
// "↑" grows with the height of its row. mo() treats a stretchy character that fails this test as
// vertical.
bool stretches_horizontally(char32_t c) {
  return (c >= 0x2190 && c <= 0x21FF && c != 0x2191 && c != 0x2193 && c != 0x2195 && c != 0x21D1 &&
          c != 0x21D3 && !(c >= 0x2196 && c <= 0x2199)) ||
         (c >= 0x27F5 && c <= 0x27FC) || c == 0x203E || c == 0x00AF || c == '_' || c == '^' || c == 0x02DC ||
         c == '~' || (c >= 0x23B4 && c <= 0x23B5) || (c >= 0x23DC && c <= 0x23E1) || c == 0x2C6 ||
         c == 0x2C7 || c == 0x302 || c == 0x303 || c == 0x20D7 || c == 0x20D6;
}

// Rules drawn instead of glyphs: over- and underlines.
// A macron is a bar only when it stretches; otherwise it is an accent.
bool is_bar(char32_t c, bool stretchy) { return c == 0x203E || c == '_' || (c == 0x00AF && stretchy); }

// ---- Boxes ----

struct Box {
  // Ascent counts upwards and descent downwards from the baseline, both in pixels. Either can be
  // negative: a glyph centred well above the baseline has a negative descent, so code that
  // combines boxes must use signed arithmetic and not assume that a box touches its baseline.
  float width = 0, ascent = 0, descent = 0;
  float italic = 0;         // italic correction of the last glyph
  float accent_x = -1;      // top accent attachment, -1 for the middle
  float ink_low = 0;        // lowest ink, upwards from the baseline (text and stretched glyphs)
  float ink_center_x = -1;  // middle of a single glyph's ink
  std::vector<PlacedGlyph> glyphs;
  std::vector<PlacedRule> rules;
  std::vector<PlacedStroke> strokes;
  // An embellished operator: its text and dictionary data.
  bool is_op = false;
  // True for one glyph drawn by the math font. Script placement uses it to choose between the
  // font's plain shifts for a glyph and shifts that follow the height of a larger box.
  bool single_glyph = false;
  std::string op_text;
  OpEntry op{0, 0, 0};
  // These are in pixels, after attributes and script level have been applied, unlike the 18ths in
  // op. row() adds them only when is_op is set.
  float lspace = 0, rspace = 0;
  bool largeop = false, movablelimits = false, accent = false;
  // Set when the box is a stretchy operator waiting for its size.
  bool stretch_v = false, stretch_h = false;
  // Index into the formula's nodes. stretch_vertical reads minsize, maxsize and symmetric through
  // it, so it has to be set before that call.
  uint32_t node = 0;
};

// Copies the drawing of b into another box with an offset. Width, ascent and descent of the target
// are left alone, so each caller must update them itself. The two boxes must be distinct:
// appending to the vector being iterated would invalidate the loop.
void place(Box& into, const Box& b, float dx, float dy) {
  for (auto g : b.glyphs) {
    g.x += dx;
    g.y += dy;
    into.glyphs.push_back(g);
  }
  for (auto r : b.rules) {
    r.x += dx;
    r.y += dy;
    into.rules.push_back(r);
  }
  for (auto k : b.strokes) {
    k.x0 += dx;
    k.x1 += dx;
    k.y0 += dy;
    k.y1 += dy;
    into.strokes.push_back(k);
  }
}

// The inherited state of an element, handed down by value, so a change made for one child never
// leaks to its siblings or back to the parent.
struct Style {
  bool display = false;
  int scriptlevel = 0;
  bool cramped = false;
  float mathsize = 1;  // factor of mathsize on the way down
};

class Layout {
 public:
  // Keeps references to the font, the formula and the text fonts without owning them; all three
  // must outlive the object. The font's impl is dereferenced here, so it must not be null, which
  // layout_formula checks first.
  Layout(const MathFont& font, const MathFormula& f, float size, std::span<const MathFont> text_fonts)
      : impl_(*font.impl), f_(f), base_size_(size), text_fonts_(text_fonts) {}

  // Node 0 is the root, so the formula must have at least one node. The display attribute is read
  // before the style attributes, which lets an explicit displaystyle on the root override what
  // display="block" chose.
  Box run() {
    const MathNode& root = f_.nodes[0];
    Style st;
    if (auto d = root.attribute("display")) st.display = *d == "block";
    apply_style_attributes(root, st);
    return row(root.children, st);
  }

 private:
  MathFont::Impl& impl_;
  const MathFormula& f_;
  float base_size_;
  std::span<const MathFont> text_fonts_;
  // Set while laying out the accent of an mover: spacing accents then take
  // their combining forms, which math fonts place over x-height bases.
  bool accent_context_ = false;

  // Maps a spacing accent to the combining mark for the same accent, for instance "^" to U+0302
  // and "→" to U+20D7. A result of 0 means that there is none, and mo() then keeps the character
  // as it is.
  static char32_t combining_accent(char32_t c) {
    switch (c) {
      case '^':
      case 0x2C6:
        return 0x302;
      case '~':
      case 0x2DC:
        return 0x303;
      case 0xAF:
        return 0x304;
      case 0x2D9:
        return 0x307;
      case 0xA8:
        return 0x308;
      case 0xB4:
        return 0x301;
      case '`':
        return 0x300;
      case 0x2C7:
        return 0x30C;
      case 0x2D8:
        return 0x306;
      case 0x2DA:
        return 0x30A;
      case 0x2192:
        return 0x20D7;
      case 0x2190:
        return 0x20D6;
    }
    return 0;
  }

  // Font size in pixels for a style. With a base of 20 px and a font that scales scripts to 70%
  // and 50%, level 1 gives 14 px, level 2 gives 10 px, and level 3 takes another factor of 0.71 to
  // 7.1 px. The loop bounds stop the shrinking at level 8, so deep nesting keeps a nonzero size.
  // Negative levels enlarge by 1/0.71 per step.
  float size(const Style& st) const {
    float s = base_size_ * st.mathsize;
    if (st.scriptlevel >= 1) {
      float p1 = float(konst(HB_OT_MATH_CONSTANT_SCRIPT_PERCENT_SCALE_DOWN));
      float p2 = float(konst(HB_OT_MATH_CONSTANT_SCRIPT_SCRIPT_PERCENT_SCALE_DOWN));
      // A font without usable values reports 0 here, which would make every script vanish, so
      // fixed percentages stand in.
      if (p1 <= 0) p1 = 71;
      if (p2 <= 0) p2 = 50;
      s *= (st.scriptlevel == 1 ? p1 : p2) / 100.f;
      for (int i = 2; i < std::min(st.scriptlevel, 8); ++i) s *= 0.71f;
    } else if (st.scriptlevel < 0) {
      for (int i = 0; i < std::min(-st.scriptlevel, 8); ++i) s /= 0.71f;
    }
    return s;
  }
  // Pixels per font unit: at 16 px in a font of 1000 units per em, 0.016. Every position that
  // HarfBuzz returns for the math font is multiplied by this, so the scale of its hb_font has to
  // stay in units of upem.
  float unit(const Style& st) const { return size(st) / float(impl_.upem); }
  // The raw constant. Percentages such as the script scale must be read through this and not
  // through c(), which would multiply them by the font size as if they were lengths.
  hb_position_t konst(hb_ot_math_constant_t c) const { return hb_ot_math_get_constant(impl_.font, c); }
  float c(hb_ot_math_constant_t k, const Style& st) const { return float(konst(k)) * unit(st); }
  float axis(const Style& st) const { return c(HB_OT_MATH_CONSTANT_AXIS_HEIGHT, st); }

  static void apply_style_attributes(const MathNode& n, Style& st) {
    // Any value other than "true" turns display style off; a missing attribute leaves the
    // inherited setting.
    if (auto d = n.attribute("displaystyle")) st.display = *d == "true";
    if (auto m = n.attribute("mathsize")) {
      // Relative sizes only: "1.2em", "120%".
      char* end = nullptr;
      const float v = std::strtof(m->c_str(), &end);
      const std::string_view unit(end);
      // A number with neither unit gets the factor 0, which the next test rejects, so "12px" or a
      // bare "2" leaves the size as inherited. Valid factors multiply: 120% inside 1.2em gives
      // 1.44, and the product is held between 0.1 and 10 however deep the nesting.
      const float factor = unit == "em" ? v : unit == "%" ? v / 100.f : 0.f;
      if (std::isfinite(factor) && factor > 0) st.mathsize = std::clamp(st.mathsize * factor, 0.1f, 10.f);
    }
    if (auto s = n.attribute("scriptlevel")) {
      const std::string& v = *s;
      char* end = nullptr;
      long value = std::strtol(v.c_str(), &end, 10);
      if (end != v.c_str()) {
        // Clamping while the value is still a long makes the cast to int below lossless. A sign
        // makes the value relative: "+1" under level 1 gives 2, while "1" sets level 1 whatever
        // was inherited.
        value = std::clamp(value, -8L, 8L);
        if (!v.empty() && (v[0] == '+' || v[0] == '-'))
          st.scriptlevel = std::clamp(st.scriptlevel + int(value), -8, 16);
        else
          st.scriptlevel = int(value);
      }
    }
  }

  // Lengths: em, ex, px, pt, mu, named spaces, bare numbers as pixels.
  float length(const std::string& v, const Style& st, float fallback) const {
    // Each name stands for its number of 18ths of an em, so "thickmathspace" at 18 px is 5 px.
    static const std::pair<const char*, int> named[] = {
        {"veryverythinmathspace", 1}, {"verythinmathspace", 2}, {"thinmathspace", 3},
        {"mediummathspace", 4},       {"thickmathspace", 5},    {"verythickmathspace", 6},
        {"veryverythickmathspace", 7}};
    float em = size(st);
    for (auto [name, n] : named)
      if (v == name) return em * float(n) / 18.f;
    char* end = nullptr;
    float x = std::strtof(v.c_str(), &end);
    // Text that does not start with a finite number yields the fallback, as does an unknown unit
    // further down. The caller thus chooses what a malformed attribute means.
    if (end == v.c_str() || !std::isfinite(x)) return fallback;
    std::string_view u(end);
    while (!u.empty() && u.front() == ' ') u.remove_prefix(1);
    // The fallback doubles as the reference for percentages: "50%" with a fallback of 8 gives 4,
    // and with a fallback of 0 it gives 0. Points convert at 4/3 px, so 9pt is 12 px.
    float result;
    if (u == "em")
      result = x * em;
    else if (u == "ex")
      result = x * impl_.x_height * unit(st);
    else if (u == "px" || u.empty())
      result = x;
    else if (u == "pt")
      result = x * 4.f / 3.f;
    else if (u == "mu")
      result = x * em / 18.f;
    else if (u == "%")
      result = x / 100.f * fallback;
    else
      return fallback;
    // The limit on both sides keeps one huge attribute from pushing later sums out of a useful
    // range. Negative lengths pass through; callers that cannot use them clamp to 0 themselves.
    return std::clamp(result, -10000.f, 10000.f);
  }

  // Font numbers in placed glyphs are shifted by one: 0 is the math font and k is text_fonts_[k -
  // 1]. The index is not checked, so only numbers handed out by font_runs may be passed.
  hb_font_t* hb_font(uint32_t font) const {
    return font == 0 ? impl_.font : text_fonts_[font - 1].impl->font;
  }

  void glyph_box_extents(uint32_t g, float s, float& asc, float& desc, uint32_t font = 0) const {
    hb_glyph_extents_t e{};
    // HarfBuzz measures upwards, with a height that is negative for ordinary glyphs. A bearing of
    // 700 and a height of -900 put the bottom at -200, giving an ascent of 700 and a descent of
    // 200 units. Ink wholly above the baseline gives a negative descent. A glyph without extents
    // counts as flat.
    if (hb_font_get_glyph_extents(hb_font(font), g, &e)) {
      asc = float(e.y_bearing) * s;
      desc = -float(e.y_bearing + e.height) * s;
    } else {
      asc = desc = 0;
    }
  }

  // The highest and lowest ink of a box, y downwards from its baseline;
  // none when it draws nothing.
  std::optional<std::pair<float, float>> ink_span(const Box& b) const {
    std::optional<std::pair<float, float>> span;
    auto cover = [&](float top, float bottom) {
      // Written as a negated comparison so that NaN is skipped too. Empty glyphs such as spaces
      // have no height and add nothing, which keeps them from pulling the span to the baseline.
      if (!(bottom > top)) return;
      if (!span) span = {top, bottom};
      span->first = std::min(span->first, top);
      span->second = std::max(span->second, bottom);
    };
    for (const PlacedGlyph& g : b.glyphs) {
      float a, d;
      glyph_box_extents(g.glyph, g.scale, a, d, g.font);
      cover(g.y - a, g.y + d);
    }
    for (const PlacedRule& r : b.rules) cover(r.y, r.y + r.height);
    for (const PlacedStroke& k : b.strokes)
      cover(std::min(k.y0, k.y1) - k.thickness / 2, std::max(k.y0, k.y1) + k.thickness / 2);
    return span;
  }

  // Used by font_runs to keep a mark in the same run as the letter before it. A mark shaped in
  // another run, with another font, could not be positioned on its base.
  static bool is_combining_mark(char32_t c) {
    return (c >= 0x300 && c <= 0x36F) || (c >= 0x20D0 && c <= 0x20FF) || c == 0x3099 || c == 0x309A;
  }

  // The runs of text that one font draws: the math font where it has the
  // character (white space included), else the first text font that has
  // it. A run of a text font goes on through every character beyond ASCII
  // that it has, and a combining mark stays with its base's font, so that
  // a script's marks and clusters are shaped with their letters.
  std::vector<std::pair<uint32_t, std::string_view>> font_runs(std::string_view text) const {
    // The views point into text, so the runs are valid only as long as the caller's string. They
    // are contiguous and cover it in order, which the extension at the end of the loop relies on.
    std::vector<std::pair<uint32_t, std::string_view>> runs;
    for (size_t p = 0; p < text.size();) {
      size_t len = 0;
      const char32_t cp = base::decode_utf8(text, p, &len);
      // At least one byte is consumed even if the decoder reports a length of 0, so the loop
      // always ends.
      len = std::max<size_t>(len, 1);
      hb_codepoint_t g = 0;
      uint32_t font = 0;
      // Only marks and characters beyond ASCII try the previous run's font first. An ASCII letter
      // or space after a run in a text font is looked up in the math font again, so digits and
      // Latin letters keep the look of the formula.
      const bool joins = !runs.empty() && (is_combining_mark(cp) || (runs.back().first != 0 && cp >= 0x80));
      if (joins && hb_font_get_nominal_glyph(hb_font(runs.back().first), cp, &g))
        font = runs.back().first;
      else if (!hb_font_get_nominal_glyph(impl_.font, cp, &g))
        for (size_t k = 0; k < text_fonts_.size(); ++k)
          if (hb_font_get_nominal_glyph(text_fonts_[k].impl->font, cp, &g)) {
            font = uint32_t(k + 1);
            break;
          }
      if (runs.empty() || runs.back().first != font)
        runs.emplace_back(font, text.substr(p, len));
      else
        runs.back().second = text.substr(p - runs.back().second.size(), runs.back().second.size() + len);
      p += len;
    }
    return runs;
  }

  // Runs of text side by side, each shaped with its own font.
  Box shaped_runs(const std::vector<std::pair<uint32_t, std::string_view>>& runs, const Style& st) {
    // Positions add up across runs through x, so the runs form one line in the order given. Each
    // run has its own scale, because fonts may differ in units per em and would otherwise come out
    // at different sizes.
    Box b;
    float x = 0;
    bool first = true;
    for (const auto& [font, run] : runs) {
      hb_font_t* hb = hb_font(font);
      const float s = size(st) / float(font == 0 ? impl_.upem : text_fonts_[font - 1].impl->upem);
      hb_buffer_t* buf = hb_buffer_create();
      hb_buffer_add_utf8(buf, run.data(), int(run.size()), 0, int(run.size()));
      // Script, direction and language come from the run's own characters, so nothing has to be
      // known about the text beforehand.
      hb_buffer_guess_segment_properties(buf);
      hb_shape(hb, buf, nullptr, 0);
      unsigned n = 0;
      hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
      hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
      for (unsigned i = 0; i < n; ++i) {
        const float gx = x + float(pos[i].x_offset) * s, gy = -float(pos[i].y_offset) * s;
        // After shaping, the codepoint field holds a glyph index and no longer a character.
        // HarfBuzz offsets point up and the layout's y points down, hence the negated y_offset.
        b.glyphs.push_back({info[i].codepoint, gx, gy, s, font});
        float a, d;
        glyph_box_extents(info[i].codepoint, s, a, d, font);
        // The first glyph sets the extents outright instead of being compared with the initial 0.
        // For a macron with ink from 500 to 600 units above the baseline, ink_low therefore comes
        // out as +500, which underover() needs to set the mark close to its base.
        b.ascent = first ? a - gy : std::max(b.ascent, a - gy);
        b.descent = first ? d + gy : std::max(b.descent, d + gy);
        b.ink_low = first ? -(d + gy) : std::min(b.ink_low, -(d + gy));
        first = false;
        x += float(pos[i].x_advance) * s;
      }
      hb_buffer_destroy(buf);
    }
    b.width = x;
    // Only ascent and descent are brought back to the baseline here; ink_low keeps the true lowest
    // ink.
    b.ascent = std::max(b.ascent, 0.f);
    b.descent = std::max(b.descent, 0.f);
    return b;
  }

  // Shaped text at a style's size.
  Box text_box(const std::string& text, const Style& st) {
    // Without text fonts the whole text is one run of the math font, and the search per character
    // is skipped.
    Box b = text_fonts_.empty() ? shaped_runs({{0, text}}, st) : shaped_runs(font_runs(text), st);
    // The MATH table describes only glyphs of the math font, so italic correction and accent
    // attachment are read just for a single glyph of that font. Longer text and glyphs from a text
    // font leave single_glyph false and are treated as plain boxes when scripts are attached.
    if (b.glyphs.size() == 1 && b.glyphs[0].font == 0) {
      const uint32_t g = b.glyphs[0].glyph;
      const float s = b.glyphs[0].scale;
      b.single_glyph = true;
      b.italic = float(hb_ot_math_get_glyph_italics_correction(impl_.font, g)) * s;
      b.accent_x = float(hb_ot_math_get_glyph_top_accent_attachment(impl_.font, g)) * s;
      hb_glyph_extents_t e{};
      if (hb_font_get_glyph_extents(impl_.font, g, &e))
        b.ink_center_x = b.glyphs[0].x + (float(e.x_bearing) + float(e.width) / 2) * s;
    }
    return b;
  }

  static std::u32string decode(const std::string& s) {
    std::u32string out;
    for (size_t p = 0; p < s.size();) {
      size_t len = 0;
      out += base::decode_utf8(s, p, &len);
      p += std::max<size_t>(len, 1);
    }
    return out;
  }

  // Letters and digits of a mathvariant, in the Mathematical Alphanumeric
  // Symbols block; characters outside the mapped ranges are kept.
  static char32_t map_variant(char32_t c, std::string_view v) {
    bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z', digit = c >= '0' && c <= '9';
    // The alphabets here run capitals first, then small letters, so one index from 0 to 51 covers
    // both: "A" is 0, "Z" is 25, "a" is 26. In bold, "b" becomes 0x1D400 + 27. An index of -1
    // marks anything that is not a Latin letter.
    int li = upper ? int(c - 'A') : lower ? int(c - 'a') + 26 : -1;
    auto latin = [&](char32_t start) -> char32_t { return li >= 0 ? start + char32_t(li) : c; };
    // Greek keeps its order, so an offset suffices: β (0x3B2) in italic becomes 0x1D6FC + 1. The
    // symbols in the switch lie elsewhere in Unicode but follow the 25 small letters in the block,
    // at offsets from 25 up.
    auto greek = [&](char32_t upper_start, char32_t lower_start) -> char32_t {
      if (c >= 0x391 && c <= 0x3A9) return upper_start + (c - 0x391);
      if (c >= 0x3B1 && c <= 0x3C9) return lower_start + (c - 0x3B1);
      switch (c) {
        case 0x3F5:
          return lower_start + 26;  // ϵ
        case 0x3D1:
          return lower_start + 27;  // ϑ
        case 0x3D5:
          return lower_start + 29;  // ϕ
        case 0x3F1:
          return lower_start + 30;  // ϱ
        case 0x3D6:
          return lower_start + 31;  // ϖ
        case 0x2202:
          return lower_start + 25;  // ∂
      }
      return c;
    };
    if (v == "italic") {
      // Unicode left the slot for italic h empty, since the Planck constant sign already existed;
      // plain arithmetic would land on an unassigned code point. The exceptions for double-struck,
      // script and fraktur below are there for the same reason.
      if (c == 'h') return 0x210E;
      if (li >= 0) return latin(0x1D434);
      return greek(0x1D6E2, 0x1D6FC);
    }
    if (v == "bold") {
      if (digit) return 0x1D7CE + (c - '0');
      if (li >= 0) return latin(0x1D400);
      return greek(0x1D6A8, 0x1D6C2);
    }
    if (v == "bold-italic") {
      if (li >= 0) return latin(0x1D468);
      return greek(0x1D71C, 0x1D736);
    }
    if (v == "double-struck") {
      if (digit) return 0x1D7D8 + (c - '0');
      switch (c) {
        case 'C':
          return 0x2102;
        case 'H':
          return 0x210D;
        case 'N':
          return 0x2115;
        case 'P':
          return 0x2119;
        case 'Q':
          return 0x211A;
        case 'R':
          return 0x211D;
        case 'Z':
          return 0x2124;
      }
      return latin(0x1D538);
    }
    if (v == "script") {
      switch (c) {
        case 'B':
          return 0x212C;
        case 'E':
          return 0x2130;
        case 'F':
          return 0x2131;
        case 'H':
          return 0x210B;
        case 'I':
          return 0x2110;
        case 'L':
          return 0x2112;
        case 'M':
          return 0x2133;
        case 'R':
          return 0x211B;
        case 'e':
          return 0x212F;
        case 'g':
          return 0x210A;
        case 'o':
          return 0x2134;
      }
      return latin(0x1D49C);
    }
    if (v == "fraktur") {
      switch (c) {
        case 'C':
          return 0x212D;
        case 'H':
          return 0x210C;
        case 'I':
          return 0x2111;
        case 'R':
          return 0x211C;
        case 'Z':
          return 0x2128;
      }
      return latin(0x1D504);
    }
    if (v == "sans-serif") {
      if (digit) return 0x1D7E2 + (c - '0');
      return latin(0x1D5A0);
    }
    if (v == "monospace") {
      if (digit) return 0x1D7F6 + (c - '0');
      return latin(0x1D670);
    }
    // An unknown variant name leaves the character as it was.
    return c;
  }

  // Maps each character on its own and keeps the original wherever the math font lacks the styled
  // one. Text may therefore come out partly styled, but no character is replaced by a
  // missing-glyph shape because of its variant.
  std::string apply_variant(const std::string& text, std::string_view variant) {
    std::string out;
    for (char32_t ch : decode(text)) {
      char32_t m = map_variant(ch, variant);
      hb_codepoint_t g = 0;
      if (m != ch && !hb_font_get_nominal_glyph(impl_.font, m, &g)) m = ch;
      base::append_utf8(out, m);
    }
    return out;
  }

  // ---- Stretching ----

  // A glyph grown to at least `target` pixels along one direction; vertical
  // results stand on the baseline.
  Box stretch(uint32_t glyph, bool vertical, float target, const Style& st) {
    float s = unit(st);
    hb_direction_t dir = vertical ? HB_DIRECTION_BTT : HB_DIRECTION_LTR;
    hb_ot_math_glyph_variant_t variants[64];
    unsigned count = 64;
    unsigned total = hb_ot_math_get_glyph_variants(impl_.font, glyph, dir, 0, &count, variants);
    (void)total;
    // The loop takes the first variant that is long enough. If none is, best ends as the last one
    // offered and found stays false; with no variants at all it remains the plain glyph. Either
    // way there is something to draw when the font has no assembly.
    uint32_t best = glyph;
    bool found = false;
    for (unsigned i = 0; i < count; ++i) {
      best = variants[i].glyph;
      if (float(variants[i].advance) * s >= target) {
        found = true;
        break;
      }
    }
    auto single = [&](uint32_t g) {
      Box b;
      b.glyphs.push_back({g, 0, 0, s});
      b.width = float(hb_font_get_glyph_h_advance(impl_.font, g)) * s;
      glyph_box_extents(g, s, b.ascent, b.descent);
      b.ink_low = -b.descent;
      b.single_glyph = true;
      b.italic = float(hb_ot_math_get_glyph_italics_correction(impl_.font, g)) * s;
      b.accent_x = float(hb_ot_math_get_glyph_top_accent_attachment(impl_.font, g)) * s;
      // A glyph with ascent 7 and descent 2 is raised by 2, giving ascent 9 and descent 0. Callers
      // can then read the total height from ascent alone and choose the final position themselves.
      if (vertical) {  // stand on the baseline
        float d = b.descent;
        b.glyphs[0].y = -d;
        b.ascent += d;
        b.descent = 0;
      } else {
        b.glyphs[0].x = 0;
      }
      return b;
    };
    if (found) return single(best);
    hb_ot_math_glyph_part_t parts[32];
    unsigned part_count = 32;
    hb_position_t italic = 0;
    hb_ot_math_get_glyph_assembly(impl_.font, glyph, dir, 0, &part_count, parts, &italic);
    // Without an assembly, the largest variant is used although it is shorter than the target.
    // stretch() may therefore return less than was asked for, and callers work from the size they
    // get.
    if (part_count == 0 || part_count > 32) return single(best);
    float overlap_min = float(hb_ot_math_get_min_connector_overlap(impl_.font, dir)) * s;
    // Fewest repeats of the extenders that reach the target.
    unsigned fixed = 0, extenders = 0;
    float fixed_len = 0, ext_len = 0;
    for (unsigned i = 0; i < part_count; ++i) {
      if (parts[i].flags & HB_OT_MATH_GLYPH_PART_FLAG_EXTENDER) {
        ++extenders;
        ext_len += float(parts[i].full_advance) * s;
      } else {
        ++fixed;
        fixed_len += float(parts[i].full_advance) * s;
      }
    }
    // Repeats count whole sets of extenders. Three fixed parts of 30 px in total, two extenders of
    // 10 px each and a minimum overlap of 1 px give 28 px with no repeat, 46 with one and 64 with
    // two, so a target of 60 takes two. An assembly without extenders is built just once.
    size_t repeats = 1;
    if (extenders > 0) {
      repeats = 0;
      while (true) {
        size_t n = fixed + repeats * extenders;
        float len = fixed_len + float(repeats) * ext_len - float(n > 0 ? n - 1 : 0) * overlap_min;
        // The glyph limit also ends the loop for parts whose advance is no larger than the
        // overlap, where more repeats would never reach the target.
        if (len >= target || n + extenders > mathml_limits.max_assembly_glyphs) break;
        ++repeats;
      }
    }
    // Holds pointers into the local parts array. Each extender's repeats stand next to each other
    // at its place in the order, which is why a joint between two equal pointers below means an
    // extender meeting itself.
    std::vector<const hb_ot_math_glyph_part_t*> seq;
    for (unsigned i = 0; i < part_count; ++i) {
      bool ext = parts[i].flags & HB_OT_MATH_GLYPH_PART_FLAG_EXTENDER;
      for (size_t r = 0; r < (ext ? repeats : 1); ++r) seq.push_back(&parts[i]);
    }
    if (seq.empty()) return single(best);
    float sum = 0;
    // Starts larger than any real connector and shrinks to the tightest joint, since one overlap
    // is used for the whole assembly and must fit everywhere.
    float max_overlap = 1e30f;
    for (size_t i = 0; i < seq.size(); ++i) {
      sum += float(seq[i]->full_advance) * s;
      if (i + 1 == seq.size()) continue;
      // A repeated extender joins itself: some fonts give it a connector at
      // one end only, which would forbid any overlap between the repeats
      // and leave the assembly a few coarse lengths.
      const hb_position_t joint =
          seq[i] == seq[i + 1] ? std::max(seq[i]->end_connector_length, seq[i]->start_connector_length)
                               : std::min(seq[i]->end_connector_length, seq[i + 1]->start_connector_length);
      max_overlap = std::min(max_overlap, float(joint) * s);
    }
    float overlap = overlap_min;
    if (seq.size() > 1) {
      // The excess length is spread evenly over the joints: 70 px of parts for a target of 60 with
      // seven parts gives 10 / 6, about 1.67 px each. The result stays within what the connectors
      // allow, so the assembly can still end up longer than the target. Taking the larger value as
      // upper bound keeps the range valid for std::clamp when a connector is shorter than the
      // minimum overlap.
      overlap = (sum - target) / float(seq.size() - 1);
      overlap = std::clamp(overlap, overlap_min, std::max(overlap_min, max_overlap));
    }
    Box b;
    float p = 0;
    for (size_t i = 0; i < seq.size(); ++i) {
      uint32_t g = seq[i]->glyph;
      float a, d;
      glyph_box_extents(g, s, a, d);
      float adv = float(seq[i]->full_advance) * s;
      if (vertical) {
        // Part i's bottom at p: its glyph origin sits so its extent starts at p.
        b.glyphs.push_back({g, 0, -(p + d), s});
        b.width = std::max(b.width, float(hb_font_get_glyph_h_advance(impl_.font, g)) * s);
      } else {
        b.glyphs.push_back({g, p, 0, s});
        b.ascent = std::max(b.ascent, a);
        b.descent = std::max(b.descent, d);
        b.ink_low = i == 0 ? -d : std::min(b.ink_low, -d);
      }
      // The last part contributes its full advance, because nothing overlaps it; p then equals the
      // length of the whole assembly.
      p += adv - (i + 1 < seq.size() ? overlap : 0);
    }
    if (vertical) {
      b.ascent = p;
      b.descent = 0;
      b.italic = float(italic) * s;
    } else {
      b.width = p;
    }
    return b;
  }

  // ---- Elements ----

  Box node(uint32_t index, Style st, Form form) {
    // Dispatches on the tag and calls back into node() through row(), frac() and the others for
    // the children. The form matters only to mo and to semantics, which passes it on; other
    // elements ignore it.
    const MathNode& n = f_.nodes[index];
    const std::string& tag = n.tag;
    Box b;
    if (tag == "mi" || tag == "mn" || tag == "mtext" || tag == "ms") {
      std::string text = n.text;
      std::string variant;
      // An explicit mathvariant wins. Otherwise an mi of a single character turns italic, so "x"
      // slants while "sin" stays upright. Characters are counted after decoding, since one Greek
      // letter takes several bytes.
      if (auto v = n.attribute("mathvariant"))
        variant = *v;
      else if (tag == "mi" && decode(text).size() == 1)
        variant = "italic";
      if (!variant.empty() && variant != "normal") text = apply_variant(text, variant);
      if (tag == "ms") text = "\"" + text + "\"";
      b = text_box(text, st);
      // Only an italic identifier keeps its italic correction. Digits, upright letters and text
      // have it cleared, so a superscript follows directly after their advance.
      if (tag != "mi" || variant != "italic") b.italic = 0 * b.italic;
    } else if (tag == "mo") {
      b = mo(n, st, form);
      // A delimiter of one fixed size (\big and its kind) takes it wherever
      // it stands, scripts included, centred on the axis as TeX centres it.
      const std::string* min = n.attribute("minsize");
      const std::string* max = n.attribute("maxsize");
      // The extents passed are the axis height above and its negative below, so a symmetric
      // operator asks for a size of 0 and minsize alone decides. The node index has to be set
      // first, because the attributes are read through it. Clearing stretch_v stops row() from
      // stretching the operator again and makes it count towards the height of the row.
      if (b.stretch_v && min && max && *min == *max) {
        b.node = index;
        const float ax = axis(st);
        stretch_vertical(b, ax, -ax, st);
        b.stretch_v = false;
      }
    } else if (tag == "mspace") {
      // Width may be negative and then pulls the following content back; height and depth are held
      // at 0 or more.
      if (auto w = n.attribute("width")) b.width = length(*w, st, 0);
      if (auto h = n.attribute("height")) b.ascent = std::max(0.f, length(*h, st, 0));
      if (auto d = n.attribute("depth")) b.descent = std::max(0.f, length(*d, st, 0));
    } else if (tag == "mfrac") {
      // A fraction needs exactly two children. With any other number the children are laid out
      // side by side, so malformed input still shows its content.
      b = n.children.size() == 2 ? frac(n, st) : row(n.children, st);
    } else if (tag == "msqrt") {
      // Content under a root is cramped, which later selects the lower superscript shift for
      // scripts inside it.
      Box body = row(n.children, Style{st.display, st.scriptlevel, true});
      b = radical(std::move(body), nullptr, st);
    } else if (tag == "mroot") {
      if (n.children.size() == 2) {
        Box body = node(n.children[0], Style{st.display, st.scriptlevel, true}, Infix);
        // The degree of a root is set two script levels down and never in display style.
        Box index_box = node(n.children[1], Style{false, st.scriptlevel + 2, true}, Infix);
        b = radical(std::move(body), &index_box, st);
      } else {
        b = row(n.children, st);
      }
    } else if (tag == "msub" || tag == "msup" || tag == "msubsup") {
      b = scripts(n, st);
    } else if (tag == "munder" || tag == "mover" || tag == "munderover") {
      b = underover(n, st);
    } else if (tag == "mtable") {
      b = table(n, st);
    } else if (tag == "mstyle") {
      Style inner = st;
      apply_style_attributes(n, inner);
      b = row(n.children, inner);
    } else if (tag == "mphantom") {
      b = row(n.children, st);
      // Only the drawing is removed; width, ascent and descent stay, so the phantom takes the same
      // room as its visible content.
      b.glyphs.clear();
      b.rules.clear();
      b.strokes.clear();
    } else if (tag == "menclose") {
      b = enclose(n, st);
    } else if (tag == "mmultiscripts") {
      b = multiscripts(n, st);
    } else if (tag == "semantics") {
      // Only the first child is laid out, and it receives the element's own form, so an operator
      // inside semantics is spaced as if it stood there directly.
      if (!n.children.empty()) b = node(n.children[0], st, form);
    } else if (tag == "annotation" || tag == "annotation-xml") {
    } else {
      b = row(n.children, st);
      // A row of one embellished operator stays an operator.
    }
    b.node = index;
    return b;
  }

  Box mo(const MathNode& n, const Style& st, Form form) {
    // An explicit form overrides the position found by row(). Any value besides "prefix" and
    // "postfix" is taken as infix.
    if (auto f = n.attribute("form")) form = *f == "prefix" ? Prefix : *f == "postfix" ? Postfix : Infix;
    bool found = false;
    OpEntry e = lookup_op(n.text, form, &found);
    // Changes the flag only for exactly "true" or "false"; other values leave the dictionary's
    // choice in place. The edit is made on a local copy of the entry, so the shared table stays as
    // it is.
    auto flag = [&](const char* name, unsigned bit) {
      if (auto v = n.attribute(name)) {
        if (*v == "true")
          e.flags |= bit;
        else if (*v == "false")
          e.flags &= ~bit;
      }
    };
    flag("stretchy", Stretchy);
    flag("symmetric", Symmetric);
    flag("largeop", LargeOp);
    flag("movablelimits", MovableLimits);
    flag("accent", Accent);
    float em = size(st);
    // In scripts only thin spaces remain, as in TeX.
    int l18 = e.lspace, r18 = e.rspace;
    // Relations (5) and binary operators (4) lose their space in scripts, while the 3 after a
    // comma stays. The attributes are applied afterwards, so an explicit lspace or rspace counts
    // at every script level.
    if (st.scriptlevel > 0) {
      if (l18 > 3) l18 = 0;
      if (r18 > 3) r18 = 0;
    }
    float lspace = float(l18) * em / 18.f, rspace = float(r18) * em / 18.f;
    if (auto v = n.attribute("lspace")) lspace = length(*v, st, lspace);
    if (auto v = n.attribute("rspace")) rspace = length(*v, st, rspace);
    Box b;
    auto cps = decode(n.text);
    std::string text = n.text;
    // A stretchy macron is an overline, drawn as a rule; keep it.
    bool overline = cps.size() == 1 && cps[0] == 0xAF && (e.flags & Stretchy);
    if (accent_context_ && cps.size() == 1 && !overline) {
      char32_t m = combining_accent(cps[0]);
      hb_codepoint_t g = 0;
      // The mark is taken only if the math font has a glyph for it; otherwise the spacing accent
      // is drawn. Both text and cps change together, because the choice of stretch direction below
      // looks at cps while op_text is taken from text.
      if (m && hb_font_get_nominal_glyph(impl_.font, m, &g)) {
        text.clear();
        base::append_utf8(text, m);
        cps[0] = m;
      }
    }
    if ((e.flags & LargeOp) && st.display && cps.size() == 1) {
      hb_codepoint_t g = 0;
      hb_font_get_nominal_glyph(impl_.font, cps[0], &g);
      float min_h = c(HB_OT_MATH_CONSTANT_DISPLAY_OPERATOR_MIN_HEIGHT, st);
      b = stretch(g, true, min_h, st);
      // Centre on the axis.
      float shift = (b.ascent - b.descent) / 2 - axis(st);
      // With an ascent of 30, no descent and an axis at 5, the shift is 10: the glyph moves down,
      // leaving 20 above and 10 below the baseline, so its middle is 5 above it. The box's extents
      // move along with the glyphs.
      for (auto& gl : b.glyphs) gl.y += shift;
      b.ascent -= shift;
      b.descent += shift;
    } else {
      b = text_box(text, st);
      if (cps.size() == 1 && is_vertical_bar(cps[0])) bar_as_tall_as_parenthesis(b, st);
      // A big operator outside display style keeps its normal size but is centred on the axis in
      // the same way.
      if (e.flags & LargeOp) {
        float shift = (b.ascent - b.descent) / 2 - axis(st);
        for (auto& gl : b.glyphs) gl.y += shift;
        b.ascent -= shift;
        b.descent += shift;
      }
    }
    b.is_op = true;
    b.op_text = text;
    b.op = e;
    b.lspace = lspace;
    b.rspace = rspace;
    b.largeop = e.flags & LargeOp;
    // An advance of 20 with ink ending at 23 gives a correction of 3 and a width of 23.
    // attach_scripts then sets the superscript at 23 and moves the subscript back to 20, under the
    // slant.
    if (b.largeop && b.glyphs.size() == 1 && b.glyphs[0].font == 0 && b.italic == 0) {
      // A font without italic corrections for big operators: count the ink
      // overhang as the correction, inside the advance.
      hb_glyph_extents_t ext{};
      if (hb_font_get_glyph_extents(impl_.font, b.glyphs[0].glyph, &ext)) {
        float right = b.glyphs[0].x + float(ext.x_bearing + ext.width) * b.glyphs[0].scale;
        if (right > b.width) {
          b.italic = right - b.width;
          b.width = right;
        }
      }
    }
    b.movablelimits = e.flags & MovableLimits;
    b.accent = e.flags & Accent;
    // Only marks the direction here; the size needed is not known yet. row() later stretches
    // vertical operators to their neighbours, and underover() widens horizontal ones to the width
    // of the stack.
    if ((e.flags & Stretchy) && cps.size() == 1) {
      if (stretches_horizontally(cps[0]))
        b.stretch_h = true;
      else
        b.stretch_v = true;
    }
    return b;
  }

  static bool is_vertical_bar(char32_t c) { return c == '|' || c == 0x2016 || c == 0x2223 || c == 0x2225; }

  // In TeX a bar spans the height and depth of a parenthesis; some math
  // fonts draw U+007C as a text bar standing on the baseline, which then
  // looks short beside the letters it encloses. Such a bar is grown (by its
  // variants or assembly) to the parenthesis' extent and centred on it.
  void bar_as_tall_as_parenthesis(Box& b, const Style& st) {
    if (b.glyphs.size() != 1) return;
    hb_codepoint_t paren = 0;
    if (!hb_font_get_nominal_glyph(impl_.font, '(', &paren)) return;
    float pa = 0, pd = 0;
    glyph_box_extents(paren, unit(st), pa, pd);
    const float target = pa + pd;
    // Growth of less than a hundredth of the font size is not worth a new glyph, so a bar about as
    // tall as the parenthesis stays unchanged. The early exits in this method all leave the box as
    // text_box() made it.
    if (!(target > b.ascent + b.descent + 0.01f * size(st))) return;
    Box s = stretch(b.glyphs[0].glyph, true, target, st);
    const float h = s.ascent;  // stands on the baseline
    if (!(h > b.ascent + b.descent)) return;
    // For a parenthesis reaching 15 up and 5 down and a grown bar of height 20, the bottom lies at
    // 5 - 10 = -5, so the bar also reaches 15 up and 5 down. A taller variant sticks out equally
    // at both ends.
    const float bottom = (pa - pd) / 2 - h / 2;  // upwards from the baseline
    for (auto& g : s.glyphs) g.y -= bottom;
    b.glyphs = std::move(s.glyphs);
    b.width = std::max(b.width, s.width);
    b.ascent = bottom + h;
    b.descent = -bottom;
    // Scripts on the grown bar should follow its real height, as for any box, and not the shifts
    // meant for a single letter.
    b.single_glyph = false;
  }

  // TeX's rule for delimiters around a formula: with the formula reaching y
  // = 2 max(height - axis, depth + axis), the delimiter must be at least
  // \delimiterfactor/1000 of y (901) and at least y - \delimitershortfall
  // (5pt at 10pt, half an em).
  float delimiter_size(float y, const Style& st) const { return std::max(y * 0.901f, y - 0.5f * size(st)); }

  // Re-lays a vertical stretchy operator to cover `asc` above and `desc`
  // below the baseline.
  void stretch_vertical(Box& b, float asc, float desc, const Style& st) {
    const MathNode& n = f_.nodes[b.node];
    auto cps = decode(b.op_text);
    // Only a single character that the math font has can be stretched. In other cases the box is
    // left at its natural size.
    if (cps.size() != 1) return;
    hb_codepoint_t g = 0;
    if (!hb_font_get_nominal_glyph(impl_.font, cps[0], &g)) return;
    float ax = axis(st);
    bool symmetric = b.op.flags & Symmetric;
    if (auto v = n.attribute("symmetric")) symmetric = *v == "true";
    // With the content reaching 30 up and 10 down, an axis at 5 and a 20 px font, the larger side
    // is 25, so y is 50 and the target is max(45.05, 40) = 45.05. Without symmetry the operator
    // covers just the 40 px of the content, wherever the axis lies.
    float target = symmetric ? delimiter_size(2 * std::max(asc - ax, desc + ax), st) : asc + desc;
    float natural = b.ascent + b.descent;
    float em = size(st);
    if (auto v = n.attribute("minsize")) {
      // A bare number is a multiple of the operator's natural height, so "2" on a 12 px
      // parenthesis asks for 24 px, while "2em" is a length.
      float m = is_unitless(*v) ? std::strtof(v->c_str(), nullptr) * natural : length(*v, st, 0);
      target = std::max(target, m);
    }
    if (auto v = n.attribute("maxsize")) {
      float m = is_unitless(*v) ? std::strtof(v->c_str(), nullptr) * natural : length(*v, st, 1e9f);
      // Applied after the minimum, so maxsize wins if the two contradict each other.
      target = std::min(target, m);
    }
    (void)em;
    // Stretching never shrinks: an operator already tall enough keeps its original glyph.
    if (!(target > natural)) return;
    Box s = stretch(g, true, target, st);
    float h = s.ascent;  // stands on the baseline
    float shift;         // how far up the bottom goes
    // A symmetric operator is centred on the axis: height 50 with the axis at 5 puts the bottom 20
    // below the baseline and the top 30 above. Otherwise any surplus over the target range is
    // split between both ends.
    if (symmetric)
      shift = ax - h / 2;
    else
      shift = -desc + (asc + desc - h) / 2;
    for (auto& gl : s.glyphs) gl.y -= shift;
    s.ascent = h + shift;
    s.descent = -shift;
    // The new box from stretch() knows nothing of the operator, so spacing, text and dictionary
    // data are carried over by hand. stretch_v stays at its default of false, marking the operator
    // as settled.
    s.is_op = true;
    s.op_text = b.op_text;
    s.op = b.op;
    s.lspace = b.lspace;
    s.rspace = b.rspace;
    s.node = b.node;
    b = std::move(s);
  }

  static bool is_unitless(const std::string& v) {
    // True only when a number uses up the whole string: "1.2" passes, while "1.2em", "1.2 " and
    // the empty string do not.
    char* end = nullptr;
    std::strtof(v.c_str(), &end);
    return end != v.c_str() && *end == 0;
  }

  Box row(const std::vector<uint32_t>& children, const Style& st) {
    std::vector<Box> boxes;
    boxes.reserve(children.size());
    size_t count = 0;
    for (uint32_t ch : children)
      if (f_.nodes[ch].tag != "annotation") ++count;
    size_t i = 0;
    for (uint32_t ch : children) {
      Form form = Infix;
      // The position gives the default form: the first of several children is prefix, the last
      // postfix, the others infix. A leading "−" thus becomes a sign without spacing. A lone child
      // is infix.
      if (count > 1) form = i == 0 ? Prefix : i + 1 == count ? Postfix : Infix;
      boxes.push_back(node(ch, st, form));
      ++i;
    }
    // Height is measured over the children that are not waiting to stretch, so a fence is sized by
    // what it encloses and its own glyph does not count.
    float asc = 0, desc = 0;
    bool any = false;
    for (auto& b : boxes)
      if (!b.stretch_v) {
        asc = std::max(asc, b.ascent);
        desc = std::max(desc, b.descent);
        any = true;
      }
    for (auto& b : boxes)
      if (b.stretch_v && (any || f_.nodes[b.node].attribute("minsize")))
        stretch_vertical(b, any ? asc : 0, any ? desc : 0, st);
    // A lone child is returned whole, with its operator data, stretch flags and italic correction,
    // so an mrow around one operator behaves like the operator itself in the enclosing row.
    if (boxes.size() == 1) {
      Box only = std::move(boxes[0]);
      return only;
    }
    Box out;
    float x = 0;
    for (size_t k = 0; k < boxes.size(); ++k) {
      Box& b = boxes[k];
      if (b.is_op) x += b.lspace;
      place(out, b, x, 0);
      x += b.width;
      if (b.is_op) x += b.rspace;
      out.ascent = std::max(out.ascent, b.ascent);
      out.descent = std::max(out.descent, b.descent);
      // Only the last child's italic correction is passed on, since scripts attached to the row
      // stand next to that child.
      if (k + 1 == boxes.size()) out.italic = b.italic;
    }
    // Negative spaces can take x below 0; the box then reports no width, while its contents stay
    // where they were placed.
    out.width = std::max(0.f, x);
    return out;
  }

  Box frac(const MathNode& n, const Style& st) {
    Style inner = st;
    // In display style the parts drop to text style at the same size; in any other style they also
    // go down one script level. Nested fractions therefore shrink only from the second level on.
    if (st.display)
      inner.display = false;
    else
      ++inner.scriptlevel;
    Box num = node(n.children[0], inner, Infix);
    Style den_style = inner;
    den_style.cramped = true;
    Box den = node(n.children[1], den_style, Infix);
    float t = c(HB_OT_MATH_CONSTANT_FRACTION_RULE_THICKNESS, st);
    // A percentage refers to the font's own thickness. A thickness of 0 selects the branch for
    // stacks without a rule, the form used for binomials.
    if (auto v = n.attribute("linethickness")) t = std::max(0.f, length(*v, st, t));
    float ax = axis(st);
    float up, down;
    if (t > 0) {
      float gap_num, gap_den;
      if (st.display) {
        up = c(HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_DISPLAY_STYLE_SHIFT_UP, st);
        down = c(HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_DISPLAY_STYLE_SHIFT_DOWN, st);
        gap_num = c(HB_OT_MATH_CONSTANT_FRACTION_NUM_DISPLAY_STYLE_GAP_MIN, st);
        gap_den = c(HB_OT_MATH_CONSTANT_FRACTION_DENOM_DISPLAY_STYLE_GAP_MIN, st);
      } else {
        up = c(HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_SHIFT_UP, st);
        down = c(HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_SHIFT_DOWN, st);
        gap_num = c(HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_GAP_MIN, st);
        gap_den = c(HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_GAP_MIN, st);
      }
      // The font's shift is a minimum that grows until the gap to the rule is kept. With an axis
      // at 5, a 1 px rule, a gap of 2 and a numerator descent of 3, up is at least 5 + 0.5 + 2 + 3
      // = 10.5. The denominator mirrors this, with the axis subtracted because it lies above the
      // baseline.
      up = std::max(up, ax + t / 2 + gap_num + num.descent);
      down = std::max(down, den.ascent + gap_den + t / 2 - ax);
    } else {
      // In text style TeX shifts a stack no further than a fraction (num2 and
      // denom2); some fonts' stack shifts are far larger, which made \binom in
      // a line of text as tall as a displayed one.
      float gap;
      if (st.display) {
        up = c(HB_OT_MATH_CONSTANT_STACK_TOP_DISPLAY_STYLE_SHIFT_UP, st);
        down = c(HB_OT_MATH_CONSTANT_STACK_BOTTOM_DISPLAY_STYLE_SHIFT_DOWN, st);
        gap = c(HB_OT_MATH_CONSTANT_STACK_DISPLAY_STYLE_GAP_MIN, st);
      } else {
        up = std::min(c(HB_OT_MATH_CONSTANT_STACK_TOP_SHIFT_UP, st),
                      c(HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_SHIFT_UP, st));
        down = std::min(c(HB_OT_MATH_CONSTANT_STACK_BOTTOM_SHIFT_DOWN, st),
                        c(HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_SHIFT_DOWN, st));
        gap = c(HB_OT_MATH_CONSTANT_STACK_GAP_MIN, st);
      }
      // The clear space between the two parts. With up 8, a numerator descent of 2, a denominator
      // ascent of 9 and down 6, it is 6 - 3 = 3; if 5 is required, each part moves 1 further out.
      float actual = (up - num.descent) - (den.ascent - down);
      if (actual < gap) {
        up += (gap - actual) / 2;
        down += (gap - actual) / 2;
      }
    }
    // A little room on both sides, so the rule stands clear of neighbours.
    float pad = size(st) * 0.1f;
    Box b;
    b.width = std::max(num.width, den.width) + 2 * pad;
    place(b, num, (b.width - num.width) / 2, -up);
    place(b, den, (b.width - den.width) / 2, down);
    // The y of a rule is its top edge, so half the thickness is added to the axis height to centre
    // the rule on it.
    if (t > 0) b.rules.push_back({pad, -(ax + t / 2), b.width - 2 * pad, t});
    b.ascent = std::max(up + num.ascent, ax + t / 2);
    b.descent = std::max(down + den.descent, t / 2 - ax);
    return b;
  }

  Box radical(Box body, const Box* index, const Style& st) {
    float t = c(HB_OT_MATH_CONSTANT_RADICAL_RULE_THICKNESS, st);
    float gap = c(st.display ? HB_OT_MATH_CONSTANT_RADICAL_DISPLAY_STYLE_VERTICAL_GAP
                             : HB_OT_MATH_CONSTANT_RADICAL_VERTICAL_GAP,
                  st);
    float extra = c(HB_OT_MATH_CONSTANT_RADICAL_EXTRA_ASCENDER, st);
    hb_codepoint_t g = 0;
    hb_font_get_nominal_glyph(impl_.font, 0x221A, &g);
    // The sign must span the body, the gap and the rule. body is taken by value because the
    // callers hand over a box they no longer need; index may be null for a plain root.
    float target = body.ascent + body.descent + gap + t;
    Box rad = stretch(g, true, target, st);  // stands on the baseline
    float h = rad.ascent;
    // A sign taller than needed shares the surplus: for a target of 20 and a height of 24 the gap
    // grows by 2, and the other 2 hang below the body. The rule still meets the top of the sign,
    // because rad_bottom is derived from top.
    if (h > target) gap += (h - target) / 2;
    float top = body.ascent + gap + t;  // top of the rule
    float rad_bottom = top - h;
    Box b;
    float x = 0;
    float index_x = 0, index_shift = 0;
    if (index) {
      float before = c(HB_OT_MATH_CONSTANT_RADICAL_KERN_BEFORE_DEGREE, st);
      float after = c(HB_OT_MATH_CONSTANT_RADICAL_KERN_AFTER_DEGREE, st);
      float raise = float(konst(HB_OT_MATH_CONSTANT_RADICAL_DEGREE_BOTTOM_RAISE_PERCENT)) / 100.f;
      index_x = std::max(0.f, before);
      // The bottom of the degree is raised by a percentage of the sign's height, measured from the
      // sign's bottom; adding its descent turns that into a baseline. At 60% of a 25 px sign the
      // degree's lowest point is 15 px up.
      index_shift = rad_bottom + raise * h + index->descent;  // index baseline, upwards
      // A negative kern after the degree lets the sign slide under it. Clamping at 0 keeps the
      // sign inside the box when the kern exceeds the width of the degree.
      x = std::max(0.f, index_x + index->width + after);
      b.ascent = std::max(b.ascent, index_shift + index->ascent);
      b.descent = std::max(b.descent, index->descent - index_shift);
      place(b, *index, index_x, -index_shift);
    }
    place(b, rad, x, -rad_bottom);
    float bx = x + rad.width;
    b.rules.push_back({bx, -top, body.width, t});
    place(b, body, bx, 0);
    b.width = std::max(bx + body.width, index ? index_x + index->width : 0.f);
    b.ascent = std::max({b.ascent, top + extra, body.ascent});
    b.descent = std::max({b.descent, body.descent, -rad_bottom});
    return b;
  }

  Box scripts(const MathNode& n, const Style& st) {
    bool sub_only = n.tag == "msub", sup_only = n.tag == "msup";
    size_t want = n.tag == "msubsup" ? 3 : 2;
    // With the wrong number of children there is no telling base from scripts, so they are laid
    // out as a row.
    if (n.children.size() != want) return row(n.children, st);
    Box base = node(n.children[0], st, Infix);
    Style ss{false, st.scriptlevel + 1, st.cramped};
    Style sub_style = ss;
    sub_style.cramped = true;
    if (sup_only && is_primes(n.children[1])) {
      // Prime glyphs are drawn raised already: base size, on the baseline.
      Box prime = node(n.children[1], Style{false, st.scriptlevel, st.cramped}, Infix);
      Box b;
      place(b, base, 0, 0);
      place(b, prime, base.width + base.italic, 0);
      b.width = base.width + base.italic + prime.width;
      b.ascent = std::max(base.ascent, prime.ascent);
      b.descent = std::max(base.descent, prime.descent);
      return b;
    }
    if (n.tag == "msubsup" && is_primes(n.children[2])) {
      // Primes with a subscript ("C'_0"): the mark as above, the subscript
      // under it as it would sit alone.
      const float mark_x = base.width + base.italic;
      Box sub = node(n.children[1], sub_style, Infix);
      Box prime = node(n.children[2], Style{false, st.scriptlevel, st.cramped}, Infix);
      // The base is moved away here, so the position of the prime had to be computed from it
      // beforehand. Passing no superscript lets the subscript drop exactly as it would without the
      // prime.
      Box b = attach_scripts(std::move(base), &sub, nullptr, st);
      place(b, prime, mark_x, 0);
      b.width = std::max(b.width, mark_x + prime.width);
      b.ascent = std::max(b.ascent, prime.ascent);
      b.descent = std::max(b.descent, prime.descent);
      return b;
    }
    // The boxes live in these optionals while attach_scripts works on pointers to them; a null
    // pointer stands for a missing script.
    std::optional<Box> sub, sup;
    if (!sup_only) sub = node(n.children[1], sub_style, Infix);
    if (!sub_only) sup = node(n.children[sup_only ? 1 : 2], ss, Infix);
    return attach_scripts(std::move(base), sub ? &*sub : nullptr, sup ? &*sup : nullptr, st);
  }

  // True only for an mo made up entirely of prime characters, one or several. A superscript that
  // mixes a prime with something else goes the normal way, smaller and raised.
  bool is_primes(uint32_t index) const {
    const MathNode& n = f_.nodes[index];
    if (n.tag != "mo" || n.text.empty()) return false;
    for (char32_t c : decode(n.text))
      if (c != 0x2032 && c != 0x2033 && c != 0x2034 && c != 0x2057) return false;
    return true;
  }

  // menclose: the notations of MathML 3 that rules and strokes can draw.
  Box enclose(const MathNode& n, const Style& st) {
    Box body = row(n.children, st);
    std::vector<std::string> notes;
    {
      const std::string* v = n.attribute("notation");
      // A missing attribute means long division: a line at the left and one on top.
      std::string list = v ? *v : "longdiv";
      size_t i = 0;
      while (i < list.size()) {
        while (i < list.size() && list[i] == ' ') ++i;
        size_t j = i;
        while (j < list.size() && list[j] != ' ') ++j;
        if (j > i) notes.push_back(list.substr(i, j - i));
        i = j;
      }
    }
    auto has = [&](std::string_view name) {
      return std::find(notes.begin(), notes.end(), name) != notes.end();
    };
    // A radical takes over completely; notations listed beside it are not drawn.
    if (has("radical")) return radical(std::move(body), nullptr, st);
    float t = c(HB_OT_MATH_CONSTANT_OVERBAR_RULE_THICKNESS, st);
    if (!(t > 0)) t = size(st) * 0.05f;
    // Rules above and below a table stand on its rows' struts, as \hline's
    // do, without a gap.
    const bool table_rules = n.children.size() == 1 && f_.nodes[n.children[0]].tag == "mtable" &&
                             std::all_of(notes.begin(), notes.end(),
                                         [](const std::string& s) { return s == "top" || s == "bottom"; });
    const float gap = table_rules ? 0.f : std::max(3 * t, size(st) * 0.15f);
    const bool circle = has("circle");
    const bool all = has("box") || has("roundedbox");
    const bool left = all || has("left") || has("longdiv");
    const bool right = all || has("right") || has("actuarial") || has("madruwb");
    const bool top = all || has("top") || has("actuarial") || has("longdiv");
    const bool bottom = all || has("bottom") || has("madruwb");
    // Room for the ring of an ellipse through the body's corners.
    float cpad_x = 0, cpad_y = 0;
    if (circle) {
      // An ellipse through the corners of a rectangle has half axes √2 times its half sides. For a
      // body 40 wide with a gap of 3 and a line of 1, the padding is 23 * 0.414 + 3 + 1, about
      // 13.5, so the inner edge of the ring is about 32.5 from the centre, just where the padded
      // corner needs it.
      cpad_x = (body.width / 2 + gap) * (std::sqrt(2.f) - 1) + gap + t;
      cpad_y = ((body.ascent + body.descent) / 2 + gap) * (std::sqrt(2.f) - 1) + gap + t;
    }
    // Each side gets the larger of what its line and the ring need; a side without either gets
    // nothing, so a strike alone does not change the size.
    const float pl = std::max(left ? gap + t : 0.f, cpad_x), pr = std::max(right ? gap + t : 0.f, cpad_x);
    const float pt = std::max(top ? gap + t : 0.f, cpad_y), pb = std::max(bottom ? gap + t : 0.f, cpad_y);
    Box b;
    place(b, body, pl, 0);
    b.width = pl + body.width + pr;
    b.ascent = body.ascent + pt;
    b.descent = body.descent + pb;
    const float x0 = 0, x1 = b.width, y0 = -b.ascent, y1 = b.descent;
    if (left) b.rules.push_back({x0, y0, t, y1 - y0});
    if (right) b.rules.push_back({x1 - t, y0, t, y1 - y0});
    if (top) b.rules.push_back({x0, y0, x1 - x0, t});
    if (bottom) b.rules.push_back({x0, y1 - t, x1 - x0, t});
    // Strikes cover the body itself and not the padding around it, so they use these corners
    // instead of the outer ones above.
    const float bx0 = pl, bx1 = pl + body.width, by0 = -body.ascent, by1 = body.descent;
    if (has("horizontalstrike")) b.rules.push_back({bx0, -axis(st) - t / 2, body.width, t});
    if (has("verticalstrike")) b.rules.push_back({(bx0 + bx1) / 2 - t / 2, by0, t, by1 - by0});
    if (has("updiagonalstrike")) b.strokes.push_back({PlacedStroke::Line, bx0, by1, bx1, by0, t});
    if (has("downdiagonalstrike")) b.strokes.push_back({PlacedStroke::Line, bx0, by0, bx1, by1, t});
    if (circle)
      b.strokes.push_back({PlacedStroke::Ellipse, x0 + t / 2, y0 + t / 2, x1 - t / 2, y1 - t / 2, t});
    return b;
  }

  // mmultiscripts: base, pairs of post-scripts, then after mprescripts the
  // pairs of pre-scripts; `none` holds an empty place. One shift up and one
  // down serve every pair.
  Box multiscripts(const MathNode& n, const Style& st) {
    if (n.children.empty()) return Box{};
    Box base = node(n.children[0], st, Infix);
    Style ss{false, st.scriptlevel + 1, st.cramped};
    Style sub_style = ss;
    sub_style.cramped = true;
    struct Pair {
      std::optional<Box> sub, sup;
    };
    std::vector<Pair> post, pre;
    bool in_pre = false;
    std::vector<uint32_t> pending;
    auto script = [&](uint32_t i, const Style& s) -> std::optional<Box> {
      // An empty place returns no box at all instead of an empty one, so it takes no part in
      // computing the shifts.
      if (f_.nodes[i].tag == "none") return std::nullopt;
      return node(i, s, Infix);
    };
    auto flush = [&] {
      // Scripts come in pairs, the subscript first. A single one left at the end of a list has no
      // partner and is dropped.
      for (size_t k = 0; k + 1 < pending.size(); k += 2)
        (in_pre ? pre : post).push_back({script(pending[k], sub_style), script(pending[k + 1], ss)});
      pending.clear();
    };
    for (size_t k = 1; k < n.children.size(); ++k) {
      if (f_.nodes[n.children[k]].tag == "mprescripts") {
        // flush() files the collected pairs by the current value of in_pre, so the post-scripts
        // must be flushed before the flag changes.
        flush();
        in_pre = true;
        continue;
      }
      pending.push_back(n.children[k]);
    }
    flush();
    const bool glyph_base = base.single_glyph;
    // u is the rise of all superscripts and v the drop of all subscripts. Both only grow over the
    // pairs, so the most demanding script sets the line for the rest.
    float u = 0, v = 0;
    bool any_sup = false, any_sub = false;
    for (const auto* list : {&post, &pre})
      for (const Pair& p : *list) {
        if (p.sup) {
          any_sup = true;
          float up = c(st.cramped ? HB_OT_MATH_CONSTANT_SUPERSCRIPT_SHIFT_UP_CRAMPED
                                  : HB_OT_MATH_CONSTANT_SUPERSCRIPT_SHIFT_UP,
                       st);
          if (!glyph_base || base.largeop)
            up = std::max(up, base.ascent - c(HB_OT_MATH_CONSTANT_SUPERSCRIPT_BASELINE_DROP_MAX, st));
          u = std::max({u, up, c(HB_OT_MATH_CONSTANT_SUPERSCRIPT_BOTTOM_MIN, st) + p.sup->descent});
        }
        if (p.sub) {
          any_sub = true;
          float down = c(HB_OT_MATH_CONSTANT_SUBSCRIPT_SHIFT_DOWN, st);
          if (!glyph_base || base.largeop)
            down = std::max(down, base.descent + c(HB_OT_MATH_CONSTANT_SUBSCRIPT_BASELINE_DROP_MIN, st));
          v = std::max({v, down, p.sub->ascent - c(HB_OT_MATH_CONSTANT_SUBSCRIPT_TOP_MAX, st)});
        }
      }
    if (any_sup && any_sub)
      for (const auto* list : {&post, &pre})
        for (const Pair& p : *list) {
          if (!p.sub || !p.sup) continue;
          float gap = (u - p.sup->descent) - (p.sub->ascent - v);
          float min_gap = c(HB_OT_MATH_CONSTANT_SUB_SUPERSCRIPT_GAP_MIN, st);
          // Only the subscripts move to open the gap, and they do so for all pairs together; a
          // later pair sees the v already enlarged by an earlier one.
          if (gap < min_gap) v += min_gap - gap;
        }
    const float space = c(HB_OT_MATH_CONSTANT_SPACE_AFTER_SCRIPT, st);
    Box b;
    b.ascent = base.ascent;
    b.descent = base.descent;
    // Shift counts downwards, so superscripts are passed as -u and subscripts as v, and the
    // extents follow with the matching sign.
    auto put = [&](Box& s, float x, float shift) {
      place(b, s, x, shift);
      b.ascent = std::max(b.ascent, s.ascent - shift);
      b.descent = std::max(b.descent, s.descent + shift);
    };
    float x = 0;
    // Pre-scripts sit against the base: each pair right-aligned.
    for (Pair& p : pre) {
      const float w = std::max(p.sub ? p.sub->width : 0.f, p.sup ? p.sup->width : 0.f);
      x += space;
      if (p.sup) put(*p.sup, x + w - p.sup->width, -u);
      if (p.sub) put(*p.sub, x + w - p.sub->width, v);
      x += w;
    }
    const float base_x = x;
    place(b, base, base_x, 0);
    x += base.width;
    for (Pair& p : post) {
      const float sup_x = x + base.italic, sub_x = x;
      float end = x;
      if (p.sup) {
        put(*p.sup, sup_x, -u);
        end = std::max(end, sup_x + p.sup->width);
      }
      if (p.sub) {
        put(*p.sub, sub_x, v);
        end = std::max(end, sub_x + p.sub->width);
      }
      x = end + space;
      // The first superscript clears the slant of the base. Later pairs start from the end of the
      // previous pair, where that correction no longer applies.
      base.italic = 0;  // only the first pair tucks in
    }
    b.width = x;
    return b;
  }

  Box attach_scripts(Box base, Box* sub, Box* sup, const Style& st) {
    bool glyph_base = base.single_glyph;
    float u = 0, v = 0;
    // u starts at the font's shift and is raised where needed. On a box or big operator it follows
    // the top of the base, less a permitted drop, so the script of a tall fraction sits near its
    // upper corner. The last line keeps the bottom of a deep superscript above the font's minimum.
    if (sup) {
      u = c(st.cramped ? HB_OT_MATH_CONSTANT_SUPERSCRIPT_SHIFT_UP_CRAMPED
                       : HB_OT_MATH_CONSTANT_SUPERSCRIPT_SHIFT_UP,
            st);
      if (!glyph_base || base.largeop)
        u = std::max(u, base.ascent - c(HB_OT_MATH_CONSTANT_SUPERSCRIPT_BASELINE_DROP_MAX, st));
      u = std::max(u, c(HB_OT_MATH_CONSTANT_SUPERSCRIPT_BOTTOM_MIN, st) + sup->descent);
    }
    // The mirror image for the subscript: it follows the bottom of a tall base, and a high
    // subscript is lowered until its top stays under the font's limit.
    if (sub) {
      v = c(HB_OT_MATH_CONSTANT_SUBSCRIPT_SHIFT_DOWN, st);
      if (!glyph_base || base.largeop)
        v = std::max(v, base.descent + c(HB_OT_MATH_CONSTANT_SUBSCRIPT_BASELINE_DROP_MIN, st));
      v = std::max(v, sub->ascent - c(HB_OT_MATH_CONSTANT_SUBSCRIPT_TOP_MAX, st));
    }
    if (sub && sup) {
      float gap = (u - sup->descent) - (sub->ascent - v);
      float min_gap = c(HB_OT_MATH_CONSTANT_SUB_SUPERSCRIPT_GAP_MIN, st);
      // The subscript moves down first. With u 8, a superscript descent of 2, a subscript ascent
      // of 6 and v 3, the gap is 3; a minimum of 4 makes v 4. If the superscript's bottom may rise
      // to 8, both then go up by 2, to u 10 and v 2, which keeps the gap at 4.
      if (gap < min_gap) {
        v += min_gap - gap;
        float limit = c(HB_OT_MATH_CONSTANT_SUPERSCRIPT_BOTTOM_MAX_WITH_SUBSCRIPT, st);
        float delta = limit - (u - sup->descent);
        if (delta > 0) {
          u += delta;
          v -= delta;
        }
      }
    }
    float space = c(HB_OT_MATH_CONSTANT_SPACE_AFTER_SCRIPT, st);
    Box b;
    place(b, base, 0, 0);
    b.ascent = base.ascent;
    b.descent = base.descent;
    float w = base.width;
    float end = w;
    // Cut-in kerning at the base glyph's corners, from the MATH table.
    auto corner_kern = [&](hb_ot_math_kern_t corner, float height) {
      // Kerning values belong to one glyph of the math font, so other bases get none. The height
      // is passed in font units and the result scaled back with the same factor.
      if (!glyph_base || base.glyphs.size() != 1 || base.glyphs[0].font != 0) return 0.f;
      float s = base.glyphs[0].scale;
      return float(hb_ot_math_get_glyph_kerning(impl_.font, base.glyphs[0].glyph, corner,
                                                hb_position_t(height / s))) *
             s;
    };
    if (sup) {
      // A big operator's advance already reaches its top right; the italic
      // correction moves only the subscript in.
      float x =
          w + (base.largeop ? 0 : base.italic) + corner_kern(HB_OT_MATH_KERN_TOP_RIGHT, u - sup->descent);
      place(b, *sup, x, -u);
      b.ascent = std::max(b.ascent, u + sup->ascent);
      b.descent = std::max(b.descent, sup->descent - u);
      end = std::max(end, x + sup->width);
    }
    if (sub) {
      float x =
          w - (base.largeop ? base.italic : 0) + corner_kern(HB_OT_MATH_KERN_BOTTOM_RIGHT, sub->ascent - v);
      place(b, *sub, x, v);
      b.ascent = std::max(b.ascent, sub->ascent - v);
      b.descent = std::max(b.descent, v + sub->descent);
      end = std::max(end, x + sub->width);
    }
    // The width reaches to the end of the longer script plus the font's space, so that the next
    // element does not touch it.
    b.width = end + space;
    // A scripted operator stays an operator, so row() still puts its spacing around the whole.
    b.is_op = base.is_op;
    b.lspace = base.lspace;
    b.rspace = base.rspace;
    b.largeop = base.largeop;
    return b;
  }

  // The operator a box is the core of, if any (an mo, or an mrow/mstyle of
  // one, or the base of scripts).
  const MathNode* core_mo(uint32_t index) const {
    // Follows single-child rows and the bases of scripts down to an mo, and returns null if it
    // meets anything else, such as an mi. The bound on the steps ends the search even for very
    // deep nesting.
    for (int guard = 0; guard < 512; ++guard) {
      const MathNode& n = f_.nodes[index];
      if (n.tag == "mo") return &n;
      if ((n.tag == "mrow" || n.tag == "mstyle") && n.children.size() == 1) {
        index = n.children[0];
        continue;
      }
      if ((n.tag == "msub" || n.tag == "msup" || n.tag == "msubsup" || n.tag == "munder" ||
           n.tag == "mover" || n.tag == "munderover") &&
          !n.children.empty()) {
        index = n.children[0];
        continue;
      }
      return nullptr;
    }
    return nullptr;
  }

  bool is_accent(const MathNode& parent, uint32_t script, const char* attr) const {
    // Three sources in order of weight: the attribute on the parent, the accent attribute of the
    // script's core operator, and the dictionary entry, looked up as postfix because accents are
    // listed in that form. A script without a core operator is no accent unless the parent says
    // so.
    if (auto v = parent.attribute(attr)) return *v == "true";
    const MathNode* m = core_mo(script);
    if (!m) return false;
    if (auto v = m->attribute("accent")) return *v == "true";
    bool found;
    return lookup_op(m->text, Postfix, &found).flags & Accent;
  }

  // A horizontally stretchy operator laid out again at a width.
  Box widen(Box b, float width, const Style& st) {
    // Widens only and never narrows. Characters the math font lacks are returned unchanged.
    if (!b.stretch_h || width <= b.width) return b;
    auto cps = decode(b.op_text);
    hb_codepoint_t g = 0;
    if (cps.size() != 1 || !hb_font_get_nominal_glyph(impl_.font, cps[0], &g)) return b;
    Box s = stretch(g, false, width, st);
    s.is_op = true;
    s.op = b.op;
    s.op_text = b.op_text;
    s.lspace = b.lspace;
    s.rspace = b.rspace;
    s.node = b.node;
    // Kept true so that underover() still sees a stretched operator: it then centres it over the
    // base instead of aligning it by its attachment point.
    s.stretch_h = true;
    return s;
  }

  Box underover(const MathNode& n, const Style& st) {
    bool has_under = n.tag != "mover", has_over = n.tag != "munder";
    size_t want = n.tag == "munderover" ? 3 : 2;
    if (n.children.size() != want) return row(n.children, st);
    // The 0 only fills the place of a missing script; the index is used solely when the matching
    // has_ flag is set.
    uint32_t under_i = has_under ? n.children[1] : 0;
    uint32_t over_i = has_over ? n.children[n.tag == "munderover" ? 2 : 1] : 0;
    // Accents must be recognised before the layout, because they keep the base's script level
    // while ordinary over- and underscripts go down one.
    bool accent = has_over && is_accent(n, over_i, "accent");
    bool accentunder = has_under && is_accent(n, under_i, "accentunder");
    Box base = node(n.children[0], st, Infix);
    const MathNode* op = core_mo(n.children[0]);
    bool movable = false;
    if (op) {
      bool found;
      OpEntry e = lookup_op(op->text, Prefix, &found);
      // Looked up as prefix because big operators are listed in that form. The operator's own
      // movablelimits attribute overrides the entry.
      movable = e.flags & MovableLimits;
      if (auto v = op->attribute("movablelimits")) movable = *v == "true";
    }
    Style script_style{false, st.scriptlevel + 1, st.cramped};
    // Outside display style, the limits of a sum move to its side as normal scripts, which keeps a
    // line of text low.
    if (movable && !st.display) {
      Style sub_style = script_style;
      sub_style.cramped = true;
      std::optional<Box> sub, sup;
      if (has_under) sub = node(under_i, sub_style, Infix);
      if (has_over) sup = node(over_i, script_style, Infix);
      return attach_scripts(std::move(base), sub ? &*sub : nullptr, sup ? &*sup : nullptr, st);
    }
    Style over_style = accent ? Style{false, st.scriptlevel, st.cramped} : script_style;
    Style under_style = accentunder ? Style{false, st.scriptlevel, true} : script_style;
    std::optional<Box> under, over;
    if (has_under) under = node(under_i, under_style, Infix);
    if (has_over) {
      // Set only while the accent's own mo is laid out and cleared straight after; otherwise
      // operators in later parts of the formula would be turned into combining marks.
      accent_context_ = accent && f_.nodes[over_i].tag == "mo";
      over = node(over_i, over_style, Infix);
      accent_context_ = false;
    }
    // Parts that cannot stretch set the width first; then the base widens to it, as an arrow does
    // under a long label. Only after that do the scripts widen to the base, so the order of these
    // steps matters.
    float width = base.width;
    if (under && !under->stretch_h) width = std::max(width, under->width);
    if (over && !over->stretch_h) width = std::max(width, over->width);
    base = widen(std::move(base), width, st);
    width = std::max(width, base.width);
    bool over_bar = false, under_bar = false;
    if (over) {
      auto cps = decode(over->op_text);
      over_bar = over->is_op && cps.size() == 1 && is_bar(cps[0], over->stretch_h);
      if (!over_bar) over = widen(std::move(*over), base.width, over_style);
    }
    if (under) {
      auto cps = decode(under->op_text);
      under_bar = under->is_op && cps.size() == 1 && is_bar(cps[0], under->stretch_h);
      if (!under_bar) under = widen(std::move(*under), base.width, under_style);
    }
    // A bar is drawn as a rule exactly as wide as the base, so the width of its own glyph must not
    // count here.
    if (over && !over_bar) width = std::max(width, over->width);
    if (under && !under_bar) width = std::max(width, under->width);
    Box b;
    float base_x = (width - base.width) / 2;
    place(b, base, base_x, 0);
    b.ascent = base.ascent;
    b.descent = base.descent;
    // The slant of an integral sets its limits apart: the upper one moves right by half the
    // correction and the lower one left by the same amount.
    float italic = base.largeop ? base.italic : 0;
    if (over) {
      if (over_bar) {
        float gap = c(HB_OT_MATH_CONSTANT_OVERBAR_VERTICAL_GAP, st);
        float t = c(HB_OT_MATH_CONSTANT_OVERBAR_RULE_THICKNESS, st);
        float top = base.ascent + gap + t;
        b.rules.push_back({base_x, -top, base.width, t});
        b.ascent = top + c(HB_OT_MATH_CONSTANT_OVERBAR_EXTRA_ASCENDER, st);
      } else {
        float shift;  // baseline of the over script, upwards
        float x = (width - over->width) / 2;
        if (accent) {
          float accent_base = c(HB_OT_MATH_CONSTANT_ACCENT_BASE_HEIGHT, st);
          auto oc = decode(over->op_text);
          bool combining =
              oc.size() == 1 && ((oc[0] >= 0x300 && oc[0] <= 0x36F) || (oc[0] >= 0x20D0 && oc[0] <= 0x20FF));
          if (combining)
            shift = std::max(0.f, base.ascent - accent_base);
          else  // a spacing mark or a brace: stand clear of the base
            shift = base.ascent + c(HB_OT_MATH_CONSTANT_OVERBAR_VERTICAL_GAP, st) - over->ink_low;
          // A mark that was not stretched is aligned by points: the base glyph's attachment point
          // if it has one, else the middle of the base. Stretched marks already span the base and
          // stay centred.
          if (!over->stretch_h) {
            float base_attach = base.single_glyph && base.accent_x >= 0 ? base.accent_x : base.width / 2;
            // Combining marks have no advance and ink left of the origin:
            // the accent's own ink middle is what goes over the base.
            float over_attach = over->ink_center_x != -1 ? over->ink_center_x : over->width / 2;
            x = base_x + base_attach - over_attach;
          }
        } else if (base.largeop) {
          // The baseline of the limit rises far enough for both rules of the font: a clear gap
          // above the operator, and a minimum distance from its top to the limit's baseline.
          shift = std::max(base.ascent + c(HB_OT_MATH_CONSTANT_UPPER_LIMIT_GAP_MIN, st) + over->descent,
                           c(HB_OT_MATH_CONSTANT_UPPER_LIMIT_BASELINE_RISE_MIN, st));
          x += italic / 2;
        } else {
          shift = base.ascent + c(HB_OT_MATH_CONSTANT_OVERBAR_VERTICAL_GAP, st) + over->descent;
        }
        place(b, *over, x, -shift);
        b.ascent = std::max(b.ascent, shift + over->ascent);
      }
    }
    if (under) {
      if (under_bar) {
        float gap = c(HB_OT_MATH_CONSTANT_UNDERBAR_VERTICAL_GAP, st);
        float t = c(HB_OT_MATH_CONSTANT_UNDERBAR_RULE_THICKNESS, st);
        b.rules.push_back({base_x, base.descent + gap, base.width, t});
        b.descent = base.descent + gap + t + c(HB_OT_MATH_CONSTANT_UNDERBAR_EXTRA_DESCENDER, st);
      } else {
        float shift;  // baseline of the under script, downwards
        float x = (width - under->width) / 2;
        if (base.largeop) {
          shift = std::max(base.descent + c(HB_OT_MATH_CONSTANT_LOWER_LIMIT_GAP_MIN, st) + under->ascent,
                           c(HB_OT_MATH_CONSTANT_LOWER_LIMIT_BASELINE_DROP_MIN, st));
          x -= italic / 2;
        } else if (accentunder) {
          // An accent below touches the base's descent directly, whereas a plain underscript gets
          // the font's underbar gap as well.
          shift = base.descent + under->ascent;
        } else {
          shift = base.descent + c(HB_OT_MATH_CONSTANT_UNDERBAR_VERTICAL_GAP, st) + under->ascent;
        }
        place(b, *under, x, shift);
        b.descent = std::max(b.descent, shift + under->descent);
      }
    }
    b.width = width;
    // Limits leave the operator's spacing in force, so a sum with limits keeps its distance from
    // the terms around it.
    b.is_op = base.is_op;
    b.lspace = base.lspace;
    b.rspace = base.rspace;
    b.largeop = base.largeop;
    return b;
  }

  static std::vector<std::string> split(const std::string* v) {
    std::vector<std::string> out;
    // A missing attribute gives an empty list, which pick() in table() reports as no value. Runs
    // of blanks count as one separator.
    if (!v) return out;
    std::string cur;
    for (char ch : *v) {
      if (ch == ' ' || ch == '\t' || ch == '\n') {
        if (!cur.empty()) out.push_back(std::move(cur));
        cur.clear();
      } else {
        cur += ch;
      }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
  }

  Box table(const MathNode& n, const Style& st) {
    Style cell_style = st;
    // Cells are set in text style even inside a displayed formula, unless the table asks for
    // displaystyle itself.
    cell_style.display = false;
    if (auto d = n.attribute("displaystyle")) cell_style.display = *d == "true";
    std::vector<std::vector<Box>> cells;
    std::vector<std::vector<std::string>> row_aligns;  // a row's own columnalign
    size_t cols = 0;
    for (uint32_t r : n.children) {
      const MathNode& tr = f_.nodes[r];
      cells.emplace_back();
      row_aligns.push_back(tr.tag == "mtr" ? split(tr.attribute("columnalign")) : std::vector<std::string>{});
      // A child that is not an mtr is treated as a row of one cell, so stray content still
      // appears.
      if (tr.tag != "mtr") {
        cells.back().push_back(node(r, cell_style, Infix));
      } else {
        for (uint32_t d : tr.children) cells.back().push_back(node(d, cell_style, Infix));
      }
      // The longest row decides the number of columns; shorter rows leave their last places empty.
      cols = std::max(cols, cells.back().size());
    }
    auto aligns = split(n.attribute("columnalign"));
    auto colspacing = split(n.attribute("columnspacing"));
    auto rowspacing = split(n.attribute("rowspacing"));
    std::vector<float> widths(cols, 0);
    for (auto& r : cells)
      for (size_t i = 0; i < r.size(); ++i) widths[i] = std::max(widths[i], r[i].width);
    auto pick = [](const std::vector<std::string>& list, size_t i) -> const std::string* {
      if (list.empty()) return nullptr;
      // The last value repeats for the remaining columns or rows: "left right" over three columns
      // aligns the third one to the right too.
      return &list[std::min(i, list.size() - 1)];
    };
    float em = size(st);
    std::vector<float> col_x(cols, 0);
    float x = 0;
    for (size_t i = 0; i < cols; ++i) {
      col_x[i] = x;
      x += widths[i];
      // Space is added between columns only, so the last column ends at the table's edge.
      if (i + 1 < cols) {
        auto sp = pick(colspacing, i);
        x += sp ? length(*sp, st, 0.8f * em) : 0.8f * em;
      }
    }
    Box b;
    b.width = x;
    float y = 0;  // top of the current row, downwards from the table top
    std::vector<std::pair<float, size_t>> baselines;
    // Rows stand as their struts set them, but a row taller than its strut
    // (a fraction in a matrix) would touch the next one: their ink keeps
    // TeX's line skip apart.
    const float min_ink_gap = 0.15f * em;
    std::optional<float> ink_above;  // lowest ink of the rows so far
    std::vector<float> row_gap_mid;  // middle of the space below each row but the last
    for (size_t r = 0; r < cells.size(); ++r) {
      float asc = 0, desc = 0;
      std::optional<std::pair<float, float>> row_ink;
      for (auto& cell : cells[r]) {
        asc = std::max(asc, cell.ascent);
        desc = std::max(desc, cell.descent);
        if (auto ink = ink_span(cell)) {
          // Starting from the first cell's ink, and not from 0, keeps the baseline out of a row
          // whose ink lies wholly above or below it.
          if (!row_ink) row_ink = ink;
          row_ink->first = std::min(row_ink->first, ink->first);
          row_ink->second = std::max(row_ink->second, ink->second);
        }
      }
      float baseline = y + asc;
      // With the ink above ending at 20, a baseline at 28 and ink reaching 9 above it, the row
      // would start at 19 and overlap. For a 20 px em the minimum gap is 3, so the baseline moves
      // to 20 + 3 + 9 = 32.
      if (ink_above && row_ink && baseline + row_ink->first - *ink_above < min_ink_gap)
        baseline = *ink_above + min_ink_gap - row_ink->first;
      if (row_ink)
        ink_above = std::max(ink_above.value_or(baseline + row_ink->second), baseline + row_ink->second);
      for (size_t i = 0; i < cells[r].size(); ++i) {
        Box& cell = cells[r][i];
        // A row's own columnalign replaces the table's list for that row as a whole; the two are
        // not merged column by column. Without a matching "left" or "right" the cell is centred.
        auto a = pick(row_aligns[r].empty() ? aligns : row_aligns[r], i);
        float cx = col_x[i] + (widths[i] - cell.width) / 2;
        if (a && *a == "left") cx = col_x[i];
        if (a && *a == "right") cx = col_x[i] + widths[i] - cell.width;
        place(b, cell, cx, baseline);
      }
      // The next row starts from the baseline actually used, so a row pushed down by its ink
      // carries all later ones with it.
      y = baseline + desc;
      if (r + 1 < cells.size()) {
        auto sp = pick(rowspacing, r);
        float ex = impl_.x_height * unit(st);
        const float gap = sp ? length(*sp, st, ex) : ex;
        row_gap_mid.push_back(y + gap / 2);
        y += gap;
      }
    }
    // Column lines, in the middle of the space between columns.
    auto lines = split(n.attribute("columnlines"));
    float t = c(HB_OT_MATH_CONSTANT_FRACTION_RULE_THICKNESS, st);
    if (t <= 0) t = size(st) * 0.05f;
    for (size_t i = 0; i + 1 < cols; ++i) {
      auto l = pick(lines, i);
      if (!l || *l != "solid") continue;
      // The middle between the right edge of column i and the left edge of the next. The lines run
      // the full height from 0 to y, so they can only be added once all rows are placed.
      float gap_mid = (col_x[i] + widths[i] + col_x[i + 1]) / 2;
      b.rules.push_back({gap_mid - t / 2, 0, t, y});
    }
    auto row_lines = split(n.attribute("rowlines"));
    for (size_t r = 0; r < row_gap_mid.size(); ++r) {
      auto l = pick(row_lines, r);
      if (!l || *l != "solid") continue;
      b.rules.push_back({0, row_gap_mid[r] - t / 2, b.width, t});
    }
    // Centre the table on the math axis.
    float shift = y / 2 + axis(st);
    // Until here, y counted from the top of the table. For a height of 40 and an axis at 5
    // everything moves up by 25, leaving 25 above the baseline and 15 below. Rules are included,
    // so the lines have to be added before this step.
    for (auto& g : b.glyphs) g.y -= shift;
    for (auto& rule : b.rules) rule.y -= shift;
    for (auto& k : b.strokes) {
      k.y0 -= shift;
      k.y1 -= shift;
    }
    b.ascent = shift;
    b.descent = y - shift;
    return b;
  }
};

// Two decimals at most, trailing zeros dropped. Appends: path data is most
// of a formula's SVG and its numbers most of the time spent writing it.
void append_num(std::string& out, float v) {
  // Sixty-four characters hold the largest float written out in full with two decimals.
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  if (ec != std::errc()) {
    out += '0';
    return;
  }
  std::string_view s(buf, static_cast<size_t>(end - buf));
  if (s.find('.') != std::string_view::npos) {
    while (s.back() == '0') s.remove_suffix(1);
    // Turns "12.50" into "12.5" and "3.00" into "3". The search for a point above protects whole
    // numbers, whose zeros must stay.
    if (s.back() == '.') s.remove_suffix(1);
  }
  // Tiny negative values round to "-0.00" and arrive here as "-0".
  if (s == "-0") s = "0";
  out += s;
}

std::string num(float v) {
  std::string s;
  append_num(s, v);
  return s;
}

}  // namespace

MathLayout layout_formula(const MathFont& font, const MathFormula& formula, float font_size,
                          std::span<const MathFont> text_fonts) {
  // Invalid input returns this empty layout and no error: a missing font, a formula without nodes,
  // or a size that is not a positive finite number. The negated comparison also catches NaN.
  MathLayout out;
  if (!font.impl || formula.nodes.empty() || !(font_size > 0) || !std::isfinite(font_size)) return out;
  for (const MathFont& text_font : text_fonts)
    if (!text_font.impl) return out;
  Layout layout(font, formula, font_size, text_fonts);
  Box b = layout.run();
  out.width = b.width;
  out.ascent = b.ascent;
  out.descent = b.descent;
  out.glyphs = std::move(b.glyphs);
  out.rules = std::move(b.rules);
  out.strokes = std::move(b.strokes);
  // Only the fonts that some glyph names.
  uint32_t used = 0;
  // Glyphs name fonts by position, so the list is cut after the highest number in use and not
  // thinned out. If the glyphs use fonts 0 and 2, the first two text fonts are kept, although the
  // first one draws nothing.
  for (const PlacedGlyph& g : out.glyphs) used = std::max(used, g.font);
  out.text_fonts.assign(text_fonts.begin(), text_fonts.begin() + used);
  return out;
}

namespace {

// The font that draws a placed glyph; nothing for a glyph that names none.
MathFont::Impl* glyph_font(const MathFont& font, const MathLayout& layout, const PlacedGlyph& g) {
  if (g.font == 0) return font.impl.get();
  return g.font <= layout.text_fonts.size() ? layout.text_fonts[g.font - 1].impl.get() : nullptr;
}

}  // namespace

InkOverhang ink_overhang(const MathFont& font, const MathLayout& layout) {
  // Starting from 0 and the advance width means that ink within the box leaves both overhangs at
  // 0. Values that are not finite are passed over, so one of them cannot spoil the result.
  float lo = 0, hi = layout.width;
  const auto take = [&](float x) {
    if (std::isfinite(x)) {
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
  };
  for (const PlacedGlyph& g : layout.glyphs) {
    MathFont::Impl* impl = glyph_font(font, layout, g);
    if (!impl) continue;
    // The control points bound each curve, so their extent holds the ink.
    for (const OutlineOp& op : impl->outline(g.glyph)) {
      // A cubic curve carries three points and a quadratic two; the other operations are taken to
      // have one. pts holds x and y alternately, so only the even places matter here.
      const int n = op.op == 'C' ? 3 : op.op == 'Q' ? 2 : 1;
      for (int i = 0; i < n; ++i) take(g.x + op.pts[2 * i] * g.scale);
    }
  }
  for (const PlacedRule& r : layout.rules) {
    take(r.x);
    take(r.x + r.width);
  }
  for (const PlacedStroke& k : layout.strokes) {
    const float half = k.thickness / 2;
    take(std::min(k.x0, k.x1) - half);
    take(std::max(k.x0, k.x1) + half);
  }
  return {std::max(0.f, -lo), std::max(0.f, hi - layout.width)};
}

std::string write_svg(const MathFont& font, const MathLayout& layout) {
  constexpr float margin = 2;
  // The width grows by the real overhang on either side, so slanted glyphs and marks that reach
  // past the advance are not cut off. At top and bottom a fixed margin is added instead.
  const InkOverhang ink = ink_overhang(font, layout);
  float w = layout.width + ink.left + ink.right;
  float h = layout.ascent + layout.descent + 2 * margin;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(w) + "\" height=\"" + num(h) +
                    "\" viewBox=\"0 0 " + num(w) + " " + num(h) + "\"><g fill=\"black\">";
  // Maps layout coordinates to the picture: x = 0 moves right by the left overhang, and the
  // baseline lies below the margin and the ascent.
  float ox = ink.left, oy = margin + layout.ascent;
  for (const PlacedGlyph& g : layout.glyphs) {
    MathFont::Impl* impl = glyph_font(font, layout, g);
    if (!impl) continue;
    const auto& ops = impl->outline(g.glyph);
    if (ops.empty()) continue;
    out += "<path d=\"";
    // Outlines have y pointing up and SVG has it pointing down, so y is subtracted here and not
    // added. The scale is the glyph's own, which differs between scripts and fonts.
    auto pt = [&](float px, float py) {
      append_num(out, ox + g.x + px * g.scale);
      out += ' ';
      append_num(out, oy + g.y - py * g.scale);
    };
    bool first = true;
    for (const OutlineOp& op : ops) {
      // Each new contour first closes the one before it; the last contour is closed after the
      // loop.
      if (op.op == 'M' && !first) out += 'Z';
      first = false;
      out += op.op;
      int n = op.op == 'C' ? 3 : op.op == 'Q' ? 2 : 1;
      for (int i = 0; i < n; ++i) {
        if (i) out += ' ';
        pt(op.pts[2 * i], op.pts[2 * i + 1]);
      }
    }
    out += "Z\"/>";
  }
  for (const PlacedRule& r : layout.rules) {
    out += "<rect x=\"" + num(ox + r.x) + "\" y=\"" + num(oy + r.y) + "\" width=\"" + num(r.width) +
           "\" height=\"" + num(r.height) + "\"/>";
  }
  // Strokes as filled outlines, so that the one fill colours everything.
  auto point = [&](float x, float y) {
    append_num(out, ox + x);
    out += ' ';
    append_num(out, oy + y);
  };
  for (const PlacedStroke& k : layout.strokes) {
    const float t = k.thickness;
    if (!(t > 0)) continue;
    if (k.kind == PlacedStroke::Line) {
      const float dx = k.x1 - k.x0, dy = k.y1 - k.y0;
      const float len = std::sqrt(dx * dx + dy * dy);
      // A line without length has no direction, and the division below would yield NaN.
      if (!(len > 0)) continue;
      // Half the thickness along the normal: a horizontal line with t = 2 gives nx = 0 and ny = 1,
      // so the outline runs 1 above and 1 below it.
      const float nx = -dy / len * t / 2, ny = dx / len * t / 2;
      out += "<path d=\"M";
      point(k.x0 + nx, k.y0 + ny);
      out += 'L';
      point(k.x1 + nx, k.y1 + ny);
      out += 'L';
      point(k.x1 - nx, k.y1 - ny);
      out += 'L';
      point(k.x0 - nx, k.y0 - ny);
      out += "Z\"/>";
    } else {
      // A ring: the outer ellipse one way round, the inner one the other.
      const float cx = (k.x0 + k.x1) / 2, cy = (k.y0 + k.y1) / 2;
      // The stroke is centred on the stored ellipse, so half the thickness goes outwards and half
      // inwards. enclose() insets its corners by t / 2, which puts the outer edge exactly on the
      // edge of its box.
      const float rx = std::abs(k.x1 - k.x0) / 2 + t / 2, ry = std::abs(k.y1 - k.y0) / 2 + t / 2;
      const float ix = std::max(0.f, rx - t), iy = std::max(0.f, ry - t);
      auto ellipse = [&](float ax, float ay, bool sweep) {
        out += 'M';
        point(cx - ax, cy);
        // Two half arcs are needed, because SVG draws nothing for an arc that ends where it
        // starts. The opposite sweep of the inner ellipse is what leaves the hole open under the
        // default nonzero fill rule.
        for (int half = 0; half < 2; ++half) {
          out += 'A';
          append_num(out, ax);
          out += ' ';
          append_num(out, ay);
          out += sweep ? " 0 0 1 " : " 0 0 0 ";
          point(half == 0 ? cx + ax : cx - ax, cy);
        }
        out += 'Z';
      };
      out += "<path d=\"";
      ellipse(rx, ry, true);
      // When the line is as thick as the radius there is no hole left, and the outer ellipse alone
      // is drawn as a solid shape.
      if (ix > 0 && iy > 0) ellipse(ix, iy, false);
      out += "\"/>";
    }
  }
  out += "</g></svg>";
  return out;
}

}  // namespace ostrel::platform::math
