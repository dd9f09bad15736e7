// Any bytes split into the WordDocument, 1Table and Data streams of a Word 97
// document convert or fail with an error, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "../tests/support/cfb_writer.h"
#include "formats/doc/doc_reader.h"
#include "render/markdown/markdown.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // Two u16 lengths cut the rest into the three streams.
  const std::size_t rest = size - 4;
  const std::size_t a = std::min<std::size_t>(data[0] | (data[1] << 8), rest);
  const std::size_t b = std::min<std::size_t>(data[2] | (data[3] << 8), rest - a);
  const char* p = reinterpret_cast<const char*>(data + 4);
  std::string word(p, a);
  // A valid magic and version keep the input past the first checks.
  if (word.size() >= 4) {
    word[0] = static_cast<char>(0xEC);
    word[1] = static_cast<char>(0xA5);
    word[2] = static_cast<char>(0xC1);
    word[3] = 0;
  }
  const std::string file = folivex::testing::build_cfb({{"WordDocument", word},
                                                        {"1Table", std::string(p + a, b)},
                                                        {"Data", std::string(p + a + b, rest - a - b)}});
  auto doc = folivex::formats::doc::read_doc({reinterpret_cast<const uint8_t*>(file.data()), file.size()});
  if (doc) (void)folivex::render::markdown::render_markdown(*doc);
  return 0;
}
