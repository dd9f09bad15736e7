#pragma once
// Front matter, directives and comment lines, taken off a diagram source
// before kind detection.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "compiler/compiler.h"
#include "util/config_value.h"

namespace orvane::preprocess {

struct PreprocessResult {
  util::ConfigValue config = util::ConfigValue::make_object();
  std::string body;
  std::string alternative_body;
  std::optional<std::string> front_matter_title;
  std::uint32_t front_matter_lines = 0;
};

struct Directive {
  std::string_view name;
  std::optional<std::string_view> args;
  std::size_t start;
  std::size_t end;
};

std::expected<PreprocessResult, CompileError> preprocess_diagram_source(std::string_view source);
std::optional<Directive> find_next_directive(std::string_view text, std::size_t start);
void merge_config(util::ConfigValue& target, const util::ConfigValue& source);
// Drops the last ";" of each keyword line whose colour value would read as a
// character code. Returns nothing when the text stays unchanged.
std::optional<std::string> strip_color_semicolons(std::string_view text, std::string_view keyword);

}  // namespace orvane::preprocess
