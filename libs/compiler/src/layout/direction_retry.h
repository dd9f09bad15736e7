#pragma once
// The flowchart render step: a left-to-right or right-to-left drawing that
// is too wide for a narrow page is drawn again top to bottom, and the
// narrower of the two is kept.
#include <optional>
#include <string_view>
#include <utility>

#include "compiler/compiler.h"

namespace orvane::layout {

inline constexpr double kDefaultDirectionBreakpoint = 640;

// Whether a first drawing of `width` should be retried top to bottom.
inline bool wants_direction_retry(std::optional<std::string_view> direction, const DiagramOptions& options,
                                  double width) {
  if (!direction || (*direction != "LR" && *direction != "RL")) return false;
  if (!options.max_width || !(*options.max_width > 0)) return false;
  if (options.auto_direction && !*options.auto_direction) return false;
  if (!(width > *options.max_width)) return false;
  double breakpoint = kDefaultDirectionBreakpoint;
  if (options.direction_breakpoint && *options.direction_breakpoint > 0)
    breakpoint = *options.direction_breakpoint;
  return *options.max_width < breakpoint;
}

// render(bool top_to_bottom) returns a result with a `width` field; the
// model's own direction is drawn first.
template <class Render>
auto render_with_direction_retry(std::optional<std::string_view> direction, const DiagramOptions& options,
                                 Render&& render) {
  auto first = render(false);
  if (!wants_direction_retry(direction, options, first.width)) return first;
  auto second = render(true);
  if (first.width > second.width) return second;
  return first;
}

}  // namespace orvane::layout
