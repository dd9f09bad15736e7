/*
 * Turns the info string of a fenced code block into a language, keeps one compiled tree-sitter
 * configuration for each language that has one, and maps highlight indices to CSS class names. A
 * block writer calls language_from_info first, then highlight_config_for, which has
 * build_highlight_config pair a grammar with its queries on the first request. The indices that
 * highlighting reports then pass through highlight_class_for and css_class_name. The name and
 * class tables are read by enum value or by position in HIGHLIGHT_NAMES, so their order has to
 * follow the header.
 */
#include "highlight/languages.h"

#include <mutex>
#include <string>

#include "highlight/queries.h"
#include "highlight/white_space.h"

extern "C" {
// These need C linkage, since a mangled C++ name would not match the symbols that the generated C
// parsers export.
const TSLanguage* tree_sitter_bash(void);
const TSLanguage* tree_sitter_rust(void);
const TSLanguage* tree_sitter_python(void);
const TSLanguage* tree_sitter_javascript(void);
const TSLanguage* tree_sitter_typescript(void);
const TSLanguage* tree_sitter_tsx(void);
const TSLanguage* tree_sitter_html(void);
const TSLanguage* tree_sitter_css(void);
const TSLanguage* tree_sitter_json(void);
const TSLanguage* tree_sitter_yaml(void);
const TSLanguage* tree_sitter_toml(void);
const TSLanguage* tree_sitter_sql(void);
}

namespace ostrel::markdown {

namespace {

using platform::highlight::HighlightConfiguration;

// One accepted spelling of a language; several rows may share a language. The word has to be in
// lower case, because the lookup compares it with a word already lowered.
struct InfoWord {
  std::string_view word;
  HighlightLanguage language;
};

constexpr InfoWord kInfoWords[] = {
    {"sh", HighlightLanguage::Bash},
    {"bash", HighlightLanguage::Bash},
    {"shell", HighlightLanguage::Bash},
    {"diff", HighlightLanguage::Diff},
    {"patch", HighlightLanguage::Diff},
    {"rs", HighlightLanguage::Rust},
    {"rust", HighlightLanguage::Rust},
    {"py", HighlightLanguage::Python},
    {"python", HighlightLanguage::Python},
    {"js", HighlightLanguage::Javascript},
    {"javascript", HighlightLanguage::Javascript},
    {"ts", HighlightLanguage::Typescript},
    {"typescript", HighlightLanguage::Typescript},
    {"tsx", HighlightLanguage::Tsx},
    {"htm", HighlightLanguage::Html},
    {"html", HighlightLanguage::Html},
    {"css", HighlightLanguage::Css},
    {"json", HighlightLanguage::Json},
    {"yml", HighlightLanguage::Yaml},
    {"yaml", HighlightLanguage::Yaml},
    {"toml", HighlightLanguage::Toml},
    {"sql", HighlightLanguage::Sql},
    {"sequel", HighlightLanguage::Sql},
};

// Follows the enumerator order of HighlightLanguage: Toml is 11 and reads "toml". A missing entry
// would still compile and leave an empty name at the end.
constexpr std::string_view kConfigurationNames[kHighlightLanguageCount] = {
    "bash", "diff", "rust", "python", "javascript", "typescript", "tsx",
    "html", "css",  "json", "yaml",   "toml",       "sql"};

// Object keys are properties; coming after the grammar's own key rule, this
// pattern decides.
constexpr std::string_view kJsonKeyRule = "\n(pair key: (string) @property)";

// Vertical tab is not among these, so in the middle of an info string it stays part of the word.
bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace

// The result is empty for Diff and when the configuration cannot be created, so callers have to
// test it before use.
std::optional<HighlightConfiguration> build_highlight_config(HighlightLanguage language) {
  const TSLanguage* grammar = nullptr;
  // An owning string, because JSON joins two texts; the other languages just copy their query into
  // it.
  std::string highlights;
  // Stays empty for the languages that set no locals query below.
  std::string_view locals;
  switch (language) {
    case HighlightLanguage::Bash:
      grammar = tree_sitter_bash();
      highlights = queries::bash_highlights;
      break;
    case HighlightLanguage::Diff:
      // Returns before create, which would otherwise be handed a null grammar.
      return std::nullopt;
    case HighlightLanguage::Rust:
      grammar = tree_sitter_rust();
      highlights = queries::rust_highlights;
      break;
    case HighlightLanguage::Python:
      grammar = tree_sitter_python();
      highlights = queries::python_highlights;
      break;
    case HighlightLanguage::Javascript:
      grammar = tree_sitter_javascript();
      highlights = queries::javascript_highlights;
      locals = queries::javascript_locals;
      break;
    case HighlightLanguage::Typescript:
      grammar = tree_sitter_typescript();
      highlights = queries::typescript_highlights;
      locals = queries::typescript_locals;
      break;
    case HighlightLanguage::Tsx:
      grammar = tree_sitter_tsx();
      // TSX has its own grammar but shares the TypeScript queries, so a change to those has to
      // compile against both grammars.
      highlights = queries::typescript_highlights;
      locals = queries::typescript_locals;
      break;
    case HighlightLanguage::Html:
      grammar = tree_sitter_html();
      highlights = queries::html_highlights;
      break;
    case HighlightLanguage::Css:
      grammar = tree_sitter_css();
      highlights = queries::css_highlights;
      break;
    case HighlightLanguage::Json:
      grammar = tree_sitter_json();
      // The added rule begins with a line feed, so it stands on a line of its own even if the
      // embedded query ends in a comment without a line break.
      highlights = std::string(queries::json_highlights) + std::string(kJsonKeyRule);
      break;
    case HighlightLanguage::Yaml:
      grammar = tree_sitter_yaml();
      highlights = queries::yaml_highlights;
      break;
    case HighlightLanguage::Toml:
      grammar = tree_sitter_toml();
      highlights = queries::toml_highlights;
      break;
    case HighlightLanguage::Sql:
      grammar = tree_sitter_sql();
      highlights = queries::sql_highlights;
      break;
  }
  auto config = HighlightConfiguration::create(grammar, configuration_name(language), highlights, locals);
  if (!config) return std::nullopt;
  // Ties the capture names in the queries to positions in HIGHLIGHT_NAMES; highlight_class_for
  // reads the reported indices as such positions.
  config->configure(HIGHLIGHT_NAMES);
  if (language == HighlightLanguage::Css) config->set_word_bytes("-");
  return std::move(*config);
}

namespace {

// Once the flag has run, a null config means that the build gave nothing. A once_flag can be
// neither copied nor moved, which is why the slots sit in a fixed array.
struct ConfigSlot {
  std::once_flag once;
  const HighlightConfiguration* config = nullptr;
};

}  // namespace

// Only the first word counts, and its ASCII case does not: "Rust title=x" gives Rust.
// "rust,ignore" gives none, because a comma does not end the word.
std::optional<HighlightLanguage> language_from_info(std::string_view info) {
  // Takes off Unicode white space too, such as a leading no-break space, which is_ascii_space does
  // not know. Between words only ASCII space splits.
  std::string_view rest = trim_white_space(info);
  std::size_t start = 0;
  while (start < rest.size() && is_ascii_space(rest[start])) ++start;
  std::size_t end = start;
  while (end < rest.size() && !is_ascii_space(rest[end])) ++end;
  // Reached with an empty info string or one of white space alone.
  if (start == end) return std::nullopt;
  std::string word(rest.substr(start, end - start));
  // Bytes outside A to Z, including those of UTF-8 sequences, stay as they are.
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& entry : kInfoWords) {
    if (entry.word == word) return entry.language;
  }
  return std::nullopt;
}

std::string_view configuration_name(HighlightLanguage language) {
  return kConfigurationNames[static_cast<std::size_t>(language)];
}

// Threads may call this at the same time: the first builds while others asking for the same
// language wait, and other languages have flags of their own. A build that returns nothing is not
// tried again, so null is then the lasting answer; one that throws leaves the flag unset, and the
// next call tries again.
const HighlightConfiguration* highlight_config_for(HighlightLanguage language) {
  // Built once per language and kept, read only, until the process ends.
  static ConfigSlot slots[kHighlightLanguageCount];
  ConfigSlot& slot = slots[static_cast<std::size_t>(language)];
  std::call_once(slot.once, [&] {
    if (auto config = build_highlight_config(language)) {
      // Not deleted anywhere here, so the pointer stays valid even while static objects are
      // destroyed at exit. Callers do not own it.
      slot.config = new HighlightConfiguration(std::move(*config));
    }
  });
  return slot.config;
}

// Folds the fine-grained names into fewer classes: index 9, "function.method", becomes Function.
// The table goes by position, so a name inserted in HIGHLIGHT_NAMES needs its class at the same
// place; a forgotten one would compile, shift the later classes and leave Attribute, the zero
// value, in the last place.
HighlightClass highlight_class_for(std::size_t index) {
  static constexpr HighlightClass kClasses[HIGHLIGHT_NAMES.size()] = {
      HighlightClass::Attribute,                              // attribute
      HighlightClass::Comment,                                // comment
      HighlightClass::Constant,    HighlightClass::Constant,  // constant
      HighlightClass::Type,                                   // constructor
      HighlightClass::Function,    HighlightClass::Function,    HighlightClass::Function,
      HighlightClass::Function,    HighlightClass::Function,    HighlightClass::Function,  // function.*
      HighlightClass::Keyword,                                                             // keyword
      HighlightClass::Variable,    HighlightClass::Variable,                               // label, module
      HighlightClass::Number,                                                              // number
      HighlightClass::Operator,                                                            // operator
      HighlightClass::Property,                                                            // property
      HighlightClass::Punctuation, HighlightClass::Punctuation, HighlightClass::Punctuation,
      HighlightClass::Punctuation,  // punctuation.*
      HighlightClass::String,      HighlightClass::String,      HighlightClass::String,
      HighlightClass::String,      HighlightClass::String,      HighlightClass::String,
      HighlightClass::String,                             // string.*
      HighlightClass::Tag,                                // tag
      HighlightClass::Type,        HighlightClass::Type,  // type, type.builtin
      HighlightClass::Variable,    HighlightClass::Variable,    HighlightClass::Variable,  // variable.*
      HighlightClass::Parameter,  // variable.parameter
  };
  // An index past the names falls back to Variable instead of reading beyond the table.
  return index < HIGHLIGHT_NAMES.size() ? kClasses[index] : HighlightClass::Variable;
}

// Listed in the order of HighlightClass, so Parameter, value 13, gives "tok-parameter". The index
// is not checked, and the same names have to appear as selectors in the page's highlight style
// sheet.
std::string_view css_class_name(HighlightClass highlight_class) {
  static constexpr std::string_view kNames[] = {
      "tok-attribute",   "tok-comment",  "tok-constant", "tok-type",     "tok-function",
      "tok-keyword",     "tok-variable", "tok-number",   "tok-operator", "tok-property",
      "tok-punctuation", "tok-string",   "tok-tag",      "tok-parameter"};
  return kNames[static_cast<std::size_t>(highlight_class)];
}

}  // namespace ostrel::markdown
