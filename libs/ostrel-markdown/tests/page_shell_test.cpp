/*
 * Checks the HTML page that wrap_page builds around a rendered body: a fixed head, one inline
 * style sheet, then the body as given. The sheet is three blocks in a row, a base block, theme_css
 * and highlight_css, and the last two take their colours from the palette. Some tests use the
 * fallback theme's real colours, while the full comparison uses a palette of numbered colours that
 * ties each colour in a rule to one field.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ostrel_theme/theme.h"
#include "page/page.h"

namespace ostrel::markdown {
namespace {

// The adjacent literals join into one string without line feeds. It serves as the expected prefix
// and, through its length, as the offset where the sheet starts. The policy admits inline styles
// and data: images only, which is why the sheet is written into the page rather than linked.
constexpr std::string_view kExpectedHead =
    R"(<!doctype html><html><head><meta charset="utf-8"><meta http-equiv="Content-Security-Policy" )"
    R"(content="default-src 'none'; style-src 'unsafe-inline'; img-src data:"><meta name="viewport" )"
    R"(content="width=device-width,initial-scale=1"><style>)";

// Every field a different colour, so a rule that reads the wrong field shows.
theme::Palette numbered_palette() {
  theme::Palette p{};
  // The order of this list sets the numbers that the expected sheet spells out: heading is A00001,
  // text, the 14th, is A0000E, and syntax_type, the 25th, is A00019. Add a new field at the end,
  // or the later colours all shift.
  theme::Colour* fields[] = {
      &p.heading,          &p.emphasis,
      &p.strong,           &p.link,
      &p.muted_text,       &p.marker,
      &p.quote_border,     &p.inline_code,
      &p.code_background,  &p.page_background,
      &p.surface,          &p.surface_alt,
      &p.image_background, &p.text,
      &p.image_muted,      &p.border,
      &p.image_accent,     &p.selection,
      &p.syntax_comment,   &p.syntax_keyword,
      &p.syntax_string,    &p.syntax_tag,
      &p.syntax_function,  &p.syntax_constant,
      &p.syntax_type,
  };
  // Starting at A00001 keeps six hex digits in each value, so the expected text needs no leading
  // zeros.
  theme::Colour next = 0xA00001;
  for (theme::Colour* f : fields) *f = next++;
  return p;
}

// Splits at line feeds and keeps empty pieces, so blank lines count. Text with n line feeds gives
// n + 1 entries: "a\n" gives "a" and "", and empty text gives one empty entry.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string_view::npos; start = nl + 1) {
    out.emplace_back(text.substr(start, nl - start));
  }
  out.emplace_back(text.substr(start));
  return out;
}

TEST(PageShell, EmptyBodyGivesHeadSheetAndEmptyBodyElement) {
  const theme::Palette palette = theme::derive_palette(theme::fallback_theme(false));
  const std::string page = wrap_page("", palette);
  // The cuts below count from the end of this prefix, so the test stops if it differs.
  ASSERT_TRUE(page.starts_with(kExpectedHead));
  EXPECT_TRUE(page.ends_with("}\n\n</style></head><body></body></html>"));
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<title"), std::string::npos);
  // With an empty body, what lies between the head and the fixed closing tags is the sheet alone.
  const std::string sheet =
      page.substr(kExpectedHead.size(), page.size() - kExpectedHead.size() -
                                            std::string_view("</style></head><body></body></html>").size());
  // The 32 characters are a line feed, the 29 of the first rule, another line feed and the first
  // letter of the next rule.
  EXPECT_EQ(sheet.substr(0, 32), "\n* { box-sizing: border-box; }\nb");
  // The base block has no accessor here, so it is taken from the page itself, and the test proves
  // only how the blocks are joined. The cut falls before the line feed of "\nhtml, body" because
  // theme_css brings that line feed along.
  EXPECT_EQ(sheet, std::string(sheet.substr(0, sheet.find("\nhtml, body"))) + theme_css(palette) + "\n" +
                       highlight_css(palette) + "\n");
}

TEST(PageShell, BodyIsInsertedAsWrittenWithoutReescaping) {
  const theme::Palette palette = theme::derive_palette(theme::fallback_theme(false));
  // Holds entities, bare quotes and a two-byte UTF-8 character. A second escaping would turn &amp;
  // into &amp;amp; and show up at once.
  const std::string body = "<p>a &amp; b &lt;c&gt; \"q\" \xC3\xA9</p>\n";
  const std::string page = wrap_page(body, palette);
  EXPECT_TRUE(page.ends_with("</style></head><body>" + body + "</body></html>"));
}

TEST(PageShell, TokyoNightRulesUseItsPaletteColours) {
  const std::string page = wrap_page("", theme::derive_palette(theme::fallback_theme(false)));
  const std::string_view expected_lines[] = {
      "html, body { color: #A9B1D6; background: #1A1B26; }",
      "::selection { color: #A9B1D6; background: #292E42; }",
      "code { color: #9ECE6A; background: #1F2230; }",
      "h1, h2, hr, pre, th, td, .ov-image-unavailable { border-color: #313342; }",
      ".tok-comment { color: #8088AB; }",
  };
  for (std::string_view line : expected_lines) {
    // The line feeds on both sides make the match cover a whole line, so a rule that gained a
    // declaration or a selector would not pass.
    EXPECT_NE(page.find("\n" + std::string(line) + "\n"), std::string::npos) << line;
  }
}

TEST(PageShell, BaseSheetLinesInOrderThenBlankLinesBetweenBlocks) {
  const theme::Palette palette = numbered_palette();
  const std::string page = wrap_page("", palette);
  const std::size_t begin = kExpectedHead.size();
  // The sheet ends at the first closing style tag. Its leading line feed gives the empty first
  // entry below.
  const std::vector<std::string> lines = lines_of(page.substr(begin, page.find("</style>") - begin));
  // The blank entries come from the joins. theme_css starts with a line feed, which gives one
  // blank line before it. After it come its own last line feed, a separator and the first line
  // feed of highlight_css, which give two. The two empty entries at the end are the last line feed
  // of highlight_css and the one after it.
  const std::vector<std::string> expected = {
      "",
      "* { box-sizing: border-box; }",
      "body { font-family: system-ui, sans-serif; line-height: 1.6; margin: 0; padding: 1rem 1.25rem; "
      "overflow-wrap: break-word; }",
      "img { max-width: 100%; height: auto; }",
      ".ov-diagram, .ov-math-block { text-align: center; }",
      "div.ov-math-block { margin: 1em 0; }",
      "span.ov-math-block { display: block; }",
      ".ov-math { display: inline-block; margin: 0; }",
      "::selection { color: #A0000E; background: #A00012; }",
      "blockquote { margin-left: 0; margin-right: 0; padding-left: 1rem; border-left: 3px solid; }",
      "pre { overflow: auto; padding: 1rem; border: 1px solid; }",
      "code { padding: .1rem .25rem; }",
      "pre code { padding: 0; }",
      "table { display: block; max-width: 100%; overflow-x: auto; border-collapse: collapse; }",
      "td, th { border: 1px solid; padding: .25rem .5rem; }",
      "hr { border: 0; border-top: 1px solid; }",
      "li.ov-task { list-style: none; }",
      ".ov-check { display: inline-block; width: .75em; height: .75em; margin: 0 .5em 0 -1.25em; border: "
      "1.5px "
      "solid; vertical-align: -.05em; }",
      ".ov-alert { padding: .6rem 1rem; }",
      ".ov-alert-title { margin: 0 0 .3rem; font-weight: 700; }",
      ".footnote-definition { display: grid; grid-template-columns: max-content minmax(0, 1fr); column-gap: "
      ".5em; row-gap: .5em; font-size: .9em; }",
      ".footnote-definition > * { grid-column: 2; margin: 0; }",
      ".footnote-definition > .footnote-definition-label { grid-column: 1; grid-row: 1; }",
      "",
      "html, body { color: #A0000E; background: #A0000A; }",
      "h1, h2, h3, h4, h5, h6 { color: #A00001; }",
      "em { color: #A00002; }",
      "strong { color: #A00003; }",
      "strong em { color: inherit; }",
      "a { color: #A00004; }",
      "a em, a strong, a code { color: inherit; }",
      "li::marker { color: #A00006; }",
      "blockquote, .footnote-definition { color: #A0000E; }",
      "blockquote { background: #A0000A; border-color: #A00007; }",
      "h1, h2, hr, pre, th, td, .ov-image-unavailable { border-color: #A00010; }",
      "code { color: #A00008; background: #A00009; }",
      "pre, pre code { color: #A0000E; background: #A0000A; }",
      "thead, th { background: #A00009; }",
      "mark { color: #A0000E; background: #A00012; }",
      ".ov-check { border-color: #A00006; }",
      ".ov-check-done { background: #A00006; border-color: #A00006; }",
      ".ov-alert { color: #A0000E; background: #A0000A; border-color: #A00007; }",
      ".ov-alert-title { color: #A00003; }",
      ".ov-image-unavailable { color: #A00005; }",
      "",
      "",
      ".tok-comment { color: #A00013; }",
      ".tok-constant, .tok-number { color: #A00018; }",
      ".tok-type { color: #A00019; }",
      ".tok-function, .tok-property { color: #A00017; }",
      ".tok-keyword, .tok-operator { color: #A00014; }",
      ".tok-string { color: #A00015; }",
      ".tok-variable, .tok-parameter { color: #A0000E; }",
      ".tok-punctuation { color: #A00013; }",
      ".tok-tag, .tok-attribute { color: #A00016; }",
      "",
      "",
  };
  // Compares the sheet as a whole, so a rule added, dropped or moved fails here, as does one that
  // reads another palette field.
  EXPECT_EQ(lines, expected);
  // These line feeds belong to the blocks themselves. Moving one into wrap_page could leave the
  // page the same but would break these checks.
  EXPECT_TRUE(theme_css(palette).starts_with("\nhtml, body"));
  EXPECT_TRUE(highlight_css(palette).starts_with("\n.tok-comment"));
  EXPECT_TRUE(highlight_css(palette).ends_with("#A00016; }\n"));
}

}  // namespace
}  // namespace ostrel::markdown
