#pragma once
// Kind detection and the compile-function table. Code of one kind alone
// lives in diagrams/<kind>/ (tests in tests/<kind>/); one row here names it.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "text/url_policy.h"
#include "util/config_value.h"

namespace orvane::diagrams {

struct CompileContext {
  const util::ConfigValue& config;
  std::string_view source;  // ends in a line feed
  std::uint64_t max_edges;
  const std::optional<std::string>& front_matter_title;
  std::uint32_t front_matter_lines;
};

using CompileResult = std::expected<DiagramOutput, CompileError>;
using CompileFn = CompileResult (*)(const CompileContext&, const DiagramOptions&, const text::UrlPolicy&);

struct KindEntry {
  std::string_view kind;     // canonical name
  std::string_view section;  // configuration section
  CompileFn compile;         // null: not built yet
  // The kind reads the body with its comment lines kept (its line numbers
  // are those of the source).
  bool alternative_body = false;
};

using DispatchTable = std::vector<KindEntry>;

// All 33 kinds in canonical-name order.
const DispatchTable& default_dispatch_table();

// The canonical kind name of a body text, or the detection error.
std::expected<std::string_view, CompileError> detect_diagram_kind(std::string_view body);

bool is_identifier_boundary(std::string_view text, std::size_t pos);
bool is_keyword_end(std::string_view text, char32_t c);

// The compile entry with a caller-chosen table (tests install kinds of
// their own).
CompileResult compile_diagram_with(std::string_view source, std::string_view options, double now,
                                   const DispatchTable& table);

}  // namespace orvane::diagrams
