// Loading a math font (HarfBuzz for the MATH table and shaping, FreeType for
// outlines) and finding one among the installed fonts.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <tuple>

#include "math_font_impl.h"
#include FT_OUTLINE_H

namespace ostrel::platform::math {

// Each handle is tested because load_face can give up with only some of them created. The face
// goes before its library, since FT_Done_FreeType would destroy the face too. The bytes member is
// released after this body has run, so the memory both libraries read outlives their handles.
MathFont::Impl::~Impl() {
  if (ft_face) FT_Done_Face(ft_face);
  if (ft) FT_Done_FreeType(ft);
  if (font) hb_font_destroy(font);
  if (face) hb_face_destroy(face);
  if (blob) hb_blob_destroy(blob);
}

namespace {

// Carries the target vector through FreeType's void* user argument to the four callbacks below.
// Each appends one command and returns 0, as a nonzero result would abort the decomposition.
struct Collector {
  std::vector<OutlineOp>* ops;
};
int move_to(const FT_Vector* to, void* user) {
  static_cast<Collector*>(user)->ops->push_back({'M', {float(to->x), float(to->y), 0, 0, 0, 0}});
  return 0;
}
int line_to(const FT_Vector* to, void* user) {
  static_cast<Collector*>(user)->ops->push_back({'L', {float(to->x), float(to->y), 0, 0, 0, 0}});
  return 0;
}
int conic_to(const FT_Vector* c, const FT_Vector* to, void* user) {
  static_cast<Collector*>(user)->ops->push_back(
      {'Q', {float(c->x), float(c->y), float(to->x), float(to->y), 0, 0}});
  return 0;
}
int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  static_cast<Collector*>(user)->ops->push_back(
      {'C', {float(c1->x), float(c1->y), float(c2->x), float(c2->y), float(to->x), float(to->y)}});
  return 0;
}

}  // namespace

// Returns the cached commands for a glyph, decomposing it on first use. The reference stays usable
// after the lock is released: an unordered_map does not move its elements when it grows, and a
// finished entry is neither changed nor erased.
const std::vector<OutlineOp>& MathFont::Impl::outline(uint32_t glyph) {
  std::lock_guard lock(outline_mutex);
  // The empty entry goes in before loading, so a glyph that fails to load or has no outline is
  // remembered as empty and not tried again.
  auto [it, inserted] = outlines.try_emplace(glyph);
  if (!inserted) return it->second;
  // FT_LOAD_NO_SCALE keeps the coordinates in font units, the same unit that load_face sets up for
  // HarfBuzz.
  if (FT_Load_Glyph(ft_face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
      ft_face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
    Collector c{&it->second};
    // A decomposition that stops halfway would leave a partial shape, so its commands are dropped.
    if (FT_Outline_Decompose(&ft_face->glyph->outline, &funcs, &c) != 0) it->second.clear();
  }
  return it->second;
}

namespace {

// Opens the same bytes in HarfBuzz and FreeType and returns a font only when both accept the face.
// On an early return the shared Impl is destroyed and frees whatever was created so far. The math
// flag adds the MATH table checks, which text fonts skip.
std::expected<MathFont, MathError> load_face(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                             uint32_t face_index, bool math) {
  // The size is cast to unsigned and to FT_Long below; the cap keeps it within range even where
  // those are 32 bits wide.
  if (!bytes || bytes->empty() || bytes->size() > 0x7fffffff)
    return std::unexpected(MathError::FontUnreadable);
  auto impl = std::make_shared<MathFont::Impl>();
  impl->bytes = bytes;
  // The blob refers to the vector's memory without copying it and has no destroy callback, so
  // impl->bytes must hold the vector for as long as the blob exists.
  impl->blob =
      hb_blob_create(reinterpret_cast<const char*>(bytes->data()), static_cast<unsigned>(bytes->size()),
                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  // Data that HarfBuzz cannot read as a font counts zero faces, so this also rejects it, whatever
  // the index.
  if (face_index >= hb_face_count(impl->blob)) return std::unexpected(MathError::FontUnreadable);
  impl->face = hb_face_create(impl->blob, face_index);
  impl->upem = hb_face_get_upem(impl->face);
  if (impl->upem == 0 || hb_face_get_glyph_count(impl->face) == 0)
    return std::unexpected(MathError::FontUnreadable);
  if (math && !hb_ot_math_has_data(impl->face)) return std::unexpected(MathError::NoMathTable);
  impl->font = hb_font_create(impl->face);
  // With the scale equal to the units per em, HarfBuzz reports metrics in font units.
  hb_font_set_scale(impl->font, int(impl->upem), int(impl->upem));
  hb_ot_font_set_funcs(impl->font);
  // A MATH table without an axis or a rule thickness lays nothing out well.
  if (math && hb_ot_math_get_constant(impl->font, HB_OT_MATH_CONSTANT_FRACTION_RULE_THICKNESS) <= 0 &&
      hb_ot_math_get_constant(impl->font, HB_OT_MATH_CONSTANT_AXIS_HEIGHT) <= 0)
    return std::unexpected(MathError::NoMathTable);
  if (FT_Init_FreeType(&impl->ft) != 0) return std::unexpected(MathError::FontUnreadable);
  if (FT_New_Memory_Face(impl->ft, bytes->data(), FT_Long(bytes->size()), FT_Long(face_index),
                         &impl->ft_face) != 0)
    return std::unexpected(MathError::FontUnreadable);
  // The x-height is the top of the glyph for 'x'. Without a usable one it falls back to 0.45 em,
  // for example 450 units in a font with 1000 units per em.
  hb_codepoint_t x = 0;
  hb_glyph_extents_t ext{};
  if (hb_font_get_nominal_glyph(impl->font, 'x', &x) && hb_font_get_glyph_extents(impl->font, x, &ext))
    impl->x_height = float(ext.y_bearing);
  if (impl->x_height <= 0) impl->x_height = 0.45f * float(impl->upem);
  MathFont font;
  font.impl = std::move(impl);
  return font;
}

}  // namespace

std::expected<MathFont, MathError> MathFont::load(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                                  uint32_t face_index) {
  return load_face(std::move(bytes), face_index, true);
}

std::expected<MathFont, MathError> MathFont::load_text_font(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                                            uint32_t face_index) {
  return load_face(std::move(bytes), face_index, false);
}

uint32_t MathFont::glyph_for(char32_t c) const {
  hb_codepoint_t g = 0;
  if (!impl || !hb_font_get_nominal_glyph(impl->font, c, &g)) return 0;
  return g;
}

uint32_t MathFont::units_per_em() const { return impl ? impl->upem : 0; }

// Lists the installed faces, sorts them by preference and returns the first that loads as a math
// font. Gives nullopt when fontconfig yields no configuration or list, or when no face qualifies.
std::optional<MathFontFile> find_math_font() {
  // One configuration for the process (loading one costs about 10 ms),
  // reloaded when the installed fonts change.
  struct Holder {
    std::mutex mutex;
    FcConfig* config = nullptr;
    ~Holder() {
      if (config) FcConfigDestroy(config);
    }
  };
  static Holder holder;
  FcConfig*& config = holder.config;
  FcFontSet* set = nullptr;
  {
    // The lock also covers FcFontList, since another thread could otherwise destroy a stale
    // configuration while it is being read. The returned set belongs to this call, so the rest
    // runs unlocked.
    std::lock_guard lock(holder.mutex);
    if (config && !FcConfigUptoDate(config)) {
      FcConfigDestroy(config);
      config = nullptr;
    }
    if (!config) config = FcInitLoadConfigAndFonts();
    if (!config) return std::nullopt;
    // An empty pattern has no constraints and so matches every font.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, nullptr);
    set = FcFontList(config, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
  }
  if (!set) return std::nullopt;
  std::vector<MathFontFile> all;
  for (int i = 0; i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    // A face without a family name is kept with an empty one and ranks behind the preferred
    // families.
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) family = nullptr;
    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
    // Only the low 16 bits number the face; fontconfig keeps a variable font's named instance in
    // the high bits. An index of 0x20001 thus becomes face 1.
    all.push_back({reinterpret_cast<const char*>(file), uint32_t(index & 0xffff),
                   family ? reinterpret_cast<const char*>(family) : ""});
  }
  // The file and family pointers point into the set, so it may go only now that they have been
  // copied into strings.
  FcFontSetDestroy(set);
  // Preferred families rank by their position in the list, 0 to 4, and everything else shares rank
  // 5, where family, path and face index settle the order.
  auto rank = [](const MathFontFile& f) {
    size_t n = std::size(math_font_preference);
    for (size_t i = 0; i < n; ++i)
      if (f.family == math_font_preference[i]) return i;
    return n;
  };
  std::sort(all.begin(), all.end(), [&](const MathFontFile& a, const MathFontFile& b) {
    return std::tuple(rank(a), a.family, a.path, a.face_index) <
           std::tuple(rank(b), b.family, b.path, b.face_index);
  });
  for (auto& f : all) {
    std::ifstream in(f.path, std::ios::binary);
    if (!in) continue;
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
    // Loading is the real test: a face listed under a preferred name but lacking a usable MATH
    // table is passed over for the next one.
    if (MathFont::load(bytes, f.face_index)) return f;
  }
  return std::nullopt;
}

}  // namespace ostrel::platform::math
