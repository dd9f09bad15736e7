/*
 * Pins the two text forms of ImportError, describe_error for users and debug_string for
 * diagnostics, and then its kinds and payload access. The text tests run over tables that pair an
 * error made by a factory function with its exact wording, so a changed word or separator fails
 * the row concerned.
 */
#include "importer/error.h"

#include <gtest/gtest.h>

#include <system_error>

namespace folivex {
namespace {

// The text points at a string literal, so a row owns only its error.
struct TextCase {
  ImportError error;
  const char* text;
};

TEST(ImportErrorText, EachVariantReadsAsUsersSeeIt) {
  // Runs of consecutive pages collapse, so 1, 2, 3, 5, 7, 8 reads as 1-3, 5, 7-8. The pages are
  // neither sorted nor merged: 5, 3 keeps its order and 3, 3 stays doubled. A list that covers the
  // document reads as "all", except that a single page keeps the singular form.
  const TextCase cases[] = {
      {ImportError::unsupported("legacy binary"), "unsupported input: legacy binary"},
      {ImportError::needs_ocr({4}, 9), "page 4 of 9 needs OCR"},
      {ImportError::needs_ocr({1, 2}, 2), "all 2 pages need OCR"},
      {ImportError::needs_ocr({1}, 1), "page 1 of 1 needs OCR"},
      {ImportError::needs_ocr({1, 2, 3, 5, 7, 8}, 10), "pages 1-3, 5, 7-8 of 10 need OCR"},
      {ImportError::needs_ocr({5, 3}, 10), "pages 5, 3 of 10 need OCR"},
      {ImportError::needs_ocr({3, 3}, 10), "pages 3, 3 of 10 need OCR"},
      // The largest page number does not run on into page 0.
      {ImportError::needs_ocr({4294967295u, 0}, 4294967295u), "pages 4294967295, 0 of 4294967295 need OCR"},
      {ImportError::malformed("word/document.xml", "unparseable xml: x"),
       "malformed document (word/document.xml): unparseable xml: x"},
      {ImportError::malformed("unparseable xml: x"), "malformed document: unparseable xml: x"},
      {ImportError::encrypted(), "document is encrypted"},
      {ImportError::resource_limit("max_xml_nodes", "part exceeds 2000000 xml nodes"),
       "resource limit exceeded (max_xml_nodes): part exceeds 2000000 xml nodes"},
      {ImportError::missing_part("word/document.xml"), "missing required part: word/document.xml"},
      {ImportError::io("disk gone"), "io error: disk gone"},
  };
  // A mismatch prints the debug form, which tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(describe_error(c.error), c.text) << debug_string(c.error);
}

TEST(ImportErrorText, DebugFormNamesVariantAndFields) {
  // Quotes, backslashes, tabs and newlines inside strings come out escaped, and the raw literals
  // show them as printed. An absent part reads as None and a given one as Some. The page list
  // stays in full here, without the ranges of the user text.
  const TextCase cases[] = {
      {ImportError::unsupported("a \"b\"\n"), R"(Unsupported("a \"b\"\n"))"},
      {ImportError::needs_ocr({1, 3}, 4), "NeedsOcr { pages: [1, 3], page_count: 4 }"},
      {ImportError::needs_ocr({}, 0), "NeedsOcr { pages: [], page_count: 0 }"},
      {ImportError::malformed("p.xml", "d"), R"(Malformed { part: Some("p.xml"), detail: "d" })"},
      {ImportError::malformed("d\\"), R"(Malformed { part: None, detail: "d\\" })"},
      {ImportError::encrypted(), "Encrypted"},
      {ImportError::resource_limit("max_xml_depth", "x"),
       R"(ResourceLimit { limit: "max_xml_depth", detail: "x" })"},
      {ImportError::missing_part("a\tb"), R"(MissingPart { part: "a\tb" })"},
      {ImportError::io("gone"), R"(Io("gone"))"},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_string(c.error), c.text);
}

TEST(ImportErrorKinds, KindFollowsVariantOrderAndPayloadIsReachable) {
  EXPECT_EQ(ImportError::unsupported("x").kind(), ImportErrorKind::Unsupported);
  EXPECT_EQ(ImportError::needs_ocr({1}, 1).kind(), ImportErrorKind::NeedsOcr);
  EXPECT_EQ(ImportError::malformed("x").kind(), ImportErrorKind::Malformed);
  EXPECT_EQ(ImportError::encrypted().kind(), ImportErrorKind::Encrypted);
  EXPECT_EQ(ImportError::resource_limit("max_records", "x").kind(), ImportErrorKind::ResourceLimit);
  EXPECT_EQ(ImportError::missing_part("x").kind(), ImportErrorKind::MissingPart);
  // The wording of a system error belongs to the platform, so the expected text is built from the
  // same error code instead of being written out.
  const auto io = ImportError::io(std::make_error_code(std::errc::no_such_file_or_directory));
  EXPECT_EQ(io.kind(), ImportErrorKind::Io);
  EXPECT_EQ(describe_error(io),
            "io error: " + std::make_error_code(std::errc::no_such_file_or_directory).message());

  const auto limit = ImportError::resource_limit("max_entry_count", "archive contains 3 entries");
  // A null result must stop the test here, because the next line dereferences the pointer.
  ASSERT_NE(limit.get_if<import_error::ResourceLimit>(), nullptr);
  EXPECT_EQ(limit.get_if<import_error::ResourceLimit>()->limit, "max_entry_count");
  // Asking for a variant that the error does not hold gives null, not a failure.
  EXPECT_EQ(limit.get_if<import_error::Malformed>(), nullptr);
}

}  // namespace
}  // namespace folivex
