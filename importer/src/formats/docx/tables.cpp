#include <algorithm>
#include <unordered_map>

#include "formats/docx/content.h"
#include "tables/table_builder.h"

namespace folivex::formats::docx {

namespace xml = package::xml;

namespace {

struct RowCell {
  std::optional<xml::XmlNode> element;
  std::vector<xml::XmlNode> merged_elements;
  std::uint32_t col_span = 1;
  std::uint32_t row_span = 1;
  bool continues = false;
};

struct Owner {
  std::size_t row = 0;
  std::size_t cell = 0;
};

std::uint32_t grid_span(xml::XmlNode tcpr) {
  const auto gs = word_child(tcpr, "gridSpan");
  if (!gs) return 1;
  const auto v = word_val(*gs);
  if (!v) return 1;
  const auto n = parse_unsigned(*v);
  if (!n || *n == 0) return 1;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(*n, 1000));
}

// Calls fn(child) for the children of a table or row in order, looking
// through customXml and content controls (sdt). Nested wrappers are followed
// with an explicit stack.
template <class Fn>
void for_each_unwrapped_child(xml::XmlNode parent, Fn&& fn) {
  std::vector<std::pair<xml::ChildRange::iterator, xml::ChildRange::iterator>> stack;
  stack.emplace_back(parent.children().begin(), parent.children().end());
  while (!stack.empty()) {
    auto& [it, end] = stack.back();
    if (it == end) {
      stack.pop_back();
      continue;
    }
    const xml::XmlNode c = *it;
    ++it;
    if (c.is(kWordNs, "customXml")) {
      stack.emplace_back(c.children().begin(), c.children().end());
    } else if (c.is(kWordNs, "sdt")) {
      if (const auto content = word_child(c, "sdtContent"))
        stack.emplace_back(content->children().begin(), content->children().end());
    } else {
      fn(c);
    }
  }
}

// Row children in order, entering customXml and sdt content.
void collect_row_cells(xml::XmlNode row, std::vector<RowCell>& cells) {
  for_each_unwrapped_child(row, [&](xml::XmlNode c) {
    if (!c.is(kWordNs, "tc")) return;
    RowCell cell;
    cell.element = c;
    const auto tcpr = word_child(c, "tcPr");
    if (tcpr) {
      if (const auto vm = word_child(*tcpr, "vMerge"))
        cell.continues = word_val(*vm).value_or("") != "restart";
      cell.col_span = grid_span(*tcpr);
      if (const auto hm = word_child(*tcpr, "hMerge")) {
        if (word_val(*hm).value_or("") != "restart" && !cells.empty() && !cells.back().continues) {
          RowCell& last = cells.back();
          last.col_span = static_cast<std::uint32_t>(
              std::min<std::uint64_t>(std::uint64_t{last.col_span} + cell.col_span, UINT32_MAX));
          last.merged_elements.push_back(c);
          return;
        }
      }
    }
    cells.push_back(std::move(cell));
  });
}

// The table's rows in order: rows wrapped in content controls (repeating
// sections, forms) or custom XML count as rows.
std::vector<xml::XmlNode> table_rows(xml::XmlNode tbl) {
  std::vector<xml::XmlNode> rows;
  for_each_unwrapped_child(tbl, [&](xml::XmlNode c) {
    if (c.is(kWordNs, "tr")) rows.push_back(c);
  });
  return rows;
}

}  // namespace

ImportResult<model::Blocks> convert_docx_table(xml::XmlNode tbl, DocxContext& ctx) {
  std::vector<std::vector<RowCell>> rows;
  std::size_t header_rows = 0;
  bool counting_headers = true;
  for (xml::XmlNode tr : table_rows(tbl)) {
    const auto trpr = word_child(tr, "trPr");
    // A row whose deletion is tracked is not in the document, as deleted runs are not.
    if (trpr && word_child(*trpr, "del")) continue;
    if (counting_headers) {
      if (trpr && read_toggle(trpr->children(), "tblHeader") == model::kOn) {
        ++header_rows;
      } else {
        counting_headers = false;
      }
    }
    std::vector<RowCell> row;
    // Empty grid positions have no element of their own: a short row element
    // can claim up to 2000 of them, so they are charged to the budget.
    const std::uint64_t before = read_count_value(trpr, "gridBefore");
    const std::uint64_t after = read_count_value(trpr, "gridAfter");
    if (auto charged = ctx.budget->charge(before + after); !charged) return std::unexpected(charged.error());
    row.resize(before);
    collect_row_cells(tr, row);
    row.resize(row.size() + after);
    rows.push_back(std::move(row));
  }

  // Vertical merges: the owner of each grid column in the previous row.
  std::unordered_map<std::uint64_t, Owner> previous, current;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    current.clear();
    std::uint64_t col = 0;
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      RowCell& cell = rows[r][i];
      if (cell.continues) {
        const auto found = previous.find(col);
        if (found != previous.end()) {
          const Owner owner = found->second;
          RowCell& top = rows[owner.row][owner.cell];
          if (top.row_span != UINT32_MAX) ++top.row_span;
          for (std::uint64_t k = 0; k < cell.col_span; ++k) current[col + k] = owner;
        } else {
          cell.continues = false;
        }
      } else {
        for (std::uint64_t k = 0; k < cell.col_span; ++k) current[col + k] = Owner{r, i};
      }
      col += cell.col_span;
    }
    std::swap(previous, current);
  }

  tables::TableBuilder builder;
  for (std::vector<RowCell>& row : rows) {
    builder.start_row();
    for (RowCell& cell : row) {
      if (cell.continues) {
        for (std::uint32_t k = 0; k < cell.col_span; ++k) tables::push_covered_slot(builder);
        continue;
      }
      model::Blocks blocks;
      if (cell.element) {
        auto converted = convert_docx_blocks(*cell.element, ctx);
        if (!converted) return std::unexpected(converted.error());
        blocks = std::move(*converted);
        for (xml::XmlNode merged : cell.merged_elements) {
          auto more = convert_docx_blocks(merged, ctx);
          if (!more) return std::unexpected(more.error());
          for (model::Block& b : *more) blocks.push_back(std::move(b));
        }
      }
      if (auto pushed = builder.push_table_cell(std::move(blocks), std::max<std::uint32_t>(cell.col_span, 1),
                                                std::max<std::uint32_t>(cell.row_span, 1));
          !pushed) {
        return std::unexpected(pushed.error());
      }
    }
  }
  // The builder bounds the slots that one table's spans cover; a document
  // of many tables is bounded by charging each one to the conversion.
  if (auto charged = ctx.budget->charge(builder.expansion()); !charged)
    return std::unexpected(charged.error());
  model::Table table = tables::place_table_grid(std::move(builder), 0);
  model::Blocks out;
  if (table.rows.empty()) return out;
  table.header_rows = tables::finish_table(table.rows, header_rows);
  out.emplace_back(std::move(table));
  return out;
}

}  // namespace folivex::formats::docx
