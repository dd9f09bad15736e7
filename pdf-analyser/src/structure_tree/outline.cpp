/*
 * Flattens the linked outline of a PDF into lists of titles by page number. load_outline follows
 * the /First and /Next links with its own stack instead of recursion, and the two helpers turn an
 * entry's destination into an array and a height. An entry without a usable title, page or height
 * is left out, but its children and later siblings are still read.
 */
#include "structure_tree/outline.h"

#include <set>
#include <utility>

#include "extractor/text_string.h"

namespace pagesift::structure_tree {
namespace {

using object::Object;
using object::ObjectId;

// The height an explicit destination opens at: /XYZ left top zoom, or the
// top of /FitH and /FitBH.
std::optional<float> destination_top(const Object& dest) {
  if (!dest.is_array() || dest.array_size() < 3) return std::nullopt;
  const std::string kind = dest.array_item(1).name();
  std::size_t at = 0;
  if (kind == "/XYZ" && dest.array_size() >= 4)
    at = 3;
  else if (kind == "/FitH" || kind == "/FitBH")
    at = 2;
  else
    return std::nullopt;
  const auto top = dest.array_item(at).number_value();
  if (!top) return std::nullopt;
  return static_cast<float>(*top);
}

Object explicit_destination(const Object& entry, const Object& named) {
  Object dest = entry.get("/Dest");
  if (dest.is_null()) {
    const Object action = entry.get("/A");
    if (action.is_dictionary() && action.get("/S").name() == "/GoTo") dest = action.get("/D");
  }
  // A name may lead to the array itself or to a dictionary that holds it under /D, so names are
  // resolved before the dictionary test.
  if (dest.is_name() && named.is_dictionary()) dest = named.get(dest.name());
  if (dest.is_dictionary()) dest = dest.get("/D");
  return dest;
}

}  // namespace

PageOutline load_outline(const object::Document& document) {
  PageOutline out;
  const Object catalog = document.catalog();
  if (!catalog.is_dictionary()) return out;
  const Object root = catalog.get("/Outlines");
  if (!root.is_dictionary()) return out;
  const Object named = catalog.get("/Dests");
  std::map<ObjectId, std::uint32_t> numbers;
  const auto pages = document.pages();
  for (std::size_t i = 0; i < pages.size(); ++i) numbers.emplace(pages[i], static_cast<std::uint32_t>(i + 1));

  std::set<ObjectId> seen;
  if (const auto id = root.reference()) seen.insert(*id);
  std::vector<std::pair<Object, unsigned>> todo{{root.get("/First"), 1}};
  std::size_t budget = kOutlineBudget;
  while (!todo.empty() && budget > 0) {
    auto [entry, depth] = std::move(todo.back());
    todo.pop_back();
    const auto id = entry.reference();
    // An entry written directly in its parent has no id to remember, so only the budget bounds
    // those.
    if (!entry.is_dictionary() || (id && !seen.insert(*id).second)) continue;
    --budget;
    // The last one pushed is read first, so /First goes in after /Next and children come out
    // before the next sibling. Both go in before the title check, or a bad title would cut off the
    // entries behind it.
    todo.emplace_back(entry.get("/Next"), depth);
    if (depth < 64) todo.emplace_back(entry.get("/First"), depth + 1);
    const Object title = entry.get("/Title");
    if (!title.is_string() || title.string_bytes().size() > kOutlineTitleBytes) continue;
    const Object dest = explicit_destination(entry, named);
    if (!dest.is_array() || dest.array_size() == 0) continue;
    const auto page_ref = dest.array_item(0).reference();
    const auto page = page_ref ? numbers.find(*page_ref) : numbers.end();
    const auto top = destination_top(dest);
    if (page == numbers.end() || !top) continue;
    out[page->second].push_back(OutlineEntry{decode_text_string(title.string_bytes()), *top, depth});
  }
  return out;
}

}  // namespace pagesift::structure_tree
