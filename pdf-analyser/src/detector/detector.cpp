#include "detector/detector.h"

#include "extractor/text_string.h"

namespace pagesift::detector {

Detection detect_pdf_type(const object::Document& document) {
  Detection d;
  d.pdf_type = PdfType::TextBased;
  d.confidence = 0.5f;
  const object::Object info = document.trailer().get("/Info");
  const auto text = [&](std::string_view key) -> std::optional<std::string> {
    const object::Object v = info.get(key);
    if (!v.is_string()) return std::nullopt;
    return decode_text_string(v.string_bytes());
  };
  if (info.is_dictionary()) {
    d.title = text("/Title");
    d.author = text("/Author");
    d.subject = text("/Subject");
    d.keywords = text("/Keywords");
    d.creator = text("/Creator");
    d.producer = text("/Producer");
    d.creation_date = text("/CreationDate");
    d.modification_date = text("/ModDate");
  }
  return d;
}

PageScan scan_page_resources(const object::Document&, object::ObjectId) { return PageScan{}; }

}  // namespace pagesift::detector
