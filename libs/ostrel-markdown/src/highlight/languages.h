#pragma once
// Which fenced code is highlighted and how: info word to language, one
// highlight configuration per language built on first use, and the mapping of
// recognised highlight names to the page's token classes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform_highlight/highlight.h"

namespace ostrel::markdown {

enum class HighlightLanguage : std::uint8_t {
  Bash,
  Diff,
  Rust,
  Python,
  Javascript,
  Typescript,
  Tsx,
  Html,
  Css,
  Json,
  Yaml,
  Toml,
  Sql,
};
inline constexpr std::size_t kHighlightLanguageCount = 13;

inline constexpr std::array<std::string_view, 35> HIGHLIGHT_NAMES = {
    "attribute",
    "comment",
    "constant",
    "constant.builtin",
    "constructor",
    "function",
    "function.builtin",
    "function.call",
    "function.macro",
    "function.method",
    "function.method.call",
    "keyword",
    "label",
    "module",
    "number",
    "operator",
    "property",
    "punctuation",
    "punctuation.bracket",
    "punctuation.delimiter",
    "punctuation.special",
    "string",
    "string.documentation",
    "string.escape",
    "string.regexp",
    "string.special",
    "string.special.path",
    "string.special.symbol",
    "tag",
    "type",
    "type.builtin",
    "variable",
    "variable.builtin",
    "variable.member",
    "variable.parameter",
};

enum class HighlightClass : std::uint8_t {
  Attribute,
  Comment,
  Constant,
  Type,
  Function,
  Keyword,
  Variable,
  Number,
  Operator,
  Property,
  Punctuation,
  String,
  Tag,
  Parameter,
};

std::optional<HighlightLanguage> language_from_info(std::string_view info);

// The configuration name of a language ("bash", "diff", ...).
std::string_view configuration_name(HighlightLanguage language);

// The shared configuration, built on the first call for the language; none when
// it failed to build. Diff has no grammar and so no configuration: its blocks
// go through the line classifier of the code-block writer.
// Compiles a language's configuration afresh; highlight_config_for keeps one.
std::optional<platform::highlight::HighlightConfiguration> build_highlight_config(HighlightLanguage language);

const platform::highlight::HighlightConfiguration* highlight_config_for(HighlightLanguage language);

// Every index of HIGHLIGHT_NAMES has a class.
HighlightClass highlight_class_for(std::size_t highlight_index);

std::string_view css_class_name(HighlightClass highlight_class);

}  // namespace ostrel::markdown
