/*
 * Renders single blocks to Markdown and compares the exact text, one case for each form or edge of
 * a block kind. The model builders make the blocks, and a local helper renders each with a context
 * of its own, so no case depends on another. Many expectations exist because a plain rendering
 * would be read back as something else, such as a label taken for a list marker or a wide indent
 * taken for code.
 */
#include <gtest/gtest.h>

#include "../support/model_builders.h"
#include "render/markdown/markdown.h"

namespace folivex::testing {
namespace {

// A block that writes no output yields "<nothing>", which keeps "no block" apart from an empty
// string. The context is empty, so notes and anchors do not resolve here.
std::string render(const Block& b) {
  render::markdown::RenderContext ctx;
  return render::markdown::render_block(b, ctx).value_or("<nothing>");
}

TEST(BlockRendering, EachVariant) {
  struct Case {
    const char* name;
    Block block;
    const char* out;
  };
  std::vector<Case> cases;
  // Levels are clamped to the six Markdown has: 0 becomes 1 and 9 becomes 6.
  cases.push_back({"heading level 0", heading(0, "H"), "# H"});
  cases.push_back({"heading level 9", heading(9, "H"), "###### H"});
  cases.push_back({"blank heading", heading(2, " "), "<nothing>"});
  // A closing run of hashes after a space would be dropped by a Markdown reader, so its first hash
  // is escaped.
  cases.push_back({"trailing hashes kept", heading(2, "C #"), "## C \\#"});
  cases.push_back({"hash-only heading", heading(1, "##"), "# \\##"});
  cases.push_back({"paragraph ending in a break", para(run(txt("a"), br())), "a"});
  cases.push_back({"two breaks only", para(run(br(), br())), "<nothing>"});
  cases.push_back({"leading spaces trimmed per line", para(run(txt("  a"), br(), txt("   b "))), "a\\\nb"});
  // Continuation lines are indented to the width of the marker: "10. " is four columns, where "9.
  // " would need three.
  cases.push_back(
      {"decimal from 9",
       list(kDecimal, 9, {item(blocks(para("a"))), item(blocks(para(run(txt("b"), br(), txt("c")))))}),
       "9. a\n10. b\\\n    c"});
  cases.push_back({"nested bullets",
                   list(kBullet, 1, {item(blocks(para("a"), list(kBullet, 1, {item(blocks(para("b")))})))}),
                   "- a\n\n  - b"});
  cases.push_back({"loose by two paragraphs",
                   list(kBullet, 1, {item(blocks(para("a"), para("b"))), item(blocks(para("c")))}),
                   "- a\n\n  b\n\n- c"});
  cases.push_back({"label replaces marker", list(kDecimal, 1, {item(blocks(para("x")), "1.")}), "- 1\\. x"});
  // Labels become real markers only where they count on from each other: 4 and 5 do, but 9 breaks
  // the run, and a lone "2)" has no neighbour to count with. Those turn into bullets with the
  // label as escaped text.
  cases.push_back(
      {"counting parenthesis labels are ordered items",
       list(kDecimal, 1,
            {item(blocks(para("a")), "4)"), item(blocks(para("b")), "5)"), item(blocks(para("c")), "9)"),
             item(blocks(para("d")), "a)"), item(blocks(para("e")), "2)")}),
       "4) a\n5) b\n- 9\\) c\n- a) d\n- 2\\) e"});
  cases.push_back({"counting labels with leading zeros are ordered items; another delimiter is not",
                   list(kDecimal, 1,
                        {item(blocks(para("a")), "01."), item(blocks(para("b")), "02."),
                         item(blocks(para("c")), "03)"), item(blocks(para("d")), "1.")}),
                   "01. a\n02. b\n- 03\\) c\n- 1\\. d"});
  // Markdown has decimal markers only, so upper roman from 3 is written as 3 and 4. An item
  // without content still keeps its marker and with it the count.
  cases.push_back({"letters and romans count as numbers",
                   list(kUpperRoman, 3, {item(blocks(para("x"))), item({})}), "3. x\n4. "});
  cases.push_back({"empty list", list(kBullet, 1, {}), "<nothing>"});
  // The text after the label starts in column ten, but the item's content starts in column two.
  // Indenting b by four or more beyond that would make it code, so it stops at five.
  cases.push_back({"wide label keeps content out of code",
                   list(kBullet, 1, {item(blocks(para("a"), para("b")), "(xxvii)")}),
                   "- (xxvii) a\n\n     b"});
  // CommonMark allows at most nine digits in an ordered marker, so ten digits are written as text
  // in a bullet.
  cases.push_back({"decimal beyond nine digits", list(kDecimal, 1000000000, {item(blocks(para("x")))}),
                   "- 1000000000. x"});
  // A pipe table cannot do without a header row, so an empty one is added.
  cases.push_back({"header-less table, trailing empty rows",
                   table({{cell("a"), cell("b")}, {cell(""), cell("")}, {cell(""), cell("")}}, 0),
                   "|  |  |\n| --- | --- |\n| a | b |"});
  cases.push_back({"all-empty table", table({{cell(""), cell("")}}, 1), "<nothing>"});
  cases.push_back({"header and ragged rows", table({{cell("h1"), cell("h2")}, {cell("x")}}, 1),
                   "| h1 | h2 |\n| --- | --- |\n| x |  |"});
  cases.push_back({"covered slots are empty cells",
                   table({{cell(blocks(para("wide")), 2), covered(0, 0)}, {cell("a"), cell("b")}}, 1),
                   "| wide |  |\n| --- | --- |\n| a | b |"});
  cases.push_back({"quote of two paragraphs", quote(blocks(para("a"), para("b"))), "> a\n>\n> b"});
  cases.push_back({"empty quote", quote(blocks(para(" "))), "<nothing>"});
  // The fence has to be longer than any run of backticks inside: four in the text, hence five.
  cases.push_back({"code with four backticks", code_block("a````b\n\n"), "`````\na````b\n`````"});
  cases.push_back({"code language", code_block("{}", "json"), "```json\n{}\n```"});
  // The language ends at the newline; otherwise the rest would spill into the code.
  cases.push_back({"hostile language", code_block("x", " py\nthon`x "), "```py\nx\n```"});
  cases.push_back({"empty code", code_block(""), "```\n\n```"});
  // A bare dollar is escaped so it cannot end the formula, while one already escaped is left
  // alone.
  cases.push_back({"display math", Block{MathBlock{" a $ b \\$ c "}}, "$$\na \\$ b \\$ c\n$$"});
  cases.push_back({"blank math", Block{MathBlock{" "}}, "<nothing>"});
  cases.push_back({"rule", Block{Rule{}}, "---"});
  for (const Case& c : cases) EXPECT_EQ(render(c.block), c.out) << c.name;
}

}  // namespace
}  // namespace folivex::testing
