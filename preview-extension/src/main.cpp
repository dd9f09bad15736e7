// OstrelPreview: the extension process. Its entry is the extension host loop.
#include <malloc.h>

#include "preview_extension/preview_provider.h"

int main(int argc, char** argv) {
  // Freed memory stays at the heap's top for the next preview instead of being
  // handed back and faulted in again.
  mallopt(M_TOP_PAD, 16 << 20);
  return ostrel::platform::NSExtensionMain(argc, argv,
                                           [] { return std::make_shared<ostrel::PreviewProvider>(); });
}
