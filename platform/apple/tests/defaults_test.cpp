#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "platform_apple/platform_apple.h"
#include "temp_dir.h"

namespace ostrel::platform {
namespace {

// File-backed suites come first: the in-memory switch lasts for the process.
TEST(UserDefaultsFile, PersistsUnderTheConfigHome) {
  const testing::TempDir temp;
  const char* tmpl = temp.path().c_str();
  ASSERT_STRNE(tmpl, "");
  ::setenv("XDG_CONFIG_HOME", tmpl, 1);
  auto group = UserDefaults::suite("group.ostrel");
  ASSERT_TRUE(group);
  group->set("nord", "theme.override.slug");
  EXPECT_EQ(group->filePath(), std::string(tmpl) + "/ostrel/defaults/group.ostrel.json");
  EXPECT_EQ(UserDefaults::suite("group.ostrel")->string("theme.override.slug"), "nord");
  EXPECT_EQ(UserDefaults::standard().string("theme.override.slug"), std::nullopt);
  group->removeObject("theme.override.slug");
  EXPECT_EQ(group->string("theme.override.slug"), std::nullopt);

  // A damaged file reads as empty instead of failing.
  std::ofstream(group->filePath()) << "{not json";
  EXPECT_EQ(group->string("theme.override.slug"), std::nullopt);
  ::unsetenv("XDG_CONFIG_HOME");
}

TEST(UserDefaultsFile, SuiteNamesCannotLeaveTheFolder) {
  EXPECT_FALSE(UserDefaults::suite("../x"));
  EXPECT_FALSE(UserDefaults::suite("a/b"));
  EXPECT_FALSE(UserDefaults::suite(""));
  EXPECT_TRUE(UserDefaults::suite("group.com.example-app_1"));
}

TEST(UserDefaultsMemory, SuitesAreSeparate) {
  UserDefaults::useInMemoryStore();
  UserDefaults::standard().set("a", "k");
  EXPECT_EQ(UserDefaults::standard().string("k"), "a");
  EXPECT_EQ(UserDefaults::suite("g")->string("k"), std::nullopt);
  UserDefaults::useInMemoryStore();
  EXPECT_EQ(UserDefaults::standard().string("k"), std::nullopt);
}

TEST(Appearance, ProcessSettingEnvironmentAndDefault) {
  UserDefaults::useInMemoryStore();
  ::unsetenv("OSTREL_APPEARANCE");
  EXPECT_EQ(NSApplication::effectiveAppearance().name(), AppearanceName::aqua);
  UserDefaults::standard().set("Dark", "AppleInterfaceStyle");
  EXPECT_EQ(NSApplication::effectiveAppearance().name(), AppearanceName::darkAqua);
  ::setenv("OSTREL_APPEARANCE", "high-contrast-light", 1);
  EXPECT_EQ(NSApplication::effectiveAppearance().name(), AppearanceName::accessibilityHighContrastAqua);
  NSApplication::setEffectiveAppearanceForProcess("dark");
  EXPECT_EQ(NSApplication::effectiveAppearance().name(), AppearanceName::darkAqua);
  NSApplication::setEffectiveAppearanceForProcess(std::nullopt);
  ::unsetenv("OSTREL_APPEARANCE");
  NSAppearance odd("Vibrant");
  EXPECT_EQ(odd.bestMatch({AppearanceName::darkAqua, AppearanceName::aqua}), std::nullopt);
}

}  // namespace
}  // namespace ostrel::platform
