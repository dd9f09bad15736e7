/*
 * Converts a SpreadsheetML package into the document model. read_xlsx first fills one Workbook
 * value with the date system, shared strings and number formats, because the text of a cell can
 * depend on each of them, and only then walks the sheet list in workbook order. Every sheet goes
 * through read_sheet, which gathers cells, merges and checkboxes and hands them to add_sheet,
 * while the text budget, the grid count and the first limit error carry over from sheet to sheet.
 * An error that the part budget absorbs costs one part and a warning; others end the import. Text
 * cells without a shared string are collected on the way and reported at the end, when it is known
 * whether anything was converted.
 */
#include "formats/xlsx/xlsx_reader.h"

#include <charconv>
#include <map>
#include <span>

#include <fmt/format.h>

#include "base/log.h"
#include "formats/part_budget.h"
#include "formats/sheets/checkboxes.h"
#include "formats/sheets/number_format.h"
#include "formats/sheets/sheet_grid.h"
#include "model/lists.h"
#include "render/markdown/markdown.h"
#include "text/unicode.h"

namespace folivex::formats::xlsx {

namespace xml = package::xml;
namespace rel = package::relationships;
namespace arc = package::archive;
using namespace sheets;

namespace {

constexpr std::string_view kTarget = "folivex::formats::sheet::xlsx";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kSharedStringsRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
constexpr std::string_view kStylesRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";

void warn(std::string_view msg) { ostrel::base::log(ostrel::base::LogLevel::Warn, kTarget, msg); }
void debug(std::string_view msg) {
  if (ostrel::base::log_enabled()) ostrel::base::log(ostrel::base::LogLevel::Debug, kTarget, msg);
}

// The first unqualified attribute of that name.
std::optional<std::string_view> attr(xml::XmlNode e, std::string_view name) {
  // Attributes in a namespace are passed over, so a request for "id" is not answered by "r:id".
  for (const xml::XmlAttribute& a : e.attributes()) {
    if (!a.namespace_uri && a.name == name) return a.value;
  }
  return std::nullopt;
}

// A missing attribute is false, and so is any spelling other than "1" and "true". The comparison
// is case-sensitive, so "TRUE" is false as well.
bool truth(std::optional<std::string_view> v) {
  if (!v) return false;
  const std::string_view t = text::trim(*v);
  return t == "true" || t == "1";
}

bool is_main(xml::XmlNode n, std::string_view local) { return n.is(kMainNs, local); }

std::optional<xml::XmlNode> first_child(xml::XmlNode n, std::string_view local) {
  return xml::find_child(n, kMainNs, local);
}

// Only the first element under the root is judged: if it is something else, the result is none
// even when a match follows.
std::optional<xml::XmlNode> top_element(const xml::XmlTree& tree, std::string_view local) {
  for (xml::XmlNode c : tree.root().children()) {
    if (c.is_element()) return is_main(c, local) ? std::optional(c) : std::nullopt;
  }
  return std::nullopt;
}

// Unlike top_element, this passes over siblings that do not match, so an element of another name
// before the wanted one does no harm.
std::optional<xml::XmlNode> top_element_any(const xml::XmlTree& tree, std::string_view local) {
  for (xml::XmlNode c : tree.root().children()) {
    if (is_main(c, local)) return c;
  }
  return std::nullopt;
}

// Reads the seven bytes of one escape at i. The caller must keep i at or below s.size(), since the
// length check subtracts it; i equal to the size is fine and gives none.
std::optional<char16_t> escaped_unit(std::string_view s, std::size_t i) {
  if (s.size() - i < 7 || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return std::nullopt;
  char16_t v = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const char c = s[k];
    int d = 0;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // Four hex digits exactly fill 16 bits, so this cannot overflow: "_x000D_" gives 13, a
    // carriage return.
    v = static_cast<char16_t>(v * 16 + d);
  }
  return v;
}

// Excel writes characters that XML cannot hold, and a literal "_xHHHH_",
// as UTF-16 code units in the form _xHHHH_ ("_x005F_" stands for "_").
std::string decode_escaped_units(std::string_view s) {
  // Text without "_x" cannot hold an escape and is copied as it stands.
  if (s.find("_x") == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    // Scanning goes on behind a decoded escape, so its result is not read again as the start of
    // another one: "_x005F_x000D_" gives the literal text "_x000D_".
    auto unit = escaped_unit(s, i);
    if (!unit) {
      out += s[i++];
      continue;
    }
    i += 7;
    char32_t c = *unit;
    // A character above U+FFFF arrives as two escapes in a row: "_xD83D__xDE00_" gives 0x10000 +
    // (0x3D << 10) + 0x200 = U+1F600. A half without its partner has no valid UTF-8 form and
    // becomes U+FFFD. In that case only the high half is consumed, and what follows is read
    // afresh.
    if (c >= 0xD800 && c <= 0xDBFF) {
      auto low = escaped_unit(s, i);
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (*low - 0xDC00);
        i += 7;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    text::append_utf8(out, c);
  }
  return out;
}

// Joins the plain t child and the t of each formatting run r in document order. Other children,
// such as the phonetic runs (rPh), are left out of the text. Decoding comes after the joining, so
// a surrogate pair split over two runs still combines.
std::string rich_string_text(xml::XmlNode e) {
  std::string out;
  for (xml::XmlNode c : e.children()) {
    if (is_main(c, "t")) {
      out += xml::descendant_text(c);
    } else if (is_main(c, "r")) {
      if (auto t = first_child(c, "t")) out += xml::descendant_text(*t);
    }
  }
  return decode_escaped_units(out);
}

// A decimal number as the numeric cells hold it; none for other forms.
std::optional<double> parse_number(std::string_view s) {
  bool neg = false;
  std::string_view b = s;
  // std::from_chars does not accept a leading plus, so the sign is taken off here and put back at
  // the end.
  if (!b.empty() && (b.front() == '+' || b.front() == '-')) {
    neg = b.front() == '-';
    b.remove_prefix(1);
  }
  if (b.empty() || b.find('(') != std::string_view::npos) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(b.data(), b.data() + b.size(), v, std::chars_format::general);
  // The whole text must be consumed, so "12abc" is refused rather than read as 12.
  if (r.ec != std::errc() || r.ptr != b.data() + b.size()) {
    // Out-of-range literals still read as the nearest infinity or zero.
    if (r.ec == std::errc::result_out_of_range && r.ptr == b.data() + b.size()) {
      const std::string_view digits = b;
      const bool small =
          digits.find("e-") != std::string_view::npos || digits.find("E-") != std::string_view::npos;
      // std::from_chars leaves v unchanged when the value is out of range, so the result is chosen
      // from the sign of the exponent: 1e-400 reads as 0 and 1e400 as infinity.
      v = small ? 0.0 : HUGE_VAL;
    } else {
      return std::nullopt;
    }
  }
  return neg ? -v : v;
}

// What the sheets share. read_xlsx fills it before the first sheet is read, and read_sheet only
// reads it. The two flags on the shared strings are not set together; with neither set, the
// package has no such part.
struct Workbook {
  bool date1904 = false;
  std::vector<std::string> shared;
  bool has_shared_part = false;      // a readable shared-strings part was found
  bool shared_part_corrupt = false;  // there is one, but it cannot be read
  std::map<std::uint32_t, std::string> custom;
  // Indexed by the s attribute of a cell, which is the position of an xf element within cellXfs.
  std::vector<SharedFormat> formats;
};

struct SheetEntry {
  std::string name;
  std::string path;
};

// String cells of one sheet whose text could not be found: the count and
// the first few references.
struct LostCells {
  std::string sheet;
  std::uint64_t count = 0;
  std::vector<std::string> refs;
  static constexpr std::size_t kKept = 10;
  void add(std::uint32_t row, std::uint32_t col) {
    // Past the first ten cells only the count grows, so a sheet with thousands of lost cells still
    // keeps ten references.
    if (++count <= kKept) refs.push_back(cell_reference(row, col));
  }
  std::string listed() const {
    std::string out = listed_items(refs, kKept);
    // With 12 lost cells, ten are listed and the tail reads " and 2 more".
    if (count > refs.size()) out += fmt::format(" and {} more", count - refs.size());
    return out;
  }
};

// Collects the custom format codes first and resolves the cell formats second, because the
// resolver looks the codes up in wb.custom. A part that is absent or not readable as XML counts as
// success and leaves both lists empty, so cells then have no format.
ImportResult<void> read_styles(arc::Package& pkg, const std::string& path, Workbook& wb) {
  auto tree = arc::read_optional_xml_part(pkg, path);
  if (!tree) return std::unexpected(tree.error());
  if (!*tree) return {};
  const xml::XmlTree& t = **tree;
  std::vector<xml::XmlNode> stack;
  xml::seed_descendants(stack, t.root());
  // An explicit stack takes the place of recursion and finds numFmts elements at any depth.
  while (auto n = xml::descendants_next(stack)) {
    if (!is_main(*n, "numFmts")) continue;
    for (xml::XmlNode f : n->children()) {
      if (!is_main(f, "numFmt")) continue;
      auto id = attr(f, "numFmtId");
      auto code = attr(f, "formatCode");
      if (!id || !code) continue;
      auto v = parse_u32(*id);
      if (!v) continue;
      // When an id is defined twice, the later code wins.
      wb.custom.insert_or_assign(*v, std::string(*code));
    }
  }
  FormatResolver resolver(&wb.custom);
  if (auto xfs = xml::find_descendant(t.root(), kMainNs, "cellXfs")) {
    for (xml::XmlNode xf : xfs->children()) {
      if (!is_main(xf, "xf")) continue;
      std::uint32_t id = 0;
      // An xf with a missing or unparseable numFmtId falls back to id 0 instead of being skipped.
      // Skipping it would shift the position of the formats behind it, and cells would pick up the
      // wrong ones.
      if (auto a = attr(xf, "numFmtId")) id = parse_u32(*a).value_or(0);
      wb.formats.push_back(resolver.resolve(id));
    }
  }
  return {};
}

// The text of an element: a view of its only text child, else the joined
// descendant text kept in `scratch`.
std::string_view element_text(xml::XmlNode e, std::string& scratch) {
  auto kids = e.children();
  auto it = kids.begin();
  if (it == kids.end()) return {};
  const xml::XmlNode first = *it;
  // The result can point into `scratch`, so the caller's string must live as long as the view is
  // used.
  if (first.is_text() && ++it == kids.end()) return first.text();
  scratch = xml::descendant_text(e);
  return scratch;
}

// The t attribute decides how the value is read: "s" is an index into the shared strings, "str"
// and "inlineStr" carry their own text, "b" is a truth value, "e" and "d" are shown as written,
// and anything else is a number. Only a bad shared string index sets `lost`; other unreadable
// values just give an empty string. Shared strings were sanitized when they were loaded, so they
// are not sanitized again here.
std::string cell_text(xml::XmlNode c, std::string_view type, const Workbook& wb, const NumberFormat* fmt,
                      bool& lost) {
  std::string scratch;
  std::string_view v;
  if (auto ve = first_child(c, "v")) v = element_text(*ve, scratch);
  if (type == "s") {
    // A text cell with no value names no string: it is empty, not lost.
    if (text::trim(v).empty()) return {};
    const auto idx = parse_u64(text::trim(v));
    // With 3 shared strings the valid indexes are 0 to 2. When the shared strings could not be
    // read the list is empty, so each text cell with an index ends up here, and report_lost_cells
    // later names the cause.
    if (!idx || *idx >= wb.shared.size()) {
      debug(fmt::format("shared string index {} out of range", v));
      lost = true;
      return {};
    }
    return format_cell_text(fmt, wb.shared[static_cast<std::size_t>(*idx)]);
  }
  if (type == "str") return format_cell_text(fmt, model::sanitize_text(v));
  if (type == "inlineStr") {
    std::string s;
    if (auto is = first_child(c, "is")) s = model::sanitize_text(rich_string_text(*is));
    return format_cell_text(fmt, s);
  }
  if (type == "b") {
    const std::string_view t = text::trim(v);
    if (t == "1" || t == "true") return "TRUE";
    if (t == "0" || t == "false") return "FALSE";
    return {};
  }
  // Error values such as "#DIV/0!" and ISO dates are stored as finished text, so no number format
  // applies to them.
  if (type == "e" || type == "d") return model::sanitize_text(v);
  const std::string_view t = text::trim(v);
  if (t.empty()) return {};
  auto num = parse_number(t);
  if (!num) {
    debug(fmt::format("unparseable numeric cell value {}", t));
    return {};
  }
  // A date serial counts from a different starting day in the 1904 system, so the flag has to go
  // along with the number.
  return format_cell_number(fmt, *num, wb.date1904);
}

// Gives true when the sheet was handed to add_sheet, false when its part is absent or no worksheet
// (after adding a warning), and an error when a part cannot be read or the cell text does not fit
// the budget. The error returns all come before add_sheet, so a sheet that fails with an error has
// added no blocks to doc. The budget may have been used up in part by then, and read_xlsx restores
// it.
ImportResult<bool> read_sheet(arc::Package& pkg, const SheetEntry& entry, const Workbook& wb,
                              CellTextBudget& budget, std::uint64_t& grid, bool headings,
                              model::Document& doc, LostCells& lost, std::optional<ImportError>& over_limit) {
  std::vector<std::string>& warnings = doc.warnings;
  auto tree = arc::read_optional_xml_part(pkg, entry.path);
  if (!tree) return std::unexpected(tree.error());
  std::optional<xml::XmlNode> ws;
  if (*tree) ws = top_element_any(**tree, "worksheet");
  if (!ws) {
    warn(fmt::format("skipping unreadable sheet {}", entry.name));
    std::string why;
    // A chart sheet is a proper entry of the sheet list but has no cell grid, so it gets a reason
    // of its own.
    if (*tree && top_element_any(**tree, "chartsheet")) {
      why = "it is a chart sheet";
    } else if (*tree) {
      why = fmt::format("its part {} is not a worksheet", entry.path);
    } else {
      // The optional read gives the same empty result for an absent part and an unusable one. The
      // part is diagnosed again only to word the warning.
      const arc::PartProblem p = arc::diagnose_unusable_part(pkg, entry.path);
      if (p.fault == arc::PartFault::Missing) {
        why = fmt::format("the workbook has no part {}", entry.path);
      } else if (p.fault == arc::PartFault::NotXml) {
        why = fmt::format("its part {} is not well-formed XML ({})", entry.path, p.detail);
      } else {
        why = fmt::format("its part {} cannot be read", entry.path);
        if (!p.detail.empty()) why += fmt::format(" ({})", p.detail);
      }
    }
    warnings.push_back(fmt::format("sheet {} was left out: {}", model::sanitize_text(entry.name), why));
    return false;
  }
  SheetContent sheet;
  for (xml::XmlNode cols : ws->children()) {
    if (!is_main(cols, "cols")) continue;
    for (xml::XmlNode col : cols.children()) {
      if (!is_main(col, "col") || !truth(attr(col, "hidden"))) continue;
      auto lo = attr(col, "min");
      auto hi = attr(col, "max");
      if (!lo || !hi) continue;
      auto a = parse_u32(*lo);
      auto b = parse_u32(*hi);
      // Checking for at least 1 matters because the subtraction below is unsigned and would wrap
      // at 0.
      if (!a || !b || *a < 1 || *b < *a) continue;
      // min and max are 1-based and inclusive, the stored range is 0-based and inclusive: min="2"
      // max="4" becomes 1 to 3. The upper end is capped because files may mark columns as hidden
      // far beyond the grid.
      sheet.hidden_columns.emplace_back(*a - 1, std::min<std::uint32_t>(*b - 1, kMaxColumns - 1));
    }
  }
  std::uint32_t running_row = 0;
  for (xml::XmlNode data : ws->children()) {
    if (!is_main(data, "sheetData")) continue;
    for (xml::XmlNode row : data.children()) {
      if (!is_main(row, "row")) continue;
      // The r attribute of a row is optional, and a row without it follows the one before. After
      // r="5", which is index 4, running_row is 5, so an unnumbered row counts as row 6.
      std::uint32_t r = running_row;
      if (auto ra = attr(row, "r")) {
        if (auto v = parse_u32(*ra); v && *v >= 1) r = *v - 1;
      }
      // This comes before running_row is updated, so a row number beyond the grid does not move
      // the rows that follow without a number.
      if (r >= kMaxRows) continue;
      if (truth(attr(row, "hidden"))) sheet.hidden_rows.insert(r);
      running_row = r + 1;
      std::uint32_t running_col = 0;
      for (xml::XmlNode c : row.children()) {
        if (!is_main(c, "c")) continue;
        // The cell's own reference, when there is one, overrides both the row and the running
        // column.
        std::uint32_t cr = r;
        std::uint32_t cc = running_col;
        std::uint64_t style = 0;
        std::optional<std::string_view> ref_text, style_text, type_text;
        // One pass picks up r, s and t together. As in attr, the first unqualified attribute of a
        // name counts.
        for (const xml::XmlAttribute& a : c.attributes()) {
          if (a.namespace_uri || a.name.size() != 1) continue;
          if (a.name == "r" && !ref_text) ref_text = a.value;
          if (a.name == "s" && !style_text) style_text = a.value;
          if (a.name == "t" && !type_text) type_text = a.value;
        }
        if (ref_text) {
          auto ref = parse_cell_reference(*ref_text);
          if (!ref) continue;  // the running column stays
          cr = ref->first;
          cc = ref->second;
        }
        // The running column moves on even when the position is rejected below, so a cell without
        // a reference still lands right after its neighbour.
        running_col = cc + 1;
        if (cr >= kMaxRows || cc >= kMaxColumns) continue;
        if (style_text) style = parse_u64(*style_text).value_or(0);
        // An absent or unparseable style counts as 0, the first cell format. An index past the
        // list gives a null format, which is what all cells get when the styles were left out.
        const NumberFormat* fmt = style < wb.formats.size() ? wb.formats[style].get() : nullptr;
        bool gone = false;
        std::string t = cell_text(c, type_text.value_or("n"), wb, fmt, gone);
        if (gone) lost.add(cr, cc);
        // A failure ends the sheet at once; read_xlsx decides whether that costs the sheet or the
        // whole import.
        if (auto ok = set_cell_text(sheet, budget, cr, cc, std::move(t)); !ok) {
          return std::unexpected(ok.error());
        }
      }
    }
  }
  for (xml::XmlNode mcs : ws->children()) {
    if (!is_main(mcs, "mergeCells")) continue;
    for (xml::XmlNode mc : mcs.children()) {
      if (!is_main(mc, "mergeCell")) continue;
      auto ref = attr(mc, "ref");
      std::optional<std::pair<std::uint32_t, std::uint32_t>> a, b;
      if (ref) {
        const std::size_t colon = ref->find(':');
        // A reference without a colon names one cell, so both corners come from the same text.
        const std::string_view h1 = colon == std::string_view::npos ? *ref : ref->substr(0, colon);
        const std::string_view h2 = colon == std::string_view::npos ? *ref : ref->substr(colon + 1);
        a = parse_cell_reference(text::trim(h1));
        b = parse_cell_reference(text::trim(h2));
      }
      if (!a || !b) {
        debug("skipping unparseable merge reference");
        continue;
      }
      // The corners may come in any order: "B5:A2" becomes rows 1 to 4 and columns 0 to 1.
      MergeRange m{std::min(a->first, b->first), std::min(a->second, b->second), std::max(a->first, b->first),
                   std::max(a->second, b->second)};
      // A range of one cell merges nothing and is dropped.
      if (m.first_row == m.last_row && m.first_col == m.last_col) continue;
      sheet.merges.push_back(m);
    }
  }
  auto boxes = read_checkboxes(pkg, entry.path);
  if (!boxes) return std::unexpected(boxes.error());
  sheet.checkboxes = std::move(*boxes);
  add_sheet(doc, std::move(sheet), grid, headings, entry.name, over_limit);
  return true;
}

// String cells that name no shared string: a warning per sheet when the rest
// of the workbook converts, else an error that names what is missing.
ImportResult<void> report_lost_cells(const std::vector<LostCells>& lost, const Workbook& wb,
                                     const std::string& sst_path, model::Document& doc) {
  if (lost.empty()) return {};
  // No blocks means that nothing was converted, so the loss is an error here. An unreadable part
  // is reported first, then an absent one, and only then indexes that match no entry of a part
  // that was read.
  if (doc.blocks.empty()) {
    if (wb.shared_part_corrupt) {
      return std::unexpected(
          ImportError::malformed(sst_path, "the shared strings of the text cells cannot be read"));
    }
    if (!wb.has_shared_part) return std::unexpected(ImportError::missing_part(sst_path));
    // Combines the sheets into one list. The references are capped at ten over all sheets and
    // carry the sheet name, as in "Sheet1!B5", while the count covers every lost cell.
    LostCells all;
    for (const LostCells& l : lost) {
      for (const std::string& r : l.refs) {
        if (all.refs.size() < LostCells::kKept) all.refs.push_back(fmt::format("{}!{}", l.sheet, r));
      }
      all.count += l.count;
    }
    const std::string listed = all.listed();
    return std::unexpected(ImportError::malformed(
        sst_path,
        fmt::format("{} {} {} no entry of the {} shared strings", all.count == 1 ? "text cell" : "text cells",
                    listed, all.count == 1 ? "names" : "name", wb.shared.size())));
  }
  for (const LostCells& l : lost) {
    const std::string cells = l.count == 1 ? "1 text cell was" : fmt::format("{} text cells were", l.count);
    if (wb.shared_part_corrupt) {
      doc.warnings.push_back(fmt::format("{}: {} left out ({}): the shared strings part ({}) cannot be read",
                                         l.sheet, cells, l.listed(), sst_path));
    } else if (!wb.has_shared_part) {
      doc.warnings.push_back(fmt::format("{}: {} left out ({}): the workbook has no shared strings part ({})",
                                         l.sheet, cells, l.listed(), sst_path));
    } else {
      doc.warnings.push_back(fmt::format("{}: {} left out ({}): {} no entry of the {} shared strings",
                                         l.sheet, cells, l.listed(), l.count == 1 ? "it names" : "they name",
                                         wb.shared.size()));
    }
  }
  return {};
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_cell_reference(std::string_view ref) {
  std::size_t i = 0;
  std::uint64_t col = 0;
  while (i < ref.size() && !(ref[i] >= '0' && ref[i] <= '9')) {
    const char c = ref[i];
    int v = 0;
    if (c >= 'A' && c <= 'Z') {
      v = c - 'A' + 1;
    } else if (c >= 'a' && c <= 'z') {
      v = c - 'a' + 1;
    } else {
      return std::nullopt;
    }
    // The letters form a base-26 number with digits 1 to 26 and no zero: "AB" is 1 * 26 + 2 = 28,
    // so column index 27. Checking the limit after each letter also keeps a long run of letters
    // from overflowing.
    col = col * 26 + static_cast<std::uint64_t>(v);
    if (col > kMaxColumns) return std::nullopt;
    ++i;
  }
  // Refuses a reference with no letters and one with no digits.
  if (i == 0 || i == ref.size()) return std::nullopt;
  std::uint64_t row = 0;
  for (; i < ref.size(); ++i) {
    const char c = ref[i];
    if (c < '0' || c > '9') return std::nullopt;
    row = row * 10 + static_cast<std::uint64_t>(c - '0');
    if (row > kMaxRows) return std::nullopt;
  }
  // Rows start at 1. Row 0 must be refused here, or the subtraction below would wrap.
  if (row < 1) return std::nullopt;
  return std::pair{static_cast<std::uint32_t>(row - 1), static_cast<std::uint32_t>(col - 1)};
}

std::string related_part_path(const rel::RelationshipMap& rels, std::string_view base,
                              std::string_view type_uri, std::string_view default_name) {
  if (const auto* r = rel::find_relationship_by_type(rels, type_uri)) {
    // A target that cannot be resolved falls through to the default name, as if there were no
    // relationship.
    if (auto p = rel::resolve_part_path(base, r->second.target)) return p->path;
  }
  const std::size_t slash = base.rfind('/');
  // For the base "xl/workbook.xml" and the name "styles.xml" this gives "xl/styles.xml". A base
  // without a slash lies at the root, so the bare name is used.
  if (slash != std::string_view::npos) return fmt::format("{}/{}", base.substr(0, slash), default_name);
  return std::string(default_name);
}

ImportResult<model::Document> read_xlsx(arc::Package& pkg, std::string_view workbook_path) {
  auto wbtree = arc::read_xml_part(pkg, workbook_path);
  if (!wbtree) return std::unexpected(wbtree.error());
  auto wbroot = top_element(*wbtree, "workbook");
  if (!wbroot) return std::unexpected(ImportError::malformed("main part is not a workbook"));
  auto rels = rel::read_relationships(pkg, rel::relationships_part_path(workbook_path));
  if (!rels) return std::unexpected(rels.error());

  Workbook wb;
  if (auto pr = xml::find_descendant(wbtree->root(), kMainNs, "workbookPr"))
    wb.date1904 = truth(attr(*pr, "date1904"));

  model::Document doc;
  formats::PartBudget parts(doc.warnings);
  const std::string sst_path =
      related_part_path(*rels, workbook_path, kSharedStringsRel, "sharedStrings.xml");
  // Shared strings or styles over a limit are left out; the cells that need
  // them are reported as for a part that cannot be read.
  bool sst_over_limit = false;
  {
    auto sst = arc::read_optional_xml_part(pkg, sst_path);
    if (!sst) {
      if (!parts.leave_out("the shared strings part " + sst_path, sst.error())) {
        return std::unexpected(sst.error());
      }
      sst_over_limit = true;
      // Makes report_lost_cells speak of a part that cannot be read rather than of a missing one.
      wb.shared_part_corrupt = true;
    } else if (*sst) {
      if (auto root = top_element_any(**sst, "sst")) {
        wb.has_shared_part = true;
        for (xml::XmlNode si : root->children()) {
          // Each si takes a slot even when its text is empty, because cells refer to strings by
          // position: the third si is index 2.
          if (is_main(si, "si")) wb.shared.push_back(model::sanitize_text(rich_string_text(si)));
        }
      }
    }
    // An absent part and an unusable one look alike up to here, so the raw bytes are asked for to
    // tell them apart. A part that parses but has no sst element counts as corrupt too.
    if (!wb.has_shared_part && !sst_over_limit) {
      auto raw = arc::read_optional_part(pkg, sst_path);
      if (!raw) return std::unexpected(raw.error());
      wb.shared_part_corrupt = raw->has_value();
    }
  }
  const std::string styles_path = related_part_path(*rels, workbook_path, kStylesRel, "styles.xml");
  if (auto r = read_styles(pkg, styles_path, wb); !r) {
    if (!parts.leave_out("the styles part " + styles_path, r.error())) return std::unexpected(r.error());
    wb.formats.clear();
  }

  std::vector<SheetEntry> sheets;
  std::vector<std::string> hidden;
  std::vector<std::string> dropped;
  if (auto list = xml::find_descendant(wbtree->root(), kMainNs, "sheets")) {
    for (xml::XmlNode s : list->children()) {
      if (!is_main(s, "sheet")) continue;
      const auto state = attr(s, "state");
      if (state == std::optional<std::string_view>("hidden") ||
          state == std::optional<std::string_view>("veryHidden")) {
        // Hidden sheets are not read; only their names are kept for the warning at the end.
        hidden.push_back(model::sanitize_text(attr(s, "name").value_or("")));
        continue;
      }
      const std::string name(attr(s, "name").value_or(""));
      std::optional<std::string_view> id;
      // attr would not find this one, since it takes only attributes without a namespace.
      // Comparing the namespace also makes the prefix used in the file irrelevant.
      for (const xml::XmlAttribute& a : s.attributes()) {
        if (a.namespace_uri == kRelNs && a.name == "id") {
          id = a.value;
          break;
        }
      }
      const rel::Relationship* r = nullptr;
      if (id) {
        // An external relationship points outside the package, so there is no part to read for it.
        if (auto it = rels->find(std::string(*id)); it != rels->end() && !it->second.external)
          r = &it->second;
      }
      if (r == nullptr) {
        warn(fmt::format("skipping sheet {} with no worksheet relationship", name));
        dropped.push_back(fmt::format("sheet {} was left out: the workbook names no part for it",
                                      model::sanitize_text(name)));
        continue;
      }
      auto path = rel::resolve_part_path(workbook_path, r->target);
      if (!path) {
        warn(fmt::format("skipping sheet {} with unresolvable target: {}", name,
                         describe_error(path.error())));
        dropped.push_back(
            fmt::format("sheet {} was left out: the address of its part cannot be resolved ({})",
                        model::sanitize_text(name), describe_error(path.error())));
        continue;
      }
      sheets.push_back({name, path->path});
    }
  }
  for (std::string& d : dropped) doc.warnings.push_back(std::move(d));
  CellTextBudget budget;
  std::uint64_t grid = 0;
  std::size_t read = 0;
  std::size_t failed = 0;
  std::vector<LostCells> lost;
  std::optional<ImportError> over_limit;
  // The sheets charged follow what the workbook wrote before them.
  parts.measure_charged_with([&doc, before = doc.blocks.size()] {
    return render::markdown::markdown_bytes_bound(std::span<const model::Block>(doc.blocks).subspan(before));
  });
  for (const SheetEntry& e : sheets) {
    const std::string unit = fmt::format("sheet {}", model::sanitize_text(e.name));
    // Several sheet entries can name the same part. A repeated one is passed over and does not
    // count as read.
    if (parts.repeated(e.path, unit)) continue;
    ++read;
    LostCells sheet_lost;
    sheet_lost.sheet = e.name;
    const std::size_t blocks_before = doc.blocks.size();
    // A copy taken before the sheet is read, so that a sheet left out can be undone in the budget.
    const CellTextBudget budget_before = budget;
    // Sheet headings are asked for only when at least two sheets are to be read; hidden and
    // dropped sheets do not count.
    auto ok = read_sheet(pkg, e, wb, budget, grid, sheets.size() >= 2, doc, sheet_lost, over_limit);
    if (!ok) {
      // A sheet over a limit is one sheet lost, and its cells do not use up
      // the budget of the sheets after it.
      if (!parts.leave_out(unit, ok.error())) return std::unexpected(ok.error());
      budget = budget_before;
      if (!over_limit) over_limit = parts.first_limit();
      continue;
    }
    if (!*ok) ++failed;
    // The new blocks are taken out of doc before they are charged, because the measure set above
    // looks at doc.blocks and must see only what came before this sheet. They go back in only when
    // the charge is accepted; otherwise the sheet stays out of the result.
    if (doc.blocks.size() > blocks_before) {
      model::Blocks added(std::make_move_iterator(doc.blocks.begin() + blocks_before),
                          std::make_move_iterator(doc.blocks.end()));
      doc.blocks.resize(blocks_before);
      if (parts.charge_markdown(unit, added)) {
        doc.blocks.insert(doc.blocks.end(), std::make_move_iterator(added.begin()),
                          std::make_move_iterator(added.end()));
      } else if (!over_limit) {
        over_limit = parts.first_limit();
      }
    }
    // A sheet that failed with an error does not get here, so its lost cells are not reported on
    // top of the sheet itself.
    if (sheet_lost.count > 0) lost.push_back(std::move(sheet_lost));
  }
  parts.finish();
  // The checks run from the specific cause to the general one: no readable sheet, shared strings
  // over a limit, lost text cells, and last an empty document. In another order the general error
  // would hide the one that explains it. A workbook with no sheet to read passes this first check
  // and is left to the later ones.
  if (read > 0 && failed == read) {
    return std::unexpected(ImportError::malformed("no sheet in the workbook could be read"));
  }
  if (sst_over_limit && doc.blocks.empty()) return std::unexpected(std::move(*parts.first_limit()));
  if (auto r = report_lost_cells(lost, wb, sst_path, doc); !r) return std::unexpected(r.error());
  if (auto e = nothing_left_error(doc, over_limit)) return std::unexpected(std::move(*e));
  warn_hidden_sheets_left_out(doc, hidden, sheets.size());
  return doc;
}

}  // namespace folivex::formats::xlsx
