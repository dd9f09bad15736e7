// Workbooks of 100,000 cells (10 columns x 10,000 rows, mixed formats) to
// Markdown, as XLSX, XLSB and XLS, generated at run time from a fixed seed.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>

#include "../tests/support/cfb_writer.h"
#include "../tests/support/zip_builder.h"
#include "entry/entry.h"
#include "formats/sheets/number_format.h"
#include "importer/importer.h"

namespace {

// 10,000 rows by 10 columns make the 100,000 cells. The row count must stay within 65,536, since
// the XLS cells store the row in 16 bits.
constexpr int kRows = 10000;
// value_at has a case for each of these ten columns. Adding one means extending value_at, and
// xf_of too if it needs a format.
constexpr int kCols = 10;

// Column kinds: 0 shared string, 1 integer "#,##0", 2 "#,##0.00", 3 "0.00%",
// 4 date (id 14), 5 General, 6 boolean, 7 "0.00E+00", 8 fraction "# ?/?", 9 shared string.
struct Value {
  // Equal to the column number. Kinds 0 and 9 use string_index, and the others use number.
  int kind;
  double number;
  int string_index;
};

Value value_at(std::mt19937& rng, int col) {
  Value v{col, 0, 0};
  // Each case draws from the generator exactly once, so a row uses ten draws in column order. With
  // the same seed, the three file makers therefore produce the same values. Taking remainders of
  // mt19937 output also keeps them equal across standard libraries, which the standard
  // distributions do not promise.
  switch (col) {
    case 0:
    case 9:
      // The bound must match the 500 entries that each maker writes to its string table, or cells
      // would point past its end.
      v.string_index = static_cast<int>(rng() % 500);
      break;
    case 1:
      v.number = static_cast<double>(rng() % 10000000);
      break;
    case 2:
      v.number = static_cast<double>(rng() % 10000000) / 100.0;
      break;
    case 3:
      v.number = static_cast<double>(rng() % 10000) / 10000.0;
      break;
    case 4:
      v.number = 36000 + static_cast<double>(rng() % 10000);
      break;
    case 5:
      // Dividing by 7 mostly gives values with no short decimal form, so General has to deal with
      // long fractions.
      v.number = static_cast<double>(rng() % 1000000) / 7.0;
      break;
    case 6:
      v.number = rng() % 2;
      break;
    case 7:
      v.number = static_cast<double>(rng() % 1000000) * 1e-3;
      break;
    case 8:
      // Sixteenths often have no exact one-digit denominator, so the fraction format must search
      // for a near one: 1/16 is such a value.
      v.number = static_cast<double>(rng() % 1000) / 16.0;
      break;
  }
  return v;
}

std::string shared_string(int i) { return "item " + std::to_string(i) + " of the list"; }

// Style (xf) index per column: 0 General, 1..6 the formats above.
int xf_of(int col) {
  // The result is a position in kFormatIds, not a format id. Columns 0, 5, 6 and 9 fall through to
  // 0.
  switch (col) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
      return 3;
    case 4:
      return 4;
    case 7:
      return 5;
    case 8:
      return 6;
    default:
      return 0;
  }
}
// The order is fixed by xf_of: column 7 gives index 5, which is id 11 here. These are built-in
// ids, so the files need no format strings of their own.
const int kFormatIds[] = {0, 3, 4, 10, 14, 11, 12};

std::string make_xlsx() {
  // All three makers use this seed, so their timings compare the same cells in different
  // containers.
  std::mt19937 rng(7);
  const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::string sheet = "<worksheet xmlns=\"" + ns + "\"><sheetData>";
  for (int r = 0; r < kRows; ++r) {
    sheet += "<row r=\"" + std::to_string(r + 1) + "\">";
    for (int c = 0; c < kCols; ++c) {
      const Value v = value_at(rng, c);
      // References count rows from 1, so r = 0 and c = 2 give C1. A single letter is enough up to
      // 26 columns.
      const std::string ref = std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
      if (c == 0 || c == 9) {
        sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(v.string_index) + "</v></c>";
      } else if (c == 6) {
        sheet += "<c r=\"" + ref + "\" t=\"b\"><v>" + std::to_string(static_cast<int>(v.number)) + "</v></c>";
      } else {
        char buf[64];
        // to_chars writes the shortest text that reads back as the same double, and adds no
        // terminating zero, so the string is built from the range up to end.
        const auto end = std::to_chars(buf, buf + sizeof buf, v.number).ptr;
        sheet += "<c r=\"" + ref + "\" s=\"" + std::to_string(xf_of(c)) + "\"><v>" + std::string(buf, end) +
                 "</v></c>";
      }
    }
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";
  std::string sst = "<sst xmlns=\"" + ns + "\">";
  // Cells refer to strings by position, so these must be written in index order.
  for (int i = 0; i < 500; ++i) sst += "<si><t>" + shared_string(i) + "</t></si>";
  sst += "</sst>";
  std::string styles = "<styleSheet xmlns=\"" + ns + "\"><cellXfs>";
  for (int id : kFormatIds) styles += "<xf numFmtId=\"" + std::to_string(id) + "\"/>";
  styles += "</cellXfs></styleSheet>";
  const std::string rels_ns = "http://schemas.openxmlformats.org/package/2006/relationships";
  // The parts are linked by id: the root relationships lead to the workbook, whose sheet names s1,
  // and the workbook's relationships map s1 to the worksheet.
  return folivex::testing::build_zip({
      {"_rels/.rels", "<Relationships xmlns=\"" + rels_ns + "\"><Relationship Id=\"r1\" Type=\"" + rel +
                          "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml",
       "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel +
           "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"s1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"" + rels_ns +
                                         "\"><Relationship Id=\"s1\" Type=\"" + rel +
                                         "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml", sheet},
      {"xl/sharedStrings.xml", sst},
      {"xl/styles.xml", styles},
  });
}

std::string le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(std::uint32_t v) {
  // Low half first, each half low byte first: 0x00010203 becomes 03 02 01 00.
  return le16(static_cast<std::uint16_t>(v)) + le16(static_cast<std::uint16_t>(v >> 16));
}
std::string f64(double d) {
  std::string s(8, '\0');
  // This copies the double in the host's byte order, so the files come out right on little-endian
  // machines with eight-byte IEEE doubles.
  std::memcpy(s.data(), &d, 8);
  return s;
}

std::string xlsb_rec(std::uint16_t type, const std::string& payload) {
  std::string h;
  // Types from 128 up take two bytes: 617 becomes 0xE9 0x04.
  if (type < 128) {
    h += static_cast<char>(type);
  } else {
    h += static_cast<char>((type & 0x7F) | 0x80);
    h += static_cast<char>(type >> 7);
  }
  std::uint32_t n = static_cast<std::uint32_t>(payload.size());
  // The body runs at least once, so the records with empty payloads in the styles part still get a
  // size byte of 0.
  do {
    char b = static_cast<char>(n & 0x7F);
    n >>= 7;
    if (n) b = static_cast<char>(b | 0x80);
    h += b;
  } while (n);
  return h + payload;
}

std::string wide(const std::string& s) {
  // The count is in characters, while each one takes two bytes.
  std::string out = le32(static_cast<std::uint32_t>(s.size()));
  for (char c : s) out += std::string(1, c) + '\0';
  return out;
}

std::string make_xlsb() {
  std::mt19937 rng(7);
  std::string sheet;
  for (int r = 0; r < kRows; ++r) {
    // Cell records carry no row number, so this record must come before the cells of its row.
    sheet += xlsb_rec(0, le32(static_cast<std::uint32_t>(r)) + std::string(8, '\0'));
    for (int c = 0; c < kCols; ++c) {
      const Value v = value_at(rng, c);
      // Shared start of the three cell records: the column, then the style index, eight bytes in
      // all. The value that follows is a four-byte string index, a single boolean byte or an
      // eight-byte double.
      const std::string head =
          le32(static_cast<std::uint32_t>(c)) + le32(static_cast<std::uint32_t>(xf_of(c)));
      if (c == 0 || c == 9) {
        sheet += xlsb_rec(7, head + le32(static_cast<std::uint32_t>(v.string_index)));
      } else if (c == 6) {
        sheet += xlsb_rec(4, head + std::string(1, static_cast<char>(v.number)));
      } else {
        sheet += xlsb_rec(5, head + f64(v.number));
      }
    }
  }
  std::string sst;
  // The entries hold no index of their own. Their order alone ties them to the cells.
  for (int i = 0; i < 500; ++i) sst += xlsb_rec(19, std::string(1, '\0') + wide(shared_string(i)));
  std::string styles = xlsb_rec(617, "");
  for (int id : kFormatIds) styles += xlsb_rec(47, le16(0) + le16(static_cast<std::uint16_t>(id)));
  styles += xlsb_rec(618, "");
  // The id s1 has to match the one in the workbook's relationships below.
  const std::string wb = xlsb_rec(156, le32(0) + le32(1) + wide("s1") + wide("Data"));
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const std::string rels_ns = "http://schemas.openxmlformats.org/package/2006/relationships";
  return folivex::testing::build_zip({
      {"_rels/.rels", "<Relationships xmlns=\"" + rels_ns + "\"><Relationship Id=\"r1\" Type=\"" + rel +
                          "/officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>"},
      {"xl/workbook.bin", wb},
      {"xl/_rels/workbook.bin.rels", "<Relationships xmlns=\"" + rels_ns +
                                         "\"><Relationship Id=\"s1\" Type=\"" + rel +
                                         "/worksheet\" Target=\"worksheets/sheet1.bin\"/></Relationships>"},
      {"xl/worksheets/sheet1.bin", sheet},
      {"xl/sharedStrings.bin", sst},
      {"xl/styles.bin", styles},
  });
}

std::string biff(std::uint16_t type, const std::string& payload) {
  // The length field has 16 bits, so a payload above 65,535 bytes would be cut to a wrong length.
  return le16(type) + le16(static_cast<std::uint16_t>(payload.size())) + payload;
}

std::string make_xls() {
  std::mt19937 rng(7);
  std::string g = biff(0x0809, le16(0x0600) + le16(5) + std::string(12, '\0'));
  for (int id : kFormatIds) g += biff(0x00E0, le16(0) + le16(static_cast<std::uint16_t>(id)));
  std::string sst = le32(500) + le32(500);
  std::vector<std::string> conts;
  for (int i = 0; i < 500; ++i) {
    const std::string s = shared_string(i);
    // Each string is its length in 16 bits, a zero byte for one-byte characters, then the text
    // itself.
    sst += le16(static_cast<std::uint16_t>(s.size())) + '\0' + s;
  }
  g += biff(0x00FC, sst);
  // The next record starts with the sheet's stream offset, which is not known yet. Skipping its
  // two type bytes and two size bytes gives the place to fill in later.
  const std::size_t patch = g.size() + 4;
  // The byte 4 is the length of "Data", so a different sheet name needs a different count.
  g += biff(0x0085, le32(0) + '\0' + '\0' + '\x04' + '\0' + "Data");
  g += biff(0x000A, "");
  // At this point g ends exactly where the sheet's first record will begin. The patch must come
  // after the last record of the workbook part and before that one. It swaps four bytes for four,
  // so no offset moves.
  g.replace(patch, 4, le32(static_cast<std::uint32_t>(g.size())));
  g += biff(0x0809, le16(0x0600) + le16(0x0010) + std::string(12, '\0'));
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const Value v = value_at(rng, c);
      // Here each cell names its own row, column and style, so no row records are written.
      const std::string head = le16(static_cast<std::uint16_t>(r)) + le16(static_cast<std::uint16_t>(c)) +
                               le16(static_cast<std::uint16_t>(xf_of(c)));
      if (c == 0 || c == 9) {
        g += biff(0x00FD, head + le32(static_cast<std::uint32_t>(v.string_index)));
      } else if (c == 6) {
        // The boolean takes two bytes, the value and then a zero.
        g += biff(0x0205, head + std::string(1, static_cast<char>(v.number)) + '\0');
      } else {
        g += biff(0x0203, head + f64(v.number));
      }
    }
  }
  g += biff(0x000A, "");
  return folivex::testing::build_cfb({{"Workbook", g}});
}

void run(benchmark::State& state, const std::string& file) {
  // The span only borrows the bytes. The callers keep the file in a static string, which outlives
  // the run.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  std::size_t out = 0;
  for (auto _ : state) {
    auto md = folivex::to_markdown_bytes(bytes, static_cast<std::uint8_t>(folivex::InputFormat::Spreadsheet));
    if (!md) {
      state.SkipWithError(folivex::describe_error(md.error()).c_str());
      return;
    }
    // Holds the size from the latest iteration, to be reported after the loop.
    out = md->size();
    benchmark::DoNotOptimize(md);
  }
  // Reporting the output size beside the time shows whether a faster run also produced less
  // Markdown.
  state.counters["markdown_bytes"] = static_cast<double>(out);
}

// The reader alone: bytes to the document model, without Markdown rendering.
void read_only(benchmark::State& state, const std::string& file) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  for (auto _ : state) {
    // Stops at the document model, so the gap between this time and that of run on the same format
    // is roughly the cost of rendering.
    auto doc = folivex::entry::parse_document(bytes, folivex::InputFormat::Spreadsheet);
    if (!doc) {
      state.SkipWithError(folivex::describe_error(doc.error()).c_str());
      return;
    }
    benchmark::DoNotOptimize(doc);
  }
}

void BM_Xlsx100kCellsRead(benchmark::State& state) {
  // The library may call this function several times to settle the iteration count. The static
  // builds the workbook on the first call only, outside the timed loop.
  static const std::string file = make_xlsx();
  read_only(state, file);
}
BENCHMARK(BM_Xlsx100kCellsRead)->Unit(benchmark::kMillisecond);

void BM_Xlsb100kCellsRead(benchmark::State& state) {
  static const std::string file = make_xlsb();
  read_only(state, file);
}
BENCHMARK(BM_Xlsb100kCellsRead)->Unit(benchmark::kMillisecond);

void BM_Xls100kCellsRead(benchmark::State& state) {
  static const std::string file = make_xls();
  read_only(state, file);
}
BENCHMARK(BM_Xls100kCellsRead)->Unit(benchmark::kMillisecond);

void BM_Xlsx100kCells(benchmark::State& state) {
  // A separate static from the one in the read benchmark. Both hold the same bytes, because the
  // maker is seeded the same way on each call.
  static const std::string file = make_xlsx();
  run(state, file);
}
BENCHMARK(BM_Xlsx100kCells)->Unit(benchmark::kMillisecond);

void BM_Xlsb100kCells(benchmark::State& state) {
  static const std::string file = make_xlsb();
  run(state, file);
}
BENCHMARK(BM_Xlsb100kCells)->Unit(benchmark::kMillisecond);

void BM_Xls100kCells(benchmark::State& state) {
  static const std::string file = make_xls();
  run(state, file);
}
BENCHMARK(BM_Xls100kCells)->Unit(benchmark::kMillisecond);

// One cell merged over a whole column: a legitimate table of 1048576 rows.
void BM_XlsxWholeColumnMerge(benchmark::State& state) {
  const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const std::string rels_ns = "http://schemas.openxmlformats.org/package/2006/relationships";
  // The sheet data has a single cell without a reference. The million rows come from the merge
  // range alone, so this measures the cost of a huge span with almost no content.
  static const std::string file = folivex::testing::build_zip({
      {"_rels/.rels", "<Relationships xmlns=\"" + rels_ns + "\"><Relationship Id=\"r1\" Type=\"" + rel +
                          "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel +
                              "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"s1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"" + rels_ns +
                                         "\"><Relationship Id=\"s1\" Type=\"" + rel +
                                         "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml",
       "<worksheet xmlns=\"" + ns +
           "\"><sheetData><row><c t=\"inlineStr\"><is><t>top</t></is></c></row></sheetData>"
           "<mergeCells><mergeCell ref=\"A1:A1048576\"/></mergeCells></worksheet>"},
  });
  run(state, file);
}
BENCHMARK(BM_XlsxWholeColumnMerge)->Unit(benchmark::kMillisecond);

void BM_FormatCellNumber(benchmark::State& state) {
  // Parsed once before the loop, so only the formatting is timed. The pointer passed below points
  // into f, which lives until the function returns.
  const auto f = folivex::formats::sheets::parse_number_format("#,##0.00");
  double v = 1234.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(folivex::formats::sheets::format_cell_number(&*f, v, false));
    // A new value each time keeps the work from being a constant. 1.25 is exact in binary, so the
    // steps 1234.5, 1235.75 and 1237 gather no rounding error.
    v += 1.25;
  }
}
BENCHMARK(BM_FormatCellNumber);

}  // namespace
