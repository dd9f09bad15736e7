// Text a clip hides is not read: a paragraph outside the clip in force,
// through forms and in the page box, is left out; what the clip shows reads
// once and in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"

namespace pagesift {
namespace {

std::size_t count(const std::string& md, const std::string& text) {
  std::size_t n = 0;
  for (auto at = md.find(text); at != std::string::npos; at = md.find(text, at + 1)) ++n;
  return n;
}

void expect_read(const std::string& md, const std::vector<std::string>& in_order,
                 const std::vector<std::string>& hidden, const std::string& name) {
  std::size_t at = 0;
  for (const std::string& text : in_order) {
    EXPECT_EQ(count(md, text), 1u) << name << ": " << text << "\n" << md;
    const auto found = md.find(text, at);
    EXPECT_NE(found, std::string::npos) << name << ": " << text << " out of order\n" << md;
    if (found != std::string::npos) at = found;
  }
  for (const std::string& text : hidden) EXPECT_EQ(count(md, text), 0u) << name << ": " << text << "\n" << md;
}

// A letter whose body is a form drawn into a text frame, as layout programs
// and PDF viewers write them: the frame's clip shows the first paragraph and
// hides its overflow; a turned stamp clips the note under it; a paragraph of
// the form lies above the page box.
TEST(Clips, AParagraphTheClipHidesIsNotRead) {
  const std::string body =
      "BT /F1 10 Tf 12 TL 40 250 Td (The loan is repaid in sixty monthly instalments.)' "
      "(Each instalment falls due on the first day of the month.)' ET "
      // The overflow of the frame, wholly below it.
      "BT /F1 10 Tf 40 150 Td (Overflow that the frame cuts away entirely.)' ET "
      // Above the page: part of a larger sheet.
      "BT /F1 10 Tf 40 330 Td (A paragraph printed above the visible page.)' ET";
  const std::string content =
      "BT /F1 14 Tf 40 290 Td (Terms of the loan) Tj ET "
      "q 30 200 300 70 re W n /Body Do Q "
      // A stamp turned by 30 degrees, clipped to its own box.
      "q 0.866 0.5 -0.5 0.866 250 100 cm 0 0 80 30 re W n 0.866 -0.5 0.5 0.866 -266.5 38.4 cm "
      "BT /F1 8 Tf 40 60 Td (A note under the stamp, far from it.) Tj ET Q "
      "BT /F1 10 Tf 40 120 Td (Signed at the branch office.) Tj ET";
  const std::string pdf = testing::build_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 320] /Contents 4 0 R /Resources << /Font << /F1 5 0 "
       "R "
       ">> /XObject << /Body 6 0 R >> >> >>",
       testing::stream_body("", content),
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
       testing::stream_body(
           "/Type /XObject /Subtype /Form /BBox [0 0 400 400] /Resources << /Font << /F1 5 0 R "
           ">> >>",
           body)});
  const auto r = process_pdf(testing::as_bytes(pdf));
  ASSERT_TRUE(r && r->markdown);
  expect_read(*r->markdown,
              {"Terms of the loan", "The loan is repaid in sixty monthly instalments.",
               "Each instalment falls due on the first day of the month.", "Signed at the branch office."},
              {"Overflow", "above the visible page", "under the stamp"}, "letter");
}

// PDFium's window on a larger page: the row labels of the table read and
// the paragraphs outside the page box do not. Cells escape "<" as
// paragraphs do.
TEST(Clips, TheWindowOfAPdfiumPageReads) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture("clips/insurance-table.pdfium.pdf")));
  ASSERT_TRUE(r && r->markdown);
  expect_read(
      *r->markdown,
      {"Garanties couvertes par le contrat conseill\u00e9", "Cr\u00e9dit &lt; 21 500 euros",
       "Assur\u00e9 &lt; 61 ans et", "Assur\u00e9 > 61 et &lt; 65 ans", "Assur\u00e9 > 65 et &lt; 75 ans"},
      {"Compte tenu", "adapt\u00e9e", "Signature", "Informatique", "Page 2 sur 2"}, "insurance");
}

}  // namespace
}  // namespace pagesift
