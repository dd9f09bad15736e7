// The ToUnicode repair of simple Type 1 fonts with an embedded CFF program:
// some producers write a ToUnicode map that gives printable codes their
// standard-encoding characters while Differences name other glyphs. When the
// evidence is strong enough the Differences win for those codes.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <unicode/uchar.h>

#include "base/utf8.h"
#include "fonts/internal.h"

namespace pagesift::fonts {
namespace {

// Works out which one-byte codes should show the text of their Differences entry instead of their
// ToUnicode text, and returns those texts by code. tounicode_overrides first gathers candidates
// from the two mappings, then weighs them by counts, and only then opens the embedded program
// through CffFace to drop names the font does not hold. The same counts are applied again to what
// is left. An empty result means that the ToUnicode map stands as it is.
bool usable_text(const std::optional<std::string>& t) {
  return t && !t->empty() && !tounicode::is_control_text(*t) && *t != "\xEF\xBF\xBD";
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::string utf8_of(char32_t c) {
  std::string s;
  ostrel::base::append_utf8(s, c);
  return s;
}

// The glyph names of a bare CFF program that FreeType can look up.
struct CffFace {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  explicit CffFace(const std::string& bytes) {
    // The first byte of a bare CFF program is its major version, 1, so an OpenType wrapper
    // starting with "OTTO" stops here with face still null.
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 1 || FT_Init_FreeType(&lib) != 0) return;
    // FreeType reads from this memory without copying it, so the string passed in must outlive the
    // CffFace.
    if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), 0, &face) != 0) {
      face = nullptr;
    }
  }
  ~CffFace() {
    // The face goes first, because closing the library also destroys the faces it still owns.
    if (face != nullptr) FT_Done_Face(face);
    if (lib != nullptr) FT_Done_FreeType(lib);
  }
  CffFace(const CffFace&) = delete;
  CffFace& operator=(const CffFace&) = delete;
  bool has_glyph(const std::string& name) const {
    if (face == nullptr || !FT_HAS_GLYPH_NAMES(face)) return false;
    const FT_UInt g = FT_Get_Name_Index(face, name.c_str());
    // FreeType returns 0 for an unknown name, but 0 is also the index of .notdef, so a zero counts
    // as found only for that name.
    if (g != 0) return true;
    return name == ".notdef";
  }
};

}  // namespace

std::optional<std::uint16_t> dict_u16(const object::Object& dictionary, std::string_view key) {
  const auto v = dictionary.get(key);
  if (!v.is_integer()) return std::nullopt;
  const auto n = v.integer_value();
  if (n < 0 || n > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(n);
}

// Counts distinct texts, so two codes that both give "é" add one. A text counts if it is a single
// alphabetic code point from U+00AA up and the ToUnicode map also shows it for some code.
std::size_t count_letters_seen_in_cmap(const std::set<std::string>& texts,
                                       const std::map<std::uint8_t, std::string>& candidates) {
  std::set<std::string> seen;
  for (const auto& [code, t] : candidates) {
    if (t.empty()) continue;
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(t, 0, &len);
    if (len != t.size() || c < 0xAA || !u_isUAlphabetic(static_cast<UChar32>(c))) continue;
    if (texts.contains(t)) seen.insert(t);
  }
  return seen.size();
}

std::map<std::uint8_t, std::string> tounicode_overrides(const object::Document& document,
                                                        const object::Object& font,
                                                        const EncodingDifferences& diffs,
                                                        const tounicode::ToUnicodeCMap& cmap) {
  std::vector<std::uint8_t> mapped;
  std::set<std::string> texts;
  for (std::uint32_t c = 0; c < 256; ++c) {
    if (auto t = cmap.lookup(static_cast<std::uint16_t>(c)); usable_text(t)) {
      mapped.push_back(static_cast<std::uint8_t>(c));
      texts.insert(*t);
    }
  }
  std::size_t hits = 0;
  std::map<std::uint8_t, std::string> cand;
  for (std::uint8_t c : diffs.named_codes) {
    if (c < 0x21 || c > 0x7E) continue;
    const auto t = cmap.lookup(c);
    if (!usable_text(t) || !text_is_code_identity(c, *t)) continue;
    // Counted before a candidate is chosen, so codes where both mappings agree later weigh against
    // the repair in size_rule.
    ++hits;
    if (const auto ch = diffs.chars.find(c); ch != diffs.chars.end()) {
      const char32_t v = ch->second;
      if (v < 0x80) {
        const bool alnum = (v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9');
        // A difference in case alone is no evidence: for a code mapped to "A", a Differences "a"
        // is ignored while "B" becomes a candidate.
        if (alnum && !ascii_iequal(utf8_of(v), *t)) cand[c] = utf8_of(v);
      } else if (v < 0xAA) {
        if (v == 0xA0) cand[c] = utf8_of(v);
      } else if (u_isUAlphabetic(static_cast<UChar32>(v))) {
        cand[c] = utf8_of(v);
      }
    } else if (const auto tx = diffs.texts.find(c); tx != diffs.texts.end()) {
      if (tx->second != *t) cand[c] = tx->second;
    } else if (diffs.unmapped_names.contains(c)) {
      // The named glyph has no known text, so the candidate is empty; it counts for size_rule but
      // not as a letter.
      cand[c] = "";
    }
  }
  if (cand.empty()) return {};
  bool range_ok = false;
  const auto first = dict_u16(font, "/FirstChar");
  const auto last = dict_u16(font, "/LastChar");
  if (first && last && *first <= *last) {
    std::size_t outside = 0;
    for (std::uint8_t c : mapped) outside += (c < *first || c > *last) ? 1 : 0;
    // True when more than half of the mapped codes lie outside the font's range. With 0x20 to 0x7E
    // mapped and a range of 65 to 90, 69 of 95 are outside, and 138 > 95 holds.
    range_ok = 2 * outside > mapped.size();
  }
  const auto size_rule = [&](const std::map<std::uint8_t, std::string>& m) {
    // With 5 hits, 3 candidates pass (6 > 5) and 2 do not; with 2 hits, both must be candidates.
    return m.size() == hits || (m.size() >= 3 && 2 * m.size() > hits);
  };
  // Dropping candidates can only lower both measures, so failing here is final and spares loading
  // the font program.
  if (!(count_letters_seen_in_cmap(texts, cand) >= 3 || (range_ok && size_rule(cand)))) return {};
  const auto desc = resolve_dictionary(document, font.get("/FontDescriptor"));
  if (!desc) return {};
  const auto ff3 = desc->get("/FontFile3");
  if (!ff3.reference() || !ff3.is_stream() || name_text(ff3.get("/Subtype")) != "Type1C") return {};
  const auto bytes = stream_bytes(ff3);
  if (!bytes) return {};
  const CffFace cff(*bytes);
  if (cff.face == nullptr) return {};
  for (auto it = cand.begin(); it != cand.end();) {
    const auto n = diffs.names.find(it->first);
    const auto u = diffs.unmapped_names.find(it->first);
    const std::string* name = n != diffs.names.end()            ? &n->second
                              : u != diffs.unmapped_names.end() ? &u->second
                                                                : nullptr;
    if (name == nullptr || !cff.has_glyph(*name)) {
      it = cand.erase(it);
    } else {
      ++it;
    }
  }
  if (cand.empty()) return {};
  // The test is repeated because hits stays the same while candidates were dropped: 3 of 5 passed
  // before, but 2 of 5 no longer do.
  if ((range_ok && size_rule(cand)) || count_letters_seen_in_cmap(texts, cand) >= 3) return cand;
  return {};
}

}  // namespace pagesift::fonts
