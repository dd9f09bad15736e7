/*
 * Passes each log record to a single process-wide sink, a function-local static built on first
 * use, and drops it while empty.
 */
#include "base/log.h"

#include <utility>

namespace ostrel::base {
namespace {
LogSink& sink() {
  static LogSink s;
  return s;
}
}  // namespace

void set_log_sink(LogSink s) { sink() = std::move(s); }

bool log_enabled() { return static_cast<bool>(sink()); }

void log(LogLevel level, std::string_view target, std::string_view message) {
  if (auto& s = sink()) s(level, target, message);
}

}  // namespace ostrel::base
