// Reads converted workbooks back with the project's Markdown parser: the
// level-2 headings and each table's cells as plain text.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "importer/importer.h"
#ifdef OSTREL_HAVE_MARKDOWN_PARSER
#include "markdown_parser/markdown_parser.h"
#endif

namespace folivex::testing {

// One table with the heading it stands under. Rows can differ in length, since they hold just the
// cells the parser reports.
struct ParsedSheet {
  std::string heading;                         // empty without a heading
  std::vector<std::vector<std::string>> rows;  // header row first
};

inline std::string fixture_path(const std::string& name) {
  return std::string(OSTREL_IMPORTER_SOURCE_DIR) + "/tests/data/sheets/" + name;
}

// A fixture that can't be opened gives an empty vector, not an error, so a caller has to check the
// size itself.
inline std::vector<std::uint8_t> read_fixture(const std::string& name) {
  std::ifstream in(fixture_path(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#ifdef OSTREL_HAVE_MARKDOWN_PARSER
// Walks the tree once, with `text` pointing at the string that receives text at the moment: the
// heading's, a cell's, or null, which drops text outside both.
inline std::vector<ParsedSheet> parse_sheets(const std::string& md) {
  mdp::ParserOptions opts;
  opts.table = true;
  opts.tasklist = true;
  opts.strikethrough = true;
  mdp::NodeArena arena;
  const mdp::NodeId root = mdp::parse_markdown_document(arena, md, opts);
  std::vector<ParsedSheet> out;
  std::string pending_heading;
  std::string* text = nullptr;
  std::string heading_text;
  mdp::Traversal walk(arena, root);
  while (auto ev = walk.next()) {
    const auto [id, edge] = *ev;
    const mdp::Node& n = arena[id];
    using K = mdp::NodeKind;
    const bool enter = edge == mdp::Edge::Enter;
    switch (n.kind) {
      case K::Heading:
        if (enter) {
          heading_text.clear();
          text = &heading_text;
        } else {
          // Kept until the next table takes and clears it, so a second table under one heading
          // gets an empty heading.
          pending_heading = heading_text;
          text = nullptr;
        }
        break;
      case K::Table:
        if (enter) {
          out.push_back({pending_heading, {}});
          pending_heading.clear();
        } else if (!out.back().rows.empty()) {
          // The writer puts an empty header row above tables without one.
          const auto& head = out.back().rows.front();
          bool blank = true;
          // `| | |` over `| a | b |` leaves a, b as row 0, while a header with one filled cell
          // stays.
          for (const std::string& c : head) blank = blank && c.empty();
          if (blank) out.back().rows.erase(out.back().rows.begin());
        }
        break;
      case K::TableRow:
        if (enter) out.back().rows.emplace_back();
        break;
      case K::TableCell:
        if (enter) {
          out.back().rows.back().emplace_back();
          // Points into a growing vector. Leaving the cell resets it before another cell can be
          // added and move the strings.
          text = &out.back().rows.back().back();
        } else {
          text = nullptr;
        }
        break;
      case K::Text:
      case K::CodeSpan:
        if (enter && text != nullptr) *text += n.text();
        break;
      default:
        break;
    }
  }
  return out;
}
#endif

}  // namespace folivex::testing
