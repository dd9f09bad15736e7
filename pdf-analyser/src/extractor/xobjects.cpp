/*
 * Works out the visible rectangle of a page and indexes the form and image streams that its
 * resources name. page_box looks up the two box entries separately, each climbing /Parent until a
 * usable rectangle turns up, and then intersects them. collect_xobjects is independent of that: it
 * adds to a map the caller owns, so repeated calls accumulate and a later entry replaces an
 * earlier one of the same name.
 */
#include "extractor/xobjects.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "extractor/text_string.h"

namespace pagesift::extractor {

PageBox inherited_page_box(const object::Object& page, std::string_view key) {
  object::Object node = page;
  for (int visited = 0; visited < 32; ++visited) {
    if (!node.is_dictionary()) return std::nullopt;
    const object::Object v = node.get(key);
    if (v.is_array()) {
      std::vector<float> nums;
      const std::size_t n = std::min<std::size_t>(v.array_size(), 64);
      for (std::size_t i = 0; i < n && nums.size() < 4; ++i) {
        // Items that are not numbers are passed over, so [0 null 0 612 792] still reads as 0, 0,
        // 612, 792.
        if (const auto x = v.array_item(i).number_value()) nums.push_back(static_cast<float>(*x));
      }
      if (nums.size() >= 4 &&
          std::all_of(nums.begin(), nums.end(), [](float x) { return std::isfinite(x); })) {
        const Box b{std::min(nums[0], nums[2]), std::min(nums[1], nums[3]), std::max(nums[0], nums[2]),
                    std::max(nums[1], nums[3])};
        // An empty or unusable box does not end the search; the parent is tried next.
        if (b.x0 < b.x1 && b.y0 < b.y1) return b;
      }
    }
    const object::Object parent = node.get("/Parent");
    if (!parent.reference()) return std::nullopt;
    node = parent;
  }
  return std::nullopt;
}

namespace {
std::optional<Box> intersect(const Box& a, const Box& b) {
  const Box r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  if (r.x0 < r.x1 && r.y0 < r.y1) return r;
  return std::nullopt;
}
}  // namespace

PageBox page_box(const object::Object& page) {
  const PageBox media = inherited_page_box(page, "/MediaBox");
  const PageBox crop = inherited_page_box(page, "/CropBox");
  if (media && crop) return intersect(*media, *crop).value_or(*media);
  if (media) return media;
  if (crop) {
    const Box letter{0, 0, 612, 792};
    return intersect(*crop, letter).value_or(letter);
  }
  return std::nullopt;
}

void collect_xobjects(const object::Object& resources, XObjectMap& into) {
  const object::Object dict = resources.get("/XObject");
  if (!dict.is_dictionary()) return;
  for (const auto& key : dict.keys()) {
    const object::Object v = dict.get(key);
    const auto id = v.reference();
    // Entries are stored by object id, so a stream without a reference cannot be recorded.
    if (!id || !v.is_stream()) continue;
    const std::string subtype = v.get("/Subtype").name();
    if (subtype != "/Form" && subtype != "/Image") continue;
    into[lossy_utf8(key.substr(1))] = XObjectEntry{subtype == "/Form", *id};
  }
}

}  // namespace pagesift::extractor
