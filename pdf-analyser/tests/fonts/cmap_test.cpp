/*
 * Feeds small CMaps to the parsers and loaders and looks codes up in the maps that come back. One
 * group covers maps from codes to text, the other maps from codes to CIDs, which a second,
 * CID-to-text map then turns into text. Tests that lean on the predefined CMaps skip themselves
 * when fewer than two files are built in; the directory test writes its own files, so it runs in
 * either build. That test also sets an environment variable, which is process-wide state and has
 * to be cleared before other tests load maps.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tounicode/builtin_cmaps.h"
#include "tounicode/cmap.h"
#include "tounicode/predefined.h"

namespace pagesift::tounicode {
namespace {

// Wraps a body in the usual CMap frame. The body brings its own sections with their counts; an
// empty codespace leaves that section out altogether, so that code length has to come from the
// source codes.
std::string cmap(std::string_view codespace, std::string_view body) {
  std::string s = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n";
  if (!codespace.empty()) s += "1 begincodespacerange\n" + std::string(codespace) + "\nendcodespacerange\n";
  s += body;
  s += "\nendcmap\nend\nend\n";
  return s;
}

// The written width of the source codes can overrule the codespace: under <0000> <FFFF> the source
// <41> still gives length 1, while <0041> gives 2. With one-byte and two-byte ranges mixed, the
// two-byte source <8140> gives 2.
TEST(ToUnicodeCMap, CodeLengthFollowsCodespaceAndSources) {
  struct Case {
    std::string_view codespace, body;
    int length;
  };
  const Case cases[] = {
      {"<00> <FF>", "1 beginbfchar\n<41> <0041>\nendbfchar", 1},
      {"<0000> <FFFF>", "1 beginbfchar\n<41> <0041>\nendbfchar", 1},
      {"<0000> <FFFF>", "1 beginbfchar\n<0041> <0041>\nendbfchar", 2},
      {"", "1 beginbfchar\n<41> <0041>\nendbfchar", 1},
      {"", "1 beginbfchar\n<0041> <0041>\nendbfchar", 2},
      {"<00> <80> <8140> <FFFC>", "1 beginbfchar\n<8140> <3000>\nendbfchar", 2},
  };
  for (const auto& c : cases) {
    const auto map = parse_tounicode_cmap(cmap(c.codespace, c.body));
    ASSERT_TRUE(map) << c.body;
    EXPECT_EQ(map->code_byte_length, c.length) << c.codespace << " " << c.body;
  }
}

// A destination is read as UTF-16BE, so D83D DE00 is a surrogate pair: 0x10000 + 0x3D * 0x400 +
// 0x200 = U+1F600. A lone surrogate or three bytes give nothing. A single byte stands for its own
// code point, E9 for U+00E9, but the control 85 is refused. Mixed whitespace shrinks to its first
// character, yet two plain spaces both stay, and a soft hyphen is dropped after a hyphen but kept
// when alone.
TEST(ToUnicodeCMap, DestinationsDecode) {
  struct Case {
    std::string_view hex;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"0009", "\t"},
      {"0020000A", " "},
      {"00090020", "\t"},
      {"00200020", "  "},
      {"002D00AD", "-"},
      {"002D2010", "-\xE2\x80\x90"},
      {"00AD", "\xC2\xAD"},
      {"85", std::nullopt},
      {"E9", "\xC3\xA9"},
      {"D800", std::nullopt},
      {"D83DDE00", "\xF0\x9F\x98\x80"},
      {"004100", std::nullopt},
      {"00 41 00 42", "AB"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_cmap_destination(c.hex), c.text) << c.hex;
}

// Code 3 lies in the range <0001> <0003>, but its array holds two elements, so it stays unmapped.
// The last range counts up from U+0410: 0x102 is two steps in and gives U+0412, and 0x103 is past
// its end.
TEST(ToUnicodeCMap, CharsRangesAndArrays) {
  const auto map = parse_tounicode_cmap(cmap("<0000> <FFFF>",
                                             "2 beginbfchar\n<0041> <00410042>\n<0005> <0058>\nendbfchar\n"
                                             "4 beginbfrange\n<0041> <0042> <00410042>\n"
                                             "<0001> <0003> [<0061> <0062>]\n"
                                             "<0005> <0005> [<0059>]\n"
                                             "<0100> <0102> <0410>\nendbfrange"));
  ASSERT_TRUE(map);
  EXPECT_EQ(map->lookup(0x41), "AB");
  EXPECT_EQ(map->lookup(0x42), std::nullopt);  // a ligature destination makes no range
  EXPECT_EQ(map->lookup(1), "a");
  EXPECT_EQ(map->lookup(2), "b");
  EXPECT_EQ(map->lookup(3), std::nullopt);
  EXPECT_EQ(map->lookup(5), "Y");  // the array element wins over the bfchar
  EXPECT_EQ(map->lookup(0x102), "\xD0\x92");
  EXPECT_EQ(map->lookup(0x103), std::nullopt);
}

// The name /A where a hex destination belongs ends its section, so the well-formed <42> after it
// is lost too. Reading resumes at the next beginbfchar. A CMap that names a parent but has no
// entries of its own gives no map.
TEST(ToUnicodeCMap, BadSectionIsAbandonedButLaterSectionsRead) {
  const auto map = parse_tounicode_cmap(cmap("<00> <FF>",
                                             "2 beginbfchar\n<41> /A\n<42> <0042>\nendbfchar\n"
                                             "1 beginbfchar\n<43> <0043>\nendbfchar"));
  ASSERT_TRUE(map);
  EXPECT_EQ(map->lookup(0x42), std::nullopt);
  EXPECT_EQ(map->lookup(0x43), "C");
  EXPECT_FALSE(parse_tounicode_cmap(cmap("<00> <FF>", "/Adobe-Japan1-UCS2 usecmap")));
}

// Codes 0x44 to 0x46 lie between two runs that keep the same distance from code to text, so they
// are filled in as D, E and F. They go to inferred_map, apart from the entries the CMap states.
// One-byte codes get no such filling, and neither does a second run that starts at 0x48 for code
// 0x47, because the distance has then changed.
TEST(ToUnicodeCMap, GapsBetweenAscendingRunsAreInferred) {
  const auto map = parse_tounicode_cmap(
      cmap("<0000> <FFFF>", "2 beginbfrange\n<0041> <0043> <0041>\n<0047> <0049> <0047>\nendbfrange"));
  ASSERT_TRUE(map);
  EXPECT_EQ(map->inferred_map.size(), 3U);
  EXPECT_EQ(map->inferred_map.at(0x44), U'D');
  const auto one_byte = parse_tounicode_cmap(
      cmap("<00> <FF>", "2 beginbfrange\n<41> <43> <0041>\n<47> <49> <0047>\nendbfrange"));
  EXPECT_TRUE(one_byte->inferred_map.empty());
  const auto off_step = parse_tounicode_cmap(
      cmap("<0000> <FFFF>", "2 beginbfrange\n<0041> <0043> <0041>\n<0047> <0049> <0048>\nendbfrange"));
  EXPECT_TRUE(off_step->inferred_map.empty());
}

TEST(ToUnicodeCMap, ControlTextAndHexCodes) {
  // The explicit length keeps the NUL in the string; from a plain literal it would arrive empty,
  // and empty text does not count as control text.
  EXPECT_TRUE(is_control_text(std::string("\0\x01", 2)));
  EXPECT_FALSE(is_control_text("\t"));
  EXPECT_FALSE(is_control_text(""));
  // Outer blanks and a plus sign are accepted. A value above 16 bits, a sign without digits and a
  // blank between digits are not.
  EXPECT_EQ(parse_hex_code(" +00FF "), 0xFF);
  EXPECT_EQ(parse_hex_code("10000"), std::nullopt);
  EXPECT_EQ(parse_hex_code("-"), std::nullopt);
  EXPECT_EQ(parse_hex_code("0 1"), std::nullopt);
}

// Code 0x22 is 34, which the parent maps to "A", so "X" shows that the child's entry survives the
// merge. Code 843 comes from the parent alone.
TEST(ToUnicodeCMap, UsecmapParentIsMerged) {
  if (builtin_cmap_files().size() < 2) GTEST_SKIP() << "built without the predefined CMaps";
  const auto map = parse_tounicode_cmap(
      cmap("<0000> <FFFF>", "/Adobe-Japan1-UCS2 usecmap\n1 beginbfchar\n<0022> <0058>\nendbfchar"));
  ASSERT_TRUE(map);
  EXPECT_EQ(map->lookup(34), "X");  // own entry wins
  EXPECT_EQ(map->lookup(843), "\xE3\x81\x82");
}

TEST(PredefinedCMaps, EveryBuiltInMapLoadsAndMaps) {
  const auto& files = builtin_cmap_files();
  if (files.size() < 2) GTEST_SKIP() << "built without the predefined CMaps";
  EXPECT_EQ(files.size(), 169U);
  for (const auto& f : files) {
    if (!f.name.ends_with(".bcmap")) continue;
    const std::string name(f.name.substr(0, f.name.size() - 6));
    // Both conditions are needed: names such as UniJIS-UCS2-H also contain UCS2 but map codes to
    // CIDs, and must go to the other loader.
    if (name.ends_with("UCS2") && name.starts_with("Adobe-")) {
      const auto map = load_predefined_unicode_cmap(name);
      ASSERT_TRUE(map) << name;
      EXPECT_EQ(map->lookup(34), "A") << name;  // CID 34 is "A" in every collection's Roman block
      continue;
    }
    const auto map = load_predefined_cid_cmap(name);
    ASSERT_TRUE(map) << name;
    EXPECT_FALSE(map->code_to_cid.empty()) << name;
  }
}

TEST(PredefinedCMaps, KnownCodesAndParents) {
  if (builtin_cmap_files().size() < 2) GTEST_SKIP() << "built without the predefined CMaps";
  const auto v = load_predefined_cid_cmap("78-EUC-V");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->code_to_cid.at(0xA1A2), 7887U);
  // The vertical map gives the same CID as the horizontal one for this code.
  EXPECT_EQ(v->code_to_cid.at(0xB0A1), load_predefined_cid_cmap("78-EUC-H")->code_to_cid.at(0xB0A1));
  const auto uni = load_predefined_cid_cmap("UniJIS-UCS2-H");
  ASSERT_TRUE(uni);
  // U+3042 leads to CID 843 here, and the Japan1 map below leads from 843 back to the same
  // character.
  EXPECT_EQ(uni->code_to_cid.at(0x3042), 843U);
  EXPECT_EQ(uni->code_to_cid.at(0x4E00), 1200U);
  EXPECT_EQ(uni->code_length, 2);
  const auto japan = load_predefined_ucs2_cmap("Japan1");
  ASSERT_TRUE(japan);
  EXPECT_EQ(japan->lookup(1), " ");
  EXPECT_EQ(japan->lookup(843), "\xE3\x81\x82");
  EXPECT_EQ(japan->code_byte_length, 2);
  // Texts far from the previous one (U+8ABF, then U+8D99; U+73CD after
  // U+F900-range Hanja) keep their high bits.
  const auto korea = load_predefined_ucs2_cmap("Korea1");
  ASSERT_TRUE(korea);
  EXPECT_EQ(korea->lookup(0x1AA3), "\xE8\xAA\xBF");
  EXPECT_EQ(korea->lookup(0x1AA4), "\xE8\xB6\x99");
  EXPECT_EQ(korea->lookup(0x1B0A), "\xE4\xB8\xAD");
  EXPECT_EQ(korea->lookup(0x1B50), "\xE7\x8F\x8D");
  // The Unicode loader refuses a map whose values are CIDs. Below, a name with a directory part
  // gives no map, although 78-EUC-H loads by its plain name.
  EXPECT_FALSE(load_predefined_unicode_cmap("UniJIS-UCS2-H"));
  EXPECT_TRUE(load_predefined_unicode_cmap("Adobe-GB1-UCS2"));
  EXPECT_FALSE(load_predefined_cid_cmap("../78-EUC-H"));
}

TEST(PredefinedCMaps, DirectoryOverridesAndUsecmapLoopEnds) {
  const auto dir = std::filesystem::temp_directory_path() / "pagesift_bcmaps_test";
  std::filesystem::create_directories(dir);
  const auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  };
  // Header, usecmap record naming the other file, then one cidchar 0x41 -> 7.
  const auto file = [](std::string_view parent, char code) {
    // The parent's name is preceded by its length in one byte, so names here must stay short.
    std::string s = "\x02\xE1";
    s += static_cast<char>(parent.size());
    for (char c : parent) s += c;
    s += std::string("\x40\x01", 2);
    s += code;
    s += '\x07';
    return s;
  };
  write("LoopA.bcmap", file("LoopB", 'A'));
  write("LoopB.bcmap", file("LoopA", 'B'));
  write("Empty.bcmap", "");
  write("UniJIS-UCS2-H.bcmap", file("", 'Z'));
  setenv("PAGESIFT_BCMAPS_DIR", dir.c_str(), 1);
  // Each file names the other as parent. The load must end, and the result holds LoopA's own entry
  // as well as the one from LoopB.
  const auto loop = load_predefined_cid_cmap("LoopA");
  ASSERT_TRUE(loop);
  EXPECT_EQ(loop->code_to_cid.at('A'), 7U);
  EXPECT_EQ(loop->code_to_cid.at('B'), 7U);
  EXPECT_FALSE(load_predefined_cid_cmap("Empty"));
  const auto replaced = load_predefined_cid_cmap("UniJIS-UCS2-H");
  ASSERT_TRUE(replaced);
  // A single entry shows that the file in the directory replaces the built-in map of that name
  // instead of being merged with it. An earlier test may have loaded the built-in one in the same
  // process, so the directory has to be consulted at this load.
  EXPECT_EQ(replaced->code_to_cid.size(), 1U);
  if (builtin_cmap_files().size() >= 2) {
    EXPECT_TRUE(load_predefined_cid_cmap("78-EUC-H"));  // not in the dir
  }
  unsetenv("PAGESIFT_BCMAPS_DIR");
  std::filesystem::remove_all(dir);
}

TEST(PredefinedCMaps, TextCMapStreams) {
  const auto two =
      parse_cid_cmap_text(cmap("<00> <80> <8140> <FFFC>", "1 begincidchar\n<8140> 633\nendcidchar"));
  ASSERT_TRUE(two);
  EXPECT_EQ(two->code_length, 2);
  EXPECT_EQ(two->code_to_cid.at(0x8140), 633U);
  const auto one =
      parse_cid_cmap_text(cmap("<8140> <FFFC> <00> <80>", "1 begincidchar\n<41> 34\nendcidchar"));
  EXPECT_EQ(one->code_length, 1);
  // CIDs have 16 bits, so 65536 is refused, and with no other entry there is no map.
  EXPECT_FALSE(parse_cid_cmap_text(cmap("", "1 begincidchar\n<41> 65536\nendcidchar")));
  const auto big = parse_cid_cmap_text(cmap("<0000> <FFFF>",
                                            "2 begincidrange\n<0000> <9C3F> 1\n<9C40> <FFFF> 1\nendcidrange\n"
                                            "1 begincidchar\n<0041> 5\nendcidchar"));
  ASSERT_TRUE(big);
  // Code 0x41 is 65 places into a range that starts at CID 1, hence 66 in place of the 5 from the
  // cidchar.
  EXPECT_EQ(big->code_to_cid.at(0x41), 66U);  // cidchar sections are read first, ranges replace them
  // The cidchar takes one insertion and the first range 40,000, which leaves 25,535 for the
  // second: offsets 0 to 25,534. Replacing code 0x41 counts as an insertion too, so code 0xFFFF
  // falls outside the limit.
  EXPECT_TRUE(big->code_to_cid.contains(0x9C40 + 25'534));  // 65,536 insertions in all
  EXPECT_FALSE(big->code_to_cid.contains(0x9C40 + 25'535));
}

}  // namespace
}  // namespace pagesift::tounicode
