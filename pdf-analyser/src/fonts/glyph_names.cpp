/*
 * Turns glyph names and base-encoding codes into Unicode, and supplies width tables for the
 * standard fonts. One name table, built on first use and only read afterwards, backs two lookups:
 * one returns text and can give several characters by splitting at underscores, the other returns
 * a single code point and tries the whole name first. Both turn to hex digits spelled in the name
 * when the table has no match. Widths take two steps: a font name picks a table, then a code point
 * is searched in it. The tables handed out have static storage, so callers own nothing.
 */
#include "fonts/glyph_names.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "base/utf8.h"

namespace pagesift::fonts {
namespace {

// Row type of the name lists in the include below, so it has to be declared ahead of it. The
// include sits inside the unnamed namespace, which keeps its tables private to this translation
// unit.
struct GlyphEntry {
  std::string_view name;
  std::uint32_t code_point;
};

#include "fonts/data/font_tables.inc"

// Surrogates D800 to DFFF lie inside the numeric range but are not characters and have no valid
// UTF-8 form, so they are refused along with values above 10FFFF. The 64-bit parameter lets
// callers pass wider values without truncation before the test.
bool is_scalar(std::uint64_t v) { return v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF); }

// Returns -1 for a non-digit, so callers must test the sign before adding the result to an
// unsigned value. Both letter cases are accepted.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

using GlyphTable = std::unordered_map<std::string_view, std::uint32_t>;

// Fills the table in a fixed order in which later writes replace earlier ones, so moving a block
// can change what a repeated name means. Keys are views: the characters behind them must outlive
// the table, which string literals do and joined names do only because they are kept in a static
// vector.
GlyphTable build_glyph_name_table() {
  GlyphTable t;
  t.reserve(4600);
  for (const auto& e : kAglEntries) t[e.name] = e.code_point;
  // Runs after the first list on purpose of precedence: a name present in both ends with the value
  // from this one.
  for (const auto& e : kZapfEntries) t[e.name] = e.code_point;
  struct Base {
    std::string_view name;
    std::uint32_t cp;
  };
  // TeX's extensible and size variants of delimiters and operators.
  static constexpr Base kSized[] = {
      {"parenleft", 0x28},     {"parenright", 0x29},       {"slash", 0x2F},
      {"bracketleft", 0x5B},   {"bracketright", 0x5D},     {"braceleft", 0x7B},
      {"braceright", 0x7D},    {"backslash", 0x2216},      {"radical", 0x221A},
      {"ceilingleft", 0x2308}, {"ceilingright", 0x2309},   {"floorleft", 0x230A},
      {"floorright", 0x230B},  {"angbracketleft", 0x2329}, {"angbracketright", 0x232A}};
  // Operators that carry a "display" or "text" suffix. Both sizes map to the same character, so
  // "summationdisplay" and "summationtext" both give 0x2211.
  static constexpr Base kDisplay[] = {
      {"product", 0x220F},      {"coproduct", 0x2210},  {"summation", 0x2211},      {"logicaland", 0x2227},
      {"logicalor", 0x2228},    {"integral", 0x222B},   {"contintegral", 0x222E},   {"unionmulti", 0x228E},
      {"unionsq", 0x2294},      {"circleplus", 0x2295}, {"circlemultiply", 0x2297}, {"circledot", 0x2299},
      {"intersection", 0x22C2}, {"union", 0x22C3}};
  // Owns the joined names that the table's keys view. The vector must be complete before any view
  // is taken: growing it can move the strings, and a short string keeps its characters inside the
  // object, so earlier views would dangle. Static storage keeps the names alive after this
  // function returns.
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> v;
    for (const auto& b : kSized) {
      for (const char* s : {"big", "Big", "bigg", "Bigg"}) v.push_back(std::string(b.name) + s);
    }
    for (const auto& b : kDisplay) {
      for (const char* s : {"display", "text"}) v.push_back(std::string(b.name) + s);
    }
    return v;
  }();
  // Walks the names in exactly the order they were pushed, so both passes must keep the same
  // nesting and suffix counts. The 15 sized bases take indices 0 to 59, four apiece, and the 14
  // display bases take 60 to 87. Thus index 0 is "parenleftbig" with 0x28 and index 60 is
  // "productdisplay" with 0x220F. A suffix added above without changing the count here would shift
  // the names that follow onto wrong characters.
  std::size_t i = 0;
  for (const auto& b : kSized) {
    for (int k = 0; k < 4; ++k) t[kNames[i++]] = b.cp;
  }
  for (const auto& b : kDisplay) {
    for (int k = 0; k < 2; ++k) t[kNames[i++]] = b.cp;
  }
  static constexpr Base kOther[] = {{"controlNULL", 0x0},
                                    {"circlecopyrt", 0xA9},
                                    {"tildewide", 0x2DC},
                                    {"tildewider", 0x2DC},
                                    {"tildewidest", 0x2DC},
                                    {"hatwide", 0x302},
                                    {"hatwider", 0x302},
                                    {"hatwidest", 0x302},
                                    {"intercal", 0x1D40},
                                    {"bardbl", 0x2016},
                                    {"prime", 0x2032},
                                    {"planckover2pi", 0x210F},
                                    {"planckover2pi1", 0x210F},
                                    {"arrownorthwest", 0x2196},
                                    {"arrownortheast", 0x2197},
                                    {"arrowsoutheast", 0x2198},
                                    {"arrowsouthwest", 0x2199},
                                    {"arrowhookright", 0x21A9},
                                    {"arrowhookleft", 0x21AA},
                                    {"arrowlefttophalf", 0x21BC},
                                    {"arrowleftbothalf", 0x21BD},
                                    {"arrowrighttophalf", 0x21C0},
                                    {"arrowrightbothalf", 0x21C1},
                                    {"radicalbt", 0x221A},
                                    {"radicaltp", 0x221A},
                                    {"radicalvertex", 0x221A},
                                    {"vextendsingle", 0x2223},
                                    {"vextenddouble", 0x2225},
                                    {"angbracketleft", 0x3008},
                                    {"angbracketright", 0x3009},
                                    {"f_f", 0xFB00},
                                    {"f_i", 0xFB01},
                                    {"f_l", 0xFB02},
                                    {"f_f_i", 0xFB03},
                                    {"f_f_l", 0xFB04},
                                    {"bracehtipdownleft", 0xFE37},
                                    {"bracehtipdownright", 0xFE37},
                                    {"bracehtipupleft", 0xFE38},
                                    {"bracehtipupright", 0xFE38}};
  // Written last, so these values win over any entry of the same name from the lists and size
  // variants above. Keys such as "f_f" contain underscores; the single-code lookup finds them
  // whole, while the text lookup splits the name before it reaches the table.
  for (const auto& b : kOther) t[b.name] = b.cp;
  return t;
}

// The function-local static is initialised once, even when several threads arrive together, and is
// const afterwards, so lookups need no lock. The four extra names are set after the build and
// therefore replace any entry already filed under them.
const GlyphTable& glyph_name_table() {
  static const GlyphTable table = [] {
    GlyphTable t = build_glyph_name_table();
    t["C21"] = 0x2265;
    t["C25"] = 0x2248;
    t["C19"] = 0x7E;
    t["C24"] = 0x7E;
    return t;
  }();
  return table;
}

// Resolves a name in stages: drop the suffix, split at underscores, look in the table, read
// spelled-out hex, then try a short list of letter pairs. The order matters because the hex stages
// return outright for their prefixes. `depth` is 0 for a whole name and 1 for a component, and
// splitting happens only at 0.
std::optional<std::string> name_to_text(std::string_view name, int depth) {
  // Everything from the first dot is a variant suffix and does not affect the text: "a.sc" is read
  // as "a". A name that starts with a dot, such as ".notdef", leaves nothing and has no text.
  const std::string_view base = name.substr(0, name.find('.'));
  if (base.empty()) return std::nullopt;
  // A compound name yields the text of its parts in order, so "T_h" becomes "Th" and "f_i" two
  // letters rather than the single ligature character the table holds for it.
  if (depth == 0 && base.find('_') != std::string_view::npos) {
    std::string out;
    std::size_t start = 0;
    while (true) {
      const std::size_t us = base.find('_', start);
      const std::string_view part =
          base.substr(start, us == std::string_view::npos ? std::string_view::npos : us - start);
      const auto t = name_to_text(part, 1);
      // One unreadable part makes the whole name unreadable; partial text is never returned. An
      // empty part, from a doubled, leading or trailing underscore, fails in the same way.
      if (!t) return std::nullopt;
      out += *t;
      if (us == std::string_view::npos) break;
      start = us + 1;
    }
    return out;
  }
  const auto& table = glyph_name_table();
  // The table has to come before the prefix tests. "union" begins with "uni" and would otherwise
  // be taken for a malformed hex name and refused.
  if (const auto it = table.find(base); it != table.end()) return char_to_text(it->second);
  if (base.starts_with("uni")) {
    const std::string_view digits = base.substr(3);
    // Digits must come in whole groups of four, one per UTF-16-sized value: "uni00410042" has
    // eight and gives "AB", while "uni00410" has five and gives nothing. There is no fall-through
    // to the shorter "u" form from here.
    if (digits.empty() || digits.size() % 4 != 0) return std::nullopt;
    // Checked ahead of the group reader because that one tolerates a leading plus sign, which is
    // not a digit in a glyph name.
    for (char c : digits) {
      if (hex_digit(c) < 0) return std::nullopt;
    }
    return collect_uni_groups(digits, 4);
  }
  if (base.starts_with('u')) {
    // The length counts the "u" itself, so four to six digits are allowed. Six digits reach at
    // most FFFFFF, so the 32-bit sum below cannot overflow, and the range is tested once at the
    // end. "u1F600" gives the character 1F600. Unlike the "uni" form, values F000 to F0FF are kept
    // as they are.
    if (base.size() < 5 || base.size() > 7) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : base.substr(1)) {
      const int d = hex_digit(c);
      if (d < 0) return std::nullopt;
      v = v * 16 + static_cast<std::uint32_t>(d);
    }
    if (!is_scalar(v)) return std::nullopt;
    return char_to_text(v);
  }
  // Letter pairs whose name is already their text. They are reached only when the table lacks the
  // name, and no pair begins with "u", so the hex branches above cannot swallow one.
  static constexpr std::string_view kPairs[] = {"ft", "st", "ct", "tt", "ti", "tz", "fj", "fb", "fh", "fk"};
  if (std::find(std::begin(kPairs), std::end(kPairs), base) != std::end(kPairs)) return std::string(base);
  return std::nullopt;
}

// Reads the whole view as one hex number, allowing a single leading plus sign. Empty input, a lone
// "+" and any non-digit give nothing, as does a value beyond 32 bits. The result is not checked to
// be a character; callers do that.
std::optional<std::uint32_t> read_hex(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    const int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<std::uint64_t>(d);
    // Tested after each digit, so the 64-bit accumulator never holds more than 36 bits and cannot
    // wrap however long the input is. Leading zeros cost nothing: "0000000041" is still 0x41.
    if (v > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

// Standard Macintosh glyph order of the TrueType post table.
constexpr std::array<std::string_view, 258> kMacGlyphs = {".notdef",
                                                          ".null",
                                                          "nonmarkingreturn",
                                                          "space",
                                                          "exclam",
                                                          "quotedbl",
                                                          "numbersign",
                                                          "dollar",
                                                          "percent",
                                                          "ampersand",
                                                          "quotesingle",
                                                          "parenleft",
                                                          "parenright",
                                                          "asterisk",
                                                          "plus",
                                                          "comma",
                                                          "hyphen",
                                                          "period",
                                                          "slash",
                                                          "zero",
                                                          "one",
                                                          "two",
                                                          "three",
                                                          "four",
                                                          "five",
                                                          "six",
                                                          "seven",
                                                          "eight",
                                                          "nine",
                                                          "colon",
                                                          "semicolon",
                                                          "less",
                                                          "equal",
                                                          "greater",
                                                          "question",
                                                          "at",
                                                          "A",
                                                          "B",
                                                          "C",
                                                          "D",
                                                          "E",
                                                          "F",
                                                          "G",
                                                          "H",
                                                          "I",
                                                          "J",
                                                          "K",
                                                          "L",
                                                          "M",
                                                          "N",
                                                          "O",
                                                          "P",
                                                          "Q",
                                                          "R",
                                                          "S",
                                                          "T",
                                                          "U",
                                                          "V",
                                                          "W",
                                                          "X",
                                                          "Y",
                                                          "Z",
                                                          "bracketleft",
                                                          "backslash",
                                                          "bracketright",
                                                          "asciicircum",
                                                          "underscore",
                                                          "grave",
                                                          "a",
                                                          "b",
                                                          "c",
                                                          "d",
                                                          "e",
                                                          "f",
                                                          "g",
                                                          "h",
                                                          "i",
                                                          "j",
                                                          "k",
                                                          "l",
                                                          "m",
                                                          "n",
                                                          "o",
                                                          "p",
                                                          "q",
                                                          "r",
                                                          "s",
                                                          "t",
                                                          "u",
                                                          "v",
                                                          "w",
                                                          "x",
                                                          "y",
                                                          "z",
                                                          "braceleft",
                                                          "bar",
                                                          "braceright",
                                                          "asciitilde",
                                                          "Adieresis",
                                                          "Aring",
                                                          "Ccedilla",
                                                          "Eacute",
                                                          "Ntilde",
                                                          "Odieresis",
                                                          "Udieresis",
                                                          "aacute",
                                                          "agrave",
                                                          "acircumflex",
                                                          "adieresis",
                                                          "atilde",
                                                          "aring",
                                                          "ccedilla",
                                                          "eacute",
                                                          "egrave",
                                                          "ecircumflex",
                                                          "edieresis",
                                                          "iacute",
                                                          "igrave",
                                                          "icircumflex",
                                                          "idieresis",
                                                          "ntilde",
                                                          "oacute",
                                                          "ograve",
                                                          "ocircumflex",
                                                          "odieresis",
                                                          "otilde",
                                                          "uacute",
                                                          "ugrave",
                                                          "ucircumflex",
                                                          "udieresis",
                                                          "dagger",
                                                          "degree",
                                                          "cent",
                                                          "sterling",
                                                          "section",
                                                          "bullet",
                                                          "paragraph",
                                                          "germandbls",
                                                          "registered",
                                                          "copyright",
                                                          "trademark",
                                                          "acute",
                                                          "dieresis",
                                                          "notequal",
                                                          "AE",
                                                          "Oslash",
                                                          "infinity",
                                                          "plusminus",
                                                          "lessequal",
                                                          "greaterequal",
                                                          "yen",
                                                          "mu",
                                                          "partialdiff",
                                                          "summation",
                                                          "product",
                                                          "pi",
                                                          "integral",
                                                          "ordfeminine",
                                                          "ordmasculine",
                                                          "Omega",
                                                          "ae",
                                                          "oslash",
                                                          "questiondown",
                                                          "exclamdown",
                                                          "logicalnot",
                                                          "radical",
                                                          "florin",
                                                          "approxequal",
                                                          "Delta",
                                                          "guillemotleft",
                                                          "guillemotright",
                                                          "ellipsis",
                                                          "nonbreakingspace",
                                                          "Agrave",
                                                          "Atilde",
                                                          "Otilde",
                                                          "OE",
                                                          "oe",
                                                          "endash",
                                                          "emdash",
                                                          "quotedblleft",
                                                          "quotedblright",
                                                          "quoteleft",
                                                          "quoteright",
                                                          "divide",
                                                          "lozenge",
                                                          "ydieresis",
                                                          "Ydieresis",
                                                          "fraction",
                                                          "currency",
                                                          "guilsinglleft",
                                                          "guilsinglright",
                                                          "fi",
                                                          "fl",
                                                          "daggerdbl",
                                                          "periodcentered",
                                                          "quotesinglbase",
                                                          "quotedblbase",
                                                          "perthousand",
                                                          "Acircumflex",
                                                          "Ecircumflex",
                                                          "Aacute",
                                                          "Edieresis",
                                                          "Egrave",
                                                          "Iacute",
                                                          "Icircumflex",
                                                          "Idieresis",
                                                          "Igrave",
                                                          "Oacute",
                                                          "Ocircumflex",
                                                          "apple",
                                                          "Ograve",
                                                          "Uacute",
                                                          "Ucircumflex",
                                                          "Ugrave",
                                                          "dotlessi",
                                                          "circumflex",
                                                          "tilde",
                                                          "macron",
                                                          "breve",
                                                          "dotaccent",
                                                          "ring",
                                                          "cedilla",
                                                          "hungarumlaut",
                                                          "ogonek",
                                                          "caron",
                                                          "Lslash",
                                                          "lslash",
                                                          "Scaron",
                                                          "scaron",
                                                          "Zcaron",
                                                          "zcaron",
                                                          "brokenbar",
                                                          "Eth",
                                                          "eth",
                                                          "Yacute",
                                                          "yacute",
                                                          "Thorn",
                                                          "thorn",
                                                          "minus",
                                                          "multiply",
                                                          "onesuperior",
                                                          "twosuperior",
                                                          "threesuperior",
                                                          "onehalf",
                                                          "onequarter",
                                                          "threequarters",
                                                          "franc",
                                                          "Gbreve",
                                                          "gbreve",
                                                          "Idotaccent",
                                                          "Scedilla",
                                                          "scedilla",
                                                          "Cacute",
                                                          "cacute",
                                                          "Ccaron",
                                                          "ccaron",
                                                          "dcroat"};

}  // namespace

std::string char_to_text(char32_t c) {
  std::string out;
  ostrel::base::append_utf8(out, c);
  return out;
}

// Converts consecutive groups of digits and joins their characters. Input that is not a multiple
// of `group` leaves a shorter last group that is read as a number of its own, so callers that want
// whole groups check the length first, as the name reader does. Empty input gives empty text, not
// failure, and one bad group discards the whole result.
std::optional<std::string> collect_uni_groups(std::string_view digits, std::size_t group) {
  // With a zero step the loop would never advance.
  if (group == 0) return std::nullopt;
  std::string out;
  for (std::size_t at = 0; at < digits.size(); at += group) {
    const auto v = read_hex(digits.substr(at, group));
    if (!v) return std::nullopt;
    std::uint32_t value = *v;
    // Symbol fonts often place their codes in the private-use block F000 to F0FF; removing the
    // offset recovers the byte code, so F041 becomes 41 and reads as "A".
    if (value >= 0xF000 && value <= 0xF0FF) value -= 0xF000;
    if (!is_scalar(value)) return std::nullopt;
    ostrel::base::append_utf8(out, static_cast<char32_t>(value));
  }
  return out;
}

// Starts at depth 0, which is what permits splitting at underscores.
std::optional<std::string> glyph_name_to_unicode(std::string_view name) { return name_to_text(name, 0); }

// Gives a single code point, so it differs from the text lookup in several ways. The full name is
// tried before the suffix is removed, which lets a table entry containing underscores match whole.
// Compound names without an entry of their own are not split, and the letter pairs are not known
// here. Failure is reported as kNoChar.
std::uint32_t agl_lookup(std::string_view name) {
  const auto& table = glyph_name_table();
  if (const auto it = table.find(name); it != table.end()) return it->second;
  if (const auto dot = name.find('.'); dot != std::string_view::npos) {
    if (const auto it = table.find(name.substr(0, dot)); it != table.end()) return it->second;
  }
  // Reads just the first four digits and ignores what follows, so "uni0041.alt" and "uni00410042"
  // both give 0x41. A following byte of the form 10xxxxxx continues a UTF-8 sequence, meaning the
  // cut would fall inside a character, so such a name is not accepted.
  if (name.size() >= 7 && name.starts_with("uni") &&
      (name.size() == 7 || (static_cast<unsigned char>(name[7]) & 0xC0) != 0x80)) {
    // When the four characters are not hex, control goes on to the "u" branch, which fails on the
    // "n" and ends in kNoChar.
    if (auto v = read_hex(name.substr(3, 4))) {
      std::uint32_t value = *v;
      if (value >= 0xF000 && value <= 0xF0FF) value -= 0xF000;
      // Four hex digits can spell a surrogate, for example "uniD800", and that is answered here
      // with kNoChar.
      return is_scalar(value) ? value : kNoChar;
    }
  }
  // Everything after the "u" must be hex, since the reader takes the rest of the name whole. There
  // is no upper limit on the number of digits; the range test bounds the value instead.
  if (name.size() >= 5 && name.starts_with('u')) {
    if (auto v = read_hex(name.substr(1)); v && is_scalar(*v)) return *v;
  }
  return kNoChar;
}

// Maps a code through the base encoding chosen by number, with the ids listed in fonts.h. An id
// outside 0 to 5, including 0xFF for no encoding, gives kNoChar. `code` is a byte and is used as
// an index without a test, so these tables must hold all 256 entries.
std::uint32_t base_encoding_char(std::uint8_t encoding, std::uint8_t code) {
  switch (encoding) {
    case 0:
      return kStandardEncoding[code];
    case 1:
      return kWinAnsiEncoding[code];
    case 2:
      return kMacRomanEncoding[code];
    case 3:
      return kMacExpertEncoding[code];
    case 4:
      return kSymbolEncoding[code];
    case 5:
      return kZapfDingbatsEncoding[code];
    default:
      return kNoChar;
  }
}

// Picks a width table from the font name alone, by family words and then by style words. Families
// are matched as substrings, so "TimesNewRomanPS-BoldMT" gets the bold Times widths. An unmatched
// name gives nothing, which differs from an empty table.
std::optional<std::span<const WidthEntry>> standard_font_metrics(std::string_view base_font) {
  std::string_view name = base_font;
  // A subset tag is six capitals and a plus sign. It is removed before matching because its
  // letters could spell a family: "ARIALB+TimesNewRoman" would otherwise match Arial. It would
  // also defeat the exact comparisons for the symbol fonts. Finding the plus at index 6 guarantees
  // that seven characters can be dropped.
  if (const auto plus = name.find('+'); plus == 6) {
    if (std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; })) {
      name.remove_prefix(7);
    }
  }
  std::string lower(name);
  // Lowercases ASCII by hand, so the outcome does not depend on the process locale and other bytes
  // stay unchanged.
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const bool bold = lower.find("bold") != std::string::npos;
  const bool italic = lower.find("italic") != std::string::npos || lower.find("oblique") != std::string::npos;
  // Style is ignored for Courier, whose faces share one advance width.
  if (lower.find("courier") != std::string::npos) return std::span<const WidthEntry>(kCourierWidths);
  if (lower.find("helvetica") != std::string::npos || lower.find("arial") != std::string::npos) {
    // Slant is not considered for this family: the oblique faces of Helvetica have the same
    // advances as the upright ones, so weight alone selects the table.
    return bold ? std::span<const WidthEntry>(kHelveticaBoldWidths)
                : std::span<const WidthEntry>(kHelveticaWidths);
  }
  if (lower.find("times") != std::string::npos) {
    // The combined style has to be tested first; after the single bold test a bold italic name
    // would never get here.
    if (bold && italic) return std::span<const WidthEntry>(kTimesBoldItalicWidths);
    if (bold) return std::span<const WidthEntry>(kTimesBoldWidths);
    if (italic) return std::span<const WidthEntry>(kTimesItalicWidths);
    return std::span<const WidthEntry>(kTimesRomanWidths);
  }
  // These names are compared whole, not by substring, so a font that merely has "symbol" somewhere
  // in its name does not receive these widths. The dingbats names below follow the same rule.
  if (lower == "symbol" || lower == "symbolmt" || lower == "symbolitc") {
    return std::span<const WidthEntry>(kSymbolWidths);
  }
  if (lower == "dingbats" || lower == "zapfdingbats" || lower == "itczapfdingbats" ||
      lower == "zapfdingbatsitc") {
    return std::span<const WidthEntry>(kZapfDingbatsWidths);
  }
  return std::nullopt;
}

// Binary search, so `metrics` must be sorted by ascending code point; an unsorted table would miss
// entries without any error. An absent code point gives nothing, which keeps it apart from a
// stored width of 0.
std::optional<std::uint32_t> standard_width(std::span<const WidthEntry> metrics, std::uint32_t code_point) {
  const auto it = std::lower_bound(metrics.begin(), metrics.end(), code_point,
                                   [](const WidthEntry& e, std::uint32_t c) { return e.code_point < c; });
  // The search stops at the first entry not below the one asked for, which may be a later
  // character. Given entries for 32, 33 and 65, a request for 34 lands on 65 and must be refused.
  if (it == metrics.end() || it->code_point != code_point) return std::nullopt;
  return it->width;
}

const std::array<std::string_view, 258>& mac_glyph_names() { return kMacGlyphs; }

// A second glyph order derived from the first: two names are left out, one is renamed and two are
// added at the end. Glyphs behind a removed name move down, so an index is meaningful only with
// the array it was taken for. "Agrave" moves from 173 to 172, and "Ograve", behind both removed
// names, from 211 to 209.
const std::array<std::string_view, 258>& mac_glyph_variant_names() {
  static const std::array<std::string_view, 258> variant = [] {
    std::array<std::string_view, 258> v{};
    std::size_t n = 0;
    v[n++] = ".notdef";
    for (std::size_t i = 1; i < kMacGlyphs.size(); ++i) {
      // Must skip exactly two names. Slot 0 and the 255 names kept here fill indices 0 to 255,
      // leaving 256 and 257 for the two appended below. Skipping fewer would write past the end of
      // the array; skipping more would leave empty names at its tail.
      if (kMacGlyphs[i] == "apple" || kMacGlyphs[i] == "nonbreakingspace") continue;
      v[n++] = kMacGlyphs[i] == "currency" ? std::string_view("Euro") : kMacGlyphs[i];
    }
    v[n++] = "overscore";
    v[n++] = "middot";
    return v;
  }();
  return variant;
}

// Like the group reader above, but with its own checks on the raw chunk, so it can take digits
// that were not validated beforehand. A short last chunk is read as a number, empty input gives
// empty text, and any bad chunk fails the whole string. With width 4, "00410042" gives "AB".
std::optional<std::string> uni_hex_to_text(std::string_view digits, std::size_t chunk_width) {
  if (chunk_width == 0) return std::nullopt;
  std::string out;
  for (std::size_t at = 0; at < digits.size(); at += chunk_width) {
    std::string_view chunk = digits.substr(at, chunk_width);
    // Chunks are cut by byte count, so a boundary can fall inside a multibyte character; the UTF-8
    // test refuses such a piece. A sign with no digits is refused as well.
    if (!ostrel::base::is_valid_utf8(chunk) || chunk == "+" || chunk == "-") return std::nullopt;
    if (chunk.starts_with('+')) chunk.remove_prefix(1);
    if (chunk.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : chunk) {
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0) return std::nullopt;
      value = value * 16 + static_cast<std::uint64_t>(d);
      // Checked per digit so that a wide chunk cannot overflow the accumulator; only its value
      // matters, not its length.
      if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    // Same private-use folding as in the group reader; the two must agree for the same digits to
    // read alike in both.
    if (value >= 0xF000 && value <= 0xF0FF) value -= 0xF000;
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return std::nullopt;
    ostrel::base::append_utf8(out, static_cast<char32_t>(value));
  }
  return out;
}

}  // namespace pagesift::fonts
