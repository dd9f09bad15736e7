/*
 * Finds form XObjects whose /BBox has no area and replaces that box with a huge one, because a
 * form's content is clipped to its /BBox. The search only reads; the rewrite runs it first, then
 * edits the streams it listed.
 */
#include "form_bbox_repair/widen.h"

#include <fmt/format.h>
#include <array>

#include "base/log.h"

namespace pagesift::form_bbox_repair {
namespace {

bool is_form(const object::Object& subtype) { return subtype.is_name() && subtype.name() == "/Form"; }

// Compares exactly, without tolerance: [10 20 10 50] counts because both x values are 10, while
// the reversed [50 0 10 20] does not. A wrong length or non-numeric entry gives false, leaving
// that box untouched.
bool zero_area(const object::Object& bbox) {
  if (!bbox.is_array() || bbox.array_size() != 4) return false;
  std::array<double, 4> v{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto n = bbox.array_item(i).number_value();
    if (!n) return false;
    v[i] = *n;
  }
  return v[2] == v[0] || v[3] == v[1];
}

}  // namespace

std::vector<object::ObjectId> zero_area_forms(const object::Document& document) {
  std::vector<object::ObjectId> out;
  for (const object::ObjectId id : document.stream_candidates("/BBox")) {
    const object::Object obj = document.object(id);
    if (!obj.is_stream()) continue;
    if (!is_form(obj.get("/Subtype"))) continue;
    if (zero_area(obj.get("/BBox"))) out.push_back(id);
  }
  return out;
}

void widen_zero_area_bboxes(object::Document& document) {
  // The list is complete before the first edit, so the search never meets a box already widened.
  const auto ids = zero_area_forms(document);
  if (ids.empty()) return;
  static const std::vector<std::int64_t> kWide = {-1000000, -1000000, 1000000, 1000000};
  for (const auto& id : ids) {
    object::Object obj = document.object(id);
    if (obj.is_stream()) obj.set("/BBox", object::Object::integer_array(kWide));
  }
  if (ostrel::base::log_enabled()) {
    ostrel::base::log(ostrel::base::LogLevel::Debug, "pagesift::form_bbox_repair",
                      fmt::format("widened the zero-area BBox of {} form XObject(s)", ids.size()));
  }
}

}  // namespace pagesift::form_bbox_repair
