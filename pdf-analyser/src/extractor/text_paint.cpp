/*
 * Reads PDF colour operators, line and text settings and resource dictionaries into a PaintState
 * that says what would be visible. collect_paint_resources has to fill the maps first, because
 * apply_paint_operator looks named colour spaces and graphics states up there. Operators must be
 * applied in content order: the space set by cs stays in the state and decides how the operands of
 * a later sc or scn are read. A colour that cannot be interpreted ends as an empty RGB, not as a
 * guess. update_fill_is_white works from the same fill operators but keeps its own flag and
 * thresholds, apart from PaintState.
 */
#include "extractor/text_paint.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"

namespace pagesift::extractor {
namespace {

// Rounds to nearest: 0.5 scales to 127.5 and gives 128. std::clamp lets NaN through, so callers
// rule it out first, as fill_colour_to_rgb does.
std::uint8_t channel(float v) {
  const float c = std::clamp(v, 0.0f, 1.0f) * 255.0f;
  return static_cast<std::uint8_t>(std::clamp(std::round(c), 0.0f, 255.0f));
}

// Gives 0 for Indexed and Unsupported. indexed_space then rejects such a base, and set_components
// marks the colour not valid, although an Indexed colour may still get an RGB from its palette.
std::size_t expected_count(const ColourSpace& s) {
  switch (s.kind) {
    case SpaceKind::DeviceGray:
      return 1;
    case SpaceKind::DeviceRgb:
      return 3;
    case SpaceKind::DeviceCmyk:
      return 4;
    case SpaceKind::IccBased:
      return s.components;
    default:
      return 0;
  }
}

// A default ColourSpace is DeviceGray, so a failed parse has to return this value explicitly.
ColourSpace unsupported() { return ColourSpace{SpaceKind::Unsupported, 1, nullptr}; }

// Accepts a device name or a two-item ICCBased array whose second item is a reference to a stream.
// Indexed arrays are not accepted here, which also keeps one palette from being the base of
// another.
ColourSpace parse_colour_space(const object::Object& v) {
  if (v.is_name()) return device_colour_space(v.name().substr(1));
  if (v.is_array() && v.array_size() == 2 && v.array_item(0).name() == "/ICCBased" &&
      v.array_item(1).reference()) {
    const object::Object s = v.array_item(1);
    if (!s.is_stream()) return unsupported();
    // The component count is all that is read from the profile; colours with 1, 3 or 4 components
    // are later converted as gray, RGB or CMYK.
    const auto n = s.get("/N").number_value();
    if (!n || (*n != 1 && *n != 3 && *n != 4)) return unsupported();
    return ColourSpace{SpaceKind::IccBased, static_cast<std::uint8_t>(*n), nullptr};
  }
  return unsupported();
}

// Converts the whole lookup table to RGB up front, so that painting with this space later needs
// just an index. One bad part makes the whole space unsupported.
ColourSpace indexed_space(const object::Object& arr, const object::Object& dict) {
  if (arr.array_size() != 4) return unsupported();
  const object::Object base_obj = arr.array_item(1);
  ColourSpace base = unsupported();
  if (base_obj.is_name()) {
    const std::string n = base_obj.name().substr(1);
    base = device_colour_space(n);
    // The short names are tried before the resource dictionary, so an entry called "G" there
    // cannot replace gray as the base.
    if (base.kind == SpaceKind::Unsupported) {
      if (n == "G")
        base = {SpaceKind::DeviceGray, 1, nullptr};
      else if (n == "RGB")
        base = {SpaceKind::DeviceRgb, 3, nullptr};
      else if (n == "CMYK")
        base = {SpaceKind::DeviceCmyk, 4, nullptr};
      else
        base = parse_colour_space(dict.get("/" + n));
    }
  } else {
    base = parse_colour_space(base_obj);
  }
  // This test also protects the division by n below.
  const std::size_t n = expected_count(base);
  if (n == 0) return unsupported();
  const object::Object hival = arr.array_item(2);
  if (!hival.is_integer() || hival.integer_value() < 0 || hival.integer_value() > 255) return unsupported();
  const object::Object lookup = arr.array_item(3);
  std::string bytes;
  if (lookup.is_string()) {
    bytes = lookup.string_bytes();
  } else if (lookup.is_stream()) {
    auto d = lookup.decode(65'536);
    if (!d.data) return unsupported();
    bytes = std::move(*d.data);
  } else {
    return unsupported();
  }
  auto palette = std::make_shared<std::vector<Rgb>>();
  // hival is the highest index, hence the + 1. A short table gives a shorter palette: 10 bytes
  // with an RGB base and hival 3 make min(3, 4) = 3 entries, and the tenth byte is dropped.
  const std::size_t groups = std::min<std::size_t>(bytes.size() / n, hival.integer_value() + 1);
  for (std::size_t g = 0; g < groups; ++g) {
    float c[4] = {};
    // Without the unsigned cast, bytes above 127 would turn negative where char is signed.
    for (std::size_t k = 0; k < n; ++k) c[k] = static_cast<unsigned char>(bytes[g * n + k]) / 255.0f;
    const auto rgb = fill_colour_to_rgb(base, c, n);
    if (!rgb) return unsupported();
    palette->push_back(*rgb);
  }
  if (palette->empty()) return unsupported();
  return ColourSpace{SpaceKind::Indexed, 1, std::move(palette)};
}

// True if the dictionary holds nothing but harmless keys with expected values. Any other key makes
// it not plain whatever its value, so "/ca 1" fails while an empty dictionary passes.
bool plain_state(const object::Object& v) {
  if (!v.is_dictionary()) return false;
  for (const auto& key : v.keys()) {
    const object::Object e = v.get(key);
    if (key == "/Type") {
      if (e.name() != "/ExtGState") return false;
    } else if (key == "/SM") {
      const auto n = e.number_value();
      if (!n || *n < 0 || *n > 1) return false;
    } else if (key == "/OPM") {
      if (!e.is_integer() || (e.integer_value() != 0 && e.integer_value() != 1)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// v keeps the first four operands while count is the full number, so check count before using it
// as the length of v.
struct Numbers {
  float v[4] = {};
  std::size_t count = 0;      // operands seen
  bool all_numbers = true;    // every operand a number
  bool in_unit_range = true;  // every operand finite within 0..1
};

Numbers numbers(const ContentOps& ops, const std::vector<std::uint32_t>& operands) {
  Numbers n;
  n.count = operands.size();
  for (std::size_t i = 0; i < operands.size(); ++i) {
    const Operand& o = ops.operands[operands[i]];
    if (!o.is_number()) {
      // The slot stays 0 and later operands keep their positions.
      n.all_numbers = false;
      n.in_unit_range = false;
      continue;
    }
    if (i < 4) n.v[i] = o.real;
    // An out-of-range number does not clear all_numbers: "1.2 g" still yields white by clamping,
    // but its Colour is not valid.
    if (!std::isfinite(o.real) || o.real < 0 || o.real > 1) n.in_unit_range = false;
  }
  return n;
}

// Switches the space even when the operands are wrong. colour.valid demands the exact count within
// 0..1, while rgb is more lenient and clamps.
void set_device(ColourSpace& space, Colour& colour, std::optional<Rgb>& rgb, SpaceKind kind,
                std::size_t count, const Numbers& n) {
  space = ColourSpace{kind, static_cast<std::uint8_t>(count), nullptr};
  colour.space = space;
  colour.valid = n.count == count && n.in_unit_range;
  for (std::size_t i = 0; i < 4; ++i) colour.c[i] = i < count ? n.v[i] : 0;
  // More than four operands would run past v. Too few are caught by the count check in
  // fill_colour_to_rgb.
  if (n.count > 4 || !n.all_numbers) {
    rgb.reset();
  } else {
    rgb = fill_colour_to_rgb(space, n.v, n.count);
  }
}

// Like set_device, but the current space stays and decides how many operands are wanted.
void set_components(const ColourSpace& space, Colour& colour, std::optional<Rgb>& rgb, const Numbers& n) {
  const std::size_t want = expected_count(space);
  colour.space = space;
  colour.valid = want != 0 && n.count == want && n.in_unit_range;
  for (std::size_t i = 0; i < 4; ++i) colour.c[i] = n.v[i];
  // Unsupported has to be caught here, because fill_colour_to_rgb would take a single operand in
  // such a space for gray.
  if (space.kind == SpaceKind::Unsupported || n.count > 4 || !n.all_numbers) {
    rgb.reset();
  } else {
    rgb = fill_colour_to_rgb(space, n.v, n.count);
  }
}

}  // namespace

// CMYK is converted by adding black to each ink and subtracting from 1: (0.5, 0, 0, 0.25) gives
// red 1 - 0.75, so 64, and green and blue 0.75, so 191. Counts other than 1, 3 and 4 give nothing.
std::optional<Rgb> components_to_rgb(const float* c, std::size_t count) {
  if (count == 1) return Rgb{channel(c[0]), channel(c[0]), channel(c[0])};
  if (count == 3) return Rgb{channel(c[0]), channel(c[1]), channel(c[2])};
  if (count == 4) {
    const auto cl = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    const float k = cl(c[3]);
    return Rgb{channel(1 - std::min(1.0f, cl(c[0]) + k)), channel(1 - std::min(1.0f, cl(c[1]) + k)),
               channel(1 - std::min(1.0f, cl(c[2]) + k))};
  }
  return std::nullopt;
}

std::optional<Rgb> fill_colour_to_rgb(const ColourSpace& space, const float* c, std::size_t count) {
  // The default of 1 serves both gray and Indexed, whose single component is the palette index.
  std::size_t want = 1;
  if (space.kind == SpaceKind::DeviceRgb) want = 3;
  if (space.kind == SpaceKind::DeviceCmyk) want = 4;
  if (space.kind == SpaceKind::IccBased) want = space.components;
  if (count != want) return std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(c[i])) return std::nullopt;
  }
  if (space.kind == SpaceKind::Indexed) {
    if (!space.palette || space.palette->empty()) return std::nullopt;
    // The index is rounded, then clamped before the cast, since converting a negative float to an
    // unsigned type is undefined. With three entries, 1.6 and 7 both pick entry 2, and -1 picks
    // entry 0.
    const float r = std::round(c[0]);
    const auto last = static_cast<float>(space.palette->size() - 1);
    return (*space.palette)[static_cast<std::size_t>(std::clamp(r, 0.0f, last))];
  }
  return components_to_rgb(c, count);
}

std::optional<Rgb> initial_colour_rgb(const ColourSpace& space) {
  switch (space.kind) {
    case SpaceKind::DeviceGray:
    case SpaceKind::DeviceRgb:
    case SpaceKind::DeviceCmyk:
      return Rgb{0, 0, 0};
    // All components start at zero, which is black for one or three of them but white for four,
    // unlike DeviceCmyk above.
    case SpaceKind::IccBased: {
      const float zero[4] = {};
      return components_to_rgb(zero, space.components);
    }
    case SpaceKind::Indexed:
      if (space.palette && !space.palette->empty()) return space.palette->front();
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// Expects the name without its slash. Callers take Unsupported as the cue to try short names or
// resources.
ColourSpace device_colour_space(std::string_view name) {
  if (name == "DeviceGray") return {SpaceKind::DeviceGray, 1, nullptr};
  if (name == "DeviceRGB") return {SpaceKind::DeviceRgb, 3, nullptr};
  if (name == "DeviceCMYK") return {SpaceKind::DeviceCmyk, 4, nullptr};
  return unsupported();
}

void collect_paint_resources(const object::Object& resources, PaintResources& into) {
  const object::Object spaces = resources.get("/ColorSpace");
  if (spaces.is_dictionary()) {
    for (const auto& key : spaces.keys()) {
      const std::string name = key.substr(1);
      // The first dictionary collected wins, so the order of calls decides between equal names.
      // Skipping early also avoids building a palette that emplace would discard.
      if (into.colour_spaces.contains(name)) continue;
      const object::Object v = spaces.get(key);
      ColourSpace cs;
      // Indexed is handled here because its base may be a name that has to be looked up in this
      // same dictionary.
      if (v.is_array() && v.array_size() > 0 &&
          (v.array_item(0).name() == "/Indexed" || v.array_item(0).name() == "/I")) {
        cs = indexed_space(v, spaces);
      } else {
        cs = parse_colour_space(v);
      }
      into.colour_spaces.emplace(name, std::move(cs));
    }
  }
  const object::Object states = resources.get("/ExtGState");
  if (states.is_dictionary()) {
    for (const auto& key : states.keys()) {
      into.plain_states.emplace(key.substr(1), plain_state(states.get(key)));
    }
  }
}

// Operators not listed here leave the state as it was. Bad operands mostly store an "unknown"
// value instead of keeping the old setting, so that a stale value is not taken for the current
// one.
void apply_paint_operator(PaintState& s, std::string_view op, const ContentOps& ops,
                          const std::vector<std::uint32_t>& operands, const PaintResources& resources) {
  const auto first = [&]() -> const Operand* {
    return operands.empty() ? nullptr : &ops.operands[operands[0]];
  };
  if (op == "w") {
    const Operand* o = first();
    // NaN stands for a width that could not be read. Equality and ordering tests against it are
    // false, so readers need std::isnan.
    s.line_width = o && o->is_number() ? o->real : std::nanf("");
  } else if (op == "d") {
    const Operand* o = first();
    // The dash phase is not looked at; a missing or non-array first operand counts as not solid.
    s.solid_dash = o && o->kind == OperandKind::Array && o->span == 0;
  } else if (op == "g" || op == "rg" || op == "k") {
    const std::size_t n = op == "g" ? 1 : op == "rg" ? 3 : 4;
    const SpaceKind k = op == "g"    ? SpaceKind::DeviceGray
                        : op == "rg" ? SpaceKind::DeviceRgb
                                     : SpaceKind::DeviceCmyk;
    set_device(s.fill_space, s.fill, s.fill_rgb, k, n, numbers(ops, operands));
  } else if (op == "G" || op == "RG" || op == "K") {
    const std::size_t n = op == "G" ? 1 : op == "RG" ? 3 : 4;
    const SpaceKind k = op == "G"    ? SpaceKind::DeviceGray
                        : op == "RG" ? SpaceKind::DeviceRgb
                                     : SpaceKind::DeviceCmyk;
    set_device(s.stroke_space, s.stroke, s.stroke_rgb, k, n, numbers(ops, operands));
  } else if (op == "cs" || op == "CS") {
    const Operand* o = first();
    ColourSpace space = unsupported();
    if (o && o->is_name()) {
      // Device names take precedence over resources of the same name.
      space = device_colour_space(o->text);
      if (space.kind == SpaceKind::Unsupported) {
        const auto it = resources.colour_spaces.find(o->text);
        if (it != resources.colour_spaces.end()) space = it->second;
      }
    }
    ColourSpace& target = op == "cs" ? s.fill_space : s.stroke_space;
    Colour& colour = op == "cs" ? s.fill : s.stroke;
    target = space;
    // valid stays false until components are set, although the RGB already holds the initial
    // colour of the space.
    colour = Colour{space, {}, false};
    (op == "cs" ? s.fill_rgb : s.stroke_rgb) = initial_colour_rgb(space);
  } else if (op == "sc" || op == "scn") {
    // A pattern name among the operands, as in "/P1 scn", clears all_numbers and so empties the
    // RGB.
    set_components(s.fill_space, s.fill, s.fill_rgb, numbers(ops, operands));
  } else if (op == "SC" || op == "SCN") {
    set_components(s.stroke_space, s.stroke, s.stroke_rgb, numbers(ops, operands));
  } else if (op == "Tr") {
    const Operand* o = first();
    if (o && o->is_number()) {
      const float v = o->real;
      // The two fields differ on odd input: 2.7 sets render_mode to 2 but leaves render_mode_byte
      // alone, which takes whole numbers from 0 to 7.
      s.render_mode = ostrel::base::saturating_cast<std::int32_t>(std::trunc(v));
      if (v == std::trunc(v) && v >= 0 && v <= 7) s.render_mode_byte = static_cast<std::uint8_t>(v);
    }
  } else if (op == "gs") {
    const Operand* o = first();
    if (o && o->is_name()) {
      const auto it = resources.plain_states.find(o->text);
      // Once false, the flag stays false through later gs operators. An unknown name counts as not
      // plain.
      s.plain_graphics_state = s.plain_graphics_state && it != resources.plain_states.end() && it->second;
    } else {
      s.plain_graphics_state = false;
    }
  }
}

// For g, rg and k, too few operands leave the flag unchanged. num does not check its index, so the
// size test must come first.
void update_fill_is_white(bool& flag, std::string_view op, const ContentOps& ops,
                          const std::vector<std::uint32_t>& operands) {
  const auto num = [&](std::size_t i) -> const Operand* {
    const Operand* o = &ops.operands[operands[i]];
    return o->is_number() ? o : nullptr;
  };
  if (op == "g") {
    if (!operands.empty() && num(0)) flag = num(0)->real > 0.95f;
  } else if (op == "rg") {
    if (operands.size() >= 3) {
      flag = true;
      // A non-number among the components makes the flag false.
      for (std::size_t i = 0; i < 3; ++i) flag = flag && num(i) && num(i)->real > 0.95f;
    }
  } else if (op == "k") {
    if (operands.size() >= 4) {
      flag = true;
      for (std::size_t i = 0; i < 4; ++i) flag = flag && num(i) && num(i)->real < 0.05f;
    }
  } else if (op == "sc" || op == "scn") {
    // The colour space is not consulted: four numbers are judged as CMYK, three as RGB, and any
    // other count gives false. Non-numbers are skipped before counting.
    std::vector<float> v;
    for (std::size_t i = 0; i < operands.size(); ++i) {
      if (num(i)) v.push_back(num(i)->real);
    }
    if (v.size() == 4) {
      flag = std::all_of(v.begin(), v.end(), [](float x) { return x < 0.05f; });
    } else if (v.size() == 3) {
      flag = std::all_of(v.begin(), v.end(), [](float x) { return x > 0.95f; });
    } else {
      flag = false;
    }
  }
}

}  // namespace pagesift::extractor
