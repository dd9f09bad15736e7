// Hostile inputs at 100,000 repetitions, parsed on a thread with a 512 KiB
// stack as a preview would: nothing may recurse as deep as the input nests.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

#include "markdown_parser/markdown_parser.h"
#include "support/hostile_inputs.h"
#include "support/option_sets.h"

namespace {

constexpr size_t kRepetitions = 100000;
// 512 KiB over 100,000 levels leaves about 5 bytes of stack per level, far less than one call
// frame, so recursion that follows the nesting overflows.
constexpr size_t kStackBytes = 512 * 1024;

// Runs `work` on a thread with a small stack and waits for it.
void run_on_small_stack(const std::function<void()>& work) {
  // The ASSERT macros return from this helper alone and the calling test carries on, so a caller
  // must be able to tell from its own variables that `work` did not run.
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, kStackBytes), 0);
  pthread_t thread;
  auto body = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  // The thread receives a pointer to the caller's function object, not a copy. pthread_create
  // takes a plain void pointer, hence the const_cast; the body casts it back to const.
  ASSERT_EQ(pthread_create(&thread, &attributes, body, const_cast<std::function<void()>*>(&work)), 0);
  // The join keeps `work` alive for as long as the thread uses it and makes what the thread wrote
  // visible to the caller.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

struct WalkResult {
  size_t nodes = 0;
  bool balanced = true;
};

// Counts entered nodes and checks that enters and exits pair up: the depth may not drop below zero
// on the way and must be zero at the end. A plain counter is enough, so the walk itself needs no
// recursion.
WalkResult walk_tree(const mdp::NodeArena& arena, mdp::NodeId root) {
  WalkResult result;
  long depth = 0;
  mdp::Traversal walk(arena, root);
  while (auto step = walk.next()) {
    if (step->second == mdp::Edge::Enter) {
      ++result.nodes;
      ++depth;
    } else {
      --depth;
    }
    if (depth < 0) result.balanced = false;
  }
  result.balanced = result.balanced && depth == 0;
  return result;
}

TEST(Robustness, HostileInputsParseOnASmallStack) {
  const std::vector<mdp::test::HostileInput> inputs = mdp::test::hostile_inputs(kRepetitions);
  const std::pair<const char*, mdp::ParserOptions> option_sets[] = {{"preview", mdp::preview_options()},
                                                                    {"everything", mdp::test::all_options()}};
  for (const auto& [set_name, options] : option_sets) {
    for (const mdp::test::HostileInput& input : inputs) {
      WalkResult result;
      // Text and a node count of zero are values a successful run replaces, so the checks below
      // fail if the work was not run.
      mdp::NodeKind root_kind = mdp::NodeKind::Text;
      run_on_small_stack([&] {
        // The arena lives inside the work, so its destruction happens on the small stack as well
        // as the parse and the walk.
        mdp::NodeArena arena;
        mdp::NodeId root = mdp::parse_markdown_document(arena, input.text, options);
        root_kind = arena[root].kind;
        result = walk_tree(arena, root);
      });
      EXPECT_EQ(root_kind, mdp::NodeKind::Document) << set_name << ": " << input.name;
      EXPECT_TRUE(result.balanced) << set_name << ": " << input.name;
      EXPECT_GE(result.nodes, 1u) << set_name << ": " << input.name;
    }
  }
}

}  // namespace
