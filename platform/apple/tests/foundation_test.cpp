#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform_apple/platform_apple.h"

namespace ostrel::platform {
namespace {

std::string make_temp_dir() {
  char tmpl[] = "/tmp/ostrel-platform-XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  return dir ? dir : "/tmp";
}

TEST(URL, PathComponentsAndExtensions) {
  struct Case {
    std::string path, last, ext, folder, without_ext;
  } cases[] = {
      {"/a/Report.DOCX", "Report.DOCX", "DOCX", "/a", "/a/Report"},
      {"/a/archive.tar.gz", "archive.tar.gz", "gz", "/a", "/a/archive.tar"},
      {"/a/README", "README", "", "/a", "/a/README"},
      {"/a/.hidden", ".hidden", "", "/a", "/a/.hidden"},
      {"notes.md", "notes.md", "md", ".", "notes"},
  };
  for (const auto& c : cases) {
    const URL url = URL::fileURL(c.path);
    EXPECT_EQ(url.lastPathComponent(), c.last) << c.path;
    EXPECT_EQ(url.pathExtension(), c.ext) << c.path;
    EXPECT_EQ(url.deletingLastPathComponent().path(), c.folder) << c.path;
    EXPECT_EQ(url.deletingPathExtension().path(), c.without_ext) << c.path;
  }
  EXPECT_EQ(URL::fileURL("/a").appendingPathComponent("b (converted)").appendingPathExtension("md").path(),
            "/a/b (converted).md");
}

TEST(Files, ReadMappedAndPlainGiveTheSameBytes) {
  const std::string dir = make_temp_dir();
  const URL file = URL::fileURL(dir + "/x.bin");
  writeWithoutOverwriting(Data(std::string_view("hello\0world", 11)), file);
  EXPECT_EQ(readContentsOf(file, ReadingOptions::mappedIfSafe).string_view(),
            std::string_view("hello\0world", 11));
  EXPECT_EQ(readContentsOf(file).size(), 11u);
  EXPECT_THROW(readContentsOf(URL::fileURL(dir + "/missing")), PlatformError);
  EXPECT_THROW(readContentsOf(URL::fileURL(dir)), PlatformError);
}

TEST(Files, NothingIsEverOverwritten) {
  const std::string dir = make_temp_dir();
  const URL a = URL::fileURL(dir + "/a.md");
  const URL b = URL::fileURL(dir + "/b.md");
  writeWithoutOverwriting(Data(std::string_view("A")), a);
  EXPECT_THROW(writeWithoutOverwriting(Data(std::string_view("A2")), a), PlatformError);
  writeWithoutOverwriting(Data(std::string_view("B")), b);
  EXPECT_THROW(FileManager::moveItem(a, b), PlatformError);
  EXPECT_EQ(readContentsOf(b).string_view(), "B");
  EXPECT_EQ(readContentsOf(a).string_view(), "A");
  FileManager::removeItem(b);
  FileManager::moveItem(a, b);
  EXPECT_FALSE(FileManager::fileExists(a.path()));
  EXPECT_EQ(readContentsOf(b).string_view(), "A");
}

TEST(UUID, CanonicalUpperCaseVersion4) {
  const std::string u = newUUIDString();
  ASSERT_EQ(u.size(), 36u);
  EXPECT_EQ(u[8], '-');
  EXPECT_EQ(u[14], '4');
  for (char c : u) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << u;
  EXPECT_NE(u, newUUIDString());
}

}  // namespace
}  // namespace ostrel::platform
