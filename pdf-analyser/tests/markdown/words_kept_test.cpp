// No structure pass loses a word: over every PDF fixture, the words of the
// text the Markdown writer is handed (printed page numbers and the page
// furniture it removes aside) all reach the Markdown, as often as they
// occur. A "page number" taken from between its page's body lines counts
// as text. Passes that drop text on purpose say so in the
// allow-list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/utf8.h"
#include "layout/layout.h"
#include "layout/text_util.h"
#include "lib/services.h"
#include "markdown/writer.h"
#include "pagesift/analyser.h"
#include "support/pdf_builder.h"

namespace pagesift {
namespace {

// The built stages, with the writer's input and its furniture recorded.
class RecordingServices final : public Services {
 public:
  // Filled by convert_to_markdown before the writer runs, without the items marked as page numbers
  // and without those that are not text. Like the other two lists it only grows, so one recorder
  // serves one conversion.
  std::vector<TextItem> handed;   // text items the writer reads
  // The writer fills this itself, through the pointer it gets as its last argument.
  std::vector<TextItem> dropped;  // removed as page furniture
  // Taken for printed page numbers though text of their page stands both
  // above and below them: their words are to reach the Markdown.
  std::vector<TextItem> inner_numbers;

  // Gathers the heights of all text on the item's page, leaving out blank items, which would
  // otherwise count as a line above or below. The item's own height is in the list too, unless it
  // is blank. An item is on the edge when number_over_body does not find it among the body lines.
  static bool on_edge_line(const std::vector<TextItem>& items, std::size_t i) {
    std::vector<float> ys;
    for (const auto& it : items) {
      if (it.page == items[i].page && it.kind == ItemKind::Text && !text::trim(it.text).empty())
        ys.push_back(it.y);
    }
    // The items come in reading or drawing order, not by height, so the heights are sorted before
    // they are handed on.
    std::sort(ys.begin(), ys.end());
    return !layout::number_over_body(ys, items[i].y);
  }

  // The overrides that follow pass their arguments straight to the default services, so that the
  // conversion under test behaves as usual. Only collect_page_layout_info and convert_to_markdown
  // record something.
  std::expected<Detection, PdfError> detect_pdf_type(const object::Document& d, std::uint32_t n,
                                                     const DetectionScan& s, std::uint32_t m,
                                                     float r) override {
    return base().detect_pdf_type(d, n, s, m, r);
  }
  PageScan scan_page_resources(const object::Document& d, object::ObjectId p) override {
    return base().scan_page_resources(d, p);
  }
  std::unique_ptr<FontTable> build_font_table(const object::Document& d) override {
    return base().build_font_table(d);
  }
  std::expected<Extraction, PdfError> extract_text_items(const object::Document& d, const FontTable& f,
                                                         const PageFilter& filter, ExtractSwitches s,
                                                         const std::set<std::uint32_t>* pages) override {
    return base().extract_text_items(d, f, filter, s, pages);
  }
  // Returns the default stage's result unchanged, and works out from the difference between its
  // input and its output which items it took out. Of those, the text items that are neither part
  // of a folio sequence nor on an edge line are kept in inner_numbers.
  LayoutInfo collect_page_layout_info(std::vector<TextItem> items, std::uint32_t n) override {
    // The items are passed as a copy and not moved, because the full list is needed below to see
    // what is missing from the result.
    auto info = base().collect_page_layout_info(items, n);
    // Folios at one place through the pages go wherever they stand.
    std::vector<std::optional<std::uint32_t>> cands;
    // One candidate goes in for each item, an empty one where the item is no page number, so that
    // the index i means the same item in items, cands and folios.
    for (const auto& it : items) cands.push_back(layout::page_number_candidate(it));
    const std::vector<bool> folios = layout::sequence_folios(items, cands);
    // The items it took out (the rest keep their order).
    std::size_t k = 0;
    // Walks both lists at once: k stands at the next kept item and moves on only when it equals
    // the current input item. With input A, B, C and result A, C, A matches, B differs from C and
    // counts as taken out, then C matches. This holds only while the stage keeps the order and
    // leaves text and position untouched: an altered item would never match, k would stay on it,
    // and every later item would count as taken out.
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto& it = items[i];
      // The bound on k comes first: once all kept items are matched, the rest of the input counts
      // as taken out without reading past the end. Comparing the coordinates exactly works because
      // kept items carry the same values, not recomputed ones.
      if (k < info.items.size() && info.items[k].text == it.text && info.items[k].page == it.page &&
          info.items[k].x == it.x && info.items[k].y == it.y) {
        ++k;
      } else if (it.kind == ItemKind::Text && !folios[i] && !on_edge_line(items, i)) {
        inner_numbers.push_back(it);
      }
    }
    return info;
  }
  std::vector<LayoutRegion> analyze_layout(const std::vector<TextItem>& items, std::uint32_t p,
                                           bool t) override {
    return base().analyze_layout(items, p, t);
  }
  PageLineTables detect_page_line_tables(const std::vector<TextItem>& items, const std::vector<Rect>& r,
                                         const std::vector<LineSegment>& l) override {
    return base().detect_page_line_tables(items, r, l);
  }
  std::vector<Table> detect_rect_tables(const std::vector<TextItem>& items, const std::vector<Rect>& r,
                                        std::uint32_t p) override {
    return base().detect_rect_tables(items, r, p);
  }
  std::vector<Table> detect_ruled_tables(const std::vector<TextItem>& items,
                                         const std::vector<LineSegment>& l, std::uint32_t p, bool a,
                                         bool b) override {
    return base().detect_ruled_tables(items, l, p, a, b);
  }
  std::vector<Table> detect_heuristic_tables(const std::vector<TextItem>& items, const std::vector<Region>* h,
                                             float body, float width) override {
    return base().detect_heuristic_tables(items, h, body, width);
  }
  // Calls the writer directly and not through base(), because the interface has no parameter for
  // the list of dropped furniture. The Markdown itself is returned as the writer made it.
  std::string convert_to_markdown(std::vector<TextItem> items, const MarkdownOptions& options,
                                  const std::vector<Rect>& rects, const std::vector<LineSegment>& lines,
                                  const MarkdownContext& context) override {
    // The marks run parallel to the items, and 1 stands for a page number. With marks {0, 1} and
    // three items, the second is skipped and the other two are recorded: an item beyond the end of
    // the marks counts as text, as does every text item when there are no marks at all.
    for (std::size_t i = 0; i < items.size(); ++i) {
      const bool page_number =
          context.layout_marks && i < context.layout_marks->size() && (*context.layout_marks)[i] == 1;
      if (!page_number && items[i].kind == ItemKind::Text) handed.push_back(items[i]);
    }
    // The items are moved away here, so the recording has to come before this call.
    return markdown::convert_to_markdown(std::move(items), options, rects, lines, context, &dropped);
  }
  float dominant_font_size(const std::vector<TextItem>& items) override {
    return base().dominant_font_size(items);
  }
  std::vector<std::pair<float, float>> scan_item_band(const std::vector<TextItem>& items) override {
    return base().scan_item_band(items);
  }
  std::vector<Rect> rects_overlapping_span(const std::vector<Rect>& r, std::uint32_t p, float x0,
                                           float x1) override {
    return base().rects_overlapping_span(r, p, x0, x1);
  }
  bool item_in_region(const TextItem& item, const std::vector<Region>& regions) override {
    return base().item_in_region(item, regions);
  }

 private:
  static Services& base() { return default_services(); }
};

// Runs of letters and digits, lower-cased.
void add_words(std::string_view text, std::vector<std::string>& out) {
  // Words are added to what the list already holds, so several items can be gathered into one
  // list. Everything that is not a letter or digit only separates: "dry-running" gives "dry" and
  // "running", "12,400" gives "12" and "400", and "***was restored***" gives "was" and "restored".
  // Markdown's markup and table pipes therefore never disturb the comparison.
  std::string word;
  for (const char32_t c : text::code_points(text)) {
    if (text::is_alnum(c)) {
      ostrel::base::append_utf8(word, c);
    } else if (!word.empty()) {
      out.push_back(text::to_lower(word));
      word.clear();
    }
  }
  // A text may end inside a word, with no separator left to close it.
  if (!word.empty()) out.push_back(text::to_lower(word));
}

// Words of `source` that `markdown` does not hold as often. A word that the
// Markdown holds joined with another ("con" "verter" across a line-end
// hyphen, a word split over two runs) is there.
std::map<std::string, std::size_t> lost_words(const std::vector<std::string>& source,
                                              const std::vector<std::string>& markdown) {
  // Counts how often each word occurs, not just whether it does. Source "con", "verter" against
  // Markdown "converter" leaves con 1, verter 1 and converter -1: the first two become lost, the
  // last one spare, and the split below then clears all of them.
  std::unordered_map<std::string, long> balance;  // source count minus Markdown count
  for (const auto& w : source) ++balance[w];
  for (const auto& w : markdown) --balance[w];
  // Ordered maps, unlike the unordered balance, make the spare words be tried in the same order on
  // every run. This matters because an early split uses up pieces that a later one could have
  // taken, and it also keeps the reported list sorted.
  std::map<std::string, std::size_t> lost, spare;  // spare: Markdown words beyond the source
  for (const auto& [w, n] : balance) {
    if (n < 0) spare[w] = static_cast<std::size_t>(-n);
    if (n > 0) lost[w] = static_cast<std::size_t>(n);
  }
  // A word is erased as soon as its count reaches zero. The split relies on this: a word found in
  // lost has at least one occurrence still to be explained.
  const auto take = [&](const std::string& w) {
    const auto l = lost.find(w);
    if (l != lost.end() && --l->second == 0) lost.erase(l);
  };
  // Pieces of a spare word, two or three, each a lost word.
  const auto split = [&](const std::string& w) -> std::vector<std::string> {
    // Tries the shortest head first and takes the first division that fits. The cuts fall between
    // bytes, not characters, which does no harm: a head that ends inside a multi-byte character is
    // not a whole word, so lost cannot hold it.
    for (std::size_t a = 1; a < w.size(); ++a) {
      const std::string head = w.substr(0, a), rest = w.substr(a);
      if (!lost.contains(head)) continue;
      // Two equal halves use up two occurrences of one word, so "bobo" is explained by "bo" and
      // "bo" only if "bo" is lost at least twice. Reading lost[head] adds no entry, because the
      // head was found just above.
      if (lost.contains(rest) && (rest != head || lost[head] >= 2)) return {head, rest};
      // With no division into two at this head, the rest is cut once more. The three pieces must
      // all differ, so one lost occurrence of each is enough and no counts need checking. A word
      // made of four or more pieces is not resolved here, and its pieces stay lost.
      for (std::size_t b = 1; b < rest.size(); ++b) {
        const std::string mid = rest.substr(0, b), last = rest.substr(b);
        if (lost.contains(mid) && lost.contains(last) && mid != head && last != head && mid != last)
          return {head, mid, last};
      }
    }
    // An empty list means that the word is no joining of lost words, and the caller stops on it.
    return {};
  };
  // Each surplus occurrence of a Markdown word can account for one set of pieces. If "converter"
  // is spare twice, it clears "con" and "verter" twice, provided both were lost that often.
  for (const auto& [w, n] : spare) {
    for (std::size_t k = 0; k < n && !lost.empty(); ++k) {
      const auto pieces = split(w);
      // A failed split leaves lost as it was, so further copies of the same word would fail as
      // well.
      if (pieces.empty()) break;
      for (const auto& p : pieces) take(p);
    }
  }
  return lost;
}

// The environment variable, when set, takes the place of the path fixed at build time. Both stand
// for the directory that holds pdf-analyser, and the keys of the allow-list are relative to the
// path returned here.
std::filesystem::path fixture_root() {
  const char* root = std::getenv("OSTREL_SOURCE_DIR");
  return std::filesystem::path(root ? root : OSTREL_SOURCE_DIR_FALLBACK) / "pdf-analyser";
}

// Words a fixture's conversion drops, by pass and reason: on purpose, or
// by a fault not mended yet. Any other lost word fails the check, and so
// does an entry whose fixture keeps all its words now.
struct Allowed {
  // Separated by spaces and split by add_words, so an entry is compared in the same form as the
  // text: lower case, without punctuation.
  const char* words;  // the words it may lose, any number of times
  // For whoever reads the table; the check itself uses only the words.
  const char* reason;
};
// Keyed by the fixture's path below fixture_root(), written with forward slashes. A renamed or
// moved fixture needs its key changed too, or its losses are no longer allowed. Each path should
// stand once, since the map keeps a single entry per key. The map is built on the first call and
// lives until the program ends, so callers may hold references into it.
const std::map<std::string, Allowed>& allowed_losses() {
  // These shared reasons keep the wording the same across the many entries that lose words to the
  // same pass.
  static const char* const kPageNumbers =
      "a printed page number that the page-number marks leave is dropped as a line of its own";
  static const char* const kHeaderRow =
      "a table's header row repeated atop its continuation on the next page is dropped";
  static const char* const kPagesAndHeaderRow =
      "a \"Page N of M\" foot is dropped as a page number, and a table's header row repeated atop its "
      "continuation on the next page is dropped";
  static const char* const kChart = "a chart's axis ticks and value labels are drawn, not text";
  static const std::map<std::string, Allowed> kAllowed = {
      {"tests/data/extractor/two_columns_pdftex.pdf", {"1", kPageNumbers}},
      {"tests/data/samples/tax_booklet_distiller7_p3.pdf", {"3", kPageNumbers}},
      {"tests/data/samples/typed_decision_itext.pdf", {"2", kPageNumbers}},
      {"tests/data/samples/changelog_report_libreoffice_p1.pdf", {"page of", kPageNumbers}},
      {"tests/data/ocr/not_garbled/listing_camel_case.pdf", {"1", kPageNumbers}},
      {"tests/data/text/chapter_heads.pdf", {"page 1 2 3 4 5 6 7 8 9", kPageNumbers}},
      {"tests/data/samples/page_numbers_only_pdfmaker.pdf",
       {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", kPageNumbers}},
      {"tests/data/text/repeated_intro.pdf", {"page 1 2 3 of", kPageNumbers}},
      {"tests/data/text/repeated_title_calc.pdf", {"page 1 2 3 4 of", kPageNumbers}},
      {"tests/data/tables/producers/calc_dates_notes.pdf", {"page 1", kPageNumbers}},
      {"tests/data/tables/producers/sheet_dates_dejavu_serif.pdf", {"page 1", kPageNumbers}},
      {"tests/data/tables/producers/sheet_dates_noto_sans.pdf", {"page 1", kPageNumbers}},
      {"tests/data/tables/producers/sheet_one_column_list.pdf", {"page 1", kPageNumbers}},
      {"tests/data/layout/folios/chapter_heads_after_title_reportlab.pdf", {"page 2 3 4 5 of", kPageNumbers}},
      {"tests/data/prints/reports/numbered.libreoffice-report.pdf",
       {"1calibration 2drift",
        "a section number set against its title is parted from it: the words are there, apart"}},
      {"tests/data/prints/quiz/headings.libreoffice.pdf",
       {"1new 1new", "a section number set against its title is parted from it: the words are there, apart"}},
      {"tests/data/prints/quiz/headings.libreoffice-sans.pdf",
       {"1new 1new", "a section number set against its title is parted from it: the words are there, apart"}},
      {"tests/data/prints/sections.libreoffice-report.pdf",
       {"1options 2examples 3http 4classname",
        "a section number set against its title is parted from it: the words are there, apart"}},
      {"tests/data/prints/sections.libreoffice-report-latinmodern.pdf",
       {"1options 2examples 3http 4classname",
        "a section number set against its title is parted from it: the words are there, apart"}},
      {"tests/data/structure/lo_structure.pdf", {"room shelf boxes", kHeaderRow}},
      {"tests/data/structure/lo_structure_tagged.pdf", {"room shelf boxes", kHeaderRow}},
      {"tests/data/tables/docx_repeated_header.pdf", {"name town joined seasons", kHeaderRow}},
      {"tests/data/tables/lo_two_pages.pdf", {"part code stock", kHeaderRow}},
      {"tests/data/tables/right_set_columns.pdf", {"description element", kHeaderRow}},
      {"tests/data/tables/right_set_columns_dejavu_sans.pdf", {"description element", kHeaderRow}},
      {"tests/data/tables/right_set_columns_noto_sans.pdf", {"description element", kHeaderRow}},
      {"tests/data/tables/continued/heading_between_dejavu_sans.pdf", {"page 1 2 of", kPageNumbers}},
      {"tests/data/tables/continued/other_columns_dejavu_sans.pdf", {"page 1 2 of", kPageNumbers}},
      {"tests/data/tables/continued/other_widths_dejavu_sans.pdf", {"page 1 2 of", kPageNumbers}},
      {"tests/data/tables/continued/paragraph_between_dejavu_sans.pdf", {"page 1 of", kPageNumbers}},
      {"tests/data/tables/continued/runs_on_dejavu_sans.pdf",
       {"page 1 2 3 of work crew signed off", kPagesAndHeaderRow}},
      {"tests/data/tables/continued/heading_between_noto_sans.pdf", {"page 1 2 of", kPageNumbers}},
      {"tests/data/tables/continued/other_columns_noto_sans.pdf", {"page 1 2 of", kPageNumbers}},
      {"tests/data/tables/continued/other_widths_noto_sans.pdf", {"page 1 2 of", kPageNumbers}},
      {"tests/data/tables/continued/paragraph_between_noto_sans.pdf", {"page 1 of", kPageNumbers}},
      {"tests/data/tables/continued/runs_on_noto_sans.pdf",
       {"page 1 2 3 of work crew signed off", kPagesAndHeaderRow}},
      {"tests/data/tables/continued/heading_between_noto_serif.pdf", {"page 1 2 of", kPageNumbers}},
      {"tests/data/tables/continued/other_columns_noto_serif.pdf", {"page 1 2 of", kPageNumbers}},
      {"tests/data/tables/continued/other_widths_noto_serif.pdf", {"page 1 2 of", kPageNumbers}},
      {"tests/data/tables/continued/paragraph_between_noto_serif.pdf", {"page 1 of", kPageNumbers}},
      {"tests/data/tables/continued/runs_on_noto_serif.pdf",
       {"page 1 2 3 of work crew signed off", kPagesAndHeaderRow}},
      {"tests/data/tables/continued/wrapped_head_dejavu_sans.pdf",
       {"name type default value description", kHeaderRow}},
      {"tests/data/tables/continued/wrapped_head_noto_sans.pdf",
       {"name type default value description", kHeaderRow}},
      {"tests/data/tables/continued/wrapped_head_noto_serif.pdf",
       {"name type default value description", kHeaderRow}},
      {"tests/data/tables/continued/next_column_runs_on_dejavu_sans.pdf",
       {"work crew signed off", kHeaderRow}},
      {"tests/data/tables/continued/next_column_runs_on_noto_sans.pdf", {"work crew signed off", kHeaderRow}},
      {"tests/data/tables/continued/next_column_runs_on_noto_serif.pdf",
       {"work crew signed off", kHeaderRow}},
      {"tests/data/tables/producers/excel365_voter_totals_3pages.pdf",
       {"county democratic republican no party other active inactive total grand", kHeaderRow}},
      {"tests/data/tables/producers/sheet_page_lines.pdf",
       {"feature name character width height depth mass cost stock orders returns rating code", kHeaderRow}},
      {"tests/data/prints/reports/changelog.libreoffice-report.pdf",
       {"clause requirement status", kHeaderRow}},
      {"tests/data/prints/reports/changelog.libreoffice-report-noto.pdf",
       {"clause requirement status", kHeaderRow}},
      {"tests/data/prints/reports/changelog.libreoffice-report-dejavu.pdf",
       {"clause requirement status", kHeaderRow}},
      {"tests/data/tables/lo_lone_column.pdf", {"log night pilot", kHeaderRow}},
      {"tests/data/tables/lo_lone_column_dejavu_serif.pdf", {"log night pilot", kHeaderRow}},
      {"tests/data/tables/lo_lone_column_noto_sans.pdf", {"log night pilot", kHeaderRow}},
      {"tests/data/tables/continued/lo_continued.pdf", {"setting meaning", kHeaderRow}},
      {"tests/data/tables/continued/lo_continued_dejavu_serif.pdf", {"setting meaning", kHeaderRow}},
      {"tests/data/tables/continued/lo_continued_noto_sans.pdf", {"setting meaning", kHeaderRow}},
      {"tests/data/tables/continued/lo_row_rest.pdf", {"setting kind default description", kHeaderRow}},
      {"tests/data/tables/continued/lo_row_rest_dejavu_serif.pdf",
       {"setting kind default description", kHeaderRow}},
      {"tests/data/tables/continued/lo_row_rest_noto_sans.pdf",
       {"setting kind default description", kHeaderRow}},
      {"tests/data/tables/lo_one_column.pdf", {"field", kHeaderRow}},
      {"tests/data/tables/lo_one_column_dejavu_serif.pdf", {"field", kHeaderRow}},
      {"tests/data/tables/lo_one_column_noto_sans.pdf", {"field", kHeaderRow}},
      {"tests/data/tables/lo_wide_gutter.pdf", {"name type description", kHeaderRow}},
      {"tests/data/tables/lo_wide_gutter_dejavu_serif.pdf", {"name type description", kHeaderRow}},
      {"tests/data/tables/lo_wide_gutter_noto_sans.pdf", {"name type description", kHeaderRow}},
      {"tests/data/tables/lo_group_rows.pdf", {"prop type default description", kHeaderRow}},
      {"tests/data/tables/lo_group_rows_dejavu_serif.pdf", {"prop type default description", kHeaderRow}},
      {"tests/data/tables/lo_group_rows_noto_sans.pdf", {"prop type default description", kHeaderRow}},
      {"tests/data/tables/lo_row_tails.pdf", {"code call first second third fourth effect", kHeaderRow}},
      {"tests/data/tables/lo_row_tails_dejavu_serif.pdf",
       {"code call first second third fourth effect", kHeaderRow}},
      {"tests/data/tables/lo_row_tails_noto_sans.pdf",
       {"code call first second third fourth effect", kHeaderRow}},
      {"tests/data/prints/dues.chromium-2col-serif.pdf", {"berth due", kHeaderRow}},
      {"tests/data/prints/dues.chromium-2col-sans.pdf", {"berth due", kHeaderRow}},
      {"tests/data/prints/dues.chromium-2col-dejavu.pdf", {"berth due", kHeaderRow}},
      {"tests/data/prints/semantics.chromium-2col-serif.pdf", {"element توضیحات", kHeaderRow}},
      {"tests/data/prints/semantics.chromium-2col-sans.pdf", {"element توضیحات", kHeaderRow}},
      {"tests/data/prints/semantics.chromium-2col-dejavu.pdf", {"element توضیحات", kHeaderRow}},
      {"tests/data/tables/ruled_head_columns.pdf", {"page 3", kPageNumbers}},
      {"tests/data/tables/ruled_head_columns_dejavu_sans.pdf", {"page 3", kPageNumbers}},
      {"tests/data/tables/ruled_head_columns_noto_sans.pdf", {"page 3", kPageNumbers}},
      {"tests/data/tables/ruled_head_label.pdf", {"page 3", kPageNumbers}},
      {"tests/data/tables/ruled_head_label_dejavu_sans.pdf", {"page 3", kPageNumbers}},
      {"tests/data/tables/ruled_head_label_noto_sans.pdf", {"page 3", kPageNumbers}},
      {"tests/data/tables/producers/pandoc_manual_asciidoctor.pdf",
       {"mode trigger typical use maximum pumps", kHeaderRow}},
      {"tests/data/tables/rl_bars.pdf", {"30 40 60 65 90 120 150 180", kChart}},
      {"tests/data/structure/producers2/tex_list_pdftex_pk.pdf",
       {"\u02C6", "a bitmap font's bullet glyph, read as a circumflex, becomes the list marker"}},
      {"tests/data/tables/producers/asciidoctor_manual.pdf",
       {"acts mode trigger who", "fault: the table builder loses cells of asciidoctor-pdf's mode table"}},
      {"tests/data/tables/producers/asciidoctor_page_foot.pdf",
       {"acts mode trigger who", "fault: the table builder loses cells of asciidoctor-pdf's mode table"}},
      {"tests/data/fonts/vertical/rows_of_two_fonts.pdf",
       {"aつ あ ぃい ぅう ぇえ ぉお かが きぎ くぐ けげ こご さ ざ しじ すず せぜ そぞ ただ ちぢ づて でと "
        "ど な にぬ ねの "
        "はば ぱひ びぴ ふぶ ぷへ べぺ ほぼ ぽ",
        "glyphs drawn overlapping (6-point glyphs 3 points apart) make a run of each pair; the row's "
        "Markdown joins the runs without spaces, as Japanese text is written, so each run is inside a longer "
        "word"}},
      {"tests/data/prints/benchmarks.libreoffice-latinmodern.pdf",
       {"07 17 27 30 31 39 47 6 8 85 86 94 96",
        "the print cuts each figure inside its digits over two or three lines of its cell: the Markdown "
        "joins "
        "the pieces back into the figure (\"71,177,801\")"}},
      {"tests/data/prints/benchmarks.libreoffice-serif.pdf",
       {"01 03 12 14 22 25 34 39 46 5 58 68 70 72 77 78 8 82 9 91",
        "the print cuts each figure inside its digits over two or three lines of its cell: the Markdown "
        "joins "
        "the pieces back into the figure (\"71,177,801\")"}},
      {"tests/data/prints/benchmarks.libreoffice.pdf",
       {"01 03 12 14 22 25 34 39 46 5 58 68 70 72 77 78 8 82 9 91",
        "the print cuts each figure inside its digits over two or three lines of its cell: the Markdown "
        "joins "
        "the pieces back into the figure (\"71,177,801\")"}},
      {"tests/data/prints/overrun.chromium-2col-dejavu.pdf",
       {"a l owinside",
        "the print sets the word a listing's long line runs on over as runs of a few glyphs each: the "
        "Markdown joins them back into \"allowInside\""}},
      {"tests/data/prints/overrun.chromium-2col-sans.pdf",
       {"a l owinside",
        "the print sets the word a listing's long line runs on over as runs of a few glyphs each: the "
        "Markdown joins them back into \"allowInside\""}},
      {"tests/data/prints/overrun.chromium-2col-serif.pdf",
       {"a l owinside",
        "the print sets the word a listing's long line runs on over as runs of a few glyphs each: the "
        "Markdown joins them back into \"allowInside\""}},
      {"bench/data/libreoffice-manual-108p.pdf",
       {"0 100 s constant description octal",
        "fault: four words of the 108-page manual do not reach the Markdown (cause not yet known); "
        "the rest: a table's header row repeated atop its continuation on the next page is dropped"}},
  };
  return kAllowed;
}

// Converts each PDF with a recorder and takes as expected the words handed to the writer plus the
// inner numbers, less the furniture. What the Markdown then lacks must be covered by the fixture's
// allow-list entry. The checks inside the loop are EXPECTs, so one run reports every fixture that
// loses words.
TEST(WordsKept, EveryFixturesWordsReachTheMarkdown) {
  const auto root = fixture_root();
  std::vector<std::filesystem::path> files;
  // Both directories have to exist: this form of the iterator throws when it cannot open one.
  for (const char* dir : {"tests/data", "bench/data"}) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(root / dir))
      if (e.is_regular_file() && e.path().extension() == ".pdf") files.push_back(e.path());
  }
  // Directory iteration has no fixed order; sorting makes the failures come out in the same order
  // on every run.
  std::sort(files.begin(), files.end());
  // Guards against passing on nothing, for instance when the root points to a tree with hardly any
  // fixtures.
  ASSERT_GT(files.size(), 100u);
  std::size_t checked = 0;
  for (const auto& path : files) {
    // The generic form uses forward slashes on every platform, as the keys of the allow-list do.
    const std::string name = std::filesystem::relative(path, root).generic_string();
    // Binary mode keeps line ends untouched; translating them would shift the byte offsets that a
    // PDF refers to.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A new recorder for each file, since its lists are never cleared and would carry words over
    // from the file before.
    RecordingServices services;
    const auto r = process_pdf_with_services(testing::as_bytes(bytes), {}, services);
    if (!r || !r->markdown) continue;  // refused: no Markdown to lose words in
    ++checked;
    std::vector<std::string> source, furniture, markdown;
    for (const auto& it : services.handed) add_words(it.text, source);
    // The layout stage left these out of the list it returned, so they are added to the expected
    // words here. If their text does not reach the Markdown, they then show up as lost.
    for (const auto& it : services.inner_numbers) add_words(it.text, source);
    for (const auto& it : services.dropped) add_words(it.text, furniture);
    add_words(*r->markdown, markdown);
    // Furniture is dropped on purpose: its words count as reached.
    std::vector<std::string> expected = source;
    {
      // Takes away as many occurrences as were dropped, not every occurrence of the word. If
      // "harbour" is handed over three times and dropped once in a running head, two are still
      // expected in the Markdown. Which of the equal words goes does not matter, because
      // lost_words only counts them.
      std::unordered_map<std::string, long> left;
      for (const auto& w : furniture) ++left[w];
      // The predicate changes the counts as it runs. They are captured by reference, so they stay
      // shared even if the algorithm copies the predicate.
      std::erase_if(expected, [&](const std::string& w) {
        const auto f = left.find(w);
        return f != left.end() && f->second-- > 0;
      });
    }
    auto lost = lost_words(expected, markdown);
    // Every call returns the same map, so this iterator can be compared with the end() of a later
    // call.
    const auto allowed = allowed_losses().find(name);
    if (allowed != allowed_losses().end()) {
      // This has to come before the allowed words are erased, or an entry that covers its losses
      // exactly would look like one no longer needed. It notices only a fixture that loses nothing
      // at all; a single word that is no longer lost may stay in an entry unseen.
      EXPECT_FALSE(lost.empty()) << name << " keeps every word now: its allow-list entry can go";
      std::vector<std::string> may;
      add_words(allowed->second.words, may);
      // Erases the word whatever its count, so an allowed "page" covers one loss as well as nine.
      // Allowed words that were not lost are passed over.
      for (const auto& w : may) lost.erase(w);
    }
    std::size_t count = 0;
    std::string listed;
    // The count takes in every lost word, while the list stops growing once it has reached 400
    // bytes, which keeps the message readable for a fixture that loses most of its text. A word
    // lost twice is shown with ×2 after it.
    for (const auto& [w, n] : lost) {
      count += n;
      if (listed.size() < 400) listed += " " + w + (n > 1 ? "\u00D7" + std::to_string(n) : "");
    }
    EXPECT_EQ(count, 0u) << name << " loses " << count << " of " << expected.size() << " words:" << listed;
  }
  // The number of files found says nothing about how many were converted, since refused ones are
  // skipped above. This fails if most of them were refused.
  EXPECT_GT(checked, 100u);
}

// The words a conversion wrote or dropped as furniture, of the given pages.
std::vector<std::string> converted_words(const std::string& bytes,
                                         std::optional<std::set<std::uint32_t>> pages) {
  // A conversion that gives no Markdown is reported here and yields an empty list, so the caller
  // goes on with no words for it.
  RecordingServices services;
  PdfOptions options;
  // The whole document is asked for with an empty optional, a single page with a set of one
  // number.
  options.page_filter = std::move(pages);
  const auto r = process_pdf_with_services(testing::as_bytes(bytes), options, services);
  EXPECT_TRUE(r && r->markdown);
  std::vector<std::string> out;
  if (!r || !r->markdown) return out;
  add_words(*r->markdown, out);
  // Furniture counts on both sides of the comparison. A running head may be recognised only with
  // its neighbouring pages in view, so it can be dropped from the whole document yet written as
  // text for a page alone; that must not look like a loss.
  for (const auto& it : services.dropped) add_words(it.text, out);
  return out;
}

// A long document converts whole: each page converted alone finds its words
// in the whole document's conversion (a rule that reads the pages around a
// page, or a float carried over a page break, must not lose them).
TEST(WordsKept, EveryPageAloneFindsItsWordsInTheWhole) {
  for (const char* name : {"text/long_contents.pdf"}) {
    const std::string bytes = testing::fixture(name);
    // The words of the whole document, with their counts. The pages draw on it in turn and it is
    // not refilled between them, so one occurrence in the whole cannot serve two pages.
    std::unordered_map<std::string, long> pool;
    for (const auto& w : converted_words(bytes, std::nullopt)) ++pool[w];
    PdfOptions analyse;
    // This run is needed only for the number of pages.
    analyse.mode = ProcessMode::Analyze;
    const auto count = process_pdf_with_options(testing::as_bytes(bytes), analyse);
    ASSERT_TRUE(count) << name;
    // Pages are numbered from 1, so the last one is included.
    for (std::uint32_t p = 1; p <= count->page_count; ++p) {
      std::size_t lost = 0, all = 0;
      std::string listed;
      for (const auto& w : converted_words(bytes, std::set<std::uint32_t>{p})) {
        ++all;
        // Uses up one occurrence if there is one left. With "dock" twice in the pool and once on
        // each of three pages, the third page finds none and counts it as lost. A word the whole
        // document never had starts at zero and is lost at once.
        if (pool[w]-- > 0) continue;
        ++lost;
        if (listed.size() < 200) listed += " " + w;
      }
      // A page alone may read its page number as text.
      EXPECT_LE(lost, 2u) << name << " page " << p << " loses " << lost << " of " << all
                          << " words:" << listed;
    }
  }
}

}  // namespace
}  // namespace pagesift
