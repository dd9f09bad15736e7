#pragma once
// PDF goes to the PDF analyser instead of the document model; its answer
// becomes Markdown or an importer error.
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "importer/error.h"
#include "pagesift/analyser.h"

namespace folivex::formats::pdf {

ImportError import_error_from(const pagesift::PdfError& error);

// The hand-off given the whole-document result and a way to analyse chosen
// pages (0-based indices) again.
std::expected<std::string, ImportError> finish_conversion(
    std::expected<pagesift::PdfResult, pagesift::PdfError> first,
    const std::function<std::expected<pagesift::PagesResult, pagesift::PdfError>(std::vector<std::uint32_t>)>&
        analyse_pages);

std::expected<std::string, ImportError> convert_pdf(std::span<const std::uint8_t> bytes);

}  // namespace folivex::formats::pdf
