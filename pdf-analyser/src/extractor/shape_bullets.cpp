#include "extractor/shape_bullets.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "base/utf8.h"
#include "extractor/text_utils.h"

namespace pagesift::extractor {
namespace {

bool upright_text(const TextItem& it) {
  if (it.kind != ItemKind::Text || !(it.width > 0) || !(it.font_size > 0)) return false;
  if (!std::isfinite(it.x) || !std::isfinite(it.y)) return false;
  if (it.text.find_first_not_of(" \t\r\n") == std::string::npos) return false;
  return it.rotation <= 2 || it.rotation >= 358;
}

bool starts_with_marker(std::string_view t) {
  const auto a = t.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return false;
  std::size_t len = 0;
  const char32_t c = ostrel::base::decode_utf8(t, a, &len);
  for (char32_t m : {U'-', U'*', U'\u00B7', U'\u2013', U'\u2022', U'\u2023', U'\u2043', U'\u25AA', U'\u25AB',
                     U'\u25A0', U'\u25A1', U'\u25CB', U'\u25CF', U'\u25E6'}) {
    if (c == m) return true;
  }
  return false;
}

// A label opens with a letter; a browser's task item may open with a
// figure ("3D Extrude") when words follow, but a lone figure in a box is a
// diagram's.
bool text_starts_with_letter(std::string_view t, bool or_digit = false) {
  const auto a = t.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return false;
  std::size_t len = 0;
  const char32_t c = ostrel::base::decode_utf8(t, a, &len);
  if (or_digit && c >= '0' && c <= '9') {
    std::size_t letters = 0;
    for (std::size_t pos = a; pos < t.size() && letters < 2;) {
      const char32_t d = ostrel::base::decode_utf8(t, pos, &len);
      if (len == 0) break;
      pos += len;
      letters += u_isalpha(static_cast<UChar32>(d)) ? 1 : 0;
    }
    return letters >= 2;
  }
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c < 0x2000);
}

// Text that reads from the right (its first letter right-to-left) has its
// bullet at its right end.
bool reads_from_right(std::string_view t) {
  std::size_t pos = 0;
  while (pos < t.size()) {
    std::size_t len = 0;
    const char32_t c = ostrel::base::decode_utf8(t, pos, &len);
    if (len == 0) break;
    pos += len;
    if (u_isalpha(static_cast<UChar32>(c))) return is_rtl_char(c);
  }
  return false;
}

// Bullets take the colour of their text; legend swatches and icons rarely do.
// A rounded shape no larger than a bullet is a bullet.
bool is_box(const ShapeMark& s, float fs) {
  return s.empty_box || (s.rounded_box && std::max(s.x1 - s.x0, s.y1 - s.y0) > 0.6f * fs);
}

bool same_colour(const std::optional<Rgb>& a, const std::optional<Rgb>& b) {
  if (!a || !b) return !a && !b;
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::abs(int{(*a)[i]} - int{(*b)[i]}) > 32) return false;
  }
  return true;
}

bool starts_with_digit(std::string_view t) {
  const auto a = t.find_first_not_of(" \t\r\n");
  return a != std::string_view::npos && t[a] >= '0' && t[a] <= '9';
}

// A rounded box is checked when the last fill painted over it is dark: an
// empty one ends with a light fill inside its frame.
bool rounded_box_checked(const std::vector<ShapeMark>& shapes, std::size_t si) {
  const ShapeMark& s = shapes[si];
  std::optional<Rgb> last;
  bool any = false;
  for (const ShapeMark& o : shapes) {
    if (!o.rounded_box || !o.filled) continue;
    if (std::fabs(o.x0 - s.x0) > 1.5f || std::fabs(o.x1 - s.x1) > 1.5f || std::fabs(o.y0 - s.y0) > 1.5f ||
        std::fabs(o.y1 - s.y1) > 1.5f)
      continue;
    last = o.colour;
    any = true;
  }
  if (!any) return false;
  if (!last) return true;
  return std::min({(*last)[0], (*last)[1], (*last)[2]}) < 200;
}

}  // namespace

void add_shape_bullets(std::vector<TextItem>& items, const std::vector<ShapeMark>& shapes) {
  if (shapes.empty()) return;
  std::vector<std::pair<float, std::size_t>> by_y;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (upright_text(items[i])) by_y.emplace_back(items[i].y, i);
  }
  if (by_y.empty()) return;
  std::sort(by_y.begin(), by_y.end());
  // Items whose baseline lies in [lo, hi], in y order.
  const auto near = [&](float lo, float hi) {
    const auto b = std::lower_bound(by_y.begin(), by_y.end(), std::make_pair(lo, std::size_t{0}));
    auto e = b;
    while (e != by_y.end() && e->first <= hi) ++e;
    return std::make_pair(b, e);
  };
  std::vector<std::optional<std::size_t>> bullet_of(items.size());  // item -> shape
  std::set<std::size_t> marked;
  std::vector<std::size_t> held;  // boxes with a mark inside: the column's too
  for (std::size_t si = 0; si < shapes.size(); ++si) {
    const ShapeMark& s = shapes[si];
    const float w = s.x1 - s.x0, h = s.y1 - s.y0;
    if (!(w > 0 && h > 0) || std::max(w, h) > 1.5f * std::min(w, h)) continue;
    const float cy = (s.y0 + s.y1) / 2;
    // The marked item: the nearest one to the right whose x-height band
    // holds the shape, which is no larger than a lower-case letter.
    std::optional<std::size_t> first;
    float best = 0;
    auto [b, e] = near(cy - 80, cy + 1);
    for (auto it = b; it != e; ++it) {
      const TextItem& t = items[it->second];
      const float fs = t.font_size;
      // A filled bullet at the right end of right-to-left text marks it;
      // the boxes of a form stay with its widgets.
      const bool box = is_box(s, fs);
      const bool from_right = !box && reads_from_right(t.text);
      const float rise = cy - t.y, gap = from_right ? s.x0 - (t.x + t.width) : t.x - s.x1;
      if (box) {
        if (std::max(w, h) > 1.25f * std::min(w, h) || std::max(w, h) > 1.3f * fs ||
            std::min(w, h) < 0.4f * fs)
          continue;
        if (s.y0 < t.y - 0.4f * fs || s.y0 > t.y + 0.3f * fs || s.y1 > t.y + 1.3f * fs) continue;
      } else {
        if (std::max(w, h) > 0.6f * fs || std::min(w, h) < 0.15f * fs) continue;
        if (rise < 0.1f * fs || rise > 0.6f * fs || s.y0 < t.y - 0.15f * fs || s.y1 > t.y + 0.85f * fs)
          continue;
      }
      if (gap < 0.15f * fs || gap > 3 * fs) continue;
      if (!first || gap < best) {
        first = it->second;
        best = gap;
      }
    }
    if (!first || marked.contains(*first)) continue;
    const TextItem& t = items[*first];
    const bool box = is_box(s, t.font_size);
    // A box frame may be drawn in a colour of its own; a bullet is not.
    if (starts_with_marker(t.text) || (!box && !same_colour(s.colour, t.fill_colour))) continue;
    // An empty box holds no text (a frame around a check mark shows the
    // mark) and its label starts with a letter.
    const float fs = t.font_size;
    if (box) {
      if (!text_starts_with_letter(t.text, !s.empty_box)) {
        // A figure in its own run ("1.1" in bold) before the label's words.
        bool words_follow = false;
        if (!s.empty_box && starts_with_digit(t.text)) {
          auto [fb, fe] = near(t.y - 0.3f * fs, t.y + 0.3f * fs);
          for (auto it = fb; it != fe && !words_follow; ++it) {
            const TextItem& u = items[it->second];
            const float step = u.x - (t.x + t.width);
            words_follow = it->second != *first && step > -0.1f * fs && step < 1.5f * fs &&
                           text_starts_with_letter(u.text);
          }
        }
        if (!words_follow) continue;
      }
      bool holds = false;
      auto [hb, he] = near(s.y0 - fs, s.y1);
      for (auto it = hb; it != he && !holds; ++it) {
        const TextItem& u = items[it->second];
        const float cx = u.x + u.width / 2, cy2 = u.y + 0.3f * u.font_size;
        holds = cx > s.x0 && cx < s.x1 && cy2 > s.y0 && cy2 < s.y1;
      }
      if (holds) {
        held.push_back(si);
        continue;
      }
    }
    // Nothing of the line stands before the marked item near the shape: a
    // shape inside a line is no marker (text far left is another column).
    bool alone = true;
    const bool from_right = !box && reads_from_right(t.text);
    auto [lb, le] = near(t.y - 0.3f * fs, t.y + 0.3f * fs);
    for (auto it = lb; it != le && alone; ++it) {
      const TextItem& u = items[it->second];
      if (it->second == *first) continue;
      // A drawn form's boxes may follow a label far left; a browser's box
      // inside a line follows its word a space away.
      const float reach = (s.empty_box ? 10 : 2) * fs;
      // A listing's line of the column beside, run on over the gutter, is
      // drawn over the item's own words: it is no text before the marker.
      if (!from_right && u.monospace == 1 && u.advance_known && u.x + u.width > t.x + 0.2f * fs) continue;
      alone = from_right ? !(u.x + u.width > t.x + t.width && u.x < s.x1 + reach)
                         : !(u.x < t.x && u.x + u.width > s.x0 - reach);
    }
    if (!alone) continue;
    marked.insert(*first);
    bullet_of[*first] = si;
  }
  // Boxes are a form's when two or more of one size stand in a column, each
  // before its label; a lone square beside a word is a diagram's.
  std::vector<std::size_t> boxes = held;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (bullet_of[i] && is_box(shapes[*bullet_of[i]], items[i].font_size)) boxes.push_back(*bullet_of[i]);
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!bullet_of[i] || !is_box(shapes[*bullet_of[i]], items[i].font_size)) continue;
    const ShapeMark& s = shapes[*bullet_of[i]];
    bool column = false;
    for (std::size_t k : boxes) {
      const ShapeMark& o = shapes[k];
      column |= std::fabs(o.x0 - s.x0) <= 1 && std::fabs((o.x1 - o.x0) - (s.x1 - s.x0)) <= 1 &&
                std::fabs((o.y1 - o.y0) - (s.y1 - s.y0)) <= 1 && std::fabs(o.y0 - s.y0) > 1;
    }
    if (!column) {
      bullet_of[i].reset();
      marked.erase(i);
    }
  }
  if (marked.empty()) return;
  std::vector<TextItem> out;
  out.reserve(items.size() + marked.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (const auto si = bullet_of[i]) {
      const ShapeMark& s = shapes[*si];
      const TextItem& t = items[i];
      TextItem bullet;
      bullet.mcid = s.mcid;
      bullet.text = !is_box(s, t.font_size)            ? "\u2022"
                    : s.empty_box                      ? "\u2610"
                    : rounded_box_checked(shapes, *si) ? "\u2612"
                                                       : "\u2610";
      bullet.font = t.font;
      bullet.font_key = t.font_key;
      bullet.fill_colour = t.fill_colour;
      bullet.stroke_colour = t.stroke_colour;
      bullet.x = s.x0;
      bullet.y = t.y;
      bullet.width = s.x1 - s.x0;
      bullet.height = t.height;
      bullet.font_size = t.font_size;
      bullet.page = t.page;
      bullet.rotation = t.rotation;
      bullet.render_mode = t.render_mode;
      bullet.monospace = t.monospace;
      bullet.drawn_mark = true;
      out.push_back(std::move(bullet));
    }
    out.push_back(std::move(items[i]));
  }
  items = std::move(out);
}

}  // namespace pagesift::extractor
