#include "work/ordered_pool.h"

#include <libxml/parser.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ostrel::headless::work {
namespace {

std::atomic<unsigned> requested_workers{0};

unsigned machine_workers() {
  static const unsigned count = std::max(1u, std::thread::hardware_concurrency());
  return count;
}

// Threads that live as long as the process (never joined: the images plugin
// stays loaded, and a thread keeps its font maps for its whole life). They
// start as work waits for them, up to the machine's count, each started by
// the one before, so a caller waits for one start at most and a page with
// one image starts one thread. A forked child has none of its parent's
// threads and starts a pool of its own.
class Pool {
 public:
  static Pool& instance() {
    static std::mutex guard;
    static Pool* pool = nullptr;
    const std::lock_guard lock(guard);
    if (pool == nullptr || pool->owner_ != getpid()) pool = new Pool(machine_workers() - 1);
    return *pool;
  }

  size_t size() {
    const std::lock_guard lock(mutex_);
    return max_;
  }

  void post(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    tasks_.push_back(std::move(task));
    if (idle_ > 0) ready_.notify_one();
    start_if_needed(lock);
  }

 private:
  explicit Pool(size_t max) : owner_(getpid()), max_(max) {}

  // Starts one more thread when tasks wait that no idle thread will take and
  // no start is under way. Called with the lock held; returns with it held.
  void start_if_needed(std::unique_lock<std::mutex>& lock) {
    if (starting_ || tasks_.size() <= idle_ || started_ >= max_) return;
    starting_ = true;
    ++started_;
    lock.unlock();
    bool ok = true;
    try {
      std::thread([this] { serve(); }).detach();
    } catch (...) {
      ok = false;  // fewer threads: the callers draw the rest themselves
    }
    lock.lock();
    if (!ok) {
      starting_ = false;
      max_ = --started_;
    }
  }

  void serve() {
    std::unique_lock lock(mutex_);
    starting_ = false;
    while (true) {
      ++idle_;
      ready_.wait(lock, [&] { return !tasks_.empty(); });
      --idle_;
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      start_if_needed(lock);  // the next one starts while this one works
      lock.unlock();
      task();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  const pid_t owner_;
  size_t max_;
  size_t started_ = 0;
  size_t idle_ = 0;
  bool starting_ = false;
};

// One call's items. Shared with the helpers it posted, which may start after
// the call has returned; those find it stopped and leave at once.
struct Job {
  std::mutex mutex;
  std::condition_variable changed;
  const std::function<void(size_t)>* produce = nullptr;
  size_t count = 0;
  size_t next = 0;
  size_t running = 0;
  bool stopped = false;
  std::vector<bool> done;

  // Produces the next unclaimed item; false when none is left. Called and
  // returns with the lock held.
  bool produce_one(std::unique_lock<std::mutex>& lock) {
    if (stopped || next >= count) return false;
    const size_t i = next++;
    ++running;
    lock.unlock();
    (*produce)(i);
    lock.lock();
    done[i] = true;
    --running;
    changed.notify_all();
    return true;
  }
};

// The parser's global state is set up once, before any thread parses.
void prepare_xml() {
  static std::once_flag ready;
  std::call_once(ready, [] { xmlInitParser(); });
}

}  // namespace

struct Background::State {
  std::mutex mutex;
  std::condition_variable finished;
  bool claimed = false;
  bool done = false;
};

Background::Background(std::function<void()> task) : state_(std::make_shared<State>()) {
  if (worker_count() < 2 || Pool::instance().size() == 0) {
    state_->claimed = true;
    state_->done = true;
    return;
  }
  prepare_xml();
  Pool::instance().post([state = state_, task = std::move(task)] {
    {
      const std::lock_guard lock(state->mutex);
      if (state->claimed) return;
      state->claimed = true;
    }
    try {
      task();
    } catch (...) {
    }
    const std::lock_guard lock(state->mutex);
    state->done = true;
    state->finished.notify_all();
  });
}

Background::~Background() {
  std::unique_lock lock(state_->mutex);
  if (!state_->claimed) {
    state_->claimed = true;  // no thread took it in time: it is not needed any more
    return;
  }
  state_->finished.wait(lock, [&] { return state_->done; });
}

unsigned worker_count() {
  const unsigned requested = requested_workers.load(std::memory_order_relaxed);
  return requested != 0 ? requested : machine_workers();
}

void set_worker_count(unsigned count) { requested_workers.store(count, std::memory_order_relaxed); }

void run_in_order(size_t count, const std::function<void(size_t)>& produce,
                  const std::function<bool(size_t)>& consume) {
  if (count == 0) return;
  const size_t helpers = std::min<size_t>(worker_count() - 1, count - 1);
  if (helpers == 0) {
    for (size_t i = 0; i < count; ++i) {
      produce(i);
      if (!consume(i)) return;
    }
    return;
  }
  prepare_xml();
  Pool& pool = Pool::instance();
  auto job = std::make_shared<Job>();
  job->produce = &produce;
  job->count = count;
  job->done.assign(count, false);
  for (size_t h = 0; h < std::min(helpers, pool.size()); ++h)
    pool.post([job] {
      std::unique_lock lock(job->mutex);
      while (job->produce_one(lock)) {
      }
    });

  std::unique_lock lock(job->mutex);
  // However the loop ends, no item may still be running once the call
  // returns: the items use the caller's data.
  struct Finish {
    Job& job;
    std::unique_lock<std::mutex>& lock;
    ~Finish() {
      if (!lock.owns_lock()) lock.lock();
      job.stopped = true;
      job.changed.wait(lock, [&] { return job.running == 0; });
    }
  } finish{*job, lock};
  for (size_t i = 0; i < count; ++i) {
    // The caller draws too, so the document moves on however busy the pool is.
    while (!job->done[i])
      if (!job->produce_one(lock)) job->changed.wait(lock);
    lock.unlock();
    const bool more = consume(i);
    lock.lock();
    if (!more) break;
  }
}

}  // namespace ostrel::headless::work
