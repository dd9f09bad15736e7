// Inputs that nest deeply or repeat a lot: a clear result or error, no
// deep recursion, even on a small thread stack.
#include <gtest/gtest.h>

#include <string>

#include "../small_stack.h"
#include "compiler/compiler.h"

namespace orvane {
namespace {

// n must not be negative: the cast to size_t would turn it into a huge reserve request.
std::string repeat(std::string_view s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

using testing::run_on_small_stack;

TEST(SequenceHostile, DeepFramesActivationsAndRepeats) {
  // A failed ASSERT leaves only this lambda, so the inputs after it are then not tried.
  run_on_small_stack([] {
    // Both limits lie far above these inputs, the first of which is about 55,000 bytes.
    const std::string opts = "{\"limit\": 10000000, \"outputLimit\": 100000000}";
    const std::string deep =
        "sequenceDiagram\n" + repeat("loop x\n", 5000) + "A->>B: y\n" + repeat("end\n", 5000);
    auto r = compile_diagram(deep, opts, 0);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_NE(r->svg.find("orvane-frame-loop"), std::string::npos);

    // 5000 activations against 4000 deactivations leave 1000 bars open at the end, which still
    // compiles.
    const std::string bars =
        "sequenceDiagram\n" + repeat("activate A\n", 5000) + "A->>B: x\n" + repeat("deactivate A\n", 4000);
    EXPECT_TRUE(compile_diagram(bars, opts, 0));

    const std::string unclosed = "sequenceDiagram\n" + repeat("alt x\n", 5000);
    auto u = compile_diagram(unclosed, opts, 0);
    ASSERT_FALSE(u);
    EXPECT_EQ(u.error().code, 2);

    const std::string dashes =
        "sequenceDiagram\nA" + repeat("-a", 20000) + "->>B: x\n" + "C" + repeat("-", 20000) + ">B: x\n";
    auto d = compile_diagram(dashes, opts, 0);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().code, 2);

    // The loop makes 3000 messages between neighbours, so P0 to P3000 are 3001 participants and
    // the note covers the whole row.
    std::string many = "sequenceDiagram\n";
    for (int i = 0; i < 3000; ++i) many += "P" + std::to_string(i) + "->>P" + std::to_string(i + 1) + ": m\n";
    many += "note over P0,P3000: spans everyone\n";
    EXPECT_TRUE(compile_diagram(many, opts, 0));
  });
}

}  // namespace
}  // namespace orvane
