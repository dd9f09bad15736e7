#include "ostrel_markdown/ostrel_markdown.h"
#include "render/render_tree.h"

#include <string_view>
#include <unordered_set>

namespace ostrel::markdown {

namespace {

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
  tree.for_each_marked(RenderTree::kHasCode, [&](const RenderNode& n) {
    if (n.kind != RenderKind::CodeBlock) return;
    // The first word alone is the whole info text's first word.
    const std::optional<std::string>& word = n.extra_or_empty().info_word;
    if (word && is_diagram_info(*word)) blocks.push_back({n.text, n.start(), n.end()});
  });
  return blocks;
}

std::vector<MathSpan> collect_math_spans(std::string_view markdown) {
  std::optional<RenderTree> own;
  const RenderTree& tree = tree_of(markdown, own);
  std::vector<MathSpan> spans;
  // A formula written again is the same image: only its first place is
  // listed, so a page of a million copies of one formula lists one.
  std::unordered_set<std::string_view> seen[2];
  tree.for_each_marked(RenderTree::kHasMath, [&](const RenderNode& n) {
    if (n.kind != RenderKind::InlineMath && n.kind != RenderKind::DisplayMath) return;
    const bool display = n.kind == RenderKind::DisplayMath;
    if (seen[display].insert(n.text).second) spans.push_back({n.text, n.start(), n.end(), display});
  });
  return spans;
}

}  // namespace ostrel::markdown
