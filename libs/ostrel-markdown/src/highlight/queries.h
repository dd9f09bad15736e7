/*
 * Declares the query texts that build_highlight_config combines with the grammars; only JavaScript
 * and TypeScript have a locals query beside the highlights.
 */
#pragma once
// Query files of the grammar packages, embedded at build time.
#include <string_view>

namespace ostrel::markdown::queries {

// A namespace-scope const has internal linkage by default, so the defining source needs this
// declaration or its own extern.
extern const std::string_view bash_highlights;
extern const std::string_view rust_highlights;
extern const std::string_view python_highlights;
extern const std::string_view javascript_highlights;
extern const std::string_view javascript_locals;
extern const std::string_view typescript_highlights;
extern const std::string_view typescript_locals;
extern const std::string_view html_highlights;
extern const std::string_view css_highlights;
extern const std::string_view json_highlights;
extern const std::string_view yaml_highlights;
extern const std::string_view toml_highlights;
extern const std::string_view sql_highlights;

}  // namespace ostrel::markdown::queries
