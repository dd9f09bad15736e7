#pragma once
// The preview renderer: Markdown text in, one themed, self-contained HTML page
// out; plus the collectors and asset keys that tie diagram and math images to
// the places where they appear.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ostrel_theme/theme.h"

namespace ostrel::markdown {

struct DiagramBlock {
  std::string code;  // as the parser stored it
  size_t start = 0;  // byte range in the source
  size_t end = 0;
};

struct MathSpan {
  std::string tex;
  size_t start = 0;
  size_t end = 0;
  bool display = false;
};

// Size of a rendered image in CSS pixels.
struct ImageMetrics {
  float display_width = 0;
  std::optional<float> display_height;
  std::optional<float> baseline;
};

// The page's bytes of embedded PNG, every copy of an image counted: copies
// past the limit show their source as text.
struct PageImageLimits {
  uint64_t max_png_bytes = 20'971'520;
};
inline constexpr PageImageLimits kPageImageLimits{};

using DataUriMap = std::unordered_map<std::string, std::string>;
using ImageMetricsMap = std::unordered_map<std::string, ImageMetrics>;

std::vector<DiagramBlock> collect_diagram_blocks(std::string_view markdown);
std::vector<MathSpan> collect_math_spans(std::string_view markdown);

// "ostrel-diagram:" / "ostrel-math:" + 64 lower-case hex digits of SHA-256.
std::string diagram_asset_key(std::string_view code);
std::string math_asset_key(std::string_view tex, bool display);

std::string render_preview_html(std::string_view markdown, const theme::Palette& palette,
                                const DataUriMap& data_uris, const ImageMetricsMap& sizes);

// The body alone (what the page shell wraps).
std::string render_body(std::string_view markdown, const DataUriMap& data_uris, const ImageMetricsMap& sizes);

// While one is alive on a thread, the collectors and renderers above share one
// parse of exactly this text (the same buffer) instead of each parsing it
// again, and the text's code blocks begin highlighting as the scope opens.
// The text must outlive the scope; scopes do not nest.
class SharedParse {
 public:
  explicit SharedParse(std::string_view markdown);
  ~SharedParse();
  SharedParse(const SharedParse&) = delete;
  SharedParse& operator=(const SharedParse&) = delete;

  // Drops the tree parsed so far; the next user parses anew. For a caller
  // about to hand the text to code that parses it on its own, so that two
  // trees of a large document are never held at once.
  void drop_tree();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// An image's style attribute value.
std::string size_style(const ImageMetrics& size);

}  // namespace ostrel::markdown
