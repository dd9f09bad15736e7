#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform_math/mathml_layout.h"

namespace ostrel::platform::math {

// One outline command in font units: 'M', 'L', 'Q' (one control point) or
// 'C' (two), with the end point last.
struct OutlineOp {
  char op;
  float pts[6];
};

struct MathFont::Impl {
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  FT_Library ft = nullptr;
  FT_Face ft_face = nullptr;
  unsigned upem = 1000;
  float x_height = 0;        // font units
  std::mutex outline_mutex;  // FreeType faces are not thread-safe
  std::unordered_map<uint32_t, std::vector<OutlineOp>> outlines;
  ~Impl();
  const std::vector<OutlineOp>& outline(uint32_t glyph);
};

}  // namespace ostrel::platform::math
