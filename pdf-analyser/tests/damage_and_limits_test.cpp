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

// Pages of three lines each; `second` is the content of page 2 (objects:
// catalog, pages, font, then a content stream and a page for each page).
std::string three_pages(const std::string& second) {
  const auto page = [](const std::string& words) {
    std::string out = "BT /F1 12 Tf 72 720 Td 14 TL";
    for (int i = 0; i < 3; ++i) out += " (" + words + " " + kLine + ") '";
    return out + " ET\n";
  };
  const std::string contents[] = {page("First page."), second, page("Third page.")};
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [5 0 R 7 0 R 9 0 R] /Count 3 >>",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  for (int i = 0; i < 3; ++i) {
    objects.push_back(testing::stream_body("/Filter /FlateDecode", deflate(contents[i])));
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
        ">> /Contents " +
        std::to_string(4 + 2 * i) + " 0 R >>");
  }
  return testing::build_pdf(objects);
}

TEST(ResourceLimits, APageOverALimitIsLeftOutAndTheRestKept) {
  const std::string words = "BT /F1 12 Tf 72 720 Td (Second page words.) Tj ET\n";
  const struct {
    const char* name;
    std::string second;
    std::string_view limit;
  } cases[] = {
      {"a million operators", words + repeat("0 0 m\n", 1'100'000), "max_operations"},
      {"operands nested 40 deep", words + repeat("[", 40) + repeat("]", 40) + " pop\n",
       "max_operand_nesting"},
      {"Flate data past the page's bytes", words + std::string(70 << 20, ' '), "max_content_bytes"},
  };
  for (const auto& c : cases) {
    const auto r = process_pdf(testing::as_bytes(three_pages(c.second)));
    ASSERT_TRUE(r && r->markdown) << c.name << ": " << (r ? "no text" : display(r.error()));
    EXPECT_NE(r->markdown->find("First page. " + kLine), std::string::npos) << c.name << *r->markdown;
    EXPECT_NE(r->markdown->find("Third page. " + kLine), std::string::npos) << c.name << *r->markdown;
    EXPECT_EQ(r->markdown->find("Second page"), std::string::npos) << c.name << *r->markdown;
    EXPECT_EQ(r->pages_over_limit, (std::vector<PageOverLimit>{{2, c.limit}})) << c.name;
    EXPECT_TRUE(r->pages_needing_ocr.empty()) << c.name;
  }
}

// Pages that share one stream do its work each time they draw it: the
// document's budget ends the reading, and the pages past it are left out.
TEST(ResourceLimits, TheDocumentsOperationsAreBounded) {
  constexpr int kPages = 60;
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      testing::stream_body("/Filter /FlateDecode", deflate(repeat("q Q ", 499'000) + kText))};
  std::string kids;
  for (int i = 0; i < kPages; ++i) {
    kids += std::to_string(objects.size() + 1) + " 0 R ";
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
        "/Contents 4 0 R >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
  const auto r = process_pdf(testing::as_bytes(testing::build_pdf(objects)));
  ASSERT_TRUE(r && r->markdown) << (r ? "no text" : display(r.error()));
  EXPECT_NE(r->markdown->find(kLine), std::string::npos);
  ASSERT_FALSE(r->pages_over_limit.empty());
  EXPECT_GT(r->pages_over_limit.front().page, 40u);
  EXPECT_EQ(r->pages_over_limit.back().page, static_cast<std::uint32_t>(kPages));
  for (const PageOverLimit& p : r->pages_over_limit) EXPECT_EQ(p.limit, "max_document_operations") << p.page;
}

}  // namespace
}  // namespace pagesift
