// Matchers for bare web addresses, scheme URLs and e-mail addresses.
#include "parser/autolink/autolink.h"

#include "strings/strings.h"

namespace mdp::detail {

namespace {

// ASCII only and independent of the locale; bytes of multi-byte UTF-8 characters don't count as
// letters.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_alpha(c) || is_digit(c); }

bool may_precede_www(char c) {
  return is_space_class(static_cast<uint8_t>(c)) || c == '(' || c == '*' || c == '[' || c == '_' || c == '~';
}

// Bytes dropped from the end of a link without further checks. Closing brackets and ";" are left
// out because trim_autolink_end must look at their context.
bool is_trailing_punctuation(char c) {
  switch (c) {
    case '!':
    case '"':
    case '\'':
    case '*':
    case ',':
    case '.':
    case ':':
    case '?':
    case '_':
    case '~':
      return true;
    default:
      return false;
  }
}

bool is_local_part_byte(char c) { return is_alnum(c) || c == '+' || c == '-' || c == '.' || c == '_'; }

// Only `a` is folded, so `b` must be given in lower case.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

// Returns the first position at or after `from` where `at` holds, or text.size(). An earlier
// result is reused while `from` lies between its start and its hit: a search from 5 that found 20
// also answers 12, but 3 or 21 searches again.
size_t cached_search(std::string_view text, size_t from, size_t& found, size_t& found_from, bool searched,
                     bool (*at)(std::string_view, size_t)) {
  if (!searched || from < found_from || found < from) {
    size_t i = from;
    while (i < text.size() && !at(text, i)) ++i;
    found = i;
    found_from = from;
  }
  return found;
}

bool space_at(std::string_view text, size_t i) { return is_space_class(static_cast<uint8_t>(text[i])); }
bool link_close_at(std::string_view text, size_t i) {
  return text[i] == ']' && i + 1 < text.size() && text[i + 1] == '(';
}

// Extends a candidate from `end` to the first space-class byte. With lenient
// rules a "](" on the way means the address is the text of a Markdown link.
std::optional<size_t> extend_candidate(std::string_view text, size_t start, size_t end, AutolinkScan& scan) {
  // Read before the flag is set, so that the first call fills both caches; their zero defaults
  // would otherwise pass for a hit at position 0.
  const bool searched = scan.searched;
  scan.searched = true;
  const size_t space = cached_search(text, end, scan.next_space, scan.next_space_from, searched, space_at);
  if (scan.lenient) {
    const size_t close =
        cached_search(text, start, scan.next_link_close, scan.next_link_close_from, searched, link_close_at);
    if (close + 1 < space) {
      scan.no_autolink_before = close;
      return std::nullopt;
    }
  }
  return space;
}

}  // namespace

// Walks to the first whitespace or punctuation that can't be part of a domain. The length is where
// the walk stopped, even for an invalid domain.
std::pair<bool, size_t> validate_domain(std::string_view text, bool allow_short) {
  size_t periods = 0;
  bool underscore_here = false;
  bool underscore_before = false;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '.') {
      ++periods;
      // Only the last two segments are remembered, so "a_b.c.d" passes while "a.b_c.d" fails.
      underscore_before = underscore_here;
      underscore_here = false;
      ++i;
      continue;
    }
    if (c == '_') {
      underscore_here = true;
      ++i;
      continue;
    }
    if (c == '\\' && i + 1 < text.size()) {
      i += 2;
      continue;
    }
    // A hyphen counts as punctuation, so it must be let through before the test below ends the
    // domain.
    if (c == '-') {
      ++i;
      continue;
    }
    size_t length = 1;
    const char32_t cp = decode_utf8(text, i, &length);
    if (is_unicode_whitespace(cp) || is_punctuation_or_symbol(cp)) break;
    i += length;
  }
  if (i == 0) return {false, 0};
  // Underscores ending the domain are trailing punctuation (often the closing
  // "_" of emphasis), not part of its last segment.
  if (underscore_here && text[i - 1] == '_') {
    // Looks at the last segment again without its trailing underscores: "a.b_" counts as "a.b" and
    // passes, "a.b_c_" still fails.
    size_t k = i;
    while (k > 0 && text[k - 1] == '_') --k;
    underscore_here = false;
    for (size_t j = k; j > 0 && text[j - 1] != '.'; --j)
      if (text[j - 1] == '_') underscore_here = true;
  }
  // Beyond 10 periods the underscore rule no longer applies.
  if ((underscore_here || underscore_before) && periods <= 10) return {false, i};
  return {allow_short || periods >= 1, i};
}

size_t trim_autolink_end(std::string_view text, size_t length, bool lenient) {
  const size_t angle = text.substr(0, length).find('<');
  if (angle != std::string_view::npos) length = angle;
  if (length == 0) return 0;
  size_t open_paren = 0, close_paren = 0, open_square = 0, close_square = 0, open_curly = 0, close_curly = 0;
  for (size_t i = 0; i < length; ++i) {
    switch (text[i]) {
      case '(':
        ++open_paren;
        break;
      case ')':
        ++close_paren;
        break;
      case '[':
        ++open_square;
        break;
      case ']':
        ++close_square;
        break;
      case '{':
        ++open_curly;
        break;
      case '}':
        ++close_curly;
        break;
      default:
        break;
    }
  }
  while (length > 0) {
    const char c = text[length - 1];
    if (is_trailing_punctuation(c)) {
      --length;
      continue;
    }
    if (c == ';') {
      --length;
      size_t k = length;
      while (k > 0 && is_alpha(text[k - 1])) --k;
      // An entity-like ending goes as a whole: "x&amp;" shrinks to "x". Only letters are accepted
      // between "&" and ";", so "&#39;" loses just its ";".
      if (k < length && k > 0 && text[k - 1] == '&') length = k - 1;
      continue;
    }
    // U+2069, which closes a directional isolate, takes three bytes in UTF-8.
    if (length >= 3 && text.substr(length - 3, 3) == "\u2069") {
      length -= 3;
      continue;
    }
    if (c == ')') {
      if (close_paren > open_paren) {
        --close_paren;
        --length;
        continue;
      }
      break;
    }
    if (lenient && c == ']') {
      if (close_square > open_square) {
        --close_square;
        --length;
        continue;
      }
      break;
    }
    if (lenient && c == '}') {
      if (close_curly > open_curly) {
        --close_curly;
        --length;
        continue;
      }
      break;
    }
    break;
  }
  return length;
}

std::optional<AutolinkMatch> match_www_autolink(std::string_view text, size_t pos, AutolinkScan& scan) {
  if (pos < scan.no_autolink_before) return std::nullopt;
  if (pos > 0 && !may_precede_www(text[pos - 1])) return std::nullopt;
  if (text.substr(pos, 4) != "www.") return std::nullopt;
  const auto [valid, domain_length] = validate_domain(text.substr(pos + 4), scan.lenient);
  if (!valid) return std::nullopt;
  auto end = extend_candidate(text, pos, pos + 4 + domain_length, scan);
  if (!end) return std::nullopt;
  const size_t length = trim_autolink_end(text.substr(pos), *end - pos, scan.lenient);
  if (length <= 4) return std::nullopt;
  AutolinkMatch match;
  match.start = pos;
  match.end = pos + length;
  match.url = "http://";
  match.url.append(text.substr(pos, length));
  return match;
}

// Works backwards from the colon to find the scheme, then forwards over the host. Strict rules
// accept http, https and ftp in any case; lenient rules take any run of ASCII letters.
std::optional<AutolinkMatch> match_url_autolink(std::string_view text, size_t colon, size_t scheme_floor,
                                                AutolinkScan& scan) {
  if (colon < scan.no_autolink_before) return std::nullopt;
  if (text.size() - colon < 4 || text.substr(colon, 3) != "://") return std::nullopt;
  // The floor keeps the scheme from reaching into text before it. The run of letters is taken
  // whole, so "xhttp" is not read as "http".
  size_t start = colon;
  while (start > scheme_floor && is_alpha(text[start - 1])) --start;
  if (start == colon) return std::nullopt;
  const std::string_view scheme = text.substr(start, colon - start);
  const size_t host = colon + 3;
  if (!scan.lenient) {
    if (!equals_ignoring_case(scheme, "http") && !equals_ignoring_case(scheme, "https") &&
        !equals_ignoring_case(scheme, "ftp"))
      return std::nullopt;
    // validate_domain would let a host begin with "-", "_" or "."; strict rules refuse that here.
    size_t length = 1;
    const char32_t first = decode_utf8(text, host, &length);
    if (is_unicode_whitespace(first) || is_punctuation_or_symbol(first)) return std::nullopt;
  }
  const auto [valid, domain_length] = validate_domain(text.substr(host), true);
  if (!valid) return std::nullopt;
  auto end = extend_candidate(text, start, host + domain_length, scan);
  if (!end) return std::nullopt;
  const size_t length = trim_autolink_end(text.substr(start), *end - start, scan.lenient);
  if (length <= colon + 3 - start) return std::nullopt;
  AutolinkMatch match;
  match.start = start;
  match.end = start + length;
  match.url = std::string(text.substr(start, length));
  return match;
}

// Tries each "@" in turn, growing the local part to the left, never past `from`, and the domain to
// the right.
std::optional<AutolinkMatch> find_email_autolink(std::string_view text, size_t from, bool lenient) {
  size_t search = from;
  while (search < text.size()) {
    const size_t at = text.find('@', search);
    if (at == std::string_view::npos) return std::nullopt;
    // Advanced before any check, so each `continue` below moves on to the next "@".
    search = at + 1;

    size_t local = at;
    while (local > from && is_local_part_byte(text[local - 1])) --local;
    if (local == at) continue;
    size_t start = local;
    bool protocol = false;
    bool xmpp = false;
    if (local > from && text[local - 1] == ':') {
      const std::string_view before = text.substr(from, local - 1 - from);
      if (before.size() >= 6 && before.substr(before.size() - 6) == "mailto") {
        start = local - 1 - 6;
        protocol = true;
      } else if (before.size() >= 4 && before.substr(before.size() - 4) == "xmpp") {
        start = local - 1 - 4;
        protocol = true;
        xmpp = true;
      }
    }

    size_t end = at + 1;
    bool failed = false;
    size_t periods = 0;
    while (end < text.size()) {
      const char c = text[end];
      if (is_alnum(c) || c == '-' || c == '_' || (xmpp && c == '/')) {
        ++end;
        continue;
      }
      // A period counts only before a letter or digit, which keeps the one ending a sentence out
      // of the domain.
      if (c == '.' && end + 1 < text.size() && is_alnum(text[end + 1])) {
        ++periods;
        ++end;
        continue;
      }
      if (c == '@') failed = true;
      break;
    }
    if (failed) continue;
    const size_t domain_length = end - at - 1;
    if (domain_length < 2 || periods == 0) continue;
    const char last = text[end - 1];
    if (!is_alpha(last) && last != '.') continue;

    const size_t length = trim_autolink_end(text.substr(start), end - start, lenient);
    // Trimming must leave at least one byte after the "@".
    if (length <= at - start + 1) continue;
    AutolinkMatch match;
    match.start = start;
    match.end = start + length;
    if (!protocol) match.url = "mailto:";
    match.url.append(text.substr(start, length));
    return match;
  }
  return std::nullopt;
}

}  // namespace mdp::detail
