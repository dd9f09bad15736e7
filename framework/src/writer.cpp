/*
 * Chooses a free .md name beside the source document and writes the Markdown there without
 * replacing a file. The check for a name and the write are separate steps, so the check is only a
 * hint: the no-replace write decides, and a lost race leads to a new choice.
 */
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "framework/ostrel_framework.h"

namespace ostrel {

URL OutputNaming::availableMarkdownURL(const URL& source, const std::function<bool(const URL&)>& exists) {
  const URL folder = source.deletingLastPathComponent();
  const std::string base = source.deletingPathExtension().lastPathComponent();
  const auto candidate = [&](const std::string& name) {
    return folder.appendingPathComponent(name).appendingPathExtension("md");
  };
  if (URL c = candidate(base); !exists(c)) return c;
  if (URL c = candidate(base + " (converted)"); !exists(c)) return c;
  for (int64_t n = 2;; ++n) {
    if (URL c = candidate(base + " (converted " + std::to_string(n) + ")"); !exists(c)) return c;
    // Stops before ++n could overflow, which is undefined for a signed integer.
    if (n == std::numeric_limits<int64_t>::max()) std::abort();  // every name taken: cannot go on
  }
}

URL AtomicMarkdownWriter::write(std::string_view markdown, const URL& source) {
  const Data bytes(markdown);
  for (;;) {
    const URL destination = OutputNaming::availableMarkdownURL(
        source, [](const URL& u) { return platform::FileManager::fileExists(u.path()); });
    try {
      platform::writeAtomically(bytes, destination, platform::WriteOptions::neverReplace);
      return destination;
    } catch (const platform::PlatformError& e) {
      // Another writer took the name since it was chosen: the next free one.
      if (e.code() == EEXIST) continue;
      // A code of 0 has no system message, so the exception's own text becomes the detail.
      throw OstrelError::cannotWriteBeside().withDetail(e.code() != 0 ? std::strerror(e.code()) : e.what());
    }
  }
}

}  // namespace ostrel
