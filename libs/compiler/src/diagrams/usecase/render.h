#pragma once
// The use-case renderer and the kind's compile entry.
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"
#include "diagrams/usecase/model.h"
#include "text/url_policy.h"
#include "util/config_value.h"

namespace orvane::diagrams::usecase {

struct JsonTableRow {
  std::string key, value;
};

// Key paths and values, depth first; scalar arrays continue on rows
// without a key.
std::vector<JsonTableRow> flatten_json_table(const std::vector<JsonNode>& entries);

// Where a node was drawn (tests check that boxes stay apart).
struct UseCaseBox {
  std::string id;
  double x = 0, y = 0, width = 0, height = 0;
  bool cluster = false;
};

struct UseCaseRenderResult {
  std::vector<std::string> links;  // always empty for this kind
  std::vector<UseCaseBox> boxes;
  std::string svg;
  double height = 0;
  double width = 0;
};

UseCaseRenderResult render_usecase(const UseCaseModel& model, const util::ConfigValue& config,
                                   const DiagramOptions& options, bool force_top_to_bottom);

CompileResult compile_usecase(const CompileContext& ctx, const DiagramOptions& options,
                              const text::UrlPolicy& policy);

}  // namespace orvane::diagrams::usecase
