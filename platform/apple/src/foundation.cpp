#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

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
    throw PlatformError(errno_text("cannot open", url.path()), reason);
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

  const size_t size = static_cast<size_t>(st.st_size);
  if (options == ReadingOptions::mappedIfSafe && size > 0) {
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.fd, 0);
    if (map != MAP_FAILED) {
      std::shared_ptr<const void> owner(map, [size](const void* m) { ::munmap(const_cast<void*>(m), size); });
      return Data(std::move(owner), static_cast<const uint8_t*>(map), size);
    }
  }
  // The file may grow while it is read: never past the limit.
  std::vector<uint8_t> bytes;
  bytes.reserve(size);
  uint8_t buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw PlatformError(errno_text("cannot read", url.path()));
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxReadBytes))
      throw PlatformError("cannot read " + url.path() + ": larger than 256 MiB",
                          PlatformError::Reason::tooLarge);
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return Data(std::move(bytes));
}

void writeWithoutOverwriting(const Data& data, const URL& url) {
  FileDescriptor file{::open(url.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
  if (file.fd < 0) throw PlatformError(errno_text("cannot create", url.path()));
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(file.fd, data.bytes() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw PlatformError(errno_text("cannot write", url.path()));
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(file.fd) != 0) throw PlatformError(errno_text("cannot sync", url.path()));
}

namespace {

void write_all(int fd, const Data& data, const std::string& path) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.bytes() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw PlatformError(errno_text("cannot write", path));
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 && errno != EINVAL) throw PlatformError(errno_text("cannot sync", path));
}

// Gives an unnamed file (O_TMPFILE) a name; fails when the name is taken.
bool link_unnamed(int fd, const std::string& to) {
  if (::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

void writeAtomically(const Data& data, const URL& url, WriteOptions options) {
  const std::string path = url.path();
  const URL folder = url.deletingLastPathComponent();
  const auto temporary_name = [&] {
    return folder.appendingPathComponent(".ostrel-" + newUUIDString() + ".tmp");
  };

  // An unnamed file in the destination's folder: a run killed before the
  // link leaves nothing behind.
  FileDescriptor unnamed{::open(folder.path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644)};
  if (unnamed.fd >= 0) {
    write_all(unnamed.fd, data, path);
    if (options == WriteOptions::neverReplace) {
      if (link_unnamed(unnamed.fd, path)) return;
      if (errno == EEXIST) throw PlatformError(errno_text("cannot create", path));
    } else {
      // A link cannot replace a name: link beside it, then rename over it.
      const URL temporary = temporary_name();
      if (link_unnamed(unnamed.fd, temporary.path())) {
        if (::rename(temporary.path().c_str(), path.c_str()) == 0) return;
        const int saved = errno;
        ::unlink(temporary.path().c_str());
        errno = saved;
        throw PlatformError(errno_text("cannot replace", path));
      }
    }
    // Linking is not allowed here (no /proc, say): fall back to a named file.
  }

  const URL temporary = temporary_name();
  try {
    writeWithoutOverwriting(data, temporary);
    if (options == WriteOptions::neverReplace) {
      FileManager::moveItem(temporary, url);
    } else if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
      throw PlatformError(errno_text("cannot replace", path));
    }
  } catch (const PlatformError&) {
    ::unlink(temporary.path().c_str());
    throw;
  }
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
  if (errno != EINVAL && errno != ENOSYS) throw PlatformError(errno_text("cannot move to", to.path()));
  // File systems without the flag: a hard link fails when the name is taken.
  if (::link(from.path().c_str(), to.path().c_str()) != 0)
    throw PlatformError(errno_text("cannot move to", to.path()));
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
