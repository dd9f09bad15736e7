#include <gtest/gtest.h>

#include "base/log.h"
#include "ostrel_markdown/ostrel_markdown.h"
#include "ostrel_markdown/sha256.h"
#include "render/highlight_ahead.h"

namespace ostrel::markdown {
namespace {

std::string body(std::string_view md) { return render_body(md, {}, {}); }

constexpr std::string_view kOpen = "<span class=\"ov-check\" role=\"img\" aria-label=\"Not done\"></span>";
constexpr std::string_view kDone =
    "<span class=\"ov-check ov-check-done\" role=\"img\" aria-label=\"Done\"></span>";

TEST(RenderBody, PreviewMarkup) {
  const std::string open(kOpen), done(kDone);
  struct Case {
    std::string_view markdown;
    std::string html;
  } cases[] = {
      {"a\nb", "<p>a\nb</p>\n"},
      {"# T\n", "<h1>T</h1>\n"},
      {"- [ ] a\n- [x] b\n",
       "<ul>\n<li class=\"ov-task\">" + open + "a</li>\n<li class=\"ov-task\">" + done + "b</li>\n</ul>\n"},
      {"- [ ] a\n\n- [x] b\n", "<ul>\n<li class=\"ov-task\">\n<p>" + open +
                                   "a</p>\n</li>\n<li class=\"ov-task\">\n<p>" + done +
                                   "b</p>\n</li>\n</ul>\n"},
      {"- a\n- b\n", "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n"},
      // Task and plain items side by side, and a task list inside a plain item.
      {"- a\n- [ ] b\n- c\n  - [x] d\n", "<ul>\n<li>a</li>\n<li class=\"ov-task\">" + open +
                                             "b</li>\n<li>c\n<ul>\n<li class=\"ov-task\">" + done +
                                             "d</li>\n</ul>\n</li>\n</ul>\n"},
      {"3. a\n4. b\n", "<ol start=\"3\">\n<li>a</li>\n<li>b</li>\n</ol>\n"},
      // A document image's mark carries its description, escaped.
      {"![alt *x* `<c>`](http://e/x.png)",
       "<p><span class=\"ov-image-unavailable\" role=\"img\" aria-label=\"Image unavailable: alt x "
       "&lt;c&gt;\">"
       "Image unavailable: alt x &lt;c&gt;</span></p>\n"},
      {"![](x.png) ![ ](y.png)",
       "<p><span class=\"ov-image-unavailable\" role=\"img\" aria-label=\"Image unavailable\">Image "
       "unavailable</span> <span class=\"ov-image-unavailable\" role=\"img\" aria-label=\"Image "
       "unavailable\">Image unavailable</span></p>\n"},
      {"> [!WARNING]\n> be careful\n",
       "<blockquote class=\"ov-alert ov-alert-warning\">\n<p class=\"ov-alert-title\">Warning</p>\n<p>be "
       "careful</p>\n</blockquote>\n"},
      // Text after the marker is the alert's first paragraph, not lost.
      {"> [!WARNING] Do not run this in production.\n",
       "<blockquote class=\"ov-alert ov-alert-warning\">\n<p class=\"ov-alert-title\">Warning</p>\n<p>Do not "
       "run this in production.</p>\n</blockquote>\n"},
      {"> [!TIP] A &amp; B\n> more\n",
       "<blockquote class=\"ov-alert ov-alert-tip\">\n<p class=\"ov-alert-title\">Tip</p>\n<p>A &amp; "
       "B\nmore</p>\n</blockquote>\n"},
      // The marker line's text is inline Markdown like the lines after it,
      // and never opens a block.
      {"> [!NOTE] Some *em*, `code` and [a link](https://e.org)\n> second *line*\n",
       "<blockquote class=\"ov-alert ov-alert-note\">\n<p class=\"ov-alert-title\">Note</p>\n<p>Some "
       "<em>em</em>, <code>code</code> and <a href=\"https://e.org\">a link</a>\nsecond "
       "<em>line</em></p>\n</blockquote>\n"},
      {"> [!NOTE] \\*not em\\* # no heading\n",
       "<blockquote class=\"ov-alert ov-alert-note\">\n<p class=\"ov-alert-title\">Note</p>\n<p>*not em* "
       "# no heading</p>\n</blockquote>\n"},
      {"> [!NOTE]   \n> body\n",
       "<blockquote class=\"ov-alert ov-alert-note\">\n<p class=\"ov-alert-title\">Note</p>\n<p>body</p>\n"
       "</blockquote>\n"},
      {"> [!NOTE] First\n>\n> second\n",
       "<blockquote class=\"ov-alert ov-alert-note\">\n<p class=\"ov-alert-title\">Note</p>\n<p>First</p>\n"
       "<p>second</p>\n</blockquote>\n"},
      // Code copied from the page carries no carriage returns.
      {"```\r\nplain\r\nline2\r\n```\r\n\r\n    indented\r\n    code\r\n",
       "<pre><code class=\"ov-code-block\">plain\nline2</code></pre>\n<pre><code "
       "class=\"ov-code-block\">indented\ncode</code></pre>\n"},
      // An escaped bracket is literal text, not a task mark; an entity after
      // the mark does not stop one.
      {"- \\[ ] escaped\n- [ ] a &amp; b\n",
       "<ul>\n<li>[ ] escaped</li>\n<li class=\"ov-task\">" + open + "a &amp; b</li>\n</ul>\n"},
      {"- &#91; ] e\n", "<ul>\n<li>[ ] e</li>\n</ul>\n"},
      // A byte-order mark before front matter goes with it.
      {"\xEF\xBB\xBF---\ntitle: x\n---\n# B\n",
       "<table><thead><tr><th>Field</th><th>Value</th></tr></thead><tbody>\n<tr><td>title</td><td>x</td></"
       "tr>\n"
       "</tbody></table>\n<h1>B</h1>\n"},
      // Comments show nothing; an unclosed one stays text.
      {"- a\n\n<!-- -->\n\n- b\n", "<ul>\n<li>a</li>\n</ul>\n<ul>\n<li>b</li>\n</ul>\n"},
      {"a <!-- x --> b\n", "<p>a  b</p>\n"},
      {"<!-- x --> tail\n", " tail\n"},
      {"<!-- open\n", "&lt;!-- open\n"},
      {"$a<b$", "<p>$a&lt;b$</p>\n"},
      {"==hi==", "<p><mark>hi</mark></p>\n"},
      {"~~x~~", "<p><del>x</del></p>\n"},
      // Document HTML is shown, never interpreted.
      {"<div onclick=\"x\">y</div>\n", "&lt;div onclick=&quot;x&quot;&gt;y&lt;/div&gt;\n"},
      {"a <b>c</b>", "<p>a &lt;b&gt;c&lt;/b&gt;</p>\n"},
      {"<script>alert(1)</script>\n", "&lt;script&gt;alert(1)&lt;/script&gt;\n"},
      // The two forms that converted documents carry become HTML.
      {"| a |\n|---|\n| x<br>y |\n",
       "<table><thead><tr><th>a</th></tr></thead><tbody>\n<tr><td>x<br>y</td></tr>\n</tbody></table>\n"},
      {"<a id=\"sec-1.a_b\"></a>Title\n", "<p><a id=\"sec-1.a_b\"></a>Title</p>\n"},
      {"<a id=\"x\" onclick=\"y\"></a>T\n",
       "<p>&lt;a id=&quot;x&quot; onclick=&quot;y&quot;&gt;&lt;/a&gt;T</p>\n"},
      {"<a id=\"a b\"></a>T\n", "<p>&lt;a id=&quot;a b&quot;&gt;&lt;/a&gt;T</p>\n"},
      {"[x](http://e/a b)", "<p>[x](<a href=\"http://e/a\">http://e/a</a> b)</p>\n"},
      {"[x](<http://e/a b>)", "<p><a href=\"http://e/a%20b\">x</a></p>\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(body(c.markdown), c.html) << c.markdown;
}

// Right-to-left blocks take their direction from their own text; a block
// is marked only where its first strong character sets another direction
// than it inherits, so left-to-right pages keep their bytes.
TEST(RenderBody, BlocksTakeTheirDirectionFromTheirText) {
  const std::string sheet_start = "<style>blockquote:dir(rtl)";
  const struct {
    const char* md;
    const char* html;  // before the sheet
  } cases[] = {
      {"# مقدمة\n\nهذا نص عربي. هل يعمل؟\n",
       "<h1 dir=\"auto\">مقدمة</h1>\n<p dir=\"auto\">هذا نص عربي. هل يعمل؟</p>\n"},
      {"## כותרת\n\nזוהי פסקה!\n", "<h2 dir=\"auto\">כותרת</h2>\n<p dir=\"auto\">זוהי פסקה!</p>\n"},
      // Persian, after digits and punctuation, which set no direction.
      {"12: «سلام» دنیا\n", "<p dir=\"auto\">12: «سلام» دنیا</p>\n"},
      // A list and a table take the direction of their first text; an item or
      // cell of the other direction (inline code counts) is marked on its own.
      {"- أول\n- `code` ثاني\n- English\n",
       "<ul dir=\"auto\">\n<li>أول</li>\n<li dir=\"auto\"><code>code</code> ثاني</li>\n<li "
       "dir=\"auto\">English</li>\n</ul>\n"},
      {"| الاسم | n |\n| --- | --: |\n| Apple | ٣ |\n",
       "<table dir=\"auto\"><thead><tr><th>الاسم</th><th style=\"text-align: right\" "
       "dir=\"auto\">n</th></tr></thead><tbody>\n"
       "<tr><td dir=\"auto\">Apple</td><td style=\"text-align: right\">٣</td></tr>\n</tbody></table>\n"},
      {"> ציטוט\n", "<blockquote dir=\"auto\">\n<p>ציטוט</p>\n</blockquote>\n"},
      // A loose item is marked, its paragraphs inherit; a task item keeps its class.
      {"1. خطوة\n\n   فقرة\n", "<ol dir=\"auto\">\n<li>\n<p>خطوة</p>\n<p>فقرة</p>\n</li>\n</ol>\n"},
      {"- [x] مهمة\n",
       "<ul dir=\"auto\">\n<li class=\"ov-task\"><span class=\"ov-check ov-check-done\" role=\"img\" "
       "aria-label=\"Done\"></span>مهمة</li>\n</ul>\n"},
      // A flag is a strong left-to-right character: a menu whose first item is
      // a flag and an Arabic name is a left-to-right list, and so is each item.
      {"- [🇸🇦 العربية](a.md)\n- [🇧🇦 Bosanski](b.md)\n",
       "<ul>\n<li><a href=\"a.md\">🇸🇦 العربية</a></li>\n<li><a href=\"b.md\">🇧🇦 Bosanski</a></li>\n</ul>\n"},
      // Symbols, emoji and Arabic-Indic digits set no direction; a letterlike
      // symbol is a letter.
      {"- ★ 😀 ٣ عربي\n- ℂ عربي\n",
       "<ul dir=\"auto\">\n<li>★ 😀 ٣ عربي</li>\n<li dir=\"auto\">ℂ عربي</li>\n</ul>\n"},
      {"Hello\n\n- [ ] English task\n\n> **React** הוא ספרייה\n",
       "<p>Hello</p>\n<ul>\n<li class=\"ov-task\"><span class=\"ov-check\" role=\"img\" aria-label=\"Not "
       "done\"></span>English task</li>\n</ul>\n<blockquote>\n<p><strong>React</strong> הוא ספרייה</p>\n"
       "</blockquote>\n"},
  };
  for (const auto& c : cases) {
    const std::string html = body(c.md);
    const size_t sheet = html.find(sheet_start);
    EXPECT_EQ(html.substr(0, sheet), c.html) << c.md;
    EXPECT_EQ(sheet != std::string::npos, std::string_view(c.html).find("dir=") != std::string_view::npos)
        << c.md;
  }
}

TEST(RenderBody, MathAndDiagramImagesReplaceTheirOwnMarkup) {
  DataUriMap uris{{math_asset_key("a", false), "data:image/png;base64,AAA="},
                  {diagram_asset_key("graph TD\n"), "data:image/png;base64,BBB="}};
  ImageMetricsMap sizes{{math_asset_key("a", false), {12, 10, 8}},
                        {diagram_asset_key("graph TD"), {120.5f, 40, {}}}};
  const std::string html = render_body("![](x.png) $a$\n\n```mermaid\ngraph TD\n```\n", uris, sizes);
  EXPECT_EQ(html,
            "<p><span class=\"ov-image-unavailable\" role=\"img\" aria-label=\"Image unavailable\">Image "
            "unavailable</span> <img class=\"ov-math\" style=\"width:12px;height:10px;vertical-align:-2px;\" "
            "src=\"data:image/png;base64,AAA=\" alt=\"a\" title=\"Math formula\" /></p>\n"
            "<img width=\"120.5\" style=\"width:120.5px;height:40px;\" src=\"data:image/png;base64,BBB=\" "
            "alt=\"Diagram\" title=\"Diagram\" />");
}

// Display math is a block: a div where the formula stands alone in its
// paragraph, a span (shown as a block) where a paragraph, heading or item
// holds it among other content, for a div would break the paragraph apart.
// Without an image it keeps its source.
TEST(RenderBody, DisplayMathNestsValidly) {
  const std::string div = "<div class=\"ov-math-block\">$$y$$</div>\n";
  const std::string span = "<span class=\"ov-math-block\">$$y$$</span>";
  const std::pair<std::string_view, std::string> cases[] = {
      {"$$y$$", div},
      {"$$x<y$$", "<div class=\"ov-math-block\">$$x&lt;y$$</div>\n"},
      {"a\n\n$$y$$\n\nb", "<p>a</p>\n" + div + "<p>b</p>\n"},
      {"inline $$y$$ here", "<p>inline " + span + " here</p>\n"},
      {"$$y$$ $$y$$", "<p>" + span + " " + span + "</p>\n"},
      {"*$$y$$*", "<p><em>" + span + "</em></p>\n"},
      {"# T $$y$$", "<h1>T " + span + "</h1>\n"},
      {"> $$y$$", "<blockquote>\n" + div + "</blockquote>\n"},
      {"- $$y$$", "<ul>\n<li>" + span + "</li>\n</ul>\n"},
      {"- a\n\n- $$y$$", "<ul>\n<li>\n<p>a</p>\n</li>\n<li>" + div + "</li>\n</ul>\n"},
      {"| $$y$$ |\n|---|\n",
       "<table><thead><tr><th>" + span + "</th></tr></thead><tbody>\n</tbody></table>\n"},
  };
  for (const auto& [markdown, html] : cases) EXPECT_EQ(body(markdown), html) << markdown;
}

// One image repeated many times must not grow the page past its image budget.
TEST(RenderBody, EveryCopyOfAnImageCountsAgainstThePageBudget) {
  // A quarter of the budget: base64 of 5,242,880 bytes, one padding sign.
  std::string quarter = "data:image/png;base64," + std::string(6'990'507, 'A') + "=";
  DataUriMap uris{{math_asset_key("a", false), quarter},
                  {diagram_asset_key("graph TD\n"), "data:image/png;base64,BBB="}};
  const std::string html = render_body("$a$ $a$ $a$ $a$ $a$\n\n```mermaid\ngraph TD\n```\n", uris, {});
  size_t copies = 0;
  for (size_t at = html.find(quarter); at != std::string::npos; at = html.find(quarter, at + 1)) ++copies;
  EXPECT_EQ(copies, 4u);  // exactly the budget
  EXPECT_NE(html.find("/> $a$</p>"), std::string::npos);
  EXPECT_EQ(html.find("BBB="), std::string::npos);  // no room left: the diagram shows its source
  EXPECT_NE(html.find("graph TD"), std::string::npos);
}

TEST(AssetKeys, DigestsAndPrefixes) {
  EXPECT_EQ(diagram_asset_key("graph\r\n\r\n"), diagram_asset_key("graph\n"));
  EXPECT_NE(diagram_asset_key("graph "), diagram_asset_key("graph"));
  EXPECT_NE(math_asset_key("x", true), math_asset_key("x", false));
  EXPECT_EQ(diagram_asset_key("").size(), 15u + 64u);
  EXPECT_EQ(math_asset_key("", false).size(), 12u + 64u);
  // SHA-256 of the empty text.
  EXPECT_EQ(diagram_asset_key("\n"),
            "ostrel-diagram:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// The published SHA-256 vectors, plus lengths around the padding block edge;
// each text is also hashed in uneven pieces.
TEST(AssetKeys, DigestMatchesTheStandardVectors) {
  const std::string million(1000000, 'a');
  const struct {
    std::string text;
    const char* digest;
  } cases[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopq"
       "rstnop"
       "qrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
      {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(diagram_asset_key(c.text), std::string("ostrel-diagram:") + c.digest) << c.text.size();
  }
  // Split updates give the one-shot digest, across every padding edge.
  for (size_t n : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u}) {
    const std::string text(n, 'q');
    Sha256 whole;
    whole.update(text);
    Sha256 pieces;
    for (size_t at = 0; at < n; at += 7) pieces.update(std::string_view(text).substr(at, 7));
    EXPECT_EQ(whole.finish(), pieces.finish()) << n;
  }
}

TEST(Collectors, DiagramBlocksAndMath) {
  const auto blocks = collect_diagram_blocks(
      "```mermaid extra\ngraph\n```\n\n```Mermaid\nx\n```\n\n```mermaidx\ny\n```\n\n    mermaid\n");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].code, "graph\n");
  const auto spans = collect_math_spans("$a$ and $$b$$\n\n- $c$\n");
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_FALSE(spans[0].display);
  EXPECT_TRUE(spans[1].display);
  EXPECT_EQ(spans[2].tex, "c");
  EXPECT_TRUE(collect_diagram_blocks("plain").empty());
}

// The blocks collected for drawing are the ones whose image the page shows.
TEST(Collectors, DiagramFencesAreTheOnesThePageDraws) {
  const DataUriMap uris{{diagram_asset_key("graph\n"), "data:image/png;base64,BBB="}};
  const std::pair<std::string_view, bool> cases[] = {{"mermaid", true},    {"mermaid extra", true},
                                                     {"mermaid\tx", true}, {"Mermaid", false},
                                                     {"mermaidx", false},  {"js mermaid", false}};
  for (const auto& [info, diagram] : cases) {
    const std::string md = "```" + std::string(info) + "\ngraph\n```\n";
    EXPECT_EQ(collect_diagram_blocks(md).size(), diagram ? 1u : 0u) << info;
    EXPECT_EQ(render_body(md, uris, {}).find("BBB=") != std::string::npos, diagram) << info;
  }
}

// Code and math found in every place they can stand, in the order the page
// shows them (footnote definitions last), each with its own source range.
TEST(Collectors, FindEveryPlaceInDocumentOrder) {
  const std::string md =
      "# H $h$\n\n"
      "> - item *$e$* [$l$](u)\n>\n>   ```mermaid\n>   q\n>   ```\n\n"
      "| a | b |\n|---|---|\n| $c$ | ~~$$d$$~~ |\n\n"
      "Note[^n].\n\n[^n]: foot $f$\n\n"
      "```mermaid\nlast\n```\n\n$$\ndisplay\n$$\n";
  const auto spans = collect_math_spans(md);
  std::vector<std::string> found;
  for (const auto& s : spans) {
    EXPECT_EQ(md.substr(s.start, s.end - s.start).find(s.tex), s.display ? 2u : 1u) << s.tex;
    found.push_back(s.tex);
  }
  EXPECT_EQ(found, (std::vector<std::string>{"h", "e", "l", "c", "d", "\ndisplay\n", "f"}));
  const auto blocks = collect_diagram_blocks(md);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].code, "q\n");
  EXPECT_EQ(blocks[1].code, "last\n");
  EXPECT_EQ(md.substr(blocks[1].start, blocks[1].end - blocks[1].start), "```mermaid\nlast\n```");
}

TEST(SizeStyle, ShortestFloatText) {
  EXPECT_EQ(size_style({120, {}, {}}), "width:120px;");
  EXPECT_EQ(size_style({120.5f, 10, {}}), "width:120.5px;height:10px;");
  EXPECT_EQ(size_style({1, 10, 5.75f}), "width:1px;height:10px;vertical-align:-4.25px;");
  EXPECT_EQ(size_style({0.1f, {}, 3}), "width:0.1px;");
}

TEST(RenderPage, WrapsBodyInThemedShell) {
  const auto* theme = theme::find_theme("tokyo-night");
  ASSERT_NE(theme, nullptr);
  const std::string page = render_preview_html("x", theme::derive_palette(*theme), {}, {});
  EXPECT_EQ(
      page.rfind(
          "<!doctype html><html><head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" "
          "content=\"default-src 'none'; style-src 'unsafe-inline'; img-src data:\">",
          0),
      0u);
  EXPECT_NE(page.find("</style></head><body><p>x</p>\n</body></html>"), std::string::npos);
}

}  // namespace
}  // namespace ostrel::markdown

namespace ostrel::markdown {
namespace {

// Enough code to be highlighted ahead on several threads: the front matter,
// then the blocks in turn, each followed by a paragraph.
template <size_t N>
std::string code_document(std::string md, const char* const (&blocks)[N]) {
  for (size_t i = 0; md.size() < 64 * 1024; ++i) {
    md += blocks[i % N];
    md += "\ntext " + std::to_string(i) + "\n\n";
  }
  return md;
}

// With a log sink installed the blocks are highlighted one by one as the page
// is written.
std::string body_in_order(std::string_view md) {
  base::set_log_sink([](base::LogLevel, std::string_view, std::string_view) {});
  const std::string in_order = render_body(md, {}, {});
  base::set_log_sink(nullptr);
  return in_order;
}

TEST(RenderBody, HighlightingAheadWritesTheSamePage) {
  const char* const blocks[] = {"```js\nconst a = {b: [1, 2]};\n// note\n```\n",
                                "```python\ndef f(x):\n    return x ** 2\n```\n",
                                "    indented code\n",
                                "```mermaid\ngraph TD\n```\n",
                                "```rust\nfn main() { println!(\"hi\"); }\n```\n",
                                "> ```toml\n> a = 1\n> ```\n",
                                "```unknown words\nplain\n```\n"};
  const std::string md = code_document("---\ntitle: x\nlist: [1, 2\n---\n\n", blocks);
  const std::string ahead = render_body(md, {}, {});
  EXPECT_EQ(ahead, body_in_order(md));
  EXPECT_NE(ahead.find("ov-"), std::string::npos);
}

// Blocks guessed from the text before the parse: each guess is checked
// against the parsed block, so guesses that differ (fences inside HTML, list
// items, quotes, escaped or non-ASCII info, front matter) change nothing.
TEST(RenderBody, HighlightingGuessedAheadWritesTheSamePage) {
  const char* const blocks[] = {"```js\nconst a = {b: [1, 2]};\n// note\n```\n",
                                "<div>\n```python\nnot code\n</div>\n\n",
                                "- item\n\n  ```python\n  def f(x):\n      return x\n  ```\n",
                                "```py\\thon\nx = 1\n```\n",
                                "~~~~rust  extra words \nfn main() {}\n~~~\n~~~~~\n",
                                "```caf\xC3\xA9\nplain\n```\n",
                                "    ```js\n    indented\n",
                                "```mermaid\ngraph TD\n```\n",
                                "```&amp;\nx\n```\n"};
  const std::string lf =
      code_document("---\ntitle: x\nnote: |\n  ```js\n---\n\n", blocks) + "```toml\na = 1\n";  // left open
  std::string crlf;
  for (char c : lf) c == '\n' ? crlf.append("\r\n") : crlf.append(1, c);
  for (const std::string& md : {lf, crlf}) {
    std::string guessed;
    {
      const SharedParse scope(md);
      guessed = render_body(md, {}, {});
    }
    EXPECT_EQ(guessed, body_in_order(md));
  }
}

TEST(RenderBody, FencedBlocksAreGuessedFromTheText) {
  struct Case {
    std::string_view markdown;
    std::vector<std::pair<std::string, std::string>> blocks;  // info, code
  };
  const Case cases[] = {
      {"```js\na\n```\n", {{"js", "a\n"}}},
      {"~~~  rust   x  y \nfn\n~~~~\n", {{"rust x  y", "fn\n"}}},
      {"````\n```\n````\n", {{"", "```\n"}}},
      {"```js\nlast", {{"js", "last\n"}}},
      {"```js\nx\n```  extra\n", {{"js", "x\n```  extra\n"}}},
      {" ```js\nx\n```\n```py\ny\n```\n", {{"py", "y\n"}}},  // indented fence: not guessed
      {"``` a`b\n```js\nx\n```\n", {{"js", "x\n"}}},         // not a fence
      {"```a\\b\nx\n```\n```c\ny\n```\n", {{"c", "y\n"}}},
      // Code lines are joined by LF whatever their line ends, as the parser
      // joins them.
      {"```js\r\nx\r\n\r\n```\r\n", {{"js", "x\n\n"}}},
      {"```js \rx\r```\r", {{"js", "x\n"}}},
      {"```js\r\r\nx\ny\r```\r\nz", {{"js", "\nx\ny\n"}}},
      {"```js\r\nlast", {{"js", "last\n"}}},
      {"    ```js\n    x\n", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> got;
    for (AheadBlock& b : scan_fenced_blocks(c.markdown))
      got.emplace_back(std::move(b.info), std::move(b.code));
    EXPECT_EQ(got, c.blocks) << c.markdown;
  }
}

// Whatever the line ends, the blocks the scan guesses are those the parse
// makes, so a document with CR LF line ends is highlighted ahead as well.
TEST(RenderBody, GuessedBlocksAreTheParsedOnesWhateverTheLineEnds) {
  const std::string lf =
      "# T\n\n```js\nlet a;\n\nb();\n```\n\ntext\n~~~~py  x \ny\n~~~\n~~~~\n```\n\n```\n```sh\nopen\n";
  for (std::string_view ending : {"\n", "\r\n", "\r"}) {
    std::string md;
    for (char c : lf) c == '\n' ? md.append(ending) : md.append(1, c);
    std::vector<std::pair<std::string, std::string>> parsed, guessed;
    parse_markdown(md).for_each_marked(RenderTree::kHasCode, [&](const RenderNode& n) {
      if (n.kind == RenderKind::CodeBlock) parsed.emplace_back(code_block_info(n), std::string(n.text));
    });
    for (AheadBlock& b : scan_fenced_blocks(md)) guessed.emplace_back(std::move(b.info), std::move(b.code));
    EXPECT_EQ(parsed.size(), 4u);
    EXPECT_EQ(guessed, parsed) << md;
  }
}

// Many thousands of nodes: the parser's storage is given back chunk by chunk
// while the tree is built, so every block of a long document must come out
// as it does alone (merged texts, an anchor pair read ahead, nesting, tables,
// code and math among them).
// Front matter that is no clean mapping is shown as highlighted YAML: a
// flood of unclosed openers there ends (bounded, not timed) and keeps its text.
TEST(RenderBody, FailingFrontMatterFloodKeepsItsText) {
  const std::string flood(20000, '{');
  const std::string page = body("---\n" + flood + "\n---\n\nafter\n");
  EXPECT_NE(page.find(flood), std::string::npos);
  EXPECT_NE(page.find("<p>after</p>"), std::string::npos);
}

// Front matter over the reader's budget is plain code at once: highlighting
// it would parse it all the same. Within the budget it is still a table.
TEST(RenderBody, FrontMatterOverItsBudgetIsPlainCode) {
  std::string keys;
  for (int i = 0; i < 20000; ++i) keys += "key" + std::to_string(i) + ": value\n";
  const std::string page = body("---\n" + keys + "---\n\nafter\n");
  EXPECT_EQ(page.find("<table"), std::string::npos);
  EXPECT_EQ(page.find("<span"), std::string::npos) << "highlighted";
  EXPECT_NE(page.find("<pre><code class=\"ov-code-block\">key0: value\nkey1: value\n"), std::string::npos);
  EXPECT_NE(page.find("key19999: value"), std::string::npos);
  EXPECT_NE(page.find("<p>after</p>"), std::string::npos);
  const std::string small = body("---\ntitle: Hello\n---\n\nafter\n");
  EXPECT_NE(small.find("<table"), std::string::npos);
}

TEST(RenderBody, LongDocumentRendersEachBlockAsAlone) {
  const std::string piece =
      "Some *emph* and `code`, <a id=\"x\"></a> an anchor\nand a soft break &amp; $m$.\n\n"
      "| a | b |\n|---|---|\n| 1 | **2** |\n\n"
      "- item\n  - nested [link](http://e/x) ~~gone~~\n\n"
      "```js\nlet x = 1;\n```\n\n";
  const std::string one = body(piece);
  std::string md;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    md += piece;
    expected += one;
  }
  EXPECT_EQ(body(md), expected);
  // A formula written again is listed once, at its first place.
  const auto spans = collect_math_spans(md + "$n$ $$m$$");
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(md.substr(spans[0].start, spans[0].end - spans[0].start), "$m$");
  EXPECT_EQ(spans[1].tex, "n");
  EXPECT_EQ(spans[2].start, md.size() + 4);
  EXPECT_TRUE(spans[2].display);
}

// The tree is given back chunk by chunk while the page is written: the
// front matter's table is made during that walk, and loose task items write
// their marks late, yet every block comes out as it does alone.
TEST(RenderBody, LongDocumentAfterFrontMatterRendersEachBlockAsAlone) {
  const std::string front = "---\ntitle: Notes\ntags: [a, b]\n---\n";
  const std::string piece = "- [x] done\n\n  more\n- [ ] open\n\n> quote with *emph*\n\n1. one\n2. two\n\n";
  const std::string one = body(piece);
  std::string md = front;
  std::string expected = body(front);
  ASSERT_NE(expected.find("<table"), std::string::npos);
  for (int i = 0; i < 2000; ++i) {
    md += piece;
    expected += one;
  }
  EXPECT_EQ(body(md), expected);
}

}  // namespace
}  // namespace ostrel::markdown
