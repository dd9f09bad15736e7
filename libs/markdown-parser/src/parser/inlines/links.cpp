// Closing brackets: inline links and images, reference links, footnote
// references, and inline footnotes written "^[...]".
#include <algorithm>
#include <string>

#include "parser/fault.h"
#include "parser/inlines/inline_parser.h"
#include "scanners/scanners.h"
#include "strings/strings.h"

namespace mdp::detail {

namespace {

// Covers space and bytes 9 to 13, so line feed and carriage return count too: the parts of an
// inline link may stand on different lines.
bool is_link_whitespace(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Caps the second label of "[text][label]". The count includes backslashes, and a label of exactly
// 1000 bytes still passes.
constexpr size_t kMaxLabelBytes = 1000;

// Blank text: empty, or only spaces and tabs up to its end or its first line end.
bool is_blank_text(std::string_view text) {
  for (char c : text) {
    if (c == '\n' || c == '\r') return true;
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}

}  // namespace

// Expects pos_ to be past the bracket already: position is where the link text begins, start is
// where the finished node's span begins. Marking only the entry directly below is enough, because
// those under it were marked when it was pushed. The mark stays after the inner bracket is popped.
void InlineParser::open_bracket_entry(bool image, NodeId opener, size_t start) {
  if (!brackets_.empty()) brackets_.back().has_inner_bracket = true;
  BracketEntry entry;
  entry.position = pos_;
  entry.start = start;
  entry.opener = opener;
  entry.image = image;
  brackets_.push_back(entry);
}

// The nodes after the opener are the link text so far. No nodes at all counts as blank, while one
// node of another kind than Text does not.
bool InlineParser::blank_link_text(NodeId opener) const {
  for (NodeId s = arena[opener].next_sibling; s != kNoNode; s = arena[s].next_sibling) {
    const Node& node = arena[s];
    if (node.kind != NodeKind::Text || !is_blank_text(node.text())) return false;
  }
  return true;
}

// Pairs the "]" at pos_ with the top opener and tries the inline form, then the reference forms,
// then a footnote reference. Returns a literal "]" node, or nullopt when the new node already
// stands in the tree in place of the opener. Every path pops the top entry if there is one.
std::optional<NodeId> InlineParser::resolve_close_bracket() {
  const size_t n = text_.size();
  const size_t close = pos_;
  const size_t initial = ++pos_;
  auto literal_bracket = [&]() {
    pos_ = initial;
    return make_text("]", close, initial);
  };
  if (brackets_.empty()) return literal_bracket();
  const BracketEntry top = brackets_.back();
  // In "[a [b](u) c](v)" the inner link made the outer opener inactive, so the last "]" is text.
  // The dead opener is still popped, or the next "]" would meet it again instead of the entry
  // below.
  if (!top.image && !top.active) {
    brackets_.pop_back();
    return literal_bracket();
  }
  if (!top.image && options.literal_blank_links && blank_link_text(top.opener)) {
    brackets_.pop_back();
    return literal_bracket();
  }

  // Inline form: "(" destination [title] ")".
  if (initial < n && text_[initial] == '(') {
    // A failure anywhere in this form falls through with pos_ unmoved, so "[a](b c)" can still
    // become a shortcut reference to "a", with "(b c)" left to be parsed as text.
    size_t i = initial + 1;
    while (i < n && is_link_whitespace(text_[i])) ++i;
    const size_t dest_start = i;
    if (auto dest = scan_link_destination(std::string_view(text_).substr(dest_start))) {
      const size_t dest_end = dest_start + dest->consumed;
      size_t j = dest_end;
      size_t title_start = 0;
      size_t title_length = 0;
      // A title needs whitespace before it. When none is scanned, j rests on the next other byte,
      // which then has to be ")".
      if (j < n && is_link_whitespace(text_[j])) {
        while (j < n && is_link_whitespace(text_[j])) ++j;
        if (auto title = scan_link_title(std::string_view(text_).substr(j))) {
          title_start = j;
          title_length = *title;
          j += *title;
        }
      }
      while (j < n && is_link_whitespace(text_[j])) ++j;
      if (j < n && text_[j] == ')') {
        std::string url = unescape_link_destination(dest->destination);
        std::string title =
            title_length > 0 ? unescape_link_title(std::string_view(text_).substr(title_start, title_length))
                             : "";
        // The consumed length includes the angle brackets, so one byte is cut at each side. The
        // span covers the destination as written, before unescaping.
        const size_t span_start = dest->angle ? dest_start + 1 : dest_start;
        const size_t span_end = dest->angle ? dest_end - 1 : dest_end;
        const SourceSpan destination_span = span_of_offsets(span_start, span_end);
        bool line_end_between = false;
        for (size_t k = dest_end; k < j; ++k)
          if (text_[k] == '\n' || text_[k] == '\r') line_end_between = true;
        // With a line end between the destination and ")", the node's span stops at the
        // destination, yet pos_ still moves past the ")".
        const size_t end = line_end_between ? dest_end : j + 1;
        make_link_node(top.image, std::move(url), std::move(title), destination_span, LinkKind::Inline, end);
        pos_ = j + 1;
        return std::nullopt;
      }
    }
  }

  // Reference forms.
  size_t p = initial;
  // Shortcut is the default: p, where the node ends and parsing resumes, stays right after the
  // first "]".
  LinkKind kind = LinkKind::Shortcut;
  std::string_view label;
  if (initial < n && text_[initial] == '[') {
    size_t i = initial + 1;
    size_t counted = 0;
    bool found = false;
    while (i < n && counted <= kMaxLabelBytes) {
      const char c = text_[i];
      if (c == ']') {
        found = true;
        break;
      }
      // An unescaped "[" leaves found false, so the second pair is no label and the shortcut form
      // is tried instead.
      if (c == '[') break;
      // A backslash takes the punctuation after it along, so in "[a][b\]c]" the label is "b\]c",
      // backslash kept.
      if (c == '\\') {
        ++counted;
        ++i;
        if (i < n && is_ascii_punctuation(static_cast<uint8_t>(text_[i]))) {
          ++counted;
          ++i;
        }
        continue;
      }
      ++counted;
      ++i;
    }
    if (found && counted <= kMaxLabelBytes) {
      const std::string_view raw = std::string_view(text_).substr(initial + 1, i - initial - 1);
      const std::string_view trimmed = trim_spaces(raw);
      // "[a][]" and "[a][ ]" are both Collapsed: the label comes from the link text, but p still
      // skips the second pair.
      kind = trimmed.empty() ? LinkKind::Collapsed : LinkKind::Full;
      if (kind == LinkKind::Full) label = trimmed;
      p = i + 1;
    }
  }
  if (kind != LinkKind::Full && !top.has_inner_bracket)
    label = std::string_view(text_).substr(top.position, close - top.position);

  {
    // An empty label matches no definition, but the resolver is still asked.
    const std::string normalised = label.empty() ? std::string() : normalise_reference_label(label, true);
    bool resolved = false;
    if (!normalised.empty()) {
      auto& refs = parser.references;
      auto hit = refs.entries.find(normalised);
      if (hit != refs.entries.end()) {
        const size_t cost = hit->second.url.size() + hit->second.title.size();
        // Limits the total bytes that definitions may copy into the document. With a budget of 100
        // and 90 spent, a 12-byte target is refused and a 10-byte one is taken. The min keeps the
        // remainder from going below zero.
        if (cost <= refs.expansion_budget - std::min(refs.expansion_budget, refs.expansion_spent)) {
          refs.expansion_spent += cost;
          make_link_node(top.image, hit->second.url, hit->second.title, hit->second.destination_span, kind,
                         p);
          resolved = true;
        }
      }
    }
    // Also reached when a definition exists but did not fit the budget.
    if (!resolved && options.missing_reference_resolver) {
      if (auto target = options.missing_reference_resolver(normalised, label)) {
        make_link_node(top.image, std::move(target->url), std::move(target->title), target->destination_span,
                       kind, p);
        resolved = true;
      }
    }
    if (resolved) {
      pos_ = p;
      return std::nullopt;
    }
  }

  // Tried after the link forms, so a link definition that matches "^a" wins over the footnote.
  if (options.footnotes && !top.has_inner_bracket && try_footnote_reference(top, close)) {
    pos_ = initial;
    return std::nullopt;
  }

  brackets_.pop_back();
  return literal_bracket();
}

// All checks come before the first change, so a false result leaves the tree and the stacks as
// they were.
bool InlineParser::try_footnote_reference(const BracketEntry& bracket, size_t close) {
  const NodeId first = arena[bracket.opener].next_sibling;
  if (first == kNoNode || arena[first].kind != NodeKind::Text || arena[first].text().empty() ||
      arena[first].text()[0] != '^')
    return false;
  std::string joined;
  std::vector<FootnoteTextPiece> pieces;
  for (NodeId s = first; s != kNoNode; s = arena[s].next_sibling) {
    const Node& node = arena[s];
    if (node.kind != NodeKind::Text && node.kind != NodeKind::HtmlInline) return false;
    if (node.span.start.line != node.span.end.line || node.span.end.column < node.span.start.column)
      return false;
    joined += node.text();
    // The end column is inclusive: columns 3 to 5 give a width of 3. The check above rules out
    // spans over several lines, where this would mean nothing.
    pieces.push_back(
        FootnoteTextPiece{std::string(node.text()), node.span.end.column - node.span.start.column + 1});
  }
  if (joined.size() < 2) return false;

  auto data = std::make_unique<FootnoteReferenceData>();
  data->name = joined.substr(1);
  data->footnote_texts = std::move(pieces);
  const NodeId reference = make_node(NodeKind::FootnoteReference, std::move(data), bracket.start, close + 1);
  parser.footnote_nodes_made = true;
  arena.insert_before(bracket.opener, reference);
  // Read before the detach, which takes the opener out of its sibling chain.
  NodeId s = arena[bracket.opener].next_sibling;
  arena.detach(bracket.opener);
  while (s != kNoNode) {
    const NodeId next = arena[s].next_sibling;
    arena.detach(s);
    s = next;
  }
  // Delimiters inside the brackets belong to nodes that were just detached, so they must not pair
  // with later ones.
  discard_delimiters_from(bracket.position);
  brackets_.pop_back();
  return true;
}

void InlineParser::make_link_node(bool image, std::string url, std::string title,
                                  std::optional<SourceSpan> destination_span, LinkKind kind,
                                  size_t end_offset) {
  const BracketEntry bracket = brackets_.back();
  brackets_.pop_back();
  auto data = std::make_unique<LinkData>();
  data->url = std::move(url);
  data->title = std::move(title);
  data->destination_span = destination_span;
  data->reference_kind = kind;
  const NodeId link =
      make_node(image ? NodeKind::Image : NodeKind::Link, std::move(data), bracket.start, end_offset);
  // With the link placed before the opener, the opener's following siblings are exactly the
  // content to move.
  arena.insert_before(bracket.opener, link);
  NodeId s = arena[bracket.opener].next_sibling;
  while (s != kNoNode) {
    const NodeId next = arena[s].next_sibling;
    arena.append(link, s);
    s = next;
  }
  arena.detach(bracket.opener);
  // Settles emphasis inside the link now, so that in "*a [b*](u)" the inner star does not close
  // the outer one.
  resolve_emphasis(bracket.position);
  if (!image) {
    // Links do not nest: every link opener still open becomes dead. Openers
    // below an inactive one were deactivated already.
    for (auto it = brackets_.rbegin(); it != brackets_.rend(); ++it) {
      if (it->image) continue;
      if (!it->active) break;
      it->active = false;
    }
  }
}

// Answers n when "[" at open has no partner or is escaped. The table is built on the first call
// and kept, so many "^[" share one pass over the text.
size_t InlineParser::matching_bracket(size_t open) {
  const size_t n = text_.size();
  if (!brackets_matched_) {
    // One pass with a stack gives every "[" the "]" that a depth count started
    // after it would find; a backslash makes the next byte ordinary.
    brackets_matched_ = true;
    std::vector<size_t> stack;
    for (size_t i = 0; i < n; ++i) {
      const char c = text_[i];
      if (c == '\\' && i + 1 < n) {
        ++i;
      } else if (c == '[') {
        stack.push_back(bracket_matches_.size());
        // n means not closed yet: "[a[b]c" ends with (0, 6) and (2, 4). Entries are added by
        // rising offset, which the binary search below relies on.
        bracket_matches_.emplace_back(i, n);
      } else if (c == ']' && !stack.empty()) {
        bracket_matches_[stack.back()].second = i;
        stack.pop_back();
      }
    }
  }
  auto it =
      std::lower_bound(bracket_matches_.begin(), bracket_matches_.end(), std::make_pair(open, size_t{0}));
  return it != bracket_matches_.end() && it->first == open ? it->second : n;
}

// Expects pos_ on the "^" of "^[". On failure only the "^" becomes text, and the "[" is then
// parsed as an ordinary bracket.
NodeId InlineParser::parse_caret_footnote() {
  const size_t n = text_.size();
  const size_t start = pos_;
  const size_t content_start = pos_ + 2;
  const size_t i = matching_bracket(pos_ + 1);
  auto literal_caret = [&]() {
    pos_ = start + 1;
    return make_text("^", start, pos_);
  };
  if (i >= n || i == content_start) return literal_caret();

  // The number is used up even if the content proves blank below, so names stay unique but may
  // skip a number.
  const uint32_t number = parser.inline_footnote_counter++;
  const std::string name = "__inline_" + std::to_string(number);
  const NodeId definition =
      make_node(NodeKind::FootnoteDefinition,
                std::make_unique<FootnoteDefinitionData>(FootnoteDefinitionData{name, 0}), start, i + 1);
  parser.footnote_nodes_made = true;
  const NodeId paragraph = make_node(NodeKind::Paragraph, std::monostate{}, content_start, i);
  arena.append(definition, paragraph);
  {
    // The nested parser gets the shared line table and a shifted base, so its offsets still map to
    // the right source positions.
    InlineParser nested(parser, paragraph, text_.substr(content_start, i - content_start), lines_,
                        base_ + content_start, nesting_depth_ + 1);
    nested.run();
  }
  bool blank = true;
  for (NodeId s = arena[paragraph].first_child; s != kNoNode && blank; s = arena[s].next_sibling) {
    const Node& node = arena[s];
    if (node.kind == NodeKind::SoftBreak || node.kind == NodeKind::HardBreak) continue;
    if (node.kind == NodeKind::Text && trim_spaces(node.text()).empty()) continue;
    blank = false;
  }
  if (blank) return literal_caret();

  // The definition is not attached to the tree here; this list is what holds on to it, and blank
  // footnotes never enter it.
  parser.inline_footnote_definitions.push_back(definition);
  auto data = std::make_unique<FootnoteReferenceData>();
  data->name = name;
  pos_ = i + 1;
  parser.footnote_nodes_made = true;
  return make_node(NodeKind::FootnoteReference, std::move(data), start, pos_);
}

}  // namespace mdp::detail
