#pragma once
// The conversion adapter: extension check, CSV transcoding, the importer call
// and the mapping of its errors.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folivex {
class ImportError;
}

namespace ostrel::import_folivex {

struct ConversionOutput {
  std::string markdown;
  std::vector<std::string> warnings;
};

enum class ConversionErrorKind : std::uint8_t {
  NeedsOcr,
  Encrypted,
  ResourceLimit,
  UnsupportedFormat,  // detail: the normalised extension
  InvalidDocument,    // detail: what is wrong
  ConversionFailed,   // detail: what failed
};

struct ConversionError {
  ConversionErrorKind kind;
  std::string detail;  // empty for the first three kinds
  friend bool operator==(const ConversionError&, const ConversionError&) = default;
};

// Leading dots removed, ASCII letters lower-cased, other bytes kept.
std::string normalise_extension(std::string_view extension);

// The importer's supported extensions, after normalisation.
bool is_accepted_extension(std::string_view normalised);

std::expected<ConversionOutput, ConversionError> convert_document(std::span<const std::uint8_t> bytes,
                                                                  std::string_view extension);

ConversionError map_import_error(const folivex::ImportError& error);

}  // namespace ostrel::import_folivex
