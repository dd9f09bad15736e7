#pragma once
// The flowchart lexer: one mode-driven pass over the whole text into a
// token list that ends in `$end`, or in INVALID where no rule matched.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "diagrams/shared/flow_tokens.h"

namespace orvane::diagrams::flowchart {

using FlowTokenKind = shared::FlowTok;
inline constexpr std::size_t kFlowTokenKinds = shared::kFlowTokKinds;
using shared::token_name;

struct FlowToken {
  FlowTokenKind kind = FlowTokenKind::End;
  std::string_view text;
  std::size_t start = 0;
};

struct FlowTokens {
  std::vector<FlowToken> tokens;
  std::deque<std::string> owned;  // rewritten shape-data strings
};

// `first_at` and `first_direction`: byte offsets of the first "@" and the
// first "direction" in the text (npos when absent).
FlowTokens tokenize_flowchart(std::string_view source, std::size_t first_at, std::size_t first_direction);
FlowTokens tokenize_flowchart(std::string_view source);

}  // namespace orvane::diagrams::flowchart
