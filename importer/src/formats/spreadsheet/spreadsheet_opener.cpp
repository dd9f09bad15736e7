/*
 * Picks the workbook reader from the bytes themselves and hands over to it. Compound files go to
 * the xls reader, unless they hold an encrypted package, which is decrypted first and then handled
 * like a plain one. A package has its workbook part located through the root relationships or by
 * fixed names, and the first bytes of that part choose between the XML and the binary reader.
 */
#include "formats/spreadsheet/spreadsheet_opener.h"

#include <optional>
#include <string>
#include <string_view>

#include "formats/readers.h"
#include "formats/xls/xls_reader.h"
#include "formats/xlsb/xlsb_reader.h"
#include "formats/xlsx/xlsx_reader.h"
#include "package/archive.h"
#include "package/compound_file.h"
#include "package/office_crypto.h"
#include "package/relationships.h"

namespace folivex::formats::spreadsheet {

namespace arc = package::archive;
namespace rel = package::relationships;

namespace {

constexpr std::string_view kOfficeDocumentRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

// The package layer offers no index lookup, so this reads (and caches) the entry.
bool has_entry(arc::Package& pkg, std::string_view name) {
  // A read error counts as absent, so the caller moves on to its next candidate.
  auto r = arc::read_optional_part(pkg, name);
  return r && r->has_value();
}

}  // namespace

namespace {
std::expected<model::Document, ImportError> open_workbook_package(std::string_view bytes);
std::expected<model::Document, ImportError> read_workbook_package(arc::Package& pkg);
}  // namespace

ImportError unreadable_workbook_error() {
  return ImportError::malformed("not a readable workbook container");
}

std::expected<model::Document, ImportError> open_spreadsheet(std::span<const std::uint8_t> bytes) {
  if (package::cfb::has_cfb_signature(bytes)) {
    if (package::relationships::detect_ole_package(bytes)->kind() != ImportErrorKind::Encrypted)
      return xls::read_xls(bytes);
    // Only the default password is tried. The package is opened from a view of the decrypted
    // bytes, so `plain` has to live until the call returns.
    auto plain = package::crypto::decrypt_package_default_password(bytes);
    if (!plain) return std::unexpected(std::move(plain.error()));
    return open_workbook_package(*plain);
  }
  return open_workbook_package(as_chars(bytes));
}

std::expected<model::Document, ImportError> open_spreadsheet(std::span<const std::uint8_t> bytes,
                                                             arc::Package opened) {
  // This check works on the raw bytes, which is why they are still needed beside the opened
  // package.
  if (auto older = xls::older_excel_error(bytes)) return std::unexpected(std::move(*older));
  return read_workbook_package(opened);
}

namespace {

std::expected<model::Document, ImportError> open_workbook_package(std::string_view bytes) {
  const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (auto older = xls::older_excel_error(raw)) return std::unexpected(std::move(*older));
  auto opened = arc::open_package(bytes);
  if (!opened) {
    // Only the malformed kind gets the workbook wording; other kinds pass through unchanged.
    if (opened.error().kind() == ImportErrorKind::Malformed)
      return std::unexpected(unreadable_workbook_error());
    return std::unexpected(opened.error());
  }
  return read_workbook_package(*opened);
}

std::expected<model::Document, ImportError> read_workbook_package(arc::Package& pkg) {
  auto rels = rel::read_relationships(pkg, "_rels/.rels");
  if (!rels) return std::unexpected(rels.error());
  std::optional<std::string> workbook;
  if (const auto* r = rel::find_relationship_by_type(*rels, kOfficeDocumentRel)) {
    // A target that does not resolve leaves `workbook` empty, so the fixed names are tried. One
    // that resolves to an absent part gets no such second chance and ends in the unreadable error.
    if (auto resolved = rel::resolve_part_path("", r->second.target)) workbook = resolved->path;
  }
  if (!workbook) {
    if (has_entry(pkg, "xl/workbook.xml")) {
      workbook = "xl/workbook.xml";
    } else if (has_entry(pkg, "xl/workbook.bin")) {
      workbook = "xl/workbook.bin";
    } else {
      return std::unexpected(unreadable_workbook_error());
    }
  }
  auto part = arc::read_entry(pkg, *workbook);
  if (!part) return std::unexpected(part.error());
  if (!*part) return std::unexpected(unreadable_workbook_error());
  std::string_view data = ***part;
  // Shortens only this local view for the test below; the reader gets the package and path
  // instead.
  if (data.starts_with("\xEF\xBB\xBF")) data.remove_prefix(3);
  if (data.empty()) return std::unexpected(unreadable_workbook_error());
  const std::size_t first = data.find_first_not_of("\x09\x0A\x0C\x0D\x20");
  // XML text (also UTF-16 with its byte-order mark) is XLSX; anything else the binary XLSB form.
  if (first != std::string_view::npos &&
      (data[first] == '<' || data[first] == '\xFE' || data[first] == '\xFF'))
    return xlsx::read_xlsx(pkg, *workbook);
  return xlsb::read_xlsb(pkg, *workbook);
}

}  // namespace

}  // namespace folivex::formats::spreadsheet
