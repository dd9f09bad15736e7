// The built-in encoding of an embedded Type 1 program, read from its
// cleartext part with a small tokenizer of our own.
#include <unicode/uchar.h>

#include "base/utf8.h"
#include "fonts/glyph_names.h"
#include "fonts/internal.h"
#include "fonts/program_maps.h"

namespace pagesift::fonts {
namespace {

// Reads which glyph name a Type 1 program gives each code and merges the resulting texts into a
// simple font's encoding. Lexer cuts the PostScript text into tokens, and parse_type1_encoding
// matches them against the few forms of an Encoding array it accepts, giving up on anything else.
// apply_type1_builtin_encoding decides whether the built-in encoding applies, fetches the parsed
// table through a cache shared by all callers that pass it, and fills only codes that the caller
// has not named yet. Bare CFF programs take the same path with parse_cff_encoding as the parser.
enum class Tok : std::uint8_t { End, Regular, Name, String, Open, Close };
struct Token {
  Tok kind = Tok::End;
  std::string_view text;
};

bool is_delim_or_ws(char c) {
  switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\f':
    case '\r':
    case ' ':
    case '%':
    case '(':
    case ')':
    case '/':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
      return true;
    default:
      return false;
  }
}

// Tokens are views into d, so the program bytes must outlive them. Malformed input, such as an
// unclosed string, gives End without moving p, so later calls give End again.
struct Lexer {
  std::string_view d;
  std::size_t p = 0;
  // Start of the latest token, after blanks and comments; parse_type1_encoding cuts the text
  // there, just before eexec.
  std::size_t last_start = 0;
  Token next() {
    while (p < d.size()) {
      const char c = d[p];
      if (c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') {
        ++p;
      } else if (c == '%') {
        while (p < d.size() && d[p] != '\n' && d[p] != '\r') ++p;
      } else {
        break;
      }
    }
    last_start = p;
    if (p >= d.size()) return {};
    const char c = d[p];
    if (c == '(') {
      int depth = 1;
      std::size_t i = p + 1;
      while (i < d.size() && depth > 0) {
        if (d[i] == '\\') {
          // Skips the escaped byte, so "\)" does not close the string. This may step past the end
          // of the data, but then depth is still above 0 and End is returned before the text is
          // cut.
          i += 2;
          continue;
        }
        if (d[i] == '(') ++depth;
        if (d[i] == ')') --depth;
        ++i;
      }
      if (depth > 0) return {};
      const Token t{Tok::String, d.substr(p, i - p)};
      p = i;
      return t;
    }
    if (c == '/') {
      std::size_t i = p + 1;
      while (i < d.size() && !is_delim_or_ws(d[i])) ++i;
      // The slash is dropped, so "/Encoding" gives the text "Encoding"; the kind tells it from a
      // plain word.
      const Token t{Tok::Name, d.substr(p + 1, i - p - 1)};
      p = i;
      return t;
    }
    if (c == '<') {
      if (p + 1 >= d.size()) return {};
      if (d[p + 1] == '<') {
        p += 2;
        return {Tok::Open, "<<"};
      }
      const std::size_t close = d.find('>', p + 1);
      if (close == std::string_view::npos) return {};
      const Token t{Tok::String, d.substr(p, close + 1 - p)};
      p = close + 1;
      return t;
    }
    if (c == '>' && p + 1 < d.size() && d[p + 1] == '>') {
      p += 2;
      return {Tok::Close, ">>"};
    }
    if (c == '[' || c == '{') return {Tok::Open, d.substr(p++, 1)};
    if (c == ']' || c == '}') return {Tok::Close, d.substr(p++, 1)};
    // The first byte is taken whatever it is, so a stray ")" or ">" still moves the lexer forward.
    std::size_t i = p + 1;
    while (i < d.size() && !is_delim_or_ws(d[i])) ++i;
    const Token t{Tok::Regular, d.substr(p, i - p)};
    p = i;
    return t;
  }
};

std::optional<std::int64_t> ps_integer(std::string_view s) {
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  // Eighteen digits fit in 64 bits, so the sum below cannot overflow.
  if (s.empty() || s.size() > 18) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return neg ? -v : v;
}

bool is_regular(const Token& t, std::string_view s) { return t.kind == Tok::Regular && t.text == s; }

// True if the text holds at least one character that is not a combining mark. A single private use
// character rejects the whole text, even beside ordinary letters.
bool has_base_character(std::string_view text) {
  std::size_t pos = 0;
  bool any = false;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    if (len == 0) break;
    pos += len;
    if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000) return false;
    const auto cat = u_charType(static_cast<UChar32>(c));
    const bool mark = cat == U_NON_SPACING_MARK || cat == U_COMBINING_SPACING_MARK ||
                      cat == U_ENCLOSING_MARK || u_getCombiningClass(static_cast<UChar32>(c)) != 0;
    if (!mark) any = true;
  }
  return any;
}

}  // namespace

std::optional<Type1Encoding> parse_type1_encoding(std::string_view b) {
  // A PFB file opens with a six-byte segment header: 0x80, the type 1 for text, and a four-byte
  // length.
  if (b.size() >= 6 && static_cast<unsigned char>(b[0]) == 0x80 && b[1] == 0x01) b.remove_prefix(6);
  Lexer lx{b};
  std::size_t clear_end = std::string_view::npos;
  // Searching by token means that "eexec" inside a comment or string does not end the cleartext. A
  // program without the token is rejected.
  for (Token t = lx.next(); t.kind != Tok::End; t = lx.next()) {
    if (is_regular(t, "eexec")) {
      clear_end = lx.last_start;
      break;
    }
  }
  if (clear_end == std::string_view::npos) return std::nullopt;
  Lexer c{b.substr(0, clear_end)};
  int depth = 0;
  while (true) {
    const Token t = c.next();
    if (t.kind == Tok::End) return std::nullopt;
    if (is_regular(t, "begin") || (t.kind == Tok::Open && t.text == "<<")) ++depth;
    if (is_regular(t, "end") || (t.kind == Tok::Close && t.text == ">>")) --depth;
    // Only depth 1, the font dictionary itself, counts. A nested "/FontInfo 9 dict dup begin"
    // raises the depth to 2 and its "end" brings it back to 1, so an Encoding key inside it would
    // be passed over.
    if (t.kind == Tok::Name && t.text == "Encoding" && depth == 1) break;
  }
  const Token v = c.next();
  if (v.kind != Tok::Regular) return std::nullopt;
  Type1Encoding enc;
  if (v.text == "StandardEncoding") {
    const Token d = c.next();
    if (is_regular(d, "def") || (is_regular(d, "readonly") && is_regular(c.next(), "def"))) {
      enc.standard = true;
      return enc;
    }
    return std::nullopt;
  }
  const auto n = ps_integer(v.text);
  if (!n || *n < 1 || *n > 256 || !is_regular(c.next(), "array")) return std::nullopt;
  // Each statement is bounded by the program's size: every pass consumes a token.
  while (true) {
    const Token t = c.next();
    if (t.kind != Tok::Regular) return std::nullopt;
    if (t.text == "dup") {
      const Token code = c.next();
      const Token name = c.next();
      const auto cv = code.kind == Tok::Regular ? ps_integer(code.text) : std::nullopt;
      if (!cv || *cv < 0 || *cv > 255 || name.kind != Tok::Name || !is_regular(c.next(), "put"))
        return std::nullopt;
      // In "dup 65 /A put" the code gets a name; .notdef takes it away again, so an absent code
      // means no glyph. For repeated codes the last entry wins.
      if (name.text == ".notdef") {
        enc.names.erase(static_cast<std::uint8_t>(*cv));
      } else {
        enc.names[static_cast<std::uint8_t>(*cv)] = lossy(name.text);
      }
    } else if (ps_integer(t.text)) {
      const Token a = c.next();
      const Token b2 = c.next();
      if (a.kind != Tok::Regular || !ps_integer(a.text) || b2.kind != Tok::Regular || !ps_integer(b2.text)) {
        return std::nullopt;
      }
      const Token open = c.next();
      if (open.kind != Tok::Open || open.text != "{") return std::nullopt;
      int braces = 1;
      bool put = false, notdef = false;
      while (braces > 0) {
        const Token x = c.next();
        if (x.kind == Tok::End) return std::nullopt;
        if (x.kind == Tok::Open && x.text == "{") ++braces;
        if (x.kind == Tok::Close && x.text == "}") --braces;
        if (is_regular(x, "put")) put = true;
        if (x.kind == Tok::Name) {
          if (x.text != ".notdef") return std::nullopt;
          notdef = true;
        }
      }
      if (!put || !notdef || !is_regular(c.next(), "for")) return std::nullopt;
    } else if (t.text == "readonly") {
      continue;
    } else if (t.text == "def") {
      // The closing def ends the array; whatever follows in the cleartext is not read.
      return enc;
    } else {
      return std::nullopt;
    }
  }
}

void apply_type1_builtin_encoding(const object::Document& document, const object::Object& font,
                                  FontProgramCaches& caches, EncodingId& base_encoding,
                                  std::map<std::uint8_t, char32_t>& chars,
                                  std::map<std::uint8_t, std::string>& texts,
                                  std::set<std::uint8_t>& named_codes) {
  if (base_encoding != kNoEncoding) return;
  // The caller has named codes, yet none of them gave a character or text, so the font is left
  // alone.
  if (!named_codes.empty() && chars.empty() && texts.empty()) return;
  const auto st = direct_name(font.get("/Subtype"));
  if (!st || (*st != "Type1" && *st != "MMType1")) return;
  const auto enc = font.get("/Encoding");
  // The built-in encoding applies only if the font has no /Encoding, or a dictionary without
  // /BaseEncoding.
  if (font.has("/Encoding") && !(enc.is_dictionary() && !enc.has("/BaseEncoding"))) return;
  const auto d = resolve_dictionary(document, font.get("/FontDescriptor"));
  if (!d) return;
  // A Type 1 program, or a bare CFF one (FontFile3), carries its own encoding.
  auto ref = d->get("/FontFile").reference();
  const bool cff = !ref;
  if (cff) ref = d->get("/FontFile3").reference();
  if (!ref) return;
  auto it = caches.type1_encodings.find(*ref);
  if (it == caches.type1_encodings.end()) {
    const auto bytes = program_stream_bytes(document, *ref, &caches);
    std::optional<Type1Encoding> parsed;
    if (bytes) parsed = cff ? parse_cff_encoding(*bytes) : parse_type1_encoding(*bytes);
    // A failed parse is cached as an empty optional too, so a broken program is not parsed again
    // for the next font sharing it.
    it = caches.type1_encodings.emplace(*ref, std::move(parsed)).first;
  }
  if (!it->second) return;
  if (it->second->standard) {
    base_encoding = 0;
    return;
  }
  std::optional<std::string> base_font;
  if (const auto bf = name_text(font.get("/BaseFont"))) base_font = lossy(*bf);
  std::map<std::uint8_t, std::string> fresh;
  for (const auto& [code, name] : it->second->names) {
    // Codes the caller already named keep their meaning over the program's.
    if (named_codes.contains(code)) continue;
    auto text = glyph_name_to_unicode(name);
    if (!text) {
      if (auto c = font_specific_glyph_unicode(name, base_font)) text = char_to_text(*c);
    }
    if (!text || !has_base_character(*text)) continue;
    fresh[code] = std::move(*text);
  }
  for (auto& [code, text] : fresh) {
    std::size_t len = 0;
    const char32_t first = ostrel::base::decode_utf8(text, 0, &len);
    // A code ends up in just one of the two maps: a single code point goes to chars, while a
    // longer text such as "fi", where the first character covers 1 of 2 bytes, goes to texts.
    if (len == text.size()) {
      chars[code] = first;
      texts.erase(code);
    } else {
      texts[code] = std::move(text);
      chars.erase(code);
    }
  }
  for (unsigned c = 0; c < 256; ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    // Codes without a glyph in the program are marked as named although they get no text. If it
    // names only 65, then 66 is marked, while 65 and the space stay unmarked; a code whose glyph
    // name gave no text stays unmarked as well.
    if (code == 0x20 || it->second->names.contains(code) || named_codes.contains(code)) continue;
    named_codes.insert(code);
  }
}

}  // namespace pagesift::fonts
