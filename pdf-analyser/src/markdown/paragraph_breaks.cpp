// Paragraph breaks that the paragraph gap misses: on a page of short
// paragraphs the median drop between lines is the paragraphs' own spacing,
// so a paragraph set a little further from the next than its lines are
// apart, that ends with a finished sentence, followed by a line that opens
// in bold, ends there.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "layout/text_util.h"
#include "lib/script_ranges.h"
#include "markdown/convert_passes.h"
#include "markdown/internal.h"

namespace pagesift::markdown {

namespace {

// A line read from the right: more of its letters are Hebrew or Arabic.
bool reads_from_right(std::string_view text) {
  std::size_t rtl = 0, other = 0;
  for (char32_t c : text::code_points(text)) {
    if (is_rtl_char(c)) {
      ++rtl;
    } else if (text::is_alpha(c)) {
      ++other;
    }
  }
  return rtl > other;
}

bool finished_sentence(std::string_view text) {
  const auto chars = text::chars_of(text::trim_end(text));
  if (chars.empty()) return false;
  const char32_t c = chars.back();
  // Dot leaders of a form's field end no sentence.
  if (c == U'.' && chars.size() >= 2 && chars[chars.size() - 2] == U'.') return false;
  return c == U'.' || c == U'!' || c == U'?' || c == U'\u061F' || c == U'\u06D4' || c == U'\u3002';
}

}  // namespace

std::vector<bool> bold_openings_after_sentences(const std::vector<TextLine>& lines,
                                                const std::vector<std::string>& plains, float body,
                                                float paragraph_gap) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  std::vector<bool> out(lines.size(), false);
  // Each page's text edges.
  std::map<std::uint32_t, std::pair<float, float>> edges;
  for (const auto& l : lines) {
    if (l.items.empty()) continue;
    auto [it, fresh] = edges.try_emplace(l.page, kInf, -kInf);
    for (const auto& item : l.items) {
      if (!std::isfinite(item.x) || !std::isfinite(item.width)) continue;
      it->second.first = std::min(it->second.first, item.x);
      it->second.second = std::max(it->second.second, item.x + std::max(item.width, 0.0f));
    }
  }
  // The document's line pitch: the lower quartile of the drops between
  // lines of body text. Text set as far apart throughout (double-spaced)
  // shows no paragraph spacing to go by.
  std::vector<float> drops;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const TextLine& a = lines[i - 1];
    const TextLine& b = lines[i];
    if (a.items.empty() || b.items.empty() || a.page != b.page) continue;
    const float s = b.items.front().font_size;
    const float d = a.y - b.y;
    if (s >= 0.9f * body && s <= 1.15f * body && d > 0 && d <= paragraph_gap) drops.push_back(d);
  }
  if (drops.size() < 4) return out;
  std::sort(drops.begin(), drops.end());
  const float pitch = drops[drops.size() / 4];
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const TextLine& prev = lines[i - 1];
    const TextLine& line = lines[i];
    if (prev.items.empty() || line.items.empty() || prev.page != line.page) continue;
    const float gap = prev.y - line.y;
    if (!(gap > 1.3f * pitch) || gap > paragraph_gap) continue;
    if (!finished_sentence(plains[i - 1])) continue;
    const bool rtl = reads_from_right(plains[i - 1]);
    if (reads_from_right(plains[i]) != rtl) continue;
    // The line opens in bold, the one before ends in another weight: the
    // run at the side the text starts from, and at the side it ends.
    const auto at_side = [&](const TextLine& l, bool start) {
      const TextItem* best = &l.items.front();
      for (const auto& it : l.items) {
        const bool further = (start == rtl) ? it.x > best->x : it.x < best->x;
        if (further) best = &it;
      }
      return best;
    };
    const TextItem& first = *at_side(line, true);
    if (!first.bold || at_side(prev, false)->bold || text::char_count(text::trim(first.text)) < 2) continue;
    // Both lines start at the column's starting side (an indented line is
    // a quotation's or a list's).
    const auto e = edges.find(line.page);
    if (e == edges.end() || !(e->second.second - e->second.first > 20 * body)) continue;
    const auto start_of = [&](const TextLine& l) {
      float lo = kInf, hi = -kInf;
      for (const auto& it : l.items) {
        lo = std::min(lo, it.x);
        hi = std::max(hi, it.x + std::max(it.width, 0.0f));
      }
      return rtl ? e->second.second - hi : lo - e->second.first;
    };
    out[i] = start_of(prev) <= 0.5f * body && start_of(line) <= 0.5f * body;
  }
  return out;
}

}  // namespace pagesift::markdown
