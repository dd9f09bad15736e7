#pragma once
// Decoded content that one reading of a document may produce: page and form
// streams together, each stream counted once however many pages draw it (the
// reader keeps what it inflated, so a shared stream is inflated once too).
#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>

#include "object/document.h"

namespace pagesift {

inline constexpr std::uint64_t kDocumentContentBytes = 67'108'864;

class ContentBudget {
 public:
  // Bytes a stream may decode to within `cap`: all of it for a stream counted
  // already, else what the document has left.
  std::uint64_t allowance(std::optional<object::ObjectId> id, std::uint64_t cap) const {
    if (id && counted_.contains(*id)) return cap;
    return std::min(cap, kDocumentContentBytes - std::min(spent_, kDocumentContentBytes));
  }
  void charge(std::optional<object::ObjectId> id, std::uint64_t bytes) {
    if (id && !counted_.insert(*id).second) return;
    spent_ += bytes;
  }
  std::uint64_t spent() const { return spent_; }

 private:
  std::uint64_t spent_ = 0;
  std::set<object::ObjectId> counted_;
};

}  // namespace pagesift
