#include "formats/part_budget.h"

#include <fmt/format.h>

#include "base/log.h"
#include "importer/limits.h"
#include "render/markdown/markdown.h"

namespace folivex::formats {
namespace {

constexpr std::string_view kTarget = "folivex::formats";
// Units listed by name in a repeated-part warning; the rest are counted.
constexpr std::size_t kListed = 5;

}  // namespace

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

void PartBudget::measure_charged_with(std::function<std::uint64_t()> measure) {
  // Units charged before it would be missing from its measure.
  if (measure && charged_) return;
  measure_ = std::move(measure);
}

bool PartBudget::charge(std::string_view unit, const model::Blocks& blocks, bool note) {
  charged_ = true;
  // A bound that fits answers for the exact measure, which is never more.
  // Once a bound could cross the budget, the units charged so far are
  // measured, and every later unit too.
  if (measure_) {
    const std::uint64_t bound = note ? render::markdown::quick_note_markdown_bytes_bound(blocks)
                                     : render::markdown::quick_markdown_bytes_bound(blocks);
    if (bound <= kImportLimits.max_markdown_bytes - markdown_bytes_) {
      markdown_bytes_ += bound;
      return true;
    }
    markdown_bytes_ = measure_();
    measure_ = nullptr;
  }
  return charge_exactly(unit, note ? render::markdown::note_markdown_bytes_bound(blocks)
                                   : render::markdown::markdown_bytes_bound(blocks));
}

bool PartBudget::charge_exactly(std::string_view unit, std::uint64_t bytes) {
  if (bytes <= kImportLimits.max_markdown_bytes - markdown_bytes_) {
    markdown_bytes_ += bytes;
    return true;
  }
  leave_out(unit, ImportError::resource_limit("max_markdown_bytes",
                                              fmt::format("the document's Markdown exceeds {} bytes",
                                                          kImportLimits.max_markdown_bytes)));
  return false;
}

void PartBudget::finish() {
  for (const auto& [part, r] : parts_) {
    if (r.count == 0) continue;
    std::string units;
    for (std::size_t i = 0; i < r.later_units.size(); ++i) {
      if (i) units += i + 1 == r.later_units.size() && r.count == r.later_units.size() ? " and " : ", ";
      units += r.later_units[i];
    }
    if (r.count > r.later_units.size()) units += fmt::format(" and {} more", r.count - r.later_units.size());
    warnings_.push_back(fmt::format("{} {} left out: {} the part {} again, which {} already shows", units,
                                    r.count == 1 ? "was" : "were", r.count == 1 ? "it names" : "they name",
                                    part, r.first_unit));
  }
  parts_.clear();
  seen_.clear();
}

}  // namespace folivex::formats
