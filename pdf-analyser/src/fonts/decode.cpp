// Shown-string decoding: code maps first, then the simple-font map, then
// byte-level guesses, and the symbol-font repairs last.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "base/log.h"
#include "base/utf8.h"
#include "fonts/fonts.h"
#include "fonts/glyph_names.h"
#include "fonts/internal.h"
#include "lib/script_ranges.h"

namespace pagesift::fonts {
namespace {

constexpr std::string_view kTarget = "pagesift::extractor::fonts";
// U+FFFD in UTF-8. It takes three bytes, a length that count_replacements relies on when it steps
// past each hit.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::vector<char32_t> chars_of(std::string_view text) {
  std::vector<char32_t> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    // A zero length would leave pos where it is and loop forever, so the walk ends here and
    // returns what it has gathered.
    if (len == 0) break;
    out.push_back(c);
    pos += len;
  }
  return out;
}

// Walks the characters of a whole shown string without a decoded copy of it.
template <class F>
void each_char(std::string_view text, F&& f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    if (len == 0) break;
    f(c);
    pos += len;
  }
}

template <class P>
bool any_char(std::string_view text, P&& pred) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    if (len == 0) break;
    if (pred(c)) return true;
    pos += len;
  }
  return false;
}

void append(std::string& out, char32_t c) { ostrel::base::append_utf8(out, c); }

// Decides whether a map's answer may be used as text. A missing, empty or control-only answer, or
// one that holds U+FFFD anywhere, is turned down so that the caller moves on to its next source.
bool usable(const std::optional<std::string>& t) {
  return t && !t->empty() && !tounicode::is_control_text(*t) && t->find(kReplacement) == std::string::npos;
}

bool is_rtl(char32_t c) { return is_rtl_char(c); }

// Folds A to Z only and leaves other bytes as they are, so UTF-8 sequences in a name survive.
std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Cuts through the first plus sign, so "ABCDEF+CMR10" becomes "CMR10". A name without one comes
// back whole. The result is a view into the argument and lives no longer than it does.
std::string_view without_subset(std::string_view name) {
  if (const auto plus = name.find('+'); plus != std::string_view::npos) name.remove_prefix(plus + 1);
  return name;
}

// True when bytes 0x80 to 0x9F may be read as Windows-1252 punctuation. Two-byte fonts and fonts
// whose name suggests TeX, math or symbols say no, since their codes there stand for other glyphs.
// A font with no known name counts as text.
bool text_font_test(bool two_byte, std::optional<std::string_view> base_font) {
  if (two_byte) return false;
  if (!base_font) return true;
  // Run for every shown string: the name lists are built at compile time.
  using namespace std::string_view_literals;
  static constexpr std::array kTexPrefixes{"cmr"sv,  "cmb"sv,  "cmmi"sv, "cmsy"sv, "cmex"sv, "cmtt"sv,
                                           "cmss"sv, "cmti"sv, "ecrm"sv, "ecbx"sv, "ecti"sv, "tcrm"sv,
                                           "tctt"sv, "msam"sv, "msbm"sv, "ttdc"sv};
  static constexpr std::array kSymbolWords{"math"sv, "symbol"sv, "dingbat"sv, "emoji"sv};
  const std::string n = lower_ascii(without_subset(*base_font));
  for (const std::string_view p : kTexPrefixes) {
    // Prefixes must match at the start of the name, which is why the subset tag has to be gone by
    // now. The first-letter test is a cheap reject before the full compare.
    if (!n.empty() && n[0] == p[0] && n.starts_with(p)) return false;
  }
  // These words count anywhere in the name, unlike the prefixes above.
  for (const std::string_view w : kSymbolWords) {
    if (n.find(w) != std::string::npos) return false;
  }
  return true;
}

// Reads one byte as a character. In a text font 0x93 becomes U+201C, while 0x81 has no
// Windows-1252 entry and stays U+0081. Outside 0x80 to 0x9F the byte value is the code point.
char32_t byte_char(std::uint8_t b, bool text_font) {
  if (text_font && b >= 0x80 && b <= 0x9F && windows_1252_upper(b) != 0) return windows_1252_upper(b);
  return b;
}

// Applies the Windows-1252 reading to text that is already decoded, turning U+0080 to U+009F into
// punctuation where the table has an entry. Text without such characters is handed back without
// being rebuilt.
std::string repair_c1_controls(std::string text, bool text_font) {
  if (!text_font) return text;
  if (!any_char(text, [](char32_t c) { return c >= 0x80 && c <= 0x9F; })) return text;
  std::string out;
  out.reserve(text.size());
  each_char(text, [&](char32_t c) {
    if (c >= 0x80 && c <= 0x9F && windows_1252_upper(static_cast<std::uint8_t>(c)) != 0) {
      append(out, windows_1252_upper(static_cast<std::uint8_t>(c)));
    } else {
      append(out, c);
    }
  });
  return out;
}

// Moves the bytes of a symbol font into the private use range at U+F000, so 0xB7 becomes U+F0B7,
// which decode_text later shows as a bullet. Bytes below 0x20 are dropped, and a string made only
// of those gives no answer.
std::optional<std::string> symbol_font_private_use_text(std::string_view bytes,
                                                        std::optional<std::string_view> base) {
  if (!base) return std::nullopt;
  const std::string n = lower_ascii(*base);
  if (n.find("symbol") == std::string::npos && n.find("wingdings") == std::string::npos &&
      n.find("zapfdingbats") == std::string::npos) {
    return std::nullopt;
  }
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b >= 0x20) append(out, 0xF000 + b);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// Decodes big-endian UTF-16 without looking for a byte order mark, so the caller must strip one
// first. An odd last byte is ignored.
std::string utf16be(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char32_t u =
        (char32_t{static_cast<unsigned char>(bytes[i])} << 8) | static_cast<unsigned char>(bytes[i + 1]);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t lo = (char32_t{static_cast<unsigned char>(bytes[i + 2])} << 8) |
                          static_cast<unsigned char>(bytes[i + 3]);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The
        // extra step of two skips the low half, which would otherwise come out as a stray U+FFFD.
        append(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        i += 2;
        continue;
      }
    }
    // A surrogate without its partner becomes U+FFFD. The unit after it is not consumed and gets
    // decoded on its own.
    append(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
  }
  return out;
}

// Adds one string's counts to the font's running entry. Only the last entry is compared, so a font
// that comes back after another one opens a new entry, and DecodeStats::counters adds the runs
// together.
void record_stats(DecodeStats* stats, std::string_view name, std::uint64_t codes, std::uint64_t undecoded,
                  std::uint64_t replacements) {
  if (stats == nullptr || codes == 0) return;
  // The sum is made in 64 bits and capped at the 32-bit maximum, so a huge document pins the
  // counter instead of wrapping it.
  const auto sat = [](std::uint64_t a, std::uint64_t b) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(a + b, 0xFFFFFFFFu));
  };
  if (stats->entries.empty() || stats->entries.back().font != name)
    stats->entries.push_back({std::string(name)});
  auto& e = stats->entries.back();
  e.codes = sat(e.codes, codes);
  e.undecoded = sat(e.undecoded, undecoded);
  e.replacements = sat(e.replacements, replacements);
}

std::uint64_t count_replacements(std::string_view text) {
  std::uint64_t n = 0;
  for (std::size_t p = text.find(kReplacement); p != std::string_view::npos;
       p = text.find(kReplacement, p + 3))
    ++n;
  return n;
}

// The outcome of decoding one string with one map. A code can raise both counters: one shown as
// U+FFFD adds to codes and to undecoded, while one that gives no text adds to undecoded alone.
// finish_candidate depends on codes counting just the codes that put text out.
struct Candidate {
  std::string text;
  std::uint64_t codes = 0, undecoded = 0;
};

// One code of a two-byte (or one-byte) map; false when the code gives nothing.
void decode_code(const tounicode::ToUnicodeCMap& map, std::uint16_t code, Candidate& c, std::string* piece) {
  // With a piece the text goes there and c.text stays untouched; without one it is appended to
  // c.text. The counters move either way, so a caller that decodes a second time must pass a
  // scratch Candidate.
  std::string local;
  std::string& out = piece != nullptr ? *piece : local;
  const auto t = map.lookup(code);
  if (usable(t)) {
    out = *t;
    ++c.codes;
  } else if (t && tounicode::is_control_text(*t)) {
    out = std::string(kReplacement);
    ++c.codes;
    ++c.undecoded;
  } else if (map.identity_fallback) {
    // Under identity fallback the code is its own character, so 0x0041 gives "A". Surrogates, 0x7F
    // to 0x9F and controls other than tab and line feed are no printable text and give nothing.
    if (!(code >= 0xD800 && code <= 0xDFFF) && !(code >= 0x7F && code <= 0x9F) &&
        !(code < 0x20 && code != 0x09 && code != 0x0A)) {
      out.clear();
      append(out, code);
      ++c.codes;
    } else {
      out.clear();
      ++c.undecoded;
    }
  } else if (const auto it = map.inferred_map.find(code); it != map.inferred_map.end()) {
    out.clear();
    append(out, it->second);
    ++c.codes;
  } else if (code == 0 && map.code_byte_length != 1) {
    // Glyph 0 is .notdef: a character the font lacked (MuPDF draws the
    // box-drawing ones so); it shows no text.
    out.clear();
    ++c.undecoded;
  } else {
    // Nothing knows the code, so the loss is made visible as U+FFFD and can be counted from the
    // text afterwards.
    out = std::string(kReplacement);
    ++c.codes;
    ++c.undecoded;
  }
  if (piece == nullptr) c.text += out;
}

// Decodes the whole string with one map as plain joined text, with no marks between the characters
// of a glyph, because this text gets scored. Codes are one byte or two bytes with the high byte
// first; a leftover odd byte is ignored.
Candidate decode_candidate(const tounicode::ToUnicodeCMap& map, std::string_view bytes) {
  Candidate c;
  const bool one = map.code_byte_length == 1;
  const std::size_t step = one ? 1 : 2;
  for (std::size_t i = 0; i + step <= bytes.size(); i += step) {
    std::uint16_t code = static_cast<unsigned char>(bytes[i]);
    if (!one) code = static_cast<std::uint16_t>((code << 8) | static_cast<unsigned char>(bytes[i + 1]));
    decode_code(map, code, c, nullptr);
  }
  return c;
}

// Turns the winning candidate into final text. When there are as many characters as codes, or
// nothing runs right to left, the scored text is already right. Otherwise the bytes are decoded
// again code by code, so that append_decoded_glyph_text sees where each glyph ends. The map must
// be the one that produced the candidate.
std::string finish_candidate(const Candidate& c, const tounicode::ToUnicodeCMap& map,
                             std::string_view bytes) {
  const auto cs = chars_of(c.text);
  if (cs.size() == c.codes || std::none_of(cs.begin(), cs.end(), is_rtl)) return c.text;
  std::string out;
  Candidate scratch;
  const bool one = map.code_byte_length == 1;
  const std::size_t step = one ? 1 : 2;
  for (std::size_t i = 0; i + step <= bytes.size(); i += step) {
    std::uint16_t code = static_cast<unsigned char>(bytes[i]);
    if (!one) code = static_cast<std::uint16_t>((code << 8) | static_cast<unsigned char>(bytes[i + 1]));
    std::string piece;
    decode_code(map, code, scratch, &piece);
    append_decoded_glyph_text(out, piece);
  }
  return out;
}

// What the code-map decoder needs to know about one string. The views and pointers are borrowed
// and must outlive the call; simple_map and stats may be null. object_number is the key under
// which the choice between primary and secondary map is remembered.
struct DecodeContext {
  bool known_simple = false;
  const SimpleFontMap* simple_map = nullptr;
  bool text_font = true;
  std::string_view bytes;
  bool two_byte = false;
  DecodeStats* stats = nullptr;
  std::string_view stats_name;
  std::uint32_t object_number = 0;
};

// Takes one of three routes: byte by byte for simple fonts, byte by byte for strings of odd
// length, or two-byte codes with the maps competing on how English their text looks. No value
// means these maps gave no text and the caller should try its next source.
std::optional<std::string> decode_with_code_maps(const DecodeContext& cx,
                                                 const tounicode::FontCodeMaps& maps) {
  const SimpleFontMap* m = cx.simple_map;
  // A font known to be simple is read one byte per code even when its map declares two-byte codes.
  if (maps.primary.code_byte_length == 1 || cx.known_simple) {
    std::string out;
    std::uint64_t undecoded = 0;
    for (char ch : cx.bytes) {
      const auto b = static_cast<std::uint8_t>(ch);
      const auto t = maps.primary.lookup(b);
      std::optional<std::string> chosen;
      bool decided = false;
      if (usable(t)) {
        // A map that merely repeats the code says little about the glyph, so the font's own tables
        // win here. Overrides apply under the wide test, which also accepts mirrored characters;
        // texts apply only when the map gives exactly the code's own character. Any other map text
        // is kept.
        if (m != nullptr && m->overrides.contains(b) && text_is_code_identity(b, *t)) {
          chosen = m->overrides.at(b);
        } else if (m != nullptr && m->texts.contains(b) && chars_of(*t) == std::vector<char32_t>{b}) {
          chosen = m->texts.at(b);
        } else {
          chosen = *t;
        }
        decided = true;
      }
      if (!decided) {
        // The primary map had no usable text. Whether it named a control character matters below:
        // such a code is known to be mapped, so a failed search ends in U+FFFD and not in a guess
        // from the byte.
        const bool control = t && tounicode::is_control_text(*t);
        // A glyph that paints nothing, mapped to a control: no text lost.
        if (control && m != nullptr && m->program_codes.contains(b)) continue;
        std::optional<std::optional<std::string>> answer;  // outer: an answer; inner none: nothing
        if (m != nullptr) {
          if (const auto c = m->chars.find(b); c != m->chars.end()) {
            answer = char_to_text(c->second);
          } else if (const auto x = m->texts.find(b); x != m->texts.end()) {
            answer = x->second;
          } else if (m->named_codes.contains(b)) {
            // The code is named but has no character, which counts as an answer of "no text". It
            // keeps the byte from being guessed further down.
            answer = std::optional<std::string>{};
          }
        }
        const auto tert = maps.tertiary ? maps.tertiary->lookup(b) : std::nullopt;
        // Order of trust from here on: for a control the simple map comes before the tertiary map,
        // for other codes the tertiary map comes first. Base encoding and raw byte are tried only
        // when neither has answered.
        if (control && answer) {
          chosen = answer->has_value() ? **answer : std::string(kReplacement);
        } else if (maps.tertiary && usable(tert)) {
          chosen = *tert;
        } else if (answer) {
          chosen = *answer;
        } else if (b < 0x20) {
          // A low byte is shown as U+FFFD only if the map called it a control; otherwise it adds
          // no text.
          if (control) chosen = std::string(kReplacement);
        } else {
          std::uint32_t v = kNoChar;
          if (m != nullptr && m->base_encoding != kNoEncoding) v = base_encoding_char(m->base_encoding, b);
          if (v == kNoChar && control) {
            // A control gets a second try through encoding_name before it is given up as U+FFFD.
            // Other codes skip this and fall back to the byte itself.
            if (m != nullptr && m->encoding_name != kNoEncoding) v = base_encoding_char(m->encoding_name, b);
            chosen = v != kNoChar ? char_to_text(v) : std::string(kReplacement);
          } else if (v != kNoChar) {
            chosen = char_to_text(v);
          } else {
            chosen = char_to_text(byte_char(b, cx.text_font));
          }
        }
        // Counts what the code maps failed to decode, not what is missing from the output: a byte
        // rescued by the simple map still counts as undecoded.
        if (!(maps.tertiary && usable(tert))) ++undecoded;
      }
      if (!chosen) continue;
      // A glyph of the font program whose text is all invisible becomes a plain space, so the
      // words on either side stay apart.
      if (is_invisible_program_text(m, b, *chosen)) {
        out += ' ';
      } else {
        append_decoded_glyph_text(out, *chosen);
      }
    }
    if (cx.two_byte)
      record_stats(cx.stats, cx.stats_name, cx.bytes.size(), undecoded, count_replacements(out));
    if (out.empty()) return std::nullopt;
    return out;
  }

  // True once earlier strings of this font object have settled on the secondary map. It looks up
  // with find so that asking does not create an entry.
  const bool secondary_settled = [&] {
    if (!maps.secondary || cx.stats == nullptr) return false;
    const auto it = cx.stats->map_choice.find(cx.object_number);
    return it != cx.stats->map_choice.end() && it->second.choice == 1;
  }();
  // An odd length cannot be a run of whole two-byte codes, so each byte is looked up as a code of
  // its own: primary first, then the secondary map if it is settled, then the tertiary.
  if (cx.bytes.size() % 2 != 0) {
    std::string out;
    std::uint64_t undecoded = 0;
    for (char ch : cx.bytes) {
      const auto b = static_cast<std::uint8_t>(ch);
      std::optional<std::string> t = maps.primary.lookup(b);
      const bool primary_control = t && tounicode::is_control_text(*t);
      if (!usable(t) && secondary_settled) t = maps.secondary->lookup(b);
      if (!usable(t) && maps.tertiary) t = maps.tertiary->lookup(b);
      if (usable(t)) {
        append_decoded_glyph_text(out, *t);
      } else {
        ++undecoded;
        // Only bytes the primary map calls a control leave a visible U+FFFD; other misses are just
        // counted.
        if (primary_control) out += kReplacement;
      }
    }
    if (cx.two_byte)
      record_stats(cx.stats, cx.stats_name, cx.bytes.size(), undecoded, count_replacements(out));
    // If no byte gave text, control falls through to the two-byte reading below, which leaves out
    // the last byte.
    if (!out.empty()) return out;
  }
  const std::size_t n_codes = cx.bytes.size() / 2;
  Candidate p = decode_candidate(maps.primary, cx.bytes);
  const tounicode::ToUnicodeCMap* p_map = &maps.primary;
  const auto record = [&](const Candidate& c) {
    if (cx.two_byte)
      record_stats(cx.stats, cx.stats_name, cx.bytes.size(), c.undecoded, count_replacements(c.text));
  };
  // The tertiary map takes over when the other text is empty or covers less than half of the
  // codes, or when it scores more than 3 higher. With 10 codes, 4 characters lose at once (10 >
  // 8), but 5 characters do not (10 > 10 fails) and the scores decide.
  const auto tertiary_wins = [&](const Candidate& x, const Candidate& t) {
    if (t.text.empty()) return false;
    if (x.text.empty() || n_codes > 2 * chars_of(x.text).size()) return true;
    return english_text_score(t.text) > english_text_score(x.text) + 3;
  };
  if (!maps.secondary) {
    if (p.text.empty()) {
      record(p);
      return std::nullopt;
    }
    if (maps.tertiary) {
      Candidate t = decode_candidate(*maps.tertiary, cx.bytes);
      if (tertiary_wins(p, t)) {
        p = std::move(t);
        p_map = &*maps.tertiary;
      }
    }
    record(p);
    return finish_candidate(p, *p_map, cx.bytes);
  }
  Candidate s = decode_candidate(*maps.secondary, cx.bytes);
  Candidate* x = nullptr;
  const tounicode::ToUnicodeCMap* x_map = nullptr;
  std::optional<std::uint8_t> choice;
  if (cx.stats != nullptr) {
    // Indexing creates the entry on first sight of the font object. A choice of 0 is the primary
    // map, 1 the secondary, and 2 means still open.
    auto& e = cx.stats->map_choice[cx.object_number];
    if (e.choice == 0 && !p.text.empty()) {
      choice = 0;
    } else if (e.choice == 1 && !s.text.empty()) {
      choice = 1;
    } else {
      e.bytes_seen = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(std::uint64_t{e.bytes_seen} + cx.bytes.size(), 0xFFFFFFFFu));
      e.primary_text += p.text;
      e.secondary_text += s.text;
      // Text is gathered over several strings because a single short one says little. With strings
      // of 100 bytes the third brings the total to 300, past 239, and settles the matter for this
      // and later strings. The secondary map must lead by more than 5, so near ties stay with the
      // primary.
      if (e.choice == 2 && e.bytes_seen > 239) {
        e.choice = english_text_score(e.secondary_text) > english_text_score(e.primary_text) + 5 ? 1 : 0;
      }
      if (e.choice != 2) choice = e.choice;
    }
  }
  if (choice) {
    x = *choice == 1 ? &s : &p;
  } else if (p.text.empty()) {
    // With nothing settled, a candidate that has text beats an empty one, and scores are compared
    // only when both have some.
    x = &s;
  } else if (s.text.empty()) {
    x = &p;
  } else {
    auto score = [&](const Candidate& c) {
      std::int32_t sc = english_text_score(c.text);
      if (cx.bytes.size() < 6) {
        // short words weigh less in very short strings
        std::int32_t shorts = 0;
        std::string word;
        for (char32_t ch : chars_of(c.text) /* counted again below */) {
          if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
            word.push_back(static_cast<char>(ch | 0x20));
          } else {
            if (word.size() == 2 || word == "a") ++shorts;
            word.clear();
          }
        }
        if (word.size() == 2 || word == "a") ++shorts;
        // Takes back the 10 points a short word earns, as two letters in a row can easily be
        // chance here. "of" scores 10 + 2 = 12 and drops to 2.
        sc -= 10 * shorts;
      }
      return sc;
    };
    // The secondary map needs a lead of more than 3; up to that the primary stays.
    x = score(s) > score(p) + 3 ? &s : &p;
  }
  // Must follow the choice of x, because finish_candidate may decode the bytes again with this
  // map.
  x_map = x == &s ? &*maps.secondary : &maps.primary;
  Candidate result = *x;
  if (maps.tertiary) {
    Candidate t = decode_candidate(*maps.tertiary, cx.bytes);
    if (tertiary_wins(result, t)) {
      result = std::move(t);
      x_map = &*maps.tertiary;
    }
  }
  // Recorded before the empty check, so that strings which gave no text still show up in the
  // counts.
  record(result);
  if (result.text.empty()) return std::nullopt;
  return finish_candidate(result, *x_map, cx.bytes);
}

}  // namespace

// Returns 0 for "no character": for bytes outside 0x80 to 0x9F and for the unassigned ones inside
// it, such as 0x81. Callers have to test for 0 before they use the result.
char32_t windows_1252_upper(std::uint8_t b) {
  static constexpr char32_t kTable[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if (b < 0x80 || b > 0x9F) return 0;
  return kTable[b - 0x80];
}

// True when a map's text only restates the code: the same character, its mirror image, or the
// character that base encoding 0 gives the code. Code 0x28 with the text ")" counts through the
// mirror. Text of any length but one character does not.
bool text_is_code_identity(std::uint8_t code, std::string_view text) {
  const auto cs = chars_of(text);
  if (cs.size() != 1) return false;
  const char32_t c = cs[0];
  if (c == code) return true;
  const UChar32 mirror = u_charMirror(code);
  // u_charMirror returns its argument when a character has no mirror, hence the first half of the
  // test.
  if (mirror != static_cast<UChar32>(code) && c == static_cast<char32_t>(mirror)) return true;
  const std::uint32_t s = base_encoding_char(0, code);
  return s != kNoChar && c == s;
}

// Appends the text of one glyph, so it must be called once per glyph and not with joined text. A
// glyph of several characters with a right-to-left one among them gets U+FFFE between its
// characters; everything else is appended as it is.
void append_decoded_glyph_text(std::string& out, std::string_view glyph) {
  if (glyph.empty()) return;
  if (std::all_of(glyph.begin(), glyph.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    out += glyph;
    return;
  }
  const auto cs = chars_of(glyph);
  if (cs.size() <= 1 || std::none_of(cs.begin(), cs.end(), is_rtl)) {
    out += glyph;
    return;
  }
  // Lam-alef is the one ligature of two Arabic letters; an alef never
  // joins the letter after it, so a glyph mapped to alef then lam holds the
  // pair in visual order (LibreOffice writes it so).
  std::u32string pair(cs.begin(), cs.end());
  const auto alef = [](char32_t c) {
    return c == 0x0622 || c == 0x0623 || c == 0x0625 || c == 0x0627 || (c >= 0x0671 && c <= 0x0673) ||
           c == 0x0675;
  };
  // Alef then lam is put back into reading order, so U+0627 U+0644 is written as U+0644 U+FFFE
  // U+0627. Longer sequences keep their order.
  if (pair.size() == 2 && alef(pair[0]) && pair[1] == 0x0644) std::swap(pair[0], pair[1]);
  for (std::size_t i = 0; i < pair.size(); ++i) {
    if (i > 0) append(out, 0xFFFE);
    append(out, pair[i]);
  }
}

// Applies only to codes the font program lists, and only when every character of the text is
// invisible. Empty text returns false, so a code without text does not turn into a space.
bool is_invisible_program_text(const SimpleFontMap* map, std::uint8_t code, std::string_view text) {
  if (map == nullptr || !map->program_codes.contains(code) || text.empty()) return false;
  for (char32_t c : chars_of(text)) {
    // The zero-width non-joiner is spelling (Persian draws it with a glyph
    // of its own), no space.
    const bool invisible = c == 0xAD || c == 0x200B || (c >= 0x200D && c <= 0x200F) ||
                           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
                           (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
    if (!invisible) return false;
  }
  return true;
}

// Rates how much a text looks like English, so that rival decodings can be compared. "the cat" has
// one listed word, six letters and a space: 10 + 2 + 6 = 18. Scores grow with length, so they are
// meant for comparing readings of the same bytes.
std::int32_t english_text_score(std::string_view text) {
  static constexpr std::string_view kShort[] = {"a",  "of", "to", "in", "is", "on",
                                                "as", "by", "be", "at", "or", "it"};
  static constexpr std::string_view kLong[] = {"the", "and",  "for",  "are",  "not",
                                               "our", "that", "with", "from", "this"};
  std::int32_t shorts = 0, longs = 0, letters = 0, spaces = 0, digits = 0, penalty = 0;
  std::string word;
  const auto finish_word = [&] {
    if (word.empty()) return;
    if (std::find(std::begin(kShort), std::end(kShort), word) != std::end(kShort)) ++shorts;
    if (std::find(std::begin(kLong), std::end(kLong), word) != std::end(kLong)) ++longs;
    word.clear();
  };
  for (char32_t c : chars_of(text)) {
    const bool ascii_letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (ascii_letter) {
      // Setting bit 0x20 lowercases an ASCII letter, which lets the lowercase word lists match.
      word.push_back(static_cast<char>(c | 0x20));
      ++letters;
      continue;
    }
    finish_word();
    if (c == ' ') {
      ++spaces;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFD) {
      // Controls and U+FFFD weigh 3 and the balance doubles that, so each costs 6 points. Other
      // unlisted characters, punctuation included, cost 2.
      penalty += 3;
    } else if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
               (c >= 0xF900 && c <= 0xFAFF)) {
      // Kana and CJK ideographs count as letters, so proper East Asian text is not marked down as
      // noise.
      ++letters;
    } else {
      ++penalty;
    }
  }
  // The last word has no separator behind it and must be closed by hand.
  finish_word();
  const std::int32_t balance = 2 * spaces + letters + digits - 2 * penalty;
  std::int32_t score = 10 * (shorts + longs) + balance;
  // A longer text without a single listed word is suspect: 16 letters alone score 16 - 15 = 1.
  if (shorts + longs == 0 && letters > 15) score -= 15;
  return score;
}

// Collects all the tables hold on one font, so that many strings can be decoded without repeating
// the lookups. The decoder keeps raw pointers into the tables and must not outlive them; a table
// without this key leaves its pointer unset.
FontDecoder font_decoder(std::string_view font_key, std::optional<std::string_view> base_font,
                         const PageFontTables& tables) {
  const std::string key(font_key);
  FontDecoder d;
  d.font_key = key;
  const auto w = tables.widths.find(key);
  d.two_byte = w != tables.widths.end() && w->second->two_byte_codes;
  const auto t0 = tables.type0_flags.find(key);
  // Needs an entry that says the font is not Type 0. A missing entry leaves the font not known to
  // be simple, and its code maps then decide how bytes are grouped.
  d.known_simple = t0 != tables.type0_flags.end() && !t0->second;
  if (base_font && !base_font->empty()) d.base_font.emplace(*base_font);
  // Depends on two_byte and base_font, so both must be set before this line.
  d.text_font = text_font_test(d.two_byte, d.base_font);
  d.tex_math_symbols = d.base_font && lower_ascii(without_subset(*d.base_font)) == "texcmmathssymbols";
  if (const auto fo = tables.font_objects.find(key); fo != tables.font_objects.end()) {
    d.font_object = fo->second;
    d.by_reference = true;
  }
  // Decoding writes through this pointer although the tables are passed as const. Map choices made
  // on earlier strings steer later ones, so the order in which strings are decoded can change the
  // result.
  d.stats = tables.decode_stats;
  if (const auto it = tables.page_code_maps.find(key); it != tables.page_code_maps.end())
    d.page_code_maps = it->second.get();
  // The document maps are filed under their own key (ToUnicode or program object).
  if (tables.document_code_maps != nullptr) {
    // Two lookups: font key to document map key, then that key to the maps. A miss in either
    // leaves the font without document maps.
    if (const auto k = tables.document_map_keys.find(key); k != tables.document_map_keys.end()) {
      if (const auto it = tables.document_code_maps->find(k->second); it != tables.document_code_maps->end())
        d.document_code_maps = &it->second;
    }
  }
  if (const auto it = tables.simple_maps.find(key); it != tables.simple_maps.end())
    d.simple_map = it->second.get();
  if (const auto it = tables.object_encodings.find(key); it != tables.object_encodings.end())
    d.encoding = it->second.get();
  return d;
}

FontDecoder font_decoder(std::string_view font_key, const PageFontTables& tables) {
  std::optional<std::string_view> base;
  if (const auto it = tables.base_fonts.find(std::string(font_key)); it != tables.base_fonts.end())
    base = it->second;
  return font_decoder(font_key, base, tables);
}

std::optional<DecodedText> decode_text(std::string_view bytes, std::string_view font_key,
                                       std::optional<std::string_view> base_font,
                                       const PageFontTables& tables) {
  return decode_text(bytes, font_decoder(font_key, base_font, tables));
}

// Tries its sources in a fixed order, and each later step runs only while there is no text yet.
// The repairs at the end apply to whatever source won. It gives no value in a single case: the
// font's encoding lost a byte, no fallback fitted, and either a code map had failed or the font is
// a referenced object.
std::optional<DecodedText> decode_text(std::string_view bytes, const FontDecoder& font) {
  const std::string_view font_key = font.font_key;
  std::optional<std::string_view> base_font;
  if (font.base_font) base_font = *font.base_font;
  const bool two_byte = font.two_byte;
  const bool text_font = font.text_font;
  // Counts are filed under the base font name when there is one, so fonts that share a name share
  // their counters.
  DecodeContext cx{font.known_simple,
                   font.simple_map,
                   text_font,
                   bytes,
                   two_byte,
                   font.stats,
                   base_font ? *base_font : font_key,
                   font.font_object};
  std::optional<std::string> text;
  bool code_map_failed = false;
  if (font.page_code_maps != nullptr) {
    text = decode_with_code_maps(cx, *font.page_code_maps);
    // Remembered for the encoding step below, where a failed code map rules out guessing from raw
    // bytes.
    if (!text) code_map_failed = true;
  }
  if (!text && font.document_code_maps != nullptr) {
    text = decode_with_code_maps(cx, *font.document_code_maps);
    if (!text) code_map_failed = true;
  }
  const bool high =
      std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  // No code map could read these two-byte codes, and reading them as single bytes would give
  // garbage. One U+FFFD stands for each pair, with at least one for a lone byte: 5 bytes give 2.
  if (!text && two_byte && high) {
    text.emplace();
    for (std::size_t i = 0; i < std::max<std::size_t>(1, bytes.size() / 2); ++i) *text += kReplacement;
  }
  if (!text) {
    if (font.simple_map != nullptr) {
      const SimpleFontMap& m = *font.simple_map;
      // The simple map is used if it has a base encoding or knows at least one byte of the string.
      // Otherwise it would add nothing to the byte-level guesses below.
      const bool applies =
          m.base_encoding != kNoEncoding || std::any_of(bytes.begin(), bytes.end(), [&](char c) {
            const auto b = static_cast<std::uint8_t>(c);
            return m.chars.contains(b) || m.texts.contains(b) || m.program_codes.contains(b) ||
                   m.named_codes.contains(b);
          });
      if (applies) {
        std::string out;
        for (char c : bytes) {
          const auto b = static_cast<std::uint8_t>(c);
          std::string piece;
          if (const auto ch = m.chars.find(b); ch != m.chars.end()) {
            piece = char_to_text(ch->second);
          } else if (const auto tx = m.texts.find(b); tx != m.texts.end()) {
            piece = tx->second;
          } else if (m.named_codes.contains(b) || b < 0x20) {
            continue;
          } else if (const std::uint32_t v =
                         m.base_encoding != kNoEncoding ? base_encoding_char(m.base_encoding, b) : kNoChar;
                     v != kNoChar) {
            piece = char_to_text(v);
          } else {
            piece = char_to_text(byte_char(b, text_font));
          }
          if (is_invisible_program_text(&m, b, piece)) piece.assign(1, ' ');
          append_decoded_glyph_text(out, piece);
        }
        // Empty output is accepted as the answer only if every byte was meant to show nothing.
        // Without this test such a string would go on to the guesses and come out as stray
        // characters.
        const bool all_quiet = std::all_of(bytes.begin(), bytes.end(), [&](char c) {
          const auto b = static_cast<std::uint8_t>(c);
          return b < 0x20 || m.named_codes.contains(b);
        });
        if (!out.empty() || all_quiet) text = std::move(out);
      }
    }
  }
  if (!text && bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF) {
    // The two mark bytes are cut off, as utf16be would turn them into a character.
    text = utf16be(bytes.substr(2));
    if (text->find(kReplacement) != std::string::npos && ostrel::base::log_enabled()) {
      ostrel::base::log(
          ostrel::base::LogLevel::Debug, kTarget,
          fmt::format("utf16 loss produced replacement for font={} bytes_len={}", font_key, bytes.size()));
    }
  }
  // UTF-16 without a mark is guessed from zero bytes, which must be more than a quarter of the
  // string. 00 41 00 42 passes (4 * 2 > 4) and is kept, because "AB" scores 2. One zero in four
  // bytes is not enough.
  if (!text && bytes.size() % 2 == 0 && bytes.size() >= 4 &&
      4 * static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\0')) > bytes.size()) {
    std::string u = utf16be(bytes);
    if (english_text_score(u) > 0) text = std::move(u);
  }
  // Asks for a high byte because plain ASCII is valid UTF-8 too and would skip the font's encoding
  // below.
  if (!text && high && ostrel::base::is_valid_utf8(bytes)) text = std::string(bytes);
  if (!text) {
    if (font.encoding != nullptr) {
      std::string out;
      bool lost = false;
      for (char c : bytes) {
        const char32_t v = font.encoding->chars[static_cast<std::uint8_t>(c)];
        // A zero entry means the encoding has no character for the byte. One such byte is enough
        // to discard the whole converted string further down.
        if (v == 0) {
          lost = true;
          out += kReplacement;
        } else {
          append(out, v);
        }
      }
      out = repair_c1_controls(std::move(out), text_font);
      if (!lost) {
        text = std::move(out);
      } else {
        if (ostrel::base::log_enabled()) {
          ostrel::base::log(ostrel::base::LogLevel::Debug, kTarget,
                            fmt::format("decode_text produced replacement for font={} bytes_len={}", font_key,
                                        bytes.size()));
        }
        // When the encoding has gaps, a string of printable ASCII is taken as it stands, before
        // the symbol-font reading is tried.
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c <= 0x7E; })) {
          text = std::string(bytes);
        } else if (auto s = symbol_font_private_use_text(bytes, base_font)) {
          text = std::move(s);
        } else if (code_map_failed || font.by_reference) {
          return std::nullopt;
        }
      }
    }
  }
  // Last resort, which gives text for any input: private use characters for symbol fonts,
  // otherwise one character per byte.
  if (!text) {
    if (auto s = symbol_font_private_use_text(bytes, base_font)) {
      text = std::move(s);
    } else {
      std::string out;
      for (char c : bytes) append(out, byte_char(static_cast<std::uint8_t>(c), text_font));
      text = std::move(out);
    }
  }
  DecodedText result;
  if (any_char(*text, [](char32_t c) { return c >= 0xF000 && c <= 0xF0FF; })) {
    std::string out;
    each_char(*text, [&](char32_t c) {
      char32_t r = c;
      // These must be tested before the general shift, which would turn U+F0B7 into U+00B7 and not
      // into a bullet. Other characters from U+F020 on lose the 0xF000 offset, so U+F041 becomes
      // "A"; U+F000 to U+F01F stay as they are.
      if (c == 0xF0A1 || c == 0xF0A7 || c == 0xF0B7) {
        r = 0x2022;
      } else if (c == 0xF0FC) {
        r = 0x2713;
      } else if (c >= 0xF020 && c <= 0xF0FF) {
        r = c - 0xF000;
      }
      if (r != c) result.symbol_remapped = true;
      append(out, r);
    });
    text = std::move(out);
  }
  // Comes after the private use repair, so U+F0BC has already become 0xBC and is shown as "=" like
  // a directly decoded one.
  if (font.tex_math_symbols) {
    std::string out;
    each_char(*text, [&](char32_t c) {
      switch (c) {
        case 0xBC:
          out += '=';
          break;
        case 0xBD:
          out += '-';
          break;
        case 0xDE:
          out += ')';
          break;
        case 0xF0:
          out += '(';
          break;
        case 0xFE:
          out += '+';
          break;
        default:
          append(out, c);
      }
    });
    text = std::move(out);
  }
  // Done last because the shift above can itself produce C1 characters: in a text font U+F093
  // becomes U+0093 and then U+201C.
  result.text = repair_c1_controls(std::move(*text), text_font);
  return result;
}

// Shortcut for callers that want just the text; the symbol_remapped flag is dropped. The decoder
// is built anew on each call, so for many strings in one font it is cheaper to keep a FontDecoder.
std::optional<std::string> decode_shown_string(std::string_view bytes, std::string_view font_key,
                                               const PageFontTables& tables) {
  auto d = decode_text(bytes, font_decoder(font_key, tables));
  if (!d) return std::nullopt;
  return std::move(d->text);
}

// Computes how far the string moves the pen. Glyph widths are scaled by the font size, the
// spacings are not: widths adding up to 1000 at scale 0.001 and size 12, with two codes and a
// character spacing of 0.5, give 12 + 1 = 13.
float string_advance(std::string_view bytes, const GlyphWidths& widths, float font_size, float char_spacing,
                     float word_spacing) {
  float w = 0;
  std::uint32_t n = 0, spaces = 0;
  const auto width_of = [&](std::uint16_t code) {
    const auto it = widths.widths.find(code);
    return static_cast<float>(it != widths.widths.end() ? it->second : widths.default_width);
  };
  if (!widths.two_byte_codes) {
    for (char c : bytes) {
      const auto b = static_cast<std::uint8_t>(c);
      w += width_of(b);
      ++n;
      if (b == 0x20) ++spaces;
    }
  } else if (bytes.size() >= 2) {
    // Takes whole pairs only, so an odd last byte adds neither width nor spacing.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const auto code = static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                                   static_cast<unsigned char>(bytes[i + 1]));
      w += width_of(code);
      ++n;
      if (code == 0x20) ++spaces;
    }
  }
  return word_spacing * static_cast<float>(spaces) +
         (char_spacing * static_cast<float>(n) + font_size * (w * widths.scale));
}

// True for a string of one or two codes that all have an explicit width of 0. A code without an
// entry makes it false even if the default width is 0, and so do missing widths or a longer
// string.
bool is_zero_width_string(std::string_view bytes, const GlyphWidths* widths) {
  if (widths == nullptr) return false;
  const std::size_t k = widths->two_byte_codes ? 2 : 1;
  if (k == 2 && bytes.size() % 2 != 0) return false;
  // Shifts by 0 or 1, which divides by the code size: 4 bytes are 4 one-byte codes or 2 two-byte
  // codes.
  const std::size_t n = bytes.size() >> (k - 1);
  if (n != 1 && n != 2) return false;
  if (widths->widths.empty()) return false;
  for (std::size_t i = 0; i < bytes.size(); i += k) {
    std::uint16_t code = static_cast<unsigned char>(bytes[i]);
    if (k == 2) code = static_cast<std::uint16_t>((code << 8) | static_cast<unsigned char>(bytes[i + 1]));
    const auto it = widths->widths.find(code);
    if (it == widths->widths.end() || it->second != 0) return false;
  }
  return true;
}

// Merges the separate runs that record_stats left for each font. Every array holds codes,
// undecoded and replacements in that order, and the fonts come out sorted by name because the sums
// are kept in a std::map.
std::vector<std::pair<std::string, std::array<std::uint32_t, 3>>> DecodeStats::counters() const {
  std::map<std::string, std::array<std::uint32_t, 3>> sums;
  const auto sat = [](std::uint32_t a, std::uint32_t b) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{a} + b, 0xFFFFFFFFu));
  };
  for (const auto& e : entries) {
    auto& s = sums[e.font];
    s[0] = sat(s[0], e.codes);
    s[1] = sat(s[1], e.undecoded);
    s[2] = sat(s[2], e.replacements);
  }
  return {sums.begin(), sums.end()};
}

}  // namespace pagesift::fonts
