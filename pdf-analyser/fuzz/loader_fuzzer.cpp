// Loader and pipeline over arbitrary bytes: no crash, no hang, bounded memory.
#include <cstddef>
#include <cstdint>
#include <span>

#include "pagesift/analyser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto whole = pagesift::process_pdf(bytes);
  if (whole && !whole->pages_needing_ocr.empty()) {
    std::vector<std::uint32_t> indices;
    for (std::uint32_t page : whole->pages_needing_ocr) indices.push_back(page - 1);
    (void)pagesift::process_pdf_pages(bytes, std::move(indices));
  }
  return 0;
}
