/*
 * Puts the text items of a line into reading order when right-to-left text is involved. The shared
 * core, order_line, needs its items sorted from left to right: it joins their characters into one
 * sequence, reorders that as a whole, and ranks the items by where their letters and digits land.
 * Items with neither are then fitted in beside their neighbours. One caller also hands out the
 * reordered text, one splits a block into lines first, and one decides the paragraph direction
 * before it sorts.
 */
#include "bidi/reading_order.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/numeric.h"
#include "base/utf8.h"
#include "bidi/bidi.h"
#include "extractor/text_utils.h"
#include "lib/next_char.h"
#include "lib/script_ranges.h"

namespace pagesift::bidi {
namespace {

using pagesift::code_points;

bool mark(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0; }
bool combining(char32_t c) { return mark(c) || u_getCombiningClass(static_cast<UChar32>(c)) != 0; }

bool letter(char32_t c) {
  if (c < 0x80) return std::isalpha(static_cast<int>(c)) != 0;
  // U+00AA is the first alphabetic character after ASCII. Marks are excluded because some vowel
  // signs are alphabetic too.
  return c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) && !mark(c);
}

// Whether a character can fix its item's place in the line: letters and numbers can, while
// punctuation, spaces and marks move with their surroundings. U+00B2, superscript two, is the
// first number outside ASCII.
bool anchor(char32_t c) {
  if (c < 0x80) return std::isalnum(static_cast<int>(c)) != 0;
  if (mark(c) || u_getCombiningClass(static_cast<UChar32>(c)) != 0) return false;
  if (c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
  if (c >= 0xB2) {
    const auto t = u_charType(static_cast<UChar32>(c));
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
  }
  return false;
}

// The share of the font size a gap must exceed to count as a space. Between number characters it
// is larger, so loosely set digits stay together: at size 10 a gap of 2 separates two letters
// (limit 1) but not a digit and a comma (limit 3).
float join_factor(char32_t last, char32_t first) {
  const auto lc = u_charDirection(static_cast<UChar32>(last));
  if (lc != U_ARABIC_NUMBER && lc != U_COMMON_NUMBER_SEPARATOR && lc != U_EUROPEAN_NUMBER &&
      lc != U_EUROPEAN_NUMBER_SEPARATOR && lc != U_EUROPEAN_NUMBER_TERMINATOR) {
    return 0.1f;
  }
  switch (u_charDirection(static_cast<UChar32>(first))) {
    case U_ARABIC_NUMBER:
    case U_COMMON_NUMBER_SEPARATOR:
    case U_EUROPEAN_NUMBER:
    case U_EUROPEAN_NUMBER_SEPARATOR:
    case U_EUROPEAN_NUMBER_TERMINATOR:
      return 0.3f;
    default:
      return 0.1f;
  }
}

struct Ordered {
  std::vector<std::size_t> order;        // item indices in reading order
  std::vector<BidiChar> logical;         // the reordered characters
  std::vector<std::size_t> char_counts;  // per item, characters of its reordered text
};

// The shared core: items (visual order) to reading order.
Ordered order_line(const std::vector<const TextItem*>& items, bool rtl, bool skip_glue_rule) {
  Ordered o;
  const std::size_t n = items.size();
  std::vector<BidiChar> seq;
  o.char_counts.assign(n, 0);
  float edge = std::numeric_limits<float>::lowest();
  char32_t last = 0;
  bool have_last = false;
  for (std::size_t i = 0; i < n; ++i) {
    const TextItem& it = *items[i];
    // Each item is reordered alone and then again within the line, so a purely right-to-left item
    // gets back the order it came with, while its neighbours still influence the levels.
    const std::u32string t = code_points(reorder_rtl_string(it.text, rtl));
    o.char_counts[i] = t.size();
    if (i > 0) {
      float f = 0.1f;
      if (have_last && !t.empty() && (skip_glue_rule || (last != kGlue && t[0] != kGlue)))
        f = join_factor(last, t[0]);
      // The space has no source: it separates words for the level computation but belongs to no
      // item.
      if (it.x - edge > std::max(it.font_size, 1.0f) * f) seq.push_back({std::nullopt, U' '});
    }
    const float right = it.x + std::max(it.width, 0.0f);
    // The edge only moves right, so a short item lying over a long one does not open a false gap
    // after it. A NaN edge is ignored.
    if (!std::isnan(right)) edge = std::max(edge, right);
    for (char32_t c : t) seq.push_back({i, c});
    // An empty item leaves `last` alone, so the items on its two sides are still judged as
    // neighbours.
    if (!t.empty()) {
      last = t.back();
      have_last = true;
    }
  }
  o.logical = reorder_rtl_items(seq, rtl);
  std::vector<std::vector<std::size_t>> positions(n);
  for (std::size_t p = 0; p < o.logical.size(); ++p) {
    if (o.logical[p].source && anchor(o.logical[p].ch)) positions[*o.logical[p].source].push_back(p);
  }
  std::vector<std::size_t> anchored;
  for (std::size_t i = 0; i < n; ++i) {
    if (!positions[i].empty()) anchored.push_back(i);
  }
  std::stable_sort(anchored.begin(), anchored.end(), [&](std::size_t a, std::size_t b) {
    // Ranks by the median anchor, so a few stray characters do not move an item: anchors at 4, 5
    // and 30 rank it at 5.
    return positions[a][positions[a].size() / 2] < positions[b][positions[b].size() / 2];
  });
  std::vector<std::size_t>& order = o.order;
  order = anchored;
  const auto pos_of = [&](std::size_t item) {
    return static_cast<std::size_t>(std::find(order.begin(), order.end(), item) - order.begin());
  };
  std::size_t k = 0;
  while (k < n) {
    if (!positions[k].empty() || items[k]->text.empty()) {
      ++k;
      continue;
    }
    std::vector<std::size_t> group;
    std::size_t e = k;
    // Collects the whole stretch of items without anchors; empty ones are left for the end.
    while (e < n && positions[e].empty()) {
      if (!items[e]->text.empty()) group.push_back(e);
      ++e;
    }
    std::optional<std::size_t> prev, next;
    for (std::size_t j = k; j-- > 0;) {
      if (!positions[j].empty()) {
        prev = j;
        break;
      }
    }
    if (e < n) next = e;
    if (prev) {
      const TextItem& p = *items[*prev];
      const float lo = std::min(p.x, p.x + p.width), hi = std::max(p.x, p.x + p.width);
      std::size_t at = pos_of(*prev) + 1;
      while (!group.empty()) {
        const TextItem& g = *items[group.front()];
        const std::u32string t = code_points(g.text);
        // Items made of marks alone that start within the width of the item to their left belong
        // to its letters, so they follow it directly whatever the direction.
        if (t.empty() || !std::all_of(t.begin(), t.end(), combining) || !(g.x >= lo && g.x < hi)) break;
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(at++), group.front());
        group.erase(group.begin());
      }
    }
    std::vector<std::size_t> reversed(group.rbegin(), group.rend());
    const auto insert_at = [&](std::size_t at, const std::vector<std::size_t>& g) {
      order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), g.begin(), g.end());
    };
    if (prev && next) {
      // The order of the two anchored neighbours shows the local direction. If the left one is
      // read first, the group follows it as it stands; otherwise the group follows the right one,
      // reversed. A comma between two Hebrew words thus comes after the right-hand word.
      if (pos_of(*prev) < pos_of(*next)) {
        insert_at(pos_of(*prev) + 1, group);
      } else {
        insert_at(pos_of(*next) + 1, reversed);
      }
    } else if (prev) {
      if (pos_of(*prev) + 1 == order.size()) {
        insert_at(order.size(), group);
      } else {
        insert_at(0, reversed);
      }
    } else if (next) {
      // At the left end of the line: if the right neighbour is read first, the group goes before
      // it, otherwise the line ends here and the group is appended in reverse.
      if (pos_of(*next) == 0) {
        insert_at(0, group);
      } else {
        insert_at(order.size(), reversed);
      }
    } else {
      // No item has an anchor, so only the paragraph direction can decide.
      insert_at(0, rtl ? reversed : group);
    }
    k = e;
  }
  for (std::size_t i = 0; i < n; ++i) {
    // Empty items go last but must not be missing: apply_rtl_reading_order rebuilds its list from
    // this order, and an index left out would lose its item.
    if (items[i]->text.empty()) order.push_back(i);
  }
  return o;
}

}  // namespace

std::vector<std::pair<std::size_t, std::string>> order_rtl_line_items(
    const std::vector<const TextItem*>& line) {
  std::vector<std::pair<std::size_t, std::string>> out;
  if (line.empty()) return out;
  const Ordered o = order_line(line, true, true);
  std::vector<char32_t> chars;
  for (const BidiChar& c : o.logical) {
    if (c.source) chars.push_back(c.ch);
  }
  std::size_t next = 0;
  for (std::size_t item : o.order) {
    std::string text;
    // Characters are dealt out by count, not by source. With counts 2 and 3 and the order 1, 0,
    // item 1 takes the first three characters and item 0 the next two.
    for (std::size_t k = 0; k < o.char_counts[item] && next < chars.size(); ++k) {
      ostrel::base::append_utf8(text, chars[next++]);
    }
    out.emplace_back(item, std::move(text));
  }
  return out;
}

void order_rtl_items(std::vector<std::pair<std::size_t, const TextItem*>>& block) {
  const auto baseline = [](const TextItem* t) {
    // Brings the rotation into 0 to 360 degrees. Text that is roughly upside down is measured from
    // the other side of its box, and the script offset is taken out so that raised or lowered text
    // stays on its line.
    float a = std::fmod(t->rotation, 360.0f);
    if (a < 0) a += 360.0f;
    const float y = (a >= 135 && a <= 225) ? t->y + t->height : t->y;
    return y - t->script_offset;
  };
  if (block.size() >= 2) {
    std::stable_sort(block.begin(), block.end(), [&](const auto& a, const auto& b) {
      return ostrel::base::total_less(baseline(b.second), baseline(a.second));
    });
  }
  std::vector<std::pair<std::size_t, const TextItem*>> out;
  std::size_t i = 0;
  while (i < block.size()) {
    const float y0 = baseline(block[i].second);
    // Distances are measured from the line's first item, not from the previous one, so a slow
    // drift can't chain lines together: of baselines 700, 698.5 and 697, the last starts a new
    // line.
    std::size_t j = i + 1;
    while (j < block.size() && std::fabs(baseline(block[j].second) - y0) <= 2.0f) ++j;
    std::vector<std::pair<std::size_t, const TextItem*>> line(block.begin() + static_cast<std::ptrdiff_t>(i),
                                                              block.begin() + static_cast<std::ptrdiff_t>(j));
    std::stable_sort(line.begin(), line.end(), [](const auto& a, const auto& b) {
      return ostrel::base::total_less(a.second->x, b.second->x);
    });
    std::vector<const TextItem*> items;
    for (const auto& e : line) items.push_back(e.second);
    // Only the order is used; the items keep their own text.
    for (const auto& [visual, text] : order_rtl_line_items(items)) out.push_back(line[visual]);
    i = j;
  }
  block = std::move(out);
}

void apply_rtl_reading_order(std::vector<TextItem>& items, bool edge_rule) {
  if (items.empty()) return;
  bool any_rtl = false;
  for (const auto& it : items) {
    for (char32_t c : code_points(it.text)) any_rtl = any_rtl || is_rtl_char(c);
  }
  if (!any_rtl) {
    bool upside_down = false, any_text = false;
    for (const auto& it : items) {
      if (it.kind != ItemKind::Text) continue;
      float a = std::fmod(it.rotation, 360.0f);
      if (a < 0) a += 360.0f;
      // Every text item must be upside down for the line to count as such. The line is then read
      // from its right edge leftwards.
      upside_down = (!any_text || upside_down) && a >= 135 && a <= 225;
      any_text = true;
    }
    std::stable_sort(items.begin(), items.end(), [&](const TextItem& a, const TextItem& b) {
      if (any_text && upside_down) return ostrel::base::total_less(b.x + b.width, a.x + a.width);
      return ostrel::base::total_less(a.x, b.x);
    });
    return;
  }
  std::size_t r = 0, other = 0;
  for (const auto& it : items) {
    for (char32_t c : code_points(it.text)) {
      if (!letter(c)) continue;
      if (is_rtl_char(c)) {
        ++r;
      } else if (!is_east_asian(c)) {
        ++other;
      }
    }
  }
  // Right-to-left letters need a strict majority here, and East Asian letters count for neither
  // side.
  bool rtl = r > 0 && other < r;
  if (!rtl && edge_rule) {
    const TextItem* leftmost = nullptr;
    const TextItem* rightmost = nullptr;
    for (const auto& it : items) {
      const std::u32string t = code_points(it.text);
      if (std::none_of(t.begin(), t.end(), letter)) continue;
      if (leftmost == nullptr || it.x < leftmost->x) leftmost = &it;
      if (rightmost == nullptr || it.x + it.width >= rightmost->x + rightmost->width) rightmost = &it;
    }
    std::optional<char32_t> first, last;
    if (leftmost != nullptr) {
      for (char32_t c : code_points(leftmost->text)) {
        if (letter(c)) {
          first = c;
          break;
        }
      }
    }
    if (rightmost != nullptr) {
      const std::u32string t = code_points(rightmost->text);
      for (auto it = t.rbegin(); it != t.rend(); ++it) {
        if (letter(*it)) {
          last = *it;
          break;
        }
      }
    }
    // Without a majority, the line stays left-to-right only if its outermost letters on both sides
    // are not right-to-left. An embedded phrase passes; a line that starts or ends with one does
    // not.
    rtl = !(first && last && !is_rtl_char(*first) && !is_rtl_char(*last));
  }
  // Must come before the pointers are taken: order_line expects visual order, and its indices
  // refer to the sorted vector.
  std::stable_sort(items.begin(), items.end(),
                   [](const TextItem& a, const TextItem& b) { return ostrel::base::total_less(a.x, b.x); });
  std::vector<const TextItem*> line;
  for (const auto& it : items) line.push_back(&it);
  const Ordered o = order_line(line, rtl, false);
  std::vector<TextItem> out;
  out.reserve(items.size());
  // Each index occurs once in the order, so no item is moved from twice.
  for (std::size_t i : o.order) out.push_back(std::move(items[i]));
  items = std::move(out);
}

}  // namespace pagesift::bidi
