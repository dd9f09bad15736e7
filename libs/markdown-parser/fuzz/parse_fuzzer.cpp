// libFuzzer entry: the first byte chooses groups of option switches, the rest
// is the Markdown text. After the parse the tree's links, containment and
// positions must be consistent.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "markdown_parser/markdown_parser.h"

namespace {

// Aborting is what makes libFuzzer record the input as a crash. Since this never returns, the
// checks after a failed one may index the arena without testing again.
[[noreturn]] void fail(const char* what, mdp::NodeId id) {
  std::fprintf(stderr, "tree check failed at node %u: %s\n", id, what);
  std::abort();
}

// Bits 0x20, 0x40 and 0x80 do double duty: each turns on a group of its own and also refines an
// earlier group. For example, 0x82 enables footnotes, makes them in-place, and switches on the
// front-matter group as well.
mdp::ParserOptions options_from(uint8_t switches) {
  const bool all = switches == 0xFF;
  mdp::ParserOptions o = all || (switches & 0x01) ? mdp::preview_options() : mdp::ParserOptions{};
  if (all || (switches & 0x02)) {
    o.footnotes = o.caret_footnotes = true;
    o.footnotes_in_place = (switches & 0x80) != 0;
  }
  if (all || (switches & 0x04)) o.smart = o.lenient_autolinks = o.autolink = true;
  if (all || (switches & 0x08)) o.backslash_math = o.dollar_backtick_math = o.dollar_math = true;
  if (all || (switches & 0x10)) {
    // With 0x10 alone both refinements are false; 0x30 gives reversed links and also enables
    // definition lists and the rest of that group.
    o.double_bracket_links = true;
    o.double_bracket_links_reversed = (switches & 0x20) != 0;
    o.no_double_bracket_images = (switches & 0x40) != 0;
  }
  if (all || (switches & 0x20)) o.definition_lists = o.fenced_quotes = o.callouts = o.colon_fences = true;
  if (all || (switches & 0x40)) {
    o.underline = o.subscript = o.spoiler = o.insert = o.superscript = o.wide_char_emphasis = true;
    o.quote_needs_space = true;
  }
  if (all || (switches & 0x80)) {
    o.front_matter_fence = "---";
    o.fallback_info = "txt";
    o.mark_escaped_chars = o.no_setext_headings = o.literal_blank_links = o.relaxed_task_marks = true;
    o.table_task_items = o.table = o.tasklist = o.percent_comments = o.dash_hash_lines = true;
  }
  return o;
}

// Walks with an explicit stack, so deeply nested input cannot exhaust the call stack. A node's
// links to its parent and siblings are checked while its parent's child list is read, its own
// flags and span once it is popped.
void check_tree(const mdp::NodeArena& arena, mdp::NodeId root) {
  if (root >= arena.size() || arena[root].kind != mdp::NodeKind::Document)
    fail("root is not a Document", root);
  if (arena[root].parent != mdp::kNoNode) fail("root has a parent", root);
  std::vector<mdp::NodeId> stack{root};
  size_t seen = 0;
  while (!stack.empty()) {
    mdp::NodeId id = stack.back();
    stack.pop_back();
    // A tree yields each node once, so more pops than nodes means some node was reached twice.
    if (++seen > arena.size()) fail("cycle in the tree", id);
    const mdp::Node& node = arena[id];
    if (node.open) fail("node left open", id);
    // The Document of an empty text ends on line 0, before its start.
    if (id != root && node.span.start.line > node.span.end.line) fail("span ends before it starts", id);
    if (node.span.start.line == 0 || node.span.start.column == 0)
      fail("span starts before line 1, column 1", id);
    mdp::NodeId previous = mdp::kNoNode;
    for (mdp::NodeId child = node.first_child; child != mdp::kNoNode; child = arena[child].next_sibling) {
      // The arena's index operator does no bounds check, so this must come before the child is
      // read.
      if (child >= arena.size()) fail("child index out of range", id);
      const mdp::Node& c = arena[child];
      if (c.parent != id) fail("child's parent link is wrong", child);
      if (c.previous_sibling != previous) fail("previous-sibling link is wrong", child);
      if (!mdp::may_contain(node.kind, c.kind)) fail("containment rule broken", child);
      previous = child;
      stack.push_back(child);
      if (stack.size() > arena.size()) fail("cycle among siblings", child);
    }
    // For a childless node both sides are kNoNode.
    if (node.last_child != previous) fail("last-child link is wrong", id);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const mdp::ParserOptions options = options_from(data[0]);
  // A one-byte input leaves an empty text, which is parsed too.
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  mdp::NodeArena arena;
  mdp::NodeId root = mdp::parse_markdown_document(arena, text, options);
  check_tree(arena, root);
  return 0;
}
