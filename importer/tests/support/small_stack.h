// Runs a function on a thread with a small stack, as previews do.
#pragma once

#include <pthread.h>

#include <functional>

namespace folivex::testing {

inline void run_on_small_stack(std::function<void()> fn, std::size_t stack_bytes = 512 * 1024) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  auto trampoline = [](void* arg) -> void* {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
  };
  pthread_create(&thread, &attr, trampoline, &fn);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace folivex::testing
