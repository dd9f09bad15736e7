/*
 * Decodes CSV bytes of unknown encoding to UTF-8 and words the warnings about it. transcode_csv
 * records the label and the replacement count beside the text, and csv_warnings later builds its
 * messages from that result alone.
 */
#include <fmt/format.h>

#include "ostrel_import_folivex/encoding.h"

namespace ostrel::import_folivex::encoding {

TranscodedCsv transcode_csv(std::span<const std::uint8_t> bytes) {
  TranscodedCsv out;
  // A marked file stays UTF-8 even when damaged: bad bytes become U+FFFD instead of sending it to
  // Windows-1252. The mark is cut off so that it does not end up in the first field.
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    DecodedText decoded = decode_utf8_lossy(bytes.subspan(3));
    out.text = std::move(decoded.text);
    out.replacements = decoded.replacements;
  } else if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    DecodedText decoded = decode_utf16(bytes.subspan(2), false);
    out.text = std::move(decoded.text);
    out.replacements = decoded.replacements;
    out.label = "UTF-16 LE";
  } else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    DecodedText decoded = decode_utf16(bytes.subspan(2), true);
    out.text = std::move(decoded.text);
    out.replacements = decoded.replacements;
    out.label = "UTF-16 BE";
  } else if (is_valid_utf8(bytes)) {
    out.text.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  } else {
    // This fallback accepts any byte, so replacements stays zero. A single invalid sequence moves
    // the whole file here.
    out.text = decode_windows_1252(bytes);
    out.label = "Windows-1252";
  }
  return out;
}

std::vector<std::string> csv_warnings(const TranscodedCsv& csv) {
  std::vector<std::string> warnings;
  if (csv.label)
    warnings.push_back(fmt::format("CSV was decoded as {}; verify non-ASCII content", *csv.label));
  if (csv.replacements > 0) {
    warnings.push_back(fmt::format(
        "CSV decode produced {} replacement characters (U+FFFD) in {} characters; verify non-ASCII content",
        csv.replacements, count_characters(csv.text)));
  }
  return warnings;
}

}  // namespace ostrel::import_folivex::encoding
