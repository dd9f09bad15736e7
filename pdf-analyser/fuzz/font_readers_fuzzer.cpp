// The font stage's readers over arbitrary bytes: ToUnicode and CID CMaps, the
// binary CMap reader, Type 1 cleartext and embedded TrueType programs. No
// crash, no hang, bounded memory.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fonts/internal.h"
#include "fonts/program_maps.h"
#include "tounicode/cmap.h"
#include "tounicode/predefined.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the reader, so one corpus covers all of them.
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 5) {
    case 0:
      if (auto m = pagesift::tounicode::parse_tounicode_cmap(bytes)) {
        for (std::uint32_t c = 0; c < 256; ++c) (void)m->lookup(static_cast<std::uint16_t>(c));
      }
      break;
    case 1:
      (void)pagesift::tounicode::parse_cid_cmap_text(bytes);
      break;
    case 2:
      (void)pagesift::tounicode::read_bcmap_unicode(bytes);
      break;
    case 3:
      (void)pagesift::fonts::parse_type1_encoding(bytes);
      break;
    default:
      (void)pagesift::fonts::simple_font_program_map(bytes);
      (void)pagesift::fonts::map_from_truetype_program(bytes);
      (void)pagesift::fonts::map_from_mac_glyph_order(bytes);
      break;
  }
  return 0;
}
