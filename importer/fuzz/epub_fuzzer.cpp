// Any bytes given as an XHTML chapter (and as its style sheet) convert or
// fail with an error; nothing else.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "../tests/support/zip_builder.h"
#include "importer/importer.h"

// Builds a minimal book in memory around the input: the container names the OPF, whose manifest
// and spine lead to ch.xhtml. Those two parts stay fixed, so mutations change just the chapter and
// the style sheet, not the path that leads to them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string container =
      R"(<container><rootfiles><rootfile full-path="OEBPS/content.opf"/></rootfiles></container>)";
  static const std::string opf =
      R"(<package><manifest><item id="c" href="ch.xhtml"/></manifest><spine><itemref idref="c"/></spine></package>)";
  const std::string chapter(reinterpret_cast<const char*>(data), size);
  const std::string zip = folivex::testing::make_zip({{"META-INF/container.xml", container},
                                                      {"OEBPS/content.opf", opf},
                                                      {"OEBPS/ch.xhtml", chapter},
                                                      {"OEBPS/style.css", chapter}});
  auto md = folivex::to_markdown_bytes(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(zip.data()), zip.size()),
      static_cast<uint8_t>(folivex::InputFormat::Epub));
  // An error or an empty result passes. Other Markdown must end in a newline, and the trap turns a
  // missing one into a crash the fuzzer can report.
  if (md && !md->empty() && md->back() != '\n') __builtin_trap();
  return 0;
}
