#include "formats/xls/xls_reader.h"

namespace folivex::formats::xls {

ImportResult<model::Document> read_xls(std::span<const std::uint8_t>) {
  return std::unexpected(ImportError::unsupported("Excel 97-2003 documents cannot be converted yet"));
}

}  // namespace folivex::formats::xls
