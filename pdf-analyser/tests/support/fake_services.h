/*
 * Answers service calls from public fields that a test fills in beforehand, either fixed results
 * or callbacks, and ignores the documents it is handed. Several overrides also store the items
 * they receive, so that a test can check afterwards what reached each stage. Results are returned
 * as copies, so one instance gives the same answer to repeated calls until the test changes a
 * field. A callback left unset means an empty answer, except for layout analysis, which then
 * reports one region.
 */
#pragma once
// Services whose answers a test sets, with counters of what was asked.
#include <functional>

#include "lib/services.h"

namespace pagesift::testing {

// Leaves `y` and the other members at the defaults of `TextItem`. The size of 10 agrees with what
// `dominant_font_size` below reports.
inline TextItem text_item(std::uint32_t page, std::string text, float x = 0, float width = 10) {
  TextItem t;
  t.page = page;
  t.text = std::move(text);
  t.x = x;
  t.width = width;
  t.font_size = 10;
  return t;
}

class FakeServices : public Services {
 public:
  Detection detection;
  std::optional<PdfError> detection_error;
  Extraction visible;
  std::optional<PdfError> visible_error;
  // Returned instead of `visible`, not added to it: a test that wants both kinds of text must put
  // the visible items here too.
  Extraction with_invisible;
  std::optional<PdfError> invisible_error;
  std::map<object::ObjectId, PageScan> scans;
  // Tables by page and detector (0 rect, 1 ruled, 2 heuristic); a span is
  // told by its first item's x.
  std::function<std::vector<Table>(int detector, const std::vector<TextItem>&, std::uint32_t page)> tables;
  std::function<std::vector<std::pair<float, float>>(const std::vector<TextItem>&)> bands;
  // Gives just the number of regions; the regions themselves are default-constructed.
  std::function<std::size_t(const std::vector<TextItem>&, std::uint32_t)> regions;
  PageLineTables line_tables;

  // Failed extractions count too, since the increment comes before the error check.
  int extract_calls = 0;
  std::vector<std::vector<TextItem>> markdown_inputs;
  // Filled by the rect detector alone; the ruled and heuristic ones leave no record here.
  std::vector<std::vector<TextItem>> detector_inputs;
  std::vector<std::vector<TextItem>> column_inputs;

  std::expected<Detection, PdfError> detect_pdf_type(const object::Document&, std::uint32_t,
                                                     const DetectionScan&, std::uint32_t, float) override {
    if (detection_error) return std::unexpected(*detection_error);
    return detection;
  }
  PageScan scan_page_resources(const object::Document&, object::ObjectId page) override {
    const auto it = scans.find(page);
    return it == scans.end() ? PageScan{} : it->second;
  }
  std::unique_ptr<FontTable> build_font_table(const object::Document&) override {
    return std::make_unique<FontTable>();
  }
  std::expected<Extraction, PdfError> extract_text_items(const object::Document&, const FontTable&,
                                                         const PageFilter&, ExtractSwitches switches,
                                                         const std::set<std::uint32_t>* pages) override {
    ++extract_calls;
    const Extraction& source = switches.include_invisible_text ? with_invisible : visible;
    const auto& error = switches.include_invisible_text ? invisible_error : visible_error;
    if (error) return std::unexpected(*error);
    Extraction out = source;
    if (pages) {
      // A null `pages` keeps everything, while an empty set drops every item. With items on pages
      // 1, 2 and 3 and `pages` {2}, one page's items remain; the rest of the extraction stays as
      // the test set it.
      std::erase_if(out.items, [&](const TextItem& t) { return !pages->contains(t.page); });
    }
    return out;
  }
  LayoutInfo collect_page_layout_info(std::vector<TextItem> items, std::uint32_t) override {
    LayoutInfo info;
    // One mark per item, so the count must be taken before `items` is moved away.
    info.marks.assign(items.size(), 0);
    info.items = std::move(items);
    return info;
  }
  std::vector<LayoutRegion> analyze_layout(const std::vector<TextItem>& items, std::uint32_t page,
                                           bool) override {
    column_inputs.push_back(items);
    return std::vector<LayoutRegion>(regions ? regions(items, page) : 1);
  }
  PageLineTables detect_page_line_tables(const std::vector<TextItem>&, const std::vector<Rect>&,
                                         const std::vector<LineSegment>&) override {
    return line_tables;
  }
  std::vector<Table> detect_rect_tables(const std::vector<TextItem>& items, const std::vector<Rect>&,
                                        std::uint32_t page) override {
    detector_inputs.push_back(items);
    return tables ? tables(0, items, page) : std::vector<Table>{};
  }
  std::vector<Table> detect_ruled_tables(const std::vector<TextItem>& items, const std::vector<LineSegment>&,
                                         std::uint32_t page, bool, bool) override {
    return tables ? tables(1, items, page) : std::vector<Table>{};
  }
  std::vector<Table> detect_heuristic_tables(const std::vector<TextItem>& items, const std::vector<Region>*,
                                             float, float) override {
    // This detector gets no page number, so the first item's page stands for the whole span, and 0
    // for an empty one.
    return tables ? tables(2, items, items.empty() ? 0 : items.front().page) : std::vector<Table>{};
  }
  std::string convert_to_markdown(std::vector<TextItem> items, const MarkdownOptions&,
                                  const std::vector<Rect>&, const std::vector<LineSegment>&,
                                  const MarkdownContext&) override {
    markdown_inputs.push_back(items);
    std::string out;
    for (const auto& item : items) {
      // The separator depends on the output so far, not on the index: "", "a", "b" gives "a\nb"
      // with no leading newline.
      if (!out.empty()) out += "\n";
      out += item.text;
    }
    return out;
  }
  float dominant_font_size(const std::vector<TextItem>&) override { return 10; }
  std::vector<std::pair<float, float>> scan_item_band(const std::vector<TextItem>& items) override {
    return bands ? bands(items) : std::vector<std::pair<float, float>>{};
  }
  std::vector<Rect> rects_overlapping_span(const std::vector<Rect>&, std::uint32_t, float, float) override {
    return {};
  }
  bool item_in_region(const TextItem& item, const std::vector<Region>& regions_of_page) override {
    for (const auto& r : regions_of_page) {
      // Compares the left edge alone, both bounds included. For a region from 100 to 200, an item
      // at 95 with width 10 is outside although it reaches 105.
      if (item.x >= r.x0 && item.x <= r.x1) return true;
    }
    return false;
  }
};

}  // namespace pagesift::testing
