// Hostile class diagrams: deep namespace nesting, long chains, unclosed
// strings and bodies compile or fail cleanly, on a 512 KiB stack.
#include <gtest/gtest.h>

#include <string>

#include "../small_stack.h"
#include "compiler/compiler.h"

namespace orvane {
namespace {

using testing::run_on_small_stack;

// Raises both limits so that the large sources test nesting depth and length, not the size
// budgets.
constexpr std::string_view kBig = "{\"limit\": 1000000, \"outputLimit\": 100000000}";

TEST(ClassHostile, DeepNamespacesAndLongChains) {
  run_on_small_stack([] {
    // Runs the same nesting with the default namespace handling and with hierarchicalNamespaces
    // turned off.
    for (const char* config : {"", "---\nconfig:\n  class:\n    hierarchicalNamespaces: false\n---\n"}) {
      std::string deep = std::string(config) + "classDiagram\n";
      for (int i = 0; i < 1500; ++i) deep += "namespace N" + std::to_string(i) + " {\n";
      deep += "class X\n";
      for (int i = 0; i < 1500; ++i) deep += "}\n";
      deep += "X --> Y\n";
      auto r = compile_diagram(deep, kBig, 0);
      ASSERT_TRUE(r.has_value()) << r.error().message;
      EXPECT_NE(r->svg.find("data-id=\"X\""), std::string::npos);
    }
    std::string chain = "classDiagram\n";
    // The last round links C1999 to C2000, so the chain has 2000 relations over 2001 classes.
    for (int i = 0; i < 2000; ++i) chain += "C" + std::to_string(i) + " --> C" + std::to_string(i + 1) + "\n";
    EXPECT_TRUE(compile_diagram(chain, kBig, 0).has_value());
    // Deep dotted names create every ancestor.
    std::string dotted = "classDiagram\nnamespace A";
    // The name ends up 3001 levels deep, from a single statement and without nested braces.
    for (int i = 0; i < 3000; ++i) dotted += ".B";
    dotted += " {\nclass Z\n}\n";
    EXPECT_TRUE(compile_diagram(dotted, kBig, 0).has_value());
  });
}

// A source of under 60,000 characters asks for 2500 x 800 = 2,000,000 pairings of a class with a
// definition. Only the input limit is raised, so the default output limit has to stop it.
TEST(ClassHostile, RepeatedStyleClassesHitTheBudget) {
  std::string src = "classDiagram\n";
  for (int i = 0; i < 2500; ++i) src += "class A" + std::to_string(i) + ":::h\n";
  for (int i = 0; i < 800; ++i) src += "classDef h fill:#f00\n";
  auto r = compile_diagram(src, "{\"limit\": 1000000}", 0);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "Diagram output is longer than the limit of 4000000 characters.");
}

TEST(ClassHostile, UnclosedAndStrayInputFailCleanly) {
  for (const char* src :
       {"classDiagram\nclass A {\n +x\n", "classDiagram\nA \"open\n", "classDiagram\nclass A~T\n",
        "classDiagram\nnamespace A {\nclass B\n", "classDiagram\naccDescr {\n never closed\n",
        "classDiagram\nclick A call f(\n", "classDiagram\nnamespace namespace namespace\n",
        "classDiagram\n`open\n", "classDiagram\nA --> B : \xff\xfe\n"}) {
    auto r = compile_diagram(src, "{}", 0);
    // Success is accepted as well. What counts is that the call returns, and that a refusal
    // carries code 2.
    if (!r) {
      EXPECT_EQ(r.error().code, 2) << src;
    }
  }
}

}  // namespace
}  // namespace orvane
