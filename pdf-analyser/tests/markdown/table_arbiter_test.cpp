// The table phase's arbiter: a candidate read from text alignment, shading
// or rules that draw no grid becomes a table only when its text shows one.
// Prints of prose, code and lists read without a table; borderless tables
// and sheets keep theirs; every rejection is recorded with its reason.
#include <gtest/gtest.h>

#include <algorithm>

#include "markdown/table_phase.h"
#include "pagesift/analyser.h"
#include "support/layout_items.h"
#include "support/log_records.h"
#include "support/pdf_builder.h"

namespace pagesift::markdown {
namespace {

using testing::item;

std::string convert(const std::string& path) {
  const auto r = process_pdf(testing::as_bytes(testing::fixture(path)));
  if (!r || !r->markdown) return {};
  return *r->markdown;
}

std::size_t table_rows(const std::string& md) {
  std::size_t n = 0, at = 0;
  while (at < md.size()) {
    const auto end = md.find('\n', at);
    const auto line = md.substr(at, end == std::string::npos ? std::string::npos : end - at);
    n += line.starts_with('|');
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return n;
}

using testing::Records;

TEST(TableArbiter, PrintsOfProseCodeAndListsReadWithoutATable) {
  struct Case {
    const char* file;
    const char* text;  // a run of the page that stays whole
  };
  const Case cases[] = {
      // A heading, a sentence and two code blocks on shaded page boxes.
      {"samples/code_blocks_chromium.pdf", "Make an HTTP request using the IP address and the"},
      // Paragraphs, a linked line and a long list over link underlines.
      {"samples/prose_and_list_chromium.pdf", "Van beginner naar expert"},
      // A code line over a bullet list: the markers' column.
      {"samples/bullets_after_code_libreoffice.pdf", "B: TypeError"},
      // A right-to-left list: the markers stand in the last column.
      {"samples/rtl_bullets_libreoffice.pdf", "Bosanski"},
      // An underlined heading and the paragraph under its rule.
      {"samples/rule_heading_weasyprint.pdf", "Revoked Transaction Close Handling"},
      // The last page of a change log printed in two balanced columns, a
      // list in each: read down each column, its items' lines together.
      {"samples/changelog_two_lists_chromium_2col_p5.pdf",
       "Chore: changed precommit hook to prepush hook (rudolfsonjunior)\n- d2e2779"},
      // A page of Persian prose over page-sized backgrounds.
      {"samples/persian_page_chromium.pdf", "strike"},
  };
  for (const auto& c : cases) {
    const std::string md = convert(c.file);
    EXPECT_EQ(table_rows(md), 0u) << c.file << "\n" << md;
    EXPECT_NE(md.find(c.text), std::string::npos) << c.file << "\n" << md;
  }
}

// Writer's prints of quiz answers, nested numbered steps and right-to-left
// code, in three faces: no table, the text whole, and the reason recorded
// in the faces where a candidate shows up.
TEST(TableArbiter, WriterPrintsOfQuizzesAndStepsReadWithoutATable) {
  struct Case {
    const char* source;
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"quiz", "Operator associativiteit is de volgorde waarin de compiler",
       "lines across its columns left out"},
      // Check boxes before code answers mark items; the numbered question
      // over them is a heading.
      {"quiz_report", "- \u2610 una JS function\n- \u2610 un elemento JS",
       "numbered headings over lists and code"},
      {"quiz_rtl", "34. \u0645\u0627\u0647\u0648 \u0627\u0644\u0646\u0627\u062A\u062C\u061F",
       "code with its marks in the text face"},
      {"steps", "2. The selector is updated:\n   1. The NameManager calls",
       "a numbered list in a numbered list"},
      {"heads", "### 1.1.2 Silver Sponsors", "numbered headings with nothing between"},
      // Writer's lower heading levels, italic in the headings' colour (the
      // outline names them headings), and releases titled by their version
      // alone, which the outline names too.
      {"headings", "# 1.1.2.10 encode(…data) → {Promise.&lt;SerializedToken>}\n\n",
       "numbered headings with nothing between"},
      {"versions", "## 0.3 5.29.0 (2025-08-20)", "numbered headings with nothing between"},
  };
  for (const auto& c : cases) {
    bool recorded = false;
    for (const char* face : {"", "-dejavu", "-sans"}) {
      const std::string file = std::string("prints/quiz/") + c.source + ".libreoffice" + face + ".pdf";
      Records records("pagesift::markdown");
      const std::string md = convert(file);
      EXPECT_EQ(table_rows(md), 0u) << file << "\n" << md;
      EXPECT_NE(md.find(c.text), std::string::npos) << file << "\n" << md;
      recorded = recorded || records.has(std::string("rejected: ") + c.reason);
    }
    EXPECT_TRUE(recorded) << c.source;
  }
}

// A row left blank in a table: the rows under it stay in the table, each
// row its own.
TEST(TableArbiter, WriterPrintOfATableWithABlankRowKeepsItWhole) {
  for (const char* face : {"", "-dejavu", "-sans"}) {
    const std::string file = std::string("prints/quiz/blank_row.libreoffice") + face + ".pdf";
    const std::string md = convert(file);
    EXPECT_EQ(table_rows(md), 9u) << file << "\n" << md;
    EXPECT_NE(
        md.find("|onError|Function (optional)||Invokes on field errors. Receives the error message as its "
                "argument.|"),
        std::string::npos)
        << file << "\n"
        << md;
  }
}

// Numbered steps, each over a code line at the margin under the numbers:
// the steps stay a list with their code; the table of numbered commands
// beside them keeps its rows.
TEST(TableArbiter, WriterPrintOfStepsOverCodeLinesKeepsTheList) {
  for (const char* face : {"", "-dejavu", "-sans"}) {
    const std::string file = std::string("prints/quiz/setup_code.libreoffice") + face + ".pdf";
    Records records("pagesift::markdown");
    const std::string md = convert(file);
    EXPECT_TRUE(records.has("rejected: numbered items over their code lines")) << file;
    EXPECT_EQ(table_rows(md), 6u) << file << "\n" << md;
    for (const char* text :
         {"2. From the project folder, execute the following command:\n\n```\nnpm install\n```",
          "4. To build the code, you can now run:\n\n```\ngrunt build\n```", "|1.|make check|",
          "|4.|make announce|"})
      EXPECT_NE(md.find(text), std::string::npos) << file << ": " << text << "\n" << md;
  }
}

// One-line code blocks apart on a page mostly code: the prose's own face
// tells the code apart. With the whole page in the code's face nothing
// does, and the check stays out.
TEST(TableArbiter, WeasyPrintOfOneLineCodeBlocksReadsWithoutATable) {
  for (const char* face : {"serif", "sans", "dejavu"}) {
    const std::string file = std::string("prints/matchers.weasyprint-") + face + ".pdf";
    Records records("pagesift::markdown");
    const std::string md = convert(file);
    EXPECT_TRUE(records.has("rejected: code lines apart, prose in another face")) << file;
    EXPECT_EQ(table_rows(md), 0u) << file << "\n" << md;
    EXPECT_NE(md.find("expect(tree).toHaveRule('color', 'yellow', { target: 'span' })"), std::string::npos)
        << file << "\n"
        << md;
  }
  Records records("pagesift::markdown");
  convert("prints/matchers.weasyprint-mono.pdf");
  EXPECT_FALSE(records.has("code lines apart"));
}

// Real tables of those shapes under numbered question headings and code
// blocks keep their rows in every face.
TEST(TableArbiter, WriterPrintsOfTablesUnderQuestionsKeepThem) {
  for (const char* face : {"", "-dejavu", "-sans"}) {
    const std::string file = std::string("prints/quiz/tables.libreoffice") + face + ".pdf";
    const std::string md = convert(file);
    EXPECT_EQ(table_rows(md), 19u) << file << "\n" << md;
    for (const char* row : {"|--jobs|-j|number|4|2.3|", "|4.|Sign|the archive's signature|",
                            "|4.2.1|Fixes name their package|Open|"})
      EXPECT_NE(md.find(row), std::string::npos) << file << ": " << row << "\n" << md;
  }
}

// Borderless tables and a sheet's print pass the same bar.
TEST(TableArbiter, BorderlessTablesKeepTheirRows) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"tables/lo_no_lines.pdf", 5},
      {"tables/calc_orders.pdf", 7},
      {"tables/docx_right_aligned.pdf", 7},
  };
  for (const auto& [file, rows] : cases) {
    const std::string md = convert(file);
    EXPECT_EQ(table_rows(md), rows) << file << "\n" << md;
  }
}

// A code block right under a table's last row stays out of the table.
TEST(TableArbiter, ACodeBlockUnderATableStaysOutOfIt) {
  for (const char* file : {"samples/table_then_code.pdf", "samples/table_then_code_dejavu_serif.pdf",
                           "samples/table_then_code_noto_sans.pdf"}) {
    const std::string md = convert(file);
    EXPECT_EQ(table_rows(md), 5u) << file << "\n" << md;
    EXPECT_NE(md.find("|totalAmount|total amount|"), std::string::npos) << file << "\n" << md;
    EXPECT_NE(md.find("\nconst installments = [{\n"), std::string::npos) << file << "\n" << md;
  }
}

PageTableInput page_of(const std::vector<TextItem>& items) {
  PageTableInput in;
  in.page = 1;
  in.texts = &items;
  in.body_size = 10;
  in.content_width = 450;
  TableBand band;
  for (std::size_t i = 0; i < items.size(); ++i) {
    in.group.push_back(i);
    band.positions.push_back(i);
  }
  in.bands.push_back(band);
  return in;
}

// Rows of cells at the given starts, `pitch` apart.
std::vector<TextItem> rows_of(const std::vector<std::vector<std::string>>& rows, const std::vector<float>& xs,
                              const char* font = "Body", float pitch = 14.0f) {
  std::vector<TextItem> items;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size() && c < xs.size(); ++c) {
      if (rows[r][c].empty()) continue;
      auto it = item(rows[r][c], xs[c], 700.0f - pitch * static_cast<float>(r), 1, 10);
      it.font = font;
      items.push_back(it);
    }
  }
  return items;
}

std::vector<TextItem> styled(std::vector<TextItem> items, bool bold, bool italic, std::optional<Rgb> fill) {
  for (auto& it : items) {
    it.bold = bold;
    it.italic = italic;
    it.fill_colour = fill;
  }
  return items;
}

// Import lines in a code face over and under a numbered heading, bold in
// the headings' colour or in the text's face.
std::vector<TextItem> with_code_round(bool heading) {
  auto items = rows_of({{"@import", "\"kit/scss/base/_helpers\";"}}, {72, 125}, "DejaVuSansMono");
  auto head = rows_of({{"1.3.3", "Import via LESS file:"}}, {72, 108});
  for (auto& it : head) {
    it.y -= 14;
    if (heading) it = styled({it}, true, false, Rgb{0x4f, 0x81, 0xbd}).front();
  }
  auto code = rows_of({{"@import", "\"kit/less/base\";"}}, {72, 125}, "DejaVuSansMono");
  for (auto& it : code) it.y -= 28;
  items.insert(items.end(), head.begin(), head.end());
  items.insert(items.end(), code.begin(), code.end());
  return items;
}

// Rows of a list in a list as Writer sets them: an outer item's number at
// 84 and its text at 108, an inner item's number at 120 and its text at 144.
std::vector<TextItem> nested(const std::vector<std::vector<std::string>>& rows) {
  std::vector<TextItem> items;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const bool outer = !rows[r][0].empty();
    const float y = 700.0f - 14.0f * static_cast<float>(r);
    items.push_back(item(outer ? rows[r][0] : rows[r][1], outer ? 84.0f : 120.0f, y, 1, 10));
    items.push_back(item(outer ? rows[r][1] : rows[r][2], outer ? 108.0f : 144.0f, y, 1, 10));
  }
  return items;
}

// The items with the lines of a listing under them, 12 pt apart.
std::vector<TextItem> with_listing(std::vector<TextItem> items) {
  float y = items.empty() ? 700.0f : items.back().y;
  for (const char* line :
       {"const rows = [{", "name: 'Paper',", "price: 4.50", "}, {", "name: 'Ink',", "price: 22.00", "}]"}) {
    y -= 12.0f;
    auto it = item(line, line[0] == 'n' || line[0] == 'p' ? 96.0f : 72.0f, y, 1, 10);
    it.font = "DejaVuSansMono";
    items.push_back(it);
  }
  return items;
}

// The items with a paragraph of body text above them.
std::vector<TextItem> with_prose(std::vector<TextItem> items) {
  for (int i = 0; i < 6; ++i) {
    items.push_back(item("Install the package and run its commands in the project folder, one by one", 72,
                         800.0f - 14.0f * static_cast<float>(i), 1, 10));
  }
  return items;
}

// The items marked as a tagged print marks them: each item on its own (a
// table's cells), or one mark a line (a line's run cut at its word gaps).
std::vector<TextItem> marked(std::vector<TextItem> items, bool mark_a_line) {
  std::int64_t next = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const bool same_line = mark_a_line && i > 0 && items[i].y == items[i - 1].y;
    items[i].mcid = same_line ? *items[i - 1].mcid : next++;
  }
  return items;
}

// Answers of a quiz: a label and the parts of one value, set apart by the
// gaps an inline code span leaves.
std::vector<TextItem> answers() {
  return rows_of({{"A:", "[1,", "2,", "3]"},
                  {"B:", "[10,", "20,", "30]"},
                  {"C:", "[1,", "4,", "9]"},
                  {"D:", "[0,", "0,", "0]"}},
                 {72, 160, 250, 340});
}

// Rows of two bulleted lists set side by side (the last page of a print in
// two columns): a row's bullet at 62 or 314, its text at 74 or 326; "~" opens
// an item's wrapped line, set at its text's place. `edge` sets the wrapped
// lines at the bullets' place instead, as a table's plain cells stand.
std::vector<TextItem> side_lists(const std::vector<std::vector<std::string>>& rows, bool edge = false) {
  std::vector<TextItem> items;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const float y = 700.0f - 14.0f * static_cast<float>(r);
    for (std::size_t c = 0; c < 2; ++c) {
      const float bullet = c == 0 ? 62.0f : 314.0f;
      const std::string& t = rows[r][c];
      if (t.starts_with('~')) {
        items.push_back(item(t.substr(1), edge ? bullet : bullet + 12.0f, y, 1, 10));
      } else {
        items.push_back(item("\u2022", bullet, y, 4, 10));
        items.push_back(item(t, bullet + 12.0f, y, 1, 10));
      }
    }
  }
  return items;
}

// Two lines of a listing whose words are runs of their own, the second
// drawing a string in Thai and Chinese from a fallback face at the code's
// size, touching the code before it.
std::vector<TextItem> listing_with_a_thai_string() {
  std::vector<TextItem> items;
  const auto run = [&](const char* text, float x, float y, float width, const char* font) {
    auto it = item(text, x, y, 1, 6.33f, width);
    it.font = font;
    items.push_back(it);
  };
  const char* mono = "DejaVuSansMono";
  const std::pair<const char*, float> first[] = {
      {"this.pen.face", 59.0f}, {"=", 112.34f},      {"'28px", 119.96f}, {"Thai';", 142.82f},
      {"//", 169.49f},          {"or", 180.92f},     {"only", 192.34f},  {"this.pen.face", 211.39f},
      {"=", 264.73f},           {"'28px';", 272.35f}};
  for (const auto& [text, x] : first)
    run(text, x, 700, 3.81f * static_cast<float>(std::string(text).size()), mono);
  run("this.pen.drawText('", 59.0f, 691, 72.39f, mono);
  run("\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\u6CF0\u8BED", 131.39f, 691, 35.2f, "NotoSansThai-Regular");
  run("Thai',", 166.58f, 691, 22.86f, mono);
  run("40,", 193.25f, 691, 11.43f, mono);
  run("120);", 208.49f, 691, 19.05f, mono);
  return items;
}

TEST(TableArbiter, TextAlignedCandidatesAreJudgedWithAReason) {
  struct Case {
    const char* name;
    std::vector<TextItem> items;
    const char* reason;             // null: a table
    bool header_rule = false;       // a rule under the first row, as a word processor draws one
    const char* outside = nullptr;  // text the table leaves out
  };
  const Case cases[] = {
      {"figures",
       rows_of({{"Item", "Quantity", "Price"},
                {"Paper", "2", "4.50"},
                {"Ink", "1", "22.00"},
                {"Stapler", "1", "9.90"},
                {"Folders", "10", "0.80"}},
               {72, 232, 392}),
       nullptr},
      // A listing set right under a table lines up with its first column
      // and runs into its last row: the table is read again without it.
      {"a header-ruled table over a listing",
       with_listing(
           rows_of({{"Item", "Quantity"}, {"Paper", "two reams"}, {"Ink", "one cartridge"}}, {72, 232})),
       nullptr, true, "const rows"},
      // A listing under a rule: all code, no table.
      {"a header over a listing",
       with_listing(rows_of({{"Item", "Quantity"}, {"paper = {", "2 }"}}, {72, 232}, "DejaVuSansMono")),
       "code lines in a run", true},
      {"right-to-left bullets",
       rows_of({{"العربية", "•"}, {"Deutsch", "•"}, {"English", "•"}, {"Español", "•"}, {"Français", "•"}},
               {420, 520}),
       "list markers in its first column"},
      // Right-to-left lists of three, and of answers under a question whose
      // number stands at the right, one bullet run on after its item's text.
      {"a right-to-left list of three",
       rows_of({{"أ: صحيحة", "•"}, {"ب: خاطئة", "•"}, {"ج: تعتمد", "•"}}, {420, 520}),
       "list markers in its first column"},
      {"right-to-left answers under their question",
       rows_of({{"ماهو الناتج؟", "36."},
                {"A: sayHi.call(person,", "21) •"},
                {"B: function", "•"},
                {"C: Lydia is 21", "•"}},
               {360, 520}),
       "list markers in its first column"},
      // Inner items' dashes beside the outer items' bullets; a table's
      // column of dashes for empty values has its labels before it.
      {"a list in a list",
       rows_of({{"", "\u2013", "source (string) The source code to parse."},
                {"", "\u2013", "start? (number) The start index in the source code."},
                {"", "\u2013", "end? (number) The end index in the source code."},
                {"\u2022", "Return: \u2013", "The AST of the regular expression."}},
               {84, 108, 130}),
       "list markers in its first column"},
      {"dashes for empty values",
       rows_of({{"width", "\u2013", "10 mm"},
                {"height", "\u2013", "20 mm"},
                {"depth", "\u2013", "30 mm"},
                {"weight", "2 kg", "4 kg"}},
               {72, 232, 392}),
       nullptr},
      // Three rows of figures: the last column holds no markers.
      {"three rows of figures",
       rows_of({{"Oslo", "North", "12"}, {"Bergen", "West", "9"}, {"Tromso", "Far", "4"}}, {72, 232, 392}),
       nullptr},
      // One-line code blocks, a blank line apart (no run of code lines), on
      // a page of prose.
      {"commands",
       with_prose(rows_of({{"composer", "require laravel/fortify"},
                           {"php artisan", "fortify:install"},
                           {"php artisan", "migrate"},
                           {"npm", "run build"}},
                          {72, 160}, "DejaVuSansMono", 40.0f)),
       "set in a code face"},
      // Numbered headings over their bullet lists, numbers and bullets at
      // one tab stop.
      {"numbered headings over their lists",
       rows_of({{"2.1", "Fixes"},
                {"\u2022", "Resolved an issue with the build"},
                {"\u2022", "Updated the release tool"},
                {"2.2", "Thank You"},
                {"\u2022", "Patrick Sullivan"}},
               {72, 108}),
       "numbered headings over their lists"},
      // Clause numbers in a table's first column, no bullets between them.
      {"clauses",
       rows_of({{"4.1", "Every release is tagged", "Met"},
                {"4.2", "Notes list each change", "Met"},
                {"4.2.1", "Fixes name their package", "Open"},
                {"4.3", "Thanks name each author", "Met"}},
               {72, 130, 400}),
       nullptr},
      // The same rows: a tagged table marks its cells one by one.
      {"cells marked one by one", marked(answers(), false), nullptr},
      {"lines marked whole", marked(answers(), true), "columns cut from one marked run"},
      // A mark that runs over many lines is a producer's coarse marking.
      {"one mark over every line",
       [] {
         auto items = answers();
         for (auto& it : items) it.mcid = 0;
         return items;
       }(),
       nullptr},
      {"three right-to-left bullets",
       rows_of({{"العربية", "•"}, {"Deutsch", "•"}, {"English", "•"}}, {420, 520}),
       "list markers in its first column"},
      // A table's groups under numbered rows, set as Writer sets a list in
      // a list: the inner rows' numbers are no item numbers.
      {"steps in groups",
       nested({{"1.", "Build", ""},
               {"", "1.1", "compile the sources"},
               {"", "1.2", "link the binary"},
               {"2.", "Test", ""},
               {"", "2.1", "run the unit tests"},
               {"", "2.2", "run the system tests"}}),
       nullptr},
      // Numbered headings over their answers and a code block; clause
      // numbers beside a code line have no bullets between them.
      {"numbered headings over lists and code",
       [] {
         std::vector<TextItem> items;
         float y = 700;
         items.push_back(item("1.0.0.48.0.1", 72, y));
         items.push_back(item("49. What is the value of num?", 144, y));
         y -= 14;
         for (auto [text, x] :
              {std::pair{"const num =", 72.0f}, std::pair{"parseInt(\"7*6\", 10);", 151.0f}}) {
           items.push_back(item(text, x, y));
           items.back().font = "DejaVuSansMono";
         }
         for (const char* answer : {"A: 42", "B: \"42\"", "C: 7", "D: NaN"}) {
           y -= 18;
           items.push_back(item("\u2022", 84, y));
           items.push_back(item(answer, 108, y));
         }
         return items;
       }(),
       "numbered headings over lists and code"},
      {"clauses beside a code line",
       [] {
         auto items = rows_of({{"4.1", "Every release is tagged", "Met"},
                               {"4.2", "Notes list each change", "Met"},
                               {"4.2.1", "Fixes name their package", "Open"},
                               {"4.3", "Thanks name each author", "Met"}},
                              {72, 130, 400});
         auto code = rows_of({{"git tag", "v1.0"}}, {72, 130}, "DejaVuSansMono");
         for (auto& it : code) it.y = 700.0f - 14.0f * 4;
         items.insert(items.end(), code.begin(), code.end());
         return items;
       }(),
       nullptr},
      // Headings' numbers and titles one under the other: Writer's lower
      // levels italic in the headings' colour, releases whose titles are a
      // version and a date. In the text's black they are a table's rows.
      {"italic headings in their colour",
       styled(rows_of({{"1.6.3.10", "encode(data)"},
                       {"1.6.3.11", "isJWE()"},
                       {"1.6.3.12", "resolveKeys()"},
                       {"1.6.3.13", "serialize()"}},
                      {72, 144}),
              false, true, Rgb{0x4f, 0x81, 0xbd}),
       "numbered headings with nothing between"},
      {"italic calls in the text's black",
       styled(rows_of({{"1.6.3.10", "encode(data)"},
                       {"1.6.3.11", "isJWE()"},
                       {"1.6.3.12", "resolveKeys()"},
                       {"1.6.3.13", "serialize()"}},
                      {72, 144}),
              false, true, Rgb{0, 0, 0}),
       nullptr},
      {"releases under their numbers in the headings' colour",
       styled(rows_of({{"0.28", "5.30.0 (2025-09-03)"},
                       {"0.29", "5.29.0 (2025-08-20)"},
                       {"0.30", "5.28.0 (2025-08-07)"},
                       {"0.31", "5.27.0 (2025-07-23)"}},
                      {72, 108}),
              true, false, Rgb{0x4f, 0x81, 0xbd}),
       "numbered headings with nothing between"},
      {"bold versions in the text's black",
       styled(rows_of({{"0.28", "5.30.0 (2025-09-03)"},
                       {"0.29", "5.29.0 (2025-08-20)"},
                       {"0.30", "5.28.0 (2025-08-07)"},
                       {"0.31", "5.27.0 (2025-07-23)"}},
                      {72, 108}),
              true, false, std::nullopt),
       nullptr},
      // A code block's lines round a numbered heading; a step in the
      // text's face between code lines is a table's row.
      {"a numbered heading between code lines", with_code_round(true), "a numbered heading between code lines"},
      {"a step between code lines", with_code_round(false), nullptr},
      // Marks in a column of their own beside code names: a table's.
      {"code names beside their marks",
       [] {
         auto items = rows_of(
             {{"retry", "\u2713"}, {"timeout", "\u2014"}, {"verbose", "\u2713"}, {"colour", "\u2014"}},
             {72, 232});
         for (auto& it : items) {
           if (it.x < 100) it.font = "DejaVuSansMono";
         }
         return items;
       }(),
       nullptr},
      // Links that read the same, one line under the other; the same words
      // told apart by a first column are a table.
      {"one line repeated",
       rows_of({{"Command API Reference", "/", "Input", "/", "Output"},
                {"Command API Reference", "/", "Input", "/", "Output"},
                {"Command API Reference", "/", "Input", "/", "Output"},
                {"Command API Reference", "/", "Input", "/", "Output"}},
               {72, 190, 200, 232, 242}),
       "one line repeated down its rows"},
      {"the same words under a first column",
       rows_of({{"CreateLink", "Command API Reference", "Input", "Output"},
                {"CreateSink", "Command API Reference", "Input", "Output"},
                {"DeleteLink", "Command API Reference", "Input", "Output"},
                {"DeleteSink", "Command API Reference", "Input", "Output"}},
               {72, 160, 300, 360}),
       nullptr},
      // The wrapped lines of their items break the bullets' run (too few
      // lines for the page's gutter to show).
      {"two bulleted lists side by side, their items wrapped",
       side_lists({{"~to the prepush hook (otterby)", "5c63fce Add getConfig (mvalen)"},
                   {"d2e2779 Add: inquirer prompt (mvalen)", "0124b5a Add the default config (mvalen)"},
                   {"199f9c3 Chore: colours (mvalen)", "11126f1 Add a getConfig test (mvalen)"},
                   {"b560890 Update: rename from plural", "73b633f Chore: inquirer and json-extra;"},
                   {"~to singular (mvalen)", "~the config added (mvalen)"}}),
       "list markers in its first column"},
      // Plain cells at the column's edge, where the bulleted ones start.
      {"bulleted cells and plain ones in a first column",
       side_lists({{"~Totals", "~Counts"},
                   {"paper and ink", "4 boxes"},
                   {"staples", "2 boxes"},
                   {"folders", "10 packs"},
                   {"~Carried over", "~16 in all"}},
                  true),
       nullptr},
      {"a listing with a Thai string", listing_with_a_thai_string(), "code lines with letters in a fallback face"},
      // Code names beside their values in Thai, at the code's size but a
      // cell's padding apart.
      {"code names beside Thai values",
       [] {
         auto items = rows_of({{"locale", "\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22"},
                               {"title", "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35"},
                               {"greeting", "\u4F60\u597D"},
                               {"region", "\u0E01\u0E23\u0E38\u0E07\u0E40\u0E17\u0E1E"}},
                              {72, 232});
         for (auto& it : items) it.font = it.x < 100 ? "DejaVuSansMono" : "NotoSansThai-Regular";
         return items;
       }(),
       nullptr},
      {"a sentence cut at its word gaps",
       rows_of({{"The night service runs every hour from", "the main station", "and stops"},
                {"at the harbour before it turns back towards", "the old town", "where"},
                {"the last bus waits for the train", "from the north", "until"},
                {"midnight on every day of the week", "except on", "Sundays."}},
               {72, 300, 420}),
       "cells continue sentences across columns"},
  };
  for (const auto& c : cases) {
    auto in = page_of(c.items);
    if (c.header_rule) in.bands.front().lines.push_back({70, 696, 400, 696, 1});
    Records records("pagesift::markdown");
    TableCollection out;
    detect_page_tables(in, out);
    if (!c.reason) {
      ASSERT_EQ(out.tables.size(), 1u) << c.name;
      const auto& md = out.tables.begin()->second.front().markdown;
      if (c.outside) {
        EXPECT_EQ(md.find(c.outside), std::string::npos) << c.name << "\n" << md;
      }
      if (c.header_rule) {
        EXPECT_TRUE(records.has("header-rule candidate 3x2 accepted")) << c.name;
      }
      continue;
    }
    EXPECT_TRUE(out.tables.empty()) << c.name;
    EXPECT_TRUE(records.has(std::string("rejected: ") + c.reason))
        << c.name << ": " << ::testing::PrintToString(records.lines);
  }
}

}  // namespace
}  // namespace pagesift::markdown
