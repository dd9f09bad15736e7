/*
 * Keeps a converted document's Markdown within a byte limit and turns what is dropped, for size or
 * as a repeat, into warnings. Charging first adds cheap upper bounds to a running total; once a
 * bound would cross the limit, a measure given by the caller replaces that total and charging goes
 * on with the closer bounds. Without a measure the closer bounds are used from the start. A unit
 * that still does not fit goes through leave_out, which records the warning and keeps the first
 * such error. Repeated parts are gathered apart and reach the warnings only when finish runs.
 */
#include "formats/part_budget.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <unordered_set>

#include "base/log.h"
#include "importer/limits.h"
#include "render/markdown/markdown.h"

namespace folivex::formats {
namespace {

constexpr std::string_view kTarget = "folivex::formats";
// Units listed by name in a repeated-part warning; the rest are counted.
constexpr std::size_t kListed = 5;

// A paragraph's or heading's first words, quoted, to tell where a cut body
// stops (the text of a whole table or list is not copied for it).
std::string opening_words(const model::Block& block) {
  // Counted in bytes, not words. Copying stops at 41 bytes, which is enough to know that the text
  // is longer.
  constexpr std::size_t kWords = 40;
  std::string plain;
  if (const auto* p = block.get_if<model::Paragraph>()) {
    model::inlines_plain_text(p->inlines, plain);
  } else if (const auto* h = block.get_if<model::Heading>()) {
    model::inlines_plain_text(h->inlines, plain);
  }
  std::string text;
  for (const char c : plain) {
    const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (space && (text.empty() || text.back() == ' ')) continue;
    text += space ? ' ' : c;
    if (text.size() > kWords) break;
  }
  if (text.size() > kWords) {
    // At the last word's end, else at a character's.
    std::size_t end = text.rfind(' ', kWords);
    // With no space to cut at, the cut may fall inside a UTF-8 sequence, so it moves back over
    // continuation bytes: a character that starts at index 39 is dropped whole and 39 bytes
    // remain.
    if (end == std::string::npos || end == 0) {
      end = kWords;
      while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    }
    text.resize(end);
    text += "...";
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text.empty() ? std::string() : fmt::format(" (\"{}\")", text);
}

}  // namespace

// The first unit to name a part gets false and is remembered as the one that shows it; later units
// get true. seen_ holds indexes into parts_, so finish reports in order of first sight.
bool PartBudget::repeated(const std::string& part, std::string_view unit) {
  auto [it, fresh] = seen_.try_emplace(part, parts_.size());
  if (fresh) {
    parts_.emplace_back(part, Repeats{std::string(unit), {}, 0});
    return false;
  }
  Repeats& r = parts_[it->second].second;
  if (r.later_units.size() < kListed) r.later_units.emplace_back(unit);
  ++r.count;
  return true;
}

// False means the error is not a resource limit and nothing was recorded, so the caller still has
// to deal with it.
bool PartBudget::leave_out(std::string_view unit, const ImportError& error) {
  if (error.kind() != ImportErrorKind::ResourceLimit) return false;
  const std::string why = describe_error(error);
  ostrel::base::log(ostrel::base::LogLevel::Warn, kTarget, fmt::format("skipping {}: {}", unit, why));
  warnings_.push_back(fmt::format("{} was left out: {}", unit, why));
  if (!first_limit_) first_limit_ = error;
  ++over_limits_;
  return true;
}

bool PartBudget::charge_markdown(std::string_view unit, const model::Blocks& blocks) {
  return charge(unit, blocks, false);
}

bool PartBudget::charge_note_markdown(std::string_view unit, const model::Blocks& blocks) {
  return charge(unit, blocks, true);
}

// The measure must return the bytes of the units accepted so far, without the one being charged,
// which is added after it. It has to be set before the first charge; a later one is ignored.
void PartBudget::measure_charged_with(std::function<std::uint64_t()> measure) {
  // Units charged before it would be missing from its measure.
  if (measure && charged_) return;
  measure_ = std::move(measure);
}

bool PartBudget::charge(std::string_view unit, const model::Blocks& blocks, bool note) {
  charged_ = true;
  if (measure_ && charged_by_bound(note ? render::markdown::quick_note_markdown_bytes_bound(blocks)
                                        : render::markdown::quick_markdown_bytes_bound(blocks)))
    return true;
  return charge_exactly(unit, note ? render::markdown::note_markdown_bytes_bound(blocks)
                                   : render::markdown::markdown_bytes_bound(blocks));
}

bool PartBudget::charged_by_bound(std::uint64_t bound) {
  // A bound that fits answers for the exact measure, which is never more.
  // Once a bound could cross the budget, the units charged so far are
  // measured, and every later unit too.
  if (bound <= markdown_limit_ - markdown_bytes_) {
    // The total now holds bounds, so it may overstate the real size but stays within the limit,
    // which keeps the unsigned subtraction above from wrapping.
    markdown_bytes_ += bound;
    return true;
  }
  // With a limit of 100, bounds of 60 and then 50 do not fit. If the first unit measures 30, the
  // total drops to 30, and a second unit of 45 is then accepted by the exact charge, giving 75.
  markdown_bytes_ = measure_();
  measure_ = nullptr;
  return false;
}

ImportError PartBudget::over_budget() const {
  return ImportError::resource_limit(
      "max_markdown_bytes", fmt::format("the document's Markdown exceeds {} bytes", markdown_limit_));
}

bool PartBudget::charge_exactly(std::string_view unit, std::uint64_t bytes) {
  if (bytes <= markdown_limit_ - markdown_bytes_) {
    markdown_bytes_ += bytes;
    return true;
  }
  leave_out(unit, over_budget());
  return false;
}

// Charges the blocks from index from on as one unit: they all stay, or all go and blocks is back
// to its first from entries.
bool PartBudget::charge_appended_markdown(std::string_view unit, model::Blocks& blocks, std::size_t from) {
  if (from >= blocks.size()) return true;
  const auto start = blocks.begin() + static_cast<std::ptrdiff_t>(from);
  // Taken out before charging, so that a measure reading this same vector does not count them as
  // already charged.
  model::Blocks added(std::make_move_iterator(start), std::make_move_iterator(blocks.end()));
  blocks.erase(start, blocks.end());
  if (!charge_markdown(unit, added)) return false;
  blocks.insert(blocks.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
  return true;
}

// Keeps the longest run of leading blocks that fits and returns the rest, empty when all fit.
// Smaller blocks after the cut are not tried, so the kept text has no gaps.
model::Blocks PartBudget::charge_body_markdown(model::Blocks& blocks) {
  charged_ = true;
  if (measure_ && charged_by_bound(render::markdown::quick_markdown_bytes_bound(blocks))) return {};
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::uint64_t bytes = render::markdown::markdown_bytes_bound(std::span(&blocks[i], 1));
    if (bytes <= markdown_limit_ - markdown_bytes_) {
      markdown_bytes_ += bytes;
      continue;
    }
    // Must come before the move below, since the warning quotes the block and gives the full block
    // count.
    leave_out(
        fmt::format("the body from its block {} of {} on{}", i + 1, blocks.size(), opening_words(blocks[i])),
        over_budget());
    const auto cut = blocks.begin() + static_cast<std::ptrdiff_t>(i);
    model::Blocks tail(std::make_move_iterator(cut), std::make_move_iterator(blocks.end()));
    blocks.erase(cut, blocks.end());
    return tail;
  }
  return {};
}

// Ids referred to in left_out but not in kept. A note that neither refers to is not in the result,
// so callers keep it.
std::unordered_set<std::string> notes_left_with(const model::Blocks& kept, const model::Blocks& left_out) {
  std::unordered_set<std::string> gone;
  if (left_out.empty()) return gone;
  render::markdown::collect_note_refs(left_out, gone);
  std::unordered_set<std::string> still;
  render::markdown::collect_note_refs(kept, still);
  std::erase_if(gone, [&still](const std::string& id) { return still.contains(id); });
  return gone;
}

void PartBudget::charge_notes_markdown(std::vector<model::Note>& notes) {
  if (notes.empty()) return;
  charged_ = true;
  if (measure_) {
    std::uint64_t bound = 0;
    for (const model::Note& n : notes) {
      // Past the limit the sum no longer matters (and cannot wrap).
      bound += std::min(render::markdown::quick_note_markdown_bytes_bound(n.blocks), markdown_limit_ + 1);
      if (bound > markdown_limit_) break;
    }
    if (charged_by_bound(bound)) return;
  }
  const std::size_t count = notes.size();
  // Unlike the body, notes are judged one by one: a short note after an oversized one can still be
  // kept. Warnings number them by their place in the list passed in.
  std::vector<model::Note> kept;
  kept.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (charge_exactly(fmt::format("note {} of {}", i + 1, count),
                       render::markdown::note_markdown_bytes_bound(notes[i].blocks)))
      kept.push_back(std::move(notes[i]));
  }
  notes = std::move(kept);
}

std::optional<ImportError> fit_markdown_budget(model::Document& doc, std::uint64_t limit) {
  std::vector<std::string> warnings;
  PartBudget parts(warnings, limit);
  // Measured only when a quick bound could cross the budget, which ordinary
  // documents never come near.
  bool body_charged = false;
  // While the body itself is being charged nothing has been accepted yet, hence 0. Afterwards
  // doc.blocks holds just the kept body, which is what the notes are added to.
  parts.measure_charged_with(
      [&] { return body_charged ? render::markdown::markdown_bytes_bound(doc.blocks) : 0; });
  const model::Blocks tail = parts.charge_body_markdown(doc.blocks);
  body_charged = true;
  // Notes referred to only from the part left out go with it.
  if (const auto gone = notes_left_with(doc.blocks, tail); !gone.empty())
    std::erase_if(doc.notes, [&gone](const model::Note& n) { return gone.contains(n.id); });
  parts.charge_notes_markdown(doc.notes);
  if (warnings.empty()) return std::nullopt;
  doc.warnings.insert(doc.warnings.end(), std::make_move_iterator(warnings.begin()),
                      std::make_move_iterator(warnings.end()));
  // An error is returned only when nothing is left of the document; otherwise the warnings alone
  // tell of the loss.
  if (doc.blocks.empty() && doc.notes.empty()) return std::move(parts.first_limit());
  return std::nullopt;
}

void PartBudget::finish() {
  for (const auto& [part, r] : parts_) {
    if (r.count == 0) continue;
    std::string units;
    for (std::size_t i = 0; i < r.later_units.size(); ++i) {
      // "and" joins the last name only when all are listed: three units give "a, b and c", seven
      // give "a, b, c, d, e and 2 more".
      if (i) units += i + 1 == r.later_units.size() && r.count == r.later_units.size() ? " and " : ", ";
      units += r.later_units[i];
    }
    if (r.count > r.later_units.size()) units += fmt::format(" and {} more", r.count - r.later_units.size());
    warnings_.push_back(fmt::format("{} {} left out: {} the part {} again, which {} already shows", units,
                                    r.count == 1 ? "was" : "were", r.count == 1 ? "it names" : "they name",
                                    part, r.first_unit));
  }
  // Cleared so that a second call does not repeat the warnings.
  parts_.clear();
  seen_.clear();
}

}  // namespace folivex::formats
