// Reading 100-page RTF and Word 97 documents into the model.
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/support/cfb_writer.h"
#include "formats/doc/doc_reader.h"
#include "formats/rtf/rtf_reader.h"

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

constexpr const char* kSentence = "The quick brown fox jumps over the lazy dog and keeps running far away. ";

// 100 pages: 30 paragraphs of about 300 characters and a small table each.
std::string make_rtf() {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Times;}}{\\stylesheet{\\s1\\outlinelevel0 "
      "heading 1;}}";
  for (int page = 0; page < 100; ++page) {
    rtf += "\\pard\\s1 Page heading\\par";
    for (int p = 0; p < 30; ++p) {
      rtf += "\\pard ";
      for (int k = 0; k < 4; ++k) rtf += std::string(kSentence) + "{\\b bold} \\u8364? ";
      rtf += "\\par\n";
    }
    rtf += "\\trowd\\cellx1000\\cellx2000\\intbl A\\cell B\\cell\\row\\pard\\par";
  }
  return rtf + "}";
}

std::string make_doc() {
  std::string text;
  for (int page = 0; page < 100; ++page) {
    for (int p = 0; p < 30; ++p) {
      for (int k = 0; k < 4; ++k) text += kSentence;
      text += '\r';
    }
  }
  const auto n = static_cast<std::uint32_t>(text.size());
  std::string word(1024, '\0');
  folivex::testing::cfb_detail::put16(word, 0, 0xA5EC);
  folivex::testing::cfb_detail::put16(word, 2, 0x00C1);
  folivex::testing::cfb_detail::put16(word, 10, 0x0200);
  folivex::testing::cfb_detail::put32(word, 76, n);
  word += text;
  std::string plc(16, '\0');
  folivex::testing::cfb_detail::put32(plc, 4, n);
  folivex::testing::cfb_detail::put32(plc, 10, (1024 * 2) | 0x40000000);
  std::string clx(5, '\0');
  clx[0] = 0x02;
  folivex::testing::cfb_detail::put32(clx, 1, 16);
  folivex::testing::cfb_detail::put32(word, 422, 21);
  return folivex::testing::build_cfb({{"WordDocument", word}, {"1Table", clx + plc}});
}

void BM_ReadRtf100Pages(benchmark::State& state) {
  const std::string rtf = make_rtf();
  for (auto _ : state) benchmark::DoNotOptimize(folivex::formats::rtf::read_rtf(bytes_of(rtf)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_ReadRtf100Pages)->Unit(benchmark::kMillisecond);

void BM_ReadDoc100Pages(benchmark::State& state) {
  const std::string doc = make_doc();
  for (auto _ : state) benchmark::DoNotOptimize(folivex::formats::doc::read_doc(bytes_of(doc)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_ReadDoc100Pages)->Unit(benchmark::kMillisecond);

}  // namespace
