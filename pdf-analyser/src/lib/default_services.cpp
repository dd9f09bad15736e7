/*
 * Connects the Services interface to the detector, font, extractor, layout, table and Markdown
 * modules. The analysis code calls the interface, and the adapter here hands each call to a free
 * function of one module, converting the result where the detector's own types differ. One shared
 * instance serves the entry points that take no Services argument.
 */
#include "detector/detector.h"
#include "extractor/extractor.h"
#include "fonts/fonts.h"
#include "layout/layout.h"
#include "lib/services.h"
#include "markdown/writer.h"
#include "tables/tables.h"

namespace pagesift {
namespace {

// Declares no fields, so this class itself carries nothing from one call to the next; what a call
// needs comes in through its arguments.
class BuiltServices final : public Services {
 public:
  std::expected<Detection, PdfError> detect_pdf_type(const object::Document& document,
                                                     std::uint32_t page_count, const DetectionScan& scan,
                                                     std::uint32_t min_text_ops,
                                                     float text_page_ratio) override {
    // The three limits travel as one braced aggregate, so their order here must match the order of
    // its fields.
    return detector::to_detection(
        detector::detect_pdf_type(document, page_count, {scan, min_text_ops, text_page_ratio}));
  }
  PageScan scan_page_resources(const object::Document& document, object::ObjectId page) override {
    return detector::to_page_scan(detector::scan_page_resources(document, page));
  }
  // The caller owns the table. The page analysis builds it once and passes it to each of its
  // extractions, so it has to live until the last of them.
  std::unique_ptr<FontTable> build_font_table(const object::Document& document) override {
    return fonts::build_font_table(document);
  }
  std::expected<Extraction, PdfError> extract_text_items(const object::Document& document,
                                                         const FontTable& fonts, const PageFilter& filter,
                                                         ExtractSwitches switches,
                                                         const std::set<std::uint32_t>* pages) override {
    return extractor::extract_text_items(document, fonts, filter, switches, pages);
  }
  // Takes the list by value and moves it on: a caller that still needs its items passes a copy,
  // one that is done with them can move them in.
  LayoutInfo collect_page_layout_info(std::vector<TextItem> items, std::uint32_t page_count) override {
    return layout::collect_page_layout_info(std::move(items), page_count);
  }
  std::vector<LayoutRegion> analyze_layout(const std::vector<TextItem>& items, std::uint32_t page,
                                           bool has_table) override {
    return layout::analyze_layout(items, page, has_table);
  }
  PageLineTables detect_page_line_tables(const std::vector<TextItem>& items, const std::vector<Rect>& rects,
                                         const std::vector<LineSegment>& lines) override {
    return tables::detect_page_line_tables(items, rects, lines);
  }
  std::vector<Table> detect_rect_tables(const std::vector<TextItem>& items, const std::vector<Rect>& rects,
                                        std::uint32_t page) override {
    return tables::detect_rect_tables(items, rects, page);
  }
  std::vector<Table> detect_ruled_tables(const std::vector<TextItem>& items,
                                         const std::vector<LineSegment>& lines, std::uint32_t page,
                                         bool use_text_anchor, bool use_alternatives) override {
    return tables::detect_ruled_tables(items, lines, page, use_text_anchor, use_alternatives);
  }
  // The regions argument has no name and is dropped here. Items inside known table regions must
  // therefore be removed by the caller, as detect_layout_complexity does before it passes null.
  std::vector<Table> detect_heuristic_tables(const std::vector<TextItem>& items, const std::vector<Region>*,
                                             float body_font_size, float text_width) override {
    return tables::detect_heuristic_tables(items, body_font_size, text_width);
  }
  std::string convert_to_markdown(std::vector<TextItem> items, const MarkdownOptions& options,
                                  const std::vector<Rect>& rects, const std::vector<LineSegment>& lines,
                                  const MarkdownContext& context) override {
    return markdown::convert_to_markdown(std::move(items), options, rects, lines, context);
  }
  // This and the three methods below come from the Markdown module, so the layout checks measure
  // sizes, bands and regions with that module's own functions.
  float dominant_font_size(const std::vector<TextItem>& items) override {
    return markdown::dominant_font_size(items);
  }
  std::vector<std::pair<float, float>> scan_item_band(const std::vector<TextItem>& items) override {
    return markdown::scan_item_band(items);
  }
  std::vector<Rect> rects_overlapping_span(const std::vector<Rect>& rects, std::uint32_t page, float x0,
                                           float x1) override {
    return markdown::rects_overlapping_span(rects, page, x0, x1);
  }
  bool item_in_region(const TextItem& item, const std::vector<Region>& regions) override {
    return markdown::item_in_region(item, regions);
  }
};

}  // namespace

Services& default_services() {
  // Built on the first call, which C++ guards against concurrent callers, and kept until the
  // program ends, so the returned reference stays valid.
  static BuiltServices services;
  return services;
}

}  // namespace pagesift
