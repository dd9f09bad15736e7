/*
 * Checks the queries that walk the document model (blankness, plain text, byte counts and
 * backticks), the optional text value, and the release of very deep trees. The queries are run on
 * small hand-built trees whose results can be counted by eye. The last test repeats some of them
 * on chains 200000 levels deep, where one stack frame per level would not fit.
 */
#include <gtest/gtest.h>

#include "../support/model_builders.h"
#include "../support/small_stack.h"

namespace folivex::testing {
namespace {

TEST(ModelQueries, BlanknessFollowsVisibleContent) {
  struct Case {
    const char* name;
    Inline inl;
    bool blank;
  };
  // An image counts as visible even without alt text. A link is blank only when its target is
  // empty and its children are blank too.
  const std::vector<Case> cases = {
      {"spaces and tabs", txt(" \t "), true},
      {"bookmark", bookmark("b"), true},
      {"line break", br(), true},
      {"image with empty alt", Inline{Image::without_target("")}, false},
      {"checkbox", checkbox(false), false},
      {"note ref", note_ref("n"), false},
      {"blank math", math("  "), true},
      {"link without target, blank children", link(LinkKind::Url, "", run(txt(" "), br())), true},
      {"link without target or children", link(LinkKind::Url, "", {}), true},
      {"link with target", link(LinkKind::Url, "x", {}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(inlines_blank(c.inl), c.blank) << c.name;
}

TEST(ModelQueries, PlainTextOfInlinesAndBlocks) {
  std::string s;
  // The box gives [x], the break a newline, the link its children but not its target, and the note
  // reference nothing.
  inlines_plain_text(run(checkbox(true), txt(" done"), br(), link(LinkKind::Url, "u", run(txt("l"))),
                         note_ref("n"), math("x^2")),
                     s);
  EXPECT_EQ(s, "[x] done\nlx^2");

  // Covered slots are skipped; a first row with one cell of colspan 2.
  Block t = table({{cell(blocks(para("a")), 2), covered(0, 0)}, {cell("b"), cell("c")}}, 0);
  EXPECT_EQ(block_plain_text(t), "a b c");
  // Empty pieces remain in the joins.
  Block l = list(kBullet, 1, {item(blocks(para("a"))), item(blocks(para(""))), item(blocks(para("c")))});
  EXPECT_EQ(block_plain_text(l), "a  c");
  // The empty list still takes part in the join as an empty piece, which is why two spaces stand
  // between q and x.
  Block nested = quote(blocks(para("q"), list(kBullet, 1, {}), code_block("x")));
  EXPECT_EQ(block_plain_text(nested), "q  x");
}

TEST(ModelQueries, TextBytesMeasure) {
  struct Case {
    const char* name;
    Blocks blocks;
    std::uint64_t bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty list", blocks(list(kBullet, 1, {})), 0});
  cases.push_back({"rule", blocks(Block{Rule{}}), 0});
  // The letter takes 2 bytes; the remaining 4 match the newline and the [x] that a break and a
  // ticked box give as plain text.
  cases.push_back(
      {"two-byte char, break, checkbox", blocks(para(run(txt("\xC3\xA9"), br(), checkbox(true)))), 6});
  cases.push_back({"covered cell and ab", blocks(table({{covered(0, 0), cell("ab")}}, 0)), 2});
  cases.push_back({"quote > list > code",
                   blocks(quote(blocks(list(kBullet, 1, {item(blocks(code_block("x = 1")))})))), 5});
  // The target is counted here, 3 + 2 = 5, although the plain text of a link leaves it out.
  cases.push_back(
      {"link target and children", blocks(para(run(link(LinkKind::Url, "abc", run(txt("de")))))), 5});
  for (const Case& c : cases) EXPECT_EQ(blocks_text_bytes(c.blocks), c.bytes) << c.name;
}

TEST(ModelQueries, BacktickTest) {
  EXPECT_TRUE(inline_has_backtick(txt("a`b")));
  // Inline code counts even when its content holds no backtick, unless it is blank. A link's
  // target counts for a URL but not for an internal link.
  EXPECT_TRUE(inline_has_backtick(code("x")));
  EXPECT_FALSE(inline_has_backtick(code(" ")));
  EXPECT_FALSE(inline_has_backtick(link(LinkKind::Internal, "a`b", run(txt("x")))));
  EXPECT_TRUE(inline_has_backtick(link(LinkKind::Url, "a`b", run(txt("x")))));
  EXPECT_TRUE(inline_has_backtick(Inline{Image::without_target("`")}));
}

// Builds a chain of `depth` nested quotes, lists and links without recursion.
Block deep_chain(std::size_t depth) {
  Block b = para(run(txt("leaf")));
  // Grows from the leaf outwards, cycling through quote, list and table, and moves the whole tree
  // built so far into the next container.
  for (std::size_t i = 0; i < depth; ++i) {
    if (i % 3 == 0) {
      b = quote(blocks(std::move(b)));
    } else if (i % 3 == 1) {
      // The vector is filled with push_back so that the subtree is moved; a braced list would copy
      // its elements, and here that means the whole chain.
      std::vector<ListItem> items;
      items.push_back(item(blocks(std::move(b))));
      b = list(kBullet, 1, std::move(items));
    } else {
      std::vector<TableRow> rows(1);
      rows[0].push_back(cell(blocks(std::move(b))));
      b = table(std::move(rows), 0);
    }
  }
  return b;
}

TEST(ModelValues, OptionalTextReadsLikeAnOptional) {
  model::OptionalText none;
  EXPECT_FALSE(none);
  EXPECT_EQ(none, std::nullopt);
  EXPECT_EQ(none.value_or("x"), "x");
  EXPECT_EQ(static_cast<std::optional<std::string>>(none), std::nullopt);
  model::OptionalText id = std::optional<std::string>("a");
  model::OptionalText copy = id;
  *copy += "b";  // a copy owns its own text
  EXPECT_EQ(*id, "a");
  EXPECT_EQ(copy, std::string_view("ab"));
  EXPECT_NE(id, copy);
  copy = id;
  EXPECT_EQ(id, copy);
  copy = std::nullopt;
  EXPECT_FALSE(copy.has_value());
  EXPECT_EQ(id->size(), 1U);
}

TEST(ModelTeardown, DeepTreesReleaseOnSmallStack) {
  // Both chains are destroyed before the lambda returns, so their destructors run on the small
  // stack as well. A destructor or query that recursed once per level would overflow it.
  run_on_small_stack([] {
    Block b = deep_chain(200000);
    EXPECT_EQ(item_text_bytes(0, b), 4u);
    EXPECT_EQ(block_plain_text(b), "leaf");
    Inline l = txt("x");
    for (int i = 0; i < 200000; ++i) l = link(LinkKind::Url, "u", run(std::move(l)));
    EXPECT_FALSE(inlines_blank(l));
  });
}

}  // namespace
}  // namespace folivex::testing
