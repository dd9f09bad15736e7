// OstrelPreview: the extension process. Its entry is the extension host loop.
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "preview_extension/preview_provider.h"

int main(int argc, char** argv) {
  // Freed memory stays at the heap's top for the next preview instead of being
  // handed back and faulted in again.
  mallopt(M_TOP_PAD, 16 << 20);
  // A reply is always a page; the exit status tells whether one of them is
  // the "Preview unavailable" page.
  static std::atomic<bool> failed = false;
  const int status = ostrel::platform::NSExtensionMain(argc, argv, [] {
    auto provider = std::make_shared<ostrel::PreviewProvider>();
    provider->onFailure = [](const ostrel::OstrelError& e) {
      std::string message = e.userMessage();
      if (!e.detail().empty() && e.detail() != message) message += " (" + e.detail() + ")";
      std::fprintf(stderr, "OstrelPreview: %s\n", message.c_str());
      failed = true;
    };
    return provider;
  });
  return status == 0 && failed ? 1 : status;
}
