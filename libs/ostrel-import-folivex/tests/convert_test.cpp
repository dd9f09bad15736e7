/*
 * Checks the conversion adapter from end to end against the real importer: which extensions pass,
 * which error wins, how importer errors are reworded and which warnings reach the caller. Inputs
 * are short byte strings or small ZIP archives built in memory by stored_zip, so no sample files
 * are needed. Most error texts are compared in full, so a change of wording in the importer shows
 * up here as well.
 */
#include "ostrel_import_folivex/convert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "importer/error.h"
#include "importer/importer.h"

namespace ostrel::import_folivex {
namespace {

// A plain literal becomes a view that ends at its first NUL, so inputs holding NUL bytes must come
// with an explicit length.
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A ZIP archive of stored entries.
std::string stored_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  // Writes the low n bytes of v, lowest first, as ZIP stores its numbers: 0x04034b50 in four bytes
  // comes out as 50 4B 03 04, which begins with the letters PK.
  auto le = [](std::string& out, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto crc32 = [](const std::string& d) {
    std::uint32_t c = 0xFFFFFFFF;
    for (unsigned char b : d) {
      c ^= b;
      // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so
      // the polynomial is applied only for a set bit. This is the CRC-32 that ZIP uses, worked out
      // bit by bit without a table.
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
  };
  // The central directory is collected in dir while the entries go to out, because it has to
  // follow the last entry.
  std::string out, dir;
  for (const auto& [name, data] : entries) {
    // Taken before the entry is written, so it points at the start of its local header; for the
    // first entry it is 0.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = crc32(data), size = static_cast<std::uint32_t>(data.size());
    const std::uint32_t name_size = static_cast<std::uint32_t>(name.size());
    le(out, 0x04034b50, 4);
    le(out, 20, 2);
    le(out, 0, 2);
    // Method zero means stored, which is why the same size is written below as both the compressed
    // and the uncompressed one.
    le(out, 0, 2);
    le(out, 0, 4);
    le(out, crc, 4);
    le(out, size, 4);
    le(out, size, 4);
    le(out, name_size, 2);
    // An extra field of zero length lets the data follow directly after the name.
    le(out, 0, 2);
    out += name + data;
    // The directory record repeats the local header's values, and the fields for comment, disk and
    // attributes stay zero.
    le(dir, 0x02014b50, 4);
    le(dir, 20, 2);
    le(dir, 20, 2);
    le(dir, 0, 2);
    le(dir, 0, 2);
    le(dir, 0, 4);
    le(dir, crc, 4);
    le(dir, size, 4);
    le(dir, size, 4);
    le(dir, name_size, 2);
    le(dir, 0, 2);
    le(dir, 0, 2);
    le(dir, 0, 2);
    le(dir, 0, 2);
    le(dir, 0, 4);
    // Readers find the entry through this offset, so it must match the position in the finished
    // archive.
    le(dir, offset, 4);
    dir += name;
  }
  // Read before dir is appended, since the end record needs the position where the directory
  // starts.
  const std::uint32_t dir_offset = static_cast<std::uint32_t>(out.size());
  const std::uint32_t count = static_cast<std::uint32_t>(entries.size());
  out += dir;
  le(out, 0x06054b50, 4);
  le(out, 0, 2);
  le(out, 0, 2);
  // The count goes in twice, once for this disk and once for the whole archive, which are the same
  // in a single-part file.
  le(out, count, 2);
  le(out, count, 2);
  le(out, static_cast<std::uint32_t>(dir.size()), 4);
  le(out, dir_offset, 4);
  le(out, 0, 2);
  return out;
}

// Only leading dots are dropped: "docx." and " docx" keep their extra character and are therefore
// not accepted.
TEST(Extension, LeadingDotsGoAndAsciiLettersAreLowerCased) {
  struct Case {
    std::string_view input;
    std::string_view normalised;
    bool accepted;
  };
  const Case cases[] = {
      {"docx", "docx", true},
      {"..DOCX", "docx", true},
      {".Pdf", "pdf", true},
      {"XLSB", "xlsb", true},
      {"ppsm", "ppsm", true},
      {"csv", "csv", true},
      {"", "", false},
      {".", "", false},
      {"...", "", false},
      {"txt", "txt", false},
      {"docx.", "docx.", false},
      {" docx", " docx", false},
      {"d.ocx", "d.ocx", false},
      {"md", "md", false},
      {"\xC4\x8EOCX", "\xC4\x8Eocx", false},  // non-ASCII look-alike of D stays as written
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalise_extension(c.input), c.normalised) << c.input;
    EXPECT_EQ(is_accepted_extension(normalise_extension(c.input)), c.accepted) << c.input;
  }
  // The list pins every extension the adapter promises, whatever the table above happens to
  // sample.
  for (std::string_view ext :
       {"doc",  "docx", "docm", "ppt", "pps", "pot", "pptx", "pptm", "ppsx", "ppsm", "xls",
        "xlsx", "xlsm", "xlsb", "odt", "ods", "odp", "rtf",  "epub", "csv",  "pdf"}) {
    EXPECT_TRUE(is_accepted_extension(ext)) << ext;
    // The table and the format lookup must agree, because convert_document uses the looked-up
    // format without testing it for kUnknownFormat.
    EXPECT_NE(folivex::format_from_extension(ext), folivex::kUnknownFormat) << ext;
  }
}

// The first case is both empty and of an unknown extension, and the extension error has to win.
TEST(Convert, RejectsTheExtensionBeforeLookingAtTheBytes) {
  struct Case {
    std::string_view data;
    std::string_view extension;
    ConversionError expected;
  };
  const Case cases[] = {
      {"", "txt", {ConversionErrorKind::UnsupportedFormat, "txt"}},
      {"x", "", {ConversionErrorKind::UnsupportedFormat, ""}},
      {"x", ".", {ConversionErrorKind::UnsupportedFormat, ""}},
      {"", "docx", {ConversionErrorKind::InvalidDocument, "input is empty"}},
      {"", ".CSV", {ConversionErrorKind::InvalidDocument, "input is empty"}},
      // A byte-order mark alone holds nothing either.
      {"\xEF\xBB\xBF", "csv", {ConversionErrorKind::InvalidDocument, "input is empty"}},
      {"\xFF\xFE", "csv", {ConversionErrorKind::InvalidDocument, "input is empty"}},
      {"\xFE\xFF", "csv", {ConversionErrorKind::InvalidDocument, "input is empty"}},
  };
  for (const Case& c : cases) {
    const auto result = convert_document(bytes(c.data), c.extension);
    ASSERT_FALSE(result.has_value()) << c.extension;
    // Kind and detail are compared together; the detail for ".CSV" shows that the extension was
    // normalised before the check.
    EXPECT_EQ(result.error(), c.expected) << c.extension;
  }
}

TEST(Convert, ImporterErrorsMapToConversionErrorsWithTheirText) {
  using folivex::ImportError;
  struct Case {
    ImportError error;
    ConversionErrorKind kind;
    // False means that the detail must be empty, true that it must equal describe_error word for
    // word.
    bool keeps_text;
  };
  const Case cases[] = {
      {ImportError::needs_ocr({1}, 3), ConversionErrorKind::NeedsOcr, false},
      {ImportError::encrypted(), ConversionErrorKind::Encrypted, false},
      {ImportError::unsupported("legacy chart"), ConversionErrorKind::InvalidDocument, true},
      {ImportError::malformed("word/document.xml", "bad xml"), ConversionErrorKind::InvalidDocument, true},
      {ImportError::missing_part("word/document.xml"), ConversionErrorKind::InvalidDocument, true},
      {ImportError::io(std::string("disk gone")), ConversionErrorKind::ConversionFailed, true},
  };
  for (const Case& c : cases) {
    const ConversionError mapped = map_import_error(c.error);
    EXPECT_EQ(mapped.kind, c.kind) << folivex::describe_error(c.error);
    EXPECT_EQ(mapped.detail, c.keeps_text ? folivex::describe_error(c.error) : "")
        << folivex::describe_error(c.error);
  }
  // A document with nothing to show is said as an empty input is, with its damage.
  EXPECT_EQ(map_import_error(ImportError::empty()),
            (ConversionError{ConversionErrorKind::InvalidDocument, "input is empty"}));
  EXPECT_EQ(map_import_error(ImportError::empty("the file is damaged")),
            (ConversionError{ConversionErrorKind::InvalidDocument, "input is empty: the file is damaged"}));
  // A limit keeps its name and detail, so the user is told which limit was hit.
  const ConversionError limit = map_import_error(ImportError::resource_limit("max_entry_count", "too many"));
  EXPECT_EQ(limit.kind, ConversionErrorKind::ResourceLimit);
  EXPECT_EQ(limit.detail, "max_entry_count (too many)");
}

TEST(Convert, CsvCarriesItsDecodingWarningsAndOtherFormatsNone) {
  // The byte E9 before a comma is not valid UTF-8 and there is no mark, so the text falls to
  // Windows-1252, where E9 is the letter that UTF-8 writes as C3 A9.
  const auto latin1 = convert_document(bytes("a,b\ncaf\xE9,1\n"), "csv");
  ASSERT_TRUE(latin1.has_value());
  EXPECT_NE(latin1->markdown.find("caf\xC3\xA9"), std::string::npos) << latin1->markdown;
  EXPECT_EQ(latin1->warnings,
            std::vector<std::string>{"CSV was decoded as Windows-1252; verify non-ASCII content"});

  // Valid UTF-8 is taken without a guess, so non-ASCII content alone brings no warning; the
  // upper-case extension must still lead to the CSV path.
  const auto utf8 = convert_document(bytes("a,b\n\xC3\xA9,1\n"), "CSV");
  ASSERT_TRUE(utf8.has_value());
  EXPECT_TRUE(utf8->warnings.empty());

  // The 19 bytes are the mark, eight two-byte units and one odd byte, which gives eight characters
  // and one U+FFFD, hence the 9 in the warning. The literal is split so that an escape does not
  // swallow the character after it, as \0 followed by 2 would.
  const auto utf16 = convert_document(bytes(std::string_view("\xFF\xFE"
                                                             "a\0,\0b\0\n\0"
                                                             "1\0,\0"
                                                             "2\0\n\0"
                                                             "x",
                                                             19)),
                                      "csv");
  ASSERT_TRUE(utf16.has_value());
  EXPECT_EQ(utf16->warnings,
            (std::vector<std::string>{"CSV was decoded as UTF-16 LE; verify non-ASCII content",
                                      "CSV decode produced 1 replacement characters (U+FFFD) in 9 "
                                      "characters; verify non-ASCII content"}));
}

// Binary bytes named .csv are refused before transcoding would hide them;
// UTF-16 with its byte-order mark stays text.
TEST(Convert, BinaryBytesNamedCsvAreRefused) {
  const std::string workbook = stored_zip({{"xl/workbook.xml", "<workbook/>"}});
  // The last input holds a NUL, so its length of 10 is given. The first two both start with the
  // ZIP signature, yet only the one with a workbook entry is named as Excel.
  const struct {
    std::string bytes;
    std::string detail;
  } cases[] = {
      {workbook, "unsupported input: not CSV text: the file is an Excel workbook"},
      {"PK\x03\x04 not really a zip", "unsupported input: not CSV text: the file is a ZIP archive"},
      {"%PDF-1.4\n1 0 obj", "unsupported input: not CSV text: the file is a PDF document"},
      {std::string("a,b\n\0\x01\x02,c\n", 10),
       "unsupported input: not CSV text: the file is binary data (it holds NUL bytes)"},
  };
  for (const auto& c : cases) {
    const auto result = convert_document(bytes(c.bytes), "csv");
    ASSERT_FALSE(result.has_value()) << c.detail;
    EXPECT_EQ(result.error().kind, ConversionErrorKind::InvalidDocument);
    // The refusal goes through map_import_error, so the detail carries the importer's own wording
    // and prefix.
    EXPECT_EQ(result.error().detail, c.detail);
  }
}

TEST(Convert, ReadersWarningsReachTheResult) {
  // The only sheet is hidden, so the conversion succeeds with empty Markdown and the warning is
  // the only sign of why.
  const std::string workbook = stored_zip(
      {{"xl/workbook.xml",
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"Data\" sheetId=\"1\" state=\"hidden\" r:id=\"rId1\"/></sheets></workbook>"}});
  const auto result = convert_document(bytes(workbook), "xlsx");
  ASSERT_TRUE(result.has_value()) << result.error().detail;
  EXPECT_EQ(result->markdown, "");
  EXPECT_EQ(result->warnings,
            std::vector<std::string>{"every sheet is hidden; the hidden sheet was left out: Data"});
}

TEST(Convert, DamagedPackageIsAnInvalidDocumentWithTheImportersText) {
  // The bytes begin with the ZIP signature but hold no archive.
  const auto result = convert_document(bytes("PK\x03\x04 this is not a zip archive"), "docx");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, ConversionErrorKind::InvalidDocument);
  // Only the presence of a text is required here, which leaves the importer free to word the
  // damage.
  EXPECT_FALSE(result.error().detail.empty());
}

}  // namespace
}  // namespace ostrel::import_folivex
