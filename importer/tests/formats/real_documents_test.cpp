// Documents that python-docx and LibreOffice wrote (tests/data/ooxml, made
// by make_fixtures.sh): converted end to end, and their Markdown read back
// with the project's own parser into the expected structure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "importer/importer.h"
#include "ooxml_fixture.h"

#ifdef OSTREL_HAVE_MARKDOWN_PARSER
#include "markdown_parser/markdown_parser.h"
#endif

namespace folivex::testing {
namespace {

std::filesystem::path data_path(const std::string& name) {
  return std::filesystem::path(OSTREL_IMPORTER_SOURCE_DIR) / "tests/data/ooxml" / name;
}

std::string convert_file(const std::string& name) {
  auto r = to_markdown(data_path(name));
  return r ? *r : "ERROR: " + describe_error(r.error());
}

// A Word 97 document under the .docx name is read by the Word 97 reader.
TEST(RealDocuments, LegacyBinaryNamedDocx) {
  EXPECT_EQ(convert_file("legacy-as-docx.docx"),
            "# Field Notes\n\nThe survey covered three sites.[^1] Results follow.[^2]\n\n## Steps\n\n"
            "1. Collect samples\n\n   1. Label each one\n   2. Store them cold\n\n2. Send to the lab\n\n"
            "| Site | Samples |\n| --- | --- |\n| Ridge | 12 |\n| Valley (closed) |  |\n\n"
            "[^1]: Sites were chosen at random.\n\n[^2]: Raw data is archived.\n");
}

TEST(RealDocuments, InsertedSymbolsOfAPythonDocxDocument) {
  // The Symbol font's codes by its encoding, another symbol font's as its private-use character.
  EXPECT_EQ(convert_file("symbols.docx"), "one \u03B2G at 160\u00B0C, \u00B12 and a mark \uF04A\n");
}

#ifdef OSTREL_HAVE_MARKDOWN_PARSER

// The block structure of parsed Markdown with the text of headings, items,
// cells and notes: (kind "text" children...).
std::string structure(const std::string& md) {
  mdp::ParserOptions opts;
  opts.strikethrough = true;
  opts.table = true;
  opts.footnotes = true;
  opts.dollar_math = true;
  mdp::NodeArena arena;
  const mdp::NodeId root = mdp::parse_markdown_document(arena, md, opts);
  std::string out;
  std::string text;
  auto flush = [&] {
    if (!text.empty()) out += " \"" + text + "\"";
    text.clear();
  };
  mdp::Traversal walk(arena, root);
  while (auto ev = walk.next()) {
    const auto [id, edge] = *ev;
    const mdp::Node& n = arena[id];
    using K = mdp::NodeKind;
    if (n.kind == K::Text || n.kind == K::CodeSpan) {
      if (edge == mdp::Edge::Enter) text += n.text();
      continue;
    }
    std::string name;
    switch (n.kind) {
      case K::Heading:
        name = "h" + std::to_string(n.heading().level);
        break;
      case K::List:
        name = n.list().list_type == mdp::ListType::Ordered ? "ol" : "ul";
        break;
      case K::Item:
        name = "li";
        break;
      case K::BlockQuote:
        name = "quote";
        break;
      case K::Table:
        name = "table";
        break;
      case K::TableRow:
        name = n.table_row().header ? "head" : "row";
        break;
      case K::TableCell:
        name = "cell";
        break;
      case K::FootnoteDefinition:
        name = "note";
        break;
      case K::Paragraph:
        name = "p";
        break;
      default:
        continue;
    }
    flush();
    if (edge == mdp::Edge::Enter) {
      out += (out.empty() ? "(" : " (") + name;
    } else {
      out += ")";
    }
  }
  return out;
}

TEST(RealDocuments, ParseBackIntoTheirStructure) {
  const std::pair<const char*, const char*> cases[] = {
      {"report.docx",
       "(h1 \"Quarterly Report\") (h1 \"Summary\") (p \"Sales grew strongly in the second quarter | see "
       "below.\")"
       " (h2 \"Findings\") (ul (li (p \"Revenue\") (ul (li (p \"Domestic\")) (li (p \"Export\")))) (li (p "
       "\"Costs\")))"
       " (ol (li (p \"Plan the launch\")) (li (p \"Hire staff\")) (li (p \"Open the office\")))"
       " (table (head (cell \"Region\") (cell \"Q1\") (cell \"Q2\")) (row (cell \"North\") (cell \"10\") "
       "(cell \"12\"))"
       " (row (cell \"South\") (cell \"n/a\") (cell)))"
       " (quote (p \"Numbers are estimates.\")) (p \"Details at the site\") (p \"A green dot\")"
       " (p \"base bold\") (p \"repeated bold\") (p \"bold switched off\")"},
      {"notes.docx",
       "(h1 \"Field Notes\") (p \"The survey covered three sites. Results follow.\") (h2 \"Steps\")"
       " (ol (li (p \"Collect samples\") (ol (li (p \"Label each one\")) (li (p \"Store them cold\"))))"
       " (li (p \"Send to the lab\")))"
       " (table (head (cell \"Site\") (cell \"Samples\")) (row (cell \"Ridge\") (cell \"12\"))"
       " (row (cell \"Valley (closed)\") (cell)))"
       " (note (p \"Sites were chosen at random.\")) (note (p \"Raw data is archived.\"))"},
      {"slides.pptx",
       "(p) (h2 \"Project Kickoff\") (ul (li (p \"Goals\") (ul (li (p \"Ship in May\")))) (li (p \"Risks\")))"
       " (quote (p \"Welcome everyone.\")) (h2 \"Budget\")"
       " (table (head (cell \"Item\") (cell \"Cost\")) (row (cell \"Servers\") (cell \"400\")))"
       " (h2 \"Questions\") (p \"Back to the start\")"},
      // pptxgenjs caches 0.1 + 0.2 as 0.30000000000000004; a chart shows it as a cell would.
      // The slide has no title placeholder: it still starts a section.
      {"pptxgenjs-chart.pptx",
       "(h2 \"Slide 1\") (p \"Harvest\") (p \"Tonnes\") (table (head (cell) (cell \"Apples\") (cell "
       "\"Pears\"))"
       " (row (cell \"Q1\") (cell \"0.3\") (cell \"2.4\")) (row (cell \"Q2\") (cell \"3.3\") (cell \"2.1\"))"
       " (row (cell \"Q3\") (cell \"4.35\") (cell \"1250\")))"},
      // Date categories are cached as day numbers under a date format code.
      {"pptxgenjs-date-chart.pptx",
       "(h2 \"Slide 1\") (p \"Visits\") (table (head (cell) (cell \"Visits\"))"
       " (row (cell \"2002-01-05\") (cell \"120\")) (row (cell \"2002-01-06\") (cell \"95\"))"
       " (row (cell \"2002-01-07\") (cell \"143\")))"},
  };
  for (const auto& [file, want] : cases) {
    const std::string md = convert_file(file);
    EXPECT_EQ(structure(md), want) << file << "\n" << md;
  }
}

// Documents of several producers that once came out with stray emphasis
// markers, split words, lists broken apart or lettered lists as bullets.
TEST(RealDocuments, OfficeProducersParseBack) {
  constexpr const char* kRuns =
      "(h1 \"Runs and lists\") (p \"This is all in an italic style.\") (p \"Bold around bold italic and "
      "back!\")"
      " (p \"Drop caps open this paragraph, which goes on for a while.\")"
      " (ol (li (p \"First step\")) (li (p \"Second step\") (p \"More about the second step, indented under "
      "it.\"))"
      " (li (p \"Third step\") (ol (li (p \"one choice\")) (li (p \"another choice\")))) (li (p \"Fourth "
      "step\")))"
      " (p \"After the list.\")";
  // Numbered paragraphs: "1." with "a." nested by indent, "i)" roman, and a
  // number that only ends a sentence before a tab.
  constexpr const char* kNumbered =
      " (ol (li (p \"Unpack the archive\") (ol (li (p \"into the office share\")) (li (p \"or a home "
      "folder\"))))"
      " (li (p \"Run make install\")) (li (p \"Start the tide clock\"))) (p \"In 2024. the slipway closed.\")"
      " (ol (li (p \"first appendix\")) (li (p \"second appendix\")))";
  const std::string kRtf =
      "(h1 \"Harbour Tools\") (p \"Command-line helpers for a marina office: berths, tides and the slipway "
      "diary.\")"
      " (h2 \"What is in the box\") (ul (li (p \"berth plans\")) (li (p \"tide tables with tide.py\")"
      " (ul (li (p \"spring tides\")) (li (p \"neap tides\")))) (li (p \"the slipway diary\")))"
      " (h2 \"Installing quickly\") (p \"\u2022 is the mark we use; a bullet then text mid-line stays "
      "text.\")" +
      std::string(kNumbered) + " (h3 \"Mixed heading\")";
  constexpr const char* kStrike =
      "(h1 \"Struck runs\") (p \"The older fee (\u00a34).\") (p \"removed and undone!\")"
      " (p \"Clause (1)repealed and Quote.\") (p \"Italic boldstruckbold end\")";
  constexpr const char* kParens =
      "(h1 \"Checklist\") (ol (li (p \"Open the hatch\") (ol (li (p \"check the seal\") (ol (li (p \"top "
      "edge\"))"
      " (li (p \"bottom edge\")))) (li (p \"oil the hinge\")))) (li (p \"Close it again\")))"
      " (p \"Enclosed letters keep their parentheses.\") (ul (li (p \"(a) first clause\")) (li (p \"(b) "
      "second clause\")))";
  const std::pair<const char*, std::string> cases[] = {
      {"data/office/runs.docx", kRuns},
      {"data/office/runs-libreoffice.docx", kRuns},
      // Strike stacked with emphasis inside words: where a delimiter could
      // not act the emphasis goes, never the text.
      {"data/office/strike.docx", kStrike},
      {"data/office/strike-libreoffice.odt", kStrike},
      {"data/office/strike-libreoffice.rtf", kStrike},
      {"data/office/roman.odt",
       "(h1 \"Articles\") (p \"The club rules, in order.\") (ol (li (p \"Membership\")) (li (p "
       "\"Subscriptions\")"
       " (ol (li (p \"yearly\")) (li (p \"for life\")))) (li (p \"Meetings\"))) (p \"Appendices "
       "follow.\")"
       " (ol (li (p \"Third appendix\")) (li (p \"Fourth appendix\")))"},
      // Numbers closed by ")" at every level; enclosed letters stay labels.
      {"data/office/parens.odt", kParens},
      {"data/office/parens.docx", kParens},
      {"data/office/parens.rtf", kParens},
      {"data/office/parens.doc", kParens},
      {"formats/rtf/data/pandoc-shape.rtf", kRtf},
      // LibreOffice keeps the bullets (as characters) but not the outline levels.
      {"formats/rtf/data/libreoffice-bullets.rtf",
       "(p \"Harbour Tools\") (p \"Command-line helpers for a marina office: berths, tides and the slipway "
       "diary.\")"
       " (p \"What is in the box\") (ul (li (p \"berth plans\")) (li (p \"tide tables with tide.py\")"
       " (ul (li (p \"spring tides\")) (li (p \"neap tides\")))) (li (p \"the slipway diary\")))"
       " (p \"Installing quickly\") (p \"\u2022 is the mark we use; a bullet then text mid-line stays "
       "text.\")" +
           std::string(kNumbered) + " (p \"Mixed heading\")"},
  };
  for (const auto& [file, want] : cases) {
    auto r = to_markdown(std::filesystem::path(OSTREL_IMPORTER_SOURCE_DIR) / "tests" / file);
    ASSERT_TRUE(r) << file << ": " << describe_error(r.error());
    EXPECT_EQ(structure(*r), want) << file << "\n" << *r;
    // Headings carry no emphasis that covers them whole.
    EXPECT_EQ(r->find("# **"), std::string::npos) << file;
  }
}

// A list whose first item is at its second level: Word and LibreOffice
// count the first-level item it skipped, so the next first-level item is 2.
TEST(RealDocuments, ListStartingAtItsSecondLevelCountsTheSkippedItem) {
  for (const char* file :
       {"data/office/list-starts-at-level-2.docx", "data/office/list-starts-at-level-2.doc"}) {
    auto r = to_markdown(std::filesystem::path(OSTREL_IMPORTER_SOURCE_DIR) / "tests" / file);
    ASSERT_TRUE(r) << file << ": " << describe_error(r.error());
    std::size_t at = 0;
    for (const char* label : {"1.1 Terminology", "1.2 Scope", "2 Styles", "2.1 Overall", "3 References"}) {
      const std::size_t found = r->find(label, at);
      ASSERT_NE(found, std::string::npos) << file << ": " << label << "\n" << *r;
      at = found;
    }
  }
}

// A "|" in a cell is escaped once, so the cell reads back with its text.
TEST(RealDocuments, PipeInATableCellReadsBack) {
  const std::string md = docx_markdown(docx_parts(
      "<w:tbl><w:tr><w:trPr><w:tblHeader/></w:trPr><w:tc><w:p><w:r><w:t>a|b</w:t></w:r></w:p></w:tc>"
      "<w:tc><w:p><w:r><w:t>c \\| d</w:t></w:r></w:p></w:tc></w:tr>"
      "<w:tr><w:tc><w:p><w:r><w:t>1</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>|</w:t></w:r></w:p></w:tc>"
      "</w:tr></w:tbl>"));
  EXPECT_EQ(structure(md), "(table (head (cell \"a|b\") (cell \"c \\| d\")) (row (cell \"1\") (cell \"|\")))")
      << md;
}

// A cell's paragraphs are written as one line: a lone "*" in each of two
// must not pair into emphasis, and the cell reads back with the document's
// text (intraword "_" needs no escape).
TEST(RealDocuments, CellParagraphsReadBackWithTheirAsterisks) {
  for (const char* file : {"cell-paragraphs.docx", "cell-paragraphs.rtf"}) {
    const std::string md = convert_file(file);
    EXPECT_EQ(structure(md),
              "(table (head (cell \"Item\") (cell \"Dose\")) (row (cell \"prescription\") (cell \"6g*20 "
              "bags3mg*100 tabletssnake_case andmore_words\")))")
        << file << "\n"
        << md;
    EXPECT_NE(md.find("snake_case and<br>more_words"), std::string::npos) << file;
  }
}

// The styles of report.docx repeat bold on a derived style and switch it
// off on another; Word (and LibreOffice opening the file) shows the first
// bold and the second not.
TEST(RealDocuments, InheritedBoldFollowsTheMostDerivedStyle) {
  const std::string md = convert_file("report.docx");
  EXPECT_NE(md.find("**base bold**"), std::string::npos);
  EXPECT_NE(md.find("**repeated bold**"), std::string::npos);
  EXPECT_NE(md.find("\nbold switched off\n"), std::string::npos);
  EXPECT_NE(md.find("[the site](https://example.com/report)"), std::string::npos);
  EXPECT_NE(md.find("![A green dot](word/media/image1.png)"), std::string::npos);
}

#endif

}  // namespace
}  // namespace folivex::testing
