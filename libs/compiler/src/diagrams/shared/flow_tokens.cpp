/*
 * Holds the printable names of the token kinds and two text rules for lexers: which bytes may
 * continue a node string, and how line breaks in shape data become markup. The functions keep no
 * state and work on the view they are given.
 */
#include "diagrams/shared/flow_tokens.h"

#include <array>

#include "util/unicode.h"

namespace orvane::diagrams::shared {
namespace {

// Indexed by the enum value, so entries must stay in the order of FlowTok; a new kind needs its
// name at the same position.
constexpr std::array<std::string_view, kFlowTokKinds> kNames{
    "$end",
    "INVALID",
    "acc_title",
    "acc_title_value",
    "acc_descr",
    "acc_descr_value",
    "acc_descr_multiline_value",
    "SHAPE_DATA",
    "CALLBACKNAME",
    "CALLBACKARGS",
    "MD_STR",
    "STR",
    "STYLE",
    "DEFAULT",
    "LINKSTYLE",
    "INTERPOLATE",
    "CLASSDEF",
    "CLASS",
    "HREF",
    "CLICK",
    "GRAPH",
    "subgraph",
    "flow",
    "connector",
    "global",
    "end",
    "LINK_TARGET",
    "NODIR",
    "DIR",
    "direction_tb",
    "direction_bt",
    "direction_rl",
    "direction_lr",
    "direction_td",
    "LINK_ID",
    "NUM",
    "BRKT",
    "STYLE_SEPARATOR",
    "COLON",
    "AMP",
    "SEMI",
    "COMMA",
    "MULT",
    "LINK",
    "START_LINK",
    "EDGE_TEXT",
    "-)",
    "TEXT",
    "(-",
    "STADIUMEND",
    "STADIUMSTART",
    "SUBROUTINEEND",
    "SUBROUTINESTART",
    "VERTEX_WITH_PROPS_START",
    "TAGEND",
    "CYLINDEREND",
    "CYLINDERSTART",
    "DOUBLECIRCLEEND",
    "DOUBLECIRCLESTART",
    "TRAPEND",
    "INVTRAPEND",
    "TRAPSTART",
    "INVTRAPSTART",
    "TAGSTART",
    "UP",
    "SEP",
    "DOWN",
    "COMMENT",
    "NODE_STRING",
    "MINUS",
    "UNICODE_TEXT",
    "PIPE",
    "PE",
    "PS",
    "SQE",
    "SQS",
    "DIAMOND_STOP",
    "DIAMOND_START",
    "NEWLINE",
    "SPACE",
    "EOF",
};
// Ties the array size to the last enumerator, but cannot notice two names swapped.
static_assert(static_cast<std::size_t>(FlowTok::Eof) + 1 == kFlowTokKinds);

}  // namespace

std::string_view token_name(FlowTok kind) { return kNames[static_cast<std::size_t>(kind)]; }

// Requires i < s.size(). Bytes outside ASCII return false.
bool node_string_char(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (util::is_ascii_alnum(c)) return true;
  switch (c) {
    case '!':
    case '"':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '.':
    case '/':
    case '?':
    case '\\':
    case '_':
    case '`':
      return true;
    case '-':
      // Looks one byte ahead: the dash in "a-b" belongs to the string, while the first one in
      // "a--b" does not. A dash at the very end is refused as well.
      return i + 1 < s.size() && s[i + 1] != '-' && s[i + 1] != '.' && s[i + 1] != '>';
    default:
      return false;
  }
}

std::string shape_data_text(std::string_view raw) {
  std::string text;
  for (std::size_t p = 0; p < raw.size();) {
    if (raw[p] == '\n') {
      text += "<br/>";
      // The skip starts on the line feed itself, which counts as white space, so p moves on and a
      // run of blank lines gives a single break: "a\n \n b" becomes "a<br/>b". Spaces before the
      // first line feed are already copied and stay.
      p = util::skip_js_whitespace(raw, p);
      continue;
    }
    text.push_back(raw[p++]);
  }
  return text;
}

}  // namespace orvane::diagrams::shared
