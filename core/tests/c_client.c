/* Links libOstrelCore.so with nothing but ostrel.h and calls all three functions. */
#include <stdio.h>
#include <string.h>

#include "ostrel.h"

/* Whether a library whose name holds `name` is mapped into this process. */
static int mapped(const char* name) {
  /* Linux lists each mapped file here with its path, so part of a library's name is enough to find
     it. */
  FILE* maps = fopen("/proc/self/maps", "r");
  char line[4096];
  int found = 0;
  /* Minus one equals neither 0 nor 1, so each comparison in main fails when the maps cannot be
     read. */
  if (!maps) return -1;
  while (!found && fgets(line, sizeof line, maps)) found = strstr(line, name) != NULL;
  fclose(maps);
  return found;
}

static int contains(ResultBuffer b, const char* needle) {
  /* The search goes by the buffer's length and needs no terminating zero. A needle longer than the
     buffer never enters the loop. */
  size_t n = strlen(needle);
  for (intptr_t i = 0; i + (intptr_t)n <= b.len; ++i)
    if (memcmp(b.data + i, needle, n) == 0) return 1;
  return 0;
}

int main(void) {
  const char* md = "# Hello\n";
  ResultBuffer page =
      ostrel_render_markdown_preview((const uint8_t*)md, (intptr_t)strlen(md), (const uint8_t*)"nord", 4);
  /* The null check comes first, so that contains() never reads through a null pointer. */
  int ok = page.data && contains(page, "\"ok\":true") && contains(page, "<h1>Hello</h1>") &&
           contains(page, "\"resolved_theme_slug\":\"nord\"");
  ostrel_buffer_free(page.data, page.len);
  /* A page without diagrams or formulas maps neither plugin nor their stacks. */
  ok = ok && mapped("libOstrelCoreImages") == 0 && mapped("librsvg") == 0 &&
       mapped("libOstrelCoreConvert") == 0;

  /* Plugins stay mapped once loaded, so the checks that they are absent have to come before this
     diagram and the table below. */
  const char* diagram = "```mermaid\ngraph TD\n  A --> B\n```\n";
  ResultBuffer drawn = ostrel_render_markdown_preview((const uint8_t*)diagram, (intptr_t)strlen(diagram),
                                                      (const uint8_t*)"nord", 4);
  ok = ok && drawn.data && contains(drawn, "\"ok\":true") && mapped("libOstrelCoreImages") == 1;
  ostrel_buffer_free(drawn.data, drawn.len);

  const char* csv = "a,b\n1,2\n";
  ResultBuffer table =
      ostrel_convert_to_markdown((const uint8_t*)csv, (intptr_t)strlen(csv), (const uint8_t*)"csv", 3);
  ok = ok && table.data && contains(table, "\"ok\":true") && mapped("libOstrelCoreConvert") == 1;
  ostrel_buffer_free(table.data, table.len);

  /* A null pointer with a length of 5 must be answered with an error document, in a buffer that is
     freed like the others. */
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
