#pragma once
// The paint side of the graphics state: colour spaces, fill and stroke
// colours as RGB, the render mode, and whether a graphics-state dictionary
// may have changed what is visible.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extractor/content_decode.h"
#include "extractor/text_item.h"
#include "object/document.h"

namespace pagesift::extractor {

enum class SpaceKind : std::int8_t {
  DeviceGray = 0,
  DeviceRgb = 1,
  DeviceCmyk = 2,
  IccBased = 3,
  Indexed = 4,
  Unsupported = -1
};

struct ColourSpace {
  SpaceKind kind = SpaceKind::DeviceGray;
  std::uint8_t components = 1;  // IccBased n
  std::shared_ptr<const std::vector<Rgb>> palette;
  friend bool operator==(const ColourSpace& a, const ColourSpace& b) {
    return a.kind == b.kind && a.components == b.components && a.palette == b.palette;
  }
};

struct Colour {
  ColourSpace space;
  std::array<float, 4> c{};
  bool valid = true;
  friend bool operator==(const Colour& a, const Colour& b) {
    return a.valid == b.valid && a.space == b.space && a.c == b.c;
  }
};

struct PaintState {
  ColourSpace fill_space;
  ColourSpace stroke_space;
  Colour fill;
  Colour stroke;
  std::optional<Rgb> fill_rgb = Rgb{0, 0, 0};
  std::optional<Rgb> stroke_rgb = Rgb{0, 0, 0};
  std::int32_t render_mode = 0;
  float line_width = 1.0f;
  bool solid_dash = true;
  bool plain_graphics_state = true;
  std::uint8_t render_mode_byte = 0;
};

struct PaintResources {
  std::map<std::string, ColourSpace> colour_spaces;
  std::map<std::string, bool> plain_states;
};

std::optional<Rgb> components_to_rgb(const float* c, std::size_t count);
std::optional<Rgb> fill_colour_to_rgb(const ColourSpace& space, const float* c, std::size_t count);
std::optional<Rgb> initial_colour_rgb(const ColourSpace& space);
ColourSpace device_colour_space(std::string_view name);

// Adds one resource dictionary's colour spaces and graphics states; names
// already present keep their entry.
void collect_paint_resources(const object::Object& resources, PaintResources& into);

// `operands` are the operation's top-level operand indices into `ops`.
void apply_paint_operator(PaintState& state, std::string_view op, const ContentOps& ops,
                          const std::vector<std::uint32_t>& operands, const PaintResources& resources);

// The interpreter's fill-is-white flag for fill colour operators.
void update_fill_is_white(bool& flag, std::string_view op, const ContentOps& ops,
                          const std::vector<std::uint32_t>& operands);

}  // namespace pagesift::extractor
