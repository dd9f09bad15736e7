// libOstrelCoreImages.so: the diagram and math image renderer.
#include "plugin_entry.h"

extern "C" __attribute__((visibility("default"))) const ostrel::ffi::PluginRoads* ostrel_core_plugin_roads() {
  static const ostrel::ffi::PluginRoads roads{&ostrel::ffi::render_images_direct, nullptr};
  return &roads;
}
