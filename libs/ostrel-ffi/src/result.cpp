/*
 * Builds the result documents and checks the raw pointer and length pairs that the exports
 * receive. Failures and conversions are both assembled as JsonObject values and pass through
 * json_to_buffer, which copies the text into malloc memory that the receiver releases with
 * ostrel_buffer_free. The checks yield either a view that borrows the input or a finished failure
 * buffer, which the export hands straight back.
 */
#include "result.h"

#include <cstdlib>
#include <cstring>

#include "base/utf8.h"

namespace ostrel::ffi {

using import_folivex::ConversionError;
using import_folivex::ConversionErrorKind;

// Taken by value so the tree can be dropped here, once the text exists and before the second copy
// is allocated.
ResultBuffer json_to_buffer(JsonValue document) {
  const std::string text = write_json(document);
  // A preview's page is held at most twice at once, never three times.
  document.data = false;
  // Documents are never empty; malloc(0) is never asked for.
  auto* data = static_cast<std::uint8_t*>(std::malloc(text.size()));
  // No failure document can be returned at this point, since failure_json needs a buffer from this
  // same function.
  if (data == nullptr) std::abort();
  std::memcpy(data, text.data(), text.size());
  return ResultBuffer{data, static_cast<std::intptr_t>(text.size())};
}

// The order of the set calls does not matter: members are sorted by key, so the text reads code,
// message, ok.
ResultBuffer failure_json(std::string_view code, std::string_view message) {
  JsonObject doc;
  doc.set("ok", false).set("code", std::string(code)).set("message", std::string(message));
  return json_to_buffer(std::move(doc));
}

std::expected<std::span<const std::uint8_t>, ResultBuffer> check_input_range(const std::uint8_t* data,
                                                                             std::intptr_t len) {
  if (data == nullptr) {
    // Null with length 0 is a valid empty input, while null with length 5 is refused.
    if (len != 0) return std::unexpected(failure_json("invalid_argument", "null data with non-zero length"));
    return std::span<const std::uint8_t>{};
  }
  // The sign is tested before the cast below, which would turn -1 into the largest size_t.
  if (len < 0) return std::unexpected(failure_json("invalid_argument", "input length is too large"));
  return std::span<const std::uint8_t>(data, static_cast<std::size_t>(len));
}

std::expected<std::string_view, ResultBuffer> check_input_text(const std::uint8_t* data, std::intptr_t len,
                                                               std::string_view name) {
  auto range = check_input_range(data, len);
  // The failure buffer is passed on, not rebuilt, so there is still just one allocation to
  // release.
  if (!range) return std::unexpected(range.error());
  if (!base::is_valid_utf8(std::string_view(reinterpret_cast<const char*>(range->data()), range->size()))) {
    return std::unexpected(failure_json("invalid_utf8", std::string(name) + " is not valid UTF-8"));
  }
  // The view points into the caller's bytes and has no terminator to rely on.
  return std::string_view(reinterpret_cast<const char*>(range->data()), range->size());
}

// There is no default label, so compilers that check enum switches can point out a new kind.
// ConversionFailed and values outside the enum reach the last return.
std::string_view conversion_error_code(ConversionErrorKind kind) {
  switch (kind) {
    case ConversionErrorKind::NeedsOcr:
      return "needs_ocr";
    case ConversionErrorKind::Encrypted:
      return "encrypted";
    case ConversionErrorKind::ResourceLimit:
      return "resource_limit";
    case ConversionErrorKind::UnsupportedFormat:
      return "unsupported_format";
    case ConversionErrorKind::InvalidDocument:
      return "invalid_document";
    case ConversionErrorKind::ConversionFailed:
      break;
  }
  return "conversion_failed";
}

// The OCR and encryption messages ignore the detail, and a resource limit drops the colon when the
// detail is empty. The other kinds append it as it is, so an empty extension gives a message
// ending in "extension: ".
std::string conversion_error_message(const ConversionError& error) {
  switch (error.kind) {
    case ConversionErrorKind::NeedsOcr:
      return "the document requires OCR";
    case ConversionErrorKind::Encrypted:
      return "the document is encrypted or password-protected";
    case ConversionErrorKind::ResourceLimit:
      if (error.detail.empty()) return "the document exceeded a resource limit";
      return "the document exceeded a resource limit: " + error.detail;
    case ConversionErrorKind::UnsupportedFormat:
      return "unsupported document extension: " + error.detail;
    case ConversionErrorKind::InvalidDocument:
      return "invalid document: " + error.detail;
    case ConversionErrorKind::ConversionFailed:
      break;
  }
  return "document conversion failed: " + error.detail;
}

ResultBuffer conversion_failure_json(const ConversionError& error) {
  return failure_json(conversion_error_code(error.kind), conversion_error_message(error));
}

// The warnings member is written even when there are none, as an empty array, so readers can rely
// on the key.
ResultBuffer conversion_json(const import_folivex::ConversionOutput& output) {
  JsonArray warnings;
  warnings.reserve(output.warnings.size());
  for (const std::string& message : output.warnings) {
    JsonObject warning;
    warning.set("message", message);
    warnings.emplace_back(std::move(warning));
  }
  JsonObject doc;
  doc.set("markdown", output.markdown).set("ok", true).set("warnings", std::move(warnings));
  return json_to_buffer(std::move(doc));
}

}  // namespace ostrel::ffi
