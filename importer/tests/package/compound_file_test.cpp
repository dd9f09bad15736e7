/*
 * Builds compound files in memory with testing::build_cfb, opens them with CompoundFile::open and
 * checks stream lookup, damage handling and root entry names; a separate test checks decoding of
 * code pages to UTF-8. The damage cases patch a few bytes of a good file at offsets worked out
 * from its own header. An opened file works on a borrowed view, so each test holds the bytes in a
 * named string for as long as the file is read.
 */
#include <gtest/gtest.h>

#include "../support/cfb_writer.h"
#include "package/compound_file.h"
#include "text/code_page.h"

namespace folivex::package::cfb {
namespace {

// The span borrows the string's storage, so the string must outlive whatever reads through it. A
// temporary argument lasts only until the end of the calling statement.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string as_string(const std::vector<std::uint8_t>& v) { return {v.begin(), v.end()}; }

TEST(CompoundFile, ReadsStreamsOfBothVersionsAndSizes) {
  // These 30 bytes lie below the format's 4096-byte cutoff and go to the mini stream; the 10000
  // bytes of big lie above it and use ordinary sectors.
  const std::string small = "tiny stream in the mini stream";
  std::string big(10000, '\0');
  // 512 % 26 is 18, so neighbouring sectors start on different letters and a swap of the two
  // changes the content.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  // Version 3 uses 512-byte sectors and version 4 uses 4096-byte ones, so big spans 20 sectors in
  // one and 3 in the other.
  for (int version : {3, 4}) {
    const std::string file = testing::build_cfb(
        {{"Workbook", big}, {"\x05SummaryInformation", small}, {"Sub", "", true}, {"ab", small}}, version);
    auto cf = CompoundFile::open(bytes_of(file));
    ASSERT_TRUE(cf) << cf.error();
    std::vector<std::string> names;
    for (std::uint32_t i : cf->root_children()) names.push_back(cf->entries()[i].name);
    // Siblings sort by name length first, so the order is 2, 3, 8 and 19 characters, not the order
    // passed to the writer.
    EXPECT_EQ(names, (std::vector<std::string>{"ab", "Sub", "Workbook", "\x05SummaryInformation"}));
    auto wb = read_cfb_stream(*cf, "WORKBOOK");
    ASSERT_TRUE(wb);
    EXPECT_EQ(as_string(*wb), big);
    auto si = read_cfb_stream(*cf, "ab");
    ASSERT_TRUE(si);
    EXPECT_EQ(as_string(*si), small);
    // Sub exists but is a storage, and asking for it as a stream counts as a missing part.
    auto storage = read_cfb_stream(*cf, "Sub");
    ASSERT_FALSE(storage);
    EXPECT_EQ(storage.error().kind(), ImportErrorKind::MissingPart);
  }
}

TEST(CompoundFile, FatBeyondTheHeaderUsesDifat) {
  // More than 109 FAT sectors (about 7 MB of 512-byte sectors).
  const std::string big(7500000, 'z');
  // 7500000 bytes fill 14649 sectors. At 128 entries per FAT sector that takes 115 FAT sectors, 6
  // more than the header can list.
  const std::string file = testing::build_cfb({{"Book", big}});
  auto cf = CompoundFile::open(bytes_of(file));
  ASSERT_TRUE(cf) << cf.error();
  auto s = read_cfb_stream(*cf, "book");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->size(), big.size());
}

TEST(CompoundFile, DamageIsAnErrorNotACrash) {
  // 5000 bytes exceed the mini stream cutoff, so the stream is read through the FAT that is
  // patched below.
  const std::string good = testing::build_cfb({{"Workbook", std::string(5000, 'w')}});
  // A FAT entry pointing at itself: the chain loops.
  std::string loop = good;
  // The header's list of FAT sectors starts at 0x4C in little-endian order; two bytes are enough
  // for the sector numbers of so small a file.
  const std::size_t fat_sector =
      static_cast<std::uint8_t>(loop[0x4C]) | (static_cast<std::uint8_t>(loop[0x4D]) << 8);
  // The header takes up the first 512 bytes, so sector n starts at (n + 1) * 512.
  const std::size_t fat_off = (fat_sector + 1) * 512;
  // Entry 0 becomes 0, which makes sector 0 its own successor. Opening still succeeds and the loop
  // shows up only when the stream is read.
  loop[fat_off] = 0;
  loop[fat_off + 1] = loop[fat_off + 2] = loop[fat_off + 3] = 0;
  auto cf = CompoundFile::open(bytes_of(loop));
  ASSERT_TRUE(cf);
  auto s = read_cfb_stream(*cf, "Workbook");
  ASSERT_FALSE(s);
  EXPECT_TRUE(describe_error(s.error()).starts_with("malformed document: unreadable stream: "))
      << describe_error(s.error());
  // A declared size above the read cap is refused before anything is read.
  std::string huge = good;
  const std::size_t dir_sector =
      static_cast<std::uint8_t>(huge[0x30]) | (static_cast<std::uint8_t>(huge[0x31]) << 8);
  // Directory entries are 128 bytes long. Adding 128 skips the root entry, and 0x78 is the offset
  // of the stream size within the next one.
  const std::size_t entry = (dir_sector + 1) * 512 + 128 + 0x78;
  huge[entry] = huge[entry + 1] = huge[entry + 2] = 0;
  huge[entry + 3] = 0x10;  // 256 MiB
  auto cf2 = CompoundFile::open(bytes_of(huge));
  ASSERT_TRUE(cf2);
  auto h = read_cfb_stream(*cf2, "Workbook");
  ASSERT_FALSE(h);
  EXPECT_EQ(describe_error(h.error()),
            "resource limit exceeded (max_entry_bytes): Workbook stream exceeds the read cap");
  // Every truncation opens or fails cleanly.
  for (std::size_t cut = 0; cut < good.size(); cut += 97) {
    const std::string head = good.substr(0, cut);  // the file keeps a view of its bytes
    auto c = CompoundFile::open(bytes_of(head));
    // The result is dropped because either outcome is accepted; the call only has to return. The
    // cuts start with empty input, and steps of 97 land at varying places within a sector.
    if (c) (void)read_cfb_stream(*c, "Workbook");
  }
}

TEST(CodePages, LabelsAndReplacement) {
  // The same byte gives U+0410 under 1251 and U+00C0 under the fallback in the next check.
  EXPECT_EQ(text::decode_code_page("\xC0", 1251), "\xD0\x90");
  EXPECT_EQ(text::decode_code_page("\xC0", 1200), "\xC3\x80");  // not listed: windows-1252
  EXPECT_EQ(text::decode_code_page("Caf\xE9", 1252), "Caf\xC3\xA9");
  EXPECT_EQ(text::decode_code_page("\x82\xA0", 932), "\xE3\x81\x82");  // Shift_JIS hiragana a
  EXPECT_EQ(text::decode_code_page("\xB0\xA1", 949), "\xEA\xB0\x80");  // Hangul ga
  EXPECT_EQ(text::decode_code_page("\xA4\x40", 950), "\xE4\xB8\x80");  // Big5 one
  EXPECT_EQ(text::decode_code_page("\xD2\xBB", 936), "\xE4\xB8\x80");  // GBK one
  EXPECT_EQ(text::decode_code_page("\xD2", 1253), "\xEF\xBF\xBD");     // unassigned in windows-1253
  EXPECT_EQ(text::decode_code_page("a\x82", 932), "a\xEF\xBF\xBD");    // a lead byte without its trail
  EXPECT_EQ(text::code_page_converter(932), "windows-31j");
}

TEST(CompoundFile, RootEntryNamesForSniffing) {
  const std::string file = testing::build_cfb({{"WordDocument", "x"}, {"1Table", "y"}, {"Sub", "", true}});
  EXPECT_TRUE(has_cfb_signature(bytes_of(file)));
  EXPECT_EQ(cfb_root_entry_names(bytes_of(file)),
            (std::vector<std::string>{"Sub", "1Table", "WordDocument"}));
  std::string damaged = file;
  // The signature covers only the first eight bytes, so it still matches here while listing the
  // root entries yields no value.
  damaged[0x1C] = 0;  // byte-order mark
  EXPECT_TRUE(has_cfb_signature(bytes_of(damaged)));
  EXPECT_FALSE(cfb_root_entry_names(bytes_of(damaged)).has_value());
  EXPECT_FALSE(has_cfb_signature(bytes_of(std::string("\xD0\xCF\x11", 3))));
}

}  // namespace
}  // namespace folivex::package::cfb
