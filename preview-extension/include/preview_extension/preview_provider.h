#pragma once
// The file-preview extension: answers every preview request with one HTML page.
#include <functional>

#include "framework/ostrel_framework.h"
#include "platform_apple/platform_apple.h"

namespace ostrel {

// Reads the whole file at `fileURL` as a preview does. A failed read throws
// the error that says why: a missing file, something that is not a regular
// file, a file over the size limit (resourceLimit), a file that changed while
// it was read (cannotRead), else sandboxRead.
platform::Data readDocument(const platform::URL& fileURL);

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
