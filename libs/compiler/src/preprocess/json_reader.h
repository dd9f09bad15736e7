#pragma once
// Strict JSON reader for directive arguments and metadata: reports only
// success or failure; what follows the value is the caller's business.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/config_value.h"

namespace orvane::preprocess {

struct JsonCursor {
  std::string_view text;
  std::size_t pos = 0;
};

constexpr std::size_t kMaxJsonDepth = 1000;

std::optional<util::ConfigValue> parse_json_value(JsonCursor& cur, std::size_t depth = 0);
std::optional<std::string> parse_json_string(JsonCursor& cur);

}  // namespace orvane::preprocess
