/*
 * Drives the conversion export through its C signature and compares the returned documents with
 * exact text or parsed JSON. The helper take copies each result and releases its buffer, so a test
 * owns plain strings afterwards. Further tests build conversion and failure documents directly,
 * which reaches error kinds without needing a document that causes them. The last test covers the
 * release function and the header's use from C.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ostrel.h"
#include "result.h"

// Defined in a C source file, so it needs C linkage here to be found by the linker.
extern "C" int ostrel_c_header_check(void);

namespace ostrel::ffi {
namespace {

using namespace std::literals;

// The pointer borrows the view's storage. The callers pass string literals, which live as long as
// the program.
const std::uint8_t* bytes(std::string_view s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// Copies the document out and releases the buffer, as the platform layer does.
std::string take(ResultBuffer buffer) {
  // These checks do not stop the helper, they only record a failure. They hold for failure
  // documents too, because a document has at least its braces.
  EXPECT_NE(buffer.data, nullptr);
  EXPECT_GT(buffer.len, 0);
  // The length ends the copy, since json_to_buffer writes no terminator after the text.
  std::string out(reinterpret_cast<const char*>(buffer.data), static_cast<std::size_t>(buffer.len));
  ostrel_buffer_free(buffer.data, buffer.len);
  return out;
}

// Spells the keys in the sorted order the writer uses. Nothing is escaped here, so code and
// message must not contain quotation marks, backslashes or control characters.
std::string failure(std::string_view code, std::string_view message) {
  return "{\"code\":\"" + std::string(code) + "\",\"message\":\"" + std::string(message) + "\",\"ok\":false}";
}

TEST(ConvertBoundary, ArgumentChecksAndExtensionGiveExactFailureDocuments) {
  struct Case {
    std::string name;
    const std::uint8_t* data;
    std::intptr_t data_len;
    const std::uint8_t* ext;
    std::intptr_t ext_len;
    std::string expected;
  };
  // Four bytes, matching the data length of 4 in the rows below.
  const std::string_view doc = "PK\x03\x04";
  // The byte 0xFF never occurs in UTF-8, so this three-byte text fails validation at its end.
  const std::string_view bad_utf8 = "do\xFF";
  // The rows pin the order of the checks as well as the texts. Null data of length 5 beside a bad
  // extension must report the data. Null data of length 0 passes the range check and is refused
  // only by the converter. The look-alike row holds a two-byte Cyrillic letter before OCX, five
  // bytes in all: only the ASCII capitals are lowered, and the letter keeps its bytes.
  const Case cases[] = {
      {"null empty data reaches the adapter", nullptr, 0, bytes("docx"), 4,
       failure("invalid_document", "invalid document: input is empty")},
      {"null data with a length, before the extension", nullptr, 5, bytes(bad_utf8), 3,
       failure("invalid_argument", "null data with non-zero length")},
      {"negative data length", bytes(doc), -1, bytes("docx"), 4,
       failure("invalid_argument", "input length is too large")},
      {"absurd data length", bytes(doc), INTPTR_MIN, bytes("docx"), 4,
       failure("invalid_argument", "input length is too large")},
      {"null extension with a length", bytes(doc), 4, nullptr, 3,
       failure("invalid_argument", "null data with non-zero length")},
      {"negative extension length", bytes(doc), 4, bytes("docx"), -4,
       failure("invalid_argument", "input length is too large")},
      {"extension not UTF-8", bytes(doc), 4, bytes(bad_utf8), 3,
       "{\"code\":\"invalid_utf8\",\"message\":\"extension is not valid UTF-8\",\"ok\":false}"},
      {"unknown extension", bytes(doc), 4, bytes("txt"), 3,
       failure("unsupported_format", "unsupported document extension: txt")},
      {"no extension", bytes(doc), 4, nullptr, 0,
       failure("unsupported_format", "unsupported document extension: ")},
      {"only dots", bytes(doc), 4, bytes(".."), 2,
       failure("unsupported_format", "unsupported document extension: ")},
      {"dots and capitals are normalised", nullptr, 0, bytes("..DOCX"), 6,
       failure("invalid_document", "invalid document: input is empty")},
      {"non-ASCII look-alike kept as written", bytes(doc), 4, bytes("\xD0\x94OCX"), 5,
       failure("unsupported_format", "unsupported document extension: \xD0\x94ocx")},
  };
  for (const Case& c : cases) {
    // The row's name is printed on a mismatch, as the rows share this one line.
    EXPECT_EQ(take(ostrel_convert_to_markdown(c.data, c.data_len, c.ext, c.ext_len)), c.expected) << c.name;
  }
}

// The bytes E9 and FC are not valid UTF-8 where they stand, so the text is read as Windows-1252.
// They must come out as the two-byte forms C3 A9 and C3 BC, with one warning. The extension also
// carries a dot and capitals, which must not matter.
TEST(ConvertBoundary, CsvConvertsToTheConversionDocumentWithWarnings) {
  const std::string_view latin1 = "name,city\nJos\xE9,Z\xFCrich\n";
  const nlohmann::json doc = nlohmann::json::parse(take(ostrel_convert_to_markdown(
      bytes(latin1), static_cast<std::intptr_t>(latin1.size()), bytes(".CSV"), 4)));
  ASSERT_TRUE(doc.is_object());
  // Exactly markdown, ok and warnings: an added member would fail here.
  EXPECT_EQ(doc.size(), 3U);
  EXPECT_EQ(doc["ok"], true);
  ASSERT_TRUE(doc["markdown"].is_string());
  const std::string markdown = doc["markdown"];
  EXPECT_NE(markdown.find("Jos\xC3\xA9"), std::string::npos) << markdown;
  EXPECT_NE(markdown.find("Z\xC3\xBCrich"), std::string::npos) << markdown;
  EXPECT_EQ(
      doc["warnings"],
      nlohmann::json::parse(R"([{"message":"CSV was decoded as Windows-1252; verify non-ASCII content"}])"));

  const std::string_view utf8 = "a,b\n1,2\n";
  // Pure ASCII input of 8 bytes, two lines of four, must give no decoding warning.
  const std::string plain = take(ostrel_convert_to_markdown(bytes(utf8), 8, bytes("csv"), 3));
  // Checked on the raw text because parsing would hide the member order: markdown comes first and
  // the empty warnings array last.
  EXPECT_TRUE(plain.starts_with("{\"markdown\":\"")) << plain;
  EXPECT_TRUE(plain.ends_with("\",\"ok\":true,\"warnings\":[]}")) << plain;
}

// Eight threads convert the same input 50 times each, and their results must equal one made
// beforehand on a single thread. State shared between calls could show up as a differing document.
TEST(ConvertBoundary, ConcurrentCallsShareNothing) {
  // UTF-16 little-endian with its byte order mark, reading "a,b", a newline and "1,2". The literal
  // is split before the digits because "\01" would be read as one octal escape. The sv suffix
  // keeps the length, where a plain C string would end at the first NUL.
  const std::string_view csv =
      "\xFF\xFE"
      "a\0,\0b\0\n\0"
      "1\0,\0"
      "2\0"sv;
  const std::string expected =
      take(ostrel_convert_to_markdown(bytes(csv), static_cast<std::intptr_t>(csv.size()), bytes("csv"), 3));
  // Makes sure the reference is a conversion, otherwise equal failure documents would satisfy the
  // comparison below.
  ASSERT_TRUE(expected.starts_with("{\"markdown\":")) << expected;
  // Sized before the threads start: each thread holds a reference to its own element, which a
  // growing vector would invalidate.
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (std::string& out : results) {
    threads.emplace_back([&out, csv] {
      for (int i = 0; i < 50; ++i) {
        out = take(
            ostrel_convert_to_markdown(bytes(csv), static_cast<std::intptr_t>(csv.size()), bytes("csv"), 3));
      }
    });
  }
  // The strings may be read only after the threads that write them have ended.
  for (std::thread& t : threads) t.join();
  for (const std::string& out : results) EXPECT_EQ(out, expected);
}

// Quotation marks and newlines are escaped while the UTF-8 bytes of the accented letters pass
// unchanged, and the two warnings stay in the order given.
TEST(ConversionDocument, WarningsKeepOrderAndEscapeOnlyWhatTheyMust) {
  const import_folivex::ConversionOutput output{"# T\n\n| a |\n", {"say \"x\"\nnext", "\xC3\xA9t\xC3\xA9"}};
  EXPECT_EQ(take(conversion_json(output)),
            "{\"markdown\":\"# T\\n\\n| a |\\n\",\"ok\":true,\"warnings\":"
            "[{\"message\":\"say \\\"x\\\"\\nnext\"},{\"message\":\"\xC3\xA9t\xC3\xA9\"}]}");
}

TEST(ConversionDocument, EveryErrorKindHasItsCodeAndMessage) {
  using import_folivex::ConversionErrorKind;
  struct Case {
    ConversionErrorKind kind;
    std::string detail;
    std::string expected;
  };
  // ResourceLimit appears twice because its message has two forms, with and without a detail.
  const Case cases[] = {
      {ConversionErrorKind::NeedsOcr, "", failure("needs_ocr", "the document requires OCR")},
      {ConversionErrorKind::Encrypted, "",
       failure("encrypted", "the document is encrypted or password-protected")},
      {ConversionErrorKind::ResourceLimit, "",
       failure("resource_limit", "the document exceeded a resource limit")},
      {ConversionErrorKind::ResourceLimit, "max_grid_slots (workbook extent covers 4000001 grid positions)",
       failure("resource_limit",
               "the document exceeded a resource limit: max_grid_slots (workbook extent covers 4000001 grid "
               "positions)")},
      {ConversionErrorKind::UnsupportedFormat, "txt",
       failure("unsupported_format", "unsupported document extension: txt")},
      {ConversionErrorKind::InvalidDocument, "malformed document: bad zip",
       failure("invalid_document", "invalid document: malformed document: bad zip")},
      {ConversionErrorKind::ConversionFailed, "io error: gone",
       failure("conversion_failed", "document conversion failed: io error: gone")},
  };
  for (const Case& c : cases) EXPECT_EQ(take(conversion_failure_json({c.kind, c.detail})), c.expected);
}

// The address of a local variable did not come from malloc, so passing it to free would be an
// error. Lengths 0 and -3 show that the length alone stops the release, and null with length 10
// shows the same for the pointer.
TEST(BufferFree, IgnoresNullEmptyAndNegativePairs) {
  ostrel_buffer_free(nullptr, 0);
  ostrel_buffer_free(nullptr, 10);
  std::uint8_t local = 0;
  ostrel_buffer_free(&local, 0);  // would crash if it freed
  ostrel_buffer_free(&local, -3);
  // Calls into the C file, which yields 1 when the export has an address and the length is as wide
  // as a pointer.
  EXPECT_EQ(ostrel_c_header_check(), 1);
}

}  // namespace
}  // namespace ostrel::ffi
