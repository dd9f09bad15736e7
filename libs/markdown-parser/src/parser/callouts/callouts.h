#pragma once
// Alert and callout starts: block quotes whose first line carries a "[!...]" marker.
#include <string_view>

#include "parser/parser.h"

namespace mdp::detail {

bool try_callout_start(Parser& p, NodeId& container, std::string_view line);
bool try_alert_start(Parser& p, NodeId& container, std::string_view line);
// End of the run of ">" that covers `from` (remembered for the line).
uint32_t quote_run_end(Parser& p, std::string_view line, uint32_t from);

}  // namespace mdp::detail
