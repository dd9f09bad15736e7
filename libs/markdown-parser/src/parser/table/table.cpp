// GFM tables: delimiter rows, header rows taken from a paragraph, and body rows.
#include "parser/table/table.h"

#include <algorithm>
#include <cstdint>

#include "parser/blocks.h"
#include "strings/strings.h"

namespace mdp::detail {
namespace {

// Line endings are left out on purpose: skipping cell space must not run into the next line of a
// paragraph.
bool is_cell_space(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// "|" and the white space after it; 0 when no pipe stands at `i`.
size_t pipe_at(std::string_view s, size_t i) {
  if (i >= s.size() || s[i] != '|') return 0;
  size_t j = i + 1;
  while (j < s.size() && is_cell_space(s[j])) ++j;
  return j - i;
}

// White space and one line ending at `i`; 0 when something else follows.
size_t row_end_at(std::string_view s, size_t i) {
  size_t j = i;
  while (j < s.size() && is_cell_space(s[j])) ++j;
  // "\r\n" counts as one ending, and so does a lone "\r".
  if (j < s.size() && s[j] == '\r') {
    ++j;
    if (j < s.size() && s[j] == '\n') ++j;
    return j - i;
  }
  if (j < s.size() && s[j] == '\n') return j + 1 - i;
  return 0;
}

// Length of a cell's text at `i`: up to the next unescaped "|" or line end.
// With spoilers on, a "||" that touches cell text belongs to the text.
size_t cell_at(std::string_view s, size_t i, bool spoiler) {
  size_t j = i;
  while (j < s.size()) {
    const char c = s[j];
    // The escaped byte is skipped together with its backslash, so "\|" does not end the cell. A
    // backslash before a line ending is plain text, or the scan would run past the end of the row.
    if (c == '\\' && j + 1 < s.size() && s[j + 1] != '\n' && s[j + 1] != '\r') {
      j += 2;
      continue;
    }
    if (c == '\r' || c == '\n') break;
    if (c == '|') {
      // With spoilers on, "a ||b|| c" is one cell, since each "||" touches text on one side. In "a
      // || b" there is white space on both sides, so the first pipe ends the cell.
      if (!spoiler || j + 1 >= s.size() || s[j + 1] != '|') break;
      const bool text_before = j > i && !is_cell_space(s[j - 1]);
      const bool text_after = j + 2 < s.size() && !is_cell_space(s[j + 2]) && s[j + 2] != '|' &&
                              s[j + 2] != '\n' && s[j + 2] != '\r';
      if (!text_before && !text_after) break;
      j += 2;
      continue;
    }
    ++j;
  }
  return j - i;
}

// Each cell is an optional colon, one or more dashes and an optional colon. "| :-- | --: |" passes
// with two cells and "---" with one, while a lone "|" fails. It builds no cells, which keeps the
// test cheap for the many paragraph lines that reach it.
bool is_delimiter_row(std::string_view s) {
  size_t i = 0;
  auto skip_space = [&] {
    while (i < s.size() && is_cell_space(s[i])) ++i;
  };
  skip_space();
  if (i < s.size() && s[i] == '|') ++i;
  size_t cells = 0;
  for (;;) {
    skip_space();
    const size_t cell_start = i;
    if (i < s.size() && s[i] == ':') ++i;
    size_t dashes = 0;
    while (i < s.size() && s[i] == '-') ++i, ++dashes;
    if (dashes == 0) {
      // Only a trailing pipe may be followed by nothing.
      if (i != cell_start || cells == 0) return false;
      break;
    }
    if (i < s.size() && s[i] == ':') ++i;
    skip_space();
    ++cells;
    if (i < s.size() && s[i] == '|') {
      ++i;
      continue;
    }
    break;
  }
  skip_space();
  return i == s.size() || s[i] == '\n' || s[i] == '\r';
}

// Expects the trimmed text of a delimiter cell. is_delimiter_row has made sure there is a dash, so
// the two colons of a centred cell are different bytes.
TableAlignment alignment_of(std::string_view cell) {
  const bool left = !cell.empty() && cell.front() == ':';
  const bool right = !cell.empty() && cell.back() == ':';
  if (left && right) return TableAlignment::Center;
  if (left) return TableAlignment::Left;
  if (right) return TableAlignment::Right;
  return TableAlignment::None;
}

// A cell's text waits in its text payload for the inline pass (see
// Parser::cell_starts); a missing cell has no text to parse.
NodeId new_cell(Parser& p, NodeId row, const RowCell* cell, uint32_t line, int64_t base, uint32_t row_end) {
  // `base` turns an offset in the scanned text into an offset in the source line. It is signed
  // because a header row inside a longer paragraph can need a negative one.
  NodeId id;
  if (cell) {
    const int64_t start = static_cast<int64_t>(cell->start);
    // A cell with no text between its pipes still covers one column. With base 0, start 2 and end
    // 5 the span is columns 3 to 5.
    const int64_t end = static_cast<int64_t>(std::max(cell->end, cell->start + 1));
    const SourceSpan span{{line, static_cast<uint32_t>(base + start + 1)},
                          {line, static_cast<uint32_t>(base + end)}};
    id = p.arena.alloc(NodeKind::TableCell, std::string_view(cell->text), span);
    // Points at the first byte of the trimmed text, not at the cell's start, so that positions
    // inside the text don't count the white space before it.
    p.cell_starts.push(id, static_cast<uint32_t>(base + static_cast<int64_t>(cell->content_start)));
  } else {
    id = p.arena.alloc(NodeKind::TableCell, std::monostate{}, SourceSpan{{line, row_end}, {line, row_end}});
  }
  p.arena.append(row, id);
  return id;
}

// Appends a row of exactly the table's column count; answers the cells kept.
uint32_t add_row(Parser& p, NodeId table, const RowCells& cells, bool header, uint32_t line, int64_t base,
                 uint32_t row_end) {
  const uint32_t columns = p.arena[table].table().num_columns;
  TableRowData data;
  data.header = header;
  const NodeId row = p.arena.alloc(
      NodeKind::TableRow, data,
      SourceSpan{{line, static_cast<uint32_t>(base + static_cast<int64_t>(cells.row_start) + 1)},
                 {line, row_end}});
  p.arena.append(table, row);
  uint32_t kept = 0;
  // The loop runs over the table's columns, not the row's cells: surplus cells are dropped and
  // short rows are filled up with empty ones.
  for (uint32_t c = 0; c < columns; ++c) {
    if (p.poll_cancel()) break;
    const RowCell* cell = c < cells.cells.size() ? &cells.cells[c] : nullptr;
    new_cell(p, row, cell, line, base, row_end);
    if (cell) ++kept;
  }
  TableData& t = p.arena[table].table();
  t.num_rows += 1;
  // Counts the cells that were present in the source, blank ones included. Filler cells are left
  // out, and add_table_row derives their number from this.
  t.num_nonempty_cells += kept;
  p.arena[table].span.end = SourcePoint{p.line_number, p.line_content_end};
  return kept;
}

std::string_view rest_of_line(const Parser& p, std::string_view line) {
  // The offset is clamped because substr throws when it starts past the end.
  return line.substr(p.first_content_offset < line.size() ? p.first_content_offset : line.size());
}

// Called with a paragraph as the container and a possible delimiter row as the line. If the
// paragraph's last line has as many cells as that row, it becomes the header, and earlier lines
// stay behind as a paragraph.
bool open_table(Parser& p, NodeId& container, std::string_view line, bool& stop) {
  Node& para = p.arena[container];
  // `visited` marks a paragraph whose header already failed to match. Skipping it keeps a long
  // paragraph from being read again in full for each line that looks like a delimiter row.
  if (para.visited || !p.arena.content(container)) return false;
  const std::string_view rest = rest_of_line(p, line);
  if (!is_delimiter_row(rest)) {
    stop = true;
    return false;
  }
  const auto delimiter = row_cells(rest, p.options.spoiler);
  if (!delimiter) {
    para.visited = true;
    return false;
  }
  // Text still held back for this paragraph has to be in its content before the header is looked
  // for there.
  if (p.pending_text == container) flush_pending_text(p);
  const NodeContent& content = *p.arena.content(container);
  const auto header = row_cells(content.content, p.options.spoiler);
  // "| a | b |" above "| - |" is no table, since the cell counts must be equal.
  if (!header || header->cells.size() != delimiter->cells.size()) {
    para.visited = true;
    return false;
  }

  auto data = std::make_unique<TableData>();
  for (const RowCell& c : delimiter->cells) data->alignments.push_back(alignment_of(c.text));
  data->num_columns = static_cast<uint32_t>(delimiter->cells.size());

  // The header row is the paragraph's last line.
  const std::string_view before = std::string_view(content.content).substr(0, header->row_start);
  // Counts the lines above the header. With "x\ny\n| a |" it is 2, so the header's source line is
  // the paragraph's first line plus 2.
  uint32_t header_index = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == '\n' || (before[i] == '\r' && (i + 1 >= before.size() || before[i + 1] != '\n')))
      ++header_index;
  }
  const uint32_t header_line = para.span.start.line + header_index;
  const uint32_t header_base =
      header_index < content.line_starts.size() ? content.line_starts[header_index] : 0;
  size_t header_len = content.content.size() - header->row_start;
  {
    const std::string_view h = std::string_view(content.content).substr(header->row_start);
    size_t e = h.size();
    // The line ending is cut off so that the row's end column is that of its last real byte.
    if (e > 0 && h[e - 1] == '\n') --e;
    if (e > 0 && h[e - 1] == '\r') --e;
    header_len = e;
  }
  const SourcePoint para_start = para.span.start;
  const NodeId parent = para.parent;

  NodeId prefix = kNoNode;
  if (header->row_start > 0) {
    std::string text = rewrite_row_text(before);
    trim_in_place(text);
    prefix =
        p.arena.alloc(NodeKind::Paragraph, std::monostate{}, SourceSpan{para_start, {header_line - 1, 0}});
    auto pc = std::make_unique<NodeContent>();
    pc->content = std::move(text);
    // Line starts are kept just for the lines that remain above the header, matching the shortened
    // text.
    pc->line_starts.assign(
        content.line_starts.begin(),
        content.line_starts.begin() + std::min<size_t>(header_index, content.line_starts.size()));
    // End of the line before the header row.
    size_t last_line_start = before.size() > 0 ? before.size() - 1 : 0;
    while (last_line_start > 0 && before[last_line_start - 1] != '\n' && before[last_line_start - 1] != '\r')
      --last_line_start;
    size_t last_len = before.size() - last_line_start;
    while (last_len > 0 &&
           (before[last_line_start + last_len - 1] == '\n' || before[last_line_start + last_len - 1] == '\r'))
      --last_len;
    const uint32_t last_base = header_index >= 1 && header_index - 1 < content.line_starts.size()
                                   ? content.line_starts[header_index - 1]
                                   : 0;
    p.arena[prefix].span.end.column = static_cast<uint32_t>(last_base + last_len);
    p.arena.set_content(prefix, std::move(pc));
  }

  para.open = false;
  p.arena.drop_content(container);
  p.arena.detach(container);
  if (prefix != kNoNode) {
    p.arena.append(parent, prefix);
    // The lines above the header may be nothing but link reference definitions; once those are
    // taken out, the empty paragraph is removed.
    if (!extract_reference_definitions(p, prefix)) p.arena.detach(prefix);
  }

  const uint32_t table_column = header->row_start > 0 ? header_base + 1 : para_start.column;
  const NodeId table = open_child_block(p, parent, std::move(data), NodeKind::Table, table_column);
  // The current line is the delimiter row, but the table starts at the header, so the start has to
  // be set by hand.
  p.arena[table].span.start =
      SourcePoint{header->row_start > 0 ? header_line : para_start.line, table_column};
  // Cell offsets count from the start of the paragraph's text, so the row's start is subtracted.
  // With the row at 10, a cell at 12 and a line base of 0, the base is -10 and the cell starts in
  // column 3.
  add_row(p, table, *header, true, header_line,
          int64_t{header_base} - static_cast<int64_t>(header->row_start),
          static_cast<uint32_t>(header_base + header_len));
  p.arena[table].span.end = SourcePoint{p.line_number, p.line_content_end};
  // The delimiter row gets no node of its own: its alignments are in the table data and the line
  // is simply consumed.
  advance_to_line_end(p, line);
  // The old paragraph has been detached, so the parser's current block must move to the table.
  p.current = table;
  container = table;
  return true;
}

bool add_table_row(Parser& p, NodeId& container, std::string_view line, bool& stop) {
  if (p.line_is_blank) return false;
  const TableData& t = p.arena[container].table();
  // Limits the filler cells that short rows can cause, since little input could otherwise create a
  // great many nodes. A table of 1000 columns with one-cell body rows gains 999 per row and takes
  // no more after 501 of them. The product is widened to 64 bits before multiplying.
  if (uint64_t{t.num_columns} * t.num_rows - t.num_nonempty_cells > 500000) return false;
  const auto cells = row_cells(rest_of_line(p, line), p.options.spoiler);
  if (!cells) {
    stop = true;
    return false;
  }
  // The cells were read from the first content byte on, so that offset is the base.
  add_row(p, container, *cells, false, p.line_number, p.first_content_offset, p.line_content_end);
  advance_to_line_end(p, line);
  return true;
}

}  // namespace

// Reads the text line by line and keeps the cells of the last one. In "x\n| a | b |" the cell for
// "x" is dropped at the line ending, `row_start` becomes 2, and "a" and "b" remain. A line without
// a pipe still gives one cell, so plain text can be a body row.
std::optional<RowCells> row_cells(std::string_view text, bool spoiler) {
  RowCells row;
  size_t offset = pipe_at(text, 0);
  bool expect_more = true;
  while (offset < text.size() && expect_more) {
    const size_t cell_len = cell_at(text, offset, spoiler);
    const size_t pipe_len = pipe_at(text, offset + cell_len);
    // An empty cell counts when a pipe closes it. With neither text nor pipe this is the end of
    // the row, and no cell is added.
    if (cell_len || pipe_len) {
      RowCell cell;
      std::string raw = rewrite_row_text(text.substr(offset, cell_len));
      const std::string_view trimmed = trim_spaces(raw);
      cell.text = std::string(trimmed);
      // The start is moved back to just after the pipe before it, because pipe_at skipped the
      // white space there. It doesn't go back past the start of the row.
      cell.start = offset;
      while (cell.start > row.row_start && text[cell.start - 1] != '|') --cell.start;
      cell.end = offset + cell_len;
      const std::string_view raw_view = text.substr(offset, cell_len);
      size_t lead = 0;
      while (lead < raw_view.size() && is_space_class(static_cast<uint8_t>(raw_view[lead]))) ++lead;
      cell.content_start = offset + lead;
      row.cells.push_back(std::move(cell));
    }
    offset += cell_len + pipe_len;
    if (pipe_len) {
      expect_more = true;
    } else {
      const size_t end_len = row_end_at(text, offset);
      offset += end_len;
      // A line ending at the very end of the text closes the row and keeps its cells; one with
      // text after it starts over on the next line.
      if (end_len && offset != text.size()) {
        // Not the last line: the text so far belongs to a paragraph above the row.
        row.row_start = offset;
        row.cells.clear();
        offset += pipe_at(text, offset);
        expect_more = true;
      } else {
        expect_more = false;
      }
    }
  }
  // Text left unread, or a row with no cells, is reported as no row at all.
  if (offset != text.size() || row.cells.empty()) return std::nullopt;
  return row;
}

// Drops the backslash in front of a pipe and keeps other escapes: "a\|b" becomes "a|b". The result
// can be shorter than the source text, so offsets are taken from the original.
std::string rewrite_row_text(std::string_view text) {
  if (text.find("\\|") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '|') continue;
    out.push_back(text[i]);
  }
  return out;
}

// Runs the same test as add_table_row but changes nothing in the parser.
bool table_row_matches(Parser& p, std::string_view line) {
  return row_cells(rest_of_line(p, line), p.options.spoiler).has_value();
}

// The container decides the meaning of the line: under a paragraph it may be a delimiter row, in a
// table it may be a body row. `stop` tells the caller to try no further starts on this line.
bool try_table_start(Parser& p, NodeId& container, std::string_view line, bool& stop) {
  const NodeKind k = p.arena[container].kind;
  if (k == NodeKind::Paragraph) return open_table(p, container, line, stop);
  if (k == NodeKind::Table) return add_table_row(p, container, line, stop);
  return false;
}

}  // namespace mdp::detail
