#pragma once
// The long report both table benchmarks read: text runs and the rules and
// stripes of its tables, page by page.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "extractor/text_item.h"

namespace pagesift::bench {

inline TextItem word(std::string text, float x, float y, std::uint32_t page) {
  TextItem it;
  it.width = 5.5f * static_cast<float>(text.size());
  it.text = std::move(text);
  it.x = x;
  it.y = y;
  it.height = 10;
  it.font_size = 10;
  it.page = page;
  return it;
}

struct ReportBox {
  float x0, y0, x1, y1;
};

struct ReportPage {
  std::vector<TextItem> items;
  std::vector<ReportBox> rules;    // segments from (x0, y0) to (x1, y1)
  std::vector<ReportBox> stripes;  // filled rectangles
};

// 100 pages of prose; every other page carries a table, alternately ruled and striped.
inline std::vector<ReportPage> report_pages() {
  std::vector<ReportPage> pages;
  for (std::uint32_t p = 1; p <= 100; ++p) {
    auto& page = pages.emplace_back();
    // Pages with a table carry less prose, as a report's table pages do.
    const int prose_lines = p % 2 == 0 ? 12 : 40;
    for (int l = 0; l < prose_lines; ++l) {
      // Runs of a few words each, closely spaced as running text is.
      float x = 72;
      for (int w = 0; w < 6; ++w) {
        auto run = word(fmt::format("some words {}", (l * 6 + w) % 17), x, 750.f - 12.f * l, p);
        x += run.width + 3;
        page.items.push_back(std::move(run));
      }
    }
    if (p % 2 != 0) continue;
    const float top = 360;
    for (int row = 0; row < 8; ++row) {
      // A taller header row: evenly spaced rules alone read as lined paper.
      const float y = row == 0 ? top : top - 6 - 18.f * row;
      for (int c = 0; c < 4; ++c) {
        page.items.push_back(word(row == 0 ? fmt::format("Head{}", c) : fmt::format("{}.{}", row * 7 + c, c),
                                  80.f + 110.f * c, y - 13, p));
      }
      if (p % 4 == 0) {
        page.rules.push_back({72, y, 512, y});
      } else if (row % 2 == 0) {
        page.stripes.push_back({72, y - 18, 512, y});
      }
    }
    if (p % 4 == 0) {
      page.rules.push_back({72, top - 150, 512, top - 150});
      for (int c = 0; c <= 4; ++c) page.rules.push_back({72.f + 110.f * c, top, 72.f + 110.f * c, top - 150});
    }
  }
  return pages;
}

}  // namespace pagesift::bench
