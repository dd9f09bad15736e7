/*
 * Chooses the theme slug: a stored override if there is one, otherwise the default for the
 * system's tone. Overrides are written to the standard defaults and, when it opens, the app
 * group's suite, which is read first. Loading for the app also moves a legacy value to the current
 * key; loading for a preview only reads.
 */
#include "framework/ostrel_framework.h"

namespace ostrel {

using platform::UserDefaults;

SystemTone::SystemTone(const platform::NSAppearance& appearance) : value_(light) {
  namespace names = platform::AppearanceName;
  const auto match = appearance.bestMatch({names::darkAqua, names::accessibilityHighContrastDarkAqua,
                                           names::aqua, names::accessibilityHighContrastAqua});
  // Without a match the tone stays light, as the initialiser set it.
  if (match && (*match == names::darkAqua || *match == names::accessibilityHighContrastDarkAqua))
    value_ = dark;
}

namespace {
std::optional<UserDefaults> group() { return UserDefaults::suite(ThemePreferences::appGroupID); }
}  // namespace

std::optional<std::string> ThemePreferences::loadOverrideForApp() {
  auto g = group();
  UserDefaults standard = UserDefaults::standard();
  if (g)
    if (auto v = g->string(key)) return v;
  if (auto v = standard.string(key)) return v;
  std::optional<std::string> legacy;
  if (g) legacy = g->string(legacyKey);
  if (!legacy) legacy = standard.string(legacyKey);
  // Storing writes the current key and removes the legacy one, so later loads return earlier.
  if (legacy) storeOverrideForApp(legacy);
  return legacy;
}

void ThemePreferences::storeOverrideForApp(const std::optional<std::string>& slug) {
  auto g = group();
  UserDefaults standard = UserDefaults::standard();
  if (slug) {
    standard.set(*slug, key);
    if (g) g->set(*slug, key);
  } else {
    standard.removeObject(key);
    if (g) g->removeObject(key);
  }
  // Needed when clearing too: a legacy value left behind would return as the override at the next
  // load.
  standard.removeObject(legacyKey);
  if (g) g->removeObject(legacyKey);
}

std::optional<std::string> ThemePreferences::loadOverrideForPreview() {
  auto g = group();
  if (!g) return std::nullopt;
  if (auto v = g->string(key)) return v;
  // Finds an override that the app has not moved to the current key yet.
  return g->string(legacyKey);
}

std::string ThemePreferences::resolvedSlugForPreview(SystemTone tone) {
  if (auto v = loadOverrideForPreview()) return *v;
  return tone.defaultSlug();
}

std::string ThemePreferences::resolvedSlugForPreview() {
  return resolvedSlugForPreview(SystemTone(platform::NSApplication::effectiveAppearance()));
}

}  // namespace ostrel
