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

// The payload of a node. Which alternative a kind holds:
//   std::monostate: kinds without payload
//   std::string: FrontMatter, Text, CodeSpan, HtmlInline, Verbatim, Comment,
//                LiteralDelimiter (the delimiter text)
//   ListData: List, Item;  LinkData (boxed): Link, Image; and one record each
//   for the other kinds with payloads. Records larger than a string are boxed,
//   so that the many text and inline nodes stay small.
using NodeValue =
    std::variant<std::monostate, std::string, ListData, DefinitionItemData, std::unique_ptr<CodeBlockData>,
                 std::unique_ptr<HtmlBlockData>, HeadingData, std::unique_ptr<FootnoteDefinitionData>,
                 std::unique_ptr<TableData>, TableRowData, TaskItemData, std::unique_ptr<LinkData>,
                 std::unique_ptr<FootnoteReferenceData>, std::unique_ptr<MathData>, FencedQuoteData,
                 std::unique_ptr<DoubleBracketLinkData>, std::unique_ptr<AlertData>,
                 std::unique_ptr<CalloutData>, std::unique_ptr<ColonFenceData>,
                 std::unique_ptr<CommentBlockData>>;

// Raw text of the lines added to a block that collects text, with the byte
// offset within each source line at which the added text begins.
struct NodeContent {
  std::string content;
  std::vector<uint32_t> line_starts;
};

// Laid out for size, since a large document has millions of nodes: the kind,
// the flags and the links sit in the payload's tail padding.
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
  std::unique_ptr<NodeContent> content;

  // Payload access; the kind decides the alternative (see NodeValue).
  std::string& text() { return std::get<std::string>(value); }
  const std::string& text() const { return std::get<std::string>(value); }
  ListData& list() { return std::get<ListData>(value); }
  const ListData& list() const { return std::get<ListData>(value); }
  CodeBlockData& code_block() { return *std::get<std::unique_ptr<CodeBlockData>>(value); }
  const CodeBlockData& code_block() const { return *std::get<std::unique_ptr<CodeBlockData>>(value); }
  HtmlBlockData& html_block() { return *std::get<std::unique_ptr<HtmlBlockData>>(value); }
  const HtmlBlockData& html_block() const { return *std::get<std::unique_ptr<HtmlBlockData>>(value); }
  HeadingData& heading() { return std::get<HeadingData>(value); }
  const HeadingData& heading() const { return std::get<HeadingData>(value); }
  FootnoteDefinitionData& footnote_definition() {
    return *std::get<std::unique_ptr<FootnoteDefinitionData>>(value);
  }
  const FootnoteDefinitionData& footnote_definition() const {
    return *std::get<std::unique_ptr<FootnoteDefinitionData>>(value);
  }
  TableData& table() { return *std::get<std::unique_ptr<TableData>>(value); }
  const TableData& table() const { return *std::get<std::unique_ptr<TableData>>(value); }
  TableRowData& table_row() { return std::get<TableRowData>(value); }
  const TableRowData& table_row() const { return std::get<TableRowData>(value); }
  TaskItemData& task_item() { return std::get<TaskItemData>(value); }
  const TaskItemData& task_item() const { return std::get<TaskItemData>(value); }
  LinkData& link() { return *std::get<std::unique_ptr<LinkData>>(value); }
  const LinkData& link() const { return *std::get<std::unique_ptr<LinkData>>(value); }
  FootnoteReferenceData& footnote_reference() {
    return *std::get<std::unique_ptr<FootnoteReferenceData>>(value);
  }
  const FootnoteReferenceData& footnote_reference() const {
    return *std::get<std::unique_ptr<FootnoteReferenceData>>(value);
  }
  MathData& math() { return *std::get<std::unique_ptr<MathData>>(value); }
  const MathData& math() const { return *std::get<std::unique_ptr<MathData>>(value); }
  FencedQuoteData& fenced_quote() { return std::get<FencedQuoteData>(value); }
  const FencedQuoteData& fenced_quote() const { return std::get<FencedQuoteData>(value); }
  DoubleBracketLinkData& double_bracket_link() {
    return *std::get<std::unique_ptr<DoubleBracketLinkData>>(value);
  }
  const DoubleBracketLinkData& double_bracket_link() const {
    return *std::get<std::unique_ptr<DoubleBracketLinkData>>(value);
  }
  AlertData& alert() { return *std::get<std::unique_ptr<AlertData>>(value); }
  const AlertData& alert() const { return *std::get<std::unique_ptr<AlertData>>(value); }
  CalloutData& callout() { return *std::get<std::unique_ptr<CalloutData>>(value); }
  const CalloutData& callout() const { return *std::get<std::unique_ptr<CalloutData>>(value); }
  ColonFenceData& colon_fence() { return *std::get<std::unique_ptr<ColonFenceData>>(value); }
  const ColonFenceData& colon_fence() const { return *std::get<std::unique_ptr<ColonFenceData>>(value); }
  DefinitionItemData& definition_item() { return std::get<DefinitionItemData>(value); }
  const DefinitionItemData& definition_item() const { return std::get<DefinitionItemData>(value); }
  CommentBlockData& comment_block() { return *std::get<std::unique_ptr<CommentBlockData>>(value); }
  const CommentBlockData& comment_block() const {
    return *std::get<std::unique_ptr<CommentBlockData>>(value);
  }
};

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
  Node& operator[](NodeId id) { return chunks_[id >> kChunkBits][id & kChunkMask]; }
  const Node& operator[](NodeId id) const { return chunks_[id >> kChunkBits][id & kChunkMask]; }
  size_t size() const { return size_; }

  // Tree operations; all take nodes of this arena.
  void append(NodeId parent, NodeId child);
  void prepend(NodeId parent, NodeId child);
  void insert_after(NodeId node, NodeId sibling);
  void insert_before(NodeId node, NodeId sibling);
  void detach(NodeId node);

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

// Answers whether the parse should stop; asked at the first poll and then at
// every 256th.
using CancelCheck = std::function<bool()>;

struct ParseCancelled {};

// Parses UTF-8 text into a complete tree in `arena`; returns the Document.
NodeId parse_markdown_document(NodeArena& arena, std::string_view text, const ParserOptions& options);
std::expected<NodeId, ParseCancelled> parse_with_cancel(NodeArena& arena, std::string_view text,
                                                        const ParserOptions& options, CancelCheck cancel);

}  // namespace mdp
