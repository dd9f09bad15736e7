/*
 * Turns family names and wanted characters into loaded font faces whose coverage is known. A
 * system lookup names a font file, face_from_system_font reads and parses it and records which
 * wanted characters it draws, and load_class_faces gathers such faces until no character is left
 * uncovered. The math font search shares that loading step but leaves the verdict to a check
 * passed in by the caller. Faces that were found can be reduced to a digest, whose mutex-guarded
 * cache is shared between calls.
 */
#include "fonts/system_fonts.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>

#include "fontsource/fontsource.h"
#include "ostrel_markdown/sha256.h"
#include "platform_math/mathml_layout.h"

namespace ostrel::headless::fonts {
namespace sys = ostrel::platform::fonts;
namespace {

// Folds ASCII letters only and ignores the locale, so "ARIAL" matches "arial" while the bytes of
// "É" and "é" stay different.
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_folded(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

Bytes read_file(const std::string& path) {
  // Opening at the end makes tellg the file size; a failed tellg gives -1, which the range check
  // below turns into null.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return nullptr;
  const std::streamoff size = in.tellg();
  // A font file beyond this is not a font the renderer can use.
  if (size <= 0 || size > (std::streamoff{1} << 30)) return nullptr;
  auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes->data()), size)) return nullptr;
  return bytes;
}

// Loads the file behind a system font and picks the face in it that the system meant. The result
// carries coverage for code_points alone, so face_covers on it says nothing about characters that
// were not asked for; callers that pass an empty list want just the family or the bytes.
std::optional<FontFace> face_from_system_font(const sys::SystemFont& font,
                                              const std::vector<char32_t>& code_points) {
  auto parsed = parse_font_file(read_file(font.file));
  if (!parsed) return std::nullopt;
  const FaceEntry* chosen = nullptr;
  // The PostScript name goes first because it identifies a face inside a collection by itself; the
  // index is the second try, for a font without that name or a file where no face bears it.
  if (font.postscript_name)
    for (const FaceEntry& e : parsed->faces)
      if (e.postscript_name == font.postscript_name) {
        chosen = &e;
        break;
      }
  if (!chosen)
    for (const FaceEntry& e : parsed->faces)
      if (e.index == font.index) {
        chosen = &e;
        break;
      }
  if (!chosen) return std::nullopt;
  FontFace face;
  // chosen points into parsed, so index and family are copied out before parsed is moved into the
  // shared file. The index comes from the parsed entry, which may differ from font.index after a
  // match by name.
  face.index = chosen->index;
  face.family = chosen->family;
  face.path = font.file;
  auto file = std::make_shared<const FontFileFaces>(std::move(*parsed));
  auto coverage = build_face_coverage(*file, face.index, code_points);
  if (!coverage) return std::nullopt;
  face.coverage = std::move(*coverage);
  face.file = std::move(file);
  return face;
}

bool any_glyph(const sys::SystemFont& font, const std::vector<char32_t>& code_points) {
  return std::any_of(code_points.begin(), code_points.end(),
                     [&](char32_t c) { return sys::has_glyph(font, c); });
}

// Returns a reference into choice, which load_class_faces keeps as a string_view, so choice must
// outlive the use. Mono leaves the switch and shares the final return, which also gives the
// function a value on every path.
const std::string& family_of(const FontChoice& choice, FamilyClass cls, bool fallback) {
  switch (cls) {
    case FamilyClass::Sans:
      return fallback ? choice.sans_fallback : choice.sans;
    case FamilyClass::Serif:
      return fallback ? choice.serif_fallback : choice.serif;
    case FamilyClass::Mono:
      break;
  }
  return fallback ? choice.mono_fallback : choice.mono;
}

}  // namespace

// Returns the spelling held in families, not the one asked for: "arial" against a list with
// "Arial" gives "Arial". Empty names, names with a leading dot and the two listed names are
// refused even when families contains them.
std::optional<std::string> find_system_family(std::string_view name,
                                              const std::vector<std::string>& families) {
  if (name.empty() || name.front() == '.' || equal_folded(name, "zed plex sans") ||
      equal_folded(name, "zed plex mono"))
    return std::nullopt;
  for (const std::string& family : families)
    if (equal_folded(family, name)) return family;
  return std::nullopt;
}

// The roles are swapped in the lookup: each system family is the name and wanted is the list. The
// result therefore keeps the system's order and spelling, and system families that
// find_system_family refuses drop out.
std::vector<std::string> filter_known_families(const std::vector<std::string>& system_families,
                                               const std::vector<std::string>& wanted) {
  std::vector<std::string> kept;
  for (const std::string& family : system_families)
    if (find_system_family(family, wanted)) kept.push_back(family);  // the system's own form
  return kept;
}

// Asks the system for the generic name, then reads the real family out of the matched file. That
// family counts only if it is also in families; otherwise the caller's fallback comes back
// unchanged.
std::string resolve_generic_family(std::string_view generic, const std::vector<std::string>& families,
                                   std::string_view fallback) {
  if (families.empty()) return std::string(fallback);  // nothing could be found
  auto match = sys::best_match(generic);
  if (!match) return std::string(fallback);
  auto face = face_from_system_font(*match, {});
  if (!face || !face->family) return std::string(fallback);
  return find_system_family(*face->family, families).value_or(std::string(fallback));
}

std::vector<std::string_view> cjk_candidates(uint8_t preference) {
  using List = std::vector<std::string_view>;
  const List sc = {"PingFang SC", "Hiragino Sans GB", "Noto Sans CJK SC", "Source Han Sans SC"};
  const List tc = {"PingFang TC", "Noto Sans CJK TC", "Source Han Sans TC"};
  const List jp = {"Hiragino Sans", "Hiragino Kaku Gothic ProN", "Noto Sans CJK JP", "Source Han Sans JP"};
  const List kr = {"Apple SD Gothic Neo", "Noto Sans CJK KR", "Source Han Sans KR"};
  std::vector<const List*> order;
  switch (preference) {
    case 2:
      order = {&tc, &sc, &jp, &kr};
      break;
    case 3:
      order = {&jp, &tc, &sc, &kr};
      break;
    case 4:
      order = {&kr, &sc, &tc, &jp};
      break;
    default:
      order = {&sc, &tc, &jp, &kr};
      break;
  }
  List out;
  // Takes the first name of each script's list, then the second of each, so every script gets its
  // best candidate early. With the default order this starts PingFang SC, PingFang TC, Hiragino
  // Sans, Apple SD Gothic Neo, Hiragino Sans GB. The bound 4 is the length of the longest list; a
  // longer list would be cut off.
  for (size_t position = 0; position < 4; ++position)
    for (const List* list : order)
      if (position < list->size()) out.push_back((*list)[position]);
  return out;
}

// A face is a duplicate if it has the same index in a file with equal bytes, even under another
// path, or if a held face has the same family. The second rule keeps one face per family, the
// earliest. A face without a family is compared by bytes alone.
void push_unique_face(std::vector<FontFace>& list, FontFace face) {
  for (const FontFace& held : list) {
    if (held.index == face.index && held.file && face.file && *held.file->bytes == *face.file->bytes) return;
    if (face.family && held.family == face.family) return;
  }
  list.push_back(std::move(face));
}

std::vector<char32_t> uncovered_code_points(const std::vector<FontFace>& list,
                                            const std::vector<char32_t>& wanted) {
  std::vector<char32_t> out;
  for (char32_t c : wanted)
    if (std::none_of(list.begin(), list.end(), [&](const FontFace& f) { return face_covers(f.coverage, c); }))
      out.push_back(c);
  return out;
}

// Builds the list in order of preference: chosen family, fallback family, CJK candidates, symbol
// face, then the installed fonts. An empty code_points still needs one face, so success means a
// list that is not empty and covers every wanted character.
std::expected<std::vector<FontFace>, FontLoadError> load_class_faces(
    const FontChoice& choice, FamilyClass cls, const std::vector<char32_t>& code_points) {
  std::vector<FontFace> list;
  const std::string& name = family_of(choice, cls, false);
  const std::string& fallback = family_of(choice, cls, true);
  std::vector<std::string_view> names = {name};
  if (!equal_folded(name, fallback)) names.push_back(fallback);
  for (std::string_view family : names)
    if (auto font = sys::best_match(family))
      if (auto face = face_from_system_font(*font, code_points)) push_unique_face(list, std::move(*face));

  // Refreshes missing as a side effect, and the glyph checks in both loops rely on that, so done
  // must run before any_glyph in each round.
  const auto done = [&](std::vector<char32_t>& missing) {
    missing = uncovered_code_points(list, code_points);
    return !list.empty() && missing.empty();
  };
  std::vector<char32_t> missing;
  bool finished = false;
  // After the CJK families, the monochrome symbol face for emoji and
  // dingbats, ahead of whatever else has them (colour emoji faces do not draw).
  std::vector<std::string_view> candidates = cjk_candidates(choice.cjk_preference);
  candidates.push_back("Symbola");
  for (std::string_view candidate : candidates) {
    if ((finished = done(missing))) break;
    auto font = sys::best_match(candidate);
    if (!font) continue;
    // Skips a font that adds nothing before its file is read and parsed. While the list is empty
    // any font is taken, since some face is needed even if it draws none of the characters.
    if (!list.empty() && !any_glyph(*font, missing)) continue;
    if (auto face = face_from_system_font(*font, code_points)) push_unique_face(list, std::move(*face));
  }
  // The loop tests at the top of a round, so the last candidate may have completed the coverage
  // unnoticed; done is asked once more before the full font list is fetched.
  if (!finished && !done(missing)) {
    auto fonts = sys::all_fonts();
    if (!fonts) return std::unexpected(FontLoadError{FontLoadErrorKind::FontListUnavailable, {}});
    for (const sys::SystemFont& font : *fonts) {
      if (done(missing)) break;
      if (!list.empty() && !any_glyph(font, missing)) continue;
      if (auto face = face_from_system_font(font, code_points)) push_unique_face(list, std::move(*face));
    }
  }
  if (list.empty()) return std::unexpected(FontLoadError{FontLoadErrorKind::NoFace, {}});
  missing = uncovered_code_points(list, code_points);
  if (!missing.empty())
    return std::unexpected(FontLoadError{FontLoadErrorKind::Uncovered, std::move(missing)});
  return list;
}

// The first class that fails decides the error and no partial lists are returned. A class with no
// wanted characters is still searched and can fail with NoFace.
std::expected<FaceLists, FontLoadError> load_document_faces(const FontChoice& choice,
                                                            const std::vector<char32_t>& sans,
                                                            const std::vector<char32_t>& serif,
                                                            const std::vector<char32_t>& mono) {
  FaceLists lists;
  auto s = load_class_faces(choice, FamilyClass::Sans, sans);
  if (!s) return std::unexpected(s.error());
  auto r = load_class_faces(choice, FamilyClass::Serif, serif);
  if (!r) return std::unexpected(r.error());
  auto m = load_class_faces(choice, FamilyClass::Mono, mono);
  if (!m) return std::unexpected(m.error());
  lists.sans = std::move(*s);
  lists.serif = std::move(*r);
  lists.mono = std::move(*m);
  return lists;
}

// Returns the face that the check hands back, not the one passed to it. Coverage is built for no
// characters, so the check has to judge by the file and index.
std::optional<FontFace> find_math_font(const MathFontCheck& is_math_font) {
  // "STIX Two Math" first, then the preferred families, so that which math
  // font typesets does not hang on the order of the installed-font list.
  for (const char* family : platform::math::math_font_preference)
    if (auto font = sys::best_match(family))
      if (auto face = face_from_system_font(*font, {}))
        if (auto accepted = is_math_font(*face)) return accepted;
  auto fonts = sys::all_fonts();
  if (!fonts) return std::nullopt;
  for (const sys::SystemFont& font : *fonts)
    if (auto face = face_from_system_font(font, {}))
      if (auto accepted = is_math_font(*face)) return accepted;
  return std::nullopt;
}

std::array<uint8_t, 32> font_setup_digest(const std::vector<FontFace>& faces) {
  // The identity of every file in order; equal identities mean equal bytes.
  std::string identity;
  bool identified = true;
  for (const FontFace& face : faces) {
    struct stat st {};
    // A face whose file is gone, or whose size on disk differs from the bytes in memory, cannot be
    // identified by its path. The cache is then bypassed for the whole set and the digest is
    // computed from the bytes held.
    if (face.path.empty() || ::stat(face.path.c_str(), &st) != 0 || !face.file ||
        static_cast<uint64_t>(st.st_size) != face.file->bytes->size()) {
      identified = false;
      break;
    }
    // A path cannot contain a NUL, so ending it with one keeps the path from running into the
    // numbers that follow.
    identity += face.path + '\0' + std::to_string(st.st_size) + ':' + std::to_string(st.st_mtim.tv_sec) +
                '.' + std::to_string(st.st_mtim.tv_nsec) + '#' + std::to_string(face.index) + '\0';
  }
  static std::mutex mutex;
  static std::map<std::string, std::array<uint8_t, 32>> known;
  if (identified) {
    const std::lock_guard lock(mutex);
    if (auto it = known.find(identity); it != known.end()) return it->second;
  }
  // Hashing runs outside the lock, so two threads may compute the same digest at once; emplace
  // then keeps the first entry, which is equal. Paths and times are not hashed, so the same fonts
  // stored elsewhere give the same digest.
  markdown::Sha256 sha;
  for (const FontFace& face : faces) {
    if (face.file && face.file->bytes) sha.update(face.file->bytes->data(), face.file->bytes->size());
    sha.update_u32_le(face.index);
  }
  const std::array<uint8_t, 32> digest = sha.finish();
  if (identified) {
    const std::lock_guard lock(mutex);
    // Dropping everything bounds the map without tracking use: with 65 entries held, the next new
    // set empties it and becomes the sole entry.
    if (known.size() > 64) known.clear();  // a handful of font sets in practice
    known.emplace(identity, digest);
  }
  return digest;
}

}  // namespace ostrel::headless::fonts
