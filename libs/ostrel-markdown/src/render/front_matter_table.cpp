/*
 * Turns a front matter node into a two-column table subtree, one row per entry with a field cell
 * and a value cell, and separately tells whether the text exceeds the reader's limits.
 */
#include "frontmatter/frontmatter.h"
#include "render/lower.h"

namespace ostrel::markdown {

namespace {

// Nodes are reached by id after each add, never through a kept reference; a cell or text without a
// range gets none set.
void add_cell(RenderTree& tree, RenderId row, const FrontMatterCell& cell) {
  const RenderId c = tree.add(RenderKind::TableCell, row);
  if (cell.range) tree[c].set_range(cell.range->start, cell.range->end);
  for (const auto& t : cell.texts) {
    const RenderId text = tree.add(RenderKind::Text, c);
    tree[text].text = t.text;
    if (t.range) tree[text].set_range(t.range->start, t.range->end);
  }
}

}  // namespace

// Fences are stripped first, so only the text between them counts.
bool front_matter_over_budget(const RenderNode& front_matter) {
  const FrontMatterFence fence =
      front_matter.language == FrontMatterLanguage::Toml ? FrontMatterFence::Toml : FrontMatterFence::Yaml;
  return !front_matter_within_limits(strip_front_matter_fences(fence, front_matter.text));
}

// On nullopt the tree is unchanged, as nodes are added only once rows exist.
std::optional<RenderId> front_matter_table(RenderTree& tree, RenderId front_matter, std::string_view source) {
  const RenderNode& fm = tree[front_matter];
  const FrontMatterFence fence =
      fm.language == FrontMatterLanguage::Toml ? FrontMatterFence::Toml : FrontMatterFence::Yaml;
  // Copy: adding nodes may move the tree's storage.
  const std::string body(strip_front_matter_fences(fence, fm.text));
  // The last use of fm: the adds below may leave it dangling.
  auto table = read_front_matter(fence, body, SourceRange{fm.start(), fm.end()}, source);
  if (!table || table->rows.empty()) return std::nullopt;
  const RenderId t = tree.add_detached(RenderKind::Table);
  tree[t].set_range(table->range.start, table->range.end);
  tree[t].extra().alignments = {Alignment::None, Alignment::None};
  // Three entries give one head and two rows; a single entry gives a head alone.
  for (size_t i = 0; i < table->rows.size(); ++i) {
    const RenderId row = tree.add(i == 0 ? RenderKind::TableHead : RenderKind::TableRow, t);
    add_cell(tree, row, table->rows[i].field);
    add_cell(tree, row, table->rows[i].value);
  }
  return t;
}

}  // namespace ostrel::markdown
