// Word numbering: abstract definitions and instances of the numbering part,
// and the counters that number list paragraphs and build their labels.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "formats/docx/styles.h"
#include "importer/error.h"
#include "model/model.h"
#include "package/xml.h"

namespace folivex::formats::docx {

inline constexpr std::size_t kNumberingLevels = 9;
// The format of a level that shows no number at all.
inline constexpr std::uint8_t kNumberNone = 0xFF;

struct LabelPiece {
  std::string literal;                // used when level is none
  std::optional<std::uint8_t> level;  // placeholder for level 0..8
  friend bool operator==(const LabelPiece&, const LabelPiece&) = default;
};

struct NumberingLevel {
  std::vector<LabelPiece> pattern;
  bool is_legal = false;
  std::optional<std::uint32_t> restart;
  std::int64_t start = 1;
  std::uint8_t format = model::kBullet;  // a ListNumberStyle or kNumberNone
  // Left indentation of the level's paragraphs (twips), when stated.
  std::optional<std::int64_t> indent;
  // A bullet whose text is empty or white space: the paragraph shows no marker.
  bool blank_bullet = false;
  // The fewest digits a decimal number is written with ("01", "001").
  std::uint8_t digits = 0;
};

struct NumberingInstance {
  std::array<NumberingLevel, kNumberingLevels> levels;
  std::array<std::optional<std::string>, kNumberingLevels> level_styles;
  // The abstract definition whose counters the instance shares, by index.
  std::uint64_t list_key = 0;
  // Levels that the instance restarts (startOverride) at its first paragraph.
  std::array<bool, kNumberingLevels> restarts{};
};

using NumberingDefinitions = std::map<std::uint64_t, NumberingInstance>;

struct CounterRecord {
  std::array<std::uint64_t, kNumberingLevels> counter{};
  std::array<bool, kNumberingLevels> started{};
  std::array<bool, kNumberingLevels> pending{};
  // Bumped when an instance restarts level 0: a new list begins.
  std::uint64_t generation = 0;
};

// Which list a paragraph belongs to. A bulleted paragraph keeps to its
// numbering instance (bullets have no count to continue); a numbered one to
// the counters of its abstract definition, where each restart of level 0
// begins another list (a generation).
struct ListIdentity {
  enum Kind : std::uint8_t { kInstance, kCounted };
  Kind kind = kInstance;
  std::uint64_t key = 0;  // the numId, or the definition's list_key
  std::uint64_t generation = 0;
  friend auto operator<=>(const ListIdentity&, const ListIdentity&) = default;
};

// Word counts per abstract definition: instances of one definition continue
// each other's numbers, and an instance with a start override restarts them
// at its first paragraph.
struct NumberingCounters {
  std::unordered_map<std::uint64_t, CounterRecord> lists;  // by list_key
  std::unordered_set<std::uint64_t> used_instances;        // numIds seen
  // The document model's list id of each list met, in order of meeting.
  std::map<ListIdentity, std::uint64_t> model_ids;
};

struct ParagraphNumber {
  model::ListNumberStyle format = model::kBullet;
  std::uint64_t number = 0;
  std::optional<std::string> label;
  // Paragraphs of one list share it; a restart gives the next list another.
  ListIdentity list;
};

std::vector<LabelPiece> parse_level_text(std::string_view text);
// The left (start) indentation of a paragraph's properties, in twips.
std::optional<std::int64_t> paragraph_left_indent(package::xml::XmlNode ppr);
std::optional<std::int64_t> parse_start_value(std::string_view text);
NumberingLevel read_numbering_level(package::xml::ChildRange lvl_children);
ImportResult<NumberingDefinitions> read_numbering(package::xml::ChildRange numbering_children,
                                                  const StyleMap& styles);
// None when the level's format is none.
std::optional<ParagraphNumber> next_paragraph_number(NumberingCounters& counters, std::uint64_t num_id,
                                                     const NumberingInstance& instance,
                                                     std::uint64_t requested_level);
// The id that the document model's list assembly knows `list` by.
std::uint64_t model_list_id(NumberingCounters& counters, const ListIdentity& list);
ImportResult<std::uint8_t> level_for_style(const NumberingInstance& instance, std::string_view style_id,
                                           const StyleMap& styles);

}  // namespace folivex::formats::docx
