/*
 * Renders runs of inline content and the content of table cells, and compares the exact Markdown.
 * One context, filled by hand with a note number and two anchors, stands in for what rendering a
 * whole document would have collected, so both known and unknown references can be tried. The
 * first two tests go through render_inlines, where the mode decides how breaks and pipes are
 * written. The last goes through render_table_cell, which has to bring whole blocks down to one
 * line.
 */
#include <gtest/gtest.h>

#include "../support/model_builders.h"
#include "render/markdown/markdown.h"

namespace folivex::testing {
namespace {

using render::markdown::kBlockMode;
using render::markdown::kCellMode;
using render::markdown::kHeadingMode;
using render::markdown::RenderContext;

TEST(InlineRendering, FormsOfEachInlineKind) {
  RenderContext ctx;
  // Numbers are looked up, not handed out: n3 gives 3, and a reference to an id that is not in the
  // map writes nothing.
  ctx.note_numbers["n3"] = 3;
  ctx.anchors["target"] = {"target-id", false};
  // The entry with true is the one whose bookmark writes an anchor element; a bookmark without an
  // entry leaves no trace.
  ctx.anchors["bm"] = {"bm-id", true};
  struct Case {
    const char* name;
    Inlines inlines;
    render::markdown::InlineMode mode;
    const char* out;
  };
  std::vector<Case> cases;
  // The plain space between two bold runs joins the bold, because ending and reopening it would
  // only add delimiters: "**b c**" instead of "**b** **c**".
  cases.push_back({"bold runs merge across a space", run(txt("a"), bold("b"), txt(" "), bold("c")),
                   kBlockMode, "a**b c**"});
  // A delimiter next to a space inside would not open or close emphasis, so the spaces move out.
  // With nothing but spaces no delimiters remain.
  cases.push_back({"spaces stay outside delimiters", run(bold(" word ")), kBlockMode, " **word** "});
  cases.push_back({"bold spaces are plain", run(bold("  ")), kBlockMode, "  "});
  // Strikethrough goes outside, bold and italic share one run of three stars within it.
  cases.push_back({"all three", run(Inline{Text{"x", kOn, kOn, kOn}}), kBlockMode, "~~***x***~~"});
  cases.push_back({"strike italic", run(Inline{Text{"x", kOff, kOn, kOn}}), kBlockMode, "~~*x*~~"});
  // Code wins over bold: the span is written without stars.
  cases.push_back({"bold code", run(Inline{Text{"x", kOn, kOff, kOff, kOn}}), kBlockMode, "`x`"});
  cases.push_back(
      {"unset flags are off", run(Inline{Text{"x", kUnset, kUnset, kUnset, kUnset}}), kBlockMode, "x"});
  cases.push_back({"star before italic stays", run(txt("5 * 3"), italic("i")), kBlockMode, "5 * 3*i*"});
  // Here the star touches the text before it and could pair with the one that opens the italic, so
  // it is escaped; in "5 * 3" it stands between spaces.
  cases.push_back({"closing star before italic", run(txt("a*"), italic("i")), kBlockMode, "a\\**i*"});
  cases.push_back({"relative link with spaces", run(link(LinkKind::Path, "docs/a b.pdf", run(txt("here")))),
                   kBlockMode, "[here](<docs/a b.pdf>)"});
  cases.push_back({"empty link text shows target", run(link(LinkKind::Url, "http://x.org/a", {})), kBlockMode,
                   "[http://x.org/a](http://x.org/a)"});
  // Without a known anchor the link would lead nowhere, so just its text is kept.
  cases.push_back({"unknown internal link is text", run(link(LinkKind::Internal, "nowhere", run(txt("t")))),
                   kBlockMode, "t"});
  cases.push_back({"known internal link", run(link(LinkKind::Internal, "target", run(txt("t")))), kBlockMode,
                   "[t](#target-id)"});
  cases.push_back({"emitted bookmark", run(txt("a"), bookmark("bm")), kBlockMode, "a<a id=\"bm-id\"></a>"});
  cases.push_back({"unreferenced bookmark", run(txt("a"), bookmark("other")), kBlockMode, "a"});
  cases.push_back({"note ref", run(txt("a"), note_ref("n3"), note_ref("unknown")), kBlockMode, "a[^3]"});
  // A single space follows the box whether or not the text brings its own, as the next case shows,
  // and none is added at the end of the run.
  cases.push_back({"checkbox then word", run(checkbox(true), txt("Done")), kBlockMode, "[x] Done"});
  cases.push_back({"checkbox then spaced word", run(checkbox(true), txt(" Done")), kBlockMode, "[x] Done"});
  cases.push_back({"checkbox at end", run(txt("a "), checkbox(false)), kBlockMode, "a [ ]"});
  // The same break takes three forms: a backslash and newline in a paragraph, a space in a
  // heading, which is one line, and a bare newline in a cell, which the cell writer later turns
  // into an HTML break.
  cases.push_back({"break in paragraph", run(txt("a"), br(), txt("b")), kBlockMode, "a\\\nb"});
  cases.push_back({"break in heading", run(txt("a"), br(), txt("b")), kHeadingMode, "a b"});
  cases.push_back({"break in cell", run(txt("a"), br(), txt("b")), kCellMode, "a\nb"});
  cases.push_back({"image with target", run(Inline{Image::external(" alt ", "a b.png")}), kBlockMode,
                   "![alt](<a b.png>)"});
  // With no target to point at, the alternative text is written as ordinary text.
  cases.push_back({"image without target", run(Inline{Image::without_target("alt*")}), kBlockMode, "alt*"});
  cases.push_back({"asset image", run(Inline{Image::from_asset("", AssetRef{0, "media/p.png"})}), kBlockMode,
                   "![](media/p.png)"});
  cases.push_back({"inline math", run(math(" a+b ")), kBlockMode, "$a+b$"});
  cases.push_back({"blank math vanishes", run(txt("a"), math(" ")), kBlockMode, "a"});
  for (const Case& c : cases) {
    EXPECT_EQ(render::markdown::render_inlines(c.inlines, c.mode, false, ctx), c.out) << c.name;
  }
}

// Targets that would run script or open a document of their own when
// another Markdown renderer makes them live: the link is written as its text.
TEST(InlineRendering, ScriptLinksAreWrittenAsTheirText) {
  RenderContext ctx;
  // The scheme is judged as another reader would see it: letter case is ignored, control
  // characters and blanks are passed over, character references are decoded (&#x6A; is "j") and a
  // backslash before the colon is skipped. The name has to match as a whole, so "javascripts:"
  // stays a link, and so does a path that merely contains the word. Of the data targets shown, the
  // image keeps its link while the others lose it.
  struct Case {
    LinkKind kind;
    const char* target;
    const char* out;
  } cases[] = {
      {LinkKind::Url, "javascript:alert(4)", "click"},
      {LinkKind::Url, "JavaScript:alert(4)", "click"},
      {LinkKind::Path, " \x01javascript:alert(4)", "click"},
      {LinkKind::Path, "java\tscr\nipt:alert(4)", "click"},
      {LinkKind::Path, "javascript&#58;alert(4)", "click"},
      {LinkKind::Path, "&#x6A;avascript\\:alert(4)", "click"},
      {LinkKind::Url, "vbscript:msgbox(1)", "click"},
      {LinkKind::Url, "data:text/html,<script>alert(1)</script>", "click"},
      {LinkKind::Url, "data:,x", "click"},
      {LinkKind::Url, "DATA:image/png;base64,AAAA", "[click](DATA:image/png;base64,AAAA)"},
      {LinkKind::Url, "https://x.org/javascript:a", "[click](https://x.org/javascript:a)"},
      {LinkKind::Url, "javascripts:a", "[click](javascripts:a)"},
      {LinkKind::Url, "mailto:a@x.org", "[click](mailto:a@x.org)"},
  };
  for (const Case& c : cases) {
    // Url and Path links have to give the same result, as a document may store such a target as
    // either kind.
    EXPECT_EQ(render::markdown::render_inlines(run(link(c.kind, c.target, run(txt("click")))), kBlockMode,
                                               false, ctx),
              c.out)
        << c.target;
  }
  // Without text nothing is left, not even the target.
  EXPECT_EQ(render::markdown::render_inlines(run(txt("a "), link(LinkKind::Url, "javascript:x", {})),
                                             kBlockMode, false, ctx),
            "a ");
}

TEST(InlineRendering, TableCellsAreOneLine) {
  RenderContext ctx;
  struct Case {
    const char* name;
    Blocks blocks;
    const char* out;
  };
  // Cells cannot hold block markup, so blocks are joined by HTML breaks and lists become plain
  // text with a bullet, number or label in front. A heading turns bold, a nested quote keeps its
  // text only, and the cells of a nested table row are joined by slashes, with covered and empty
  // ones left out. Pipes are escaped even within code and math, since they would otherwise end the
  // cell.
  std::vector<Case> cases;
  cases.push_back({"two paragraphs", blocks(para("x"), para("y")), "x<br>y"});
  cases.push_back({"bullets",
                   blocks(list(kBullet, 1, {item(blocks(para("one"))), item(blocks(para("two")))})),
                   "\u2022 one<br>\u2022 two"});
  cases.push_back({"numbers",
                   blocks(list(kDecimal, 1, {item(blocks(para("one"))), item(blocks(para("two")))})),
                   "1. one<br>2. two"});
  cases.push_back({"labels", blocks(list(kDecimal, 1, {item(blocks(para("one")), "(a)")})), "(a) one"});
  cases.push_back(
      {"nested table row", blocks(table({{cell("a"), cell("b")}, {covered(0, 0), cell("")}}, 0)), "a / b"});
  cases.push_back({"heading and code", blocks(heading(2, "H"), code_block(" a|b "), Block{MathBlock{"x|y"}}),
                   "**H**<br>`a\\|b`<br>$x\\|y$"});
  // Spaces at the start of the line after a break are trimmed, and the pipe right before it is
  // still escaped.
  cases.push_back({"line break and pipe", blocks(para(run(txt("a|"), br(), txt("  b")))), "a\\|<br>b"});
  cases.push_back(
      {"quote content joins", blocks(quote(blocks(para("q"), quote(blocks(para("r")))))), "q<br>r"});
  for (const Case& c : cases) EXPECT_EQ(render::markdown::render_table_cell(c.blocks, ctx), c.out) << c.name;
}

}  // namespace
}  // namespace folivex::testing
