#include <gtest/gtest.h>

#include "markdown/internal.h"
#include "markdown/writer.h"
#include "support/layout_items.h"

namespace pagesift::markdown {
namespace {

using testing::item;
using testing::outline;

TextItem mono(std::string t, float x, float y, std::uint32_t page) {
  TextItem it = item(std::move(t), x, y, page);
  it.font = "Courier";
  return it;
}

// A four-page document: running head, page numbers, headings, paragraphs that
// wrap and continue across pages, a list, code, and text that looks like markup.
std::vector<TextItem> document() {
  std::vector<TextItem> items;
  for (std::uint32_t p = 1; p <= 4; ++p) {
    items.push_back(item("Ostrel Annual Report 2026", 72, 770, p, 9));
    items.push_back(item(std::to_string(p), 300, 40, p, 9));
    float y = 720;
    auto body = [&](std::string t) {
      items.push_back(item(std::move(t), 72, y, p));
      y -= 14;
    };
    if (p == 1) {
      items.push_back(item("Introduction", 72, y, p, 20));
      y -= 34;
      body("This paragraph starts on the first line and");
      body("goes on to a second line of the same paragraph.");
      y -= 14;
      body("A literal <script> tag stays text and a_b*c too.");
      body("# this line only looks like a heading");
      y -= 14;
      body("\u2022 First bullet item");
      body("\u2022 Second bullet item");
      y -= 14;
      items.push_back(mono("int main() {", 72, y, p));
      y -= 14;
      items.push_back(mono("  return 0; // ```", 72, y, p));
      y -= 14;
      items.push_back(mono("}", 72, y, p));
      y -= 28;
    }
    if (p == 2) {
      items.push_back(item("Methods", 72, y, p, 16));
      y -= 30;
    }
    for (int k = 0; k < 12; ++k)
      body("Body line " + std::to_string(k) + " of page " + std::to_string(p) + " in text");
    y -= 14;
    body("A closing sentence for page " + std::to_string(p) + ".");
  }
  return items;
}

TEST(ConvertToMarkdown, StructuredDocument) {
  MarkdownContext context;
  context.page_count = 4;
  const std::string md = convert_to_markdown(document(), MarkdownOptions{}, {}, {}, context);
  const auto o = outline(md);
  ASSERT_GE(o.headings.size(), 2u) << md;
  EXPECT_EQ(o.headings[0], (std::pair<int, std::string>{1, "Introduction"})) << md;
  EXPECT_EQ(o.headings[1].second, "Methods") << md;
  EXPECT_LT(o.headings[0].first, o.headings[1].first + 1);
  EXPECT_EQ(o.list_items, (std::vector<std::string>{"First bullet item", "Second bullet item"})) << md;
  ASSERT_EQ(o.code_blocks.size(), 1u) << md;
  EXPECT_EQ(o.code_blocks[0], "int main() {\n  return 0; // ```\n}\n");
  EXPECT_EQ(o.html_nodes, 0u) << md;
  ASSERT_GE(o.paragraphs.size(), 3u);
  EXPECT_EQ(o.paragraphs[0], "Ostrel Annual Report 2026");  // kept on its first page
  EXPECT_EQ(o.paragraphs[1],
            "This paragraph starts on the first line and goes on to a second line of the same paragraph.");
  EXPECT_EQ(o.paragraphs[2],
            "A literal <script> tag stays text and a_b*c too. # this line only looks like a heading");
  // The running head stays once, on the first page; page numbers are gone.
  EXPECT_EQ(md.find("Ostrel Annual Report 2026"), md.rfind("Ostrel Annual Report 2026")) << md;
  for (const auto& p : o.paragraphs) EXPECT_FALSE(p == "1" || p == "2" || p == "3" || p == "4") << p;
  // Reading order: every page's text follows the page before.
  EXPECT_LT(md.find("of page 1"), md.find("of page 2"));
  EXPECT_LT(md.find("of page 3"), md.find("of page 4"));
}

TEST(ConvertToMarkdown, EdgeInputs) {
  const MarkdownContext none;
  EXPECT_EQ(convert_to_markdown({}, MarkdownOptions{}, {}, {}, none), "");
  TextItem image = item("[Image: Figure 3]", 72, 500);
  image.kind = ItemKind::Image;
  image.width = 100;
  image.height = 80;
  EXPECT_EQ(convert_to_markdown({image}, MarkdownOptions{}, {}, {}, none), "");
  MarkdownOptions with_images;
  with_images.switches[10] = true;
  const std::string md = convert_to_markdown(
      {image, item("Text below the figure", 72, 400), item("and its second line", 72, 386)}, with_images, {},
      {}, none);
  EXPECT_EQ(md, "![Image: Figure 3](image)\n\nText below the figure and its second line\n");
  TextItem prefix = image;
  prefix.text = "[Image: ";
  EXPECT_EQ(convert_to_markdown({prefix}, with_images, {}, {}, none),
            "![Image: [Image:](image)\n");  // no space before "]"
}

TEST(ConvertToMarkdown, DropFlagsAlignedToTheGivenList) {
  const std::vector<TextItem> items = {item("Kept words here", 72, 96), item("Dropped words", 300, 96),
                                       item("more kept words", 72, 82), item("7", 300, 82)};
  MarkdownContext context;
  const std::vector<std::uint8_t> marks = {0, 1, 0, 0};
  context.layout_marks = &marks;
  // Flags given: the flagged item goes and nothing is stripped a second time.
  EXPECT_EQ(convert_to_markdown(items, MarkdownOptions{}, {}, {}, context),
            "Kept words here more kept words 7\n");
  // No flags: the writer strips the page number itself.
  EXPECT_EQ(convert_to_markdown(items, MarkdownOptions{}, {}, {}, MarkdownContext{}),
            "Kept words here Dropped words more kept words\n");
}

TextItem link_area(std::string target, float x0, float x1, float y, float height = 14) {
  TextItem it = item(target, x0, y - 2, 1, 10, x1 - x0);
  it.kind = ItemKind::Link;
  it.link_target = std::move(target);
  it.height = height;
  return it;
}

// A run that a link's area covers only in part is cut at the words under
// the area, a stop after it left out; a run wholly under one area (its
// closing bracket too), or under none, stays one, and so does a run under
// an area taller than a line (a corner's link over a title). The drop flags
// still go with the runs they were given for.
TEST(ConvertToMarkdown, LinkTextIsTheWordsUnderItsArea) {
  // 5 units a character: "Docs: " ends at 102, the address at 187.
  const std::vector<TextItem> items = {item("Docs: https://ex.org/a and more", 72, 700),
                                       link_area("https://ex.org/a", 101, 188, 700),
                                       item("See the guide. Then go on.", 72, 680),
                                       link_area("https://ex.org/g", 110, 135, 680),
                                       item("Whole line link", 72, 660),
                                       link_area("https://ex.org/w", 70, 150, 660),
                                       item("Dropped", 400, 660),
                                       item("No links at all here", 72, 640),
                                       item("Made by a tool (www.ex.org)", 72, 620),
                                       link_area("https://ex.org/t", 72, 207, 620),
                                       item("A Title Over Here", 72, 600),
                                       link_area("https://ex.org/corner", 20, 110, 592, 40)};
  MarkdownContext context;
  const std::vector<std::uint8_t> marks = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  context.layout_marks = &marks;
  EXPECT_EQ(
      convert_to_markdown(items, MarkdownOptions{}, {}, {}, context),
      "Docs: [https://ex.org/a](https://ex.org/a) and more See the [guide](https://ex.org/g). Then go on. "
      "[Whole line link](https://ex.org/w) No links at all here [Made by a tool "
      "(www.ex.org)](https://ex.org/t) "
      "A Title Over Here\n");
}

// An item's text wrapped at a dash ("… types - LG-5354") opens no item of
// its own; an item set further in, or after a line that ends in a colon,
// does.
TEST(ConvertToMarkdown, DashWrappedInAnItemIsItsText) {
  std::vector<TextItem> items;
  float y = 700;
  const auto line = [&](std::string t, float x) {
    items.push_back(item(std::move(t), x, y));
    y -= 14;
  };
  for (int k = 0; k < 3; ++k)
    line("A paragraph line that runs on from the left margin to the right one.", 72);
  y -= 10;
  const auto bullet = [&](std::string t) {
    items.push_back(item("\u2022", 84, y, 1, 10, 4));
    line(std::move(t), 96);
  };
  bullet("Updates the render function's return type to reflect the change in types");
  line("- LG-5354 and the rest of the item's text", 96);
  bullet("Adds a second item whose text also runs on to the line's very end, here:");
  line("- a nested item set at the item's own text", 96);
  bullet("Adds a third item whose text also runs on to the line's very end here");
  line("- a nested item set in from the item's text", 120);
  const std::string md = convert_to_markdown(items, MarkdownOptions{}, {}, {}, MarkdownContext{});
  EXPECT_NE(md.find("change in types - LG-5354 and the rest"), std::string::npos) << md;
  EXPECT_NE(md.find("\n  - a nested item set at the item's own text"), std::string::npos) << md;
  EXPECT_NE(md.find("\n  - a nested item set in from the item's text"), std::string::npos) << md;
}

TEST(LineConverter, ParagraphGapsAndPageMarkers) {
  auto lines_at = [](std::initializer_list<float> ys) {
    std::vector<TextLine> lines;
    int k = 0;
    for (float y : ys) {
      TextLine l;
      l.items.push_back(item("line " + std::to_string(k++), 72, y));
      l.y = y;
      l.page = 1;
      lines.push_back(std::move(l));
    }
    return lines;
  };
  MarkdownOptions options;
  options.body_font_size = 10;
  ConvertInput in;
  in.options = &options;
  // Threshold 18 (fewer than five gaps): 14 apart joins, 20 apart breaks.
  EXPECT_EQ(convert_lines_to_markdown(lines_at({700, 686, 666}), in), "line 0 line 1\n\nline 2\n");
  options.switches[12] = true;
  EXPECT_EQ(convert_lines_to_markdown(lines_at({700}), in), "<!-- Page 1 -->\n\nline 0\n");
}

TEST(LineConverter, SentencesGoOnAcrossPagesAndColumns) {
  auto line = [](std::string t, float x, float y, std::uint32_t page) {
    TextLine l;
    l.items.push_back(item(std::move(t), x, y, page));
    l.y = y;
    l.page = page;
    return l;
  };
  MarkdownOptions options;
  options.body_font_size = 10;
  ConvertInput in;
  in.options = &options;
  struct Case {
    const char* first_end;
    const char* next;
    const char* markdown;
  } cases[] = {
      {"the sentence goes", "on to the next page.",
       "Start of text and the sentence goes on to the next page.\n"},
      {"the sentence ends.", "another begins.", "Start of text and the sentence ends.\n\nanother begins.\n"},
      {"the sentence goes", "Capital start of a new paragraph with words.",
       "Start of text and the sentence goes\n\nCapital start of a new paragraph with words.\n"},
  };
  for (const auto& c : cases) {
    for (bool same_page : {false, true}) {
      std::vector<TextLine> lines = {line("Start of text and", 72, 100, 1), line(c.first_end, 72, 86, 1)};
      // Next page, or the top of the next column on the same page.
      lines.push_back(same_page ? line(c.next, 320, 700, 1) : line(c.next, 72, 700, 2));
      EXPECT_EQ(convert_lines_to_markdown(lines, in), c.markdown) << c.next << " " << same_page;
    }
  }
}

// A list at a column's foot and the first line of the next column: its
// indent is read against that column's edge, not against the first one's.
TEST(LineConverter, ListGoesOnAtTheNextColumnsTop) {
  auto line = [](std::string t, float x, float y) {
    TextLine l;
    l.items.push_back(item(std::move(t), x, y, 1));
    l.y = y;
    l.page = 1;
    return l;
  };
  MarkdownOptions options;
  options.body_font_size = 10;
  ConvertInput in;
  in.options = &options;
  const std::string intro = "Steps to follow in the order given, one by one.";
  const std::string runs_on = "2. Second step that runs on to the edge here";
  struct Case {
    const std::string& second;
    const char* top;
    float offset;  // right of the column's edge
    std::string markdown;
  } cases[] = {
      {runs_on, "3. Third step", 8, "1. First step\n" + runs_on + "\n3. Third step\n"},
      {runs_on, "- a nested point", 24, "1. First step\n" + runs_on + "\n   - a nested point\n"},
      // The item's text wrapped at the column's foot goes on there; after
      // a line that ended short, the line is a paragraph of its own.
      {runs_on, "and its wrapped rest", 22, "1. First step\n" + runs_on + " and its wrapped rest\n"},
      {"2. Second step", "Its own paragraph.", 22, "1. First step\n2. Second step\n\nIts own paragraph.\n"},
      {runs_on, "A paragraph at the edge.", 0,
       "1. First step\n" + runs_on + "\n\nA paragraph at the edge.\n"},
  };
  for (const auto& c : cases) {
    const std::vector<TextLine> lines = {line(intro, 72, 714), line("1. First step", 80, 700),
                                         line(c.second, 80, 686), line(c.top, 320 + c.offset, 760),
                                         line("Closing words of the page.", 320, 730)};
    EXPECT_EQ(convert_lines_to_markdown(lines, in),
              intro + "\n\n" + c.markdown + "\nClosing words of the page.\n")
        << c.top;
  }
}

TEST(LineConverter, TitleUnderASmallHeadlineIsAHeading) {
  // A slide: the section's name in small type atop the page, the frame's
  // bold title close under it, then the text.
  auto line = [](std::string t, float y, float size, bool bold) {
    TextLine l;
    l.items.push_back(item(std::move(t), 8, y, 1, size));
    l.items.back().bold = bold;
    l.y = y;
    l.page = 1;
    return l;
  };
  MarkdownOptions options;
  options.body_font_size = 10;
  ConvertInput in;
  in.options = &options;
  const std::vector<TextLine> lines = {line("The Model and the Problem", 250, 6, false),
                                       line("What is haplotyping?", 235, 10, true),
                                       line("You hopefully know this after the talks.", 130, 10, false),
                                       line("Some more text of the slide follows here.", 116, 10, false)};
  const std::string md = convert_lines_to_markdown(lines, in);
  EXPECT_NE(md.find("\n\n## What is haplotyping?\n"), std::string::npos) << md;
}

TEST(ConvertToMarkdown, StructureRolesWhenTheTreeCoversHalfTheText) {
  std::vector<TextItem> items;
  const char* texts[] = {"Tagged Title", "A list entry without a marker",
                         "Plain body text of the document here", "More body text that goes on"};
  for (int k = 0; k < 4; ++k) {
    items.push_back(item(texts[k], 72, 700.0f - 14 * k - (k >= 2 ? 22 : 0)));
    items.back().mcid = k;
  }
  structure_tree::McidRoleMap roles;
  roles[1][0] = {"H2", false};
  roles[1][1] = {"LI", false};
  roles[1][2] = {"P", false};
  roles[1][3] = {"P", false};
  MarkdownContext context;
  context.mcid_roles = &roles;
  const auto o = outline(convert_to_markdown(items, MarkdownOptions{}, {}, {}, context));
  EXPECT_EQ(o.headings, (std::vector<std::pair<int, std::string>>{{2, "Tagged Title"}}));
  EXPECT_EQ(o.list_items, (std::vector<std::string>{"A list entry without a marker"}));
  // Below half coverage the tree is not trusted.
  for (int k = 1; k < 4; ++k) items[static_cast<std::size_t>(k)].mcid.reset();
  const auto plain = outline(convert_to_markdown(items, MarkdownOptions{}, {}, {}, context));
  EXPECT_TRUE(plain.list_items.empty());
  // Items the caller drops as page numbers still count: two of four tagged.
  std::vector<TextItem> numbered{items[0], items[1], items[2], item("12", 300, 40)};
  numbered[3].mcid = 3;
  const std::vector<std::uint8_t> marks{0, 0, 0, 1};
  context.layout_marks = &marks;
  const auto counted = outline(convert_to_markdown(numbered, MarkdownOptions{}, {}, {}, context));
  EXPECT_EQ(counted.headings, (std::vector<std::pair<int, std::string>>{{2, "Tagged Title"}}));
}

TEST(Grouping, ShortBoldRunsMergeIntoOneLine) {
  auto bold_line = [](std::string t, float x, float y) {
    TextLine l;
    TextItem it = item(std::move(t), x, y);
    it.bold = true;
    l.items.push_back(it);
    l.y = y;
    l.page = 1;
    return l;
  };
  std::vector<TextLine> run = {bold_line("A heading broken over", 72, 700),
                               bold_line("two lines here", 75, 686)};
  EXPECT_EQ(merge_bold_runs(run, 10, 16).size(), 1u);
  // With body text just above that overlaps, only a numbered subheading merges.
  TextLine above = bold_line("Body text above the run", 72, 712);
  above.items[0].bold = false;
  std::vector<TextLine> with_above = {above, run[0], run[1]};
  EXPECT_EQ(merge_bold_runs(with_above, 10, 16).size(), 3u);
  with_above[1].items[0].text = "3.2 Title broken over";
  EXPECT_EQ(merge_bold_runs(with_above, 10, 16).size(), 2u);
  // Four lines are never merged.
  std::vector<TextLine> four = {bold_line("a b", 72, 700), bold_line("c d", 72, 686),
                                bold_line("e f", 72, 672), bold_line("g h", 72, 658)};
  EXPECT_EQ(merge_bold_runs(four, 10, 16).size(), 4u);
}

TEST(Furniture, RepeatedHeaderKeptOnFirstPageOnly) {
  std::vector<TextLine> lines;
  for (std::uint32_t p = 1; p <= 12; ++p) {
    for (int k = 0; k < 14; ++k) {
      TextLine l;
      const float y = k == 0 ? 770.0f : 720.0f - 14 * k;
      l.items.push_back(item(k == 0 ? "Annual Report 2023" : "Body " + std::to_string(k), 72, y, p));
      l.y = y;
      l.page = p;
      lines.push_back(std::move(l));
    }
  }
  const auto kept = remove_page_furniture(lines, 12);
  EXPECT_EQ(kept.size(), lines.size() - 11);
  EXPECT_EQ(kept[0].items[0].text, "Annual Report 2023");
  EXPECT_EQ(kept[14].items[0].text, "Body 1");
  EXPECT_TRUE(remove_page_furniture({}, 12).empty());
}

TEST(Furniture, RepeatedRowOfLoneNumbersIsNoFooter) {
  // A chart's axis labels at the same place on every page stay; a footer of
  // words and a page number repeated the same way goes.
  for (const bool axis : {true, false}) {
    std::vector<TextLine> lines;
    for (std::uint32_t p = 1; p <= 5; ++p) {
      for (int k = 0; k < 10; ++k) {
        TextLine l;
        const float y = k == 0 ? 134.0f : 500.0f - 14 * k;
        l.y = y;
        l.page = p;
        if (k > 0) {
          l.items.push_back(item("Body " + std::to_string(k), 72, y, p));
        } else if (axis) {
          for (int n = 0; n <= 10; n += 2) l.items.push_back(item(std::to_string(n), 72.0f + 40 * n, y, p));
        } else {
          l.items.push_back(item("Quarterly", 72, y, p));
          l.items.push_back(item("figures", 300, y, p));
        }
        lines.push_back(std::move(l));
      }
    }
    EXPECT_EQ(remove_page_furniture(lines, 5).size(), axis ? lines.size() : lines.size() - 5) << axis;
  }
}

TEST(Furniture, SmallDocumentFooterNumber) {
  std::vector<TextLine> lines;
  for (int k = 0; k < 10; ++k) {
    TextLine l;
    const float y = 720.0f - 14 * k;
    l.items.push_back(item("Body text line " + std::to_string(k), 72, y));
    l.y = y;
    l.page = 1;
    lines.push_back(std::move(l));
  }
  TextLine footer;
  footer.items.push_back(item("12", 300, 40));
  footer.y = 40;
  footer.page = 1;
  lines.push_back(footer);
  EXPECT_EQ(remove_page_furniture(lines, 1).size(), 10u);
  lines.erase(lines.begin(), lines.begin() + 3);  // eight lines: left alone
  EXPECT_EQ(remove_page_furniture(lines, 1).size(), 8u);
}

// A line that is only a number is a page number by its place: at its
// page's head or foot, alone on its row and set apart from the rows and the
// tables beside it.
TEST(Furniture, EdgePageNumbersByTheirPlace) {
  const auto at = [](const char* t, float x, float y, float size = 10) {
    TextLine l;
    l.items.push_back(item(t, x, y, 1, size));
    l.y = y;
    l.page = 1;
    return l;
  };
  const struct {
    const char* what;
    std::vector<TextLine> lines;
    PageBlocks tables;
    std::size_t kept;
  } cases[] = {
      {"a number at the foot",
       {at("Body line one", 72, 700), at("Body line two", 72, 686), at("12", 300, 40)},
       {},
       2},
      {"a number at the head", {at("7", 300, 780), at("Body line one", 72, 700)}, {}, 1},
      {"a number between paragraphs", {at("Body", 72, 700), at("42", 72, 660), at("More", 72, 620)}, {}, 3},
      {"a number ending the foot's paragraph", {at("The answer is", 72, 700), at("42", 72, 688)}, {}, 2},
      {"a code line's number beside it",
       {at("\\def\\x{1}", 160, 700, 9), at("140", 150, 689, 5), at("\\tl_put:NV", 201, 689, 9)},
       {},
       3},
      {"a number beside a table's row",
       {at("Body", 72, 700), at("134", 146, 600, 5)},
       {{1, {{"|a|b|", 600, 160}}}},
       2},
      {"a number under a table", {at("Body", 72, 700), at("3", 300, 40)}, {{1, {{"|a|b|", 600, 160}}}}, 1},
      {"a chart's axis",
       {at("10", 60, 700), at("9", 60, 680), at("8", 60, 660), at("Body", 100, 600)},
       {},
       4},
  };
  for (const auto& c : cases) EXPECT_EQ(drop_edge_page_numbers(c.lines, c.tables).size(), c.kept) << c.what;
}

// A small line set apart at the foot of a short document: a sentence or a
// print date that no other page repeats stays; a short note, a folio, or a
// head naming its page, goes.
TEST(Furniture, SmallDocumentKeepsAFootSentenceOfItsOwn) {
  struct Case {
    const char* foot;
    std::uint32_t pages;
    bool kept;
  } cases[] = {
      {"Registered Office: 23 Main Street, Central City, Oaktown, NY, 12123, USA.", 1, true},
      {"Registered Office: 23 Main Street, Central City, Oaktown, NY, 12123, USA.", 2, false},
      {"Company confidential", 1, false},
      {"Page 6 June 1, 2020 Type Sample for Harmattan", 1, false},
      {"Archive copy of the scanned report, page 1", 1, true},
      {"Archive copy of the scanned report, page 1", 2, false},
      {"Archive copy of the scanned report, page 6", 1, false},
      {"01/08/2013 12:56:45", 1, true},
      {"01/08/2013 12:56:45", 2, false},
      {"- 3 -", 1, false},
      {"3 / 10", 1, false},
  };
  for (const auto& c : cases) {
    std::vector<TextLine> lines;
    for (std::uint32_t p = 1; p <= c.pages; ++p) {
      for (int k = 0; k < 10; ++k) {
        TextLine l;
        const float y = 720.0f - 14 * k;
        l.items.push_back(item("Body text line " + std::to_string(k), 72, y, p));
        l.y = y;
        l.page = p;
        lines.push_back(std::move(l));
      }
      TextLine foot;
      foot.items.push_back(item(c.foot, 72, 40, p, 7));
      foot.y = 40;
      foot.page = p;
      lines.push_back(foot);
    }
    const auto kept = remove_page_furniture(lines, c.pages);
    EXPECT_EQ(kept.size(), c.pages * (c.kept ? 11u : 10u)) << c.foot << " " << c.pages;
  }
}

TEST(Headings, NumberedSequenceAtBodySize) {
  std::vector<TextLine> lines;
  auto add = [&](std::string t, bool bold, std::uint32_t page, float y) {
    TextLine l;
    TextItem it = item(std::move(t), 72, y, page);
    it.bold = bold;
    it.font = bold ? "Body-Bold" : "Body";
    l.items.push_back(it);
    l.y = y;
    l.page = page;
    lines.push_back(std::move(l));
  };
  add("2. Scope", true, 1, 700);
  for (int k = 0; k < 10; ++k) add("plain body text of the section goes on", false, 1, 680.0f - 14 * k);
  add("2.1. Terms", true, 2, 700);
  for (int k = 0; k < 10; ++k) add("plain body text of the section goes on", false, 2, 680.0f - 14 * k);
  const auto levels = assign_headings(lines, {}, 10, {});
  EXPECT_EQ(levels, (std::map<std::size_t, unsigned>{{0, 1}, {11, 2}}));
}

}  // namespace
}  // namespace pagesift::markdown

namespace pagesift::markdown {
namespace {

// Degenerate input: no crash, no hang, and text that survives comes out once.
TEST(ConvertToMarkdown, DegenerateItems) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<TextItem> items;
  std::uint32_t seed = 7;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  const float odd[] = {nan, inf, -inf, 1e30f, -1e30f, 0.0f, 72.0f, 400.0f};
  for (int i = 0; i < 2000; ++i) {
    TextItem it =
        item("w" + std::to_string(i % 50), odd[next() % 8], odd[next() % 8], 1 + next() % 5, odd[next() % 8]);
    it.width = odd[next() % 8];
    it.script_offset = i % 17 == 0 ? nan : 0.0f;
    items.push_back(it);
  }
  // One very long line of far-apart prose fragments.
  for (int i = 0; i < 3000; ++i)
    items.push_back(item("words of prose here", 72.0f + 200 * i, 500, 6, 10, 100));
  MarkdownContext context;
  context.page_count = 6;
  const std::string md = convert_to_markdown(items, MarkdownOptions{}, {}, {}, context);
  EXPECT_FALSE(md.empty());
  EXPECT_NE(md.find("words of prose here"), std::string::npos);
}

}  // namespace
}  // namespace pagesift::markdown
