// Alerts ("> [!NOTE]") and callouts ("> [!label|meta]+ title").
#include "parser/callouts/callouts.h"

#include <array>

#include "parser/blocks.h"
#include "parser/text_clean.h"
#include "strings/strings.h"

namespace mdp::detail {
namespace {

// Recognises "[!...]" markers on the first line of a block quote and opens the matching block in
// the tree. Both start functions test the unread rest of the line first and return false before
// the parse position, the tree or `container` changes, so another block start can still try the
// line. On a match they build the block's data, move past the marker and leave `container` at the
// deepest block opened. The callout form accepts free label text; the alert form accepts five
// fixed words and takes its fence length from the run of ">".
bool is_ascii_white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Lower-cased words of the label joined with "-".
std::string callout_label(std::string_view raw) {
  const std::string lower = to_lower_unicode(trim_spaces(raw));
  std::string out;
  bool pending_dash = false;
  size_t i = 0;
  while (i < lower.size()) {
    size_t len = 1;
    const char32_t c = decode_utf8(lower, i, &len);
    if (is_unicode_whitespace(c)) {
      // The dash waits for the next word, so white space at either end adds none and a run of it
      // adds one: " My  Note " gives "my-note".
      pending_dash = !out.empty();
    } else {
      if (pending_dash) out.push_back('-');
      pending_dash = false;
      out.append(lower, i, len);
    }
    i += len;
  }
  return out;
}

// Folds `a` alone, so `b` must be lower case already, as the entries of kWords are.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

bool try_callout_start(Parser& p, NodeId& container, std::string_view line) {
  const uint32_t fco = p.first_content_offset;
  const uint32_t end = p.line_content_end;
  if (fco >= end || line[fco] != '>') return false;
  uint32_t i = fco + 1;
  if (i < end && line[i] == ' ') ++i;
  const std::string_view rest = line.substr(i, end - i);
  if (!rest.starts_with("[!")) return false;
  const size_t close = rest.find(']');
  // `close` counts from the "[", so "[!]" has it at 2 and is refused: at least one byte must stand
  // between the marker and the bracket.
  if (close == std::string_view::npos || close < 3) return false;
  size_t after = close + 1;
  char fold = 0;
  if (after < rest.size() && (rest[after] == '+' || rest[after] == '-')) fold = rest[after++];
  // The marker must be followed by the end of the line or by white space, so "[!note]x" is no
  // callout. One such character is skipped, by its byte length, as a Unicode space can take
  // several bytes.
  size_t white_len = 0;
  if (after < rest.size()) {
    if (is_ascii_white(rest[after])) {
      white_len = 1;
    } else {
      size_t len = 1;
      if (!is_unicode_whitespace(decode_utf8(rest, after, &len))) return false;
      white_len = len;
    }
  }
  const std::string_view inner = rest.substr(2, close - 2);
  const size_t bar = inner.find('|');
  auto data = std::make_unique<CalloutData>();
  data->label = callout_label(inner.substr(0, bar));
  if (bar != std::string_view::npos) data->title = std::string(inner.substr(bar + 1));
  data->fold = fold;

  const uint32_t start_column = fco + 1;
  // For "> [!My Note|x]+ Title", `i` is 2, `after` is 13 and `white_len` is 1, so the position
  // moves to byte 16, the "T".
  advance_by(p, line, static_cast<uint32_t>(i + after + white_len) - p.byte_offset, false);
  container = open_child_block(p, container, std::move(data), NodeKind::Callout, start_column);
  scan_line_indent(p, line);
  if (p.first_content_offset < end) {
    container =
        open_child_block(p, container, std::monostate{}, NodeKind::CalloutTitle, p.first_content_offset + 1);
    // With this entry, close_block ends the title on the current line instead of at the end of the
    // previous one.
    p.line_end_closers.push_back(container);
  }
  return true;
}

// Asking again from inside the run remembered for this line costs no new scan, so a long row of
// ">" is not reread for each nested quote.
uint32_t quote_run_end(Parser& p, std::string_view line, uint32_t from) {
  if (p.quote_run_line == p.line_number && from >= p.quote_run_start && from < p.quote_run_end)
    return p.quote_run_end;
  uint32_t i = from;
  while (i < p.line_content_end && line[i] == '>') ++i;
  p.quote_run_line = p.line_number;
  p.quote_run_start = from;
  p.quote_run_end = i;
  return i;
}

bool try_alert_start(Parser& p, NodeId& container, std::string_view line) {
  const uint32_t fco = p.first_content_offset;
  const uint32_t end = p.line_content_end;
  if (fco >= end || line[fco] != '>') return false;
  uint32_t i = quote_run_end(p, line, fco);
  const uint32_t count = i - fco;
  // One ">" makes a one-line marker and three or more make a fence, which needs the option; two
  // are left to the other block starts.
  if (count == 0 || count == 2) return false;
  if (count >= 3 && !p.options.fenced_quotes) return false;
  if (i >= end || line[i] != ' ') return false;
  ++i;
  const std::string_view rest = line.substr(i, end - i);
  if (!rest.starts_with("[!")) return false;
  const size_t close = rest.find(']');
  if (close == std::string_view::npos) return false;
  static constexpr std::array<std::string_view, 5> kWords = {"note", "tip", "important", "warning",
                                                             "caution"};
  const std::string_view word = rest.substr(2, close - 2);
  size_t type = kWords.size();
  // The index found here is cast to AlertType, so the words must stay in the order of that enum's
  // values.
  for (size_t k = 0; k < kWords.size(); ++k)
    if (ascii_iequals(word, kWords[k])) type = k;
  if (type == kWords.size()) return false;

  auto data = std::make_unique<AlertData>();
  data->alert_type = static_cast<AlertType>(type);
  std::string title = resolve_escapes_and_entities(rest.substr(close + 1));
  if (!title.empty()) data->title = std::move(title);
  data->multiline = count >= 3;
  data->fence_length = count;
  data->fence_offset = p.indent;
  const bool multiline = data->multiline;
  const uint32_t start_column = fco + 1;
  container = open_child_block(p, container, std::move(data), NodeKind::Alert, start_column);
  if (multiline) {
    // The title already holds the rest of this line, so no paragraph is opened for it.
    advance_to_line_end(p, line);
    return true;
  }
  // The text after a one-line marker begins the alert's first paragraph, so
  // it is read as inline Markdown like the lines that follow it.
  advance_by(p, line, i + static_cast<uint32_t>(close) + 1 - p.byte_offset, false);
  scan_line_indent(p, line);
  if (p.first_content_offset < end)
    container =
        open_child_block(p, container, std::monostate{}, NodeKind::Paragraph, p.first_content_offset + 1);
  else
    advance_to_line_end(p, line);
  return true;
}

}  // namespace mdp::detail
