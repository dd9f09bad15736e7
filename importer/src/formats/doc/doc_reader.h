// Word 97-2003 binary documents to the document model.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/readers.h"

namespace folivex::formats::doc {

// nFib of Word 97; older files share the magic but not the layout.
inline constexpr std::uint16_t kWord97Fib = 0x00C1;

struct Piece {
  bool has_modifiers = false;
  std::size_t modifier_index = 0;
  std::uint32_t cp_first = 0;
  std::uint32_t cp_limit = 0;
  std::uint32_t fc = 0;
  bool compressed = false;
};

// One entry per decoded character, in text order.
struct DocText {
  std::vector<char32_t> chars;
  std::vector<std::uint32_t> fc;
  std::vector<std::uint32_t> cp;
  std::vector<std::uint32_t> piece;
};

std::expected<std::vector<Piece>, ImportError> parse_piece_table(std::span<const std::uint8_t> plc_pcd,
                                                                 std::vector<std::string>& modifier_lists);

ReadResult read_doc(std::span<const std::uint8_t> bytes);

}  // namespace folivex::formats::doc
