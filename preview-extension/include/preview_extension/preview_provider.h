#pragma once
// The file-preview extension: answers every preview request with one HTML page.
#include "platform_apple/platform_apple.h"

namespace ostrel {

class PreviewProvider : public platform::QLPreviewProvider {
 public:
  PreviewProvider() : QLPreviewProvider() {}
  void providePreviewForFileRequest(const platform::QLFilePreviewRequest& request,
                                    platform::PreviewCompletionHandler handler) override;
};

}  // namespace ostrel
