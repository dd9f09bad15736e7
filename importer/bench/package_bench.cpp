// Opening a package and reading a large XML part into the tree.
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/support/zip_builder.h"
#include "package/archive.h"
#include "package/xml.h"

namespace {

using namespace folivex::package;

// About 10 MB of WordprocessingML-like markup.
std::string make_document_xml() {
  // The paragraphs below use the w, w14 and r prefixes, so the root has to declare them or the
  // markup stops being namespace-well-formed. A new prefix in the loop needs a declaration here.
  std::string xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
                    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
                    R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
                    R"(xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml"><w:body>)";
  int n = 0;
  // The size is tested before each paragraph, so the text ends a little above 10,000,000 bytes, by
  // part of one paragraph plus the closing tags. The counter gives each paragraph a different id.
  while (xml.size() < 10 * 1000 * 1000) {
    xml += R"(<w:p w14:paraId=")" + std::to_string(n++) +
           R"(" w:rsidR="00A1B2C3"><w:pPr><w:pStyle w:val="Normal"/>)"
           R"(<w:spacing w:after="120" w:line="276" w:lineRule="auto"/></w:pPr>)"
           R"(<w:r><w:rPr><w:b/><w:sz w:val="24"/></w:rPr><w:t xml:space="preserve">The quick brown fox )"
           R"(jumps over the lazy dog &amp; keeps running. </w:t></w:r>)"
           R"(<w:hyperlink r:id="rId12"><w:r><w:t>link text</w:t></w:r></w:hyperlink></w:p>)"
           "\n";
  }
  xml += "</w:body></w:document>";
  return xml;
}

std::string make_zip(const std::string& part) {
  // The archive holds this one entry and no relationships. BM_OpenPackageAndReadXmlPart asks for
  // it by the same literal name, so the two must change together.
  return folivex::testing::make_zip({{"word/document.xml", part, true, 0}});
}

const std::string& document_xml() {
  // Built on the first call and then shared by both benchmarks, which take it by reference ahead
  // of their loops, so generation is not timed.
  static const std::string xml = make_document_xml();
  return xml;
}

void BM_ParseXml(benchmark::State& state) {
  const std::string& xml = document_xml();
  for (auto _ : state) {
    auto tree = xml::parse_xml(xml);
    if (!tree) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_ParseXml)->Unit(benchmark::kMillisecond);

void BM_OpenPackageAndReadXmlPart(benchmark::State& state) {
  const std::string& xml = document_xml();
  // Zipping happens once, outside the timed loop. Opening stays inside it, so each iteration pays
  // for both the open and the read.
  const std::string zip = make_zip(xml);
  for (auto _ : state) {
    auto package = archive::open_package(zip);
    if (!package) {
      state.SkipWithError("open failed");
      break;
    }
    auto tree = archive::read_xml_part(*package, "word/document.xml");
    if (!tree) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(tree);
  }
  // Throughput in bytes of XML delivered as a tree.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_OpenPackageAndReadXmlPart)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
