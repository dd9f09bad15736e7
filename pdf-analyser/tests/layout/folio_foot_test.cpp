// A page number over its page's foot (a note, an imprint, a repeated footer
// line) is still a page number; one with body text under it is the text's.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "layout/layout.h"
#include "pagesift/analyser.h"
#include "support/layout_items.h"
#include "support/pdf_builder.h"

namespace pagesift::layout {
namespace {

using testing::item;

bool number_kept(const std::vector<TextItem>& page) {
  const auto info = collect_page_layout_info(page, 1);
  return std::any_of(info.items.begin(), info.items.end(), [](const TextItem& it) { return it.text == "1"; });
}

// Body lines from `lowest_body` up to 800, the number at 50, and lines under it.
std::vector<TextItem> page(float lowest_body, const std::vector<float>& below) {
  std::vector<TextItem> items;
  for (float y = lowest_body; y <= 800; y += 14)
    items.push_back(item("The survey boat worked along the quay and noted the tide.", 72, y));
  items.push_back(item("1", 300, 50));
  for (const float y : below) items.push_back(item("Printed by the Quay Press.", 72, y, 1, 7));
  return items;
}

TEST(FolioOverFoot, LimitsOfTheFoot) {
  struct Case {
    const char* what;
    float lowest_body;
    std::vector<float> below;
    bool kept;
  };
  const Case cases[] = {
      {"a note under the number", 700, {36}, false},
      {"three foot lines", 700, {42, 34, 26}, false},
      {"four lines under it are body", 700, {42, 34, 26, 18}, true},
      {"the foot closer than the body above", 65, {36}, false},
      {"the line under it as far as the body above", 64, {36}, true},
      {"nothing under it", 700, {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(number_kept(page(c.lowest_body, c.below)), c.kept) << c.what;
}

// A number before a note's text at the foot is the note's when the page's
// text refers to it by a raised mark; without the mark, or where it stands
// apart from the text or under it, it is the page's number.
TEST(FolioOverFoot, NoteNumberBeforeItsNote) {
  struct Case {
    const char* what;
    float number_x, number_y, number_size;
    const char* reference;  // the raised mark in the text, "" for none
    bool reference_raised;
    bool kept;
  };
  const Case cases[] = {
      {"raised before its note, a superscript in the text", 72, 76, 6, "turned.\u00B9", false, true},
      {"on the note's baseline, a raised item in the text", 72, 73, 9, "1", true, true},
      {"no mark in the text", 72, 76, 6, "", false, false},
      {"the text marks another note", 72, 76, 6, "turned.\u00B2", false, false},
      {"the mark not raised", 72, 76, 6, "turned 1", false, false},
      {"two and a half sizes before the note", 52.8f, 76, 6, "turned.\u00B9", false, true},
      {"three sizes before the note", 48.3f, 76, 6, "turned.\u00B9", false, false},
      {"raised more than the note's leading", 72, 81, 6, "turned.\u00B9", false, false},
      {"under the note's baseline", 72, 70, 6, "turned.\u00B9", false, false},
      {"larger than the note", 72, 76, 12, "turned.\u00B9", false, false},
  };
  for (const auto& c : cases) {
    std::vector<TextItem> page;
    for (float y = 800; y >= 300; y -= 14)
      page.push_back(item("The survey boat worked along the quay and noted the tide as it", 72, y));
    if (*c.reference) {
      page.push_back(item(c.reference, 400, 520, 1, c.reference_raised ? 6 : 10, 20));
      page.back().script_offset = c.reference_raised ? 3 : 0;
    }
    page.push_back(item("1", c.number_x, c.number_y, 1, c.number_size, 0.5f * c.number_size));
    page.push_back(item("Depths in metres below chart datum.", 78, 73, 1, 9, 150));
    const auto info = collect_page_layout_info(page, 1);
    const bool kept =
        std::any_of(info.items.begin(), info.items.end(), [](const TextItem& it) { return it.text == "1"; });
    EXPECT_EQ(kept, c.kept) << c.what;
  }
}

// A number ending a running head close after its text ("Contexts 13") is
// the page's where it stands at one place on three pages or more and goes
// on with them; two pages, a number that stays, one beside other figures
// (a table's row), one set with a zero or at another place are the text's.
TEST(FolioOverFoot, NumbersInSequenceAcrossPages) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> pages;
    std::vector<std::string> values;  // one a page
    const char* beside;               // the text before the number
    std::vector<float> xs;            // where each number stands
    bool dropped;
  };
  const Case cases[] = {
      {"three pages going on", {5, 6, 7}, {"5", "6", "7"}, "Contexts", {534, 534, 534}, true},
      {"an offset from the page", {5, 6, 7}, {"15", "16", "17"}, "Contexts", {534, 534, 534}, true},
      {"two pages", {5, 6}, {"5", "6"}, "Contexts", {534, 534}, false},
      {"the same number", {5, 6, 7}, {"17", "17", "17"}, "Contexts", {534, 534, 534}, false},
      {"figures beside it", {5, 6, 7}, {"5", "6", "7"}, "Brainerd 656 10/1/98", {534, 534, 534}, false},
      {"set with a zero", {5, 6, 7}, {"05", "06", "07"}, "Contexts", {534, 534, 534}, false},
      {"a size from its place", {5, 6, 7}, {"5", "6", "7"}, "Contexts", {534, 545, 534}, false},
  };
  for (const auto& c : cases) {
    std::vector<TextItem> items;
    for (std::size_t k = 0; k < c.pages.size(); ++k) {
      const std::uint32_t p = c.pages[k];
      items.push_back(item(c.beside, c.xs[k] - 14.6f - 44, 752.8f, p, 11, 44));
      items.push_back(item(c.values[k], c.xs[k], 752.8f, p, 11, 12));
      for (float y = 700; y >= 100; y -= 14)
        items.push_back(
            item("There are situations where several instances of the engine coexist.", 85, y, p, 11));
    }
    const auto info = collect_page_layout_info(items, 20);
    std::size_t kept = 0;
    for (const auto& it : info.items)
      kept += std::find(c.values.begin(), c.values.end(), it.text) != c.values.end();
    EXPECT_EQ(kept, c.dropped ? 0u : c.values.size()) << c.what;
  }
}

// The head a folio in sequence ends goes with it where it is a short text
// set close beside the number on the page's first or last line; a
// sentence, or a line with text above it and below, keeps its number too. A folio alone on its line goes over
// a footer far under it; two pages are a sequence when they face each other.
TEST(FolioOverFoot, RunningHeadGoesWithItsFolio) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> pages;
    const char* beside;  // "" for none
    float gap;           // from the head to the number
    float y;             // of the head line
    bool line_above;     // a line over the head
    std::vector<float> xs;
    bool number_kept, head_kept;
  };
  const char* sentence = "The engine is reentrant when every instance owns its context and all the plug-ins";
  const Case cases[] = {
      {"a head close before its number",
       {5, 6, 7},
       "Installation",
       14.6f,
       752.8f,
       false,
       {534, 534, 534},
       false,
       false},
      {"a foot close before its number",
       {5, 6, 7},
       "Harbour Survey",
       14.6f,
       40,
       false,
       {534, 534, 534},
       false,
       false},
      {"a sentence before it", {5, 6, 7}, sentence, 14.6f, 752.8f, false, {534, 534, 534}, true, true},
      {"a line over the head", {5, 6, 7}, "Installation", 14.6f, 752.8f, true, {534, 534, 534}, true, true},
  };
  for (const auto& c : cases) {
    std::vector<TextItem> items;
    for (std::size_t k = 0; k < c.pages.size(); ++k) {
      const std::uint32_t p = c.pages[k];
      const std::string beside = c.beside;
      const float width = 5.5f * static_cast<float>(beside.size());
      if (!beside.empty()) items.push_back(item(beside, c.xs[k] - c.gap - width, c.y, p, 11, width));
      items.push_back(item(std::to_string(p), c.xs[k], c.y, p, 11, 12));
      if (c.line_above) items.push_back(item("ENGINE API", 72, 780, p, 11, 60));
      for (float y = 700; y >= 100; y -= 14)
        items.push_back(
            item("There are situations where several instances of the engine coexist.", 72, y, p, 11, 462));
    }
    const auto info = collect_page_layout_info(items, 20);
    std::size_t numbers = 0, heads = 0;
    for (const auto& it : info.items) {
      for (const std::uint32_t p : c.pages) numbers += it.text == std::to_string(p);
      heads += *c.beside && it.text == c.beside;
    }
    EXPECT_EQ(numbers, c.number_kept ? c.pages.size() : 0u) << c.what;
    if (*c.beside) {
      EXPECT_EQ(heads, c.head_kept ? c.pages.size() : 0u) << c.what;
    }
  }
  // Two pages face each other: "152" at the left of one (under a head whose
  // item opens with spaces from the margin), "153" at the right of the next.
  // On one side, two pages are no sequence.
  for (const bool facing : {true, false}) {
    std::vector<TextItem> items;
    for (std::uint32_t p = 1; p <= 2; ++p) {
      items.push_back(item(std::to_string(151 + p), p == 2 && facing ? 545.5f : 54, 743.3f, p, 7, 12.6f));
      items.push_back(item(std::string(40, ' ') + "SANTEE RIVER BASIN", 54, 742.3f, p, 7, 243));
      for (float y = 714; y >= 100; y -= 7)
        items.push_back(
            item("LOCATION.--Lat 34 14 40, long 80 39 15, Kershaw County, on the pier", 54, y, p, 7, 490));
    }
    const auto info = collect_page_layout_info(items, 2);
    std::size_t numbers = 0, heads = 0;
    for (const auto& it : info.items) {
      numbers += it.text == "152" || it.text == "153";
      heads += it.text.ends_with("SANTEE RIVER BASIN");
    }
    EXPECT_EQ(numbers, facing ? 0u : 2u) << facing;
    EXPECT_EQ(heads, 2u) << facing;
  }
  // A number alone on its line at one place on three pages, the text above
  // closer than the footer under it, is the page's (alone, it is the text's).
  for (const std::uint32_t pages : {1u, 3u}) {
    std::vector<TextItem> items;
    for (std::uint32_t p = 1; p <= pages; ++p) {
      for (float y = 780; y >= 110; y -= 13)
        items.push_back(
            item("Perceived usefulness was defined as the degree to which a person", 91, y, p, 11, 415));
      items.push_back(item(std::to_string(p + 1), 498.9f, 94.9f, p, 10, 7.4f));
      items.push_back(item("Sprouts - http://sprouts.aisnet.org/9-37", 140, 19.8f, p, 10, 160));
    }
    const auto info = collect_page_layout_info(items, pages);
    const bool kept = std::any_of(info.items.begin(), info.items.end(), [](const TextItem& it) {
      return it.text.size() == 1 && it.text[0] >= '2' && it.text[0] <= '4';
    });
    EXPECT_EQ(kept, pages == 1) << pages << " pages";
  }
}

std::string convert(const std::string& name) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture("layout/folios/" + name)));
  EXPECT_TRUE(r) << name;
  if (!r || !r->markdown) return {};
  return *r->markdown;
}

bool starts_with_number(const std::string& p) { return !p.empty() && p[0] >= '0' && p[0] <= '9'; }

TEST(FolioOverFoot, ProducersFolios) {
  // reportlab, LibreOffice and Chromium, each in two fonts: the numbers go,
  // the lines under them stay.
  const std::pair<const char*, const char*> foots[] = {
      {"note_helvetica.pdf", "Depths in metres below chart datum."},
      {"note_times.pdf", "Charted by the harbour office."},
      {"footer_helvetica.pdf", "Harbour Survey Office, Quay Road 4"},
      {"footer_times.pdf", "Harbour Survey Office, Quay Road 4"},
      {"imprint_helvetica.pdf", "Copyright 2024 Harbour Survey Office."},
      {"imprint_times.pdf", "Copyright 2024 Harbour Survey Office."},
      {"imprint_chromium_sans.pdf", "Printed by the Quay Press"},
      {"imprint_chromium_serif.pdf", "Printed by the Quay Press"},
      {"footer_lo_sans.pdf", "Paragraph 36 of"},
      {"footer_lo_serif.pdf", "Paragraph 36 of"},
  };
  for (const auto& [name, line] : foots) {
    const std::string md = convert(name);
    EXPECT_NE(md.find(line), std::string::npos) << name << "\n" << md;
    const auto o = testing::outline(md);
    EXPECT_TRUE(std::none_of(o.paragraphs.begin(), o.paragraphs.end(), starts_with_number)) << name << "\n"
                                                                                            << md;
  }
  // A figure alone on its line with body text under it stays.
  for (const char* name : {"over_body_helvetica.pdf", "over_body_times.pdf"}) {
    const auto o = testing::outline(convert(name));
    for (const char* figure : {"11", "12", "13", "14"})
      EXPECT_NE(std::find(o.paragraphs.begin(), o.paragraphs.end(), figure), o.paragraphs.end())
          << name << figure;
  }
}

// Real pages: running heads with their folios go and the sections' own
// headings stay (Word 2013, "Installation 6" over four pages); the folios of
// two facing pages go and their heads stay (Distiller 7); a folio alone over
// a footer far under it goes, the footer stays (htmldoc).
TEST(FolioOverFoot, RealFolios) {
  const auto lines_of = [](const std::string& md) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = md.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(md.substr(start, end - start));
    return lines;
  };
  const auto number_line = [](const std::string& l) {
    return !l.empty() && l.size() <= 3 &&
           std::all_of(l.begin(), l.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::string heads = convert("running_heads_word2013.pdf");
  EXPECT_EQ(heads.find("Installation"), std::string::npos) << heads;
  for (const char* heading : {"MS Visual Studio", "Borland C++ 5.5", "Configuration toggles"})
    EXPECT_NE(heads.find(heading), std::string::npos) << heading;
  const std::string facing = convert("facing_folios_distiller7.pdf");
  const auto facing_lines = lines_of(facing);
  EXPECT_EQ(std::count_if(facing_lines.begin(), facing_lines.end(),
                          [](const std::string& l) { return l.ends_with("SANTEE RIVER BASIN"); }),
            2)
      << facing;
  EXPECT_TRUE(std::none_of(facing_lines.begin(), facing_lines.end(), number_line)) << facing;
  // LibreOffice sets the head and its page field as one string: the head
  // never reads without its number.
  for (const char* name : {"running_heads_lo_sans.pdf", "running_heads_lo_serif.pdf"}) {
    const auto lines = lines_of(convert(name));
    std::vector<std::string> heads;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(heads),
                 [](const std::string& l) { return l.starts_with("Harbour survey"); });
    EXPECT_EQ(heads, (std::vector<std::string>{"Harbour survey 1", "Harbour survey 2", "Harbour survey 3"}))
        << name;
  }
  const std::string foot = convert("folio_over_far_footer_htmldoc.pdf");
  const auto foot_lines = lines_of(foot);
  EXPECT_TRUE(std::none_of(foot_lines.begin(), foot_lines.end(), number_line)) << foot;
  EXPECT_NE(foot.find("Sprouts"), std::string::npos) << foot;
}

// A report whose chapter k opens page k (or page k + 1, after a title page)
// numbers its headings as the pages go: a number followed on its line by
// words in a heading's face is the heading's, in reportlab's tab-set numbers
// and Chromium's counters (in three faces). A running head whose folio comes first, in a
// small face, the body's or its bold, still goes with its folio.
TEST(FolioSequence, ChapterHeadingNumbersAreNotFolios) {
  const std::vector<std::string> chapters{"1 Introduction", "2 Methods", "3 Results", "4 Discussion"};
  for (const char* name :
       {"chapter_heads_reportlab.pdf", "chapter_heads_after_title_reportlab.pdf",
        "chapter_heads_bold_body_reportlab.pdf", "chapter_heads_chromium.pdf",
        "chapter_heads_chromium_dejavu_serif.pdf", "chapter_heads_chromium_noto_sans.pdf"}) {
    const std::string md = convert(name);
    std::vector<std::string> heads;
    for (const auto& [level, text] : testing::outline(md).headings)
      if (text != "Harbour survey") heads.push_back(text);
    EXPECT_EQ(heads, chapters) << name << "\n" << md;
    EXPECT_EQ(md.find("Page 2 of"), std::string::npos) << name;
  }
  for (const char* name :
       {"folio_first_heads_small.pdf", "folio_first_heads_body.pdf", "folio_first_heads_bold.pdf"}) {
    const std::string md = convert(name);
    EXPECT_EQ(md.find("Harbour works"), std::string::npos) << name << "\n" << md;
    const auto o = testing::outline(md);
    EXPECT_TRUE(std::none_of(o.paragraphs.begin(), o.paragraphs.end(), starts_with_number)) << name << "\n"
                                                                                            << md;
  }
}

// Notes at the foot of each page keep their numbers, the page's folio under
// them goes: LibreOffice in a sans and a serif face, with and without a
// folio, and reportlab's raised marks in two fonts. Where the notes repeat
// their wording, a page read band by band keeps its note's number too.
TEST(FolioOverFoot, ProducersNoteNumbers) {
  const char* lo_notes[] = {"1 The old boiler is taken away by the supplier.",
                            "2 Tenants on the top floor move out for a week.",
                            "3 The lift stays in service throughout the works."};
  const char* raised_notes[] = {"1 Depths in metres below chart datum.",
                                "2 Soundings checked by the second boat.",
                                "3 Charted by the harbour office in May."};
  const std::pair<const char*, const char**> files[] = {
      {"notes_lo_sans.pdf", lo_notes},
      {"notes_lo_serif.pdf", lo_notes},
      {"notes_folio_lo_sans.pdf", lo_notes},
      {"notes_folio_lo_serif.pdf", lo_notes},
      {"notes_raised_helvetica.pdf", raised_notes},
      {"notes_raised_times.pdf", raised_notes},
  };
  const auto r = process_pdf(testing::as_bytes(testing::fixture("layout/notes/notes_repeated_lo_sans.pdf")));
  ASSERT_TRUE(r && r->markdown);
  for (const char* note : {"1 The old boiler", "2 The old boiler", "3 The old boiler"})
    EXPECT_NE(r->markdown->find(note), std::string::npos) << note << "\n" << *r->markdown;
  for (const auto& [name, notes] : files) {
    const auto r = process_pdf(testing::as_bytes(testing::fixture(std::string("layout/notes/") + name)));
    ASSERT_TRUE(r && r->markdown) << name;
    const std::string& md = *r->markdown;
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NE(md.find(notes[k]), std::string::npos) << name << "\n" << md;
    const auto o = testing::outline(md);
    for (const char* folio : {"1", "2", "3", "11", "12", "13"})
      EXPECT_EQ(std::find(o.paragraphs.begin(), o.paragraphs.end(), folio), o.paragraphs.end())
          << name << folio;
  }
}

}  // namespace
}  // namespace pagesift::layout
