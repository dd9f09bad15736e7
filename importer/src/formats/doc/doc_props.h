// Formatting runs, property modifiers and the style sheet of Word 97 documents.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/lists.h"

namespace folivex::formats::doc {

using Bytes = std::span<const std::uint8_t>;

// bold, italic, strike, and deleted (a tracked deletion, left out)
using CharFlags = std::array<bool, 4>;

enum class Tri : std::uint8_t { Unset, False, True };

// Cell merge flags of one cell of a table definition.
struct CellMerge {
  bool h_first = false;
  bool h_cont = false;
  bool v_first = false;
  bool v_cont = false;
};

struct TableDef {
  std::vector<std::int16_t> boundaries;  // one more than the cells
  std::vector<CellMerge> cells;
  bool header = false;  // travels with the definition
};

struct ParaProps {
  std::optional<TableDef> table_def;
  std::optional<std::int32_t> table_depth;
  std::optional<std::uint16_t> list_instance;
  std::optional<std::uint8_t> list_level;
  Tri outline = Tri::Unset;
  std::uint8_t outline_level = 0;  // 1-9 when outline is True
  Tri in_table = Tri::Unset;
  Tri row_end = Tri::Unset;
  Tri inner_cell = Tri::Unset;
  Tri inner_row_end = Tri::Unset;
  std::optional<std::int32_t> left_indent;  // twips
};

struct PropertyRun {
  std::string char_modifiers;
  std::uint16_t istd = 0;
  ParaProps para;
  std::uint32_t fc_first = 0;
  std::uint32_t fc_limit = 0;
};

struct DocStyle {
  ParaProps para;
  CharFlags flags{};
  std::optional<std::uint8_t> heading;  // 1-9
  model::ParagraphStyleKind kind = model::kNoStyle;
};

std::vector<PropertyRun> read_property_runs(Bytes word, Bytes table, std::size_t fib_offset, bool paragraphs,
                                            Bytes data);
CharFlags apply_char_sprms(Bytes modifiers, CharFlags current, CharFlags style);
void apply_para_sprms(Bytes modifiers, Bytes data, ParaProps& props);
ParaProps merge_para_props(const ParaProps& base, const ParaProps& overlay);
// Calls f(opcode, operand) for each modifier of the list that fits.
void walk_modifiers(Bytes list, const std::function<void(std::uint16_t, Bytes)>& f);
const PropertyRun* find_run(const std::vector<PropertyRun>& runs, std::uint32_t fc);
std::unordered_map<std::uint16_t, DocStyle> read_style_sheet(Bytes word, Bytes table);

}  // namespace folivex::formats::doc
