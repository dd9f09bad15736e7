#pragma once
// The file-preview extension: answers every preview request with one HTML page.
#include <functional>

#include "framework/ostrel_framework.h"
#include "platform_apple/platform_apple.h"

namespace ostrel {

class PreviewProvider : public platform::QLPreviewProvider {
 public:
  PreviewProvider() : QLPreviewProvider() {}
  void providePreviewForFileRequest(const platform::QLFilePreviewRequest& request,
                                    platform::PreviewCompletionHandler handler) override;

  // Called, before the reply, with the error whenever the answer is the
  // error page (the ostrel command reports it). Set before a request.
  std::function<void(const OstrelError&)> onFailure;
};

}  // namespace ostrel
