#pragma once
// Page boxes and the XObjects a resource dictionary names.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "object/document.h"

namespace pagesift::extractor {

struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
using PageBox = std::optional<Box>;

// One box entry ("/MediaBox" or "/CropBox"), inherited through at most 32
// dictionaries of the page tree.
PageBox inherited_page_box(const object::Object& page, std::string_view key);
// The media box cut down to the crop box.
PageBox page_box(const object::Object& page);

struct XObjectEntry {
  bool form = false;
  object::ObjectId id;
};
using XObjectMap = std::map<std::string, XObjectEntry>;

void collect_xobjects(const object::Object& resources, XObjectMap& into);

}  // namespace pagesift::extractor
