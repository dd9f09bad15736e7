// The object layer: Brotli streams, bounded decoding, bounded object streams.
#include <gtest/gtest.h>

#ifdef PAGESIFT_TEST_BROTLI
#include <brotli/encode.h>
#endif

#include "object/document.h"
#include "support/pdf_builder.h"
#include "xref_repair/repair.h"

namespace pagesift {
namespace {

#ifdef PAGESIFT_TEST_BROTLI
// The size variable carries the buffer's capacity into the encoder and the compressed length back
// out, so the string starts at the worst-case size and is trimmed afterwards. The check is an
// EXPECT because gtest's ASSERT macros return without a value and so can't be used in a function
// that returns a string.
std::string brotli(const std::string& data) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
  size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                    reinterpret_cast<const uint8_t*>(data.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// The tests build on minimal_objects(1), which takes numbers 1 to 3, so the first object a test
// appends becomes object 4. Appending anything before the stream would make this fetch the wrong
// object.
object::Object stream_of(const LoadedDocument& doc) { return doc.document.object({4, 0}); }

TEST(ObjectStreams, BrotliDataDecodes) {
  auto objects = testing::minimal_objects(1);
  const std::string content = "BT /F1 12 Tf 72 720 Td (Hello) Tj ET";
  objects.push_back(testing::stream_body("/Filter /BrotliDecode", brotli(content)));
  auto loaded = load_document(testing::build_pdf(objects), std::nullopt);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(stream_of(*loaded).decode(1 << 20).data, content);
}

// The limit applies to decoded bytes, not to the compressed input, which is far smaller here. It
// is inclusive: 200000 bytes decode under a limit of 200000 but fail under 199999.
TEST(ObjectStreams, DecodingStopsAtItsLimit) {
  auto objects = testing::minimal_objects(1);
  objects.push_back(testing::stream_body("/Filter /BrotliDecode", brotli(std::string(200000, 'a'))));
  auto loaded = load_document(testing::build_pdf(objects), std::nullopt);
  ASSERT_TRUE(loaded);
  // One object is decoded three times with different limits, so a failed attempt must not affect
  // the next one.
  const auto s = stream_of(*loaded);
  EXPECT_EQ(s.decode(1000).failure, object::DecodeFailure::LimitExceeded);
  EXPECT_EQ(s.decode(200000).data->size(), 200000u);
  EXPECT_EQ(s.decode(199999).failure, object::DecodeFailure::LimitExceeded);
}

TEST(ObjectStreams, CorruptDataIsAFailureNotALimit) {
  auto objects = testing::minimal_objects(1);
  objects.push_back(testing::stream_body("/Filter /BrotliDecode", "\xff\xff\xff\xff garbage"));
  objects.push_back(testing::stream_body("/Filter /FlateDecode", "not zlib at all"));
  auto loaded = load_document(testing::build_pdf(objects), std::nullopt);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(stream_of(*loaded).decode(1 << 20).failure, object::DecodeFailure::Failed);
  EXPECT_EQ(loaded->document.object({5, 0}).decode(1 << 20).failure, object::DecodeFailure::Failed);
  // Object 3 comes from the minimal set, not from the two bad streams appended above as 4 and 5;
  // decoding it must also report Failed rather than succeed with no data.
  EXPECT_EQ(loaded->document.object({3, 0}).decode(1 << 20).failure, object::DecodeFailure::Failed);
}

// A file whose catalog lives in an object stream, with a cross-reference stream.
std::string catalog_in_object_stream(const std::string& padding) {
  std::string out = "%PDF-1.7\n";
  // Indexed by object number. Slot 0 stays unused, and so does slot 1, since the catalog has no
  // file offset of its own.
  std::vector<std::size_t> offsets(6, 0);
  const auto add = [&](int n, const std::string& body) {
    // The offset has to be taken before the body is appended, as it must point at the object's
    // number.
    offsets[static_cast<std::size_t>(n)] = out.size();
    out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  };
  add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  // An object stream opens with pairs of object number and offset. This single pair says object 1
  // starts 0 bytes after /First, and /First is the header's own length, 4. Padding goes behind the
  // dictionary, so it enlarges the decoded stream without moving either position.
  const std::string header = "1 0 ";
  const std::string objstm = header + "<< /Type /Catalog /Pages 2 0 R >>" + padding;
  add(4, testing::stream_body(
             "/Type /ObjStm /N 1 /First " + std::to_string(header.size()) + " /Filter /BrotliDecode",
             brotli(objstm)));
  const std::size_t xref_at = out.size();
  // The cross-reference stream lists itself as object 5, so its offset must be known before the
  // rows are built.
  offsets[5] = xref_at;
  std::string rows;
  // Writes one 7-byte entry, high byte first, with the widths 1, 4 and 2 that /W declares. An
  // offset of 300, for example, becomes the bytes 00 00 01 2c. Changing a width here means
  // changing /W too.
  const auto row = [&](int type, std::uint32_t f2, std::uint16_t f3) {
    rows += static_cast<char>(type);
    for (int s = 24; s >= 0; s -= 8) rows += static_cast<char>((f2 >> s) & 0xff);
    rows += static_cast<char>(f3 >> 8);
    rows += static_cast<char>(f3 & 0xff);
  };
  // Rows must follow object numbers from 0, as there is no /Index. Six rows match /Size 6,
  // beginning with the free entry for object 0.
  row(0, 0, 65535);
  // Type 2 marks a compressed object: object 1 is found in object stream 4, at index 0.
  row(2, 4, 0);
  for (int n = 2; n <= 5; ++n) row(1, static_cast<std::uint32_t>(offsets[static_cast<std::size_t>(n)]), 0);
  out +=
      "5 0 obj\n" + testing::stream_body("/Type /XRef /Size 6 /W [1 4 2] /Root 1 0 R", rows) + "\nendobj\n";
  out += "startxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
  return out;
}

TEST(ObjectStreams, CompressedObjectsResolve) {
  auto loaded = load_document(catalog_in_object_stream(""), std::nullopt);
  ASSERT_TRUE(loaded) << display(loaded.error());
  EXPECT_EQ(loaded->page_count, 1u);
}

TEST(ObjectStreams, AStreamOverTheBoundResolvesAsNotFound) {
  // The padding alone is one byte over the bound, before the header and dictionary are counted.
  const std::string padding(object::kObjectStreamDecodeLimit + 1, ' ');
  auto loaded = load_document(catalog_in_object_stream(padding), std::nullopt);
  // The catalog is in the emptied stream, so no page can be found.
  ASSERT_FALSE(loaded);
  EXPECT_EQ(display(loaded.error()), "PDF parsing error: document has no readable pages");
  // Below the bound the same file loads.
  EXPECT_TRUE(load_document(catalog_in_object_stream(std::string(1 << 20, ' ')), std::nullopt));
}
#endif

// The box repairs look only at objects whose text names a box; a compressed
// object cannot be a stream, so the table's in-file entries are enough.
TEST(ObjectTable, EntriesAndObjectsThatNameAKey) {
  auto objects = testing::minimal_objects(1);
  objects.push_back(testing::stream_body("/Type /XObject /Subtype /Form /BBox [0 0 0 0]", "q Q"));
  objects.push_back("<< /N 1 >>");
  objects.push_back("<< /BBox [0 0 1 1] >>");
  auto loaded = load_document(testing::build_pdf(objects), std::nullopt);
  ASSERT_TRUE(loaded);
  const object::Document& doc = loaded->document;
  EXPECT_EQ(doc.object_count(), 6u);
  EXPECT_EQ(doc.highest_object_number(), 6u);
  EXPECT_EQ(doc.xref_entry({4, 0})->kind, object::XrefKind::InFile);
  EXPECT_FALSE(doc.xref_entry({9, 0}));
  // Matching goes by text alone: object 6 is a plain dictionary, yet it is listed beside the real
  // stream, object 4. Callers still have to check the kind.
  EXPECT_EQ(doc.stream_candidates("/BBox"), (std::vector<object::ObjectId>{{4, 0}, {6, 0}}));
  EXPECT_TRUE(doc.stream_candidates("/Nothing").empty());
}

// An object whose text passes the bound is null and never parsed; a stream's
// data does not count, nor does an object just under the bound (one string,
// as so many numbers pass the bound on values).
TEST(ObjectTable, AnObjectOverItsTextBoundIsReadAsNull) {
  // Each pass adds four characters, so the result ends one to four short of the requested size.
  // The 64 extra asked for below keep it over the bound regardless.
  const auto array_of = [](std::size_t size) {
    std::string a = "[";
    while (a.size() + 5 < size) a += "600 ";
    return a + "]";
  };
  auto objects = testing::minimal_objects(1);
  objects.push_back(array_of(object::kObjectTextLimit + 64));
  objects.push_back("(" + std::string(object::kObjectTextLimit - 64, 'a') + ")");
  objects.push_back(testing::stream_body("", std::string(object::kObjectTextLimit + 64, 'a')));
  auto loaded = load_document(testing::build_pdf(objects), std::nullopt);
  ASSERT_TRUE(loaded);
  const object::Document& doc = loaded->document;
  EXPECT_EQ(doc.objects_over_limit(), (std::vector<object::ObjectId>{{4, 0}}));
  EXPECT_TRUE(doc.object({4, 0}).is_null());
  EXPECT_EQ(doc.object({5, 0}).kind(), object::ObjectKind::String);
  // The decode limit equals the data's exact length, which passes because the limit is inclusive.
  EXPECT_EQ(doc.object({6, 0}).decode(object::kObjectTextLimit + 64).data->size(),
            object::kObjectTextLimit + 64);
}

// Values are counted as the reader would parse them: a string, a hex string
// or a comment is one value or none whatever it holds, a reference three,
// and a stream's data never counts.
TEST(ObjectTable, AnObjectOfTooManyValuesIsReadAsNull) {
  constexpr std::size_t kLimit = object::kObjectValueLimit;
  const auto repeat = [](std::string_view piece, std::size_t n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
  };
  const struct {
    const char* name;
    // The whole object body. In the string case the escaped parenthesis and the balanced pair must
    // not end the string early; in the comment case the newline ends the comment so that the array
    // can close.
    std::string text;
    // Whether the object should be read as null. References show the arithmetic: with a limit of
    // 100, 100 / 3 + 1 gives 34 references, which count as 102 values.
    bool over;
  } cases[] = {
      {"numbers past the limit", "[" + repeat("1 ", kLimit) + "]", true},
      {"numbers within it", "[" + repeat("1 ", kLimit - 8) + "]", false},
      {"empty arrays past it", "[" + repeat("[]", kLimit) + "]", true},
      {"names past it", "<< /K [" + repeat("/a", kLimit) + "] >>", true},
      {"references past it", "[" + repeat("1 0 R ", kLimit / 3 + 1) + "]", true},
      {"one string of spaced numbers and brackets", "[(" + repeat("1 [2] \\) (3) ", kLimit / 2) + ")]",
       false},
      {"one hex string", "[<" + repeat("00 ", kLimit) + ">]", false},
      {"a comment", "[1 %" + repeat("1 ", kLimit) + "\n2]", false},
      {"a stream's data", testing::stream_body("", repeat("1 ", kLimit + 8)), false},
  };
  auto objects = testing::minimal_objects(1);
  for (const auto& c : cases) objects.push_back(c.text);
  auto loaded = load_document(testing::build_pdf(objects), std::nullopt);
  ASSERT_TRUE(loaded);
  const object::Document& doc = loaded->document;
  std::vector<object::ObjectId> over;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Cases are appended in order after the three minimal objects, so case i is object 4 + i.
    const object::ObjectId id{static_cast<std::uint32_t>(4 + i), 0};
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(doc.object(id).is_null(), cases[i].over);
    if (cases[i].over) over.push_back(id);
  }
  // The ids were collected in ascending order, and the document must report them in that same
  // order.
  EXPECT_EQ(doc.objects_over_value_limit(), over);
  // None of these texts reaches the text bound, so the nulls above come from the value count
  // alone.
  EXPECT_TRUE(doc.objects_over_limit().empty());
}

// Asking an object for the wrong kind of value yields an empty result instead of an error, so
// callers can chain lookups without checking each step.
TEST(ObjectAccess, WrongKindsGiveEmptyValues) {
  auto loaded = load_document(testing::build_pdf(testing::minimal_objects(1)), std::nullopt);
  ASSERT_TRUE(loaded);
  const object::Object catalog = loaded->document.catalog();
  EXPECT_TRUE(catalog.is_dictionary());
  EXPECT_EQ(catalog.get("/Type").name(), "/Catalog");
  EXPECT_EQ(catalog.get("/Type").integer_value(), 0);
  EXPECT_EQ(catalog.get("/Missing").kind(), object::ObjectKind::Null);
  EXPECT_EQ(catalog.array_item(3).kind(), object::ObjectKind::Null);
  // The lookup hands back the reference itself, so the target's id can still be read.
  EXPECT_EQ(catalog.get("/Pages").reference(), (object::ObjectId{2, 0}));
  EXPECT_TRUE(loaded->document.object({99, 0}).is_null());
  // Object 0 heads the free list and never names a real object.
  EXPECT_TRUE(loaded->document.object({0, 0}).is_null());
  EXPECT_EQ(catalog.decode(10).failure, object::DecodeFailure::Failed);
}

}  // namespace
}  // namespace pagesift
