// Damage that the object layer mends, so that the page keeps its text, and
// limits that stop the work, which fail with their name instead of OCR.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"

namespace pagesift {
namespace {

const std::string kLine = "The quick brown fox jumps over the lazy dog and keeps running far away.";
const std::string kText = "BT /F1 12 Tf 72 720 Td (" + kLine + ") Tj ET\n";

std::string deflate(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>(data.data()), data.size(), 9),
            Z_OK);
  out.resize(size);
  return out;
}

std::string repeat(const std::string& piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// One page of Helvetica text: its content is object 5, `extra` objects follow.
std::string one_page(const std::string& content_object, const std::string& page_extra = "",
                     const std::vector<std::string>& extra = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
      "/Contents 5 0 R " +
          page_extra + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      content_object,
  };
  objects.insert(objects.end(), extra.begin(), extra.end());
  return testing::build_pdf(objects);
}

std::string raw_stream(const std::string& length, const std::string& data) {
  return "<< /Length " + length + " >>\nstream\n" + data + "\nendstream";
}

TEST(DamagedObjects, TheTextOfThePageIsRecovered) {
  std::vector<std::string> chain;  // objects 6.. each naming the next, the last the length
  for (int i = 0; i < 100'000; ++i) chain.push_back(std::to_string(7 + i) + " 0 R");
  chain.push_back(std::to_string(kText.size()));
  const struct {
    const char* name;
    std::string pdf;
  } cases[] = {
      {"huge /Length", one_page(raw_stream("999999999", kText))},
      {"negative /Length", one_page(raw_stream("-5", kText))},
      {"short /Length", one_page(raw_stream("10", kText))},
      {"100,000-deep indirect /Length", one_page(raw_stream("6 0 R", kText), "", chain)},
      {"100,000 nested arrays under an unused key",
       one_page(testing::stream_body("", kText), "/Junk " + repeat("[", 100'000) + repeat("]", 100'000))},
      {"nested dictionaries under an unused key",
       one_page(testing::stream_body("", kText),
                "/Junk " + repeat("<< /A ", 1'000) + "1" + repeat(" >>", 1'000))},
  };
  for (const auto& c : cases) {
    const auto r = process_pdf(testing::as_bytes(c.pdf));
    ASSERT_TRUE(r) << c.name << ": " << display(r.error());
    EXPECT_TRUE(r->pages_needing_ocr.empty()) << c.name;
    ASSERT_TRUE(r->markdown) << c.name;
    EXPECT_NE(r->markdown->find(kLine), std::string::npos) << c.name;
  }
}

TEST(ResourceLimits, AnExceededLimitIsTheFailureNotOcr) {
  const std::string ops = "BT /F1 12 Tf 72 720 Td (" + kLine + ") Tj" + repeat(" T*", 1'100'000) + " ET\n";
  const std::string bytes =
      "PDF resource limit exceeded (max_content_bytes): page 1: content stream exceeds "
      "67108864 decompressed bytes";
  const std::string operations =
      "PDF resource limit exceeded (max_operations): page 1: content stream exceeds 1000000 operations";
  const struct {
    const char* name;
    std::string pdf;
    std::string error;
  } cases[] = {
      {"FlateDecode bomb",
       one_page(testing::stream_body("/Filter /FlateDecode", deflate(kText + std::string(70 << 20, ' ')))),
       bytes},
      {"text operators", one_page(testing::stream_body("/Filter /FlateDecode", deflate(ops))), operations},
      {"path operators",
       one_page(testing::stream_body("/Filter /FlateDecode", deflate(kText + repeat("0 0 m\n", 1'100'000)))),
       operations},
      {"a million saves",
       one_page(testing::stream_body("/Filter /FlateDecode", deflate(repeat("q ", 1'000'000) + kText))),
       operations},
  };
  for (const auto& c : cases) {
    const auto r = process_pdf(testing::as_bytes(c.pdf));
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().kind, PdfErrorKind::ResourceLimit) << c.name;
    EXPECT_EQ(display(r.error()), c.error) << c.name;
  }
  // Under the limits the same page reads.
  const std::string fewer = "BT /F1 12 Tf 72 720 Td (" + kLine + ") Tj" + repeat(" T*", 1000) + " ET\n";
  const auto fine = process_pdf(testing::as_bytes(one_page(testing::stream_body("", fewer))));
  ASSERT_TRUE(fine && fine->markdown);
  EXPECT_NE(fine->markdown->find(kLine), std::string::npos);
}

}  // namespace
}  // namespace pagesift
