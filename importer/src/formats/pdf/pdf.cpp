#include "formats/pdf/pdf.h"

#include "base/log.h"
#include "base/utf8.h"

namespace folivex::formats::pdf {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool blank(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    if (len == 0) break;
    if (!is_white_space(c)) return false;
    pos += len;
  }
  return true;
}

}  // namespace

ImportError import_error_from(const pagesift::PdfError& error) {
  switch (error.kind) {
    case pagesift::PdfErrorKind::Io:
      return ImportError::io(error.message);
    case pagesift::PdfErrorKind::Parse:
      return ImportError::malformed(error.message);
    case pagesift::PdfErrorKind::Encrypted:
      return ImportError::encrypted();
    case pagesift::PdfErrorKind::InvalidStructure:
      return ImportError::malformed("invalid PDF structure");
    case pagesift::PdfErrorKind::NotPdf:
      return ImportError::malformed("not a PDF: " + error.message);
    case pagesift::PdfErrorKind::ResourceLimit:
      return ImportError::resource_limit(error.limit, error.message);
  }
  return ImportError::malformed(error.message);
}

std::expected<std::string, ImportError> finish_conversion(
    std::expected<pagesift::PdfResult, pagesift::PdfError> first,
    const std::function<std::expected<pagesift::PagesResult, pagesift::PdfError>(std::vector<std::uint32_t>)>&
        analyse_pages) {
  if (!first) return std::unexpected(import_error_from(first.error()));
  pagesift::PdfResult& result = *first;
  if (!result.pages_needing_ocr.empty()) {
    std::vector<std::uint32_t> indices;
    indices.reserve(result.pages_needing_ocr.size());
    // Page numbers start at 1; a 0 (never produced) would wrap to the
    // largest index, which the page entry reports as needing OCR.
    for (std::uint32_t page : result.pages_needing_ocr) indices.push_back(page - 1);
    auto pages = analyse_pages(std::move(indices));
    if (!pages) return std::unexpected(import_error_from(pages.error()));
    // Only the list of pages that still need OCR is taken from the second
    // pass: the Markdown of the whole document comes from the first.
    if (!pages->pages_needing_ocr.empty()) {
      return std::unexpected(ImportError::needs_ocr(std::move(pages->pages_needing_ocr), result.page_count));
    }
    // Unless the first pass wrote none (a page judged by its image): the
    // pages' own text is then the document's, rather than no text at all.
    if (!result.markdown || blank(*result.markdown)) {
      std::string joined;
      for (const auto& page : pages->pages) {
        if (blank(page.markdown)) continue;
        if (!joined.empty()) joined += joined.back() == '\n' ? "\n" : "\n\n";
        joined += page.markdown;
      }
      if (!joined.empty()) result.markdown = std::move(joined);
    }
  }
  if (result.broken_font_encodings) {
    ostrel::base::log(ostrel::base::LogLevel::Warn, "folivex::formats::pdf",
                      "broken font encodings detected; extracted text may be garbled");
  }
  if (!result.markdown || blank(*result.markdown)) {
    return std::unexpected(ImportError::unsupported("PDF has no extractable text (" +
                                                    std::string(pagesift::pdf_type_name(result.pdf_type)) +
                                                    ", " + std::to_string(result.page_count) + " pages)"));
  }
  std::string markdown = std::move(*result.markdown);
  if (markdown.back() != '\n') markdown += '\n';
  return markdown;
}

std::expected<std::string, ImportError> convert_pdf(std::span<const std::uint8_t> bytes) {
  return finish_conversion(pagesift::process_pdf(bytes), [&](std::vector<std::uint32_t> indices) {
    return pagesift::process_pdf_pages(bytes, std::move(indices));
  });
}

}  // namespace folivex::formats::pdf
