#include <algorithm>
#include <unordered_map>

#include "base/log.h"
#include "model/lists.h"
#include "render/markdown/markdown.h"
#include "text/unicode.h"

namespace folivex::render::markdown {

using model::Inline;
using model::Inlines;
using model::is_on;

namespace {

// Links inside links cannot be written as Markdown anyway; past this depth
// a link's children are written as escaped plain text, so that no input can
// make the writer recurse deeply.
constexpr int kMaxLinkDepth = 16;

struct Item {
  enum class Kind : std::uint8_t { Text, Link, Image, Anchor, NoteRef, LineBreak, Math, Checkbox };
  Kind kind = Kind::Text;
  std::string text;  // text, alt, anchor id, note id or TeX
  bool bold = false, italic = false, strike = false, code = false;
  const model::Link* link = nullptr;
  const model::OptionalText* src = nullptr;
  bool checked = false;

  bool formatted() const { return bold || italic || strike || code; }
  bool same_flags(const Item& o) const {
    return bold == o.bold && italic == o.italic && strike == o.strike && code == o.code;
  }
};

std::vector<Item> flatten_inlines(const Inlines& run, const RenderContext& ctx) {
  std::vector<Item> items;
  struct Frame {
    const Inlines* run;
    std::size_t idx;
    std::size_t base;  // items before it belong to the enclosing walk
  };
  std::vector<Frame> stack{{&run, 0, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.idx == f.run->size()) {
      stack.pop_back();
      continue;
    }
    const Inline& inl = (*f.run)[f.idx++];
    const std::size_t base = f.base;
    if (const auto* t = inl.get_if<model::Text>()) {
      if (t->text.empty()) continue;
      Item it;
      it.text = t->text;
      if (!text::is_blank(t->text)) {
        it.bold = is_on(t->bold);
        it.italic = is_on(t->italic);
        it.strike = is_on(t->strike);
        it.code = is_on(t->code);
      }
      const std::size_t n = items.size();
      if (n > base && items[n - 1].kind == Item::Kind::Text && items[n - 1].same_flags(it)) {
        items[n - 1].text += it.text;
        continue;
      }
      if ((it.bold || it.italic || it.strike) && !it.code && n >= base + 2) {
        Item& ws = items[n - 1];
        Item& before = items[n - 2];
        if (ws.kind == Item::Kind::Text && !ws.formatted() && text::is_blank(ws.text) &&
            before.kind == Item::Kind::Text && !before.code && before.bold == it.bold &&
            before.italic == it.italic && before.strike == it.strike) {
          before.text += ws.text;
          before.text += it.text;
          items.pop_back();
          continue;
        }
      }
      items.push_back(std::move(it));
    } else if (const auto* l = inl.get_if<model::Link>()) {
      if (!l->target.text.empty()) {
        Item it;
        it.kind = Item::Kind::Link;
        it.link = l;
        items.push_back(std::move(it));
      } else if (!model::inlines_blank(l->children)) {
        const std::size_t child_base = items.size();
        stack.push_back({&l->children, 0, child_base});
      }
    } else if (const auto* im = inl.get_if<model::Image>()) {
      Item it;
      it.kind = Item::Kind::Image;
      it.text = im->alt;
      it.src = &im->src;
      items.push_back(std::move(it));
    } else if (const auto* b = inl.get_if<model::Bookmark>()) {
      if (ctx.bookmark_anchor_to_emit(b->name)) {
        Item it;
        it.kind = Item::Kind::Anchor;
        it.text = b->name;
        items.push_back(std::move(it));
      }
    } else if (const auto* nr = inl.get_if<model::NoteRef>()) {
      Item it;
      it.kind = Item::Kind::NoteRef;
      it.text = nr->id;
      items.push_back(std::move(it));
    } else if (inl.get_if<model::LineBreak>()) {
      Item it;
      it.kind = Item::Kind::LineBreak;
      items.push_back(std::move(it));
    } else if (const auto* m = inl.get_if<model::Math>()) {
      const std::string_view tex = text::trim(m->tex);
      if (!tex.empty()) {
        Item it;
        it.kind = Item::Kind::Math;
        it.text = std::string(tex);
        items.push_back(std::move(it));
      }
    } else if (const auto* cb = inl.get_if<model::Checkbox>()) {
      Item it;
      it.kind = Item::Kind::Checkbox;
      it.checked = cb->checked;
      items.push_back(std::move(it));
    }
  }
  return items;
}

// True when the text ends with a word that Markdown renderers link as a web
// address (one holding "://" or starting with "www.").
bool ends_with_web_address(std::string_view out) {
  std::size_t start = out.size();
  while (start > 0 && !text::is_white_space(static_cast<unsigned char>(out[start - 1]))) --start;
  std::string_view word = out.substr(start);
  // The renderer links up to the next white space over any punctuation
  // ("(see https://x/a)" takes in the ")"); only a "<" ends the address sooner.
  if (const std::size_t angle = word.rfind('<'); angle != std::string_view::npos)
    word.remove_prefix(angle + 1);
  // A written link or autolink ends where its syntax does.
  if (word.empty() || word.back() == '>' || word.find("](") != std::string_view::npos) return false;
  if (word.find("://") != std::string_view::npos) return true;
  for (std::size_t at = word.find_first_of("wW"); at != std::string_view::npos;
       at = word.find_first_of("wW", at + 1)) {
    if (text::ascii_iequals(word.substr(at, 4), "www.")) return true;
  }
  return false;
}

void or_into(CloserFlags& a, const CloserFlags& b) {
  for (std::size_t i = 0; i < kDelimiterClasses; ++i) a[i] = a[i] || b[i];
}

bool any_has_backtick(const Inlines& run) {
  return std::any_of(run.begin(), run.end(), [](const Inline& i) { return model::inline_has_backtick(i); });
}

// Links to targets that cannot be resolved or must not be followed are
// written as their text alone.
bool written_as_text(const model::LinkTarget& t, const RenderContext& ctx) {
  if (t.kind == model::LinkKind::Internal) return !ctx.resolve_internal_target(t.text);
  return model::is_script_link(t.text);
}

CloserFlags later_closer_flags(const Item& it, const RenderContext& ctx, int depth) {
  CloserFlags f{};
  auto set = [&f](DelimiterClass c) { f[static_cast<std::size_t>(c)] = true; };
  switch (it.kind) {
    case Item::Kind::Text:
      if (it.code) {
        set(DelimiterClass::Backtick);
      } else if (it.formatted()) {
        if (it.bold || it.italic) set(DelimiterClass::Star);
        if (it.strike) set(DelimiterClass::Tilde);
        if (it.text.find('`') != std::string::npos) set(DelimiterClass::Backtick);
        if (it.text.find(']') != std::string::npos) set(DelimiterClass::Bracket);
        if (it.text.find('$') != std::string::npos) {
          // Only the dollar runs and the spaces around them matter here.
          std::vector<char32_t> masked = text::decode(it.text);
          for (char32_t& c : masked) {
            if (c != '$' && !text::is_white_space(c)) c = 'x';
          }
          CloserFlags dollars{};
          mark_closing_runs(masked, dollars);
          for (DelimiterClass c : {DelimiterClass::Dollar, DelimiterClass::DisplayDollar}) {
            if (dollars[static_cast<std::size_t>(c)]) set(c);
          }
        }
        // Emphasis text escapes its own "==" openers, not its closers.
        if (it.text.find('=') != std::string::npos) {
          CloserFlags equals{};
          mark_closing_runs(it.text, equals);
          if (equals[static_cast<std::size_t>(DelimiterClass::Equals)]) set(DelimiterClass::Equals);
        }
      } else {
        mark_closing_runs(it.text, f);
      }
      break;
    case Item::Kind::Link: {
      const model::LinkTarget& t = it.link->target;
      if (written_as_text(t, ctx)) {
        if (depth < kMaxLinkDepth) {
          for (const Item& c : flatten_inlines(it.link->children, ctx)) {
            or_into(f, later_closer_flags(c, ctx, depth + 1));
          }
        } else {
          std::string plain;
          model::inlines_plain_text(it.link->children, plain);
          mark_closing_runs(plain, f);
        }
      } else if (any_has_backtick(it.link->children) ||
                 (t.kind != model::LinkKind::Internal && t.text.find('`') != std::string::npos)) {
        set(DelimiterClass::Backtick);
      }
      break;
    }
    case Item::Kind::Image:
      if (it.src == nullptr || !it.src->has_value()) {
        mark_closing_runs(it.text, f);
      } else if (it.text.find('`') != std::string::npos) {
        set(DelimiterClass::Backtick);
      }
      break;
    default:
      break;
  }
  return f;
}

std::string replace_controls(std::string_view s) {
  std::string out;
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t start = pos;
    const char32_t c = text::next_char(s, pos);
    if (text::is_control(c)) {
      out += ' ';
    } else {
      out.append(s.substr(start, pos - start));
    }
  }
  return out;
}

// What a table cell writes after a paragraph on the same line: "<br>" and
// its later paragraphs, whose delimiters the paragraph's could pair with.
struct LineTail {
  CloserFlags later{};
  bool continues = false;
};

void render_inlines_into(std::string& out, const Inlines& inlines, InlineMode mode, bool in_link_text,
                         const RenderContext& ctx, int depth, const LineTail& tail = {});

void render_link(std::string& out, const model::Link& link, InlineMode mode, bool in_link_text,
                 const RenderContext& ctx, int depth) {
  if (depth >= kMaxLinkDepth) {
    std::string plain;
    model::inlines_plain_text(link.children, plain);
    EscapeContext ec;
    ec.in_link_text = in_link_text;
    escape_markdown_text_into(out, plain, mode, ec);
    return;
  }
  // Markdown links do not nest: a link inside another's text (a writer that
  // links the address its link shows) is that text.
  if (in_link_text) {
    render_inlines_into(out, link.children, mode, true, ctx, depth + 1);
    return;
  }
  std::string dest;
  if (link.target.kind != model::LinkKind::Internal && model::is_script_link(link.target.text)) {
    render_inlines_into(out, link.children, mode, in_link_text, ctx, depth + 1);
    return;
  }
  if (link.target.kind == model::LinkKind::Internal) {
    const auto anchor = ctx.resolve_internal_target(link.target.text);
    if (!anchor) {
      if (ostrel::base::log_enabled()) {
        ostrel::base::log(ostrel::base::LogLevel::Debug, "folivex::render::markdown::inline",
                          "unresolved internal link target: " + link.target.text);
      }
      render_inlines_into(out, link.children, mode, in_link_text, ctx, depth + 1);
      return;
    }
    dest = "#";
    dest += *anchor;
  } else {
    dest = link.target.text;
  }
  std::string label;
  render_inlines_into(label, link.children, mode, true, ctx, depth + 1);
  if (!text::is_blank(label)) {
    out += '[';
    // "[^" would open a footnote reference, or a definition at a line start.
    if (label.front() == '^') out += '\\';
    out += label;
    out += "](";
    out += encode_link_destination(dest);
    out += ')';
    return;
  }
  if (link.target.kind == model::LinkKind::Internal) return;
  EscapeContext ec;
  ec.markup_follows = true;
  ec.in_link_text = true;
  out += '[';
  const std::string target_text = replace_controls(link.target.text);
  if (target_text.starts_with('^')) out += '\\';
  escape_markdown_text_into(out, target_text, mode, ec);
  out += "](";
  out += encode_link_destination(dest);
  out += ')';
}

bool emphasis_text(const Item& it) { return it.kind == Item::Kind::Text && it.formatted() && !it.code; }

Item common_flags(const Item& a, const Item& b) {
  Item c;
  c.bold = a.bold && b.bold;
  c.italic = a.italic && b.italic;
  c.strike = a.strike && b.strike;
  return c;
}

// Delimiters of `flags` (none when it has none) around already trimmed text.
void write_emphasis(std::string& out, std::string_view core, const Item& flags, InlineMode mode,
                    bool in_link_text) {
  if (flags.strike) out += "~~";
  if (flags.bold) out += "**";
  if (flags.italic) out += "*";
  EscapeContext ec;
  ec.in_emphasis = true;
  ec.in_link_text = in_link_text;
  escape_markdown_text_into(out, core, mode, ec);
  if (flags.italic) out += "*";
  if (flags.bold) out += "**";
  if (flags.strike) out += "~~";
}

// Emphasised runs that touch (no white space between them) and share a flag
// are written as one span of the shared flags holding the rest: written one by
// one, a closer would run into the next opener ("***a****b*").
std::size_t emphasis_group_end(const std::vector<Item>& items, std::size_t k) {
  Item shared = items[k];
  std::size_t j = k + 1;
  while (j < items.size() && emphasis_text(items[j])) {
    const std::string_view prev = items[j - 1].text;
    const std::string_view cur = items[j].text;
    if (text::trim_end(prev).size() != prev.size() || text::trim_start(cur).size() != cur.size()) break;
    const Item c = common_flags(shared, items[j]);
    if (!c.formatted()) break;
    shared = c;
    ++j;
  }
  return j;
}

// The length of the run of stars that ends `s`.
std::size_t star_run_end(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && s[s.size() - 1 - n] == '*') ++n;
  return n;
}

std::size_t star_count(const Item& it) { return (it.bold ? 2 : 0) + (it.italic ? 1 : 0); }

// Bytes of multi-byte characters count as letters.
bool is_space_char(char c) {
  return static_cast<unsigned char>(c) < 0x80 && text::is_white_space(static_cast<unsigned char>(c));
}
bool is_punct_char(char c) { return text::is_ascii_punct(static_cast<unsigned char>(c)); }
// Between a letter and punctuation a delimiter neither opens nor closes.
bool is_letter_char(char c) { return c != 0 && !is_space_char(c) && !is_punct_char(c); }

// The character a delimiter run sees on one side: tildes and equals signs,
// delimiters only in pairs, are looked through; 0 stands for the line's edge.
char seen_before(std::string_view s, std::size_t i) {
  while (i > 0 && (s[i - 1] == '~' || s[i - 1] == '=')) --i;
  return i == 0 ? 0 : s[i - 1];
}
char seen_after(std::string_view s, std::size_t i) {
  while (i < s.size() && (s[i] == '~' || s[i] == '=')) ++i;
  return i == s.size() ? 0 : s[i];
}

bool left_flanking(char before, char after) {
  const bool ws_before = before == 0 || is_space_char(before);
  const bool ws_after = after == 0 || is_space_char(after);
  return !ws_after && (!is_punct_char(after) || ws_before || is_punct_char(before));
}

// Whether an inner run's opening stars, written after `out`, stand between
// punctuation: they could close as well and pair with the stars of the
// enclosing span. Between letters the pairing rules keep them apart.
bool inner_opener_pairs_both_ways(const std::string& out, std::string_view core, const Item& flags,
                                  InlineMode mode, bool in_link_text) {
  if (!flags.formatted()) return false;
  std::string s(out.size() > 32 ? std::string_view(out).substr(out.size() - 32) : std::string_view(out));
  const std::size_t begin = s.size();
  write_emphasis(s, core.substr(0, 16), flags, mode, in_link_text);
  std::size_t p = begin;
  while (p < s.size() && (s[p] == '~' || s[p] == '*')) {
    std::size_t q = p;
    while (q < s.size() && s[q] == s[p]) ++q;
    const char before = seen_before(s, p);
    const char after = seen_after(s, q);
    if (s[p] == '*' && is_punct_char(before) && is_punct_char(after)) return true;
    p = q;
  }
  return false;
}

void write_group(std::string& out, const std::vector<Item>& group, InlineMode mode, bool in_link_text) {
  Item shared = group.front();
  for (const Item& it : group) shared = common_flags(shared, it);
  const std::string_view first = group.front().text;
  const std::string_view last = group.back().text;
  const std::string_view lead = first.substr(0, first.size() - text::trim_start(first).size());
  const std::string_view trail = last.substr(text::trim_end(last).size());
  out.append(lead);
  if (shared.strike) out += "~~";
  if (shared.bold) out += "**";
  if (shared.italic) out += "*";
  bool merged_stars = false;
  for (std::size_t j = 0; j < group.size(); ++j) {
    std::string_view all = group[j].text;
    if (j == 0) all.remove_prefix(lead.size());
    if (j + 1 == group.size()) all.remove_suffix(trail.size());
    Item rest = group[j];
    rest.bold = rest.bold && !shared.bold;
    rest.italic = rest.italic && !shared.italic;
    rest.strike = rest.strike && !shared.strike;
    // Strike stacked on stars inside a word cannot open or close there.
    const bool stacked = rest.strike && (rest.bold || rest.italic);
    if (stacked && (is_letter_char(seen_before(out, out.size())) ||
                    (j + 1 < group.size() && is_letter_char(group[j + 1].text.front())))) {
      rest.strike = false;
    }
    // An inner run that could not open or close keeps only the shared emphasis.
    const bool opens =
        all.empty() || !is_punct_char(all.front()) || !is_letter_char(seen_before(out, out.size()));
    const bool closes = all.empty() || !is_punct_char(all.back()) || j + 1 == group.size() ||
                        !is_letter_char(group[j + 1].text.front());
    if (!opens || !closes) rest = Item{};
    // After an opening run of stars shared with the first run, a later star
    // inside the word would close against what is left of that run.
    if (j == 0) {
      merged_stars = (shared.bold || shared.italic) && (rest.bold || rest.italic) && !rest.strike;
    } else if (merged_stars && (rest.bold || rest.italic) && is_letter_char(seen_before(out, out.size()))) {
      rest = Item{};
    }
    // An opener touching the closer before it merges with it.
    if (j > 0 && rest.formatted()) {
      if (rest.strike && out.back() == '~' && (rest.bold || rest.italic)) rest.strike = false;
      const char open = rest.strike ? '~' : '*';
      // Merged between letters, "**" and "*" make one run closing one, opening the other.
      if (out.back() == open && !(open == '*' && star_run_end(out) + star_count(rest) == 3 && !all.empty() &&
                                  is_letter_char(all.front())))
        rest = Item{};
    }
    if (j > 0 && inner_opener_pairs_both_ways(out, all, rest, mode, in_link_text)) {
      rest.strike = false;
      if (inner_opener_pairs_both_ways(out, all, rest, mode, in_link_text)) rest = Item{};
    }
    write_emphasis(out, all, rest, mode, in_link_text);
  }
  if (shared.italic) out += "*";
  if (shared.bold) out += "**";
  if (shared.strike) out += "~~";
  out.append(trail);
}

// Whether the outer delimiters of the span s[begin, end) open and close where
// they stand, read as the parser reads them: stars see through tildes, a run
// of more than two tildes is text, and an opener touching a closer merges
// with it, which only a closing star and an opening pair (or the reverse)
// survive.
bool span_delimiters_act(std::string_view s, std::size_t begin, std::size_t end) {
  while (begin < end && is_space_char(s[begin])) ++begin;
  while (end > begin && is_space_char(s[end - 1])) --end;
  if (begin == end) return true;
  std::size_t p = begin;
  while (p < end && (s[p] == '~' || s[p] == '*')) {
    const char c = s[p];
    std::size_t q = p;
    while (q < end && s[q] == c) ++q;
    // An escaped delimiter before the span is text; an escaped first one is no opener.
    auto escaped = [&](std::size_t i) {
      std::size_t slashes = 0;
      while (slashes < i && s[i - 1 - slashes] == '\\') ++slashes;
      return slashes % 2 == 1;
    };
    if (escaped(p)) return false;
    std::size_t from = p;
    while (from > 0 && s[from - 1] == c && !escaped(from - 1)) --from;
    const char after = seen_after(s, q);
    if (q == end || after == 0 || is_space_char(after)) return false;
    if (c == '~' && q - from > 2) return false;
    if (from < p) {
      if (c != '*' || p != begin) return false;
      const char closed = seen_before(s, from);
      const std::string_view inner = s.substr(begin, end - begin);
      const std::size_t n = q - p;
      if (!(is_letter_char(closed) && p - from + n == 3 && is_letter_char(after) &&
            static_cast<std::size_t>(std::count(inner.begin(), inner.end(), '*')) == 2 * n))
        return false;
    } else if (!left_flanking(seen_before(s, from), after)) {
      return false;
    }
    p = q;
  }
  std::size_t r = end;
  while (r > p && (s[r - 1] == '~' || s[r - 1] == '*')) {
    const char c = s[r - 1];
    std::size_t o = r;
    while (o > p && s[o - 1] == c) --o;
    std::size_t to = r;
    while (to < s.size() && s[to] == c) ++to;
    if (c == '~' && to - o > 2) return false;
    // A closer is an opener read from the other side.
    const char before = seen_before(s, o);
    if (o == p || before == 0 || is_space_char(before)) return false;
    const char after = seen_after(s, to);
    const bool ws_after = after == 0 || is_space_char(after);
    if (is_punct_char(before) && !ws_after && !is_punct_char(after)) return false;
    r = o;
  }
  return true;
}

// Emphasised runs are written as spans of their shared emphasis (see
// `emphasis_group_end`). Where a span's delimiters would not act (inside a
// word next to punctuation, or touching another delimiter) strike is given
// up first, then the emphasis: the text stays whole, without stray stars.
std::string emphasis_span(const std::vector<Item>& items, std::size_t begin, std::size_t end,
                          std::string_view before, std::string_view after, InlineMode mode,
                          bool in_link_text) {
  std::vector<Item> group(items.begin() + static_cast<std::ptrdiff_t>(begin),
                          items.begin() + static_cast<std::ptrdiff_t>(end));
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string g;
    write_group(g, group, mode, in_link_text);
    const std::string around = std::string(before) + g + std::string(after);
    if (span_delimiters_act(around, before.size(), before.size() + g.size())) return g;
    bool changed = false;
    for (Item& it : group) {
      if (it.strike && (it.bold || it.italic)) {
        it.strike = false;
        changed = true;
      }
    }
    if (!changed) break;
  }
  std::string g;
  for (const Item& it : group) write_emphasis(g, it.text, Item{}, mode, in_link_text);
  return g;
}

// How the writing of an item begins, as far as delimiters before it care.
std::string written_start(const Item* it, InlineMode mode) {
  if (it == nullptr) return {};
  switch (it->kind) {
    case Item::Kind::Text: {
      if (it->code) return "`";
      if (it->formatted()) {
        if (!it->strike) return "*";
        if (it->bold || it->italic) return "~~*";
        const std::string_view core = text::trim(it->text);
        if (core.empty()) return "~~";
        return std::string("~~") + (is_punct_char(core.front()) ? '\\' : core.front());
      }
      // Punctuation there may be written escaped; it is no delimiter either way.
      if (it->text.empty()) return {};
      return std::string(1, is_punct_char(it->text.front()) ? '\\' : it->text.front());
    }
    case Item::Kind::LineBreak:
      return mode == kBlockMode ? "\\" : " ";
    case Item::Kind::Anchor:
      return "<";
    case Item::Kind::Math:
      return "$";
    case Item::Kind::Image:
      return "!";
    default:
      return "[";
  }
}

// What a delimiter looks at lies a few characters away at most.
std::string_view tail_of(std::string_view s) { return s.substr(s.size() > 32 ? s.size() - 32 : 0); }

void render_inlines_into(std::string& out, const Inlines& inlines, InlineMode mode, bool in_link_text,
                         const RenderContext& ctx, int depth, const LineTail& tail) {
  const std::size_t out_start = out.size();
  // One plain text run, the common case: nothing around it to consider.
  if (inlines.size() == 1) {
    if (const auto* t = inlines[0].get_if<model::Text>();
        t != nullptr && ((!is_on(t->bold) && !is_on(t->italic) && !is_on(t->strike) && !is_on(t->code)) ||
                         text::is_blank(t->text))) {
      EscapeContext ec;
      ec.at_line_start = true;
      ec.in_link_text = in_link_text;
      ec.later = tail.later;
      ec.nonspace_follows = tail.continues;
      escape_markdown_text_into(out, t->text, mode, ec);
      return;
    }
  }
  const std::vector<Item> items = flatten_inlines(inlines, ctx);
  const std::size_t n = items.size();
  std::vector<CloserFlags> after(n);
  CloserFlags acc = tail.later;
  for (std::size_t k = n; k-- > 0;) {
    after[k] = acc;
    or_into(acc, later_closer_flags(items[k], ctx, depth));
  }
  // The escaping context of the plain text item k.
  auto plain_context = [&](std::size_t k, bool at_line_start) {
    EscapeContext ec;
    ec.at_line_start = at_line_start;
    if (k + 1 < n) {
      using K = Item::Kind;
      const Item* next = &items[k + 1];
      ec.markup_follows = next->kind == K::Link || next->kind == K::Image || next->kind == K::NoteRef ||
                          next->kind == K::Math || (next->kind == K::Text && next->formatted());
      ec.nonspace_follows = next->kind == K::Anchor || next->kind == K::Checkbox ||
                            (mode != kHeadingMode && next->kind == K::LineBreak);
    } else {
      ec.nonspace_follows = tail.continues;
    }
    ec.later = after[k];
    ec.in_link_text = in_link_text;
    return ec;
  };
  // How item k will be written, as far as a span's delimiters before it care.
  auto start_of = [&](std::size_t k) {
    // Only punctuation may be written otherwise than it stands.
    if (k < n && items[k].kind == Item::Kind::Text && !items[k].formatted() && !items[k].text.empty() &&
        is_punct_char(items[k].text.front())) {
      std::string written;
      escape_markdown_text_into(written, std::string_view(items[k].text).substr(0, 16), mode,
                                plain_context(k, false));
      return written;
    }
    return written_start(k < n ? &items[k] : nullptr, mode);
  };
  for (std::size_t k = 0; k < n; ++k) {
    const Item& it = items[k];
    const Item* next = k + 1 < n ? &items[k + 1] : nullptr;
    switch (it.kind) {
      case Item::Kind::Text: {
        if (!it.formatted()) {
          const EscapeContext ec = plain_context(k, out.size() == out_start || out.back() == '\n');
          escape_markdown_text_into(out, it.text, mode, ec);
          break;
        }
        if (!it.code) {
          const std::size_t end = emphasis_group_end(items, k);
          const std::string_view before = tail_of(std::string_view(out).substr(out_start));
          std::string next = start_of(end);
          std::string span = emphasis_span(items, k, end, before, next, mode, in_link_text);
          if (end < n && emphasis_text(items[end])) {
            // The next span may lose its delimiters; then its text is what follows.
            const std::size_t second_end = emphasis_group_end(items, end);
            const std::string following =
                emphasis_span(items, end, second_end, tail_of(std::string(before) + span),
                              start_of(second_end), mode, in_link_text);
            if (following.substr(0, 4) != next.substr(0, 4)) {
              next = following.substr(0, 4);
              span = emphasis_span(items, k, end, before, next, mode, in_link_text);
            }
          }
          out += span;
          k = end - 1;
          break;
        }
        const std::string_view all = it.text;
        const std::string_view lead_trimmed = text::trim_start(all);
        const std::string_view core = text::trim_end(lead_trimmed);
        out.append(all.substr(0, all.size() - lead_trimmed.size()));
        write_code_span(core, mode, out);
        out.append(lead_trimmed.substr(core.size()));
        break;
      }
      case Item::Kind::Link:
        render_link(out, *it.link, mode, in_link_text, ctx, depth);
        break;
      case Item::Kind::Image: {
        const std::string_view alt = text::trim(it.text);
        if (it.src == nullptr || !it.src->has_value()) {
          if (!alt.empty()) {
            EscapeContext ec;
            ec.in_link_text = in_link_text;
            escape_markdown_text_into(out, alt, mode, ec);
          }
        } else {
          EscapeContext ec;
          ec.in_link_text = true;
          out += "![";
          // "![^" is no image in the preview.
          if (alt.starts_with('^')) out += '\\';
          escape_markdown_text_into(out, alt, mode, ec);
          out += "](";
          out += encode_link_destination(**it.src);
          out += ')';
        }
        break;
      }
      case Item::Kind::Anchor:
        if (auto id = ctx.bookmark_anchor_to_emit(it.text)) {
          out += "<a id=\"";
          out += *id;
          out += "\"></a>";
        }
        break;
      case Item::Kind::NoteRef:
        if (auto found = ctx.note_numbers.find(it.text); found != ctx.note_numbers.end()) {
          out += "[^";
          out += std::to_string(found->second);
          out += ']';
        }
        break;
      case Item::Kind::LineBreak:
        if (mode == kBlockMode) {
          // Renderers that link bare addresses would take a backslash right after one into it.
          out += ends_with_web_address(out) ? " \\\n" : "\\\n";
        } else {
          out += mode == kHeadingMode ? " " : "\n";
        }
        break;
      case Item::Kind::Math:
        write_inline_math(it.text, mode, out);
        break;
      case Item::Kind::Checkbox: {
        out += it.checked ? "[x]" : "[ ]";
        bool space = next != nullptr && next->kind != Item::Kind::LineBreak;
        if (space && next->kind == Item::Kind::Text) {
          std::size_t pos = 0;
          space = next->text.empty() || !text::is_white_space(text::next_char(next->text, pos));
        }
        if (space) out += ' ';
        break;
      }
    }
  }
}

// A cell is written as one line of inline text, so a delimiter of one of
// its paragraphs can pair with one of a later paragraph ("6g*20<br>3mg*100"
// would be emphasis). For each paragraph and heading of a cell that holds
// more than one block of text: what the blocks after it can close, in the
// order the cell writes them, and that the line goes on after it.
std::unordered_map<const model::Block*, LineTail> cell_line_tails(const model::Blocks& blocks,
                                                                  const RenderContext& ctx) {
  std::vector<const model::Block*> order;
  std::vector<const model::Block*> todo;  // the next block on top
  auto push_all = [&todo](const model::Blocks& bs) {
    for (auto it = bs.rbegin(); it != bs.rend(); ++it) todo.push_back(&*it);
  };
  push_all(blocks);
  while (!todo.empty()) {
    const model::Block* b = todo.back();
    todo.pop_back();
    if (const auto* l = b->get_if<model::List>()) {
      for (auto it = l->items.rbegin(); it != l->items.rend(); ++it) push_all(it->blocks);
    } else if (const auto* t = b->get_if<model::Table>()) {
      for (auto row = t->rows.rbegin(); row != t->rows.rend(); ++row) {
        for (auto slot = row->rbegin(); slot != row->rend(); ++slot) {
          if (const auto* cell = std::get_if<model::CellSlot>(&*slot)) push_all(cell->blocks);
        }
      }
    } else if (const auto* q = b->get_if<model::Quote>()) {
      push_all(q->blocks);
    } else {
      order.push_back(b);
    }
  }
  std::unordered_map<const model::Block*, LineTail> tails;
  if (order.size() < 2) return tails;
  auto set = [](CloserFlags& f, DelimiterClass c) { f[static_cast<std::size_t>(c)] = true; };
  CloserFlags acc{};
  for (std::size_t k = order.size(); k-- > 0;) {
    const model::Block& b = *order[k];
    const Inlines* inlines = nullptr;
    if (const auto* p = b.get_if<model::Paragraph>()) {
      inlines = &p->inlines;
    } else if (const auto* h = b.get_if<model::Heading>()) {
      inlines = &h->inlines;
    }
    if (inlines != nullptr && k + 1 < order.size()) tails.emplace(&b, LineTail{acc, true});
    if (inlines != nullptr) {
      const std::vector<Item> items = flatten_inlines(*inlines, ctx);
      for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        if (i == 0 && it.kind == Item::Kind::Text && !it.formatted()) {
          // It follows "<br>": a run at its start can close after the ">",
          // and the first "$" of a "$$" there closes inline math.
          mark_closing_runs(">" + it.text, acc);
          if (it.text.starts_with('$')) acc[static_cast<std::size_t>(DelimiterClass::Dollar)] = true;
        } else {
          or_into(acc, later_closer_flags(it, ctx, 0));
        }
      }
      if (b.get_if<model::Heading>() != nullptr) set(acc, DelimiterClass::Star);  // written bold
    } else if (b.get_if<model::CodeBlock>() != nullptr) {
      set(acc, DelimiterClass::Backtick);
    } else if (b.get_if<model::MathBlock>() != nullptr) {
      set(acc, DelimiterClass::Dollar);
    }
  }
  return tails;
}

std::string finalize_cell(const std::vector<std::string>& pieces) {
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) joined += "<br>";
    joined += pieces[i];
  }
  std::string out;
  std::size_t start = 0;
  bool first = true;
  while (start <= joined.size()) {
    std::size_t end = joined.find('\n', start);
    if (end == std::string::npos) end = joined.size();
    std::string_view line(joined.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = text::trim(line);
    if (!line.empty()) {
      if (!first) out += "<br>";
      first = false;
      out += line;
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

std::optional<std::string_view> RenderContext::bookmark_anchor_to_emit(std::string_view name) const {
  auto it = anchors.find(std::string(name));
  if (it == anchors.end() || !it->second.emit) return std::nullopt;
  return std::string_view(it->second.anchor);
}

std::optional<std::string_view> RenderContext::resolve_internal_target(std::string_view target) const {
  auto it = anchors.find(std::string(target));
  if (it == anchors.end()) return std::nullopt;
  return std::string_view(it->second.anchor);
}

std::string render_inlines(const Inlines& inlines, InlineMode mode, bool in_link_text,
                           const RenderContext& ctx) {
  std::string out;
  render_inlines_into(out, inlines, mode, in_link_text, ctx, 0);
  return out;
}

void render_table_cell_into(std::string& out, const model::Blocks& blocks, const RenderContext& ctx) {
  // A single paragraph is one line unless it holds line breaks.
  if (blocks.size() == 1) {
    if (const auto* p = blocks[0].get_if<model::Paragraph>()) {
      const std::size_t start = out.size();
      render_inlines_into(out, p->inlines, kCellMode, false, ctx, 0);
      const std::string_view added(out.data() + start, out.size() - start);
      if (added.find('\n') == std::string_view::npos) {
        const std::string_view trimmed = text::trim(added);
        const std::size_t lead = static_cast<std::size_t>(trimmed.data() - added.data());
        const std::size_t len = trimmed.size();
        if (lead != 0) out.erase(start, lead);
        out.resize(start + len);
        return;
      }
      out.resize(start);
    }
  }
  out += render_table_cell(blocks, ctx);
}

void render_text_cell_into(std::string& out, std::string_view text, const RenderContext& ctx) {
  // Printable ASCII without markup characters is written as it is, less the
  // spaces around it (the only white space it can hold).
  bool printable = true;
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b >= 0x7F || cell_markup_byte(b)) {
      printable = false;
      break;
    }
  }
  if (printable) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    out.append(text.data() + b, e - b);
    return;
  }
  const std::size_t start = out.size();
  EscapeContext ec;
  ec.at_line_start = true;
  escape_markdown_text_into(out, text, kCellMode, ec);
  const std::string_view added(out.data() + start, out.size() - start);
  if (added.find('\n') == std::string_view::npos) {
    const std::string_view trimmed = text::trim(added);
    const std::size_t lead = static_cast<std::size_t>(trimmed.data() - added.data());
    const std::size_t len = trimmed.size();
    if (lead != 0) out.erase(start, lead);
    out.resize(start + len);
    return;
  }
  out.resize(start);
  model::Blocks cell;
  cell.push_back(model::paragraph_text(std::string(text)));
  out += render_table_cell(cell, ctx);
}

std::string render_table_cell(const model::Blocks& blocks, const RenderContext& ctx) {
  // Lists, quotes and nested tables inside a cell are walked with an
  // explicit stack; each frame collects the pieces of one container.
  enum class Kind : std::uint8_t { Seq, Item, List, Table, Cell };
  struct Frame {
    Kind kind = Kind::Seq;
    std::vector<const model::Block*> work;
    std::size_t idx = 0;
    std::vector<std::string> pieces;
    std::string marker;                   // Item
    const model::List* list = nullptr;    // List
    const model::Table* table = nullptr;  // Table
    std::size_t row = 0, slot = 0;
    std::vector<std::string> row_texts;
  };
  auto seq_of = [](Kind kind, const model::Blocks& bs) {
    Frame f;
    f.kind = kind;
    f.work.reserve(bs.size());
    for (const model::Block& b : bs) f.work.push_back(&b);
    return f;
  };
  const auto tails = cell_line_tails(blocks, ctx);
  auto render_cell_inlines = [&](const model::Block& b, const Inlines& inlines) {
    std::string t;
    const auto found = tails.find(&b);
    render_inlines_into(t, inlines, kCellMode, false, ctx, 0,
                        found == tails.end() ? LineTail{} : found->second);
    return t;
  };
  std::vector<Frame> stack;
  stack.push_back(seq_of(Kind::Seq, blocks));
  std::string result;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.kind == Kind::List) {
      const auto& items = f.list->items;
      if (f.idx < items.size()) {
        const std::size_t k = f.idx++;
        const model::ListItem& item = items[k];
        std::string marker;
        if (item.label) {
          marker = escape_label_text(*item.label, kCellMode) + " ";
        } else if (f.list->style == model::kBullet) {
          marker = "\u2022 ";
        } else {
          const std::uint64_t start = f.list->start;
          const std::uint64_t num = start > UINT64_MAX - k ? UINT64_MAX : start + k;
          marker = model::list_marker(f.list->style, num) + " ";
        }
        Frame child = seq_of(Kind::Item, item.blocks);
        child.marker = std::move(marker);
        stack.push_back(std::move(child));
        continue;
      }
    } else if (f.kind == Kind::Table) {
      const auto& rows = f.table->rows;
      if (f.row < rows.size()) {
        const model::TableRow& row = rows[f.row];
        if (f.slot < row.size()) {
          const model::TableSlot& s = row[f.slot++];
          if (const auto* cell = std::get_if<model::CellSlot>(&s)) {
            stack.push_back(seq_of(Kind::Cell, cell->blocks));
          } else {
            f.row_texts.emplace_back();
          }
          continue;
        }
        const bool any = std::any_of(f.row_texts.begin(), f.row_texts.end(),
                                     [](const std::string& t) { return !t.empty(); });
        if (any) {
          std::string line;
          for (std::size_t i = 0; i < f.row_texts.size(); ++i) {
            if (i > 0) line += " / ";
            line += f.row_texts[i];
          }
          f.pieces.push_back(std::move(line));
        }
        f.row_texts.clear();
        ++f.row;
        f.slot = 0;
        continue;
      }
    } else if (f.idx < f.work.size()) {
      const model::Block& b = *f.work[f.idx++];
      if (const auto* p = b.get_if<model::Paragraph>()) {
        std::string t = render_cell_inlines(b, p->inlines);
        if (!text::is_blank(t)) f.pieces.push_back(std::move(t));
      } else if (const auto* h = b.get_if<model::Heading>()) {
        const std::string t = render_cell_inlines(b, h->inlines);
        const std::string_view tt = text::trim(t);
        if (!tt.empty()) f.pieces.push_back("**" + std::string(tt) + "**");
      } else if (const auto* l = b.get_if<model::List>()) {
        Frame child;
        child.kind = Kind::List;
        child.list = l;
        stack.push_back(std::move(child));
      } else if (const auto* t = b.get_if<model::Table>()) {
        Frame child;
        child.kind = Kind::Table;
        child.table = t;
        stack.push_back(std::move(child));
      } else if (const auto* q = b.get_if<model::Quote>()) {
        // Children go into the same pieces: splice them in after this block.
        std::vector<const model::Block*> rest(f.work.begin() + static_cast<long>(f.idx), f.work.end());
        f.work.resize(f.idx);
        for (const model::Block& c : q->blocks) f.work.push_back(&c);
        f.work.insert(f.work.end(), rest.begin(), rest.end());
      } else if (const auto* c = b.get_if<model::CodeBlock>()) {
        const std::string_view code = text::trim(c->text);
        if (!code.empty()) {
          std::string span;
          write_code_span(code, kCellMode, span);
          f.pieces.push_back(std::move(span));
        }
      } else if (const auto* m = b.get_if<model::MathBlock>()) {
        const std::string_view tex = text::trim(m->tex);
        if (!tex.empty()) {
          std::string span;
          write_inline_math(tex, kCellMode, span);
          f.pieces.push_back(std::move(span));
        }
      }
      continue;
    }
    // The frame is complete: hand its result to the enclosing frame.
    Frame done = std::move(stack.back());
    stack.pop_back();
    if (stack.empty()) {
      result = finalize_cell(done.pieces);
      break;
    }
    Frame& parent = stack.back();
    switch (done.kind) {
      case Kind::Item:
        if (!done.pieces.empty()) {
          std::string line = done.marker;
          for (std::size_t i = 0; i < done.pieces.size(); ++i) {
            if (i > 0) line += ' ';
            line += done.pieces[i];
          }
          parent.pieces.push_back(std::move(line));
        }
        break;
      case Kind::Cell:
        parent.row_texts.push_back(finalize_cell(done.pieces));
        break;
      default:
        for (std::string& p : done.pieces) parent.pieces.push_back(std::move(p));
        break;
    }
  }
  return result;
}

std::vector<std::string> normalize_paragraph_lines(std::string_view t) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < t.size()) {
    std::size_t end = t.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = t.size();
    std::string_view line = t.substr(start, end - start);
    if (!line.empty() && line.back() == '\r' && !last) line.remove_suffix(1);
    line = text::trim_start(line);
    std::size_t backslashes = 0;
    while (backslashes < line.size() && line[line.size() - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 0) line = text::trim_end(line);
    // Only an odd last backslash is a hard break; pairs are escaped text
    // backslashes, and a line of them is not blank.
    const std::string_view without = line.substr(0, line.size() - backslashes % 2);
    if (text::is_blank(without)) {
      lines.emplace_back();
    } else {
      lines.emplace_back(line);
    }
    start = end + 1;
  }
  return lines;
}

}  // namespace folivex::render::markdown
