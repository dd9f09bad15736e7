// Filled-in form fields as text items, and the page of each annotation.
#include "extractor/text_string.h"
#include "fonts/internal.h"

namespace pagesift::fonts {
namespace {

// Passing either limit ends the whole walk, not just one branch, and items already gathered stay
// in `out`. A field at depth 100 is still read; one at 101 stops everything.
constexpr std::uint32_t kMaxDepth = 100;
constexpr std::uint32_t kMaxSteps = 99'999;

}  // namespace

PageNumbers collect_annotations(const object::Document& document, const PageNumbers& pages) {
  PageNumbers out;
  for (const auto& [id, number] : pages) {
    const auto page = document.object(id);
    if (!page.is_dictionary()) continue;
    const auto annots = page.get("/Annots");
    const std::size_t n = annots.is_array() ? annots.array_size() : 0;
    for (std::size_t i = 0; i < n; ++i) {
      // Annotations written directly into the array have no object id and are passed over. One
      // listed by several pages keeps the page whose id sorts last, because later writes win.
      if (const auto r = annots.array_item(i).reference()) out[*r] = number;
    }
  }
  return out;
}

void collect_form_fields(const object::Document& document, object::ObjectId field,
                         std::optional<std::string> parent_name, std::uint32_t depth,
                         const PageNumbers& pages, const PageNumbers& annotations, std::vector<TextItem>& out,
                         FormWalk& walk) {
  struct Pending {
    object::ObjectId id;
    std::optional<std::string> parent;
    std::uint32_t depth;
    std::optional<std::string> inherited_type;
    object::Object inherited_value;  // the value is inherited by widgets below their field
  };
  std::vector<Pending> stack{{field, std::move(parent_name), depth, std::nullopt, {}}};
  while (!stack.empty()) {
    Pending p = std::move(stack.back());
    stack.pop_back();
    if (p.depth > kMaxDepth || walk.visited.size() > kMaxSteps || walk.steps > kMaxSteps) return;
    // The set belongs to the caller's walk, so a loop in Kids, or a field reached again by a later
    // call with the same walk, is read once.
    if (!walk.visited.insert(p.id).second) continue;
    ++walk.steps;
    const auto f = document.object(p.id);
    if (!f.is_dictionary()) continue;
    std::optional<std::string> name = p.parent;
    if (const auto t = f.get("/T"); t.is_string()) {
      const std::string own = decode_text_string(t.string_bytes());
      name = name ? *name + "." + own : own;
    }
    std::optional<std::string> type = p.inherited_type;
    if (const auto ft = name_text(f.get("/FT"))) type = *ft;
    object::Object v = f.get("/V");
    const bool own_value = !v.is_null();
    if (!own_value) v = p.inherited_value;
    const auto kids = f.get("/Kids");
    if (kids.is_array()) {
      const std::size_t n = kids.array_size();
      // Pushed last to first so that the stack pops kids in array order. Array entries count as
      // steps too, which bounds a long array even when it holds no references. A node with a Kids
      // array yields no item itself.
      for (std::size_t i = n; i-- > 0;) {
        if (++walk.steps > kMaxSteps) return;
        if (const auto r = kids.array_item(i).reference()) stack.push_back({*r, name, p.depth + 1, type, v});
      }
      continue;
    }
    if (type == "Sig") continue;
    // Of a group's widgets only the one showing the chosen state holds it.
    if (!own_value && type == "Btn" && f.get("/AS").is_name() && f.get("/AS").name() != v.name()) continue;
    std::string text;
    if (v.is_string()) {
      // Values are text strings: UTF-16 with its mark, else PDFDocEncoding.
      text = decode_text_string(v.string_bytes());
    } else if (const auto nm = name_text(v)) {
      if (*nm == "Off") continue;
      // An export name is shown with its #xx escapes decoded.
      text = decode_name_text(*nm);
    } else {
      continue;
    }
    if (text.empty()) continue;
    std::optional<std::uint32_t> page;
    if (const auto pr = f.get("/P").reference()) {
      if (const auto it = pages.find(*pr); it != pages.end()) page = it->second;
    }
    // P may be missing or point at something that is not a known page; the Annots listing then
    // decides, and with neither there is no item.
    if (!page) {
      if (const auto it = annotations.find(p.id); it != annotations.end()) page = it->second;
    }
    const auto rect = f.get("/Rect");
    if (!page || !rect.is_array() || rect.array_size() < 4) continue;
    float r[4];
    bool ok = true;
    for (std::size_t i = 0; i < 4; ++i) {
      const auto x = rect.array_item(i).number_value();
      if (!x) ok = false;
      r[i] = x ? static_cast<float>(*x) : 0.0F;
    }
    if (!ok) continue;
    TextItem item;
    item.text = std::move(text);
    // Rect may name any two opposite corners: [100 50 20 70] gives x 20, y 50, width 80, height
    // 20.
    item.x = std::min(r[0], r[2]);
    item.y = std::min(r[1], r[3]);
    item.width = std::abs(r[2] - r[0]);
    item.height = std::abs(r[3] - r[1]);
    item.page = *page;
    item.kind = ItemKind::FormField;
    out.push_back(std::move(item));
  }
}

}  // namespace pagesift::fonts
