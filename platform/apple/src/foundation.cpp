#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform_apple/platform_apple.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace ostrel::platform {

namespace {

std::string errno_text(std::string_view what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

struct FileDescriptor {
  int fd = -1;
  FileDescriptor() = default;
  explicit FileDescriptor(int f) : fd(f) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

Data::Data(std::vector<uint8_t> bytes) {
  auto owned = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  bytes_ = owned->data();
  size_ = owned->size();
  owner_ = std::move(owned);
}

Data::Data(std::string_view text) : Data(std::vector<uint8_t>(text.begin(), text.end())) {}

Data Data::taking(std::string text) {
  auto owned = std::make_shared<const std::string>(std::move(text));
  const auto* bytes = reinterpret_cast<const uint8_t*>(owned->data());
  const size_t size = owned->size();
  return Data(std::move(owned), bytes, size);
}

std::string URL::lastPathComponent() const {
  std::string_view p = path_;
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  const size_t slash = p.rfind('/');
  return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

std::string URL::pathExtension() const {
  const std::string last = lastPathComponent();
  const size_t dot = last.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return last.substr(dot + 1);
}

URL URL::deletingLastPathComponent() const {
  std::string_view p = path_;
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  const size_t slash = p.rfind('/');
  if (slash == std::string_view::npos) return URL(".");
  if (slash == 0) return URL("/");
  return URL(std::string(p.substr(0, slash)));
}

URL URL::deletingPathExtension() const {
  const std::string ext = pathExtension();
  if (ext.empty()) return *this;
  const URL folder = deletingLastPathComponent();
  std::string last = lastPathComponent();
  last.resize(last.size() - ext.size() - 1);
  if (path_.find('/') == std::string::npos) return URL(last);
  return folder.appendingPathComponent(last);
}

URL URL::appendingPathComponent(std::string_view component) const {
  std::string p = path_;
  if (!p.empty() && p.back() != '/') p += '/';
  p += component;
  return URL(std::move(p));
}

URL URL::appendingPathExtension(std::string_view extension) const {
  return URL(path_ + "." + std::string(extension));
}

namespace {

const FileReadCalls kSystemReads{
    [](int fd, void* into, size_t size) -> int64_t { return ::read(fd, into, size); }};
const FileReadCalls* g_read_calls = nullptr;

}  // namespace

// Files of /proc and /sys give their size as 0 and hold bytes all the same;
// elsewhere a file of size 0 is empty.
static bool tells_no_size(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return true;
  return fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC;
}

Data readContentsOf(const URL& url, ReadingOptions options) {
  // Non-blocking, so a FIFO cannot hold the open; only regular files are
  // read at all, so a device behind a link cannot feed bytes without end.
  FileDescriptor file{::open(url.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) {
    using enum PlatformError::Reason;
    const PlatformError::Reason reason = (errno == ENOENT || errno == ENOTDIR) ? noSuchFile
                                         : errno == ENXIO                      ? notRegularFile  // a socket
                                         : (errno == EFBIG || errno == EOVERFLOW) ? tooLarge
                                                                                  : other;
    const int code = errno;
    throw PlatformError(errno_text("cannot open", url.path()), reason, code);
  }
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) throw PlatformError(errno_text("cannot stat", url.path()));
  if (S_ISDIR(st.st_mode))
    throw PlatformError("cannot read " + url.path() + ": is a directory",
                        PlatformError::Reason::notRegularFile);
  if (!S_ISREG(st.st_mode))
    throw PlatformError("cannot read " + url.path() + ": not a regular file",
                        PlatformError::Reason::notRegularFile);
  if (st.st_size > kMaxReadBytes)
    throw PlatformError("cannot read " + url.path() + ": larger than 256 MiB",
                        PlatformError::Reason::tooLarge);

  // Never mapped: a file that an editor, a sync tool or `| tee` cuts short
  // under a mapping kills the process (SIGBUS) when the cut pages are touched.
  // A copy is read instead, and a file that changed meanwhile is refused.
  (void)options;
  const FileReadCalls& calls = g_read_calls ? *g_read_calls : kSystemReads;
  const auto changed = [&] {
    return PlatformError("cannot read " + url.path() + ": the file changed while it was read",
                         PlatformError::Reason::changed);
  };
  const auto read_some = [&](uint8_t* into, size_t size) -> size_t {
    for (;;) {
      const int64_t n = calls.read(file.fd, into, size);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) throw PlatformError(errno_text("cannot read", url.path()));
    }
  };
  // A file cut short, grown or rewritten while it was read: its bytes are no
  // one version of it.
  const auto check_unchanged = [&](size_t read) {
    struct stat after {};
    if (::fstat(file.fd, &after) != 0) throw PlatformError(errno_text("cannot stat", url.path()));
    if (after.st_size != st.st_size || after.st_mtim.tv_sec != st.st_mtim.tv_sec ||
        after.st_mtim.tv_nsec != st.st_mtim.tv_nsec ||
        (st.st_size > 0 && read != static_cast<size_t>(st.st_size)))
      throw changed();
  };
  uint8_t probe[1 << 12];
  if (st.st_size == 0 && !tells_no_size(file.fd)) {
    // Empty as it stands; bytes found now were written since.
    if (read_some(probe, sizeof probe) > 0) throw changed();
    check_unchanged(0);
    return Data(std::vector<uint8_t>{});
  }
  if (st.st_size == 0) {
    // A file that tells no size (as in /proc): read to its end, never past the limit.
    std::vector<uint8_t> bytes;
    for (size_t n; (n = read_some(probe, sizeof probe)) > 0;) {
      if (bytes.size() + n > static_cast<size_t>(kMaxReadBytes))
        throw PlatformError("cannot read " + url.path() + ": larger than 256 MiB",
                            PlatformError::Reason::tooLarge);
      bytes.insert(bytes.end(), probe, probe + n);
    }
    check_unchanged(bytes.size());
    return Data(std::move(bytes));
  }
  // Straight into place, with one read more to see that the end is there.
  const size_t size = static_cast<size_t>(st.st_size);
  std::shared_ptr<uint8_t[]> storage = std::make_shared_for_overwrite<uint8_t[]>(size);
  size_t done = 0;
  while (done < size) {
    const size_t n = read_some(storage.get() + done, size - done);
    if (n == 0) break;
    done += n;
  }
  if (done == size && read_some(probe, sizeof probe) > 0) throw changed();
  check_unchanged(done);
  const uint8_t* bytes = storage.get();
  return Data(std::shared_ptr<const void>(std::move(storage), bytes), bytes, size);
}

void setFileReadCallsForTesting(const FileReadCalls* calls) { g_read_calls = calls; }

namespace {

[[noreturn]] void throw_errno(std::string_view what, const std::string& path) {
  const int code = errno;
  throw PlatformError(std::string(what) + " " + path + ": " + std::strerror(code),
                      PlatformError::Reason::other, code);
}

// 0, or the errno of the failed write.
int write_bytes(int fd, const Data& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.bytes() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

void write_all(int fd, const Data& data, const std::string& path) {
  if (const int code = write_bytes(fd, data)) {
    errno = code;
    throw_errno("cannot write", path);
  }
  if (::fsync(fd) != 0 && errno != EINVAL) throw_errno("cannot sync", path);
}

// Gives an unnamed file (O_TMPFILE) a name; fails when the name is taken.
bool link_unnamed(int fd, const std::string& to) {
  if (::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Gives the replacement the replaced file's owner, group and mode. An owner
// or group the user may not set stays the user's; a group that changed gets
// no more access than anyone else, and a changed owner no set-user-ID bit.
void keep_owner_and_mode(int fd, const struct stat& old, const std::string& path) {
  mode_t mode = old.st_mode & 07777;
  struct stat now {};
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno == EPERM)
    (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  if (::fstat(fd, &now) == 0) {
    if (now.st_gid != old.st_gid)
      mode = (mode & ~(S_IRWXG | S_ISGID)) | (mode & S_IRWXG & ((mode & S_IRWXO) << 3));
    if (now.st_uid != old.st_uid) mode &= ~S_ISUID;
  }
  if (::fchmod(fd, mode) != 0) throw_errno("cannot set the mode of", path);
}

}  // namespace

void writeWithoutOverwriting(const Data& data, const URL& url) {
  FileDescriptor file{::open(url.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
  if (file.fd < 0) throw_errno("cannot create", url.path());
  write_all(file.fd, data, url.path());
}

void writeAtomically(const Data& data, const URL& url, WriteOptions options) {
  const std::string path = url.path();
  const URL folder = url.deletingLastPathComponent();
  struct stat existing {};
  const bool replacing = options == WriteOptions::replaceExisting && ::stat(path.c_str(), &existing) == 0 &&
                         S_ISREG(existing.st_mode);
  // A file the user may not write is not replaced behind its back, even in a
  // folder the user may write.
  if (replacing && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
    throw_errno("cannot replace", path);
  // A replacement stays private until it has the replaced file's mode.
  const mode_t mode = replacing ? 0600 : 0644;
  const auto fill = [&](int fd) {
    write_all(fd, data, path);
    if (replacing) keep_owner_and_mode(fd, existing, path);
  };
  const auto temporary_name = [&] {
    return folder.appendingPathComponent(".ostrel-" + newUUIDString() + ".tmp");
  };

  // An unnamed file in the destination's folder: a run killed before the
  // link leaves nothing behind.
  FileDescriptor unnamed{::open(folder.path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode)};
  if (unnamed.fd >= 0) {
    fill(unnamed.fd);
    if (options == WriteOptions::neverReplace) {
      if (link_unnamed(unnamed.fd, path)) return;
      if (errno == EEXIST) throw_errno("cannot create", path);
    } else {
      // A link cannot replace a name: link beside it, then rename over it.
      const URL temporary = temporary_name();
      if (link_unnamed(unnamed.fd, temporary.path())) {
        if (::rename(temporary.path().c_str(), path.c_str()) == 0) return;
        const int saved = errno;
        ::unlink(temporary.path().c_str());
        errno = saved;
        throw_errno("cannot replace", path);
      }
    }
    // Linking is not allowed here (no /proc, say): fall back to a named file.
  }

  const URL temporary = temporary_name();
  // Failures name the destination: the temporary name means nothing to the user.
  FileDescriptor named{::open(temporary.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode)};
  if (named.fd < 0) throw_errno("cannot create", path);
  try {
    fill(named.fd);
    if (options == WriteOptions::neverReplace) {
      FileManager::moveItem(temporary, url);
    } else if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
      throw_errno("cannot replace", path);
    }
  } catch (const PlatformError&) {
    ::unlink(temporary.path().c_str());
    throw;
  }
}

namespace {

bool is_null_device(const struct stat& st) {
  struct stat null {};
  return S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         st.st_rdev == null.st_rdev;
}

// Terminal majors (virtual consoles and serial lines, /dev/tty and the
// console, pseudo-terminals): opening any other device could start it.
bool may_be_terminal(const struct stat& st) {
  if (!S_ISCHR(st.st_mode)) return false;
  const unsigned m = major(st.st_rdev);
  return m == 4 || m == 5 || (m >= 136 && m <= 143);
}

[[noreturn]] void refuse(int code) {
  throw PlatformError(std::strerror(code), PlatformError::Reason::other, code);
}

// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N
// names, which the process already holds.
std::optional<int> own_descriptor(std::string_view path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!path.starts_with(prefix)) continue;
    const std::string_view digits = path.substr(prefix.size());
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    int fd = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      fd = fd * 10 + (c - '0');
    }
    return fd;
  }
  return std::nullopt;
}

// Writes the file open on `fd` in place, with a second descriptor to read the
// old bytes so that a failed write can put them back.
void write_in_place(int fd, const Data& data) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) refuse(errno);
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  FileDescriptor reader{::open(proc.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)};
  struct stat reopened {};
  if (reader.fd >= 0 &&
      (::fstat(reader.fd, &reopened) != 0 || reopened.st_dev != st.st_dev || reopened.st_ino != st.st_ino)) {
    ::close(reader.fd);
    reader.fd = -1;
  }
  writeFileInPlace(fd, reader.fd, data);
}

// Whether a folder refused a new entry (or a rename over another user's file
// in a sticky folder): the file itself may still be writable.
bool folder_refused(int code) { return code == EACCES || code == EPERM || code == EROFS; }

// The folder and name that the descriptor's file has now, as the kernel
// resolved them: the folder open, and the name checked to be that same file.
struct OpenedName {
  FileDescriptor folder;
  std::string name;
};

std::optional<OpenedName> opened_name(int fd, const struct stat& st) {
  std::vector<char> buffer(4096 + 2);
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(proc.c_str(), buffer.data(), buffer.size() - 1);
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size() - 1 || buffer[0] != '/') return std::nullopt;
  const std::string path(buffer.data(), static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  OpenedName out;
  out.name = path.substr(slash + 1);
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  out.folder.fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (out.folder.fd < 0 || out.name.empty()) return std::nullopt;
  struct stat now {};
  // A file moved or unlinked since it was opened has no name to replace.
  if (::fstatat(out.folder.fd, out.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev ||
      now.st_ino != st.st_ino)
    return std::nullopt;
  return out;
}

// Gives the replacement the replaced file's extended attributes and access
// ACL (system.posix_acl_access), as writing the file itself would keep them;
// one the file system or the user cannot set is left out. File capabilities
// are not carried over: writing a file drops them too. An ACL is kept only
// with the owner and group, and one the folder gave the new file goes.
// Whether the ACL changed (and so the mode's group bits).
bool keep_extended_attributes(int from, int to, const struct stat& old) {
  constexpr std::string_view kAcl = "system.posix_acl_access";
  std::vector<char> names;
  for (;;) {
    const ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size <= 0) break;
    names.resize(static_cast<size_t>(size));
    const ssize_t got = ::flistxattr(from, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<size_t>(got));
      break;
    }
    if (errno != ERANGE) {
      names.clear();
      break;
    }
  }
  struct stat now {};
  const bool same_owner = ::fstat(to, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid;
  bool acl_kept = false;
  std::vector<char> value;
  for (size_t at = 0; at < names.size();) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    if (name.empty() || name == "security.capability" || (name == kAcl && !same_owner)) continue;
    const ssize_t size = ::fgetxattr(from, name.c_str(), nullptr, 0);
    if (size < 0) continue;
    value.resize(static_cast<size_t>(size));
    const ssize_t got = ::fgetxattr(from, name.c_str(), value.data(), value.size());
    if (got < 0) continue;
    if (::fsetxattr(to, name.c_str(), value.data(), static_cast<size_t>(got), 0) == 0 && name == kAcl)
      acl_kept = true;
  }
  if (acl_kept) return true;
  return ::fremovexattr(to, std::string(kAcl).c_str()) == 0;
}

// Replaces the regular file open on `fd` by a new file renamed over its
// name, in the folder the kernel found it in; where that folder takes no new
// file, the file is written in place.
void replace_opened(int fd, const struct stat& st, const Data& data) {
  auto opened = opened_name(fd, st);
  if (!opened) return write_in_place(fd, data);
  const int folder = opened->folder.fd;
  const std::string temporary = ".ostrel-" + newUUIDString() + ".tmp";
  // The replacement stays private until it has the replaced file's mode.
  FileDescriptor fresh{::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)};
  bool linked = false;
  const auto keep_attributes = [&](int to) {
    keep_owner_and_mode(to, st, opened->name);
    // An ACL sets the group bits: the mode again, so that its mask agrees.
    if (keep_extended_attributes(fd, to, st)) keep_owner_and_mode(to, st, opened->name);
  };
  if (fresh.fd >= 0) {
    write_all(fresh.fd, data, opened->name);
    keep_attributes(fresh.fd);
    const std::string proc = "/proc/self/fd/" + std::to_string(fresh.fd);
    linked = ::linkat(fresh.fd, "", folder, temporary.c_str(), AT_EMPTY_PATH) == 0 ||
             ::linkat(AT_FDCWD, proc.c_str(), folder, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (!linked && folder_refused(errno)) return write_in_place(fd, data);
  }
  if (!linked) {
    // No unnamed files here: a named one, removed again on failure.
    if (fresh.fd >= 0) ::close(fresh.fd);
    fresh.fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fresh.fd < 0) {
      if (folder_refused(errno)) return write_in_place(fd, data);
      refuse(errno);
    }
    try {
      write_all(fresh.fd, data, opened->name);
      keep_attributes(fresh.fd);
    } catch (const PlatformError&) {
      ::unlinkat(folder, temporary.c_str(), 0);
      throw;
    }
  }
  // The rename never follows a link swapped in at the name since it was opened.
  if (::renameat(folder, temporary.c_str(), folder, opened->name.c_str()) == 0) return;
  const int code = errno;
  ::unlinkat(folder, temporary.c_str(), 0);
  if (folder_refused(code)) return write_in_place(fd, data);
  refuse(code);
}

// A regular file or a new name. The kernel follows the path's links (and so
// applies its protections for links in shared folders); the file it opened is
// the one replaced, never a name looked up again.
void write_regular_output(const Data& data, const std::string& path) {
  for (int attempt = 0;; ++attempt) {
    FileDescriptor file{::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0 && errno == ENOENT) {
      struct stat link {};
      if (::lstat(path.c_str(), &link) != 0) {
        // A new name: an unnamed file linked in, which fails if the name was taken meanwhile.
        try {
          writeAtomically(data, URL::fileURL(path), WriteOptions::neverReplace);
          return;
        } catch (const PlatformError& e) {
          if (e.code() != EEXIST || attempt >= 3) {
            if (e.code() != 0) refuse(e.code());
            throw;
          }
          continue;
        }
      }
      // A link to a name that does not exist yet: created through the link.
      file.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0644);
    }
    if (file.fd < 0) refuse(errno);
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) refuse(errno);
    if (!S_ISREG(st.st_mode))
      throw PlatformError("not a regular file", PlatformError::Reason::notRegularFile);
    return replace_opened(file.fd, st, data);
  }
}

}  // namespace

void writeOutputFile(const Data& data, const std::string& path) {
  const auto not_regular = [] {
    return PlatformError("not a regular file", PlatformError::Reason::notRegularFile);
  };
  struct stat st {};
  // A descriptor the shell opened is written through as it was opened, so
  // `-o /dev/stdout >> notes.md` appends instead of replacing notes.md.
  if (const auto fd = own_descriptor(path); fd && ::fstat(*fd, &st) == 0) {
    if (S_ISDIR(st.st_mode))
      throw PlatformError("is a directory", PlatformError::Reason::notRegularFile, EISDIR);
    if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !is_null_device(st) && !::isatty(*fd))
      throw not_regular();
    if (const int code = write_bytes(*fd, data)) refuse(code);
    return;
  }
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode))
      throw PlatformError("is a directory", PlatformError::Reason::notRegularFile, EISDIR);
    if (!S_ISFIFO(st.st_mode) && !is_null_device(st) && !may_be_terminal(st)) throw not_regular();
    // Written in place: a pipe or a device has no folder to put a temporary
    // file in, nor anything to replace.
    FileDescriptor file{::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) refuse(errno);
    if (::fstat(file.fd, &st) != 0) refuse(errno);
    if (!S_ISFIFO(st.st_mode) && !is_null_device(st) && !::isatty(file.fd)) throw not_regular();
    if (const int code = write_bytes(file.fd, data)) refuse(code);
    return;
  }
  try {
    write_regular_output(data, path);
  } catch (const PlatformError& e) {
    // The reason alone: the caller names the file.
    if (e.code() != 0) refuse(e.code());
    throw;
  }
}

InPlaceWriteCalls InPlaceWriteCalls::system() {
  return {
      [](int fd, int64_t offset, int64_t length) { return ::fallocate(fd, 0, offset, length); },
      [](int fd, const void* bytes, size_t size, int64_t offset) -> int64_t {
        return ::pwrite(fd, bytes, size, offset);
      },
      [](int fd) { return ::fsync(fd); },
      [](int fd, int64_t length) { return ::ftruncate(fd, length); },
  };
}

namespace {

// 0, or the errno of the failed write.
int pwrite_all(const InPlaceWriteCalls& calls, int fd, const uint8_t* bytes, size_t size, int64_t offset) {
  size_t done = 0;
  while (done < size) {
    const int64_t n = calls.pwrite(fd, bytes + done, size - done, offset + static_cast<int64_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int sync_file(const InPlaceWriteCalls& calls, int fd) {
  return calls.fsync(fd) != 0 && errno != EINVAL ? errno : 0;
}

// Gives the holes before `end` their blocks, so overwriting them asks the
// file system for no space: zeros over a hole change no byte of the file.
int fill_holes(const InPlaceWriteCalls& calls, int fd, int64_t end, int64_t length) {
  static const std::vector<uint8_t> zeros(1 << 16);
  int64_t at = 0;
  while (at < end) {
    const off_t hole = ::lseek(fd, at, SEEK_HOLE);
    if (hole < 0 || hole >= end) return 0;  // no holes there, or no way to find them
    off_t data = ::lseek(fd, hole, SEEK_DATA);
    if (data < 0) data = length;
    const int64_t stop = std::min<int64_t>(data, end);
    for (int64_t from = hole; from < stop;) {
      const size_t size = static_cast<size_t>(std::min<int64_t>(stop - from, zeros.size()));
      if (const int code = pwrite_all(calls, fd, zeros.data(), size, from)) return code;
      from += static_cast<int64_t>(size);
    }
    at = stop;
  }
  return 0;
}

// 0, or the errno of the failed read; the bytes must all be there.
int pread_all(int fd, uint8_t* into, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, into + done, size - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // shorter than it was a moment ago
    done += static_cast<size_t>(n);
  }
  return 0;
}

std::atomic<int> g_deferred_signal{0};
void note_signal(int signal) { g_deferred_signal.store(signal); }

// Ctrl-C or a kill while the old bytes are overwritten would leave the file
// half old and half new: such a signal waits until the file is whole again.
// The actions are the process's, so no other thread takes the signal meanwhile.
class DeferredSignals {
 public:
  DeferredSignals() {
    struct sigaction note {};
    note.sa_handler = note_signal;
    sigemptyset(&note.sa_mask);
    note.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
      // An ignored signal stays ignored.
      installed_[i] = ::sigaction(kSignals[i], nullptr, &saved_[i]) == 0 && saved_[i].sa_handler != SIG_IGN &&
                      ::sigaction(kSignals[i], &note, nullptr) == 0;
    }
  }
  ~DeferredSignals() {
    for (size_t i = 0; i < std::size(kSignals); ++i)
      if (installed_[i]) ::sigaction(kSignals[i], &saved_[i], nullptr);
    if (const int signal = g_deferred_signal.exchange(0)) ::raise(signal);
  }
  DeferredSignals(const DeferredSignals&) = delete;
  DeferredSignals& operator=(const DeferredSignals&) = delete;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  struct sigaction saved_[std::size(kSignals)]{};
  bool installed_[std::size(kSignals)] = {};
};

}  // namespace

void writeFileInPlace(int fd, int readFd, const Data& data, const InPlaceWriteCalls& calls) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) refuse(errno);
  const int64_t old_size = st.st_size;
  const int64_t new_size = static_cast<int64_t>(data.size());
  const int64_t overlap = std::min(old_size, new_size);
  // From the first byte on, a signal waits until the file is whole again (old
  // or new): even before the old bytes are touched, the file has grown.
  const DeferredSignals deferred;
  // Until the old bytes are overwritten, cutting the file back to its old
  // length is all it takes to leave it as it was.
  const auto give_up = [&](int code) {
    (void)calls.ftruncate(fd, old_size);
    (void)sync_file(calls, fd);
    refuse(code);
  };

  // Space first: a file system that can reserve it refuses a full disk here.
  bool reserved = false;
  if (new_size > 0) {
    if (calls.fallocate(fd, 0, new_size) == 0) {
      reserved = true;
    } else if (errno != EOPNOTSUPP && errno != ENOSYS) {
      give_up(errno);
    }
  }
  // Where it cannot, writing what lies past the old end takes the space, and
  // the old bytes are still untouched when that fails.
  if (new_size > old_size)
    if (const int code = pwrite_all(calls, fd, data.bytes() + overlap, data.size() - overlap, old_size))
      give_up(code);
  if (!reserved && overlap > 0)
    if (const int code = fill_holes(calls, fd, overlap, old_size)) give_up(code);
  // A network file system may tell of a full disk only now.
  if (const int code = sync_file(calls, fd)) give_up(code);

  // The old bytes, to put back if the overwrite fails after all (a file
  // system that copies on write, a server's quota). A shorter output cuts the
  // old tail off, so that is kept too, up to the size a read may have.
  std::vector<uint8_t> old;
  if (readFd >= 0) {
    try {
      old.resize(static_cast<size_t>(old_size <= kMaxReadBytes ? old_size : overlap));
    } catch (const std::bad_alloc&) {
      give_up(ENOMEM);
    }
    if (const int code = pread_all(readFd, old.data(), old.size())) give_up(code);
  }

  int code = pwrite_all(calls, fd, data.bytes(), static_cast<size_t>(overlap), 0);
  if (!code) code = sync_file(calls, fd);
  if (!code && new_size < old_size) {
    code = calls.ftruncate(fd, new_size) != 0 ? errno : 0;
    if (!code) code = sync_file(calls, fd);
  }
  if (!code) return;
  if (!old.empty()) (void)pwrite_all(calls, fd, old.data(), old.size(), 0);
  give_up(code);
}

bool standardOutputIsFile(const std::string& path) {
  struct stat out {
  }, in{};
  return ::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) && ::stat(path.c_str(), &in) == 0 &&
         out.st_dev == in.st_dev && out.st_ino == in.st_ino;
}

bool isSameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

namespace FileManager {

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void moveItem(const URL& from, const URL& to) {
  // rename() would silently replace an existing destination.
  if (::syscall(SYS_renameat2, AT_FDCWD, from.path().c_str(), AT_FDCWD, to.path().c_str(),
                RENAME_NOREPLACE) == 0)
    return;
  if (errno != EINVAL && errno != ENOSYS) throw_errno("cannot move to", to.path());
  // File systems without the flag: a hard link fails when the name is taken.
  if (::link(from.path().c_str(), to.path().c_str()) != 0) throw_errno("cannot move to", to.path());
  ::unlink(from.path().c_str());
}

void removeItem(const URL& url) {
  if (::unlink(url.path().c_str()) != 0) throw PlatformError(errno_text("cannot remove", url.path()));
}

}  // namespace FileManager

std::string newUUIDString() {
  std::random_device device;
  uint8_t b[16];
  for (int i = 0; i < 16; i += 4) {
    const uint32_t r = device();
    std::memcpy(b + i, &r, 4);
  }
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[b[i] >> 4];
    out += kHex[b[i] & 15];
  }
  return out;
}

}  // namespace ostrel::platform
