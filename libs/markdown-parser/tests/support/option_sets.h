#pragma once
// Option sets the tests and benchmarks parse with.
#include "markdown_parser/markdown_parser.h"

namespace mdp::test {

// Every switch on, with a front-matter fence and a fallback info string.
mdp::ParserOptions all_options();

}  // namespace mdp::test
