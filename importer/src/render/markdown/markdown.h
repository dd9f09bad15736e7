// Markdown rendering of the document model.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "importer/error.h"
#include "model/model.h"
#include "render/markdown/escape.h"

namespace folivex::render::markdown {

struct AnchorEntry {
  std::string anchor;
  bool emit = false;  // written in place as an HTML anchor
};

using AnchorMap = std::unordered_map<std::string, AnchorEntry>;

struct AnchorAllocator {
  std::unordered_set<std::string> used;
  std::unordered_map<std::string, std::uint64_t> next_suffix;
};

// Settled once per document before any block is written.
struct RenderContext {
  std::unordered_map<std::string, std::uint64_t> note_numbers;
  AnchorMap anchors;

  std::optional<std::string_view> bookmark_anchor_to_emit(std::string_view name) const;
  std::optional<std::string_view> resolve_internal_target(std::string_view target) const;
};
using MarkdownContext = RenderContext;

// The whole conversion result. Fails only when the padded grids of the
// document's tables exceed max_grid_slots.
std::expected<std::string, ImportError> render_markdown(const model::Document& doc);
// The same for a document that is not read afterwards: each block of the
// body is released once written, so that a large document and its Markdown
// are not held whole at once. The body is left as empty blocks.
std::expected<std::string, ImportError> render_markdown_releasing_body(model::Document& doc);

// The most that the document's Markdown grows by for `blocks` in its body:
// each block as written, with its separator and the comment that keeps two
// lists apart, and room for what only the whole document settles (note
// numbers, anchors, internal links). Readers charge it against
// max_markdown_bytes before a unit joins the document.
std::uint64_t markdown_bytes_bound(std::span<const model::Block> blocks);
// The same for the blocks of a note, written as its definition.
std::uint64_t note_markdown_bytes_bound(const model::Blocks& blocks);
// Upper bounds of the two, found from the model's sizes without writing it:
// never less, and far cheaper while a document is far from its budget.
std::uint64_t quick_markdown_bytes_bound(const model::Blocks& blocks);
std::uint64_t quick_note_markdown_bytes_bound(const model::Blocks& blocks);
// Adds the ids of the notes that `blocks` refer to.
void collect_note_refs(std::span<const model::Block> blocks, std::unordered_set<std::string>& ids);

std::optional<std::string> render_block(const model::Block& block, const RenderContext& ctx);
std::string render_blocks(const model::Blocks& blocks, const RenderContext& ctx);
std::vector<std::string> render_block_list(const model::Blocks& blocks, const RenderContext& ctx);

std::string render_inlines(const model::Inlines& inlines, InlineMode mode, bool in_link_text,
                           const RenderContext& ctx);
std::string render_table_cell(const model::Blocks& blocks, const RenderContext& ctx);
// Appends the cell's line to `out`.
void render_table_cell_into(std::string& out, const model::Blocks& blocks, const RenderContext& ctx);

// A plain text cell (one paragraph of one unstyled run) rendered as
// render_table_cell_into would render it, appended to `out`.
void render_text_cell_into(std::string& out, std::string_view text, const RenderContext& ctx);

// The rendered cell texts of one table, row by row, in one buffer: cell k
// spans [cell_ends[k - 1], cell_ends[k]) of `texts`, row i the cells
// [row_ends[i - 1], row_ends[i]). `covered` is empty or flags each cell.
struct TableText {
  std::string texts;
  std::vector<std::size_t> cell_ends;
  std::vector<std::size_t> row_ends;
  std::vector<std::uint8_t> covered;

  // Closes the cell whose text was appended to `texts` since the last one.
  void end_cell(bool covered_slot);
  void end_row();
  // Removes rows [row, end) with their cells.
  void drop_rows_from(std::size_t row);
  std::size_t width() const;
};

// Appends the pipe table (rows padded to the widest kept column, trailing
// empty rows and columns dropped); false, with nothing written, when no
// cell writes anything.
bool write_table_text(std::string& out, const TableText& table, bool header);

// Lines of a rendered paragraph, trimmed as the paragraph writer needs them.
std::vector<std::string> normalize_paragraph_lines(std::string_view text);

std::string heading_slug(const model::Inlines& inlines);
std::string unique_anchor(AnchorAllocator& alloc, const std::string& base);
void insert_anchor_if_absent(AnchorMap& map, const std::string& anchor, const std::string& name);

// Grid positions that rendering the document's tables writes (rows times
// the widest row, summed over every table).
std::uint64_t table_grid_slots(const model::Document& doc);

}  // namespace folivex::render::markdown
