#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "highlight/code_block.h"

namespace ostrel::markdown {
namespace {

std::string block(std::string_view content) {
  return "<pre><code class=\"ov-code-block\">" + std::string(content) + "</code></pre>\n";
}

std::string span(std::string_view cls, std::string_view text) {
  return "<span class=\"tok-" + std::string(cls) + "\">" + std::string(text) + "</span>";
}

TEST(HighlightCodeBlock, WritesTheWrapperAndTrailingLineFeedRule) {
  struct Case {
    const char* info;
    const char* code;
    std::string expected;
  };
  const Case cases[] = {
      {"rust", "", block("")},
      {"go", "", block("")},
      {"json", "1", block(span("number", "1"))},
      {"json", "1\n", block(span("number", "1"))},
      {"json", "1\n\n", block(span("number", "1") + "\n")},
      {"go", "x := 1\n", block("x := 1")},
      {"go", "x\n\n", block("x\n")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(highlight_code_block(c.info, c.code), c.expected) << c.info << ": " << c.code;
  }
  // A token that runs over the last line end (a YAML block scalar) adds no
  // empty line.
  for (const char* code : {"a: |\n  x\n", "a: >\n  x\n", "k:\n  - >-\n    y\n"}) {
    const std::string html = highlight_code_block("yaml", code);
    EXPECT_NE(html.find("tok-string"), std::string::npos) << code;
    EXPECT_TRUE(html.ends_with("</span></code></pre>\n")) << html;
    EXPECT_EQ(std::count(html.begin(), html.end(), '\n'),
              std::count(code, code + std::char_traits<char>::length(code), '\n'))
        << html;
  }
}

TEST(HighlightCodeBlock, EscapesTheFiveCharactersInBothForms) {
  EXPECT_EQ(highlight_code_block("mermaid", "a<b>&\"c\" 'd'"),
            block("a&lt;b&gt;&amp;&quot;c&quot; &#39;d&#39;"));
  EXPECT_EQ(highlight_code_block("json", R"(["a'b&"])"),
            block("[" + span("string", "&quot;a&#39;b&amp;&quot;") + "]"));
}

TEST(HighlightCodeBlock, SpansCloseAndReopenAroundLineFeeds) {
  EXPECT_EQ(highlight_code_block("rust", "/* a\nb */"),
            block(span("comment", "/* a") + "\n" + span("comment", "b */")));
  // Nested spans close innermost first and reopen outermost first.
  EXPECT_EQ(highlight_code_block("bash", "echo \"$(\nx)\""),
            block(span("function", "echo") + " " + "<span class=\"tok-string\">&quot;$(</span>\n" +
                  "<span class=\"tok-string\">" + span("function", "x") + ")&quot;</span>"));
}

TEST(HighlightCodeBlock, CarriageReturnsDropOnlyWhenHighlighted) {
  EXPECT_EQ(highlight_code_block("json", "[1,\r\n2]\r\n"),
            block("[" + span("number", "1") + ",\n" + span("number", "2") + "]"));
  EXPECT_EQ(highlight_code_block("text", "a\r\nb\r\n"), block("a\r\nb\r"));
}

TEST(HighlightCodeBlock, LanguageQueriesGiveTheirClasses) {
  struct Case {
    const char* info;
    const char* code;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"json",
       R"({"k": "v", "b": true, "n": null})",
       {span("property", "&quot;k&quot;"), span("string", "&quot;v&quot;"), span("property", "&quot;b&quot;"),
        span("constant", "true"), span("constant", "null")},
       {}},
      {"typescript",
       "interface A {}\nconst s = \"x\";",
       {span("keyword", "interface"), span("type", "A")},
       {span("keyword", "const"), "tok-string"}},
      {"yaml", "a: true\nb: 1", {span("property", "a")}, {span("constant", "true"), ">true<"}},
      {"toml", "a = false", {}, {">false<"}},
      {"sh", "ls -la", {span("function", "ls"), span("constant", "-la")}, {}},
      {"py", "x = Foo\nprint(y)", {span("type", "Foo"), span("function", "print")}, {}},
      // A call of a local takes the local's class; the global is the builtin function.
      {"js",
       "function f(require) { return require(1); }\nrequire(2);",
       {span("variable", "require") + span("punctuation", "(") + span("number", "1"),
        span("function", "require") + span("punctuation", "(") + span("number", "2")},
       {}},
  };
  for (const auto& c : cases) {
    const std::string html = highlight_code_block(c.info, c.code);
    for (const auto& needle : c.present)
      EXPECT_NE(html.find(needle), std::string::npos) << html << "\n" << needle;
    for (const auto& needle : c.absent)
      EXPECT_EQ(html.find(needle), std::string::npos) << html << "\n" << needle;
  }
}

TEST(HighlightCodeBlock, DiffLinesAreClassifiedByTheirFirstCharacter) {
  EXPECT_EQ(highlight_code_block("diff", "--- a\n+++ b\n@@ -1 +1 @@\n-old\n+new & <x>\r\n same\n"),
            block(span("keyword", "--- a") + "\n" + span("string", "+++ b") + "\n@@ -1 +1 @@\n" +
                  span("keyword", "-old") + "\n" + span("string", "+new &amp; &lt;x&gt;") + "\n same"));
  EXPECT_EQ(highlight_code_block("patch", "+"), block(span("string", "+")));
}

TEST(HighlightCodeBlock, InvalidSyntaxStillHighlightsWhatIsRecognised) {
  const std::string html = highlight_code_block("json", R"({"a": [1, )");
  EXPECT_NE(html.find(span("number", "1")), std::string::npos) << html;
}

// Error recovery splits words into tokens ("col" "or" "s"); keyword spans
// never colour part of a word, while whole keywords keep their colour.
TEST(HighlightCodeBlock, KeywordSpansNeverCutAWord) {
  struct Case {
    const char* info;
    const char* code;
    const char* word;  // must appear whole, not split by a span
  };
  const Case cases[] = {
      {"css", "@value primary from colors;", "colors"},
      {"css", ".c { x: 1;; --notify-z: 2 }", "--notify-z"},
      {"css", "@media (--notify-x) and (--android-y) {}", "android"},
      // Recovery makes a named piece of a word too ("has" of "hash").
      {"css", "$hash: 1;", "hash"},
      {"css", "a { b: c } }} hash { }", "hash"},
  };
  for (const auto& c : cases) {
    const std::string html = highlight_code_block(c.info, c.code);
    EXPECT_NE(html.find(c.word), std::string::npos) << c.code << "\n" << html;
  }
  const std::string media = highlight_code_block("css", "@media screen and (min-width: 1px) {}");
  EXPECT_NE(media.find(span("operator", "and")), std::string::npos) << media;
  // A unit right after its number, and a pseudo-class, keep their colour.
  const std::string unit = highlight_code_block("css", "a { b: c } }} .x { width: 10px; }");
  EXPECT_NE(unit.find(span("type", "px")), std::string::npos) << unit;
  const std::string has = highlight_code_block("css", "a:has(.hash) {}");
  EXPECT_NE(has.find(span("attribute", "has")), std::string::npos) << has;
  const std::string supports = highlight_code_block("css", "@supports not (display: grid) {}");
  EXPECT_NE(supports.find(span("operator", "not")), std::string::npos) << supports;
}

TEST(HighlightCodeBlock, ConcurrentCallsShareTheConfigurations) {
  const std::string code = "a { color: red; }\n/* c */";
  std::vector<std::string> outputs(8);
  std::vector<std::thread> threads;
  for (auto& out : outputs) {
    threads.emplace_back([&out, &code] { out = highlight_code_block("css", code); });
  }
  for (auto& t : threads) t.join();
  EXPECT_NE(outputs[0].find(span("comment", "/* c */")), std::string::npos);
  for (const auto& out : outputs) EXPECT_EQ(out, outputs[0]);
}

TEST(HighlightCodeBlock, DollarQuotedSqlStringsKeepTheirText) {
  // The grammar's scanner keeps the open quote's tag between tokens; it used
  // to leak that tag whenever the parser restored its state (LeakSanitizer
  // in the sanitizer build sees it).
  const std::string code = "SELECT $tag$ body $tag$, $$ x $$;\nSELECT $a$ more\n";
  const std::string html = highlight_code_block("sql", code);
  EXPECT_NE(html.find("body"), std::string::npos);
  EXPECT_NE(html.find("tok-keyword"), std::string::npos);
  EXPECT_NE(html.find("$a$ more"), std::string::npos);
  // A tag read again while the same tag is open was not freed either.
  EXPECT_NE(highlight_code_block("sql", "$$SELECT$$").find("SELECT"), std::string::npos);
  EXPECT_NE(highlight_code_block("sql", "$q$ a $q$q$ b $q$\n").find(" b "), std::string::npos);
}

TEST(HighlightCodeBlock, NestedSpansOverManyLinesFallBackToPlain) {
  // Every line feed closes and reopens all open spans: 2000 nested strings
  // around 2000 lines would write millions of tags.
  std::string code = "echo ";
  for (int i = 0; i < 2000; ++i) code += "\"$(echo ";
  code += "x" + std::string(2000, '\n');
  for (int i = 0; i < 2000; ++i) code += ")\"";
  EXPECT_EQ(highlight_code_block("sh", code), highlight_code_block("text", code));
  // A few nested strings over the same lines still highlight.
  const std::string small = "echo \"$(echo \"$(echo x" + std::string(2000, '\n') + ")\")\"";
  EXPECT_NE(highlight_code_block("sh", small).find("tok-string"), std::string::npos);
}

// Long runs of openers that never close made highlighting quadratic (the
// query's sibling scans, the parser's error recovery): such blocks end within
// the highlighter's bounds, highlighted or plain, with all their text.
std::string without_tags(std::string_view html) {
  std::string out;
  bool in_tag = false;
  for (char c : html) {
    if (c == '<') in_tag = true;
    if (!in_tag) out.push_back(c);
    if (c == '>') in_tag = false;
  }
  return out;
}

TEST(HighlightCodeBlock, FloodsOfUnclosedOpenersKeepTheirText) {
  struct Case {
    std::string_view language;
    std::string_view unit;
  };
  const Case cases[] = {{"python", "("}, {"json", "["}, {"yaml", "{"}, {"js", "\""},
                        {"ts", "("},     {"rust", "("}, {"toml", "{"}, {"sh", "\""}};
  for (const auto& c : cases) {
    std::string code;
    for (int i = 0; i < 20000; ++i) code += c.unit;
    const bool same_text = without_tags(highlight_code_block(c.language, code)) ==
                           without_tags(highlight_code_block("text", code));
    EXPECT_TRUE(same_text) << c.language;
  }
  EXPECT_NE(highlight_code_block("python", "x = 1 + (((2)\n").find("tok-number"), std::string::npos);
}

// The query over one long call chain grows with the square of its length
// (some 2 to 5 s for this one, with the machine); the page's time budget cuts
// it short and the block is written plain, and a page whose budget is spent
// writes even a short block plain.
TEST(HighlightCodeBlock, BlocksAreWrittenPlainOnceThePageBudgetIsSpent) {
  std::string code = "x";
  for (int i = 0; i < 10000; ++i) code += ".f()";
  platform::highlight::SharedBudget page(50'000'000);
  EXPECT_EQ(highlight_code_block("js", code, &page), highlight_code_block("text", code));
  EXPECT_TRUE(page.spent());
  EXPECT_EQ(highlight_code_block("js", "let a = 1;", &page), highlight_code_block("text", "let a = 1;"));
  // Ordinary blocks take a small part of it.
  platform::highlight::SharedBudget fresh(50'000'000);
  EXPECT_NE(highlight_code_block("js", "let a = 1;", &fresh).find("tok-keyword"), std::string::npos);
  EXPECT_FALSE(fresh.spent());
}

// A block that is not code of its grammar (the parser recovering from errors
// over most of it) is given up early and written plain, however much time is
// left; a long block of real code with a few errors still highlights.
TEST(HighlightCodeBlock, BlocksOfMostlyErrorsAreGivenUpEarly) {
  std::string garbage;
  for (int i = 0; garbage.size() < 64 * 1024; ++i)
    garbage += "!@ #" + std::to_string(i) + " ]]{{ ;; <> ~~ ,, %%\n";
  EXPECT_EQ(highlight_code_block("css", garbage), highlight_code_block("text", garbage));
  std::string code;
  for (int i = 0; code.size() < 64 * 1024; ++i) {
    code += ".rule-" + std::to_string(i) + " { color: red; margin: " + std::to_string(i) + "px; }\n";
    if (i % 100 == 0) code += "}} oops\n";
  }
  EXPECT_NE(highlight_code_block("css", code).find("tok-property"), std::string::npos);
  // Cut off after its first lines, a file inside one call is an open error
  // node around complete code: no garbage.
  std::string wrapped = "module.exports = grammar({\n";
  for (int i = 0; wrapped.size() < 64 * 1024; ++i)
    wrapped += "  rule" + std::to_string(i) + ": $ => seq('a', $.b),\n";
  wrapped += "});\n";
  EXPECT_NE(highlight_code_block("js", wrapped).find("tok-property"), std::string::npos);
}

// A grammar's scanner saves its state into a fixed buffer after every token;
// a few hundred levels of indentation filled it to the last bytes.
TEST(HighlightCodeBlock, DeepIndentationKeepsItsText) {
  std::string sequence;
  for (int i = 0; i < 300; ++i) sequence += "- ";
  sequence += "a";
  std::string mapping;
  for (int i = 0; i < 300; ++i) mapping += std::string(2 * i, ' ') + "k:\n";
  mapping += std::string(600, ' ') + "v\n";
  // Python saves its open string delimiters before the indents: one open
  // string makes the size odd.
  std::string python;
  for (int i = 0; i < 520; ++i) python += std::string(i, ' ') + "if x:\n";
  python += std::string(520, ' ') + "s = \"\"\"\ntext\"\"\"\n";
  const std::pair<std::string_view, std::string> cases[] = {
      {"yaml", sequence}, {"yml", mapping}, {"python", python}};
  for (const auto& [language, code] : cases) {
    const std::string html = highlight_code_block(language, code);
    EXPECT_EQ(without_tags(html), without_tags(highlight_code_block("text", code))) << language;
    EXPECT_NE(html.find("tok-"), std::string::npos) << language;
  }
}

// Deep nesting runs on a preview-sized stack.
TEST(HighlightCodeBlock, DeepNestingOnASmallStack) {
  struct Job {
    std::string json;
    std::string rust;
    std::string json_out;
    std::string rust_out;
  } job;
  job.json = std::string(40000, '[') + "1" + std::string(40000, ']');
  job.rust = "fn f() { " + std::string(40000, '(') + "x" + std::string(40000, ')') + " }";
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    auto* j = static_cast<Job*>(arg);
    j->json_out = highlight_code_block("json", j->json);
    j->rust_out = highlight_code_block("rust", j->rust);
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_NE(job.json_out.find(span("number", "1")), std::string::npos);
  EXPECT_NE(job.rust_out.find(span("keyword", "fn")), std::string::npos);
}

}  // namespace
}  // namespace ostrel::markdown
