// The heavy roads live in plugins beside libOstrelCore.so, loaded on first use:
// starting a preview then maps only the Markdown road's libraries.
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "backends.h"
#include "plugin_entry.h"

namespace ostrel::ffi {
namespace {

// The folder this library was loaded from; the plugins are never searched for
// anywhere else.
std::string own_folder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&own_folder), &info) == 0 || info.dli_fname == nullptr) return {};
  const std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

const PluginRoads* load_plugin(const char* file) {
  const std::string path = own_folder() + file;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  // Kept loaded for the life of the process: its code may be running on other
  // threads, and its libraries keep state of their own.
  auto entry = reinterpret_cast<PluginEntryFn>(dlsym(handle, kPluginEntryName));
  return entry == nullptr ? nullptr : entry();
}

const PluginRoads* plugin(std::once_flag& once, const PluginRoads*& roads, const char* file) {
  std::call_once(once, [&] { roads = load_plugin(file); });
  return roads;
}

}  // namespace

RenderImagesFn image_renderer() {
  static std::once_flag once;
  static const PluginRoads* roads = nullptr;
  const PluginRoads* loaded = plugin(once, roads, "libOstrelCoreImages.so");
  return loaded == nullptr ? nullptr : loaded->render_images;
}

ConvertFn document_converter() {
  static std::once_flag once;
  static const PluginRoads* roads = nullptr;
  const PluginRoads* loaded = plugin(once, roads, "libOstrelCoreConvert.so");
  return loaded == nullptr ? nullptr : loaded->convert;
}

}  // namespace ostrel::ffi
