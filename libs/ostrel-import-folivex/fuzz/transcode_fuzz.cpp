// Any bytes must transcode to valid UTF-8 without faults.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ostrel_import_folivex/encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace enc = ostrel::import_folivex::encoding;
  const std::span<const std::uint8_t> input(data, size);
  const enc::TranscodedCsv csv = enc::transcode_csv(input);
  const auto* text = reinterpret_cast<const std::uint8_t*>(csv.text.data());
  // Aborting is how a broken property reaches the fuzzer, which treats it as a crash.
  if (!enc::is_valid_utf8({text, csv.text.size()})) std::abort();
  // The worst case is one U+FFFD for each input byte, and U+FFFD takes three bytes in UTF-8.
  if (enc::decode_utf8_lossy(input).text.size() > 3 * size) std::abort();
  (void)enc::csv_warnings(csv);
  return 0;
}
