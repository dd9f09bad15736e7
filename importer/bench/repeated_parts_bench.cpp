// A PowerPoint 97 presentation whose slide list names one 5 MB slide 2,000
// times, and a binary workbook whose 2,000 sheets name one 5 MB part: each
// part is read once.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../tests/support/cfb_writer.h"
#include "../tests/support/zip_builder.h"
#include "importer/importer.h"

namespace {

// With the part size below, reading the part once per name would mean 2,000 x 5 MiB, about 10 GB,
// so a lost cache shows up at once in the time.
constexpr int kNames = 2000;
// 5 << 20 is 5,242,880. Both generators append whole blocks or rows until they reach it, so the
// real size is slightly larger.
constexpr std::size_t kPartBytes = 5 << 20;

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  // The span borrows the string's storage, so the string must outlive each use of it.
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
std::string le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  folivex::testing::cfb_detail::put32(s, 0, v);
  return s;
}

std::string ppt_rec(std::uint16_t type, const std::string& body, bool container = false) {
  // The header is eight bytes: flags, type, then the body length without the header.
  // ppt_rec(0x0F9F, le32(1)) is therefore 12 bytes long with a length of 4. Nested records are
  // built from the inside out, because the outer length needs the finished body.
  return le16(container ? 0xF : 0) + le16(type) + le32(static_cast<std::uint32_t>(body.size())) + body;
}

std::string make_ppt() {
  std::string line;
  for (char c : std::string("A line of the one slide that the list names again and again.")) line += le16(c);
  const std::string block = ppt_rec(0x0F9F, le32(1)) + ppt_rec(0x0FA0, line);
  std::string texts;
  while (texts.size() < kPartBytes) texts += block;
  // These eight bytes keep the first record away from offset 0, so slide_at is 8.
  std::string stream(8, '\0');
  const std::string atom = std::string(12, '\0') + le32(0) + std::string(8, '\0');
  const auto slide_at = static_cast<std::uint32_t>(stream.size());
  stream +=
      ppt_rec(0x03EE, ppt_rec(0x03EF, atom) + ppt_rec(0x040C, ppt_rec(0xF002, texts, true), true), true);
  std::string list;
  // The entries are identical. Their first field, 2, is the number that the directory record below
  // maps to slide_at, so all 2,000 names lead to the same slide.
  for (int i = 0; i < kNames; ++i) list += ppt_rec(0x03F3, le32(2) + le32(0) + le32(0) + le32(256) + le32(0));
  const auto doc_at = static_cast<std::uint32_t>(stream.size());
  stream += ppt_rec(0x03E8, ppt_rec(0x0FF0, list, true), true);
  const auto dir_at = static_cast<std::uint32_t>(stream.size());
  // Each pair is a number in the low bits, with 1 from bit 20 up, followed by a stream offset: 1
  // leads to the document record and 2 to the slide.
  stream += ppt_rec(0x1772, le32((1u << 20) | 1) + le32(doc_at) + le32((1u << 20) | 2) + le32(slide_at));
  const auto edit_at = static_cast<std::uint32_t>(stream.size());
  // Offsets are taken just before each append, and each record points back to ones already placed:
  // Current User holds edit_at, this record holds dir_at, and the directory holds the other two.
  // Moving an append without its offset breaks the chain.
  stream += ppt_rec(0x0FF5, le32(0) + le32(0) + le32(0) + le32(dir_at) + le32(1) + le32(0));
  const std::string user = le32(20) + le32(20) + le32(8) + le32(0xE391C05F) + le32(edit_at);
  return folivex::testing::build_cfb({{"PowerPoint Document", stream}, {"Current User", user}});
}

// A BIFF12 record: a type of one or two bytes, the size in 7-bit groups.
std::string xlsb_rec(std::uint16_t type, const std::string& payload) {
  // From 128 up, the low seven bits go first with the top bit set, then the rest: 156 becomes 0x9C
  // 0x01.
  std::string h = type < 128
                      ? std::string(1, static_cast<char>(type))
                      : std::string{static_cast<char>((type & 0x7F) | 0x80), static_cast<char>(type >> 7)};
  // The exit test comes after a byte is written, so an empty payload still gets its one size byte.
  // A size of 300 becomes 0xAC 0x02.
  for (std::uint32_t n = static_cast<std::uint32_t>(payload.size());;) {
    const char b = static_cast<char>(n & 0x7F);
    n >>= 7;
    h += n ? static_cast<char>(b | 0x80) : b;
    if (!n) break;
  }
  return h + payload;
}
std::string wide(const std::string& ascii) {
  // The prefix counts characters, not bytes: "rId1" gives a count of 4 and 12 bytes in all.
  // Widening with a zero byte is right for ASCII only.
  std::string s = le32(static_cast<std::uint32_t>(ascii.size()));
  for (char c : ascii) s += std::string(1, c) + '\0';
  return s;
}

std::string make_xlsb() {
  std::string sheet;
  // The size is checked between rows, so the last row is complete with its four cells.
  for (std::uint32_t r = 0; sheet.size() < kPartBytes; ++r) {
    sheet += xlsb_rec(0, le32(r) + std::string(8, '\0'));
    for (std::uint32_t c = 0; c < 4; ++c)
      sheet += xlsb_rec(6, le32(c) + le32(0) + wide("cell text of the part"));
  }
  std::string wb;
  // The sheet names differ, S0 to S1999, but each record carries the relationship id rId1, which
  // leads to the single worksheet part.
  for (int i = 0; i < kNames; ++i)
    wb += xlsb_rec(156, le32(0) + le32(0) + wide("rId1") + wide("S" + std::to_string(i)));
  const std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
      "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
      "Target=\"worksheets/one.bin\"/></Relationships>";
  // Relationship ids are local to their own .rels part, so this rId1 does not clash with the
  // workbook's.
  const std::string root =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
      "Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"xl/workbook.bin\"/></Relationships>";
  return folivex::testing::build_zip({{"_rels/.rels", root},
                                      {"xl/workbook.bin", wb},
                                      {"xl/_rels/workbook.bin.rels", rels},
                                      {"xl/worksheets/one.bin", sheet}});
}

void convert_repeated(benchmark::State& state, const std::string& file) {
  // One copy of the part and one warning, or the figure measures the wrong thing.
  auto once = folivex::to_markdown_with_warnings(bytes_of(file), folivex::kUnknownFormat);
  // The result is tested before it is dereferenced. The size limit is 10 MiB, far below what 2,000
  // copies of the text would take. This trial conversion runs before the loop and is not timed.
  if (!once || once->warnings.size() != 1 || once->markdown.size() > 2 * kPartBytes) {
    state.SkipWithError("the repeated part is not converted once");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(folivex::to_markdown_with_warnings(bytes_of(file), folivex::kUnknownFormat));
  // Throughput counts bytes of the input file, not of the Markdown.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

// The file is rebuilt on each call of the benchmark function, before timing starts, and the
// temporary lives until convert_repeated returns.
void BM_PptOneSlideNamed2000Times(benchmark::State& state) { convert_repeated(state, make_ppt()); }
BENCHMARK(BM_PptOneSlideNamed2000Times)->Unit(benchmark::kMillisecond);

void BM_XlsbOnePartNamed2000Times(benchmark::State& state) { convert_repeated(state, make_xlsb()); }
BENCHMARK(BM_XlsbOnePartNamed2000Times)->Unit(benchmark::kMillisecond);

}  // namespace
