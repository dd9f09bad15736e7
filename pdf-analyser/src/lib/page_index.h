#pragma once
// Per-page views of the document-wide lists, so that a walk over the pages
// touches each entry once instead of once per page.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace pagesift {

// Indices of the entries of each page, in list order.
using PageIndex = std::map<std::uint32_t, std::vector<std::size_t>>;

template <class T>
PageIndex index_by_page(const std::vector<T>& list) {
  PageIndex out;
  for (std::size_t i = 0; i < list.size(); ++i) out[list[i].page].push_back(i);
  return out;
}

// Copies of the entries of one page, in list order.
template <class T>
std::vector<T> page_entries(const std::vector<T>& list, const PageIndex& index, std::uint32_t page) {
  std::vector<T> out;
  const auto it = index.find(page);
  if (it == index.end()) return out;
  out.reserve(it->second.size());
  for (std::size_t i : it->second) out.push_back(list[i]);
  return out;
}

}  // namespace pagesift
