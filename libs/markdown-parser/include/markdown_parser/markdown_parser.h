#pragma once
// Markdown parser: CommonMark with the GitHub extensions and our own additions,
// parsed into an index-based arena tree of typed nodes with source positions.
//
// Nodes are addressed by NodeId into the caller's NodeArena; links are indices,
// so no walk or teardown recurses, whatever the nesting of the input.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mdp {

using NodeId = uint32_t;
inline constexpr NodeId kNoNode = 0xFFFFFFFFu;

// Lines count from 1; columns count bytes from 1; `end` is inclusive and an end
// column of 0 means the block is still open.
struct SourcePoint {
  uint32_t line = 0;
  uint32_t column = 0;
  friend bool operator==(const SourcePoint&, const SourcePoint&) = default;
  friend auto operator<=>(const SourcePoint&, const SourcePoint&) = default;
};

struct SourceSpan {
  SourcePoint start;
  SourcePoint end;
  friend bool operator==(const SourceSpan&, const SourceSpan&) = default;
};

enum class NodeKind : uint8_t {
  Document,
  FrontMatter,
  BlockQuote,
  List,
  Item,
  DefinitionList,
  DefinitionItem,
  DefinitionTerm,
  DefinitionBody,
  CodeBlock,
  HtmlBlock,
  Paragraph,
  Heading,
  ThematicBreak,
  FootnoteDefinition,
  Table,
  TableRow,
  TableCell,
  Text,
  TaskItem,
  SoftBreak,
  HardBreak,
  CodeSpan,
  HtmlInline,
  Verbatim,
  Emphasis,
  Strong,
  Strikethrough,
  Highlight,
  Insert,
  Superscript,
  Link,
  Image,
  FootnoteReference,
  Math,
  FencedQuote,
  EscapedChar,
  DoubleBracketLink,
  Underline,
  Subscript,
  Spoiler,
  LiteralDelimiter,
  Alert,
  Callout,
  CalloutTitle,
  DashHashLine,
  ColonFence,
  Comment,
  CommentBlock,
};
inline constexpr int kNodeKindCount = 49;

std::string_view node_kind_name(NodeKind kind);

// ---- payloads -------------------------------------------------------------

enum class ListType : uint8_t { Bullet, Ordered };
enum class ListDelimiter : uint8_t { Period, Paren };

// List and Item share this record.
struct ListData {
  ListType list_type = ListType::Bullet;
  ListDelimiter delimiter = ListDelimiter::Period;
  char bullet_char = 0;  // '-', '+' or '*' for bullet lists
  bool tight = false;
  bool is_task_list = false;  // set on a List by task-item post-processing
  uint32_t marker_offset = 0;
  uint32_t padding = 0;
  uint32_t start = 1;
};

struct DefinitionItemData {
  uint32_t marker_offset = 0;
  uint32_t padding = 0;
  bool is_item = false;  // the details line directly continued the term's paragraph
};

struct CodeBlockData {
  bool fenced = false;
  bool closed = false;  // a fenced block saw its closing fence
  char fence_char = 0;
  uint32_t fence_length = 0;
  uint32_t fence_offset = 0;
  std::string info;
  std::string literal;
};

struct HtmlBlockData {
  uint8_t block_type = 0;  // 1 to 7
  std::string literal;
};

struct HeadingData {
  uint8_t level = 1;
  bool setext = false;
  bool closed_sequence = false;  // an ATX closing sequence was cut off
};

struct FootnoteDefinitionData {
  std::string name;
  uint32_t total_references = 0;
};

enum class TableAlignment : uint8_t { None, Left, Center, Right };

struct TableData {
  std::vector<TableAlignment> alignments;
  uint32_t num_columns = 0;
  uint32_t num_rows = 0;
  uint32_t num_nonempty_cells = 0;  // cells the rows actually supplied
};

struct TableRowData {
  bool header = false;
};

struct TaskItemData {
  std::optional<char32_t> symbol;  // none for an open box "[ ]"
  SourceSpan symbol_span;
};

enum class LinkKind : uint8_t { Inline = 0, Full = 1, Collapsed = 2, Shortcut = 3, Autolink = 255 };

// Link and Image share this record.
struct LinkData {
  std::string url;
  std::string title;
  std::optional<SourceSpan> destination_span;
  LinkKind reference_kind = LinkKind::Inline;
};

struct FootnoteTextPiece {
  std::string text;
  uint32_t width = 0;  // columns: end column - start column + 1
};

struct FootnoteReferenceData {
  std::string name;
  uint32_t footnote_number = 0;  // filled in by the footnote stage
  uint32_t ordinal = 0;          // 1 for the first reference to this footnote, ...
  std::vector<FootnoteTextPiece> footnote_texts;
};

struct MathData {
  bool dollar_math = false;
  bool display_math = false;
  std::string literal;
};

struct FencedQuoteData {
  uint32_t fence_length = 0;
  uint32_t fence_offset = 0;
};

struct DoubleBracketLinkData {
  std::string url;
  bool image = false;
};

enum class AlertType : uint8_t { Note, Tip, Important, Warning, Caution };

struct AlertData {
  AlertType alert_type = AlertType::Note;
  std::optional<std::string> title;
  bool multiline = false;
  uint32_t fence_length = 0;
  uint32_t fence_offset = 0;
};

struct CalloutData {
  std::string label;                 // trimmed, lower-cased, words joined with "-"
  std::optional<std::string> title;  // the metadata text after "|"
  char fold = 0;                     // 0, '+' or '-'
};

struct ColonFenceData {
  std::string info;
  uint32_t fence_length = 0;
  uint32_t fence_offset = 0;
};

struct CommentBlockData {
  std::string text;
  bool closed = false;
};

// Text bytes in the arena's text pool: a pointer and a length. The pointer is
// kept as two 32-bit halves so that a node needs only 4-byte alignment. Only
// the arena makes one; the bytes live as long as the arena.
class PooledText {
 public:
  PooledText() = default;
  const char* data() const {
    return reinterpret_cast<const char*>(static_cast<uintptr_t>(lo_) |
                                         static_cast<uintptr_t>(static_cast<uint64_t>(hi_) << 32));
  }
  uint32_t size() const { return size_; }
  std::string_view view() const { return size_ == 0 ? std::string_view() : std::string_view(data(), size_); }
  // The same pool bytes, from `offset` on for `length` bytes (clamped).
  PooledText substr(size_t offset, size_t length) const {
    if (offset > size_) offset = size_;
    if (length > size_ - offset) length = size_ - offset;
    return PooledText(data() + offset, static_cast<uint32_t>(length));
  }

 private:
  friend class NodeArena;
  PooledText(const char* p, uint32_t n) : size_(n) {
    const auto v = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
    lo_ = static_cast<uint32_t>(v);
    hi_ = static_cast<uint32_t>(v >> 32);
  }
  uint32_t lo_ = 0;
  uint32_t hi_ = 0;
  uint32_t size_ = 0;
};

// An owning pointer like std::unique_ptr, held in two 32-bit halves so that it
// does not raise the alignment of the node that holds it.
template <class T>
class Box {
 public:
  Box() = default;
  Box(std::unique_ptr<T> p) { set(p.release()); }  // NOLINT: implicit, as unique_ptr moves in
  Box(T value) { set(new T(std::move(value))); }   // NOLINT
  Box(Box&& other) noexcept : lo_(other.lo_), hi_(other.hi_) { other.lo_ = other.hi_ = 0; }
  Box& operator=(Box&& other) noexcept {
    if (this != &other) {
      delete get();
      lo_ = other.lo_;
      hi_ = other.hi_;
      other.lo_ = other.hi_ = 0;
    }
    return *this;
  }
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;
  ~Box() { delete get(); }

  T* get() const {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(lo_) |
                                static_cast<uintptr_t>(static_cast<uint64_t>(hi_) << 32));
  }
  T& operator*() const { return *get(); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  void set(T* p) {
    const auto v = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
    lo_ = static_cast<uint32_t>(v);
    hi_ = static_cast<uint32_t>(v >> 32);
  }
  uint32_t lo_ = 0;
  uint32_t hi_ = 0;
};

// The payload of a node. Which alternative a kind holds:
//   std::monostate: kinds without payload
//   PooledText: FrontMatter, Text, CodeSpan, HtmlInline, Verbatim, Comment,
//               LiteralDelimiter (the delimiter text); a table cell holds its
//               raw text until its inlines are parsed
//   Box<ListData>: List, Item;  Box<LinkData>: Link, Image; and one record
//   each for the other kinds with payloads. Records larger than 12 bytes are
//   boxed, so that the many text and inline nodes stay small.
using NodeValue =
    std::variant<std::monostate, PooledText, Box<ListData>, DefinitionItemData, Box<CodeBlockData>,
                 Box<HtmlBlockData>, HeadingData, Box<FootnoteDefinitionData>, Box<TableData>, TableRowData,
                 Box<TaskItemData>, Box<LinkData>, Box<FootnoteReferenceData>, Box<MathData>, FencedQuoteData,
                 Box<DoubleBracketLinkData>, Box<AlertData>, Box<CalloutData>, Box<ColonFenceData>,
                 Box<CommentBlockData>>;

// Raw text of the lines added to a block that collects text, with the byte
// offset within each source line at which the added text begins. Held by the
// arena beside the node (see NodeArena::content) while the block needs it.
struct NodeContent {
  std::string content;
  std::vector<uint32_t> line_starts;
};

// Laid out for size, since a large document has millions of nodes: the kind
// and the flags sit in the payload's tail padding, and nothing in the node
// needs more than 4-byte alignment.
struct Node {
  [[no_unique_address]] NodeValue value;
  NodeKind kind = NodeKind::Document;
  bool open : 1 = false;
  bool ends_with_blank : 1 = false;
  bool visited : 1 = false;
  NodeId parent = kNoNode;
  NodeId previous_sibling = kNoNode;
  NodeId next_sibling = kNoNode;
  NodeId first_child = kNoNode;
  NodeId last_child = kNoNode;
  SourceSpan span;

  // Payload access; the kind decides the alternative (see NodeValue). Text is
  // written through the arena (NodeArena::set_text).
  std::string_view text() const { return std::get<PooledText>(value).view(); }
  const PooledText& pooled_text() const { return std::get<PooledText>(value); }
  ListData& list() { return *std::get<Box<ListData>>(value); }
  const ListData& list() const { return *std::get<Box<ListData>>(value); }
  CodeBlockData& code_block() { return *std::get<Box<CodeBlockData>>(value); }
  const CodeBlockData& code_block() const { return *std::get<Box<CodeBlockData>>(value); }
  HtmlBlockData& html_block() { return *std::get<Box<HtmlBlockData>>(value); }
  const HtmlBlockData& html_block() const { return *std::get<Box<HtmlBlockData>>(value); }
  HeadingData& heading() { return std::get<HeadingData>(value); }
  const HeadingData& heading() const { return std::get<HeadingData>(value); }
  FootnoteDefinitionData& footnote_definition() { return *std::get<Box<FootnoteDefinitionData>>(value); }
  const FootnoteDefinitionData& footnote_definition() const {
    return *std::get<Box<FootnoteDefinitionData>>(value);
  }
  TableData& table() { return *std::get<Box<TableData>>(value); }
  const TableData& table() const { return *std::get<Box<TableData>>(value); }
  TableRowData& table_row() { return std::get<TableRowData>(value); }
  const TableRowData& table_row() const { return std::get<TableRowData>(value); }
  TaskItemData& task_item() { return *std::get<Box<TaskItemData>>(value); }
  const TaskItemData& task_item() const { return *std::get<Box<TaskItemData>>(value); }
  LinkData& link() { return *std::get<Box<LinkData>>(value); }
  const LinkData& link() const { return *std::get<Box<LinkData>>(value); }
  FootnoteReferenceData& footnote_reference() { return *std::get<Box<FootnoteReferenceData>>(value); }
  const FootnoteReferenceData& footnote_reference() const {
    return *std::get<Box<FootnoteReferenceData>>(value);
  }
  MathData& math() { return *std::get<Box<MathData>>(value); }
  const MathData& math() const { return *std::get<Box<MathData>>(value); }
  FencedQuoteData& fenced_quote() { return std::get<FencedQuoteData>(value); }
  const FencedQuoteData& fenced_quote() const { return std::get<FencedQuoteData>(value); }
  DoubleBracketLinkData& double_bracket_link() { return *std::get<Box<DoubleBracketLinkData>>(value); }
  const DoubleBracketLinkData& double_bracket_link() const {
    return *std::get<Box<DoubleBracketLinkData>>(value);
  }
  AlertData& alert() { return *std::get<Box<AlertData>>(value); }
  const AlertData& alert() const { return *std::get<Box<AlertData>>(value); }
  CalloutData& callout() { return *std::get<Box<CalloutData>>(value); }
  const CalloutData& callout() const { return *std::get<Box<CalloutData>>(value); }
  ColonFenceData& colon_fence() { return *std::get<Box<ColonFenceData>>(value); }
  const ColonFenceData& colon_fence() const { return *std::get<Box<ColonFenceData>>(value); }
  DefinitionItemData& definition_item() { return std::get<DefinitionItemData>(value); }
  const DefinitionItemData& definition_item() const { return std::get<DefinitionItemData>(value); }
  CommentBlockData& comment_block() { return *std::get<Box<CommentBlockData>>(value); }
  const CommentBlockData& comment_block() const { return *std::get<Box<CommentBlockData>>(value); }
};
static_assert(alignof(Node) == 4, "a parser node needs no more than 4-byte alignment");
static_assert(sizeof(Node) <= 52, "a parser node grew");

namespace detail {
// NodeId -> owned NodeContent. A block's lines are looked up for every line
// it takes and again, in document order, when its inlines are parsed: one
// page of slots per chunk of nodes keeps those lookups direct and close
// together. A page goes once its last entry is taken.
class ContentTable {
 public:
  ContentTable() = default;
  ContentTable(const ContentTable&) = delete;
  ContentTable& operator=(const ContentTable&) = delete;
  ~ContentTable();
  NodeContent* find(NodeId id) const {
    const size_t page = id >> kPageBits;
    return page < pages_.size() && pages_[page] ? pages_[page][id & kPageMask] : nullptr;
  }
  NodeContent& ensure(NodeId id);
  std::unique_ptr<NodeContent> take(NodeId id);
  void put(NodeId id, std::unique_ptr<NodeContent> content);

 private:
  static constexpr uint32_t kPageBits = 10;
  static constexpr uint32_t kPageMask = (1u << kPageBits) - 1;
  std::vector<std::unique_ptr<NodeContent*[]>> pages_;
  std::vector<uint32_t> counts_;  // live entries per page
};
}  // namespace detail

// The default payload for a kind (boxed records allocated, text empty).
NodeValue default_value(NodeKind kind);

// Owns every node of one parse. Nodes are never freed one by one and never
// move (chunked storage), so references stay valid while the arena lives.
class NodeArena {
 public:
  NodeArena() = default;
  ~NodeArena();
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;

  NodeId alloc(NodeKind kind, NodeValue value, SourceSpan span);
  // A node holding a copy of `text` in the text pool.
  NodeId alloc(NodeKind kind, std::string_view text, SourceSpan span);
  Node& operator[](NodeId id) { return chunks_[id >> kChunkBits][id & kChunkMask]; }
  const Node& operator[](NodeId id) const { return chunks_[id >> kChunkBits][id & kChunkMask]; }
  size_t size() const { return size_; }

  // Tree operations; all take nodes of this arena.
  void append(NodeId parent, NodeId child);
  void prepend(NodeId parent, NodeId child);
  void insert_after(NodeId node, NodeId sibling);
  void insert_before(NodeId node, NodeId sibling);
  void detach(NodeId node);

  // Text of a node whose kind holds text. `set_text` takes a copy, except for
  // a part of the node's own text, which is only pointed at; giving a
  // PooledText shares bytes already in the pool. Appending to the text last
  // written extends it in place while its block has room, so joining texts
  // one after another stays linear; `reserve_text` makes that room up front.
  void set_text(NodeId id, std::string_view text);
  void set_text(NodeId id, PooledText text);
  void append_text(NodeId id, std::string_view text);
  void reserve_text(NodeId id, size_t total);
  // Bytes held by the text pool (for measurements).
  size_t text_pool_bytes() const { return text_pool_bytes_; }

  // The lines collected by an open block, kept beside the node: null when the
  // node has none.
  NodeContent* content(NodeId id) const { return contents_.find(id); }
  NodeContent& ensure_content(NodeId id) { return contents_.ensure(id); }
  std::unique_ptr<NodeContent> take_content(NodeId id) { return contents_.take(id); }
  void set_content(NodeId id, std::unique_ptr<NodeContent> content) { contents_.put(id, std::move(content)); }
  void drop_content(NodeId id) { contents_.take(id); }

  // Nodes are stored in chunks of a fixed count.
  static uint32_t chunk_of(NodeId id) { return id >> kChunkBits; }
  size_t chunk_count() const { return chunks_.size(); }
  // Destroys the nodes of one chunk and gives its storage back, for a reader
  // that is done with them while it walks the tree: they are never touched
  // again, and no node is allocated after.
  void free_chunk(uint32_t chunk);

 private:
  static constexpr uint32_t kChunkBits = 10;
  static constexpr uint32_t kChunkMask = (1u << kChunkBits) - 1;
  // Raw chunk storage: a node is constructed when it is allocated, so a new
  // chunk costs no up-front construction of slots that may stay unused.
  struct ChunkDeleter {
    void operator()(Node* chunk) const;
  };
  std::vector<std::unique_ptr<Node[], ChunkDeleter>> chunks_;
  uint32_t size_ = 0;
  bool chunk_freed_ = false;

  // Text pool: bump allocation into blocks; a large text gets a block of its own.
  char* pool_alloc(size_t size, size_t capacity);
  PooledText& text_slot(NodeId id);
  std::vector<std::unique_ptr<char[]>> text_blocks_;
  char* bump_ = nullptr;        // next free byte of the shared block
  char* bump_limit_ = nullptr;  // end of the shared block
  char* last_end_ = nullptr;    // end of the most recent allocation
  char* last_limit_ = nullptr;  // end of the room after it
  size_t text_pool_bytes_ = 0;

  detail::ContentTable contents_;
};

// Containment rules: may a node of `child` kind be a child of `parent`?
bool may_contain(const NodeArena& arena, NodeId parent, NodeKind child);
bool may_contain(NodeKind parent, NodeKind child);

// Depth-first walk with enter and leave events; reads the links at each step,
// so a visitor may add children below the node it is on.
enum class Edge : uint8_t { Enter, Leave };
class Traversal {
 public:
  Traversal(const NodeArena& arena, NodeId root) : arena_(&arena), root_(root), node_(root) {}
  // Next event, or nullopt at the end of the walk. Inline: post-processing
  // walks every node of the tree with it.
  std::optional<std::pair<NodeId, Edge>> next() {
    if (done_) return std::nullopt;
    if (!started_) {
      started_ = true;
      node_ = root_;
      edge_ = Edge::Enter;
      return std::pair{node_, edge_};
    }
    const Node& n = (*arena_)[node_];
    if (edge_ == Edge::Enter) {
      if (n.first_child != kNoNode)
        node_ = n.first_child;
      else
        edge_ = Edge::Leave;
    } else {
      if (node_ == root_) {
        done_ = true;
        return std::nullopt;
      }
      if (n.next_sibling != kNoNode) {
        node_ = n.next_sibling;
        edge_ = Edge::Enter;
      } else {
        if (n.parent == kNoNode) modified_during_walk();
        node_ = n.parent;
      }
    }
    return std::pair{node_, edge_};
  }

 private:
  const NodeArena* arena_;
  NodeId root_;
  NodeId node_;
  Edge edge_ = Edge::Enter;
  bool started_ = false;
  bool done_ = false;
  [[noreturn]] static void modified_during_walk();
};

// ---- options and entry -----------------------------------------------------

struct ReferenceTarget {
  std::string url;
  std::string title;
  std::optional<SourceSpan> destination_span;
};

// Asked with the normalised label and the label as written.
using MissingReferenceResolver =
    std::function<std::optional<ReferenceTarget>(std::string_view normalised, std::string_view written)>;

struct ParserOptions {
  std::optional<std::string> front_matter_fence;
  std::optional<std::string> fallback_info;
  bool strikethrough = false;
  bool table = false;
  bool autolink = false;
  bool tasklist = false;
  bool superscript = false;
  bool footnotes = false;
  bool caret_footnotes = false;
  bool definition_lists = false;
  bool fenced_quotes = false;
  bool alerts = false;
  bool callouts = false;
  bool dollar_math = false;
  bool backslash_math = false;
  bool dollar_backtick_math = false;
  bool double_bracket_links = false;
  bool double_bracket_links_reversed = false;
  bool no_double_bracket_images = false;
  bool underline = false;
  bool subscript = false;
  bool spoiler = false;
  bool quote_needs_space = false;
  bool percent_comments = false;
  bool wide_char_emphasis = false;
  bool dash_hash_lines = false;
  bool highlight = false;
  bool insert = false;
  bool colon_fences = false;
  bool smart = false;
  bool relaxed_task_marks = false;
  bool table_task_items = false;
  bool lenient_autolinks = false;
  bool no_setext_headings = false;
  bool footnotes_in_place = false;
  bool mark_escaped_chars = false;
  bool literal_blank_links = false;
  MissingReferenceResolver missing_reference_resolver;
};

// Named option sets: a caller starts from one and sets what is per document
// (the front-matter fence). The default ParserOptions is plain CommonMark.
// The preview's set: strikethrough, tables, autolinks, task lists, footnotes,
// alerts, dollar math and highlight; every other switch stays off.
ParserOptions preview_options();

// Answers whether the parse should stop; asked at the first poll and then at
// every 256th.
using CancelCheck = std::function<bool()>;

struct ParseCancelled {};

// Parses UTF-8 text into a complete tree in `arena`; returns the Document.
NodeId parse_markdown_document(NodeArena& arena, std::string_view text, const ParserOptions& options);
std::expected<NodeId, ParseCancelled> parse_with_cancel(NodeArena& arena, std::string_view text,
                                                        const ParserOptions& options, CancelCheck cancel);

}  // namespace mdp
