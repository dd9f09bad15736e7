#pragma once
// Model helpers that flowchart and agent-flow statements share: id lists,
// class definitions, link-style positions and direction codes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/config_value.h"

namespace orvane::diagrams::shared {

// Calls f for each part of a comma-separated id list, empty parts included.
template <class F>
void for_each_id(std::string_view ids, F&& f) {
  std::size_t b = 0;
  for (;;) {
    const std::size_t c = ids.find(',', b);
    f(ids.substr(b, c == std::string_view::npos ? std::string_view::npos : c - b));
    if (c == std::string_view::npos) return;
    b = c + 1;
  }
}

// Whether a metadata value counts as set (JavaScript truthiness).
bool truthy(const util::ConfigValue* v);

std::string replace_all(std::string_view s, std::string_view from, std::string_view to);

// The declarations of a classDef's style list: joined, then split at the
// commas that are not escaped as "\,".
std::vector<std::string> class_def_declarations(const std::vector<std::string>& styles);
// Adds declarations to a class; those that set a colour also go to the text
// styles, with "fill" read as "bgFill".
void append_class_declarations(const std::vector<std::string>& decls, std::vector<std::string>& styles,
                               std::vector<std::string>& text_styles);

// The edge number a linkStyle position names ("+" allowed), or none.
std::optional<std::uint64_t> link_style_index(std::string_view position);
// Styles for edges (not only "default") without a fill get "fill:none".
void add_missing_fill(const std::vector<std::string>& positions, std::vector<std::string>& styles);

// A direction code with arrows read as codes and TD as TB.
std::string direction_code(std::string_view text);

}  // namespace orvane::diagrams::shared
