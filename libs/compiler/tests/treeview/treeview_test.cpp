/*
 * Runs indented and box-drawing listings through parse_tree_view or compile and checks the
 * resulting node tree, error text and SVG. Grammar tests read the model directly: nodes is a flat
 * vector whose entry 0 is the implicit root, children are indices into it, and node numbers follow
 * source order. Render tests search the compiled SVG for text, class names and icon ids, and
 * name_x pulls label positions out of it with a regex. Results are asserted to hold a value or an
 * error before most dereferences, so a failed compile ends the test there.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "../chart_test_util.h"
#include "diagrams/treeview/treeview.h"

namespace orvane::diagrams::treeview {
namespace {

using orvane::testing::chart_data_file;
using orvane::testing::compile;
using orvane::testing::count_of;
using orvane::testing::well_formed;

// A failed parse is recorded with EXPECT, which does not leave the test, because ASSERT cannot be
// used in a function that returns a value. The caller then gets a default-constructed model, so
// indexing into nodes relies on the parse having succeeded.
TreeViewModel parsed(const std::string& src, std::optional<std::string> front = std::nullopt) {
  auto m = parse_tree_view(src, front);
  EXPECT_TRUE(m) << src << ": " << (m ? "" : m.error().message);
  return m ? *m : TreeViewModel{};
}

// Resolves the child indices of one node to names, in child order. Node 0 gives the top-level
// rows.
std::vector<std::string> names(const TreeViewModel& m, std::size_t node) {
  std::vector<std::string> out;
  for (std::size_t c : m.nodes[node].children) out.push_back(m.nodes[c].name);
  return out;
}

TEST(TreeViewGrammar, IndentedListings) {
  using V = std::vector<std::string>;
  // The header alone still counts one node, the root.
  EXPECT_EQ(parsed("treeView-beta\n").node_count, 1u);
  // Nodes are numbered a=1, b=2, c=3, d=4, src/=5 and the quoted empty name=6. Just one trailing
  // slash is taken off a name, so "src//" becomes "src/", and a quoted empty string still makes a
  // row.
  auto m = parsed("treeView-beta\na/\n  b\n    c\n   d\nsrc//\n\"\"\n");
  EXPECT_EQ(names(m, 0), (V{"a", "src/", ""}));
  EXPECT_FALSE(m.nodes[1].is_file);
  EXPECT_EQ(names(m, 1), (V{"b"}));
  EXPECT_EQ(names(m, 2), (V{"c", "d"}));  // 3 spaces: b's 2 is the nearest smaller
  EXPECT_TRUE(m.nodes[6].is_file);

  // Text after ## is description to the end of the line, so the :::hot on the first row stays
  // text, while on the second row it stands before ## and sets the class. An empty icon() reads as
  // "none".
  auto a = parsed(
      "treeView-beta\nmain.c  ## entry point :::hot\nutil.c :::hot icon(pack:star) ## library\nx icon()\n");
  EXPECT_EQ(a.nodes[1].name, "main.c");
  EXPECT_EQ(a.nodes[1].description, "entry point :::hot");
  EXPECT_EQ(a.nodes[2].class_name, "hot");
  EXPECT_EQ(a.nodes[2].icon, "pack:star");
  EXPECT_EQ(a.nodes[2].description, "library");
  EXPECT_EQ(a.nodes[3].icon, "none");

  // The keyword is consumed from the front of "titles.txt" and the remaining "s.txt" becomes the
  // row. The next two checks show that a title statement beats the title passed in as the second
  // argument, which is used when there is no statement.
  auto t = parsed("treeView-beta\ntitles.txt\n");
  EXPECT_EQ(t.nodes[1].name, "s.txt");  // "title" is its own token
  EXPECT_EQ(parsed("treeView-beta\ntitle My project\na\n", std::string("F")).title, "My project");
  EXPECT_EQ(parsed("treeView-beta\na\n", std::string("F")).title, "F");
}

TEST(TreeViewGrammar, BoxDrawingListings) {
  using V = std::vector<std::string>;
  // The row holding just a vertical guide adds no node, so the numbering is project=1, src=2,
  // main.c=3, README.md=4, and README.md still attaches to project after the deeper main.c.
  auto m = parsed(
      "treeView-beta\nproject/\n\u251c\u2500\u2500 src/\n\u2502   \u2514\u2500\u2500 main.c\n\u2502\n"
      "\u2514\u2500\u2500 README.md\n");
  EXPECT_EQ(names(m, 1), (V{"src", "README.md"}));
  EXPECT_EQ(names(m, 2), (V{"main.c"}));
  // The first indented glyph in column 2 sets the unit to 2.
  auto unit = parsed("treeView-beta\nr/\n  \u2514\u2500\u2500 x/\n    \u2514\u2500\u2500 y\n");
  // The glyphs stand in columns 2 and 4, one unit of 2 apart, and one unit adds 4 to the depth: 8,
  // then 12. With a wider unit y could land beside x instead of under it.
  EXPECT_EQ(unit.nodes[2].depth, 8);
  EXPECT_EQ(unit.nodes[3].depth, 12);
  EXPECT_EQ(names(unit, 2), (V{"y"}));

  struct Case {
    const char* src;
    const char* message;
    std::uint32_t line;
  };
  const Case cases[] = {
      {"treeView-beta\nr/\n\u251c\u2500\u2500 a\n   oops\n",
       "Line 4: Unexpected indentation without box-drawing characters. In box-drawing format, use "
       "\u251c\u2500\u2500 or "
       "\u2514\u2500\u2500 prefixes for indented nodes.",
       4},
      {"treeView-beta\nr/\n\u2514\u2500\u2500 \n",
       "Line 3: Empty node \u2014 expected a filename or directory name after the box-drawing prefix", 3},
  };
  // These messages carry their own "Line N:" prefix, and the same number must also arrive in the
  // error's line field.
  for (const Case& c : cases) {
    auto r = compile(c.src);
    ASSERT_FALSE(r) << c.src;
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().line, c.line);
    EXPECT_EQ(r.error().code, kErrorParse);
  }
  // Parser errors after a rewrite name the source line: the guide line is
  // dropped, so output line 4 is source line 5.
  auto after = compile("treeView-beta\nr/\n\u2502\n\u251c\u2500\u2500 a\ntitle late\n");
  ASSERT_FALSE(after);
  EXPECT_TRUE(after.error().message.starts_with("Parse error on line 5:")) << after.error().message;
  EXPECT_EQ(after.error().line, 5u);
}

TEST(TreeViewGrammar, Errors) {
  struct Case {
    const char* src;
    const char* tail;
  };
  // A title is refused once a row has been read, and a whitespace-only line ahead of the first row
  // is reported as a missing name. Only the end of each message is compared, which leaves the
  // position text in front of it unpinned.
  const Case cases[] = {
      {"treeView-beta\na\ntitle My project\n", "Expecting a name but found `title My project`."},
      {"treeView-beta\n  \n  b\n", "Expecting a name but found `  `."},
  };
  for (const Case& c : cases) {
    auto r = compile(c.src);
    ASSERT_FALSE(r) << c.src;
    EXPECT_TRUE(r.error().message.ends_with(c.tail)) << r.error().message;
  }
  // A description marker with no name before it fails in the lexer, not the parser, hence the
  // different prefix.
  auto lexical = compile("treeView-beta\n## generated\n");
  ASSERT_FALSE(lexical);
  EXPECT_TRUE(lexical.error().message.starts_with("Lexical error on line 2.")) << lexical.error().message;
  auto header = parse_tree_view("treeView-beta %% c\na\n", std::nullopt);
  ASSERT_FALSE(header);
}

TEST(TreeViewRender, RowsGuidesIconsAndCompactForm) {
  // Entity codes are decoded in names and descriptions alike: #9829; is the heart, #amp; is &,
  // #quot; is a double quote. The search uses the text collected by well_formed, where these
  // appear as plain characters.
  auto codes = compile("treeView-beta\nlove #9829;/\n  a #amp; b.txt  ## it #quot;works#quot;\n");
  ASSERT_TRUE(codes);
  std::string coded;
  ASSERT_TRUE(well_formed(codes->svg, &coded));
  for (const char* t : {"love \u2665", "a & b.txt", "it \"works\""})
    EXPECT_NE(coded.find(t), std::string::npos) << t;

  auto empty = compile("treeView-beta\n");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->width, 16);
  EXPECT_EQ(empty->height, 16);

  auto r = compile(chart_data_file("treeview", "box_drawing.txt"));
  ASSERT_TRUE(r) << r.error().message;
  std::string text;
  ASSERT_TRUE(well_formed(r->svg, &text));
  for (const char* t :
       {"Ostrel source tree", "project", "compiler", "diagram compiler", "markdown-parser", "README.md"})
    EXPECT_NE(text.find(t), std::string::npos) << t;
  // These counts belong to the contents of box_drawing.txt; adding or removing a row there means
  // changing them here.
  EXPECT_EQ(count_of(r->svg, "orvane-tree-dir"), 6u);
  EXPECT_EQ(count_of(r->svg, "orvane-tree-file"), 2u);
  EXPECT_EQ(count_of(r->svg, "orvane-tree-highlight"), 1u);
  EXPECT_EQ(count_of(r->svg, "<path d=\""), 4u);  // one guide per folder with children

  // README.MD matches the ".md" entry despite its case, docs/ gets the folder icon, .gitignore
  // falls back to the file icon and icon(none) suppresses the last one. That makes three icons for
  // four rows.
  auto icons = compile(
      "---\nconfig:\n  treeView:\n    showIcons: true\n    extensionIcons:\n      \".md\": markdown\n---\n"
      "treeView-beta\ndocs/\n  README.MD\n  .gitignore\n  skip.txt icon(none)\n");
  ASSERT_TRUE(icons) << icons.error().message;
  EXPECT_NE(icons->svg.find("data-icon=\"mermaid-treeview:markdown\""), std::string::npos);
  EXPECT_NE(icons->svg.find("data-icon=\"mermaid-treeview:folder\""), std::string::npos);
  EXPECT_EQ(count_of(icons->svg, "data-icon=\"mermaid-treeview:file\""), 1u);
  EXPECT_EQ(count_of(icons->svg, "orvane-icon"), 3u);

  std::string wide =
      "treeView-beta\nroot/\n  a-very-long-folder-name-that-keeps-going/\n"
      "    another-long-file-name-for-the-listing.txt ## and a description that is long\n";
  // The same source is compiled with and without a maxWidth of 200. Only the direction of the
  // change is checked: less width has to be paid for with more height.
  auto first = compile(wide);
  auto narrow = compile(wide, R"({"maxWidth":200})");
  ASSERT_TRUE(first && narrow);
  EXPECT_LT(narrow->width, first->width);
  EXPECT_GT(narrow->height, first->height);
}

// Name x of every row, keyed by the row's data-id.
std::map<std::string, double> name_x(const std::string& svg) {
  std::map<std::string, double> out;
  // Group 1 is the row id and group 2 the label's x; an icon's nested svg between them is optional
  // and skipped. The dot does not match a line break, so that svg has to sit on one line. The raw
  // string needs its own delimiter because the pattern contains a parenthesis followed by a quote,
  // which would end a plain one.
  const std::regex row(
      R"re(data-id="([^"]*)">(?:<svg[^>]*>.*?</svg>)?<text class="orvane-label" x="([-0-9.]+)")re");
  // A default-constructed iterator marks the end. If an id occurs twice, the later row overwrites
  // the earlier.
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), row); it != std::sregex_iterator(); ++it)
    out[(*it)[1]] = std::stod((*it)[2]);
  return out;
}

TEST(TreeViewRender, ChildrenStandRightOfTheirParent) {
  // Every mix of icons between a folder's group and its children's group.
  for (const char* src : {
           "treeView-beta\nroot/\n  dir/ icon(folder)\n    kid.c\n  other.txt\n",
           "treeView-beta\nroot/\n  dir/ icon(folder)\n    kid.c icon(file)\n",
           "treeView-beta\nroot/\n  dir/\n    kid.c icon(file)\n",
           "treeView-beta\nroot/\n  dir/\n    kid.c\n",
       }) {
    auto r = compile(src);
    ASSERT_TRUE(r) << src;
    auto x = name_x(r->svg);
    // Presence is checked first because operator[] on the map would insert a missing name with x
    // 0, and the comparisons below would then test a made-up position.
    ASSERT_TRUE(x.count("root") && x.count("dir") && x.count("kid.c")) << src;
    EXPECT_GT(x["dir"], x["root"]) << src;
    EXPECT_GT(x["kid.c"], x["dir"]) << src;
  }
  // Without icons the indent per level stays 20.
  auto plain = name_x(compile("treeView-beta\nroot/\n  dir/\n    kid.c\n")->svg);
  EXPECT_DOUBLE_EQ(plain["kid.c"] - plain["dir"], 20);
}

}  // namespace
}  // namespace orvane::diagrams::treeview
