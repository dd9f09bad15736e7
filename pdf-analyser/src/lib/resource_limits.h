#pragma once
// Limits that can leave a page without its text. A page that ends without
// text because of one is not sent to OCR: the analysis fails with the name of
// the limit, so that the caller learns why.
#include <cstdint>
#include <string>
#include <string_view>

namespace pagesift {

// Decoded content of a page, and of all pages and forms of one reading
// together (a stream that many pages share counted once).
inline constexpr std::string_view kContentBytesLimit = "max_content_bytes";
inline constexpr std::string_view kOperationsLimit = "max_operations";
inline constexpr std::string_view kOperandNestingLimit = "max_operand_nesting";
// Form XObjects drawn on one page, widget and annotation appearances included.
inline constexpr std::string_view kFormsLimit = "max_forms";
// Form XObjects drawn inside one another.
inline constexpr std::string_view kFormDepthLimit = "max_form_depth";
// Operations counted over all pages of one extraction: a stream that many
// pages share is work each time a page draws it.
inline constexpr std::string_view kDocumentOperationsLimit = "max_document_operations";

// The text of one object of the file, read as null past it before it is parsed.
inline constexpr std::string_view kObjectBytesLimit = "max_object_bytes";
// The values of one such object, likewise.
inline constexpr std::string_view kObjectValuesLimit = "max_object_values";

struct LimitHit {
  std::uint32_t page = 0;
  std::string_view limit;  // one of the names above
  std::string detail;
  // Only something the page draws from elsewhere (a form, a field's or an
  // annotation's appearance) was left out; the page's own content was read.
  bool part_only = false;
  // Reached over the document, not by the page alone: each reading keeps its
  // own account, so only the extractor's counts.
  bool document_wide = false;
};

}  // namespace pagesift
