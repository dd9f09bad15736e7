// BIFF record streams of legacy Excel workbooks: the record walker, records
// continued in Continue records, and the string forms they carry.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/sheets/sheet_grid.h"
#include "importer/error.h"

namespace folivex::formats::xls {

using Bytes = std::span<const std::uint8_t>;

struct BiffRecord {
  std::uint16_t type = 0;
  Bytes payload;
  std::size_t next = 0;  // position after the record
};

// The stream, the position of the next record and the stream's record count.
struct BiffWalker {
  Bytes stream;
  std::size_t pos = 0;
  std::uint64_t count = 0;
  // Set when the stream ended inside a record or before a substream's EOF.
  bool truncated = false;
};

// None at the end of the stream (a truncated tail is logged and ends it too).
ImportResult<std::optional<BiffRecord>> next_biff_record(BiffWalker& walker);

using Segments = std::vector<Bytes>;

// The payload and its Continue records; the walker is left at the first
// record that is not a Continue record.
ImportResult<Segments> read_continued_record(BiffWalker& walker, Bytes first);

class SegmentCursor {
 public:
  static std::optional<SegmentCursor> make(const Segments& segments, std::size_t offset);
  bool read_u8(std::uint8_t& v);
  bool read_u16(std::uint16_t& v);
  bool read_u32(std::uint32_t& v);
  // Moves to the next non-empty segment when the current one is used up.
  bool at_boundary() const { return pos_ >= (*segs_)[seg_].size(); }
  bool next_segment();
  std::size_t left_in_segment() const { return (*segs_)[seg_].size() - pos_; }
  const std::uint8_t* here() const { return (*segs_)[seg_].data() + pos_; }
  void advance(std::size_t n) { pos_ += n; }
  void skip(std::uint64_t n);

 private:
  SegmentCursor(const Segments* s, std::size_t seg, std::size_t pos) : segs_(s), seg_(seg), pos_(pos) {}
  bool ensure();
  const Segments* segs_;
  std::size_t seg_;
  std::size_t pos_;
};

std::optional<std::string> read_biff_string(SegmentCursor& cursor, std::uint16_t code_page, bool biff8,
                                            bool one_byte_count);
std::optional<std::string> read_rich_string(SegmentCursor& cursor);
std::optional<std::string> read_text_object_text(const Segments& segments);

// Checkboxes drawn in a sheet (MsoDrawing, Obj and TxO records).
struct DrawingAnchor {
  std::uint16_t row = 0;
  std::uint16_t col = 0;
  bool hidden = false;
};
std::optional<DrawingAnchor> scan_drawing_anchor(Bytes drawing);
// True checked, false unchecked, none for other objects and mixed states.
std::optional<bool> checkbox_state(Bytes obj);

}  // namespace folivex::formats::xls
