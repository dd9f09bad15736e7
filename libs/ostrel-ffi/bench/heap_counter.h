#pragma once
// Peak heap of a piece of work, counted through this program's own operator
// new and delete. Included by exactly one file of a benchmark program: it
// defines the program's allocation functions.
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace heap_counter {
inline std::atomic<bool> counting{false};
inline std::atomic<int64_t> live{0};
inline std::atomic<int64_t> peak{0};

static void* counted(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  if (counting.load(std::memory_order_relaxed)) {
    const auto size = static_cast<int64_t>(malloc_usable_size(p));
    const int64_t now = live.fetch_add(size) + size;
    int64_t high = peak.load();
    while (now > high && !peak.compare_exchange_weak(high, now)) {
    }
  }
  return p;
}

static void uncounted(void* p) {
  if (p != nullptr && counting.load(std::memory_order_relaxed))
    live.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
  std::free(p);
}

// The most heap the work held at once, in MB.
template <typename F>
double peak_heap_MB(F&& work) {
  live = 0;
  peak = 0;
  counting = true;
  work();
  counting = false;
  return static_cast<double>(peak.load()) / 1e6;
}
}  // namespace heap_counter

void* operator new(size_t n) { return heap_counter::counted(std::malloc(n == 0 ? 1 : n)); }
void* operator new[](size_t n) { return heap_counter::counted(std::malloc(n == 0 ? 1 : n)); }
void operator delete(void* p) noexcept { heap_counter::uncounted(p); }
void operator delete[](void* p) noexcept { heap_counter::uncounted(p); }
void operator delete(void* p, size_t) noexcept { heap_counter::uncounted(p); }
void operator delete[](void* p, size_t) noexcept { heap_counter::uncounted(p); }
