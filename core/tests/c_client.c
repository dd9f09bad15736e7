/* Links libOstrelCore.so with nothing but ostrel.h and calls all three functions. */
#include <stdio.h>
#include <string.h>

#include "ostrel.h"

static int contains(ResultBuffer b, const char* needle) {
  size_t n = strlen(needle);
  for (intptr_t i = 0; i + (intptr_t)n <= b.len; ++i)
    if (memcmp(b.data + i, needle, n) == 0) return 1;
  return 0;
}

int main(void) {
  const char* md = "# Hello\n";
  ResultBuffer page =
      ostrel_render_markdown_preview((const uint8_t*)md, (intptr_t)strlen(md), (const uint8_t*)"nord", 4);
  int ok = page.data && contains(page, "\"ok\":true") && contains(page, "<h1>Hello</h1>") &&
           contains(page, "\"resolved_theme_slug\":\"nord\"");
  ostrel_buffer_free(page.data, page.len);

  ResultBuffer bad = ostrel_convert_to_markdown(NULL, 5, (const uint8_t*)"csv", 3);
  ok = ok && bad.data && contains(bad, "\"code\":\"invalid_argument\"");
  ostrel_buffer_free(bad.data, bad.len);
  ostrel_buffer_free(NULL, 0);
  if (!ok) {
    fprintf(stderr, "unexpected result from the core\n");
    return 1;
  }
  return 0;
}
