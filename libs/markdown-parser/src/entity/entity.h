#pragma once
// HTML named character references (only the names written with ";").
#include <optional>
#include <string_view>

namespace mdp::detail {

// `name` without "&" and ";"; the UTF-8 text of its one or two code points.
std::optional<std::string_view> lookup_entity(std::string_view name);

}  // namespace mdp::detail
