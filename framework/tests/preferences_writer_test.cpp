/*
 * Tests the stored theme choice, the mapping from appearance to tone, and the naming and writing
 * of Markdown files. Preference tests run on an in-memory store, the naming test on a set of taken
 * paths, and the writer tests on real folders, since they depend on what the file system allows.
 * The writer tests also check what is left in the folder, not just the returned URL.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/ostrel_framework.h"
#include "temp_dir.h"

namespace ostrel {
namespace {

using platform::UserDefaults;

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override { UserDefaults::useInMemoryStore(); }
  // Each call looks the suite up again, so a value set through one result must be visible through
  // the next.
  UserDefaults group() { return *UserDefaults::suite(ThemePreferences::appGroupID); }
};

// Follows one value through the migration. The preview reads the old key and leaves it in place;
// the app's load copies the value to the new key in both the group and the standard defaults and
// removes the old one. Storing no override then clears both copies, and the preview's theme
// follows the tone again.
TEST_F(PreferencesTest, LegacyKeyMigratesForTheAppOnly) {
  group().set("nord", ThemePreferences::legacyKey);
  EXPECT_EQ(ThemePreferences::loadOverrideForPreview(), "nord");
  EXPECT_EQ(group().string(ThemePreferences::legacyKey), "nord");  // the preview writes nothing
  EXPECT_EQ(ThemePreferences::loadOverrideForApp(), "nord");
  EXPECT_EQ(group().string(ThemePreferences::key), "nord");
  EXPECT_EQ(UserDefaults::standard().string(ThemePreferences::key), "nord");
  EXPECT_EQ(group().string(ThemePreferences::legacyKey), std::nullopt);
  ThemePreferences::storeOverrideForApp(std::nullopt);
  EXPECT_EQ(group().string(ThemePreferences::key), std::nullopt);
  EXPECT_EQ(UserDefaults::standard().string(ThemePreferences::key), std::nullopt);
  EXPECT_EQ(ThemePreferences::resolvedSlugForPreview(SystemTone::light), "flexoki-light");
  EXPECT_EQ(ThemePreferences::resolvedSlugForPreview(SystemTone::dark), "tokyo-night");
}

// With nothing in the group, the app still finds the value in its standard defaults, but the
// preview does not look there.
TEST_F(PreferencesTest, PreviewReadsOnlyTheGroup) {
  UserDefaults::standard().set("nord", ThemePreferences::key);
  EXPECT_EQ(ThemePreferences::loadOverrideForPreview(), std::nullopt);
  EXPECT_EQ(ThemePreferences::loadOverrideForApp(), "nord");
}

// Unknown appearance names count as light.
TEST(SystemTone, FromAppearance) {
  namespace names = platform::AppearanceName;
  EXPECT_EQ(SystemTone(platform::NSAppearance(std::string(names::accessibilityHighContrastDarkAqua))),
            SystemTone::dark);
  EXPECT_EQ(SystemTone(platform::NSAppearance(std::string(names::darkAqua))), SystemTone::dark);
  EXPECT_EQ(SystemTone(platform::NSAppearance(std::string(names::aqua))), SystemTone::light);
  EXPECT_EQ(SystemTone(platform::NSAppearance("Unknown")), SystemTone::light);
}

TEST(OutputNaming, SkipsTakenNames) {
  std::set<std::string> taken;
  // Stands in for the file system, so the order of names is tested without creating files.
  const auto exists = [&](const URL& u) { return taken.count(u.path()) > 0; };
  const URL source = URL::fileURL("/d/Report.docx");
  for (const char* expected : {"/d/Report.md", "/d/Report (converted).md", "/d/Report (converted 2).md",
                               "/d/Report (converted 3).md"}) {
    const URL got = OutputNaming::availableMarkdownURL(source, exists);
    EXPECT_EQ(got.path(), expected);
    // Taking each name as it is handed out forces the next round on to the following one; the
    // numbers start at 2.
    taken.insert(got.path());
  }
  EXPECT_EQ(OutputNaming::availableMarkdownURL(URL::fileURL("/d/notes"), exists).path(), "/d/notes.md");
  // Only the last extension is replaced, so a.b.pdf keeps its inner dot.
  EXPECT_EQ(OutputNaming::availableMarkdownURL(URL::fileURL("/d/a.b.pdf"), exists).path(), "/d/a.b.md");
}

TEST(AtomicMarkdownWriter, WritesBesideAndNeverReplaces) {
  const testing::TempDir temp;
  const std::string& dir = temp.path();
  const URL source = URL::fileURL(dir + "/Report.docx");
  // Takes the first-choice name, so the writer must move on to the next and leave this content
  // alone.
  platform::writeWithoutOverwriting(Data(std::string_view("keep")), URL::fileURL(dir + "/Report.md"));
  const URL written = AtomicMarkdownWriter::write("# converted\n", source);
  EXPECT_EQ(written.path(), dir + "/Report (converted).md");
  EXPECT_EQ(platform::readContentsOf(written).string_view(), "# converted\n");
  EXPECT_EQ(platform::readContentsOf(URL::fileURL(dir + "/Report.md")).string_view(), "keep");
  // rfind from position 0 can match only at the start, so a result of 0 would mean a leftover
  // entry with this prefix.
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    EXPECT_NE(entry.path().filename().string().rfind(".ostrel-", 0), 0u) << entry.path();
}

TEST(AtomicMarkdownWriter, WritersRacingForOneNameEachTakeTheirOwn) {
  const testing::TempDir temp;
  const URL source = URL::fileURL(temp.path() + "/Report.docx");
  constexpr int kWriters = 8;
  // Sized before the threads start: each writes only its own element, and the vector never grows
  // under them.
  std::vector<std::string> written(kWriters);
  std::vector<std::thread> threads;
  for (int i = 0; i < kWriters; ++i)
    threads.emplace_back(
        [&, i] { written[i] = AtomicMarkdownWriter::write(std::to_string(i), source).path(); });
  // The results may be read only after every thread has been joined.
  for (auto& t : threads) t.join();
  // Eight distinct paths show that no two writers shared a name, and the contents below show that
  // none overwrote another.
  EXPECT_EQ(std::set<std::string>(written.begin(), written.end()).size(), size_t{kWriters});
  for (int i = 0; i < kWriters; ++i)
    EXPECT_EQ(platform::readContentsOf(URL::fileURL(written[i])).string_view(), std::to_string(i));
}

TEST(AtomicMarkdownWriter, MissingFolderFailsWithTheSaveAsSentence) {
  try {
    AtomicMarkdownWriter::write("x", URL::fileURL("/nonexistent-ostrel-folder/a.pdf"));
    ADD_FAILURE();
  } catch (const OstrelError& e) {
    // The thrown error also carries a detail from the system, which takes no part in the
    // comparison.
    EXPECT_EQ(e, OstrelError::conversion(
                     "Ostrel could not write beside this document. Open Ostrel and use Save As instead."));
  }
}

TEST(AtomicMarkdownWriter, ReadOnlyFolderFailsCleanly) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  const testing::TempDir temp;
  const std::string& dir = temp.path();
  ::chmod(dir.c_str(), 0555);
  try {
    AtomicMarkdownWriter::write("x", URL::fileURL(dir + "/a.pdf"));
    ADD_FAILURE();
  } catch (const OstrelError& e) {
    EXPECT_EQ(e.userMessage(),
              "Ostrel could not write beside this document. Open Ostrel and use Save As instead.");
    // The system's own text for the failure is kept as detail, apart from the sentence for the
    // user.
    EXPECT_EQ(e.detail(), "Permission denied");
  }
  // Mode 0555 still allows listing, so the check that the failed write left nothing behind works
  // before the mode is restored.
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  ::chmod(dir.c_str(), 0755);
}

}  // namespace
}  // namespace ostrel
