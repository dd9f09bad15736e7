/*
 * Checks how list numbers are spelled, how flat list items become nested lists, and how styled
 * paragraphs, link targets and text cleanup behave at their edges. The assembly tests make flat
 * items, move them into build_lists and inspect the tree that comes back. The styled-run test goes
 * step by step instead: paragraphs enter an accumulator that puts finished blocks into an output
 * vector, so the last run shows up only after a flush.
 */
#include <gtest/gtest.h>

#include "../support/model_builders.h"
#include "model/lists.h"

namespace folivex::testing {
namespace {

TEST(ListNumbers, FormatsEveryStyle) {
  struct Case {
    ListNumberStyle style;
    std::uint64_t n;
    const char* text;
  };
  // Letters count without a zero digit: 27 is 1 * 26 + 1 and so aa, 702 is 26 * 26 + 26 and so zz.
  // Zero has no letter or Roman form and comes out as digits, as does 4000. Ordinals depend on the
  // last two digits: 113 ends in 13 and takes th, while 102 takes nd.
  const Case cases[] = {
      {kDecimal, 10, "10"},
      {kLowerLetter, 1, "a"},
      {kLowerLetter, 26, "z"},
      {kLowerLetter, 27, "aa"},
      {kLowerLetter, 28, "ab"},
      {kLowerLetter, 702, "zz"},
      {kLowerLetter, 703, "aaa"},
      {kLowerLetter, 0, "0"},
      {kUpperLetter, 27, "AA"},
      {kLowerRoman, 3999, "mmmcmxcix"},
      {kLowerRoman, 4000, "4000"},
      {kLowerRoman, 0, "0"},
      {kUpperRoman, 14, "XIV"},
      {kOrdinal, 1, "1st"},
      {kOrdinal, 2, "2nd"},
      {kOrdinal, 3, "3rd"},
      {kOrdinal, 4, "4th"},
      {kOrdinal, 0, "0th"},
      {kOrdinal, 11, "11th"},
      {kOrdinal, 12, "12th"},
      {kOrdinal, 113, "113th"},
      {kOrdinal, 21, "21st"},
      {kOrdinal, 102, "102nd"},
      {kBullet, 3, "-"},
      {9, 3, "-"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_list_number(c.style, c.n), c.text) << c.n;
  EXPECT_EQ(list_marker(kLowerRoman, 3), "iii.");
  EXPECT_EQ(word_number_style(5), kOrdinal);
  EXPECT_EQ(list_marker(kBullet, 3), "-");
  EXPECT_EQ(list_marker(kDecimal, UINT64_MAX), "18446744073709551615.");
}

// Level and number are neighbours of the same type, so swapping them at a call still compiles.
PendingListItem pending(std::string text, std::uint64_t list_id, ListNumberStyle style, std::uint64_t level,
                        std::uint64_t number) {
  return PendingListItem{blocks(para(std::move(text))), std::nullopt, list_id, style, level, number};
}

TEST(ListAssembly, NestsRunsOfDeeperItems) {
  std::vector<PendingListItem> items;
  items.push_back(pending("a", 1, kBullet, 0, 0));
  items.push_back(pending("b", 1, kBullet, 1, 0));
  items.push_back(pending("c", 1, kBullet, 1, 0));
  items.push_back(pending("d", 1, kBullet, 0, 0));
  Blocks out = build_lists(std::move(items));
  ASSERT_EQ(out.size(), 1u);
  const List& l = *out[0].get_if<List>();
  ASSERT_EQ(l.items.size(), 2u);
  // Item a holds its own paragraph first and then the list made of b and c; d returns to level 0
  // as the second outer item.
  ASSERT_EQ(l.items[0].blocks.size(), 2u);
  EXPECT_EQ(l.items[0].blocks[1].get_if<List>()->items.size(), 2u);
}

TEST(ListAssembly, StartsNewListsWhereItemsDoNotContinue) {
  struct Case {
    const char* name;
    std::vector<PendingListItem> items;
    std::size_t lists;
  };
  std::vector<Case> cases;
  {
    // The gap between 1 and 3 splits numbered items, while the three bullets in the next case stay
    // together although they repeat one number.
    Case c{"numbers 1, 3 break the list", {}, 2};
    c.items.push_back(pending("a", 1, kDecimal, 0, 1));
    c.items.push_back(pending("b", 1, kDecimal, 0, 3));
    cases.push_back(std::move(c));
  }
  {
    Case c{"bullets ignore numbers", {}, 1};
    for (int i = 0; i < 3; ++i) c.items.push_back(pending("a", 1, kBullet, 0, 1));
    cases.push_back(std::move(c));
  }
  {
    Case c{"different list ids", {}, 2};
    c.items.push_back(pending("a", 1, kBullet, 0, 0));
    c.items.push_back(pending("b", 2, kBullet, 0, 0));
    cases.push_back(std::move(c));
  }
  {
    Case c{"deeper first item: empty holder item, then a new list", {}, 2};
    c.items.push_back(pending("a", 1, kBullet, 1, 0));
    c.items.push_back(pending("b", 1, kBullet, 0, 0));
    cases.push_back(std::move(c));
  }
  for (Case& c : cases) {
    Blocks out = build_lists(std::move(c.items));
    EXPECT_EQ(out.size(), c.lists) << c.name;
  }
}

TEST(ListAssembly, LevelsFromFilesCannotNestWithoutBound) {
  // One item per level up to a huge level: nesting stays bounded and every
  // item is kept.
  std::vector<PendingListItem> items;
  // Levels run 0, 1000, 2000 and on to 4999000, so a builder that took them literally would nest
  // far too deep.
  for (std::uint64_t lvl = 0; lvl < 5000; ++lvl) items.push_back(pending("x", 1, kBullet, lvl * 1000, 0));
  items.push_back(pending("y", 1, kBullet, UINT64_MAX, 0));
  Blocks out = build_lists(std::move(items));
  std::size_t depth = 0;
  // Follows the last block of the last item downwards. Levels only rise in this input, so that is
  // the deepest branch. Levels start at 0, hence the + 1 in the bound below.
  const Blocks* cur = &out;
  while (!cur->empty()) {
    const List* l = cur->back().get_if<List>();
    if (l == nullptr) break;
    ++depth;
    cur = &l->items.back().blocks;
  }
  EXPECT_LE(depth, kMaxListLevel + 1);
  std::string text;
  for (const Block& b : out) text += block_plain_text(b);
  EXPECT_EQ(std::count(text.begin(), text.end(), 'x'), 5000);
}

TEST(StyledRuns, QuoteAndCodeRunsCollectParagraphs) {
  Blocks out;
  StyleRunAccumulator acc;
  push_styled_paragraph(acc, kQuoteStyle, run(txt("q1")), out);
  push_styled_paragraph(acc, kQuoteStyle, run(txt(" ")), out);  // blank: dropped
  push_styled_paragraph(acc, kQuoteStyle, run(txt("q2")), out);
  push_styled_paragraph(acc, kCodeStyle, run(txt(" ")), out);  // closes the quote
  push_styled_paragraph(acc, kCodeStyle, run(txt("a")), out);
  push_styled_paragraph(acc, kCodeStyle, run(txt("")), out);
  push_styled_paragraph(acc, kCodeStyle, run(txt("b")), out);
  push_styled_paragraph(acc, kCodeStyle, run(txt("")), out);
  flush_styled_run(acc, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].get_if<Quote>()->blocks.size(), 2u);
  // A blank code line survives only between other lines: those before a and after b vanish, and
  // the middle one becomes the empty line.
  EXPECT_EQ(out[1].get_if<CodeBlock>()->text, "a\n\nb");

  // The accumulator is reused after its flush, so nothing of the code run may remain in it; a run
  // of blanks alone yields no block.
  Blocks none;
  push_styled_paragraph(acc, kQuoteStyle, run(txt("")), none);
  flush_styled_run(acc, none);
  EXPECT_TRUE(none.empty());
}

TEST(StyledRuns, StyleNamesAndFlags) {
  EXPECT_EQ(classify_style_name("Preformatted_20_Text"), kCodeStyle);
  EXPECT_EQ(classify_style_name("  Quote "), kQuoteStyle);
  EXPECT_EQ(classify_style_name("Intense Quote"), kQuoteStyle);
  EXPECT_EQ(classify_style_name("Heading 1"), kNoStyle);
  // A flag set on the left wins even when it is off. The right side fills only unset flags.
  EXPECT_EQ(merge_style_flags({kUnset, kOn, kOff, kUnset}, {kOn, kOff, kOn, kUnset}),
            (StyleFlags{kOn, kOn, kOff, kUnset}));
}

TEST(LinkTargets, SchemesAndFieldInstructions) {
  struct Case {
    const char* text;
    bool scheme;
  };
  // A slash or backslash after C: marks a drive path, but C:x counts as a scheme. The part before
  // the colon must not be empty or start with a digit.
  const Case cases[] = {{"C:/dir", false}, {"C:\\dir", false}, {"C:x", true},    {"mailto:a@b", true},
                        {":x", false},     {"1a:b", false},    {"plain", false}, {"a1+-.:x", true}};
  for (const Case& c : cases) EXPECT_EQ(has_uri_scheme(c.text), c.scheme) << c.text;
  EXPECT_EQ(classify_link_target("#").kind, LinkKind::Internal);
  EXPECT_EQ(classify_link_target("#").text, "");

  // The file and the place after \l are joined with #. With \l alone, as in the next call, the
  // target is internal.
  Inlines r = parse_field_instruction("HYPERLINK \"guide.html\" \\l \"sec 2\"", run(txt("word")));
  ASSERT_EQ(r.size(), 1u);
  const Link* l = r[0].get_if<Link>();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->target, (LinkTarget{LinkKind::Path, "guide.html#sec 2"}));
  Inlines top = parse_field_instruction("hyperlink \\l \"top\"", run(txt("w")));
  EXPECT_EQ(top[0].get_if<Link>()->target, (LinkTarget{LinkKind::Internal, "top"}));
  EXPECT_NE(parse_field_instruction("PAGE", run(txt("3")))[0].get_if<Text>(), nullptr);
  EXPECT_NE(parse_field_instruction("HYPERLINK \"x\"", run(txt("  ")))[0].get_if<Text>(), nullptr);
}

TEST(TextCleanup, SanitizeAndCollapse) {
  // The literal is split because a hex escape takes in every hex digit that follows: \xA0 directly
  // before c would be read as one longer escape.
  EXPECT_EQ(sanitize_text("a\r\nb\xC2\xA0"
                          "c\xC2\xAD"
                          "d\te\x01\xE2\x80\x8B"),
            "a b cd\te");
  EXPECT_EQ(collapse_whitespace(" a\t\n  b "), " a b ");
  Inlines r = run(bold("x"), link(LinkKind::Url, "u", run(Inline{Text{"y", kOn, kOn}})));
  // Only the first flag is set, so bold is forced off, also inside the link's children, while
  // italic stays on.
  clear_inline_styles(r, {true, false, false});
  EXPECT_EQ(r[0].get_if<Text>()->bold, kOff);
  EXPECT_EQ(r[1].get_if<Link>()->children[0].get_if<Text>()->bold, kOff);
  EXPECT_EQ(r[1].get_if<Link>()->children[0].get_if<Text>()->italic, kOn);
}

TEST(TextCleanup, DisplayMathOnly) {
  // Breaks and blank text may separate the formulas; a word among them, or no formula at all,
  // gives no value.
  auto two = display_math_only(run(math("a"), br(), txt(" "), math("b")));
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(*two, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(display_math_only(run(math("a"), txt("word"))).has_value());
  EXPECT_FALSE(display_math_only(run(txt(" "))).has_value());
}

}  // namespace
}  // namespace folivex::testing
