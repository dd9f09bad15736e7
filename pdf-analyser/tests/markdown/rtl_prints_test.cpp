// Right-to-left pages and CJK lines with Latin words as browsers and word
// processors print them: one HTML source printed by Chromium and by
// LibreOffice in two faces, and real prints of the same kind. The Markdown
// is read against the source text: words in reading order, marks on their
// letters, brackets the right way round.
#include <gtest/gtest.h>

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

// Phrases of rtl_mixed.html, in logical order, and what each fault made of
// them: Latin words backwards, points on the next letter, Arabic vowels on
// the letter before theirs, word gaps opened beside a point, a lam-alef
// turned, mirrored brackets, the non-joiner dropped.
const std::vector<std::string> kPhrases = {
    "אני משתמש ב-Linux כל יום ובדפדפן Firefox בעבודה.",
    "הספרייה Qt (או חדשה יותר)",
    "מִין: זָכָר או נְקֵבָה.",
    "חפש ב-Github את הקוד.",
    "أستخدم نظام Linux كل يوم مع متصفح Firefox (بحسب الحاجة",
    "السَّلَامُ عَلَيْكُمْ وَرَحْمَةُ اللَّهِ.",
    "این ویژگی می\u200Cتواند مقدار را تغییر دهد و کاربر می\u200Cکند.",
    "The word for peace is سلام in Arabic and שלום in Hebrew.",
};
const std::vector<std::string> kFaults = {"xuniL", "xoferiF", "buhtiG", "nohtyP", ")או",      "مُا",
                                          "سالم",  "מיִן",     "נקְ",     "מ ִ",     "می تواند", "علَ",
                                          "مُْ",     "اللهَ",    "ז כ",    "נ ק"};

TEST(RightToLeftPrints, WordsMarksAndBracketsReadInLogicalOrder) {
  for (const char* file : {"text/rtl_mixed_noto_chromium.pdf", "text/rtl_mixed_dejavu_chromium.pdf",
                           "text/rtl_mixed_noto_libreoffice.pdf", "text/rtl_mixed_dejavu_libreoffice.pdf"}) {
    const std::string md = convert(file);
    for (const auto& p : kPhrases) EXPECT_EQ(count(md, p), 1u) << file << ": " << p << "\n" << md;
    for (const auto& f : kFaults) EXPECT_EQ(md.find(f), std::string::npos) << file << ": " << f << "\n" << md;
    // The bullets drawn at the right end of the items open list items.
    EXPECT_EQ(count(md, "- פריט ראשון ברשימה\n- פריט שני עם Python"), 1u) << file << "\n" << md;
  }
}

// Pointed Hebrew written as plain reversals, each point before its letter:
// the point goes to the letter its ink is drawn over (both faces draw it
// right of the pen), and with no font program to the letter after it. The
// unpointed line and an English line with a Hebrew word stay as they are; a
// Hebrew line with a Latin word set flush right in the Hebrew column reads
// right to left.
TEST(RightToLeftPrints, PointsOfReversedStringsStayOnTheirLetters) {
  for (const char* file : {"text/visual_marks.pdf", "text/visual_marks_unembedded.pdf"}) {
    const std::string md = convert(file);
    for (const char* p : {"מִין: זָכָר או נְקֵבָה.", "שָׁלוֹם עֲלֵיכֶם חֲבֵרִים.", "שלום עולם וכל יושביו.",
                          "אנא ספר לנו על עצמך: חפש ב- Github", "Read the word שלום aloud"})
      EXPECT_NE(md.find(p), std::string::npos) << file << ": " << p << "\n" << md;
    for (const char* f : {"מיִן", "נקְ", "שלָׁ", "Github -חפש"})
      EXPECT_EQ(md.find(f), std::string::npos) << file << ": " << f << "\n" << md;
  }
}

// Real prints: Chromium's Hebrew and Arabic lines with Latin words, an
// English paragraph with a lam-alef whose lines the taller Arabic face sets
// apart (still one paragraph), and LibreOffice's brackets.
TEST(RightToLeftPrints, RealPrintsReadAsTheirSources) {
  const struct {
    const char* file;
    std::vector<std::string> texts;
    std::vector<std::string> faults;
  } cases[] = {
      {"samples/rtl_latin_words_chromium.pdf",
       {"אני משתמש ב-Linux כל יום.", "התוכנה Firefox מהירה מאוד.", "أستخدم نظام Linux كل يوم.",
        "متصفح Firefox سريع جدا."},
       {"xuniL", "xoferiF"}},
      {"samples/rtl_words_in_english_chromium.pdf",
       {"The word for peace is سلام in Arabic and שלום in Hebrew, written from right to left.",
        "supports العربية and עברית."},
       {"سالم"}},
      {"samples/rtl_brackets_libreoffice.pdf",
       {"בגרסה 6.5 (או חדשה יותר).", "חיבור לרשת Wi-Fi (לא חובה)."},
       {")או", "(."}},
      // A lam-alef glyph mapped to both letters stays whole through the
      // reversal of its run.
      {"samples/arabic_lam_alef_libreoffice.pdf", {"استخدم الأمر pip install toolkit"}, {"األمر"}},
      // A Hebrew line with more Latin letters than Hebrew ones on a Hebrew
      // page still starts at its right end (the English page above, whose
      // line ends in a Hebrew word, reads from the left).
      // Brackets round a Latin run, each in a run of its own, are mapped to
      // the characters a reader sees, as those of one run are.
      {"samples/rtl_split_brackets_libreoffice.pdf",
       {"يوم الأحد \\[المصدر: BBC News\\] في المدينة.", "نظام لينكس (وليس Windows) بشكل جيد."},
       {"\\]المصدر", ")وليس"}},
      // Latin cells of a right-to-left page, tagged from the right, read
      // from the right, each from its left, its colon back after its word.
      {"samples/rtl_page_latin_row_chromium.pdf",
       {"Source: Optimized for A.Reader pdfcpu: v0.13.0 dev"},
       {":Source", "dev Optimized"}},
      {"samples/hebrew_latin_names_libreoffice.pdf",
       {"המערכת תומכת ב-PostgreSQL 15 וב-SQLite, ונבדקה על Ubuntu 22.04 ועל Debian 12."},
       {".Debian 12", "15המערכת"}},
  };
  for (const auto& c : cases) {
    const std::string md = convert(c.file);
    for (const auto& t : c.texts) EXPECT_EQ(count(md, t), 1u) << c.file << ": " << t << "\n" << md;
    for (const auto& f : c.faults)
      EXPECT_EQ(md.find(f), std::string::npos) << c.file << ": " << f << "\n" << md;
  }
}

// Chromium draws the non-joiner of an italic Persian word in the page's
// Latin face, a run of its own between the word's two runs: the word keeps
// it, in two faces and in the real print (a heading's word too).
TEST(RightToLeftPrints, ANonJoinerDrawnInAnotherFaceStaysInItsWord) {
  const struct {
    const char* file;
    std::vector<std::string> words;
  } cases[] = {
      {"text/persian_zwnj_notoserif_chromium.pdf", {"راست‌به‌چپ", "نمی‌شود"}},
      {"text/persian_zwnj_liberation_chromium.pdf", {"راست‌به‌چپ", "نمی‌شود"}},
      {"samples/persian_zwnj_chromium.pdf",
       {"راست‌به‌چپ", "چپ‌به‌راست", "## ارث‌بری", "نمی‌شود"}},
  };
  for (const auto& c : cases) {
    const std::string md = convert(c.file);
    for (const auto& w : c.words)
      EXPECT_NE(md.find(w), std::string::npos) << c.file << ": " << w << "\n" << md;
    EXPECT_EQ(md.find("راستبهچپ"), std::string::npos) << c.file << "\n" << md;
  }
}

// WeasyPrint draws a Persian word's non-joiner as no glyph, leaving it in
// the shaped forms alone (final yeh, initial sheen); words written without
// one stay so ("نمیشود", "بی نیم").
TEST(RightToLeftPrints, ANonJoinerLeftOutOfTheGlyphsIsReadFromTheirForms) {
  const std::string md = convert("text/persian_shaped_weasyprint.pdf");
  for (const char* w : {"این کار نمی‌شود و راست‌به‌چپ است.",
                        "کتاب‌ها را ببینید و آن‌ها را بخوانید؛",
                        "نمیشود بی نیم‌فاصله هم نوشت."})
    EXPECT_EQ(count(md, w), 1u) << w << "\n" << md;
}

// WeasyPrint lays the coloured pieces of a Latin line in a right-to-left
// block out from the right, each painted left of the one before: they read
// in that order. Chromium lays the same lines out from the left.
TEST(RightToLeftPrints, LatinPiecesLaidOutFromTheRightReadInTheirOrder) {
  for (const char* file : {"text/rtl_code_weasyprint.pdf", "text/rtl_code_chromium.pdf"}) {
    const std::string md = convert(file);
    for (const char* line :
         {"from toolkit import Client\n", "client = Client(timeout=30)\n", "print(client.status())\n",
          "A: Lydia and undefined", "B: 21 and ReferenceError"})
      EXPECT_EQ(count(md, line), 1u) << file << ": " << line << "\n" << md;
  }
}

// Code blocks of a right-to-left page: the layout sets each line flush
// right and puts its closing neutrals (";", "{", ":") at its left end,
// Chromium drawing them where they stand. The lines read as written, their
// indents measured from the right; a line with an Arabic comment, the
// prose with Latin words and the table stay as they were read before.
TEST(RightToLeftPrints, CodeLinesOfARightToLeftPageReadAsWritten) {
  for (const char* file : {"prints/rtlcode.chromium-serif.pdf", "prints/rtlcode.chromium-sans.pdf",
                           "prints/rtlcode.chromium-dejavu.pdf"}) {
    const std::string md = convert(file);
    for (const char* block : {"```\nlet c = { greeting: \"Hey!\" };\nlet d;\nd = c;\nfunction sayHi() {\n"
                              "  console.log(d.greeting);\n}\nsayHi();\n```\n",
                              "```\nclass WTF:\n    pass\n>>> WTF() == WTF"})
      EXPECT_EQ(count(md, block), 1u) << file << ": " << block << "\n" << md;
    for (const char* line : {"# نسختان مختلفتان\nFalse\nprint(len([1, 2, 3]));\n```\n",
                             "\nانتهى الدرس، ويمكنك الآن تجربة الأمثلة: node main.js أو python3 main.py.\n",
                             "|الأول|10|\n|الثاني|20|\n"})
      EXPECT_EQ(count(md, line), 1u) << file << ": " << line << "\n" << md;
  }
}

// WeasyPrint paints the pieces of a highlighted code line of a
// right-to-left block from the right, each left of the one before, on a
// page of code with one Arabic heading and sentence: the lines read in
// their order, indented from the block's right edge.
TEST(RightToLeftPrints, CodePiecesPaintedFromTheRightOnAPageOfCode) {
  for (const char* file :
       {"prints/rtllisting.weasyprint-serif.pdf", "prints/rtllisting.weasyprint-dejavu.pdf"}) {
    const std::string md = convert(file);
    EXPECT_EQ(count(md,
                    "```\nfunction Person(firstName, lastName) {\n  this.firstName = firstName;\n"
                    "  this.lastName = lastName;\n}\nconst member = new Person(\"Lydia\", \"Hallie\");\n"
                    "Person.prototype.getFullName = function () {\n"
                    "  return `${this.firstName} ${this.lastName}`;\n"),
              1u)
        << file << "\n"
        << md;
    EXPECT_EQ(count(md, "\nconsole.log(member.getFullName());\n```\n"), 1u) << file << "\n" << md;
  }
}

// Chromium draws Japanese with Type 3 fonts whose matrix turns y over and
// whose outlines lie below zero: they stand on the baseline of the Latin
// words beside them, which keep their word gaps; LibreOffice's print and a
// second face read the same.
TEST(CjkLatinPrints, LatinWordsStayInTheirLines) {
  for (const char* file : {"text/cjk_latin_noto_chromium.pdf", "text/cjk_latin_mono_chromium.pdf",
                           "text/cjk_latin_noto_libreoffice.pdf", "text/cjk_latin_mono_libreoffice.pdf"}) {
    const std::string md = convert(file);
    for (const char* line : {"これは API と reference error の例です。", "- 設定 config.yaml を開く\n",
                             "- コマンド npm install を実行\n", "그리고 reference error 가 나와요."})
      EXPECT_EQ(count(md, line), 1u) << file << ": " << line << "\n" << md;
  }
}

// An iText page places every glyph in a cell of its own, Han and Latin
// alike: letters a cell apart are one word ("bd"), as the Han beside them
// are; the prints above, set tight, keep their Latin words apart.
TEST(CjkLatinPrints, LettersPlacedInCellsStayOneWord) {
  const std::string md = convert("text/cell_placed_latin_itext5.pdf");
  EXPECT_EQ(count(md, "导体bd连接"), 1u) << md;
  EXPECT_EQ(count(md, "和bd"), 1u) << md;
  EXPECT_EQ(count(md, "b d"), 0u) << md;
}

}  // namespace
}  // namespace pagesift::markdown
