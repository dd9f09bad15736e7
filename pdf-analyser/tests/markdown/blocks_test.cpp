// Tables and image placeholders placed between a page's lines.
#include <gtest/gtest.h>

#include "markdown/internal.h"
#include "markdown/writer.h"
#include "support/layout_items.h"

namespace pagesift::markdown {
namespace {

using testing::item;

TextLine line(std::string t, float x, float y, std::uint32_t page = 1) {
  TextLine l;
  l.items.push_back(item(std::move(t), x, y, page, 10, 60));
  l.y = y;
  l.page = page;
  return l;
}

PageBlock block(std::string name, float x, float y, std::optional<SideBySide> r) {
  return {"![Image: " + name + "](image)\n", y, x, r};
}

// The order in which the given names appear in the Markdown.
std::vector<std::string> order_of(const std::string& md, std::vector<std::string> names) {
  std::sort(names.begin(), names.end(),
            [&](const std::string& a, const std::string& b) { return md.find(a) < md.find(b); });
  for (const auto& n : names) EXPECT_NE(md.find(n), std::string::npos) << n << " missing in\n" << md;
  return names;
}

// A page read as two halves (split 300) beside a region at 350..550 x
// 400..500, lines in the order page assembly gives them: above the region
// left half then right, the strip beside it, then below left and right.
std::vector<TextLine> side_by_side_lines() {
  return {line("AL1.", 72, 700),  line("AL2.", 72, 600), line("AR1.", 320, 700), line("AR2.", 320, 600),
          line("S1.", 72, 460),   line("S2.", 72, 420),  line("BL1.", 72, 300),  line("BL2.", 72, 200),
          line("BR1.", 320, 300), line("BR2.", 320, 200)};
}

const SideBySide kRecord{350, 400, 550, 500, 300};

TEST(PageBlocks, SideBySidePageBlocksFollowTheHalves) {
  MarkdownOptions options;
  options.body_font_size = 10;
  PageBlocks images;
  // Recorded out of page order: the record decides the order and the place.
  images[1] = {block("below-left", 80, 250, kRecord), block("above-right", 330, 650, kRecord),
               block("in-band", 360, 480, kRecord), block("above-left", 80, 650, kRecord),
               block("below-right", 330, 100, kRecord)};
  ConvertInput in;
  in.options = &options;
  in.images = &images;
  in.layout_pages = {1};
  const std::string md = convert_lines_to_markdown(side_by_side_lines(), in);
  EXPECT_EQ(order_of(md, {"AL1", "AL2", "AR1", "AR2", "S1", "S2", "BL1", "BL2", "BR1", "BR2", "above-left",
                          "above-right", "in-band", "below-left", "below-right"}),
            (std::vector<std::string>{"AL1", "above-left", "AL2", "AR1", "above-right", "AR2", "in-band",
                                      "S1", "S2", "BL1", "below-left", "BL2", "BR1", "BR2", "below-right"}));

  // Without the record a block goes before the first lower line of its own
  // column: a float at the top of the right half waits for that half.
  images[1] = {block("above-right", 330, 650, std::nullopt)};
  EXPECT_EQ(order_of(convert_lines_to_markdown(side_by_side_lines(), in),
                     {"AL1", "AL2", "AR1", "AR2", "above-right"}),
            (std::vector<std::string>{"AL1", "AL2", "AR1", "above-right", "AR2"}));
  // On a page in one column it goes before the first lower line.
  in.layout_pages = {};
  EXPECT_EQ(order_of(convert_lines_to_markdown({line("One.", 72, 700), line("Two.", 72, 600)}, in),
                     {"One", "above-right", "Two"}),
            (std::vector<std::string>{"One", "above-right", "Two"}));
}

TEST(PageBlocks, OrderOfAPagesBlocksWithoutLines) {
  MarkdownOptions options;
  PageBlocks tables, images;
  ConvertInput in;
  in.options = &options;
  in.tables = &tables;
  in.images = &images;
  // With records: by place against the band, then from the top down; a
  // table and an image on the same spot keep tables first.
  tables[2] = {{"T-band\n", 450, 360, kRecord}, {"T-above-right\n", 650, 320, kRecord}};
  images[2] = {block("I-below", 80, 250, kRecord), block("I-above-left-low", 80, 610, kRecord),
               block("I-above-left-high", 80, 690, kRecord), block("I-band", 360, 450, kRecord)};
  const std::vector<std::string> names{"T-band",           "T-above-right",     "I-below",
                                       "I-above-left-low", "I-above-left-high", "I-band"};
  EXPECT_EQ(order_of(convert_lines_to_markdown({}, in), names),
            (std::vector<std::string>{"I-above-left-high", "I-above-left-low", "T-above-right", "T-band",
                                      "I-band", "I-below"}));
  // Without them: tables from the top down, then images in recording order.
  for (auto* m : {&tables, &images})
    for (auto& b : (*m)[2]) b.side_by_side.reset();
  EXPECT_EQ(order_of(convert_lines_to_markdown({}, in), names),
            (std::vector<std::string>{"T-above-right", "T-band", "I-below", "I-above-left-low",
                                      "I-above-left-high", "I-band"}));
}

TEST(PageBlocks, LineInTheRegionCountsAsTheBand) {
  // A line just above the band's height range whose item lies in the
  // region stands in the band, so a right-half block above the band comes
  // before it although it stands lower.
  MarkdownOptions options;
  options.body_font_size = 10;
  PageBlocks images;
  images[1] = {block("above", 330, 510, kRecord)};
  ConvertInput in;
  in.options = &options;
  in.images = &images;
  EXPECT_EQ(order_of(convert_lines_to_markdown({line("inside.", 400, 515)}, in), {"inside", "above"}),
            (std::vector<std::string>{"above", "inside"}));
  // Far from the region it is a right-half line above the band.
  EXPECT_EQ(order_of(convert_lines_to_markdown({line("outside.", 400, 530)}, in), {"outside", "above"}),
            (std::vector<std::string>{"outside", "above"}));
}

TEST(ConvertToMarkdown, ImageOnASideBySidePageIsPlacedInItsHalf) {
  // Labels at 400 and values at 520 beside one line-table region: the page
  // is read half by half around a split at 460. The image stands in the
  // right half between the values of rows 1 and 2. The values stand half a
  // row lower than the labels, so the two halves never read as one table.
  std::vector<TextItem> items;
  for (int i = 0; i < 6; ++i) {
    const float y = 200.0f - 20.0f * static_cast<float>(i);
    items.push_back(item("label" + std::to_string(i) + ".", 400, y, 1, 10, 50));
    items.push_back(item("value" + std::to_string(i) + ".", 520, y - 10.0f, 1, 10, 50));
  }
  TextItem image = item("[Image: Fig]", 530, 160, 1, 10, 40);
  image.kind = ItemKind::Image;
  image.height = 5;
  items.push_back(image);
  MarkdownOptions options;
  options.switches[10] = true;  // image placeholders
  const PageLineTables regions{{1, {{100, 700, 500, 750}}}};
  MarkdownContext context;
  context.line_tables = &regions;
  context.page_count = 1;
  const std::string md = convert_to_markdown(items, options, {}, {}, context);
  EXPECT_EQ(order_of(md, {"label2", "label5", "value0", "value1", "value2", "Fig"}),
            (std::vector<std::string>{"label2", "label5", "value0", "value1", "Fig", "value2"}))
      << md;
}

// Code, then a monospace list item (a manual's parameter list) and a prose
// line under it: the code block closes before the item, on a line of its
// own, and the item's continuation does not go after the fence.
TEST(CodeBlocks, FenceLinesHoldOnlyTheFence) {
  MarkdownOptions options;
  options.body_font_size = 10;
  std::vector<TextLine> lines = {line("Parameters of the call:", 72, 700), line("int x = 1;", 72, 686),
                                 line("int y = 2;", 72, 672), line("- Stream}", 72, 658),
                                 line("returns the stream.", 80, 644)};
  for (std::size_t k = 1; k < 4; ++k) lines[k].items[0].font = "DejaVuSansMono";
  ConvertInput in;
  in.options = &options;
  const std::string md = convert_lines_to_markdown(lines, in);
  std::size_t fences = 0;
  for (std::size_t at = 0, end; at < md.size(); at = end + 1) {
    end = md.find('\n', at);
    if (end == std::string::npos) end = md.size();
    const std::string_view l(md.data() + at, end - at);
    if (l.starts_with("```")) {
      EXPECT_EQ(l, "```") << md;
      ++fences;
    }
  }
  EXPECT_EQ(fences % 2, 0u) << md;
  EXPECT_NE(md.find("int x = 1;\nint y = 2;\n```"), std::string::npos) << md;
}

// Lines wholly in the code face that each open with a typed dash, at a
// listing's pitch: at the column's edge, where a block stands, they are one
// block; set in from it as a list is (a slide's list of names in a code
// face) they stay items.
TEST(CodeBlocks, DashLinesInTheCodeFaceAreABlockAtTheColumnEdge) {
  for (const auto& [x, block] : {std::pair{72.0f, true}, {99.0f, false}}) {
    MarkdownOptions options;
    options.body_font_size = 10;
    std::vector<TextLine> lines = {line("Run these steps first:", 72, 700), line("- npm install", x, 680),
                                   line("- npm test", x, 666), line("- npm run build", x, 652),
                                   line("Then open the page.", 72, 620)};
    for (std::size_t k = 1; k < 4; ++k) lines[k].items[0].font = "DejaVuSansMono";
    ConvertInput in;
    in.options = &options;
    const std::string md = convert_lines_to_markdown(lines, in);
    EXPECT_EQ(md.find("```\n- npm install\n- npm test\n- npm run build\n```") != std::string::npos, block)
        << x << "\n"
        << md;
    EXPECT_EQ(md.find("```") == std::string::npos, !block) << x << "\n" << md;
  }
}

// A code block that goes on at the top of the next column keeps its
// indentation there: its lines stand at the block's edge moved by as far
// as that column's text stands right of the first one's.
TEST(CodeBlocks, BlockGoesOnInTheNextColumn) {
  MarkdownOptions options;
  options.body_font_size = 10;
  std::vector<TextLine> lines = {line("The left column holds a few words.", 72, 700),
                                 line("Its second line holds some more words.", 72, 686),
                                 line("int a = 1;", 75, 672),
                                 line("int b = 2;", 75, 658),
                                 line("return a;", 323, 700),
                                 line("nested();", 347, 686),
                                 line("The right column holds a few words.", 320, 660),
                                 line("Its second line holds some more words.", 320, 646)};
  for (std::size_t k = 2; k < 6; ++k) lines[k].items[0].font = "DejaVuSansMono";
  ConvertInput in;
  in.options = &options;
  const std::string md = convert_lines_to_markdown(lines, in);
  EXPECT_NE(md.find("```\nint a = 1;\nint b = 2;\nreturn a;\n    nested();\n```"), std::string::npos) << md;
}

// Items nest by their marker's place: an en-dash item set right of a
// numbered one is its child, written under the number's text; an item back
// at the left goes on with the outer list.
TEST(ListItems, NestByMarkerPlace) {
  MarkdownOptions options;
  options.body_font_size = 10;
  const std::vector<TextLine> lines = {
      line("1. Two weeks before", 72, 700),    line("\u2013 Clear out the loft", 90, 686),
      line("\u2013 Label the boxes", 90, 672), line("2. One week before", 72, 658),
      line("\u2022 Confirm the van", 72, 630), line("\u2022 Pack the kitchen", 72, 616)};
  ConvertInput in;
  in.options = &options;
  const std::string md = convert_lines_to_markdown(lines, in);
  EXPECT_EQ(md,
            "1. Two weeks before\n   - Clear out the loft\n   - Label the boxes\n2. One week before\n"
            "- Confirm the van\n- Pack the kitchen\n")
      << md;
}

// A line that reads as an item only to the reader (a section number, a
// wrapped line opening with a figure) is no Markdown item: items right of it
// do not nest in it, and set left of the open item's marker it stands apart
// from that item; at the item's text it goes on in the item.
TEST(ListItems, LinesThatAreNoMarkdownItems) {
  MarkdownOptions options;
  options.body_font_size = 10;
  const struct {
    std::vector<TextLine> lines;
    std::string want;
  } cases[] = {
      {{line("1.2.0.1 Options", 72, 700), line("\u2022 retries", 90, 686), line("\u2022 timeout", 90, 672)},
       "1.2.0.1 Options\n- retries\n- timeout\n"},
      {{line("\u2022 Update Flow", 90, 700), line("\u2022 Annotate", 90, 686), line("1.0.2 v0.9.6", 72, 672),
        line("\u2022 Bump", 90, 658)},
       "- Update Flow\n- Annotate\n\n1.0.2 v0.9.6\n- Bump\n"},
      {{line("\u2022 Labels flow down: if prefix", 72, 700), line("192.0.0.0/22 has a label", 84, 686),
        line("\u2022 Bump", 72, 672)},
       "- Labels flow down: if prefix\n  192.0.0.0/22 has a label\n- Bump\n"},
  };
  for (const auto& c : cases) {
    ConvertInput in;
    in.options = &options;
    EXPECT_EQ(convert_lines_to_markdown(c.lines, in), c.want);
  }
}

// A one-line listing one pitch under a short numbered question is no wrap
// of the question's text: its first word fits at the end of the question's
// line, measured against the page's widest running lines (a short last line
// of a paragraph above sets no edge). A line whose first word did not fit
// after an item's line that runs to that edge goes on in the item.
TEST(ListItems, ListingUnderAShortItemIsNoWrap) {
  MarkdownOptions options;
  options.body_font_size = 10;
  const auto wide = [](std::string t, float x, float y, float width, bool mono = false) {
    TextLine l;
    l.items.push_back(item(std::move(t), x, y, 1, 10, width));
    if (mono) l.items[0].font = "DejaVuSansMono";
    l.y = y;
    l.page = 1;
    return l;
  };
  const std::vector<TextLine> prose = {
      wide("Each question below shows a line of code and four answers to pick from, one of", 72, 760, 460),
      wide("them right; read the code first and pick the answer you think is the right", 72, 746, 460),
      wide("one before you open the answer below.", 72, 732, 200)};
  const struct {
    TextLine second;
    std::string want;
  } cases[] = {
      {wide("console.log(typeof typeof 1);", 86, 686, 150, true),
       "36. What's the output?\n\n```\nconsole.log(typeof typeof 1);\n```\n\n- A: number\n"},
      {wide("wrapped rest of the question", 86, 686, 150),
       "36. What's the output? wrapped rest of the question\n"},
  };
  for (const auto& c : cases) {
    std::vector<TextLine> lines = prose;
    const bool wraps = !c.second.items[0].font.starts_with("DejaVu");
    lines.push_back(wide("36. What's the output?", 72, 700, wraps ? 455 : 110));
    lines.push_back(c.second);
    lines.push_back(wide("- A: number", 72, 660, 60));
    ConvertInput in;
    in.options = &options;
    const std::string md = convert_lines_to_markdown(lines, in);
    EXPECT_NE(md.find(c.want), std::string::npos) << md;
  }
}

}  // namespace
}  // namespace pagesift::markdown
