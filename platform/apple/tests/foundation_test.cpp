/*
 * Checks the file layer against a real file system: splitting paths, sharing bytes, reading within
 * limits, replacing files and making UUIDs. Most tests work in a temporary folder of their own,
 * set up awkward files with plain system calls, and judge a refusal by the reason, code or text of
 * the PlatformError. Reads that meet a changing file are tested twice, once with a hook that makes
 * the change at a fixed moment and once against a real writer thread.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform_apple/platform_apple.h"
#include "temp_dir.h"

namespace ostrel::platform {
namespace {

// Only the last dot starts an extension, so "archive.tar.gz" has "gz" and keeps "archive.tar". A
// leading dot starts none, which leaves ".hidden" whole, and a bare name has "." as its folder.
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

TEST(Data, TakingAStringKeepsItsStorage) {
  // Long enough to live on the heap: a short string may be stored inside the string object, and
  // its address would then change with the move.
  std::string page(100000, 'x');
  const char* storage = page.data();
  const Data data = Data::taking(std::move(page));
  const Data copy = data;  // copies share the bytes
  EXPECT_EQ(reinterpret_cast<const char*>(data.bytes()), storage);
  EXPECT_EQ(copy.bytes(), data.bytes());
  EXPECT_EQ(data.size(), 100000u);
  EXPECT_TRUE(Data::taking(std::string()).empty());
}

// Why reading `path` fails; nothing when it is read.
std::optional<PlatformError::Reason> read_failure(const std::string& path) {
  // Only a PlatformError becomes an answer; any other exception goes on and fails the test.
  try {
    readContentsOf(URL::fileURL(path));
  } catch (const PlatformError& e) {
    return e.reason();
  }
  return std::nullopt;
}

TEST(Files, ReadMappedAndPlainGiveTheSameBytes) {
  const testing::TempDir temp;
  const std::string& dir = temp.path();
  const URL file = URL::fileURL(dir + "/x.bin");
  // The length is given because the text holds a zero byte, at which a plain C string would end
  // after 5 of the 11 bytes.
  writeWithoutOverwriting(Data(std::string_view("hello\0world", 11)), file);
  EXPECT_EQ(readContentsOf(file, ReadingOptions::mappedIfSafe).string_view(),
            std::string_view("hello\0world", 11));
  EXPECT_EQ(readContentsOf(file).size(), 11u);
  EXPECT_EQ(read_failure(dir + "/missing"), PlatformError::Reason::noSuchFile);
  // Here a path component is a file and not a folder, which counts as a missing file too.
  EXPECT_EQ(read_failure(dir + "/x.bin/below"), PlatformError::Reason::noSuchFile);
  ASSERT_EQ(::symlink("nowhere", (dir + "/dangling").c_str()), 0);
  EXPECT_EQ(read_failure(dir + "/dangling"), PlatformError::Reason::noSuchFile);
  EXPECT_EQ(read_failure(dir), PlatformError::Reason::notRegularFile);
}

TEST(Files, OnlyRegularFilesOfBoundedSizeAreRead) {
  const testing::TempDir temp;
  const std::string& dir = temp.path();
  // A FIFO with no writer would block a plain open for ever.
  ASSERT_EQ(::mkfifo((dir + "/pipe.md").c_str(), 0600), 0);
  EXPECT_EQ(read_failure(dir + "/pipe.md"), PlatformError::Reason::notRegularFile);
  // A device behind a link would feed bytes without end.
  ASSERT_EQ(::symlink("/dev/zero", (dir + "/zero.md").c_str()), 0);
  try {
    // Read with the mapping option, to show that it does not get round the check for regular
    // files.
    readContentsOf(URL::fileURL(dir + "/zero.md"), ReadingOptions::mappedIfSafe);
    ADD_FAILURE() << "a device was read";
  } catch (const PlatformError& e) {
    EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
    EXPECT_EQ(e.reason(), PlatformError::Reason::notRegularFile);
  }
  // A sparse file just over the limit is refused before any byte is read.
  const std::string huge = dir + "/huge.md";
  const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // Extending a file this way stores no data, so the test needs no disk space of that size.
  ASSERT_EQ(::ftruncate(fd, kMaxReadBytes + 1), 0);
  ::close(fd);
  EXPECT_EQ(read_failure(huge), PlatformError::Reason::tooLarge);
  // One byte less is exactly the limit, which is still accepted.
  ASSERT_EQ(::truncate(huge.c_str(), kMaxReadBytes), 0);
  EXPECT_EQ(readContentsOf(URL::fileURL(huge), ReadingOptions::mappedIfSafe).size(),
            static_cast<size_t>(kMaxReadBytes));
  ::unlink(huge.c_str());
}

// Reads whose second read(2) first changes the file as an editor, a sync tool
// or `| tee` would.
class ChangingReads {
 public:
  // The lambda keeps `this` and the hook is given the address of calls_, so the object has to stay
  // where it was built until it is destroyed.
  explicit ChangingReads(std::function<void(int fd)> change)
      : calls_{[this, change = std::move(change)](int fd, void* into, size_t size) -> int64_t {
          // Runs the change once, when the first chunk has been handed over and before the second
          // is read. The reader then holds bytes from before the change and is about to get bytes
          // from after it.
          if (++reads_ == 2) change(fd);
          return ::read(fd, into, std::min<size_t>(size, 1 << 16));  // as short as reads may be
        }} {
    setFileReadCallsForTesting(&calls_);
  }
  // Takes the hook out before calls_ is destroyed, so that no later read goes through a dead
  // object.
  ~ChangingReads() { setFileReadCallsForTesting(nullptr); }

 private:
  int reads_ = 0;
  FileReadCalls calls_;
};

TEST(Files, AFileThatChangesWhileItIsReadIsRefused) {
  const testing::TempDir temp;
  const std::string path = temp.path() + "/q.docx";
  // At 65536 bytes a read this takes five reads, so a change before the second falls well inside
  // the file.
  const std::string content(300000, 'a');  // several reads long
  const auto later_mtime = [](int fd) {
    // Leaves the access time alone and sets the modification time to one second after the epoch.
    // The time then surely differs from the one at the start of the read, however coarse the file
    // clock is.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
    ASSERT_EQ(::futimens(fd, times), 0);
  };
  const struct {
    const char* what;
    std::function<void(const std::string& path, int fd)> change;
  } cases[] = {
      {"cut short", [](const std::string& p, int) { ASSERT_EQ(::truncate(p.c_str(), 1000), 0); }},
      {"cut to nothing", [](const std::string& p, int) { ASSERT_EQ(::truncate(p.c_str(), 0), 0); }},
      {"grown", [](const std::string& p, int) { std::ofstream(p, std::ios::app) << "more"; }},
      {"rewritten at its size",
       [&](const std::string&, int fd) {
         // Changes a byte that has already been read and keeps the size, so a check of the size
         // alone would miss it.
         ASSERT_EQ(::pwrite(fd, "b", 1, 0), 1);
         later_mtime(fd);
       }},
  };
  for (const auto& c : cases) {
    // Puts the whole content back, since the case before may have cut or extended the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    // The reader's own descriptor is read-only: write through another.
    const int writer = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    {
      // The hook lasts for this block, so the read after the loop runs without it.
      const ChangingReads reads([&](int) { c.change(path, writer); });
      try {
        readContentsOf(URL::fileURL(path), ReadingOptions::mappedIfSafe);
        ADD_FAILURE() << c.what << ": read as if whole";
      } catch (const PlatformError& e) {
        EXPECT_EQ(e.reason(), PlatformError::Reason::changed) << c.what;
        EXPECT_EQ(std::string(e.what()), "cannot read " + path + ": the file changed while it was read");
      }
    }
    ::close(writer);
  }
  // Untouched, the same file reads whole.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  EXPECT_EQ(readContentsOf(URL::fileURL(path), ReadingOptions::mappedIfSafe).string_view(), content);
}

// No hook: another thread cuts the file and writes it again while it is read.
// Each read is what the file held or the error, and never a signal.
TEST(Files, ReadsRacingATruncatingWriterGiveTheWholeFileOrTheError) {
  const testing::TempDir temp;
  const std::string path = temp.path() + "/big.md";
  std::string content(8 << 20, 'x');
  // A newline every 4096 bytes gives the content a pattern, so that most misplaced bytes would not
  // pass for a head of it.
  for (size_t i = 0; i < content.size(); i += 4096) content[i] = '\n';
  std::ofstream(path, std::ios::binary) << content;
  std::atomic<bool> done{false};
  std::thread cutter([&] {
    while (!done.load()) {
      // Opening cuts the file to nothing and the write then fills it again, so a reader can meet
      // it empty, partly written or whole.
      const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
      if (fd < 0) continue;
      (void)!::write(fd, content.data(), content.size());
      ::close(fd);
    }
  });
  int whole = 0, refused = 0;
  for (int i = 0; i < 40; ++i) {
    try {
      const Data data = readContentsOf(URL::fileURL(path), ReadingOptions::mappedIfSafe);
      // Empty when read just after a cut, a head of the content while the
      // writer was still at it: what the file held at some moment. (Two
      // versions of one size within one tick of the file clock cannot be
      // told apart.)
      EXPECT_TRUE(content.starts_with(data.string_view())) << "bytes of no version, " << data.size();
      ++whole;
    } catch (const PlatformError& e) {
      // The checks in this loop must not return early: leaving the test while `cutter` is still
      // joinable would end the process.
      EXPECT_EQ(e.reason(), PlatformError::Reason::changed) << e.what();
      ++refused;
    }
  }
  // Has to come before the join, as the thread loops until it sees the flag.
  done = true;
  cutter.join();
  // How the reads divide depends on timing, so just the sum is checked.
  EXPECT_EQ(whole + refused, 40);
}

TEST(Files, AtomicWritesReplaceOnlyWhenAsked) {
  const testing::TempDir temp;
  const std::string& dir = temp.path();
  const URL a = URL::fileURL(dir + "/a.md");
  writeAtomically(Data(std::string_view("one")), a, WriteOptions::neverReplace);
  EXPECT_EQ(readContentsOf(a).string_view(), "one");
  // The refused write must also leave the old content alone, which the next line checks.
  EXPECT_THROW(writeAtomically(Data(std::string_view("two")), a, WriteOptions::neverReplace), PlatformError);
  EXPECT_EQ(readContentsOf(a).string_view(), "one");
  writeAtomically(Data(std::string_view("three")), a, WriteOptions::replaceExisting);
  EXPECT_EQ(readContentsOf(a).string_view(), "three");
  // Empty data still creates a file, of size zero.
  writeAtomically(Data(), URL::fileURL(dir + "/empty.md"), WriteOptions::neverReplace);
  EXPECT_EQ(readContentsOf(URL::fileURL(dir + "/empty.md")).size(), 0u);
  // Missing parent folders are not created; the write fails.
  EXPECT_THROW(writeAtomically(Data(std::string_view("x")), URL::fileURL(dir + "/no/such/folder.md"),
                               WriteOptions::replaceExisting),
               PlatformError);
  // Nothing but the two files: no temporary file is left after a failure.
  int entries = 0;
  for (const auto& name : {"/a.md", "/empty.md"}) entries += FileManager::fileExists(dir + name);
  EXPECT_EQ(entries, 2);
  // find prints the name of each leftover temporary file, and `test -z` succeeds only when nothing
  // was printed, so 0 means there is none.
  EXPECT_EQ(std::system(("test -z \"$(find " + dir + " -name '.ostrel-*')\"").c_str()), 0);
}

TEST(Files, AReplacedFileKeepsItsModeAndATakenNameSaysSo) {
  const testing::TempDir temp;
  const URL a = URL::fileURL(temp.path() + "/a.md");
  for (const mode_t mode : {0600, 0640, 0604, 0755}) {
    ::unlink(a.path().c_str());
    writeWithoutOverwriting(Data(std::string_view("old")), a);
    // Set with chmod because the umask does not apply to it, so the file has exactly this mode
    // before it is replaced.
    ASSERT_EQ(::chmod(a.path().c_str(), mode), 0);
    writeAtomically(Data(std::string_view("new")), a, WriteOptions::replaceExisting);
    struct stat st {};
    ASSERT_EQ(::stat(a.path().c_str(), &st), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(readContentsOf(a).string_view(), "new");
  }
  try {
    writeAtomically(Data(std::string_view("x")), a, WriteOptions::neverReplace);
    ADD_FAILURE();
  } catch (const PlatformError& e) {
    // The error carries the system's code, so a caller can tell a taken name from other failures.
    EXPECT_EQ(e.code(), EEXIST) << e.what();
  }
}

// An access ACL as the kernel stores it: version 2, then (tag, permissions, id).
std::string acl_value(std::initializer_list<std::array<uint32_t, 3>> entries) {
  // The length is spelled out because the header holds zero bytes; without it the string would
  // stop after the first byte.
  std::string out("\x02\0\0\0", 4);
  for (const auto& [tag, perm, id] : entries) {
    // The tag and the permissions are 16 bits wide in the stored form. An entry takes 2 + 2 + 4 =
    // 8 bytes, so the five entries used below make 44 bytes with the header.
    const uint16_t t = static_cast<uint16_t>(tag), p = static_cast<uint16_t>(perm);
    out.append(reinterpret_cast<const char*>(&t), 2);
    out.append(reinterpret_cast<const char*>(&p), 2);
    out.append(reinterpret_cast<const char*>(&id), 4);
  }
  return out;
}

// Gives nothing on any failure, be it a missing attribute or a value over 256 bytes. The string is
// built from the returned length, since an ACL value contains zero bytes.
std::optional<std::string> attribute(const std::string& path, const char* name) {
  char value[256];
  const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
  if (n < 0) return std::nullopt;
  return std::string(value, static_cast<size_t>(n));
}

// `-o` onto a file replaces it by a new file renamed over it; that file keeps
// what writing the old one would have kept. Skipped where the file system has
// no extended attributes or ACLs.
TEST(Files, AReplacedOutputKeepsItsExtendedAttributesAndACL) {
  const testing::TempDir temp;
  const std::string path = temp.path() + "/notes.md";
  writeWithoutOverwriting(Data(std::string_view("old")), URL::fileURL(path));
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  // The outcome is kept instead of asserted, so that each kind of attribute is checked only where
  // the file system takes it.
  const bool user_attributes = ::setxattr(path.c_str(), "user.origin", "sync", 4, 0) == 0;
  // The owner may read and write, the group read, user 4321 read and write
  // (the mask lets both through), others nothing.
  const std::string acl =
      acl_value({{0x01, 6, ~0u}, {0x02, 6, 4321}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}});
  const bool acls = ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  if (!user_attributes && !acls) GTEST_SKIP() << "no extended attributes here: " << std::strerror(errno);
  // Read again after the ACL is set, as that can change the mode: the group bits then show the
  // mask, so owner 6, mask 6 and others 0 give 0660.
  struct stat old {};
  ASSERT_EQ(::stat(path.c_str(), &old), 0);

  writeOutputFile(Data(std::string_view("new")), path);
  struct stat now {};
  ASSERT_EQ(::stat(path.c_str(), &now), 0);
  // A new inode number shows that another file took the name. What is checked below was therefore
  // carried over and did not simply stay in place.
  EXPECT_NE(now.st_ino, before.st_ino) << "replaced by a rename";
  EXPECT_EQ(readContentsOf(URL::fileURL(path)).string_view(), "new");
  EXPECT_EQ(now.st_mode & 07777, old.st_mode & 07777);
  if (user_attributes) {
    EXPECT_EQ(attribute(path, "user.origin"), "sync");
  }
  if (acls) {
    EXPECT_EQ(attribute(path, "system.posix_acl_access"), acl);
  }

  // A file without an ACL gets none, even in a folder whose default ACL
  // would give new files one.
  const std::string dir = temp.path() + "/shared";
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  const std::string plain = dir + "/plain.md";
  // Written before the folder gets its default ACL, so this file has none of its own to keep.
  writeWithoutOverwriting(Data(std::string_view("old")), URL::fileURL(plain));
  ASSERT_EQ(::chmod(plain.c_str(), 0644), 0);
  const std::string inherited =
      acl_value({{0x01, 7, ~0u}, {0x02, 7, 4321}, {0x04, 5, ~0u}, {0x10, 7, ~0u}, {0x20, 5, ~0u}});
  if (acls &&
      ::setxattr(dir.c_str(), "system.posix_acl_default", inherited.data(), inherited.size(), 0) == 0) {
    writeOutputFile(Data(std::string_view("new")), plain);
    // The replacement is a new file and could pick up the folder's default ACL, which would let
    // user 4321 in where the old file did not.
    EXPECT_EQ(attribute(plain, "system.posix_acl_access"), std::nullopt);
    struct stat st {};
    ASSERT_EQ(::stat(plain.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(readContentsOf(URL::fileURL(plain)).string_view(), "new");
  }
}

TEST(Files, AFileTheUserMayNotWriteIsNotReplaced) {
  // Permission bits do not stop root, so the refusal could not be seen.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  const testing::TempDir temp;
  const URL a = URL::fileURL(temp.path() + "/a.md");
  writeWithoutOverwriting(Data(std::string_view("old")), a);
  ASSERT_EQ(::chmod(a.path().c_str(), 0444), 0);
  try {
    // Renaming over a file needs write permission on the folder and not on the file. The read-only
    // mode therefore protects the file only if it is looked at separately.
    writeOutputFile(Data(std::string_view("new")), a.path());
    ADD_FAILURE();
  } catch (const PlatformError& e) {
    EXPECT_STREQ(e.what(), "Permission denied");
  }
  EXPECT_EQ(readContentsOf(a).string_view(), "old");
}

TEST(Files, OutputFilesByKind) {
  const testing::TempDir temp;
  const std::string& dir = temp.path();
  const auto refusal = [](const std::string& path) -> std::string {
    // An empty string stands for a write that succeeded, so the cases below can compare refusals
    // and successes alike.
    try {
      writeOutputFile(Data(std::string_view("x")), path);
      return "";
    } catch (const PlatformError& e) {
      return e.what();
    }
  };
  EXPECT_EQ(refusal(dir), "is a directory");
  EXPECT_EQ(refusal("/dev/zero"), "not a regular file");
  // The null device is accepted although it is no regular file either, so output can be thrown
  // away.
  EXPECT_EQ(refusal("/dev/null"), "");
  EXPECT_EQ(refusal(dir + "/no/such/folder.md"), "No such file or directory");
  // Through a link: its target is written and the link stays a link.
  writeWithoutOverwriting(Data(std::string_view("old")), URL::fileURL(dir + "/target.md"));
  // The target is relative, so it is resolved from the link's own folder and not from the working
  // directory.
  ASSERT_EQ(::symlink("target.md", (dir + "/link.md").c_str()), 0);
  EXPECT_EQ(refusal(dir + "/link.md"), "");
  EXPECT_EQ(readContentsOf(URL::fileURL(dir + "/target.md")).string_view(), "x");
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and report a regular file even when the
  // link is intact.
  ASSERT_EQ(::lstat((dir + "/link.md").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_TRUE(isSameFile(dir + "/link.md", dir + "/target.md"));
  // A path that does not exist is the same file as no other, and asking is not an error.
  EXPECT_FALSE(isSameFile(dir + "/link.md", dir + "/missing.md"));
}

TEST(Files, NothingIsEverOverwritten) {
  const testing::TempDir temp;
  const std::string& dir = temp.path();
  const URL a = URL::fileURL(dir + "/a.md");
  const URL b = URL::fileURL(dir + "/b.md");
  writeWithoutOverwriting(Data(std::string_view("A")), a);
  EXPECT_THROW(writeWithoutOverwriting(Data(std::string_view("A2")), a), PlatformError);
  writeWithoutOverwriting(Data(std::string_view("B")), b);
  // A move onto a taken name fails and leaves both files as they were.
  EXPECT_THROW(FileManager::moveItem(a, b), PlatformError);
  EXPECT_EQ(readContentsOf(b).string_view(), "B");
  EXPECT_EQ(readContentsOf(a).string_view(), "A");
  FileManager::removeItem(b);
  // The same move works once the name is free, so it was the existing file that stopped it before.
  FileManager::moveItem(a, b);
  EXPECT_FALSE(FileManager::fileExists(a.path()));
  EXPECT_EQ(readContentsOf(b).string_view(), "A");
}

TEST(UUID, CanonicalUpperCaseVersion4) {
  const std::string u = newUUIDString();
  // 32 hexadecimal digits and 4 hyphens.
  ASSERT_EQ(u.size(), 36u);
  EXPECT_EQ(u[8], '-');
  // The version digit opens the third group: 8 digits, a hyphen, 4 digits and a hyphen come before
  // it, which makes index 14.
  EXPECT_EQ(u[14], '4');
  for (char c : u) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << u;
  EXPECT_NE(u, newUUIDString());
}

}  // namespace
}  // namespace ostrel::platform
