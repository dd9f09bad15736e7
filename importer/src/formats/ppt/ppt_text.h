// The reader state of one PowerPoint reading, the text atoms with their style
// runs, and the assembly of text blocks and slides into the document model.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/ppt/master_styles.h"
#include "model/lists.h"
#include "model/model.h"

namespace folivex::formats::ppt {

using Bytes = std::span<const std::uint8_t>;

struct ParagraphRun {
  std::uint64_t count = 0;  // UTF-16 code units covered
  std::uint16_t indent = 0;
  model::TriState bullet = model::kUnset;
};

struct CharacterRun {
  std::uint64_t count = 0;
  model::TriState bold = model::kUnset;
  model::TriState italic = model::kUnset;
};

struct PendingText {
  std::u32string text;
  std::vector<ParagraphRun> paragraph_runs;
  std::vector<CharacterRun> character_runs;
  std::vector<std::uint32_t>
      field_positions;  // UTF-16 offsets of date, time, number, header and footer fields
};

struct SlideGroup {
  model::Blocks blocks;
  std::optional<std::uint32_t> key;  // slide id
  bool notes = false;
  bool slide = false;  // one whole slide of the slide list, kept even when empty
};

struct PptMaster {
  std::uint32_t id = 0;
  MasterTextStyles styles;
};

struct PptReaderState {
  std::vector<SlideGroup> groups;
  model::Blocks current;
  std::vector<model::PendingListItem> items;
  std::vector<PptMaster> masters;
  std::optional<PendingText> pending;
  std::uint8_t text_type = 1;
  std::size_t master_index = 0;
  std::uint64_t text_blocks = 0;
  std::uint64_t records = 0;
  std::uint64_t slides = 0;  // slides of the slide list
  bool in_notes = false;
  bool encrypted_seen = false;
  bool raw_order = false;
};

// Text headers, characters, bytes and style runs; every other atom is ignored.
void handle_text_atom(PptReaderState& state, std::uint16_t type, Bytes body);
void flush_text_block(PptReaderState& state);
void end_slide_group(PptReaderState& state, std::optional<std::uint32_t> key, bool slide = false);
// Slides in order, each followed by its notes pages as quotes.
model::Blocks assemble_slides(PptReaderState&& state);

}  // namespace folivex::formats::ppt
