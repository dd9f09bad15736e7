// Any bytes given as an OpenDocument file convert or fail with an error;
// nothing else. The zip layer is fuzzed on its own, so this target wraps
// the input as content.xml of a package to reach the converters.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "../tests/support/zip_builder.h"
#include "importer/importer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  const std::string zip = folivex::testing::make_zip({{"content.xml", content}, {"styles.xml", content}});
  for (auto f : {folivex::InputFormat::Odt, folivex::InputFormat::Ods}) {
    auto md = folivex::to_markdown_bytes(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(zip.data()), zip.size()),
        static_cast<uint8_t>(f));
    if (md && !md->empty() && md->back() != '\n') __builtin_trap();
  }
  return 0;
}
