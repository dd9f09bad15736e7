#pragma once
// The renderer's own tree, copied out of the parser's arena. Nodes live in one
// vector and refer to their children by index, so no walk or teardown recurses.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::markdown {

enum class RenderKind : uint8_t {
  Document,
  BlockQuote,
  List,
  Item,
  TaskItem,
  Paragraph,
  Heading,
  Emphasis,
  Strong,
  Strikethrough,
  Table,
  TableHead,
  TableRow,
  TableCell,
  FootnoteDefinition,
  FootnoteReference,
  Link,
  Image,
  ThematicBreak,
  HardBreak,
  Text,
  LiteralText,  // former document HTML, shown as text
  RawHtml,      // the two HTML forms converted documents carry: <br> and <a id="...">
  CodeSpan,
  CodeBlock,
  FrontMatter,
  InlineMath,
  DisplayMath,
  Alert,
  Highlight,
};

enum class Alignment : uint8_t { None, Left, Center, Right };
enum class AlertType : uint8_t { Note, Tip, Important, Warning, Caution };
enum class FrontMatterLanguage : uint8_t { Yaml, Toml };

using RenderId = uint32_t;
inline constexpr RenderId kNoRender = UINT32_MAX;

// The fields only a few kinds use, kept out of the node so that the many text
// and inline nodes of a large document stay small.
struct RenderExtra {
  std::string title;                     // Link, Image
  std::optional<std::string> info_word;  // CodeBlock: first word of the info string
  std::optional<std::string> info_rest;  // CodeBlock: the rest of it
  std::vector<Alignment> alignments;     // Table
  uint64_t start_number = 1;             // List
};

struct RenderNode {
  RenderKind kind = RenderKind::Document;
  uint8_t level = 1;                      // Heading
  bool fenced : 1 = false;                // CodeBlock
  bool ordered : 1 = false;               // List
  bool tight : 1 = false;                 // List
  bool checked : 1 = false;               // TaskItem
  AlertType alert : 3 = AlertType::Note;  // Alert
  FrontMatterLanguage language : 1 = FrontMatterLanguage::Yaml;
  // Children in order, linked: no list of its own per node.
  RenderId first_child = kNoRender;
  RenderId last_child = kNoRender;
  RenderId next_sibling = kNoRender;
  // Byte range in the source: CodeBlock, InlineMath, DisplayMath, FrontMatter
  // and the front-matter table, whose users ask for it. Kept in the node: a
  // document may hold millions of formulas. Sources are far below 4 GiB.
  uint32_t range_start = 0;
  uint32_t range_end = 0;
  // Text, LiteralText, CodeSpan, code text, TeX, front matter body, footnote
  // and definition names, link and image destinations, a table cell's one
  // plain text.
  std::string text;
  std::unique_ptr<RenderExtra> extra_record;

  // The rare fields, made on first write.
  RenderExtra& extra() {
    if (!extra_record) extra_record = std::make_unique<RenderExtra>();
    return *extra_record;
  }
  // The rare fields for reading (empty ones when never written).
  const RenderExtra& extra_or_empty() const {
    static const RenderExtra kEmpty;
    return extra_record ? *extra_record : kEmpty;
  }
  size_t start() const { return range_start; }
  size_t end() const { return range_end; }
  void set_range(size_t start, size_t end) {
    range_start = static_cast<uint32_t>(std::min<size_t>(start, UINT32_MAX));
    range_end = static_cast<uint32_t>(std::min<size_t>(end, UINT32_MAX));
  }
};
// Millions of nodes make a large document's tree: the node stays this size.
static_assert(sizeof(RenderNode) == 64);

// Render nodes in chunks of a fixed count: a large tree grows without copying
// itself and takes up the memory the parser's arena gives back chunk by chunk
// while the tree is built (a chunk has the byte size of an arena chunk, so it
// fits the space one leaves). The first chunk grows as a small tree needs (its
// nodes may move then), the later ones are made whole.
class RenderNodes {
 public:
  static constexpr size_t kChunk = 832;  // 832 x 64 B = 1024 parser nodes x 52 B

  RenderNode& operator[](size_t i) { return chunks_[i / kChunk][i % kChunk]; }
  const RenderNode& operator[](size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
  size_t size() const { return size_; }
  RenderNode& back() { return chunks_.back().back(); }
  RenderNode& emplace_back() {
    if (size_ % kChunk == 0) {
      chunks_.emplace_back();
      if (size_ > 0) chunks_.back().reserve(kChunk);
    }
    ++size_;
    return chunks_.back().emplace_back();
  }
  size_t chunk_count() const { return chunks_.size(); }
  // Destroys the nodes of a whole chunk other than the first and the last, for
  // a reader that will never touch them again.
  void release_chunk(size_t chunk) {
    if (chunk == 0 || chunk + 1 >= chunks_.size()) return;
    std::vector<RenderNode>().swap(chunks_[chunk]);
  }

  class const_iterator {
   public:
    const_iterator(const RenderNodes* nodes, size_t i) : nodes_(nodes), i_(i) {}
    const RenderNode& operator*() const { return (*nodes_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const const_iterator& other) const { return i_ != other.i_; }

   private:
    const RenderNodes* nodes_;
    size_t i_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

 private:
  std::vector<std::vector<RenderNode>> chunks_;
  size_t size_ = 0;
};

struct RenderTree {
  RenderNodes nodes;  // nodes[0] is the document
  // Which chunks of nodes hold a code block or math, marked as the parse is
  // copied: their finders skip the other chunks (a large table has none).
  static constexpr uint8_t kHasCode = 1;
  static constexpr uint8_t kHasMath = 2;
  std::vector<uint8_t> chunk_marks;
  void mark_chunk(RenderId id, uint8_t mark) {
    const size_t chunk = id / RenderNodes::kChunk;
    if (chunk_marks.size() <= chunk) chunk_marks.resize(chunk + 1, 0);
    chunk_marks[chunk] |= mark;
  }
  // Calls `visit` on each node of the chunks marked so, in node order (the
  // order of the document for a parsed tree).
  template <class Visit>
  void for_each_marked(uint8_t mark, Visit&& visit) const {
    for (size_t c = 0; c < chunk_marks.size(); ++c) {
      if (!(chunk_marks[c] & mark)) continue;
      const size_t end = std::min(nodes.size(), (c + 1) * RenderNodes::kChunk);
      for (size_t i = c * RenderNodes::kChunk; i < end; ++i) visit(nodes[i]);
    }
  }
  // Whether a walk from the document meets every node (false once a node is
  // made outside it).
  bool all_in_document = true;
  RenderId add(RenderKind kind, RenderId parent);
  RenderId add_detached(RenderKind kind);
  RenderNode& operator[](RenderId id) { return nodes[id]; }
  // The children of a node, as a list (for the few places that want one).
  std::vector<RenderId> children(const RenderNode& node) const;
  const RenderNode& operator[](RenderId id) const { return nodes[id]; }
};

// A code block's info text as the page gives it: the first word, then the
// rest after one space; empty for an indented block.
std::string code_block_info(const RenderNode& n);

// Whether a code block with this info text is a diagram (its first word is
// "mermaid"); an indented block's empty info never is.
bool is_diagram_info(std::string_view info);

// Parses with the preview's parser options (front matter by the first line)
// and builds the render tree.
RenderTree parse_markdown(std::string_view markdown);

// The tree of this text from the thread's SharedParse scope, parsed on first
// use, or null when no scope covers this buffer.
const RenderTree* shared_tree(std::string_view markdown);
// The scope's tree for a consumer that changes it; the scope parses afresh if
// asked again.
std::optional<RenderTree> take_shared_tree(std::string_view markdown);

}  // namespace ostrel::markdown
