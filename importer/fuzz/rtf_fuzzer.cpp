// Any bytes given as RTF convert or fail with an error, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/rtf/rtf_reader.h"
#include "render/markdown/markdown.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto doc = folivex::formats::rtf::read_rtf(std::span<const uint8_t>(data, size));
  if (doc) (void)folivex::render::markdown::render_markdown(*doc);
  return 0;
}
