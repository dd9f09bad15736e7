// Static builds (tests, fuzzers) link both roads in.
#include "backends.h"

namespace ostrel::ffi {

RenderImagesFn image_renderer() { return &render_images_direct; }
ConvertFn document_converter() { return &convert_direct; }

}  // namespace ostrel::ffi
