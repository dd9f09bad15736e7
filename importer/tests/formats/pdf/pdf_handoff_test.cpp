// The importer's PDF road: the analyser's answers become Markdown or errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "formats/pdf/pdf.h"
#include "importer/importer.h"

namespace folivex::formats::pdf {
namespace {

using pagesift::PagesResult;
using pagesift::PdfError;
using pagesift::PdfResult;
using Indices = std::vector<std::uint32_t>;

// Checks how finish_conversion turns the analyser's first answer into Markdown, warnings or an
// import error, and which pages it asks the later passes for. The two stubs play those passes:
// each returns its preset answer and records its last request. Results name pages from 1, while
// the second pass is asked by index from 0. The function fn() returns captures the stub by
// pointer, so the stub must live through the call; a temporary in the same full expression does.
// The last tests send real PDF bytes through to_markdown_bytes instead.
struct SecondPass {
  // The default answer lists no pages and none needing OCR, so it clears whatever the first pass
  // suspected.
  std::expected<PagesResult, PdfError> answer = PagesResult{};
  // Stays empty until the pass runs, which tells "never asked" from "asked for no pages".
  std::optional<Indices> asked;
  auto fn() {
    return [this](Indices indices) {
      asked = indices;
      return answer;
    };
  }
};

// The third pass: the document again with only the readable pages.
struct SelectedPass {
  std::expected<PdfResult, PdfError> answer = PdfResult{};
  // Holds page numbers from 1, unlike the indices the second pass receives.
  std::optional<std::set<std::uint32_t>> asked;
  auto fn() {
    return [this](std::set<std::uint32_t> pages) {
      asked = pages;
      return answer;
    };
  }
};

// Shared by the tests that do not look at warnings. Nothing clears it between tests, so a test
// that checks warnings needs a vector of its own.
std::vector<std::string> no_warnings;

// The OCR list holds page numbers from 1, and the page count is the total that the messages quote.
// The type keeps its default, which the messages below show as TextBased.
PdfResult first_pass(std::optional<std::string> markdown, Indices ocr = {}, std::uint32_t pages = 3) {
  PdfResult r;
  r.markdown = std::move(markdown);
  r.pages_needing_ocr = std::move(ocr);
  r.page_count = pages;
  return r;
}

TEST(PdfHandOff, PagesThatStillNeedOcrAreReported) {
  SecondPass second;
  PagesResult still;
  still.pages_needing_ocr = {1, 2, 3};
  second.answer = still;
  // Pages 1, 2 and 3 become indices 0, 1 and 2. All three of the three pages come back unread, so
  // the message says "all 3 pages" rather than listing them.
  const auto r =
      finish_conversion(first_pass("text", {1, 2, 3}), second.fn(), SelectedPass{}.fn(), no_warnings);
  ASSERT_FALSE(r);
  EXPECT_EQ(describe_error(r.error()), "all 3 pages need OCR");
  EXPECT_EQ(second.asked, (Indices{0, 1, 2}));
}

// Some pages still need OCR: the document is analysed again without them,
// and they are named in a warning.
TEST(PdfHandOff, ReadablePagesConvertWithoutThoseThatStillNeedOcr) {
  SecondPass second;
  PagesResult still;
  // Each page entry holds its index from 0, its text, the reason for OCR, whether it needs OCR,
  // and its live text. Index 1 is therefore page 2, and index 3 is page 4, matching the numbers in
  // the next list.
  still.pages = {{1, "", "scanned", true, {}}, {3, "", std::nullopt, true, {}}};
  still.pages_needing_ocr = {2, 4};
  second.answer = still;
  SelectedPass selected;
  PdfResult readable;
  readable.markdown = "# Pages one and three";
  selected.answer = readable;
  std::vector<std::string> warnings;
  const auto r = finish_conversion(first_pass("all pages", {2, 4}, 5), second.fn(), selected.fn(), warnings);
  ASSERT_TRUE(r) << describe_error(r.error());
  // The text is the third pass's answer; the first pass's "all pages" is dropped because it
  // covered pages 2 and 4 as well.
  EXPECT_EQ(*r, "# Pages one and three\n");
  // Pages 1 to 5 without 2 and 4. The three pages kept were never sent to the second pass.
  EXPECT_EQ(selected.asked, (std::set<std::uint32_t>{1, 3, 5}));
  EXPECT_EQ(warnings, std::vector<std::string>{"pages 2, 4 of 5 need OCR"});

  // Without text on the other pages the document needs OCR, as before.
  selected.answer = first_pass(" \n");
  // The vector still holds the warning of the call above, which would hide whether this call adds
  // one.
  warnings.clear();
  const auto none = finish_conversion(first_pass("x", {2, 4}, 5), second.fn(), selected.fn(), warnings);
  ASSERT_FALSE(none);
  // A space and a newline count as no text. The sentence that was a warning above is now the
  // error, so it is not reported a second time as a warning.
  EXPECT_EQ(describe_error(none.error()), "pages 2, 4 of 5 need OCR");
  EXPECT_TRUE(warnings.empty());
}

// A page that waits for OCR for its image but shows live text (a slide over
// a photo) keeps that text in its place among the readable pages; the page
// is still named as needing OCR, and one without live text is left out.
TEST(PdfHandOff, LiveTextOfAPageThatNeedsOcrStaysInItsPlace) {
  SecondPass second;
  PagesResult still;
  // Index 1 carries live text in its last field and index 3 has none, so of the two pages needing
  // OCR only page 2 has something to keep.
  still.pages = {{1, "", "scanned", true, "# Slide two\n"}, {3, "", "scanned", true, {}}};
  still.pages_needing_ocr = {2, 4};
  second.answer = still;
  SelectedPass selected;
  PdfResult readable;
  readable.markdown = "# Slide one\n\n# Slide two\n\n# Slide three";
  selected.answer = readable;
  std::vector<std::string> warnings;
  const auto r = finish_conversion(first_pass("all", {2, 4}, 5), second.fn(), selected.fn(), warnings);
  ASSERT_TRUE(r) << describe_error(r.error());
  EXPECT_EQ(*r, "# Slide one\n\n# Slide two\n\n# Slide three\n");
  // Page 2 joins the readable pages 1, 3 and 5 because of its live text; page 4 stays out. The
  // third pass then sets that text between its neighbours, so it is not appended separately.
  EXPECT_EQ(selected.asked, (std::set<std::uint32_t>{1, 2, 3, 5}));
  EXPECT_EQ(warnings, std::vector<std::string>{"pages 2, 4 of 5 need OCR"});
}

// Pages a limit kept from being read are named with their limit, one
// warning a limit, and the rest of the document stands.
TEST(PdfHandOff, PagesOverALimitAreNamedWithTheLimit) {
  PdfResult first = first_pass("pages one and five", {}, 9);
  // Two limits alternate over four pages, so the warnings must gather pages by limit instead of
  // following page order.
  first.pages_over_limit = {{2, "max_operations"},
                            {3, "max_document_operations"},
                            {4, "max_operations"},
                            {5, "max_document_operations"}};
  std::vector<std::string> warnings;
  const auto r = finish_conversion(first, SecondPass{}.fn(), SelectedPass{}.fn(), warnings);
  ASSERT_TRUE(r) << describe_error(r.error());
  EXPECT_EQ(*r, "pages one and five\n");
  // The max_document_operations warning comes first although page 2, the lowest page, belongs to
  // max_operations: the groups do not follow the first page met. Pages 3 and 5 are not neighbours,
  // so they are listed with a comma.
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "pages 3, 5 of 9 left out: over the resource limit max_document_operations",
                          "pages 2, 4 of 9 left out: over the resource limit max_operations"}));

  // A page that kept its own text but lost a form or annotation says so.
  first.pages_over_limit.clear();
  // The same first result serves every case below. Each case empties the field the one before it
  // filled, since a leftover entry would add its own warning.
  first.parts_over_limit = {{6, "max_operand_nesting"}, {7, "max_operand_nesting"}};
  warnings.clear();
  ASSERT_TRUE(finish_conversion(first, SecondPass{}.fn(), SelectedPass{}.fn(), warnings));
  // Neighbouring pages 6 and 7 are written as the range 6-7.
  EXPECT_EQ(warnings, (std::vector<std::string>{"a form or annotation drawn on pages 6-7 of 9 left out: "
                                                "over the resource limit max_operand_nesting"}));

  // Objects too large to parse are named by number, the first five only.
  first.parts_over_limit.clear();
  // Seven objects pass the same limit: five are named and the remaining 7 - 5 = 2 are only
  // counted.
  for (std::uint32_t n : {12, 14, 15, 20, 31, 40, 41})
    first.objects_over_limit.push_back({n, "max_object_bytes"});
  warnings.clear();
  ASSERT_TRUE(finish_conversion(first, SecondPass{}.fn(), SelectedPass{}.fn(), warnings));
  EXPECT_EQ(warnings, (std::vector<std::string>{"objects 12, 14, 15, 20, 31 and 2 more left out: over the "
                                                "resource limit max_object_bytes"}));
  // Keeps object 12 alone, to check the singular wording without a count of others.
  first.objects_over_limit.resize(1);
  warnings.clear();
  ASSERT_TRUE(finish_conversion(first, SecondPass{}.fn(), SelectedPass{}.fn(), warnings));
  EXPECT_EQ(warnings,
            (std::vector<std::string>{"object 12 left out: over the resource limit max_object_bytes"}));

  // Light text kept where the paints under it went past the page's record.
  first.objects_over_limit.clear();
  first.pages_with_unknown_paint = {8};
  warnings.clear();
  ASSERT_TRUE(finish_conversion(first, SecondPass{}.fn(), SelectedPass{}.fn(), warnings));
  EXPECT_EQ(warnings,
            (std::vector<std::string>{"light text kept on page 8 of 9, though what lies under it is "
                                      "unknown (more paints than the page's record holds)"}));
}

// A page of drawings has nothing to recognise: it neither refuses the
// document nor asks for OCR.
TEST(PdfHandOff, PagesWithoutTextOrImagesAreNotSentToOcr) {
  SecondPass second;
  PagesResult empty;
  // The reason "no_text" sets this page apart from a scan. The page is flagged and listed as
  // needing OCR all the same, so a check of the list alone would answer "page 1 of 1 needs OCR".
  empty.pages = {{0, "", "no_text", true, {}}};
  empty.pages_needing_ocr = {1};
  second.answer = empty;
  std::vector<std::string> warnings;
  PdfResult drawings = first_pass(std::nullopt, {1}, 1);
  drawings.pdf_type = pagesift::PdfType::Scanned;
  const auto r = finish_conversion(drawings, second.fn(), SelectedPass{}.fn(), warnings);
  ASSERT_FALSE(r);
  EXPECT_EQ(describe_error(r.error()), "unsupported input: PDF has no extractable text (Scanned, 1 pages)");
  EXPECT_TRUE(warnings.empty());
}

// The second pass leaves no page needing OCR and brings no page text, so the first Markdown stands
// with just a final newline added.
TEST(PdfHandOff, PagesClearedByTheSecondPassKeepTheFirstMarkdown) {
  SecondPass second;
  const auto r = finish_conversion(first_pass("# Title\n\nBody", {2, 5}, 5), second.fn(), SelectedPass{}.fn(),
                                   no_warnings);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, "# Title\n\nBody\n");
  // Only the suspected pages 2 and 5 are looked at again, as indices 1 and 4.
  EXPECT_EQ(second.asked, (Indices{1, 4}));
}

// A page judged by its image in the first pass, whose text the page pass
// reads: the text is the document's, not "no extractable text".
TEST(PdfHandOff, PagesClearedWithoutAFirstMarkdownGiveTheirOwnText) {
  SecondPass second;
  PagesResult cleared;
  // The first text ends in a newline, the second is blank and the third has no newline, which
  // covers the ways of joining pages.
  cleared.pages = {{0, "First page.\n", std::nullopt, false, {}},
                   {1, " \n", std::nullopt, false, {}},
                   {2, "Third page.", std::nullopt, false, {}}};
  second.answer = cleared;
  PdfResult image = first_pass(std::nullopt, {1, 2, 3});
  image.pdf_type = pagesift::PdfType::ImageBased;
  const auto r = finish_conversion(image, second.fn(), SelectedPass{}.fn(), no_warnings);
  ASSERT_TRUE(r) << describe_error(r.error());
  // The blank page is skipped and the texts are parted by one blank line, whether or not a text
  // brought its own newline; a final newline closes the last.
  EXPECT_EQ(*r, "First page.\n\nThird page.\n");
}

// A document whose only text stands on a page that needs OCR for its image
// (a stamp over a photo) is read from that text, the page named; a page whose
// hidden layer did not read keeps its live text, the layer named as left out.
TEST(PdfHandOff, LiveTextOfPagesThatNeedOcrIsNotRefused) {
  SecondPass second;
  PagesResult photo;
  // The page text is empty and the words sit in the live text field, so they must be taken from
  // there.
  photo.pages = {{0, "", "scanned", true, "中文印章\n"}};
  photo.pages_needing_ocr = {1};
  second.answer = photo;
  PdfResult image = first_pass(std::nullopt, {1}, 1);
  image.pdf_type = pagesift::PdfType::ImageBased;
  std::vector<std::string> warnings;
  auto r = finish_conversion(image, second.fn(), SelectedPass{}.fn(), warnings);
  ASSERT_TRUE(r) << describe_error(r.error());
  EXPECT_EQ(*r, "中文印章\n");
  // Having text does not clear the page: it is still named, since its image has not been read.
  EXPECT_EQ(warnings, std::vector<std::string>{"page 1 of 1 needs OCR"});

  PagesResult layer;
  // Here the words are in the page text and the page is not flagged for OCR; only the unread layer
  // list, numbered from 1, tells that something is missing.
  layer.pages = {{0, "Footer line\n", std::nullopt, false, {}}};
  layer.pages_with_unread_layer = {1};
  second.answer = layer;
  // Cleared so that the OCR warning of the photo case does not stand beside the layer warning.
  warnings.clear();
  r = finish_conversion(image, second.fn(), SelectedPass{}.fn(), warnings);
  ASSERT_TRUE(r) << describe_error(r.error());
  EXPECT_EQ(*r, "Footer line\n");
  EXPECT_EQ(warnings, std::vector<std::string>{"a hidden text layer that does not read as text left out of "
                                               "page 1 of 1 (its live text was kept; the rest needs OCR)"});
}

// A page whose text lay past a limit (forms nested too deep) in the page
// pass: a document without other text fails naming the limit, not as
// needing OCR or as having no text.
TEST(PdfHandOff, TextPastALimitInThePagePassNamesTheLimit) {
  SecondPass second;
  PagesResult deep;
  // No text and no need for OCR: taken alone, this entry would look like a page with nothing on
  // it. The limit in the next line explains the gap.
  deep.pages = {{0, "", std::nullopt, false, {}}};
  // This limit is reported by the second pass, while the earlier limit test sets its limits on the
  // first result, so both places have to be read.
  deep.pages_over_limit = {{1, "max_form_depth"}};
  second.answer = deep;
  PdfResult scanned = first_pass(std::nullopt, {1}, 1);
  scanned.pdf_type = pagesift::PdfType::Scanned;
  std::vector<std::string> warnings;
  const auto r = finish_conversion(scanned, second.fn(), SelectedPass{}.fn(), warnings);
  ASSERT_FALSE(r);
  // Only the limit's name is required, which leaves the rest of the message free to change.
  EXPECT_NE(describe_error(r.error()).find("max_form_depth"), std::string::npos) << describe_error(r.error());
  // Unlike a refusal for OCR, this failure keeps its warning beside the error.
  EXPECT_EQ(warnings,
            std::vector<std::string>{"page 1 of 1 left out: over the resource limit max_form_depth"});
}

TEST(PdfHandOff, DamagedContentAndHiddenTextLeftOutAreNamed) {
  PdfResult first = first_pass("the readable part", {}, 4);
  first.pages_with_damaged_content = {2, 3};
  first.pages_with_hidden_text = {4};
  std::vector<std::string> warnings;
  ASSERT_TRUE(finish_conversion(first, SecondPass{}.fn(), SelectedPass{}.fn(), warnings));
  // The expected order is fixed: hidden text comes before damaged content, whatever order the
  // fields were set in.
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                "hidden text over the image of page 4 of 4 left out (the page shows more live text than it)",
                "a damaged stretch of content left out of pages 2-3 of 4 (its operators are not text)"}));
}

TEST(PdfHandOff, NoTextIsUnsupportedWithTheVerdict) {
  SecondPass second;
  // Spaces, tabs and newlines alone count as no text, the same as a missing Markdown in the second
  // half of the test.
  PdfResult scanned = first_pass(" \n\t\n");
  scanned.pdf_type = pagesift::PdfType::Scanned;
  const auto r = finish_conversion(scanned, second.fn(), SelectedPass{}.fn(), no_warnings);
  ASSERT_FALSE(r);
  EXPECT_EQ(describe_error(r.error()), "unsupported input: PDF has no extractable text (Scanned, 3 pages)");
  // No page was suspected, so the second pass must not run at all.
  EXPECT_FALSE(second.asked);
  const auto none =
      finish_conversion(first_pass(std::nullopt), second.fn(), SelectedPass{}.fn(), no_warnings);
  EXPECT_EQ(describe_error(none.error()),
            "unsupported input: PDF has no extractable text (TextBased, 3 pages)");
}

// A newline is added only where the text does not end in one. Two newlines at the end stay two,
// and leading spaces are kept.
TEST(PdfHandOff, OneFinalNewlineIsEnsured) {
  SecondPass second;
  EXPECT_EQ(*finish_conversion(first_pass("# Heading"), second.fn(), SelectedPass{}.fn(), no_warnings),
            "# Heading\n");
  EXPECT_EQ(*finish_conversion(first_pass("# Heading\n"), second.fn(), SelectedPass{}.fn(), no_warnings),
            "# Heading\n");
  EXPECT_EQ(*finish_conversion(first_pass("  text\n\n"), second.fn(), SelectedPass{}.fn(), no_warnings),
            "  text\n\n");
}

TEST(PdfHandOff, AnalyserErrorsMapToImportErrors) {
  SecondPass second;
  struct Case {
    PdfError in;
    ImportErrorKind kind;
    const char* text;
  };
  // Each row pairs an analyser error with the kind and message the user gets. An empty message
  // means that only the kind is checked, as for the read failure.
  const Case cases[] = {
      {PdfError::not_pdf("file appears to be HTML"), ImportErrorKind::Malformed,
       "malformed document: not a PDF: file appears to be HTML"},
      {PdfError::encrypted(), ImportErrorKind::Encrypted, "document is encrypted"},
      {PdfError::invalid_structure(), ImportErrorKind::Malformed,
       "malformed document: invalid PDF structure"},
      {PdfError::parse("document has no readable pages"), ImportErrorKind::Malformed,
       "malformed document: document has no readable pages"},
      {PdfError::io("read failed"), ImportErrorKind::Io, ""},
      {PdfError::resource_limit("max_operations", "page 1: content stream exceeds 1000000 operations"),
       ImportErrorKind::ResourceLimit,
       "resource limit exceeded (max_operations): page 1: content stream exceeds 1000000 operations"},
  };
  for (const auto& c : cases) {
    const auto r = finish_conversion(std::unexpected(c.in), second.fn(), SelectedPass{}.fn(), no_warnings);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), c.kind);
    if (*c.text) {
      EXPECT_EQ(describe_error(r.error()), c.text);
    }
  }
  // An error of the second pass has to come through as well. The first result names page 1 for OCR
  // so that the pass runs.
  second.answer = std::unexpected(PdfError::encrypted());
  const auto r = finish_conversion(first_pass("x", {1}), second.fn(), SelectedPass{}.fn(), no_warnings);
  EXPECT_EQ(r.error().kind(), ImportErrorKind::Encrypted);
}

// A file that cannot be opened gives an empty vector, not an error, so a test should check for
// that before using the bytes.
std::vector<std::uint8_t> fixture(const std::string& name) {
  std::ifstream in(std::string(OSTREL_IMPORTER_SOURCE_DIR) + "/../pdf-analyser/tests/data/" + name,
                   std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PdfHandOff, ImporterEntryRunsTheAnalyser) {
  const auto bytes = fixture("letter.pdf");
  ASSERT_FALSE(bytes.empty());
  const auto r = to_markdown_bytes(bytes, static_cast<std::uint8_t>(InputFormat::Pdf));
  ASSERT_TRUE(r);
  EXPECT_NE(r->find("Page 1 of a short letter."), std::string::npos);
  // HTML passed as a PDF is refused by its content: the format argument does not override what the
  // bytes are.
  const std::string html = "<!doctype html><p>hi</p>";
  const auto misnamed = to_markdown_bytes({reinterpret_cast<const std::uint8_t*>(html.data()), html.size()},
                                          static_cast<std::uint8_t>(InputFormat::Pdf));
  EXPECT_EQ(describe_error(misnamed.error()), "malformed document: not a PDF: file appears to be HTML");
  const auto locked =
      to_markdown_bytes(fixture("letter_user_password.pdf"), static_cast<std::uint8_t>(InputFormat::Pdf));
  EXPECT_EQ(locked.error().kind(), ImportErrorKind::Encrypted);
}

// One page: a 20-point image and one line of text.
std::string small_image_and_a_line() {
  // The names F1 and Im1 must match the page's resources below. The matrix scales the unit image
  // to 20 by 20 points and sets its corner at 72, 600, well below the text line at 720.
  const std::string content =
      "BT /F1 12 Tf 72 720 Td (A line of text beside a small picture.) Tj ET\nq 20 0 0 20 72 600 cm /Im1 Do "
      "Q\n";
  // Three bytes for each of 20 x 20 pixels make 1200 bytes, all white. The size has to agree with
  // the width, height and colour space in the image's dictionary.
  const std::string pixels(20 * 20 * 3, '\xff');
  // A body's place in this list plus one is its object number, and the references inside the
  // bodies rely on it: 4 0 R is the font because it stands fourth. Inserting a body in the middle
  // means renumbering them.
  const std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> /XObject << "
      "/Im1 6 0 R >> >> /Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 20 /Height 20 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
      "/Length " +
          std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream",
  };
  std::string out = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    // Taken before the object is written, so that it points at the object's own number. The header
    // is 9 bytes long, so object 1 starts at offset 9.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  // The table's own offset is needed after startxref, so it is noted before the table is appended.
  const std::size_t xref = out.size();
  // Six objects and the free entry 0 make 7 entries, the same number that Size gives in the
  // trailer.
  out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t off : offsets) {
    const std::string n = std::to_string(off);
    // Cross-reference entries have a fixed width of 20 bytes, so the offset is padded to ten
    // digits: 9 becomes 0000000009. The space before the newline is part of that width.
    out += std::string(10 - n.size(), '0') + n + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

TEST(PdfHandOff, APageWithTextIsNotRefusedForItsImage) {
  const std::string pdf = small_image_and_a_line();
  const auto r = to_markdown_bytes({reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size()},
                                   static_cast<std::uint8_t>(InputFormat::Pdf));
  ASSERT_TRUE(r) << describe_error(r.error());
  // The sentence must come out although an image shares the page: a picture alone is no reason to
  // ask for OCR.
  EXPECT_NE(r->find("A line of text beside a small picture."), std::string::npos);
}

}  // namespace
}  // namespace folivex::formats::pdf
