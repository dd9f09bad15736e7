#pragma once
// The info diagram: the compiler's name and version under an optional title.
#include "compiler/compiler.h"
#include "diagrams/kinds.h"

namespace orvane::diagrams::info {

inline constexpr std::string_view kVersionText = "Orvane v0.0.0";

CompileResult compile_info(const CompileContext& ctx, const DiagramOptions& options, const text::UrlPolicy&);

}  // namespace orvane::diagrams::info
