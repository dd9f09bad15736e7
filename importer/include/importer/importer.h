// Public entry of the document importer: bytes of a document in, Markdown out.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "importer/error.h"

namespace folivex {

// One-byte format value; kUnknownFormat asks for recognition by content.
enum class InputFormat : uint8_t {
  Doc = 0,
  Docx = 1,
  Odt = 2,
  Pdf = 3,
  Ppt = 4,
  Pptx = 5,
  Rtf = 6,
  Epub = 7,
  Spreadsheet = 8,
  Ods = 9,
  Odp = 10,
  Csv = 11,
};

inline constexpr uint8_t kUnknownFormat = 255;

struct ExtensionFormat {
  std::string_view extension;  // lower case, without its dot
  InputFormat format;
};

// Every extension that format_from_extension knows: the one list of what a
// conversion accepts.
std::span<const ExtensionFormat> supported_extensions();

// Extension without its dot, any ASCII case; kUnknownFormat when not listed.
uint8_t format_from_extension(std::string_view extension);

// Recognises the format from the bytes; kUnknownFormat when nothing decides.
uint8_t sniff_format(std::span<const uint8_t> bytes);

// A file named as CSV that plainly holds no CSV text (the signature of a ZIP
// package, a compound file or a PDF, NUL bytes outside UTF-16 with a
// byte-order mark, or an office document written as text: RTF, Word or
// Excel 2003 XML, flat OpenDocument): the error that names what it is.
// Nothing for other text.
std::optional<ImportError> refuse_as_csv(std::span<const uint8_t> bytes);

// Converts one document held in memory. `format` 0..11 is taken as given;
// kUnknownFormat (or any other value) means: recognise it from the content.
std::expected<std::string, ImportError> to_markdown_bytes(std::span<const uint8_t> bytes, uint8_t format);

// The Markdown of a conversion and what the reader says it had to leave out
// (cells it could not read, sheets it did not show, PDF pages that need OCR
// while others have text), one sentence each.
struct MarkdownConversion {
  std::string markdown;
  std::vector<std::string> warnings;
};

// As to_markdown_bytes, with the reader's warnings.
std::expected<MarkdownConversion, ImportError> to_markdown_with_warnings(std::span<const uint8_t> bytes,
                                                                         uint8_t format);

// Reads the file and converts it; the format comes from the path's extension,
// falling back to recognition by content. Read failures give ImportErrorKind::Io.
std::expected<std::string, ImportError> to_markdown(const std::filesystem::path& path);

}  // namespace folivex
