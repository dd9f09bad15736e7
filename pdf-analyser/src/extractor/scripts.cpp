#include "extractor/scripts.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

#include "base/numeric.h"
#include "base/utf8.h"
#include "extractor/text_utils.h"
#include "lib/next_char.h"

namespace pagesift::extractor {
namespace {

using pagesift::code_points;

bool is_letter(char32_t c) {
  return (c < 0x80 && std::isalpha(static_cast<int>(c))) ||
         (c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC));
}

bool is_numeric(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  const auto t = u_charType(static_cast<UChar32>(c));
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

bool is_white(char32_t c) {
  return c < 0x80 ? std::isspace(static_cast<int>(c)) != 0 : u_isUWhiteSpace(static_cast<UChar32>(c));
}

float eff_width(const TextItem& it) {
  return it.width > 0 ? it.width : static_cast<float>(code_points(it.text).size()) * it.font_size * 0.5f;
}
float right(const TextItem& it) { return it.x + eff_width(it); }
float centre(const TextItem& it) { return it.x + eff_width(it) / 2; }

bool is_script_marker(const TextItem& it) {
  const std::u32string c = code_points(it.text);
  if (c.empty() || c.size() > 8) return false;
  std::size_t letters = 0;
  static constexpr std::u32string_view kMarks =
      U"#'()*+,-./"
      U":;[]{}\u00A7\u00A9\u00AE\u00B6\u2013\u2016\u2020\u2021\u2032\u2033\u204E\u2122\u2212\u2217\u22C6";
  for (char32_t ch : c) {
    if (is_white(ch)) return false;
    if (is_letter(ch)) {
      ++letters;
    } else if (!is_numeric(ch) && kMarks.find(ch) == std::u32string_view::npos) {
      return false;
    }
  }
  return letters < 5;
}

bool has_letter_or_digit(const TextItem& it) {
  for (char32_t c : code_points(it.text)) {
    if (is_letter(c) || is_numeric(c)) return true;
  }
  return false;
}

// Scripts on scripts are read beside their bases this deep at most.
constexpr int kMaxScriptDepth = 8;
// Runs of one band a marker may join: the newest.
constexpr std::size_t kRunsLookedAt = 32;

struct Run {
  std::vector<std::size_t> members;
  std::size_t base = 0;
  bool after = true;
  bool has_base = false;
};

// The raised A of the LaTeX logo: one capital letter set between two
// capitals that touch it on both sides is a letter of the word, not a script.
bool logo_letter(const std::vector<TextItem>& items, const std::vector<std::size_t>& group,
                 const std::vector<std::size_t>& run, const Run& best) {
  if (run.size() != 1 || !best.after) return false;
  const TextItem& a = items[run.front()];
  const std::u32string t = code_points(a.text);
  const TextItem& b = items[best.base];
  if (t.size() != 1 || !u_isupper(static_cast<UChar32>(t[0])) ||
      !u_isupper(static_cast<UChar32>(last_char(b.text))))
    return false;
  return std::any_of(group.begin(), group.end(), [&](std::size_t i) {
    const TextItem& n = items[i];
    const float gap = n.x - right(a);
    return i != best.base && i != run.front() && std::fabs(n.y - b.y) <= 0.1f * b.font_size &&
           gap >= -0.5f * b.font_size && gap <= 0.1f * b.font_size &&
           u_isupper(static_cast<UChar32>(first_char(n.text)));
  });
}

}  // namespace

std::string script_digits(std::string_view text, bool superscript) {
  static constexpr char32_t kSup[10] = {0x2070, 0xB9,   0xB2,   0xB3,   0x2074,
                                        0x2075, 0x2076, 0x2077, 0x2078, 0x2079};
  std::string out;
  for (char32_t c : code_points(text)) {
    if (c >= '0' && c <= '9') c = superscript ? kSup[c - '0'] : static_cast<char32_t>(0x2080 + (c - '0'));
    ostrel::base::append_utf8(out, c);
  }
  return out;
}

std::vector<TextItem> mark_scripts(std::vector<TextItem> items) {
  if (items.size() < 2) return items;
  std::map<std::uint32_t, std::vector<std::size_t>> pages;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TextItem& it = items[i];
    if ((it.kind != ItemKind::Text && it.kind != ItemKind::Link) || !(it.font_size > 0)) continue;
    if (it.text.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    pages[it.page].push_back(i);
  }
  std::vector<bool> removed(items.size(), false);
  // Script items by their base: those read after it and those before it.
  std::map<std::size_t, std::vector<std::size_t>> follows, leads;
  std::vector<Run> records;
  std::vector<int> member_of(items.size(), -1);
  for (auto& [page, group] : pages) {
    float largest = 0;
    for (std::size_t i : group) {
      if (!std::isnan(items[i].font_size)) largest = std::max(largest, items[i].font_size);
    }
    const float w = 0.6f * largest;
    std::stable_sort(group.begin(), group.end(), [&](std::size_t a, std::size_t b) {
      return ostrel::base::total_less(items[a].y, items[b].y);
    });
    std::vector<std::size_t> markers;
    for (std::size_t i : group) {
      if (is_script_marker(items[i])) markers.push_back(i);
    }
    std::stable_sort(markers.begin(), markers.end(), [&](std::size_t a, std::size_t b) {
      if (items[a].x != items[b].x) return ostrel::base::total_less(items[a].x, items[b].x);
      return ostrel::base::total_less(items[a].y, items[b].y);
    });
    // Runs by the 0.75-unit band of their last item's baseline. Markers come
    // in ascending x, so a run whose right edge lies further left than any
    // marker can reach is retired for good: the search stays near linear and
    // still finds the newest run that accepts.
    std::vector<std::vector<std::size_t>> runs;
    std::map<std::int64_t, std::vector<std::size_t>> bands;
    // Saturated in 32 bits so that far-off baselines share the end bands and
    // b ± 1 cannot wrap.
    const auto band_of = [](float y) -> std::int64_t {
      return ostrel::base::saturating_cast<std::int32_t>(std::floor(y / 0.75f));
    };
    for (std::size_t m : markers) {
      const TextItem& mi = items[m];
      std::optional<std::size_t> chosen;
      const bool finite = std::isfinite(mi.y) && std::isfinite(mi.x);
      const std::int64_t b = finite ? band_of(mi.y) : 0;
      for (std::int64_t k = b - 1; finite && k <= b + 1; ++k) {
        const auto f = bands.find(k);
        if (f == bands.end()) continue;
        std::erase_if(f->second,
                      [&](std::size_t r) { return right(items[runs[r].back()]) + 0.35f * largest < mi.x; });
        // The newest runs only: more than a few alive at one spot are text
        // stacked on itself, and each marker looking at all of them would
        // make the page's work grow with their square.
        if (f->second.size() > kRunsLookedAt)
          f->second.erase(f->second.begin(), f->second.end() - static_cast<std::ptrdiff_t>(kRunsLookedAt));
        for (std::size_t r : f->second) {
          if (chosen && r < *chosen) continue;
          const TextItem& l = items[runs[r].back()];
          const float size = std::max(l.font_size, mi.font_size);
          const float gap = mi.x - right(l);
          if (std::fabs(mi.y - l.y) <= 0.75f && gap >= -size && gap <= 0.35f * size &&
              std::fabs(l.font_size - mi.font_size) <= 0.2f * size) {
            chosen = r;
          }
        }
      }
      if (chosen) {
        const std::int64_t old = band_of(items[runs[*chosen].back()].y);
        std::erase(bands[old], *chosen);
        runs[*chosen].push_back(m);
        bands[b].push_back(*chosen);
      } else {
        runs.push_back({m});
        if (finite) bands[b].push_back(runs.size() - 1);
      }
    }
    std::map<std::tuple<float, float, float, float, bool>, std::pair<Run, Run>> bases_at;  // best, fallback
    for (const auto& run : runs) {
      float lettered = 0, all = 0;
      for (std::size_t i : run) {
        all = std::max(all, items[i].font_size);
        if (has_letter_or_digit(items[i])) lettered = std::max(lettered, items[i].font_size);
      }
      const float size = (!(lettered > 0) || all > lettered * 1.2f) ? all : lettered;
      const TextItem& f = items[run.front()];
      const TextItem& r = items[run.back()];
      const float span_centre = (f.x + right(r)) / 2;
      // Runs stacked on one spot find the same base: looked up once (again
      // where that base is one of the run's own items).
      // Digits or note signs only, as a note's number is.
      const bool note_number = std::all_of(run.begin(), run.end(), [&](std::size_t i) {
        const std::u32string t = code_points(items[i].text);
        return std::all_of(t.begin(), t.end(), [](char32_t c) {
          return (c >= '0' && c <= '9') || c == '*' || c == 0x2020 || c == 0x2021 || c == 0xA7;
        });
      });
      const auto spot = std::tuple{f.x, f.y, right(r), size, note_number};
      const bool keyed = std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(right(r));
      const auto own = [&](const Run& c) {
        return c.has_base && std::find(run.begin(), run.end(), c.base) != run.end();
      };
      Run best, fallback;
      if (const auto known = keyed ? bases_at.find(spot) : bases_at.end();
          known != bases_at.end() && !own(known->second.first) && !own(known->second.second)) {
        best = known->second.first;
        fallback = known->second.second;
        best.members = fallback.members = run;
      } else {
        auto lo = std::lower_bound(group.begin(), group.end(), f.y - w, [&](std::size_t i, float v) {
          return ostrel::base::total_less(items[i].y, v);
        });
        float best_gap = 0, fallback_gap = 0;
        for (auto it = lo; it != group.end() && items[*it].y <= f.y + w; ++it) {
          const std::size_t bi = *it;
          if (std::find(run.begin(), run.end(), bi) != run.end()) continue;
          const TextItem& b = items[bi];
          const float ratio = size / b.font_size;
          const float dy = f.y - b.y;
          // Browsers set scripts at five sixths of the size, clearly raised
          // or lowered.
          const bool large = ratio > 0.75f && ratio <= 0.85f && std::fabs(dy) >= 0.2f * b.font_size;
          if (ratio < 0.4f || (ratio > 0.75f && !large)) continue;
          if (dy < -0.45f * b.font_size || dy > 0.6f * b.font_size || std::fabs(dy) < 0.1f * b.font_size)
            continue;
          const bool after = centre(b) <= span_centre;
          float gap = 0;
          bool spaced = false;  // a base that opens with its word space
          if (after) {
            if (is_white(last_char(b.text))) continue;
            gap = f.x - right(b);
          } else {
            spaced = is_white(first_char(b.text));
            gap = b.x - right(r);
          }
          if (gap < -0.5f * b.font_size || gap > 0.25f * b.font_size) continue;
          // A note's number raised before its text, the space after it drawn
          // with the text: the number's base when nothing else is.
          if (spaced && (!note_number || !has_letter_or_digit(b))) continue;
          if (spaced) {
            if (!fallback.has_base || gap < fallback_gap) {
              fallback = Run{run, bi, false, true};
              fallback_gap = gap;
            }
            continue;
          }
          const float g = std::max(gap, 0.0f);
          const bool better = !best.has_base || g < best_gap - 0.01f ||
                              (std::fabs(g - best_gap) <= 0.01f && after && !best.after);
          if (better) {
            best = Run{run, bi, after, true};
            best_gap = g;
          }
        }
        if (keyed)
          bases_at.insert_or_assign(spot,
                                    std::pair{Run{{}, best.base, best.after, best.has_base},
                                              Run{{}, fallback.base, fallback.after, fallback.has_base}});
      }
      if (!best.has_base) best = std::move(fallback);
      if (!best.has_base) continue;
      if (logo_letter(items, group, run, best)) continue;
      for (std::size_t i : run) member_of[i] = static_cast<int>(records.size());
      records.push_back(std::move(best));
    }
  }
  for (const Run& rec : records) {
    std::size_t base = rec.base;
    for (int k = 0; k < 8 && member_of[base] >= 0; ++k)
      base = records[static_cast<std::size_t>(member_of[base])].base;
    const float ref = items[base].y;
    TextItem& b = items[rec.base];
    const TextItem& f = items[rec.members.front()];
    const TextItem& r = items[rec.members.back()];
    std::string joined;
    bool digits = true;
    std::size_t count = 0;
    bool mark = false;
    bool same_marks = true;
    for (std::size_t i : rec.members) {
      joined += items[i].text;
      mark = mark || items[i].script_mark;
      same_marks = same_marks && items[i].crossed_by_rule == b.crossed_by_rule &&
                   (items[i].underline == b.underline || (b.underline && !items[i].underline));
      for (char32_t c : code_points(items[i].text)) {
        ++count;
        digits = digits && c >= '0' && c <= '9';
      }
    }
    digits = digits && count < 5;
    const char32_t edge = rec.after ? last_char(b.text) : first_char(b.text);
    static constexpr std::u32string_view kEnders = U"!\"'),.:;?]}\u2019\u201D";
    const bool edge_ok = is_letter(edge) || (rec.after && kEnders.find(edge) != std::u32string_view::npos);
    if (digits && same_marks && edge_ok && member_of[rec.base] < 0) {
      const bool sup = f.y > b.y + 0.1f * b.font_size;
      std::string folded;
      for (std::size_t i : rec.members) folded += script_digits(items[i].text, sup);
      const float new_right = std::max(right(b), right(r));
      if (rec.after) {
        b.text += folded;
      } else {
        b.text = folded + b.text;
        b.x = std::min(b.x, f.x);
      }
      b.width = new_right - b.x;
      b.script_mark = b.script_mark || mark;
      for (std::size_t i : rec.members) removed[i] = true;
      continue;
    }
    TextItem& first = items[rec.members.front()];
    const float new_width = right(r) - first.x;
    first.text = joined;
    first.script_mark = first.script_mark || mark;
    first.width = new_width;
    first.script_offset = first.y - ref;
    for (std::size_t k = 1; k < rec.members.size(); ++k) removed[rec.members[k]] = true;
    if (!has_rtl_letter(b.text)) (rec.after ? follows : leads)[rec.base].push_back(rec.members.front());
  }
  // A raised or lowered run set beside its base on another row (an exponent
  // over the next word's baseline) is read beside that base, in the order
  // of the line it belongs to, not after the base's row: after the base and
  // what follows it on its row short of the run (a full stop the run is set
  // over).
  {
    std::map<std::size_t, std::vector<std::size_t>> moved;
    for (auto& [base, runs] : follows) {
      for (std::size_t r : runs) {
        const TextItem& b = items[base];
        std::size_t anchor = base;
        for (std::size_t j = base + 1; j < items.size() && j != r; ++j) {
          if (removed[j]) continue;
          const TextItem& n = items[j];
          if (n.page != b.page || !(std::fabs(n.y - b.y) <= 0.2f * b.font_size) || !(n.x < items[r].x) ||
              !(n.x >= b.x))
            break;
          anchor = j;
        }
        moved[anchor].push_back(r);
      }
    }
    follows = std::move(moved);
  }
  std::vector<bool> attached(items.size(), false);
  for (const auto* side : {&follows, &leads}) {
    for (const auto& [base, runs] : *side) {
      for (std::size_t r : runs) attached[r] = true;
    }
  }
  std::vector<TextItem> out;
  out.reserve(items.size());
  const auto emit = [&](const auto& self, std::size_t i, int depth) -> void {
    if (depth < kMaxScriptDepth) {
      if (const auto it = leads.find(i); it != leads.end()) {
        for (std::size_t r : it->second) self(self, r, depth + 1);
      }
    }
    if (!removed[i]) out.push_back(std::move(items[i]));
    removed[i] = true;
    if (depth < kMaxScriptDepth) {
      if (const auto it = follows.find(i); it != follows.end()) {
        for (std::size_t r : it->second) self(self, r, depth + 1);
      }
    }
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!attached[i]) emit(emit, i, 0);
  }
  // A script whose base left the list (folded into its own base) keeps its
  // place.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!removed[i]) out.push_back(std::move(items[i]));
  }
  return out;
}

}  // namespace pagesift::extractor
