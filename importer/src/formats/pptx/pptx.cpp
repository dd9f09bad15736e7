#include "formats/pptx/pptx.h"

namespace folivex::formats::pptx {

ImportResult<model::Document> read_pptx(std::span<const std::uint8_t>) {
  return std::unexpected(ImportError::unsupported("PowerPoint documents cannot be converted yet"));
}

}  // namespace folivex::formats::pptx
