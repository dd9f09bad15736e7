#pragma once
// Label joins of the event-modeling diagrams (the shared text layer holds
// the operation).
#include "text/event_label.h"

namespace orvane::diagrams::eventmodeling {

using text::join_event_label;

}  // namespace orvane::diagrams::eventmodeling
