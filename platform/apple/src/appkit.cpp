/*
 * Settles which appearance name the process reports: an override set for the process comes first,
 * then the OSTREL_APPEARANCE variable, then the stored AppleInterfaceStyle default, and last the
 * light aqua name. The override is shared state behind one mutex. Both it and the variable go
 * through the same translation from short setting words to appearance names.
 */
#include <cstdlib>
#include <mutex>

#include "platform_apple/platform_apple.h"

namespace ostrel::platform {

namespace {

std::mutex& appearance_mutex() {
  static std::mutex m;
  return m;
}
std::optional<std::string>& process_appearance() {
  static std::optional<std::string> name;
  return name;
}

// Matching is exact, and a word outside the table comes back unchanged, so a full appearance name
// passes straight through.
std::string appearance_from_setting(std::string_view value) {
  if (value == "dark" || value == "Dark") return std::string(AppearanceName::darkAqua);
  if (value == "light" || value == "Light") return std::string(AppearanceName::aqua);
  if (value == "high-contrast-dark") return std::string(AppearanceName::accessibilityHighContrastDarkAqua);
  if (value == "high-contrast-light") return std::string(AppearanceName::accessibilityHighContrastAqua);
  return std::string(value);
}

}  // namespace

std::optional<std::string> NSAppearance::bestMatch(const std::vector<std::string_view>& names) const {
  // Only an equal name counts: a high-contrast dark appearance finds nothing in a list of just
  // aqua and darkAqua.
  for (std::string_view n : names)
    if (n == name_) return std::string(n);
  return std::nullopt;
}

namespace NSApplication {

NSAppearance effectiveAppearance() {
  {
    std::lock_guard lock(appearance_mutex());
    if (process_appearance()) return NSAppearance(*process_appearance());
  }
  if (const char* env = std::getenv("OSTREL_APPEARANCE"); env && *env) {
    NSAppearance appearance(appearance_from_setting(env));
    if (!appearance.bestMatch({AppearanceName::aqua, AppearanceName::darkAqua,
                               AppearanceName::accessibilityHighContrastAqua,
                               AppearanceName::accessibilityHighContrastDarkAqua}))
      warnIgnoredSetting("unknown OSTREL_APPEARANCE \"" + std::string(env) +
                         "\"; using the light appearance");
    return appearance;
  }
  // An exact "Dark" is needed; a missing or different value falls through to light.
  if (auto style = UserDefaults::standard().string("AppleInterfaceStyle"); style && *style == "Dark")
    return NSAppearance(std::string(AppearanceName::darkAqua));
  return NSAppearance(std::string(AppearanceName::aqua));
}

void setEffectiveAppearanceForProcess(std::optional<std::string> name) {
  std::lock_guard lock(appearance_mutex());
  // nullopt skips the translation and clears the override.
  if (name) name = appearance_from_setting(*name);
  process_appearance() = std::move(name);
}

}  // namespace NSApplication

}  // namespace ostrel::platform
