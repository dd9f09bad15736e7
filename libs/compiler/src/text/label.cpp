/*
 * Lays out label text as lines of styled text and icon runs with estimated widths.
 * layout_label_lines turns simple text straight into one run and sends other text through line
 * splitting, tag and emphasis parsing, icon extraction and entity decoding, in that order; lines
 * that are too wide go through the greedy Wrapper. Widths come from one fixed per-character model,
 * not from a font. fit_value_label uses the same model to shrink or cut a one-line label to a
 * given width.
 */
#include "text/label.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "text/entities.h"
#include "util/unicode.h"

namespace orvane::text {
namespace {

bool is_ws(char32_t c) { return util::is_js_whitespace(c); }

std::string_view trim(std::string_view s) { return util::js_trim(s); }

// "fa" + optional b/k/l/r/s + ":fa-" at pos; returns the length of the prefix.
std::size_t icon_prefix_at(std::string_view s, std::size_t pos) {
  if (s.substr(pos, 2) != "fa") return 0;
  std::size_t p = pos + 2;
  if (p < s.size() && std::string_view("bklrs").find(s[p]) != std::string_view::npos &&
      s.substr(p + 1, 4) == ":fa-")
    return p + 5 - pos;
  if (s.substr(p, 4) == ":fa-") return p + 4 - pos;
  return 0;
}

// Length of a whole icon reference at pos (prefix and at least one name byte).
std::size_t icon_ref_at(std::string_view s, std::size_t pos) {
  const std::size_t pre = icon_prefix_at(s, pos);
  if (!pre) return 0;
  std::size_t p = pos + pre;
  const std::size_t name = p;
  while (p < s.size() && (util::is_word_byte(static_cast<unsigned char>(s[p])) || s[p] == '-')) ++p;
  return p > name ? p - pos : 0;
}

bool has_icon_prefix(std::string_view s) {
  for (std::size_t p = s.find("fa"); p != std::string_view::npos; p = s.find("fa", p + 1))
    if (icon_prefix_at(s, p)) return true;
  return false;
}

// Decodes entities only now, after tags, emphasis and icons were recognised, so an encoded
// asterisk or less-than sign shows as a character and cannot start markup. Text in the same style
// as the last text run is merged into it.
void append_text_piece(std::vector<LabelRun>& runs, std::string_view piece, LabelStyle style) {
  const std::string text = decoded(piece);
  if (!runs.empty() && !runs.back().icon && runs.back().style == style) {
    runs.back().text += text;
  } else {
    runs.push_back(LabelRun{text, std::nullopt, 0, style});
  }
}

void trim_last_text_run(std::vector<LabelRun>& runs) {
  if (!runs.empty() && !runs.back().icon)
    runs.back().text = std::string(trim_end_whitespace(runs.back().text));
}

// Flushes a buffer into a line's runs, splitting out icon references.
void push_label_text(std::vector<LabelRun>& runs, std::string& buf, LabelStyle style,
                     const IconLookup* icons) {
  if (buf.empty()) return;
  if (buf.find(":fa-") == std::string::npos) {
    append_text_piece(runs, buf, style);
    buf.clear();
    return;
  }
  std::string_view s = buf;
  std::size_t text_start = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t len = icon_ref_at(s, i);
    if (!len) {
      ++i;
      continue;
    }
    if (i > text_start) append_text_piece(runs, s.substr(text_start, i - text_start), style);
    const std::string_view ref = s.substr(i, len);
    std::size_t next = i + len;
    bool known = false;
    if (icons && *icons) {
      auto markup = (*icons)(ref);
      known = markup && !markup->empty();
    }
    if (known) {
      runs.push_back(LabelRun{"", std::string(ref), 0, style});
    } else {
      // A reference without markup is dropped together with one following space, so "a fa:fa-x b"
      // becomes "a b" with a single space. At the end of the buffer the space before it goes
      // instead.
      if (next < s.size() && s[next] == ' ') ++next;
      if (next >= s.size()) trim_last_text_run(runs);
    }
    i = text_start = next;
  }
  if (text_start < s.size()) append_text_piece(runs, s.substr(text_start), style);
  buf.clear();
}

// Greedy line breaker. w is the sum of the run widths in cur, and a line moves to out when the
// next piece does not fit. A word wider than max_width is not split and overflows its line.
struct Wrapper {
  double font_size;
  double max_width;
  TextMetrics& out;
  std::vector<LabelRun> cur;
  double w = 0;
  std::uint64_t last_units = 0;  // units of cur.back() when it is a text run

  double measure(std::string_view s) const { return measure_text_width(s, font_size).width; }

  void finish() {
    // Trailing spaces were kept while the line could still grow; at a break they are cut and taken
    // out of the width. Text before a final icon keeps its spaces.
    if (!cur.empty() && !cur.back().icon) {
      const std::string trimmed(trim_end_whitespace(cur.back().text));
      if (trimmed.size() != cur.back().text.size()) {
        const double nw = measure(trimmed);
        w += nw - cur.back().width;
        cur.back().text = trimmed;
        cur.back().width = nw;
      }
    }
    out.lines.push_back(std::move(cur));
    out.line_widths.push_back(w);
    cur.clear();
    w = 0;
  }

  void add(const std::vector<LabelRun>& runs) {
    const double icon_w = 1.25 * font_size;
    for (const LabelRun& run : runs) {
      if (run.icon) {
        if (w > 0 && w + icon_w > max_width) finish();
        LabelRun copy = run;
        copy.width = icon_w;
        cur.push_back(std::move(copy));
        w += icon_w;
        continue;
      }
      // Each run is cut into pieces separately, so a change of style or an icon is a possible
      // break even inside a word.
      std::string_view t = run.text;
      std::size_t p = 0;
      while (p < t.size()) {
        // piece: leading ws, word, trailing ws
        std::size_t a = p;
        while (a < t.size() && is_ws(util::decode_utf8(t, a).cp)) a += util::decode_utf8(t, a).len;
        std::size_t b = a;
        while (b < t.size() && !is_ws(util::decode_utf8(t, b).cp)) b += util::decode_utf8(t, b).len;
        std::size_t c = b;
        while (c < t.size() && is_ws(util::decode_utf8(t, c).cp)) c += util::decode_utf8(t, c).len;
        std::string_view piece = t.substr(p, c - p);
        if (w > 0) {
          // The fit test leaves out trailing spaces, since finish() would cut them. At size 16 and
          // width 100, "hello " takes 57.6 and "world" adds 48, making 105.6, so "world" moves to
          // a new line.
          const double pw = measure(t.substr(p, b - p));
          if (w + pw > max_width) {
            finish();
            piece = t.substr(a, c - a);
          }
        }
        if (!cur.empty() && !cur.back().icon && cur.back().style == run.style) {
          // Widths are additive in the model: extend the unit count instead
          // of measuring the grown run again.
          cur.back().text += piece;
          last_units =
              std::min<std::uint64_t>(last_units + measure_text_width(piece, font_size).units, 4294967295u);
          cur.back().width = font_size * static_cast<double>(last_units) / 1000.0;
          w = 0;
          for (const auto& r : cur) w += r.width;
        } else {
          // last_units is stale after an icon or a finished line; it is set here before the branch
          // above can use it again.
          last_units = measure_text_width(piece, font_size).units;
          const double pw = measure(piece);
          cur.push_back(LabelRun{std::string(piece), std::nullopt, pw, run.style});
          w += pw;
        }
        p = c;
      }
    }
  }

  void end() {
    if (!cur.empty() || out.lines.empty()) finish();
  }
};

// Appends one logical line, wrapped if its runs together are wider than max_width. An empty line
// is kept, and lines and line_widths grow in step so that an index means the same line in both.
void add_line(TextMetrics& out, std::vector<LabelRun> runs, double font_size, double max_width) {
  double lw = 0;
  for (auto& r : runs) {
    r.width = r.icon ? 1.25 * font_size : measure_text_width(r.text, font_size).width;
    lw += r.width;
  }
  if (lw > max_width) {
    TextMetrics part;
    Wrapper wr{font_size, max_width, part, {}, 0, 0};
    wr.add(runs);
    wr.end();
    for (std::size_t i = 0; i < part.lines.size(); ++i) {
      out.lines.push_back(std::move(part.lines[i]));
      out.line_widths.push_back(part.line_widths[i]);
    }
  } else {
    out.lines.push_back(std::move(runs));
    out.line_widths.push_back(lw);
  }
}

void totals(TextMetrics& m) {
  const double count = static_cast<double>(std::min<std::size_t>(m.lines.size(), 4294967295u));
  m.height = count * m.line_height;
  m.width = 0;
  for (double w : m.line_widths) m.width = std::fmax(m.width, w);
}

// A "<br>" family tag at pos: returns its length or 0. "</br>" counts too, as
// HTML parsers read it as a line break.
std::size_t br_tag_at(std::string_view s, std::size_t pos) {
  if (pos >= s.size() || s[pos] != '<') return 0;
  std::size_t p = pos + 1;
  if (p < s.size() && s[p] == '/') ++p;
  // Setting bit 0x20 folds ASCII upper case to lower, so BR matches too. After the name only
  // whitespace, one slash and the closing bracket may follow; a br with attributes is no match
  // here.
  if (p + 2 > s.size() || (s[p] | 0x20) != 'b' || (s[p + 1] | 0x20) != 'r') return 0;
  p += 2;
  while (p < s.size()) {
    const util::Decoded d = util::decode_utf8(s, p);
    if (!is_ws(d.cp)) break;
    p += d.len;
  }
  if (p < s.size() && s[p] == '/') ++p;
  if (p < s.size() && s[p] == '>') return p + 1 - pos;
  return 0;
}

// Breaks at a newline, at a backslash followed by the letter n, and at br tags. The result holds
// at least one entry, and a break at the very end adds an empty one.
std::vector<std::string> split_logical_lines(std::string_view s) {
  std::vector<std::string> lines;
  std::string cur;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '\n') {
      lines.push_back(std::move(cur));
      cur.clear();
      ++i;
      continue;
    }
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      lines.push_back(std::move(cur));
      cur.clear();
      i += 2;
      continue;
    }
    if (const std::size_t br = br_tag_at(s, i)) {
      lines.push_back(std::move(cur));
      cur.clear();
      i += br;
      continue;
    }
    cur.push_back(s[i++]);
  }
  lines.push_back(std::move(cur));
  return lines;
}

// Removes the smallest indent of the non-blank lines from every line: indents of 4, 2 and 6 become
// 2, 0 and 4. Blank lines do not count towards the minimum and lose at most what they have. Only a
// newline separates lines here, so carriage returns must be converted first.
std::string remove_common_indent(std::string_view s) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = s.find('\n', start);
    lines.push_back(s.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  std::uint64_t min = std::numeric_limits<std::uint64_t>::max();
  for (auto l : lines)
    if (!trim(l).empty()) min = std::min(min, util::count_leading_js_whitespace(l));
  if (min == std::numeric_limits<std::uint64_t>::max() || min == 0) return std::string(s);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view l = lines[i];
    std::uint64_t k = 0;
    std::size_t p = 0;
    while (k < min && p < l.size()) {
      const util::Decoded d = util::decode_utf8(l, p);
      if (!is_ws(d.cp)) break;
      p += d.len;
      ++k;
    }
    if (i > 0) out.push_back('\n');
    out.append(l.substr(p));
  }
  return out;
}

// A recognised tag at pos: its length, whether it closes, and its name.
struct Tag {
  std::size_t len;
  bool closing;
  std::string_view name;
};
// Next ">" and "<" at or after a position, cached as the walk moves forward
// so that many unclosed tags do not rescan the line.
struct NextCache {
  std::size_t gt = 0, lt = 0;
  bool gt_valid = false, lt_valid = false;
  std::size_t find(std::string_view s, char c, std::size_t from) {
    std::size_t& v = c == '>' ? gt : lt;
    bool& ok = c == '>' ? gt_valid : lt_valid;
    // Valid only for one string and positions that do not decrease: a cached hit at or past from
    // is reused, which would skip nearer matches if from moved back. A cached npos is final.
    if (!ok || (v != std::string_view::npos && v < from)) {
      v = s.find(c, from);
      ok = true;
    }
    return v;
  }
};

// Expects a less-than sign at pos. A letter must follow directly or after a slash, so "a < b"
// stays text. A tag with attributes must close before the next less-than sign.
std::optional<Tag> tag_at(std::string_view s, std::size_t pos, NextCache& cache) {
  std::size_t p = pos + 1;
  bool closing = false;
  if (p < s.size() && s[p] == '/') {
    closing = true;
    ++p;
  }
  if (p >= s.size() || !util::is_ascii_alpha(static_cast<unsigned char>(s[p]))) return std::nullopt;
  const std::size_t n0 = p;
  while (p < s.size() && (util::is_word_byte(static_cast<unsigned char>(s[p])) || s[p] == '-')) ++p;
  const std::string_view name = s.substr(n0, p - n0);
  if (p < s.size() && s[p] == '>') return Tag{p + 1 - pos, closing, name};
  if (p + 1 < s.size() && s[p] == '/' && s[p + 1] == '>') return Tag{p + 2 - pos, closing, name};
  if (p < s.size() && is_ws(util::decode_utf8(s, p).cp)) {
    const std::size_t gt = cache.find(s, '>', p);
    const std::size_t lt = cache.find(s, '<', p);
    if (gt != std::string_view::npos && (lt == std::string_view::npos || gt < lt))
      return Tag{gt + 1 - pos, closing, name};
  }
  return std::nullopt;
}

// Turns one logical line into runs. buf collects characters in the current style and is flushed
// before the style changes. Tags of other names are removed without effect; b, strong, i and em
// alter the style, with or without markdown. Styles start from base on each line and do not carry
// over.
std::vector<LabelRun> markup_line(std::string_view line, bool markdown, LabelStyle base,
                                  const IconLookup* icons) {
  std::vector<LabelRun> runs;
  std::string buf;
  LabelStyle style = base;
  // Styles opened by markdown markers, kept apart from those set by tags. It records the style,
  // not the marker character, so an underscore can end what an asterisk began.
  LabelStyle open = 0;
  const std::string_view s = trim(line);
  NextCache cache;
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '<') {
      if (auto tag = tag_at(s, i, cache)) {
        LabelStyle bit = 0;
        if (util::equals_ignore_ascii_case(tag->name, "b") ||
            util::equals_ignore_ascii_case(tag->name, "strong"))
          bit = kBold;
        else if (util::equals_ignore_ascii_case(tag->name, "i") ||
                 util::equals_ignore_ascii_case(tag->name, "em"))
          bit = kItalic;
        if (bit) {
          push_label_text(runs, buf, style, icons);
          // Closing returns the bit to its base value, so in a label that is bold throughout a
          // closing b tag leaves bold on.
          if (tag->closing)
            style = static_cast<LabelStyle>((style & ~bit) | (base & bit));
          else
            style = static_cast<LabelStyle>(style | bit);
        }
        i += tag->len;
        continue;
      }
    }
    if (markdown && (c == '*' || c == '_')) {
      const bool dbl = i + 1 < s.size() && s[i + 1] == c;
      const std::size_t rl = dbl ? 2 : 1;
      const LabelStyle bit = dbl ? kBold : kItalic;
      // Line ends count as spaces, so a marker cannot close at the start or open at the end. Whole
      // characters are decoded, as a neighbour may take several bytes.
      const char32_t p = i == 0 ? U' ' : util::decode_utf8_before(s, i).cp;
      const char32_t q = i + rl >= s.size() ? U' ' : util::decode_utf8(s, i + rl).cp;
      const std::string_view run_text = s.substr(i, rl);
      bool acts = false;
      bool opening = false;
      if (open & bit) {
        acts = !is_ws(p);
      } else {
        // An opener needs text right after it and the same marker later on the line, so "2 * 3"
        // and a lone asterisk stay literal.
        acts = !is_ws(q) && s.substr(i + rl).find(run_text) != std::string_view::npos;
        opening = true;
      }
      if (acts && c == '_') {
        auto wordish = [](char32_t x) {
          return x < 0x80 && util::is_word_byte(static_cast<unsigned char>(x));
        };
        // Underscores between word characters, as in snake_case, are literal; asterisks may act
        // inside a word.
        if (wordish(p) && wordish(q)) acts = false;
      }
      if (acts) {
        push_label_text(runs, buf, style, icons);
        if (opening) {
          open = static_cast<LabelStyle>(open | bit);
          style = static_cast<LabelStyle>(style | bit);
        } else {
          open = static_cast<LabelStyle>(open & ~bit);
          style = static_cast<LabelStyle>((style & ~bit) | (base & bit));
        }
        i += rl;
        continue;
      }
      buf.push_back(c);
      ++i;
      continue;
    }
    buf.push_back(c);
    ++i;
  }
  push_label_text(runs, buf, style, icons);
  return runs;
}

}  // namespace

// Adds up units of a thousandth of the font size: 0 for control and combining characters, 1200 for
// wide ones such as CJK and everything from U+10000, 600 for the rest. Ten ASCII letters at size
// 16 give 6000 units, a width of 96. The sum is capped at the largest 32-bit value, so the cast
// below cannot wrap.
TextWidth measure_text_width(std::string_view text, double font_size) {
  std::uint64_t units = 0;
  util::DrawnMarkRun marks;  // the marks past a run's limit are not drawn
  for (std::size_t i = 0; i < text.size();) {
    const util::Decoded d = util::decode_utf8(text, i);
    i += d.len;
    const char32_t c = d.cp;
    if (!marks.keeps(c)) continue;
    std::uint32_t u;
    if (c < 0x20 || (c >= 0x300 && c <= 0x36F) || (c >= 0x200B && c <= 0x200F) || c == 0xFEFF ||
        (c >= 0xFE00 && c <= 0xFE0F)) {
      u = 0;
    } else if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
               (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
               (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x10000) {
      u = 1200;
    } else {
      u = 600;
    }
    units = std::min<std::uint64_t>(units + u, 4294967295u);
  }
  const auto n = static_cast<std::uint32_t>(units);
  return {n, font_size * static_cast<double>(n) / 1000.0};
}

// Rounds 1.5 times the size to a whole number, halves up: 16 gives 24 and 15 gives 23.
double line_height_for(double font_size) {
  const double h = font_size * 1.5;
  const double f = std::floor(h);
  return h - f >= 0.5 ? f + 1 : f;
}

std::string_view trim_end_whitespace(std::string_view text) { return util::js_trim_end(text); }

TextMetrics layout_label_lines(std::string_view text, bool markdown, LabelStyle style,
                               const IconLookup* icons, double font_size, double max_width) {
  TextMetrics m;
  // Empty text returns before font size and line height are set and adds no line; text of spaces
  // only still yields one line.
  if (text.empty()) return m;
  m.font_size = font_size;
  m.line_height = line_height_for(font_size);
  // Text with none of the characters that start markup, breaks, references or icons skips the
  // parsing. A new piece of syntax needs its first character added here, or such labels would show
  // it raw.
  const bool plain = text.find_first_of("*<\\_\n&") == std::string_view::npos &&
                     text.find(kPlaceholderOpen.substr(0, 3)) == std::string_view::npos &&
                     !has_icon_prefix(text);
  if (plain) {
    const std::string_view t = trim(text);
    const double w = measure_text_width(t, font_size).width;
    if (w > max_width && t.find(' ') != std::string_view::npos) {
      Wrapper wr{font_size, max_width, m, {}, 0, 0};
      wr.add({LabelRun{std::string(t), std::nullopt, w, style}});
      wr.end();
    } else {
      m.lines.push_back({LabelRun{std::string(t), std::nullopt, w, style}});
      m.line_widths.push_back(w);
    }
    totals(m);
    return m;
  }
  std::string work(text);
  if (markdown) {
    if (work.find('\r') != std::string::npos) {
      std::string n;
      for (std::size_t i = 0; i < work.size(); ++i) {
        if (work[i] == '\r') {
          n.push_back('\n');
          if (i + 1 < work.size() && work[i + 1] == '\n') ++i;
        } else {
          n.push_back(work[i]);
        }
      }
      work = std::move(n);
    }
    work = remove_common_indent(work);
  }
  const std::string trimmed(trim(work));
  for (const std::string& line : split_logical_lines(trimmed))
    add_line(m, markup_line(line, markdown, style, icons), font_size, max_width);
  totals(m);
  return m;
}

// char_ends[k - 1] is the byte end of the k-th character, so the cut falls between UTF-8
// sequences. A k of 0 or beyond the count gives the bare ellipsis.
std::string truncate_with_ellipsis(std::string_view text, const std::vector<std::size_t>& char_ends,
                                   std::size_t k) {
  std::string out;
  if (k > 0 && k <= char_ends.size()) out = std::string(util::js_trim_end(text.substr(0, char_ends[k - 1])));
  out += "\xE2\x80\xA6";
  return out;
}

std::optional<FittedLabel> fit_value_label(std::string_view text, double max_width, double font_size,
                                           double min_font_size) {
  if (text.empty() || !(max_width > 0)) return std::nullopt;
  const double w = measure_text_width(text, font_size).width;
  if (w <= max_width) return FittedLabel{std::string(text), font_size, w};
  // Width scales with size, so this jumps near the largest whole size that fits. Twenty ASCII
  // letters at 16 measure 192; for a width of 100, size 8 is tried and measures 96. With a minimum
  // of 10 the loop tries 10, gets 120 and gives up.
  double s = std::floor(font_size * max_width / w);
  if (!(s >= min_font_size)) s = min_font_size;
  while (s >= min_font_size) {
    const double sw = measure_text_width(text, s).width;
    if (sw <= max_width) return FittedLabel{std::string(text), s, sw};
    s -= 1;
  }
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < text.size();) {
    i += util::decode_utf8(text, i).len;
    ends.push_back(i);
  }
  const std::size_t n = ends.size();
  if (n < 2) return std::nullopt;
  auto fits = [&](std::size_t k) {
    return measure_text_width(truncate_with_ellipsis(text, ends, k), min_font_size).width <= max_width;
  };
  // Searches for the longest prefix that fits with its ellipsis at the minimum size; all n
  // characters are known not to fit. Rounding mid up makes lo advance when hi is lo + 1. In the
  // example above, 15 letters and the ellipsis take 96.
  std::size_t lo = 0, hi = n - 1;
  while (lo < hi) {
    const std::size_t mid = (lo + hi + 1) / 2;
    if (fits(mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  // Not even one character fits beside the ellipsis, and an ellipsis alone is not returned as a
  // label.
  if (lo == 0) return std::nullopt;
  std::string cand = truncate_with_ellipsis(text, ends, lo);
  const double cw = measure_text_width(cand, min_font_size).width;
  if (cw > max_width) return std::nullopt;
  return FittedLabel{std::move(cand), min_font_size, cw};
}

}  // namespace orvane::text
