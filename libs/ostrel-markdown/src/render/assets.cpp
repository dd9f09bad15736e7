#include <algorithm>

#include "ostrel_markdown/ostrel_markdown.h"
#include "render/render_tree.h"

namespace ostrel::markdown {

namespace {

template <class Visit>
void walk(const RenderTree& tree, Visit&& visit) {
  std::vector<RenderId> stack{0};
  while (!stack.empty()) {
    const RenderId id = stack.back();
    stack.pop_back();
    visit(tree[id]);
    // Children pushed last to first, so the first is visited next.
    const size_t mark = stack.size();
    for (RenderId c = tree[id].first_child; c != kNoRender; c = tree[c].next_sibling) stack.push_back(c);
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
  }
}

// The scope's tree when one covers this text, else a parse of our own.
const RenderTree& tree_of(std::string_view markdown, std::optional<RenderTree>& own) {
  if (const RenderTree* shared = shared_tree(markdown)) return *shared;
  return own.emplace(parse_markdown(markdown));
}

}  // namespace

std::vector<DiagramBlock> collect_diagram_blocks(std::string_view markdown) {
  std::optional<RenderTree> own;
  const RenderTree& tree = tree_of(markdown, own);
  std::vector<DiagramBlock> blocks;
  walk(tree, [&](const RenderNode& n) {
    if (n.kind == RenderKind::CodeBlock && n.extra_or_empty().info_word == "mermaid")
      blocks.push_back({n.text, n.start(), n.end()});
  });
  return blocks;
}

std::vector<MathSpan> collect_math_spans(std::string_view markdown) {
  std::optional<RenderTree> own;
  const RenderTree& tree = tree_of(markdown, own);
  std::vector<MathSpan> spans;
  walk(tree, [&](const RenderNode& n) {
    if (n.kind == RenderKind::InlineMath || n.kind == RenderKind::DisplayMath)
      spans.push_back({n.text, n.start(), n.end(), n.kind == RenderKind::DisplayMath});
  });
  return spans;
}

}  // namespace ostrel::markdown
