#pragma once
// Integers too long for any parser inside form XObject boxes. The reader
// drops the whole object (or object stream) that holds one; they are
// replaced by saturated values of the same length and the objects read again.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "object/document.h"

namespace pagesift::overlong_numerals {

inline constexpr std::size_t kObjectTextBudget = 65'536;
inline constexpr std::size_t kFileTextBudget = 16'777'216;
inline constexpr std::size_t kObjectStreamBudget = 8'388'608;
inline constexpr std::size_t kObjectStreamTotalBudget = 16'777'216;

struct OverlongNumeral {
  std::uint64_t position = 0;
  std::uint64_t length = 0;
  bool negative = false;
};

std::vector<OverlongNumeral> find_overlong_numerals(std::string_view text);
void saturate_numeral(std::string& buffer, std::uint64_t position, std::uint64_t length, bool negative);
std::string blank_strings_and_comments(std::string_view bytes);
// The blanked extent and the position after "obj", when the extent starts
// with the header of object `number`.
std::optional<std::pair<std::string, std::size_t>> locate_object_header(std::string_view extent,
                                                                        std::uint32_t number);
std::optional<std::size_t> find_top_level_key(std::string_view dict_text, std::string_view key);
std::vector<std::uint32_t> missing_bbox_targets(const object::Document& document);

// Returns the document to use from now on.
object::Document repair_overlong_numerals(object::Document document, const object::SharedBytes& bytes,
                                          std::optional<std::string_view> password);

}  // namespace pagesift::overlong_numerals
