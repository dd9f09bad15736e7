#pragma once
// Test-side HTML rendering of a parsed tree in the CommonMark reference form
// (with GitHub-like forms for the extensions), so that tests can compare a
// parse against published HTML examples.
#include <string>
#include <string_view>

#include "markdown_parser/markdown_parser.h"

namespace mdp::test {

std::string render_commonmark_html(const mdp::NodeArena& arena, mdp::NodeId root);

// Helpers the renderer uses, exposed for the test programs.
void append_escaped_html(std::string& out, std::string_view text);
void append_escaped_href(std::string& out, std::string_view url);

}  // namespace mdp::test
