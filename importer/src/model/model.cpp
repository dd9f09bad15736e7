/*
 * Builds small model nodes, takes deeply nested ones apart and answers questions about the text
 * they hold. Lists, tables and quotes hold child blocks and links hold child inlines, so the
 * nesting of a document decides how deep the tree goes. The destructors first test whether the
 * children nest further; if so, a Dismantler moves the descendants into two flat worklists and
 * releases them one by one. The queries walk the same tree with explicit stacks of pointers into
 * it, so the tree must stay unchanged while one runs. Block queries hand the runs of headings and
 * paragraphs to the inline queries.
 */
#include "model/model.h"

#include "text/unicode.h"

namespace folivex::model {

// Both optionals stay empty: there is neither an address nor an asset index, just the alt text.
Image Image::without_target(std::string alt) { return Image{std::move(alt), std::nullopt, std::nullopt}; }
Image Image::external(std::string alt, std::string address) {
  return Image{std::move(alt), std::move(address), std::nullopt};
}
// The asset's name takes the slot that external() fills with an address; the index in the last
// slot is what tells the two apart.
Image Image::from_asset(std::string alt, const AssetRef& ref) {
  return Image{std::move(alt), ref.name, ref.index};
}

// ---------------------------------------------------------------- teardown

namespace {

// True from the third layer on: a link holding a link that itself has children. A link around
// plain text, or around a childless link, gives false because its ordinary release goes no deeper.
bool link_nests(const Inline& inl) {
  const Link* link = inl.get_if<Link>();
  if (link == nullptr) return false;
  for (const Inline& c : link->children) {
    if (const Link* inner = c.get_if<Link>(); inner != nullptr && !inner->children.empty()) {
      return true;
    }
  }
  return false;
}

bool run_nests(const Inlines& run) {
  for (const Inline& i : run) {
    if (link_nests(i)) return true;
  }
  return false;
}

// Whether the block holds child blocks; `deep` asks whether any of those
// again holds children, which is when releasing it could recurse further.
bool block_children_nest(const Block& b);

// The same question one layer down. For containers it is enough that they hold an item, a row or a
// block, without looking inside, which keeps the test made by each destructor cheap.
bool child_is_deep(const Block& c) {
  return std::visit(
      [](const auto& v) -> bool {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Heading> || std::is_same_v<T, Paragraph>) {
          return run_nests(v.inlines);
        } else if constexpr (std::is_same_v<T, List>) {
          return !v.items.empty();
        } else if constexpr (std::is_same_v<T, Table>) {
          return !v.rows.empty();
        } else if constexpr (std::is_same_v<T, Quote>) {
          return !v.blocks.empty();
        } else {
          return false;
        }
      },
      c.value);
}

bool any_deep(const Blocks& blocks) {
  for (const Block& c : blocks) {
    if (child_is_deep(c)) return true;
  }
  return false;
}

// A quote holding paragraphs of plain text gives false and is released the ordinary way; a quote
// holding a non-empty quote gives true. The test looks a fixed number of layers down and so cannot
// itself recurse with the depth of the tree.
bool block_children_nest(const Block& b) {
  return std::visit(
      [](const auto& v) -> bool {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Heading> || std::is_same_v<T, Paragraph>) {
          return run_nests(v.inlines);
        } else if constexpr (std::is_same_v<T, List>) {
          for (const ListItem& it : v.items) {
            if (any_deep(it.blocks)) return true;
          }
          return false;
        } else if constexpr (std::is_same_v<T, Table>) {
          for (const TableRow& row : v.rows) {
            for (const TableSlot& s : row) {
              // Slots that are not a CellSlot carry no blocks here and are passed over.
              if (const CellSlot* cell = std::get_if<CellSlot>(&s); cell && any_deep(cell->blocks)) {
                return true;
              }
            }
          }
          return false;
        } else if constexpr (std::is_same_v<T, Quote>) {
          return any_deep(v.blocks);
        } else {
          return false;
        }
      },
      b.value);
}

// Worklists that own nodes cut loose from their parents. Each take() moves the direct children of
// one node into them, and drain() repeats this until both are empty, so depth costs heap space
// instead of call stack.
struct Dismantler {
  std::vector<Block> blocks;
  std::vector<Inline> inlines;

  void take_run(Inlines& run) {
    for (Inline& i : run) inlines.push_back(std::move(i));
    // The elements are already moved from; clearing drops the shells, so the parent's destructor
    // finds no children left.
    run.clear();
  }
  void take_blocks(Blocks& bs) {
    for (Block& b : bs) blocks.push_back(std::move(b));
    bs.clear();
  }
  void take(Block& b) {
    std::visit(
        [this](auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, Heading> || std::is_same_v<T, Paragraph>) {
            take_run(v.inlines);
          } else if constexpr (std::is_same_v<T, List>) {
            for (ListItem& it : v.items) take_blocks(it.blocks);
            // Done after the blocks of all items are taken, since clearing first would destroy
            // them in place.
            v.items.clear();
          } else if constexpr (std::is_same_v<T, Table>) {
            for (TableRow& row : v.rows) {
              for (TableSlot& s : row) {
                if (CellSlot* cell = std::get_if<CellSlot>(&s)) take_blocks(cell->blocks);
              }
            }
            v.rows.clear();
          } else if constexpr (std::is_same_v<T, Quote>) {
            take_blocks(v.blocks);
          }
        },
        b.value);
  }
  void take(Inline& i) {
    if (Link* link = i.get_if<Link>()) take_run(link->children);
  }
  void drain() {
    while (!blocks.empty() || !inlines.empty()) {
      if (!blocks.empty()) {
        // The block is moved out and popped before take(), which pushes onto the same vector and
        // could otherwise invalidate a reference to its last element.
        Block b = std::move(blocks.back());
        blocks.pop_back();
        // Afterwards b holds no children, so its destructor at the end of this scope returns at
        // its first test instead of starting another Dismantler.
        take(b);
      } else {
        Inline i = std::move(inlines.back());
        inlines.pop_back();
        take(i);
      }
    }
  }
};

}  // namespace

// Readers hold one block and inline per paragraph and run of a document.
static_assert(sizeof(Block) <= 48);
// These bounds stop the build when a new field or alternative makes a node larger.
static_assert(sizeof(Inline) <= 72);

Block::~Block() {
  // The usual shallow block leaves here without setting up worklists; its members are then
  // destroyed as normal.
  if (!block_children_nest(*this)) return;
  Dismantler d;
  d.take(*this);
  d.drain();
}

Block& Block::operator=(Block&& other) noexcept {
  if (this != &other) {
    // The former content moves to a local that outlives the assignment below. It is then released
    // through the destructor, with its guard against depth, and `other` may be a node inside that
    // content.
    Block old(std::move(*this));
    value = std::move(other.value);
  }
  return *this;
}

Block& Block::operator=(const Block& other) {
  if (this != &other) {
    // Copying comes first: if it throws, this block is unchanged. The finished copy then goes
    // through the move assignment.
    Block copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// Counterpart of the block destructor for links within links; here just the inline worklist gets
// filled.
Inline::~Inline() {
  if (!link_nests(*this)) return;
  Dismantler d;
  d.take(*this);
  d.drain();
}

Inline& Inline::operator=(Inline&& other) noexcept {
  if (this != &other) {
    // As for blocks, the old content is kept until the new value is in place.
    Inline old(std::move(*this));
    value = std::move(other.value);
  }
  return *this;
}

Inline& Inline::operator=(const Inline& other) {
  if (this != &other) {
    Inline copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// ---------------------------------------------------------------- queries

bool inlines_blank(const Inline& root) {
  std::vector<const Inline*> stack{&root};
  while (!stack.empty()) {
    const Inline* inl = stack.back();
    stack.pop_back();
    const bool leaf_blank = std::visit(
        [&stack](const auto& v) -> bool {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, Text>) {
            return text::is_blank(v.text);
          } else if constexpr (std::is_same_v<T, Link>) {
            if (!v.target.text.empty()) return false;
            for (const Inline& c : v.children) stack.push_back(&c);
            return true;
          } else if constexpr (std::is_same_v<T, Math>) {
            return text::is_blank(v.tex);
          } else if constexpr (std::is_same_v<T, Bookmark> || std::is_same_v<T, LineBreak>) {
            return true;
          } else {
            return false;
          }
        },
        inl->value);
    if (!leaf_blank) return false;
  }
  return true;
}

// An empty run is blank.
bool inlines_blank(const Inlines& run) {
  for (const Inline& i : run) {
    if (!inlines_blank(i)) return false;
  }
  return true;
}

// Appends to `out` without clearing it. Links give the text of their children but not their
// target; bookmarks and note references give nothing.
void inlines_plain_text(const Inlines& run, std::string& out) {
  // Explicit stack of (run, next index) so nested links never recurse.
  std::vector<std::pair<const Inlines*, std::size_t>> stack{{&run, 0}};
  while (!stack.empty()) {
    auto& [cur, idx] = stack.back();
    if (idx == cur->size()) {
      stack.pop_back();
      continue;
    }
    // The index advances before the visit, because pushing a link's children may reallocate the
    // stack and leave `cur` and `idx` dangling. `inl` refers into the run itself and stays valid.
    const Inline& inl = (*cur)[idx++];
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, Text>) {
            out += v.text;
          } else if constexpr (std::is_same_v<T, Link>) {
            stack.emplace_back(&v.children, 0);
          } else if constexpr (std::is_same_v<T, Image>) {
            out += v.alt;
          } else if constexpr (std::is_same_v<T, LineBreak>) {
            out += '\n';
          } else if constexpr (std::is_same_v<T, Math>) {
            out += v.tex;
          } else if constexpr (std::is_same_v<T, Checkbox>) {
            out += v.checked ? "[x]" : "[ ]";
          }
        },
        inl.value);
  }
}

namespace {

// A unit of the plain-text walk: a block, or a group of blocks that gives
// one empty piece when it holds nothing (a table cell, an empty container).
struct PlainFrame {
  const Block* block = nullptr;
  const Blocks* group = nullptr;
};

}  // namespace

// A table row with the cells "a", empty and "b" gives "a  b" with two spaces: the empty cell is a
// piece of its own between two separators.
std::string block_plain_text(const Block& root) {
  // The nested joins with one space flatten into one join of the leaf
  // pieces, provided every empty container still yields one empty piece.
  std::string out;
  // A flag is needed because testing `out` for emptiness would lose the separator after an empty
  // first piece: an empty paragraph followed by "b" gives " b".
  bool first = true;
  auto piece = [&](std::string_view s) {
    if (!first) out += ' ';
    first = false;
    out += s;
  };
  std::vector<PlainFrame> stack{{&root, nullptr}};
  std::vector<PlainFrame> children;
  while (!stack.empty()) {
    PlainFrame f = stack.back();
    stack.pop_back();
    children.clear();
    if (f.group != nullptr) {
      for (const Block& b : *f.group) children.push_back({&b, nullptr});
    } else {
      const Block& b = *f.block;
      bool leaf = true;
      std::visit(
          [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Heading> || std::is_same_v<T, Paragraph>) {
              // Does the work of piece() by hand, so the run is written straight into `out`
              // without a temporary string.
              if (!first) out += ' ';
              first = false;
              inlines_plain_text(v.inlines, out);
            } else if constexpr (std::is_same_v<T, List>) {
              leaf = false;
              for (const ListItem& it : v.items) {
                for (const Block& c : it.blocks) children.push_back({&c, nullptr});
              }
            } else if constexpr (std::is_same_v<T, Table>) {
              leaf = false;
              for (const TableRow& row : v.rows) {
                for (const TableSlot& s : row) {
                  if (const CellSlot* cell = std::get_if<CellSlot>(&s)) {
                    // A cell is pushed as a group, not as its separate blocks, so that an empty
                    // one still yields its piece.
                    children.push_back({nullptr, &cell->blocks});
                  }
                }
              }
            } else if constexpr (std::is_same_v<T, Quote>) {
              leaf = false;
              for (const Block& c : v.blocks) children.push_back({&c, nullptr});
            } else if constexpr (std::is_same_v<T, CodeBlock>) {
              piece(v.text);
            } else if constexpr (std::is_same_v<T, MathBlock>) {
              piece(v.tex);
            } else {
              // Other kinds of block have no text but still take a place in the join.
              piece("");
            }
          },
          b.value);
      if (leaf) continue;
    }
    if (children.empty()) {
      piece("");
      continue;
    }
    // Pushed in reverse so that the first child is popped first and the text keeps document order.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

// Counts bytes, not characters, and includes link targets, bookmark names and note ids. A link
// with text "Go" and target "#a" counts 4, though its plain text is 2 bytes long.
std::uint64_t inlines_text_bytes(const Inlines& run) {
  std::uint64_t total = 0;
  std::vector<const Inlines*> stack{&run};
  while (!stack.empty()) {
    const Inlines* cur = stack.back();
    stack.pop_back();
    for (const Inline& inl : *cur) {
      std::visit(
          [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Text>) {
              total += v.text.size();
            } else if constexpr (std::is_same_v<T, Link>) {
              total += v.target.text.size();
              stack.push_back(&v.children);
            } else if constexpr (std::is_same_v<T, Image>) {
              total += v.alt.size();
            } else if constexpr (std::is_same_v<T, Bookmark>) {
              total += v.name.size();
            } else if constexpr (std::is_same_v<T, NoteRef>) {
              total += v.id.size();
            } else if constexpr (std::is_same_v<T, Math>) {
              total += v.tex.size();
            } else if constexpr (std::is_same_v<T, LineBreak>) {
              total += 1;
            } else if constexpr (std::is_same_v<T, Checkbox>) {
              // Three bytes, the length of "[x]" or "[ ]" as written by inlines_plain_text.
              total += 3;
            }
          },
          inl.value);
    }
  }
  return total;
}

// Returns `total` plus the bytes of this block and its descendants, so calls can be chained as a
// running sum. Separators between blocks are not counted, and the visiting order does not affect
// the result.
std::uint64_t item_text_bytes(std::uint64_t total, const Block& root) {
  std::vector<const Block*> stack{&root};
  while (!stack.empty()) {
    const Block* b = stack.back();
    stack.pop_back();
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, Heading> || std::is_same_v<T, Paragraph>) {
            total += inlines_text_bytes(v.inlines);
          } else if constexpr (std::is_same_v<T, List>) {
            for (const ListItem& it : v.items) {
              for (const Block& c : it.blocks) stack.push_back(&c);
            }
          } else if constexpr (std::is_same_v<T, Table>) {
            for (const TableRow& row : v.rows) {
              for (const TableSlot& s : row) {
                if (const CellSlot* cell = std::get_if<CellSlot>(&s)) {
                  for (const Block& c : cell->blocks) stack.push_back(&c);
                }
              }
            }
          } else if constexpr (std::is_same_v<T, Quote>) {
            for (const Block& c : v.blocks) stack.push_back(&c);
          } else if constexpr (std::is_same_v<T, CodeBlock>) {
            total += v.text.size();
          } else if constexpr (std::is_same_v<T, MathBlock>) {
            total += v.tex.size();
          }
        },
        b->value);
  }
  return total;
}

std::uint64_t blocks_text_bytes(const Blocks& blocks) {
  std::uint64_t total = 0;
  for (const Block& b : blocks) total = item_text_bytes(total, b);
  return total;
}

std::uint64_t items_text_bytes(const Blocks& item_blocks) { return blocks_text_bytes(item_blocks); }

// Also true for code text that is not blank, even when it contains no backtick character itself.
bool inline_has_backtick(const Inline& root) {
  std::vector<const Inline*> stack{&root};
  while (!stack.empty()) {
    const Inline* inl = stack.back();
    stack.pop_back();
    const bool hit = std::visit(
        [&stack](const auto& v) -> bool {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, Text>) {
            return v.text.find('`') != std::string::npos || (is_on(v.code) && !text::is_blank(v.text));
          } else if constexpr (std::is_same_v<T, Link>) {
            // The target of an internal link is ignored, but its children are still searched.
            if (v.target.kind != LinkKind::Internal && v.target.text.find('`') != std::string::npos) {
              return true;
            }
            for (const Inline& c : v.children) stack.push_back(&c);
            return false;
          } else if constexpr (std::is_same_v<T, Image>) {
            return v.alt.find('`') != std::string::npos;
          } else {
            return false;
          }
        },
        inl->value);
    if (hit) return true;
  }
  return false;
}

Inline plain(std::string text) { return Inline{Text{std::move(text)}}; }

Block paragraph(Inlines inlines) { return Block{Paragraph{std::move(inlines)}}; }

Block paragraph_text(std::string text) {
  Inlines run;
  // Built in place because a braced initializer list would copy the element instead of moving it.
  run.emplace_back(Text{std::move(text)});
  return Block{Paragraph{std::move(run)}};
}

}  // namespace folivex::model
