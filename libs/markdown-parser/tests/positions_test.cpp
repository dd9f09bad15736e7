// End positions of closed blocks: an end column of 0 marks a block that is
// still open, so no closed node may keep one, nor end before it starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "blocks_dump.h"
#include "markdown_parser/markdown_parser.h"
#include "support/hostile_inputs.h"
#include "support/option_sets.h"

namespace mdp {
namespace {

// The first node (in document order) whose end is the open mark or lies
// before its start; the Document itself is left out: it ends where the
// text ends, at column 0 after a final blank line.
std::string first_bad_end(const NodeArena& arena, NodeId root) {
  Traversal walk(arena, root);
  while (auto step = walk.next()) {
    if (step->second != Edge::Enter || step->first == root) continue;
    const Node& n = arena[step->first];
    if (n.span.end.column == 0 || n.span.end < n.span.start)
      return std::string(node_kind_name(n.kind)) + " (" + test::span_text(n.span) + ")";
  }
  return {};
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string spec_text() {
  const char* root = std::getenv("OSTREL_SOURCE_DIR");
  std::string text = read_file(std::string(root ? root : "../..") + "/node_modules/commonmark-spec/spec.txt");
  return text.empty() ? read_file(OSTREL_TEST_MODULE_DIR "/../../node_modules/commonmark-spec/spec.txt")
                      : text;
}

// The Markdown of each CommonMark example, tabs restored.
std::vector<std::string> spec_examples(const std::string& spec) {
  const std::string open = std::string(32, '`') + " example\n";
  std::vector<std::string> out;
  for (size_t at = spec.find(open); at != std::string::npos; at = spec.find(open, at)) {
    const size_t start = at + open.size();
    const size_t dot = spec.find("\n.\n", start - 1);
    if (dot == std::string::npos) break;
    std::string md = spec.substr(start, dot + 1 - start);
    for (size_t t = md.find("\xE2\x86\x92"); t != std::string::npos; t = md.find("\xE2\x86\x92", t))
      md.replace(t, 3, "\t");
    out.push_back(std::move(md));
    at = dot;
  }
  return out;
}

// Items closed after their list (a new list, fence or break closed the list
// first) once kept the open mark after a blank line.
TEST(EndPositions, ItemsClosedAfterTheirListEndWithTheirContent) {
  struct Case {
    const char* input;
    const char* tree;
  };
  const Case cases[] = {
      {"- a\n\n- b\n\n1. c\n",
       "Document (1:1-5:4)\n  List (1:1-3:3)\n    Item (1:1-1:3)\n      Paragraph (1:3-1:3)\n"
       "        Text (1:3-1:3) \"a\"\n    Item (3:1-3:3)\n      Paragraph (3:3-3:3)\n        Text (3:3-3:3) "
       "\"b\"\n"
       "  List (5:1-5:4)\n    Item (5:1-5:4)\n      Paragraph (5:4-5:4)\n        Text (5:4-5:4) \"c\"\n"},
      {"- a\n- bb\n\n```\nx\n```\n",
       "Document (1:1-6:3)\n  List (1:1-2:4)\n    Item (1:1-1:3)\n      Paragraph (1:3-1:3)\n"
       "        Text (1:3-1:3) \"a\"\n    Item (2:1-2:4)\n      Paragraph (2:3-2:4)\n        Text (2:3-2:4) "
       "\"bb\"\n"
       "  CodeBlock (4:1-6:3) \"x\n\"\n"},
      {"- > q\n\n***\n",
       "Document (1:1-3:3)\n  List (1:1-1:5)\n    Item (1:1-1:5)\n      BlockQuote (1:3-1:5)\n"
       "        Paragraph (1:5-1:5)\n          Text (1:5-1:5) \"q\"\n  ThematicBreak (3:1-3:3)\n"},
  };
  for (const Case& c : cases) {
    NodeArena arena;
    const NodeId root = parse_markdown_document(arena, c.input, mdp::preview_options());
    EXPECT_EQ(test::dump_tree(arena, root), c.tree) << "input: " << c.input;
  }
}

TEST(EndPositions, NoClosedNodeKeepsTheOpenMark) {
  const std::string spec = spec_text();
  ASSERT_FALSE(spec.empty()) << "spec.txt of the commonmark-spec package not found";
  std::vector<std::pair<std::string, std::string>> inputs = {{"spec text", spec}};
  int number = 0;
  for (std::string& md : spec_examples(spec)) inputs.emplace_back("example " + std::to_string(++number), md);
  for (test::HostileInput& h : test::hostile_inputs(200)) inputs.emplace_back(h.name, std::move(h.text));
  const std::pair<const char*, ParserOptions> option_sets[] = {
      {"commonmark", ParserOptions{}}, {"preview", mdp::preview_options()}, {"all", test::all_options()}};
  for (const auto& [options_name, options] : option_sets) {
    for (const auto& [name, text] : inputs) {
      NodeArena arena;
      const NodeId root = parse_markdown_document(arena, text, options);
      EXPECT_EQ(first_bad_end(arena, root), "") << name << " with " << options_name << " options";
    }
  }
}

}  // namespace
}  // namespace mdp
