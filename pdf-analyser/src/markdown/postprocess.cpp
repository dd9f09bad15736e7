// Final rewrites of the Markdown text: leaders, spaces, hyphenated words,
// stray page numbers, bare web addresses, blank-line runs.
#include <unicode/uchar.h>

#include <re2/re2.h>

#include <algorithm>
#include <set>

#include "layout/layout.h"
#include "layout/text_util.h"
#include "markdown/internal.h"

namespace pagesift::markdown {
namespace {

#define PAGESIFT_WS      \
  "\\t\\n\\x{0B}\\f\\r " \
  "\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}"

struct Patterns {
  RE2 url{"(https?://[^" PAGESIFT_WS "<>\\)\\]]+[^" PAGESIFT_WS "<>\\)\\]\\.\\,;])"};
  RE2 dot_leader{"\\.{4,}"};
  // A line-end hyphen: "-", or U+2010 and a drawn soft hyphen, which some
  // printers set at a break.
  RE2 marked_break{"(\\p{L}{2,})(-|\\x{2010}|\\x{AD})(\\*{1,2}|</s>) (\\*{1,2}|<s>)(\\p{L}{2,})"};
  RE2 hyphen_pair{"(\\p{L}{2,})[-\\x{2010}](\\p{L}{2,})"};
  RE2 word{"(\\p{L}{3,})"};
  RE2 broken_word{"(\\p{L}{2,})(-|\\x{2010}|\\x{AD}) (\\p{L}{2,})"};
  // Two links side by side to one target.
  RE2 link_pair{"\\[([^\\[\\]]+)\\]\\(([^()\\s]+)\\) \\[([^\\[\\]]+)\\]\\(([^()\\s]+)\\)"};
};

const Patterns& patterns() {
  static const Patterns p;  // built once, read-only afterwards
  return p;
}

std::vector<std::string_view> split_lines(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '\n') {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// Fenced code: an opening fence is a run of three or more backticks with an
// optional info string free of backticks; only a line of at least as many
// backticks and nothing else closes it. Lines in between are code, whatever
// they begin with.
struct Fences {
  std::size_t open = 0;  // length of the open fence; 0 outside code

  // Whether the line opens or closes a block; updates the state.
  bool step(std::string_view line) {
    const std::string_view t = text::trim_start(line);
    std::size_t n = 0;
    while (n < t.size() && t[n] == '`') ++n;
    const std::string_view rest = t.substr(n);
    if (open == 0) {
      if (n < 3 || rest.find('`') != std::string_view::npos) return false;
      open = n;
      return true;
    }
    if (n < open || !text::trim(rest).empty()) return false;
    open = 0;
    return true;
  }
  bool inside() const { return open > 0; }
};

enum class HyphenDecision { Join, KeepHyphen, Leave };

HyphenDecision hyphen_decision(std::string_view left, std::string_view right,
                               const std::set<std::string>& words, const std::set<std::string>& compounds) {
  if (text::char_count(left) + text::char_count(right) > 40) return HyphenDecision::Leave;
  const std::string l = text::to_lower(left), r = text::to_lower(right);
  if (words.contains(l + r)) return HyphenDecision::Join;
  if (compounds.contains(l + "-" + r)) return HyphenDecision::KeepHyphen;
  if (right.empty()) return HyphenDecision::Leave;
  if (text::is_upper(text::first_char(right))) return HyphenDecision::KeepHyphen;
  // "pre- and post-war": a prefix standing for a compound still to come.
  if (r == "and" || r == "or" || r == "nor") return HyphenDecision::Leave;
  // A word broken at the line end and joined to its lower-case rest
  // ("improve- ments", "fol- low").
  if (u_islower(static_cast<UChar32>(text::first_char(right)))) return HyphenDecision::Join;
  if (text::char_count(right) < 4) return HyphenDecision::Leave;
  if (words.contains(l) && words.contains(r)) return HyphenDecision::KeepHyphen;
  return HyphenDecision::Leave;
}

// A break after the author's own hyphen: the compound is written whole, but a
// prefix standing for a compound still to come ("pre- and post-war") stays.
HyphenDecision kept_hyphen(std::string_view left, std::string_view right) {
  if (text::char_count(left) + text::char_count(right) > 40) return HyphenDecision::Leave;
  const std::string r = text::to_lower(right);
  if (r == "and" || r == "or" || r == "nor") return HyphenDecision::Leave;
  return HyphenDecision::KeepHyphen;
}

// Replaces every match through `fn` (match groups in, replacement out).
template <class Fn>
std::string replace_each(std::string_view input, const RE2& re, int groups, Fn fn) {
  std::string out;
  std::vector<re2::StringPiece> pieces(static_cast<std::size_t>(groups) + 1);
  std::vector<std::string_view> g(pieces.size());
  std::size_t pos = 0;
  while (pos <= input.size() && re.Match(re2::StringPiece(input.data(), input.size()), pos, input.size(),
                                         RE2::UNANCHORED, pieces.data(), static_cast<int>(pieces.size()))) {
    for (std::size_t k = 0; k < pieces.size(); ++k)
      g[k] = std::string_view(pieces[k].data(), pieces[k].size());
    const std::size_t start = static_cast<std::size_t>(g[0].data() - input.data());
    out.append(input.substr(pos, start - pos));
    out += fn(g);
    const std::size_t end = start + g[0].size();
    if (end == start) {
      if (end < input.size()) out += input[end];
      pos = end + 1;
    } else {
      pos = end;
    }
  }
  if (pos < input.size()) out.append(input.substr(pos));
  return out;
}

// A link cut where its line broke reads as two links side by side to one
// target: they are one link again. Where their texts together still begin
// that address, the text is the address, and the line's space goes.
std::string join_cut_links(std::string line) {
  const auto unescaped = [](std::string_view t) {
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '\\' && i + 1 < t.size()) ++i;
      out += t[i];
    }
    return out;
  };
  for (bool again = true; again;) {
    again = false;
    line = replace_each(line, patterns().link_pair, 4, [&](const std::vector<std::string_view>& g) {
      if (again || g[2] != g[4]) return std::string(g[0]);
      again = true;
      const std::string joined = unescaped(g[1]) + unescaped(g[3]);
      const bool address = std::string_view(g[2]).starts_with(joined) && g[1].find(' ') == g[1].npos &&
                           g[3].find(' ') == g[3].npos;
      // A break after a word's own hyphen ("open-" / "domain") keeps the
      // hyphen and loses the space.
      const std::vector<char32_t> a = text::chars_of(g[1]);
      const bool hyphen = a.size() >= 2 && a.back() == U'-' && text::is_alpha(a[a.size() - 2]) &&
                          text::is_alpha(text::first_char(g[3]));
      return "[" + std::string(g[1]) + (address || hyphen ? "" : " ") + std::string(g[3]) + "](" +
             std::string(g[2]) + ")";
    });
  }
  return line;
}

}  // namespace

bool is_page_number_line(std::string_view l) {
  const auto t = text::trim(l);
  if (layout::is_page_number_token(t)) return true;
  const std::string low = text::ascii_lower(t);
  if (!low.starts_with("page")) return false;
  std::size_t i = 4;
  while (i < low.size() && text::is_space(static_cast<unsigned char>(low[i]))) ++i;
  const std::size_t d = i;
  while (i < low.size() && low[i] >= '0' && low[i] <= '9') ++i;
  if (i == d) return false;
  // A short label only: a paragraph that merely begins with "Page 1 of"
  // is text, not a page number.
  return (i == low.size() || text::is_space(text::first_char(std::string_view(low).substr(i)))) &&
         text::word_count(t) <= 4;
}

namespace {

std::string strip_page_number_lines(const std::string& text) {
  const auto lines = split_lines(text);
  std::size_t first_text = lines.size(), last_text = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (text::trim(lines[i]).empty()) continue;
    if (first_text == lines.size()) first_text = i;
    last_text = i;
  }
  std::string out;
  bool first = true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (is_page_number_line(lines[i])) {
      const auto prev = i > 0 ? std::optional(text::trim(lines[i - 1])) : std::nullopt;
      const auto next = i + 1 < lines.size() ? std::optional(text::trim(lines[i + 1])) : std::nullopt;
      const bool rule_after_blank =
          i + 2 < lines.size() && next->empty() && text::trim(lines[i + 2]) == "---";
      bool drop = (next && *next == "---") || rule_after_blank;
      // A number is furniture by its place: here the text's very start or
      // end. One between two paragraphs is text; the page's head and foot
      // lines were judged by their place before the lines were written.
      const bool before = !prev || prev->empty() || *prev == "---";
      const bool after = !next || next->empty() || *next == "---";
      drop |= (i == first_text && after) || (before && i == last_text);
      if (drop) continue;
    }
    if (!first) out += '\n';
    out += lines[i];
    first = false;
  }
  return out;
}

std::string link_urls(const std::string& text) {
  const RE2& re = patterns().url;
  std::string out;
  std::string_view input(text);
  re2::StringPiece sp(input.data(), input.size()), pm[2];
  std::string_view m[2];
  std::size_t pos = 0;
  std::size_t opens = 0, closes = 0, counted = 0;
  while (pos < input.size() && re.Match(sp, pos, input.size(), RE2::UNANCHORED, pm, 2)) {
    m[0] = std::string_view(pm[0].data(), pm[0].size());
    const std::size_t start = static_cast<std::size_t>(m[0].data() - input.data());
    for (; counted < start; ++counted) {
      opens += input[counted] == '[';
      closes += input[counted] == ']';
    }
    out.append(input.substr(pos, start - pos));
    const bool target = start >= 2 && input.substr(start - 2, 2) == "](";
    if (!target && opens <= closes) {
      out += "[";
      out += m[0];
      out += "](";
      out += m[0];
      out += ")";
    } else {
      out += m[0];
    }
    pos = start + m[0].size();
  }
  out.append(input.substr(pos));
  return out;
}

}  // namespace

void collapse_inner_spaces(std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t end = text.find('\n', i);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + i, end - i);
    const std::string_view rest = text::trim_start(line);
    out.append(line.substr(0, line.size() - rest.size()));
    bool space = false;
    for (char c : rest) {
      if (c == ' ') {
        if (space) continue;
        space = true;
      } else {
        space = false;
      }
      out += c;
    }
    if (end == text.size()) break;
    out += '\n';
    i = end + 1;
  }
  text = std::move(out);
}

// Whether byte `at` of a Markdown line lies inside a code span: a run of
// backticks opens one that the next run of the same length closes.
bool inside_code_span(std::string_view line, std::size_t at) {
  std::size_t i = 0;
  while (i < line.size() && i < at) {
    if (line[i] != '`') {
      ++i;
      continue;
    }
    std::size_t n = 0;
    while (i + n < line.size() && line[i + n] == '`') ++n;
    std::size_t j = i + n, close = std::string_view::npos;
    while (j < line.size()) {
      if (line[j] != '`') {
        ++j;
        continue;
      }
      std::size_t m = 0;
      while (j + m < line.size() && line[j + m] == '`') ++m;
      if (m == n) {
        close = j;
        break;
      }
      j += m;
    }
    if (close == std::string_view::npos) {
      i += n;
      continue;
    }
    if (at < close) return true;
    i = close + n;
  }
  return false;
}

std::string repair_hyphenation(const std::string& input, bool justified) {
  const Patterns& p = patterns();
  // Both break patterns hold a hyphen: text without one is left as it is.
  const auto has_hyphen = [](std::string_view s) {
    return s.find('-') != std::string_view::npos || s.find("\xE2\x80\x90") != std::string_view::npos ||
           s.find("\xC2\xAD") != std::string_view::npos;
  };
  if (!has_hyphen(input)) return input;
  std::set<std::string> words, compounds;
  // The vocabulary is read from the whole text, so it is built only when a
  // line first holds a break to decide.
  bool vocabulary_read = false;
  const auto read_vocabulary = [&] {
    if (vocabulary_read) return;
    vocabulary_read = true;
    std::string vocab;
    Fences fences;
    for (auto line : split_lines(input)) {
      if (fences.step(line) || fences.inside()) continue;
      vocab.append(line);
      vocab += '\n';
    }
    vocab = replace_each(vocab, p.marked_break, 5, [](auto&) { return std::string(" "); });
    vocab = replace_each(vocab, p.broken_word, 3, [](auto&) { return std::string(" "); });
    std::string_view in(vocab);
    re2::StringPiece sp(in.data(), in.size()), m[2];
    std::size_t pos = 0;
    while (pos < in.size() && p.word.Match(sp, pos, in.size(), RE2::UNANCHORED, m, 2)) {
      words.insert(text::to_lower(std::string_view(m[1].data(), m[1].size())));
      pos = static_cast<std::size_t>(m[0].data() - in.data()) + m[0].size();
    }
    re2::StringPiece h[3];
    pos = 0;
    while (pos < in.size() && p.hyphen_pair.Match(sp, pos, in.size(), RE2::UNANCHORED, h, 3)) {
      compounds.insert(text::to_lower(std::string_view(h[1].data(), h[1].size())) + "-" +
                       text::to_lower(std::string_view(h[2].data(), h[2].size())));
      pos = static_cast<std::size_t>(h[0].data() - in.data()) + h[0].size();
    }
  };
  // Whether the typesetter breaks words, told by the document itself: a
  // break whose joined form it writes elsewhere was added at the line end,
  // and so was one whose halves it never writes as words ("De- bian") in
  // justified text, which a typesetter hyphenates to fill its lines. Where
  // no break shows that, every hyphen at a line end is the author's.
  bool typeset_breaks = false;
  const auto decide = [&](std::string_view left, std::string_view right, bool authors) {
    read_vocabulary();
    if (authors) return kept_hyphen(left, right);
    if (!typeset_breaks) {
      const std::string l = text::to_lower(left), r = text::to_lower(right);
      typeset_breaks = words.contains(l + r) || (justified && !words.contains(l) && !words.contains(r));
    }
    return hyphen_decision(left, right, words, compounds);
  };
  // The break of `whole` between `left` and `right` at `hyphen`, as decided.
  // A kept hyphen is written as drawn; a soft one, unseen inside a line, as "-".
  const auto mend = [&](std::string_view left, std::string_view hyphen, std::string_view right,
                        std::string_view whole, bool authors) {
    switch (decide(left, right, authors)) {
      case HyphenDecision::Join:
        return std::string(left) + std::string(right);
      case HyphenDecision::KeepHyphen:
        return std::string(left) + (hyphen == "\xC2\xAD" ? std::string("-") : std::string(hyphen)) +
               std::string(right);
      default:
        return std::string(whole);
    }
  };
  const auto rewrite = [&](bool authors) {
    std::string out;
    Fences code;
    bool first = true;
    for (auto line : split_lines(input)) {
      if (!first) out += '\n';
      first = false;
      if (code.step(line) || code.inside() || text::trim_start(line).starts_with('|') || !has_hyphen(line)) {
        out.append(line);
        continue;
      }
      std::string pass1 = replace_each(line, p.marked_break, 5, [&](const std::vector<std::string_view>& g) {
        if (inside_code_span(line, static_cast<std::size_t>(g[0].data() - line.data())))
          return std::string(g[0]);
        std::string closing(g[3]);
        for (std::size_t k; (k = closing.find("</")) != std::string::npos;) closing.replace(k, 2, "<");
        if (closing != g[4]) return std::string(g[0]);
        return mend(g[1], g[2], g[5], g[0], authors);
      });
      const std::string_view joined(pass1);
      out += replace_each(joined, p.broken_word, 3, [&](const std::vector<std::string_view>& g) {
        // Code is never hyphenated by the typesetter: a code span wrapped
        // after its own hyphen keeps it, and the wrap's space goes.
        if (inside_code_span(joined, static_cast<std::size_t>(g[0].data() - joined.data())))
          return std::string(g[1]) + (g[2] == "\xC2\xAD" ? std::string("-") : std::string(g[2])) +
                 std::string(g[3]);
        return mend(g[1], g[2], g[3], g[0], authors);
      });
    }
    return out;
  };
  std::string out = rewrite(false);
  // Breaks were read, none of them the typesetter's: read again keeping them.
  if (vocabulary_read && !typeset_breaks) out = rewrite(true);
  return out;
}

// The writer's own markers are noncharacters, which the text of a
// document never holds (its strings are cleaned of them as they are read):
// one that survived a step is a fault of the writer, never shown.
void drop_noncharacters(std::string& text) {
  std::size_t w = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    if (b(i) == 0xEF && i + 2 < text.size() &&
        ((b(i + 1) == 0xB7 && b(i + 2) >= 0x90 && b(i + 2) <= 0xAF) ||
         (b(i + 1) == 0xBF && b(i + 2) >= 0xBE))) {
      i += 2;
      continue;
    }
    text[w++] = text[i];
  }
  text.resize(w);
}

std::string postprocess_markdown(std::string text, const MarkdownOptions& options, bool justified) {
  const Switches sw = switches_of(options);
  const Patterns& p = patterns();
  // Fenced code and table rows keep their text: the clean-ups below are for
  // running prose only.
  auto prose_only = [](const std::string& in, auto fn) {
    std::string out;
    Fences code;
    bool first = true;
    for (auto line : split_lines(in)) {
      if (!first) out += '\n';
      first = false;
      if (code.step(line) || code.inside() || text::trim_start(line).starts_with('|')) {
        out.append(line);
      } else {
        out += fn(line);
      }
    }
    return out;
  };
  if (sw.collapse_leaders) {
    text = prose_only(text, [&](std::string_view l) {
      return replace_each(l, p.dot_leader, 0, [](auto&) { return std::string(" ... "); });
    });
  }
  text = prose_only(text, [](std::string_view l) {
    std::string s(l);
    collapse_inner_spaces(s);
    return s;
  });
  // A hyphen between two spaces is the document's own ("Example - Basic"):
  // only hyphens at a line break are repaired.
  if (sw.fix_hyphenation) text = repair_hyphenation(text, justified);
  if (sw.strip_page_number_lines) text = strip_page_number_lines(text);
  if (sw.link_urls) text = prose_only(text, [](std::string_view l) { return link_urls(std::string(l)); });
  text = prose_only(text, [](std::string_view l) { return join_cut_links(std::string(l)); });
  text = prose_only(text, [](std::string_view l) {
    std::string s(l);
    collapse_inner_spaces(s);
    return s;
  });
  text = prose_only(text, [](std::string_view l) {
    std::string out;
    for (std::size_t i = 0; i < l.size(); ++i) {
      const char c = l[i];
      if (c == ']' && !out.empty() && out.back() == ' ') out.pop_back();
      if ((c == ',' || c == '.' || c == ';') && !out.empty() && out.back() == ' ') {
        const bool last = i + 1 == l.size();
        const bool ws_next = !last && (text::is_space(text::first_char(l.substr(i + 1))) || l[i + 1] == '|');
        if (last || ws_next) out.pop_back();
      }
      out += c;
    }
    return out;
  });
  for (std::size_t k; (k = text.find("\n\n\n")) != std::string::npos;) {
    std::string next;
    std::size_t pos = 0;
    for (std::size_t f; (f = text.find("\n\n\n", pos)) != std::string::npos; pos = f + 3) {
      next.append(text, pos, f - pos);
      next += "\n\n";
    }
    next.append(text, pos);
    text = std::move(next);
    (void)k;
  }
  drop_noncharacters(text);
  std::string out(text::trim(text));
  out += '\n';
  return out;
}

}  // namespace pagesift::markdown
