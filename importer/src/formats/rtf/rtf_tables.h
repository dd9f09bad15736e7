// The header tables of an RTF document: code pages, styles and lists.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/lists.h"
#include "model/model.h"

namespace folivex::formats::rtf {

inline constexpr std::uint8_t kNoNumber = model::kNoListNumber;

struct ResolvedStyle {
  std::optional<std::uint8_t> outline_level;  // 1-9
  model::StyleFlags flags{model::kUnset, model::kUnset, model::kUnset, model::kUnset};
  // Bold and italic of right-to-left text (\ab, \ai).
  std::array<model::TriState, 2> cs{model::kUnset, model::kUnset};
  model::ParagraphStyleKind style_class = model::kNoStyle;
};

struct LevelTextPart {
  bool placeholder = false;
  std::uint8_t level = 0;  // placeholder: the level whose number stands here
  std::string text;        // literal
};

struct ListLevel {
  std::vector<LevelTextPart> text;
  bool legal = false;
  std::uint64_t start = 1;
  std::uint8_t style = model::kBullet;  // a list number style, or kNoNumber
  // A bullet of white space alone, or no number and no text: the level
  // shows no marker (writers indent an item's further paragraphs with it).
  bool blank = false;
};

using ListDefinition = std::array<ListLevel, 9>;

struct HeaderTables {
  std::uint16_t document_encoding = 1252;
  std::unordered_map<std::int32_t, std::uint16_t> font_encodings;
  // Fonts of the ANSI character set: they follow a multi-byte document code
  // page, but bytes that are no whole character of it are Windows-1252.
  std::unordered_set<std::int32_t> ansi_fonts;
  std::unordered_map<std::int32_t, ResolvedStyle> styles;
  std::unordered_map<std::int32_t, ListDefinition> list_overrides;
};

HeaderTables read_header_tables(std::string_view input);

// Decodes with byte-order-mark sniffing (UTF-8, UTF-16LE, UTF-16BE), else in the code page.
void append_sniffed_text(std::string& out, std::string_view bytes, std::uint16_t code_page);

std::vector<LevelTextPart> parse_level_text(std::string_view text, std::string_view numbers,
                                            std::uint16_t code_page);

}  // namespace folivex::formats::rtf
