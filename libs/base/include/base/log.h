#pragma once
// Logging facade for recoverable damage: a record is a level, a target (the
// module path, e.g. "formats::docx::content") and a message. No sink is
// installed by default, so records cost a branch and are dropped.
#include <functional>
#include <string_view>

namespace ostrel::base {

enum class LogLevel { Error, Warn, Info, Debug, Trace };

using LogSink = std::function<void(LogLevel, std::string_view target, std::string_view message)>;

// Installs (or with an empty function removes) the process-wide sink. Not
// synchronised with concurrent logging; set it up before work starts.
void set_log_sink(LogSink sink);
bool log_enabled();
void log(LogLevel level, std::string_view target, std::string_view message);

}  // namespace ostrel::base
