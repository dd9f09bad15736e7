#pragma once
// A mindmap node's icon: a nested svg element with a 24 by 24 stroke-icon
// viewport around the icon's markup.
#include <string>
#include <string_view>

#include "text/label.h"

namespace orvane::diagrams::mindmap {

std::string write_mindmap_icon(std::string_view name, const text::IconLookup* icons, double x, double y,
                               double size);

}  // namespace orvane::diagrams::mindmap
