/*
 * Keeps string settings by suite, each suite a JSON object in its own file under the configuration
 * folder, or a map in memory once that mode is switched on. Reads and changes go through
 * with_values, which holds one mutex across load, change and save, so threads of this process
 * cannot lose each other's updates. Files and entries that cannot be used count as absent and are
 * reported through a warning channel that tells the same text once until a new handler is set.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "platform_apple/platform_apple.h"

namespace ostrel::platform {

namespace {

constexpr std::string_view kStandardSuite = "standard";

struct Store {
  std::mutex mutex;
  bool in_memory = false;
  // Outer key is the suite name, inner key the setting; used only while in_memory is true.
  std::map<std::string, std::map<std::string, std::string>, std::less<>> memory;
};

Store& store() {
  static Store s;
  return s;
}

std::string defaults_dir() {
  std::string base;
  // A relative XDG_CONFIG_HOME is passed over and HOME is tried, so the folder does not depend on
  // the working directory.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    base = "/tmp";
  }
  return base + "/ostrel/defaults";
}

// Suite names become file names: refuse anything that could leave the folder.
bool usable_suite_name(std::string_view name) {
  if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string suite_file(const std::string& name) { return defaults_dir() + "/" + name + ".json"; }

// "line 2, column 7" of the byte at `offset` (counted from 1).
std::string position_of(std::string_view text, size_t offset) {
  size_t line = 1, column = 0;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(std::max<size_t>(column, 1));
}

std::map<std::string, std::string> load_file(const std::string& path) {
  std::map<std::string, std::string> values;
  // Read like any other file: a FIFO or device here must not block or flood.
  Data bytes;
  // No file yet is the usual case; answered without raising and catching.
  struct stat info {};
  // Only ENOENT ends here silently; other stat failures go on to the read, which reports them.
  if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return values;
  // A file that cannot be used reads as empty, and the user is told.
  const auto ignored = [&](const std::string& why) {
    warnIgnoredSetting("ignoring " + path + ": " + why + "; using the default settings");
    // Still empty, since each use of this lambda comes before the loop that fills the map.
    return values;
  };
  try {
    bytes = readContentsOf(URL::fileURL(path));
  } catch (const PlatformError& e) {
    if (e.code() != 0) return ignored(std::strerror(e.code()));
    return ignored(e.reason() == PlatformError::Reason::notRegularFile ? "not a regular file" : e.what());
  }
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(bytes.string_view());
  } catch (const nlohmann::json::parse_error& e) {
    return ignored("not valid JSON (" + position_of(bytes.string_view(), e.byte) + ")");
  }
  if (!json.is_object()) return ignored("not a JSON object");
  for (const auto& [key, value] : json.items()) {
    if (value.is_string()) {
      values[key] = value.get<std::string>();
    } else {
      warnIgnoredSetting("ignoring \"" + key + "\" in " + path + ": its value is not a string");
    }
  }
  return values;
}

// Creates each leading folder in turn: "/a/b" makes "/a", then "/a/b". The mkdir results are not
// checked, because folders that already exist fail with EEXIST.
void make_dirs(const std::string& dir) {
  std::string partial;
  for (size_t i = 0; i <= dir.size(); ++i) {
    if (i == dir.size() || (dir[i] == '/' && i > 0)) {
      partial = dir.substr(0, i);
      ::mkdir(partial.c_str(), 0700);
    }
  }
}

void save_file(const std::string& path, const std::map<std::string, std::string>& values) {
  // Starts as an object so that an empty map is saved as {} and not null, which load_file would
  // refuse. The dump replaces invalid UTF-8 instead of throwing.
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [key, value] : values) json[key] = value;
  make_dirs(defaults_dir());
  // Whole or nothing, so a reader never sees half a file.
  const std::string text = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  try {
    writeAtomically(Data(std::string_view(text)), URL::fileURL(path), WriteOptions::replaceExisting);
  } catch (const PlatformError&) {
  }
}

template <class F>
auto with_values(const std::string& name, bool write, F&& f) {
  // `f` runs with the mutex held, so it must not call back into UserDefaults. It must also return
  // a value, because the file path stores its result before saving.
  Store& s = store();
  std::lock_guard lock(s.mutex);
  // Here `f` edits the stored map itself, so `write` plays no part; a suite seen for the first
  // time starts empty.
  if (s.in_memory) return f(s.memory[name]);
  auto values = load_file(suite_file(name));
  auto result = f(values);
  if (write) save_file(suite_file(name), values);
  return result;
}

struct Warnings {
  std::mutex mutex;
  std::set<std::string, std::less<>> told;
  std::function<void(const std::string&)> handler;
};

Warnings& warnings() {
  static Warnings w;
  return w;
}

}  // namespace

void warnIgnoredSetting(const std::string& text) {
  Warnings& w = warnings();
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard lock(w.mutex);
    // A repeated text stops here.
    if (!w.told.insert(text).second) return;
    // Copied under the lock but called after it is released, so a handler may itself warn or
    // install another handler without deadlock.
    handler = w.handler;
  }
  if (handler) {
    handler(text);
  } else {
    std::fprintf(stderr, "%s: warning: %s\n", program_invocation_short_name, text.c_str());
  }
}

void setIgnoredSettingHandler(std::function<void(const std::string&)> handler) {
  Warnings& w = warnings();
  std::lock_guard lock(w.mutex);
  w.handler = std::move(handler);
  // Lets a new handler hear warnings that were already told before it was set.
  w.told.clear();
}

UserDefaults UserDefaults::standard() { return UserDefaults(std::string(kStandardSuite)); }

std::optional<UserDefaults> UserDefaults::suite(std::string_view name) {
  // The standard suite's own name is refused, so a named suite cannot share its file.
  if (!usable_suite_name(name) || name == kStandardSuite) return std::nullopt;
  return UserDefaults(std::string(name));
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
  return with_values(name_, false, [&](auto& values) -> std::optional<std::string> {
    auto it = values.find(std::string(key));
    if (it == values.end()) return std::nullopt;
    // Returned as a copy, since the map is either local to with_values or guarded by its lock.
    return it->second;
  });
}

void UserDefaults::set(std::string_view value, std::string_view key) {
  with_values(name_, true, [&](auto& values) {
    values[std::string(key)] = std::string(value);
    return 0;
  });
}

void UserDefaults::removeObject(std::string_view key) {
  with_values(name_, true, [&](auto& values) {
    values.erase(std::string(key));
    return 0;
  });
}

std::string UserDefaults::filePath() const {
  std::lock_guard lock(store().mutex);
  // Empty in memory mode, where no file backs the suite.
  return store().in_memory ? std::string() : suite_file(name_);
}

void UserDefaults::useInMemoryStore() {
  std::lock_guard lock(store().mutex);
  store().in_memory = true;
  // Each call starts from empty suites, even when the mode was already on; files on disk are left
  // alone.
  store().memory.clear();
}

}  // namespace ostrel::platform
