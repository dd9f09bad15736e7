/*
 * Turns a MathML element tree into TeX by recursive descent. convert checks the depth and passes
 * the element to write_element, which picks a writer by element name. The writers convert their
 * children through node_piece or children_piece, each in a separate TexWriter, and then add the
 * finished pieces to the caller's writer as groups, command arguments or plain fragments. Besides
 * the writer, depth is the only state handed down, and it has to grow by one per level for the
 * limit to hold.
 */
#include "tex/mathml.h"

#include <array>

#include "text/unicode.h"

namespace folivex::tex {

namespace xml = package::xml;
using xml::XmlNode;

namespace {

// Deeper markup is written as its text; conversion depth never follows the input.
constexpr int kMaxDepth = 32;

void convert(XmlNode el, TexWriter& w, int depth);

std::vector<XmlNode> kids(XmlNode el) { return xml::element_children(el.children()); }

// Converts one element in a writer of its own, so that the caller can place the result freely. It
// adds the 1 to depth itself; callers pass their own depth unchanged.
TexFragment node_piece(XmlNode el, int depth) {
  TexWriter w;
  convert(el, w, depth + 1);
  return std::move(w).finish();
}

// Joins the children of el into one piece without converting el itself, for elements such as msqrt
// that take a whole row of children. node_piece on the same element would come back to the same
// writer.
TexFragment children_piece(XmlNode el, int depth) {
  TexWriter w;
  for (XmlNode c : kids(el)) convert(c, w, depth + 1);
  return std::move(w).finish();
}

// Keeps a missing attribute apart from an empty one; write_mfenced needs this, since a missing
// open means "(" and an empty one no visible delimiter.
std::optional<std::string_view> attr(XmlNode el, std::string_view name) {
  return xml::attribute_any_namespace(el, name);
}

std::string trimmed_text(XmlNode el) { return std::string(text::trim(xml::descendant_text(el))); }

// Spaces at the ends stay, because in mtext and ms they are part of the text; only line breaks go.
std::string_view strip_line_ends(std::string_view s) {
  while (!s.empty() && (s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// True for an mo of exactly one character whose symbol command is in kLarge. Such a base takes its
// limits as plain _ and ^ scripts.
bool is_large_operator(XmlNode el) {
  if (el.name() != "mo") return false;
  const std::string t = trimmed_text(el);
  if (t.empty() || text::count_chars(t) != 1) return false;
  std::size_t pos = 0;
  const auto sym = symbol_command(text::next_char(t, pos));
  if (!sym) return false;
  static constexpr std::array<std::string_view, 19> kLarge = {
      "\\sum",      "\\int",      "\\prod",     "\\iint",     "\\oint",     "\\iiint",  "\\oiint",
      "\\coprod",   "\\iiiint",   "\\oiiint",   "\\bigcup",   "\\bigcap",   "\\bigvee", "\\bigodot",
      "\\bigwedge", "\\bigoplus", "\\biguplus", "\\bigsqcup", "\\bigotimes"};
  for (std::string_view l : kLarge) {
    if (*sym == l) return true;
  }
  return false;
}

bool is_function_name_token(XmlNode el) {
  if (el.name() != "mi" && el.name() != "mo") return false;
  const std::string t = trimmed_text(el);
  return text::count_chars(t) >= 2 && function_name_tex(t).has_value();
}

// Without el not even the mark is written, since a _ or ^ without an argument is an error in TeX.
void script(TexWriter& w, char32_t mark, std::optional<XmlNode> el, int depth) {
  if (!el) return;
  push_tex_char(w, mark);
  write_tex_group(w, node_piece(*el, depth));
}

TexFragment under_over(XmlNode scr, TexFragment base, bool over, bool accent_disabled, int depth) {
  TexWriter w;
  if (!accent_disabled) {
    const std::string t = trimmed_text(scr);
    if (!t.empty() && text::count_chars(t) == 1) {
      std::size_t pos = 0;
      if (auto cmd = accent_command(text::next_char(t, pos))) {
        std::string_view c = *cmd;
        if (!over && c == "\\overline")
          c = "\\underline";
        else if (over && c == "\\underline")
          c = "\\overline";
        else if (over && c == "\\underbrace")
          c = "\\overbrace";
        else if (!over && c == "\\overbrace")
          c = "\\underbrace";
        write_tex_command(w, c, base);
        return std::move(w).finish();
      }
    }
  }
  push_raw_tex(w, over ? "\\overset" : "\\underset");
  write_tex_group(w, node_piece(scr, depth));
  write_tex_group(w, base);
  return std::move(w).finish();
}

// The first entry is the subscript, the second the superscript; a none element holds the place of
// one that is absent.
void multiscript_pair(TexWriter& w, const std::vector<XmlNode>& pair, int depth) {
  if (!pair.empty() && pair[0].name() != "none") {
    push_raw_tex(w, "_");
    write_tex_group(w, node_piece(pair[0], depth));
  }
  if (pair.size() > 1 && pair[1].name() != "none") {
    push_raw_tex(w, "^");
    write_tex_group(w, node_piece(pair[1], depth));
  }
}

void write_pairs(TexWriter& w, const std::vector<XmlNode>& list, bool pre, int depth) {
  for (std::size_t i = 0; i < list.size(); i += 2) {
    std::vector<XmlNode> pair{list[i]};
    if (i + 1 < list.size()) pair.push_back(list[i + 1]);
    // The empty group gives the prescripts something to attach to; without it they would bind to
    // whatever was written before.
    if (pre) append_tex(w, "{}");
    multiscript_pair(w, pair, depth);
  }
}

// Needs at least one 0 and at most one point: "0.00" is zero, while "0.5", "." and an empty run
// are not. write_mspace relies on the empty run for named widths.
bool width_is_zero(std::string_view run) {
  bool digit = false;
  int dots = 0;
  for (char c : run) {
    if (c == '.') {
      ++dots;
    } else if (c == '0') {
      digit = true;
    } else {
      return false;  // a non-zero digit
    }
  }
  return digit && dots <= 1;
}

void write_identifier(XmlNode el, TexWriter& w) {
  const std::string t = trimmed_text(el);
  if (t.empty()) return;
  const auto variant = attr(el, "mathvariant");
  const std::size_t chars = text::count_chars(t);
  // Words of two or more letters are set upright, as a function command if there is one, else in
  // \mathrm; bare letters would look like a product of italic variables. Another variant, or a
  // text such as "x1", goes on to the mapping below.
  if (chars >= 2 && (!variant || *variant == "normal")) {
    bool letters = true;
    std::size_t pos = 0;
    while (pos < t.size() && letters) {
      const char32_t c = text::next_char(t, pos);
      letters = text::is_ascii_alpha(c) || (c >= 0xAA && text::is_alphabetic(c));
    }
    if (letters) {
      if (auto cmd = function_name_tex(t)) {
        push_raw_tex(w, *cmd);
      } else {
        TexWriter p;
        math_text_to_tex(p, t);
        write_tex_command(w, "\\mathrm", std::move(p).finish());
      }
      return;
    }
  }
  TexWriter p;
  math_text_to_tex(p, t);
  const TexFragment piece = std::move(p).finish();
  std::optional<std::string_view> cmd;
  if (variant) {
    const std::string_view v = *variant;
    if (v == "bold")
      cmd = "\\mathbf";
    else if (v == "bold-italic")
      cmd = "\\boldsymbol";
    else if (v == "script" || v == "bold-script")
      cmd = "\\mathcal";
    else if (v == "fraktur" || v == "bold-fraktur")
      cmd = "\\mathfrak";
    else if (v == "double-struck")
      cmd = "\\mathbb";
    else if (v == "sans-serif" || v == "bold-sans-serif" || v == "sans-serif-italic" ||
             v == "sans-serif-bold-italic")
      cmd = "\\mathsf";
    else if (v == "monospace")
      cmd = "\\mathtt";
    else if (v == "normal" && chars == 1)
      cmd = "\\mathrm";
  }
  // Variants without a case above, such as "italic", write the text unwrapped. A single "normal"
  // character did get \mathrm, because TeX sets single letters in italics.
  if (cmd) {
    write_tex_command(w, *cmd, piece);
  } else {
    append_fragment(w, piece);
  }
}

// Prefers a TeX annotation over converting the markup. The first annotation with a TeX encoding
// decides: if it is empty, the search ends and the first child that is no annotation is converted
// instead.
[[gnu::noinline]] void write_semantics(XmlNode el, TexWriter& w, [[maybe_unused]] int depth,
                                       [[maybe_unused]] std::string_view n) {
  for (XmlNode c : kids(el)) {
    if (c.name() != "annotation") continue;
    const auto enc = attr(c, "encoding");
    if (!enc) continue;
    const std::string e = text::ascii_lower(text::trim(*enc));
    if (e != "application/x-tex" && e != "application/x-latex" && e != "tex" && e != "latex") continue;
    const std::string tex = trimmed_text(c);
    if (!tex.empty()) {
      append_tex(w, tex);
      return;
    }
    break;
  }
  for (XmlNode c : kids(el)) {
    if (c.name() != "annotation" && c.name() != "annotation-xml") {
      convert(c, w, depth + 1);
      return;
    }
  }
}

[[gnu::noinline]] void write_mi(XmlNode el, TexWriter& w, [[maybe_unused]] int depth,
                                [[maybe_unused]] std::string_view n) {
  write_identifier(el, w);
}

[[gnu::noinline]] void write_mn(XmlNode el, TexWriter& w, [[maybe_unused]] int depth,
                                [[maybe_unused]] std::string_view n) {
  math_text_to_tex(w, xml::descendant_text(el));
}

// Words of ASCII letters may be operator names with a command of their own; one without a command
// is written as plain math text, not in \mathrm as write_identifier does.
[[gnu::noinline]] void write_mo(XmlNode el, TexWriter& w, [[maybe_unused]] int depth,
                                [[maybe_unused]] std::string_view n) {
  const std::string t = trimmed_text(el);
  if (text::count_chars(t) >= 2) {
    bool ascii_letters = true;
    for (char c : t) ascii_letters = ascii_letters && text::is_ascii_alpha(static_cast<unsigned char>(c));
    if (ascii_letters) {
      if (auto cmd = function_name_tex(t)) {
        push_raw_tex(w, *cmd);
        return;
      }
    }
  }
  math_text_to_tex(w, t);
}

[[gnu::noinline]] void write_ms(XmlNode el, TexWriter& w, [[maybe_unused]] int depth,
                                [[maybe_unused]] std::string_view n) {
  const std::string l(attr(el, "lquote").value_or("\""));
  const std::string r(attr(el, "rquote").value_or("\""));
  const std::string body = xml::descendant_text(el);
  write_text_command(w, l + std::string(strip_line_ends(body)) + r);
}

[[gnu::noinline]] void write_mtext(XmlNode el, TexWriter& w, [[maybe_unused]] int depth,
                                   [[maybe_unused]] std::string_view n) {
  const std::string body = xml::descendant_text(el);
  // A blank text is dropped, but " if " keeps both spaces, which math mode would otherwise
  // swallow.
  if (text::is_blank(body)) return;
  write_text_command(w, strip_line_ends(body));
}

[[gnu::noinline]] void write_mfrac(XmlNode el, TexWriter& w, [[maybe_unused]] int depth,
                                   [[maybe_unused]] std::string_view n) {
  const auto ch = kids(el);
  if (ch.size() < 2) {
    for (XmlNode c : ch) convert(c, w, depth + 1);
    return;
  }
  const TexFragment num = node_piece(ch[0], depth);
  const TexFragment den = node_piece(ch[1], depth);
  if (attr(el, "bevelled") == "true") {
    write_tex_group(w, num);
    push_tex_char(w, U'/');
    write_tex_group(w, den);
  } else if (auto lt = attr(el, "linethickness"); lt && is_zero_length(*lt)) {
    // \atop splits the whole group it stands in, so these braces keep it from taking in the
    // neighbouring text.
    push_raw_tex(w, "{");
    append_fragment(w, num);
    push_raw_tex(w, "\\atop");
    append_fragment(w, den);
    push_raw_tex(w, "}");
  } else {
    push_raw_tex(w, "\\frac");
    write_tex_group(w, num);
    write_tex_group(w, den);
  }
}

[[gnu::noinline]] void write_msqrt(XmlNode el, TexWriter& w, [[maybe_unused]] int depth,
                                   [[maybe_unused]] std::string_view n) {
  write_tex_command(w, "\\sqrt", children_piece(el, depth));
}

[[gnu::noinline]] void write_mroot(XmlNode el, TexWriter& w, [[maybe_unused]] int depth,
                                   [[maybe_unused]] std::string_view n) {
  const auto ch = kids(el);
  push_raw_tex(w, "\\sqrt");
  // MathML puts the radicand first and the index second, TeX the other way round, hence ch[1]
  // before ch[0].
  if (ch.size() >= 2) {
    push_tex_char(w, U'[');
    append_fragment(w, node_piece(ch[1], depth));
    push_tex_char(w, U']');
  }
  if (!ch.empty()) write_tex_group(w, node_piece(ch[0], depth));
}

[[gnu::noinline]] void write_scripts(XmlNode el, TexWriter& w, [[maybe_unused]] int depth,
                                     [[maybe_unused]] std::string_view n) {
  const auto ch = kids(el);
  if (ch.empty()) return;
  const TexFragment base = node_piece(ch[0], depth);
  // A large operator stays bare so that TeX can place its limits; other bases go through
  // write_script_arg.
  if (is_large_operator(ch[0])) {
    append_fragment(w, base);
  } else {
    write_script_arg(w, base);
  }
  auto at = [&ch](std::size_t i) { return i < ch.size() ? std::optional<XmlNode>(ch[i]) : std::nullopt; };
  if (n == "msub") {
    script(w, U'_', at(1), depth);
  } else if (n == "msup") {
    script(w, U'^', at(1), depth);
  } else {
    script(w, U'_', at(1), depth);
    script(w, U'^', at(2), depth);
  }
}

[[gnu::noinline]] void write_under_over(XmlNode el, TexWriter& w, [[maybe_unused]] int depth,
                                        [[maybe_unused]] std::string_view n) {
  const auto ch = kids(el);
  if (ch.empty()) return;
  auto at = [&ch](std::size_t i) { return i < ch.size() ? std::optional<XmlNode>(ch[i]) : std::nullopt; };
  const std::optional<XmlNode> under = n == "mover" ? std::nullopt : at(1);
  // The second child is the over mark in mover but the under mark in munderover, where the third
  // is the over mark.
  const std::optional<XmlNode> over = n == "munder" ? std::nullopt : (n == "mover" ? at(1) : at(2));
  if (is_large_operator(ch[0]) || is_function_name_token(ch[0])) {
    append_fragment(w, node_piece(ch[0], depth));
    script(w, U'_', under, depth);
    script(w, U'^', over, depth);
    return;
  }
  TexFragment piece = node_piece(ch[0], depth);
  if (over) piece = under_over(*over, std::move(piece), true, attr(el, "accent") == "false", depth);
  if (under) piece = under_over(*under, std::move(piece), false, attr(el, "accentunder") == "false", depth);
  append_fragment(w, piece);
}

[[gnu::noinline]] void write_multiscripts(XmlNode el, TexWriter& w, [[maybe_unused]] int depth,
                                          [[maybe_unused]] std::string_view n) {
  const auto ch = kids(el);
  if (ch.empty()) return;
  std::vector<XmlNode> post;
  std::vector<XmlNode> pre;
  bool in_pre = false;
  for (std::size_t i = 1; i < ch.size(); ++i) {
    // Children after the base are postscripts up to mprescripts and prescripts after it, while TeX
    // needs the prescripts written before the base. For X, a, b, mprescripts, c, d the output
    // order is c, d, X, a, b.
    if (!in_pre && ch[i].name() == "mprescripts") {
      in_pre = true;
      continue;
    }
    (in_pre ? pre : post).push_back(ch[i]);
  }
  write_pairs(w, pre, true, depth);
  write_tex_group(w, node_piece(ch[0], depth));
  write_pairs(w, post, false, depth);
}

[[gnu::noinline]] void write_mfenced(XmlNode el, TexWriter& w, [[maybe_unused]] int depth,
                                     [[maybe_unused]] std::string_view n) {
  const std::string_view open = attr(el, "open").value_or("(");
  const std::string_view close = attr(el, "close").value_or(")");
  const std::string_view seps = attr(el, "separators").value_or(",");
  push_raw_tex(w, "\\left");
  // \left and \right need a delimiter each and have to come in pairs; "." is the invisible one. Of
  // a longer attribute only the first character is used.
  push_raw_tex(w, open.empty() ? "." : delimiter_command(first_char(open)));
  std::vector<char32_t> list;
  std::size_t pos = 0;
  while (pos < seps.size()) {
    const char32_t c = text::next_char(seps, pos);
    if (!text::is_white_space(c)) list.push_back(c);
  }
  std::size_t i = 0;
  for (XmlNode c : kids(el)) {
    // The last separator repeats: with ";," four children are joined by ';', ',' and ','. An empty
    // list joins them without a separator.
    if (i >= 1 && !list.empty()) write_math_char(w, list[std::min(i - 1, list.size() - 1)]);
    append_fragment(w, node_piece(c, depth));
    ++i;
  }
  push_raw_tex(w, "\\right");
  push_raw_tex(w, close.empty() ? "." : delimiter_command(first_char(close)));
}

[[gnu::noinline]] void write_menclose(XmlNode el, TexWriter& w, [[maybe_unused]] int depth,
                                      [[maybe_unused]] std::string_view n) {
  const std::string_view notation = attr(el, "notation").value_or("longdiv");
  std::string token;
  std::size_t pos = 0;
  const std::string_view nt = text::trim_start(notation);
  // Takes only the first word of notation, so "box top" is drawn as a box.
  while (pos < nt.size()) {
    const std::size_t start = pos;
    if (text::is_white_space(text::next_char(nt, pos))) break;
    token.append(nt.substr(start, pos - start));
  }
  const TexFragment piece = children_piece(el, depth);
  if (token == "box" || token == "roundedbox")
    write_tex_command(w, "\\boxed", piece);
  else if (token == "top")
    write_tex_command(w, "\\overline", piece);
  else if (token == "bottom" || token == "underline")
    write_tex_command(w, "\\underline", piece);
  else if (token == "updiagonalstrike" || token == "downdiagonalstrike" || token == "horizontalstrike")
    write_tex_command(w, "\\cancel", piece);
  else
    write_tex_group(w, piece);
}

[[gnu::noinline]] void write_mphantom(XmlNode el, TexWriter& w, [[maybe_unused]] int depth,
                                      [[maybe_unused]] std::string_view n) {
  write_tex_command(w, "\\phantom", children_piece(el, depth));
}

[[gnu::noinline]] void write_mspace(XmlNode el, TexWriter& w, [[maybe_unused]] int depth,
                                    [[maybe_unused]] std::string_view n) {
  const std::string_view width = text::trim(attr(el, "width").value_or("0"));
  const bool negative = width.starts_with("-") || width.starts_with("negative");
  std::size_t i = 0;
  while (i < width.size() && width[i] == '-') ++i;
  std::size_t j = i;
  while (j < width.size() && (text::is_ascii_digit(static_cast<unsigned char>(width[j])) || width[j] == '.'))
    ++j;
  // A non-zero width becomes one fixed space, \! if negative. "0em" gives the run "0" and writes
  // nothing; "-0.5em" gives "0.5" and \!; a named width such as "thickmathspace" has an empty run,
  // which is not zero, and gets a space.
  if (width_is_zero(width.substr(i, j - i))) return;
  append_tex(w, negative ? "\\!" : "\\ ");
}

[[gnu::noinline]] void write_mtable(XmlNode el, TexWriter& w, int depth) {
  push_raw_tex(w, "\\begin{matrix}");
  bool first_row = true;
  for (XmlNode row : kids(el)) {
    if (row.name() != "mtr" && row.name() != "mlabeledtr") continue;
    // Separators go in front of rows and cells, not behind, so none is left over at the end.
    if (!first_row) push_raw_tex(w, " \\\\");
    first_row = false;
    bool first_cell = true;
    for (XmlNode cell : kids(row)) {
      if (cell.name() != "mtd") continue;
      push_raw_tex(w, first_cell ? " " : " & ");
      first_cell = false;
      append_fragment(w, children_piece(cell, depth));
    }
  }
  push_raw_tex(w, " \\end{matrix}");
}

// The writers called here are noinline, so their locals stay out of this function's stack frame,
// which the recursion repeats for each level.
void write_element(XmlNode el, TexWriter& w, int depth) {
  const std::string_view n = el.name();
  if (n == "semantics") {
    write_semantics(el, w, depth, n);
  } else if (n == "mi") {
    write_mi(el, w, depth, n);
  } else if (n == "mn") {
    write_mn(el, w, depth, n);
  } else if (n == "mo") {
    write_mo(el, w, depth, n);
  } else if (n == "ms") {
    write_ms(el, w, depth, n);
  } else if (n == "mtext") {
    write_mtext(el, w, depth, n);
  } else if (n == "mfrac") {
    write_mfrac(el, w, depth, n);
  } else if (n == "msqrt") {
    write_msqrt(el, w, depth, n);
  } else if (n == "mroot") {
    write_mroot(el, w, depth, n);
  } else if (n == "msub" || n == "msup" || n == "msubsup") {
    write_scripts(el, w, depth, n);
  } else if (n == "munder" || n == "mover" || n == "munderover") {
    write_under_over(el, w, depth, n);
  } else if (n == "mmultiscripts") {
    write_multiscripts(el, w, depth, n);
  } else if (n == "mfenced") {
    write_mfenced(el, w, depth, n);
  } else if (n == "menclose") {
    write_menclose(el, w, depth, n);
  } else if (n == "mphantom") {
    write_mphantom(el, w, depth, n);
  } else if (n == "mspace") {
    write_mspace(el, w, depth, n);
  } else if (n == "mtable") {
    write_mtable(el, w, depth);
  } else if (n == "none" || n == "mprescripts" || n == "maligngroup" || n == "malignmark" || n == "mglyph" ||
             n == "annotation" || n == "annotation-xml") {
    // nothing to write
  } else {
    // Elements not named above, mrow for example, are transparent: their children are written in
    // order.
    for (XmlNode c : kids(el)) convert(c, w, depth + 1);
  }
}

void convert(XmlNode el, TexWriter& w, int depth) {
  // The root has depth 0, so depths 0 to 32 keep their structure and an element at 33 is flattened
  // to its text, children included.
  if (depth > kMaxDepth) {
    math_text_to_tex(w, xml::descendant_text(el));
    return;
  }
  write_element(el, w, depth);
}

}  // namespace

void mathml_to_tex(XmlNode element, TexWriter& w) { convert(element, w, 0); }

// Writes the top-level elements into one writer, skips the text between them, and tidies once at
// the end. mathml_to_tex, which adds to a writer owned by its caller, does no tidying.
std::string mathml_children_to_tex(xml::ChildRange nodes) {
  TexWriter w;
  for (XmlNode c : nodes) {
    if (c.is_element()) convert(c, w, 0);
  }
  return tidy_tex(std::move(w.text));
}

}  // namespace folivex::tex
