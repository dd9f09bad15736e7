// The reader state of one PowerPoint reading, the text atoms with their style
// runs, and the assembly of text blocks and slides into the document model.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formats/ppt/master_styles.h"
#include "importer/limits.h"
#include "model/lists.h"
#include "model/model.h"

namespace folivex::formats {
class PartBudget;
class SharedBudgetRefund;
}  // namespace folivex::formats

namespace folivex::formats::ppt {

using Bytes = std::span<const std::uint8_t>;

struct Record {
  std::uint16_t ver_instance = 0;
  std::uint16_t type = 0;
  Bytes body;
  std::uint64_t end = 0;  // offset just after the record in its data
  std::uint16_t instance() const { return ver_instance >> 4; }
  bool container() const { return (ver_instance & 0xF) == 0xF; }
};

// The record at `off` when its header and body fit in `data`.
std::optional<Record> record_at(Bytes data, std::uint64_t off);
// The first child of `body` with the given type, the search stopping at the first child that does not fit.
std::optional<Record> find_child(Bytes body, std::uint16_t type);

struct ParagraphRun {
  std::uint64_t count = 0;  // UTF-16 code units covered
  std::uint16_t indent = 0;
  model::TriState bullet = model::kUnset;
};

struct CharacterRun {
  std::uint64_t count = 0;
  model::TriState bold = model::kUnset;
  model::TriState italic = model::kUnset;
  std::uint8_t extension = 0;
};

// A paragraph's automatic numbering as PowerPoint 2000 added it beside the
// text: the numbering scheme (its number style and punctuation) and start.
struct AutoNumber {
  bool numbered = false;
  std::uint16_t scheme = 3;  // 1.
  std::int16_t start = 1;
};

struct PairHash {
  std::size_t operator()(const std::pair<std::uint32_t, std::uint32_t>& p) const {
    return std::hash<std::uint64_t>{}((std::uint64_t{p.first} << 32) | p.second);
  }
};
using OutlineNumbers =
    std::unordered_map<std::pair<std::uint32_t, std::uint32_t>, std::vector<AutoNumber>, PairHash>;

struct PendingText {
  std::u32string text;
  std::vector<ParagraphRun> paragraph_runs;
  std::vector<CharacterRun> character_runs;
  std::vector<std::uint32_t>
      field_positions;              // UTF-16 offsets of date, time, number, header and footer fields
  std::vector<AutoNumber> numbers;  // by the character runs' extension entry
};

struct SlideGroup {
  model::Blocks blocks;
  std::optional<std::uint32_t> key;  // slide id
  bool notes = false;
  bool slide = false;     // one whole slide of the slide list, kept even when empty
  bool left_out = false;  // a slide left out over a limit, which keeps its number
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
  // The numbering of the shape being read, met in its client data before its text.
  std::vector<AutoNumber> shape_numbers;
  bool ppt9_tag = false;  // the last tag name read is PowerPoint 2000's
  OutlineNumbers outline_numbers;
  std::optional<std::uint32_t> outline_slide;  // while the slide list's own text is read
  std::uint8_t text_type = 1;
  std::size_t master_index = 0;
  std::uint64_t text_blocks = 0;
  std::uint64_t records = 0;
  std::uint64_t max_records = kImportLimits.max_records;
  std::uint64_t slides = 0;  // slides of the slide list
  bool in_notes = false;
  bool encrypted_seen = false;
  bool raw_order = false;
  bool in_table = false;                  // while the cells of a table are read
  std::uint64_t repeated_references = 0;  // slide list entries naming a slide already read
  // Slides and notes pages over a record limit are left out through these.
  PartBudget* parts = nullptr;
  SharedBudgetRefund* refund = nullptr;
};

// The entries of an extended paragraph style atom, as far as they can be read.
std::vector<AutoNumber> read_auto_numbers(Bytes body);
// The data of the PowerPoint 2000 tag among the tags of `prog_tags`.
std::optional<Bytes> ppt9_tag_data(Bytes prog_tags);
// The numbering of the slide list's texts, by slide id and text type, from
// the document's PowerPoint 2000 tag.
OutlineNumbers read_outline_numbers(Bytes tag_data);

// Text headers, characters, bytes and style runs, and the numbering of the
// shape they belong to; every other atom is ignored.
void handle_text_atom(PptReaderState& state, std::uint16_t type, Bytes body);
void flush_text_block(PptReaderState& state);
// The pending list items as list blocks.
void flush_items(PptReaderState& state);
void end_slide_group(PptReaderState& state, std::optional<std::uint32_t> key, bool slide = false);
// Slides in order, each followed by its notes pages as quotes.
model::Blocks assemble_slides(PptReaderState&& state);

}  // namespace folivex::formats::ppt
