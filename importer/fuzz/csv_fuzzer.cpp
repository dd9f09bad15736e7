// Any bytes given as CSV convert or fail with an error; nothing else.
#include <cstddef>
#include <cstdint>
#include <span>

#include "importer/importer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto md = folivex::to_markdown_bytes(std::span<const uint8_t>(data, size),
                                       static_cast<uint8_t>(folivex::InputFormat::Csv));
  if (md && !md->empty() && md->back() != '\n') __builtin_trap();
  return 0;
}
