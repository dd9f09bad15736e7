#pragma once
// Debug records of the rectangle-table detectors; formatted only when a sink listens.
#include <fmt/format.h>

#include "base/log.h"

namespace pagesift::tables {

inline constexpr std::string_view kRectsTarget = "pagesift::tables::detect_rects";

template <class... Args>
void rect_log(fmt::format_string<Args...> f, Args&&... args) {
  if (!ostrel::base::log_enabled()) return;
  ostrel::base::log(ostrel::base::LogLevel::Debug, kRectsTarget, fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace pagesift::tables
