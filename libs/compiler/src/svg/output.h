#pragma once
// Numbers and text into SVG: the coordinate format, XML escaping, label
// text, font attributes and multi-line text blocks.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/label.h"

namespace orvane::svg {

using SvgWriter = std::string;

// Two decimals at most, rounded half up; no trailing zeros.
void write_number(SvgWriter& out, double x);
std::string format_number(double x);

void append_escaped_xml(std::string& out, std::string_view text);
std::string escape_xml_text(std::string_view text);
// Character references decoded, then escaped.
std::string write_label_text(std::string_view text);
// The finished document with every run of combining marks in the content of
// its text elements cut to the marks text measuring counts; attribute values,
// titles and the rest stay as they are.
void cap_drawn_mark_runs(std::string& svg);
std::string write_font_attributes(std::string_view attrs, text::LabelStyle style);
std::string style_attribute_text(text::LabelStyle style);

std::string write_text_block(const text::TextMetrics& m, std::string_view attrs,
                             const text::IconLookup* icons, double x, double y);

struct ClusterRef {
  std::int32_t parent;  // negative: top level
};
std::string write_cluster_title(const text::TextMetrics& m, std::string_view attrs, std::string_view id,
                                double x, double y, const std::vector<ClusterRef>& clusters,
                                std::size_t index);

}  // namespace orvane::svg
