// Format resolution and dispatch to the readers.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "importer/error.h"
#include "importer/importer.h"
#include "model/model.h"

namespace folivex::entry {

uint8_t format_from_mimetype(std::string_view mimetype);
uint8_t format_from_main_namespace(std::optional<std::string_view> namespace_uri);

// What a file is, for a refusal to name ("a Word 2003 XML document"): a
// format the bytes are recognised as, or an office document written as text
// (RTF, Word and Excel 2003 XML, flat OpenDocument).
std::optional<std::string_view> describe_content(std::span<const std::uint8_t> bytes);

std::expected<InputFormat, ImportError> detect_format(std::span<const std::uint8_t> bytes, uint8_t format);

std::expected<model::Document, ImportError> parse_document(std::span<const std::uint8_t> bytes,
                                                           InputFormat format);

// The PDF road; the document model is not used.
std::expected<std::string, ImportError> convert_pdf(std::span<const std::uint8_t> bytes,
                                                    std::vector<std::string>& warnings);

}  // namespace folivex::entry
