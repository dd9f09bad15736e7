// The ToUnicode repair of Type 1 fonts whose Differences name other glyphs
// than the standard-encoding characters their ToUnicode map gives.
#include <gtest/gtest.h>

#include "fonts/font_support.h"
#include "fonts/internal.h"

namespace pagesift::fonts {
namespace {

using pagesift::testing::build_pdf;
using pagesift::testing::fixture;
using pagesift::testing::stream_body;

// A ToUnicode map reading codes 0x41-0x43 as A, B, C.
const std::string kCMap =
    "begincmap 1 begincodespacerange <00> <FF> endcodespacerange 3 beginbfchar <41> <0041> <42> <0042> "
    "<43> <0043> endbfchar endcmap";

// One font variant: the pieces of its dictionary as PDF source, and how many codes are expected to
// take their text from the Differences instead of the ToUnicode map.
struct Case {
  const char* what;
  std::string subtype;
  std::string differences;
  std::string range;  // FirstChar/LastChar entries
  bool with_cff;
  std::size_t overrides;
};

TEST(SimpleFontRepair, DifferencesWinOnlyWithEvidenceAndTheGlyphsInTheProgram) {
  const std::string cff = fixture("fonts/stix_size_five_sym.cff");
  ASSERT_FALSE(cff.empty());
  // The first row meets every condition, and each later row changes one of them. Codes 65 to 67
  // lie outside 200..255, their names say U+00A0 where the map says A, B and C, and the program
  // holds the glyph, so all three are overridden. With /Aring absent from the program the count is
  // 0, not 2: one missing glyph rejects the whole repair.
  const Case cases[] = {
      {"accepted", "/Type1", "[65 /uni00A0 /uni00A0 /uni00A0]", "/FirstChar 200 /LastChar 255", true, 3},
      {"codes inside FirstChar..LastChar", "/Type1", "[65 /uni00A0 /uni00A0 /uni00A0]",
       "/FirstChar 32 /LastChar 255", true, 0},
      {"no program", "/Type1", "[65 /uni00A0 /uni00A0 /uni00A0]", "/FirstChar 200 /LastChar 255", false, 0},
      {"glyph missing from the program", "/Type1", "[65 /uni00A0 /uni00A0 /Aring]",
       "/FirstChar 200 /LastChar 255", true, 0},
      {"TrueType fonts do not qualify", "/TrueType", "[65 /uni00A0 /uni00A0 /uni00A0]",
       "/FirstChar 200 /LastChar 255", true, 0},
      {"names that agree with the map", "/Type1", "[65 /A /B /C]", "/FirstChar 200 /LastChar 255", true, 0},
  };
  for (const auto& c : cases) {
    const std::string ff3 = c.with_cff ? "/FontFile3 7 0 R" : "";
    // References are by position, the first body being object 1, so inserting or moving one breaks
    // the numbers used here and below. Object 7 is written even when no descriptor points to it,
    // which keeps the numbering the same for every row.
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F 4 0 R >> >> >>",
        "<< /Type /Font /Subtype " + c.subtype + " /BaseFont /ABCDEF+Sym " + c.range +
            " /Encoding << /Differences " + c.differences + " >> /ToUnicode 5 0 R /FontDescriptor 6 0 R >>",
        stream_body("", kCMap),
        "<< /Type /FontDescriptor /FontName /ABCDEF+Sym /Flags 4 " + ff3 + " >>",
        stream_body("/Subtype /Type1C", cff),
    };
    auto doc =
        object::Document::load(std::make_shared<const std::string>(build_pdf(bodies)), std::nullopt, false)
            .document;
    ASSERT_TRUE(doc) << c.what;
    const auto maps = collect_document_font_code_maps(*doc);
    // The collected maps are keyed by the object number of the ToUnicode stream, here 5.
    ASSERT_TRUE(maps.contains(5)) << c.what;
    FontProgramCaches caches;
    const auto r = build_simple_font_map(*doc, {{"F", doc->object({4, 0})}}, maps, caches);
    ASSERT_TRUE(r.maps.contains("F")) << c.what;
    const auto& m = r.maps.at("F");
    EXPECT_EQ(m.overrides.size(), c.overrides) << c.what;
    if (c.overrides > 0) {
      // 0x41 is 65, the first code that the Differences rename.
      EXPECT_EQ(m.overrides.at(0x41), "\u00A0") << c.what;
    }
  }
}

// Counts distinct letters, not codes: U+0416 under two codes plus U+0417 makes 2, and "A" adds
// nothing although it was seen. In the second call only U+00AA counts, as U+00A9 is no letter, the
// empty text has none and U+0418 is not among the seen texts.
TEST(SimpleFontRepair, LetterCountIgnoresAsciiAndUnseenLetters) {
  const std::set<std::string> texts = {"\u0416", "\u0417", "A", "\u00AA", "\u00A9"};
  EXPECT_EQ(count_letters_seen_in_cmap(texts, {{1, "\u0416"}, {2, "\u0416"}, {3, "\u0417"}, {4, "A"}}), 2U);
  EXPECT_EQ(count_letters_seen_in_cmap(texts, {{1, "\u00AA"}, {2, "\u00A9"}, {3, ""}, {4, "\u0418"}}), 1U);
  EXPECT_EQ(count_letters_seen_in_cmap({}, {{1, "\u0416"}}), 0U);
}

}  // namespace
}  // namespace pagesift::fonts
