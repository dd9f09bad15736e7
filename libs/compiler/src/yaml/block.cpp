/*
 * Turns YAML text into a ConfigValue, following indentation where the text is in block style.
 * parse_yaml_document first tries text that opens with a bracket or brace as a single flow value,
 * and otherwise hands the split lines to a BlockReader. The reader shares one cursor, cur_, among
 * its methods: node looks at the next unread line and picks sequence, mapping or value_text, and
 * the first two call node again for nested content. On success the cursor rests on the first line
 * that was not used, so the caller goes on from there. Quoted and bracketed values and mapping
 * keys go through parse_flow_node, plain text through resolve_plain_scalar.
 */
#include <optional>
#include <vector>

#include "util/unicode.h"
#include "yaml/yaml.h"

namespace orvane::yaml {
namespace {

using util::ConfigValue;
using Result = std::expected<ConfigValue, YamlError>;

// The false is the end_of_input flag: more lines would not cure an error raised here.
std::unexpected<YamlError> fail(std::string msg) { return std::unexpected(YamlError{std::move(msg), false}); }

// Applied between nodes. block_scalar does not consult it, so a line such as `# x` inside a `|`
// block stays text.
bool is_skippable(std::string_view line) {
  const std::string_view t = util::js_trim(line);
  return t.empty() || t[0] == '#' || t == "---";
}

// Counts spaces only and stops at a tab, so callers check the byte after the indent and reject a
// tab there.
std::size_t blank_indent(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  return i;
}

// Cuts a trailing comment, honouring quoted stretches.
std::string_view comment_cut(std::string_view s) {
  enum { out, dq, sq } state = out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    // A '#' starts a comment only outside quotes and at the start or after a blank: `a#b` stays
    // whole, `a # b` becomes `a ` and callers trim it. An unclosed quote keeps the rest of the
    // text, which lets flow_value carry a quoted value over to the next lines.
    if (state == out) {
      if (c == '"')
        state = dq;
      else if (c == '\'')
        state = sq;
      else if (c == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t'))
        return s.substr(0, i);
    } else if (state == dq) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        state = out;
    } else if (c == '\'') {
      // A doubled quote closes the stretch here and the next byte reopens it, so '' needs no case
      // of its own.
      state = out;
    }
  }
  return s;
}

// The dash must stand alone or have a space after it, so `-5` and `---` are not items.
bool is_sequence_text(std::string_view c) {
  return c == "-" || (c.size() >= 2 && c[0] == '-' && c[1] == ' ');
}

bool is_break_or_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct EntrySplit {
  std::size_t key_end;
  std::size_t value_start;
};

// Finds the colon of a `key: value` text and returns offsets into c, or nothing when the text is
// no entry. key_end leaves out blanks before the colon and value_start skips those after it: `a :
// b` gives 1 and 4. Without a value, value_start equals c.size().
std::optional<EntrySplit> mapping_entry(std::string_view c) {
  if (c.empty()) return std::nullopt;
  std::size_t key_end;
  std::size_t colon;
  if (c[0] == '"' || c[0] == '\'') {
    std::size_t i = 1;
    if (c[0] == '"') {
      while (i < c.size() && c[i] != '"') i += c[i] == '\\' ? 2 : 1;
      // A backslash as the last byte moves i beyond the size, hence >= and not ==.
      if (i >= c.size()) return std::nullopt;
    } else {
      for (;;) {
        if (i >= c.size()) return std::nullopt;
        if (c[i] == '\'') {
          if (i + 1 < c.size() && c[i + 1] == '\'') {
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
    }
    key_end = i + 1;
    colon = key_end;
    while (colon < c.size() && is_break_or_blank(c[colon])) ++colon;
    if (colon >= c.size() || c[colon] != ':') return std::nullopt;
  } else {
    const util::Decoded first = util::decode_utf8(c, 0);
    if (first.len == c.size()) return std::nullopt;
    if (util::is_js_whitespace(first.cp)) return std::nullopt;
    static constexpr std::string_view kIndicators = "#:,[]{}&*!|>'\"%@`";
    if (kIndicators.find(c[0]) != std::string_view::npos) return std::nullopt;
    if (c[0] == '-' && c.size() > 1 &&
        (c[1] == '\t' || c[1] == '\n' || c[1] == '\r' || c[1] == ' ' || c[1] == '#' || c[1] == ':'))
      return std::nullopt;
    // The first hit decides: a '#' ahead of any colon means there is no entry.
    const std::size_t hit = c.find_first_of(":#", first.len);
    if (hit == std::string_view::npos || c[hit] == '#') return std::nullopt;
    colon = hit;
    key_end = hit;
    while (key_end > 0 && is_break_or_blank(c[key_end - 1])) --key_end;
  }
  if (colon + 1 < c.size() && !is_break_or_blank(c[colon + 1])) return std::nullopt;
  std::size_t value_start = colon + 1;
  while (value_start < c.size() && is_break_or_blank(c[value_start])) ++value_start;
  return EntrySplit{key_end, value_start};
}

// Owns its lines because sequence overwrites some of them; a view into a line must not be used
// after that line is replaced.
class BlockReader {
 public:
  explicit BlockReader(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  // min_indent is the least indent that still belongs to the value being read. A shallower line,
  // or the end, gives null and stays unread: with `-` followed by `- a` in the same column, the
  // first item is null. depth bounds the recursion through sequence and mapping; flow values start
  // their own count at 0.
  Result node(std::int64_t min_indent, int depth) {
    if (depth > kMaxDepth) return fail("YAML: nesting is too deep");
    skip_skippable();
    if (cur_ >= lines_.size()) return ConfigValue::make_null();
    const std::string& line = lines_[cur_];
    const std::size_t i = blank_indent(line);
    if (i < line.size() && line[i] == '\t') return fail("YAML: tabs are not allowed for indentation");
    if (static_cast<std::int64_t>(i) < min_indent) return ConfigValue::make_null();
    const std::string_view c = std::string_view(line).substr(i);
    if (is_sequence_text(c)) return sequence(i, depth);
    if (mapping_entry(c)) return mapping(i, depth);
    std::string v(util::js_trim(c));
    ++cur_;
    // Continuation lines need an indent greater than p, so passing i - 1 lets lines in the same
    // column i continue the scalar.
    return value_text(v, static_cast<std::int64_t>(i) - 1);
  }

  void skip_skippable() {
    while (cur_ < lines_.size() && is_skippable(lines_[cur_])) ++cur_;
  }
  bool at_end() const { return cur_ >= lines_.size(); }
  std::string_view current() const { return lines_[cur_]; }

 private:
  Result sequence(std::size_t s, int depth) {
    ConfigValue seq = ConfigValue::make_array();
    while (cur_ < lines_.size()) {
      skip_skippable();
      if (cur_ >= lines_.size()) break;
      // A copy, not a reference: c and item_text point into it while lines_[cur_] is replaced
      // below.
      const std::string line = lines_[cur_];
      const std::size_t ind = blank_indent(line);
      if (ind < line.size() && line[ind] == '\t') return fail("YAML: tabs are not allowed for indentation");
      if (ind != s) break;
      const std::string_view c = std::string_view(line).substr(ind);
      std::string_view item_text;
      if (c == "-") {
        item_text = {};
      } else if (c.size() >= 2 && c[0] == '-' && c[1] == ' ') {
        item_text = c.substr(1);
      } else {
        // A line in the same column without a dash ends the list unread. That is how `next: 1`
        // gets back to the outer mapping when the list's dashes stand in the column of its key.
        break;
      }
      const std::string v(util::js_trim(comment_cut(item_text)));
      Result item;
      if (v.empty()) {
        ++cur_;
        item = node(static_cast<std::int64_t>(s) + 1, depth + 1);
      } else if (mapping_entry(v)) {
        // The dash is replaced by spaces so that the entry reads as a mapping of its own. For `-
        // a: 1` with s = 0, one blank follows the dash, k = 0 + 1 + 1 = 2 and the line becomes `
        // a: 1`; a following `  b: 2` then joins the same mapping. The cursor does not move, as
        // node has to read the rewritten line.
        const std::size_t k = s + 1 + static_cast<std::size_t>(util::count_leading_js_whitespace(item_text));
        lines_[cur_] = std::string(k, ' ') + std::string(util::js_trim_start(item_text));
        item = node(static_cast<std::int64_t>(k), depth + 1);
      } else {
        ++cur_;
        item = value_text(v, static_cast<std::int64_t>(s));
      }
      if (!item) return item;
      seq.array.push_back(std::move(*item));
    }
    return seq;
  }

  Result mapping(std::size_t n, int depth) {
    util::ObjectBuilder map;
    while (cur_ < lines_.size()) {
      skip_skippable();
      if (cur_ >= lines_.size()) break;
      const std::string line = lines_[cur_];
      const std::size_t ind = blank_indent(line);
      if (ind < line.size() && line[ind] == '\t') return fail("YAML: tabs are not allowed for indentation");
      // A shallower line belongs to an outer node and is left for it. A deeper one is an error,
      // because the value before it has already taken the lines it could: after `a: "x"`, an
      // indented `b: 1` has no place.
      if (ind < n) break;
      if (ind > n) return fail("YAML: bad indentation of a mapping entry");
      const std::string_view c = std::string_view(line).substr(ind);
      const auto split = mapping_entry(c);
      if (!split) return fail("YAML: can not read a block mapping entry");
      // Keys go through the scalar rules too and are then turned back into text, so a key 0x10 is
      // read as the number 16 first, while a quoted "0x10" stays as written.
      auto key = parse_flow_node(c.substr(0, split->key_end), 0, Terminators::none, 0);
      if (!key) return std::unexpected(key.error());
      std::string key_text = util::value_js_string(key->value);
      ++cur_;
      const std::string v(util::js_trim(comment_cut(c.substr(split->value_start))));
      Result value;
      if (v.empty()) {
        skip_skippable();
        value = ConfigValue::make_null();
        if (cur_ < lines_.size()) {
          const std::string& next = lines_[cur_];
          const std::size_t j = blank_indent(next);
          if (j < next.size() && next[j] == '\t') return fail("YAML: tabs are not allowed for indentation");
          const bool seq_line = is_sequence_text(std::string_view(next).substr(j));
          // Both minimums are met when j > n, so node reads the line. The next branch accepts a
          // list whose dashes stand in the key's own column; any other line at or left of that
          // column leaves the value null.
          if (j > n) {
            value = node(static_cast<std::int64_t>(seq_line ? n : n + 1), depth + 1);
          } else if (j == n && seq_line) {
            value = node(static_cast<std::int64_t>(n), depth + 1);
          }
        }
      } else {
        value = value_text(v, static_cast<std::int64_t>(n));
      }
      if (!value) return value;
      map.set(std::move(key_text), std::move(*value));
    }
    return map.finish();
  }

  // v is the rest of a line the cursor has already passed, and p is the indent of the parent:
  // further lines belong to the value only when indented deeper than p. A `|` or `>` that heads no
  // block scalar, as in `|x`, falls through to plain_value.
  Result value_text(const std::string& v, std::int64_t p) {
    if (!v.empty() && (v[0] == '|' || v[0] == '>')) {
      if (auto r = block_scalar(v, p)) return std::move(*r);
    }
    if (!v.empty() && (v[0] == '[' || v[0] == '{' || v[0] == '"' || v[0] == '\'')) return flow_value(v);
    return plain_value(v, p);
  }

  // Returns nothing when v is not a block scalar header.
  std::optional<ConfigValue> block_scalar(const std::string& v, std::int64_t p) {
    const bool literal = v[0] == '|';
    std::size_t h = 1;
    while (h < v.size() &&
           (v[h] == '+' || v[h] == '-' || util::is_ascii_digit(static_cast<unsigned char>(v[h]))))
      ++h;
    const std::string_view header = std::string_view(v).substr(1, h - 1);
    const std::string_view rest = util::js_trim_start(std::string_view(v).substr(h));
    // node passes its text with the comment still on, so the header may be followed by one. Other
    // text means this is not a header, and the cursor has not moved yet.
    if (!rest.empty()) {
      if (rest[0] != '#') return std::nullopt;
      if (rest.find_first_of("\r\n") != std::string_view::npos ||
          rest.find("\u2028") != std::string_view::npos || rest.find("\u2029") != std::string_view::npos)
        return std::nullopt;
    }
    enum { clip, keep, strip } chomp = clip;
    if (header.find('-') != std::string_view::npos)
      chomp = strip;
    else if (header.find('+') != std::string_view::npos)
      chomp = keep;
    std::optional<std::int64_t> indent;
    for (char c : header) {
      if (c >= '1' && c <= '9') {
        // An explicit digit counts from the parent: with p = 0, `|2` sets the indent to 2 and
        // deeper spaces stay in the text. Without a digit the first non-blank line sets it.
        indent = p + (c - '0');
        break;
      }
    }
    std::vector<std::string> taken;
    while (cur_ < lines_.size()) {
      const std::string& line = lines_[cur_];
      // Blank lines are taken whatever their width, so they cannot end the block or set its
      // indent.
      if (util::js_trim(line).empty()) {
        taken.emplace_back();
        ++cur_;
        continue;
      }
      const auto w = static_cast<std::int64_t>(
          std::min<std::uint64_t>(util::count_leading_js_whitespace(line), INT64_MAX));
      if (!indent) {
        if (w <= p) break;
        indent = w;
      } else if (w < *indent) {
        break;
      }
      // Drop the first `indent` characters.
      std::size_t pos = 0;
      // The indent was counted in characters, and white space can take several bytes, so the cut
      // steps by character.
      for (std::int64_t k = 0; k < *indent && pos < line.size(); ++k) pos += util::decode_utf8(line, pos).len;
      taken.push_back(line.substr(pos));
      ++cur_;
    }
    std::size_t trailing = 0;
    while (!taken.empty() && taken.back().empty()) {
      taken.pop_back();
      ++trailing;
    }
    std::string out;
    if (literal) {
      for (std::size_t i = 0; i < taken.size(); ++i) {
        if (i > 0) out.push_back('\n');
        out += taken[i];
      }
    } else {
      for (std::size_t i = 0; i < taken.size(); ++i) {
        if (i > 0) {
          const std::string& prev = taken[i - 1];
          const std::string& next = taken[i];
          const auto starts_blank = [](const std::string& s) {
            return !s.empty() && (s[0] == ' ' || s[0] == '\t');
          };
          // A blank line adds its feed when it is `next`, and nothing more when it is `prev`. So
          // `a`, blank, `b` gives "a\nb", while `a`, `b` gives "a b". Lines that start with a
          // blank keep their breaks.
          if (next.empty())
            out.push_back('\n');
          else if (prev.empty()) {
          } else if (starts_blank(prev) || starts_blank(next))
            out.push_back('\n');
          else
            out.push_back(' ');
        }
        out += taken[i];
      }
    }
    if (taken.empty()) {
      if (chomp == keep) out.assign(trailing, '\n');
    } else if (chomp == keep) {
      // The extra one is the break of the last text line: `a` and one blank line under `|+` give
      // "a\n\n". When there is no text, only the blank lines count.
      out.append(trailing + 1, '\n');
    } else if (chomp == clip) {
      out.push_back('\n');
    }
    return ConfigValue::make_string(std::move(out));
  }

  // Parses v and, as long as the parser reports the end of input, adds 1, 2, 4 and so on further
  // lines and parses again from the start. Doubling keeps the number of attempts logarithmic in
  // the number of lines.
  Result flow_value(const std::string& v) {
    std::string text = v;
    std::size_t appended = 0;
    std::size_t batch = 1;
    std::expected<FlowResult, YamlError> r;
    for (;;) {
      r = parse_flow_node(text, 0, Terminators::none, 0);
      if (r) break;
      if (!r.error().end_of_input) return std::unexpected(r.error());
      if (cur_ + appended >= lines_.size()) return std::unexpected(r.error());
      const std::size_t take = std::min(batch, lines_.size() - cur_ - appended);
      for (std::size_t k = 0; k < take; ++k) {
        text.push_back('\n');
        text += lines_[cur_ + appended + k];
      }
      appended += take;
      batch *= 2;
    }
    const std::size_t end = r->end;
    std::size_t feeds = 0;
    // The text may hold more lines than the value used, so the cursor moves by the breaks before
    // its end. For `[1,` and the lines `2,`, `3]`, `b: 4`, the second batch takes the last two,
    // yet only 2 breaks lie before the end and `b: 4` stays unread.
    for (std::size_t i = 0; i < end && i < text.size(); ++i) feeds += text[i] == '\n';
    cur_ += feeds;
    std::size_t line_end = text.find('\n', end);
    if (line_end == std::string::npos) line_end = text.size();
    const std::string_view remainder = std::string_view(text).substr(end, line_end - std::min(end, line_end));
    if (!util::js_trim(comment_cut(remainder)).empty()) return fail("YAML: unexpected content after a value");
    return std::move(r->value);
  }

  Result plain_value(const std::string& v, std::int64_t p) {
    std::string text(util::js_trim(comment_cut(v)));
    while (cur_ < lines_.size()) {
      if (util::js_trim(lines_[cur_]).empty()) {
        std::size_t k = cur_;
        while (k < lines_.size() && util::js_trim(lines_[k]).empty()) ++k;
        // Blank lines count only if deeper text follows, and each gives one line feed; otherwise
        // they stay unread. No space is added after such a feed, so `a`, blank, `b` joins to
        // "a\nb".
        if (k < lines_.size() &&
            static_cast<std::int64_t>(util::count_leading_js_whitespace(lines_[k])) > p) {
          text.append(k - cur_, '\n');
          cur_ = k;
          continue;
        }
        break;
      }
      if (static_cast<std::int64_t>(util::count_leading_js_whitespace(lines_[cur_])) <= p) break;
      const std::string_view piece = util::js_trim(comment_cut(lines_[cur_]));
      ++cur_;
      if (text.empty() || text.back() != '\n') text.push_back(' ');
      text.append(piece);
    }
    return resolve_plain_scalar(text);
  }

  std::vector<std::string> lines_;
  std::size_t cur_ = 0;
};

// CRLF and a lone CR each count as one break. The result has at least one line, and text that ends
// in a break has an empty last line.
std::vector<std::string> split_lines(std::string_view text) {
  std::string norm;
  norm.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      norm.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      norm.push_back(text[i]);
    }
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = norm.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back(norm.substr(start));
      break;
    }
    lines.push_back(norm.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

// After a document-level flow node: blanks, breaks and comments only.
bool only_trivia(std::string_view t, std::size_t pos) {
  while (pos < t.size()) {
    const char c = t[pos];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++pos;
    } else if (c == '#' && (pos == 0 || util::is_js_whitespace(util::decode_utf8_before(t, pos).cp))) {
      const std::size_t nl = t.find('\n', pos);
      if (nl == std::string_view::npos) return true;
      pos = nl;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::expected<ConfigValue, std::string> parse_yaml_document(std::string_view text) {
  const std::string_view t = util::js_trim(text);
  if (!t.empty() && (t[0] == '[' || t[0] == '{')) {
    auto r = parse_flow_node(t, 0, Terminators::none, 0);
    if (!r) return std::unexpected(r.error().message);
    if (only_trivia(t, r->end)) return std::move(r->value);
  }
  // Takes the untrimmed text: trimming would move the first line to column 0 and leave its
  // siblings indented.
  BlockReader reader(split_lines(text));
  auto node = reader.node(0, 0);
  if (!node) return std::unexpected(node.error().message);
  reader.skip_skippable();
  // Whatever follows a `...` line is not read.
  if (reader.at_end() || util::js_trim(reader.current()) == "...") return std::move(*node);
  return std::unexpected(std::string("YAML: end of the stream or a document separator is expected"));
}

}  // namespace orvane::yaml
