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
// The first entry itself (key and value) with this exact key, or null.
const util::ConfigEntry* find_metadata_record(std::span<const util::ConfigEntry> metadata,
                                              std::string_view key);

// Object.assign of one source into an object (made empty when it is not).
void merge_metadata(util::ConfigValue& target, const util::ConfigValue& source);

// Drops "__proto__", "prototype" and "constructor" keys at every depth.
util::ConfigValue strip_prototype_keys(util::ConfigValue value);

// Compact JSON as messages print values.
void write_json_value(std::string& out, const util::ConfigValue& value);
void write_json_string(std::string& out, std::string_view text);

// A character that lower-casing changes.
bool has_uppercase(std::string_view text);

// A shape the shape library draws (and "constructor", as a key lookup
// would find it).
bool is_known_shape(std::string_view name);

// The shape of an agent-flow node kind (task, tool, ...); other names stay.
std::string_view shape_for_node_kind(std::string_view name);

// String(value).
std::string node_metadata_value_text(const util::ConfigValue& value);

// Number(value).
double metadata_value_number(const util::ConfigValue& value);

// StringToNumber(text).
double js_string_to_number(std::string_view text);

// 2 "text", 1 "string", 0 anything else (markdown).
std::uint8_t label_type_from_name(std::optional<std::string_view> name);
std::uint8_t label_type_from_value(const util::ConfigValue* value);

// Two readings of the collapsed view: any entry "view" equal to the text
// "collapsed" (flow groups of both kinds), or only the object's own "view"
// key, the first entry with it.
bool is_view_collapsed(const util::ConfigValue* metadata);
bool is_view_collapsed(std::span<const util::ConfigEntry> metadata);
bool is_view_key_collapsed(const util::ConfigValue* metadata);
bool is_view_key_collapsed(std::span<const util::ConfigEntry> metadata);

}  // namespace orvane::diagrams::shared
