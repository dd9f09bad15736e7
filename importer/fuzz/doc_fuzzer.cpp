// Any bytes given as a Word 97 document convert or fail with an error, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/doc/doc_reader.h"
#include "render/markdown/markdown.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto doc = folivex::formats::doc::read_doc(std::span<const uint8_t>(data, size));
  if (doc) (void)folivex::render::markdown::render_markdown(*doc);
  return 0;
}
