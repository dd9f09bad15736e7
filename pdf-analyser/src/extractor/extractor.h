#pragma once
#include <expected>
#include <map>

#include "extractor/content_stream.h"
#include "lib/services.h"

namespace pagesift::extractor {

struct ExtractionResult {
  Extraction extraction;
  std::map<std::uint32_t, std::uint32_t> page_rotations;  // pages whose text was turned
  std::map<std::uint32_t, float> gap_factors;  // letter-spaced pages: their usual gap in font sizes
  // Decoding counters by font name over all pages (when the options ask for them).
  std::map<std::string, std::array<std::uint32_t, 3>> font_glyph_counts;
};

// Clears underline and strike-through on the items of the page's tables
// (rectangle and ruled), of those tables that are not mostly long texts.
void clear_decorations_in_tables(std::vector<TextItem>& items, const std::vector<PageRect>& rectangles,
                                 const std::vector<Segment>& segments, std::uint32_t page);

// Every selected page's items, rectangles and rules. Pages outside `targets`
// (when given) are context only: their failures are skipped.
std::expected<ExtractionResult, PdfError> extract_pages(const object::Document& document,
                                                        const PageFilter& filter, InterpretOptions options,
                                                        const std::set<std::uint32_t>* targets,
                                                        bool normalise_origin,
                                                        const fonts::DocumentFonts* document_fonts = nullptr);

std::expected<Extraction, PdfError> extract_text_items(const object::Document& document,
                                                       const FontTable& fonts, const PageFilter& filter,
                                                       ExtractSwitches switches,
                                                       const std::set<std::uint32_t>* pages);

}  // namespace pagesift::extractor
