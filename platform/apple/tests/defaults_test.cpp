/*
 * Checks where UserDefaults keeps settings, what it tells when a settings file is unusable, and
 * how NSApplication chooses an appearance. The file-backed tests point XDG_CONFIG_HOME at a fresh
 * temporary folder, so they never touch the user's own settings. Warnings are caught by
 * warnings_during, which puts a handler in place for the length of one call. The later tests start
 * from an emptied in-memory store.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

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
  // A second object for the same suite sees the value, so it is stored under the suite's name and
  // not in the `group` object. The standard defaults, asked next, do not see it.
  EXPECT_EQ(UserDefaults::suite("group.ostrel")->string("theme.override.slug"), "nord");
  EXPECT_EQ(UserDefaults::standard().string("theme.override.slug"), std::nullopt);
  group->removeObject("theme.override.slug");
  EXPECT_EQ(group->string("theme.override.slug"), std::nullopt);

  // A damaged file reads as empty instead of failing.
  std::ofstream(group->filePath()) << "{not json";
  EXPECT_EQ(group->string("theme.override.slug"), std::nullopt);
  ::unsetenv("XDG_CONFIG_HOME");
}

// The warnings told while `f` runs.
template <class F>
std::vector<std::string> warnings_during(F&& f) {
  std::vector<std::string> told;
  setIgnoredSettingHandler([&](const std::string& text) { told.push_back(text); });
  f();
  // The handler refers to the local `told`, so it has to be gone before this function returns.
  setIgnoredSettingHandler(nullptr);
  return told;
}

TEST(UserDefaultsFile, WhatCannotBeUsedIsToldOnce) {
  const testing::TempDir temp;
  ::setenv("XDG_CONFIG_HOME", temp.path().c_str(), 1);
  auto group = UserDefaults::suite("group.ostrel");
  ASSERT_TRUE(group);
  group->set("nord", "theme.override.slug");
  const std::string file = group->filePath();
  struct Case {
    const char* text;
    std::string warning;  // empty: none
  } cases[] = {
      {R"({"theme.override.slug": "nord"})", ""},
      {"{\"theme.override.slug\": \"nord\",\n  }",
       "ignoring " + file + ": not valid JSON (line 2, column 3)"},
      {"", "ignoring " + file + ": not valid JSON (line 1, column 1)"},
      {R"(["nord"])", "ignoring " + file + ": not a JSON object"},
      {R"({"theme.override.slug": 7, "other": "x"})",
       "ignoring \"theme.override.slug\" in " + file + ": its value is not a string"},
  };
  for (const auto& c : cases) {
    // Truncating matters, as a shorter case would otherwise leave the tail of a longer one behind.
    std::ofstream(file, std::ios::trunc) << c.text;
    std::optional<std::string> read;
    const auto told = warnings_during([&] {
      read = group->string("theme.override.slug");
      (void)group->string("theme.slug");  // read again: told once
    });
    if (c.warning.empty()) {
      EXPECT_TRUE(told.empty()) << c.text;
      EXPECT_EQ(read, "nord");
      continue;
    }
    ASSERT_EQ(told.size(), 1u) << c.text;
    // Just the start is compared, so a warning may go on with more text, such as what is used
    // instead.
    EXPECT_TRUE(told[0].starts_with(c.warning)) << told[0];
    EXPECT_EQ(read, std::nullopt) << c.text;
  }
  // Not a file that can be read.
  ::unlink(file.c_str());
  // A folder under the settings file's name exists but cannot be read as a file. The file had to
  // be unlinked first, or mkdir would fail.
  ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
  const auto told = warnings_during([&] { EXPECT_EQ(group->string("theme.override.slug"), std::nullopt); });
  EXPECT_EQ(told, std::vector<std::string>{"ignoring " + file +
                                           ": not a regular file; using the default settings"});
  ::rmdir(file.c_str());
  EXPECT_TRUE(warnings_during([&] { (void)group->string("theme.override.slug"); }).empty())
      << "no file: no word";
  ::unsetenv("XDG_CONFIG_HOME");
}

TEST(UserDefaultsFile, SuiteNamesCannotLeaveTheFolder) {
  EXPECT_FALSE(UserDefaults::suite("../x"));
  EXPECT_FALSE(UserDefaults::suite("a/b"));
  EXPECT_FALSE(UserDefaults::suite(""));
  // Dots, hyphens, underscores and digits are fine in a name; the refused ones above hold a slash
  // or are empty.
  EXPECT_TRUE(UserDefaults::suite("group.com.example-app_1"));
}

TEST(UserDefaultsMemory, SuitesAreSeparate) {
  UserDefaults::useInMemoryStore();
  UserDefaults::standard().set("a", "k");
  EXPECT_EQ(UserDefaults::standard().string("k"), "a");
  EXPECT_EQ(UserDefaults::suite("g")->string("k"), std::nullopt);
  // Switching again empties the store, which lets the next test begin without values left by this
  // one.
  UserDefaults::useInMemoryStore();
  EXPECT_EQ(UserDefaults::standard().string("k"), std::nullopt);
}

// Climbs the order of precedence one step at a time: the default, the stored setting, the
// environment variable, then the process override. Each step leaves the lower ones in place, so
// the result shows which one wins.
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
  // Takes the override away; with it in place the environment values below would not decide the
  // result.
  NSApplication::setEffectiveAppearanceForProcess(std::nullopt);
  // An unknown name reads as light, and is told.
  for (const char* value : {"dark", "NSAppearanceNameDarkAqua", "drak"}) {
    ::setenv("OSTREL_APPEARANCE", value, 1);
    const auto told = warnings_during([] { (void)NSApplication::effectiveAppearance(); });
    if (std::string_view(value) != "drak") {
      EXPECT_TRUE(told.empty()) << value;
      continue;
    }
    // The stored "Dark" is still set here, so finding no dark match shows that a misspelt name
    // does not fall back to the stored setting.
    EXPECT_EQ(NSApplication::effectiveAppearance().bestMatch(
                  {AppearanceName::darkAqua, AppearanceName::accessibilityHighContrastDarkAqua}),
              std::nullopt);
    EXPECT_EQ(told,
              std::vector<std::string>{"unknown OSTREL_APPEARANCE \"drak\"; using the light appearance"});
  }
  ::unsetenv("OSTREL_APPEARANCE");
  // A name outside the known ones matches no candidate, not even plain aqua.
  NSAppearance odd("Vibrant");
  EXPECT_EQ(odd.bestMatch({AppearanceName::darkAqua, AppearanceName::aqua}), std::nullopt);
}

}  // namespace
}  // namespace ostrel::platform
