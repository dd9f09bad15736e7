// Any bytes as a compound file, and as the workbook stream of one, convert
// or fail with an error; nothing else.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "../tests/support/cfb_writer.h"
#include "formats/xls/xls_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)folivex::formats::xls::read_xls(std::span<const uint8_t>(data, size));
  const std::string file =
      folivex::testing::build_cfb({{"Workbook", std::string(reinterpret_cast<const char*>(data), size)}});
  (void)folivex::formats::xls::read_xls({reinterpret_cast<const uint8_t*>(file.data()), file.size()});
  return 0;
}
