#pragma once
// Swimlane diagrams: a flowchart whose top-level subgraphs are drawn as
// lanes, loose nodes going to a default lane.
#include <string>
#include <string_view>
#include <vector>

#include "diagrams/flowchart/flowchart.h"

namespace orvane::diagrams::swimlane {

inline constexpr std::string_view kDefaultLane = "__swimlane_default";

CompileResult compile_swimlane(const CompileContext& ctx, const DiagramOptions& options,
                               const text::UrlPolicy& policy);

const flowchart::LaneStrategy& lane_strategy();

void assign_default_lane(std::vector<flowchart::RenderNode>& nodes);

void draw_lane(std::string& out, const layout::GraphNode& lane, const text::TextMetrics& label,
               std::string_view label_attrs, std::string_view header_attrs, std::string_view classes,
               std::string_view id, layout::LayoutDirection direction);

}  // namespace orvane::diagrams::swimlane
