/*
 * Renders whole documents and checks what only shows across blocks: note numbering, anchors, the
 * table budget and very deep nesting. The local helper renders each document twice, once from a
 * constant document and once releasing the body on the way, and expects equal output. The tests
 * for the budget and for deep nesting call the renderer directly, as one needs the error and the
 * other a small stack.
 */
#include <gtest/gtest.h>

#include "../support/model_builders.h"
#include "../support/small_stack.h"
#include "render/markdown/markdown.h"

namespace folivex::testing {
namespace {

std::string render(const Document& d) {
  auto r = render::markdown::render_markdown(d);
  EXPECT_TRUE(r.has_value());
  // Releasing the body block by block as it is written changes nothing.
  Document copy = d;
  // Works on a copy because this variant uses up the body it is given.
  EXPECT_EQ(render::markdown::render_markdown_releasing_body(copy), r);
  return r.value_or("");
}

Note note(std::string id, Blocks b) { return Note{std::move(id), std::move(b), false}; }

TEST(DocumentRendering, EmptyAndFinalNewline) {
  EXPECT_EQ(render(doc({})), "");
  EXPECT_EQ(render(doc(blocks(para("a"), para(" "), para("b")))), "a\n\nb\n");
}

// Numbers follow references depth first. B comes first in the text and gets 1, the note C that B
// refers to gets 2 before the body's next reference, A gets 3, and the unreferenced U comes last
// with 4. The reference to the blank E vanishes, and of the two notes named A the first counts.
TEST(DocumentRendering, NotesNumberedByReferenceOrder) {
  std::vector<Note> notes;
  notes.push_back(note("A", blocks(para("note a"))));
  notes.push_back(note("B", blocks(para(run(txt("note b"), note_ref("C"))))));
  notes.push_back(note("C", blocks(para("inner"))));
  notes.push_back(note("E", blocks(para(" "))));  // blank: never numbered
  notes.push_back(note("U", blocks(para("unreferenced"))));
  notes.push_back(note("A", blocks(para("duplicate a"))));
  Document d =
      doc(blocks(para(run(txt("x"), note_ref("B"), note_ref("A"), note_ref("E")))), std::move(notes));
  EXPECT_EQ(render(d),
            "x[^1][^3]\n\n"
            "[^1]: note b[^2]\n\n"
            "[^2]: inner\n\n"
            "[^3]: note a\n\n"
            "[^4]: unreferenced\n");
}

TEST(DocumentRendering, MultiBlockNoteIsIndented) {
  std::vector<Note> notes;
  notes.push_back(note("n", blocks(para("a"), para("b"))));
  // Later blocks of a note need four spaces of indent to stay part of it.
  EXPECT_EQ(render(doc(blocks(para(run(note_ref("n")))), std::move(notes))), "[^1]\n\n[^1]: a\n\n    b\n");
}

TEST(DocumentRendering, HeadingAndBookmarkAnchors) {
  // The heading "Ref 1" takes the anchor ref-1, so the bookmark of the same name becomes ref-1-1.
  // A bookmark inside a heading and the heading's own id both lead to the heading's anchor, so
  // "hb" and "hid" link to "in" and no extra anchor is written.
  Document d =
      doc(blocks(heading(1, "Intro"), heading(1, "Intro"), heading(1, "Intro!"), heading(2, "!!"),
                 heading(2, "?"), heading(2, "Ref 1"), heading(2, run(txt("In "), bookmark("hb")), "hid"),
                 para(run(txt("see "), bookmark("Ref 1"), link(LinkKind::Internal, "Ref 1", run(txt("r"))),
                          link(LinkKind::Internal, "hb", run(txt("h"))),
                          link(LinkKind::Internal, "hid", run(txt("i")))))));
  const std::string out = render(d);
  EXPECT_NE(out.find("see <a id=\"ref-1-1\"></a>[r](#ref-1-1)[h](#in)[i](#in)"), std::string::npos) << out;
  // Heading anchors themselves are not written; check the allocator directly.
  render::markdown::AnchorAllocator alloc;
  std::vector<std::string> got;
  // The suffix counts up until the name is free. The second "a" finds a-1 already taken as a name
  // of its own and becomes a-2; the second "a-1" becomes a-1-1.
  for (const char* base : {"intro", "intro", "intro", "a-1", "a", "a", "a-1"}) {
    got.push_back(render::markdown::unique_anchor(alloc, base));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"intro", "intro-1", "intro-2", "a-1", "a", "a-2", "a-1-1"}));
  // Case folding goes beyond ASCII, the comma is dropped, inner spaces turn into hyphens and outer
  // ones are trimmed.
  EXPECT_EQ(render::markdown::heading_slug(run(txt(" Hello, World-2 \xC3\x84 "))), "hello-world-2-\xC3\xA4");
  EXPECT_EQ(render::markdown::heading_slug(run(txt("!!"))), "");
}

TEST(DocumentRendering, PaddedTableGridsAreBudgeted) {
  // One very wide row over many short ones would write rows x width cells.
  std::vector<TableRow> rows;
  TableRow wide;
  // The widest row sets the width of the grid, so 2001 rows of 2001 columns cover 4004001
  // positions although only 4001 cells exist.
  for (int i = 0; i < 2001; ++i) wide.push_back(cell("w"));
  rows.push_back(std::move(wide));
  for (int i = 0; i < 2000; ++i) rows.push_back(TableRow{cell("x")});
  Document d = doc(blocks(table(std::move(rows), 0)));
  auto r = render::markdown::render_markdown(d);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind(), ImportErrorKind::ResourceLimit);
  EXPECT_EQ(describe_error(r.error()),
            "resource limit exceeded (max_grid_slots): document tables cover 4004001 grid positions");
}

TEST(DocumentRendering, DeepNestingRendersOnSmallStack) {
  // The nested blocks are built, rendered and destroyed within the lambda, so any of these steps
  // that recursed once per level would need a deep stack here.
  run_on_small_stack([] {
    // Alternating quotes and lists, plus a table at the bottom, 3000 deep;
    // and a long chain of notes each referencing the next.
    Block b = table({{cell(blocks(list(kBullet, 1, {item(blocks(quote(blocks(para("cell")))))})))}}, 0);
    for (int i = 0; i < 3000; ++i) {
      if (i % 2 == 0) {
        b = quote(blocks(std::move(b)));
      } else {
        // The vector is filled by push_back because elements of a braced list can only be copied,
        // and that would copy the whole nested tree at every level.
        std::vector<ListItem> items;
        items.push_back(item(blocks(std::move(b))));
        b = list(kBullet, 1, std::move(items));
      }
    }
    std::vector<Note> notes;
    // Each note refers to the next, and the last one to n20000, which does not exist. That
    // reference disappears, leaving "t" alone in note 20000.
    for (int i = 0; i < 20000; ++i) {
      notes.push_back(
          note("n" + std::to_string(i), blocks(para(run(txt("t"), note_ref("n" + std::to_string(i + 1)))))));
    }
    // The reference to n0 starts the chain; from there the numbers follow it in order.
    Document d = doc(blocks(std::move(b), para(run(note_ref("n0")))), std::move(notes));
    auto out = render::markdown::render_markdown(d);
    ASSERT_TRUE(out.has_value());
    EXPECT_NE(out->find("\u2022 cell"), std::string::npos);
    EXPECT_NE(out->find("[^20000]: t\n"), std::string::npos);
    // Comes last because it uses up the body of d.
    EXPECT_EQ(render::markdown::render_markdown_releasing_body(d), out);
  });
}

}  // namespace
}  // namespace folivex::testing
