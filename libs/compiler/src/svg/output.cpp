/*
 * Turns numbers, label text and laid-out text metrics into SVG markup, with no state kept between
 * calls. Coordinates pass through write_number and label text through append_escaped_xml, so the
 * block writers only join fixed markup around those two. write_text_block expects lines that
 * layout has already broken and measured, and write_cluster_title calls it twice to put a title
 * over its own halo. cap_drawn_mark_runs instead edits a finished string in place, walking its
 * markup to find text content.
 */
#include "svg/output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/html.h"
#include "base/numeric.h"
#include "text/entities.h"
#include "util/unicode.h"

namespace orvane::svg {

// Rounds x * 100 to a whole number and writes that integer's digits: 2.05 gives 205 and then
// "2.05", while 1.5 gives 150 and drops the last zero. Halves go towards positive infinity, so
// -0.125 becomes -0.12.
void write_number(SvgWriter& out, double x) {
  const double r = x * 100;
  const double f = std::floor(r);
  double v = std::isinf(r) ? r : (r - f >= 0.5 ? f + 1 : f);
  // Tested after rounding and before the sign, so -0.001 comes out as 0, not as -0.
  if (v == 0) {
    out.push_back('0');
    return;
  }
  if (std::isnan(v)) {
    out += "NaN";
    return;
  }
  if (std::isinf(v)) {
    out += v > 0 ? "Infinity" : "-Infinity";
    return;
  }
  if (v < 0) {
    out.push_back('-');
    v = -v;
  }
  const auto n = ostrel::base::saturating_cast<std::uint64_t>(v);
  char buf[24];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, n / 100);
  (void)ec;
  out.append(buf, p);
  const std::uint64_t m = n % 100;
  if (m != 0) {
    out.push_back('.');
    out.push_back(static_cast<char>('0' + m / 10));
    if (m % 10 != 0) out.push_back(static_cast<char>('0' + m % 10));
  }
}

std::string format_number(double x) {
  std::string s;
  write_number(s, x);
  return s;
}

void append_escaped_xml(std::string& out, std::string_view text) {
  ostrel::base::append_html_escaped(out, text, ostrel::base::EscapeMode::Xml);
}

std::string escape_xml_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  append_escaped_xml(out, text);
  return out;
}

std::string write_label_text(std::string_view text) { return escape_xml_text(text::decoded(text)); }

namespace {

// Past the end of the markup that starts with the "<" at `at`: quoted values
// may hold ">", comments and character data end at their own closers.
std::size_t markup_end(std::string_view s, std::size_t at) {
  const auto past = [&](std::string_view closer, std::size_t from) {
    const std::size_t e = s.find(closer, from);
    return e == std::string_view::npos ? s.size() : e + closer.size();
  };
  if (s.substr(at, 4) == "<!--") return past("-->", at + 4);
  if (s.substr(at, 9) == "<![CDATA[") return past("]]>", at + 9);
  for (std::size_t i = at + 1; i < s.size(); ++i) {
    if (s[i] == '"' || s[i] == '\'') {
      // Jumps to the matching quote, so a ">" inside an attribute value does not end the tag.
      i = s.find(s[i], i + 1);
      if (i == std::string_view::npos) return s.size();
    } else if (s[i] == '>') {
      return i + 1;
    }
  }
  return s.size();
}

// Whether the markup is a start tag of a text element ("<text ...>",
// "<text>"); `closing` asks for the end tag instead.
bool is_text_tag(std::string_view markup, bool closing) {
  const std::string_view name = closing ? "</text" : "<text";
  if (!markup.starts_with(name) || markup.size() <= name.size()) return false;
  // The name must end here, which keeps "<textPath" from passing as "<text".
  const char after = markup[name.size()];
  const bool ends = after == '>' || after == ' ' || after == '\t' || after == '\n' || after == '\r';
  return ends && (closing || !markup.ends_with("/>"));
}

}  // namespace

void cap_drawn_mark_runs(std::string& svg) {
  // Every mark lies at U+0300 or later, whose lead bytes are 0xCC and up.
  if (std::none_of(svg.begin(), svg.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xCC; }))
    return;
  // The view reads the same buffer that drop writes to. That works because writes stay below the
  // scan position and the size changes only in the last step.
  const std::string_view s = svg;
  std::size_t to = 0, kept = 0;  // [kept, i) is kept but not yet moved to `to`
  // Closes gaps as it goes. With drops at [10,12) and [20,22), the first sets to = 10 and kept =
  // 12; the second moves bytes 12 to 19 down to 10 and leaves to = 18, kept = 22. The ranges can
  // overlap, hence memmove.
  const auto drop = [&](std::size_t from, std::size_t end) {
    if (to != kept) std::memmove(svg.data() + to, svg.data() + kept, from - kept);
    to += from - kept;
    kept = end;
  };
  std::size_t i = 0;
  for (;;) {
    std::size_t open = s.find("<text", i);
    while (open != std::string_view::npos && !is_text_tag(s.substr(open, markup_end(s, open) - open), false))
      open = s.find("<text", open + 1);
    if (open == std::string_view::npos) break;
    i = markup_end(s, open);
    // The element's content: a run goes on over inner tags (one shaped
    // line); a mark past the limit is dropped.
    util::DrawnMarkRun marks;
    while (i < s.size()) {
      const auto b = static_cast<unsigned char>(s[i]);
      if (b == '<') {
        const std::size_t end = markup_end(s, i);
        const bool closes = is_text_tag(s.substr(i, end - i), true);
        i = end;
        if (closes) break;
      } else if (b < 0x80) {
        marks.restart();
        ++i;
      } else {
        const util::Decoded d = util::decode_utf8(s, i);
        if (!marks.keeps(d.cp)) drop(i, i + d.len);
        i += d.len;
      }
    }
  }
  // An empty drop at the end moves the tail after the last removed mark; without it the resize
  // would cut off kept text.
  drop(s.size(), s.size());
  svg.resize(to);
}

std::string write_font_attributes(std::string_view attrs, text::LabelStyle style) {
  std::string out(attrs);
  // An attribute already present in attrs wins, since XML forbids the same attribute twice in one
  // tag.
  if ((style & text::kBold) && attrs.find(" font-weight=\"") == std::string_view::npos)
    out += " font-weight=\"var(--_w)\"";
  if ((style & text::kItalic) && attrs.find(" font-style=\"") == std::string_view::npos)
    out += " font-style=\"italic\"";
  return out;
}

std::string style_attribute_text(text::LabelStyle style) {
  const bool b = style & text::kBold, i = style & text::kItalic;
  if (b && i) return " font-weight=\"var(--_w)\" font-style=\"italic\"";
  if (b) return " font-weight=\"var(--_w)\"";
  if (i) return " font-style=\"italic\"";
  return {};
}

std::string write_text_block(const text::TextMetrics& m, std::string_view attrs,
                             const text::IconLookup* icons, double x, double y) {
  std::string out;
  if (m.lines.empty()) return out;
  const double fs = m.font_size, lh = m.line_height;
  // Baseline of the first line: the block's top, plus half a line, plus 0.35 of the font size to
  // go from line centre to baseline. With y = 0, height 40, line height 20 and font size 14 this
  // is -5.1, and the next line is at 14.9.
  const double y0 = y - m.height / 2 + lh / 2 + 0.35 * fs;
  if (m.lines.size() == 1 && m.lines[0].size() == 1 && !m.lines[0][0].icon && m.lines[0][0].style == 0) {
    out += "<text";
    out += attrs;
    out += " x=\"";
    write_number(out, x);
    out += "\" y=\"";
    write_number(out, y0);
    out += "\" text-anchor=\"middle\">";
    append_escaped_xml(out, m.lines[0][0].text);
    out += "</text>";
    return out;
  }
  bool any = false;
  // Style bits shared by all non-empty text runs go on the text element, and each tspan adds only
  // what is left. If all runs are bold and one is also italic, only that one gets an attribute.
  text::LabelStyle common = 3;
  for (const auto& line : m.lines)
    for (const auto& run : line)
      if (!run.icon && !run.text.empty()) {
        common &= run.style;
        any = true;
      }
  if (!any) common = 0;
  std::string t, icon_text;
  for (std::size_t i = 0; i < m.lines.size(); ++i) {
    const auto& line = m.lines[i];
    const double yi = y0 + static_cast<double>(i) * lh;
    bool has_icon = false;
    for (const auto& r : line) has_icon = has_icon || r.icon.has_value();
    if (line.empty()) {
      t += "<tspan x=\"";
      write_number(t, x);
      t += "\" y=\"";
      write_number(t, yi);
      t += "\"> </tspan>";
    } else if (!has_icon) {
      for (std::size_t k = 0; k < line.size(); ++k) {
        t += "<tspan";
        // Only the first run has a position. The others flow on from it, so the middle anchor
        // centres the whole line and not each run.
        if (k == 0) {
          t += " x=\"";
          write_number(t, x);
          t += "\" y=\"";
          write_number(t, yi);
          t += '"';
        }
        t += style_attribute_text(static_cast<text::LabelStyle>(line[k].style & ~common));
        t += '>';
        append_escaped_xml(t, line[k].text);
        t += "</tspan>";
      }
    } else {
      const double wi = i < m.line_widths.size() ? m.line_widths[i] : std::nan("");
      // A line with icons cannot be centred by the anchor, as icons are not part of the text. A
      // cursor starts at the line's left edge and moves on by each run's width, and text runs are
      // anchored at their start.
      double c = x - wi / 2;
      const double s = 1.1 * fs;
      const double top = yi - 0.35 * fs - s / 2;
      for (const auto& run : line) {
        if (run.icon) {
          icon_text += "<svg class=\"orvane-icon\" data-icon=\"";
          icon_text += write_label_text(*run.icon);
          icon_text += "\" x=\"";
          write_number(icon_text, c);
          icon_text += "\" y=\"";
          write_number(icon_text, top);
          icon_text += "\" width=\"";
          write_number(icon_text, s);
          icon_text += "\" height=\"";
          write_number(icon_text, s);
          icon_text +=
              "\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\" "
              "stroke-linecap=\"round\" stroke-linejoin=\"round\">";
          if (icons && *icons)
            if (auto markup = (*icons)(*run.icon)) icon_text += *markup;
          icon_text += "</svg>";
        } else if (!run.text.empty()) {
          t += "<tspan x=\"";
          write_number(t, c);
          t += "\" y=\"";
          write_number(t, yi);
          t += "\" text-anchor=\"start\"";
          t += style_attribute_text(static_cast<text::LabelStyle>(run.style & ~common));
          t += '>';
          append_escaped_xml(t, run.text);
          t += "</tspan>";
        }
        c += run.width;
      }
    }
  }
  out += "<text";
  out += write_font_attributes(attrs, common);
  out += " text-anchor=\"middle\" xml:space=\"preserve\">";
  out += t;
  out += "</text>";
  // Icons follow the closing tag because a nested svg element is not allowed inside text.
  out += icon_text;
  return out;
}

std::string write_cluster_title(const text::TextMetrics& m, std::string_view attrs, std::string_view id,
                                double x, double y, const std::vector<ClusterRef>& clusters,
                                std::size_t index) {
  // Counts the ancestors, at most 7, which also ends the walk if parents form a loop. The halo's
  // share of --_a is 1 - 0.5^(k+1), as if k + 1 half-opaque layers lay on the background: 50% at
  // top level, 75% one level down, 87.5% at two.
  int k = 0;
  if (index < clusters.size()) {
    std::int64_t cur = clusters[index].parent;
    while (k < 7 && cur >= 0) {
      ++k;
      if (static_cast<std::uint64_t>(cur) >= clusters.size()) break;
      cur = clusters[static_cast<std::size_t>(cur)].parent;
    }
  }
  const double d = std::pow(0.5, k + 1);
  std::string halo = " fill=\"none\" stroke=\"color-mix(in srgb,var(--_a) ";
  write_number(halo, (1 - d) * 100);
  halo += "%,var(--_bg))\" stroke-width=\"5\" stroke-linejoin=\"round\"";
  std::string out = "<g class=\"orvane-cluster-title\" data-id=\"";
  // The id comes from the source: escaped so it cannot leave the attribute.
  append_escaped_xml(out, id);
  out += "\">";
  // The halo is painted first so that the title's fill covers the inner half of its stroke.
  out += write_text_block(m, halo, nullptr, x, y);
  out += write_text_block(m, attrs, nullptr, x, y);
  out += "</g>";
  return out;
}

}  // namespace orvane::svg
