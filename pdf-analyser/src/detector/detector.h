#pragma once
// Type detection: is a PDF a text document, a scan, an image document or a
// mix, which pages need OCR and why. Reads the document, changes nothing and
// never fails.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/content_budget.h"
#include "lib/services.h"
#include "object/document.h"
#include "pagesift/analyser.h"
#include "tounicode/cmap.h"

namespace pagesift::detector {

struct PageEvidence {
  std::optional<LimitHit> limit;  // a limit that keeps the page's text from extraction
  std::uint64_t operators = 0;    // of the page's own content, the work its scan did
  std::uint32_t text_ops = 0;
  std::uint32_t executed_text_ops = 0;
  std::uint32_t hidden_text_ops = 0;
  bool images = false;
  std::uint32_t image_count = 0;
  bool template_page = false;
  bool covering_image = false;
  bool text_under_image = false;
  std::uint64_t form_bytes = 0;
  bool form_bytes_exceeded = false;
  std::uint32_t unique_chars = 0;
  std::uint32_t alphanum = 0;
  std::uint32_t path_ops = 0;
  std::uint32_t outline_ops = 0;     // of those, in paths that could be glyph outlines
  std::uint32_t outline_glyphs = 0;  // glyph-like subpaths set in rows, as letters are
  bool vector_text = false;
  // Text in outlines beside words that decode (a live folio or imprint):
  // those are read, the outlines need OCR.
  bool outlined_text = false;
  std::uint64_t image_area = 0;
  bool identity_h_no_tounicode = false;
  bool type3_only = false;
  std::uint32_t font_changes = 0;
  bool decodable_fonts = false;
};

struct DetectorOptions {
  DetectionScan scan;  // Full: until the first scanned-looking page; Exhaustive: every page
  std::uint32_t min_text_ops = 3;
  float text_page_ratio = 0.6f;
};

struct DetectionResult {
  std::vector<std::uint32_t> pages_needing_ocr;
  std::vector<std::uint32_t> pages_with_outlined_text;  // read, though part of their text is outlines
  // Hidden text over a covering image beside more live text than it has: not
  // read as the page's layer, so left out.
  std::vector<std::uint32_t> pages_with_hidden_text;
  std::optional<std::string> title, author, subject, keywords, creator, producer, creation_date,
      modification_date;
  PageFlags page_flags;
  std::uint32_t page_count = 0;
  std::uint32_t pages_scanned = 0;
  std::uint32_t text_pages = 0;
  float confidence = 0;
  bool ocr_recommended = false;
  PdfType pdf_type = PdfType::TextBased;
  std::vector<LimitHit> limit_hits;
};

DetectionResult detect_pdf_type(const object::Document& document, std::uint32_t page_count,
                                const DetectorOptions& options);
PageEvidence scan_page_resources(const object::Document& document, object::ObjectId page);
// The same within what the document's `budget` has left of decoded content.
PageEvidence scan_page_resources(const object::Document& document, object::ObjectId page,
                                 ContentBudget& budget);

// The pages the first pass examines, ascending and without repeats.
std::vector<std::uint32_t> select_pages(const DetectionScan& scan, std::uint32_t page_count);

// How a font's shown strings become text.
struct FontTextMap {
  enum Kind : std::uint8_t { Unusable, StandardSimple, Mapped } kind = Unusable;
  bool type0 = false;            // with Mapped: the font is a composite font
  tounicode::ToUnicodeCMap map;  // with Mapped; a simple font's map reads one byte per code
};
std::shared_ptr<const FontTextMap> font_text_map(const object::Object& font);
// Text of a shown string through the map; empty when most codes had no mapping.
std::string decode_string(const tounicode::ToUnicodeCMap& map, std::string_view bytes);

// Pieces of the page scan, open for tests.
bool cid_font_is_decodable(const object::Object& type0_font);
// `outline_ops`: the page's path operations that could draw glyph outlines;
// `outline_glyphs`: the glyph-like subpaths among them that stand in rows.
// When the page's text reads as words but outlines in rows outnumber its
// letters, the answer is false and `outlined` (when given) is set.
bool check_vector_text(const object::Document& document, const object::Object& page,
                       std::uint32_t outline_ops, std::uint32_t text_ops, std::uint32_t alphanum,
                       std::uint32_t outline_glyphs = 0, bool* outlined = nullptr);

// The front end's view of the result.
Detection to_detection(DetectionResult result);
PageScan to_page_scan(const PageEvidence& evidence);

}  // namespace pagesift::detector
