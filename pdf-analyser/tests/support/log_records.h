/*
 * Installs a log sink for the object's lifetime, keeps the messages of one target in arrival
 * order, and lets a test search them by substring.
 */
#pragma once
// Collects the debug records of one log target while it lives.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/log.h"

namespace pagesift::testing {

class Records {
 public:
  explicit Records(std::string target) : target_(std::move(target)) {
    ostrel::base::set_log_sink([this](ostrel::base::LogLevel, std::string_view t, std::string_view m) {
      if (t == target_) lines.emplace_back(m);
    });
  }
  // Replaces the sink whose lambda holds this, so that no later record is written through a
  // dangling pointer.
  ~Records() { ostrel::base::set_log_sink({}); }
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;
  bool has(std::string_view text) const {
    for (const auto& l : lines) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> lines;

 private:
  std::string target_;
};

}  // namespace pagesift::testing
