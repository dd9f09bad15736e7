#include "extractor/extractor.h"

namespace pagesift::extractor {

Extraction extract_text_items(const object::Document&, const FontTable&, const PageFilter&, ExtractSwitches,
                              const std::set<std::uint32_t>*) {
  return Extraction{};
}

}  // namespace pagesift::extractor
