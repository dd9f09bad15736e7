#pragma once
// Inputs that make careless parsers recurse deeply or work in quadratic time,
// shared by the robustness test and the linearity benchmarks.
#include <string>
#include <vector>

namespace mdp::test {

struct HostileInput {
  std::string name;
  std::string text;
};

// Each input repeats its pattern about `n` times.
std::vector<HostileInput> hostile_inputs(size_t n);

}  // namespace mdp::test
