/*
 * Lets a test check what was logged: the constructor installs a sink that appends to records,
 * has() searches them for an exact match, and the destructor clears the sink.
 */
#pragma once

#include <string>
#include <vector>

#include "base/log.h"

namespace folivex::package::testing {

struct LogRecord {
  ostrel::base::LogLevel level;
  std::string target;
  std::string message;
};

// Collects log records for the lifetime of the object.
class LogCapture {
 public:
  LogCapture() {
    ostrel::base::set_log_sink(
        [this](ostrel::base::LogLevel level, std::string_view target, std::string_view message) {
          // The views are copied into strings so that a record can outlive the logging call.
          records.push_back({level, std::string(target), std::string(message)});
        });
  }
  ~LogCapture() { ostrel::base::set_log_sink({}); }
  // The sink holds this object's address, and a copy's destructor would clear the sink while the
  // first object still needs it.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool has(std::string_view target, std::string_view message) const {
    for (const auto& r : records) {
      if (r.target == target && r.message == message) return true;
    }
    return false;
  }

  std::vector<LogRecord> records;
};

}  // namespace folivex::package::testing
