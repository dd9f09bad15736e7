// Repairs and the choice of code maps for fonts whose ToUnicode map is keyed
// the wrong way, too sparse, or holds control text.
#include "fonts/code_map_repairs.h"

#include <gtest/gtest.h>

#include "fonts/font_support.h"
#include "tounicode/predefined.h"

namespace pagesift::fonts {
namespace {

using pagesift::testing::build_pdf;
using pagesift::testing::stream_body;
using tounicode::ToUnicodeCMap;

using testing::Doc;
using testing::make_doc;

ToUnicodeCMap letters_at(std::vector<std::uint16_t> codes) {
  ToUnicodeCMap m;
  m.code_byte_length = 2;
  char letter = 'a';
  for (auto c : codes) m.char_map[c] = std::string(1, letter++);
  m.finish();
  return m;
}

std::string be16(const std::vector<std::uint16_t>& v) {
  std::string out;
  for (auto x : v) {
    out.push_back(static_cast<char>(x >> 8));
    out.push_back(static_cast<char>(x & 0xFF));
  }
  return out;
}

std::string type0(const std::string& encoding) {
  return "<< /Type /Font /Subtype /Type0 /BaseFont /F /Encoding " + encoding + " /DescendantFonts [5 0 R] >>";
}
std::string cid_font(const std::string& extra, const std::string& ordering = "Identity") {
  return "<< /Type /Font /Subtype /CIDFontType2 /CIDSystemInfo << /Registry (Adobe) /Ordering (" + ordering +
         ") /Supplement 0 >> " + extra + " >>";
}

TEST(CodeMapRepairs, SequentialRemapKeepsTextOrder) {
  ToUnicodeCMap m = letters_at({40, 41, 43});
  m.ranges.push_back({50, 49, 0x41});  // reversed: skipped
  const auto s = remap_sequential(m);
  EXPECT_EQ(s.char_map.size(), 3U);
  EXPECT_EQ(s.lookup(1), "a");
  EXPECT_EQ(s.lookup(2), "b");
  EXPECT_EQ(s.lookup(3), "c");
  EXPECT_EQ(max_code(m), 49);
}

TEST(CodeMapRepairs, CidToGidVoteDecidesTheRekey) {
  // CIDs 1..5 draw glyphs 11..15.
  const std::string gids = be16({0, 11, 12, 13, 14, 15});
  struct Case {
    std::vector<std::uint16_t> codes;
    bool rekeyed;
  } cases[] = {
      {{11, 12, 13, 14, 15}, true},       // glyph hits 5, CID hits 0
      {{3, 4, 5, 11, 12, 13, 14}, true},  // glyph hits 4, CID hits 3
      {{3, 4, 5, 11, 12}, false},         // glyph hits 2, CID hits 3
  };
  const auto d = make_doc({type0("/Identity-H"), cid_font("/CIDToGIDMap 6 0 R"), stream_body("", gids)});
  ASSERT_TRUE(d.document);
  for (const auto& c : cases) {
    ProgramCache cache;
    const auto r = repair_identity_map(letters_at(c.codes), d.at(4), *d.document, 7, cache);
    EXPECT_EQ(r.has_value(), c.rekeyed) << c.codes.size();
    if (r && c.codes.front() == 11) {
      EXPECT_EQ(r->lookup(1), "a");
      EXPECT_EQ(r->lookup(5), "e");
    }
  }
  // Entries equal to their index or 0 give no hits either side: the tie rekeys.
  const auto same =
      make_doc({type0("/Identity-H"), cid_font("/CIDToGIDMap 6 0 R"), stream_body("", be16({0, 1, 4, 5}))});
  ProgramCache cache;
  const auto r = repair_identity_map(letters_at({4, 5}), same.at(4), *same.document, 7, cache);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->lookup(2), "a");
}

TEST(CodeMapRepairs, SubsetRemapNeedsAnEarlyWStartAndUncoveredCodes) {
  const std::vector<std::uint16_t> codes = {40, 41, 42, 43, 44, 45};
  struct Case {
    std::string font;
    std::string desc;
    std::vector<std::uint16_t> codes;
    bool remapped;
  } cases[] = {
      {type0("/Identity-H"), cid_font("/W [1 [500 500]]"), codes, true},
      {type0("/Identity-H"), cid_font("/W [3 [500 500]]"), codes, false},        // W starts at 3
      {type0("/Identity-H"), cid_font("/W [1 50 500]"), codes, false},           // W covers code 45
      {type0("/Identity-H"), cid_font("/W [1 [500 500]]"), {2, 40, 41}, false},  // smallest code below 3
      {type0("/UniJIS-UCS2-H"), cid_font("/W [1 [500 500]]"), codes, false},     // not an identity encoding
      {type0("/Identity-H"), "<< /Type /Font /Subtype /CIDFontType0 /W [1 [500 500]] >>", codes,
       false},  // not TrueType-based
  };
  for (const auto& c : cases) {
    const auto d = make_doc({c.font, c.desc});
    ASSERT_TRUE(d.document);
    ProgramCache cache;
    const auto r = repair_identity_map(letters_at(c.codes), d.at(4), *d.document, 7, cache);
    EXPECT_EQ(r.has_value(), c.remapped) << c.desc;
    if (r) {
      EXPECT_EQ(r->lookup(1), "a");
      EXPECT_EQ(r->lookup(6), "f");
    }
  }
}

TEST(CodeMapRepairs, ControlTextIsRepairedFromTheFallback) {
  ToUnicodeCMap fallback = letters_at({5, 6});
  const auto d =
      make_doc({type0("/Identity-H"), cid_font(""),
                "<< /Type /Font /Subtype /Type1 /BaseFont /S /Encoding << /Differences [5 /A] >> >>"});
  ASSERT_TRUE(d.document);
  for (std::uint32_t font : {4U, 6U}) {
    ToUnicodeCMap m;
    m.code_byte_length = 2;
    m.char_map[5] = "\x03";
    m.char_map[6] = "\x01";
    m.char_map[7] = "x";
    m.finish();
    EXPECT_EQ(control_only_codes(m), (std::set<std::uint16_t>{5, 6}));
    ProgramCache cache;
    repair_control_text(m, d.at(font), *d.document, &fallback, false, ResolveOptions{}, cache);
    // A simple font keeps the control text of a code its Differences name.
    EXPECT_EQ(m.lookup(5), font == 4 ? "a" : "\x03");
    EXPECT_EQ(m.lookup(6), "b");
    EXPECT_EQ(m.lookup(7), "x");
  }
}

TEST(CodeMapRepairs, ProgramConfirmsTheReadingAtItsNamedGlyph) {
  const std::string cff = pagesift::testing::fixture("fonts/stix_size_five_sym.cff");
  ASSERT_FALSE(cff.empty());
  // Exactly one glyph of the program is named uni00A0.
  int confirmed = 0;
  for (std::uint16_t g = 1; g < 40; ++g) {
    ToUnicodeCMap a, b;
    a.char_map[g] = "\u00A0";
    b.char_map[g] = "x";
    a.finish();
    b.finish();
    const auto v = compare_maps_by_program(a, b, cff);
    if (v) {
      EXPECT_TRUE(*v);
      EXPECT_EQ(compare_maps_by_program(b, a, cff), false);
      ++confirmed;
    }
  }
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(compare_maps_by_program(letters_at({1}), letters_at({2}), "not a font"), std::nullopt);
}

TEST(CodeMapResolution, SparseMapsGiveWayAndFallbacksArePromoted) {
  if (!tounicode::load_predefined_ucs2_cmap("Japan1")) GTEST_SKIP() << "no predefined CMaps";
  {
    const auto d = make_doc({type0("/UniJIS-UCS2-H"), cid_font("", "Japan1")});
    ASSERT_TRUE(d.document);
    const auto sparse = resolve_font_code_maps(letters_at({1, 2, 3}), *d.document, d.at(4), 9);
    ASSERT_TRUE(sparse);
    EXPECT_EQ(sparse->primary.lookup(0x41), "A");  // the collection map, through the encoding
    ASSERT_TRUE(sparse->secondary);
    EXPECT_EQ(sparse->secondary->lookup(1), "a");
    EXPECT_FALSE(sparse->tertiary);
    const auto full =
        resolve_font_code_maps(letters_at({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), *d.document, d.at(4), 9);
    ASSERT_TRUE(full && full->tertiary);
    EXPECT_EQ(full->primary.lookup(1), "a");
    EXPECT_FALSE(full->secondary);
  }
  // A renumbered alternative and the collection's map: the larger fallback
  // takes the second slot unless promotion is off.
  const auto d = make_doc({type0("/Identity-H"), cid_font("/W [1 [500 500]]", "Japan1")});
  ASSERT_TRUE(d.document);
  const std::vector<std::uint16_t> codes = {40, 41, 42, 43, 44, 45, 46, 47, 48, 49};
  const auto promoted = resolve_font_code_maps(letters_at(codes), *d.document, d.at(4), 9);
  ASSERT_TRUE(promoted && promoted->secondary && promoted->tertiary);
  EXPECT_GT(promoted->secondary->entry_count(), 10U);
  EXPECT_EQ(promoted->tertiary->lookup(1), "a");
  const auto kept = resolve_font_code_maps(letters_at(codes), *d.document, d.at(4), 9, {false, true, {}});
  ASSERT_TRUE(kept && kept->secondary);
  EXPECT_EQ(kept->secondary->lookup(1), "a");
}

// One range of few entries is no sparse map once it reads ten codes as
// text of their own; a range that reads codes as their own numbers or as
// private-use characters says nothing and stays sparse.
TEST(CodeMapResolution, ARangeOverTenCodesIsNoSparseMap) {
  if (!tounicode::load_predefined_ucs2_cmap("Japan1")) GTEST_SKIP() << "no predefined CMaps";
  const auto d = make_doc({type0("/UniJIS-UCS2-H"), cid_font("", "Japan1")});
  ASSERT_TRUE(d.document);
  const struct {
    const char* range;
    bool decides;
  } cases[] = {
      {"<0001> <0009> <3042>", false},
      {"<0001> <000A> <3042>", true},
      {"<0041> <0054> <0041>", false},  // each code read as itself
      {"<0001> <0020> <E000>", false},  // private use
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    const auto map = tounicode::parse_tounicode_cmap(
        std::string("1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfrange ") + c.range +
        " endbfrange");
    ASSERT_TRUE(map);
    const auto maps = resolve_font_code_maps(*map, *d.document, d.at(4), 9);
    ASSERT_TRUE(maps);
    EXPECT_EQ(maps->primary.entry_count() == 1, c.decides);
  }
}

}  // namespace
}  // namespace pagesift::fonts
