#pragma once
// How the texts of two neighbouring items of a line join: script markup and
// its tight joining, and the space decision at the seam of plain items.
#include <string>
#include <string_view>

#include "extractor/text_item.h"

namespace pagesift {

enum class JoinDecision : std::uint8_t { Join = 0, Separate = 1, NotScript = 2 };

struct JoinResult {
  JoinDecision decision = JoinDecision::NotScript;
  float value = 0;
};

struct StackedDigits {
  bool stacked = false;
  float right_edge = 0;  // b.x + b.width once the horizontal check is reached
};

// Baseline of an item with its script offset taken off, so the items of one
// line agree whatever their offsets.
float item_baseline(const TextItem& item);

// True when two items are drawn along baselines turned more than a few
// degrees apart: the glyphs of one word share their baseline's direction, so
// such items are never one word (letters strewn at random angles).
bool turned_apart(const TextItem& a, const TextItem& b);

void push_text_with_script_markup(std::string& out, std::string_view text, float script_offset);
inline void push_text_with_script_markup(std::string& out, const TextItem& item) {
  push_text_with_script_markup(out, item.text, item.script_offset);
}

// A superscript over a subscript of digits (an isotope's mass and atomic
// number): callers write "/" between the two texts.
StackedDigits stacked_script_digits(const TextItem& a, const TextItem& b);

JoinResult script_join_decision(const TextItem& a, const TextItem& b, std::string_view built,
                                std::string_view next);

// True when prev and next abut so closely that their texts join with no
// space. space_ratio is a space width relative to the font size; at 0.2 or
// below fixed thresholds apply.
bool joins_without_space(const TextItem& prev, const TextItem& next, float space_ratio);

}  // namespace pagesift
