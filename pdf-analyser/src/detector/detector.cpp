/*
 * Gathers evidence page by page from content streams, fonts and images, then turns the counts into
 * one verdict on the PDF and a list of pages for OCR with reasons. detect_pdf_type asks
 * scan_page_resources for a page's PageEvidence, keeps it in a map, settles the verdict on a first
 * pass, and examines further pages when later steps call for them. Within a page the content is
 * scanned first, then forms and images in the resources are walked, and last come the tests for
 * outlined text and undecodable fonts, which need the earlier counts. One ContentBudget runs
 * through the whole detection, so a page's scan can depend on pages examined before it.
 */
#include "detector/detector.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "base/log.h"
#include "detector/content_scan.h"
#include "detector/sfnt_cmap.h"
#include "extractor/content_decode.h"
#include "extractor/text_string.h"
#include "tounicode/cmap.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <memory>

namespace pagesift::detector {
namespace {

using object::Object;
using object::ObjectId;

constexpr std::size_t kFontProgramLimit = 67'108'864;
constexpr std::size_t kFormWalkLimit = 67'108'864;
constexpr std::size_t kWalkDepthLimit = 64;
// Caps the CIDs collected from one W array, so a short entry naming a huge range cannot fill
// memory; the median is then taken over what was collected.
constexpr std::size_t kWidthCidLimit = 1'000'000;
constexpr std::size_t kToUnicodeLimit = 8'388'608;
constexpr std::size_t kVectorContentLimit = 67'108'864;
// Letters in words that a page's fonts must decode for its text to count
// beside outlines.
constexpr std::uint64_t kReadableVectorPageLetters = 8;
// Glyph outlines set in rows that make a page's outlined text.
constexpr std::uint32_t kOutlinedRowGlyphs = 40;

void debug(const std::string& message) {
  ostrel::base::log(ostrel::base::LogLevel::Debug, "pagesift::detector", message);
}

// The CIDs a W array lists; the median decides whether the CIDs look like
// character codes (at or above 'A') rather than glyph indices.
bool cid_widths_look_like_text(const Object& descendant) {
  // W mixes two entry forms, "c [w1 w2 ...]" and "first last w". For [3 [500 600] 65 70 500] the
  // CIDs are 3, 4 and 65 to 70; of these eight the one at index 4 is 67, at or above 0x41, so the
  // answer is true.
  const Object w = descendant.get("/W");
  if (!w.is_array()) return false;
  std::vector<std::int64_t> cids;
  const std::size_t n = w.array_size();
  for (std::size_t i = 0; i < n && cids.size() < kWidthCidLimit;) {
    const Object first = w.array_item(i);
    if (!first.is_integer()) return false;
    const std::int64_t c = first.integer_value();
    if (i + 1 < n && w.array_item(i + 1).is_array()) {
      const std::size_t k = w.array_item(i + 1).array_size();
      for (std::size_t j = 0; j < k && cids.size() < kWidthCidLimit; ++j)
        cids.push_back(c + static_cast<std::int64_t>(j));
      i += 2;
    } else if (i + 2 < n && w.array_item(i + 1).is_integer()) {
      const std::int64_t last = w.array_item(i + 1).integer_value();
      // A range whose last CID is below its first adds nothing, but its three items are still
      // stepped over.
      for (std::int64_t x = c; x <= last && cids.size() < kWidthCidLimit; ++x) cids.push_back(x);
      i += 3;
    } else {
      // An entry in neither form, or one cut short at the end of the array, rejects the whole
      // array, including CIDs already collected.
      return false;
    }
  }
  if (cids.empty()) return false;
  std::sort(cids.begin(), cids.end());
  // With an even count this takes the upper of the two middle values.
  return cids[cids.size() / 2] >= 0x41;
}

std::optional<std::string> font_program(const Object& stream) {
  if (!stream.is_stream()) return std::nullopt;
  object::Decoded d = stream.decode(kFontProgramLimit);
  return std::move(d.data);
}

// What the font checks need of one font, with names held without their leading slash. The
// dictionary is kept so that cid_font_is_decodable, which may decode a font program, runs only for
// fonts the page uses.
struct FontSummary {
  std::optional<std::string> subtype;
  std::optional<std::string> encoding;
  bool has_tounicode = false;
  Object dict;
};

// Adds the fonts of one resource dictionary, keyed by object id, so a font listed under several
// names or in several dictionaries is summarised once. A font written directly into the resources
// has no id and is skipped.
void collect_font_summaries(const Object& resources, std::map<ObjectId, FontSummary>& summaries) {
  const Object fonts = resources.get("/Font");
  if (!fonts.is_dictionary()) return;
  for (const std::string& key : fonts.keys()) {
    const Object v = fonts.get(key);
    const auto id = v.reference();
    if (!id || summaries.contains(*id) || !v.is_dictionary()) continue;
    FontSummary s;
    // substr(1) drops the slash. Code that reads these summaries compares with "Type0", whereas
    // font_text_map reads the raw name and compares with "/Type0".
    if (const Object st = v.get("/Subtype"); st.is_name()) s.subtype = st.name().substr(1);
    if (const Object e = v.get("/Encoding"); e.is_name()) s.encoding = e.name().substr(1);
    s.has_tounicode = v.get("/ToUnicode").is_stream();  // a name is no map
    s.dict = v;
    summaries.emplace(*id, std::move(s));
  }
}

// Gives the id under which collect_font_summaries files the font. A name that leads to no indirect
// object gives nullopt, so the caller can try another dictionary or leave the font out.
std::optional<ObjectId> font_in_resources(const Object& resources, const std::string& name) {
  const Object fonts = resources.get("/Font");
  if (!fonts.is_dictionary()) return std::nullopt;
  return fonts.get(name).reference();
}

// Forms listed in the resources, walked once each on an explicit stack. The
// blanks that end a form the document's `content` has seen are not read again.
ScanCounters walk_form_xobjects(const Object& root, std::set<ObjectId>& visited, ShownBytes& shown,
                                std::set<ObjectId>& used_fonts, std::map<ObjectId, FontSummary>& summaries,
                                ContentBudget& content) {
  ScanCounters total;
  std::vector<std::pair<Object, std::size_t>> stack{{root, 0}};
  while (!stack.empty()) {
    // The entry is copied out, not bound by reference, because pop_back destroys the original.
    auto [resources, depth] = stack.back();
    stack.pop_back();
    const Object xobjects = resources.get("/XObject");
    if (!xobjects.is_dictionary()) continue;
    for (const std::string& key : xobjects.keys()) {
      const Object v = xobjects.get(key);
      const auto id = v.reference();
      // The id is marked before anything else is tested, which stops forms that refer to each
      // other from looping and keeps a shared image from being counted twice.
      if (!id || !visited.insert(*id).second || !v.is_stream()) continue;
      const std::string subtype = v.get("/Subtype").name();
      if (subtype == "/Image") {
        ++total.image_count;
      } else if (subtype == "/Form") {
        std::optional<std::string> data;
        // Blanks larger than the limit leave `data` empty: the form's content then goes unscanned,
        // but its resources are still walked below.
        if (const ContentBudget::Blanks* b = content.blanks(id)) {
          if (b->size <= kFormWalkLimit) data = std::string(*ContentBudget::to_read(*b, {}, true));
        } else {
          data = v.decode(kFormWalkLimit).data;
          if (data) content.note_decoded(id, *data);
        }
        const Object own = v.get("/Resources");
        // A form without resources of its own uses those it is drawn with.
        const Object& found_in = own.is_dictionary() ? own : resources;
        ResourceList list{found_in};
        FontNames names;
        if (data) total += scan_resource_form(*data, shown, names, list);
        // Names are resolved in the dictionary the form draws with, since the same name may stand
        // for a different font in the page's resources.
        for (const std::string& n : names)
          if (const auto f = font_in_resources(found_in, n)) used_fonts.insert(*f);
        if (own.is_dictionary()) {
          // Each dictionary on the stack has had its fonts summarised before it is pushed: the
          // root by the caller, nested ones here. Without this a font used in a nested form would
          // have no summary and would drop out of the font checks.
          collect_font_summaries(own, summaries);
          // The root has depth 0, so the deepest dictionary walked has depth 63. Forms listed
          // there are still scanned, but their own resources are not entered.
          if (depth + 1 < kWalkDepthLimit) stack.emplace_back(own, depth + 1);
        }
      }
    }
  }
  return total;
}

// Totals over the images reached from a page. The area is in image pixels, not in page units, so
// it tells how much raster data there is and not how much of the page it covers.
struct ImageWalk {
  bool has_image = false;
  bool large_image = false;
  std::uint64_t area = 0;
};

// Follows forms into their resources as walk_form_xobjects does, but reads only dictionaries and
// decodes no content. The caller's `visited` carries over between calls, so an image reachable
// from several roots adds its area once.
void walk_image_xobjects(const Object& root, ImageWalk& walk, std::set<ObjectId>& visited) {
  std::vector<std::pair<Object, std::size_t>> stack{{root, 0}};
  while (!stack.empty()) {
    auto [resources, depth] = stack.back();
    stack.pop_back();
    const Object xobjects = resources.get("/XObject");
    if (!xobjects.is_dictionary()) continue;
    for (const std::string& key : xobjects.keys()) {
      const Object v = xobjects.get(key);
      const auto id = v.reference();
      if (!id || !visited.insert(*id).second || !v.is_stream()) continue;
      const std::string subtype = v.get("/Subtype").name();
      if (subtype == "/Form") {
        const Object own = v.get("/Resources");
        if (own.is_dictionary() && depth + 1 < kWalkDepthLimit) stack.emplace_back(own, depth + 1);
      } else if (subtype == "/Image") {
        walk.has_image = true;
        const Object w = v.get("/Width"), h = v.get("/Height");
        // An image without an integer width still counts as an image but adds no area.
        const std::int64_t width = w.is_integer() ? w.integer_value() : 0;
        if (!h.is_integer()) continue;
        const auto product = static_cast<std::uint64_t>(width * h.integer_value());
        walk.area += product;
        // One image of 1000 by 500 pixels is just enough to count as large.
        if (product >= 500'000) walk.large_image = true;
      }
    }
  }
}

// Text drawn invisibly, as a recogniser lays it over a scan. A few visible
// text operations beside it (an archive's download stamp on every page)
// leave it a text layer, however few lines the layer has: a layer of two
// lines under one stamp is still the page's text. A scan that stopped at
// one of its limits (a thousand stamps drawn as forms) is judged on what it
// saw, more strictly: the layer must outweigh the visible text tenfold.
bool hidden_text_layer(const ContentScan& scan) {
  constexpr std::uint32_t kStampTextOps = 20;
  const std::uint32_t hidden = scan.hidden_text_ops, executed = scan.executed_text_ops;
  // Rejecting more hidden than executed operations also keeps the unsigned subtraction below from
  // wrapping.
  if (executed == 0 || hidden == 0 || hidden > executed) return false;
  const std::uint32_t shown = executed - hidden;
  if (shown == 0) return true;
  if (shown > kStampTextOps) return false;
  // With 12 visible operations a complete scan needs 12 hidden ones. An incomplete scan needs 120,
  // as 119 / 10 gives 11, which is below 12.
  return scan.incomplete ? hidden / 10 >= shown : hidden >= shown;
}

// Tells whether a font gives the page text that can be read even if another font on it cannot.
// Simple fonts and fonts without a subtype count as readable; Type3 does not, with or without
// ToUnicode. A composite font is doubted only when it has an Identity encoding and no ToUnicode,
// and then its CID font decides.
bool decodable_elsewhere(const FontSummary& f) {
  if (!f.subtype || (*f.subtype != "Type0" && *f.subtype != "Type3")) return true;
  if (*f.subtype == "Type3") return false;
  if (!f.encoding || (*f.encoding != "Identity-H" && *f.encoding != "Identity-V") || f.has_tounicode)
    return true;
  return cid_font_is_decodable(f.dict);
}

}  // namespace

std::vector<std::uint32_t> select_pages(const DetectionScan& scan, std::uint32_t page_count) {
  // detect_pdf_type uses each number as tree[p - 1], so scanned_pages must give numbers from 1 to
  // page_count.
  std::vector<std::uint32_t> pages = scanned_pages(scan, page_count);
  // Sorting comes first because std::unique drops only neighbouring repeats. A repeated page would
  // otherwise be counted twice in the ratios behind the verdict.
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  return pages;
}

// Looks for signs that a composite font without ToUnicode can still be turned into text. The tests
// run from cheap to costly: the width array needs only the dictionary, while the cmap tests need
// the embedded program decoded. Without an embedded TrueType program in an indirect object, the
// widths alone decide.
bool cid_font_is_decodable(const Object& font) {
  const Object descendants = font.get("/DescendantFonts");
  if (!descendants.is_array() || descendants.array_size() == 0) return false;
  const Object cid = descendants.array_item(0);
  if (!cid.is_dictionary()) return false;
  if (cid_widths_look_like_text(cid)) return true;
  const Object descriptor = cid.get("/FontDescriptor");
  const Object file2 = descriptor.is_dictionary() ? descriptor.get("/FontFile2") : Object{};
  if (!file2.reference()) return false;
  const auto program = font_program(file2);
  if (!program) return false;
  if (sfnt_cmap_maps_unicode(*program)) return true;
  const Object map = cid.get("/CIDToGIDMap");
  // A missing CIDToGIDMap means Identity in PDF. Only then is a CID the glyph index itself, so
  // only then is a cmap without a Unicode mapping accepted.
  const bool identity = map.is_null() || map.name() == "/Identity";
  return identity && sfnt_has_cmap(*program);
}

// Tries the ToUnicode map first and falls back on the subtype. Composite and Type3 fonts without a
// usable map stay Unusable, since nothing else here says what their codes mean.
std::shared_ptr<const FontTextMap> font_text_map(const Object& font) {
  auto out = std::make_shared<FontTextMap>();
  const Object st = font.get("/Subtype");
  const std::string subtype = st.is_name() ? st.name() : std::string{};
  const Object tu = font.get("/ToUnicode");
  if (tu.is_stream()) {
    const object::Decoded d = tu.decode(kToUnicodeLimit);
    // An oversized map ends the search: even a Type1 font becomes Unusable. A map that merely
    // fails to decode or parse falls through to the subtype test below.
    if (d.failure == object::DecodeFailure::LimitExceeded || (d.data && d.data->size() > kToUnicodeLimit)) {
      return out;  // Unusable
    }
    if (d.data) {
      if (auto map = tounicode::parse_tounicode_cmap(*d.data)) {
        // Fonts other than Type0 show one byte per code, whatever width the CMap declares. Left at
        // two bytes, decode_string would read the bytes 41 42 as the single code 0x4142 instead of
        // two codes.
        if (subtype != "/Type0" && map->code_byte_length != 1) {
          map->code_byte_length = 1;
          map->finish();
        }
        out->kind = FontTextMap::Mapped;
        out->type0 = subtype == "/Type0";
        out->map = std::move(*map);
        return out;
      }
    }
  }
  if (subtype == "/Type1" || subtype == "/MMType1" || subtype == "/TrueType")
    out->kind = FontTextMap::StandardSimple;
  return out;
}

namespace {

// True when every byte is an ASCII control other than tab, line feed and carriage return. Bytes
// from 0x80 up are not controls here, so any text with a non-ASCII character gives false, as does
// empty text.
bool is_control_text(std::string_view text) {
  if (text.empty()) return false;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (!((c < 0x20 && c != 9 && c != 10 && c != 13) || c == 0x7F)) return false;
  }
  return true;
}

void append_utf8(std::string& out, UChar32 c) {
  char buf[4];
  std::int32_t n = 0;
  UBool error = false;
  // Surrogates and values past U+10FFFF set `error`, and then nothing is appended, which keeps the
  // output valid UTF-8.
  U8_APPEND(buf, n, 4, c, error);
  if (!error) out.append(buf, static_cast<std::size_t>(n));
}

}  // namespace

std::string decode_string(const tounicode::ToUnicodeCMap& map, std::string_view bytes) {
  const bool one = map.code_byte_length == 1;
  std::string out;
  // `fallbacks` counts codes the map could not turn into text, and `bad` those among them that
  // mapped to control characters. Taking `bad` off at the end means control characters show as
  // replacement marks but do not get the string thrown away.
  std::size_t codes = 0, fallbacks = 0, bad = 0;
  const std::size_t step = one ? 1 : 2;
  // With two-byte codes an odd last byte is dropped.
  for (std::size_t i = 0; i + step <= bytes.size(); i += step) {
    const auto code = static_cast<std::uint16_t>(one ? static_cast<unsigned char>(bytes[i])
                                                     : (static_cast<unsigned char>(bytes[i]) << 8) |
                                                           static_cast<unsigned char>(bytes[i + 1]));
    ++codes;
    const auto text = map.lookup(code);
    if (text && is_control_text(*text)) {
      out += "\xEF\xBF\xBD";
      ++fallbacks;
      ++bad;
    } else if (!text || text->find("\xEF\xBF\xBD") != std::string::npos) {
      ++fallbacks;
      if (one) {
        // An unmapped one-byte code stands for the character of the same number. Codes below 0x20
        // leave no trace in the text but still count as fallbacks.
        if (code >= 0x20) append_utf8(out, code);
      } else if (map.identity_fallback) {
        // Under identity fallback the code is taken as the Unicode value, except for values that
        // are no printable text: controls other than tab and line feed, 0x7F to 0x9F, and lone
        // surrogates.
        if (code == 9 || code == 10 ||
            (code >= 0x20 && !(code >= 0x7F && code <= 0x9F) && !U16_IS_SURROGATE(code)))
          append_utf8(out, code);
      } else if (const auto it = map.inferred_map.find(code); it != map.inferred_map.end()) {
        // An inferred mapping counts as a mapping, so the increment above is taken back.
        --fallbacks;
        append_utf8(out, static_cast<UChar32>(it->second));
      } else {
        out += "\xEF\xBF\xBD";
      }
    } else {
      out += *text;
    }
  }
  // The half is rounded down: of five codes, two fallbacks keep the text and three discard it. A
  // single code that fell back gives 0 as the half and so an empty result.
  if (codes > 0 && fallbacks - bad > codes / 2) return {};
  return out;
}

// Judges in two steps. The counts must first look like outlined text, then the shown strings are
// decoded to see whether the page has real words after all. The second step walks the content
// again and is run only when the first one holds.
bool check_vector_text(const object::Document&, const Object& page, std::uint32_t outline_ops,
                       std::uint32_t text_ops, std::uint32_t alphanum, std::uint32_t outline_glyphs,
                       bool* outlined) {
  const std::uint64_t scaled =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(text_ops) * 200, UINT32_MAX);
  // Ten text operations scale to 2000, so more than 2000 outline operations are needed. `alphanum`
  // is the number of different letters and digits shown, so 30 of them already speak for live
  // text.
  if (outline_ops < 1000 || scaled >= outline_ops || alphanum >= 30) return false;
  // A font is usually shown many times on a page; the cache parses its ToUnicode map once. Fonts
  // without an object id have no key and are mapped anew for each string.
  std::map<ObjectId, std::shared_ptr<const FontTextMap>> cache;
  // Letters that the fonts decode in words of three letters or more (the
  // pieces of a kerned array run on into one another).
  std::uint64_t letters = 0;
  std::uint32_t run = 0;
  const auto take = [&](UChar32 c) {
    if (!u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) {
      run = 0;
    } else if (++run >= 3) {
      // The third letter in a row brings in the two before it, and later ones add one each: a
      // five-letter word counts 3 + 1 + 1 = 5, and a two-letter one counts 0.
      letters += run == 3 ? 3 : 1;
    }
  };
  const bool read =
      walk_shown_text(page, kVectorContentLimit, [&](const Object& font, std::string_view bytes) {
        std::shared_ptr<const FontTextMap> map;
        if (const auto id = font.reference()) {
          if (!font.is_dictionary()) return;
          auto it = cache.find(*id);
          if (it == cache.end()) it = cache.emplace(*id, font_text_map(font)).first;
          map = it->second;
        } else if (font.is_dictionary()) {
          map = font_text_map(font);
        } else {
          return;
        }
        if (map->kind == FontTextMap::StandardSimple) {
          // Bytes are taken as code points directly, without looking at the font's encoding. That
          // is enough for counting letters, which is all this text is used for.
          for (const char b : bytes) take(static_cast<unsigned char>(b));
        } else if (map->kind == FontTextMap::Mapped) {
          const std::string text = decode_string(map->map, bytes);
          for (std::int32_t i = 0; i < static_cast<std::int32_t>(text.size());) {
            UChar32 c = 0;
            U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
            // Ill-formed bytes give a negative value and are passed over without ending the word.
            // A replacement mark is not alphabetic, so it does end one.
            if (c >= 0) take(c);
          }
        }
      });
  // If the walk fails, the letter count cannot be relied on and the operation counts alone decide.
  if (!read) return true;
  // Text that decodes, in any font, wins over outlines drawn around it,
  // however many: a chart's markers, a gradient's bands. A page whose shown
  // text reads as next to no words (a page number, a label) is vector text.
  if (letters < kReadableVectorPageLetters) return true;
  // Outlines in rows of letters that outnumber the letters shown are text
  // too (a folio or an imprint left live beside outlined text): the words
  // are read and the outlines wait for OCR.
  if (outlined && outline_glyphs >= kOutlinedRowGlyphs && outline_glyphs > letters * 2) *outlined = true;
  // With 50 glyphs in rows, 20 letters set the flag, as 50 is above 40; 30 letters do not, as 50
  // is below 60. The answer is false in both cases, so the live words are kept.
  return false;
}

// Fills a page's evidence in dependent steps. Executed and hidden text operations come from the
// content scan alone, while text, path, outline and image counts also take in the forms walked
// through the resources. `shown` gathers bytes from both, so it is read only after the walks.
PageEvidence scan_page_resources(const object::Document& document, ObjectId page_id, ContentBudget& budget) {
  PageEvidence e;
  const Object page = document.object(page_id);
  ShownBytes shown;
  FontNames font_names;
  const ContentScan scan = scan_page_content(document, page, shown, font_names, budget);
  e.executed_text_ops = scan.executed_text_ops;
  e.hidden_text_ops = scan.hidden_text_ops;
  e.form_bytes = scan.form_bytes;
  e.form_bytes_exceeded = scan.form_bytes_exceeded;
  e.operators = scan.page_operators;
  // The extractor reads the same content under the same limits.
  if (scan.content_over_limit) {
    e.limit = LimitHit{0, kContentBytesLimit,
                       fmt::format("content stream exceeds {} decompressed bytes", kPageContentLimit)};
  } else if (scan.content_over_document) {
    e.limit = LimitHit{
        0, kContentBytesLimit,
        fmt::format("the document's content streams exceed {} decompressed bytes", kDocumentContentBytes)};
    e.limit->document_wide = true;
  } else if (scan.page_operators > extractor::kMaxOperations) {
    e.limit = LimitHit{0, kOperationsLimit,
                       fmt::format("content stream exceeds {} operations", extractor::kMaxOperations)};
  }
  ScanCounters counters = scan.counters;

  const double area = scan.page_box.width() * scan.page_box.height();
  // The page is divided into 4096 equal cells, so 2048 covered cells make half of it and meet the
  // test for a covering image. The summed image area, when it is a number, can only lower the
  // estimate.
  double covered = scan.covered_cells() * (area / 4096);
  if (!std::isnan(scan.image_area)) covered = std::min(covered, scan.image_area);
  e.covering_image = covered >= area * 0.5;
  e.text_under_image = hidden_text_layer(scan) && e.covering_image;

  const ResourceList resources = page_resources(page);
  std::set<ObjectId> used_fonts;
  std::map<ObjectId, FontSummary> summaries;
  for (const std::string& name : font_names) {
    // The first dictionary in the list that gives an id for the name wins; later ones are not
    // asked.
    for (const Object& r : resources) {
      if (const auto id = font_in_resources(r, name)) {
        used_fonts.insert(*id);
        break;
      }
    }
  }
  // Shared by all resource dictionaries of the page, so a form listed in two of them adds its
  // operations once.
  std::set<ObjectId> forms_seen;
  for (const Object& r : resources) {
    collect_font_summaries(r, summaries);
    counters += walk_form_xobjects(r, forms_seen, shown, used_fonts, summaries, budget);
  }

  ImageWalk images;
  // This has to be a set of its own: the walk above has already put the same ids in forms_seen,
  // and with that set the images would be taken as visited and skipped.
  std::set<ObjectId> images_seen;
  const Object own = page.get("/Resources");
  if (own.is_dictionary()) {
    walk_image_xobjects(own, images, images_seen);
    // Tiling patterns are streams with resources of their own and can hold the page's image.
    // Shading patterns are plain dictionaries and are skipped by the stream test.
    const Object patterns = own.get("/Pattern");
    if (patterns.is_dictionary()) {
      for (const std::string& key : patterns.keys()) {
        const Object p = patterns.get(key);
        const auto id = p.reference();
        if (!id || !images_seen.insert(*id).second || !p.is_stream()) continue;
        const Object pr = p.get("/Resources");
        if (pr.is_dictionary()) walk_image_xobjects(pr, images, images_seen);
      }
    }
  }
  e.image_area = images.area;
  // Five images of 700 by 600 pixels have 420,000 each, none large by itself, but together they
  // reach 2,100,000 and make a template page.
  e.template_page = images.large_image || images.area >= 2'000'000;
  e.unique_chars = static_cast<std::uint32_t>(shown.count());
  // This tests the raw bytes shown, not decoded text, so a two-byte code counts by each of its
  // bytes. The result is at most 62.
  for (int c = 0; c < 256; ++c)
    if (shown.test(c) && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
      ++e.alphanum;
  e.image_count = counters.image_count;
  e.text_ops = counters.text_ops;
  e.path_ops = counters.path_ops;
  e.outline_ops = counters.outline_ops;
  e.outline_glyphs = glyphs_in_rows(scan.outline_glyphs);
  e.font_changes = counters.font_changes;
  e.images = scan.image_shown || images.has_image || e.image_count != 0;
  // Takes the merged counts, so it must come after the assignments above.
  e.vector_text = check_vector_text(document, page, e.outline_ops, e.text_ops, e.alphanum, e.outline_glyphs,
                                    &e.outlined_text);

  // Without text operations the font flags stay false: fonts that show nothing are no reason for
  // OCR.
  if (e.text_ops != 0) {
    bool undecodable_composite = false, decodable_other = false, any = false, all_type3 = true;
    for (const ObjectId& id : used_fonts) {
      const auto it = summaries.find(id);
      if (it == summaries.end()) continue;
      const FontSummary& f = it->second;
      any = true;
      const bool type0 = f.subtype == "Type0";
      const bool identity = f.encoding == "Identity-H" || f.encoding == "Identity-V";
      const bool cid_ok = type0 && cid_font_is_decodable(f.dict);
      if (type0 && identity && !f.has_tounicode && !cid_ok) undecodable_composite = true;
      if (decodable_elsewhere(f)) decodable_other = true;
      if (!(f.subtype == "Type3" && !f.has_tounicode)) all_type3 = false;
      if (f.has_tounicode || f.subtype == "TrueType" || f.subtype == "MMType1" || f.subtype == "Type1" ||
          cid_ok)
        e.decodable_fonts = true;
    }
    // One readable font among those used is enough to clear the page. Despite the name, Identity-V
    // fonts count here too.
    e.identity_h_no_tounicode = undecodable_composite && !decodable_other;
    // `any` is needed because all_type3 starts out true and would stay so on a page with no known
    // fonts.
    e.type3_only = any && all_type3;
  }
  return e;
}

namespace {

// A page with images needs more text operations to count as text: a scan
// can carry a few stamped words. A scan's image covers the page, though; a
// paragraph set beside pictures in decodable fonts is text like any other.
bool scan_bar(const PageEvidence& e) {
  return (e.images || e.image_count != 0) && (e.covering_image || !e.decodable_fonts);
}

void page_diagnostic(std::uint32_t p, const PageEvidence& e) {
  const auto b = [](bool v) { return v ? "true" : "false"; };
  debug(fmt::format(
      "page {}: text_ops={} executed_text_ops={} hidden_text_ops={} images={} image_count={} "
      "template={} covering_image={} form_bytes={} form_bytes_exceeded={} unique_chars={} "
      "alphanum={} path_ops={} outline_ops={} outline_glyphs={} vector_text={} image_area={} "
      "identity_h_no_tounicode={} type3_only={} font_changes={} decodable_fonts={}",
      p, e.text_ops, e.executed_text_ops, e.hidden_text_ops, b(e.images), e.image_count, b(e.template_page),
      b(e.covering_image), e.form_bytes, b(e.form_bytes_exceeded), e.unique_chars, e.alphanum, e.path_ops,
      e.outline_ops, e.outline_glyphs, b(e.vector_text), e.image_area, b(e.identity_h_no_tounicode),
      b(e.type3_only), e.font_changes, b(e.decodable_fonts)));
}

void budget_diagnostic(std::uint32_t p, std::uint64_t bytes) {
  debug(fmt::format(
      "page {}: form content past the scan's byte budget after {} bytes; the rest went unread and "
      "the page keeps its classification",
      p, bytes));
}

void read_info(const object::Document& document, DetectionResult& r) {
  const Object info = document.trailer().get("/Info");
  if (!info.is_dictionary()) return;
  const auto text = [&](std::string_view key) -> std::optional<std::string> {
    // An entry that is missing or not a string leaves its field empty; the other fields are still
    // read.
    const Object v = info.get(key);
    if (!v.is_string()) return std::nullopt;
    return decode_text_string(v.string_bytes());
  };
  r.title = text("/Title");
  r.author = text("/Author");
  r.subject = text("/Subject");
  r.keywords = text("/Keywords");
  r.creator = text("/Creator");
  r.producer = text("/Producer");
  r.creation_date = text("/CreationDate");
  r.modification_date = text("/ModDate");
}

}  // namespace

// Scans one page against a fresh budget, so nothing decoded for other pages counts against it.
PageEvidence scan_page_resources(const object::Document& document, ObjectId page_id) {
  ContentBudget budget;
  return scan_page_resources(document, page_id, budget);
}

// Works in stages whose order matters: a first pass over the selected pages, the verdict from that
// pass, the OCR list for a mixed document, the font checks on the remaining pages, and last the
// reasons. pages_scanned and text_pages cover the first pass only, so the ratios are not changed
// by pages examined later.
DetectionResult detect_pdf_type(const object::Document& document, std::uint32_t page_count,
                                const DetectorOptions& options) {
  DetectionResult r;
  r.page_count = page_count;
  const bool logging = ostrel::base::log_enabled();
  const std::vector<ObjectId> tree = document.pages();
  // The loops run over the pages found in the tree, where page p is tree[p - 1]. The caller's
  // page_count is only reported.
  const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(tree.size(), UINT32_MAX));
  const std::uint32_t v = options.min_text_ops;
  std::map<std::uint32_t, PageEvidence> evidence;
  std::uint32_t over_budget = 0;
  std::uint64_t spent = 0;  // the document's budget, as the extractor counts it
  ContentBudget content;    // and its decoded content
  // Returns the evidence for page p, scanning it on first request. The references it hands out
  // stay valid while more pages are added, since std::map does not move its elements; a vector
  // would break callers that still hold one.
  const auto examine = [&](std::uint32_t p) -> const PageEvidence& {
    auto it = evidence.find(p);
    if (it == evidence.end()) {
      PageEvidence found;
      // The page that crosses the limit is still scanned in full. Pages first asked for after it
      // get empty evidence with only the limit set, so the order in which pages are examined
      // affects the result.
      if (spent > extractor::kMaxDocumentOperations) {
        found.limit =
            LimitHit{0, kDocumentOperationsLimit,
                     fmt::format("the document exceeds {} operations", extractor::kMaxDocumentOperations)};
      } else {
        found = scan_page_resources(document, tree[p - 1], content);
        spent += found.operators;
      }
      it = evidence.emplace(p, std::move(found)).first;
      // Being inside the first-request branch, this reports a page's limit once however often the
      // page is asked for.
      if (it->second.limit) {
        LimitHit hit = *it->second.limit;
        hit.page = p;
        hit.detail = fmt::format("page {}: {}", p, hit.detail);
        r.limit_hits.push_back(std::move(hit));
      }
    }
    return it->second;
  };

  // First pass.
  std::uint32_t scan_like = 0, image_pages = 0, vector_pages = 0;
  std::uint64_t text_total = 0;
  const bool until_scanned = std::holds_alternative<DetectionScan::Full>(options.scan.value);
  for (const std::uint32_t p : select_pages(options.scan, n)) {
    const PageEvidence& e = examine(p);
    if (logging) page_diagnostic(p, e);
    if (e.form_bytes_exceeded) {
      ++over_budget;
      if (logging) budget_diagnostic(p, e.form_bytes);
    }
    // With 12 images, three text operations make the page image-heavy, as 12 is above 9; four do
    // not, as 12 is not above 12.
    const bool many_images = e.image_count >= 11 && e.image_count > 3ull * e.text_ops;
    const std::uint32_t threshold = scan_bar(e) ? std::max(v, 10u) : v;
    if (!many_images && e.text_ops >= threshold && e.unique_chars >= 5 && !e.vector_text && !e.type3_only &&
        !e.text_under_image)
      ++r.text_pages;
    // A template page with few different letters counts as a scan below 10 text operations if its
    // fonts decode, and below 50 if they do not, since text that cannot be read says less against
    // a scan.
    if (e.text_under_image || (e.template_page && e.alphanum < 10 && e.image_count < 2 &&
                               e.text_ops < (e.decodable_fonts ? 10u : 50u)))
      ++scan_like;
    if (e.images) ++image_pages;
    if (e.vector_text) ++vector_pages;
    text_total += e.text_ops;
    ++r.pages_scanned;
    // The break comes after the counting, so the page that ends a Full scan is part of the ratios.
    // The pages after it have no evidence yet.
    if (until_scanned && (e.template_page || e.images) &&
        (many_images || e.text_ops < v || e.unique_chars < 5 || e.text_under_image))
      break;
  }

  // Verdict.
  const std::uint32_t w = r.pages_scanned, t = r.text_pages;
  const float text_ratio = w == 0 ? 0.f : static_cast<float>(t) / static_cast<float>(w);
  const float scan_ratio = w == 0 ? 0.f : static_cast<float>(scan_like) / static_cast<float>(w);
  const float ratio = options.text_page_ratio;
  const auto all_pages = [&] {
    r.pages_needing_ocr.clear();
    for (std::uint32_t p = 1; p <= n; ++p) r.pages_needing_ocr.push_back(p);
  };
  const auto text_outcome = [&](float confidence) {
    r.pdf_type = PdfType::TextBased;
    r.confidence = confidence;
    r.ocr_recommended = false;
    if (w <= 2) return;
    std::uint32_t dense = 0;
    // At this point the map holds just the first pass, which is why the count can be set against
    // `w`. A page with 1500 text operations and 200 font changes is dense, at about 0.13; with 300
    // changes it is not, at 0.2.
    for (const auto& [p, e] : evidence) {
      if (e.text_ops >= 1500 && e.font_changes >= 50 &&
          static_cast<float>(e.font_changes) / static_cast<float>(e.text_ops) < 0.15f)
        ++dense;
    }
    if (static_cast<float>(dense) / static_cast<float>(w) >= 0.5f) {
      if (logging)
        debug(
            fmt::format("newspaper layout detected: {}/{} pages with high text_ops + font_changes → OCR "
                        "recommended",
                        dense, w));
      // Only the recommendation changes: the type stays TextBased and no page is added to the OCR
      // list.
      r.ocr_recommended = true;
    }
  };
  bool mixed = false;
  if (scan_like > 0 && t > 0) {
    // This case comes before the ratio test, so a single scan-like page beside text pages makes
    // the document mixed. If one page in four is scan-like, the confidence is 0.5 + 0.3 * 0.75 =
    // 0.725.
    r.confidence = 0.5f + 0.3f * (1.f - scan_ratio);
    mixed = true;
  } else if (text_ratio >= ratio) {
    text_outcome(text_ratio);
  } else if (t == 0 && (image_pages > 0 || vector_pages > 0)) {
    // No page passed as text. Stray text operations or outlined text mean the pages were composed,
    // hence ImageBased; images with no text at all mean Scanned.
    if (text_total > 0 || vector_pages > 0) {
      r.pdf_type = PdfType::ImageBased;
      r.confidence = 0.8f;
    } else {
      r.pdf_type = PdfType::Scanned;
      r.confidence = 0.95f;
    }
    r.ocr_recommended = true;
    all_pages();
  } else if (t > 0 && (image_pages > 0 || vector_pages > 0)) {
    r.confidence = 0.7f;
    mixed = true;
  } else if (text_total == 0) {
    // Neither text nor images nor outlined text turned up on the pages scanned.
    r.pdf_type = PdfType::Scanned;
    r.confidence = 0.9f;
    r.ocr_recommended = true;
    all_pages();
  } else {
    // Some text was shown, but too few pages passed as text and no image or outlined text explains
    // it. The confidence is held at 0.5 or more.
    text_outcome(std::max(text_ratio, 0.5f));
  }

  if (mixed) {
    r.pdf_type = PdfType::Mixed;
    r.ocr_recommended = true;
    for (std::uint32_t p = 1; p <= n; ++p) {
      // The first pass may have stopped early or looked at a sample; this examines the rest so
      // that each page is judged by itself.
      const PageEvidence& e = examine(p);
      const bool needs = e.vector_text || e.text_under_image ||
                         (e.template_page && e.image_count < 2 && e.text_ops < 50 && e.alphanum < 10 &&
                          (!e.decodable_fonts || e.text_ops < 10)) ||
                         (e.template_page && scan_bar(e) && e.text_ops < std::max(v, 10u)) ||
                         (e.text_ops < v && e.images);
      if (needs) r.pages_needing_ocr.push_back(p);
    }
  }

  // Pages whose fonts cannot be decoded, whatever the verdict.
  std::set<std::uint32_t> listed(r.pages_needing_ocr.begin(), r.pages_needing_ocr.end());
  for (const auto& [p, e] : evidence)
    if ((e.identity_h_no_tounicode || e.type3_only) && listed.insert(p).second)
      r.pages_needing_ocr.push_back(p);
  // When all pages are listed already, the scans are spared. Otherwise each page ends up either
  // listed or with evidence, which the loop after this one relies on.
  if (r.pages_needing_ocr.size() < n && n > 0) {
    for (std::uint32_t p = 1; p <= n; ++p) {
      if (evidence.contains(p) || listed.contains(p)) continue;
      const PageEvidence& e = examine(p);
      if ((e.identity_h_no_tounicode || e.type3_only) && listed.insert(p).second)
        r.pages_needing_ocr.push_back(p);
    }
  }
  // Runs once `listed` is final. A page that goes to OCR as a whole needs no separate note about
  // outlines or hidden text.
  for (const auto& [p, e] : evidence) {
    if (e.outlined_text && !listed.contains(p)) r.pages_with_outlined_text.push_back(p);
    if (e.hidden_text_ops > 0 && e.covering_image && !e.text_under_image && !listed.contains(p))
      r.pages_with_hidden_text.push_back(p);
  }
  // The font checks appended their pages behind those from the verdict, so the list may be out of
  // page order.
  std::sort(r.pages_needing_ocr.begin(), r.pages_needing_ocr.end());
  r.pages_needing_ocr.erase(std::unique(r.pages_needing_ocr.begin(), r.pages_needing_ocr.end()),
                            r.pages_needing_ocr.end());

  // Reasons.
  for (const std::uint32_t p : r.pages_needing_ocr) {
    if (const auto it = evidence.find(p); it != evidence.end()) {
      const PageEvidence& e = it->second;
      if (e.text_under_image) add_page_flag(r.page_flags, p, "invisible_text_layer");
      if (e.identity_h_no_tounicode || e.type3_only) add_page_flag(r.page_flags, p, "suspected_garbled_text");
      if (e.vector_text) add_page_flag(r.page_flags, p, "vector_text");
      // The general reasons are used only if no specific one was given; the specific ones can
      // stand together on a page.
      if (!r.page_flags.contains(p)) {
        const bool scanned = (e.text_ops != 0 && e.unique_chars != 0) || e.images || e.template_page;
        add_page_flag(r.page_flags, p, scanned ? "scanned" : "no_text");
      }
      continue;
    }
    // Reached by pages that were listed wholesale after the first pass had stopped before them.
    // Only their content is scanned, to tell an invisible text layer from a plain scan; the
    // coverage test must stay in step with the one in scan_page_resources.
    ShownBytes shown;
    FontNames names;
    const ContentScan scan = scan_page_content(document, document.object(tree[p - 1]), shown, names, content);
    const double area = scan.page_box.width() * scan.page_box.height();
    double covered = scan.covered_cells() * (area / 4096);
    if (!std::isnan(scan.image_area)) covered = std::min(covered, scan.image_area);
    const bool invisible = hidden_text_layer(scan) && covered >= area * 0.5;
    add_page_flag(r.page_flags, p, invisible ? "invisible_text_layer" : "scanned");
    if (scan.form_bytes_exceeded) {
      ++over_budget;
      if (logging) budget_diagnostic(p, scan.form_bytes);
    }
  }

  read_info(document, r);
  if (over_budget > 0 && logging)
    debug(fmt::format(
        "{} page(s) ran past the scan's byte budget for form content; their evidence is incomplete "
        "and their classification unchanged",
        over_budget));
  return r;
}

// Takes the result by value so its strings and lists can be moved out. The OCR recommendation and
// the page counts are not carried over.
Detection to_detection(DetectionResult r) {
  Detection d;
  d.pdf_type = r.pdf_type;
  d.confidence = r.confidence;
  d.title = std::move(r.title);
  d.author = std::move(r.author);
  d.subject = std::move(r.subject);
  d.keywords = std::move(r.keywords);
  d.creator = std::move(r.creator);
  d.producer = std::move(r.producer);
  d.creation_date = std::move(r.creation_date);
  d.modification_date = std::move(r.modification_date);
  d.pages_needing_ocr = std::move(r.pages_needing_ocr);
  d.pages_with_outlined_text = std::move(r.pages_with_outlined_text);
  d.pages_with_hidden_text = std::move(r.pages_with_hidden_text);
  d.flags = std::move(r.page_flags);
  d.limit_hits = std::move(r.limit_hits);
  return d;
}

PageScan to_page_scan(const PageEvidence& e) {
  PageScan s;
  s.text_ops = e.text_ops;
  s.images = e.image_count;
  s.letters_digits = e.alphanum;
  s.template_page = e.template_page;
  s.decodable_fonts = e.decodable_fonts;
  s.invisible_text_layer = e.text_under_image;
  s.vector_text = e.vector_text;
  // The same test as for pages_with_hidden_text but without regard to the OCR list, so it can be
  // true for a page that detect_pdf_type leaves out there.
  s.hidden_text_left_out = e.hidden_text_ops > 0 && e.covering_image && !e.text_under_image;
  return s;
}

}  // namespace pagesift::detector
