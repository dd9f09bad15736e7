/*
 * Plugs lane behaviour into the flowchart code, which does the parsing and the rendering.
 * compile_swimlane hands the renderer a strategy record holding a layout function, a node
 * preparation step, a name and a drawing function. Preparation puts loose nodes under a default
 * lane, and draw_lane writes a lane as an outline, a header strip and a label.
 */
#include "diagrams/swimlane/swimlane.h"

#include "layout/lanes.h"
#include "svg/output.h"

namespace orvane::diagrams::swimlane {
namespace {

flowchart::LaneSize lane_layout(std::span<layout::GraphNode> nodes, std::span<layout::GraphEdge> edges,
                                layout::LayoutDirection direction,
                                const layout::layered::LayeredOptions& options, bool narrow) {
  const auto size = layout::lanes::lanes_layout(nodes, edges, direction, options, narrow ? 12 : 24);
  return {size.height, size.width};
}

}  // namespace

// Nested clusters lose their direction too, not just top-level ones. The lane is appended after
// the loop, since growing the vector would invalidate the reference in use, and only if a loose
// node was found, so no empty lane appears.
void assign_default_lane(std::vector<flowchart::RenderNode>& nodes) {
  bool changed = false;
  for (auto& n : nodes) {
    if (n.is_cluster) {
      n.direction.reset();
    } else if (!n.parent) {
      n.parent = std::string(kDefaultLane);
      changed = true;
    }
  }
  if (!changed) return;
  flowchart::RenderNode lane;
  lane.id = std::string(kDefaultLane);
  lane.shape = "rect";
  lane.is_cluster = true;
  lane.label_type = flowchart::kText;
  nodes.push_back(std::move(lane));
}

void draw_lane(std::string& out, const layout::GraphNode& lane, const text::TextMetrics& label,
               std::string_view label_attrs, std::string_view header_attrs, std::string_view classes,
               std::string_view id, layout::LayoutDirection direction) {
  const bool bands = layout::is_horizontal(direction);
  // Lane coordinates are centres. A lane centred at (100, 50), 200 by 100 with pad_top 24, gets a
  // 24 by 100 strip at the left and its label at (12, 50) when horizontal, else a 200 by 24 strip
  // on top and its label at (100, 12).
  const double x0 = lane.x - lane.width / 2, y0 = lane.y - lane.height / 2;
  const double band = lane.pad_top;
  const double hw = bands ? band : lane.width, hh = bands ? lane.height : band;
  const double lx = bands ? x0 + band / 2 : lane.x, ly = bands ? lane.y : y0 + band / 2;
  std::string attrs = " class=\"orvane-cluster-label\" fill=\"var(--_m)\"";
  attrs += label_attrs;
  const std::string text = svg::write_text_block(label, attrs, nullptr, lx, ly);
  out += "<g class=\"orvane-cluster orvane-lane";
  // Appended with no separator, so a non-empty value must bring its own leading space.
  out += classes;
  out += "\" data-id=\"";
  // The lane id comes from the source.
  out += svg::write_label_text(id);
  out += "\"><rect x=\"";
  svg::write_number(out, x0);
  out += "\" y=\"";
  svg::write_number(out, y0);
  out += "\" width=\"";
  svg::write_number(out, lane.width);
  out += "\" height=\"";
  svg::write_number(out, lane.height);
  out += "\" fill=\"none\" stroke=\"var(--_b)\"/><rect x=\"";
  svg::write_number(out, x0);
  out += "\" y=\"";
  svg::write_number(out, y0);
  out += "\" width=\"";
  svg::write_number(out, hw);
  out += "\" height=\"";
  svg::write_number(out, hh);
  out += "\" fill=\"var(--_a)\" stroke=\"var(--_b)\"";
  out += header_attrs;
  out += "/>";
  if (bands && !text.empty()) {
    // Turning about the label's own centre keeps it in the middle of the strip.
    out += "<g transform=\"rotate(-90 ";
    svg::write_number(out, lx);
    out += " ";
    svg::write_number(out, ly);
    out += ")\">";
    out += text;
    out += "</g>";
  } else {
    out += text;
  }
  out += "</g>";
}

const flowchart::LaneStrategy& lane_strategy() {
  // Built on the first call and kept until the program ends, so the pointer given to the renderer
  // stays valid.
  static const flowchart::LaneStrategy s{lane_layout, assign_default_lane, "swimlane", draw_lane};
  return s;
}

CompileResult compile_swimlane(const CompileContext& ctx, const DiagramOptions& options,
                               const text::UrlPolicy& policy) {
  auto model = flowchart::parse_flowchart(ctx.source, ctx.config, ctx.front_matter_title, ctx.max_edges);
  if (!model) return std::unexpected(std::move(model.error()));
  return flowchart::to_output(
      flowchart::render_flowchart_svg(*model, ctx.config, options, policy, &lane_strategy()), "swimlane");
}

}  // namespace orvane::diagrams::swimlane
