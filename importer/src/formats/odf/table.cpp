/*
 * Converts an OpenDocument table element into a model table, or into no block when no row remains.
 * A row is read once into cell specs, then pushed into a table builder as often as it repeats;
 * blank cells and empty rows are held back until something follows them, so trailing ones vanish.
 * The grid is then placed and hidden rows and columns are cut out of it. For a sheet, the empty
 * columns to leave out are found first, because the row pass subtracts them. Repetition is charged
 * to budgets before copies are made, one of them shared through the context by the whole
 * conversion.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/log.h"
#include "formats/odf/text.h"
#include "formats/sheets/sheet_grid.h"
#include "importer/limits.h"
#include "tables/table_builder.h"

namespace folivex::formats::odf {

namespace xml = package::xml;
using model::Block;
using model::Blocks;
using model::Inline;
using model::Inlines;
using xml::XmlNode;

namespace {

constexpr std::string_view kTableTarget = "folivex::formats::odf::table";

// Counts come straight from attributes and can be as large as UINT64_MAX, so sums and products
// stick at the maximum; wrapping would turn a huge repeat into a small one and slip under the
// budgets.
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

// A count is at least 1 for the callers, which subtract 1 from it without a check. Absent,
// malformed, zero and above `max` all read as 1; a value over the maximum is not clamped to it.
std::uint64_t read_count(XmlNode el, std::string_view ns, std::string_view name, std::uint64_t max) {
  auto v = xml::attribute(el, ns, name);
  if (!v) return 1;
  auto n = parse_odf_unsigned(*v, max);
  if (!n || *n == 0) return 1;
  return *n;
}

using FormControlMap = std::unordered_map<std::string, Inlines>;

// Row or column indexes as (first, count) runs.
using IndexRuns = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Collapsed and filtered rows and columns are hidden in the sheet, so they
// are left out as the workbook readers leave them out.
bool hidden_by_visibility(XmlNode el) {
  auto v = xml::attribute(el, kTableNs, "visibility");
  return v && (*v == "collapse" || *v == "filter");
}

// The columns a sheet's table leaves out: sorted, disjoint [start, end)
// runs, with the count of left-out columns below each run's end.
struct DroppedColumns {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
  // Parallel to `runs`: for runs [0, 3) and [10, 30) it holds 3 and 23.
  std::vector<std::uint64_t> below_end;
  // Left-out columns below `x`.
  std::uint64_t below(std::uint64_t x) const {
    // Finds the first run that ends after x; the runs before it lie wholly below x. With runs [0,
    // 3) and [10, 30), below(12) takes 3 from the first run and 12 - 10 = 2 from the second,
    // giving 5.
    auto it = std::upper_bound(runs.begin(), runs.end(), x,
                               [](std::uint64_t v, const auto& run) { return v < run.second; });
    const auto k = static_cast<std::size_t>(it - runs.begin());
    const std::uint64_t before = k == 0 ? 0 : below_end[k - 1];
    if (it == runs.end() || x <= it->first) return before;
    return before + (x - it->first);
  }
  // Kept columns among [first, first + count).
  std::uint64_t kept(std::uint64_t first, std::uint64_t count) const {
    // With the same two runs, kept(8, 10) covers columns 8 to 17: below(18) is 11 and below(8) is
    // 3, so 10 - 8 leaves the two columns 8 and 9.
    const std::uint64_t end = sat_add(first, count);
    return (end - first) - (below(end) - below(first));
  }
};

// Made anew for each table, so the expansion and text budgets count per table, while the repeat
// weight lives in the context.
struct OdfTableState {
  tables::TableBuilder builder{false};
  FormControlMap controls;
  std::uint64_t repeat_expansion = 0;
  std::uint64_t repeat_text_bytes = 0;
  // Empty rows read but not yet given to the builder. They are emitted when a row with content
  // follows, and are dropped if none does.
  std::uint64_t pending_empty_rows = 0;
  std::uint64_t header_rows = 0;
  // Rows started in the builder so far, which is also the index of the next one. Pending empty
  // rows are not in it.
  std::uint64_t row_count = 0;
  // Indexes are those of the builder's rows, not of the source, so they must be adjusted whenever
  // pending rows are thrown away.
  IndexRuns hidden_rows;
  // Set for a sheet: its far empty rows and columns are left out.
  ClosedRuns* closed = nullptr;
  // Stays empty for a table outside a sheet, and kept() then returns counts unchanged.
  DroppedColumns dropped;
};

// One cell element of a row, converted once and reused for its repeated columns and rows.
struct RowCellSpec {
  bool covered = false;
  Blocks blocks;
  std::uint64_t columns_repeated = 1;
  std::uint64_t text_bytes = 0;
  std::uint64_t weight = 0;
  std::uint32_t column_span = 1;
  std::uint32_t row_span = 1;
  // Such a cell can be held back as a mere count. A covered cell or one with a span cannot,
  // because it takes part in a merged region.
  bool blank() const { return !covered && blocks.empty() && column_span == 1 && row_span == 1; }
};

ImportResult<void> charge_expansion(OdfTableState& st, std::uint64_t n) {
  // The sum is stored before the test, so a refused charge still counts, and a saturated sum stays
  // over the limit.
  st.repeat_expansion = sat_add(st.repeat_expansion, n);
  if (st.repeat_expansion > kImportLimits.max_expansion) {
    return std::unexpected(
        ImportError::resource_limit("max_expansion", "table repeat expansion exceeds the content budget"));
  }
  return {};
}

ImportResult<void> charge_text(OdfTableState& st, std::uint64_t n) {
  st.repeat_text_bytes = sat_add(st.repeat_text_bytes, n);
  if (st.repeat_text_bytes > kImportLimits.max_expansion_text_bytes) {
    return std::unexpected(ImportError::resource_limit(
        "max_expansion_text_bytes", "table repeat expansion duplicates more text than the budget"));
  }
  return {};
}

// Every copy made by repetition, in any table of the conversion, is charged
// by its weight; copies of contentless cells still weigh one.
ImportResult<void> charge_weight(OdfContext& ctx, std::uint64_t n) {
  ctx.repeat_weight = sat_add(ctx.repeat_weight, n);
  if (ctx.repeat_weight > kImportLimits.max_repeat_weight) {
    return std::unexpected(ImportError::resource_limit(
        "max_repeat_weight", "table repetition copies more content than the conversion budget"));
  }
  return {};
}

std::uint64_t model_weight(const Blocks& blocks) {
  // Text bytes plus one per block and inline, counted without recursion.
  std::uint64_t w = model::blocks_text_bytes(blocks);
  std::vector<const Block*> bstack;
  std::vector<const Inline*> istack;
  for (const Block& b : blocks) bstack.push_back(&b);
  // Explicit stacks stand in for recursion, so deep nesting cannot exhaust the call stack. The
  // order of visits does not matter to the sum; a paragraph with one plain inline of two bytes
  // weighs 2 + 1 + 1 = 4.
  while (!bstack.empty() || !istack.empty()) {
    if (!istack.empty()) {
      const Inline* i = istack.back();
      istack.pop_back();
      w = sat_add(w, 1);
      if (auto* l = i->get_if<model::Link>()) {
        for (const Inline& c : l->children) istack.push_back(&c);
      }
      continue;
    }
    const Block* b = bstack.back();
    bstack.pop_back();
    w = sat_add(w, 1);
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, model::Paragraph> || std::is_same_v<T, model::Heading>) {
            for (const Inline& c : v.inlines) istack.push_back(&c);
          } else if constexpr (std::is_same_v<T, model::Quote>) {
            for (const Block& c : v.blocks) bstack.push_back(&c);
          } else if constexpr (std::is_same_v<T, model::List>) {
            for (const auto& item : v.items) {
              for (const Block& c : item.blocks) bstack.push_back(&c);
            }
          } else if constexpr (std::is_same_v<T, model::Table>) {
            for (const auto& row : v.rows) {
              for (const auto& slot : row) {
                if (auto* cell = std::get_if<model::CellSlot>(&slot)) {
                  for (const Block& c : cell->blocks) bstack.push_back(&c);
                }
              }
            }
          }
        },
        b->value);
  }
  return w;
}

FormControlMap read_form_controls(XmlNode table) {
  FormControlMap map;
  for (XmlNode forms : table.children()) {
    if (!forms.is(kOfficeNs, "forms")) continue;
    std::vector<XmlNode> stack;
    xml::seed_descendants(stack, forms);
    while (auto n = xml::descendants_next(stack)) {
      if (!n->is(kFormNs, "checkbox")) continue;
      std::optional<std::string_view> id;
      // The xml:id is preferred, and form:id serves when it is absent. Cells name their control by
      // this id, so a checkbox with neither could not be found and is skipped.
      for (const auto& a : n->attributes()) {
        if (a.name == "id" && a.namespace_uri == kXmlNs) {
          id = a.value;
          break;
        }
      }
      if (!id) id = xml::attribute(*n, kFormNs, "id");
      if (!id) continue;
      // The current state wins over the default one. With neither, the box is unchecked; a state
      // other than checked or unchecked leaves the control out of the map.
      auto state = xml::attribute(*n, kFormNs, "current-state");
      if (!state) state = xml::attribute(*n, kFormNs, "state");
      bool checked = false;
      if (state) {
        if (*state == "checked") {
          checked = true;
        } else if (*state != "unchecked") {
          continue;
        }
      }
      Inlines inl{model::Checkbox{checked}};
      if (auto label = xml::attribute(*n, kFormNs, "label")) {
        std::string clean = model::sanitize_text(*label);
        if (!clean.empty()) inl.push_back(model::plain(" " + clean));
      }
      map.insert_or_assign(std::string(*id), std::move(inl));
    }
  }
  return map;
}

// Supplies the text of a cell that holds a typed value but shows no content of its own. None means
// that the type is unknown or its value attribute is missing or unreadable.
std::optional<std::string> value_text(XmlNode cell) {
  auto type = xml::attribute(cell, kOfficeNs, "value-type");
  if (!type) return std::nullopt;
  auto attr = [&](std::string_view n) { return xml::attribute(cell, kOfficeNs, n); };
  if (*type == "float") {
    auto v = attr("value");
    return v ? odf_number_text(*v) : std::nullopt;
  }
  if (*type == "percentage") {
    auto v = attr("value");
    if (!v) return std::nullopt;
    // The stored value is a fraction: "0.25" is scaled by 100 and becomes "25%".
    auto n = odf_number_text(*v, 100.0);
    if (!n) return std::nullopt;
    return *n + "%";
  }
  if (*type == "currency") {
    auto v = attr("value");
    if (!v) return std::nullopt;
    auto n = odf_number_text(*v);
    if (!n) return std::nullopt;
    auto cur = attr("currency");
    if (cur && !cur->empty()) return *n + " " + std::string(*cur);
    return n;
  }
  if (*type == "date") {
    auto v = attr("date-value");
    return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
  }
  if (*type == "time") {
    auto v = attr("time-value");
    return v ? std::optional<std::string>(format_odf_duration(*v)) : std::nullopt;
  }
  if (*type == "string") {
    auto v = attr("string-value");
    return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
  }
  if (*type == "boolean") {
    auto v = attr("boolean-value");
    if (!v) return std::nullopt;
    return std::string(*v == "true" ? "TRUE" : "FALSE");
  }
  return std::nullopt;
}

// No blocks at all count as blank. A block other than a paragraph is content even if nothing is in
// it.
bool content_blank(const Blocks& blocks) {
  for (const Block& b : blocks) {
    auto* p = b.get_if<model::Paragraph>();
    if (!p || !model::inlines_blank(p->inlines)) return false;
  }
  return true;
}

// Works on the XML alone, before anything is converted. A covered cell makes the row non-empty,
// since it belongs to a span; repeated plain cells do not.
bool row_is_empty(XmlNode row) {
  for (XmlNode c : row.children()) {
    if (c.is(kTableNs, "covered-table-cell")) return false;
    if (!c.is(kTableNs, "table-cell")) continue;
    if (xml::attribute(c, kTableNs, "number-columns-spanned") ||
        xml::attribute(c, kTableNs, "number-rows-spanned") || xml::attribute(c, kOfficeNs, "value-type") ||
        !c.children().empty()) {
      return false;
    }
  }
  return true;
}

// Turns held-back blanks into real cells once something follows them in the row. Blanks still
// pending at the end of a row are never emitted, which trims it.
ImportResult<void> emit_empty_cells(OdfContext& ctx, OdfTableState& st, std::uint64_t& pending) {
  if (pending == 0) return {};
  if (auto r = charge_expansion(st, pending); !r) return r;
  if (auto r = charge_weight(ctx, pending); !r) return r;
  for (std::uint64_t i = 0; i < pending; ++i) {
    if (auto r = st.builder.push_table_cell({}, 0, 0); !r) return r;
  }
  pending = 0;
  return {};
}

ImportResult<void> convert_table_row(XmlNode row, OdfContext& ctx, OdfTableState& st,
                                     std::uint64_t rows_repeated, bool hidden) {
  if (row_is_empty(row)) {
    // The row will land after the rows already pending, hence the sum. If the pending rows are
    // later left out, this run is erased again.
    if (hidden) st.hidden_rows.emplace_back(sat_add(st.row_count, st.pending_empty_rows), rows_repeated);
    st.pending_empty_rows = sat_add(st.pending_empty_rows, rows_repeated);
    return {};
  }
  // A sheet's empty rows before its data, and long runs of them between its
  // data, are left out with the rows hidden among them.
  if (st.closed != nullptr && st.pending_empty_rows != 0 &&
      (st.row_count == 0 || st.pending_empty_rows > sheets::kLongestEmptyRun)) {
    // Only gaps between data are reported to the caller; empty rows before the first data are left
    // out uncounted.
    if (st.row_count != 0) st.closed->rows = sat_add(st.closed->rows, st.pending_empty_rows);
    // Runs starting at or after row_count belong to the pending rows being discarded. Kept, they
    // would hide the data rows that now take those indexes.
    std::erase_if(st.hidden_rows, [&](const auto& run) { return run.first >= st.row_count; });
    st.pending_empty_rows = 0;
  }
  // The remaining gap becomes rows without cells. This has to happen before the current row is
  // recorded as hidden, because row_count must already be its index.
  if (st.pending_empty_rows != 0) {
    if (auto r = charge_expansion(st, st.pending_empty_rows); !r) return r;
    if (auto r = charge_weight(ctx, st.pending_empty_rows); !r) return r;
    for (std::uint64_t i = 0; i < st.pending_empty_rows; ++i) {
      st.builder.start_row();
      ++st.row_count;
    }
    st.pending_empty_rows = 0;
  }
  if (hidden) st.hidden_rows.emplace_back(st.row_count, rows_repeated);
  std::vector<RowCellSpec> specs;
  for (XmlNode c : row.children()) {
    if (!c.is_element()) continue;
    const std::uint64_t cols = read_count(c, kTableNs, "number-columns-repeated", UINT64_MAX);
    if (c.is(kTableNs, "covered-table-cell")) {
      RowCellSpec s;
      s.covered = true;
      s.columns_repeated = cols;
      specs.push_back(std::move(s));
      continue;
    }
    if (!c.is(kTableNs, "table-cell")) continue;
    RowCellSpec s;
    s.columns_repeated = cols;
    s.column_span = static_cast<std::uint32_t>(read_count(c, kTableNs, "number-columns-spanned", UINT32_MAX));
    s.row_span = static_cast<std::uint32_t>(read_count(c, kTableNs, "number-rows-spanned", UINT32_MAX));
    auto blocks = convert_odf_children(c, ctx);
    if (!blocks) return std::unexpected(blocks.error());
    s.blocks = std::move(*blocks);
    // A cell with visible text keeps it; the stored value is used only where the content shows
    // nothing.
    if (content_blank(s.blocks)) {
      s.blocks.clear();
      if (auto v = value_text(c)) s.blocks.push_back(model::paragraph_text(std::move(*v)));
    }
    for (XmlNode k : c.children()) {
      if (!k.is(kDrawNs, "control")) continue;
      auto id = xml::attribute(k, kDrawNs, "control");
      if (!id) continue;
      auto it = st.controls.find(std::string(*id));
      if (it == st.controls.end()) continue;
      // The checkbox joins the cell's last paragraph after a space. If the cell is empty or ends
      // in another kind of block, it gets a paragraph of its own.
      if (!s.blocks.empty() && s.blocks.back().get_if<model::Paragraph>()) {
        auto& inl = s.blocks.back().get_if<model::Paragraph>()->inlines;
        inl.push_back(model::plain(" "));
        for (const Inline& i : it->second) inl.push_back(i);
      } else {
        s.blocks.push_back(model::Paragraph{it->second});
      }
    }
    s.text_bytes = model::blocks_text_bytes(s.blocks);
    // At least 1, so that repeating a contentless cell still uses up the budget.
    s.weight = std::max<std::uint64_t>(1, model_weight(s.blocks));
    specs.push_back(std::move(s));
  }
  // Charged before the loop below starts, so an enormous row repeat fails here instead of running.
  // The first row is the original and is free.
  if (auto r = charge_expansion(st, rows_repeated - 1); !r) return r;
  if (auto r = charge_weight(ctx, rows_repeated - 1); !r) return r;
  for (const RowCellSpec& s : specs) {
    if (s.covered) continue;
    // A cell repeated over 2 columns and 3 rows appears 6 times, which makes 5 copies. Both
    // factors are at least 1, so the subtraction cannot wrap.
    const std::uint64_t copies = sat_mul(rows_repeated, s.columns_repeated) - 1;
    if (auto r = charge_text(st, sat_mul(s.text_bytes, copies)); !r) return r;
  }
  for (std::uint64_t rep = 0; rep < rows_repeated; ++rep) {
    st.builder.start_row();
    ++st.row_count;
    std::uint64_t pending_blank = 0;
    std::uint64_t column = 0;
    for (const RowCellSpec& s : specs) {
      const std::uint64_t first = column;
      column = sat_add(column, s.columns_repeated);
      if (s.blank()) {
        // Left-out columns reduce blank cells only. That suffices, because a column is left out
        // only where no row has a cell that might show something or belong to a span.
        pending_blank = sat_add(pending_blank, st.dropped.kept(first, s.columns_repeated));
        continue;
      }
      if (auto r = emit_empty_cells(ctx, st, pending_blank); !r) return r;
      if (s.covered) {
        if (auto r = charge_expansion(st, s.columns_repeated); !r) return r;
        if (auto r = charge_weight(ctx, s.columns_repeated); !r) return r;
        for (std::uint64_t i = 0; i < s.columns_repeated; ++i) {
          // A covered cell that no span accounts for is merely logged, and conversion goes on.
          if (!tables::push_covered_cell(st.builder)) {
            ostrel::base::log(ostrel::base::LogLevel::Debug, kTableTarget,
                              "covered table cell without a spanning origin");
          }
        }
        continue;
      }
      if (auto r = charge_expansion(st, sat_mul(s.columns_repeated, s.column_span)); !r) return r;
      // The first occurrence in the first row is the original. For weight 4, 3 columns and 2 rows
      // the charges are 4 * 2 and then 4 * 3, which is 20 for five copies.
      if (auto r = charge_weight(ctx, sat_mul(s.weight, s.columns_repeated - (rep == 0 ? 1 : 0))); !r)
        return r;
      for (std::uint64_t i = 0; i < s.columns_repeated; ++i) {
        if (auto r = st.builder.push_table_cell(s.blocks, s.column_span, s.row_span); !r) return r;
      }
    }
  }
  return {};
}

// Descends through row groups in document order. `top` is true just for the table's direct
// children, so header rows nested in another group are converted but not counted as headers.
ImportResult<void> convert_table_rows(XmlNode container, OdfContext& ctx, OdfTableState& st, bool top) {
  for (XmlNode c : container.children()) {
    if (!c.is_element() || c.namespace_uri() != kTableNs) continue;
    const std::string_view n = c.name();
    if (n == "table-row") {
      const std::uint64_t repeated = read_count(c, kTableNs, "number-rows-repeated", UINT64_MAX);
      if (auto r = convert_table_row(c, ctx, st, repeated, hidden_by_visibility(c)); !r) return r;
    } else if (n == "table-rows" || n == "table-row-group") {
      if (auto r = convert_table_rows(c, ctx, st, false); !r) return r;
    } else if (n == "table-header-rows") {
      const std::uint64_t before = st.row_count;
      if (auto r = convert_table_rows(c, ctx, st, false); !r) return r;
      // Taken as a difference in emitted rows, so a repeated header row counts as often as it
      // repeats. The first header group that yields rows decides the number.
      if (top && st.header_rows == 0) st.header_rows = st.row_count - before;
    }
  }
  return {};
}

// Column definitions in document order, through their groups.
IndexRuns read_hidden_columns(XmlNode table) {
  IndexRuns out;
  std::uint64_t next = 0;
  std::vector<XmlNode> stack;
  auto push_children = [&](XmlNode n) {
    const std::size_t at = stack.size();
    for (XmlNode c : n.children()) {
      if (c.is_element() && c.namespace_uri() == kTableNs) stack.push_back(c);
    }
    // The stack is popped from the back, so the children just pushed are reversed to come out in
    // document order; the running column index depends on that order.
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(at), stack.end());
  };
  push_children(table);
  while (!stack.empty()) {
    const XmlNode c = stack.back();
    stack.pop_back();
    const std::string_view n = c.name();
    if (n == "table-column") {
      const std::uint64_t repeated = read_count(c, kTableNs, "number-columns-repeated", UINT64_MAX);
      // Two visible columns followed by a collapsed one repeated 3 times give the run (2, 3).
      if (hidden_by_visibility(c)) out.emplace_back(next, repeated);
      next = sat_add(next, repeated);
    } else if (n == "table-columns" || n == "table-column-group" || n == "table-header-columns") {
      push_children(c);
    }
  }
  return out;
}

std::vector<bool> hidden_marks(const IndexRuns& runs, std::size_t n) {
  // Marks run starts with +1 and ends with -1, then sums them, so the cost does not grow with run
  // lengths and overlapping runs are harmless. For n = 5 the run (1, 2) sets +1 at 1 and -1 at 3,
  // marking 1 and 2. The extra slot takes ends at n.
  std::vector<std::int64_t> delta(n + 1, 0);
  for (auto [first, count] : runs) {
    if (first >= n) continue;
    ++delta[first];
    --delta[std::min<std::uint64_t>(n, sat_add(first, count))];
  }
  std::vector<bool> marks(n, false);
  std::int64_t depth = 0;
  for (std::size_t i = 0; i < n; ++i) {
    depth += delta[i];
    marks[i] = depth > 0;
  }
  return marks;
}

// The grid without its hidden rows and columns: a span keeps the visible
// part of its region, and the content of a hidden anchor moves to the
// region's first visible row and column, as the workbook readers' grid step
// does; a region with nothing visible disappears with its content.
ImportResult<model::Table> drop_hidden(model::Table table, const IndexRuns& hidden_rows,
                                       const IndexRuns& hidden_cols, std::uint64_t& header_rows) {
  // Needs a placed grid, since it follows covered slots back to their anchors by row and column.
  // The hidden runs must be in that grid's numbering.
  const std::size_t n = table.rows.size();
  std::size_t width = 0;
  for (const model::TableRow& r : table.rows) width = std::max(width, r.size());
  const std::vector<bool> hrow = hidden_marks(hidden_rows, n);
  const std::vector<bool> hcol = hidden_marks(hidden_cols, width);
  if (std::find(hrow.begin(), hrow.end(), true) == hrow.end() &&
      std::find(hcol.begin(), hcol.end(), true) == hcol.end()) {
    return table;
  }
  // Visible indexes before each index, and the first visible one from each.
  auto prefix = [](const std::vector<bool>& hidden) {
    // For visible, hidden, visible this is 0, 1, 1, 2, so the visible indexes in [a, b) are
    // before[b] - before[a].
    std::vector<std::size_t> before(hidden.size() + 1, 0);
    for (std::size_t i = 0; i < hidden.size(); ++i) before[i + 1] = before[i] + (hidden[i] ? 0 : 1);
    return before;
  };
  auto first_visible = [](const std::vector<bool>& hidden) {
    // Filled from the back; for visible, hidden, visible it is 0, 2, 2, 3. The value hidden.size()
    // means that nothing visible follows.
    std::vector<std::size_t> next(hidden.size() + 1, hidden.size());
    for (std::size_t i = hidden.size(); i-- > 0;) next[i] = hidden[i] ? next[i + 1] : i;
    return next;
  };
  const auto rows_before = prefix(hrow), cols_before = prefix(hcol);
  const auto next_row = first_visible(hrow), next_col = first_visible(hcol);
  auto visible_spans = [&](std::size_t r, std::size_t c, const model::CellSlot& cell) {
    // The region is clipped to the grid, and a span of 0 counts as 1. A cell spanning columns 1 to
    // 3 with column 2 hidden gets a column span of 2. Columns come first in the pair.
    const std::size_t r_end = std::min(n, r + std::max<std::uint32_t>(cell.rowspan, 1));
    const std::size_t c_end = std::min(width, c + std::max<std::uint32_t>(cell.colspan, 1));
    return std::pair{static_cast<std::uint32_t>(cols_before[c_end] - cols_before[c]),
                     static_cast<std::uint32_t>(rows_before[r_end] - rows_before[r])};
  };
  auto blank = [](const model::TableSlot& s) {
    const auto* cell = std::get_if<model::CellSlot>(&s);
    return cell != nullptr && cell->blocks.empty() && cell->colspan <= 1 && cell->rowspan <= 1;
  };

  tables::TableBuilder builder{false};
  for (std::size_t i = 0; i < n; ++i) {
    if (hrow[i]) continue;
    builder.start_row();
    model::TableRow& row = table.rows[i];
    // Blank cells that only hidden ones followed are trailing blanks now.
    std::size_t end = row.size();
    while (end > 0 && (hcol[end - 1] || blank(row[end - 1]))) --end;
    for (std::size_t j = 0; j < end; ++j) {
      if (hcol[j]) continue;
      if (auto* cell = std::get_if<model::CellSlot>(&row[j])) {
        const auto [cs, rs] = visible_spans(i, j, *cell);
        // The blocks are moved out of the old grid. A visible anchor is emitted here and a hidden
        // one in the covered branch below, so no content is moved twice.
        if (auto r = builder.push_table_cell(std::move(cell->blocks), cs, rs); !r) {
          return std::unexpected(r.error());
        }
        continue;
      }
      const auto& cover = std::get<model::CoveredSlot>(row[j]);
      model::CellSlot* origin = nullptr;
      if (cover.row < n && cover.col < table.rows[cover.row].size()) {
        origin = std::get_if<model::CellSlot>(&table.rows[cover.row][cover.col]);
      }
      // True for one slot of the region, where its first visible row and column meet. That slot
      // takes over the hidden anchor's content and becomes the new anchor with the visible spans.
      if (origin != nullptr && (hrow[cover.row] || hcol[cover.col]) && next_row[cover.row] == i &&
          next_col[cover.col] == j) {
        const auto [cs, rs] = visible_spans(cover.row, cover.col, *origin);
        if (auto r = builder.push_table_cell(std::move(origin->blocks), cs, rs); !r) {
          return std::unexpected(r.error());
        }
        continue;
      }
      tables::push_covered_cell(builder);
    }
  }
  // Clamped because the count serves as an index into rows_before, whose last entry is at n. Three
  // header rows with the second hidden become 2.
  const std::uint64_t declared = std::min<std::uint64_t>(header_rows, n);
  header_rows = rows_before[static_cast<std::size_t>(declared)];
  return tables::place_table_grid(std::move(builder), table.flag);
}

}  // namespace

std::optional<std::string> odf_number_text(std::string_view text, double scale) {
  if (text.empty()) return std::nullopt;
  double v = 0;
  std::string_view t = text;
  bool neg = false;
  // The sign is taken off by hand because from_chars rejects a leading plus. A second sign, as in
  // "+-5", is refused below.
  if (t.front() == '+' || t.front() == '-') {
    neg = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t == "inf" || t == "infinity" || t == "INF" || t == "Infinity") {
    v = std::numeric_limits<double>::infinity();
  } else if (t == "nan" || t == "NaN" || t == "NAN") {
    v = std::numeric_limits<double>::quiet_NaN();
  } else {
    if (t.empty() || t.front() == '+' || t.front() == '-') return std::nullopt;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    if (ec != std::errc() && ec != std::errc::result_out_of_range) return std::nullopt;
    // The whole text must be a number, so "12abc" gives none, not 12.
    if (p != t.data() + t.size()) return std::nullopt;
  }
  if (neg) v = -v;
  v *= scale;
  if (std::isnan(v)) return std::string("NaN");
  if (std::isinf(v)) return std::string(v < 0 ? "-inf" : "inf");
  char buf[400];
  // Fixed notation with the shortest digits that read back to the same double. The largest double
  // needs 309 digits and the tiniest ones fewer than 340 characters, so the buffer is wide enough.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc()) return std::nullopt;
  std::string out(buf, end);
  return out;
}

// Adds up the parts of an ISO 8601 duration in seconds and prints hours, minutes and seconds.
// "PT1H30M5S" sums to 5405 and gives "1:30:05". Hours do not roll over into days, so "P1DT2H"
// gives "26:00:00".
std::string format_odf_duration(std::string_view text) {
  std::string buf;
  double total = 0;
  bool time_part = false;
  bool negative = false;
  // Reads the digits gathered before a unit letter. An empty or malformed buffer such as "1.2.3"
  // counts as 0.
  auto number = [&]() -> double {
    if (buf.empty()) return 0;
    double v = 0;
    auto [p, ec] = std::from_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
    if (ec != std::errc() || p != buf.data() + buf.size()) return 0;
    return v;
  };
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == '.') {
      buf += c;
    } else if (c == '-') {
      // A minus counts as the sign only before any digits or non-zero total.
      if (total == 0 && buf.empty()) {
        negative = true;
      } else {
        buf.clear();
      }
    } else if (c == 'P') {
    } else if (c == 'T') {
      buf.clear();
      time_part = true;
    } else if (c == 'Y' || (c == 'M' && !time_part)) {
      if (number() != 0) return std::string(text);
      buf.clear();
      time_part = false;
    } else if ((c == 'W' || c == 'D') && !time_part) {
      total += (c == 'W' ? 604800.0 : 86400.0) * number();
      buf.clear();
      time_part = false;
    } else if ((c == 'H' || c == 'M' || c == 'S') && time_part) {
      total += (c == 'H' ? 3600.0 : c == 'M' ? 60.0 : 1.0) * number();
      buf.clear();
    } else {
      buf.clear();
    }
  }
  const double ms = std::round(total * 1000.0);
  // Also keeps the value within what the cast to a 64-bit integer can hold.
  if (std::isnan(ms) || ms < 0 || ms >= 1e18) return std::string(text);
  auto m = static_cast<std::uint64_t>(ms);
  std::string out = negative ? "-" : "";
  out += std::to_string(m / 3600000) + ":";
  m %= 3600000;
  const std::uint64_t minutes = m / 60000;
  m %= 60000;
  if (minutes < 10) out += '0';
  out += std::to_string(minutes) + ":";
  const std::uint64_t secs = m / 1000;
  const std::uint64_t frac = m % 1000;
  if (secs < 10) out += '0';
  out += std::to_string(secs);
  // Milliseconds are padded to three digits and shown only when non-zero: 1.05 seconds leaves 50
  // and prints as "0:00:01.050".
  if (frac != 0) {
    out += '.';
    if (frac < 100) out += '0';
    if (frac < 10) out += '0';
    out += std::to_string(frac);
  }
  return out;
}

namespace {

// A cell that surely shows nothing: an empty element without a value or a span.
bool surely_blank_cell(XmlNode c) {
  // Judged from the XML without converting the cell, so it errs towards used: a cell with any
  // child counts as filled, even if its content later proves blank.
  return c.is(kTableNs, "table-cell") && !xml::attribute(c, kTableNs, "number-columns-spanned") &&
         !xml::attribute(c, kTableNs, "number-rows-spanned") && !xml::attribute(c, kOfficeNs, "value-type") &&
         c.children().empty();
}

// The columns that some row's cell may fill, as [start, end) runs in row order.
void collect_used_columns(XmlNode table, std::vector<std::pair<std::uint64_t, std::uint64_t>>& used) {
  // Groups are visited in no particular order, which is fine because the caller sorts the runs.
  std::vector<XmlNode> stack{table};
  while (!stack.empty()) {
    const XmlNode container = stack.back();
    stack.pop_back();
    for (XmlNode c : container.children()) {
      if (!c.is_element() || c.namespace_uri() != kTableNs) continue;
      const std::string_view n = c.name();
      if (n == "table-rows" || n == "table-row-group" || n == "table-header-rows") {
        stack.push_back(c);
        continue;
      }
      // Empty rows emit no cells, so their width must not make a column count as used.
      if (n != "table-row" || row_is_empty(c)) continue;
      std::uint64_t column = 0;
      for (XmlNode cell : c.children()) {
        if (!cell.is(kTableNs, "table-cell") && !cell.is(kTableNs, "covered-table-cell")) continue;
        const std::uint64_t count = read_count(cell, kTableNs, "number-columns-repeated", UINT64_MAX);
        const std::uint64_t end = sat_add(column, count);
        if (!surely_blank_cell(cell)) {
          // Adjoining cells are joined to keep the list short. A run left by an earlier row may be
          // extended as well, which does not change the union of columns.
          if (!used.empty() && used.back().second == column) {
            used.back().second = end;
          } else {
            used.emplace_back(column, end);
          }
        }
        column = end;
      }
    }
  }
}

// The sheet's empty columns before its first data and in runs between its
// data longer than the workbook readers keep.
DroppedColumns sheet_dropped_columns(XmlNode table, ClosedRuns& closed) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> used;
  collect_used_columns(table, used);
  DroppedColumns out;
  // Without any used column there is no data to measure gaps from, so nothing is left out.
  if (used.empty()) return out;
  std::sort(used.begin(), used.end());
  std::uint64_t reach = 0;
  bool first = true;
  for (const auto& [start, end] : used) {
    // `reach` is the end of the columns covered so far. Used runs [3, 5) and [4, 9) leave out [0,
    // 3) and move it to 9. The gap before the first data goes whatever its length and is not
    // reported in `closed`; later gaps go only above the limit.
    if (start > reach && (first || start - reach > sheets::kLongestEmptyRun)) {
      if (!first) closed.columns = sat_add(closed.columns, start - reach);
      out.runs.emplace_back(reach, start);
    }
    first = false;
    reach = std::max(reach, end);
  }
  std::uint64_t total = 0;
  // Running totals, as below() expects them.
  for (const auto& [start, end] : out.runs) out.below_end.push_back(total += end - start);
  return out;
}

// Hidden column runs renumbered past the left-out columns.
IndexRuns without_dropped(const IndexRuns& hidden, const DroppedColumns& dropped) {
  if (dropped.runs.empty()) return hidden;
  IndexRuns out;
  for (auto [first, count] : hidden) {
    // With [4, 10) left out, the hidden run (6, 6) keeps columns 10 and 11. Its start moves to 6 -
    // 2 = 4, the place column 10 has in the reduced grid. A run lying wholly in left-out columns
    // disappears.
    const std::uint64_t kept = dropped.kept(first, count);
    if (kept > 0) out.emplace_back(first - dropped.below(first), kept);
  }
  return out;
}

ImportResult<Blocks> convert_table(XmlNode table, OdfContext& ctx, ClosedRuns* closed) {
  OdfTableState st;
  st.controls = read_form_controls(table);
  if (closed != nullptr) {
    st.closed = closed;
    // Has to come before the rows are converted, since they consult st.dropped for the width of
    // their blank cells.
    st.dropped = sheet_dropped_columns(table, *closed);
  }
  if (auto r = convert_table_rows(table, ctx, st, true); !r) return std::unexpected(r.error());
  model::Table t = tables::place_table_grid(std::move(st.builder), 0);
  std::uint64_t header_rows = st.header_rows;
  // Hidden columns are read in source numbering and must first be mapped to the reduced columns,
  // while hidden rows were already recorded in the builder's numbering. header_rows is updated in
  // place.
  auto visible = drop_hidden(std::move(t), st.hidden_rows,
                             without_dropped(read_hidden_columns(table), st.dropped), header_rows);
  if (!visible) return std::unexpected(visible.error());
  t = std::move(*visible);
  // A table that is empty or entirely hidden yields no block at all.
  if (t.rows.empty()) return Blocks{};
  t.header_rows = tables::finish_table(t.rows, header_rows);
  return Blocks{Block(std::move(t))};
}

}  // namespace

ImportResult<Blocks> convert_odf_table(XmlNode table, OdfContext& ctx) {
  // Without a ClosedRuns, empty rows and columns inside the table are kept; only trailing ones go.
  return convert_table(table, ctx, nullptr);
}

ImportResult<Blocks> convert_odf_sheet_table(XmlNode table, OdfContext& ctx, ClosedRuns& closed) {
  // The counts in `closed` are added to, not reset, so one object can gather them over several
  // tables.
  return convert_table(table, ctx, &closed);
}

}  // namespace folivex::formats::odf
