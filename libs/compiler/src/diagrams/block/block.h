/*
 * Declares the path from block diagram source to output: tokens, a model of blocks, a rendered SVG
 * with its size, and one entry point for a whole compile. The model keeps its blocks in a single
 * vector, and children, edges and the id table refer to them by index, so those links stay valid
 * when the vector grows. Slot 0 is the root, so build_block_model needs a model started by
 * new_block_diagram.
 */
#pragma once
// The block kind: blocks on a column grid, composite blocks, block arrows,
// edges, classes and inline styles.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "diagrams/kinds.h"

namespace orvane::diagrams::block {

enum BlockTokenKind : std::uint8_t {
  kEnd = 0,
  kInvalid,
  kDiagramKey,
  kIdBlock,
  kColumns,
  kMdStr,
  kStr,
  kSpaceBlock,
  kDefault,
  kLinkStyle,
  kInterpolate,
  kClassDef,
  kDefaultClassDefId,
  kClassDefId,
  kClassDefStyleOpts,
  kClass,
  kClassEntityIds,
  kStyleClass,
  kStyle,
  kStyleEntityIds,
  kStyleDefinitionData,
  kAccTitle,
  kAccTitleValue,
  kAccDescr,
  kAccDescrValue,
  kAccDescrMultilineValue,
  kEndKw,
  kNodeDStart,
  kNodeDEnd,
  kBlockArrowStart,
  kBlockArrowEnd,
  kDir,
  kNodeId,
  kLink,
  kStartLink,
  kLinkLabel,
  kSize,
  kEof,
};

std::string_view block_token_name(std::uint8_t kind);

struct BlockToken {
  std::string_view text;
  std::size_t start = 0;
  std::uint8_t kind = kEnd;
};

std::vector<BlockToken> lex_block(std::string_view source);

// Holds drawn blocks as well as statements such as classDef or column-setting; type tells which,
// and so which optional fields matter. Entries in children are indexes into BlockDiagram::blocks.
struct Block {
  std::optional<double> columns;
  std::optional<double> space_width;
  std::optional<double> width_in_columns;
  std::optional<std::vector<std::size_t>> children;
  std::optional<std::vector<std::string>> classes;
  std::optional<std::string> css;
  std::optional<std::vector<std::string>> directions;
  std::optional<std::string> end;
  std::optional<std::string> id;
  std::optional<std::string> label;
  std::optional<std::string> start;
  std::optional<std::string> class_name;
  std::optional<std::vector<std::string>> styles;
  std::optional<std::string> style_text;
  std::optional<std::uint32_t> composite_number;
  std::string type;
  std::optional<std::string> arrow_type_end, arrow_type_start, pattern, thickness;
};

struct BlockClassDef {
  std::string id;
  std::vector<std::string> styles;
  std::vector<std::string> text_styles;
};

// Caps the summed width of space blocks in one diagram. The error text in model.cpp spells the
// number out, so change both together.
inline constexpr double kMaxSpaceBlocks = 100000;

struct BlockDiagram {
  std::vector<Block> blocks;
  std::vector<std::pair<std::string, std::size_t>> id_entries;
  // Gives an id's position in id_entries, not a block index; the block index is the second half of
  // that entry. Registering an id again changes that index but keeps the entry's place.
  std::map<std::string, std::size_t, std::less<>> id_map;
  std::vector<BlockClassDef> class_defs;
  std::vector<std::size_t> edges;
  std::optional<std::string> title;
  std::map<std::string, std::uint32_t, std::less<>> edge_counts;
  // Ids that a class or style statement named before their block was declared.
  std::set<std::string, std::less<>> referenced_ids;
  double space_total = 0;
  std::uint32_t composite_count = 0;
  std::uint32_t id_counter = 0;
};

BlockDiagram new_block_diagram();
std::string block_shape_name(std::string_view key);
std::expected<void, CompileError> parse_block(std::string_view source, BlockDiagram& model);
std::expected<void, CompileError> build_block_model(BlockDiagram& model, const std::vector<std::size_t>& top);
// The index of the block registered under the id, if any.
std::optional<std::size_t> block_index(const BlockDiagram& model, std::string_view id);

struct RenderedBlock {
  std::string svg;
  double width = 0;
  double height = 0;
};
RenderedBlock render_block(const BlockDiagram& model, const util::ConfigValue& config,
                           const DiagramOptions& options, bool narrow);

CompileResult compile_block(const CompileContext& ctx, const DiagramOptions& options, const text::UrlPolicy&);

}  // namespace orvane::diagrams::block
