#pragma once
// The flowchart lexer: one mode-driven pass over the whole text into a
// token list that ends in `$end`, or in INVALID where no rule matched.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::diagrams::flowchart {

enum class FlowTokenKind : std::uint8_t {
  End,
  Invalid,
  AccTitle,
  AccTitleValue,
  AccDescr,
  AccDescrValue,
  AccDescrMultilineValue,
  ShapeData,
  CallbackName,
  CallbackArgs,
  MdStr,
  Str,
  Style,
  Default,
  LinkStyle,
  Interpolate,
  ClassDef,
  Class,
  Href,
  Click,
  Graph,
  Subgraph,
  KwEnd,
  LinkTarget,
  NoDir,
  Dir,
  DirectionTb,
  DirectionBt,
  DirectionRl,
  DirectionLr,
  DirectionTd,
  LinkId,
  Num,
  Brkt,
  StyleSeparator,
  Colon,
  Amp,
  Semi,
  Comma,
  Mult,
  Link,
  StartLink,
  EdgeText,
  EllipseEnd,
  Text,
  EllipseStart,
  StadiumEnd,
  StadiumStart,
  SubroutineEnd,
  SubroutineStart,
  VertexWithPropsStart,
  TagEnd,
  CylinderEnd,
  CylinderStart,
  DoubleCircleEnd,
  DoubleCircleStart,
  TrapEnd,
  InvTrapEnd,
  TrapStart,
  InvTrapStart,
  TagStart,
  Up,
  Sep,
  Down,
  NodeString,
  Minus,
  UnicodeText,
  Pipe,
  Pe,
  Ps,
  Sqe,
  Sqs,
  DiamondStop,
  DiamondStart,
  Newline,
  Space,
  Eof,
};
inline constexpr std::size_t kFlowTokenKinds = 77;

// The name the parser's messages print.
std::string_view token_name(FlowTokenKind kind);

struct FlowToken {
  FlowTokenKind kind = FlowTokenKind::End;
  std::string_view text;
  std::size_t start = 0;
};

struct FlowTokens {
  std::vector<FlowToken> tokens;
  std::deque<std::string> owned;  // rewritten shape-data strings
};

// `first_at` and `first_direction`: byte offsets of the first "@" and the
// first "direction" in the text (npos when absent).
FlowTokens tokenize_flowchart(std::string_view source, std::size_t first_at, std::size_t first_direction);
FlowTokens tokenize_flowchart(std::string_view source);

}  // namespace orvane::diagrams::flowchart
