/*
 * Maps each input format to the function that turns its bytes into a document, and words the
 * errors for input that yields none. The usual path is a lookup in a constant table, then a call
 * through the pointer found. For the three Office Open XML formats a second path hands over an
 * archive the caller has already opened; it requires bytes that are no compound file, which the
 * container check can establish beforehand. Nothing is kept between calls.
 */
#include "formats/readers.h"

#include <string>
#include <utility>
#include <vector>

#include "formats/csv/csv_reader.h"
#include "formats/doc/doc_reader.h"
#include "formats/docx/docx.h"
#include "formats/epub/epub_reader.h"
#include "formats/odf/odf_opener.h"
#include "formats/ppt/ppt_reader.h"
#include "formats/pptx/pptx.h"
#include "formats/rtf/rtf_reader.h"
#include "formats/spreadsheet/spreadsheet_opener.h"
#include "package/relationships.h"

namespace folivex::formats {

namespace {

ReadResult read_csv(std::span<const std::uint8_t> bytes) { return csv::read_csv(bytes); }

// Fails whatever the bytes are. Having a row for PDF keeps the lookup from returning null for that
// format.
ReadResult refuse_pdf(std::span<const std::uint8_t>) {
  return std::unexpected(
      ImportError::unsupported("PDF converts directly to Markdown; use to_markdown or to_markdown_bytes"));
}

// The legacy readers under the table's signature.
ReadResult read_rtf(std::span<const std::uint8_t> bytes) { return rtf::read_rtf(bytes); }
ReadResult read_word_97(std::span<const std::uint8_t> bytes) { return doc::read_doc(bytes); }
ReadResult read_ppt(std::span<const std::uint8_t> bytes) { return ppt::read_ppt(bytes); }

// A .doc file is often RTF text under another name.
ReadResult read_doc(std::span<const std::uint8_t> bytes) {
  // Only the very first bytes count: RTF preceded by a blank goes to the Word reader. Input
  // shorter than the prefix, even empty, simply does not match.
  if (as_chars(bytes).starts_with("{\\rtf")) return read_rtf(bytes);
  return read_word_97(bytes);
}

// Rows are found by value, so their order is free. The casts pick the overload taking a byte span
// where a reader has several, as read_pptx does.
constexpr ReaderRow kReaders[] = {
    {InputFormat::Doc, read_doc},
    {InputFormat::Docx, static_cast<Reader>(docx::read_docx)},
    {InputFormat::Odt, odf::open_odf},
    {InputFormat::Pdf, refuse_pdf},
    {InputFormat::Ppt, read_ppt},
    {InputFormat::Pptx, static_cast<Reader>(pptx::read_pptx)},
    {InputFormat::Rtf, read_rtf},
    {InputFormat::Epub, epub::read_epub},
    {InputFormat::Spreadsheet, static_cast<Reader>(spreadsheet::open_spreadsheet)},
    {InputFormat::Ods, odf::open_odf},
    {InputFormat::Odp, odf::open_odf},
    {InputFormat::Csv, read_csv},
};

}  // namespace

// A format without a row gives null, and read_opened_package calls the result unchecked, so a new
// format needs its row first.
Reader reader_for(InputFormat format) {
  for (const ReaderRow& row : kReaders) {
    if (row.format == format) return row.read;
  }
  return nullptr;
}

ReadResult read_opened_package(InputFormat format, std::span<const std::uint8_t> bytes,
                               package::archive::Package opened) {
  switch (format) {
    case InputFormat::Docx:
      return docx::read_docx(std::move(opened));
    case InputFormat::Pptx:
      return pptx::read_pptx(std::move(opened));
    case InputFormat::Spreadsheet:
      return spreadsheet::open_spreadsheet(bytes, std::move(opened));
    default:
      // Other formats are read from `bytes`, and `opened` is dropped unused.
      return reader_for(format)(bytes);
  }
}

std::optional<ImportError> check_container(InputFormat format, std::span<const std::uint8_t> bytes) {
  if (format != InputFormat::Docx && format != InputFormat::Pptx && format != InputFormat::Spreadsheet) {
    return std::nullopt;
  }
  auto ole = package::relationships::detect_ole_package(bytes);
  // A workbook in a compound file is a legacy workbook or an encrypted
  // package, which the spreadsheet opener tries with Excel's default password.
  if (ole && format == InputFormat::Spreadsheet) return std::nullopt;
  return ole;
}

// With all three flags set the list reads "page headers and footers, text boxes and comments": the
// last part is joined by " and ", earlier ones by a comma.
ImportError empty_body(const UnconvertedText& where) {
  std::vector<std::string_view> parts;
  if (where.furniture) parts.push_back("page headers and footers");
  if (where.text_boxes) parts.push_back("text boxes");
  if (where.comments) parts.push_back("comments");
  if (parts.empty()) return ImportError::empty();
  std::string list;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) list += i + 1 == parts.size() ? " and " : ", ";
    list += parts[i];
  }
  return ImportError::empty("its body holds no text; the text in its " + list + " is not converted");
}

// The switch has no default, so a compiler can warn when a new format lacks a name. The views
// point to literals and never dangle.
std::string_view kind_name(InputFormat format) {
  switch (format) {
    case InputFormat::Doc:
      return "a Word 97-2003 document";
    case InputFormat::Docx:
      return "a Word document (DOCX)";
    case InputFormat::Odt:
      return "an OpenDocument text";
    case InputFormat::Pdf:
      return "a PDF document";
    case InputFormat::Ppt:
      return "a PowerPoint 97-2003 presentation";
    case InputFormat::Pptx:
      return "a PowerPoint presentation (PPTX)";
    case InputFormat::Rtf:
      return "an RTF document";
    case InputFormat::Epub:
      return "an EPUB book";
    case InputFormat::Spreadsheet:
      return "an Excel workbook";
    case InputFormat::Ods:
      return "an OpenDocument spreadsheet";
    case InputFormat::Odp:
      return "an OpenDocument presentation";
    case InputFormat::Csv:
      break;
  }
  return "CSV text";
}

// `what` goes right before " documents", so pass a bare name: "EPUB" gives "EPUB documents cannot
// be converted yet".
ImportError no_reader(std::string_view what) {
  return ImportError::unsupported(std::string(what) + " documents cannot be converted yet");
}

}  // namespace folivex::formats
