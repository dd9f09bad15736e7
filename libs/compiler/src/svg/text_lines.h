#pragma once
// Shared text helpers of several kinds: plain wrapped lines, re-wrapping,
// left-aligned styled text, literal labels and long-word breaking.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/label.h"

namespace orvane::svg {

text::TextMetrics layout_text_lines(std::string_view text, text::LabelStyle style, double font_size,
                                    double max_width);
text::TextMetrics rewrap_text_metrics(const text::TextMetrics& layout, double max_width);
std::string write_styled_text(const text::TextMetrics& layout, std::string_view attrs, double x, double y);
std::optional<std::size_t> match_br_tag(std::string_view text, std::size_t pos);
text::TextMetrics layout_plain_label(std::optional<std::string_view> text, text::LabelStyle style,
                                     double font_size, double max_width);
text::TextMetrics period_text_lines(std::optional<std::string_view> text, text::LabelStyle style,
                                    double font_size, double max_width);

}  // namespace orvane::svg
