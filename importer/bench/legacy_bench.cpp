// Reading 100-page RTF and Word 97 documents and a 50-slide PowerPoint 97
// presentation into the model.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../tests/support/cfb_writer.h"
#include "formats/doc/doc_reader.h"
#include "formats/ppt/ppt_reader.h"
#include "formats/rtf/rtf_reader.h"
#include "importer/importer.h"

namespace {

// The span only borrows the string's storage, so each caller keeps its document in a named string
// that outlives the timing loop.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The sentence is 72 characters long with its trailing space, so the four copies per paragraph
// used below come to 288.
constexpr const char* kSentence = "The quick brown fox jumps over the lazy dog and keeps running far away. ";

// `pages` pages: 30 paragraphs of about 300 characters and a small table each.
std::string make_rtf(int pages = 100) {
  // The brace opened here stays open across all pages and is closed by the one appended at the
  // return. Style 1 carries outline level 0, which is what the \s1 paragraphs below refer to.
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Times;}}{\\stylesheet{\\s1\\outlinelevel0 "
      "heading 1;}}";
  for (int page = 0; page < pages; ++page) {
    rtf += "\\pard\\s1 Page heading\\par";
    for (int p = 0; p < 30; ++p) {
      rtf += "\\pard ";
      for (int k = 0; k < 4; ++k) rtf += std::string(kSentence) + "{\\b bold} \\u8364? ";
      rtf += "\\par\n";
    }
    // Both cell edges are declared before the cell text, as RTF expects, and the closing \pard
    // resets the in-table state so that the next page starts outside the table.
    rtf += "\\trowd\\cellx1000\\cellx2000\\intbl A\\cell B\\cell\\row\\pard\\par";
  }
  return rtf + "}";
}

std::string make_doc() {
  std::string text;
  for (int page = 0; page < 100; ++page) {
    for (int p = 0; p < 30; ++p) {
      for (int k = 0; k < 4; ++k) text += kSentence;
      // Word ends a paragraph with a carriage return, so the text holds 3,000 paragraphs of 289
      // characters, 867,000 in all.
      text += '\r';
    }
  }
  const auto n = static_cast<std::uint32_t>(text.size());
  // The first 1,024 bytes are the header block, left zero except for the fields set below. The
  // text is appended right after it, so it starts at byte 1024, a position the piece table
  // repeats.
  std::string word(1024, '\0');
  folivex::testing::cfb_detail::put16(word, 0, 0xA5EC);
  folivex::testing::cfb_detail::put16(word, 2, 0x00C1);
  // This flag selects the table stream named 1Table, so it must agree with the stream name given
  // to build_cfb.
  folivex::testing::cfb_detail::put16(word, 10, 0x0200);
  folivex::testing::cfb_detail::put32(word, 76, n);
  word += text;
  // The piece table describes a single piece: two character positions, 0 and n, then one
  // eight-byte descriptor, 16 bytes together.
  std::string plc(16, '\0');
  folivex::testing::cfb_detail::put32(plc, 4, n);
  // Bit 30 marks text stored as one byte per character, and for such text the file offset is
  // stored doubled: 1024 becomes 2048. The field sits two bytes into the descriptor, which itself
  // starts at byte 8.
  folivex::testing::cfb_detail::put32(plc, 10, (1024 * 2) | 0x40000000);
  std::string clx(5, '\0');
  clx[0] = 0x02;
  // The marker byte 0x02 is followed by the length of the piece table, 16, which must match the
  // size of `plc`.
  folivex::testing::cfb_detail::put32(clx, 1, 16);
  // This is the size of the whole block in the table stream, 5 bytes of prefix plus 16 of piece
  // table. Its offset field stays zero because the block is at the start of 1Table.
  folivex::testing::cfb_detail::put32(word, 422, 21);
  return folivex::testing::build_cfb({{"WordDocument", word}, {"1Table", clx + plc}});
}

void BM_ReadRtf100Pages(benchmark::State& state) {
  const std::string rtf = make_rtf();
  for (auto _ : state) benchmark::DoNotOptimize(folivex::formats::rtf::read_rtf(bytes_of(rtf)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_ReadRtf100Pages)->Unit(benchmark::kMillisecond);

// A large RTF all the way to Markdown, the budget's charge included.
void BM_Rtf2000PagesToMarkdown(benchmark::State& state) {
  const std::string rtf = make_rtf(2000);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        folivex::to_markdown_bytes(bytes_of(rtf), static_cast<std::uint8_t>(folivex::InputFormat::Rtf)));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_Rtf2000PagesToMarkdown)->Unit(benchmark::kMillisecond);

void BM_ReadDoc100Pages(benchmark::State& state) {
  const std::string doc = make_doc();
  for (auto _ : state) benchmark::DoNotOptimize(folivex::formats::doc::read_doc(bytes_of(doc)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_ReadDoc100Pages)->Unit(benchmark::kMillisecond);

// PowerPoint records, little-endian: version and instance, type, length, body.
std::string le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  folivex::testing::cfb_detail::put32(s, 0, v);
  return s;
}
// The length field counts the body alone, not the eight header bytes. The low four bits of the
// first word are 0xF for a container, and the instance sits above them: instance 1 in a container
// gives 0x1F.
std::string rec(std::uint16_t type, const std::string& body, std::uint16_t instance = 0,
                bool container = false) {
  return le16(static_cast<std::uint16_t>((instance << 4) | (container ? 0xF : 0))) + le16(type) +
         le32(static_cast<std::uint32_t>(body.size())) + body;
}
std::string text_block(std::uint8_t type, const std::string& text) {
  std::string chars;
  // Each character is widened to two bytes. Going through unsigned char keeps a negative char from
  // being sign-extended.
  for (char c : text) chars += le16(static_cast<unsigned char>(c));
  // Style runs also cover the closing paragraph mark, which is not in the text, hence the extra
  // one: a 13-character title gets runs of 14.
  const auto n = static_cast<std::uint32_t>(text.size() + 1);
  // One paragraph run with a bullet, one bold character run.
  const std::string style = le32(n) + le16(0) + le32(1) + le16(1) + le32(n) + le32(1) + le16(1);
  return rec(0x0F9F, le32(type)) + rec(0x0FA0, chars) + rec(0x0FA1, style);
}

// 50 slides, each a title and eight bullet paragraphs in a text box, with a
// notes page; one main master; slides reached through the persist directory.
std::string make_ppt() {
  std::string stream(8, '\0');
  std::vector<std::pair<std::uint32_t, std::uint32_t>> persist;
  // The offset is noted before the record is appended, so it points at the record's header. The
  // eight leading bytes keep the first record off offset 0.
  auto add = [&](std::uint32_t id, const std::string& r) {
    persist.push_back({id, static_cast<std::uint32_t>(stream.size())});
    stream += r;
  };
  const std::string level = le32(1) + le16(1) + le32(0);
  // Instance 1 makes these the defaults for text of type 1, the type of the slide bodies below.
  // The master gets persist id 1.
  add(1, rec(0x03F8, rec(0x0FA3, le16(1) + level, 1), 0, true));
  std::string slides, notes;
  for (std::uint32_t k = 0; k < 50; ++k) {
    std::string body;
    // Carriage returns only separate the paragraphs; the eighth one's end is the extra position
    // text_block counts.
    for (int p = 0; p < 8; ++p) body += std::string(kSentence) + (p < 7 ? "\r" : "");
    const std::string texts = text_block(0, "Slide title " + std::to_string(k)) + text_block(1, body);
    // The word at byte 12 names the master by its id, 1, the same id that the master list gives
    // below.
    const std::string atom = std::string(12, '\0') + le32(1) + std::string(8, '\0');
    // Slides take persist ids 10 to 59 and notes 100 to 149, so they collide neither with each
    // other nor with 1 and 2.
    add(10 + k, rec(0x03EE, rec(0x03EF, atom) + rec(0x040C, rec(0xF002, texts, 0, true), 0, true), 0, true));
    // The notes page names its slide by 256 + k, which must equal the id in that slide's list
    // entry.
    add(100 + k,
        rec(0x03F0, rec(0x03F1, le32(256 + k) + le32(0)) + rec(0x040C, text_block(2, kSentence), 0, true), 0,
            true));
    auto persist_atom = [](std::uint32_t ref, std::uint32_t id) {
      return rec(0x03F3, le32(ref) + le32(0) + le32(0) + le32(id) + le32(0));
    };
    slides += persist_atom(10 + k, 256 + k);
    notes += persist_atom(100 + k, 0);
  }
  const std::string masters =
      rec(0x0FF0, rec(0x03F3, le32(1) + le32(0) + le32(0) + le32(1) + le32(0)), 1, true);
  // The instance tells the three lists apart: 0 for slides, 1 for masters, 2 for notes. The
  // document is persist id 2, which the edit record names.
  add(2, rec(0x03E8, rec(0x0FF0, slides, 0, true) + masters + rec(0x0FF0, notes, 2, true), 0, true));
  std::string dir;
  // Each directory entry covers one id: the count 1 in the upper 12 bits, the id in the lower 20,
  // then the offset. Id 10 becomes 0x0010000A.
  for (const auto& [id, off] : persist) dir += le32((1u << 20) | id) + le32(off);
  const auto dir_at = static_cast<std::uint32_t>(stream.size());
  stream += rec(0x1772, dir);
  const auto edit_at = static_cast<std::uint32_t>(stream.size());
  stream += rec(0x0FF5, le32(0) + le32(0) + le32(0) + le32(dir_at) + le32(2) + le32(0));
  // The last word leads to the edit record, which leads to the directory and from there to the
  // document, so this stream can be built only once `edit_at` is known.
  const std::string user = le32(20) + le32(20) + le32(8) + le32(0xE391C05F) + le32(edit_at);
  return folivex::testing::build_cfb({{"PowerPoint Document", stream}, {"Current User", user}});
}

void BM_ReadPpt50Slides(benchmark::State& state) {
  const std::string ppt = make_ppt();
  // 50 titles, 50 lists and 50 notes quotes, or the figure measures the wrong thing.
  if (auto doc = folivex::formats::ppt::read_ppt(bytes_of(ppt)); !doc || doc->blocks.size() != 150) {
    state.SkipWithError("the generated presentation does not read as 50 slides");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(folivex::formats::ppt::read_ppt(bytes_of(ppt)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ppt.size()));
}
BENCHMARK(BM_ReadPpt50Slides)->Unit(benchmark::kMillisecond);

}  // namespace
