/*
 * Calls the preview export through its C signature and looks at the returned document and the page
 * inside it. The helper preview copies the result, frees the buffer and parses the copy, while
 * page_of goes on to take just the HTML under a fixed theme. The tests cover theme choice, input
 * checks, formulas and diagrams that cannot be drawn, NUL bytes and link destinations.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "ostrel.h"

namespace {

// The optional raw text lets a test compare exact bytes, since the parsed form no longer shows
// spacing or escapes.
nlohmann::json preview(const uint8_t* md, intptr_t md_len, const uint8_t* slug, intptr_t slug_len,
                       std::string* raw = nullptr) {
  ResultBuffer b = ostrel_render_markdown_preview(md, md_len, slug, slug_len);
  std::string text(reinterpret_cast<const char*>(b.data), static_cast<size_t>(b.len));
  ostrel_buffer_free(b.data, b.len);
  if (raw) *raw = text;
  return nlohmann::json::parse(text);
}

const uint8_t* bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(PreviewExport, ThemeChoiceAndFallback) {
  const std::string md = "# T\n";
  // Slugs match exactly, so a capital or a leading space selects the fallback. An empty slug is
  // tried with a real pointer and with null, and the two bytes that are not UTF-8 also give a page
  // instead of an error.
  struct Case {
    const uint8_t* slug;
    intptr_t len;
    std::string resolved;
    bool fallback;
  } cases[] = {
      {bytes("nord"), 4, "nord", false},
      {bytes("Nord"), 4, "tokyo-night", true},
      {bytes(" nord"), 5, "tokyo-night", true},
      {bytes(""), 0, "tokyo-night", true},
      {nullptr, 0, "tokyo-night", true},
      {bytes("\xff\xfe"), 2, "tokyo-night", true},
      {bytes("flexoki-light"), 13, "flexoki-light", false},
  };
  for (const auto& c : cases) {
    const auto doc = preview(bytes(md), static_cast<intptr_t>(md.size()), c.slug, c.len);
    EXPECT_EQ(doc["ok"], true);
    EXPECT_EQ(doc["resolved_theme_slug"], c.resolved);
    EXPECT_EQ(doc["used_fallback"], c.fallback);
    EXPECT_NE(doc["html"].get<std::string>().find("<h1>T</h1>"), std::string::npos);
  }
}

// The Markdown is checked before the slug. Unlike a slug with an unknown name, a slug with an
// impossible pointer and length pair is a failure.
TEST(PreviewExport, InputChecks) {
  std::string raw;
  preview(bytes("\xff"), 1, bytes("nord"), 4, &raw);
  EXPECT_EQ(raw, R"({"code":"invalid_utf8","message":"markdown is not valid UTF-8","ok":false})");
  preview(nullptr, 3, nullptr, 0, &raw);
  EXPECT_EQ(raw, R"({"code":"invalid_argument","message":"null data with non-zero length","ok":false})");
  preview(bytes("x"), 1, nullptr, 2, &raw);
  EXPECT_EQ(raw, R"({"code":"invalid_argument","message":"null data with non-zero length","ok":false})");
  preview(bytes("x"), 1, bytes("n"), -1, &raw);
  EXPECT_EQ(raw, R"({"code":"invalid_argument","message":"input length is too large","ok":false})");
  // The empty document is a full page.
  const auto empty = preview(nullptr, 0, nullptr, 0);
  EXPECT_EQ(empty["ok"], true);
  EXPECT_NE(empty["html"].get<std::string>().find("<body></body></html>"), std::string::npos);
}

TEST(PreviewExport, BrokenDiagramsAndFormulasKeepTheirText) {
  // A diagram that does not compile and a formula the converter cannot read
  // keep their text; a good formula beside them becomes an image.
  const std::string md = "$\\nosuch{x}$ and $x^2$\n\n```mermaid\ngraph TD\n  A -->\n```\n";
  const auto doc = preview(bytes(md), static_cast<intptr_t>(md.size()), bytes("nord"), 4);
  const std::string html = doc["html"];
  EXPECT_NE(html.find("$\\nosuch{x}$"), std::string::npos);
  // The good formula's source must be gone, as an image takes its place. This needs the image
  // renderer, without which the TeX stays in the page.
  EXPECT_EQ(html.find("$x^2$"), std::string::npos);
  EXPECT_NE(html.find("<img class=\"ov-math\""), std::string::npos);
  EXPECT_NE(html.find("<pre><code class=\"ov-code-block\">graph TD"), std::string::npos);
}

}  // namespace

namespace {

std::string page_of(std::string_view md) {
  return preview(bytes(md), static_cast<intptr_t>(md.size()), bytes("nord"), 4)["html"].get<std::string>();
}

TEST(PreviewExport, NulReadsAsReplacementCharacter) {
  // One NUL each in the front matter, the heading and the code span, so every pass over the text
  // meets one.
  static constexpr char kDoc[] = "---\nk: a\0b\n---\n# x\0y\n\n`c\0d`\n";
  // The size comes from the array, less its terminator. Measuring it as a C string would stop at
  // the NUL in the front matter.
  const std::string html = page_of(std::string_view(kDoc, sizeof kDoc - 1));
  EXPECT_EQ(html.find('\0'), std::string::npos);
  EXPECT_NE(html.find("<h1>x\xEF\xBF\xBDy</h1>"), std::string::npos);
  // The literal is split because a hex escape takes all hex digits that follow, so "\xBDd" would
  // be read as one escape. The y in the heading is no hex digit and needs no split.
  EXPECT_NE(html.find("c\xEF\xBF\xBD"
                      "d"),
            std::string::npos);
  EXPECT_NE(html.find("a\xEF\xBF\xBD"
                      "b"),
            std::string::npos);
}

// Covers mixed case, schemes hidden behind character references (&#106; is j), a reference link
// and autolinks. The image data URI is emptied as well when it is a link destination.
TEST(PreviewExport, UnsafeLinkDestinationsAreEmpty) {
  const std::string html = page_of(
      "[a](javascript:alert(1)) [b](JaVaScRiPt:x) [c](&#106;avascript:x) [d](&#x4A;avascript:x)\n"
      "[e](vbscript:x) [f](file:///etc/passwd) [g](data:text/html,x) [h](data:image/png;base64,AA)\n"
      "[i][r] <javascript:alert(2)> <FILE:///etc/passwd> [ok](https://example.com/a)\n\n"
      "[r]: javascript:alert(3)\n");
  size_t empty = 0;
  // Each search resumes one past the last match. Four links on the first line, four on the second
  // and three on the third make 11, and the https link is not among them.
  for (size_t at = html.find("<a href=\"\""); at != std::string::npos; at = html.find("<a href=\"\"", at + 1))
    ++empty;
  EXPECT_EQ(empty, 11u) << html;
  EXPECT_NE(html.find("<a href=\"https://example.com/a\">ok</a>"), std::string::npos);
}

}  // namespace
