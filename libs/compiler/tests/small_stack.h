#pragma once
// Runs a test body on a thread with a 512 KiB stack, the smallest a preview
// thread may have, so deep recursion shows up as a crash.
#include <gtest/gtest.h>
#include <pthread.h>

namespace orvane::testing {

inline void run_on_small_stack(void (*fn)()) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t t;
  ASSERT_EQ(pthread_create(
                &t, &attr,
                [](void* f) -> void* {
                  reinterpret_cast<void (*)()>(f)();
                  return nullptr;
                },
                reinterpret_cast<void*>(fn)),
            0);
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace orvane::testing
