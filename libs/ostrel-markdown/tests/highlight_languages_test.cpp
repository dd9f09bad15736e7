/*
 * Checks the path from a fence's info string to a CSS token class. The first test turns info
 * strings into languages, the second asks for each language's configuration, and the last two
 * check the tables behind the colours: highlight names to CSS classes, and the capture names of a
 * grammar's query to highlight names. HIGHLIGHT_NAMES joins those two halves, as a highlight is
 * passed around as an index into it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "highlight/languages.h"

namespace ostrel::markdown {
namespace {

TEST(HighlightLanguages, InfoWordSelectsLanguage) {
  using L = HighlightLanguage;
  // The first word decides, whatever its case, and white space ends it but a comma does not:
  // "rust,ignore" stays one word that names no language, while "toml\tx" gives Toml.
  const std::pair<const char*, std::optional<L>> cases[] = {
      {"  Rust  {.numberLines}", L::Rust},
      {"rust,ignore", std::nullopt},
      {"Python", L::Python},
      {"PY", L::Python},
      {"sequel", L::Sql},
      {"patch", L::Diff},
      {"yml", L::Yaml},
      {"htm", L::Html},
      {"sh", L::Bash},
      {"shell", L::Bash},
      {"tsx", L::Tsx},
      {"ts", L::Typescript},
      {"\u00a0json\u3000", L::Json},  // Unicode white space is trimmed
      {"toml\tx", L::Toml},
      {"jsx", std::nullopt},
      {"c", std::nullopt},
      {"go", std::nullopt},
      {"mermaid", std::nullopt},
      {"", std::nullopt},
      {" \t ", std::nullopt},
      {"\vrust", L::Rust},        // trimmed as Unicode white space,
      {"rust\vx", std::nullopt},  // but no separator inside the word
  };
  for (const auto& [info, expected] : cases) {
    EXPECT_EQ(language_from_info(info), expected) << '"' << info << '"';
  }
}

TEST(HighlightLanguages, EveryGrammarLanguageBuildsItsConfigurationOnce) {
  for (std::size_t i = 0; i < kHighlightLanguageCount; ++i) {
    // The cast relies on the enumerators running from 0 without gaps up to
    // kHighlightLanguageCount.
    const auto language = static_cast<HighlightLanguage>(i);
    const auto* config = highlight_config_for(language);
    // Diff is a language without a configuration, so callers must expect null for it.
    if (language == HighlightLanguage::Diff) {
      EXPECT_EQ(config, nullptr);
      continue;
    }
    ASSERT_NE(config, nullptr) << configuration_name(language);
    EXPECT_EQ(config->name(), configuration_name(language));
    // The same pointer on a second call shows that the configuration is kept, not built again.
    EXPECT_EQ(highlight_config_for(language), config);
  }
}

TEST(HighlightLanguages, HighlightNamesMapToTokenClasses) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"attribute", "tok-attribute"},
      {"comment", "tok-comment"},
      {"constant.builtin", "tok-constant"},
      {"constructor", "tok-type"},
      {"type.builtin", "tok-type"},
      {"function.method.call", "tok-function"},
      {"keyword", "tok-keyword"},
      {"label", "tok-variable"},
      {"module", "tok-variable"},
      {"variable.member", "tok-variable"},
      {"number", "tok-number"},
      {"operator", "tok-operator"},
      {"property", "tok-property"},
      {"punctuation.special", "tok-punctuation"},
      {"string.special.symbol", "tok-string"},
      {"tag", "tok-tag"},
      {"variable.parameter", "tok-parameter"},
  };
  for (const auto& [name, css] : cases) {
    const auto it = std::find(HIGHLIGHT_NAMES.begin(), HIGHLIGHT_NAMES.end(), name);
    // Stops here if the name is missing, since the index taken from the end iterator would lie
    // outside the table.
    ASSERT_NE(it, HIGHLIGHT_NAMES.end()) << name;
    EXPECT_EQ(css_class_name(highlight_class_for(static_cast<std::size_t>(it - HIGHLIGHT_NAMES.begin()))),
              css)
        << name;
  }
}

TEST(HighlightLanguages, QueryCaptureNamesResolveAgainstRecognisedNames) {
  struct Case {
    HighlightLanguage language;
    std::string_view capture;
    // nullopt means that the capture exists in the query but gets no highlight.
    std::optional<std::string_view> resolved;
  };
  // A dotted capture without an entry of its own falls back to a shorter one:
  // "comment.documentation" resolves to "comment", while "type.builtin" matches in full.
  const Case cases[] = {
      {HighlightLanguage::Rust, "comment.documentation", "comment"},
      {HighlightLanguage::Rust, "escape", std::nullopt},
      {HighlightLanguage::Rust, "type.builtin", "type.builtin"},
      {HighlightLanguage::Rust, "punctuation.bracket", "punctuation.bracket"},
      {HighlightLanguage::Yaml, "boolean", std::nullopt},
      {HighlightLanguage::Toml, "boolean", std::nullopt},
      {HighlightLanguage::Toml, "string.special", "string.special"},
  };
  for (const auto& c : cases) {
    const auto* config = highlight_config_for(c.language);
    ASSERT_NE(config, nullptr);
    const auto names = config->capture_names();
    const auto it = std::find(names.begin(), names.end(), c.capture);
    ASSERT_NE(it, names.end()) << c.capture;
    // A capture's id is its position in capture_names().
    const auto index = config->highlight_for_capture(static_cast<std::uint32_t>(it - names.begin()));
    if (c.resolved) {
      ASSERT_TRUE(index.has_value()) << c.capture;
      EXPECT_EQ(HIGHLIGHT_NAMES[*index], *c.resolved);
    } else {
      EXPECT_FALSE(index.has_value()) << c.capture;
    }
  }
}

}  // namespace
}  // namespace ostrel::markdown
