#include "extractor/text_join.h"

#include <algorithm>
#include <cmath>

namespace pagesift {
namespace {

bool all_digits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

float gap_between(const TextItem& previous, const TextItem& next) {
  if (!(previous.width > 0)) return std::numeric_limits<float>::quiet_NaN();
  return next.x - (previous.x + previous.width);
}

}  // namespace

void push_text_with_script_markup(std::string& out, const TextItem& item) {
  if (item.script_offset > 0) {
    out += "<sup>" + item.text + "</sup>";
  } else if (item.script_offset < 0) {
    out += "<sub>" + item.text + "</sub>";
  } else {
    out += item.text;
  }
}

bool stacked_script_digits(const TextItem& previous, const TextItem& next) {
  return previous.script_offset > 0 && next.script_offset < 0 && all_digits(previous.text) &&
         all_digits(next.text) && std::fabs(next.x - previous.x) <= 1.0f;
}

int script_join_decision(const TextItem& previous, const TextItem& next) {
  if (previous.script_offset == 0 && next.script_offset == 0) return 2;
  const float gap = gap_between(previous, next);
  return gap > 0.25f * std::max(previous.font_size, next.font_size) ? 1 : 0;
}

bool joins_without_space(const TextItem& previous, const TextItem& next, float join_reference) {
  if (!previous.text.empty() && previous.text.back() == ' ') return false;
  if (next.text.empty() || next.text.front() == ' ') return false;
  static constexpr std::string_view kClosing = ",.;:!?)]}%";
  if (kClosing.find(next.text.front()) != std::string_view::npos) return true;
  const float gap = gap_between(previous, next);
  return join_reference > 0 && gap < join_reference;
}

}  // namespace pagesift
