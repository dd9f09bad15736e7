/*
 * Checks how package relationships are located, parsed and followed: from a part name to the path
 * of its .rels part, from that XML to a map keyed by id, and from an id to the bytes of the target
 * part. Packages are zips built in memory by make_zip and opened with archive::open_package. The
 * fixture kRels feeds both the parsing and the following tests, so a changed row affects both.
 * Unusable references lead to an empty result, some with a warning, whereas an exceeded resource
 * limit comes back as an error.
 */
#include <gtest/gtest.h>

#include <string>

#include "../support/zip_builder.h"
#include "log_capture.h"
#include "package/relationships.h"

namespace folivex::package::relationships {
namespace {

using folivex::testing::make_zip;
using testing::LogCapture;

// LogCapture::has compares targets exactly, so this must equal the target that the warnings are
// logged under.
constexpr std::string_view kLogTarget = "folivex::package::relationships";

TEST(RelationshipsPath, SitsInRelsFolderBesideThePart) {
  // The folder _rels goes in before the last segment and .rels goes on the end. The empty part
  // name stands for the package itself and gives _rels/.rels.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"word/document.xml", "word/_rels/document.xml.rels"},
      {"document.xml", "_rels/document.xml.rels"},
      {"", "_rels/.rels"},
      {"ppt/slides/slide1.xml", "ppt/slides/_rels/slide1.xml.rels"},
  };
  for (const auto& [part, rels] : cases) EXPECT_EQ(relationships_part_path(part), rels);
}

TEST(ResolvePartPath, FollowsReferenceRulesAndRefusesEncodedEscapes) {
  struct Case {
    std::string_view base, target;
    std::string_view path;  // or the error text
    std::optional<std::string_view> fragment;
  };
  // A target is resolved against the folder of the base, and surplus ".." segments stop at the
  // package root, so ../../../x.xml becomes x.xml. A query is dropped, and a target with only a
  // query or a fragment refers to the base part. The fragment starts at the first #, so x%20y#z
  // decodes to "x y#z". Escapes are decoded per segment, and those that would yield ".." or a
  // slash or backslash are refused, since decoding them would change the path's structure.
  const Case cases[] = {
      {"word/document.xml", "media/image1.png", "word/media/image1.png", std::nullopt},
      {"word/document.xml", "../customXml/item1.xml", "customXml/item1.xml", std::nullopt},
      {"word/document.xml", "/word/styles.xml", "word/styles.xml", std::nullopt},
      {"word/document.xml", "../../../x.xml", "x.xml", std::nullopt},
      {"word/document.xml", "#_Toc123", "word/document.xml", "_Toc123"},
      {"word/document.xml", "a.xml?x=1#b", "word/a.xml", "b"},
      {"word/document.xml", "?q", "word/document.xml", std::nullopt},
      {"word/document.xml", "media/my%20image.png", "word/media/my image.png", std::nullopt},
      {"word/document.xml", "./media//image1.png", "word/media/image1.png", std::nullopt},
      {"word/document.xml", "a.xml#x%20y#z", "word/a.xml", "x y#z"},
      {"document.xml", "media/a.png", "media/a.png", std::nullopt},
      {"", "word/document.xml", "word/document.xml", std::nullopt},
      {"a%20b/doc.xml", "x.xml", "a%20b/x.xml", std::nullopt},  // base segments stay as they are
      {"word/document.xml", "media/%2e%2e/x.png",
       "malformed document: percent-encoded traversal in package reference segment %2e%2e", std::nullopt},
      {"word/document.xml", "media/a%2Fb.png",
       "malformed document: percent-encoded separator in package reference segment a%2Fb.png", std::nullopt},
      {"word/document.xml", "media/a%5cb.png",
       "malformed document: percent-encoded separator in package reference segment a%5cb.png", std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = resolve_part_path(c.base, c.target);
    if (!r) {
      // A refused reference has no path to compare, so the path column holds the error text. A row
      // that should resolve but fails is also caught here, because its path differs from any error
      // text.
      EXPECT_EQ(describe_error(r.error()), c.path) << c.target;
      continue;
    }
    EXPECT_EQ(r->path, c.path) << c.target;
    EXPECT_EQ(r->fragment, c.fragment) << c.target;
  }
}

TEST(PercentDecode, DecodesOnlyCompleteEscapes) {
  // An escape needs two hex digits of either case; otherwise the percent sign and what follows
  // stay as they are. The decoded bytes are then read as UTF-8: C3 A9 forms one character, while a
  // lone FF becomes U+FFFD.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"%41%4a%4A", "AJJ"}, {"100%", "100%"},     {"%4", "%4"},
      {"%zz%", "%zz%"},     {"%C3%A9", "\u00e9"}, {"%ff", "\xEF\xBF\xBD"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_decode(in), out) << in;
}

// Each row after the first probes one rule: the letter case and exact spelling of TargetMode, a
// missing Id or Target, a repeated Id, an encoded traversal, a foreign namespace, and nesting
// inside another element.
constexpr std::string_view kRels =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
  <Relationship Id="rId1" Type="http://purl.oclc.org/ooxml/officeDocument/relationships/styles" Target="styles.xml"/>
  <Relationship Id="rId2" Type="t" Target="https://example.com/" TargetMode="External"/>
  <Relationship Id="rId3" Type="t" Target="x" TargetMode="EXTERNAL"/>
  <Relationship Id="rId4" Type="t" Target="media/image1.png" TargetMode="Externals"/>
  <Relationship Type="t" Target="no-id.xml"/>
  <Relationship Id="rId5" Type="t"/>
  <Relationship Id="rId6" Target="first.xml"/>
  <Relationship Id="rId6" Target="media/missing.png"/>
  <Relationship Id="rId7" Target="media/%2e%2e/x.png"/>
  <x:Relationship xmlns:x="urn:other" Id="rId8" Target="other.xml"/>
  <Group><Relationship Id="rId9" Type="t" Target="nested.xml"/></Group>
</Relationships>)";

TEST(ReadRelationships, CollectsEntriesByIdWithLastOneWinning) {
  const std::string zip = make_zip({{"word/_rels/document.xml.rels", kRels},
                                    {"word/_rels/bad.xml.rels", "<Relationships"},
                                    {"word/media/image1.png", "PNG"}});
  auto package = archive::open_package(zip);
  ASSERT_TRUE(package);
  auto map = read_relationships(*package, "word/_rels/document.xml.rels");
  ASSERT_TRUE(map);
  // The strict purl.oclc.org type of rId1 is mapped to its transitional form. The row without an
  // Id, rId5 without a Target and rId8 from another namespace are left out. The later rId6
  // replaces the earlier one, and its missing Type reads as empty. The target of rId7 is kept
  // undecoded, since targets are resolved only when the part is read.
  const RelationshipMap expected = {
      {"rId1",
       {"styles.xml", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles", false}},
      {"rId2", {"https://example.com/", "t", true}},
      {"rId3", {"x", "t", true}},
      {"rId4", {"media/image1.png", "t", false}},
      {"rId6", {"media/missing.png", "", false}},
      {"rId7", {"media/%2e%2e/x.png", "", false}},
      {"rId9", {"nested.xml", "t", false}},
  };
  EXPECT_EQ(*map, expected);

  // Broken XML and an absent .rels part both count as having no relationships, not as a failure.
  for (std::string_view absent : {"word/_rels/bad.xml.rels", "_rels/.rels"}) {
    auto empty = read_relationships(*package, absent);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
  }
}

TEST(ReadRelatedPart, SkipsWhatCannotBeReadWithWarnings) {
  // This zip holds no word/media/missing.png, so the target of rId6 resolves to a path without a
  // part.
  const std::string zip =
      make_zip({{"word/_rels/document.xml.rels", kRels}, {"word/media/image1.png", "PNG"}});
  auto package = archive::open_package(zip);
  ASSERT_TRUE(package);
  auto map = read_relationships(*package, "word/_rels/document.xml.rels");
  ASSERT_TRUE(map);

  auto found = read_related_part(*package, *map, "word/document.xml", "rId4");
  // There are two levels to check: the outer one tells whether the read failed, the inner one
  // whether a part was found.
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->path, "word/media/image1.png");
  EXPECT_EQ(*(*found)->bytes, "PNG");

  struct Case {
    std::string_view id;
    std::optional<std::string_view> warning;
  };
  // An unknown id and an external target give nothing and log nothing. A target that is missing or
  // cannot be resolved also gives nothing but leaves a warning.
  const Case cases[] = {
      {"rId99", std::nullopt},
      {"rId2", std::nullopt},
      {"rId6", "relationship target word/media/missing.png is missing"},
      {"rId7",
       "skipping unresolvable relationship target media/%2e%2e/x.png: malformed document: "
       "percent-encoded traversal in package reference segment %2e%2e"},
  };
  for (const auto& c : cases) {
    // A new capture for each row keeps a warning from an earlier row from satisfying this one.
    LogCapture log;
    auto r = read_related_part(*package, *map, "word/document.xml", c.id);
    ASSERT_TRUE(r) << c.id;
    EXPECT_FALSE(*r) << c.id;
    if (c.warning) {
      EXPECT_TRUE(log.has(kLogTarget, *c.warning)) << c.id;
    } else {
      EXPECT_TRUE(log.records.empty()) << c.id;
    }
  }
}

TEST(ReadRelationships, ResourceLimitsEndTheRead) {
  std::string deep;
  // This nests 257 levels, one more than the 256 that the XML lookup test parses successfully.
  for (int i = 0; i < 257; ++i) deep += "<Relationships>";
  const std::string rels =
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Target="media/huge.bin"/></Relationships>)";
  std::string zip =
      make_zip({{"_rels/.rels", deep}, {"word/_rels/document.xml.rels", rels}, {"word/media/huge.bin", "x"}});
  // Index 2 is huge.bin, which really holds one byte. It now declares 128 MiB plus one byte, so
  // the refusal below rests on the declared size. The package still opens, and the limit applies
  // when the part is read.
  folivex::testing::patch_declared_size(zip, 2, 134217729);
  auto package = archive::open_package(zip);
  ASSERT_TRUE(package);

  auto map = read_relationships(*package, "_rels/.rels");
  ASSERT_FALSE(map);
  // Unlike a parse failure, which gives an empty map, an exceeded limit is passed on to the
  // caller.
  EXPECT_EQ(map.error().kind(), ImportErrorKind::ResourceLimit);

  auto doc_rels = read_relationships(*package, "word/_rels/document.xml.rels");
  ASSERT_TRUE(doc_rels);
  auto part = read_related_part(*package, *doc_rels, "word/document.xml", "rId1");
  ASSERT_FALSE(part);
  EXPECT_EQ(
      describe_error(part.error()),
      "resource limit exceeded (max_entry_bytes): word/media/huge.bin declares 134217729 decompressed bytes");
}

TEST(FindRelationshipByType, PicksSmallestInternalIdInByteOrder) {
  // Ids compare as bytes and not as numbers, so rId10 comes before rId2. The id rId1 would come
  // first but is external, and rId0 has another type. A prefix sorts before the longer id, so rId
  // beats rIdA.
  const RelationshipMap map = {
      {"rId2", {"b.xml", "t", false}},    {"rId10", {"a.xml", "t", false}},
      {"rId1", {"ext.xml", "t", true}},   {"rId0", {"other.xml", "u", false}},
      {"rId", {"short.xml", "v", false}}, {"rIdA", {"long.xml", "v", false}},
  };
  const auto* t = find_relationship_by_type(map, "t");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->first, "rId10");
  EXPECT_EQ(find_relationship_by_type(map, "v")->first, "rId");
  EXPECT_EQ(find_relationship_by_type(map, "none"), nullptr);
}

}  // namespace
}  // namespace folivex::package::relationships
