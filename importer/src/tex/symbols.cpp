// Character-to-TeX tables shared by the formula converters and the TeX writer.
#include <algorithm>
#include <array>

#include "tex/tex.h"
#include "text/unicode.h"

namespace folivex::tex {

namespace {

// Row type shared by the symbol, accent and delimiter tables. lookup searches them by halves, so
// rows must ascend by code point; a row out of place compiles but may not be found.
struct SymbolEntry {
  // Should appear once per table, because the search stops at the first of equal rows and a second
  // one would have no effect.
  char32_t cp;
  // Views a string literal, so the views handed out by the functions below stay valid for the
  // whole run. Empty text is a real result: U+2061 is found and writes nothing, whereas a
  // character without a row gives none.
  std::string_view tex;
};

// Sorted by code point. Greek capitals shaped like Latin letters map to them;
// invisible operators and spaces of zero width map to nothing.
constexpr SymbolEntry kSymbols[] = {
    {0xAC, "\\neg"},
    {0xB0, "^{\\circ}"},
    {0xB1, "\\pm"},
    {0xB7, "\\cdot"},
    {0xD7, "\\times"},
    {0xF7, "\\div"},
    {0x391, "A"},
    {0x392, "B"},
    {0x393, "\\Gamma"},
    {0x394, "\\Delta"},
    {0x395, "E"},
    {0x396, "Z"},
    {0x397, "H"},
    {0x398, "\\Theta"},
    {0x399, "I"},
    {0x39A, "K"},
    {0x39B, "\\Lambda"},
    {0x39C, "M"},
    {0x39D, "N"},
    {0x39E, "\\Xi"},
    {0x39F, "O"},
    {0x3A0, "\\Pi"},
    {0x3A1, "P"},
    {0x3A3, "\\Sigma"},
    {0x3A4, "T"},
    {0x3A5, "\\Upsilon"},
    {0x3A6, "\\Phi"},
    {0x3A7, "X"},
    {0x3A8, "\\Psi"},
    {0x3A9, "\\Omega"},
    {0x3B1, "\\alpha"},
    {0x3B2, "\\beta"},
    {0x3B3, "\\gamma"},
    {0x3B4, "\\delta"},
    {0x3B5, "\\varepsilon"},
    {0x3B6, "\\zeta"},
    {0x3B7, "\\eta"},
    {0x3B8, "\\theta"},
    {0x3B9, "\\iota"},
    {0x3BA, "\\kappa"},
    {0x3BB, "\\lambda"},
    {0x3BC, "\\mu"},
    {0x3BD, "\\nu"},
    {0x3BE, "\\xi"},
    {0x3BF, "o"},
    {0x3C0, "\\pi"},
    {0x3C1, "\\rho"},
    {0x3C2, "\\varsigma"},
    {0x3C3, "\\sigma"},
    {0x3C4, "\\tau"},
    {0x3C5, "\\upsilon"},
    {0x3C6, "\\varphi"},
    {0x3C7, "\\chi"},
    {0x3C8, "\\psi"},
    {0x3C9, "\\omega"},
    {0x3D1, "\\vartheta"},
    {0x3D5, "\\phi"},
    {0x3D6, "\\varpi"},
    {0x3F0, "\\varkappa"},
    {0x3F1, "\\varrho"},
    {0x3F4, "\\Theta"},
    {0x3F5, "\\epsilon"},
    {0x2002, "\\;"},
    {0x2003, "\\;"},
    {0x2004, "\\:"},
    {0x2005, "\\:"},
    {0x2006, "\\,"},
    {0x2009, "\\,"},
    {0x200A, "\\,"},
    {0x200B, ""},
    {0x2010, "-"},
    {0x2011, "-"},
    {0x2012, "-"},
    {0x2013, "-"},
    {0x2016, "\\Vert"},
    {0x2020, "\\dagger"},
    {0x2021, "\\ddagger"},
    {0x2026, "\\ldots"},
    {0x2032, "'"},
    {0x2033, "''"},
    {0x2034, "'''"},
    {0x2057, "''''"},
    {0x2061, ""},
    {0x2062, ""},
    {0x2063, ""},
    {0x2064, ""},
    {0x210F, "\\hbar"},
    {0x2113, "\\ell"},
    {0x2118, "\\wp"},
    {0x2127, "\\mho"},
    {0x2135, "\\aleph"},
    {0x2136, "\\beth"},
    {0x2190, "\\leftarrow"},
    {0x2191, "\\uparrow"},
    {0x2192, "\\to"},
    {0x2193, "\\downarrow"},
    {0x2194, "\\leftrightarrow"},
    {0x2195, "\\updownarrow"},
    {0x2196, "\\nwarrow"},
    {0x2197, "\\nearrow"},
    {0x2198, "\\searrow"},
    {0x2199, "\\swarrow"},
    {0x21A6, "\\mapsto"},
    {0x21A9, "\\hookleftarrow"},
    {0x21AA, "\\hookrightarrow"},
    {0x21B6, "\\curvearrowleft"},
    {0x21B7, "\\curvearrowright"},
    {0x21BC, "\\leftharpoonup"},
    {0x21C0, "\\rightharpoonup"},
    {0x21CC, "\\rightleftharpoons"},
    {0x21D0, "\\Leftarrow"},
    {0x21D1, "\\Uparrow"},
    {0x21D2, "\\Rightarrow"},
    {0x21D3, "\\Downarrow"},
    {0x21D4, "\\Leftrightarrow"},
    {0x21D5, "\\Updownarrow"},
    {0x2200, "\\forall"},
    {0x2202, "\\partial"},
    {0x2203, "\\exists"},
    {0x2204, "\\nexists"},
    {0x2205, "\\emptyset"},
    {0x2207, "\\nabla"},
    {0x2208, "\\in"},
    {0x2209, "\\notin"},
    {0x220B, "\\ni"},
    {0x220C, "\\not\\ni"},
    {0x220F, "\\prod"},
    {0x2210, "\\coprod"},
    {0x2211, "\\sum"},
    {0x2212, "-"},
    {0x2213, "\\mp"},
    {0x2216, "\\setminus"},
    {0x2217, "\\ast"},
    {0x2218, "\\circ"},
    {0x2219, "\\cdot"},
    {0x221A, "\\surd"},
    {0x221D, "\\propto"},
    {0x221E, "\\infty"},
    {0x2220, "\\angle"},
    {0x2221, "\\measuredangle"},
    {0x2223, "\\mid"},
    {0x2224, "\\nmid"},
    {0x2225, "\\parallel"},
    {0x2226, "\\nparallel"},
    {0x2227, "\\wedge"},
    {0x2228, "\\vee"},
    {0x2229, "\\cap"},
    {0x222A, "\\cup"},
    {0x222B, "\\int"},
    {0x222C, "\\iint"},
    {0x222D, "\\iiint"},
    {0x222E, "\\oint"},
    {0x222F, "\\oiint"},
    {0x2230, "\\oiiint"},
    {0x2234, "\\therefore"},
    {0x2235, "\\because"},
    {0x223C, "\\sim"},
    {0x2240, "\\wr"},
    {0x2241, "\\nsim"},
    {0x2243, "\\simeq"},
    {0x2245, "\\cong"},
    {0x2248, "\\approx"},
    {0x224D, "\\asymp"},
    {0x2250, "\\doteq"},
    {0x2254, "\\coloneqq"},
    {0x225C, "\\triangleq"},
    {0x225D, "\\overset{\\mathrm{def}}{=}"},
    {0x2260, "\\ne"},
    {0x2261, "\\equiv"},
    {0x2262, "\\not\\equiv"},
    {0x2264, "\\le"},
    {0x2265, "\\ge"},
    {0x226A, "\\ll"},
    {0x226B, "\\gg"},
    {0x227A, "\\prec"},
    {0x227B, "\\succ"},
    {0x227C, "\\preceq"},
    {0x227D, "\\succeq"},
    {0x2282, "\\subset"},
    {0x2283, "\\supset"},
    {0x2284, "\\not\\subset"},
    {0x2286, "\\subseteq"},
    {0x2287, "\\supseteq"},
    {0x2288, "\\nsubseteq"},
    {0x228A, "\\subsetneq"},
    {0x228B, "\\supsetneq"},
    {0x228E, "\\uplus"},
    {0x228F, "\\sqsubset"},
    {0x2290, "\\sqsupset"},
    {0x2291, "\\sqsubseteq"},
    {0x2292, "\\sqsupseteq"},
    {0x2293, "\\sqcap"},
    {0x2294, "\\sqcup"},
    {0x2295, "\\oplus"},
    {0x2296, "\\ominus"},
    {0x2297, "\\otimes"},
    {0x2298, "\\oslash"},
    {0x2299, "\\odot"},
    {0x22A2, "\\vdash"},
    {0x22A3, "\\dashv"},
    {0x22A4, "\\top"},
    {0x22A5, "\\perp"},
    {0x22A8, "\\models"},
    {0x22C0, "\\bigwedge"},
    {0x22C1, "\\bigvee"},
    {0x22C2, "\\bigcap"},
    {0x22C3, "\\bigcup"},
    {0x22C5, "\\cdot"},
    {0x22C6, "\\star"},
    {0x22C8, "\\bowtie"},
    {0x22EE, "\\vdots"},
    {0x22EF, "\\cdots"},
    {0x22F0, "\\iddots"},
    {0x22F1, "\\ddots"},
    {0x2300, "\\emptyset"},
    {0x2308, "\\lceil"},
    {0x2309, "\\rceil"},
    {0x230A, "\\lfloor"},
    {0x230B, "\\rfloor"},
    {0x25A1, "\\square"},
    {0x25B3, "\\triangle"},
    {0x25CA, "\\lozenge"},
    {0x25FB, "\\square"},
    {0x27E8, "\\langle"},
    {0x27E9, "\\rangle"},
    {0x27F5, "\\longleftarrow"},
    {0x27F6, "\\longrightarrow"},
    {0x27F7, "\\longleftrightarrow"},
    {0x27F8, "\\Longleftarrow"},
    {0x27F9, "\\Longrightarrow"},
    {0x27FA, "\\Longleftrightarrow"},
    {0x27FC, "\\longmapsto"},
    {0x2A00, "\\bigodot"},
    {0x2A01, "\\bigoplus"},
    {0x2A02, "\\bigotimes"},
    {0x2A04, "\\biguplus"},
    {0x2A06, "\\bigsqcup"},
    {0x2A0C, "\\iiiint"},
    {0x2A7D, "\\le"},
    {0x2A7E, "\\ge"},
    {0x2AAF, "\\preceq"},
    {0x2AB0, "\\succeq"},
    {0x3008, "\\langle"},
    {0x3009, "\\rangle"},
    {0xFEFF, ""},
};

// Returns a pointer into the table, or null when the character has no row. Being a template, it
// takes the array with its size, so a table can grow without a separate count.
template <class Table>
const auto* lookup(const Table& table, char32_t c) {
  // Finds the first row whose code point is not below c, which need not be a match. In kDelimiters
  // a search for U+2224 stops at the row of U+2225, and the equality test below rejects it.
  const auto* it = std::lower_bound(std::begin(table), std::end(table), c,
                                    [](const auto& e, char32_t k) { return e.cp < k; });
  // The end test must come first: a character above the last row leaves nothing to dereference.
  return (it != std::end(table) && it->cp == c) ? it : nullptr;
}

// Commands that take the accented base as their argument. Spacing and combining forms have rows of
// their own, so U+005E, U+02C6 and U+0302 all give \hat. The same character can mean something
// else in kSymbols: U+2192 is \vec here but \to there.
constexpr SymbolEntry kAccents[] = {
    {0x005E, "\\hat"},       {0x005F, "\\underline"}, {0x0060, "\\grave"},     {0x007E, "\\tilde"},
    {0x00A8, "\\ddot"},      {0x00AF, "\\bar"},       {0x00B4, "\\acute"},     {0x02C6, "\\hat"},
    {0x02C7, "\\check"},     {0x02C9, "\\bar"},       {0x02D8, "\\breve"},     {0x02D9, "\\dot"},
    {0x02DA, "\\mathring"},  {0x02DC, "\\tilde"},     {0x0300, "\\grave"},     {0x0301, "\\acute"},
    {0x0302, "\\hat"},       {0x0303, "\\tilde"},     {0x0304, "\\bar"},       {0x0305, "\\overline"},
    {0x0306, "\\breve"},     {0x0307, "\\dot"},       {0x0308, "\\ddot"},      {0x030A, "\\mathring"},
    {0x030C, "\\check"},     {0x0332, "\\underline"}, {0x203E, "\\overline"},  {0x20D6, "\\overleftarrow"},
    {0x20D7, "\\vec"},       {0x20DB, "\\dddot"},     {0x20DC, "\\ddddot"},    {0x20E1, "\\overleftrightarrow"},
    {0x20EE, "\\underleftarrow"}, {0x20EF, "\\underrightarrow"}, {0x2190, "\\overleftarrow"},
    {0x2192, "\\vec"},       {0x2194, "\\overleftrightarrow"}, {0x23B4, "\\overline"},
    {0x23B5, "\\underline"}, {0x23DE, "\\overbrace"}, {0x23DF, "\\underbrace"}, {0xFE37, "\\overbrace"},
    {0xFE38, "\\underbrace"},
};

// Holds what may follow \left, \middle or \right. Plain characters need rows too, since
// delimiter_command does not pass unknown ones through: without its row "(" would become ".".
// Braces are escaped because a bare one would open or close a group. U+2223 is a bar here, not the
// \mid of kSymbols, which is a relation and not a delimiter.
constexpr SymbolEntry kDelimiters[] = {
    {0x0028, "("},         {0x0029, ")"},          {0x002F, "/"},          {0x005B, "["},
    {0x005C, "\\backslash"}, {0x005D, "]"},          {0x007B, "\\{"},        {0x007C, "|"},
    {0x007D, "\\}"},       {0x2016, "\\Vert"},     {0x2191, "\\uparrow"},  {0x2193, "\\downarrow"},
    {0x2195, "\\updownarrow"}, {0x21D1, "\\Uparrow"}, {0x21D3, "\\Downarrow"}, {0x21D5, "\\Updownarrow"},
    {0x2223, "|"},         {0x2225, "\\Vert"},     {0x2308, "\\lceil"},    {0x2309, "\\rceil"},
    {0x230A, "\\lfloor"},  {0x230B, "\\rfloor"},   {0x27E8, "\\langle"},   {0x27E9, "\\rangle"},
    {0x27EE, "("},         {0x27EF, ")"},          {0x3008, "\\langle"},   {0x3009, "\\rangle"},
};

// Names written as a command of their own. function_name_tex scans the list from the start, so it
// needs no order, unlike the tables above. A name added here comes out as a backslash plus the
// name, so the TeX that reads it must define that command.
constexpr std::string_view kFunctionNames[] = {
    "arccos", "arcsin", "arctan", "arg", "cos", "cosh", "cot", "coth", "csc", "deg", "det",
    "dim", "exp", "gcd", "hom", "inf", "ker", "lg", "lim", "liminf", "limsup", "ln",
    "log", "max", "min", "Pr", "sec", "sin", "sinh", "sup", "tan", "tanh"};

}  // namespace

// The text found is not necessarily a command: U+00B0 gives a superscript and U+2212 a plain
// hyphen. A caller that needs an operator has to check for the leading backslash, as write_nary
// does.
std::optional<std::string_view> symbol_command(char32_t c) {
  if (const auto* e = lookup(kSymbols, c)) return e->tex;
  return std::nullopt;
}

// Leaves the fallback to the caller, because it differs by element: acc falls back to \hat, while
// groupChr sets the character above or below its base.
std::optional<std::string_view> accent_command(char32_t c) {
  if (const auto* e = lookup(kAccents, c)) return e->tex;
  return std::nullopt;
}

// Gives a usable delimiter for every input. No character and a character without a row both become
// ".", TeX's invisible delimiter, so a \left written before it remains valid. U+27E8 gives
// \langle, while the letter a gives ".".
std::string_view delimiter_command(std::optional<char32_t> c) {
  if (!c) return ".";
  if (const auto* e = lookup(kDelimiters, *c)) return e->tex;
  return ".";
}

// Surrounding blanks are ignored: " sin " gives \sin, and a name outside the list, such as "sgn",
// gives \operatorname{sgn}. Blank text gives none, which tells write_run to treat it as ordinary
// math.
std::optional<std::string> function_name_tex(std::string_view name) {
  const std::string_view t = text::trim(name);
  if (t.empty()) return std::nullopt;
  // write_run pushes the result as raw TeX, so one character that is not an ASCII letter refuses
  // the whole name; a space, brace or backslash would otherwise reach the output unescaped. Bytes
  // of non-ASCII UTF-8 characters fail the test as well.
  for (char ch : t) {
    if (!text::is_ascii_alpha(static_cast<unsigned char>(ch))) return std::nullopt;
  }
  for (std::string_view f : kFunctionNames) {
    // The match is exact and case matters: "Pr" gives \Pr, but "Sin" gives \operatorname{Sin}.
    if (f == t) return "\\" + std::string(t);
  }
  return "\\operatorname{" + std::string(t) + "}";
}

// Tells whether the text ends in a backslash followed by letters. A letter written directly after
// such text would become part of the command: \pi followed by r reads as \pir. "2\pi" has two
// trailing letters with a backslash before them and gives true; "x_a" gives false.
bool ends_with_control_word(std::string_view t) {
  std::size_t letters = 0;
  // Counts letters back from the end. The length test comes first, so the index does not run past
  // the front of the text.
  while (letters < t.size() && text::is_ascii_alpha(static_cast<unsigned char>(t[t.size() - 1 - letters]))) {
    ++letters;
  }
  // With no trailing letter there is no control word, as in "\{" or empty text. If the text is
  // letters throughout, no character is left in front of them, and the unsigned index below would
  // wrap around.
  if (letters == 0 || letters == t.size()) return false;
  return t[t.size() - 1 - letters] == '\\';
}

}  // namespace folivex::tex
