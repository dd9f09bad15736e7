// Any format code compiles or is refused, and renders numbers and texts
// without failing and within the per-cell length cap.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "formats/sheets/number_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace s = folivex::formats::sheets;
  const std::string_view code(reinterpret_cast<const char*>(data), size);
  const auto f = s::parse_number_format(code);
  // A refused code leaves no format to render with, so the run ends here.
  if (!f) return 0;
  // Mixes both signed zeros, values next to a rounding step such as 0.99999999, and the extremes
  // of double, with NaN last because it fails every ordered comparison.
  static const double kValues[] = {0.0,
                                   -0.0,
                                   1.0,
                                   -1.0,
                                   0.5,
                                   2.675,
                                   1234567.891,
                                   -1234.5,
                                   1e-300,
                                   1e300,
                                   45000.75,
                                   2958465.0,
                                   60.0,
                                   0.99999999,
                                   std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::denorm_min(),
                                   std::nan("")};
  for (double v : kValues) {
    // Both settings of the flag run for each value, so one accepted code gives 17 x 2 = 34
    // renderings.
    for (bool d1904 : {false, true}) {
      // size() counts bytes, not characters; a result of exactly the cap still passes.
      if (s::format_cell_number(&*f, v, d1904).size() > s::kMaxCellTextBytes) __builtin_trap();
    }
  }
  // Text goes through its own function, so the numeric loop above doesn't cover its length.
  if (s::format_cell_text(&*f, "text").size() > s::kMaxCellTextBytes) __builtin_trap();
  return 0;
}
