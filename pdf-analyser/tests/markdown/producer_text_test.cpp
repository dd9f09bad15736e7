// Text that real producers draw in ways of their own: right-to-left lines
// shown one glyph at a time, type samples, Macintosh-encoded fonts and
// letter-spaced headers. The Markdown is read as a user would: the words are
// there, in reading order, once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pagesift/analyser.h"
#include "support/pdf_builder.h"

namespace pagesift::markdown {
namespace {

std::string convert(const std::string& name) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture(name)));
  EXPECT_TRUE(r) << name;
  if (!r) return {};
  EXPECT_TRUE(r->pages_needing_ocr.empty()) << name;
  return r->markdown ? *r->markdown : std::string{};
}

std::size_t count(const std::string& md, const std::string& what) {
  std::size_t n = 0;
  for (auto at = md.find(what); at != std::string::npos; at = md.find(what, at + what.size())) ++n;
  return n;
}

// Each text stands in the Markdown once, each after the one before.
void expect_once_in_order(const std::string& md, const std::vector<std::string>& texts, const char* file) {
  std::size_t last = 0;
  for (const auto& text : texts) {
    EXPECT_EQ(count(md, text), 1u) << file << ": " << text << "\n" << md;
    const std::size_t at = md.find(text);
    EXPECT_TRUE(at != std::string::npos && at >= last) << file << ": " << text << "\n" << md;
    if (at != std::string::npos) last = at;
  }
}

// European digits inside right-to-left lines read left to right, whether the
// producer shows a line at once (LibreOffice), glyph by glyph in visual
// order (Chromium, a hand-made one-glyph-per-show page) or in logical order,
// each glyph moved back past the one before (a word or a line an array).
TEST(ProducerText, RightToLeftLinesWithDigitsReadInLogicalOrder) {
  const struct {
    const char* file;
    std::vector<std::string> lines;
  } cases[] = {
      {"text/rtl_dates_chromium.pdf",
       {"لكل شخص الحق في التعليم منذ 1948 حتى اليوم.", "التاريخ: 29-01-2020 والرقم 12345.",
        "תאריך: 29-01-2020 מספר 4711 שלום עולם."}},
      {"text/rtl_dates_libreoffice.pdf",
       {"لكل شخص الحق في التعليم منذ 1948 حتى اليوم.", "التاريخ: 29-01-2020 والرقم 12345.",
        "תאריך: 29-01-2020 מספר 4711 שלום עולם."}},
      {"text/rtl_glyphs.pdf", {"لكل شخص الحق في التعليم", "תאריך 29-01-2020 מספר 4711", "שלום עולם"}},
      {"text/rtl_backmoves.pdf",
       {"لكل شخص الحق في التعليم", "التاريخ: 29-01-2020 منذ 1948 حتى اليوم.", "תאריך 29-01-2020 מספר 4711",
        "שלום עולם"}},
  };
  for (const auto& c : cases) {
    const std::string md = convert(c.file);
    for (const auto& line : c.lines) EXPECT_EQ(count(md, line), 1u) << c.file << ": " << line << "\n" << md;
    for (const char* reversed : {"0202", "8491", "54321", "1174", "صخش", "םולש"})
      EXPECT_EQ(md.find(reversed), std::string::npos) << c.file << ": " << reversed << "\n" << md;
  }
}

// A Word export draws the space between an Arabic word and the Latin word
// after it with the Latin run, at its right end: the words stay apart.
TEST(ProducerText, LatinWordsInRightToLeftLinesKeepTheirSpaces) {
  const std::string md = convert("text/rtl_latin_spaces.pdf");
  for (const char* line :
       {"تعلم البيانات بلغة R مع مكتبة pandas في بايثون.", "يدعم البرنامج ملفات PDF و Word بسهولة."})
    EXPECT_EQ(count(md, line), 1u) << line << "\n" << md;
  for (const char* glued : {"بلغةR", "مكتبةpandas", "ملفاتPDF", "وWord"})
    EXPECT_EQ(md.find(glued), std::string::npos) << glued << "\n" << md;
}

// Word through PScript5 prints a landscape page turned, each Arabic word a
// string in visual order whose negative character spacing the numbers of
// its array give back, a hamza or madda drawn by itself over its alef and
// an item's stop shown apart: the words read in logical order, whole.
TEST(ProducerText, TurnedArabicPageReadsInLogicalOrder) {
  const std::string md = convert("text/arabic_pscript5_rotated.pdf");
  for (const char* text : {"1. لكل شخص الحق في التعلم.", "المادةـ 26", "ويجبـ أن يكون التعليم",
                           "بين جميعـ الشعوب", "وإلى زيادةـ مجهود", "Arabic MSA UDHR #26:",
                           "في مراحله الأولى والأساسية على الأقل", "3. للآباء الحق الأول"})
    EXPECT_EQ(count(md, text), 1u) << text << "\n" << md;
  for (const char* reversed : {"صخش", "ملعتلا", "ـة د ا م", "و ي ج ب"})
    EXPECT_EQ(md.find(reversed), std::string::npos) << reversed << "\n" << md;
}

// Chromium shows one glyph per string and draws word spaces as positions:
// Korean keeps its word gaps, with Hanja among its words too; Chinese and
// Japanese gain none.
TEST(ProducerText, KoreanKeepsWordGapsBesideChineseAndJapanese) {
  const std::string md = convert("text/cjk_spaces.pdf");
  for (const char* text :
       {"다음 주 월요일부터 새로운 출입 카드가 필요합니다.", "회의는 오후 세 시에 시작합니다.",
        "대한민국은 民主共和國이다.", "人人有受教育的权利。", "すべての人は、教育を受ける権利を有する。"})
    EXPECT_EQ(count(md, text), 1u) << text << "\n" << md;
}

// A line wrap inside Chinese or Japanese text is no word gap, whether the
// lines are a paragraph's (Chromium, LibreOffice) or a table cell's (WPS);
// Korean wraps keep their word gaps, and a short label line before its text
// stays a word apart.
TEST(ProducerText, ChineseAndJapaneseWrapsJoinWithoutASpace) {
  const std::vector<std::string> paragraphs = {
      "すべて人は、教育を受ける権利を有する。教育は、少なくとも初等の及び基礎的の段階においては、無償でなけれ"
      "ばならない。"
      "初等教育は、義務的でなければならない。",
      "人人有受教育的权利，教育应当免费，至少在初级和基本阶段应如此。初级教育应属义务性质。技术和职业教育应普"
      "遍设立。",
      "모든 사람은 교육을 받을 권리를 가진다. 교육은 최소한 초등 및 기초단계에서는 무상이어야 한다. "
      "초등교육은 "
      "의무적이어야 한다."};
  const struct {
    const char* file;
    std::vector<std::string> texts;
  } cases[] = {
      {"text/cjk_wraps_chromium.pdf",
       {paragraphs[0], paragraphs[1], paragraphs[2], "解法一 由集合的定义可知"}},
      {"text/cjk_wraps_libreoffice.pdf", paragraphs},
      {"samples/annual_report_wps_p3.pdf",
       {"|归属于上市公司股东的扣除非经常性损益的净利润（元）|", "|本报告期末比上年度末增减|",
        "计入营业外收入3,340,324.88元"}},
  };
  for (const auto& c : cases) {
    const std::string md = convert(c.file);
    for (const auto& text : c.texts) EXPECT_EQ(count(md, text), 1u) << c.file << ": " << text << "\n" << md;
  }
}

// Lines that end well before their measure are no wraps: a statement's row
// labels, an address (with the space its last line shows) and labels of one
// length keep a space between them, while a heading (set left or centred)
// and paragraphs that wrap in a narrow measure join without one; a heading
// broken after a short line and names set right keep their spaces
// (Chromium, LibreOffice).
TEST(ProducerText, ChineseAndJapaneseShortLinesAreNoWraps) {
  const std::vector<std::string> common = {
      "当期首残高 当期変動額 剰余金の配当 当期純利益 自己株式の取得 当期末残高",
      "東京都千代田区丸の内一丁目 株式会社極洋 営業部長 山田太郎",
      "売上高 売上原価 営業利益 経常利益",
      "# コンパラブルな新聞記事からの固有表現の発見について",
      "すべて人は、教育を受ける権利を有する。教育は、少なくとも初等の及び基礎的の段階においては、無償でなけれ"
      "ばならない。",
      "人人有受教育的权利，教育应当免费，至少在初级和基本阶段应如此。"};
  const struct {
    const char* file;
    std::vector<std::string> more;
  } cases[] = {
      {"text/cjk_short_lines_chromium.pdf",
       {"# 年次報告書 第二部 財務情報の概要", "# 中央揃えの見出しが狭い幅で折り返される場合",
        "新山 祐介 関根 聡"}},
      {"text/cjk_short_lines_libreoffice.pdf", {}},
  };
  for (const auto& c : cases) {
    const std::string md = convert(c.file);
    for (const auto& text : common) EXPECT_EQ(count(md, text), 1u) << c.file << ": " << text << "\n" << md;
    for (const auto& text : c.more) EXPECT_EQ(count(md, text), 1u) << c.file << ": " << text << "\n" << md;
  }
}

// Forms of a few Han characters set one under another in a large size are
// no heading wrapped at its measure: the lines keep a space between them,
// as each keeps its own (xdvipdfmx).
TEST(ProducerText, StackedShortHanLinesKeepTheirSpaces) {
  const std::string md = convert("text/cjk_glyph_forms_xdvipdfmx.pdf");
  EXPECT_EQ(count(md, "唖噛躯 妍并訝 唖噛躯 姸幷訝 啞嚙軀 妍并訝"), 1u) << md;
}

// Distiller breaks a word's string after an fi or fl ligature and starts the
// next string with a space drawn back over the ligature, its text going on
// where the ligature ends: the word stays whole; a word space drawn where
// a ligature ends stays. An accent drawn raised before the space and the
// letter it stands over is no ligature: the space stays a word gap before
// the accented letter (Word through Ghostscript).
TEST(ProducerText, SpaceDrawnBackOverALigatureIsNoWordGap) {
  const std::string md = convert("text/ligature_spaces.pdf");
  for (const char* text : {"Erfinder und", "Verzweiflung: Kein", "Influenzavirus, die", "bezweifle ich.",
                           "Profi und der Laie", "Eine Zeile ohne Ligaturen und mit Wortabständen."})
    EXPECT_EQ(count(md, text), 1u) << text << "\n" << md;
  for (const char* split : {"fi n", "fl u", "fl e"}) EXPECT_EQ(md.find(split), std::string::npos) << split;
  const std::string math = convert("text/math_accents_ghostscript.pdf");
  EXPECT_EQ(count(math, "𝑨̇̇𝒕 𝒜̌̌𝒶̌ 𝜾́"), 1u) << math;
  EXPECT_EQ(math.find(" \u030C"), std::string::npos) << math;
}

// A news page's stories, each a box holding a tight headline over a small
// capitalised label: the label is the box's next line, not a script glued
// to the headline (Chromium).
TEST(ProducerText, CategoryLabelUnderAHeadlineIsAWordApart) {
  const std::string md = convert("text/headline_labels.pdf");
  const std::pair<const char*, const char*> stories[] = {
      {"What the new harbour wall means for the town", "EUROPE"},
      {"Storm maps and pictures of the damage", "US & CANADA"},
      {"The push to make salaries public", "WORKLIFE"},
      {"How a lost map was found in an attic", "CULTURE"}};
  for (const auto& [headline, label] : stories) {
    EXPECT_EQ(count(md, headline), 1u) << headline << "\n" << md;
    EXPECT_EQ(count(md, label), 1u) << label << "\n" << md;
    EXPECT_EQ(md.find(std::string(headline) + label), std::string::npos) << headline << "\n" << md;
  }
}

// A small bold badge set a word gap before a line of larger text is a word
// of its own, not a script against it (Distiller, ReportLab).
TEST(ProducerText, BadgeBeforeItsLineStaysAWordApart) {
  const struct {
    const char* file;
    const char* text;
    std::size_t times;
  } cases[] = {
      {"samples/tax_booklet_distiller7_p3.pdf", "**! CAUTION** *If you are filing Form 1040NR*", 1},
      {"samples/tax_booklet_distiller7_p3.pdf", "**! CAUTION** *A child born on January 1,*", 1},
      {"text/caution_label.pdf", "**CAUTION** *to file another return by the*", 6},
  };
  for (const auto& c : cases) {
    const std::string md = convert(c.file);
    EXPECT_EQ(count(md, c.text), c.times) << c.file << ": " << c.text << "\n" << md;
    EXPECT_EQ(count(md, "CAUTION***"), 0u) << c.file << "\n" << md;
  }
}

// A badge standing in the indent that a note's first lines leave, on the
// third line's baseline, labels the note: it reads before the note's first
// line and the note's sentence stays whole (Distiller, ReportLab).
TEST(ProducerText, IndentBadgeReadsBeforeItsNote) {
  const struct {
    const char* file;
    std::vector<std::string> notes;
    std::size_t times;
  } cases[] = {
      {"text/indent_badge.pdf",
       {"**! CAUTION** *If you are filing this form for a* *foreign trust, you may have to file* *another "
        "return by "
        "the fifteenth* *day of the third month after the end* *of the trust's tax year, with a copy* *to "
        "each owner "
        "of the trust.*"},
       6},
      {"samples/tax_booklet_distiller7_p3.pdf",
       {"**! CAUTION** *If you are filing Form 1040NR* *for a foreign trust, you may have* *to file Form "
        "3520-A, "
        "Annual* *Information Return of Foreign Trust*",
        "**! CAUTION** *A child born on January 1,* *1990, is considered to be age* *18 at the end of 2007. "
        "Do not* "
        "*use Form 8814 for such a child.*"},
       1},
  };
  for (const auto& c : cases) {
    const std::string md = convert(c.file);
    for (const auto& note : c.notes)
      EXPECT_EQ(count(md, note), c.times) << c.file << ": " << note << "\n" << md;
    EXPECT_EQ(count(md, "CAUTION"), count(md, "**! CAUTION** *")) << c.file << "\n" << md;
  }
}

// A tax form's software sets its labels and values upside down with a
// negative font size and a negative horizontal scaling, which the page
// draws upright and rightwards: each label follows its item letter, its
// value under it, and none is lost off the page.
TEST(ProducerText, NegativeScalingUnderAFlippedMatrixReadsRightwards) {
  const std::string md = convert("text/negative_scaling.pdf");
  const std::vector<std::string> lines = {"**A** Partnership's employer identification number",
                                          "12-3456789",
                                          "**B** Partnership's name, address, city, state, and ZIP code",
                                          "Harbour Survey Partners",
                                          "**C** IRS center where partnership filed return",
                                          "Ogden, UT",
                                          "**D** Check if this is a publicly traded partnership",
                                          "**E** Partner's name, address, city, state, and ZIP code",
                                          "Dwight Crow",
                                          "**J** Net unrecognized section 704(c) gain or loss",
                                          "End of the items."};
  expect_once_in_order(md, lines, "text/negative_scaling.pdf");
}

// Notes painted last first, from the bottom of the page up (as Google Docs
// paints them), read top down, each once: notes of prose, and short notes
// whose marks are small raised numbers set apart before them.
TEST(ProducerText, NotesPaintedBottomUpReadTopDown) {
  const struct {
    const char* file;
    std::vector<std::string> notes;
  } cases[] = {
      {"text/footnotes_bottom_up.pdf",
       {"1 The journals give the dates of each landing.",
        "2 The second boat was found again a year later, on the far side "
        "of the bay, and brought back to the harbour.",
        "3 A second printing followed within the year."}},
      {"text/footnote_marks_bottom_up.pdf", {"1 2021 estimate", "2 2020 estimate", "3 Census of 2011"}},
  };
  for (const auto& c : cases) {
    expect_once_in_order(convert(c.file), c.notes, c.file);
  }
}

// A note's mark raised between two runs of a line (as LibreOffice prints a
// Word footnote) stays after the word it follows, not at the line's end; the
// note's number, raised before text that opens with its space, leads the note.
TEST(ProducerText, RaisedNoteMarksStayWithTheirWords) {
  for (const char* name :
       {"samples/footnote_raised_pandoc_libreoffice.pdf", "samples/footnote_raised_dejavu_serif.pdf",
        "samples/footnote_raised_noto_sans.pdf"}) {
    const std::string md = convert(name);
    EXPECT_EQ(
        count(md, "the first week of the works.\u00B9 The new pump is set on its frame in the second week"),
        1u)
        << name << "\n"
        << md;
    EXPECT_EQ(count(md, "\n<sup>1</sup> The old boiler is taken away by the supplier"), 1u) << name << "\n"
                                                                                            << md;
  }
}

// Glyph advances come from the widths of the CIDs the font's CMap gives:
// Ghostscript's one-byte CMap and Haru's UTF-8 one. With wrong advances the
// letters of a Word page change words ("te mor", "odlres"); the margin
// labels of a drawing, a glyph each, turned a quarter round, read upwards.
TEST(ProducerText, CidWidthsThroughTheCMapKeepLettersInTheirWords) {
  const std::string page = convert("text/one_byte_cmap_pdf24.pdf");
  for (const char* text :
       {"ex ea commodo consequat. Duis autem",
        "Nam liber tempor cum soluta nobis eleifend option congue nihil imperdiet doming id "
        "quod mazim placerat facer possim assum."})
    EXPECT_EQ(count(page, text), 1u) << text << "\n" << page;
  EXPECT_EQ(count(page, "eirmod tempor invidunt ut labore"), 4u) << page;
  for (const char* moved : {"te mor", "odlres", "comodo", "ut p labore"})
    EXPECT_EQ(page.find(moved), std::string::npos) << moved << "\n" << page;
  const std::string drawing = convert("text/turned_letters_kompas.pdf");
  for (const char* text : {"Перв. примен.", "Справ. №", "Инв. № дубл.", "Взам. инв. №", "Инв. № подл."})
    EXPECT_EQ(count(drawing, text), 1u) << text << "\n" << drawing;
  EXPECT_EQ(count(drawing, "Подп. и дата"), 2u) << drawing;
}

// Lines turned up the margin stand side by side on one baseline key: a
// line break between them is a space. Upside-down cells that abut keep
// theirs too and read from the right, as the turned page does.
TEST(ProducerText, TurnedLinesSideBySideKeepASpace) {
  const std::string md = convert("text/turned_legend_distiller7.pdf");
  for (const char* text :
       {"Annexe à l'arrêté préfectoral 06/DAIDD/ENV n° 004 du 03 février 2006 mis à jour le",
        "Source : DDE 77/SEP/PE - Edition 2005 \\_ Fond cartographique : SCAN 25 - © IGN"})
    EXPECT_EQ(count(md, text), 1u) << text << "\n" << md;
}

// A download stamp set up the margin beside a body's lines is a block of
// its own, in either face, never inside the sentence it passes; sideways
// column heads inside the body (the ordinary page) stay over their table.
TEST(ProducerText, ASidewaysStampInTheMarginIsABlockOfItsOwn) {
  const std::string stamp = "Downloaded by 62.197.197.198 on 07/24/23. Re-use is not permitted.";
  for (const char* file : {"layout/margin_stamps/stamp_helvetica_reportlab.pdf",
                           "layout/margin_stamps/stamp_times_reportlab.pdf"}) {
    const std::string md = convert(file);
    const bool alone = md.starts_with(stamp + "\n") || md.find("\n" + stamp + "\n") != std::string::npos;
    EXPECT_TRUE(alone) << file << "\n" << md;
    EXPECT_EQ(count(md, stamp), 1u) << file << "\n" << md;
    EXPECT_EQ(count(md, "vapour compression serves most of our electronic devices"), 1u) << file << "\n"
                                                                                         << md;
    EXPECT_EQ(count(md, "it is highly desirable to develop"), 1u) << file << "\n" << md;
  }
  // A sentence running on to the next page reads whole, each page's stamp
  // after it.
  const std::string run_on = convert("layout/margin_stamps/stamp_run_on_reportlab.pdf");
  EXPECT_EQ(count(run_on, "\n" + stamp + "\n"), 2u) << run_on;
  EXPECT_EQ(count(run_on, "the whole of the cycle.\n\n" + stamp + "\n\nA second paragraph"), 1u) << run_on;
  EXPECT_TRUE(run_on.ends_with("for the cold one.\n\n" + stamp + "\n")) << run_on;
  const std::string table = convert("layout/margin_stamps/sideways_heads_reportlab.pdf");
  EXPECT_EQ(count(table, "||Trial one|Trial two|Trial three|\n|---|---|---|---|\n|Pressure|12|14|13|"), 1u)
      << table;
}

// A sidebar of label/value lines on a pitch of its own beside the body is
// read as a block before the body: each label keeps its value, and no label takes a body line; in prints of
// reportlab, Chromium (a CSS float) and LibreOffice (a frame the body wraps round). The ordinary pages keep
// their rows: a form's labels on their answers' baselines, and a table's narrow label column.
TEST(ProducerText, ASidebarBesideTheBodyIsABlockOfItsOwn) {
  const struct {
    const char* file;
    std::vector<std::string> order;
  } cases[] = {
      {"layout/sidebars/sidebar_bylaw_aspose_p1.pdf",
       {"Datum: 18-12-2024", "Vastgesteld door: Gemeenteraad van Heerlen",
        "Registratienummer:", "“PARKEERVERORDENING 2025”", "In deze verordening wordt verstaan onder:"}},
      {"layout/sidebars/sidebar_helvetica_reportlab.pdf", {}},
      {"layout/sidebars/sidebar_times_reportlab.pdf", {}},
      {"layout/sidebars/sidebar_dejavu_chromium.pdf", {}},
      {"layout/sidebars/sidebar_liberation_chromium.pdf", {}},
      {"layout/sidebars/sidebar_dejavu_libreoffice.pdf", {}},
      {"layout/sidebars/sidebar_liberation_libreoffice.pdf", {}},
  };
  const std::vector<std::string> made = {"# Parking bylaw", "Date: 18-12-2024", "Adopted by: City council of",
                                         "Heerlen", "Register number: 2024-118"};
  for (const auto& c : cases) {
    const std::string md = convert(c.file);
    expect_once_in_order(md, c.order.empty() ? made : c.order, c.file);
    if (!c.order.empty()) continue;
    // The body's paragraph goes on after the sidebar, whole.
    const auto body =
        md.find("In this bylaw the following terms have the meanings given below. A company is a");
    EXPECT_TRUE(body != std::string::npos && body > md.find("2024-118")) << c.file << "\n" << md;
  }
  const std::string form = convert("layout/sidebars/form_labels_reportlab.pdf");
  expect_once_in_order(form,
                       {"Name: Jan de Vries", "Address: Marktstraat 14", "Plate: XK-204-B", "Sector: Centre",
                        "Date: 18 December 2024", "Signed: J. de Vries"},
                       "form");
  const std::string table = convert("layout/sidebars/label_table_reportlab.pdf");
  EXPECT_EQ(count(table,
                  "|Resident|one car parked in the home sector all day|\n"
                  "|Company|two cars parked in the sector of the office|"),
            1u)
      << table;
}

// A turned running head and a turned axis label read along their own
// baseline, a word space of a typewriter face and a change to italic
// within them, and never join the upright row their lower end meets.
TEST(ProducerText, TurnedTextStaysOutOfUprightRows) {
  const struct {
    const char* file;
    const char* whole;
    std::vector<std::string> joined;
  } cases[] = {
      {"text/turned_running_head_luatex.pdf", "13 Quelques exemples", {"Quelques 𝑦", "Quelques *𝑦"}},
      {"text/turned_axis_label_distiller7.pdf", "sin(t), cos(t)", {"sin( −0.2", "), cos( 0"}},
  };
  for (const auto& c : cases) {
    const std::string md = convert(c.file);
    EXPECT_EQ(count(md, c.whole), 1u) << c.file << "\n" << md;
    for (const auto& bad : c.joined) EXPECT_EQ(md.find(bad), std::string::npos) << bad << "\n" << md;
  }
}

// The columns of a right-to-left page read from the right: each paragraph
// once, in order, from Chromium's CSS columns and LibreOffice's section.
TEST(ProducerText, RightToLeftColumnsReadFromTheRight) {
  const struct {
    const char* file;
    const char* marker;
    int paragraphs;
  } cases[] = {
      {"text/rtl_columns_chromium.pdf", "الفقرة ", 11},
      {"text/rtl_columns_libreoffice.pdf", "פסקה ", 12},
  };
  for (const auto& c : cases) {
    const std::string md = convert(c.file);
    std::size_t at = 0;
    for (int i = 1; i <= c.paragraphs; ++i) {
      const std::string marker = c.marker + std::to_string(i) + ".";
      EXPECT_EQ(count(md, marker), 1u) << c.file << ": " << marker << "\n" << md;
      const auto found = md.find(marker, at);
      EXPECT_NE(found, std::string::npos) << c.file << ": " << marker << " out of order\n" << md;
      if (found != std::string::npos) at = found;
    }
  }
}

// Hebrew lines whose figures LibreOffice sets in a fallback font, the dashes
// of each date drawn in the gaps between them: their pieces interleave and
// make no columns. The lines stay prose, every word kept, and each mark
// takes its place in its figure.
TEST(ProducerText, RightToLeftLinesWithFallbackDigitsAreNoTable) {
  const std::string md = convert("text/rtl_fallback_digits.pdf");
  EXPECT_EQ(md.find('|'), std::string::npos) << md;
  for (const char* text :
       {"מספר 4711 שלום עולם.", "מספר 5822 שלום עולם.", "מספר 6933 שלום עולם.", "29-01-2020", "14-02-2021",
        "03-03-2022", "הרכבת יצאה בשעה 08:15 והגיעה בשעה 11:40."})
    EXPECT_EQ(count(md, text), 1u) << text << "\n" << md;
}

// A type sample page shows each block's characters in code point order:
// it reads as text, not as Latin-1 debris that needs OCR.
TEST(ProducerText, TypeSamplePagesAreText) {
  const std::string md = convert("text/type_sample.pdf");
  for (const char* text : {"¡¢£¤¥¦§", "ùúûüýþÿ", "Regular: Â Ã Ä Å", "C1 Controls and Latin-1 Supplement"})
    EXPECT_EQ(count(md, text), 1u) << text << "\n" << md;
}

// Symbolic TrueType fonts without an encoding whose code table is the
// Macintosh one are read by Mac Roman: quotes and dashes, not Õ Ò Ó Ñ.
TEST(ProducerText, MacintoshCodeTableReadsAsMacRoman) {
  const std::string md = convert("paint/quark-newsletter-p8.pdf");
  for (const char* text : {"University of Aberdeen’s", "‘alternative’ forest", "Internet access — it is"})
    EXPECT_EQ(count(md, text), 1u) << text << "\n" << md;
  for (const char* latin : {"Õ", "Ò", "Ó", "Ñ"}) EXPECT_EQ(md.find(latin), std::string::npos) << latin;
}

// A logo beside a header of labels and values drawn glyph by glyph: each
// line keeps its own letters.
TEST(ProducerText, HeaderBesideALogoReadsAsWords) {
  const std::string md = convert("samples/chromium_risk_report_p1.pdf");
  for (const char* text : {"Export Date**: Aug 29, 2018 at 1:44 pm GMT", "Company**: Rockets R US",
                           "Exported By**: Ryan Rocket", "Report Date**: Aug 29, 2018"})
    EXPECT_EQ(count(md, text), 1u) << text << "\n" << md;
}

// A listing set in a proportional font with its words spread over cells of
// a fixed pitch is a code block of its lines, its spaced words read whole.
TEST(ProducerText, ListingSpreadToAPitchIsACodeBlock) {
  const std::string md = convert("samples/miktex_listing_p14.pdf");
  const auto open = md.find("```\n1 Crc CrcWord (Word value ) {\n2 Crc result = 0 ;\n");
  ASSERT_NE(open, std::string::npos) << md;
  const auto close = md.find("\n```", open + 3);
  ASSERT_NE(close, std::string::npos) << md;
  const std::string block = md.substr(open, close - open);
  for (const char* line : {"\n7}\n", "\n8 return result ;\n", "\n16} else {\n", "\n31}"})
    EXPECT_EQ(count(block, line), 1u) << line << "\n" << md;
  EXPECT_EQ(std::count(block.begin(), block.end(), '\n'), 31) << md;
  EXPECT_EQ(block.find("r e s u l t"), std::string::npos) << md;
  EXPECT_EQ(count(md, "Listing 4: Computing CRC word by word"), 1u) << md;
}

// The XeTeX logo's E is drawn turned round and lowered: the logo is one word.
TEST(ProducerText, TurnedLetterOfALogoJoinsItsWord) {
  const std::string md = convert("text/xetex_logo.pdf");
  EXPECT_EQ(count(md, "requires the XETEX engine; it is written in plain XETEX and also runs under XELATEX."),
            1u)
      << md;
}

// Letters strewn at random angles are single letters to a reader: two of
// them side by side but turned apart are not one word. Only the two upright
// sentences hold words of several letters, bar the odd pair that happens to
// share its angle.
TEST(ProducerText, LettersStrewnAtRandomAnglesStayApart) {
  const std::string md = convert("text/letter_cloud.pdf");
  const std::string above = "Above the cloud stands one upright sentence of plain words.";
  const std::string below = "Below the cloud another sentence closes the page.";
  EXPECT_EQ(count(md, above), 1u) << md;
  EXPECT_EQ(count(md, below), 1u) << md;
  std::string cloud = md;
  for (const std::string& s : {above, below}) cloud.erase(cloud.find(s), s.size());
  std::size_t letters = 0, joined = 0, run = 0;
  for (std::size_t i = 0; i <= cloud.size(); ++i) {
    const bool letter = i < cloud.size() && cloud[i] >= 'a' && cloud[i] <= 'z';
    if (letter) {
      ++letters;
      ++run;
      continue;
    }
    if (run > 1) ++joined;
    run = 0;
  }
  EXPECT_GE(letters, 395u) << cloud;
  EXPECT_LE(joined, 5u) << cloud;
}

// An empty panel down the side of the page is no answer field of the lines
// that reach its edge: the paragraphs beside it run on as paragraphs.
TEST(ProducerText, ProseBesideAnEmptyPanelKeepsItsParagraphs) {
  const std::string md = convert("text/margin_panel.pdf");
  EXPECT_EQ(count(md, "\n\n"), 1u) << md;
  for (const char* text : {"the paragraph beside it runs on from line to line as any other paragraph does",
                           "fills the column from edge to edge over several lines"})
    EXPECT_EQ(count(md, text), 1u) << text << "\n" << md;
}

}  // namespace
}  // namespace pagesift::markdown
