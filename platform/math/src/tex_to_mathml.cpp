// A recursive-descent reader of TeX math (no macro expansion, so output grows
// linearly with the source) that writes MathML as it goes. Recursion is bounded
// by TexLimits::max_depth.
#include "platform_math/tex_to_mathml.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/utf8.h"

namespace ostrel::platform::math {
namespace {

// Says how a node takes scripts. A LimitsOp carries them above and below in display style, a
// NoLimitsOp only after \limits, and the other kinds at the side. In the symbol table it also
// picks the element: Mi becomes a letter that follows the font, Mo an operator, and Ord an upright
// identifier.
enum class Kind { Ord, Mi, Mo, LimitsOp, NoLimitsOp };

struct Symbol {
  const char* text;  // UTF-8
  Kind kind;
  bool function = false;  // followed by U+2061 (function application)
};

// Maps a command name, without its backslash, to what it draws. The table is built on the first
// call and then shared; keys and texts point at string literals, so they stay valid for the life
// of the program. emplace() keeps an entry that is already there, so for a name listed twice the
// first one counts.
const std::unordered_map<std::string_view, Symbol>& symbols() {
  static const std::unordered_map<std::string_view, Symbol> table = [] {
    std::unordered_map<std::string_view, Symbol> t;
    auto mi = [&](std::initializer_list<std::pair<const char*, const char*>> list) {
      for (auto& [name, text] : list) t.emplace(name, Symbol{text, Kind::Mi});
    };
    // The character given here also decides the spacing, because mo() looks it up in
    // atom_of_operator(). A new relation or binary operator needs an entry there as well, or it
    // will be spaced as an ordinary atom.
    auto mo = [&](std::initializer_list<std::pair<const char*, const char*>> list) {
      for (auto& [name, text] : list) t.emplace(name, Symbol{text, Kind::Mo});
    };
    // Lower-case Greek (italic, as single-letter identifiers).
    mi({{"alpha", "α"},      {"beta", "β"},    {"gamma", "γ"},    {"delta", "δ"},       {"epsilon", "ϵ"},
        {"varepsilon", "ε"}, {"zeta", "ζ"},    {"eta", "η"},      {"theta", "θ"},       {"vartheta", "ϑ"},
        {"iota", "ι"},       {"kappa", "κ"},   {"lambda", "λ"},   {"mu", "μ"},          {"nu", "ν"},
        {"xi", "ξ"},         {"omicron", "ο"}, {"pi", "π"},       {"varpi", "ϖ"},       {"rho", "ρ"},
        {"varrho", "ϱ"},     {"sigma", "σ"},   {"varsigma", "ς"}, {"tau", "τ"},         {"upsilon", "υ"},
        {"phi", "ϕ"},        {"varphi", "φ"},  {"chi", "χ"},      {"psi", "ψ"},         {"omega", "ω"},
        {"infty", "∞"},      {"partial", "∂"}, {"ell", "ℓ"},      {"hbar", "ℏ"},        {"imath", "ı"},
        {"jmath", "ȷ"},      {"aleph", "ℵ"},   {"wp", "℘"},       {"emptyset", "∅"},    {"varnothing", "∅"},
        {"nabla", "∇"},      {"Re", "ℜ"},      {"Im", "ℑ"},       {"angle", "∠"},       {"triangle", "△"},
        {"square", "□"},     {"top", "⊤"},     {"bot", "⊥"},      {"prime", "′"},       {"sharp", "♯"},
        {"flat", "♭"},       {"natural", "♮"}, {"clubsuit", "♣"}, {"diamondsuit", "♢"}, {"heartsuit", "♡"},
        {"spadesuit", "♠"}});
    // Upper-case Greek is upright.
    for (auto [name, text] : std::initializer_list<std::pair<const char*, const char*>>{{"Gamma", "Γ"},
                                                                                        {"Delta", "Δ"},
                                                                                        {"Theta", "Θ"},
                                                                                        {"Lambda", "Λ"},
                                                                                        {"Xi", "Ξ"},
                                                                                        {"Pi", "Π"},
                                                                                        {"Sigma", "Σ"},
                                                                                        {"Upsilon", "Υ"},
                                                                                        {"Phi", "Φ"},
                                                                                        {"Psi", "Ψ"},
                                                                                        {"Omega", "Ω"}})
      t.emplace(name, Symbol{text, Kind::Ord});
    // Relations, arrows, binary operators, delimiters and dots.
    mo({{"leq", "≤"},
        {"le", "≤"},
        {"geq", "≥"},
        {"ge", "≥"},
        {"neq", "≠"},
        {"ne", "≠"},
        {"approx", "≈"},
        {"equiv", "≡"},
        {"sim", "∼"},
        {"simeq", "≃"},
        {"cong", "≅"},
        {"propto", "∝"},
        {"subset", "⊂"},
        {"supset", "⊃"},
        {"subseteq", "⊆"},
        {"supseteq", "⊇"},
        {"subsetneq", "⊊"},
        {"in", "∈"},
        {"notin", "∉"},
        {"ni", "∋"},
        {"perp", "⊥"},
        {"parallel", "∥"},
        {"mid", "∣"},
        {"ll", "≪"},
        {"gg", "≫"},
        {"prec", "≺"},
        {"succ", "≻"},
        {"preceq", "⪯"},
        {"succeq", "⪰"},
        {"models", "⊨"},
        {"vdash", "⊢"},
        {"dashv", "⊣"},
        {"asymp", "≍"},
        {"doteq", "≐"},
        {"leqslant", "⩽"},
        {"geqslant", "⩾"},
        {"lesssim", "≲"},
        {"gtrsim", "≳"},
        {"coloneqq", "≔"},
        {"triangleq", "≜"},
        {"to", "→"},
        {"rightarrow", "→"},
        {"leftarrow", "←"},
        {"gets", "←"},
        {"leftrightarrow", "↔"},
        {"Rightarrow", "⇒"},
        {"Leftarrow", "⇐"},
        {"Leftrightarrow", "⇔"},
        {"implies", "⟹"},
        {"impliedby", "⟸"},
        {"iff", "⟺"},
        {"mapsto", "↦"},
        {"longmapsto", "⟼"},
        {"longrightarrow", "⟶"},
        {"longleftarrow", "⟵"},
        {"longleftrightarrow", "⟷"},
        {"Longrightarrow", "⟹"},
        {"Longleftarrow", "⟸"},
        {"Longleftrightarrow", "⟺"},
        {"uparrow", "↑"},
        {"downarrow", "↓"},
        {"updownarrow", "↕"},
        {"Uparrow", "⇑"},
        {"Downarrow", "⇓"},
        {"hookrightarrow", "↪"},
        {"hookleftarrow", "↩"},
        {"nearrow", "↗"},
        {"searrow", "↘"},
        {"nwarrow", "↖"},
        {"swarrow", "↙"},
        {"rightharpoonup", "⇀"},
        {"leftharpoonup", "↼"},
        {"rightleftharpoons", "⇌"},
        {"pm", "±"},
        {"mp", "∓"},
        {"times", "×"},
        {"div", "÷"},
        {"cdot", "⋅"},
        {"cdotp", "⋅"},
        {"ast", "∗"},
        {"star", "⋆"},
        {"circ", "∘"},
        {"bullet", "∙"},
        {"oplus", "⊕"},
        {"ominus", "⊖"},
        {"otimes", "⊗"},
        {"odot", "⊙"},
        {"oslash", "⊘"},
        {"cup", "∪"},
        {"cap", "∩"},
        {"setminus", "∖"},
        {"wedge", "∧"},
        {"land", "∧"},
        {"vee", "∨"},
        {"lor", "∨"},
        {"sqcup", "⊔"},
        {"sqcap", "⊓"},
        {"uplus", "⊎"},
        {"wr", "≀"},
        {"amalg", "⨿"},
        {"dagger", "†"},
        {"ddagger", "‡"},
        {"diamond", "⋄"},
        {"forall", "∀"},
        {"exists", "∃"},
        {"exist", "∃"},
        {"nexists", "∄"},
        {"neg", "¬"},
        {"lnot", "¬"},
        {"therefore", "∴"},
        {"because", "∵"},
        {"ldots", "…"},
        {"dots", "…"},
        {"cdots", "⋯"},
        {"vdots", "⋮"},
        {"ddots", "⋱"},
        {"colon", ":"},
        {"backslash", "∖"},
        {"vert", "|"},
        {"Vert", "‖"},
        {"|", "‖"},
        {"lvert", "|"},
        {"rvert", "|"},
        {"lVert", "‖"},
        {"rVert", "‖"},
        {"langle", "⟨"},
        {"rangle", "⟩"},
        {"lfloor", "⌊"},
        {"rfloor", "⌋"},
        {"lceil", "⌈"},
        {"rceil", "⌉"},
        {"lbrace", "{"},
        {"rbrace", "}"},
        {"{", "{"},
        {"}", "}"},
        {"lbrack", "["},
        {"rbrack", "]"}});
    // The other LaTeX and AMS symbols that have a character of their own.
    mi({{"varkappa", "ϰ"},
        {"digamma", "ϝ"},
        {"eth", "ð"},
        {"mho", "℧"},
        {"hslash", "ℏ"},
        {"complement", "∁"},
        {"beth", "ℶ"},
        {"gimel", "ℷ"},
        {"daleth", "ℸ"},
        {"Finv", "Ⅎ"},
        {"Game", "⅁"},
        {"Bbbk", "𝕜"},
        {"backprime", "‵"},
        {"lozenge", "◊"},
        {"blacklozenge", "⧫"},
        {"bigstar", "★"},
        {"blacksquare", "■"},
        {"blacktriangle", "▲"},
        {"blacktriangledown", "▼"},
        {"vartriangle", "△"},
        {"triangledown", "▽"},
        {"measuredangle", "∡"},
        {"sphericalangle", "∢"},
        {"circledS", "Ⓢ"},
        {"diagup", "╱"},
        {"diagdown", "╲"},
        {"checkmark", "✓"},
        {"maltese", "✠"},
        {"yen", "¥"},
        {"pounds", "£"},
        {"copyright", "©"},
        {"circledR", "®"},
        {"S", "§"},
        {"P", "¶"},
        {"dag", "†"},
        {"ddag", "‡"},
        {"surd", "√"},
        {"Box", "□"},
        {"Diamond", "◇"},
        {"degree", "°"},
        {"empty", "∅"}});
    mo({{"lt", "<"},
        {"gt", ">"},
        {"leqq", "≦"},
        {"geqq", "≧"},
        {"eqslantless", "⪕"},
        {"eqslantgtr", "⪖"},
        {"lessapprox", "⪅"},
        {"gtrapprox", "⪆"},
        {"approxeq", "≊"},
        {"lessdot", "⋖"},
        {"gtrdot", "⋗"},
        {"lll", "⋘"},
        {"llless", "⋘"},
        {"ggg", "⋙"},
        {"gggtr", "⋙"},
        {"lessgtr", "≶"},
        {"gtrless", "≷"},
        {"lesseqgtr", "⋚"},
        {"gtreqless", "⋛"},
        {"lesseqqgtr", "⪋"},
        {"gtreqqless", "⪌"},
        {"doteqdot", "≑"},
        {"Doteq", "≑"},
        {"risingdotseq", "≓"},
        {"fallingdotseq", "≒"},
        {"backsim", "∽"},
        {"backsimeq", "⋍"},
        {"subseteqq", "⫅"},
        {"supseteqq", "⫆"},
        {"Subset", "⋐"},
        {"Supset", "⋑"},
        {"sqsubset", "⊏"},
        {"sqsupset", "⊐"},
        {"sqsubseteq", "⊑"},
        {"sqsupseteq", "⊒"},
        {"preccurlyeq", "≼"},
        {"succcurlyeq", "≽"},
        {"curlyeqprec", "⋞"},
        {"curlyeqsucc", "⋟"},
        {"precsim", "≾"},
        {"succsim", "≿"},
        {"precapprox", "⪷"},
        {"succapprox", "⪸"},
        {"vartriangleleft", "⊲"},
        {"vartriangleright", "⊳"},
        {"trianglelefteq", "⊴"},
        {"trianglerighteq", "⊵"},
        {"lhd", "⊲"},
        {"rhd", "⊳"},
        {"unlhd", "⊴"},
        {"unrhd", "⊵"},
        {"vDash", "⊨"},
        {"Vdash", "⊩"},
        {"Vvdash", "⊪"},
        {"smile", "⌣"},
        {"frown", "⌢"},
        {"smallsmile", "⌣"},
        {"smallfrown", "⌢"},
        {"bumpeq", "≏"},
        {"Bumpeq", "≎"},
        {"between", "≬"},
        {"pitchfork", "⋔"},
        {"varpropto", "∝"},
        {"backepsilon", "∍"},
        {"owns", "∋"},
        {"blacktriangleleft", "◀"},
        {"blacktriangleright", "▶"},
        {"eqcirc", "≖"},
        {"circeq", "≗"},
        {"thicksim", "∼"},
        {"thickapprox", "≈"},
        {"shortmid", "∣"},
        {"shortparallel", "∥"},
        {"bowtie", "⋈"},
        {"Join", "⋈"},
        {"nequiv", "≢"},
        {"nless", "≮"},
        {"ngtr", "≯"},
        {"nleq", "≰"},
        {"ngeq", "≱"},
        {"lneq", "⪇"},
        {"gneq", "⪈"},
        {"lneqq", "≨"},
        {"gneqq", "≩"},
        {"lnsim", "⋦"},
        {"gnsim", "⋧"},
        {"lnapprox", "⪉"},
        {"gnapprox", "⪊"},
        {"nprec", "⊀"},
        {"nsucc", "⊁"},
        {"npreceq", "⋠"},
        {"nsucceq", "⋡"},
        {"precneqq", "⪵"},
        {"succneqq", "⪶"},
        {"precnsim", "⋨"},
        {"succnsim", "⋩"},
        {"precnapprox", "⪹"},
        {"succnapprox", "⪺"},
        {"nsim", "≁"},
        {"ncong", "≇"},
        {"nmid", "∤"},
        {"nshortmid", "∤"},
        {"nparallel", "∦"},
        {"nshortparallel", "∦"},
        {"nvdash", "⊬"},
        {"nvDash", "⊭"},
        {"nVdash", "⊮"},
        {"nVDash", "⊯"},
        {"ntriangleleft", "⋪"},
        {"ntriangleright", "⋫"},
        {"ntrianglelefteq", "⋬"},
        {"ntrianglerighteq", "⋭"},
        {"nsubseteq", "⊈"},
        {"nsupseteq", "⊉"},
        {"supsetneq", "⊋"},
        {"varsubsetneq", "⊊"},
        {"varsupsetneq", "⊋"},
        {"subsetneqq", "⫋"},
        {"supsetneqq", "⫌"},
        {"nsubset", "⊄"},
        {"nsupset", "⊅"},
        {"leadsto", "⇝"},
        {"rightsquigarrow", "⇝"},
        {"leftrightsquigarrow", "↭"},
        {"leftharpoondown", "↽"},
        {"rightharpoondown", "⇁"},
        {"upharpoonleft", "↿"},
        {"upharpoonright", "↾"},
        {"restriction", "↾"},
        {"downharpoonleft", "⇃"},
        {"downharpoonright", "⇂"},
        {"leftrightharpoons", "⇋"},
        {"Updownarrow", "⇕"},
        {"Lleftarrow", "⇚"},
        {"Rrightarrow", "⇛"},
        {"leftleftarrows", "⇇"},
        {"rightrightarrows", "⇉"},
        {"leftrightarrows", "⇆"},
        {"rightleftarrows", "⇄"},
        {"upuparrows", "⇈"},
        {"downdownarrows", "⇊"},
        {"twoheadleftarrow", "↞"},
        {"twoheadrightarrow", "↠"},
        {"leftarrowtail", "↢"},
        {"rightarrowtail", "↣"},
        {"looparrowleft", "↫"},
        {"looparrowright", "↬"},
        {"curvearrowleft", "↶"},
        {"curvearrowright", "↷"},
        {"circlearrowleft", "↺"},
        {"circlearrowright", "↻"},
        {"Lsh", "↰"},
        {"Rsh", "↱"},
        {"multimap", "⊸"},
        {"nleftarrow", "↚"},
        {"nrightarrow", "↛"},
        {"nLeftarrow", "⇍"},
        {"nRightarrow", "⇏"},
        {"nleftrightarrow", "↮"},
        {"nLeftrightarrow", "⇎"},
        {"dashrightarrow", "⇢"},
        {"dashleftarrow", "⇠"},
        {"leftrightarrowtriangle", "⇿"},
        {"longleftrightarrows", "⟺"},
        {"circledast", "⊛"},
        {"circledcirc", "⊚"},
        {"circleddash", "⊝"},
        {"boxplus", "⊞"},
        {"boxminus", "⊟"},
        {"boxtimes", "⊠"},
        {"boxdot", "⊡"},
        {"dotplus", "∔"},
        {"divideontimes", "⋇"},
        {"ltimes", "⋉"},
        {"rtimes", "⋊"},
        {"leftthreetimes", "⋋"},
        {"rightthreetimes", "⋌"},
        {"curlywedge", "⋏"},
        {"curlyvee", "⋎"},
        {"barwedge", "⌅"},
        {"veebar", "⊻"},
        {"doublebarwedge", "⩞"},
        {"Cap", "⋒"},
        {"doublecap", "⋒"},
        {"Cup", "⋓"},
        {"doublecup", "⋓"},
        {"intercal", "⊺"},
        {"centerdot", "⋅"},
        {"smallsetminus", "∖"},
        {"bigcirc", "◯"},
        {"triangleleft", "◃"},
        {"triangleright", "▹"},
        {"bigtriangleup", "△"},
        {"bigtriangledown", "▽"},
        {"ulcorner", "⌜"},
        {"urcorner", "⌝"},
        {"llcorner", "⌞"},
        {"lrcorner", "⌟"},
        {"lgroup", "⟮"},
        {"rgroup", "⟯"},
        {"lmoustache", "⎰"},
        {"rmoustache", "⎱"},
        {"dotsc", "…"},
        {"dotso", "…"},
        {"dotsb", "⋯"},
        {"dotsm", "⋯"},
        {"dotsi", "⋯"},
        {"iddots", "⋰"},
        {"ldotp", "."}});
    // The names are single characters because peek_command() returns one non-letter as a whole
    // command. parse_command() picks these five out of the Ord symbols and writes them as
    // operators, not identifiers.
    for (auto [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"#", "#"}, {"$", "$"}, {"%", "%"}, {"&", "&"}, {"_", "_"}})
      t.emplace(name, Symbol{text, Kind::Ord});
    // In display style these carry their scripts above and below; in text style they carry them at
    // the side unless \limits follows.
    for (auto [name, text] : std::initializer_list<std::pair<const char*, const char*>>{{"sum", "∑"},
                                                                                        {"prod", "∏"},
                                                                                        {"coprod", "∐"},
                                                                                        {"bigcup", "⋃"},
                                                                                        {"bigcap", "⋂"},
                                                                                        {"bigoplus", "⨁"},
                                                                                        {"bigotimes", "⨂"},
                                                                                        {"bigodot", "⨀"},
                                                                                        {"bigvee", "⋁"},
                                                                                        {"bigwedge", "⋀"},
                                                                                        {"biguplus", "⨄"},
                                                                                        {"bigsqcup", "⨆"}})
      t.emplace(name, Symbol{text, Kind::LimitsOp});
    // Integrals keep their scripts at the side even in display style; only \limits moves them.
    for (auto [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"int", "∫"}, {"iint", "∬"}, {"iiint", "∭"}, {"oint", "∮"}})
      t.emplace(name, Symbol{text, Kind::NoLimitsOp});
    // For function names the command is also the text drawn, so the name serves as both key and
    // text.
    for (const char* name :
         {"sin",  "cos",  "tan", "cot", "sec", "csc", "arcsin", "arccos", "arctan", "sinh", "cosh",
          "tanh", "coth", "log", "ln",  "lg",  "exp", "dim",    "ker",    "hom",    "arg",  "deg"})
      t.emplace(name, Symbol{name, Kind::Ord, true});
    // These take scripts underneath in display style, as in \lim_{x \to 0}, while \sin and the
    // others above keep them at the side.
    for (const char* name :
         {"lim", "max", "min", "sup", "inf", "det", "gcd", "Pr", "liminf", "limsup", "argmax", "argmin"})
      t.emplace(name, Symbol{name, Kind::LimitsOp, true});
    return t;
  }();
  return table;
}

// An accent is a mark set over its base, or under it when over is false. Where stretchy is given
// it is written as an attribute: \hat and \widehat use the same character and differ only in that
// value.
struct Accent {
  const char* text;
  bool over;
  const char* stretchy;  // nullptr: the dictionary decides
};

const std::unordered_map<std::string_view, Accent>& accents() {
  static const std::unordered_map<std::string_view, Accent> table = {
      {"hat", {"^", true, "false"}},           {"widehat", {"^", true, "true"}},
      {"bar", {"¯", true, "false"}},           {"overline", {"¯", true, "true"}},
      {"vec", {"→", true, "false"}},           {"overrightarrow", {"→", true, nullptr}},
      {"overleftarrow", {"←", true, nullptr}}, {"tilde", {"˜", true, "false"}},
      {"widetilde", {"˜", true, "true"}},      {"dot", {"˙", true, nullptr}},
      {"ddot", {"¨", true, nullptr}},          {"acute", {"´", true, nullptr}},
      {"grave", {"`", true, nullptr}},         {"check", {"ˇ", true, nullptr}},
      {"breve", {"˘", true, nullptr}},         {"mathring", {"˚", true, nullptr}},
      {"underline", {"_", false, nullptr}},    {"overbrace", {"⏞", true, nullptr}},
      {"underbrace", {"⏟", false, nullptr}},
  };
  return table;
}

// The value goes into variant_ while the command's argument is read. The empty string of
// \mathnormal is a real entry: it clears an outer \mathbf, so that letters get no mathvariant at
// all.
const std::unordered_map<std::string_view, const char*>& variants() {
  static const std::unordered_map<std::string_view, const char*> table = {
      {"mathrm", "normal"},          {"mathbf", "bold"},       {"mathit", "italic"},
      {"mathbb", "double-struck"},   {"mathcal", "script"},    {"mathscr", "script"},
      {"mathfrak", "fraktur"},       {"mathsf", "sans-serif"}, {"mathtt", "monospace"},
      {"boldsymbol", "bold-italic"}, {"bm", "bold-italic"},    {"mathnormal", ""},
  };
  return table;
}

// The font switches of plain TeX, which act to the end of their group.
const std::unordered_map<std::string_view, const char*>& font_switches() {
  static const std::unordered_map<std::string_view, const char*> table = {
      {"rm", "normal"},  {"bf", "bold"},       {"it", "italic"},
      {"cal", "script"}, {"sf", "sans-serif"}, {"tt", "monospace"},
  };
  return table;
}

// LaTeX's size switches, relative to \normalsize; they act to the end of
// their group.
const std::unordered_map<std::string_view, const char*>& size_switches() {
  static const std::unordered_map<std::string_view, const char*> table = {
      {"tiny", "0.5em"},     {"scriptsize", "0.7em"}, {"footnotesize", "0.8em"}, {"small", "0.9em"},
      {"normalsize", "1em"}, {"large", "1.2em"},      {"Large", "1.44em"},       {"LARGE", "1.728em"},
      {"huge", "2.074em"},   {"Huge", "2.488em"},
  };
  return table;
}

// Widths follow TeX's mu, 18 to the em: the thin space is 3/18 = 0.167em, the medium 4/18 =
// 0.222em, the thick 5/18 = 0.278em. The key " " is the command made of a backslash and a space,
// and \! moves backwards.
const std::unordered_map<std::string_view, const char*>& spaces() {
  static const std::unordered_map<std::string_view, const char*> table = {
      {",", "0.167em"},          {"thinspace", "0.167em"}, {":", "0.222em"},
      {">", "0.222em"},          {"medspace", "0.222em"},  {";", "0.278em"},
      {"thickspace", "0.278em"}, {"!", "-0.167em"},        {"negthinspace", "-0.167em"},
      {"quad", "1em"},           {"qquad", "2em"},         {" ", "0.333em"},
      {"enspace", "0.5em"},
  };
  return table;
}

// \big and friends: the delimiter's size.
const std::unordered_map<std::string_view, const char*>& big_sizes() {
  // The last letter of a name matters beyond this table: parse_command() reads l, r and m as
  // opening, closing and relation. The size is written as both minsize and maxsize, which fixes
  // the height whatever the content.
  static const std::unordered_map<std::string_view, const char*> table = {
      {"big", "1.2em"},    {"bigl", "1.2em"},    {"bigr", "1.2em"},    {"bigm", "1.2em"},
      {"Big", "1.623em"},  {"Bigl", "1.623em"},  {"Bigr", "1.623em"},  {"Bigm", "1.623em"},
      {"bigg", "2.047em"}, {"biggl", "2.047em"}, {"biggr", "2.047em"}, {"biggm", "2.047em"},
      {"Bigg", "2.470em"}, {"Biggl", "2.470em"}, {"Biggr", "2.470em"}, {"Biggm", "2.470em"},
  };
  return table;
}

// Used in two ways: in running text these characters are written with stretchy="false", so that
// they do not grow by themselves, and read_delimiter() accepts them after \left and the like. The
// comparison is between whole UTF-8 strings, so the argument must be exactly one character.
bool is_delimiter_text(std::string_view t) {
  static constexpr std::array<std::string_view, 14> list = {"(", ")", "[", "]", "{", "}", "|",
                                                            "‖", "⟨", "⟩", "⌊", "⌋", "⌈", "⌉"};
  for (auto d : list)
    if (t == d) return true;
  return false;
}

// Appends the text with the four characters replaced that could end an element's text or a
// double-quoted attribute. Each text must pass through once only: a second pass would turn "&amp;"
// into "&amp;amp;".
void escape_into(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

// TeX's atom types, which decide the space between neighbours; None is
// glue (explicit spaces), which stands between atoms without being one.
enum class Atom { Ord, Op, Bin, Rel, Open, Close, Punct, Inner, None };

// One finished piece of a list: complete markup, with what its neighbours need to know about it.
// An empty xml means that nothing is drawn; the parser uses such nodes for skipped characters and
// for the placeholder at the start of an aligned cell.
struct Node {
  std::string xml;
  Kind kind = Kind::Ord;
  int limits = 0;  // 0 default, 1 \limits, 2 \nolimits
  bool function = false;
  // Set only by mo(), whose markup starts with "<mo"; parse_scripts() relies on that when it
  // inserts movablelimits at offset 3.
  bool is_mo = false;  // a single operator (takes movablelimits)
  Atom atom = Atom::Ord;
  // Where the spacing attributes of the core `mo` go (just after "<mo"),
  // when the node is an operator or an operator with scripts.
  size_t mo_at = std::string::npos;
};

// The atom type of an operator's text, as plain TeX and amsmath give its
// command or character.
Atom atom_of_operator(std::string_view t) {
  // The keys are the characters as they reach mo(), after parse_atom() has replaced the ASCII
  // hyphen and asterisk by the minus sign and the asterisk operator. The entry "mod" is the text
  // that \bmod writes.
  static const std::unordered_map<std::string_view, Atom> table = [] {
    std::unordered_map<std::string_view, Atom> m;
    // The colon is a relation here, as in "a : b"; parse_command() makes \colon punctuation after
    // this lookup.
    for (const char* r : {"=", "<", ">", "≤", "≥", "≠", "≈", "≡", "∼", "≃", "≅", "∝", "⊂", "⊃", "⊆", "⊇", "⊊",
                          "∈", "∉", "∋", "⊥", "∥", "∣", "≪", "≫", "≺", "≻", "⪯", "⪰", "⊨", "⊢", "⊣", "≍", "≐",
                          "⩽", "⩾", "≲", "≳", "≔", "≜", "≮", "≯", "≰", "≱", "≁", "⊄", "⊅", "⊈", "⊉", "≢", ":",
                          "∴", "∵", "→", "←", "↔", "⇒", "⇐", "⇔", "⟹", "⟸", "⟺", "↦", "⟼", "⟶", "⟵", "⟷", "↑",
                          "↓", "↕", "⇑", "⇓", "↪", "↩", "↗", "↘", "↖", "↙", "⇀", "↼", "⇌"})
      m.emplace(r, Atom::Rel);
    for (const char* b : {"+", "−", "±", "∓", "×", "÷", "⋅", "∗", "⋆", "∘", "∙", "⊕", "⊖", "⊗", "⊙",
                          "⊘", "∪", "∩", "∖", "∧", "∨", "⊔", "⊓", "⊎", "≀", "⨿", "†", "‡", "⋄", "mod"})
      m.emplace(b, Atom::Bin);
    // The AMS relations, arrows and operators.
    for (const char* r :
         {"≦", "≧", "⪕", "⪖", "⪅", "⪆", "≊", "⋖", "⋗", "⋘", "⋙", "≶", "≷", "⋚", "⋛", "⪋", "⪌", "≑", "≓",
          "≒", "∽", "⋍", "⫅", "⫆", "⋐", "⋑", "⊏", "⊐", "⊑", "⊒", "≼", "≽", "⋞", "⋟", "≾", "≿", "⪷", "⪸",
          "⊲", "⊳", "⊴", "⊵", "⊩", "⊪", "⌣", "⌢", "≏", "≎", "≬", "⋔", "∍", "◀", "▶", "≖", "≗", "⋈", "⪇",
          "⪈", "≨", "≩", "⋦", "⋧", "⪉", "⪊", "⊀", "⊁", "⋠", "⋡", "⪵", "⪶", "⋨", "⋩", "⪹", "⪺", "≇", "∤",
          "∦", "⊬", "⊭", "⊮", "⊯", "⋪", "⋫", "⋬", "⋭", "⊋", "⫋", "⫌", "⇝", "↭", "↽", "⇁", "↿", "↾", "⇃",
          "⇂", "⇋", "⇕", "⇚", "⇛", "⇇", "⇉", "⇆", "⇄", "⇈", "⇊", "↞", "↠", "↢", "↣", "↫", "↬", "↶", "↷",
          "↺", "↻", "↰", "↱", "⊸", "↚", "↛", "⇍", "⇏", "↮", "⇎", "⇢", "⇠", "⇿"})
      m.emplace(r, Atom::Rel);
    for (const char* b : {"⊛", "⊚", "⊝", "⊞", "⊟", "⊠", "⊡", "∔", "⋇", "⋉", "⋊", "⋋", "⋌",
                          "⋏", "⋎", "⌅", "⊻", "⩞", "⋒", "⋓", "⊺", "◯", "◃", "▹", "△", "▽"})
      m.emplace(b, Atom::Bin);
    for (const char* o : {"(", "[", "{", "⟨", "⌊", "⌈", "⌜", "⌞", "⟮", "⎰"}) m.emplace(o, Atom::Open);
    for (const char* c : {")", "]", "}", "⟩", "⌋", "⌉", "⌝", "⌟", "⟯", "⎱", "!", "?"})
      m.emplace(c, Atom::Close);
    for (const char* c : {",", ";"}) m.emplace(c, Atom::Punct);
    for (const char* c : {"…", "⋯", "⋰"}) m.emplace(c, Atom::Inner);
    return m;
  }();
  // A character that is not listed, such as the slash or the single bar, ends up as an ordinary
  // atom below.
  if (auto it = table.find(t); it != table.end()) return it->second;
  // A relation struck through with \not stays a relation.
  if (t.find("\u0338") != std::string_view::npos) return Atom::Rel;
  return Atom::Ord;
}

// The space between two atoms in mu (18 to the em): TeX's table, where the
// entries marked "script" vanish in script and scriptscript styles.
int atom_space(Atom left, Atom right, bool script) {
  // 0 none, 1 thin (3mu), 2 medium (4mu), 3 thick (5mu); negative: only
  // outside scripts. Bin against Bin and the like cannot occur once
  // binary operators have been turned into ordinary atoms where TeX does.
  static constexpr int table[8][8] = {
      //  Ord Op  Bin Rel Open Close Punct Inner
      {0, 1, -2, -3, 0, 0, 0, -1},      // Ord
      {1, 1, 0, -3, 0, 0, 0, -1},       // Op
      {-2, -2, 0, 0, -2, 0, 0, -2},     // Bin
      {-3, -3, 0, 0, -3, 0, 0, -3},     // Rel
      {0, 0, 0, 0, 0, 0, 0, 0},         // Open
      {0, 1, -2, -3, 0, 0, 0, -1},      // Close
      {-1, -1, 0, -1, -1, -1, -1, -1},  // Punct
      {-1, 1, -2, -3, -1, 0, -1, -1},   // Inner
  };
  // The order of the Atom enumerators is the index order of this table, so the two must change
  // together. Atom::None would be index 8, outside the table, which is why space_atoms() leaves
  // glue out of its list of atoms.
  const int v = table[static_cast<int>(left)][static_cast<int>(right)];
  // For example, Ord before Bin has -2: a medium space of 4mu in text, nothing in a script. Ord
  // before Op has 1, so the thin space of 3mu stays in both.
  if (v < 0 && script) return 0;
  static constexpr int mu[] = {0, 3, 4, 5};
  return mu[v < 0 ? -v : v];
}

// Turns mu into em: 3/18 = 0.1667, 4/18 = 0.2222, 5/18 = 0.2778. Other values give no space, so a
// new width in atom_space() needs a case here too.
const char* mu_length(int mu) {
  switch (mu) {
    case 3:
      return "0.1667em";
    case 4:
      return "0.2222em";
    case 5:
      return "0.2778em";
    default:
      return "0em";
  }
}

// Gives the atoms of one list TeX's spacing. Binary operators where TeX
// would not read them as binary (first in the list, after an operator,
// relation, opening or punctuation, before a relation, closing or
// punctuation, or last) become ordinary. The space between two atoms goes
// into the left one's rspace or the right one's lspace when either is an
// operator, else into an mspace; every operator gets both attributes, so the
// renderer's operator dictionary adds nothing.
void space_atoms(std::vector<Node>& nodes, bool script) {
  // Indices of the nodes that count as neighbours. Leaving out glue means that in "a\,+b" the
  // letter and the plus still meet, so the plus stays binary.
  std::vector<size_t> atoms;
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].atom != Atom::None) atoms.push_back(i);
  // The types are corrected in place from left to right, so prev is already the corrected type. In
  // "a+-b" the plus stays binary and the minus after it becomes ordinary; b then follows an
  // ordinary atom and the plus is left as it is.
  for (size_t k = 0; k < atoms.size(); ++k) {
    Atom& a = nodes[atoms[k]].atom;
    const Atom prev = k == 0 ? Atom::None : nodes[atoms[k - 1]].atom;
    if (a == Atom::Bin && (k == 0 || prev == Atom::Bin || prev == Atom::Op || prev == Atom::Rel ||
                           prev == Atom::Open || prev == Atom::Punct))
      a = Atom::Ord;
    // Looks back to fix an operator whose right-hand neighbour rules it out: in "(a+)" the plus
    // has passed the test above and becomes ordinary only when the parenthesis is reached.
    if ((a == Atom::Rel || a == Atom::Close || a == Atom::Punct) && prev == Atom::Bin)
      nodes[atoms[k - 1]].atom = Atom::Ord;
  }
  // A binary operator at the very end has no right-hand neighbour to trigger the test in the loop,
  // so it is handled here.
  if (!atoms.empty() && nodes[atoms.back()].atom == Atom::Bin) nodes[atoms.back()].atom = Atom::Ord;
  std::vector<int> lspace(nodes.size(), 0), rspace(nodes.size(), 0);
  std::vector<int> glue_before(nodes.size(), 0);
  for (size_t k = 0; k + 1 < atoms.size(); ++k) {
    const size_t l = atoms[k], r = atoms[k + 1];
    const int mu = atom_space(nodes[l].atom, nodes[r].atom, script);
    if (mu == 0) continue;
    // In "a+b" the space between a and the plus goes into the plus's lspace and the one after it
    // into its rspace, 4mu each, which gives 0.2222em on both sides. In "2\sin x" no node is an
    // open operator, so thin mspace elements of 0.1667em are put between them.
    if (nodes[l].mo_at != std::string::npos)
      rspace[l] = mu;
    else if (nodes[r].mo_at != std::string::npos)
      lspace[r] = mu;
    else
      glue_before[r] = mu;
  }
  // A new list is built because inserting mspace nodes would shift the indices that the three
  // space arrays use.
  std::vector<Node> out;
  out.reserve(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (glue_before[i] != 0) {
      Node glue{std::string("<mspace width=\"") + mu_length(glue_before[i]) + "\"></mspace>"};
      glue.atom = Atom::None;
      out.push_back(std::move(glue));
    }
    Node& n = nodes[i];
    // Both attributes are written even when they are 0em. Resetting mo_at afterwards marks the
    // operator as done, so settle() or an outer list does not write them a second time.
    if (n.mo_at != std::string::npos) {
      n.xml.insert(n.mo_at, std::string(" lspace=\"") + mu_length(lspace[i]) + "\" rspace=\"" +
                                mu_length(rspace[i]) + "\"");
      n.mo_at = std::string::npos;
    }
    out.push_back(std::move(n));
  }
  nodes = std::move(out);
}

// Names what may end a list. parse_expression() leaves the ending token unread, whether a brace, a
// bracket, an ampersand or a command, and its caller consumes it.
enum class Stop { End, Brace, Right, Env, Bracket, Substack };

// A single node is returned without an mrow around it, and its text is moved out, so the vector
// should not be read afterwards. An empty vector gives an empty mrow.
std::string wrap_row(std::vector<Node>& nodes) {
  if (nodes.size() == 1) return std::move(nodes[0].xml);
  std::string out = "<mrow>";
  for (auto& n : nodes) out += n.xml;
  out += "</mrow>";
  return out;
}

// Reads one source from left to right with pos_ as the only cursor. parse_expression() builds
// lists, parse_atom() and parse_command() make their items, and each finished item is already
// markup. There are no exceptions: an error sets error_ or too_deep_, the functions return empty
// results, and their callers test failed() before they use them. One object is meant for one
// run().
class Parser {
 public:
  // The source is held as a view, and command names are views into it, so it must outlive the
  // parser.
  Parser(std::string_view src, bool display) : src_(src), display_(display) {}

  // Returns the markup that goes inside the math element. An empty string can mean an empty
  // formula or a failure, so the caller has to ask too_deep() and error() to tell them apart.
  std::string run() {
    auto nodes = parse_expression(Stop::End);
    if (too_deep_) return {};
    if (!error_.empty()) return {};
    std::string body;
    for (auto& n : nodes) body += n.xml;
    // The label stands a quad and more clear of the formula, at its right.
    if (tag_)
      body = "<mrow><mrow>" + body + "</mrow><mspace width=\"2em\"></mspace>" + label_text(*tag_) + "</mrow>";
    return body;
  }
  bool too_deep() const { return too_deep_; }
  const std::string& error() const { return error_; }

 private:
  std::string_view src_;
  size_t pos_ = 0;
  size_t depth_ = 0;
  // True in display style. It decides whether limits stand above and below and how large a
  // fraction is; code that changes it saves the old value and puts it back.
  bool display_;
  bool script_ = false;  // script or scriptscript style: TeX drops most spaces there
  // A request to the next parse_expression() call only: if the list turns out to be one atom,
  // leave it unspaced. The call clears the flag on entry, so lists nested inside do not inherit
  // it.
  bool keep_lone_ = false;
  // The same kind of one-time request, set by parse_environment() for the right-hand columns of an
  // alignment: start the list with an empty ordinary atom.
  bool lead_ord_ = false;
  std::string variant_;             // mathvariant of letters, from \mathrm and friends
  std::optional<std::string> tag_;  // the label of \tag, until its row or the formula takes it
  std::string error_;
  bool too_deep_ = false;

  bool failed() const { return too_deep_ || !error_.empty(); }
  // Only the first message is kept. Errors found while the calls unwind are mostly consequences of
  // it and would hide the cause.
  void fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }

  // Counts up when made and down when destroyed, so each way out of the function restores the
  // count, including the early return when the limit is passed. A depth of exactly max_depth is
  // still accepted.
  struct DepthGuard {
    Parser& p;
    bool ok;
    explicit DepthGuard(Parser& parser) : p(parser), ok(++parser.depth_ <= tex_limits.max_depth) {
      if (!ok) p.too_deep_ = true;
    }
    ~DepthGuard() { --p.depth_; }
  };

  void skip_space() {
    while (pos_ < src_.size()) {
      char c = src_[pos_];
      // The newline that ends a TeX comment is not consumed with the comment; the next turn of the
      // loop takes it as white space.
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (c == '%') {
        while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  bool at_end() {
    skip_space();
    return pos_ >= src_.size();
  }

  // The command name at pos_ (which holds a backslash), without consuming it.
  std::string_view peek_command() const {
    size_t i = pos_ + 1;
    if (i >= src_.size()) return {};
    // One character that is not a letter is a command by itself, so "\,x" gives "," and leaves x.
    // A name of letters stops at the first other character: "\frac12" gives "frac".
    if (!is_letter(src_[i])) return src_.substr(i, 1);
    size_t j = i;
    while (j < src_.size() && is_letter(src_[j])) ++j;
    return src_.substr(i, j - i);
  }

  std::string_view read_command() {
    auto name = peek_command();
    pos_ += 1 + name.size();
    // The name is empty only when the backslash is the last character of the source.
    if (name.empty()) fail("Trailing backslash");
    return name;
  }

  static bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  // Compares the whole name, so "\hlinex" does not match "hline". It moves pos_ past white space
  // even when the answer is no.
  bool peek_is_command(std::string_view name) {
    skip_space();
    return pos_ < src_.size() && src_[pos_] == '\\' && peek_command() == name;
  }

  // A raw braced text (for \text, \begin names, colours), braces balanced.
  std::optional<std::string> read_raw_group() {
    skip_space();
    if (pos_ >= src_.size() || src_[pos_] != '{') {
      fail("Expected '{'");
      return std::nullopt;
    }
    ++pos_;
    std::string out;
    int level = 1;
    while (pos_ < src_.size()) {
      char c = src_[pos_];
      // An escaped brace is copied without counting as a level, so "{a\}b}" yields "a}b". A
      // backslash before a character not listed here stays in the text together with that
      // character.
      if (c == '\\' && pos_ + 1 < src_.size()) {
        char n = src_[pos_ + 1];
        if (n == '{' || n == '}' || n == '\\' || n == '$' || n == '%' || n == '&' || n == '#' || n == '_' ||
            n == ' ') {
          out += n == '\\' ? '\\' : n;
          pos_ += 2;
          continue;
        }
      }
      // Inner braces are counted and also copied: "{a{b}c}" yields "a{b}c". The outermost closing
      // brace returns before the copy below.
      if (c == '{') ++level;
      if (c == '}' && --level == 0) {
        ++pos_;
        // The text goes into XML: no controls, valid UTF-8.
        for (char& ch : out)
          if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = ' ';
        std::string valid;
        base::append_utf8_lossy(valid, out);
        return valid;
      }
      out += c;
      ++pos_;
    }
    fail("Expected '}'");
    return std::nullopt;
  }

  // The argument of a text command: a braced text, or as in TeX the one
  // character that follows unbraced (\text T, \textbf x).
  std::optional<std::string> read_text_argument() {
    skip_space();
    // The characters in this list do not count as a one-character argument; they go on to
    // read_raw_group(), which reports the missing brace.
    if (pos_ < src_.size() && src_[pos_] != '{' &&
        std::string_view("\\}%&^_$#~").find(src_[pos_]) == std::string_view::npos) {
      size_t length = 0;
      const char32_t cp = base::decode_utf8(src_, pos_, &length);
      std::string text;
      // A control character is consumed but gives an empty text, because it could not be written
      // to XML.
      if (cp >= 0x20 && cp != 0x7f) base::append_utf8(text, cp);
      pos_ += std::max<size_t>(length, 1);
      return text;
    }
    return read_raw_group();
  }

  // Reads atoms with their scripts until the token that stop names, and spaces the list before
  // returning it. On failure the list may be incomplete, so callers test failed() first. Without a
  // failure the ending token stands at pos_, which is why callers can read src_[pos_] at once;
  // only Stop::End runs to the end of the source.
  std::vector<Node> parse_expression(Stop stop) {
    std::vector<Node> nodes;
    // Both requests are copied and cleared before anything is parsed; otherwise the first nested
    // group would take them for its own.
    const bool keep_lone = keep_lone_;
    const bool lead_ord = lead_ord_;
    keep_lone_ = lead_ord_ = false;
    // A font switch (\rm, \bf) holds to the end of its group.
    struct VariantRestore {
      std::string& variant;
      std::string saved;
      // Being a destructor, this puts the outer font back on each return from the list, also after
      // an error.
      ~VariantRestore() { variant = std::move(saved); }
    } variant_restore{variant_, variant_};
    // The right-hand columns of alignments start with an empty ordinary atom,
    // so that "&= b" spaces the relation on both sides.
    if (lead_ord) nodes.push_back({});
    DepthGuard guard(*this);
    if (!guard.ok) return nodes;
    while (!failed()) {
      skip_space();
      // Running out of source is normal only for the outermost list; the other kinds each name the
      // closing token that is missing.
      if (pos_ >= src_.size()) {
        if (stop == Stop::Brace || stop == Stop::Substack) fail("Expected '}'");
        if (stop == Stop::Right) fail("Missing \\right");
        if (stop == Stop::Env) fail("Missing \\end");
        if (stop == Stop::Bracket) fail("Expected ']'");
        break;
      }
      char c = src_[pos_];
      if (c == '}') {
        if (stop != Stop::Brace && stop != Stop::Substack) fail("Unexpected '}'");
        break;
      }
      // Elsewhere a closing bracket is an ordinary character. Inside \sqrt[...] it can be
      // protected by braces, because the nested list is read with Stop::Brace.
      if (c == ']' && stop == Stop::Bracket) break;
      if (c == '&') {
        if (stop != Stop::Env) fail("Unexpected '&' outside an environment");
        break;
      }
      if (c == '\\') {
        auto name = peek_command();
        if (name == "\\" || name == "cr") {
          if (stop == Stop::Env || stop == Stop::Substack) break;
          pos_ += 1 + name.size();  // a line break outside an environment is ignored
          continue;
        }
        if (name == "right") {
          if (stop != Stop::Right) fail("Unexpected \\right");
          break;
        }
        if (name == "end") {
          if (stop != Stop::Env) fail("Unexpected \\end");
          break;
        }
        if (name == "middle" && stop == Stop::Right) {
          pos_ += 1 + name.size();
          auto d = read_delimiter();
          if (!d) break;
          Node middle{fence(*d, "infix"), Kind::Mo};
          // "\middle." draws nothing, and then there is no "<mo" in which to put spacing
          // attributes.
          if (!middle.xml.empty()) middle.mo_at = 3;
          nodes.push_back(std::move(middle));
          continue;
        }
        if (name == "limits" || name == "nolimits") {
          pos_ += 1 + name.size();
          // The loop after parse_atom() takes a \limits that directly follows its operator, so
          // this branch sees the other cases. A node that already has scripts is of kind Ord, so
          // "\sum_1\limits" is refused here.
          if (nodes.empty() || nodes.back().kind == Kind::Ord || nodes.back().kind == Kind::Mi) {
            fail(std::string("\\") + std::string(name) + " must follow an operator");
            break;
          }
          nodes.back().limits = name == "limits" ? 1 : 2;
          continue;
        }
        if (name == "displaystyle" || name == "textstyle" || name == "scriptstyle" ||
            name == "scriptscriptstyle") {
          pos_ += 1 + name.size();
          bool saved = display_;
          bool saved_script = script_;
          display_ = name == "displaystyle";
          script_ = name == "scriptstyle" || name == "scriptscriptstyle";
          // A style switch holds to the end of its list, so the rest is read by a nested call with
          // the same stop and wrapped as one ordinary atom. The nested call leaves the ending
          // token unread, and the break below leaves it for this call's own caller.
          auto rest = parse_expression(stop);
          display_ = saved;
          script_ = saved_script;
          std::string xml = "<mstyle displaystyle=\"";
          xml += name == "displaystyle" ? "true" : "false";
          xml += "\" scriptlevel=\"";
          xml += name == "scriptstyle" ? "1" : name == "scriptscriptstyle" ? "2" : "0";
          xml += "\">";
          for (auto& n : rest) xml += n.xml;
          xml += "</mstyle>";
          nodes.push_back({std::move(xml)});
          break;
        }
        if (name == "color") {
          pos_ += 1 + name.size();
          auto colour = read_raw_group();
          if (!colour) break;
          auto rest = parse_expression(stop);
          std::string xml = "<mstyle mathcolor=\"";
          // The colour is source text placed in an attribute, so it must be escaped.
          escape_into(xml, *colour);
          xml += "\">";
          for (auto& n : rest) xml += n.xml;
          xml += "</mstyle>";
          nodes.push_back({std::move(xml)});
          break;
        }
        if (auto it = font_switches().find(name); it != font_switches().end()) {
          pos_ += 1 + name.size();
          // Nothing is written for the switch itself; letters and numbers read from here on pick
          // up the variant, and variant_restore ends it with the list.
          variant_ = it->second;
          continue;
        }
        if (auto it = size_switches().find(name); it != size_switches().end()) {
          pos_ += 1 + name.size();
          // As with the style switches, a nested call reads the rest of the list so that it can
          // stand in one mstyle.
          auto rest = parse_expression(stop);
          std::string xml = std::string("<mstyle mathsize=\"") + it->second + "\">";
          for (auto& n : rest) xml += n.xml;
          xml += "</mstyle>";
          nodes.push_back({std::move(xml)});
          break;
        }
        if (name == "over" || name == "atop" || name == "choose") {
          pos_ += 1 + name.size();
          // The placeholder of an aligned cell has to go before the list becomes a numerator,
          // where it would be spaced as a first atom.
          if (lead_ord && !nodes.empty() && nodes.front().xml.empty()) nodes.erase(nodes.begin());
          Node fraction = generalised_fraction(std::move(nodes), name, stop);
          // The vector has been moved from, so it is cleared to a known state before the fraction
          // is put in as its only node.
          nodes.clear();
          if (!failed()) nodes.push_back(std::move(fraction));
          break;
        }
        if (name == "tag") {
          pos_ += 1 + name.size();
          const bool starred = pos_ < src_.size() && src_[pos_] == '*';
          if (starred) ++pos_;
          auto label = read_raw_group();
          if (!label) break;
          // One label may wait at a time. In an environment the end of each row takes it, so each
          // row can have its own; a second \tag in one row fails.
          if (tag_) {
            fail("Multiple \\tag");
            break;
          }
          // "\tag{1}" gives the label "(1)", while "\tag*{1}" gives "1" without parentheses.
          tag_ = starred ? *label : "(" + *label + ")";
          continue;
        }
        if (name == "notag" || name == "nonumber") {
          pos_ += 1 + name.size();
          continue;
        }
        if (name == "label") {  // a cross-reference target draws nothing
          pos_ += 1 + name.size();
          if (!read_raw_group()) break;
          continue;
        }
      }
      if (c == '^' || c == '_' || c == '\'') {
        // A script with nothing before it, as in "^2" or right after the placeholder of an aligned
        // cell, hangs on an empty row, since the script elements need a base as their first child.
        Node base{"<mrow></mrow>"};
        if (!nodes.empty() && !nodes.back().xml.empty()) {
          base = std::move(nodes.back());
          nodes.pop_back();
        }
        nodes.push_back(parse_scripts(std::move(base)));
        continue;
      }
      Node atom = parse_atom();
      if (failed()) break;
      // Empty markup without an error means that a control character was skipped; parse_atom() has
      // moved past it, so the loop still advances.
      if (atom.xml.empty()) continue;
      nodes.push_back(std::move(atom));
      // \limits right after an operator, before its scripts.
      skip_space();
      while (pos_ < src_.size() && src_[pos_] == '\\' &&
             (peek_command() == "limits" || peek_command() == "nolimits")) {
        auto n = read_command();
        if (nodes.back().kind != Kind::LimitsOp && nodes.back().kind != Kind::NoLimitsOp) {
          fail(std::string("\\") + std::string(n) + " must follow an operator");
          break;
        }
        // Several may follow one another, and the last one counts.
        nodes.back().limits = n == "limits" ? 1 : 2;
        skip_space();
      }
      if (failed()) break;
      if (pos_ < src_.size() && (src_[pos_] == '^' || src_[pos_] == '_' || src_[pos_] == '\'')) {
        Node base = std::move(nodes.back());
        nodes.pop_back();
        nodes.push_back(parse_scripts(std::move(base)));
      }
    }
    // An argument of one atom keeps its operator open: the caller spaces it
    // as a part of its own list.
    if (!(keep_lone && nodes.size() == 1)) space_atoms(nodes, script_);
    // The placeholder is removed only after spacing, since its purpose is to be the left
    // neighbour. In "&= b" it gives the equals sign an lspace of 5mu, and b gives it the same
    // rspace.
    if (lead_ord && !nodes.empty() && nodes.front().xml.empty()) nodes.erase(nodes.begin());
    return nodes;
  }

  // One script argument: a group, a command with its arguments, or one character.
  std::string parse_script_arg() {
    skip_space();
    if (pos_ >= src_.size()) {
      fail("Expected a script argument");
      return {};
    }
    bool saved = display_;
    bool saved_script = script_;
    // Scripts are never in display style. There is no return between this point and the restoring
    // lines below, so an error also leaves the outer style as it was.
    display_ = false;
    script_ = true;
    std::string out;
    char c = src_[pos_];
    if (c == '{') {
      out = parse_group().xml;
    } else if (is_digit(c)) {
      // Only one digit belongs to an unbraced script: "x^12" is x with exponent 1, followed by the
      // number 2.
      ++pos_;
      out = std::string("<mn>") + c + "</mn>";
    } else if (c == '^' || c == '_' || c == '}' || c == '&') {
      fail(std::string("Unexpected '") + c + "' in a script");
    } else {
      Node n = parse_atom();
      // A lone operator, as in "x^+", has no neighbours to be spaced against, so its attributes
      // are written as zero here.
      settle(n);
      out = std::move(n.xml);
      if (!failed() && out.empty()) fail("Expected a script argument");
    }
    display_ = saved;
    script_ = saved_script;
    return out;
  }

  // A fraction, with or without its rule; a binomial's parentheses as TeX
  // sets them: at the style's delimiter size (1.01 em in text style), not
  // grown to the content.
  static std::string fraction_xml(const std::string& num, const std::string& den, bool rule, bool parens,
                                  bool display) {
    std::string xml = rule ? "<mfrac>" : "<mfrac linethickness=\"0\">";
    xml += num + den + "</mfrac>";
    if (parens)
      xml = display ? "<mrow><mo>(</mo>" + xml + "<mo>)</mo></mrow>"
                    : "<mrow><mo minsize=\"1.01em\" maxsize=\"1.01em\">(</mo>" + xml +
                          "<mo minsize=\"1.01em\" maxsize=\"1.01em\">)</mo></mrow>";
    return xml;
  }

  // "a \over b": what comes before the command in its group over what comes
  // after it, both one style smaller.
  Node generalised_fraction(std::vector<Node> num_nodes, std::string_view name, Stop stop) {
    const bool saved = display_, saved_script = script_;
    // In display style the parts are set in text style and keep their spaces; in text or script
    // style they are set as scripts and lose most of them.
    const bool smaller_script = !display_;
    // The numerator was read before \over was seen, in the style of the surrounding list. Its
    // spacing was not yet done, so that at least can still follow the smaller style; the
    // denominator is parsed in the smaller style from the start.
    space_atoms(num_nodes, smaller_script);
    display_ = false;
    script_ = smaller_script;
    auto den_nodes = parse_expression(stop);
    // The outer style has to be back before fraction_xml() is called, which reads display_ to size
    // the parentheses of \choose.
    display_ = saved;
    script_ = saved_script;
    if (failed()) return {};
    const auto part = [](std::vector<Node>& v) {
      return v.empty() ? std::string("<mrow></mrow>") : wrap_row(v);
    };
    const std::string num = part(num_nodes), den = part(den_nodes);
    // \over draws the rule, \choose leaves it out and adds parentheses, and \atop does neither.
    Node n{fraction_xml(num, den, name == "over", name == "choose", display_)};
    n.atom = Atom::Inner;
    return n;
  }

  static std::string label_text(const std::string& label) {
    std::string xml = "<mtext>";
    escape_into(xml, label);
    xml += "</mtext>";
    return xml;
  }

  // The number of primes when the script argument at pos_ is "\prime" or a
  // group of nothing but "\prime"s, which it then consumes; 0 otherwise.
  int prime_script() {
    // A trial cursor: pos_ is left alone until the whole argument is known to be primes, so a
    // mismatch costs nothing and the normal script parser can start from the same place.
    std::size_t at = pos_;
    auto space = [&] {
      while (at < src_.size() &&
             (src_[at] == ' ' || src_[at] == '\t' || src_[at] == '\n' || src_[at] == '\r'))
        ++at;
    };
    auto prime = [&] {
      constexpr std::string_view kPrime = "\\prime";
      if (src_.substr(at, kPrime.size()) != kPrime) return false;
      const std::size_t end = at + kPrime.size();
      // Setting bit 0x20 folds ASCII capitals to small letters. A letter right after the word
      // means a longer command name, which is not \prime.
      if (end < src_.size() && ((src_[end] | 0x20) >= 'a' && (src_[end] | 0x20) <= 'z')) return false;
      at = end;
      return true;
    };
    space();
    int count = 0;
    if (at < src_.size() && src_[at] == '{') {
      ++at;
      for (space(); prime(); space()) ++count;
      // A group with something else in it, such as "{\prime 2}", is no run of primes and is left
      // to parse_script_arg().
      if (count == 0 || at >= src_.size() || src_[at] != '}') return 0;
      ++at;
    } else if (prime()) {
      count = 1;
    }
    if (count > 0) pos_ = at;
    return count;
  }

  // Collects the scripts that follow a base, in either order, and writes them as one element with
  // the subscript before the superscript, as MathML wants them. A second subscript or superscript
  // is an error. The result keeps the base's atom type but has kind Ord.
  Node parse_scripts(Node base) {
    std::string sub, sup;
    bool has_sub = false, has_sup = false;
    int primes = 0;
    bool prime_sup = false;  // the superscript was "^\prime" or "^{\prime\prime}"
    while (!failed()) {
      skip_space();
      if (pos_ >= src_.size()) break;
      char c = src_[pos_];
      if (c == '\'') {
        // Primes may come before a superscript but not after it: "x'^2" is accepted and "x^2'" is
        // not.
        if (has_sup || prime_sup) {
          fail("Double superscript");
          break;
        }
        ++primes;
        ++pos_;
        continue;
      }
      if (c != '^' && c != '_') break;
      ++pos_;
      if (c == '^') {
        if (has_sup) {
          fail("Double superscript");
          break;
        }
        // "x'" is TeX's "x^\prime": both are the same raised mark.
        if (const int marks = prime_script(); marks > 0 && primes == 0) {
          primes = marks;
          prime_sup = true;
          continue;
        }
        if (prime_sup) {
          fail("Double superscript");
          break;
        }
        has_sup = true;
        sup = parse_script_arg();
      } else {
        if (has_sub) {
          fail("Double subscript");
          break;
        }
        has_sub = true;
        sub = parse_script_arg();
      }
    }
    if (primes > 0) {
      static constexpr std::array<std::string_view, 4> marks = {"′", "″", "‴", "⁗"};
      std::string p = "<mo>";
      // Up to four primes have a character of their own. Longer runs use the fourfold one first:
      // six primes give the fourfold mark and then the double one.
      for (int left = primes; left > 0; left -= 4) p += marks[std::min(left, 4) - 1];
      p += "</mo>";
      // Primes and an ordinary superscript share one raised row, with the primes first.
      if (has_sup)
        sup = "<mrow>" + p + sup + "</mrow>";
      else
        sup = std::move(p);
      has_sup = true;
    }
    // In display style \sum_i^n becomes munderover and in text style msubsup. \nolimits (2) keeps
    // the scripts at the side in display style, \limits (1) moves them in text style, and an
    // integral needs \limits in both.
    bool as_limits = (base.kind == Kind::LimitsOp && base.limits != 2 && (display_ || base.limits == 1)) ||
                     (base.kind == Kind::NoLimitsOp && base.limits == 1);
    std::string base_xml = std::move(base.xml);
    if (as_limits && !display_ && base.is_mo) {
      // \limits in text style: keep the limits where they are written.
      base_xml.insert(3, " movablelimits=\"false\"");
    }
    const char* tag;
    if (as_limits)
      tag = has_sub && has_sup ? "munderover" : has_sub ? "munder" : "mover";
    else
      tag = has_sub && has_sup ? "msubsup" : has_sub ? "msub" : "msup";
    std::string xml = std::string("<") + tag + ">" + base_xml;
    if (has_sub) xml += sub;
    if (has_sup) xml += sup;
    xml += std::string("</") + tag + ">";
    Node out{std::move(xml)};
    out.function = base.function;
    out.atom = base.atom;
    // The operator now stands behind the new opening tag, so its slot moves by the tag's name and
    // two angle brackets: for munder that is 6 + 2, and offset 3 becomes 11.
    if (base.mo_at != std::string::npos) out.mo_at = base.mo_at + std::char_traits<char>::length(tag) + 2;
    return out;
  }

  // A braced group in a list counts as one ordinary atom whatever it holds, so "{=}" is not spaced
  // as a relation; only the markup of a single node is passed on. An empty group becomes an empty
  // row, because empty markup would be read as nothing at all.
  Node parse_group() {
    ++pos_;  // '{'
    auto nodes = parse_expression(Stop::Brace);
    if (failed()) return {};
    ++pos_;  // '}'
    if (nodes.empty()) return {"<mrow></mrow>"};
    if (nodes.size() == 1) return {std::move(nodes[0].xml)};
    return {wrap_row(nodes)};
  }

  // A required argument: a group or a single token. A single operator keeps
  // its place for spacing attributes, which the caller settles.
  Node parse_argument_node() {
    skip_space();
    if (pos_ >= src_.size()) {
      fail("Expected an argument");
      return {};
    }
    char c = src_[pos_];
    if (c == '{') {
      // The braces of an argument are no group: one atom inside keeps its type.
      ++pos_;
      // Asks for a single atom to come back unspaced, with its type and its attribute slot intact,
      // so that \overset can still treat "{=}" as a relation.
      keep_lone_ = true;
      auto nodes = parse_expression(Stop::Brace);
      if (failed()) return {};
      ++pos_;  // '}'
      if (nodes.empty()) return {"<mrow></mrow>"};
      if (nodes.size() == 1) return std::move(nodes[0]);
      return {wrap_row(nodes)};
    }
    if (c == '}' || c == '&' || c == '^' || c == '_') {
      fail("Expected an argument");
      return {};
    }
    // One digit is a complete argument, so "\frac12" has 1 over 2.
    if (is_digit(c)) {
      ++pos_;
      return {std::string("<mn>") + c + "</mn>"};
    }
    Node n = parse_atom();
    if (!failed() && n.xml.empty()) fail("Expected an argument");
    return n;
  }

  // For callers that place the argument inside other markup and need no atom type; an operator
  // standing alone is closed with zero spacing.
  std::string parse_argument() {
    Node n = parse_argument_node();
    settle(n);
    return std::move(n.xml);
  }

  // An operator alone (an argument of one token): no space around it.
  static void settle(Node& n) {
    if (n.mo_at == std::string::npos) return;
    n.xml.insert(n.mo_at, " lspace=\"0em\" rspace=\"0em\"");
    n.mo_at = std::string::npos;
  }

  // Writes an operator and leaves its spacing open: mo_at = 3 is the place just after "<mo". The
  // node must later go through space_atoms() or settle(), or the renderer would apply spacing of
  // its own.
  Node mo(std::string_view text, bool stretchy_false = false) {
    std::string xml = stretchy_false ? "<mo stretchy=\"false\">" : "<mo>";
    escape_into(xml, text);
    xml += "</mo>";
    Node n{std::move(xml), Kind::Mo};
    n.is_mo = true;
    n.atom = atom_of_operator(text);
    n.mo_at = 3;
    return n;
  }

  Node letter(std::string_view text) {
    std::string xml = "<mi";
    // Without a variant no attribute is written, and MathML then sets a one-letter mi in italic by
    // itself.
    if (!variant_.empty()) xml += " mathvariant=\"" + variant_ + "\"";
    xml += ">";
    escape_into(xml, text);
    xml += "</mi>";
    return {std::move(xml), Kind::Mi};
  }

  // The width is put into the attribute as it is, so text from the source must be escaped
  // beforehand, as \hspace does. Atom::None keeps the space from separating its neighbours when
  // atoms are matched.
  static Node glue(std::string_view width) {
    Node n{"<mspace width=\"" + std::string(width) + "\"></mspace>"};
    n.atom = Atom::None;
    return n;
  }

  // The caller must have checked, after skip_space(), that a character is left: src_[pos_] is read
  // here without a test. A node with empty markup and no error stands for a skipped control
  // character.
  Node parse_atom() {
    skip_space();
    char c = src_[pos_];
    if (c == '{') return parse_group();
    if (c == '\\') return parse_command();
    // A point belongs to the number only when a digit follows it: "3.14" and ".5" are single
    // numbers, while "3." is the number 3 and then a point as an operator.
    if (is_digit(c) || (c == '.' && pos_ + 1 < src_.size() && is_digit(src_[pos_ + 1]))) {
      size_t start = pos_;
      while (pos_ < src_.size() && is_digit(src_[pos_])) ++pos_;
      if (pos_ + 1 < src_.size() && src_[pos_] == '.' && is_digit(src_[pos_ + 1])) {
        ++pos_;
        while (pos_ < src_.size() && is_digit(src_[pos_])) ++pos_;
      }
      std::string xml = "<mn";
      // Digits are upright already, and an italic switch leaves them so; bold and the other
      // variants do apply to them.
      if (!variant_.empty() && variant_ != "italic" && variant_ != "normal")
        xml += " mathvariant=\"" + variant_ + "\"";
      xml += ">";
      xml += src_.substr(start, pos_ - start);
      xml += "</mn>";
      return {std::move(xml)};
    }
    if (is_letter(c)) {
      ++pos_;
      return letter(std::string_view(&src_[pos_ - 1], 1));
    }
    if (c == '~') {
      ++pos_;
      return glue("0.333em");
    }
    if (c == '#') {
      fail("Macro parameter character '#' in math");
      return {};
    }
    if (c == '$') {
      fail("Unexpected '$'");
      return {};
    }
    // Control characters that skip_space() does not know are dropped, since XML does not allow
    // them.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      ++pos_;
      return {};
    }
    if (static_cast<unsigned char>(c) < 0x80) {
      ++pos_;
      std::string_view t(&src_[pos_ - 1], 1);
      // The hyphen and the asterisk are replaced before the lookup, because atom_of_operator()
      // lists only the mathematical characters as binary operators.
      if (c == '-') return mo("−");
      if (c == '*') return mo("∗");
      if (c == '<' || c == '>') return mo(t);
      return mo(t, is_delimiter_text(t));
    }
    size_t length = 0;
    char32_t cp = base::decode_utf8(src_, pos_, &length);
    pos_ += std::max<size_t>(length, 1);
    std::string text;
    base::append_utf8(text, cp);
    // Characters in these ranges become identifiers and follow the current font; the rest are
    // operators. The signs for multiplication (D7) and division (F7) lie among the accented Latin
    // letters and are taken out.
    bool letterlike =
        (cp >= 0x00C0 && cp <= 0x024F && cp != 0xD7 && cp != 0xF7) || (cp >= 0x0370 && cp <= 0x03FF) ||
        (cp >= 0x0400 && cp <= 0x04FF) || (cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0x2100 && cp <= 0x214F) ||
        (cp >= 0x1D400 && cp <= 0x1D7FF) || (cp >= 0x2E80 && cp <= 0x9FFF) ||
        (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xFB50 && cp <= 0xFEFF) || (cp >= 0x1EE00 && cp <= 0x1EEFF);
    if (letterlike) return letter(text);
    return mo(text, is_delimiter_text(text));
  }

  // The delimiter after \left, \right, \middle or \big.
  std::optional<std::string> read_delimiter() {
    skip_space();
    if (pos_ >= src_.size()) {
      fail("Missing delimiter");
      return std::nullopt;
    }
    char c = src_[pos_];
    if (c == '\\') {
      auto name = read_command();
      if (failed()) return std::nullopt;
      auto& t = symbols();
      auto it = t.find(name);
      // A command must be an operator in the symbol table to serve as a delimiter. The delimiter
      // characters are accepted, and also five vertical arrows, which is_delimiter_text() does not
      // list because they are not held at a fixed size in running text.
      if (it != t.end() && it->second.kind == Kind::Mo) {
        std::string_view text = it->second.text;
        // A delimiter's backslash is the reverse solidus, which math fonts
        // grow; the set minus of \backslash in a formula does not.
        if (text == "∖") return std::string("\\");
        if (is_delimiter_text(text) || text == "↑" || text == "↓" || text == "↕" || text == "⇑" ||
            text == "⇓" || text == "/")
          return std::string(text);
      }
      fail("Invalid delimiter: \\" + std::string(name));
      return std::nullopt;
    }
    if (c == '.') {
      ++pos_;
      // A point stands for no delimiter. The empty string reports that, while nullopt means an
      // error.
      return std::string();
    }
    if (c == '(' || c == ')' || c == '[' || c == ']' || c == '|' || c == '/' || c == '<' || c == '>') {
      ++pos_;
      if (c == '<') return std::string("⟨");
      if (c == '>') return std::string("⟩");
      return std::string(1, c);
    }
    size_t length = 0;
    char32_t cp = base::decode_utf8(src_, pos_, &length);
    std::string text;
    base::append_utf8(text, cp);
    if (is_delimiter_text(text)) {
      // The cursor moves only once the character has been accepted.
      pos_ += length;
      return text;
    }
    fail("Invalid delimiter");
    return std::nullopt;
  }

  // The form is written out because the same character, such as a bar, can open, separate or
  // close. An empty text from the "." delimiter gives no markup at all.
  std::string fence(const std::string& text, const char* form) {
    if (text.empty()) return {};
    std::string xml = std::string("<mo fence=\"true\" form=\"") + form + "\" stretchy=\"true\">";
    escape_into(xml, text);
    xml += "</mo>";
    return xml;
  }

  // The content between the delimiters is a list of its own with its own spacing, and the result
  // is a single Inner atom for the outside. Either side may be "." and then draws nothing.
  Node parse_left() {
    auto open = read_delimiter();
    if (!open) return {};
    std::string xml = "<mrow>" + fence(*open, "prefix");
    auto inner = parse_expression(Stop::Right);
    if (failed()) return {};
    for (auto& n : inner) xml += n.xml;
    // Without a failure the list ended at \right, so this call consumes that command and nothing
    // else.
    read_command();  // \right
    auto close = read_delimiter();
    if (!close) return {};
    xml += fence(*close, "postfix");
    xml += "</mrow>";
    Node n{std::move(xml)};
    n.atom = Atom::Inner;
    return n;
  }

  // The body of an equation: one formula in display style; a line break
  // there means nothing.
  Node parse_equation(const std::string& name) {
    const bool saved = display_, saved_script = script_;
    display_ = true;
    script_ = false;
    std::vector<Node> nodes;
    while (!failed()) {
      auto part = parse_expression(Stop::Env);
      if (failed()) break;
      // Lines are joined into one row. Each part was spaced as a list of its own, so no space is
      // worked out across the line break.
      for (auto& n : part) nodes.push_back(std::move(n));
      // Reading this character needs no bounds test: with Stop::Env the end of the source is a
      // failure, which was handled above.
      if (src_[pos_] == '&') {
        fail("Unexpected '&' in " + name);
        break;
      }
      auto cmd = read_command();
      if (cmd == "\\" || cmd == "cr") continue;
      auto end_name = read_raw_group();
      if (end_name && *end_name != name)
        fail("Mismatched \\end{" + *end_name + "} for \\begin{" + name + "}");
      break;
    }
    display_ = saved;
    script_ = saved_script;
    if (failed()) return {};
    if (nodes.empty()) return {"<mrow></mrow>"};
    return {wrap_row(nodes)};
  }

  // Reads the name, turns it into settings, collects the cells as finished markup, and only then
  // writes the table, since the column count, the rules and the labels are known only at the end.
  // On failure it returns an empty node.
  Node parse_environment() {
    auto name_opt = read_raw_group();
    if (!name_opt) return {};
    std::string name = *name_opt;
    const char* open = nullptr;
    const char* close = nullptr;
    bool display_cells = false;
    bool aligned = false;
    bool multline = false;
    std::string columnalign;
    std::string columnlines;
    if (name == "equation" || name == "equation*") return parse_equation(name);
    // These two have no fences and centred columns, so there is nothing to set; the small one gets
    // its script style and spacing further down.
    if (name == "matrix" || name == "smallmatrix") {
    } else if (name == "pmatrix") {
      open = "(", close = ")";
    } else if (name == "bmatrix") {
      open = "[", close = "]";
    } else if (name == "Bmatrix") {
      open = "{", close = "}";
    } else if (name == "vmatrix") {
      open = "|", close = "|";
    } else if (name == "Vmatrix") {
      open = "‖", close = "‖";
    } else if (name == "cases") {
      // Only the opening brace is set. close stays null, and the end of the table leaves out the
      // second fence.
      open = "{";
      columnalign = "left left";
    } else if (name == "aligned" || name == "align" || name == "align*" || name == "split" ||
               name == "alignedat" || name == "alignat" || name == "alignat*") {
      aligned = true;
      display_cells = true;
      if (name.starts_with("aligna") && !read_raw_group()) return {};
    } else if (name == "gathered" || name == "gather" || name == "gather*") {
      display_cells = true;
    } else if (name == "multline" || name == "multline*") {
      display_cells = true;
      multline = true;
    } else if (name == "array" || name == "subarray") {
      auto spec = read_raw_group();
      if (!spec) return {};
      // Rules between columns ("|") become columnlines; rules at the outer
      // edges are not drawn.
      std::vector<bool> lines;
      size_t columns = 0;
      for (char ch : *spec) {
        const char* a = ch == 'l' ? "left" : ch == 'r' ? "right" : ch == 'c' ? "center" : nullptr;
        if (!a) {
          if (ch == '|') {
            if (columns > 0 && lines.size() < columns) lines.resize(columns, false);
            // Entry k stands for the rule after column k + 1. "c|cc" sets entry 0 when one column
            // has been read and ends as "solid none". A bar before the first column is passed
            // over.
            if (columns > 0) lines[columns - 1] = true;
            continue;
          }
          if (ch == ' ') continue;
          fail("Unknown column alignment: " + std::string(1, ch));
          return {};
        }
        if (!columnalign.empty()) columnalign += ' ';
        columnalign += a;
        ++columns;
      }
      // There is one gap fewer than there are columns, so this cuts off an entry set by a bar
      // after the last column and adds "none" entries for gaps without a bar.
      lines.resize(columns > 0 ? columns - 1 : 0, false);
      bool any = false;
      for (bool l : lines) any |= l;
      if (any)
        for (size_t k = 0; k < lines.size(); ++k) {
          if (k) columnlines += ' ';
          columnlines += lines[k] ? "solid" : "none";
        }
    } else {
      fail("Unknown environment '" + name + "'");
      return {};
    }
    bool saved = display_;
    bool saved_script = script_;
    display_ = display_cells;
    // Only the small matrix sets its cells in script style, which also drops most of the space
    // between atoms.
    script_ = name == "smallmatrix";
    std::vector<std::vector<std::string>> rows(1);
    // Labels of \tag, one per row; the formula's own label waits outside.
    std::vector<std::optional<std::string>> row_tags;
    // The waiting label of the outer formula is put aside, so that a \tag inside belongs to its
    // row and does not count as a second one. It is put back after the loop.
    std::optional<std::string> outer_tag = std::exchange(tag_, std::nullopt);
    const auto end_row = [&] {
      // Called before a new row is added, so the last entry after the resize is the row that has
      // just ended; rows without a label hold nullopt.
      row_tags.resize(rows.size());
      row_tags.back() = std::exchange(tag_, std::nullopt);
    };
    size_t max_cols = 0;
    // Rules of \hline, by the row they stand above (the last one below all).
    std::vector<bool> rule_above;
    while (!failed()) {
      // \hline is recognised only at the start of a row, before its first cell; anywhere else it
      // reaches parse_command() as an unknown command.
      if (rows.back().empty()) {
        while (peek_is_command("hline")) {
          read_command();
          rule_above.resize(std::max(rule_above.size(), rows.size()), false);
          // After a final line break this marks the empty row that has just begun. That row is
          // removed later, and the mark then stands one past the last row, which is the rule below
          // the table.
          rule_above[rows.size() - 1] = true;
        }
      }
      // Columns count from 0, so odd ones are the left-aligned right-hand sides.
      lead_ord_ = aligned && rows.back().size() % 2 == 1;
      auto cell = parse_expression(Stop::Env);
      if (failed()) break;
      rows.back().push_back(cell.empty() ? std::string() : wrap_row(cell));
      skip_space();
      // The cell ended at an ampersand, a line break or \end, and one of these must stand here.
      if (src_[pos_] == '&') {
        ++pos_;
        continue;
      }
      auto cmd = read_command();
      end_row();
      if (cmd == "\\" || cmd == "cr") {
        skip_space();
        if (pos_ < src_.size() && src_[pos_] == '[') {  // \\[2pt]: spacing ignored
          while (pos_ < src_.size() && src_[pos_] != ']') ++pos_;
          if (pos_ < src_.size()) ++pos_;
        }
        max_cols = std::max(max_cols, rows.back().size());
        rows.emplace_back();
        continue;
      }
      // \end
      auto end_name = read_raw_group();
      if (!end_name) break;
      if (*end_name != name) fail("Mismatched \\end{" + *end_name + "} for \\begin{" + name + "}");
      break;
    }
    display_ = saved;
    script_ = saved_script;
    tag_ = std::move(outer_tag);
    if (failed()) return {};
    // A trailing \\ leaves an empty last row.
    if (rows.size() > 1 && rows.back().size() == 1 && rows.back()[0].empty() && !row_tags[rows.size() - 1])
      rows.pop_back();
    // One entry more than there are rows: index 0 is the rule on top, the last index the one at
    // the bottom, and those between are the gaps.
    rule_above.resize(rows.size() + 1, false);
    std::string rowlines;
    for (size_t k = 1; k < rows.size(); ++k) {
      if (k > 1) rowlines += ' ';
      rowlines += rule_above[k] ? "solid" : "none";
    }
    // With no rule between rows the attribute is left out completely.
    if (rowlines.find("solid") == std::string::npos) rowlines.clear();
    const bool rule_top = rule_above.front(), rule_bottom = rule_above.back();
    for (auto& r : rows) max_cols = std::max(max_cols, r.size());
    // Labels stand in a column of their own at the right.
    bool tagged = false;
    for (size_t r = 0; r < rows.size(); ++r) tagged |= r < row_tags.size() && row_tags[r].has_value();
    if (aligned) {
      for (size_t i = 0; i < max_cols; ++i) {
        if (i) columnalign += ' ';
        // Alignments come in pairs of columns: right, left, right, left.
        columnalign += i % 2 == 0 ? "right" : "left";
      }
    }
    if (tagged) {
      // Every column named, then the label's.
      std::vector<std::string_view> named;
      for (size_t at = 0; at < columnalign.size();) {
        // Splits the list at the spaces into one name per column.
        size_t end = columnalign.find(' ', at);
        if (end == std::string::npos) end = columnalign.size();
        named.push_back(std::string_view(columnalign).substr(at, end - at));
        at = end + 1;
      }
      std::string all;
      // The last name repeats when there are more columns than names, and a table without names is
      // centred. An alignment of two columns with a label becomes "right left right".
      for (size_t i = 0; i < max_cols; ++i)
        all +=
            std::string(named.empty() ? std::string_view("center") : named[std::min(i, named.size() - 1)]) +
            ' ';
      columnalign = all + "right";
    }
    // Rows are spaced as TeX's arrays space them: each row holds a strut of
    // 0.7 and 0.3 of the baseline distance (12pt at 10pt, so 1.2em) times
    // \arraystretch above and below its baseline, with no further space
    // between rows; alignments add \jot (3pt) between rows. Columns of
    // matrices and arrays stand 2\arraycolsep (1em) apart, those of cases a
    // quad apart. The small matrix keeps its own tighter setting.
    const bool small = name == "smallmatrix";
    const double stretch = name == "cases" ? 1.2 : 1.0;
    const bool jot = aligned || display_cells;
    std::string strut;
    if (!small) {
      char buf[96];
      // With stretch 1 the strut is 0.84em high and 0.36em deep, 1.2em together; for cases the
      // factor 1.2 gives 1.008em and 0.432em.
      std::snprintf(buf, sizeof buf, "<mspace height=\"%.4gem\" depth=\"%.4gem\"></mspace>", 0.84 * stretch,
                    0.36 * stretch);
      strut = buf;
    }
    std::string xml;
    // A matrix's fences stand a little clear of its entries, as TeX's do
    // (2 to 3 px at 16 px); the font's own bearings leave about 1 px.
    const bool matrix_fence = open && name.ends_with("matrix");
    if (open)
      xml += std::string(matrix_fence ? "<mrow><mo rspace=\"0.125em\">" : "<mrow><mo>") +
             (std::string_view(open) == "{" ? "{" : open) + "</mo>";
    // Rules above the first row and below the last hug the table's struts.
    if (rule_top || rule_bottom)
      xml += std::string("<menclose notation=\"") +
             (rule_top && rule_bottom ? "top bottom"
              : rule_top              ? "top"
                                      : "bottom") +
             "\">";
    xml += "<mtable";
    if (!columnalign.empty()) xml += " columnalign=\"" + columnalign + "\"";
    if (!columnlines.empty()) xml += " columnlines=\"" + columnlines + "\"";
    if (!rowlines.empty()) xml += " rowlines=\"" + rowlines + "\"";
    if (!small) xml += jot ? " rowspacing=\"0.3em\"" : " rowspacing=\"0em\"";
    if (tagged) {
      xml += " columnspacing=\"";
      // One entry for each gap between the formula's columns, then 2em in front of the label
      // column. For an alignment of two columns this gives "0em 2em".
      for (size_t i = 0; i + 1 < max_cols; ++i) xml += aligned ? (i % 2 == 0 ? "0em " : "2em ") : "1em ";
      xml += "2em\"";
    } else if (!small && !aligned && max_cols > 1) {
      xml += " columnspacing=\"1em\"";
    } else if (aligned) {
      xml += " columnspacing=\"";
      // No gap inside a pair, so that both sides meet at the relation, and 2em between pairs: four
      // columns give "0em 2em 0em".
      for (size_t i = 0; i + 1 < std::max<size_t>(max_cols, 1); ++i) {
        if (i) xml += ' ';
        xml += i % 2 == 0 ? "0em" : "2em";
      }
      if (max_cols <= 1) xml += "0em";
      xml += "\"";
    }
    if (display_cells) xml += " displaystyle=\"true\"";
    xml += ">";
    for (size_t k = 0; k < rows.size(); ++k) {
      auto& r = rows[k];
      xml += "<mtr";
      // The first line of a multline flush left, the last flush right.
      if (multline && rows.size() > 1) {
        xml += k == 0                 ? " columnalign=\"left"
               : k + 1 == rows.size() ? " columnalign=\"right"
                                      : " columnalign=\"center";
        // With labels the row has a second column, so a second value is added before the quote is
        // closed.
        xml += tagged ? " right\"" : "\"";
      }
      xml += ">";
      for (size_t i = 0; i < r.size(); ++i) {
        // One strut in a row's first cell is enough, because the row takes the height of its
        // tallest cell.
        if (i == 0 && !strut.empty())
          xml += "<mtd><mrow>" + strut + r[i] + "</mrow></mtd>";
        else
          xml += "<mtd>" + r[i] + "</mtd>";
      }
      if (tagged) {
        // Short rows are filled up with empty cells; otherwise their label would slip into a
        // column of the formula.
        for (size_t i = r.size(); i < max_cols; ++i) xml += "<mtd></mtd>";
        xml += "<mtd>";
        if (k < row_tags.size() && row_tags[k]) xml += label_text(*row_tags[k]);
        xml += "</mtd>";
      }
      xml += "</mtr>";
    }
    xml += "</mtable>";
    if (rule_top || rule_bottom) xml += "</menclose>";
    if (open) {
      // For cases close is null, so the row ends without a second fence.
      if (close) xml += std::string(matrix_fence ? "<mo lspace=\"0.125em\">" : "<mo>") + close + "</mo>";
      xml += "</mrow>";
    }
    Node n{std::move(xml)};
    if (open) n.atom = Atom::Inner;  // the delimiters make it \left ... \right
    return n;
  }

  // Consumes the command and tries the tables first, in the order symbols, spaces, fonts, accents
  // and \big sizes, then the commands with a form of their own. A name that matches nothing is an
  // error. Where a style is changed for an argument, the old one is restored before the result is
  // built.
  Node parse_command() {
    auto name = read_command();
    if (failed()) return {};
    auto& syms = symbols();
    if (auto it = syms.find(name); it != syms.end()) {
      const Symbol& s = it->second;
      std::string_view text = s.text;
      if (s.function) {
        Node n{"<mi>" + std::string(text) + "</mi>", s.kind};
        if (text.size() == 1) n.xml = "<mi mathvariant=\"normal\">" + std::string(text) + "</mi>";
        n.function = true;
        // As an Op the name gets a thin space before the letter that follows, as in \sin x. Its
        // kind comes from the table, so \lim can take limits.
        n.atom = Atom::Op;
        return n;
      }
      switch (s.kind) {
        case Kind::Mi:
          // Goes through letter(), so these symbols follow \mathbf and the other font commands;
          // the capital Greek letters below are always written upright.
          return letter(text);
        case Kind::Ord:
          if (text == "#" || text == "$" || text == "%" || text == "&" || text == "_") return mo(text);
          return {"<mi mathvariant=\"normal\">" + std::string(text) + "</mi>"};
        case Kind::Mo: {
          Node n = mo(text, is_delimiter_text(text));
          // Commands whose character alone would read otherwise.
          if (name == "lvert" || name == "lVert") n.atom = Atom::Open;
          if (name == "rvert" || name == "rVert") n.atom = Atom::Close;
          if (name == "colon" || name == "cdotp") n.atom = Atom::Punct;
          if (name == "backslash") n.atom = Atom::Ord;
          return n;
        }
        case Kind::LimitsOp:
        case Kind::NoLimitsOp: {
          Node n = mo(text);
          n.kind = s.kind;
          // Big operators are not in the table of atom_of_operator(), so mo() has made this an
          // ordinary atom and the type must be set here.
          n.atom = Atom::Op;
          return n;
        }
      }
    }
    if (auto it = spaces().find(name); it != spaces().end()) return glue(it->second);
    if (auto it = variants().find(name); it != variants().end()) {
      // The font is saved and restored around the argument, so in nested commands the innermost
      // one applies. The result is an ordinary atom even if the argument was an operator.
      std::string saved = variant_;
      variant_ = it->second;
      std::string arg = parse_argument();
      variant_ = saved;
      return {std::move(arg)};
    }
    if (auto it = accents().find(name); it != accents().end()) {
      const Accent& a = it->second;
      std::string base = parse_argument();
      if (failed()) return {};
      std::string mark = "<mo";
      if (a.stretchy) mark += std::string(" stretchy=\"") + a.stretchy + "\"";
      mark += ">";
      escape_into(mark, a.text);
      mark += "</mo>";
      bool brace = name == "overbrace" || name == "underbrace";
      Node n;
      if (a.over)
        n.xml = "<mover accent=\"true\">" + base + mark + "</mover>";
      else
        n.xml = "<munder accentunder=\"true\">" + base + mark + "</munder>";
      if (brace) {
        n.kind = Kind::LimitsOp;
        n.limits = 1;
        n.atom = Atom::Op;
      }
      return n;
    }
    if (auto it = big_sizes().find(name); it != big_sizes().end()) {
      auto d = read_delimiter();
      if (!d) return {};
      // "\big." draws nothing, but as an argument it still has to be something, hence an empty row
      // and not empty markup.
      if (d->empty()) return {"<mrow></mrow>"};
      std::string xml =
          std::string("<mo minsize=\"") + it->second + "\" maxsize=\"" + it->second + "\" stretchy=\"true\">";
      escape_into(xml, *d);
      xml += "</mo>";
      Node n{std::move(xml), Kind::Mo};
      n.mo_at = 3;
      const char last = name.back();
      // \bigl opens, \bigr closes, \bigm is a relation, and plain \big, whose name ends in g, is
      // ordinary.
      n.atom = last == 'l' ? Atom::Open : last == 'r' ? Atom::Close : last == 'm' ? Atom::Rel : Atom::Ord;
      return n;
    }
    if (name == "frac" || name == "dfrac" || name == "tfrac" || name == "cfrac" || name == "binom" ||
        name == "dbinom" || name == "tbinom") {
      bool saved = display_;
      // \dfrac, \dbinom and \cfrac force display style, \tfrac and \tbinom text style, and \frac
      // and \binom follow the surrounding formula.
      bool style_display = name == "dfrac" || name == "dbinom" || name == "cfrac" ? true
                           : name == "tfrac" || name == "tbinom"                  ? false
                                                                                  : saved;
      display_ = false;
      // Numerator and denominator are one style smaller: text style in
      // display, script style otherwise.
      bool saved_script = script_;
      script_ = !style_display;
      std::string num = parse_argument();
      // The second argument is not read after a failure in the first, and the style is restored on
      // both paths before the return.
      std::string den = failed() ? std::string() : parse_argument();
      display_ = saved;
      script_ = saved_script;
      if (failed()) return {};
      const bool binom = name.find("binom") != std::string_view::npos;
      std::string xml = fraction_xml(num, den, !binom, binom, style_display);
      // The wrapper is needed only where the forced style differs from the current one, as with
      // \tfrac in a display or \dfrac in text.
      if (style_display != saved)
        xml = std::string("<mstyle displaystyle=\"") + (style_display ? "true" : "false") + "\">" + xml +
              "</mstyle>";
      Node n{std::move(xml)};
      n.atom = Atom::Inner;  // a generalised fraction
      return n;
    }
    if (name == "sqrt") {
      skip_space();
      std::string index;
      if (pos_ < src_.size() && src_[pos_] == '[') {
        ++pos_;
        bool saved = display_;
        bool saved_script = script_;
        display_ = false;
        script_ = true;
        auto nodes = parse_expression(Stop::Bracket);
        display_ = saved;
        script_ = saved_script;
        if (failed()) return {};
        ++pos_;  // ']'
        index = nodes.empty() ? "<mrow></mrow>" : wrap_row(nodes);
      }
      std::string body = parse_argument();
      if (failed()) return {};
      if (index.empty()) {
        // msqrt treats its children as one row, so an outer mrow is not needed. The numbers are
        // the lengths of the tags: 6 for the opening one, and 6 + 7 = 13 for both.
        if (body.starts_with("<mrow>") && body.ends_with("</mrow>")) body = body.substr(6, body.size() - 13);
        return {"<msqrt>" + body + "</msqrt>"};
      }
      // MathML puts the radicand before the index, the reverse of the order in the source.
      return {"<mroot>" + body + index + "</mroot>"};
    }
    if (name == "substack") {
      skip_space();
      if (pos_ >= src_.size() || src_[pos_] != '{') {
        fail("Expected '{'");
        return {};
      }
      ++pos_;
      std::string xml = "<mtable>";
      bool saved_script = script_;
      // Lines of a \substack stand under or over an operator, so they are set as scripts even when
      // read from a braced list.
      script_ = true;
      while (!failed()) {
        auto row = parse_expression(Stop::Substack);
        if (failed()) return {};
        xml += "<mtr><mtd>" + (row.empty() ? std::string() : wrap_row(row)) + "</mtd></mtr>";
        if (src_[pos_] == '}') {
          ++pos_;
          break;
        }
        read_command();  // the line break
      }
      script_ = saved_script;
      xml += "</mtable>";
      return {std::move(xml)};
    }
    if (name == "left") return parse_left();
    // parse_expression() handles \middle itself while it reads the direct content of \left and
    // \right, so reaching this point means that it stands elsewhere, for example inside an inner
    // group.
    if (name == "middle") {
      fail("\\middle outside \\left and \\right");
      return {};
    }
    if (name == "begin") return parse_environment();
    if (name == "text" || name == "textrm" || name == "textbf" || name == "textit" || name == "mbox" ||
        name == "textsf" || name == "texttt" || name == "textnormal") {
      auto raw = read_text_argument();
      if (!raw) return {};
      std::string xml = "<mtext";
      if (name == "textbf") xml += " mathvariant=\"bold\"";
      if (name == "textit") xml += " mathvariant=\"italic\"";
      if (name == "textsf") xml += " mathvariant=\"sans-serif\"";
      if (name == "texttt") xml += " mathvariant=\"monospace\"";
      xml += ">";
      for (char& ch : *raw)
        if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
      std::string valid;
      base::append_utf8_lossy(valid, *raw);
      // MathML trims the ends of token text; TeX keeps those spaces.
      size_t lead = valid.find_first_not_of(' ');
      // A text of nothing but spaces counts as all lead, which leaves trail at 0 and writes each
      // space once as a no-break space.
      if (lead == std::string::npos) lead = valid.size();
      size_t trail = valid.size() - lead;
      while (trail > 0 && valid[lead + trail - 1] == ' ') --trail;
      // "\text{ if }" is written with a no-break space on both sides of "if"; spaces inside the
      // text stay ordinary ones.
      for (size_t k = 0; k < lead; ++k) xml += "&#xA0;";
      escape_into(xml, std::string_view(valid).substr(lead, trail));
      for (size_t k = lead + trail; k < valid.size(); ++k) xml += "&#xA0;";
      xml += "</mtext>";
      return {std::move(xml)};
    }
    if (name == "operatorname") {
      bool limits = false;
      if (pos_ < src_.size() && src_[pos_] == '*') {
        ++pos_;
        limits = true;
      }
      auto raw = read_raw_group();
      if (!raw) return {};
      std::string text;
      for (char ch : *raw)
        if (ch != ' ' && static_cast<unsigned char>(ch) >= 0x20) text += ch;
      std::string valid;
      base::append_utf8_lossy(valid, text);
      std::string xml = "<mi";
      // MathML sets an mi of one character in italic, so a one-letter operator name has to ask for
      // upright.
      if (valid.size() == 1) xml += " mathvariant=\"normal\"";
      xml += ">";
      escape_into(xml, valid);
      xml += "</mi>";
      // The starred form takes its scripts above and below in display style, as \lim does.
      Node n{std::move(xml), limits ? Kind::LimitsOp : Kind::Ord};
      n.function = true;
      n.atom = Atom::Op;
      return n;
    }
    if (name == "textcolor") {
      auto colour = read_raw_group();
      if (!colour) return {};
      // Colours only its argument, unlike \color, which colours the rest of its list.
      std::string body = parse_argument();
      if (failed()) return {};
      std::string xml = "<mstyle mathcolor=\"";
      escape_into(xml, *colour);
      xml += "\">" + body + "</mstyle>";
      return {std::move(xml)};
    }
    if (name == "xrightarrow" || name == "xleftarrow") {
      // An arrow stretched under its label (and over the optional one below).
      skip_space();
      bool saved = display_;
      bool saved_script = script_;
      // Both labels are set as scripts. The optional one below comes first in the source, so the
      // style is changed before the bracket is looked for and restored after both are read.
      display_ = false;
      script_ = true;
      std::string below;
      if (pos_ < src_.size() && src_[pos_] == '[') {
        ++pos_;
        auto nodes = parse_expression(Stop::Bracket);
        if (!failed()) {
          ++pos_;  // ']'
          below = nodes.empty() ? "<mrow></mrow>" : wrap_row(nodes);
        }
      }
      std::string above = failed() ? std::string() : parse_argument();
      display_ = saved;
      script_ = saved_script;
      if (failed()) return {};
      const std::string pad = "<mspace width=\"0.3em\"></mspace>";
      auto padded = [&](const std::string& label) { return "<mrow>" + pad + label + pad + "</mrow>"; };
      std::string arrow = "<mo stretchy=\"true\">";
      arrow += name == "xrightarrow" ? "→" : "←";
      arrow += "</mo>";
      // The children of munderover are base, under, over, so the label below comes before the one
      // above.
      Node n{below.empty() ? "<mover>" + arrow + padded(above) + "</mover>"
                           : "<munderover>" + arrow + padded(below) + padded(above) + "</munderover>"};
      n.atom = Atom::Rel;
      return n;
    }
    if (name == "overset" || name == "underset" || name == "stackrel") {
      bool saved = display_;
      bool saved_script = script_;
      display_ = false;
      script_ = true;
      // The source gives the mark first and the body second, while MathML wants the body first.
      // The mark is read in script style and the body in the style of the formula.
      std::string script = parse_argument();
      display_ = saved;
      script_ = saved_script;
      Node body = failed() ? Node{} : parse_argument_node();
      if (failed()) return {};
      // The result spaces like its body (an equals sign with a mark over it
      // is still a relation).
      const std::string tag = name == "underset" ? "munder" : "mover";
      Node n{"<" + tag + ">" + body.xml + script + "</" + tag + ">"};
      n.atom = body.atom;
      // The body's operator moves behind the new opening tag: for mover the shift is 5 + 2, so
      // offset 3 becomes 10, and the outer list can still space the equals sign in \overset{!}{=}.
      if (body.mo_at != std::string::npos) n.mo_at = body.mo_at + tag.size() + 2;
      return n;
    }
    if (name == "not") {
      skip_space();
      if (pos_ >= src_.size()) {
        fail("Expected a symbol after \\not");
        return {};
      }
      Node next = parse_atom();
      if (failed()) return {};
      // The keys are the exact markup that mo() writes for these operators, so a change there,
      // such as an extra attribute, would make the lookup miss. They match because the spacing
      // attributes have not been inserted yet.
      static const std::unordered_map<std::string, const char*> negated = {
          {"<mo>=</mo>", "≠"}, {"<mo>∈</mo>", "∉"},    {"<mo>⊂</mo>", "⊄"},    {"<mo>⊃</mo>", "⊅"},
          {"<mo>≡</mo>", "≢"}, {"<mo>&lt;</mo>", "≮"}, {"<mo>&gt;</mo>", "≯"}, {"<mo>≤</mo>", "≰"},
          {"<mo>≥</mo>", "≱"}, {"<mo>∼</mo>", "≁"},    {"<mo>⊆</mo>", "⊈"},    {"<mo>⊇</mo>", "⊉"}};
      if (auto it = negated.find(next.xml); it != negated.end()) return mo(it->second);
      bool token = next.xml.starts_with("<mo") || next.xml.starts_with("<mi") || next.xml.starts_with("<mn");
      // "<mo" also begins mover, so the second test makes sure that there is only one closing tag,
      // and therefore a single element with text.
      if (token && next.xml.find("</", 3) == next.xml.rfind("</")) {
        // Other symbols take a combining long solidus overlay.
        size_t close = next.xml.rfind("</");
        // The overlay combines with the character before it, so it goes at the end of the text.
        // That lies behind mo_at, which stays valid, and the node keeps its atom type.
        next.xml.insert(close, "\u0338");
        return next;
      }
      fail("Invalid symbol after \\not");
      return {};
    }
    // The text "mod" is listed as a binary operator, which gives it medium spaces on both sides.
    if (name == "bmod") return mo("mod");
    if (name == "pmod" || name == "mod") {
      std::string arg = parse_argument();
      if (failed()) return {};
      if (name == "mod")
        return {"<mrow><mspace width=\"1em\"></mspace><mi>mod</mi><mspace width=\"0.333em\"></mspace>" + arg +
                "</mrow>"};
      return {
          "<mrow><mspace width=\"1em\"></mspace><mo stretchy=\"false\">(</mo><mi>mod</mi><mspace "
          "width=\"0.333em\"></mspace>" +
          arg + "<mo stretchy=\"false\">)</mo></mrow>"};
    }
    if (name == "mathop") {
      std::string arg = parse_argument();
      if (failed()) return {};
      // The argument becomes one large operator, so scripts go above and below in display style
      // whatever it holds.
      Node n{"<mrow>" + arg + "</mrow>", Kind::LimitsOp};
      n.atom = Atom::Op;
      return n;
    }
    if (name == "mathbin" || name == "mathrel" || name == "mathord" || name == "mathopen" ||
        name == "mathclose" || name == "mathpunct") {
      // The argument's own operator is closed with zero spacing and only the chosen type counts
      // for the list. The node has no open slot, so its space goes into a neighbouring operator or
      // an mspace.
      Node n{parse_argument()};
      n.atom = name == "mathbin"     ? Atom::Bin
               : name == "mathrel"   ? Atom::Rel
               : name == "mathopen"  ? Atom::Open
               : name == "mathclose" ? Atom::Close
               : name == "mathpunct" ? Atom::Punct
                                     : Atom::Ord;
      return n;
    }
    if (name == "hspace") {
      auto raw = read_raw_group();
      if (!raw) return {};
      std::string width;
      escape_into(width, *raw);
      return glue(width);
    }
    if (name == "phantom") {
      std::string arg = parse_argument();
      if (failed()) return {};
      return {"<mphantom>" + arg + "</mphantom>"};
    }
    if (name == "cancel" || name == "bcancel" || name == "xcancel") {
      std::string arg = parse_argument();
      if (failed()) return {};
      const char* notation = name == "cancel"    ? "updiagonalstrike"
                             : name == "bcancel" ? "downdiagonalstrike"
                                                 : "updiagonalstrike downdiagonalstrike";
      return {std::string("<menclose notation=\"") + notation + "\">" + arg + "</menclose>"};
    }
    if (name == "boxed") {
      std::string arg = parse_argument();
      if (failed()) return {};
      return {"<menclose notation=\"box\">" + arg + "</menclose>"};
    }
    // The name is one byte when the backslash stands before a non-letter, so for a character
    // outside ASCII the message ends in a partial sequence; tex_to_mathml() repairs that before
    // writing it.
    fail("Undefined control sequence: \\" + std::string(name));
    return {};
  }
};

}  // namespace

std::string_view tex_error_message(TexError error) {
  switch (error) {
    case TexError::SourceTooLong:
      return "TeX source exceeds max_source_bytes";
    case TexError::TooDeep:
      return "TeX nesting exceeds max_depth";
  }
  return "TeX conversion failed";
}

// Only a source that is too long or nested too deeply is returned as an error. A mistake in the
// TeX gives a normal result, a math element that holds an merror with the message, so callers that
// must tell the two apart cannot rely on the expected alone.
std::expected<std::string, TexError> tex_to_mathml(std::string_view tex, DisplayStyle style) {
  if (tex.size() > tex_limits.max_source_bytes) return std::unexpected(TexError::SourceTooLong);
  bool display = style == DisplayStyle::Block;
  Parser parser(tex, display);
  std::string body = parser.run();
  // This is tested before the message, because passing the depth limit sets no message and would
  // otherwise look like an empty formula.
  if (parser.too_deep()) return std::unexpected(TexError::TooDeep);
  std::string out = "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"";
  out += display ? "block" : "inline";
  out += "\">";
  if (!parser.error().empty()) {
    out += "<merror><mtext>[PARSE ERROR: ";
    std::string valid;
    // The message may quote raw bytes of the source, so it is made valid UTF-8 first, then freed
    // of control characters, and escaped last.
    base::append_utf8_lossy(valid, parser.error());
    for (char& ch : valid)
      if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = ' ';
    escape_into(out, valid);
    out += "]</mtext></merror>";
  } else {
    out += body;
  }
  out += "</math>";
  return out;
}

}  // namespace ostrel::platform::math
