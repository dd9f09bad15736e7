#include <gtest/gtest.h>

#include "layout/layout.h"
#include "support/fake_services.h"
#include "support/layout_items.h"
#include "support/pdf_builder.h"
#include "xref_repair/repair.h"

namespace pagesift::layout {
namespace {

using testing::item;

TEST(PageNumberCandidate, TextAndPosition) {
  struct Case {
    const char* text;
    float y;
    std::optional<std::uint32_t> value;
  } cases[] = {
      {"7", 40, 7},
      {" 0042 ", 750, 42},
      {"12345", 40, std::nullopt},
      {"3a", 40, std::nullopt},
      {"7", 100, std::nullopt},
      {"7", 720, std::nullopt},
      {"7", 400, std::nullopt},
      {"", 40, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page_number_candidate(item(c.text, 300, c.y)), c.value) << c.text << " at " << c.y;
  }
  TextItem image = item("7", 300, 40);
  image.kind = ItemKind::Image;
  EXPECT_FALSE(page_number_candidate(image));
}

TEST(PageNumberToken, Forms) {
  for (const char* yes : {"12", " - 4 - ", "3 of 10", "Page", "page 3", "PAGE 3 of 10", "Page of 9"}) {
    EXPECT_TRUE(is_page_number_token(yes)) << yes;
  }
  for (const char* no : {"", "12345", "Page 3,", "Chapter 3", "--"})
    EXPECT_FALSE(is_page_number_token(no)) << no;
}

TEST(StripPageNumbers, LoneNumbersAndLabels) {
  std::vector<TextItem> items = {
      item("Body text of the page", 72, 400),
      item("7", 300, 40),  // lone margin number
      item("-", 290, 30, 2),
      item("4", 300, 30, 2),
      item("-", 310, 30, 2),  // dash frame
      item("Page", 260, 30, 3),
      item("3", 285, 30, 3),
      item("of", 295, 30, 3),
      item("10", 310, 30, 3),
      item("Total 12 items", 72, 40, 4),  // a number standing in running text is no page number
  };
  const auto out = strip_page_numbers(items, 10);
  ASSERT_EQ(out.kept.size(), 2u);
  EXPECT_EQ(out.kept[0].text, "Body text of the page");
  EXPECT_EQ(out.kept[1].text, "Total 12 items");
  EXPECT_EQ(out.pages, (std::set<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(out.flags.size(), items.size());
  EXPECT_TRUE(strip_page_numbers({}, 1).kept.empty());
}

TEST(DetectPageNumbers, RecurringFooterNeedsAdvancingNumbers) {
  for (bool advancing : {true, false}) {
    std::vector<TextItem> items;
    for (std::uint32_t p = 3; p <= 12; ++p) {
      items.push_back(item("Annual report", 72, 40, p, 10, 65));
      items.push_back(item(advancing ? std::to_string(p) : "17", 140, 40, p, 10, 10));
    }
    std::vector<std::optional<std::uint32_t>> cands;
    for (const auto& it : items) cands.push_back(page_number_candidate(it));
    const auto m = detect_page_numbers(items, cands, 20);
    for (std::size_t i = 0; i < items.size(); i += 2) {
      EXPECT_FALSE(m.furniture[i]);
      EXPECT_TRUE(m.rejected[i + 1]);
      EXPECT_EQ(m.furniture[i + 1], advancing) << i;
    }
  }
}

TEST(DetectPageNumbers, PageLabelMarksOnlyTheNumber) {
  std::vector<TextItem> items = {item("Page", 260, 30), item("3", 285, 30, 1, 10, 5)};
  std::vector<std::optional<std::uint32_t>> cands = {std::nullopt, 3};
  const auto m = detect_page_numbers(items, cands, 5);
  EXPECT_FALSE(m.furniture[0]);
  EXPECT_TRUE(m.furniture[1]);
}

// A list's number at the top of a page, with the next number of the list
// below it at the same indent, is a tag, not the page's number; a lone
// number there, or one without the list's next number, still is.
TEST(DetectPageNumbers, ListTagsAtThePageTopAreNoPageNumbers) {
  const auto rejected = [](std::vector<TextItem> items) {
    std::vector<std::optional<std::uint32_t>> cands;
    for (const auto& it : items) cands.push_back(page_number_candidate(it));
    const auto m = detect_page_numbers(items, cands, 5);
    return m.rejected;
  };
  const auto tag = [](const char* t, float y) { return item(t, 108, y, 2, 10, 5); };
  EXPECT_EQ(rejected({tag("2", 758), item("The command was given a wrong option.", 144, 758, 2),
                      tag("3", 741), item("The file could not be read.", 144, 741, 2)}),
            (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(rejected({tag("2", 758), tag("5", 741)}), (std::vector<bool>{false, false}));
  EXPECT_EQ(rejected({tag("2", 758), tag("3", 640)}), (std::vector<bool>{false, false}));
  EXPECT_EQ(rejected({tag("2", 758)}), (std::vector<bool>{false}));
}

// A lone number in the head or foot margin that goes on a column or a row
// of numbers at even steps of place and value is an axis's, not the
// page's; a number under a column whose values do not step evenly (a
// contents page's), or set further off than its steps, still is.
TEST(DetectPageNumbers, AxisNumbersAreNoPageNumbers) {
  struct Case {
    const char* what;
    std::vector<TextItem> items;
    std::size_t number;  // the item looked at
    bool rejected;
  };
  // Set flush right at `right`, 4.5 units a figure.
  const auto tick = [](const char* t, float right, float y) {
    const float w = 4.5f * static_cast<float>(std::string_view(t).size());
    return item(t, right - w, y, 2, 8, w);
  };
  const Case cases[] = {
      {"column", {tick("50", 92, 707), tick("75", 92, 737), tick("100", 92, 767)}, 2, true},
      {"column of decimals", {tick("0.5", 92, 707), tick("1.0", 92, 737), tick("2", 92, 767)}, 2, false},
      {"column, falling", {tick("-10", 92, 30), tick("-5", 92, 60), tick("0", 92, 90)}, 2, true},
      {"whole parts", {tick("0", 84, 707), tick("0", 84, 737), tick("0", 84, 767)}, 1, true},
      {"row", {tick("0", 102, 782), tick("0.5", 206, 782), tick("1.0", 306, 782)}, 0, true},
      {"uneven values", {tick("12", 531, 707), tick("15", 531, 737), tick("19", 531, 767)}, 2, false},
      {"set further off", {tick("50", 92, 677), tick("75", 92, 707), tick("100", 92, 767)}, 2, false},
      {"two only", {tick("75", 92, 737), tick("100", 92, 767)}, 1, false},
  };
  for (const auto& c : cases) {
    std::vector<std::optional<std::uint32_t>> cands;
    for (const auto& it : c.items) cands.push_back(page_number_candidate(it));
    const auto m = detect_page_numbers(c.items, cands, 5);
    EXPECT_EQ(m.rejected[c.number], c.rejected) << c.what;
  }
}

// Two-sided pages number the head line's outer corner, inside the fixed
// margins on small pages: the number alone at the page's head, set apart
// from the text and going on with the page, goes with the running head
// across from it; a number that repeats, a run of two pages, or a number
// close above the text stays.
TEST(BandPageNumbers, AlternatingCornersGoOnWithThePage) {
  struct Case {
    const char* what;
    std::uint32_t pages;
    bool repeated;
    float head_y;
    bool dropped;
  } cases[] = {
      {"numbers going on with the pages", 4, false, 560, true},
      {"the same number on every page", 4, true, 560, false},
      {"two pages only", 2, false, 560, false},
      {"a number close above the text", 4, false, 537, false},
  };
  for (const auto& c : cases) {
    std::vector<TextItem> items;
    std::vector<bool> head;
    for (std::uint32_t p = 1; p <= c.pages; ++p) {
      const std::string number = c.repeated ? "7" : std::to_string(p);
      const bool odd = p % 2 == 1;
      items.push_back(item(number, odd ? 350 : 60, c.head_y, p, 10, 5));
      head.push_back(true);
      if (!odd) {
        items.push_back(item("HARBOUR RECORDS", 250, c.head_y, p, 10, 100));
        head.push_back(true);
      }
      for (float y : {525.0f, 513.0f, 501.0f}) {
        items.push_back(item("Body text running on over the lines of the page", 60, y, p, 10, 290));
        head.push_back(false);
      }
    }
    const auto flags = band_page_numbers(items);
    ASSERT_EQ(flags.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
      EXPECT_EQ(flags[i], c.dropped && head[i])
          << c.what << ": " << items[i].text << " on page " << items[i].page;
    EXPECT_EQ(page_number_mask(items, c.pages), flags) << c.what;
  }
}

// The text across from a head number goes with it only as a running head,
// a text the document sets more than once. A book with one numbered item
// per page keeps each item's title, and the number set close before it.
TEST(BandPageNumbers, OnlyARunningHeadGoesWithTheNumber) {
  const char* titles[] = {"The Harbour at Dawn", "Nets on the Quay", "A Storm from the West", "Keepers"};
  struct Case {
    const char* what;
    float title_x;
    bool repeated;
    bool number_dropped, title_dropped;
  } cases[] = {
      {"a title close after the number", 84, false, false, false},
      {"a title far across from the number", 250, false, true, false},
      {"a running head far across", 250, true, true, true},
      {"a running head close after the number", 84, true, true, true},
  };
  for (const auto& c : cases) {
    std::vector<TextItem> items;
    for (std::uint32_t p = 1; p <= 4; ++p) {
      items.push_back(item(std::to_string(p + 4), 56, 560, p, 10, 6));
      items.push_back(item(c.repeated ? "HARBOUR RECORDS" : titles[p - 1], c.title_x, 560, p, 10, 100));
      for (float y : {525.0f, 513.0f, 501.0f})
        items.push_back(item("Body text of the page", 56, y, p, 10, 290));
    }
    const auto flags = band_page_numbers(items);
    for (std::size_t i = 0; i < items.size(); i += 5) {
      EXPECT_EQ(flags[i], c.number_dropped) << c.what << ": page " << items[i].page;
      EXPECT_EQ(flags[i + 1], c.title_dropped) << c.what << ": page " << items[i].page;
      EXPECT_FALSE(flags[i + 2]) << c.what;
    }
  }
}

TEST(ExtractItemsWithRetry, RepeatsOnlyForASelectionInDoubt) {
  const std::string pdf = testing::build_pdf(testing::minimal_objects(3));
  auto loaded = load_document(pdf, std::nullopt);
  ASSERT_TRUE(loaded);
  testing::FakeServices s;
  const auto fonts = s.build_font_table(loaded->document);
  // A margin number inside a line of text is in doubt.
  s.visible.items = {item("Total 12 items", 72, 40, 2)};
  EXPECT_TRUE(extract_items_with_retry(s, loaded->document, *fonts, std::nullopt, true, 3));
  EXPECT_EQ(s.extract_calls, 1);
  s.visible.items[0] = item("Total", 72, 40, 2);
  s.visible.items.push_back(item("12", 100, 40, 2, 10, 10));
  s.visible.items.push_back(item("items", 112, 40, 2, 10, 25));
  EXPECT_TRUE(extract_items_with_retry(s, loaded->document, *fonts, std::set<std::uint32_t>{}, true, 3));
  EXPECT_EQ(s.extract_calls, 3);
  s.visible.items = {item("7", 300, 40, 2)};  // a lone page number is no doubt
  EXPECT_TRUE(extract_items_with_retry(s, loaded->document, *fonts, std::set<std::uint32_t>{2}, true, 3));
  EXPECT_EQ(s.extract_calls, 4);
  s.visible_error = PdfError::parse("broken");
  EXPECT_FALSE(extract_items_with_retry(s, loaded->document, *fonts, std::set<std::uint32_t>{2}, true, 3));
}

TEST(CollectPageLayoutInfo, MarksAlignedToTheKeptList) {
  std::vector<TextItem> items = {item("Text", 72, 400), item("7", 300, 40), item("More", 72, 380)};
  items.push_back(item("bad", std::numeric_limits<float>::quiet_NaN(), 300));
  const LayoutInfo info = collect_page_layout_info(items, 1);
  ASSERT_EQ(info.items.size(), 2u);
  EXPECT_EQ(info.marks, (std::vector<std::uint8_t>{0, 0}));
  EXPECT_EQ(info.pages, (std::set<std::uint32_t>{1}));
}

}  // namespace
}  // namespace pagesift::layout
