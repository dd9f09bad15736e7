// Parser state: cancellation polling and the per-parse byte tables.
#include "parser/parser.h"

#include <algorithm>

namespace mdp::detail {

Parser::Parser(NodeArena& arena_in, const ParserOptions& options_in, CancelCheck cancel)
    : arena(arena_in),
      options(options_in),
      bytes(build_special_byte_tables(options_in)),
      cancel_(std::move(cancel)) {}

bool Parser::poll_cancel() {
  if (!cancel_) return false;
  if (countdown_ > 0) {
    --countdown_;
    return false;
  }
  if (cancelled_) return true;
  if (cancel_()) {
    cancelled_ = true;
    return true;
  }
  countdown_ = 255;
  return false;
}

SpecialByteTables build_special_byte_tables(const ParserOptions& o) {
  SpecialByteTables t;
  auto set = [](std::array<bool, 256>& table, std::string_view bytes) {
    for (char c : bytes) table[static_cast<uint8_t>(c)] = true;
  };
  set(t.special, "\n\r\"!&*<[\\]_`");
  if (o.dollar_math || o.dollar_backtick_math) set(t.special, "$");
  if (o.percent_comments) set(t.special, "%");
  if (o.smart) set(t.special, "'-.>");
  if (o.insert) set(t.special, "+");
  if (o.autolink) set(t.special, ":w");
  if (o.highlight) set(t.special, "=");
  if (o.superscript || o.caret_footnotes) set(t.special, "^");
  if (o.spoiler) set(t.special, "|");
  if (o.strikethrough || o.subscript) set(t.special, "~");

  if (o.insert) set(t.doubled_delimiter, "+");
  if (o.highlight) set(t.doubled_delimiter, "=");
  if (o.strikethrough || o.subscript) set(t.doubled_delimiter, "~");

  set(t.delimiter, "*_");
  if (o.insert) set(t.delimiter, "+");
  if (o.highlight) set(t.delimiter, "=");
  if (o.superscript) set(t.delimiter, "^");
  if (o.spoiler) set(t.delimiter, "|");
  if (o.strikethrough || o.subscript) set(t.delimiter, "~");
  t.autolink = o.autolink;
  return t;
}

}  // namespace mdp::detail
