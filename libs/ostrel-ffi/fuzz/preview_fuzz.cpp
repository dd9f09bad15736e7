// The preview export as a whole (front matter, highlighter, lowering, the
// page writer) must answer any Markdown with one well-formed JSON document:
// valid UTF-8 gives a whole HTML page, anything else an invalid_utf8 failure.
// The first byte picks the theme slug, the rest is the Markdown.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "ostrel.h"
#include "ostrel_import_folivex/encoding.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "preview result check failed: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::string_view kSlugs[] = {"", "nord", "flexoki-light", "no-such-theme"};
  if (size == 0) return 0;
  const std::string_view slug = kSlugs[data[0] % std::size(kSlugs)];
  const std::uint8_t* markdown = data + 1;
  const std::size_t markdown_len = size - 1;
  const ResultBuffer out = ostrel_render_markdown_preview(
      markdown_len ? markdown : nullptr, static_cast<std::intptr_t>(markdown_len),
      slug.empty() ? nullptr : reinterpret_cast<const std::uint8_t*>(slug.data()),
      static_cast<std::intptr_t>(slug.size()));
  if (out.data == nullptr || out.len <= 0) fail("no buffer");
  const std::string_view text(reinterpret_cast<const char*>(out.data), static_cast<std::size_t>(out.len));
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object() || !doc.contains("ok") || !doc["ok"].is_boolean()) fail("not a result document");
  const bool valid = ostrel::import_folivex::encoding::is_valid_utf8({markdown, markdown_len});
  if (doc["ok"].get<bool>()) {
    if (!valid) fail("invalid UTF-8 rendered");
    if (!doc.contains("html") || !doc["html"].is_string()) fail("no html");
    if (!doc.contains("resolved_theme_slug") || !doc["resolved_theme_slug"].is_string()) fail("no slug");
    if (!doc.contains("used_fallback") || !doc["used_fallback"].is_boolean()) fail("no fallback flag");
    const std::string& html = doc["html"].get_ref<const std::string&>();
    if (!html.starts_with("<!doctype html><html>") || !html.ends_with("</body></html>")) fail("not a page");
    if (html.find('\0') != std::string::npos) fail("NUL in the page");
  } else {
    if (valid) fail("valid UTF-8 refused");
    if (doc.value("code", "") != "invalid_utf8") fail("unexpected failure code");
  }
  ostrel_buffer_free(out.data, out.len);
  return 0;
}
