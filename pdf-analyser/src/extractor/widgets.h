#pragma once
// The normal appearances of a page's form widgets, drawn as part of the page
// so that field values stand where the form shows them.
#include <string>
#include <vector>

#include "extractor/xobjects.h"
#include "object/document.h"

namespace pagesift::extractor {

struct WidgetAppearances {
  std::string content;          // operators that paint each appearance at its rectangle
  XObjectMap xobjects;          // the appearance forms under the names `content` uses
  std::vector<Box> rectangles;  // the widgets' rectangles, as in the annotations
};

// `taken` holds the names the page's resources already use.
WidgetAppearances widget_appearances(const object::Object& page, const XObjectMap& taken);

}  // namespace pagesift::extractor
