/*
 * Recognizes a group of shapes that stands for a table and rebuilds its rows and columns from the
 * rectangles of its cells. is_table_group tests the properties of the group's shape, cell_anchor
 * takes a rectangle from a shape container, and arrange_table turns the collected rectangles into
 * boundary rows for tables::assemble_row_table. Blocks are moved out of the cells only after the
 * grid checks have passed, so a result of none leaves them with the caller.
 */
#include "formats/ppt/ppt_table.h"

#include <algorithm>

#include "formats/officeart.h"
#include "package/bytes.h"
#include "tables/table_builder.h"

namespace folivex::formats::ppt {

namespace {

using package::bytes::u16_at;
using package::bytes::u32_at;

constexpr std::uint16_t kTableProperties = 0x039F;
constexpr std::uint16_t kTableRowProperties = 0x03A0;
// Line shapes draw a table's borders, not its cells.
constexpr std::uint16_t kLineShape = 20;
// A grid has at most this many positions per cell shape.
constexpr std::uint64_t kMaxSlotsPerCell = 64;

}  // namespace

bool is_table_group(Bytes group_shape) {
  for (std::uint64_t p = 0;;) {
    auto r = record_at(group_shape, p);
    if (!r) return false;
    p = r->end;
    if (r->type != officeart::kFopt && r->type != officeart::kTertiaryFopt) continue;
    // An entry takes six bytes, a 16-bit id and a 32-bit value. The count in the header is capped
    // by what the body holds: 20 bytes give at most 3 entries.
    const std::uint64_t count = std::min<std::uint64_t>(r->instance(), r->body.size() / 6);
    for (std::uint64_t k = 0; k < count; ++k) {
      const std::uint16_t id = u16_at(r->body, 6 * k);
      const std::uint32_t value = u32_at(r->body, 6 * k + 2);
      if ((id & 0x3FFF) == kTableProperties && (value & 1)) return true;
      if ((id & 0x3FFF) == kTableRowProperties && (id & 0x8000)) return true;
    }
  }
}

std::optional<TableCellShape> cell_anchor(Bytes shape) {
  std::optional<TableCellShape> out;
  for (std::uint64_t p = 0;;) {
    auto r = record_at(shape, p);
    if (!r) break;
    p = r->end;
    if (r->type == officeart::kFsp && r->instance() == kLineShape) return std::nullopt;
    // A child anchor replaces whatever was found before it, while a client anchor counts only when
    // nothing was found yet.
    if (r->type == officeart::kChildAnchor && r->body.size() >= 16) {
      out = TableCellShape{static_cast<std::int32_t>(u32_at(r->body, 0)),
                           static_cast<std::int32_t>(u32_at(r->body, 4)),
                           static_cast<std::int32_t>(u32_at(r->body, 8)),
                           static_cast<std::int32_t>(u32_at(r->body, 12)),
                           {}};
    } else if (r->type == officeart::kClientAnchor && r->body.size() >= 8 && !out) {
      // top, left, right, bottom
      out = TableCellShape{static_cast<std::int16_t>(u16_at(r->body, 2)),
                           static_cast<std::int16_t>(u16_at(r->body, 0)),
                           static_cast<std::int16_t>(u16_at(r->body, 4)),
                           static_cast<std::int16_t>(u16_at(r->body, 6)),
                           {}};
    }
  }
  // A returned rectangle has a positive width and height, so in arrange_table it covers at least
  // one grid position.
  if (out && (out->right <= out->left || out->bottom <= out->top)) return std::nullopt;
  return out;
}

std::expected<std::optional<model::Block>, ImportError> arrange_table(std::vector<TableCellShape>& cells) {
  if (cells.empty()) return std::nullopt;
  std::vector<std::int64_t> xs, ys;
  for (const TableCellShape& c : cells) {
    xs.insert(xs.end(), {c.left, c.right});
    ys.insert(ys.end(), {c.top, c.bottom});
  }
  for (auto* v : {&xs, &ys}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  const std::uint64_t cols = xs.size() - 1, rows = ys.size() - 1;
  // Four cells allow up to 256 positions. The test comes before owner is allocated, so its size
  // stays in proportion to the cells.
  if (cols * rows > kMaxSlotsPerCell * cells.size()) return std::nullopt;
  auto index = [](const std::vector<std::int64_t>& v, std::int64_t x) {
    return static_cast<std::size_t>(std::lower_bound(v.begin(), v.end(), x) - v.begin());
  };
  // The cell whose rectangle holds each grid position; overlaps are no grid.
  constexpr std::size_t kNone = SIZE_MAX;
  std::vector<std::size_t> owner(cols * rows, kNone);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const TableCellShape& c = cells[i];
    for (std::size_t r = index(ys, c.top); r < index(ys, c.bottom); ++r) {
      for (std::size_t k = index(xs, c.left); k < index(xs, c.right); ++k) {
        if (owner[r * cols + k] != kNone) return std::nullopt;
        owner[r * cols + k] = i;
      }
    }
  }
  std::vector<tables::BoundaryRow> out(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t k = 0; k < cols;) {
      const std::size_t i = owner[r * cols + k];
      tables::BoundaryCell cell;
      if (i == kNone) {
        // A position without a cell becomes an empty one a single column wide, so the row keeps
        // its edges.
        cell.right_edge = xs[k + 1];
        ++k;
      } else {
        TableCellShape& c = cells[i];
        const std::size_t first_row = index(ys, c.top);
        cell.right_edge = c.right;
        cell.v_merge_first = first_row == r && index(ys, c.bottom) > r + 1;
        cell.v_merge_cont = first_row < r;
        if (first_row == r) cell.blocks = std::move(c.blocks);
        k = index(xs, c.right);
      }
      out[r].cells.push_back(std::move(cell));
    }
  }
  return tables::assemble_row_table(std::move(out));
}

}  // namespace folivex::formats::ppt
