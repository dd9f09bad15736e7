// The agent-flow statement driver and parser, and the model operations the
// statements apply.
#include <algorithm>
#include <cmath>
#include <limits>

#include "diagrams/agentflow/agentflow.h"
#include "diagrams/chart_text.h"
#include "diagrams/shared/flow_model.h"
#include "diagrams/shared/node_metadata.h"
#include "error/errors.h"
#include "text/entities.h"
#include "util/unicode.h"
#include "yaml/yaml.h"

namespace orvane::diagrams::agentflow {
namespace {

using util::ConfigValue;
using Err = std::unexpected<CompileError>;
using shared::for_each_id;
// Marks the errors made here and those from error::parse_error_at_line with the diagram type.
constexpr std::string_view kKind = "agentflow";
// Used in messages only. Which tokens start a statement is decided in statement() and
// parse_agentflow, so a change there needs one here too.
constexpr std::string_view kStatementStarts =
    "'COMMENT', 'SEMI', 'NEWLINE', 'SPACE', 'EOF', 'flow', 'global', 'connector', 'acc_title', 'acc_descr', "
    "'acc_descr_multiline_value', 'STYLE', 'LINKSTYLE', 'CLASSDEF', 'CLASS', 'CLICK', 'NODE_STRING'";
constexpr std::string_view kSeparators = "'COMMENT', 'SEMI', 'NEWLINE', 'EOF'";

// Leaves the position unset; callers that know it add line and column themselves.
CompileError kind_error(std::uint8_t code, std::string message) {
  CompileError e = CompileError::make(code, std::move(message));
  e.kind = kKind;
  return e;
}

// Prints at most 4294967295, so a count of 5000000000 shows as that number.
std::string capped(std::uint64_t n) { return std::to_string(std::min<std::uint64_t>(n, 4294967295u)); }

// A label trimmed and, when it is quoted, without its quotes.
std::string unquoted_label(std::string_view text) {
  std::string t(util::js_trim(text));
  // Takes off one pair of quotes and leaves what is between them untrimmed. The size test keeps a
  // lone quote from counting as both ends.
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return t.substr(1, t.size() - 2);
  if (t == "\"") return "";
  return t;
}

// Multi-line metadata whose lines end in "," reads once the commas go.
std::string repair_trailing_commas(std::string_view text) {
  // Text that ends in a line feed gives an empty last line, so joining the lines with '\n'
  // restores it.
  std::vector<std::string> lines;
  {
    std::size_t b = 0;
    for (;;) {
      const std::size_t c = text.find('\n', b);
      lines.emplace_back(text.substr(b, c == std::string_view::npos ? std::string_view::npos : c - b));
      if (c == std::string_view::npos) break;
      b = c + 1;
    }
  }
  // This state carries over from line to line: a comma inside an open quote, bracket or block
  // scalar is content and must stay.
  bool dq = false, sq = false, block = false;
  std::size_t depth = 0, block_indent = 0;
  // Counts characters, not bytes, so that wide blanks compare with plain ones.
  auto indent_of = [](std::string_view l) {
    std::size_t i = 0, n = 0;
    while (i < l.size()) {
      const auto d = util::decode_utf8(l, i);
      if (!util::is_js_whitespace(d.cp)) break;
      i += d.len;
      ++n;
    }
    return n;
  };
  std::string out;
  for (std::size_t li = 0; li < lines.size(); ++li) {
    std::string& line = lines[li];
    if (li) out.push_back('\n');
    const std::size_t indent = indent_of(line);
    if (block) {
      // Deeper or blank lines belong to the block scalar and are copied untouched. The first other
      // line ends it and is handled as usual.
      if (indent > block_indent || util::js_trim(line).empty()) {
        out += line;
        continue;
      }
      block = false;
    }
    std::size_t content_end = line.size();
    bool keep = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (dq) {
        // Skips the escaped character, so \" does not end the string.
        if (c == '\\')
          ++i;
        else if (c == '"')
          dq = false;
      } else if (sq) {
        if (c == '\'') sq = false;
      } else if (c == '"') {
        dq = true;
      } else if (c == '\'') {
        sq = true;
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if (c == ']' || c == '}') {
        // depth is unsigned; a stray closer at zero is ignored instead of wrapping.
        if (depth) --depth;
      } else if (c == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
        // As in YAML, '#' starts a comment only at the start of a line or after a blank, so "a#b"
        // is content.
        if (depth > 0) {
          keep = true;
          dq = sq = false;
        } else {
          content_end = i;
        }
        break;
      }
    }
    // With a quote or bracket still open the comma separates items, so the line stays. In "a: [1,
    // 2]," the depth is back at 0 and the last comma can go.
    if (keep || dq || sq || depth > 0) {
      out += line;
      continue;
    }
    std::string_view content(line.data(), content_end);
    // Finds a block scalar header: indentation digits and '+' or '-' are stripped, then '|' or '>'
    // must follow a ':'. "text: |2-" becomes "text: |" and matches.
    std::string_view head = util::js_trim_end(content);
    while (!head.empty() && (util::is_ascii_digit(static_cast<unsigned char>(head.back())) ||
                             head.back() == '+' || head.back() == '-'))
      head.remove_suffix(1);
    if (head.size() >= 2 && (head.back() == '|' || head.back() == '>') &&
        util::js_trim_end(head.substr(0, head.size() - 1)).ends_with(":")) {
      out += line;
      block = true;
      block_indent = indent;
      continue;
    }
    // Just the comma is cut; blanks and comment behind it stay. "a: 1,  # x" becomes "a: 1  # x".
    std::size_t e = content.size();
    while (e > 0 && (content[e - 1] == ' ' || content[e - 1] == '\t')) --e;
    if (e > 0 && content[e - 1] == ',') {
      out.append(content.substr(0, e - 1));
      out.append(content.substr(e));
      out.append(line.substr(content_end));
    } else {
      out += line;
    }
  }
  return out;
}

// Metadata starts out unset and becomes an object at the first merge, so several "@{...}" on one
// id add up.
void merge_into(std::optional<ConfigValue>& target, const ConfigValue& doc) {
  if (!target) target = ConfigValue::make_object();
  shared::merge_metadata(*target, doc);
}

}  // namespace

// The last character gives the arrow type, the rest gives stroke and length. "-->" is arrow_point
// over "--", so normal with length 1; "---->" has length 3; "-..-" is arrow_open and dotted with
// length 2. Blanks around the link, which the lexer leaves in the token, are trimmed first.
LinkShape read_link_shape(std::string_view link, std::optional<std::string_view> start) {
  const std::string_view s = util::js_trim(link);
  LinkShape r;
  std::string_view line;
  if (s.empty()) {
    r.type = "arrow_open";
  } else if (s.back() == '-' || s.back() == '.') {
    r.type = "arrow_open";
    line = s;
  } else {
    r.type = s.back() == '>' ? "arrow_point" : s.back() == 'x' ? "arrow_cross" : "arrow_open";
    line = s.substr(0, s.size() - 1);
  }
  // Holds for an empty link and for one that is nothing but a head. It also keeps the subtraction
  // below from running under zero.
  if (line.empty()) {
    r.stroke = "normal";
    r.length = -1;
  } else if (line.find('.') == std::string_view::npos) {
    r.stroke = "normal";
    // Limited before the cast, since the length is counted in a wider type than the result.
    r.length = static_cast<std::int32_t>(std::min<std::uint64_t>(util::utf16_length(line) - 1, 2147483646));
  } else {
    r.stroke = "dotted";
    r.length = static_cast<std::int32_t>(std::min<std::uint64_t>(
        static_cast<std::uint64_t>(std::count(line.begin(), line.end(), '.')), 2147483647));
  }
  // For a link with text, the opening half must have the same stroke as the closing half. A
  // mismatch is reported in the value as "INVALID" without a length, not as an error.
  if (start && !start->empty()) {
    const std::string_view st = start->find('.') != std::string_view::npos ? "dotted" : "normal";
    if (st != r.stroke) return {"INVALID", "INVALID", std::nullopt};
  }
  return r;
}

void set_direction(Graph& g, std::string_view text) { g.direction = shared::direction_code(text); }

// Applies one mention of an id, whether it brings a label, styles, a property or metadata. The id
// may already name a group, a connector or an edge, and these are tried in that order before it is
// taken as a vertex, which is made on first use and updated later. YAML errors return before the
// graph changes; shape errors come after the vertex was made and its metadata merged, so a caller
// must drop the graph on failure.
std::expected<void, CompileError> add_vertex(Graph& g, const std::string& id, const VertexArgs& args) {
  // A blank id is accepted and does nothing.
  if (util::js_trim(id).empty()) return {};
  std::optional<ConfigValue> doc;
  std::optional<std::string> written_shape;
  if (args.shape_data) {
    const std::string& t = *args.shape_data;
    const bool multi = t.find('\n') != std::string::npos;
    // One-line metadata such as "shape: rect, label: x" is wrapped in braces to read as a flow
    // mapping; text with line feeds is read as block YAML.
    auto read = yaml::parse_yaml_document(multi ? t + "\n" : "{\n" + t + "\n}");
    // The text is altered only when the plain reading fails. If the second reading fails too, the
    // message is that of the first.
    if (!read && multi) {
      const std::string fixed = repair_trailing_commas(t);
      if (fixed != t) {
        auto again = yaml::parse_yaml_document(fixed + "\n");
        if (again) read = std::move(again);
      }
    }
    if (!read) {
      std::string m = "Metadata of \"" + id + "\" is not valid YAML. " + read.error();
      CompileError e = kind_error(kErrorParse, "");
      if (args.position) {
        e.line = args.position->first + 1 + g.line_offset;
        e.column = args.position->second + 1;
        m += " (" + std::to_string(e.line) + ":" + std::to_string(e.column) + ")";
      }
      e.message = std::move(m);
      return Err(std::move(e));
    }
    ConfigValue v = std::move(*read);
    // Empty metadata still counts as metadata, as an object without keys.
    if (v.is_null()) v = ConfigValue::make_object();
    v = shared::strip_prototype_keys(std::move(v));
    if (v.is_object())
      for (auto& e : v.object)
        if (e.key == "shape") {
          // The shape is replaced by what shape_for_node_kind returns, so the merges below store
          // that name. The written spelling is kept for the lower-case check and for messages.
          if (e.value.is_string()) {
            written_shape = e.value.string;
            e.value.string = std::string(shared::shape_for_node_kind(e.value.string));
          }
          break;
        }
    // false, 0 and an empty string are treated as if no metadata had been written.
    const bool counts = !(v.tag == ConfigValue::Tag::boolean && !v.boolean) &&
                        !(v.is_number() && v.number == 0) && !(v.is_string() && v.string.empty());
    if (counts) doc = std::move(v);
  }
  // With metadata the group takes it and the call ends. A plain mention of a group's id falls
  // through to the rules below.
  if (Group* grp = g.groups.find(id)) {
    if (doc) {
      merge_into(grp->metadata, *doc);
      return {};
    }
  }
  // Connector metadata is merged and nothing more; the shape and label handling at the end is
  // skipped. Without metadata the connector is updated like another vertex.
  if (doc && g.connector_set.contains(id)) {
    if (Vertex* v = g.vertices.find(id)) merge_into(v->metadata, *doc);
    return {};
  }
  // This id is accepted but makes no vertex.
  if (id == "connectors") return {};
  // Once an edge has this id, a mention does not make a vertex: it updates the edge or, without
  // metadata, does nothing.
  if (Edge* e = g.edges.find(id)) {
    if (!doc) return {};
    if (doc->is_object()) {
      // These three keys are copied into fields of their own and also stay in the merged metadata.
      if (const auto* v = shared::find_metadata_entry(doc->object, "animate")) e->animate = *v;
      if (const auto* v = shared::find_metadata_entry(doc->object, "animation")) e->animation = *v;
      if (const auto* v = shared::find_metadata_entry(doc->object, "curve")) e->curve = *v;
    }
    merge_into(e->metadata, *doc);
    return {};
  }
  Vertex* vp = g.vertices.find(id);
  if (!vp) {
    // The index entry takes the position that the next push_back fills, so the two steps must keep
    // this order.
    g.vertices.index.emplace(id, g.vertices.items.size());
    g.vertices.items.push_back({});
    // Points into the list; do not add another vertex while it is in use.
    vp = &g.vertices.items.back();
    vp->id = id;
  }
  Vertex& v = *vp;
  if (args.label) {
    v.label_type = args.label->second;
    v.text = unquoted_label(args.label->first);
  } else if (!v.text) {
    v.text = id;
  }
  // A new shape replaces the old one, while styles pile up in written order.
  if (args.shape) v.shape = *args.shape;
  if (args.styles) v.styles.insert(v.styles.end(), args.styles->begin(), args.styles->end());
  // props exists from the first mention on. Later mentions replace the value of the same name or
  // append a new pair.
  if (!v.props) {
    v.props.emplace();
    if (args.prop) v.props->push_back(*args.prop);
  } else if (args.prop && args.prop->first != "__proto__") {
    bool found = false;
    for (auto& pr : *v.props)
      if (pr.first == args.prop->first) {
        pr.second = args.prop->second;
        found = true;
        break;
      }
    if (!found) v.props->push_back(*args.prop);
  }
  if (!doc) return {};
  // Comes before the shape check, so the metadata is stored even when an error follows.
  merge_into(v.metadata, *doc);
  if (!doc->is_object()) return {};
  // Adds the place of the metadata, when known, to a content error; unlike the YAML error above,
  // the message itself does not repeat it.
  auto content_error = [&](std::string m) {
    CompileError e = kind_error(kErrorContent, std::move(m));
    if (args.position) {
      e.line = args.position->first + 1 + g.line_offset;
      e.column = args.position->second + 1;
    }
    return Err(std::move(e));
  };
  if (const auto* s = shared::find_metadata_entry(doc->object, "shape"); shared::truthy(s)) {
    // Unset when the shape was not a string: "shape: 5" gives "No such shape: 5.".
    if (!written_shape) {
      std::string json;
      shared::write_json_value(json, *s);
      return content_error("No such shape: " + json + ".");
    }
    // Judges the spelling the user wrote, since the replaced name could hide an upper-case letter
    // or an underscore.
    if (shared::has_uppercase(*written_shape) || written_shape->find('_') != std::string::npos)
      return content_error("No such shape: " + *written_shape + ". Shape names should be lowercase.");
    const std::string text = shared::node_metadata_value_text(*s);
    if (!shared::is_known_shape(text)) return content_error("No such shape: " + text + ".");
    v.shape = text;
  }
  // Comes last, so a label in the metadata wins over the text in the brackets, and its type is
  // taken from "labelType".
  if (const auto* l = shared::find_metadata_entry(doc->object, "label"); shared::truthy(l)) {
    v.text = shared::node_metadata_value_text(*l);
    v.label_type = shared::label_type_from_value(shared::find_metadata_entry(doc->object, "labelType"));
  }
  return {};
}

namespace {

// Gives the same declarations to each name in the list. A class defined twice keeps its earlier
// declarations and gets the new ones after them.
void add_class_def(Graph& g, std::string_view ids, const std::vector<std::string>& styles) {
  const std::vector<std::string> decls = shared::class_def_declarations(styles);
  for_each_id(ids, [&](std::string_view name) {
    ClassDef* def = g.class_defs.find(name);
    if (!def) {
      g.class_defs.index.emplace(std::string(name), g.class_defs.items.size());
      g.class_defs.items.push_back({std::string(name), {}, {}});
      def = &g.class_defs.items.back();
    }
    shared::append_class_declarations(decls, def->styles, def->text_styles);
  });
}

// One id can name a vertex, an edge and a group at once, and each of them gets the class. An id
// that names none of them is passed over, so the class must be set after the node exists.
void set_class(Graph& g, std::string_view ids, std::string_view name) {
  for_each_id(ids, [&](std::string_view id) {
    if (Vertex* v = g.vertices.find(id)) v->classes.emplace_back(name);
    if (Edge* e = g.edges.find(id)) e->classes.emplace_back(name);
    if (Group* gr = g.groups.find(id)) gr->classes.emplace_back(name);
  });
}

// Turns a written position into an edge. The pointer leads into the edge list, so use it before
// another edge is added.
std::expected<Edge*, CompileError> edge_for_link_style(Graph& g, std::string_view pos) {
  const std::optional<std::uint64_t> n = shared::link_style_index(pos);
  // Text that gives no index and an index beyond the last edge both end in the same error.
  if (n && *n < g.edges.items.size()) return &g.edges.items[*n];
  // With no edges the message says -1; the subtraction on the unsigned size would wrap.
  const std::string last = g.edges.items.empty() ? "-1" : capped(g.edges.items.size() - 1);
  return Err(kind_error(kErrorContent, "The index " + std::string(pos) +
                                           " for linkStyle is out of bounds. Valid indices for linkStyle are "
                                           "between 0 and " +
                                           last +
                                           ". (Help: Ensure that the index is within the range of "
                                           "existing edges.)"));
}

// Taken by value because the list may be extended before it is copied to the positions.
std::expected<void, CompileError> update_link_style(Graph& g, const std::vector<std::string>& positions,
                                                    std::vector<std::string> styles) {
  shared::add_missing_fill(positions, styles);
  for (const auto& p : positions) {
    if (p == "default") {
      g.default_link_style = styles;
      continue;
    }
    auto e = edge_for_link_style(g, p);
    // Stops at the first bad position. Edges named before it are already changed by then.
    if (!e) return Err(std::move(e.error()));
    (*e)->style = styles;
  }
  return {};
}

// "default" is stored for edges made later, where add_edges reads it; edges that exist keep their
// curve.
std::expected<void, CompileError> update_link_interpolate(Graph& g, const std::vector<std::string>& positions,
                                                          std::string_view curve) {
  for (const auto& p : positions) {
    if (p == "default") {
      g.default_interpolate = std::string(curve);
      continue;
    }
    auto e = edge_for_link_style(g, p);
    if (!e) return Err(std::move(e.error()));
    (*e)->curve = ConfigValue::make_string(std::string(curve));
  }
  return {};
}

// Sets link and target on the named vertices and skips other ids in this step. The class at the
// end goes through set_class, which reaches edges and groups too.
void set_link(Graph& g, std::string_view ids, std::string_view link, std::optional<std::string_view> target) {
  const std::string_view t = util::js_trim(link);
  for_each_id(ids, [&](std::string_view id) {
    Vertex* v = g.vertices.find(id);
    if (!v) return;
    // A blank link clears the old one. Entities are decoded before sanitize_url runs, so it judges
    // the decoded text and not its escaped form.
    if (t.empty())
      v->link.reset();
    else
      v->link = text::sanitize_url(text::decoded(t));
    // A call without a target also clears the target of an earlier link.
    if (target)
      v->link_target = std::string(*target);
    else
      v->link_target.reset();
  });
  set_class(g, ids, "clickable");
}

// A later tooltip replaces an earlier one. The id need not name a vertex yet.
void set_tooltip(Graph& g, std::string_view ids, std::string_view tip) {
  for_each_id(ids, [&](std::string_view id) { g.tooltips[std::string(id)] = std::string(tip); });
}

void set_acc_description(Graph& g, std::string_view text) { g.acc_descr = chart::finish_acc_descr(text); }

// Statement values and the items of an open block.
struct Item {
  // When set, ids holds one direction word such as "LR" instead of node ids, so the block closers
  // must test this first.
  bool is_direction = false;
  std::vector<std::string> ids;
};

// Recursive descent over the token list. A method starts at pos, moves past what it takes and
// applies its result to g right away. On a mismatch pos stays on the token that did not fit, so
// that error() can name it, and the failure is passed up to parse_agentflow. Nothing is rolled
// back, which is why no statement is tried twice. The tokens, source and g are borrowed and must
// outlive the parser.
struct Parser {
  const std::vector<Token>& toks;
  std::string_view source;
  Graph& g;
  std::size_t pos = 0;
  // mark_first is the index of the first token of the metadata read last. Copy it at once, since
  // the next read_shape_data overwrites it.
  std::size_t mark_first = 0, mark_last = 0;

  // Answers End beyond the list, so loops on kind() need no bounds check of their own, even when
  // the list stopped at Invalid.
  Tok kind() const { return pos < toks.size() ? toks[pos].kind : Tok::End; }
  Tok kind_at(std::size_t i) const { return i < toks.size() ? toks[i].kind : Tok::End; }
  std::string_view text() const { return pos < toks.size() ? toks[pos].text : std::string_view(); }

  // An Invalid token gets no "Expecting" list, as the lexer, not the grammar, failed there. Beyond
  // the tokens the error is placed at the end of the source.
  CompileError error(std::string_view list) const {
    if (pos < toks.size() && toks[pos].kind == Tok::Invalid)
      return error::parse_error_at_line(kKind, source, toks[pos].start, "", true);
    const std::string_view name = pos < toks.size() ? token_name(toks[pos].kind) : "$end";
    const std::size_t at = pos < toks.size() ? toks[pos].start : source.size();
    return error::parse_error_at_line(
        kKind, source, at, "Expecting " + std::string(list) + ", got '" + std::string(name) + "'", false);
  }
  // Takes the token only if it fits. extra does not widen what is accepted; it adds names to the
  // message.
  std::expected<std::string_view, CompileError> expect(Tok k, std::string_view extra = {}) {
    if (kind() == k) return toks[pos++].text;
    std::string list = "'" + std::string(token_name(k)) + "'";
    if (!extra.empty()) list += ", " + std::string(extra);
    return Err(error(list));
  }
  // Takes one separator. A Space is not one, so blanks must have been read by the rule before.
  std::expected<void, CompileError> separator() {
    const Tok k = kind();
    if (k == Tok::Semi || k == Tok::Comment || k == Tok::Newline || k == Tok::Eof) {
      ++pos;
      return {};
    }
    return Err(error(kSeparators));
  }

  // The flag swaps two kinds: ordinary ids may contain the word "default" but no Dir token, and
  // with the flag it is the other way round.
  static bool is_id_token(Tok k, bool dir_for_default) {
    switch (k) {
      case Tok::Num:
      case Tok::Brkt:
      case Tok::Colon:
      case Tok::Amp:
      case Tok::Comma:
      case Tok::Mult:
      case Tok::Down:
      case Tok::NodeString:
      case Tok::Minus:
      case Tok::UnicodeText:
        return true;
      case Tok::Default:
        return !dir_for_default;
      case Tok::Dir:
        return dir_for_default;
      default:
        return false;
    }
  }
  // Joins neighbouring tokens into one string: "1,2" is Num, Comma, Num and gives "1,2". Lists of
  // ids therefore arrive whole and are split later by for_each_id. A Space ends the id.
  std::expected<std::string, CompileError> id_string(bool alpha_num = false) {
    if (!is_id_token(kind(), alpha_num)) return Err(error("'NODE_STRING'"));
    std::string out;
    while (is_id_token(kind(), alpha_num)) out += toks[pos++].text;
    return out;
  }

  // The first token fixes the label type: 0 for Markdown, 1 for a quoted string, 2 for plain text.
  // Further plain pieces are appended, but a second string is not, so it makes the closer fail. An
  // empty string has no token and is an error here.
  std::expected<std::pair<std::string, std::uint8_t>, CompileError> parse_text() {
    const Tok k = kind();
    std::uint8_t type;
    if (k == Tok::MdStr)
      type = 0;
    else if (k == Tok::Str)
      type = 1;
    else if (k == Tok::Text || k == Tok::TagEnd || k == Tok::TagStart || k == Tok::UnicodeText)
      type = 2;
    else
      return Err(error("'UNICODE_TEXT', 'TEXT', 'TAGSTART', 'TAGEND', 'STR', 'MD_STR'"));
    std::string out(toks[pos++].text);
    auto more = [&] {
      const Tok n = kind();
      return n == Tok::Text || n == Tok::TagEnd || n == Tok::TagStart || n == Tok::UnicodeText;
    };
    while (more()) out += toks[pos++].text;
    return std::pair{std::move(out), type};
  }
  // Checks that the label ends with the bracket that fits its opener. The message also lists text
  // kinds, since more text could stand there.
  std::expected<void, CompileError> closer(Tok k) {
    auto r = expect(k, "'UNICODE_TEXT', 'TEXT', 'TAGSTART'");
    if (!r) return Err(std::move(r.error()));
    return {};
  }

  // Space is included, so a value such as "5 5" stays in one entry.
  static bool is_style_token(Tok k) {
    return k == Tok::Num || k == Tok::Brkt || k == Tok::Colon || k == Tok::NodeString || k == Tok::Space ||
           k == Tok::Style;
  }
  // Commas divide the entries: "fill:red,stroke:blue" gives two. An entry must have at least one
  // token, so a comma at the end is an error.
  std::expected<std::vector<std::string>, CompileError> style_list() {
    std::vector<std::string> out;
    for (;;) {
      if (!is_style_token(kind())) return Err(error("'NODE_STRING', 'NUM', 'COLON', 'BRKT'"));
      std::string c;
      while (is_style_token(kind())) c += toks[pos++].text;
      out.push_back(std::move(c));
      if (kind() != Tok::Comma) return out;
      ++pos;
    }
  }

  // Joins the pieces into one YAML text. The lexer splits it at quotes but keeps them, so the text
  // reads as written apart from what shape_data_text changes in strings.
  std::string read_shape_data() {
    mark_first = pos;
    std::string out;
    while (kind() == Tok::ShapeData) out += toks[pos++].text;
    mark_last = pos - 1;
    return out;
  }
  // Both numbers count from 0, and the column is in UTF-16 units. add_vertex adds the 1 and the
  // line offset.
  std::pair<std::uint32_t, std::uint32_t> line_col(std::size_t offset) const {
    std::uint32_t line = 0;
    std::size_t b = 0;
    for (std::size_t i = 0; i < offset && i < source.size(); ++i)
      if (source[i] == '\n') ++line, b = i + 1;
    const std::uint64_t col = util::utf16_length(source.substr(b, offset - b));
    return {line, static_cast<std::uint32_t>(std::min<std::uint64_t>(col, 4294967295u))};
  }

  // The vertex: id, bracket form, class suffix.
  std::expected<std::string, CompileError> vertex() {
    auto id = id_string();
    if (!id) return Err(std::move(id.error()));
    struct Form {
      Tok open;
      Tok close;
      std::string_view shape;
    };
    VertexArgs a;
    // Reads a label and its closer. a.label is set before the closer is checked; on failure a is
    // not used.
    auto text_between = [&](Tok close) -> std::expected<void, CompileError> {
      auto t = parse_text();
      if (!t) return Err(std::move(t.error()));
      a.label = std::move(*t);
      return closer(close);
    };
    const Tok k = kind();
    // Starts as success, so a bare id, which matches no form below, passes the check after the
    // branches.
    std::expected<void, CompileError> r;
    // "{{" and "((" are two tokens each and must be tested before the table, where one
    // DiamondStart or Ps would match alone.
    if (k == Tok::DiamondStart && kind_at(pos + 1) == Tok::DiamondStart) {
      pos += 2;
      r = text_between(Tok::DiamondStop);
      if (r) {
        auto c = expect(Tok::DiamondStop);
        if (!c) r = Err(std::move(c.error()));
      }
      a.shape = "hexagon";
    } else if (k == Tok::Ps && kind_at(pos + 1) == Tok::Ps) {
      pos += 2;
      r = text_between(Tok::Pe);
      if (r) {
        auto c = expect(Tok::Pe);
        if (!c) r = Err(std::move(c.error()));
      }
      a.shape = "circle";
    } else if (k == Tok::TrapStart || k == Tok::InvTrapStart) {
      ++pos;
      auto t = parse_text();
      if (!t) return Err(std::move(t.error()));
      a.label = std::move(*t);
      // Opener and closer together give the shape: [/x/] is lean_right, [/x\] trapezoid, [\x\]
      // lean_left and [\x/] inv_trapezoid.
      const Tok other = k == Tok::TrapStart ? Tok::InvTrapEnd : Tok::TrapEnd;
      if (kind() == other) {
        ++pos;
        a.shape = k == Tok::TrapStart ? "lean_right" : "lean_left";
      } else {
        r = closer(k == Tok::TrapStart ? Tok::TrapEnd : Tok::InvTrapEnd);
        a.shape = k == Tok::TrapStart ? "trapezoid" : "inv_trapezoid";
      }
    } else if (k == Tok::VertexWithPropsStart) {
      ++pos;
      auto name = expect(Tok::NodeString);
      if (!name) return Err(std::move(name.error()));
      if (auto c = expect(Tok::Colon); !c) return Err(std::move(c.error()));
      auto value = expect(Tok::NodeString);
      if (!value) return Err(std::move(value.error()));
      if (auto c = expect(Tok::Pipe); !c) return Err(std::move(c.error()));
      a.prop = std::pair{std::string(*name), std::string(*value)};
      r = text_between(Tok::Sqe);
      a.shape = "rect";
    } else {
      static constexpr Form kForms[] = {{Tok::EllipseStart, Tok::EllipseEnd, "ellipse"},
                                        {Tok::Sqs, Tok::Sqe, "square"},
                                        {Tok::SubroutineStart, Tok::SubroutineEnd, "subroutine"},
                                        {Tok::CylinderStart, Tok::CylinderEnd, "cylinder"},
                                        {Tok::DiamondStart, Tok::DiamondStop, "diamond"},
                                        {Tok::StadiumStart, Tok::StadiumEnd, "stadium"},
                                        {Tok::DoubleCircleStart, Tok::DoubleCircleEnd, "doublecircle"},
                                        {Tok::TagEnd, Tok::Sqe, "odd"},
                                        {Tok::Ps, Tok::Pe, "round"}};
      // The match is by opener alone; text_between then demands the closer of the same row.
      for (const Form& f : kForms)
        if (k == f.open) {
          ++pos;
          r = text_between(f.close);
          a.shape = std::string(f.shape);
          break;
        }
    }
    if (!r) return Err(std::move(r.error()));
    // The vertex must exist before its class suffix is applied, because set_class passes over
    // unknown ids.
    if (auto v = add_vertex(g, *id, a); !v) return Err(std::move(v.error()));
    if (kind() == Tok::StyleSeparator) {
      ++pos;
      auto cls = id_string();
      if (!cls) return Err(std::move(cls.error()));
      set_class(g, *id, *cls);
    }
    return std::move(*id);
  }

  // Sends metadata through add_vertex, so it reaches a group, connector, edge or vertex, whichever
  // has the id. first is the index of the opening token and gives the error position.
  std::expected<void, CompileError> attach(const std::string& id, const std::string& data,
                                           std::size_t first) {
    VertexArgs a;
    a.shape_data = data;
    a.position = line_col(toks[first].start);
    return add_vertex(g, id, a);
  }

  struct NodeGroup {
    std::vector<std::string> ids;
    // Metadata of the last id, read but not applied. The caller of node_group must attach it when
    // this is still set on return.
    std::optional<std::string> pending;
    std::size_t first = 0;
  };
  // Reads "A & B & C". The '&' needs a blank on both sides; without them it is taken into the id
  // by id_string.
  std::expected<NodeGroup, CompileError> node_group() {
    NodeGroup out;
    for (;;) {
      auto v = vertex();
      if (!v) return Err(std::move(v.error()));
      // The metadata belongs to the id before this one, so it is attached before the new id
      // becomes the last.
      if (out.pending) {
        if (auto r = attach(out.ids.back(), *out.pending, out.first); !r) return Err(std::move(r.error()));
        out.pending.reset();
      }
      out.ids.push_back(std::move(*v));
      if (kind() == Tok::ShapeData) {
        out.pending = read_shape_data();
        out.first = mark_first;
      }
      if (kind() != Tok::Space) return out;
      while (kind() == Tok::Space) ++pos;
      if (kind() != Tok::Amp) {
        // Without metadata a blank may simply end the group. After metadata it must lead to '&'.
        // "A@{shape: rect} --> B" still works, as the blank there is part of the Link token.
        if (!out.pending) return out;
        return Err(error("'AMP'"));
      }
      ++pos;
      if (kind() != Tok::Space) return Err(error("'SPACE'"));
      while (kind() == Tok::Space) ++pos;
    }
  }

  struct LinkValue {
    std::optional<std::string> id;
    std::optional<std::pair<std::string, std::uint8_t>> text;
    LinkShape shape;
  };
  // Reads "-->", "-->|text|" or "-- text -->", with an optional id such as "e1@" in front.
  std::expected<LinkValue, CompileError> link() {
    LinkValue out;
    if (kind() == Tok::LinkId) {
      out.id = std::string(toks[pos++].text);
      if (kind() != Tok::Link && kind() != Tok::StartLink) return Err(error("'LINK', 'START_LINK'"));
    }
    if (kind() == Tok::Link) {
      // No opening half here, so the stroke comparison in read_link_shape is skipped.
      out.shape = read_link_shape(toks[pos++].text);
      if (kind() == Tok::Pipe) {
        ++pos;
        auto t = parse_text();
        if (!t) return Err(std::move(t.error()));
        out.text = std::move(*t);
        if (auto c = expect(Tok::Pipe, "'UNICODE_TEXT', 'TEXT', 'TAGSTART'"); !c)
          return Err(std::move(c.error()));
        // The Link token has no hold on the blank behind the closing '|', so it is skipped here to
        // let the next id start.
        if (kind() == Tok::Space) ++pos;
      }
      return out;
    }
    // This can only be a StartLink: the caller checked the first kind and the branch above took
    // Link.
    const std::string_view start = toks[pos++].text;
    const Tok k = kind();
    std::uint8_t type = 2;
    if (k == Tok::Str)
      type = 1;
    else if (k == Tok::MdStr)
      type = 0;
    else if (k != Tok::EdgeText && k != Tok::UnicodeText)
      return Err(error("'EDGE_TEXT', 'STR', 'MD_STR'"));
    std::string t(toks[pos++].text);
    while (kind() == Tok::EdgeText || kind() == Tok::UnicodeText) t += toks[pos++].text;
    auto l = expect(Tok::Link, "'EDGE_TEXT'");
    if (!l) return Err(std::move(l.error()));
    out.text = std::pair{std::move(t), type};
    // Passes the opening half along so that its stroke is compared with that of the closing half.
    out.shape = read_link_shape(*l, start);
    return out;
  }

  // Joins each start to each end: "A & B --> C & D" makes A-C, A-D, B-C and B-D in this order. An
  // id or label written on the link is shared out by the rules below.
  std::expected<void, CompileError> add_edges(const std::vector<std::string>& starts,
                                              const std::vector<std::string>& ends, const LinkValue& l) {
    std::optional<std::string> user;
    // "e1@" becomes "e1".
    if (l.id) user = shared::replace_all(*l.id, "@", "");
    for (const auto& s : starts)
      for (const auto& e : ends) {
        Edge edge;
        edge.start_id = s;
        edge.end_id = e;
        // A written id can name one edge only. It is offered to the one from the last start to the
        // first end, B-C in "A & B e1@--> C & D"; the others get made-up ids, and so does this one
        // if the id is taken.
        const bool offered = user && s == starts.back() && e == ends.front();
        if (offered && !user->empty() && !g.edges.find(*user)) {
          edge.id = *user;
          edge.user_id = true;
        } else {
          const auto it = g.edge_pair_counts.find({s, e});
          // The number is 0 for the first edge of a pair and then the count so far plus 1: three
          // edges from A to B are L_A_B_0, L_A_B_2 and L_A_B_3.
          const std::uint64_t k = it == g.edge_pair_counts.end() || it->second == 0 ? 0 : it->second + 1;
          edge.id = "L_" + s + "_" + e + "_" + capped(k);
        }
        if (l.text) {
          edge.text = unquoted_label(l.text->first);
          edge.label_type = l.text->second;
        }
        // Longer links are cut to 10; the -1 of a link without a line passes through.
        if (l.shape.length) edge.length = std::min(*l.shape.length, 10);
        edge.link_type = l.shape.type;
        edge.stroke = l.shape.stroke;
        // Applied when the edge is made, so a default set later does not reach it.
        if (g.default_interpolate) edge.curve = ConfigValue::make_string(*g.default_interpolate);
        // Tested before the edge is added. With a limit of 2 the third edge fails and the message
        // says 2 edges were found.
        if (g.edges.items.size() >= g.max_edges)
          return Err(kind_error(kErrorRefused, "Edge limit exceeded. " + capped(g.edges.items.size()) +
                                                   " edges found, but the limit is " + capped(g.max_edges) +
                                                   "."));
        // The position is the one that the push_back below fills, and edge.id must be read before
        // the edge is moved.
        g.edges.index.emplace(edge.id, g.edges.items.size());
        g.edges.items.push_back(std::move(edge));
        // Counts edges with a written id too, so those shift the numbers of later made-up ids for
        // the same pair.
        ++g.edge_pair_counts[{s, e}];
      }
    return {};
  }

  std::expected<Item, CompileError> vertex_statement() {
    auto first = node_group();
    if (!first) return Err(std::move(first.error()));
    if (first->pending)
      if (auto r = attach(first->ids.back(), *first->pending, first->first); !r)
        return Err(std::move(r.error()));
    // Collected newest group first: appended per group and reversed at the end.
    std::vector<std::vector<std::string>> collected;
    // The group on the left of the next link. In "A --> B --> C" it is A first and then B, so no
    // edge from A to C arises.
    std::vector<std::string> current = first->ids;
    collected.push_back(first->ids);
    while (kind() == Tok::LinkId || kind() == Tok::Link || kind() == Tok::StartLink) {
      auto l = link();
      if (!l) return Err(std::move(l.error()));
      auto next = node_group();
      if (!next) return Err(std::move(next.error()));
      if (next->pending)
        if (auto r = attach(next->ids.back(), *next->pending, next->first); !r)
          return Err(std::move(r.error()));
      // Metadata of the right-hand group was attached just before, so its vertices are complete
      // when the edges are added.
      if (auto r = add_edges(current, next->ids, *l); !r) return Err(std::move(r.error()));
      current = next->ids;
      collected.push_back(std::move(next->ids));
    }
    if (auto r = separator(); !r) return Err(std::move(r.error()));
    Item item;
    // Order inside a group is kept: "A --> B & C" gives B, C, A. close_flow uses this order for
    // the members.
    for (auto it = collected.rbegin(); it != collected.rend(); ++it)
      item.ids.insert(item.ids.end(), it->begin(), it->end());
    return item;
  }

  struct Header {
    std::string id;
    std::optional<std::pair<std::string, std::uint8_t>> title;
    std::optional<std::string> shape_data;
    std::size_t data_first = 0;
  };
  // Keywords and signs count as plain text in a block name, so "flow my style" works. '[',
  // metadata and separators end the name.
  static bool header_token(Tok k) {
    switch (k) {
      case Tok::Style:
      case Tok::LinkStyle:
      case Tok::ClassDef:
      case Tok::Class:
      case Tok::Click:
      case Tok::Graph:
      case Tok::Flow:
      case Tok::Connector:
      case Tok::Global:
      case Tok::KwEnd:
      case Tok::Dir:
      case Tok::Num:
      case Tok::Brkt:
      case Tok::Colon:
      case Tok::Amp:
      case Tok::Mult:
      case Tok::StartLink:
      case Tok::Up:
      case Tok::Down:
      case Tok::NodeString:
      case Tok::Minus:
      case Tok::UnicodeText:
      case Tok::Space:
        return true;
      default:
        return false;
    }
  }
  // Reads the name, an optional [title] and optional metadata. It checks that a separator follows
  // but leaves it in place; both callers step over it.
  std::expected<Header, CompileError> block_header() {
    Header h;
    if (auto s = expect(Tok::Space, kSeparators); !s) return Err(std::move(s.error()));
    const Tok k = kind();
    if (k != Tok::MdStr && k != Tok::Str && !header_token(k))
      return Err(error("'NODE_STRING', 'STR', 'MD_STR'"));
    // The name keeps its trailing blanks, for example those before '['. connector() and close_flow
    // trim it.
    h.id = std::string(toks[pos++].text);
    while (header_token(kind())) h.id += toks[pos++].text;
    if (kind() == Tok::Sqs) {
      ++pos;
      auto t = parse_text();
      if (!t) return Err(std::move(t.error()));
      h.title = std::move(*t);
      if (auto c = closer(Tok::Sqe); !c) return Err(std::move(c.error()));
    }
    bool had_data = false;
    if (kind() == Tok::ShapeData) {
      h.shape_data = read_shape_data();
      h.data_first = mark_first;
      had_data = true;
    }
    const Tok e = kind();
    if (e != Tok::Semi && e != Tok::Comment && e != Tok::Newline && e != Tok::Eof)
      return Err(error(had_data ? "'COMMENT', 'SEMI', 'NEWLINE', 'EOF', 'SHAPE_DATA'"
                                : "'COMMENT', 'SEMI', 'NEWLINE', 'EOF', 'SHAPE_DATA'"));
    return h;
  }

  // Declares a vertex with the connector mark. Repeating a declaration changes the text only if it
  // brings a title, and merges new metadata.
  std::expected<std::optional<Item>, CompileError> connector() {
    ++pos;
    auto h = block_header();
    if (!h) return Err(std::move(h.error()));
    ++pos;  // the separator
    const std::string id(util::js_trim(h->id));
    const std::string title = h->title ? std::string(util::js_trim(h->title->first)) : std::string();
    if (!id.empty()) {
      if (g.connector_set.contains(id)) {
        if (Vertex* v = g.vertices.find(id); v && !title.empty()) v->text = title;
      } else {
        g.connector_set.insert(id);
        g.connector_ids.push_back(id);
        Vertex v;
        v.id = id;
        v.text = title.empty() ? id : title;
        v.is_connector = true;
        // A plain vertex of this id made earlier is replaced as a whole, with its label, shape,
        // styles and classes. Edges are not affected, as they refer to ids.
        if (Vertex* old = g.vertices.find(id)) {
          *old = std::move(v);
        } else {
          g.vertices.index.emplace(id, g.vertices.items.size());
          g.vertices.items.push_back(std::move(v));
        }
      }
      // Must come after the id is in connector_set, or add_vertex would treat the metadata as that
      // of a plain vertex.
      if (h->shape_data)
        if (auto r = attach(id, *h->shape_data, h->data_first); !r) return Err(std::move(r.error()));
    }
    Item item;
    // Lets an enclosing flow take the connector as a member. A blank id gets here too and is
    // passed over when the block closes.
    item.ids.push_back(id);
    return std::optional<Item>(std::move(item));
  }

  // Either "default" alone or a list of numbers; the two cannot be mixed. The numbers stay text
  // until edge_for_link_style reads them.
  std::expected<std::vector<std::string>, CompileError> link_style_positions() {
    std::vector<std::string> out;
    if (kind() == Tok::Default) {
      out.emplace_back(toks[pos++].text);
      return out;
    }
    auto n = expect(Tok::Num, "'DEFAULT'");
    if (!n) return Err(std::move(n.error()));
    out.emplace_back(*n);
    while (kind() == Tok::Comma) {
      ++pos;
      auto m = expect(Tok::Num);
      if (!m) return Err(std::move(m.error()));
      out.emplace_back(*m);
    }
    return out;
  }

  // Reads what may follow the link: nothing, a target, a tooltip, or a tooltip and then a target.
  // The parts are read completely before they are applied.
  std::expected<void, CompileError> click_link(const std::string& id, std::string_view url) {
    if (kind() != Tok::Space) {
      set_link(g, id, url, std::nullopt);
      return {};
    }
    ++pos;
    if (kind() == Tok::LinkTarget) {
      set_link(g, id, url, toks[pos++].text);
      return {};
    }
    auto tip = expect(Tok::Str, "'LINK_TARGET'");
    if (!tip) return Err(std::move(tip.error()));
    std::optional<std::string_view> target;
    // A blank after the tooltip commits to a target; without one it is an error.
    if (kind() == Tok::Space) {
      ++pos;
      auto t = expect(Tok::LinkTarget);
      if (!t) return Err(std::move(t.error()));
      target = *t;
    }
    set_link(g, id, url, target);
    set_tooltip(g, id, *tip);
    return {};
  }

  // Handles a call with arguments, a quoted link, "href" and a bare callback name. The Click token
  // already holds the id.
  std::expected<void, CompileError> click() {
    const std::string id(toks[pos++].text);
    // The callback's name and arguments are skipped and not stored; what remains is the
    // "clickable" class and an optional tooltip.
    auto callback = [&]() -> std::expected<void, CompileError> {
      std::optional<std::string_view> tip;
      if (kind() == Tok::Space) {
        ++pos;
        auto t = expect(Tok::Str);
        if (!t) return Err(std::move(t.error()));
        tip = *t;
      }
      set_class(g, id, "clickable");
      if (tip) set_tooltip(g, id, *tip);
      return {};
    };
    std::expected<void, CompileError> r;
    if (kind() == Tok::CallbackName) {
      ++pos;
      // "f()" has no arguments token, so it is optional.
      if (kind() == Tok::CallbackArgs) ++pos;
      r = callback();
    } else if (kind() == Tok::Str) {
      const std::string_view url = toks[pos++].text;
      r = click_link(id, url);
    } else if (kind() == Tok::Href) {
      ++pos;
      auto url = expect(Tok::Str);
      if (!url) return Err(std::move(url.error()));
      r = click_link(id, *url);
    } else {
      // With the flag set, a name may contain a direction word but not "default".
      auto name = id_string(true);
      if (!name) return Err(std::move(name.error()));
      r = callback();
    }
    if (!r) return r;
    return separator();
  }

  // One statement; the value is nothing, a direction or a list of ids.
  std::expected<std::optional<Item>, CompileError> statement() {
    // Turns a plain result into an empty value, which tells parse_agentflow that the statement
    // adds nothing to the open block.
    auto done = [&](std::expected<void, CompileError> r) -> std::expected<std::optional<Item>, CompileError> {
      if (!r) return Err(std::move(r.error()));
      return std::optional<Item>();
    };
    // Common frame of three statements: keyword, one Space, ids, one Space, then the body and a
    // separator. Space tokens hold one character, so a second blank in these places is an error.
    auto two_spaces_then = [&](auto&& body) -> std::expected<void, CompileError> {
      ++pos;
      if (auto s = expect(Tok::Space); !s) return Err(std::move(s.error()));
      auto id = id_string();
      if (!id) return Err(std::move(id.error()));
      if (auto s = expect(Tok::Space); !s) return Err(std::move(s.error()));
      auto r = body(*id);
      if (!r) return r;
      return separator();
    };
    const Tok k = kind();
    switch (k) {
      case Tok::AccTitle: {
        ++pos;
        auto v = expect(Tok::AccTitleValue);
        if (!v) return Err(std::move(v.error()));
        g.acc_title = std::string(util::js_trim(*v));
        return std::optional<Item>(Item{false, {*g.acc_title}});
      }
      case Tok::AccDescr:
      case Tok::AccDescrMultilineValue: {
        // The multi-line form has no opening token; its value is the current token and must not be
        // skipped.
        if (k == Tok::AccDescr) ++pos;
        auto v = expect(Tok::AccDescrMultilineValue == k ? Tok::AccDescrMultilineValue : Tok::AccDescrValue);
        if (!v) return Err(std::move(v.error()));
        const std::string t(util::js_trim(*v));
        set_acc_description(g, t);
        return std::optional<Item>(Item{false, {t}});
      }
      // Goes through add_vertex, so styling an id that is not known yet makes the vertex.
      case Tok::Style:
        return done(two_spaces_then([&](const std::string& id) -> std::expected<void, CompileError> {
          auto styles = style_list();
          if (!styles) return Err(std::move(styles.error()));
          VertexArgs a;
          a.styles = std::move(*styles);
          return add_vertex(g, id, a);
        }));
      case Tok::ClassDef:
        return done(two_spaces_then([&](const std::string& id) -> std::expected<void, CompileError> {
          auto styles = style_list();
          if (!styles) return Err(std::move(styles.error()));
          add_class_def(g, id, *styles);
          return {};
        }));
      case Tok::Class:
        return done(two_spaces_then([&](const std::string& id) -> std::expected<void, CompileError> {
          auto name = id_string();
          if (!name) return Err(std::move(name.error()));
          set_class(g, id, *name);
          return {};
        }));
      // Either "interpolate", a curve and optional styles, or styles alone. The whole statement up
      // to the separator is read before edges are changed.
      case Tok::LinkStyle: {
        ++pos;
        if (auto s = expect(Tok::Space); !s) return Err(std::move(s.error()));
        auto positions = link_style_positions();
        if (!positions) return Err(std::move(positions.error()));
        if (auto s = expect(Tok::Space); !s) return Err(std::move(s.error()));
        if (kind() == Tok::Interpolate) {
          ++pos;
          if (auto s = expect(Tok::Space); !s) return Err(std::move(s.error()));
          auto curve = id_string(true);
          if (!curve) return Err(std::move(curve.error()));
          std::optional<std::vector<std::string>> styles;
          if (kind() == Tok::Space) {
            ++pos;
            auto st = style_list();
            if (!st) return Err(std::move(st.error()));
            styles = std::move(*st);
          }
          if (auto r = update_link_interpolate(g, *positions, *curve); !r) return Err(std::move(r.error()));
          // Written styles are applied to the same positions after the curve; the curve alone
          // leaves styles untouched.
          if (styles)
            if (auto r = update_link_style(g, *positions, std::move(*styles)); !r)
              return Err(std::move(r.error()));
        } else {
          auto st = style_list();
          if (!st) return Err(std::move(st.error()));
          if (auto r = update_link_style(g, *positions, std::move(*st)); !r) return Err(std::move(r.error()));
        }
        return done(separator());
      }
      case Tok::Click:
        return done(click());
      case Tok::Connector:
        return connector();
      case Tok::DirectionTb:
      case Tok::DirectionBt:
      case Tok::DirectionRl:
      case Tok::DirectionLr:
      case Tok::DirectionTd: {
        ++pos;
        static constexpr std::string_view kDirs[] = {"TB", "BT", "RL", "LR", "TD"};
        Item item;
        item.is_direction = true;
        // The index is the distance from DirectionTb, so the enum values must be consecutive and
        // in the order of kDirs.
        item.ids.emplace_back(kDirs[static_cast<int>(k) - static_cast<int>(Tok::DirectionTb)]);
        return std::optional<Item>(std::move(item));
      }
      default:
        // An id starts a node or a chain of links. Other kinds, Invalid among them, end in the
        // error below.
        if (is_id_token(k, false)) {
          auto r = vertex_statement();
          if (!r) return Err(std::move(r.error()));
          return std::optional<Item>(std::move(*r));
        }
        return Err(error(kStatementStarts));
    }
  }
};

// State of one open block, kept on the stack until its "end". The header parts wait here because
// the group can be made only when its contents are known.
struct BlockFrame {
  // Items of the enclosing block, put back when this one closes.
  std::vector<Item> saved;
  // Unset for a flow without a name, which then gets a made-up id.
  std::optional<std::string> id;
  std::optional<std::pair<std::string, std::uint8_t>> title;
  std::optional<std::string> shape_data;
  std::size_t data_first = 0;
  bool saved_in_block = false;
  // Chooses between close_global and close_flow at "end".
  bool global = false;
};

// Drops blanks between '}' and the line feed after it: "A@{shape: rect}  \n" loses two blanks.
// node_group needs this, since a blank after metadata must lead to '&'. As nothing else stood
// behind the blanks and the line feed stays, lines and columns of other text do not shift.
std::string rewrite_closing_brace_blanks(std::string_view s) {
  if (s.find('}') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    out.push_back(s[i]);
    if (s[i++] != '}') continue;
    std::size_t j = i;
    while (j < s.size() && s[j] != '\n') {
      const auto d = util::decode_utf8(s, j);
      if (!util::is_js_whitespace(d.cp)) break;
      j += d.len;
    }
    // Blanks followed by other text or by the end of the input are kept.
    if (j < s.size() && s[j] == '\n') i = j;
  }
  return out;
}

}  // namespace

// Reads the settings, turns the text into tokens, checks the header line and then runs the
// statements one by one on the graph. Blocks are kept on a stack: ids met inside one are collected
// and become group members or global ids at its "end". The first error ends the parse and the
// half-built graph is dropped.
std::expected<Graph, CompileError> parse_agentflow(std::string_view raw, const util::ConfigValue& config,
                                                   const std::optional<std::string>& title,
                                                   std::uint32_t line_offset, std::uint64_t max_edges,
                                                   std::optional<std::string>* curve) {
  Graph g;
  g.max_edges = max_edges;
  g.line_offset = line_offset;
  if (config.is_object()) {
    // A setting of the wrong type is ignored. The curve is handed out only when the caller passed
    // a place for it.
    if (const auto* fc = config.find("flowchart"); fc && fc->is_object()) {
      if (const auto* v = fc->find("inheritDir"); v && v->tag == ConfigValue::Tag::boolean)
        g.inherit_dir = v->boolean;
      if (const auto* v = fc->find("curve"); v && v->is_string() && curve) *curve = v->string;
    }
    if (const auto* v = config.find("direction"); v && v->is_string()) g.config_direction = v->string;
  }
  if (title && !title->empty()) g.title = *title;
  // Tokens view this local copy, so nothing in the returned graph may keep a view of a token's
  // text. Error positions are worked out against it as well.
  const std::string source = rewrite_closing_brace_blanks(raw);
  const Tokens tokens = tokenize_agentflow(source);
  Parser p{tokens.tokens, source, g};

  while (p.kind() == Tok::Comment || p.kind() == Tok::Newline || p.kind() == Tok::Space) ++p.pos;
  if (p.kind() != Tok::Graph) return Err(p.error("'GRAPH', 'SPACE', 'NEWLINE', 'COMMENT'"));
  ++p.pos;
  // NoDir already contains the line feed, so no separator is read after it.
  if (p.kind() == Tok::NoDir) {
    ++p.pos;
    set_direction(g, "TB");
  } else {
    if (p.kind() != Tok::Dir) return Err(p.error("'DIR', 'NODIR'"));
    // The text is kept while the separator is checked, and the direction is set only when the
    // header line is complete.
    const std::string_view dir = p.text();
    ++p.pos;
    const Tok k = p.kind();
    if (k == Tok::Semi || k == Tok::Comment || k == Tok::Newline) {
      ++p.pos;
    } else if (k == Tok::Space) {
      while (p.kind() == Tok::Space) ++p.pos;
      if (p.kind() != Tok::Newline) return Err(p.error("'NEWLINE', 'SPACE'"));
      ++p.pos;
    } else {
      return Err(p.error("'COMMENT', 'SEMI', 'NEWLINE', 'SPACE'"));
    }
    set_direction(g, dir);
  }

  // items holds what was found in the innermost open block. Outside blocks in_block is false and
  // nothing is collected.
  std::vector<BlockFrame> stack;
  std::vector<Item> items;
  bool in_block = false;
  auto open = [&](BlockFrame f) {
    // The old items move into the frame. The clear afterwards is needed because a moved-from
    // vector has no promised content.
    f.saved = std::move(items);
    f.saved_in_block = in_block;
    stack.push_back(std::move(f));
    items.clear();
    in_block = true;
  };
  // Makes or extends the group of a finished flow and then restores the enclosing block.
  auto close_flow = [&](BlockFrame& f) -> std::expected<void, CompileError> {
    std::optional<std::string> dir;
    std::vector<std::string> candidates;
    std::set<std::string, std::less<>> taken;
    for (const Item& it : items) {
      if (it.is_direction) {
        // The last direction statement in the block wins.
        dir = it.ids.front();
        continue;
      }
      for (const auto& id : it.ids)
        if (!util::js_trim(id).empty() && taken.insert(id).second) candidates.push_back(id);
    }
    // Without a direction of its own the flow takes that of the header or, failing that, of the
    // settings, if inherit_dir is on.
    if (!dir && g.inherit_dir) {
      if (g.direction)
        dir = g.direction;
      else if (g.config_direction)
        dir = g.config_direction;
    }
    // The counter also goes up for named flows: an unnamed flow that closes second is "subGraph1".
    const std::string gid = f.id ? std::string(util::js_trim(*f.id)) : "subGraph" + capped(g.group_counter);
    ++g.group_counter;
    std::vector<std::string> members;
    for (auto& c : candidates) {
      // An id belongs to one group at most. Inner blocks close first, so a node named in both an
      // inner and an outer flow stays with the inner one. Global ids join no group, and a flow
      // does not contain itself.
      if (c == gid || g.global_ids.contains(c) || g.grouped_ids.contains(c)) continue;
      g.grouped_ids.insert(c);
      members.push_back(std::move(c));
    }
    const std::string t = f.title ? std::string(util::js_trim(f.title->first)) : std::string();
    // A flow with a known id extends that group. Title and direction are replaced only by
    // non-empty values.
    if (Group* old = g.groups.find(gid)) {
      old->members.insert(old->members.end(), members.begin(), members.end());
      if (!t.empty()) old->title = t;
      if (dir && !dir->empty()) old->direction = dir;
    } else {
      Group grp;
      grp.id = gid;
      grp.members = std::move(members);
      grp.title = t;
      grp.direction = dir;
      grp.label_type = f.title ? f.title->second : 0;
      g.groups.index.emplace(gid, g.groups.items.size());
      g.groups.items.push_back(std::move(grp));
    }
    // The group has to exist by now, or add_vertex would not find it and would treat the id as
    // something else.
    if (f.shape_data)
      if (auto r = p.attach(gid, *f.shape_data, f.data_first); !r) return r;
    items = std::move(f.saved);
    in_block = f.saved_in_block;
    // The outer block sees the closed flow as one item, so the inner group becomes its member.
    if (in_block) items.push_back(Item{false, {gid}});
    return {};
  };
  // Marks the collected ids as global and takes them out of groups that closed earlier. The ids
  // are not handed to an enclosing block.
  auto close_global = [&](BlockFrame& f) {
    bool released = false;
    for (const Item& it : items) {
      if (it.is_direction) continue;
      for (const auto& id : it.ids) {
        const std::string t(util::js_trim(id));
        if (t.empty()) continue;
        // Recorded for good, so flows that close later pass over the id.
        g.global_ids.insert(t);
        if (g.grouped_ids.erase(t)) released = true;
      }
    }
    // The members of the groups are searched only when an id really was in one.
    if (released)
      for (auto& grp : g.groups.items)
        std::erase_if(grp.members, [&](const std::string& m) { return g.global_ids.contains(m); });
    items = std::move(f.saved);
    in_block = f.saved_in_block;
  };

  for (;;) {
    const Tok k = p.kind();
    if (k == Tok::End) break;
    if (k == Tok::KwEnd) {
      // An "end" without an open block leaves the loop and is reported by the last check below.
      if (stack.empty()) break;
      ++p.pos;
      // Taken off the stack before closing, so the frame outlives its place there.
      BlockFrame f = std::move(stack.back());
      stack.pop_back();
      if (f.global) {
        close_global(f);
      } else if (auto r = close_flow(f); !r) {
        return Err(std::move(r.error()));
      }
      continue;
    }
    if (k == Tok::Flow) {
      ++p.pos;
      const Tok n = p.kind();
      BlockFrame f;
      // A separator directly after "flow" means a flow without name, title or metadata.
      if (n == Tok::Semi || n == Tok::Comment || n == Tok::Newline || n == Tok::Eof) {
        ++p.pos;
      } else {
        auto h = p.block_header();
        if (!h) return Err(std::move(h.error()));
        // Steps over the separator that block_header checked and left.
        ++p.pos;
        f.id = std::move(h->id);
        f.title = std::move(h->title);
        f.shape_data = std::move(h->shape_data);
        f.data_first = h->data_first;
      }
      open(std::move(f));
      continue;
    }
    // A global block takes no name, so only a separator may follow.
    if (k == Tok::Global) {
      ++p.pos;
      const Tok n = p.kind();
      if (n != Tok::Semi && n != Tok::Comment && n != Tok::Newline && n != Tok::Eof)
        return Err(p.error("'COMMENT', 'SEMI', 'NEWLINE', 'EOF'"));
      ++p.pos;
      BlockFrame f;
      f.global = true;
      open(std::move(f));
      continue;
    }
    // Left-over separators and blanks between statements have no meaning. Accessibility and
    // direction statements depend on this, as they do not read their own separator.
    if (k == Tok::Semi || k == Tok::Newline || k == Tok::Space || k == Tok::Eof || k == Tok::Comment) {
      ++p.pos;
      continue;
    }
    auto v = p.statement();
    if (!v) return Err(std::move(v.error()));
    // An empty value comes from statements that name no member, such as style or click.
    if (in_block && *v) items.push_back(std::move(**v));
  }
  // The input ended inside a block, so its "end" is missing.
  if (!stack.empty()) return Err(p.error("'end'"));
  // Still on a token here means that the loop stopped at a surplus "end".
  if (p.kind() != Tok::End) return Err(p.error(kStatementStarts));
  return g;
}

}  // namespace orvane::diagrams::agentflow
