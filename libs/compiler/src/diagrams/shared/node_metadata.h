#pragma once
// Readers of node and edge metadata (the YAML block in braces after "@"):
// key lookup and conversions by the ECMAScript rules. Used by the
// flowchart kind and by the graph kinds that share its metadata syntax.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "util/config_value.h"

namespace orvane::diagrams::shared {

// The value of the first entry with this exact key, or null.
const util::ConfigValue* find_metadata_entry(std::span<const util::ConfigEntry> metadata,
                                             std::string_view key);

// String(value).
std::string node_metadata_value_text(const util::ConfigValue& value);

// Number(value).
double metadata_value_number(const util::ConfigValue& value);

// StringToNumber(text).
double js_string_to_number(std::string_view text);

// 2 "text", 1 "string", 0 anything else (markdown).
std::uint8_t label_type_from_name(std::optional<std::string_view> name);
std::uint8_t label_type_from_value(const util::ConfigValue* value);

// An object with an entry "view" equal to the text "collapsed".
bool is_view_collapsed(const util::ConfigValue* metadata);
bool is_view_collapsed(std::span<const util::ConfigEntry> metadata);

}  // namespace orvane::diagrams::shared
