#pragma once
// Label measurement with the monospace model, line breaking and wrapping.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::text {

using LabelStyle = std::uint8_t;  // 1 bold, 2 italic
inline constexpr LabelStyle kBold = 1;
inline constexpr LabelStyle kItalic = 2;

struct LabelRun {
  std::string text;
  std::optional<std::string> icon;  // icon reference as written; icon runs only
  double width = 0;
  LabelStyle style = 0;
};

struct TextMetrics {
  std::vector<std::vector<LabelRun>> lines;
  std::vector<double> line_widths;
  double height = 0;
  double line_height = 0;
  double font_size = 0;
  double width = 0;
};

// Icon reference text in; markup or nothing out.
using IconLookup = std::function<std::optional<std::string>(std::string_view)>;

struct TextWidth {
  std::uint32_t units;
  double width;
};

TextWidth measure_text_width(std::string_view text, double font_size);
double line_height_for(double font_size);
TextMetrics layout_label_lines(std::string_view text, bool markdown, LabelStyle style,
                               const IconLookup* icons, double font_size, double max_width);
std::string_view trim_end_whitespace(std::string_view text);

struct FittedLabel {
  std::string text;
  double font_size;
  double width;
};
std::optional<FittedLabel> fit_value_label(std::string_view text, double max_width, double font_size,
                                           double min_font_size);
// The first k characters (ends given per character), trailing white space
// trimmed, then "…"; empty when k is 0 or beyond the list.
std::string truncate_with_ellipsis(std::string_view text, const std::vector<std::size_t>& char_ends,
                                   std::size_t k);

}  // namespace orvane::text
