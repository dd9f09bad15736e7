// Terse constructors for model fixtures in the importer tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/model.h"

namespace folivex::testing {

using namespace folivex::model;

// Short helpers that nest into a whole model document: inline helpers feed run(), its result feeds
// para() or heading(), and blocks() gathers those for cells, items, quotes and doc(). Values are
// taken by value and moved into the model structs. Nothing is checked or normalised, so a test can
// build any shape it wants to describe.
inline Inline txt(std::string s) { return Inline{Text{std::move(s)}}; }
// The style flags are filled by position, so bold, italic, strike and code each switch on the next
// one, after kOff for those before it.
inline Inline bold(std::string s) { return Inline{Text{std::move(s), kOn}}; }
inline Inline italic(std::string s) { return Inline{Text{std::move(s), kOff, kOn}}; }
inline Inline strike(std::string s) { return Inline{Text{std::move(s), kOff, kOff, kOn}}; }
inline Inline code(std::string s) { return Inline{Text{std::move(s), kOff, kOff, kOff, kOn}}; }
inline Inline link(LinkKind k, std::string target, Inlines children) {
  return Inline{Link{LinkTarget{k, std::move(target)}, std::move(children)}};
}
inline Inline br() { return Inline{LineBreak{}}; }
inline Inline note_ref(std::string id) { return Inline{NoteRef{std::move(id)}}; }
inline Inline bookmark(std::string name) { return Inline{Bookmark{std::move(name)}}; }
inline Inline math(std::string tex) { return Inline{Math{std::move(tex)}}; }
inline Inline checkbox(bool c) { return Inline{Checkbox{c}}; }

// Appends the arguments from left to right; with no arguments the result is empty.
template <class... I>
Inlines run(I&&... items) {
  Inlines r;
  (r.push_back(std::forward<I>(items)), ...);
  return r;
}

inline Block para(Inlines r) { return Block{Paragraph{std::move(r)}}; }
// An empty string still gives a paragraph that holds one empty text, not a paragraph without
// inlines.
inline Block para(std::string s) { return para(run(txt(std::move(s)))); }
inline Block heading(std::uint8_t level, Inlines r, std::optional<std::string> id = std::nullopt) {
  return Block{Heading{std::move(r), std::move(id), level}};
}
inline Block heading(std::uint8_t level, std::string s) { return heading(level, run(txt(std::move(s)))); }

template <class... B>
Blocks blocks(B&&... items) {
  Blocks r;
  (r.push_back(std::forward<B>(items)), ...);
  return r;
}

inline ListItem item(Blocks b, std::optional<std::string> label = std::nullopt) {
  return ListItem{std::move(b), std::move(label)};
}
inline Block list(ListNumberStyle style, std::uint64_t start, std::vector<ListItem> items) {
  return Block{List{std::move(items), start, style}};
}
inline Block quote(Blocks b) { return Block{Quote{std::move(b)}}; }
inline Block code_block(std::string text, std::optional<std::string> lang = std::nullopt) {
  return Block{CodeBlock{std::move(text), std::move(lang)}};
}
// Spans are only recorded here. The caller adds the matching covered() slots to the rows.
inline TableSlot cell(Blocks b, std::uint32_t colspan = 1, std::uint32_t rowspan = 1) {
  return CellSlot{std::move(b), colspan, rowspan};
}
inline TableSlot cell(std::string s) { return cell(blocks(para(std::move(s)))); }
// r and c are the position of the cell that covers this slot, not of the slot itself.
inline TableSlot covered(std::size_t r, std::size_t c) { return CoveredSlot{r, c}; }
inline Block table(std::vector<TableRow> rows, std::size_t header_rows) {
  Table t;
  t.rows = std::move(rows);
  t.header_rows = header_rows;
  return Block{std::move(t)};
}

inline Document doc(Blocks b, std::vector<Note> notes = {}) {
  Document d;
  d.blocks = std::move(b);
  d.notes = std::move(notes);
  return d;
}

}  // namespace folivex::testing
