// Hostile state diagrams: nesting as deep as the source limit allows,
// repeated class applications, unclosed notes and bodies compile or fail
// cleanly, on a 512 KiB stack.
#include <gtest/gtest.h>

#include <string>

#include "../small_stack.h"
#include "compiler/compiler.h"

namespace orvane {
namespace {

using testing::run_on_small_stack;

// The nested source is about 59,000 characters long, so the test raises the limits to reach the
// nesting itself.
constexpr std::string_view kBig = "{\"limit\": 1000000, \"outputLimit\": 100000000}";

TEST(StateHostile, DeepCompositesOnASmallStack) {
  // The helper takes a plain function pointer, so the lambda cannot capture anything and builds
  // its input inside.
  run_on_small_stack([] {
    std::string deep = "stateDiagram\n";
    for (int i = 0; i < 4000; ++i) deep += "state S" + std::to_string(i) + "{\n";
    deep += "[*] --> X\n";
    for (int i = 0; i < 4000; ++i) deep += "}\n";
    auto r = compile_diagram(deep, kBig, 0);
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_NE(r->svg.find("data-id=\"X\""), std::string::npos);
    // Unclosed, the same depth fails with the open-block error.
    std::string open = "stateDiagram\n";
    for (int i = 0; i < 4000; ++i) open += "state S" + std::to_string(i) + "{\n";
    auto e = compile_diagram(open, kBig, 0);
    ASSERT_FALSE(e.has_value());
    EXPECT_NE(e.error().message.find("got '$end'"), std::string::npos);
  });
}

// The class holds about 6,000 characters of styles and is applied 3,000 times. Written out in full
// that is some 18 million characters, from a source of about 42,000.
TEST(StateHostile, RepeatedClassApplicationsHitTheBudget) {
  std::string src = "stateDiagram\nclassDef big ";
  for (int i = 0; i < 1500; ++i) src += "a:b,";
  src += "c:d\nA --> B\n";
  for (int i = 0; i < 3000; ++i) src += "class A big\n";
  // Keeps the source short enough that the failure comes from the output limit and not from the
  // input's length.
  ASSERT_LE(src.size(), 50000u);
  auto r = compile_diagram(src, "{}", 0);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "Diagram output is longer than the limit of 4000000 characters.");
}

TEST(StateHostile, UnclosedAndStrayInputFailCleanly) {
  for (const char* src :
       {"stateDiagram\nnote right of A\nnever ended\n", "stateDiagram\nstate \"open\n",
        "stateDiagram\naccDescr {\n open", "stateDiagram\nclassDef\n", "stateDiagram\nclass\n",
        "stateDiagram\nstyle\n", "stateDiagram\nscale x\n", "stateDiagram\nnote \"floating\n",
        "stateDiagram\nA --> B : \xff\xfe\n", "stateDiagram\nstate A {\n}\n}\n"}) {
    auto r = compile_diagram(src, "{}", 0);
    // Either outcome is accepted, since some of these inputs may compile. The call must return,
    // and a failure must carry code 2.
    if (!r) {
      EXPECT_EQ(r.error().code, 2) << src;
    }
  }
}

}  // namespace
}  // namespace orvane
