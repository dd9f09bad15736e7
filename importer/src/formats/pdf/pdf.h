#pragma once
// PDF goes to the PDF analyser instead of the document model; its answer
// becomes Markdown or an importer error.
#include <cstdint>
#include <expected>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "importer/error.h"
#include "pagesift/analyser.h"

namespace folivex::formats::pdf {

ImportError import_error_from(const pagesift::PdfError& error);

using PagesAnalysis =
    std::function<std::expected<pagesift::PagesResult, pagesift::PdfError>(std::vector<std::uint32_t>)>;
using SelectedAnalysis =
    std::function<std::expected<pagesift::PdfResult, pagesift::PdfError>(std::set<std::uint32_t>)>;

// The hand-off given the whole-document result, a way to analyse chosen pages
// (0-based indices) one by one, and a way to analyse the document again with
// only some pages (1-based). Pages that still need OCR while others have text
// are left out of the Markdown and named in one entry of `warnings`.
std::expected<std::string, ImportError> finish_conversion(
    std::expected<pagesift::PdfResult, pagesift::PdfError> first, const PagesAnalysis& analyse_pages,
    const SelectedAnalysis& analyse_selected, std::vector<std::string>& warnings);

std::expected<std::string, ImportError> convert_pdf(std::span<const std::uint8_t> bytes,
                                                    std::vector<std::string>& warnings);

}  // namespace folivex::formats::pdf
