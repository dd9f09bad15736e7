/*
 * Checks two hand-overs between threads: a detached task that hops to the loop thread, and a
 * preview provider that answers from a detached task after its own method may have returned.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform_apple/platform_apple.h"

namespace ostrel::platform {
namespace {

TEST(Tasks, HopToMainActorRunsOnTheLoopThread) {
  const auto loop_thread = std::this_thread::get_id();
  std::atomic<bool> done{false};
  std::thread::id hop_thread, task_thread;
  startDetachedTask([&] {
    task_thread = std::this_thread::get_id();
    // Must return only after the closure has run, or `done` could be set before hop_thread. `done`
    // is set before the wake-up so that the loop finds its condition true.
    MainActor::run([&] { hop_thread = std::this_thread::get_id(); });
    done = true;
    MainActor::wakeLoop();
  });
  MainActor::runLoopUntil([&] { return done.load(); });
  EXPECT_EQ(hop_thread, loop_thread);
  EXPECT_NE(task_thread, loop_thread);
}

TEST(QuickLook, HostWaitsForTheCompletionHandler) {
  struct Provider : QLPreviewProvider {
    void providePreviewForFileRequest(const QLFilePreviewRequest& request,
                                      PreviewCompletionHandler handler) override {
      const std::string path = request.fileURL().path();
      // Copies path and handler, since the request is only a reference and the task may outlive
      // this call.
      startDetachedTask([path, handler] {
        auto reply =
            std::make_shared<QLPreviewReply>(UTType::html(), CGSize{900, 1100}, [path](QLPreviewReply& r) {
              r.stringEncoding = StringEncoding::utf8;
              return Data(std::string_view(path));
            });
        handler(reply, std::nullopt);
      });
    }
  } provider;
  PreviewResult result = requestPreview(provider, URL::fileURL("/x/y.md"));
  ASSERT_TRUE(result.reply);
  EXPECT_EQ(result.reply->data().string_view(), "/x/y.md");
  EXPECT_EQ(result.reply->stringEncoding, StringEncoding::utf8);
  EXPECT_EQ(result.reply->contentType(), UTType::html());
}

}  // namespace
}  // namespace ostrel::platform
