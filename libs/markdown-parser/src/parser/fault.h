#pragma once
// A broken internal invariant ends the process: the tree can no longer be trusted.
#include <cstdio>
#include <cstdlib>

namespace mdp::detail {

[[noreturn]] inline void internal_fault(const char* message) {
  std::fprintf(stderr, "markdown parser internal fault: %s\n", message);
  std::fflush(stderr);
  std::abort();
}

}  // namespace mdp::detail
