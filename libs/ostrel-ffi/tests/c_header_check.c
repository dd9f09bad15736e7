/* Compiled as C: the public header must stay usable from plain C. */
#include "ostrel.h"

int ostrel_c_header_check(void);

int ostrel_c_header_check(void) {
  ResultBuffer (*convert)(const uint8_t*, intptr_t, const uint8_t*, intptr_t) = ostrel_convert_to_markdown;
  void (*release)(uint8_t*, intptr_t) = ostrel_buffer_free;
  ResultBuffer empty = {0, 0};
  release(empty.data, empty.len);
  return convert != 0 && sizeof(empty.len) == sizeof(void*);
}
