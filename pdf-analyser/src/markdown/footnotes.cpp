#include <algorithm>
#include <cmath>

#include "layout/text_util.h"
#include "markdown/internal.h"
#include "markdown/page_bands.h"

namespace pagesift::markdown {
namespace {

bool ends_sentence(std::string_view t) {
  t = text::trim(t);
  if (t.empty()) return true;
  const char c = t.back();
  return c == '.' || c == '!' || c == '?' || c == ':';
}

bool is_small(const TextLine& l, float body) {
  return !l.items.empty() && l.items.front().font_size < 0.9f * body;
}

// A line set at right angles to the body (a stamp up the margin, read
// after its page's text): wherever it stands, never part of a sentence.
bool sideways(const TextLine& l) {
  return !l.items.empty() && std::all_of(l.items.begin(), l.items.end(), [](const TextItem& it) {
    float a = std::fmod(text::item_rotation(it), 360.0f);
    if (a < 0) a += 360.0f;
    return (a > 45.0f && a < 135.0f) || (a > 225.0f && a < 315.0f);
  });
}

bool has_letter(std::string_view t) {
  for (char32_t c : text::chars_of(t)) {
    if (text::is_alpha(c)) return true;
  }
  return false;
}

}  // namespace

std::vector<TextLine> move_footnotes_out_of_sentences(std::vector<TextLine> lines, float body) {
  // How far the sentence may run on in the next column before it is left alone.
  constexpr std::size_t kReach = 60;
  std::vector<std::string> plain;
  plain.reserve(lines.size());
  for (const auto& l : lines) plain.push_back(plain_text(l));
  std::vector<std::size_t> order(lines.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::size_t i = 1;
  while (i < order.size()) {
    // order[i - 1] is the body line L, order[i .. j) the small run R.
    const TextLine& last = lines[order[i - 1]];
    std::size_t j = i;
    while (j < order.size() && lines[order[j]].page == last.page &&
           ((is_small(lines[order[j]], body) && lines[order[j]].y < last.y) || sideways(lines[order[j]])))
      ++j;
    if (j == i || j == order.size() || is_small(last, body) || ends_sentence(plain[order[i - 1]])) {
      i = std::max(j, i + 1);
      continue;
    }
    // A stamp after a line without letters (a folio left standing) stays:
    // moved, it would leave that line to run into the sentence.
    const bool stamps_only = std::all_of(order.begin() + static_cast<std::ptrdiff_t>(i),
                                         order.begin() + static_cast<std::ptrdiff_t>(j),
                                         [&](std::size_t k) { return sideways(lines[k]); });
    if (stamps_only && !has_letter(plain[order[i - 1]])) {
      i = j + 1;
      continue;
    }
    const TextLine& next = lines[order[j]];
    const bool breaks = next.page == last.page + 1 || (next.page == last.page && next.y > last.y);
    if (!breaks || !text::is_lower(text::first_char(plain[order[j]]))) {
      i = j + 1;
      continue;
    }
    std::size_t end = j;
    while (end < order.size() && end < j + kReach && lines[order[end]].page == next.page &&
           !is_small(lines[order[end]], body) && !ends_sentence(plain[order[end]]))
      ++end;
    if (end == order.size() || end == j + kReach || lines[order[end]].page != next.page ||
        is_small(lines[order[end]], body)) {
      i = j + 1;
      continue;
    }
    // Move R to just after the line that ends the sentence.
    std::vector<std::size_t> run(order.begin() + static_cast<std::ptrdiff_t>(i),
                                 order.begin() + static_cast<std::ptrdiff_t>(j));
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(i),
                order.begin() + static_cast<std::ptrdiff_t>(j));
    const std::size_t at = end - run.size() + 1;
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
    for (std::size_t k : run) lines[k].page = next.page;
    i = at + run.size();
  }
  std::vector<TextLine> out;
  out.reserve(lines.size());
  for (std::size_t k : order) out.push_back(std::move(lines[k]));
  return out;
}

}  // namespace pagesift::markdown
