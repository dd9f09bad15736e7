// OstrelPreview: the extension process. Its entry is the extension host loop.
#include "preview_extension/preview_provider.h"

int main(int argc, char** argv) {
  return ostrel::platform::NSExtensionMain(argc, argv,
                                           [] { return std::make_shared<ostrel::PreviewProvider>(); });
}
