/*
 * Recognises pages whose letters are set apart, takes the spaces between the letters out of such
 * items and estimates the page's gap. repair_letter_spaced_items first counts the suspicious
 * items, and only where they make up enough of the page does it ask estimate_gap_factor for a
 * figure.
 */
#include "extractor/letter_spacing.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <string>

#include "base/utf8.h"
#include "lib/next_char.h"
#include "lib/script_ranges.h"

namespace pagesift::extractor {
namespace {

std::u32string trimmed_chars(std::string_view t) {
  const std::u32string c = code_points(t);
  const auto white = [](char32_t ch) { return u_isUWhiteSpace(static_cast<UChar32>(ch)) != 0; };
  std::size_t a = 0, b = c.size();
  while (a < b && white(c[a])) ++a;
  while (b > a && white(c[b - 1])) --b;
  return c.substr(a, b - a);
}

// Letters must stand at even places and spaces at odd ones: "H e a" passes, "H ea" fails at its
// fourth character.
bool letter_spaced(const std::u32string& t) {
  if (t.size() < 3) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if ((i % 2 == 0) == (t[i] == U' ')) return false;
  }
  return true;
}

std::size_t trimmed_bytes(std::string_view t) {
  const auto a = t.find_first_not_of(" \t\r\n\f\v");
  if (a == std::string_view::npos) return 0;
  return t.find_last_not_of(" \t\r\n\f\v") - a + 1;
}

}  // namespace

float estimate_gap_factor(const std::vector<TextItem>& items) {
  std::vector<float> ratios;
  for (std::size_t i = 1; i < items.size(); ++i) {
    const TextItem& p = items[i - 1];
    const TextItem& q = items[i];
    const std::u32string pt = trimmed_chars(p.text);
    const std::u32string qt = trimmed_chars(q.text);
    if ((!pt.empty() && is_east_asian(pt.back())) || (!qt.empty() && is_east_asian(qt.front()))) continue;
    if (!(p.width > 0) || !(p.font_size > 0)) continue;
    const float gap = q.x >= p.x ? q.x - (p.x + p.width) : p.x - (q.x + q.width);
    const float ratio = gap / p.font_size;
    if (ratio >= 0 && ratio <= 3) ratios.push_back(ratio);
  }
  if (ratios.size() < 8) return 0.1f;
  std::sort(ratios.begin(), ratios.end());
  // A single gap under 0.4 of the font size shows ordinary spacing somewhere, so the page gets the
  // default.
  if (ratios.front() < 0.4f) return 0.1f;
  // The median is raised so that the result lies above the usual letter gap: a median of 0.6 gives
  // 0.93.
  return std::clamp(ratios[ratios.size() / 2] * 1.55f, 0.5f, 2.0f);
}

float repair_letter_spaced_items(std::vector<TextItem>& items) {
  if (items.empty()) return 0.1f;
  std::size_t candidates = 0, spaced = 0, singles = 0;
  std::vector<bool> is_spaced(items.size(), false);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::u32string t = trimmed_chars(items[i].text);
    if (t.size() == 1) ++singles;
    if (trimmed_bytes(items[i].text) < 3) continue;
    ++candidates;
    if (letter_spaced(t)) {
      is_spaced[i] = true;
      ++spaced;
    }
  }
  // At least four items of three or more bytes are needed, half of them spaced; then each spaced
  // item loses its spaces, word gaps included.
  if (candidates >= 4 && 2 * spaced >= candidates) {
    const float f = estimate_gap_factor(items);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (is_spaced[i]) std::erase(items[i].text, ' ');
    }
    return f;
  }
  if (items.size() >= 10 && 2 * singles >= items.size()) {
    const float f = estimate_gap_factor(items);
    return f > 0.4f ? f : 0.1f;
  }
  return 0.1f;
}

}  // namespace pagesift::extractor
