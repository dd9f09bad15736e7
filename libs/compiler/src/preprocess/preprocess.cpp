/*
 * Turns raw diagram text into a body and a merged configuration. preprocess_diagram_source runs
 * the steps in a fixed order: line ends, tag quotes, front matter, "%%{" directives, comment
 * lines. Each step works on the text the one before it left. Front matter settings are merged
 * first and directives after them in text order, so for the same key the later one wins.
 * strip_color_semicolons stands outside that sequence and works on whatever text it is given.
 */
#include "preprocess/preprocess.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "preprocess/json_reader.h"
#include "util/unicode.h"
#include "yaml/yaml.h"

namespace orvane::preprocess {
namespace {

using util::ConfigValue;

bool contains(std::string_view s, std::string_view needle) {
  return s.find(needle) != std::string_view::npos;
}

// A carriage return becomes a line feed and swallows one that follows it, so "a\r\nb\rc" gives
// "a\nb\nc".
std::string normalize_line_ends(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// <name ... attr="value" ...> becomes <name ... attr='value' ...>.
std::string rewrite_tag_quotes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t lt = s.find('<', i);
    if (lt == std::string_view::npos) break;
    std::size_t n = lt + 1;
    while (n < s.size() && util::is_word_byte(static_cast<unsigned char>(s[n]))) ++n;
    const std::size_t gt = n > lt + 1 ? s.find('>', n) : std::string_view::npos;
    // No ">" after this name: no later tag can close either.
    if (n > lt + 1 && gt == std::string_view::npos) break;
    // Reached when no word character follows "<", as in "</b>" or "a<-b": copy through the "<" and
    // go on behind it.
    if (gt == std::string_view::npos) {
      out.append(s.substr(i, lt + 1 - i));
      i = lt + 1;
      continue;
    }
    out.append(s.substr(i, n - i));
    for (std::size_t k = n; k < gt; ++k) {
      if (s[k] == '=' && k + 1 < gt && s[k + 1] == '"') {
        const std::size_t close = s.find('"', k + 2);
        // Both quotes must lie before the first ">" after the name; otherwise the bytes are copied
        // as they are. Setting k to the closing quote lets the loop's increment step over it.
        if (close != std::string_view::npos && close < gt) {
          out.push_back('=');
          out.push_back('\'');
          out.append(s.substr(k + 2, close - k - 2));
          out.push_back('\'');
          k = close;
          continue;
        }
      }
      out.push_back(s[k]);
    }
    out.push_back('>');
    i = gt + 1;
  }
  // Both breaks above leave i at the first byte not yet copied, so the tail is added here once.
  out.append(s.substr(std::min(i, s.size())));
  return out;
}

// A run of ECMAScript white space starting at pos; reports its end and the
// position after its last line feed (npos when it holds none).
struct WsRun {
  std::size_t end;
  std::size_t after_last_lf;
};
// Both offsets are needed: for "\n\n  x" the run ends at 4 but after_last_lf is 2, which lets a
// cut keep the indentation of the next line.
WsRun ws_run(std::string_view s, std::size_t pos) {
  WsRun r{pos, std::string_view::npos};
  while (r.end < s.size()) {
    const util::Decoded d = util::decode_utf8(s, r.end);
    if (!util::is_js_whitespace(d.cp)) break;
    r.end += d.len;
    if (d.cp == '\n') r.after_last_lf = r.end;
  }
  return r;
}

struct FrontMatter {
  std::string content;
  // Offset in the searched text, past the closing fence and the blank lines behind it, but before
  // the indentation of the first body line.
  std::size_t body_start;
};

// Matches only at the very start of the text; a blank line before the fence rules it out. In
// "---\ntitle: A\n---\nbody" the closing fence is found at 12, the content is bytes 4 to 11 and
// body_start is 17.
std::optional<FrontMatter> find_front_matter(std::string_view s) {
  // Opening fence: indentation W (white space without line breaks), "---",
  // white space holding a line feed.
  std::size_t w_end = 0;
  while (w_end < s.size()) {
    const util::Decoded d = util::decode_utf8(s, w_end);
    if (!util::is_js_whitespace(d.cp) || d.cp == '\n' || d.cp == '\r') break;
    w_end += d.len;
  }
  const std::string_view indent = s.substr(0, w_end);
  if (s.substr(w_end, 3) != "---") return std::nullopt;
  const WsRun open = ws_run(s, w_end + 3);
  if (open.after_last_lf == std::string_view::npos) return std::nullopt;
  // Closing fence: "\n" W "---" white space holding a line feed. The content
  // starts after the last line feed of the opening run that comes before the
  // closing fence.
  const std::string fence = "\n" + std::string(indent) + "---";
  std::size_t search = w_end + 3;
  while (true) {
    const std::size_t f = s.find(fence, search);
    if (f == std::string_view::npos) return std::nullopt;
    search = f + 1;
    const WsRun close = ws_run(s, f + fence.size());
    // Something like "\n----" or "\n--- x" is no closing fence, nor is one at the end of the text
    // without a line feed; the search resumes one byte further on.
    if (close.after_last_lf == std::string_view::npos) continue;
    // Content start: after the last line feed of the opening run that comes
    // before this fence; without one the fence cannot close.
    std::size_t content_start = std::string_view::npos;
    // The bound k < f matters when blank lines lead up to the fence. In "---\n\n---\n" the opening
    // run ends at 5 but the fence starts at 4; without the bound, content_start would be 5 and the
    // length below would wrap around.
    for (std::size_t k = w_end + 3; k < open.end && k < f; ++k)
      if (s[k] == '\n') content_start = k + 1;
    if (content_start == std::string_view::npos) continue;
    std::string content(s.substr(content_start, f - content_start));
    if (!indent.empty()) {
      std::string stripped;
      std::size_t ls = 0;
      for (;;) {
        const std::size_t nl = content.find('\n', ls);
        std::string_view line =
            std::string_view(content).substr(ls, nl == std::string::npos ? std::string::npos : nl - ls);
        // Only lines that begin with the exact fence indentation lose it; others keep their own.
        if (line.substr(0, indent.size()) == indent) line.remove_prefix(indent.size());
        stripped.append(line);
        if (nl == std::string::npos) break;
        stripped.push_back('\n');
        ls = nl + 1;
      }
      content = std::move(stripped);
    }
    return FrontMatter{std::move(content), close.after_last_lf};
  }
}

// Follows JavaScript truthiness: 0, NaN, null, false and the empty string are false, while arrays
// and objects are true even when empty.
bool counts_as_true(const ConfigValue& v) {
  switch (v.tag) {
    case ConfigValue::Tag::boolean:
      return v.boolean;
    case ConfigValue::Tag::null:
      return false;
    case ConfigValue::Tag::number:
      return !(v.number == 0 || std::isnan(v.number));
    case ConfigValue::Tag::string:
      return !v.string.empty();
    default:
      return true;
  }
}

// pos must be below s.size(), since s[pos] is read unchecked. len is written only when the result
// is true.
bool is_line_terminator_at(std::string_view s, std::size_t pos, std::size_t* len) {
  if (s[pos] == '\n' || s[pos] == '\r') {
    *len = 1;
    return true;
  }
  if (s.substr(pos, 3) == "\u2028" || s.substr(pos, 3) == "\u2029") {
    *len = 3;
    return true;
  }
  return false;
}

// Drops each line whose first text is "%%", together with blank lines before it, because the
// white-space skip crosses line ends. In "a\n\n%% x\nb" the line start at 2 leads to the comment
// at 3, bytes 2 to 7 are cut and "a\nb" remains.
std::string remove_comment_lines(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t line_start = 0;
  std::size_t i = 0;
  // Line starts inside the white-space run before `known_plain` reach the
  // same non-comment text; they need no second skip.
  std::size_t known_plain = 0;
  auto check_line = [&](std::size_t start) -> std::size_t {
    // Returns the end of the removed stretch, or npos.
    if (start < known_plain) return std::string_view::npos;
    const std::size_t p = util::skip_js_whitespace(s, start);
    // A "%%" directly followed by a line feed, "{" or the end of the text is kept.
    if (s.substr(p, 2) != "%%" || p + 2 >= s.size() || s[p + 2] == '\n' || s[p + 2] == '{') {
      known_plain = p;
      return std::string_view::npos;
    }
    const std::size_t nl = s.find('\n', p);
    return nl == std::string_view::npos ? s.size() : nl + 1;
  };
  // Walk line starts: the text start and after each terminator.
  std::size_t copied = 0;
  // line_start equals the size when the text ends in a terminator; check_line is then skipped and
  // the loop leaves below.
  while (line_start <= s.size()) {
    const std::size_t cut_end = line_start < s.size() ? check_line(line_start) : std::string_view::npos;
    if (cut_end != std::string_view::npos) {
      out.append(s.substr(copied, line_start - copied));
      copied = cut_end;
      i = cut_end;
      line_start = cut_end;
      continue;
    }
    // Next line start after the next terminator.
    i = std::max(i, line_start);
    std::size_t len = 0;
    while (i < s.size() && !is_line_terminator_at(s, i, &len)) ++i;
    if (i >= s.size()) break;
    i += len;
    line_start = i;
  }
  if (copied < s.size()) out.append(s.substr(copied));
  return out;
}

// Swaps one byte for another, so lengths and offsets stay the same.
void replace_all_apostrophes(std::string& s) { std::replace(s.begin(), s.end(), '\'', '"'); }

}  // namespace

// Reads a name, an optional colon and then the arguments up to "}%%". In %%{init: {"a":1}}%% the
// first "}" is followed by another, so the scan passes it and args is {"a":1}. Line feeds do not
// stop the arguments, so a directive may span lines; without a "}%%" it can run to the end of the
// text.
std::optional<Directive> find_next_directive(std::string_view t, std::size_t start) {
  while (start < t.size()) {
    const std::size_t open = t.find("%%{", start);
    if (open == std::string_view::npos) return std::nullopt;
    std::size_t p = util::skip_js_whitespace(t, open + 3);
    const std::size_t name_start = p;
    while (p < t.size() && util::is_word_byte(static_cast<unsigned char>(t[p]))) ++p;
    if (p == name_start) {
      start = open + 1;
      continue;
    }
    Directive d;
    d.name = t.substr(name_start, p - name_start);
    d.start = open;
    p = util::skip_js_whitespace(t, p);
    if (p < t.size() && t[p] == ':') p = util::skip_js_whitespace(t, p + 1);
    if (p < t.size() && util::is_word_byte(static_cast<unsigned char>(t[p]))) {
      // A bare word is consumed but is no argument text.
      d.args = std::nullopt;
      while (p < t.size() && util::is_word_byte(static_cast<unsigned char>(t[p]))) ++p;
    } else {
      std::size_t e = p;
      while (e < t.size()) {
        if (t.substr(e, 3) == "}%%" || t[e] == '\r' || t.substr(e, 3) == "\u2028" ||
            t.substr(e, 3) == "\u2029")
          break;
        ++e;
      }
      d.args = t.substr(p, e - p);
      p = e;
    }
    p = util::skip_js_whitespace(t, p);
    if (t.substr(p, 3) == "}%%") p += 3;
    d.end = p;
    return d;
  }
  return std::nullopt;
}

// Objects are merged key by key, while anything else, arrays included, is replaced by the source.
// Merging {"a":{"y":2}} into {"a":{"x":1}} keeps both x and y; merging {"a":3} leaves just 3.
void merge_config(ConfigValue& target, const ConfigValue& source) {
  // Explicit stack of (target object, source object) pairs. Each level is
  // merged through a builder so that large objects cost no quadratic search.
  std::vector<std::pair<ConfigValue*, const ConfigValue*>> stack{{&target, &source}};
  while (!stack.empty()) {
    auto [dst, src] = stack.back();
    stack.pop_back();
    util::ObjectBuilder members(std::move(dst->object));
    dst->object.clear();
    std::vector<const util::ConfigEntry*> nested;
    for (const auto& e : src->object) {
      // These keys have special meaning on JavaScript objects. Nested objects pass through this
      // loop too, so the keys are dropped at every depth.
      if (e.key == "__proto__" || e.key == "prototype" || e.key == "constructor") continue;
      if (e.value.is_object()) {
        ConfigValue* existing = members.find(e.key);
        // An existing object stays so that its members survive; a scalar or array gives way to an
        // empty object, which a later round fills.
        if (!existing || !existing->is_object()) members.set(e.key, ConfigValue::make_object());
        nested.push_back(&e);
      } else {
        members.set(e.key, e.value);
      }
    }
    *dst = members.finish();
    if (nested.empty()) continue;
    // Pointers can be taken only now that finish() has put the members in their final place. They
    // stay valid on the stack because later rounds change the values they point to, not this list.
    std::unordered_map<std::string_view, ConfigValue*> by_key;
    for (auto& m : dst->object) by_key.emplace(m.key, &m.value);
    for (const util::ConfigEntry* e : nested) stack.emplace_back(by_key[e->key], &e->value);
  }
}

// On a line with the keyword, looks behind it for a "#" that follows a ":" with no white space
// between, then removes the last ";" after it. With keyword "style", "style A
// fill:#f00;stroke:#00f;" loses only its final semicolon. Returns nullopt when nothing is removed.
std::optional<std::string> strip_color_semicolons(std::string_view t, std::string_view keyword) {
  std::optional<std::string> out;
  std::vector<std::size_t> removals;
  std::size_t search = 0;
  while (search < t.size()) {
    const std::size_t k = t.find(keyword, search);
    if (k == std::string_view::npos) break;
    const std::size_t from = k + keyword.size();
    std::size_t line_end = from;
    std::size_t term_len = 0;
    while (line_end < t.size() && !is_line_terminator_at(t, line_end, &term_len)) ++line_end;
    bool flag = false;
    for (std::size_t p = from; p < line_end;) {
      const util::Decoded d = util::decode_utf8(t, p);
      if (d.cp == ':') {
        flag = true;
      } else if (util::is_js_whitespace(d.cp)) {
        flag = false;
      } else if (d.cp == '#') {
        if (flag) {
          const std::size_t semi = t.substr(0, line_end).rfind(';');
          if (semi != std::string_view::npos && semi > p) removals.push_back(semi);
          break;
        }
        flag = false;
      }
      p += d.len;
    }
    // Going on at the next line gives at most one removal per line, in ascending order, which the
    // copy loop below relies on.
    search = line_end < t.size() ? line_end + term_len : t.size();
  }
  if (removals.empty()) return std::nullopt;
  std::string s;
  s.reserve(t.size());
  std::size_t prev = 0;
  for (std::size_t r : removals) {
    s.append(t.substr(prev, r - prev));
    prev = r + 1;
  }
  s.append(t.substr(prev));
  out = std::move(s);
  return out;
}

// Invalid YAML in the front matter is the only error returned; a directive that cannot be parsed
// is skipped.
std::expected<PreprocessResult, CompileError> preprocess_diagram_source(std::string_view source) {
  PreprocessResult result;
  std::string text(source);
  // Has to come first: the fence search and the comment removal look for "\n" alone.
  if (contains(text, "\r")) text = normalize_line_ends(text);
  if (contains(text, "<")) text = rewrite_tag_quotes(text);

  if (contains(text, "---")) {
    if (auto fm = find_front_matter(text)) {
      auto doc = yaml::parse_yaml_document(fm->content);
      if (!doc) {
        CompileError e = CompileError::make(kErrorParse, "Front matter is not valid YAML. " + doc.error());
        return std::unexpected(std::move(e));
      }
      // Counted before the erase below, while body_start still fits the text. The front matter
      // "---\ntitle: A\n---\n" counts as 3.
      const auto feeds =
          static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + fm->body_start, '\n'));
      result.front_matter_lines = static_cast<std::uint32_t>(std::min<std::uint64_t>(feeds, UINT32_MAX));
      // Front matter that is valid YAML but no object is still cut from the text; it just sets
      // nothing.
      if (doc->is_object()) {
        if (const ConfigValue* title = doc->find("title"); title && counts_as_true(*title))
          result.front_matter_title = util::value_js_string(*title);
        if (const ConfigValue* cfg = doc->find("config"); cfg && cfg->is_object())
          merge_config(result.config, *cfg);
        // Runs after the config merge, so a top-level displayMode overrides
        // config.gantt.displayMode. "displayMode: compact" ends up as
        // {"gantt":{"displayMode":"compact"}}.
        if (const ConfigValue* mode = doc->find("displayMode"); mode && counts_as_true(*mode)) {
          ConfigValue* gantt = result.config.find("gantt");
          if (!gantt || !gantt->is_object()) {
            util::object_set(result.config, "gantt", ConfigValue::make_object());
            gantt = result.config.find("gantt");
          }
          util::object_set(*gantt, "displayMode", ConfigValue::make_string(util::value_js_string(*mode)));
        }
      }
      text.erase(0, fm->body_start);
    }
  }

  if (contains(text, "%%{")) {
    // A copy for reading only: the strict JSON reader takes just double quotes, while the body
    // must keep its apostrophes.
    std::string copy(util::js_trim(text));
    replace_all_apostrophes(copy);
    std::size_t pos = 0;
    while (auto d = find_next_directive(copy, pos)) {
      pos = std::max(d->end, d->start + 1);
      if ((d->name == "init" || d->name == "initialize") && d->args && !d->args->empty()) {
        const std::string_view arg = util::js_trim(*d->args);
        JsonCursor cur{arg, 0};
        auto v = parse_json_value(cur, 0);
        if (!v || !v->is_object()) continue;
        bool clean = true;
        // Only JSON white space may follow the object; {"a":1} x leaves the whole directive
        // without effect.
        for (std::size_t k = cur.pos; k < arg.size(); ++k)
          if (arg[k] != ' ' && arg[k] != '\t' && arg[k] != '\n' && arg[k] != '\r') clean = false;
        if (clean) merge_config(result.config, *v);
      } else if (d->name == "wrap") {
        util::object_set(result.config, "wrap", ConfigValue::make_bool(true));
      }
    }
    // The text is scanned again because trimming shifted the offsets found in the copy. Directives
    // are cut out here whatever their name, including those skipped above.
    std::string removed;
    removed.reserve(text.size());
    std::size_t prev = 0;
    pos = 0;
    while (auto d = find_next_directive(text, pos)) {
      removed.append(text, prev, d->start - prev);
      prev = d->end;
      pos = std::max(d->end, d->start + 1);
    }
    removed.append(text, std::min(prev, text.size()));
    // Still holds comment lines and leading white space, both of which are taken out of body
    // below.
    result.alternative_body = std::move(removed);
  } else {
    result.alternative_body = std::move(text);
  }

  std::string body = contains(result.alternative_body, "%%") ? remove_comment_lines(result.alternative_body)
                                                             : result.alternative_body;
  const std::size_t lead = util::skip_js_whitespace(body, 0);
  body.erase(0, lead);
  result.body = std::move(body);
  return result;
}

}  // namespace orvane::preprocess
