#include "formats/pdf/pdf.h"

#include <map>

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
    std::expected<pagesift::PdfResult, pagesift::PdfError> first, const PagesAnalysis& analyse_pages,
    const SelectedAnalysis& analyse_selected, std::vector<std::string>& warnings) {
  if (!first) return std::unexpected(import_error_from(first.error()));
  pagesift::PdfResult& result = *first;
  // Pages a limit kept from being read are left out, each limit named once.
  std::optional<std::string_view> first_limit;
  std::string first_limit_note;
  const auto name_limits = [&](const std::vector<pagesift::PageOverLimit>& whole,
                               const std::vector<pagesift::PageOverLimit>& part) {
    std::map<std::string_view, std::vector<std::uint32_t>> over;
    for (const auto& p : whole) over[p.limit].push_back(p.page);
    for (const auto& [limit, pages] : over) {
      if (!first_limit) {
        first_limit = limit;
        first_limit_note = "text of " + describe_pages(pages, result.page_count) + " left out";
      }
      warnings.push_back(describe_pages(pages, result.page_count) + " left out: over the resource limit " +
                         std::string(limit));
    }
    std::map<std::string_view, std::vector<std::uint32_t>> parts;
    for (const auto& p : part) parts[p.limit].push_back(p.page);
    for (const auto& [limit, pages] : parts) {
      if (!first_limit) {
        first_limit = limit;
        first_limit_note =
            "a form or annotation drawn on " + describe_pages(pages, result.page_count) + " left out";
      }
      warnings.push_back("a form or annotation drawn on " + describe_pages(pages, result.page_count) +
                         " left out: over the resource limit " + std::string(limit));
    }
  };
  name_limits(result.pages_over_limit, result.parts_over_limit);
  std::map<std::string_view, std::vector<std::uint32_t>> objects;
  for (const auto& o : result.objects_over_limit) objects[o.limit].push_back(o.object);
  for (const auto& [limit, numbers] : objects) {
    constexpr std::size_t kNamed = 5;
    std::string list;
    for (std::size_t i = 0; i < numbers.size() && i < kNamed; ++i)
      list += (i == 0 ? "" : ", ") + std::to_string(numbers[i]);
    if (numbers.size() > kNamed) list += " and " + std::to_string(numbers.size() - kNamed) + " more";
    warnings.push_back((numbers.size() == 1 ? "object " : "objects ") + list +
                       " left out: over the resource limit " + std::string(limit));
  }
  if (!result.pages_with_unreadable_text.empty()) {
    warnings.push_back("text that cannot be read left out of " +
                       describe_pages(result.pages_with_unreadable_text, result.page_count) +
                       " (it needs OCR)");
  }
  if (!result.pages_with_unknown_paint.empty()) {
    warnings.push_back("light text kept on " +
                       describe_pages(result.pages_with_unknown_paint, result.page_count) +
                       ", though what lies under it is unknown (more paints than the page's record holds)");
  }
  const auto name_hidden_text = [&](const std::vector<std::uint32_t>& pages) {
    if (pages.empty()) return;
    warnings.push_back("hidden text over the image of " + describe_pages(pages, result.page_count) +
                       " left out (the page shows more live text than it)");
  };
  name_hidden_text(result.pages_with_hidden_text);
  if (!result.pages_with_damaged_content.empty()) {
    warnings.push_back("a damaged stretch of content left out of " +
                       describe_pages(result.pages_with_damaged_content, result.page_count) +
                       " (its operators are not text)");
  }
  if (!result.pages_needing_ocr.empty()) {
    std::vector<std::uint32_t> indices;
    indices.reserve(result.pages_needing_ocr.size());
    // Page numbers start at 1; a 0 (never produced) would wrap to the
    // largest index, which the page entry reports as needing OCR.
    for (std::uint32_t page : result.pages_needing_ocr) indices.push_back(page - 1);
    auto pages = analyse_pages(std::move(indices));
    if (!pages) return std::unexpected(import_error_from(pages.error()));
    // A page that shows neither text nor an image (drawings only) has no
    // text to recognise: it waits for no OCR.
    std::set<std::uint32_t> empty_pages;
    for (const auto& page : pages->pages) {
      if (page.needs_ocr && page.reason == "no_text") empty_pages.insert(page.page_index + 1);
    }
    name_limits(pages->pages_over_limit, pages->parts_over_limit);
    name_hidden_text(pages->pages_with_hidden_text);
    if (!pages->pages_with_unread_layer.empty()) {
      warnings.push_back("a hidden text layer that does not read as text left out of " +
                         describe_pages(pages->pages_with_unread_layer, result.page_count) +
                         " (its live text was kept; the rest needs OCR)");
    }
    std::vector<std::uint32_t> still;
    for (std::uint32_t page : pages->pages_needing_ocr) {
      if (!empty_pages.contains(page)) still.push_back(page);
    }
    // The pages' own text, for when the document's Markdown has none of it
    // (a page judged by its image, read from its text layer).
    const auto cleared_text = [&] {
      std::string joined;
      for (const auto& page : pages->pages) {
        if (page.needs_ocr || blank(page.markdown)) continue;
        if (!joined.empty()) joined += joined.back() == '\n' ? "\n" : "\n\n";
        joined += page.markdown;
      }
      return joined;
    };
    if (!still.empty()) {
      // The pages with text are converted without the others; only when
      // none has text is the document refused.
      // A page that waits for OCR for its image keeps, in its place, the
      // live text it shows beside it (slides over photos, a stamp on a scan).
      std::set<std::uint32_t> waiting(still.begin(), still.end());
      for (const auto& page : pages->pages) {
        if (page.needs_ocr && !blank(page.live_text)) waiting.erase(page.page_index + 1);
      }
      std::set<std::uint32_t> readable;
      for (std::uint32_t p = 1; p <= result.page_count && p != 0; ++p) {
        if (!waiting.contains(p)) readable.insert(p);
      }
      std::optional<std::string> text;
      if (!readable.empty()) {
        auto part = analyse_selected(std::move(readable));
        if (!part) return std::unexpected(import_error_from(part.error()));
        text = std::move(part->markdown);
      }
      if (!text || blank(*text)) text = cleared_text();
      // A document whose only text stands on pages that need OCR (a stamp
      // over a photo) is read from that text, the pages named as needing OCR.
      if (blank(*text)) {
        std::string live;
        for (const auto& page : pages->pages) {
          if (!page.needs_ocr || blank(page.live_text)) continue;
          if (!live.empty()) live += live.back() == '\n' ? "\n" : "\n\n";
          live += page.live_text;
        }
        text = std::move(live);
      }
      ImportError ocr = ImportError::needs_ocr(std::move(still), result.page_count);
      if (blank(*text)) return std::unexpected(std::move(ocr));
      warnings.push_back(describe_error(ocr));
      result.markdown = std::move(text);
    } else if (!result.markdown || blank(*result.markdown)) {
      std::string joined = cleared_text();
      if (!joined.empty()) result.markdown = std::move(joined);
    }
  }
  if (result.broken_font_encodings) {
    ostrel::base::log(ostrel::base::LogLevel::Warn, "folivex::formats::pdf",
                      "broken font encodings detected; extracted text may be garbled");
  }
  if (!result.markdown || blank(*result.markdown)) {
    // Text a limit left out is no absence of text: the limit is named.
    if (first_limit) {
      return std::unexpected(ImportError::resource_limit(*first_limit, std::move(first_limit_note)));
    }
    return std::unexpected(ImportError::unsupported("PDF has no extractable text (" +
                                                    std::string(pagesift::pdf_type_name(result.pdf_type)) +
                                                    ", " + std::to_string(result.page_count) + " pages)"));
  }
  std::string markdown = std::move(*result.markdown);
  if (markdown.back() != '\n') markdown += '\n';
  return markdown;
}

std::expected<std::string, ImportError> convert_pdf(std::span<const std::uint8_t> bytes,
                                                    std::vector<std::string>& warnings) {
  return finish_conversion(
      pagesift::process_pdf(bytes),
      [&](std::vector<std::uint32_t> indices) {
        return pagesift::process_pdf_pages(bytes, std::move(indices));
      },
      [&](std::set<std::uint32_t> pages) {
        pagesift::PdfOptions options;
        options.page_filter = std::move(pages);
        return pagesift::process_pdf_with_options(bytes, std::move(options));
      },
      warnings);
}

}  // namespace folivex::formats::pdf
