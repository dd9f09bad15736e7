/*
 * Checks how zip archives held in memory are opened and read, with the limits on entry count,
 * entry size and total inflated bytes. A read looks a name up, inflates the entry, charges its
 * size to the package's running total and keeps the buffer for later reads. The tests follow that
 * total and compare buffer addresses to see when an entry was inflated again. Optional reads turn
 * absence and damage into an empty result, while limit errors still come through.
 */
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "../support/zip_builder.h"
#include "importer/limits.h"
#include "log_capture.h"
#include "package/archive.h"

namespace folivex::package::archive {

// Lets the budget tests start from a nearly spent archive instead of
// inflating half a gigabyte first.
struct PackageTestAccess {
  // Changes only the running total and reads no entry. The struct sits outside the unnamed
  // namespace below, where it would be a different type from one that Package could name as a
  // friend.
  static void set_decompressed_total(Package& p, std::uint64_t total) { p.decompressed_total_ = total; }
};

namespace {

using folivex::testing::make_zip;
using folivex::testing::patch_declared_size;
using folivex::testing::ZipEntry;
using testing::LogCapture;

constexpr std::uint64_t kMiB = 1024 * 1024;

std::string error_text(const ImportError& e) { return describe_error(e); }

// Turns success into the text ok, so a case table can state either outcome as one string.
template <class T>
std::string error_text(const ImportResult<T>& r) {
  return r ? std::string("ok") : describe_error(r.error());
}

TEST(PackageOpen, RejectsWhatIsNotAZipArchive) {
  // The second input begins with a zip signature, so looking at the first bytes alone would not be
  // enough to reject it.
  for (std::string_view bytes : {std::string_view(""), std::string_view("PK\x03\x04 not really"),
                                 std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")}) {
    auto package = open_package(bytes);
    ASSERT_FALSE(package);
    const auto* malformed = package.error().get_if<import_error::Malformed>();
    ASSERT_NE(malformed, nullptr);
    // The failure concerns the archive as a whole, so no part is named.
    EXPECT_FALSE(malformed->part);
    EXPECT_TRUE(malformed->detail.starts_with("not a readable zip archive: ")) << malformed->detail;
  }
}

TEST(PackageOpen, EntryCountBoundAllowsExactlyTheLimit) {
  std::vector<std::string> names;
  for (int i = 0; i < 100001; ++i) names.push_back("e" + std::to_string(i));
  std::vector<ZipEntry> entries;
  for (const auto& n : names) entries.push_back({n, "", false});

  const std::string over = make_zip(entries);
  auto too_many = open_package(over);
  ASSERT_FALSE(too_many);
  EXPECT_EQ(error_text(too_many.error()),
            "resource limit exceeded (max_entry_count): archive contains 100001 entries");

  // Dropping one of the 100001 entries lands exactly on the limit, which must still open.
  entries.pop_back();
  const std::string exact = make_zip(entries);
  auto ok = open_package(exact);
  ASSERT_TRUE(ok) << error_text(ok);
  EXPECT_EQ(ok->entry_count(), 100000u);
}

TEST(PackageRead, NamesIgnoreLeadingSlashesAndCaseAndReadsAreCached) {
  const std::string zip = make_zip({{"word/document.xml", "<w/>"},
                                    {"Stored.txt", "plain", false},
                                    {"xl/SharedStrings.xml", "upper"},
                                    {"xl/sharedstrings.xml", "lower"}});
  auto package = open_package(zip);
  ASSERT_TRUE(package);

  // The result has three layers: the outer one is false on an error, the optional inside it is
  // empty when the entry does not exist, and the innermost is a shared buffer. Hence the three
  // stars to reach the text.
  auto first = read_entry(*package, "word/document.xml");
  ASSERT_TRUE(first && *first);
  EXPECT_EQ(***first, "<w/>");
  EXPECT_EQ(package->decompressed_total(), 4u);
  auto again = read_entry(*package, "//word/document.xml");
  ASSERT_TRUE(again && *again);
  EXPECT_EQ(again->value().get(), first->value().get());  // same shared buffer
  EXPECT_EQ(package->decompressed_total(), 4u);           // charged once

  auto stored = read_entry(*package, "/Stored.txt");
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ(***stored, "plain");

  // Part names compare without case, and charge the entry once.
  const std::uint64_t before = package->decompressed_total();
  auto folded = read_entry(*package, "stored.TXT");
  ASSERT_TRUE(folded && *folded);
  EXPECT_EQ(folded->value().get(), stored->value().get());
  EXPECT_EQ(package->decompressed_total(), before);
  auto first_folded = read_entry(*package, "WORD/Document.xml");
  ASSERT_TRUE(first_folded && *first_folded);
  EXPECT_EQ(first_folded->value().get(), first->value().get());
  EXPECT_EQ(package->decompressed_total(), before);
  // An exact spelling wins over one that differs in case.
  for (auto [name, want] : {std::pair{"xl/sharedstrings.xml", "lower"}, {"xl/SharedStrings.xml", "upper"}}) {
    auto r = read_entry(*package, name);
    ASSERT_TRUE(r && *r) << name;
    EXPECT_EQ(***r, want);
  }

  // A name without its extension, a folder with and without a slash, and a name with an embedded
  // NUL are absent, which is not an error. The NUL needs the explicit length 3, since a plain
  // literal would end at it.
  const std::string_view absents[] = {"stored", "word", "word/", std::string_view("a\0b", 3)};
  for (std::string_view absent : absents) {
    auto r = read_entry(*package, absent);
    ASSERT_TRUE(r);
    EXPECT_FALSE(*r) << absent;
  }
}

// A part its reader is done with is let go; read again, it is inflated
// again and not charged twice, in whatever case it was asked for.
TEST(PackageRead, ReleasedEntriesAreReadAgainWithoutACharge) {
  const std::string zip = make_zip({{"ppt/slides/slide1.xml", "<p:sld/>"}, {"other.xml", "<o/>"}});
  auto package = open_package(zip);
  ASSERT_TRUE(package);
  // This result is kept to the end of the test on purpose: while it holds the old buffer, a new
  // one cannot get the same address, so the pointer comparison below proves a second inflation.
  auto first = read_entry(*package, "PPT/Slides/Slide1.xml");
  ASSERT_TRUE(first && *first);
  const std::uint64_t charged = package->decompressed_total();
  release_entry(*package, "PPT/Slides/Slide1.xml");
  // Releasing a name that was never read must do nothing.
  release_entry(*package, "never/read.xml");
  for (const char* name : {"ppt/slides/slide1.xml", "/PPT/Slides/Slide1.xml"}) {
    auto again = read_entry(*package, name);
    ASSERT_TRUE(again && *again) << name;
    EXPECT_NE(again->value().get(), first->value().get()) << name;
    EXPECT_EQ(***again, "<p:sld/>");
    EXPECT_EQ(package->decompressed_total(), charged) << name;
  }
  ASSERT_TRUE(read_entry(*package, "other.xml"));
  // An entry read for the first time is still charged, here the 4 bytes of <o/>.
  EXPECT_EQ(package->decompressed_total(), charged + 4);
}

// Names that differ only in case: a release lets go of the first such entry
// that a case-blind read found, never of another entry's bytes.
TEST(PackageRead, ReleaseKeepsAnotherEntryOfTheSameNameInOtherCase) {
  const std::string zip = make_zip({{"Slide.xml", "<first/>"}, {"slide.xml", "<second/>"}});
  auto package = open_package(zip);
  ASSERT_TRUE(package);
  // No entry has this exact spelling, so the first one that matches without case is taken.
  auto blind = read_entry(*package, "SLIDE.xml");
  auto exact = read_entry(*package, "slide.xml");
  ASSERT_TRUE(blind && *blind && exact && *exact);
  EXPECT_EQ(***blind, "<first/>");
  EXPECT_EQ(***exact, "<second/>");
  release_entry(*package, "SLIDE.xml");
  auto stored = read_entry(*package, "Slide.xml");
  ASSERT_TRUE(stored && *stored);
  // A new buffer shows that the release reached Slide.xml. The unchanged pointer for slide.xml
  // further down shows that its cached bytes stayed.
  EXPECT_NE(stored->value().get(), blind->value().get());
  auto kept = read_entry(*package, "slide.xml");
  ASSERT_TRUE(kept && *kept);
  EXPECT_EQ(kept->value().get(), exact->value().get());
}

TEST(PackageRead, DecompressionIsCountedNotTakenFromHeaders) {
  {
    // The cap itself still fits.
    const std::string exact_data(kImportLimits.max_entry_bytes, '\0');
    const std::string zip = make_zip({{"exact.bin", exact_data}});
    auto package = open_package(zip);
    ASSERT_TRUE(package);
    auto exact = read_entry(*package, "exact.bin");
    ASSERT_TRUE(exact) << error_text(exact);
    EXPECT_EQ((**exact)->size(), kImportLimits.max_entry_bytes);
  }
  std::string bomb;
  {
    // The inner scope frees this large block before the reads begin. Zeros pack so well that the
    // archive stays below 1 MiB.
    const std::string data(kImportLimits.max_entry_bytes + 1, '\0');
    bomb = make_zip({{"bomb.bin", data}, {"big.txt", "x"}});
  }
  ASSERT_LT(bomb.size(), 1 * kMiB);
  // The two entries lie in opposite ways. The first declares 10 bytes and is stopped only by
  // counting what really comes out; the second holds one byte but is refused for its declared size
  // alone.
  patch_declared_size(bomb, 0, 10);         // lies small
  patch_declared_size(bomb, 1, 134217729);  // lies large
  auto package = open_package(bomb);
  ASSERT_TRUE(package);
  EXPECT_EQ(error_text(read_entry(*package, "/bomb.bin")),
            "resource limit exceeded (max_entry_bytes): bomb.bin exceeds the decompression cap");
  EXPECT_EQ(error_text(read_entry(*package, "big.txt")),
            "resource limit exceeded (max_entry_bytes): big.txt declares 134217729 decompressed bytes");
  // Neither failed read may leave a charge behind.
  EXPECT_EQ(package->decompressed_total(), 0u);
  // Limits are never swallowed on the optional road.
  auto optional = read_optional_part(*package, "bomb.bin");
  ASSERT_FALSE(optional);
  EXPECT_EQ(optional.error().kind(), ImportErrorKind::ResourceLimit);
}

TEST(PackageRead, ArchiveBudgetBindsOnceLessThanOneEntryCapRemains) {
  const std::string zip = make_zip({{"five", "12345"}, {"six", "123456"}, {"empty", ""}, {"one", "1"}});
  struct Case {
    std::uint64_t spent;
    std::string_view entry;
    std::string_view result;
  };
  const std::uint64_t total = kImportLimits.max_total_bytes;
  // With 5 bytes left, five fits exactly and six is one byte over. An empty entry fits even when
  // nothing is left. A total already 7 past the budget must count as nothing left: an unsigned
  // subtraction would wrap to a huge remainder and let the entry through. The last case leaves
  // exactly one entry cap.
  const Case cases[] = {
      {total - 5, "five", "ok"},
      {total - 5, "six",
       "resource limit exceeded (max_total_bytes): six exceeds the archive's remaining decompression budget"},
      {total, "empty", "ok"},
      {total, "one",
       "resource limit exceeded (max_total_bytes): one exceeds the archive's remaining decompression budget"},
      {total + 7, "one",
       "resource limit exceeded (max_total_bytes): one exceeds the archive's remaining decompression budget"},
      {total - kImportLimits.max_entry_bytes, "six", "ok"},
  };
  for (const auto& c : cases) {
    // A new package for each case, so that no cached entry or earlier charge can affect the next
    // one. The total has to be set before the read.
    auto package = open_package(zip);
    ASSERT_TRUE(package);
    PackageTestAccess::set_decompressed_total(*package, c.spent);
    auto r = read_entry(*package, c.entry);
    EXPECT_EQ(error_text(r), c.result) << c.entry;
    if (r) {
      EXPECT_EQ(package->decompressed_total(), c.spent + (**r)->size());
    } else {
      EXPECT_EQ(package->decompressed_total(), c.spent);  // failures charge nothing
    }
  }
}

std::string corrupt_crc_zip() {
  // The entry is stored uncompressed, so its text can be found in the raw bytes. Changing h to j
  // keeps the length but no longer matches the recorded checksum.
  std::string zip = make_zip({{"doc.xml", "<a>hello</a>", false}});
  const std::size_t at = zip.find("hello");
  zip[at] = 'j';
  return zip;
}

TEST(PackageRead, DamagedEntriesAreMalformedAndSkippedOnOptionalRoads) {
  const std::string zip = corrupt_crc_zip();
  auto package = open_package(zip);
  ASSERT_TRUE(package);
  auto direct = read_entry(*package, "doc.xml");
  ASSERT_FALSE(direct);
  const auto* malformed = direct.error().get_if<import_error::Malformed>();
  ASSERT_NE(malformed, nullptr);
  EXPECT_EQ(malformed->part, "doc.xml");
  EXPECT_TRUE(malformed->detail.starts_with("corrupt archive entry: ")) << malformed->detail;

  // Capturing starts after the direct read, so the message found must come from the optional one.
  // It names the part as the caller wrote it, with the slash.
  LogCapture log;
  auto optional = read_optional_part(*package, "/doc.xml");
  ASSERT_TRUE(optional);
  EXPECT_FALSE(*optional);
  EXPECT_TRUE(log.has("folivex::package::archive",
                      "skipping unreadable part /doc.xml: " + describe_error(direct.error())));

  auto optional_xml = read_optional_xml_part(*package, "doc.xml");
  ASSERT_TRUE(optional_xml);
  EXPECT_FALSE(*optional_xml);
  auto required = read_xml_part(*package, "doc.xml");
  ASSERT_FALSE(required);
  EXPECT_EQ(required.error(), direct.error());
}

TEST(PackageRead, EncryptedEntryIsUnreadable) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
  // The extra reference keeps the source alive after zip_close gives up its own, so the finished
  // bytes can be read back from it.
  zip_source_keep(src);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &error);
  ASSERT_NE(za, nullptr);
  // The source does not copy this buffer, and libzip reads it only when the archive is closed, so
  // it has to live until then.
  static const char kData[] = "secret";
  const zip_int64_t idx = zip_file_add(za, "s.xml", zip_source_buffer(za, kData, 6, 0), 0);
  // A libzip built without encryption support fails here. The test then discards the archive,
  // drops its own reference and skips.
  if (zip_file_set_encryption(za, static_cast<zip_uint64_t>(idx), ZIP_EM_TRAD_PKWARE, "pw") != 0) {
    zip_discard(za);
    zip_source_free(src);
    GTEST_SKIP() << "libzip cannot write encrypted entries";
  }
  ASSERT_EQ(zip_close(za), 0);
  // The source must be opened again for reading. Seeking to its end gives the size for the string,
  // and seeking back lets the read begin at the first byte.
  zip_source_open(src);
  zip_source_seek(src, 0, SEEK_END);
  std::string zip(static_cast<std::size_t>(zip_source_tell(src)), '\0');
  zip_source_seek(src, 0, SEEK_SET);
  zip_source_read(src, zip.data(), zip.size());
  zip_source_close(src);
  zip_source_free(src);

  auto package = open_package(zip);
  ASSERT_TRUE(package);
  auto r = read_entry(*package, "s.xml");
  ASSERT_FALSE(r);
  EXPECT_TRUE(describe_error(r.error()).starts_with("malformed document (s.xml): unreadable archive entry: "))
      << describe_error(r.error());
}

TEST(PackageXml, RequiredOptionalAndLimitRoads) {
  std::string deep;
  // One level more than the 256 allowed. The elements are never closed, so the depth limit has to
  // strike before the missing end tags turn this into a merely malformed part, which an optional
  // read would skip.
  for (int i = 0; i < 257; ++i) deep += "<e>";
  const std::string zip = make_zip({{"good.xml", "<r>t</r>"}, {"bad.xml", "</r>"}, {"deep.xml", deep}});
  auto package = open_package(zip);
  ASSERT_TRUE(package);

  auto good = read_xml_part(*package, "/good.xml");
  ASSERT_TRUE(good);
  EXPECT_EQ((*good->root().children().begin()).name(), "r");

  auto missing = read_xml_part(*package, "/word/none.xml");
  ASSERT_FALSE(missing);
  EXPECT_EQ(error_text(missing.error()), "missing required part: /word/none.xml");
  auto missing_optional = read_optional_xml_part(*package, "none.xml");
  ASSERT_TRUE(missing_optional);
  EXPECT_FALSE(*missing_optional);

  auto bad_required = read_xml_part(*package, "bad.xml");
  ASSERT_FALSE(bad_required);
  EXPECT_EQ(bad_required.error().kind(), ImportErrorKind::Malformed);
  LogCapture log;
  auto bad_optional = read_optional_xml_part(*package, "bad.xml");
  ASSERT_TRUE(bad_optional);
  EXPECT_FALSE(*bad_optional);
  EXPECT_TRUE(log.has("folivex::package::archive",
                      "skipping corrupt part bad.xml: " + describe_error(bad_required.error())));

  auto deep_optional = read_optional_xml_part(*package, "deep.xml");
  ASSERT_FALSE(deep_optional);
  EXPECT_EQ(error_text(deep_optional.error()),
            "resource limit exceeded (max_xml_depth): element nesting exceeds 256");
}

std::string raw_deflate(std::string_view data) {
  z_stream zs{};
  // Negative window bits ask for a bare deflate stream without the zlib header and checksum.
  // deflateBound gives the largest possible output, so a single call with Z_FINISH can complete
  // the stream before the string is cut to total_out.
  deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, data.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

TEST(InflateBytes, StopsAtTheLimitAndRejectsDamage) {
  const std::string data(200000, 'q');
  const std::string packed = raw_deflate(data);
  EXPECT_EQ(inflate_bytes(packed, data.size()), data);
  EXPECT_EQ(inflate_bytes(packed, SIZE_MAX), data);
  // One byte too few gives no value at all, not a shortened text. SIZE_MAX in the neighbouring
  // calls means practically no limit, so it cannot serve as a buffer size.
  EXPECT_FALSE(inflate_bytes(packed, data.size() - 1));
  EXPECT_FALSE(inflate_bytes(packed.substr(0, packed.size() / 2), SIZE_MAX));  // truncated
  EXPECT_FALSE(inflate_bytes("\xff\xff\xff", SIZE_MAX));
  // An empty stream fits a limit of 0 and gives an empty text, which differs from the missing
  // value that a failure gives.
  EXPECT_EQ(inflate_bytes(raw_deflate(""), 0), "");
}

}  // namespace
}  // namespace folivex::package::archive
