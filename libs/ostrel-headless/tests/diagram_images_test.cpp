/*
 * Renders Markdown pages with fenced diagrams and formulas and checks the images, keys, cache use,
 * pixel budget and HTML that come out, then measures the colours of diagram text and icons against
 * what lies under them. The image tests pass a document through render_embedded_assets, turn the
 * result into URI and metrics maps, and hand both to the HTML renderer with the same document. The
 * contrast tests stop earlier: they compile a source, put a palette's colours into the SVG and
 * read fills back from it, so they ask for no fonts. The diagram and formula caches and the worker
 * count are shared by the whole process, so a test that needs fresh drawing must clear the caches
 * first. Tests that draw with real fonts skip themselves where the fonts are absent.
 */
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <map>
#include <thread>

#include "colour_blend.h"
#include "compiler/compiler.h"
#include "diagram/diagram_images.h"
#include "headless_internal.h"
#include "math/math_images.h"
#include "test_fonts.h"
#include "work/ordered_pool.h"

namespace ostrel::headless {
namespace {

// Ends in exactly one newline, so fenced() can close the block directly after it and a test can
// append further message lines.
const char* kSequence = "sequenceDiagram\n  Alice->>Bob: Hello\n  Bob-->>Alice: Hi\n";

FontChoice preview_fonts() {
  return choose_font_families(setup_fonts({}), std::nullopt, std::nullopt, std::nullopt);
}

// The slug must name a theme that find_theme knows, because the result is dereferenced directly.
theme::Palette palette_of(std::string_view slug) { return theme::derive_palette(*theme::find_theme(slug)); }

// The source must end in a newline, or the closing fence would land on its last line and not close
// the block. The blank line after the fence separates it from what follows.
std::string fenced(std::string_view source) { return "```mermaid\n" + std::string(source) + "```\n\n"; }

TEST(DiagramImages, EachDistinctDiagramBecomesOnePng) {
  if (!testing::have_fonts()) GTEST_SKIP() << "fonts missing";
  // Five blocks: a good diagram, the same one with two more trailing newlines, one whose message
  // has no target, a second good one with U+6F22 in its label, and one of no known kind. The
  // second shares the first one's image, so extra newlines at the end must not change the key.
  const std::string doc = "# T\n\n" + fenced(kSequence) + fenced(std::string(kSequence) + "\n\n") +
                          fenced("sequenceDiagram\n  A->>\n") +
                          fenced("sequenceDiagram\n  X->>Y: \xE6\xBC\xA2\n") + fenced("not a diagram\n");
  const RenderedAssets assets = render_embedded_assets(doc, palette_of("nord"), preview_fonts());
  ASSERT_EQ(assets.images.size(), 2u);  // the repeat, the broken and the unknown ones get none
  const auto& first = assets.images[0];
  EXPECT_EQ(first.key, markdown::diagram_asset_key(kSequence));
  ASSERT_TRUE(first.png);
  // A PNG file starts with the byte 0x89 and then the letters PNG, hence the range from index 1 up
  // to, but not including, 4.
  EXPECT_EQ(std::string(first.png->begin() + 1, first.png->begin() + 4), "PNG");
  // A diagram carries a display width and no height. The img tag checked below therefore sets a
  // width alone and leaves the height to the browser.
  EXPECT_FLOAT_EQ(first.metrics.display_width, 200.0f);
  EXPECT_FALSE(first.metrics.display_height);
  EXPECT_GT(first.pixels, 0u);
  // Images come in document order, with the blocks that gave none left out, so the fourth block
  // lands at index 1.
  EXPECT_EQ(assets.images[1].key, markdown::diagram_asset_key("sequenceDiagram\n  X->>Y: \xE6\xBC\xA2\n"));

  const auto uris = build_data_uri_map(assets);
  // The text after the comma is the base64 form of the fixed PNG signature, so this holds whatever
  // the picture shows.
  EXPECT_TRUE(uris.at(first.key).starts_with("data:image/png;base64,iVBORw0KGgo"));
  const std::string html =
      markdown::render_preview_html(doc, palette_of("nord"), uris, build_image_metrics_map(assets));
  EXPECT_NE(html.find("<img width=\"200\" style=\"width:200px;\""), std::string::npos);
  EXPECT_NE(html.find(uris.at(first.key)), std::string::npos);
}

TEST(DiagramImages, ThemeChangeRendersAgainInTheNewColours) {
  if (!testing::have_fonts()) GTEST_SKIP() << "fonts missing";
  const std::string doc = fenced(kSequence);
  const auto dark = render_embedded_assets(doc, palette_of("nord"), preview_fonts());
  // Same document, palette and fonts as the line before. The pointer comparison below proves
  // reuse, where comparing bytes would also pass for a second identical drawing.
  const auto dark_again = render_embedded_assets(doc, palette_of("nord"), preview_fonts());
  const auto light = render_embedded_assets(doc, palette_of("flexoki-light"), preview_fonts());
  ASSERT_EQ(dark.images.size(), 1u);
  ASSERT_EQ(light.images.size(), 1u);
  EXPECT_EQ(dark.images[0].png.get(), dark_again.images[0].png.get());  // served from the cache
  EXPECT_NE(*dark.images[0].png, *light.images[0].png);
  // The asset key comes from the source alone, so the page finds its image under the same key in
  // either theme. Keeping the two themes' pixels apart is the job of the cache key, which also
  // takes the palette.
  EXPECT_EQ(dark.images[0].key, light.images[0].key);
}

// The fills of a pie's slices after the theme's properties are put in.
std::vector<std::string> slice_fills(const theme::Palette& palette) {
  // The values fall from 5 to 1, so the slices come in the same order whether they are laid out by
  // source or by size, and slice i can be compared with series colour i.
  const auto compiled =
      orvane::compile_diagram("pie\n  \"A\" : 5\n  \"B\" : 4\n  \"C\" : 3\n  \"D\" : 2\n  \"E\" : 1\n",
                              diagram::kCompileOptions, 0.0);
  EXPECT_TRUE(compiled);
  // The ASSERT macros return without a value and can't be used in a function that returns one, so
  // a failure is recorded above and the function leaves with an empty list.
  if (!compiled) return {};
  const std::string svg =
      diagram::resolve_svg_vars(compiled->svg, diagram::build_property_table(palette, ""));
  std::vector<std::string> fills;
  // Restarting one past the last match is what moves the search on; restarting at the match itself
  // would find it again without end.
  for (size_t at = svg.find("class=\"orvane-slice\""); at != std::string::npos;
       at = svg.find("class=\"orvane-slice\"", at + 1)) {
    // The 6 skips the characters of fill=" so that the index stands on the value, which runs to
    // the next quote. The search starts at the class, so the slice's fill must be written after
    // its class attribute.
    const size_t fill = svg.find("fill=\"", at) + 6;
    fills.push_back(svg.substr(fill, svg.find('"', fill) - fill));
  }
  return fills;
}

TEST(DiagramImages, ChartSeriesTakeTheThemesSeriesColours) {
  for (std::string_view slug : {"tokyo-night", "flexoki-light", "white"}) {
    const theme::Palette palette = palette_of(slug);
    std::vector<std::string> expected;
    for (size_t i = 0; i < 5; ++i) expected.push_back(theme::format_css_colour(palette.series[i]));
    EXPECT_EQ(slice_fills(palette), expected) << slug;
  }
  // A palette whose series differ gets its own cache entry.
  theme::Palette changed = palette_of("nord");
  changed.series[4] = 0x010203;
  // The same digest, source and scale go into both keys, so the changed series colour is the one
  // thing that can make them differ.
  const std::array<uint8_t, 32> digest{};
  EXPECT_NE(diagram::diagram_cache_key("pie\n", palette_of("nord"), digest, 1.0f),
            diagram::diagram_cache_key("pie\n", changed, digest, 1.0f));
}

TEST(DiagramImages, ACharacterNoFontDrawsCostsNoImage) {
  if (!testing::have_fonts()) GTEST_SKIP() << "fonts missing";
  // U+10FFFD is in no font: its diagram takes the missing glyph, and the
  // plain diagram and the formula beside it are drawn as ever.
  const std::string odd = "flowchart LR\n  a[Deploy \xF4\x8F\xBF\xBD] --> b[Done]\n";
  const std::string doc = fenced(odd) + fenced(kSequence) + "Inline $x^2$ math.\n";
  const RenderedAssets assets = render_embedded_assets(doc, palette_of("nord"), preview_fonts());
  ASSERT_EQ(assets.images.size(), 3u);
  EXPECT_EQ(assets.images[0].key, markdown::diagram_asset_key(odd));
  EXPECT_EQ(assets.images[1].key, markdown::diagram_asset_key(kSequence));
  // The formula follows the diagrams in the list and is told from them by its key's prefix.
  EXPECT_TRUE(assets.images[2].key.starts_with("ostrel-math:"));
}

TEST(DiagramImages, EmojiAndDingbatsAreDrawnByTheSymbolFace) {
  if (!testing::have_fonts()) GTEST_SKIP() << "fonts missing";
  // The tests' own fontconfig lists the bootstrap's fonts, Symbola among them.
  const auto mono = fonts::load_class_faces(preview_fonts(), fonts::FamilyClass::Mono,
                                            {U'a', 0x2705, 0x274C, 0x1F680, 0x2714});
  ASSERT_TRUE(mono) << static_cast<int>(mono.error().kind);
  // The chosen family comes first in the list and the fallbacks after it, so the face brought in
  // for the symbols is looked for at the back.
  EXPECT_EQ(mono->back().family, "Symbola");
  // The labels hold U+2705 and U+1F680, two of the characters asked for above, so the face list
  // just checked is known to cover them.
  const std::string doc = fenced("flowchart LR\n  a[\xE2\x9C\x85 build] --> b[\xF0\x9F\x9A\x80 ship]\n");
  EXPECT_EQ(render_embedded_assets(doc, palette_of("nord"), preview_fonts()).images.size(), 1u);
}

TEST(DiagramImages, CharactersTheWritersAddAreAskedOfTheFonts) {
  // A railroad terminal of one space is drawn as U+2423, which the source
  // never holds; a kind that adds nothing asks for nothing more.
  const std::vector<char32_t> railroad = diagram_code_points({"railroad-ebnf-beta\na = \" \" ;\n"});
  EXPECT_NE(std::find(railroad.begin(), railroad.end(), char32_t{0x2423}), railroad.end());
  const std::vector<char32_t> pie = diagram_code_points({"pie\n\"A\": 1\n"});
  // Compared as lists, so the order counts too: a kind that adds nothing must return the source's
  // characters in the order distinct_code_points gives.
  EXPECT_EQ(pie, fonts::distinct_code_points("pie\n\"A\": 1\n"));
  // A monospace family without U+2423 still gets a face that has it.
  const FontChoice noto{"sans-serif", "serif", "Noto Sans", "sans-serif", "serif", "Noto Sans", 0};
  const auto faces = fonts::load_class_faces(noto, fonts::FamilyClass::Mono, railroad);
  // The check below means something only if Noto Sans was really found and lacks U+2423; on other
  // machines the test is skipped. The order matters, since the face list must be known to hold a
  // value before its front is read.
  if (!testing::have_fonts() || !faces || faces->front().family != "Noto Sans" ||
      fonts::face_has_glyph(*faces->front().file, faces->front().index, 0x2423).has_glyph)
    GTEST_SKIP() << "fonts missing";
  EXPECT_TRUE(std::any_of(faces->begin(), faces->end(),
                          [](const fonts::FontFace& f) { return fonts::face_covers(f.coverage, 0x2423); }));
}

TEST(DiagramImages, CharacterReferencesAreAskedOfTheFonts) {
  // Added characters are expected after the source's own. For "a #9829;" the list is that of the
  // source text followed by 0x2665, which is 9829 in hex. In the third case &amp; adds nothing, as
  // the source already holds an ampersand.
  const struct {
    const char* source;
    std::vector<char32_t> added;  // beyond the source's own characters
  } cases[] = {
      {"a #9829;", {0x2665}},
      {"a #hearts;", {0x2665}},
      {"a &hearts; &amp;", {0x2665}},
      {"#foo; &bogus; #;", {}},  // nothing a label would decode
  };
  for (const auto& c : cases) {
    const std::vector<char32_t> own = fonts::distinct_code_points(c.source);
    std::vector<char32_t> expected = own;
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(diagram_code_points({c.source}), expected) << c.source;
  }
}

TEST(DiagramImages, ReferencedCharacterTheMonospaceFaceLacksIsDrawnByAFallback) {
  // Latin Modern Mono has no heart; the source names it only by reference.
  const FontChoice lm{"sans-serif",        "serif", "Latin Modern Mono", "sans-serif", "serif",
                      "Latin Modern Mono", 0};
  // Asks for a plain letter first, just to learn which face answers for the family. The test goes
  // on only if that face is Latin Modern Mono and has no U+2665, since otherwise no fallback would
  // be needed.
  auto lm_faces = fonts::load_class_faces(lm, fonts::FamilyClass::Mono, {U'a'});
  if (!testing::have_fonts() || !lm_faces || lm_faces->front().family != "Latin Modern Mono" ||
      fonts::face_has_glyph(*lm_faces->front().file, lm_faces->front().index, 0x2665).has_glyph)
    GTEST_SKIP() << "fonts missing";
  const auto assets =
      render_embedded_assets(fenced("mindmap\n  root\n    a #9829;\n"), palette_of("nord"), lm);
  EXPECT_EQ(assets.images.size(), 1u);
}

// Fills the cache with stand-in images of the given size under the keys that
// these sources get, so the budget is exercised without huge drawings. The
// block after the one that no longer fits is a real diagram: it is never
// drawn, so it never reaches the cache.
TEST(DiagramImages, TheFirstDiagramPastThePixelBudgetEndsTheDrawing) {
  // An empty list of faces is enough, because the good blocks are found in the cache. The same
  // list gives the digest here and goes to the renderer below, so both sides build equal cache
  // keys.
  const fonts::FaceLists faces;
  const auto digest = fonts::font_setup_digest(faces.mono);
  const theme::Palette palette = palette_of("nord");
  std::string doc;
  for (int i = 0; i < 5; ++i) {
    const std::string source = "sequenceDiagram\n  A" + std::to_string(i) + "->>B: x\n";
    doc += fenced(source);
    // The 100 bytes are no real PNG. The budget counts width times height, here 5000 x 3000 =
    // 15,000,000 pixels, and not the size of the file.
    raster::RasterImage image{std::make_shared<const std::vector<uint8_t>>(100, uint8_t{1}), 5000, 3000,
                              5000};
    diagram::diagram_cache().insert(diagram::diagram_cache_key(source, palette, digest, 1.0f), image);
  }
  const std::string after = "graph TD\n  A --> B\n";
  doc += fenced(after);
  const auto images = diagram::render_diagram_blocks(doc, palette, faces, 1.0f);
  EXPECT_EQ(images.size(), 4u);  // 4 x 15,000,000 pixels; the fifth would pass 64,000,000
  // The lookup uses the key the renderer would have stored under, so an empty answer shows that
  // the last block was not drawn, and not merely left out of the result.
  EXPECT_FALSE(diagram::diagram_cache().lookup(diagram::diagram_cache_key(after, palette, digest, 1.0f)));
}

TEST(DiagramImages, FormulasGetWhatTheDiagramsLeaveOfTheBudget) {
  const auto png = std::make_shared<const std::vector<uint8_t>>(10, uint8_t{1});
  std::vector<RenderedImage> diagrams = {{"d", png, 60'000'000, {}}};
  // The diagrams use 60,000,000 of the 64,000,000 pixels. The first formula brings the sum to
  // 63,000,000 and the second would make it 65,000,000. The third would still fit at 63,500,000,
  // but it is dropped as well, because the first one that does not fit ends the list.
  std::vector<math::MathImage> formulas = {
      {"m1", png, 3'000'000, 10, 8, 6}, {"m2", png, 2'000'000, 10, 8, 6}, {"m3", png, 500'000, 12, 9, 7}};
  const RenderedAssets merged = merge_rendered_assets(diagrams, formulas);
  ASSERT_EQ(merged.images.size(), 2u);  // m2 does not fit: the formulas end there
  EXPECT_EQ(merged.images[1].key, "m1");
  // Unlike a diagram, a formula keeps its height and baseline in the metrics, here the 8 and 6
  // given for m1.
  EXPECT_EQ(merged.images[1].metrics.display_height, 8.0f);
  EXPECT_EQ(merged.images[1].metrics.baseline, 6.0f);
}

// The pool changes when images are drawn, never what the page holds.
TEST(DiagramImages, APageIsTheSameDrawnOnOneThreadOrMany) {
  if (!testing::have_fonts()) GTEST_SKIP() << "fonts missing";
  std::string doc = "# Many\n\n";
  for (int i = 0; i < 12; ++i) {
    doc += fenced("graph LR\n  A" + std::to_string(i) + "[Start " + std::to_string(i) + "] --> B{Check}\n");
    doc += fenced(std::string(kSequence) + "  Alice->>Bob: round " + std::to_string(i) + "\n");
    doc += "Text $x_{" + std::to_string(i) + "}^2 + \\frac{1}{" + std::to_string(i + 1) +
           "}$ and $$\\sum_{k=" + std::to_string(i) + "}^n k$$\n\n";
  }
  // The last formula repeats the one from round 1 of the loop, and the broken graph gives no
  // image, so shared and failed work are both part of the comparison.
  doc += fenced(kSequence) + fenced("graph TD\n  broken -->\n") + "Again $x_{1}^2 + \\frac{1}{2}$.\n";
  const theme::Palette palette = palette_of("nord");
  // Draws the whole page from nothing with the given number of workers. Without clearing both
  // caches, later calls would find the first call's images and compare them with themselves.
  const auto page = [&](unsigned workers) {
    work::set_worker_count(workers);
    diagram::diagram_cache().clear();
    math::math_cache().clear();
    const RenderedAssets assets = render_embedded_assets(doc, palette, preview_fonts());
    return markdown::render_preview_html(doc, palette, build_data_uri_map(assets),
                                         build_image_metrics_map(assets));
  };
  const std::string one = page(1);
  size_t embedded = 0;
  for (size_t at = one.find("data:image/png"); at != std::string::npos;
       at = one.find("data:image/png", at + 1))
    ++embedded;
  // The loop makes 24 different diagrams and the plain sequence after it one more, so 25 is
  // reached before any formula is counted. The floor keeps two pages without images from passing
  // as equal.
  EXPECT_GE(embedded, 25u);
  // Going from 8 to 3 and back to 8 also covers a pool that shrinks and grows between pages.
  for (unsigned workers : {8u, 3u, 8u}) EXPECT_EQ(page(workers), one) << workers << " workers";
  // The count outlasts this test's calls, so the 8 left by the loop is replaced here.
  work::set_worker_count(0);

  // Previews on several threads at once share the pool.
  diagram::diagram_cache().clear();
  math::math_cache().clear();
  // Sized before the threads start and not resized afterwards, so each thread can write its own
  // string without a lock.
  std::vector<std::string> pages(4);
  {
    std::vector<std::thread> previews;
    // Capturing out by reference binds to the string in pages and not to the loop variable, so it
    // stays valid after the loop has moved on.
    for (std::string& out : pages)
      previews.emplace_back([&] {
        for (int round = 0; round < 3; ++round) {
          const RenderedAssets assets = render_embedded_assets(doc, palette, preview_fonts());
          const std::string html = markdown::render_preview_html(doc, palette, build_data_uri_map(assets),
                                                                 build_image_metrics_map(assets));
          // Keeps the first page and lets later rounds replace it only with a page that differs. A
          // mismatch in any of the three rounds therefore survives to the check below, even if the
          // next round is right again.
          if (round == 0 || html != one) out = html;
        }
      });
    // A std::thread must be joined before it is destroyed, or the program ends. Joining also makes
    // sure that the strings are finished before they are read.
    for (std::thread& t : previews) t.join();
  }
  for (const std::string& html : pages) EXPECT_TRUE(html == one);
}

}  // namespace
}  // namespace ostrel::headless

namespace ostrel::headless {
namespace {

// Every run of text of a diagram drawn in a theme: the colour it is drawn
// in (inherited as the rasteriser inherits it), whether it is outlined with
// the background colour, and its first characters.
struct TextRun {
  theme::Colour fill;
  // True only where the stroke in force equals the palette's image background exactly; any other
  // outline colour counts as none.
  bool halo;
  // Cut to 30 bytes, with leading blanks kept. Callers compare short labels whole and longer ones
  // by their start.
  std::string text;
};

// Takes just the seven-character form, such as #fde2e2. Values like none, #fff or an empty string
// give nothing, which the caller reads as "keep the inherited colour". The characters after the #
// must be hex digits, as std::stoul throws when it can convert none.
std::optional<theme::Colour> colour_of(std::string_view v) {
  if (v.size() != 7 || v[0] != '#') return std::nullopt;
  return static_cast<theme::Colour>(std::stoul(std::string(v.substr(1)), nullptr, 16));
}

// Compiles the source, puts in the palette's colours, parses the SVG and walks its tree with a
// stack of its own. Each entry carries the fill and stroke inherited so far, so a text node's
// entry already holds the colours it is drawn in. Returns an empty list after a recorded failure.
std::vector<TextRun> text_runs(std::string_view source, const theme::Palette& p) {
  const auto compiled = orvane::compile_diagram(source, diagram::kCompileOptions, 0.0);
  EXPECT_TRUE(compiled) << source;
  if (!compiled) return {};
  const std::string svg = diagram::resolve_svg_vars(compiled->svg, diagram::build_property_table(p, ""));
  xmlDoc* doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), nullptr, nullptr, XML_PARSE_NONET);
  EXPECT_TRUE(doc);
  if (!doc) return {};
  std::vector<TextRun> out;
  struct Item {
    xmlNode* node;
    theme::Colour fill;
    std::optional<theme::Colour> stroke;
  };
  // Text under no coloured element takes the theme's text colour and has no outline.
  std::vector<Item> stack = {{xmlDocGetRootElement(doc), p.text, std::nullopt}};
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    if (item.node->type == XML_TEXT_NODE) {
      const std::string text = reinterpret_cast<const char*>(item.node->content);
      // Line breaks and indentation between elements are text nodes too and would otherwise be
      // reported as runs.
      if (text.find_first_not_of(" \n") != std::string::npos)
        out.push_back({item.fill, item.stroke == p.image_background, text.substr(0, 30)});
      continue;
    }
    if (item.node->type != XML_ELEMENT_NODE) continue;
    // xmlGetProp returns a copy that the caller must free, or null if the attribute is absent.
    // Null becomes an empty string, which colour_of turns down.
    const auto attr = [&](const char* name) -> std::string {
      xmlChar* v = xmlGetProp(item.node, reinterpret_cast<const xmlChar*>(name));
      std::string r = v ? reinterpret_cast<const char*>(v) : "";
      xmlFree(v);
      return r;
    };
    if (auto c = colour_of(attr("fill"))) item.fill = *c;
    if (auto c = colour_of(attr("stroke"))) item.stroke = *c;
    const std::string style = attr("style");
    // Read after the attributes because a style declaration wins over a fill attribute in SVG. The
    // offset 5 lands on the # of fill:#, so the seven characters taken from fill:#fde2e2 are
    // #fde2e2.
    if (const size_t at = style.find("fill:#"); at != std::string::npos)
      if (auto c = colour_of(std::string_view(style).substr(at + 5, 7))) item.fill = *c;
    const std::string_view name = reinterpret_cast<const char*>(item.node->name);
    // These hold descriptions that are not drawn, so their whole subtree is passed over.
    if (name == "title" || name == "desc") continue;
    // Pushed from last to first, so that the stack hands them back in document order.
    for (xmlNode* child = item.node->last; child; child = child->prev)
      stack.push_back({child, item.fill, item.stroke});
  }
  // The runs hold copies of their text, so the tree can go before they are returned.
  xmlFreeDoc(doc);
  return out;
}

TEST(DiagramContrast, SecondaryTextIsReadableInEveryTheme) {
  const char* sources[] = {
      "xychart-beta\n  x-axis [a, b, c]\n  y-axis 0 --> 10\n  bar [1, 5, 9]\n",
      "gantt\n  dateFormat YYYY-MM-DD\n  section A\n  Done :done, a1, 2024-01-01, 3d\n  Next :a2, after a1, "
      "2d\n",
      "C4Context\n  Person(u, \"User\", \"Uses the system every day\")\n",
      "requirementDiagram\n  requirement r {\n    id: 1\n    text: the text\n  }\n",
      "sequenceDiagram\n  A->>B: hi\n  alt when ready\n    B->>A: ok\n  end\n  loop every day\n    A->>B: "
      "x\n  end\n",
      "cynefin-beta\n  complex \"probe\"\n",
      "eventmodeling\n  tf 01 cmd Place\n  tf 02 evt Placed\n",
  };
  for (const theme::Theme& t : theme::all_themes()) {
    const theme::Palette p = theme::derive_palette(t);
    const theme::Colour muted = diagram::readable_muted(p);
    // Muted text may stand on any of these three grounds, so one colour has to be readable on all
    // of them.
    for (theme::Colour under : {p.image_background, p.surface, p.surface_alt})
      EXPECT_GE(theme::contrast_ratio(muted, under), 4.5) << t.slug;
    for (const char* source : sources)
      for (const TextRun& run : text_runs(source, p)) {
        // Drawn on a bar or a box of its own (the label inside the Next bar
        // is measured against its bar with the other marks on fills).
        if (run.fill == p.image_background || run.text == "Next") continue;
        EXPECT_GE(theme::contrast_ratio(run.fill, p.image_background), 4.5)
            << t.slug << " " << theme::format_css_colour(run.fill) << " '" << run.text << "' in " << source;
      }
    // Labels on translucent flows and regions are outlined with the
    // background, so they read against it whatever the band's colour.
    for (const char* source : {"sankey-beta\nSolar,Grid,40\nWind,Grid,30\nGrid,Homes,50\n",
                               "venn-beta\n  set A[\"Alpha\"]\n  set B[\"Beta\"]\n  union A,B[\"Both\"]\n"}) {
      const std::vector<TextRun> runs = text_runs(source, p);
      // The first source names four nodes and the second has three labels. Without this floor, a
      // diagram whose text was not found would pass the loop below unchecked.
      EXPECT_GE(runs.size(), 3u) << source;
      for (const TextRun& run : runs) {
        EXPECT_TRUE(run.halo) << t.slug << " '" << run.text << "' in " << source;
        EXPECT_GE(theme::contrast_ratio(run.fill, p.image_background), 4.5)
            << t.slug << " '" << run.text << "' in " << source;
      }
    }
  }
}

}  // namespace
}  // namespace ostrel::headless

namespace ostrel::headless {
namespace {

using ostrel::testing::over;

// A style that sets a fill and no text colour: the label takes whichever of
// the theme's text and background colours stands out more from the fill.
TEST(DiagramContrast, SequenceIconsReachThreeToOneInEveryTheme) {
  // Compiled once outside the loop: the theme's colours enter later, through resolve_svg_vars, so
  // the same SVG serves all themes.
  const auto compiled = orvane::compile_diagram(
      "sequenceDiagram\n  actor U\n  participant C@{ \"type\" : \"control\" }\n"
      "  participant B@{ \"type\" : \"boundary\" }\n  participant E@{ \"type\" : \"entity\" }\n  U->>C: go\n",
      diagram::kCompileOptions, 0.0);
  ASSERT_TRUE(compiled);
  for (const theme::Theme& t : theme::all_themes()) {
    const theme::Palette p = theme::derive_palette(t);
    const std::string svg = diagram::resolve_svg_vars(compiled->svg, diagram::build_property_table(p, ""));
    size_t icons = 0;
    for (size_t at = svg.find("orvane-actor-"); at != std::string::npos;
         at = svg.find("orvane-actor-", at + 1)) {
      // Limits the search to the icon's own group, up to its first closing tag, so strokes drawn
      // later are not counted. A search that finds nothing returns the largest size_t, which also
      // ends the inner loop.
      const size_t end = svg.find("</g>", at);
      for (size_t s = svg.find("stroke=\"#", at); s < end; s = svg.find("stroke=\"#", s + 1)) {
        // The 9 skips stroke="# and leaves the six hex digits.
        const auto c = static_cast<theme::Colour>(std::stoul(svg.substr(s + 9, 6), nullptr, 16));
        EXPECT_GE(theme::contrast_ratio(c, p.image_background), 3.0) << t.slug;
        ++icons;
      }
    }
    // Counts strokes and not figures. It makes the test fail if the class name or the form of the
    // stroke changes and nothing is measured any more.
    EXPECT_GT(icons, 4u);
  }
}

TEST(DiagramContrast, TextOnAUserFillTakesTheThemeColourThatStandsOut) {
  // The label is searched for in the SVG with the > that ends its opening tag, and with a
  // following < where the whole text must match. The fill is what the source's colour comes to:
  // lightyellow, for example, is 0xFFFFE0.
  const struct {
    const char* source;
    const char* label;
    theme::Colour fill;
  } cases[] = {
      {"flowchart LR\n  a[Urgent] --> b[Plain]\n  classDef urgent fill:#fde2e2\n  class a urgent\n",
       ">Urgent", 0xFDE2E2},
      {"flowchart LR\n  a[Night] --> b\n  style a fill:#102030\n", ">Night", 0x102030},
      {"classDiagram\n  class Order:::hot\n  classDef hot fill:#fde2e2\n", ">Order<", 0xFDE2E2},
      {"classDiagram\n  class Order\n  style Order fill:#e6f0ff\n", ">Order<", 0xE6F0FF},
      {"flowchart LR\n  a[Box] --> b\n  style a fill:lightyellow\n", ">Box", 0xFFFFE0},
      {"erDiagram\n  ORDER ||--o{ LINE : has\n  style ORDER fill:#fde2e2\n", ">ORDER", 0xFDE2E2},
      {"treemap-beta\n\"Root\"\n  \"Leaf\": 10:::hot\nclassDef hot fill:#fde2e2\n", ">Leaf", 0xFDE2E2},
      {"stateDiagram-v2\n  A --> B\n  classDef hot fill:#102030\n  class A hot\n", ">A<", 0x102030},
  };
  for (const char* slug : {"tokyo-night", "flexoki-light"}) {
    const theme::Palette p = palette_of(slug);
    for (const auto& c : cases) {
      const auto compiled = orvane::compile_diagram(c.source, diagram::kCompileOptions, 0.0);
      ASSERT_TRUE(compiled) << c.source;
      const std::string svg = diagram::resolve_svg_vars(compiled->svg, diagram::build_property_table(p, ""));
      // The choice between the two colours must be settled by the time the palette is in; a
      // leftover function name would mean the label's colour was still open.
      EXPECT_EQ(svg.find("color-contrast"), std::string::npos) << svg;
      const size_t label = svg.find(c.label);
      ASSERT_NE(label, std::string::npos) << c.source;
      // Goes back from the label to its own text tag and then forward to the style. The style must
      // come before the label: a later one would belong to another element, and a failed search
      // gives the largest size_t, so the same assertion catches both.
      const size_t open = svg.rfind("<text", label);
      const size_t style = svg.find("style=\"fill:#", open);
      ASSERT_LT(style, label) << slug << " " << c.source;
      // The 13 skips style="fill:# to reach the hex digits.
      const auto text = static_cast<theme::Colour>(std::stoul(svg.substr(style + 13, 6), nullptr, 16));
      const double on_fg = theme::contrast_ratio(p.text, c.fill),
                   on_bg = theme::contrast_ratio(p.image_background, c.fill);
      // A tie goes to the text colour. With ratios of 3 for the text colour and 6 for the
      // background, the background is expected.
      EXPECT_EQ(text, on_bg > on_fg ? p.image_background : p.text) << slug << " " << c.source;
      EXPECT_GE(theme::contrast_ratio(text, c.fill), 4.5) << slug << " " << c.source;
    }
    // A sequence box of the user's colour: its title takes the colour that
    // stands out, the messages over it are outlined with the background.
    const char* boxed =
        "sequenceDiagram\n  box rgb(230,240,255) Team\n    participant A\n    participant B\n  end\n"
        "  A->>B: hello there\n";
    // Set when the runs are met, so the checks inside the loop can't be passed by finding no such
    // text.
    bool title = false, message = false;
    for (const TextRun& run : text_runs(boxed, p)) {
      if (run.text.starts_with("Team")) {
        title = true;
        EXPECT_GE(theme::contrast_ratio(run.fill, 0xE6F0FF), 4.5) << slug;
      }
      if (run.text.starts_with("hello")) {
        message = true;
        EXPECT_TRUE(run.halo) << slug;
      }
    }
    EXPECT_TRUE(title && message) << slug;
    // A Venn set's fill lies at 20 % over the background: its label is
    // chosen against that blend, not against the fill itself.
    const theme::Colour bg = p.image_background;
    // The theme colour that stands out more, or black or white where
    // neither reaches 4.5 : 1.
    const auto better = [&](theme::Colour under) {
      const theme::Colour c =
          theme::contrast_ratio(p.text, under) >= theme::contrast_ratio(bg, under) ? p.text : bg;
      if (theme::contrast_ratio(c, under) >= 4.5) return c;
      return theme::contrast_ratio(0xFFFFFF, under) > theme::contrast_ratio(0x000000, under) ? 0xFFFFFFu
                                                                                             : 0x000000u;
    };
    // The short form #eef in the source below stands for #eeeeff. One fifth of it and four fifths
    // of the background make the blend.
    const theme::Colour blend = over(0xEEEEFF, 0.2, bg);
    bool venn = false;
    for (const TextRun& run :
         text_runs("venn-beta\n  set A[\"Alpha\"]\n  set B[\"Beta\"]\n  style A fill:#eef\n", p))
      if (run.text.starts_with("Alpha")) {
        venn = true;
        EXPECT_EQ(run.fill, better(blend)) << slug;
        EXPECT_GE(theme::contrast_ratio(run.fill, blend), 4.5) << slug;
      }
    EXPECT_TRUE(venn) << slug;
    // An entity's striped rows lay the background at 60 % over its fill.
    int rows = 0;
    for (const TextRun& run : text_runs("erDiagram\n  CUSTOMER {\n    string ident\n    string email\n  }\n  "
                                        "style CUSTOMER fill:#ff9966\n",
                                        p)) {
      if (run.text.starts_with("ident")) {
        ++rows;
        // The background at 60 % over the fill is the same mix as the fill at 40 % over the
        // background, hence 0.4 here. The first row is the striped one and the second shows the
        // bare fill.
        EXPECT_EQ(run.fill, better(over(0xFF9966, 0.4, bg))) << slug;
      }
      if (run.text.starts_with("email")) {
        ++rows;
        EXPECT_EQ(run.fill, better(0xFF9966)) << slug;
      }
    }
    EXPECT_EQ(rows, 2) << slug;
  }
}

}  // namespace
}  // namespace ostrel::headless

namespace ostrel::headless {
namespace {

// The index must stand on the first of six hex digits, just past the #.
theme::Colour colour_at(const std::string& svg, size_t at) {
  return static_cast<theme::Colour>(std::stoul(svg.substr(at, 6), nullptr, 16));
}

// Text on an entity filled by a class and on an active task's tinted bar
// reads against what lies under it, in every theme.
TEST(DiagramContrast, StripedEntityRowsAndActiveTaskLabelsReadInEveryTheme) {
  const char* entity =
      "erDiagram\n  CUSTOMER {\n    string ident PK\n    string email UK \"login name\"\n    int age\n"
      "    List~string~ tags\n  }\n  classDef hot fill:#f96,stroke:#333\n  class CUSTOMER hot\n";
  const char* tasks =
      "gantt\n  dateFormat YYYY-MM-DD\n  section Build\n  Active work :active, a1, 2024-01-01, 20d\n"
      "  Critical work :crit, active, a2, after a1, 20d\n  section Ship\n  Other work :a3, 2024-01-01, 20d\n"
      "  Late work :active, a4, after a3, 20d\n";
  for (const theme::Theme& t : theme::all_themes()) {
    const theme::Palette p = theme::derive_palette(t);
    const theme::Colour bg = p.image_background;
    // Even rows are striped: the background at 60 % over the fill.
    const theme::Colour fill = 0xFF9966, stripe = over(fill, 0.4, bg);
    // Counted from zero, rows 0 and 2 (ident and age) are striped, while rows 1 and 3 and the
    // heading show the bare fill. The type name string is left out because it stands in a striped
    // row and in a bare one, so its text alone does not tell which ground it has.
    const std::map<std::string, theme::Colour> under = {
        {"ident", stripe}, {"PK", stripe},  {"email", fill}, {"UK", fill},      {"login name", fill},
        {"int", stripe},   {"age", stripe}, {"tags", fill},  {"CUSTOMER", fill}};
    int checked = 0;
    for (const TextRun& run : text_runs(entity, p)) {
      const auto it = under.find(run.text);
      if (it == under.end()) continue;
      ++checked;
      EXPECT_GE(theme::contrast_ratio(run.fill, it->second), 4.5)
          << t.slug << " '" << run.text << "' " << theme::format_css_colour(run.fill);
    }
    // One run for each of the nine entries above, so a label that is split up or lost fails here
    // and does not go unmeasured.
    EXPECT_EQ(checked, 9) << t.slug;

    const auto compiled = orvane::compile_diagram(tasks, diagram::kCompileOptions, 0.0);
    ASSERT_TRUE(compiled);
    // text_runs gives the label colours but not the shapes behind them, so the chart's SVG is made
    // here as well and the fills of band and bars are read from it.
    const std::string svg = diagram::resolve_svg_vars(compiled->svg, diagram::build_property_table(p, ""));
    const size_t band = svg.find("orvane-section-0\"");
    ASSERT_NE(band, std::string::npos);
    // The 7 skips fill="# and the search starts at the first section's band, whose fill lies under
    // that section's bars.
    const theme::Colour row_fill = colour_at(svg, svg.find("fill=\"#", band) + 7);
    int labels = 0;
    for (const TextRun& run : text_runs(tasks, p)) {
      const bool first_section = run.text.starts_with("Active") || run.text.starts_with("Critical");
      // The plain task in the second section has no tinted bar and is left out, as are the axis
      // and section texts.
      if (!first_section && !run.text.starts_with("Late")) continue;
      const size_t task = svg.find("data-id=\"" +
                                   std::string(run.text.starts_with("Active")     ? "a1"
                                               : run.text.starts_with("Critical") ? "a2"
                                                                                  : "a4") +
                                   "\"");
      ASSERT_NE(task, std::string::npos);
      // The bar is the first rectangle after the task's id. Its fill and opacity are both searched
      // for from there, and fill="# can't match the fill-opacity attribute.
      const size_t bar = svg.find("<rect", task);
      const theme::Colour bar_fill = colour_at(svg, svg.find("fill=\"#", bar) + 7);
      const double alpha = std::stod(svg.substr(svg.find("fill-opacity=\"", bar) + 14));
      // The bar is translucent, so the label's real ground is a mix: the bar's fill over the band
      // in the first section, and over the plain background for the late task in the second.
      const theme::Colour beneath = over(bar_fill, alpha, first_section ? row_fill : bg);
      ++labels;
      EXPECT_GE(theme::contrast_ratio(run.fill, beneath), 4.5) << t.slug << " '" << run.text << "'";
    }
    EXPECT_EQ(labels, 3) << t.slug;
  }
}

}  // namespace
}  // namespace ostrel::headless
