#pragma once
#include "lib/services.h"

namespace pagesift::detector {

// Stand-in until type detection is built: every document is TextBased and no
// page is listed for OCR; the information dictionary is read for real.
Detection detect_pdf_type(const object::Document& document);
PageScan scan_page_resources(const object::Document& document, object::ObjectId page);

}  // namespace pagesift::detector
