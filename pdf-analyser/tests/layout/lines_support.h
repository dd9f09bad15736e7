#pragma once
// What the layout tests read back from grouped lines.
#include <string>
#include <vector>

#include "layout/layout.h"

namespace pagesift::layout::lines_test {

// Each line's item texts joined by "|".
inline std::vector<std::string> texts(const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    std::string t;
    for (const auto& it : l.items) t += (t.empty() ? "" : "|") + it.text;
    out.push_back(t);
  }
  return out;
}

}  // namespace pagesift::layout::lines_test
