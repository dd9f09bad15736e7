// The preview export: Markdown and a theme slug in, the preview document out.
#include <exception>
#include <string>

#include "backends.h"
#include "base/utf8.h"
#include "ostrel_markdown/ostrel_markdown.h"
#include "ostrel_theme/theme.h"
#include "result.h"

namespace ostrel::ffi {
namespace {

ResultBuffer render_preview(const uint8_t* markdown, intptr_t markdown_len, const uint8_t* slug,
                            intptr_t slug_len) {
  auto checked = check_input_text(markdown, markdown_len, "markdown");
  if (!checked) return checked.error();
  // CommonMark reads U+0000 as U+FFFD; replaced once here, so every pass
  // below (assets, front matter, body) sees the same text and offsets.
  std::string cleaned;
  std::string_view text = *checked;
  if (checked->find('\0') != std::string_view::npos) {
    cleaned.reserve(checked->size() + 16);
    for (char c : *checked) {
      if (c == '\0')
        cleaned += "\xEF\xBF\xBD";
      else
        cleaned += c;
    }
    text = cleaned;
  }
  auto slug_range = check_input_range(slug, slug_len);
  if (!slug_range) return slug_range.error();

  // An empty, unknown or non-UTF-8 slug renders with the fallback theme.
  const std::string_view slug_text(reinterpret_cast<const char*>(slug_range->data()), slug_range->size());
  const theme::Theme* chosen = nullptr;
  if (!slug_text.empty() && base::is_valid_utf8(slug_text)) chosen = theme::find_theme(slug_text);
  const bool used_fallback = chosen == nullptr;
  const theme::Theme& used = chosen ? *chosen : theme::fallback_theme(false);

  // The collectors, the image renderer and the page share one parse.
  markdown::SharedParse shared_parse(text);
  const bool needs_images =
      !markdown::collect_diagram_blocks(text).empty() || !markdown::collect_math_spans(text).empty();
  const theme::Palette palette = theme::derive_palette(used);
  ImageMaps images;
  if (needs_images) {
    // Without the image road the page keeps the diagrams' code and the TeX.
    if (RenderImagesFn render = image_renderer()) {
      // The image road parses the text on its own: the page parses it again
      // afterwards rather than hold a second tree meanwhile.
      shared_parse.drop_tree();
      images = render(text, palette);
    }
  }
  std::string html = markdown::render_preview_html(text, palette, images.data_uris, images.sizes);
  JsonObject doc;
  doc.set("html", std::move(html));
  doc.set("ok", true);
  doc.set("resolved_theme_slug", std::string(used.slug));
  doc.set("used_fallback", used_fallback);
  return json_to_buffer(JsonValue(std::move(doc)));
}

}  // namespace
}  // namespace ostrel::ffi

extern "C" OSTREL_EXPORT ResultBuffer ostrel_render_markdown_preview(const uint8_t* markdown,
                                                                     intptr_t markdown_len,
                                                                     const uint8_t* theme_slug,
                                                                     intptr_t theme_slug_len) noexcept {
  try {
    return ostrel::ffi::render_preview(markdown, markdown_len, theme_slug, theme_slug_len);
  } catch (...) {
    // Nothing may unwind into the caller.
    return ostrel::ffi::failure_json("conversion_failed", "document conversion failed: internal error");
  }
}
