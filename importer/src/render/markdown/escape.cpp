#include "render/markdown/escape.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "text/unicode.h"

namespace folivex::render::markdown {

using text::is_white_space;

namespace {

// The preview reads "=" (highlight) and "~" (strikethrough) only in runs of
// two, and looks past them for the characters around any delimiter run.
bool doubled_delimiter(char32_t c) { return c == '=' || c == '~'; }

// Can a run of "*", "_", "~" or "=" close, seen with these neighbours? Absent
// neighbours are the text's ends.
bool closes_between(char32_t ch, bool has_prev, char32_t prev, bool has_next, char32_t next) {
  if (!has_prev) return true;
  if (is_white_space(prev)) return false;
  bool can_close = !has_next || !text::is_ascii_punct(prev) || !text::is_alphanumeric(next);
  if (can_close && ch == '_' && text::is_alphanumeric(prev) && has_next && text::is_alphanumeric(next)) {
    can_close = false;
  }
  return can_close;
}

}  // namespace

RunClass classify_delimiter_run(const std::vector<char32_t>& c, std::size_t start, std::size_t end) {
  const char32_t ch = c[start];
  const bool has_prev = start > 0;
  const bool has_next = end < c.size();
  const char32_t prev = has_prev ? c[start - 1] : 0;
  const char32_t next = has_next ? c[end] : 0;
  RunClass r;
  switch (ch) {
    case '`':
      return {true, true, DelimiterClass::Backtick};
    case ']':
      return {true, true, DelimiterClass::Bracket};
    case '$':
      r.is_delimiter = true;
      r.cls = DelimiterClass::Dollar;
      r.can_close = (!has_prev || !is_white_space(prev)) && (!has_next || !text::is_ascii_digit(next));
      return r;
    case '*':
    case '_':
    case '~':
    case '=': {
      r.is_delimiter = true;
      r.cls = ch == '*'   ? DelimiterClass::Star
              : ch == '_' ? DelimiterClass::Underscore
              : ch == '~' ? DelimiterClass::Tilde
                          : DelimiterClass::Equals;
      // Only "==" is a highlight delimiter; a longer run becomes one when the
      // escaper takes an "=" off its front.
      if (ch == '=' && end - start < 2) return r;
      std::size_t before = start;
      while (before > 0 && doubled_delimiter(c[before - 1])) --before;
      std::size_t after = end;
      while (after < c.size() && doubled_delimiter(c[after])) ++after;
      r.can_close = closes_between(ch, has_prev, prev, has_next, next) ||
                    closes_between(ch, before > 0, before > 0 ? c[before - 1] : 0, after < c.size(),
                                   after < c.size() ? c[after] : 0);
      return r;
    }
    default:
      return r;
  }
}

namespace {

void closers_of(const std::vector<char32_t>& c, CloserFlags& flags, long* last) {
  auto mark = [&](DelimiterClass cls, std::size_t at) {
    flags[static_cast<std::size_t>(cls)] = true;
    if (last != nullptr) last[static_cast<std::size_t>(cls)] = static_cast<long>(at);
  };
  std::size_t i = 0;
  while (i < c.size()) {
    std::size_t j = i + 1;
    while (j < c.size() && c[j] == c[i]) ++j;
    const RunClass rc = classify_delimiter_run(c, i, j);
    if (rc.is_delimiter && rc.can_close) mark(rc.cls, j - 1);
    if (c[i] == '$' && j - i >= 2) mark(DelimiterClass::DisplayDollar, j - 1);
    i = j;
  }
}

// Bytes that can matter to the escaper; text without any of them (and not
// starting a line with a digit) is copied unchanged.
constexpr std::array<bool, 256> make_significant() {
  std::array<bool, 256> t{};
  for (unsigned char c : std::string_view("\\!#$*+-<=>[]_`|~&\n")) t[c] = true;
  return t;
}
constexpr std::array<bool, 256> kSignificant = make_significant();

// Outside block text no position is a line start, so the marks that matter
// only there (headings, list markers, quotes) are inert.
constexpr bool inline_bytes_are_block_bytes_less_line_marks() {
  for (int b = 0; b < 256; ++b) {
    const bool line_mark = b == '#' || b == '+' || b == '-' || b == '>';
    if (kInlineMarkupBytes[b] != (kSignificant[b] && !line_mark)) return false;
  }
  return true;
}
static_assert(inline_bytes_are_block_bytes_less_line_marks());
constexpr const std::array<bool, 256>& kSignificantInline = kInlineMarkupBytes;

// The line from i holds three or more of `mark` and otherwise only spaces
// and tabs: a thematic break.
bool thematic_break_from(const std::vector<char32_t>& c, std::size_t i, char32_t mark) {
  std::size_t marks = 0;
  for (std::size_t k = i; k < c.size() && c[k] != '\n'; ++k) {
    if (c[k] == mark) {
      ++marks;
    } else if (c[k] != ' ' && c[k] != '\t') {
      return false;
    }
  }
  return marks >= 3;
}

// A run of exactly two of c[i] starts at i, as the preview reads it: an
// escaped character before it ends the run before.
bool run_of_two(const std::vector<char32_t>& c, std::size_t i, bool prev_escaped) {
  return (i == 0 || c[i - 1] != c[i] || prev_escaped) && i + 1 < c.size() && c[i + 1] == c[i] &&
         (i + 2 == c.size() || c[i + 2] != c[i]);
}

// The line from i could be the delimiter row of a table ("|--|", ":-:"),
// which would turn the line above into a table header.
bool table_delimiter_row_from(const std::vector<char32_t>& c, std::size_t i) {
  bool dash = false;
  bool edge = false;
  for (std::size_t k = i; k < c.size() && c[k] != '\n'; ++k) {
    if (c[k] == '-') {
      dash = true;
    } else if (c[k] == '|' || c[k] == ':') {
      edge = true;
    } else if (c[k] != ' ' && c[k] != '\t' && c[k] != '\r') {
      return false;
    }
  }
  return dash && edge;
}

bool rest_of_line_only(const std::vector<char32_t>& c, std::size_t i, char32_t mark) {
  for (std::size_t k = i; k < c.size() && c[k] != '\n'; ++k) {
    if (c[k] != mark && c[k] != ' ' && c[k] != '\t') return false;
  }
  return true;
}

// ASCII characters that a web address holds as written.
bool url_char(char c) {
  return text::is_ascii_alpha(static_cast<unsigned char>(c)) ||
         text::is_ascii_digit(static_cast<unsigned char>(c)) ||
         std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
}

// A "<" escaped right after a bare web address would leave its backslash
// inside the address: the renderer links a bare address up to the next
// white space and stops only at a "<". The address is closed first, where
// the renderer would end it on the document's text: a scheme address as an
// autolink ("<https://x/>\<id>"), a "www." one as a link. Addresses that
// already hold an escape, or a bracket those forms cannot hold, are left.
void close_bare_address(std::string& out) {
  std::size_t word = out.size();
  while (word > 0 && !is_white_space(static_cast<unsigned char>(out[word - 1]))) --word;
  const std::string_view w = std::string_view(out).substr(word);
  std::size_t start = std::string_view::npos;
  bool www = false;
  const auto scheme_char = [](char c) {
    return text::is_ascii_alpha(static_cast<unsigned char>(c)) ||
           text::is_ascii_digit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  };
  if (const std::size_t colon = w.find("://"); colon != std::string_view::npos) {
    std::size_t k = colon;
    while (k > 0 && scheme_char(w[k - 1])) --k;
    if (k < colon && text::is_ascii_alpha(static_cast<unsigned char>(w[k]))) start = k;
  } else {
    for (std::size_t at = 0; at + 4 <= w.size(); ++at) {
      if (!text::ascii_iequals(w.substr(at, 4), "www.")) continue;
      if (at == 0 || w[at - 1] == '(' || w[at - 1] == '*' || w[at - 1] == '_' || w[at - 1] == '~') {
        start = at;
        www = true;
      }
      break;
    }
  }
  if (start == std::string_view::npos) return;
  std::string_view address = w.substr(start);
  // A reader's address ends before the first character no address holds
  // (the quote and ">" of "href='https://x/'>"), where the renderer would go on.
  for (std::size_t k = 0; k < address.size();) {
    const std::size_t at = k;
    const char32_t cp = text::next_char(address, k);
    const bool holds = cp < 0x80 ? url_char(static_cast<char>(cp)) : text::is_alphanumeric(cp);
    if (holds) continue;
    // A backslash is an escape of the address's own text: left as it is.
    if (cp == '\\') return;
    address = address.substr(0, at);
    break;
  }
  // Trailing punctuation, and a ")" that closes nothing in the address, stay
  // outside it.
  while (!address.empty()) {
    const char c = address.back();
    if (std::string_view("!\"'*,.:?_~").find(c) != std::string_view::npos) {
      address.remove_suffix(1);
      continue;
    }
    if (c == ')' &&
        std::count(address.begin(), address.end(), ')') > std::count(address.begin(), address.end(), '(')) {
      address.remove_suffix(1);
      continue;
    }
    break;
  }
  if (address.empty() || address.find_first_of("\\<>[]") != std::string_view::npos) return;
  if (www && address.find('.', 4) == std::string_view::npos) return;
  // The renderer links a scheme address only with a domain of two labels
  // ("http://\<host>" is no link).
  if (!www) {
    const std::size_t host = address.find("://") + 3;
    const std::string_view domain = address.substr(host, address.find_first_of("/?#", host) - host);
    if (domain.empty() || !text::is_alphanumeric(static_cast<unsigned char>(domain.front())) ||
        domain.find('.') == std::string_view::npos)
      return;
  }
  const std::size_t at = word + start;
  const std::string text(address);
  const std::string rest = out.substr(at + text.size());
  out.resize(at);
  if (www) {
    out += '[' + text + "](http://" + text + ')';
  } else {
    out += '<' + text + '>';
  }
  out += rest;
}

}  // namespace

void mark_closing_runs(const std::vector<char32_t>& chars, CloserFlags& flags) {
  closers_of(chars, flags, nullptr);
}

void mark_closing_runs(std::string_view text, CloserFlags& flags) {
  bool any = false;
  for (unsigned char b : text) {
    if (b == '*' || b == '_' || b == '~' || b == '`' || b == ']' || b == '$' || b == '=') {
      any = true;
      break;
    }
  }
  if (!any) return;
  closers_of(text::decode(text), flags, nullptr);
}

void escape_markdown_text_into(std::string& out, std::string_view s, InlineMode mode,
                               const EscapeContext& ctx) {
  const bool line_start_possible = mode == kBlockMode && ctx.at_line_start;
  bool fast = true;
  const std::array<bool, 256>& significant = mode == kBlockMode ? kSignificant : kSignificantInline;
  for (unsigned char b : s) {
    if (significant[b]) {
      fast = false;
      break;
    }
  }
  if (fast && line_start_possible) {
    // A digit run after leading white space could start an ordered list.
    const std::string_view t = text::trim_start(s);
    if (!t.empty() && text::is_ascii_digit(static_cast<unsigned char>(t.front()))) fast = false;
  }
  if (fast) {
    out += s;
    return;
  }

  const std::vector<char32_t> c = text::decode(s);
  const std::size_t n = c.size();
  CloserFlags later = ctx.later;
  for (bool& f : later) f = f || ctx.markup_follows;
  later[static_cast<std::size_t>(DelimiterClass::Backtick)] |= ctx.in_emphasis;
  later[static_cast<std::size_t>(DelimiterClass::Bracket)] |= ctx.in_link_text;
  long last[kDelimiterClasses];
  std::fill(std::begin(last), std::end(last), -1L);
  CloserFlags found{};
  closers_of(c, found, last);
  auto partner = [&](DelimiterClass cls, std::size_t i) {
    const auto k = static_cast<std::size_t>(cls);
    return (last[k] >= 0 && last[k] > static_cast<long>(i)) || later[k];
  };
  const bool follows_nonspace = ctx.nonspace_follows || ctx.markup_follows;
  bool line_start = line_start_possible;
  bool prev_escaped = false;
  out.reserve(out.size() + s.size() + 8);
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t ch = c[i];
    const bool has_next = i + 1 < n;
    const char32_t next = has_next ? c[i + 1] : 0;
    const bool next_nonspace = has_next ? !is_white_space(next) : follows_nonspace;
    if (ch == '\n') {
      out += '\n';
      if (mode == kBlockMode) line_start = true;
      continue;
    }
    if (is_white_space(ch)) {
      text::append_utf8(out, ch);
      continue;
    }
    if (ch == '&') {
      bool entity = false;
      if (has_next && next == '#') {
        entity = true;
      } else {
        std::size_t k = i + 1;
        while (k < n && c[k] < 0x80 && (text::is_ascii_alpha(c[k]) || text::is_ascii_digit(c[k]))) ++k;
        entity = k > i + 1 && k < n && c[k] == ';';
      }
      out += entity ? "&amp;" : "&";
      line_start = false;
      continue;
    }
    if (line_start && text::is_ascii_digit(ch)) {
      std::size_t k = i;
      while (k < n && text::is_ascii_digit(c[k])) ++k;
      if (k < n && (c[k] == '.' || c[k] == ')') && (k + 1 == n || is_white_space(c[k + 1]))) {
        for (std::size_t d = i; d < k; ++d) out += static_cast<char>(c[d]);
        out += '\\';
        out += static_cast<char>(c[k]);
        i = k;
        line_start = false;
        continue;
      }
    }
    bool esc = false;
    switch (ch) {
      case '\\':
        esc = true;
        break;
      case '!':
        esc = !has_next && ctx.markup_follows;
        break;
      case '#':
        if (line_start) {
          std::size_t k = i;
          while (k < n && c[k] == '#') ++k;
          esc = k == n || is_white_space(c[k]);
        }
        break;
      case '$':
        esc = next_nonspace && partner(DelimiterClass::Dollar, i);
        // "$$" opens display math up to any later "$$", spaces or not.
        if (!esc && run_of_two(c, i, prev_escaped)) esc = partner(DelimiterClass::DisplayDollar, i + 1);
        break;
      case '*':
        esc = ctx.in_emphasis || line_start || (next_nonspace && partner(DelimiterClass::Star, i));
        break;
      case '+':
        esc = line_start && !next_nonspace;
        break;
      case '-':
        esc =
            line_start && (!next_nonspace || rest_of_line_only(c, i, '-') || table_delimiter_row_from(c, i));
        break;
      case '<':
        esc = has_next && (text::is_ascii_alpha(next) || next == '!' || next == '/' || next == '?');
        if (esc && !ctx.in_link_text && !out.empty() &&
            !is_white_space(static_cast<unsigned char>(out.back())))
          close_bare_address(out);
        break;
      case '=':
        esc = line_start && rest_of_line_only(c, i, '=');
        if (!esc && run_of_two(c, i, prev_escaped)) {
          const bool opens = i + 2 < n ? !is_white_space(c[i + 2]) : follows_nonspace;
          esc = opens && partner(DelimiterClass::Equals, i + 1);
        }
        // The preview looks past "=" for the characters around a delimiter,
        // so an "=" at either end of emphasis text would unbalance its marks.
        if (ctx.in_emphasis && (i == 0 || i + 1 == n)) esc = true;
        break;
      case '>':
        esc = line_start;
        break;
      case '[':
        esc = partner(DelimiterClass::Bracket, i);
        break;
      case ']':
        esc = ctx.in_link_text;
        break;
      case '_':
        if (ctx.in_emphasis || (line_start && thematic_break_from(c, i, '_'))) {
          esc = true;
        } else if (!has_next) {
          esc = follows_nonspace && partner(DelimiterClass::Underscore, i);
        } else {
          const bool intraword = i > 0 && text::is_alphanumeric(c[i - 1]) && text::is_alphanumeric(next);
          esc = !intraword && next_nonspace && partner(DelimiterClass::Underscore, i);
        }
        break;
      case '`':
        esc = partner(DelimiterClass::Backtick, i);
        break;
      case '|':
      case ':':
        esc = mode == kCellMode ? ch == '|' : line_start && table_delimiter_row_from(c, i);
        break;
      case '~':
        esc = ctx.in_emphasis || (next_nonspace && partner(DelimiterClass::Tilde, i));
        break;
      default:
        break;
    }
    if (esc) out += '\\';
    prev_escaped = esc;
    text::append_utf8(out, ch);
    line_start = false;
  }
}

std::string escape_markdown_text(std::string_view text, InlineMode mode, const EscapeContext& ctx) {
  std::string out;
  escape_markdown_text_into(out, text, mode, ctx);
  return out;
}

std::string backtick_fence(std::string_view text, std::size_t minimum) {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (char ch : text) {
    if (ch == '`') {
      longest = std::max(longest, ++run);
    } else {
      run = 0;
    }
  }
  return std::string(std::max(longest + 1, minimum), '`');
}

void write_code_span(std::string_view text, InlineMode mode, std::string& out) {
  std::string content(text);
  for (char& ch : content) {
    if (ch == '\n') ch = ' ';
  }
  if (mode == kCellMode && content.find('|') != std::string::npos) {
    std::string piped;
    std::size_t backslashes = 0;
    for (char ch : content) {
      if (ch == '|') piped.append(backslashes + 1, '\\');
      backslashes = ch == '\\' ? backslashes + 1 : 0;
      piped += ch;
    }
    content = std::move(piped);
  }
  const std::string fence = backtick_fence(content, 1);
  const bool pad = !content.empty() && (content.front() == '`' || content.back() == '`');
  out += fence;
  if (pad) out += ' ';
  out += content;
  if (pad) out += ' ';
  out += fence;
}

namespace {

// Inserts a backslash before every `mark` not already escaped by an odd run
// of backslashes.
std::string escape_unescaped(std::string_view s, char mark) {
  std::string out;
  out.reserve(s.size() + 4);
  std::size_t backslashes = 0;
  for (char ch : s) {
    if (ch == mark && backslashes % 2 == 0) out += '\\';
    backslashes = ch == '\\' ? backslashes + 1 : 0;
    out += ch;
  }
  return out;
}

}  // namespace

// A formula whose trimmed text ends in a lone backslash (a control space cut
// by the trim) would escape the closing dollar; the backslash goes.
std::string_view drop_dangling_backslash(std::string_view t) {
  std::size_t backslashes = 0;
  while (backslashes < t.size() && t[t.size() - 1 - backslashes] == '\\') ++backslashes;
  if (backslashes % 2 == 1) t = text::trim_end(t.substr(0, t.size() - 1));
  return t;
}

void write_inline_math(std::string_view tex, InlineMode mode, std::string& out) {
  std::string t(drop_dangling_backslash(text::trim(tex)));
  for (char& ch : t) {
    if (ch == '\n') ch = ' ';
  }
  t = escape_unescaped(t, '$');
  if (mode == kCellMode) t = escape_unescaped(t, '|');
  out += '$';
  out += t;
  out += '$';
}

std::string encode_link_destination(std::string_view target) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(target.size() + 2);
  bool wrap = false;
  std::size_t pos = 0;
  while (pos < target.size()) {
    const std::size_t start = pos;
    const char32_t c = text::next_char(target, pos);
    if (c == '<') {
      out += "%3C";
    } else if (c == '>') {
      out += "%3E";
    } else if (c == '|') {
      out += "%7C";
    } else if (text::is_control(c)) {
      for (std::size_t k = start; k < pos; ++k) {
        const auto b = static_cast<unsigned char>(target[k]);
        out += '%';
        out += kHex[b >> 4];
        out += kHex[b & 15];
      }
    } else {
      if (is_white_space(c) || c == '(' || c == ')') wrap = true;
      out.append(target.substr(start, pos - start));
    }
  }
  if (wrap) return "<" + out + ">";
  return out;
}

std::string escape_label_text(std::string_view label, InlineMode mode) {
  std::string cleaned;
  cleaned.reserve(label.size());
  std::size_t pos = 0;
  while (pos < label.size()) {
    const std::size_t start = pos;
    const char32_t c = text::next_char(label, pos);
    if (text::is_control(c)) {
      cleaned += ' ';
    } else {
      cleaned.append(label.substr(start, pos - start));
    }
  }
  EscapeContext ctx;
  ctx.at_line_start = mode == kBlockMode;
  ctx.markup_follows = true;
  return escape_markdown_text(cleaned, mode, ctx);
}

}  // namespace folivex::render::markdown
