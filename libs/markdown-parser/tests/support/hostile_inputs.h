#pragma once
// Inputs that make careless parsers recurse deeply or work in quadratic time,
// shared by the robustness test and the linearity benchmarks.
#include <cstddef>
#include <string>
#include <vector>

namespace mdp::test {

struct HostileInput {
  std::string name;
  std::string text;
};

// Each input repeats its pattern about `n` times.
size_t hostile_input_count();
HostileInput hostile_input(size_t index, size_t n);
std::vector<HostileInput> hostile_inputs(size_t n);

}  // namespace mdp::test
