// Entry points and the document pass: front matter, line feeding, finishing,
// the inline pass and post-processing.
#include <algorithm>
#include <cstring>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "parser/ancestry.h"
#include "parser/blocks.h"
#include "parser/fault.h"
#include "parser/inlines/inlines.h"

namespace mdp {
namespace detail {
namespace {

// Length of the line ending at `pos` (0 when there is none).
size_t line_ending_at(std::string_view s, size_t pos) {
  if (pos >= s.size()) return 0;
  if (s[pos] == '\r') return (pos + 1 < s.size() && s[pos + 1] == '\n') ? 2 : 1;
  return s[pos] == '\n' ? 1 : 0;
}

// Position of the first CR or LF at or after `from`, or the text length: one
// pass that tests 16 bytes at a time for either byte.
size_t find_line_end(std::string_view s, size_t from) {
  const char* base = s.data();
  const size_t n = s.size();
  size_t i = from;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    if (hits != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
  }
#else
  const void* lf_hit = std::memchr(base + from, '\n', n - from);
  const size_t lf_pos = lf_hit ? static_cast<size_t>(static_cast<const char*>(lf_hit) - base) : n;
  const void* cr_hit = std::memchr(base + from, '\r', lf_pos - from);
  return cr_hit ? static_cast<size_t>(static_cast<const char*>(cr_hit) - base) : lf_pos;
#endif
  for (; i < n; ++i)
    if (base[i] == '\n' || base[i] == '\r') return i;
  return n;
}

size_t count_line_endings(std::string_view s) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\n') {
      ++count;
    } else if (s[i] == '\r') {
      ++count;
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    }
  }
  return count;
}

// Takes a front-matter block off the start of the text; answers the rest.
std::string_view take_front_matter(Parser& p, std::string_view input) {
  const std::string& fence = *p.options.front_matter_fence;
  std::string_view s = input;
  if (s.size() >= 3 && static_cast<uint8_t>(s[0]) == 0xEF && static_cast<uint8_t>(s[1]) == 0xBB &&
      static_cast<uint8_t>(s[2]) == 0xBF)
    s.remove_prefix(3);
  if (fence.empty() || !s.starts_with(fence)) return input;
  size_t first_end = line_ending_at(s, fence.size());
  if (first_end == 0) return input;
  size_t pos = fence.size() + first_end;
  while (pos < s.size()) {
    const size_t end = find_line_end(s, pos);
    if (s.substr(pos, end - pos) == fence) {
      size_t t_end = end + line_ending_at(s, end);
      t_end += line_ending_at(s, t_end);
      const std::string_view t = s.substr(0, t_end);
      std::string_view trimmed = t;
      while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t' || trimmed.back() == '\r' ||
                                  trimmed.back() == '\n'))
        trimmed.remove_suffix(1);
      NodeId fm = open_child_block(p, p.root, PooledText(), NodeKind::FrontMatter, 1);
      p.arena.set_text(fm, t);
      close_block(p, fm);
      p.arena[fm].span = SourceSpan{
          {1, 1},
          {static_cast<uint32_t>(1 + count_line_endings(trimmed)), static_cast<uint32_t>(fence.size())}};
      p.line_number += static_cast<uint32_t>(count_line_endings(t));
      return s.substr(t_end);
    }
    pos = end + line_ending_at(s, end);
    if (end >= s.size()) break;
  }
  return input;
}

bool is_inline_block(NodeKind k) {
  return k == NodeKind::Paragraph || k == NodeKind::Heading || k == NodeKind::TableCell ||
         k == NodeKind::DashHashLine;
}

// The content of a table cell, taken from its waiting text just before the
// cell's inlines are parsed; the cell's payload is empty again after.
NodeContent take_cell_text(Parser& p, NodeId cell, PooledText* pooled) {
  Node& n = p.arena[cell];
  NodeContent content;
  *pooled = std::get<PooledText>(n.value);
  content.content = pooled->view();
  content.line_starts.push_back(p.cell_starts.take(cell));
  n.value = std::monostate{};
  return content;
}

std::expected<NodeId, ParseCancelled> run_document_pass(Parser& p, std::string_view text) {
  if (p.options.front_matter_fence) text = take_front_matter(p, text);

  p.text_length = text.size();
  p.references.expansion_budget = std::min<size_t>(text.size(), 100000);

  size_t pos = 0;
  while (pos < text.size()) {
    if (p.poll_cancel()) break;
    const size_t end = find_line_end(text, pos);
    const size_t next = end + line_ending_at(text, end);
    consume_line(p, text.substr(pos, next - pos));
    pos = next;
  }

  if (!p.cancelled()) {
    while (p.current != p.root && p.current != kNoNode) {
      if (p.poll_cancel()) break;
      p.current = close_block(p, p.current);
    }
    if (!p.cancelled() && p.arena[p.root].open) close_block(p, p.root);
  }

  // The text stage runs on each block's inlines soon after they are made,
  // while they are still in the cache, instead of in a walk of the whole
  // tree at the end. Blocks with footnote nodes wait for the footnote stage
  // (it turns unmatched references into text), and blocks inside a list whose
  // end is repaired wait for that repair (it reads ends the text stage may
  // change). Inline footnotes keep the whole walk: their definitions move.
  const bool early_texts = !(p.options.footnotes && p.options.caret_footnotes);
  std::vector<bool> repaired_list;
  std::optional<Ancestry> ancestry;
  if (early_texts && p.list_end_repair_needed) {
    repaired_list.assign(p.arena.size(), false);
    for (NodeId list : p.lists_to_repair) repaired_list[list] = true;
    ancestry.emplace(p.arena, p.root);
  }
  auto under_repaired_list = [&](NodeId block) {
    if (!ancestry) return false;
    return ancestry->marked(p.arena[block].parent,
                            [&](NodeId n) { return n < repaired_list.size() && repaired_list[n]; });
  };
  std::vector<NodeId> ready_blocks;    // parsed, waiting for the text stage
  std::vector<NodeId> waiting_blocks;  // with footnote nodes: after the footnote stage
  constexpr size_t kTextBatch = 32;
  bool texts_ok = true;
  if (!p.cancelled()) {
    // Document order; the inline nodes made under a block are not walked.
    NodeArena& a = p.arena;
    NodeId n = p.root;
    for (;;) {
      bool descend = true;
      if (is_inline_block(a[n].kind)) {
        descend = false;
        if (p.poll_cancel()) break;
        std::optional<NodeContent> content;
        // A cell's text is in the pool already: its text runs share those bytes.
        PooledText pooled;
        if (a[n].kind == NodeKind::TableCell && std::holds_alternative<PooledText>(a[n].value))
          content = take_cell_text(p, n, &pooled);
        else if (std::unique_ptr<NodeContent> owned = a.take_content(n))
          content = std::move(*owned);
        if (content) {
          std::string& s = content->content;
          while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
          const bool footnotes_before = p.footnote_nodes_made;
          p.footnote_nodes_made = false;
          if (!parse_block_inlines(p, n, std::move(*content), pooled)) break;
          const bool footnotes_here = p.footnote_nodes_made;
          p.footnote_nodes_made = footnotes_before || footnotes_here;
          if (footnotes_here) p.footnote_reference_blocks.push_back(n);
          if (early_texts) {
            (footnotes_here || under_repaired_list(n) ? waiting_blocks : ready_blocks).push_back(n);
            if (ready_blocks.size() >= kTextBatch) {
              if (!postprocess_block_texts(p, ready_blocks)) {
                texts_ok = false;
                break;
              }
              ready_blocks.clear();
            }
          }
        }
      }
      if (descend && a[n].first_child != kNoNode) {
        n = a[n].first_child;
        continue;
      }
      while (n != p.root && a[n].next_sibling == kNoNode) {
        if (a[n].parent == kNoNode) internal_fault("tree modified during iteration");
        n = a[n].parent;
      }
      if (n == p.root) break;
      n = a[n].next_sibling;
    }
  }
  // Every cell's text is parsed: the later stages need no line starts.
  p.cell_starts.clear();
  // Inline footnotes make definitions inside the inline pass: those the
  // footnote stage finds by walking the tree.
  p.footnotes_recorded = !p.options.caret_footnotes;
  if (early_texts && texts_ok && !p.cancelled()) texts_ok = postprocess_block_texts(p, ready_blocks);
  if (!texts_ok || p.cancelled()) return std::unexpected(ParseCancelled{});

  bool ok = true;
  if (p.options.footnotes && p.options.caret_footnotes) ok = move_caret_footnotes(p);
  // Without a footnote node the footnote stage would walk the tree for nothing.
  if (ok && p.options.footnotes && p.footnote_nodes_made) ok = process_footnotes(p);
  if (ok && p.list_end_repair_needed) ok = repair_list_ends(p);
  if (ok) ok = early_texts ? postprocess_block_texts(p, waiting_blocks) : postprocess_text(p);
  if (!ok || p.cancelled()) return std::unexpected(ParseCancelled{});
  return p.root;
}

}  // namespace
}  // namespace detail

std::expected<NodeId, ParseCancelled> parse_with_cancel(NodeArena& arena, std::string_view text,
                                                        const ParserOptions& options, CancelCheck cancel) {
  detail::Parser p(arena, options, std::move(cancel));
  NodeId root = arena.alloc(NodeKind::Document, std::monostate{}, SourceSpan{{1, 1}, {1, 1}});
  arena[root].open = true;
  p.root = root;
  p.current = root;
  return detail::run_document_pass(p, text);
}

ParserOptions preview_options() {
  ParserOptions options;
  options.strikethrough = true;
  options.table = true;
  options.autolink = true;
  options.tasklist = true;
  options.footnotes = true;
  options.alerts = true;
  options.dollar_math = true;
  options.highlight = true;
  return options;
}

NodeId parse_markdown_document(NodeArena& arena, std::string_view text, const ParserOptions& options) {
  auto result = parse_with_cancel(arena, text, options, nullptr);
  if (!result) detail::internal_fault("called `Result::unwrap()` on an `Err` value");
  return *result;
}

}  // namespace mdp
