#pragma once
#include <optional>

#include "object/document.h"

namespace pagesift::form_bbox_repair {

// Identifiers of the stream objects of the table that are form XObjects with
// a /BBox of no width or no height, in table order.
std::vector<object::ObjectId> zero_area_forms(const object::Document& document);

// Gives each such form a box that holds any page, so that its text is not
// clipped away.
void widen_zero_area_bboxes(object::Document& document);

}  // namespace pagesift::form_bbox_repair
