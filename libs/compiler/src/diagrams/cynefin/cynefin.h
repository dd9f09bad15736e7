#pragma once
// The Cynefin kind: four domains around a central confusion area, their
// items, and curved transitions between them, on seeded wavy boundaries.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"

namespace orvane::diagrams::cynefin {

struct DomainBlock {
  std::string_view name;  // canonical, static
  std::vector<std::string> items;
};

struct DomainTransition {
  std::string_view from;
  std::string_view to;
  std::optional<std::string> label;
};

struct CynefinDiagram {
  std::vector<DomainBlock> domains;
  std::vector<DomainTransition> transitions;
  std::optional<std::string> acc_descr;
  std::optional<std::string> acc_title;
  std::optional<std::string> title;
};

std::optional<std::size_t> match_cynefin_domain_name(std::string_view source, std::size_t pos);
std::string_view cynefin_domain_from_name(std::string_view text);

std::expected<CynefinDiagram, CompileError> parse_cynefin(std::string_view source,
                                                          const std::optional<std::string>& front_title);

// One mulberry32 step started from the seed value s, in [0, 1).
double cynefin_rand(double s);

struct CynefinDrawing {
  std::string svg;
  double width = 0;
  double height = 0;
};
CynefinDrawing render_cynefin(const CynefinDiagram& model, const util::ConfigValue& config,
                              const DiagramOptions& options);

CompileResult compile_cynefin(const CompileContext& ctx, const DiagramOptions& options,
                              const text::UrlPolicy&);

}  // namespace orvane::diagrams::cynefin
