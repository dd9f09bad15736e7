// The table of document readers: one row per input format. A new reader
// lives in formats/<format>/ and replaces its format's row.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "importer/error.h"
#include "importer/importer.h"
#include "model/model.h"
#include "package/archive.h"

namespace folivex::formats {

using ReadResult = std::expected<model::Document, ImportError>;
using Reader = ReadResult (*)(std::span<const std::uint8_t> bytes);

struct ReaderRow {
  InputFormat format;
  Reader read;
};

// The reader of a format; never null for the twelve formats.
Reader reader_for(InputFormat format);

// The Office Open XML reader of `format` (Docx, Pptx or Spreadsheet) given
// the package already opened from `bytes`, which must be no compound file.
ReadResult read_opened_package(InputFormat format, std::span<const std::uint8_t> bytes,
                               package::archive::Package opened);

// Office Open XML packages (ZIP) whose bytes were a compound file instead:
// an encrypted package, or a legacy document given the new format. Nothing
// for other formats or bytes.
std::optional<ImportError> check_container(InputFormat format, std::span<const std::uint8_t> bytes);

// What a file of the format is, for messages: "a Word document (DOCX)".
std::string_view kind_name(InputFormat format);

// "{what} documents cannot be converted yet".
ImportError no_reader(std::string_view what);

// Where the text of a document with an empty body lies when no reader
// converts it there: page headers and footers, text boxes, comments.
struct UnconvertedText {
  bool furniture = false;
  bool text_boxes = false;
  bool comments = false;
  bool any() const { return furniture || text_boxes || comments; }
};
// The empty document's refusal, naming where that text is (a plain empty
// document when nowhere).
ImportError empty_body(const UnconvertedText& where);

inline std::string_view as_chars(std::span<const std::uint8_t> b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

}  // namespace folivex::formats
