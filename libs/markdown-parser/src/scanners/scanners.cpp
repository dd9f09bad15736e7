/*
 * Matches link destinations and titles, raw HTML tags, autolinks and HTML block starts and ends by
 * walking a string view byte by byte. Lengths count from the first byte of the view, so a caller
 * must cut it exactly where the scan expects to begin. The tag scans share the helpers at the top,
 * and the block start scan reuses those tag scans for type 7. No state is kept between calls. A
 * returned destination is a view into the input, which must outlive it.
 */
#include "scanners/scanners.h"

#include <array>
#include <cstdint>

#include "strings/strings.h"

namespace mdp::detail {

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_letter(c) || is_digit(c); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `text` is lowered, so `prefix` must already be lower case or its capitals can never match.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (lower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// Spaces and tabs with at most one line ending among them.
size_t skip_tag_whitespace(std::string_view text, size_t i) {
  bool line_end_seen = false;
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if ((c == '\n' || c == '\r') && !line_end_seen) {
      // A second line ending is left in place, so the caller then meets it as an unexpected
      // character and refuses the tag.
      line_end_seen = true;
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    } else {
      break;
    }
  }
  return i;
}

size_t scan_tag_name(std::string_view text, size_t i) {
  if (i >= text.size() || !is_letter(text[i])) return 0;
  size_t start = i;
  ++i;
  while (i < text.size() && (is_alnum(text[i]) || text[i] == '-')) ++i;
  return i - start;
}

bool is_attribute_name_start(char c) { return is_letter(c) || c == '_' || c == ':'; }
bool is_attribute_name_char(char c) { return is_alnum(c) || c == '_' || c == '.' || c == ':' || c == '-'; }

// The attribute value after "=" and optional whitespace; its end, or npos.
size_t scan_attribute_value(std::string_view text, size_t i) {
  if (i >= text.size()) return std::string_view::npos;
  char c = text[i];
  // A quoted value may hold anything but its own quote, line endings and ">" included. The result
  // is one past the closing quote.
  if (c == '"' || c == '\'') {
    size_t close = text.find(c, i + 1);
    return close == std::string_view::npos ? close : close + 1;
  }
  size_t start = i;
  while (i < text.size()) {
    char d = text[i];
    if (d == ' ' || d == '\t' || d == '\n' || d == '\r' || d == '"' || d == '\'' || d == '=' || d == '<' ||
        d == '>' || d == '`') {
      break;
    }
    ++i;
  }
  return i > start ? i : std::string_view::npos;
}

bool is_line_end_or_end(std::string_view line, size_t i) {
  return i >= line.size() || line[i] == '\n' || line[i] == '\r';
}

constexpr std::string_view kBlockTagNames[] = {
    "address",  "article",    "aside",  "base",    "basefont", "blockquote", "body",     "caption",  "center",
    "col",      "colgroup",   "dd",     "details", "dialog",   "dir",        "div",      "dl",       "dt",
    "fieldset", "figcaption", "figure", "footer",  "form",     "frame",      "frameset", "h1",       "h2",
    "h3",       "h4",         "h5",     "h6",      "head",     "header",     "hr",       "html",     "iframe",
    "legend",   "li",         "link",   "main",    "menu",     "menuitem",   "nav",      "noframes", "ol",
    "optgroup", "option",     "p",      "param",   "search",   "section",    "summary",  "table",    "tbody",
    "td",       "tfoot",      "th",     "thead",   "title",    "tr",         "track",    "ul"};

bool is_block_tag_name(std::string_view name) {
  // The upper bound keeps the copy inside the 10-byte buffer. A longer name added to the table
  // needs both numbers raised, or it is refused here before any comparison.
  if (name.empty() || name.size() > 10) return false;
  char buffer[10];
  for (size_t i = 0; i < name.size(); ++i) buffer[i] = lower(name[i]);
  std::string_view lowered(buffer, name.size());
  for (std::string_view candidate : kBlockTagNames) {
    if (candidate == lowered) return true;
  }
  return false;
}

// `needle` must be lower case and begin with "<", since only positions holding "<" are compared.
bool contains_nocase(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return false;
  for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
    if (text[i] == '<' && starts_with_nocase(text.substr(i), needle)) return true;
  }
  return false;
}

}  // namespace

// A leading "<" selects the bracketed form, and a failure there is final: the plain form is not
// tried. Otherwise the destination ends before whitespace, a control byte or an unmatched ")",
// which stays unconsumed.
std::optional<LinkDestination> scan_link_destination(std::string_view text) {
  if (!text.empty() && text[0] == '<') {
    for (size_t i = 1; i < text.size(); ++i) {
      char c = text[i];
      if (c == '\\' && i + 1 < text.size()) {
        ++i;
        continue;
      }
      if (c == '>') return LinkDestination{text.substr(1, i - 1), i + 1, true};
      if (c == '<' || c == '\n' || c == '\r') return std::nullopt;
    }
    return std::nullopt;
  }
  // `level` counts open parentheses, so balanced pairs stay inside: "a(b)c)" stops at index 5 with
  // the destination "a(b)c".
  int level = 0;
  size_t i = 0;
  while (i < text.size()) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    // An escaped parenthesis is stepped over here, before the tests below could count it. The
    // backslash stays in the result.
    if (c == '\\' && i + 1 < text.size() && is_ascii_punctuation(static_cast<uint8_t>(text[i + 1]))) {
      i += 2;
      continue;
    }
    if (c == '(') {
      if (++level > 32) return std::nullopt;
    } else if (c == ')') {
      if (level == 0) return LinkDestination{text.substr(0, i), i, false};
      --level;
    } else if (is_space_class(c) || (c >= 1 && c < 32) || c == 127) {
      if (i == 0 || level != 0) return std::nullopt;
      return LinkDestination{text.substr(0, i), i, false};
    }
    ++i;
  }
  if (level != 0) return std::nullopt;
  return LinkDestination{text, i, false};
}

// The opening byte fixes the closing one. A title may run over line endings, but one still open
// when the text ends is refused. For `"a" b` the length is 3.
std::optional<size_t> scan_link_title(std::string_view text) {
  if (text.empty()) return std::nullopt;
  char open = text[0];
  char close;
  if (open == '"' || open == '\'') {
    close = open;
  } else if (open == '(') {
    close = ')';
  } else {
    return std::nullopt;
  }
  for (size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c == close) return i + 1;
    if (open == '(' && c == '(') return std::nullopt;
  }
  return std::nullopt;
}

std::optional<size_t> scan_html_comment(std::string_view text) {
  if (text.size() < 2 || text[0] != '-' || text[1] != '-') return std::nullopt;
  // "<!-->" and "<!--->" are complete (empty) comments.
  if (text.substr(2, 1) == ">") return size_t{3};
  if (text.substr(2, 2) == "->") return size_t{4};
  // The search starts after the opening hyphens, so they cannot be taken as part of the
  // terminator. For "--a-->" it hits index 3 and the length is 6.
  size_t end = text.find("-->", 2);
  if (end == std::string_view::npos) return std::nullopt;
  return end + 3;
}

std::optional<size_t> scan_html_processing_instruction(std::string_view text) {
  size_t end = text.find("?>");
  if (end == std::string_view::npos) return std::nullopt;
  return end + 2;
}

std::optional<size_t> scan_html_declaration(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] >= 'A' && text[i] <= 'Z') ++i;
  if (i == 0 || i >= text.size()) return std::nullopt;
  char c = text[i];
  if (!is_space_class(static_cast<uint8_t>(c)) && c != '\v' && c != '\f') return std::nullopt;
  // The first ">" ends the declaration, even inside quotes; "DOCTYPE html>" gives 13.
  size_t end = text.find('>', i + 1);
  if (end == std::string_view::npos) return std::nullopt;
  return end + 1;
}

std::optional<size_t> scan_html_cdata(std::string_view text) {
  if (text.size() < 7 || text[0] != '[' || !starts_with_nocase(text.substr(1), "cdata") || text[6] != '[') {
    return std::nullopt;
  }
  size_t end = text.find("]]>", 7);
  if (end == std::string_view::npos) return std::nullopt;
  return end + 3;
}

// Each turn of the loop takes one attribute, or ends the tag at ">" or "/>". For `<a href="x">`
// the first turn leaves `i` at 11, just after the value, and the second finds ">" there and
// answers 12.
std::optional<size_t> scan_open_tag(std::string_view text) {
  if (text.empty() || text[0] != '<') return std::nullopt;
  size_t name = scan_tag_name(text, 1);
  if (name == 0) return std::nullopt;
  size_t i = 1 + name;
  for (;;) {
    size_t after_space = skip_tag_whitespace(text, i);
    if (after_space >= text.size()) return std::nullopt;
    char c = text[after_space];
    if (c == '>') return after_space + 1;
    if (c == '/') {
      if (after_space + 1 < text.size() && text[after_space + 1] == '>') return after_space + 2;
      return std::nullopt;
    }
    // An attribute needs whitespace before it.
    if (after_space == i || !is_attribute_name_start(c)) return std::nullopt;
    i = after_space + 1;
    while (i < text.size() && is_attribute_name_char(text[i])) ++i;
    // When no "=" follows, `i` stays before this whitespace, because the next turn must see it as
    // the gap before the next attribute. Moving `i` forward here would make `<a b c>` fail.
    size_t before_eq = skip_tag_whitespace(text, i);
    if (before_eq < text.size() && text[before_eq] == '=') {
      size_t value_start = skip_tag_whitespace(text, before_eq + 1);
      size_t value_end = scan_attribute_value(text, value_start);
      if (value_end == std::string_view::npos) return std::nullopt;
      i = value_end;
    }
  }
}

std::optional<size_t> scan_closing_tag(std::string_view text) {
  if (text.size() < 2 || text[0] != '<' || text[1] != '/') return std::nullopt;
  size_t name = scan_tag_name(text, 2);
  if (name == 0) return std::nullopt;
  size_t i = skip_tag_whitespace(text, 2 + name);
  if (i < text.size() && text[i] == '>') return i + 1;
  return std::nullopt;
}

std::optional<size_t> scan_autolink_uri(std::string_view text) {
  if (text.empty() || !is_letter(text[0])) return std::nullopt;
  size_t i = 1;
  while (i < text.size() && (is_alnum(text[i]) || text[i] == '+' || text[i] == '.' || text[i] == '-')) ++i;
  if (i < 2 || i > 32 || i >= text.size() || text[i] != ':') return std::nullopt;
  ++i;
  while (i < text.size()) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == '>') return i + 1;
    if (c <= 0x20 || c == 0x7F || c == '<') return std::nullopt;
    ++i;
  }
  return std::nullopt;
}

std::optional<size_t> scan_autolink_email(std::string_view text) {
  static constexpr std::string_view kLocalPunctuation = ".!#$%&'*+/=?^_`{|}~-";
  size_t i = 0;
  while (i < text.size() && (is_alnum(text[i]) || kLocalPunctuation.find(text[i]) != std::string_view::npos))
    ++i;
  if (i == 0 || i >= text.size() || text[i] != '@') return std::nullopt;
  ++i;
  for (;;) {
    // One label: alphanumeric at both ends, hyphens inside, at most 63 bytes.
    size_t start = i;
    if (i >= text.size() || !is_alnum(text[i])) return std::nullopt;
    while (i < text.size() && (is_alnum(text[i]) || text[i] == '-')) ++i;
    // The first byte of the label is known to be alphanumeric by now, so only its length and last
    // byte still need a test.
    if (i - start > 63 || text[i - 1] == '-') return std::nullopt;
    if (i >= text.size()) return std::nullopt;
    if (text[i] == '>') return i + 1;
    if (text[i] != '.') return std::nullopt;
    ++i;
  }
}

// Tests run in order and the first match wins. Types 1 to 6 look only at the opening bytes, while
// type 7 needs one complete tag with nothing but spaces or tabs after it.
std::optional<int> scan_html_block_start(std::string_view line, bool allow_type7) {
  if (line.size() < 2 || line[0] != '<') return std::nullopt;
  std::string_view rest = line.substr(1);
  // Type 1.
  for (std::string_view tag : {std::string_view("pre"), std::string_view("script"), std::string_view("style"),
                               std::string_view("textarea")}) {
    if (starts_with_nocase(rest, tag)) {
      size_t after = 1 + tag.size();
      // The name must end here, otherwise "<prefix>" would count as "pre".
      if (is_line_end_or_end(line, after) || line[after] == ' ' || line[after] == '\t' ||
          line[after] == '>') {
        return 1;
      }
    }
  }
  if (rest.starts_with("!--")) return 2;
  if (rest[0] == '?') return 3;
  if (rest[0] == '!' && rest.size() > 1 && is_letter(rest[1])) return 4;
  if (rest.starts_with("![CDATA[")) return 5;
  // Type 6.
  size_t name_start = rest[0] == '/' ? 2 : 1;
  size_t name_length = scan_tag_name(line, name_start);
  if (name_length > 0 && is_block_tag_name(line.substr(name_start, name_length))) {
    size_t after = name_start + name_length;
    if (is_line_end_or_end(line, after) || line[after] == ' ' || line[after] == '\t' || line[after] == '>' ||
        line.substr(after, 2) == "/>") {
      return 6;
    }
  }
  if (!allow_type7) return std::nullopt;
  std::optional<size_t> tag;
  if (rest[0] == '/') {
    tag = scan_closing_tag(line);
  } else {
    // The four raw text names are kept out of type 7. "<pre/>" gets this far, as "/" does not end
    // a type 1 name, and it would otherwise pass as a complete open tag.
    std::string_view name = line.substr(1, scan_tag_name(line, 1));
    bool raw_text = false;
    for (std::string_view excluded : {std::string_view("pre"), std::string_view("script"),
                                      std::string_view("style"), std::string_view("textarea")}) {
      if (name.size() == excluded.size() && starts_with_nocase(name, excluded)) raw_text = true;
    }
    if (!raw_text) tag = scan_open_tag(line);
  }
  if (!tag) return std::nullopt;
  // The rest of the line decides: "<b>" alone gives 7, "<b>x" gives nothing.
  size_t i = *tag;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (is_line_end_or_end(line, i)) return 7;
  return std::nullopt;
}

bool scan_html_block_end(int block_type, std::string_view line) {
  switch (block_type) {
    case 1:
      // Any of the four closing tags ends the block, whichever name opened it.
      return contains_nocase(line, "</pre>") || contains_nocase(line, "</script>") ||
             contains_nocase(line, "</style>") || contains_nocase(line, "</textarea>");
    case 2:
      return line.find("-->") != std::string_view::npos;
    case 3:
      return line.find("?>") != std::string_view::npos;
    case 4:
      return line.find('>') != std::string_view::npos;
    case 5:
      return line.find("]]>") != std::string_view::npos;
    // Types 6 and 7 have no closing text, so no line content ends them here.
    default:
      return false;
  }
}

}  // namespace mdp::detail
