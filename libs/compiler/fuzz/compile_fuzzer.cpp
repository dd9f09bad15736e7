// libFuzzer target over the compile entry: the bytes before the first NUL
// are the options text, the rest the diagram source. Also runs the SVG
// writers over the source as label text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "compiler/compiler.h"
#include "svg/document.h"
#include "svg/output.h"
#include "text/label.h"
#include "text/url_policy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = all.find('\0');
  const std::string_view options = nul == std::string_view::npos ? std::string_view{} : all.substr(0, nul);
  const std::string_view source = nul == std::string_view::npos ? all : all.substr(nul + 1);
  (void)orvane::compile_diagram(source, options, 0);
  if (source.size() < 4096) {
    const auto m = orvane::text::layout_label_lines(source, true, 0, nullptr, 16, 200);
    const std::string body = orvane::svg::write_text_block(m, "", nullptr, 10, 10);
    (void)orvane::svg::write_svg_document("pie", orvane::DiagramOptions{}, source, source, body, m.width,
                                          m.height, 16);
    (void)orvane::text::sanitize_url(source);
  }
  return 0;
}
