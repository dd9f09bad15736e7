#pragma once
// The token kinds of the flowchart and agent-flow lexers: the two notations
// share nearly all of them, and each lexer emits only its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::diagrams::shared {

enum class FlowTok : std::uint8_t {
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
  Subgraph,   // flowchart only
  Flow,       // agent-flow only
  Connector,  // agent-flow only
  Global,     // agent-flow only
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
  Comment,  // agent-flow only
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
inline constexpr std::size_t kFlowTokKinds = 81;

// The name the parsers' messages print.
std::string_view token_name(FlowTok kind);

// Whether the byte at i continues a node string: letters, digits, some
// punctuation, and a "-" that starts no link ("--", "-.", "->").
bool node_string_char(std::string_view s, std::size_t i);

// A quoted shape-data string as the lexers hand it on: each line feed and
// the white space after it become "<br/>".
std::string shape_data_text(std::string_view raw);

}  // namespace orvane::diagrams::shared
