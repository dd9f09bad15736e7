#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform_apple/platform_apple.h"

namespace ostrel::platform {

namespace {

// Work hopped to the main actor, served by whichever thread runs the loop.
struct MainQueue {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> work;
  std::thread::id loop_thread;
  bool loop_running = false;
};

MainQueue& main_queue() {
  static MainQueue q;
  return q;
}

// The shared concurrent executor: threads are started as work arrives and no
// thread is idle, up to a fixed number, so a process that runs one task pays
// for one thread.
class Pool {
 public:
  Pool() {
    limit_ = std::thread::hardware_concurrency();
    if (limit_ == 0) limit_ = 2;
    if (limit_ > 8) limit_ = 8;
  }
  void post(std::function<void()> work) {
    {
      std::lock_guard lock(mutex_);
      work_.push_back(std::move(work));
      if (idle_ < work_.size() && threads_.size() < limit_) {
        try {
          threads_.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
          // The threads already running take the work; with none, it waits.
          if (threads_.empty()) throw;
        }
      }
    }
    wake_.notify_one();
  }

 private:
  void serve() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        ++idle_;
        wake_.wait(lock, [&] { return !work_.empty(); });
        --idle_;
        job = std::move(work_.front());
        work_.pop_front();
      }
      job();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> work_;
  std::size_t idle_ = 0;  // threads waiting for work
  unsigned limit_ = 2;
  std::vector<std::thread> threads_;  // serve the process until it exits
};

Pool& pool() {
  // Never destroyed: pool threads may still be parked when the process exits.
  static Pool* p = new Pool();
  return *p;
}

}  // namespace

namespace MainActor {

void run(const std::function<void()>& work) {
  MainQueue& q = main_queue();
  std::promise<void> done;
  {
    std::lock_guard lock(q.mutex);
    if (q.loop_running && q.loop_thread == std::this_thread::get_id()) {
      work();
      return;
    }
    q.work.push_back([&] {
      work();
      done.set_value();
    });
  }
  q.wake.notify_all();
  done.get_future().wait();
}

void runLoopUntil(const std::function<bool()>& finished) {
  MainQueue& q = main_queue();
  std::unique_lock lock(q.mutex);
  q.loop_thread = std::this_thread::get_id();
  q.loop_running = true;
  for (;;) {
    if (!q.work.empty()) {
      auto job = std::move(q.work.front());
      q.work.pop_front();
      lock.unlock();
      job();
      lock.lock();
      continue;
    }
    // Asked under the queue's lock, so a wakeLoop() after a false answer
    // cannot slip in before the wait.
    if (finished()) break;
    q.wake.wait(lock);
  }
  q.loop_running = false;
}

void wakeLoop() {
  MainQueue& q = main_queue();
  {
    std::lock_guard lock(q.mutex);  // orders the wake after the waiter's check
  }
  q.wake.notify_all();
}

}  // namespace MainActor

void startDetachedTask(std::function<void()> work) { pool().post(std::move(work)); }

}  // namespace ostrel::platform
