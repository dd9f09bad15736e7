// Arena storage, tree links, containment rules and the depth-first walk.
#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <utility>
#include "markdown_parser/markdown_parser.h"

#include "parser/fault.h"

namespace mdp {

namespace {
// Must stay equal to 1 << kChunkBits, since an id is split by shift and mask: with 1024 nodes to a
// chunk, id 2500 is slot 452 of chunk 2.
constexpr size_t kChunkNodes = size_t{1} << 10;
// Shared text block; a text over a quarter of it gets a block of its own, so
// that a block switch leaves little unused.
constexpr size_t kTextBlock = size_t{64} << 10;
// 16384 bytes. The test against it is strict, so a request for exactly that many bytes still goes
// to a shared block.
constexpr size_t kOwnBlockOver = kTextBlock / 4;
}  // namespace

// Chunks are raw memory from operator new, so this gives back the memory and runs no destructors.
// Whoever resets a chunk must destroy its nodes first.
void NodeArena::ChunkDeleter::operator()(Node* chunk) const { ::operator delete(static_cast<void*>(chunk)); }

NodeArena::~NodeArena() {
  // Only the first size_ slots hold constructed nodes; each chunk is freed
  // right after its nodes, in allocation order.
  for (size_t c = 0; c < chunks_.size(); ++c) {
    const size_t first = c * kChunkNodes;
    // The comparison keeps the unsigned subtraction from wrapping. With size_ at 1500, chunk 0 has
    // 1024 nodes to destroy and chunk 1 has 476.
    const size_t used = size_ > first ? std::min<size_t>(kChunkNodes, size_ - first) : 0;
    Node* chunk = chunks_[c].get();
    if (chunk == nullptr) continue;  // freed already
    for (size_t i = 0; i < used; ++i) chunk[i].~Node();
    chunks_[c].reset();
  }
}

// Destroys one chunk's nodes ahead of the arena. size_ and the other chunks keep their values, so
// remaining ids still resolve, but an id inside the freed chunk must not be used again. Unknown
// and already freed chunks are ignored, and pooled text is left alone.
void NodeArena::free_chunk(uint32_t chunk) {
  if (chunk >= chunks_.size() || !chunks_[chunk]) return;
  // Set only when a chunk is really released; from then on alloc reports a fault.
  chunk_freed_ = true;
  const size_t first = size_t{chunk} * kChunkNodes;
  const size_t used = size_ > first ? std::min<size_t>(kChunkNodes, size_ - first) : 0;
  Node* nodes = chunks_[chunk].get();
  for (size_t i = 0; i < used; ++i) nodes[i].~Node();
  chunks_[chunk].reset();
}

// Ids are handed out densely: the new id is the old node count. Adding a chunk moves only the
// chunk pointers, so references to existing nodes stay valid across calls.
NodeId NodeArena::alloc(NodeKind kind, NodeValue value, SourceSpan span) {
  static_assert(kChunkNodes == (size_t{1} << kChunkBits));
  static_assert(alignof(Node) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  const uint32_t id = size_;
  // kNoNode marks an absent link, so it can't also name a node.
  if (id == kNoNode) detail::internal_fault("node arena exhausted");
  if (chunk_freed_) detail::internal_fault("node allocated after a chunk was freed");
  if ((id >> kChunkBits) >= chunks_.size()) {
    // Owned before push_back runs, so the memory is released if growing the vector throws.
    std::unique_ptr<Node[], ChunkDeleter> chunk(
        static_cast<Node*>(::operator new(kChunkNodes * sizeof(Node))));
    chunks_.push_back(std::move(chunk));
  }
  Node* slot = &chunks_[id >> kChunkBits][id & kChunkMask];
  ::new (static_cast<void*>(slot)) Node{.value = std::move(value), .kind = kind, .span = span};
  // Counted only once the node is built, so that no destructor loop reaches an unbuilt slot.
  ++size_;
  return id;
}

// Starts with an empty PooledText, because set_text accepts only a node that already holds one,
// then copies the bytes into the pool.
NodeId NodeArena::alloc(NodeKind kind, std::string_view text, SourceSpan span) {
  const NodeId id = alloc(kind, NodeValue(PooledText()), span);
  set_text(id, text);
  return id;
}

PooledText& NodeArena::text_slot(NodeId id) {
  PooledText* t = std::get_if<PooledText>(&(*this)[id].value);
  if (t == nullptr) detail::internal_fault("text written to a node without text");
  return *t;
}

// Hands out `size` bytes at a place where `capacity` bytes are free; `size` must not exceed
// `capacity`. In a shared block only `size` is consumed, so the spare room is no exclusive claim:
// the next allocation may take it. last_end_ and last_limit_ describe the newest allocation, which
// is what append_text and reserve_text consult to grow it in place.
char* NodeArena::pool_alloc(size_t size, size_t capacity) {
  if (capacity > UINT32_MAX) detail::internal_fault("text too long");
  // Tried first for each size, so even a 20000-byte text lands in the shared block when it fits.
  // Before the first block both pointers are equal and any non-zero request falls through.
  if (capacity <= static_cast<size_t>(bump_limit_ - bump_)) {
    char* p = bump_;
    bump_ += size;
    last_end_ = bump_;
    last_limit_ = bump_limit_;
    return p;
  }
  // bump_ and bump_limit_ stay as they are, so later small texts go on filling the current shared
  // block.
  if (capacity > kOwnBlockOver) {
    text_blocks_.push_back(std::make_unique_for_overwrite<char[]>(capacity));
    text_pool_bytes_ += capacity;
    char* p = text_blocks_.back().get();
    last_end_ = p + size;
    last_limit_ = p + capacity;
    return p;
  }
  // The tail of the previous shared block is given up. The request is at most 16384 bytes and did
  // not fit, so less than that is lost.
  text_blocks_.push_back(std::make_unique_for_overwrite<char[]>(kTextBlock));
  text_pool_bytes_ += kTextBlock;
  bump_ = text_blocks_.back().get();
  bump_limit_ = bump_ + kTextBlock;
  char* p = bump_;
  bump_ += size;
  last_end_ = bump_;
  last_limit_ = bump_limit_;
  return p;
}

// Empty text drops the reference, a part of the node's own text is only re-pointed, and other text
// is copied. The bytes used before are not reclaimed in any of the cases.
void NodeArena::set_text(NodeId id, std::string_view text) {
  PooledText& t = text_slot(id);
  if (text.empty()) {
    t = PooledText();
    return;
  }
  // std::less_equal gives a total order even for pointers into unrelated arrays, where the
  // built-in operators promise none.
  const std::string_view now = t.view();
  // A part of the node's own text (a trim, a cut): point at it, no copy.
  if (!now.empty() && std::less_equal<const char*>()(now.data(), text.data()) &&
      std::less_equal<const char*>()(text.data() + text.size(), now.data() + now.size())) {
    // Cutting the front of the newest text keeps its end at last_end_, so it can still grow in
    // place. Cutting its tail moves the end away, and the next append copies.
    t = PooledText(text.data(), static_cast<uint32_t>(text.size()));
    return;
  }
  char* p = pool_alloc(text.size(), text.size());
  std::memcpy(p, text.data(), text.size());
  t = PooledText(p, static_cast<uint32_t>(text.size()));
}

// Stores the reference as given and takes nothing from the pool, so the bytes behind it must
// outlive their use through this node.
void NodeArena::set_text(NodeId id, PooledText text) { text_slot(id) = text; }

// Prepares for appends up to `total` bytes without changing the visible text. The room lasts only
// while this text is the newest allocation; after another one, append_text copies as usual.
void NodeArena::reserve_text(NodeId id, size_t total) {
  PooledText& t = text_slot(id);
  const size_t size = t.size();
  if (total <= size) return;
  char* end = const_cast<char*>(t.data()) + size;
  // Already the newest allocation with enough room behind it, so there is nothing to move.
  if (size > 0 && end == last_end_ && total - size <= static_cast<size_t>(last_limit_ - last_end_)) return;
  char* p = pool_alloc(size, total);
  if (size > 0) std::memcpy(p, t.data(), size);
  t = PooledText(p, static_cast<uint32_t>(size));
}

// Grows the text in place or moves it to a larger spot. `text` may itself view pooled bytes:
// growing writes only past the used end, and pool_alloc frees nothing.
void NodeArena::append_text(NodeId id, std::string_view text) {
  if (text.empty()) return;
  PooledText& t = text_slot(id);
  const size_t size = t.size();
  // Written as a subtraction so that the check itself can't overflow.
  if (size > UINT32_MAX - text.size()) detail::internal_fault("text too long");
  // The most recent allocation grows in place while its block has room.
  if (size > 0 && t.data() + size == last_end_ &&
      text.size() <= static_cast<size_t>(last_limit_ - last_end_)) {
    std::memcpy(last_end_, text.data(), text.size());
    last_end_ += text.size();
    // An equal limit means the text lies in the shared block. The shared cursor must follow it, or
    // the next pool_alloc would hand out the bytes just written.
    if (bump_ != nullptr && last_limit_ == bump_limit_) bump_ = last_end_;
    t = PooledText(t.data(), static_cast<uint32_t>(size + text.size()));
    return;
  }
  const size_t total = size + text.size();
  // A large text grows by half again, so that repeated appends stay linear.
  const size_t capacity = total > kOwnBlockOver ? std::min<size_t>(UINT32_MAX, total + total / 2) : total;
  char* p = pool_alloc(total, capacity);
  if (size > 0) std::memcpy(p, t.data(), size);
  std::memcpy(p + size, text.data(), text.size());
  t = PooledText(p, static_cast<uint32_t>(total));
}

namespace detail {

// Slots are owning raw pointers, and deleting an empty one does nothing.
ContentTable::~ContentTable() {
  for (size_t p = 0; p < pages_.size(); ++p) {
    if (!pages_[p]) continue;
    for (uint32_t i = 0; i <= kPageMask; ++i) delete pages_[p][i];
  }
}

NodeContent& ContentTable::ensure(NodeId id) {
  if (NodeContent* found = find(id)) return *found;
  put(id, std::make_unique<NodeContent>());
  return *find(id);
}

// Takes ownership and replaces what was there. The old content is destroyed first, which also
// keeps the page count right; a null `content` therefore just removes the entry.
void ContentTable::put(NodeId id, std::unique_ptr<NodeContent> content) {
  take(id);
  if (!content) return;
  const size_t page = id >> kPageBits;
  if (page >= pages_.size()) {
    pages_.resize(page + 1);
    counts_.resize(page + 1, 0);
  }
  // The array form value-initializes, so each slot starts null, which means no content.
  if (!pages_[page]) pages_[page] = std::make_unique<NodeContent*[]>(size_t{kPageMask} + 1);
  pages_[page][id & kPageMask] = content.release();
  ++counts_[page];
}

// Hands the content to the caller and leaves the slot empty, or returns null if there was none.
std::unique_ptr<NodeContent> ContentTable::take(NodeId id) {
  const size_t page = id >> kPageBits;
  if (page >= pages_.size() || !pages_[page]) return nullptr;
  std::unique_ptr<NodeContent> out(std::exchange(pages_[page][id & kPageMask], nullptr));
  // The count drops only when something was taken, and the last entry to go releases its page.
  if (out && --counts_[page] == 0) pages_[page].reset();
  return out;
}

}  // namespace detail

// Closes the gap among the siblings and moves the parent's end links, then clears the node's own
// links. Its children stay attached, so a whole subtree is cut out. A node linked nowhere passes
// through unchanged.
void NodeArena::detach(NodeId node) {
  Node& n = (*this)[node];
  if (n.previous_sibling != kNoNode) (*this)[n.previous_sibling].next_sibling = n.next_sibling;
  if (n.next_sibling != kNoNode) (*this)[n.next_sibling].previous_sibling = n.previous_sibling;
  if (n.parent != kNoNode) {
    Node& p = (*this)[n.parent];
    if (p.first_child == node) p.first_child = n.next_sibling;
    if (p.last_child == node) p.last_child = n.previous_sibling;
  }
  n.parent = n.previous_sibling = n.next_sibling = kNoNode;
}

// Moves `child`, with its subtree, to the end of `parent`. Neither may_contain nor a cycle is
// checked here, so the caller must not append a node below itself.
void NodeArena::append(NodeId parent, NodeId child) {
  Node& c = (*this)[child];
  // Most appended nodes are new and linked nowhere yet.
  if (c.parent != kNoNode || c.previous_sibling != kNoNode || c.next_sibling != kNoNode) detach(child);
  // The end links are read only after the detach: if `child` was already the last child,
  // last_child would otherwise still name it and it would be linked to itself.
  Node& p = (*this)[parent];
  c.parent = parent;
  c.previous_sibling = p.last_child;
  if (p.last_child != kNoNode)
    (*this)[p.last_child].next_sibling = child;
  else
    p.first_child = child;
  p.last_child = child;
}

void NodeArena::prepend(NodeId parent, NodeId child) {
  detach(child);
  Node& p = (*this)[parent];
  Node& c = (*this)[child];
  c.parent = parent;
  c.next_sibling = p.first_child;
  if (p.first_child != kNoNode)
    (*this)[p.first_child].previous_sibling = child;
  else
    p.last_child = child;
  p.first_child = child;
}

// `sibling` must be a different node from `node`. It is detached first because it may already be
// the next sibling, and n.next_sibling has to be read after that gap is closed.
void NodeArena::insert_after(NodeId node, NodeId sibling) {
  detach(sibling);
  Node& n = (*this)[node];
  Node& s = (*this)[sibling];
  s.parent = n.parent;
  s.previous_sibling = node;
  s.next_sibling = n.next_sibling;
  // Without a next sibling the new node becomes the parent's last child. Nodes without a parent
  // can be chained as well.
  if (n.next_sibling != kNoNode)
    (*this)[n.next_sibling].previous_sibling = sibling;
  else if (n.parent != kNoNode)
    (*this)[n.parent].last_child = sibling;
  n.next_sibling = sibling;
}

// Mirror of insert_after, with the same need to detach first and for two different nodes.
void NodeArena::insert_before(NodeId node, NodeId sibling) {
  detach(sibling);
  Node& n = (*this)[node];
  Node& s = (*this)[sibling];
  s.parent = n.parent;
  s.next_sibling = node;
  s.previous_sibling = n.previous_sibling;
  if (n.previous_sibling != kNoNode)
    (*this)[n.previous_sibling].next_sibling = sibling;
  else if (n.parent != kNoNode)
    (*this)[n.parent].first_child = sibling;
  n.previous_sibling = sibling;
}

namespace {

// One bit per kind, so kind values must stay below 64.
constexpr uint64_t bit(NodeKind k) { return uint64_t{1} << static_cast<unsigned>(k); }

// These parents take exactly the kinds in kBlockChildren.
constexpr uint64_t kBlockContainers =
    bit(NodeKind::Document) | bit(NodeKind::BlockQuote) | bit(NodeKind::Item) |
    bit(NodeKind::DefinitionTerm) | bit(NodeKind::DefinitionBody) | bit(NodeKind::FootnoteDefinition) |
    bit(NodeKind::TaskItem) | bit(NodeKind::FencedQuote) | bit(NodeKind::Alert) | bit(NodeKind::Callout) |
    bit(NodeKind::CalloutTitle) | bit(NodeKind::ColonFence);

// Item and TaskItem are absent on purpose: an Item goes only under a List, a TaskItem under a List
// or a TableCell.
constexpr uint64_t kBlockChildren =
    bit(NodeKind::BlockQuote) | bit(NodeKind::List) | bit(NodeKind::DefinitionList) |
    bit(NodeKind::DefinitionItem) | bit(NodeKind::DefinitionTerm) | bit(NodeKind::DefinitionBody) |
    bit(NodeKind::CodeBlock) | bit(NodeKind::HtmlBlock) | bit(NodeKind::Paragraph) | bit(NodeKind::Heading) |
    bit(NodeKind::ThematicBreak) | bit(NodeKind::FootnoteDefinition) | bit(NodeKind::Table) |
    bit(NodeKind::TableRow) | bit(NodeKind::TableCell) | bit(NodeKind::FencedQuote) | bit(NodeKind::Alert) |
    bit(NodeKind::Callout) | bit(NodeKind::CalloutTitle) | bit(NodeKind::DashHashLine) |
    bit(NodeKind::ColonFence) | bit(NodeKind::CommentBlock);

constexpr uint64_t kLeaves = bit(NodeKind::FrontMatter) | bit(NodeKind::CodeBlock) |
                             bit(NodeKind::HtmlBlock) | bit(NodeKind::ThematicBreak) | bit(NodeKind::Text) |
                             bit(NodeKind::SoftBreak) | bit(NodeKind::HardBreak) | bit(NodeKind::CodeSpan) |
                             bit(NodeKind::HtmlInline) | bit(NodeKind::Verbatim) |
                             bit(NodeKind::FootnoteReference) | bit(NodeKind::Math) | bit(NodeKind::Comment) |
                             bit(NodeKind::CommentBlock);

constexpr uint64_t kCellInlines =
    bit(NodeKind::Text) | bit(NodeKind::TaskItem) | bit(NodeKind::CodeSpan) | bit(NodeKind::HtmlInline) |
    bit(NodeKind::Emphasis) | bit(NodeKind::Strong) | bit(NodeKind::Strikethrough) |
    bit(NodeKind::Highlight) | bit(NodeKind::Insert) | bit(NodeKind::Superscript) | bit(NodeKind::Link) |
    bit(NodeKind::Image) | bit(NodeKind::FootnoteReference) | bit(NodeKind::Math) |
    bit(NodeKind::EscapedChar) | bit(NodeKind::DoubleBracketLink) | bit(NodeKind::Underline) |
    bit(NodeKind::Subscript) | bit(NodeKind::Spoiler) | bit(NodeKind::LiteralDelimiter) |
    bit(NodeKind::Comment);

// Ordinary inline parents differ from table cells in two ways: they take line breaks but no
// TaskItem.
constexpr uint64_t kInlines =
    (kCellInlines & ~bit(NodeKind::TaskItem)) | bit(NodeKind::SoftBreak) | bit(NodeKind::HardBreak);

}  // namespace

// The order of the tests matters: rules tied to the child come first and override the masks for
// the parent.
bool may_contain(NodeKind parent, NodeKind child) {
  if (child == NodeKind::Document) return false;
  // The front matter sits directly under the root and nowhere else.
  if (child == NodeKind::FrontMatter) return parent == NodeKind::Document;
  // Comes before the leaf test, so Verbatim is accepted even below a leaf.
  if (child == NodeKind::Verbatim) return true;
  // kBlockChildren holds CalloutTitle too, so without this line any block container would accept
  // it.
  if (child == NodeKind::CalloutTitle) return parent == NodeKind::Callout;
  const uint64_t p = bit(parent);
  const uint64_t c = bit(child);
  if (p & kBlockContainers) return (c & kBlockChildren) != 0;
  if (p & kLeaves) return false;
  switch (parent) {
    case NodeKind::List:
      return child == NodeKind::Item || child == NodeKind::TaskItem;
    case NodeKind::DefinitionList:
      return child == NodeKind::DefinitionItem;
    case NodeKind::DefinitionItem:
      return child == NodeKind::DefinitionTerm || child == NodeKind::DefinitionBody;
    case NodeKind::Table:
      return child == NodeKind::TableRow;
    case NodeKind::TableRow:
      return child == NodeKind::TableCell;
    case NodeKind::EscapedChar:
      return child == NodeKind::Text;
    case NodeKind::TableCell:
      return (c & kCellInlines) != 0;
    // Parents left over here, such as Paragraph, Heading, Emphasis and Link, hold inline content.
    // A new kind that is added to no mask or case also lands here.
    default:
      return (c & kInlines) != 0;
  }
}

bool may_contain(const NodeArena& arena, NodeId parent, NodeKind child) {
  return may_contain(arena[parent].kind, child);
}

void Traversal::modified_during_walk() { detail::internal_fault("tree modified during iteration"); }

}  // namespace mdp
