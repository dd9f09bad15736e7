#pragma once
// Numeric operands read backwards from an operator in content-stream text.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace pagesift::detector {

// The `count` numbers that stand before `end` (not below `floor`), in text
// order; nothing when one is missing or malformed. Needs floor <= end <= size.
std::optional<std::vector<double>> read_operands_back(std::string_view text, std::size_t end,
                                                      std::size_t floor, std::size_t count);

std::optional<double> read_number_back(std::string_view text, std::size_t end, std::size_t floor);
std::optional<std::array<double, 2>> read_pair_back(std::string_view text, std::size_t end,
                                                    std::size_t floor);
std::optional<std::array<double, 4>> read_quad_back(std::string_view text, std::size_t end,
                                                    std::size_t floor);
std::optional<std::array<double, 6>> read_six_back(std::string_view text, std::size_t end, std::size_t floor);

}  // namespace pagesift::detector
