// libFuzzer entry over both packages. The first byte's bit 0 picks display
// style, bit 1 feeds the rest to the layout engine as MathML instead of TeX.
// Converter output must always be well-formed MathML, and free of structure
// warnings unless it reports a parse error.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform_math/mathml_layout.h"
#include "platform_math/tex_to_mathml.h"

using namespace ostrel::platform::math;

namespace {

const MathFont* font() {
  static const MathFont* f = []() -> const MathFont* {
    auto file = find_math_font();
    if (!file) return nullptr;
    std::ifstream in(file->path, std::ios::binary);
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
    auto loaded = MathFont::load(bytes, file->face_index);
    return loaded ? new MathFont(*loaded) : nullptr;
  }();
  return f;
}

[[noreturn]] void fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s\n%s\n", what, text.c_str());
  std::abort();
}

void lay_out(const MathFormula& formula) {
  const MathFont* f = font();
  if (!f) return;
  MathLayout l = layout_formula(*f, formula, 16);
  if (!std::isfinite(l.width) || !std::isfinite(l.ascent) || !std::isfinite(l.descent))
    fail("non-finite layout", "");
  std::string svg = write_svg(*f, l);
  if (svg.find("<g fill=\"black\">") == std::string::npos) fail("no group", svg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t mode = data[0];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (mode & 2) {
    auto formula = parse_mathml(text);
    if (formula) lay_out(*formula);
    return 0;
  }
  auto mathml = tex_to_mathml(text, mode & 1 ? DisplayStyle::Block : DisplayStyle::Inline);
  if (!mathml) return 0;
  auto formula = parse_mathml(*mathml);
  if (!formula) fail("converter wrote malformed MathML", *mathml);
  bool error = mathml->find("[PARSE ERROR:") != std::string::npos;
  if (!error && !formula->warnings.empty()) fail(formula->warnings[0].message.c_str(), *mathml);
  lay_out(*formula);
  return 0;
}
