/*
 * Turns a binary Excel workbook into a document by walking each part as a flat run of type, size
 * and payload records. The workbook part is read first for the date system and the sheet list,
 * then shared strings and cell styles, because cells refer to both by index. Each distinct sheet
 * part is then decoded into a SheetContent, which add_sheet turns into document blocks. A cell
 * text budget, the running grid count and the first limit error are carried from sheet to sheet.
 * Corrupt or oversized sheets are left out one at a time, and the import fails when nothing usable
 * remains.
 */
#include "formats/xlsb/xlsb_reader.h"

#include <map>
#include <unordered_set>

#include <fmt/format.h>

#include "base/log.h"
#include "formats/part_budget.h"
#include "formats/sheets/checkboxes.h"
#include "formats/sheets/sheet_grid.h"
#include "formats/xlsx/xlsx_reader.h"
#include "importer/limits.h"
#include "model/lists.h"
#include "package/bytes.h"
#include "package/relationships.h"
#include "render/markdown/markdown.h"
#include "text/unicode.h"

namespace folivex::formats::xlsb {

namespace arc = package::archive;
namespace rel = package::relationships;
using namespace sheets;

namespace {

constexpr std::string_view kTarget = "folivex::formats::sheet::xlsb";
constexpr std::string_view kSharedStringsRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
constexpr std::string_view kStylesRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";

// Record types that are acted on; the parsers step over other types. kShortBlank to kShortIsst
// must stay one unbroken range, since the cell code recognises the short forms by comparing
// against its two ends.
enum : std::uint16_t {
  kRowHdr = 0,
  kCellBlank = 1,
  kCellRk = 2,
  kCellError = 3,
  kCellBool = 4,
  kCellReal = 5,
  kCellSt = 6,
  kCellIsst = 7,
  kFmlaString = 8,
  kFmlaNum = 9,
  kFmlaBool = 10,
  kFmlaError = 11,
  kShortBlank = 12,
  kShortRk = 13,
  kShortError = 14,
  kShortBool = 15,
  kShortReal = 16,
  kShortSt = 17,
  kShortIsst = 18,
  kSstItem = 19,
  kFmt = 44,
  kXf = 47,
  kColInfo = 60,
  kCellRString = 62,
  kWbProp = 153,
  kBundleSh = 156,
  kMergeCell = 176,
  kBeginCellXfs = 617,
  kEndCellXfs = 618,
};

using Bytes = std::span<const std::uint8_t>;

using package::bytes::f64;
using package::bytes::u16;
using package::bytes::u32;

void warn(std::string_view m) { ostrel::base::log(ostrel::base::LogLevel::Warn, kTarget, m); }
void debug(std::string_view m) {
  if (ostrel::base::log_enabled()) ostrel::base::log(ostrel::base::LogLevel::Debug, kTarget, m);
}

// One shared error for a payload shorter than the fields about to be read. Checks against the
// payload size come before the reads, because u16, u32 and f64 get bare pointers with no length.
ImportError truncated() { return ImportError::malformed("truncated record payload"); }

// Gives a view, not a copy, so the string must outlive the span and any record payload cut from
// it.
Bytes as_bytes(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

// Reads an optional part: a part over a limit is left out with a warning
// (the limit is kept for a workbook that ends up empty), other errors make
// the part count as corrupt (logged); both give none.
template <class T, class F>
ImportResult<std::optional<T>> read_part_records(arc::Package& pkg, const std::string& path, F&& parse,
                                                 model::Document& doc,
                                                 std::optional<ImportError>& over_limit) {
  // Three outcomes are told apart here: an error, a part that is absent (an empty optional inside
  // a good result), and bytes. Absence gives none without a warning.
  auto bytes = arc::read_optional_part(pkg, path);
  if (bytes && !*bytes) return std::optional<T>();
  // A read error is folded into the parse result so that one limit check below serves both reading
  // and parsing.
  ImportResult<T> r = bytes ? parse(as_bytes(***bytes)) : ImportResult<T>(std::unexpected(bytes.error()));
  if (r) return std::optional<T>(std::move(*r));
  if (r.error().kind() == ImportErrorKind::ResourceLimit) {
    doc.warnings.push_back(fmt::format("the part {} was left out: {}", path, describe_error(r.error())));
    // Keeps the first limit error of the workbook. The move comes last because the warning above
    // still needs the error's text.
    if (!over_limit) over_limit = std::move(r.error());
    return std::optional<T>();
  }
  // A part that could not be read for a reason other than a limit ends the import; bytes that were
  // read but failed to parse cost just this part.
  if (!bytes) return std::unexpected(r.error());
  warn(fmt::format("skipping corrupt part {}: {}", path, describe_error(r.error())));
  return std::optional<T>();
}

}  // namespace

// Decodes one record header and cuts out its payload as a view into the part. The cursor position
// moves only on success, to the first byte after the payload.
ImportResult<std::optional<Record>> next_xlsb_record(RecordCursor& c) {
  const std::size_t n = c.bytes.size();
  if (c.pos >= n) return std::optional<Record>();
  // Counts before decoding, so a part made of countless empty records is stopped too. The count
  // lives in the cursor, which makes the budget one per part.
  if (++c.count > kImportLimits.max_records) {
    return std::unexpected(
        ImportError::resource_limit("max_records", "record stream exceeds the record budget"));
  }
  std::size_t p = c.pos;
  // The type takes one or two bytes, low seven bits first, and the high bit announces the second
  // byte. Type 617 is stored as E9 04: 0x69 + (4 << 7) = 105 + 512.
  std::uint16_t type = c.bytes[p] & 0x7F;
  if (c.bytes[p++] & 0x80) {
    if (p >= n) return std::unexpected(ImportError::malformed("truncated record header"));
    type = static_cast<std::uint16_t>(type | ((c.bytes[p++] & 0x7F) << 7));
  }
  // The size uses the same seven-bit groups in at most four bytes, so it stays below 2^28 and the
  // shifts fit 32 bits. Bytes 80 01 give 0 + (1 << 7) = 128.
  std::uint32_t size = 0;
  for (int i = 0;; ++i) {
    if (p >= n) return std::unexpected(ImportError::malformed("truncated record header"));
    const std::uint8_t b = c.bytes[p++];
    size |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) break;
    if (i == 3) return std::unexpected(ImportError::malformed("record size runs past four bytes"));
  }
  // Compared as a subtraction, which cannot wrap because p never passes n.
  if (size > n - p) return std::unexpected(ImportError::malformed("record payload runs past the part"));
  Record r{type, c.bytes.subspan(p, size)};
  c.pos = p + size;
  return std::optional<Record>(r);
}

// Reads a 32-bit count of UTF-16 units and then the units, giving UTF-8. On success pos ends just
// past the string, so that strings stored back to back can be read in turn; on failure it is
// unchanged.
ImportResult<std::string> read_xl_wide_string(Bytes payload, std::size_t& pos) {
  if (pos > payload.size() || payload.size() - pos < 4) return std::unexpected(truncated());
  const std::uint32_t count = u32(payload.data() + pos);
  // Dividing the bytes left avoids overflow in 2 * count, and it bounds the reserve below by what
  // the payload really holds.
  if (count > (payload.size() - pos - 4) / 2) return std::unexpected(truncated());
  const std::uint8_t* p = payload.data() + pos + 4;
  std::string out;
  out.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    char32_t c = u16(p + 2 * i);
    // A high surrogate joins with the low one after it: D83D DE00 becomes 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600. Without a partner it becomes U+FFFD and the next unit is still read on its
    // own.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count) {
      const char32_t lo = u16(p + 2 * (i + 1));
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    text::append_utf8(out, c);
  }
  pos += 4 + 2 * static_cast<std::size_t>(count);
  return out;
}

// An item's place in the result is the index that cells use. A bad item therefore fails the whole
// part, as dropping it would shift the later strings onto wrong cells.
ImportResult<std::vector<std::string>> read_xlsb_shared_strings(Bytes part) {
  std::vector<std::string> out;
  RecordCursor c{part};
  while (true) {
    auto r = next_xlsb_record(c);
    if (!r) return std::unexpected(r.error());
    if (!*r) return out;
    if ((*r)->type != kSstItem) continue;
    if ((*r)->payload.empty()) return std::unexpected(truncated());
    // The text starts after one leading byte. Whatever follows the text in the item is not read.
    std::size_t pos = 1;
    auto s = read_xl_wide_string((*r)->payload, pos);
    if (!s) return std::unexpected(s.error());
    out.push_back(model::sanitize_text(*s));
  }
}

namespace {

// Collects the number format id of each cell style, in file order, and the custom format codes by
// id. The codes are returned unresolved, so the order of the two record kinds in the part does not
// matter.
ImportResult<std::pair<std::vector<std::uint16_t>, std::map<std::uint32_t, std::string>>> read_style_ids(
    Bytes part) {
  std::vector<std::uint16_t> ids;
  std::map<std::uint32_t, std::string> custom;
  bool inside = false;
  RecordCursor c{part};
  while (true) {
    auto r = next_xlsb_record(c);
    if (!r) return std::unexpected(r.error());
    if (!*r) break;
    const Record& rec = **r;
    switch (rec.type) {
      case kBeginCellXfs:
        inside = true;
        break;
      case kEndCellXfs:
        inside = false;
        break;
      case kXf:
        // Style records also occur outside the cell style block. Counting those would shift the
        // indexes that cells use.
        if (!inside) break;
        if (rec.payload.size() < 4) return std::unexpected(truncated());
        ids.push_back(u16(rec.payload.data() + 2));
        break;
      case kFmt: {
        if (rec.payload.size() < 2) return std::unexpected(truncated());
        std::size_t pos = 2;
        auto code = read_xl_wide_string(rec.payload, pos);
        if (!code) return std::unexpected(code.error());
        // When an id is defined twice, the later code wins.
        custom.insert_or_assign(u16(rec.payload.data()), std::move(*code));
        break;
      }
      default:
        break;
    }
  }
  return std::pair{std::move(ids), std::move(custom)};
}

}  // namespace

ImportResult<std::vector<SharedFormat>> read_xlsb_styles(Bytes part) {
  auto ids = read_style_ids(part);
  if (!ids) return std::unexpected(ids.error());
  // The resolver is given a pointer to the map inside ids, so ids has to stay alive and unmoved
  // while formats are resolved.
  FormatResolver resolver(&ids->second);
  std::vector<SharedFormat> out;
  out.reserve(ids->first.size());
  for (std::uint16_t id : ids->first) out.push_back(resolver.resolve(id));
  return out;
}

namespace {

// A visible sheet whose relationship led to a part path. Several sheets may carry the same path.
struct Sheet {
  std::string name;
  std::string path;
};

// Fills sheet from one worksheet part. On an error both sheet and budget may be partly changed, so
// the caller passes objects it can throw away.
ImportResult<void> read_sheet_records(Bytes part, const std::vector<std::string>& shared,
                                      const std::vector<SharedFormat>& formats, bool date1904,
                                      CellTextBudget& budget, SheetContent& sheet) {
  RecordCursor c{part};
  // kMaxRows: no row header yet, or one past the grid.
  std::uint32_t row = kMaxRows;
  std::uint64_t next_col = 0;  // column of a compact cell record
  while (true) {
    auto r = next_xlsb_record(c);
    if (!r) return std::unexpected(r.error());
    if (!*r) return {};
    const Record& rec = **r;
    const Bytes p = rec.payload;
    const std::uint8_t* d = p.data();
    switch (rec.type) {
      case kRowHdr: {
        if (p.size() < 4) return std::unexpected(truncated());
        const std::uint32_t idx = u32(d);
        // A row past the grid is not an error: the marker value makes its cells be skipped until
        // the next usable row header.
        if (idx >= kMaxRows) {
          row = kMaxRows;
          break;
        }
        if (p.size() < 12) return std::unexpected(truncated());
        // Bit 0x10 of byte 11 marks a hidden row, which is why 12 bytes are required above.
        if (d[11] & 0x10) sheet.hidden_rows.insert(idx);
        row = idx;
        next_col = 0;
        break;
      }
      case kCellBlank:
      case kCellRk:
      case kCellError:
      case kCellBool:
      case kCellReal:
      case kCellSt:
      case kCellIsst:
      case kFmlaString:
      case kFmlaNum:
      case kFmlaBool:
      case kFmlaError:
      case kCellRString:
      case kShortBlank:
      case kShortRk:
      case kShortError:
      case kShortBool:
      case kShortReal:
      case kShortSt:
      case kShortIsst: {
        // The short forms leave out the column: they stand in the column
        // after the row's previous cell.
        const bool compact = rec.type >= kShortBlank && rec.type <= kShortIsst;
        // A full header is a column and a style word, so the value starts at byte 8. A short
        // header is just the style word, with the value at byte 4.
        const std::size_t head = compact ? 4 : 8;
        // A full blank only places the next compact cell; a short one is
        // skipped, as blanks always were.
        if (rec.type == kCellBlank && p.size() < head) break;
        if (p.size() < head) return std::unexpected(truncated());
        if (row == kMaxRows) {
          debug("skipping cell record before any row header");
          break;
        }
        const std::uint64_t col = compact ? next_col : u32(d);
        // Moved on before any skip below, so that a cell with no usable value still holds its
        // place for the short cells after it. In 64 bits a column of 0xFFFFFFFF gives 0x100000000
        // instead of wrapping to column 0.
        next_col = col + 1;
        if (col >= kMaxColumns) break;
        // The style index is the low 24 bits of the last header word. An index outside the style
        // list, as when the styles part was left out, gives a null format.
        const std::uint32_t xf = u32(d + head - 4) & 0xFFFFFF;
        const NumberFormat* fmt = xf < formats.size() ? formats[xf].get() : nullptr;
        const std::uint8_t* v = d + head;
        std::string text;
        switch (rec.type) {
          case kCellBlank:
          case kShortBlank:
            break;
          case kCellRk:
          case kShortRk:
            if (p.size() < head + 4) return std::unexpected(truncated());
            text = format_cell_number(fmt, decode_rk(u32(v)), date1904);
            break;
          // For formula cells the stored result sits where a plain cell has its value; the formula
          // bytes after it are not read.
          case kCellReal:
          case kFmlaNum:
          case kShortReal:
            if (p.size() < head + 8) return std::unexpected(truncated());
            text = format_cell_number(fmt, f64(v), date1904);
            break;
          case kCellError:
          case kFmlaError:
          case kShortError:
            if (p.size() < head + 1) return std::unexpected(truncated());
            if (auto t = cell_error_text(v[0])) {
              text = *t;
            } else {
              debug(fmt::format("unknown error cell code {:#04x}", v[0]));
            }
            break;
          case kCellBool:
          case kFmlaBool:
          case kShortBool:
            if (p.size() < head + 1) return std::unexpected(truncated());
            // Leaves both switches and goes to the next record, so a value other than 0 or 1 sets
            // no cell.
            if (v[0] > 1) continue;
            text = v[0] == 1 ? "TRUE" : "FALSE";
            break;
          case kCellSt:
          case kFmlaString:
          case kCellRString:
          case kShortSt: {
            // A rich string has one extra byte before its text; formatting data after the text is
            // ignored.
            std::size_t pos = rec.type == kCellRString ? head + 1 : head;
            if (rec.type == kCellRString && p.size() < head + 1) return std::unexpected(truncated());
            auto s = read_xl_wide_string(p, pos);
            if (!s) return std::unexpected(s.error());
            text = format_cell_text(fmt, model::sanitize_text(*s));
            break;
          }
          case kCellIsst:
          case kShortIsst: {
            if (p.size() < head + 4) return std::unexpected(truncated());
            const std::uint32_t idx = u32(v);
            // The list is empty when the shared strings part was absent or left out; such cells
            // then get empty text and the sheet goes on.
            if (idx < shared.size()) {
              text = format_cell_text(fmt, shared[idx]);
            } else {
              debug(fmt::format("shared string index {} out of range", idx));
            }
            break;
          }
          default:
            break;
        }
        // An error here ends the sheet; the caller decides by its kind whether it counts as a
        // limit or as corruption.
        if (auto ok = set_cell_text(sheet, budget, row, static_cast<std::uint32_t>(col), std::move(text));
            !ok)
          return ok;
        break;
      }
      case kColInfo: {
        if (p.size() < 18) return std::unexpected(truncated());
        const std::uint32_t first = u32(d), last = u32(d + 4);
        // Bit 0 of byte 16 marks the columns as hidden. As first is known to lie inside the grid,
        // clamping last below cannot leave a reversed range.
        if (first >= kMaxColumns || first > last || !(d[16] & 1)) break;
        sheet.hidden_columns.emplace_back(first, std::min<std::uint32_t>(last, kMaxColumns - 1));
        break;
      }
      case kMergeCell: {
        if (p.size() < 16) return std::unexpected(truncated());
        // Corners are sorted, so rows stored as 5 and 2 give r0 = 2 and r1 = 5. Both ends are
        // inclusive.
        const std::uint32_t r0 = std::min(u32(d), u32(d + 4)), r1 = std::max(u32(d), u32(d + 4));
        const std::uint32_t c0 = std::min(u32(d + 8), u32(d + 12)), c1 = std::max(u32(d + 8), u32(d + 12));
        if (r1 >= kMaxRows || c1 >= kMaxColumns) {
          debug("skipping out-of-bounds merge region");
          break;
        }
        // A region of one cell merges nothing and is dropped.
        if (r0 == r1 && c0 == c1) break;
        sheet.merges.push_back({r0, c0, r1, c1});
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

// Fails outright if the workbook part or its relationships cannot be read, since without them no
// sheet can be found. Later losses are mostly turned into warnings or log lines.
ImportResult<model::Document> read_xlsb(arc::Package& pkg, std::string_view workbook_path) {
  auto wb_bytes = arc::read_entry(pkg, workbook_path);
  if (!wb_bytes) return std::unexpected(wb_bytes.error());
  if (!*wb_bytes) return std::unexpected(ImportError::missing_part(std::string(workbook_path)));
  // Holds the part's bytes for as long as the cursor below has views into them.
  const arc::SharedBytes wb_keep = **wb_bytes;

  bool date1904 = false;
  std::vector<std::pair<std::string, std::string>> listed;  // name, relationship id
  std::vector<std::string> hidden;
  {
    RecordCursor c{as_bytes(*wb_keep)};
    while (true) {
      auto r = next_xlsb_record(c);
      if (!r) return std::unexpected(r.error());
      if (!*r) break;
      const Record& rec = **r;
      if (rec.type == kWbProp) {
        if (rec.payload.size() < 4) return std::unexpected(truncated());
        date1904 = (rec.payload[0] & 1) != 0;
      } else if (rec.type == kBundleSh) {
        if (rec.payload.size() < 8) return std::unexpected(truncated());
        const std::uint32_t state = u32(rec.payload.data());
        std::size_t pos = 8;
        std::optional<std::string> id;
        // A length of 0xFFFFFFFF stands for a null string, meaning the sheet has no relationship
        // id. The name then starts at byte 12; otherwise it follows the id string.
        if (rec.payload.size() >= 12 && u32(rec.payload.data() + 8) == 0xFFFFFFFF) {
          pos = 12;
        } else {
          auto s = read_xl_wide_string(rec.payload, pos);
          if (!s) return std::unexpected(s.error());
          id = std::move(*s);
        }
        auto name = read_xl_wide_string(rec.payload, pos);
        if (!name) return std::unexpected(name.error());
        std::string clean = model::sanitize_text(*name);
        // Tested before the missing id, so a hidden sheet is reported as hidden even when it has
        // no relationship.
        if (state == 1 || state == 2) {
          hidden.push_back(std::move(clean));
          continue;
        }
        if (!id) {
          warn(fmt::format("skipping sheet {} with no worksheet relationship", clean));
          continue;
        }
        listed.emplace_back(std::move(clean), std::move(*id));
      }
    }
  }
  auto rels = rel::read_relationships(pkg, rel::relationships_part_path(workbook_path));
  if (!rels) return std::unexpected(rels.error());

  model::Document doc;
  std::optional<ImportError> over_limit;
  PartBudget markdown(doc.warnings);
  // The callback refers to doc, so it measures the blocks as they stand when it is called.
  markdown.measure_charged_with([&doc] { return render::markdown::markdown_bytes_bound(doc.blocks); });
  std::vector<std::string> shared;
  {
    const std::string path =
        xlsx::related_part_path(*rels, workbook_path, kSharedStringsRel, "sharedStrings.bin");
    auto r =
        read_part_records<std::vector<std::string>>(pkg, path, read_xlsb_shared_strings, doc, over_limit);
    if (!r) return std::unexpected(r.error());
    if (*r) shared = std::move(**r);
  }
  std::vector<SharedFormat> formats;
  {
    const std::string path = xlsx::related_part_path(*rels, workbook_path, kStylesRel, "styles.bin");
    auto r = read_part_records<std::vector<SharedFormat>>(pkg, path, read_xlsb_styles, doc, over_limit);
    if (!r) return std::unexpected(r.error());
    if (*r) formats = std::move(**r);
  }

  std::vector<Sheet> sheets;
  for (auto& [name, id] : listed) {
    auto it = rels->find(id);
    // External targets lie outside the package and have no part to read. The sheet is skipped and
    // the others go on.
    if (it == rels->end() || it->second.external) {
      warn(fmt::format("skipping sheet {} with no worksheet relationship", name));
      continue;
    }
    auto path = rel::resolve_part_path(workbook_path, it->second.target);
    if (!path) {
      warn(fmt::format("skipping sheet {} with unresolvable target: {}", name, describe_error(path.error())));
      continue;
    }
    sheets.push_back({name, path->path});
  }

  CellTextBudget budget;
  std::uint64_t grid = 0;
  std::size_t failed = 0;
  std::size_t parts = 0;
  {
    // Counts distinct parts, not sheets: three sheets naming two paths give 2. The total is needed
    // before the loop, since add_sheet is told for each sheet whether there is more than one.
    std::unordered_set<std::string> paths;
    for (const Sheet& s : sheets) parts += paths.insert(s.path).second ? 1 : 0;
  }
  // Each part is converted once, however many sheets name it.
  std::unordered_set<std::string> converted;
  std::vector<std::string> repeated;
  for (const Sheet& s : sheets) {
    if (!converted.insert(s.path).second) {
      repeated.push_back(s.name);
      continue;
    }
    auto bytes = arc::read_optional_part(pkg, s.path);
    if (!bytes) return std::unexpected(bytes.error());
    if (!*bytes) {
      warn(fmt::format("skipping unreadable sheet {}", s.name));
      ++failed;
      continue;
    }
    const arc::SharedBytes keep = **bytes;
    SheetContent sheet;
    // A failing sheet gives back what its cells charged.
    CellTextBudget sheet_budget = budget;
    auto r = read_sheet_records(as_bytes(*keep), shared, formats, date1904, sheet_budget, sheet);
    if (!r) {
      // A sheet over a limit is one sheet lost, not the workbook.
      if (r.error().kind() == ImportErrorKind::ResourceLimit) {
        doc.warnings.push_back(fmt::format("sheet {} was left out: {}", s.name, describe_error(r.error())));
        if (!over_limit) over_limit = std::move(r.error());
        // Not counted as failed, so that a workbook lost to limits ends with the limit error kept
        // in over_limit, not with a report of corruption.
        continue;
      }
      warn(fmt::format("skipping unreadable sheet {}: {}", s.name, describe_error(r.error())));
      ++failed;
      continue;
    }
    // The sheet was read in full, so its charges now become the workbook's.
    budget = sheet_budget;
    // Checkboxes over a limit cost just the checkboxes and the cells are kept; any other error
    // ends the import.
    auto boxes = read_checkboxes(pkg, s.path);
    if (boxes) {
      sheet.checkboxes = std::move(*boxes);
    } else if (boxes.error().kind() == ImportErrorKind::ResourceLimit) {
      doc.warnings.push_back(
          fmt::format("the checkboxes of sheet {} were left out: {}", s.name, describe_error(boxes.error())));
    } else {
      return std::unexpected(boxes.error());
    }
    // Marks where this sheet's blocks begin, so that the Markdown charge covers just what
    // add_sheet appends.
    const std::size_t before = doc.blocks.size();
    add_sheet(doc, std::move(sheet), grid, parts > 1, s.name, over_limit);
    if (!markdown.charge_appended_markdown(fmt::format("sheet {}", model::sanitize_text(s.name)), doc.blocks,
                                           before) &&
        !over_limit)
      over_limit = markdown.first_limit();
  }
  // Reached when each part tried was unreadable. With two parts, one corrupt and one over a limit,
  // failed is 1 of 2 and the check below decides instead.
  if (!converted.empty() && failed == converted.size()) {
    return std::unexpected(ImportError::malformed("no sheet in the workbook could be read"));
  }
  // Comes before the closing warnings because an error return discards doc and its warnings with
  // it.
  if (auto e = nothing_left_error(doc, over_limit)) return std::unexpected(std::move(*e));
  if (!repeated.empty()) {
    const bool one = repeated.size() == 1;
    doc.warnings.push_back(fmt::format("{} sheet{} left out: {} the part of a sheet converted before: {}",
                                       repeated.size(), one ? " was" : "s were",
                                       one ? "it names" : "each names", listed_items(repeated)));
  }
  warn_hidden_sheets_left_out(doc, hidden, sheets.size());
  return doc;
}

}  // namespace folivex::formats::xlsb
