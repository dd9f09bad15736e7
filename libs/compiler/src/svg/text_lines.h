#pragma once
// Shared text helpers of several kinds: plain wrapped lines, re-wrapping,
// left-aligned styled text, literal labels, long-word breaking, mindmap
// icons and event-modeling label joins.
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
std::string write_mindmap_icon(std::string_view name, const text::IconLookup* icons, double x, double y,
                               double size);

// Element: any record with `name` and `text` texts.
template <class Element>
std::string join_event_label(std::string_view first, std::string_view second,
                             const std::vector<Element>& elements) {
  std::string out(first);
  out += " \xC2\xB7 ";
  out += second;
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    if (std::string_view(it->name) == second) {
      out.push_back(' ');
      out += it->text;
      break;
    }
  }
  return out;
}

}  // namespace orvane::svg
