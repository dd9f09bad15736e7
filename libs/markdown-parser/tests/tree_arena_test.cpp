// Arena tree: link operations, the depth-first walk, containment rules and
// teardown of deep trees.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "markdown_parser/markdown_parser.h"

namespace mdp {
namespace {

// Runs NodeArena through its public calls and checks the results by reading nodes back by id.
// Nodes come from `alloc` unlinked, are tied into a tree by the append, prepend and insert calls,
// and are then read through their links or through a Traversal. The later tests turn to what the
// arena keeps beside the links: payloads, the text pool that node texts point into, and the table
// of pending line content. Tests build their own arena and share no state, so they can run in any
// order.
NodeId text_node(NodeArena& a, const std::string& s) { return a.alloc(NodeKind::Text, s, SourceSpan{}); }

// Children of `parent` as texts, checking every back link on the way.
std::string children_of(const NodeArena& a, NodeId parent) {
  std::string out;
  // Starting at kNoNode makes the loop demand that the first child has no previous sibling.
  NodeId previous = kNoNode;
  for (NodeId c = a[parent].first_child; c != kNoNode; c = a[c].next_sibling) {
    // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value, which a function
    // returning a string cannot do.
    EXPECT_EQ(a[c].parent, parent);
    EXPECT_EQ(a[c].previous_sibling, previous);
    out += a[c].text();
    previous = c;
  }
  // After the loop `previous` is the last child reached, or still kNoNode for a childless parent,
  // so this covers the empty case too.
  EXPECT_EQ(a[parent].last_child, previous);
  return out;
}

TEST(ArenaTree, LinkOperationsKeepAllLinksConsistent) {
  NodeArena a;
  const NodeId root = a.alloc(NodeKind::Paragraph, std::monostate{}, SourceSpan{});
  const NodeId other = a.alloc(NodeKind::Paragraph, std::monostate{}, SourceSpan{});
  const NodeId b = text_node(a, "b"), d = text_node(a, "d"), x = text_node(a, "x");
  a.append(root, b);
  a.append(root, d);
  a.prepend(root, text_node(a, "a"));
  a.insert_before(d, text_node(a, "c"));
  a.insert_after(d, text_node(a, "e"));
  EXPECT_EQ(children_of(a, root), "abcde");
  // Taking out `d` must join its neighbours "c" and "e" in both directions; children_of follows
  // the forward links and compares the backward ones.
  a.detach(d);
  EXPECT_EQ(children_of(a, root), "abce");
  EXPECT_EQ(a[d].parent, kNoNode);
  // Appending elsewhere moves the node out of its old place.
  a.append(other, x);
  // `x` is the only child of `other`, so the move must also clear both of that parent's end links.
  a.append(root, x);
  EXPECT_EQ(children_of(a, other), "");
  EXPECT_EQ(children_of(a, root), "abcex");
  // A move within one parent: `x` leaves the end of "abcex" and lands behind `b`, giving "abxce".
  // The last link must fall back to "e".
  a.insert_after(b, x);
  EXPECT_EQ(children_of(a, root), "abxce");
}

TEST(ArenaTree, WalkVisitsEnterAndLeaveInDocumentOrder) {
  NodeArena a;
  const NodeId root = a.alloc(NodeKind::Document, std::monostate{}, SourceSpan{});
  const NodeId p1 = a.alloc(NodeKind::Paragraph, std::monostate{}, SourceSpan{});
  const NodeId p2 = a.alloc(NodeKind::Paragraph, std::monostate{}, SourceSpan{});
  a.append(root, p1);
  a.append(root, p2);
  a.append(p1, text_node(a, "t"));
  std::string events;
  Traversal walk(a, root);
  while (auto step = walk.next()) {
    // Ids mean nothing in a failure message, so events use the first letter of the kind name. Both
    // paragraphs print as P and are told apart by position: the childless `p2` still gives "P+P-".
    events += std::string(node_kind_name(a[step->first].kind)).substr(0, 1);
    events += step->second == Edge::Enter ? "+" : "-";
  }
  EXPECT_EQ(events, "D+P+T+T-P-P+P-D-");

  // A visitor may add children below the node it is on; they are visited.
  Traversal again(a, root);
  int texts = 0;
  while (auto step = again.next()) {
    // The child is added after `p2` was entered but before the next call to `next()`, so the walk
    // has to look up the first child only when it moves on. Had it been read at Enter, "new" would
    // be missed and the count would be 1 instead of 2.
    if (step->second == Edge::Enter && step->first == p2) a.append(p2, text_node(a, "new"));
    if (step->second == Edge::Enter && a[step->first].kind == NodeKind::Text) ++texts;
  }
  EXPECT_EQ(texts, 2);
}

TEST(ArenaTree, DeepChainsWalkAndDropWithoutRecursion) {
  // Deep enough that one stack frame per level would exhaust a usual thread stack.
  constexpr int kDepth = 1'000'000;
  // Held by pointer so that teardown happens at a chosen line inside the test.
  auto arena = std::make_unique<NodeArena>();
  NodeId top = arena->alloc(NodeKind::Document, std::monostate{}, SourceSpan{});
  NodeId parent = top;
  for (int i = 0; i < kDepth; ++i) {
    const NodeId q = arena->alloc(NodeKind::BlockQuote, std::monostate{}, SourceSpan{});
    arena->append(parent, q);
    parent = q;
  }
  size_t events = 0;
  Traversal walk(*arena, top);
  while (walk.next()) ++events;
  // The Document and the million quotes each give an Enter and a Leave: 2 * 1,000,001 = 2,000,002
  // events.
  EXPECT_EQ(events, 2u * (kDepth + 1));
  // The check here is that the call returns at all; nothing is asserted afterwards.
  arena.reset();
}

TEST(ArenaTree, ContainmentRules) {
  struct Case {
    NodeKind parent, child;
    bool allowed;
  };
  const Case cases[] = {
      {NodeKind::Document, NodeKind::FrontMatter, true},  // else every front matter would abort the parse
      {NodeKind::BlockQuote, NodeKind::FrontMatter, false},
      {NodeKind::Item, NodeKind::FrontMatter, false},
      {NodeKind::Document, NodeKind::Document, false},
      {NodeKind::Table, NodeKind::Verbatim, true},
      {NodeKind::List, NodeKind::Verbatim, true},
      {NodeKind::Text, NodeKind::Verbatim, true},
      {NodeKind::Callout, NodeKind::CalloutTitle, true},
      {NodeKind::BlockQuote, NodeKind::CalloutTitle, false},
      {NodeKind::Document, NodeKind::Paragraph, true},
      {NodeKind::Document, NodeKind::Item, false},
      {NodeKind::Document, NodeKind::Text, false},
      {NodeKind::List, NodeKind::Item, true},
      {NodeKind::List, NodeKind::TaskItem, true},
      {NodeKind::List, NodeKind::Paragraph, false},
      {NodeKind::List, NodeKind::List, false},
      {NodeKind::Paragraph, NodeKind::Paragraph, false},
      {NodeKind::Paragraph, NodeKind::SoftBreak, true},
      {NodeKind::TableCell, NodeKind::SoftBreak, false},
      {NodeKind::TableCell, NodeKind::HardBreak, false},
      {NodeKind::TableCell, NodeKind::TaskItem, true},
      {NodeKind::TableCell, NodeKind::Emphasis, true},
      {NodeKind::Table, NodeKind::TableRow, true},
      {NodeKind::Table, NodeKind::Paragraph, false},
      {NodeKind::TableRow, NodeKind::TableCell, true},
      {NodeKind::DefinitionList, NodeKind::DefinitionItem, true},
      {NodeKind::DefinitionItem, NodeKind::DefinitionBody, true},
      {NodeKind::DefinitionItem, NodeKind::Paragraph, false},
      {NodeKind::EscapedChar, NodeKind::Text, true},
      {NodeKind::EscapedChar, NodeKind::Emphasis, false},
      {NodeKind::CodeBlock, NodeKind::Text, false},
      {NodeKind::Emphasis, NodeKind::Strong, true},
      {NodeKind::Emphasis, NodeKind::Paragraph, false},
      {NodeKind::Alert, NodeKind::Table, true},
  };
  // Failures do not stop the loop, so one run reports every wrong pair by name.
  for (const Case& c : cases)
    EXPECT_EQ(may_contain(c.parent, c.child), c.allowed)
        << node_kind_name(c.parent) << " > " << node_kind_name(c.child);
}

TEST(ArenaTree, KindNamesAndDefaultPayloads) {
  std::set<std::string_view> names;
  // The set drops duplicates, so its size matches only if no two kinds share a name. The cast
  // needs the kinds to be numbered from 0 without gaps.
  for (int k = 0; k < kNodeKindCount; ++k) names.insert(node_kind_name(static_cast<NodeKind>(k)));
  EXPECT_EQ(names.size(), static_cast<size_t>(kNodeKindCount));
  EXPECT_EQ(node_kind_name(NodeKind::CommentBlock), "CommentBlock");

  // Boxed payloads come allocated, so the accessors can be used at once.
  NodeArena a;
  for (NodeKind k : {NodeKind::CodeBlock, NodeKind::Table, NodeKind::Link, NodeKind::Image,
                     NodeKind::FootnoteReference, NodeKind::Alert, NodeKind::Callout, NodeKind::ColonFence}) {
    const NodeId n = a.alloc(k, default_value(k), SourceSpan{});
    std::visit(
        [&](const auto& v) {
          // The visitor is compiled for every alternative of the payload, including those without
          // `get()`. The test on `v.get()` keeps those compiling and turns reaching one at run
          // time into a failure.
          if constexpr (requires { v.get(); })
            EXPECT_NE(v.get(), nullptr) << node_kind_name(k);
          else
            ADD_FAILURE() << node_kind_name(k) << " is not boxed";
        },
        a[n].value);
  }
  EXPECT_TRUE(std::holds_alternative<PooledText>(default_value(NodeKind::Text)));
  EXPECT_TRUE(std::holds_alternative<Box<ListData>>(default_value(NodeKind::Item)));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(default_value(NodeKind::Paragraph)));
}

// The kind, flags and links share storage with the payload's padding: no
// change of payload may touch them.
TEST(ArenaTree, PayloadChangesKeepKindFlagsAndLinks) {
  NodeArena arena;
  const NodeId parent = arena.alloc(NodeKind::Paragraph, std::monostate{}, {});
  const NodeId a = arena.alloc(NodeKind::Text, std::string("a"), {});
  const NodeId b = arena.alloc(NodeKind::Text, std::string("b"), {});
  arena.append(parent, a);
  arena.append(parent, b);
  // No node is allocated after this point, so the reference does not have to survive growth of the
  // arena.
  Node& n = arena[a];
  n.open = true;
  n.visited = true;
  // Flags of both values are watched: `open` and `visited` would show a stray clear,
  // `ends_with_blank` a stray set.
  const auto check = [&](const char* step) {
    EXPECT_EQ(n.kind, NodeKind::Text) << step;
    EXPECT_TRUE(n.open) << step;
    EXPECT_FALSE(n.ends_with_blank) << step;
    EXPECT_TRUE(n.visited) << step;
    EXPECT_EQ(n.parent, parent) << step;
    EXPECT_EQ(n.next_sibling, b) << step;
    EXPECT_EQ(n.previous_sibling, kNoNode) << step;
  };
  arena.set_text(a, std::string(100, 'x'));
  check("long text");
  // Assigning the payload directly leaves `kind` at Text: the two are separate, and keeping them
  // in step is up to the caller.
  n.value = HeadingData{.level = 3, .setext = true, .closed_sequence = true};
  check("heading");
  n.value = std::make_unique<CodeBlockData>();
  check("boxed record");
  NodeValue other = Box<TaskItemData>(TaskItemData{.symbol = U'x', .symbol_span = {}});
  n.value = std::move(other);
  check("moved record");
  n.value =
      ListData{.tight = true, .marker_offset = 0xFFFFFFFFu, .padding = 0xFFFFFFFFu, .start = 0xFFFFFFFFu};
  check("list");
  n.value = std::monostate{};
  check("empty");
}

// Text lives in the arena's pool; writes never disturb another node's bytes,
// whether that node has its own copy or shares bytes of the pool.
TEST(TextPool, WritesKeepOtherTextsIntact) {
  NodeArena a;
  const NodeId x = text_node(a, "hello world");
  const std::string_view before = a[x].text();
  // A part of its own text is only pointed at.
  a.set_text(x, a[x].text().substr(6));
  EXPECT_EQ(a[x].text(), "world");
  EXPECT_EQ(a[x].text().data(), before.data() + 6);

  // The most recent text grows in place; an older one is copied on append.
  const NodeId y = text_node(a, "ab");
  // Kept to show that the text stays at one address while it grows from 2 to 304 bytes.
  const char* y_data = a[y].text().data();
  a.append_text(y, "cd");
  a.append_text(y, std::string(300, 'e'));
  EXPECT_EQ(a[y].text().data(), y_data);
  EXPECT_EQ(a[y].text(), "abcd" + std::string(300, 'e'));
  a.append_text(x, "!");
  EXPECT_EQ(a[x].text(), "world!");
  // The copy made for `x` is now the newest text, so `y` can no longer count on growing in place.
  // Only the contents are checked, not the address.
  a.append_text(y, "f");
  EXPECT_EQ(a[y].text(), "abcd" + std::string(300, 'e') + "f");
  EXPECT_EQ(a[x].text(), "world!");

  // Shared bytes: appending to a share that ends inside the original copies;
  // one that ends where the original ends may grow without touching it.
  const NodeId whole = text_node(a, "left right");
  const NodeId head = a.alloc(NodeKind::Text, NodeValue(a[whole].pooled_text().substr(0, 4)), SourceSpan{});
  // The count of 99 is cut to the 5 bytes that remain, "right".
  const NodeId tail = a.alloc(NodeKind::Text, NodeValue(a[whole].pooled_text().substr(5, 99)), SourceSpan{});
  // `tail` goes first, while the end of `whole` is still the end of the newest text. Appending to
  // `head` first would place its copy there, and the growing case would go untested.
  a.append_text(tail, "most");
  a.append_text(head, "overs");
  EXPECT_EQ(a[head].text(), "leftovers");
  EXPECT_EQ(a[tail].text(), "rightmost");
  EXPECT_EQ(a[whole].text(), "left right");

  // Copying from another node's pool bytes, and emptying.
  a.set_text(x, a[whole].text().substr(0, 4));
  EXPECT_EQ(a[x].text(), "left");
  a.set_text(whole, std::string_view());
  EXPECT_TRUE(a[whole].text().empty());
  EXPECT_EQ(a[x].text(), "left");
  EXPECT_EQ(a[head].text(), "leftovers");
}

// Joining many pieces (the text merge) is linear in time and in pool bytes,
// also past the size of a pool block.
TEST(TextPool, JoiningManyPiecesStaysLinear) {
  NodeArena a;
  std::string expected;
  std::vector<NodeId> pieces;
  for (int i = 0; i < 20000; ++i) {
    std::string piece = std::to_string(i) + ",";
    expected += piece;
    pieces.push_back(text_node(a, piece));
  }
  // Taken after the pieces are stored, so the difference counts only what the merge itself adds.
  const size_t before = a.text_pool_bytes();
  // The reservation covers the full joined length, including the bytes `pieces[0]` already has.
  a.reserve_text(pieces[0], expected.size());
  for (size_t i = 1; i < pieces.size(); ++i) a.append_text(pieces[0], a[pieces[i]].text());
  EXPECT_EQ(a[pieces[0]].text(), expected);
  // The joined text is 108,890 bytes, more than the 65,536 allowed on top, so even one extra full
  // copy would break the bound.
  EXPECT_LE(a.text_pool_bytes() - before, expected.size() + (size_t{64} << 10));

  // Without a reservation the text still grows in few copies.
  const NodeId grown = text_node(a, "x");
  for (int i = 0; i < 5000; ++i) a.append_text(grown, std::string(100, 'y'));
  EXPECT_EQ(a[grown].text().size(), 500001u);
  // The bound covers the whole pool, pieces and first merge included: 8 * 608,891, about 4.9 MB.
  // Copying the text on every append would add up to some 1.25 GB.
  EXPECT_LE(a.text_pool_bytes(), 8 * (expected.size() + 500001));
}

TEST(TextPool, TextsOutliveFreedChunksOfOtherNodes) {
  NodeArena a;
  // These nodes come first so that `kept` lands outside chunk 0. If chunks ever hold more nodes,
  // this count must rise with them.
  for (int i = 0; i < 1024; ++i) text_node(a, "first chunk " + std::to_string(i));
  const NodeId kept = text_node(a, std::string(200, 'k'));
  a.free_chunk(0);
  EXPECT_EQ(a[kept].text(), std::string(200, 'k'));
}

TEST(NodeContentTable, HeldBesideTheNodeUntilTaken) {
  NodeArena a;
  const NodeId p = a.alloc(NodeKind::Paragraph, std::monostate{}, SourceSpan{});
  EXPECT_EQ(a.content(p), nullptr);
  a.ensure_content(p).content = "line";
  // The second call must return the record made by the first, or the line start and the text would
  // end up apart.
  a.ensure_content(p).line_starts.push_back(2);
  ASSERT_NE(a.content(p), nullptr);
  EXPECT_EQ(a.content(p)->content, "line");
  std::unique_ptr<NodeContent> taken = a.take_content(p);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->line_starts, std::vector<uint32_t>{2});
  EXPECT_EQ(a.content(p), nullptr);
  // Taking twice yields null instead of a fresh empty record.
  EXPECT_EQ(a.take_content(p), nullptr);
}

// Many blocks hold lines at once and give them up in any order: the table
// answers like a plain map through growth and removals.
TEST(NodeContentTable, MatchesAMapUnderChurn) {
  NodeArena a;
  for (int i = 0; i < 3000; ++i) a.alloc(NodeKind::Paragraph, std::monostate{}, SourceSpan{});
  std::map<NodeId, std::string> expected;
  uint32_t seed = 7;
  // Unsigned arithmetic wraps, so the fixed seed gives the same sequence on every run. The low
  // bits of such a generator repeat quickly, hence the shifts: the first draw is 3429651764, and
  // shifted by 8, modulo 3000, it picks id 2077.
  const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int step = 0; step < 20000; ++step) {
    const NodeId id = (next() >> 8) % 3000;
    switch ((next() >> 16) % 3) {
      case 0:
        // One "x" per visit makes the length count the visits since the last take, so content left
        // over from an earlier record would show.
        a.ensure_content(id).content += "x";
        expected[id] += "x";
        break;
      case 1: {
        std::unique_ptr<NodeContent> taken = a.take_content(id);
        auto it = expected.find(id);
        // Must stop the test on a mismatch, since `it` is dereferenced below and could be the end
        // iterator.
        ASSERT_EQ(taken != nullptr, it != expected.end()) << step;
        if (taken) {
          EXPECT_EQ(taken->content, it->second);
          expected.erase(it);
        }
        break;
      }
      default: {
        const NodeContent* found = a.content(id);
        // `contains` leaves the map unchanged; `expected[id]` here would insert an entry the table
        // does not have.
        ASSERT_EQ(found != nullptr, expected.contains(id)) << step;
        if (found) {
          EXPECT_EQ(found->content, expected[id]);
        }
      }
    }
  }
}

}  // namespace
}  // namespace mdp
