#pragma once
// Alert and callout starts: block quotes whose first line carries a "[!...]" marker.
#include <string_view>

#include "parser/parser.h"

namespace mdp::detail {

bool try_callout_start(Parser& p, NodeId& container, std::string_view line);
bool try_alert_start(Parser& p, NodeId& container, std::string_view line);

}  // namespace mdp::detail
