#include "formats/xlsb/xlsb_reader.h"

namespace folivex::formats::xlsb {

ImportResult<model::Document> read_xlsb(package::archive::Package&, std::string_view) {
  return std::unexpected(ImportError::unsupported("Excel binary documents cannot be converted yet"));
}

}  // namespace folivex::formats::xlsb
