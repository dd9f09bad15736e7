/*
 * Turns charts into tables and diagrams into bulleted lists, so that their text survives in the
 * document model. convert_chart collects the series first, then decides which columns the grid
 * needs, charges its size to the shared budget, and only then builds header and rows.
 * cached_values supplies the cell texts, and number formatting happens there rather than in the
 * grid. The column count, the header and the data rows follow the same conditions, so a change to
 * one has to be made in all three.
 */
#include "formats/drawingml/charts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "formats/sheets/number_format.h"
#include "importer/limits.h"
#include "model/lists.h"
#include "tables/table_builder.h"
#include "text/unicode.h"

namespace folivex::formats::drawingml {

namespace xml = package::xml;

ImportResult<void> ExpansionBudget::charge(std::uint64_t cells) {
  // The sum saturates instead of wrapping. The amount is added before the test, so once a charge
  // has failed, every later charge on the same budget fails too. Reaching the limit exactly is
  // allowed.
  used_ = cells > UINT64_MAX - used_ ? UINT64_MAX : used_ + cells;
  if (used_ > kImportLimits.max_expansion) {
    return std::unexpected(
        ImportError::resource_limit("max_expansion", "table span expansion exceeds the content budget"));
  }
  return {};
}

namespace {

template <class F>
void for_each_descendant(xml::XmlNode start, F&& f) {
  // An explicit stack holds the pending nodes, so deeply nested XML does not deepen the call
  // stack.
  std::vector<xml::XmlNode> stack;
  xml::seed_descendants(stack, start);
  while (auto n = xml::descendants_next(stack)) {
    if (n->is_element()) f(*n);
  }
}

// A number cache holds the shortest round-trip text of each double
// ("4.4000000000000004"); it is shown as a cell in the General format shows it.
std::string general_number_text(std::string text) {
  const std::string_view t = text::trim(text);
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  // The whole trimmed text must be one finite number, otherwise the text is returned as it came.
  // "12 kg" stops before the end, "1e999" is out of range, and "inf" parses but fails the finite
  // test.
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) return text;
  return sheets::format_cell_number(nullptr, v, false);
}

// How the chart's number cache says its values are shown; none for General.
struct CacheFormat {
  // Also empty when the caller passes no formats or the cache has no format code; the values then
  // go through general_number_text.
  std::optional<sheets::NumberFormat> format;
  // Selects the 1904 date system when a day number is turned into a date.
  bool date1904 = false;
};

// A number shown as the cache's format code says (categories that are dates
// are held as day numbers).
std::string formatted_number_text(std::string text, const CacheFormat& cf) {
  // The caller must have checked that cf.format is set, since it is dereferenced below. Text that
  // is not a finite number comes back unformatted.
  const std::string_view t = text::trim(text);
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) return text;
  // A format code is document text and can add literal characters of its own, so the result is
  // sanitized again.
  return model::sanitize_text(sheets::format_cell_number(&*cf.format, v, cf.date1904));
}

// Collects the text of the `v` elements below e, or nothing when e is absent. Passing `formats`
// asks for the cache's own format code to be applied and supplies the date system; its format
// field is not read. Callers pass it for categories and x values, while y values, sizes and plain
// series values are shown as General.
std::vector<std::string> cached_values(std::optional<xml::XmlNode> e, const CacheFormat* formats = nullptr) {
  std::vector<std::string> out;
  if (!e) return out;
  const auto cache = xml::find_descendant(*e, kChartNs, "numCache");
  // Literal numbers count as numeric too, but a format code is looked up only in a cache.
  const bool numeric = cache || xml::find_descendant(*e, kChartNs, "numLit");
  CacheFormat cf;
  if (formats && cache) {
    cf.date1904 = formats->date1904;
    if (const auto code = xml::find_child(*cache, kChartNs, "formatCode")) {
      const std::string c = xml::descendant_text(*code);
      if (!text::ascii_iequals(text::trim(c), "General")) cf.format = sheets::parse_number_format(c);
    }
  }
  for_each_descendant(*e, [&](xml::XmlNode n) {
    if (!n.is(kChartNs, "v")) return;
    std::string text = model::sanitize_text(xml::descendant_text(n));
    if (!numeric) {
      out.push_back(std::move(text));
    } else if (cf.format) {
      out.push_back(formatted_number_text(std::move(text), cf));
    } else {
      out.push_back(general_number_text(std::move(text)));
    }
  });
  return out;
}

model::Blocks text_cell(std::string text) {
  model::Blocks b;
  // Empty text gives a cell with no blocks rather than one with an empty paragraph.
  if (!text.empty()) b.push_back(model::paragraph({model::plain(std::move(text))}));
  return b;
}

}  // namespace

// Joins the non-blank paragraphs with one space, so "Sales", "" and "2024" give "Sales 2024". A
// title without such a paragraph, for example one cached from a sheet cell, falls back to all the
// text below it. That fallback may be blank and is not sanitized, which is left to the callers.
std::string chart_title_text(xml::XmlNode title) {
  std::string joined;
  bool any = false;
  for_each_descendant(title, [&](xml::XmlNode n) {
    if (!n.is(kDrawingNs, "p")) return;
    std::string t = xml::descendant_text(n);
    if (text::is_blank(t)) return;
    if (any) joined += ' ';
    joined += t;
    any = true;
  });
  if (any) return joined;
  return xml::descendant_text(title);
}

ImportResult<model::Blocks> convert_chart(xml::XmlNode root, ExpansionBudget& budget) {
  model::Blocks out;
  if (const auto title = xml::find_descendant(root, kChartNs, "title")) {
    std::string t = model::sanitize_text(chart_title_text(*title));
    if (!text::is_blank(t)) {
      model::Text run{std::move(t)};
      run.bold = model::kOn;
      out.push_back(model::paragraph({std::move(run)}));
    }
  }
  // A series of a scatter or bubble chart gives its points as x, y (and
  // size) lists instead of values against the chart's categories.
  struct Series {
    std::string name;
    std::vector<std::string> values;
    bool xy = false;
    bool has_x = false;
    bool has_size = false;
    std::vector<std::string> x, y, size;
  };
  std::vector<Series> series;
  std::vector<std::string> categories;
  bool have_categories = false;
  CacheFormat category_format;
  if (const auto d = xml::find_descendant(root, kChartNs, "date1904")) {
    const auto val = xml::attribute(*d, "", "val");
    // The element without a `val` means true, while a chart without the element keeps false.
    category_format.date1904 = !val || *val == "1" || *val == "true";
  }
  for_each_descendant(root, [&](xml::XmlNode n) {
    if (!n.is(kChartNs, "ser")) return;
    Series s;
    if (const auto tx = xml::find_child(n, kChartNs, "tx")) {
      if (const auto v = xml::find_descendant(*tx, kChartNs, "v")) {
        s.name = model::sanitize_text(xml::descendant_text(*v));
      }
    }
    const auto x = xml::find_child(n, kChartNs, "xVal");
    const auto y = xml::find_child(n, kChartNs, "yVal");
    const auto size = xml::find_child(n, kChartNs, "bubbleSize");
    // One of the three lists is enough to treat the series as points; the missing ones stay empty.
    if (x || y || size) {
      s.xy = true;
      s.has_x = x.has_value();
      s.has_size = size.has_value();
      s.x = cached_values(x, &category_format);
      s.y = cached_values(y);
      s.size = cached_values(size);
      series.push_back(std::move(s));
      return;
    }
    // The first series with a non-empty category list provides it for the whole chart.
    if (!have_categories) {
      categories = cached_values(xml::find_child(n, kChartNs, "cat"), &category_format);
      have_categories = !categories.empty();
    }
    s.values = cached_values(xml::find_child(n, kChartNs, "val"));
    series.push_back(std::move(s));
  });
  bool any_xy = false;
  std::size_t rows_wanted = categories.size();
  for (const Series& s : series) {
    if (!s.xy) continue;
    any_xy = true;
    rows_wanted = std::max({rows_wanted, s.x.size(), s.y.size(), s.size.size()});
  }
  // Returns what is there so far, which may be the title alone. Past this line there is at least
  // one series, so the column count is not zero when it is used as a divisor below.
  if (series.empty() || rows_wanted == 0 || (!any_xy && categories.empty())) return out;
  // Scatter series that all share one x list (one column of the data sheet)
  // show it once, as the first column; otherwise each series has its own.
  bool shared_x = categories.empty();
  const Series* first_xy = nullptr;
  for (const Series& s : series) {
    if (!s.xy) {
      shared_x = false;
    } else if (!first_xy) {
      first_xy = &s;
    } else if (s.has_x != first_xy->has_x || s.x != first_xy->x) {
      shared_x = false;
    }
  }
  shared_x = shared_x && first_xy && first_xy->has_x;
  const bool first_column = !categories.empty() || shared_x;
  std::uint64_t columns = first_column ? 1 : 0;
  // Two point series, the second with sizes, need 1 + 1 + 2 = 4 columns when they share x, and 2 +
  // 3 = 5 when each shows its own.
  for (const Series& s : series) {
    if (!s.xy) {
      columns += 1;
    } else {
      columns += 1 + ((s.has_x && !shared_x) ? 1 : 0) + (s.has_size ? 1 : 0);
    }
  }
  // A few hundred bytes of chart XML can name thousands of categories and
  // series; the grid they span is charged before it is built.
  const std::uint64_t rows = static_cast<std::uint64_t>(rows_wanted) + 1;
  const std::uint64_t cols = columns;
  const std::uint64_t cells = rows > UINT64_MAX / cols ? UINT64_MAX : rows * cols;
  if (auto charged = budget.charge(cells); !charged) return std::unexpected(charged.error());
  std::string axis_title;
  if (const auto axis = xml::find_descendant(root, kChartNs, "catAx")) {
    if (const auto t = xml::find_child(*axis, kChartNs, "title")) {
      axis_title = model::sanitize_text(chart_title_text(*t));
    }
  }
  std::vector<std::string> shared_x_values;
  // A copy, because the cells are moved out of it one by one while first_xy still points at a
  // const series.
  if (shared_x) shared_x_values = first_xy->x;
  // Moves the text out, so each index may be taken only once per list. A list shorter than the
  // grid gives empty cells.
  auto take = [](std::vector<std::string>& v, std::size_t i) { return i < v.size() ? std::move(v[i]) : ""; };
  std::vector<std::vector<model::Blocks>> grid;
  grid.reserve(rows);
  std::vector<model::Blocks> header;
  if (!categories.empty()) {
    header.push_back(text_cell(std::move(axis_title)));
  } else if (shared_x) {
    header.push_back(text_cell("x"));
  }
  for (Series& s : series) {
    if (!s.xy) {
      header.push_back(text_cell(std::move(s.name)));
      continue;
    }
    if (s.has_x && !shared_x) header.push_back(text_cell("x"));
    // An unnamed point series is headed "y", whereas an unnamed plain series gets an empty header
    // cell.
    header.push_back(text_cell(s.name.empty() ? std::string("y") : std::move(s.name)));
    if (s.has_size) header.push_back(text_cell("size"));
  }
  grid.push_back(std::move(header));
  for (std::size_t i = 0; i < rows_wanted; ++i) {
    std::vector<model::Blocks> row;
    row.reserve(cols);
    if (!categories.empty()) {
      row.push_back(text_cell(take(categories, i)));
    } else if (shared_x) {
      row.push_back(text_cell(take(shared_x_values, i)));
    }
    // Cells must be pushed in the order the header used, or values end up under another series'
    // name.
    for (Series& s : series) {
      if (!s.xy) {
        // Values past the categories have no row of their own.
        row.push_back(text_cell(i < categories.size() ? take(s.values, i) : ""));
        continue;
      }
      if (s.has_x && !shared_x) row.push_back(text_cell(take(s.x, i)));
      row.push_back(text_cell(take(s.y, i)));
      if (s.has_size) row.push_back(text_cell(take(s.size, i)));
    }
    grid.push_back(std::move(row));
  }
  out.emplace_back(tables::place_spanless_cells(std::move(grid), 1));
  return out;
}

// Makes one flat list with an item for each point that has non-blank text of its own. Connections
// between points are not read, so no nesting results, and a diagram without text gives no blocks
// instead of an empty list.
model::Blocks convert_diagram_text(xml::XmlNode root) {
  model::List list;
  list.style = model::kBullet;
  list.start = 1;
  for_each_descendant(root, [&](xml::XmlNode n) {
    if (!n.is(kDiagramNs, "pt")) return;
    const auto t = xml::find_child(n, kDiagramNs, "t");
    if (!t) return;
    std::string text = model::sanitize_text(xml::descendant_text(*t));
    if (text::is_blank(text)) return;
    list.items.push_back(model::ListItem{{model::paragraph({model::plain(std::move(text))})}, std::nullopt});
  });
  model::Blocks out;
  if (!list.items.empty()) out.emplace_back(std::move(list));
  return out;
}

}  // namespace folivex::formats::drawingml
