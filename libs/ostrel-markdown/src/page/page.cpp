/*
 * Builds the HTML page around a rendered body: a fixed head, a style sheet coloured from the
 * palette, the body and the closing tags. page_head writes everything up to the open body tag, so
 * a caller can append the content itself and finish with page_tail, while wrap_page does it all in
 * one call. The sheet is written in the order base, theme, highlight, and the cascade relies on
 * the theme following the base. theme_css and highlight_css return their part of the same sheet
 * alone.
 */
#include "page/page.h"

#include <initializer_list>

namespace ostrel::markdown {
namespace {

using theme::Colour;
using theme::format_css_colour;

// The policy refuses every kind of load except inline styles and data: images, so scripts do not
// run and remote pictures do not appear. Without 'unsafe-inline' the browser would also ignore the
// style element opened at the end of this text.
constexpr std::string_view kHead =
    "<!doctype html><html><head><meta charset=\"utf-8\">"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
    "img-src "
    "data:\">"
    "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><style>";
constexpr std::string_view kHeadEnd = "</style></head><body>";
constexpr std::string_view kTail = "</body></html>";

// A rule is literal pieces with a colour between each pair of them.
void append_rule(std::string& out, std::initializer_list<std::string_view> pieces,
                 std::initializer_list<Colour> colours) {
  // Expects one colour fewer than pieces: three pieces and two colours come out as piece, colour,
  // piece, colour, piece. With too few colours the remaining pieces are joined directly, and
  // surplus colours are dropped.
  auto colour = colours.begin();
  bool first = true;
  for (std::string_view piece : pieces) {
    // No colour goes before the first piece, which holds the selector and the first property name.
    if (!first && colour != colours.end()) out += format_css_colour(*colour++);
    out += piece;
    first = false;
  }
  out += '\n';
}

// Holds layout, and borders without a colour. The border shorthands reset border-color to the text
// colour, so this sheet has to come before the theme's border-color rules; placed after them, it
// would undo those of equal specificity.
void append_base_sheet(std::string& out, const theme::Palette& p) {
  out +=
      "\n* { box-sizing: border-box; }\n"
      "body { font-family: system-ui, sans-serif; line-height: 1.6; margin: 0; padding: 1rem 1.25rem; "
      "overflow-wrap: break-word; }\n"
      "img { max-width: 100%; height: auto; }\n"
      ".ov-diagram, .ov-math-block { text-align: center; }\n"
      // A formula alone takes the place (and the margins) of its paragraph;
      // one among text is a span set on its own line.
      "div.ov-math-block { margin: 1em 0; }\n"
      "span.ov-math-block { display: block; }\n"
      ".ov-math { display: inline-block; margin: 0; }\n";
  append_rule(out, {"::selection { color: ", "; background: ", "; }"}, {p.text, p.selection});
  out +=
      "blockquote { margin-left: 0; margin-right: 0; padding-left: 1rem; border-left: 3px solid; }\n"
      "pre { overflow: auto; padding: 1rem; border: 1px solid; }\n"
      "code { padding: .1rem .25rem; }\n"
      "pre code { padding: 0; }\n"
      "table { display: block; max-width: 100%; overflow-x: auto; border-collapse: collapse; }\n"
      "td, th { border: 1px solid; padding: .25rem .5rem; }\n"
      "hr { border: 0; border-top: 1px solid; }\n"
      "li.ov-task { list-style: none; }\n"
      ".ov-check { display: inline-block; width: .75em; height: .75em; margin: 0 .5em 0 -1.25em; "
      "border: 1.5px solid; vertical-align: -.05em; }\n"
      ".ov-alert { padding: .6rem 1rem; }\n"
      ".ov-alert-title { margin: 0 0 .3rem; font-weight: 700; }\n"
      // The label stands beside the note's first block; the note's blocks
      // stand under each other in the second column.
      ".footnote-definition { display: grid; grid-template-columns: max-content minmax(0, 1fr); "
      "column-gap: .5em; row-gap: .5em; font-size: .9em; }\n"
      ".footnote-definition > * { grid-column: 2; margin: 0; }\n"
      ".footnote-definition > .footnote-definition-label { grid-column: 1; grid-row: 1; }\n";
}

// Carries colours only, so it can be produced alone for another palette; the layout it colours
// comes from the base sheet.
void append_theme_css(std::string& out, const theme::Palette& p) {
  out += '\n';
  append_rule(out, {"html, body { color: ", "; background: ", "; }"}, {p.text, p.page_background});
  append_rule(out, {"h1, h2, h3, h4, h5, h6 { color: ", "; }"}, {p.heading});
  append_rule(out, {"em { color: ", "; }"}, {p.emphasis});
  append_rule(out, {"strong { color: ", "; }"}, {p.strong});
  // Emphasis inside strong text takes the strong colour. Two type selectors outrank the single em
  // rule, so this does not depend on order.
  out += "strong em { color: inherit; }\n";
  append_rule(out, {"a { color: ", "; }"}, {p.link});
  // Keeps a link in one colour throughout. It also wins over the later code rule, because "a code"
  // is more specific than "code".
  out += "a em, a strong, a code { color: inherit; }\n";
  append_rule(out, {"li::marker { color: ", "; }"}, {p.marker});
  append_rule(out, {"blockquote, .footnote-definition { color: ", "; }"}, {p.text});
  append_rule(out, {"blockquote { background: ", "; border-color: ", "; }"},
              {p.page_background, p.quote_border});
  append_rule(out, {"h1, h2, hr, pre, th, td, .ov-image-unavailable { border-color: ", "; }"}, {p.border});
  append_rule(out, {"code { color: ", "; background: ", "; }"}, {p.inline_code, p.code_background});
  // Code in a block must not look like inline code: "pre code" outranks "code" and puts back the
  // plain text colour and page background, on which the token colours are then set.
  append_rule(out, {"pre, pre code { color: ", "; background: ", "; }"}, {p.text, p.page_background});
  append_rule(out, {"thead, th { background: ", "; }"}, {p.code_background});
  append_rule(out, {"mark { color: ", "; background: ", "; }"}, {p.text, p.selection});
  append_rule(out, {".ov-check { border-color: ", "; }"}, {p.marker});
  // A finished task has its box filled with the colour of its border.
  append_rule(out, {".ov-check-done { background: ", "; border-color: ", "; }"}, {p.marker, p.marker});
  append_rule(out, {".ov-alert { color: ", "; background: ", "; border-color: ", "; }"},
              {p.text, p.page_background, p.quote_border});
  append_rule(out, {".ov-alert-title { color: ", "; }"}, {p.strong});
  append_rule(out, {".ov-image-unavailable { color: ", "; }"}, {p.muted_text});
}

// Covers each class css_class_name can return, with related classes sharing a colour. A class
// added there without a rule here would simply inherit the colour around it.
void append_highlight_css(std::string& out, const theme::Palette& p) {
  out += '\n';
  append_rule(out, {".tok-comment { color: ", "; }"}, {p.syntax_comment});
  append_rule(out, {".tok-constant, .tok-number { color: ", "; }"}, {p.syntax_constant});
  append_rule(out, {".tok-type { color: ", "; }"}, {p.syntax_type});
  append_rule(out, {".tok-function, .tok-property { color: ", "; }"}, {p.syntax_function});
  append_rule(out, {".tok-keyword, .tok-operator { color: ", "; }"}, {p.syntax_keyword});
  append_rule(out, {".tok-string { color: ", "; }"}, {p.syntax_string});
  append_rule(out, {".tok-variable, .tok-parameter { color: ", "; }"}, {p.text});
  append_rule(out, {".tok-punctuation { color: ", "; }"}, {p.syntax_comment});
  append_rule(out, {".tok-tag, .tok-attribute { color: ", "; }"}, {p.syntax_tag});
}

}  // namespace

// Leaves out the base sheet, so it suits a page that already has the layout rules.
std::string theme_css(const theme::Palette& palette) {
  std::string out;
  append_theme_css(out, palette);
  return out;
}

std::string highlight_css(const theme::Palette& palette) {
  std::string out;
  append_highlight_css(out, palette);
  return out;
}

// body_bytes only sizes the buffer, so that the body and tail can be appended without another
// allocation; a wrong figure does not change the text. The 4096 is room for the style sheet and no
// limit on it.
std::string page_head(const theme::Palette& palette, size_t body_bytes) {
  std::string out;
  out.reserve(kHead.size() + 4096 + body_bytes + kTail.size());
  out += kHead;
  append_base_sheet(out, palette);
  append_theme_css(out, palette);
  out += '\n';
  append_highlight_css(out, palette);
  out += '\n';
  out += kHeadEnd;
  return out;
}

// Views a constant, so the result stays valid for the whole run.
std::string_view page_tail() { return kTail; }

// The body goes in as it stands, without escaping, so it has to be finished HTML already.
std::string wrap_page(std::string_view body, const theme::Palette& palette) {
  std::string out = page_head(palette, body.size());
  out += body;
  out += kTail;
  return out;
}

}  // namespace ostrel::markdown
