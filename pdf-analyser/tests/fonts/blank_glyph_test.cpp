// W-array widths, blank glyphs read as spaces, and the glyph-order reading of
// TrueType programs stripped of their cmap. The programs are tiny fixtures made
// by tests/data/fonts/make_glyph_order_fonts.py.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/log.h"
#include "fonts/code_map_repairs.h"
#include "fonts/font_support.h"
#include "fonts/program_maps.h"

namespace pagesift::fonts {
namespace {

using pagesift::testing::build_pdf;
using pagesift::testing::fixture;
using pagesift::testing::stream_body;
using tounicode::ToUnicodeCMap;
using Kind = WWidth::Kind;

using testing::Doc;
using testing::make_doc;

TEST(WWidthForCid, EntriesDecideInOrder) {
  struct Case {
    const char* w;
    std::uint16_t cid;
    Kind kind;
    double width;
  };
  const Case cases[] = {
      {"[3 [250 333 500]]", 4, Kind::Listed, 333},
      {"[3 [250 333 500]]", 6, Kind::NotListed, 0},
      {"[1 2 278.5]", 2, Kind::Listed, 278.5},
      {"[0 [/a]]", 0, Kind::ListedWithoutNumber, 0},        // a name where the width should be
      {"[1 1 100 5 10]", 7, Kind::ListedWithoutNumber, 0},  // a range at the end without width
      {"[/x 3 [500]]", 3, Kind::NotListed, 0},              // an entry must start with an integer
      {"[10 5 300 3 [500]]", 3, Kind::Listed, 500},         // a falling range covers nothing
      {"[3]", 3, Kind::NotListed, 0},                       // a lone trailing integer
      {"9 0 R", 4, Kind::Listed, 600},                      // W by reference is followed
  };
  for (const auto& c : cases) {
    const auto d = make_doc(
        {std::string("<< /W ") + c.w + " >>", "null", "null", "null", "null", "[0 [600 600 600 600 600]]"});
    ASSERT_TRUE(d.document);
    const auto r = w_width_for_cid(*d.document, d.at(4), c.cid);
    EXPECT_EQ(r.kind, c.kind) << c.w << " cid " << c.cid;
    if (r.kind == Kind::Listed) {
      EXPECT_DOUBLE_EQ(r.width, c.width) << c.w;
    }
  }
}

// Glyphs 2 and 4 and up draw nothing; the program has 20 glyphs.
struct FakeInk final : GlyphInk {
  std::vector<std::uint16_t> asked;
  std::uint32_t glyph_count() const override { return 20; }
  bool is_blank(std::uint16_t g) override {
    asked.push_back(g);
    return g == 2 || g >= 4;
  }
};

TEST(BlankGlyphSpaces, BlankGlyphsThatAdvanceAreSpaces) {
  struct Case {
    const char* dict;
    std::vector<std::uint16_t> spaces;
  };
  const std::vector<std::uint16_t> cids = {2, 3, 4, 5, 30};
  const Case cases[] = {
      {"<< >>", {2, 4, 5}},                     // no W and no DW: every blank glyph
      {"<< /W [4 [0]] /DW 1000 >>", {2, 5}},    // a zero W width wins over DW
      {"<< /W [4 [0]] /DW 0 >>", {}},           // DW 0 and W 0
      {"<< /W [2 5 278] /DW 0 >>", {2, 4, 5}},  // W gives the width, DW is not read
      {"<< /W [4 [/x]] /DW -1 >>", {}},         // a listed width that is no number falls to DW
  };
  for (const auto& c : cases) {
    const auto d = make_doc({c.dict});
    ASSERT_TRUE(d.document);
    FakeInk ink;
    std::uint32_t examined = 0;
    std::vector<std::uint16_t> got;
    blank_glyph_spaces(cids, {}, ink, examined, d.at(4), *d.document,
                       [&](std::uint16_t cid, std::string_view t) {
                         EXPECT_EQ(t, " ");
                         got.push_back(cid);
                         return true;
                       });
    EXPECT_EQ(got, c.spaces) << c.dict;
    EXPECT_EQ(examined, 4U) << c.dict;  // CID 30 has no glyph in the program
  }
}

TEST(BlankGlyphSpaces, GlyphSourcesAndLaziness) {
  const auto d = make_doc({"<< >>"});
  ASSERT_TRUE(d.document);
  const std::vector<std::uint16_t> cids = {1, 2, 3};
  // A CIDToGIDMap entry 0 skips the CID without counting it.
  const std::vector<std::uint16_t> gids = {0, 0, 5, 4};
  FakeInk ink;
  std::uint32_t examined = 0;
  std::vector<std::uint16_t> got;
  const auto collect = [&](std::uint16_t cid, std::string_view) {
    got.push_back(cid);
    return true;
  };
  blank_glyph_spaces(cids, {nullptr, &gids}, ink, examined, d.at(4), *d.document, collect);
  EXPECT_EQ(got, (std::vector<std::uint16_t>{2, 3}));
  EXPECT_EQ(examined, 2U);
  EXPECT_EQ(ink.asked, (std::vector<std::uint16_t>{5, 4}));
  // A CFF charset map wins over the CIDToGIDMap; CIDs it lacks are skipped.
  const std::unordered_map<std::uint16_t, std::uint16_t> charset = {{3, 1}};
  got.clear();
  examined = 0;
  blank_glyph_spaces(cids, {&charset, &gids}, ink, examined, d.at(4), *d.document, collect);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(examined, 1U);
  // The walk stops at the first refusal.
  ink.asked.clear();
  blank_glyph_spaces({4, 5, 6}, {}, ink, examined, d.at(4), *d.document,
                     [](std::uint16_t, std::string_view) { return false; });
  EXPECT_EQ(ink.asked, (std::vector<std::uint16_t>{4}));
}

// A Type0 font over the given program, with a ToUnicode map sending codes 3,
// 4 and 5 to control characters and 36 to "A".
Doc control_text_font(const std::string& program, const std::string& w) {
  return make_doc(
      {"<< /Type /Font /Subtype /Type0 /BaseFont /F /Encoding /Identity-H /DescendantFonts [5 0 R] >>",
       "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /F /CIDSystemInfo << /Registry (Adobe) "
       "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 6 0 R /W " +
           w + " >>",
       "<< /Type /FontDescriptor /FontName /F /Flags 4 /FontFile2 7 0 R >>", stream_body("", program)});
}

ToUnicodeCMap control_map() {
  ToUnicodeCMap m;
  m.code_byte_length = 2;
  m.char_map[3] = "\x03";
  m.char_map[4] = "\x04";
  m.char_map[5] = "\x05";
  m.char_map[36] = "A";
  m.finish();
  return m;
}

TEST(ControlTextRepair, BlankGlyphsWithAnAdvanceBecomeSpaces) {
  const std::string program = fixture("fonts/mac_order.ttf");
  ASSERT_FALSE(program.empty());
  // Glyph 3 is blank with an advance; glyphs 4 and 5 draw.
  for (const auto& [w, expected] : {std::pair{std::string("[3 [278 500 500]]"), std::string(" ")},
                                    std::pair{std::string("[3 [0 500 500]]"), std::string("\x03")}}) {
    const auto d = control_text_font(program, w);
    ASSERT_TRUE(d.document);
    auto m = control_map();
    ProgramCache cache;
    repair_control_text(m, d.at(4), *d.document, nullptr, false, ResolveOptions{}, cache);
    EXPECT_EQ(m.lookup(3), expected) << w;
    EXPECT_EQ(m.lookup(4), "\x04");
    EXPECT_EQ(m.lookup(36), "A");
    // Without the program steps nothing changes.
    auto kept = control_map();
    ProgramCache fresh;
    repair_control_text(kept, d.at(4), *d.document, nullptr, false, ResolveOptions{true, false}, fresh);
    EXPECT_EQ(kept.lookup(3), "\x03");
  }
}

TEST(ControlTextRepair, AProgramThatDrawsNothingTellsNothing) {
  const std::string program = fixture("fonts/all_blank.ttf");
  ASSERT_FALSE(program.empty());
  const auto d = control_text_font(program, "[3 [500 500 500]]");
  ASSERT_TRUE(d.document);
  auto m = control_map();
  ProgramCache cache;
  repair_control_text(m, d.at(4), *d.document, nullptr, false, ResolveOptions{}, cache);
  EXPECT_EQ(m.lookup(3), "\x03");
  EXPECT_EQ(m.lookup(5), "\x05");
}

TEST(MacGlyphOrder, StrippedProgramIsReadByItsGlyphOrder) {
  const std::string program = fixture("fonts/mac_order.ttf");
  ASSERT_FALSE(program.empty());
  const auto map = map_from_mac_glyph_order(program);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->code_byte_length, 2);
  EXPECT_EQ(map->lookup(3), " ");
  EXPECT_EQ(map->lookup(19), "0");
  EXPECT_EQ(map->lookup(28), "9");
  EXPECT_EQ(map->lookup(36), "A");
  EXPECT_EQ(map->lookup(93), "z");
  EXPECT_EQ(map->lookup(0), std::nullopt);  // .notdef has no code point
  // The same glyphs with post-table names are not guessed from their order.
  EXPECT_FALSE(map_from_mac_glyph_order(fixture("fonts/mac_order_named.ttf")));
  EXPECT_FALSE(map_from_mac_glyph_order(fixture("fonts/all_blank.ttf")));

  // Through the document maps: an Identity-H font without ToUnicode.
  const auto d = make_doc(
      {"<< /Type /Font /Subtype /Type0 /BaseFont /F /Encoding /Identity-H /DescendantFonts [5 0 R] >>",
       "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /F /CIDSystemInfo << /Registry (Adobe) "
       "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 6 0 R >>",
       "<< /Type /FontDescriptor /FontName /F /Flags 4 /FontFile2 7 0 R >>", stream_body("", program)},
      "/Resources << /Font << /F 4 0 R >> >>");
  ASSERT_TRUE(d.document);
  const auto table = build_font_table(*d.document);
  ASSERT_NE(as_document_fonts(*table), nullptr);
  const auto tables = build_page_font_tables(*d.document, {{"F", d.at(4)}}, *as_document_fonts(*table));
  EXPECT_EQ(decode_shown_string(std::string("\0\x2B\0\x48\0\x4F\0\x4F\0\x52\0\x03\0\x14", 14), "F", tables),
            "Hello 1");
}

std::string dejavu() {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DocumentMaps, TheProgramBacksOnlyASparseToUnicodeMap) {
  const std::string program = dejavu();
  if (program.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  std::string cmap = "begincmap 1 begincodespacerange <00> <FF> endcodespacerange 10 beginbfchar ";
  for (int c = 0x41; c < 0x4B; ++c) cmap += fmt::format("<{:02X}> <{:04X}> ", c, c + 0x20);
  cmap += "endbfchar endcmap";
  const auto d =
      make_doc({"<< /Type /Font /Subtype /TrueType /BaseFont /D /FontDescriptor 5 0 R /ToUnicode 7 0 R >>",
                "<< /Type /FontDescriptor /FontName /D /Flags 32 /FontFile2 6 0 R >>",
                stream_body("", program), stream_body("", cmap)},
               "/Resources << /Font << /D 4 0 R >> >>");
  ASSERT_TRUE(d.document);
  const auto maps = collect_document_font_code_maps(*d.document);
  ASSERT_TRUE(maps.contains(7));
  EXPECT_EQ(maps.at(7).primary.lookup('A'), "a");
  EXPECT_FALSE(maps.at(7).tertiary);  // ten entries: not sparse
  // The content-stream path keeps the program's map behind it.
  const auto page = build_font_code_map(*d.document, {{"D", d.at(4)}});
  ASSERT_TRUE(page.contains("D"));
  EXPECT_TRUE(page.at("D").tertiary);
}

TEST(DocumentMaps, UnparsableToUnicodeFallbackIsRecorded) {
  const std::string program = dejavu();
  if (program.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const auto d =
      make_doc({"<< /Type /Font /Subtype /TrueType /BaseFont /D /FontDescriptor 5 0 R /ToUnicode 7 0 R >>",
                "<< /Type /FontDescriptor /FontName /D /Flags 32 /FontFile2 6 0 R >>",
                stream_body("", program), stream_body("", "no mappings here")},
               "/Resources << /Font << /D 4 0 R >> >>");
  ASSERT_TRUE(d.document);
  std::vector<std::string> records;
  ostrel::base::set_log_sink([&](ostrel::base::LogLevel, std::string_view target, std::string_view message) {
    if (target == "pagesift::tounicode") records.emplace_back(message);
  });
  const auto maps = collect_document_font_code_maps(*d.document);
  ostrel::base::set_log_sink({});
  ASSERT_TRUE(maps.contains(7));
  EXPECT_FALSE(maps.at(7).secondary);
  EXPECT_EQ(maps.at(7).primary.lookup('A'), "A");
  const std::string expected = "ToUnicode CMap obj=7 parse failed; using fallback (entries=" +
                               std::to_string(maps.at(7).primary.char_map.size()) + ")";
  EXPECT_NE(std::find(records.begin(), records.end(), expected), records.end());
}

}  // namespace
}  // namespace pagesift::fonts
