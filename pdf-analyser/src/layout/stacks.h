#pragma once
// Stacked blocks: short lines stacked at one left edge (a label over its
// value, an address), each block on a pitch of its own, so its lines share
// no baselines with the block beside it; rows of one table share them.
// Line grouping reads such blocks one by one, region tables refuse to make
// rows of them, and the Markdown writer joins each label with its value.
#include <span>

namespace pagesift::layout {

inline constexpr float kStackEdge = 2.0f;      // points: the lines of a stack start within this of each other
inline constexpr float kStackSize = 0.5f;      // points: and differ in size by less
inline constexpr float kStackBaseline = 1.0f;  // points: baselines of two stacks this close are one line

// One stack's lines, top down. A measure left empty is not tested: each
// layer gives what it knows of its lines.
struct Stack {
  std::span<const float> starts{};     // left edges
  std::span<const float> sizes{};      // font sizes
  std::span<const float> baselines{};  // baselines
};

// `block` is a stack of two lines or more at one left edge in one size,
// and at most half of its baselines meet one of `beside`'s, moved up by
// `shift` points (a column set a constant step off another still shares
// its lines with it).
bool stacked_block(const Stack& block, const Stack& beside = {}, float shift = 0.0f);

}  // namespace pagesift::layout
