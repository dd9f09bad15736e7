// Page selection, the content scan and the page evidence on small hand-made files.
#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "base/log.h"
#include "detector/content_scan.h"
#include "detector/detector.h"
#include "detector/sfnt_cmap.h"
#include "pagesift/analyser.h"
#include "support/pdf_builder.h"
#include "xref_repair/repair.h"

namespace pagesift::detector {
namespace {

// Checks the detector from the bottom up on PDFs built as strings: page selection, the content
// scan's counters and limits, the evidence gathered for a page, and the verdict for a document.
// Most tests pass a content stream and resources through one_page, which ends in this loader, and
// then call scan, scan_page_resources or detect_pdf_type. Object numbers follow the order of the
// bodies, so references in the strings and the order of the extra objects must change together.
// Several cases sit right at a threshold, and their numbers are chosen so that only the rule under
// test can decide.
object::Document load(const std::string& bytes) {
  auto doc = xref_repair::load_once(std::make_shared<const std::string>(bytes), std::nullopt);
  EXPECT_TRUE(doc);
  return std::move(*doc);
}

// One page (object 3) with `content` (object 4) and extra resources; further
// objects follow from number 5.
object::Document one_page(const std::string& content, const std::string& resources = "",
                          const std::vector<std::string>& extra = {}) {
  // The 612 by 792 MediaBox matters beyond being valid: the expected cell counts and areas in the
  // coverage tests are derived from it.
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << " +
                                         resources + " >> /Contents 4 0 R >>",
                                     testing::stream_body("", content)};
  bodies.insert(bodies.end(), extra.begin(), extra.end());
  return load(testing::build_pdf(bodies));
}

// For tests that need only the scan result; the shown bytes and font names are collected and
// dropped.
ContentScan scan(const object::Document& doc) {
  ShownBytes shown;
  FontNames names;
  return scan_page_content(doc, doc.page(1), shown, names);
}

// Refers to object 5, so a test using it with one_page must pass the font as the first extra
// object.
const std::string kFont = "/Font << /F1 5 0 R >>";
const std::string kType1 = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

TEST(DetectorPageSelection, SampleAndPageLists) {
  const auto sample = [](std::uint32_t k, std::uint32_t n) {
    return select_pages(DetectionScan{DetectionScan::Sample{k}}, n);
  };
  // The steps are 14 pages wide, but the last pick is the final page: 85 is followed by 100, not
  // 99. With nine pages the same rule skips page 8 in favour of 9.
  EXPECT_EQ(sample(8, 100), (std::vector<std::uint32_t>{1, 15, 29, 43, 57, 71, 85, 100}));
  EXPECT_EQ(sample(8, 9), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 9}));
  EXPECT_EQ(sample(8, 5), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
  // A sample of one keeps the first page, and the last page joins from two on.
  EXPECT_EQ(sample(1, 10), (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(sample(2, 10), (std::vector<std::uint32_t>{1, 10}));
  EXPECT_TRUE(sample(0, 10).empty());
  EXPECT_TRUE(sample(8, 0).empty());
  EXPECT_EQ(sample(1, 1), (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(sample(2, 2), (std::vector<std::uint32_t>{1, 2}));
  // Page numbers start at 1, so 0 and 99 are out of range and dropped, and the repeated 3 is kept
  // once.
  EXPECT_EQ(select_pages(DetectionScan{DetectionScan::Pages{{0, 3, 3, 99}}}, 10),
            std::vector<std::uint32_t>{3});
}

TEST(DetectorPageSelection, SampleOfEightOnAHundredPagesExaminesThosePages) {
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  // Objects 1 and 2 are the catalog and the page tree, so the hundred pages are objects 3 to 102.
  for (int i = 0; i < 100; ++i) kids += std::to_string(3 + i) + " 0 R ";
  bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count 100 >>");
  for (int i = 0; i < 100; ++i) bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  const object::Document doc = load(testing::build_pdf(bodies));
  std::vector<int> examined;
  // The result tells how many pages were scanned, the log tells which. The wording of that log
  // line is thus part of what this test relies on: changing it leaves the list empty.
  const std::regex page_line("page (\\d+): text_ops=.*");
  ostrel::base::set_log_sink([&](ostrel::base::LogLevel, std::string_view target, std::string_view message) {
    // The message is a string_view, so the match needs its iterator type; std::smatch works on
    // std::string only.
    std::match_results<std::string_view::const_iterator> m;
    if (target == "pagesift::detector" && std::regex_match(message.begin(), message.end(), m, page_line))
      examined.push_back(std::stoi(m[1].str()));
  });
  const DetectionResult r = detect_pdf_type(doc, 100, {});
  // The sink holds a reference to the local vector, so it must be removed before the test ends, or
  // a later log line would write to a vector that is gone.
  ostrel::base::set_log_sink({});
  EXPECT_EQ(examined, (std::vector<int>{1, 15, 29, 43, 57, 71, 85, 100}));
  EXPECT_EQ(r.pages_scanned, 8u);
  // Empty pages: no text at all.
  EXPECT_EQ(r.pdf_type, PdfType::Scanned);
  EXPECT_FLOAT_EQ(r.confidence, 0.9f);
  // Eight pages were examined, but the result names the whole hundred.
  EXPECT_EQ(r.pages_needing_ocr.size(), 100u);
  // Page 2 was outside the sample and takes its flag from the document's verdict, while page 1 was
  // examined and gets the more exact "no_text".
  EXPECT_EQ(r.page_flags.at(2), std::vector<std::string>{"scanned"});
  EXPECT_EQ(r.page_flags.at(1), std::vector<std::string>{"no_text"});
}

TEST(DetectorContentScan, CountsTextPathsAndFonts) {
  const auto doc = one_page(
      "BT /F1 12 Tf 72 720 Td (Hello) Tj [(A) -20 (B)] TJ () Tj /F9 10 Tf ET\n"
      "10 10 m 20 20 l 30 30 40 40 50 50 v S 0 0 10 10 re f",
      kFont, {kType1});
  ShownBytes shown;
  FontNames names;
  const ContentScan s = scan_page_content(doc, doc.page(1), shown, names);
  // One Tj and one TJ count; the array is a single operation although it holds two strings.
  EXPECT_EQ(s.counters.text_ops, 2u);      // the empty string shows nothing
  EXPECT_EQ(s.counters.font_changes, 1u);  // F9 is not in the resources
  // The five are m, l, S, re and f.
  EXPECT_EQ(s.counters.path_ops, 5u);      // v does not count
  EXPECT_EQ(names, FontNames{"/F1"});
  // Distinct bytes are counted, so the second l of Hello adds nothing, and the number in the TJ
  // array is not text.
  EXPECT_EQ(shown.count(), 6u);  // H e l o A B
  EXPECT_EQ(s.hidden_text_ops, 0u);
}

TEST(DetectorContentScan, HiddenTextAndRenderModes) {
  const auto s =
      scan(one_page("BT /F1 12 Tf 3 Tr (a) Tj 9 Tr (b) Tj 2.5 Tr (c) Tj 0 Tr (d) Tj ET", kFont, {kType1}));
  // Hidden operations are still executed ones: a, b and c are hidden, and d is visible after 0 Tr.
  EXPECT_EQ(s.executed_text_ops, 4u);
  EXPECT_EQ(s.hidden_text_ops, 3u);  // 9 and 2.5 leave mode 3 in place
}

// Render mode 7 paints nothing and adds the glyphs to the clip, which takes effect at ET. Such
// text counts as hidden until something is painted through that clip where the text stands, so
// position and the save level both matter.
TEST(DetectorContentScan, ClipOnlyTextIsRevealedByPaintThroughIt) {
  struct Row {
    const char* content;
    std::uint32_t executed, hidden;
  };
  const Row rows[] = {
      {"BT /F1 12 Tf 7 Tr 100 700 Td (Hello) Tj ET 0 0 612 792 re f", 1, 0},      // painted over the page
      {"BT /F1 12 Tf 7 Tr 100 700 Td (Hello) Tj ET 0 0 50 50 re f", 1, 1},        // painted elsewhere
      {"q BT /F1 12 Tf 7 Tr 100 700 Td (Hello) Tj ET Q 0 0 612 792 re f", 1, 1},  // Q closed its level first
      {"BT 7 Tr (Hello) Tj ET BT 0 Tr (World) Tj ET", 2, 0},  // visible text of unknown size reveals it
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.content);
    const auto s = scan(one_page(r.content, kFont, {kType1}));
    EXPECT_EQ(s.executed_text_ops, r.executed);
    EXPECT_EQ(s.hidden_text_ops, r.hidden);
  }
}

TEST(DetectorContentScan, ImageCoverage) {
  struct Row {
    const char* content;
    std::uint32_t cells;
    double area;
  };
  // Coverage is counted on a grid of 64 by 64 cells, 4096 in total. A column is 612 / 64 = 9.5625
  // units wide, and a cell counts when its centre is covered. A strip 4.78125 wide just reaches
  // the centres of the first column and gives 64 cells; at 4.78 it misses them and gives none,
  // though its area still counts.
  const Row rows[] = {
      {"q 612 0 0 792 0 0 cm /Im Do Q", 4096, 612.0 * 792},
      {"q 306 0 0 792 0 0 cm /Im Do Q", 32 * 64, 306.0 * 792},   // the left half: columns 0 to 31
      {"q 4.78125 0 0 792 0 0 cm /Im Do Q", 64, 4.78125 * 792},  // half a cell: the centre is on its border
      {"q 4.78 0 0 792 0 0 cm /Im Do Q", 0, 4.78 * 792},
      {"q 100 0 0 100 700 900 cm /Im Do Q", 0, 0},                    // outside the page
      {"0 0 m W n q 612 0 0 792 0 0 cm /Im Do Q", 0, 0},              // the clip collapsed to a point
      {"BI /W 2 /H 2 /CS /G /BPC 8 ID \x01\x02\x03\x04 EI\n", 0, 1},  // the unit square, smaller than a cell
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.content);
    const auto doc = one_page(r.content, "/XObject << /Im 5 0 R >>",
                              {testing::stream_body("/Subtype /Image /Width 10 /Height 10", "0123456789")});
    const ContentScan s = scan(doc);
    EXPECT_EQ(s.covered_cells(), r.cells);
    EXPECT_NEAR(s.image_area, r.area, 1e-6);
    // Holds for the off-page and clipped rows too: the flag records that an image was drawn, not
    // that any of it can be seen.
    EXPECT_TRUE(s.image_drawn);
  }
}

TEST(DetectorContentScan, RotatedImageAddsItsTrueArea) {
  // The sides are (300, 300) and (-300, 300), so the area is 300 x 300 + 300 x 300 = 180000. The
  // bounding box would give 600 x 600, twice as much.
  const auto s = scan(one_page("q 300 300 -300 300 306 0 cm /Im Do Q", "/XObject << /Im 5 0 R >>",
                               {testing::stream_body("/Subtype /Image /Width 10 /Height 10", "x")}));
  EXPECT_NEAR(s.image_area, 180000.0, 1e-6);
}

TEST(DetectorContentScan, TilingPatternsThatDrawImages) {
  // Pattern 5 is a tiling cell showing image 6; pattern 7 is a shading pattern.
  const std::string tiling = testing::stream_body(
      "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
      "/Resources << /XObject << /Im 6 0 R >> >>",
      "q 10 0 0 10 0 0 cm /Im Do Q");
  const std::string image = testing::stream_body("/Subtype /Image /Width 10 /Height 10", "x");
  const std::string shading = "<< /PatternType 2 /Shading << /ShadingType 2 >> >>";
  // Object numbers follow the order of the extras: tiling 5, image 6, shading 7.
  const std::string resources = "/Pattern << /P1 5 0 R /P2 7 0 R >>";
  // The cell's image is only 10 by 10, but the pattern repeats it over the fill, so the area and
  // cells are those of the filled rectangle: the left half of the page.
  const auto filled =
      scan(one_page("/Pattern cs /P1 scn 0 0 306 792 re f", resources, {tiling, image, shading}));
  EXPECT_TRUE(filled.image_shown);
  EXPECT_NEAR(filled.image_area, 306.0 * 792, 1e-6);
  EXPECT_EQ(filled.covered_cells(), 32u * 64);
  const auto shaded =
      scan(one_page("/Pattern cs /P2 scn 0 0 306 792 re f", resources, {tiling, image, shading}));
  EXPECT_FALSE(shaded.image_shown);
  EXPECT_EQ(shaded.image_area, 0);
  // The verdict is reused: the cell is entered once for two fills.
  const auto twice =
      scan(one_page("/P1 scn 0 0 10 10 re f /P1 scn 20 20 10 10 re f", resources, {tiling, image, shading}));
  // Entering a pattern cell counts in forms_entered, just like drawing a form.
  EXPECT_EQ(twice.forms_entered, 1u);
}

TEST(DetectorContentScan, SaveStackOverflowMarksTheScanIncomplete) {
  std::string content;
  // None of these q operators is closed, so the depth reaches 257, one more than the 256 levels
  // that fit.
  for (int i = 0; i < 257; ++i) content += "q ";
  EXPECT_TRUE(scan(one_page(content)).incomplete);
  // The third Q finds nothing left to restore. That is ignored and does not make the scan
  // incomplete.
  EXPECT_FALSE(scan(one_page("q q Q Q Q")).incomplete);
}

TEST(DetectorContentScan, FormsAreFollowedOnceAndKeepTheSaveStack) {
  // Form 5 draws itself and shows hidden text; Q inside it cannot pop the page's state.
  const std::string form = testing::stream_body(
      "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject << /Fm 5 0 R "
      ">> /Font << /F1 6 0 R >> >>",
      "Q Q BT /F1 10 Tf (x) Tj ET /Fm Do q q q");
  // Mode 3 is set once, before the q. The x is hidden only if the form inherits the mode, and the
  // y only if neither the form's two Q nor its three unclosed q disturb the state of the page.
  const auto doc = one_page("3 Tr q /Fm Do BT /F1 10 Tf (y) Tj ET Q",
                            "/XObject << /Fm 5 0 R >> /Font << /F1 6 0 R >>", {form, kType1});
  const ContentScan s = scan(doc);
  // The form's draw of itself is skipped; following it would never end.
  EXPECT_EQ(s.forms_entered, 1u);
  EXPECT_EQ(s.executed_text_ops, 2u);
  EXPECT_EQ(s.hidden_text_ops, 2u);    // the render mode survived the form's Q operators
  EXPECT_EQ(s.counters.text_ops, 1u);  // a form's counters stay out of the page's
  EXPECT_FALSE(s.incomplete);
}

TEST(DetectorContentScan, TheThousandAndFirstFormIsNotExamined) {
  std::string xobjects, content;
  std::vector<std::string> forms;
  // Each form is an object of its own, numbers 5 to 1005, so the limit is reached by different
  // forms and not by repeats of one.
  for (int i = 0; i < 1001; ++i) {
    xobjects += "/X" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R ";
    content += "/X" + std::to_string(i) + " Do ";
    forms.push_back(testing::stream_body("/Subtype /Form", "3 Tr BT /F1 1 Tf (a) Tj ET"));
  }
  const auto s = scan(one_page(content, "/XObject << " + xobjects + ">>", forms));
  EXPECT_EQ(s.forms_entered, 1000u);
  // Each form shows one string, so this confirms that the last form's content was not run, beyond
  // not being counted.
  EXPECT_EQ(s.executed_text_ops, 1000u);
  // Skipping a form must leave a trace, since the counts no longer describe the whole page.
  EXPECT_TRUE(s.incomplete);
}

TEST(DetectorContentScan, FormOutsideTheClipIsNotRead) {
  const std::string form = testing::stream_body("/Subtype /Form /BBox [0 0 10 10]", "BT /F1 10 Tf (x) Tj ET");
  // The shift puts the form's 10 by 10 box at 1000, 1000, beyond the 612 by 792 page. It is
  // counted as entered, but the box rules it out before its stream is read.
  const auto s = scan(one_page("1 0 0 1 1000 1000 cm /Fm Do", "/XObject << /Fm 5 0 R >>", {form}));
  EXPECT_EQ(s.forms_entered, 1u);
  EXPECT_EQ(s.form_bytes, 0u);
  EXPECT_EQ(s.executed_text_ops, 0u);
}

TEST(DetectorContentScan, FormByteBudget) {
  // 40 draws of a 1 MiB form: the 33rd passes the 32 MiB budget.
  const std::string big(1 << 20, ' ');
  // Spaces hold no operators, so nothing but the number of bytes can stop the scan.
  const std::string form = testing::stream_body("/Subtype /Form", big);
  std::string content;
  for (int i = 0; i < 40; ++i) content += "/Fm Do\n";
  const auto s = scan(one_page(content, "/XObject << /Fm 5 0 R >>", {form}));
  EXPECT_TRUE(s.form_bytes_exceeded);
  EXPECT_TRUE(s.incomplete);
  // The same form is charged again on each draw. 32 draws fill the budget exactly, and the draw
  // that would exceed it is not added.
  EXPECT_EQ(s.form_bytes, 32u << 20);
  // A single form of 9 MiB is past the per-read allowance.
  const auto t = scan(one_page("/Fm Do", "/XObject << /Fm 5 0 R >>",
                               {testing::stream_body("/Subtype /Form", std::string(9 << 20, ' '))}));
  // 9 MiB is far below the total of 32 MiB, so only the limit for a single read can set the flag
  // here.
  EXPECT_TRUE(t.form_bytes_exceeded);
}

TEST(DetectorEvidence, ImageAreaAndTemplate) {
  struct Row {
    int images, width, height;
    std::uint64_t area;
    bool template_page;
  };
  // Total area alone does not make a template page: two images of 400,000 pixels add up to more
  // than the single one of 500,000 and still fail, while five of them, 2,000,000 together, pass.
  for (const Row r : {Row{1, 1000, 500, 500000, true}, Row{2, 1000, 400, 800000, false},
                      Row{5, 1000, 400, 2000000, true}}) {
    std::string xobjects;
    std::vector<std::string> extra;
    for (int i = 0; i < r.images; ++i) {
      xobjects += "/I" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R ";
      extra.push_back(testing::stream_body(
          "/Subtype /Image /Width " + std::to_string(r.width) + " /Height " + std::to_string(r.height), "x"));
    }
    // The content is empty, so the images are never drawn and these figures come from the
    // resources alone.
    const auto doc = one_page("", "/XObject << " + xobjects + ">>", extra);
    const PageEvidence e = scan_page_resources(doc, doc.pages()[0]);
    // Measured in image pixels, width times height, unlike ContentScan's image_area, which is in
    // page units.
    EXPECT_EQ(e.image_area, r.area);
    EXPECT_EQ(e.template_page, r.template_page);
    EXPECT_EQ(e.image_count, static_cast<std::uint32_t>(r.images));
    EXPECT_TRUE(e.images);
  }
}

TEST(DetectorEvidence, FontVerdicts) {
  // Selects three fonts in turn; rows that define fewer leave the other names unresolved.
  const std::string shows = "BT /A 10 Tf (abcdef) Tj /B 10 Tf (ghij) Tj /C 10 Tf (klm) Tj ET";
  const std::string identity =
      "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [<< "
      "/Subtype /CIDFontType2 /W [1 [500 500]] >>] >>";
  const std::string type3 = "<< /Type /Font /Subtype /Type3 >>";
  // Cutting three characters removes the closing " >>" of the outer dictionary, so that ToUnicode
  // lands in the Type0 font itself and not in its descendant. Changing the end of the identity
  // string breaks this.
  const std::string named = identity.substr(0, identity.size() - 3) + " /ToUnicode /Identity-H >>";
  // Object 6 is the second extra. Its content, "x", is no CMap, and need not be: for this evidence
  // it is enough that ToUnicode is a stream.
  const std::string with_map = identity.substr(0, identity.size() - 3) + " /ToUnicode 6 0 R >>";
  struct Row {
    const char* name;
    std::string fonts;
    std::vector<std::string> objects;
    bool identity_h, type3_only, decodable;
  };
  // The second row adds only a Type1 font to the first, and that clears the identity flag: one
  // font that can be decoded is enough for the page.
  const Row rows[] = {
      {"identity and type3", "/A 5 0 R /B 6 0 R", {identity, type3}, true, false, false},
      {"plus type1", "/A 5 0 R /B 6 0 R /C 7 0 R", {identity, type3, kType1}, false, false, true},
      {"type3 alone", "/B 5 0 R", {type3}, false, true, false},
      {"direct fonts have no summary", "/A << /Subtype /Type3 >>", {}, false, false, false},
      // A ToUnicode counts only as a stream: a name is no map.
      {"tounicode named", "/A 5 0 R", {named}, true, false, false},
      {"tounicode stream", "/A 5 0 R", {with_map, testing::stream_body("", "x")}, false, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto doc = one_page(shows, "/Font << " + r.fonts + " >>", r.objects);
    const PageEvidence e = scan_page_resources(doc, doc.pages()[0]);
    EXPECT_EQ(e.identity_h_no_tounicode, r.identity_h);
    EXPECT_EQ(e.type3_only, r.type3_only);
    EXPECT_EQ(e.decodable_fonts, r.decodable);
  }
}

// Invisible text over a covering scan is a text layer, also beside a few
// visible text operations (an archive's download stamp): at most 20 of them,
// and no more than the hidden ones, however small the layer.
TEST(DetectorEvidence, ATextLayerUnderAFewVisibleWords) {
  // The pairs sit on the limits: 4 visible beside 4 hidden pass and beside 3 fail; 20 pass and 21
  // fail even with 210 hidden. With no hidden text there is no layer at all.
  const struct {
    int hidden, shown;
    bool layer;
  } cases[] = {{40, 0, true}, {40, 4, true}, {2, 1, true},    {5, 1, true},     {1, 0, true},
               {4, 4, true},  {3, 4, false}, {200, 20, true}, {210, 21, false}, {0, 3, false}};
  for (const auto& c : cases) {
    // The image spans the whole page, and mode 3 is set once for the hidden lines; the 0 Tr
    // further down makes the stamps visible.
    std::string content = "q 612 0 0 792 0 0 cm /I0 Do Q\nBT /F1 10 Tf 3 Tr\n";
    for (int i = 0; i < c.hidden; ++i) content += "(recognised line) Tj\n";
    content += "0 Tr\n";
    for (int i = 0; i < c.shown; ++i) content += "(stamp) Tj\n";
    content += "ET";
    const auto doc = one_page(content, std::string(kFont) + " /XObject << /I0 6 0 R >>",
                              {kType1, testing::stream_body("/Subtype /Image /Width 850 /Height 1100", "x")});
    EXPECT_EQ(scan_page_resources(doc, doc.pages()[0]).text_under_image, c.layer)
        << c.hidden << " " << c.shown;
  }
}

// A form without resources of its own shows its text in the fonts of the
// page that draws it: those fonts decide.
TEST(DetectorEvidence, FormsWithoutResourcesUseTheFontsTheyAreDrawnWith) {
  const std::string identity =
      "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [<< "
      "/Subtype /CIDFontType2 /W [1 [500 500]] >>] >>";
  // The form has no Resources entry, so /A can be found only among the page's fonts. If that
  // fallback were lost, the text would have no known font and the flag would stay false.
  const auto doc = one_page(
      "q /Fm0 Do Q", "/Font << /A 5 0 R >> /XObject << /Fm0 6 0 R >>",
      {identity, testing::stream_body("/Subtype /Form /BBox [0 0 612 792]", "BT /A 10 Tf <00010002> Tj ET")});
  EXPECT_TRUE(scan_page_resources(doc, doc.pages()[0]).identity_h_no_tounicode);
}

TEST(DetectorEvidence, CidWidthsDecideDecodability) {
  const auto font = [](const std::string& w) {
    return one_page("", "/Font << /A 5 0 R >>",
                    {"<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [<< /W " + w + " >>] >>"});
  };
  // A W array comes in two notations: a first CID with a list of widths, or a first CID, a last
  // CID and one width. The first case thus covers five CIDs, the second four (3, 4, 5 and 60), and
  // the third six (65 to 70). An empty or malformed array covers none.
  for (const auto& [w, yes] :
       std::vector<std::pair<std::string, bool>>{{"[3 [1] 36 [1] 68 [1] 70 [1] 72 [1]]", true},
                                                 {"[3 [1 1 1] 60 [1]]", false},
                                                 {"[65 70 500]", true},
                                                 {"[]", false},
                                                 {"[/x]", false}}) {
    SCOPED_TRACE(w);
    const auto doc = font(w);
    EXPECT_EQ(cid_font_is_decodable(doc.page(1).get("/Resources").get("/Font").get("/A")), yes);
  }
}

TEST(DetectorEvidence, VectorTextThresholds) {
  // The page is empty, so there is no text to decode and only the numbers passed in decide.
  const auto doc = one_page("");
  const object::Object page = doc.page(1);
  // With no text operations, 1000 is the smallest count that passes.
  EXPECT_TRUE(check_vector_text(doc, page, 1000, 0, 0));
  EXPECT_FALSE(check_vector_text(doc, page, 999, 0, 0));
  EXPECT_FALSE(check_vector_text(doc, page, 5000, 30, 0));  // 30 x 200 > 5000
  // 100000 is far above 1 x 200, so the ratio to text would allow it; the 30 in the last argument
  // turns the answer.
  EXPECT_FALSE(check_vector_text(doc, page, 100000, 1, 30));
}

// Only filled paths that could be glyphs count as outlines: not rules, boxes,
// cells, triangles or dots, nor shapes too large to be a letter.
TEST(DetectorEvidence, OutlineOperationsAreGlyphShapedFills) {
  // An L shape, 8 wide and 10 high: one m, five l and one h, which with the painting operator make
  // the 8 expected below. Scaling by 0.1 or 30 takes the same shape to 0.8 by 1 or 240 by 300. In
  // the last case the box in the same path adds five operations: 7 + 5 + 1 = 13.
  const std::string glyph = "10 10 m 18 10 l 18 11.5 l 11.5 11.5 l 11.5 20 l 10 20 l h";  // six corners
  const struct {
    std::string content;
    std::uint32_t outline_ops;
  } cases[] = {
      {glyph + " f", 8},
      {glyph + " f*", 8},
      {glyph + " B", 8},
      {"10 10 m 14 10 14 20 10 20 c h f", 4},  // a curve
      {glyph + " S", 0},                       // stroked
      {glyph + " W n", 0},                     // a clip
      {"10 10 8 10 re f", 0},                  // a box
      {"10 10 m 18 10 l 18 20 l 10 20 l h f", 0},
      {"10 10 m 18 10 l 14 20 l h f", 0},                    // a triangle
      {"q 0.1 0 0 0.1 0 0 cm " + glyph + " f Q", 0},         // a dot
      {"q 30 0 0 30 0 0 cm " + glyph + " f Q", 0},           // larger than a letter
      {glyph + " 30 10 m 38 10 l 38 20 l 30 20 l h f", 13},  // one fill: all its operations
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(scan(one_page(c.content)).counters.outline_ops, c.outline_ops);
  }
}

// Pages of real text beside many small fills are not drawn text; a page of
// glyph outlines with one real number still is.
TEST(DetectorEvidence, SmallFillsBesideTextAreNotVectorText) {
  const std::string font = "/Font << /F1 5 0 R >>";
  const std::vector<std::string> helvetica = {
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
  std::string squares = "BT /F1 11 Tf 72 720 Td (Quarterly shipments) Tj 0 -14 Td (row of markers) Tj ET\n";
  // 600 boxes make 1,200 path operations, above the minimum of 1000 and above 200 for each of the
  // two text operations, so the counts alone would not spare this page.
  for (int i = 0; i < 600; ++i) squares += std::to_string(40 + i) + " 600 0.5 0.5 re f\n";
  std::string tiny;
  for (int i = 0; i < 400; ++i)
    tiny += "BT /F1 2 Tf 10 " + std::to_string(780 - i * 1.9f) + " Td (line " + std::to_string(i) +
            " of the listing text) Tj ET\n";
  // 50,000 triangles of four operations each make 200,000, more than 200 times the 400 text lines.
  // Here too the shape of the fills has to tell them from glyphs.
  for (int i = 0; i < 50'000; ++i) {
    const int x = 300 + i % 250, y = 20 + (i / 250) * 3;
    tiny += std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + 1) + " " +
            std::to_string(y) + " l " + std::to_string(x) + " " + std::to_string(y + 1) + " l f\n";
  }
  std::string glyphs = "BT /F1 8 Tf 60 30 Td (1) Tj ET\n";
  // The same L shape as a letter, 40 to a row, 12 units apart, in rows 17 units apart. At 8
  // operations each that makes 12,000, against a single digit of real text.
  for (int i = 0; i < 1'500; ++i) {
    const float x = 60 + (i % 40) * 12.0f, y = 720 - (i / 40) * 17.0f;
    glyphs += std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + 8) + " " +
              std::to_string(y) + " l " + std::to_string(x + 8) + " " + std::to_string(y + 1.5f) + " l " +
              std::to_string(x + 1.5f) + " " + std::to_string(y + 1.5f) + " l " + std::to_string(x + 1.5f) +
              " " + std::to_string(y + 10) + " l " + std::to_string(x) + " " + std::to_string(y + 10) +
              " l h f\n";
  }
  const std::pair<const std::string*, bool> cases[] = {{&squares, false}, {&tiny, false}, {&glyphs, true}};
  for (const auto& [content, vector] : cases) {
    const auto doc = one_page(*content, font, helvetica);
    const PageEvidence e = scan_page_resources(doc, doc.pages()[0]);
    EXPECT_EQ(e.vector_text, vector) << content->substr(0, 60);
  }
  // A chart's labels over a heat map of 3,600 cells, as matplotlib draws it.
  const auto chart = load(testing::fixture("detector/heat_map_matplotlib.pdf"));
  EXPECT_FALSE(scan_page_resources(chart, chart.pages()[0]).vector_text);
  const auto r = process_pdf(testing::as_bytes(testing::fixture("detector/heat_map_matplotlib.pdf")));
  // Stops the test on failure, because the lines below dereference both the result and its
  // markdown.
  ASSERT_TRUE(r && r->markdown);
  EXPECT_TRUE(r->pages_needing_ocr.empty());
  for (const char* text : {"Heat map of cells", "Sample grid", "0 5 10 15 20 25"})
    EXPECT_NE(r->markdown->find(text), std::string::npos) << text << *r->markdown;
}

// Glyph outlines stand in rows: several on one baseline, of several widths.
// A chart's markers are all of one size, a rotated or scattered drawing is
// on no baseline.
TEST(DetectorEvidence, OutlineGlyphsInRows) {
  std::vector<Box> line, markers, scattered;
  // Each list breaks one condition. The line has widths 3 to 6 on one baseline, the markers share
  // a baseline but are all 4 by 4, and the scattered boxes have the line's widths but rise 3 units
  // each.
  for (int i = 0; i < 12; ++i) {
    const double x = 72 + i * 7, w = 3 + i % 4;
    line.push_back(Box{x, 700, x + w, 700 + (i % 2 ? 8 : 5.5)});
    markers.push_back(Box{x, 500, x + 4, 504});
    scattered.push_back(Box{x, 300 + i * 3.0, x + w, 306 + i * 3.0});
  }
  EXPECT_EQ(glyphs_in_rows(line), 12u);
  EXPECT_EQ(glyphs_in_rows(markers), 0u);
  EXPECT_EQ(glyphs_in_rows(scattered), 0u);
  // Four glyphs make no row, five do.
  EXPECT_EQ(glyphs_in_rows(std::span(line).first(4)), 0u);
  EXPECT_EQ(glyphs_in_rows(std::span(line).first(5)), 5u);
  // Nor do shapes larger than any letter.
  std::vector<Box> large;
  // One baseline and widths from 80 to 91, so these boxes would form a row if size were not
  // checked.
  for (int i = 0; i < 12; ++i) large.push_back(Box{72.0 * i, 100, 72.0 * i + 80 + i, 190});
  EXPECT_EQ(glyphs_in_rows(large), 0u);
}

// An sfnt with one cmap subtable of the given platform, encoding and body.
std::string sfnt(std::uint16_t platform, std::uint16_t encoding, const std::string& subtable) {
  // Font files store numbers with the high byte first.
  const auto u16 = [](std::uint32_t v) { return std::string{char(v >> 8), char(v & 0xFF)}; };
  const auto u32 = [&](std::uint32_t v) { return u16(v >> 16) + u16(v & 0xFFFF); };
  // The subtable starts at offset 12: four bytes of cmap header and one encoding record of eight.
  std::string cmap = u16(0) + u16(1) + u16(platform) + u16(encoding) + u32(12) + subtable;
  // The cmap table starts at offset 28, after the 12-byte font header and a single 16-byte table
  // record. A second table would move it.
  return u32(0x00010000) + u16(1) + u16(16) + u16(0) + u16(0) + "cmap" + u32(0) + u32(28) +
         u32(static_cast<std::uint32_t>(cmap.size())) + cmap;
}

TEST(DetectorSfnt, CmapSubtablesThatMapCodePoints) {
  const auto u16 = [](std::uint32_t v) { return std::string{char(v >> 8), char(v & 0xFF)}; };
  // A format 4 subtable of 12 words, 24 bytes, whose only segment is the required end marker FFFF.
  // Its delta of 1 wraps FFFF to glyph 0, so no code point is mapped.
  const std::string only_terminator = u16(4) + u16(24) + u16(0) + u16(2) + u16(2) + u16(0) + u16(0) +
                                      u16(0xFFFF) + u16(0) + u16(0xFFFF) + u16(1) + u16(0);
  // The same format with a second segment in front, which maps 41 to 5A (A to Z). The length is
  // now 16 words, 32 bytes, and must match what is written.
  const std::string one_segment = u16(4) + u16(32) + u16(0) + u16(4) + u16(4) + u16(1) + u16(0) + u16(0x5A) +
                                  u16(0xFFFF) + u16(0) + u16(0x41) + u16(0xFFFF) + u16(0) + u16(1) + u16(0) +
                                  u16(0);
  // Format 0 has a 6-byte header and one glyph byte for each of 256 codes, hence 262. With nothing
  // but zeros, each code leads to the missing glyph.
  std::string format0 = u16(0) + u16(262) + u16(0) + std::string(256, '\0');
  std::string format0_used = format0;
  // Skips the header and gives code 65, "A", glyph 3; one mapped code is enough.
  format0_used[6 + 65] = 3;
  EXPECT_FALSE(sfnt_cmap_maps_unicode(sfnt(3, 1, only_terminator)));
  EXPECT_TRUE(sfnt_cmap_maps_unicode(sfnt(3, 1, one_segment)));
  EXPECT_FALSE(sfnt_cmap_maps_unicode(sfnt(1, 0, one_segment)));  // a Macintosh subtable is not used
  // Only the presence of a cmap is asked here, so the platform that failed the line above does not
  // matter.
  EXPECT_TRUE(sfnt_has_cmap(sfnt(1, 0, one_segment)));
  EXPECT_FALSE(sfnt_cmap_maps_unicode(sfnt(0, 3, format0)));
  EXPECT_TRUE(sfnt_cmap_maps_unicode(sfnt(0, 3, format0_used)));
  EXPECT_FALSE(sfnt_cmap_maps_unicode("not a font"));
  // 30 bytes hold the complete directory but only the first two bytes of the cmap it announces.
  EXPECT_FALSE(sfnt_cmap_maps_unicode(sfnt(3, 1, one_segment).substr(0, 30)));  // cut short
}

TEST(DetectorVerdict, ZeroPagesAndUndecodableFontsOutsideTheSample) {
  // Ten text pages; page 7 uses only a Type3 font without ToUnicode.
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  // Objects 3 to 12 are the pages, 13 is the content they share, 14 the Type1 font and 15 the
  // Type3 font that only page 7 uses.
  for (int i = 0; i < 10; ++i) kids += std::to_string(3 + i) + " 0 R ";
  bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count 10 >>");
  for (int i = 0; i < 10; ++i)
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
                     std::to_string(i == 6 ? 15 : 14) + " 0 R >> >> /Contents 13 0 R >>");
  bodies.push_back(testing::stream_body("", "BT /F1 10 Tf (Hello) Tj (World) Tj (again) Tj ET"));
  bodies.push_back(kType1);
  bodies.push_back("<< /Type /Font /Subtype /Type3 >>");
  const object::Document doc = load(testing::build_pdf(bodies));
  DetectorOptions options;
  options.scan.value = DetectionScan::Sample{3};  // pages 1, 5, 10
  const DetectionResult r = detect_pdf_type(doc, 10, options);
  EXPECT_EQ(r.pdf_type, PdfType::TextBased);
  EXPECT_FLOAT_EQ(r.confidence, 1.0f);
  // Page 7 is outside the sample, so it is found by a look at the fonts of unsampled pages. It is
  // reported without lowering the confidence or changing the type.
  EXPECT_EQ(r.pages_needing_ocr, std::vector<std::uint32_t>{7});
  EXPECT_EQ(r.page_flags.at(7), std::vector<std::string>{"suspected_garbled_text"});
}

TEST(DetectorVerdict, DenseFontSwitchingRecommendsOcr) {
  // Three pages of 2,000 text operations; `changes` font selections on each.
  const auto document = [](std::vector<int> changes) {
    // Pages are objects 3 to 5, their contents 6 to 8, and the font is 9, so it has to be added
    // last.
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"};
    for (int i = 0; i < 3; ++i)
      bodies.push_back(
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 9 0 R >> "
          ">> /Contents " +
          std::to_string(6 + i) + " 0 R >>");
    for (int i = 0; i < 3; ++i) {
      std::string c = "BT\n";
      // The first changes[i] strings are each preceded by a font selection, though always of the
      // same font: selections are counted, not distinct fonts.
      for (int k = 0; k < 2000; ++k) c += (k < changes[i] ? "/F1 9 Tf " : "") + std::string("(words) Tj\n");
      bodies.push_back(testing::stream_body("", c + "ET"));
    }
    bodies.push_back(kType1);
    return load(testing::build_pdf(bodies));
  };
  const auto rich = document({400, 400, 400});  // ratio 0.2
  const DetectionResult a = detect_pdf_type(rich, 3, {});
  EXPECT_EQ(a.pdf_type, PdfType::TextBased);
  EXPECT_FLOAT_EQ(a.confidence, 1.0f);
  EXPECT_FALSE(a.ocr_recommended);
  // The rule is not a plain lower bound: 400 / 2000 = 0.2 on each page passed above, while 250 /
  // 2000 = 0.125 on two pages is enough for a recommendation here.
  const auto dense = document({250, 250, 400});  // ratio 0.125 on two of three pages
  const DetectionResult b = detect_pdf_type(dense, 3, {});
  EXPECT_EQ(b.pdf_type, PdfType::TextBased);
  EXPECT_TRUE(b.ocr_recommended);
  // The recommendation concerns the document as a whole, so no single page is named.
  EXPECT_TRUE(b.pages_needing_ocr.empty());
}

}  // namespace
}  // namespace pagesift::detector
