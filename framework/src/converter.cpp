/*
 * Carries documents across the core's C interface and brings back typed records. Each call lends
 * the caller's bytes to the core, copies the buffer it answers, has the core free it, and lets
 * CoreResultDecoder turn the JSON into a record or a thrown OstrelError. The core is reached
 * through a table of three function pointers, held in an atomic so that a test can swap it.
 */
#include <atomic>
#include <cstdint>
#include <string>

#include "framework/ostrel_framework.h"
#include "ostrel.h"

namespace ostrel {

namespace {

// These wrappers repack the C buffer as CoreInterface::Buffer, so the framework's own header can
// do without ostrel.h.
CoreInterface::Buffer real_convert(const uint8_t* d, intptr_t dl, const uint8_t* e, intptr_t el) {
  const auto b = ostrel_convert_to_markdown(d, dl, e, el);
  return {b.data, b.len};
}
CoreInterface::Buffer real_render(const uint8_t* m, intptr_t ml, const uint8_t* s, intptr_t sl) {
  const auto b = ostrel_render_markdown_preview(m, ml, s, sl);
  return {b.data, b.len};
}
void real_free(uint8_t* d, intptr_t l) { ostrel_buffer_free(d, l); }

const CoreInterface kLinkedCore{real_convert, real_render, real_free};
std::atomic<const CoreInterface*> g_core{&kLinkedCore};

// A result document is JSON text of modest size; anything beyond this is not
// a buffer the core could have made.
constexpr intptr_t kMaxResultBytes = intptr_t{1} << 40;

// Copies the core's buffer, releases it at once, and answers the copy.
std::string take_buffer(const CoreInterface& core, CoreInterface::Buffer buffer) {
  if (buffer.data == nullptr || buffer.len <= 0 || buffer.len > kMaxResultBytes) {
    // A negative or absurd length is never copied or freed with that length.
    if (buffer.len == 0 || buffer.data == nullptr) core.buffer_free(buffer.data, buffer.len);
    throw OstrelError::malformed();
  }
  // The copy has to come before the free; the decoder then reads memory that the core no longer
  // controls.
  std::string copy(reinterpret_cast<const char*>(buffer.data), static_cast<size_t>(buffer.len));
  core.buffer_free(buffer.data, buffer.len);
  return copy;
}

const uint8_t* bytes_of(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }

OstrelPreview render_once(const Data& markdown, const std::optional<std::string>& slug) {
  const CoreInterface& core = OstrelConverter::core();
  // A missing slug and an empty one look the same to the core: null with length 0.
  const intptr_t slug_len = slug ? static_cast<intptr_t>(slug->size()) : 0;
  const auto buffer = core.render_markdown_preview(
      markdown.empty() ? nullptr : markdown.bytes(), static_cast<intptr_t>(markdown.size()),
      slug && !slug->empty() ? bytes_of(*slug) : nullptr, slug_len);
  return CoreResultDecoder::decodePreview(take_buffer(core, buffer));
}

}  // namespace

const CoreInterface& OstrelConverter::core() { return *g_core.load(); }

// Null puts the linked core back. The table is not copied, so it must stay alive while it is
// installed.
void OstrelConverter::setCoreForTesting(const CoreInterface* core) { g_core = core ? core : &kLinkedCore; }

OstrelConversion OstrelConverter::convertToMarkdown(const Data& bytes, std::string_view fileExtension) {
  // Loaded once per call, so the buffer goes back to the core that made it even if another is
  // installed meanwhile.
  const CoreInterface& c = core();
  const auto buffer = c.convert_to_markdown(
      bytes.empty() ? nullptr : bytes.bytes(), static_cast<intptr_t>(bytes.size()),
      fileExtension.empty() ? nullptr : bytes_of(fileExtension), static_cast<intptr_t>(fileExtension.size()));
  return CoreResultDecoder::decodeConversion(take_buffer(c, buffer));
}

OstrelPreview OstrelConverter::renderPreview(const Data& markdown,
                                             const std::optional<std::string>& themeSlug) {
  return render_once(markdown, themeSlug);
}

OstrelPreview OstrelConverter::renderPreview(const Data& markdown,
                                             const std::optional<std::string>& themeSlug, SystemTone tone) {
  const std::string fallback = tone.defaultSlug();
  OstrelPreview first = render_once(markdown, themeSlug ? themeSlug : std::optional<std::string>(fallback));
  // Renders again only if the core fell back to a theme other than the tone's own. In dark tone a
  // fallback to "nord" is redone as "tokyo-night", while a fallback to "tokyo-night" is kept.
  if (!first.usedFallback() || first.resolvedThemeSlug() == fallback) return first;
  return render_once(markdown, fallback);
}

}  // namespace ostrel
