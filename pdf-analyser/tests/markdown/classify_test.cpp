#include <gtest/gtest.h>

#include "markdown/internal.h"
#include "support/layout_items.h"

namespace pagesift::markdown {
namespace {

TEST(LineTests, ListItems) {
  for (const char* yes : {"1. Intro", "12) Item", "a) item", "B. Item", "(a) item", "\u2022 x", "- x",
                          ".5 mm", "1.2.3 Title", "\u25B6 Use the override", "\u2023 x", "\u25AA x",
                          "(<sup>1</sup>) OJ C 229", "(<sup>12</sup>) OJ L 281"}) {
    EXPECT_TRUE(is_list_item(yes)) << yes;
  }
  for (const char* no : {"(iv) item", "2024 was a year", "-x", "", "\u25B6Play", "(<sup>a</sup>) x",
                         "(<sup>1</sup> x", "x (<sup>1</sup>)", "Y.A.M.D.E - an editor"})
    EXPECT_FALSE(is_list_item(no)) << no;
  EXPECT_EQ(format_list_item("\u2022 Item"), "- Item");
  EXPECT_EQ(format_list_item("**\u2022 Bold item**"), "- **Bold item**");
  EXPECT_EQ(format_list_item("<u>\u25E6 x"), "- <u>x");
  EXPECT_EQ(format_list_item("- already"), "- already");
  // A bullet set in a bold or symbol font marks the item; it opens no emphasis.
  EXPECT_EQ(format_list_item("**\u2022** We explain"), "- We explain");
  EXPECT_EQ(format_list_item("*\u25B8* **Keep** it"), "- **Keep** it");
  EXPECT_EQ(format_list_item("\u25B6 Use it"), "- Use it");
}

// A symbol glyph without text meaning (Word's Symbol-font bullet, a bitmap
// font's code) that opens several lines at one indent is a bullet.
TEST(LineTests, RepeatedSymbolGlyphsMarkItems) {
  auto at = [](const char* t, float x, float y) {
    TextLine l;
    l.items.push_back(testing::item(t, x, y, 1, 10));
    l.y = y;
    l.page = 1;
    return l;
  };
  std::vector<TextLine> lines = {at("\uF0B7 First item here", 72, 700),
                                 at("\uF0B7 Second item here", 72, 680),
                                 at("\u02C6 Only once here", 72, 660),
                                 at("\uF0B7 Other indent", 90, 640),
                                 at("+ plus sign", 72, 620),
                                 at("+ plus again", 72, 600),
                                 at("\u239C b \u239F", 72, 580),
                                 at("\u239C c \u239F", 72, 560)};
  mark_glyph_bullets(lines);
  const std::vector<std::string> want = {"\u2022 First item here",
                                         "\u2022 Second item here",
                                         "\u02C6 Only once here",
                                         "\uF0B7 Other indent",
                                         "+ plus sign",
                                         "+ plus again",
                                         "\u239C b \u239F",
                                         "\u239C c \u239F"};
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].items.front().text, want[i]) << i;
}

// A picture character shown as one by default (an emoji) that opens lines
// at one indent is the author's text, kept as it is; a dingbat without
// that presentation (a heavy check mark) still marks items.
TEST(LineTests, RepeatedEmojiStayText) {
  auto at = [](const char* t, float x, float y) {
    TextLine l;
    l.items.push_back(testing::item(t, x, y, 1, 10));
    l.y = y;
    l.page = 1;
    return l;
  };
  std::vector<TextLine> lines = {at("\U0001F680 Enhancement", 72, 700), at("\U0001F680 Enhancement", 72, 600),
                                 at("\u2705 Done here", 90, 580),       at("\u2705 Done there", 90, 560),
                                 at("\u2714 Checked one", 72, 540),     at("\u2714 Checked two", 72, 520)};
  mark_glyph_bullets(lines);
  const std::vector<std::string> want = {"\U0001F680 Enhancement", "\U0001F680 Enhancement",
                                         "\u2705 Done here",       "\u2705 Done there",
                                         "\u2022 Checked one",     "\u2022 Checked two"};
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].items.front().text, want[i]) << i;
}

// Check boxes and radio buttons that lead lines show their state and are
// no bare list markers: a filled and an empty mark of one kind at one
// indent make a form's marks, ballot boxes and a hollow shadowed circle
// always do; a list whose lines all lead with one square or disc keeps it
// as its bullet.
TEST(LineTests, FormMarksKeepTheirState) {
  auto at = [](const char* t, float x, float y) {
    TextLine l;
    l.items.push_back(testing::item(t, x, y, 1, 10));
    l.y = y;
    l.page = 1;
    return l;
  };
  std::vector<TextLine> lines = {at("\u25A0 Newsletter:", 72, 700),
                                 at("\u274F Offers:", 72, 680),
                                 at("\u25CF Email", 72, 660),
                                 at("\u25CB Post", 72, 640),
                                 at("\u274D Telephone", 200, 620),
                                 at("\u2610 I agree", 300, 600),
                                 at("\u25A0 First square item", 90, 580),
                                 at("\u25A0 Second square item", 90, 560),
                                 at("\u25CF Disc item", 110, 540),
                                 at("\u25CF Another disc", 110, 520)};
  mark_glyph_bullets(lines);
  const std::vector<std::string> want = {
      "\u2022 \u2612 Newsletter:", "\u2022 \u2610 Offers:",     "\u2022 \u25C9 Email",
      "\u2022 \u25CB Post",        "\u2022 \u25CB Telephone",   "\u2022 \u2610 I agree",
      "\u25A0 First square item",  "\u25A0 Second square item", "\u25CF Disc item",
      "\u25CF Another disc"};
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].items.front().text, want[i]) << i;
  EXPECT_EQ(format_list_item(lines[0].items.front().text), "- \u2612 Newsletter:");
}

TEST(LineTests, CaptionsCodeAndLeaders) {
  for (const char* yes : {"Figure 3: Results", "TABLE 2", "Fonte: census data", "Source: survey"})
    EXPECT_TRUE(is_caption(yes)) << yes;
  for (const char* no : {"Figure out the cause", "Tables of contents"}) EXPECT_FALSE(is_caption(no)) << no;

  auto mono = testing::item("int main()", 72, 500);
  mono.font = "Courier";
  EXPECT_TRUE(is_code_line({mono}));
  auto url = mono;
  url.text = "https://example.org";
  EXPECT_FALSE(is_code_line({url}));
  EXPECT_TRUE(is_code_line({url}, true));  // within a code block
  auto curl = mono;
  curl.text = "curl -s https://example.org/v2/items \\";
  EXPECT_TRUE(is_code_line({curl}));
  auto prose = testing::item("See", 72, 500);
  EXPECT_FALSE(is_code_line({prose, url}));
  EXPECT_FALSE(is_monospace_font("Monotype Corsiva"));
  EXPECT_TRUE(is_monospace_font("LiberationMono-Regular"));
  EXPECT_TRUE(is_monospace_font("748059+mplus1mn-regular"));
  auto body = testing::item("x", 72, 500);
  EXPECT_TRUE(is_code_line({mono, mono, mono, body}));  // 30 of 31 characters monospace
  EXPECT_FALSE(is_code_line({}));

  for (const char* yes : {"Intro .... 3", "Intro . . . . 3", "a ... b ... c"})
    EXPECT_TRUE(has_dot_leaders(yes)) << yes;
  EXPECT_FALSE(has_dot_leaders("a ... b"));
  EXPECT_TRUE(ends_with_leader_page_number("Chapter 1 ........ 12"));
  EXPECT_FALSE(ends_with_leader_page_number("Chapter ... 12345"));
  EXPECT_FALSE(ends_with_leader_page_number("Chapter .. 12"));
}

// CJK or Thai text from a fallback face counts in a code line when it comes
// after code-face text at that text's size, below the prose's.
TEST(LineTests, CodeLinesWithCjkFromAFallbackFace) {
  const auto run = [](const char* text, float x, float size, bool mono) {
    auto it = testing::item(text, x, 500);
    it.font = mono ? "DejaVuSansMono" : "";
    it.font_size = size;
    return it;
  };
  struct Case {
    std::vector<TextItem> items;
    float prose;
    bool code;
    const char* why;
  };
  const std::vector<Case> cases = {
      {{run("## ", 60, 9.5f, true), run("\u8FD9\u4E9B\u6307\u4EE4", 77, 9.5f, false)}, 11, true, "comment"},
      {{run("## ", 60, 9.5f, true), run("\u2705 \u6B63\u786E\uFF1A\u4F7F\u7528", 77, 9.5f, false),
        run("secrets", 137, 9.5f, true)},
       11,
       true,
       "emoji and CJK between code"},
      {{run("ONBUILD", 57, 9.5f, true),
        run("\u662F\u4E00\u4E2A\u7279\u6B8A\u7684\u6307\u4EE4", 100, 11, false)},
       11,
       false,
       "paragraph after a code span"},
      {{run("\u8BB0\u5F55\u65F6\u95F4", 60, 9.5f, false), run(" x := 1", 100, 9.5f, true)},
       11,
       false,
       "CJK before any code"},
      {{run("## ", 60, 9.5f, true), run("\u8FD9\u4E9B\u6307\u4EE4", 77, 9.5f, false)},
       9.5f,
       false,
       "code at the prose's size"},
      {{run("## ", 60, 9.5f, true), run("note \u8FD9\u4E9B", 77, 9.5f, false)},
       11,
       false,
       "Latin in the face"},
      // A string in Thai and Chinese, from the one fallback face.
      {{run("this.pen.drawText('", 59, 6.3f, true),
        run("\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\u6CF0\u8BED", 131, 6.3f, false),
        run("Thai', 40, 120);", 167, 6.3f, true)},
       7.3f,
       true,
       "a Thai string"},
      // A right-to-left run is read apart, as its own line's text.
      {{run("## ", 60, 9.5f, true), run("\u05E9\u05DC\u05D5\u05DD", 77, 9.5f, false)},
       11,
       false,
       "Hebrew after code"},
  };
  for (const auto& c : cases) EXPECT_EQ(is_code_line_with_cjk(c.items, c.prose), c.code) << c.why;
  // A listing's comment lines outnumbering the prose leave the prose's size.
  std::vector<TextLine> lines;
  for (int i = 0; i < 3; ++i) lines.push_back(TextLine{{cases[0].items}});
  lines.push_back(TextLine{{run("\u8FD0\u884C", 57, 11, false)}});
  EXPECT_EQ(prose_face_size(lines), 11.0f);
}

TEST(LineTests, FormulasNumeralsAndContents) {
  EXPECT_TRUE(looks_like_formula_text("x = 2y (3)"));
  EXPECT_TRUE(looks_like_formula_text("where x denotes"));
  EXPECT_FALSE(looks_like_formula_text("Introduction."));
  EXPECT_FALSE(looks_like_formula_text("The Main Results"));
  EXPECT_FALSE(looks_like_formula_text("is defined as"));
  // A release's number with its pre-release tag is no term of a formula;
  // a lower-case term after a number still is.
  EXPECT_FALSE(looks_like_formula_text("2.0.0-rc.1 (2024-03-20)"));
  EXPECT_FALSE(looks_like_formula_text("1.0.0-gamma.11"));
  for (const char* yes : {"2x-y", "3.5-x", "1.-rc", "dx/dt"})
    EXPECT_TRUE(looks_like_formula_text(yes)) << yes;
  // Names a line in a heading's type may be, though short or lower case.
  for (const char* yes : {"API", "dns-cache", "cache.lookup(host, callback)", "8-bit dither", "Who"})
    EXPECT_TRUE(heading_name(yes)) << yes;
  for (const char* no : {"register.", "x + y", "dP", "\u00DF \u00DF", "bbc", "www.docker.com", "a = b"})
    EXPECT_FALSE(heading_name(no)) << no;
  EXPECT_EQ(roman_numeral_value("IV"), 4u);
  EXPECT_EQ(roman_numeral_value("XC"), 90u);
  EXPECT_EQ(roman_numeral_value("IIII"), 4u);
  for (const char* no : {"MMX", "iv", "IIIIIIIII"}) EXPECT_FALSE(roman_numeral_value(no)) << no;
  EXPECT_EQ(is_roman_numeral("xlii"), 42u);
  EXPECT_EQ(is_roman_numeral(" IX "), 9u);
  for (const char* no : {"cd", "mcm", "iiii", "iix", "iiiiiiiii"}) EXPECT_FALSE(is_roman_numeral(no)) << no;
  EXPECT_TRUE(is_contents_heading("Contents:"));
  EXPECT_TRUE(is_contents_heading("TABLE OF CONTENTS"));
  EXPECT_FALSE(is_contents_heading("Contents of the box"));
  EXPECT_TRUE(is_numbered_subheading("10.4.2 Method"));
  EXPECT_FALSE(is_numbered_subheading("10.4.2"));
  EXPECT_FALSE(is_numbered_subheading("1000.2 Method"));
  EXPECT_FALSE(is_numbered_subheading("1. Scope"));
}

// A section number of three levels or more set hard against its title is
// parted from it; anything that could be a value, a unit or a version is not.
TEST(HeadingText, SectionNumberSetAgainstItsTitle) {
  const std::pair<const char*, const char*> cases[] = {
      {"1.5.3.1Hashing OTPs", "1.5.3.1 Hashing OTPs"},
      {"*1.4.0.2Customizing Missing Model Behavior*", "*1.4.0.2 Customizing Missing Model Behavior*"},
      {"2.1.3.Scope", "2.1.3. Scope"},
      {"1.2.3\u0627\u0644\u0645\u062A\u063A\u064A\u0631\u0627\u062A",
       "1.2.3 \u0627\u0644\u0645\u062A\u063A\u064A\u0631\u0627\u062A"},
      {"1.5.3.1 Hashing OTPs", "1.5.3.1 Hashing OTPs"},
      {"1.5Hashing", "1.5Hashing"},
      {"2.4GHz band", "2.4GHz band"},
      {"1.2.3beta release", "1.2.3beta release"},
      {"1.2.3A", "1.2.3A"},
      {"1.2.3GB of data", "1.2.3GB of data"},
      {"1000.2.3Method", "1000.2.3Method"},
      {"Release 1.2.3Final", "Release 1.2.3Final"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(spaced_section_number(text), want) << text;
  // After a numbered heading, a number that goes on from it is parted from a
  // title of any case; one that does not keeps its letters.
  const std::tuple<const char*, const char*, const char*> after[] = {
      {"1.3.1", "1.3.1.1className", "1.3.1.1 className"},
      {"1.3.1.1", "1.3.1.2HTTP tunnels", "1.3.1.2 HTTP tunnels"},
      {"1.3.2", "1.3.2.1\\_private", "1.3.2.1 \\_private"},
      {"1.3.1.2", "1.3.2extras", "1.3.2 extras"},
      {"4.1", "4.1.0.1var camera", "4.1.0.1 var camera"},
      {"1.2.3", "1.2.4beta", "1.2.4 beta"},
      {"1.2.3", "1.2.3beta release", "1.2.3beta release"},
      {"1.2.3", "1.2.5beta", "1.2.5beta"},
      {"1.2", "1.2.2beta", "1.2.2beta"},
      {"1.2", "1.2.1.1beta", "1.2.1.1beta"},
      {"", "1.2.1beta", "1.2.1beta"},
      {"1.3.1", "1.3.1.1 className", "1.3.1.1 className"},
      {"1.3.1", "1.3.1.1-rc", "1.3.1.1-rc"},
      {"1.3.3", "1.3.4.fin() when done", "1.3.4 .fin() when done"},
      {"1.3.3.", "1.3.4.fin() when done", "1.3.4. fin() when done"},
      {"1.3.3", "1.3.4.Scope", "1.3.4. Scope"},
  };
  for (const auto& [before, text, want] : after)
    EXPECT_EQ(spaced_section_number(text, before), want) << before << " / " << text;
}

TEST(FurnitureText, KeysAndStructure) {
  EXPECT_EQ(furniture_key("12 Annual  Report 2023 12"), "Annual Report 2023");
  EXPECT_EQ(furniture_key("Page 7 of 12"), "Page 7 of");
  EXPECT_EQ(furniture_key("- 3 -"), "- 3 -");
  for (const char* yes : {"(a)", "(iv) x", "(12)", "(1a) text"})
    EXPECT_TRUE(starts_with_paren_marker(yes)) << yes;
  for (const char* no : {"(A)", "(2024)", "(ab", "()"}) EXPECT_FALSE(starts_with_paren_marker(no)) << no;
  for (const char* yes : {"# x", "- item", "1. Scope", "\u2022 x"})
    EXPECT_TRUE(is_structural_line(yes)) << yes;
  EXPECT_FALSE(is_structural_line("Annual Report"));
}

TEST(Measures, BodyHeadingAndParagraphSizes) {
  auto line = [](float size, float y, const char* t = "Some text here") {
    TextLine l;
    l.items.push_back(testing::item(t, 72, y, 1, size));
    l.y = y;
    l.page = 1;
    return l;
  };
  // Text that is small throughout is measured in its own scale.
  EXPECT_EQ(body_size_stats({line(8, 700), line(8, 680)}).body_size, 8.0f);
  EXPECT_EQ(body_size_stats({line(8, 700), line(10, 680), line(10, 660)}).body_size, 10.0f);
  EXPECT_EQ(body_size_stats({line(10, 700), line(11, 680)}).body_size, 10.0f);
  // One-line bold headings, each over a one-line note or none, outnumber
  // the notes: the body is the notes' size. Bold lines running on in one
  // size (a slide's bold items) keep it as the body's.
  {
    std::vector<TextLine> log, slide;
    for (int i = 0; i < 6; ++i) {
      log.push_back(line(22, 700.0f - 60 * i));
      log.back().items[0].bold = true;
      if (i % 3 != 2) log.push_back(line(11, 680.0f - 60 * i));
      slide.push_back(line(20, 700.0f - 25 * i));
      slide.back().items[0].bold = true;
      if (i % 2 == 0) slide.push_back(line(11, 100.0f - 12 * i));
    }
    EXPECT_EQ(body_size_stats(log).body_size, 11.0f);
    EXPECT_EQ(body_size_stats(slide).body_size, 20.0f);
  }
  std::vector<TextLine> lines = {line(24, 700), line(18, 680),    line(14, 660),
                                 line(13, 640), line(12.9f, 620), line(18.2f, 600)};
  EXPECT_EQ(heading_font_sizes(lines, 10), (std::vector<float>{24, 18.2f, 14, 13}));
  // A title does not push the bold headings a little above the body out.
  std::vector<TextLine> titled = {line(16, 700), line(14, 680), line(12, 660), line(14, 640)};
  titled[1].items[0].bold = titled[3].items[0].bold = true;
  EXPECT_EQ(heading_font_sizes(titled, 12), (std::vector<float>{16, 14}));
  titled[1].items[0].bold = titled[3].items[0].bold = false;
  EXPECT_EQ(heading_font_sizes(titled, 12), (std::vector<float>{16}));
  // A release's number of three parts heads a section in a changelog; a
  // year or a figure's number alone in large type does not.
  for (const char* yes : {"10.3.0", "0.0.5 (2022-08-24)", "[4.1.0] - 2024-03-18", "v2.1.0-rc.1"}) {
    std::vector<TextLine> log = {line(12, 700), line(14, 680, yes), line(12, 660)};
    log[1].items[0].bold = true;
    EXPECT_EQ(heading_font_sizes(log, 12), (std::vector<float>{14})) << yes;
  }
  for (const char* no : {"2024", "12", "3.5", "1.2.34567", "10.3.0.", "(1.2.3)"}) {
    std::vector<TextLine> log = {line(12, 700), line(14, 680, no), line(12, 660)};
    log[1].items[0].bold = true;
    EXPECT_TRUE(heading_font_sizes(log, 12).empty()) << no;
  }
  std::vector<TextLine> gaps;
  for (int i = 0; i < 6; ++i) gaps.push_back(line(10, 700.0f - 14 * i));
  EXPECT_FLOAT_EQ(paragraph_threshold(gaps, 10), 18.2f);
  gaps.resize(5);
  EXPECT_FLOAT_EQ(paragraph_threshold(gaps, 10), 18.0f);
  // One-line paragraphs 25 pt apart between listings in place: the steps
  // into and out of a listing are margins, not the text's pitch, so the
  // paragraphs stay apart.
  std::vector<TextLine> page;
  float y = 700;
  for (int block = 0; block < 3; ++block) {
    for (int p = 0; p < 2; ++p, y -= 25) page.push_back(line(10, y));
    for (int c = 0; c < 3; ++c) {
      page.push_back(line(10, y, "const x = load(name);"));
      page.back().items[0].font = "DejaVuSansMono";
      y -= c < 2 ? 12 : 25;
    }
  }
  const float t = paragraph_threshold(page, 10);
  EXPECT_LT(t, 25.0f);
  EXPECT_GT(t, 14.0f);
}

}  // namespace
}  // namespace pagesift::markdown
