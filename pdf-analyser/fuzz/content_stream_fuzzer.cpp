// The content-stream parser and the page interpreter over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "extractor/content_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The view copies nothing and takes its length from size, so zero bytes inside the input do not
  // end it. Both calls below read the same bytes under different options.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)pagesift::extractor::interpret_content(bytes, 1, pagesift::extractor::InterpretOptions{600});
  (void)pagesift::extractor::interpret_content(bytes, 1,
                                               pagesift::extractor::InterpretOptions::make(600, true, true));
  return 0;
}
