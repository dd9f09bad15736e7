// Line processing: position steps, container matching, text placement and the
// end-of-line closers.
#include <algorithm>
#include <cstring>

#include "parser/blocks.h"
#include "parser/fault.h"
#include "parser/table/table.h"
#include "scanners/scanners.h"

namespace mdp::detail {

// Moves the position by count bytes, or by count columns when columns is set, and stops at the end
// of the line. Only column steps can stop inside a tab: from column 0, two columns into a tab give
// column 2 with byte_offset still on the tab and tab_partly_consumed set.
void advance_by(Parser& p, std::string_view line, uint32_t count, bool columns) {
  if (!columns && count > 0 && p.byte_offset < line.size()) {
    // Without a tab in the way, bytes and columns move together.
    const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(line.size()) - p.byte_offset);
    if (!std::memchr(line.data() + p.byte_offset, '\t', n)) {
      p.tab_partly_consumed = false;
      p.byte_offset += n;
      p.column += n;
      return;
    }
  }
  while (count > 0 && p.byte_offset < line.size()) {
    const char c = line[p.byte_offset];
    if (c == '\t') {
      const uint32_t to_tab_stop = 4 - (p.column % 4);
      if (columns) {
        p.tab_partly_consumed = to_tab_stop > count;
        const uint32_t step = to_tab_stop < count ? to_tab_stop : count;
        p.column += step;
        if (!p.tab_partly_consumed) ++p.byte_offset;
        count -= step;
      } else {
        p.tab_partly_consumed = false;
        // Adds only the columns left up to the tab stop, so a tab already partly consumed is
        // finished correctly.
        p.column += to_tab_stop;
        ++p.byte_offset;
        --count;
      }
    } else {
      p.tab_partly_consumed = false;
      ++p.byte_offset;
      ++p.column;
      --count;
    }
  }
}

// Stops before the line terminator. The test also keeps the unsigned subtraction from wrapping.
void advance_to_line_end(Parser& p, std::string_view line) {
  if (p.byte_offset < p.line_content_end) advance_by(p, line, p.line_content_end - p.byte_offset, false);
}

// Finds the first byte that is neither space nor tab. The result is kept while the position is
// still before it, since moving through indentation does not change it; indent is computed anew on
// each call. After two columns of a leading tab, the content column is 4 and indent is 2.
void scan_line_indent(Parser& p, std::string_view line) {
  if (p.first_content_offset <= p.byte_offset) {
    uint32_t offset = p.byte_offset;
    uint32_t column = p.column;
    uint32_t to_tab_stop = 4 - (column % 4);
    while (offset < line.size()) {
      const char c = line[offset];
      if (c == ' ') {
        ++offset;
        ++column;
        if (--to_tab_stop == 0) to_tab_stop = 4;
      } else if (c == '\t') {
        ++offset;
        column += to_tab_stop;
        to_tab_stop = 4;
      } else {
        break;
      }
    }
    p.first_content_offset = offset;
    p.first_content_column = column;
  }
  p.indent = p.first_content_column - p.column;
  p.line_is_blank = p.first_content_offset >= line.size() || is_line_end_byte(line[p.first_content_offset]);
}

// Copies the pending range into its node. The range only points into the line bytes, so they must
// stay alive until this runs, and the node's content is incomplete before it.
void flush_pending_text(Parser& p) {
  if (p.pending_text == kNoNode) return;
  p.arena.ensure_content(p.pending_text)
      .content.append(p.pending_begin, static_cast<size_t>(p.pending_end - p.pending_begin));
  p.pending_text = kNoNode;
}

// A code block's lines need no line starts (only its text is kept), so a
// code block gets its content record only when a range is broken.
void append_line_text(Parser& p, NodeId node, std::string_view line) {
  Node& n = p.arena[node];
  if (!n.open) internal_fault("assertion failed: ast.open");
  const bool code = n.kind == NodeKind::CodeBlock;
  // Blank lines do not move the end of an indented code block, so trailing ones stay outside its
  // span.
  if (code && !n.code_block().fenced && !p.line_is_blank)
    n.span.end = SourcePoint{p.line_number, p.line_content_end};
  if (p.tab_partly_consumed) {
    // Earlier text has to be in the content before the spaces are, or the order would be reversed.
    // The rest of the tab becomes spaces: at column 2 that is 4 - 2 = 2 of them.
    flush_pending_text(p);
    ++p.byte_offset;
    p.arena.ensure_content(node).content.append(4 - (p.column % 4), ' ');
  }
  if (p.byte_offset >= line.size()) return;
  if (!code) {
    std::vector<uint32_t>& starts = p.arena.ensure_content(node).line_starts;
    // Most blocks have a few lines: one allocation instead of a growth chain.
    if (starts.capacity() == 0) starts.reserve(8);
    starts.push_back(p.byte_offset);
  }
  const char* begin = line.data() + p.byte_offset;
  const char* end = line.data() + line.size();
  // Lines that lie next to each other in memory grow one range without copying. A container prefix
  // such as "> " leaves a gap, so the older range is flushed and a new one begins.
  if (p.pending_text == node && p.pending_end == begin) {
    p.pending_end = end;
    return;
  }
  flush_pending_text(p);
  p.pending_text = node;
  p.pending_begin = begin;
  p.pending_end = end;
}

namespace {

// container is the deepest block that accepted the line. all_matched is false when an open block
// below it refused.
struct MatchResult {
  NodeId container = kNoNode;
  bool all_matched = true;
  NodeId lazy_callout = kNoNode;
  bool consumed = false;  // a closing fence took the whole line
};

// Length of a run of `c` at `pos` when the rest of the line after it is only
// spaces and tabs; 0 otherwise.
uint32_t closing_run(std::string_view line, uint32_t pos, uint32_t content_end, char c) {
  uint32_t i = pos;
  while (i < content_end && line[i] == c) ++i;
  const uint32_t run = i - pos;
  while (i < content_end && is_space_or_tab(line[i])) ++i;
  return i == content_end ? run : 0;
}

// Removes at most as many columns as the opening fence was indented. With an offset of 2, a line
// with one space loses one and a line with five keeps three.
void skip_fence_offset(Parser& p, std::string_view line, uint32_t fence_offset) {
  uint32_t i = fence_offset;
  while (i > 0 && p.byte_offset < line.size() && is_space_or_tab(line[p.byte_offset])) {
    advance_by(p, line, 1, true);
    --i;
  }
}

// Closes a quote or colon fence block with everything still open inside it.
void close_fence_container(Parser& p, std::string_view line, NodeId fence, uint32_t run) {
  advance_by(p, line, p.first_content_offset + run - p.byte_offset, false);
  // Closes from the innermost block outwards, since close_block answers the node to go on with.
  // The root test keeps the loop from going past the top.
  while (p.current != fence && p.current != kNoNode && p.current != p.root)
    p.current = close_block(p, p.current);
  fix_open_end_positions(p, fence);
  p.current = close_block(p, fence);
}

bool continues_quote(Parser& p, std::string_view line) {
  if (p.indent <= 3 && p.first_content_offset < line.size() && line[p.first_content_offset] == '>') {
    advance_by(p, line, p.indent + 1, true);
    // Takes at most one column after ">". In ">" followed by a tab, the tab spans columns 1 to 4,
    // so two columns remain as indentation for the blocks inside.
    if (p.byte_offset < line.size() && is_space_or_tab(line[p.byte_offset])) advance_by(p, line, 1, true);
    return true;
  }
  return false;
}

// Follows the chain of open last children from the root, and each block eats its own prefix. The
// first refusal stops the walk with its parent as the container. Refused blocks are not closed
// here, because the line may still continue a paragraph inside them.
MatchResult match_open_blocks(Parser& p, std::string_view line) {
  MatchResult r;
  NodeId container = p.root;
  for (;;) {
    const NodeId child = p.arena[container].last_child;
    if (child == kNoNode || !p.arena[child].open) break;
    // Needed at every level, since the previous container's prefix has moved the position and with
    // it the indent.
    scan_line_indent(p, line);
    Node& c = p.arena[child];
    bool ok = true;
    switch (c.kind) {
      case NodeKind::BlockQuote:
      case NodeKind::Callout:
        ok = continues_quote(p, line);
        break;
      case NodeKind::Alert:
      case NodeKind::FencedQuote: {
        const bool multiline = c.kind == NodeKind::FencedQuote || c.alert().multiline;
        if (!multiline) {
          ok = continues_quote(p, line);
          break;
        }
        const uint32_t fence_length =
            c.kind == NodeKind::FencedQuote ? c.fenced_quote().fence_length : c.alert().fence_length;
        const uint32_t fence_offset =
            c.kind == NodeKind::FencedQuote ? c.fenced_quote().fence_offset : c.alert().fence_offset;
        if (p.indent < 4) {
          const uint32_t run = closing_run(line, p.first_content_offset, p.line_content_end, '>');
          // A closer may be longer than the opener but not shorter: a fence opened with four needs
          // four or more. Any other line stays inside the fence, so ok is left true.
          if (run >= 3 && run >= fence_length) {
            close_fence_container(p, line, child, run);
            r.consumed = true;
            return r;
          }
        }
        skip_fence_offset(p, line, fence_offset);
        break;
      }
      case NodeKind::ColonFence: {
        const ColonFenceData& f = c.colon_fence();
        if (p.indent < 4) {
          const uint32_t run = closing_run(line, p.first_content_offset, p.line_content_end, ':');
          if (run >= 3 && run >= f.fence_length) {
            close_fence_container(p, line, child, run);
            r.consumed = true;
            return r;
          }
        }
        skip_fence_offset(p, line, f.fence_offset);
        break;
      }
      case NodeKind::Item:
      case NodeKind::DefinitionItem: {
        // The content column of the item. With a marker offset of 1 and a padding of 3, a line
        // needs 4 columns of indent to stay inside.
        const uint32_t width = c.kind == NodeKind::Item
                                   ? c.list().marker_offset + c.list().padding
                                   : c.definition_item().marker_offset + c.definition_item().padding;
        if (p.indent >= width) {
          // A blank line needs no indent, but only once the item has a child; an item that is
          // still empty ends at it.
          advance_by(p, line, width, true);
        } else if (p.line_is_blank && c.first_child != kNoNode) {
          advance_by(p, line, p.first_content_offset - p.byte_offset, false);
        } else {
          ok = false;
        }
        break;
      }
      case NodeKind::CodeBlock: {
        CodeBlockData& cb = c.code_block();
        if (!cb.fenced) {
          if (p.indent >= 4)
            advance_by(p, line, 4, true);
          else if (p.line_is_blank)
            advance_by(p, line, p.first_content_offset - p.byte_offset, false);
          else
            ok = false;
          break;
        }
        // The closer must use the fence's own character and be indented by less than four columns.
        // A run followed by other text makes closing_run answer 0, so that line stays code.
        if (p.indent < 4 && p.first_content_offset < line.size() &&
            line[p.first_content_offset] == cb.fence_char) {
          const uint32_t run = closing_run(line, p.first_content_offset, p.line_content_end, cb.fence_char);
          if (run >= cb.fence_length) {
            advance_by(p, line, p.first_content_offset + run - p.byte_offset, false);
            cb.closed = true;
            p.current = close_block(p, child);
            r.consumed = true;
            return r;
          }
        }
        skip_fence_offset(p, line, cb.fence_offset);
        break;
      }
      case NodeKind::HtmlBlock: {
        const uint8_t t = c.html_block().block_type;
        if (t < 1 || t > 7) internal_fault("assertion failed: html block type");
        // Types 1 to 5 run on through blank lines until place_text finds their end marker; types 6
        // and 7 end at a blank line.
        ok = t <= 5 || !p.line_is_blank;
        break;
      }
      case NodeKind::Paragraph:
        ok = !p.line_is_blank;
        break;
      case NodeKind::Heading:
      case NodeKind::TableRow:
      case NodeKind::TableCell:
      case NodeKind::DashHashLine:
        // These kinds hold a single line, so they never accept another one.
        ok = false;
        break;
      case NodeKind::FootnoteDefinition:
        if (p.indent >= 4)
          advance_by(p, line, 4, true);
        else
          ok = line == "\n" || line == "\r\n";
        break;
      case NodeKind::Table:
        ok = table_row_matches(p, line);
        break;
      default:
        // Other kinds, such as CommentBlock, accept the line without consuming anything.
        break;
    }
    if (!ok) {
      r.container = container;
      r.all_matched = false;
      const NodeId tip = p.current;
      // A callout opened on the line directly before, with nothing but titles inside, may take
      // this line as its first paragraph even though the quote marker is missing.
      if (!p.line_is_blank && tip != kNoNode && p.arena[tip].kind == NodeKind::Callout &&
          p.arena[tip].span.start.line + 1 == p.line_number) {
        bool only_titles = true;
        for (NodeId k = p.arena[tip].first_child; k != kNoNode; k = p.arena[k].next_sibling)
          if (p.arena[k].kind != NodeKind::CalloutTitle) only_titles = false;
        if (only_titles) r.lazy_callout = tip;
      }
      return r;
    }
    container = child;
  }
  r.container = container;
  return r;
}

// Records on the container and its last child whether this line was blank. The ancestors are
// cleared at the end, so the flag describes the innermost place the line reached.
void set_blank_flags(Parser& p, NodeId container) {
  Node& c = p.arena[container];
  if (p.line_is_blank && c.last_child != kNoNode) p.arena[c.last_child].ends_with_blank = true;
  // After its first line a comment block can gain the flag here, but text does not clear it.
  if (c.kind == NodeKind::CommentBlock && c.span.start.line < p.line_number) {
    if (p.line_is_blank) c.ends_with_blank = true;
  } else if (!p.line_is_blank) {
    c.ends_with_blank = false;
  } else {
    switch (c.kind) {
      case NodeKind::BlockQuote:
      case NodeKind::Heading:
      case NodeKind::ThematicBreak:
      case NodeKind::FencedQuote:
      case NodeKind::Alert:
      case NodeKind::Callout:
      case NodeKind::CalloutTitle:
      case NodeKind::DashHashLine:
      case NodeKind::CommentBlock:
      // A table's own lines are never blank; the position merely sits at their end.
      case NodeKind::Table:
      case NodeKind::TableRow:
        c.ends_with_blank = false;
        break;
      case NodeKind::CodeBlock:
        // Blank lines in a fenced block are content, not a gap after it.
        c.ends_with_blank = !c.code_block().fenced;
        break;
      case NodeKind::Item:
        // An empty item on its own first line is not counted as followed by a blank line.
        c.ends_with_blank = c.first_child != kNoNode || c.span.start.line < p.line_number;
        break;
      default:
        c.ends_with_blank = true;
        break;
    }
  }
  for (NodeId a = c.parent; a != kNoNode; a = p.arena[a].parent) p.arena[a].ends_with_blank = false;
}

// Cuts an ATX closing sequence; answers the end of the text to keep.
uint32_t heading_text_end(Parser& p, NodeId heading, std::string_view line) {
  // For "# a ##" the run of "#" starts at 4 after a space, so the end becomes 3 and "# a" remains.
  // In "# a#" no space precedes the run, and it stays as text.
  uint32_t end = p.line_content_end;
  auto rtrim = [&] {
    while (end > 0 && (is_space_or_tab(line[end - 1]) || line[end - 1] == '\v' || line[end - 1] == '\f'))
      --end;
  };
  rtrim();
  uint32_t n = end;
  while (n > 0 && line[n - 1] == '#') --n;
  if (n != end && n > 0 && is_space_or_tab(line[n - 1])) {
    end = n - 1;
    rtrim();
    p.arena[heading].heading().closed_sequence = true;
  }
  return end;
}

// Puts the rest of the line into a block once block starts have been tried. One pass is enough
// unless a comment block closes within the line; then the loop runs again for what follows the
// marker.
void place_text(Parser& p, NodeId container, NodeId last_matched, NodeId lazy_callout,
                std::string_view line) {
  for (;;) {
    scan_line_indent(p, line);
    set_blank_flags(p, container);

    // Lazy continuation: some open blocks did not match, yet no new block began. In "> a" followed
    // by "b", the second line joins the open paragraph and the quote stays open. With
    // quote_needs_space this is off directly below a Document or BlockQuote.
    if (p.current != last_matched && container == last_matched && !p.line_is_blank &&
        !(p.options.quote_needs_space && (p.arena[container].kind == NodeKind::Document ||
                                          p.arena[container].kind == NodeKind::BlockQuote))) {
      if (p.current == lazy_callout && lazy_callout != kNoNode) {
        NodeId para =
            open_child_block(p, p.current, std::monostate{}, NodeKind::Paragraph, p.first_content_offset + 1);
        advance_by(p, line, p.first_content_offset - p.byte_offset, false);
        append_line_text(p, para, line);
        p.current = para;
        return;
      }
      if (p.arena[p.current].kind == NodeKind::Paragraph) {
        append_line_text(p, p.current, line);
        return;
      }
    }

    // Only now is it certain that the line continues none of the unmatched blocks, so they can be
    // closed.
    while (p.current != last_matched && p.current != kNoNode && p.current != p.root)
      p.current = close_block(p, p.current);

    Node& c = p.arena[container];
    switch (c.kind) {
      case NodeKind::CommentBlock: {
        const std::string_view rest = line.substr(p.byte_offset);
        const size_t found = rest.find("%%");
        if (found == std::string_view::npos) {
          append_line_text(p, container, line);
          p.arena[container].span.end = SourcePoint{p.line_number, p.line_content_end};
          p.current = container;
          return;
        }
        // Taken before the append, which may itself move byte_offset past a partly consumed tab.
        const uint32_t at = p.byte_offset + static_cast<uint32_t>(found);
        append_line_text(p, container, line.substr(0, at));
        p.byte_offset = at;
        advance_by(p, line, 2, false);
        p.arena[container].comment_block().closed = true;
        p.arena[container].span.end = SourcePoint{p.line_number, p.byte_offset};
        container = close_block(p, container);
        p.current = container;
        scan_line_indent(p, line);
        if (p.line_is_blank) return;
        // Resets the matching state to the surrounding block, so the rest of the line is not
        // mistaken for a lazy continuation. For "a %% b", "a " ends the comment and "b" is parsed
        // as new content. Each round uses up a marker, so the loop ends.
        last_matched = container;
        lazy_callout = kNoNode;
        open_block_starts(p, container, line, true, kNoNode);
        continue;
      }
      case NodeKind::CodeBlock:
        append_line_text(p, container, line);
        break;
      case NodeKind::HtmlBlock: {
        // Appended before the end test, so the line holding the end marker belongs to the block.
        append_line_text(p, container, line);
        const std::string_view from =
            line.substr(p.first_content_offset < line.size() ? p.first_content_offset : line.size());
        const uint8_t t = c.html_block().block_type;
        if (t <= 5 && scan_html_block_end(t, from)) container = close_block(p, container);
        break;
      }
      default:
        if (p.line_is_blank) break;
        if (c.kind == NodeKind::Paragraph || c.kind == NodeKind::Heading ||
            c.kind == NodeKind::DashHashLine) {
          uint32_t end = static_cast<uint32_t>(line.size());
          if (c.kind == NodeKind::Heading && !c.heading().setext) end = heading_text_end(p, container, line);
          // For "# ##" the closing sequence is cut back to offset 1, before the content at 2, so
          // the heading gets no text.
          if (end < p.first_content_offset) break;
          advance_by(p, line, p.first_content_offset - p.byte_offset, false);
          append_line_text(p, container, line.substr(0, end));
          break;
        }
        {
          NodeId para = open_child_block(p, container, std::monostate{}, NodeKind::Paragraph,
                                         p.first_content_offset + 1);
          advance_by(p, line, p.first_content_offset - p.byte_offset, false);
          append_line_text(p, para, line);
          container = para;
        }
        break;
    }
    // Becomes the tip that the next line is compared with.
    p.current = container;
    return;
  }
}

// Closes the blocks that may not outlive the line, last added first. If the tip lies inside such a
// block, everything between them is closed first; otherwise the tip stays where it is. A block
// left without children is removed from the tree.
void work_off_line_end_closers(Parser& p) {
  while (!p.line_end_closers.empty()) {
    const NodeId entry = p.line_end_closers.back();
    if (p.arena[entry].open) {
      bool below = false;
      for (NodeId a = p.current; a != kNoNode; a = p.arena[a].parent)
        if (a == entry) below = true;
      if (below) {
        while (p.current != entry) p.current = close_block(p, p.current);
        p.current = close_block(p, entry);
      } else {
        close_block(p, entry);
      }
    }
    p.line_end_closers.pop_back();
    if (p.arena[entry].first_child == kNoNode) p.arena.detach(entry);
  }
}

// Cuts one line ending: "ab" with carriage return and line feed gives 2, as does "ab" with either
// one alone.
uint32_t content_end_of(std::string_view line) {
  size_t end = line.size();
  if (end > 0 && line[end - 1] == '\n') --end;
  if (end > 0 && line[end - 1] == '\r') --end;
  return static_cast<uint32_t>(end);
}

}  // namespace

// Runs one line through matching, block starts, text placement and the line-end closers. The order
// matters, since each step works from the position and container left by the one before.
void consume_line(Parser& p, std::string_view line) {
  p.line_length = static_cast<uint32_t>(line.size());
  p.line_content_end = content_end_of(line);
  p.byte_offset = p.column = 0;
  p.first_content_offset = p.first_content_column = p.indent = 0;
  p.tab_partly_consumed = false;
  p.line_is_blank = false;
  p.thematic_break_stop = 0;
  // Skips a UTF-8 byte order mark on the first line without counting a column, so indentation is
  // still measured from 0. The test needs the line number before it is raised.
  if (p.line_number == 0 && line.size() >= 3 && static_cast<uint8_t>(line[0]) == 0xEF &&
      static_cast<uint8_t>(line[1]) == 0xBB && static_cast<uint8_t>(line[2]) == 0xBF)
    p.byte_offset = 3;
  ++p.line_number;

  MatchResult m = match_open_blocks(p, line);
  if (!m.consumed) {
    const NodeId tip = p.current;
    NodeId container = m.container;
    open_block_starts(p, container, line, m.all_matched, m.lazy_callout);
    // A changed tip means the block starts have already dealt with the line, so its text must not
    // be placed a second time.
    if (p.current == tip && !p.cancelled()) place_text(p, container, m.container, m.lazy_callout, line);
    work_off_line_end_closers(p);
  }
  p.previous_line_end = p.line_content_end;
  p.line_length = 0;
  p.line_content_end = 0;
}

}  // namespace mdp::detail
