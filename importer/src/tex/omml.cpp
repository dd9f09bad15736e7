/*
 * Converts Office Math elements to TeX by recursive descent and appends the result to the caller's
 * TexWriter. convert walks the children of an element, write_element picks the output by local
 * name, and the writers come back to convert, mostly through child_piece, which builds one
 * argument in a writer of its own before it is wrapped. The mode passed down tells write_run
 * whether it is inside a function name or an equation row, and depth grows with each nested
 * convert until the text fallback takes over. The functions after the unnamed namespace start that
 * walk at depth 0.
 */
#include "tex/omml.h"

#include "text/unicode.h"

namespace folivex::tex {

namespace xml = package::xml;
using xml::XmlNode;

namespace {

// Formulas nest far less than this; deeper markup is written as its text so
// that conversion depth never follows the input.
constexpr int kMaxDepth = 32;

// An absent property is false but one present without a value is true, because omml_property
// returns an empty string for it. A bare nor element therefore switches the property on.
bool truthy(const std::optional<std::string>& v) { return v && *v != "0" && *v != "off" && *v != "false"; }

bool in_math(XmlNode e) { return e.namespace_uri() == kOfficeMathNs; }

void convert(XmlNode el, TexWriter& w, OmmlMode mode, int depth);

// A missing child gives an empty fragment rather than an error, so callers can still write a
// complete command such as \frac with an empty part.
TexFragment child_piece(XmlNode el, std::string_view name, OmmlMode mode, int depth) {
  TexWriter w;
  if (auto c = xml::find_child(el, kOfficeMathNs, name)) convert(*c, w, mode, depth + 1);
  return std::move(w).finish();
}

// Merges an absent property with one that yields no character, so the caller needs one default.
// write_delimiters does not use it because there the two cases differ.
std::optional<char32_t> first_char_of(const std::optional<std::string>& v) {
  if (!v) return std::nullopt;
  return first_char(*v);
}

// Checks go from strongest to weakest: plain text, then function name, then letter style. The
// first two return early, so scr and sty have no effect on them.
void write_run(XmlNode run, TexWriter& w, OmmlMode mode) {
  std::string t;
  bool has_t = false;
  for (XmlNode c : run.children()) {
    if (c.is_element() && c.is(kOfficeMathNs, "t")) {
      has_t = true;
      t += xml::descendant_text(c);
    }
  }
  // Text held directly by the run counts only when no t element exists. Blank text is dropped here
  // because it may be just the whitespace between tags, while a blank t element is kept as
  // content.
  if (!has_t) {
    for (XmlNode c : run.children()) {
      if (c.is_text()) t += c.text();
    }
    if (text::is_blank(t)) t.clear();
  }
  if (t.empty()) return;
  if (truthy(math_run_property(run, "nor"))) {
    write_text_command(w, t);
    return;
  }
  // function_name_tex refuses text that is not purely ASCII letters, for instance "log2"; such a
  // run goes on through the ordinary path below.
  if (mode == OmmlMode::FunctionName) {
    if (auto cmd = function_name_tex(t)) {
      push_raw_tex(w, *cmd);
      return;
    }
  }
  std::optional<std::string_view> command;
  // The script alphabet wins over sty. A value not listed here leaves command unset, so sty still
  // gets its turn.
  if (auto scr = math_run_property(run, "scr")) {
    if (*scr == "1" || *scr == "script")
      command = "\\mathcal";
    else if (*scr == "2" || *scr == "fraktur")
      command = "\\mathfrak";
    else if (*scr == "3" || *scr == "double-struck")
      command = "\\mathbb";
    else if (*scr == "4" || *scr == "sans-serif")
      command = "\\mathsf";
    else if (*scr == "5" || *scr == "monospace")
      command = "\\mathtt";
  }
  if (!command) {
    if (auto sty = math_run_property(run, "sty")) {
      if (*sty == "p" || *sty == "0")
        command = "\\mathrm";
      else if (*sty == "b" || *sty == "1")
        command = "\\mathbf";
      else if (*sty == "bi" || *sty == "3")
        command = "\\boldsymbol";
    }
  }
  TexWriter piece;
  // In an equation row & marks an alignment point, so the text is cut there and the mark is
  // written raw. "a&=b" gives the pieces "a" and "=b" with " & " between them. A trailing & makes
  // start equal to the length, which substr accepts as an empty piece.
  if (mode == OmmlMode::EquationRow) {
    std::size_t start = 0;
    while (true) {
      const std::size_t amp = t.find('&', start);
      math_text_to_tex(piece, std::string_view(t).substr(
                                  start, amp == std::string::npos ? std::string::npos : amp - start));
      if (amp == std::string::npos) break;
      push_raw_tex(piece, " & ");
      start = amp + 1;
    }
  } else {
    math_text_to_tex(piece, t);
  }
  const TexFragment f = std::move(piece).finish();
  if (command) {
    write_tex_command(w, *command, f);
  } else {
    append_fragment(w, f);
  }
}

void write_fraction(XmlNode el, TexWriter& w, int depth) {
  const TexFragment num = child_piece(el, "num", OmmlMode::Normal, depth);
  const TexFragment den = child_piece(el, "den", OmmlMode::Normal, depth);
  // With no type, or one not listed here, the comparisons fail and the stacked \frac is written.
  const auto type = omml_property(el, "fPr", "type");
  if (type == "lin") {
    write_tex_group(w, num);
    push_raw_tex(w, "/");
    write_tex_group(w, den);
  } else if (type == "skw") {
    // The empty group gives the raised numerator a base of its own; without it the superscript
    // would attach to whatever precedes the fraction. 1 over 2 becomes {}^{1}/_{2}.
    push_raw_tex(w, "{}^");
    write_tex_group(w, num);
    push_raw_tex(w, "/_");
    write_tex_group(w, den);
  } else if (type == "noBar") {
    // \atop splits the whole group it stands in, so these outer braces keep it from pulling in the
    // surrounding formula.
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

void write_delimiters(XmlNode el, TexWriter& w, int depth) {
  const auto beg = omml_property(el, "dPr", "begChr");
  const auto end = omml_property(el, "dPr", "endChr");
  const auto sep = omml_property(el, "dPr", "sepChr");
  // An absent begChr or endChr means a parenthesis. One that is present but yields no character
  // stays empty, and delimiter_command turns that into the invisible "." which \left and \right
  // need to stay paired.
  const std::optional<char32_t> beg_c = beg ? first_char(*beg) : std::optional<char32_t>(U'(');
  const std::optional<char32_t> end_c = end ? first_char(*end) : std::optional<char32_t>(U')');
  push_raw_tex(w, "\\left");
  push_raw_tex(w, delimiter_command(beg_c));
  bool first = true;
  for (XmlNode c : el.children()) {
    if (!c.is_element() || !c.is(kOfficeMathNs, "e")) continue;
    if (!first) {
      // An absent sepChr gives \middle with a bar, while an empty one gives a plain comma.
      if (sep && sep->empty()) {
        push_raw_tex(w, ",");
      } else {
        push_raw_tex(w, "\\middle");
        push_raw_tex(w, delimiter_command(sep ? first_char(*sep) : std::optional<char32_t>(U'|')));
      }
    }
    first = false;
    TexWriter piece;
    convert(c, piece, OmmlMode::Normal, depth + 1);
    append_fragment(w, std::move(piece).finish());
  }
  push_raw_tex(w, "\\right");
  push_raw_tex(w, delimiter_command(end_c));
}

// The base goes through write_script_arg, then the subscript precedes the superscript. A missing
// sub or sup child still produces its script with an empty argument.
void write_scripts(XmlNode el, TexWriter& w, bool sub, bool sup, int depth) {
  write_script_arg(w, child_piece(el, "e", OmmlMode::Normal, depth));
  if (sub) {
    push_raw_tex(w, "_");
    write_tex_group(w, child_piece(el, "sub", OmmlMode::Normal, depth));
  }
  if (sup) {
    push_raw_tex(w, "^");
    write_tex_group(w, child_piece(el, "sup", OmmlMode::Normal, depth));
  }
}

void write_nary(XmlNode el, TexWriter& w, int depth) {
  std::optional<char32_t> chr = first_char_of(omml_property(el, "naryPr", "chr"));
  // Without a usable chr the operator is an integral, U+222B.
  if (!chr) chr = U'\u222B';
  const auto sym = symbol_command(*chr);
  // The table can also return empty or plain text, such as "-" for U+2212, so emptiness is tested
  // before front(). Whatever is not a command is wrapped in \operatorname* so that it can take
  // limits.
  if (sym && !sym->empty() && sym->front() == '\\') {
    push_raw_tex(w, *sym);
  } else {
    push_raw_tex(w, "\\operatorname*{");
    write_math_char(w, *chr);
    push_raw_tex(w, "}");
  }
  // TeX sets integral limits at the side and puts those of sums above and below in display style,
  // so a command is written only where limLoc departs from that. undOvr adds \limits to U+222B but
  // nothing to U+2211.
  const bool integral = (*chr >= 0x222B && *chr <= 0x2230) || *chr == 0x2A0C;
  const auto loc = omml_property(el, "naryPr", "limLoc");
  if (loc == "undOvr" && integral) push_raw_tex(w, "\\limits");
  if (loc == "subSup" && !integral) push_raw_tex(w, "\\nolimits");
  if (!truthy(omml_property(el, "naryPr", "subHide"))) {
    const TexFragment sub = child_piece(el, "sub", OmmlMode::Normal, depth);
    // An empty limit writes no script at all, unlike in write_scripts, and a hidden one is skipped
    // even if it has content.
    if (!sub.empty()) {
      push_raw_tex(w, "_");
      write_tex_group(w, sub);
    }
  }
  if (!truthy(omml_property(el, "naryPr", "supHide"))) {
    const TexFragment sup = child_piece(el, "sup", OmmlMode::Normal, depth);
    if (!sup.empty()) {
      push_raw_tex(w, "^");
      write_tex_group(w, sup);
    }
  }
  write_tex_group(w, child_piece(el, "e", OmmlMode::Normal, depth));
}

// Rows are converted before anything is written, because the environment name depends on them: a
// single & in one row selects aligned for the whole array, otherwise gathered is used.
void write_equation_array(XmlNode el, TexWriter& w, int depth) {
  std::vector<TexFragment> rows;
  bool aligned = false;
  for (XmlNode c : el.children()) {
    if (!c.is_element() || !c.is(kOfficeMathNs, "e")) continue;
    TexWriter row;
    convert(c, row, OmmlMode::EquationRow, depth + 1);
    rows.push_back(std::move(row).finish());
    aligned = aligned || rows.back().text.find('&') != std::string::npos;
  }
  const std::string_view env = aligned ? "aligned" : "gathered";
  push_raw_tex(w, "\\begin{" + std::string(env) + "}");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    push_raw_tex(w, i == 0 ? " " : " \\\\ ");
    append_fragment(w, rows[i]);
  }
  push_raw_tex(w, " \\end{" + std::string(env) + "}");
}

// Writes no brackets of its own; a surrounding d element supplies them. Separators are written
// before each row and cell except the first, so an empty cell still holds its column.
void write_matrix(XmlNode el, TexWriter& w, int depth) {
  push_raw_tex(w, "\\begin{matrix}");
  bool first_row = true;
  for (XmlNode row : el.children()) {
    if (!row.is_element() || !row.is(kOfficeMathNs, "mr")) continue;
    if (!first_row) push_raw_tex(w, " \\\\");
    first_row = false;
    bool first_cell = true;
    for (XmlNode cell : row.children()) {
      if (!cell.is_element() || !cell.is(kOfficeMathNs, "e")) continue;
      push_raw_tex(w, first_cell ? " " : " & ");
      first_cell = false;
      TexWriter piece;
      convert(cell, piece, OmmlMode::Normal, depth + 1);
      append_fragment(w, std::move(piece).finish());
    }
  }
  push_raw_tex(w, " \\end{matrix}");
}

void write_element(XmlNode c, TexWriter& w, OmmlMode mode, int depth) {
  const std::string_view name = c.name();
  if (name == "f") {
    write_fraction(c, w, depth);
  } else if (name == "r") {
    write_run(c, w, mode);
  } else if (name == "t") {
    math_text_to_tex(w, xml::descendant_text(c));
  } else if (name == "d") {
    write_delimiters(c, w, depth);
  } else if (name == "rad") {
    const TexFragment deg = child_piece(c, "deg", OmmlMode::Normal, depth);
    push_raw_tex(w, "\\sqrt");
    // The degree is left out when degHide is on or when it is empty, which gives a plain square
    // root.
    if (!truthy(omml_property(c, "radPr", "degHide")) && !deg.empty()) {
      push_raw_tex(w, "[");
      append_fragment(w, deg);
      push_raw_tex(w, "]");
    }
    write_tex_group(w, child_piece(c, "e", OmmlMode::Normal, depth));
  } else if (name == "acc") {
    std::optional<char32_t> chr = first_char_of(omml_property(c, "accPr", "chr"));
    if (!chr) chr = U'\u0302';
    const std::string_view cmd = accent_command(*chr).value_or("\\hat");
    write_tex_command(w, cmd, child_piece(c, "e", OmmlMode::Normal, depth));
  } else if (name == "bar") {
    const bool top = omml_property(c, "barPr", "pos") == "top";
    write_tex_command(w, top ? "\\overline" : "\\underline", child_piece(c, "e", OmmlMode::Normal, depth));
  } else if (name == "box") {
    write_tex_group(w, child_piece(c, "e", mode, depth));
  } else if (name == "borderBox") {
    write_tex_command(w, "\\boxed", child_piece(c, "e", OmmlMode::Normal, depth));
  } else if (name == "sSup") {
    write_scripts(c, w, false, true, depth);
  } else if (name == "sSub") {
    write_scripts(c, w, true, false, depth);
  } else if (name == "sSubSup") {
    write_scripts(c, w, true, true, depth);
  } else if (name == "sPre") {
    // The scripts come before their base, so an empty group carries them: {}_{a}^{b}{X}.
    push_raw_tex(w, "{}_");
    write_tex_group(w, child_piece(c, "sub", OmmlMode::Normal, depth));
    push_raw_tex(w, "^");
    write_tex_group(w, child_piece(c, "sup", OmmlMode::Normal, depth));
    write_tex_group(w, child_piece(c, "e", OmmlMode::Normal, depth));
  } else if (name == "nary") {
    write_nary(c, w, depth);
  } else if (name == "func") {
    // The name is written without braces and in FunctionName mode, so a run "sin" becomes \sin,
    // followed by the argument as a group.
    if (auto fname = xml::find_child(c, kOfficeMathNs, "fName"))
      convert(*fname, w, OmmlMode::FunctionName, depth + 1);
    write_tex_group(w, child_piece(c, "e", OmmlMode::Normal, depth));
  } else if (name == "phant") {
    const auto show = omml_property(c, "phantPr", "show");
    // An absent show means visible. truthy alone would treat it as false and hide the content.
    if (!show || truthy(show)) {
      write_tex_group(w, child_piece(c, "e", mode, depth));
    } else {
      write_tex_command(w, "\\phantom", child_piece(c, "e", OmmlMode::Normal, depth));
    }
  } else if (name == "eqArr") {
    write_equation_array(c, w, depth);
  } else if (name == "limLow" || name == "limUpp") {
    const bool low = name == "limLow";
    // The base keeps the caller's mode, so "lim" inside a func is still recognised as a function
    // name. The limit is ordinary math.
    const TexFragment base = child_piece(c, "e", mode, depth);
    const TexFragment lim = child_piece(c, "lim", OmmlMode::Normal, depth);
    if (mode == OmmlMode::FunctionName) {
      append_fragment(w, base);
      push_tex_char(w, low ? U'_' : U'^');
      write_tex_group(w, lim);
    } else {
      push_raw_tex(w, low ? "\\underset" : "\\overset");
      write_tex_group(w, lim);
      write_tex_group(w, base);
    }
  } else if (name == "groupChr") {
    std::optional<char32_t> chr = first_char_of(omml_property(c, "groupChrPr", "chr"));
    if (!chr) chr = U'\u23DF';
    const bool top = omml_property(c, "groupChrPr", "pos") == "top";
    const TexFragment e = child_piece(c, "e", OmmlMode::Normal, depth);
    if (auto cmd = accent_command(*chr)) {
      write_tex_command(w, *cmd, e);
    } else {
      TexWriter ch;
      write_math_char(ch, *chr);
      push_raw_tex(w, top ? "\\overset" : "\\underset");
      write_tex_group(w, std::move(ch).finish());
      write_tex_group(w, e);
    }
  } else if (name == "m") {
    write_matrix(c, w, depth);
  } else if (name.ends_with("Pr")) {
    // property blocks carry no content
  } else {
    // Other math elements, such as e or a nested oMath, are plain containers: their children are
    // converted in the same mode, one level deeper.
    convert(c, w, mode, depth + 1);
  }
}

void convert(XmlNode el, TexWriter& w, OmmlMode mode, int depth) {
  // Level 0 is the outermost call. With fractions nested in numerators, the numerator of fraction
  // 33 is converted at depth 33, which exceeds 32, so its markup is flattened to text.
  if (depth > kMaxDepth) {
    math_text_to_tex(w, xml::descendant_text(el));
    return;
  }
  for (XmlNode c : el.children()) {
    if (!c.is_element()) continue;
    // Elements of other namespaces are walked only for the math inside them. Deleted and
    // moved-away content and formatting blocks are skipped, or they would bring removed formulas
    // back into the output.
    if (!in_math(c)) {
      const std::string_view n = c.name();
      if (n == "del" || n == "rPr" || n == "pPr" || n == "moveFrom") continue;
      convert(c, w, mode, depth + 1);
      continue;
    }
    write_element(c, w, mode, depth);
  }
}

}  // namespace

// The result has three states: none when the container or property is missing, the val attribute
// when there is one, and otherwise the property's own trimmed text, which may be empty. truthy and
// write_delimiters depend on the difference between none and empty.
std::optional<std::string> omml_property(XmlNode element, std::string_view container,
                                         std::string_view property) {
  auto box = xml::find_child(element, kOfficeMathNs, container);
  if (!box) return std::nullopt;
  auto prop = xml::find_child(*box, kOfficeMathNs, property);
  if (!prop) return std::nullopt;
  if (auto val = xml::attribute(*prop, kOfficeMathNs, "val")) return std::string(*val);
  std::string direct;
  for (XmlNode c : prop->children()) {
    if (c.is_text()) direct += c.text();
  }
  return std::string(text::trim(direct));
}

// Converts the children of the element, not the element itself. Given an f element it would write
// numerator and denominator one after the other without \frac.
void omml_to_tex(XmlNode element, TexWriter& w, OmmlMode mode) { convert(element, w, mode, 0); }

TexFragment omml_child_to_tex(XmlNode element, std::string_view local_name, OmmlMode mode) {
  return child_piece(element, local_name, mode, 0);
}

// Takes the nary element itself, so a caller already holding one gets its operator and limits,
// which omml_to_tex would lose.
void nary_to_tex(XmlNode nary, TexWriter& w) { write_nary(nary, w, 0); }

std::optional<TexFragment> omml_children_to_tex(OmmlChildCursor& cursor, std::string_view namespace_uri,
                                                std::string_view local_name) {
  while (cursor.next != cursor.end) {
    const XmlNode c = *cursor.next;
    // The cursor moves on before the match is converted, so the next call starts after it. An
    // empty match returns an empty fragment, which leaves none to mean the end.
    ++cursor.next;
    if (!c.is(namespace_uri, local_name)) continue;
    TexWriter w;
    omml_to_tex(c, w, OmmlMode::EquationRow);
    return std::move(w).finish();
  }
  return std::nullopt;
}

std::vector<std::string> convert_omml(XmlNode element) {
  std::vector<std::string> out;
  for (XmlNode c : element.children()) {
    if (!c.is_element() || !c.is(kOfficeMathNs, "oMath")) continue;
    TexWriter w;
    omml_to_tex(c, w, OmmlMode::Normal);
    std::string t = tidy_tex(std::move(w.text));
    if (!t.empty()) out.push_back(std::move(t));
  }
  // Reached without a result when there is no oMath child or when the ones found gave no text. The
  // element is then converted as a whole, and the list stays empty if that gives nothing either.
  if (!out.empty()) return out;
  TexWriter w;
  omml_to_tex(element, w, OmmlMode::Normal);
  std::string t = tidy_tex(std::move(w.text));
  if (!t.empty()) out.push_back(std::move(t));
  return out;
}

}  // namespace folivex::tex
