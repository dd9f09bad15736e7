/*
 * Maps diagram source text to a kind name and supplies the table that pairs kind names with
 * compile functions. Detection skips leading JavaScript whitespace, then runs a fixed chain of
 * header tests in which the first match wins; text that matches none of them yields an error. The
 * kind strings tie the two halves together: each one the detector returns is also the first column
 * of a table row, so adding a kind means changing both. Returned kinds are views of string
 * literals, so they stay valid after the caller's text is gone.
 */
#include <array>

#include "diagrams/agentflow/agentflow.h"
#include "diagrams/architecture/architecture.h"
#include "diagrams/block/block.h"
#include "diagrams/c4/c4.h"
#include "diagrams/class/class.h"
#include "diagrams/cynefin/cynefin.h"
#include "diagrams/er/er.h"
#include "diagrams/eventmodeling/eventmodeling.h"
#include "diagrams/flowchart/flowchart.h"
#include "diagrams/gantt/gantt.h"
#include "diagrams/gitgraph/gitgraph.h"
#include "diagrams/info/info.h"
#include "diagrams/ishikawa/ishikawa.h"
#include "diagrams/journey/journey.h"
#include "diagrams/kanban/kanban.h"
#include "diagrams/kinds.h"
#include "diagrams/mindmap/mindmap.h"
#include "diagrams/packet/packet.h"
#include "diagrams/pie/pie.h"
#include "diagrams/quadrant/quadrant.h"
#include "diagrams/radar/radar.h"
#include "diagrams/railroad/railroad.h"
#include "diagrams/requirement/requirement.h"
#include "diagrams/sankey/sankey.h"
#include "diagrams/sequence/sequence.h"
#include "diagrams/state/state.h"
#include "diagrams/swimlane/swimlane.h"
#include "diagrams/timeline/timeline.h"
#include "diagrams/treemap/treemap.h"
#include "diagrams/treeview/treeview.h"
#include "diagrams/usecase/render.h"
#include "diagrams/venn/venn.h"
#include "diagrams/wardley/wardley.h"
#include "diagrams/xychart/xychart.h"
#include "util/unicode.h"

namespace orvane::diagrams {
namespace {

// One header prefix and the kind it selects. Several prefixes may share a kind, as graph and
// flowchart do.
struct Alias {
  std::string_view keyword;
  std::string_view kind;
};

// No keyword here is a prefix of another, so row order does not affect the result. Matching is by
// prefix, which lets stateDiagram also accept stateDiagram-v2. The size is spelled out, so an
// added row needs the 14 raised as well.
constexpr std::array<Alias, 14> kAliases{{
    {"graph", "flowchart"},
    {"flowchart", "flowchart"},
    {"timeline", "timeline"},
    {"gitGraph", "gitGraph"},
    {"stateDiagram", "state"},
    {"journey", "journey"},
    {"quadrantChart", "quadrantChart"},
    {"sankey", "sankey"},
    {"packet", "packet"},
    {"xychart", "xychart"},
    {"block", "block"},
    {"eventmodeling", "eventmodeling"},
    {"treeView-beta", "treeView"},
    {"radar-beta", "radar"},
}};

// These are compared with the text after the railroad- part of the header, so ebnf-beta stands for
// railroad-ebnf-beta.
constexpr std::array<std::string_view, 4> kRailroadVariants{"beta", "ebnf-beta", "abnf-beta", "peg-beta"};

// The result points into the static table and never needs freeing; null means no keyword matched.
// The comparison is case-sensitive.
const Alias* find_prefix_alias(std::string_view text) {
  for (const Alias& a : kAliases)
    if (text.starts_with(a.keyword)) return &a;
  return nullptr;
}

bool find_prefix_ignore_ascii_case(std::string_view text) {
  for (std::string_view v : kRailroadVariants)
    if (util::starts_with_ignore_ascii_case(text, v)) return true;
  return false;
}

// The keyword must not be empty, because kw[0] is read before any test. Near the end of the body
// substr returns fewer bytes than the keyword has, so a cut-off keyword compares unequal instead
// of reading past the end.
bool contains_keyword(std::string_view body, std::string_view kw) {
  // One byte compared before the full keyword at each candidate.
  for (std::size_t p = body.find(kw[0]); p != std::string_view::npos; p = body.find(kw[0], p + 1))
    if (body.substr(p, kw.size()) == kw) return true;
  return false;
}

// Stricter than a bare prefix test: agentflow-beta followed by a space or by nothing matches,
// while agentflow-betas does not.
bool word_end(std::string_view text, std::string_view kw) {
  return text.starts_with(kw) && is_identifier_boundary(text, kw.size());
}

}  // namespace

bool is_identifier_boundary(std::string_view text, std::size_t pos) {
  // The end of the text counts as a boundary, so a header with nothing after it is accepted. This
  // test also guards the text[pos] read below.
  if (pos >= text.size()) return true;
  if (!util::is_char_boundary(text, pos)) return true;
  return !util::is_word_byte(static_cast<unsigned char>(text[pos]));
}

// The fixed offset 12 is the length of both cynefin-beta and usecase-beta, the keywords the
// callers have already matched. A keyword of another length would need its own offset.
bool is_keyword_end(std::string_view text, char32_t c) {
  if (text.size() <= 12) return true;
  if (!util::is_char_boundary(text, 12)) return true;
  const char32_t cp = util::decode_utf8(text, 12).cp;
  // The extra character widens what may follow the keyword: cynefin-beta: is accepted through the
  // colon, whereas usecase-beta: is not.
  return util::is_js_whitespace(cp) || cp == c;
}

std::expected<std::string_view, CompileError> detect_diagram_kind(std::string_view body) {
  // Only the header tests use this trimmed view. A body that is empty or all whitespace leaves it
  // empty, so every test fails and the error is returned.
  const std::string_view h = body.substr(util::skip_js_whitespace(body, 0));
  // The flowchart alias further down would also match this header, but testing it here places it
  // ahead of the C4 scan, so C4 names inside such a diagram cannot change its kind.
  if (h.starts_with("flowchart-elk")) return "flowchart";
  if (h.starts_with("mindmap")) return "mindmap";
  if (h.starts_with("architecture")) return "architecture";
  if (word_end(h, "agentflow-beta")) return "agentflow";
  if (h.starts_with("C4Context")) return "c4";
  // Unlike the other tests, this one searches the whole body, not just the header. A text starting
  // with gantt that mentions C4Dynamic anywhere is therefore c4, while one starting with mindmap
  // has already returned. Moving a test across this loop changes results for such texts.
  for (std::string_view kw : {"C4Container", "C4Component", "C4Dynamic", "C4Deployment"})
    if (contains_keyword(body, kw)) return "c4";
  if (h.starts_with("kanban")) return "kanban";
  if (h.starts_with("classDiagram")) return "class";
  if (h.starts_with("erDiagram")) return "er";
  if (h.starts_with("gantt")) return "gantt";
  // Plain prefix tests like this one also accept longer words, so a text starting with information
  // is taken as info.
  if (h.starts_with("info")) return "info";
  if (h.starts_with("pie")) return "pie";
  if (h.starts_with("requirement")) return "requirement";
  if (h.starts_with("sequenceDiagram")) return "sequence";
  if (word_end(h, "swimlane-beta")) return "swimlane";
  if (const Alias* a = find_prefix_alias(h)) return a->kind;
  // The 8 is the length of ishikawa and must change with it.
  if (util::starts_with_ignore_ascii_case(h, "ishikawa") && is_identifier_boundary(h, 8)) return "ishikawa";
  if (h.starts_with("treemap")) return "treemap";
  // The 9 is the length of railroad-, so the rest of the header is what gets compared with the
  // variants. For Railroad-PEG-beta that rest is PEG-beta, which matches because both steps ignore
  // ASCII case.
  if (util::starts_with_ignore_ascii_case(h, "railroad-") && find_prefix_ignore_ascii_case(h.substr(9)))
    return "railroad";
  if (h.starts_with("venn-beta")) return "venn";
  if (util::starts_with_ignore_ascii_case(h, "wardley-beta")) return "wardley";
  if (h.starts_with("cynefin-beta") && is_keyword_end(h, U':')) return "cynefin";
  if (h.starts_with("usecase-beta") && is_keyword_end(h, U' ')) return "usecase";
  return std::unexpected(CompileError::make(kErrorNoDiagram, "No diagram type detected for the given text."));
}

// The table is built on the first call, with thread-safe initialization, and every caller shares
// that one instance. Rows follow ascending byte order of the first column, which puts treeView
// before treemap because V sorts below m. The second column is not always the same string: wardley
// pairs with wardley-beta and xychart with xyChart.
const DispatchTable& default_dispatch_table() {
  // Kinds whose compile function is not built yet carry a null entry.
  static const DispatchTable table{
      {"agentflow", "agentflow", agentflow::compile_agentflow, true},
      {"architecture", "architecture", architecture::compile_architecture},
      {"block", "block", block::compile_block},
      {"c4", "c4", c4::compile_c4},
      {"class", "class", classes::compile_class},
      {"cynefin", "cynefin", cynefin::compile_cynefin},
      {"er", "er", er::compile_er},
      {"eventmodeling", "eventmodeling", eventmodeling::compile_eventmodeling, true},
      {"flowchart", "flowchart", flowchart::compile_flowchart},
      {"gantt", "gantt", gantt::compile_gantt},
      {"gitGraph", "gitGraph", gitgraph::compile_git_graph},
      {"info", "info", info::compile_info},
      {"ishikawa", "ishikawa", ishikawa::compile_ishikawa},
      {"journey", "journey", journey::compile_journey},
      {"kanban", "kanban", kanban::compile_kanban},
      {"mindmap", "mindmap", mindmap::compile_mindmap},
      {"packet", "packet", packet::compile_packet},
      {"pie", "pie", pie::compile_pie},
      {"quadrantChart", "quadrantChart", quadrant::compile_quadrant},
      {"radar", "radar", radar::compile_radar},
      {"railroad", "railroad", railroad::compile_railroad},
      {"requirement", "requirement", requirement::compile_requirement},
      {"sankey", "sankey", sankey::compile_sankey},
      {"sequence", "sequence", sequence::compile_sequence},
      {"state", "state", state::compile_state},
      {"swimlane", "swimlane", swimlane::compile_swimlane},
      {"timeline", "timeline", timeline::compile_timeline},
      {"treeView", "treeView", treeview::compile_tree_view},
      {"treemap", "treemap", treemap::compile_treemap},
      {"usecase", "usecase", usecase::compile_usecase},
      {"venn", "venn", venn::compile_venn},
      {"wardley", "wardley-beta", wardley::compile_wardley},
      {"xychart", "xyChart", xychart::compile_xychart},
  };
  return table;
}

}  // namespace orvane::diagrams
