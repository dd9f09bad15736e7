#pragma once
// What a plugin of the core hands back: the roads it carries (the others null).
// Core and plugins are built together, so the C++ types may cross.
#include "backends.h"

namespace ostrel::ffi {

struct PluginRoads {
  RenderImagesFn render_images = nullptr;
  ConvertFn convert = nullptr;
};

using PluginEntryFn = const PluginRoads* (*)();
inline constexpr const char* kPluginEntryName = "ostrel_core_plugin_roads";

}  // namespace ostrel::ffi
