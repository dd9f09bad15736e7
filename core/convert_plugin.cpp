// libOstrelCoreConvert.so: the document converter.
#include "plugin_entry.h"

// The null first field is render_images: this plugin carries only the convert road.
extern "C" __attribute__((visibility("default"))) const ostrel::ffi::PluginRoads* ostrel_core_plugin_roads() {
  static const ostrel::ffi::PluginRoads roads{nullptr, &ostrel::ffi::convert_direct};
  return &roads;
}
