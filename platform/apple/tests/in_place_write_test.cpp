/*
 * Checks that an in-place write leaves a file with all of its old text or all of its new text when
 * a system call fails, a signal arrives or the disk is full. Injected wraps the real system calls
 * and fails a chosen one; the tests hand its hooks to writeFileInPlace and raise the number of the
 * failing call until a run no longer reaches it. The signal tests write in a forked child and
 * judge its exit status and the file from the parent. The last test calls writeOutputFile on a
 * real, full ext2 file system, and is skipped where none can be mounted.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform_apple/platform_apple.h"
#include "temp_dir.h"

namespace ostrel::platform {
namespace {

// The step 7 shares no factor with 26, so texts of two different seeds below 26 differ everywhere
// but at the newlines: seed 1 starts with 'b', seed 5 with 'f'. A mix of old and new is thus
// noticed even when both have the same length.
std::string text_of(size_t size, char seed) {
  std::string s(size, ' ');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + seed) % 26);
  for (size_t i = 79; i < size; i += 80) s[i] = '\n';
  return s;
}

std::string contents(const std::string& path) {
  return std::string(readContentsOf(URL::fileURL(path)).string_view());
}

// The system calls, with the n-th call of one kind failing with `code`.
struct Injected {
  enum Kind { none, fallocate, pwrite, fsync, ftruncate } kind = none;
  int nth = 0, code = 0;
  bool reserve = true;  // false: the file system has no fallocate
  int calls = 0;
  bool failed = false;

  // Counts only calls of the chosen kind and fails just one: with pwrite and nth 2, the first goes
  // through, the second fails and later ones go through again, so a rollback can work.
  bool fails(Kind k) {
    if (k != kind || failed || ++calls != nth) return false;
    failed = true;
    errno = code;
    return true;
  }
  // The lambdas hold `this`, so the Injected must outlive the calls made from it.
  InPlaceWriteCalls hooks() {
    const InPlaceWriteCalls real = InPlaceWriteCalls::system();
    return {
        [this, real](int fd, int64_t offset, int64_t length) {
          if (fails(fallocate)) return -1;
          if (!reserve) {
            errno = EOPNOTSUPP;
            return -1;
          }
          return real.fallocate(fd, offset, length);
        },
        [this, real](int fd, const void* bytes, size_t size, int64_t offset) -> int64_t {
          // A full disk often takes part of a write before it refuses.
          if (kind == pwrite && !failed && calls + 1 == nth && size > 100) {
            // Counts by hand what fails() would count, because half the bytes must land before the
            // error: a request for 1000 bytes writes 500 and returns -1, so the caller cannot tell
            // how much of the range changed. Requests of 100 bytes or fewer fail below with
            // nothing written.
            ++calls;
            failed = true;
            const int64_t n = real.pwrite(fd, bytes, size / 2, offset);
            errno = code;
            return n > 0 ? -1 : n;
          }
          if (fails(pwrite)) return -1;
          return real.pwrite(fd, bytes, size, offset);
        },
        [this, real](int fd) { return fails(fsync) ? -1 : real.fsync(fd); },
        [this, real](int fd, int64_t length) { return fails(ftruncate) ? -1 : real.ftruncate(fd, length); },
    };
  }
};

// A child that is to be ended by `signal`: the run may have inherited it
// ignored (nohup, a background job) or blocked, which the write rightly keeps.
void take_default_action(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Writes `replacement` over `old` in place with the n-th call of a kind failing;
// whether a failure was injected (the write then threw and changed nothing).
bool write_failing(const std::string& path, const std::string& old, const std::string& replacement,
                   Injected injected, const std::string& what) {
  const int fd = ::open(path.c_str(), O_RDWR);
  const int reader = ::open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  bool threw = false;
  try {
    // The hooks point at this function's own copy of injected, so `failed` is read from that copy
    // below and the caller's object does not change.
    writeFileInPlace(fd, reader, Data(std::string_view(replacement)), injected.hooks());
  } catch (const PlatformError& e) {
    threw = true;
    // The injected error must be the one reported, whatever system calls follow to undo the write.
    EXPECT_EQ(e.code(), injected.code) << what;
  }
  ::close(fd);
  ::close(reader);
  // A failure that only the rollback met is no failure of the write.
  EXPECT_EQ(threw, injected.failed) << what;
  if (threw) {
    EXPECT_TRUE(contents(path) == old) << what << ": the old file changed";
  }
  return threw;
}

TEST(InPlaceWrite, EveryFailingCallLeavesTheOldFileAsItWas) {
  const testing::TempDir temp;
  const std::string path = temp.path() + "/old.md";
  struct Case {
    const char* name;
    size_t old_size, new_size;
    bool sparse;  // the old file has a hole in the part that is overwritten
  } cases[] = {
      {"a longer output", 34000, 65536, false},
      {"a shorter output", 65536, 34000, false},
      {"an output of the same length", 3000, 3000, false},
      {"over an empty file", 0, 500, false},
      {"an empty output", 500, 0, false},
      {"over a file with a hole", 40000, 50000, true},
  };
  const struct {
    Injected::Kind kind;
    int code;
    const char* call;
  } failures[] = {
      {Injected::fallocate, ENOSPC, "fallocate"},
      {Injected::pwrite, ENOSPC, "pwrite"},
      {Injected::fsync, EIO, "fsync"},
      {Injected::ftruncate, EIO, "ftruncate"},
  };
  for (const auto& c : cases) {
    std::string old = text_of(c.old_size, 1);
    if (c.sparse) old.replace(4096, 16384, std::string(16384, '\0'));
    const std::string replacement = text_of(c.new_size, 5);
    for (const bool reserve : {false, true}) {
      for (const auto& [kind, code, call] : failures) {
        // The number of calls is not assumed: nth grows until the write makes fewer calls of this
        // kind, and that run must succeed. With three pwrites, rounds 1 to 3 fail and round 4 ends
        // the loop with the new text in place.
        for (int nth = 1;; ++nth) {
          const std::string what = std::string(c.name) + (reserve ? "" : ", no fallocate") + ", " + call +
                                   " number " + std::to_string(nth) + " fails";
          ::unlink(path.c_str());
          {
            // There is no O_TRUNC, so the unlink above is what clears the last round: a file of
            // 65536 bytes would otherwise keep its tail behind 34000 rewritten ones, and a hole
            // would stay filled.
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
            ASSERT_GE(fd, 0);
            if (c.sparse) {
              ASSERT_EQ(::pwrite(fd, old.data(), 4096, 0), 4096);
              // Skipping bytes 4096 to 20479 makes the hole, which reads as the zeros put into
              // `old` above.
              ASSERT_EQ(::pwrite(fd, old.data() + 20480, old.size() - 20480, 20480),
                        static_cast<ssize_t>(old.size() - 20480));
            } else {
              ASSERT_EQ(::write(fd, old.data(), old.size()), static_cast<ssize_t>(old.size()));
            }
            ::close(fd);
          }
          Injected injected;
          injected.kind = kind;
          injected.nth = nth;
          injected.code = code;
          injected.reserve = reserve;
          if (!write_failing(path, old, replacement, injected, what)) {
            EXPECT_TRUE(contents(path) == replacement) << what << ": not written";
            break;
          }
          ASSERT_LT(nth, 100) << what;
        }
      }
    }
  }
}

// With a write-only descriptor and -1 as the reader, the old bytes cannot be fetched for a
// rollback. The new text is therefore longer than the old, so that the first pwrite and first
// fsync fall before the overwrite.
TEST(InPlaceWrite, AFileThatCannotBeReadIsStillSafeUntilItsOldBytesAreOverwritten) {
  const testing::TempDir temp;
  const std::string path = temp.path() + "/old.md";
  const std::string old = text_of(34000, 1), replacement = text_of(65536, 5);
  // The write past the old end, and its sync, come before any old byte is touched.
  for (const auto kind : {Injected::pwrite, Injected::fsync}) {
    writeAtomically(Data(std::string_view(old)), URL::fileURL(path), WriteOptions::replaceExisting);
    const int fd = ::open(path.c_str(), O_WRONLY);
    Injected injected;
    injected.kind = kind;
    injected.nth = 1;
    injected.code = ENOSPC;
    injected.reserve = false;
    EXPECT_THROW(writeFileInPlace(fd, -1, Data(std::string_view(replacement)), injected.hooks()),
                 PlatformError);
    ::close(fd);
    EXPECT_TRUE(contents(path) == old) << kind;
  }
}

// Two things must hold: the child died of SIGTERM, so the signal was not lost, and the file is
// entirely new, so the signal was held back until the write was done.
TEST(InPlaceWrite, ASignalDuringTheOverwriteWaitsForTheWholeFile) {
  const testing::TempDir temp;
  const std::string path = temp.path() + "/old.md";
  const std::string old = text_of(34000, 1), replacement = text_of(65536, 5);
  writeAtomically(Data(std::string_view(old)), URL::fileURL(path), WriteOptions::replaceExisting);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    take_default_action(SIGTERM);
    InPlaceWriteCalls calls = InPlaceWriteCalls::system();
    const auto real = calls.pwrite;
    // Killed halfway through overwriting the old bytes.
    calls.pwrite = [real](int fd, const void* bytes, size_t size, int64_t offset) -> int64_t {
      // Only a request starting at offset 0 is halved. The short count makes the rest come as
      // another call at a higher offset, which passes straight through and raises no second
      // signal.
      if (offset != 0 || size < 2) return real(fd, bytes, size, offset);
      const int64_t n = real(fd, bytes, size / 2, offset);
      ::raise(SIGTERM);
      return n;
    };
    const int fd = ::open(path.c_str(), O_RDWR);
    const int reader = ::open(path.c_str(), O_RDONLY);
    // No exception may leave the child's branch, and _exit ends it here: unwinding would run
    // TempDir's destructor and delete the folder the parent is about to read. Status 0 tells the
    // parent that the signal did not kill the child.
    try {
      writeFileInPlace(fd, reader, Data(std::string_view(replacement)), calls);
    } catch (...) {
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(contents(path) == replacement) << "the file is half old, half new";
}

// Every signal that stops a run, at every call of the write (and halfway
// through every pwrite), with the call going through or failing: the file is
// the old one or the new one, whole, and the signal still ends the process.
TEST(InPlaceWrite, EverySignalAtEveryStepLeavesAWholeFile) {
  const testing::TempDir temp;
  const std::string path = temp.path() + "/old.md";
  const struct {
    const char* name;
    size_t old_size, new_size;
  } cases[] = {
      {"a longer output", 34000, 65536},
      {"a shorter output", 65536, 34000},
      {"an output of the same length", 3000, 3000},
  };
  const Injected::Kind kinds[] = {Injected::fallocate, Injected::pwrite, Injected::fsync,
                                  Injected::ftruncate};
  for (const auto& c : cases) {
    const std::string old = text_of(c.old_size, 1), replacement = text_of(c.new_size, 5);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      for (const bool reserve : {false, true}) {
        for (const bool fail : {false, true}) {
          for (const Injected::Kind kind : kinds) {
            for (int nth = 1;; ++nth) {
              const std::string what = std::string(c.name) + ", signal " + std::to_string(signal) +
                                       (reserve ? "" : ", no fallocate") + ", call kind " +
                                       std::to_string(kind) + " number " + std::to_string(nth) +
                                       (fail ? " fails" : "");
              writeAtomically(Data(std::string_view(old)), URL::fileURL(path), WriteOptions::replaceExisting);
              const pid_t child = ::fork();
              ASSERT_GE(child, 0);
              if (child == 0) {
                // SIGQUIT dumps core by default, and this test raises it many times.
                const struct rlimit no_core {
                  0, 0
                };
                ::setrlimit(RLIMIT_CORE, &no_core);
                take_default_action(signal);
                Injected injected;
                injected.reserve = reserve;
                if (fail) {
                  injected.kind = kind;
                  injected.nth = nth;
                  injected.code = EIO;
                }
                InPlaceWriteCalls calls = injected.hooks();
                int seen = 0;
                // Counts apart from Injected::calls, which stands still when nothing is to fail.
                // The wrappers below copy this lambda, but it holds references, so they share one
                // `seen`.
                const auto at = [&](Injected::Kind k) {
                  if (k == kind && ++seen == nth) ::raise(signal);
                };
                // The capture copies the injected hook before the assignment replaces it, so
                // `inner` is not the wrapper itself.
                calls.fallocate = [at, inner = calls.fallocate](int fd, int64_t offset, int64_t length) {
                  at(Injected::fallocate);
                  return inner(fd, offset, length);
                };
                calls.pwrite = [at, inner = calls.pwrite](int fd, const void* bytes, size_t size,
                                                          int64_t offset) -> int64_t {
                  // Half of one byte is none, and writing zero bytes would make no progress.
                  // Through halving, a single request for 65536 bytes takes 17 calls if the caller
                  // keeps sending the rest, which gives the signal 17 places to strike.
                  if (size < 2) {
                    at(Injected::pwrite);
                    return inner(fd, bytes, size, offset);
                  }
                  // Halfway: the rest follows in the next call.
                  const int64_t n = inner(fd, bytes, size / 2, offset);
                  at(Injected::pwrite);
                  return n;
                };
                calls.fsync = [at, inner = calls.fsync](int fd) {
                  at(Injected::fsync);
                  return inner(fd);
                };
                calls.ftruncate = [at, inner = calls.ftruncate](int fd, int64_t length) {
                  at(Injected::ftruncate);
                  return inner(fd, length);
                };
                const int fd = ::open(path.c_str(), O_RDWR);
                const int reader = ::open(path.c_str(), O_RDONLY);
                try {
                  writeFileInPlace(fd, reader, Data(std::string_view(replacement)), calls);
                } catch (...) {
                }
                ::_exit(seen >= nth ? 3 : 0);  // 3: the signal did not end the run
              }
              int status = 0;
              ASSERT_EQ(::waitpid(child, &status, 0), child);
              const std::string now = contents(path);
              EXPECT_TRUE(now == old || now == replacement)
                  << what << ": a file of " << now.size() << " bytes, neither old nor new";
              // Status 0 means fewer than nth calls of this kind, so no signal was raised and
              // every call has had its turn. Status 3 means that the child outlived the signal,
              // which fails the test.
              if (WIFEXITED(status)) {
                EXPECT_EQ(WEXITSTATUS(status), 0) << what;
                break;  // fewer calls of this kind than nth
              }
              EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << what << ": " << status;
              ASSERT_LT(nth, 100) << what;
            }
          }
        }
      }
    }
  }
}

// A small ext2 file system (no fallocate) on a loop device, full to the last block.
class FullExt2 {
 public:
  // Each early return leaves a reason in why_not_ and mounted_ false, so why_not() must be found
  // empty before the mount is used.
  explicit FullExt2(const std::string& dir) : image_(dir + "/ext2.img"), mount_(dir + "/mnt") {
    if (::geteuid() != 0) {
      why_not_ = "mounting needs root";
      return;
    }
    // The tools live in sbin, which a test's PATH may lack.
    ::setenv("PATH",
             (std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin") + ":/usr/sbin:/sbin")
                 .c_str(),
             1);
    if (std::system("command -v mkfs.ext2 >/dev/null 2>&1") != 0) {
      why_not_ = "mkfs.ext2 is not installed";
      return;
    }
    ::mkdir(mount_.c_str(), 0755);
    // 1 MiB in blocks of 1024 bytes gives 1024 blocks, less what the file system keeps for itself.
    // mkfs needs -F because the image is a plain file, not a block device.
    if (std::system(("truncate -s 1M " + image_ + " && mkfs.ext2 -q -F -b 1024 " + image_ +
                     " >/dev/null 2>&1 && mount -o loop " + image_ + " " + mount_ + " 2>/dev/null")
                        .c_str()) != 0) {
      why_not_ = "cannot mount a loop device here";
      return;
    }
    mounted_ = true;
  }
  ~FullExt2() {
    if (mounted_) (void)std::system(("umount " + mount_).c_str());
  }
  const std::string& why_not() const { return why_not_; }
  const std::string& mount() const { return mount_; }

  // Files of 1 KiB blocks until not one more block is free; the number made.
  int fill() {
    // One file can stop growing while a block is still free: past its 12 direct blocks, ext2 may
    // need a pointer block besides the data block. A new file can take that last block, so the
    // loop runs until a file gets none. That one is deleted and not counted, which leaves fill0 up
    // to made - 1.
    const std::string block(1024, 'f');
    int made = 0;
    for (;; ++made) {
      const std::string name = mount_ + "/fill" + std::to_string(made);
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT, 0644);
      if (fd < 0) break;
      int blocks = 0;
      while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) ++blocks;
      ::close(fd);
      if (blocks == 0) {
        ::unlink(name.c_str());
        break;
      }
    }
    return made;
  }

 private:
  std::string image_, mount_, why_not_;
  bool mounted_ = false;
};

// A folder that takes no new entry, even from root.
bool set_immutable(const std::string& dir, bool on) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  // Setting replaces the whole set of flags, so the present ones are read first and only the
  // immutable bit changes. If the read fails, nothing is set.
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

TEST(InPlaceWrite, AFullDiskWithoutFallocateKeepsTheOldFile) {
  const testing::TempDir temp;
  // Declared after temp and so destroyed before it: the image is unmounted before TempDir removes
  // the folder around it.
  FullExt2 fs(temp.path());
  if (!fs.why_not().empty()) GTEST_SKIP() << fs.why_not();
  const std::string dir = fs.mount() + "/locked";
  const std::string path = dir + "/old.md";
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  const std::string old = text_of(34000, 1);
  writeWithoutOverwriting(Data(std::string_view(old)), URL::fileURL(path));
  const int filled = fs.fill();
  ASSERT_GT(filled, 0);
  // Must follow the creation of old.md. From here on no temporary file can be made beside it and
  // renamed over it, while its own contents can still be written.
  ASSERT_TRUE(set_immutable(dir, true));

  const auto write = [&](const std::string& text) -> std::string {
    try {
      writeOutputFile(Data(std::string_view(text)), path);
      return "";
    } catch (const PlatformError& e) {
      return e.what();
    }
  };
  // The old text fills 34 blocks of 1 KiB and this one needs 64, with none free.
  EXPECT_EQ(write(text_of(65536, 5)), "No space left on device");
  EXPECT_TRUE(contents(path) == old) << "the old file changed";
  // A shorter output needs no new block.
  const std::string shorter = text_of(20000, 3);
  // 20000 bytes fit into 20 of the 34 data blocks that the file already has.
  EXPECT_EQ(write(shorter), "");
  EXPECT_TRUE(contents(path) == shorter);
  // With room again, the longer one is written in place.
  for (int i = 0; i < filled; ++i) ::unlink((fs.mount() + "/fill" + std::to_string(i)).c_str());
  // Shrinking gave back only 14 data blocks and 44 more are needed, so the fill files had to go
  // first.
  const std::string longer = text_of(65536, 5);
  EXPECT_EQ(write(longer), "");
  EXPECT_TRUE(contents(path) == longer);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 65536);
  EXPECT_TRUE(set_immutable(dir, false));
}

}  // namespace
}  // namespace ostrel::platform
