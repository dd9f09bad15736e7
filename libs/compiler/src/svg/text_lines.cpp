/*
 * Breaks label text into measured lines and writes such lines out as SVG. One function wraps raw
 * text itself, two prepare a string and pass it to the shared label layout, and another narrows a
 * layout that already exists. All of them return TextMetrics, where lines and line_widths run in
 * parallel and must be extended together; write_styled_text then draws from it line by line.
 */
#include "svg/text_lines.h"

#include <algorithm>
#include <cmath>

#include "svg/output.h"
#include "text/entities.h"
#include "util/unicode.h"

namespace orvane::svg {
namespace {

using text::LabelRun;
using text::TextMetrics;

double width_of(std::string_view s, double fs) { return text::measure_text_width(s, fs).width; }

// Call this once the lines are complete, since both totals come from them. fmax passes over a NaN
// width.
void finish_totals(TextMetrics& m) {
  m.height = static_cast<double>(std::min<std::size_t>(m.lines.size(), 4294967295u)) * m.line_height;
  m.width = 0;
  for (double w : m.line_widths) m.width = std::fmax(m.width, w);
}

// The end of the string is added as a last entry, so n characters give n + 1 offsets and a slice
// may end at cs[n]. "aé" gives 0, 1, 3.
std::vector<std::size_t> char_starts(std::string_view s) {
  std::vector<std::size_t> v;
  for (std::size_t i = 0; i < s.size(); i += util::decode_utf8(s, i).len) v.push_back(i);
  v.push_back(s.size());
  return v;
}

// pos must be inside the string and at the first byte of a character.
bool ws_at(std::string_view s, std::size_t pos) {
  return util::is_js_whitespace(util::decode_utf8(s, pos).cp);
}

}  // namespace

TextMetrics layout_text_lines(std::string_view text, text::LabelStyle style, double fs, double max_width) {
  TextMetrics m;
  m.font_size = fs;
  m.line_height = text::line_height_for(fs);
  if (text.empty()) {
    finish_totals(m);
    return m;
  }
  auto add = [&](std::string_view line) {
    // Trailing whitespace goes before measuring, so the stored width covers only the text that is
    // kept.
    const std::string_view t = util::js_trim_end(line);
    const double w = width_of(t, fs);
    m.lines.push_back({LabelRun{std::string(t), std::nullopt, w, style}});
    m.line_widths.push_back(w);
  };
  std::size_t ps = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', ps);
    const std::string_view para =
        text.substr(ps, nl == std::string_view::npos ? std::string_view::npos : nl - ps);
    if (para.empty()) {
      // An empty paragraph still takes a line: "a\n\nb" gives three, and a final newline adds one.
      add({});
    } else {
      const std::vector<std::size_t> cs = char_starts(para);
      const std::size_t n = cs.size() - 1;
      std::size_t a = 0;
      while (a < n) {
        auto fits = [&](std::size_t c) {
          return width_of(para.substr(cs[a], cs[a + c] - cs[a]), fs) <= max_width;
        };
        const std::size_t rest = n - a;
        // Doubles the prefix until one is too wide, then searches below it, so long paragraphs are
        // not measured whole for each line. With 10 characters left and 5 fitting, 1, 2 and 4
        // pass, 8 fails, and the search over 1 to 8 ends at 5.
        std::size_t probe = 1, bound = rest;
        while (probe < rest && fits(probe)) probe *= 2;
        bound = std::min(probe, rest);
        if (probe < rest) bound = probe;  // the first prefix that did not fit
        // One character is accepted untested: even if it is wider than max_width it gets a line,
        // so a always advances and the loop ends.
        std::size_t lo = 1, hi = bound;
        while (lo < hi) {
          // Rounds up because lo = mid must make progress: with lo 4 and hi 5, rounding down would
          // pick 4 again forever.
          const std::size_t mid = (lo + hi + 1) / 2;
          if (fits(mid))
            lo = mid;
          else
            hi = mid - 1;
        }
        std::size_t c = std::max<std::size_t>(lo, 1);
        // The cut would fall inside a word, so go back to the last whitespace. If 8 characters of
        // "hello world" fit, the space at 5 makes c 6, and the next line starts at "world". A word
        // with no whitespace before it is cut where it stops fitting.
        if (a + c < n && !ws_at(para, cs[a + c])) {
          for (std::size_t k = c - 1; k >= 1; --k) {
            if (ws_at(para, cs[a + k])) {
              c = k + 1;
              break;
            }
          }
        }
        add(para.substr(cs[a], cs[a + c] - cs[a]));
        // Whitespace at the break is skipped, so a continuation line does not begin with it; a
        // paragraph's own indent is kept.
        a += c;
        while (a < n && ws_at(para, cs[a])) ++a;
      }
    }
    if (nl == std::string_view::npos) break;
    ps = nl + 1;
  }
  finish_totals(m);
  return m;
}

// Lines that fit are copied unchanged. Wider ones are refilled character by character, not word by
// word, so each piece keeps its run's style.
TextMetrics rewrap_text_metrics(const TextMetrics& layout, double max_width) {
  if (max_width >= layout.width) return layout;
  TextMetrics out;
  out.font_size = layout.font_size;
  out.line_height = layout.line_height;
  const double fs = layout.font_size;
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    // A missing width becomes NaN, which fails the comparison below, so that line is measured
    // afresh.
    const double lw = i < layout.line_widths.size() ? layout.line_widths[i] : std::nan("");
    if (lw <= max_width) {
      out.lines.push_back(layout.lines[i]);
      out.line_widths.push_back(lw);
      continue;
    }
    if (layout.lines[i].empty()) {
      out.lines.emplace_back();
      out.line_widths.push_back(0);
      continue;
    }
    std::vector<LabelRun> cur;
    double w = 0;
    // Width of the last text run in units, thousandths of the font size. It may be stale after an
    // icon or a finished line, but merge is false there and the next character sets it again.
    std::uint64_t last_units = 0;
    auto finish = [&] {
      if (cur.empty()) return;
      out.lines.push_back(std::move(cur));
      out.line_widths.push_back(w);
      cur.clear();
      w = 0;
    };
    for (const LabelRun& run : layout.lines[i]) {
      if (run.icon) {
        // An icon cannot be split; one that is too wide still goes on a line, but starts a new one
        // if anything precedes it.
        if (!cur.empty() && w + run.width > max_width) finish();
        cur.push_back(run);
        w += run.width;
        continue;
      }
      for (std::size_t p = 0; p < run.text.size();) {
        const std::size_t len = util::decode_utf8(run.text, p).len;
        const std::string_view ch = std::string_view(run.text).substr(p, len);
        p += len;
        const bool merge = !cur.empty() && !cur.back().icon && cur.back().style == run.style;
        // The model is additive: the grown run's width follows from units.
        const std::uint32_t ch_units = text::measure_text_width(ch, fs).units;
        const std::uint64_t grown = std::min<std::uint64_t>(last_units + ch_units, 4294967295u);
        // Merging costs only the growth of the run: at size 16, going from 1200 to 1800 units
        // costs 28.8 - 19.2 = 9.6.
        const double cost =
            merge ? fs * static_cast<double>(grown) / 1000.0 - cur.back().width : width_of(ch, fs);
        if (!cur.empty() && w + cost > max_width) {
          finish();
          cur.push_back(LabelRun{std::string(ch), std::nullopt, width_of(ch, fs), run.style});
          last_units = ch_units;
          w = cur.back().width;
          continue;
        }
        if (merge) {
          cur.back().text += ch;
          cur.back().width = fs * static_cast<double>(grown) / 1000.0;
          last_units = grown;
        } else {
          cur.push_back(LabelRun{std::string(ch), std::nullopt, cost, run.style});
          last_units = ch_units;
        }
        w += cost;
      }
    }
    finish();
  }
  finish_totals(out);
  return out;
}

std::string write_styled_text(const TextMetrics& layout, std::string_view attrs, double x, double y) {
  // Bit 1 is bold and bit 2 italic. Styles shared by all the text go on the text element, and only
  // the rest needs a tspan: runs of 3 and 1 leave common at 1, so the first run adds just italic.
  text::LabelStyle common = 3;
  for (const auto& line : layout.lines)
    for (const auto& r : line)
      if (!r.icon && !r.text.empty()) common &= r.style;
  const std::string open = "<text" + write_font_attributes(attrs, common);
  std::string out;
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const auto& line = layout.lines[i];
    // This is the line's middle; the baseline is set 0.35 of the font size lower. With y 0, line
    // height 24 and size 16, the first line has its middle at 12 and its baseline at 17.6.
    const double yi = y + (static_cast<double>(i) + 0.5) * layout.line_height;
    const double lw = i < layout.line_widths.size() ? layout.line_widths[i] : std::nan("");
    bool icon = false;
    for (const auto& r : line) icon = icon || r.icon.has_value();
    if (icon) {
      // A line with an icon is handed on as a layout of its own, placed by its middle rather than
      // its left edge.
      TextMetrics one;
      one.lines = {line};
      one.line_widths = {lw};
      one.height = layout.line_height;
      one.line_height = layout.line_height;
      one.font_size = layout.font_size;
      one.width = lw;
      out += write_text_block(one, attrs, nullptr, x + lw / 2, yi);
      continue;
    }
    std::string content;
    for (const auto& r : line) {
      const auto extra = static_cast<text::LabelStyle>(r.style & ~common);
      if (extra == 0) {
        append_escaped_xml(content, r.text);
        continue;
      }
      content += extra == 1   ? "<tspan font-weight=\"var(--_w)\">"
                 : extra == 3 ? "<tspan font-weight=\"var(--_w)\" font-style=\"italic\">"
                              : "<tspan font-style=\"italic\">";
      append_escaped_xml(content, r.text);
      content += "</tspan>";
    }
    // An empty line writes no element but still takes its height, because yi comes from the index.
    if (content.empty()) continue;
    out += open;
    out += " x=\"";
    write_number(out, x);
    out += "\" y=\"";
    write_number(out, yi + 0.35 * layout.font_size);
    out += "\" text-anchor=\"start\" xml:space=\"preserve\">";
    out += content;
    out += "</text>";
  }
  return out;
}

// Returns the position just after the ">", so "<br/>" at 0 gives 5. Either case and whitespace
// after the name are accepted.
std::optional<std::size_t> match_br_tag(std::string_view s, std::size_t p) {
  if (p + 3 > s.size() || s[p] != '<' || (s[p + 1] | 0x20) != 'b' || (s[p + 2] | 0x20) != 'r')
    return std::nullopt;
  std::size_t q = util::skip_js_whitespace(s, p + 3);
  if (q < s.size() && s[q] == '/') ++q;
  if (q < s.size() && s[q] == '>') return q + 1;
  return std::nullopt;
}

TextMetrics layout_plain_label(std::optional<std::string_view> text, text::LabelStyle style, double fs,
                               double max_width) {
  std::string t(text.value_or(std::string_view{}));
  if (t.find('<') != std::string::npos) {
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
      // Any "<" that does not open a line break is shown as a character: "a<b<br>c" becomes
      // "a&lt;b<br>c".
      if (t[i] == '<' && !match_br_tag(t, i))
        out += "&lt;";
      else
        out.push_back(t[i]);
    }
    t = std::move(out);
  }
  if (t.find(":fa-") != std::string::npos) {
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t.compare(i, 4, ":fa-") == 0) {
        out += "&colon;fa-";
        i += 3;
      } else {
        out.push_back(t[i]);
      }
    }
    t = std::move(out);
  }
  return text::layout_label_lines(t, false, style, nullptr, fs, max_width);
}

// When the plain layout is too wide, puts newlines into unbroken runs and lays the text out again.
TextMetrics period_text_lines(std::optional<std::string_view> text, text::LabelStyle style, double fs,
                              double max_width) {
  TextMetrics first = layout_plain_label(text, style, fs, max_width);
  if (!text || max_width >= first.width) return first;
  const std::string_view s = *text;
  std::string out;
  double run = 0;
  for (std::size_t i = 0; i < s.size();) {
    // Break tags, placeholders and character references are taken whole, so no newline lands
    // inside one. Zero means none matched, and a single character is taken instead.
    std::size_t len = 0;
    if (auto br = match_br_tag(s, i)) {
      len = *br - i;
    } else if (s.substr(i).starts_with(text::kPlaceholderOpen)) {
      std::size_t p = i + text::kPlaceholderOpen.size();
      if (s.substr(p).starts_with(text::kPlaceholderDigits)) p += text::kPlaceholderDigits.size();
      const std::size_t n0 = p;
      while (p < s.size() && util::is_word_byte(static_cast<unsigned char>(s[p]))) ++p;
      if (p > n0 && s.substr(p).starts_with(text::kPlaceholderClose))
        len = p + text::kPlaceholderClose.size() - i;
    } else if (s[i] == '&') {
      std::size_t p = i + 1;
      if (p < s.size() && s[p] == '#') ++p;
      const std::size_t n0 = p;
      while (p < s.size() && util::is_word_byte(static_cast<unsigned char>(s[p]))) ++p;
      if (p > n0 && p < s.size() && s[p] == ';') len = p + 1 - i;
    }
    if (len == 0) len = util::decode_utf8(s, i).len;
    const std::string_view tok = s.substr(i, len);
    bool all_ws = true;
    for (std::size_t k = 0; k < tok.size(); k += util::decode_utf8(tok, k).len)
      all_ws = all_ws && ws_at(tok, k);
    if (all_ws) {
      // Whitespace already allows a break, so only the stretch since the last one is measured.
      run = 0;
    } else if (tok[0] == '<' && util::utf16_length(tok) >= 3) {
      run = 0;
    } else {
      // Three or more UTF-16 units mean a coded character, counted as 0.6 of the font size, 9.6 at
      // size 16, instead of by its spelling.
      const double tw = util::utf16_length(tok) < 3 ? width_of(tok, fs) : fs * 600 / 1000;
      // Requiring run > 0 keeps a newline from going before the first token of a stretch, however
      // wide it is.
      if (run > 0 && run + tw > max_width) {
        out.push_back('\n');
        run = 0;
      }
      run += tw;
    }
    out += tok;
    i += len;
  }
  return layout_plain_label(out, style, fs, max_width);
}

}  // namespace orvane::svg
