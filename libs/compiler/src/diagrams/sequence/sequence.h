#pragma once
// The sequence diagram kind: parsing into the model, rendering the model,
// and the compile function of the kind table.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"
#include "diagrams/sequence/model.h"
#include "util/config_value.h"

namespace orvane::diagrams::sequence {

CompileResult compile_sequence(const CompileContext& ctx, const DiagramOptions& options,
                               const text::UrlPolicy& policy);

// The top-level "wrap" and the section's "wrap" into the model.
void read_wrap_config(const util::ConfigValue& root, SequenceModel& model);

// Fills the model from the source (which ends in a line feed).
std::expected<void, CompileError> parse_sequence(std::string_view source, SequenceModel& model);

DiagramOutput render_sequence(const SequenceModel& model, const util::ConfigValue& config,
                              const DiagramOptions& options, bool compact);

struct BoxStart {
  std::string color;
  std::optional<std::string> title;
  std::uint8_t wrap = 2;
};
BoxStart box_colour_and_title(std::string_view text);

// 0 invalid, 1 number, 2 percentage, 3 angle, 4 none.
std::uint8_t classify_css_argument(std::string_view text);

struct WrapText {
  std::string text;
  std::uint8_t wrap = 2;  // 0 nowrap, 1 wrap, 2 unspecified
};
WrapText split_wrap_prefix(std::string_view text);

// Slice between UTF-16 positions; a negative end counts from the length.
std::string js_slice(std::string_view text, std::int64_t start, std::optional<std::int64_t> end);

}  // namespace orvane::diagrams::sequence
