/*
 * The C interface of the Ostrel core. Each work function takes borrowed byte
 * ranges (pointer and signed length; a null pointer with length 0 is an empty
 * input) and returns one newly allocated buffer holding one UTF-8 JSON
 * document, either a success document or
 *   {"code":"...","message":"...","ok":false}.
 * The buffer has no terminating NUL. The caller owns it and releases it with
 * ostrel_buffer_free, passing the same pointer and length. The functions keep
 * no state between calls and may run on any number of threads at once.
 */
#ifndef OSTREL_H
#define OSTREL_H

#include <stdint.h>

#ifdef __cplusplus
#define OSTREL_NOEXCEPT noexcept
extern "C" {
#else
#define OSTREL_NOEXCEPT
#endif

#if defined(_WIN32)
#define OSTREL_EXPORT __declspec(dllexport)
#else
#define OSTREL_EXPORT __attribute__((visibility("default")))
#endif

typedef struct ResultBuffer {
  uint8_t* data;
  intptr_t len;
} ResultBuffer;

/*
 * Converts a document to Markdown. `extension` is the file extension as UTF-8
 * text, with or without leading dots, in any ASCII case ("docx", ".DOCX").
 * Success: {"markdown":"...","ok":true,"warnings":[{"message":"..."}]}.
 */
OSTREL_EXPORT ResultBuffer ostrel_convert_to_markdown(const uint8_t* data, intptr_t data_len,
                                                      const uint8_t* extension,
                                                      intptr_t extension_len) OSTREL_NOEXCEPT;

/*
 * Renders UTF-8 Markdown as one self-contained HTML page in the theme named
 * by `theme_slug` (an unknown, empty or non-UTF-8 slug falls back to
 * "tokyo-night"). Success:
 * {"html":"...","ok":true,"resolved_theme_slug":"...","used_fallback":false}.
 */
OSTREL_EXPORT ResultBuffer ostrel_render_markdown_preview(const uint8_t* markdown, intptr_t markdown_len,
                                                          const uint8_t* theme_slug,
                                                          intptr_t theme_slug_len) OSTREL_NOEXCEPT;

/* Releases a result buffer; a null pointer or a length of 0 or less is ignored. */
OSTREL_EXPORT void ostrel_buffer_free(uint8_t* data, intptr_t len) OSTREL_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_H */
