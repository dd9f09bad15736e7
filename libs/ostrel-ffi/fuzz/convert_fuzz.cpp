// The conversion export must answer any bytes and extension with one
// well-formed document and never fault. The first byte picks the extension.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ostrel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::string_view kExtensions[] = {"csv", "docx", "xlsx", "odt",
                                                     "rtf", "epub", "pdf",  "txt"};
  if (size == 0) return 0;
  const std::string_view ext = kExtensions[data[0] % std::size(kExtensions)];
  const ResultBuffer out = ostrel_convert_to_markdown(data + 1, static_cast<std::intptr_t>(size - 1),
                                                      reinterpret_cast<const std::uint8_t*>(ext.data()),
                                                      static_cast<std::intptr_t>(ext.size()));
  if (out.data == nullptr || out.len < 2 || out.data[0] != '{' || out.data[out.len - 1] != '}') std::abort();
  ostrel_buffer_free(out.data, out.len);
  return 0;
}
