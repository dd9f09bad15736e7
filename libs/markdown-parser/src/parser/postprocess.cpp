// Post-processing of the finished tree: caret footnotes, footnote numbering,
// list end repair, and text merging with task marks and e-mail autolinks.
#include <algorithm>
#include <array>
#include <unordered_map>

#include "parser/ancestry.h"
#include "parser/autolink/autolink.h"
#include "parser/blocks.h"
#include "parser/fault.h"
#include "strings/strings.h"

namespace mdp::detail {

bool move_caret_footnotes(Parser& p) {
  std::vector<NodeId> defs = std::move(p.inline_footnote_definitions);
  p.inline_footnote_definitions.clear();
  for (NodeId d : defs) {
    if (p.poll_cancel()) return false;
    p.arena.append(p.root, d);
  }
  return true;
}

namespace {

struct FootnoteEntry {
  std::string name;
  std::optional<uint32_t> number;
  NodeId definition = kNoNode;
  uint32_t references = 0;
};

}  // namespace

bool process_footnotes(Parser& p) {
  NodeArena& a = p.arena;
  std::vector<FootnoteEntry> entries;
  std::unordered_map<std::string, size_t> by_key;
  std::vector<NodeId> references;
  auto add_definition = [&](NodeId n) {
    const std::string& name = a[n].footnote_definition().name;
    entries.push_back(FootnoteEntry{name, std::nullopt, n, 0});
    by_key[normalise_reference_label(name, true)] = entries.size() - 1;
  };
  if (p.footnotes_recorded) {
    // Blocks are made in document order, so the recorded definitions are in
    // that order; those no longer in the tree or inside another definition
    // do not count.
    Ancestry ancestry(a, p.root);
    auto is_definition = [&](NodeId n) { return a[n].kind == NodeKind::FootnoteDefinition; };
    for (NodeId d : p.footnote_definitions) {
      if (p.poll_cancel()) return false;
      const NodeId parent = a[d].parent;
      if (ancestry.in_tree(parent, is_definition) && !ancestry.marked(parent, is_definition))
        add_definition(d);
    }
    for (NodeId block : p.footnote_reference_blocks) {
      if (!ancestry.in_tree(block, is_definition)) continue;
      Traversal walk(a, block);
      while (auto step = walk.next())
        if (step->second == Edge::Enter && a[step->first].kind == NodeKind::FootnoteReference)
          references.push_back(step->first);
    }
  } else {
    // One walk collects both: definitions nested in a definition are not
    // definitions of their own, references anywhere are references.
    uint32_t inside_definition = 0;
    Traversal walk(a, p.root);
    while (auto step = walk.next()) {
      const NodeId n = step->first;
      const NodeKind k = a[n].kind;
      if (k == NodeKind::FootnoteDefinition) {
        if (step->second == Edge::Leave) {
          --inside_definition;
          continue;
        }
        if (inside_definition++ == 0) {
          if (p.poll_cancel()) return false;
          add_definition(n);
        }
      } else if (k == NodeKind::FootnoteReference && step->second == Edge::Enter) {
        references.push_back(n);
      }
    }
  }
  if (entries.empty() && references.empty()) return true;

  uint32_t next_number = 1;
  for (NodeId ref : references) {
    if (p.poll_cancel()) return false;
    FootnoteReferenceData& r = a[ref].footnote_reference();
    auto found = by_key.find(normalise_reference_label(r.name, true));
    if (found != by_key.end()) {
      FootnoteEntry& e = entries[found->second];
      if (!e.number) e.number = next_number++;
      e.references += 1;
      r.ordinal = e.references;
      r.footnote_number = *e.number;
      r.name = normalise_reference_label(e.name, false);
      continue;
    }
    if (r.footnote_texts.empty()) internal_fault("assertion failed: !footnote_texts.is_empty()");
    std::vector<FootnoteTextPiece> pieces;
    pieces.reserve(r.footnote_texts.size() + 2);
    pieces.push_back({"[", 1});
    for (auto& piece : r.footnote_texts) pieces.push_back(std::move(piece));
    pieces.push_back({"]", 1});
    const uint32_t line = a[ref].span.start.line;
    uint32_t column = a[ref].span.start.column;
    NodeId previous = ref;
    // Pieces that stand as themselves in the source are one text: a page of
    // a million unresolved references then costs a node each, not three.
    bool literal = true;
    uint32_t width = 0;
    std::string whole;
    for (const auto& piece : pieces) {
      literal = literal && piece.width == piece.text.size();
      width += piece.width;
      whole += piece.text;
    }
    if (literal) {
      pieces.clear();
      pieces.push_back({std::move(whole), width});
    }
    for (auto& piece : pieces) {
      const uint32_t width = piece.width;
      const NodeId t = a.alloc(NodeKind::Text, std::string_view(piece.text),
                               SourceSpan{{line, column}, {line, column + (width > 0 ? width - 1 : 0)}});
      a.insert_after(previous, t);
      previous = t;
      column += width;
    }
    a.detach(ref);
    // The reference is gone from the tree: its record is not held on.
    a[ref].value = std::monostate{};
  }

  std::vector<size_t> order;
  for (const auto& [key, index] : by_key) order.push_back(index);
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    const auto& ex = entries[x].number;
    const auto& ey = entries[y].number;
    if (ex && ey) return *ex < *ey;
    if (ex || ey) return ex.has_value();
    return x < y;
  });
  for (size_t index : order) {
    if (p.poll_cancel()) return false;
    const FootnoteEntry& e = entries[index];
    if (!e.number) {
      if (!p.options.footnotes_in_place) a.detach(e.definition);
      continue;
    }
    FootnoteDefinitionData& d = a[e.definition].footnote_definition();
    d.name = e.name;
    d.total_references = e.references;
    if (!p.options.footnotes_in_place) a.append(p.root, e.definition);
  }
  return true;
}

// Only lists closed while something inside them was still open can end
// before their last content; each gets the largest end found below it.
bool repair_list_ends(Parser& p) {
  NodeArena& a = p.arena;
  for (NodeId list : p.lists_to_repair) {
    if (p.poll_cancel()) return false;
    SourcePoint best = a[list].span.end;
    Traversal walk(a, list);
    while (auto step = walk.next()) {
      if (step->second != Edge::Enter || step->first == list) continue;
      const SourcePoint e = a[step->first].span.end;
      if (e.column != 0 && (best.column == 0 || e > best)) best = e;
    }
    if (best.column != 0) a[list].span.end = best;
  }
  return true;
}

namespace {

struct TextPiece {
  SourceSpan span;
  size_t length = 0;
};

// Maps byte counts of a merged text back to source columns.
class TextPieces {
 public:
  // A piece that carries on a literal one on its line joins it: a run of
  // thousands of one-byte texts (unmatched brackets) is one piece.
  void add(const SourceSpan& span, size_t length) {
    if (!pieces_.empty() && is_literal(span, length)) {
      TextPiece& last = pieces_.back();
      if (is_literal(last.span, last.length) && last.span.end.line == span.start.line &&
          last.span.end.column + 1 == span.start.column) {
        last.span.end = span.end;
        last.length += length;
        return;
      }
    }
    pieces_.push_back({span, length});
  }
  // Empties the map for the next text, keeping its storage.
  void clear() {
    pieces_.clear();
    index_ = 0;
  }
  size_t size() const { return pieces_.size(); }

  static bool is_literal(const SourceSpan& span, size_t length) {
    return span.start.line == span.end.line && span.end.column >= span.start.column &&
           span.end.column - span.start.column + 1 == length;
  }

  // Whether the byte at this offset of the merged text stands as itself in
  // the source: not the result of an escape or an entity, whose piece covers
  // more columns than it has bytes.
  bool literal_at(size_t offset) {
    for (size_t i = index_; i < pieces_.size(); ++i) {
      const TextPiece& piece = pieces_[i];
      // A piece over several lines, or with no columns, cannot tell.
      if (offset < piece.length)
        return piece.span.start.line != piece.span.end.line ||
               piece.span.end.column < piece.span.start.column || is_literal(piece.span, piece.length);
      offset -= piece.length;
    }
    return true;
  }

  // Consumes n bytes; answers the position of the last of them (for n = 0 the
  // column before the current piece).
  SourcePoint consume(size_t n) {
    while (index_ < pieces_.size() && n > pieces_[index_].length) {
      n -= pieces_[index_].length;
      ++index_;
    }
    if (index_ >= pieces_.size()) {
      // Ran past the recorded pieces: stay at the last known end.
      return pieces_.empty() ? SourcePoint{} : pieces_.back().span.end;
    }
    TextPiece& piece = pieces_[index_];
    if (n == piece.length) {
      ++index_;
      return piece.span.end;
    }
    // A piece whose columns differ from its bytes (an entity, an escape) is
    // split by bytes from its start, clamped so the column stays inside it.
    const uint32_t start = piece.span.start.column;
    const uint32_t last = std::max(piece.span.end.column, start);
    const uint32_t moved = std::min<uint32_t>(start + static_cast<uint32_t>(n), last);
    piece.span.start.column = moved;
    piece.length -= n;
    if (n == 0) return SourcePoint{piece.span.start.line, start - 1};
    return SourcePoint{piece.span.start.line, std::min<uint32_t>(start + static_cast<uint32_t>(n) - 1, last)};
  }

 private:
  // Up to four pieces without a heap allocation.
  class Store {
   public:
    void push_back(const TextPiece& piece) {
      if (size_ < local_.size())
        local_[size_] = piece;
      else
        more_.push_back(piece);
      ++size_;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    TextPiece& operator[](size_t i) { return i < local_.size() ? local_[i] : more_[i - local_.size()]; }
    TextPiece& back() { return (*this)[size_ - 1]; }
    void clear() {
      more_.clear();
      size_ = 0;
    }

   private:
    std::array<TextPiece, 4> local_{};
    std::vector<TextPiece> more_;
    size_t size_ = 0;
  };
  Store pieces_;
  size_t index_ = 0;
};

bool is_mark_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

struct TaskMark {
  size_t open = 0;     // offset of "["
  size_t close = 0;    // offset of "]"
  size_t removed = 0;  // bytes through "]" and one white-space byte
  std::optional<char32_t> symbol;
};

std::optional<TaskMark> find_task_mark(std::string_view text, bool relaxed) {
  size_t i = 0;
  while (i < text.size() && is_mark_space(text[i])) ++i;
  if (i >= text.size() || text[i] != '[') return std::nullopt;
  TaskMark m;
  m.open = i;
  if (i + 1 >= text.size()) return std::nullopt;
  size_t len = 1;
  const char32_t c = decode_utf8(text, i + 1, &len);
  const size_t close = i + 1 + len;
  if (close >= text.size() || text[close] != ']') return std::nullopt;
  if (!relaxed && c != ' ' && c != 'x' && c != 'X') return std::nullopt;
  if (close + 1 < text.size() && !is_mark_space(text[close + 1])) return std::nullopt;
  m.close = close;
  m.removed = close + 1 < text.size() ? close + 2 : close + 1;
  if (c != ' ') m.symbol = c;
  return m;
}

class TextPass {
 public:
  explicit TextPass(Parser& p) : p_(p), a_(p.arena) {}

  // Post-processes the texts below `top` (a block outside any link).
  bool run(NodeId top) {
    std::vector<std::pair<NodeId, bool>>& stack = stack_;
    stack.clear();
    stack.emplace_back(top, false);
    while (!stack.empty()) {
      const auto [node, in_link] = stack.back();
      stack.pop_back();
      NodeId child = a_[node].first_child;
      while (child != kNoNode) {
        const NodeKind k = a_[child].kind;
        if (k == NodeKind::Text) {
          if (p_.poll_cancel()) return false;
          child = handle_text(node, child, in_link);
        } else if (a_[child].first_child == kNoNode) {
          // Nothing below it to post-process.
        } else if (k == NodeKind::Link || k == NodeKind::Image || k == NodeKind::DoubleBracketLink) {
          stack.emplace_back(child, true);
        } else {
          stack.emplace_back(child, in_link);
        }
        child = a_[child].next_sibling;
      }
    }
    return true;
  }

 private:
  // Answers the node after which the walk goes on.
  NodeId handle_text(NodeId parent, NodeId text, bool in_link) {
    // One map for every text of the pass: it is reset, not rebuilt, per text.
    TextPieces& pieces = pieces_;
    pieces.clear();
    pieces.add(a_[text].span, a_[text].text().size());
    const NodeId after = a_[text].next_sibling;
    if (after != kNoNode && a_[after].kind == NodeKind::Text) {
      // Size the merged text once, so that each piece is appended in place.
      size_t total = a_[text].text().size();
      for (NodeId next = after; next != kNoNode && a_[next].kind == NodeKind::Text;
           next = a_[next].next_sibling)
        total += a_[next].text().size();
      a_.reserve_text(text, total);
    }
    for (NodeId next = after; next != kNoNode && a_[next].kind == NodeKind::Text;
         next = a_[text].next_sibling) {
      a_.append_text(text, a_[next].text());
      a_[text].span.end = a_[next].span.end;
      pieces.add(a_[next].span, a_[next].text().size());
      a_.detach(next);
      a_.set_text(next, std::string_view());
    }

    if (p_.options.tasklist) {
      if (std::optional<NodeId> removed_paragraph = task_mark(parent, text, pieces)) {
        if (*removed_paragraph != kNoNode) return text;
      }
    }
    if (p_.options.autolink && !in_link) return email_links(text, pieces);
    return text;
  }

  // Turns a leading task mark into a TaskItem; answers the detached
  // paragraph (kNoNode when it stays) when a mark was taken.
  std::optional<NodeId> task_mark(NodeId parent, NodeId text, TextPieces& pieces) {
    Node& pn = a_[parent];
    const bool in_item = pn.kind == NodeKind::Paragraph && pn.first_child == text && pn.parent != kNoNode &&
                         a_[pn.parent].kind == NodeKind::Item && a_[pn.parent].first_child == parent &&
                         a_[pn.parent].parent != kNoNode && a_[a_[pn.parent].parent].kind == NodeKind::List;
    const bool in_cell = pn.kind == NodeKind::TableCell && p_.options.table_task_items &&
                         pn.first_child == text && a_[text].next_sibling == kNoNode;
    if (!in_item && !in_cell) return std::nullopt;
    const std::string_view s = a_[text].text();
    auto mark = find_task_mark(s, p_.options.relaxed_task_marks);
    // An escaped bracket is literal text, not a task mark.
    if (!mark || !pieces.literal_at(mark->open) || !pieces.literal_at(mark->close)) return std::nullopt;
    const SourceSpan text_span = a_[text].span;
    const SourceSpan mark_span{
        {text_span.start.line, text_span.start.column + static_cast<uint32_t>(mark->open)},
        {text_span.start.line, text_span.start.column + static_cast<uint32_t>(mark->close)}};
    TaskItemData data{mark->symbol, mark_span};

    if (in_cell) {
      if (mark->removed < s.size() && !trim_spaces(s.substr(mark->removed)).empty()) return std::nullopt;
      a_.set_text(text, std::string_view());
      const NodeId task = a_.alloc(NodeKind::TaskItem, Box<TaskItemData>(data), mark_span);
      a_.append(parent, task);
      return kNoNode;
    }

    const NodeId item = pn.parent;
    const NodeId list = a_[item].parent;
    a_.set_text(text, s.substr(std::min<size_t>(mark->removed, s.size())));
    const SourcePoint last = pieces.consume(mark->removed);
    const uint32_t new_start = last.column + 1;
    if (a_[parent].span.start.column == a_[text].span.start.column) a_[parent].span.start.column = new_start;
    a_[text].span.start.column = new_start;
    NodeId removed = kNoNode;
    const SourceSpan now = a_[text].span;
    if ((now.end.line < now.start.line ||
         (now.end.line == now.start.line && now.end.column < now.start.column)) &&
        a_[text].next_sibling == kNoNode) {
      a_.detach(parent);
      removed = parent;
    }
    a_[item].kind = NodeKind::TaskItem;
    a_[item].value = Box<TaskItemData>(data);
    a_[list].list().is_task_list = true;
    return removed;
  }

  NodeId email_links(NodeId text, TextPieces& pieces) {
    const bool lenient = p_.options.lenient_autolinks;
    NodeId current = text;
    for (;;) {
      const std::string_view s = a_[current].text();
      auto match = find_email_autolink(s, 0, lenient);
      if (!match || match->end <= match->start || match->end > s.size()) return current;
      const SourceSpan whole = a_[current].span;
      // The pieces share the pool bytes of the text.
      const PooledText whole_text = a_[current].pooled_text();
      const PooledText after = whole_text.substr(match->end, s.size() - match->end);
      const PooledText linked = whole_text.substr(match->start, match->end - match->start);
      a_.set_text(current, s.substr(0, match->start));

      const SourcePoint before_end = pieces.consume(match->start);
      a_[current].span.end = before_end;
      const SourcePoint link_start{before_end.line, before_end.column + 1};
      const SourcePoint link_end = pieces.consume(match->end - match->start);

      auto data = std::make_unique<LinkData>();
      data->url = match->url;
      data->reference_kind = LinkKind::Autolink;
      const NodeId link = a_.alloc(NodeKind::Link, std::move(data), SourceSpan{link_start, link_end});
      const NodeId inner = a_.alloc(NodeKind::Text, NodeValue(linked), SourceSpan{link_start, link_end});
      a_.append(link, inner);
      a_.insert_after(current, link);
      if (match->start == 0) a_.detach(current);
      if (after.size() == 0) return link;
      const NodeId tail = a_.alloc(NodeKind::Text, NodeValue(after),
                                   SourceSpan{{link_end.line, link_end.column + 1}, whole.end});
      a_.insert_after(link, tail);
      current = tail;
      if (p_.poll_cancel()) return current;
    }
  }

  Parser& p_;
  NodeArena& a_;
  TextPieces pieces_;
  std::vector<std::pair<NodeId, bool>> stack_;
};

}  // namespace

bool postprocess_text(Parser& p) {
  TextPass pass(p);
  return pass.run(p.root) && !p.cancelled();
}

bool postprocess_block_texts(Parser& p, const std::vector<NodeId>& blocks) {
  TextPass pass(p);
  for (NodeId block : blocks) {
    if (!pass.run(block)) return false;
  }
  return !p.cancelled();
}

}  // namespace mdp::detail
