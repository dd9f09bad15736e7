#pragma once
// Images are drawn on every core: one process-wide pool of threads, with
// each document's results taken in block order on the caller's thread.
#include <cstddef>
#include <functional>
#include <memory>

namespace ostrel::headless::work {

// The threads that draw one document's images, the caller's included: the
// machine's cores unless set (1 draws everything on the caller's thread).
unsigned worker_count();
// 0 restores the machine's count. For tests and benchmarks.
void set_worker_count(unsigned count);

// Runs produce(i) for every i below count, spread over the pool and the
// caller, and consume(i) on the caller's thread in index order once item i
// is produced. When consume returns false nothing more is consumed, no
// further item starts, and the call returns once the items already started
// have finished: their results are the caller's to discard. produce must
// not throw, and items must not depend on each other.
void run_in_order(size_t count, const std::function<void(size_t)>& produce,
                  const std::function<bool(size_t)>& consume);

// A task run on a pool thread beside the caller's own work, when a thread
// takes it before the object is gone; the end waits for a task that has
// started and drops one that has not.
class Background {
 public:
  explicit Background(std::function<void()> task);
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace ostrel::headless::work
