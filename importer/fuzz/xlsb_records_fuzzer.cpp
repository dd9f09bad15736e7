// Any bytes as an XLSB part (shared strings, styles, a worksheet) convert or
// fail with an error; nothing else.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "../tests/support/zip_builder.h"
#include "formats/xlsb/xlsb_reader.h"
#include "importer/importer.h"

namespace {

// Both prefixes lack a final slash: kRel gets "/officeDocument" or "/worksheet" appended below,
// while kRels is used whole as the XML namespace.
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kRels = "http://schemas.openxmlformats.org/package/2006/relationships";

// The explicit length 22 is needed because the payload contains NULs, which would otherwise end
// the string at its first byte. The literal is split before "1" since "\0" followed directly by
// "1" would be read as the single octal escape \01.
std::string workbook_bin() {
  // BrtBundleSh: visible, tab 1, relationship "s1", name "S".
  std::string p(
      "\0\0\0\0\1\0\0\0\2\0\0\0s\0"
      "1\0\1\0\0\0S\0",
      22);
  // The payload length is written as one byte, which is enough for 22; a longer payload may need a
  // wider length field.
  return std::string("\x9C\x01", 2) + static_cast<char>(p.size()) + p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  (void)folivex::formats::xlsb::read_xlsb_shared_strings(bytes);
  (void)folivex::formats::xlsb::read_xlsb_styles(bytes);
  const std::string part(reinterpret_cast<const char*>(data), size);
  // The package links must agree: the root relationship leads to workbook.bin, and the id "s1" in
  // its sheet record must match the relationship that targets sheet1.bin.
  const std::string zip = folivex::testing::build_zip({
      {"_rels/.rels", "<Relationships xmlns=\"" + kRels + "\"><Relationship Id=\"r\" Type=\"" + kRel +
                          "/officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>"},
      {"xl/workbook.bin", workbook_bin()},
      {"xl/_rels/workbook.bin.rels", "<Relationships xmlns=\"" + kRels +
                                         "\"><Relationship Id=\"s1\" Type=\"" + kRel +
                                         "/worksheet\" Target=\"worksheets/sheet1.bin\"/></Relationships>"},
      {"xl/worksheets/sheet1.bin", part},
      {"xl/sharedStrings.bin", part},
  });
  auto md = folivex::to_markdown_bytes({reinterpret_cast<const uint8_t*>(zip.data()), zip.size()},
                                       static_cast<uint8_t>(folivex::InputFormat::Spreadsheet));
  if (md && !md->empty() && md->back() != '\n') __builtin_trap();
  return 0;
}
