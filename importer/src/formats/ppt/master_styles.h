// Bullet, bold and italic defaults per text type and level from the text
// master style records of a legacy PowerPoint main master.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "model/model.h"

namespace folivex::formats::ppt {

struct MasterLevelStyle {
  model::TriState bullet = model::kUnset;
  model::TriState bold = model::kUnset;
  model::TriState italic = model::kUnset;
  friend bool operator==(const MasterLevelStyle&, const MasterLevelStyle&) = default;
};

// Text type (record instance) to its levels, first level first.
using MasterTextStyles = std::unordered_map<std::uint16_t, std::vector<MasterLevelStyle>>;

struct PfException {
  model::TriState bullet = model::kUnset;
  std::size_t end = 0;  // offset just after the exception
};

// A paragraph property exception at `offset`; none when it is cut off.
std::optional<PfException> parse_pf_exception(std::span<const std::uint8_t> data, std::size_t offset);

struct CfException {
  model::TriState bold = model::kUnset;
  model::TriState italic = model::kUnset;
  std::uint8_t extension = 0;  // the run's entry among its text's PowerPoint 2000 paragraph records
  std::size_t end = 0;         // offset just after the exception
};

// The mask and fields of a character property exception at `offset` (no
// count before it); none when it is cut off.
std::optional<CfException> parse_cf_exception(std::span<const std::uint8_t> data, std::size_t offset);

// Never fails: damaged records end the reading of that record.
MasterTextStyles read_master_text_styles(std::span<const std::uint8_t> records);
inline MasterTextStyles parse_master_text_styles(std::span<const std::uint8_t> records) {
  return read_master_text_styles(records);
}

}  // namespace folivex::formats::ppt
