// Everyday documents through the whole road, read back with our own Markdown
// parser: headings with their levels, list items with their depth, table
// cells and code blocks that close.
#include <gtest/gtest.h>

#include <markdown_parser/markdown_parser.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "pagesift/analyser.h"
#include "support/layout_items.h"
#include "support/pdf_builder.h"

namespace pagesift::markdown {
namespace {

struct Structure {
  std::vector<std::pair<int, std::string>> headings;
  std::vector<std::pair<int, std::string>> items;  // depth from 0, text
  std::vector<std::vector<std::vector<std::string>>> tables;
  std::vector<std::string> paragraphs;
  std::vector<std::string> code;
  std::size_t unclosed_fences = 0;
};

Structure read_back(const std::string& md) {
  mdp::NodeArena arena;
  mdp::ParserOptions options;
  options.table = true;
  const mdp::NodeId doc = mdp::parse_markdown_document(arena, md, options);
  Structure s;
  std::vector<std::pair<mdp::NodeId, int>> stack{{doc, -1}};  // node, list depth
  while (!stack.empty()) {
    const auto [n, depth] = stack.back();
    stack.pop_back();
    const auto& node = arena[n];
    int inner = depth;
    switch (node.kind) {
      case mdp::NodeKind::Heading:
        s.headings.emplace_back(node.heading().level, testing::inline_text(arena, n));
        break;
      case mdp::NodeKind::List:
        inner = depth + 1;
        break;
      case mdp::NodeKind::Paragraph: {
        const std::string t = testing::inline_text(arena, n);
        if (arena[node.parent].kind == mdp::NodeKind::Item) {
          s.items.emplace_back(depth, t);
        } else {
          s.paragraphs.push_back(t);
        }
        break;
      }
      case mdp::NodeKind::CodeBlock:
        s.code.push_back(node.code_block().literal);
        if (node.code_block().fenced && !node.code_block().closed) ++s.unclosed_fences;
        break;
      case mdp::NodeKind::Table: {
        auto& t = s.tables.emplace_back();
        for (mdp::NodeId r = node.first_child; r != mdp::kNoNode; r = arena[r].next_sibling) {
          auto& row = t.emplace_back();
          for (mdp::NodeId c = arena[r].first_child; c != mdp::kNoNode; c = arena[c].next_sibling)
            row.push_back(testing::inline_text(arena, c));
        }
        continue;
      }
      default:
        break;
    }
    std::vector<mdp::NodeId> kids;
    for (mdp::NodeId c = node.first_child; c != mdp::kNoNode; c = arena[c].next_sibling) kids.push_back(c);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.emplace_back(*it, inner);
  }
  return s;
}

std::string convert_print(const std::string& name) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture(name)));
  if (!r || !r->markdown) return {};
  return *r->markdown;
}

std::string convert(const std::string& name) { return convert_print("structure/" + name); }

bool has(const std::vector<std::string>& v, std::string_view part) {
  return std::any_of(v.begin(), v.end(),
                     [&](const std::string& s) { return s.find(part) != std::string::npos; });
}

// A Writer document with a title, three heading levels, "–" sub-bullets and
// code, exported without and with tags.
TEST(StructureFixtures, WriterHeadingsListsAndCode) {
  for (const char* name : {"lo_structure.pdf", "lo_structure_tagged.pdf"}) {
    const std::string md = convert(name);
    const Structure s = read_back(md);
    auto level_of = [&](std::string_view text) {
      for (const auto& [l, t] : s.headings)
        if (t == text) return l;
      return 0;
    };
    const int title = level_of("Moving House Guide");
    const int h1 = level_of("1. Planning the Move");
    const int h2 = level_of("Overview");
    const int h3 = level_of("Before the Day");
    EXPECT_GT(title, 0) << name << "\n" << md;
    EXPECT_GT(h1, 0) << name;
    EXPECT_GT(h2, h1) << name;
    EXPECT_GT(h3, h2) << name;
    EXPECT_EQ(level_of("Costs"), h2) << name;
    EXPECT_EQ(level_of("Booking Online"), h2) << name;

    const std::vector<std::pair<int, std::string>> items = {{0, "Two weeks before the move"},
                                                            {1, "Clear out the loft"},
                                                            {1, "Label every box by room"},
                                                            {0, "One week before the move"},
                                                            {1, "Confirm the van"},
                                                            {1, "Pack the kitchen last"},
                                                            {0, "On the day"}};
    EXPECT_EQ(s.items, items) << name << "\n" << md;

    // Prose after a code span stays prose; the shell line with its address
    // and the highlighted imports are code, one line each.
    EXPECT_TRUE(has(s.paragraphs, "creates a booking and returns its number to the caller.")) << name << md;
    EXPECT_TRUE(has(s.code, "curl -s https://api.example.com/v2/shipments/42 \\\n")) << name << md;
    EXPECT_TRUE(has(s.code, "import hashlib\nimport hmac\n")) << name << md;
    EXPECT_EQ(s.unclosed_fences, 0u) << name;

    // Ruled under its header only, with wrapped descriptions and
    // right-aligned amounts.
    ASSERT_FALSE(s.tables.empty()) << name << "\n" << md;
    const std::vector<std::vector<std::string>> charges = {
        {"Item", "Description", "Amount"},
        {"Packing boxes", "Forty double-walled boxes with tape and labels for every room", "120.00"},
        {"Van hire", "One day with a driver and fuel for up to one hundred kilometres", "1,450.50"},
        {"Cleaning", "End-of-tenancy cleaning of the old flat", "310.00"},
        {"Storage", "Four weeks in a dry unit near the new address, insured", "95.25"}};
    EXPECT_EQ(s.tables[0], charges) << name;

    // The inventory runs from the foot of page 3 over page 4, its header
    // repeated there (outside the tagged table): one table of 48 rows.
    ASSERT_EQ(s.tables.size(), 2u) << name;
    ASSERT_EQ(s.tables[1].size(), 49u) << name;
    EXPECT_EQ(s.tables[1][0], (std::vector<std::string>{"Room", "Shelf", "Boxes"})) << name;
    EXPECT_EQ(s.tables[1][48], (std::vector<std::string>{"Room 48", "Shelf 48", "12"})) << name;
    EXPECT_FALSE(has(s.paragraphs, "Room Shelf Boxes")) << name;
  }
}

// Minutes in Word's default styles, exported by Writer: a title above bold
// headings a little larger than the body, a third level in the body's size
// in a sans face of its own, and the letter's closing lines left as text.
TEST(StructureFixtures, WordStylesMinutes) {
  const std::string md = convert("docx_minutes.pdf");
  const Structure s = read_back(md);
  // The title style's rule across the column is a border, no underline.
  const std::vector<std::pair<int, std::string>> want = {
      {1, "Annual Meeting"}, {2, "1. Minutes of the Previous Meeting"}, {3, "Overview"}, {4, "Details"}};
  EXPECT_EQ(s.headings, want) << md;
  EXPECT_EQ(md.find("<u>"), std::string::npos) << md;
  const std::vector<std::pair<int, std::string>> items = {{0, "Budget approved"},
                                                          {1, "Sub point for budget approved"},
                                                          {0, "New members welcomed"},
                                                          {1, "Sub point for new members welcomed"}};
  EXPECT_EQ(s.items, items) << md;
  EXPECT_TRUE(has(s.paragraphs, "1 March 2027 All times are UTC. Yours sincerely,")) << md;
}

// A "Light List" table (one rule under its header, a wrapped first cell)
// right after a heading, a paragraph and bullets: the table holds its own
// rows only, the text above keeps its headings and items.
TEST(StructureFixtures, WordTableUnderListAndProse) {
  const std::string md = convert("docx_checklist.pdf");
  const Structure s = read_back(md);
  const std::vector<std::pair<int, std::string>> headings = {
      {1, "Moving house checklist"}, {2, "Overview"}, {3, "Two weeks before"}, {3, "Costs"}};
  EXPECT_EQ(s.headings, headings) << md;
  const std::vector<std::pair<int, std::string>> items = {
      {0, "Clear out the attic"}, {1, "Give away old books"}, {0, "Label the boxes"}};
  EXPECT_EQ(s.items, items) << md;
  EXPECT_TRUE(has(s.paragraphs, "This list helps you plan a move.")) << md;
  ASSERT_EQ(s.tables.size(), 1u) << md;
  const std::vector<std::vector<std::string>> costs = {
      {"Item", "Supplier", "Price"},
      {"Van hire for the whole weekend including insurance", "Rent-a-van", "240.00"},
      {"Boxes", "Paper Co", "35.50"},
      {"Cleaning", "Shiny Ltd", "120.00"}};
  EXPECT_EQ(s.tables[0], costs) << md;
}

// A page printed by Chromium: heading levels from sizes, a table ruled under
// its header, and a shell block after the paragraph that introduces it.
TEST(StructureFixtures, BrowserPrintedPage) {
  const std::string md = convert("chromium_release_notes.pdf");
  const Structure s = read_back(md);
  const std::vector<std::pair<int, std::string>> headings = {
      {1, "Release Notes"}, {2, "New Features"}, {3, "Limits"}, {2, "Upgrading"}};
  EXPECT_EQ(s.headings, headings) << md;
  ASSERT_EQ(s.tables.size(), 1u) << md;
  EXPECT_EQ(s.tables[0].back(), (std::vector<std::string>{"Business", "Unlimited users", "250,000"}));
  // The first command fills the box to within the next word, as the first
  // part of a wrapped line does: the two read as one line of the block.
  EXPECT_TRUE(has(s.code,
                  "curl -sL https://downloads.example.com/client/latest.tar.gz -o client.tar.gz tar xzf "
                  "client.tar.gz\n"))
      << md;
  EXPECT_TRUE(has(s.paragraphs, "Then restart the service.")) << md;
  EXPECT_EQ(s.unclosed_fences, 0u);
  const std::vector<std::pair<int, std::string>> items = {{0, "Uploads resume after a lost connection"},
                                                          {1, "Parts already sent are kept"},
                                                          {1, "Progress is shown per file"},
                                                          {0, "Exports can be written as CSV"}};
  EXPECT_EQ(s.items, items) << md;
}

// An answer sheet: bold labels above empty answer boxes and labels beside
// them are no headings and stand apart from the text, while a bold heading
// over a sentence stays one.
TEST(StructureFixtures, AnswerSheetLabelsAreNoHeadings) {
  const std::string md = convert("answer_sheet.pdf");
  const Structure s = read_back(md);
  const std::vector<std::pair<int, std::string>> headings = {{1, "Geography Test: Answer Sheet"},
                                                             {2, "Part A"}};
  EXPECT_EQ(s.headings, headings) << md;
  for (const char* label :
       {"Name", "Candidate number", "Capital of Peru", "Longest river", "Highest mountain"})
    EXPECT_NE(std::find(s.paragraphs.begin(), s.paragraphs.end(), label), s.paragraphs.end()) << label << md;
  EXPECT_TRUE(has(s.paragraphs, "crossed-out answers are not read.")) << md;
  EXPECT_FALSE(has(s.paragraphs, "read. Name")) << md;
}

// Chromium draws bullets as shapes: discs, rings one level down, squares
// below that and for the square style. Numbers stay text.
TEST(StructureFixtures, BrowserPrintedListsWithDrawnBullets) {
  const std::string md = convert("chromium_lists.pdf");
  const Structure s = read_back(md);
  const std::vector<std::pair<int, std::string>> items = {
      {0, "Kitchen things"},    {0, "Books and papers"}, {1, "Letters"},         {1, "Photo albums"},
      {2, "Loose prints"},      {0, "Clothes"},          {0, "Label the boxes"}, {0, "Seal the boxes"},
      {0, "Square marker one"}, {0, "Square marker two"}};
  EXPECT_EQ(s.items, items) << md;
  EXPECT_NE(md.find("1. Label the boxes\n2. Seal the boxes\n"), std::string::npos) << md;
  const std::vector<std::string> paragraphs = {"Pack the things below in the order given.",
                                               "Everything else goes in the car."};
  EXPECT_EQ(s.paragraphs, paragraphs) << md;
}

// Other producers' structure (make_producers.py).

// A title wrapped over three lines by Writer is one heading above the
// document's two sections.
TEST(StructureFixtures, TitleWrappedOverThreeLines) {
  const std::string md = convert("lo_wrapped_title.pdf");
  const Structure s = read_back(md);
  const std::vector<std::pair<int, std::string>> want = {
      {1, "A Practical Guide to Moving a Whole Household from One City to Another"},
      {2, "Before the Move"},
      {2, "On the Day"}};
  EXPECT_EQ(s.headings, want) << md;
}

// Without spaces, with U+2212 as "-": the drivers set the same options
// with other dashes and word gaps.
std::string squeezed(std::string_view t) {
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t.compare(i, 3, "\u2212") == 0) {
      out += '-';
      i += 2;
    } else if (t[i] != ' ') {
      out += t[i];
    }
  }
  return out;
}

// Man pages of this machine through groff's PDF driver and through
// PostScript and ps2pdf: every tagged paragraph (a bold option, its
// description indented) is a block of its own, options are no headings,
// bold ends with the option, and the footer repeated on every page goes.
TEST(StructureFixtures, ManPagesTaggedParagraphs) {
  struct Case {
    const char* name;
    std::vector<std::string> headings;
    std::vector<std::string> options;
    const char* footer;
  };
  const std::vector<std::string> ls_headings = {
      "NAME", "SYNOPSIS", "DESCRIPTION", "Exit status:", "AUTHOR", "REPORTING BUGS", "COPYRIGHT", "SEE ALSO"};
  const std::vector<std::string> ls_options = {
      "-a,--all", "-A,--almost-all", "--author", "-b,--escape", "-c",       "-C", "-d,--directory",
      "-l",       "-r,--reverse",    "-1",       "--help",      "--version"};
  const std::vector<Case> cases = {
      {"man_ls_pdf.pdf", ls_headings, ls_options, "GNU coreutils 9.1"},
      {"man_ls_ps.pdf", ls_headings, ls_options, "GNU coreutils 9.1"},
      {"man_grep_pdf.pdf",
       {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "Generic Program Information", "Pattern Syntax",
        "Matching Control", "General Output Control", "Output Line Prefix Control", "Context Line Control",
        "File and Directory Selection"},
       {"--help", "-V,--version", "-E,--extended-regexp", "-F,--fixed-strings", "-i,--ignore-case",
        "-v,--invert-match", "-c,--count"},
       "GNU grep 3.8"},
      // Tags without a dash (environment variables) set in the text's
      // column are no headings either.
      {"man_tar_pdf.pdf",
       {"Output stream selection"},
       {"--overwrite", "--overwrite-dir", "-O,--to-stdout", "TAR_FILETYPE", "TAR_MODE", "TAR_FILENAME"},
       ""},
      // Pages of nothing but such tags: git(1) indents its descriptions by
      // only two body sizes, one tag stands at a page's foot; man(1)'s
      // environment page has no running text in the tags' column.
      {"man_git_pdf.pdf",
       {"IDENTIFIER TERMINOLOGY", "SYMBOLIC IDENTIFIERS", "FILE/DIRECTORY STRUCTURE", "TERMINOLOGY",
        "ENVIRONMENT VARIABLES", "The Git Repository", "Git Commits", "Git Diffs"},
       {"GIT_INDEX_FILE", "GIT_INDEX_VERSION", "GIT_OBJECT_DIRECTORY", "GIT_DISCOVERY_ACROSS_FILESYSTEM",
        "GIT_COMMON_DIR", "GIT_DEFAULT_HASH"},
       ""},
      {"man_man_ps.pdf",
       {"NAME", "SYNOPSIS", "DESCRIPTION", "EXAMPLES", "Getting help", "EXIT STATUS", "ENVIRONMENT"},
       {"MANPATH", "MANROFFOPT", "MANROFFSEQ", "MANSECT"},
       ""},
      // A bold example command under a section heading in a larger size is
      // no part of the heading.
      {"man_xargs_ps.pdf",
       {"EXAMPLES", "EXIT STATUS"},
       {"find/tmp-namecore-typef-print|xargs/bin/rm-f", "Findfilesnamedcore"},
       ""},
      // Bold example commands set in from the text under their subsection
      // headings are no headings.
      {"man_find_pdf.pdf",
       {"EXAMPLES", "Simple ‘find|xargs‘ approach", "Safer ‘find -print0 | xargs -0‘ approach",
        "Processing arbitrary starting points", "Executing a command for each file",
        "Traversing the filesystem just once - for 2 different actions"},
       {"$find/tmp-namecore-typef-print|xargs/bin/rm-f", "Notethatthiswillwork",
        "$find/tmp-namecore-typef-print0|xargs-0/bin/rm-f",
        "$proggy|find-files0-from--maxdepth0-typef-empty"},
       ""}};
  for (const auto& c : cases) {
    const std::string md = convert(c.name);
    const Structure s = read_back(md);
    std::vector<std::string> headings;
    for (const auto& [level, text] : s.headings) headings.push_back(text);
    EXPECT_EQ(headings, c.headings) << c.name << "\n" << md;
    if (*c.footer) {
      EXPECT_EQ(md.find(c.footer), std::string::npos) << c.name;
    }
    for (std::size_t k = 0; k < c.options.size(); ++k) {
      const std::string& opt = c.options[k];
      const auto starts = [&](const std::string& p) {
        const std::string q = squeezed(p);
        return q.starts_with(opt) && (q.size() == opt.size() || q[opt.size()] != '-');
      };
      const auto it = std::find_if(s.paragraphs.begin(), s.paragraphs.end(), starts);
      ASSERT_NE(it, s.paragraphs.end()) << c.name << ": " << opt << "\n" << md;
      if (k + 1 < c.options.size() && c.options[k + 1].size() > 3) {
        EXPECT_EQ(squeezed(*it).find(c.options[k + 1]), std::string::npos) << c.name << ": " << *it;
      }
    }
  }
  const std::string ps = convert("man_ls_ps.pdf");
  EXPECT_NE(ps.find("**\u2212cftuvSUX** nor **\u2212\u2212sort** is specified."), std::string::npos) << ps;
}

// groff -ms numbered headings are bold in the body's size: their section
// numbers give the levels, under the title.
TEST(StructureFixtures, GroffNumberedHeadings) {
  const std::string md = convert("groff_ms.pdf");
  const Structure s = read_back(md);
  const std::vector<std::pair<int, std::string>> want = {
      {1, "Notes on a Small Parser"}, {2, "1. Introduction"}, {3, "1.1. Scope"},
      {4, "1.1.1. Limits"},           {2, "2. Design"},       {3, "2.1. Errors"}};
  EXPECT_EQ(s.headings, want) << md;
  EXPECT_TRUE(has(s.paragraphs, "The design keeps one position and never looks back.")) << md;
}

// Printed <pre> blocks are code, never a table, also with aligned trailing
// comments, and the paragraph between two of them stays between them.
TEST(StructureFixtures, PrintedCodeIsNoTable) {
  const std::string agent =
      "const x = 1\nconst mockAgent = new MockAgent()   # first value\n"
      "setGlobalDispatcher(mockAgent)      # every request\n";
  const std::string pool =
      "const pool = mockAgent.get('http://localhost')\npool.intercept({ path: '/users' }) # the path\n"
      "    .reply(200, { id: 1 })         # the answer\n";
  const std::string parser = "int parse_header(const char *p, size_t n)   /* entry point */\n{\n";
  struct Case {
    const char* name;
    std::vector<std::string> code;  // leading part of each block
    std::vector<std::string> paragraphs;
  };
  const std::vector<Case> cases = {{"chromium_pre.pdf",
                                    {agent, pool},
                                    {"Create the agent once, before the first request is sent:",
                                     "Then tell it which calls to expect and what each one answers.",
                                     "Requests that match no interceptor fail with an error."}},
                                   {"wkhtml_pre.pdf",
                                    {agent, pool},
                                    {"Create the agent once, before the first request is sent:",
                                     "Then tell it which calls to expect and what each one answers.",
                                     "Requests that match no interceptor fail with an error."}},
                                   {"wkhtml_comments.pdf",
                                    {parser},
                                    {"The parser reads one header line and counts its fields.",
                                     "It never reads past the first line break."}},
                                   {"enscript_comments.pdf", {parser}, {}}};
  for (const auto& c : cases) {
    const std::string md = convert(c.name);
    const Structure s = read_back(md);
    EXPECT_TRUE(s.tables.empty()) << c.name << "\n" << md;
    ASSERT_EQ(s.code.size(), c.code.size()) << c.name << "\n" << md;
    for (std::size_t k = 0; k < c.code.size(); ++k)
      EXPECT_TRUE(s.code[k].starts_with(c.code[k])) << c.name << "\n" << s.code[k];
    EXPECT_EQ(s.paragraphs, c.paragraphs) << c.name << "\n" << md;
    EXPECT_EQ(s.unclosed_fences, 0u) << c.name;
  }
  // The text between the two blocks is read between them.
  const std::string md = convert("wkhtml_pre.pdf");
  const auto first = md.find("# every request"), between = md.find("Then tell it"),
             second = md.find("const pool");
  EXPECT_LT(first, between) << md;
  EXPECT_LT(between, second) << md;
}

// A font specimen drawn with cairo: each glyph grid is a table of its own
// under its heading; the title and the headings stay text, in place.
TEST(StructureFixtures, SpecimenHeadingsStayBetweenTables) {
  const std::string md = convert("cairo_specimen.pdf");
  const Structure s = read_back(md);
  const std::vector<std::pair<int, std::string>> headings = {
      {1, "DejaVu Sans Specimen"}, {2, "Uppercase"}, {2, "Lowercase"}, {2, "Digits and Signs"}};
  EXPECT_EQ(s.headings, headings) << md;
  ASSERT_EQ(s.tables.size(), 3u) << md;
  EXPECT_EQ(s.tables[0][0], (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H"})) << md;
  EXPECT_EQ(s.tables[1][0], (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h"})) << md;
  EXPECT_EQ(s.tables[2][0], (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7"})) << md;
  EXPECT_LT(md.find("## Uppercase"), md.find("|A|")) << md;
  EXPECT_LT(md.find("|A|"), md.find("## Lowercase")) << md;
  EXPECT_LT(md.find("## Lowercase"), md.find("|a|")) << md;
  EXPECT_LT(md.find("|a|"), md.find("## Digits and Signs")) << md;
  EXPECT_LT(md.find("## Digits and Signs"), md.find("|0|")) << md;
}

// The same short TeX list through pdfTeX, XeTeX, dvipdfmx and dvips (with
// cm-super outlines and with bitmap fonts): the bullet, whatever font draws
// it, marks the item and opens no emphasis.
TEST(StructureFixtures, TexBulletsWhateverTheirFont) {
  const std::vector<std::pair<int, std::string>> headings = {{1, "1 Maintenance"}, {1, "2 Records"}};
  const std::vector<std::pair<int, std::string>> items = {
      {0, "We explain an algorithm that schedules the pumps against the tide."},
      {0, "Inspect the float switch and clean the sensor."},
      {0, "Replace the timer battery once a year, in spring."},
      {0, "Daily: water level and pump hours."},
      {0, "Weekly: the alarm test and its result."}};
  for (const char* name :
       {"tex_list_pdftex.pdf", "tex_list_pdftex_pk.pdf", "tex_list_xetex.pdf", "tex_list_dvipdfmx.pdf",
        "tex_list_dvips.pdf", "tex_list_dvips_pk.pdf", "pdfpages_scaled.pdf"}) {
    const std::string md = convert(std::string("producers2/") + name);
    const Structure s = read_back(md);
    EXPECT_EQ(s.headings, headings) << name << "\n" << md;
    EXPECT_EQ(s.items, items) << name << "\n" << md;
    EXPECT_EQ(md.find("**\u2022"), std::string::npos) << name;
    EXPECT_EQ(md.find("- ** "), std::string::npos) << name << "\n" << md;
    EXPECT_TRUE(has(s.paragraphs, "Check the pumps every week and write down what you find.")) << name;
    // The bold lead words, whether the producer flags the font bold or
    // only names it "CMBX10".
    EXPECT_NE(md.find("- **Inspect** the float"), std::string::npos) << name << "\n" << md;
    EXPECT_NE(md.find("- **Daily:** water"), std::string::npos) << name << "\n" << md;
  }
  // Beamer's triangles are bullets too.
  const std::string md = convert("producers2/beamer_itemize.pdf");
  const Structure s = read_back(md);
  const std::vector<std::pair<int, std::string>> slide = {
      {0, "Use the manual override only when the level sensor fails."},
      {0, "Keep the inlet grid free of leaves and branches."},
      {0, "Label every valve with the pump it feeds."}};
  EXPECT_EQ(s.items, slide) << md;
  EXPECT_EQ(md.find("\u25B6"), std::string::npos) << md;
}

// asciidoctor-pdf's listing in its M+ monospace face: one code block whose
// indented "- id:" lines stay in it, and the paragraph after it kept.
TEST(StructureFixtures, AsciidoctorListing) {
  const std::string md = convert("producers2/asciidoctor_code.pdf");
  const Structure s = read_back(md);
  ASSERT_EQ(s.code.size(), 1u) << md;
  EXPECT_NE(s.code[0].find("pumps:\n"), std::string::npos) << md;
  EXPECT_NE(s.code[0].find("- id: 2\n"), std::string::npos) << md;
  EXPECT_NE(s.code[0].find("start_level: 1.45\n"), std::string::npos) << md;
  EXPECT_TRUE(s.items.empty()) << md;
  EXPECT_TRUE(has(s.paragraphs, "Restart the controller after each change.")) << md;
  EXPECT_EQ(s.unclosed_fences, 0u);
}

// An English sentence with an Arabic phrase (XeLaTeX with polyglossia, and
// LibreOffice) reads in logical order; the Arabic line alone stays as it was.
TEST(StructureFixtures, MixedArabicAndEnglishLine) {
  for (const char* name : {"xetex_mixed_arabic.pdf", "lo_mixed_arabic.pdf"}) {
    const std::string md = convert(std::string("producers2/") + name);
    EXPECT_NE(md.find("The station is called \u0645\u062D\u0637\u0629 \u0627\u0644\u0636\u062E in the local "
                      "records."),
              std::string::npos)
        << name << "\n"
        << md;
    EXPECT_NE(md.find("\u0645\u062D\u0637\u0629 \u0627\u0644\u0636\u062E "
                      "\u0627\u0644\u0634\u0645\u0627\u0644\u064A\u0629"),
              std::string::npos)
        << name << "\n"
        << md;
    // The Arabic line's own font is the one that has its letters, no heading style.
    EXPECT_EQ(md.find('#'), std::string::npos) << name << "\n" << md;
  }
}

// An IEEEtran conference page (pdfLaTeX and XeLaTeX) with a table float at
// the top of the right column: centred numbered section titles are
// headings, the author's byline is not, the bold abstract is one
// paragraph, and the float is read where the right column begins, after
// section III.
TEST(StructureFixtures, TwoColumnPaperWithFloat) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> papers = {
      {"ieee_paper_pdftex.pdf",
       {"I. INTRODUCTION", "II. RELATED WORK", "III. METHOD", "IV. EVALUATION", "V. DISCUSSION",
        "VI. CONCLUSION"}},
      {"ieee_paper_xetex.pdf",
       {"I. Introduction", "II. Related Work", "III. Method", "IV. Evaluation", "V. Discussion",
        "VI. Conclusion"}}};
  for (const auto& [name, sections] : papers) {
    const std::string md = convert("producers2/" + name);
    const Structure s = read_back(md);
    std::vector<std::string> numbered;
    for (const auto& [level, text] : s.headings)
      if (text.find(". ") != std::string::npos && text[0] != 'A') numbered.push_back(text);
    EXPECT_EQ(numbered, sections) << name << "\n" << md;
    // The byline under the title is a name, not a lettered section.
    EXPECT_EQ(s.headings[1].second, sections[0]) << name << "\n" << md;
    EXPECT_TRUE(has(s.paragraphs, "A. Author")) << name;
    EXPECT_TRUE(has(s.paragraphs,
                    "Abstract\u2014We present a method that schedules coastal drainage pumps against "
                    "the tide. The schedule keeps a buffer in the basin, lowers the energy used at "
                    "high water and meets the level limits on every day of the test season."))
        << name << "\n"
        << md;
    const std::vector<std::pair<int, std::string>> items = {
        {0, "We explain an algorithm that follows the tide."}, {0, "We keep a buffer in the basin."}};
    EXPECT_EQ(s.items, items) << name;
    ASSERT_EQ(s.tables.size(), 1u) << name;
    EXPECT_EQ(s.tables[0].back(), (std::vector<std::string>{"South", "95", "240"})) << name;
    // Paragraph order: each section's text under its heading, the float
    // between section III and the list that opens the right column.
    const std::size_t method = md.find(sections[2]), table = md.find("|Pump|"),
                      list = md.find("We explain an algorithm"), evaluation = md.find(sections[3]);
    EXPECT_LT(md.find("Earlier schedules follow fixed timers."), method) << name;
    EXPECT_LT(method, md.find("The method for scheduling uses the tide table.")) << name;
    EXPECT_LT(md.find("The method for scheduling uses the tide table."), table) << name;
    // XeLaTeX breaks the column mid-sentence above the float: the sentence
    // is joined across it and the float follows its paragraph.
    EXPECT_TRUE(has(s.paragraphs, "Praesent euismod nunc eu purus. Donec bibendum quam in tellus."))
        << name << "\n"
        << md;
    EXPECT_LT(md.find("Vestibulum pellentesque felis eu massa."), table) << name;
    EXPECT_LT(table, list) << name;
    EXPECT_LT(list, evaluation) << name;
    EXPECT_LT(evaluation, md.find("We ran the schedule for one season.")) << name;
    EXPECT_LT(md.find(sections[4]), md.find(sections[5])) << name;
  }
}

// A table float that cuts a sentence, at the top of the next page or of
// the right column: the sentence goes on across it, hyphenated word and
// all, and the float follows the paragraph.
TEST(StructureFixtures, FloatCutsASentence) {
  const std::pair<const char*, const char*> cases[] = {
      {"float_page_pdftex.pdf", "eleifend at, accumsan nec, suscipit a, ipsum."},
      {"float_page_xetex.pdf", "eleifend at, accumsan nec, suscipit a, ipsum."},
      {"float_columns_pdftex.pdf", "cursus luctus mauris. Nulla malesuada porttitor diam."},
      {"float_columns_dvipdfmx.pdf", "cursus luctus mauris. Nulla malesuada porttitor diam."}};
  for (const auto& [name, joined] : cases) {
    const std::string md = convert(std::string("producers2/") + name);
    const Structure s = read_back(md);
    EXPECT_TRUE(has(s.paragraphs, joined)) << name << "\n" << md;
    for (const auto& p : s.paragraphs) EXPECT_FALSE(p[0] >= 'a' && p[0] <= 'z') << name << ": " << p;
    ASSERT_EQ(s.tables.size(), 1u) << name;
    EXPECT_EQ(s.tables[0].back(), (std::vector<std::string>{"Autumn", "1.1", "2.2"})) << name;
    const auto cut = std::find_if(s.paragraphs.begin(), s.paragraphs.end(),
                                  [&](const std::string& p) { return p.find(joined) != std::string::npos; });
    ASSERT_NE(cut, s.paragraphs.end()) << name;
    EXPECT_GT(md.find("|Season|"), md.find(cut->substr(cut->size() - 40))) << name << "\n" << md;
  }
}

// The paper's two pages imposed side by side by pdfpages: four columns on
// one sheet, set smaller. It reads like the paper itself, column after
// column, with no line of one column inside another's paragraph.
TEST(StructureFixtures, TwoUpSheetReadsLikeItsPages) {
  const std::string direct = convert("producers2/ieee_paper_pdftex.pdf");
  const std::string md = convert("producers2/pdfpages_2up.pdf");
  const Structure one = read_back(direct), two = read_back(md);
  std::vector<std::string> sections;
  for (const auto& [level, text] : one.headings)
    if (text.find(". ") != std::string::npos && text[0] != 'A') sections.push_back(text);
  ASSERT_EQ(sections.size(), 6u) << direct;
  std::size_t at = 0;
  for (const auto& h : sections) {
    const std::size_t found = md.find("# " + h, at);
    ASSERT_NE(found, std::string::npos) << h << "\n" << md;
    at = found;
  }
  EXPECT_EQ(two.headings, one.headings) << md;
  // The bold abstract, drawn inside the form pdfpages makes, stays bold.
  EXPECT_NE(direct.find("We present a method"), std::string::npos);
  const auto abstract = [](const std::string& m) { return m.substr(0, m.find("I. INTRODUCTION")); };
  EXPECT_EQ(abstract(md), abstract(direct));
  std::string flat;
  for (const auto& p : two.paragraphs) flat += p + "\n";
  at = 0;
  for (const auto& p : one.paragraphs) {
    if (p.size() < 60) continue;
    const std::size_t found = flat.find(p, at);
    ASSERT_NE(found, std::string::npos) << p.substr(0, 60) << "\n" << md;
    at = found;
  }
}

// Paragraphs set one under another with only the first line indented, one
// of them justified out to the right margin, around a quotation and a
// list: each indent opens a paragraph, nothing else does.
TEST(StructureFixtures, FirstLineIndentsOpenParagraphs) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"producers2/indented_paragraphs_pdftex.pdf",
       {"The intake screens", "A blocked screen", "The screens were", "Each screen carries",
        "Never lift a screen", "Before the winter", "The checks take"}},
      {"producers2/float_page_pdftex.pdf",
       {"The basin keeps", "Nam dui ligula", "Nulla malesuada", "Table 1", "Quisque"}},
      {"producers2/float_page_xetex.pdf",
       {"The basin keeps", "Nam dui ligula", "Nulla malesuada", "Table 1", "Quisque"}}};
  for (const auto& [name, starts] : cases) {
    const std::string md = convert(name);
    const Structure s = read_back(md);
    ASSERT_EQ(s.paragraphs.size(), starts.size()) << name << "\n" << md;
    for (std::size_t i = 0; i < starts.size(); ++i)
      EXPECT_TRUE(s.paragraphs[i].starts_with(starts[i])) << name << ": " << s.paragraphs[i];
  }
  const Structure s = read_back(convert("producers2/indented_paragraphs_pdftex.pdf"));
  EXPECT_EQ(s.items.size(), 3u);
  EXPECT_TRUE(s.paragraphs[2].ends_with("right margin of the page.")) << s.paragraphs[2];
}

// READMEs printed from pandoc's HTML by Chromium and from its DOCX by
// Writer, each in two faces. A package's lower-case title, a three-letter
// heading, shaded code blocks (one of them a single install line) and a
// bulleted list make no table; the headings keep their levels and every
// code line its block, each block where the source sets it.
TEST(StructureFixtures, PrintedReadmes) {
  const std::vector<std::pair<int, std::string>> headings = {
      {1, "dns-cache"}, {2, "Usage"}, {2, "API"}, {3, "cache.lookup(host, callback)"}, {2, "License"}};
  for (const char* print : {"chromium-serif", "chromium-sans", "libreoffice", "libreoffice-serif"}) {
    const std::string name = fmt::format("prints/readme.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_TRUE(s.tables.empty()) << name << "\n" << md;
    // Writer sets the third level in the body's size; its outline entry
    // names it a heading, at its depth there.
    EXPECT_EQ(s.headings, headings) << name << "\n" << md;
    const std::vector<std::string> code = {"npm install dns-cache\n",
                                           "const dnsCache = require('dns-cache')\n"
                                           "const cache = dnsCache({ ttl: 60 })\n"
                                           "cache.lookup('example.com', (err, address) => {\n"
                                           "  console.log(err, address) // prints the first address\n"
                                           "})\n",
                                           "cache.clear()\ncache.size()\n"};
    EXPECT_EQ(s.code, code) << name << "\n" << md;
    EXPECT_LT(md.find("console.log"), md.find("API")) << name;
    EXPECT_EQ(s.items.size(), 3u) << name << "\n" << md;
  }
}

// A README whose shaded listings WeasyPrint paints after all of the page's
// text (and Chromium its highlighted one): a one-line install block under
// the title, a block under a list item's wrapped line and one-line blocks
// between short paragraphs each read where they stand, as blocks of their
// own, and a paragraph's line that a long code span opens stays in it; in
// Writer's prints, painted in place, nothing moves.
TEST(StructureFixtures, PrintedLateListingsReadInPlace) {
  const std::vector<std::string> code = {"$ npm install pagemill\n",
                                         "const mill = require('pagemill');\nmill.start({ port: 8080 });\n",
                                         "folder=/srv/pages\n", "mill.count()\n", "mill.links()\n"};
  const std::vector<std::string> order = {
      "# pagemill",      "npm install pagemill", "## Setup",         "Start the mill",  "const mill",
      "Make a folder",   "folder=/srv/pages",    "Start the server", "Count the words", "mill.count()",
      "check the links", "mill.links()",         "Pages are read",   "menu.html too",   "## License"};
  for (const char* print : {"weasyprint-serif", "weasyprint-dejavu", "chromium-serif", "chromium-sans",
                            "libreoffice", "libreoffice-serif"}) {
    const std::string name = fmt::format("prints/setup.{}.pdf", print);
    const std::string md = convert_print(name);
    EXPECT_EQ(read_back(md).code, code) << name << "\n" << md;
    std::size_t at = 0;
    for (const auto& part : order) {
      const std::size_t found = md.find(part, at);
      ASSERT_NE(found, std::string::npos) << name << ": " << part << "\n" << md;
      at = found + part.size();
    }
  }
}

// Listings whose comments in Chinese WeasyPrint takes from a fallback face,
// painted after the page's text: each reads under the paragraph that opens
// it, before the next heading.
TEST(StructureFixtures, PrintedLateListingsWithFallbackTextReadInPlace) {
  const std::vector<std::string> order = {"## \u57FA\u672C\u7528\u6CD5",
                                          "docker build -t demo:latest",
                                          "## \u591A\u9636\u6BB5\u6784\u5EFA",
                                          "FROM golang:1.22 AS build",
                                          "### \u8FD0\u884C",
                                          "docker run -p 8080:80 demo",
                                          "## \u6CE8\u610F\u4E8B\u9879"};
  for (const char* print : {"weasyprint-serif", "weasyprint-sans"}) {
    const std::string name = fmt::format("prints/builder.{}.pdf", print);
    const std::string md = convert_print(name);
    EXPECT_TRUE(has(read_back(md).code, "FROM golang:1.22 AS build\nRUN go build -o app .\n")) << name << "\n"
                                                                                               << md;
    std::size_t at = 0;
    for (const auto& part : order) {
      const std::size_t found = md.find(part, at);
      ASSERT_NE(found, std::string::npos) << name << ": " << part << "\n" << md;
      at = found + part.size();
    }
  }
}

// A report page of check-box items whose first lines run across the page,
// beside short link items and a running head at the right: the ends of the
// long lines make no column of their own, and each item's first line reads
// before its wrapped rest.
TEST(StructureFixtures, PrintedCheckBoxItemsKeepTheirFirstLines) {
  const std::vector<std::string> order = {"HTML5 Semantic Elements:",
                                          "(header, section",
                                          "HTML Reference",
                                          "Error pages:",
                                          "Noopener:",
                                          "About rel=noopener",
                                          "Clean up comments:",
                                          "page to production",
                                          "## HTML testing",
                                          "W3C compliant:",
                                          "possible issues",
                                          "W3C validator",
                                          "HTML Lint:",
                                          "Dirty markup",
                                          "webhint",
                                          "Link checker:",
                                          "404 error",
                                          "W3C Link Checker",
                                          "Adblockers test:",
                                          "disable their adblocker",
                                          "Use AdBlocking"};
  for (const char* face : {"serif", "sans", "dejavu"}) {
    const std::string name = fmt::format("prints/checklist.chromium-report-{}.pdf", face);
    const std::string md = convert_print(name);
    std::size_t at = 0;
    for (const auto& part : order) {
      const std::size_t found = md.find(part, at);
      ASSERT_NE(found, std::string::npos) << name << ": " << part << "\n" << md;
      at = found + part.size();
    }
  }
}

// Writer's numbered reports: a fourth-level number that its tab leaves set
// against the title is parted from it ("1.1.1.1 Calibration"), and a
// right-to-left heading, its number at the right, flush with the text's
// right edge as its paragraphs are, stays a heading; a short line there
// ("شكرا لكم.") stays text.
TEST(StructureFixtures, PrintedNumberedReports) {
  const std::vector<std::pair<int, std::string>> latin = {
      {1, "1 Field survey"}, {2, "1.1 Equipment"},    {3, "1.1.1 Sounders"}, {3, "1.1.1.1 Calibration"},
      {3, "1.1.1.2 Drift"},  {3, "1.1.2 Tide gauge"}, {2, "1.2 Results"}};
  const std::string md = convert_print("prints/reports/numbered.libreoffice-report.pdf");
  EXPECT_EQ(read_back(md).headings, latin) << md;
  EXPECT_NE(md.find("release 1.2.3GB archive"), std::string::npos) << md;
  const std::vector<std::pair<int, std::string>> rtl = {
      {1, "1 \u062F\u0644\u064A\u0644 \u0627\u0644\u062A\u062B\u0628\u064A\u062A"},
      {2, "1.1 \u0627\u0644\u0645\u062A\u0637\u0644\u0628\u0627\u062A"},
      {2, "1.2 \u0627\u0644\u0625\u0639\u062F\u0627\u062F\u0627\u062A"},
      {3, "1.2.1 \u0627\u0644\u0645\u0647\u0644\u0629"}};
  const std::string rtl_md = convert_print("prints/reports/numbered_rtl.libreoffice-report.pdf");
  const Structure s = read_back(rtl_md);
  EXPECT_EQ(s.headings, rtl) << rtl_md;
  EXPECT_TRUE(has(s.paragraphs, "\u0634\u0643\u0631\u0627 \u0644\u0643\u0645.")) << rtl_md;
}

// A numbered changelog: each heading's number and each item's bullet stand
// at one tab stop before their text, which lines the page up as a table of
// numbers and bullets, or as a narrow column of them read before the text.
// The headings keep their numbers and the items their lists, in the page's
// order; the clause table under them, its first column numbered the same
// way, stays a table.
TEST(StructureFixtures, PrintedNumberedChangelog) {
  const std::vector<std::pair<int, std::string>> headings = {
      {1, "1 Changelog"},     {2, "1.1 2.4.0 (2024-04-13)"}, {3, "1.1.1 Fixes"},
      {3, "1.1.2 Thank You"}, {2, "1.2 2.3.0 (2024-04-08)"}, {3, "1.2.1 Features"},
      {3, "1.2.2 Thank You"}, {2, "1.3 2.2.1 (2024-03-30)"}, {3, "1.3.1 Fixes"},
      {3, "1.3.2 Thank You"}, {2, "1.4 Requirements"}};
  for (const char* face : {"", "-dejavu", "-noto"}) {
    const std::string name = fmt::format("prints/reports/changelog.libreoffice-report{}.pdf", face);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_EQ(s.headings, headings) << name << "\n" << md;
    ASSERT_EQ(s.items.size(), 11u) << name << "\n" << md;
    EXPECT_EQ(s.items.front().second, "config-tools: Resolved an issue with a bad project file") << name;
    EXPECT_EQ(s.items.back().second, "Jane Doe") << name;
    ASSERT_EQ(s.tables.size(), 1u) << name << "\n" << md;
    ASSERT_GE(s.tables[0].size(), 4u) << name << "\n" << md;
    EXPECT_EQ(s.tables[0][3][0], "4.2.1") << name << "\n" << md;
  }
}

// Items whose text an inline code span breaks, numbered steps and items
// that open with a code word line up in columns: they stay lists.
TEST(StructureFixtures, PrintedListsStayLists) {
  for (const char* print : {"chromium-serif", "chromium-sans", "libreoffice", "libreoffice-serif"}) {
    const std::string name = fmt::format("prints/steps.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_TRUE(s.tables.empty()) << name << "\n" << md;
    ASSERT_EQ(s.items.size(), 9u) << name << "\n" << md;
    EXPECT_EQ(s.items[0].second, "Update the changelog for the new version") << name;
    EXPECT_EQ(s.items[3].second, "On the root folder, run pnpm test.") << name;
    EXPECT_EQ(s.items[8].second, "end (number) The index after the last. Default is the length.") << name;
  }
}

// Code the print broke up reads whole: a long command wrapped at the box's
// width (at its edge, or at the hanging indent of a highlighted block), and
// a listing whose rest stands at the top of the next page. A short block
// after a paragraph stays a block of its own, its short lines apart, and
// the rows of a table with code cells stay out of the code.
TEST(StructureFixtures, PrintedListingsReadWhole) {
  std::string listing;
  for (int i = 1; i <= 60; ++i) listing += fmt::format("step_{:02d} = run(\"stage {}\")\n", i, i);
  const std::vector<std::string> code = {
      "apt-get install -y build-essential cmake ninja-build pkg-config libssl-dev zlib1g-dev "
      "libcurl4-openssl-dev\napt-get install -y clang-format\n",
      "const config = loadConfiguration({ path: './settings/production.json', strict: true, watch: false "
      "});\nconsole.log(config.name);\n",
      "make all\nmake install\n", listing};
  for (const char* print : {"chromium-serif", "chromium-sans", "chromium-mono", "libreoffice",
                            "libreoffice-serif", "libreoffice-mono"}) {
    const std::string name = fmt::format("prints/listing.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_EQ(s.code, code) << name << "\n" << md;
    EXPECT_EQ(s.unclosed_fences, 0u) << name;
    EXPECT_TRUE(has(s.paragraphs, "That is the whole listing.")) << name << "\n" << md;
  }
}

// Emoji in a code line come from a colour fallback face: the line is still
// code and the gaps beside them are cells of the line's face. A comma of
// the body face between code spans keeps the prose's space.
TEST(StructureFixtures, PrintedCodeKeepsTheSpacesBesideEmoji) {
  for (const char* print : {"chromium-serif", "chromium-sans", "libreoffice", "libreoffice-serif"}) {
    const std::string name = fmt::format("prints/emoji.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_EQ(s.code, std::vector<std::string>{"const food = ['🥑', '🍕', '🍫'];\nconsole.log('🥑' + '💻');\n"
                                               "const status = '😎';\nemojis.filter(x => x !== '🥑');\n"})
        << name << "\n"
        << md;
    ASSERT_FALSE(s.items.empty()) << name << "\n" << md;
    EXPECT_LT(md.find("const food"), md.find("- A: (")) << name << "\n" << md;
    EXPECT_EQ(s.items[0].second, "A: (\"[13x whitespace]Lydia Hallie\", \"[2x whitespace]Lydia Hallie\")")
        << name << "\n"
        << md;
  }
}

// Listings whose comments are in Chinese, which Chromium and WeasyPrint draw
// from a fallback face at the listing's size: the comment lines stay in
// their blocks. Chinese paragraphs with inline code spans, after a block or
// not, stay paragraphs (their Chinese takes the paragraph's larger size).
TEST(StructureFixtures, PrintedCodeKeepsItsChineseComments) {
  const std::vector<std::string> code = {
      "FROM node:22-alpine\nWORKDIR /app\n## "
      "\u8FD9\u4E9B\u6307\u4EE4\u5C06\u5728\u5B50\u955C\u50CF\u6784\u5EFA"
      "\u65F6\u6267\u884C\nONBUILD COPY package*.json ./\nONBUILD RUN npm install\nCMD [\"npm\", "
      "\"start\"]\n",
      "// \u8BB0\u5F55\u5F00\u59CB\u65F6\u95F4\nstart := time.Now()\nlog.Printf(\"done\") // \u5B8C\u6210\n",
      "# \u7AEF\u53E3\nport: 8080\n"};
  const std::vector<std::string> prose = {
      "ONBUILD \u662F\u4E00\u4E2A\u7279\u6B8A\u7684\u6307\u4EE4\uFF0C\u5B83\u540E\u9762\u8DDF\u7684\u662F"
      "\u5176\u5B83\u6307\u4EE4\uFF08\u5982 RUN\u3001COPY \u7B49\uFF09\u3002",
      "\u5728 config.yaml \u4E2D\u8BBE\u7F6E\u7AEF\u53E3 8080 \u548C\u4E3B\u673A\u540D demo\uFF0C\u7136\u540E"
      "\u91CD\u65B0\u542F\u52A8\u670D\u52A1\u3002"};
  for (const char* print :
       {"chromium-serif", "chromium-sans", "chromium-dejavu", "weasyprint-serif", "weasyprint-dejavu"}) {
    const std::string name = fmt::format("prints/comments.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_GE(s.code.size(), code.size()) << name << "\n" << md;
    for (std::size_t i = 0; i < code.size(); ++i) EXPECT_EQ(s.code[i], code[i]) << name << "\n" << md;
    for (const auto& p : prose) EXPECT_TRUE(has(s.paragraphs, p)) << name << ": " << p << "\n" << md;
    EXPECT_EQ(s.headings.size(), 4u) << name << "\n" << md;
  }
}

// Code lines that read as items by their text alone: a letter or dots
// before a dot with no space after it ("r.Mutex.RLock()", "... 10 ms"),
// brackets round no letter ("(() => {"),
// and a listing's own "- " lines between its other lines, after a blank
// line too. The list after the listing, an item of inline code among
// them, and the item after a one-line block stay items.
TEST(StructureFixtures, PrintedCodeLinesThatReadAsItemsStayCode) {
  const std::vector<std::string> code = {
      "r.Mutex.RLock()\nnow := time.Now()\nbucket, exists := r.Buckets[now.Unix()]\nr.Mutex.RUnlock()\n",
      "t1 := time.Now()\n... 10 ms of work\nt2 := time.Now()\nc.Assert(t2.After(t1), Equals, true)\n",
      "(() => {\n  let x = (y = 10);\n})();\n",
      "We would like to invite you to be a maintainer.\nYou should spend your time on (in order):\n"
      "- reviewing pull requests\n- triaging issues\n- opening PRs for wide changes\n"
      "Thanks for all your work so far!\n",
      "make release\n"};
  const std::vector<std::pair<int, std::string>> items = {{0, "add them to the team"},
                                                          {0, "brew tap the new repository"},
                                                          {0, "announce it"},
                                                          {0, "close the issue"}};
  for (const char* print : {"chromium-serif", "chromium-sans", "chromium-dejavu", "weasyprint-serif",
                            "weasyprint-dejavu", "libreoffice", "libreoffice-serif"}) {
    const std::string name = fmt::format("prints/invite.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_EQ(s.code, code) << name << "\n" << md;
    EXPECT_EQ(s.items, items) << name << "\n" << md;
  }
}

// Listings made only of "- " lines (steps written out in a block), one
// with links in the code face and a blank line among them, and one of
// "* " lines right after a list: each stays one block. A list whose items
// are inline code (the print gives inline code no background) and a list
// right after a one-line block stay items.
TEST(StructureFixtures, PrintedBlocksOfDashLinesStayCode) {
  const std::vector<std::string> code = {
      "- npm install\n- npm run storybook\n",
      "- Increase the version in package.json\n- Push to the main branch, and the actions publish and "
      "deploy it\n- Announce it\n",
      "- Here you can preview all the icons\nhttps://example.org/icons/demo/\n- "
      "Usage\nhttps://example.org/icons/usage\n",
      "npm ci\n", "* git tag v1.2.0\n* git push --tags\n"};
  const std::vector<std::pair<int, std::string>> items = {{0, "npm install"},  {0, "npm run storybook"},
                                                          {0, "npm test"},     {0, "npm run build"},
                                                          {0, "npm run lint"}, {0, "tag the release"}};
  for (const char* print : {"chromium-serif", "chromium-sans", "chromium-dejavu", "weasyprint-serif",
                            "weasyprint-dejavu", "libreoffice", "libreoffice-serif"}) {
    const std::string name = fmt::format("prints/dashsteps.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_EQ(s.code, code) << name << "\n" << md;
    EXPECT_EQ(s.items, items) << name << "\n" << md;
    EXPECT_TRUE(has(s.paragraphs, "Then close the milestone.")) << name << "\n" << md;
  }
}

// Items whose text is mostly code spans, which the print wraps in the
// middle of a span: the rest, set in the code face at the item's text
// indent, goes on in its item, over one line or two, before the next
// item or a heading. The negatives: one-line listings under items (set in
// by their padding and apart by their margin in a browser's print), after
// item lines whose code ran to the edge too, a listing under an item, a
// one-line block after the list and one after a paragraph.
TEST(StructureFixtures, PrintedItemsOfCodeSpansWrapInTheirItem) {
  const auto unspaced = [](std::string t) {
    std::erase(t, ' ');
    return t;
  };
  const std::vector<std::string> items = {
      "Store.load⟹'load':['data-store/loader','load']⟹import{load}from'data-store/loader'",
      "Store.Adapter⟹'Adapter':['data-store/adapter']⟹importAdapterfrom'data-store/adapter'",
      "Store.JSONSerializer⟹'JSONSerializer':['data-store/serializers/json',null,'JsonSerializer']⟹"
      "importJsonSerializerfrom'data-store/serializers/json'",
      "npminstall--save-dev@example/data-store-tools@example/data-store-cli@example/data-store-fixtures",
      "npxdata-store-cliinit--templatedefault--force--skip-install--yes-to-all--verbose"};
  const std::string migrate = "data-store-cli migrate --all --from-version=3.2.0 --to-version=4.0.0\n";
  const std::string bootstrap = "data-store-cli-bootstrap --all\n";
  const std::vector<std::string> after = {
      "import Model from 'data-store/model'\n",
      "import Model from 'data-store/model';\nimport attr from 'data-store/attr';\n",
      "data-store-cli check --strict\n"};
  for (const char* print : {"chromium-serif", "chromium-sans", "chromium-dejavu", "weasyprint-serif",
                            "weasyprint-dejavu", "libreoffice", "libreoffice-serif"}) {
    const std::string name = fmt::format("prints/codeitems.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    std::vector<std::string> read;
    for (const auto& [depth, text] : s.items) read.push_back(unspaced(text));
    for (const auto& item : items)
      EXPECT_NE(std::find(read.begin(), read.end(), item), read.end()) << name << ": " << item << "\n" << md;
    for (const auto& c : s.code) {
      for (const char* rest : {"data-store/loader'", "adapter'", "JsonSerializer", "fixtures", "--verbose"})
        EXPECT_EQ(c.find(rest), std::string::npos) << name << ": " << c << "\n" << md;
    }
    // Writer sets a listing in a tight item at the item's text indent a
    // line's pitch below, as it sets the item's own wrapped rest: after an
    // item whose code ran to the edge only the next item, set closer under
    // a rest than under a listing, tells them apart, and at a page's foot
    // nothing does.
    if (std::string_view(print).starts_with("libreoffice")) {
      ASSERT_GE(s.code.size(), after.size()) << name << "\n" << md;
      EXPECT_EQ(s.code.front(), migrate) << name << "\n" << md;
      EXPECT_NE(std::find(s.code.begin(), s.code.end(), bootstrap), s.code.end()) << name << "\n" << md;
      EXPECT_TRUE(std::equal(after.begin(), after.end(), s.code.end() - after.size())) << name << "\n" << md;
      continue;
    }
    std::vector<std::string> code = {migrate, bootstrap, bootstrap, bootstrap, bootstrap, bootstrap};
    code.insert(code.end(), after.begin(), after.end());
    EXPECT_EQ(s.code, code) << name << "\n" << md;
  }
}

// A document set wholly in a typewriter face wraps its own lines: its
// quoted passages, indented by a step off their lines' cell grid, keep
// their lines (a print style's hanging indent sets code apart from prose
// in another face).
TEST(StructureFixtures, TypescriptQuotesKeepTheirLines) {
  const std::string md = convert_print("samples/typed_decision_itext.pdf");
  EXPECT_NE(md.find("vierundzwanzig Monaten nach dem ersten Bescheid\nder Prüfungsabteilung nach Artikel 94"),
            std::string::npos)
      << md;
  EXPECT_NE(md.find("vierundzwanzig Monaten nach einem Bescheid\neingereicht wird"), std::string::npos) << md;
}

// Two-column prints. The page's columns are no table's: a changelog's
// lists in both columns stay out of tables, while real tables set in each
// column, level with each other, stay tables (where they are written
// among the headings is not checked here). Code wrapped at a column's
// width reads whole there as at the page's (in the left column too, and
// at a highlighted block's hanging indent), and short lines stay apart.
TEST(StructureFixtures, TwoColumnPrints) {
  const std::vector<std::vector<std::string>> steps = {{"Step", "Task", "Owner"},
                                                       {"1", "Draft the plan", "Ana"},
                                                       {"2", "Review the plan", "Ben"},
                                                       {"3", "Ship it", "Cleo"}};
  for (const char* face : {"serif", "sans", "dejavu"}) {
    const std::string changelog = convert_print(fmt::format("prints/changelog.chromium-2col-{}.pdf", face));
    const Structure log = read_back(changelog);
    EXPECT_TRUE(log.tables.empty()) << face << "\n" << changelog;
    // Its version headings, level with each other across the gutter, stay
    // one each and read newest first, down each column.
    ASSERT_EQ(log.headings.size(), 22u) << face << "\n" << changelog;
    std::vector<std::array<int, 3>> versions;
    for (const auto& [level, text] : log.headings) {
      std::array<int, 3> v{};
      int day = 0;
      char rest = 0;
      EXPECT_EQ(std::sscanf(text.c_str(), "%d.%d.%d / %*d-%*d-%d%c", &v[0], &v[1], &v[2], &day, &rest), 4)
          << text;
      versions.push_back(v);
    }
    EXPECT_TRUE(std::is_sorted(versions.rbegin(), versions.rend())) << face << "\n" << changelog;
    const std::string options = convert_print(fmt::format("prints/options.chromium-2col-{}.pdf", face));
    const Structure o = read_back(options);
    ASSERT_EQ(o.tables.size(), 3u) << face << "\n" << options;
    const auto has_table = [&](const std::vector<std::string>& head, std::size_t rows) {
      return std::any_of(o.tables.begin(), o.tables.end(),
                         [&](const auto& t) { return t.front() == head && t.size() == rows; });
    };
    EXPECT_TRUE(has_table({"Key", "Type", "Value"}, 5)) << face << "\n" << options;
    EXPECT_TRUE(has_table({"Key", "Value"}, 5)) << face << "\n" << options;
    EXPECT_TRUE(std::find(o.tables.begin(), o.tables.end(), steps) != o.tables.end()) << face << "\n"
                                                                                      << options;
    const std::string notes = convert_print(fmt::format("prints/notes.chromium-2col-{}.pdf", face));
    const Structure n = read_back(notes);
    ASSERT_GE(n.code.size(), 3u) << face << "\n" << notes;
    EXPECT_EQ(
        n.code[1],
        "[\"q\", \"<event-id> or <event-address>\", \"<relay-url>\", \"<pubkey-if-a-regular-event>\"]\n")
        << face << "\n"
        << notes;
    EXPECT_EQ(n.code[2], "[\"e\", <event-id>, <relay-url>, <marker>, <pubkey>]\n") << face << "\n" << notes;
    const std::string listing = convert_print(fmt::format("prints/listing.chromium-2col-{}.pdf", face));
    const Structure l = read_back(listing);
    ASSERT_GE(l.code.size(), 3u) << face << "\n" << listing;
    EXPECT_EQ(l.code[0],
              "apt-get install -y build-essential cmake ninja-build pkg-config libssl-dev zlib1g-dev "
              "libcurl4-openssl-dev\napt-get install -y clang-format\n")
        << face << "\n"
        << listing;
    EXPECT_EQ(l.code[2], "make all\nmake install\n") << face << "\n" << listing;
    // A one-page README set in two short columns reads down each column:
    // the headings in their order, none joined to the one level with it.
    const std::string component = convert_print(fmt::format("prints/component.chromium-2col-{}.pdf", face));
    const Structure c = read_back(component);
    EXPECT_EQ(c.headings, (std::vector<std::pair<int, std::string>>{{1, "react-only-when"},
                                                                    {2, "Install"},
                                                                    {2, "Usage"},
                                                                    {2, "Full Example"},
                                                                    {2, "props"},
                                                                    {3, "hiddenMode enum"},
                                                                    {2, "License"}}))
        << face << "\n"
        << component;
    EXPECT_TRUE(has(c.paragraphs, "A declarative component for conditional rendering")) << face << "\n"
                                                                                        << component;
    ASSERT_EQ(c.tables.size(), 2u) << face << "\n" << component;
    EXPECT_EQ(c.tables[0].front().front(), "prop name") << face << "\n" << component;
    EXPECT_EQ(c.tables[1].front(), (std::vector<std::string>{"hiddenMode", "description"})) << face << "\n"
                                                                                            << component;
    // In a highlighted block a line at the hanging indent goes on the line
    // above, however that ended; lines at the cell grid stay apart.
    const std::string ledger = convert_print(fmt::format("prints/ledger.chromium-2col-{}.pdf", face));
    const Structure g = read_back(ledger);
    ASSERT_EQ(g.code.size(), 2u) << face << "\n" << ledger;
    EXPECT_EQ(g.code[0],
              "statement = \"\"\"\nDEPOSIT   2021-03-04   Salary for March $2,400.00\n"
              "PAYMENT   2021-03-09   Rent for the flat        ($950.00)\n"
              "PAYMENT   2021-03-12   Groceries and fuel       ($128.45)\n\"\"\"\n")
        << face << "\n"
        << ledger;
    EXPECT_EQ(g.code[1],
              "class LedgerReader:\n    def __init__(self, path):\n        self.path = path\n"
              "        self.balance_history_for_the_year = BalanceHistory(self.path)\n"
              "        self.balance = opening(self.path) + pending(self.path) + cleared(self.path)\n"
              "        # one comment line that runs to the edge\n        self.entries = []\n"
              "    def total(self):\n"
              "        return sum(entry.amount for entry in self.entries if entry.cleared)\n"
              "reader_for_the_statement_of_march = one\nclosing = march_reader.total() + carried_over\n")
        << face << "\n"
        << ledger;
    // A list or listing that goes on at the next column's top keeps its
    // depth and indents; nested items there stay nested, and a new list
    // there stands at the top level.
    const std::string cont = convert_print(fmt::format("prints/continued.chromium-2col-{}.pdf", face));
    const Structure k = read_back(cont);
    EXPECT_EQ(k.items,
              (std::vector<std::pair<int, std::string>>{{0, "Fork the repository and clone your fork"},
                                                        {0, "Create a branch named after the release"},
                                                        {0, "Pull the latest changes from the main branch"},
                                                        {0, "Install the project's dependencies"},
                                                        {0, "Run the whole test suite once more"},
                                                        {0, "Targets"},
                                                        {1, "debug, with every check turned on"},
                                                        {1, "release, stripped and optimised"},
                                                        {0, "Platforms"},
                                                        {1, "Linux on x86 and on ARM"},
                                                        {1, "macOS on ARM only"},
                                                        {0, "Push the tag to the main repository"},
                                                        {0, "Upload the archives to the download page"},
                                                        {0, "Write the announcement"},
                                                        {0, "Send it to the mailing list"}}))
        << face << "\n"
        << cont;
    ASSERT_EQ(k.code.size(), 1u) << face << "\n" << cont;
    EXPECT_EQ(
        k.code[0],
        "./scripts/publish --tag v2.4.0\n./scripts/publish --upload dist/\n./scripts/publish --announce\n"
        "./scripts/publish --verify \\\n    --mirror eu\n./scripts/publish --mirror us\n"
        "./scripts/publish --clean\n./scripts/publish --done\n")
        << face << "\n"
        << cont;
    // The sections after a contents list on its page are headings again
    // once a listed title comes back in a heading's type; a new contents
    // heading bars the large entries under it.
    const std::string guide = convert_print(fmt::format("prints/contents.chromium-2col-{}.pdf", face));
    const Structure gd = read_back(guide);
    std::vector<std::string> titles;
    for (const auto& [level, text] : gd.headings) titles.push_back(text);
    EXPECT_EQ(titles, (std::vector<std::string>{"Field guide", "Table of Contents", "Overview", "Setting up",
                                                "Requirements", "Daily use", "Contents"}))
        << face << "\n"
        << guide;
    EXPECT_EQ(gd.items.size(), 4u) << face << "\n" << guide;
    // A page nearly all in the code face still hangs its wraps (a typed
    // listing does not); a plain block's rest at the edge after a short
    // first line, and lines indented by spaces, stay apart.
    const std::string pipeline = convert_print(fmt::format("prints/pipeline.chromium-2col-{}.pdf", face));
    const Structure p = read_back(pipeline);
    ASSERT_EQ(p.code.size(), 4u) << face << "\n" << pipeline;
    EXPECT_EQ(p.code[0],
              "import { Effect, Struct, pipe } from \"effect\"\nimport { PgClient } from \"@effect/sql-pg\"\n"
              "const program = Effect.gen(function* () {\n  const people = yield* sql`SELECT * FROM people`\n"
              "  yield* Effect.log(`Got ${people.length} results`)\n})\n"
              "pipe(program, Effect.provide(SqlLive), Effect.runPromiseExitWithLogs)\n")
        << face << "\n"
        << pipeline;
    const std::string make =
        "export const make = Effect.gen(function* () {\n  const sql = yield* SqlClient.SqlClient\n"
        "  const statement = sql`SELECT * FROM people WHERE ${sql.in(\"id\", ids)}`\n  return "
        "statement\n})\n";
    EXPECT_EQ(p.code[1], make) << face << "\n" << pipeline;
    EXPECT_EQ(p.code[3], "const limits = { rows: 100, pages: 9 }\n        const width = 8\n") << face << "\n"
                                                                                              << pipeline;
    // A run that shows no wrap of its own (short lines before long words)
    // hangs at the step the page's other highlighted blocks show.
    const std::string effects = convert_print(fmt::format("prints/effects.chromium-2col-{}.pdf", face));
    const Structure e = read_back(effects);
    ASSERT_EQ(e.code.size(), 4u) << face << "\n" << effects;
    EXPECT_EQ(e.code[1], make) << face << "\n" << effects;
    EXPECT_EQ(e.code[2], "$ sql-pipe --config ./config/sql-pipe.json --out\n        ./build\ntotal 3 files\n")
        << face << "\n"
        << effects;
  }
}

// A short document keeps a listing's line at a column's head, set apart
// above the other column's title like a running head would be, since it is
// in the listings' face and size; a stamp in a smaller typewriter face at
// the page's foot is still dropped.
TEST(StructureFixtures, TwoColumnListingAtAColumnHead) {
  for (const char* face : {"serif", "sans", "dejavu"}) {
    const std::string md = convert_print(fmt::format("prints/columntop.chromium-2col-{}.pdf", face));
    const Structure s = read_back(md);
    const auto in_code = [&](std::string_view line) {
      return std::any_of(s.code.begin(), s.code.end(), [&](const std::string& c) {
        return c.find(std::string(line) + "\n") != std::string::npos;
      });
    };
    EXPECT_TRUE(in_code("yarn add --dev release-tools")) << face << "\n" << md;
    EXPECT_TRUE(in_code("release-tools tag --dry-run")) << face << "\n" << md;
    EXPECT_EQ(md.find("internal draft"), std::string::npos) << face << "\n" << md;
    EXPECT_EQ(s.headings.size(), 6u) << face << "\n" << md;
  }
}

// A page whose left column is a listing's indented body, under one
// outdented closing brace, is still two columns: the indent is no white run
// between columns, and no line reads on into the listing beside it.
TEST(StructureFixtures, TwoColumnListingsIndentedUnderABrace) {
  for (const char* face : {"serif", "sans", "dejavu"}) {
    const std::string md = convert_print(fmt::format("prints/visitor.chromium-2col-{}.pdf", face));
    const Structure s = read_back(md);
    std::string code;
    for (const auto& c : s.code) code += c;
    for (const char* line :
         {"readonly index: number | undefined;\n", "readonly context: VisitorContext;\n};\n",
          "export type VisitorContext = {\n", "inMathMode?: boolean;\n", "hasMathModeAncestor?: boolean;\n"})
      EXPECT_NE(code.find(line), std::string::npos) << face << ": " << line << "\n" << md;
  }
}

// A listing's line too long to wrap runs on over the gutter, under the
// other column's words: the page still reads column by column, the line
// stays in its listing, and the item whose bullet it crosses keeps it.
TEST(StructureFixtures, TwoColumnListingLineOverTheGutter) {
  for (const char* face : {"serif", "sans", "dejavu"}) {
    const std::string md = convert_print(fmt::format("prints/overrun.chromium-2col-{}.pdf", face));
    const Structure s = read_back(md);
    const std::vector<std::pair<int, std::string>> headings = {
        {1, "scroll-guard"}, {2, "Install"}, {2, "Usage"}, {2, "Options"}, {2, "Clearing"}};
    EXPECT_EQ(s.headings, headings) << face << "\n" << md;
    ASSERT_GE(s.paragraphs.size(), 2u) << face << "\n" << md;
    EXPECT_EQ(
        s.paragraphs[0],
        "Locks the page's scrolling while a dialog or a drawer is open, and gives it back when the last one "
        "closes.")
        << face << "\n"
        << md;
    std::string code;
    for (const auto& c : s.code) code += c;
    for (const char* line : {"<!-- as a module -->\n", "guard@2.4.1/dist/scrollguardesmbrowser.js'\n",
                             "  hold()\n", "</script>\n", "hold(dialogElement)\n"})
      EXPECT_NE(code.find(line), std::string::npos) << face << ": " << line << "\n" << md;
    EXPECT_NE(code.find("scrollguardbundleumdminified.js\">"), std::string::npos) << face << "\n" << md;
    const std::vector<std::pair<int, std::string>> items = {
        {0, "keepGap: keep the scrollbar's room, so the text does not move sideways."},
        {0, "allowInside: let the dialog's own content scroll."},
        {0, "global: share one count of holds between every copy of the library."}};
    EXPECT_EQ(s.items, items) << face << "\n" << md;
  }
}

// A browser paints the space at which it wraps a line of a listing: a
// line that ends in one and whose next word would not have fitted goes on
// below, and so does one broken after a hyphen inside a word; a line that
// runs to the box's edge without one, a line with trailing spaces of its
// own and a short line ending in a hyphen end their source lines. At a
// highlighted block's hanging indent the missing space joins with none.
TEST(StructureFixtures, TwoColumnWrapsShowTheirSpaces) {
  for (const char* face : {"dejavumono", "notomono", "liberationmono"}) {
    const std::string md = convert_print(fmt::format("prints/wraps.chromium-2col-{}.pdf", face));
    const Structure s = read_back(md);
    ASSERT_EQ(s.code.size(), 3u) << face << "\n" << md;
    EXPECT_EQ(s.code[0],
              "apt-get install -y dash git-core autoconf libtool gettext autopoint\n"
              "yum install -y nettle-devel p11-kit-devel libunistring-devel\n"
              "apt-get install -y libfoo-core-runtime-tools-extra-dev-headers\n"
              "export DATABASE_URL=postgres://db/app1\nmigrate --all\necho ready\ndone\n"
              "build the tree with make-\nmake check\n")
        << face << "\n"
        << md;
    EXPECT_EQ(s.code[1],
              "class App extends React.Component {\n"
              "  toggle = () => this.setState(state => ({ show: !state.show }));\n  render() {\n"
              "    return <button onClick={this.toggle}>Toggle the panel</button>;\n  }\n}\n")
        << face << "\n"
        << md;
    EXPECT_EQ(s.code[2],
              "const options = {\n  formatMaximum: \"2016-02-06\",\n"
              "  exclusiveMaximumDate: \"2016-12-27\",\n}\n")
        << face << "\n"
        << md;
  }
}

// Where short assignments wrap before long calls, the page's short lines
// end in the painted space too: each goes on below, as do a space's wrap
// before a path the print did not break after its slashes, a rest at the
// hanging indent that opens as its line did, and a rest left of an indented
// first line. A short line with no space, a line ending in a slash on a
// page that keeps slashed words whole, a line with a trailing space of its
// own before the same call and short lines opening alike end their lines.
TEST(StructureFixtures, TwoColumnRestsAfterShortLinesAndPaths) {
  for (const char* face : {"dejavumono", "notomono", "liberationmono"}) {
    const std::string md = convert_print(fmt::format("prints/rests.chromium-2col-{}.pdf", face));
    const Structure s = read_back(md);
    ASSERT_EQ(s.code.size(), 4u) << face << "\n" << md;
    EXPECT_EQ(s.code[0],
              "md, ok := metadata.FromIncomingContext(ctx)\nif !ok {\n"
              "    return status.Errorf(codes.Unauthenticated, \"no metadata\")\n}\n"
              "keys, found := md[\"authorization_tokens\"]\nif len(keys) == 0 {\n    return nil\n}\n"
              "cfg, err := configuration.LoadDefaults(ctx)\n")
        << face << "\n"
        << md;
    EXPECT_EQ(
        s.code[1],
        "ONBUILD COPY dist/ /usr/share/nginx/html/site/\n$ git clone https://git.example.org/base.git\n"
        "cd\n/usr/share/nginx/html/site/\nemojis.slice(1, 2, 'sparkles')\nemojis.splice(1, 2, 'sparkles')\n")
        << face << "\n"
        << md;
    EXPECT_EQ(s.code[2],
              "let regions = [\n"
              "{ core: 0u16, begin: 100, mask: 0b1111_1111_1111_1111u16 } => { end: 150u32, owner: Alice };\n"
              "{ core: 0u16, begin: 150 }\n{ core: 1u16, begin: 150 }\n];\n")
        << face << "\n"
        << md;
    EXPECT_NE(
        s.code[3].find("\nWe'll have QR codes, and smartphone apps, oh yeah.\nGo, go, go\nGo, go, go\n"),
        std::string::npos)
        << face << "\n"
        << md;
  }
}

// Short paragraphs set a little further apart than their lines, each
// opening with a bold question after the answer before, are paragraphs of
// their own, read from the left (two faces) or from the right (Hebrew, as
// Chromium prints it). Double-spaced and justified text, where a bold term
// opens a line after a finished sentence at the usual pitch, stays one
// paragraph.
TEST(StructureFixtures, BoldQuestionsOpenTheirParagraphs) {
  for (const char* name : {"paragraph_gaps/qa.pdf", "paragraph_gaps/qa-serif.pdf"}) {
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_TRUE(
        has(s.paragraphs, "Can I use it offline? Yes, the client keeps the last week of files on the disk."))
        << name << "\n"
        << md;
    EXPECT_TRUE(has(s.paragraphs, "How large may a file be? Up to two gigabytes for every plan."))
        << name << "\n"
        << md;
    EXPECT_TRUE(
        has(s.paragraphs, "What if the upload stops? It resumes where it stopped once the line is back."))
        << name << "\n"
        << md;
  }
  {
    const std::string md = convert_print("paragraph_gaps/hebrew-faq.chromium.pdf");
    const Structure s = read_back(md);
    ASSERT_GE(s.paragraphs.size(), 2u) << md;
    EXPECT_TRUE(s.paragraphs[s.paragraphs.size() - 2].ends_with("\u05E9\u05D1\u05D5\u05E2.")) << md;
    EXPECT_TRUE(s.paragraphs.back().starts_with("\u05DE\u05D4 ")) << md;
  }
  const std::pair<const char*, const char*> kept[] = {
      {"paragraph_gaps/double-spaced.pdf", "It agreed. Quorum was reached at both meetings"},
      {"paragraph_gaps/justified.pdf", "It was sorted. Ledgers of the branches abroad"}};
  for (const auto& [name, seam] : kept) {
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_FALSE(s.paragraphs.empty()) << name;
    EXPECT_NE(s.paragraphs.front().find(seam), std::string::npos) << name << "\n" << md;
  }
}

// The same prints' real tables, a numbered column among them, stay tables.
using Rows = std::vector<std::vector<std::string>>;

constexpr const char* kPrints[] = {"chromium-serif", "chromium-sans", "libreoffice", "libreoffice-serif"};

// Chromium rules every cell; Writer rules only under each header row, so
// its tables stand one under another with nothing but a gap between them.
TEST(StructureFixtures, PrintedTablesStayTables) {
  const Rows steps = {{"Step", "Task", "Owner"},
                      {"1", "Draft the plan", "Ana"},
                      {"2", "Review the plan", "Ben"},
                      {"3", "Ship it", "Cleo"}};
  for (const char* print : kPrints) {
    const std::string name = fmt::format("prints/options.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_EQ(s.tables.size(), 3u) << name << "\n" << md;
    EXPECT_EQ(s.tables[0].front(), (std::vector<std::string>{"Key", "Type", "Value"})) << name;
    EXPECT_EQ(s.tables[0].back(),
              (std::vector<std::string>{"disabled", "boolean", "Turns paging off and returns every row"}))
        << name;
    EXPECT_EQ(s.tables[1].size(), 5u) << name;
    EXPECT_EQ(s.tables[2], steps) << name;
    EXPECT_EQ(s.headings.size(), 3u) << name << "\n" << md;
  }
}

// Quiz answers whose inline code the print sets in pieces, one-line
// commands between paragraphs and headings of component names in a code
// face line up in columns: they stay items, code and headings. The table of
// code cells stays a table.
TEST(StructureFixtures, PrintedAnswersAndCommandsStayOutOfTables) {
  const auto without_spaces = [](std::string t) {
    std::erase(t, ' ');
    return t;
  };
  const std::vector<std::string> answers = {"A:['🍕','🍫','🥑','🍔']", "B:['🍝','🍫','🥑','🍔']",
                                            "C:['🍝','🍕','🍫','🥑','🍔']"};
  for (const char* print : kPrints) {
    const std::string name = fmt::format("prints/answers.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_EQ(s.tables.size(), 1u) << name << "\n" << md;
    EXPECT_EQ(s.tables[0].front(), (std::vector<std::string>{"Item", "Code", "Price"})) << name;
    std::vector<std::string> items;
    for (const auto& [depth, text] : s.items) items.push_back(without_spaces(text));
    for (const auto& answer : answers)
      EXPECT_NE(std::find(items.begin(), items.end(), answer), items.end()) << name << ": " << answer << "\n"
                                                                            << md;
    for (const char* command : {"mv kube-scheduler.kubeconfig /var/lib/kubernetes/",
                                "mv kube-scheduler.yaml /etc/kubernetes/config/"})
      EXPECT_TRUE(has(s.code, command)) << name << ": " << command << "\n" << md;
    EXPECT_TRUE(std::any_of(s.headings.begin(), s.headings.end(),
                            [](const auto& h) { return h.second == "<Hue />"; }))
        << name << "\n"
        << md;
  }
}

// A code line set in pieces lines up as one row of cells: one row shows no
// columns, and the line stays in its block.
TEST(StructureFixtures, PrintedCodeLineStaysInItsBlock) {
  for (const char* print : {"weasyprint-serif", "weasyprint-sans"}) {
    const std::string name = fmt::format("prints/settings.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_TRUE(s.tables.empty()) << name << "\n" << md;
    ASSERT_EQ(s.code.size(), 1u) << name << "\n" << md;
    EXPECT_NE(s.code[0].find("  sameSite: 'lax',\n  maxAge: 60 * 60 * 24 * 7,\n});"), std::string::npos)
        << name << "\n"
        << md;
  }
}

// A grid drawn in thin fills, one per cell edge, on a page whose links are
// underlined with stroked lines: the lines draw no table, the fills do, and
// the paragraph just over the grid stays out of it. A page of such links
// with a quotation's bar and thematic breaks drawn the same way makes none.
TEST(StructureFixtures, PrintedGridBesideLinkUnderlines) {
  for (const char* print : {"weasyprint-serif", "weasyprint-sans", "weasyprint-dejavu"}) {
    const std::string grid = fmt::format("prints/linkgrid.{}.pdf", print);
    const std::string md = convert_print(grid);
    const Structure s = read_back(md);
    ASSERT_EQ(s.tables.size(), 1u) << grid << "\n" << md;
    EXPECT_EQ(s.tables[0], (std::vector<std::vector<std::string>>{{"Checker", "Rule", "Fix"},
                                                                  {"tidy", "drop-labels", "✅"},
                                                                  {"lintel", "no-labels", "❌"},
                                                                  {"sieve", "unused-labels", "❌"}}))
        << grid << "\n"
        << md;
    const std::string rules = fmt::format("prints/linkrules.{}.pdf", print);
    const std::string text = convert_print(rules);
    const Structure t = read_back(text);
    EXPECT_TRUE(has(s.paragraphs, "do not agree on every label, the three checkers named below all report"))
        << grid << "\n"
        << md;
    EXPECT_TRUE(t.tables.empty()) << rules << "\n" << text;
    EXPECT_EQ(t.items.size(), 3u) << rules << "\n" << text;
    EXPECT_TRUE(has(t.paragraphs, "Read the guide before you turn a check on")) << rules << "\n" << text;
  }
}

// Writer sets a label and the link after it, or a link and the words around
// it, as one run: only the words under the link's area are its text, and a
// stop after the area stays outside it. WeasyPrint sets the same page in runs
// cut at each link, which read as they did. A line that is one link, and a
// paragraph with none, stay as they are; headings holding links keep their
// levels.
TEST(StructureFixtures, LinkTextIsTheWordsUnderItsArea) {
  for (const char* print : {"libreoffice", "libreoffice-serif", "libreoffice-latinmodern", "weasyprint-serif",
                            "weasyprint-sans", "weasyprint-dejavu"}) {
    const std::string name = fmt::format("prints/linkspans.{}.pdf", print);
    const std::string md = convert_print(name);
    for (const char* line :
         {"1. React frontend: [https://example.com/acme/sdk-nodejs-react-example]"
          "(https://example.com/acme/sdk-nodejs-react-example)\n",
          "2. Angular frontend: [https://example.com/acme/sdk-nodejs-angular-example]"
          "(https://example.com/acme/sdk-nodejs-angular-example)",
          "as proposed in [RFC 176: JavaScript Module API](https://example.com/rfcs/pull/176). It will",
          "apps using [ember-cli-shims](https://example.com/ember-cli-shims).\n",
          "- Read [the guide](https://example.com/guide) first, then the [API "
          "reference](https://example.com/api).\n",
          "- Chat with us at [https://example.com/chat](https://example.com/chat) or on the forum.\n",
          "\n[Read the whole migration guide for the second version](https://example.com/migrate)\n",
          "\nA paragraph without a link, whose words run on over one line into the next one, so that",
          // Headings are read by their words, their links' addresses left
          // out; a line of badges' link texts in the headings' colour is none.
          "\n[npm version](https://example.com/npm) [license: MIT](https://example.com/license)\n",
          "\n## [2.0.105](https://example.com/compare/v2.0.104...v2.0.105) (2025-04-05)\n",
          "\n### 1.4.1 The id call hangs and logs nothing ([#2](https://example.com/issues/2)), thanks to "
          "@someone\n"}) {
      EXPECT_NE(md.find(line), std::string::npos) << name << ": " << line << "\n" << md;
    }
    EXPECT_EQ(read_back(md).items.size(), 5u) << name << "\n" << md;
  }
}

// A change log's nested items, each version's first one opening with two
// links set against each other after its first words: the printer joins
// those words and the links into one run, and the links' underlines lie
// inside it. They draw no rules, so the items stay a list with no table. A
// table ruled under each row, its cells links as wide as their column, keeps
// its rules and rows; so does a ruled table whose cells end in code spans.
TEST(StructureFixtures, LinkUnderlinesInsideOneRunDrawNoTable) {
  for (const char* print : {"weasyprint-serif", "weasyprint-sans", "weasyprint-dejavu"}) {
    const std::string name = fmt::format("prints/linknest.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_TRUE(s.tables.empty()) << name << "\n" << md;
    EXPECT_EQ(s.headings.size(), 4u) << name << "\n" << md;
    EXPECT_EQ(s.items.size(), 13u) << name << "\n" << md;
    for (const char* item : {"Fix a crash when reading Method types with no return type",
                             "Keep the optimized project apart from the source tree"})
      EXPECT_TRUE(
          std::any_of(s.items.begin(), s.items.end(), [&](const auto& i) { return i.second == item; }))
          << name << ": " << item << "\n"
          << md;
    const std::string cells = fmt::format("prints/linkcells.{}.pdf", print);
    const std::string table = convert_print(cells);
    const Structure t = read_back(table);
    ASSERT_EQ(t.tables.size(), 2u) << cells << "\n" << table;
    EXPECT_EQ(t.tables[0].size(), 4u) << cells << "\n" << table;
    EXPECT_EQ(t.tables[0][3],
              (std::vector<std::string>{"far-west.example.org", "far-west.example.org/feed.xml"}))
        << cells << "\n"
        << table;
    // A stop, comma or apostrophe printed hard against a code span or a
    // link stays with it; a code span after a word space stays apart.
    ASSERT_EQ(t.tables[1].size(), 6u) << cells << "\n" << table;
    EXPECT_EQ(t.tables[1][1][2],
              "Whether the data stays in place when the mirror shuts down. Defaults to true.")
        << cells << "\n"
        << table;
    EXPECT_EQ(t.tables[1][2][2], "Extra flags for the fetch, see the fetch flags. Defaults to [].")
        << cells << "\n"
        << table;
    EXPECT_EQ(t.tables[1][5][2], "Where to fetch from, by default the mirror list's first entry.")
        << cells << "\n"
        << table;
    EXPECT_EQ(t.tables[1][4][2], "Reads the mirror list from .npmrc or .yarnrc, whichever is found first.")
        << cells << "\n"
        << table;
  }
}

// An API reference: under each heading a one-line listing, its words
// printed as runs of their own, so that the listings under each other line
// their words up in columns one code space apart. They are code lines, no
// table. A borderless table of code cells with padded columns and loose rows
// stays a table.
TEST(StructureFixtures, OneLineListingsUnderHeadingsMakeNoTable) {
  for (const char* print : {"weasyprint-serif", "weasyprint-sans", "weasyprint-dejavu"}) {
    const std::string name = fmt::format("prints/apiprops.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_TRUE(s.tables.empty()) << name << "\n" << md;
    EXPECT_EQ(s.code.size(), 12u) << name << "\n" << md;
    for (const char* line : {"public readonly mapRole: boolean;", "public readonly stackName: string;",
                             "public readonly terminateInstancesWithExpiration: boolean;"})
      EXPECT_TRUE(has(s.code, line)) << name << ": " << line << "\n" << md;
    const std::string defaults = fmt::format("prints/apidefaults.{}.pdf", print);
    const std::string text = convert_print(defaults);
    const Structure t = read_back(text);
    ASSERT_EQ(t.tables.size(), 1u) << defaults << "\n" << text;
    ASSERT_EQ(t.tables[0].size(), 6u) << defaults << "\n" << text;
    EXPECT_EQ(t.tables[0][5], (std::vector<std::string>{"stackName", "string", "fleet"})) << defaults << "\n"
                                                                                          << text;
  }
}

// One-line code blocks between sentences and small headings, each on a
// shaded band: the bands read as a striped table's rows, and the columns
// come from the text (Chromium's word runs of each code line, WeasyPrint's
// code indent beside the paragraphs). They stay code blocks between their
// paragraphs. A borderless table of code cells beside code blocks, its
// strings in Thai and Chinese, stays a table.
TEST(StructureFixtures, OneLineCodeBlocksOnShadedBandsMakeNoTable) {
  struct Print {
    const char* name;
    std::size_t blocks;
    const char* line;
    const char* before;  // a sentence over that line
  };
  const Print prints[] = {
      {"codesteps.chromium-serif", 10, "REMOTE=yes QUICK=yes make check:tablet",
       "with the published package:"},
      {"codesteps.chromium-sans", 10, "REMOTE=yes QUICK=yes make check:tablet",
       "with the published package:"},
      {"codesteps.chromium-dejavu", 10, "REMOTE=yes QUICK=yes make check:tablet",
       "with the published package:"},
      {"codebands.weasyprint-serif", 6, "cd packages/server-runner", "do your work there:"},
      {"codebands.weasyprint-sans", 6, "cd packages/server-runner", "do your work there:"},
      {"codebands.weasyprint-dejavu", 6, "cd packages/server-runner", "do your work there:"},
  };
  for (const auto& p : prints) {
    const std::string name = fmt::format("prints/{}.pdf", p.name);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_TRUE(s.tables.empty()) << name << "\n" << md;
    EXPECT_EQ(s.code.size(), p.blocks) << name << "\n" << md;
    EXPECT_TRUE(has(s.code, p.line)) << name << "\n" << md;
    EXPECT_LT(md.find(p.before), md.find(p.line)) << name << "\n" << md;
  }
  for (const char* print : {"weasyprint-serif", "weasyprint-sans", "weasyprint-dejavu"}) {
    const std::string name = fmt::format("prints/codecells.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_EQ(s.tables.size(), 1u) << name << "\n" << md;
    ASSERT_EQ(s.tables[0].size(), 13u) << name << "\n" << md;
    EXPECT_EQ(s.tables[0][5], (std::vector<std::string>{"greeting", "'\u4F60\u597D'"})) << name << "\n" << md;
    EXPECT_EQ(s.tables[0][12], (std::vector<std::string>{"encoding", "'UTF8'"})) << name << "\n" << md;
    EXPECT_EQ(s.code.size(), 2u) << name << "\n" << md;
  }
}

// Ruled tables stacked on a page under headings of their own, one of them a
// header alone (its cells' sides too short to count as column rules): each
// full grid is a table of its own and the headings stay between them.
TEST(StructureFixtures, StackedGridsUnderTheirHeadings) {
  for (const char* print : {"weasyprint-serif", "weasyprint-sans", "weasyprint-dejavu"}) {
    const std::string name = fmt::format("prints/stackedgrids.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_EQ(s.tables.size(), 3u) << name << "\n" << md;
    EXPECT_EQ(s.tables[0].size(), 3u) << name << "\n" << md;
    EXPECT_EQ(s.tables[1][0],
              (std::vector<std::string>{"Proposal", "Author", "Champion", "Reviewers", "Notes"}))
        << name << "\n"
        << md;
    EXPECT_EQ(s.tables[2][2], (std::vector<std::string>{"Segmenter v2", "Frank Tang", "2022-01"})) << name;
    for (const char* heading : {"Stage 3", "Stage 2.7", "Stage 2", "Stage 1"})
      EXPECT_TRUE(std::any_of(s.headings.begin(), s.headings.end(),
                              [&](const auto& h) { return h.second == heading; }))
          << name << ": " << heading << "\n"
          << md;
  }
}

// A numbered report's third-level headings, the first over a one-line
// listing, the other two with nothing under them: they stay headings and
// the listing stays code, with no table of numbers and titles. A table of
// clause numbers in the text's face beside a code line stays a table (the
// arbiter's cases).
TEST(StructureFixtures, NumberedHeadingsOverAListingLineStayHeadings) {
  for (const char* print :
       {"libreoffice-report", "libreoffice-report-serif", "libreoffice-report-latinmodern"}) {
    const std::string name = fmt::format("prints/numcode.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_TRUE(s.tables.empty()) << name << "\n" << md;
    for (const char* heading : {"3.0.1 Add the package to your dependencies", "3.0.2 Configure for Android",
                                "3.0.3 Configure for iOS"})
      EXPECT_TRUE(std::any_of(s.headings.begin(), s.headings.end(),
                              [&](const auto& h) { return h.second == heading; }))
          << name << ": " << heading << "\n"
          << md;
    EXPECT_TRUE(has(s.code, "npm install lark-audio")) << name << "\n" << md;
  }
}

// Task lists whose boxes the printer leaves unpainted: each item's first
// line opens with the space after the box, tight or a paragraph's gap
// apart, one item wrapped, some opening with a link. Beside them a quoted
// paragraph, lines broken in a paragraph and in a quotation, an indented
// note and a definition list read as text, as before.
TEST(StructureFixtures, UnpaintedTaskListBoxes) {
  for (const char* print : {"weasyprint-serif", "weasyprint-sans", "weasyprint-dejavu"}) {
    const std::string name = fmt::format("prints/tasklists.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    const std::vector<std::string> items = {
        "Update the changelog with every change merged since the last tag",
        "Run the full test suite on each supported platform and make sure that the nightly builds are green",
        "Bump the version in",
        "Ask a second maintainer to review the release notes",
        "Announce it on",
        "Close the milestone",
        "Publish the documentation for the new release once the packages have reached every mirror and the "
        "caches were cleared",
        "Write the upgrade guide",
        "Drop the deprecated flags, which have warned for two releases and which nobody on the tracker still "
        "relies on",
        "Tag the release"};
    ASSERT_EQ(s.items.size(), items.size()) << name << "\n" << md;
    for (std::size_t k = 0; k < items.size(); ++k) {
      EXPECT_EQ(s.items[k].first, 0) << name << "\n" << md;
      EXPECT_TRUE(s.items[k].second.starts_with(items[k])) << name << ": " << s.items[k].second << "\n" << md;
    }
    for (const char* text :
         {"had to be renewed by two maintainers together. Next time", "Short remark.",
          "The old mill stood by the river: Its wheel turned all day, Its door was painted green, And nobody",
          "Roses are red, Violets are blue, The build is green, And so are you.",
          "This paragraph is set in from the margin as a note. It wraps over more than one line",
          "Send the result to: Release Team 12 Harbour Road Springfield"})
      EXPECT_TRUE(has(s.paragraphs, text)) << name << ": " << text << "\n" << md;
  }
}

// Listings painted after the page's text, on a page that holds a table:
// their strings of emoji come from a fallback face, yet each listing is read
// under its own heading. Lines of emoji in prose stay text where they stand.
TEST(StructureFixtures, PrintedLateListingsWithEmojiStayInPlace) {
  for (const char* print : {"weasyprint-serif", "weasyprint-sans", "weasyprint-dejavu"}) {
    const std::string name = fmt::format("prints/emojilisting.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_EQ(s.code, (std::vector<std::string>{
                          "function clip(str[, width])\n",
                          "// Plain:\nclip('A plain sentence to clip', 7); // \"A plain\"\n"
                          "// Wide:\nclip('🎉🎉🎉 party', 2); // \"🎉🎉\"\n"
                          "clip('👋🏾👋🏾👋🏾', 1); // \"👋🏾\"\n",
                          "function count(str)\n", "count('Ünïcödé☂🍕'); // 9\n", "function split(str)\n",
                          "split('🌵 and 🍋 too'); // ['🌵', ' ', 'a', 'n', 'd']\n", "$ npm test\n"}))
        << name << "\n"
        << md;
    const std::size_t count = md.find("### Count"), split = md.find("### Split");
    EXPECT_LT(md.find("// Plain:"), count) << name << "\n" << md;
    EXPECT_LT(count, md.find("count('Ünïcödé")) << name << "\n" << md;
    EXPECT_LT(md.find("count('Ünïcödé"), split) << name << "\n" << md;
    const std::string prose_name = fmt::format("prints/emojiprose.{}.pdf", print);
    const std::string prose = convert_print(prose_name);
    const Structure t = read_back(prose);
    EXPECT_EQ(t.code, (std::vector<std::string>{"function add(post, mark)\n", "add(post, 'thumbs'); // 2\n"}))
        << prose_name << "\n"
        << prose;
    const std::size_t fire = prose.find("🔥 🔥");
    EXPECT_LT(prose.find("### Clear"), fire) << prose_name << "\n" << prose;
    EXPECT_LT(fire, prose.find("Clearing keeps the post")) << prose_name << "\n" << prose;
    EXPECT_LT(prose.find("🎉 🎉 🎉"), prose.find("add(post, 'thumbs')")) << prose_name << "\n" << prose;
  }
}

// Items whose text is a long code span under a listing: the bullet and the
// item's first words share a run in the body's face, so the line is an
// item, not a line of the listing above it. A listing right under such
// items stays a listing.
TEST(StructureFixtures, PrintedCodeSpanItemsEndTheListingAbove) {
  for (const char* print : {"weasyprint-serif", "weasyprint-sans", "weasyprint-dejavu"}) {
    const std::string name = fmt::format("prints/codeanswers.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_EQ(s.code, (std::vector<std::string>{
                          "// 🎉✨ The first question! ✨🎉\nconst output = `${[] && 'Im'}possible!\n"
                          "You should${'' && `n't`} see a therapist after so much JavaScript`;\n",
                          "$ git branch --list\n* main\n  feature\n"}))
        << name << "\n"
        << md;
    ASSERT_EQ(s.items.size(), 5u) << name << "\n" << md;
    EXPECT_EQ(s.items[1].second, "B: Impossible! You should see a therapist after so much JavaScript")
        << name << "\n"
        << md;
  }
}

// A document made mostly of one-line paragraphs: most of its line steps open
// a paragraph, and its wrapped paragraphs give the lines' pitch. Each short
// paragraph stands alone beside its table. Paragraphs set in tall lines a
// little apart, their gap near the pitch, keep their wrapped lines together.
TEST(StructureFixtures, PrintedOneLineParagraphsStayApart) {
  for (const char* print : {"libreoffice", "libreoffice-serif", "libreoffice-latinmodern"}) {
    const std::string name = fmt::format("prints/oneliners.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_EQ(s.tables.size(), 1u) << name << "\n" << md;
    for (const char* p :
         {"Tidemark keeps a short log of the tides you watch.",
          "Run the installer once on every machine you watch from.", "Then open the settings page.",
          "Heights are in metres unless the file says feet.", "Free to use."})
      EXPECT_TRUE(std::find(s.paragraphs.begin(), s.paragraphs.end(), p) != s.paragraphs.end())
          << p << "\n"
          << name << "\n"
          << md;
    EXPECT_TRUE(has(s.paragraphs, "carries every choice you made with it to the next machine."))
        << name << "\n"
        << md;
    EXPECT_TRUE(has(s.paragraphs, "leaves a gap in its place until a later line fills it in."))
        << name << "\n"
        << md;
  }
  for (const char* print : {"chromium-tight-serif", "chromium-tight-sans", "chromium-tight-dejavu"}) {
    const std::string name = fmt::format("prints/tightlines.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    for (const char* p :
         {"where the water stands calm in every wind but the east, and the readings are taken",
          "and at the end of the day the sheet is carried to the office and filed.",
          "shows which heights were seen through spray.",
          "read from a dial above it that the keeper checks against the board.",
          "and a difference of more than a hand's width is reported the same day."})
      EXPECT_TRUE(has(s.paragraphs, p)) << p << "\n" << name << "\n" << md;
  }
}

// Items that open with a code span starting with a quote or a full stop
// ("'@tag'", ".children"): Writer sets the bullet a tab before them, and
// the item stays an item in the list. A quote closing up against the word
// before it ("parser's") still joins it.
TEST(StructureFixtures, PrintedItemsOpeningWithQuotedCodeStayItems) {
  const std::vector<std::pair<int, std::string>> items = {
      {0, "'@tag' (no value given): tag will have a value of true"},
      {0, "'@tag:name' (value after a colon): tag will be the string 'name'"},
      {0, ".children : the node's children, an Array"},
      {0, "a plain item with code inside it"}};
  for (const char* print : {"libreoffice", "libreoffice-serif", "libreoffice-latinmodern"}) {
    const std::string name = fmt::format("prints/codebullets.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_EQ(s.items, items) << name << "\n" << md;
    EXPECT_TRUE(has(s.paragraphs, "and the parser's result holds them all.")) << name << "\n" << md;
    EXPECT_TRUE(has(s.paragraphs, "The items above are read in order.")) << name << "\n" << md;
  }
}

// Release notes whose section headings open with the same emoji on one
// page: the headings stay headings with their emoji, over their items.
TEST(StructureFixtures, PrintedEmojiHeadingsStayHeadings) {
  const std::vector<std::pair<int, std::string>> headings = {
      {1, "Changelog"},           {2, "Release (2026-04-03)"}, {3, "\U0001F680 Enhancement"},
      {3, "\U0001F3E0 Internal"}, {2, "Release (2026-03-21)"}, {3, "\U0001F680 Enhancement"},
      {3, "\U0001F3E0 Internal"}};
  for (const char* print : {"weasyprint-serif", "weasyprint-sans", "weasyprint-dejavu"}) {
    const std::string name = fmt::format("prints/releasenotes.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_EQ(s.headings, headings) << name << "\n" << md;
    EXPECT_EQ(s.items.size(), 5u) << name << "\n" << md;
  }
}

// A bold paragraph ending in a colon over the list or text it introduces is
// their label, set a paragraph's step above it in the body's face; a
// heading that ends in a colon keeps more space under it (Chromium) or a
// face of its own (Writer), and a bold line with no colon stays a heading.
TEST(StructureFixtures, PrintedBoldLabelsOverListsStayParagraphs) {
  for (const char* print :
       {"chromium-serif", "chromium-sans", "chromium-dejavu", "libreoffice", "libreoffice-serif"}) {
    const std::string name = fmt::format("prints/labels.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    std::vector<std::string> titles;
    for (const auto& [level, t] : s.headings) titles.push_back(t);
    EXPECT_EQ(titles, (std::vector<std::string>{"Release notes", "v2.1.0 (2024-03-02)", "Upgrading",
                                                "Before you upgrade:", "Getting started"}))
        << name << "\n"
        << md;
    // The name set in initials opens no item the label and its text go on.
    for (const char* label : {"P.I.N.N.E.R - a small engine that pins one element to another.",
                              "Demo:", "Open the demo in a browser to try each option.",
                              "Implemented enhancements:", "Fixed bugs:", "Merged pull requests:"})
      EXPECT_TRUE(std::find(s.paragraphs.begin(), s.paragraphs.end(), label) != s.paragraphs.end())
          << label << "\n"
          << name << "\n"
          << md;
    EXPECT_EQ(s.items.size(), 12u) << name << "\n" << md;
  }
}

// A Chinese page between formulas: its short lines ("其中", a sentence
// ended with "。") and the lines of its paragraphs are text set in the face
// every paragraph uses, not headings; the formulas, in the Latin face, are
// no heading style of a Chinese page either. Its numbered headings stay.
TEST(StructureFixtures, PrintedChineseLinesBesideFormulasAreNoHeadings) {
  const std::vector<std::pair<int, std::string>> headings = {
      {1, "第3章 线性模型"}, {2, "3.1 最小二乘法"}, {2, "3.2 对数几率回归"}, {3, "3.2.1 极大似然估计"}};
  for (const char* print : {"chromium-serif", "chromium-sans", "chromium-dejavu"}) {
    const std::string name = fmt::format("prints/formulas.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_EQ(s.headings, headings) << name << "\n" << md;
    for (const char* p : {"其中", "最后一步用到了求和的线性性质。", "以及对数几率函数", "注意"})
      EXPECT_TRUE(std::find(s.paragraphs.begin(), s.paragraphs.end(), p) != s.paragraphs.end())
          << p << "\n"
          << name << "\n"
          << md;
  }
}

// Lines of links that read the same, one under the other, with their
// underlines drawn as thin fills: paragraphs, not rows. The table of the
// same words, told apart by its first column, stays a table.
TEST(StructureFixtures, PrintedLinkLinesStayOutOfTables) {
  // Writer cuts the shorter source's table over a page break: it is printed by Chromium alone.
  const std::vector<std::pair<std::string, std::size_t>> sources = {{"commands", 15}, {"links", 7}};
  for (const auto& [source, link_lines] : sources) {
    std::vector<std::string> prints = {"chromium-serif", "chromium-sans", "chromium-dejavu"};
    if (source == "commands") prints.insert(prints.end(), {"libreoffice", "libreoffice-serif"});
    for (const auto& print : prints) {
      const std::string name = fmt::format("prints/{}.{}.pdf", source, print);
      const std::string md = convert_print(name);
      const Structure s = read_back(md);
      ASSERT_EQ(s.tables.size(), 1u) << name << "\n" << md;
      EXPECT_EQ(s.tables[0].front(), (std::vector<std::string>{"Command", "Reference", "Input", "Output"}))
          << name;
      EXPECT_EQ(s.tables[0].size(), 5u) << name;
      if (!print.starts_with("chromium")) continue;
      std::size_t lines = 0;
      for (std::size_t at = md.find("Command API Reference]("); at != std::string::npos;
           at = md.find("Command API Reference](", at + 1))
        lines += md.compare(md.find(')', at) + 1, 10, " / [Input]") == 0;
      EXPECT_EQ(lines, link_lines) << name << "\n" << md;
    }
  }
}

// A changelog's items of linked numbers and commits in code: Chromium
// underlines each link with a fill and paints the page's background again
// after each one. Neither is a table's drawing; the table of the same
// links on the next page stays.
TEST(StructureFixtures, PrintedChangelogLinksStayOutOfTables) {
  for (const char* print : {"serif", "sans", "dejavu"}) {
    const std::string name = fmt::format("prints/changesets.chromium-{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_EQ(s.tables.size(), 1u) << name << "\n" << md;
    EXPECT_EQ(s.tables[0].front(), (std::vector<std::string>{"Release", "Pull", "Commit", "Author"})) << name;
    ASSERT_EQ(s.tables[0].size(), 4u) << name;
    EXPECT_EQ(s.tables[0][3][0], "0.4.0") << name;
    EXPECT_EQ(s.items.size(), 11u) << name << "\n" << md;
    const auto whole = std::count_if(s.items.begin(), s.items.end(), [](const auto& i) {
      return i.second.find("Thanks @jonas! - The mime type check ignores case.") != std::string::npos;
    });
    EXPECT_EQ(whole, 1) << name << "\n" << md;
  }
}

// A changelog's release headings are links to the comparison of two tags:
// the address is not printed, so it neither makes the heading a formula
// nor the headings the body's type. A linked name in the body's type stays
// in its paragraph.
TEST(StructureFixtures, PrintedLinkedReleaseHeadingsStayHeadings) {
  const std::vector<std::pair<int, std::string>> want = {
      {1, "Change Log"},         {2, "2.3.1 (2025-03-02)"},      {2, "2.3.0 (2025-02-18)"},
      {3, "Bug Fixes"},          {2, "2.2.4 (2025-01-09)"},      {2, "2.2.3 (2024-12-11)"},
      {2, "2.2.2 (2024-11-20)"}, {2, "2.2.1-rc.1 (2024-10-30)"}, {2, "2.2.0 (2024-10-02)"},
      {3, "Bug Fixes"},          {2, "2.1.0 (2024-08-14)"},      {2, "Links"}};
  for (const char* print : {"serif", "sans", "dejavu"}) {
    const std::string name = fmt::format("prints/releases.chromium-{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_EQ(s.headings, want) << name << "\n" << md;
    const auto notes = std::count_if(s.paragraphs.begin(), s.paragraphs.end(), [](const std::string& p) {
      return p == "Note: Version bump only for package @tallow/slider";
    });
    EXPECT_EQ(notes, 6) << name << "\n" << md;
    ASSERT_EQ(s.items.size(), 2u) << name << "\n" << md;
    ASSERT_FALSE(s.paragraphs.empty()) << name;
    EXPECT_TRUE(s.paragraphs.back().starts_with("slider-docs")) << name << "\n" << md;
  }
}

// A tagged print whose headings are a code span, or hold a link or
// emphasis: the tags name them headings whatever their face. A line that
// is only a code span, bold or not, is no heading.
TEST(StructureFixtures, PrintedTaggedHeadingsOfCodeSpansStayHeadings) {
  const std::vector<std::pair<int, std::string>> want = {
      {1, "@tallow/store"},          {2, "Usage"},       {2, "API"},
      {3, "store(path, [options])"}, {4, "db.get(key)"}, {4, "db.put(key, value)"},
      {4, "Reading in order"},       {3, "db.close()"},  {2, "License"}};
  for (const char* print : {"serif", "sans", "dejavu"}) {
    const std::string name = fmt::format("prints/signatures.chromium-{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_EQ(s.headings, want) << name << "\n" << md;
    EXPECT_EQ(md.find("# npm test"), std::string::npos) << name << "\n" << md;
    EXPECT_EQ(md.find("# db.ready"), std::string::npos) << name << "\n" << md;
    EXPECT_NE(md.find("Keeps value under key"), std::string::npos) << name << "\n" << md;
  }
}

// Untagged prints whose headings are code spans, in the body's code face
// and size: the outline names each and opens at it, so each is a heading,
// one level under the heading its entry hangs from. The same text in a
// listing under the heading, and lines that are only a code span, bold or
// not, stay code.
TEST(StructureFixtures, PrintedOutlinedHeadingsOfCodeSpansStayHeadings) {
  const std::vector<std::string> want = {
      "@tallow/store", "Usage",      "API",    "store(path, [options])", "db.get(key)", "db.put(key, value)",
      "max",           "db.close()", "License"};
  for (const char* print :
       {"weasyprint-serif", "weasyprint-sans", "weasyprint-dejavu", "libreoffice", "libreoffice-serif"}) {
    const std::string name = fmt::format("prints/bookmarks.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    std::vector<std::string> texts;
    for (const auto& h : s.headings) texts.push_back(h.second);
    ASSERT_EQ(texts, want) << name << "\n" << md;
    const auto level = [&](std::size_t i) { return s.headings[i].first; };
    EXPECT_EQ(level(3), level(2) + 1) << name << "\n" << md;
    for (std::size_t i : {4u, 5u, 6u}) EXPECT_EQ(level(i), level(3) + 1) << name << ": " << want[i];
    EXPECT_EQ(level(7), level(3)) << name;
    EXPECT_TRUE(has(s.code, "db.get(key)")) << name << "\n" << md;
    EXPECT_TRUE(has(s.code, "npm test")) << name << "\n" << md;
  }
}

// A page of headings and one closing line, each a single row, with its
// listings painted after them: the closing line is the page's text, not a
// running foot, so each listing reads under its heading and before the line.
TEST(StructureFixtures, PrintedListingsReadBeforeThePagesLastLine) {
  for (const char* print : {"serif", "sans", "dejavu"}) {
    const std::string name = fmt::format("prints/usage.chromium-{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_EQ(s.code.size(), 2u) << name << "\n" << md;
    EXPECT_EQ(s.code[0], "npm install tag-probe\n") << name;
    ASSERT_FALSE(s.paragraphs.empty()) << name << "\n" << md;
    EXPECT_EQ(s.paragraphs.back(), "Note: It does not know retired tags.") << name << "\n" << md;
    EXPECT_LT(md.find("Usage"), md.find("import probe")) << name << "\n" << md;
    EXPECT_LT(md.find("//=> false"), md.find("Note: It does")) << name << "\n" << md;
  }
}

// A changelog whose one-line release headings outnumber the notes under
// them: the headings' bold size is no body size, so they keep the first
// level and the feature heading under one of them reads as a heading too.
TEST(StructureFixtures, PrintedReleaseHeadingsOverFewNotesKeepTheirLevels) {
  for (const char* print : {"serif", "sans", "dejavu"}) {
    const std::string name = fmt::format("prints/bumps.chromium-{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_EQ(s.headings.size(), 14u) << name << "\n" << md;
    EXPECT_EQ(s.headings[0], (std::pair<int, std::string>{1, "Change Log"})) << name;
    EXPECT_EQ(s.headings[1], (std::pair<int, std::string>{1, "3.12.0 (2023-12-01)"})) << name;
    EXPECT_EQ(s.headings[5], (std::pair<int, std::string>{3, "Features"})) << name << "\n" << md;
    EXPECT_EQ(s.headings[13], (std::pair<int, std::string>{1, "3.8.0 (2023-01-03)"})) << name;
    EXPECT_EQ(s.items.size(), 1u) << name;
  }
}

// Writer sets a changelog's release headings a little above the body in
// bold; with no other heading of that size, the releases' numbers alone
// give it. The lines after each stay its items and paragraphs.
TEST(StructureFixtures, WriterReleaseNumberHeadingsStayHeadings) {
  const std::vector<std::pair<int, std::string>> want = {
      {1, "Changelog"}, {2, "4.2.0"}, {2, "4.1.2 (2024-06-02)"}, {2, "4.1.1"}, {2, "[4.1.0] - 2024-03-18"},
      {2, "4.0.0"},     {2, "2024"}};
  for (const char* print : {"libreoffice", "libreoffice-serif", "libreoffice-latinmodern"}) {
    const std::string name = fmt::format("prints/history.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_EQ(s.headings, want) << name << "\n" << md;
    EXPECT_EQ(s.items.size(), 6u) << name << "\n" << md;
    ASSERT_EQ(s.paragraphs.size(), 2u) << name << "\n" << md;
    EXPECT_TRUE(s.paragraphs[0].starts_with("The card table of 2024")) << name;
  }
}

// A numbered report sets a long section number hard against its title
// where the tab after it found no room. A number that goes on from the
// heading before it is parted from its title whatever that starts with (a
// code span, a small letter, capitals); a release number inside a title
// and one in a paragraph keep their letters. An empty section's heading
// over the next one's stays two headings; a title wrapped over two lines
// stays one.
TEST(StructureFixtures, WriterSectionNumbersPartFromTheirTitles) {
  const std::vector<std::string> want = {"1 Relay kit",
                                         "1.1 Setup",
                                         "1.1.1 Server",
                                         "1.1.1.1 server.listen(port)",
                                         "1.1.1.2 examples",
                                         "1.1.1.3 HTTP tunnels",
                                         "1.1.1.4 className - [string]",
                                         "1.1.2 Client",
                                         "1.1.2.1 client.send(data)",
                                         "1.2 Usage",
                                         "1.3 Develop",
                                         "1.4 Moving a relay from one host to another without dropping the "
                                         "requests it holds",
                                         "1.5 Releases",
                                         "1.5.0.1 options",
                                         "1.5.1 3.1.1rc1 changes",
                                         "1.5.2 Notes"};
  for (const char* print :
       {"libreoffice-report", "libreoffice-report-serif", "libreoffice-report-latinmodern"}) {
    const std::string name = fmt::format("prints/sections.{}.pdf", print);
    const std::string md = convert_print(name);
    std::vector<std::string> got;
    for (const auto& h : read_back(md).headings) got.push_back(h.second);
    EXPECT_EQ(got, want) << name << "\n" << md;
    EXPECT_NE(md.find("Version 2.0.4beta fixed"), std::string::npos) << name << "\n" << md;
  }
}

// Writer draws a strike-through as a line across the words. Inside a table
// ruled only under its header, that line rules off no row: the table keeps
// all its rows. Struck words in the paragraph under it stay struck there.
TEST(StructureFixtures, WriterStruckCellsKeepTheirTable) {
  for (const char* print : {"libreoffice", "libreoffice-serif", "libreoffice-latinmodern"}) {
    const std::string name = fmt::format("prints/struck.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_EQ(s.tables.size(), 1u) << name << "\n" << md;
    const auto& t = s.tables[0];
    ASSERT_EQ(t.size(), 11u) << name << "\n" << md;
    EXPECT_EQ(t[0], (std::vector<std::string>{"Identifier", "Description"})) << name;
    EXPECT_EQ(t[3], (std::vector<std::string>{"strikethrough", "Strikethrough text"})) << name;
    EXPECT_EQ(t[6], (std::vector<std::string>{"underline", "Removed in version 2"})) << name;
    EXPECT_EQ(t[10], (std::vector<std::string>{"hr", "Horizontal rule"})) << name;
    ASSERT_FALSE(s.paragraphs.empty()) << name;
    EXPECT_TRUE(s.paragraphs.back().starts_with("The dark prop is gone")) << name << "\n" << md;
    EXPECT_NE(md.find("<s>compact</s>"), std::string::npos) << name << "\n" << md;
  }
}

// A table inside a list item stands in from the rule Writer draws under
// its header, the rule starting at the item's marker: its cells start with
// the header's first cell, so no empty corner stands before them, and the
// next item out at the margin ends it. Lines under a rule in another item
// are no table.
TEST(StructureFixtures, WriterTableInAListItem) {
  for (const char* print : {"libreoffice", "libreoffice-serif", "libreoffice-latinmodern"}) {
    const std::string name = fmt::format("prints/listtable.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_EQ(s.tables.size(), 1u) << name << "\n" << md;
    const auto& t = s.tables[0];
    ASSERT_EQ(t.size(), 5u) << name << "\n" << md;
    EXPECT_EQ(t[0], (std::vector<std::string>{"value", "effect"})) << name;
    EXPECT_EQ(t[2],
              (std::vector<std::string>{"loose or \"fold\"",
                                        "Match names in any case and report the spelling that was found"}))
        << name << "\n"
        << md;
    EXPECT_EQ(t[4], (std::vector<std::string>{"\"none\"",
                                              "Turn matching off and accept every name without a warning"}))
        << name << "\n"
        << md;
    const auto root = md.find("- **root**");
    ASSERT_NE(root, std::string::npos) << name << "\n" << md;
    EXPECT_LT(md.find("|\"none\"|"), root) << name;
    EXPECT_NE(md.find("\nNotes are kept with the file they belong to", root), std::string::npos)
        << name << "\n"
        << md;
    EXPECT_NE(md.find("- second note in the list", root), std::string::npos) << name << "\n" << md;
  }
}

// A table whose first column holds only pictures, which do not print, shows
// an empty column under its first header cell: its rows, set apart from
// their cells' wrapped lines, still make it a table, the column kept empty.
TEST(StructureFixtures, WriterTableWithAnEmptyFirstColumn) {
  for (const char* print : {"libreoffice", "libreoffice-serif", "libreoffice-latinmodern"}) {
    const std::string name = fmt::format("prints/icontable.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_EQ(s.tables.size(), 1u) << name << "\n" << md;
    const auto& t = s.tables[0];
    ASSERT_EQ(t.size(), 5u) << name << "\n" << md;
    EXPECT_EQ(t[0], (std::vector<std::string>{"Icon", "Name", "Description"})) << name;
    EXPECT_EQ(t[2], (std::vector<std::string>{
                        "", "docs", "A documentation page generated from the notes or from the stories."}))
        << name << "\n"
        << md;
    EXPECT_EQ(t[4], (std::vector<std::string>{"", "group",
                                              "A generic group holding pages, stories and components."}))
        << name;
    EXPECT_NE(md.find("\nTo choose where badges are shown"), std::string::npos) << name << "\n" << md;
  }
}

// A table of two header cells whose first column holds only pictures, so
// that its text stands in one column under the second header cell: its rows
// set apart from their wrapped lines make it a table, the first column kept
// empty. One-line rows under such a header show no rows apart from lines and
// stay text.
TEST(StructureFixtures, WriterTableOfOneTextColumnUnderTwoHeaderCells) {
  for (const char* print : {"libreoffice", "libreoffice-serif", "libreoffice-latinmodern"}) {
    const std::string name = fmt::format("prints/featuretable.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_EQ(s.tables.size(), 1u) << name << "\n" << md;
    const auto& t = s.tables[0];
    ASSERT_EQ(t.size(), 5u) << name << "\n" << md;
    EXPECT_EQ(t[0], (std::vector<std::string>{"Feature", "Description"})) << name;
    EXPECT_EQ(t[4][0], "") << name;
    EXPECT_NE(t[4][1].find("Only the strings a page shows are sent with it;"), std::string::npos)
        << name << "\n"
        << md;
    EXPECT_NE(md.find("\nRead the guide for the setup of each place."), std::string::npos) << name << "\n"
                                                                                           << md;
  }
}

// Writer's centred table of check marks: an emoji is drawn wider than the
// advance it was centred by, so each mark stands a little off its header's
// centre. The list under the table stays a list.
TEST(StructureFixtures, WriterCentredTableOfEmojiMarks) {
  for (const char* print : {"libreoffice", "libreoffice-serif", "libreoffice-latinmodern"}) {
    const std::string name = fmt::format("prints/modes.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_EQ(s.tables.size(), 1u) << name << "\n" << md;
    const auto& t = s.tables[0];
    ASSERT_EQ(t.size(), 6u) << name << "\n" << md;
    EXPECT_EQ(t[0], (std::vector<std::string>{"Mode", "Network requests?", "Reads recordings?",
                                              "Writes recordings?"}))
        << name;
    EXPECT_EQ(t[2], (std::vector<std::string>{"preview", "\u2611\ufe0f", "\u2611\ufe0f", ""})) << name;
    EXPECT_EQ(t[5], (std::vector<std::string>{"replay", "", "\u2611\ufe0f", ""})) << name;
    EXPECT_EQ(s.items.size(), 5u) << name << "\n" << md;
  }
}

// A benchmark table of ten columns squeezed into Writer's page: each
// figure is cut inside its digits over two or three lines, which go on in
// the figure's row.
TEST(StructureFixtures, WriterFiguresCutWhereTheirColumnsRanOut) {
  for (const char* print : {"libreoffice", "libreoffice-serif", "libreoffice-latinmodern"}) {
    const std::string name = fmt::format("prints/benchmarks.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_EQ(s.tables.size(), 1u) << name << "\n" << md;
    const auto& t = s.tables[0];
    ASSERT_EQ(t.size(), 5u) << name << "\n" << md;
    ASSERT_EQ(t[1].size(), 10u) << name;
    EXPECT_EQ(t[1][1], "71,177,801") << name;
    EXPECT_EQ(t[3][3], "1,538,166") << name;
    EXPECT_EQ(t[4][9], "1,031,683") << name;
    EXPECT_NE(md.find("\nThe figures were taken on one machine"), std::string::npos) << name << "\n" << md;
  }
}

// A page of a Writer print in one column whose listing lines run past its
// middle, beside nothing: no two-column page whose lines run over its
// gutter, so each listing line stays whole.
TEST(StructureFixtures, WriterListingLinesAcrossAOneColumnPageStayWhole) {
  const std::string md = convert_print("samples/config_listings_libreoffice_p85.pdf");
  EXPECT_NE(md.find("type ExternalIntegrationKind = \"intercom\" | \"crispChat\";"), std::string::npos) << md;
  EXPECT_NE(md.find("type Headers = Record<string, string>;"), std::string::npos) << md;
}

// Listings painted after the page's text whose every line opens with
// spaces start their text that many cells in from the lines around them:
// each still reads under the line that leads into it.
TEST(StructureFixtures, PrintedIndentedListingsReadInPlace) {
  const std::vector<std::string> order = {"development dependency:",
                                          "npm install lint-gate",
                                          "to the package:",
                                          "npm pkg set scripts.gate",
                                          "Render",
                                          "import gate from",
                                          "or with require",
                                          "var gate = require",
                                          "Note: the hook"};
  for (const char* print : {"serif", "sans", "dejavu"}) {
    const std::string name = fmt::format("prints/indented.chromium-{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_EQ(s.code.size(), 4u) << name << "\n" << md;
    EXPECT_EQ(s.code[1], "npm pkg set scripts.gate=lint-gate\nnpm pkg set hooks.commit=\"npm run gate\"\n")
        << name;
    for (std::size_t k = 1; k < order.size(); ++k)
      EXPECT_LT(md.find(order[k - 1]), md.find(order[k])) << name << ": " << order[k] << "\n" << md;
  }
}

// Listings painted after the page's text read in place: one under each
// numbered step, set in from the step's number, and a one-line listing that
// stands less than a jump above the heading the stream last painted.
TEST(StructureFixtures, PrintedListingsReadUnderTheirStepsAndHeadings) {
  for (const char* print : {"serif", "sans", "dejavu"}) {
    std::string name = fmt::format("prints/walkthrough.chromium-{}.pdf", print);
    std::string md = convert_print(name);
    Structure s = read_back(md);
    ASSERT_EQ(s.code.size(), 3u) << name << "\n" << md;
    std::size_t at = 0;
    for (const char* part :
         {"1. Add a steps file", "touch steps.js", "2. Import the runner", "import { step }",
          "3. Run the first step", "step('build')", "4. Check the output folder", "Each step waits"}) {
      const std::size_t next = md.find(part, at);
      EXPECT_NE(next, std::string::npos) << name << ": " << part << "\n" << md;
      at = next == std::string::npos ? at : next;
    }
    name = fmt::format("prints/install.chromium-{}.pdf", print);
    md = convert_print(name);
    s = read_back(md);
    ASSERT_EQ(s.code.size(), 2u) << name << "\n" << md;
    EXPECT_EQ(s.code[0], "npm install size-probe --save\n") << name;
    EXPECT_LT(md.find("Installation"), md.find("npm install")) << name << "\n" << md;
    EXPECT_LT(md.find("npm install"), md.find("Usage")) << name << "\n" << md;
    EXPECT_LT(md.find("Usage"), md.find("const sizeProbe")) << name << "\n" << md;
  }
}

// A numbered report sets each heading's number at a tab of its own, over a
// page-wide background: the number and its title are a heading, the list
// under it a list. The table under the last heading stays.
TEST(StructureFixtures, PrintedNumberedHeadingsStayOutOfTables) {
  for (const char* print : {"serif", "sans", "dejavu"}) {
    const std::string name = fmt::format("prints/versions.chromium-report-{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_EQ(s.tables.size(), 1u) << name << "\n" << md;
    EXPECT_EQ(s.tables[0].front(), (std::vector<std::string>{"Version", "Released", "Angular"})) << name;
    EXPECT_EQ(s.tables[0].size(), 5u) << name;
    EXPECT_NE(std::find(s.headings.begin(), s.headings.end(), std::pair<int, std::string>{1, "2 Details"}),
              s.headings.end())
        << name << "\n"
        << md;
    std::vector<std::string> items;
    for (const auto& [depth, text] : s.items) items.push_back(text);
    EXPECT_NE(std::find(items.begin(), items.end(), "Last updated: Tue, 29 Oct 2024 23:02:54 GMT"),
              items.end())
        << name << "\n"
        << md;
  }
}

// Wrapped cells, two tables in a row and a list right under a table.
TEST(StructureFixtures, PrintedTablesEndWhereTheyEnd) {
  const Rows settings = {
      {"Name", "Kind", "Meaning"},
      {"retries", "number",
       "How many times a failed request is sent again before the client gives up and reports the error"},
      {"timeout", "number", "Seconds to wait"},
      {"verbose", "boolean",
       "Whether every request and every answer is written to the log, headers included"}};
  const std::vector<Rows> rest = {{{"Code", "Text"}, {"200", "OK"}, {"404", "Not found"}},
                                  {{"Unit", "Factor"}, {"km", "1000"}, {"cm", "0.01"}},
                                  {{"Flag", "Effect"}, {"-q", "quiet"}, {"-v", "verbose"}}};
  for (const char* print : kPrints) {
    const std::string name = fmt::format("prints/tables.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_EQ(s.tables.size(), 4u) << name << "\n" << md;
    EXPECT_EQ(s.tables[0], settings) << name << "\n" << md;
    for (std::size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(s.tables[i + 1], rest[i]) << name << "\n" << md;
    ASSERT_EQ(s.items.size(), 2u) << name << "\n" << md;
    EXPECT_EQ(s.items[0].second, "first item of the list after the table") << name;
    EXPECT_EQ(s.headings.size(), 2u) << name << "\n" << md;
  }
}

// Rules that underline no header row: thematic breaks in the prints, and
// hand-drawn pages with a rule under a heading, under a title in two parts
// and over a bulleted list. Only the drawn table is a table.
TEST(StructureFixtures, RulesWithoutTablesStayText) {
  for (const char* print : kPrints) {
    const std::string name = fmt::format("prints/rules.{}.pdf", print);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    EXPECT_TRUE(s.tables.empty()) << name << "\n" << md;
    EXPECT_EQ(s.items.size(), 2u) << name << "\n" << md;
  }
  for (const char* face : {"helvetica", "times"}) {
    const std::string name = fmt::format("prints/rule_pages.{}.pdf", face);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_EQ(s.tables.size(), 1u) << name << "\n" << md;
    EXPECT_EQ(s.tables[0].size(), 4u) << name << "\n" << md;
    EXPECT_EQ(s.tables[0][2],
              (std::vector<std::string>{"workers", "4", "How many requests are served at the same time"}))
        << name;
    EXPECT_TRUE(has(s.paragraphs, "settings it does not know are reported and left alone.")) << name << "\n"
                                                                                             << md;
    EXPECT_EQ(s.items.size(), 4u) << name << "\n" << md;
    EXPECT_EQ(s.items[0].second, "Install the runtime") << name;
  }
}

// A tagged table whose last column stands past a gap no line of the page
// crosses stays one table: the tree puts those cells in the others' rows.
// A tagged table that a two-column print breaks over its columns (each row
// whole in one column, prose beside it) leaves the page read by column.
TEST(StructureFixtures, TaggedRowsKeepAPageWhole) {
  for (const char* face : {"serif", "sans", "dejavu"}) {
    const std::string name = fmt::format("prints/operators.chromium-{}.pdf", face);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_EQ(s.tables.size(), 1u) << name << "\n" << md;
    const auto& t = s.tables[0];
    ASSERT_EQ(t.size(), 13u) << name << "\n" << md;
    EXPECT_EQ(t[0], (std::vector<std::string>{"operator", "query string", "filter object"})) << name;
    EXPECT_EQ(t[1], (std::vector<std::string>{"equal", "?size=big", "{ size: \"big\" }"})) << name;
    for (const auto& row : t) EXPECT_FALSE(row.back().empty()) << name << "\n" << md;
    EXPECT_EQ(s.items.size(), 16u) << name << "\n" << md;
  }
  for (const char* face : {"serif", "sans", "dejavu"}) {
    const std::string name = fmt::format("prints/dues.chromium-2col-{}.pdf", face);
    const std::string md = convert_print(name);
    const Structure s = read_back(md);
    ASSERT_EQ(s.tables.size(), 1u) << name << "\n" << md;
    ASSERT_EQ(s.tables[0].size(), 41u) << name << "\n" << md;
    for (std::size_t i = 1; i < 41; ++i) EXPECT_EQ(s.tables[0][i][0], fmt::format("Berth {}", i)) << name;
    ASSERT_GE(s.paragraphs.size(), 4u) << name << "\n" << md;
    EXPECT_EQ(s.paragraphs[0].rfind("North harbour stone meadow", 0), 0u) << name << "\n" << md;
    EXPECT_EQ(s.paragraphs[0].back(), '.') << name << "\n" << md;
    EXPECT_EQ(s.paragraphs[2].rfind("River river ledger meadow", 0), 0u) << name << "\n" << md;
  }
  // A right-to-left table whose header row is drawn again atop the next
  // column: that row stands on both sides but cuts nothing. (The Noto Serif
  // and Liberation Sans prints read their page of rows as one table anyway.)
  const std::string name = "prints/semantics.chromium-2col-dejavu.pdf";
  const std::string md = convert_print(name);
  const Structure s = read_back(md);
  ASSERT_FALSE(s.tables.empty()) << md;
  for (const auto& t : s.tables) EXPECT_EQ(t.front(), (std::vector<std::string>{"Element", "توضیحات"})) << md;
}

}  // namespace
}  // namespace pagesift::markdown
