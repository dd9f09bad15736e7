#include "formats/xls/xls_reader.h"

#include <map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "base/log.h"
#include "formats/part_budget.h"
#include "formats/sheets/number_format.h"
#include "formats/sheets/sheet_grid.h"
#include "formats/xls/biff.h"
#include "formats/xls/decrypt.h"
#include "model/lists.h"
#include "package/bytes.h"
#include "package/compound_file.h"
#include "render/markdown/markdown.h"
#include "text/unicode.h"

namespace folivex::formats::xls {

using namespace sheets;

namespace {

constexpr std::string_view kTarget = "folivex::formats::sheet::xls";

enum : std::uint16_t {
  kBof = 0x0809,
  kEof = 0x000A,
  kFilePass = 0x002F,
  kCodePage = 0x0042,
  kFont = 0x0031,
  kDate1904 = 0x0022,
  kFormat = 0x041E,
  kXf = 0x00E0,
  kBoundSheet = 0x0085,
  kSst = 0x00FC,
  kRow = 0x0208,
  kColInfo = 0x007D,
  kNumber = 0x0203,
  kRk = 0x027E,
  kMulRk = 0x00BD,
  kLabel = 0x0204,
  kRString = 0x00D6,
  kLabelSst = 0x00FD,
  kBoolErr = 0x0205,
  kFormula = 0x0006,
  kString = 0x0207,
  kMergeCells = 0x00E5,
  kMsoDrawing = 0x00EC,
  kObj = 0x005D,
  kTxO = 0x01B6,
  // The cell records of the oldest form, which chart data sheets still use.
  kInteger2 = 0x0002,
  kNumber2 = 0x0003,
  kLabel2 = 0x0004,
};

using package::bytes::f64;
using package::bytes::u16;
using package::bytes::u32;

void warn(std::string_view m) { ostrel::base::log(ostrel::base::LogLevel::Warn, kTarget, m); }
void debug(std::string_view m) {
  if (ostrel::base::log_enabled()) ostrel::base::log(ostrel::base::LogLevel::Debug, kTarget, m);
}

// A Boolean cell's text. Excel writes the cached cells of a chart sheet's
// data with error codes in Boolean cells; their sheet shows the error, so a
// value that is no Boolean but an error code reads as that error.
std::string_view boolean_text(std::uint8_t value) {
  if (value == 0) return "FALSE";
  if (value != 1) {
    if (auto e = cell_error_text(value)) return *e;
  }
  return "TRUE";
}

struct SheetInfo {
  std::string name;
  std::uint32_t bof = 0;
  bool visible = false;
};

struct Globals {
  bool biff8 = false;
  bool decrypted = false;  // opened with the default password
  std::uint16_t code_page = 1252;
  bool code_page_given = false;             // by a CODEPAGE record
  bool font_code_page = false;              // taken from a font's character set
  std::vector<std::uint8_t> font_charsets;  // in record order
  std::vector<std::uint16_t> xf_fonts;
  bool date1904 = false;
  std::map<std::uint32_t, std::string> custom;
  std::vector<std::uint16_t> xf_ids;
  std::vector<SharedFormat> formats;
  std::vector<std::string> shared;
  std::vector<SheetInfo> sheets;
};

// The Windows code page of a font's character set; 0 for sets that name
// none (default, symbol, Mac, OEM).
std::uint16_t charset_code_page(std::uint8_t charset) {
  constexpr std::pair<std::uint8_t, std::uint16_t> kCharsets[] = {
      {0, 1252},   {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950}, {161, 1253}, {162, 1254},
      {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874}, {238, 1250},
  };
  for (const auto& [set, code_page] : kCharsets) {
    if (set == charset) return code_page;
  }
  return 0;
}

// The code page of a cell's bytes: the workbook's CODEPAGE, else the
// character set of the cell's font, else what the workbook's fonts gave.
std::uint16_t cell_code_page(const Globals& g, std::uint16_t xf) {
  if (g.code_page_given || xf >= g.xf_fonts.size()) return g.code_page;
  // Font index 4 is never written: the fourth FONT record has index 5.
  std::size_t font = g.xf_fonts[xf];
  if (font >= 4) {
    if (font == 4) return g.code_page;
    --font;
  }
  if (font >= g.font_charsets.size()) return g.code_page;
  const std::uint16_t cp = charset_code_page(g.font_charsets[font]);
  return cp != 0 ? cp : g.code_page;
}

// A complete record at `pos`, read without counting it.
std::optional<BiffRecord> record_at(Bytes stream, std::size_t pos) {
  if (pos > stream.size() || stream.size() - pos < 4) return std::nullopt;
  const std::uint16_t size = u16(stream.data() + pos + 2);
  if (stream.size() - pos - 4 < size) return std::nullopt;
  return BiffRecord{u16(stream.data() + pos), stream.subspan(pos + 4, size), pos + 4 + size};
}

ImportResult<void> read_globals(BiffWalker& w, Globals& g) {
  int depth = 1;
  while (true) {
    auto rec = next_biff_record(w);
    if (!rec) return std::unexpected(rec.error());
    if (!*rec) {
      w.truncated = true;  // no EOF before the end
      return {};
    }
    const BiffRecord& r = **rec;
    if (r.type == kBof) {
      ++depth;
      continue;
    }
    if (r.type == kEof) {
      if (--depth == 0) return {};
      continue;
    }
    if (depth > 1) continue;
    const Bytes p = r.payload;
    switch (r.type) {
      case kFilePass:
        if (!g.decrypted) return std::unexpected(ImportError::encrypted());
        break;
      case kCodePage:
        if (p.size() >= 2) {
          g.code_page = u16(p.data());
          g.code_page_given = true;
        }
        break;
      case kFont:
        // Without a CODEPAGE record the first font of a national character
        // set tells the workbook's code page (fonts precede the strings).
        if (p.size() >= 13 && g.font_charsets.size() < 65536) {
          const std::uint8_t charset = p[12];
          const std::uint16_t cp = charset_code_page(charset);
          if (!g.code_page_given && !g.font_code_page && cp != 0 && cp != 1252) {
            g.code_page = cp;
            g.font_code_page = true;
          }
          g.font_charsets.push_back(charset);
        }
        break;
      case kDate1904:
        g.date1904 = p.size() >= 2 && u16(p.data()) == 1;
        break;
      case kFormat: {
        if (p.size() < 2) break;
        auto segs = read_continued_record(w, p);
        if (!segs) return std::unexpected(segs.error());
        auto cur = SegmentCursor::make(*segs, 2);
        if (!cur) break;
        if (auto s = read_biff_string(*cur, g.code_page, g.biff8, !g.biff8)) {
          g.custom.insert_or_assign(u16(p.data()), std::move(*s));
        }
        break;
      }
      case kXf:
        if (p.size() >= 4 && g.xf_ids.size() < 65536) {
          g.xf_ids.push_back(u16(p.data() + 2));
          g.xf_fonts.push_back(u16(p.data()));
        }
        break;
      case kBoundSheet: {
        if (p.size() < 6 || p[5] == 6) break;
        Segments segs{p};
        auto cur = SegmentCursor::make(segs, 6);
        if (!cur) break;
        auto name = read_biff_string(*cur, g.code_page, g.biff8, true);
        if (!name) break;
        g.sheets.push_back({model::sanitize_text(*name), u32(p.data()), (p[4] & 3) == 0});
        break;
      }
      case kSst: {
        if (!g.biff8) break;
        auto segs = read_continued_record(w, p);
        if (!segs) return std::unexpected(segs.error());
        g.shared.clear();
        auto cur = SegmentCursor::make(*segs, 0);
        std::uint32_t total = 0, unique = 0;
        if (!cur || !cur->read_u32(total) || !cur->read_u32(unique)) break;
        for (std::uint32_t i = 0; i < unique; ++i) {
          auto s = read_rich_string(*cur);
          if (!s) {
            debug(fmt::format("shared string table truncated at entry {}", i));
            break;
          }
          g.shared.push_back(model::sanitize_text(*s));
        }
        break;
      }
      default:
        break;
    }
  }
}

struct SheetState {
  SheetContent content;
  std::optional<std::tuple<std::uint16_t, std::uint16_t, const NumberFormat*, std::uint16_t>> pending_string;
  std::optional<DrawingAnchor> pending_anchor;
  std::optional<std::uint64_t> label_target;
};

ImportResult<void> read_sheet_records(BiffWalker& w, const Globals& g, CellTextBudget& budget,
                                      SheetState& st) {
  int depth = 1;
  SheetContent& sheet = st.content;
  auto format_of = [&](std::uint16_t xf) -> const NumberFormat* {
    return xf < g.formats.size() ? g.formats[xf].get() : nullptr;
  };
  auto store = [&](std::uint16_t row, std::uint16_t col, std::string text) -> ImportResult<void> {
    return set_cell_text(sheet, budget, row, col, std::move(text));
  };
  while (true) {
    auto rec = next_biff_record(w);
    if (!rec) return std::unexpected(rec.error());
    if (!*rec) {
      w.truncated = true;  // no EOF before the end
      return {};
    }
    const BiffRecord& r = **rec;
    if (r.type == kBof) {
      ++depth;
      continue;
    }
    if (r.type == kEof) {
      if (--depth == 0) return {};
      continue;
    }
    if (depth > 1) continue;
    const Bytes p = r.payload;
    const std::uint8_t* d = p.data();
    ImportResult<void> ok;
    switch (r.type) {
      case kRow:
        if (p.size() >= 13 && (d[12] & 0x20)) sheet.hidden_rows.insert(u16(d));
        break;
      case kColInfo:
        if (p.size() >= 10 && u16(d) <= u16(d + 2) && (d[8] & 1)) {
          sheet.hidden_columns.emplace_back(u16(d), std::min<std::uint16_t>(u16(d + 2), 255));
        }
        break;
      case kNumber:
        if (p.size() >= 14 && u16(d + 2) < 256) {
          ok = store(u16(d), u16(d + 2), format_cell_number(format_of(u16(d + 4)), f64(d + 6), g.date1904));
        }
        break;
      case kInteger2:
        if (p.size() >= 9 && u16(d + 2) < 256) {
          ok = store(u16(d), u16(d + 2), format_cell_number(nullptr, u16(d + 7), g.date1904));
        }
        break;
      case kNumber2:
        if (p.size() >= 15 && u16(d + 2) < 256) {
          ok = store(u16(d), u16(d + 2), format_cell_number(nullptr, f64(d + 7), g.date1904));
        }
        break;
      case kLabel2: {
        if (p.size() < 8 || u16(d + 2) >= 256) break;
        Segments segs{p};
        auto cur = SegmentCursor::make(segs, 7);
        if (!cur) break;
        if (auto t = read_biff_string(*cur, g.code_page, false, true)) {
          ok = store(u16(d), u16(d + 2), model::sanitize_text(*t));
        }
        break;
      }
      case kRk:
        if (p.size() >= 10 && u16(d + 2) < 256) {
          ok = store(u16(d), u16(d + 2),
                     format_cell_number(format_of(u16(d + 4)), decode_rk(u32(d + 6)), g.date1904));
        }
        break;
      case kMulRk: {
        if (p.size() < 12) break;
        const std::uint16_t row = u16(d);
        const std::uint16_t first = u16(d + 2);
        if (first >= 256) break;
        const std::size_t n = std::min<std::size_t>((p.size() - 6) / 6, 256u - first);
        for (std::size_t j = 0; j < n && ok; ++j) {
          const std::size_t off = 4 + 6 * j;
          if (off + 6 > p.size()) break;
          ok = store(row, static_cast<std::uint16_t>(first + j),
                     format_cell_number(format_of(u16(d + off)), decode_rk(u32(d + off + 2)), g.date1904));
        }
        break;
      }
      case kLabel:
      case kRString: {
        if (p.size() < 6) break;
        auto segs = read_continued_record(w, p);
        if (!segs) return std::unexpected(segs.error());
        if (u16(d + 2) >= 256) break;
        auto cur = SegmentCursor::make(*segs, 6);
        if (!cur) break;
        if (auto s = read_biff_string(*cur, cell_code_page(g, u16(d + 4)), g.biff8, false)) {
          ok = store(u16(d), u16(d + 2), format_cell_text(format_of(u16(d + 4)), model::sanitize_text(*s)));
        }
        break;
      }
      case kLabelSst:
        if (p.size() >= 10 && u16(d + 2) < 256) {
          const std::uint32_t idx = u32(d + 6);
          if (idx < g.shared.size()) {
            ok = store(u16(d), u16(d + 2), format_cell_text(format_of(u16(d + 4)), g.shared[idx]));
          } else {
            debug(fmt::format("shared string index {} out of range", idx));
          }
        }
        break;
      case kBoolErr:
        if (p.size() >= 8 && u16(d + 2) < 256) {
          if (d[7] == 1) {
            if (auto t = cell_error_text(d[6])) ok = store(u16(d), u16(d + 2), std::string(*t));
          } else if (d[7] == 0) {
            ok = store(u16(d), u16(d + 2), std::string(boolean_text(d[6])));
          }
        }
        break;
      case kFormula:
        if (p.size() >= 14 && u16(d + 2) < 256) {
          const std::uint16_t row = u16(d), col = u16(d + 2);
          if (!(d[12] == 0xFF && d[13] == 0xFF)) {
            ok = store(row, col, format_cell_number(format_of(u16(d + 4)), f64(d + 6), g.date1904));
          } else if (d[6] == 0) {
            st.pending_string = std::tuple{row, col, format_of(u16(d + 4)), cell_code_page(g, u16(d + 4))};
          } else if (d[6] == 1) {
            ok = store(row, col, d[8] == 0 ? "FALSE" : "TRUE");
          } else if (d[6] == 2) {
            if (auto t = cell_error_text(d[8])) ok = store(row, col, std::string(*t));
          }
        }
        break;
      case kString: {
        auto segs = read_continued_record(w, p);
        if (!segs) return std::unexpected(segs.error());
        if (st.pending_string) {
          auto [row, col, fmt, code_page] = *st.pending_string;
          if (auto cur = SegmentCursor::make(*segs, 0)) {
            if (auto s = read_biff_string(*cur, code_page, g.biff8, false)) {
              ok = store(row, col, format_cell_text(fmt, model::sanitize_text(*s)));
            }
          }
        }
        st.pending_string.reset();
        break;
      }
      case kMergeCells: {
        const std::size_t count = p.size() >= 2 ? std::min<std::size_t>(u16(d), (p.size() - 2) / 8) : 0;
        for (std::size_t i = 0; i < count; ++i) {
          const std::uint8_t* e = d + 2 + 8 * i;
          const std::uint16_t r0 = std::min(u16(e), u16(e + 2)), r1 = std::max(u16(e), u16(e + 2));
          const std::uint16_t c0 = std::min(u16(e + 4), u16(e + 6)), c1 = std::max(u16(e + 4), u16(e + 6));
          if (c0 > 255 || (r0 == r1 && c0 == c1)) continue;
          sheet.merges.push_back({r0, c0, r1, std::min<std::uint16_t>(c1, 255)});
        }
        break;
      }
      case kMsoDrawing: {
        auto segs = read_continued_record(w, p);
        if (!segs) return std::unexpected(segs.error());
        if (!g.biff8) break;
        std::vector<std::uint8_t> joined;
        Bytes all = p;
        if (segs->size() > 1) {
          for (Bytes s : *segs) joined.insert(joined.end(), s.begin(), s.end());
          all = joined;
        }
        st.pending_anchor = scan_drawing_anchor(all);
        st.label_target.reset();
        break;
      }
      case kObj: {
        if (!g.biff8) break;
        st.label_target.reset();
        auto state = checkbox_state(p);
        if (!state) break;
        auto anchor = st.pending_anchor;
        st.pending_anchor.reset();
        if (anchor && !anchor->hidden && anchor->col < 256) {
          const std::uint64_t key = cell_key(anchor->row, anchor->col);
          sheet.checkboxes[key].push_back(CheckboxControl{"", *state});
          st.label_target = key;
        }
        break;
      }
      case kTxO: {
        auto segs = read_continued_record(w, p);
        if (!segs) return std::unexpected(segs.error());
        if (st.label_target) {
          if (auto t = read_text_object_text(*segs)) {
            auto& list = sheet.checkboxes[*st.label_target];
            if (!list.empty()) list.back().label = model::sanitize_text(*t);
          }
        }
        st.label_target.reset();
        break;
      }
      default:
        break;
    }
    if (!ok) return std::unexpected(ok.error());
  }
}

bool is_bof_at(Bytes stream, std::size_t pos) {
  auto r = record_at(stream, pos);
  return r && r->type == kBof && r->payload.size() >= 4;
}

// Where each sheet's substream begins. Some writers point BOUNDSHEET a few
// bytes off its BOF; such a sheet takes the substream, in stream order
// after the globals, nearest to where it points that no other sheet names.
std::vector<std::size_t> sheet_starts(Bytes stream, std::size_t after_globals,
                                      const std::vector<SheetInfo>& sheets) {
  std::vector<std::size_t> starts(sheets.size(), SIZE_MAX);
  std::vector<std::size_t> lost;
  std::unordered_set<std::size_t> named;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    if (is_bof_at(stream, sheets[i].bof)) {
      starts[i] = sheets[i].bof;
      named.insert(starts[i]);
    } else if (sheets[i].bof < stream.size()) {
      lost.push_back(i);
    }
  }
  if (lost.empty()) return starts;
  std::vector<std::size_t> free;
  int depth = 0;
  for (auto r = record_at(stream, after_globals); r; r = record_at(stream, r->next)) {
    if (r->type == kBof) {
      const std::size_t at = r->next - 4 - r->payload.size();
      if (depth++ == 0 && r->payload.size() >= 4 && !named.contains(at)) free.push_back(at);
    } else if (r->type == kEof && depth > 0) {
      --depth;
    }
  }
  for (std::size_t i : lost) {
    const std::size_t want = sheets[i].bof;
    auto best = free.end();
    for (auto it = free.begin(); it != free.end(); ++it) {
      const auto distance = [want](std::size_t at) { return at > want ? at - want : want - at; };
      if (best == free.end() || distance(*it) < distance(*best)) best = it;
    }
    if (best == free.end()) break;
    debug(fmt::format("sheet {} points at {}; its substream begins at {}", sheets[i].name, want, *best));
    starts[i] = *best;
    free.erase(best);
  }
  return starts;
}

}  // namespace

std::optional<ImportError> older_excel_error(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8) return std::nullopt;
  const std::uint16_t type = u16(bytes.data());
  const std::uint16_t size = u16(bytes.data() + 2);
  // The BOF of Excel 2 carries 4 bytes, those of Excel 3 and 4 carry 6.
  if (size < 4 || size > 16 || size > bytes.size() - 4) return std::nullopt;
  if (type == 0x0009) return ImportError::unsupported("Excel 2 workbooks are not supported");
  if (type == 0x0209 || type == 0x0409)
    return ImportError::unsupported("Excel 3 and 4 workbooks are not supported");
  return std::nullopt;
}

ImportResult<model::Document> read_xls(std::span<const std::uint8_t> bytes) {
  auto cf = package::cfb::CompoundFile::open(bytes);
  if (!cf)
    return std::unexpected(ImportError::malformed(fmt::format("not an OLE2 compound file: {}", cf.error())));
  std::optional<std::uint32_t> entry;
  for (std::uint32_t i : cf->root_children()) {
    const auto& e = cf->entries()[i];
    if (e.kind != package::cfb::EntryKind::Stream) continue;
    if (text::ascii_iequals(e.name, "Workbook") || text::ascii_iequals(e.name, "Book")) {
      entry = i;
      break;
    }
  }
  if (!entry) return std::unexpected(ImportError::missing_part("Workbook"));
  auto stream = package::cfb::read_cfb_entry(*cf, *entry);
  if (!stream) return std::unexpected(stream.error());
  Bytes s(*stream);

  auto first = record_at(s, 0);
  if (!first) return std::unexpected(ImportError::malformed("empty workbook stream"));
  if (first->type != kBof) {
    if (auto older = older_excel_error(s)) return std::unexpected(std::move(*older));
    return std::unexpected(ImportError::malformed("workbook stream does not start with a BOF record"));
  }
  Globals g;
  // An encrypted workbook says so in the globals, before anything encrypted.
  for (auto r = record_at(s, first->next); r && r->type != kEof && r->type != kBof;
       r = record_at(s, r->next)) {
    if (r->type != kFilePass) continue;
    const std::vector<std::uint8_t> filepass(r->payload.begin(), r->payload.end());
    if (!decrypt_default_password(*stream, filepass, r->next))
      return std::unexpected(ImportError::encrypted());
    g.decrypted = true;
    s = Bytes(*stream);
    break;
  }
  g.biff8 = first->payload.size() >= 2 && u16(first->payload.data()) == 0x0600;
  BiffWalker w{s, first->next, 0};
  if (auto r = read_globals(w, g); !r) return std::unexpected(r.error());
  {
    FormatResolver resolver(&g.custom);
    g.formats.reserve(g.xf_ids.size());
    for (std::uint16_t id : g.xf_ids) g.formats.push_back(resolver.resolve(id));
  }

  const std::vector<std::size_t> starts = sheet_starts(s, w.pos, g.sheets);
  std::vector<const SheetInfo*> visible;
  std::vector<std::size_t> visible_starts;
  std::vector<std::string> hidden;
  for (std::size_t i = 0; i < g.sheets.size(); ++i) {
    const SheetInfo& si = g.sheets[i];
    if (si.visible) {
      visible.push_back(&si);
      visible_starts.push_back(starts[i]);
    } else {
      hidden.push_back(si.name);
    }
  }
  model::Document doc;
  CellTextBudget budget;
  std::uint64_t grid = 0;
  std::size_t failed = 0;
  std::optional<ImportError> over_limit;
  PartBudget parts(doc.warnings);
  parts.measure_charged_with([&doc] { return render::markdown::markdown_bytes_bound(doc.blocks); });
  for (std::size_t v = 0; v < visible.size(); ++v) {
    const SheetInfo* si = visible[v];
    auto bof = record_at(s, visible_starts[v] != SIZE_MAX ? visible_starts[v] : si->bof);
    if (si->bof >= s.size()) w.truncated = true;
    if (!bof || bof->type != kBof || bof->payload.size() < 4) {
      warn(fmt::format("skipping unreadable sheet {}", si->name));
      ++failed;
      continue;
    }
    w.pos = bof->next;
    SheetState st;
    if (auto r = read_sheet_records(w, g, budget, st); !r) return std::unexpected(r.error());
    // A chart sheet can carry its data sheet's cells; one without is not a sheet to show.
    if (u16(bof->payload.data() + 2) != 0x0010 && st.content.cells.empty()) {
      warn(fmt::format("skipping unreadable sheet {}", si->name));
      ++failed;
      continue;
    }
    const std::size_t before = doc.blocks.size();
    add_sheet(doc, std::move(st.content), grid, visible.size() > 1, si->name, over_limit);
    const std::string unit = fmt::format("sheet {}", model::sanitize_text(si->name));
    if (!parts.charge_appended_markdown(unit, doc.blocks, before) && !over_limit)
      over_limit = parts.first_limit();
  }
  // What a cut stream held is kept with a warning; a cut stream that gave
  // nothing is no empty workbook.
  if (w.truncated) {
    if (doc.blocks.empty())
      return std::unexpected(ImportError::malformed("Workbook", "truncated workbook stream"));
    doc.warnings.emplace_back("the workbook stream is truncated; the cells read before its end are kept");
  }
  if (!visible.empty() && failed == visible.size()) {
    return std::unexpected(ImportError::malformed("no sheet in the workbook could be read"));
  }
  if (auto e = nothing_left_error(doc, over_limit)) return std::unexpected(std::move(*e));
  warn_hidden_sheets_left_out(doc, hidden, visible.size());
  return doc;
}

}  // namespace folivex::formats::xls
