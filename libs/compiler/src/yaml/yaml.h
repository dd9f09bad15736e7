#pragma once
// The YAML subset reader: block and flow collections, quoted, plain and
// block scalars, comments and document markers, into ConfigValue trees.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "util/config_value.h"

namespace orvane::yaml {

struct YamlError {
  std::string message;
  // The "unexpected end of the stream within ..." class: more input may help.
  bool end_of_input = false;
};

enum class Terminators : std::uint8_t { none, key, value, item };

struct FlowResult {
  util::ConfigValue value;
  std::size_t end;
};

std::expected<util::ConfigValue, std::string> parse_yaml_document(std::string_view text);

std::expected<FlowResult, YamlError> parse_flow_node(std::string_view text, std::size_t pos, Terminators term,
                                                     int depth);
util::ConfigValue resolve_plain_scalar(std::string_view text);
double parse_radix_integer(std::string_view digits, int radix);

constexpr int kMaxDepth = 64;

}  // namespace orvane::yaml
