#pragma once
// Synthetic items and a debug-record catcher for the whitespace-table tests.
#include <string>
#include <utility>
#include <vector>

#include "extractor/text_item.h"
#include "support/log_records.h"
#include "tables/heuristic_util.h"

namespace pagesift::tables::testing_heur {

using heur::ItemRef;

// The log target of the whitespace-table search.
constexpr const char* kTarget = "pagesift::tables::detect_heuristic";

inline TextItem item(std::string text, float x, float y, float width = 0, float size = 10) {
  TextItem it;
  it.text = std::move(text);
  it.x = x;
  it.y = y;
  it.width = width > 0 ? width : 0.5f * size * static_cast<float>(it.text.size());
  it.height = size;
  it.font_size = size;
  return it;
}

inline std::vector<ItemRef> refs(const std::vector<TextItem>& items) {
  std::vector<ItemRef> out;
  for (std::size_t i = 0; i < items.size(); ++i) out.emplace_back(i, &items[i]);
  return out;
}

using pagesift::testing::Records;

}  // namespace pagesift::tables::testing_heur
