// How a reader answers for the parts of one document: a unit (a slide, a
// sheet, a chapter, a notes page) whose part is over a resource limit is
// left out with a warning that names it and the limit, and the rest of the
// document converts; a part that several units name is converted once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "importer/error.h"
#include "importer/limits.h"
#include "model/model.h"

namespace folivex::formats {

class PartBudget {
 public:
  // `markdown_limit` is lowered only by tests.
  explicit PartBudget(std::vector<std::string>& warnings,
                      std::uint64_t markdown_limit = kImportLimits.max_markdown_bytes)
      : warnings_(warnings), markdown_limit_(markdown_limit) {}

  // False for the first unit that names `part`; true for a later one, which
  // the caller leaves out (the repeats of a part share one warning, written
  // by `finish`).
  bool repeated(const std::string& part, std::string_view unit);

  // Leaves `unit` out for a resource limit met while reading or converting
  // its part and returns true; any other error is the caller's to return.
  bool leave_out(std::string_view unit, const ImportError& error);

  // A warning of the reader's own, among those of the budget.
  void warn(std::string warning) { warnings_.push_back(std::move(warning)); }

  // Charges the Markdown that a unit's blocks write in the document's body
  // (or, for a note, as its definition) against the document's Markdown
  // budget; the unit that would cross it is left out (false), and later
  // units that fit still join.
  bool charge_markdown(std::string_view unit, const model::Blocks& blocks);
  bool charge_note_markdown(std::string_view unit, const model::Blocks& blocks);
  // The same for the blocks a unit appended to `blocks` from `from` on,
  // which are taken off again when they are left out.
  bool charge_appended_markdown(std::string_view unit, model::Blocks& blocks, std::size_t from);
  // Charges each note as a unit of its own (named by its place among them)
  // and takes off those that would cross the budget.
  void charge_notes_markdown(std::vector<model::Note>& notes);
  // Charges a body that converts as one unit block by block: from the
  // top-level block that would cross the budget on, the rest of the body is
  // left out with one warning that says where the output stops. Returns the
  // blocks left out.
  model::Blocks charge_body_markdown(model::Blocks& blocks);

  // How the reader measures exactly (as the charges above do) the Markdown
  // of every unit charged so far, given before the first charge and valid
  // while the reader charges. With it, a unit is charged a quick upper bound
  // of its Markdown while the bounds stay within the budget; from the unit
  // whose bound could cross it on, the units charged so far are measured
  // once and every unit exactly. Without it, every unit is measured (against
  // the bounds charged before, when a reader drops its measure early).
  void measure_charged_with(std::function<std::uint64_t()> measure);

  // The first limit a unit was left out for, to return when nothing else of
  // the document converted.
  std::optional<ImportError>& first_limit() { return first_limit_; }
  std::size_t units_over_limits() const { return over_limits_; }

  // Writes one warning per part named more than once.
  void finish();

 private:
  struct Repeats {
    std::string first_unit;
    std::vector<std::string> later_units;
    std::uint64_t count = 0;
  };
  std::vector<std::string>& warnings_;
  std::uint64_t markdown_limit_;
  std::unordered_map<std::string, std::size_t> seen_;
  std::vector<std::pair<std::string, Repeats>> parts_;
  std::optional<ImportError> first_limit_;
  std::size_t over_limits_ = 0;
  bool charge(std::string_view unit, const model::Blocks& blocks, bool note);
  bool charge_exactly(std::string_view unit, std::uint64_t bytes);
  // Charges a unit's quick bound while it fits (true); else measures what
  // was charged so far and drops the measure (false).
  bool charged_by_bound(std::uint64_t bound);
  ImportError over_budget() const;
  // A sum of bounds while `measure_` is kept, else exact.
  std::uint64_t markdown_bytes_ = 0;
  bool charged_ = false;
  std::function<std::uint64_t()> measure_;
};

// The notes that only `left_out` refers to, not `kept`.
std::unordered_set<std::string> notes_left_with(const model::Blocks& kept, const model::Blocks& left_out);

// Fits a document that a reader built to the Markdown budget: the body's
// tail from the block that would cross it on (with the notes only that tail
// refers to), then each note that would cross it, are left out with a
// warning. The limit is returned when nothing of the document is left.
std::optional<ImportError> fit_markdown_budget(model::Document& doc,
                                               std::uint64_t limit = kImportLimits.max_markdown_bytes);

// A budget that the units of a document share (spans, repetition): what a
// unit left out for a limit used of it is given back, so the units after it
// convert, until the give-backs have passed the budget once more; left-out
// units then cost little more than a second full budget.
class SharedBudgetRefund {
 public:
  explicit SharedBudgetRefund(std::uint64_t limit) : limit_(limit) {}
  // Whether the caller may reset the budget to what it was before the unit.
  bool give_back(std::uint64_t used) {
    if (given_ > limit_) return false;
    given_ = used > UINT64_MAX - given_ ? UINT64_MAX : given_ + used;
    return true;
  }

 private:
  std::uint64_t limit_;
  std::uint64_t given_ = 0;
};

}  // namespace folivex::formats
