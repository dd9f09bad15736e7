#include "render/lower.h"

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace ostrel::markdown {

namespace cm = platform::commonmark;
using cm::EventKind;
using cm::Tag;

namespace {

// The events of a step. Their storage is kept from step to step: a large
// table makes millions of small events, each would otherwise be built,
// moved and torn down.
class EventBuffer {
 public:
  Event& add(EventKind kind, Tag tag = Tag::Paragraph) {
    if (size_ == events_.size()) events_.emplace_back();
    Event& e = events_[size_++];
    e.kind = kind;
    e.tag = tag;
    clear_text(e.text);
    clear_text(e.title);
    e.level = 0;
    e.start.reset();
    e.fenced = false;
    e.checked = false;
    e.alert.reset();
    e.alignments.clear();
    return e;
  }
  Event& start_of(Tag tag) { return add(EventKind::Start, tag); }
  void end_of(Tag tag) { add(EventKind::End, tag); }
  void leaf(EventKind kind) { add(kind); }
  void leaf(EventKind kind, std::string_view text) { add(kind).text.assign(text); }
  void leaf_moved(EventKind kind, std::string&& text) { add(kind).text = std::move(text); }
  void html(std::string_view text) { leaf(EventKind::Html, text); }

  size_t size() const { return size_; }
  Event& operator[](size_t i) { return events_[i]; }
  void clear() { size_ = 0; }
  // The large texts of an event read to the end go now, as they went when
  // each event was a value of its own.
  void done_with(size_t i) {
    clear_text(events_[i].text);
    clear_text(events_[i].title);
  }

 private:
  // A slot keeps a small text's storage for the next event, not a large one.
  static void clear_text(std::string& text) {
    if (text.capacity() > kKeptText)
      std::string().swap(text);
    else
      text.clear();
  }
  static constexpr size_t kKeptText = 256;
  std::vector<Event> events_;
  size_t size_ = 0;
};

cm::AlertKind alert_kind(AlertType t) { return static_cast<cm::AlertKind>(static_cast<int>(t)); }
cm::Alignment writer_alignment(Alignment a) { return static_cast<cm::Alignment>(static_cast<int>(a)); }

// Each node is lowered once, so its text may move into the event.
void lower_text(std::string& owned, EventBuffer& events) {
  if (owned.find('\n') == std::string::npos) {
    if (!owned.empty()) events.leaf_moved(EventKind::Text, std::move(owned));
    return;
  }
  const std::string_view text = owned;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) {
      events.leaf(EventKind::Text, text.substr(pos));
      return;
    }
    if (lf > pos) events.leaf(EventKind::Text, text.substr(pos, lf - pos));
    events.leaf(EventKind::SoftBreak);
    pos = lf + 1;
  }
}

void code_block_start(const RenderNode& n, EventBuffer& events) {
  Event& e = events.start_of(Tag::CodeBlock);
  e.fenced = n.fenced;
  e.text.assign(code_block_info(n));
}

// Gives back each chunk of the tree once the walk has finished all of its
// nodes (a leaf when it is opened, any other node when it is closed): a node
// finished is never read again, so the tree shrinks while the page grows.
class ChunkRelease {
 public:
  ChunkRelease(RenderTree& tree, RenderId root) : tree_(tree) {
    const size_t chunks = tree.nodes.chunk_count();
    if (chunks < 3) return;  // the first and the last chunk stay anyway
    pending_.assign(chunks, 0);
    if (root == 0 && tree.all_in_document) {
      // The walk reaches every node: each chunk waits for all of its own.
      const size_t size = tree.nodes.size();
      for (size_t c = 0; c < chunks; ++c)
        pending_[c] = static_cast<uint32_t>(std::min(RenderNodes::kChunk, size - c * RenderNodes::kChunk));
      return;
    }
    std::vector<RenderId> stack{root};
    while (!stack.empty()) {
      const RenderId id = stack.back();
      stack.pop_back();
      ++pending_[id / RenderNodes::kChunk];
      for (RenderId c = tree[id].first_child; c != kNoRender; c = tree[c].next_sibling) stack.push_back(c);
    }
  }

  void finished(RenderId id) {
    if (pending_.empty()) return;
    const size_t chunk = id / RenderNodes::kChunk;
    // Nodes made during the walk (front matter tables) are not counted.
    if (chunk < pending_.size() && --pending_[chunk] == 0) {
      tree_.nodes.release_chunk(chunk);
      // The allocator keeps freed chunks for itself; handing them back now
      // and then lets the growing page use the same memory.
      if (++released_ % kChunksPerReturn == 0) return_free_memory();
    }
  }

 private:
  static constexpr size_t kChunksPerReturn = 2048;  // 160 MiB of nodes
  RenderTree& tree_;
  std::vector<uint32_t> pending_;
  size_t released_ = 0;
};

class Lowering {
 public:
  Lowering(RenderTree& tree, std::string_view source, EventBuffer& events, ChunkRelease* release = nullptr)
      : tree_(tree), source_(source), events_(events), release_(release) {}

  struct Frame {
    RenderId id;
    RenderId next_child;  // kNoRender once all are walked
    bool tight_item;      // an item of a tight list: its paragraphs are not written
    bool marker_due;      // a loose task item still owes its marker
  };

  void start(RenderId root) {
    stack_.push_back({root, tree_[root].first_child, false, false});
    open(root, false, &stack_.back().marker_due);
  }

  // One step of the walk: appends the events of one node's start or end.
  // Answers false once the walk is over.
  bool step() {
    if (stack_.empty()) return false;
    Frame& f = stack_.back();
    const RenderNode& node = tree_[f.id];
    if (f.next_child == kNoRender) {
      if (f.marker_due) marker(f.id);
      const RenderId id = f.id;
      close(id, stack_.size() >= 2 ? stack_[stack_.size() - 2].tight_item : false);
      stack_.pop_back();
      if (release_) release_->finished(id);
      return true;
    }
    const RenderId child = f.next_child;
    f.next_child = tree_[child].next_sibling;
    const bool child_tight_item = (node.kind == RenderKind::List && node.tight);
    const bool in_tight_item = f.tight_item;
    bool marker_due = false;
    // A loose task item's marker follows the start of its first paragraph.
    if (f.marker_due && tree_[child].kind == RenderKind::Paragraph) {
      events_.start_of(Tag::Paragraph);
      marker(f.id);
      f.marker_due = false;
      stack_.push_back({child, tree_[child].first_child, false, false});
      return true;
    }
    if (f.marker_due) {
      marker(f.id);
      f.marker_due = false;
    }
    if (!open(child, in_tight_item, &marker_due, child_tight_item)) {  // a leaf
      if (release_) release_->finished(child);
      return true;
    }
    stack_.push_back({child, tree_[child].first_child, child_tight_item, marker_due});
    return true;
  }

  void run(RenderId root) {
    start(root);
    while (step()) {
    }
  }

 private:
  void marker(RenderId task_item) {
    events_.add(EventKind::TaskListMarker).checked = tree_[task_item].checked;
  }

  // Writes the start of a node (or the whole of a leaf). Answers whether the
  // node's children are to be walked.
  bool open(RenderId id, bool in_tight_item, bool* marker_due, bool is_tight_item = false) {
    RenderNode& n = tree_[id];
    switch (n.kind) {
      case RenderKind::Document:
        return true;
      case RenderKind::BlockQuote:
        events_.start_of(Tag::BlockQuote);
        return true;
      case RenderKind::Alert: {
        events_.start_of(Tag::BlockQuote).alert = alert_kind(n.alert);
        return true;
      }
      case RenderKind::List: {
        Event& e = events_.start_of(Tag::List);
        if (n.ordered) e.start = n.extra_or_empty().start_number;
        return true;
      }
      case RenderKind::Item:
        events_.start_of(Tag::Item);
        return true;
      case RenderKind::TaskItem:
        events_.start_of(Tag::Item);
        if (is_tight_item) {
          marker(id);
        } else {
          *marker_due = true;
        }
        return true;
      case RenderKind::Paragraph:
        if (in_tight_item) return true;
        // A formula alone in its paragraph is a block of its own: its div
        // stands in place of the paragraph, which could not hold it.
        if (n.first_child != kNoRender && n.first_child == n.last_child &&
            tree_[n.first_child].kind == RenderKind::DisplayMath) {
          math_paragraph_ = id;
          return true;
        }
        events_.start_of(Tag::Paragraph);
        return true;
      case RenderKind::Heading: {
        events_.start_of(Tag::Heading).level = n.level;
        return true;
      }
      case RenderKind::Emphasis:
        events_.start_of(Tag::Emphasis);
        return true;
      case RenderKind::Strong:
        events_.start_of(Tag::Strong);
        return true;
      case RenderKind::Strikethrough:
        events_.start_of(Tag::Strikethrough);
        return true;
      case RenderKind::Highlight:
        events_.html("<mark>");
        return true;
      case RenderKind::Table: {
        Event& e = events_.start_of(Tag::Table);
        for (Alignment a : n.extra_or_empty().alignments) e.alignments.push_back(writer_alignment(a));
        return true;
      }
      case RenderKind::TableHead:
        events_.start_of(Tag::TableHead);
        return true;
      case RenderKind::TableRow:
        events_.start_of(Tag::TableRow);
        return true;
      case RenderKind::TableCell:
        events_.start_of(Tag::TableCell);
        // A cell of one plain text holds it itself.
        lower_text(n.text, events_);
        return true;
      case RenderKind::FootnoteDefinition: {
        events_.start_of(Tag::FootnoteDefinition).text = n.text;
        return true;
      }
      case RenderKind::Link:
      case RenderKind::Image: {
        Event& e = events_.start_of(n.kind == RenderKind::Link ? Tag::Link : Tag::Image);
        e.text = n.text;
        e.title = n.extra_or_empty().title;
        return true;
      }
      case RenderKind::FootnoteReference:
        events_.leaf(EventKind::FootnoteReference, n.text);
        return false;
      case RenderKind::ThematicBreak:
        events_.leaf(EventKind::Rule);
        return false;
      case RenderKind::HardBreak:
        events_.leaf(EventKind::HardBreak);
        return false;
      case RenderKind::Text:
        lower_text(n.text, events_);
        return false;
      case RenderKind::LiteralText:
        events_.leaf(EventKind::Text, n.text);
        return false;
      case RenderKind::RawHtml:
        events_.html(n.text);
        return false;
      case RenderKind::CodeSpan:
        events_.leaf_moved(EventKind::Code, std::move(n.text));
        return false;
      case RenderKind::CodeBlock:
        code_block_start(n, events_);
        // Copied, not moved: the highlighting done ahead reads the tree's code.
        events_.leaf(EventKind::Text, n.text);
        events_.end_of(Tag::CodeBlock);
        return false;
      case RenderKind::InlineMath:
        events_.leaf(EventKind::InlineMath, n.text);
        return false;
      case RenderKind::DisplayMath:
        // Anywhere else the formula stands among phrasing content: a span,
        // which the page's style sheet shows as a block.
        if (math_paragraph_ != kNoRender) {
          events_.html("<div class=\"ov-math-block\">");
          events_.leaf(EventKind::DisplayMath, n.text);
          events_.html("</div>\n");
        } else {
          events_.html("<span class=\"ov-math-block\">");
          events_.leaf(EventKind::DisplayMath, n.text);
          events_.html("</span>");
        }
        return false;
      case RenderKind::FrontMatter: {
        const bool over_budget = front_matter_over_budget(tree_[id]);
        if (auto table = over_budget ? std::nullopt : front_matter_table(tree_, id, source_)) {
          // A nested lowering of the small table (its depth is fixed).
          Lowering(tree_, source_, events_).run(*table);
          return false;
        }
        Event& e = events_.start_of(Tag::CodeBlock);
        e.fenced = true;
        if (!over_budget) e.text = tree_[id].language == FrontMatterLanguage::Toml ? "toml" : "yaml";
        events_.leaf(EventKind::Text, tree_[id].text);
        events_.end_of(Tag::CodeBlock);
        return false;
      }
    }
    return false;
  }

  void close(RenderId id, bool in_tight_item) {
    const RenderNode& n = tree_[id];
    switch (n.kind) {
      case RenderKind::BlockQuote:
      case RenderKind::Alert:
        events_.end_of(Tag::BlockQuote);
        break;
      case RenderKind::List:
        events_.end_of(Tag::List);
        break;
      case RenderKind::Item:
      case RenderKind::TaskItem:
        events_.end_of(Tag::Item);
        break;
      case RenderKind::Paragraph:
        if (id == math_paragraph_) {
          math_paragraph_ = kNoRender;
        } else if (!in_tight_item) {
          events_.end_of(Tag::Paragraph);
        }
        break;
      case RenderKind::Heading: {
        events_.add(EventKind::End, Tag::Heading).level = n.level;
        break;
      }
      case RenderKind::Emphasis:
        events_.end_of(Tag::Emphasis);
        break;
      case RenderKind::Strong:
        events_.end_of(Tag::Strong);
        break;
      case RenderKind::Strikethrough:
        events_.end_of(Tag::Strikethrough);
        break;
      case RenderKind::Highlight:
        events_.html("</mark>");
        break;
      case RenderKind::Table:
        events_.end_of(Tag::Table);
        break;
      case RenderKind::TableHead:
        events_.end_of(Tag::TableHead);
        break;
      case RenderKind::TableRow:
        events_.end_of(Tag::TableRow);
        break;
      case RenderKind::TableCell:
        events_.end_of(Tag::TableCell);
        break;
      case RenderKind::FootnoteDefinition:
        events_.end_of(Tag::FootnoteDefinition);
        break;
      case RenderKind::Link:
        events_.end_of(Tag::Link);
        break;
      case RenderKind::Image:
        events_.end_of(Tag::Image);
        break;
      default:
        break;
    }
  }

  RenderTree& tree_;
  std::string_view source_;
  EventBuffer& events_;
  ChunkRelease* release_;
  std::vector<Frame> stack_;
  // The paragraph written as its lone display formula's div, while open.
  RenderId math_paragraph_ = kNoRender;
};

}  // namespace

struct EventStream::Walk {
  Walk(RenderTree& tree, RenderId root, std::string_view source)
      : release(tree, root), lowering(tree, source, buffer, &release) {}
  EventBuffer buffer;
  size_t pos = 0;
  ChunkRelease release;
  Lowering lowering;
};

EventStream::EventStream(RenderTree& tree, RenderId root, std::string_view source)
    : walk_(std::make_unique<Walk>(tree, root, source)) {
  walk_->lowering.start(root);
}

EventStream::~EventStream() = default;

Event* EventStream::next() {
  Walk& w = *walk_;
  if (w.pos > 0) w.buffer.done_with(w.pos - 1);
  while (w.pos == w.buffer.size()) {
    w.buffer.clear();
    w.pos = 0;
    if (!w.lowering.step()) return nullptr;
  }
  return &w.buffer[w.pos++];
}

void return_free_memory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace ostrel::markdown
