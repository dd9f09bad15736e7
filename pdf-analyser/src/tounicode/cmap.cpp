#include "tounicode/cmap.h"

namespace pagesift::tounicode {

void ToUnicodeCMap::finish() {}
std::optional<std::string> ToUnicodeCMap::lookup(std::uint16_t) const { return std::nullopt; }
std::vector<std::pair<std::uint16_t, std::uint16_t>> ToUnicodeCMap::covered_intervals() const { return {}; }
std::optional<ToUnicodeCMap> parse_tounicode_cmap(std::string_view) { return std::nullopt; }
ToUnicodeCMap merge_usecmap(ToUnicodeCMap, ToUnicodeCMap child) { return child; }
std::optional<std::uint16_t> parse_hex_code(std::string_view) { return std::nullopt; }
std::optional<std::string> decode_cmap_destination(std::string_view) { return std::nullopt; }
bool is_control_text(std::string_view) { return false; }
std::optional<std::uint32_t> CidCMap::lookup(std::uint32_t) const { return std::nullopt; }

}  // namespace pagesift::tounicode
