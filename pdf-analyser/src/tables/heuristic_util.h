#pragma once
// Small helpers shared by the whitespace-table passes: the item flags they
// read, angles and baselines, the cell direction test, text joining and
// their debug records.
#include <fmt/format.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/numeric.h"
#include "tables/table.h"

namespace pagesift::tables::heur {

inline constexpr std::string_view kTarget = "pagesift::tables::detect_heuristic";
inline constexpr std::string_view kGridTarget = "pagesift::tables::grid";

// The decoration flags of extraction in their declared order: the rule under
// the run, the rule through it and the rule through it that passed the second
// test (which implies the one before).
inline bool underline_mark(const TextItem& t) { return t.underline; }
inline bool crossed_by_rule(const TextItem& t) { return t.crossed_by_rule; }
inline bool struck_through(const TextItem& t) { return t.strikethrough; }
inline void set_crossed_by_rule(TextItem& t, bool v) { t.crossed_by_rule = v; }
// Flags extraction sets when it builds an item: runs only merge when the first
// agrees, the second is kept when any merged item has it.
inline bool advance_known(const TextItem& t) { return t.advance_known; }
inline bool script_mark(const TextItem& t) { return t.script_mark; }
inline void set_script_mark(TextItem& t, bool v) { t.script_mark = v; }

using ItemRef = std::pair<std::size_t, const TextItem*>;

// An object, not a function: sorts and searches handed it inline the compare.
inline constexpr auto total_less = [](float a, float b) { return ostrel::base::total_less(a, b); };

inline float normalised_angle(float rotation) { return reduced_angle(rotation); }
inline bool is_vertical(const TextItem& t) {
  const float a = normalised_angle(t.rotation);
  return (a > 45 && a < 135) || (a > 225 && a < 315);
}
inline bool is_upright(const TextItem& t) {
  const float a = normalised_angle(t.rotation);
  return a <= 45 || a >= 315;
}
// y, or y + height for text turned upside down, less the script offset.
inline float baseline(const TextItem& t) {
  const float a = normalised_angle(t.rotation);
  const float y = !is_vertical(t) && a >= 135 && a <= 225 ? t.y + t.height : t.y;
  return y - t.script_offset;
}
inline float right_edge(const TextItem& t) { return t.x + std::max(t.width, 0.0f); }

// More right-to-left letters than left-to-right ones, at least one.
bool cell_is_rtl(const std::vector<const TextItem*>& items);
// Two runs of one size on one baseline, the second starting where the
// first ends (a word split across marked content: "C" and "ampo"), are one
// word: `written` is the text so far, `text` the next run's.
bool pieces_of_one_word(const TextItem& previous, const TextItem& item, std::string_view written,
                        std::string_view text);
// One item's text appended to a growing line, with the shared space and
// script rules.
void join_items_text(std::string& buffer, const TextItem*& previous, const TextItem& item,
                     std::string_view text);

// Index of the value nearest to v in a list sorted ascending (or descending)
// in the total order: the first of equal distances, 0 when no distance is
// smaller than infinity. Found by bisection.
std::size_t nearest_index(const std::vector<float>& sorted, float v, bool descending);

bool is_numeric_like(std::string_view text);
bool is_digit(char c);
// Whether some cell after the first holds a figure under a figure of the
// row above: a figure does not wrap onto a line of its own, so such a line
// (a total under the last item) is a row, not a continuation.
bool stacks_figures(const std::vector<std::string>& row, const std::vector<std::string>& above);
// A figure in digit groups cut where its column ran out: `above` ends in a
// group short of three digits or `below` opens with the comma, and the two
// read as one grouped figure ("71,1" and "77,8", "1,538" and ",166").
bool cut_grouped_figure(std::string_view above, std::string_view below);
// A figure, its thousands set apart by spaces ("2 390.90") or not.
bool is_amount(std::string_view text);
// A line of a label that ends in a colon and a figure after it: a total
// ("Vahesumma:" … "2 390.90"), a row of its own under the items.
bool is_total_line(const std::vector<std::string>& row);
// Whether some cell after the first holds one mark (a symbol font's check
// or cross, "®") under one in the row above: a mark does not wrap either.
bool stacks_marks(const std::vector<std::string>& row, const std::vector<std::string>& above);

template <typename... Args>
void debug(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
  if (!ostrel::base::log_enabled()) return;
  ostrel::base::log(ostrel::base::LogLevel::Debug, target, fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace pagesift::tables::heur
