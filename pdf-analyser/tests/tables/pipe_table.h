/*
 * Splits the text line by line and character by character in a single pass, stopping at the first
 * line that is empty or lacks a leading pipe.
 */
#pragma once
// Reads a written pipe table back into its cells, undoing the cell escaping.
#include <string>
#include <string_view>
#include <vector>

namespace pagesift::tables {

// Rows of cells, the delimiter row left out.
inline std::vector<std::vector<std::string>> parse_pipe_table(const std::string& md) {
  std::vector<std::vector<std::string>> rows;
  std::size_t pos = 0;
  while (pos < md.size()) {
    auto end = md.find('\n', pos);
    if (end == std::string::npos) end = md.size();
    const std::string line = md.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty() || line[0] != '|') break;
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = 1; i < line.size(); ++i) {
      // Tested before the bare pipe, so `a\|b` stays one cell, a|b; a backslash before any other
      // character is kept.
      if (line[i] == '\\' && i + 1 < line.size() &&
          std::string_view("|\\*_`[]").find(line[i + 1]) != std::string_view::npos) {
        cell += line[i + 1];
        ++i;
      } else if (line.compare(i, 4, "&lt;") == 0) {
        cell += '<';
        i += 3;
      } else if (line.compare(i, 5, "&amp;") == 0) {
        // Decoded text is not rescanned: `&amp;lt;` yields `&lt;`, not `<`.
        cell += '&';
        i += 4;
      } else if (line[i] == '|') {
        // Only a closing pipe stores a cell, so text after the last one is dropped.
        cells.push_back(cell);
        cell.clear();
      } else {
        cell += line[i];
      }
    }
    // Checked only right after the header row; a later row starting with `---` is data.
    if (rows.size() == 1 && !cells.empty() && cells[0] == "---") continue;
    rows.push_back(cells);
  }
  return rows;
}

}  // namespace pagesift::tables
