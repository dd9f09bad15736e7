// Hostile flowcharts: deep subgraph nesting, long chains, wide "&" lists
// and unclosed brackets compile or fail cleanly, on a 512 KiB stack.
#include <gtest/gtest.h>

#include <string>

#include "../small_stack.h"
#include "compiler/compiler.h"

namespace orvane {
namespace {

using testing::run_on_small_stack;

// Raises two limits so that the long sources are not turned away for their size. The edge limit is
// not set here, and the wide case below relies on it staying at 5000.
constexpr std::string_view kBig = "{\"limit\": 1000000, \"outputLimit\": 100000000}";

TEST(FlowchartHostile, DeepWideAndUnclosed) {
  run_on_small_stack([] {
    for (std::string_view head : {"graph TD\n", "swimlane-beta LR\n"}) {
      std::string deep(head);
      // Opens and ends balance at 1500 each, with A and B in the innermost subgraph. The later "C
      // --> A" then joins a node outside to one 1500 levels down.
      for (int i = 0; i < 1500; ++i) deep += "subgraph S" + std::to_string(i) + "\n";
      deep += "A --> B\n";
      for (int i = 0; i < 1500; ++i) deep += "end\n";
      deep += "C --> A\n";
      auto r = compile_diagram(deep, kBig, 0);
      EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
    }

    std::string chain = "graph LR\n";
    // The last arrow is left open for END1, which makes 3000 edges, below the limit of 5000.
    for (int i = 0; i < 3000; ++i) chain += "N" + std::to_string(i) + "-->";
    chain += "END1\n";
    EXPECT_TRUE(compile_diagram(chain, kBig, 0).has_value());

    std::string wide = "graph TD\nA0";
    // Two lists of 2000 nodes would make 4,000,000 edges; the error shows that building stops at
    // 5000.
    for (int i = 1; i < 2000; ++i) wide += " & A" + std::to_string(i);
    wide += " --> B0";
    for (int i = 1; i < 2000; ++i) wide += " & B" + std::to_string(i);
    auto w = compile_diagram(wide, kBig, 0);
    ASSERT_FALSE(w.has_value());
    EXPECT_EQ(w.error().message, "Edge limit exceeded. 5000 edges found, but the limit is 5000.");

    // Unclosed brackets must end in an ordinary parse error.
    const std::string brackets = "graph TD\nA" + std::string(20000, '[') + "\n";
    auto b = compile_diagram(brackets, kBig, 0);
    ASSERT_FALSE(b.has_value());
    EXPECT_EQ(b.error().code, kErrorParse);
  });
}

}  // namespace
}  // namespace orvane
