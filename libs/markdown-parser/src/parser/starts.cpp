// Block starts: the loop that opens new blocks on the rest of a line.
#include <array>

#include "parser/blocks.h"
#include "parser/callouts/callouts.h"
#include "parser/fault.h"
#include "parser/table/table.h"
#include "parser/text_clean.h"
#include "scanners/scanners.h"

namespace mdp::detail {
namespace {

// Reading past the end gives '\0', which matches no marker byte, so the starts below can look one
// or two bytes ahead without a bounds check of their own.
char at(std::string_view line, size_t i) { return i < line.size() ? line[i] : '\0'; }

// Space, tab, line ending or the end of the line.
bool ends_marker(std::string_view line, size_t i) {
  return i >= line.size() || is_space_or_tab(line[i]) || is_line_end_byte(line[i]);
}

// Only spaces and tabs from `i` to the line's content end.
bool only_spaces_to_end(const Parser& p, std::string_view line, size_t i) {
  // With `i` already at the content end the loop doesn't run and the answer is true, so a bare
  // marker counts as followed by nothing.
  for (; i < p.line_content_end; ++i)
    if (!is_space_or_tab(line[i])) return false;
  return true;
}

// Needs three or more colons and no further colon on the line: "::: note" opens a fence of length
// 3, "::: a:b" stays text. Nothing is consumed or changed until both tests have passed, so a
// refusal leaves the parser ready for the next start.
bool try_colon_fence(Parser& p, NodeId& container, std::string_view line) {
  const uint32_t fco = p.first_content_offset;
  uint32_t i = fco;
  while (i < p.line_content_end && line[i] == ':') ++i;
  const uint32_t run = i - fco;
  if (run < 3) return false;
  const std::string_view info = line.substr(i, p.line_content_end - i);
  if (info.find(':') != std::string_view::npos) return false;
  auto data = std::make_unique<ColonFenceData>();
  data->info = resolve_escapes_and_entities(info);
  data->fence_length = run;
  data->fence_offset = p.indent;
  // Offsets count from 0 and source columns from 1, hence the `fco + 1` here and in the other
  // starts.
  container = open_child_block(p, container, std::move(data), NodeKind::ColonFence, fco + 1);
  // The info text was taken above, so the whole line is consumed, line ending included, and none
  // of it is left to be read as content.
  advance_by(p, line, static_cast<uint32_t>(line.size()) - p.byte_offset, false);
  return true;
}

// Takes a run of at least three ">" with nothing but white space after it. It has to be tried
// before try_block_quote, which accepts a single ">" and would claim the same line.
bool try_fenced_quote(Parser& p, NodeId& container, std::string_view line) {
  const uint32_t fco = p.first_content_offset;
  if (at(line, fco) != '>') return false;
  const uint32_t i = quote_run_end(p, line, fco);
  const uint32_t run = i - fco;
  if (run < 3 || !only_spaces_to_end(p, line, i)) return false;
  container = open_child_block(p, container, FencedQuoteData{run, p.indent}, NodeKind::FencedQuote, fco + 1);
  advance_to_line_end(p, line);
  return true;
}

// Opens one quote level per call. For ">> a" the loop in open_block_starts comes back with the
// second ">" as the first content byte and opens the inner quote then.
bool try_block_quote(Parser& p, NodeId& container, std::string_view line) {
  const uint32_t fco = p.first_content_offset;
  if (at(line, fco) != '>') return false;
  // Under this option ">a" stays text, and so does a ">" with nothing after it, since neither a
  // line ending nor the '\0' from at() is a space or tab.
  if (p.options.quote_needs_space && !is_space_or_tab(at(line, fco + 1))) return false;
  advance_by(p, line, fco + 1 - p.byte_offset, false);
  // One column of white space belongs to the marker. It is counted in columns, not bytes, so that
  // a tab wider than one column is used up only in part and the rest still counts as indentation.
  if (is_space_or_tab(at(line, p.byte_offset))) advance_by(p, line, 1, true);
  container = open_child_block(p, container, std::monostate{}, NodeKind::BlockQuote, fco + 1);
  return true;
}

// For "## Title" the run ends at fco + 2, which gives level 2, and the offset then moves on to the
// "T". Seven hashes, or a hash directly followed by text as in "#tag", are refused.
bool try_atx_heading(Parser& p, NodeId& container, std::string_view line) {
  const uint32_t fco = p.first_content_offset;
  uint32_t i = fco;
  while (at(line, i) == '#') ++i;
  const uint32_t level = i - fco;
  if (level < 1 || level > 6 || !ends_marker(line, i)) return false;
  while (i < p.line_content_end && is_space_or_tab(line[i])) ++i;
  advance_by(p, line, i - p.byte_offset, false);
  HeadingData h;
  h.level = static_cast<uint8_t>(level);
  container = open_child_block(p, container, h, NodeKind::Heading, fco + 1);
  return true;
}

// The marker must be followed by white space or the end of the line, so "-#x" stays text. What
// follows is left on the line as the block's own text.
bool try_dash_hash_line(Parser& p, NodeId& container, std::string_view line) {
  const uint32_t fco = p.first_content_offset;
  if (at(line, fco) != '-' || at(line, fco + 1) != '#' || !ends_marker(line, fco + 2)) return false;
  advance_by(p, line, fco + 2 - p.byte_offset, false);
  container = open_child_block(p, container, std::monostate{}, NodeKind::DashHashLine, fco + 1);
  return true;
}

// Opens on "%%" when no other "%" stands on the line. "%% note" starts a block, while "%% a %% b"
// is refused and remains ordinary text.
bool try_comment_block(Parser& p, NodeId& container, std::string_view line) {
  const uint32_t fco = p.first_content_offset;
  if (at(line, fco) != '%' || at(line, fco + 1) != '%') return false;
  // The length is clamped to 0 because the subtraction is unsigned and would wrap to a huge count
  // if the content ended before the marker did.
  const std::string_view rest =
      line.substr(fco + 2, p.line_content_end > fco + 2 ? p.line_content_end - fco - 2 : 0);
  if (rest.find('%') != std::string_view::npos) return false;
  advance_by(p, line, fco + 2 - p.byte_offset, false);
  container =
      open_child_block(p, container, std::make_unique<CommentBlockData>(), NodeKind::CommentBlock, fco + 1);
  return true;
}

// Opens on three or more equal backticks or tildes. It consumes just the fence, and the info text
// stays on the line; takes_lines then ends the loop, so that text is not searched for further
// blocks.
bool try_code_fence(Parser& p, NodeId& container, std::string_view line) {
  const uint32_t fco = p.first_content_offset;
  const char c = at(line, fco);
  if (c != '`' && c != '~') return false;
  uint32_t i = fco;
  while (i < p.line_content_end && line[i] == c) ++i;
  const uint32_t run = i - fco;
  if (run < 3) return false;
  // A backtick later on the line means inline code such as "```x```", so it can't be a fence.
  // Tildes have no such inline use here, and "~~~ a~b" does open one.
  if (c == '`' && line.substr(i, p.line_content_end - i).find('`') != std::string_view::npos) return false;
  auto data = std::make_unique<CodeBlockData>();
  data->fenced = true;
  data->fence_char = c;
  // Character, length and indent are kept on the block, since they are known only on this line.
  data->fence_length = run;
  data->fence_offset = p.indent;
  advance_by(p, line, i - p.byte_offset, false);
  container = open_child_block(p, container, std::move(data), NodeKind::CodeBlock, fco + 1);
  return true;
}

// The line is not advanced: the tag is part of the block's content and must still be there when
// the text is added.
bool try_html_block(Parser& p, NodeId& container, std::string_view line, bool maybe_lazy) {
  const uint32_t fco = p.first_content_offset;
  if (at(line, fco) != '<') return false;
  // Type 7 never interrupts a paragraph, lazy continuation included.
  const bool allow_type7 = p.arena[container].kind != NodeKind::Paragraph && !maybe_lazy;
  const auto type = scan_html_block_start(line.substr(fco), allow_type7);
  if (!type) return false;
  auto h = std::make_unique<HtmlBlockData>();
  h->block_type = static_cast<uint8_t>(*type);
  container = open_child_block(p, container, std::move(h), NodeKind::HtmlBlock, fco + 1);
  return true;
}

// Turns the open paragraph into a heading in place instead of opening a child. It must run before
// try_thematic_break, because "---" under a paragraph fits both and the heading wins.
bool try_setext_heading(Parser& p, NodeId& container, std::string_view line) {
  if (p.arena[container].kind != NodeKind::Paragraph || p.options.no_setext_headings) return false;
  const uint32_t fco = p.first_content_offset;
  const char c = at(line, fco);
  if (c != '=' && c != '-') return false;
  uint32_t i = fco;
  while (i < p.line_content_end && line[i] == c) ++i;
  if (!only_spaces_to_end(p, line, i)) return false;
  // Link reference definitions are taken out of the paragraph first. If no text remains there is
  // nothing to make a heading of: the node stays a paragraph and the underline stays unread on the
  // line, while the true result makes the loop end through takes_lines.
  if (extract_reference_definitions(p, container)) {
    Node& n = p.arena[container];
    n.kind = NodeKind::Heading;
    HeadingData h;
    h.level = c == '=' ? 1 : 2;
    h.setext = true;
    n.value = h;
    advance_to_line_end(p, line);
  }
  return true;
}

// Needs three or more of one marker, with spaces and tabs allowed between them. It must be tried
// before try_list_item, which would read "* * *" as nested bullets.
bool try_thematic_break(Parser& p, NodeId& container, std::string_view line, bool all_matched) {
  if (p.arena[container].kind == NodeKind::Paragraph && !all_matched) return false;
  const uint32_t fco = p.first_content_offset;
  // An earlier scan of this line already failed up to this offset, so a start before it would fail
  // too. For "* * * a" the first scan stops at 6; after the bullet opens, the next start is at 2
  // and is refused at once. Without this, a long run of markers would be rescanned for each nested
  // item.
  if (fco < p.thematic_break_stop) return false;
  const char c = at(line, fco);
  if (c != '*' && c != '-' && c != '_') {
    p.thematic_break_stop = fco;
    return false;
  }
  uint32_t count = 0;
  uint32_t i = fco;
  for (; i < p.line_content_end; ++i) {
    if (line[i] == c)
      ++count;
    else if (!is_space_or_tab(line[i]))
      break;
  }
  if (i < p.line_content_end || count < 3) {
    // The stop is the byte that broke the run, and that byte may itself begin a break. In "- ***"
    // the first scan stops at 2, and the second one starts there and succeeds.
    p.thematic_break_stop = i;
    return false;
  }
  container = open_child_block(p, container, std::monostate{}, NodeKind::ThematicBreak, fco + 1);
  // The block is complete on this line, so its end is set now. The content end, an offset past the
  // last byte, equals the column of the last byte counted from 1.
  p.arena[container].span.end = SourcePoint{p.line_number, p.line_content_end};
  advance_to_line_end(p, line);
  return true;
}

// Matches "[^name]:" with a name that is not empty and holds no white space or "]". `depth` is the
// round of the loop in open_block_starts, which limits how many definitions one line can nest.
bool try_footnote_definition(Parser& p, NodeId& container, std::string_view line, uint32_t depth) {
  if (!p.options.footnotes || depth >= 100) return false;
  const uint32_t fco = p.first_content_offset;
  if (at(line, fco) != '[' || at(line, fco + 1) != '^') return false;
  uint32_t i = fco + 2;
  while (i < line.size() && line[i] != ']' && !is_space_or_tab(line[i]) && !is_line_end_byte(line[i])) ++i;
  if (i == fco + 2 || at(line, i) != ']' || at(line, i + 1) != ':') return false;
  auto d = std::make_unique<FootnoteDefinitionData>();
  d->name = std::string(line.substr(fco + 2, i - fco - 2));
  i += 2;
  while (i < p.line_content_end && is_space_or_tab(line[i])) ++i;
  // In "[^a]: x" the "]" is at 3, the marker ends at 5 and the content starts at 6.
  advance_by(p, line, i - p.byte_offset, false);
  container = open_child_block(p, container, std::move(d), NodeKind::FootnoteDefinition, fco + 1);
  // Definitions are listed in the order they open, so that they can be found without walking the
  // tree.
  p.footnote_definitions.push_back(container);
  p.footnote_nodes_made = true;
  return true;
}

// Columns of white space after a marker, and the padding it gives.
uint32_t marker_padding(Parser& p, std::string_view line, uint32_t marker_width) {
  // The parser must already stand just after the marker. Its position is saved because the loop
  // below consumes white space before it is known how much of it belongs to the padding.
  const uint32_t save_offset = p.byte_offset;
  const uint32_t save_column = p.column;
  const bool save_tab = p.tab_partly_consumed;
  while (p.column - save_column <= 5 && is_space_or_tab(at(line, p.byte_offset)))
    advance_by(p, line, 1, true);
  const uint32_t spaces = p.column - save_column;
  // Five or more columns mean that indented code follows the marker, and a marker with no text has
  // no content column to align to. In both cases one column at most is taken back up. "-   a"
  // gives 1 + 3 = 4, whereas a bullet with six spaces gives 2 and leaves five columns for the
  // code.
  if (spaces >= 5 || spaces < 1 || is_line_end_byte(at(line, p.byte_offset)) ||
      p.byte_offset >= line.size()) {
    p.byte_offset = save_offset;
    p.column = save_column;
    p.tab_partly_consumed = save_tab;
    if (spaces > 0) advance_by(p, line, 1, true);
    return marker_width + 1;
  }
  return marker_width + spaces;
}

// Reads a ":" or "~" marker and makes the paragraph before it the term. The result is a list
// holding an item, which holds the term and then the body; the body becomes the container for the
// rest of the line.
bool try_definition_details(Parser& p, NodeId& container, std::string_view line) {
  if (!p.options.definition_lists) return false;
  const uint32_t fco = p.first_content_offset;
  const char c = at(line, fco);
  if ((c != ':' && c != '~') || !ends_marker(line, fco + 1)) return false;
  NodeArena& a = p.arena;
  NodeId parent = container;
  NodeId candidate = a[parent].last_child;
  // When the container is itself a paragraph, the marker stands directly below the term's text.
  // Otherwise the term is the last finished child of the container.
  const bool continues_term = candidate == kNoNode && a[parent].kind == NodeKind::Paragraph;
  if (continues_term) {
    candidate = parent;
    parent = a[parent].parent;
  }
  if (candidate == kNoNode || parent == kNoNode) return false;
  const NodeKind ck = a[candidate].kind;
  if (ck != NodeKind::Paragraph && ck != NodeKind::DefinitionItem) return false;

  const SourcePoint term_start = a[candidate].span.start;
  if (ck == NodeKind::Paragraph && a[candidate].open) {
    // Closing can remove a paragraph that held nothing but definitions, which shows as a missing
    // parent. That is why the parent is checked again before anything is moved.
    close_block(p, candidate);
    if (a[candidate].parent == kNoNode) {
      // It held only link reference definitions: try the line again below.
      container = parent;
      return true;
    }
  }
  const uint32_t marker_offset = p.indent;
  advance_by(p, line, fco + 1 - p.byte_offset, false);
  const uint32_t padding = marker_padding(p, line, 1);

  // A further marker after an existing item adds a sibling item with a body and no term, and
  // copies the flag from the item before it.
  if (ck == NodeKind::DefinitionItem) {
    const NodeId list = a[candidate].parent;
    DefinitionItemData d{marker_offset, padding, a[candidate].definition_item().is_item};
    if (!a[list].open) a[list].open = true;
    NodeId item = open_child_block(p, list, d, NodeKind::DefinitionItem, fco + 1);
    container = open_child_block(p, item, std::monostate{}, NodeKind::DefinitionBody, fco + 1);
    return true;
  }

  // Detached first so that the parent's last child is whatever came before the term. If that is a
  // definition list, the new term joins it instead of starting a second list.
  a.detach(candidate);
  NodeId list = a[parent].last_child;
  if (list != kNoNode && a[list].kind == NodeKind::DefinitionList) {
    // The ancestors are reopened along with the list, so that the path from the root down to the
    // new item is open throughout.
    for (NodeId n = list; n != kNoNode; n = a[n].parent) a[n].open = true;
  } else {
    list = open_child_block(p, parent, std::monostate{}, NodeKind::DefinitionList, term_start.column);
    // open_child_block is given a column but no line, and the term began on an earlier line, so
    // the start is set by hand here and on the item and the term.
    a[list].span.start = term_start;
  }
  NodeId item = open_child_block(p, list, DefinitionItemData{marker_offset, padding, continues_term},
                                 NodeKind::DefinitionItem, term_start.column);
  a[item].span.start = term_start;
  NodeId term = open_child_block(p, item, std::monostate{}, NodeKind::DefinitionTerm, term_start.column);
  a[term].span.start = term_start;
  a.append(term, candidate);
  close_block(p, term);
  // The term ends where its paragraph ended, not on the current line, which belongs to the body.
  a[term].span.end = a[candidate].span.end;
  container = open_child_block(p, item, std::monostate{}, NodeKind::DefinitionBody, fco + 1);
  return true;
}

// Opens an item, and a list around it unless the container already is a matching one. Two nodes
// may therefore be added for one marker.
bool try_list_item(Parser& p, NodeId& container, std::string_view line) {
  const uint32_t fco = p.first_content_offset;
  const bool in_paragraph = p.arena[container].kind == NodeKind::Paragraph;
  ListData d;
  uint32_t width = 0;
  const char c = at(line, fco);
  if (c == '-' || c == '+' || c == '*') {
    if (!ends_marker(line, fco + 1)) return false;
    d.list_type = ListType::Bullet;
    d.bullet_char = c;
    width = 1;
  } else if (c >= '0' && c <= '9') {
    uint32_t i = fco;
    uint64_t start = 0;
    // Reading stops after ten digits: enough to notice that there are more than nine, and few
    // enough that `start` can't overflow.
    while (i < line.size() && i - fco < 10 && line[i] >= '0' && line[i] <= '9')
      start = start * 10 + (line[i++] - '0');
    const uint32_t digits = i - fco;
    if (digits > 9) return false;
    const char delim = at(line, i);
    if ((delim != '.' && delim != ')') || !ends_marker(line, i + 1)) return false;
    // Inside a paragraph an ordered marker must have the number 1, so that a wrapped line
    // beginning with "1984. " does not turn into a list.
    if (in_paragraph && start != 1) return false;
    d.list_type = ListType::Ordered;
    d.delimiter = delim == '.' ? ListDelimiter::Period : ListDelimiter::Paren;
    d.start = static_cast<uint32_t>(start);
    width = digits + 1;
  } else {
    return false;
  }
  // A marker with no text can't interrupt a paragraph either; it stays part of the text.
  if (in_paragraph && only_spaces_to_end(p, line, fco + width)) return false;

  d.marker_offset = p.indent;
  advance_by(p, line, fco + width - p.byte_offset, false);
  // Measured from the current column, so it has to follow the advance past the marker. "12. a" has
  // width 3 and padding 4.
  d.padding = marker_padding(p, line, width);

  const Node& cn = p.arena[container];
  // A change of bullet or delimiter starts a new list: "* b" after "- a", or "2)" after "1.". The
  // number, offset and padding are not compared, so "7." can follow "1.".
  const bool same_list = cn.kind == NodeKind::List && cn.list().list_type == d.list_type &&
                         cn.list().delimiter == d.delimiter && cn.list().bullet_char == d.bullet_char;
  if (!same_list) container = open_child_block(p, container, d, NodeKind::List, fco + 1);
  container = open_child_block(p, container, d, NodeKind::Item, fco + 1);
  return true;
}

// The caller has checked that the line is indented by four columns, is not blank and can't
// continue a paragraph. Just four columns are removed, and deeper indentation stays in the code.
bool try_indented_code(Parser& p, NodeId& container, std::string_view line) {
  advance_by(p, line, 4, true);
  container = open_child_block(p, container, std::make_unique<CodeBlockData>(), NodeKind::CodeBlock,
                               p.byte_offset + 1);
  return true;
}

// These blocks take the rest of the line as text, so no block may start inside it. HTML blocks are
// missing here because the check at the top of the loop stops for them.
bool takes_lines(NodeKind k) {
  return k == NodeKind::CodeBlock || k == NodeKind::Paragraph || k == NodeKind::Heading ||
         k == NodeKind::DashHashLine || k == NodeKind::CommentBlock;
}

}  // namespace

// The first bytes of the blocks that the not indented starts open (tables
// aside): quotes, headings, fences, HTML, breaks, footnotes, definitions,
// comments and list markers.
constexpr std::array<bool, 256> kMayStartBlock = [] {
  // A start whose first byte is not listed is skipped without being tried, so a new kind of block
  // needs its byte added here. The '\0' that stands for the end of the line stays false.
  std::array<bool, 256> t{};
  for (char c : std::string_view("#>`~<=-*_[:+%0123456789")) t[static_cast<uint8_t>(c)] = true;
  return t;
}();

// Each round opens at most one start and moves `container` down to the new block. "> - # x" takes
// three rounds: quote, list item, heading. The heading takes the rest of the line, which ends the
// loop.
void open_block_starts(Parser& p, NodeId& container, std::string_view line, bool all_matched,
                       NodeId lazy_callout) {
  // Once this line opens a block, no paragraph is left for it to continue.
  bool maybe_lazy = p.arena[p.current].kind == NodeKind::Paragraph || lazy_callout != kNoNode;
  uint32_t depth = 0;
  const ParserOptions& o = p.options;
  for (;;) {
    const NodeKind k = p.arena[container].kind;
    if (k == NodeKind::CodeBlock || k == NodeKind::HtmlBlock || k == NodeKind::CommentBlock) return;
    if (p.poll_cancel()) return;
    // Every block that opened moved the offset, so the indent and the first content byte are found
    // anew in each round.
    scan_line_indent(p, line);
    ++depth;
    const bool indented = p.indent >= 4;
    bool opened = false;
    // Most lines start with a byte that opens none of the blocks below.
    const bool may_open = indented || kMayStartBlock[static_cast<uint8_t>(at(line, p.first_content_offset))];
    if (!indented && may_open) {
      // The order decides lines that fit several starts, and the first success ends the chain.
      // Fenced quotes come before plain ones, setext underlines before breaks, and breaks before
      // the list items tried below.
      opened =
          (o.colon_fences && try_colon_fence(p, container, line)) ||
          (o.callouts && try_callout_start(p, container, line)) ||
          (o.alerts && try_alert_start(p, container, line)) ||
          (o.fenced_quotes && try_fenced_quote(p, container, line)) || try_block_quote(p, container, line) ||
          try_atx_heading(p, container, line) ||
          (o.dash_hash_lines && try_dash_hash_line(p, container, line)) ||
          (o.percent_comments && try_comment_block(p, container, line)) ||
          try_code_fence(p, container, line) || try_html_block(p, container, line, maybe_lazy) ||
          try_setext_heading(p, container, line) || try_thematic_break(p, container, line, all_matched) ||
          try_footnote_definition(p, container, line, depth) || try_definition_details(p, container, line);
    }
    // The round limit keeps a line made of nothing but markers from nesting without bound.
    if (!opened && may_open && p.indent < 4 && depth < 100) opened = try_list_item(p, container, line);
    // Indented text after a paragraph continues it, so code may open just when no paragraph is
    // waiting for this line.
    if (!opened && indented && !maybe_lazy && !p.line_is_blank)
      opened = try_indented_code(p, container, line);
    // Tried last and without the byte table, because a table row may begin with any byte.
    if (!opened && !indented && o.table) {
      bool stop = false;
      opened = try_table_start(p, container, line, stop);
      if (stop) return;
    }
    if (!opened) return;
    maybe_lazy = false;
    if (takes_lines(p.arena[container].kind)) return;
  }
}

}  // namespace mdp::detail
