// The file check names what a misnamed file really is.
#include <gtest/gtest.h>

#include "support/pdf_builder.h"
#include "xref_repair/repair.h"

namespace pagesift {
namespace {

using testing::as_bytes;

// Folds both outcomes into one string, so a table row can expect "pass" or an error message. A
// wrong error kind is reported without stopping, and the message is still compared.
std::string check_message(const std::string& bytes) {
  auto r = check_pdf_bytes(as_bytes(bytes));
  if (r) return "pass";
  EXPECT_EQ(r.error().kind, PdfErrorKind::NotPdf);
  return r.error().message;
}

TEST(PdfFileCheck, NamesWhatTheBytesLookLike) {
  struct Case {
    std::string bytes;
    const char* message;
  };
  // The explicit length keeps the NUL bytes: built from the bare literal, the string would end
  // after the first 8 of its 16 bytes.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  const std::string zip("PK\x03\x04", 4);
  std::string binary(512, '\x01');
  std::string text384(512, '\x01');
  // 384 of 512 bytes is exactly three quarters, which is still too few for plain text; the one
  // extra letter in text385 tips it over.
  for (int i = 0; i < 384; ++i) text384[static_cast<std::size_t>(i)] = 'a';
  std::string text385 = text384;
  text385[384] = 'a';
  // Some rows share a first byte but differ in result: "{" opens both JSON and RTF, and "<" alone
  // is XML while "<%" before control bytes is not.
  const Case cases[] = {
      {"%PDF-1.7\n", "pass"},
      {std::string(300, 'j') + "\n%PDF-1.7\n", "pass"},
      {"", "file is empty"},
      {"\xEF\xBB\xBF\n\n<!DOCTYPE HTML><html></html>", "file appears to be HTML"},
      {"  <html><body>hi</body></html>", "file appears to be HTML"},
      {"<HEAD>", "file appears to be HTML"},
      {"<?xml version=\"1.0\"?><a/>", "file appears to be XML"},
      {"<svg/>", "file appears to be XML"},
      {"<", "file appears to be XML"},
      {"{\"a\": 1}", "file appears to be JSON"},
      {"\n[1, 2]", "file appears to be JSON"},
      {"{\\rtf1\\ansi Hello}", "file appears to be RTF"},
      {png, "file appears to be a PNG image"},
      {"\xFF\xD8\xFF\xE0", "file appears to be a JPEG image"},
      {zip, "file appears to be a ZIP archive (possibly an Office document)"},
      {"Dear reader, this is a letter.", "file appears to be plain text"},
      {"   ", "file appears to be plain text"},
      {binary, "file is not a PDF"},
      {text384, "file is not a PDF"},
      {text385, "file appears to be plain text"},
      {"<%\x01\x02\x03\x04\x05\x06", "file is not a PDF"},
  };
  for (const auto& c : cases) EXPECT_EQ(check_message(c.bytes), c.message) << c.bytes;
}

TEST(PdfFileCheck, HeaderPastTheSearchWindowFails) {
  // Puts the header at offset 1030, whereas the table above accepts one at offset 301.
  std::string bytes(1030, 'x');
  bytes += "%PDF-1.7\n";
  EXPECT_EQ(check_message(bytes), "file appears to be plain text");
}

TEST(PdfHeaderSearch, PrefersStrictThenBestGradeThenFirst) {
  // A header followed by a letter at 0, then a strict header on its own line.
  EXPECT_EQ(find_pdf_header("%PDF-x junk\n%PDF-1.4\nrest"), 12u);
  // Grade 1 (digit after the dash) beats grade 2; neither is strict.
  EXPECT_EQ(find_pdf_header("%PDF-x and %PDF-2"), 11u);
  // Equal grades: the first wins.
  EXPECT_EQ(find_pdf_header("a%PDF-1x b%PDF-1y"), 1u);
  // Without the dash there is no header, and the result is nullopt, distinct from a match at
  // offset 0.
  EXPECT_EQ(find_pdf_header("%PDF"), std::nullopt);
  EXPECT_EQ(find_pdf_header("%PDF-1.7"), 0u);
}

}  // namespace
}  // namespace pagesift
