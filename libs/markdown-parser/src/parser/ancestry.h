#pragma once
// Properties that a node takes over from its ancestors (in the tree, inside
// some block), worked out once per node so that asking them for many nodes
// below one deep chain of blocks costs no walk up the chain each time.
#include <cstdint>
#include <vector>

#include "markdown_parser/markdown_parser.h"

namespace mdp::detail {

class Ancestry {
 public:
  // `marks(kind-or-id)` says whether a node itself starts the property.
  Ancestry(const NodeArena& arena, NodeId root) : a_(arena), root_(root), state_(arena.size(), 0) {}

  // True when `node` hangs below the root (the root included).
  template <class Marks>
  bool in_tree(NodeId node, Marks marks) {
    return node != kNoNode && (resolve(node, marks) & kInTree);
  }
  // True when `node` or one of its ancestors is marked.
  template <class Marks>
  bool marked(NodeId node, Marks marks) {
    return node != kNoNode && (resolve(node, marks) & kMarked);
  }

 private:
  static constexpr uint8_t kKnown = 1, kInTree = 2, kMarked = 4;

  template <class Marks>
  uint8_t resolve(NodeId node, Marks marks) {
    path_.clear();
    NodeId n = node;
    while (n != kNoNode && n < state_.size() && state_[n] == 0 && n != root_) {
      path_.push_back(n);
      n = a_[n].parent;
    }
    uint8_t above = 0;  // detached: neither in the tree nor marked
    if (n == root_) {
      if (state_[n] == 0) state_[n] = static_cast<uint8_t>(kKnown | kInTree | (marks(n) ? kMarked : 0));
      above = state_[n];
    } else if (n != kNoNode && n < state_.size()) {
      above = state_[n];
    }
    for (size_t i = path_.size(); i-- > 0;) {
      const NodeId m = path_[i];
      above =
          static_cast<uint8_t>(kKnown | (above & kInTree) | ((above & kMarked) || marks(m) ? kMarked : 0));
      state_[m] = above;
    }
    return state_[node];
  }

  const NodeArena& a_;
  NodeId root_;
  std::vector<uint8_t> state_;
  std::vector<NodeId> path_;
};

}  // namespace mdp::detail
