// Any bytes given as the record stream of a PowerPoint 97 presentation, with
// a Current User atom pointing at its end, convert or fail with an error.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "../tests/support/cfb_writer.h"
#include "formats/ppt/ppt_reader.h"
#include "render/markdown/markdown.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // The first four bytes name the newest user edit; the rest is the stream.
  std::string user(20, '\0');
  for (int i = 0; i < 4; ++i) user[16 + i] = static_cast<char>(data[i]);
  const std::string stream(reinterpret_cast<const char*>(data + 4), size - 4);
  const std::string file = folivex::testing::build_cfb(
      {{"PowerPoint Document", stream}, {"Current User", user}, {"Pictures", stream}});
  auto doc = folivex::formats::ppt::read_ppt({reinterpret_cast<const uint8_t*>(file.data()), file.size()});
  if (doc) (void)folivex::render::markdown::render_markdown(*doc);
  return 0;
}
