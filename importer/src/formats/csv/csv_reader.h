// Delimiter-separated text files to a document holding one table.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "importer/error.h"
#include "model/model.h"

namespace folivex::formats::csv {

// Bytes to text: UTF-16 by byte-order mark, UTF-8 when valid, else
// windows-1252 (malformed sequences become U+FFFD).
std::string decode_csv_bytes(std::span<const std::uint8_t> bytes);

// Comma, semicolon, tab or vertical bar, from the first 20 records.
char choose_delimiter(std::string_view text);

// Records of the text with that delimiter; blank lines give no record.
std::vector<std::vector<std::string>> parse_records(std::string_view text, char delimiter,
                                                    std::size_t max_records = SIZE_MAX);

// An input without records gives a document without blocks; a table over
// max_grid_slots fails while it is read.
std::expected<model::Document, ImportError> read_csv(std::span<const std::uint8_t> bytes);

// What rendering the document of read_csv gives, without building it.
std::expected<std::string, ImportError> csv_to_markdown(std::span<const std::uint8_t> bytes);

}  // namespace folivex::formats::csv
