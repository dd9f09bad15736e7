// Text on painted fills in documents of real producers: light text on a dark
// fill reads, once and in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extractor/extractor.h"
#include "pagesift/analyser.h"
#include "support/fixture_extract.h"
#include "support/pdf_builder.h"

namespace pagesift {
namespace {

std::size_t count(const std::string& md, const std::string& text) {
  std::size_t n = 0;
  for (auto at = md.find(text); at != std::string::npos; at = md.find(text, at + 1)) ++n;
  return n;
}

TEST(Paint, LightTextOnDarkFillsOfRealProducersReads) {
  const struct {
    const char* fixture;
    std::vector<std::string> in_order;  // each found once, after the one before
  } cases[] = {
      // The header row, white on red cells painted with `re B`.
      {"tcpdf_coloured_table.pdf", {"Country", "Capital", "Area (sq km)", "Pop. (thousands)", "Austria"}},
      // The article after its stand-first, white on black.
      {"quark-newsletter-p8.pdf",
       {"down the neck and a distinct impression", "Thousands of people every year claim to",
        "Abbas Hall near Sudbury", "five miles from Wisbech", "downstairs to hear their stories"}},
  };
  for (const auto& c : cases) {
    const auto r = process_pdf(testing::as_bytes(testing::fixture(std::string("paint/") + c.fixture)));
    ASSERT_TRUE(r && r->markdown) << c.fixture;
    const std::string& md = *r->markdown;
    std::size_t at = 0;
    for (const std::string& text : c.in_order) {
      EXPECT_EQ(count(md, text), 1u) << c.fixture << ": " << text << "\n" << md;
      const auto found = md.find(text, at);
      EXPECT_NE(found, std::string::npos) << c.fixture << ": " << text << " out of order\n" << md;
      if (found != std::string::npos) at = found;
    }
  }
}

// The page's text runs, joined by newlines.
std::string run_texts(const Extraction& e) {
  std::string out;
  for (const auto& item : e.items) {
    if (item.kind == ItemKind::Text) out += item.text + "\n";
  }
  return out;
}

void expect_in_order_once(const std::string& text, const std::vector<std::string>& lines) {
  std::size_t at = 0;
  for (const std::string& line : lines) {
    EXPECT_EQ(count(text, line), 1u) << line << "\n" << text;
    const auto found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << " out of order\n" << text;
    if (found != std::string::npos) at = found;
  }
}

// Slides of real producers with white text over what is not a fill.
TEST(Paint, LightTextOnPicturesAndGradientsOfRealProducersReads) {
  const struct {
    const char* fixture;
    std::vector<std::string> in_order;
  } cases[] = {
      // A white title and subtitle over a CSS background photo.
      {"slide_photo.chromium.pdf", {"Harbour Lights at Midnight", "Photographs from the northern pier"}},
      // White text on a linear gradient (a shading in a clip), a photo and a
      // radial gradient (rings of filled polygons): all 26 words.
      {"white_text_deck.impress.pdf",
       {"Strategy Review Deck", "Three priorities for the coming fiscal year", "Field Photography Notes",
        "Captions written over a dark photograph", "Closing Remarks Slide",
        "Thanks to every volunteer team"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    expect_in_order_once(run_texts(testing::extract_fixture(std::string("paint/") + c.fixture)), c.in_order);
  }
}

// White text on what a page paints besides fills: an image, a shading
// pattern, an image drawn by a form; and where it stays hidden: on nothing,
// on a white fill, beside an image.
TEST(Paint, LightTextOnImagesAndShadingsReads) {
  const std::string white = " 1 g BT /F1 18 Tf 120 640 Td ";
  const std::string pages[] = {
      "q 400 0 0 100 100 600 cm /Im1 Do Q" + white + "(Harbour lights at dawn) Tj ET",
      "/Pattern cs /P1 scn 100 600 400 100 re f" + white + "(Tides of the northern coast) Tj ET",
      "/Fm1 Do" + white + "(Pictures from the pier) Tj ET",
      "0 g BT /F1 12 Tf 72 700 Td (Notes on the survey boats) Tj ET"
      " 1 g BT /F1 12 Tf 72 500 Td (hidden on nothing) Tj ET"
      " 1 g 100 300 300 40 re f 1 g BT /F1 12 Tf 110 310 Td (hidden on white) Tj ET"
      " q 100 0 0 50 300 100 cm /Im1 Do Q 1 g BT /F1 12 Tf 72 200 Td (hidden beside it) Tj ET",
  };
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>"};
  const std::string resources =
      " /Resources << /Font << /F1 11 0 R >> /XObject << /Im1 12 0 R /Fm1 13 0 R >> /Pattern << /P1 14 0 R "
      ">> >> >>";
  for (int p = 0; p < 4; ++p)
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                      std::to_string(7 + p) + " 0 R" + resources);
  for (const std::string& content : pages) objects.push_back(testing::stream_body("", content));
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  objects.push_back(testing::stream_body(
      "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
      std::string(1, '\x20')));
  objects.push_back(
      testing::stream_body("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << "
                           "/XObject << /Im1 12 0 R >> >>",
                           "q 400 0 0 100 100 600 cm /Im1 Do Q"));
  objects.push_back(
      "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function << "
      "/FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [0 0 1] /N 1 >> >> >>");
  auto loaded = object::Document::load(std::make_shared<const std::string>(testing::build_pdf(objects)),
                                       std::nullopt, true);
  ASSERT_TRUE(loaded.document);
  const auto r = extractor::extract_pages(*loaded.document, std::nullopt, extractor::InterpretOptions{600},
                                          nullptr, false);
  ASSERT_TRUE(r);
  const std::string text = run_texts(r->extraction);
  expect_in_order_once(text, {"Harbour lights at dawn", "Tides of the northern coast",
                              "Pictures from the pier", "Notes on the survey boats"});
  EXPECT_EQ(text.find("hidden"), std::string::npos) << text;
}

TEST(Paint, TextDrawnThreeTimesAtOnePlaceReadsOnce) {
  // A map legend of right-aligned lines drawn three times, as a whole string
  // each, glyph by glyph a little aside, and kerned a little to the other
  // side; then a line of body text.
  const std::vector<std::pair<std::string, int>> lines = {{"Zone de protection", 310},
                                                          {"arr\352t\351 pr\351fectoral", 324},
                                                          {"06/DAIDD/ENV", 331},
                                                          {"du 12 mars 2004", 326}};
  std::string content;
  for (int copy = 0; copy < 3; ++copy) {
    const float dx = copy == 1 ? 0.3f : copy == 2 ? -0.3f : 0, dy = copy == 1 ? 0.3f : copy == 2 ? -0.2f : 0;
    int y = 700;
    for (const auto& [text, x] : lines) {
      content += "BT /F1 10 Tf " + std::to_string(x + dx) + " " + std::to_string(y + dy) + " Td ";
      if (copy == 1) {
        for (char c : text) content += "(" + std::string(1, c) + ") Tj ";
      } else if (copy == 2) {
        content += "[(" + text.substr(0, 3) + ") 0 (" + text.substr(3) + ")] TJ ";
      } else {
        content += "(" + text + ") Tj ";
      }
      content += "ET\n";
      y -= 12;
    }
  }
  content += "BT /F1 10 Tf 72 500 Td (The protected zone covers the whole valley floor.) Tj ET\n";
  const std::string pdf = testing::build_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 "
       "R "
       ">> >> >>",
       testing::stream_body("", content),
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
  const auto r = process_pdf(testing::as_bytes(pdf));
  ASSERT_TRUE(r && r->markdown);
  const std::string& md = *r->markdown;
  std::size_t at = 0;
  for (const char* text : {"Zone de protection", "arr\u00eat\u00e9 pr\u00e9fectoral", "06/DAIDD/ENV",
                           "du 12 mars 2004", "The protected zone"}) {
    EXPECT_EQ(count(md, text), 1u) << text << "\n" << md;
    const auto found = md.find(text, at);
    EXPECT_NE(found, std::string::npos) << text << " out of order\n" << md;
    if (found != std::string::npos) at = found;
  }
}

}  // namespace
}  // namespace pagesift

namespace pagesift {
namespace {

// Tiny fills fill the page's record of paints; a dark panel and white text
// on it follow. Once the record is full the panel goes unrecorded: the text
// is kept, not judged white on white paper, and the page says so.
TEST(Paint, LightTextPastAFullPaintRecordIsKeptAndWarned) {
  const auto make = [](int tiny_fills) {
    std::string content = "0.9 g\n";
    for (int i = 0; i < tiny_fills; ++i) content += "0 0 1 1 re f\n";
    content += "0.1 0.1 0.3 rg 50 60 512 680 re f\n1 g\n";
    for (int line = 0; line < 30; ++line) {
      content += "BT /F1 12 Tf 72 " + std::to_string(720 - 22 * line) + " Td (Panel line " +
                 std::to_string(line + 1) + " of the dark board) Tj ET\n";
    }
    return testing::build_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 "
         "0 "
         "R >> >> >>",
         testing::stream_body("", content),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
  };
  for (const int fills : {65'535, 65'537}) {
    const std::string pdf = make(fills);
    const auto r = process_pdf(testing::as_bytes(pdf));
    ASSERT_TRUE(r && r->markdown) << fills;
    std::vector<std::string> lines;
    for (int line = 1; line <= 30; ++line)
      lines.push_back("Panel line " + std::to_string(line) + " of the dark board");
    std::size_t at = 0;
    for (const std::string& text : lines) {
      EXPECT_EQ(count(*r->markdown, text), 1u) << fills << ": " << text;
      const auto found = r->markdown->find(text, at);
      ASSERT_NE(found, std::string::npos) << fills << ": " << text << "\n" << *r->markdown;
      at = found + text.size();
    }
    // The record held every paint of the page with one fill fewer.
    EXPECT_EQ(r->pages_with_unknown_paint,
              fills > 65'535 ? std::vector<std::uint32_t>{1} : std::vector<std::uint32_t>{})
        << fills;
  }
}

}  // namespace
}  // namespace pagesift
