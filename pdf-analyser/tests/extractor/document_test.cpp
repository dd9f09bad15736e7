// Extraction of whole documents: page boxes, forms, images, links, fonts and
// the page driver's selection of pages.
#include <gtest/gtest.h>

#include <algorithm>

#include "extractor/extractor.h"
#include "extractor/xobjects.h"
#include "support/pdf_builder.h"

#include <fmt/format.h>

namespace pagesift::extractor {
namespace {

using testing::build_pdf;
using testing::stream_body;

object::Document load(const std::string& pdf) {
  auto r = object::Document::load(std::make_shared<const std::string>(pdf), std::nullopt, true);
  EXPECT_TRUE(r.document.has_value()) << r.error.message;
  return std::move(*r.document);
}

// A catalog, one page with `page_entries` and content, and extra objects from 5 on.
std::string one_page(const std::string& page_entries, const std::string& content,
                     const std::vector<std::string>& extra = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /Contents 4 0 R " + page_entries + " >>", stream_body("", content)};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return build_pdf(objects);
}

std::vector<std::string> texts(const Extraction& e) {
  std::vector<std::string> out;
  for (const auto& i : e.items) out.push_back(i.text);
  return out;
}

Extraction extract(const object::Document& doc, const PageFilter& filter = std::nullopt,
                   const std::set<std::uint32_t>* targets = nullptr) {
  auto r = extract_pages(doc, filter, InterpretOptions{600}, targets, false);
  EXPECT_TRUE(r.has_value());
  return r ? std::move(r->extraction) : Extraction{};
}

TEST(PageBox, InheritedCutAndDamagedBoxes) {
  const struct {
    const char* page;
    const char* parent;
    std::optional<Box> box;
  } cases[] = {
      {"", "/MediaBox [0 0 595 842]", Box{0, 0, 595, 842}},
      {"/MediaBox [612 792 0 0]", "", Box{0, 0, 612, 792}},
      {"/MediaBox [0 0 0 792]", "/MediaBox [0 0 300 400]", Box{0, 0, 300, 400}},
      {"/MediaBox [0 0 612]", "/MediaBox [0 0 300 400]", Box{0, 0, 300, 400}},
      {"/MediaBox [0 0 612 792] /CropBox [36 36 576 756]", "", Box{36, 36, 576, 756}},
      {"/MediaBox [0 0 612 792] /CropBox [700 800 900 1000]", "", Box{0, 0, 612, 792}},
      {"/CropBox [-50 -50 700 900]", "", Box{0, 0, 612, 792}},
      {"/CropBox [100 100 200 200]", "", Box{100, 100, 200, 200}},
      {"/MediaBox [/X 0 0 612 792]", "", Box{0, 0, 612, 792}},
      {"", "", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string pdf =
        build_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                   std::string("<< /Type /Pages /Kids [3 0 R] /Count 1 ") + c.parent + " >>",
                   std::string("<< /Type /Page /Parent 2 0 R ") + c.page + " >>"});
    const auto doc = load(pdf);
    const PageBox b = page_box(doc.page(1));
    ASSERT_EQ(b.has_value(), c.box.has_value()) << c.page << " | " << c.parent;
    if (b) {
      EXPECT_FLOAT_EQ(b->x0, c.box->x0) << c.page;
      EXPECT_FLOAT_EQ(b->y1, c.box->y1) << c.page;
    }
  }
}

TEST(PageBox, ALoopingParentChainEnds) {
  const std::string pdf = build_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 4 0 R >>",
                                     "<< /Type /Page /Parent 2 0 R >>", "<< /Parent 2 0 R >>"});
  const auto doc = load(pdf);
  EXPECT_FALSE(page_box(doc.page(1)));
}

TEST(Forms, FormsPlaceTheirTextByTheirMatrix) {
  const auto doc = load(one_page(
      "/Resources << /XObject << /Fm1 5 0 R /Fm2 6 0 R /Im1 7 0 R >> >>",
      "q 2 0 0 2 100 100 cm /Fm1 Do Q /Fm2 Do 200 0 0 100 50 600 cm /Im1 Do",
      {stream_body("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "BT 10 20 Td (inside) Tj ET"),
       stream_body("/Type /XObject /Subtype /Form /Matrix [/a 0 0 /b 5 5]", "BT (shifted) Tj ET"),
       stream_body(
           "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
           "\xff")}));
  const Extraction e = extract(doc);
  ASSERT_EQ(texts(e), (std::vector<std::string>{"inside", "shifted", "[Image: Im1]"}));
  EXPECT_FLOAT_EQ(e.items[0].x, 120);
  EXPECT_FLOAT_EQ(e.items[0].y, 140);
  EXPECT_FLOAT_EQ(e.items[0].font_size, 24);
  EXPECT_FLOAT_EQ(e.items[1].x, 5);
  EXPECT_EQ(e.items[2].kind, ItemKind::Image);
  EXPECT_FLOAT_EQ(e.items[2].x, 50);
  EXPECT_FLOAT_EQ(e.items[2].y, 600);
  EXPECT_FLOAT_EQ(e.items[2].width, 200);
  EXPECT_FLOAT_EQ(e.items[2].height, 100);
  EXPECT_EQ(e.items[2].monospace, 2);
  EXPECT_FALSE(e.items[2].render_mode);
}

TEST(Forms, EachFormIsDrawnOnceOnAChainAndChainsStopAtTheDepthLimit) {
  // Every form shows its label and draws the form it names, 20 points
  // lower; a form already on the chain is not drawn again.
  const auto form = [](const std::string& label, int next) {
    return stream_body(
        "/Type /XObject /Subtype /Form /Matrix [1 0 0 1 0 -20] /Resources << /XObject << /Fm " +
            std::to_string(next) + " 0 R >> >>",
        "BT (" + label + ") Tj ET /Fm Do");
  };
  // `n` forms, each drawing the next; the last draws itself.
  const auto chain = [&](int n, std::vector<std::string>& shown) {
    std::vector<std::string> forms;
    for (int i = 0; i < n; ++i) forms.push_back(form("L" + std::to_string(i), 5 + std::min(i + 1, n - 1)));
    for (int i = 0; i < std::min(n, 32); ++i) shown.push_back("L" + std::to_string(i));
    return forms;
  };
  const struct {
    const char* name;
    std::vector<std::string> forms;  // objects 5, 6, ...
    std::vector<std::string> shown;
  } cases[] = {
      {"draws itself", {form("a", 5)}, {"a"}},
      {"two draw each other", {form("a", 6), form("b", 5)}, {"a", "b"}},
      {"three in a ring", {form("a", 6), form("b", 7), form("c", 5)}, {"a", "b", "c"}},
  };
  for (const auto& c : cases) {
    const auto doc = load(one_page("/Resources << /XObject << /Fm 5 0 R >> >>", "/Fm Do", c.forms));
    const Extraction e = extract(doc);
    EXPECT_EQ(texts(e), c.shown) << c.name;
    EXPECT_TRUE(e.limit_hits.empty()) << c.name;
  }
  // Chains as deep as real files nest them are drawn whole; a deeper one is
  // cut at the limit, and the page says that a form was left out.
  for (const int n : {8, 32, 40}) {
    std::vector<std::string> shown;
    const auto doc = load(one_page("/Resources << /XObject << /Fm 5 0 R >> >>", "/Fm Do", chain(n, shown)));
    const Extraction e = extract(doc);
    EXPECT_EQ(texts(e), shown) << n;
    if (n <= 32) {
      EXPECT_TRUE(e.limit_hits.empty()) << n;
    } else {
      ASSERT_EQ(e.limit_hits.size(), 1u) << n;
      EXPECT_EQ(e.limit_hits[0].limit, kFormDepthLimit);
      EXPECT_TRUE(e.limit_hits[0].part_only);
    }
  }
}

TEST(Forms, TheBudgetBoundsFormWorkOnAPage) {
  // Each form paints the next twice: 2^40 runs without a budget. The second
  // paint is moved aside by a distance of its level's own and each level
  // shows its text at a height of its own, so that no two runs fall on one
  // place (that would be one text drawn twice).
  std::vector<std::string> forms;
  for (int i = 0; i < 40; ++i) {
    const std::string next = std::to_string(6 + i);
    forms.push_back(
        stream_body("/Type /XObject /Subtype /Form /Resources << /XObject << /N " + next + " 0 R >> >>",
                    "/N Do 1 0 0 1 " + std::to_string(10ull << i) + " 0 cm /N Do BT 1 0 0 1 0 " +
                        std::to_string(3 * i) + " Tm (x) Tj ET"));
  }
  forms.push_back(stream_body("/Type /XObject /Subtype /Form", "BT (end) Tj ET"));
  const auto doc = load(one_page("/Resources << /XObject << /N 5 0 R >> >>", "/N Do /N Do", forms));
  FontCache fonts;
  ExpansionBudget budget;
  budget.max_forms = 50;
  const auto r = interpret_page(doc, doc.page(1), 1, InterpretOptions{600}, fonts, budget);
  ASSERT_TRUE(r);
  EXPECT_TRUE(budget.exhausted);
  EXPECT_EQ(budget.forms_entered, 50u);
  std::size_t shown = 0;
  for (const auto& item : r->items)
    shown += static_cast<std::size_t>(std::count(item.text.begin(), item.text.end(), 'x'));
  EXPECT_EQ(shown, 50u);
}

TEST(Fonts, WidthsAndToUnicodeOfASimpleFont) {
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <00> <FF> "
      "endcodespacerange 2 beginbfchar <01> <0066006C> <02> <05D0> endbfchar 1 beginbfrange <41> <43> <0061> "
      "endbfrange endcmap end end";
  const auto doc = load(one_page(
      "/Resources << /Font << /F1 5 0 R >> >>",
      "BT /F1 10 Tf 0 0 Td (\x01"
      "ABC) Tj ET",
      {"<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Serif-BoldItalic /FirstChar 1 /LastChar 67 "
       "/Widths [500 " +
           std::string(63 * 2, ' ') + "] /ToUnicode 6 0 R >>",
       stream_body("", cmap)}));
  const Extraction e = extract(doc);
  ASSERT_EQ(e.items.size(), 1u);
  EXPECT_EQ(e.items[0].text, "flabc");
  EXPECT_TRUE(e.items[0].advance_known);
  EXPECT_FLOAT_EQ(e.items[0].width, 5);  // only code 1 has a width
  EXPECT_TRUE(e.items[0].bold);
  EXPECT_EQ(e.items[0].bold_source, 0);
  EXPECT_TRUE(e.items[0].italic);
  EXPECT_EQ(e.items[0].font, "ABCDEF+Serif-BoldItalic");
  EXPECT_EQ(e.items[0].font_key, "F1");
}

// The decoding tables of a font are kept between strings: a form whose own
// resources give the same font name another font, and the page after it,
// each read their own font.
TEST(Fonts, AFontNameInAFormsResourcesIsTheFormsOwnFont) {
  const auto cmap = [](const char* to) {
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <00> <FF> "
           "endcodespacerange 1 beginbfchar <41> <" +
           std::string(to) + "> endbfchar endcmap end end";
  };
  const auto doc =
      load(one_page("/Resources << /Font << /F1 5 0 R >> /XObject << /Fm 7 0 R >> >>",
                    "BT /F1 10 Tf 100 700 Td (AA) Tj ET /Fm Do BT /F1 10 Tf 100 500 Td (A) Tj ET",
                    {"<< /Type /Font /Subtype /TrueType /BaseFont /Serif /ToUnicode 6 0 R >>",
                     stream_body("", cmap("0078")),
                     stream_body("/Type /XObject /Subtype /Form /Resources << /Font << /F1 8 0 R >> >>",
                                 "BT /F1 10 Tf 100 600 Td (AA) Tj ET"),
                     "<< /Type /Font /Subtype /TrueType /BaseFont /Sans /ToUnicode 9 0 R >>",
                     stream_body("", cmap("0079"))}));
  const auto table = fonts::build_font_table(doc);
  auto r = extract_pages(doc, std::nullopt, InterpretOptions{600}, nullptr, false,
                         dynamic_cast<const fonts::DocumentFonts*>(table.get()));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(texts(r->extraction), (std::vector<std::string>{"xx", "yy", "x"}));
}

// A TrueType font whose printable glyphs are all half an em wide.
std::string serif_font() {
  std::string widths;
  for (int i = 32; i <= 126; ++i) widths += "500 ";
  return "<< /Type /Font /Subtype /TrueType /BaseFont /Serif /FirstChar 32 /LastChar 126 /Widths [" + widths +
         "] >>";
}

TEST(Clips, RunsWhollyOutsideTheClipInForceAreLeftOut) {
  const std::string font = serif_font();
  const struct {
    const char* name;
    std::string page_entries;  // besides the resources
    std::string content;
    std::string form;  // the content of /Fm, with the page's font
    std::vector<std::string> kept;
  } cases[] = {
      {"rectangle",
       "",
       "q 0 0 100 100 re W n BT /F1 10 Tf 200 200 Td (gone) Tj ET "
       "BT /F1 10 Tf 10 10 Td (kept) Tj ET Q BT /F1 10 Tf 300 300 Td (free) Tj ET",
       "",
       {"kept", "free"}},
      // Other shapes clip by their bounds: what lies outside them goes, what
      // lies inside them stays even where the shape itself is narrower.
      {"triangle",
       "",
       "q 0 0 m 100 0 l 50 80 l h W n BT /F1 10 Tf 200 200 Td (gone) Tj ET "
       "BT /F1 10 Tf 85 60 Td (corner) Tj ET Q",
       "",
       {"corner"}},
      {"turned square",
       "",
       "q 0.6 0.8 -0.8 0.6 0 0 cm 0 0 100 100 re W n 0.6 -0.8 0.8 0.6 0 0 cm "
       "BT /F1 10 Tf 300 300 Td (gone) Tj ET BT /F1 10 Tf -70 100 Td (inside) Tj ET Q",
       "",
       {"inside"}},
      {"unbalanced restore",
       "",
       "q 0 0 100 100 re W n Q Q BT /F1 10 Tf 200 200 Td (stays) Tj ET",
       "",
       {"stays"}},
      {"nested clips",
       "",
       "q 0 0 300 300 re W n q 0 0 100 100 re W n BT /F1 10 Tf 150 150 Td (gone) Tj ET Q "
       "BT /F1 10 Tf 150 150 Td (kept) Tj ET Q",
       "",
       {"kept"}},
      // A form draws inside the clip of the `Do` and leaves it as it was.
      {"form under a clip",
       "",
       "q 0 0 100 100 re W n /Fm Do Q",
       "BT /F1 10 Tf 200 200 Td (gone) Tj ET BT /F1 10 Tf 10 10 Td (drawn) Tj ET",
       {"drawn"}},
      {"clip of a form",
       "",
       "/Fm Do BT /F1 10 Tf 200 200 Td (after) Tj ET",
       "0 0 50 50 re W n BT /F1 10 Tf 200 200 Td (gone) Tj ET BT /F1 10 Tf 10 10 Td (in) Tj ET",
       {"in", "after"}},
      {"unbalanced restores of a form",
       "",
       "q 0 0 100 100 re W n /Fm Do BT /F1 10 Tf 200 200 Td (gone) Tj ET Q",
       "Q Q BT /F1 10 Tf 10 10 Td (drawn) Tj ET",
       {"drawn"}},
      // The page box is the clip every page starts from.
      {"page box",
       "/MediaBox [0 0 200 200]",
       "BT /F1 10 Tf 300 100 Td (gone) Tj ET BT /F1 10 Tf 190 100 Td (edge) Tj ET "
       "BT /F1 10 Tf 10 -30 Td (below) Tj ET",
       "",
       {"edge"}},
  };
  for (const auto& c : cases) {
    const std::string resources =
        "/Resources << /Font << /F1 5 0 R >> /XObject << /Fm 6 0 R >> >> " + c.page_entries;
    const std::string form =
        stream_body("/Type /XObject /Subtype /Form /Resources << /Font << /F1 5 0 R >> >>", c.form);
    EXPECT_EQ(texts(extract(load(one_page(resources, c.content, {font, form})))), c.kept) << c.name;
  }
}

TEST(WordGaps, SpacesWidenedByAnEmOrMoreHoldCellsApart) {
  const std::string font = serif_font();
  const auto shown = [&](const std::string& tw) {
    return extract(load(one_page("/Resources << /Font << /F1 5 0 R >> >>",
                                 "BT /F1 10 Tf 100 700 Td " + tw + " Tw (North Brown 1250) Tj ET", {font})));
  };
  // A table row set with widthshow: one em and a half of word spacing, each
  // cell at its own place (a glyph and a space are 5 wide).
  const Extraction row = shown("15");
  EXPECT_EQ(texts(row), (std::vector<std::string>{"North", "Brown", "1250"}));
  ASSERT_EQ(row.items.size(), 3u);
  EXPECT_FLOAT_EQ(row.items[1].x, 145);
  EXPECT_FLOAT_EQ(row.items[2].x, 190);
  // A line justified with less than an em per space, or a running head whose
  // parts stand more than eight ems apart: one run.
  for (const char* tw : {"9", "85"})
    EXPECT_EQ(texts(shown(tw)), (std::vector<std::string>{"North Brown 1250"})) << tw;
}

TEST(WordGaps, ShortRunsWithWideSpacingGainSpacesWhenTheNextRunConfirmsThem) {
  const std::string font = serif_font();
  const auto first_text = [&](const std::string& content) {
    const Extraction e = extract(load(one_page("/Resources << /Font << /F1 5 0 R >> >>", content, {font})));
    return e.items.empty() ? std::string() : e.items[0].text;
  };
  // The next run starts where "ab" ends less its trailing spacing of 3.
  EXPECT_EQ(first_text("BT /F1 10 Tf 3 Tc 100 700 Td (ab) Tj 0 Tc [300 (cd)] TJ ET"), "a bcd");
  // Not confirmed: the next run starts at the advanced position.
  EXPECT_EQ(first_text("BT /F1 10 Tf 3 Tc 100 700 Td (ab) Tj 0 Tc (cd) Tj ET"), "abcd");
  // The last string of an array waits for the text after the array in the same way.
  EXPECT_EQ(first_text("BT /F1 10 Tf 3 Tc 100 700 Td [(xy) -250 (ab)] TJ 0 Tc [300 (cd)] TJ ET"), "xy a bcd");
  EXPECT_EQ(first_text("BT /F1 10 Tf 3 Tc 100 700 Td [(xy) -250 (ab)] TJ 0 Tc (cd) Tj ET"), "xy abcd");
  // Only the last string counts: an earlier respaced one, in a run of its
  // own, is not rewritten by the test after the array.
  EXPECT_EQ(first_text("BT /F1 10 Tf 3 Tc 100 700 Td [(ab) -900 (xyz) -250 (kq)] TJ 0 Tc [300 (cd)] TJ ET"),
            "ab");
  // Four codes are never respaced.
  EXPECT_EQ(first_text("BT /F1 10 Tf 3 Tc 100 700 Td (abcd) Tj 0 Tc [300 (e)] TJ ET"), "abcde");
}

// A word set in pieces whose spaces word spacing shrinks to a kern (a PDF
// processor's rewrite of a typeset book: "[(ts e)4(lf)] TJ" for "itself")
// reads whole in an array as in a shown string; a space that justification
// only tightens stays. A space drawn back over the glyph before it and
// landing on its end (InDesign after an fi ligature) is no word gap
// either. A space is 2.5 wide here, a glyph 5 or 4.
TEST(WordGaps, SpacesThatAreNoWordGapsInsideArrays) {
  std::string widths = "250 ";
  for (int i = 33; i <= 126; ++i) widths += i % 2 ? "500 " : "400 ";
  const std::string font =
      "<< /Type /Font /Subtype /TrueType /BaseFont /Serif /FirstChar 32 /LastChar 126 /Widths [" + widths +
      "] >>";
  const auto shown = [&](const std::string& tw, const std::string& show) {
    const Extraction e =
        extract(load(one_page("/Resources << /Font << /F1 5 0 R >> >>",
                              "BT /F1 10 Tf 100 700 Td " + tw + " Tw " + show + " ET", {font})));
    return texts(e);
  };
  const struct {
    const char* tw;
    const char* show;
    const char* text;
  } cases[] = {
      {"-2.4", "[(ts e) 4 (lf)] TJ", "tself"},  // 0.1 of the space left
      {"-2.4", "(ts elf) Tj", "tself"},
      {"-1.9", "[(ts e) 4 (lf)] TJ", "ts elf"},  // 0.6 left: a tight word gap
      {"-1.9", "(ts elf) Tj", "tself"},
      {"-1", "[(ts e) 4 (lf)] TJ", "ts elf"},
      {"0", "[(defi) 241 ( ) -51 (nir)] TJ", "definir"},
      {"0", "[(defi) 241 ( ) -300 (nir)] TJ", "defi nir"},  // lands a word gap on
      {"0", "[(defi) ( ) -51 (nir)] TJ", "defi nir"},       // not drawn back
  };
  for (const auto& c : cases)
    EXPECT_EQ(shown(c.tw, c.show), (std::vector<std::string>{c.text})) << c.tw << " " << c.show;
}

TEST(Fonts, GlyphIdentifiersWithoutAMappingMarkThePage) {
  const auto doc = load(one_page("/Resources << /Font << /F1 5 0 R >> >>", "BT /F1 10 Tf <0001> Tj ET",
                                 {"<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H "
                                  "/DescendantFonts [6 0 R] >>",
                                  "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X >>"}));
  const Extraction e = extract(doc);
  EXPECT_TRUE(e.items.empty());
  EXPECT_EQ(e.gid_pages, (std::set<std::uint32_t>{1}));
}

TEST(Driver, LinksAndPageSelection) {
  const std::string link =
      "<< /Type /Annot /Subtype /Link /Rect [200 712 100 700] /A << /URI (https://x.test) >> >>";
  const auto doc = load(one_page("/MediaBox [0 0 612 792] /Annots [5 0 R 6 0 R 7 0 R]", "BT (a) Tj ET",
                                 {link, "<< /Subtype /Widget /Rect [0 0 1 1] /A << /URI (w) >> >>",
                                  "<< /Rect [0 0 1] /A << /URI (short) >> >>"}));
  const Extraction e = extract(doc);
  ASSERT_EQ(texts(e), (std::vector<std::string>{"a", "https://x.test"}));
  EXPECT_EQ(e.items[1].kind, ItemKind::Link);
  EXPECT_EQ(e.items[1].link_target, "https://x.test");
  EXPECT_FLOAT_EQ(e.items[1].x, 100);
  EXPECT_FLOAT_EQ(e.items[1].y, 700);
  EXPECT_FLOAT_EQ(e.items[1].width, 100);
  EXPECT_FLOAT_EQ(e.items[1].height, 12);
  EXPECT_TRUE(extract(doc, std::set<std::uint32_t>{}).items.empty());
}

// A value with no appearance of its own reads after the page's text nearest
// above it, at the size of the page's text.
TEST(Driver, FormFieldsFollowTheTextAboveThemAndThePageFilter) {
  const std::string pdf =
      build_pdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>",
                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots [5 0 R] >>",
                 stream_body("",
                             "BT /F1 10 Tf 1 0 0 1 50 740 Tm (top) Tj 1 0 0 1 50 704 Tm (label) Tj "
                             "1 0 0 1 50 600 Tm (after) Tj ET"),
                 "<< /FT /Tx /T (name) /V (Ada) /Rect [100 700 200 716] /P 3 0 R /Subtype /Widget >>"});
  const auto doc = load(pdf);
  const Extraction all = extract(doc);
  ASSERT_EQ(texts(all), (std::vector<std::string>{"top", "label", "Ada", "after"}));
  EXPECT_EQ(all.items[2].kind, ItemKind::FormField);
  EXPECT_TRUE(all.items[2].field_content);
  EXPECT_EQ(all.items[2].page, 1u);
  EXPECT_FLOAT_EQ(all.items[2].font_size, 10);
  EXPECT_FLOAT_EQ(all.items[2].y, 703);
  EXPECT_TRUE(extract(doc, std::set<std::uint32_t>{2}).items.empty());
}

// A page past a limit is left empty with the limit named; the other pages read.
TEST(Driver, APageNestedTooDeepKeepsTheOthers) {
  const std::string bad = std::string(100, '[') + " TJ";
  const std::string pdf =
      build_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
                 "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>", stream_body("", bad),
                 "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>", stream_body("", "BT (two) Tj ET")});
  const auto doc = load(pdf);
  const auto ok = extract_pages(doc, std::nullopt, InterpretOptions{600}, nullptr, false);
  ASSERT_TRUE(ok);
  EXPECT_EQ(texts(ok->extraction), std::vector<std::string>{"two"});
  ASSERT_EQ(ok->extraction.limit_hits.size(), 1u);
  EXPECT_EQ(ok->extraction.limit_hits[0].page, 1u);
  EXPECT_EQ(ok->extraction.limit_hits[0].limit, kOperandNestingLimit);
}

TEST(Driver, ManyWordsFarOffThePageAreLeftOut) {
  std::string content = "BT (inside) Tj ET ";
  for (int i = 0; i < 10; ++i) content += "BT 5000 " + std::to_string(100 + 20 * i) + " Td (faraway) Tj ET ";
  const auto doc = load(one_page("/MediaBox [0 0 612 792]", content));
  EXPECT_EQ(texts(extract(doc)), std::vector<std::string>{"inside"});

  std::string nine = "BT (inside) Tj ET ";
  for (int i = 0; i < 9; ++i) nine += "BT 5000 " + std::to_string(100 + 20 * i) + " Td (faraway) Tj ET ";
  EXPECT_EQ(extract(load(one_page("/MediaBox [0 0 612 792]", nine))).items.size(), 10u);
}

}  // namespace
}  // namespace pagesift::extractor

#include "extractor/text_utils.h"
#include "fonts/fonts.h"

namespace pagesift::extractor {
namespace {

// Decoding counters by font name, with the font stage's tables as the
// analyser reads them.
std::map<std::string, std::array<std::uint32_t, 3>> usage(const object::Document& doc, bool on) {
  const auto table = fonts::build_font_table(doc);
  auto r = extract_pages(doc, std::nullopt, InterpretOptions::make(600, false, false, on), nullptr, false,
                         dynamic_cast<const fonts::DocumentFonts*>(table.get()));
  EXPECT_TRUE(r.has_value());
  return r ? r->font_glyph_counts : decltype(r->font_glyph_counts){};
}

// Two-byte codes as hexadecimal text, for a font whose codes are Unicode.
std::string hex_codes(std::string_view text) {
  std::string out = "<";
  for (char c : text) out += fmt::format("00{:02X}", static_cast<unsigned char>(c));
  return out + ">";
}

TEST(Driver, FontUsageCountsTheCodesOfTheTextKeptOnThePage) {
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <0000> <FFFF> "
      "endcodespacerange 1 beginbfrange <0020> <007A> <0020> endbfrange endcmap end end";
  const std::vector<std::string> font = {
      "<< /Type /Font /Subtype /Type0 /BaseFont /Uni /Encoding /Identity-H /DescendantFonts [6 0 R] "
      "/ToUnicode 7 0 R >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Uni /DW 500 "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>",
      stream_body("", cmap)};
  const auto page = [&](int far_words) {
    std::string content = "BT /F1 10 Tf 100 700 Td " + hex_codes("inside") + " Tj " + hex_codes(" ") +
                          " Tj <0001> Tj ET BT 3 Tr /F1 10 Tf " + hex_codes("hid") + " Tj ET ";
    for (int i = 0; i < far_words; ++i)
      content +=
          "BT /F1 10 Tf 5000 " + std::to_string(100 + 20 * i) + " Td " + hex_codes("faraway") + " Tj ET ";
    return load(one_page("/MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>", content, font));
  };
  // Invisible text is not decoded; the space run and the unmapped code count
  // without making an item.
  const auto near = usage(page(0), true);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near.begin()->first, "Uni");
  EXPECT_EQ(near.begin()->second, (std::array<std::uint32_t, 3>{16, 1, 1}));
  // Words off the page are clipped together with their counts.
  EXPECT_EQ(usage(page(1), true).begin()->second[0], 16u);
  EXPECT_EQ(usage(page(10), true).begin()->second[0], 16u);
  EXPECT_TRUE(usage(page(0), false).empty());
}

TEST(Fonts, TheFontStageReadsWeightsFromNamesAsExtractionDoes) {
  const struct {
    const char* name;
    std::optional<std::uint16_t> weight;
  } cases[] = {{"Bold", std::nullopt},
               {"SANSBOLD", 700},
               {"Sans-SemiBold", 600},
               {"X-Light", std::nullopt},
               {"SerifRomanPS-BoldMT", 700}};
  for (const auto& c : cases) {
    const auto doc =
        load(one_page("/Resources << /Font << /F1 5 0 R >> >>", "",
                      {std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + c.name + " >>"}));
    fonts::FontProgramCaches caches;
    const auto style = fonts::load_font_info(doc, doc.object(object::ObjectId{5, 0}), caches);
    EXPECT_EQ(style.weight, c.weight) << c.name;
    EXPECT_EQ(style.weight, font_weight_from_name(c.name)) << c.name;
  }
}

}  // namespace
}  // namespace pagesift::extractor

namespace pagesift::extractor {
namespace {

std::vector<std::string> courier_texts(const std::string& content) {
  std::string widths;
  for (int c = 32; c <= 126; ++c) widths += "600 ";
  const std::string metrics = "/FirstChar 32 /LastChar 126 /Widths [" + widths + "] >>";
  const auto doc =
      load(one_page("/MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >>", content,
                    {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier " + metrics,
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Courier-Bold " + metrics}));
  FontCache fonts;
  ExpansionBudget budget;
  const auto r = interpret_page(doc, doc.page(1), 1, InterpretOptions{600}, fonts, budget);
  EXPECT_TRUE(r);
  std::vector<std::string> out;
  if (r) {
    for (const auto& i : r->items) out.push_back(i.text);
  }
  return out;
}

// Courier's space is 600 wide, so its plain threshold is 240 thousandths.
TEST(WordGaps, ArrayGapsAgainstTheEmAndTheLinesKerns) {
  using T = std::vector<std::string>;
  // Shrunk word gaps of 0.17 em beside kerns of 0.012 em are spaces.
  EXPECT_EQ(courier_texts("BT /F1 10 Tf 72 700 Td [(tight) -170 (wor) -12 (ds) -170 (close)] TJ ET"),
            (T{"tight words close"}));
  // Beside moves of 0.1 em inside words, 0.17 em is no word gap.
  EXPECT_EQ(courier_texts("BT /F1 10 Tf 72 700 Td [(ab) -100 (cd) -170 (ef)] TJ ET"), (T{"abcdef"}));
  // A word gap ending the array stays with its run, whatever font follows
  // (the bold run after it is an item of its own).
  EXPECT_EQ(courier_texts("BT /F1 10 Tf 72 700 Td [(When) -250] TJ /F2 10 Tf [(bash)] TJ ET"),
            (T{"When ", "bash"}));
  EXPECT_EQ(courier_texts("BT /F1 10 Tf 72 700 Td [(The) -250 ()] TJ /F2 10 Tf [(-c) -250] TJ ET"),
            (T{"The ", "-c "}));
}

// A glyph drawn again over itself (a back move by its own width, or
// character spacing that takes its width back) is read once.
TEST(WordGaps, OverprintedGlyphsReadOnce) {
  using T = std::vector<std::string>;
  EXPECT_EQ(courier_texts("BT /F1 10 Tf 72 700 Td [(S) 600 (SA) 599.5 (AM) 600 (M)] TJ ET"), (T{"SAM"}));
  EXPECT_EQ(courier_texts("BT /F1 10 Tf 72 700 Td -6 Tc (SS) Tj 0 Tc 6 0 Td (AB) Tj ET"), (T{"SAB"}));
  // The next run starting over the last glyph drawn.
  EXPECT_EQ(courier_texts("BT /F1 10 Tf 72 700 Td (AB) Tj 6 0 Td (BC) Tj ET"), (T{"ABC"}));
  // The same text drawn twice, 0.4 point apart.
  EXPECT_EQ(courier_texts("BT /F1 10 Tf 72 700 Td (Bold) Tj ET BT /F1 10 Tf 72.4 700 Td (Bold) Tj ET"),
            (T{"Bold"}));
  // Repeated letters set apart stay, and so does a glyph one width further on.
  EXPECT_EQ(courier_texts("BT /F1 10 Tf 72 700 Td [(S) -10 (S)] TJ (SS) Tj ET"), (T{"SSSS"}));
}

}  // namespace
}  // namespace pagesift::extractor
