#pragma once
// Tables that a tagged document declares in its structure tree, matched to
// the page's text through marked-content identifiers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "structure_tree/tree.h"
#include "tables/table.h"

namespace pagesift::tables {

// Positions of `a` assigned in order to distinct positions of `b` (column
// indices into b), with the smallest summed distance when a is shorter.
std::vector<std::size_t> align_positions(const std::vector<float>& a, const std::vector<float>& b);

// At most one table per structure table, in their order; item indices into `items`.
// A row whose text an earlier table of the list took is left out of a later one.
std::vector<Table> detect_struct_tables(const std::vector<TextItem>& items,
                                        const std::vector<structure_tree::StructTable>& struct_tables,
                                        std::uint32_t page);

}  // namespace pagesift::tables
