#include "markdown/line_text.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "extractor/text_join.h"
#include "layout/text_util.h"
#include "lib/next_char.h"
#include "lib/shared_text.h"
#include "lib/text_stats.h"
#include "markdown/internal.h"
#include "markdown/tolerances.h"

namespace pagesift::markdown {
namespace {

std::string_view trim(std::string_view text) {
  std::size_t pos = 0;
  std::size_t start = std::string_view::npos;
  std::size_t end = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = next_char(text, pos, &len);
    if (len == 0) break;
    if (!is_unicode_space(c)) {
      if (start == std::string_view::npos) start = pos;
      end = pos + len;
    }
    pos += len;
  }
  if (start == std::string_view::npos) return {};
  return text.substr(start, end - start);
}

// A hyphen or dash seam joins only pieces that touch: one set a word gap
// apart stands between two words ("Example - Basic", "The -c option").
bool word_gap_apart(const TextItem& previous, const TextItem& next) {
  const float fs = previous.font_size;
  if (!previous.advance_known || !(previous.width > 0) || !(fs > 0) || next.x < previous.x) return false;
  const auto upright = [](float r) {
    const float a = std::fmod(std::fmod(r, 360.0f) + 360.0f, 360.0f);
    return a <= 45 || a >= 315;
  };
  if (!upright(previous.rotation) || !upright(next.rotation)) return false;
  return next.x - (previous.x + previous.width) >= 0.15f * fs;
}

// A bullet glyph set by itself a gap before its item's text stands apart
// from it, even where the text opens with a quote or a full stop
// ("'@tag'", ".children"), which otherwise joins the word before it.
bool bullet_set_apart(const TextItem& previous, const TextItem& next) {
  const std::string_view mark = trim(previous.text);
  if (mark != "\u2022" && mark != "\u25E6" && mark != "\u25AA" && mark != "\u25CF" && mark != "\u25CB" &&
      mark != "\u2023")
    return false;
  if (next.text.empty() || next.text.starts_with(' ') || !(previous.width > 0)) return false;
  const float gap = next.x - (previous.x + previous.width);
  return gap >= 0.25f * std::max(previous.font_size, next.font_size);
}

constexpr std::string_view kHyphenMark = "\xEF\xB7\x91";  // U+FDD1

// The bytes of a hyphen starting at `i`: "-", or U+2010 and a drawn soft
// hyphen U+00AD, which some printers set at a line-end break; else 0.
std::size_t hyphen_at(std::string_view s, std::size_t i) {
  if (s[i] == '-') return 1;
  if (s.substr(i, 3) == "\xE2\x80\x90") return 3;
  if (s.substr(i, 2) == "\xC2\xAD") return 2;
  return 0;
}

// Where the hyphen at `i` is a letter's and a space follows it (past closed
// emphasis): the place for the mark, else npos.
std::size_t mark_place(std::string_view s, std::size_t i) {
  const std::size_t n = hyphen_at(s, i);
  if (n == 0 || i == 0) return std::string_view::npos;
  std::size_t b = i - 1;
  while (b > 0 && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80) --b;
  if (!text::is_alpha(text::first_char(s.substr(b, i - b)))) return std::string_view::npos;
  std::size_t j = i + n;
  while (j < s.size()) {
    if (s[j] == '*') {
      ++j;
    } else if (s.substr(j, 4) == "</s>" || s.substr(j, 4) == "</u>") {
      j += 4;
    } else {
      break;
    }
  }
  return j == s.size() || s[j] == ' ' ? i + n : std::string_view::npos;
}

bool has_hyphen(std::string_view s) {
  return s.find('-') != std::string_view::npos || s.find("\xE2\x80\x90") != std::string_view::npos ||
         s.find("\xC2\xAD") != std::string_view::npos;
}

bool one_baseline(const TextItem& a, const TextItem& b) {
  return std::fabs(a.y - b.y) <= 0.5f * std::fmax(a.font_size, b.font_size);
}

}  // namespace

void keep_inline_hyphens(std::string& text) {
  if (!has_hyphen(text)) return;
  std::string out;
  out.reserve(text.size() + 8);
  const std::string_view s(text);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::size_t n = std::max<std::size_t>(hyphen_at(s, i), 1);
    out.append(s.substr(i, n));
    const std::size_t at = mark_place(s, i);
    i += n - 1;
    // Only where more of the line follows the space.
    if (at != std::string_view::npos && !trim(s.substr(at)).empty()) out += kHyphenMark;
  }
  text = std::move(out);
}

void mark_hyphen_before_space(std::string& written) {
  // Only a hyphen in the last word counts (one with a space after it is no
  // seam), so only the last word is searched: a line of many words stays
  // linear.
  const std::size_t space = written.rfind(' ');
  const std::string_view word = std::string_view(written).substr(space == std::string::npos ? 0 : space + 1);
  const std::size_t from = written.size() - word.size();
  std::size_t h = std::string::npos;
  for (std::string_view hyphen : {"-", "\xE2\x80\x90", "\xC2\xAD"}) {
    const std::size_t at = word.rfind(hyphen);
    if (at != std::string_view::npos && (h == std::string::npos || from + at > h)) h = from + at;
  }
  if (h == std::string::npos) return;
  const std::size_t at = mark_place(written, h);
  if (at == std::string::npos) return;
  written.insert(at, kHyphenMark);
}

bool space_between_items(const TextItem& previous, const TextItem& next, const std::string& written,
                         float join_reference) {
  // A drawn list bullet stands apart from its item's text, whatever face
  // the text is set in.
  if (previous.drawn_mark) return !next.text.starts_with(' ');
  if (bullet_set_apart(previous, next)) return true;
  const JoinDecision decision = script_join_decision(previous, next, written, next.text).decision;
  if (decision == JoinDecision::Join) return false;
  if (decision == JoinDecision::Separate) return true;
  if (turned_apart(previous, next)) return !written.ends_with(' ') && !next.text.starts_with(' ');
  // Lines merged into one (a wrapped heading): a wrap inside Chinese or
  // Japanese text is no word gap.
  if (std::fabs(next.y - previous.y) > 0.5f * std::fmax(previous.font_size, next.font_size) &&
      unspaced_seam(written, next.text)) {
    return false;
  }
  const float ratio = previous.font_size / next.font_size;
  const float inverse = next.font_size / previous.font_size;
  const float dy = std::fabs(next.y - previous.y);
  // A script sits against its base; runs of two sizes an em apart (a label
  // and the larger value beside it) are two words, and so is a small run a
  // word gap before larger text (a margin badge and its note).
  const float gap = next.x - (previous.x + previous.width);
  const float larger = std::max(previous.font_size, next.font_size);
  const bool apart = previous.width > 0 && (gap > tolerance::kScriptApart * larger ||
                                            (ratio < 0.85f && gap > tolerance::kBadgeApart * larger));
  if (ratio < 0.85f && dy > 1 && !apart) return false;
  if (ratio >= 0.85f && inverse < 0.85f && dy > 1 && !apart) return false;
  const std::string_view next_trimmed = trim(next.text);
  const bool hyphen_seam = written.ends_with('-') || next_trimmed == "-" || next_trimmed.starts_with('-');
  if ((hyphen_seam && !word_gap_apart(previous, next)) ||
      joins_without_space(previous, next, join_reference)) {
    return false;
  }
  return !written.ends_with(' ') && !next.text.starts_with(' ');
}

namespace {

// The line with each run that links cover only in part written as its
// pieces, each with its own link.
TextLine with_link_pieces(const TextLine& line) {
  TextLine out = line;
  out.items.clear();
  for (const TextItem& it : line.items) {
    std::string joined;
    for (const auto& p : it.link_pieces) joined += p.text;
    if (it.link_pieces.empty() || joined != it.text) {
      out.items.push_back(it);
      out.items.back().link_pieces.clear();
      continue;
    }
    for (const auto& p : it.link_pieces) {
      TextItem piece = it;
      piece.link_pieces.clear();
      piece.text = p.text;
      piece.x = p.x;
      piece.width = p.width;
      piece.link_target = p.target;
      // The rule under the run was the link's.
      if (p.target.empty()) piece.underline = false;
      out.items.push_back(std::move(piece));
    }
  }
  return out;
}

}  // namespace

std::string line_text(const TextLine& line, bool with_bold, bool with_italic, bool with_decorations,
                      bool mark_hyphens) {
  if (std::any_of(line.items.begin(), line.items.end(),
                  [](const TextItem& it) { return !it.link_pieces.empty(); }))
    return line_text(with_link_pieces(line), with_bold, with_italic, with_decorations, mark_hyphens);
  std::string out;
  const auto& items = line.items;
  // A link whose area takes in the list marker before it (the marker box
  // of an item that opens with a link) leaves the marker out of its text.
  std::string_view marker;
  std::string marked_rest;
  if (!items.empty() && items[0].kind == ItemKind::Text && !items[0].link_target.empty()) {
    marker = leading_bullet_glyph(items[0].text);
    if (!marker.empty()) {
      out += marker;
      marked_rest = std::string(trim(trim(items[0].text).substr(marker.size())));
      if (!marked_rest.empty()) out += ' ';
    }
  }
  if (!with_bold && !with_italic && !with_decorations) {
    std::string link;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i == 0 && !marker.empty() && marked_rest.empty()) continue;
      bool space = false;
      if (i > 0) space = space_between_items(items[i - 1], items[i], out, line.join_reference);
      const std::string& want_link = items[i].kind == ItemKind::Text ? items[i].link_target : std::string{};
      if (want_link != link) {
        if (!link.empty()) out += "](" + link + ")";
        if (space) out += ' ';
        space = false;
        link = want_link;
        if (!link.empty()) out += '[';
      }
      if (space) {
        if (mark_hyphens && one_baseline(items[i - 1], items[i])) mark_hyphen_before_space(out);
        out += ' ';
      }
      if (i > 0 && stacked_script_digits(items[i - 1], items[i]).stacked) out += '/';
      if (mark_hyphens || (i == 0 && !marker.empty())) {
        TextItem shown = items[i];
        if (i == 0 && !marker.empty()) shown.text = marked_rest;
        if (mark_hyphens) keep_inline_hyphens(shown.text);
        push_text_with_script_markup(out, shown);
      } else {
        push_text_with_script_markup(out, items[i]);
      }
    }
    if (!link.empty()) out += "](" + link + ")";
    return out;
  }
  bool italic = false, bold = false, underline = false, strike = false;
  std::string link;  // the target of the open link, outermost of the spans
  const auto close_spans = [&] {
    if (italic) out += '*', italic = false;
    if (bold) out += "**", bold = false;
    if (underline) out += "</u>", underline = false;
    if (strike) out += "</s>", strike = false;
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TextItem& item = items[i];
    const std::string_view trimmed =
        i == 0 && !marker.empty() ? std::string_view(marked_rest) : trim(item.text);
    if (trimmed.empty()) continue;
    bool space = false;
    if (i > 0 && !out.empty()) {
      space = space_between_items(items[i - 1], item, out, line.join_reference);
      if (!space && item.text.starts_with(' ') && !out.ends_with(' ')) space = true;
      // The space that ended the previous run (groff ends a run with the
      // space before a font change) stands before this one.
      if (!space && items[i - 1].text.ends_with(' ') && !out.ends_with(' ')) space = true;
    }
    const std::string& want_link = item.kind == ItemKind::Text ? item.link_target : std::string{};
    if (want_link != link) {
      close_spans();
      if (!link.empty()) out += "](" + link + ")";
      if (space) out += ' ';
      space = false;
      link = want_link;
      if (!link.empty()) out += '[';
    }
    const bool want_strike = with_decorations && item.strikethrough;
    // A link's underline is its decoration, not the text's.
    const bool want_underline = with_decorations && item.underline && !want_strike && link.empty();
    const bool plain_emphasis = !want_underline && !want_strike;
    bool want_bold = with_bold && item.bold && plain_emphasis;
    bool want_italic = with_italic && item.italic && plain_emphasis;
    bool want_u = want_underline;
    bool want_s = want_strike;
    std::string wrap_open, wrap_close;
    if (item.script_offset != 0) {
      // A script keeps the spans around it as they are.
      want_bold = bold;
      want_italic = italic;
      want_u = underline;
      want_s = strike;
      if (want_strike && !strike) {
        wrap_open = "<s>";
        wrap_close = "</s>";
      } else if (want_underline && !underline && !strike) {
        wrap_open = "<u>";
        wrap_close = "</u>";
      }
    }
    if (italic && !want_italic) out += '*', italic = false;
    if (bold && !want_bold) out += "**", bold = false;
    if (underline && !want_u) out += "</u>", underline = false;
    if (strike && !want_s) out += "</s>", strike = false;
    if (space) {
      if (mark_hyphens && one_baseline(items[i - 1], item)) mark_hyphen_before_space(out);
      out += ' ';
    }
    if (want_u && !underline) out += "<u>", underline = true;
    if (want_s && !strike) out += "<s>", strike = true;
    if (want_bold && !bold) out += "**", bold = true;
    if (want_italic && !italic) out += '*', italic = true;
    if (i > 0 && stacked_script_digits(items[i - 1], item).stacked) out += '/';
    out += wrap_open;
    TextItem shown = item;
    shown.text = std::string(trimmed);
    if (mark_hyphens) keep_inline_hyphens(shown.text);
    push_text_with_script_markup(out, shown);
    out += wrap_close;
  }
  close_spans();
  if (!link.empty()) out += "](" + link + ")";
  return out;
}

}  // namespace pagesift::markdown
