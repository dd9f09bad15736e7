/*
 * Turns C4 source into an SVG: it parses the text into a model, renders that at its natural width
 * and, if the result exceeds options.max_width, renders it again in a fitted layout.
 */
#include "diagrams/c4/c4.h"

namespace orvane::diagrams::c4 {

CompileResult compile_c4(const CompileContext& ctx, const DiagramOptions& options,
                         const text::UrlPolicy& policy) {
  C4Diagram model = new_c4_model();
  if (ctx.front_matter_title && !ctx.front_matter_title->empty()) model.title = *ctx.front_matter_title;
  if (auto r = parse_c4_diagram(ctx.source, model); !r) return std::unexpected(std::move(r.error()));
  auto first = render_c4_diagram(model, options, policy, false, 36);
  if (!first) return std::unexpected(std::move(first.error()));
  C4RenderResult chosen = std::move(*first);
  if (options.max_width && *options.max_width > 0 && chosen.width > *options.max_width) {
    auto fitted = render_c4_diagram(model, options, policy, true, 36);
    // Wider gaps give the router more room when routes failed.
    for (double gap = 60; gap <= 108 && fitted && fitted->failed_routes != 0; gap += 24) {
      auto r = render_c4_diagram(model, options, policy, true, gap);
      if (!r) {
        fitted = std::move(r);
        break;
      }
      if (r->failed_routes < fitted->failed_routes) fitted = std::move(r);
    }
    // A failed fitted render counts as width 0, so its error is returned below in place of the
    // wide drawing.
    const double fitted_width = fitted ? fitted->width : 0;
    if (fitted_width < chosen.width) {
      if (!fitted) return std::unexpected(std::move(fitted.error()));
      chosen = std::move(*fitted);
    }
  }
  DiagramOutput out;
  out.svg = std::move(chosen.svg);
  out.kind = "c4";
  out.width = chosen.width;
  out.height = chosen.height;
  return out;
}

}  // namespace orvane::diagrams::c4
