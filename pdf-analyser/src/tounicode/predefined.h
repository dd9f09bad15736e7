#pragma once
// Adobe's predefined CID CMaps (built in, or from PAGESIFT_BCMAPS_DIR) and
// embedded CMap streams in text form.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tounicode/cmap.h"

namespace pagesift::tounicode {

// The bytes of one CMap file: owned when read from the directory, else a view
// of the built-in table.
struct BcmapData {
  std::string owned;
  std::string_view view;
  std::string_view bytes() const { return owned.empty() ? view : std::string_view(owned); }
};
std::optional<BcmapData> bcmap_data(std::string_view file_name);

std::optional<CidCMap> load_predefined_cid_cmap(std::string_view name);
std::optional<CidCMap> parse_cid_cmap_text(std::string_view bytes);
std::optional<ToUnicodeCMap> load_predefined_ucs2_cmap(std::string_view ordering);
std::expected<ToUnicodeCMap, std::string> read_bcmap_unicode(std::string_view bytes);
std::optional<std::string> decode_bcmap_destination(std::string_view bytes);

// Longest usecmap chain followed; files in the directory can name each other in a cycle.
inline constexpr int kUsecmapDepthLimit = 16;

}  // namespace pagesift::tounicode
