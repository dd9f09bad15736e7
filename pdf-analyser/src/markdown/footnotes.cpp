#include <algorithm>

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
    while (j < order.size() && is_small(lines[order[j]], body) && lines[order[j]].page == last.page &&
           lines[order[j]].y < last.y)
      ++j;
    if (j == i || j == order.size() || is_small(last, body) || ends_sentence(plain[order[i - 1]])) {
      i = std::max(j, i + 1);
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
