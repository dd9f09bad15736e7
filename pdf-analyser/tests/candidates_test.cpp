// Repaired byte copies of damaged cross-reference containers.
#include <gtest/gtest.h>

#include "support/pdf_builder.h"
#include "xref_repair/repair.h"

namespace pagesift::xref_repair {
namespace {

// The erased bytes lie inside the table, after its "xref" line, so the startxref pointer and the
// object offsets before it still hold.
std::string with_bare_lf_entries(std::string pdf) {
  // Turns every 20-byte entry "… n \n" into a 19-byte one "… n\n".
  for (std::size_t at = pdf.find(" n \n"); at != std::string::npos; at = pdf.find(" n \n", at))
    pdf.erase(at + 2, 1);
  for (std::size_t at = pdf.find(" f \n"); at != std::string::npos; at = pdf.find(" f \n", at))
    pdf.erase(at + 2, 1);
  return pdf;
}

// Covers a cut marker with trailing newlines, a complete marker too far from the end to count, a
// sound file, a file with no marker and one of white space only.
TEST(EofMarkerCandidate, CompletesATruncatedMarker) {
  EXPECT_EQ(complete_eof_marker("%PDF-1.4\nbody\n%%EO\n\n\n"), "%PDF-1.4\nbody\n%%EOF\n");
  // The complete marker lies over 2000 bytes before the end, outside the 1024 bytes that are
  // searched, so the cut one is still completed.
  std::string far = "%PDF-1.4\n%%EOF\n" + std::string(2000, ' ') + "x\n%%EO";
  EXPECT_TRUE(complete_eof_marker(far));
  EXPECT_FALSE(complete_eof_marker("%PDF-1.4\n%%EOF\n"));
  EXPECT_FALSE(complete_eof_marker("%PDF-1.4\nbody\n"));
  EXPECT_FALSE(complete_eof_marker("   \n"));
}

TEST(StartxrefCandidate, PointsAtTheLastTableHeader) {
  const std::string pdf = testing::build_pdf(testing::minimal_objects(1));
  const std::size_t xref = pdf.rfind("xref\n0 ");
  // Cutting at "startxref" leaves the table and trailer in place but nothing that points at them.
  const std::string cut = pdf.substr(0, pdf.find("startxref"));
  const auto out = append_startxref(cut);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, cut + "startxref\n" + std::to_string(xref) + "\n%%EOF\n");
  // The search is case-sensitive and needs two numbers after the word, so the name /XRef does not
  // pass for a table header.
  EXPECT_FALSE(append_startxref("%PDF-1.5\n1 0 obj << /Type /XRef >> endobj\n"));
}

TEST(RebuiltTablesCandidate, RewritesOneByteLineEndsAsTwentyByteEntries) {
  const std::string good = testing::build_pdf(testing::minimal_objects(1));
  const std::string bad = with_bare_lf_entries(good);
  const auto out = rebuild_xref_tables(bad);
  ASSERT_TRUE(out);
  // The damaged input must survive byte for byte as the prefix, or the offsets in the copied table
  // would be wrong.
  ASSERT_EQ(out->compare(0, bad.size(), bad), 0);
  const std::string appended = out->substr(bad.size());
  const std::string good_table = good.substr(good.rfind("xref\n0 "));
  // The copy of the table is the well-formed table, pointed at by a new startxref.
  const std::string expected_table = good_table.substr(0, good_table.find("startxref"));
  EXPECT_EQ(appended.substr(0, expected_table.size()), expected_table);
  // The new table starts right where the input ended, so its offset is the size of the input.
  EXPECT_EQ(appended.substr(expected_table.size()), "startxref\n" + std::to_string(bad.size()) + "\n%%EOF\n");
}

TEST(RebuiltTablesCandidate, AnswersNothingForSoundOrUnsupportedTables) {
  const std::string good = testing::build_pdf(testing::minimal_objects(1));
  // The entries already have 20 bytes, so no section is flagged and no copy is made.
  EXPECT_FALSE(rebuild_xref_tables(good));
  std::string crlf = good;
  for (std::size_t at = crlf.find(" n \n"); at != std::string::npos; at = crlf.find(" n \n", at + 4)) {
    // Four bytes replace four, so nothing moves. CR LF without a space is a two-byte ending and
    // counts as sound.
    crlf.replace(at, 4, " n\r\n");
  }
  EXPECT_FALSE(rebuild_xref_tables(crlf));
  std::string hybrid = with_bare_lf_entries(good);
  // The entries alone would call for a rebuild here; it is the /XRefStm key that makes
  // read_section refuse the table.
  hybrid.replace(hybrid.find("/Size"), 5, "/XRefStm 9 /Size");
  EXPECT_FALSE(rebuild_xref_tables(hybrid));
}

TEST(RebuiltTablesCandidate, StopsAtPrevCycles) {
  std::string pdf = with_bare_lf_entries(testing::build_pdf(testing::minimal_objects(1)));
  const std::size_t xref = pdf.rfind("xref\n0 ");
  // The trailer names its own table as the previous one. The insertion comes after the table's
  // start, so startxref still leads to it and the second visit ends the rebuild.
  pdf.replace(pdf.find("/Size"), 5, "/Prev " + std::to_string(xref) + " /Size");
  EXPECT_FALSE(rebuild_xref_tables(pdf));
}

TEST(RebuiltTablesCandidate, ChainsOlderSectionsFirst) {
  // Two sections: the newer one (pointed at) names the older with /Prev.
  std::string base = with_bare_lf_entries(testing::build_pdf(testing::minimal_objects(1)));
  const std::size_t old_xref = base.rfind("xref\n0 ");
  // The old startxref goes, so the new section begins where it stood and the only pointer left is
  // the newer one.
  base = base.substr(0, base.find("startxref"));
  const std::size_t new_xref = base.size();
  base += "xref\n0 1\n0000000000 65535 f\ntrailer\n<< /Size 4 /Root 1 0 R /Prev " + std::to_string(old_xref) +
          " >>\nstartxref\n" + std::to_string(new_xref) + "\n%%EOF\n";
  const auto out = rebuild_xref_tables(base);
  ASSERT_TRUE(out);
  const std::string appended = out->substr(base.size());
  const std::size_t second = appended.find("xref\n0 1\n");
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(appended.find("xref\n0 4\n"), 0u);  // the older section comes first
  // The newer trailer must name the copy of the older table, which starts at base.size(), and no
  // longer the damaged original.
  EXPECT_NE(appended.find("/Prev " + std::to_string(base.size()) + " "), std::string::npos);
  // startxref must lead to the newer section, although it is written second.
  EXPECT_TRUE(appended.ends_with("startxref\n" + std::to_string(base.size() + second) + "\n%%EOF\n"));
}

TEST(CandidateList, KeepsOnlyNewDistinctCopies) {
  std::vector<std::string> list;
  push_candidate(list, std::nullopt, "in");
  push_candidate(list, std::string("in"), "in");
  push_candidate(list, std::string("a"), "in");
  push_candidate(list, std::string("a"), "in");
  push_candidate(list, std::string("b"), "in");
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
}

// /Prev also occurs in a nested dictionary and in a string, both ahead of the real key. The
// references in /C and /D must be skipped as single values for the search to get as far as 42.
TEST(DictionaryScanning, FindsTopLevelKeysOnly) {
  const std::string dict = "<< /A << /Prev 5 >> /B (a /Prev) /C [1 2 R] /D 3 0 R /Prev 42 >>";
  const auto at = find_dict_key(dict, "/Prev");
  ASSERT_TRUE(at);
  EXPECT_EQ(dict.substr(*at, 2), "42");
  EXPECT_FALSE(find_dict_key(dict, "/Missing"));
  // The ">>" in the string and the hex string do not close the dictionary; its own ">>" fills
  // bytes 19 and 20, so the end is 21.
  EXPECT_EQ(extract_dictionary_end("<< /A (>>) /B <3E> >> tail", 0), 21u);
  // The open string swallows the closing ">>", so no end is found.
  EXPECT_FALSE(extract_dictionary_end("<< /A (unterminated >>", 0));
}

}  // namespace
}  // namespace pagesift::xref_repair

namespace pagesift::xref_repair {
namespace {

TEST(RebuiltTablesCandidate, SkipsAPointerPastTheEndForAnEarlierOne) {
  const std::string good = with_bare_lf_entries(testing::build_pdf(testing::minimal_objects(1)));
  // A later, broken update: its pointer lies past the end of the file.
  const std::string bad = good + "startxref\n999999\n%%EOF\n";
  EXPECT_TRUE(rebuild_xref_tables(bad));
  // Dropping the last byte leaves no final newline, so append_startxref has to add one. It must
  // also pass over the "xref" inside both startxref words to reach the table.
  const auto pointer = append_startxref(bad.substr(0, bad.size() - 1));
  EXPECT_TRUE(pointer);
}

}  // namespace
}  // namespace pagesift::xref_repair
