#pragma once
// Code-to-Unicode maps of fonts: ToUnicode CMaps, the predefined CID CMaps and
// the per-font and per-document sets of maps built from them.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pagesift::tounicode {

struct ToUnicodeRange {
  std::uint16_t first = 0;
  std::uint16_t last = 0;
  std::uint32_t start = 0;  // scalar value of `first`
};

class ToUnicodeCMap {
 public:
  std::vector<ToUnicodeRange> ranges;
  std::unordered_map<std::uint16_t, std::string> char_map;
  std::unordered_map<std::uint16_t, char32_t> inferred_map;
  bool identity_fallback = false;
  std::uint8_t code_byte_length = 0;  // 1: one-byte codes; else two-byte big-endian

  // Sorts the ranges and rebuilds the inferred entries; run after every change.
  void finish();
  // The text of a code from the direct entries and the ranges only.
  std::optional<std::string> lookup(std::uint16_t code) const;
  // Sorted, merged closed code intervals that ranges and direct entries cover.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> covered_intervals() const;
  std::size_t entry_count() const { return ranges.size() + char_map.size(); }
};

// None when no bfchar or bfrange entry could be taken; the map is finished.
std::optional<ToUnicodeCMap> parse_tounicode_cmap(std::string_view bytes);
ToUnicodeCMap merge_usecmap(ToUnicodeCMap parent, ToUnicodeCMap child);
std::optional<std::uint16_t> parse_hex_code(std::string_view text);
std::optional<std::string> decode_cmap_destination(std::string_view hex);
// Text made only of control characters (or empty).
bool is_control_text(std::string_view text);

// Mapped to text that is not empty, not only controls and without U+FFFD.
bool code_has_usable_text(const ToUnicodeCMap& cmap, std::uint32_t code);
std::vector<std::uint8_t> usable_simple_font_codes(const ToUnicodeCMap& cmap, std::uint8_t first,
                                                   std::uint8_t last);

// A font's code maps in order of trust.
struct FontCodeMaps {
  ToUnicodeCMap primary;
  std::optional<ToUnicodeCMap> secondary;
  std::optional<ToUnicodeCMap> tertiary;
};

// Object number to the code maps of every font of a document.
using DocumentFontCodeMaps = std::unordered_map<std::uint32_t, FontCodeMaps>;

// A character-code-to-CID table of a predefined or embedded CID CMap.
struct CidCMap {
  std::unordered_map<std::uint32_t, std::uint32_t> code_to_cid;
  std::uint8_t code_length = 2;
  bool identity = false;
  std::optional<std::uint32_t> lookup(std::uint32_t code) const;
};

}  // namespace pagesift::tounicode

namespace pagesift::tounicode {
// A predefined CMap (a Unicode one such as Adobe-Japan1-UCS2 or UniJIS-UCS2-H)
// read as a code-to-Unicode map, for usecmap parents; none when unknown.
std::optional<ToUnicodeCMap> load_predefined_unicode_cmap(std::string_view name);
}  // namespace pagesift::tounicode
