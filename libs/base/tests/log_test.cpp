/*
 * Checks that records reach the sink once one is set, and that log_enabled follows it.
 */
#include "base/log.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel::base {
namespace {

TEST(Log, DropsRecordsWithoutSinkAndDeliversWithOne) {
  EXPECT_FALSE(log_enabled());
  log(LogLevel::Warn, "formats::csv", "ignored");
  std::string seen;
  set_log_sink([&](LogLevel level, std::string_view target, std::string_view message) {
    seen = std::string(target) + ":" + std::string(message) + ":" + std::to_string(static_cast<int>(level));
  });
  log(LogLevel::Warn, "formats::csv", "bad quote");
  // The lambda holds a reference to seen, so it must not stay installed after the test returns.
  set_log_sink({});
  EXPECT_EQ(seen, "formats::csv:bad quote:1");
  EXPECT_FALSE(log_enabled());
}

}  // namespace
}  // namespace ostrel::base
