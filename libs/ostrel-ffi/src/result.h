#pragma once
// Result buffers, the input checks shared by the exports, and the failure and
// conversion documents.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "json.h"
#include "ostrel.h"
#include "ostrel_import_folivex/convert.h"

namespace ostrel::ffi {

// Serialises the document into a buffer of exactly its length; the document
// is freed before the copy into the buffer.
ResultBuffer json_to_buffer(JsonValue document);

ResultBuffer failure_json(std::string_view code, std::string_view message);

// A byte range: null with a non-zero length, or a negative length, fails.
std::expected<std::span<const std::uint8_t>, ResultBuffer> check_input_range(const std::uint8_t* data,
                                                                             std::intptr_t len);

// A text range: the range checks, then UTF-8 validity; `name` is the word the
// message uses ("markdown", "extension").
std::expected<std::string_view, ResultBuffer> check_input_text(const std::uint8_t* data, std::intptr_t len,
                                                               std::string_view name);

// The code and message a conversion error is reported with.
std::string_view conversion_error_code(import_folivex::ConversionErrorKind kind);
std::string conversion_error_message(const import_folivex::ConversionError& error);

ResultBuffer conversion_failure_json(const import_folivex::ConversionError& error);
ResultBuffer conversion_json(const import_folivex::ConversionOutput& output);

}  // namespace ostrel::ffi
