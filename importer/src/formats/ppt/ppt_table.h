// Tables of PowerPoint 97-2003 slides: a group of shapes, one per cell,
// that the group's properties mark as a table.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/ppt/ppt_text.h"
#include "importer/error.h"
#include "model/model.h"

namespace folivex::formats::ppt {

struct TableCellShape {
  // The cell's rectangle in the group's coordinates.
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
  model::Blocks blocks;
};

// Whether the group whose first shape container is `group_shape` is a table.
bool is_table_group(Bytes group_shape);

// The rectangle of a shape container's anchor, when it has one.
std::optional<TableCellShape> cell_anchor(Bytes shape);

// The cells arranged into rows and columns by their rectangles; none when
// they do not make a grid (overlapping cells, or too many rows and columns
// for the cells), and the caller keeps their blocks as they are.
std::expected<std::optional<model::Block>, ImportError> arrange_table(std::vector<TableCellShape>& cells);

}  // namespace folivex::formats::ppt
