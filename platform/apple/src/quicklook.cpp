#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform_apple/platform_apple.h"

namespace ostrel::platform {

Data QLPreviewReply::data() { return producer_ ? producer_(*this) : Data(); }

PreviewResult requestPreview(QLPreviewProvider& provider, const URL& fileURL) {
  struct Shared {
    std::mutex mutex;
    bool done = false;
    PreviewResult result;
  };
  auto shared = std::make_shared<Shared>();
  provider.providePreviewForFileRequest(
      QLFilePreviewRequest(fileURL),
      [shared](std::shared_ptr<QLPreviewReply> reply, std::optional<NSError> error) {
        {
          std::lock_guard lock(shared->mutex);
          shared->result = {std::move(reply), std::move(error)};
          shared->done = true;
        }
        MainActor::wakeLoop();
      });
  MainActor::runLoopUntil([&] {
    std::lock_guard lock(shared->mutex);
    return shared->done;
  });
  return shared->result;
}

int NSExtensionMain(int argc, char** argv, const PrincipalClassFactory& principalClass) {
  std::vector<std::string> files;
  std::string out_path;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      out_path = argv[++i];
    } else {
      files.emplace_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: %s FILE... [-o OUT]\n", argc > 0 ? argv[0] : "OstrelPreview");
    return 2;
  }
  auto provider = principalClass();
  FILE* out = stdout;
  if (!out_path.empty()) {
    out = std::fopen(out_path.c_str(), "wb");
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", out_path.c_str());
      return 1;
    }
  }
  int status = 0;
  for (const auto& file : files) {
    PreviewResult result = requestPreview(*provider, URL::fileURL(file));
    if (!result.reply) {
      std::fprintf(stderr, "no preview for %s\n", file.c_str());
      status = 1;
      continue;
    }
    const Data data = result.reply->data();
    std::fwrite(data.bytes(), 1, data.size(), out);
  }
  if (out != stdout) std::fclose(out);
  return status;
}

}  // namespace ostrel::platform
