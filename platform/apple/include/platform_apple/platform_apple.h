#pragma once
// Small Linux stand-ins for the macOS services that the framework and the
// preview extension are written against. Only what those callers use exists.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::platform {

// ---- Foundation: bytes ------------------------------------------------------

// An immutable byte value; its storage lives as long as the last copy.
class Data {
 public:
  Data() = default;
  explicit Data(std::vector<uint8_t> bytes);
  explicit Data(std::string_view text);
  // Keeps the string itself as the storage (a page many megabytes long is
  // not copied once more).
  static Data taking(std::string text);
  Data(std::shared_ptr<const void> owner, const uint8_t* bytes, size_t size)
      : owner_(std::move(owner)), bytes_(bytes), size_(size) {}

  const uint8_t* bytes() const { return bytes_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::span<const uint8_t> span() const { return {bytes_, size_}; }
  std::string_view string_view() const { return {reinterpret_cast<const char*>(bytes_), size_}; }
  friend bool operator==(const Data& a, const Data& b) { return a.string_view() == b.string_view(); }

 private:
  std::shared_ptr<const void> owner_;
  const uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
};

// An error of the platform layer (file reads and writes, moves).
class PlatformError : public std::runtime_error {
 public:
  // Why a read failed, where the caller may tell the user.
  enum class Reason { other, noSuchFile, notRegularFile, tooLarge, changed };
  explicit PlatformError(const std::string& what, Reason reason = Reason::other, int code = 0)
      : std::runtime_error(what), reason_(reason), code_(code) {}
  Reason reason() const { return reason_; }
  // The system's error number behind a failed call (EEXIST, EACCES, ...); 0
  // when there is none.
  int code() const { return code_; }

 private:
  Reason reason_;
  int code_;
};

// ---- Foundation: file URLs --------------------------------------------------

class URL {
 public:
  static URL fileURL(std::string path) { return URL(std::move(path)); }
  const std::string& path() const { return path_; }
  std::string lastPathComponent() const;
  // Text after the last dot of the last component; empty when there is none.
  std::string pathExtension() const;
  URL deletingLastPathComponent() const;
  URL deletingPathExtension() const;
  URL appendingPathComponent(std::string_view component) const;
  URL appendingPathExtension(std::string_view extension) const;
  friend bool operator==(const URL&, const URL&) = default;

 private:
  explicit URL(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

enum class ReadingOptions : unsigned { none = 0, mappedIfSafe = 1 };

// The largest file readContentsOf reads.
inline constexpr int64_t kMaxReadBytes = int64_t{256} << 20;
// Whole-file read of a regular file of at most kMaxReadBytes into memory;
// anything else (a FIFO, a device, a directory) is refused. No file is ever
// safe to map here: one cut short under the mapping would kill the process.
// A file whose size or modification time changed while it was read, or that
// gave fewer or more bytes than its size, is refused (Reason::changed).
// Throws PlatformError.
Data readContentsOf(const URL& url, ReadingOptions options = ReadingOptions::none);
// The read(2) of readContentsOf, so that tests can change the file between
// two reads. Set it only while no other thread reads; nullptr restores it.
struct FileReadCalls {
  std::function<int64_t(int fd, void* into, size_t size)> read;
};
void setFileReadCallsForTesting(const FileReadCalls* calls);
// Writes the bytes to a new file; fails when the file already exists.
void writeWithoutOverwriting(const Data& data, const URL& url);

enum class WriteOptions { neverReplace, replaceExisting };
// Writes the whole file or nothing: the bytes go to a temporary file in the
// same folder (unnamed where the file system allows), which then takes the
// name. With neverReplace an existing name is an error (code EEXIST). An
// existing file is replaced only where the user may write it, and keeps its
// permission bits, and its owner and group where the user may set them.
// Throws PlatformError.
void writeAtomically(const Data& data, const URL& url, WriteOptions options);

// Writes a command's output file. The kernel opens the path (following its
// links, with its protections for links in shared folders), and the file it
// opened is replaced atomically, keeping its mode, extended attributes and
// access ACL (and owner and group where allowed); where its folder takes no new file, that file is written in
// place, whole or not at all (writeFileInPlace). A new name is created
// atomically; a pipe, a terminal or the null device is written in place;
// anything else is refused. Throws PlatformError whose text is the reason
// alone ("Permission denied").
void writeOutputFile(const Data& data, const std::string& path);
// Whether both paths name one existing file (through links, hard or symbolic).
bool isSameFile(const std::string& a, const std::string& b);
// Whether standard output is the regular file at `path` (`>> notes.md`,
// `1<> notes.md`): writing there would change that file.
bool standardOutputIsFile(const std::string& path);

// The system calls of an in-place write, so that tests can make any of them
// fail. Each returns what the system call does and sets errno.
struct InPlaceWriteCalls {
  std::function<int(int fd, int64_t offset, int64_t length)> fallocate;
  std::function<int64_t(int fd, const void* bytes, size_t size, int64_t offset)> pwrite;
  std::function<int(int fd)> fsync;
  std::function<int(int fd, int64_t length)> ftruncate;
  static InPlaceWriteCalls system();
};
// Writes the regular file open on `fd` in place with the whole of `data`, or
// leaves it byte for byte as it was and throws PlatformError (the reason
// alone): what lies past the old end is written and synced first, and the old
// bytes, read through `readFd` (-1 when the file cannot be read), are put
// back when the overwrite fails. SIGINT, SIGTERM, SIGHUP and SIGQUIT wait
// from before the first byte until the file is whole again.
void writeFileInPlace(int fd, int readFd, const Data& data,
                      const InPlaceWriteCalls& calls = InPlaceWriteCalls::system());

namespace FileManager {
bool fileExists(const std::string& path);
// Moves a file; fails (and touches nothing) when the destination exists.
void moveItem(const URL& from, const URL& to);
void removeItem(const URL& url);
}  // namespace FileManager

// A random (version 4) UUID in its canonical upper-case text form.
std::string newUUIDString();

// ---- Foundation: user defaults ---------------------------------------------

// A defaults suite: text values under keys. The standard suite and named
// suites are JSON files under $XDG_CONFIG_HOME/ostrel/defaults/ (or
// ~/.config/...); tests switch the whole process to in-memory suites.
class UserDefaults {
 public:
  static UserDefaults standard();
  // Nothing when the suite cannot be used (an unusable name).
  static std::optional<UserDefaults> suite(std::string_view name);

  std::optional<std::string> string(std::string_view key) const;
  void set(std::string_view value, std::string_view key);
  void removeObject(std::string_view key);

  // The file that holds this suite (empty for in-memory suites).
  std::string filePath() const;

  // Every suite lives in memory from now on (and starts empty): for tests and
  // for runs that must not touch the files.
  static void useInMemoryStore();

 private:
  explicit UserDefaults(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

// A setting that was read but cannot be used (a defaults file that is not
// JSON, an unknown appearance name) is told once per process, by default on
// standard error as "PROGRAM: warning: TEXT"; the caller falls back as before.
void warnIgnoredSetting(const std::string& text);
// Takes the warnings instead of standard error (nullptr: standard error
// again), and forgets which were told. For tests.
void setIgnoredSettingHandler(std::function<void(const std::string&)> handler);

// ---- AppKit: appearance -----------------------------------------------------

namespace AppearanceName {
inline constexpr std::string_view aqua = "NSAppearanceNameAqua";
inline constexpr std::string_view darkAqua = "NSAppearanceNameDarkAqua";
inline constexpr std::string_view accessibilityHighContrastAqua =
    "NSAppearanceNameAccessibilityHighContrastAqua";
inline constexpr std::string_view accessibilityHighContrastDarkAqua =
    "NSAppearanceNameAccessibilityHighContrastDarkAqua";
}  // namespace AppearanceName

class NSAppearance {
 public:
  explicit NSAppearance(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  // The first of `names` that this appearance matches, or nothing.
  std::optional<std::string> bestMatch(const std::vector<std::string_view>& names) const;

 private:
  std::string name_;
};

namespace NSApplication {
// The desktop's appearance: the one set for this process, else the
// OSTREL_APPEARANCE environment variable ("dark", "light", "high-contrast-dark",
// "high-contrast-light" or an appearance name), else the standard defaults'
// "AppleInterfaceStyle" ("Dark" means dark), else aqua.
NSAppearance effectiveAppearance();
void setEffectiveAppearanceForProcess(std::optional<std::string> name);
}  // namespace NSApplication

// ---- task executors ----------------------------------------------------------

// The main thread's executor: work hopped to the main actor runs on the
// thread that runs the main loop.
namespace MainActor {
// Runs `work` on the main loop and waits for it. When called on the main loop
// thread itself, runs it at once.
void run(const std::function<void()>& work);
// Serves hopped work on the calling thread until `done` answers true; `done`
// is asked again whenever wakeLoop() is called or work arrives, so whatever
// makes it true must call wakeLoop(). `done` must not hop to the main actor.
void runLoopUntil(const std::function<bool()>& done);
void wakeLoop();
}  // namespace MainActor

// An unstructured task on the shared concurrent executor.
void startDetachedTask(std::function<void()> work);

// ---- Quick Look ---------------------------------------------------------------

struct CGSize {
  double width = 0;
  double height = 0;
};

enum class StringEncoding { unspecified, utf8 };

struct UTType {
  std::string identifier;
  static UTType html() { return {"public.html"}; }
  friend bool operator==(const UTType&, const UTType&) = default;
};

class QLFilePreviewRequest {
 public:
  explicit QLFilePreviewRequest(URL fileURL) : fileURL_(std::move(fileURL)) {}
  const URL& fileURL() const { return fileURL_; }

 private:
  URL fileURL_;
};

class QLPreviewReply {
 public:
  using DataProducer = std::function<Data(QLPreviewReply&)>;
  QLPreviewReply(UTType contentType, CGSize contentSize, DataProducer createDataUsing)
      : contentType_(std::move(contentType)),
        contentSize_(contentSize),
        producer_(std::move(createDataUsing)) {}

  const UTType& contentType() const { return contentType_; }
  CGSize contentSize() const { return contentSize_; }
  StringEncoding stringEncoding = StringEncoding::unspecified;
  // Calls the data closure (what the Quick Look host does to show the reply).
  Data data();

 private:
  UTType contentType_;
  CGSize contentSize_;
  DataProducer producer_;
};

// The error a completion handler may receive (the host never shows it).
struct NSError {
  std::string description;
};

using PreviewCompletionHandler = std::function<void(std::shared_ptr<QLPreviewReply>, std::optional<NSError>)>;

class QLPreviewProvider : public std::enable_shared_from_this<QLPreviewProvider> {
 public:
  QLPreviewProvider() = default;
  virtual ~QLPreviewProvider() = default;
  virtual void providePreviewForFileRequest(const QLFilePreviewRequest& request,
                                            PreviewCompletionHandler handler) = 0;
};

struct PreviewResult {
  std::shared_ptr<QLPreviewReply> reply;
  std::optional<NSError> error;
};

// What the Quick Look host does for one file: sends the request to the
// provider and serves the main loop on this thread until the completion
// handler has been called.
PreviewResult requestPreview(QLPreviewProvider& provider, const URL& fileURL);

// The extension entry: creates the principal class and serves one preview
// request per file argument, writing each reply's data to standard output
// (or to the file after "-o"). Returns the process exit status: 0, 1 when a
// request got no reply, 2 for a usage error; "--help" prints the usage.
using PrincipalClassFactory = std::function<std::shared_ptr<QLPreviewProvider>()>;
int NSExtensionMain(int argc, char** argv, const PrincipalClassFactory& principalClass);

}  // namespace ostrel::platform
