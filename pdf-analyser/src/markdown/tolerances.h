#pragma once
// The line passes' tolerances, each named once with its unit. "ems" are
// multiples of the body text's font size; a "fraction" is of the measure
// the value is compared with.
#include <cstddef>

namespace pagesift::markdown::tolerance {

// A line of running text: its first run's font size within these ems.
inline constexpr float kBodyLineSmallest = 0.9f;  // ems
inline constexpr float kBodyLineLargest = 1.15f;  // ems

// A bold line in the body's size: its first run's size within these ems,
// every run in that size.
inline constexpr float kBoldBodySmallest = 0.95f;  // ems
inline constexpr float kBoldBodyLargest = 1.2f;    // ems, exclusive
inline constexpr float kBoldBodyOneSize = 0.5f;    // points: runs differ in size by less

// First-line indents.
inline constexpr float kIndentLeading = 1.6f;       // ems: largest baseline step inside a paragraph
inline constexpr float kIndentCloserSpace = 0.25f;  // ems: a first line may stand this much closer
inline constexpr float kIndentExtraSpace = 0.6f;    // ems: and this much further below its predecessor
inline constexpr float kIndentEdge = 0.3f;          // ems: the line under it back at the text's edge
inline constexpr float kIndentSmallest = 0.8f;      // ems
inline constexpr float kIndentLargest = 3.2f;       // ems
inline constexpr float kIndentRunsOn = 0.3f;        // fraction of the text's width it may stop short by
inline constexpr float kIndentCentred = 0.5f;       // ems: equal space left and right is a centred line
inline constexpr float kIndentShortEnd = 1.0f;      // ems: a line ending this far short ends a paragraph
inline constexpr float kIndentSameEdge = 0.5f;      // ems: text above starting at the same edge
inline constexpr float kIndentSpaceBefore = 0.15f;  // ems: space before the line that marks a paragraph
inline constexpr float kIndentUsual = 0.3f;         // ems: off the document's usual indent by at most

// The title block of the first page ends at its first line of running text.
inline constexpr std::size_t kRunningTextWords = 8;  // words
inline constexpr float kRunningTextLargest = 1.05f;  // ems

// Justified text: lines of running text that end where another line ends.
inline constexpr std::size_t kJustifiedWords = 5;  // words: a line of running text
inline constexpr float kJustifiedEdge = 0.1f;      // points between two line ends
inline constexpr float kJustifiedShare = 0.15f;    // fraction of such lines that share an end
inline constexpr std::size_t kJustifiedLines = 3;  // lines: fewer tell nothing

// A wrapped line runs on to the measure of its column: it ends at most this
// short of it (a character or two that may not end or start a line go over).
// The measure is where two lines end at least, this close.
inline constexpr float kWrapReach = 2.0f;        // font sizes of the line
inline constexpr float kMeasureShared = 0.5f;    // font sizes of the longest line
inline constexpr float kMeasureLeast = 8.0f;     // font sizes: a narrower column is a list of labels
inline constexpr float kColumnEdge = 2.0f;       // font sizes: left edges of one column chain this close
inline constexpr float kColumnSizeRatio = 1.2f;  // sizes of one column's text differ by at most
inline constexpr float kMeasureSpan = 0.5f;      // fraction of the page's measure a wrapped line spans
inline constexpr float kFloatPitch = 2.0f;       // font sizes: lines beside a float follow this close

// A run of another size this far from the one before is a word of its own,
// not a script against its base; a smaller run before larger text already
// at a word gap.
inline constexpr float kScriptApart = 1.0f;  // font sizes of the larger run
inline constexpr float kBadgeApart = 0.4f;   // font sizes of the larger run

// A list marker set in from the line before, after a gap wider than this,
// starts an item rather than wrapping the sentence above.
inline constexpr float kItemAfterParagraphGap = 1.5f;  // ems

// Stacked labels: a short bold line over its value, pairs under each other
// (the pair's geometry is layout's stacked block).
inline constexpr std::size_t kLabelWords = 6;  // words: a label or its value at most
inline constexpr float kLabelPairGap = 2.5f;   // font sizes: a value to the next label at most

}  // namespace pagesift::markdown::tolerance
