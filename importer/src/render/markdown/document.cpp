#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "base/log.h"
#include "importer/limits.h"
#include "render/markdown/markdown.h"
#include "text/unicode.h"

namespace folivex::render::markdown {

using model::Block;
using model::Blocks;
using model::Inline;
using model::Inlines;

namespace {

// Steps a (row, slot) position through a table's rows, passing over empty
// rows. False once the rows are done; otherwise `cell` is the slot's cell, or
// null where a span covers the slot.
bool next_table_slot(const model::Table& t, std::size_t& i, std::size_t& j, const model::CellSlot*& cell) {
  const auto& rows = t.rows;
  while (i < rows.size() && j >= rows[i].size()) {
    ++i;
    j = 0;
  }
  if (i == rows.size()) return false;
  cell = std::get_if<model::CellSlot>(&rows[i][j++]);
  return true;
}

// Pre-order walk over blocks and the inlines they hold, with an explicit
// stack of cursors (one per open container, so its size follows the nesting,
// not the number of blocks). Work pushed while visiting (a note's blocks) is
// walked before the remaining siblings.
class ModelWalk {
 public:
  void push_blocks(std::span<const Block> bs) {
    if (!bs.empty()) stack_.push_back(Cursor{Cursor::Kind::Blocks, bs, nullptr, nullptr, nullptr});
  }

  // on_block(block) for every block; on_inline(inline) for every inline of
  // headings and paragraphs, link children included.
  template <class OnBlock, class OnInline>
  void run(OnBlock&& on_block, OnInline&& on_inline) {
    while (!stack_.empty()) {
      Cursor& c = stack_.back();
      switch (c.kind) {
        case Cursor::Kind::Blocks: {
          if (c.i == c.blocks.size()) {
            stack_.pop_back();
            break;
          }
          const Block& b = c.blocks[c.i++];
          on_block(b);
          if (const auto* h = b.get_if<model::Heading>()) {
            visit_run(h->inlines, on_inline);
          } else if (const auto* p = b.get_if<model::Paragraph>()) {
            visit_run(p->inlines, on_inline);
          } else if (const auto* l = b.get_if<model::List>()) {
            if (!l->items.empty()) stack_.push_back(Cursor{Cursor::Kind::Items, {}, nullptr, l, nullptr});
          } else if (const auto* t = b.get_if<model::Table>()) {
            if (!t->rows.empty()) stack_.push_back(Cursor{Cursor::Kind::Cells, {}, nullptr, nullptr, t});
          } else if (const auto* q = b.get_if<model::Quote>()) {
            push_blocks(q->blocks);
          }
          break;
        }
        case Cursor::Kind::Items: {
          if (c.i == c.list->items.size()) {
            stack_.pop_back();
            break;
          }
          push_blocks(c.list->items[c.i++].blocks);
          break;
        }
        case Cursor::Kind::Cells: {
          const model::CellSlot* cell = nullptr;
          if (!next_table_slot(*c.table, c.i, c.j, cell)) {
            stack_.pop_back();
            break;
          }
          if (cell != nullptr) push_blocks(cell->blocks);
          break;
        }
        case Cursor::Kind::Inlines: {
          if (c.i == c.inlines->size()) {
            stack_.pop_back();
            break;
          }
          const Inline& i = (*c.inlines)[c.i++];
          on_inline(i);  // may push; `c` is not used after this
          if (const auto* link = i.get_if<model::Link>()) push_inlines(link->children);
          break;
        }
      }
    }
  }

 private:
  // Visits a run in place; only when an inline pushes work or is a link with
  // children does the rest of the run wait on the stack below that work.
  template <class OnInline>
  void visit_run(const Inlines& run, OnInline& on_inline) {
    for (std::size_t k = 0; k < run.size(); ++k) {
      const std::size_t before = stack_.size();
      on_inline(run[k]);
      const auto* link = run[k].get_if<model::Link>();
      const bool children = link != nullptr && !link->children.empty();
      if (stack_.size() == before && !children) continue;
      if (k + 1 < run.size()) {
        Cursor rest{Cursor::Kind::Inlines, {}, &run, nullptr, nullptr};
        rest.i = k + 1;
        stack_.insert(stack_.begin() + static_cast<std::ptrdiff_t>(before), rest);
      }
      if (children) push_inlines(link->children);
      return;
    }
  }

  void push_inlines(const Inlines& run) {
    if (!run.empty()) stack_.push_back(Cursor{Cursor::Kind::Inlines, {}, &run, nullptr, nullptr});
  }

  struct Cursor {
    enum class Kind : std::uint8_t { Blocks, Items, Cells, Inlines } kind;
    std::span<const Block> blocks;
    const Inlines* inlines;
    const model::List* list;
    const model::Table* table;
    std::size_t i = 0;
    std::size_t j = 0;
  };
  std::vector<Cursor> stack_;
};

bool note_empty(const model::Note& note) {
  if (note.blocks.empty()) return true;
  for (const Block& b : note.blocks) {
    const auto* p = b.get_if<model::Paragraph>();
    if (p == nullptr || !model::inlines_blank(p->inlines)) return false;
  }
  return true;
}

bool slug_keeps(char32_t c) {
  if (text::is_ascii_alpha(c) || text::is_ascii_digit(c)) return true;
  if (c >= 0xAA && text::is_alphabetic(c)) return true;
  if (c >= 0xB2 && text::is_numeric(c)) return true;
  static constexpr std::pair<char32_t, char32_t> kMarks[] = {
      {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0900, 0x0903}, {0x093A, 0x094F},
      {0x0951, 0x0957}, {0x0962, 0x0963}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
      {0x20D0, 0x20FF}, {0xFE20, 0xFE2F}, {0xFE4D, 0xFE4F}};
  for (const auto& [lo, hi] : kMarks) {
    if (c >= lo && c <= hi) return true;
  }
  return c == '_' || c == 0x203F || c == 0x2040 || c == 0x2054 || c == 0xFE33 || c == 0xFE34 || c == 0xFF3F;
}

std::string normalize_bookmark(std::string_view name) {
  std::string out;
  for (unsigned char ch : name) {
    char c = static_cast<char>(ch);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (keep) {
      out += c;
    } else if (ch >= 0x80 && (ch & 0xC0) == 0x80) {
      // continuation byte of a non-ASCII character already turned into "-"
    } else if (out.empty() || out.back() != '-') {
      out += '-';
    }
  }
  std::size_t b = 0;
  while (b < out.size() && out[b] == '-') ++b;
  std::size_t e = out.size();
  while (e > b && out[e - 1] == '-') --e;
  out = out.substr(b, e - b);
  if (out.empty()) out = "anchor";
  return out;
}

void map_heading_bookmarks(const Inlines& inlines, AnchorMap& map, const std::string& anchor) {
  // Document order: for equal names the first occurrence wins.
  std::vector<std::pair<const Inlines*, std::size_t>> walk{{&inlines, 0}};
  while (!walk.empty()) {
    auto& [run, idx] = walk.back();
    if (idx == run->size()) {
      walk.pop_back();
      continue;
    }
    const Inline& i = (*run)[idx++];
    if (const auto* l = i.get_if<model::Link>()) {
      walk.emplace_back(&l->children, 0);
    } else if (const auto* bm = i.get_if<model::Bookmark>()) {
      insert_anchor_if_absent(map, anchor, bm->name);
    }
  }
}

// Body first, then the notes in list order.
void push_document(ModelWalk& walk, const model::Document& doc, bool with_notes) {
  if (with_notes) {
    for (auto it = doc.notes.rbegin(); it != doc.notes.rend(); ++it) walk.push_blocks(it->blocks);
  }
  walk.push_blocks(doc.blocks);
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

std::uint64_t grid_of(const model::Table& t) {
  std::uint64_t width = 0;
  for (const model::TableRow& r : t.rows) width = std::max<std::uint64_t>(width, r.size());
  const std::uint64_t rows = t.rows.size();
  return (width != 0 && rows > UINT64_MAX / width) ? UINT64_MAX : rows * width;
}

// Bytes the inlines of `blocks` may add once note numbers and anchors are
// settled: a reference's number, a bookmark's anchor element, a resolved
// link's brackets and destination (with escapes its text then needs).
std::uint64_t context_room(std::span<const Block> blocks) {
  std::uint64_t room = 0;
  ModelWalk walk;
  walk.push_blocks(blocks);
  walk.run([](const Block&) {},
           [&room](const Inline& i) {
             if (i.get_if<model::NoteRef>()) {
               room = saturating_add(room, 32);
             } else if (const auto* b = i.get_if<model::Bookmark>()) {
               room = saturating_add(room, 2 * std::uint64_t{b->name.size()} + 64);
             } else if (const auto* l = i.get_if<model::Link>();
                        l && l->target.kind == model::LinkKind::Internal) {
               room = saturating_add(room, 3 * std::uint64_t{l->target.text.size()} +
                                               model::inlines_text_bytes(l->children) + 64);
             }
           });
  return room;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  return a != 0 && b > UINT64_MAX / a ? UINT64_MAX : a * b;
}

std::uint64_t line_feeds(std::string_view s) {
  return static_cast<std::uint64_t>(std::count(s.begin(), s.end(), '\n'));
}

// Escaping writes at most three bytes for a byte of text: one backslash
// before a character, "&amp;" for an "&" before "#" or a letter, U+FFFD for
// a byte that is not UTF-8. In a table cell a line feed becomes "<br>".
constexpr std::uint64_t kTextFactor = 3;
constexpr std::uint64_t kCellTextFactor = 4;
// Each quote ("> ") and list item (its marker's width, "999999999. " at
// most) around a block indents every line of it.
constexpr std::uint64_t kNestingIndent = 11;

// A bound on what `markdown_bytes_bound` measures, found from the model's
// sizes in one pass without writing anything: each construct is charged the
// most its syntax and escapes can make of its text, and each line the most
// its enclosing quotes and list items indent it by.
class QuickBound {
 public:
  // `per_line` is added to every line (the indent of a note's later lines).
  explicit QuickBound(std::uint64_t per_line) : per_line_(per_line) {}

  std::uint64_t run(std::span<const Block> blocks) {
    push(blocks, 0, false);
    while (!stack_.empty()) {
      Cursor& c = stack_.back();
      if (c.kind == Cursor::Kind::Items) {
        if (c.i == c.list->items.size()) {
          stack_.pop_back();
          continue;
        }
        const model::ListItem& item = c.list->items[c.i++];
        // A label is escaped after "- "; a number or letters take at most 23 bytes.
        add(item.label ? kTextFactor * item.label->size() + 4 : 32);
        if (!c.cell) add(2 + 2 * line_cost(c.depth));
        push(item.blocks, c.depth + 1, c.cell);
        continue;
      }
      if (c.kind == Cursor::Kind::Cells) {
        const model::CellSlot* cell = nullptr;
        if (!next_table_slot(*c.table, c.i, c.j, cell)) {
          stack_.pop_back();
          continue;
        }
        if (cell == nullptr) continue;
        // Most cells are one paragraph, which opens nothing: no cursor for it.
        if (cell->blocks.size() == 1 && cell->blocks.front().get_if<model::Paragraph>()) {
          cell_block(cell->blocks.front());
        } else {
          push(cell->blocks, 0, true);
        }
        continue;
      }
      if (c.i == c.blocks.size()) {
        stack_.pop_back();
        continue;
      }
      const Block& b = c.blocks[c.i++];
      const std::uint32_t depth = c.depth;
      const bool cell = c.cell;
      if (cell) {
        cell_block(b);
      } else {
        body_block(b, depth);
      }
    }
    return saturating_add(bytes_, room_);
  }

 private:
  std::uint64_t line_cost(std::uint32_t depth) const { return kNestingIndent * depth + per_line_; }
  void add(std::uint64_t n) { bytes_ = saturating_add(bytes_, n); }

  void push(std::span<const Block> blocks, std::uint32_t depth, bool cell) {
    if (blocks.empty()) return;
    Cursor c;
    c.blocks = blocks;
    c.depth = depth;
    c.cell = cell;
    stack_.push_back(c);
  }
  void push_items(const model::List& l, std::uint32_t depth, bool cell) {
    if (l.items.empty()) return;
    Cursor c;
    c.kind = Cursor::Kind::Items;
    c.list = &l;
    c.depth = depth;
    c.cell = cell;
    stack_.push_back(c);
  }
  void push_cells(const model::Table& t) {
    Cursor c;
    c.kind = Cursor::Kind::Cells;
    c.table = &t;
    c.cell = true;
    stack_.push_back(c);
  }

  // A block of the body, a note, a list item or a quote: its own bytes, its
  // separator, and the indent of each of its lines.
  void body_block(const Block& b, std::uint32_t depth) {
    const std::uint64_t per_line = line_cost(depth);
    add(2 + 2 * per_line);
    if (const auto* h = b.get_if<model::Heading>()) {
      const std::uint64_t lines = inlines(h->inlines, kTextFactor, per_line != 0);
      add(8 + saturating_mul(per_line, lines + 1));
    } else if (const auto* p = b.get_if<model::Paragraph>()) {
      const std::uint64_t lines = inlines(p->inlines, kTextFactor, per_line != 0);
      add(saturating_mul(per_line, lines + 1));
    } else if (const auto* l = b.get_if<model::List>()) {
      add(10 + 2 * per_line);  // the comment between two lists
      push_items(*l, depth, false);
    } else if (const auto* t = b.get_if<model::Table>()) {
      std::uint64_t width = 0;
      for (const model::TableRow& r : t->rows) width = std::max<std::uint64_t>(width, r.size());
      const std::uint64_t lines = std::uint64_t{t->rows.size()} + 2;
      add(saturating_mul(lines, saturating_add(3 + per_line, saturating_mul(6, width))));
      push_cells(*t);
    } else if (const auto* q = b.get_if<model::Quote>()) {
      push(q->blocks, depth + 1, false);
    } else if (const auto* code = b.get_if<model::CodeBlock>()) {
      // Fences one longer than the longest backtick run, at least three.
      const std::uint64_t n = code->text.size();
      add(saturating_add(3 * n + (code->language ? code->language->size() : 0) + 8,
                         per_line != 0 ? saturating_mul(per_line, line_feeds(code->text) + 3) : 0));
    } else if (b.get_if<model::Rule>()) {
      add(3 + per_line);
    } else if (const auto* m = b.get_if<model::MathBlock>()) {
      add(saturating_add(2 * std::uint64_t{m->tex.size()} + 6,
                         per_line != 0 ? saturating_mul(per_line, line_feeds(m->tex) + 3) : 0));
    }
  }

  // A block inside a table cell, written on the cell's one line: "<br>"
  // between pieces, " / " between nested cells, "**" around headings.
  void cell_block(const Block& b) {
    add(16);
    if (const auto* h = b.get_if<model::Heading>()) {
      inlines(h->inlines, kCellTextFactor, false);
    } else if (const auto* p = b.get_if<model::Paragraph>()) {
      inlines(p->inlines, kCellTextFactor, false);
    } else if (const auto* l = b.get_if<model::List>()) {
      push_items(*l, 0, true);
    } else if (const auto* t = b.get_if<model::Table>()) {
      for (const model::TableRow& r : t->rows) add(4 + 3 * std::uint64_t{r.size()});
      push_cells(*t);
    } else if (const auto* q = b.get_if<model::Quote>()) {
      push(q->blocks, 0, true);
    } else if (const auto* code = b.get_if<model::CodeBlock>()) {
      add(4 * std::uint64_t{code->text.size()} + 4);
    } else if (const auto* m = b.get_if<model::MathBlock>()) {
      add(4 * std::uint64_t{m->tex.size()} + 4);
    }
  }

  // Adds the bytes of a run of inlines (and the room `context_room` keeps
  // for it); returns the line feeds it can write when `count_lines`.
  std::uint64_t inlines(const Inlines& run, std::uint64_t factor, bool count_lines) {
    std::uint64_t lines = 0;
    runs_.clear();
    runs_.emplace_back(&run, 0);
    while (!runs_.empty()) {
      auto& [cur, idx] = runs_.back();
      if (idx == cur->size()) {
        runs_.pop_back();
        continue;
      }
      const Inline& i = (*cur)[idx++];
      if (const auto* t = i.get_if<model::Text>()) {
        const std::uint64_t n = t->text.size();
        if (model::is_on(t->code)) {
          // A fence on each side one longer than the longest backtick run,
          // pads, and in a cell a pipe's backslashes doubled.
          add(4 * n + 4);
        } else {
          const bool formatted = model::is_on(t->bold) || model::is_on(t->italic) || model::is_on(t->strike);
          // Shared and own delimiters: "~~**" and "*" on each side.
          add(factor * n + (formatted ? 20 : 0));
        }
        if (count_lines) lines += line_feeds(t->text);
      } else if (const auto* l = i.get_if<model::Link>()) {
        // "[", "](", ")", a "\" before "^", the destination escaped (at most
        // three bytes a byte, in "<>"), or the target as the text.
        add(6 * std::uint64_t{l->target.text.size()} + 16);
        if (l->target.kind == model::LinkKind::Internal) {
          room_ = saturating_add(
              room_, 3 * std::uint64_t{l->target.text.size()} + model::inlines_text_bytes(l->children) + 64);
        }
        if (!l->children.empty()) runs_.emplace_back(&l->children, 0);
      } else if (const auto* im = i.get_if<model::Image>()) {
        add(factor * im->alt.size() + 3 * (im->src ? im->src->size() : 0) + 8);
        if (count_lines) lines += line_feeds(im->alt);
      } else if (const auto* bm = i.get_if<model::Bookmark>()) {
        room_ = saturating_add(room_, 2 * std::uint64_t{bm->name.size()} + 64);
      } else if (i.get_if<model::NoteRef>()) {
        room_ = saturating_add(room_, 32);
      } else if (i.get_if<model::LineBreak>()) {
        add(4);
        ++lines;
      } else if (const auto* m = i.get_if<model::Math>()) {
        add(4 * std::uint64_t{m->tex.size()} + 4);
      } else if (i.get_if<model::Checkbox>()) {
        add(12);
      }
    }
    return lines;
  }

  struct Cursor {
    enum class Kind : std::uint8_t { Blocks, Items, Cells } kind = Kind::Blocks;
    std::span<const Block> blocks;
    const model::List* list = nullptr;
    const model::Table* table = nullptr;
    std::size_t i = 0;
    std::size_t j = 0;
    std::uint32_t depth = 0;
    bool cell = false;
  };
  std::uint64_t per_line_;
  std::uint64_t bytes_ = 0;
  std::uint64_t room_ = 0;
  std::vector<Cursor> stack_;
  std::vector<std::pair<const Inlines*, std::size_t>> runs_;
};

}  // namespace

std::uint64_t markdown_bytes_bound(std::span<const Block> blocks) {
  const RenderContext none;
  std::uint64_t total = 0;
  for (const Block& b : blocks) {
    auto t = render_block(b, none);
    if (t) total = saturating_add(total, t->size() + 2);
    if (b.get_if<model::List>()) total = saturating_add(total, 10);
  }
  return saturating_add(total, context_room(blocks));
}

std::uint64_t note_markdown_bytes_bound(const Blocks& blocks) {
  const std::string text = render_blocks(blocks, RenderContext{});
  if (text.empty()) return context_room(blocks);
  // "[^N]: " before the first line, four spaces before each later one.
  const auto lines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  return saturating_add(text.size() + 2 + 24 + 4 * lines, context_room(blocks));
}

std::uint64_t quick_markdown_bytes_bound(const Blocks& blocks) { return QuickBound(0).run(blocks); }

void collect_note_refs(std::span<const Block> blocks, std::unordered_set<std::string>& ids) {
  ModelWalk walk;
  walk.push_blocks(blocks);
  walk.run([](const Block&) {},
           [&ids](const Inline& i) {
             if (const auto* ref = i.get_if<model::NoteRef>()) ids.insert(ref->id);
           });
}

std::uint64_t quick_note_markdown_bytes_bound(const Blocks& blocks) {
  // Four spaces before each later line, "[^N]: " and its number.
  return saturating_add(QuickBound(4).run(blocks), 26);
}

std::string heading_slug(const Inlines& inlines) {
  std::string plain;
  model::inlines_plain_text(inlines, plain);
  const std::string_view t = text::trim(plain);
  std::string out;
  std::size_t pos = 0;
  while (pos < t.size()) {
    const char32_t c = text::next_char(t, pos);
    for (char32_t l : text::to_lower_chars(c)) {
      if (l == ' ' || l == '-') {
        out += '-';
      } else if (slug_keeps(l)) {
        text::append_utf8(out, l);
      }
    }
  }
  return out;
}

std::string unique_anchor(AnchorAllocator& alloc, const std::string& base) {
  if (!alloc.used.contains(base)) {
    alloc.used.insert(base);
    alloc.next_suffix.try_emplace(base, 1);
    return base;
  }
  std::uint64_t n = 1;
  if (auto it = alloc.next_suffix.find(base); it != alloc.next_suffix.end()) n = it->second;
  while (true) {
    std::string candidate = base + "-" + std::to_string(n);
    ++n;
    if (!alloc.used.contains(candidate)) {
      alloc.used.insert(candidate);
      alloc.next_suffix[base] = n;
      alloc.next_suffix.try_emplace(candidate, 1);
      return candidate;
    }
  }
}

void insert_anchor_if_absent(AnchorMap& map, const std::string& anchor, const std::string& name) {
  map.try_emplace(name, AnchorEntry{anchor, false});
}

std::uint64_t table_grid_slots(const model::Document& doc) {
  std::uint64_t total = 0;
  ModelWalk walk;
  push_document(walk, doc, true);
  walk.run(
      [&total](const Block& b) {
        if (const auto* t = b.get_if<model::Table>()) total = saturating_add(total, grid_of(*t));
      },
      [](const Inline&) {});
  return total;
}

namespace {

// Body blocks once written are given back to the allocator; a large body
// then makes room for its own Markdown instead of being held beside it.
struct BodyRelease {
  model::Blocks* body = nullptr;
  std::size_t trimmed_at = 0;

  void written(std::size_t index, [[maybe_unused]] std::size_t output_bytes) {
    if (body == nullptr) return;
    (*body)[index] = model::Block{};
#if defined(__GLIBC__)
    // The allocator keeps freed small blocks unless asked; asking now and
    // then is cheap beside writing this much.
    constexpr std::size_t kTrimEvery = std::size_t{16} << 20;
    if (output_bytes - trimmed_at >= kTrimEvery) {
      malloc_trim(0);
      trimmed_at = output_bytes;
    }
#endif
  }
};

std::expected<std::string, ImportError> render_document(const model::Document& doc, BodyRelease release) {
  // 1. Notes by id: the first non-empty note of an id.
  std::unordered_map<std::string, const model::Note*> notes_by_id;
  for (const model::Note& n : doc.notes) {
    if (!note_empty(n)) notes_by_id.try_emplace(n.id, &n);
  }

  // 2. Reference order; a note's own references follow it at once.
  std::vector<std::string> order;
  std::unordered_set<std::string> seen;
  if (!notes_by_id.empty()) {
    ModelWalk walk;
    walk.push_blocks(doc.blocks);
    walk.run([](const Block&) {},
             [&](const Inline& i) {
               const auto* ref = i.get_if<model::NoteRef>();
               if (ref == nullptr) return;
               auto it = notes_by_id.find(ref->id);
               if (it == notes_by_id.end() || seen.contains(ref->id)) return;
               seen.insert(ref->id);
               order.push_back(ref->id);
               walk.push_blocks(it->second->blocks);
             });
    for (const model::Note& n : doc.notes) {
      if (notes_by_id.contains(n.id) && !seen.contains(n.id)) {
        seen.insert(n.id);
        order.push_back(n.id);
      }
    }
  }

  // 3. Note numbers.
  RenderContext ctx;
  for (std::size_t i = 0; i < order.size(); ++i) ctx.note_numbers.emplace(order[i], i + 1);

  // 4. and 5. One pass: internal link targets (body, then notes), heading
  // anchors (body only, in order) and the grid positions tables will write.
  // Padding every row to the widest one can multiply a small input into a
  // huge grid, so the grid is charged before anything is written.
  std::unordered_set<std::string> targets;
  AnchorAllocator alloc;
  std::uint64_t slots = 0;
  {
    auto on_inline = [&](const Inline& i) {
      if (const auto* l = i.get_if<model::Link>(); l && l->target.kind == model::LinkKind::Internal) {
        targets.insert(l->target.text);
      }
    };
    auto count_table = [&slots](const Block& b) {
      if (const auto* t = b.get_if<model::Table>()) slots = saturating_add(slots, grid_of(*t));
    };
    ModelWalk body;
    body.push_blocks(doc.blocks);
    body.run(
        [&](const Block& b) {
          count_table(b);
          const auto* h = b.get_if<model::Heading>();
          if (h == nullptr) return;
          std::string base = heading_slug(h->inlines);
          if (base.empty()) base = "section";
          const std::string anchor = unique_anchor(alloc, base);
          if (h->id) insert_anchor_if_absent(ctx.anchors, anchor, *h->id);
          map_heading_bookmarks(h->inlines, ctx.anchors, anchor);
        },
        on_inline);
    ModelWalk notes;
    for (auto it = doc.notes.rbegin(); it != doc.notes.rend(); ++it) notes.push_blocks(it->blocks);
    notes.run(count_table, on_inline);
  }
  if (slots > kImportLimits.max_grid_slots) {
    return std::unexpected(ImportError::resource_limit(
        "max_grid_slots", "document tables cover " + std::to_string(slots) + " grid positions"));
  }

  // 6. Bookmark anchors, body then notes, for bookmarks that links target.
  if (!targets.empty()) {
    ModelWalk walk;
    push_document(walk, doc, true);
    walk.run([](const Block&) {},
             [&](const Inline& i) {
               const auto* bm = i.get_if<model::Bookmark>();
               if (bm == nullptr || !targets.contains(bm->name) || ctx.anchors.contains(bm->name)) {
                 return;
               }
               const std::string anchor = unique_anchor(alloc, normalize_bookmark(bm->name));
               ctx.anchors.emplace(bm->name, AnchorEntry{anchor, true});
             });
  }

  // 7. Body. Readers leave out the units that would cross the Markdown
  // budget, charging what is written here; what no reader charged stops here.
  // Parts are written as they are rendered, each after a blank line.
  // Room for all of it at once: a buffer grown by doubling holds a copy of
  // what was written beside the new one, and the budget caps the bound.
  std::string out;
  {
    std::uint64_t room = quick_markdown_bytes_bound(doc.blocks);
    for (const model::Note& n : doc.notes)
      room = saturating_add(room, quick_note_markdown_bytes_bound(n.blocks));
    out.reserve(
        static_cast<std::size_t>(std::min<std::uint64_t>(room, kImportLimits.max_markdown_bytes + 64)));
  }
  bool first_part = true;
  std::uint64_t markdown_bytes = 0;
  auto over_budget = [&markdown_bytes](const std::string& part) {
    markdown_bytes += part.size() + 2;
    return markdown_bytes > kImportLimits.max_markdown_bytes;
  };
  auto write_part = [&](std::string_view part) {
    // Doubling a text near the budget would reserve up to twice the budget;
    // the text never grows past it and the final line break.
    const std::size_t need = out.size() + part.size() + 2;
    if (need > out.capacity()) {
      const std::size_t cap = static_cast<std::size_t>(kImportLimits.max_markdown_bytes) + 1;
      // A string's own reserve would double anyway.
      std::string grown;
      grown.reserve(std::max(need, std::min(out.capacity() * 2, cap)));
      grown += out;
      out = std::move(grown);
    }
    if (!first_part) out += "\n\n";
    first_part = false;
    out += part;
  };
  const auto budget_error = [] {
    return std::unexpected(ImportError::resource_limit(
        "max_markdown_bytes",
        "the document's Markdown exceeds " + std::to_string(kImportLimits.max_markdown_bytes) + " bytes"));
  };
  bool after_list = false;
  for (std::size_t i = 0; i < doc.blocks.size(); ++i) {
    const Block& b = doc.blocks[i];
    auto t = render_block(b, ctx);
    if (!t) {
      release.written(i, out.size());
      continue;
    }
    // Two lists in a row would read back as one: a comment keeps them apart.
    const bool list = b.get_if<model::List>() != nullptr;
    if (list && after_list) {
      const std::string comment = "<!-- -->";
      if (over_budget(comment)) return budget_error();
      write_part(comment);
    }
    after_list = list;
    if (over_budget(*t)) return budget_error();
    write_part(*t);
    release.written(i, out.size());
  }

  // 8. Note definitions in number order; the earlier note of a shared id first.
  std::vector<std::pair<std::uint64_t, const model::Note*>> numbered;
  for (const model::Note& n : doc.notes) {
    if (auto it = ctx.note_numbers.find(n.id); it != ctx.note_numbers.end()) {
      numbered.emplace_back(it->second, &n);
    }
  }
  std::stable_sort(numbered.begin(), numbered.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::unordered_set<std::uint64_t> written;
  for (const auto& [number, note] : numbered) {
    const std::string text = render_blocks(note->blocks, ctx);
    if (text.empty()) continue;
    if (written.contains(number)) {
      if (ostrel::base::log_enabled()) {
        ostrel::base::log(ostrel::base::LogLevel::Debug, "folivex::render::markdown",
                          "duplicate note id " + note->id + " dropped from output");
      }
      continue;
    }
    written.insert(number);
    std::string def = "[^" + std::to_string(number) + "]: ";
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      const bool last = end == std::string::npos;
      if (last) end = text.size();
      std::string_view line(text.data() + start, end - start);
      if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (first) {
        def += line;
        first = false;
      } else {
        def += '\n';
        if (!line.empty()) {
          def += "    ";
          def += line;
        }
      }
      start = end + 1;
    }
    if (over_budget(def)) return budget_error();
    write_part(def);
  }

  if (!out.empty()) out += '\n';
  return out;
}

}  // namespace

std::expected<std::string, ImportError> render_markdown(const model::Document& doc) {
  return render_document(doc, {});
}

std::expected<std::string, ImportError> render_markdown_releasing_body(model::Document& doc) {
  return render_document(doc, {&doc.blocks});
}

}  // namespace folivex::render::markdown
