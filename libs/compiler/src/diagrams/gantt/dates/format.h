#pragma once
// The two date-format languages of the gantt kind: day tokens ("YYYY-MM-DD")
// for task dates, percent directives ("%Y-%m-%d") for axis labels.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "compiler/compiler.h"
#include "diagrams/gantt/dates/calendar.h"

namespace orvane::diagrams::gantt {

inline constexpr double kWorkLimit = 4e8;

CompileError work_limit_error();

// A date when the input matches the format and formats back to itself;
// charges (format + 1) × (input + 1) to the counter.
std::expected<std::optional<TimeValue>, CompileError> parse_date_with_format(double& work_counter,
                                                                             TimeValue reference_time,
                                                                             std::string_view input,
                                                                             std::string_view format);
// None for the tokens that have no formatter.
std::optional<std::string> format_date(TimeValue t, std::string_view format);
std::string format_iso_date(TimeValue t);
std::string format_ordinal(double n);
std::string pad_number_start(double value, std::size_t width);

std::string format_axis_date(TimeValue t, std::string_view spec);

}  // namespace orvane::diagrams::gantt
