/*
 * Looks for a series of boxes that share one dimension, differ in the other, stand well apart and
 * hold little text besides numbers. uniform_box_series_test takes each rectangle in turn as the
 * anchor of a group and puts the group through a chain of tests; the first group to pass them all
 * decides. The text test comes last, through count_quiet_boxes, as it compares the group's boxes
 * with all items of the page.
 */
#include "tables/box_series.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "base/utf8.h"
#include "lib/text_stats.h"

namespace pagesift::tables {
namespace {

struct View {
  float size, other, position, cross;
};

// Swaps the axes so that one test serves both orientations: `size` and `position` run along the
// shared dimension, `other` and `cross` along the varying one.
View view(const PageRect& r, BoxOrientation o) {
  if (o == BoxOrientation::Widths) return {r.width, r.height, r.x, r.y};
  return {r.height, r.width, r.y, r.x};
}

bool mostly_numeric(std::string_view text) {
  std::size_t chars = 0;
  std::size_t numeric = 0;
  std::size_t pos = 0;
  std::size_t first = std::string_view::npos;
  std::size_t last = 0;
  // Trimmed text: count from the first to the last non-space character.
  std::vector<char32_t> cs;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(text, pos, &len);
    if (len == 0) break;
    cs.push_back(c);
    pos += len;
  }
  for (std::size_t i = 0; i < cs.size(); ++i) {
    if (!is_unicode_space(cs[i])) {
      if (first == std::string_view::npos) first = i;
      last = i;
    }
  }
  // Blank text does not speak against a box.
  if (first == std::string_view::npos) return true;
  for (std::size_t i = first; i <= last; ++i) {
    ++chars;
    const auto type = u_charType(static_cast<UChar32>(cs[i]));
    if (type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER) ++numeric;
  }
  // Half is enough: "12%" has 2 numeric characters of 3 and passes, while "5 kg" has 1 of 4, the
  // inner space included, and fails.
  return 2 * numeric >= chars;
}

void sort_positions(std::vector<float>& v) {
  const auto less = [](float a, float b) { return ostrel::base::total_less(a, b); };
  if (v.size() <= 20) {
    for (std::size_t i = 1; i < v.size(); ++i) {
      for (std::size_t j = i; j > 0 && less(v[j], v[j - 1]); --j) std::swap(v[j], v[j - 1]);
    }
  } else {
    std::sort(v.begin(), v.end(), less);
  }
}

}  // namespace

std::size_t count_quiet_boxes(const std::vector<PageRect>& boxes, const std::vector<TextItem>& page_items) {
  std::size_t quiet = 0;
  for (const auto& b : boxes) {
    bool any = false;
    bool all_numeric = true;
    for (const auto& item : page_items) {
      // An item belongs to a box by its horizontal middle and its y, so text may stick out at the
      // sides. A negative width counts as zero.
      const float mid = item.x + std::max(item.width, 0.0f) / 2;
      if (mid >= b.x && mid <= b.x + b.width && item.y >= b.y && item.y <= b.y + b.height) {
        any = true;
        all_numeric = all_numeric && mostly_numeric(item.text);
      }
    }
    if (!any || all_numeric) ++quiet;
  }
  return quiet;
}

bool uniform_box_series_test(const std::vector<PageRect>& rects, BoxOrientation orientation,
                             const std::vector<TextItem>& page_items) {
  for (const auto& anchor_rect : rects) {
    const View a = view(anchor_rect, orientation);
    // Written as a negation so that a NaN size is skipped too.
    if (!(a.size > 0)) continue;
    // A size of 10 allows a difference of 2, a size of 40 one of 4.
    const float tol = std::max(0.1f * a.size, 2.0f);
    std::vector<PageRect> group;
    std::vector<View> members;
    for (const auto& r : rects) {
      const View v = view(r, orientation);
      if (std::fabs(v.size - a.size) <= tol && v.other > 0 && v.other < 20 * a.size) {
        group.push_back(r);
        members.push_back(v);
      }
    }
    if (members.size() <= 3) continue;
    // Distinct positions, so boxes stacked at one place within 2 units do not produce a negative
    // gap.
    std::vector<float> kept;
    for (const auto& m : members) {
      const bool far =
          std::all_of(kept.begin(), kept.end(), [&](float k) { return std::fabs(m.position - k) > 2; });
      if (far) kept.push_back(m.position);
    }
    if (kept.size() < 2) continue;
    sort_positions(kept);
    float gap = std::numeric_limits<float>::quiet_NaN();
    // The smallest blank space between neighbours, which needs sorted positions. For size 20,
    // positions 0 and 30 leave 10, just enough; 0 and 25 leave 5 and fail.
    for (std::size_t i = 0; i + 1 < kept.size(); ++i) gap = std::fmin(gap, kept[i + 1] - kept[i] - a.size);
    if (gap < 0.5f * a.size) continue;  // a NaN gap passes
    float lo = std::numeric_limits<float>::quiet_NaN();
    float hi = std::numeric_limits<float>::quiet_NaN();
    for (const auto& m : members) {
      lo = std::fmin(lo, m.other);
      hi = std::fmax(hi, m.other);
    }
    if (!(hi >= 1.3f * lo)) continue;
    // Counts boxes with a twin elsewhere in the series at the same cross position and extent, as
    // in a row of equal cells. Three such boxes out of five rule the group out.
    std::size_t paired = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
      for (std::size_t j = 0; j < members.size(); ++j) {
        if (i == j) continue;
        if (std::fabs(members[i].position - members[j].position) > 2 &&
            std::fabs(members[i].cross - members[j].cross) <= 3 &&
            std::fabs(members[i].other - members[j].other) <= 3) {
          ++paired;
          break;
        }
      }
    }
    if (paired * 5 >= members.size() * 3) continue;
    // Two thirds must be quiet: of 4 boxes, 3 suffice and 2 do not. A failure only moves on to the
    // next anchor.
    if (3 * count_quiet_boxes(group, page_items) >= 2 * members.size()) return true;
  }
  return false;
}

}  // namespace pagesift::tables
