// Opening and finalising blocks, end positions and link reference definitions.
#include <algorithm>

#include "parser/blocks.h"
#include "parser/fault.h"
#include "parser/text_clean.h"
#include "scanners/scanners.h"
#include "strings/strings.h"

namespace mdp::detail {
namespace {

// Opens and closes blocks, and settles what is known only at the close: end positions, code and
// HTML text, list tightness and link reference definitions. open_child_block first closes
// ancestors that may not hold the new kind; close_block sets an end and then finishes the block by
// its kind. An end column of 0 marks an end not yet known, and closing a list or footnote
// definition fills in those left below it. Block text sits in a content record or in the parser's
// pending range, which must be flushed or copied before the text is used.
bool collects_text(NodeKind k) {
  return k == NodeKind::CodeBlock || k == NodeKind::HtmlBlock || k == NodeKind::Paragraph ||
         k == NodeKind::Heading || k == NodeKind::TableCell || k == NodeKind::DashHashLine ||
         k == NodeKind::CommentBlock;
}

// Follows last children down through lists and items, so a blank line recorded at the tail of a
// nested list counts for the outer block too.
bool ends_with_blank_line(const NodeArena& a, NodeId n) {
  while (n != kNoNode) {
    if (a[n].ends_with_blank) return true;
    const NodeKind k = a[n].kind;
    n = (k == NodeKind::List || k == NodeKind::Item || k == NodeKind::TaskItem) ? a[n].last_child : kNoNode;
  }
  return false;
}

// Blank lines count only when something follows them in the list: one after the last child of the
// last item leaves the list tight.
bool list_is_tight(const NodeArena& a, NodeId list) {
  for (NodeId item = a[list].first_child; item != kNoNode; item = a[item].next_sibling) {
    if (a[item].ends_with_blank && a[item].next_sibling != kNoNode) return false;
    for (NodeId sub = a[item].first_child; sub != kNoNode; sub = a[sub].next_sibling)
      if ((a[item].next_sibling != kNoNode || a[sub].next_sibling != kNoNode) && ends_with_blank_line(a, sub))
        return false;
  }
  return true;
}

// Children whose end is still unknown are passed over; the answer is empty when no child has an
// end.
std::optional<SourcePoint> largest_child_end(const NodeArena& a, NodeId n) {
  std::optional<SourcePoint> best;
  for (NodeId c = a[n].first_child; c != kNoNode; c = a[c].next_sibling)
    if (a[c].span.end.column != 0 && (!best || a[c].span.end > *best)) best = a[c].span.end;
  return best;
}

size_t line_ending_length(std::string_view s, size_t pos) {
  if (pos >= s.size()) return 0;
  if (s[pos] == '\r') return (pos + 1 < s.size() && s[pos + 1] == '\n') ? 2 : 1;
  return s[pos] == '\n' ? 1 : 0;
}

void finish_code_block(Parser& p, NodeId node) {
  CodeBlockData& cb = p.arena[node].code_block();
  std::string text;
  const bool pending_here = p.pending_text == node;
  if (pending_here && !p.arena.content(node)) {
    // All the text is one range of the input: one copy of the right size.
    text.assign(p.pending_begin, static_cast<size_t>(p.pending_end - p.pending_begin));
    // The range has been copied, so the mark is cleared; a later flush would otherwise still see
    // text waiting for this closed block.
    p.pending_text = kNoNode;
  } else if (p.arena.content(node)) {
    if (pending_here) flush_pending_text(p);
    text = std::move(p.arena.take_content(node)->content);
  }
  if (cb.fenced) {
    // The first line of a fenced block's text is its info string: "cpp\nint x;\n" gives the info
    // "cpp" and the literal "int x;\n".
    size_t eol = 0;
    while (eol < text.size() && !is_line_end_byte(text[eol])) ++eol;
    cb.info = resolve_escapes_and_entities(std::string_view(text).substr(0, eol));
    if (cb.info.empty() && p.options.fallback_info) cb.info = *p.options.fallback_info;
    size_t cut = eol;
    // Two separate tests remove a CR, an LF or a CRLF pair, and do nothing when the text stops
    // after the info string.
    if (cut < text.size() && text[cut] == '\r') ++cut;
    if (cut < text.size() && text[cut] == '\n') ++cut;
    text.erase(0, cut);
  } else {
    // Trailing blank lines go, but spaces on the last line with text stay: for "a  \n\n" `i` stops
    // at 1, moves on to 3, and the result is "a  \n".
    size_t i = text.size();
    while (i > 0 && (is_space_or_tab(text[i - 1]) || is_line_end_byte(text[i - 1]))) --i;
    if (i == 0) {
      text.clear();
    } else {
      while (i < text.size() && !is_line_end_byte(text[i])) ++i;
      text.resize(i);
      text.push_back('\n');
    }
  }
  // Code is copied out of the page, so its lines are joined by LF whatever
  // the file's line endings were.
  if (text.find('\r') != std::string::npos) {
    std::string joined;
    joined.reserve(text.size());
    // A CR before an LF is dropped and a lone CR becomes an LF: "a\r\nb\rc" turns into "a\nb\nc".
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\r') {
        joined.push_back(text[i]);
      } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
        joined.push_back('\n');
      }
    }
    text = std::move(joined);
  }
  cb.literal = std::move(text);
}

void finish_html_block(NodeArena& arena, NodeId node) {
  Node& n = arena[node];
  HtmlBlockData& h = n.html_block();
  std::unique_ptr<NodeContent> content = arena.take_content(node);
  h.literal = content ? std::move(content->content) : std::string();
  // The literal keeps its trailing line endings; they are left out of this view so that the end
  // position falls on the last line with other bytes.
  std::string_view body = h.literal;
  while (!body.empty() && is_line_end_byte(body.back())) body.remove_suffix(1);
  uint32_t lines = 0;
  size_t last_start = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    const size_t len = line_ending_length(body, i);
    if (len) {
      ++lines;
      // Steps over the second byte of a CRLF pair, which would otherwise count as another line.
      i += len - 1;
      last_start = i + 1;
    }
  }
  const uint32_t offset = content && lines < content->line_starts.size() ? content->line_starts[lines] : 0;
  n.span.end =
      SourcePoint{n.span.start.line + lines, static_cast<uint32_t>(body.size() - last_start) + offset};
}

}  // namespace

// `start_column` is 1-based, so 0 is a caller's mistake and faults. The block lands under the
// nearest ancestor that may hold it, which can be higher than the `parent` passed in.
NodeId open_child_block(Parser& p, NodeId parent, NodeValue value, NodeKind kind, uint32_t start_column) {
  if (start_column == 0) internal_fault("assertion failed: start_column > 0");
  while (!may_contain(p.arena, parent, kind)) {
    // close_block faults on a block that is already closed, so for such an ancestor the loop just
    // steps to its parent.
    const NodeId up = p.arena[parent].open ? close_block(p, parent) : p.arena[parent].parent;
    if (up == kNoNode) internal_fault("no ancestor may hold the new block");
    parent = up;
  }
  const NodeId id =
      p.arena.alloc(kind, std::move(value), SourceSpan{{p.line_number, start_column}, {p.line_number, 0}});
  p.arena[id].open = true;
  // A code block gets its content only when its text is not one range of the input.
  if (collects_text(kind) && kind != NodeKind::CodeBlock) p.arena.ensure_content(id);
  p.arena.append(parent, id);
  return id;
}

NodeId close_block(Parser& p, NodeId node) {
  Node& n = p.arena[node];
  if (!n.open) internal_fault("assertion failed: ast.open");
  n.open = false;
  // A code block without a content record takes its range in one copy.
  if (p.pending_text == node && p.arena.content(node)) flush_pending_text(p);

  const bool keeps_end = n.kind == NodeKind::ThematicBreak || n.kind == NodeKind::Table ||
                         n.kind == NodeKind::TableRow || n.kind == NodeKind::CommentBlock ||
                         // An indented code block ends at its last line with text, set as lines are added.
                         (n.kind == NodeKind::CodeBlock && !n.code_block().fenced && n.span.end.column != 0);
  if (p.line_length != 0) {
    if (keeps_end) {
    } else if (n.kind == NodeKind::Document || n.kind == NodeKind::FencedQuote ||
               n.kind == NodeKind::ColonFence ||
               (n.kind == NodeKind::CodeBlock && n.code_block().fenced && n.code_block().closed) ||
               // Only its closing fence closes a multiline alert while a line is read.
               (n.kind == NodeKind::Alert && n.alert().multiline)) {
      n.span.end = SourcePoint{p.line_number, p.line_content_end};
    } else if (!p.line_end_closers.empty() && n.span.start.line == p.line_number) {
      n.span.end = SourcePoint{p.line_number, p.line_content_end};
    } else {
      n.span.end = SourcePoint{p.line_number - 1, p.previous_line_end};
    }
  } else if (!keeps_end || n.span.end.column == 0) {
    // With no line being read, line_number still names the last line, so it pairs with
    // previous_line_end without the minus one.
    n.span.end = SourcePoint{p.line_number, p.previous_line_end};
  }

  switch (n.kind) {
    case NodeKind::List: {
      // After a blank line the blocks below can still have end column 0; they are filled in first,
      // and the list then takes its last child's end.
      if (auto end = fix_open_end_positions(p, node)) p.arena[node].span.end = *end;
      const bool tight = list_is_tight(p.arena, node);
      p.arena[node].list().tight = tight;
      // Plain items carry a copy of the flag; TaskItem children are skipped.
      for (NodeId item = p.arena[node].first_child; item != kNoNode; item = p.arena[item].next_sibling)
        if (p.arena[item].kind == NodeKind::Item) p.arena[item].list().tight = tight;
      break;
    }
    case NodeKind::Item:
    case NodeKind::TaskItem: {
      // An item closed after its list (a new block closed the list first)
      // misses the list's end fix-up; after a blank line it would keep the
      // open mark as its end, so it takes the end of its content here.
      const NodeId parent = n.parent;
      // An item under a list that is still open is left alone, because closing that list fills in
      // the end.
      if (n.span.end.column == 0 && parent != kNoNode && !p.arena[parent].open) {
        fix_open_end_positions(p, node);
        p.arena[node].span.end = largest_child_end(p.arena, node).value_or(p.arena[node].span.start);
      }
      break;
    }
    case NodeKind::DefinitionItem:
    case NodeKind::DefinitionTerm:
    case NodeKind::DefinitionBody:
      if (n.span.end.column == 0) n.span.end = largest_child_end(p.arena, node).value_or(n.span.start);
      break;
    case NodeKind::CodeBlock:
      finish_code_block(p, node);
      break;
    case NodeKind::HtmlBlock:
      finish_html_block(p.arena, node);
      break;
    case NodeKind::Paragraph: {
      // The parent is read before the paragraph can be detached, since the caller continues from
      // it. A paragraph with nothing left but white space after its definitions leaves the tree.
      const NodeId parent = n.parent;
      if (!extract_reference_definitions(p, node)) {
        p.arena.drop_content(node);
        p.arena.detach(node);
      }
      return parent;
    }
    case NodeKind::FootnoteDefinition:
      if (auto end = fix_open_end_positions(p, node)) p.arena[node].span.end = *end;
      break;
    case NodeKind::CommentBlock:
      if (std::unique_ptr<NodeContent> content = p.arena.take_content(node))
        n.comment_block().text = std::move(content->content);
      break;
    default:
      break;
  }
  return p.arena[node].parent;
}

std::optional<SourcePoint> fix_open_end_positions(Parser& p, NodeId node) {
  NodeArena& a = p.arena;
  bool fixed = false;
  for (NodeId child = a[node].first_child; child != kNoNode; child = a[child].next_sibling) {
    Traversal walk(a, child);
    while (auto step = walk.next()) {
      // Work is done on leaving a node, when its children already have their ends, so a value
      // found deep down travels up: a paragraph ending at 5:7 gives its item 5:7. A node without
      // children falls back to its own start.
      if (step->second != Edge::Leave) continue;
      if (p.poll_cancel()) return std::nullopt;
      Node& n = a[step->first];
      if (n.span.end.column != 0) continue;
      n.span.end = largest_child_end(a, step->first).value_or(n.span.start);
      fixed = true;
    }
  }
  // Changed ends are recorded for lists alone; the driver reads this record to run the repair
  // stage and to hold back the text stage for blocks inside these lists.
  if (fixed && a[node].kind == NodeKind::List) {
    p.list_end_repair_needed = true;
    p.lists_to_repair.push_back(node);
  }
  const NodeId last = a[node].last_child;
  if (last != kNoNode && a[last].span.end.column != 0) return a[last].span.end;
  return std::nullopt;
}

namespace {

// Offset just past the spaces and tabs at `i`.
size_t skip_spaces(std::string_view s, size_t i) {
  while (i < s.size() && is_space_or_tab(s[i])) ++i;
  return i;
}

// Offset past optional spaces, at most one line ending, and spaces again.
size_t skip_spaces_and_one_line_end(std::string_view s, size_t i) {
  // Stopping after one line ending keeps the parts of a definition on the same or the next line; a
  // second line ending is left in place for the caller to meet.
  i = skip_spaces(s, i);
  i += line_ending_length(s, i);
  return skip_spaces(s, i);
}

// Offset past a line's trailing spaces and its line ending, or nothing when
// other text follows first.
std::optional<size_t> at_line_end(std::string_view s, size_t i) {
  i = skip_spaces(s, i);
  // The end of the text counts as a line end, so a definition on the last line needs no line
  // ending.
  if (i == s.size()) return i;
  const size_t len = line_ending_length(s, i);
  if (len == 0) return std::nullopt;
  return i + len;
}

// Closing bracket offset of a link label starting with "[" at `i`.
std::optional<size_t> scan_label(std::string_view s, size_t i) {
  bool nonblank = false;
  size_t j = i + 1;
  for (; j < s.size(); ++j) {
    const char c = s[j];
    // `j - i - 1` is the number of bytes since the "[", so a label of 999 bytes passes and a
    // longer one is refused.
    if (j - i - 1 > 999) return std::nullopt;
    // An escaped character is stepped over as a pair, so it cannot close or break the label:
    // "[a\]b]" closes at offset 5, not 3.
    if (c == '\\' && j + 1 < s.size() && is_ascii_punctuation(static_cast<uint8_t>(s[j + 1]))) {
      nonblank = true;
      ++j;
      continue;
    }
    if (c == '[') return std::nullopt;
    if (c == ']') break;
    if (!is_space_class(static_cast<uint8_t>(c))) nonblank = true;
  }
  if (j >= s.size() || !nonblank || j - i - 1 > 999) return std::nullopt;
  return j;
}

// `end` is the content offset just past the definition's last line, where the next definition may
// begin.
struct Definition {
  std::string label;
  ReferenceTarget target;
  size_t end = 0;
};

// Maps content offsets to document positions through the line starts; the
// offsets asked for only grow, so the scan resumes where it stopped.
class ContentPoints {
 public:
  // Keeps a reference to the content, which must stay unchanged while points are asked for; the
  // caller erases text only after its last lookup.
  ContentPoints(const NodeContent& c, uint32_t first_line) : c_(c), first_line_(first_line) {}

  SourcePoint at(size_t offset) {
    const std::string_view s = c_.content;
    while (scanned_ < offset && scanned_ < s.size()) {
      const size_t len = line_ending_length(s, scanned_);
      if (len == 0) {
        ++scanned_;
        continue;
      }
      // An offset inside a line ending still belongs to the line it ends, so the scan stops before
      // that ending.
      if (scanned_ + len > offset) break;
      scanned_ += len;
      ++line_;
      line_begin_ = scanned_;
    }
    const uint32_t start = line_ < c_.line_starts.size() ? c_.line_starts[line_] : 0;
    return SourcePoint{first_line_ + line_, static_cast<uint32_t>(start + (offset - line_begin_) + 1)};
  }

 private:
  const NodeContent& c_;
  uint32_t first_line_;
  size_t scanned_ = 0;
  uint32_t line_ = 0;
  size_t line_begin_ = 0;
};

// Reads one definition at `pos` and changes nothing in the content. For "[a]: /u 't'\n" the label
// closes at 2, the destination covers 5 to 6, the title starts at 8 and `end` becomes 12.
std::optional<Definition> read_definition(const NodeContent& c, ContentPoints& points, size_t pos) {
  const std::string_view s = c.content;
  const auto close = scan_label(s, pos);
  if (!close || *close + 1 >= s.size() || s[*close + 1] != ':') return std::nullopt;
  Definition d;
  d.label = normalise_reference_label(s.substr(pos + 1, *close - pos - 1), true);
  if (d.label.empty()) return std::nullopt;
  const size_t dest_at = skip_spaces_and_one_line_end(s, *close + 2);
  const auto dest = scan_link_destination(s.substr(dest_at));
  // An empty destination is accepted only in angle brackets, as in "<>"; a bare one must take at
  // least one byte.
  if (!dest || (!dest->angle && dest->consumed == 0)) return std::nullopt;
  const size_t dest_end = dest_at + dest->consumed;
  d.target.url = unescape_link_destination(dest->destination);
  d.target.destination_span = SourceSpan{points.at(dest_at), points.at(dest_end - 1)};

  // A title needs white space before it; without a valid title the
  // definition must end with its destination's line.
  const size_t title_at = skip_spaces_and_one_line_end(s, dest_end);
  if (title_at > dest_end && title_at < s.size()) {
    if (auto title_len = scan_link_title(s.substr(title_at))) {
      // A title counts only if nothing but spaces follows it on its line. When it fails on a line
      // of its own, the definition can still end after the destination, and the would-be title
      // stays as paragraph text.
      if (auto end = at_line_end(s, title_at + *title_len)) {
        d.target.title = unescape_link_title(s.substr(title_at, *title_len));
        d.end = *end;
        return d;
      }
    }
  }
  const auto end = at_line_end(s, dest_end);
  if (!end) return std::nullopt;
  d.end = *end;
  return d;
}

}  // namespace

// Runs when a paragraph closes. Definitions are taken one after another from the very start, and
// the first thing that is not one ends the search, so a "[a]: /u" after ordinary text stays text.
bool extract_reference_definitions(Parser& p, NodeId paragraph) {
  // The content must be complete before it is scanned, so text still waiting for this paragraph is
  // copied in first.
  if (p.pending_text == paragraph) flush_pending_text(p);
  Node& para = p.arena[paragraph];
  NodeContent* found = p.arena.content(paragraph);
  if (found == nullptr) return false;
  NodeContent& c = *found;
  size_t pos = 0;
  ContentPoints points(c, para.span.start.line);
  while (pos < c.content.size() && c.content[pos] == '[') {
    if (p.poll_cancel()) break;
    auto d = read_definition(c, points, pos);
    if (!d) break;
    // try_emplace leaves an existing entry alone, so the first definition of a label wins over
    // later duplicates.
    p.references.entries.try_emplace(std::move(d->label), std::move(d->target));
    pos = d->end;
  }
  if (pos > 0) {
    uint32_t removed_lines = 0;
    for (size_t i = 0; i < pos; ++i) {
      const size_t len = line_ending_length(c.content, i);
      if (len) {
        ++removed_lines;
        i += len - 1;
      }
    }
    c.content.erase(0, pos);
    // The clamp keeps the erase inside the vector when there are fewer line starts than removed
    // lines.
    const size_t drop = std::min<size_t>(removed_lines, c.line_starts.size());
    c.line_starts.erase(c.line_starts.begin(), c.line_starts.begin() + static_cast<ptrdiff_t>(drop));
    para.span.start.line += removed_lines;
    if (!c.line_starts.empty()) para.span.start.column = c.line_starts.front() + 1;
  }
  // Decides whether the paragraph survives: close_block removes it on false, which is also the
  // answer for empty content.
  for (char ch : c.content)
    if (!is_space_or_tab(ch) && !is_line_end_byte(ch)) return true;
  return false;
}

}  // namespace mdp::detail
