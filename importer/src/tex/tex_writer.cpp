/*
 * Turns formula text into TeX by appending to a TexWriter, whose flag records whether the text so
 * far ends in a control word, so that a space goes in only before a following ASCII letter. Styled
 * mathematical characters are split into a base letter and a font index; neighbours of one font
 * are gathered into one font command, and their base letters pass through the same escaping as
 * plain ones. Code that adds to the writer's text directly must set the flag itself. The remaining
 * functions tidy a finished formula and read Office Math properties.
 */
#include "tex/tex.h"

#include "text/unicode.h"

namespace folivex::tex {

namespace {

bool starts_with_ascii_letter(std::string_view t) {
  return !t.empty() && text::is_ascii_alpha(static_cast<unsigned char>(t[0]));
}

// The position in this array is the font index listed in tex.h, so the order is fixed.
constexpr std::string_view kFontCommands[] = {"",           "\\mathbf", "\\boldsymbol", "\\mathcal",
                                              "\\mathfrak", "\\mathbb", "\\mathsf",     "\\mathtt"};

struct Styled {
  char32_t base = 0;
  int font = -1;  // -1 plain (no font), 0 italic
};

// Both alphabets hold 25 entries in the order of the mathematical Greek blocks, with ϴ and final ς
// each at position 17; dropping either would shift the letters after it.
constexpr char16_t kGreekUpper[] = u"ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡϴΣΤΥΦΧΨΩ";
constexpr char16_t kGreekLower[] = u"αβγδεζηθικλμνξοπρςστυφχψω";
constexpr char16_t kGreekSymbols[] = u"∂ϵϑϰϕϱϖ";

Styled classify_math_char(char32_t c) {
  struct Letterlike {
    char32_t cp;
    char base;
    int font;
  };
  // Unicode leaves gaps in the alphabets from U+1D400 for these letters: U+1D455 is unassigned,
  // and U+210E serves as italic h.
  static constexpr Letterlike kLetterlike[] = {
      {0x2102, 'C', 5},  {0x210A, 'g', 3}, {0x210B, 'H', 3}, {0x210C, 'H', 4}, {0x210D, 'H', 5},
      {0x210E, 'h', -1}, {0x2110, 'I', 3}, {0x2111, 'I', 4}, {0x2112, 'L', 3}, {0x2115, 'N', 5},
      {0x2119, 'P', 5},  {0x211A, 'Q', 5}, {0x211B, 'R', 3}, {0x211C, 'R', 4}, {0x211D, 'R', 5},
      {0x2124, 'Z', 5},  {0x2128, 'Z', 4}, {0x212C, 'B', 3}, {0x212D, 'C', 4}, {0x212F, 'e', 3},
      {0x2130, 'E', 3},  {0x2131, 'F', 3}, {0x2133, 'M', 3}, {0x2134, 'o', 3}};
  if (c >= 0x2102 && c <= 0x2134) {
    for (const Letterlike& l : kLetterlike) {
      if (l.cp == c) return {static_cast<char32_t>(l.base), l.font};
    }
    return {c, -1};
  }
  if (c >= 0x1D400 && c <= 0x1D6A3) {
    static constexpr int kFonts[] = {1, 0, 2, 3, 3, 4, 5, 4, 6, 6, 6, 6, 7};
    // Thirteen styles of 52 letters. U+1D44E has k = 78: 78 / 52 = 1 selects italic and 78 % 52 =
    // 26 gives 'a'.
    const char32_t k = c - 0x1D400;
    const char32_t pos = k % 52;
    const char32_t base = pos < 26 ? 'A' + pos : 'a' + (pos - 26);
    return {base, kFonts[k / 52]};
  }
  if (c >= 0x1D6A8 && c <= 0x1D7C9) {
    static constexpr int kFonts[] = {1, 0, 2, 6, 6};
    const char32_t k = c - 0x1D6A8;
    // Each style has 58 characters: 25 capitals, nabla, 25 small letters and 7 symbols. U+1D6FC
    // has k = 84, so style 1 (italic) and position 26, α.
    const char32_t pos = k % 58;
    char32_t base;
    if (pos <= 24) {
      base = kGreekUpper[pos];
    } else if (pos == 25) {
      base = 0x2207;
    } else if (pos <= 50) {
      base = kGreekLower[pos - 26];
    } else {
      base = kGreekSymbols[pos - 51];
    }
    return {base, kFonts[k / 58]};
  }
  if (c >= 0x1D7CE && c <= 0x1D7FF) {
    static constexpr int kFonts[] = {1, 5, 6, 6, 7};
    const char32_t k = c - 0x1D7CE;
    return {static_cast<char32_t>('0' + k % 10), kFonts[k / 10]};
  }
  return {c, -1};
}

}  // namespace

void append_tex(TexWriter& w, std::string_view tex) {
  if (tex.empty()) return;
  // Without the space, \alpha followed by x would read as the unknown command \alphax; a digit or
  // a backslash ends the command by itself.
  if (w.ends_with_control_word && starts_with_ascii_letter(tex)) w.text += ' ';
  w.text += tex;
  w.ends_with_control_word = ends_with_control_word(tex);
}

void push_tex_char(TexWriter& w, char32_t c) {
  if (w.ends_with_control_word && text::is_ascii_alpha(c)) w.text += ' ';
  text::append_utf8(w.text, c);
  w.ends_with_control_word = false;
}

void push_raw_tex(TexWriter& w, std::string_view tex) {
  // There is no space check here, so the piece should not begin with a letter: it would fuse with
  // a control word before it.
  w.text += tex;
  w.ends_with_control_word = ends_with_control_word(tex);
}

void append_fragment(TexWriter& w, const TexFragment& f) {
  if (f.text.empty()) return;
  append_tex(w, f.text);
  // The fragment's own flag replaces the one append_tex derived from the text.
  w.ends_with_control_word = f.ends_with_control_word;
}

void write_tex_group(TexWriter& w, const TexFragment& f) {
  w.text += '{';
  w.ends_with_control_word = false;
  append_fragment(w, f);
  w.text += '}';
  w.ends_with_control_word = false;
}

void write_tex_command(TexWriter& w, std::string_view command, const TexFragment& f) {
  push_raw_tex(w, command);
  write_tex_group(w, f);
}

void write_script_arg(TexWriter& w, const TexFragment& f) {
  const std::string_view t = f.text;
  // TeX takes a single token as a script, so x and \alpha can stay bare while 12 becomes {12}. An
  // empty fragment counts 0 characters and becomes {}, which keeps the script from taking whatever
  // follows.
  bool bare = text::count_chars(t) == 1;
  if (!bare && t.size() > 1 && t[0] == '\\') {
    bare = true;
    for (std::size_t i = 1; i < t.size(); ++i) {
      if (!text::is_ascii_alpha(static_cast<unsigned char>(t[i]))) {
        bare = false;
        break;
      }
    }
  }
  if (bare) {
    append_fragment(w, f);
  } else {
    write_tex_group(w, f);
  }
}

void write_math_char(TexWriter& w, char32_t c) {
  // The symbol table is asked first, so an entry there takes precedence over the escapes below.
  if (auto name = symbol_command(c)) {
    if (!name->empty() && name->front() == '\\') {
      push_raw_tex(w, *name);
    } else {
      append_tex(w, *name);
    }
    return;
  }
  switch (c) {
    case '#':
    case '$':
    case '%':
    case '&':
    case '_':
    case '{':
    case '}':
      w.text += '\\';
      w.text += static_cast<char>(c);
      w.ends_with_control_word = false;
      return;
    case '\\':
      w.text += "\\backslash";
      w.ends_with_control_word = true;
      return;
    case '^':
      append_tex(w, "\\char`^");
      return;
    case '~':
      w.text += "\\sim";
      w.ends_with_control_word = true;
      return;
    case 0xA0:
      append_tex(w, "\\ ");
      return;
    default:
      break;
  }
  // Tested before the control check because tab, line breaks and U+0085 belong to both classes and
  // must leave a space instead of vanishing.
  if (text::is_white_space(c)) {
    w.text += ' ';
    w.ends_with_control_word = false;
    return;
  }
  if (text::is_control(c)) return;
  push_tex_char(w, c);
}

void write_text_command(TexWriter& w, std::string_view t) {
  TexWriter arg;
  std::size_t pos = 0;
  while (pos < t.size()) {
    const char32_t c = text::next_char(t, pos);
    switch (c) {
      case ' ':
        arg.text += ' ';
        continue;
      case '#':
      case '$':
      case '%':
      case '&':
      case '_':
      case '{':
      case '}':
        arg.text += '\\';
        arg.text += static_cast<char>(c);
        continue;
      case '\\':
        // The {} ends the control word; otherwise TeX would swallow a space after it or join a
        // letter to it.
        arg.text += "\\textbackslash{}";
        continue;
      case '^':
        arg.text += "\\textasciicircum{}";
        continue;
      case '~':
        arg.text += "\\textasciitilde{}";
        continue;
      case 0xA0:
        arg.text += '~';
        continue;
      default:
        break;
    }
    if (c == '\t' || c == '\n' || c == 0x0B || c == 0x0C || c == '\r' || c == 0x85 || c == 0x1680 ||
        (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
        c == 0x3000) {
      arg.text += ' ';
      continue;
    }
    if (text::is_control(c)) continue;
    text::append_utf8(arg.text, c);
  }
  arg.ends_with_control_word = false;
  write_tex_command(w, "\\text", std::move(arg).finish());
}

void write_font_run(TexWriter& w, std::uint8_t font, std::string_view base_text) {
  // An index beyond the table falls back to 0, which writes the characters with neither command
  // nor braces.
  if (font >= std::size(kFontCommands)) font = 0;
  if (font != 0) {
    push_raw_tex(w, kFontCommands[font]);
    w.text += '{';
    w.ends_with_control_word = false;
  }
  std::size_t pos = 0;
  while (pos < base_text.size()) write_math_char(w, text::next_char(base_text, pos));
  if (font != 0) {
    w.text += '}';
    w.ends_with_control_word = false;
  }
}

void math_text_to_tex(TexWriter& w, std::string_view t) {
  std::string run;
  int run_font = -1;
  // Writes the pending run and resets the state; an empty run or one without a font writes
  // nothing.
  auto flush = [&] {
    if (run_font > 0 && !run.empty()) write_font_run(w, static_cast<std::uint8_t>(run_font), run);
    run.clear();
    run_font = -1;
  };
  std::size_t pos = 0;
  while (pos < t.size()) {
    const char32_t c = text::next_char(t, pos);
    const Styled s = classify_math_char(c);
    if (s.font <= 0) {
      // The pending run must go out first to keep the order: bold A, bold B and plain x give
      // \mathbf{AB}x.
      flush();
      write_math_char(w, s.base);
      continue;
    }
    if (s.font != run_font) flush();
    run_font = s.font;
    text::append_utf8(run, s.base);
  }
  flush();
}

std::string tidy_tex(std::string tex) {
  const std::string_view t = text::trim(tex);
  std::string out;
  out.reserve(t.size() + 1);
  for (char c : t) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  // A trailing control space ("\ ") must keep its space: a lone backslash at
  // the end would escape whatever the Markdown writes after the formula.
  std::size_t backslashes = 0;
  while (backslashes < out.size() && out[out.size() - 1 - backslashes] == '\\') ++backslashes;
  if (backslashes % 2 == 1 && t.size() < text::trim_start(tex).size()) out += ' ';
  return out;
}

// Looks in the rPr child first, then among the element's own children. nullopt means the property
// is absent; one present without val or text gives an empty string.
std::optional<std::string> math_run_property(package::xml::XmlNode element, std::string_view name) {
  namespace xml = package::xml;
  std::optional<xml::XmlNode> found;
  if (auto rpr = xml::find_child(element, kOfficeMathNs, "rPr"))
    found = xml::find_child(*rpr, kOfficeMathNs, name);
  if (!found) found = xml::find_child(element, kOfficeMathNs, name);
  if (!found) return std::nullopt;
  if (auto val = xml::attribute(*found, kOfficeMathNs, "val")) return std::string(*val);
  std::string direct;
  for (xml::XmlNode c : found->children()) {
    if (c.is_text()) direct += c.text();
  }
  return std::string(text::trim(direct));
}

std::optional<char32_t> first_char(std::string_view value) {
  if (value.empty()) return std::nullopt;
  std::size_t pos = 0;
  return text::next_char(value, pos);
}

bool is_top_value(std::string_view value) { return value == "top"; }

bool is_zero_length(std::string_view value) {
  const std::string_view t = text::trim(value);
  return t == "0" || t == "0px";
}

}  // namespace folivex::tex
