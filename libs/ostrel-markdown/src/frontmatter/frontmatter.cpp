/*
 * Turns YAML or TOML front matter into a two-column table of fields and values, each with its byte
 * range in the document. The body is first held to a size and mark budget, then parsed by
 * tree-sitter; a walk over the tree collects one row per outermost pair, and the rows are copied
 * out as text. Anything that is not a clean mapping, such as a syntax error, a list, no pairs or a
 * range that splits a character, gives no table at all rather than a partial one. Offsets in the
 * parsed text equal those in the body, so adding the body's offset is enough to place a node in
 * the document.
 */
#include "frontmatter/frontmatter.h"

#include <tree_sitter/api.h>

#include <memory>

#include "highlight/white_space.h"

extern "C" {
const TSLanguage* tree_sitter_yaml(void);
const TSLanguage* tree_sitter_toml(void);
}

namespace ostrel::markdown {

namespace {

// The deleters release parser and tree on each of the early returns below.
struct ParserDeleter {
  void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};
struct TreeDeleter {
  void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};

// True at the end of the text and before any byte that is not a UTF-8 continuation byte; an offset
// past the end is refused.
bool is_char_boundary(std::string_view text, std::size_t offset) {
  return offset == text.size() ||
         (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80);
}

bool kind_is(TSNode node, std::string_view kind) { return std::string_view(ts_node_type(node)) == kind; }

// A pair found by the walk: its section header key (TOML), key and value.
struct FrontMatterRow {
  // Nodes refer to the syntax tree, so a row is usable only while that tree lives. The section
  // counts only if has_section is set.
  TSNode section{};
  bool has_section = false;
  TSNode key{};
  TSNode value{};
  bool has_value = false;
};

// Looks the child up by field name first, then by position among the named children; the result is
// a null node if neither finds one.
TSNode child_or_named(TSNode node, std::string_view field, std::uint32_t index) {
  TSNode child = ts_node_child_by_field_name(node, field.data(), static_cast<std::uint32_t>(field.size()));
  if (ts_node_is_null(child) && index < ts_node_named_child_count(node)) {
    child = ts_node_named_child(node, index);
  }
  return child;
}

// Walks with its own stack instead of recursion, so deeply nested input cannot exhaust the call
// stack.
void collect_front_matter_rows(TSNode start, std::vector<FrontMatterRow>& rows) {
  struct Item {
    TSNode node;
    TSNode section;
    bool has_section;
  };
  std::vector<Item> stack{{start, TSNode{}, false}};
  std::vector<TSNode> children;
  TSTreeCursor cursor = ts_tree_cursor_new(start);
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    const TSNode node = item.node;
    if (kind_is(node, "pair") || kind_is(node, "flow_pair") || kind_is(node, "block_mapping_pair")) {
      // A pair is one row; a nested mapping, list or inline table is its value.
      const TSNode key = child_or_named(node, "key", 0);
      // Without a key there is nothing to name the row by, so the pair is dropped.
      if (ts_node_is_null(key)) continue;
      const TSNode value = child_or_named(node, "value", 1);
      rows.push_back({item.section, item.has_section, key, value, !ts_node_is_null(value)});
      continue;
    }
    TSNode section = item.section;
    bool has_section = item.has_section;
    // A TOML table's first named child is its header. The section travels with the children pushed
    // below, so it reaches the pairs of this table and not those of the next.
    if ((kind_is(node, "table") || kind_is(node, "table_array_element")) &&
        ts_node_named_child_count(node) > 0) {
      section = ts_node_named_child(node, 0);
      has_section = true;
    }
    // A cursor walks the children in one pass (indexed access would be
    // quadratic over a long table).
    children.clear();
    ts_tree_cursor_reset(&cursor, node);
    if (ts_tree_cursor_goto_first_child(&cursor)) {
      do {
        const TSNode child = ts_tree_cursor_current_node(&cursor);
        if (ts_node_is_named(child)) children.push_back(child);
      } while (ts_tree_cursor_goto_next_sibling(&cursor));
    }
    // Pushed in reverse, so that the stack hands them back in source order and the rows keep it.
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      stack.push_back({*child, section, has_section});
    }
  }
  ts_tree_cursor_delete(&cursor);
}

// The start node of the rows: the TOML document, or the YAML mapping reached
// through single-child wrappers.
std::optional<TSNode> mapping_root(FrontMatterFence fence, TSNode root) {
  if (fence == FrontMatterFence::Toml) return root;
  TSNode node = root;
  while (!kind_is(node, "flow_mapping") && !kind_is(node, "block_mapping")) {
    // A scalar leaf has no named child and several documents have more than one; neither is a
    // single mapping.
    if (ts_node_named_child_count(node) != 1) return std::nullopt;
    node = ts_node_named_child(node, 0);
    // A list with one item would otherwise pass as a wrapper, and "- a: 1" would be shown as if it
    // were the mapping inside it.
    if (kind_is(node, "flow_sequence") || kind_is(node, "block_sequence")) return std::nullopt;
  }
  return node;
}

// Hands the parser all the text from the given byte in one piece; a length of zero tells it the
// input has ended.
const char* read_text(void* payload, std::uint32_t byte, TSPoint, std::uint32_t* bytes_read) {
  const std::string_view text = *static_cast<const std::string_view*>(payload);
  if (byte >= text.size()) {
    *bytes_read = 0;
    return "";
  }
  *bytes_read = static_cast<std::uint32_t>(text.size() - byte);
  return text.data() + byte;
}

// The first syntax error ends the parse: such a front matter gives no table,
// and recovering from errors is the costly part of a parse.
bool stop_at_error(TSParseState* state) { return state->has_error; }

// Counts CR LF as one break of 2 bytes, a lone CR or LF as 1, and the end of the text as 0.
std::size_t line_break_length(std::string_view text, std::size_t eol) {
  if (eol >= text.size()) return 0;
  return text[eol] == '\r' && eol + 1 < text.size() && text[eol + 1] == '\n' ? 2 : 1;
}

}  // namespace

// A cheap scan that bounds the parse before it starts. It counts line breaks and punctuation that
// can carry syntax: "a: 1\n" has two marks, the colon and the line feed. A body exactly at a limit
// still passes.
bool front_matter_within_limits(std::string_view body) {
  if (body.size() > kFrontMatterLimits.max_body_bytes) return false;
  static constexpr std::string_view kMarks = "\n\r[]{},:#-?&*!|>'\"\\%=.";
  std::size_t marks = 0;
  for (const char c : body) {
    if (kMarks.find(c) != std::string_view::npos && ++marks > kFrontMatterLimits.max_marks) return false;
  }
  return true;
}

// Returns a view into text, so the caller must keep that buffer alive. "---\na: 1\n---\n" gives
// "a: 1\n"; if either fence is absent the text comes back whole.
std::string_view strip_front_matter_fences(FrontMatterFence fence, std::string_view text) {
  const std::string_view marker = fence == FrontMatterFence::Toml ? "+++" : "---";
  std::size_t eol = text.find_first_of("\r\n");
  if (eol == std::string_view::npos || text.substr(0, eol) != marker) return text;
  const std::size_t body_start = eol + line_break_length(text, eol);
  for (std::size_t pos = body_start; pos < text.size();) {
    eol = text.find_first_of("\r\n", pos);
    // The last line may lack a break and still be the closing fence.
    if (eol == std::string_view::npos) eol = text.size();
    // The whole line must equal the marker, so "----" or a fence with a trailing space does not
    // close the block.
    if (text.substr(pos, eol - pos) == marker) return text.substr(body_start, pos - body_start);
    pos = eol + line_break_length(text, eol);
  }
  return text;
}

FrontMatterCell front_matter_cell(std::string text, std::optional<SourceRange> range) {
  FrontMatterCell cell;
  cell.range = range;
  cell.texts.push_back(FrontMatterText{std::move(text), range});
  return cell;
}

// The body begins after the first line of the range, the opening fence: with a start of 0 and
// "---\r\n" that is 3 + 2 = 5.
std::optional<std::size_t> front_matter_body_offset(std::string_view document, SourceRange front_matter) {
  if (front_matter.start > front_matter.end || front_matter.end > document.size()) return std::nullopt;
  if (!is_char_boundary(document, front_matter.start) || !is_char_boundary(document, front_matter.end)) {
    return std::nullopt;
  }
  const std::string_view range = document.substr(front_matter.start, front_matter.end - front_matter.start);
  const std::size_t eol = range.find_first_of("\r\n");
  if (eol == std::string_view::npos) return std::nullopt;
  return front_matter.start + eol + line_break_length(range, eol);
}

std::optional<FrontMatterTable> read_front_matter(FrontMatterFence fence, std::string_view body,
                                                  std::size_t body_offset, SourceRange front_matter) {
  std::unique_ptr<TSParser, ParserDeleter> parser(ts_parser_new());
  if (!ts_parser_set_language(parser.get(),
                              fence == FrontMatterFence::Toml ? tree_sitter_toml() : tree_sitter_yaml())) {
    return std::nullopt;
  }
  // Checked before the copy and the parse, so that an oversized body costs neither.
  if (!front_matter_within_limits(body)) return std::nullopt;
  // Lone carriage returns become line feeds; offsets stay the same.
  std::string text(body);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) text[i] = '\n';
  }
  // The parser gets a pointer to this view, so both it and text must outlive the parse.
  std::string_view source = text;
  const TSInput input{&source, read_text, TSInputEncodingUTF8, nullptr};
  std::unique_ptr<TSTree, TreeDeleter> tree(
      ts_parser_parse_with_options(parser.get(), nullptr, input, TSParseOptions{nullptr, stop_at_error}));
  // No tree comes back when stop_at_error has cancelled the parse.
  if (!tree) return std::nullopt;
  const TSNode root = ts_tree_root_node(tree.get());
  // A parse that ran to its end can still hold an error, so the tree is checked as well.
  if (ts_node_has_error(root) || ts_node_is_missing(root)) return std::nullopt;

  const auto start = mapping_root(fence, root);
  if (!start) return std::nullopt;
  std::vector<FrontMatterRow> rows;
  collect_front_matter_rows(*start, rows);
  if (rows.empty()) return std::nullopt;

  // Set by range_of from inside the loop and read once after it; one bad range discards the whole
  // table.
  bool ranges_ok = true;
  auto range_of = [&](TSNode node) {
    const std::uint32_t s = ts_node_start_byte(node);
    const std::uint32_t e = ts_node_end_byte(node);
    if (e < s || !is_char_boundary(text, s) || !is_char_boundary(text, e)) ranges_ok = false;
    return SourceRange{body_offset + s, body_offset + e};
  };
  // Reads from body rather than the altered copy, so a cell keeps the carriage returns of the
  // source.
  auto text_of = [&](TSNode node) {
    const std::uint32_t s = ts_node_start_byte(node);
    const std::uint32_t e = ts_node_end_byte(node);
    return e >= s && e <= body.size() ? body.substr(s, e - s) : std::string_view();
  };

  FrontMatterTable table;
  table.range = front_matter;
  table.rows.reserve(rows.size() + 1);
  // The header row has no ranges because its words do not occur in the document.
  table.rows.push_back({front_matter_cell("Field", std::nullopt), front_matter_cell("Value", std::nullopt)});
  for (const auto& row : rows) {
    FrontMatterTableRow out;
    const SourceRange key_range = range_of(row.key);
    // Under a TOML header [server] the key port becomes two pieces, "server." and "port", each
    // with its own range; the field's range covers the key alone.
    if (row.has_section) {
      out.field.texts.push_back(
          FrontMatterText{std::string(text_of(row.section)) + ".", range_of(row.section)});
    }
    out.field.texts.push_back(FrontMatterText{std::string(trim_white_space(text_of(row.key))), key_range});
    out.field.range = key_range;
    if (row.has_value) {
      // Only the text is trimmed; the range still spans the whole node.
      out.value = front_matter_cell(std::string(trim_white_space(text_of(row.value))), range_of(row.value));
    } else {
      // A key without a value keeps its row, with an empty cell that points nowhere.
      out.value = front_matter_cell(std::string(), std::nullopt);
    }
    table.rows.push_back(std::move(out));
  }
  if (!ranges_ok) return std::nullopt;
  return table;
}

// For callers that hold the whole document: finds where the body starts, then reads it as above.
// The body passed in must be the text at that offset, or the ranges will point elsewhere.
std::optional<FrontMatterTable> read_front_matter(FrontMatterFence fence, std::string_view body,
                                                  SourceRange front_matter, std::string_view document) {
  const auto offset = front_matter_body_offset(document, front_matter);
  if (!offset) return std::nullopt;
  return read_front_matter(fence, body, *offset, front_matter);
}

}  // namespace ostrel::markdown
