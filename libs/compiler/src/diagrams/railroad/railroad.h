#pragma once
// The railroad kind: syntax diagrams of grammars written with railroad
// constructors or in EBNF, ABNF or PEG, one track per rule.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"
#include "util/lexer.h"

namespace orvane::diagrams::railroad {

enum class RailroadNotation : std::uint8_t { Abnf = 0, Ebnf = 1, Peg = 2, Railroad = 3 };

enum class NodeTag : std::uint8_t {
  Choice = 0,
  Nonterminal = 1,
  Optional = 2,
  Repeat = 3,
  Sequence = 4,
  Special = 5,
  Terminal = 6
};

struct RailroadNode {
  NodeTag tag = NodeTag::Sequence;
  std::vector<std::uint32_t> children;  // Choice, Sequence; the one child of Optional and Repeat
  std::string text;                     // Nonterminal, Special, Terminal
  double max = 0;                       // Repeat
  double min = 0;
};

struct RailroadRule {
  std::string name;
  std::uint32_t root = 0;
};

struct RailroadDiagram {
  std::vector<RailroadNode> nodes;
  std::vector<RailroadRule> rules;
  std::optional<std::string> acc_descr;
  std::optional<std::string> acc_title;
  std::optional<std::string> title;
  RailroadNotation notation = RailroadNotation::Railroad;
};

struct ParsedGrammar {
  std::optional<std::string> acc_descr;
  std::optional<std::string> acc_title;
  std::optional<std::string> title;
};

// The token table of one notation.
const std::vector<util::TokenRule>& railroad_rules(RailroadNotation notation);
std::string unquote_string(std::string_view text);

std::expected<ParsedGrammar, CompileError> parse_railroad_grammar(std::string_view source,
                                                                  RailroadNotation notation,
                                                                  RailroadDiagram& diagram);

struct RailroadDrawing {
  std::string svg;
  double width = 0;
  double height = 0;
};
RailroadDrawing render_railroad(const RailroadDiagram& diagram, const util::ConfigValue& config,
                                const DiagramOptions& options, bool narrow);
std::string railroad_label_text(std::string_view text);

CompileResult compile_railroad(const CompileContext& ctx, const DiagramOptions& options,
                               const text::UrlPolicy&);

}  // namespace orvane::diagrams::railroad
