#pragma once
// Decisions of the font code about glyph names and mapped texts.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pagesift {

// A font's code-to-Unicode map.
class ToUnicodeCMap {
 public:
  void insert(std::uint32_t code, std::string text) { map_[code] = std::move(text); }
  std::optional<std::string> lookup(std::uint32_t code) const {
    const auto it = map_.find(code);
    if (it == map_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::uint32_t, std::string> map_;
};

// Mapped to text that is not empty, not only controls and without U+FFFD.
bool code_has_usable_text(const ToUnicodeCMap& cmap, std::uint32_t code);
std::vector<std::uint8_t> usable_simple_font_codes(const ToUnicodeCMap& cmap, std::uint8_t first,
                                                   std::uint8_t last);

// The code points spelled by a "uni"/"u" glyph name's hexadecimal digits,
// `chunk_width` digits each (at least 1).
std::optional<std::string> uni_hex_to_text(std::string_view digits, std::size_t chunk_width);

}  // namespace pagesift
