// Front matter, directives, comment lines and colour declarations.
#include "preprocess/preprocess.h"

#include <gtest/gtest.h>

namespace orvane::preprocess {
namespace {

using util::ConfigValue;

// Unwraps a result that is expected to succeed. An error is recorded as a test failure and an
// empty result is returned, so the checks that follow still have something to read.
PreprocessResult pre(std::string_view s) {
  auto r = preprocess_diagram_source(s);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
  return r ? std::move(*r) : PreprocessResult{};
}

TEST(FrontMatter, TitleConfigAndLines) {
  PreprocessResult r = pre("---\ntitle: Hello\n---\ngraph TD\n");
  EXPECT_EQ(r.front_matter_title, "Hello");
  // The count includes both fence lines.
  EXPECT_EQ(r.front_matter_lines, 3u);
  EXPECT_EQ(r.body, "graph TD\n");

  // displayMode stands beside config, not inside it, yet ends up under gantt, and that section is
  // created when the source has none.
  r = pre("---\nconfig:\n  flowchart:\n    useMaxWidth: false\ndisplayMode: compact\n---\ngantt\n");
  ASSERT_NE(r.config.find("flowchart"), nullptr);
  EXPECT_FALSE(r.config.find("flowchart")->find("useMaxWidth")->boolean);
  EXPECT_EQ(r.config.find("gantt")->find("displayMode")->string, "compact");

  // An existing gantt section is extended rather than replaced: barHeight and displayMode make two
  // entries.
  r = pre("---\nconfig:\n  gantt:\n    barHeight: 4\ndisplayMode: compact\n---\ngantt\n");
  EXPECT_EQ(r.config.find("gantt")->object.size(), 2u);
}

TEST(FrontMatter, TitleTruthiness) {
  // Titles follow JavaScript rules: false, 0 and the empty string count as no title, and other
  // values are converted as String() would, so [1, 2] becomes "1,2".
  struct Case {
    std::string_view title;
    std::optional<std::string> expected;
  };
  const Case cases[] = {{"false", std::nullopt}, {"0", std::nullopt}, {"''", std::nullopt},
                        {"0.5", "0.5"},          {"[1, 2]", "1,2"},   {"{}", "[object Object]"}};
  for (const auto& c : cases) {
    PreprocessResult r = pre("---\ntitle: " + std::string(c.title) + "\n---\npie\n");
    EXPECT_EQ(r.front_matter_title, c.expected) << c.title;
  }
}

TEST(FrontMatter, FencesAndFailures) {
  auto bad = preprocess_diagram_source("---\na: [\n---\npie\n");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message,
            "Front matter is not valid YAML. YAML: unexpected end of the stream within a flow collection");
  EXPECT_EQ(bad.error().code, 2);
  // The error carries no diagram kind.
  EXPECT_FALSE(bad.error().kind.has_value());

  // Front matter that is valid YAML but not a mapping yields no title and no settings, and is
  // still cut from the body.
  PreprocessResult list = pre("---\n- a\n---\npie\n");
  EXPECT_FALSE(list.front_matter_title);
  EXPECT_TRUE(list.config.object.empty());
  EXPECT_EQ(list.body, "pie\n");

  // Four dashes are not a fence, and neither is an opening fence without a closing one: in both
  // cases the text stays in the body unchanged. Blanks after the closing dashes are allowed.
  EXPECT_EQ(pre("----\ntitle: x\n----\npie\n").body, "----\ntitle: x\n----\npie\n");
  EXPECT_EQ(pre("---\ntitle: x\n---  \npie\n").front_matter_title, "x");
  EXPECT_EQ(pre("---\ntitle: x\npie\n").body, "---\ntitle: x\npie\n");
  // An indented fence strips its indentation from the content lines.
  EXPECT_EQ(pre("  ---\n  title: x\n  ---\npie\n").front_matter_title, "x");
}

TEST(Directives, InitWrapAndRemoval) {
  // Single-quoted arguments are accepted as well as JSON. Both texts lose the directive, but
  // alternative_body keeps the line break that followed it.
  PreprocessResult r = pre("%%{init: {'theme': 'dark', 'flowchart': {'curve': 'basis'}}}%%\ngraph TD\n");
  EXPECT_EQ(r.config.find("theme")->string, "dark");
  EXPECT_EQ(r.body, "graph TD\n");
  EXPECT_EQ(r.alternative_body, "\ngraph TD\n");

  r = pre("%%{init: {\"a\": 1}}%%\n%%{wrap}%%\npie\n");
  EXPECT_TRUE(r.config.find("wrap")->boolean);
  // An explicit wrap: false in init overrides the wrap directive before it.
  r = pre("%%{wrap}%%\n%%{init: {\"wrap\": false}}%%\npie\n");
  EXPECT_FALSE(r.config.find("wrap")->boolean);

  // Arguments that are not an object add no settings, but the directive is removed all the same.
  r = pre("%%{init: 5}%%\npie\n");
  EXPECT_TRUE(r.config.object.empty());
  EXPECT_EQ(r.body, "pie\n");

  r =
      pre("---\nconfig:\n  a: 1\n---\n%%{init: {\"a\": 2, \"__proto__\": {\"x\": 1}, \"b\": "
          "[{\"constructor\": 1}]}}%%\npie\n");
  // The directive is applied over the front matter, so 2 replaces 1. The top-level "__proto__" key
  // is dropped, while a "constructor" key in an object inside an array is kept.
  EXPECT_EQ(r.config.find("a")->number, 2);
  EXPECT_EQ(r.config.find("__proto__"), nullptr);
  EXPECT_EQ(r.config.find("b")->array[0].object[0].key, "constructor");
}

TEST(Directives, FindNextDirective) {
  auto d = find_next_directive("x %%{ init : {\"a\":1} }%% y", 0);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->name, "init");
  // Blanks before the arguments are skipped and those after them are kept. end is exclusive: the
  // closing "}%%" takes up 21 to 23.
  EXPECT_EQ(*d->args, "{\"a\":1} ");
  EXPECT_EQ(d->start, 2u);
  EXPECT_EQ(d->end, 24u);
  auto open = find_next_directive("%%{init: {\"a\":1}\nrest", 0);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->end, 21u);  // takes in the rest of the text
  // A directive needs a name; empty braces are not a match.
  EXPECT_FALSE(find_next_directive("%%{ }%%", 0));
}

TEST(CommentLines, RemovedFromBodyOnly) {
  // The last line, a bare "%%" with no text after it, is not treated as a comment and stays in
  // both texts.
  PreprocessResult r = pre("graph TD\n  %% note\n  A-->B\n%%\n");
  EXPECT_EQ(r.body, "graph TD\n  A-->B\n%%\n");
  EXPECT_EQ(r.alternative_body, "graph TD\n  %% note\n  A-->B\n%%\n");
  // Blank lines left at the start once a comment is gone are removed too.
  EXPECT_EQ(pre("%% lead\n\npie\n").body, "pie\n");
}

TEST(LineEndsAndTags, NormalisedBeforeEverything) {
  EXPECT_EQ(pre("pie\r\ntitle x\rend").body, "pie\ntitle x\nend");
  // Double quotes around attribute values inside a tag become single quotes. In the last case the
  // blank after "<" means there is no tag, so its quotes stay.
  EXPECT_EQ(pre("graph TD\nA[<span class=\"x\" id=\"y\">t</span>]").body,
            "graph TD\nA[<span class='x' id='y'>t</span>]");
  EXPECT_EQ(pre("a < b=\"c\">").body, "a < b=\"c\">");
}

TEST(ColorSemicolons, LastSemicolonOfColourLines) {
  // An empty out means that strip_color_semicolons found nothing to change, as opposed to
  // returning the input text.
  struct Case {
    std::string_view in, keyword;
    std::optional<std::string> out;
  };
  // Of several semicolons on a line just the last goes, and each matching line is handled. A blank
  // between the colon and "#" prevents the match.
  const Case cases[] = {
      {"style A fill:#f9f;\n", "style", "style A fill:#f9f\n"},
      {"style A fill:#f9f;stroke:#333;\n", "style", "style A fill:#f9f;stroke:#333\n"},
      {"style A fill: #f9f;\n", "style", std::nullopt},
      {"classDef c fill:#fff;\nclassDef d color:#000;", "classDef",
       "classDef c fill:#fff\nclassDef d color:#000"},
      {"A[#quot;]\n", "style", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_color_semicolons(c.in, c.keyword), c.out) << c.in;
}

}  // namespace
}  // namespace orvane::preprocess
