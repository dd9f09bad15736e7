/*
 * Turns a document's bytes and file extension into Markdown with warnings, or into one error. The
 * extension is normalised and checked first, then empty input is refused, and only then is the
 * importer called. CSV takes a longer path: binary content is refused, the rest is transcoded to
 * UTF-8, and the decoding warnings go ahead of the importer's own. Importer errors pass through
 * map_import_error, which folds them into the adapter's smaller set of kinds.
 */
#include "ostrel_import_folivex/convert.h"

#include <algorithm>

#include "importer/error.h"
#include "importer/importer.h"
#include "ostrel_import_folivex/encoding.h"

namespace ostrel::import_folivex {
namespace {

std::expected<ConversionOutput, ConversionError> import_bytes(std::span<const std::uint8_t> bytes,
                                                              std::uint8_t format,
                                                              std::vector<std::string> warnings) {
  auto converted = folivex::to_markdown_with_warnings(bytes, format);
  // Warnings gathered before the call are dropped on failure, since the error has no field for
  // them.
  if (!converted) return std::unexpected(map_import_error(converted.error()));
  for (std::string& w : converted->warnings) warnings.push_back(std::move(w));
  return ConversionOutput{std::move(converted->markdown), std::move(warnings)};
}

}  // namespace

std::string normalise_extension(std::string_view extension) {
  const std::size_t first = extension.find_first_not_of('.');
  // With dots alone there is no first character to keep, and substr would throw on npos, so the
  // empty view is chosen. For "..DOCX" the index is 2 and "DOCX" remains.
  std::string out(first == std::string_view::npos ? std::string_view{} : extension.substr(first));
  for (char& c : out) {
    // The explicit range does not depend on the locale and leaves the bytes of multi-byte
    // characters alone.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool is_accepted_extension(std::string_view normalised) {
  const auto table = folivex::supported_extensions();
  return std::any_of(table.begin(), table.end(),
                     [normalised](const folivex::ExtensionFormat& x) { return x.extension == normalised; });
}

std::expected<ConversionOutput, ConversionError> convert_document(std::span<const std::uint8_t> bytes,
                                                                  std::string_view extension) {
  std::string normalised = normalise_extension(extension);
  if (!is_accepted_extension(normalised)) {
    return std::unexpected(ConversionError{ConversionErrorKind::UnsupportedFormat, std::move(normalised)});
  }
  if (bytes.empty())
    return std::unexpected(ConversionError{ConversionErrorKind::InvalidDocument, "input is empty"});
  const std::uint8_t format = folivex::format_from_extension(normalised);
  if (format != static_cast<std::uint8_t>(folivex::InputFormat::Csv)) return import_bytes(bytes, format, {});

  // Transcoding would hide what binary bytes are, so they are refused first.
  if (auto refused = folivex::refuse_as_csv(bytes)) return std::unexpected(map_import_error(*refused));
  // The transcoded text lives only for the importer call.
  encoding::TranscodedCsv csv = encoding::transcode_csv(bytes);
  // A byte-order mark alone is a text with nothing in it.
  if (csv.text.empty())
    return std::unexpected(ConversionError{ConversionErrorKind::InvalidDocument, "input is empty"});
  // This view borrows the storage of csv.text, so csv must stay alive and unchanged until
  // import_bytes returns.
  const std::span<const std::uint8_t> text(reinterpret_cast<const std::uint8_t*>(csv.text.data()),
                                           csv.text.size());
  return import_bytes(text, format, encoding::csv_warnings(csv));
}

ConversionError map_import_error(const folivex::ImportError& error) {
  using folivex::ImportErrorKind;
  switch (error.kind()) {
    case ImportErrorKind::NeedsOcr:
      return {ConversionErrorKind::NeedsOcr, {}};
    case ImportErrorKind::Encrypted:
      return {ConversionErrorKind::Encrypted, {}};
    case ImportErrorKind::ResourceLimit: {
      // The user is told which limit was hit.
      const auto* limit = error.get_if<folivex::import_error::ResourceLimit>();
      if (limit == nullptr) return {ConversionErrorKind::ResourceLimit, {}};
      // A limit "max_entry_count" with the detail "too many" gives "max_entry_count (too many)";
      // without a detail the name stands alone.
      std::string detail(limit->limit);
      if (!limit->detail.empty()) detail += " (" + limit->detail + ")";
      return {ConversionErrorKind::ResourceLimit, std::move(detail)};
    }
    case ImportErrorKind::Unsupported:
    case ImportErrorKind::Malformed:
    case ImportErrorKind::MissingPart:
      // The three kinds become one here, so a caller can tell them apart only by the text.
      return {ConversionErrorKind::InvalidDocument, folivex::describe_error(error)};
    case ImportErrorKind::Empty: {
      // Said as an empty input is, with the damage when there is one.
      const auto* empty = error.get_if<folivex::import_error::Empty>();
      std::string detail = "input is empty";
      if (empty != nullptr && !empty->detail.empty()) detail += ": " + empty->detail;
      return {ConversionErrorKind::InvalidDocument, std::move(detail)};
    }
    case ImportErrorKind::Io:
      // Io leaves the switch for the return below, which also takes in a kind that has no case.
      break;
  }
  return {ConversionErrorKind::ConversionFailed, folivex::describe_error(error)};
}

}  // namespace ostrel::import_folivex
