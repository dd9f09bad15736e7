/*
 * Lays out synthetic pages whose texts match their boxes by index. cell_grid lists rectangles row
 * by row from the top, and cell_texts pairs the nth text with the nth rectangle, placing it
 * through item. RecordSink gathers log messages for as long as it lives.
 */
#pragma once
// Builders for synthetic rectangle pages, and a sink that collects debug records.
#include <string>
#include <vector>

#include "base/log.h"
#include "tables/detect_rects.h"

namespace pagesift::tables::rects_test {

inline TextItem item(std::string text, float x, float y, float width = 0, std::uint32_t page = 1) {
  TextItem it;
  it.text = std::move(text);
  it.x = x;
  it.y = y;
  // Without a positive width, takes 5 points per byte: "ab" becomes 10 wide.
  it.width = width > 0 ? width : 5.0f * static_cast<float>(it.text.size());
  it.height = 10;
  it.font_size = 10;
  it.page = page;
  return it;
}

// Abutting cells, `rows` of them downwards from the top edge `top`.
inline std::vector<CellRect> cell_grid(float x0, float top, int cols, int rows, float w, float h) {
  std::vector<CellRect> out;
  for (int r = 0; r < rows; ++r) {
    // y is a cell's lower edge: top 700 and h 20 put the first row at 680.
    for (int c = 0; c < cols; ++c)
      out.push_back({x0 + w * static_cast<float>(c), top - h * static_cast<float>(r + 1), w, h, 1});
  }
  return out;
}

// One item in the lower left of each listed cell.
inline std::vector<TextItem> cell_texts(const std::vector<CellRect>& cells,
                                        const std::vector<std::string>& texts) {
  std::vector<TextItem> out;
  for (std::size_t i = 0; i < cells.size() && i < texts.size(); ++i) {
    // An empty text leaves its cell bare, so later item indices fall behind cell indices.
    if (!texts[i].empty()) out.push_back(item(texts[i], cells[i].x + 3, cells[i].y + 4));
  }
  return out;
}

class RecordSink {
 public:
  RecordSink() {
    ostrel::base::set_log_sink(
        [this](ostrel::base::LogLevel, std::string_view, std::string_view m) { records_.emplace_back(m); });
  }
  ~RecordSink() { ostrel::base::set_log_sink({}); }
  // The installed callback holds this object's address, and a copy's destructor would unset the
  // sink early.
  RecordSink(const RecordSink&) = delete;
  RecordSink& operator=(const RecordSink&) = delete;
  bool has(std::string_view needle) const {
    for (const auto& r : records_) {
      if (r.find(needle) != std::string::npos) return true;
    }
    return false;
  }
  const std::vector<std::string>& records() const { return records_; }

 private:
  std::vector<std::string> records_;
};

}  // namespace pagesift::tables::rects_test
