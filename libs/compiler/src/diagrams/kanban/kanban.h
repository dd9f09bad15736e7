/*
 * Declares the data model and entry points of the kanban kind. A board owns its columns by value,
 * and a column owns a header and its cards, both held as the same item type. The item functions
 * take the board by reference and return nothing, while parsing and compiling return either a
 * result or a CompileError.
 */
#pragma once
// The kanban kind: columns of cards with priority bars, ticket links and
// assignees, wrapping into rows on narrow pages.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"
#include "text/label.h"
#include "util/config_value.h"

namespace orvane::diagrams::kanban {

struct KanbanItem {
  std::string id;
  std::string label;
  std::optional<std::string> assigned, cls, icon, priority, ticket;
  std::uint64_t level = 0;
};

struct KanbanColumn {
  // The header is a full item, so a column can hold the same optional fields as a card.
  KanbanItem header;
  std::vector<KanbanItem> cards;
};

struct KanbanBoard {
  std::vector<KanbanColumn> columns;
  std::optional<CompileError> error;
  std::optional<std::string> pending;
  std::uint64_t column_level = 0;
  // A new board starts at none, before there is a column or a card.
  enum class Last : std::uint8_t { none, column, card } last = Last::none;
  std::optional<std::string> title;
};

void kanban_add_item(KanbanBoard& board, std::uint64_t level, std::string id, std::string text,
                     const std::optional<std::string>& shape_data);
void kanban_decorate_item(KanbanBoard& board, std::optional<std::string_view> cls,
                          std::optional<std::string_view> icon);
std::optional<std::string> metadata_value_text(const util::ConfigValue& metadata, std::string_view key);

std::expected<KanbanBoard, CompileError> parse_kanban(std::string_view source,
                                                      const std::optional<std::string>& front_title);

text::TextMetrics layout_card_text(std::string_view text, double width, double font_size,
                                   bool inline_formatting, bool bold);

// The signature has to stay that of CompileFn for this to fit a dispatch table row.
CompileResult compile_kanban(const CompileContext& ctx, const DiagramOptions& options,
                             const text::UrlPolicy& policy);

}  // namespace orvane::diagrams::kanban
