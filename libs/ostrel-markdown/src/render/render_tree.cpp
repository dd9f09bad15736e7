#include "render/render_tree.h"

#include "ostrel_markdown/ostrel_markdown.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "markdown_parser/markdown_parser.h"
#include "render/highlight_ahead.h"

namespace ostrel::markdown {

// The parser's arena holds 1024 nodes a chunk.
static_assert(RenderNodes::kChunk * sizeof(RenderNode) == 1024 * sizeof(mdp::Node),
              "a render chunk no longer fits the space a parser chunk leaves");

RenderId RenderTree::add(RenderKind kind, RenderId parent) {
  const RenderId id = static_cast<RenderId>(nodes.size());
  nodes.emplace_back();
  nodes.back().kind = kind;
  if (parent == id && id != 0) all_in_document = false;
  if (parent != id) {
    RenderNode& p = nodes[parent];
    if (p.last_child == kNoRender)
      p.first_child = id;
    else
      nodes[p.last_child].next_sibling = id;
    p.last_child = id;
  }
  return id;
}

std::vector<RenderId> RenderTree::children(const RenderNode& node) const {
  std::vector<RenderId> out;
  for (RenderId c = node.first_child; c != kNoRender; c = nodes[c].next_sibling) out.push_back(c);
  return out;
}

RenderId RenderTree::add_detached(RenderKind kind) {
  all_in_document = false;
  const RenderId id = static_cast<RenderId>(nodes.size());
  nodes.emplace_back();
  nodes.back().kind = kind;
  return id;
}

namespace {

using mdp::NodeKind;

// Byte offset of each line start (lines split at LF, CR and CRLF).
std::vector<size_t> line_table(std::string_view text) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
      starts.push_back(i + 1);
  }
  return starts;
}

size_t offset_of(const std::vector<size_t>& lines, size_t text_size, uint32_t line, uint32_t column,
                 bool end) {
  if (line == 0) return 0;
  const size_t base = line - 1 < lines.size() ? lines[line - 1] : text_size;
  // Start columns are 1-based; an inclusive end column becomes the exclusive offset.
  size_t off = base + (end ? column : (column > 0 ? column - 1 : 0));
  return off > text_size ? text_size : off;
}

// Splits an info string into its first word and the rest (Unicode white space).
void split_info(std::string_view info, std::optional<std::string>& word, std::optional<std::string>& rest) {
  size_t i = 0;
  const auto space_at = [&](size_t pos, size_t* len) {
    UChar32 c;
    int32_t p = static_cast<int32_t>(pos);
    U8_NEXT(info.data(), p, static_cast<int32_t>(info.size()), c);
    *len = static_cast<size_t>(p) - pos;
    return c >= 0 && u_isUWhiteSpace(c);
  };
  size_t len = 0;
  while (i < info.size() && space_at(i, &len)) i += len;
  size_t j = i;
  while (j < info.size() && !space_at(j, &len)) j += len;
  if (j > i) word = std::string(info.substr(i, j - i));
  size_t k = j;
  while (k < info.size() && space_at(k, &len)) k += len;
  if (k < info.size()) rest = std::string(info.substr(k));
}

// The front matter body between the fence lines.
std::string front_matter_body(std::string_view block, std::string_view fence) {
  const size_t first_end = block.find_first_of("\r\n");
  if (first_end == std::string_view::npos) return {};
  size_t pos =
      first_end +
      ((block[first_end] == '\r' && first_end + 1 < block.size() && block[first_end + 1] == '\n') ? 2 : 1);
  const size_t body_start = pos;
  // The closing fence is the first later line that is exactly the fence.
  while (pos < block.size()) {
    size_t eol = block.find_first_of("\r\n", pos);
    if (eol == std::string_view::npos) eol = block.size();
    if (block.substr(pos, eol - pos) == fence) return std::string(block.substr(body_start, pos - body_start));
    pos = eol;
    if (pos < block.size())
      pos += (block[pos] == '\r' && pos + 1 < block.size() && block[pos + 1] == '\n') ? 2 : 1;
  }
  return std::string(block.substr(body_start));
}

bool is_anchor_id(std::string_view id) {
  if (id.empty()) return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// The two HTML forms that converted documents carry and the preview shows as
// HTML: a line break and an empty named anchor. Everything else stays text.
std::optional<std::string> allowed_html(const mdp::NodeArena& arena, mdp::NodeId node, bool* consumes_next) {
  const std::string_view html = arena[node].text();
  *consumes_next = false;
  if (html == "<br>" || html == "<br/>" || html == "<br />") return std::string("<br>");
  constexpr std::string_view open = "<a id=\"";
  if (html.size() > open.size() + 2 && html.starts_with(open) && html.ends_with("\">")) {
    const std::string_view id = html.substr(open.size(), html.size() - open.size() - 2);
    const mdp::NodeId next = arena[node].next_sibling;
    if (is_anchor_id(id) && next != mdp::kNoNode && arena[next].kind == NodeKind::HtmlInline &&
        arena[next].text() == "</a>") {
      *consumes_next = true;
      return "<a id=\"" + std::string(id) + "\"></a>";
    }
  }
  return std::nullopt;
}

// HTML text without its complete comments: a comment shows nothing, so it
// is left out rather than shown as text. An unclosed one stays.
std::string without_comments(std::string_view html) {
  std::string out;
  size_t pos = 0;
  for (;;) {
    const size_t open = html.find("<!--", pos);
    const size_t close = open == std::string_view::npos ? open : html.find("-->", open + 4);
    if (close == std::string_view::npos) break;
    out += html.substr(pos, open - pos);
    pos = close + 3;
  }
  out += html.substr(pos);
  return out;
}

bool is_blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

AlertType alert_type(mdp::AlertType t) {
  switch (t) {
    case mdp::AlertType::Note:
      return AlertType::Note;
    case mdp::AlertType::Tip:
      return AlertType::Tip;
    case mdp::AlertType::Important:
      return AlertType::Important;
    case mdp::AlertType::Warning:
      return AlertType::Warning;
    case mdp::AlertType::Caution:
      return AlertType::Caution;
  }
  return AlertType::Note;
}

Alignment alignment(mdp::TableAlignment a) {
  switch (a) {
    case mdp::TableAlignment::Left:
      return Alignment::Left;
    case mdp::TableAlignment::Center:
      return Alignment::Center;
    case mdp::TableAlignment::Right:
      return Alignment::Right;
    case mdp::TableAlignment::None:
      break;
  }
  return Alignment::None;
}

class Builder {
 public:
  // The arena is the parse of this call alone: texts move out of it.
  Builder(mdp::NodeArena& arena, std::string_view source, std::string_view fence)
      : arena_(arena), source_(source), fence_(fence), lines_(line_table(source)) {}

  RenderTree build(mdp::NodeId root) {
    // Each arena chunk is freed once the walk has left all of its nodes still
    // in the tree, so the arena shrinks while the render tree grows.
    std::vector<uint32_t> pending(arena_.chunk_count(), 0);
    for (mdp::Traversal count(arena_, root); auto step = count.next();)
      if (step->second == mdp::Edge::Enter) ++pending[mdp::NodeArena::chunk_of(step->first)];
    // Chunks of merged or dropped nodes alone are never read again.
    for (uint32_t c = 0; c < pending.size(); ++c)
      if (pending[c] == 0) arena_.free_chunk(c);
    tree_.add(RenderKind::Document, 0);
    set_range(0, root);
    // parents_[i]: the render node that receives the children of the i-th open
    // parser node (a dropped kind passes its parent on).
    // The render node that takes the children of each open parser node (a
    // kind the preview drops passes its parent on).
    std::vector<RenderId> parents{0};
    mdp::Traversal walk(arena_, root);
    walk.next();  // the document itself
    bool skip_node = false;
    mdp::NodeId skipped = mdp::kNoNode;  // a subtree already accounted for
    // A chunk whose last node was left one step ago: the walk reads a node
    // once more after leaving it (for its sibling or parent), so the chunk
    // goes only after that.
    constexpr uint32_t kNoChunk = UINT32_MAX;
    uint32_t done_chunk = kNoChunk;
    while (auto step = walk.next()) {
      if (done_chunk != kNoChunk) {
        arena_.free_chunk(done_chunk);
        done_chunk = kNoChunk;
      }
      const auto [node, edge] = *step;
      if (node == root) break;
      if (edge == mdp::Edge::Leave && --pending[mdp::NodeArena::chunk_of(node)] == 0)
        done_chunk = mdp::NodeArena::chunk_of(node);
      if (skipped != mdp::kNoNode) {
        if (node == skipped && edge == mdp::Edge::Leave) skipped = mdp::kNoNode;
        continue;
      }
      if (edge == mdp::Edge::Leave) {
        parents.pop_back();
        continue;
      }
      if (skip_node) {
        skip_node = false;
        skipped = node;
        continue;
      }
      bool leaf = false;
      const RenderId into = enter(node, parents.back(), &leaf, &skip_node);
      if (leaf) {
        skipped = node;
        continue;
      }
      parents.push_back(into);
    }
    return std::move(tree_);
  }

 private:
  void set_range(RenderId id, mdp::NodeId node) {
    const mdp::SourceSpan& s = arena_[node].span;
    const size_t start = offset_of(lines_, source_.size(), s.start.line, s.start.column, false);
    const size_t end = offset_of(lines_, source_.size(), s.end.line, s.end.column, true);
    tree_[id].set_range(start, std::max(start, end));
  }

  // Only these kinds' ranges are read; the others stay without a side record.
  static bool keeps_range(RenderKind kind) {
    return kind == RenderKind::Document || kind == RenderKind::CodeBlock || kind == RenderKind::InlineMath ||
           kind == RenderKind::DisplayMath || kind == RenderKind::FrontMatter;
  }

  RenderId add(RenderKind kind, RenderId parent, mdp::NodeId node) {
    const RenderId id = tree_.add(kind, parent);
    if (keeps_range(kind)) set_range(id, node);
    // Nodes are made in document order: each is a child of the last one open.
    if (kind == RenderKind::CodeBlock) tree_.mark_chunk(id, RenderTree::kHasCode);
    if (kind == RenderKind::InlineMath || kind == RenderKind::DisplayMath)
      tree_.mark_chunk(id, RenderTree::kHasMath);
    return id;
  }

  // Makes the render node of `node` (or none) and answers the render node that
  // takes its children. `leaf` tells that the node's children are not walked.
  RenderId enter(mdp::NodeId node, RenderId parent, bool* leaf, bool* skip_next_sibling) {
    mdp::Node& n = arena_[node];
    switch (n.kind) {
      case NodeKind::BlockQuote:
      case NodeKind::FencedQuote:
        return add(RenderKind::BlockQuote, parent, node);
      case NodeKind::List: {
        const RenderId id = add(RenderKind::List, parent, node);
        tree_[id].ordered = n.list().list_type == mdp::ListType::Ordered;
        tree_[id].extra().start_number = n.list().start;
        tree_[id].tight = n.list().tight;
        return id;
      }
      case NodeKind::Item:
        return add(RenderKind::Item, parent, node);
      case NodeKind::TaskItem: {
        const RenderId id = add(RenderKind::TaskItem, parent, node);
        tree_[id].checked = n.task_item().symbol.has_value();
        return id;
      }
      case NodeKind::Paragraph: {
        return add(RenderKind::Paragraph, parent, node);
      }
      case NodeKind::Heading: {
        const RenderId id = add(RenderKind::Heading, parent, node);
        tree_[id].level = n.heading().level;
        return id;
      }
      case NodeKind::Emphasis:
        return add(RenderKind::Emphasis, parent, node);
      case NodeKind::Strong:
        return add(RenderKind::Strong, parent, node);
      case NodeKind::Strikethrough:
        return add(RenderKind::Strikethrough, parent, node);
      case NodeKind::Highlight:
        return add(RenderKind::Highlight, parent, node);
      case NodeKind::Table: {
        const RenderId id = add(RenderKind::Table, parent, node);
        for (auto a : n.table().alignments) tree_[id].extra().alignments.push_back(alignment(a));
        return id;
      }
      case NodeKind::TableRow:
        return add(n.table_row().header ? RenderKind::TableHead : RenderKind::TableRow, parent, node);
      case NodeKind::TableCell: {
        const RenderId id = add(RenderKind::TableCell, parent, node);
        // A cell of one plain text (most cells of a large table) keeps the
        // text itself: one render node fewer per cell.
        if (n.first_child != mdp::kNoNode && n.first_child == n.last_child &&
            arena_[n.first_child].kind == NodeKind::Text) {
          tree_[id].text = arena_[n.first_child].text();
          *leaf = true;
        }
        return id;
      }
      case NodeKind::FootnoteDefinition: {
        const RenderId id = add(RenderKind::FootnoteDefinition, parent, node);
        tree_[id].text = n.footnote_definition().name;
        return id;
      }
      case NodeKind::FootnoteReference: {
        const RenderId id = add(RenderKind::FootnoteReference, parent, node);
        tree_[id].text = n.footnote_reference().name;
        *leaf = true;
        return id;
      }
      case NodeKind::Link:
      case NodeKind::Image: {
        const RenderId id =
            add(n.kind == NodeKind::Link ? RenderKind::Link : RenderKind::Image, parent, node);
        tree_[id].text = n.link().url;
        tree_[id].extra().title = n.link().title;
        return id;
      }
      case NodeKind::ThematicBreak:
        add(RenderKind::ThematicBreak, parent, node);
        return parent;
      case NodeKind::HardBreak:
        add(RenderKind::HardBreak, parent, node);
        return parent;
      case NodeKind::SoftBreak: {
        const RenderId id = add(RenderKind::Text, parent, node);
        tree_[id].text = "\n";
        return parent;
      }
      case NodeKind::Text: {
        const RenderId id = add(RenderKind::Text, parent, node);
        tree_[id].text = n.text();
        return parent;
      }
      case NodeKind::CodeSpan: {
        const RenderId id = add(RenderKind::CodeSpan, parent, node);
        tree_[id].text = n.text();
        return parent;
      }
      case NodeKind::HtmlInline: {
        bool consumes_next = false;
        if (auto html = allowed_html(arena_, node, &consumes_next)) {
          const RenderId id = add(RenderKind::RawHtml, parent, node);
          tree_[id].text = std::move(*html);
          *skip_next_sibling = consumes_next;
          return parent;
        }
        // An inline comment is the whole node.
        if (n.text().starts_with("<!--")) return parent;
        const RenderId id = add(RenderKind::LiteralText, parent, node);
        tree_[id].text = n.text();
        return parent;
      }
      case NodeKind::HtmlBlock: {
        std::string text = without_comments(n.html_block().literal);
        if (is_blank(text)) return parent;
        const RenderId id = add(RenderKind::LiteralText, parent, node);
        tree_[id].text = std::move(text);
        return parent;
      }
      case NodeKind::Verbatim: {
        const RenderId id = add(RenderKind::LiteralText, parent, node);
        tree_[id].text = n.text();
        return parent;
      }
      case NodeKind::CodeBlock: {
        const RenderId id = add(RenderKind::CodeBlock, parent, node);
        auto& cb = n.code_block();
        tree_[id].text = std::move(cb.literal);
        tree_[id].fenced = cb.fenced;
        if (cb.fenced) {
          RenderExtra& extra = tree_[id].extra();
          split_info(cb.info, extra.info_word, extra.info_rest);
        }
        return parent;
      }
      case NodeKind::FrontMatter: {
        const RenderId id = add(RenderKind::FrontMatter, parent, node);
        const std::string_view block = n.text();
        const size_t first_end = block.find_first_of("\r\n");
        const std::string_view first = block.substr(0, first_end);
        tree_[id].language = first == "+++" ? FrontMatterLanguage::Toml : FrontMatterLanguage::Yaml;
        tree_[id].text = front_matter_body(block, fence_.empty() ? first : fence_);
        return parent;
      }
      case NodeKind::Math: {
        const RenderId id =
            add(n.math().display_math ? RenderKind::DisplayMath : RenderKind::InlineMath, parent, node);
        tree_[id].text = std::move(n.math().literal);
        return parent;
      }
      case NodeKind::Alert: {
        const RenderId id = add(RenderKind::Alert, parent, node);
        tree_[id].alert = alert_type(n.alert().alert_type);
        // Text after the marker is already the alert's first paragraph.
        return id;
      }
      default:
        // Kinds the preview does not render keep only their children.
        return parent;
    }
  }

  mdp::NodeArena& arena_;
  std::string_view source_;
  std::string_view fence_;
  std::vector<size_t> lines_;
  RenderTree tree_;
};

}  // namespace

std::string code_block_info(const RenderNode& n) {
  const RenderExtra& extra = n.extra_or_empty();
  if (!extra.info_word) return {};
  std::string info = *extra.info_word;
  if (extra.info_rest) info += " " + *extra.info_rest;
  return info;
}

bool is_diagram_info(std::string_view info) { return info.substr(0, info.find(' ')) == "mermaid"; }

RenderTree parse_markdown(std::string_view markdown) {
  mdp::ParserOptions options = mdp::preview_options();
  // A byte-order mark before the fence goes with the front matter.
  std::string_view text = markdown;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::string_view first_line = text.substr(0, text.find_first_of("\r\n"));
  if (first_line == "---" || first_line == "+++") options.front_matter_fence = std::string(first_line);
  mdp::NodeArena arena;
  const mdp::NodeId root = mdp::parse_markdown_document(arena, markdown, options);
  return Builder(arena, markdown, options.front_matter_fence.value_or("")).build(root);
}

struct SharedParse::State {
  std::string_view markdown;
  std::optional<RenderTree> tree;
  std::unique_ptr<HighlightAhead> highlighting;
};

namespace {
thread_local SharedParse::State* current_scope = nullptr;

SharedParse::State* scope_for(std::string_view markdown) {
  SharedParse::State* scope = current_scope;
  if (scope == nullptr || scope->markdown.data() != markdown.data() ||
      scope->markdown.size() != markdown.size())
    return nullptr;
  return scope;
}
}  // namespace

SharedParse::SharedParse(std::string_view markdown) : state_(std::make_unique<State>()) {
  state_->markdown = markdown;
  if (current_scope != nullptr) return;
  current_scope = state_.get();
  // The code blocks a scan finds begin highlighting while the text is parsed.
  state_->highlighting = std::make_unique<HighlightAhead>(scan_fenced_blocks(markdown));
}

void SharedParse::drop_tree() { state_->tree.reset(); }

SharedParse::~SharedParse() {
  if (current_scope == state_.get()) current_scope = nullptr;
}

const RenderTree* shared_tree(std::string_view markdown) {
  SharedParse::State* scope = scope_for(markdown);
  if (scope == nullptr) return nullptr;
  if (!scope->tree) scope->tree.emplace(parse_markdown(markdown));
  return &*scope->tree;
}

std::optional<RenderTree> take_shared_tree(std::string_view markdown) {
  SharedParse::State* scope = scope_for(markdown);
  if (scope == nullptr || !scope->tree) return std::nullopt;
  std::optional<RenderTree> tree = std::move(scope->tree);
  scope->tree.reset();
  return tree;
}

std::unique_ptr<HighlightAhead> take_shared_highlighting(std::string_view markdown) {
  SharedParse::State* scope = scope_for(markdown);
  if (scope == nullptr) return nullptr;
  return std::move(scope->highlighting);
}

}  // namespace ostrel::markdown
