/*
 * Holds the state that the two parser passes fill: the first writes only title, acc_title and
 * acc_descr, the second adds participants, boxes, notes and events one statement at a time. Events
 * form the time line; the numbers in created and destroyed are positions in it, so events are
 * appended and must not be reordered. Participants refer to each other by name and to their box by
 * index, and participant_index turns a name into a position in participants. The pending_ fields,
 * current_box and activation_counts carry state from one statement to the next during the second
 * pass.
 */
#pragma once
// The sequence model: what the parser fills and the renderer reads.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "util/config_value.h"

namespace orvane::diagrams::sequence {

enum class NotePlacement : std::uint8_t { left_of = 0, right_of = 1, over = 2 };

// Line type codes of events; the renderer switches on them.
namespace line {
// The parser writes many of these as bare numbers, such as 10 for loop_start and 20 for par_and,
// so a value changed here must change there too.
inline constexpr std::uint8_t solid = 0, dotted = 1, note = 2, solid_cross = 3, dotted_cross = 4,
                              solid_open = 5, dotted_open = 6, loop_start = 10, loop_end = 11, alt_start = 12,
                              alt_else = 13, alt_end = 14, opt_start = 15, opt_end = 16, activate_start = 17,
                              activate_end = 18, par_start = 19, par_and = 20, par_end = 21, rect_start = 22,
                              rect_end = 23, solid_point = 24, dotted_point = 25, autonumber = 26,
                              critical_start = 27, critical_option = 28, critical_end = 29, break_start = 30,
                              break_end = 31, par_over_start = 32, bidirectional_solid = 33,
                              bidirectional_dotted = 34, central_target = 59, central_source = 60,
                              central_both = 61;
}  // namespace line

// Ordered (key, value) list: a key seen again replaces its value in place.
template <class V>
class OrderedPairs {
 public:
  // Inserting a, b, then a again leaves the order a, b with a's new value. Nothing is ever erased,
  // so the positions kept in index_ stay valid.
  void insert(const std::string& key, V value) {
    auto it = index_.find(key);
    if (it != index_.end()) {
      items_[it->second].second = std::move(value);
      return;
    }
    index_.emplace(key, items_.size());
    items_.emplace_back(key, std::move(value));
  }
  // The pointer leads into items_, so a later insert that grows the vector invalidates it. An
  // unknown key gives null.
  const V* find(const std::string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &items_[it->second].second;
  }
  const std::vector<std::pair<std::string, V>>& items() const { return items_; }
  bool empty() const { return items_.empty(); }

 private:
  std::vector<std::pair<std::string, V>> items_;
  std::unordered_map<std::string, std::size_t> index_;
};

struct AutonumberParams {
  std::optional<double> start;
  std::optional<double> step;  // present exactly when start is
  bool visible = false;
};

struct SequenceEvent {
  // Autonumber events hold the params, the others hold text, which is empty for block ends and
  // activations.
  std::variant<std::string, AutonumberParams> content;
  std::string id;
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::optional<std::uint8_t> central;
  std::optional<NotePlacement> placement;
  std::uint8_t line_type = 0;
  bool wrap = false;
  std::optional<bool> activate;

  const std::string* text() const { return std::get_if<std::string>(&content); }
};

struct SequenceParticipant {
  std::optional<std::size_t> box;
  std::string description;
  OrderedPairs<util::ConfigValue> links;
  std::string name;
  OrderedPairs<util::ConfigValue> properties;
  std::string type;
  std::optional<std::string> details;
  std::optional<std::string> next;
  std::optional<std::string> prev;
  bool wrap = false;
};

struct SequenceBox {
  std::vector<std::string> members;
  std::string color;
  std::optional<std::string> title;
  bool wrap = false;
};

struct SequenceNote {
  std::string text;
  std::vector<std::string> targets;
  bool wrap = false;
  NotePlacement placement = NotePlacement::over;
};

struct SequenceModel {
  std::optional<std::size_t> current_box;
  std::vector<SequenceParticipant> participants;
  std::vector<SequenceBox> boxes;
  // Maps a name to the number of events that existed at its declaration, which is the index the
  // next event takes.
  OrderedPairs<std::size_t> created;
  OrderedPairs<std::size_t> destroyed;
  std::vector<SequenceEvent> events;
  std::vector<SequenceNote> notes;
  std::optional<std::string> acc_descr;
  std::optional<std::string> acc_title;
  std::optional<std::string> pending_create;
  std::optional<std::string> pending_destroy;
  std::optional<std::string> last_participant;
  std::optional<std::string> title;
  std::map<std::string, std::int64_t> activation_counts;
  std::map<std::string, std::size_t> participant_index;
  bool section_wrap = false;
  std::optional<bool> global_wrap;

  // The default-wrap rule for a text's own prefix (0 nowrap, 1 wrap, 2 none).
  bool resolve_wrap(std::uint8_t own) const {
    // The text's own prefix wins, then the global setting, then the section's. With own 2,
    // global_wrap false and section_wrap true, the result is false.
    if (own == 0 || own == 1) return own == 1;
    if (global_wrap) return *global_wrap;
    return section_wrap;
  }
};

}  // namespace orvane::diagrams::sequence
