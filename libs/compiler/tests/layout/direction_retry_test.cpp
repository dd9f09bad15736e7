// The top-to-bottom retry of wide left-to-right flowcharts.
#include <gtest/gtest.h>

#include <optional>

#include "layout/direction_retry.h"

namespace {

// Stands in for a real drawing: the width is what the retry weighs, and the flag records which
// pass made the result, so a row can tell which of two drawings came back.
struct Drawn {
  double width;
  bool top_to_bottom;
};

TEST(DirectionRetry, RetriesOnlyWideHorizontalDrawingsOnNarrowPages) {
  struct Case {
    std::optional<std::string_view> dir;
    std::optional<double> max_width;
    std::optional<bool> auto_direction;
    std::optional<double> breakpoint;
    // Widths the fake renderer reports for the sideways pass and for the top-to-bottom pass.
    double first, second;
    int renders;
    bool top_to_bottom;
  };
  // With no breakpoint set, a 900 wide drawing is retried on a 600 page but not on an 800 page; a
  // breakpoint of 1000 makes the 800 page count as narrow too. A 500 wide drawing already fits 600
  // and is rendered once.
  const Case cases[] = {
      {"TB", 600, std::nullopt, std::nullopt, 900, 300, 1, false},
      {"TD", 600, std::nullopt, std::nullopt, 900, 300, 1, false},
      {std::nullopt, 600, std::nullopt, std::nullopt, 900, 300, 1, false},
      {"lr", 600, std::nullopt, std::nullopt, 900, 300, 1, false},
      {"LR", std::nullopt, std::nullopt, std::nullopt, 900, 300, 1, false},
      {"LR", 0, std::nullopt, std::nullopt, 900, 300, 1, false},
      {"LR", 600, false, std::nullopt, 900, 300, 1, false},
      {"LR", 600, std::nullopt, std::nullopt, 900, 300, 2, true},
      {"RL", 600, true, std::nullopt, 900, 300, 2, true},
      {"LR", 800, std::nullopt, std::nullopt, 900, 300, 1, false},
      {"LR", 800, std::nullopt, 1000, 900, 300, 2, true},
      {"LR", 600, std::nullopt, std::nullopt, 500, 300, 1, false},
      {"LR", 600, std::nullopt, std::nullopt, 900, 900, 2, false},  // a tie keeps the first
      {"LR", 600, std::nullopt, std::nullopt, 900, 1200, 2, false},
  };
  for (const auto& c : cases) {
    orvane::DiagramOptions o;
    o.max_width = c.max_width;
    o.auto_direction = c.auto_direction;
    o.direction_breakpoint = c.breakpoint;
    int renders = 0;
    // Two renders with top_to_bottom false mean the retry ran but its result was discarded, as
    // when 1200 comes back after 900.
    const Drawn d = orvane::layout::render_with_direction_retry(c.dir, o, [&](bool tb) {
      ++renders;
      return Drawn{tb ? c.second : c.first, tb};
    });
    EXPECT_EQ(renders, c.renders) << c.first;
    EXPECT_EQ(d.top_to_bottom, c.top_to_bottom) << c.first;
  }
}

}  // namespace
