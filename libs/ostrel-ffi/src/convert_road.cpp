// The conversion road, as the converter plugin and the direct builds run it.
#include "backends.h"
#include "ostrel_import_folivex/convert.h"
#include "result.h"

namespace ostrel::ffi {

ResultBuffer convert_direct(std::span<const std::uint8_t> bytes, std::string_view extension) {
  auto result = import_folivex::convert_document(bytes, extension);
  if (!result) return conversion_failure_json(result.error());
  return conversion_json(*result);
}

}  // namespace ostrel::ffi
