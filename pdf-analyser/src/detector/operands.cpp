#include "detector/operands.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace pagesift::detector {
namespace {

bool is_space(unsigned char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
bool is_number_byte(unsigned char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

std::optional<double> parse_number(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  double value = 0;
  double scale = 1;
  bool point = false;
  bool digits = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (point) {
        scale /= 10;
        value += (c - '0') * scale;
      } else {
        value = value * 10 + (c - '0');
      }
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  return negative ? -value : value;
}

template <std::size_t N>
std::optional<std::array<double, N>> fixed(std::string_view text, std::size_t end, std::size_t floor) {
  const auto v = read_operands_back(text, end, floor, N);
  if (!v) return std::nullopt;
  std::array<double, N> out{};
  std::copy(v->begin(), v->end(), out.begin());
  return out;
}

}  // namespace

std::optional<std::vector<double>> read_operands_back(std::string_view text, std::size_t end,
                                                      std::size_t floor, std::size_t count) {
  std::vector<double> out(count);
  std::size_t pos = std::min(end, text.size());
  for (std::size_t k = count; k-- > 0;) {
    while (pos > floor && is_space(static_cast<unsigned char>(text[pos - 1]))) --pos;
    if (pos <= floor) return std::nullopt;
    std::size_t start = pos;
    while (start > floor && is_number_byte(static_cast<unsigned char>(text[start - 1]))) --start;
    if (start == pos) return std::nullopt;
    const auto value = parse_number(text.substr(start, pos - start));
    if (!value) return std::nullopt;
    out[k] = *value;
    pos = start;
  }
  return out;
}

std::optional<double> read_number_back(std::string_view text, std::size_t end, std::size_t floor) {
  const auto v = read_operands_back(text, end, floor, 1);
  if (!v) return std::nullopt;
  return (*v)[0];
}
std::optional<std::array<double, 2>> read_pair_back(std::string_view text, std::size_t end,
                                                    std::size_t floor) {
  return fixed<2>(text, end, floor);
}
std::optional<std::array<double, 4>> read_quad_back(std::string_view text, std::size_t end,
                                                    std::size_t floor) {
  return fixed<4>(text, end, floor);
}
std::optional<std::array<double, 6>> read_six_back(std::string_view text, std::size_t end,
                                                   std::size_t floor) {
  return fixed<6>(text, end, floor);
}

}  // namespace pagesift::detector
