// Tagged-PDF structure: roles by MCID and page, tagged tables, budgets.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/log.h"
#include "structure_tree/outline.h"
#include "structure_tree/tree.h"
#include "support/pdf_builder.h"
#include "xref_repair/repair.h"

namespace pagesift::structure_tree {
namespace {

// Objects 1 catalog, 2 pages, 3 page, 4 StructTreeRoot, then `extra` from 5 on.
LoadedDocument tagged(const std::string& root_entries, const std::vector<std::string>& extra) {
  // One page uses up objects 1 to 3, so the structure root must be pushed next to become object 4,
  // as the catalog entry says. The order of the pushes is what makes the references in the tests
  // valid.
  auto objects = testing::minimal_objects(1, "/StructTreeRoot 4 0 R");
  objects.push_back("<< /Type /StructTreeRoot " + root_entries + " >>");
  for (const auto& e : extra) objects.push_back(e);
  auto loaded = load_document(testing::build_pdf(objects), std::nullopt);
  EXPECT_TRUE(loaded);
  return std::move(*loaded);
}

// Each entry reads page:mcid=role, with a question mark when the role is not a standard one. The
// word "none" means that no tree was loaded, while an empty string means a tree without any roles.
std::string roles_text(const LoadedDocument& doc) {
  const auto tree = load_structure_tree(doc.document);
  if (!tree) return "none";
  std::string out;
  for (const auto& [page, roles] : mcid_roles_by_page(*tree, doc.document.pages())) {
    for (const auto& [mcid, role] : roles) {
      out +=
          std::to_string(page) + ":" + std::to_string(mcid) + "=" + role.name + (role.other ? "?" : "") + " ";
    }
  }
  return out;
}

TEST(StructureTree, AbsentOrUnusableRootsGiveNothing) {
  auto plain = load_document(testing::build_pdf(testing::minimal_objects(1)), std::nullopt);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(load_structure_tree(plain->document));
  auto array_root =
      load_document(testing::build_pdf(testing::minimal_objects(1, "/StructTreeRoot [1 2]")), std::nullopt);
  ASSERT_TRUE(array_root);
  EXPECT_FALSE(load_structure_tree(array_root->document));
  // The root is a proper dictionary here but has no /K, so there is no tree to return.
  EXPECT_FALSE(load_structure_tree(tagged("", {}).document));
}

TEST(StructureTree, RolesResolveThroughTheRoleMap) {
  const auto doc =
      tagged("/RoleMap << /Para /P /P /H1 /Chain1 /Chain2 /Chain2 /Nowhere >> /K [5 0 R 6 0 R 7 0 R 8 0 R]",
             {"<< /S /Para /Pg 3 0 R /K 1 >>", "<< /S /P /Pg 3 0 R /K 2 >>",
              "<< /S /Chain1 /Pg 3 0 R /K 3 >>", "<< /Pg 3 0 R /K 4 >>"});
  // Para is mapped to P. P itself is standard, so its mapping to H1 is ignored. Chain1 passes
  // through Chain2 and ends at Nowhere, which is reported as non-standard. The element without /S
  // leaves MCID 4 without a role.
  EXPECT_EQ(roles_text(doc), "1:1=P 1:2=P 1:3=Nowhere? ");
}

// A heading's code span, link or emphasis reads as the heading; the same
// inside a paragraph keeps its own role, and so do a span (a paragraph some
// producers tag as a heading's) and a block inside a heading.
TEST(StructureTree, WhatAHeadingHoldsTakesItsRole) {
  const auto doc = tagged("/RoleMap << /Run /Span >> /K [5 0 R 8 0 R 10 0 R]",
                          {"<< /S /H3 /Pg 3 0 R /K [6 0 R 7 0 R 1] >>", "<< /S /Code /Pg 3 0 R /K 2 >>",
                           "<< /S /Link /Pg 3 0 R /K [3 9 0 R] >>", "<< /S /P /Pg 3 0 R /K [11 0 R 5] >>",
                           "<< /S /Strong /Pg 3 0 R /K 4 >>",
                           "<< /S /H /Pg 3 0 R /K [12 0 R 13 0 R 15 0 R] >>", "<< /S /Code /Pg 3 0 R /K 6 >>",
                           "<< /S /NonStruct /Pg 3 0 R /K 7 >>", "<< /S /P /Pg 3 0 R /K [8 14 0 R] >>",
                           "<< /S /Code /Pg 3 0 R /K 9 >>", "<< /S /Run /Pg 3 0 R /K 10 >>"});
  // MCID 4 sits in a Strong within a Link and still becomes H3, so the heading's role passes down
  // more than one level. Under the H, the NonStruct takes its role, but the P keeps its own and
  // also shields the Code inside it, which stays Code. Run is mapped to Span and remains a span.
  EXPECT_EQ(roles_text(doc), "1:1=H3 1:2=H3 1:3=H3 1:4=H3 1:5=P 1:6=Code 1:7=H 1:8=P 1:9=Code 1:10=Span ");
}

TEST(StructureTree, RoleChainsStopAtTheEighthLookup) {
  RoleMap chain;
  // This builds N1 to N2 and so on up to N9, which maps to nothing.
  for (int i = 1; i < 9; ++i) chain["N" + std::to_string(i)] = "N" + std::to_string(i + 1);
  EXPECT_EQ(resolve_struct_role("N1", chain), (StructRole{"N1", true}));  // nine names
  RoleMap eight = chain;
  eight["N8"] = "P";
  // P would be reached by the eighth lookup, which is too late, and the starting name comes back
  // marked as non-standard. One step earlier, at N7, it is still found. A chain that is too long
  // thus returns its first name, not the last one reached.
  EXPECT_EQ(resolve_struct_role("N1", eight), (StructRole{"N1", true}));
  RoleMap seven = chain;
  seven["N7"] = "P";
  EXPECT_EQ(resolve_struct_role("N1", seven), (StructRole{"P", false}));
  EXPECT_EQ(resolve_struct_role("Custom", {}), (StructRole{"Custom", true}));
}

TEST(StructureTree, BareMcidsAndMarkedContentReferences) {
  const auto doc =
      tagged("/Pg 3 0 R /K [5 << /Type /MCR /MCID 6 >> 5 0 R]",
             {"<< /S /P /Pg 3 0 R /K [7 << /Type /MCR /MCID 8 >> << /Type /OBJR /Obj 3 0 R >>] >>"});
  // Content directly under the root belongs to no element and reads as Span, with the page taken
  // from the root's /Pg. The object reference in the paragraph adds no entry.
  EXPECT_EQ(roles_text(doc), "1:5=Span 1:6=Span 1:7=P 1:8=P ");
}

TEST(StructureTree, ChildRoleReplacesTheParentsForTheSameMcid) {
  // The H2 has no /Pg of its own and is still placed on page 1, so the page comes down from its
  // parent. Both elements claim MCID 1, and the inner one wins.
  const auto doc = tagged("/K 5 0 R", {"<< /S /Sect /Pg 3 0 R /K [1 6 0 R] >>", "<< /S /H2 /K 1 >>"});
  EXPECT_EQ(roles_text(doc), "1:1=H2 ");
}

TEST(StructureTree, ElementsWithoutATypeDropTheirSubtree) {
  const auto doc = tagged("/K [5 0 R 6 0 R]", {"<< /S 12 /Pg 3 0 R /K [1 7 0 R] >>",
                                               "<< /S /P /Pg 3 0 R /K 3 >>", "<< /S /P /Pg 3 0 R /K 2 >>"});
  // /S is a number in object 5, so its own MCID 1 and its child's MCID 2 are both lost, while the
  // sibling is read as usual.
  EXPECT_EQ(roles_text(doc), "1:3=P ");
}

TEST(StructureTree, BareStandardTypeReadsAsThatType) {
  // "/S P" without the slash of a name, as some producers write it.
  const auto doc =
      tagged("/K [5 0 R 6 0 R]", {"<< /S P /Pg 3 0 R /K 1 >>", "<< /S Custom /Pg 3 0 R /K 2 >>"});
  // Only standard names are accepted without the slash, so Custom drops its element.
  EXPECT_EQ(roles_text(doc), "1:1=P ");
}

TEST(StructureTree, CyclesAndDepthAreBounded) {
  std::vector<std::string> logs;
  // The sink writes into the local vector by reference, so it has to be removed again before the
  // test returns.
  ostrel::base::set_log_sink(
      [&](ostrel::base::LogLevel, std::string_view, std::string_view m) { logs.emplace_back(m); });
  // 5 → 6 → 5 again, and back to the root.
  const auto cyclic =
      tagged("/K 5 0 R", {"<< /S /Div /Pg 3 0 R /K [1 6 0 R] >>", "<< /S /P /K [2 5 0 R 4 0 R] >>"});
  // Each element appears once although the references lead back to object 5 and to the root.
  EXPECT_EQ(roles_text(cyclic), "1:1=Div 1:2=P ");
  // 70 nested levels: the 64th (depth 63) is read, deeper ones are not.
  std::vector<std::string> chain;
  // Level i is object 5 + i, holds MCID i and points to object 6 + i, so an MCID in the output
  // tells directly how deep the reading went.
  for (int i = 0; i < 70; ++i)
    chain.push_back("<< /S /Div /Pg 3 0 R /K [" + std::to_string(i) + " " + std::to_string(6 + i) +
                    " 0 R] >>");
  const auto deep = tagged("/K 5 0 R", chain);
  const std::string roles = roles_text(deep);
  EXPECT_NE(roles.find("1:63=Div"), std::string::npos);
  EXPECT_EQ(roles.find("1:64=Div"), std::string::npos);
  ostrel::base::set_log_sink({});
  const auto warned = std::count_if(logs.begin(), logs.end(), [](const std::string& m) {
    return m.starts_with("structure tree parsing was truncated (node budget of 500000");
  });
  // Both documents go into one log, so the truncation warnings are counted over the two together.
  EXPECT_GE(warned, 2);
}

TEST(StructureTree, TaggedTablesNeedTwoRowsAndACell) {
  const auto doc =
      tagged("/K [5 0 R 6 0 R]", {"<< /S /Table /Pg 3 0 R /K [<< /S /THead /K [<< /S /TR /K [<< /S /TH /K 1 "
                                  ">>] >>] >> << /S /TR /K [] >>] >>",
                                  "<< /S /Table /Pg 3 0 R /K [<< /S /TR /K [<< /S /TD /K 2 >>] >>] >>"});
  const auto tree = load_structure_tree(doc.document);
  ASSERT_TRUE(tree);
  const auto tables = collect_tagged_tables(*tree, doc.document.pages());
  // The second table has a single row and is dropped. The first qualifies because the row inside
  // THead and the row beside it count together.
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_EQ(tables[0].rows.size(), 2u);
  ASSERT_EQ(tables[0].rows[0].size(), 1u);
  EXPECT_TRUE(tables[0].rows[0][0].header);
  // The pairs are MCID first, then page.
  EXPECT_EQ(tables[0].rows[0][0].mcids, (std::vector<std::pair<std::int64_t, std::uint32_t>>{{1, 1}}));
  // An empty row stays in the table and helps it reach the minimum of two.
  EXPECT_TRUE(tables[0].rows[1].empty());
  // This counts over the whole tree, so the MCID of the dropped table is included.
  EXPECT_EQ(count_mcids(*tree), 2u);
}

TEST(StructureTree, TextEntriesAreDecoded) {
  const auto doc =
      tagged("/K 5 0 R", {"<< /S /Figure /Alt <FEFF00480069> /ActualText (Caf\\351) /Lang 6 0 R >>", "(en)"});
  const auto tree = load_structure_tree(doc.document);
  ASSERT_TRUE(tree);
  // The hexadecimal string starts with the UTF-16 byte order mark FEFF; 0048 and 0069 are H and i.
  EXPECT_EQ((*tree)[0].alt, "Hi");
  // The octal escape 351 is one byte in the file and comes out as two bytes of UTF-8.
  EXPECT_EQ((*tree)[0].actual_text, "Caf\xC3\xA9");
  EXPECT_FALSE((*tree)[0].lang);  // a reference is not followed
}

TEST(StructureTree, ProducerTaggedReportHasRolesAndATable) {
  auto doc = load_document(testing::fixture("tagged_report.pdf"), std::nullopt);
  ASSERT_TRUE(doc);
  const auto tree = load_structure_tree(doc->document);
  ASSERT_TRUE(tree);
  const auto roles = mcid_roles_by_page(*tree, doc->document.pages());
  ASSERT_TRUE(roles.contains(1));
  std::set<std::string> names;
  for (const auto& [mcid, role] : roles.at(1)) names.insert(role.name);
  // Either heading level is accepted; a failure prints the number of different roles found.
  EXPECT_TRUE(names.contains("H1") || names.contains("H2")) << names.size();
  const auto tables = collect_tagged_tables(*tree, doc->document.pages());
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].rows.size(), 3u);
}

std::string outline_text(const std::vector<std::string>& entries, const std::string& dests = "") {
  // Two pages take objects 3 and 4, which puts the outline root at 5, the named destinations at 6
  // and the first entry at 7. With no entries, /First points to an object that does not exist, and
  // the result must be empty.
  auto objects = testing::minimal_objects(2, "/Outlines 5 0 R /Dests 6 0 R");
  objects.push_back("<< /Type /Outlines /First 7 0 R >>");
  objects.push_back("<< " + dests + " >>");
  for (const auto& e : entries) objects.push_back(e);
  auto loaded = load_document(testing::build_pdf(objects), std::nullopt);
  EXPECT_TRUE(loaded);
  std::string out;
  for (const auto& [page, list] : load_outline(loaded->document)) {
    for (const auto& e : list) out += fmt::format("{}:{}@{}/{} ", page, e.title, e.top, e.depth);
  }
  return out;
}

// Explicit destinations, a go-to action and a named one give the page and
// the height; a destination with no height or off the document, or a title
// longer than any line, gives nothing; an entry met again (a cycle) is read
// once.
TEST(StructureTree, OutlineEntriesGiveTheirPlaceAndDepth) {
  // The entries are objects 7 to 11. Object 8 is a child of 7, hence depth 2, and its /FitH gives
  // 500 as the height. Object 9 is found through /sec2, whose /XYZ has only a height. Object 10
  // uses /Fit, which has no height, and object 11 names page object 40, which is not in the file.
  // The links back to 7 must not list Intro twice.
  EXPECT_EQ(outline_text({"<< /Title (Intro) /Dest [3 0 R /XYZ 72 700 0] /First 8 0 R /Next 9 0 R >>",
                          "<< /Title <FEFF0041> /A << /S /GoTo /D [4 0 R /FitH 500] >> /Next 10 0 R >>",
                          "<< /Title (Named) /Dest /sec2 /Next 11 0 R >>",
                          "<< /Title (Whole) /Dest [3 0 R /Fit] /Next 7 0 R >>",
                          "<< /Title (Gone) /Dest [40 0 R /XYZ 0 10 0] /First 7 0 R >>"},
                         "/sec2 << /D [4 0 R /XYZ null 300.5 null] >>"),
            "1:Intro@700/1 2:A@500/2 2:Named@300.5/1 ");
  // The entry is its own child and its own neighbour, yet it is listed once, at depth 1.
  EXPECT_EQ(outline_text({"<< /Title (Loop) /Dest [3 0 R /XYZ 0 1 0] /First 7 0 R /Next 7 0 R >>"}),
            "1:Loop@1/1 ");
  EXPECT_EQ(outline_text({}), "");
  // The title is one byte over the limit, so the entry is dropped, not shortened.
  EXPECT_EQ(outline_text(
                {"<< /Title (" + std::string(kOutlineTitleBytes + 1, 'x') + ") /Dest [3 0 R /XYZ 0 1 0] >>"}),
            "");
}

}  // namespace
}  // namespace pagesift::structure_tree
