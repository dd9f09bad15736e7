/*
 * Declares the way into the C4 kind: a renderer that takes an already parsed C4Diagram, and a
 * compile step that starts from a CompileContext. The renderer gives back either a result struct
 * or a CompileError, so the struct can be read only after checking for success.
 */
#pragma once
// The C4 kind's compile step and renderer.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "diagrams/c4/parser/c4.h"
#include "diagrams/kinds.h"
#include "text/url_policy.h"

namespace orvane::diagrams::c4 {

struct C4RenderResult {
  std::string svg;
  std::vector<text::LinkRecord> links;
  double width = 0;
  double height = 0;
  std::uint32_t failed_routes = 0;
};

std::uint8_t shape_code_from_name(std::string_view text);
std::expected<C4RenderResult, CompileError> render_c4_diagram(const C4Diagram& d,
                                                              const DiagramOptions& options,
                                                              const text::UrlPolicy& policy, bool fit_width,
                                                              double shape_gap);
CompileResult compile_c4(const CompileContext& ctx, const DiagramOptions& options,
                         const text::UrlPolicy& policy);

}  // namespace orvane::diagrams::c4
