#pragma once
// What the front end asks of the analyser's other stages: fonts, extraction,
// type detection, layout, tables and the Markdown writer. The pipeline is
// written against this interface; `default_services` gives the stages that
// are built, and tests hand in fakes.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "extractor/text_item.h"
#include "lib/resource_limits.h"
#include "object/document.h"
#include "pagesift/analyser.h"
#include "structure_tree/outline.h"
#include "structure_tree/tree.h"

namespace pagesift {

using PageFilter = std::optional<std::set<std::uint32_t>>;

inline bool passes(const PageFilter& filter, std::uint32_t page) { return !filter || filter->contains(page); }

// Built once per call by the font stage and handed to extraction.
struct FontTable {
  virtual ~FontTable() = default;
};

struct Extraction {
  std::vector<TextItem> items;
  std::vector<Rect> rects;
  std::vector<LineSegment> lines;
  std::set<std::uint32_t> gid_pages;  // glyph-id encoded fonts without a Unicode mapping
  // Pages read without glyphs that have no text mapping (a word's worth or more).
  std::set<std::uint32_t> unreadable_pages;
  // Pages whose light text was kept without knowing what lies under it.
  std::set<std::uint32_t> unknown_paint_pages;
  // Pages with a damaged stretch of content (operators read as a string) left out.
  std::set<std::uint32_t> damaged_pages;
  std::vector<std::pair<std::string, std::array<std::uint32_t, 3>>> font_counters;  // by font name
  std::map<std::uint32_t, float> line_values;  // per-page gap factors, handed to the writer's lines
  std::vector<LimitHit> limit_hits;            // pages left without their text by a limit
  // Left and right edge of each page's box where the items stand.
  std::map<std::uint32_t, std::pair<float, float>> page_spans;
  // Spaces painted at the end of a text run (x, y, width, size as a box).
  std::vector<Rect> painted_spaces;
};

struct Detection {
  PdfType pdf_type = PdfType::TextBased;
  float confidence = 0;
  std::optional<std::string> title, author, subject, keywords, creator, producer, creation_date,
      modification_date;
  std::vector<std::uint32_t> pages_needing_ocr;
  std::vector<std::uint32_t> pages_with_outlined_text;  // read, but part of their text is outlines
  std::vector<std::uint32_t> pages_with_hidden_text;    // hidden text over an image left out
  PageFlags flags;
  std::vector<LimitHit> limit_hits;  // pages whose content a limit kept from the scan
};

struct PageScan {
  std::uint32_t text_ops = 0;
  std::uint32_t images = 0;
  std::uint32_t letters_digits = 0;
  bool template_page = false;
  bool decodable_fonts = false;
  bool invisible_text_layer = false;
  bool vector_text = false;
  bool hidden_text_left_out = false;  // hidden text over its image, not a layer
};

struct LayoutInfo {
  std::vector<TextItem> items;
  std::set<std::uint32_t> pages;
  std::vector<std::uint8_t> marks;  // one per kept item
};

struct Region {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
using PageLineTables = std::map<std::uint32_t, std::vector<Region>>;

struct LayoutRegion {
  Region box;
  std::uint8_t kind = 0;
};

// The last field is the cell-assessment flag: a table counts only when it is false.
struct Table {
  std::uint32_t page = 0;
  std::size_t rows = 0;
  std::size_t columns = 0;
  bool rejected_by_cells = false;
};

struct MarkdownContext {
  const std::vector<structure_tree::StructElement>* elements = nullptr;
  const std::vector<structure_tree::StructTable>* tagged_tables = nullptr;
  const structure_tree::McidRoleMap* mcid_roles = nullptr;
  const structure_tree::PageOutline* outline = nullptr;
  const std::vector<std::uint8_t>* layout_marks = nullptr;
  const PageLineTables* line_tables = nullptr;
  std::uint32_t page_count = 0;
  const std::map<std::uint32_t, float>* line_values = nullptr;  // per-page gap factors of extraction
  const std::map<std::uint32_t, std::pair<float, float>>* page_spans = nullptr;  // of extraction
  const std::vector<Rect>* painted_spaces = nullptr;                             // of extraction
};

struct ExtractSwitches {
  std::uint32_t count = 600;
  bool include_invisible_text = false;
  bool layout = false;
};

class Services {
 public:
  virtual ~Services() = default;

  // Type detection.
  virtual std::expected<Detection, PdfError> detect_pdf_type(const object::Document& document,
                                                             std::uint32_t page_count,
                                                             const DetectionScan& scan,
                                                             std::uint32_t min_text_ops,
                                                             float text_page_ratio) = 0;
  virtual PageScan scan_page_resources(const object::Document& document, object::ObjectId page) = 0;

  // Fonts and extraction.
  virtual std::unique_ptr<FontTable> build_font_table(const object::Document& document) = 0;
  virtual std::expected<Extraction, PdfError> extract_text_items(const object::Document& document,
                                                                 const FontTable& fonts,
                                                                 const PageFilter& filter,
                                                                 ExtractSwitches switches,
                                                                 const std::set<std::uint32_t>* pages) = 0;

  // Layout.
  virtual LayoutInfo collect_page_layout_info(std::vector<TextItem> items, std::uint32_t page_count) = 0;
  virtual std::vector<LayoutRegion> analyze_layout(const std::vector<TextItem>& items, std::uint32_t page,
                                                   bool has_table) = 0;

  // Tables.
  virtual PageLineTables detect_page_line_tables(const std::vector<TextItem>& items,
                                                 const std::vector<Rect>& rects,
                                                 const std::vector<LineSegment>& lines) = 0;
  virtual std::vector<Table> detect_rect_tables(const std::vector<TextItem>& items,
                                                const std::vector<Rect>& rects, std::uint32_t page) = 0;
  virtual std::vector<Table> detect_ruled_tables(const std::vector<TextItem>& items,
                                                 const std::vector<LineSegment>& lines, std::uint32_t page,
                                                 bool first_switch, bool second_switch) = 0;
  virtual std::vector<Table> detect_heuristic_tables(const std::vector<TextItem>& items,
                                                     const std::vector<Region>* hints, float body_font_size,
                                                     float text_width) = 0;

  // Markdown writer.
  // Takes the items: a caller done with its list moves it in.
  virtual std::string convert_to_markdown(std::vector<TextItem> items, const MarkdownOptions& options,
                                          const std::vector<Rect>& rects,
                                          const std::vector<LineSegment>& lines,
                                          const MarkdownContext& context) = 0;
  virtual float dominant_font_size(const std::vector<TextItem>& items) = 0;
  virtual std::vector<std::pair<float, float>> scan_item_band(const std::vector<TextItem>& items) = 0;
  virtual std::vector<Rect> rects_overlapping_span(const std::vector<Rect>& rects, std::uint32_t page,
                                                   float x0, float x1) = 0;
  virtual bool item_in_region(const TextItem& item, const std::vector<Region>& regions) = 0;
};

// The stages as built so far; the ones not yet built answer as stand-ins
// (no text, no tables, one region per page, a TextBased verdict).
Services& default_services();

// The analysis with the given services.
std::expected<PdfResult, PdfError> process_pdf_with_services(std::span<const std::uint8_t> bytes,
                                                             PdfOptions options, Services& services);
std::expected<PagesResult, PdfError> process_pdf_pages_with_services(
    std::span<const std::uint8_t> bytes, std::optional<std::vector<std::uint32_t>> page_indices,
    Services& services);

LayoutComplexity detect_layout_complexity(Services& services, const std::vector<TextItem>& table_items,
                                          const std::vector<TextItem>& column_items,
                                          const std::vector<Rect>& rects,
                                          const std::vector<LineSegment>& lines,
                                          const PageLineTables& line_tables);

}  // namespace pagesift
