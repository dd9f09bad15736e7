// Integers no parser holds, inside form boxes.
#include <gtest/gtest.h>

#include "overlong_numerals/repair.h"
#include "support/pdf_builder.h"
#include "xref_repair/repair.h"

namespace pagesift::overlong_numerals {
namespace {

// Integers too long for 64 bits are found in raw PDF text and overwritten with a value of one
// million, keeping the file's length. found lists what the scanner reports, with "(-)" after a
// negative, and bbox_of shows a form's box after a full load. The cases go from scanning, through
// in-place rewriting, to whole documents built in memory.
std::string found(std::string_view text) {
  std::string out;
  for (const auto& n : find_overlong_numerals(text)) {
    out += std::string(text.substr(n.position, n.length)) + (n.negative ? "(-) " : " ");
  }
  return out;
}

TEST(OverlongNumerals, OnlyIntegersBeyondSixtyFourBits) {
  // Both ends of the signed 64-bit range still fit; the next case is one above the upper end.
  EXPECT_EQ(found("0 0 9223372036854775807 -9223372036854775808"), "");
  EXPECT_EQ(found("0 9223372036854775808"), "9223372036854775808 ");
  EXPECT_EQ(found("-12345678901234567890"), "-12345678901234567890(-) ");
  EXPECT_EQ(found("1.123456789012345678901234567890"), "");
  // An overlong number that starts a reference is not reported, nor is one with a letter attached.
  EXPECT_EQ(found("123456789012345678901 0 R 5"), "");
  EXPECT_EQ(found("12345678901234567890x"), "");
}

TEST(OverlongNumerals, SaturationKeepsTheLength) {
  std::string b = "[0 12345678901234567890]";
  // The 20 digits from offset 3 become seven digits and 13 spaces, so later byte offsets stay
  // valid.
  saturate_numeral(b, 3, 20, false);
  EXPECT_EQ(b, "[0 1000000             ]");
  std::string n = "-123456789012345678901";
  saturate_numeral(n, 0, n.size(), true);
  EXPECT_EQ(n, "-1000000" + std::string(14, ' '));
  // Nested and escaped parentheses stay inside one 12-byte string, and << is not taken for the
  // start of a hexadecimal string.
  EXPECT_EQ(
      blank_strings_and_comments("(a (b) \\) c) <41> << /K 1 >> % x\nend"),
      std::string(12, ' ') + " " + std::string(4, ' ') + " << /K 1 >> " + std::string(3, ' ') + "\nend");
}

std::string bbox_of(const object::Document& doc, std::uint32_t n) {
  const object::Object b = doc.object({n, 0}).get("/BBox");
  std::string out;
  for (std::size_t i = 0; i < b.array_size(); ++i)
    out += std::to_string(b.array_item(i).integer_value()) + " ";
  return out;
}

TEST(OverlongNumerals, FormBoxesLoadWithSaturatedValues) {
  auto objects = testing::minimal_objects(1);
  const auto form = [](const std::string& bbox) {
    return testing::stream_body("/Type /XObject /Subtype /Form /BBox " + bbox, "BT ET");
  };
  objects.push_back(form("[0 0 612 12345678901234567890]"));              // 4
  objects.push_back(form("[-123456789012345678901 0 612 792]"));          // 5
  objects.push_back(form("7 0 R"));                                       // 6
  // This array is no form itself; it is repaired because form 6 refers to it for its box.
  objects.push_back("[0 0 99999999999999999999 792]");                    // 7
  objects.push_back(form("[0 0 612 792] /Note (12345678901234567890)"));  // 8
  auto loaded = load_document(testing::build_pdf(objects), std::nullopt);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(bbox_of(loaded->document, 4), "0 0 612 1000000 ");
  EXPECT_EQ(bbox_of(loaded->document, 5), "-1000000 0 612 792 ");
  EXPECT_EQ(bbox_of(loaded->document, 6), "0 0 1000000 792 ");
  EXPECT_EQ(bbox_of(loaded->document, 8), "0 0 612 792 ");
}

TEST(OverlongNumerals, DocumentsWithoutFormsAreUnchanged) {
  auto loaded = load_document(testing::build_pdf(testing::minimal_objects(2)), std::nullopt);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->page_count, 2u);
  EXPECT_TRUE(missing_bbox_targets(loaded->document).empty());
}

}  // namespace
}  // namespace pagesift::overlong_numerals
