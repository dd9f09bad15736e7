// Inline parsing core: dispatch, text runs, escapes, code spans, math,
// comments, entities, delimiter runs and emphasis resolution.
#include "parser/inlines/inlines.h"

#include <algorithm>
#include <cstring>

#include "parser/fault.h"
#include "parser/inlines/inline_parser.h"
#include "strings/strings.h"

namespace mdp::detail {

// ---- line map ---------------------------------------------------------------

void LineMap::build(std::string_view text) {
  // The vector may come from an earlier block, so old entries are cleared first. Offset 0 is then
  // present even for empty text, which line_index relies on.
  begins.clear();
  begins.push_back(0);
  hint = 0;
  const char* data = text.data();
  const size_t n = text.size();
  size_t next_cr = 0;
  size_t i = 0;
  while (i < n) {
    // Line feeds first (the common ending); a lone CR ends a line as well.
    const void* lf_hit = std::memchr(data + i, '\n', n - i);
    const size_t lf = lf_hit ? static_cast<size_t>(static_cast<const char*>(lf_hit) - data) : n;
    // The CR position is searched again only once i has passed it. In text without a CR it stays
    // at n after one search, so the scan stays linear.
    if (next_cr <= i) {
      const void* cr_hit = std::memchr(data + i, '\r', n - i);
      next_cr = cr_hit ? static_cast<size_t>(static_cast<const char*>(cr_hit) - data) : n;
    }
    // A CR directly before the LF is left to the LF branch, so CRLF makes one line. In "a\r\nb"
    // the CR is at 1 and the LF at 2; 2 < 2 fails, and the next line begins at 3.
    if (next_cr < lf && next_cr + 1 < lf) {
      begins.push_back(next_cr + 1);
      i = next_cr + 1;
      continue;
    }
    if (lf >= n) break;
    begins.push_back(lf + 1);
    i = lf + 1;
  }
  // A lone CR as the last byte fails the test in the loop, because lf is n there, so its line is
  // added here.
  if (n > 0 && data[n - 1] == '\r' && begins.back() != n) begins.push_back(n);
}

size_t LineMap::line_index(size_t offset) const {
  // Neighbouring lookups tend to fall on the same line, so the last answer is tested before the
  // binary search.
  if (offset >= begins[hint] && (hint + 1 == begins.size() || offset < begins[hint + 1])) return hint;
  auto it = std::upper_bound(begins.begin(), begins.end(), offset);
  // upper_bound finds the first line that begins after the offset, and the line before it holds
  // the offset. With begins 0, 4, 9 and offset 4 it gives index 2, so the result is 1.
  hint = static_cast<size_t>(it - begins.begin()) - 1;
  return hint;
}

// Lines and columns count from 1, and columns count bytes. A line without an entry in indents has
// indent 0. Offset 6 on a line that begins at 4 with indent 2 is column 1 + 2 + 2 = 5.
SourcePoint LineMap::point(size_t offset) const {
  const size_t index = line_index(offset);
  const uint32_t indent = index < indents.size() ? indents[index] : 0;
  return SourcePoint{start_line + static_cast<uint32_t>(index),
                     static_cast<uint32_t>(1 + indent + (offset - begins[index]))};
}

// ---- entry ------------------------------------------------------------------

bool parse_block_inlines(Parser& parser, NodeId block, NodeContent content, PooledText pooled) {
  // Trailing white space goes first, so a line end at the end of the block makes no break node.
  std::string text = std::move(content.content);
  while (!text.empty() && is_space_class(static_cast<uint8_t>(text.back()))) text.pop_back();
  LineMap lines;
  lines.start_line = parser.arena[block].span.start.line;
  lines.indents = std::move(content.line_starts);
  // The parser's spare vector is borrowed for its capacity and swapped back below, also after a
  // cancelled run. This saves an allocation per block.
  lines.begins.swap(parser.spare_line_begins);
  lines.build(text);
  // The map holds offsets only, so the text can be moved after build. The inline parser keeps a
  // reference to lines, which must outlive it.
  InlineParser inline_parser(parser, block, std::move(text), lines, 0, 0);
  inline_parser.share_pooled(pooled);
  const bool ok = inline_parser.run();
  lines.begins.swap(parser.spare_line_begins);
  return ok;
}

InlineParser::InlineParser(Parser& p, NodeId container, std::string text, const LineMap& lines, size_t base,
                           uint32_t nesting_depth)
    : parser(p),
      arena(p.arena),
      options(p.options),
      bytes(p.bytes),
      container_(container),
      text_(std::move(text)),
      lines_(lines),
      base_(base),
      nesting_depth_(nesting_depth) {}

bool InlineParser::run() {
  while (pos_ < text_.size()) {
    // A cancelled run stops at once and leaves the remaining delimiters unresolved, so the tree is
    // not complete when this returns false.
    if (parser.poll_cancel()) return false;
    parse_next_inline();
  }
  // Positions lie just after a run and so are at least 1. A bottom of 0 therefore covers the whole
  // stack.
  resolve_emphasis(0);
  return !parser.cancelled();
}

bool InlineParser::parse_next_inline() {
  const bool more = pos_ < text_.size();
  fresh_plain_ = kNoNode;
  merged_ = false;
  // No node means that the bytes joined the tail, produced nothing (blanks before a line end) or
  // were dealt with while closing a bracket.
  const NodeId node = dispatch();
  if (node != kNoNode) {
    arena.append(container_, node);
    // The tail survives only if this dispatch made it or joined it. After another node, a later
    // run must not be added to it, since the text would no longer be in order.
    if (node != fresh_plain_) plain_tail_ = kNoNode;
  } else if (!merged_) {
    plain_tail_ = kNoNode;
  }
  return more;
}

SourceSpan InlineParser::span_of_offsets(size_t start, size_t end_exclusive) const {
  SourceSpan span;
  span.start = point_at(start);
  // Source spans end on their last byte, while offsets here are end exclusive. An empty range gets
  // its start as its end.
  span.end = point_at(end_exclusive > start ? end_exclusive - 1 : start);
  return span;
}

NodeId InlineParser::make_node(NodeKind kind, NodeValue value, size_t start, size_t end_exclusive) {
  return arena.alloc(kind, std::move(value), span_of_offsets(start, end_exclusive));
}

NodeId InlineParser::make_node(NodeKind kind, std::string_view text, size_t start, size_t end_exclusive) {
  return arena.alloc(kind, text, span_of_offsets(start, end_exclusive));
}

NodeId InlineParser::make_text(std::string_view text, size_t start, size_t end_exclusive) {
  return make_node(NodeKind::Text, text, start, end_exclusive);
}

// ---- dispatch ---------------------------------------------------------------

NodeId InlineParser::dispatch() {
  // Needs pos_ inside the text. A case whose option is off breaks out to scan_text_run, which
  // takes the byte at pos_ whatever it is, so the parser still moves forward.
  const size_t n = text_.size();
  const unsigned char c = static_cast<unsigned char>(text_[pos_]);
  auto next_is = [&](size_t k, char want) { return pos_ + k < n && text_[pos_ + k] == want; };
  auto one_byte_text = [&]() {
    const size_t start = pos_++;
    return make_text(std::string(1, static_cast<char>(c)), start, pos_);
  };
  const bool double_brackets = options.double_bracket_links || options.double_bracket_links_reversed;

  switch (c) {
    case '\n':
    case '\r':
      return handle_line_end();
    case '\\':
      return scan_backslash();
    case '`':
      return scan_code_span();
    case '*':
    case '_':
      return scan_delimiter_run(c);
    case '"':
      // Without smart punctuation a double quote is plain text: keep it in the run.
      return options.smart ? scan_delimiter_run(c) : scan_text_run();
    case '\'':
      return options.smart ? scan_delimiter_run(c) : scan_text_run();
    case '~':
      if (options.strikethrough || options.subscript) return scan_delimiter_run(c);
      break;
    case '=':
      if (options.highlight) return scan_delimiter_run(c);
      break;
    case '+':
      if (options.insert) return scan_delimiter_run(c);
      break;
    case '|':
      if (options.spoiler) return scan_delimiter_run(c);
      break;
    case '^':
      if (options.footnotes && options.caret_footnotes && nesting_depth_ <= 4 && next_is(1, '['))
        return parse_caret_footnote();
      // Inside an open bracket "^" is not a delimiter. scan_text_run has the same test, so that it
      // does not stop at a byte that would only become text again.
      if (options.superscript && brackets_.empty()) return scan_delimiter_run(c);
      if (bytes.special['^']) return one_byte_text();
      break;
    case '$':
      if (options.dollar_math || options.dollar_backtick_math) return handle_dollars();
      break;
    case '%':
      if (options.percent_comments) return handle_percent();
      break;
    case '&':
      return scan_entity();
    case '-':
      if (options.smart) return handle_hyphen();
      break;
    case '.':
      if (options.smart) return handle_period();
      break;
    case '>':
      if (options.smart) return scan_closing_guillemet();
      break;
    case '<':
      return scan_angle_bracket();
    case ':':
      if (options.autolink) {
        if (auto link = extended_autolink_at(false)) return *link;
        // The byte is consumed alone, so that a failed autolink is not tried again at the same
        // offset.
        return one_byte_text();
      }
      break;
    case 'w':
      if (options.autolink) {
        if (auto link = extended_autolink_at(true)) return *link;
        return one_byte_text();
      }
      break;
    case '[': {
      if (double_brackets && brackets_.empty() && next_is(1, '[')) {
        const NodeId link = handle_double_bracket_link(false);
        if (link != kNoNode) return link;
      }
      // With no "]" after it, no bracket of the run can open anything: the
      // run is plain text, without a bracket entry and a node for each.
      if (last_close_bracket_ == kUnknown) last_close_bracket_ = text_.rfind(']');
      // The last "]" is looked up once for the text. A run of "[" beyond it is taken whole, which
      // keeps long runs of brackets cheap.
      if (last_close_bracket_ == std::string::npos || last_close_bracket_ < pos_) {
        const size_t start = pos_;
        while (pos_ < n && text_[pos_] == '[') ++pos_;
        return make_text(std::string(pos_ - start, '['), start, pos_);
      }
      const size_t start = pos_++;
      const NodeId opener = make_text("[", start, pos_);
      // The "[" is already a text node when its entry is made. It stays plain text unless a later
      // "]" resolves it.
      open_bracket_entry(false, opener, start);
      return opener;
    }
    case '!': {
      if (double_brackets && !options.no_double_bracket_images && brackets_.empty() && next_is(1, '[') &&
          next_is(2, '[')) {
        const NodeId link = handle_double_bracket_link(true);
        if (link != kNoNode) return link;
      }
      // In "![^" the "!" becomes plain text, and the "[" is dispatched on its own next, so it can
      // open a footnote reference.
      if (next_is(1, '[') && !next_is(2, '^')) {
        const size_t start = pos_;
        pos_ += 2;
        const NodeId opener = make_text("![", start, pos_);
        open_bracket_entry(true, opener, start);
        return opener;
      }
      return one_byte_text();
    }
    case ']': {
      if (auto node = resolve_close_bracket()) return *node;
      return kNoNode;
    }
    default:
      break;
  }
  return scan_text_run();
}

// ---- text runs and line ends --------------------------------------------------

NodeId InlineParser::scan_text_run() {
  const size_t n = text_.size();
  const size_t start = pos_;
  // The first byte is taken without a test. Dispatch has already decided that it is text, and
  // testing it again could stop the run before it moved.
  size_t i = pos_ + 1;
  for (; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text_[i]);
    if (!bytes.special[c]) continue;
    if (c == 'w') {
      if (text_.compare(i, 4, "www.") == 0) break;
      continue;
    }
    if (c == ':') {
      // With autolinks on, only "://" ends the run. The ":" in "a: b" stays inside it.
      if (!bytes.autolink || (i + 2 < n && text_[i + 1] == '/' && text_[i + 2] == '/')) break;
      continue;
    }
    if (c == '^' && !brackets_.empty()) continue;
    // Matches dispatch, which sends a double quote to this method when smart punctuation is off.
    if (c == '"' && !options.smart) continue;
    break;
  }
  pos_ = i;
  // Blanks before a line end stay out of the node, but pos_ is already past them. handle_line_end
  // looks back into text_ to tell whether they make a hard break.
  size_t end = i;
  if (i < n && (text_[i] == '\n' || text_[i] == '\r')) {
    while (end > start && (text_[end - 1] == ' ' || text_[end - 1] == '\t')) --end;
  }
  if (end == start) return kNoNode;
  // After a delimiter run that stays text, the run joins it.
  if (end > pooled_.size() && plain_tail_ != kNoNode && !plain_tail_is_run_ &&
      try_join_tail(start, end, true)) {
    // The node may begin with delimiters, but the recorded start is that of this run alone. A URL
    // scheme can then not reach back into the delimiters.
    last_run_node_ = plain_tail_;
    last_run_start_ = start;
    last_run_end_ = end;
    return kNoNode;
  }
  const SourceSpan span = span_of_offsets(start, end);
  NodeId node;
  // The pool matches only the start of the text, so the run must end within it. Such a node shares
  // the pool's bytes and does not become a tail below.
  if (end <= pooled_.size()) {
    // The bytes are in the pool already (a table cell's text).
    node = arena.alloc(NodeKind::Text, NodeValue(pooled_.substr(start, end - start)), span);
  } else {
    node = arena.alloc(NodeKind::Text, std::string_view(text_).substr(start, end - start), span);
  }
  last_run_node_ = node;
  last_run_start_ = start;
  last_run_end_ = end;
  if (end > pooled_.size()) {
    fresh_plain_ = plain_tail_ = node;
    plain_tail_end_ = end;
    plain_tail_is_run_ = true;
  }
  return node;
}

bool InlineParser::try_join_tail(size_t start, size_t end, bool is_run) {
  // Both tests are needed: the new bytes must follow the tail directly in the source, and no other
  // node may have been appended after it.
  if (plain_tail_end_ != start || arena[container_].last_child != plain_tail_) return false;
  arena.append_text(plain_tail_, std::string_view(text_).substr(start, end - start));
  arena[plain_tail_].span.end = point_at(end - 1);
  plain_tail_end_ = end;
  plain_tail_is_run_ = is_run;
  // The caller returns no node after a join. This flag tells parse_next_inline that the tail is
  // still good.
  merged_ = true;
  return true;
}

NodeId InlineParser::handle_line_end() {
  const size_t n = text_.size();
  const size_t start = pos_;
  // CR, LF and CRLF are each taken as one line end.
  if (text_[pos_] == '\r') ++pos_;
  if (pos_ < n && text_[pos_] == '\n') ++pos_;
  NodeId node;
  // Two spaces before the line end make a hard break; tabs do not count. The node's span then
  // starts at the first of those two spaces.
  if (start >= 2 && text_[start - 1] == ' ' && text_[start - 2] == ' ')
    node = make_node(NodeKind::HardBreak, std::monostate{}, start - 2, start + 1);
  else
    node = make_node(NodeKind::SoftBreak, std::monostate{}, start, start + 1);
  while (pos_ < n && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  return node;
}

// ---- backslash ----------------------------------------------------------------

NodeId InlineParser::scan_backslash() {
  const size_t n = text_.size();
  const size_t start = pos_++;
  // A backslash at the end of the text is literal.
  if (pos_ >= n) return make_text("\\", start, pos_);
  const char next = text_[pos_];
  if (options.backslash_math && (next == '(' || next == '[')) {
    const bool display = next == '[';
    bool& missing = display ? backslash_bracket_missing_ : backslash_paren_missing_;
    // The search runs from here to the end of the text. Once it finds nothing, a later one for the
    // same closer cannot succeed either, so the flag spares long texts repeated scans.
    if (!missing) {
      const char* closer = display ? "\\]" : "\\)";
      const size_t close = text_.find(closer, pos_ + 1);
      if (close == std::string::npos) {
        missing = true;
      } else if (close > pos_ + 1) {
        // Math needs content. In "\(x\)" the closer is at 3 and pos_ is 1, so the literal is the
        // one byte at 2. With "\(\)" the closer is at pos_ + 1, and the "\(" falls through to be
        // an ordinary escape.
        auto math = std::make_unique<MathData>();
        math->dollar_math = true;
        math->display_math = display;
        math->literal = text_.substr(pos_ + 1, close - pos_ - 1);
        pos_ = close + 2;
        return make_node(NodeKind::Math, std::move(math), start, pos_);
      }
    }
  }
  if (is_ascii_punctuation(static_cast<uint8_t>(next))) {
    ++pos_;
    if (options.mark_escaped_chars) {
      // The wrapper covers the backslash and the character, while the text inside it covers the
      // character alone.
      const NodeId wrapper = make_node(NodeKind::EscapedChar, std::monostate{}, start, pos_);
      arena.append(wrapper, make_text(std::string(1, next), start + 1, pos_));
      return wrapper;
    }
    return make_text(std::string(1, next), start, pos_);
  }
  // A backslash before a line end is a hard break. CRLF is taken whole, and the blanks that start
  // the next line are dropped.
  if (next == '\n' || next == '\r') {
    const NodeId hard = make_node(NodeKind::HardBreak, std::monostate{}, start, pos_ + 1);
    if (text_[pos_] == '\r') ++pos_;
    if (pos_ < n && text_[pos_] == '\n') ++pos_;
    while (pos_ < n && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    return hard;
  }
  // Only the backslash is consumed, so the next byte is dispatched normally.
  return make_text("\\", start, pos_);
}

// ---- code spans -----------------------------------------------------------------

NodeId InlineParser::scan_code_span() {
  const size_t n = text_.size();
  const size_t start = pos_;
  size_t after = pos_;
  while (after < n && text_[after] == '`') ++after;
  const size_t count = after - start;
  // Set before the search, so that without a closer the whole run is literal and parsing goes on
  // after it.
  pos_ = after;
  if (!backtick_table_ready_) {
    backtick_positions_.fill(0);
    backtick_table_ready_ = true;
  }
  // Runs over 80 are not looked up and stay text. After a full scan the table tells whether a run
  // of this length exists further on. In "``a`b" the scan for "``" records the single backtick at
  // 3; when that one is reached, after is 4, and 3 <= 4 proves that it has no closer.
  if (count <= 80 && !(backticks_scanned_ && backtick_positions_[count] <= after)) {
    size_t i = after;
    while (i < n) {
      const void* hit = std::memchr(text_.data() + i, '`', n - i);
      if (hit == nullptr) break;
      const size_t run_start = static_cast<size_t>(static_cast<const char*>(hit) - text_.data());
      size_t run_end = run_start;
      while (run_end < n && text_[run_end] == '`') ++run_end;
      const size_t length = run_end - run_start;
      // After one scan to the end the table holds the last run of every
      // length; a later partial scan must not replace those with earlier runs.
      if (length <= 80 && !backticks_scanned_) backtick_positions_[length] = run_start;
      // Only a run of exactly the same length closes the span. Longer and shorter ones are stepped
      // over whole and become part of the code.
      if (length == count) {
        std::string literal = normalise_code_text(std::string_view(text_).substr(after, run_start - after));
        pos_ = run_end;
        return make_node(NodeKind::CodeSpan, std::move(literal), start, run_end);
      }
      i = run_end;
    }
    // Reached only when the scan got to the end of the text, which is what makes the table
    // complete.
    backticks_scanned_ = true;
  }
  return make_text(std::string(count, '`'), start, after);
}

// ---- math -----------------------------------------------------------------------

NodeId InlineParser::handle_dollars() {
  const size_t n = text_.size();
  const size_t start = pos_;
  size_t after = pos_;
  while (after < n && text_[after] == '$') ++after;
  const size_t count = after - start;
  auto literal_dollars = [&]() {
    pos_ = after;
    return make_text(std::string(count, '$'), start, after);
  };
  auto math_node = [&](size_t content_start, size_t content_end, size_t end, bool dollar, bool display) {
    std::string_view content = std::string_view(text_).substr(content_start, content_end - content_start);
    auto math = std::make_unique<MathData>();
    math->dollar_math = dollar;
    math->display_math = display;
    // Display math keeps its content byte for byte, while inline math is normalised like a code
    // span.
    math->literal = display ? std::string(content) : normalise_code_text(content);
    pos_ = end;
    return make_node(NodeKind::Math, std::move(math), start, end);
  };

  if (count == 1 && options.dollar_backtick_math && after < n && text_[after] == '`') {
    if (!code_math_missing_) {
      size_t close = std::string::npos;
      for (size_t i = after + 1; i < n;) {
        const size_t hit = text_.find('$', i);
        if (hit == std::string::npos) break;
        // The backtick before the closing "$" must be a different one from the opening backtick.
        // In "$`x`$" after is 1 and the hit is 4; the backtick at 3 lies past 1, so the content is
        // the byte at 2.
        if (text_[hit - 1] == '`' && hit - 1 > after) {
          close = hit;
          break;
        }
        i = hit + 1;
      }
      if (close == std::string::npos)
        code_math_missing_ = true;
      else if (close - 1 > after + 1)
        return math_node(after + 1, close - 1, close + 1, false, false);
    }
    // Without a closer, or with nothing between the backticks as in "$``$", the "$" is literal and
    // the backtick is dispatched next.
    pos_ = after;
    return make_text("$", start, after);
  }
  if (count == 1 && options.dollar_math) {
    // An opening "$" must be followed directly by content, so a "$" before a space stays text.
    if (after >= n || is_space_class(static_cast<uint8_t>(text_[after]))) return literal_dollars();
    size_t i = after;
    while (i < n) {
      const size_t close = text_.find('$', i);
      if (close == std::string::npos) break;
      const char before = text_[close - 1];
      // A space before the next "$" ends the attempt instead of moving on to a later "$".
      if (is_space_class(static_cast<uint8_t>(before))) break;
      // An escaped dollar does not close the math, but stays in the literal with its backslash.
      if (before == '\\') {
        i = close + 1;
        continue;
      }
      // A digit after the closing "$" marks it as an amount. "$5-$6" therefore stays text.
      if (close + 1 < n && text_[close + 1] >= '0' && text_[close + 1] <= '9') break;
      if (close > after) return math_node(after, close, close + 1, true, false);
      break;
    }
    return literal_dollars();
  }
  if (count == 2 && options.dollar_math) {
    size_t i = after;
    while (i < n) {
      const size_t close = text_.find('$', i);
      if (close == std::string::npos) break;
      // A single "$" inside display math is content, so the search moves past it. The rules on
      // spaces and digits for inline math do not apply here.
      if (close + 1 < n && text_[close + 1] == '$') {
        if (close > after) return math_node(after, close, close + 2, true, true);
        break;
      }
      i = close + 1;
    }
    return literal_dollars();
  }
  // Covers runs of three or more dollars, and shorter runs whose option is off.
  return literal_dollars();
}

// ---- percent comments -------------------------------------------------------------

NodeId InlineParser::handle_percent() {
  const size_t n = text_.size();
  const size_t start = pos_;
  if (pos_ + 1 < n && text_[pos_ + 1] == '%') {
    for (size_t i = pos_ + 2; i + 1 < n; ++i) {
      // A comment must close on the line it starts on.
      if (text_[i] == '\n' || text_[i] == '\r') break;
      if (text_[i] == '%' && text_[i + 1] == '%') {
        // For "%%x%%" the closer is found at i = 3, so the literal is 3 - 0 - 2 = 1 byte and pos_
        // becomes 5.
        pos_ = i + 2;
        return make_node(NodeKind::Comment, text_.substr(start + 2, i - start - 2), start, pos_);
      }
    }
  }
  // One "%" is consumed even where two stand together. The second is dispatched by itself and may
  // open a comment with a third.
  ++pos_;
  return make_text("%", start, pos_);
}

// ---- entities -----------------------------------------------------------------------

NodeId InlineParser::scan_entity() {
  const size_t start = pos_++;
  if (auto decoded = decode_entity(std::string_view(text_).substr(pos_))) {
    pos_ += decoded->consumed;
    // The decoded characters go straight into a text node and are not scanned again, so an entity
    // for "*" cannot open emphasis.
    return make_text(std::move(decoded->text), start, pos_);
  }
  return make_text("&", start, pos_);
}

// ---- smart dashes and ellipses ----------------------------------------------------------

NodeId InlineParser::handle_hyphen() {
  const size_t n = text_.size();
  const size_t start = pos_;
  while (pos_ < n && text_[pos_] == '-') ++pos_;
  const size_t count = pos_ - start;
  if (count == 1) return make_text("-", start, pos_);
  size_t em = 0;
  size_t en = 0;
  // A run uses one kind of dash where it divides evenly, with em dashes preferred: 6 hyphens give
  // two em dashes, 4 give two en dashes.
  if (count % 3 == 0) {
    em = count / 3;
  } else if (count % 2 == 0) {
    en = count / 2;
  } else if (count % 3 == 2) {
    // Mixed case with a remainder of 2: 5 hyphens give one em and one en dash.
    em = (count - 2) / 3;
    en = 1;
  } else {
    // What is left is odd with a remainder of 1. As 1 has returned above, the count is at least 7
    // and the subtraction cannot wrap. 7 hyphens give one em dash and two en dashes.
    em = (count - 4) / 3;
    en = 2;
  }
  std::string out;
  // Both dashes take three bytes in UTF-8.
  out.reserve(3 * (em + en));
  for (size_t k = 0; k < em; ++k) out += "\u2014";
  for (size_t k = 0; k < en; ++k) out += "\u2013";
  return make_text(std::move(out), start, pos_);
}

NodeId InlineParser::handle_period() {
  const size_t start = pos_;
  // The longest match is tried first. Four dots give an ellipsis and then a single dot.
  if (text_.compare(pos_, 3, "...") == 0) {
    pos_ += 3;
    return make_text("\u2026", start, pos_);
  }
  if (text_.compare(pos_, 2, "..") == 0) {
    pos_ += 2;
    return make_text("..", start, pos_);
  }
  ++pos_;
  return make_text(".", start, pos_);
}

// ---- double-bracket links ------------------------------------------------------------------

NodeId InlineParser::handle_double_bracket_link(bool image) {
  // The search for "]]" runs to the end of the text, so one failure rules out later openers too.
  // On failure pos_ is unchanged, and dispatch treats the bracket in the ordinary way.
  if (double_bracket_missing_) return kNoNode;
  const size_t start = pos_;
  const size_t open = pos_ + (image ? 3 : 2);
  const size_t close = text_.find("]]", open);
  if (close == std::string::npos) {
    double_bracket_missing_ = true;
    return kNoNode;
  }
  std::string_view content = std::string_view(text_).substr(open, close - open);
  // Only the first "|" separates; a further one belongs to the part after it. Without a "|" the
  // whole content serves as both destination and label.
  const size_t bar = content.find('|');
  size_t dest_start = open;
  size_t dest_end = close;
  size_t label_start = open;
  size_t label_end = close;
  if (bar != std::string_view::npos) {
    const size_t bar_offset = open + bar;
    // For "[[a|b]]" the bar is at offset 3. Here "a" is the destination and "b" the label; in the
    // reversed form it is the other way round. If both options are on, this order wins.
    if (options.double_bracket_links) {
      dest_end = bar_offset;
      label_start = bar_offset + 1;
    } else {
      dest_start = bar_offset + 1;
      label_end = bar_offset;
    }
  }
  auto trim = [&](size_t& s, size_t& e) {
    while (s < e && is_space_class(static_cast<uint8_t>(text_[s]))) ++s;
    while (e > s && is_space_class(static_cast<uint8_t>(text_[e - 1]))) --e;
  };
  trim(dest_start, dest_end);
  trim(label_start, label_end);

  auto data = std::make_unique<DoubleBracketLinkData>();
  data->url = unescape_link_destination(std::string_view(text_).substr(dest_start, dest_end - dest_start));
  data->image = image;
  pos_ = close + 2;
  const NodeId link = make_node(NodeKind::DoubleBracketLink, std::move(data), start, pos_);

  // The link text, with backslash escapes taken out.
  size_t piece = label_start;
  std::string plain;
  auto flush = [&](size_t end) {
    // piece is the source offset of the first byte held in plain. The move leaves the string in an
    // unspecified state, so it is cleared before it is filled again.
    if (!plain.empty()) arena.append(link, make_text(std::move(plain), piece, end));
    plain.clear();
  };
  for (size_t i = label_start; i < label_end; ++i) {
    // The label gets only escapes; other markup in it stays literal text. Pending text is flushed
    // first, so that the nodes keep their source order.
    if (text_[i] == '\\' && i + 1 < label_end && is_ascii_punctuation(static_cast<uint8_t>(text_[i + 1]))) {
      flush(i);
      const std::string escaped(1, text_[i + 1]);
      if (options.mark_escaped_chars) {
        const NodeId wrapper = make_node(NodeKind::EscapedChar, std::monostate{}, i, i + 2);
        arena.append(wrapper, make_text(escaped, i + 1, i + 2));
        arena.append(link, wrapper);
      } else {
        arena.append(link, make_text(escaped, i, i + 2));
      }
      // Steps over the escaped character, and the loop's own increment then goes past it.
      ++i;
      piece = i + 1;
      continue;
    }
    if (plain.empty()) piece = i;
    plain.push_back(text_[i]);
  }
  flush(label_end);
  return link;
}

// ---- delimiter runs ------------------------------------------------------------------------

namespace {

// The helpers below report a line feed at either end of the text, so a text edge counts as white
// space for flanking.
bool is_whitespace_char(char32_t c) { return c == '\n' || is_unicode_whitespace(c); }

bool is_variation_selector(char32_t c) { return c >= 0xFE00 && c <= 0xFE0E; }

}  // namespace

// Steps back over doubled-delimiter bytes to the character that decides the flanking. start
// receives the offset of that character, or 0 at the edge of the text, which scan_delimiter_run
// needs to look one character further back.
char32_t InlineParser::char_before_raw(size_t pos, size_t* start) const {
  size_t i = pos;
  while (i > 0 && bytes.doubled_delimiter[static_cast<unsigned char>(text_[i - 1])]) --i;
  if (i == 0) {
    *start = 0;
    return '\n';
  }
  return decode_utf8_before(text_, i, start);
}

char32_t InlineParser::char_after(size_t pos) const {
  size_t i = pos;
  while (i < text_.size() && bytes.doubled_delimiter[static_cast<unsigned char>(text_[i])]) ++i;
  if (i >= text_.size()) return '\n';
  size_t length = 0;
  return decode_utf8(text_, i, &length);
}

char32_t InlineParser::char_before_plain(size_t pos, size_t* start) const {
  if (pos == 0) {
    *start = 0;
    return '\n';
  }
  return decode_utf8_before(text_, pos, start);
}

char32_t InlineParser::char_after_plain(size_t pos) const {
  if (pos >= text_.size()) return '\n';
  size_t length = 0;
  return decode_utf8(text_, pos, &length);
}

NodeId InlineParser::scan_delimiter_run(unsigned char byte) {
  const size_t n = text_.size();
  const size_t start = pos_;
  // Quotes are taken one at a time: two in a row make two delimiters of length 1.
  const bool quote = byte == '"' || byte == '\'';
  size_t end = start + 1;
  if (!quote)
    while (end < n && static_cast<unsigned char>(text_[end]) == byte) ++end;
  pos_ = end;
  const uint32_t length = static_cast<uint32_t>(end - start);

  // Runs judge their flanking past the doubled delimiters next to them,
  // except "_", for which they are punctuation like any other ("a=_b_").
  const bool look_through = byte != '_';
  size_t before_start = 0;
  char32_t before =
      look_through ? char_before_raw(start, &before_start) : char_before_plain(start, &before_start);
  const char32_t after = look_through ? char_after(end) : char_after_plain(end);

  const bool ws_before = is_whitespace_char(before);
  const bool ws_after = is_whitespace_char(after);
  const bool punct_before = is_punctuation_or_symbol(before);
  const bool punct_after = is_punctuation_or_symbol(after);
  // Left flanking means that the run can lean on what follows it. Punctuation after the run is
  // accepted only if white space or punctuation stands before it. The next line is the mirror
  // image.
  bool left = !ws_after && (!punct_after || ws_before || punct_before);
  bool right = !ws_before && (!punct_before || ws_after || punct_after);
  // These may also open between a letter and punctuation. In "x^(2)^" the first "^" stands between
  // "x" and "(", where the rule above refuses it.
  if ((byte == '^' && options.superscript) || (byte == '~' && options.subscript)) left = !ws_after;
  if (options.wide_char_emphasis) {
    bool wide_before = false;
    // A variation selector only modifies the character before it, so the width is judged on that
    // base character.
    if (is_variation_selector(before) && before_start > 0) {
      size_t s = 0;
      const char32_t base = decode_utf8_before(text_, before_start, &s);
      wide_before =
          is_wide_char(base) ||
          (before == 0xFE01 && (base == 0x2018 || base == 0x2019 || base == 0x201C || base == 0x201D));
    } else {
      wide_before = is_wide_char(before) || (before >= 0xE0100 && before <= 0xE01EF);
    }
    const bool wide_after = is_wide_char(after) || (after >= 0xE0100 && after <= 0xE01EF);
    // Wide-character text is written without spaces between words, so a wide neighbour on the
    // outer side takes the place of the white space that the normal rule asks for.
    if (!ws_after && punct_after && wide_before) left = true;
    if (!ws_before && punct_before && wide_after) right = true;
  }

  bool can_open = left;
  bool can_close = right;
  // Keeps "_" inside words literal. In "a_b_c" both runs flank on both sides with no punctuation
  // near, so they can neither open nor close.
  if (byte == '_') {
    can_open = left && (!right || punct_before);
    can_close = right && (!left || punct_after);
  } else if (quote) {
    // A quote that flanks on both sides opens only after "(" or "[", so the one in "don't" can
    // only close.
    can_open = left && before != ')' && before != ']' && (!right || before == '(' || before == '[');
    can_close = right;
  }

  bool push = can_open || can_close;
  if (push) {
    // Length limits by kind: "+" and "=" work only in pairs, and with strikethrough on a "~" run
    // may hold at most two. Other lengths stay text.
    if (quote)
      push = options.smart;
    else if (byte == '+' || byte == '=')
      push = length == 2;
    else if (byte == '~' && options.strikethrough)
      push = length <= 2;
  }
  // A run of "*" or "_" that can only close, with no opener of its kind on
  // the stack, can never match: openers only leave the stack.
  const int emphasis = byte == '*' ? 0 : byte == '_' ? 1 : -1;
  if (push && emphasis >= 0 && !can_open && emphasis_openers_[emphasis] == 0) push = false;

  // Quotes are kept out because smart punctuation replaces their text. The others may join the
  // plain tail, as no delimiter refers to them.
  if (!push && !quote && plain_tail_ != kNoNode && try_join_tail(start, end, false)) return kNoNode;
  std::string literal;
  // A provisional glyph for a quote that finds no partner. resolve_emphasis overwrites both sides
  // of a matched pair.
  if (quote && options.smart)
    literal = byte == '"' ? (can_close ? "\u201D" : "\u201C") : "\u2019";
  else
    literal = text_.substr(start, length);
  const NodeId node = make_text(std::move(literal), start, end);
  // A run that was pushed must not become a tail: text joined to its node would break the match
  // between the delimiter's length and the node's text.
  if (!push && !quote) {
    fresh_plain_ = plain_tail_ = node;
    plain_tail_end_ = end;
    plain_tail_is_run_ = false;
  }
  if (push) {
    Delimiter d;
    d.position = end;
    d.length = length;
    d.original_length = length;
    d.node = node;
    d.byte = byte;
    d.can_open = can_open;
    d.can_close = can_close;
    push_delimiter(d);
  }
  return node;
}

int32_t InlineParser::push_delimiter(const Delimiter& d) {
  // Entries are unlinked when dropped but not erased, so an index stays valid for the whole parse
  // and can be read after the drop.
  const int32_t index = static_cast<int32_t>(delimiters_.size());
  // Kept in step with drop_delimiter, which undoes it on the same test. A count that is too low
  // would turn a run that can close into plain text.
  if (d.can_open && (d.byte == '*' || d.byte == '_')) ++emphasis_openers_[d.byte == '*' ? 0 : 1];
  delimiters_.push_back(d);
  delimiters_[index].previous = last_delimiter_;
  delimiters_[index].next = kNoDelimiter;
  if (last_delimiter_ != kNoDelimiter) delimiters_[last_delimiter_].next = index;
  last_delimiter_ = index;
  return index;
}

void InlineParser::drop_delimiter(int32_t index) {
  Delimiter& d = delimiters_[index];
  if (d.can_open && (d.byte == '*' || d.byte == '_')) --emphasis_openers_[d.byte == '*' ? 0 : 1];
  if (d.previous != kNoDelimiter) delimiters_[d.previous].next = d.next;
  if (d.next != kNoDelimiter) {
    // The entry with no successor must be the top of the stack. Anything else means that the links
    // are broken.
    delimiters_[d.next].previous = d.previous;
  } else {
    if (last_delimiter_ != index) internal_fault("assertion failed: Some(delimiter) == self.last_delimiter");
    last_delimiter_ = d.previous;
  }
  // The links are cleared here, so a caller that walks the stack must read next or previous before
  // the drop.
  d.previous = kNoDelimiter;
  d.next = kNoDelimiter;
}

void InlineParser::discard_delimiters_from(size_t position) {
  // Positions grow towards the top of the stack, so the loop can stop at the first entry below the
  // position.
  while (last_delimiter_ != kNoDelimiter && delimiters_[last_delimiter_].position >= position)
    drop_delimiter(last_delimiter_);
}

// ---- emphasis resolution ----------------------------------------------------------------------

namespace {

// Gives a byte its block of six slots: three for the run length modulo 3, times two for whether
// the closer can also open. Nine blocks make the 54 floors of resolve_emphasis.
size_t floor_base(unsigned char byte) {
  switch (byte) {
    case '|':
      return 0;
    case '~':
      return 6;
    case '^':
      return 12;
    case '"':
      return 18;
    case '\'':
      return 24;
    case '_':
      return 30;
    case '*':
      return 36;
    case '=':
      return 42;
    default:
      return 48;  // '+'
  }
}

}  // namespace

void InlineParser::insert_emphasis(int32_t opener, int32_t closer, uint32_t used) {
  const unsigned char byte = delimiters_[opener].byte;
  NodeKind kind = NodeKind::Emphasis;
  NodeValue value = std::monostate{};
  const char* literal_text = nullptr;
  // The node may not exist yet, so only the text is noted here and is set once the node's id is
  // known.
  auto literal = [&](const char* text) {
    kind = NodeKind::LiteralDelimiter;
    value = PooledText();
    literal_text = text;
  };
  switch (byte) {
    case '*':
      kind = used == 2 ? NodeKind::Strong : NodeKind::Emphasis;
      break;
    case '_':
      kind = used == 2 ? (options.underline ? NodeKind::Underline : NodeKind::Strong) : NodeKind::Emphasis;
      break;
    case '~':
      if (used == 1 && options.subscript)
        kind = NodeKind::Subscript;
      else if (options.strikethrough)
        kind = NodeKind::Strikethrough;
      else
        literal(used == 2 ? "~~" : "~");
      break;
    case '^':
      kind = NodeKind::Superscript;
      break;
    case '=':
      if (used == 2 && options.highlight)
        kind = NodeKind::Highlight;
      else
        literal(used == 2 ? "==" : "=");
      break;
    case '+':
      if (used == 2 && options.insert)
        kind = NodeKind::Insert;
      else
        literal(used == 2 ? "++" : "+");
      break;
    case '|':
      if (used == 2)
        kind = NodeKind::Spoiler;
      else
        literal("|");
      break;
    default:
      break;
  }

  const NodeId open_node = delimiters_[opener].node;
  const NodeId close_node = delimiters_[closer].node;
  // These references are used after the allocation below, so the method relies on nodes keeping
  // their place in the arena.
  Node& open_text = arena[open_node];
  Node& close_text = arena[close_node];
  SourceSpan span;
  // The pair uses the opener's last bytes and the closer's first ones. For "**a**" the opener ends
  // at column 2 and the closer starts at 4, so with two bytes used the span runs from 2 - 2 + 1 =
  // 1 to 4 + 2 - 1 = 5.
  span.start = {open_text.span.end.line, open_text.span.end.column - used + 1};
  span.end = {close_text.span.start.line, close_text.span.start.column + used - 1};
  // An opener used up by this pair becomes the emphasis node itself, so a
  // long paragraph leaves one dead node per pair instead of two.
  const bool reuse_opener = delimiters_[opener].length == used;
  NodeId emphasis = open_node;
  if (reuse_opener) {
    open_text.kind = kind;
    open_text.value = std::move(value);
    open_text.span = span;
  } else {
    emphasis = arena.alloc(kind, std::move(value), span);
  }
  if (literal_text != nullptr) arena.set_text(emphasis, literal_text);
  NodeId child = open_text.next_sibling;
  while (child != kNoNode && child != close_node) {
    // Read before the append, which moves the child to a new parent and changes its sibling link.
    const NodeId next = arena[child].next_sibling;
    arena.append(emphasis, child);
    child = next;
  }
  // A new node goes right after the shortened opener. A reused one is already in the right place.
  if (!reuse_opener) arena.insert_after(open_node, emphasis);

  // Delimiters between the pair can no longer match anything.
  int32_t between = delimiters_[closer].previous;
  while (between != kNoDelimiter && between != opener) {
    const int32_t below = delimiters_[between].previous;
    drop_delimiter(between);
    between = below;
  }

  delimiters_[opener].length -= used;
  if (!reuse_opener) {
    // The opener loses the bytes nearest the content, so its span shrinks from the end; the
    // closer's span below shrinks from the start.
    arena.set_text(open_node, open_text.text().substr(0, open_text.text().size() - used));
    open_text.span.end.column -= used;
  }
  delimiters_[closer].length -= used;
  // The run's text is all one byte, so cutting its end is cutting its start.
  arena.set_text(close_node, close_text.text().substr(0, close_text.text().size() - used));
  close_text.span.start.column += used;
  if (delimiters_[opener].length == 0) {
    // A reused opener is now the emphasis node itself, so detaching it would remove the content as
    // well.
    if (!reuse_opener) arena.detach(open_node);
    // Only the opener is dropped here. A closer that reaches length 0 is left to resolve_emphasis,
    // which still needs its next link.
    drop_delimiter(opener);
  }
}

void InlineParser::resolve_emphasis(size_t stack_bottom) {
  // For a class of closers, the position up to which the openers are known not to match. It stops
  // repeated walks down a long stack of unmatched runs.
  std::array<size_t, 54> floors;
  floors.fill(stack_bottom);

  int32_t closer = kNoDelimiter;
  // Walks down to the lowest delimiter above the bottom, since closers must be handled in text
  // order for inner pairs to match first.
  for (int32_t d = last_delimiter_; d != kNoDelimiter && delimiters_[d].position > stack_bottom;
       d = delimiters_[d].previous)
    closer = d;

  while (closer != kNoDelimiter) {
    const Delimiter& cl = delimiters_[closer];
    if (!cl.can_close) {
      closer = cl.next;
      continue;
    }
    // Whether an opener fits depends on these properties of the closer, so closers that share them
    // can share a floor. A "**" that can only close gets 36 + 0 + 2 = 38.
    const size_t index = floor_base(cl.byte) + (cl.can_open ? 3 : 0) + cl.original_length % 3;
    int32_t opener = cl.previous;
    bool found = false;
    while (opener != kNoDelimiter && delimiters_[opener].position > stack_bottom &&
           delimiters_[opener].position > floors[index]) {
      const Delimiter& op = delimiters_[opener];
      if (op.can_open && op.byte == cl.byte) {
        // If one side can both open and close, lengths that add up to a multiple of 3 do not match
        // unless both are multiples themselves. In "*foo**bar*" the "**" is refused by the first
        // "*", as 1 + 2 = 3. The original lengths count, not what is left of them.
        const bool odd = (cl.can_open || op.can_close) &&
                         (op.original_length + cl.original_length) % 3 == 0 &&
                         !(op.original_length % 3 == 0 && cl.original_length % 3 == 0);
        // Tildes must pair with the same length, so "~" cannot close "~~".
        const bool tilde_ok = cl.byte != '~' || (op.length == cl.length && cl.length <= 2);
        if (!odd && tilde_ok) {
          found = true;
          break;
        }
      }
      opener = op.previous;
    }

    const int32_t old_closer = closer;
    const unsigned char byte = cl.byte;
    if (found && bytes.delimiter[byte]) {
      // Two bytes are used where both sides have them, and the closer is tried again with the
      // rest. "***a***" first makes strong text and then emphasis around it.
      const uint32_t used = (cl.length >= 2 && delimiters_[opener].length >= 2) ? 2 : 1;
      insert_emphasis(opener, closer, used);
      if (delimiters_[closer].length == 0) {
        // Read before the drop, which clears the link.
        const int32_t next = delimiters_[closer].next;
        arena.detach(delimiters_[closer].node);
        drop_delimiter(closer);
        closer = next;
      }
      continue;
    }
    if (found) {
      // A matched quote pair.
      const bool single = byte == '\'';
      // Both glyphs are set again, because a quote that can open and close was given the closing
      // form when it was scanned.
      arena.set_text(delimiters_[opener].node, single ? "\u2018" : "\u201C");
      arena.set_text(delimiters_[closer].node, single ? "\u2019" : "\u201D");
      const int32_t next = delimiters_[closer].next;
      drop_delimiter(opener);
      drop_delimiter(closer);
      closer = next;
      continue;
    }
    closer = cl.next;
    const int32_t below = delimiters_[old_closer].previous;
    // The search covered the openers up to the delimiter just below this closer, so later closers
    // of the class need to look only above it.
    floors[index] =
        below != kNoDelimiter ? std::max(delimiters_[below].position, stack_bottom) : stack_bottom;
    // A run that could still open stays on the stack for later closers. One that cannot has no
    // further use, and its text node remains as it is.
    if (!delimiters_[old_closer].can_open) drop_delimiter(old_closer);
  }

  // What is left above the bottom found no partner and stays text. Entries at or below the bottom
  // belong to the surrounding content and are kept.
  while (last_delimiter_ != kNoDelimiter && delimiters_[last_delimiter_].position > stack_bottom)
    drop_delimiter(last_delimiter_);
}

}  // namespace mdp::detail
