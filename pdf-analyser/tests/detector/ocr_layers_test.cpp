// Searchable scans and pages that need OCR for their image: the text a page
// holds is read whatever the size of its layer, and what is left out is named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extractor/content_stream.h"
#include "pagesift/analyser.h"
#include "support/pdf_builder.h"

namespace pagesift {
namespace {

// One page: a grey image drawn over `image_box` ("w 0 0 h x y"), then `text`;
// further objects follow the image (object 6) from number 7.
std::string scan_page(const std::string& image_box, const std::string& text,
                      const std::string& more_resources = "", const std::vector<std::string>& more = {}) {
  std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
      "/XObject << /Im1 6 0 R " +
          more_resources + " >> >> /Contents 4 0 R >>",
      testing::stream_body("", "q " + image_box + " cm /Im1 Do Q\n" + text),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      testing::stream_body("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
                           "/BitsPerComponent 8",
                           std::string(64, '\xC8'))};
  bodies.insert(bodies.end(), more.begin(), more.end());
  return testing::build_pdf(bodies);
}

std::string layer_lines(int n) {
  std::string t = "BT 3 Tr /F1 11 Tf 72 720 Td ";
  for (int i = 1; i <= n; ++i)
    t += "(Line " + std::to_string(i) +
         " of the scanned report text, as the recogniser wrote it.) Tj 0 -14 Td ";
  return t + "ET ";
}

const std::string kStamp =
    "BT 0 Tr /F1 8 Tf 72 20 Td (This content downloaded from 62.122.73.250 on Mon) Tj ET";

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

PageResult page_alone(const std::string& pdf) {
  const auto r = process_pdf_pages(testing::as_bytes(pdf), std::vector<std::uint32_t>{0});
  EXPECT_TRUE(r && r->pages.size() == 1);
  return r && r->pages.size() == 1 ? r->pages[0] : PageResult{};
}

// A layer of two or five lines under one live stamp is the page's text, as
// one of forty is, over a full-page image or a smaller one. More visible
// lines than hidden ones make a page of text whose hidden words stay hidden.
TEST(OcrLayers, SmallLayersUnderALiveStampAreRead) {
  for (const char* box : {"612 0 0 792 0 0", "468 0 0 600 72 120"}) {
    for (int lines : {2, 5, 40}) {
      SCOPED_TRACE(std::string(box) + " " + std::to_string(lines));
      const PageResult page = page_alone(scan_page(box, layer_lines(lines) + kStamp));
      EXPECT_FALSE(page.needs_ocr);
      EXPECT_NE(page.markdown.find("Line " + std::to_string(lines) + " of the scanned"), std::string::npos)
          << page.markdown;
      EXPECT_NE(page.markdown.find("downloaded from"), std::string::npos) << page.markdown;
    }
  }
  std::string text = layer_lines(3) + "BT 0 Tr /F1 10 Tf 72 300 Td ";
  for (int i = 0; i < 4; ++i) text += "(A visible line of the page.) Tj 0 -14 Td ";
  const auto r = process_pdf_pages(testing::as_bytes(scan_page("612 0 0 792 0 0", text + "ET")),
                                   std::vector<std::uint32_t>{0});
  ASSERT_TRUE(r && r->pages.size() == 1);
  EXPECT_NE(r->pages[0].markdown.find("A visible line"), std::string::npos) << r->pages[0].markdown;
  EXPECT_EQ(r->pages[0].markdown.find("Line 1 of the scanned"), std::string::npos) << r->pages[0].markdown;
  EXPECT_EQ(r->pages_with_hidden_text, std::vector<std::uint32_t>{1});
}

// A live run shown a word at a time (each word a text operation of its own).
std::string live_words(const std::string& text, int x, int y, int size = 8) {
  std::string t =
      "BT 0 Tr /F1 " + std::to_string(size) + " Tf " + std::to_string(x) + " " + std::to_string(y) + " Td ";
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    t += "(" + text.substr(at, end - at) + (end < text.size() ? " " : "") + ") Tj ";
    at = end + 1;
  }
  return t + "ET ";
}

std::string many_stamps() {
  return live_words("This content downloaded from 62.122.73.250 on Mon, 16 Jun 2014 11:23:45 AM", 72, 32) +
         live_words("All use subject to the archive's Terms and Conditions of use", 72, 22) +
         live_words("Archive copy of the scanned report, page 1", 72, 770) + "q 0 1 -1 0 30 200 cm " +
         live_words("Downloaded by a reader of the archive on 07/24/23", 0, 0) + "Q ";
}

// A layer under more live text than it has is still the page's layer when
// that text is only stamps: runs in the margin beside the layer (here 40
// text operations over five hidden lines, one stamp set up the page's
// edge), or the same run on every page.
// One live run in the body beside the stamps makes it a page of text again.
TEST(OcrLayers, ALayerUnderManyStampsIsRead) {
  for (const char* box : {"612 0 0 792 0 0", "468 0 0 600 72 120"}) {
    SCOPED_TRACE(box);
    const std::string pdf = scan_page(box, layer_lines(5) + many_stamps());
    const auto r = process_pdf(testing::as_bytes(pdf));
    ASSERT_TRUE(r && r->markdown);
    for (const char* want :
         {"Line 1 of the scanned", "Line 5 of the scanned", "Jun 2014 11:23:45 AM",
          "Terms and Conditions of use", "Archive copy of the scanned report", "Downloaded by a reader"})
      EXPECT_NE(r->markdown->find(want), std::string::npos) << want << "\n" << *r->markdown;
    EXPECT_TRUE(r->pages_with_hidden_text.empty());
    const PageResult page = page_alone(pdf);
    EXPECT_FALSE(page.needs_ocr);
    EXPECT_NE(page.markdown.find("Line 5 of the scanned"), std::string::npos) << page.markdown;

    const std::string body = live_words("A live sentence of the page set in its body.", 72, 400, 10);
    const auto mixed = process_pdf(testing::as_bytes(scan_page(box, layer_lines(5) + many_stamps() + body)));
    ASSERT_TRUE(mixed && mixed->markdown);
    EXPECT_EQ(mixed->markdown->find("Line 1 of the scanned"), std::string::npos) << *mixed->markdown;
    EXPECT_EQ(mixed->pages_with_hidden_text, std::vector<std::uint32_t>{1});
  }
  // A watermark over the middle of every page.
  std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R 7 0 R 9 0 R] /Count 3 >>"};
  const auto page = [](int contents) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
           "/XObject << /Im1 6 0 R >> >> /Contents " +
           std::to_string(contents) + " 0 R >>";
  };
  const std::string marked = "q 612 0 0 792 0 0 cm /Im1 Do Q\n" + layer_lines(5) +
                             live_words("Copy for the reading room only, do not reproduce it", 150, 400, 14);
  bodies.push_back(page(4));
  bodies.push_back(testing::stream_body("", marked));
  bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  bodies.push_back(
      testing::stream_body("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
                           "/BitsPerComponent 8",
                           std::string(64, '\xC8')));
  for (int p : {8, 10}) {
    bodies.push_back(page(p));
    bodies.push_back(testing::stream_body("", marked));
  }
  const auto r = process_pdf(testing::as_bytes(testing::build_pdf(bodies)));
  ASSERT_TRUE(r && r->markdown);
  EXPECT_EQ(count_of(*r->markdown, "Line 5 of the scanned"), 3u) << *r->markdown;
  EXPECT_TRUE(r->pages_with_hidden_text.empty());
}

// Hidden lines over the image of a page of live text (more live lines than
// hidden ones) are no layer: they are left out, and the page is named.
TEST(OcrLayers, HiddenTextBesideMoreLiveTextIsNamedWhenLeftOut) {
  std::string text = layer_lines(3) + "BT 0 Tr /F1 10 Tf 72 400 Td ";
  for (int i = 0; i < 30; ++i) text += "(A visible line of the typeset page.) Tj 0 -12 Td ";
  const auto r = process_pdf(testing::as_bytes(scan_page("612 0 0 792 0 0", text + "ET")));
  ASSERT_TRUE(r && r->markdown);
  EXPECT_NE(r->markdown->find("A visible line"), std::string::npos) << *r->markdown;
  EXPECT_EQ(r->markdown->find("Line 1 of the scanned"), std::string::npos) << *r->markdown;
  EXPECT_EQ(r->pages_with_hidden_text, std::vector<std::uint32_t>{1});
  // A layer read as the page's text is not reported.
  const auto layer = process_pdf(testing::as_bytes(scan_page("612 0 0 792 0 0", layer_lines(40) + kStamp)));
  ASSERT_TRUE(layer);
  EXPECT_TRUE(layer->pages_with_hidden_text.empty());
}

// Stamps drawn as forms past the number of forms the scan enters: the layer
// seen before them is still a layer, and it is read whole.
TEST(OcrLayers, ALayerUnderMoreStampsThanTheScanEntersIsRead) {
  const std::string stamp = testing::stream_body(
      "/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << /XObject << /Im0 6 0 R "
      ">> /Font << /F1 5 0 R >> >>",
      "q 20 0 0 20 0 0 cm /Im0 Do Q BT /F1 4 Tf 0 0 Td (ok) Tj ET");
  std::string text;
  for (int k = 0; k < 40; ++k)
    text += "BT 3 Tr /F1 10 Tf 72 " + std::to_string(740 - 14 * k) + " Td (Recognised line " +
            std::to_string(k) + " of the scanned page text.) Tj ET\n";
  for (int i = 0; i < 1500; ++i)
    text +=
        "q 1 0 0 1 " + std::to_string((i % 100) * 6) + " " + std::to_string((i / 100) * 8) + " cm /St Do Q\n";
  const PageResult page = page_alone(scan_page("612 0 0 792 0 0", text, "/St 7 0 R", {stamp}));
  EXPECT_FALSE(page.needs_ocr);
  for (int k : {0, 39})
    EXPECT_NE(page.markdown.find("Recognised line " + std::to_string(k) + " of"), std::string::npos) << k;
}

// A recogniser's layer that does not read (look-alike Latin for Cyrillic)
// leaves the page's live footer standing: the footer is read, the layer is
// left out and the page named.
TEST(OcrLayers, AnUnreadableLayerLeavesTheLiveTextStanding) {
  const auto r = process_pdf_pages(testing::as_bytes(testing::fixture("ocr/unread_layer_pdfium.pdf")),
                                   std::vector<std::uint32_t>{0});
  ASSERT_TRUE(r && r->pages.size() == 1);
  EXPECT_FALSE(r->pages[0].needs_ocr);
  EXPECT_NE(r->pages[0].markdown.find("КонсультантПлюс"), std::string::npos) << r->pages[0].markdown;
  EXPECT_EQ(r->pages[0].markdown.find("CyMMa"), std::string::npos) << r->pages[0].markdown;
  EXPECT_EQ(r->pages_with_unread_layer, std::vector<std::uint32_t>{1});
}

// A Chinese form over its printed sheet, in a font that is not embedded
// (UniGB-UTF16-H): the page still waits for OCR for its image, and its live
// text is handed on beside that verdict.
TEST(OcrLayers, LiveTextOfAPageThatNeedsOcrIsKept) {
  const auto r =
      process_pdf_pages(testing::as_bytes(testing::fixture("detector/chinese_form_unembedded.pdf")),
                        std::vector<std::uint32_t>{0});
  ASSERT_TRUE(r && r->pages.size() == 1);
  EXPECT_TRUE(r->pages[0].needs_ocr);
  EXPECT_TRUE(r->pages[0].markdown.empty());
  for (const char* want : {"申请表", "姓名：张伟", "备注：请于十个工作日内领取"})
    EXPECT_NE(r->pages[0].live_text.find(want), std::string::npos) << want << "\n" << r->pages[0].live_text;
}

// Text nested in forms past the extractor's depth, in a layer over a scan or
// on a page with nothing else: the page is over that limit, not for OCR,
// and not empty. Text at a depth within the limit is read.
TEST(OcrLayers, TextPastTheFormDepthIsOverTheLimitNotForOcr) {
  for (const int depth : {8, 40, 100}) {
    for (const bool layer : {true, false}) {
      SCOPED_TRACE(std::to_string(depth) + (layer ? " layer" : " plain"));
      std::vector<std::string> forms;
      for (int d = 0; d < depth; ++d) {
        const bool last = d == depth - 1;
        const std::string res =
            last ? "/Font << /F1 5 0 R >>" : "/XObject << /X " + std::to_string(8 + d) + " 0 R >>";
        forms.push_back(testing::stream_body(
            "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << " + res + " >>",
            last ? std::string(layer ? "BT 3 Tr " : "BT ") +
                       "/F1 12 Tf 72 700 Td (Deep text of the nested forms.) Tj ET"
                 : "/X Do"));
      }
      const std::string pdf =
          scan_page(layer ? "612 0 0 792 0 0" : "0 0 0 0 0 0", "/X Do", "/X 7 0 R", forms);
      const auto r = process_pdf_pages(testing::as_bytes(pdf), std::vector<std::uint32_t>{0});
      ASSERT_TRUE(r && r->pages.size() == 1);
      if (depth < 32) {
        EXPECT_NE(r->pages[0].markdown.find("Deep text"), std::string::npos) << r->pages[0].markdown;
        EXPECT_TRUE(r->pages_over_limit.empty());
      } else {
        EXPECT_FALSE(r->pages[0].needs_ocr);
        EXPECT_EQ(r->pages_over_limit, (std::vector<PageOverLimit>{{1, "max_form_depth"}}));
      }
    }
  }
}

// A string literal whose closing parenthesis went missing runs on over the
// operators after it: those are left out, the page named, and the text
// around them read. Operator names in text on one line stay text.
TEST(DamagedStreams, OperatorsSwallowedByAStringAreNotText) {
  const struct {
    const char* bytes;
    bool damaged;
  } rows[] = {
      {"6102 599.25  T45 5 0.502 rg \n(60) Tj\nET\n151.5 64524 re5 5.25 0.75 re f\nBT\n(71.5", true},
      {"Allocation/\r(60)Tj\rBT", true},
      {"BT /F1 12 Tf (Hello) Tj ET", false},                   // a manual's example, one line
      {"Tj and ET are operators\nof the text object", false},  // no text operator after a string
      {"(60) Tj\nand more", false},                            // no end of a text object
      // An operator after its operands stands for the end of the object.
      {" Instrfaces a(nd1 )Tj\n17.5 -1.18 TDr)4.180 Tc\n0 Tw\ntgrae", true},
      {"/ mi (f)36(el)136( 22n)]TJ\nFT2 1 Tf\n0.25 TD", true},
      {"sizes 12 Tf and 0 Tw\nset by the Tj operator", false},  // no text operator after a string
      {"(x) Tj\nin 12 Tfs and 3 Tdays", false},                 // no operator name, only its letters
  };
  for (const auto& row : rows)
    EXPECT_EQ(extractor::string_holds_stream_syntax(row.bytes), row.damaged) << row.bytes;

  const std::string text =
      "BT /F1 10 Tf 72 700 Td (Allocation Statement) Tj ET\n"
      "BT /F1 10 Tf 72 680 Td (6102 599.25 T45 5 0.502 rg \n(60) Tj\nET\n151.5 64524 re5 5.25 0.75 re f\nBT\n"
      "(71.5 599.25 TD)) Tj ET\n"
      "BT /F1 10 Tf 72 660 Td (BT /F1 12 Tf \\(Hello\\) Tj ET is how a line is set.) Tj ET";
  const std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
      "/Contents 4 0 R >>",
      testing::stream_body("", text), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  const auto r = process_pdf(testing::as_bytes(testing::build_pdf(bodies)));
  ASSERT_TRUE(r && r->markdown);
  EXPECT_NE(r->markdown->find("Allocation Statement"), std::string::npos) << *r->markdown;
  EXPECT_NE(r->markdown->find("(Hello) Tj ET is how a line is set."), std::string::npos) << *r->markdown;
  EXPECT_EQ(r->markdown->find("599.25"), std::string::npos) << *r->markdown;
  EXPECT_EQ(r->pages_with_damaged_content, std::vector<std::uint32_t>{1});
}

// In an array the strings before the one that swallowed the operators are
// text; it and the rest of the array are not.
TEST(DamagedStreams, AnArrayIsReadUpToItsSwallowingString) {
  const std::string text =
      "BT /F1 10 Tf 72 700 Td [(Valid Field) -250 (Content) -250 "
      "(tvdpurge a\\(nd1 \\)Tj\n17.5 -1.18 TD\n0 Tw\ntgrae) (ghost)] TJ ET\n"
      "BT /F1 10 Tf 72 680 Td [(Set 12 Tf, then show it with) -250 (\\(Hello\\) Tj.)] TJ ET";
  const std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
      "/Contents 4 0 R >>",
      testing::stream_body("", text), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  const auto r = process_pdf(testing::as_bytes(testing::build_pdf(bodies)));
  ASSERT_TRUE(r && r->markdown);
  EXPECT_NE(r->markdown->find("Valid Field Content"), std::string::npos) << *r->markdown;
  EXPECT_NE(r->markdown->find("Set 12 Tf, then show it with (Hello) Tj."), std::string::npos) << *r->markdown;
  for (const char* junk : {"tvdpurge", "TD", "Tw", "ghost"})
    EXPECT_EQ(r->markdown->find(junk), std::string::npos) << junk << "\n" << *r->markdown;
  EXPECT_EQ(r->pages_with_damaged_content, std::vector<std::uint32_t>{1});
}

}  // namespace
}  // namespace pagesift
