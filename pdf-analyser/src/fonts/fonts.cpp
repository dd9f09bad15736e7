/*
 * Reads PDF font dictionaries into the tables text decoding needs: code-to-character maps, glyph
 * widths and style facts. build_font_table runs first and makes a DocumentFonts with the
 * document's code maps and caches; build_page_font_tables then takes that object with a page's
 * font resources and files each font's entry under its resource name. Its read_entry runs the
 * encoding, map and width readers on one font at a time, and entries of fonts given by reference
 * are kept for later pages. load_font_info works apart from these tables, joining descriptor,
 * embedded program and font name into a style, but it shares the same program caches.
 */
#include "fonts/fonts.h"

#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

#include "base/utf8.h"
#include "extractor/text_utils.h"
#include "fonts/glyph_names.h"
#include "fonts/internal.h"
#include "fonts/program_maps.h"

namespace pagesift::fonts {
namespace {

// An integer keeps its low 16 bits, while a real is clamped to 0..65535 and loses its fraction, so
// 499.9 becomes 499. NaN has to be caught before the clamp, which would pass it on to a cast that
// is undefined for it.
std::uint16_t clamp_width(const object::Object& o) {
  if (o.is_integer()) return static_cast<std::uint16_t>(o.integer_value() & 0xFFFF);
  const auto v = o.number_value();
  if (!v || std::isnan(*v)) return 0;
  return static_cast<std::uint16_t>(std::clamp(*v, 0.0, 65535.0));
}

std::optional<std::string> subtype(const object::Object& font) { return direct_name(font.get("/Subtype")); }

// Folds A to Z alone, so the bytes of multi-byte UTF-8 characters stay as they are and no locale
// plays a part.
std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<std::string> base_font_name(const object::Object& font) {
  if (auto n = direct_name(font.get("/BaseFont"))) return lossy(*n);
  return std::nullopt;
}

// ---- sfnt tables, read for style facts ----

struct Sfnt {
  std::string_view bytes;
  // Walks the table directory: a 12-byte header, then 16-byte records with the tag at 0, the
  // offset at 8 and the length at 12. The first record with the tag decides. The result is a view
  // into bytes and lives no longer than the font data.
  std::optional<std::string_view> table(std::string_view tag) const {
    if (bytes.size() < 12) return std::nullopt;
    const auto u16 = [&](std::size_t at) {
      return static_cast<std::uint32_t>((static_cast<unsigned char>(bytes[at]) << 8) |
                                        static_cast<unsigned char>(bytes[at + 1]));
    };
    const auto u32 = [&](std::size_t at) { return (u16(at) << 16) | u16(at + 2); };
    const std::uint32_t count = u16(4);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t rec = 12 + std::size_t{i} * 16;
      if (rec + 16 > bytes.size()) return std::nullopt;
      if (bytes.substr(rec, 4) != tag) continue;
      const std::uint32_t off = u32(rec + 8), len = u32(rec + 12);
      // Compares len with what is left after off instead of adding them: both are 32-bit, so
      // 0xFFFFFFF0 plus 0x20 would wrap to 0x10 and pass.
      if (off > bytes.size() || len > bytes.size() - off) return std::nullopt;
      return bytes.substr(off, len);
    }
    return std::nullopt;
  }
};

// The size test covers the whole sfnt header. The first tag is given an explicit length because it
// starts with a zero byte, where a plain literal would end.
bool is_sfnt(std::string_view b) {
  return b.size() >= 12 && (b.substr(0, 4) == std::string_view("\0\1\0\0", 4) || b.substr(0, 4) == "true" ||
                            b.substr(0, 4) == "OTTO" || b.substr(0, 4) == "ttcf");
}

// Big-endian read without a bounds check; the caller must have made sure that at + 1 lies inside
// b.
std::uint16_t be16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(b[at]) << 8) |
                                    static_cast<unsigned char>(b[at + 1]));
}

// Entry i of a CFF INDEX's offset array. The array starts three bytes in, after the two-byte count
// and the one-byte offset size, and each entry is off_size bytes, high byte first.
std::optional<std::uint32_t> cff_index_offset(std::size_t start, std::size_t off_size, std::string_view b,
                                              std::size_t i) {
  const std::size_t p = start + 3 + i * off_size;
  if (p < start || p + off_size > b.size()) return std::nullopt;
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < off_size; ++k) v = (v << 8) | static_cast<unsigned char>(b[p + k]);
  return v;
}

// An sfnt program answers from its OS/2, head and post tables; a bare CFF program has only its
// font name searched for style words. Data that fits neither form gives a default FontStyle.
FontStyle program_facts(std::string_view b) {
  FontStyle s;
  if (is_sfnt(b) && b.substr(0, 4) != "ttcf") {
    const Sfnt f{b};
    const auto os2 = f.table("OS/2");
    bool italic_set = false;
    // The selection flags sit in bytes 62 and 63, so a shorter OS/2 table gives no bold or italic.
    // The head table is consulted only when OS/2 is absent, not when it is short.
    if (os2 && os2->size() >= 64) {
      const auto sel = be16(*os2, 62);
      s.bold = (sel & 0x20) != 0;
      if (sel & 0x01) {
        s.italic = true;
        italic_set = true;
      }
    } else if (!os2) {
      if (const auto head = f.table("head"); head && head->size() >= 46) {
        s.bold = (static_cast<unsigned char>((*head)[45]) & 0x01) != 0;
      }
    }
    const auto post = f.table("post");
    // The slant angle counts only if OS/2 has not already said italic. It is a 16.16 number read
    // as two halves, either of which may be nonzero: -12 degrees is stored as 0xFFF4 0x0000.
    if (!italic_set && post && post->size() >= 8) {
      s.italic = be16(*post, 4) != 0 || be16(*post, 6) != 0;
    }
    if (os2 && os2->size() >= 6) {
      const auto w = be16(*os2, 4);
      // A stored weight of 0 carries no information and leaves the weight unset, so load_font_info
      // can go on to its other sources. A value of 950 becomes 900.
      if (w != 0) s.weight = std::clamp<std::uint16_t>(w, 100, 900);
    }
    // Monospace is set to true or left alone, never to false, since a clear flag is not taken as
    // proof of the opposite.
    if (post && post->size() >= 16 && (be16(*post, 12) != 0 || be16(*post, 14) != 0)) s.monospace = true;
    s.bold_source = s.bold ? BoldSource::FontData : BoldSource::None;
    return s;
  }
  // A bare CFF program: the first name of its Name INDEX.
  if (b.size() < 4 || static_cast<unsigned char>(b[0]) != 1) return {};
  const std::size_t hdr = static_cast<unsigned char>(b[2]);
  if (hdr + 2 >= b.size()) return {};
  const std::size_t count = be16(b, hdr);
  if (count == 0) return {};
  const std::size_t off_size = static_cast<unsigned char>(b[hdr + 2]);
  if (off_size < 1 || off_size > 4) return {};
  const auto o0 = cff_index_offset(hdr, off_size, b, 0);
  const auto o1 = cff_index_offset(hdr, off_size, b, 1);
  // Requires 1 <= o0 <= o1 in one comparison. The subtraction is unsigned, so an o0 of 0 wraps to
  // the largest value and fails.
  if (!o0 || !o1 || !(*o0 - 1 < *o1)) return {};
  // CFF offsets count from 1, so base is the byte before the data. With hdr 4, one name and
  // one-byte offsets, the offsets are at 7 and 8, base is 8, and offset 1 leads to byte 9.
  const std::size_t base = hdr + 2 + (count + 1) * off_size;
  if (base + *o1 > b.size()) return {};
  const std::string name = lossy(b.substr(base + *o0, *o1 - *o0));
  s.bold = pagesift::font_name_is_bold(name);
  s.italic = pagesift::font_name_is_italic(name);
  s.weight = pagesift::font_weight_from_name(name);
  s.bold_source = s.bold ? BoldSource::FontName : BoldSource::None;
  return s;
}

// Widths from the font's own /Widths array, its first item belonging to /FirstChar. Returns
// nullopt if one of the three entries is missing or of the wrong type, which lets load_font_widths
// turn to the standard metrics.
std::optional<GlyphWidths> read_simple_font_widths(const object::Object& font) {
  const auto first = font.get("/FirstChar");
  const auto last = font.get("/LastChar");
  const auto widths = font.get("/Widths");
  if (!first.is_integer() || !last.is_integer() || !widths.is_array()) return std::nullopt;
  GlyphWidths g;
  // Held in 32 bits so that stepping past a last code of 65535 ends the loop instead of wrapping
  // to 0.
  std::uint32_t code = static_cast<std::uint16_t>(first.integer_value() & 0xFFFF);
  const std::uint32_t last_code = static_cast<std::uint16_t>(last.integer_value() & 0xFFFF);
  const std::size_t n = widths.array_size();
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < n && code <= last_code; ++i, ++code) {
    const auto e = widths.array_item(i);
    // An item that is not a number leaves its code without a width, yet the code still advances,
    // so later items keep their places.
    if (!e.is_number()) continue;
    g.widths[static_cast<std::uint16_t>(code)] = clamp_width(e);
  }
  for (const auto& [c, w] : g.widths) sum += w;
  const auto sp = g.widths.find(32);
  g.space_width = sp != g.widths.end() ? sp->second : 0;
  g.scale = 0.001F;
  const auto m = font.get("/FontMatrix");
  if (m.is_array() && m.array_size() > 0) {
    // The first matrix element turns glyph units into text units. The absolute value keeps a
    // mirrored font from getting negative widths.
    const auto a = m.array_item(0);
    if (const auto v = a.number_value(); v && a.is_number()) g.scale = std::fabs(static_cast<float>(*v));
  }
  // A space that is missing or has width 0 needs an estimate. 250 fits only glyph units near a
  // thousandth, so other scales take 45 percent of the average width: an average of 60 gives 27,
  // and the result is at least 1.
  if (g.space_width == 0) {
    if (g.widths.empty() || std::fabs(g.scale - 0.001F) <= 0.0005F) {
      g.space_width = 250;
    } else {
      const double avg = static_cast<double>(sum) / static_cast<double>(g.widths.size());
      g.space_width = static_cast<std::uint16_t>(std::clamp(0.45 * avg, 1.0, 65535.0));
    }
  }
  return g;
}

// Widths of a Type0 font, read from its descendant by CID and then rekeyed by character code where
// the encoding CMap requires it.
std::optional<GlyphWidths> read_cid_font_widths(const object::Document& document,
                                                const object::Object& font) {
  const auto d = descendant_font(document, font);
  if (!d) return std::nullopt;
  GlyphWidths g;
  g.two_byte_codes = true;
  g.scale = 0.001F;
  const auto dw = d->get("/DW");
  g.default_width = dw.is_number() ? clamp_width(dw) : 1000;
  const auto w = d->get("/W");
  if (w.is_array()) {
    const std::size_t n = w.array_size();
    std::size_t entries = 0;
    std::size_t i = 0;
    // /W mixes two forms. In [1 [500 600] 10 12 300], CIDs 1 and 2 get 500 and 600, and 10 to 12
    // get 300. The entry limit bounds the work when a file repeats huge ranges.
    while (i < n && entries < 65'536) {
      const auto e = w.array_item(i);
      if (!e.is_number()) {
        ++i;
        continue;
      }
      const std::uint32_t c = clamp_width(e);
      if (i + 1 >= n) break;
      const auto next = w.array_item(i + 1);
      if (next.is_number()) {
        if (i + 2 >= n) break;
        const auto width = w.array_item(i + 2);
        if (width.is_number()) {
          const std::uint32_t c_last = clamp_width(next);
          const std::uint16_t v = clamp_width(width);
          // k is 32 bits wide so that a range ending at 65535 terminates. A range whose last CID
          // is below its first adds nothing.
          for (std::uint32_t k = c; k <= c_last && entries < 65'536; ++k, ++entries) {
            g.widths[static_cast<std::uint16_t>(k)] = v;
          }
        }
        i += 3;
      } else if (next.is_array()) {
        const std::size_t m = next.array_size();
        for (std::size_t k = 0; k < m && entries < 65'536; ++k) {
          const auto x = next.array_item(k);
          if (x.is_number()) {
            g.widths[static_cast<std::uint16_t>(c + k)] = clamp_width(x);
            ++entries;
          }
        }
        i += 2;
      } else {
        i += 2;
      }
    }
  }
  // Widths belong to CIDs: a CMap that is no identity (Haru's UTF-8 one,
  // Ghostscript's OneByteIdentityH) measures each code by its CID's width,
  // and one of one-byte codes only cuts strings into single bytes.
  if (const auto cmap = cid_encoding_cmap(document, font); cmap && !cmap->identity) {
    // all_of holds for an empty map too, so a one-byte CMap without pairs still counts as
    // one-byte.
    const bool one_byte =
        cmap->code_length == 1 && std::all_of(cmap->code_to_cid.begin(), cmap->code_to_cid.end(),
                                              [](const auto& e) { return e.first <= 0xFF; });
    if (one_byte) g.two_byte_codes = false;
    // Collected in a separate map because codes and CIDs are both 16-bit keys: rewriting in place
    // could read a width already replaced for another code.
    std::unordered_map<std::uint16_t, std::uint16_t> by_code;
    for (const auto& [code, cid] : cmap->code_to_cid) {
      if (code > 0xFFFF || cid > 0xFFFF) continue;
      const auto w = g.widths.find(static_cast<std::uint16_t>(cid));
      // A mapped CID without its own width has the default written out here, so the code has an
      // explicit entry.
      by_code[static_cast<std::uint16_t>(code)] = w != g.widths.end() ? w->second : g.default_width;
    }
    // A wider CMap that yields no usable pair leaves the CID-keyed widths in place; for a one-byte
    // CMap they are dropped even then, as its codes are not CIDs.
    if (one_byte || !by_code.empty()) g.widths = std::move(by_code);
  }
  // Looks for the space at code 32, then at 3, where many TrueType fonts have their space glyph,
  // and last takes a quarter of the default width, 250 for the usual 1000.
  if (const auto it = g.widths.find(32); it != g.widths.end()) {
    g.space_width = it->second;
  } else if (const auto it3 = g.widths.find(3); it3 != g.widths.end()) {
    g.space_width = it3->second;
  } else {
    g.space_width = g.default_width != 0 ? static_cast<std::uint16_t>(g.default_width / 4) : 250;
  }
  const auto wm = font.get("/WMode");
  g.wmode = wm.is_integer() && is_direct(wm) ? static_cast<std::uint8_t>(wm.integer_value() & 0xFF) : 0;
  return g;
}

// The soft hyphen is measured as a hyphen and the no-break space as a space, before the metrics
// are searched.
std::optional<std::uint32_t> metric_width(std::span<const WidthEntry> m, char32_t c) {
  if (c == 0xAD) c = 0x2D;
  if (c == 0xA0) c = 0x20;
  return standard_width(m, c);
}

// Widths for a simple font without usable /Widths whose name has standard metrics. It first works
// out which character each code shows, by much the same steps as build_simple_font_map, then
// measures that character.
std::optional<GlyphWidths> base14_fallback_widths(const object::Document& document,
                                                  const object::Object& font, FontProgramCaches& caches) {
  const auto base_font = base_font_name(font);
  if (!base_font) return std::nullopt;
  const auto metrics = standard_font_metrics(*base_font);
  if (!metrics) return std::nullopt;
  const auto diffs = read_encoding_dictionary(document, font);
  EncodingId base = diffs && diffs->base_encoding != kNoEncoding ? diffs->base_encoding
                                                                 : builtin_symbol_encoding(document, font);
  std::map<std::uint8_t, char32_t> chars = diffs ? diffs->chars : std::map<std::uint8_t, char32_t>{};
  std::map<std::uint8_t, std::string> texts = diffs ? diffs->texts : std::map<std::uint8_t, std::string>{};
  std::set<std::uint8_t> named = diffs ? diffs->named_codes : std::set<std::uint8_t>{};
  if (diffs)
    merge_code_texts(resolve_program_glyph_names(document, font, diffs->index_named_glyphs, caches), chars,
                     texts);
  apply_type1_builtin_encoding(document, font, caches, base, chars, texts, named);
  const auto enc_name = font_encoding_name(document, font);
  const EncodingId name_base = enc_name ? base_encoding_from_name(*enc_name) : kNoEncoding;
  const auto blank = blank_glyph_codes(document, font, caches);
  // When codes were named but nothing gave any of them a meaning, the names are set aside.
  // Otherwise the loop below would skip those codes, and they would have no width of their own.
  if (base == kNoEncoding && name_base == kNoEncoding && chars.empty() && texts.empty() && blank.empty() &&
      !named.empty()) {
    named.clear();
  }
  GlyphWidths g;
  for (unsigned c = 0; c < 256; ++c) {
    const auto code = static_cast<std::uint8_t>(c);
    const auto t = texts.find(code);
    // A code that stands for several characters is as wide as their sum, with 500 for each one the
    // metrics lack. If f is 278 and i is 222, the text "fi" gets 500.
    if (t != texts.end() && !chars.contains(code)) {
      std::uint32_t sum = 0;
      std::size_t pos = 0;
      while (pos < t->second.size()) {
        std::size_t len = 0;
        const char32_t ch = ostrel::base::decode_utf8(t->second, pos, &len);
        // A decode that consumes nothing would keep pos in place and loop forever.
        if (len == 0) break;
        pos += len;
        sum = std::min<std::uint32_t>(sum + metric_width(*metrics, ch).value_or(500), 65535);
      }
      g.widths[code] = static_cast<std::uint16_t>(sum);
      continue;
    }
    if (const auto ch = chars.find(code); ch != chars.end()) {
      if (auto w = metric_width(*metrics, ch->second)) g.widths[code] = static_cast<std::uint16_t>(*w);
      continue;
    }
    // Control codes and codes whose glyph name could not be read get no entry. Guessing a
    // character from the code would contradict the name the font gave it.
    if (c < 0x20 || named.contains(code)) continue;
    char32_t ch = c;
    const std::uint32_t be = base != kNoEncoding ? base_encoding_char(base, code) : kNoChar;
    if (be != kNoChar) {
      // The base encoding comes first, then Windows-1252 for 0x80 to 0x9F, and otherwise the code
      // is read as its own code point.
      ch = be;
    } else if (c >= 0x80 && c <= 0x9F && windows_1252_upper(code) != 0) {
      ch = windows_1252_upper(code);
    }
    if (auto w = metric_width(*metrics, ch)) g.widths[code] = static_cast<std::uint16_t>(*w);
  }
  g.scale = 0.001F;
  g.default_width = 500;
  const auto sp = g.widths.find(0x20);
  g.space_width = sp != g.widths.end() ? sp->second : 250;
  return g;
}

std::optional<GlyphIndexName> parse_glyph_index_name_impl(std::string_view n);

// pdfTeX names the glyphs of its bitmap (Type3) fonts by their codes ("a65");
// they are not the Zapf Dingbats glyphs of the same names. The codes follow
// TeX's Cork layout: Latin-1 in the printable ranges, dashes and ligatures
// below 0x20.
bool is_code_number_name(std::string_view name, std::uint8_t code) {
  // True when the digits after the a spell this very code: "a65" matches 65 but not 66.
  if (name.size() < 2 || name[0] != 'a') return false;
  unsigned v = 0;
  for (char c : name.substr(1)) {
    // Testing v before the next digit stops long digit runs early, so v stays below 2560 and
    // cannot overflow.
    if (c < '0' || c > '9' || v > 255) return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return v == code;
}

// Text for a code in the layout described above. Codes outside the listed cases and ranges, such
// as 0x80, give nullopt, and their names end up among the unmapped ones.
std::optional<std::string> code_number_text(std::uint8_t code) {
  switch (code) {
    case 0x15:
      return char_to_text(0x2013);
    case 0x16:
      return char_to_text(0x2014);
    case 0x1B:
      return std::string("ff");
    case 0x1C:
      return std::string("fi");
    case 0x1D:
      return std::string("fl");
    case 0x1E:
      return std::string("ffi");
    case 0x1F:
      return std::string("ffl");
    case 0x27:
      return char_to_text(0x2019);
    case 0x60:
      return char_to_text(0x2018);
    default:
      break;
  }
  if ((code >= 0x20 && code <= 0x7E) || code >= 0xC0) return char_to_text(code);
  return std::nullopt;
}

}  // namespace

// Source entries win over what the maps already hold. One character goes to single and longer text
// to multi, and the code is erased from the other map, so a merged code is in just one of them.
// "ffi" goes to multi, "A" to single.
void merge_code_texts(std::map<std::uint8_t, std::string> source, std::map<std::uint8_t, char32_t>& single,
                      std::map<std::uint8_t, std::string>& multi) {
  for (auto& [code, text] : source) {
    // Empty text is no reading, so it must not displace an existing one.
    if (text.empty()) continue;
    std::size_t len = 0;
    const char32_t first = ostrel::base::decode_utf8(text, 0, &len);
    if (len == text.size()) {
      multi.erase(code);
      single[code] = first;
    } else {
      single.erase(code);
      multi[code] = std::move(text);
    }
  }
}

// ---- Shared object helpers ----

std::string lossy(std::string_view bytes) {
  // Resource names are also turned into table keys this way, so a lookup has to use the same
  // converted form and not the raw bytes.
  std::string out;
  ostrel::base::append_utf8_lossy(out, bytes);
  return out;
}

std::optional<std::string> name_text(const object::Object& o) {
  if (!o.is_name()) return std::nullopt;
  std::string n = o.name();
  if (!n.empty() && n[0] == '/') n.erase(0, 1);
  return n;
}

// Like name_text, but gives nothing for an object that is_direct rejects, even if it would read as
// a name.
std::optional<std::string> direct_name(const object::Object& o) {
  if (!is_direct(o)) return std::nullopt;
  return name_text(o);
}

std::optional<std::string> stream_bytes(const object::Object& stream, std::size_t limit) {
  if (!stream.is_stream()) return std::nullopt;
  auto d = stream.decode(limit);
  return std::move(d.data);
}

std::shared_ptr<const std::string> program_stream_bytes(const object::Document& document, object::ObjectId id,
                                                        FontProgramCaches* caches) {
  // Programs held for the document's lifetime: a bound on the total keeps a
  // file with many large fonts from holding them all.
  constexpr std::size_t kHeldLimit = 64U << 20;
  // Without caches the stream is decoded on each call and nothing is kept.
  if (caches != nullptr) {
    if (const auto it = caches->program_bytes.find(id); it != caches->program_bytes.end()) return it->second;
  }
  auto bytes = stream_bytes(document.object(id));
  std::shared_ptr<const std::string> out;
  if (bytes) out = std::make_shared<const std::string>(std::move(*bytes));
  const std::size_t size = out ? out->size() : 0;
  // Comparing with the room left avoids a sum that might overflow. A failed decode is stored as a
  // null pointer of size 0 and not tried again. A program that does not fit is still returned, but
  // the next call decodes it anew.
  if (caches != nullptr && size <= kHeldLimit - caches->program_bytes_held) {
    caches->program_bytes_held += size;
    caches->program_bytes.emplace(id, out);
  }
  return out;
}

// Only the first element of /DescendantFonts is used; an empty array or a first element that is no
// dictionary gives nullopt.
std::optional<object::Object> descendant_font(const object::Document& document, const object::Object& font) {
  const auto arr = resolve_object_payload(document, font.get("/DescendantFonts"));
  if (!arr || arr->empty()) return std::nullopt;
  return resolve_dictionary(document, (*arr)[0]);
}

// The font's own descriptor comes first, then that of its descendant, where Type0 fonts keep
// theirs.
std::optional<object::Object> font_descriptor(const object::Document& document, const object::Object& font) {
  if (auto d = resolve_dictionary(document, font.get("/FontDescriptor"))) return d;
  if (auto desc = descendant_font(document, font))
    return resolve_dictionary(document, desc->get("/FontDescriptor"));
  return std::nullopt;
}

std::optional<object::Object> resolve_dictionary(const object::Document&, const object::Object& value) {
  if (value.is_dictionary()) return value;
  return std::nullopt;
}

std::optional<std::vector<object::Object>> resolve_object_payload(const object::Document&,
                                                                  const object::Object& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<object::Object> out;
  const std::size_t n = value.array_size();
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(value.array_item(i));
  return out;
}

// The numbers are the ids base_encoding_char takes; 4 and 5 have no name here and come from
// builtin_symbol_encoding. An unknown name gives kNoEncoding, not StandardEncoding.
EncodingId base_encoding_from_name(std::string_view name) {
  if (name == "StandardEncoding") return 0;
  if (name == "WinAnsiEncoding") return 1;
  if (name == "MacRomanEncoding") return 2;
  if (name == "MacExpertEncoding") return 3;
  return kNoEncoding;
}

// Gives nullopt when /Encoding is a dictionary, which read_encoding_dictionary handles instead.
std::optional<std::string> font_encoding_name(const object::Document&, const object::Object& font) {
  return name_text(font.get("/Encoding"));
}

EncodingId builtin_symbol_encoding(const object::Document& document, const object::Object& font) {
  const auto bf = direct_name(font.get("/BaseFont"));
  if (!bf) return kNoEncoding;
  const auto m = standard_font_metrics(lossy(*bf));
  if (!m) return kNoEncoding;
  // The two symbol fonts are told apart by the size of their metrics tables, so adding or removing
  // an entry in those tables breaks this choice.
  const EncodingId candidate = m->size() == 190 ? 4 : (m->size() == 202 ? 5 : kNoEncoding);
  if (candidate == kNoEncoding) return kNoEncoding;
  const auto en = font_encoding_name(document, font);
  // A missing /Encoding or one given as a dictionary keeps the font's own encoding. A name keeps
  // it only if it is the matching one, so WinAnsiEncoding yields kNoEncoding.
  if (!en) return candidate;
  if ((candidate == 4 && *en == "SymbolEncoding") || (candidate == 5 && *en == "ZapfDingbatsEncoding")) {
    return candidate;
  }
  return kNoEncoding;
}

std::optional<char32_t> font_specific_glyph_unicode(std::string_view glyph,
                                                    std::optional<std::string_view> base_font) {
  if (!base_font) return std::nullopt;
  std::string_view rest = *base_font;
  // Drops a subset prefix, everything up to the first plus sign, before the name is compared.
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) rest.remove_prefix(plus + 1);
  if (rest.size() == 5 && lower_ascii(rest) == "aptos" && glyph == "g431") return 0xFB00;
  return std::nullopt;
}

std::optional<GlyphIndexName> parse_glyph_index_name(std::string_view n) {
  return parse_glyph_index_name_impl(n);
}

namespace {
std::optional<GlyphIndexName> parse_glyph_index_name_impl(std::string_view n) {
  std::size_t prefix = 0;
  bool cid = false;
  // Longer prefixes must be tried first: taken as plain g, "glyph12" would leave "lyph12", which
  // is not a number. "cid34" gives 34 with the cid flag set, "g431" gives 431 without it.
  if (n.size() >= 5 && (n.starts_with("glyph") || n.starts_with("index"))) {
    prefix = 5;
  } else if (n.size() >= 3 && (n.starts_with("gid") || n.starts_with("cid"))) {
    prefix = 3;
    cid = n.starts_with("cid");
  } else if (!n.empty() && (n[0] == 'g' || n[0] == 'G')) {
    prefix = 1;
  } else {
    return std::nullopt;
  }
  const std::string_view rest = n.substr(prefix);
  if (rest.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked after each digit, which keeps v within 16 bits for the cast and stops a long digit
    // run from overflowing.
    if (v > 65535) return std::nullopt;
  }
  return GlyphIndexName{cid, static_cast<std::uint16_t>(v)};
}
}  // namespace

// Sorts the codes of /Differences by what their glyph names yield: one character, longer text, a
// glyph index or nothing known. Returns nullopt unless the dictionary has a known base encoding or
// a non-empty array.
std::optional<EncodingDifferences> read_encoding_dictionary(const object::Document& document,
                                                            const object::Object& font) {
  const auto enc = font.get("/Encoding");
  if (!enc.is_dictionary()) return std::nullopt;
  const auto base_font = base_font_name(font);
  const bool type3 = subtype(font) == "Type3";
  EncodingDifferences d;
  if (const auto be = name_text(enc.get("/BaseEncoding"))) d.base_encoding = base_encoding_from_name(*be);
  const auto diffs = enc.get("/Differences");
  const std::size_t n = diffs.is_array() ? diffs.array_size() : 0;
  if (d.base_encoding == kNoEncoding && n == 0) return std::nullopt;
  // An integer sets the code and each name takes the current code and moves on by one. In [65 /A
  // /B 97 /a], A is 65, B is 66 and a is 97.
  std::uint8_t code = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto item = diffs.array_item(i);
    if (item.is_integer()) {
      code = static_cast<std::uint8_t>(item.integer_value() & 0xFF);
      continue;
    }
    const auto nm = name_text(item);
    if (!nm) continue;
    const std::string name = lossy(*nm);
    d.named_codes.insert(code);
    std::optional<std::string> text =
        type3 && is_code_number_name(name, code) ? code_number_text(code) : glyph_name_to_unicode(name);
    // A Type3 code-number name without text stays unread; the font-specific lookup is not meant
    // for it.
    if (!text && !(type3 && is_code_number_name(name, code))) {
      if (auto c = font_specific_glyph_unicode(name, base_font)) text = char_to_text(*c);
    }
    // A code may be named twice and the last name wins. All traces of the earlier one have to go,
    // or the code would sit in two groups at once.
    d.chars.erase(code);
    d.texts.erase(code);
    d.names.erase(code);
    d.unmapped_names.erase(code);
    std::erase(d.index_named_codes, code);
    std::erase_if(d.index_named_glyphs, [&](const auto& p) { return p.first == code; });
    if (text) {
      std::size_t len = 0;
      const char32_t first = ostrel::base::decode_utf8(*text, 0, &len);
      if (len == text->size() && len > 0) {
        d.chars[code] = first;
      } else {
        d.texts[code] = *text;
      }
      d.names[code] = name;
    } else if (parse_glyph_index_name(name)) {
      d.index_named_codes.push_back(code);
      d.index_named_glyphs.emplace_back(code, name);
    } else {
      d.unmapped_names[code] = name;
    }
    // Wraps from 255 to 0, so the code stays a single byte however long the array is.
    code = static_cast<std::uint8_t>(code + 1);
  }
  (void)document;
  return d;
}

// ---- Font loading ----

FontStyle load_font_info(const object::Document& document, const object::Object& font,
                         FontProgramCaches& caches) {
  // Joins three sources: the descriptor's flags, facts from the embedded program and the weight in
  // the font name. Weight is filled in only for the four subtypes tested here, so a Type3 font has
  // none.
  const auto st = subtype(font);
  const bool weighted = st && (*st == "Type0" || *st == "Type1" || *st == "MMType1" || *st == "TrueType");
  std::optional<std::uint16_t> name_weight;
  if (weighted) {
    if (const auto bf = direct_name(font.get("/BaseFont")))
      name_weight = pagesift::font_weight_from_name(lossy(*bf));
  }
  const auto d = font_descriptor(document, font);
  FontStyle s;
  if (!d) {
    s.weight = weighted ? name_weight : std::nullopt;
    return s;
  }
  const auto angle_obj = d->get("/ItalicAngle");
  bool angle_italic = false;
  if (is_direct(angle_obj) && angle_obj.is_number()) {
    // Smaller slants are treated as upright. The sign does not matter, so -12 and 12 both count as
    // italic.
    angle_italic = std::fabs(static_cast<float>(*angle_obj.number_value())) >= 4.0F;
  }
  const auto flags_obj = d->get("/Flags");
  const std::int64_t flags = flags_obj.is_integer() ? flags_obj.integer_value() : 0;
  const bool italic = angle_italic || (flags & 0x40) != 0;
  const bool force_bold = (flags & 0x40000) != 0;
  const bool fixed = (flags & 0x1) != 0;
  std::optional<object::ObjectId> program;
  // The first key that holds a reference wins, and the reference then serves as the key of the
  // style cache.
  for (const char* key : {"/FontFile2", "/FontFile3"}) {
    const auto f = d->get(key);
    if (f.reference()) {
      program = f.reference();
      break;
    }
  }
  FontStyle facts;
  if (program) {
    auto it = caches.styles.find(*program);
    if (it == caches.styles.end()) {
      const auto bytes = program_stream_bytes(document, *program, &caches);
      // An unreadable program is cached as a default style, so it is examined once and not for
      // each font that uses it.
      it = caches.styles.emplace(*program, bytes ? program_facts(*bytes) : FontStyle{}).first;
    }
    facts = it->second;
  }
  s.italic = italic || facts.italic;
  s.bold = force_bold || facts.bold;
  s.bold_source = facts.bold_source;
  // The descriptor is credited only when the program gave no source, so a finding from the program
  // keeps its own.
  if (force_bold && s.bold_source == BoldSource::None) s.bold_source = BoldSource::FontData;
  s.monospace = fixed ? std::optional<bool>(true) : facts.monospace;
  if (weighted) {
    // Weight is taken from the program first, then from /FontWeight, then from the font name. A
    // /FontWeight that is not finite or is below 1 also falls through to the name.
    if (facts.weight) {
      s.weight = facts.weight;
    } else if (const auto fw = d->get("/FontWeight"); fw.is_number()) {
      const float w = static_cast<float>(*fw.number_value());
      if (std::isfinite(w) && w >= 1.0F) {
        // Rounds to the nearest whole number before clamping: 650.4 gives 650, and 1000 ends at
        // 900.
        const float r = std::trunc(w + std::copysign(0.49999997F, w));
        s.weight = static_cast<std::uint16_t>(std::clamp(r, 100.0F, 900.0F));
      } else {
        s.weight = name_weight;
      }
    } else {
      s.weight = name_weight;
    }
  }
  return s;
}

std::unordered_map<std::string, bool> font_lookup_helper(const FontResources& fonts) {
  std::unordered_map<std::string, bool> out;
  for (const auto& [name, font] : fonts) {
    if (const auto st = subtype(font)) out[lossy(name)] = *st == "Type0";
  }
  return out;
}

std::unordered_map<std::string, GlyphWidths> load_font_widths(const object::Document& document,
                                                              const FontResources& fonts,
                                                              FontProgramCaches& caches) {
  std::unordered_map<std::string, GlyphWidths> out;
  for (const auto& [name, font] : fonts) {
    const auto st = subtype(font);
    if (!st) continue;
    std::optional<GlyphWidths> g;
    if (*st == "Type0") {
      g = read_cid_font_widths(document, font);
    } else if (*st == "Type1" || *st == "MMType1" || *st == "TrueType") {
      g = read_simple_font_widths(font);
      // Standard metrics step in only when the font's own widths cannot be read. Type3 glyphs are
      // drawn by the file itself, so that branch has no such fallback.
      if (!g) g = base14_fallback_widths(document, font, caches);
    } else if (*st == "Type3") {
      g = read_simple_font_widths(font);
    }
    if (g) out[lossy(name)] = std::move(*g);
  }
  return out;
}

// Gathers for each simple font what its codes mean, from /Differences, the embedded program, the
// built-in encoding and the /Encoding name. Fonts for which nothing was learned get no map.
SimpleFontMaps build_simple_font_map(const object::Document& document, const FontResources& fonts,
                                     const tounicode::DocumentFontCodeMaps& document_maps,
                                     FontProgramCaches& caches) {
  SimpleFontMaps out;
  for (const auto& [raw_name, font] : fonts) {
    const std::string name = lossy(raw_name);
    SimpleFontMap m;
    const auto diffs = read_encoding_dictionary(document, font);
    const bool type3 = subtype(font) == "Type3";
    std::map<std::uint8_t, std::string> program;
    if (diffs) {
      m.base_encoding = diffs->base_encoding;
      m.named_codes = diffs->named_codes;
      m.texts = diffs->texts;
      // For Type3 the program map stays empty, so each code with a glyph-index name remains open
      // below.
      if (!type3) program = resolve_program_glyph_names(document, font, diffs->index_named_glyphs, caches);
      std::vector<std::uint8_t> open_codes;
      for (std::uint8_t c : diffs->index_named_codes) {
        if (!program.contains(c)) open_codes.push_back(c);
      }
      if (!open_codes.empty()) {
        // Glyph-index names are readable only through the font's ToUnicode map.
        bool readable = false;
        const auto tu = font.get("/ToUnicode");
        if (const auto ref = tu.reference()) {
          if (const auto it = document_maps.find(ref->number); it != document_maps.end()) {
            for (std::uint8_t c : open_codes) {
              const auto t = it->second.primary.lookup(c);
              // Empty text, control text and the replacement character do not count as a reading.
              // One usable code is enough to call the font readable.
              if (t && !t->empty() && !tounicode::is_control_text(*t) && *t != "\xEF\xBF\xBD") {
                readable = true;
                break;
              }
            }
          }
        }
        if (!readable) out.undecodable_glyph_codes = true;
      }
      // Overrides are looked for only in Type1 fonts with names beyond glyph indexes, and only
      // when the ToUnicode map has no secondary map beside it.
      if ((!diffs->chars.empty() || !diffs->texts.empty() || !diffs->unmapped_names.empty()) &&
          subtype(font) == "Type1") {
        if (const auto ref = font.get("/ToUnicode").reference()) {
          if (const auto it = document_maps.find(ref->number);
              it != document_maps.end() && !it->second.secondary) {
            m.overrides = tounicode_overrides(document, font, *diffs, it->second.primary);
          }
        }
      }
      m.chars = diffs->chars;
      // Comes after the open codes are listed, because program is moved from here, and after chars
      // is filled, because the merge has to replace entries in both maps.
      merge_code_texts(std::move(program), m.chars, m.texts);
    }
    if (m.base_encoding == kNoEncoding) m.base_encoding = builtin_symbol_encoding(document, font);
    apply_type1_builtin_encoding(document, font, caches, m.base_encoding, m.chars, m.texts, m.named_codes);
    if (const auto en = font_encoding_name(document, font)) m.encoding_name = base_encoding_from_name(*en);
    m.program_codes =
        type3 ? blank_type3_codes(document, font, caches) : blank_glyph_codes(document, font, caches);
    // Named codes alone do not justify a map, since they say only that a code was named and not
    // what it shows.
    if (m.base_encoding != kNoEncoding || m.encoding_name != kNoEncoding || !m.chars.empty() ||
        !m.texts.empty() || !m.program_codes.empty()) {
      out.maps[name] = std::move(m);
    }
  }
  return out;
}

// Records the box height of Type3 fonts in text units when it is out of the ordinary. A box 1000
// high with a vertical scale of 0.001 gives 1 and is left out; 50 high with scale 1 gives 50 and
// is recorded.
std::unordered_map<std::string, float> read_font_bbox(const object::Document&, const FontResources& fonts) {
  std::unordered_map<std::string, float> out;
  for (const auto& [name, font] : fonts) {
    if (subtype(font) != "Type3") continue;
    const auto m = font.get("/FontMatrix");
    const auto b = font.get("/FontBBox");
    if (!m.is_array() || !b.is_array() || m.array_size() < 4 || b.array_size() < 4) continue;
    const auto num = [](const object::Object& o) { return static_cast<float>(o.number_value().value_or(0)); };
    const float c = num(m.array_item(2)), d = num(m.array_item(3));
    const float y0 = num(b.array_item(1)), y1 = num(b.array_item(3));
    const float h = std::sqrt(c * c + d * d) * std::fabs(y1 - y0);
    // Written as a negated test so that NaN is rejected along with zero.
    if (!(h > 0) || !std::isfinite(h)) continue;
    if (h < 0.25F || h > 4.0F) out[lossy(name)] = h;
  }
  return out;
}

// Names the Type3 fonts whose matrix has a negative fourth element, as in [0.01 0 0 -0.01 0 0],
// meaning that their glyph space runs downward.
std::set<std::string> font_resource_helper(const object::Document&, const FontResources& fonts) {
  std::set<std::string> out;
  for (const auto& [name, font] : fonts) {
    if (subtype(font) != "Type3") continue;
    const auto m = font.get("/FontMatrix");
    if (!m.is_array() || m.array_size() < 4) continue;
    const auto d = m.array_item(3);
    if (d.is_number() && *d.number_value() < 0) out.insert(lossy(name));
  }
  return out;
}

// Object number of the font's embedded program. For a Type0 font whose descendant has a descriptor
// but no program reference, the descendant's own number stands in.
std::optional<std::uint32_t> font_program_object(const object::Document& document,
                                                 const object::Object& font) {
  const auto program_of = [&](const object::Object& dict) -> std::optional<std::uint32_t> {
    const auto d = resolve_dictionary(document, dict.get("/FontDescriptor"));
    if (!d) return std::nullopt;
    for (const char* k : {"/FontFile2", "/FontFile3"}) {
      if (const auto r = d->get(k).reference()) return r->number;
    }
    return std::nullopt;
  };
  if (subtype(font) == "Type0") {
    const auto enc = direct_name(font.get("/Encoding"));
    // Type0 fonts count only under the two identity encodings, where character codes are CIDs as
    // they stand.
    if (!enc || (*enc != "Identity-H" && *enc != "Identity-V")) return std::nullopt;
    const auto arr = resolve_object_payload(document, font.get("/DescendantFonts"));
    if (!arr || arr->empty()) return std::nullopt;
    const auto desc = resolve_dictionary(document, (*arr)[0]);
    if (!desc || !resolve_dictionary(document, desc->get("/FontDescriptor"))) return std::nullopt;
    if (const auto p = program_of(*desc)) return p;
    if (const auto r = (*arr)[0].reference()) return r->number;
    return std::nullopt;
  }
  return program_of(font);
}

// True whenever font_program_object finds a number, which for a Type0 font can be the descendant's
// and not a program's.
bool embedded_font_file(const object::Document& document, const object::Object& font) {
  return font_program_object(document, font).has_value();
}

// Builds a 256-entry table where 0 means no character. The base is the named encoding, then a
// known /BaseEncoding, then the symbol font's own.
std::optional<ObjectEncoding> read_object_encoding(const object::Document& document,
                                                   const object::Object& font) {
  const auto st = subtype(font);
  // Only fonts that name an encoding have a record; the others fall to the byte-level guesses.
  if (!st || *st == "Type0" || !font.has("/Encoding")) return std::nullopt;
  ObjectEncoding e;
  EncodingId base = kNoEncoding;
  if (const auto en = font_encoding_name(document, font)) base = base_encoding_from_name(*en);
  const auto diffs = read_encoding_dictionary(document, font);
  if (diffs && diffs->base_encoding != kNoEncoding) base = diffs->base_encoding;
  if (base == kNoEncoding) base = builtin_symbol_encoding(document, font);
  if (base == kNoEncoding) base = 0;  // a simple font without an encoding reads as StandardEncoding
  for (unsigned c = 0; c < 256; ++c) {
    const std::uint32_t v = base_encoding_char(base, static_cast<std::uint8_t>(c));
    e.chars[c] = v == kNoChar ? 0 : v;
  }
  if (diffs) {
    // Named codes are cleared before the readable ones are filled in. A code whose name gave no
    // single character thus stays 0 instead of showing the base encoding's character, which the
    // font has replaced.
    for (std::uint8_t c : diffs->named_codes) e.chars[c] = 0;
    for (const auto& [c, ch] : diffs->chars) e.chars[c] = ch;
  }
  return e;
}

PageFontTables build_page_font_tables(const object::Document& document, const FontResources& fonts,
                                      const DocumentFonts& df) {
  PageFontTables t;
  // The result points into df, so df has to outlive it.
  t.document_code_maps = &df.code_maps;
  t.decode_stats = &df.stats;
  const auto read_entry = [&](const std::string& raw, const object::Object& font) {
    FontEntry e;
    // The builders take a whole resource set, so the font is wrapped in a set of its own and its
    // result picked out by the converted name.
    const FontResources one = {{raw, font}};
    const std::string name = lossy(raw);
    e.document_key = document_map_key(document, font);
    if (auto enc = read_object_encoding(document, font))
      e.encoding = std::make_shared<const ObjectEncoding>(std::move(*enc));
    e.base_font = base_font_name(font);
    if (auto maps = build_font_code_map(document, one, &df.caches); maps.contains(name))
      e.code_maps = std::make_shared<const tounicode::FontCodeMaps>(std::move(maps.at(name)));
    auto simple = build_simple_font_map(document, one, df.code_maps, df.caches);
    if (simple.maps.contains(name))
      e.simple_map = std::make_shared<const SimpleFontMap>(std::move(simple.maps.at(name)));
    if (auto w = load_font_widths(document, one, df.caches); w.contains(name))
      e.widths = std::make_shared<const GlyphWidths>(std::move(w.at(name)));
    if (const auto f = font_lookup_helper(one); f.contains(name)) e.type0 = f.at(name);
    return e;
  };
  for (const auto& [raw, font] : fonts) {
    const std::string name = lossy(raw);
    const auto ref = font.reference();
    FontEntry fresh;
    const FontEntry* e = nullptr;
    if (ref) {
      // Keyed by object, not by name, so a font used on many pages is read once and can go by a
      // different name on each. df is const, yet its entries and caches grow here, so calls with
      // the same df write to shared state.
      auto it = df.entries.find(*ref);
      if (it == df.entries.end()) it = df.entries.emplace(*ref, read_entry(raw, font)).first;
      e = &it->second;
      t.font_objects[name] = ref->number;
    } else {
      // A font written directly into the resources has no identity to cache by and is read again
      // on each call; fresh keeps it alive for the rest of this pass.
      fresh = read_entry(raw, font);
      e = &fresh;
    }
    // A later font of the same name replaces an earlier one in every table.
    // Shared tables are handed over by pointer, the small ones by value.
    const auto put = [&](auto& table, const auto& value) {
      // Tests whether a value is present, not what it is: a type0 of false is still stored.
      if (value) {
        if constexpr (requires { value.get(); }) {
          table[name] = value;
        } else {
          table[name] = *value;
        }
      } else {
        table.erase(name);
      }
    };
    put(t.document_map_keys, e->document_key);
    put(t.object_encodings, e->encoding);
    put(t.base_fonts, e->base_font);
    put(t.page_code_maps, e->code_maps);
    put(t.simple_maps, e->simple_map);
    put(t.widths, e->widths);
    put(t.type0_flags, e->type0);
  }
  return t;
}

// The caller owns the result through its base type, and as_document_fonts gets back to the full
// one. The caches used while collecting the code maps stay in the object for later page reads.
std::unique_ptr<FontTable> build_font_table(const object::Document& document) {
  auto fonts = std::make_unique<DocumentFonts>();
  fonts->code_maps = collect_document_font_code_maps(document, &fonts->caches);
  return fonts;
}

// Returns null when the table is of another kind, so callers must check before use.
const DocumentFonts* as_document_fonts(const FontTable& table) {
  return dynamic_cast<const DocumentFonts*>(&table);
}

// Returns one of the two views it was given, so the chosen string must outlive the result. "C2_0"
// is returned as the key itself, while "F1" gives way to display.
std::string_view prefer_c_prefixed_name(std::string_view key, std::string_view display) {
  return key.size() >= 3 && (key.starts_with("C2_") || key.starts_with("C0_")) ? key : display;
}

}  // namespace pagesift::fonts
