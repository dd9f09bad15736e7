#pragma once
// The gantt kind: project plans with sections, tasks, dependencies and a
// time axis, computed on UTC with ECMAScript date semantics.
//
// Start dates that the `dateFormat` does not accept go to a fallback parser.
// It first tries the ECMAScript date-time form (YYYY-MM-DD, optional
// THH:mm[:ss[.fff]] and a zone Z or ±hh[:]mm). Otherwise the text is read as
// tokens (numbers, symbols, words, parenthesised comments skipped) by this
// word-and-number grammar:
//   - up to three date numbers, separated by "-", "/" is not accepted;
//     a number followed by ":" begins a time hh:mm[:ss[.fff]] (one time);
//   - one month name (jan … dec, a longer word by its first three letters);
//   - "am"/"pm" after a time; "t" only between a date and a time;
//   - a zone word (utc, gmt, est, …) or "+"/"-" with hhmm or hh:mm after a
//     time or date; "+"/"-" elsewhere, a fourth number, a second month,
//     time, meridiem or zone, or any other token makes the text invalid.
#include <expected>
#include <string_view>

#include "compiler/compiler.h"
#include "diagrams/gantt/model.h"
#include "diagrams/kinds.h"

namespace orvane::diagrams::gantt {

CompileResult compile_gantt(const CompileContext& ctx, const DiagramOptions& options,
                            const text::UrlPolicy& policy);

std::expected<void, CompileError> parse_gantt(std::string_view source, GanttChart& chart);

// One pass; true when every task has an end.
std::expected<bool, CompileError> schedule_gantt_tasks(GanttChart& chart);
std::expected<bool, CompileError> is_excluded_date(GanttChart& chart, TimeValue d);
CompileError gantt_invalid_date_error(std::string_view text);
// NaN when the text is not a date of the fallback grammar.
TimeValue parse_fallback_date(std::string_view text);

CompileResult render_gantt(GanttChart& chart, const util::ConfigValue& config, const DiagramOptions& options,
                           const text::UrlPolicy& policy);

}  // namespace orvane::diagrams::gantt
