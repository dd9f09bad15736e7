#pragma once
// Code blocks highlighted on a few threads ahead of the page writer.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform_highlight/highlight.h"
#include "render/render_tree.h"

namespace ostrel::markdown {

// One fenced block: its info text as the writer sees it and its code.
struct AheadBlock {
  std::string info;
  std::string code;
};

// A document with much code has its code blocks highlighted on a few threads
// while the page is written; the writer takes each block's markup as it
// reaches the block, waiting for it when it comes first. The markup is the
// same as highlighting each block as it comes: a block the workers did not do
// (or did from a guess that differs) is highlighted by the writer itself.
class HighlightAhead {
 public:
  static constexpr size_t kMinimumCodeBytes = 16 * 1024;
  static constexpr unsigned kMaximumThreads = 8;
  // Markup done ahead and not yet taken is held; past this much, workers wait
  // for the writer, so the page's peak memory stays what it was.
  static constexpr size_t kWaitingMarkupBytes = 1 << 20;
  // The CPU time the highlighting of one page may take in all, on every
  // thread: a page comes back in seconds whatever its code; blocks reached
  // after it is spent are written plain. Ordinary pages take a small part.
  static constexpr std::int64_t kPageBudgetNanos = 3'000'000'000;

  // Nothing ahead: the writer highlights every block.
  HighlightAhead() = default;
  // The tree's fenced blocks, in document order.
  explicit HighlightAhead(const RenderTree& tree);
  // The blocks, in document order; started only when worth it (see the .cpp).
  explicit HighlightAhead(std::vector<AheadBlock> blocks);
  ~HighlightAhead();
  HighlightAhead(const HighlightAhead&) = delete;
  HighlightAhead& operator=(const HighlightAhead&) = delete;

  // The markup of this block when it was done ahead; none when it was not or
  // its highlighting failed.
  std::optional<std::string> take(std::string_view info, std::string_view code);

  // The page's highlighting budget, for the blocks the writer does itself.
  platform::highlight::SharedBudget* budget() { return &budget_; }

 private:
  enum class JobState : unsigned char { Waiting, Done, Failed };
  struct Job {
    std::string info;
    std::string code;
    std::string html;
    JobState state = JobState::Waiting;  // under mutex_
    std::atomic<bool> claimed{false};    // by a worker or the writer
  };

  void start(std::vector<AheadBlock> blocks);
  void work();
  // Drops what a job the writer passed holds (under mutex_).
  void release(Job& job);
  static void forget_code(Job& job);

  platform::highlight::SharedBudget budget_{kPageBudgetNanos};
  std::vector<Job> jobs_;
  std::vector<size_t> order_;  // the workers' order of the jobs
  size_t pos_ = 0;             // where the writer's search for its next block starts
  std::atomic<size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable finished_;
  std::condition_variable taken_;
  size_t waiting_bytes_ = 0;  // markup done and not taken, under mutex_
  std::vector<std::thread> workers_;
};

// The fenced code blocks a quick line scan finds at the top level of the
// text, before any parse: fences at the start of a line, with plain ASCII info
// text; lines end as the parser ends them (LF, CR LF or CR). A guess, checked
// block by block against the parsed tree when the page is written.
std::vector<AheadBlock> scan_fenced_blocks(std::string_view markdown);

// The highlighting the thread's SharedParse scope began for this text from
// the scanned blocks, for the page writer; null without a scope.
std::unique_ptr<HighlightAhead> take_shared_highlighting(std::string_view markdown);

}  // namespace ostrel::markdown
