// Code maps of fonts: the ToUnicode map with its fallbacks per font, and the
// document's maps collected once before extraction.
#include <fmt/format.h>

#include <algorithm>

#include "base/log.h"
#include "base/utf8.h"
#include "fonts/code_map_repairs.h"
#include "fonts/glyph_names.h"
#include "fonts/internal.h"
#include "fonts/program_maps.h"
#include "tounicode/predefined.h"

namespace pagesift::fonts {
namespace {

// Chooses, for a document's fonts, the map from character codes to Unicode text, and judges which
// fonts' text a second reading confirms. The collecting functions walk pages and nested forms and
// fill one table keyed by object number; the first font to store a key settles it, since later
// ones check the table before writing. document_map_key gives the number to look a font up by, so
// its order of choices has to match the collectors' storing keys. build_font_code_map does similar
// work for one set of named fonts, without that table. fonts_with_corroborated_text stands apart:
// it compares letters from the ToUnicode map with the declared encoding or the embedded program.
constexpr std::string_view kTarget = "pagesift::tounicode";
// The document maps: no promotion over a repaired map, and the program's map
// as fallback only for a sparse ToUnicode map.
constexpr ResolveOptions kDocumentOptions{false, true, ProgramFallback::WhenSparse};

void debug(std::string message) {
  if (ostrel::base::log_enabled()) ostrel::base::log(ostrel::base::LogLevel::Debug, kTarget, message);
}

using tounicode::CidCMap;
using tounicode::FontCodeMaps;
using tounicode::ToUnicodeCMap;

bool is_identity_name(const std::optional<std::string>& n) {
  return n && (*n == "Identity-H" || *n == "Identity-V");
}

// Gives none unless /Ordering is a direct string, so callers treat a missing or oddly typed entry
// as an unknown collection.
std::optional<std::string> ordering_of(const object::Document& document, const object::Object& descendant) {
  const auto info = resolve_dictionary(document, descendant.get("/CIDSystemInfo"));
  if (!info) return std::nullopt;
  const auto o = info->get("/Ordering");
  if (!o.is_string() || !is_direct(o)) return std::nullopt;
  return lossy(o.string_bytes());
}

// The identity result carries no entries in code_to_cid, only the flag. Callers therefore have to
// test `identity` before walking the table, or they would take an identity encoding for an empty
// one.
std::optional<CidCMap> encoding_cmap(const object::Document&, const object::Object& font) {
  const auto enc = font.get("/Encoding");
  if (enc.is_name()) {
    const auto n = name_text(enc);
    if (is_direct(enc) && is_identity_name(n)) {
      CidCMap m;
      m.code_length = 2;
      m.identity = true;
      return m;
    }
    // A name reached through a reference gives none, even if it spells Identity-H. Direct identity
    // names have already returned above, so the predefined loader sees just the other names.
    if (!is_direct(enc)) return std::nullopt;
    return tounicode::load_predefined_cid_cmap(lossy(*n));
  }
  if (enc.is_stream()) {
    if (const auto bytes = stream_bytes(enc)) return tounicode::parse_cid_cmap_text(*bytes);
  }
  return std::nullopt;
}

// Codes through the CMap's CIDs to the collection's Unicode values.
std::optional<ToUnicodeCMap> collection_map(const object::Document& document, const object::Object& font,
                                            const CidCMap& cmap) {
  const auto desc = descendant_font(document, font);
  if (!desc) return std::nullopt;
  const auto ordering = ordering_of(document, *desc);
  if (!ordering) return std::nullopt;
  auto ucs = tounicode::load_predefined_ucs2_cmap(*ordering);
  if (!ucs) return std::nullopt;
  // Under an identity encoding the code is the CID, so the collection's CID-keyed map already
  // answers for codes and needs no rekeying.
  if (cmap.identity) return ucs;
  ToUnicodeCMap out;
  for (const auto& [code, cid] : cmap.code_to_cid) {
    // Both numbers are narrowed to 16 bits below. Without this test code 0x10041 would wrap to
    // 0x41 and overwrite another character's entry.
    if (cid > 0xFFFF || code > 0xFFFF) continue;
    // A code whose CID has no text, or just control text, is left out instead of being stored with
    // an unusable value.
    if (auto t = ucs->lookup(static_cast<std::uint16_t>(cid)); t && !tounicode::is_control_text(*t)) {
      out.char_map[static_cast<std::uint16_t>(code)] = std::move(*t);
    }
  }
  // An empty result becomes none, so a caller's test for a missing map also covers a CMap whose
  // CIDs all failed to translate.
  if (out.char_map.empty()) return std::nullopt;
  out.code_byte_length = cmap.code_length;
  out.finish();
  return out;
}

std::optional<ToUnicodeCMap> map_from_cid_ordering(const object::Document& document,
                                                   const object::Object& desc) {
  const auto o = ordering_of(document, desc);
  // The four East Asian collections alone are tried. An ordering such as "Identity" says nothing
  // about characters and gives none, which lets the caller go on to weaker evidence.
  if (!o || (*o != "GB1" && *o != "CNS1" && *o != "Japan1" && *o != "Korea1")) return std::nullopt;
  return tounicode::load_predefined_ucs2_cmap(*o);
}

std::optional<ToUnicodeCMap> fallback_map(const object::Document& document, const object::Object& font) {
  if (auto m = fallback_map_type0(document, font)) return m;
  return fallback_map_simple(document, font);
}

// Returns the reference and not the stream, because the object number serves as both cache key and
// map key. /FontFile2 wins when both entries are present; a descriptor with neither gives none.
std::optional<object::ObjectId> program_reference(const object::Document& document,
                                                  const object::Object& font) {
  const auto d = resolve_dictionary(document, font.get("/FontDescriptor"));
  if (!d) return std::nullopt;
  for (const char* k : {"/FontFile2", "/FontFile3"}) {
    if (const auto r = d->get(k).reference()) return r;
  }
  return std::nullopt;
}

// An embedded program's bytes within the code-map bound, shared through `caches`.
std::shared_ptr<const std::string> program_bytes(const object::Document& document, object::ObjectId id,
                                                 FontProgramCaches* caches) {
  // The size is tested after the bytes are fetched, and a program of exactly the limit still
  // passes. Null stands for an oversized program as well as one that could not be had.
  auto bytes = program_stream_bytes(document, id, caches);
  if (bytes && bytes->size() > kProgramByteLimit) return nullptr;
  return bytes;
}

bool named_identity_tounicode(const object::Object& font) {
  const auto tu = font.get("/ToUnicode");
  return tu.is_name() && (tu.name() == "/Identity-H" || tu.name() == "/Identity-V");
}

// Works in two passes over the same fonts: first those with a ToUnicode stream, stored under the
// stream's number, then composite fonts without one, stored under document_map_key. Fonts that
// yield nothing leave no entry.
void collect_font_set(const object::Document& document, const std::vector<object::Object>& fonts,
                      tounicode::DocumentFontCodeMaps& out, FontProgramCaches* caches) {
  // ToUnicode streams.
  for (const auto& font : fonts) {
    const auto tu = font.get("/ToUnicode");
    const auto ref = tu.reference();
    // Fonts that share a ToUnicode stream share one entry, resolved with the evidence of the first
    // font met. A stream that gave no map is not recorded, so the next font using it tries again.
    if (!ref || out.contains(ref->number) || !tu.is_stream()) continue;
    const auto bytes = stream_bytes(tu);
    if (!bytes) continue;
    if (auto map = tounicode::parse_tounicode_cmap(*bytes)) {
      debug(fmt::format("CMap obj={:<6} code_byte_length={} char_map={} ranges={}", ref->number,
                        map->code_byte_length, map->char_map.size(), map->ranges.size()));
      if (auto maps = resolve_font_code_maps(std::move(*map), document, font, ref->number, kDocumentOptions,
                                             caches)) {
        out[ref->number] = std::move(*maps);
      }
    } else if (auto fb = fallback_map(document, font)) {
      debug(fmt::format("ToUnicode CMap obj={} parse failed; using fallback (entries={})", ref->number,
                        fb->char_map.size()));
      FontCodeMaps maps;
      maps.primary = std::move(*fb);
      out[ref->number] = std::move(maps);
    }
  }
  // Composite fonts without ToUnicode: the collection's map through the encoding CMap.
  for (const auto& font : fonts) {
    // The test is for a stream, not for the entry's presence, to agree with document_map_key: a
    // ToUnicode that is just a name leaves the font in this pass.
    if (font.get("/ToUnicode").is_stream() || direct_name(font.get("/Subtype")) != "Type0") continue;
    const auto key = document_map_key(document, font);
    // Object number 0 belongs to no usable PDF object, so it cannot serve as a key.
    if (!key || *key == 0 || out.contains(*key)) continue;
    const auto cmap = encoding_cmap(document, font);
    if (!cmap) continue;
    std::optional<ToUnicodeCMap> map;
    // For identity encodings the sources are tried in a fixed order, and each later one runs just
    // while `map` is still empty: the program's cmap, a ToUnicode naming an identity CMap, the
    // character collection, the Macintosh glyph order, and last the W array heuristic. Moving a
    // step changes which reading wins.
    if (cmap->identity) {
      const auto desc = descendant_font(document, font);
      if (desc) {
        if (const auto p = program_reference(document, *desc)) {
          if (const auto bytes = program_bytes(document, *p, caches)) {
            map = map_from_truetype_program(*bytes);
            // The program's cmap leads to glyphs; the codes are CIDs, which
            // reach glyphs through the CIDToGIDMap when one is given.
            if (map) {
              if (const auto gids = read_cid_to_gid_stream(document, *desc)) {
                // If the table sends CID 5 to glyph 36 and the program reads glyph 36 as "A", the
                // rekeyed map gives "A" for code 5. When rekeying yields nothing, the map by glyph
                // is kept.
                if (auto by_cid = rekey_by_cid_to_gid(*map, *gids)) map = std::move(by_cid);
              }
            }
            if (map)
              debug(fmt::format("TrueType CMap obj={:<6} (embedded font) char_map={}", *key,
                                map->char_map.size()));
          }
        }
        // A ToUnicode entry that names an identity CMap, beside a program
        // with no cmap to read: the codes are the characters.
        if (!map && named_identity_tounicode(font)) {
          debug(
              fmt::format("Identity-H font obj={}: ToUnicode names an identity CMap, no program cmap \u2014 "
                          "codes read as Unicode",
                          *key));
          map.emplace();
          // No entries are added: the flag alone marks codes as their own Unicode values, so
          // char_map is empty here although the map is usable.
          map->identity_fallback = true;
          map->code_byte_length = 2;
        }
        if (!map) map = map_from_cid_ordering(document, *desc);
        // The Macintosh order names characters by glyph number. It can be applied to codes just
        // when CIDs equal glyph numbers, hence the identity condition.
        if (!map && cid_to_gid_map_is_identity(*desc)) {
          if (const auto p = program_reference(document, *desc)) {
            if (const auto bytes = program_bytes(document, *p, caches)) {
              map = map_from_mac_glyph_order(*bytes);
              if (map) {
                debug(fmt::format(
                    "Standard Macintosh glyph order obj={:<6} (embedded font without cmap) char_map={}", *key,
                    map->char_map.size()));
              }
            }
          }
        }
        // This is a statistical guess from the widths, so it comes after the sources that name
        // characters outright.
        if (!map && w_array_cids_look_like_unicode(*desc)) {
          debug(fmt::format("Identity-H font obj={}: W array CIDs look like Unicode \u2014 using passthrough",
                            *key));
          map.emplace();
          map->identity_fallback = true;
          map->code_byte_length = 2;
        }
      }
    } else {
      map = collection_map(document, font, *cmap);
    }
    if (!map) {
      debug(
          fmt::format("Identity-H font obj={}: no decoding possible (stripped cmap, GID-based CIDs)", *key));
      // Nothing is stored, so a later font with the same key gets its own attempt.
      continue;
    }
    debug(fmt::format("Predefined CMap obj={:<6} (CIDSystemInfo) char_map={}", *key, map->char_map.size()));
    FontCodeMaps maps;
    maps.primary = std::move(*map);
    out[*key] = std::move(maps);
  }
}

// Simple fonts with an embedded program and neither ToUnicode nor an encoding.
void collect_simple_programs(const object::Document& document, const std::vector<object::Object>& fonts,
                             tounicode::DocumentFontCodeMaps& out, FontProgramCaches* caches) {
  // Entries already in `out` are left alone, and callers run this after collect_font_set. Type0
  // fonts are skipped because that function has dealt with them.
  for (const auto& font : fonts) {
    if (font.get("/ToUnicode").is_stream()) continue;
    const auto enc = font.get("/Encoding");
    // An /Encoding given by reference also excludes the font, whatever the reference leads to.
    if (enc.is_name() || enc.is_dictionary() || enc.reference()) continue;
    const auto st = direct_name(font.get("/Subtype"));
    if (!st || *st == "Type0") continue;
    const auto p = program_reference(document, font);
    if (!p || out.contains(p->number)) continue;
    const auto bytes = program_bytes(document, *p, caches);
    if (!bytes) continue;
    if (auto map = simple_font_program_map(*bytes)) {
      debug(fmt::format("Simple font cmap obj={:<6} (embedded font) char_map={}", p->number,
                        map->char_map.size()));
      FontCodeMaps maps;
      maps.primary = std::move(*map);
      out[p->number] = std::move(maps);
    }
  }
}

std::vector<object::Object> fonts_of(const object::Object& resources) {
  std::vector<object::Object> out;
  const auto font_dict = resources.get("/Font");
  if (!font_dict.is_dictionary()) return out;
  auto keys = font_dict.keys();
  // Sorting makes the outcome repeatable: when two fonts share a key, the first one processed
  // decides the map.
  std::sort(keys.begin(), keys.end());
  for (const auto& k : keys) {
    const auto f = font_dict.get(k);
    if (f.is_dictionary()) out.push_back(f);
  }
  return out;
}

// Forms nested in a resource dictionary, walked with an explicit stack.
void collect_forms(const object::Document& document, const object::Object& resources,
                   tounicode::DocumentFontCodeMaps& out, std::set<object::ObjectId>& visited,
                   FontProgramCaches* caches) {
  // `visited` receives each XObject reference before its type is looked at, so forms that refer to
  // one another in a cycle are walked once and the loop ends.
  std::vector<object::Object> stack{resources};
  while (!stack.empty()) {
    const auto res = stack.back();
    stack.pop_back();
    const auto xobjects = res.get("/XObject");
    if (!xobjects.is_dictionary()) continue;
    auto keys = xobjects.keys();
    std::vector<object::Object> nested;
    for (const auto& k : keys) {
      const auto x = xobjects.get(k);
      const auto ref = x.reference();
      if (!ref || !visited.insert(*ref).second) continue;
      if (!x.is_stream() || name_text(x.get("/Subtype")) != "Form") continue;
      const auto form_res = x.get("/Resources");
      if (!is_direct(form_res) || !form_res.is_dictionary()) continue;
      collect_font_set(document, fonts_of(form_res), out, caches);
      collect_simple_programs(document, fonts_of(form_res), out, caches);
      nested.push_back(form_res);
    }
    // Depth first, in dictionary order.
    for (auto it = nested.rbegin(); it != nested.rend(); ++it) stack.push_back(*it);
  }
}

}  // namespace

std::optional<tounicode::CidCMap> cid_encoding_cmap(const object::Document& document,
                                                    const object::Object& font) {
  return encoding_cmap(document, font);
}

// With an identity encoding this returns the collection's own map; otherwise it holds just the
// codes that the encoding CMap lists and the collection can translate.
std::optional<ToUnicodeCMap> collection_map_of(const object::Document& document, const object::Object& font) {
  const auto cmap = encoding_cmap(document, font);
  if (!cmap) return std::nullopt;
  return collection_map(document, font, *cmap);
}

// Names lose their leading slash, so "/F1" becomes "F1". Entries that are not dictionaries are
// dropped, which lets users of the result read fonts without checking again.
FontResources font_resources(const object::Object& resources) {
  FontResources out;
  const auto dict = resources.get("/Font");
  if (!dict.is_dictionary()) return out;
  for (const auto& k : dict.keys()) {
    const auto f = dict.get(k);
    if (f.is_dictionary()) out[k.starts_with('/') ? k.substr(1) : k] = f;
  }
  return out;
}

// A missing entry counts as identity, the default in PDF, while a reference that resolves to null
// does not.
bool cid_to_gid_map_is_identity(const object::Object& descendant) {
  if (!descendant.has("/CIDToGIDMap")) return true;
  const auto m = descendant.get("/CIDToGIDMap");
  if (m.reference() && m.is_null()) return false;
  return name_text(m) == "Identity";
}

// Collects the distinct CIDs that W lists and says yes when their median is at least 65, the code
// of "A". For [32 [250] 65 90 600] there are 27 CIDs; index 13 is CID 77, so true. For [3 [500
// 500] 36 38 600] the CIDs are 3, 4, 36, 37, 38 and the median 36 gives false. A W array held by
// reference, or an empty one, gives false.
bool w_array_cids_look_like_unicode(const object::Object& descendant) {
  const auto w = descendant.get("/W");
  if (!w.is_array() || w.reference()) return false;
  constexpr std::size_t kLimit = 65'536;
  std::vector<bool> seen(65'536, false);
  std::size_t count = 0;
  // Masking to 16 bits keeps the index inside `seen` for out-of-range input: -1 lands on 65535.
  // Repeated CIDs are counted once, so overlapping entries do not shift the median.
  const auto add = [&](std::int64_t c) {
    const auto k = static_cast<std::uint16_t>(c & 0xFFFF);
    if (!seen[k]) {
      seen[k] = true;
      ++count;
    }
  };
  const std::size_t n = w.array_size();
  std::size_t i = 0;
  while (i < n && count < kLimit) {
    const auto e = w.array_item(i);
    // Stray items are stepped over singly, so reading picks up again at the next integer.
    if (!e.is_integer()) {
      ++i;
      continue;
    }
    const std::int64_t c = e.integer_value();
    if (i + 1 >= n) {
      add(c);
      break;
    }
    // W mixes two forms: a first CID with an array of widths, taking two items, and a first CID,
    // last CID and one width, taking three. The type of the second item tells them apart.
    const auto next = w.array_item(i + 1);
    if (next.is_array()) {
      const std::size_t m = next.array_size();
      for (std::size_t k = 0; k < m && count < kLimit; ++k) add(c + static_cast<std::int64_t>(k));
      i += 2;
    } else if (i + 2 >= n) {
      ++i;
    } else if (next.is_integer()) {
      const std::int64_t last = next.integer_value();
      // Both ends are masked before the loop, which bounds it to 65,536 steps even for huge
      // numbers. A reversed range adds nothing.
      const std::int64_t lo = c & 0xFFFF, hi = last & 0xFFFF;
      for (std::int64_t k = lo; k <= hi && count < kLimit; ++k) add(k);
      i += 3;
    } else {
      i += 3;
    }
  }
  if (count == 0) return false;
  std::size_t index = 0;
  // For an even count this picks the upper of the two middle CIDs: with four, index 2, the third
  // smallest.
  const std::size_t median = count / 2;
  for (std::uint32_t k = 0; k < seen.size(); ++k) {
    if (!seen[k]) continue;
    if (index++ == median) return k >= 65;
  }
  return false;
}

object::Object page_resources(const object::Object& page) {
  // Resources are inherited through the page tree; the walk is bounded.
  object::Object node = page;
  // The nearest dictionary wins over those of ancestors. The limit also ends a /Parent chain that
  // loops; the result is then an empty object, which callers detect with is_dictionary.
  for (int level = 0; level < 64 && node.is_dictionary(); ++level) {
    if (const auto r = node.get("/Resources"); r.is_dictionary()) return r;
    node = node.get("/Parent");
  }
  return {};
}

// Prefers the ToUnicode stream's number, then the embedded program's, then for composite fonts the
// descendant's or the font's own. A font with its program in object 30 and no ToUnicode stream
// gets 30. None means the font has nothing to be looked up by.
std::optional<std::uint32_t> document_map_key(const object::Document& document, const object::Object& font) {
  // A ToUnicode that is not a stream (the name /Identity-H, say) is no map:
  // the font is read as if it had none.
  if (const auto tu = font.get("/ToUnicode"); tu.is_stream()) {
    if (const auto r = tu.reference()) return r->number;
    // A stream without an object number ends the search here; falling through to the program's
    // number could return a map made for a font without ToUnicode.
    return std::nullopt;
  }
  if (direct_name(font.get("/Subtype")) == "Type0") {
    const auto arr = font.get("/DescendantFonts");
    if (!arr.is_array() || arr.array_size() == 0) return std::nullopt;
    const auto first = arr.array_item(0);
    if (const auto d = resolve_dictionary(document, first)) {
      if (const auto p = program_reference(document, *d)) return p->number;
    }
    if (const auto r = first.reference()) return r->number;
    // An inline descendant: the font dictionary's own object.
    if (const auto r = font.reference()) return r->number;
    return std::nullopt;
  }
  if (const auto p = program_reference(document, font)) return p->number;
  return std::nullopt;
}

// Keys are resource names, and fonts without a ToUnicode stream get no entry. Unlike the
// document-wide collection, this resolves with the default options, so promotion is allowed and
// the program fallback is Always. Object number 0 is passed because names identify the fonts here.
std::unordered_map<std::string, tounicode::FontCodeMaps> build_font_code_map(const object::Document& document,
                                                                             const FontResources& fonts,
                                                                             FontProgramCaches* caches) {
  std::unordered_map<std::string, tounicode::FontCodeMaps> out;
  for (const auto& [raw, font] : fonts) {
    const auto tu = font.get("/ToUnicode");
    if (!tu.is_stream()) continue;
    const auto bytes = stream_bytes(tu);
    if (!bytes) continue;
    std::optional<FontCodeMaps> maps;
    if (auto map = tounicode::parse_tounicode_cmap(*bytes)) {
      maps = resolve_font_code_maps(std::move(*map), document, font, 0, {}, caches);
    } else if (auto fb = fallback_map(document, font)) {
      debug(fmt::format("ToUnicode CMap obj={} parse failed; using fallback (entries={})", 0,
                        fb->char_map.size()));
      maps.emplace();
      maps->primary = std::move(*fb);
    }
    if (maps) out[lossy(raw)] = std::move(*maps);
  }
  return out;
}

tounicode::DocumentFontCodeMaps collect_document_font_code_maps(const object::Document& document,
                                                                FontProgramCaches* caches) {
  tounicode::DocumentFontCodeMaps out;
  const auto pages = document.pages();
  // Pages that share one resource dictionary add nothing after the first.
  std::unordered_set<object::ObjectId, ObjectIdHash> shared_resources;
  for (std::uint32_t i = 0; i < pages.size(); ++i) {
    const auto resources = page_resources(document.page(i + 1));
    if (!resources.is_dictionary()) continue;
    // Only shared dictionaries held by reference can be recognised; an inline one is processed for
    // its page each time.
    if (const auto ref = resources.reference(); ref && !shared_resources.insert(*ref).second) continue;
    const auto fonts = fonts_of(resources);
    collect_font_set(document, fonts, out, caches);
    collect_simple_programs(document, fonts, out, caches);
    // The set starts empty for each page, so a form used on several pages is walked again, but
    // maps already in `out` stay as they are.
    std::set<object::ObjectId> visited;
    collect_forms(document, resources, out, visited, caches);
  }
  return out;
}

namespace {

// Accepts text of exactly one code point that is a Latin letter up to U+024F, leaving out the
// multiplication and division signs in that range. "ab" fails because the first character covers 1
// of 2 bytes, and empty text fails too.
bool is_letter_text(const std::string& text, char32_t& letter) {
  std::size_t len = 0;
  const char32_t c = ostrel::base::decode_utf8(text, 0, &len);
  if (len == 0 || len != text.size()) return false;
  letter = c;
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

// Agreement of a ToUnicode map's letters with a second reading of the same
// codes: most of at least a few letters alike.
struct Agreement {
  std::size_t alike = 0, compared = 0;
  void add(bool same) {
    ++compared;
    alike += same ? 1 : 0;
  }
  // Integer arithmetic expresses a 90 percent threshold without rounding. 9 of 10 holds (90
  // against 90), 8 of 9 does not (80 against 81), and 4 of 4 fails for too few letters.
  bool holds() const { return compared >= 5 && 10 * alike >= 9 * compared; }
};

bool symbolic(const object::Document& document, const object::Object& font) {
  const auto desc = font_descriptor(document, font);
  if (!desc) return false;
  const auto flags = desc->get("/Flags");
  // Bit value 4 of /Flags is the PDF Symbolic flag. A font without a descriptor or an integer
  // /Flags counts as not symbolic.
  return flags.is_integer() && (flags.integer_value() & 4) != 0;
}

// A simple font's codes as its declared encoding reads them: a standard
// base encoding (not for a symbolic font, whose program decides) with
// Differences that name known glyphs. None when a code's reading rests on
// the program alone: a built-in encoding, or a glyph name such as "g23".
std::optional<std::array<std::uint32_t, 256>> declared_encoding(const object::Document& document,
                                                                const object::Object& font) {
  std::array<std::uint32_t, 256> table;
  table.fill(kNoChar);
  const auto enc = font.get("/Encoding");
  object::Object base = enc;
  object::Object differences;
  if (enc.is_dictionary()) {
    base = enc.get("/BaseEncoding");
    differences = enc.get("/Differences");
  } else if (!enc.is_name()) {
    return std::nullopt;
  }
  if (base.is_name()) {
    const auto id = base_encoding_from_name(base.name().substr(1));
    if (id > 2) return std::nullopt;
    // For a symbolic font the base encoding adds nothing, so just codes named in Differences can
    // be filled. With no Differences the table stays blank and the final check returns none.
    if (!symbolic(document, font))
      for (int c = 0; c < 256; ++c) table[c] = base_encoding_char(id, static_cast<std::uint8_t>(c));
  }
  if (differences.is_array()) {
    std::int64_t code = 0;
    const std::size_t n = std::min<std::size_t>(differences.array_size(), 4096);
    for (std::size_t i = 0; i < n; ++i) {
      const auto e = differences.array_item(i);
      // A number sets the code for the names after it, which take consecutive codes: [65 /A /B]
      // gives 65 "A" and 66 "B".
      if (e.is_integer()) {
        code = e.integer_value();
        continue;
      }
      if (!e.is_name()) return std::nullopt;
      const auto text = glyph_name_to_unicode(e.name().substr(1));
      char32_t one = 0;
      if (code >= 0 && code < 256) {
        // One unknown name within the byte range rejects the whole encoding, while names at codes
        // outside 0 to 255 are passed over.
        if (!text) return std::nullopt;
        std::size_t len = 0;
        one = ostrel::base::decode_utf8(*text, 0, &len);
        // A name that stands for several characters clears the code, replacing any base reading,
        // so the comparison later skips it.
        table[static_cast<std::size_t>(code)] = len == text->size() ? one : kNoChar;
      }
      ++code;
    }
  } else if (!base.is_name()) {
    return std::nullopt;
  }
  if (std::all_of(table.begin(), table.end(), [](std::uint32_t c) { return c == kNoChar; }))
    return std::nullopt;
  return table;
}

// Reports whether a font's text has independent support. Simple fonts are tested against
// declared_encoding, identity-encoded composite fonts against the program's cmap; other kinds
// fail. With no ToUnicode stream there is nothing to compare, and having the second reading is
// enough.
bool text_is_corroborated(const object::Document& document, const object::Object& font,
                          FontProgramCaches* caches) {
  const auto subtype = direct_name(font.get("/Subtype"));
  if (!subtype) return false;
  const auto tu_stream = font.get("/ToUnicode");
  std::optional<ToUnicodeCMap> tu;
  if (tu_stream.is_stream()) {
    if (const auto bytes = stream_bytes(tu_stream)) tu = tounicode::parse_tounicode_cmap(*bytes);
    // A stream that exists but cannot be parsed fails at once, so that an empty `tu` further down
    // means the font has no ToUnicode stream.
    if (!tu) return false;
  }
  if (*subtype == "Type1" || *subtype == "TrueType" || *subtype == "MMType1") {
    const auto table = declared_encoding(document, font);
    if (!table) return false;
    if (!tu) return true;
    Agreement a;
    for (const auto& [first, last] : tu->covered_intervals()) {
      for (std::uint32_t c = first; c <= last && c < 256; ++c) {
        const auto t = tu->lookup(static_cast<std::uint16_t>(c));
        char32_t letter = 0;
        // Digits, punctuation and codes without a declared reading are not counted either way. A
        // map with fewer than five comparable letters therefore fails in holds().
        if (!t || !is_letter_text(*t, letter) || (*table)[c] == kNoChar) continue;
        a.add((*table)[c] == letter);
      }
    }
    return a.holds();
  }
  if (*subtype != "Type0" || !is_identity_name(direct_name(font.get("/Encoding")))) return false;
  const auto desc = descendant_font(document, font);
  if (!desc) return false;
  const auto p = program_reference(document, *desc);
  if (!p) return false;
  const auto bytes = program_bytes(document, *p, caches);
  if (!bytes) return false;
  const auto by_glyph = map_from_truetype_program(*bytes);
  if (!by_glyph) return false;
  const auto gids = read_cid_to_gid_stream(document, *desc);
  // Without a readable table, CIDs can be taken as glyph numbers just when the mapping is
  // identity; otherwise the program's map by glyph cannot be applied to them.
  if (!gids && !cid_to_gid_map_is_identity(*desc)) return false;
  // Without a map the text is the program's own reading of its glyphs.
  if (!tu) return true;
  Agreement a;
  for (const auto& [first, last] : tu->covered_intervals()) {
    // The 32-bit counter lets an interval ending at 0xFFFF finish, where a 16-bit one would wrap
    // to 0. The cap stops comparing after 4096 letters.
    for (std::uint32_t c = first; c <= last && a.compared < 4096; ++c) {
      const auto t = tu->lookup(static_cast<std::uint16_t>(c));
      char32_t letter = 0;
      if (!t || !is_letter_text(*t, letter)) continue;
      // A CID past the end of the table falls to glyph 0: with 100 entries, CID 120 is looked up
      // as glyph 0.
      const std::uint32_t g = gids ? (c < gids->size() ? (*gids)[c] : 0) : c;
      const auto from_program = by_glyph->lookup(static_cast<std::uint16_t>(g));
      // A glyph the program has no text for counts as a disagreement here, whereas the simple-font
      // branch skips codes without a reading.
      a.add(from_program && *from_program == *t);
    }
  }
  return a.holds();
}

}  // namespace

// Results are gathered by /BaseFont name, since several font objects may carry the same one. Fonts
// without such a name are left out.
std::set<std::string> fonts_with_corroborated_text(const object::Document& document) {
  std::map<std::string, bool> by_name;
  std::set<object::ObjectId> seen;
  FontProgramCaches caches;
  const auto pages = document.pages();
  for (std::uint32_t i = 0; i < pages.size(); ++i) {
    const auto resources = page_resources(document.page(i + 1));
    if (!resources.is_dictionary()) continue;
    const auto font_dict = resources.get("/Font");
    if (!font_dict.is_dictionary()) continue;
    for (const auto& key : font_dict.keys()) {
      const auto font = font_dict.get(key);
      if (!font.is_dictionary()) continue;
      // A font object used on several pages is judged once; inline fonts have no reference and are
      // judged wherever they occur.
      if (const auto ref = font.reference(); ref && !seen.insert(*ref).second) continue;
      const auto base = font.get("/BaseFont");
      if (!base.is_name()) continue;
      const std::string name = lossy(base.name().substr(1));
      const bool ok = text_is_corroborated(document, font, &caches);
      const auto [it, fresh] = by_name.emplace(name, ok);
      // One failing font is enough to exclude the name for good: true then false gives false, and
      // a later true does not restore it.
      if (!fresh) it->second = it->second && ok;
    }
  }
  std::set<std::string> out;
  for (const auto& [name, ok] : by_name) {
    if (ok) out.insert(name);
  }
  return out;
}

}  // namespace pagesift::fonts
