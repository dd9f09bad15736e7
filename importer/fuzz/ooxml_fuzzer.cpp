// Converts arbitrary bytes as a Word document and as a presentation, then
// renders what comes back. The first byte picks the reader so that one
// corpus serves both.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/docx/docx.h"
#include "formats/pptx/pptx.h"
#include "render/markdown/markdown.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  auto doc =
      (data[0] & 1) ? folivex::formats::pptx::read_pptx(bytes) : folivex::formats::docx::read_docx(bytes);
  if (doc) (void)folivex::render::markdown::render_markdown(*doc);
  return 0;
}
