/*
 * Answers font queries by listing or matching through fontconfig and copying what it finds into
 * plain records. The two listing functions walk a font set, while best_match asks for a single
 * pattern and then checks its family name. font_of builds the record for both all_fonts and
 * best_match, so their fields are filled by the same rules. Fontconfig objects are released before
 * each query returns, apart from the coverage that a SystemFont shares and has_glyph reads later.
 */
#include "fontsource/fontsource.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <set>
#include <string>

namespace ostrel::platform::fonts {
namespace {

// The string from fontconfig belongs to the pattern, so it is copied before the pattern can go
// away. Past the last value of a property the answer is nullopt, which ends the loops that count n
// upwards.
std::optional<std::string> get_string(FcPattern* pattern, const char* object, int n = 0) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch || value == nullptr)
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(value));
}

std::optional<SystemFont> font_of(FcPattern* pattern) {
  auto file = get_string(pattern, FC_FILE);
  // A record without a file would identify no font; the other properties may be missing.
  if (!file) return std::nullopt;
  SystemFont font;
  font.file = *file;
  int index = 0;
  // A missing index leaves the face at 0. An index of 0x20001 is reduced to face 1.
  if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) == FcResultMatch && index > 0)
    font.index = static_cast<uint32_t>(index) & 0xFFFFu;  // the high bits name named instances
  font.postscript_name = get_string(pattern, FC_POSTSCRIPT_NAME);
  font.family = get_string(pattern, FC_FAMILY);
  // The pattern keeps ownership of this pointer. FcCharSetCopy takes a reference of its own, and
  // the deleter gives it back when the last copy of the SystemFont is gone.
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(pattern, FC_CHARSET, 0, &charset) == FcResultMatch && charset != nullptr)
    font.charset = std::shared_ptr<const void>(FcCharSetCopy(charset), [](const void* c) {
      FcCharSetDestroy(static_cast<FcCharSet*>(const_cast<void*>(c)));
    });
  return font;
}

// Folds ASCII letters only; other bytes must be identical. The size test comes first because
// std::equal takes no end for b here.
bool equal_folded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return fold(x) == fold(y);
         });
}

}  // namespace

std::optional<std::vector<std::string>> family_names() {
  // An empty pattern matches every font, and the object set limits what is returned to the family
  // property.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  // A failed listing gives nullopt, whereas a system without fonts gives an empty vector.
  if (set == nullptr) return std::nullopt;
  // The set both sorts the names and drops those shared by several fonts of a family.
  std::set<std::string> names;
  for (int i = 0; i < set->nfont; ++i)
    for (int n = 0;; ++n) {
      auto name = get_string(set->fonts[i], FC_FAMILY, n);
      if (!name) break;
      names.insert(*name);
    }
  FcFontSetDestroy(set);
  return std::vector<std::string>(names.begin(), names.end());
}

std::optional<std::vector<SystemFont>> all_fonts() {
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects =
      FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_POSTSCRIPT_NAME, FC_CHARSET, FC_VARIABLE, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  if (set == nullptr) return std::nullopt;
  std::vector<SystemFont> fonts;
  for (int i = 0; i < set->nfont; ++i) {
    int index = 0;
    // Named instances of variable fonts repeat their file's face.
    if (FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index) == FcResultMatch && (index >> 16) != 0)
      continue;
    if (auto font = font_of(set->fonts[i])) fonts.push_back(std::move(*font));
  }
  FcFontSetDestroy(set);
  // Sorting also puts equal file and index pairs side by side, which std::unique needs because it
  // removes only adjacent duplicates.
  std::stable_sort(fonts.begin(), fonts.end(), [](const SystemFont& a, const SystemFont& b) {
    return a.file != b.file ? a.file < b.file : a.index < b.index;
  });
  fonts.erase(std::unique(fonts.begin(), fonts.end(),
                          [](const SystemFont& a, const SystemFont& b) {
                            return a.file == b.file && a.index == b.index;
                          }),
              fonts.end());
  return fonts;
}

std::optional<SystemFont> best_match(std::string_view family) {
  if (family.empty()) return std::nullopt;
  // The view may not end in a null character, which c_str() guarantees.
  const std::string name(family);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
  // Both substitutions have to run before FcFontMatch: the first applies the configured rules and
  // aliases, the second fills in properties still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return std::nullopt;
  std::optional<SystemFont> font = font_of(match);
  // fontconfig always answers; a named family counts only when the match
  // carries that name. The generic names are fontconfig's own aliases.
  const bool generic = name == "sans-serif" || name == "serif" || name == "monospace";
  if (font && !generic) {
    bool named = false;
    // A font can carry several family names, and a match on any of them, in either case, is
    // enough.
    for (int n = 0; !named; ++n) {
      auto candidate = get_string(match, FC_FAMILY, n);
      if (!candidate) break;
      named = equal_folded(*candidate, name);
    }
    if (!named) font.reset();
  }
  // Released only now because the loop above still reads names from the match; font holds its own
  // copies.
  FcPatternDestroy(match);
  return font;
}

bool has_glyph(const SystemFont& font, char32_t code_point) {
  // A font whose record has no coverage reports no glyphs.
  if (!font.charset) return false;
  return FcCharSetHasChar(static_cast<const FcCharSet*>(font.charset.get()), code_point) == FcTrue;
}

}  // namespace ostrel::platform::fonts
