#pragma once
// The font source of the image renderer: family lookups, generic families,
// the faces that cover a document's characters, and the math font.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/coverage.h"
#include "ostrel_headless/ostrel_headless.h"

namespace ostrel::headless::fonts {

struct FontFace {
  std::shared_ptr<const FontFileFaces> file;  // bytes and faces of the file
  std::string path;                           // where the bytes were read from
  uint32_t index = 0;
  std::optional<std::string> family;
  CoverageSet coverage;
};

struct FaceLists {
  std::vector<FontFace> sans;
  std::vector<FontFace> serif;
  std::vector<FontFace> mono;
  std::vector<FontFace> other;  // stays empty
};

enum class FontLoadErrorKind { FontListUnavailable, NoFace, Uncovered };
struct FontLoadError {
  FontLoadErrorKind kind = FontLoadErrorKind::NoFace;
  std::vector<char32_t> uncovered;
};

enum class FamilyClass { Sans = 0, Serif = 1, Mono = 2 };

std::optional<std::string> find_system_family(std::string_view name,
                                              const std::vector<std::string>& families);
std::vector<std::string> filter_known_families(const std::vector<std::string>& system_families,
                                               const std::vector<std::string>& wanted);
std::string resolve_generic_family(std::string_view generic, const std::vector<std::string>& families,
                                   std::string_view fallback);

// The CJK candidate families in the order that a preference gives.
std::vector<std::string_view> cjk_candidates(uint8_t preference);

void push_unique_face(std::vector<FontFace>& list, FontFace face);
std::vector<char32_t> uncovered_code_points(const std::vector<FontFace>& list,
                                            const std::vector<char32_t>& wanted);

std::expected<std::vector<FontFace>, FontLoadError> load_class_faces(
    const FontChoice& choice, FamilyClass cls, const std::vector<char32_t>& code_points);
std::expected<FaceLists, FontLoadError> load_document_faces(const FontChoice& choice,
                                                            const std::vector<char32_t>& sans,
                                                            const std::vector<char32_t>& serif,
                                                            const std::vector<char32_t>& mono);

// The math font: "STIX Two Math" first, then the math layout's preferred
// families, else the first installed font that the check accepts.
using MathFontCheck = std::function<std::optional<FontFace>(const FontFace&)>;
std::optional<FontFace> find_math_font(const MathFontCheck& is_math_font);

// SHA-256 over each face's file bytes and its index (32-bit little-endian).
// Cached by file identity (path, size, modification time).
std::array<uint8_t, 32> font_setup_digest(const std::vector<FontFace>& faces);

}  // namespace ostrel::headless::fonts
