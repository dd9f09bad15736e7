// Any bytes given as a PowerPoint 97 presentation convert or fail with an error, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/ppt/ppt_reader.h"
#include "render/markdown/markdown.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto doc = folivex::formats::ppt::read_ppt(std::span<const uint8_t>(data, size));
  if (doc) (void)folivex::render::markdown::render_markdown(*doc);
  return 0;
}
