// Type detection over arbitrary bytes: every page examined, no crash, no hang,
// bounded memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "detector/detector.h"
#include "xref_repair/repair.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The loader takes shared ownership of a string, so the fuzzer's buffer is copied first.
  auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
  auto doc = pagesift::xref_repair::load_once(bytes, std::nullopt, true);
  // Input that does not load ends here; 0 still lets libFuzzer keep it in the corpus.
  if (!doc) return 0;
  const auto pages = static_cast<std::uint32_t>(doc->pages().size());
  pagesift::detector::DetectorOptions options;
  options.scan.value = pagesift::DetectionScan::Exhaustive{};
  (void)pagesift::detector::detect_pdf_type(*doc, pages, options);
  // The second pass reuses the loaded document and changes only the scan, so both strategies meet
  // each input.
  options.scan.value = pagesift::DetectionScan::Sample{3};
  (void)pagesift::detector::detect_pdf_type(*doc, pages, options);
  return 0;
}
