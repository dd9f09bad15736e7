// Binary workbooks (xlsb: BIFF12 records in an Office Open XML package).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "formats/sheets/number_format.h"
#include "importer/error.h"
#include "model/model.h"
#include "package/archive.h"

namespace folivex::formats::xlsb {

struct Record {
  std::uint16_t type = 0;
  std::span<const std::uint8_t> payload;
};

// A part's bytes, the read position and the part's record count.
struct RecordCursor {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
  std::uint64_t count = 0;
};

// None at the end of the part.
ImportResult<std::optional<Record>> next_xlsb_record(RecordCursor& cursor);

ImportResult<std::string> read_xl_wide_string(std::span<const std::uint8_t> payload, std::size_t& pos);

ImportResult<std::vector<std::string>> read_xlsb_shared_strings(std::span<const std::uint8_t> part);
ImportResult<std::vector<sheets::SharedFormat>> read_xlsb_styles(std::span<const std::uint8_t> part);

ImportResult<model::Document> read_xlsb(package::archive::Package& package, std::string_view workbook_path);

}  // namespace folivex::formats::xlsb
