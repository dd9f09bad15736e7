/*
 * Finds tables from a page's rules and the text around them. Each finder merges collinear
 * horizontal rules, groups those with like ends and splits the groups at captions or wide blank
 * gaps; a run is then read by the x positions of its first text row, by the vertical rules inside
 * it, or by detect_ruled_tables. Heights grow upwards, and groups, text rows and table rows run
 * top first. Results name their text by index into the caller's items, so those must keep their
 * order; the functions at the end compare these indexes to settle which tables claim the same
 * text.
 */
#include "tables/rule_groups.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <unordered_set>

#include "base/numeric.h"
#include "bidi/reading_order.h"
#include "tables/grid.h"
#include "tables/heuristic_util.h"

namespace pagesift::tables {
namespace {

// Images, blank texts and items of other pages never become cells or rows.
bool takes_part(const TextItem& it, std::uint32_t page) {
  return it.page == page && it.kind != ItemKind::Image && !trim(it.text).empty();
}

// Relies on rows being stored top first; a table without rows sorts as if its top were at 0.
float top_key(const Table& t) { return t.rows.empty() ? 0.0f : t.rows.front(); }

// Turns a float into an integer that sorts the same way, NaN included. Comparing raw floats would
// break the strict ordering std::stable_sort requires as soon as one NaN came in.
std::int32_t total_key(float v) {
  std::int32_t bits = 0;
  static_assert(sizeof bits == sizeof v);
  __builtin_memcpy(&bits, &v, sizeof v);
  // For a negative value the shift gives a mask of all bits but the sign, so larger magnitudes
  // sort lower; for a positive one the mask is 0. Thus -0 becomes -1, just below +0 at 0.
  return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

void sort_top_first(std::vector<Table>& tables) {
  std::stable_sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) {
    return total_key(top_key(a)) > total_key(top_key(b));
  });
}

// Here pos is a height and start and end are the left and right ends, so this fits horizontal
// rules only. An empty list gives a box turned inside out, which is why callers pass at least one
// rule.
RuleBox box_of(const std::vector<RuleSegment>& rules) {
  RuleBox b{INFINITY, -INFINITY, INFINITY, -INFINITY};
  for (const auto& r : rules) {
    b.x_min = std::fmin(b.x_min, r.start);
    b.x_max = std::fmax(b.x_max, r.end);
    b.y_min = std::fmin(b.y_min, r.pos);
    b.y_max = std::fmax(b.y_max, r.pos);
  }
  return b;
}

// Angles are folded into 0 to 360 first: -90 becomes 270 and counts as vertical, while exactly 45
// does not.
bool is_vertical_item(const TextItem& it) {
  float r = std::fmod(it.rotation, 360.0f);
  if (r < 0) r += 360.0f;
  return (r > 45 && r < 135) || (r > 225 && r < 315);
}

// "12.5%" is numeric, "12 mm" is not, because of its letters.
bool is_numeric_text(std::string_view t) {
  return std::any_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }) && !has_letter(t);
}

std::size_t count_long_cells(const std::vector<std::string_view>& cells) {
  std::size_t n = 0;
  for (auto c : cells) n += code_points(c).size() > 100;
  return n;
}

// A cell is prose with at least three words that hold letters and at least 12 code points: "Read
// the manual" counts, "10 20 30 volts" does not.
std::size_t count_prose(const std::vector<std::string_view>& cells) {
  std::size_t n = 0;
  for (auto s : cells) {
    std::size_t letter_words = 0;
    for (const auto w : words(s)) letter_words += has_letter(w) ? 1 : 0;
    n += letter_words > 2 && code_points(s).size() > 11;
  }
  return n;
}

// The views point into the given rows, which must outlive them and stay unchanged.
std::vector<std::string_view> nonempty_cells(const CellRows& rows, std::size_t skip) {
  std::vector<std::string_view> out;
  for (std::size_t r = skip; r < rows.size(); ++r) {
    for (const auto& c : rows[r]) {
      if (!c.empty()) out.push_back(c);
    }
  }
  return out;
}

// Rows may be shorter than the width; a missing cell counts as empty.
std::size_t columns_with_text(const CellRows& rows, std::size_t width) {
  std::size_t n = 0;
  for (std::size_t k = 0; k < width; ++k) {
    n += std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return k < r.size() && !r[k].empty(); });
  }
  return n;
}

void sort_unique(std::vector<std::size_t>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

// A rule joins the nearest group whose first rule has both ends within 8 points of its own.
// Comparing with the first rule keeps a group from drifting: with equal right ends, left ends at
// 100, 107 and 114 give two groups, as 114 is 14 away from 100. A rule with an end that is not
// finite gets a group of its own and is never looked up.
std::vector<std::vector<RuleSegment>> group_rules_by_extent(const std::vector<RuleSegment>& segments) {
  std::vector<std::vector<RuleSegment>> groups;
  // Groups indexed by their first rule's extent in 8-point cells, so a rule
  // looks only at the groups of the neighbouring cells.
  // 32-bit cells walked in 64 bits, so a neighbour of a saturated cell never overflows.
  const auto cell = [](float v) {
    return static_cast<std::int64_t>(ostrel::base::saturating_cast<std::int32_t>(std::floor(v / 8.0f)));
  };
  std::map<std::pair<std::int64_t, std::int64_t>, std::vector<std::size_t>> index;
  for (const auto& s : segments) {
    std::size_t best = groups.size();
    float best_d = INFINITY;
    const bool finite = std::isfinite(s.start) && std::isfinite(s.end);
    if (finite) {
      const auto cs = cell(s.start), ce = cell(s.end);
      // Two ends at most 8 points apart lie in the same or in neighbouring cells, so these nine
      // cells hold every group that can match.
      for (std::int64_t a = cs - 1; a <= cs + 1; ++a) {
        for (std::int64_t b = ce - 1; b <= ce + 1; ++b) {
          const auto found = index.find({a, b});
          if (found == index.end()) continue;
          for (auto g : found->second) {
            const float ds = std::fabs(groups[g][0].start - s.start),
                        de = std::fabs(groups[g][0].end - s.end);
            if (!(ds <= 8.0f && de <= 8.0f)) continue;
            // A tie goes to the group made first, so the order in which the cells are walked has
            // no influence.
            if (ds + de < best_d || (ds + de == best_d && g < best)) {
              best_d = ds + de;
              best = g;
            }
          }
        }
      }
    }
    if (best == groups.size()) {
      // This must come before the push: the present size is the index the new group will get.
      if (finite) index[{cell(s.start), cell(s.end)}].push_back(groups.size());
      groups.push_back({s});
    } else {
      groups[best].push_back(s);
    }
  }
  // Top first within each group; split_rule_group compares neighbours and depends on this order.
  for (auto& g : groups) {
    std::stable_sort(g.begin(), g.end(), [](const RuleSegment& a, const RuleSegment& b) {
      return total_key(a.pos) > total_key(b.pos);
    });
  }
  return groups;
}

// Takes the items whose y lies within 2 points of the rules' height range and whose width reaches
// within 6 points of their sides, then gathers them into rows from the top.
std::vector<RuleTextRow> text_rows_between_rules(const std::vector<TextItem>& items,
                                                 const std::vector<RuleSegment>& rules, std::uint32_t page) {
  if (rules.empty()) return {};
  const RuleBox b = box_of(rules);
  const float bottom = b.y_min - 2, top = b.y_max + 2, left = b.x_min - 6, right = b.x_max + 6;
  std::vector<std::size_t> in;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    if (!takes_part(it, page)) continue;
    if (bottom <= it.y && it.y <= top && it.x <= right && it.x + std::max(it.width, 0.0f) >= left)
      in.push_back(i);
  }
  std::stable_sort(in.begin(), in.end(), [&](std::size_t a, std::size_t b2) {
    // The plain comparison comes first so that 0 and -0 count as one height and such items go on
    // to be ordered by x.
    if (items[a].y != items[b2].y) return total_key(items[a].y) > total_key(items[b2].y);
    return total_key(items[a].x) < total_key(items[b2].x);
  });
  std::vector<RuleTextRow> rows;
  for (auto i : in) {
    // A row keeps the y of its first, highest item and is measured from there, so it cannot creep
    // downwards: of items at 100, 98 and 97 the first two share a row and the third, 3 points
    // below 100, opens another.
    if (rows.empty() || !(std::fabs(rows.back().y - items[i].y) <= 2.5f)) rows.push_back({items[i].y, {}});
    rows.back().items.push_back(i);
  }
  // Items entered a row by height first, so slightly uneven ones may be out of order from left to
  // right until this sort.
  for (auto& r : rows) {
    std::stable_sort(r.items.begin(), r.items.end(), [&](std::size_t a, std::size_t b2) {
      return total_key(items[a].x) < total_key(items[b2].x);
    });
  }
  return rows;
}

// Wants "table", a space and a word whose part from first to last digit is one whole number.
// "Table 3:" and "Table A3" pass; "Table 2.1" fails because parsing stops at the full stop, and a
// number too large for 32 bits fails too.
bool is_table_caption(std::string_view text) {
  std::string t(trim(text));
  for (auto& c : t) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (!t.starts_with("table ")) return false;
  const auto ws = words(std::string_view(t).substr(6));
  if (ws.empty()) return false;
  const auto w = ws.front();
  const auto first = w.find_first_of("0123456789");
  if (first == std::string_view::npos) return false;
  const auto last = w.find_last_of("0123456789");
  const auto digits = w.substr(first, last - first + 1);
  std::uint32_t v = 0;
  const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  return ec == std::errc{} && p == digits.data() + digits.size();
}

// Both lists of heights run upwards for binary search, the reverse of the rows elsewhere, and ys
// runs parallel to by_y. Items with a NaN height are dropped, since they would upset the sorts and
// the searches. The index is good only for the same items and page.
RuleTextIndex index_rule_text(const std::vector<TextItem>& items, std::uint32_t page) {
  RuleTextIndex x;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    if (it.page != page || std::isnan(it.y)) continue;
    if (is_table_caption(it.text)) x.caption_ys.push_back(it.y);
    if (takes_part(it, page)) x.by_y.push_back(i);
  }
  std::sort(x.caption_ys.begin(), x.caption_ys.end());
  std::stable_sort(x.by_y.begin(), x.by_y.end(),
                   [&](std::size_t l, std::size_t r) { return items[l].y < items[r].y; });
  for (auto i : x.by_y) x.ys.push_back(items[i].y);
  return x;
}

std::vector<std::vector<RuleSegment>> split_rule_group(const std::vector<RuleSegment>& rules,
                                                       const std::vector<TextItem>& items,
                                                       std::uint32_t page) {
  // Serves a single group; with several groups on a page, building the index once and passing it
  // in saves sorting the text for each.
  return split_rule_group(rules, items, index_rule_text(items, page));
}

// Expects rules sorted by height, so that neighbours bound one gap. A gap is cut if a caption lies
// strictly inside it or, for inner gaps, if too much of it is blank. Every rule ends up in exactly
// one run and no run is empty.
std::vector<std::vector<RuleSegment>> split_rule_group(const std::vector<RuleSegment>& rules,
                                                       const std::vector<TextItem>& items,
                                                       const RuleTextIndex& index) {
  std::vector<std::vector<RuleSegment>> runs;
  if (rules.empty()) return runs;
  std::vector<RuleSegment> run{rules[0]};
  for (std::size_t i = 0; i + 1 < rules.size(); ++i) {
    const auto& a = rules[i];
    const auto& b = rules[i + 1];
    const float lo = std::fmin(a.pos, b.pos), hi = std::fmax(a.pos, b.pos), height = hi - lo;
    const auto caption = std::upper_bound(index.caption_ys.begin(), index.caption_ys.end(), lo);
    bool split = caption != index.caption_ys.end() && *caption < hi;
    // The first and last gaps can be cut by a caption only, so a cut at blank space needs at least
    // four rules.
    if (!split && i > 0 && i + 2 < rules.size() && height >= 36) {
      // The two rules count as occupied heights, so blank space next to a rule is measured as
      // well.
      std::vector<float> ys{lo, hi};
      const float right = std::fmax(a.end, b.end) + 6, left = std::fmin(a.start, b.start) - 6;
      const auto from =
          static_cast<std::size_t>(std::upper_bound(index.ys.begin(), index.ys.end(), lo) - index.ys.begin());
      for (std::size_t k = from; k < index.ys.size() && index.ys[k] < hi; ++k) {
        const auto& it = items[index.by_y[k]];
        if (it.x <= right && it.x + std::max(it.width, 0.0f) >= left) ys.push_back(it.y);
      }
      std::sort(ys.begin(), ys.end(), [](float x, float y) { return total_key(x) < total_key(y); });
      std::vector<float> kept;
      for (float y : ys) {
        if (kept.empty() || !(std::fabs(y - kept.back()) <= 2.5f)) kept.push_back(y);
      }
      float largest = 0;
      for (std::size_t k = 0; k + 1 < kept.size(); ++k) largest = std::fmax(largest, kept[k + 1] - kept[k]);
      // With rules at 200 and 300 and text at 280 and 290, the largest blank is 80; the limit is
      // the larger of 45 and 36, so the gap is cut.
      split = largest >= std::fmax(0.45f * height, 36.0f);
    }
    if (split) {
      runs.push_back(std::move(run));
      // The vector was moved from; clearing it gives it a known empty state before the lower rule
      // opens the next run.
      run.clear();
    }
    run.push_back(b);
  }
  runs.push_back(std::move(run));
  return runs;
}

// ---------------------------------------------------------------------------
// Text-anchor tables

namespace {

// Reads a single column of text between three rules as one row of two cells: the first line, and
// all lines below it joined by spaces. The row count is tested before rows[0] is touched.
std::optional<Table> label_block(const std::vector<TextItem>& items, const std::vector<RuleTextRow>& rows,
                                 std::size_t rule_count, const RuleBox& b) {
  if (rule_count != 3 || rows.size() <= 4) return std::nullopt;
  const float x0 = items[rows[0].items[0]].x;
  for (const auto& r : rows) {
    if (r.items.size() != 1 || !(std::fabs(items[r.items[0]].x - x0) <= 6.0f)) return std::nullopt;
  }
  std::size_t labels = 0;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto t = trim(items[rows[r].items[0]].text);
    labels += words(t).size() == 1 && t.find_first_of(":_") != std::string_view::npos;
  }
  // At least three quarters of the lines under the first must be single words with a colon or
  // underscore: nine rows leave eight lines, and six of them must qualify.
  if (4 * labels < 3 * rows.size() - 3) return std::nullopt;
  std::string rest;
  std::vector<std::size_t> used;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const auto text = join_cell_text({&items[rows[r].items[0]]});
    if (text.empty()) continue;
    if (!rest.empty()) rest += ' ';
    rest += text;
    used.push_back(rows[r].items[0]);
  }
  sort_unique(used);
  CellRows cells{{join_cell_text({&items[rows[0].items[0]]}), std::move(rest)}};
  // No text marks a second column here, so the inner edge is set at 35 percent of the width: rules
  // from 100 to 500 put it at 240.
  return make_table({b.x_min, b.x_min + 0.35f * (b.x_max - b.x_min), b.x_max}, {rows[0].y}, std::move(cells),
                    std::move(used));
}

// Takes the x positions of the first text row as column anchors and puts every item into the
// column of its nearest anchor. The tests before that weed out drawings, grids with their own
// column rules and headers without words; those after it judge the filled cells.
std::optional<Table> anchored_table(const std::vector<TextItem>& items, const std::vector<RuleSegment>& run,
                                    const std::vector<RuleSegment>& vrules,
                                    const std::vector<SegmentLine>& lines, std::uint32_t page,
                                    const RuleBox& b) {
  const std::size_t R = run.size();
  std::size_t touching = 0;
  for (const auto& l : lines) {
    if (l.page != page) continue;
    // A line's ends may come in either order, hence the minimum and maximum; 200 lines touching
    // the box end the attempt.
    if (std::fmin(l.x0, l.x1) <= b.x_max + 6 && std::fmax(l.x0, l.x1) >= b.x_min - 6 &&
        std::fmin(l.y0, l.y1) <= b.y_max + 2 && std::fmax(l.y0, l.y1) >= b.y_min - 2) {
      if (++touching >= 200) return std::nullopt;
    }
  }
  std::vector<float> full, meeting;
  for (const auto& v : vrules) {
    if (!(v.start <= b.y_max + 2 && v.end >= b.y_min - 2 && b.x_min - 6 <= v.pos && v.pos <= b.x_max + 6))
      continue;
    meeting.push_back(v.pos);
    if (v.start <= b.y_min + 2 && v.end >= b.y_max - 2) full.push_back(v.pos);
  }
  // Positions are clustered first, so a border drawn twice within 3 points counts once. Two
  // full-height verticals, such as the left and right borders, are still allowed.
  if (cluster_positions(full, 3.0f).size() > 2 || cluster_positions(meeting, 3.0f).size() > 5)
    return std::nullopt;
  if (R < 2 || is_evenly_spaced(run)) return std::nullopt;
  const auto rows = text_rows_between_rules(items, run, page);
  if (rows.size() < 2) return std::nullopt;
  // The items come sorted by x, so comparing with the last anchor is enough: starts at 50, 54 and
  // 120 give anchors 50 and 120.
  std::vector<float> A;
  for (auto i : rows[0].items) {
    if (A.empty() || !(std::fabs(items[i].x - A.back()) <= 6.0f)) A.push_back(items[i].x);
  }
  std::sort(A.begin(), A.end(), [](float x, float y) { return total_key(x) < total_key(y); });
  const std::size_t d = A.size();
  if (d == 1) return label_block(items, rows, R, b);
  if (d < 2 || d > 25 || !(A[d - 1] - A[0] >= 30)) return std::nullopt;
  std::size_t numeric = 0;
  bool lettered = false;
  for (auto i : rows[0].items) {
    const auto t = trim(items[i].text);
    lettered = lettered || has_letter(t);
    numeric += is_numeric_text(t);
  }
  // The header needs a letter somewhere, and numbers may fill at most half of it: two numeric
  // items of four pass, three do not.
  if (!lettered || rows[0].items.size() < 2 * numeric) return std::nullopt;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    for (auto i : rows[r].items) {
      if (items[i].x < A[0] - 6) return std::nullopt;
    }
  }
  // Two rules alone are weak evidence, so more is asked of the text: two to four columns, over
  // four rows, and below the header only short items at the first anchor, fewer in each row than
  // there are columns.
  if (R == 2) {
    if (rows.size() <= 4 || d >= 5) return std::nullopt;
    for (std::size_t r = 1; r < rows.size(); ++r) {
      if (rows[r].items.empty() || rows[r].items.size() >= d) return std::nullopt;
      for (auto i : rows[r].items) {
        if (words(items[i].text).size() > 4 || !(std::fabs(items[i].x - A[0]) <= 6.0f)) return std::nullopt;
      }
    }
  } else if (d == 2) {
    // Two columns need five rules or more, and at most two text rows beyond the number of rules.
    if (R < 5 || rows.size() > R + 2) return std::nullopt;
  } else if (R > 3) {
    // With three or more columns, only runs of exactly three rules get past this point, apart from
    // the two-rule case above.
    return std::nullopt;
  }
  const float left = std::fmin(b.x_min, A[0]), right = std::fmax(b.x_max, A[d - 1]);
  if (!(right - left >= 50)) return std::nullopt;
  std::vector<float> edges{left};
  // Inner edges lie halfway between anchors. Anchors 100, 200 and 320 under rules from 90 to 400
  // give edges 90, 150, 260 and 400, which agrees with choosing the nearest anchor.
  for (std::size_t k = 0; k + 1 < d; ++k) edges.push_back((A[k] + A[k + 1]) / 2);
  edges.push_back(right);

  std::vector<std::vector<std::vector<const TextItem*>>> placed(rows.size(),
                                                                std::vector<std::vector<const TextItem*>>(d));
  std::vector<std::size_t> used;
  std::size_t counted = 0, wide = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (auto i : rows[r].items) {
      const auto& it = items[i];
      if (is_vertical_item(it)) {
        std::size_t crossed = 0;
        for (std::size_t o = 0; o < rows.size(); ++o) {
          if (o != r && rows[o].y > it.y + 2 && rows[o].y < it.y + it.height - 2) ++crossed;
        }
        // Upright text running past two or more other rows belongs to no single row. It is left
        // out of the used items too, so this table does not claim it.
        if (crossed >= 2) continue;
      }
      std::size_t c = 0;
      float best = INFINITY;
      for (std::size_t k = 0; k < d; ++k) {
        const float dist = std::fabs(A[k] - it.x);
        // The strict comparison sends an item midway between two anchors to the left one.
        if (dist < best) {
          best = dist;
          c = k;
        }
      }
      const float w = edges[c + 1] - edges[c];
      // Only columns with a real width are counted, so the share of wide items further down is not
      // distorted by empty ones.
      if (w > 0) {
        ++counted;
        wide += std::max(it.width, 0.0f) > 0.72f * w;
      }
      placed[r][c].push_back(&it);
      used.push_back(i);
    }
  }
  sort_unique(used);
  CellRows cells(rows.size(), std::vector<std::string>(d));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < d; ++c) cells[r][c] = join_cell_text(placed[r][c]);
  }
  if (count_nonempty_rows(cells) < 2 || columns_with_text(cells, d) < 2) return std::nullopt;
  const auto body = nonempty_cells(cells, 1);
  const std::size_t P = count_prose(body);
  // The emptiness test must come before size() - 1, which would wrap at 0. Nine body cells with
  // five of prose fail here, as 8 is less than 10; with four they pass. The second half refuses
  // grids where a third of the items fill over 72 percent of their column.
  if ((R < 5 && rows.size() > 2 * R + 2 && !body.empty() && body.size() - 1 < 2 * P) ||
      (d > 2 && rows.size() > 3 && counted > 0 && 3 * wide >= counted))
    return std::nullopt;
  const auto all = nonempty_cells(cells, 0);
  const std::size_t L = count_long_cells(all);
  // One cell over 240 code points is enough to refuse the table; cells over 100 need to be at
  // least two and a fifth of all, such as two in ten.
  if (std::any_of(all.begin(), all.end(), [](std::string_view c) { return code_points(c).size() > 240; }) ||
      (L >= 2 && 5 * L >= all.size()))
    return std::nullopt;
  std::vector<float> ys;
  for (const auto& r : rows) ys.push_back(r.y);
  return make_table(std::move(edges), std::move(ys), std::move(cells), std::move(used));
}

}  // namespace

// The text index is built once for all runs. Each table is returned with the box of its rules, and
// the list is sorted by the top text row, since the groups follow the order of the rules and not
// their height.
std::vector<AnchoredTable> detect_text_anchor_rule_tables(const std::vector<TextItem>& items,
                                                          const std::vector<RuleSegment>& hrules,
                                                          const std::vector<RuleSegment>& vrules,
                                                          const std::vector<SegmentLine>& lines,
                                                          std::uint32_t page) {
  std::vector<AnchoredTable> out;
  const auto text = index_rule_text(items, page);
  for (const auto& group : group_rules_by_extent(merge_collinear_rules(hrules))) {
    for (const auto& run : split_rule_group(group, items, text)) {
      const RuleBox b = box_of(run);
      if (auto t = anchored_table(items, run, vrules, lines, page, b)) out.push_back({std::move(*t), b});
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const AnchoredTable& a, const AnchoredTable& b) {
    return total_key(top_key(a.table)) > total_key(top_key(b.table));
  });
  return out;
}

// ---------------------------------------------------------------------------
// Grid tables of rule groups

std::optional<Table> ruled_grid_table(const std::vector<RuleSegment>& run, const std::vector<TextItem>& items,
                                      const std::vector<RuleSegment>& merged,
                                      const std::vector<RuleSegment>& vrules, std::uint32_t page) {
  // Columns come from vertical rules through the full height, rows from the run itself, and the
  // header from text just above the top rule. At least two ruled rows are needed, hence three
  // rules.
  if (run.size() < 3) return std::nullopt;
  const RuleBox b = box_of(run);
  // The negated comparisons also refuse a box whose size is NaN.
  if (!(b.x_max - b.x_min >= 100) || !(b.y_max - b.y_min >= 20)) return std::nullopt;
  std::vector<float> inner;
  // Verticals within 6 points of either side are borders; the rules' own ends supply those edges.
  for (const auto& v : vrules) {
    if (b.x_min + 6 < v.pos && v.pos < b.x_max - 6 && v.start <= b.y_min + 2 && v.end >= b.y_max - 2 &&
        v.end - v.start >= 0.8f * (b.y_max - b.y_min))
      inner.push_back(v.pos);
  }
  const auto C = cluster_positions(inner, 3.0f);
  if (C.empty() || C.size() > 24) return std::nullopt;
  std::vector<float> edges{b.x_min};
  edges.insert(edges.end(), C.begin(), C.end());
  edges.push_back(b.x_max);
  std::vector<float> pos;
  for (const auto& r : run) pos.push_back(r.pos);
  auto row_edges = cluster_positions(pos, 3.0f);
  std::reverse(row_edges.begin(), row_edges.end());
  // Counted again after clustering, because rules within 3 points of each other may have become
  // one edge.
  if (row_edges.size() < 3) return std::nullopt;
  auto g = fill_grid_cells(items, edges, row_edges, page);
  const std::size_t columns = edges.size() - 1;
  // Every column must hold some text, or a vertical rule is dividing nothing.
  if (columns_with_text(g.cells, columns) != columns || count_nonempty_rows(g.cells) < 2) return std::nullopt;

  // Two made-up rules stand for the header strip. With the 2-point margin added by
  // text_rows_between_rules it reaches from the top rule to 32 points above it.
  const auto header_rows = text_rows_between_rules(
      items, {{b.y_max + 30, b.x_min, b.x_max}, {b.y_max + 2, b.x_min, b.x_max}}, page);
  if (header_rows.empty()) return std::nullopt;
  std::vector<std::vector<const TextItem*>> head(columns);
  std::vector<std::size_t> used;
  bool text_over = false;  // the line over the grid is the text above the table
  for (const auto& r : header_rows) {
    for (auto i : r.items) {
      const float cx = items[i].x + items[i].width * 0.5f;
      std::optional<std::size_t> col;
      for (std::size_t c = 0; c < columns; ++c) {
        // An item belongs to the column holding its centre; on a shared edge the left column wins.
        // A centre outside all columns refuses the whole table.
        if (edges[c] <= cx && cx <= edges[c + 1]) {
          col = c;
          break;
        }
      }
      if (!col) return std::nullopt;
      // A run across a column's edge is a line of the text over the table.
      text_over = text_over || std::any_of(edges.begin() + 1, edges.end() - 1, [&](float e) {
                    return items[i].x < e - 2 && items[i].x + items[i].width > e + 2;
                  });
      head[*col].push_back(&items[i]);
      used.push_back(i);
    }
  }
  // That text stays out: the grid is read alone, its first row the header.
  if (text_over) {
    // A row is placed by its top edge, so the lowest edge is dropped: edges at 300, 280 and 260
    // give rows at 300 and 280.
    std::vector<float> rows(row_edges.begin(), row_edges.end() - 1);
    sort_unique(g.item_indices);
    return make_table(std::move(edges), std::move(rows), std::move(g.cells), std::move(g.item_indices));
  }
  std::vector<std::string> header(columns);
  for (std::size_t c = 0; c < columns; ++c) header[c] = join_cell_text(head[c]);
  // Looks for a rule on the table's area that is not one of this run. Exact comparison works
  // because grouping and splitting copy the merged rules unchanged.
  const bool foreign = std::any_of(merged.begin(), merged.end(), [&](const RuleSegment& m) {
    const bool own = std::any_of(run.begin(), run.end(), [&](const RuleSegment& r) {
      return r.pos == m.pos && r.start == m.start && r.end == m.end;
    });
    return !own && b.y_min - 2 <= m.pos && m.pos <= b.y_max + 2 && m.end >= b.x_min - 6 &&
           m.start <= b.x_max + 6;
  });
  // Only the first heading may be blank, as over a column of row names; and if a foreign rule was
  // found, it must be blank.
  for (std::size_t c = 1; c < columns; ++c) {
    if (header[c].empty()) return std::nullopt;
  }
  if (foreign && !header[0].empty()) return std::nullopt;
  // The header's height goes in front so that rows and cells keep the same count and order.
  std::vector<float> rows{header_rows.front().y};
  rows.insert(rows.end(), row_edges.begin(), row_edges.end() - 1);
  CellRows cells{std::move(header)};
  for (auto& r : g.cells) cells.push_back(std::move(r));
  used.insert(used.end(), g.item_indices.begin(), g.item_indices.end());
  sort_unique(used);
  return make_table(std::move(edges), std::move(rows), std::move(cells), std::move(used));
}

// The merged rules are passed on whole as well, since ruled_grid_table needs those outside the run
// to spot foreign ones. Tables come out in group order, not sorted by height.
std::vector<Table> ruled_grid_tables(const std::vector<TextItem>& items,
                                     const std::vector<RuleSegment>& hrules,
                                     const std::vector<RuleSegment>& vrules, std::uint32_t page) {
  std::vector<Table> out;
  const auto merged = merge_collinear_rules(hrules);
  const auto text = index_rule_text(items, page);
  for (const auto& group : group_rules_by_extent(merged)) {
    for (const auto& run : split_rule_group(group, items, text)) {
      if (auto t = ruled_grid_table(run, items, merged, vrules, page)) out.push_back(std::move(*t));
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Independent grids

Table refine_to_text_rows(Table table, const std::vector<RuleSegment>& rules,
                          const std::vector<TextItem>& items, std::uint32_t page) {
  // Cuts a table anew with one row for each line of text, keeping its columns. Whenever the text
  // does not clearly support this, the table is returned as it came.
  if (table.columns.size() < 3) return table;
  const std::size_t C = table.columns.size() - 1, P = table.cells.size();
  const auto tr = text_rows_between_rules(items, rules, page);
  // Only a gain in rows is of use, and over 80 text rows the table is left alone.
  if (tr.size() > 80 || tr.size() <= P) return table;
  std::vector<std::vector<std::vector<std::size_t>>> grid(tr.size(),
                                                          std::vector<std::vector<std::size_t>>(C));
  std::vector<std::size_t> used;
  for (std::size_t r = 0; r < tr.size(); ++r) {
    for (auto i : tr[r].items) {
      const float cx = items[i].x + std::max(items[i].width, 0.0f) * 0.5f;
      for (std::size_t c = 0; c < C; ++c) {
        // Columns overlap by their 2-point margins, so the break matters: the first match wins and
        // no item lands in two cells.
        if (table.columns[c] - 2 <= cx && cx <= table.columns[c + 1] + 2) {
          grid[r][c].push_back(i);
          used.push_back(i);
          break;
        }
      }
    }
  }
  // A row is dense when about half its columns are filled, and never with fewer than two: two to
  // four columns need 2, five need 3, seven need 4.
  std::size_t k = (C + 1) / 2;
  if (k < 3) k = 2;
  std::size_t dense = 0;
  for (const auto& row : grid) {
    const auto filled = static_cast<std::size_t>(
        std::count_if(row.begin(), row.end(), [](const auto& cell) { return !cell.empty(); }));
    dense += filled >= k;
  }
  // At least three rows and half of all must be dense: five text rows need three, ten need five.
  if (dense < 3 || 2 * dense < tr.size()) return table;
  CellRows cells(tr.size(), std::vector<std::string>(C));
  std::vector<float> ys;
  for (std::size_t r = 0; r < tr.size(); ++r) {
    ys.push_back(tr[r].y);
    for (std::size_t c = 0; c < C; ++c) {
      std::vector<std::pair<std::size_t, const TextItem*>> cell;
      for (auto i : grid[r][c]) cell.emplace_back(i, &items[i]);
      std::vector<const TextItem*> ptrs;
      for (const auto& ref : cell) ptrs.push_back(ref.second);
      if (heur::cell_is_rtl(ptrs)) {
        // Right-to-left cells read line by line from the top, not by x.
        bidi::order_rtl_items(cell);
      } else {
        std::stable_sort(cell.begin(), cell.end(), [](const auto& a, const auto& b) {
          return total_key(a.second->x) < total_key(b.second->x);
        });
      }
      // The pairs were reordered, so the pointers taken before the direction test are stale in
      // order and are collected again.
      ptrs.clear();
      for (const auto& ref : cell) ptrs.push_back(ref.second);
      cells[r][c] = join_cell_text(ptrs);
    }
  }
  sort_unique(used);
  return make_table(table.columns, std::move(ys), std::move(cells), std::move(used));
}

// Reads each run of three or more rules as a table of its own. The result is empty unless at least
// two runs exist at the start and two tables remain at the end.
std::vector<Table> independent_grids(const std::vector<TextItem>& items,
                                     const std::vector<RuleSegment>& hrules, std::uint32_t page) {
  std::vector<std::vector<RuleSegment>> subgrids;
  const auto text = index_rule_text(items, page);
  for (const auto& group : group_rules_by_extent(merge_collinear_rules(hrules))) {
    for (auto& run : split_rule_group(group, items, text)) {
      if (run.size() >= 3) subgrids.push_back(std::move(run));
    }
  }
  if (subgrids.size() < 2) return {};
  std::vector<RuleBox> boxes;
  for (const auto& s : subgrids) boxes.push_back(box_of(s));
  // Boxes count as stacked when no two share more than 2 points of height; a single side-by-side
  // pair changes how all of them are read.
  bool stacked = true;
  for (std::size_t i = 0; i < boxes.size() && stacked; ++i) {
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      if (std::fmin(boxes[i].y_max, boxes[j].y_max) - std::fmax(boxes[i].y_min, boxes[j].y_min) > 2.0f) {
        stacked = false;
        break;
      }
    }
  }
  std::vector<Table> grids;
  for (std::size_t s = 0; s < subgrids.size(); ++s) {
    const RuleBox& b = boxes[s];
    std::vector<SegmentLine> segments;
    for (const auto& h : hrules) {
      // The rules as drawn are used here, not the merged ones, and only those lying within this
      // box.
      if (h.start >= b.x_min - 6 && h.end <= b.x_max + 6 && b.y_min - 2 <= h.pos && h.pos <= b.y_max + 2)
        segments.push_back({h.start, h.pos, h.end, h.pos, page});
    }
    std::vector<Table> found;
    if (!stacked) {
      found = detect_ruled_tables(items, segments, page, false, false);
    } else {
      // Each stacked box is given only its own items, so text of the grids above and below cannot
      // be drawn into it.
      std::vector<TextItem> sub;
      std::vector<std::size_t> index;
      for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& it = items[i];
        const float cx = it.x + std::max(it.width, 0.0f) * 0.5f;
        if (it.page == page && b.x_min - 6 <= cx && cx <= b.x_max + 6 && b.y_min - 2 <= it.y &&
            it.y <= b.y_max + 2) {
          sub.push_back(it);
          index.push_back(i);
        }
      }
      found = detect_ruled_tables(sub, segments, page, false, false);
      for (auto& t : found) {
        // The finder numbered the items of the copy; without mapping them back, the overlap test
        // below would compare unrelated items.
        for (auto& i : t.item_indices) i = index[i];
      }
    }
    for (auto& t : found) grids.push_back(refine_to_text_rows(std::move(t), subgrids[s], items, page));
  }
  grids = resolve_table_overlaps(std::move(grids));
  if (grids.size() < 2) return {};
  return grids;
}

// ---------------------------------------------------------------------------
// Choosing among candidates

bool shares_item(const Table& a, const Table& b) {
  // A table without items shares nothing with another, and this saves building the set.
  if (a.item_indices.empty() || b.item_indices.empty()) return false;
  const std::unordered_set<std::size_t> seen(a.item_indices.begin(), a.item_indices.end());
  return std::any_of(b.item_indices.begin(), b.item_indices.end(),
                     [&](std::size_t i) { return seen.contains(i); });
}

// Tables in the first list win: one from the second is kept only if it claims none of their items.
// The second list is checked against the first alone, not against itself.
std::vector<Table> merge_disjoint_tables(std::vector<Table> first, std::vector<Table> second) {
  std::unordered_set<std::size_t> claimed;
  for (const auto& t : first) claimed.insert(t.item_indices.begin(), t.item_indices.end());
  for (auto& t : second) {
    const bool clash = std::any_of(t.item_indices.begin(), t.item_indices.end(),
                                   [&](std::size_t i) { return claimed.contains(i); });
    if (!clash) first.push_back(std::move(t));
  }
  sort_top_first(first);
  return first;
}

// Stops at the second table that shares an item; sharing with just one does not count.
bool overlaps_several_tables(const Table& table, const std::vector<Table>& others) {
  if (table.item_indices.empty() || others.empty()) return false;
  std::size_t n = 0;
  for (const auto& o : others) {
    if (shares_item(table, o) && ++n >= 2) return true;
  }
  return false;
}

}  // namespace pagesift::tables
