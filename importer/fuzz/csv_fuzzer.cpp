// Any bytes given as CSV convert or fail with an error; nothing else. The
// conversion renders cells while reading, and must give what rendering the
// reader's document gives (refused as empty where that is blank).
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/csv/csv_reader.h"
#include "importer/importer.h"
#include "render/markdown/markdown.h"
#include "text/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  auto md = folivex::to_markdown_bytes(bytes, static_cast<uint8_t>(folivex::InputFormat::Csv));
  if (md && !md->empty() && md->back() != '\n') __builtin_trap();
  // Bytes that are no CSV text (a binary file named .csv) are refused before
  // any reading.
  if (folivex::refuse_as_csv(bytes)) {
    if (md) __builtin_trap();
    return 0;
  }
  auto doc = folivex::formats::csv::read_csv(bytes);
  auto via_model = doc ? folivex::render::markdown::render_markdown(*doc) : std::unexpected(doc.error());
  // Text that shows nothing is refused as empty, where the document renders
  // blank.
  if (!md && md.error().kind() == folivex::ImportErrorKind::Empty) {
    if (via_model && !folivex::text::is_blank(*via_model)) __builtin_trap();
    return 0;
  }
  if (md.has_value() != via_model.has_value()) __builtin_trap();
  if (md && *md != *via_model) __builtin_trap();
  return 0;
}
